// Tables across pages, through the paging pass on the Cairo back end's print
// canvas: the rows each page shows against chromium's PDF of the same page
// (tests/fixtures/render/table_pages.txt from tools/golden/table_pages.py), a
// row taller than a page split and continued, the header repeated, break
// avoidance, and bad tables that must still end with every row printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/metacanvasdx.h"
#include "cairo_page.h"
#include "draw/metalist.h"
#include "render/document.h"
#include "render/tables/tableelement.h"
#include "rtl/sysutils.h"

namespace {

// What one page shows of one table: body rows First .. Last (-1 for none),
// whether the header is there and the last row split.
struct TTablePageRows {
  Integer Page;
  std::string Id;
  Integer First = -1, Last = -1;
  bool Header = false, Split = false;
};

class TablePages : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCairoPage(); }
  static void TearDownTestSuite() { FinalizeBackends(); }

  // Html paged on A4 with 15 px margins; the rows of every table per page.
  std::unique_ptr<THtDocument> Page(const String& Html, const String& Css = String()) {
    auto d = std::make_unique<THtDocument>(THtCanvasDX::ClassInfo().PrintCanvasClass());
    d->Styles->Parse(u"body{margin:0;font:14px 'DejaVu Sans'} p{margin:0} " + Css);
    d->Parse(Html);
    Rows.clear();
    THtDocument* doc = d.get();
    // Read when the table paints, after the page's layout and before the table
    // moves on.
    d->BeforeElementDraw = [this, doc](TObject*, TElement* E) {
      auto* t = dynamic_cast<TTableElement*>(E);
      if (!t) return;
      for (const TTablePageRows& r : Rows)
        if (r.Page == doc->Page && r.Id == ToUTF8(t->GetAttribute(u"id"))) return;
      TTablePageRows r{doc->Page, ToUTF8(t->GetAttribute(u"id"))};
      if (t->BodyOnPage()) {
        r.First = t->FFirstRow;
        r.Last = std::min(t->FLastRow, t->BodyCount() - 1);
        r.Split = !t->FLastRowComplete;
      }
      r.Header = t->HeaderOnPage();
      if (r.First >= 0 || r.Header) Rows.push_back(r);
    };
    d->GeneratePagesForPrint(0, 0, false, 0);
    d->BeforeElementDraw = nullptr;
    return d;
  }
  // The recorded strings of every page, joined by blanks.
  static std::string AllText(THtDocument& D) {
    std::string out;
    for (Integer i = 0; i < D.Surface->PageCount(); ++i)
      if (auto* p = dynamic_cast<THtPageMeta*>(D.Surface->GetPage(i)))
        for (Integer k = 0; k < p->Meta->Count(); ++k)
          if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(k))) out += ToUTF8(t->Text) + ' ';
    return out;
  }
  // Each of Words once in Text, in order.
  static void ExpectEachOnceInOrder(const std::string& Text, const std::vector<std::string>& Words) {
    size_t at = 0;
    for (const std::string& w : Words) {
      const size_t f = Text.find(w + ' ', at);
      ASSERT_NE(f, std::string::npos) << w;
      EXPECT_EQ(Text.find(w + ' ', f + 1), std::string::npos) << w;
      at = f + w.size();
    }
  }
  static String RowsOf(const char16_t* Prefix, Integer N, const char16_t* Extra = u"") {
    String h;
    for (Integer i = 0; i < N; ++i) h += u"<tr><td>" + String(Prefix) + IntToStr(i) + String(Extra) + u"</td></tr>";
    return h;
  }
  // Lines Prefix0 .. Prefix(N-1), for one cell.
  static String LinesOf(const char16_t* Prefix, Integer N) {
    String h;
    for (Integer i = 0; i < N; ++i) h += String(Prefix) + IntToStr(i) + u"<br>";
    return h;
  }
  std::vector<TTablePageRows> Rows;
};

