// Selector matching on whole pages: python3-doc's library/curses.html and
// nodejs-doc's api/all.html with the sheets they link (parse, style and layout at
// 1000 px), and a generated page of 2,000 paragraphs, each in a div of its own
// class (or nested 2,000 deep), under 2,000 rules ".cN p" (every paragraph is a
// candidate of every rule; the ancestors decide).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "backends/canvasdx.h"
#include "benchpages.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "rtl/codepages.h"

namespace {

constexpr const char* kCursesPage = "/usr/share/doc/python3-doc/html/library/curses.html";
constexpr const char* kNodeAllPage = "/usr/share/doc/nodejs/api/all.html";

void StartStyleMatchBench() {
  static const bool init = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeRender(), true);
  (void)init;
}

// Seconds spent in each step, summed over the iterations. The parse styles the
// tree at its end, so its figure holds the style pass.
struct TStepTimes {
  double ParseStyle = 0, Layout = 0;
  void Report(benchmark::State& State) const {
    const double n = double(State.iterations());
    State.counters["parse_style_ms"] = ParseStyle * 1000 / n;
    State.counters["layout_ms"] = Layout * 1000 / n;
  }
};

double SecondsSince(std::chrono::steady_clock::time_point& T) {
  const auto now = std::chrono::steady_clock::now();
  const double r = std::chrono::duration<double>(now - T).count();
  T = now;
  return r;
}

// Parse (linked sheets read from the page's folder), style and layout; the
// document's teardown is not timed.
void LayOutPage(benchmark::State& State, TStepTimes& Times, const String& Html, const String& File,
                const String& Css) {
  auto d = std::make_unique<THtDocument>();
  d->ClientWidth = 1000;
  d->ClientHeight = 768;
  d->DeviceWidth = 1000;
  d->CurrentFile = File;
  auto t = std::chrono::steady_clock::now();
  if (!Css.empty()) d->Styles->Parse(Css);
  d->Parse(Html);
  d->CalcStyle(d->Styles.get());
  Times.ParseStyle += SecondsSince(t);
  d->CalcSize(1000, 768);
  Times.Layout += SecondsSince(t);
  benchmark::DoNotOptimize(d->DocumentHeight);
  State.PauseTiming();
  d.reset();
  State.ResumeTiming();
}

// A page with the sheets it links, from its own folder.
void InstalledPage(benchmark::State& State, const char* Path, const char* Package) {
  StartStyleMatchBench();
  const std::string bytes = ReadBenchFile(Path);
  if (bytes.empty()) {
    State.SkipWithError((std::string(Package) + " is not installed").c_str());
    return;
  }
  const String html = UTF8ToString(bytes);
  TStepTimes times;
  for (auto _ : State) LayOutPage(State, times, html, UTF8ToString(Path), String());
  times.Report(State);
  State.counters["page_bytes"] = double(bytes.size());
}

void BM_CursesPageStyleLayout(benchmark::State& State) { InstalledPage(State, kCursesPage, "python3-doc"); }
BENCHMARK(BM_CursesPageStyleLayout)->Unit(benchmark::kMillisecond);

void BM_NodeAllPageStyleLayout(benchmark::State& State) { InstalledPage(State, kNodeAllPage, "nodejs-doc"); }
BENCHMARK(BM_NodeAllPageStyleLayout)->Unit(benchmark::kMillisecond)->Iterations(2);

// What every page costs: subtracted from the others when set against chromium.
void BM_EmptyPageStyleLayout(benchmark::State& State) {
  StartStyleMatchBench();
  TStepTimes times;
  for (auto _ : State) LayOutPage(State, times, u"<html><body></body></html>", String(), String());
  times.Report(State);
}
BENCHMARK(BM_EmptyPageStyleLayout)->Unit(benchmark::kMillisecond);

// Arg 1 leaves the divs open: paragraph N sits N + 1 divs deep and every rule up
// to its own matches it.
void BM_ClassDescendantRules(benchmark::State& State) {
  StartStyleMatchBench();
  const Integer n = Integer(State.range(0));
  const bool nested = State.range(1) != 0;
  String css, html = u"<html><body>";
  for (Integer i = 0; i < n; ++i) {
    const String c = IntToStr(i);
    css += u".c" + c + u" p {margin-left:" + IntToStr(i % 50) + u"px}\n";
    html += u"<div class=c" + c + u"><p>Paragraph " + c + u" of the generated page.</p>" + (nested ? u"" : u"</div>");
  }
  html += u"</body></html>";
  TStepTimes times;
  for (auto _ : State) LayOutPage(State, times, html, String(), css);
  times.Report(State);
  State.counters["rules"] = double(n);
}
BENCHMARK(BM_ClassDescendantRules)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
