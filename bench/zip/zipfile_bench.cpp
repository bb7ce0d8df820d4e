// Reading a 50 MB deflated archive of debian-reference pages (about 330 MB
// inflated, 70 copies of the pages in folders of their own): every entry to bytes
// by index, every entry by name, and everything extracted to a folder. Put beside
// python3's zipfile on the same file in the same run (tools/check/zip_speed.sh).
// The archive is VM_ZIP_BENCH_FILE (default /tmp/vm_zip_bench.zip), written here
// by the zip writer when missing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "rtl/fileutils.h"
#include "rtl/unicode.h"
#include "zip/zipfile.h"

namespace {

String BenchArchive() {
  const char* env = getenv("VM_ZIP_BENCH_FILE");
  const String path = UTF8ToString(env ? env : "/tmp/vm_zip_bench.zip");
  if (FileExists(path)) return path;
  std::vector<std::filesystem::path> pages;
  for (const auto& e : std::filesystem::directory_iterator("/usr/share/debian-reference"))
    if (e.path().extension() == ".html") pages.push_back(e.path());
  std::sort(pages.begin(), pages.end());
  TZipFile z;
  z.Open(path, zmWrite);
  for (int copy = 0; copy < 70; ++copy)
    for (const auto& p : pages)
      z.Add(UTF8ToString(p.string()), UTF8ToString("copy" + std::to_string(copy) + "/" + p.filename().string()));
  z.Close();
  return path;
}

void BM_ZipReadEveryEntry(benchmark::State& state) {
  const String path = BenchArchive();
  int64_t bytes = 0;
  for (auto _ : state) {
    TZipFile z;
    z.Open(path, zmRead);
    TBytes out;
    for (Integer i = 0; i < z.FileCount(); ++i) {
      z.Read(i, out);
      bytes += int64_t(out.size());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ZipReadEveryEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipReadByName(benchmark::State& state) {
  const String path = BenchArchive();
  for (auto _ : state) {
    TZipFile z;
    z.Open(path, zmRead);
    TBytes out;
    for (const String& name : z.FileNames()) z.Read(name, out);
  }
}
BENCHMARK(BM_ZipReadByName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipExtractAll(benchmark::State& state) {
  const String path = BenchArchive();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vm_zip_bench_out";
  for (auto _ : state) {
    TZipFile z;
    z.Open(path, zmRead);
    z.ExtractAll(UTF8ToString(dir.string()));
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ZipExtractAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
