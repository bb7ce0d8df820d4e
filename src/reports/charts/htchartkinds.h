// The chart kinds drawn by the processor: each registered under the names of the
// chart menu (RegisterChartKinds).
#pragma once

#include <memory>

#include "reports/charts/htchart.h"

// "pie" and "donut": one series as an elliptical 3-D pie; a donut's hole comes
// from the series "donut" attribute only.
class THtChartTypePie : public THtChartType {
  VM_CLASS(THtChartTypePie, THtChartType)
 public:
  static bool ClassShowLegend(THtChartProcessor*) { return true; }
  void Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter* SVG, TRectF R) override;
};

// "map": the series' child "map" holds SVG shapes; rows colour them by value
// (matched by id or by an attribute named like the category field) and the
// legend lists value intervals.
class THtChartTypeMap : public THtChartType {
  VM_CLASS(THtChartTypeMap, THtChartType)
 public:
  static bool ClassShowLegend(THtChartProcessor*) { return true; }
  static void ClassCalcLegend(THtChartProcessor* Chart, THtXMLNode* Series);
  void Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter* SVG, TRectF R) override;
};

// Registers the kinds built so far under their names and titles.
void RegisterChartKinds();

// A category list of CalcXList, freed with the values it carries.
struct TChartCategoryList {
  std::unique_ptr<TStringList> List;
  ~TChartCategoryList() {
    if (List)
      for (Integer i = 0; i < List->Count(); ++i) delete List->Objects(i);
  }
};

// The edges of a plot rectangle (the first series' AxesRect for later series).
inline void ChartPlotEdges(const TRectF& R, Single& L, Single& T, Single& Rt, Single& B) {
  L = R.Left;
  T = R.Top;
  Rt = R.Right;
  B = R.Bottom;
}

// A vertical gradient from First (top) to Second (bottom) with the id "lb" + Id,
// as bars and areas collect it in their defs, followed by a line break.
String ChartVerticalGradient(const String& Id, Cardinal First, Cardinal Second);

// "bar" (categories down the left, values to the right) and "vbar" (categories
// along the bottom, values upwards): one bar or box plot per category, stacks by
// a field or by columns ("*"), side by side, error bars, 3-D faces.
class THtChartTypeBar : public THtChartType {
  VM_CLASS(THtChartTypeBar, THtChartType)
 public:
  void Process(THtChartProcessor* AChart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter* ASVG, TRectF R) override;
  virtual void DrawErrorBar(Single X, Single Y, Single Error);
  virtual void DrawBoxPlot(Integer Index, Single X, Single Left, Single Right, Single Bottom, Cardinal Color,
                           const String& Id);
  virtual void DrawBar(Single X, Single Y, Single Base, Single Value, Cardinal Color, Cardinal Color2,
                       const String& Title, const String& Id, bool ShowValue);

  String Defs;
  String q1field, q2field, q3field, qminfield, qmaxfield;
  String pathstyle;
  Single xstep = 0, xscale = 1, ystep = 0, yscale = 0, ytop = 0, ybottom = 0, y3d = 0, bmargin = 0;
  Integer percent3d = 15;
  bool ShowValue = false, Vertical = false, BoxPlot = false, SidebySide = false;
  THtSVGWriter* SVG = nullptr;
  THtChartProcessor* Chart = nullptr;

 private:
  Single ValuePos(Double V) const { return Single((V - ybottom) * yscale); }
  Single ValueLength(Double V) const { return Single(V * yscale); }
  // The width of one bar (also of its error bar).
  Single BarWidth() const;
};

// "line", "area", "scatter", "linescatter" and "bubble": the points of one
// series over category or numeric x, linear or logarithmic, normal or reversed
// axes; a stacked series draws one line per stack value.
class THtChartTypeLine : public THtChartType {
  VM_CLASS(THtChartTypeLine, THtChartType)
 public:
  void Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter* SVG, TRectF R) override;

  String zfield;
};
