// Compound files: every stream of a large file read through the container, put
// beside python3-olefile on the same file in the same run
// (tools/check/containers_speed.sh, which also writes the file: 512-byte sectors,
// with DIFAT sectors). The file is
// VM_CDF_BENCH_FILE (default /tmp/vm_cdf_bench_difat.cfb).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "convert/cdfcontainer.h"
#include "rtl/fileutils.h"
#include "rtl/unicode.h"

namespace {

void BM_CDFReadEveryStream(benchmark::State& state) {
  const char* env = getenv("VM_CDF_BENCH_FILE");
  const String path = UTF8ToString(env ? env : "/tmp/vm_cdf_bench_difat.cfb");
  if (!FileExists(path)) {
    state.SkipWithError("no bench file: run tools/check/containers_speed.sh");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    TFileStream f(path, fmOpenRead);
    TCDFContainer c(&f);
    for (Integer i = 0; i < Integer(c.FEntries.size()); ++i)
      if (c.FEntries[i].ObjectType == 2) bytes += c.GetStreamByIndex(i)->Size();
  }
  state.SetBytesProcessed(bytes);
  // Beside python3-olefile's byte count, so that both read the same streams.
  if (state.iterations()) state.counters["bytes_per_round"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_CDFReadEveryStream)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
