// What the chart processor draws: palettes, the legend's layout and markup, the
// axes frame and category labels, the svg document, the kind registry, and
// sources that are malformed or extreme.
#include <gtest/gtest.h>

#include <memory>

#include "core/colormath.h"
#include "core/numutils.h"
#include "rtl/codepages.h"
#include "core/textutils.h"
#include "core/xmlnode.h"
#include "reports/charts/htchart.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"
#include "tests/charts/chartframekind.h"

namespace {



// The processor lives only for this call; tests that look at its fields or packet afterwards call
// ParseChart themselves.
String Generate(const String& Source) { return ParseChart(Source)->GenerateHTML(); }

TEST(ChartPalette, GeneratedAndExplicitColours) {
  TParsedChart d = ParseChart(u"<chart/>");
  // The argument is the hue step in degrees, used where the source gives none.
  d->CalcPalette(30);
  EXPECT_EQ(d->ccolors.size(), 50u);
  EXPECT_EQ(d->GetColor(0), 0xFFE07070u);
  // Lookup wraps at the size less one: entry 49 of 50 stays 0, and index 49 returns to entry 0.
  EXPECT_EQ(d->GetColor(49), d->GetColor(0));
  EXPECT_EQ(d->ccolors[49], 0u);
  // Hue 0 in steps of 30: past 360 the hue goes on 310 lower, 15 more saturated.
  const THSVColor s = RGBToHSV(0xFFE07070);
  EXPECT_EQ(d->GetColor(1), 0xFF000000 | HSVToRGB(s.H + 30, s.S, s.V));
  EXPECT_EQ(d->GetColor(13), 0xFF000000 | HSVToRGB(s.H + 390 - 310, s.S + 15, s.V));
  // A plain wrap by 360 would bring step 13 back to hue 30, that of entry 1; going back by only
  // 310 gives hue 80 instead.
  EXPECT_NE(d->GetColor(13), d->GetColor(1));

  // The hue_step in the source wins over the 10 passed below. Three colours are listed, so entry 3
  // is red turned by 30 degrees, entry 6 red by 60 and entry 8 blue by 60.
  TParsedChart e = ParseChart(ChartQuotes(u"<chart><colors hue_step='30'><c>#ff0000</c><c>#00ff00</c><c>#0000ff</c></colors></chart>"));
  e->CalcPalette(10);
  for (Integer i = 3; i < 9; ++i) {
    THSVColor c = RGBToHSV(e->GetColor(i % 3));
    EXPECT_EQ(e->GetColor(i), 0xFF000000 | HSVToRGB(c.H + (i / 3) * 30, c.S, c.V)) << i;
  }

  String many = u"<chart><colors>";
  // Entry i has a red part of 4 * i, so no two are alike: entry 58 has 232, or E8, as expected
  // below. The largest, 59 * 4 = 236, still fits two hex digits.
  for (Integer i = 0; i < 60; ++i) many += u"<c>#" + IntToHex(i * 4, 2) + u"0000</c>";
  TParsedChart m = ParseChart(many + u"</colors></chart>");
  m->CalcPalette(30);
  EXPECT_EQ(m->ccolors.size(), 60u);
  EXPECT_EQ(m->ccolors2.size(), 60u);
  EXPECT_EQ(m->GetColor(58), 0xFFE80000u);
  EXPECT_EQ(m->GetColor(59), m->GetColor(0));

  TParsedChart two = ParseChart(ChartQuotes(u"<chart><colors2 start='#102030' hue_step='40'><c>red</c></colors2></chart>"));
  two->CalcPalette(30);
  // The first palette keeps its defaults. In the second the listed red comes first, and the
  // generated entries count from start, not from red: entry 1 has the hue of #102030 plus 40.
  EXPECT_EQ(two->GetColor(0), 0xFFE07070u);
  EXPECT_EQ(two->GetColor2(0), 0xFFFF0000u);
  const THSVColor t = RGBToHSV(0xFF102030);
  EXPECT_EQ(two->GetColor2(1), 0xFF000000 | HSVToRGB(t.H + 40, t.S, t.V));
}

// Each case lays out ten items of 100 by 20. At the side, a height of 400 holds them in one
// column, but 150 holds only (150 - 10) / 20 = 7 lines, so two columns are needed. At the top or
// bottom 500 / 100 = 5 columns make two lines.
TEST(ChartLegend, LayoutTable) {
  struct TCase {
    const Char* Position;
    // Right to left swaps the sides, both for a named position and for the default.
    TCSSDirection Direction;
    Single W, H;
    // An unknown word such as "middle" gives lpNone, an empty legend rectangle and an untouched
    // drawing area, yet columns and lines are still computed.
    TLegendPosition Expected;
    Integer Cols, Lines;
    // L is the expected legend rectangle, R what is left for drawing. In the first case the legend
    // spans 395 to 495, 5 short of the edge, and drawing stops at 400.
    TRectF L, R;
  } cases[] = {
      {u"", cdLTR, 500, 400, lpRight, 1, 10, {395, 10, 495, 210}, {0, 0, 400, 400}},
      {u"", cdLTR, 500, 150, lpRight, 2, 7, {295, 10, 495, 150}, {0, 0, 300, 150}},
      {u"Bottom", cdLTR, 500, 400, lpBottom, 5, 2, {0, 350, 500, 390}, {0, 0, 500, 350}},
      {u"top", cdLTR, 500, 400, lpTop, 5, 2, {0, 10, 500, 50}, {0, 50, 500, 400}},
      {u"left", cdLTR, 500, 400, lpLeft, 1, 10, {5, 10, 105, 210}, {105, 0, 500, 400}},
      {u"middle", cdLTR, 500, 400, lpNone, 1, 10, {0, 0, 0, 0}, {0, 0, 500, 400}},
      {u"", cdRTL, 500, 400, lpLeft, 1, 10, {5, 10, 105, 210}, {105, 0, 500, 400}},
      {u"left", cdRTL, 500, 400, lpRight, 1, 10, {395, 10, 495, 210}, {0, 0, 400, 400}},
      // a drawing area without height: one column, no lines
      {u"", cdLTR, 500, 0, lpRight, 1, 0, {395, 10, 495, 10}, {0, 0, 400, 0}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Position) + " " + std::to_string(t.H) + (t.Direction == cdRTL ? " rtl" : ""));
    TParsedChart c = ParseChart(String(u"<chart><legend position=\"") + t.Position + u"\"/></chart>");
    TRectF r{0, 0, t.W, t.H};
    c->Legend.CalcLegendRect(c->Packet.get(), r, 10, 100, 20, t.Direction);
    EXPECT_EQ(c->Legend.Position, t.Expected);
    EXPECT_EQ(c->Legend.Cols, t.Cols);
    EXPECT_EQ(c->Legend.Lines, t.Lines);
    EXPECT_EQ(c->Legend.R, t.L);
    EXPECT_EQ(r, t.R);
  }
}

