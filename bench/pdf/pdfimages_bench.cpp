// Pictures of a file prepared (decoded, masked, encoded as PNG): 40 Flate-coded
// 3000 x 2000 RGB pictures and 100 A4 Group 4 fax pages at 300 dpi
// (tools/check/pdf_images_bench.sh makes both and runs pdfimages -png and
// python3-pil beside this in the same run).
#include <benchmark/benchmark.h>

#include "images/images_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfimage.h"
#include "pdf/pdfobjects.h"

#include "pdfbench.h"

namespace {

void PrepareRounds(benchmark::State& state, const char* AVariable, const char* ADefault) {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  InitializeImages();
  const TBytes data = ReadBenchFile(AVariable, ADefault);
  if (data.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdf_images_bench.sh");
    return;
  }
  size_t bytes = 0, pictures = 0;
  for (auto _ : state) {
    TPDFDocument doc;
    doc.LoadFromBytes(data);
    bytes = pictures = 0;
    for (Pointer p : doc.Objects) {
      auto* o = static_cast<TPDFObject*>(p);
      TPDFObject* v = o->IsExactly<TPDFIndirectObject>() ? static_cast<TPDFIndirectObject*>(o)->Value : nullptr;
      if (!v || !v->IsExactly<TPDFStreamObject>()) continue;
      auto* s = static_cast<TPDFStreamObject*>(v);
      if (!s->Dict || s->Dict->GetString(u"Subtype") != u"Image") continue;
      s->EnsureDecoded();
      TPDFImage image(s, nullptr);
      image.Prepare(0xFF000000);
      bytes += image.Data.size();
      ++pictures;
    }
  }
  state.counters["pictures"] = double(pictures);
  state.counters["bytes"] = double(bytes);
}

void BM_PrepareFlatePictures(benchmark::State& state) {
  PrepareRounds(state, "VM_PDF_IMAGES_FILE", "/tmp/vellumary-bench/images40.pdf");
}
BENCHMARK(BM_PrepareFlatePictures)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrepareFaxPages(benchmark::State& state) {
  PrepareRounds(state, "VM_PDF_FAX_FILE", "/tmp/vellumary-bench/fax100.pdf");
}
BENCHMARK(BM_PrepareFaxPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
