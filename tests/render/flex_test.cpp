// Flex layout on the fixed-metrics canvas (5px per character at 10px): the free
// space shared by grow, shrink and justify-content, minimums that leave the
// shrinking, wrapping, reverse directions, alignment across the line, column
// lines, spare cross space, and hostile values that must neither hang nor
// leave a NaN in any box.
#include <gtest/gtest.h>

#include <cmath>

#include "render/svg/svgelements.h"
#include "render_test_util.h"

namespace {

// The tests lay a snippet of markup out and compare the border boxes that come out with figures
// worked out by hand. Table-driven tests pair a body with a list of these boxes, send the body
// through Lay and hand the list to ExpectBoxes; the others read edges through Box. Lay must come
// before either check, because both look elements up by id in the document it has loaded. The
// stress tests at the end expect no particular figures: they pass when layout returns and
// AllFinite finds no infinity or NaN in the tree.
struct BoxCase {
  const char* Id;
  Single Left, Top, Width, Height;  // a negative height is not checked
};

class Flex : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    InitializeSVG();
  }
  // Margins and padding are reset so that a container directly in the body starts at 0,0, and the
  // 10px fixed font makes a character 5 px wide, which the expected figures rely on. Width also
  // matters to containers that declare none: the column cases expect 800 px wide items for this
  // reason.
  void Lay(const String& Body, Integer Width = 800, Integer Height = 600) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}div{min-height:0}");
    Doc->CalcSize(Width, Height);
  }
  // The border box of an element relative to its container's content origin.
  TRectF Box(const char* Id) {
    // A missing id records a failure and yields an empty rectangle, so the test goes on to its
    // other checks instead of reading through a null pointer.
    TElement* e = E(Id);
    EXPECT_NE(e, nullptr) << Id;
    return e ? e->Box().OuterRect : TRectF{};
  }
  void ExpectBoxes(const char* Name, std::initializer_list<BoxCase> Boxes) {
    for (const BoxCase& b : Boxes) {
      // An unknown id reads as an empty rectangle here. It shows up as a width mismatch, since the
      // widths expected in these tests are all above zero.
      const TRectF r = E(b.Id) ? E(b.Id)->Box().OuterRect : TRectF{};
      // The small tolerance is for widths that are no exact Single, such as 250 / 3 = 83.33, and
      // for sums of them.
      EXPECT_NEAR(r.Left, b.Left, 0.02) << Name << " " << b.Id << " left";
      EXPECT_NEAR(r.Top, b.Top, 0.02) << Name << " " << b.Id << " top";
      EXPECT_NEAR(r.Right - r.Left, b.Width, 0.02) << Name << " " << b.Id << " width";
      if (b.Height >= 0) EXPECT_NEAR(r.Bottom - r.Top, b.Height, 0.02) << Name << " " << b.Id << " height";
    }
  }
  // The walk's callback has no way to stop it, so a flag collects the result. Edges and inner
  // sizes are both tested, and isfinite turns down infinities as well as NaN.
  static bool AllFinite(TElement* Root) {
    bool ok = true;
    Walk(Root, [&](TElement* e) {
      for (Single v : {e->Box().OuterRect.Left, e->Box().OuterRect.Top, e->Box().OuterRect.Right,
                       e->Box().OuterRect.Bottom, e->Box().InnerWidth, e->Box().InnerHeight})
        if (!std::isfinite(v)) ok = false;
    });
    return ok;
  }
};

// The string ends with the container's closing tag, so a case adds only the opening one in front.
// The items ask for 300 px in total, more than the 250 px containers give, and their heights of
// 10, 20 and 30 tell the lines apart.
const char16_t* kThree =
    u"<div id=a style='flex-basis:100px;height:10px'></div><div id=b style='flex-basis:100px;height:20px'></div>"
    u"<div id=c style='flex-basis:100px;height:30px'></div></div>";