TEST(ChartLegend, ItemWidthsGrowWithLabelsAndSums) {
  TParsedChart c = ParseChart(u"<chart/>");
  TStringList shortNames, longNames;
  shortNames.Add(u"a");
  longNames.Add(u"a rather long legend label of the chart");
  EXPECT_EQ(c->CalcLegendItemWidth(nullptr, &shortNames), 75);  // at least 50, plus 25
  const Integer w = c->CalcLegendItemWidth(nullptr, &longNames);
  EXPECT_GT(w, 200);
  c.Element->SetAttr(u"fontsize", u"26");
  // Doubling only the label's share would give 2 * (w - 25) + 25 = 2w - 25; the bound 2w - 60
  // leaves a slack of 35.
  EXPECT_GT(c->CalcLegendItemWidth(nullptr, &longNames), 2 * w - 60);
  THtXMLNode s(ChartQuotes(u"<s legend='false'/>"));
  // A series that shows no legend gets the bare 50, without the extra 25 and whatever the label's
  // length.
  EXPECT_EQ(c->CalcLegendItemWidth(&s, &longNames), 50);
  THtXMLNode sums(ChartQuotes(u"<s showlegendsum='true' sumx='1234567'/>"));
  EXPECT_GT(c->CalcLegendItemWidth(&sums, &shortNames), 75);
}

