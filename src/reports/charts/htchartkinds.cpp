// The registrations of the chart kinds, in the order of the chart menu.
#include "reports/charts/htchartkinds.h"

void RegisterChartKinds() {
  THtChartType::RegisterChartType(u"pie", &THtChartTypePie::ClassInfo(), u"Pie");
  THtChartType::RegisterChartType(u"donut", &THtChartTypePie::ClassInfo(), u"Donut");
  THtChartType::RegisterChartType(u"bar", &THtChartTypeBar::ClassInfo(), u"Bar");
  THtChartType::RegisterChartType(u"vbar", &THtChartTypeBar::ClassInfo(), u"Vertical bar");
}
