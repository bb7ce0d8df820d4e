// Used widths and heights on the fixed-metrics canvas (5px per character at
// 10px): the width cases, the limits, the box sizings, replaced boxes and their
// ratio, flex items, boxes beside floats, the body filling the viewport and the
// min-content and max-content widths a box reports to its container.
#include <gtest/gtest.h>

#include <cmath>

#include "css/floatmap.h"
#include "render/svg/svgelements.h"
#include "render_test_util.h"

namespace {

class Sizes : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Comes before any page is loaded, since the replaced-box cases put svg elements in theirs.
    InitializeSVG();
  }
  // The sheet takes the margins and paddings off html and body, so the body's children have the
  // whole Width to divide: width:50% in a page 500 wide is 250.
  void Lay(const String& Body, Integer Width = 500, Integer Height = 100) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}");
    Doc->CalcSize(Width, Height);
  }
  Single BorderWidth(const char* Id) {
    const TRectF b = E(Id)->BorderRect();
    return b.Right - b.Left;
  }
  Single BorderHeight(const char* Id) {
    const TRectF b = E(Id)->BorderRect();
    return b.Bottom - b.Top;
  }
};

// Ten 50px atoms: max-content 500, min-content 50.
const char16_t* kTenAtoms =
    u"<b style='display:inline-block;width:50px;height:5px'></b><b style='display:inline-block;width:50px;height:5px'></b>"
    u"<b style='display:inline-block;width:50px;height:5px'></b><b style='display:inline-block;width:50px;height:5px'></b>"
    u"<b style='display:inline-block;width:50px;height:5px'></b><b style='display:inline-block;width:50px;height:5px'></b>"
    u"<b style='display:inline-block;width:50px;height:5px'></b><b style='display:inline-block;width:50px;height:5px'></b>"
    u"<b style='display:inline-block;width:50px;height:5px'></b><b style='display:inline-block;width:50px;height:5px'></b>";

TEST_F(Sizes, WidthCases) {
  struct Case {
    const char* name;
    String body;
    // The room the page offers. Shrink-to-fit takes it, but no less than the min-content and no
    // more than the max-content: with 50 and 500 for the ten atoms, a room of 300 gives 300, 30
    // gives 50 and 800 gives 500.
    Integer width;
    // The content width, without paddings and borders: a border box of 100 with 10px paddings and
    // 2px borders leaves 100 - 20 - 4 = 76, and a padding box of 100 with the same paddings 100 -
    // 20 = 80.
    Single inner;
  } cases[] = {
      {"percent of a known width is given", u"<div id=x style='width:50%'></div>", 500, 250},
      {"percent of a shrinking box is auto",
       u"<div style='display:inline-block'><div id=x style='width:50%'>abcd</div></div>", 500, 20},
      {"border-box takes borders and paddings off",
       u"<div id=x style='box-sizing:border-box;width:100px;padding:10px;border:2px solid'></div>", 500, 76},
      {"border-box with auto width fills", u"<div id=x style='box-sizing:border-box;padding:10px;margin:5px'></div>",
       500, 470},
      {"padding-box takes paddings off", u"<div id=x style='box-sizing:padding-box;width:100px;padding:10px'></div>",
       500, 80},
      {"min wins over max", u"<div id=x style='min-width:200px;max-width:100px'></div>", 500, 200},
      {"border-box limits measure the border box",
       u"<div id=x style='box-sizing:border-box;max-width:100px;padding:10px'></div>", 500, 80},
      {"insets between left and right",
       u"<div style='position:relative;width:300px;height:50px'><div id=x style='position:absolute;left:10px;right:10px'></div></div>",
       500, 280},
      {"shrink-to-fit takes the room", String(u"<div id=x style='display:inline-block'>") + kTenAtoms + u"</div>", 300,
       300},
      {"shrink-to-fit never below min-content", String(u"<div id=x style='display:inline-block'>") + kTenAtoms + u"</div>",
       30, 50},
      {"shrink-to-fit up to max-content", String(u"<div id=x style='float:left'>") + kTenAtoms + u"</div>", 800, 500},
      {"flex row item takes its max-content", u"<div style='display:flex'><div id=x>abc de</div></div>", 500, 30},
      {"flex column item fills", u"<div style='display:flex;flex-direction:column'><div id=x style='margin:0 10px'>abc</div></div>",
       500, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.body, c.width);
    ASSERT_NE(E("x"), nullptr);
    EXPECT_NEAR(E("x")->Box().InnerWidth, c.inner, 0.01);
  }
}

