// The bar kinds: colours, plot rectangle, labels, stacks and totals, 3-D faces,
// gradients, error bars and box plots.
#include <gtest/gtest.h>

#include "core/colors.h"
#include "core/textutils.h"
#include "core/xmlnode.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"

namespace {



// Draws small bar charts from sources written in the tests and checks the SVG mostly by counting
// or finding pieces of its markup. DrawBars joins a root tag, a series list and rows into one
// source, has ParseChart parse it and then generates the SVG. The processor is kept beside the
// text, so that tests can ask it for the colours, plot rectangle and value range that the markup
// should reflect. The parsed element must live as long as the processor, which holds a plain
// pointer to it.
struct TBarChart {
  TParsedChart Parsed;
  String Svg;
};

// Root is the opening tag only, optionally followed by child elements such as colors2, because the
// closing tag is added here. Single quotes in all three parts become double quotes, so none of
// them can hold an apostrophe as text.
TBarChart DrawBars(const Char* Root, const Char* Series, const Char* Rows) {
  // The kinds are registered before the source is parsed, and again for every further chart a test
  // draws.
  RegisterChartKinds();
  TBarChart r{ParseChart(ChartQuotes(Root) + u"<series>" + ChartQuotes(Series) + u"</series><rowdata>" + ChartQuotes(Rows) +
                         u"</rowdata></chart>"),
              String()};
  r.Svg = r.Parsed->GenerateHTML();
  return r;
}

TEST(ChartBar, ColoursBySeriesOrByRow) {
  const Char* rows = u"<r x='a' v='1' w='2'/><r x='b' v='2' w='3'/><r x='c' v='3' w='1'/>";
  TBarChart one = DrawBars(u"<chart width='600' height='300'>", u"<s type='vbar' x='x' y='v' percent3d='0'/>", rows);
  // The colours are asked of the processor, so the test holds whatever palette is in use. With a
  // single series each of the three rows takes a colour of its own.
  const String c0 = u"fill=\"" + ColorToHTML(one.Parsed->GetColor(0)) + u"\"";
  const String c1 = u"fill=\"" + ColorToHTML(one.Parsed->GetColor(1)) + u"\"";
  const String c2 = u"fill=\"" + ColorToHTML(one.Parsed->GetColor(2)) + u"\"";
  EXPECT_EQ(ChartCount(one.Svg, c0), 1);
  EXPECT_EQ(ChartCount(one.Svg, c1), 1);
  EXPECT_EQ(ChartCount(one.Svg, c2), 1);
  TBarChart two = DrawBars(u"<chart width='600' height='300'>",
                           u"<s name='p' type='vbar' x='x' y='v' percent3d='0'/><s name='q' type='vbar' x='x' y='w' "
                           u"percent3d='0'/>",
                           rows);
  const String d0 = u"class=\"bar-face\" d";
  EXPECT_EQ(ChartCount(two.Svg, d0), 6);
  // Two series of three rows give six bars, now coloured by series, three each. The match runs on
  // into the stroke attribute so that the same fill written without a stroke after it is not
  // counted.
  EXPECT_EQ(ChartCount(two.Svg, u" fill=\"" + ColorToHTML(two.Parsed->GetColor(0)) + u"\" stroke"), 3);
  EXPECT_EQ(ChartCount(two.Svg, u" fill=\"" + ColorToHTML(two.Parsed->GetColor(1)) + u"\" stroke"), 3);
}

TEST(ChartBar, PlotRectangleAndLabelSteps) {
  struct TCase {
    const Char* Type;
    const Char* Label;  // x text of every row
    Integer Rows;
    Single Left, Bottom;
  } cases[] = {
      // label space max(XLabelMaxWidth + 20, 80) beside horizontal bars: 80, then 125
      {u"bar", u"abcd", 2, 84, 280},
      {u"bar", u"abcdefghijklmn", 2, 129, 280},
      // vbar: a step of 120 px or more leaves 50 px of labels, 30 px or more 0.7 of them
      {u"vbar", u"abcd", 4, 54, 250},
      {u"vbar", u"abcd", 12, 54, 244},
  };
  // The expected left edges are the label space plus 4: 80 + 4 and 125 + 4. The bottoms of the
  // vbar cases are 300 - 50 = 250 and 300 - 56 = 244, where 56 is 0.7 of 80.
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Type) + " " + std::to_string(t.Rows));
    String rows;
    // One digit is added whatever the row number, so labels keep one length and the widest does
    // not depend on the number of rows. With 12 rows, the texts ending in 0 and 1 come twice.
    for (Integer i = 0; i < t.Rows; ++i) rows += u"<r x='" + String(t.Label) + IntToStr(i % 10) + u"' v='" + IntToStr(i) + u"'/>";
    TBarChart c = DrawBars(u"<chart width='600' height='300'>",
                           (u"<s type='" + String(t.Type) + u"' x='x' y='v'/>").c_str(), rows.c_str());
    EXPECT_FLOAT_EQ(c.Parsed->AxesRect.Left, t.Left);
    EXPECT_FLOAT_EQ(c.Parsed->AxesRect.Bottom, t.Bottom);
  }
  // 11 categories on a 100 px chart: every second label.
  String rows;
  for (Integer i = 0; i < 11; ++i) rows += u"<r x='L" + IntToStr(i) + u"' v='1'/>";
  TBarChart narrow = DrawBars(u"<chart width='100' height='300'>", u"<s type='vbar' x='x' y='v'/>", rows.c_str());
  // The even labels L0 to L10 must be there and the odd ones not. The search includes the closing
  // tag, as L1 would otherwise be found inside L10.
  for (Integer i = 0; i < 11; ++i)
    EXPECT_EQ(narrow.Svg.find(u">L" + IntToStr(i) + u"</text>") != String::npos, i % 2 == 0) << i;
  // A chart of no width writes every label.
  TBarChart none = DrawBars(u"<chart width='0' minwidth='0' height='300'>", u"<s type='vbar' x='x' y='v'/>", rows.c_str());
  // L1 is one of the labels dropped on the narrow chart, so finding it shows that none are skipped
  // when there is no width to derive a step from.
  EXPECT_NE(none.Svg.find(u">L1</text>"), String::npos);
}

