// Scroll bars of overflow boxes on a document with a (windowless) host control:
// their ranges after layout, the lines fitted again beside a new vertical bar,
// the 16-bit page step, the offsets' limits and the bars' change event.
#include <gtest/gtest.h>

#include "render_test_util.h"
#include "vcl/stdctrls.h"

namespace {

class ScrollBars : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Host = std::make_unique<TWinControl>(nullptr);
  }
  void TearDown() override {
    Doc.reset();
    Host.reset();
    RenderTest::TearDown();
  }
  void Lay(const String& Body, Integer Width = 400, bool Hosted = true) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}");
    if (Hosted) Doc->Control = Host.get();
    Doc->CalcSize(Width, 300);
  }
  TScrollBar* V(const char* Id) { return dynamic_cast<TScrollBar*>(E(Id)->OverflowData()->VBar); }
  TScrollBar* H(const char* Id) { return dynamic_cast<TScrollBar*>(E(Id)->OverflowData()->HBar); }
  std::unique_ptr<TWinControl> Host;
};

TEST_F(ScrollBars, RangesFollowTheContent) {
  // Content 10 taller than an auto box: the bar spans the content, a page is the box.
  Lay(u"<div id=x style='overflow:auto;height:100px'><div style='height:110px'></div></div>");
  ASSERT_TRUE(E("x")->OverflowData());
  EXPECT_TRUE(E("x")->OverflowData()->VVisible);
  EXPECT_EQ(V("x")->Max(), 110);
  EXPECT_EQ(V("x")->PageSize(), 100);
  EXPECT_EQ(V("x")->LargeChange(), 100);
  EXPECT_EQ(E("x")->VScrollBarWidth(), V("x")->Width());
  // A scroll box without overflow shows an idle bar.
  Lay(u"<div id=x style='overflow-y:scroll;height:100px'></div>");
  EXPECT_TRUE(E("x")->OverflowData()->VVisible);
  EXPECT_EQ(V("x")->Max(), V("x")->PageSize());
  // An auto box that fits shows none.
  Lay(u"<div id=x style='overflow:auto;height:100px'><div style='height:50px'></div></div>");
  EXPECT_FALSE(E("x")->OverflowData()->VVisible);
  EXPECT_FALSE(E("x")->OverflowData()->HVisible);
  // Without a host control there are no bars at all.
  Lay(u"<div id=x style='overflow:scroll;height:100px'></div>", 400, false);
  EXPECT_FALSE(E("x")->OverflowData());
}

// Boxes reached through a chain of positioned ones grow the ranges from where
// each containing block lies: a static box's margin, a relative box's padding
// and the absolute boxes' offsets all count, once.
TEST_F(ScrollBars, RangesReachThroughPositionedBoxes) {
  Lay(u"<div id=x style='overflow:auto;height:100px;width:200px'>"
      u"<div style='position:relative;margin-left:30px;padding-top:20px'>"
      u"<div style='position:absolute;left:10px;top:40px;width:10px;height:10px'>"
      u"<div style='position:absolute;left:300px;top:150px;width:20px;height:30px'></div>"
      u"<span><i style='position:absolute;left:5px;top:250px;width:1px;height:1px'></i></span>"
      u"</div></div></div>");
  ASSERT_TRUE(E("x")->OverflowData());
  EXPECT_EQ(H("x")->Max(), 30 + 10 + 300 + 20);
  EXPECT_EQ(V("x")->Max(), 40 + 250 + 1);
}

// A pixel of tolerance before the horizontal bar appears.
TEST_F(ScrollBars, HorizontalBarAfterOnePixel) {
  for (const auto& [extra, shown] : {std::pair{1, false}, {2, true}}) {
    SCOPED_TRACE(extra);
    Lay(u"<div id=x style='overflow-x:auto;width:200px'><div style='width:" + IntToStr(200 + extra) +
        u"px;height:5px'></div></div>");
    EXPECT_EQ(E("x")->OverflowData()->HVisible, shown);
    if (shown) {
      EXPECT_EQ(H("x")->Max(), 202);
      EXPECT_EQ(H("x")->PageSize(), 200);
      EXPECT_EQ(E("x")->HScrollBarHeight(), H("x")->Height());
    }
  }
}

// The page step is 16-bit: a box wider or taller than 32,767 pixels keeps it
// positive instead of wrapping.
TEST_F(ScrollBars, PageStepStaysInSixteenBits) {
  Lay(u"<div id=x style='overflow:scroll;width:40000px;height:50000px'><div style='width:90000px;height:90000px'></div></div>",
      50000);
  EXPECT_EQ(V("x")->LargeChange(), 32767);
  EXPECT_EQ(H("x")->LargeChange(), 32767);
  EXPECT_EQ(V("x")->Max(), 90000);
  EXPECT_EQ(H("x")->Max(), 90000);
}

// The vertical bar takes its width from the content box and the lines are
// broken again for it; a later layout with less content sets a range below the
// old page (the page goes to 0 first, so the bar accepts it).
TEST_F(ScrollBars, LinesFitBesideANewBarAndRangesShrink) {
  Lay(u"<div id=x style='overflow:auto;width:100px;height:12px'>aaaa bbbb cccc dddd eeee</div>");
  TElement* x = E("x");
  ASSERT_TRUE(x->OverflowData()->VVisible);
  const Integer bar = x->VScrollBarWidth();
  EXPECT_GT(bar, 0);
  EXPECT_NEAR(x->Box().InnerWidth, 100 - bar, 0.01);
  for (Integer i = 0; i < x->SelfFlow()->LineCount(); ++i)
    EXPECT_LE(x->SelfFlow()->GetLine(i)->Width, 100 - bar) << i;
  EXPECT_NEAR(x->BorderRect().Right - x->BorderRect().Left, 100, 0.01);
  x->SetInnerHTML(u"a");
  Doc->Refresh();
  EXPECT_FALSE(x->OverflowData()->VVisible);
  EXPECT_NEAR(x->Box().InnerWidth, 100, 0.01);
}

TEST_F(ScrollBars, OffsetsStayInRangeAndDraggingRunsTheScrollEvent) {
  GetHtGlobal()->SetScriptAdapterClass(&TRecordingAdapter::ClassInfo());
  TRecordingAdapter::Log.clear();
  Lay(u"<div id=x onscroll='moved()' style='overflow:auto;height:100px'><div style='height:300px'></div></div>");
  TElement* x = E("x");
  x->SetScrollTop(1000);
  EXPECT_EQ(x->ScrollTop(), 200);
  EXPECT_EQ(V("x")->Position(), 200);
  x->SetScrollTop(-5);
  EXPECT_EQ(x->ScrollTop(), 0);
  EXPECT_TRUE(TRecordingAdapter::Log.empty()) << "setting the offset is no user scroll";
  V("x")->SetPosition(40);  // as the user's drag does
  EXPECT_EQ(x->ScrollTop(), 40);
  EXPECT_EQ(TRecordingAdapter::Log, std::vector<std::string>{"run x scroll moved()"});
}

}  // namespace
