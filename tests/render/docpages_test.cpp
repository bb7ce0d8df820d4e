// Paged layout: the page box from @page rules and size texts, the paging pass on
// the default canvas's recording class, page breaks in a flow, and bad input
// that must still end with a bounded number of pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/metacanvasdx.h"
#include "draw/metalist.h"
#include "render/docsection.h"
#include "render/document.h"
#include "rtl/sysutils.h"
#include "cairo_page.h"

namespace {

class DocPages : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCairoPage(); }
  static void TearDownTestSuite() { FinalizeBackends(); }

  static std::unique_ptr<THtDocument> Doc(const String& Html, const String& Css = String()) {
    auto d = std::make_unique<THtDocument>(THtCanvasDX::ClassInfo().PrintCanvasClass());
    d->Styles->Parse(u"body{margin:8px;font:16px 'DejaVu Sans'} " + Css);
    d->Parse(Html);
    return d;
  }
  // Text of the recorded strings of a page, joined by blanks.
  static std::string PageText(THtDocument& D, Integer Page) {
    auto* p = dynamic_cast<THtPageMeta*>(D.Surface->GetPage(Page));
    std::string raw, out;
    for (Integer i = 0; p && i < p->Meta->Count(); ++i)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(i))) raw += ToUTF8(t->Text) + ' ';
    for (char c : raw)
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  // The same for the strings whose middle lies on the page (W x H pixels).
  static std::string ShownText(THtDocument& D, Integer Page, Single W, Single H) {
    std::string t;
    auto* p = dynamic_cast<THtPageMeta*>(D.Surface->GetPage(Page));
    for (Integer r = 0; p && r < p->Meta->Count(); ++r)
      if (auto* m = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(r)); m && !Trim(m->Text).empty())
        if (const Single y = (m->R.Top + m->R.Bottom) / 2, x = (m->R.Left + m->R.Right) / 2;
            y >= 0 && y <= H && x >= 0 && x <= W)
          t += (t.empty() ? "" : " ") + ToUTF8(Trim(m->Text));
    return t;
  }
  // Pages D with everything placed: the text of each of its first five pages.
  static void ExpectPages(THtDocument& D, const std::vector<std::string>& Pages) {
    D.GeneratePagesForPrint(0, 0, false, 0);
    std::vector<std::string> got;
    for (Integer i = 0; i < std::min<Integer>(D.Surface->PageCount(), 5); ++i) got.push_back(PageText(D, i));
    EXPECT_EQ(got, Pages);
    EXPECT_TRUE(D.Flags.Contains(efCompletelyDrawn));
  }
  // The first recorded string of a page, or nil.
  static const THtMetaTextRec* FirstText(THtDocument& D, Integer Page) {
    auto* p = dynamic_cast<THtPageMeta*>(D.Surface->GetPage(Page));
    for (Integer i = 0; p && i < p->Meta->Count(); ++i)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(i)); t && !Trim(t->Text).empty()) return t;
    return nullptr;
  }
  // Every paragraph of Paragraphs(N) once and in order over all pages.
  static void ExpectAllInOrder(THtDocument& D, Integer N) {
    std::string all;
    for (Integer i = 0; i < D.Surface->PageCount(); ++i) all += PageText(D, i) + " ";
    size_t at = 0;
    for (Integer i = 1; i <= N; ++i) {
      const std::string p = "Paragraph " + std::to_string(i) + " ";
      const size_t f = all.find(p, at);
      ASSERT_NE(f, std::string::npos) << p;
      EXPECT_EQ(all.find(p, f + 1), std::string::npos) << p;
      at = f + p.size();
    }
  }
  static String Paragraphs(Integer N) {
    String h;
    for (Integer i = 1; i <= N; ++i) h += u"<p>Paragraph " + IntToStr(i) + u"</p>";
    return h;
  }
};

TEST_F(DocPages, PageSizesFromAtPageAndSizeTexts) {
  struct TCase {
    const char16_t* Css;
    Single W, H;
    TCSSOrientation O;
    bool Fit;
  } cases[] = {
      {u"", 210, 297, coPortrait, false},
      {u"@page {size: A4 landscape}", 297, 210, coLandscape, false},
      {u"@page {size: landscape}", 297, 210, coLandscape, false},
      {u"@page {size: A5}", 148, 210, coPortrait, false},
      {u"@page {size: Letter}", 210, 297, coPortrait, false},
      {u"@page {size: letter}", 216, 279, coPortrait, false},
      {u"@page {size: 210mm 297mm portrait fit}", 210, 297, coPortrait, true},
      {u"@page {size: A4 fit}", 210, 297, coPortrait, false},
  };
  for (const TCase& c : cases) {
    auto d = Doc(u"<p>x</p>", c.Css);
    d->GeneratePagesForPrint(0, 0, false, 0);
    SCOPED_TRACE(ToUTF8(c.Css));
    EXPECT_NEAR(d->PageWidthMM, c.W, 0.6);
    EXPECT_NEAR(d->PageHeightMM, c.H, 0.6);
    EXPECT_EQ(d->Orientation == coLandscape, c.O == coLandscape);
    EXPECT_EQ(d->FitInOnePage, c.Fit);
    EXPECT_EQ(d->Surface->PageCount(), 1);
  }
  // The caller's size wins, turned by a landscape sheet.
  auto d = Doc(u"<p>x</p>", u"@page {size: landscape}");
  d->GeneratePagesForPrint(100, 200, false, 0);
  EXPECT_EQ(d->PageWidthMM, 200);
  EXPECT_EQ(d->PageHeightMM, 100);
}

TEST_F(DocPages, MarginsFromAtPageAndTheTopOffset) {
  auto d = Doc(u"<p>x</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(d->PageMargins, (std::array<Integer, 4>{15, 15, 15, 15}));
  auto m = Doc(u"<p>x</p>", u"@page {margin: 2cm}");
  m->BeginPaging(0, 0, false, 0);
  m->NextPage(20);
  EXPECT_EQ(m->PageMargins, (std::array<Integer, 4>{76, 76, 96, 76}));
}

TEST_F(DocPages, LongDocumentsFlowOverPagesInOrder) {
  auto d = Doc(Paragraphs(120));
  d->GeneratePagesForPrint(0, 0, false, 0);
  const Integer pages = d->Surface->PageCount();
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 6);
  // Every paragraph once, in order, each page going on where the last stopped.
  ExpectAllInOrder(*d, 120);
  EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
}

