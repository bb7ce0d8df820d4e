// Pages parsed, laid out and painted on the default (Cairo) canvas: the text, list
// markers and inline boxes land where the layout put them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/metacanvasdx.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/hyphenation.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"
#include "vcl/graphics.h"
#include "cairo_page.h"

namespace {

struct TPage {
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<TBitmap> Bmp;

  // RGB of a pixel (opaque pages: the premultiplied bytes are the colour).
  Cardinal Rgb(Integer X, Integer Y) const {
    const Byte* p = Bmp->ScanLine(Y) + 4 * X;
    return Cardinal(p[2]) << 16 | Cardinal(p[1]) << 8 | p[0];
  }
  bool Dark(Integer X, Integer Y) const {
    const Cardinal c = Rgb(X, Y);
    return ((c >> 16) & 255) < 128 && ((c >> 8) & 255) < 128 && (c & 255) < 128;
  }
  // Dark pixels in [X0, X1) x [Y0, Y1).
  Integer Ink(Integer X0, Integer Y0, Integer X1, Integer Y1) const {
    Integer n = 0;
    for (Integer y = std::max(Y0, 0); y < std::min(Y1, Bmp->Height()); ++y)
      for (Integer x = std::max(X0, 0); x < std::min(X1, Bmp->Width()); ++x) n += Dark(x, y);
    return n;
  }
  TElement* ById(const String& Id) {
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id) return e;
    return nullptr;
  }
  // The border box of an element in document coordinates.
  TRectF Box(const String& Id) {
    TElement* e = ById(Id);
    EXPECT_TRUE(e) << ToUTF8(Id);
    if (!e) return {};
    const TRectF b = e->BorderRect();
    const Single l = e->GetRealLeft(), t = e->GetRealTop();
    return {l + b.Left, t + b.Top, l + b.Right, t + b.Bottom};
  }
};

class PagePaint : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCairoPage(); }
  // The back end's fonts go before the process-wide font caches do at the end.
  static void TearDownTestSuite() { FinalizeBackends(); }
  // Parsed and drawn into W x H; Draw lays the page out itself (no CalcSize
  // before it).
  static TPage Paint(const String& Html, Integer W = 320, Integer H = 200,
                     const std::function<void(THtDocument&)>& Setup = {}) {
    TPage p;
    p.Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
    p.Doc->Styles->Parse(u"body{margin:8px;font:16px 'DejaVu Sans'}");
    p.Doc->Parse(Html);
    if (Setup) Setup(*p.Doc);
    p.Bmp = std::make_unique<TBitmap>();
    p.Bmp->SetPixelFormat(pf32bit);
    p.Bmp->SetSize(W, H);
    const TRect all{0, 0, W, H};
    p.Doc->Draw(&p.Bmp->Canvas(), all, all, 0, 0, 0);
    if (const char* dir = getenv("PAGEPAINT_PNG"))
      p.Bmp->Canvas().SaveToPNG(UTF8ToString(std::string(dir) + "/pagepaint.png"));
    return p;
  }
};

TEST_F(PagePaint, TextIsDrawnInsideItsBoxAfterTheLayoutThePaintAskedFor) {
  TPage p = Paint(u"<p id=p style='margin:0'>Hello world</p>");
  EXPECT_FALSE(p.Doc->NeedRecalc);
  const TRectF b = p.Box(u"p");
  ASSERT_GT(b.Bottom - b.Top, 10);
  const Integer inside = p.Ink(Integer(b.Left), Integer(b.Top), Integer(b.Right), Integer(b.Bottom));
  EXPECT_GT(inside, 100) << "the words' glyphs";
  EXPECT_EQ(p.Ink(0, 0, 320, 200), inside) << "no ink outside the paragraph";
}

