// The pie and donut kind: geometry, sectors, walls, labels and the legend.
#include <gtest/gtest.h>

#include "core/numutils.h"
#include "core/textutils.h"
#include "core/xmlnode.h"
#include "rtl/codepages.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"

namespace {

// One pie series drawn by the kind into the rectangle R.
String DrawPie(const String& SeriesAttrs, const String& Rows, TRectF R = {0, 0, 600, 300}) {
  TParsedChart c = ParseChart(u"<chart><series><s type=\"pie\" x=\"x\" y=\"v\" " + SeriesAttrs + u"/></series><rowdata>" +
                              Rows + u"</rowdata></chart>");
  c->CalcPalette(10);
  c->xfield = u"x";
  c->yfield = u"v";
  THtChartTypePie kind;
  THtSVGWriter w;
  kind.Process(c.Chart.get(), ChartSeriesElements(c->Series)[0], c->Rows, u"x", u"v", String(), &w, R);
  return w.AsString();
}


TEST(ChartPie, GeometryTable) {
  struct TCase {
    const Char* Attrs;
    TRectF R;
    const Char* Present[3];
    const Char* Absent;
  } cases[] = {
      // 600 x 300, p 30, donut 50: ry 75, rx 98, h 15, iry 49, irx 64; centre (300, 135)
      {u"donut=\"50\"", {0, 0, 600, 300}, {u"A98 75 0 ", u"A64 49 0 ", u"v15 "}, nullptr},
      // the width limit: ry 56, rx 73
      {u"donut=\"50\"", {0, 0, 400, 300}, {u"A73 56 0 ", u"v11 ", nullptr}, nullptr},
      // flat: rx = ry, walls of height 0
      {u"percent3d=\"0\"", {0, 0, 600, 300}, {u"A75 75 0 ", u"v0 ", nullptr}, u"A64"},
      // a "donut" without the attribute has no hole
      {u"", {0, 0, 600, 300}, {u"A98 75 0 ", nullptr, nullptr}, u"A64"},
      // not an integer: the default depth
      {u"percent3d=\"x\"", {0, 0, 600, 300}, {u"A98 75 0 ", nullptr, nullptr}, nullptr},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Attrs) + " " + std::to_string(t.R.Right));
    const String svg = DrawPie(t.Attrs, u"<r x=\"a\" v=\"3\"/><r x=\"b\" v=\"1\"/>", t.R);
    for (const Char* p : t.Present) {
      if (p) {
        EXPECT_NE(svg.find(p), String::npos) << StringToUTF8(p) << "\n" << StringToUTF8(svg);
      }
    }
    if (t.Absent) {
      EXPECT_EQ(svg.find(t.Absent), String::npos) << StringToUTF8(svg);
    }
  }
}

TEST(ChartPie, SingleSectorAndSmallShares) {
  // One row: a full ellipse, no side walls, the label above the pie.
  const String one = DrawPie(u"legend=\"false\"", u"<r x=\"All\" v=\"7\"/>");
  EXPECT_EQ(ChartCount(one, u"sector-side"), 0);
  EXPECT_EQ(ChartCount(one, u"sector-top"), 1);
  EXPECT_NE(one.find(u"M398 135A98 75 0 1 1 398 134 z"), String::npos) << StringToUTF8(one);
  // (cx, cy - ry - h/2 - 5) and the text 5 lower
  EXPECT_NE(one.find(u"<text x=\"300 \" y=\"52.5 \" text-anchor=\"middle\">All - 100%</text>"), String::npos)
      << StringToUTF8(one);

  const String small = DrawPie(u"legend=\"false\"", u"<r x=\"a\" v=\"1\"/><r x=\"b\" v=\"1\"/><r x=\"c\" v=\"0.001\"/>");
  EXPECT_EQ(ChartCount(small, u"sector-top"), 2);
  EXPECT_EQ(ChartCount(small, u"sector-side"), 2);
  EXPECT_EQ(small.find(u"c - "), String::npos);

  EXPECT_EQ(DrawPie(u"", u"<r x=\"a\" v=\"0\"/><r x=\"b\" v=\"0\"/>"), u"");
  EXPECT_EQ(DrawPie(u"", u""), u"");
  // Negative rows take their share but are never drawn.
  EXPECT_EQ(ChartCount(DrawPie(u"legend=\"false\"", u"<r x=\"a\" v=\"5\"/><r x=\"b\" v=\"-1\"/><r x=\"c\" v=\"4\"/>"),
                     u"sector-top"),
            2);
}