// Paged columns: a line that would straddle a column's bottom starts the next
// column, so nothing runs past the page; what does not fit goes to the next page.
TEST_F(DocPages, ColumnLinesNeverStraddleAColumnBottom) {
  String h = u"<div style='column-count:2;column-gap:0'>";
  for (Integer i = 1; i <= 15; ++i) h += u"<div style='height:30px'>B" + IntToStr(i) + u"</div>";
  auto d = Doc(h + u"</div>", u"@page {size: 400px 200px; margin: 0} body {margin: 0}");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 2);
  // B13's text still fits the second column (its box's foot does not).
  EXPECT_EQ(PageText(*d, 0), "B1 B2 B3 B4 B5 B6 B7 B8 B9 B10 B11 B12 B13");
  EXPECT_EQ(PageText(*d, 1), "B14 B15");
  // B7 would have crossed the first column's bottom (180 + 30 > 200).
  auto* p = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(0));
  for (Integer i = 0; i < p->Meta->Count(); ++i)
    if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(i)))
      if (t->Text == u"B6" || t->Text == u"B7") EXPECT_EQ(t->R.Left >= 199, t->Text == u"B7") << ToUTF8(t->Text);
}

// A full page of columns keeps the columns its lines were placed in: a block
// moved below the first column's bottom starts the second column, even where
// spreading the lines evenly would have left it at the foot of the first, off
// the page.
TEST_F(DocPages, FullColumnsKeepTheirLinesOnThePage) {
  auto d = Doc(u"<div style='column-count:2;column-gap:0'><div style='height:196px'>A1</div><p>A2<br>A3<br>A4</p>"
               u"<p>B1<br>B2<br>B3<br>B4</p><p>C1<br>C2<br>C3<br>C4</p></div>",
               u"@page {size: 400px 200px; margin: 0} body {margin: 0; line-height: 20px} p {margin: 0 0 20px}");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 2);
  // Only what lies on the page counts.
  const std::vector<std::string> shown = {ShownText(*d, 0, 400, 200), ShownText(*d, 1, 400, 200)};
  EXPECT_EQ(shown, (std::vector<std::string>{"A1 A2 A3 A4 B1 B2 B3 B4 C1", "C2 C3 C4"}));
}

// A paragraph goes on from one column into the next line by line: a full page
// fills its first column to the bottom, the last page spreads its lines evenly
// (each case: per page, the first column's text, "|", the second's; only text on
// the page counts).
TEST_F(DocPages, ParagraphsGoOnInTheNextColumn) {
  const auto lines = [](Integer N, const String& Attrs = String()) {
    String h = u"<p" + Attrs + u">";
    for (Integer i = 1; i <= N; ++i) h += (i > 1 ? u"<br>L" : u"L") + IntToStr(i);
    return h + u"</p>";
  };
  const auto range = [](Integer A, Integer B) {
    std::string r;
    for (Integer i = A; i <= B; ++i) r += (i > A ? " L" : "L") + std::to_string(i);
    return r;
  };
  const struct {
    Integer Lines;
    String Before, Attrs;
    std::vector<std::string> Pages;
  } cases[] = {
      {15, u"", u"", {range(1, 8) + " | " + range(9, 15)}},
      {25, u"", u"", {range(1, 10) + " | " + range(11, 20), range(21, 23) + " | " + range(24, 25)}},
      // Begun lower in the first column, after a block of its own.
      {12, u"<div style='height:100px'>B</div>", u"", {"B " + range(1, 4) + " | " + range(5, 12)}},
      // Kept whole where a column can hold it: on the second page, not on the first.
      {25, u"", u" style='page-break-inside:avoid'",
       {range(1, 10) + " | " + range(11, 20), range(21, 25) + " | "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Attrs) + std::to_string(c.Lines));
    auto d = Doc(u"<div style='column-count:2;column-gap:0'>" + c.Before + lines(c.Lines, c.Attrs) + u"</div>",
                 u"@page {size: 400px 200px; margin: 0} body {margin: 0; line-height: 20px} p {margin: 0}");
    d->GeneratePagesForPrint(0, 0, false, 0);
    std::vector<std::string> got;
    for (Integer i = 0; i < d->Surface->PageCount(); ++i) {
      std::string col[2];
      auto* p = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(i));
      for (Integer r = 0; r < p->Meta->Count(); ++r)
        if (auto* m = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(r)); m && !Trim(m->Text).empty()) {
          const Single y = (m->R.Top + m->R.Bottom) / 2, x = (m->R.Left + m->R.Right) / 2;
          if (y < 0 || y > 200 || x < 0 || x > 400) continue;
          std::string& t = col[x >= 200];
          t += (t.empty() ? "" : " ") + ToUTF8(Trim(m->Text));
        }
      got.push_back(col[0] + " | " + col[1]);
    }
    EXPECT_EQ(got, c.Pages);
  }
  // The box, and its column rule, as tall as its tallest column, the first here
  // (L1 to L4), however the last column's block ends (its bottom margin stays
  // inside).
  auto d = Doc(u"<div style='column-count:2;column-gap:0;column-rule:2px solid red'>" + lines(7) + u"</div>",
               u"@page {size: 400px 200px; margin: 0} body {margin: 0; line-height: 20px} p {margin: 0 0 20px}");
  d->GeneratePagesForPrint(0, 0, false, 0);
  Single l4 = -1, rule = -1;
  auto* p = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(0));
  for (Integer r = 0; r < p->Meta->Count(); ++r) {
    if (auto* m = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(r)); m && Trim(m->Text) == u"L4") l4 = m->R.Bottom;
    if (auto* m = dynamic_cast<THtMetaLineRec*>(p->Meta->GetRec(r))) rule = std::max(m->y1, m->y2);
  }
  ASSERT_GT(l4, 0);
  EXPECT_GE(rule, l4 - 1);
}