// Widths of labels shaped by HarfBuzz in the same font (tools/golden/chart_legend_widths.py).
TEST(ChartLegend, ItemWidthsMatchShapedAdvances) {
  TStringList lines;
  lines.LoadFromFile(u"tests/charts/golden/legend_widths.tsv", TEncoding::UTF8());
  Integer checked = 0;
  for (const String& line : lines) {
    if (line.empty() || line[0] == u'#') continue;
    // The columns are font size, expected width and label, split at the first two tabs; the label
    // runs to the end of the line.
    const size_t t1 = line.find(u'\t'), t2 = line.find(u'\t', t1 + 1);
    const String size = line.substr(0, t1), label = line.substr(t2 + 1);
    const Double expected = ParseFloat(line.substr(t1 + 1, t2 - t1 - 1));
    TParsedChart c = ParseChart(u"<chart fontsize=\"" + size + u"\"/>");
    TStringList names;
    names.Add(label);
    const Integer w = c->CalcLegendItemWidth(nullptr, &names) - 25;
    if (expected < 50) continue;  // the item width never goes below 50
    EXPECT_NEAR(w, expected, 1.0) << StringToUTF8(size) << " " << StringToUTF8(label);
    ++checked;
  }
  // Without this check a file that is empty, or holds only short labels, would pass with nothing
  // compared.
  EXPECT_GT(checked, 0);
}

TEST(ChartLegend, InteractiveMarkup) {
  // The filter lets "b" through and not "it's", so one legend shows both states of an item.
  TParsedChart c = ParseChart(ChartQuotes(u"<chart active='true' stackfilter='b'><series><s name=\"it's\"/><s name='b'/></series></chart>"));
  c->CalcPalette(30);
  TStringList names;
  names.Add(u"it's");
  names.Add(u"b");
  c->Legend.Cols = 1;
  c->stackfield = u"s";
  const String svg = c->GenerateLegend(ChartSeriesElements(c->Series)[1], &names, nullptr);
  EXPECT_NE(svg.find(u"ToggleLegend(this,'it''s')"), String::npos) << StringToUTF8(svg);
  EXPECT_NE(svg.find(u"cursor: pointer;font-weight: bold;"), String::npos);
  EXPECT_NE(svg.find(u"cursor: pointer;text-decoration: line-through; opacity: 0.5;"), String::npos);
  EXPECT_NE(svg.find(u"Toggle3d(this)"), String::npos);
  EXPECT_NE(svg.find(u"ToggleSidebySide(this)"), String::npos);
  EXPECT_NE(svg.find(u"&#9776;"), String::npos);
  EXPECT_TRUE(svg.starts_with(u"<g class=\"chart-legend\"><g class=\"chart-legend-item\" value=\"it&#39;s\">") ||
              svg.starts_with(u"<g class=\"chart-legend\"><g class=\"chart-legend-item\" value=\"it's\">"))
      << StringToUTF8(svg);
  THtXMLNode parsed(svg);
  EXPECT_EQ(parsed.Tag(), u"g");
  EXPECT_EQ(ChartCount(svg, u"<circle"), 2);
}