TEST(ChartBar, StacksTotalsAndFaces) {
  // One negative and two positive values: the negative bar hangs from 0, two totals.
  TBarChart s = DrawBars(u"<chart width='600' height='300'>",
                         u"<s type='vbar' x='x' y='v' stack='s' marks='true'/>",
                         u"<r x='a' s='p' v='3'/><r x='a' s='q' v='-2'/><r x='a' s='r' v='5'/>");
  // The positive values add up to 3 + 5 = 8, and the negative one is totalled apart as -2. One sum
  // over the stack would give 6.
  EXPECT_NE(s.Svg.find(u">8</text>"), String::npos);
  EXPECT_NE(s.Svg.find(u">-2</text>"), String::npos);
  EXPECT_EQ(ChartCount(s.Svg, u"class=\"bar-face\""), 3);
  EXPECT_EQ(ChartCount(s.Svg, u"class=\"chart-legend-item\""), 3);
  EXPECT_NE(s.Svg.find(u"title=\"q: -2\""), String::npos);

  // A percent3d that is not a number must act like a missing one and give the default two faces;
  // only an explicit 0 turns them off.
  struct TCase {
    const Char* Attrs;
    Integer Faces;  // 3-D faces written
  } cases[] = {{u"percent3d='0'", 0}, {u"percent3d='abc'", 2}, {u"", 2}};
  for (const TCase& t : cases) {
    TBarChart f = DrawBars(u"<chart width='600' height='300'>",
                           (u"<s type='bar' x='x' y='v' " + String(t.Attrs) + u"/>").c_str(), u"<r x='a' v='4'/>");
    EXPECT_EQ(ChartCount(f.Svg, u"class=\"bar-end\"") + ChartCount(f.Svg, u"class=\"bar-side\""), t.Faces)
        << StringToUTF8(t.Attrs);
  }

  // Titles carry the formatted value; gradients only for vertical bars with two colours.
  TBarChart g = DrawBars(u"<chart width='600' height='300' valueformat='#,0.##'><colors2 start='#0000ff'/>",
                         u"<s type='vbar' x='x' y='v' stack='s'/>",
                         u"<r x='a' s='North' v='1234.5'/><r x='b' s='South' v='-5'/>");
  EXPECT_NE(g.Svg.find(u"title=\"North: 1,234.5\""), String::npos);
  EXPECT_EQ(ChartCount(g.Svg, u"<linearGradient id=\"lb"), 2);
  // At offset 0 the positive bar has its first colour but the negative bar its second, so the
  // gradient of a bar below zero is turned round.
  EXPECT_NE(g.Svg.find(u"<stop stop-color=\"" + ColorToHTML(g.Parsed->GetColor(0)) + u"\" offset=\"0\"/>"), String::npos);
  EXPECT_NE(g.Svg.find(u"<stop stop-color=\"" + ColorToHTML(g.Parsed->GetColor2(1)) + u"\" offset=\"0\"/>"), String::npos);
  EXPECT_NE(g.Svg.find(u"fill=\"url(#lb1)\""), String::npos);
  TBarChart h = DrawBars(u"<chart width='600' height='300'><colors2 start='#0000ff'/>",
                         u"<s type='bar' x='x' y='v' stack='s'/>", u"<r x='a' s='North' v='5'/>");
  EXPECT_EQ(h.Svg.find(u"linearGradient"), String::npos);
}