// A page of columns ended by a float that goes to the next page or by a forced
// break still spreads what it holds over its columns, and a float that would
// cross the first column's bottom starts the second: every line shows once.
TEST_F(DocPages, FloatsAndBreaksInColumnsLoseNoLines) {
  const auto lines = [](const char* P, Integer N, std::string& Want) {
    String h = u"<p>";
    for (Integer i = 1; i <= N; ++i) {
      h += (i > 1 ? u"<br>" : u"") + UTF8ToString(P) + IntToStr(i);
      Want += std::string(" ") + P + std::to_string(i);
    }
    return h + u"</p>";
  };
  std::string floatWant, breakWant;
  const String floated = lines("L", 17, floatWant) + u"<ul><li>I1<li>I2<li>I3</ul>" +
                         u"<div style='float:left;width:50px;height:40px'>F</div>";
  floatWant += " I1 I2 I3 F";
  const String floatHtml = floated + lines("Q", 12, floatWant);
  String breakHtml = lines("L", 13, breakWant) + u"<p style='page-break-before:always'>P1<br>P2</p>";
  breakWant += " P1 P2";
  breakHtml += lines("Q", 5, breakWant);
  std::string crossWant;
  String crossHtml = lines("L", 9, crossWant) + u"<div style='float:left;width:80px;height:60px'>F1<br>F2<br>F3</div>";
  crossWant += " F1 F2 F3";
  crossHtml += lines("Q", 14, crossWant);
  for (const auto& [html, want] :
       {std::pair{floatHtml, floatWant}, std::pair{breakHtml, breakWant}, std::pair{crossHtml, crossWant}}) {
    auto d = Doc(u"<div style='column-count:2;column-gap:0'>" + html + u"</div><p>After</p>",
                 u"@page {size: 400px 200px; margin: 0} body {margin: 0; line-height: 20px} p, ul {margin: 0}");
    d->GeneratePagesForPrint(0, 0, false, 0);
    std::string shown;
    for (Integer i = 0; i < d->Surface->PageCount(); ++i) shown += " " + ShownText(*d, i, 400, 200);
    EXPECT_EQ(shown, want + " After");
  }
}

// A print document laid out again reads its page box from the sheet; a pass
// keeps the size its caller gave over the sheet's, in the first pass and later.
TEST_F(DocPages, LayoutOfAPagedDocumentKeepsItsPageBox) {
  auto d = Doc(Paragraphs(3), u"@page {size: A5}");
  for (Integer pass = 0; pass < 2; ++pass) {
    d->GeneratePagesForPrint(210, 297, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), 1);
    EXPECT_NEAR(d->Surface->GetPage(0)->WidthMM, 210, 0.6) << pass;
  }
  d->PageWidthMM = 0;
  d->CalcSize(TRect{0, 0, 500, 500});
  EXPECT_NEAR(d->PageWidthMM, 148, 0.6);
  EXPECT_TRUE(d->Paged);
  EXPECT_EQ(d->Media, cmPrint);
}

// A page laid out for the screen first and then printed, as Sphinx themes
// write it: print rules take the body's margin away (and hide the sidebar); the
// text starts at the page's margin and every word stays on the page, with and
// without fitting into one page.
TEST_F(DocPages, PrintRulesThatRemoveMarginsKeepTheTextOnThePage) {
  const String css =
      u".document{display:flex} .wrapper{float:left;width:100%} .bodywrapper{margin:0 0 0 230px}"
      u" .side{width:230px;margin-left:-100%}"
      u" @media print { .wrapper, .bodywrapper {margin:0 !important} .side {display:none} }";
  String words;
  for (Integer i = 0; i < 60; ++i) words += u"word" + IntToStr(i) + u" ";
  for (const bool fit : {false, true}) {
    SCOPED_TRACE(fit);
    auto d = Doc(u"<div class=document><div class=wrapper><div class=bodywrapper><p>" + words +
                     u"</p></div></div><div class=side>Side</div></div>",
                 css);
    d->CalcSize(1024, 768);
    d->GeneratePagesForPrint(210, 297, fit, 0);
    ASSERT_EQ(d->Surface->PageCount(), 1);
    const Single w = d->Surface->GetPage(0)->WidthMM / 25.4f * 96;
    const THtMetaTextRec* first = FirstText(*d, 0);
    ASSERT_TRUE(first);
    EXPECT_LT(first->R.Left, 120) << "no screen margin left of the text";
    const std::string text = " " + ShownText(*d, 0, w, 2000) + " ";
    for (Integer i = 0; i < 60; ++i)
      EXPECT_NE(text.find(" word" + std::to_string(i) + " "), std::string::npos) << "word" << i;
    EXPECT_EQ(text.find("Side"), std::string::npos);
  }
}

// Fitting into one page shrinks the content only as far as it must: a page
// that fits keeps its size, a page and a bit comes onto one page, a long
// document stops at the floor of 0.5; the next pass starts at full size again.
TEST_F(DocPages, FitInOnePageShrinksOnlyAsNeeded) {
  struct Case {
    Integer Paragraphs;
    Single ScaleAbove, ScaleAtMost;
    Integer Pages;  // 0: fewer than without fitting
  } const cases[] = {{10, 0.999f, 1, 1}, {40, 0.5f, 0.99f, 1}, {120, 0.4f, 0.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Paragraphs);
    auto d = Doc(Paragraphs(c.Paragraphs));
    d->GeneratePagesForPrint(0, 0, false, 0);
    const Integer unfitted = d->Surface->PageCount();
    d->GeneratePagesForPrint(0, 0, true, 0);
    EXPECT_GT(d->FFitScale, c.ScaleAbove);
    EXPECT_LE(d->FFitScale, c.ScaleAtMost);
    // A step of the 5 % ladder, however the step was found.
    Single step = 1;
    while (step > d->FFitScale) step *= 0.95f;
    EXPECT_EQ(step, d->FFitScale);
    if (c.Pages)
      EXPECT_EQ(d->Surface->PageCount(), c.Pages);
    else
      EXPECT_LT(d->Surface->PageCount(), unfitted);
    ExpectAllInOrder(*d, c.Paragraphs);
    d->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_EQ(d->FFitScale, 1.0f);
    EXPECT_EQ(d->Surface->PageCount(), unfitted);
  }
}

