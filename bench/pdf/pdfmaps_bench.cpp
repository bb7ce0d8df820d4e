// Reading every ToUnicode map of a PDF with some thousand distinct CJK
// characters, and DeviceCMYK and Indexed conversion of a 4000x3000 buffer.
// tools/check/pdfmapbench.sh makes the PDF and times python3-pdfminer and
// python3-pil on the same jobs in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfcolorspace.h"
#include "pdf/pdfdocument.h"

namespace {

const char* MapsFile() {
  const char* p = std::getenv("VM_PDF_MAPS_FILE");
  return p ? p : "/tmp/vellumary-bench/cjk-maps.pdf";
}

void BM_ReadAllToUnicodeMaps(benchmark::State& state) {
  InitializeCore();
  InitializeFonts();
  InitPDFCharClasses();
  TPDFDocument doc;
  try {
    doc.LoadFromFile(UTF8ToString(MapsFile()));
  } catch (const Exception&) {
  }
  std::vector<TBytes> maps;
  for (Integer i = 0; i < doc.Objects.Count(); ++i) {
    auto* o = static_cast<TPDFObject*>(doc.Objects.Items(i));
    if (o && o->IsExactly<TPDFIndirectObject>()) o = static_cast<TPDFIndirectObject*>(o)->Value;
    if (!o || !o->IsExactly<TPDFDictionary>()) continue;
    TPDFObject* tu = static_cast<TPDFDictionary*>(o)->GetObject(u"ToUnicode");
    if (tu && tu->IsExactly<TPDFStreamObject>()) maps.push_back(static_cast<TPDFStreamObject*>(tu)->GetData());
  }
  if (maps.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdfmapbench.sh");
    return;
  }
  size_t ranges = 0;
  for (auto _ : state) {
    ranges = 0;
    for (const TBytes& m : maps) {
      std::unique_ptr<TPDFCMap> map(ReadToUnicodeMapData(m));
      ranges += size_t(map->Count());
    }
  }
  state.counters["maps"] = double(maps.size());
  state.counters["ranges"] = double(ranges);
}
BENCHMARK(BM_ReadAllToUnicodeMaps)->Unit(benchmark::kMillisecond);

// The pictures tools/check/pdfmapbench.sh gives python3-pil: the same bytes.
constexpr Integer W = 4000, H = 3000;

void BM_DeviceCMYK4000x3000(benchmark::State& state) {
  TBytes cmyk(size_t(W) * H * 4);
  for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = Byte((i * 7 + i / 4000 * 3) % 256);
  TPDFDeviceCMYKColorSpace cs(nullptr, nullptr);
  for (auto _ : state) {
    // Made small: SetData replaces the buffer, so a full-size one would only be zeroed and dropped.
    THtBitmapData bmp(1, 1, 32);
    bmp.SetData(cmyk, W, H, 32);
    bmp.Convertto32(&cs);
    benchmark::DoNotOptimize(bmp.ScanLine(0));
  }
}
BENCHMARK(BM_DeviceCMYK4000x3000)->Unit(benchmark::kMillisecond);

void BM_Indexed4000x3000(benchmark::State& state) {
  TBytes pixels(size_t(W) * H);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Byte((i * 7 + i / 4000 * 3) % 256);
  TPDFDocument doc;
  TPDFArray a(&doc);
  a.Items.Add(new TPDFNameObject(&doc, u"Indexed"));
  a.Items.Add(new TPDFNameObject(&doc, u"DeviceRGB"));
  a.AddNumber(255);
  auto* look = new TPDFHexString(&doc);
  for (int i = 0; i < 768; ++i) look->Value.push_back(Byte(i * 5));
  a.Items.Add(look);
  std::unique_ptr<TPDFColorSpace> cs(ResolveColorSpace(&doc, &a, String()));
  for (auto _ : state) {
    THtBitmapData bmp(1, 1, 8);
    bmp.SetData(pixels, W, H, 8);
    bmp.Convertto32(cs.get());
    benchmark::DoNotOptimize(bmp.ScanLine(0));
  }
}
BENCHMARK(BM_Indexed4000x3000)->Unit(benchmark::kMillisecond);

}  // namespace