// Painting offers the words to the spell-check handler and underlines the
// rejected ones in red, under that word only.
TEST_F(PagePaint, RejectedWordsAreUnderlinedWhenPainted) {
  for (bool reject : {false, true}) {
    TPage p = Paint(u"<p id=p style='margin:0'>Hello wrold again</p>", 320, 200, [&](THtDocument& D) {
      D.SpellChecking = true;
      D.OnSpellCheck = [&](TElement*, const String& Word) { return !reject || Word != u"wrold"; };
    });
    const TRectF b = p.Box(u"p");
    Integer red = 0, minX = 320, maxX = 0;
    for (Integer y = 0; y < 200; ++y)
      for (Integer x = 0; x < 320; ++x) {
        const Cardinal c = p.Rgb(x, y);
        if ((c >> 16 & 255) > 180 && (c >> 8 & 255) < 120 && (c & 255) < 120) {
          ++red;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
      }
    EXPECT_TRUE(p.ById(u"p")->Flags.Contains(efSpellChecked));
    if (!reject) {
      EXPECT_EQ(red, 0);
      continue;
    }
    EXPECT_GT(red, 10);
    // "wrold" starts after "Hello " (about 50 px) and ends before "again".
    EXPECT_GT(minX, Integer(b.Left) + 40);
    EXPECT_LT(maxX, Integer(b.Left) + 110);
  }
}

// A word cut by hyphenation shows its hyphen right after the part left on the line.
TEST_F(PagePaint, HyphenatedWordsEndTheirLineWithAHyphen) {
  THtLanguage::GetLanguage(u"x-paint")->AddHyphenation(u"hyphenation", {3, 7, 8});
  TPage p = Paint(u"<p id=p lang=x-paint style='margin:0;width:70px;hyphens:auto'>a hyphenation</p>");
  THtLineBlock* cut = nullptr;
  for (THtLineBlock* b = p.ById(u"p")->SelfFlow()->FirstBlock; b; b = b->NextBlock)
    if (b->Flags.Contains(trfHyphen)) cut = b;
  ASSERT_TRUE(cut);
  const TRectF box = p.Box(u"p");
  const TRectF r = cut->R();
  const Integer x = Integer(std::ceil(box.Left + r.Right)), top = Integer(box.Top + r.Top), bottom = Integer(box.Top + r.Bottom);
  EXPECT_GT(p.Ink(x, top, x + 12, bottom), 0) << "the hyphen";
  EXPECT_EQ(p.Ink(x + 12, top, 320, bottom), 0);
}

TEST_F(PagePaint, ListMarkersSitLeftOfTheFirstLine) {
  struct Case {
    const char* Name;
    const char16_t* Html;
    Integer MinInk, MaxInk;   // dark pixels left of the item's content box
    Integer MinWidth;         // columns the marker's ink spans
  } cases[] = {
      {"disc", u"<ul><li id=i>Item</li></ul>", 8, 30, 4},
      {"square", u"<ul style='list-style:square'><li id=i>Item</li></ul>", 20, 30, 5},
      {"none", u"<ul style='list-style:none'><li id=i>Item</li></ul>", 0, 0, 0},
      {"decimal from start=7", u"<ol start=7><li id=i>Item</li></ol>", 20, 200, 9},
      {"upper roman", u"<ol style='list-style:upper-roman'><li>a</li><li>b</li><li id=i>Item</li></ol>", 30, 300, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPage p = Paint(c.Html);
    const TRectF b = p.Box(u"i");
    const Integer top = Integer(b.Top), bottom = Integer(b.Top) + 19, right = Integer(b.Left) - 1;
    const Integer ink = p.Ink(0, top, right, bottom);
    EXPECT_GE(ink, c.MinInk);
    EXPECT_LE(ink, c.MaxInk);
    Integer first = -1, last = -1;
    for (Integer x = 0; x < right; ++x)
      if (p.Ink(x, top, x + 1, bottom) > 0) last = x, first = first < 0 ? x : first;
    if (c.MinWidth > 0) {
      EXPECT_GE(last - first + 1, c.MinWidth);
      EXPECT_GE(first, Integer(b.Left) - 40) << "beside the item, not at the page edge";
    }
    EXPECT_EQ(p.Ink(0, bottom + 1, right, 200), 0) << "only beside the first line";
  }
}

TEST_F(PagePaint, InlineBoxBackgroundAndBorderFrameTheirText) {
  // Chromium puts the span's border box 21 px high around 16-px DejaVu Sans (the
  // content area 19 px: ascent and descent in whole pixels), its top 2 px above
  // the line's top.
  TPage p = Paint(u"<p style='margin:0' id=p>ab <span id=s style='background:#ff0000;border:1px solid #0000ff'>"
                  u"&nbsp;&nbsp;&nbsp;&nbsp;</span> cd</p>");
  const TRectF line = p.Box(u"p");
  // The span starts after "ab " (about 25 px); find its red columns on the line's
  // middle row.
  const Integer mid = Integer(line.Top) + 9;
  Integer x0 = -1, x1 = -1;
  for (Integer x = 0; x < 320; ++x)
    if (p.Rgb(x, mid) == 0xFF0000) x1 = x, x0 = x0 < 0 ? x : x0;
  ASSERT_GE(x0, 0) << "the background is painted";
  EXPECT_GT(x1 - x0, 10);
  const Integer cx = (x0 + x1) / 2;
  Integer red = 0, blueTop = -1, blueBottom = -1;
  for (Integer y = 0; y < 40; ++y) {
    if (p.Rgb(cx, y) == 0xFF0000) ++red;
    if (p.Rgb(cx, y) == 0x0000FF) blueBottom = y, blueTop = blueTop < 0 ? y : blueTop;
  }
  EXPECT_NEAR(red, 19, 1) << "the content area's height";
  EXPECT_NEAR(blueBottom - blueTop + 1, 21, 1) << "the border box's height";
  EXPECT_NEAR(blueTop, Integer(line.Top) - 1, 1);
  EXPECT_EQ(p.Rgb(x0 - 1, mid), 0x0000FFu) << "left border";
}

// Where a click puts the caret, on a paragraph laid out for real: the centre of
// every word finds that word's block; below the last line, the last block at or
// left of the point; right of a line's end, that line's last word.
// Text inside a box of visibility hidden keeps its room and paints nothing
// (Sphinx's heading marks); with a hover rule showing it, it paints while the
// pointer is over the heading.
TEST_F(PagePaint, HiddenInlineTextPaintsNothingUntilHoverShowsIt) {
  const String body = u"<style>a{color:#000}</style><h1 id=h style='margin:0;font-size:24px'>Ab<a class=mark href='#h'>XYZ</a></h1>"
                      u"<p style='margin:0' id=p>cd <span class=mark>efgh</span> ij</p>";
  TPage shown = Paint(body);
  TPage p = Paint(u"<style>.mark{visibility:hidden} h1:hover>.mark{visibility:visible}</style>" + body);
  const TRectF h = p.Box(u"h"), para = p.Box(u"p");
  const auto ink = [](const TPage& P, const TRectF& R) {
    return P.Ink(Integer(R.Left), Integer(R.Top), Integer(R.Right), Integer(R.Bottom));
  };
  const auto columns = [](const TPage& P, const TRectF& R) {  // first and last inked column
    Integer first = -1, last = -1;
    for (Integer x = Integer(R.Left); x < Integer(R.Right); ++x)
      if (P.Ink(x, Integer(R.Top), x + 1, Integer(R.Bottom)) > 0) last = x, first = first < 0 ? x : first;
    return std::pair{first, last};
  };
  EXPECT_EQ(p.Box(u"p"), shown.Box(u"p")) << "the hidden text keeps its room";
  EXPECT_LT(ink(p, h), ink(shown, h) - 50) << "no mark";
  EXPECT_LT(columns(p, h).second, columns(shown, h).second - 20);
  // The words on both sides of the hidden span are where they were.
  EXPECT_LT(ink(p, para), ink(shown, para) - 50);
  EXPECT_EQ(columns(p, para), columns(shown, para));
  // The pointer over the heading shows its mark.
  p.Doc->OnMouseMove(Integer(h.Left + 5), Integer((h.Top + h.Bottom) / 2), {});
  const TRect all{0, 0, 320, 200};
  p.Doc->Draw(&p.Bmp->Canvas(), all, all, 0, 0, 0);
  EXPECT_EQ(ink(p, h), ink(shown, h));
}

// The classic sidebar: a float pulled left by margin-left: -100% over a float of
// full width paints its content where it is laid out.
TEST_F(PagePaint, FloatWithNegativeMarginPaintsWhereItIsLaidOut) {
  TPage p = Paint(u"<div style='float:left;width:100%'><div style='margin-left:120px;height:60px'></div></div>"
                  u"<div id=side style='float:left;width:120px;margin-left:-100%'>"
                  u"<p id=t style='margin:0'>Contents</p><div id=bar style='height:10px;background:#000'></div></div>");
  const TRectF side = p.Box(u"side"), t = p.Box(u"t");
  EXPECT_NEAR(side.Left, 8, 0.5);
  EXPECT_GT(p.Ink(Integer(t.Left), Integer(t.Top), Integer(t.Right), Integer(t.Bottom)), 50) << "its text";
  EXPECT_EQ(p.Rgb(Integer(side.Left) + 60, Integer(p.Box(u"bar").Top) + 5), 0u) << "its child's background";
}

// A paged document paints its running footer in the bottom margin band where
// its insets place it (the page's size and margins set by hand).
TEST_F(PagePaint, RunningFooterPaintsWhereItsInsetsPlaceIt) {
  TPage p = Paint(u"<p style='margin:0'>x</p><div id=f style='position:running(footer);height:20px;width:50px;"
                  u"right:10px;bottom:0;background:#000'></div>",
                  320, 200, [](THtDocument& D) {
                    D.Paged = true;
                    D.PageWidthPixels = 320;
                    D.PageHeightPixels = 200;
                    D.PageMargins = {0, 0, 100, 0};
                    D.RecalcStyles();  // restyled as a paged document
                  });
  // Bottom band from y 100 to the page's end; the footer's bottom edge sits on it
  // (the page is not cleared: only what was painted is opaque).
  const auto opaque = [&p](Integer X0, Integer Y0, Integer X1, Integer Y1) {
    Integer n = 0;
    for (Integer y = Y0; y < Y1; ++y)
      for (Integer x = X0; x < X1; ++x) n += p.Bmp->ScanLine(y)[4 * x + 3] == 255 && p.Dark(x, y);
    return n;
  };
  EXPECT_EQ(opaque(260, 180, 310, 200), 50 * 20);
  EXPECT_EQ(opaque(0, 100, 320, 200), 50 * 20);
}

TEST_F(PagePaint, NearestLineBlockOnALaidOutParagraph) {
  TPage p = Paint(u"<p id=p style='margin:10px 20px;padding:5px;border:2px solid'>alpha beta gamma delta "
                  u"epsilon zeta</p>",
                  200, 200);
  TElement* e = p.ById(u"p");
  ASSERT_TRUE(e && e->SelfFlow());
  TFlow* f = e->SelfFlow();
  ASSERT_GE(f->LineCount(), 2);
  const TRectF in = e->InnerRect();
  const Single ox = e->GetRealLeft() + in.Left, oy = e->GetRealTop() + in.Top;
  Integer words = 0;
  THtLineBlock* lastWord = nullptr;
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
    if (b->Flags.Contains(trfSpace) || b->Flags.Contains(trfHidden) || !(b->LogicalWidth > 0)) continue;
    ++words;
    lastWord = b;
    EXPECT_EQ(e->GetNearestLineBlockAt(ox + b->Left + b->LogicalWidth / 2, oy + b->Top + b->LogicalHeight() / 2), b)
        << "word " << words;
    // Right of the line's end: its last block.
    if (!b->NextBlock || b->NextBlock->Line != b->Line ||
        (b->NextBlock->Flags.Contains(trfSpace) && (!b->NextBlock->NextBlock || b->NextBlock->NextBlock->Line != b->Line))) {
      THtLineBlock* got = e->GetNearestLineBlockAt(ox + 500, oy + b->Top + 2);
      ASSERT_TRUE(got);
      EXPECT_EQ(got->Line, b->Line);
    }
  }
  EXPECT_EQ(words, 6);
  // From the body down through the paragraph's own flow.
  THtLineBlock* first = f->FirstBlock;
  ASSERT_TRUE(p.Doc->BodyElement);
  EXPECT_EQ(p.Doc->BodyElement->GetNearestLineBlockAt(ox + first->Left + 3, oy + first->Top + 5), first);
  const TLineInfo* last = f->GetLine(f->LineCount() - 1);
  EXPECT_EQ(e->GetNearestLineBlockAt(ox + 500, oy + last->Y + last->Height + 40), lastWord) << "below, right";
  THtLineBlock* leftBelow = e->GetNearestLineBlockAt(ox + 1, oy + last->Y + last->Height + 40);
  ASSERT_TRUE(leftBelow);
  EXPECT_EQ(leftBelow->Line, lastWord->Line);
  EXPECT_LE(leftBelow->Left, 1) << "below, at the left: the line's first block";
}

// The runs of pixel rows holding a dark pixel (luma below 128): one per text
// line or dark rule, as the golden script finds them in chromium's screenshots.
std::vector<std::pair<Integer, Integer>> InkRuns(const TPage& P) {
  std::vector<std::pair<Integer, Integer>> runs;
  Integer start = -1;
  for (Integer y = 0; y <= P.Bmp->Height(); ++y) {
    bool ink = false;
    for (Integer x = 0; y < P.Bmp->Height() && x < P.Bmp->Width() && !ink; ++x) {
      const Cardinal c = P.Rgb(x, y);
      ink = ((c >> 16) & 255) * 0.299 + ((c >> 8) & 255) * 0.587 + (c & 255) * 0.114 < 128;
    }
    if (ink && start < 0) start = y;
    if (!ink && start >= 0) runs.push_back({start, y - 1}), start = -1;
  }
  return runs;
}

// The page with each "<table" up to the first "</table>" after it taken out.
std::string TablesOut(const std::string& Page) {
  std::string out;
  size_t at = 0;
  for (size_t i; (i = Page.find("<table", at)) != std::string::npos;) {
    out.append(Page, at, i - at);
    const size_t j = Page.find("</table>", i);
    at = j == std::string::npos ? Page.size() : j + 8;
  }
  return out.append(Page, at, std::string::npos);
}

// A page file painted as docprobe png paints it: W x H, scrolled down by Scroll.
TPage PaintFile(const std::string& Page, const std::string& Bytes, Integer W, Integer H, Integer Scroll) {
  TPage p;
  p.Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  p.Doc->ClientWidth = W;
  p.Doc->ClientHeight = H;
  p.Doc->DeviceWidth = W;
  String path = UTF8ToString(Page);
  if (path[0] != u'/') path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
  p.Doc->CurrentFile = path;
  p.Doc->Parse(AnsiToString(Bytes));
  p.Doc->CalcSize(W, H);
  p.Bmp = std::make_unique<TBitmap>();
  p.Bmp->SetPixelFormat(pf32bit);
  p.Bmp->SetSize(W, H);
  const TRect all{0, 0, W, H};
  p.Doc->Draw(&p.Bmp->Canvas(), all, all, 0, -Single(Scroll), 0);
  return p;
}

// Pages painted as docprobe png paints them, their ink rows beside chromium's
// (tests/fixtures/render/page_paint.txt, from tools/golden/page_paint.py): the
// share of chromium's text lines that ours matches within 2 px may not fall
// below what it was when the table was made. The misses are layout's (line
// heights of mixed fonts, tables), listed in the table's figures.
TEST_F(PagePaint, InkRowsFollowChromium) {
  std::ifstream table("tests/fixtures/render/page_paint.txt");
  ASSERT_TRUE(table) << "run from the source root";
  std::string line;
  Integer checked = 0;
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string name, page, psnr, runs;
    Integer w, h, scroll;
    double ae, share;
    if (!(in >> name >> page >> w >> h >> scroll >> psnr >> ae >> share >> runs)) continue;
    std::ifstream f(page, std::ios::binary);
    if (!f) continue;  // a package page that is not installed
    SCOPED_TRACE(name);
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    if (name.ends_with("-notables")) bytes = TablesOut(bytes);
    TPage p = PaintFile(page, bytes, w, h, scroll);
    std::vector<std::pair<Integer, Integer>> ref;
    std::istringstream rs(runs);
    for (std::string r; std::getline(rs, r, ',');) {
      const size_t dash = r.find('-');
      ref.push_back({std::stoi(r.substr(0, dash)), std::stoi(r.substr(dash + 1))});
    }
    const auto ours = InkRuns(p);
    Integer hit = 0;
    for (auto [t, b] : ref)
      for (auto [t2, b2] : ours)
        if (std::abs(t - t2) <= 2 && std::abs(b - b2) <= 2) {
          ++hit;
          break;
        }
    EXPECT_GE(hit + 0.5, share * Integer(ref.size())) << hit << " of " << ref.size() << " chromium ink rows";
    ++checked;
  }
  EXPECT_GE(checked, 3) << "the fixtures at least";
}