// A footnote's call mark is chained in the footnote's own flow though its
// container is the block around, and an absolutely placed box in its parent's
// flow though its container is further out: freeing them must not reach
// neighbours that their freed block ancestor took with it.
TEST_F(DocPages, BoxesChainedOutsideTheirContainerAreFreedSafely) {
  struct TCase {
    const char16_t* Html;
    const char16_t* Removed;  // the child of "top" deleted after paging, or none
  };
  const TCase cases[] = {
      {u"<div id=top style='column-count:2'><p class=n>note</p></div>", nullptr},
      {u"<div id=top><p>a</p><p id=x class=n>note</p><p>b</p></div>", u"x"},
      {u"<div id=top style='position:relative'><p id=x>a<span style='position:absolute'>abs</span>b</p><p>c</p></div>",
       u"x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Html));
    auto d = Doc(c.Html, u".n{float:footnote}");
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_GE(d->Surface->PageCount(), 1);
    if (c.Removed) {
      d->GetElementbyId(u"top")->DeleteChild(d->GetElementbyId(c.Removed));
      d->GeneratePagesForPrint(0, 0, false, 0);
      EXPECT_EQ(d->Surface->PageCount(), 1);
    }
  }
}

TEST_F(DocPages, ForcedBreaksStartPages) {
  auto d = Doc(u"<h1 style='page-break-before: always'>One</h1><p>a</p><h1 style='page-break-before: always'>Two</h1>"
               u"<p style='page-break-after: always'>b</p><p>Three</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 3);
  EXPECT_EQ(PageText(*d, 0), "One a");
  EXPECT_EQ(PageText(*d, 1), "Two b");
  EXPECT_EQ(PageText(*d, 2), "Three");
}

// Collapsed white space has nothing to print: past the page bottom (after a body
// that fills the page) it must not start a blank page.
TEST_F(DocPages, TrailingWhiteSpaceStartsNoPage) {
  for (const char16_t* h : {u"<body><p>a</p></body>\n", u"<body><p>a</p></body>\n \n</html>\n",
                            u"<body style='width:300px'><p>a</p>\n</body>"}) {
    SCOPED_TRACE(ToUTF8(h));
    auto d = Doc(h, u"body{margin:0}");
    ExpectPages(*d, {"a"});
    EXPECT_EQ(d->Surface->PageCount(), 1);
  }
}

// A paragraph going on from a portrait page onto a wider landscape one: the line
// that did not fit on the first page is laid out again, and the space that hung
// at its end there takes its room again between two words.
TEST_F(DocPages, WordsKeepTheirGapsWhenLinesAreLaidOutAgain) {
  String w;
  for (Integer i = 1; i < 2500; ++i) w += u"w" + IntToStr(i) + u" ";
  auto d = Doc(u"<doc-section size='A4'></doc-section><doc-section size='A4 landscape'></doc-section><p>" + w + u"</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_GE(d->Surface->PageCount(), 2);
  for (Integer i = 0; i < d->Surface->PageCount(); ++i) {
    auto* p = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(i));
    const THtMetaTextRec* prev = nullptr;
    for (Integer r = 0; p && r < p->Meta->Count(); ++r) {
      auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(r));
      if (!t || Trim(t->Text).empty()) continue;
      // Words of one line drawn apart never touch.
      if (prev && std::abs(prev->R.Top - t->R.Top) < 0.5f && prev->Text.back() != u' ' && t->Text.front() != u' ')
        EXPECT_GT(t->R.Left, prev->R.Right + 2) << "page " << i << ": " << ToUTF8(prev->Text) << "|" << ToUTF8(t->Text);
      prev = t;
    }
  }
}

TEST_F(DocPages, BadPageRulesEndWithBoundedPages) {
  const char16_t* rules[] = {u"@page {size: 0mm 0mm}",           u"@page {size: -5cm 10cm}",
                             u"@page {size: 99999cm 99999cm}",     u"@page {size: bogus words here}",
                             u"@page {margin: 5000px}",            u"@page {margin: -300px}",
                             u"@page {size: 20mm 20mm; margin: 2cm}"};
  for (const char16_t* r : rules) {
    SCOPED_TRACE(ToUTF8(r));
    auto d = Doc(Paragraphs(30), r);
    d->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_GE(d->PageWidthMM, 50);
    EXPECT_LE(d->PageWidthMM, 5000);
    EXPECT_GE(d->Surface->PageCount(), 1);
    EXPECT_LE(d->Surface->PageCount(), 400);
    ExpectAllInOrder(*d, 30);
  }
}

// A footer taller than the page no longer ends the pass with content left.
TEST_F(DocPages, ContentIsNeverDroppedByHugeMargins) {
  auto d = Doc(Paragraphs(60));
  d->BeginPaging(0, 0, false, 0);
  Integer pages = 1;
  while (d->NextPage(2000)) ++pages;
  d->EndPaging();
  EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
  EXPECT_GT(pages, 5);
  ExpectAllInOrder(*d, 60);
}

// A float that would cross the page bottom starts the next page; one taller
// than half a page stays where it is.
TEST_F(DocPages, FloatsCrossingThePageBottomMoveOn) {
  for (Integer h : {300, 700}) {
    SCOPED_TRACE(h);
    auto d = Doc(Paragraphs(28) + u"<div style='float:left;width:100px;height:" + IntToStr(h) +
                 u"px'>Floaty</div><p>After</p>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), h == 300 ? 2 : 1);
    const std::string first = PageText(*d, 0);
    EXPECT_EQ(first.find("Floaty") == std::string::npos, h == 300) << first;
    if (h == 300) EXPECT_EQ(PageText(*d, 1), "Floaty After");
    ExpectAllInOrder(*d, 28);
  }
}

// A paragraph longer than a page goes on at the first line that did not fit.
TEST_F(DocPages, ParagraphsSplitAtLines) {
  String h = u"<p>";
  for (Integer i = 1; i <= 900; ++i) h += u"w" + IntToStr(i) + u" ";
  auto d = Doc(h + u"</p><p>after</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 2);
  std::string all = PageText(*d, 0) + " " + PageText(*d, 1);
  std::string want;
  for (Integer i = 1; i <= 900; ++i) want += "w" + std::to_string(i) + " ";
  EXPECT_EQ(all, want + "after");
  EXPECT_EQ(PageText(*d, 1).rfind("w", 0), 0u);
}

// Margins that meet an unforced page break are truncated (the block starts at
// the page's top), those after a forced break kept; a top margin taller than the
// page fills its page and the block starts the next. Each case: the text of each
// page and how far below the page's first line the first text of the last page
// sits (pages and places as chromium prints them).
TEST_F(DocPages, MarginsAtUnforcedBreaksAreTruncated) {
  struct TCase {
    const char16_t* Html;
    std::vector<std::string> Pages;
    Single Below;
  };
  const TCase cases[] = {
      {u"<p style='margin-top:2000px'>b</p>", {"", "b"}, 0},
      {u"<p>a</p><p style='margin-top:2000px'>b</p>", {"a", "b"}, 0},
      {u"<p>a</p><p style='margin-top:2000px'>b</p><p style='margin-top:2000px'>c</p>", {"a", "b", "c"}, 0},
      {u"<p>a</p><p style='page-break-before:always;margin-top:2000px'>b</p>", {"a", "", "b"}, 0},
      {u"<p>a</p><p style='page-break-before:always;margin-top:50px'>b</p>", {"a", "b"}, 50},
      {u"<p style='page-break-after:always'>a</p><p style='margin-top:50px'>b</p>", {"a", "b"}, 50},
      {u"<p>a</p><div style='margin-top:2000px'><p style='margin-top:50px'>b</p></div>", {"a", "b"}, 0},
      {u"<p>a</p><div style='margin-top:2000px;border-top:2px solid'><p style='margin-top:50px'>b</p></div>",
       {"a", "b"}, 52},
      {u"<div style='height:1000px'></div><p style='margin-top:500px'>b</p>", {"", "b"}, 0},
  };
  // Where the first line of a page goes: a page whose first block has no margin.
  auto ref = Doc(u"<p>r</p>", u"body,p{margin:0}");
  ref->GeneratePagesForPrint(0, 0, false, 0);
  const THtMetaTextRec* top = FirstText(*ref, 0);
  ASSERT_NE(top, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Html));
    auto d = Doc(c.Html, u"body,p{margin:0}");
    ExpectPages(*d, c.Pages);
    const THtMetaTextRec* t = FirstText(*d, d->Surface->PageCount() - 1);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->R.Top - top->R.Top, c.Below, 1);
  }
  // A long document of spaced paragraphs: every later page starts at its top.
  String h;
  for (Integer i = 1; i <= 80; ++i) h += u"<p style='margin:30px 0'>Paragraph " + IntToStr(i) + u"</p>";
  auto d = Doc(h, u"body{margin:0}");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_GT(d->Surface->PageCount(), 2);
  ExpectAllInOrder(*d, 80);
  for (Integer i = 1; i < d->Surface->PageCount(); ++i) {
    const THtMetaTextRec* t = FirstText(*d, i);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->R.Top, top->R.Top, 1) << "page " << i;
  }
}