// An item held at its minimum leaves its share to the rest: three 100px items in 200 px overflow
// by 100; the 16 characters of the first stop it at 80, so the other two lose 40 each and end at
// 60. Shrinking goes by width: 120, 120 and 60 in 200 px lose 40, 40 and 20. Growing goes by
// factor: 200 px free at 1 to 3 adds 50 and 150, which leaves nothing for centring.
TEST_F(Flex, MainAxisCases) {
  struct Case {
    const char* Name;
    String Body;
    // An initializer_list only refers to its elements. The arrays behind these lists live as long
    // as cases because it is brace-initialised as an aggregate; a Case copied somewhere
    // longer-lived would be left pointing at nothing.
    std::initializer_list<BoxCase> Boxes;
  } cases[] = {
      {"nowrap shrinks each by a third of the overflow",
       String(u"<div style='display:flex;width:250px;align-items:flex-start'>") + kThree,
       {{"a", 0, 0, 250.f / 3, 10}, {"b", 250.f / 3, 0, 250.f / 3, 20}, {"c", 500.f / 3, 0, 250.f / 3, 30}}},
      {"wrap moves the third item to a second line",
       String(u"<div style='display:flex;width:250px;flex-wrap:wrap;align-items:flex-start'>") + kThree,
       {{"a", 0, 0, 100, 10}, {"b", 100, 0, 100, 20}, {"c", 0, 20, 100, 30}}},
      {"an item stopped at its min-content leaves the shrinking",
       u"<div style='display:flex;width:200px'><div id=a style='flex-basis:100px'>aaaaaaaaaaaaaaaa</div>"
       u"<div id=b style='flex-basis:100px'></div><div id=c style='flex-basis:100px'></div></div>",
       {{"a", 0, 0, 80, -1}, {"b", 80, 0, 60, -1}, {"c", 140, 0, 60, -1}}},
      {"space-between with one item keeps it at the start",
       u"<div style='display:flex;width:400px;justify-content:space-between'><div id=a style='width:100px'></div></div>",
       {{"a", 0, 0, 100, -1}}},
      {"space-around leaves equal space before, between and after",
       u"<div style='display:flex;width:400px;justify-content:space-around'><div id=a style='width:100px'></div>"
       u"<div id=b style='width:100px'></div></div>",
       {{"a", 200.f / 3, 0, 100, -1}, {"b", 200.f / 3 * 2 + 100, 0, 100, -1}}},
      {"space-between spreads the gaps",
       u"<div style='display:flex;width:400px;justify-content:space-between'><div id=a style='width:100px'></div>"
       u"<div id=b style='width:100px'></div><div id=c style='width:100px'></div></div>",
       {{"a", 0, 0, 100, -1}, {"b", 150, 0, 100, -1}, {"c", 300, 0, 100, -1}}},
      {"flex-end and center",
       u"<div style='display:flex;width:400px;justify-content:flex-end'><div id=a style='width:100px'></div></div>"
       u"<div style='display:flex;width:400px;justify-content:center'><div id=b style='width:100px'></div></div>",
       {{"a", 300, 0, 100, -1}, {"b", 150, 0, 100, -1}}},
      {"a growing item drops the justify-content offsets",
       u"<div style='display:flex;width:400px;justify-content:center'><div id=a style='width:100px;flex-grow:1'></div>"
       u"<div id=b style='width:100px;flex-grow:3'></div></div>",
       {{"a", 0, 0, 150, -1}, {"b", 150, 0, 250, -1}}},
      {"row-reverse packs at the end, last child first",
       u"<div style='display:flex;width:400px;flex-direction:row-reverse'><div id=a style='width:100px'></div>"
       u"<div id=b style='width:50px'></div></div>",
       {{"b", 250, 0, 50, -1}, {"a", 300, 0, 100, -1}}},
      {"row-reverse shrunk to fit starts at 0",
       u"<div style='display:flex;width:100px;flex-direction:row-reverse'><div id=a style='flex-basis:100px'></div>"
       u"<div id=b style='flex-basis:100px'></div></div>",
       {{"b", 0, 0, 50, -1}, {"a", 50, 0, 50, -1}}},
      {"no shrink overflows",
       u"<div style='display:flex;width:100px'><div id=a style='width:80px;flex-shrink:0'></div>"
       u"<div id=b style='width:80px;flex-shrink:0'></div></div>",
       {{"a", 0, 0, 80, -1}, {"b", 80, 0, 80, -1}}},
      {"items of a fixed width shrink by their share of the overflow",
       u"<div style='display:flex;width:200px'><div id=a style='width:120px'></div><div id=b style='width:120px'></div>"
       u"<div id=c style='width:60px'></div></div>",
       {{"a", 0, 0, 80, -1}, {"b", 80, 0, 80, -1}, {"c", 160, 0, 40, -1}}},
      {"items of a fixed width holding text shrink below that width",
       u"<div style='display:flex;width:200px'><div id=a style='width:120px'>aa aa</div>"
       u"<div id=b style='width:120px'>bb</div></div>",
       {{"a", 0, 0, 100, -1}, {"b", 100, 0, 100, -1}}},
      {"a fixed width smaller than the content is the item's least width",
       u"<div style='display:flex;width:100px'><div id=a style='width:60px'>aaaaaaaaaaaaaaaa</div>"
       u"<div id=b style='width:60px'>b</div></div>",
       {{"a", 0, 0, 60, -1}, {"b", 60, 0, 40, -1}}},
      {"text items take their max-content",
       u"<div style='display:flex;width:400px'><div id=a>abc de</div><div id=b>fgh</div></div>",
       {{"a", 0, 0, 30, -1}, {"b", 30, 0, 15, -1}}},
  };
  // Ids such as a and b repeat from row to row, which works because Lay loads a new page before
  // each comparison. The row's name goes into the failure text.
  for (const Case& c : cases) {
    Lay(c.Body);
    ExpectBoxes(c.Name, c.Boxes);
  }
}

