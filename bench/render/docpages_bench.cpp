// Paged output: HTMLtoPDF of debian-reference's ch09 (about 390 KB) through the
// paging pass and the Cairo PDF exporter, one paging pass of a three-page
// document, and the same document fitted onto one page (the shrinking loop).
// The peers (chromium's print to PDF and weasyprint of the same file) are timed
// by docpages_peers.py.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "rtl/codepages.h"

namespace {

void StartPagesBench() {
  static const bool init = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeRender(), true);
  (void)init;
}

std::string ReadPagesFile(const char* Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void BM_HtmlToPdfCh09(benchmark::State& State) {
  StartPagesBench();
  const std::string bytes = ReadPagesFile("/usr/share/debian-reference/ch09.en.html");
  if (bytes.empty()) {
    State.SkipWithError("debian-reference is not installed");
    return;
  }
  const String html = UTF8ToString(bytes);
  size_t size = 0;
  for (auto _ : State) size = THtDocument::HTMLtoPDF(html, String()).size();
  State.counters["pdf_bytes"] = double(size);
}
BENCHMARK(BM_HtmlToPdfCh09)->Unit(benchmark::kMillisecond)->Iterations(3);

// About three A4 pages of paragraphs.
String ThreePages() {
  String h;
  for (Integer i = 0; i < 120; ++i)
    h += u"<p>Paragraph " + IntToStr(i) + u" of a document a little longer than two printed pages.</p>";
  return h;
}

void PagesPass(benchmark::State& State, bool Fit) {
  StartPagesBench();
  const String html = ThreePages();
  Integer pages = 0;
  for (auto _ : State) {
    THtDocument d(THtCanvasDX::ClassInfo().PrintCanvasClass());
    d.Parse(html);
    d.GeneratePagesForPrint(0, 0, Fit, 0);
    pages = d.Surface->PageCount();
  }
  State.counters["pages"] = pages;
}

void BM_PagesThreePages(benchmark::State& State) { PagesPass(State, false); }
void BM_PagesFitInOnePage(benchmark::State& State) { PagesPass(State, true); }
BENCHMARK(BM_PagesThreePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesFitInOnePage)->Unit(benchmark::kMillisecond);

}  // namespace