// Box fixtures painted as docprobe png paints them, each box's cell beside the
// chromium screenshot kept with the fixture (tests/fixtures/render/box_paint.txt
// and the pictures, from tools/golden/box_paint.py). A pixel is off when a
// channel differs by more than 8 %. Boxes without a departure in the table stay
// under 1 % of their cell; none may get worse than when the table was made.
TEST_F(PagePaint, BoxesFollowChromium) {
  std::ifstream table("tests/fixtures/render/box_paint.txt");
  ASSERT_TRUE(table) << "run from the source root";
  std::map<std::string, std::pair<TPage, cairo_surface_t*>> pages;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string page, box, why;
    Integer x, y, w, h;
    double share;
    ASSERT_TRUE(in >> page >> box >> x >> y >> w >> h >> share) << line;
    std::getline(in >> std::ws, why);
    SCOPED_TRACE(page + " " + box);
    auto it = pages.find(page);
    if (it == pages.end()) {
      const std::string html = "tests/fixtures/render/paint/" + page + ".html";
      std::ifstream f(html, std::ios::binary);
      ASSERT_TRUE(f) << html;
      std::string bytes(std::istreambuf_iterator<char>(f), {});
      cairo_surface_t* ref =
          cairo_image_surface_create_from_png(("tests/fixtures/render/paint/" + page + "-chromium.png").c_str());
      ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS);
      it = pages.emplace(page, std::make_pair(PaintFile(html, bytes, cairo_image_surface_get_width(ref),
                                                        cairo_image_surface_get_height(ref), 0),
                                              ref))
               .first;
    }
    const TPage& p = it->second.first;
    cairo_surface_t* ref = it->second.second;
    cairo_surface_flush(ref);
    const unsigned char* data = cairo_image_surface_get_data(ref);
    const int stride = cairo_image_surface_get_stride(ref);
    Integer off = 0;
    for (Integer yy = y; yy < y + h; ++yy)
      for (Integer xx = x; xx < x + w; ++xx) {
        const Cardinal a = p.Rgb(xx, yy);
        Cardinal b;
        std::memcpy(&b, data + yy * stride + 4 * xx, 4);
        for (Integer shift : {0, 8, 16})
          if (std::abs(Integer((a >> shift) & 255) - Integer((b >> shift) & 255)) > 0.08 * 255) {
            ++off;
            break;
          }
      }
    const double got = double(off) / double(w * h);
    if (why == "-") EXPECT_LT(got, 0.01);
    EXPECT_LE(got, share + 0.002) << why;
  }
  for (auto& [name, page] : pages) cairo_surface_destroy(page.second);
}