// Spare cross space is split evenly between lines: in 100 px, lines of 10 and 0 get 45 each, so
// the second starts at 55 and its stretched item is 45 high. With wrap-reverse, lines of 10 and 20
// get 35 each; the first then spans 55 to 100 with its item at 90, the second 0 to 55 with its
// item at 35. Centring puts a 10 px item in a 40 px line at 15.
TEST_F(Flex, CrossAxisCases) {
  struct Case {
    const char* Name;
    String Body;
    std::initializer_list<BoxCase> Boxes;
  } cases[] = {
      {"stretch fills the line; a declared height stays",
       u"<div style='display:flex;width:400px'><div id=a style='width:10px;height:40px'></div>"
       u"<div id=b style='width:10px'></div><div id=c style='width:10px;height:20px'></div></div>",
       {{"a", 0, 0, 10, 40}, {"b", 10, 0, 10, 40}, {"c", 20, 0, 10, 20}}},
      {"align-items and align-self",
       u"<div style='display:flex;width:400px;align-items:center'><div id=a style='width:10px;height:40px'></div>"
       u"<div id=b style='width:10px;height:10px'></div><div id=c style='width:10px;height:10px;align-self:flex-end'></div>"
       u"<div id=d style='width:10px;height:10px;align-self:flex-start'></div>"
       u"<div id=e style='width:10px;align-self:stretch'></div></div>",
       {{"b", 10, 15, 10, 10}, {"c", 20, 30, 10, 10}, {"d", 30, 0, 10, 10}, {"e", 40, 0, 10, 40}}},
      {"spare height of a definite container goes to the lines",
       u"<div style='display:flex;flex-wrap:wrap;width:100px;height:100px'><div id=a style='width:60px;height:10px'></div>"
       u"<div id=b style='width:60px'></div></div>",
       {{"a", 0, 0, 60, 10}, {"b", 0, 55, 60, 45}}},
      {"wrap-reverse stacks the lines upwards, their items from the line's bottom",
       String(u"<div style='display:flex;width:250px;flex-wrap:wrap-reverse;align-items:flex-start'>") + kThree,
       {{"a", 0, 40, 100, 10}, {"b", 100, 30, 100, 20}, {"c", 0, 0, 100, 30}}},
      {"wrap-reverse in a definite height",
       u"<div style='display:flex;flex-wrap:wrap-reverse;width:100px;height:100px;align-items:flex-start'>"
       u"<div id=a style='width:60px;height:10px'></div><div id=b style='width:60px;height:20px'></div></div>",
       {{"a", 0, 90, 60, 10}, {"b", 0, 35, 60, 20}}},
      {"column stacks items and stretches them to the widest",
       u"<div style='display:flex;flex-direction:column;width:200px'><div id=a style='height:10px'></div>"
       u"<div id=b style='height:20px;width:50px'></div><div id=c style='height:5px;align-self:center;width:40px'></div></div>",
       {{"a", 0, 0, 200, 10}, {"b", 0, 10, 50, 20}, {"c", 80, 30, 40, 5}}},
      {"column grows in a definite height",
       u"<div style='display:flex;flex-direction:column;height:100px'><div id=a style='height:10px'></div>"
       u"<div id=b style='height:20px;flex-grow:1'></div></div>",
       {{"a", 0, 0, 800, 10}, {"b", 0, 10, 800, 90}}},
      {"column-reverse in a definite height",
       u"<div style='display:flex;flex-direction:column-reverse;height:100px'><div id=a style='height:10px'></div>"
       u"<div id=b style='height:20px'></div></div>",
       {{"b", 0, 70, 800, 20}, {"a", 0, 90, 800, 10}}},
  };
  // The column cases without a declared width take the 800 px that Lay passes by default, as their
  // expected widths show.
  for (const Case& c : cases) {
    Lay(c.Body);
    ExpectBoxes(c.Name, c.Boxes);
  }
}

