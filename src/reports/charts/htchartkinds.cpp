// The registrations of the chart kinds, in the order of the chart menu.
#include "reports/charts/htchartkinds.h"

#include "core/colors.h"

// Fills the table of chart kinds and supplies the gradient markup they share. Several names map to
// one class, so a class such as THtChartTypeLine tells its variants apart by the series' "type"
// attribute when it draws. The order of the calls matters to the menu.
void RegisterChartKinds() {
  THtChartType::RegisterChartType(u"pie", &THtChartTypePie::ClassInfo(), u"Pie");
  THtChartType::RegisterChartType(u"donut", &THtChartTypePie::ClassInfo(), u"Donut");
  THtChartType::RegisterChartType(u"bar", &THtChartTypeBar::ClassInfo(), u"Bar");
  THtChartType::RegisterChartType(u"vbar", &THtChartTypeBar::ClassInfo(), u"Vertical bar");
  THtChartType::RegisterChartType(u"line", &THtChartTypeLine::ClassInfo(), u"Line");
  THtChartType::RegisterChartType(u"area", &THtChartTypeLine::ClassInfo(), u"Area");
  THtChartType::RegisterChartType(u"scatter", &THtChartTypeLine::ClassInfo(), u"Scatter");
  THtChartType::RegisterChartType(u"linescatter", &THtChartTypeLine::ClassInfo(), u"Line scatter");
  THtChartType::RegisterChartType(u"bubble", &THtChartTypeLine::ClassInfo(), u"Bubble");
  THtChartType::RegisterChartType(u"map", &THtChartTypeMap::ClassInfo(), u"Map");
}

// Id must be unique in the document: the caller fills its shape with url(#lb…) and the same Id, as
// the line charts do with GetNextDefId.
String ChartVerticalGradient(const String& Id, Cardinal First, Cardinal Second) {
  return u"<linearGradient id=\"lb" + Id + u"\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop stop-color=\"" +
         ColorToHTML(First) + u"\" offset=\"0\"/><stop stop-color=\"" + ColorToHTML(Second) +
         u"\" offset=\"1\"/></linearGradient>\r\n";
}