// A line or block taller than the page, placed on a page that had nothing yet,
// is done with there: the pass goes on after it rather than laying it out again
// on every page up to the page limit.
TEST_F(DocPages, BoxesTallerThanThePageArePlacedOnce) {
  struct TCase {
    const char16_t* Html;
    std::vector<std::string> Pages;  // the text of each page
  };
  const TCase cases[] = {
      {u"<p style='font-size:1500px'>Big</p><p>after</p>", {"Big", "after"}},
      {u"<p>a</p><p style='font-size:1500px;margin:0'>Big</p>", {"a", "Big"}},
      {u"<div class=k><p>a</p><div style='height:2000px'></div></div><p>after</p>", {"a", "after"}},
      {u"<p>a</p><div class=k><p>b</p><div style='height:2000px'>c</div></div><p>d</p>", {"a", "b c", "d"}},
      // Only the last box's bottom margin reaches past the page.
      {u"<div class=k><p>a</p><p style='height:900px;margin:0 0 200px'>b</p></div><p>d</p>", {"a b", "d"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Html));
    auto d = Doc(c.Html, u".k{page-break-inside:avoid}");
    ExpectPages(*d, c.Pages);
  }
  // Text kept whole, taller than a page: moved to a page of its own, it breaks
  // between lines there, and every line shows on a page.
  String h = u"<p>Before</p><p class=k>L1";
  std::string want = "Before L1";
  for (Integer i = 2; i < 40; ++i) {
    h += u"<br>L" + IntToStr(i);
    want += " L" + std::to_string(i);
  }
  auto d = Doc(h + u"</p><p>After</p>", u".k{page-break-inside:avoid} @page {size: 400px 300px; margin: 0} "
                                        u"body {margin: 0; line-height: 20px} p {margin: 0 0 20px}");
  d->GeneratePagesForPrint(0, 0, false, 0);
  std::string shown;
  for (Integer i = 0; i < d->Surface->PageCount(); ++i) shown += (i ? " " : "") + ShownText(*d, i, 400, 300);
  EXPECT_EQ(shown, want + " After");
}

}  // namespace

