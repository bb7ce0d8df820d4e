// The start-up of the chart targets and the texts they leave to the script
// engine's own targets (a script may sleep or loop for ever).
#pragma once

#include "fuzzrender.h"
#include "reports/charts/htchartelement.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/sysutils.h"
#include "tests/charts/chartframekind.h"

inline void StartCharts() {
  StartRendering();
  RegisterChartKinds();
  RegisterFrameChartKinds();
  RegisterChartElement();
}

inline bool ChartFuzzSkips(const String& Text) {
  const String lower = LowerCase(Text);
  return lower.find(u"sleep") != String::npos || lower.find(u"script") != String::npos;
}