// A box that makes its own formatting context is narrowed by the container's
// floats over its band; a plain block keeps the full width (its lines wrap).
TEST_F(Sizes, OwnFormattingContextSitsBesideFloats) {
  Lay(u"<div id=c style='width:500px'><div id=own style='overflow:hidden;padding:0 5px'></div><div id=plain></div></div>");
  TElement* c = E("c");
  // The bands are entered in the container's float map by hand, so the page needs no floats: from
  // 0 to 50 down, 100 are taken at the left and 30 at the right.
  c->GetFloatMap()->Left->AddBand(0, 50, 100, nullptr);
  c->GetFloatMap()->Right->AddBand(0, 50, 30, nullptr);
  TElement* own = E("own");
  // ResolveWidth is asked again for a box placed by hand, and the top of OuterRect decides which
  // floats lie beside it. At 0 the bands leave 500 - 100 - 30 = 370, less 2 * 5 of padding for the
  // content.
  own->WritableBox().OuterRect = {0, 0, 0, 0};
  EXPECT_NEAR(own->ResolveWidth(500), 370, 0.01);
  EXPECT_NEAR(own->Box().InnerWidth, 360, 0.01);
  own->WritableBox().OuterRect = {0, 60, 0, 60};  // below the floats
  EXPECT_NEAR(own->ResolveWidth(500), 500, 0.01);
  TElement* plain = E("plain");
  plain->WritableBox().OuterRect = {0, 0, 0, 0};
  EXPECT_NEAR(plain->ResolveWidth(500), 500, 0.01);
}

TEST_F(Sizes, Heights) {
  struct Case {
    const char* name;
    String body;
    // Borders and paddings count: 30 + 2 * 5 = 40 for the given height. A border box of 4 can't
    // hold its paddings, so the content stops at 0 and 10 remain. The insets are measured in the
    // parent's padding box, 200 + 2 * 10 = 220, which leaves 220 - 20 - 30 = 170.
    Single height;  // border box
  } cases[] = {
      {"given", u"<div id=x style='height:30px;padding:5px'></div>", 40},
      {"border-box", u"<div id=x style='box-sizing:border-box;height:30px;padding:5px;border:1px solid'></div>", 30},
      {"border-box never negative", u"<div id=x style='box-sizing:border-box;height:4px;padding:5px'></div>", 10},
      {"min wins over max", u"<div id=x style='min-height:40px;max-height:20px'></div>", 40},
      {"percent of an auto height is auto", u"<div><div id=x style='height:50%'>a</div></div>", 12},
      {"percent of a given height",
       u"<div style='height:200px'><div id=x style='height:50%'></div></div>", 100},
      {"between top and bottom insets",
       u"<div style='position:relative;height:200px;padding:10px'><div id=x "
       u"style='position:absolute;top:20px;bottom:30px;padding:5px;border:1px solid'></div></div>",
       170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.body);
    ASSERT_NE(E("x"), nullptr);
    EXPECT_NEAR(BorderHeight("x"), c.height, 0.01);
  }
}

// The body fills the viewport and grows with content taller than it.
TEST_F(Sizes, BodyFillsTheHtmlElement) {
  auto bodyHeight = [&] { return Doc->BodyElement->Box().OuterRect.Bottom - Doc->BodyElement->Box().OuterRect.Top; };
  Lay(u"<div style='height:20px'></div>", 500, 300);
  EXPECT_NEAR(bodyHeight(), 300, 0.01) << "viewport";
  // The html element's paddings and the body's margins come off.
  Load(u"<!DOCTYPE html><html><body><div style='height:20px'></div></body></html>",
       u"html{margin:0;padding:10px}body{margin:5px;border:1px solid}");
  // The page was loaded without Lay, whose sheet would clear these margins and paddings, so the
  // layout has to be asked for here. Of the 300 the html element's paddings take 2 * 10.
  Doc->CalcSize(500, 300);
  EXPECT_NEAR(bodyHeight(), 280, 0.01);
  EXPECT_EQ(Doc->DocumentHeight, 300);
  Lay(u"<div style='height:900px'></div>", 500, 300);
  EXPECT_NEAR(bodyHeight(), 900, 0.01) << "taller content";
}

