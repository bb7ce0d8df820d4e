// A small chart kind of the checks (tests, fuzz target, probe): the first series
// draws the axes frame over the chart's data and one label per row; every series
// draws a dot and a value mark per row; a single-series chart writes its legend.
// Series attributes: "vertical" ("false": values run to the right), "x-type"
// ("numeric": a numeric x axis), "percent3d" (a wall of that depth).
#pragma once

#include <algorithm>
#include <memory>

#include "core/numutils.h"
#include "reports/charts/htchart.h"

class TFrameChartKind : public THtChartType {
  VM_CLASS(TFrameChartKind, THtChartType)
 public:
  void Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter* SVG, TRectF R) override {
    const bool vertical = Series->GetAttribute(u"vertical") != u"false";
    const bool numeric = Series->GetAttribute(u"x-type") == u"numeric";
    const Single depth = Series->HasAttribute(u"percent3d") ? 10.0f : 0.0f;
    const Integer n = Chart->RowCount();
    Single ytop, ybottom, ystep, xtop = 0, xbottom = 0, xstep = 1;
    Chart->GetYScale(Series, ytop, ybottom, ystep);
    if (numeric) Chart->GetXScale(Series, xtop, xbottom, xstep);
    if (Chart->SeriesIndex == 0) Chart->AxesRect = TRectF{R.Left + 60, R.Top + 20, R.Right - 30, R.Bottom - 60};
    const TRectF& A = Chart->AxesRect;
    const Single along = vertical ? A.Right - A.Left : A.Bottom - A.Top;
    const Single across = vertical ? A.Bottom - A.Top : A.Right - A.Left;
    const Single yscale = ytop > ybottom ? across / (ytop - ybottom) : 1;
    const Single xscale = numeric ? (xtop > xbottom ? along / (xtop - xbottom) : 1) : along / std::max(1, n);
    if (Chart->SeriesIndex == 0) {
      Chart->DrawAxes(vertical, numeric ? xstep : 1, xscale, ystep, yscale, depth, xtop, xbottom, ytop, ybottom, n,
                      numeric, false, false, false, false, SVG);
      if (!numeric)
        for (Integer i = 0; i < n; ++i)
          Chart->DrawXLabel(SVG, vertical, i, 1, xscale, depth, A.Left + (i + 0.5f) * xscale - 0.5f, 1,
                            Chart->GetFieldText(i, xfield), u"x=\"" + FloatToStrDot(A.Left - 10, 1) + u"\" text-anchor=\"end\"");
    }
    for (Integer i = 0; i < n; ++i) {
      const Double v = Chart->GetFieldValue(i, yfield);
      const Single pos = numeric ? Single((Chart->GetFieldValue(i, xfield) - xbottom) * xscale) : (i + 0.5f) * xscale;
      const Single val = std::clamp<Single>(Single((v - ybottom) * yscale), -1e6f, 1e6f);
      const Single x = vertical ? A.Left + pos : A.Left + val;
      const Single y = vertical ? A.Bottom - val : A.Top + pos;
      SVG->Add(u"\r\n").Circle(x, y, 4, Chart->GetColor(Chart->SeriesCount == 1 ? i : Chart->SeriesIndex), 0, 0);
      SVG->Add(Chart->ValueMark(x, y - 8, Single(v), u"middle"));
    }
    if (Chart->SeriesCount == 1 && Chart->Legend.Visible)
      SVG->Add(u"\r\n").Add(Chart->GenerateLegend(Series, stackfield.empty() ? nullptr : Chart->StackList.get(), nullptr));
  }
};

inline const TFrameChartKind::MetaClass& TFrameChartKind::MakeClassInfo() {
  static const THtChartTypeMeta::Impl<TFrameChartKind> c("TFrameChartKind", &THtChartType::ClassInfo());
  return c;
}

// The kind under the names "frame" and, for the legend of single series, "framelegend".
class TFrameLegendChartKind : public TFrameChartKind {
  VM_CLASS(TFrameLegendChartKind, TFrameChartKind)
 public:
  static bool ClassShowLegend(THtChartProcessor*) { return true; }
};

inline const TFrameLegendChartKind::MetaClass& TFrameLegendChartKind::MakeClassInfo() {
  static const THtChartTypeMeta::Impl<TFrameLegendChartKind> c("TFrameLegendChartKind", &TFrameChartKind::ClassInfo());
  return c;
}

inline void RegisterFrameChartKinds() {
  THtChartType::RegisterChartType(u"frame", &TFrameChartKind::ClassInfo(), u"Frame");
  THtChartType::RegisterChartType(u"framelegend", &TFrameLegendChartKind::ClassInfo(), u"Frame with legend");
}