TEST(ChartAxes, FrameTable) {
  struct TCase {
    const Char* Name;
    bool Vertical, Numeric, Active, Rtl;
    // A depth above 0 adds the wall. With 11.25 its edge runs down to x 50 - 11.25 = 38.75 and y
    // 10 + 11.25 = 21.25. The flat case therefore forbids the wall's fill.
    Single Depth;
    // Present holds up to three strings that the markup must contain, with null for unused places;
    // a null Absent forbids nothing.
    const Char* Present[3];
    const Char* Absent;
  } cases[] = {
      {u"flat", true, false, false, false, 0, {u"id=\"ymarks\"", u"text-anchor=\"end\">0<", nullptr}, u"#e0e0e0"},
      {u"wall", true, false, false, false, 11.25f, {u"fill=\"#e0e0e0\"", u"M49 10L38.75 21.25", nullptr}, nullptr},
      {u"rtl", true, false, false, true, 0, {u"<text x=\"460 \" y=\"215 \">0<", u"rotate(-90 10,110 )", nullptr},
       u"text-anchor=\"end\">0<"},
      {u"active", true, true, true, false, 0, {u"ToggleMarks(this)", u"id=\"xmarks\"", nullptr}, nullptr},
      {u"horizontal", false, false, false, false, 0, {u"text-anchor=\"middle\">0<", u"rotate(90 463 ,110 )", nullptr},
       nullptr},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Name));
    TParsedChart c = ParseChart(String(u"<chart height='300'") + (t.Active ? u" active='true'" : u"") +
                                (t.Rtl ? u" direction='rtl'" : u"") + u"><legend x-name='X' y-name='Y'/></chart>");
    c->Height = 300;
    // The expected positions follow from this rectangle: right to left puts the value labels at
    // 450 + 10 = 460, and the y name is turned about the middle height, (10 + 210) / 2 = 110.
    c->AxesRect = TRectF{50, 10, 450, 210};
    THtSVGWriter w;
    // values 0..10 in 5 steps of 2 on 200 pixels, 4 categories of 100 pixels
    c->DrawAxes(t.Vertical, 1, 100, 2, 20, t.Depth, 4, 0, 10, 0, 4, t.Numeric, false, false, false, false, &w);
    const String svg = w.AsString();
    for (const Char* p : t.Present) {
      if (p) {
        EXPECT_NE(svg.find(p), String::npos) << StringToUTF8(p) << "\n" << StringToUTF8(svg);
      }
    }
    if (t.Absent) {
      EXPECT_EQ(svg.find(t.Absent), String::npos) << StringToUTF8(svg);
    }
    EXPECT_EQ(ChartCount(svg, u"ToggleMarks"), t.Active ? 6 : 0);
    THtXMLNode parsed(u"<svg>" + svg + u"</svg>");
    EXPECT_NE(parsed.NodebyName(u"g"), nullptr);
  }
}

TEST(ChartAxes, CategoryLabelTurnsAndSteps) {
  struct TCase {
    // The widest label is set to 100. A category of 120 holds it level and centred, one of 80
    // tilts it by 45 degrees and one of 60 stands it upright; turned labels are anchored at their
    // end.
    Single CategoryWidth;
    const Char* Transform;
    const Char* Anchor;
  } cases[] = {
      {60, u"rotate(-90, ", u"end"},
      {80, u"rotate(-45, ", u"end"},
      {120, nullptr, u"middle"},
  };
  for (const TCase& t : cases) {
    THtChartProcessor c;
    c.XLabelMaxWidth = 100;
    c.AxesRect = TRectF{0, 0, 500, 200};
    THtSVGWriter w;
    c.DrawXLabel(&w, true, 0, 1, t.CategoryWidth, 0, 10, 1, u"a<b", String());
    const String svg = w.AsString();
    EXPECT_EQ(svg.find(u"transform") != String::npos, t.Transform != nullptr) << StringToUTF8(svg);
    if (t.Transform) {
      EXPECT_NE(svg.find(t.Transform), String::npos);
    }
    EXPECT_NE(svg.find(String(u"text-anchor=\"") + t.Anchor + u"\""), String::npos);
    EXPECT_NE(svg.find(u">a&lt;b<"), String::npos);
  }
  THtChartProcessor c;
  THtSVGWriter w;
  // The 3 is the label step: of the indices 0 to 7 only 0, 3 and 6 are drawn, and the others leave
  // no text element at all.
  for (Integer i = 0; i < 8; ++i) c.DrawXLabel(&w, true, i, 1, 50, 0, Single(i * 50), 3, IntToStr(i), String());
  const String svg = w.AsString();
  EXPECT_EQ(ChartCount(svg, u"<text"), 3);
  for (const Char* l : {u">0<", u">3<", u">6<"}) EXPECT_NE(svg.find(l), String::npos);

  THtSVGWriter h;
  c.IsActive = true;
  c.stackfield = u"s";
  // The last argument supplies the x and anchor attributes as they are, in place of computed ones.
  // As the chart is active and stacked, the label is wrapped in a link that toggles its stack.
  c.DrawXLabel(&h, false, 2, 1, 30, 0, 0, 1, u"<x>", u"x=\"40\" text-anchor=\"end\"");
  EXPECT_EQ(h.AsString(),
            u"<a onclick=\"THtChartTransformer.ToggleStack(this)\"><text x=\"40\" text-anchor=\"end\" y=\"65.5 \">"
            u"&lt;x&gt;</text></a>");
}

