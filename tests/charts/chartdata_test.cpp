// The chart processor's reading of sources and its measures: options, rows,
// field values, ranges, stacks, totals, ordering and folding, scales.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reports/charts/htchart.h"
#include "core/textutils.h"
#include "rtl/codepages.h"
#include "rtl/sysutils.h"
#include "tests/charts/chart_test_util.h"

namespace {

String Rows(const String& R) { return u"<rowdata>" + R + u"</rowdata>"; }

// A chart of one series over inline rows, generated so that every measure ran.
TParsedChart Measured(const String& SeriesAttrs, const String& RowsText, const String& RootAttrs = String()) {
  // RootAttrs is pasted straight after the height attribute, so it has to begin with a space.
  TParsedChart c = ParseChart(u"<chart width=\"400\" height=\"300\"" + RootAttrs + u"><series><s " + SeriesAttrs +
                              u"/></series>" + Rows(RowsText) + u"</chart>");
  // The markup is thrown away: callers check the ranges and stack sums left on the processor and
  // the sumx attributes left on its series elements.
  c->GenerateHTML();
  return c;
}

TEST(ChartSource, RootOptionsAndRows) {
  TParsedChart c = ParseChart(
      u"<chart direction=\"RTL\" valueformat=\"\" ymarkformat=\"0.0\" stackfilter=\"b~#~a\">"
      u"<legend valueformat=\"0%\"/><series/>"
      u"<rowdata><r class=\"total\"/><r class=\"totals-x\"/><r class=\"Total\" v=\"1\"/><r v=\"2\"/></rowdata></chart>");
  // Only the exact lower-case word turns the direction; "RTL" leaves the default, while "rtl" in
  // the second chart works.
  EXPECT_EQ(c->Direction, cdLTR);
  EXPECT_EQ(c->GridColor, 0xFFE0E0EAu);
  // An empty format counts as none, so the built-in one applies, and the x marks end up with it
  // too.
  EXPECT_EQ(c->ValueMarkFormat(), u"#,0.##;-#,0.##");
  EXPECT_EQ(c->XMarkFormat(), u"#,0.##;-#,0.##");
  EXPECT_EQ(c->YMarkFormat(), u"0.0");
  EXPECT_EQ(c->LegendFormat(), u"0%");
  // The rows of class "total" and "totals-x" are dropped and "Total" is kept, so this match is
  // case-sensitive, unlike the stack filter below.
  ASSERT_EQ(c->RowCount(), 2);
  EXPECT_EQ(c->Row(0)->GetAttribute(u"class"), u"Total");
  EXPECT_TRUE(c->RowsPresent);
  // The filter's names are separated by ~#~ and match without regard to case: "A" passes by the
  // entry "a".
  EXPECT_TRUE(c->FilterRecord(u"a"));
  EXPECT_TRUE(c->FilterRecord(u"A"));
  EXPECT_TRUE(c->FilterRecord(u"b"));
  EXPECT_FALSE(c->FilterRecord(u"c"));

  TParsedChart d = ParseChart(u"<chart direction=\"rtl\" stackfilter=\"\"/>");
  EXPECT_EQ(d->Direction, cdRTL);
  EXPECT_TRUE(d->FilterRecord(u"anything"));
  EXPECT_EQ(d->RowCount(), 0);
}

TEST(ChartSource, RowsOutsideAReportComeFromTheSqlRowsAttribute) {
  // The rows are markup escaped inside an attribute, so they are parsed a second time after the
  // chart itself.
  TParsedChart c = ParseChart(
      u"<chart><sql type=\"none\" filter=\"false\" rows=\"&lt;rowdata&gt;&lt;r v='7'/&gt;&lt;/rowdata&gt;\">"
      u"select 1</sql></chart>");
  ASSERT_EQ(c->RowCount(), 1);
  EXPECT_EQ(c->GetFieldValue(0, u"v"), 7);
  // RowsPresent tells of a rowdata element in the chart, not of rows at hand: it is false here
  // though one row was read.
  EXPECT_FALSE(c->RowsPresent);
}

// The office chart conversion writes its elements in capitals.
TEST(ChartSource, OfficeChartSourcesAreRead) {
  TStringList text;
  text.LoadFromFile(u"tests/fixtures/charts/office-stacked-bar.xml", TEncoding::UTF8());
  TParsedChart c = ParseChart(text.Text());
  c->GenerateHTML();
  EXPECT_EQ(c->RowCount(), 8);
  EXPECT_EQ(c->SeriesCount, 1);
  ASSERT_EQ(c->StackSums.size(), 2u);
  EXPECT_EQ(c->StackSums[0].stack, u"Sales \"A\"");
  EXPECT_EQ(c->StackSums[0].sumx, 58);
  EXPECT_EQ(c->StackSums[1].sumx, 36);
  EXPECT_EQ(c->maxy, 29.5);  // F"eb and Apr stacked: 13 + 8.5, 19 + 10.5
  EXPECT_EQ(c->Legend.Node->GetAttribute(u"position"), u"right");
  // An exact name goes first.
  TParsedChart both = ParseChart(u"<chart><ROWDATA><r/></ROWDATA><rowdata><r/><r/></rowdata></chart>");
  // The element in capitals stands first and has one row, so a count of two proves that the
  // lower-case one was preferred.
  EXPECT_EQ(both->RowCount(), 2);
}

TEST(ChartSource, FieldValuesAndExpressions) {
  TParsedChart c = ParseChart(u"<chart>" + Rows(u"<r price=\"3\" NAME=\"Ann\" n=\"2,5\"/>") + u"</chart>");
  // Value is the field read as a number, Text the field read as text. Text that is no number reads
  // as 0, as "Ann" does.
  struct TCase {
    const Char* Field;
    Double Value;
    const Char* Text;
  } cases[] = {
      {u"price", 3, u"3"},
      {u"=price*2", 6, u"6"},
      {u"=name", 0, u"Ann"},        // a lower-case variable finds the upper-case attribute
      {u"=missing", 0, u""},        // absent: the empty text
      {u"n", 2.5, u"2,5"},          // "," reads as the decimal separator
      {u"=price > 2", -1, u"True"}, // a truth value is a number
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Field));
    EXPECT_EQ(c->GetFieldText(0, t.Field), t.Text);
    // -1 marks the truth case, where only the text is compared; a new case whose number really is
    // -1 would go unchecked.
    if (t.Value != -1) {
      EXPECT_DOUBLE_EQ(c->GetFieldValue(0, t.Field), t.Value);
    }
  }
}

