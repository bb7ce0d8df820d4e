// Opening the 1,000-page PDF and decoding every stream: the clear file beside
// copies encrypted with AES-256, AES-128 and RC4-128 (tools/check/pdf_encrypted_bench.sh
// makes them with qpdf). Decryption should add little: one cipher context per
// stream, the key derived once per document.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"

namespace {

void BM_OpenAndDecodeEncrypted(benchmark::State& state, const char* AName) {
  InitializeCore();
  InitializeFonts();
  InitPDFCharClasses();
  std::ifstream f(std::string("/tmp/vellumary-bench/") + AName, std::ios::binary);
  TBytes data{std::istreambuf_iterator<char>(f), {}};
  if (data.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdf_encrypted_bench.sh");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    TPDFDocument doc;
    doc.LoadFromBytes(data);
    bytes = 0;
    for (Pointer p : doc.Objects) {
      auto* o = static_cast<TPDFObject*>(p);
      TPDFObject* v = o->IsExactly<TPDFIndirectObject>() ? static_cast<TPDFIndirectObject*>(o)->Value : nullptr;
      if (v && v->IsExactly<TPDFStreamObject>()) bytes += static_cast<TPDFStreamObject*>(v)->GetData().size();
    }
  }
  state.counters["decoded_bytes"] = double(bytes);
}

BENCHMARK_CAPTURE(BM_OpenAndDecodeEncrypted, clear, "gpl1000.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndDecodeEncrypted, aes256, "gpl1000-aes256.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndDecodeEncrypted, aes128, "gpl1000-aes128.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndDecodeEncrypted, rc4_128, "gpl1000-rc4.pdf")->Unit(benchmark::kMillisecond);

}  // namespace