TEST_F(TablePages, RowsPerPageAsChromium) {
  auto d = Page(UTF8ToString(ReadFileBytes("tests/fixtures/render/table_pages.html")));
  std::istringstream in(ReadFileBytes("tests/fixtures/render/table_pages.txt"));
  std::vector<TTablePageRows> want;
  for (TTablePageRows r; in >> r.Page >> r.Id >> r.First >> r.Last >> r.Header;) want.push_back(r);
  ASSERT_GT(want.size(), 10u);
  EXPECT_EQ(d->Surface->PageCount(), want.back().Page + 1);
  ASSERT_EQ(Rows.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(want[i].Page) + " " + want[i].Id);
    EXPECT_EQ(Rows[i].Page, want[i].Page);
    EXPECT_EQ(Rows[i].Id, want[i].Id);
    EXPECT_NEAR(Rows[i].First, want[i].First, 1);
    EXPECT_NEAR(Rows[i].Last, want[i].Last, 1);
    EXPECT_EQ(Rows[i].Header, want[i].Header);
  }
  // The row taller than a page is split on every page but its last.
  std::vector<bool> split;
  for (const TTablePageRows& r : Rows)
    if (r.Id == "t3") split.push_back(r.Split);
  EXPECT_EQ(split, (std::vector<bool>{true, true, false}));
  // Every line of it once, in order; every row of the long table once.
  const std::string all = AllText(*d);
  std::vector<std::string> lines, ends;
  for (Integer i = 0; i < 90; ++i) lines.push_back("t3r0 line " + std::to_string(i));
  ExpectEachOnceInOrder(all, lines);
  for (Integer i = 0; i < 300; ++i) ends.push_back("t1r" + std::to_string(i) + " end");
  ExpectEachOnceInOrder(all, ends);
}

// What a table may ask of the pass: every page takes part of a row, so the pass
// ends with every row printed once and what follows the table printed too.
TEST_F(TablePages, BadTablesEndWithEveryRowPrinted) {
  String lines;
  for (Integer i = 0; i < 80; ++i) lines += u"line<br>";
  struct TCase {
    const char* What;
    String Html, Css;
    const char* Prefix;
    Integer Rows;
    // Rows printed inside the page's view (else only what follows is checked).
    bool InView = true;
  } cases[] = {
      {"an avoid table taller than a page on an empty page",
       u"<table style='page-break-inside:avoid'>" + RowsOf(u"r", 120) + u"</table>", u"", "r", 120},
      {"an avoid table taller than a page after content",
       u"<p>before</p><table style='page-break-inside:avoid'>" + RowsOf(u"r", 120) + u"</table>", u"", "r", 120},
      {"avoid on every row and group", u"<table><tbody>" + RowsOf(u"r", 150) + u"</tbody></table>",
       u"tr,tbody{page-break-inside:avoid}", "r", 150},
      {"a header taller than a page", u"<table><thead><tr><th>" + lines + lines + u"</th></tr></thead>" +
                                          RowsOf(u"r", 60) + u"</table>",
       u"", "r", 60},
      {"a header row of two cells avoiding breaks, taller than a page",
       u"<table><thead><tr style='page-break-inside:avoid'><th>" + lines + lines + u"</th><th>" + lines + lines +
           u"</th></tr></thead>" + RowsOf(u"r", 20) + u"</table>",
       u"", "r", 20},
      {"a header and an avoid row that fit no page together",
       u"<table><thead><tr><th>" + lines.substr(0, 8 * 50) + u"</th></tr></thead><tr style='page-break-inside:avoid'><td>" +
           lines.substr(0, 8 * 40) +
           u"</td></tr>" + RowsOf(u"s", 3) + u"</table>",
       u"", "s", 3},
      // Repeated on every page, such a header left its first row no room there.
      {"a header row of a height taller than a page",
       u"<table><thead><tr style='height:3000px'><th>h</th></tr></thead>" + RowsOf(u"r", 5) + u"</table>", u"", "r",
       5},
      {"a header row leaving less room than a line",
       u"<table><thead><tr style='height:1085px'><th>h</th></tr></thead>" + RowsOf(u"r", 5) + u"</table>", u"", "r",
       5},
      {"rows of huge, zero and negative heights",
       u"<table><tr style='height:5000px'><td>r0</td></tr><tr style='height:0'><td>r1</td></tr>"
       u"<tr style='height:-40px'><td>r2</td></tr><tr style='height:1e9px'><td>r3</td></tr></table>",
       u"", "r", 4},
      // The nested row waited for a page without the header, which came back on
      // every page.
      {"a header above a nested table whose row avoids breaks and is taller than a page",
       u"<table><thead><tr><th>h</th></tr></thead><tr><td>w</td><td><table><tr style='page-break-inside:avoid'><td>" +
           lines + lines + u"</td></tr></table></td></tr>" + RowsOf(u"r", 3) + u"</table>",
       u"", "r", 3},
      // A cell done on an earlier page of its split row started over on the
      // next; cells ending on different pages took turns, so the row ended only
      // where both did (a line a page below such padding: thousands of pages).
      {"cells whose padding is taller than a page, ending on different pages",
       u"<table cellspacing=15 cellpadding=600><tr><td>" + LinesOf(u"p", 20) + u"</td><td>" + LinesOf(u"q", 27) +
           u"</td></tr></table>",
       u"", "p", 20},
      {"a row span over the whole table", u"<table><tr><td rowspan=400>span</td><td>r0</td></tr>" +
                                              RowsOf(u"q", 200) + u"</table>",
       u"", "q", 200},
      // Outside the page's view, the cell's block still moves on page by page.
      {"a block in a cell past the page's right edge",
       u"<table style='margin-left:900px'><tr><td><div>" + lines + lines + u"</div></td></tr>" + RowsOf(u"w", 5) +
           u"</table>",
       u"", "w", 5, false},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto d = Page(u"<p>start</p>" + c.Html + u"<p>after</p>", c.Css);
    EXPECT_LE(d->Surface->PageCount(), 60);
    EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
    const std::string all = AllText(*d);
    std::vector<std::string> words;
    for (Integer i = 0; i < c.Rows && c.InView; ++i) words.push_back(c.Prefix + std::to_string(i));
    words.push_back("after");
    ExpectEachOnceInOrder(all, words);
  }
  // Such a header on the page the table starts on: printed there once, the rows
  // follow on the next page.
  auto d = Page(u"<table id=t><thead><tr style='height:1085px'><th>h</th></tr></thead>" + RowsOf(u"r", 5) +
                u"</table><p>after</p>");
  EXPECT_EQ(d->Surface->PageCount(), 2);
  ExpectEachOnceInOrder(AllText(*d), {"h", "r0", "r4", "after"});
}