// A bar's range takes in 0, a measure's does not. The maxy and miny attributes only widen what the
// data gives: 100 lifts 49, but 10 and 6 leave 5 to 49 alone. With boxplot the outer quantiles 1
// and 9 decide and v='0' has no say.
TEST(ChartRanges, SeriesRangesTable) {
  struct TCase {
    const Char* Series;
    const Char* Rows;
    // Positive and negative values stack apart: 3 + 5 = 8 above, -2 below. Stacked errors combine
    // as sqrt(9 + 16) = 5, half of it on each side of the sum 2, hence -0.5 and 4.5. A lone error
    // of 4 widens 10 and 20 to 8 and 22.
    Double MinY, MaxY;
  } cases[] = {
      // stacked on top of each other: sums; side by side: single values
      {u"type='measure' x='x' y='v' stack='s'", u"<r x='a' s='1' v='3'/><r x='a' s='2' v='-2'/><r x='a' s='3' v='5'/>", -2, 8},
      {u"type='measure' x='x' y='v' stack='s' sidebyside='true'",
       u"<r x='a' s='1' v='3'/><r x='a' s='2' v='-2'/><r x='a' s='3' v='5'/>", -2, 5},
      // errors 3 and 4 at one x: the stack reaches sumpy + 2.5
      {u"type='measure' x='x' y='v' stack='s' error='e'", u"<r x='a' s='1' v='1' e='3'/><r x='a' s='2' v='1' e='4'/>", -0.5, 4.5},
      {u"type='measure' x='x' y='v' error='e'", u"<r x='a' v='10' e='4'/><r x='b' v='20' e='4'/>", 8, 22},
      {u"type='measure' x='x' y='v'", u"<r x='a' v='5'/><r x='b' v='9'/>", 5, 9},
      {u"type='bar' x='x' y='v'", u"<r x='a' v='5'/><r x='b' v='9'/>", 0, 9},
      {u"type='measure' x='x' y='v' maxy='100'", u"<r x='a' v='5'/><r x='b' v='49'/>", 5, 100},
      {u"type='measure' x='x' y='v' maxy='10' miny='6'", u"<r x='a' v='5'/><r x='b' v='49'/>", 5, 49},
      {u"type='measure' x='x' y='=v*2'", u"<r x='a' v='5'/><r x='b' v='-1'/>", -2, 10},
      {u"type='measure' x='x' y='v' boxplot='true' q1='a' q3='b' qmin='c' qmax='d'",
       u"<r x='a' v='0' a='4' b='6' c='1' d='9'/>", 1, 9},
      {u"type='measure' x='x' y='v' name='hidden'", u"<r x='a' v='5'/>", 0, 0},  // filtered out: no rows measured
      {u"type='measure' x='x' y='v'", u"<r x='a' v='-7.5'/><r x='b' v='-1'/>", -7.5, -1},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Series));
    String series = ReplaceAll(t.Series, u"'", u"\"");
    TParsedChart c = Measured(series, ReplaceAll(t.Rows, u"'", u"\""),
                              series.find(u"hidden") != String::npos ? u" stackfilter=\"shown\"" : u"");
    if (series.find(u"hidden") != String::npos) {
      // With no row measured miny still holds its starting value, the largest Double, so the 0 and
      // 0 of the table are not compared.
      EXPECT_EQ(c->miny, std::numeric_limits<Double>::max());
      continue;
    }
    EXPECT_DOUBLE_EQ(c->miny, t.MinY);
    EXPECT_DOUBLE_EQ(c->maxy, t.MaxY);
  }
}