TEST(ChartBar, ErrorBarsAndBoxPlots) {
  TBarChart e = DrawBars(u"<chart width='600' height='300'>", u"<s type='vbar' x='x' y='v' error='e'/>",
                         u"<r x='a' v='5' e='0'/><r x='b' v='5' e='2'/>");
  // Both rows have the same value and differ only in their error, so the single grey stroke
  // belongs to the second: an error of 0 draws nothing.
  EXPECT_EQ(ChartCount(e.Svg, u"stroke=\"#aaaaaa\""), 1);
  TBarChart b = DrawBars(u"<chart width='600' height='300'>",
                         u"<s type='vbar' x='x' y='m' boxplot='true' q1='a' q2='m' q3='a' qmin='lo' qmax='hi'/>",
                         u"<r x='a' lo='1' a='4' m='4' hi='9'/>");
  // All three quartiles are 4, so the box shrinks to no height, yet its rectangle must still be
  // written.
  EXPECT_NE(b.Svg.find(u"height=\"0\""), String::npos) << StringToUTF8(b.Svg);
  EXPECT_EQ(ChartCount(b.Svg, u"<rect"), 1);
  EXPECT_EQ(ChartCount(b.Svg, u"stroke=\"#aaaaaa\""), 4);
  // The range covers the whiskers.
  EXPECT_EQ(b.Parsed->miny, 0);
  // The series value is only 4, so a maximum of 9 can come only from the upper whisker. The
  // minimum is 0 although the lower whisker ends at 1.
  EXPECT_EQ(b.Parsed->maxy, 9);
}

TEST(ChartBar, ExtremeSourcesStayWellFormed) {
  // In turn: values near the limit of a double stacked with one that is not a number; a stack of
  // '*' beside a series that names only its y; a box plot whose every figure is infinite; and a
  // chart without rows.
  const Char* sources[][2] = {
      {u"<s type='vbar' x='x' y='v' stack='s' sidebyside='true' marks='true' error='v'/>",
       u"<r x='a' s='1' v='1e308'/><r x='a' s='2' v='NaN'/><r x='b' s='1' v='-1e308'/>"},
      {u"<s type='bar' x='x' y='v' stack='*' sidebyside='true'/><s y='w'/>", u"<r x='a' v='1' w='2'/>"},
      {u"<s type='bar' x='x' y='v' boxplot='true' q1='v' q2='v' q3='v' qmin='v' qmax='v' zindex='2'/>",
       u"<r x='a' v='inf'/>"},
      {u"<s type='vbar' x='x' y='v'/>", u""},
  };
  for (auto& src : sources) {
    for (const Char* root : {u"<chart width='400' height='300'>", u"<chart width='400' height='300' direction='rtl'>"}) {
      TBarChart c = DrawBars(root, src[0], src[1]);
      // The output is parsed again as XML, and its root must be svg. Each source is drawn in both
      // directions, eight charts in all.
      EXPECT_EQ(THtXMLNode(c.Svg).Tag(), u"svg") << StringToUTF8(src[0]);
    }
  }
}

}  // namespace
