// The chart processor over a 100,000-row, 5-series inline source: parsing, the
// range passes and the svg document with a kind that draws the axes frame.
// tools/check/chart_bench.py runs it beside lxml parsing the same source and
// summing each series per category in Python.
#include <benchmark/benchmark.h>

#include "backends/canvasdx.h"
#include "core/xmlnode.h"
#include "reports/charts/htchart.h"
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

void BM_ChartGenerate100kx5(benchmark::State& state) {
  static const bool ready = [] {
    InitializeBackends();
    THtChartType::RegisterChartType(u"benchframe", &TBenchFrameKind::ClassInfo());
    return true;
  }();
  (void)ready;
  const String& source = ChartBenchSource();
  THtXMLNode element(u"<chart/>");
  for (auto _ : state) {
    THtChartProcessor chart;
    chart.Element = &element;
    chart.Parse(&element, source);
    benchmark::DoNotOptimize(chart.GenerateHTML());
  }
}
BENCHMARK(BM_ChartGenerate100kx5)->Unit(benchmark::kMillisecond);

VM_IMPLEMENT_CLASS(TBenchFrameKind)

}  // namespace
