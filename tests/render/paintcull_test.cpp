// Painting a band of a long page walks only what can reach the band, and paints
// exactly the pixels the whole page has there: boxes whose ink leaves their line
// (shadows, outlines, relative offsets, transforms, overflowing content, floats,
// absolute boxes) still show in bands they reach.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cairo_page.h"
#include "render/document.h"
#include "render/flow.h"
#include "vcl/graphics.h"

namespace {

const char16_t* const kPaintSheet =
    u"body{margin:8px;font:14px 'DejaVu Sans'}"
    u".c{display:inline-block;width:60px;height:40px;border:1px solid #888;position:relative}"
    u".s{position:absolute;right:2px;bottom:2px;color:navy}"
    u".shadow{box-shadow:0 45px 6px #c00}"
    u".outline{outline:6px solid #00c;outline-offset:20px}"
    u".moved{top:90px;background:#0a0}"
    u".turned{transform:rotate(30deg) translate(0,60px);background:#a0a}"
    u".tall div{height:160px;width:20px;background:#f80}"
    u".float{float:right;width:30px;height:260px;background:#088}"
    u".far{position:absolute;left:40px;top:700px;width:50px;height:20px;background:#333}"
    u".spanbg{background:#ff0}";

// A grid of cells with the unusual ones scattered through it.
String PaintGridPage() {
  String h = u"<div class=far></div>";
  for (int i = 0; i < 240; ++i) {
    String cls = u"c";
    switch (i) {
      case 30: cls += u" shadow"; break;
      case 55: cls += u" outline"; break;
      case 80: cls += u" moved"; break;
      case 105: cls += u" turned"; break;
      case 130: cls += u" tall"; break;
      default: break;
    }
    if (i == 150) h += u"<span class=float></span>";
    if (i == 170) h += u"<span class=spanbg>marked words</span> ";
    h += u"<span class='" + cls + u"'>g" + IntToStr(i) + u"<b class=s>*</b>" + (i == 130 ? u"<div></div>" : u"") +
         u"</span> ";
  }
  return h;
}

class PaintCull : public CairoPageTest {
 protected:
  static constexpr Integer W = 400;
  void Load(const String& Css = String()) {
    H = LayOut(kPaintSheet + Css, PaintGridPage(), W, 600) + 20;
    Doc->BeforeElementDraw = [this](TObject*, TElement*) { ++Visited; };
  }
  // Rows Y to Y + Height of the page, as a view scrolled to Y paints them.
  std::unique_ptr<TBitmap> Paint(Integer Y, Integer Height) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(W, Height);
    Visited = 0;
    const TRect r{0, 0, W, Height};
    Doc->Draw(&b->Canvas(), r, r, 0, Single(-Y), 0);
    return b;
  }
  // The cell numbered N and its top on the page.
  TElement* Cell(Integer N, Integer& Top) {
    TElement* e = nullptr;
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* el = dynamic_cast<TElement*>(n); el && el->GetInnerText() == u"g" + IntToStr(N) + u"*") e = el;
    if (e) Top = Integer(e->GetRealTop() + e->BorderRect().Top);
    return e;
  }
  Integer H = 0;
  Integer Visited = 0;
};

TEST_F(PaintCull, BandsPaintWhatTheWholePageHasThere) {
  Load();
  ASSERT_GT(H, 900) << "a page several bands tall";
  auto whole = Paint(0, H);
  const Integer all = Visited;
  Integer fewest = all;
  for (Integer y = 0; y < H; y += 47) {
    const Integer y1 = std::min(H, y + 61);
    auto band = Paint(y, y1 - y);
    fewest = std::min(fewest, Visited);
    Integer differing = 0;
    for (Integer r = y; r < y1; ++r)
      differing += std::memcmp(band->ScanLine(r - y), whole->ScanLine(r), size_t(4 * W)) != 0;
    EXPECT_EQ(differing, 0) << "rows of the band " << y << ".." << y1 << " differ from the whole page";
  }
  EXPECT_LT(fewest * 4, all) << "a band visits a fraction of the page's elements";
}

TEST_F(PaintCull, RestyleAndRelayoutAreSeenByTheNextPaint) {
  Load();
  Paint(0, 60);
  // A box far down the page gets a shadow that reaches the top band.
  Integer top = 0;
  TElement* e = Cell(200, top);
  ASSERT_TRUE(e);
  ASSERT_GT(top, 300);
  e->SetAttribute(u"style", u"box-shadow:0 -" + IntToStr(top - 10) + u"px 0 #00f");
  Doc->CalcStyle(Doc->Styles.get());
  auto after = Paint(0, 60);
  Integer blue = 0;
  for (Integer y = 0; y < 60; ++y)
    for (Integer x = 0; x < W; ++x) {
      const Byte* p = after->ScanLine(y) + 4 * x;
      blue += p[0] > 200 && p[1] < 60 && p[2] < 60;
    }
  EXPECT_GT(blue, 100) << "the new shadow shows in the top band";
}