TEST(ChartTypes, Registry) {
  // Names are stored in lower case, but the lookup does not fold: a caller must pass the
  // lower-case name, and "Pie" finds nothing.
  THtChartType::RegisterChartType(u"Pie", &TFrameChartKind::ClassInfo(), String());
  EXPECT_EQ(FindChartType(u"pie"), &TFrameChartKind::ClassInfo());
  EXPECT_EQ(FindChartType(u"Pie"), nullptr);
  // Registering a known name replaces its class and title in place, so a single entry is left.
  THtChartType::RegisterChartType(u"pie", &TFrameLegendChartKind::ClassInfo(), u"Round");
  EXPECT_EQ(FindChartType(u"pie"), &TFrameLegendChartKind::ClassInfo());
  Integer found = 0;
  for (const THtChartTypeContainer* e : ChartTypes())
    if (e->Name == u"pie") {
      EXPECT_EQ(e->Title, u"Round");
      ++found;
    }
  EXPECT_EQ(found, 1);
  THtChartType::RegisterChartType(u"x", &TFrameChartKind::ClassInfo(), String());
  for (const THtChartTypeContainer* e : ChartTypes())
    if (e->Name == u"x") {
      EXPECT_EQ(e->Title, u"x");
    }
  // The menu's order is that of the first registrations, not the hash order.
  for (const Char* n : {u"zeta", u"alpha", u"Pie", u"mid"}) THtChartType::RegisterChartType(n, &TFrameChartKind::ClassInfo(), n);
  std::vector<String> order;
  // The registry can hold other kinds too, so only this test's names are collected and their
  // relative order is compared.
  for (const THtChartTypeContainer* e : ChartTypes())
    if (e->Name == u"pie" || e->Name == u"x" || e->Name == u"zeta" || e->Name == u"alpha" || e->Name == u"mid")
      order.push_back(e->Name);
  EXPECT_EQ(order, (std::vector<String>{u"pie", u"x", u"zeta", u"alpha", u"mid"}));

  // The base legend rule: stacked series show one; a kind may always show one.
  THtChartProcessor c;
  EXPECT_FALSE(TFrameChartKind::ClassInfo().ShowLegend(&c));
  EXPECT_TRUE(TFrameLegendChartKind::ClassInfo().ShowLegend(&c));
  c.stackfield = u"s";
  EXPECT_TRUE(TFrameChartKind::ClassInfo().ShowLegend(&c));
}

