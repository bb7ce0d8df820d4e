// The report element "chart": its own markup is a chart source; at its first
// serialisation it is replaced by the chart's SVG, for active="true" charts
// inside an interactive frame (kinds and legend menu, resize handler, the kept
// source from which the chart can be drawn again without the report).
#pragma once

#include <memory>

#include "core/htmlnode.h"
#include "reports/charts/htchart.h"

class TChartElement : public THtmlNode {
  VM_CLASS(TChartElement, THtmlNode)
 public:
  void FastInnerHTML(TFastString& FS) override;
  virtual void CreateChart();

  std::unique_ptr<THtChartProcessor> Processor;
  bool Processed = false;
};

// Registers TChartElement for the report element "chart".
void RegisterChartElement();

// The kept chart source inside an HTML comment: no "-" survives (so the text can
// never close or break its comment) and the decoding gives the text back.
String EncodeKeptChartSource(const String& S);
String DecodeKeptChartSource(const String& S);
