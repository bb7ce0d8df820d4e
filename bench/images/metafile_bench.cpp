// The metafile to SVG converter on an EMF of 500,000 polygon, polyline and
// Bézier records (16- and 32-bit forms) that the benchmark writes, beside
// emf2svg-conv on the same file in the same run (tools/check/emf2svg_time.sh,
// which times the program and prints its seconds). The converter's run also
// reports the SVG text's size and the peak memory the conversion added to the
// process (resident set, its high-water mark reset first), and their ratio.
// A WMF of 100,000 text and polygon records goes the same way beside wmf2svg
// (libwmf-bin, tools/check/wmf2svg_time.sh). Run from the source root.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "gdi/emfrecords.h"
#include "images/emfimage.h"
#include "scripttime.h"

namespace {

void PutLE(TBytes& B, Cardinal V, Integer ABytes) {
  for (Integer i = 0; i < ABytes; ++i) B.push_back(Byte(V >> (8 * i)));
}

void Record(TBytes& B, Cardinal AType, std::initializer_list<Integer> A32, std::initializer_list<Integer> A16 = {}) {
  PutLE(B, AType, 4);
  PutLE(B, Cardinal(8 + 4 * A32.size() + 2 * A16.size()), 4);
  for (Integer v : A32) PutLE(B, Cardinal(v), 4);
  for (Integer v : A16) PutLE(B, Cardinal(v), 2);
}

const TBytes& BigEmf() {
  static const TBytes bytes = [] {
    TBytes b;
    // The header: bounds 0,0,1000,1000, 4 handles; sizes patched below.
    Record(b, EMR_HEADER, {0, 0, 1000, 1000, 0, 0, 26458, 26458, 0x464D4520, 0x10000, 0, 0, 4, 0, 0, 0,
                           1024, 768, 320, 240, 0, 0, 0, 320000, 240000});
    Record(b, EMR_CREATEPEN, {1, 0, 1, 0, 0x800000});
    Record(b, EMR_SELECTOBJECT, {1});
    Record(b, EMR_CREATEBRUSHINDIRECT, {2, 0, 0x40C0F0, 0});
    Record(b, EMR_SELECTOBJECT, {2});
    for (Integer i = 0; i < 500000; ++i) {
      const Integer x = (i * 37) % 900, y = (i * 91) % 900;
      switch (i % 5) {
        case 0:
          Record(b, EMR_POLYGON16, {0, 0, 0, 0, 6}, {x, y, x + 40, y, x + 60, y + 30, x + 40, y + 60, x, y + 60, x - 10, y + 30});
          break;
        case 1:
          Record(b, EMR_POLYLINE16, {0, 0, 0, 0, 6}, {x, y, x + 10, y + 20, x + 20, y, x + 30, y + 20, x + 40, y, x + 50, y + 20});
          break;
        case 2:
          Record(b, EMR_POLYBEZIER16, {0, 0, 0, 0, 7}, {x, y, x + 10, y - 20, x + 30, y - 20, x + 40, y, x + 50, y + 20, x + 70, y + 20, x + 80, y});
          break;
        case 3:
          Record(b, EMR_POLYGON, {0, 0, 0, 0, 4, x, y, x + 50, y, x + 50, y + 50, x, y + 50});
          break;
        default:
          Record(b, EMR_POLYBEZIER, {0, 0, 0, 0, 4, x, y, x + 20, y + 40, x + 40, y - 40, x + 60, y});
          break;
      }
    }
    Record(b, EMR_EOF, {0, 16, 20});
    const Cardinal n = Cardinal(b.size()), records = 500000 + 6;
    for (Integer i = 0; i < 4; ++i) {
      b[EMR_HEADER_BYTES + i] = Byte(n >> (8 * i));
      b[EMR_HEADER_BYTES + 4 + i] = Byte(records >> (8 * i));
    }
    return b;
  }();
  return bytes;
}

// A WMF record: 16-bit words, a text (padded to a word), then more words.
void PutWmfRecord(TBytes& B, Word AFunction, std::initializer_list<Integer> AWords, const std::string& AText = {},
                  std::initializer_list<Integer> ATail = {}) {
  const size_t words = 3 + AWords.size() + (AText.size() + 1) / 2 + ATail.size();
  PutLE(B, Cardinal(words), 4);
  PutLE(B, AFunction, 2);
  for (Integer v : AWords) PutLE(B, Cardinal(v), 2);
  for (char c : AText) B.push_back(Byte(c));
  if (AText.size() % 2) B.push_back(0);
  for (Integer v : ATail) PutLE(B, Cardinal(v), 2);
}

// A placeable WMF: a font, a pen and a brush, then text and polygons in turn.
const TBytes& BigWmf() {
  static const TBytes bytes = [] {
    TBytes b;
    PutLE(b, 0x9AC6CDD7, 4);
    for (Integer v : {0, 0, 0, 1000, 1000, 96}) PutLE(b, Cardinal(v), 2);
    PutLE(b, 0, 4);
    PutLE(b, 0, 2);
    const size_t header = b.size();
    for (Integer v : {1, 9, 0x0300}) PutLE(b, Cardinal(v), 2);
    PutLE(b, 0, 4);  // size, patched below
    PutLE(b, 3, 2);
    PutLE(b, 64, 4);
    PutLE(b, 0, 2);
    std::string face = "Arial";
    face.resize(32, '\0');
    PutWmfRecord(b, 0x02FB, {-14, 0, 0, 0, 400, 0, 0, 0, 0}, face);
    PutWmfRecord(b, 0x012D, {0});
    PutWmfRecord(b, 0x02FA, {0, 1, 0, 0x0080, 0});
    PutWmfRecord(b, 0x012D, {1});
    PutWmfRecord(b, 0x02FC, {0, 0xC0F0, 0x0040, 0});
    PutWmfRecord(b, 0x012D, {2});
    for (Integer i = 0; i < 100000; ++i) {
      const Integer x = (i * 37) % 900, y = (i * 91) % 900;
      if (i % 2) {
        const std::string text = "Metafile " + std::to_string(i % 1000);
        // TEXTOUT: the byte count, the text, then the position (y, x).
        PutWmfRecord(b, 0x0521, {Integer(text.size())}, text, {y, x});
      } else {
        PutWmfRecord(b, 0x0324, {5, x, y, x + 40, y, x + 60, y + 30, x + 20, y + 60, x, y + 30});
      }
    }
    PutWmfRecord(b, 0, {});
    const Cardinal words = Cardinal((b.size() - header) / 2);
    for (Integer i = 0; i < 4; ++i) b[header + 6 + size_t(i)] = Byte(words >> (8 * i));
    return b;
  }();
  return bytes;
}

long StatusKB(const char* AField) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string key = std::string(AField) + ":";
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

void BM_EmfToSvg(benchmark::State& state) {
  const TBytes& emf = BigEmf();
  size_t chars = 0;
  double peakMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Resets the resident set's high-water mark to the present size.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = StatusKB("VmRSS");
    state.ResumeTiming();
    String svg = THtEMFImage::EMFtoSVG(emf, TRect{}, u"", false);
    state.PauseTiming();
    peakMB = double(StatusKB("VmHWM") - base) / 1024;
    chars = svg.size();
    benchmark::DoNotOptimize(svg.data());
    svg = String();
    state.ResumeTiming();
  }
  const double textMB = double(chars * sizeof(Char)) / (1024 * 1024);
  state.counters["emf_MB"] = double(emf.size()) / (1024 * 1024);
  state.counters["svg_text_MB"] = textMB;
  state.counters["peak_added_MB"] = peakMB;
  state.counters["peak_per_text"] = textMB > 0 ? peakMB / textMB : 0;
}

