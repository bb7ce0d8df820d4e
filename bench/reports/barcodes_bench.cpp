// 10,000 EAN-13 and 10,000 QR symbols written as SVG. tools/check/barcodes_speed.py
// runs it beside zint --batch writing the same symbols and python3-qrcode's SVG
// path image factory on the same QR texts.
#include <benchmark/benchmark.h>

#include <vector>

#include "reports/barcodes.h"
#include "reports/qrcodeelement.h"
#include "rtl/sysutils.h"

namespace {

constexpr Integer kBarcodeBenchCount = 10000;

// "40" + ten digits; the check digit is appended by the encoder.
const std::vector<String>& Ean13BenchTexts() {
  static const std::vector<String> texts = [] {
    std::vector<String> v;
    for (Integer i = 0; i < kBarcodeBenchCount; ++i) {
      String s = IntToStr(Int64(i) * 104729 % 10000000000LL);
      v.push_back(u"40" + String(10 - s.size(), u'0') + s);
    }
    return v;
  }();
  return texts;
}

// Five digits, a space and 74 letters and digits: 80 characters, byte mode.
const std::vector<String>& QrBenchTexts() {
  static const std::vector<String> texts = [] {
    static const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<String> v;
    for (Integer i = 0; i < kBarcodeBenchCount; ++i) {
      String n = IntToStr(i);
      String s = String(5 - n.size(), u'0') + n + u" ";
      for (Integer k = 0; k < 74; ++k) s += alphabet[(i * 7 + k * 13) % 36];
      v.push_back(s);
    }
    return v;
  }();
  return texts;
}

void BM_BarcodesEan13Svg(benchmark::State& state) {
  const auto& texts = Ean13BenchTexts();
  for (auto _ : state) {
    TBarCode b;
    size_t total = 0;
    for (const String& t : texts) total += b.AsSVG(bkCodeEAN13, t, 0, 0, 60).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_BarcodesEan13Svg)->Unit(benchmark::kMillisecond);

void BM_BarcodesQrSvg(benchmark::State& state) {
  const auto& texts = QrBenchTexts();
  for (auto _ : state) {
    size_t total = 0;
    for (const String& t : texts) total += TQrCode::EncodeText(t, eccMedium)->ToSvgString(1, 250, String(), String(), 0).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_BarcodesQrSvg)->Unit(benchmark::kMillisecond);

}  // namespace
