// The preset-shape library and the geometry evaluator: parsing the embedded
// definitions beside xmllint reading the same XML in the same run, and every
// preset drawn as SVG (what shapeprobe does per preset). The library's heap use
// is reported as a counter.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/core_init.h"
#include "pdf/readers_init.h"
#include "rtl/resources.h"
#include "shapes/ooshape.h"
#include "shapes/ooshapelibrary.h"

namespace {

void ShapesBenchStart() {
  static const bool ready = [] {
    InitializeCore();
    InitializeDocumentReaders();
    return true;
  }();
  (void)ready;
}

void BM_ShapeLibraryLoad(benchmark::State& state) {
  ShapesBenchStart();
  double held = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    auto library = std::make_unique<TOOShapeLibrary>();
    // Presets are parsed when asked for: the whole tree, as xmllint reads it.
    benchmark::DoNotOptimize(library->Root());
    held = double(mallinfo2().uordblks - before);
    benchmark::DoNotOptimize(library.get());
  }
  state.counters["heap_bytes"] = held;
}
BENCHMARK(BM_ShapeLibraryLoad)->Unit(benchmark::kMillisecond);

// The same XML through xmllint --noout, as a child process.
void BM_XmllintSameXML(benchmark::State& state) {
  ShapesBenchStart();
  if (system("command -v xmllint > /dev/null 2>&1") != 0) {
    state.SkipWithError("xmllint is not installed");
    return;
  }
  (void)GetOOShapeLibrary();  // registers the resource
  const uint8_t* data = nullptr;
  size_t size = 0;
  FindResourceData(u"PRESETSHAPEDEFINITIONS", data, size);
  const std::string path = "/tmp/vm_shapes_bench_presets.xml";
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(data, 1, size, f);
    fclose(f);
  }
  const std::string cmd = "xmllint --noout " + path;
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
  remove(path.c_str());
}
BENCHMARK(BM_XmllintSameXML)->Unit(benchmark::kMillisecond);

void BM_AllPresetsToSVG(benchmark::State& state) {
  ShapesBenchStart();
  TOOShapeLibrary* library = GetOOShapeLibrary();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (THtNode* preset : library->Root()->Children()) {
      if (preset->Tag().empty()) continue;
      TOOShape shape(static_cast<THtXMLNode*>(preset)->Code(), String());
      bytes += shape.AsSVG({0, 0, 120, 80}, u"#4472c4", u"#000000", u"1px", String(), String(), 0).size();
    }
  }
  state.counters["svg_chars"] = double(bytes);
}
BENCHMARK(BM_AllPresetsToSVG)->Unit(benchmark::kMillisecond);

}  // namespace
