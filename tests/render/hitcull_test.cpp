// The hover walk over flows of many blocks visits only the blocks that can be
// hit at the pointer's height, and finds what the whole walk finds at every
// point: boxes that reach away from their line (transforms, absolute and
// relative children, negative margins, overflowing content, floats, z-index,
// resize edges, svg outlines past their box, inline boxes over several lines)
// included.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "cairo_page.h"
#include "render/document.h"
#include "render/flow.h"
#include "render/hitcull.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

namespace {

const char16_t* const kSheet =
    u"body{margin:8px;font:14px 'DejaVu Sans'}"
    u".c{display:inline-block;width:60px;height:40px;border:1px solid #888;position:relative}"
    u".c:hover{background:#eef}"
    u".s{position:absolute;right:2px;bottom:2px;color:navy}"
    u".turned{transform:rotate(30deg) translate(0,60px)}"
    u".moved{top:50px}"
    u".drop{position:absolute;left:5px;top:120px;width:30px;height:30px;background:#0c0}"
    u".pulled{margin-top:-70px}"
    u".tall div{height:160px;width:20px;background:#f80}"
    u".clip{overflow:hidden}"
    u".scroll{overflow:auto}"
    u".float{float:right;width:30px;height:260px;background:#088}"
    u".over{z-index:3}"
    u".under{z-index:-1;position:absolute;top:-30px;width:50px;height:80px}"
    u".edge{resize:both;overflow:hidden}"
    u".block{width:120px;height:30px}"
    u".ghost{visibility:hidden}"
    u".ghost i{visibility:visible}"
    u".deaf{pointer-events:none}"
    u".pic{width:30px;height:20px}"
    u".nest{display:block;position:relative}"
    u".nest span{display:inline-block;width:40px;height:18px;border:1px solid #ccc}"
    u".far{position:absolute;left:40px;top:600px;width:50px;height:20px;background:#333}";

// The awkward cells of the grid: their place, classes and content.
struct TOddCell {
  int At;
  const char16_t* Classes;
  const char16_t* Inner;
};
const TOddCell kOdd[] = {
    {20, u" turned", u""},
    {33, u" moved", u""},
    {41, u"", u"<div class=drop></div>"},
    {57, u" pulled", u""},
    {64, u" tall", u"<div></div>"},
    {70, u" tall clip", u"<div></div>"},
    {77, u" tall scroll", u"<div></div>"},
    {90, u" over", u"<div class=under></div>"},
    {99, u" edge", u""},
    {110, u" ghost", u"<i>seen</i>"},
    {118, u" deaf", u""},
    // An outline reaching far below its 30 x 20 box.
    {125, u"", u"<svg class=pic viewBox='0 0 30 20'><g><path d='M0,0 L30,0 L30,90 L0,90 Z'/></g></svg>"},
};

// A grid of cells with the awkward ones among them, a float, an inline box over
// several lines and a nested block of many small boxes.
String GridPage() {
  String h = u"<div class=far></div>";
  const TOddCell* odd = std::begin(kOdd);
  for (int i = 0; i < 200; ++i) {
    const bool special = odd != std::end(kOdd) && odd->At == i;
    if (i == 150) h += u"<span class=float></span>";
    if (i == 160) h += u"<span class=wide>words of an inline box that runs over more than one line here</span> ";
    if (i == 180) {
      h += u"<div class=nest>";
      for (int k = 0; k < 90; ++k) h += u"<span>" + IntToStr(k) + u"</span>";
      h += u"</div>";
    }
    h += u"<span class='c" + String(special ? odd->Classes : u"") + u"'>g" + IntToStr(i) + u"<b class=s>*</b>" +
         (special ? odd->Inner : u"") + u"</span>";
    if (special) ++odd;
  }
  // A resize edge with nothing else within reach below it.
  return h + u"<div class='edge block'></div>";
}

class HitCull : public CairoPageTest {
 protected:
  static constexpr Integer W = 400;
  void SetUp() override {
    CairoPageTest::SetUp();
    InitializeSVG();
  }
  void TearDown() override {
    EnableHoverIndex(true);
    CairoPageTest::TearDown();
  }
  void Load() {
    H = LayOut(kSheet, GridPage(), W, 600) + 20;
    Bitmap.SetPixelFormat(pf32bit);
    Bitmap.SetSize(W, H);
    const TRect r{0, 0, W, H};
    Doc->Draw(&Bitmap.Canvas(), r, r, 0, 0, 0);
    // Hover restyles ask for repaints, which are not looked at here.
    Doc->OnRepaint = [](TObject*) {};
  }
  static std::string Name(TElement* E) {
    return E ? ToUTF8(E->Tag()) + "@" + std::to_string(reinterpret_cast<uintptr_t>(E)) : std::string("-");
  }
  // What the hover walk finds at (X, Y): the element under the pointer, the
  // cursor and the element whose resize edge is there.
  std::string Walk(Integer X, Integer Y) {
    Doc->Event->Target = nullptr;
    Doc->SizingElement = nullptr;
    Doc->Cursor = crDefault;
    Doc->MouseMove(X, Y, {}, false, THtDrawInfo{});
    return Name(Doc->Event->Target) + " " + std::to_string(Doc->Cursor) + " " + Name(Doc->SizingElement);
  }
  // The same through a pointer move, hover restyles and repaints included.
  std::string Move(Integer X, Integer Y) {
    Doc->OnMouseMove(X, Y, {});
    return Name(Doc->FHoverElement) + " " + std::to_string(Doc->Cursor) + " " + Name(Doc->SizingElement);
  }
  Integer H = 0;
  TBitmap Bitmap;  // the page painted once
};

TEST_F(HitCull, EveryPointFindsWhatTheWholeWalkFinds) {
  Load();
  ASSERT_GT(H, 700) << "a page of many lines";
  std::vector<TPoint> points;
  for (Integer y = 0; y < H; y += 3)
    for (Integer x = (y / 3) % 17; x < W; x += 19) points.push_back({x, y});
  Integer found = 0, edges = 0;
  for (const TPoint& p : points) {
    EnableHoverIndex(false);
    const std::string whole = Walk(p.X, p.Y);
    EnableHoverIndex(true);
    EXPECT_EQ(Walk(p.X, p.Y), whole) << "at " << p.X << "," << p.Y;
    found += whole.rfind("span@", 0) == 0;
    edges += whole.back() != '-';
  }
  EXPECT_GT(edges, 0) << "resize edges are met";
  EXPECT_GT(found, Integer(points.size()) / 4) << "the grid lies mostly over cells";
  // Pointer moves restyle the cells they enter and leave (dropping and building
  // the indexes again): walked whole and by the index in the same order, they
  // hover the same elements.
  std::vector<std::string> whole;
  EnableHoverIndex(false);
  for (size_t i = 0; i < points.size(); i += 101) whole.push_back(Move(points[i].X, points[i].Y));
  Doc->OnMouseMove(-10, -10, {});
  EnableHoverIndex(true);
  for (size_t i = 0, k = 0; i < points.size(); i += 101, ++k)
    EXPECT_EQ(Move(points[i].X, points[i].Y), whole[k]) << "at " << points[i].X << "," << points[i].Y;
}

TEST_F(HitCull, ALargeFlowIsWalkedOnlyNearThePointer) {
  Load();
  TFlow* f = Doc->BodyElement->SelfFlow();
  ASSERT_TRUE(f);
  std::vector<std::pair<size_t, size_t>> ranges;
  const std::vector<THtLineBlock*>* blocks = HoverBlocks(f, 300, ranges);
  ASSERT_TRUE(blocks);
  size_t walked = 0;
  for (auto [from, to] : ranges) walked += to - from;
  EXPECT_LT(walked * 4, blocks->size()) << "a few lines of cells and the boxes that reach everywhere";
  // Out of the index's reach: while dragging, the whole chain.
  Doc->DragElement = Doc->BodyElement;
  EXPECT_FALSE(HoverBlocks(f, 300, ranges));
  Doc->DragElement = nullptr;
}

TEST_F(HitCull, AnOutlineThatChangesShapeIsFoundWhereItIsNow) {
  Load();
  TSVGPathElement* path = nullptr;
  for (THtNode* n = Doc.get(); n; n = n->NextNode())
    if (auto* p = dynamic_cast<TSVGPathElement*>(n)) path = p;
  ASSERT_TRUE(path);
  auto* svg = static_cast<TElement*>(path->GetParent()->GetParent());
  // Below everything else on the page, where only a grown outline reaches.
  const Integer px = Integer(svg->GetRealLeft() + svg->Box().OuterRect.Left + 20),
                py = Integer(Doc->DocumentHeight) + 100;
  const std::string before = Move(px, py);
  path->SetAttribute(u"d", u"M0,0 L30,0 L30,3000 L0,3000 Z");
  EnableHoverIndex(false);
  const std::string whole = Move(px, py);
  EnableHoverIndex(true);
  Doc->OnMouseMove(-10, -10, {});
  EXPECT_EQ(Move(px, py), whole);
  EXPECT_EQ(whole.rfind("path@", 0), 0u) << "the grown outline is under the pointer now, not " << before;
  EXPECT_NE(before.rfind("path@", 0), 0u);
}

}  // namespace