// A header row filling the page puts the body row's cell, and the table nested
// in it, below the page bottom: the nested table's row was cut to the page
// bottom above its own top, a negative height.
TEST_F(TablePages, RowsStartingBelowThePageBottomKeepNoNegativeHeight) {
  auto d = Page(u"<table><thead><tr style='height:1100px'></tr></thead><tr><td><table id=in><tr><td>"
                u"<div style='height:150px'>m</div></td></tr></table></td></tr></table><p>after</p>");
  EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
  EXPECT_NE(AllText(*d).find("after "), std::string::npos);
  Integer tables = 0;
  for (THtNode* n = d.get(); n; n = n->NextNode())
    if (auto* t = dynamic_cast<TTableElement*>(n)) {
      ++tables;
      for (Integer i = 0; i < t->RowCount; ++i) {
        const TRectF& o = t->Row(i)->Box().OuterRect;
        EXPECT_TRUE(std::isfinite(o.Top) && o.Bottom >= o.Top) << ToUTF8(t->GetAttribute(u"id")) << " row " << i;
      }
    }
  EXPECT_EQ(tables, 2);
}

// Every line of every cell prints once, on some page, in order: a cell ending
// in a block taller than the page (its row cut at the page bottom lifted the
// centred content above the page), a cell that ends on the first page of a row
// split over two (it printed again on the second), and rows grown by a cell
// spanning them (their content went below the page bottom).
TEST_F(TablePages, EveryLineOfACellPrintsOnce) {
  const auto wordsOf = [](const std::string& Prefix, Integer N) {
    std::vector<std::string> w;
    for (Integer i = 0; i < N; ++i) w.push_back(Prefix + std::to_string(i));
    return w;
  };
  const String lines = LinesOf(u"l", 80);
  const std::vector<std::string> numbered = wordsOf("l", 80);
  const String tall = u"<div style='height:1500px'>x</div>";
  struct TCase {
    const char* What;
    String Cells;
    std::vector<std::string> Beside{};  // the words of other cells, in order
    String Open = u"<table>";           // the table's tag, and a header repeated on every page
  } cases[] = {
      {"a cell ending in a tall block", u"<td>" + tall + u"</td>"},
      {"a cell ending in a tall paragraph", u"<td><p style='height:1500px'>x</p></td>"},
      {"bottom-aligned", u"<td style='vertical-align:bottom'>" + tall + u"</td>"},
      {"with padding", u"<td style='padding:40px'>" + tall + u"</td>"},
      {"beside a short cell", u"<td>a</td><td>" + tall + u"</td>", {"a"}},
      {"a short cell beside a split one", u"<td>x</td><td>" + lines + u"</td>", numbered},
      {"a tall block beside a split cell", u"<td>" + tall + u"</td><td>" + lines + u"</td>", numbered},
      {"the split cell first", u"<td>" + lines + u"</td><td>x</td>", numbered},
      // The span's height grew the row of z past the page bottom, and pushed
      // the row of w below it.
      {"rows grown by a cell spanning them",
       u"<td rowspan=2>" + tall + u"</td><td>y</td></tr><tr><td>z</td></tr><tr><td>w</td><td>v</td>", {"y", "z", "w", "v"}},
      {"bottom-aligned in rows grown by a span",
       u"<td rowspan=3>" + tall + u"</td><td>y</td></tr><tr><td style='vertical-align:bottom'>z</td></tr><tr><td>w</td></tr>"
       u"<tr><td>u</td></tr>",
       {"y", "z", "w", "u"}},
      // Below a header the page's last row was taken from the wrong rows.
      {"rows grown by a span below a header",
       u"<td rowspan=2>" + tall + u"</td><td>y</td></tr><tr><td>z</td></tr><tr><td>w</td><td>v</td>", {"y", "z", "w", "v"},
       u"<table><thead><tr><th>head</th></tr></thead>"},
      // Ending the page before the row of z, pushed off, gave the rows left
      // larger shares of the span: the row of z was pushed off in turn.
      {"rows pushed off by a span shared over fewer rows",
       u"<td></td></tr><tr><td rowspan=3>" + tall + u"</td></tr><tr><td>" + LinesOf(u"b", 34) + u"z</td></tr><tr>",
       {"z"}, u"<table cellpadding=13>"},
      // The row of z, with no cell of its own, was pushed down with the span
      // starting in it, past the page bottom.
      {"a span starting in a pushed row, nested",
       u"<td><table cellpadding=27><tr><td></td></tr><tr><td rowspan=3><p style='margin:412px 0'>x</p></td></tr>"
       u"<tr><td rowspan=3>" + LinesOf(u"b", 37) + u"z</td></tr><tr></tr></table></td>",
       {"z"}, u"<table cellpadding=18>"},
      // A cell's given height was taken as its height: the row stayed short, so
      // the page ended the cell's lines past the page bottom.
      {"a cell lower than its lines below a span",
       u"<td rowspan=2 style='height:200px'>x</td></tr><tr><td style='height:50px'>" + lines + u"</td>", numbered},
      // Rows were fitted to the page without the spacing above the first row:
      // the last line of each page fell below the page bottom.
      {"a long cell below a wide spacing", u"<td>x<br>" + LinesOf(u"b", 200) + u"</td>", wordsOf("b", 200),
       u"<table cellspacing=60>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto d = Page(u"<p>start</p>" + c.Open + u"<tr>" + c.Cells + u"</tr></table><p>after</p>");
    EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
    const std::string all = AllText(*d);
    ExpectEachOnceInOrder(all, {"start", "x", "after"});
    // Cells side by side each keep their own order.
    std::vector<std::string> words{"start"};
    words.insert(words.end(), c.Beside.begin(), c.Beside.end());
    words.push_back("after");
    ExpectEachOnceInOrder(all, words);
  }
  // A repeated header row is laid out anew on every page and prints there.
  auto d = Page(u"<table><thead><tr><th>head</th></tr></thead><tr><td>x</td><td>" + lines + lines + u"</td></tr></table>");
  ASSERT_GT(d->Surface->PageCount(), 2);
  for (Integer i = 0; i < d->Surface->PageCount(); ++i) {
    auto* p = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(i));
    ASSERT_NE(p, nullptr);
    std::string first;
    for (Integer k = 0; k < p->Meta->Count() && first.empty(); ++k)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(k))) first = ToUTF8(Trim(t->Text));
    EXPECT_EQ(first, "head") << "page " << i;
  }
}

