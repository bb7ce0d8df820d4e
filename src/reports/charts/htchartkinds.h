// The chart kinds drawn by the processor: each registered under the names of the
// chart menu (RegisterChartKinds).
#pragma once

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

// Registers the kinds built so far under their names and titles.
void RegisterChartKinds();