// Fixture pages recorded on the back end's recording canvas: saved, loaded and
// saved again they give the same bytes, and the loaded drawing paints what the
// recorded one paints (backgrounds tiled from images, shadows, gradient strokes
// of SVG shapes).
TEST_F(PagePaint, RecordedFixturePagesSaveAndLoadAsTheyPaint) {
  const char* const files[] = {"tests/fixtures/render/paint/boxes.html",  "tests/fixtures/render/paint/boxes3.html",
                               "tests/fixtures/render/paint/boxes4.html", "tests/fixtures/render/paint/boxes5.html",
                               "tests/fixtures/svg/rsvg/paintservers.svg"};
  const Integer W = 640, H = 360;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    std::ifstream f(file, std::ios::binary);
    ASSERT_TRUE(f) << "run from the source root";
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    if (std::string(file).ends_with(".svg")) bytes = "<body style='margin:0'>" + bytes;
    THtDocument doc(&THtMetaCanvasDX::ClassInfo());
    doc.Parse(UTF8ToString(bytes));
    doc.DoubleBuffered = false;
    doc.CalcSize(W, H);
    auto* canvas = static_cast<THtMetaCanvas*>(doc.Surface.get());
    doc.Draw(canvas, TRect{0, 0, W, H});
    std::unique_ptr<THtMetaList> meta(canvas->Meta());
    canvas->SetMeta(nullptr);
    ASSERT_TRUE(meta);
    const auto save = [](THtMetaList& L) {
      TBytesStream st;
      L.SavetoStream(&st);
      TBytes b = st.Bytes();
      b.resize(size_t(st.Size()));
      return b;
    };
    const TBytes first = save(*meta);
    THtMetaList loaded;
    TBytesStream in(first);
    loaded.LoadfromStream(&in, &THtCanvasDX::ClassInfo(), doc.FontCollection);
    ASSERT_EQ(loaded.Count(), meta->Count());
    EXPECT_EQ(save(loaded), first);

    // Both lists played on white bitmaps; a pixel is off past 10 % in a channel.
    TBitmap a, b;
    THtCanvasDX ca, cb;
    for (auto [bmp, c, list] : {std::tuple{&a, &ca, meta.get()}, std::tuple{&b, &cb, &loaded}}) {
      bmp->SetPixelFormat(pf32bit);
      bmp->SetSize(W, H);
      bmp->Canvas().SetBrushColor(clWhite);
      bmp->Canvas().FillRect({0, 0, W, H});
      THtCanvasScene scene;
      scene.Init(&bmp->Canvas(), {0, 0, W, H});
      c->BeginScene(scene);
      list->Play(c, 1);
      c->EndScene();
    }
    Integer off = 0;
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x) {
        const Byte* pa = a.ScanLine(y) + 4 * x;
        const Byte* pb = b.ScanLine(y) + 4 * x;
        for (int k = 0; k < 3; ++k)
          if (std::abs(int(pa[k]) - int(pb[k])) > 25) {
            ++off;
            break;
          }
      }
    EXPECT_LE(off, W * H / 1000);
  }
}

}  // namespace