// A row is as high as its highest item, a column as high as its items together: 30 and 50 give 50
// for the row, 30 and 40 give 70 for the column.
TEST_F(Flex, ContainerSizes) {
  Lay(u"<div id=f style='display:flex;width:300px'><div style='width:100px;height:30px'></div>"
      u"<div style='width:100px;height:50px'></div></div><div id=after style='height:5px'></div>"
      u"<div id=col style='display:flex;flex-direction:column'><div style='height:30px'></div>"
      u"<div style='height:40px'></div></div>");
  EXPECT_NEAR(Box("f").Bottom - Box("f").Top, 50, 0.01);
  // The next block starts exactly where the container ends, so the row's height has reached the
  // flow around it and not only its own box.
  EXPECT_NEAR(Box("after").Top, 50, 0.01);
  EXPECT_NEAR(Box("col").Bottom - Box("col").Top, 70, 0.01);
  // Laid out again at another width, the column's height follows its content.
  Doc->CalcSize(400, 600);
  EXPECT_NEAR(Box("col").Bottom - Box("col").Top, 70, 0.01);
}

// A flex item inside a flex item, and positioned children that are no items.
TEST_F(Flex, NestedAndPositioned) {
  // The inner container declares no width and takes that of its items, 30 + 20 = 50, so z begins
  // at 50. The absolutely positioned child sits at its own offsets from the outer container, which
  // is its positioned ancestor, and takes no room on the line.
  Lay(u"<div style='display:flex;width:400px;position:relative'><div id=inner style='display:flex'><div id=x style='width:30px'>a</div>"
      u"<div id=y style='width:20px'>b</div></div><div id=z style='width:10px'></div>"
      u"<div id=abs style='position:absolute;left:5px;top:6px;width:7px;height:8px'></div></div>");
  ExpectBoxes("nested", {{"inner", 0, 0, 50, -1}, {"x", 0, 0, 30, -1}, {"y", 30, 0, 20, -1}, {"z", 50, 0, 10, -1}});
  ExpectBoxes("positioned", {{"abs", 5, 6, 7, 8}});
  EXPECT_FALSE(E("abs")->IsFlexItem());
}

// Text straight inside a flex container is no item: the container keeps its
// lines, so the text is placed.
TEST_F(Flex, BareTextKeepsLines) {
  // No height is declared, so any height comes from the text being placed, and the b element can
  // only lie right of 0 if the text before it took up room.
  Lay(u"<div id=f style='display:flex;width:400px'>some text <b id=b style='width:10px'>x</b></div>");
  EXPECT_GT(Box("f").Bottom - Box("f").Top, 0);
  EXPECT_GT(Box("b").Left, 0);
}

// Text straight inside the container: an item of its own between the element
// items, its blanks at either end collapsed; blanks alone make no item.
TEST_F(Flex, BareTextMakesItems) {
  Lay(u"<div id=f style='display:flex;width:400px;align-items:flex-start'>ab cd<div id=x style='width:10px;"
      u"height:30px'></div> ef <div id=y style='width:10px;height:5px'></div>\n </div>");
  // At 5 px a character "ab cd" is 25 px wide, which puts x at 25; x ends at 35, "ef" takes 10
  // more and y lands at 45. The newline and blanks after y add nothing.
  ExpectBoxes("text items", {{"f", 0, 0, 400, 30}, {"x", 25, 0, 10, 30}, {"y", 45, 0, 10, 5}});
  TFlow* f = E("f")->SelfFlow();
  ASSERT_TRUE(f);
  std::string placed;
  // The container's own flow holds the words as blocks. Blanks are left out, and Start counts from
  // 1, hence the step back for substr. "cd" is expected at 15, three characters after the start.
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock)
    if (b->Flags.Contains(trfText) && !b->Flags.Contains(trfSpace) && b->E->IsText())
      placed += ToUTF8(static_cast<TTextElement*>(b->E)->Text().substr(size_t(b->Start - 1), size_t(b->Count))) + "@" +
                std::to_string(int(b->Left)) + "," + std::to_string(int(b->Top)) + " ";
  EXPECT_EQ(placed, "ab@0,0 cd@15,0 ef@35,0 ");
  // Text wider than the container shrinks to its longest word and wraps there.
  Lay(u"<div id=f style='display:flex;width:40px'>abcd efgh ijkl<div id=x style='width:10px;height:5px'></div></div>");
  // The text is 70 px on one line and its longest word 20, so in a 40 px container it can give way
  // and must break.
  EXPECT_GT(Box("f").Bottom - Box("f").Top, 20) << "the text wraps";
  // Text that may not wrap stays one line and keeps its width.
  Lay(u"<div id=f style='display:flex;width:40px;white-space:nowrap;align-items:flex-start'>abcd efgh ijkl"
      u"<div id=x style='width:10px;height:5px'></div></div>");
  EXPECT_LT(Box("f").Bottom - Box("f").Top, 20) << "one line";
  EXPECT_GT(Box("x").Left, 40) << "the text keeps its width";
}