// A caption goes with the table's first page only: a row that avoids breaks and
// fits a page, but not below the caption, starts the next page (it was laid out
// below the caption again on every page up to the page limit), and the rows of
// later pages come without the caption.
TEST_F(TablePages, CaptionsGoWithTheFirstPageOnly) {
  String lines;
  for (Integer i = 0; i < 56; ++i) lines += u"line<br>";
  auto d = Page(u"<table id=t><caption>cap</caption><tr style='page-break-inside:avoid'><td>" + lines + u"end</td></tr>" +
                RowsOf(u"s", 3) + u"</table><p>after</p>");
  EXPECT_LE(d->Surface->PageCount(), 4);
  EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
  ExpectEachOnceInOrder(AllText(*d), {"cap", "end", "s0", "s1", "s2", "after"});
  auto l = Page(u"<table id=l><caption>cap</caption>" + RowsOf(u"r", 150) + u"</table>");
  ASSERT_GT(l->Surface->PageCount(), 2);
  ExpectEachOnceInOrder(AllText(*l), {"cap", "r0", "r149"});
}

TEST_F(TablePages, BreakAvoidanceMovesTablesAndGroups) {
  // 40 lines of text leave less than the table needs: it starts the next page.
  String before;
  for (Integer i = 0; i < 40; ++i) before += u"<p>text</p>";
  Page(before + u"<table id=a style='page-break-inside:avoid'>" + RowsOf(u"r", 30) + u"</table>");
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0].Page, 1);
  EXPECT_EQ(Rows[0].First, 0);
  EXPECT_EQ(Rows[0].Last, 29);
  // A group that avoids breaks starts the next page when its part here is short.
  Page(u"<table id=b><tbody>" + RowsOf(u"r", 38) + u"</tbody><tbody style='page-break-inside:avoid'>" +
       RowsOf(u"g", 10) + u"</tbody></table>");
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_EQ(Rows[0].Last, 37);
  EXPECT_EQ(Rows[1].First, 38);
  EXPECT_EQ(Rows[1].Last, 47);
}