TEST(ChartRanges, StackEntriesAndTotals) {
  TParsedChart c = Measured(u"type=\"measure\" x=\"x\" y=\"v\" stack=\"s\" showlegendsum=\"true\"",
                            u"<r x=\"p\" s=\"A\" v=\"3\"/><r x=\"p\" s=\"a\" v=\"-2\"/><r x=\"q\" s=\"A\" v=\"5\"/>");
  ASSERT_EQ(c->StackValues.size(), 2u);
  EXPECT_EQ(c->StackValues[0].xvalue, u"p");
  EXPECT_EQ(c->StackValues[0].sumpy, 3);
  EXPECT_EQ(c->StackValues[0].summy, -2);
  // "A" and "a": two sums, one entry of the case-insensitive stack list
  ASSERT_EQ(c->StackSums.size(), 2u);
  // "A" adds 3 + 5 over both categories, while "a" keeps its own -2.
  EXPECT_EQ(c->StackSums[0].sumx, 8);
  THtXMLNode* s = ChartSeriesElements(c->Series)[0];
  // With showlegendsum each total is written back to the series element, under a name ending in
  // the stack value as the rows spell it.
  EXPECT_EQ(s->GetAttribute(u"sumx-A"), u"8");
  EXPECT_EQ(s->GetAttribute(u"sumx-a"), u"-2");
  std::unique_ptr<TStringList> xl(c->CalcXList(s, false));
  EXPECT_EQ(c->StackList->Count(), 1);
  ASSERT_EQ(xl->Count(), 2);
  // Unlike sumpy and summy, this sum lets the signs offset each other: 3 - 2 = 1.
  EXPECT_EQ(static_cast<TXListValue*>(xl->Objects(0))->Sum, 1);
  EXPECT_EQ(static_cast<TXListValue*>(xl->Objects(1))->Sum, 5);
  // The list does not free its objects, so they are deleted by hand while it still exists.
  for (Integer i = 0; i < xl->Count(); ++i) delete xl->Objects(i);

  TParsedChart t = Measured(u"type=\"measure\" x=\"x\" y=\"v\" showlegendsum=\"true\"", u"<r x=\"a\" v=\"1.5\"/><r x=\"b\" v=\"2\"/>");
  EXPECT_EQ(ChartSeriesElements(t->Series)[0]->GetAttribute(u"sumx"), u"3.5");
}

