// The line family: paths, markers, areas and their baseline, log axes, bubbles,
// right to left, hints and stacked lines.
#include <gtest/gtest.h>

#include "core/colors.h"
#include "core/xmlnode.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"

namespace {

struct TLineChart {
  TParsedChart Parsed;
  String Svg;
};

// A chart of 300 x 300 px: one series without legend has the plot 60..270 x 30..220.
TLineChart DrawLine(const Char* Series, const Char* Rows, const Char* Root = u"") {
  RegisterChartKinds();
  TLineChart r{ParseChart(u"<chart width=\"300\" height=\"300\"" + ChartQuotes(Root) + u"><series>" + ChartQuotes(Series) +
                          u"</series><rowdata>" + ChartQuotes(Rows) + u"</rowdata></chart>"),
               String()};
  r.Svg = r.Parsed->GenerateHTML();
  return r;
}

TEST(ChartLine, PathsAndMarkers) {
  const Char* rows = u"<r x='a' v='1'/><r x='b' v='3'/><r x='c' v='3'/><r x='d' v='2'/>";
  TLineChart line = DrawLine(u"<s type='line' x='x' y='v'/>", rows);
  EXPECT_EQ(ChartCount(line.Svg, u"<circle"), 0);
  EXPECT_EQ(ChartCount(line.Svg, u"<g title="), 0);
  EXPECT_EQ(ChartCount(line.Svg, u"fill=\"none\" stroke=\"#e07070\"  d=\"M"), 1) << StringToUTF8(line.Svg);

  // Two points at the same pixel add one vertex: after the first point one more
  // vertex " X  Y " (two double blanks), not two.
  TLineChart same = DrawLine(u"<s type='line' x='x' y='v' x-type='number'/>",
                             u"<r x='1' v='2'/><r x='1' v='2'/><r x='2' v='3'/>");
  const String lead = u"stroke=\"#e07070\"  d=\"";
  size_t d = same.Svg.find(lead);
  ASSERT_NE(d, String::npos);
  d += lead.size();
  const String data = same.Svg.substr(d, same.Svg.find(u'"', d) - d);
  EXPECT_EQ(ChartCount(data, u"  "), 2) << StringToUTF8(data);

  TLineChart dots = DrawLine(u"<s type='linescatter' x='x' y='v' hint='x'/>", rows);
  EXPECT_EQ(ChartCount(dots.Svg, u"<g title="), 4);
  EXPECT_EQ(ChartCount(dots.Svg, u"<line"), 3);
  EXPECT_EQ(ChartCount(dots.Svg, u"r=\"3\""), 4);
  EXPECT_NE(dots.Svg.find(u"<g title=\"c\">"), String::npos);  // the hint field's text
  EXPECT_EQ(dots.Svg.find(u"stroke=\"#e07070\"  d=\"M"), String::npos);
  TLineChart scatter = DrawLine(u"<s type='scatter' x='x' y='v'/>", rows);
  EXPECT_EQ(ChartCount(scatter.Svg, u"<line"), 0);
  EXPECT_NE(scatter.Svg.find(u"<g title=\"3\">"), String::npos);  // the formatted value
}

TEST(ChartLine, AreaBaselines) {
  struct TCase {
    const Char* Rows;
    const Char* Close;  // the end of the area's data
  } cases[] = {
      {u"<r x='a' v='-5'/><r x='b' v='-9'/>", u" 30z\""},      // ytop < 0: closes on ytop (the top)
      {u"<r x='a' v='5'/><r x='b' v='9'/>", u" 220z\""},       // ybottom > 0: on ybottom
      {u"<r x='a' v='-4'/><r x='b' v='8'/>", u" 157z\""},      // across 0: on 0 (4 of 12 units over 190 px)
  };
  for (const TCase& t : cases) {
    TLineChart a = DrawLine(u"<s type='area' x='x' y='v'/>", t.Rows);
    EXPECT_NE(a.Svg.find(t.Close), String::npos) << StringToUTF8(t.Rows) << "\n" << StringToUTF8(a.Svg);
    EXPECT_NE(a.Svg.find(u"fill-opacity=\"0.7\""), String::npos);
  }
}

TEST(ChartLine, LogAxesBubblesAndRightToLeft) {
  // 0..1000 on a log axis of 190 px: 100 lies log(100) x 190 / 3 + 1 = 128 px above B (220), the baseline
  // 1 px above it.
  TLineChart log = DrawLine(u"<s type='line' x='x' y='v' y-log='true' miny='0'/>", u"<r x='a' v='1000'/><r x='b' v='100'/>");
  EXPECT_NE(log.Svg.find(u"  92 "), String::npos) << StringToUTF8(log.Svg);
  // A log range of one unit keeps every position finite.
  TLineChart unit = DrawLine(u"<s type='line' x='x' y='v' y-log='true' x-log='true' x-type='number'/>",
                             u"<r x='0' v='0'/><r x='1' v='1'/>");
  EXPECT_EQ(unit.Svg.find(u"nan"), String::npos);
  EXPECT_EQ(unit.Svg.find(u"inf"), String::npos);

  TLineChart bubbles = DrawLine(u"<s type='bubble' x='x' y='v' z='z'/>", u"<r x='a' v='1' z='4'/><r x='b' v='2' z='16'/>");
  EXPECT_NE(bubbles.Svg.find(u"<circle r=\"15\""), String::npos);
  EXPECT_NE(bubbles.Svg.find(u"<circle r=\"30\""), String::npos);
  EXPECT_EQ(ChartCount(bubbles.Svg, u"<radialGradient id=\"bb"), 2);
  EXPECT_NE(bubbles.Svg.find(u"rgba(224,112,112,0.64)"), String::npos);
  TLineChart flat = DrawLine(u"<s type='bubble' x='x' y='v' z='z' percent3d='0'/>", u"<r x='a' v='1' z='0.001'/>");
  EXPECT_NE(flat.Svg.find(u"<circle r=\"0\""), String::npos);
  EXPECT_EQ(flat.Svg.find(u"radialGradient"), String::npos);

  // Right to left: category 0 at Rt - rnd(step) + rnd(step / 2); the plot is 30..240, two steps of 105.
  TLineChart rtl = DrawLine(u"<s type='scatter' x='x' y='v'/>", u"<r x='a' v='1'/><r x='b' v='2'/>", u" direction='rtl'");
  EXPECT_NE(rtl.Svg.find(u"cx=\"187\""), String::npos) << StringToUTF8(rtl.Svg);
}

TEST(ChartLine, StackedLinesPerStackValue) {
  TLineChart s = DrawLine(u"<s type='line' x='x' y='v' stack='k'/>",
                          u"<r x='a' k='p' v='1'/><r x='a' k='q' v='5'/><r x='b' k='p' v='2'/><r x='b' k='q' v='4'/>");
  for (Integer h : {0, 1})
    EXPECT_EQ(ChartCount(s.Svg, u"stroke=\"" + ColorToHTML(s.Parsed->GetColor(h)) + u"\"  d=\"M"), 1) << h;
  EXPECT_EQ(ChartCount(s.Svg, u"<g id=\"xmarks\">"), 2);
  EXPECT_EQ(ChartCount(s.Svg, u"class=\"chart-legend-item\""), 2);
  EXPECT_EQ(ChartCount(s.Svg, u">a</text>"), 1);  // labels with the first stack value only
  EXPECT_EQ(THtXMLNode(s.Svg).Tag(), u"svg");
}

}  // namespace