TEST(ChartDocument, SizesAndStartTag) {
  // Twelve rows and two series are the usual data here. The automatic width of 720 equals 12 * 2 *
  // 30; with only "a" passing the filter, 12 * 1 * 30 = 360.
  String twelve;
  for (Integer i = 0; i < 12; ++i) twelve += u"<r x=\"" + IntToStr(i) + u"\" v=\"" + IntToStr(i) + u"\"/>";
  const String series = ChartQuotes(u"<series><s name='a' type='frame' x='x' y='v'/><s name='b' type='frame' x='x' y='v'/></series>");
  struct TCase {
    const Char* Root;
    const Char* Rows;
    // Source attributes are escaped again on output, so quotes and angle brackets stay within
    // their values. A height of "auto" stays in the tag while the viewbox gets the computed 100,
    // and a viewbox in the source replaces the computed one.
    const Char* StartTag;
    Integer Width, Height;
  } cases[] = {
      {u"width='auto' chartwidth='600' height='300'", nullptr,
       u"<svg width=\"720\" height=\"300\" class=\"frame\" viewbox=\"0 0 720 300\">", 720, 300},
      {u"width='auto' chartwidth='600' height='300' stretch='true' stackfilter='a'", nullptr,
       u"<svg width=\"360\" height=\"300\" class=\"frame\" viewbox=\"0 0 360 300\">", 360, 300},
      {u"width='400' height='auto'", u"<r x='1' v='1'/>",
       u"<svg width=\"400\" height=\"auto\" class=\"frame\" viewbox=\"0 0 400 100\">", 400, 100},
      {u"width='400' height='200' id='c&quot;1' viewbox='0 0 1 1' style='a&lt;b'", nullptr,
       u"<svg width=\"400\" height=\"200\" id=\"c&quot;1\" class=\"frame\" viewbox=\"0 0 1 1\" style=\"a&lt;b\">", 400,
       200},
      {u"chartwidth='500' width='&quot;&gt;&lt;script&gt;' height='-5' minheight='-10'", nullptr,
       u"<svg width=\"&quot;&gt;&lt;script&gt;\" height=\"-5\" class=\"frame\" viewbox=\"0 0 500 -5\">", 500, -5},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Root));
    TParsedChart c = ParseChart(u"<chart " + ChartQuotes(t.Root) + u">" + series + u"<rowdata>" + (t.Rows ? ChartQuotes(t.Rows) : twelve) +
                                u"</rowdata></chart>");
    const String svg = c->GenerateHTML();
    EXPECT_TRUE(svg.starts_with(t.StartTag)) << StringToUTF8(svg.substr(0, 200));
    // These are the computed numbers, which can differ from the tag: where width is no number, the
    // 500 of chartwidth is used.
    EXPECT_EQ(c->Width, t.Width);
    EXPECT_EQ(c->Height, t.Height);
    EXPECT_TRUE(svg.ends_with(u"</svg>"));
  }
  // An auto width becomes the source's width; without width the conversion fails.
  TParsedChart a = ParseChart(u"<chart width=\"auto\" chartwidth=\"600\" height=\"10\">" + series + u"<rowdata>" + twelve +
                              u"</rowdata></chart>");
  a->GenerateHTML();
  // GenerateHTML writes into the packet it was given; whoever uses that packet again finds 720,
  // not "auto".
  EXPECT_EQ(a->Packet->GetAttribute(u"width"), u"720");
  EXPECT_THROW(Generate(u"<chart height=\"10\">" + series + u"</chart>"), EConvertError);
}

TEST(ChartDocument, SeriesPassAndLegends) {
  const String rows = u"<rowdata><r x=\"a\" v=\"1\" s=\"p\"/><r x=\"b\" v=\"2\" s=\"q\"/></rowdata>";
  auto svgOf = [&](const Char* Series, const Char* Root = u"") {
    return Generate(u"<chart width=\"400\" height=\"300\" " + ChartQuotes(Root) + u"><series>" + ChartQuotes(Series) + u"</series>" + rows +
                    u"</chart>");
  };
  // The second kind is not registered: one frame drawn, both names in the legend.
  String s = svgOf(u"<s name='one' type='frame' x='x' y='v'/><s name='two' type='nothing' x='x' y='v'/>");
  EXPECT_EQ(ChartCount(s, u"id=\"ymarks\""), 1);
  EXPECT_EQ(ChartCount(s, u"class=\"chart-legend-item\""), 2);
  EXPECT_NE(s.find(u"value=\"two\""), String::npos);
  // Single series: the kind decides, "legend" forces it.
  EXPECT_EQ(svgOf(u"<s name='one' type='frame' x='x' y='v'/>").find(u"chart-legend"), String::npos);
  EXPECT_EQ(ChartCount(svgOf(u"<s name='one' type='frame' x='x' y='v' legend='true'/>"), u"chart-legend-item"), 2);
  EXPECT_EQ(ChartCount(svgOf(u"<s name='one' type='framelegend' x='x' y='v'/>"), u"chart-legend-item"), 2);
  // A stacked single series: one item per stack value.
  String st = svgOf(u"<s name='one' type='frame' x='x' y='v' stack='s'/>");
  EXPECT_NE(st.find(u"value=\"p\""), String::npos);
  EXPECT_NE(st.find(u"value=\"q\""), String::npos);
  // Hidden by the stack filter but stacked: still drawn.
  EXPECT_EQ(ChartCount(svgOf(u"<s name='one' type='frame' x='x' y='v' stack='s'/>", u"stackfilter='zz'"), u"ymarks"), 1);
  // An unstacked series is filtered by its own name: "one" is not "zz", so not even the axes are
  // drawn.
  EXPECT_EQ(ChartCount(svgOf(u"<s name='one' type='frame' x='x' y='v'/>", u"stackfilter='zz'"), u"ymarks"), 0);
  // "*" stacks: only the first series is processed.
  EXPECT_EQ(ChartCount(svgOf(u"<s name='one' type='frame' x='x' y='v' stack='*'/><s name='two' type='frame' x='x' y='v'/>"),
                        u"class=\"valuemark\""),
            2);
  // Two rows make two marks for a series, so 4 means that both series ran, and the 2 above that
  // the second was passed over.
  EXPECT_EQ(ChartCount(svgOf(u"<s name='one' type='frame' x='x' y='v'/><s name='two' type='frame' x='x' y='v'/>"),
                        u"class=\"valuemark\""),
            4);
}