// The rows name 3 twice and it becomes one category. Without x-order the order of first appearance
// stands. Otherwise the expression is computed with value as the category and sorted ascending:
// -value gives -3, -2, -1, that is 3, 2, 1.
TEST(ChartRanges, CategoryListsAndOrders) {
  struct TCase {
    const Char* Series;
    const Char* Expected;  // categories in order
  } cases[] = {
      {u"x='x' y='v'", u"3,1,2"},
      {u"x='x' y='v' x-order='-value'", u"3,2,1"},
      {u"x='x' y='v' x-order='value'", u"1,2,3"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Series));
    TParsedChart c = ParseChart(u"<chart><series><s " + ReplaceAll(t.Series, u"'", u"\"") + u"/></series>" +
                                Rows(u"<r x=\"3\" v=\"1\"/><r x=\"1\" v=\"1\"/><r x=\"3\" v=\"1\"/><r x=\"2\" v=\"1\"/>") +
                                u"</chart>");
    // GenerateHTML has not run, so the fields that CalcXList works from are set by hand.
    c->xfield = u"x";
    c->yfield = u"v";
    std::unique_ptr<TStringList> xl(c->CalcXList(ChartSeriesElements(c->Series)[0], false));
    TStringList want;
    want.SetCommaText(t.Expected);
    ASSERT_EQ(xl->Count(), want.Count());
    for (Integer i = 0; i < xl->Count(); ++i) EXPECT_EQ(xl->Strings(i), want.Strings(i));
    for (Integer i = 0; i < xl->Count(); ++i) delete xl->Objects(i);
  }
  // Any other variable than value fails.
  TParsedChart c = ParseChart(u"<chart><series><s x-order=\"other+1\"/></series>" +
                              Rows(u"<r x=\"1\"/><r x=\"2\"/>") + u"</chart>");
  c->xfield = u"x";
  EXPECT_ANY_THROW(delete c->CalcXList(ChartSeriesElements(c->Series)[0], false));
}

TEST(ChartRanges, OrderAndMaxCountRewriteTheSharedRows) {
  TParsedChart c = ParseChart(u"<chart>" + Rows(u"<r x=\"a\" v=\"1\"/><r x=\"b\" v=\"9\"/><r x=\"c\" v=\"3\"/><r x=\"d\" v=\"7\"/>") +
                              u"</chart>");
  String xf = u"x", yf = u"v";
  c->ApplyMaxCount(xf, yf, 2);
  // The two smallest values stay and the rest fold into one last row: 9 + 7 = 16, with the number
  // of folded rows in its label.
  ASSERT_EQ(c->RowCount(), 3);
  EXPECT_EQ(c->Row(0)->GetAttribute(u"v"), u"1");
  EXPECT_EQ(c->Row(1)->GetAttribute(u"v"), u"3");
  EXPECT_EQ(c->Row(2)->GetAttribute(u"v"), u"16");
  EXPECT_EQ(c->Row(2)->GetAttribute(u"x"), u"...(2)");

  TParsedChart e = ParseChart(u"<chart>" + Rows(u"<r x=\"a\" v=\"1\"/><r x=\"b\" v=\"2\"/><r x=\"c\" v=\"4\"/>") + u"</chart>");
  String ex = u"x", ey = u"=v*-1";
  e->ApplyMaxCount(ex, ey, 1);
  // As y is a calculation, its results go into the attribute _y_ and ey, passed by reference, is
  // redirected there. The smallest result is c with -4; a and b fold to -1 - 2 = -3.
  EXPECT_EQ(ey, u"_y_");
  ASSERT_EQ(e->RowCount(), 2);
  EXPECT_EQ(e->Row(0)->GetAttribute(u"x"), u"c");
  EXPECT_EQ(e->Row(1)->GetAttribute(u"_y_"), u"-3");
  e->ApplyMaxCount(ex, ey, 5);  // fewer rows than the count: nothing changes
  EXPECT_EQ(e->RowCount(), 2);

  TParsedChart o = ParseChart(u"<chart>" + Rows(u"<r v=\"b\" k=\"2\"/><r v=\"c\" k=\"-1\"/><r v=\"a\" k=\"10\"/>") + u"</chart>");
  // The key is computed and compared as a number: -1, 2, 10. As text, "10" would come before "2".
  o->SortRows(u"k*1");
  EXPECT_EQ(o->Row(0)->GetAttribute(u"v"), u"c");
  EXPECT_EQ(o->Row(1)->GetAttribute(u"v"), u"b");
  EXPECT_EQ(o->Row(2)->GetAttribute(u"v"), u"a");
  // Sorting relinks the rows, and the last one must end the chain, or a walk along the siblings
  // would run on.
  EXPECT_EQ(o->Row(2)->NextSibling(), nullptr);
}