// Load is called directly, since Lay would run a screen layout first; here the boxes come from
// GeneratePagesForPrint. Side by side the two items would share one top, so a difference of 10,
// the height of the first, shows that they are stacked.
TEST_F(Flex, PagedDocumentBreaksLines) {
  Load(u"<!DOCTYPE html><html><body><div style='display:flex;width:400px'><div id=a style='width:100px;height:10px'>"
       u"</div><div id=b style='width:100px;height:10px'></div></div></body></html>",
       u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}");
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  // As blocks: one under the other.
  EXPECT_NEAR(Box("b").Top - Box("a").Top, 10, 0.01);
}

TEST_F(Flex, HostileValuesEndAndStayFinite) {
  // The set mixes zero, negatives, words that a number parser may accept, and sizes at both ends
  // of Single's range. 3e38 still fits in a Single, but the sum of two of them does not, and 1e-30
  // is a tiny factor that is not zero.
  const char16_t* values[] = {u"0", u"-5", u"NaN", u"1e38", u"3e38", u"-1e38", u"1e-30", u"inf"};
  for (const char16_t* v : values) {
    const String x(v);
    String body = u"<div id=f style='display:flex;width:300px;flex-wrap:wrap;height:200px'>";
    // Six items put the value into grow, shrink, basis and minimum width at once, in a container
    // that wraps and has a definite height, so line breaking and the sharing of spare height meet
    // it too.
    for (int i = 0; i < 6; ++i)
      body += u"<div style='flex-grow:" + x + u";flex-shrink:" + x + u";flex-basis:" + x + u"px;min-width:" + x +
              u"px'>ab cd</div>";
    body += u"</div><div style='display:flex;flex-direction:column;height:50px'>";
    // The later flex-basis replaces the basis set by the shorthand, so the value is also tried as
    // a percentage of a definite column height.
    for (int i = 0; i < 4; ++i)
      body += u"<div style='flex:" + x + u";flex-basis:" + x + u"%;height:" + x + u"px'>ab</div>";
    body += u"</div>";
    Lay(body);
    EXPECT_TRUE(AllFinite(Doc.get())) << StringToUTF8(x);
  }
}

// The first container breaks into many lines: 18 items of 37 px fit in 700. The second keeps 3000
// items on one line that want 150000 px, and even their text, 5 px each, is far wider than 700, so
// the shrinking has to end with items at their minimum.
TEST_F(Flex, ThousandsOfItemsAndDeepNestingEnd) {
  String many = u"<div style='display:flex;flex-wrap:wrap;width:700px'>";
  for (int i = 0; i < 3000; ++i) many += u"<div style='flex-grow:1;flex-basis:37px'>ab</div>";
  many += u"</div><div style='display:flex;width:700px'>";
  for (int i = 0; i < 3000; ++i) many += u"<div style='flex-shrink:1;width:50px'>a</div>";
  many += u"</div>";
  String deep;
  // Rows and columns alternate over 100 levels, a row outermost. A layout that measured each
  // level's content more than once without keeping the answer would multiply its work at each
  // level and not end in useful time.
  for (int i = 0; i < 100; ++i)
    deep += i % 2 ? u"<div style='display:flex;flex-direction:column;flex-grow:1'>" : u"<div style='display:flex;flex-shrink:3'>";
  deep += u"x y z";
  for (int i = 0; i < 100; ++i) deep += u"</div>";
  Lay(many + deep);
  EXPECT_TRUE(AllFinite(Doc.get()));
  // A second layout at another width goes through the whole tree again, so results kept from the
  // first must not make it hang or spoil a box.
  Doc->CalcSize(300, 600);
  EXPECT_TRUE(AllFinite(Doc.get()));
}

}  // namespace
