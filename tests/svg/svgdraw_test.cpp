#include "rtl/sysutils.h"
#include "svg_test_util.h"

namespace {

using SvgDraw = SvgTest;

constexpr Cardinal kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

TEST_F(SvgDraw, ShapesUnderTheViewBox) {
  // User units at half scale: the rect covers pixels 5..15, the circle is
  // centred at (30, 30) with radius 5.
  Load(u"<svg id=s width=50 height=50 viewBox=\"0 0 100 100\"><rect x=10 y=10 width=20 height=20 />"
       u"<circle cx=60 cy=60 r=10 fill=red /><path d=\"M0 80H100V100H0Z\" fill=blue /></svg>");
  auto* s = As<TSVGElement>("s");
  Place(s);
  PaintSvg(s, 50, 50);
  EXPECT_EQ(Pixel(10, 10), kBlack);
  EXPECT_EQ(Pixel(4, 4), kWhite);
  EXPECT_EQ(Pixel(30, 30), kRed);
  EXPECT_EQ(Pixel(25, 25), kWhite);
  EXPECT_EQ(Pixel(25, 45), kBlue);
  EXPECT_EQ(Pixel(25, 38), kWhite);
}

// Inside a picture display only hides: editors write "display:block" and
// "display:inline" on shapes alike.
TEST_F(SvgDraw, DisplayOtherThanNonePaints) {
  Load(u"<svg id=s width=60 height=20><rect x=0 width=20 height=20 fill=red style=display:block />"
       u"<rect x=20 width=20 height=20 fill=blue style=display:inline-block />"
       u"<rect x=40 width=20 height=20 fill=red style=display:none /></svg>");
  auto* s = As<TSVGElement>("s");
  Place(s);
  PaintSvg(s, 60, 20);
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(30, 10), kBlue);
  EXPECT_EQ(Pixel(50, 10), kWhite);
}

TEST_F(SvgDraw, ClipPathsAndUses) {
  Load(u"<svg id=s width=60 height=60><defs><clipPath id=c><rect width=20 height=60 /></clipPath>"
       u"<path id=dot d=\"M0 0H10V10H0Z\" fill=red /></defs>"
       u"<path d=\"M0 0H60V30H0Z\" fill=blue clip-path=url(#c) />"
       u"<use xlink:href=#dot x=40 y=40 /><use href=#dot x=20 y=40 /></svg>");
  auto* s = As<TSVGElement>("s");
  Place(s);
  PaintSvg(s, 60, 60);
  EXPECT_EQ(Pixel(10, 10), kBlue);
  EXPECT_EQ(Pixel(30, 10), kWhite);  // clipped away
  EXPECT_EQ(Pixel(45, 45), kRed);
  EXPECT_EQ(Pixel(25, 45), kWhite);  // a bare href is not read
  EXPECT_EQ(Pixel(5, 5), kBlue);     // defs content is not painted in place
}

// A target paints with what its use gives it where it has nothing of its own,
// and is hit where it paints: unfilled through a use with fill none.
TEST_F(SvgDraw, UsesLendTheirPaintToTheirTargets) {
  Load(u"<svg id=s width=60 height=30><defs><path id=sq d=\"M0 0H20V20H0Z\" />"
       u"<path id=own d=\"M0 0H4V4H0Z\" fill=blue /></defs>"
       u"<use id=a xlink:href=#sq x=5 y=5 fill=red /><use id=b xlink:href=#sq x=35 y=5 fill=none stroke=blue />"
       u"<use xlink:href=#own x=54 y=2 fill=red /></svg>");
  auto* s = As<TSVGElement>("s");
  Place(s);
  PaintSvg(s, 60, 30);
  EXPECT_EQ(Pixel(15, 15), kRed);
  EXPECT_EQ(Pixel(45, 15), kWhite);
  EXPECT_EQ(Pixel(56, 4), kBlue);
  auto* a = As<TSVGUseElement>("a");
  auto* b = As<TSVGUseElement>("b");
  EXPECT_TRUE(a->HitTestLineBlocks(15, 15, 0, 0, false, false));
  EXPECT_FALSE(b->HitTestLineBlocks(45, 15, 0, 0, false, false));
  EXPECT_TRUE(b->HitTestLineBlocks(35, 15, 0, 0, false, false));
}

// Uses that reach each other through groups, and references that multiply,
// end; so do uses of their own ancestors.
TEST_F(SvgDraw, UseCyclesEnd) {
  String laughs = u"<g id=l0><path d=\"M0 0H1V1H0Z\" /></g>";
  for (int i = 1; i <= 9; ++i) {
    laughs += u"<g id=l" + IntToStr(i) + u">";
    for (int k = 0; k < 10; ++k) laughs += u"<use xlink:href=#l" + IntToStr(i - 1) + u" />";
    laughs += u"</g>";
  }
  Load(u"<svg id=s width=20 height=20><g id=a><use xlink:href=#b /></g><g id=b><use xlink:href=#a />"
       u"<path d=\"M0 0H5V5H0Z\" fill=red /></g><g id=self><use xlink:href=#self /></g><defs>" +
       laughs + u"</defs><use xlink:href=#l9 /></svg>");
  auto* s = As<TSVGElement>("s");
  Place(s);
  PaintSvg(s, 20, 20);
  EXPECT_EQ(Pixel(2, 2), kRed);
  // So do their bounds.
  for (THtNode* n = s; n; n = n->NextNode())
    if (n->Is<TSVGBaseElement>()) static_cast<TSVGBaseElement*>(n)->GetBoundingClientRect();
}

}  // namespace