// Red fills recorded on a page: their top and bottom edges.
std::vector<std::pair<Single, Single>> RedFills(THtDocument& D, Integer Page) {
  std::vector<std::pair<Single, Single>> out;
  if (auto* p = dynamic_cast<THtPageMeta*>(D.Surface->GetPage(Page)))
    for (Integer k = 0; k < p->Meta->Count(); ++k)
      if (auto* r = dynamic_cast<THtMetaRectRec*>(p->Meta->GetRec(k)); r && r->Brush && (r->Brush->Color() & 0xFFFFFF) == 0xFF0000)
        out.emplace_back(r->Y, r->Y + r->h);
  return out;
}

// A cell spanning three rows whose last row is split over a page break shows
// its background on the next page too, down to the end of that row there.
TEST_F(TablePages, CellsSpanningIntoAPageArePaintedThere) {
  String lines1, lines2;
  for (Integer i = 0; i < 40; ++i) lines1 += u"one" + IntToStr(i) + u"<br>", lines2 += u"two" + IntToStr(i) + u"<br>";
  auto d = Page(u"<table id=s><tr><td rowspan=3 style='background:#ff0000'>span</td><td>a0</td></tr><tr><td>" + lines1 +
                u"</td></tr><tr><td>" + lines2 + u"</td></tr></table>");
  ASSERT_EQ(d->Surface->PageCount(), 2);
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_TRUE(Rows[0].Split);
  EXPECT_EQ(Rows[1].First, 2);
  const auto first = RedFills(*d, 0), second = RedFills(*d, 1);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // Page one: from the table's top to the page bottom; page two: the rest of
  // the split row, at the top of the page.
  EXPECT_GT(first[0].second - first[0].first, 900);
  EXPECT_LT(second[0].first, 40);
  EXPECT_GT(second[0].second - second[0].first, 100);
  // Neither page shows the cell's rows only: no fill reaches past the page.
  EXPECT_LE(first[0].second, d->PageHeightPixels);
}