TEST(ChartDocument, LabelEstimateAndSeriesColours) {
  const String label(80, u'w');
  TParsedChart c = ParseChart(u"<chart width=\"400\" height=\"300\"><series><s type=\"frame\" x=\"x\" y=\"v\"/></series>"
                              u"<rowdata><r x=\"" + label + u"\" v=\"1\"/></rowdata></chart>");
  c->GenerateHTML();
  // The estimate comes to 7 for each of the 80 characters.
  EXPECT_EQ(c->XLabelMaxWidth, 560);

  // A colour for a series past the palette's end widens both palettes.
  String series;
  // Index 55 lies past the 50 entries of a default palette, and only that series brings colours of
  // its own.
  for (Integer i = 0; i < 57; ++i)
    series += u"<s name=\"n" + IntToStr(i) + u"\" type=\"frame\" x=\"x\" y=\"v\"" + (i == 55 ? u" color=\"#123456\" color2=\"#654321\"" : u"") + u"/>";
  TParsedChart p = ParseChart(u"<chart width=\"400\" height=\"300\"><series>" + series +
                              u"</series><rowdata><r x=\"a\" v=\"1\"/></rowdata></chart>");
  const String svg = p->GenerateHTML();
  EXPECT_EQ(p->GetColor(55), 0xFF123456u);
  EXPECT_EQ(p->GetColor2(55), 0xFF654321u);
  // Widening fills the entries before 55 by repeating the old cycle: entry 54 equals entry 54 - 49
  // = 5.
  EXPECT_EQ(p->GetColor(54), p->GetColor(54 % 49));
  EXPECT_NE(svg.find(u"fill=\"#123456\""), String::npos);
}

TEST(ChartDocument, OutputParsesBack) {
  const Char* variants[] = {
      u"", u"<legend position='left'/>", u"<legend position='top'/>", u"<legend position='bottom'/>",
      u"<legend position='right' x-name='X' y-name='Y' x-color='red'/>",
  };
  const Char* roots[] = {u"", u" direction='rtl'", u" active='true'", u" active='true' direction='rtl'"};
  // Five legends, four roots and three series kinds give 60 documents. Each source has names or
  // stack values with an ampersand, a quote and an angle bracket, so a missed escape can break the
  // parse below.
  for (const Char* v : variants)
    for (const Char* r : roots)
      for (const Char* kind : {u"vertical='true'", u"vertical='false'", u"x-type='numeric' percent3d='30'"}) {
        const String src = u"<chart width='500' height='300'" + String(r) + u">" + v +
                           u"<series><s name='a&amp;b' type='frame' x='x' y='v' " + kind +
                           u"/><s name='q&quot;' type='frame' x='x' y='w' stack='s'/></series>"
                           u"<rowdata><r x='1' v='3' w='-2' s='k&lt;'/><r x='2' v='9' w='4' s='z'/></rowdata></chart>";
        SCOPED_TRACE(StringToUTF8(src));
        const String svg = Generate(ChartQuotes(src.c_str()));
        THtXMLNode parsed(svg);
        EXPECT_EQ(parsed.Tag(), u"svg");
        EXPECT_NE(parsed.FindNode(u"circle"), nullptr);
        EXPECT_EQ(ChartCount(svg, u"<text"), ChartCount(svg, u"</text>"));
        EXPECT_EQ(ChartCount(svg, u"<g"), ChartCount(svg, u"</g>"));
        EXPECT_EQ(ChartCount(svg, u"<a "), ChartCount(svg, u"</a>"));
      }
}