// The frame after a hover that changes only colours keeps the index; one that
// changes what a box can reach (outline, size, shadow, visibility, transform,
// offset) rebuilds it. Either way every band paints what the whole page has there.
TEST_F(PaintCull, HoverKeepsTheIndexUnlessTheReachChanges) {
  struct {
    const char16_t* Rule;
    bool Keeps;
  } cases[] = {
      {u"background-color:#ddf", true},
      {u"color:#c00;border-color:#0c0", true},
      {u"outline:5px solid #c0c;outline-offset:60px", false},
      {u"height:90px", false},
      {u"box-shadow:0 -150px 0 #0cc", false},
      {u"visibility:hidden", false},
      {u"transform:translate(0,-100px)", false},
      {u"top:-120px", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Rule));
    Load(u".c:hover{" + String(c.Rule) + u"} .c:hover .s{color:#f0f}");
    Integer top = 0;
    TElement* cell = Cell(120, top);
    ASSERT_TRUE(cell);
    Paint(top, 40);
    const uint64_t stamp = PaintBoundsStamp(Doc.get());
    // The frame after the pointer entered: restyle, layout if asked for, paint.
    cell->MouseEnter(0, 0, {});
    Paint(top, 40);
    EXPECT_EQ(PaintBoundsStamp(Doc.get()) == stamp, c.Keeps);
    auto whole = Paint(0, H);
    for (Integer y = std::max(0, top - 200); y < top + 200; y += 11) {
      auto band = Paint(y, 45);
      Integer differing = 0;
      for (Integer r = y; r < y + 45 && r < H; ++r)
        differing += std::memcmp(band->ScanLine(r - y), whole->ScanLine(r), size_t(4 * W)) != 0;
      EXPECT_EQ(differing, 0) << "band at " << y;
    }
  }
}

// Layouts and restyles drop only the indexes of their own document: a page
// elsewhere (another panel, the toolbar) keeps its index while this one is
// laid out again, restyled or edited, and still paints as before.
TEST_F(PaintCull, ChangesInAnotherDocumentKeepTheIndex) {
  Load();
  auto whole = Paint(0, H);
  Integer top = 0;
  ASSERT_TRUE(Cell(120, top));
  Paint(top, 40);
  const uint64_t mine = PaintBoundsStamp(Doc.get());
  THtDocument other(&THtCanvasDX::ClassInfo());
  other.Styles->Parse(kPaintSheet);
  other.Parse(PaintGridPage());
  other.CalcSize(W, 600);
  TElement* far = nullptr;
  for (THtNode* n = &other; n && !far; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->HasClass(u"c")) far = e;
  ASSERT_TRUE(far);
  const uint64_t theirs = PaintBoundsStamp(&other);
  far->SetAttribute(u"style", u"box-shadow:0 -40px 0 #00f;height:70px");
  other.CalcStyle(other.Styles.get());
  other.CalcSize(W + 30, 600);
  far->Parent()->DeleteChild(far);
  EXPECT_NE(PaintBoundsStamp(&other), theirs);
  EXPECT_EQ(PaintBoundsStamp(Doc.get()), mine) << "this document's index is kept";
  auto band = Paint(top, 40);
  for (Integer r = 0; r < 40; ++r) EXPECT_EQ(std::memcmp(band->ScanLine(r), whole->ScanLine(top + r), size_t(4 * W)), 0);
  // A change here still drops it.
  Doc->CalcSize(W, 600);
  EXPECT_NE(PaintBoundsStamp(Doc.get()), mine);
}

// A restyle of an element no flow holds (here in a subtree not displayed)
// keeps the index; the same change on a displayed one drops it.
TEST_F(PaintCull, RestylesOfWhatNoFlowHoldsKeepTheIndex) {
  Load(u".tall div{display:none}");
  Integer top = 0;
  TElement* tall = Cell(130, top);
  TElement* shown = Cell(120, top);
  ASSERT_TRUE(tall && shown);
  TElement* hidden = nullptr;
  for (THtNode* c : tall->Children())
    if (auto* e = dynamic_cast<TElement*>(c); e && e->Tag() == u"div") hidden = e;
  ASSERT_TRUE(hidden);
  Paint(top, 40);
  const uint64_t stamp = PaintBoundsStamp(Doc.get());
  hidden->SetAttribute(u"style", u"box-shadow:0 -150px 0 #0cc");
  Doc->CalcStyle(Doc->Styles.get());
  EXPECT_EQ(PaintBoundsStamp(Doc.get()), stamp);
  shown->SetAttribute(u"style", u"box-shadow:0 -150px 0 #0cc");
  Doc->CalcStyle(Doc->Styles.get());
  EXPECT_NE(PaintBoundsStamp(Doc.get()), stamp);
}

}  // namespace
