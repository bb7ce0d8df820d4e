// Document animations: steps driven with chosen elapsed times through the
// animation thread's AnimateDoc and RepaintDoc, and the real thread's lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>

#include "css/animations.h"
#include "css/cssproperties.h"
#include "draw/image.h"
#include "render/docanimation.h"
#include "render_test_util.h"

namespace {

using namespace std::chrono_literals;

// An animated picture with a fixed number of frame changes left.
class TFlipImage : public THtImage {
 public:
  Integer Left = 3;
  Integer Selected = 0;
  TFlipImage() {
    Animated = true;
    Width = Height = 4;
    SetLoaded(true);
  }
  bool AdvanceFrame(Integer) override { return Left > 0 && --Left >= 0; }
  void SelectFrame() override { ++Selected; }
  bool Playing() const override { return Left > 0; }
};

class DocAnimation : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The shared thread only sleeps: the test steps documents itself.
    GetAnimationThread()->Disabled = true;
    Load(u"<body><p id=a>x</p><p id=b>y</p></body>");
    Restyle();
    Doc->OnRepaint = [this](TObject*) { ++Repaints; };
    Doc->OnAnimationEnd = [this](TObject*, TElement* E, const String& Name) {
      Ends.push_back(TRecordingDocument::Name(E) + " " + ToUTF8(Name));
    };
    Color.Prop = LookupPropRec(u"color");
    Color.Duration = 100;
  }
  void TearDown() override {
    Doc.reset();
    GetAnimationThread()->Disabled = false;
    RenderTest::TearDown();
  }
  // A linear colour transition of E from red to blue.
  TAnimatedColor* ColorAnimation(TElement* E, Integer Time, Integer Delay, TCSSTransition* T = nullptr) {
    auto* a = new TAnimatedColor;
    a->Element = E;
    a->Timing = tmLinear;
    a->Transition = T;
    a->Start(0xFFFF0000, 0xFF0000FF, Time, Delay, T ? &T->ColorValue : nullptr);
    if (T) T->Active = true;
    return a;
  }
  // One step of Ms; answers whether the document stays registered.
  bool Step(Integer Ms) {
    Repaint = false;
    return Thread.AnimateDoc(Doc.get(), Ms, Repaint);
  }
  void Flags(bool Repaint, bool Recalc) {
    Doc->NeedRepaint = Repaint;
    Doc->NeedRecalc = Recalc;
    Doc->Changed = false;
  }
  TAnimationThread Thread;  // never started
  TCSSTransition Color;
  bool Repaint = false;
  Integer Repaints = 0;
  std::vector<std::string> Ends;
};

TEST_F(DocAnimation, FinishedTransitionEndsOnceInTheSameStep) {
  Doc->AddAnimation(ColorAnimation(E("a"), 100, 0, &Color));
  EXPECT_TRUE(Doc->SubscribedtoAnimation);
  Flags(false, false);
  EXPECT_TRUE(Step(50));
  EXPECT_TRUE(Repaint);
  const Cardinal mid = Color.ColorValue;
  EXPECT_NE(mid, 0xFF0000FFu);
  EXPECT_NE(mid, 0xFFFF0000u);
  EXPECT_FALSE(Doc->NeedRecalc) << "a colour step keeps the layout";
  Step(60);
  EXPECT_EQ(Color.ColorValue.Load(), 0xFF0000FFu);
  Step(10);
  EXPECT_EQ(Doc->AnimationCount(), 0);
  EXPECT_FALSE(Color.Active);
  Doc->Calls.clear();
  Thread.RepaintDoc(Doc.get());
  EXPECT_EQ(Ends, std::vector<std::string>{"a color"});
  EXPECT_EQ(Doc->Calls, std::vector<std::string>{"event a transitionend"});
  EXPECT_EQ(Repaints, 1);
  Thread.RepaintDoc(Doc.get());
  EXPECT_EQ(Ends.size(), 1u);
  // Nothing left: the next step drops the document.
  Flags(false, false);
  EXPECT_FALSE(Step(10));
  EXPECT_FALSE(Doc->SubscribedtoAnimation);
}

TEST_F(DocAnimation, DelayCausesNoRepaint) {
  Doc->AddAnimation(ColorAnimation(E("a"), 100, 200));
  Flags(false, false);
  EXPECT_TRUE(Step(100));
  EXPECT_FALSE(Repaint);
  EXPECT_FALSE(Doc->NeedRepaint);
  EXPECT_EQ(Doc->AnimationCount(), 1);
}

TEST_F(DocAnimation, LayoutStepAndFinishingStepTogetherNeedLayout) {
  auto* f = new TAnimatedFloat;
  f->Element = E("a");
  f->NeedRecalc = true;
  f->Start(0, 100, 1000, 0, nullptr);
  Doc->AddAnimation(f);
  Doc->AddAnimation(ColorAnimation(E("b"), 10, 0));
  Flags(false, false);
  Step(20);
  EXPECT_TRUE(Doc->NeedRecalc);
  EXPECT_EQ(Doc->AnimationCount(), 1);
}