TEST(ChartScales, RoundedScalesTable) {
  struct TCase {
    // Bottom and Top are whole multiples of Step that enclose Lo and Hi. For 5 to 9 the step 0.7
    // gives 7 * 0.7 = 4.9 and 13 * 0.7 = 9.1, so 0 is not drawn in. The empty range at 0 becomes 0
    // to 1.
    Double Lo, Hi;
    Single Bottom, Top, Step;
  } cases[] = {
      {0, 37, 0, 42, 6},       {0, 0, 0, 1, 0.2f},      {-3, 7, -4, 8, 2},     {0, 1000, 0, 1000, 200},
      {0, 1, 0, 1, 0.2f},      {5, 9, 4.9f, 9.1f, 0.7f}, {-50, -10, -56, -7, 7}, {0, 1e6, 0, 1e6f, 200000},
      {0.001, 0.002, 0.001f, 0.0022f, 0.0002f},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(std::to_string(t.Lo) + ".." + std::to_string(t.Hi));
    THtChartProcessor c;
    c.miny = t.Lo;
    c.maxy = t.Hi;
    Single top, bottom, step;
    c.GetYScale(nullptr, top, bottom, step);
    EXPECT_FLOAT_EQ(step, t.Step);
    EXPECT_FLOAT_EQ(bottom, t.Bottom);
    EXPECT_FLOAT_EQ(top, t.Top);
  }
  // Ranges single precision cannot hold still give a usable scale.
  const Double nan = std::numeric_limits<Double>::quiet_NaN(), inf = std::numeric_limits<Double>::infinity();
  // 1e308 overflows Single, the span from -1e308 to 1e308 overflows even Double, and two equal
  // values of 1e20 leave no span to divide into steps.
  for (auto [lo, hi] : {std::pair{0.0, 1e308}, {-1e308, 1e308}, {nan, 1.0}, {0.0, inf}, {1e20, 1e20}}) {
    THtChartProcessor c;
    c.minx = lo;
    c.maxx = hi;
    Single top, bottom, step;
    c.GetXScale(nullptr, top, bottom, step);
    EXPECT_TRUE(std::isfinite(step) && step > 0) << lo << ".." << hi;
    EXPECT_TRUE(std::isfinite(top) && std::isfinite(bottom)) << lo << ".." << hi;
  }
}

TEST(ChartSource, ArcEndPointsInSinglePrecision) {
  Single x1, y1, x2, y2;
  THtChartProcessor::ArcEndPoints(0, 90, 10, 5, x1, y1, x2, y2);
  EXPECT_FLOAT_EQ(x1, 10);
  EXPECT_FLOAT_EQ(y1, 0);
  // The cosine of 90 degrees leaves a tiny remainder in floating point, and EXPECT_FLOAT_EQ
  // against 0 allows only a few units in the last place, so an absolute bound is used.
  EXPECT_NEAR(x2, 0, 1e-5);
  EXPECT_FLOAT_EQ(y2, 5);
}

}  // namespace
