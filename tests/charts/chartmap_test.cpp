// The map kind (shapes coloured by style rules, hints, interval legend) and the
// localized strings of the chart menu.
#include <gtest/gtest.h>

#include "core/colors.h"
#include "core/xmlnode.h"
#include "reports/charts/htchartkinds.h"
#include "reports/charts/htlocalstrings.h"
#include "rtl/codepages.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"

namespace {

// Draws maps from a fixed set of three shapes and checks the style rules, titles and legend in the
// generated SVG, then tests the table of localized words separately. DrawMap puts the shapes into
// a map series, adds the rows and returns the chart along with its SVG, so that expected colours
// come from that chart's own palette. The shapes cover a title prefix, a path nested in a group,
// and an id with characters that could end a rule or the style block.
const Char* const kMapShapes =
    u"<map><path id='fr' region='France' d='M0 0h10v10z' title='FR: '/><g><path id='de' region='Germany' "
    u"d='M20 0h10v10z'/></g><path id='x&lt;/style&gt;}' region='Odd' d='M40 0h5v5z'/></map>";

// Attrs goes into the tag unchanged and must already use double quotes, while Rows passes through
// ChartQuotes like the shapes.
TParsedChart DrawMap(const String& Attrs, const String& Rows, String& Svg) {
  RegisterChartKinds();
  TParsedChart c = ParseChart(u"<chart width=\"500\" height=\"300\"><series><s type=\"map\" " + Attrs + u">" +
                              ChartQuotes(kMapShapes) + u"</s></series><rowdata>" + ChartQuotes(Rows.c_str()) +
                              u"</rowdata></chart>");
  Svg = c->GenerateHTML();
  return c;
}

TEST(ChartMap, ShapesColouredByValue) {
  String svg;
  // Scale 0..100 in steps of 20: ten intervals; 45 takes palette entry 2.
  TParsedChart c = DrawMap(u"x=\"region\" y=\"v\" hint=\"note\"",
                           u"<r region='France' v='45' note='45 people'/><r region='Germany' v='100'/>"
                           u"<r region='Nowhere' v='10'/><r region='Odd' v='0'/>",
                           svg);
  EXPECT_NE(svg.find(u"#fr {fill: " + ColorToHex(c->GetColor(2)) + u"}"), String::npos) << StringToUTF8(svg);
  // 100 is five scale steps of 20 above 0, hence entry 5, although the legend below divides the
  // same range into ten intervals of 10.
  EXPECT_NE(svg.find(u"#de {fill: " + ColorToHex(c->GetColor(5)) + u"}"), String::npos);
  EXPECT_EQ(ChartCount(svg, u"{fill: "), 3);  // no rule for the region without a shape
  // An id from the data cannot end its rule or the style block.
  EXPECT_NE(svg.find(u"#x\\3c \\2f style\\3e \\7d  {fill"), String::npos) << StringToUTF8(svg);
  // The characters "<", "/", ">" and "}" of the id appear as CSS hex escapes, each closed by a
  // blank, so the one end tag found is the block's own.
  EXPECT_EQ(ChartCount(svg, u"</style>"), 1);
  // The shape's own title "FR: " stays as a prefix and the row's hint text is appended to it.
  EXPECT_NE(svg.find(u"title=\"FR: 45 people\""), String::npos);
  EXPECT_EQ(ChartCount(svg, u"class=\"chart-legend-item\""), 10);
  EXPECT_NE(svg.find(u"value=\"0 - 10\""), String::npos);
  EXPECT_NE(svg.find(u"value=\"90 - 100\""), String::npos);
  EXPECT_EQ(THtXMLNode(svg).Tag(), u"svg");

  // "ID" names the shapes directly by the rows' id attribute.
  TParsedChart byId = DrawMap(u"x=\"ID\" y=\"v\"", u"<r id='de' v='100'/>", svg);
  // The path "de" sits inside a group, so the lookup must reach below the map's direct children.
  EXPECT_NE(svg.find(u"#de {fill: "), String::npos);
  // Without a map child nothing is written, the legend stays reserved.
  RegisterChartKinds();
  TParsedChart none = ParseChart(u"<chart width=\"500\" height=\"300\"><series><s type=\"map\" x=\"r\" y=\"v\"/></series>"
                                 u"<rowdata><r r=\"a\" v=\"1\"/></rowdata></chart>");
  const String empty = none->GenerateHTML();
  EXPECT_EQ(empty.find(u"<style>"), String::npos);
  EXPECT_LT(none->DefaultChartRect.Right, 500);
}

TEST(ChartMap, LogarithmicScale) {
  String svg;
  // 0..1000: 100 gets rnd(2/3 x 10) = 7.
  TParsedChart c = DrawMap(u"x=\"region\" y=\"v\" logarithmic=\"true\"",
                           u"<r region='France' v='100'/><r region='Germany' v='1000'/>", svg);
  EXPECT_NE(svg.find(u"#fr {fill: " + ColorToHex(c->GetColor(7)) + u"}"), String::npos) << StringToUTF8(svg);
  // The bounds fit a tenth of three decades: 10^0 is 1 and 10^0.3 is about 1.995, shown as 2.
  EXPECT_NE(svg.find(u"value=\"1 - 2\""), String::npos);
  // A log range of one unit (0..1) or less: one interval, coloured with entry 0.
  TParsedChart unit = DrawMap(u"x=\"region\" y=\"v\" logarithmic=\"true\"",
                              u"<r region='France' v='0'/><r region='Germany' v='1'/>", svg);
  EXPECT_EQ(ChartCount(svg, u"class=\"chart-legend-item\""), 1);
  EXPECT_NE(svg.find(u"#fr {fill: " + ColorToHex(unit->GetColor(0)) + u"}"), String::npos);
  // The logarithm of 1 is 0, so a range ending there has no length to divide by, and a careless
  // division would show up as "nan".
  EXPECT_EQ(svg.find(u"nan"), String::npos);
  TParsedChart small = DrawMap(u"x=\"region\" y=\"v\" logarithmic=\"true\"",
                               u"<r region='France' v='0.5'/><r region='Germany' v='1'/>", svg);
  EXPECT_EQ(ChartCount(svg, u"class=\"chart-legend-item\""), 1);
  EXPECT_NE(svg.find(u"#de {fill: " + ColorToHex(small->GetColor(0)) + u"}"), String::npos);
}

TEST(ChartLocalizedStrings, TableLookups) {
  // This expects an empty language table, where each word is returned as it is.
  for (const Char* w : {u"Type", u"Legend", u"Right", u"Bottom", u"Left", u"Top", u"Vertical bar"})
    EXPECT_EQ(GetLocalizedText(w), w);
  // Tables are stored per code page and entry names are lower case, while lookups use the
  // capitalised word.
  SetLanguageNode(Integer(GetACP()),
                  new THtXMLNode(u"<lang><t name=\"legend\" value=\"Legende\"/><t name=\"top\"/></lang>"));
  SetLanguageNode(Integer(GetACP()) + 1, new THtXMLNode(u"<lang><t name=\"type\" value=\"other\"/></lang>"));
  EXPECT_EQ(GetLocalizedText(u"Legend"), u"Legende");
  // An entry without a value gives an empty string; only a missing entry falls back to the word.
  // "Type" does so because its translation belongs to another code page.
  EXPECT_EQ(GetLocalizedText(u"Top"), u"");
  EXPECT_EQ(GetLocalizedText(u"Type"), u"Type");
  ASSERT_NE(GetLanguageNode(Integer(GetACP()) + 1), nullptr);
  EXPECT_EQ(GetLanguageNode(12345678), nullptr);
  // Clearing the table also keeps these translations out of later tests in the same process.
  FreeLanguageTable();
  EXPECT_EQ(GetLocalizedText(u"Legend"), u"Legend");
  EXPECT_EQ(GetLanguageNode(Integer(GetACP())), nullptr);
}

}  // namespace
