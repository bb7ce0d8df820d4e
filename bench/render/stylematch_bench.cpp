// Selector matching on whole pages: python3-doc's library/curses.html with the
// sheets it links (parse, style and layout at 1000 px), and a generated page of
// 2,000 paragraphs, each in a div of its own class, under 2,000 rules ".cN p"
// (every paragraph is a candidate of every rule; the ancestors decide).
#include <benchmark/benchmark.h>

#include <memory>

#include "backends/canvasdx.h"
#include "benchpages.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "rtl/codepages.h"

namespace {

constexpr const char* kCursesPage = "/usr/share/doc/python3-doc/html/library/curses.html";

void StartStyleMatchBench() {
  static const bool init = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeRender(), true);
  (void)init;
}

// Parse (linked sheets read from the page's folder), style and layout.
void LayOutPage(const String& Html, const String& File, const String& Css) {
  THtDocument d;
  d.ClientWidth = 1000;
  d.ClientHeight = 768;
  d.DeviceWidth = 1000;
  d.CurrentFile = File;
  if (!Css.empty()) d.Styles->Parse(Css);
  d.Parse(Html);
  d.CalcSize(1000, 768);
  benchmark::DoNotOptimize(d.DocumentHeight);
}

void BM_CursesPageStyleLayout(benchmark::State& State) {
  StartStyleMatchBench();
  const std::string bytes = ReadBenchFile(kCursesPage);
  if (bytes.empty()) {
    State.SkipWithError("python3-doc is not installed");
    return;
  }
  const String html = UTF8ToString(bytes);
  for (auto _ : State) LayOutPage(html, UTF8ToString(kCursesPage), String());
}
BENCHMARK(BM_CursesPageStyleLayout)->Unit(benchmark::kMillisecond);

void BM_ClassDescendantRules(benchmark::State& State) {
  StartStyleMatchBench();
  const Integer n = Integer(State.range(0));
  String css, html = u"<html><body>";
  for (Integer i = 0; i < n; ++i) {
    const String c = IntToStr(i);
    css += u".c" + c + u" p {margin-left:" + IntToStr(i % 50) + u"px}\n";
    html += u"<div class=c" + c + u"><p>Paragraph " + c + u" of the generated page.</p></div>";
  }
  html += u"</body></html>";
  for (auto _ : State) LayOutPage(html, String(), css);
  State.counters["rules"] = double(n);
}
BENCHMARK(BM_ClassDescendantRules)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
