// Office chart parts drawn through the report engine: the package base writes the
// chart source, the report charts' start-up installs the renderer.
#include <gtest/gtest.h>

#include "convert/oodocument.h"
#include "reports/charts/htchart.h"
#include "reports/charts/reportcharts_init.h"
#include "tests/charts/chart_test_util.h"
#include "tests/charts/chartframekind.h"

namespace {

class TOfficeChartDocument : public TOODocument {
 public:
  void SetTheme(const String& Text) { FThemePart = std::make_unique<THtXMLNode>(Text); }
};

const char16_t* const kOfficeChartTheme =
    u"<a:theme><a:themeElements><a:clrScheme name=\"t\"><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
    u"<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2></a:clrScheme></a:themeElements></a:theme>";

// A clustered column chart of two series over two categories; the first category
// holds template braces.
String OfficeBarChart() {
  String sers;
  for (const char16_t* name : {u"North", u"South"})
    sers += String(u"<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>") + name +
            u"</c:v></c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:strCache>"
            u"<c:pt idx=\"0\"><c:v>{{#q}}Q1{{/q}}</c:v></c:pt><c:pt idx=\"1\"><c:v>Q2</c:v></c:pt></c:strCache>"
            u"</c:strRef></c:cat><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>4</c:v></c:pt>"
            u"<c:pt idx=\"1\"><c:v>7</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>";
  return u"<c:chartSpace><c:chart><c:plotArea><c:barChart><c:grouping val=\"clustered\"/>" + sers +
         u"</c:barChart></c:plotArea><c:legend><c:legendPos val=\"r\"/></c:legend></c:chart></c:chartSpace>";
}

TEST(OfficeChart, DrawnThroughTheReportEngine) {
  TOfficeChartDocument d;
  THtXMLNode chart(OfficeBarChart());
  SetOOChartRenderer(nullptr);
  EXPECT_EQ(d.ChartToHTML(&chart, 640, 480), u"");  // nothing to draw with

  FinalizeChartTypes();  // the test environment's frame kinds
  InitializeReportCharts();
  d.SetTheme(kOfficeChartTheme);
  const String html = d.ChartToHTML(&chart, 640, 480);
  EXPECT_EQ(html.find(u"<svg"), 0u) << StringToUTF8(html);
  EXPECT_NE(html.find(u"width=\"640\""), String::npos);
  // Braces in the document's texts stay text; the theme's accents colour the bars.
  EXPECT_NE(html.find(u"{{#q}}Q1{{/q}}"), String::npos) << StringToUTF8(html);
  EXPECT_NE(LowerCase(html).find(u"#4f81bd"), String::npos) << StringToUTF8(html);
  EXPECT_EQ(html.find(u"#000000\""), String::npos);

  // Series with their own fills: each series' bars and legend dot in its fill;
  // the legend keeps the series' order, not the names' ("South" renamed "Amber").
  String own = ReplaceAll(OfficeBarChart(), u"South", u"Amber");
  own = ReplaceAll(own, u"<c:v>North</c:v></c:pt></c:strCache></c:strRef></c:tx>",
                   u"<c:v>North</c:v></c:pt></c:strCache></c:strRef></c:tx><c:spPr><a:solidFill>"
                   u"<a:srgbClr val=\"00A000\"/></a:solidFill></c:spPr>");
  own = ReplaceAll(own, u"<c:v>Amber</c:v></c:pt></c:strCache></c:strRef></c:tx>",
                   u"<c:v>Amber</c:v></c:pt></c:strCache></c:strRef></c:tx><c:spPr><a:solidFill>"
                   u"<a:srgbClr val=\"A00000\"/></a:solidFill></c:spPr>");
  THtXMLNode ownChart(own);
  const String coloured = LowerCase(d.ChartToHTML(&ownChart, 640, 480));
  EXPECT_EQ(ChartCount(coloured, u"#00a000"), 5) << StringToUTF8(coloured);  // two bars (fill, stroke), one dot
  EXPECT_EQ(ChartCount(coloured, u"#a00000"), 5);
  EXPECT_EQ(coloured.find(u"#4f81bd"), String::npos);
  const size_t legend = coloured.find(u"chart-legend\"");
  ASSERT_NE(legend, String::npos);
  EXPECT_LT(coloured.find(u"north", legend), coloured.find(u"amber", legend));
  EXPECT_LT(coloured.find(u"#00a000", legend), coloured.find(u"#a00000", legend));
  // Names holding quotes, braces and most of the joining characters keep their order too.
  THtXMLNode odd(ReplaceAll(ReplaceAll(OfficeBarChart(), u"North", u"it&apos;s|{x}"), u"South", u"a~b^c`d"));
  const String oddHTML = d.ChartToHTML(&odd, 640, 480);
  const size_t oddLegend = oddHTML.find(u"chart-legend\"");
  ASSERT_NE(oddLegend, String::npos) << StringToUTF8(oddHTML);
  EXPECT_LT(oddHTML.find(u"|{x}", oddLegend), oddHTML.find(u"a~b^c`d", oddLegend)) << StringToUTF8(oddHTML);

  // A package without a theme: the chart's own palette, not black everywhere.
  TOfficeChartDocument bare;
  const String source = bare.ChartSourceXML(&chart, 640, 480);
  EXPECT_NE(source.find(u"<COLORS></COLORS>"), String::npos) << StringToUTF8(source);
  const String drawn = bare.ChartToHTML(&chart, 640, 480);
  EXPECT_EQ(ChartCount(drawn, u"fill=\"#000000\""), 0) << StringToUTF8(drawn);

  FinalizeReportCharts();
  EXPECT_EQ(GetOOChartRenderer(), nullptr);
  InitializeReportCharts();
  RegisterFrameChartKinds();
}

}  // namespace
