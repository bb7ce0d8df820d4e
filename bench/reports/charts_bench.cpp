// The chart processor over a 100,000-row, 5-series inline source: parsing, the
// range passes and the svg document with a kind that draws the axes frame.
// tools/check/chart_bench.py runs it beside lxml parsing the same source and
// summing each series per category in Python.
#include <benchmark/benchmark.h>

#include "backends/canvasdx.h"
#include "core/xmlnode.h"
#include "reports/charts/htchart.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/sysutils.h"

namespace {

// Draws only the frame of the first series, so the time is the processor's.
class TBenchFrameKind : public THtChartType {
  VM_CLASS(TBenchFrameKind, THtChartType)
 public:
  void Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode*, const String&, const String&,
               const String&, THtSVGWriter* SVG, TRectF R) override {
    if (Chart->SeriesIndex != 0) return;
    Single top, bottom, step;
    Chart->GetYScale(Series, top, bottom, step);
    Chart->AxesRect = TRectF{R.Left + 50, R.Top + 20, R.Right - 20, R.Bottom - 40};
    const Integer n = Chart->RowCount();
    Chart->DrawAxes(true, 1, (R.Right - R.Left) / std::max(1, n), step, (R.Bottom - R.Top) / (top - bottom), 0, 0, 0,
                    top, bottom, 0, false, false, false, false, false, SVG);
  }
};

const String& ChartBenchSource() {
  static const String text = [] {
    String s = u"<chart width=\"800\" height=\"400\"><series>";
    for (Integer k = 0; k < 5; ++k)
      s += u"<s name=\"s" + IntToStr(k) + u"\" type=\"benchframe\" x=\"x\" y=\"v" + IntToStr(k) + u"\"/>";
    s += u"</series><rowdata>";
    for (Integer i = 0; i < 100000; ++i) {
      s += u"<r x=\"c" + IntToStr(i % 50) + u"\"";
      for (Integer k = 0; k < 5; ++k)
        s += u" v" + IntToStr(k) + u"=\"" + IntToStr(Int64(i) * (k + 7) * 31 % 2000 - 500) + u"\"";
      s += u"/>";
    }
    return s + u"</rowdata></chart>";
  }();
  return text;
}

// The measuring back end and the kinds, once; then Source parsed and drawn per
// iteration.
void RunChartBench(benchmark::State& state, const String& Source) {
  static const bool ready = [] {
    InitializeBackends();
    RegisterChartKinds();
    THtChartType::RegisterChartType(u"benchframe", &TBenchFrameKind::ClassInfo());
    return true;
  }();
  (void)ready;
  THtXMLNode element(u"<chart/>");
  for (auto _ : state) {
    THtChartProcessor chart;
    chart.Element = &element;
    chart.Parse(&element, Source);
    benchmark::DoNotOptimize(chart.GenerateHTML());
  }
}

void BM_ChartGenerate100kx5(benchmark::State& state) { RunChartBench(state, ChartBenchSource()); }
BENCHMARK(BM_ChartGenerate100kx5)->Unit(benchmark::kMillisecond);

// The kinds' sources of tools/check/chart_bench.py (the same data for matplotlib).
String KindBenchSource(int Kind) {
  String s = u"<chart width=\"1000\" height=\"600\"><series>";
  String rows;
  if (Kind == 0) {  // a line of 10,000 points
    s += u"<s name=\"l\" type=\"line\" x=\"x\" y=\"v\"/>";
    for (Integer i = 0; i < 10000; ++i)
      rows += u"<r x=\"" + IntToStr(i) + u"\" v=\"" + IntToStr(Int64(i) * 7919 % 1000) + u"\"/>";
  } else if (Kind == 1) {  // 1,000 categories stacked three high
    s += u"<s name=\"b\" type=\"vbar\" x=\"x\" y=\"v\" stack=\"s\"/>";
    for (Integer i = 0; i < 1000; ++i)
      for (Integer k = 0; k < 3; ++k)
        rows += u"<r x=\"c" + IntToStr(i) + u"\" s=\"s" + IntToStr(k) + u"\" v=\"" +
                IntToStr(1 + (Int64(i) * 31 + k * 17) % 100) + u"\"/>";
  } else {  // a pie of 200 sectors
    s += u"<s name=\"p\" type=\"pie\" x=\"x\" y=\"v\"/>";
    for (Integer i = 0; i < 200; ++i) rows += u"<r x=\"p" + IntToStr(i) + u"\" v=\"" + IntToStr(1 + i % 37) + u"\"/>";
  }
  return s + u"</series><rowdata>" + rows + u"</rowdata></chart>";
}

void BM_ChartKinds(benchmark::State& state) { RunChartBench(state, KindBenchSource(int(state.range(0)))); }
// 0: line of 10,000 points, 1: stacked vbar of 1,000 categories, 2: pie of 200 sectors.
BENCHMARK(BM_ChartKinds)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

VM_IMPLEMENT_CLASS(TBenchFrameKind)

}  // namespace