// Replaced boxes: the intrinsic size, a given side carrying the ratio over, the
// limits keeping it, and zero sizes giving zero instead of a division by zero.
TEST_F(Sizes, ReplacedBoxesKeepTheirRatio) {
  struct Case {
    const char* name;
    String body;
    // Where the svg has a viewBox alone, 400 by 200 is a ratio of 2, so a width capped at 100
    // gives a height of 50 and a height capped at 20 a width of 40. Where it has both attributes,
    // a limit on the width leaves the height as given: 100 by 200.
    Single w, h;  // content box
  } cases[] = {
      {"intrinsic", u"<svg id=x width=400 height=200 style='display:block'></svg>", 400, 200},
      {"max-width keeps the ratio", u"<svg id=x viewBox='0 0 400 200' style='display:block;max-width:100px'></svg>", 100, 50},
      {"max-width against a given height", u"<svg id=x width=400 height=200 style='display:block;max-width:100px'></svg>", 100, 200},
      {"max-height keeps the ratio", u"<svg id=x viewBox='0 0 400 200' style='display:block;max-height:20px'></svg>", 40, 20},
      {"given width carries the ratio", u"<svg id=x viewBox='0 0 40 20' style='display:block;width:100px'></svg>", 100, 50},
      {"given height carries the ratio", u"<svg id=x viewBox='0 0 40 20' style='display:block;height:100px'></svg>", 200, 100},
      {"min-width beats the intrinsic width", u"<svg id=x width=40 height=20 style='display:block;min-width:60px'></svg>", 60, 20},
      {"zero intrinsic size", u"<svg id=x width=0 height=0 style='display:block;width:50px'></svg>", 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.body);
    ASSERT_NE(E("x"), nullptr);
    EXPECT_NEAR(E("x")->Box().InnerWidth, c.w, 0.01);
    EXPECT_NEAR(E("x")->Box().InnerHeight, c.h, 0.01);
  }
}

// What a box reports to its container: min-width raises its min-content, a
// fixed width is its max-content, max-width caps it.
TEST_F(Sizes, MinAndMaxContentFollowTheLimits) {
  // A character is 5px wide, so "ab" measures 10 and "abcdefghij", which has no place to break,
  // 50. The limits therefore decide the numbers below: 10 is raised to 120, and 50 is cut to 30.
  Lay(u"<div id=min style='display:inline-block;min-width:120px'>ab</div>"
      u"<div id=fixed style='display:inline-block;width:100px'>ab</div>"
      u"<div id=cap style='display:inline-block;max-width:30px'>abcdefghij</div>");
  EXPECT_NEAR(E("min")->MinContentWidth(), 120, 0.01);
  EXPECT_NEAR(E("min")->MaxContentWidth(), 120, 0.01);
  EXPECT_NEAR(E("fixed")->MaxContentWidth(), 100, 0.01);
  EXPECT_NEAR(E("cap")->MaxContentWidth(), 30, 0.01);
  EXPECT_NEAR(BorderWidth("cap"), 30, 0.01) << "the cap wins over the min-content";
}

// Hostile lengths end in finite boxes.
TEST_F(Sizes, HostileLengthsStayFinite) {
  // 1e40 is beyond a 32-bit float and would become infinite if taken as it is. The percentages of
  // b are taken of a width that is already huge, so 300% makes it larger still.
  Lay(u"<div id=a style='width:1000000000px;margin-left:-1000000000px'><div id=b style='width:300%;padding:50%'>"
      u"<div id=c style='width:-5px;min-width:1e40px'></div></div></div>"
      u"<svg id=d width=1e30 height=0 style='display:block;max-height:0'></svg>"
      u"<div id=e style='position:absolute;top:1e9px;bottom:1e9px'></div>");
  for (const char* id : {"a", "b", "c", "d", "e"}) {
    TElement* x = E(id);
    ASSERT_NE(x, nullptr) << id;
    for (Single v : {x->Box().InnerWidth, x->Box().InnerHeight, x->Box().OuterRect.Left, x->Box().OuterRect.Right,
                     x->Box().OuterRect.Bottom})
      EXPECT_TRUE(std::isfinite(v)) << id;
    EXPECT_GE(x->Box().InnerWidth, 0) << id;
    // The insets of e ask for 1e9 from the top and from the bottom of a page 100 high, so what
    // remains between them is below zero and has to end at 0.
    EXPECT_GE(x->Box().InnerHeight, 0) << id;
  }
}

// An item is a direct child of a flex container that has a box and is in its flow: absolute
// positioning takes b out, and display:none takes out c. The container f is not an item itself, as
// its parent, the body, is a plain block.
TEST_F(Sizes, FlexItemsAreTheChildrenOfFlexContainers) {
  Lay(u"<div id=f style='display:flex'><div id=a></div><div id=b style='position:absolute'></div>"
      u"<div id=c style='display:none'></div></div><div style='display:inline-flex'><span id=d></span></div>");
  EXPECT_TRUE(E("a")->IsFlexItem());
  EXPECT_FALSE(E("b")->IsFlexItem());
  EXPECT_FALSE(E("c")->IsFlexItem());
  // inline-flex makes items as flex does, and an inline element such as this span counts as well.
  EXPECT_TRUE(E("d")->IsFlexItem());
  EXPECT_FALSE(E("f")->IsFlexItem());
}

}  // namespace