TEST(ChartPie, DirectionStartAndLabels) {
  // Counter-clockwise from 90 degrees: the first sector ends at 6 o'clock, so its
  // top face arcs to (cx, cy + ry).
  const String ccw = DrawPie(u"direction=\"ccw\" startangle=\"90\" legend=\"false\"",
                             u"<r x=\"a\" v=\"1\"/><r x=\"b\" v=\"3\"/>");
  const size_t top = ccw.find(u"sector-top");
  ASSERT_NE(top, String::npos);
  EXPECT_NE(ccw.find(u"1 300 210 L", top), String::npos) << StringToUTF8(ccw.substr(top, 300));

  // Two small neighbours on the right: the second label is 13 px below the first.
  const String near = DrawPie(u"legend=\"false\"", u"<r x=\"a\" v=\"2\"/><r x=\"b\" v=\"2\"/><r x=\"c\" v=\"96\"/>");
  std::vector<Single> ys;
  for (size_t p = near.find(u"<text x=\""); p != String::npos; p = near.find(u"<text x=\"", p + 1)) {
    const size_t y = near.find(u"y=\"", p) + 3;
    ys.push_back(Single(ParseFloat(Trim(near.substr(y, near.find(u'"', y) - y)))));
  }
  ASSERT_GE(ys.size(), 2u);
  EXPECT_FLOAT_EQ(std::fabs(ys[1] - ys[0]), 13);
  // Labels carry the x text cut to 50 characters and the share.
  const String longName(60, u'n');
  const String named = DrawPie(u"legend=\"false\"", u"<r x=\"" + longName + u"\" v=\"1\"/><r x=\"\" v=\"2\"/>");
  EXPECT_NE(named.find(longName.substr(0, 50) + u" - 33.33%<"), String::npos);
  EXPECT_NE(named.find(u">66.67%<"), String::npos);
  // The legend of rows follows unless the series says "false"; marks can be off.
  EXPECT_NE(DrawPie(u"", u"<r x=\"a\" v=\"1\"/><r x=\"b\" v=\"2\"/>").find(u"chart-legend"), String::npos);
  EXPECT_EQ(DrawPie(u"marks=\"false\" legend=\"false\"", u"<r x=\"a\" v=\"1\"/><r x=\"b\" v=\"2\"/>").find(u"<text"),
            String::npos);
}

TEST(ChartPie, WholeChartsThroughTheRegistry) {
  RegisterChartKinds();
  ASSERT_NE(FindChartType(u"donut"), nullptr);
  TParsedChart c = ParseChart(
      u"<chart width=\"500\" height=\"300\"><series><s name=\"s\" type=\"donut\" donut=\"40\" x=\"x\" y=\"v\"/>"
      u"</series><rowdata><r x=\"a&lt;b\" v=\"3\"/><r x=\"c\" v=\"x\"/><r x=\"e\" v=\"2\"/></rowdata></chart>");
  const String svg = c->GenerateHTML();
  THtXMLNode parsed(svg);
  EXPECT_EQ(parsed.Tag(), u"svg");
  EXPECT_NE(svg.find(u"class=\"donut\""), String::npos);
  EXPECT_NE(svg.find(u"chart-legend"), String::npos);  // a pie always lays out its legend
  EXPECT_NE(svg.find(u">a&lt;b - 60%<"), String::npos);
  // Values that overflow single precision or are not numbers draw nothing.
  for (const Char* v : {u"1e308", u"-1e308", u"inf"}) {
    TParsedChart b = ParseChart(u"<chart width=\"500\" height=\"300\"><series><s type=\"pie\" x=\"x\" y=\"v\"/>"
                                u"</series><rowdata><r x=\"a\" v=\"1\"/><r x=\"b\" v=\"" + String(v) +
                                u"\"/></rowdata></chart>");
    const String out = b->GenerateHTML();
    EXPECT_EQ(THtXMLNode(out).Tag(), u"svg") << StringToUTF8(v);
  }
}

// The office chart conversion's pie (a spreadsheet pie saved by an office
// suite, turned into a chart source): one sector per row, labels escaped.
TEST(ChartPie, OfficePieSource) {
  RegisterChartKinds();
  TStringList text;
  text.LoadFromFile(u"tests/fixtures/charts/office-pie.xml", TEncoding::UTF8());
  TParsedChart c = ParseChart(text.Text());
  const String svg = c->GenerateHTML();
  EXPECT_EQ(ChartCount(svg, u"class=\"sector-top\""), 4);
  EXPECT_NE(svg.find(u">South &amp; East - 25%<"), String::npos) << StringToUTF8(svg);
  EXPECT_EQ(THtXMLNode(svg).Tag(), u"svg");
}

}  // namespace
