// The chart transformer on a rendered report: finding the kept source (also from
// the menu), each edit, and regeneration equal to a fresh chart of the source.
#include <gtest/gtest.h>

#include "core/htmlnode.h"
#include "reports/charts/htchartelement.h"
#include "reports/charts/htchartkinds.h"
#include "reports/charts/htcharttransformer.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"

namespace {

struct TLiveChart {
  std::unique_ptr<THtReportDocument> Doc;
  THtNode* Svg() const { return Doc->FindNode(u"svg"); }
  std::unique_ptr<THtXMLNode> Source() const {
    THtmlNode* svg = nullptr;
    return THtChartTransformer::FindChartSource(Svg(), svg);
  }
};

TLiveChart LiveChart(const Char* SeriesAttrs, const Char* Rows = nullptr, THtXMLNode* Data = nullptr) {
  RegisterChartKinds();
  RegisterChartElement();
  InitializeReports();
  TLiveChart c;
  c.Doc = THtReportDocument::CreatefromString(
      u"<html><body><chart active=\"true\" width=\"400\" height=\"300\"><series><s name=\"n\" " + ChartQuotes(SeriesAttrs) +
      u"/></series>" +
      ChartQuotes(Rows ? Rows : u"<rowdata><r x='a' s='p' v='3'/><r x='b' s='q' v='-5'/><r x='a' s='q' v='2'/></rowdata>") +
      u"</chart></body></html>");
  if (Data) c.Doc->RegisterVariable(u"data", Data, true);
  c.Doc->Render();
  return c;
}

String SeriesAttr(const TLiveChart& C, const Char* Name) {
  auto s = C.Source();
  return ChartSeriesElements(ChartChild(s.get(), u"series"))[0]->GetAttribute(Name);
}

TEST(ChartTransformer, SeriesEdits) {
  TLiveChart c = LiveChart(u"type='vbar' x='x' y='v' percent3d='25' marks='false'");
  ASSERT_NE(c.Svg(), nullptr);
  THtChartTransformer::SetType(c.Svg(), u"donut");
  EXPECT_EQ(SeriesAttr(c, u"donut"), u"30");
  EXPECT_EQ(c.Svg()->GetAttribute(u"class"), u"donut");
  THtChartTransformer::SetType(c.Svg(), u"pie");
  EXPECT_EQ(SeriesAttr(c, u"donut"), u"");
  THtChartTransformer::SetType(c.Svg(), u"vbar");

  THtChartTransformer::Toggle3d(c.Svg());
  EXPECT_EQ(SeriesAttr(c, u"percent3d"), u"0");
  THtChartTransformer::Toggle3d(c.Svg());
  EXPECT_EQ(SeriesAttr(c, u"percent3d"), u"25");
  TLiveChart flat = LiveChart(u"type='vbar' x='x' y='v' percent3d='0'");
  THtChartTransformer::Toggle3d(flat.Svg());
  EXPECT_EQ(SeriesAttr(flat, u"percent3d"), u"18");

  THtChartTransformer::ToggleMarks(c.Svg());
  EXPECT_FALSE(ChartSeriesElements(ChartChild(c.Source().get(), u"series"))[0]->HasAttribute(u"marks"));
  THtChartTransformer::ToggleMarks(c.Svg());
  EXPECT_EQ(SeriesAttr(c, u"marks"), u"true");
  THtChartTransformer::ToggleSidebySide(c.Svg());
  EXPECT_EQ(SeriesAttr(c, u"sidebyside"), u"true");
}

TEST(ChartTransformer, LegendFilterAndPosition) {
  TLiveChart c = LiveChart(u"type='vbar' x='x' y='v' stack='s'");
  struct TStep {
    const Char* Value;
    const Char* Filter;
  } steps[] = {{u"a", u"a"}, {u"b", u"a~#~b"}, {u"A", u"b"}, {u"b", u""}};
  for (const TStep& t : steps) {
    // The legend item is the sender, as its onclick hands it.
    THtNode* item = c.Svg()->FindNode(u"g");
    ASSERT_NE(item, nullptr);
    THtChartTransformer::ToggleLegend(item, t.Value);
    EXPECT_EQ(c.Source()->GetAttribute(u"stackfilter"), t.Filter) << StringToUTF8(t.Value);
  }
  EXPECT_EQ(ChartChild(c.Source().get(), u"legend"), nullptr);
  THtChartTransformer::SetLegendPos(c.Svg(), u"bottom");
  EXPECT_EQ(ChartChild(c.Source().get(), u"legend")->GetAttribute(u"position"), u"bottom");

  // From the menu before the svg (a kind entry of the type submenu).
  THtNode* entry = c.Doc->FindNodebyAttr(u"div", u"onclick", u"THtChartTransformer.SetType(this, 'line')");
  ASSERT_NE(entry, nullptr);
  THtChartTransformer::SetType(entry, u"line");
  EXPECT_EQ(SeriesAttr(c, u"type"), u"line");
  // Outside any chart nothing happens.
  THtChartTransformer::ToggleMarks(c.Doc->FindNode(u"body"));
  EXPECT_EQ(SeriesAttr(c, u"marks"), u"");
}

TEST(ChartTransformer, StackToggleAndFreshEquality) {
  TLiveChart c = LiveChart(u"type='vbar' x='x' y='v' stack='s'");
  THtChartTransformer::ToggleLegend(c.Svg(), u"q");
  THtChartTransformer::ToggleStack(c.Svg());
  auto s = c.Source();
  EXPECT_EQ(SeriesAttr(c, u"x"), u"s");
  EXPECT_EQ(SeriesAttr(c, u"stack"), u"x");
  EXPECT_EQ(s->GetAttribute(u"stackfilter"), u"");
  THtXMLNode* rows = ChartChild(s.get(), u"rowdata");
  ASSERT_EQ(rows->Count(), 3);
  EXPECT_EQ(rows->GetNode(0)->GetAttribute(u"s"), u"p");  // sorted by the new category field

  // The regenerated svg equals a fresh chart of the kept source with it kept again.
  THtmlNode* svg = nullptr;
  auto source = THtChartTransformer::FindChartSource(c.Svg(), svg);
  THtmlNode fresh;
  THtChartTransformer::RegenerateChart(&fresh, source.get());
  EXPECT_EQ(fresh.OuterHTML(), svg->OuterHTML());

  // Rows of a query, kept in the sql element's attribute, are exchanged, not sorted.
  TLiveChart q = LiveChart(u"type='vbar' x='x' y='v' stack='s'", u"<sql type='xml'>data/ROWDATA/R</sql>",
                           new THtXMLNode(u"<DATAPACKET><ROWDATA><R X=\"b\" S=\"q\" V=\"1\"/><R X=\"a\" S=\"p\" V=\"2\"/>"
                                          u"</ROWDATA></DATAPACKET>"));
  ASSERT_NE(q.Svg(), nullptr);
  THtChartTransformer::ToggleStack(q.Svg());
  EXPECT_EQ(SeriesAttr(q, u"x"), u"s");
  THtXMLNode rowsKept(ChartChild(q.Source().get(), u"sql")->GetAttribute(u"rows"));
  ASSERT_EQ(rowsKept.Count(), 2);
  EXPECT_EQ(rowsKept.GetNode(0)->GetAttribute(u"X"), u"b");
  EXPECT_NE(static_cast<THtmlNode*>(q.Svg())->OuterHTML().find(u">q</text>"), String::npos);

  // Resize takes the user size when the document layer answers one.
  const auto documentLayer = THtChartTransformer::UserSize;
  THtChartTransformer::UserSize = [](THtNode*, Single& W, Single& H) {
    W = 612.4f;
    H = 0;
  };
  THtChartTransformer::Resize(q.Svg());
  THtChartTransformer::UserSize = documentLayer;
  EXPECT_EQ(q.Source()->GetAttribute(u"width"), u"612");
  EXPECT_EQ(q.Source()->GetAttribute(u"height"), u"300");
}

}  // namespace
