// The report element "chart": generation in a rendered report, the interactive
// frame, the kept source and its encoding.
#include <gtest/gtest.h>

#include "core/xmlnode.h"
#include "reports/charts/htchartelement.h"
#include "reports/charts/htchartkinds.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"

namespace {

// Renders small HTML reports holding a chart element and checks the resulting markup by text
// search. RenderReport sets up the chart kinds, the element and the report system before it parses
// the body, and can register a node tree as the variable "data" for charts that query their rows.
// The tests of active charts then cut the kept source out of the comment inside the xchart
// element, decode it and parse it again, so generation, encoding and reloading are checked as one
// path. The last test runs the encoder and decoder alone.
String RenderReport(const String& Body, THtXMLNode* Data = nullptr) {
  RegisterChartKinds();
  RegisterChartElement();
  InitializeReports();
  auto doc = THtReportDocument::CreatefromString(u"<html><body>" + Body + u"</body></html>");
  if (Data) doc->RegisterVariable(u"data", Data, true);
  return doc->Render();
}

// The second and third x values hold "--" and "-->", which would break or end an XML comment if
// the kept source carried them unencoded. The third also has a quote and a "<" that must survive
// being parsed twice.
const Char* const kChartRows = u"<rowdata><r x='a' v='3'/><r x='b--c' v='5'/><r x='--&gt;&quot;&lt;' v='2'/></rowdata>";

TEST(ChartElement, PlainAndUntouchedCharts) {
  const String plain =
      RenderReport(ChartQuotes(u"<chart width='300' height='200'><series><s type='vbar' x='x' y='v'/></series>") +
                   ChartQuotes(kChartRows) + u"</chart>");
  EXPECT_NE(plain.find(u"<svg class=\"vbar\""), String::npos) << StringToUTF8(plain);
  // Without active='true' there is no menu, no kept source and no resize handler, and the rows are
  // used up by the drawing instead of being copied out.
  EXPECT_EQ(plain.find(u"chartmenu"), String::npos);
  EXPECT_EQ(plain.find(u"xchart"), String::npos);
  EXPECT_EQ(plain.find(u"onresize"), String::npos);
  EXPECT_EQ(plain.find(u"<rowdata"), String::npos);

  // Without rows or a query the element is written as it is.
  const String bare = RenderReport(u"<chart width=\"300\"><series/></chart>");
  EXPECT_NE(bare.find(u"<chart width=\"300\"><series></series></chart>"), String::npos) << StringToUTF8(bare);
  // Inside a datapacket element the chart is left to that element.
  const String nested = RenderReport(u"<datapacket><metadata><fields/></metadata><rowdata/><chart width=\"300\" height=\"200\"><rowdata/></chart></datapacket>");
  EXPECT_EQ(nested.find(u"<svg"), String::npos) << StringToUTF8(nested);
}

TEST(ChartElement, ActiveChartsKeepTheirSource) {
  const String html = RenderReport(
      ChartQuotes(u"<chart active='true' width='300' height='200'><series><s name='n' type='vbar' x='x' y='v'/></series>") +
      ChartQuotes(kChartRows) + u"</chart>");
  EXPECT_NE(html.find(u"<div class=\"chart\"> <div class=\"chartmenubutton\">"), String::npos) << StringToUTF8(html);
  // The search text stops before the type name, so it matches each menu entry. Comparing with the
  // registry's size keeps the check valid when kinds are added.
  EXPECT_EQ(ChartCount(html, u"THtChartTransformer.SetType(this, '"), Integer(ChartTypes().size()));
  EXPECT_NE(html.find(u"onclick=\"THtChartTransformer.SetType(this, 'vbar')\">Vertical bar</div>"), String::npos);
  for (const Char* pos : {u"'right')\">Right<", u"'bottom')\">Bottom<", u"'left')\">Left<", u"'top')\">Top<"})
    EXPECT_NE(html.find(pos), String::npos) << StringToUTF8(pos);
  EXPECT_NE(html.find(u"onresize=\"THtChartTransformer.Resize(this)\""), String::npos);
  // The opening marker is 12 characters, 8 for the tag and 4 for the comment start, which is the
  // offset skipped below.
  const size_t open = html.find(u"<xchart><!--"), close = html.find(u"--></xchart></svg></div>");
  ASSERT_NE(open, String::npos);
  ASSERT_NE(close, String::npos);
  // The kept text closes nothing early and decodes to the source, tag "xchart".
  const String kept = html.substr(open + 12, close - open - 12);
  // Excluding every hyphen is stricter than excluding "-->": it also rules out a final hyphen that
  // would run into the closing marker.
  EXPECT_EQ(kept.find(u"-"), String::npos);
  const String source = DecodeKeptChartSource(kept);
  EXPECT_TRUE(source.starts_with(u"<xchart active=\"true\"")) << StringToUTF8(source);
  THtXMLNode again(source);
  THtXMLNode* rows = ChartChild(&again, u"rowdata");
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->Count(), 3);
  EXPECT_EQ(rows->GetNode(1)->GetAttribute(u"x"), u"b--c");
  EXPECT_EQ(rows->GetNode(2)->GetAttribute(u"x"), u"-->\"<");
}

TEST(ChartElement, ActiveQueriedChartsKeepTheFetchedRows) {
  auto* data = new THtXMLNode(u"<DATAPACKET><ROWDATA><R X=\"a\" V=\"3\"/><R X=\"b\" V=\"4\"/></ROWDATA></DATAPACKET>");
  const String html = RenderReport(
      ChartQuotes(u"<chart active='true' width='300' height='200'><series><s name='n' type='vbar' x='x' y='v'/></series>"
                  u"<sql type='xml'>data/ROWDATA/R</sql></chart>"),
      data);
  const size_t open = html.find(u"<xchart><!--"), close = html.find(u"--></xchart>");
  ASSERT_NE(open, String::npos) << StringToUTF8(html);
  THtXMLNode kept(DecodeKeptChartSource(html.substr(open + 12, close - open - 12)));
  THtXMLNode* sql = ChartChild(&kept, u"sql");
  ASSERT_NE(sql, nullptr);
  // The query text is emptied and its result travels in the "rows" attribute, so the chart can be
  // redrawn where the variable "data" does not exist.
  EXPECT_EQ(sql->TextContent(), u"");
  EXPECT_NE(sql->GetAttribute(u"rows").find(u"X=\"b\""), String::npos) << StringToUTF8(sql->GetAttribute(u"rows"));
  // The kept source draws the same bars again without the report.
  TParsedChart c = ParseChart(kept.XML());
  EXPECT_EQ(c->RowCount(), 2);
}

TEST(ChartElement, KeptSourceEncodingRoundTrips) {
  // Hyphens are mixed with backslashes, and a literal backslash followed by m is included, because
  // replacement text must stay distinguishable from the same characters in the source.
  for (const Char* s : {u"", u"-", u"--", u"-->", u"a\\m-b", u"\\", u"\\\\-", u"<!-- x -->", u"\\m"}) {
    const String e = EncodeKeptChartSource(s);
    EXPECT_EQ(e.find(u'-'), String::npos) << StringToUTF8(s);
    EXPECT_EQ(DecodeKeptChartSource(e), s) << StringToUTF8(s);
  }
}

}  // namespace
