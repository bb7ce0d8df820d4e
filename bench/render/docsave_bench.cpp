// Writing a document back and reading it in: the 10 MB page of debian-reference
// bodies (debref_page.h) saved as UTF-8, and loaded from its file and parsed
// with its sheet beside it (the parse includes the first style pass, as in
// docparse_bench.cpp). tools/check/docsave_lxml.py times lxml beside these.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "core/core_init.h"
#include "css/css_init.h"
#include "debref_page.h"
#include "render/document.h"
#include "tests/render/fixedcanvas.h"

namespace {

void InitializeForSave() {
  InitializeCore();
  InitializeCSS();
  InitializeRender();
}

// A folder holding the page and the sheet it links, gone at exit.
struct TSaveBenchFolder {
  std::filesystem::path Dir;
  TSaveBenchFolder() {
    Dir = std::filesystem::temp_directory_path() / ("vm_docsave_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    std::filesystem::copy_file(std::string(kDebianReferenceDir) + "debian-reference.css", Dir / "debian-reference.css",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string& page = DebRefTenMBPage();
    std::ofstream(Dir / "page.html", std::ios::binary).write(page.data(), std::streamsize(page.size()));
  }
  ~TSaveBenchFolder() { std::filesystem::remove_all(Dir); }
  String File(const char* Name) const { return UTF8ToString((Dir / Name).string()); }
};

const TSaveBenchFolder& SaveBenchFolder() {
  static const TSaveBenchFolder f;
  return f;
}

std::unique_ptr<THtDocument> LoadedPage() {
  auto d = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
  d->ClientWidth = 1280;
  d->DeviceWidth = 1280;
  d->LoadfromFile(SaveBenchFolder().File("page.html"));
  return d;
}

void BM_SaveUTF8_10MB(benchmark::State& State) {
  InitializeForSave();
  std::unique_ptr<THtDocument> d = LoadedPage();
  const String out = SaveBenchFolder().File("saved.html");
  for (auto _ : State) d->SaveToFileUTF8(out);
  State.SetBytesProcessed(State.iterations() * int64_t(DebRefTenMBPage().size()));
}
BENCHMARK(BM_SaveUTF8_10MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadParse10MB(benchmark::State& State) {
  InitializeForSave();
  SaveBenchFolder();
  for (auto _ : State) {
    std::unique_ptr<THtDocument> d = LoadedPage();
    State.PauseTiming();
    d.reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(State.iterations() * int64_t(DebRefTenMBPage().size()));
}
BENCHMARK(BM_LoadParse10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