TEST_F(DocAnimation, HiddenDocumentStaysFrozen) {
  Doc->AddAnimation(ColorAnimation(E("a"), 100, 0, &Color));
  const Cardinal first = Color.ColorValue;  // the start shows its first 10 ms
  Doc->FVisible = false;
  Flags(false, false);
  EXPECT_TRUE(Step(50));
  EXPECT_FALSE(Repaint);
  EXPECT_EQ(Color.ColorValue.Load(), first);
  Doc->FVisible = true;
  Doc->Paged = true;
  EXPECT_TRUE(Step(50));
  EXPECT_EQ(Color.ColorValue.Load(), first) << "no steps while paged";
}

TEST_F(DocAnimation, ElementAnimationsGoWithTheirElement) {
  TAnimatedColor* keep = ColorAnimation(E("a"), 100, 0);
  Doc->AddAnimation(keep);
  Doc->AddAnimation(ColorAnimation(E("a"), 100, 0, &Color));
  Doc->AddAnimation(ColorAnimation(E("b"), 100, 0));
  Doc->DeleteElementAnimations(E("a"), keep);
  EXPECT_EQ(Doc->AnimationCount(), 2);
  EXPECT_FALSE(Color.Active);
  // A finished animation whose element goes before the main thread runs: nothing fires.
  Doc->AddAnimation(ColorAnimation(E("b"), 5, 0));
  Step(10);
  TElement* b = E("b");
  b->GetParent()->DeleteChild(b);
  Thread.RepaintDoc(Doc.get());
  EXPECT_TRUE(Ends.empty());
  EXPECT_EQ(Doc->AnimationCount(), 1);
}

TEST_F(DocAnimation, AnimatedImagesStepUntilPlayedOut) {
  auto* img = new TFlipImage;
  Doc->OnGetImageObject = [&](THtDocument*, const String&, TElement*) -> THtImage* { return img; };
  ASSERT_EQ(Doc->GetImage(u"anim.gif", nullptr, false), img);
  Doc->FAnimatedImages = true;  // as painting sets it when it meets the picture
  Doc->SubscribetoAnimation();
  for (int i = 0; i < 3; ++i) {
    Flags(false, false);
    EXPECT_TRUE(Step(10));
    EXPECT_TRUE(Repaint);
  }
  EXPECT_EQ(img->Selected, 3);
  Flags(false, false);
  EXPECT_FALSE(Step(10)) << "played out: the last frame stays and the document leaves";
}

TEST_F(DocAnimation, ThousandsOfAnimationsAndExtremeTimes) {
  for (int i = 0; i < 3000; ++i) {
    auto* f = new TAnimatedFloat;
    f->Element = E(i % 2 ? "a" : "b");
    f->Start(0, 1, i % 3 == 0 ? 0 : i % 3 == 1 ? INT_MAX : 5, i % 5 == 0 ? INT_MAX : 0, nullptr);
    Doc->AddAnimation(f);
  }
  for (int i = 0; i < 5; ++i) Step(i == 2 ? INT_MAX : 10);
  Doc->DeleteAllAnimations();
  EXPECT_EQ(Doc->AnimationCount(), 0);
}

// The real thread: a document is stepped, repainted through the main loop's queue,
// and dropped at rest; documents freed while animating leave nothing behind.
TEST(AnimationThread, StepsRepaintsAndLetsGo) {
  InitializeCore();
  InitializeCSS();
  InitializeRender();
  GetAnimationThread()->Disabled = false;
  auto run = [](Integer Documents, bool FreeEarly) {
    std::vector<std::unique_ptr<TRecordingDocument>> docs;
    std::vector<std::unique_ptr<TCSSTransition>> ts;
    std::atomic<Integer> repaints{0};
    for (Integer i = 0; i < Documents; ++i) {
      auto d = std::make_unique<TRecordingDocument>();
      d->Parse(u"<body><p id=a>x</p></body>");
      d->CalcStyle(d->Styles.get());
      d->OnRepaint = [&](TObject*) { ++repaints; };
      auto t = std::make_unique<TCSSTransition>();
      auto* a = new TAnimatedColor;
      a->Element = d->GetElementbyId(u"a");
      a->Transition = t.get();
      a->Start(0xFFFF0000, 0xFF0000FF, 40, 0, &t->ColorValue);
      d->AddAnimation(a);
      docs.push_back(std::move(d));
      ts.push_back(std::move(t));
    }
    if (FreeEarly) {
      std::this_thread::sleep_for(15ms);
      docs.clear();
    }
    for (int i = 0; i < 200 && !docs.empty(); ++i) {
      CheckSynchronize(5);
      bool done = true;
      for (auto& d : docs) done = done && !d->SubscribedtoAnimation;
      if (done) break;
    }
    CheckSynchronize(0);
    for (auto& d : docs) {
      EXPECT_FALSE(d->SubscribedtoAnimation);
      EXPECT_EQ(d->AnimationCount(), 0);
    }
    if (!FreeEarly) {
      EXPECT_GT(repaints, 0);
    }
  };
  run(3, false);
  run(8, true);
}

}  // namespace