void BM_Emf2svgConv(benchmark::State& state) {
  const std::string file = "/tmp/vm_emf_bench.emf";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(BigEmf().data()), std::streamsize(BigEmf().size()));
  TimeByScript(state, "tools/check/emf2svg_time.sh " + file,
               "tools/check/emf2svg_time.sh did not run (emf2svg-conv, run from the source root)");
}

void BM_WmfToSvg(benchmark::State& state) {
  const TBytes& wmf = BigWmf();
  size_t chars = 0;
  for (auto _ : state) {
    const String svg = THtEMFImage::EMFtoSVG(wmf, TRect{}, u"", false);
    chars = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["wmf_MB"] = double(wmf.size()) / (1024 * 1024);
  state.counters["svg_text_MB"] = double(chars * sizeof(Char)) / (1024 * 1024);
}

void BM_Wmf2svg(benchmark::State& state) {
  const std::string file = "/tmp/vm_wmf_bench.wmf";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(BigWmf().data()), std::streamsize(BigWmf().size()));
  TimeByScript(state, "tools/check/wmf2svg_time.sh " + file,
               "tools/check/wmf2svg_time.sh did not run (libwmf-bin, run from the source root)");
}

}  // namespace

BENCHMARK(BM_EmfToSvg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Emf2svgConv)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmfToSvg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Wmf2svg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