namespace {

TEST_F(DocPages, HtmlToPdfAndTextLookup) {
  const TBytes pdf = THtDocument::HTMLtoPDF(u"<h1 style='page-break-after: always'>Title</h1><p>Second page</p>",
                                            u"@page {size: A5}");
  const std::string s(pdf.begin(), pdf.end());
  ASSERT_EQ(s.rfind("%PDF-", 0), 0u);
  EXPECT_NE(s.find("%%EOF"), std::string::npos);
  // Two A5 pages (419.5 x 595.3 points).
  size_t n = 0;
  for (size_t at = s.find("/MediaBox [ 0 0 419.52"); at != std::string::npos; at = s.find("/MediaBox [ 0 0 419.52", at + 1))
    ++n;
  EXPECT_EQ(n, 2u);

  auto d = Doc(u"<p>Alpha</p><p>Beta</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(d->GetMetaTextRecAt(0, 0, 0), nullptr);
  EXPECT_EQ(d->GetMetaTextRecAt(3, 40, 40), nullptr);
  EXPECT_EQ(d->GetPrintedTextAt(0, 40, 40), nullptr);
  // The first line sits below the page margin and the paragraph's margins.
  THtMetaTextRec* hit = nullptr;
  for (Integer y = 0; y < 80 && !hit; ++y) hit = d->GetMetaTextRecAt(0, 30, y);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(Trim(hit->Text), u"Alpha");
}

}  // namespace

namespace {

// Running headings named by doc-sections, with the section's first page and
// odd and even pages told apart. A section governs from the page after the one
// it lies on, as a converter writes it at the end of the section before.
TEST_F(DocPages, SectionsSwitchPageBoxAndHeadings) {
  const String run = u"<div id=hf style='position:running(heading)'>HeadFirst</div>"
                     u"<div id=ho style='position:running(heading)'>HeadOdd</div>"
                     u"<div id=he style='position:running(heading)'>HeadEven</div>"
                     u"<div id=h2 style='position:running(heading)'>HeadTwo</div>";
  const String one = u"<doc-section size='A4' margins='40px 20px 30px 10px'><header ref=ho style='page:odd'></header>"
                     u"<header ref=hf style='page:first'></header><header ref=he style='page:even'></header>"
                     u"</doc-section>";
  const String two = u"<doc-section size='A4 landscape'><header ref=h2></header></doc-section>";
  const String brk = u"<p style='page-break-before:always'>";
  auto d = Doc(run + one + u"<p>P1</p>" + brk + u"P2</p>" + brk + u"P3</p>" + two + brk + u"P4</p>");
  std::vector<std::array<Integer, 4>> margins;
  d->BeginPaging(0, 0, false, 0);
  bool more = true;
  while (more && margins.size() < 20) {
    more = d->NextPage(0);
    margins.push_back(d->PageMargins);
  }
  d->EndPaging();
  ASSERT_EQ(d->Surface->PageCount(), 4);
  const struct {
    Single W;
    const char* Text;
  } want[] = {{210, "HeadFirst P1"}, {210, "HeadEven P2"}, {210, "HeadOdd P3"}, {297, "HeadTwo P4"}};
  for (Integer i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(d->Surface->GetPage(i)->WidthMM, want[i].W, 0.6);
    EXPECT_EQ(PageText(*d, i), want[i].Text);
  }
  EXPECT_EQ(d->Surface->GetPage(3)->Orientation, coLandscape);
  // The first section's margins, raised on top for its heading; the second has none.
  EXPECT_EQ(margins[1][1], 20);
  EXPECT_EQ(margins[1][2], 30);
  EXPECT_EQ(margins[1][3], 10);
  EXPECT_GE(margins[1][0], 40);
  EXPECT_EQ(margins[3][1], 15);
}

TEST_F(DocPages, SectionHeadingSelection) {
  const String run = u"<div id=ha style='position:running(heading)'>HeadA</div>"
                     u"<div id=hb style='position:running(heading)'>HeadB</div>";
  // On the first page a "first" heading wins over an earlier one without selector;
  // a second section without headings inherits, its own first page counting as
  // first; a reference to no running element gives no heading at all.
  struct TCase {
    const char16_t* Second;
    const char* Page2;
  } cases[] = {
      {u"<doc-section></doc-section>", "HeadB P3"},
      {u"<doc-section><header ref=nothing></header></doc-section>", "P3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Second));
    auto d = Doc(run + u"<doc-section><header ref=ha></header><header ref=hb style='page:first'></header></doc-section>"
                       u"<p>P1</p><p style='page-break-before:always'>P2</p>" +
                 c.Second + u"<p style='page-break-before:always'>P3</p>");
    for (Integer pass = 0; pass < 2; ++pass) {  // a second pass chooses the same
      d->GeneratePagesForPrint(0, 0, false, 0);
      ASSERT_EQ(d->Surface->PageCount(), 3);
      EXPECT_EQ(PageText(*d, 0), "HeadB P1");
      EXPECT_EQ(PageText(*d, 1), "HeadA P2");
      EXPECT_EQ(PageText(*d, 2), c.Page2);
    }
  }
}

TElement* ElementWithId(THtDocument& D, const String& Id) {
  TElement* r = nullptr;
  ForEachElement(&D, [&](TElement* e) {
    if (!r && e->GetAttribute(u"id") == Id) r = e;
  });
  return r;
}

// A section that a later one inherits from may be removed between passes.
TEST_F(DocPages, RemovedPreviousSectionIsForgotten) {
  auto d = Doc(u"<div id=ha style='position:running(heading)'>HeadA</div>"
               u"<doc-section id=s1><header ref=ha></header></doc-section><p>P1</p>"
               u"<p style='page-break-before:always'>P2</p><doc-section id=s2></doc-section>"
               u"<p style='page-break-before:always'>P3</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  auto* s2 = dynamic_cast<TPageBreakElement*>(ElementWithId(*d, u"s2"));
  ASSERT_NE(s2, nullptr);
  ASSERT_NE(s2->PreviousSection(), nullptr);
  TElement* s1 = ElementWithId(*d, u"s1");
  s1->GetParent()->DeleteChild(s1);
  EXPECT_EQ(s2->PreviousSection(), nullptr);
  EXPECT_EQ(s2->Header(), nullptr);
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(PageText(*d, 2), "P3");
}

// Garbage attributes and thousands of sections still end with bounded pages.
TEST_F(DocPages, SectionsWithGarbageAttributes) {
  String h;
  for (Integer i = 0; i < 300; ++i)
    h += u"<doc-section size='" + String(i % 3 ? u"0px -4px landscape" : u"99999cm x") +
         u"' margins='9999px -1px nonsense'><header ref=" + IntToStr(i) + u"></header></doc-section><p>Paragraph " +
         IntToStr(i + 1) + u"</p>";
  auto d = Doc(h);
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_LE(d->Surface->PageCount(), 400);
  for (Integer i = 0; i < d->Surface->PageCount(); ++i) {
    EXPECT_GE(d->Surface->GetPage(i)->WidthMM, 49);
    EXPECT_LE(d->Surface->GetPage(i)->WidthMM, 5001);
  }
  ExpectAllInOrder(*d, 300);
}

}  // namespace

namespace {

// Pages of Count forced breaks, the second page turned by a landscape section
// when Turned.
std::unique_ptr<THtDocument> PreviewDoc(Integer Count, bool Turned = false) {
  const String a4 = u"<doc-section size='A4'></doc-section>";
  String h = Turned ? a4 + u"<p>Page 1</p>" : String(u"<p>Page 1</p>");
  for (Integer i = 2; i <= Count; ++i)
    h += String(!Turned ? u"" : i == 2 ? u"<doc-section size='A4 landscape'></doc-section>" : a4.c_str()) +
         u"<p style='page-break-before:always'>Page " + IntToStr(i) + u"</p>";
  auto d = std::make_unique<THtDocument>(THtCanvasDX::ClassInfo().PrintCanvasClass());
  d->Parse(h);
  d->GeneratePagesForPrint(0, 0, false, 0);
  return d;
}

size_t Occurrences(const String& S, StringView Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

TEST_F(DocPages, PreviewSheets) {
  auto d = PreviewDoc(5);
  ASSERT_EQ(d->Surface->PageCount(), 5);
  ASSERT_EQ(d->Surface->GetPage(0)->WidthPx, 794);
  THtDocument host;
  // One page a sheet at 100 %: the sheet box of the page, margins of 15; at 20 % of 12.
  const String one = host.GeneratePrintPreviewTemplate(d.get(), 100, 1, 1, false);
  EXPECT_EQ(one.substr(0, 63), u"<style> .page {width: 794px; height: 1123px; margin: 15px 15px;");
  EXPECT_NE(one.find(u".pageimage {width: 100%; display: block;  }"), String::npos);
  EXPECT_NE(one.find(u"<div class=\"page\" style=\"width:794px;height:1123px\"><img id=\"page5\" class=\"pageimage\" "
                     u"src=\"4\"><div class=\"pagenum\">5</div></div>"),
            String::npos);
  EXPECT_EQ(Occurrences(one, u"class=\"pageimage\""), 5u);
  const String small = host.GeneratePrintPreviewTemplate(d.get(), 20, 1, 1, false);
  EXPECT_NE(small.find(u"{width: 159px; height: 225px; margin: 12px 12px;"), String::npos);
  EXPECT_NE(small.find(u"style=\"width:158.8px;height:224.6px\""), String::npos);
  // Two a sheet: a landscape sheet box; five pages make three sheets, the last
  // naming a sixth page that does not exist.
  const String two = host.GeneratePrintPreviewTemplate(d.get(), 100, 2, 1, false);
  EXPECT_NE(two.find(u"{width: 1123px; height: 794px;"), String::npos);
  EXPECT_EQ(Occurrences(two, u"<div id=\"page"), 3u);
  EXPECT_NE(two.find(u"<div id=\"page3\" class=\"page\"><div class=\"pagenum\">3</div><table width=\"100%\" "
                     u"height=\"100%\" cellspacing=\"0\"><tr height=\"100%\"><td width=\"50%\" style=\"border-right: "
                     u"solid #ea5 1px\"><img class=\"pageimage\" src=\"4\"></td><td width=\"50%\"><img "
                     u"class=\"pageimage\" src=\"5\"></td></tr></table></div>"),
            String::npos);
  const String stacked = host.GeneratePrintPreviewTemplate(d.get(), 100, 1, 2, false);
  EXPECT_NE(stacked.find(u"<tr height=\"50%\"><td width=\"100%\" style=\"border-bottom: solid #ea5 1px\"><img "
                         u"class=\"pageimage\" src=\"0\"></td></tr><tr height=\"50%\"><td width=\"100%\"><img "
                         u"class=\"pageimage\" src=\"1\"></td></tr></table></div>"),
            String::npos);
  // Four a sheet, exactly.
  const String four = host.GeneratePrintPreviewTemplate(d.get(), 100, 2, 2, false);
  EXPECT_EQ(four.substr(four.find(u"<div id=\"page1\"")),
            u"<div id=\"page1\" class=\"page\"><div class=\"pagenum\">1</div><table cellspacing=\"0\" style=\"height: "
            u"100%; \"><tr height=\"50%\"><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;border-right: solid "
            u"#ea5 1px;\"><img class=\"pageimage\" src=\"0\"></td><td width=\"50%\" style=\"border-bottom: solid "
            u"#ea5 1px;\"><img class=\"pageimage\" src=\"1\"></td></tr><tr height=\"50%\"><td width=\"50%\" "
            u"style=\"border-right: solid #ea5 1px;\"><img class=\"pageimage\" src=\"2\"></td><td "
            u"width=\"50%\"><img class=\"pageimage\" src=\"3\"></td></tr></table></div>"
            u"<div id=\"page2\" class=\"page\"><div class=\"pagenum\">2</div><table cellspacing=\"0\" style=\"height: "
            u"100%; \"><tr height=\"50%\"><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;border-right: solid "
            u"#ea5 1px;\"><img class=\"pageimage\" src=\"4\"></td><td width=\"50%\" style=\"border-bottom: solid "
            u"#ea5 1px;\"><img class=\"pageimage\" src=\"5\"></td></tr><tr height=\"50%\"><td width=\"50%\" "
            u"style=\"border-right: solid #ea5 1px;\"><img class=\"pageimage\" src=\"6\"></td><td "
            u"width=\"50%\"><img class=\"pageimage\" src=\"7\"></td></tr></table></div>");
  // Anything but the four sums: the head alone.
  EXPECT_EQ(host.GeneratePrintPreviewTemplate(d.get(), 100, 4, 4, false).find(u"<div id=\"page"), String::npos);
  EXPECT_EQ(host.GeneratePrintPreviewTemplate(nullptr, 100, 1, 1, false), u"");
  THtDocument unpaged;
  EXPECT_EQ(host.GeneratePrintPreviewTemplate(&unpaged, 100, 1, 1, false), u"");
}

TEST_F(DocPages, PreviewSixAndTurnedPagesAndStrip) {
  THtDocument host;
  struct TCase {
    Integer Pages, H, V;
    size_t Sheets;
    const char16_t* Row;
  } cases[] = {
      {6, 3, 2, 1, u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"50%\">"},
      {7, 3, 2, 2, u"<td width=\"33.3%\" style=\"border-right: solid #ea5 1px;\"><img class=\"pageimage\" src=\"10\">"},
      {7, 2, 3, 2, u"src=\"7\"></td></tr><tr height=\"33.3%\"><td width=\"50%\" style=\"border-bottom"},
  };
  for (const TCase& c : cases) {
    auto d = PreviewDoc(c.Pages);
    const String t = host.GeneratePrintPreviewTemplate(d.get(), 100, c.H, c.V, false);
    EXPECT_EQ(Occurrences(t, u"<div id=\"page"), c.Sheets) << c.Pages;
    EXPECT_NE(t.find(c.Row), String::npos) << c.Pages;
  }
  // The landscape page of a portrait document is shown turned.
  auto d = PreviewDoc(3, true);
  ASSERT_EQ(d->Surface->PageCount(), 3);
  const String one = host.GeneratePrintPreviewTemplate(d.get(), 50, 1, 1, false);
  EXPECT_EQ(Occurrences(one, u"<div class=\"page\""), 2u);
  EXPECT_NE(one.find(u"<div class=\"pagex\" style=\"width:561.5px;height:397px\"><img id=\"page2\""), String::npos);
  // The strip: the buttons, then every page in a cell.
  const String strip = host.GeneratePrintPreviewTemplate(d.get(), 100, 1, 1, true);
  EXPECT_EQ(strip.rfind(u"<style>body {background: white !important;", 0), 0u);
  EXPECT_NE(strip.find(u".pageimage {width: 794px; height: 1123px; display: block;"), String::npos);
  EXPECT_NE(strip.find(u"border-radius: 50%; padding"), String::npos);
  EXPECT_NE(strip.find(u"</style><a id=\"left\" class=\"button\""), String::npos);
  EXPECT_EQ(THtDocument::PrintPreviewPageStrip(d.get()).substr(249),
            u"<td><div class=\"scrollpage\"><img id=\"page1\" class=\"pageimage\" src=\"0\"><div "
            u"class=\"pagenum\">1</div></div></td><td><div class=\"scrollpage\"><img id=\"page2\" "
            u"class=\"pageimage\" src=\"1\"><div class=\"pagenum\">2</div></div></td><td><div "
            u"class=\"scrollpage\"><img id=\"page3\" class=\"pageimage\" src=\"2\"><div "
            u"class=\"pagenum\">3</div></div></td></tr></table></div></div>");
}

}  // namespace

namespace {

// A block whose lines sit below the first page's bottom, pushed there by its
// top border and padding (or by what stands above them), prints every line
// once on a later page: a break inside the border and padding moves what of
// them lies below the break, and the lines, to the next page, and they are not
// repeated after. Each case: the text shown on each page and how far below the
// top of the last page its first text sits.
TEST_F(DocPages, LinesBelowATallTopEdgeMoveOn) {
  struct TCase {
    const char16_t* Html;
    std::vector<std::string> Pages;
    Single Top;
  };
  const TCase cases[] = {
      {u"<div style='padding-top:400px'>x</div>", {"", "x"}, 100},
      {u"<p>a</p><div style='padding-top:400px'>x<br>y</div>", {"a", "x y"}, 120},
      {u"<div style='padding-top:700px'>x</div>", {"", "", "x"}, 100},
      {u"<div style='border-top:400px solid'>x</div>", {"", "x"}, 100},
      {u"<div style='padding-top:150px'><div style='padding-top:250px'><p>x</p></div></div>", {"", "x"}, 100},
      {u"<div style='padding-top:400px'><div style='padding-top:400px'>x</div></div>", {"", "", "x"}, 200},
      {u"<div style='padding-top:100%'>x</div>", {"", "x"}, 100},
      {u"<div style='padding-top:400px;column-count:2'>x<br>y</div>", {"", "x y"}, 100},
      // A top margin that fills the page inside a box it cannot leave: the box
      // goes on at the break (it used to start every page up to the limit).
      {u"<div style='border-top:1px solid'><p style='margin-top:400px'>x</p></div>", {"", "x"}, 1},
      {u"<div style='padding-top:400px'><p style='margin-top:400px'>x</p></div>", {"", "", "x"}, 0},
      // What the padding pushes past the bottom goes whole to the next page.
      {u"<div style='padding-top:100px'><img style='display:block;width:10px;height:250px'>x</div>", {"", "x"}, 250},
      {u"<div style='padding-top:250px'><div style='height:100px'></div>x</div>", {"", "x"}, 100},
      {u"<div style='padding-top:290px'>x</div>", {"", "x"}, 0},
      // A block kept whole still moves on whole, its padding with it.
      {u"<p>a</p><div style='padding-top:270px;page-break-inside:avoid'>x</div>", {"a", "x"}, 270},
      {u"<table><tr><td><div style='padding-top:400px'>x</div></td></tr></table>", {"", "x"}, 106},
      {u"<table><tr><td><div style='border-top:1px solid'><p style='margin-top:400px'>x</p></div></td></tr></table>",
       {"", "x"}, 4},
      // A cell's own top border and padding: the row lays the cell out, and
      // the cell goes on below what is left of them on the next page.
      {u"<table><tr><td style='padding-top:400px'>x</td></tr></table>", {"", "x"}, 104},
      {u"<table cellpadding=400><tr><td style='padding-left:0'>x</td></tr></table>", {"", "x"}, 104},
      {u"<table><tr><td style='border-top:400px solid'>x</td></tr></table>", {"", "x"}, 105},
      {u"<table><tr><td style='padding-top:700px'>x</td></tr></table>", {"", "", "x"}, 106},
      {u"<table><tr><td>a</td><td style='padding-top:400px'>x</td></tr></table>", {"a", "x"}, 104},
      {u"<table><tr><td rowspan=2 style='padding-top:400px'>x</td><td>a</td></tr><tr><td>b</td></tr></table>",
       {"a", "x b"}, 104},
      // A short row the table moves whole to the next page keeps all its
      // padding there (it kept only what lay below this page's bottom).
      {u"<p>a</p><div style='height:250px'></div><table><tr><td style='padding-top:25px'>x</td></tr></table>",
       {"a", "x"}, 27},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Html));
    auto d = Doc(c.Html, u"@page {size: 400px 300px; margin: 0} body {margin: 0; line-height: 20px} p {margin: 0}");
    d->GeneratePagesForPrint(0, 0, false, 0);
    std::vector<std::string> shown;
    for (Integer i = 0; i < std::min<Integer>(d->Surface->PageCount(), 5); ++i)
      shown.push_back(ShownText(*d, i, 400, 300));
    EXPECT_EQ(shown, c.Pages);
    EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
    if (const THtMetaTextRec* t = FirstText(*d, d->Surface->PageCount() - 1))
      EXPECT_NEAR(t->R.Top, c.Top, 1);
    else
      ADD_FAILURE() << "no text on the last page";
  }
}

}  // namespace

// Only elements keep a box (where their start page, pseudo-elements and own
// flow live): a paged pass over texts, a table and ::before content gives no
// text node a box of its own, and each element still starts on the page that
// first paints it.
TEST_F(DocPages, TextNodesGetNoBoxes) {
  auto d = Doc(u"<p id=a>One</p><table id=t style='page-break-before:always'><tr><td>x <b>y</b></td></tr></table>"
               u"<p id=b class=b>Two <i>three</i></p>",
               u"p.b::before{content:'n'}");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 2);
  EXPECT_EQ(PageText(*d, 1), "x y n Two three");
  const TNodeBox* none = nullptr;
  ForEachElement(d.get(), [&](TElement* e) {
    if (!e->IsText()) return;
    if (!none) none = &e->Box();
    EXPECT_EQ(&e->Box(), none) << ToUTF8(e->Content());
    EXPECT_EQ(e->SelfFlow(), nullptr);
  });
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(ElementWithId(*d, u"a")->StartPage(), 0);
  EXPECT_EQ(ElementWithId(*d, u"t")->StartPage(), 1);
  // A reset, a page and a reset again: each value reads back as written.
  TElement* t = ElementWithId(*d, u"t");
  for (Integer page : {-1, 3, -1, 2, 0, -1}) {
    t->SetStartPage(page);
    EXPECT_EQ(t->StartPage(), page);
  }
  EXPECT_TRUE(ElementWithId(*d, u"b")->PseudoElements().Contains(pcBefore));
  EXPECT_FALSE(ElementWithId(*d, u"a")->PseudoElements().Contains(pcBefore));
  EXPECT_NE(ElementWithId(*d, u"b")->SelfFlow(), nullptr);
}