TEST(ChartDocument, BadSourcesGiveBoundedCharts) {
  String manySeries = u"<series>";
  for (Integer i = 0; i < 3000; ++i) manySeries += u"<s name=\"s" + IntToStr(i) + u"\" type=\"frame\" x=\"x\" y=\"v\"/>";
  manySeries += u"</series>";
  // The values reach the ends of Double, and v*v in a series below takes 1e308 past them to
  // infinity. NaN, inf and 1e38 also stand as x, where the numeric x-type has to cope with them.
  const String extremes =
      u"<rowdata><r x=\"a\" v=\"1e308\"/><r x=\"b\" v=\"-1e308\"/><r x=\"NaN\" v=\"NaN\"/><r x=\"inf\" v=\"inf\"/>"
      u"<r x=\"1e38\" v=\"=1/0\"/></rowdata>";
  // Each source is odd in its own way: no series, an unknown kind, thousands of series, no rows or
  // only a total row, extreme numbers, or sizes and steps at the limits of a 32-bit integer, where
  // further arithmetic could overflow.
  const String cases[] = {
      u"<chart width=\"400\" height=\"300\"/>",
      u"<chart width=\"400\" height=\"300\"><series><s type=\"unknown\" x=\"x\" y=\"v\"/></series></chart>",
      u"<chart width=\"400\" height=\"300\">" + manySeries + u"<rowdata><r x=\"a\" v=\"1\"/></rowdata></chart>",
      u"<chart width=\"400\" height=\"300\"><series><s type=\"frame\" x=\"x\" y=\"v\"/></series><rowdata/></chart>",
      u"<chart width=\"400\" height=\"300\"><series><s type=\"frame\" x=\"x\" y=\"v\"/></series>"
      u"<rowdata><r class=\"total\" v=\"1\"/></rowdata></chart>",
      u"<chart width=\"400\" height=\"300\"><series><s type=\"frame\" x=\"x\" y=\"v\" x-type=\"numeric\"/>"
      u"<s type=\"frame\" x=\"x\" y=\"=v*v\" stack=\"x\" error=\"v\"/></series>" + extremes + u"</chart>",
      u"<chart width=\"-2147483648\" height=\"2147483647\" minwidth=\"-5\" fontsize=\"99999\"><series>"
      u"<s type=\"framelegend\" x=\"x\" y=\"v\" maxcount=\"-3\" order=\"v\"/></series>" + extremes + u"</chart>",
      u"<chart width=\"auto\" chartwidth=\"1\" height=\"auto\" stepwidth=\"2147483647\"><series>"
      u"<s type=\"frame\" x=\"x\" y=\"v\"/><s type=\"frame\" x=\"x\" y=\"v\"/></series>" + extremes + u"</chart>",
      u"<chart width=\"400\" height=\"300\" xaxis-align=\"middle\"><legend position=\"bottom\"/><series>"
      u"<s type=\"frame\" x=\"x\" y=\"v\" color=\"#1\" percent3d=\"5\"/></series><rowdata><r x=\"a\" v=\"-4\"/></rowdata></chart>",
  };
  for (const String& src : cases) {
    SCOPED_TRACE(StringToUTF8(src.substr(0, 160)));
    String svg;
    EXPECT_NO_THROW(svg = Generate(src));
    EXPECT_TRUE(svg.starts_with(u"<svg ")) << StringToUTF8(svg.substr(0, 100));
    // The bound grows with the source, plus 20000 for tiny ones: the first source has 33
    // characters and may give up to 26600. A huge width or step that multiplied the drawn elements
    // would exceed it.
    EXPECT_LT(svg.size(), 200 * src.size() + 20000);
  }
}

}  // namespace