// A block in a cell of a row split over pages, taller than the cell's part on
// the page, goes on over the next pages: its background shows there down to
// its end (it showed on the first page only), and what follows the table
// comes below it.
TEST_F(TablePages, TallBlocksInASplitRowGoOnOverThePages) {
  const String lines = LinesOf(u"l", 80), long_ = LinesOf(u"l", 150);
  struct TCase {
    const char* What;
    String Cells;
    Single Height;  // the red block's height over all pages
  } cases[] = {
      {"beside a split cell", u"<td><div style='background:#ff0000;height:1500px'>x</div></td><td>" + lines + u"</td>",
       1500},
      {"after text, with padding", u"<td style='padding:20px'>y<div style='background:#ff0000;height:1500px'>x</div></td><td>" +
       lines + u"</td>", 1500},
      {"over three pages", u"<td><div style='background:#ff0000;height:2600px'>x</div></td><td>" + long_ + u"</td>", 2600},
      {"far taller than the split cell", u"<td><div style='background:#ff0000;height:1900px'>x</div></td><td>" + lines +
       u"</td>", 1900},
      {"the split cell first", u"<td>" + lines + u"</td><td><div style='background:#ff0000;height:1500px'>x</div></td>",
       1500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto d = Page(u"<table><tr>" + c.Cells + u"</tr></table><p>after</p>");
    Single red = 0, bottom = 0;
    Integer last = -1;
    for (Integer i = 0; i < d->Surface->PageCount(); ++i)
      for (const auto& [top, end] : RedFills(*d, i)) {
        red += end - top;
        bottom = end;
        last = i;
        EXPECT_LE(end, d->PageHeightPixels) << "page " << i;
      }
    EXPECT_NEAR(red, c.Height, 2);
    ExpectEachOnceInOrder(AllText(*d), {"x", "after"});
    // The split cell's lines go on at the top of each later page, not centred
    // in the row the block makes taller.
    for (Integer i = 1; i < d->Surface->PageCount(); ++i)
      if (auto* p = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(i)))
        for (Integer k = 0; k < p->Meta->Count(); ++k)
          if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(k)); t && !Trim(t->Text).empty()) {
            EXPECT_LT(t->R.Top, 40) << "page " << i;
            break;
          }
    // What follows the table starts below the block's end, on its last page.
    EXPECT_EQ(last, d->Surface->PageCount() - 1);
    auto* p = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(last));
    bool after = false;
    if (!p || last != d->Surface->PageCount() - 1) continue;
    for (Integer k = 0; k < p->Meta->Count(); ++k)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(k)); t && Trim(t->Text) == u"after") {
        after = true;
        EXPECT_GE(t->R.Top, bottom);
      }
    EXPECT_TRUE(after);
  }
}

// A cell's words keep their blanks however often the cell is laid out.
TEST_F(TablePages, CellsLaidOutAgainKeepTheirBlanks) {
  auto d = std::make_unique<THtDocument>(THtCanvasDX::ClassInfo().PrintCanvasClass());
  d->Styles->Parse(u"body{margin:0;font:14px 'DejaVu Sans'}");
  d->Parse(u"<table><tr><td>aa bb</td></tr></table>");
  const auto lastLeft = [&] {
    for (THtNode* n = d.get(); n; n = n->NextNode())
      if (auto* c = dynamic_cast<TTableCell*>(n)) return c->SelfFlow()->LastBlock->Left;
    return Single(-1);
  };
  d->CalcSize(800, 600);
  const Single x = lastLeft();
  EXPECT_GT(x, 20);
  d->CalcSize(700, 600);
  d->CalcSize(800, 600);
  EXPECT_EQ(lastLeft(), x);
}

}  // namespace
