// Document animations: steps driven with chosen elapsed times through the
// animation thread's AnimateDoc and RepaintDoc, and the real thread's lifetime.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "css/animations.h"
#include "backends/imagedx.h"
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

// GCC takes a destroying operator delete for a mismatch with operator new when
// it sees both in one function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// A subclass that steps state of its own and takes its time to go: deleting it
// takes it off the thread before its destructor runs, so no step reaches it half
// destroyed.
class TSlowlyGoingDocument : public TRecordingDocument {
 public:
  std::atomic<bool> Going{false};
  std::atomic<Integer> Steps{0};
  std::atomic<Integer>* LateSteps = nullptr;
  // Goes first, while the document is still this class.
  struct TSlowPart {
    std::atomic<bool>* Going;
    ~TSlowPart() {
      *Going = true;
      std::this_thread::sleep_for(50ms);  // five ticks of the thread
    }
  } SlowPart{&Going};
  void Animate(Integer Step) override {
    ++Steps;
    if (Going) ++*LateSteps;
    TRecordingDocument::Animate(Step);
  }
};

TEST(AnimationThread, ADeletedDocumentIsNotSteppedWhileItsDestructorRuns) {
  InitializeCore();
  InitializeCSS();
  InitializeRender();
  GetAnimationThread()->Disabled = false;
  std::atomic<Integer> late{0};
  TCSSTransition t;
  auto d = std::make_unique<TSlowlyGoingDocument>();
  d->LateSteps = &late;
  d->Parse(u"<body><p id=a>x</p></body>");
  d->CalcStyle(d->Styles.get());
  auto* a = new TAnimatedColor;
  a->Element = d->GetElementbyId(u"a");
  a->Transition = &t;
  a->Start(0xFFFF0000, 0xFF0000FF, 100000, 0, &t.ColorValue);
  d->AddAnimation(a);
  for (int i = 0; i < 200 && d->Steps == 0; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_GT(d->Steps, 0) << "the thread steps the document";
  d.reset();
  EXPECT_EQ(late, 0);
  CheckSynchronize(0);
}

// Transitions started by a restyle, stepped with chosen times.
class DocTransitions : public DocAnimation {
 protected:
  void Page(const String& Css) {
    Load(u"<body><p id=a>x</p><p id=b class=w>y</p></body>", Css);
    Restyle();
  }
  void SetClass(const char* Id, const String& Class) {
    E(Id)->SetAttribute(u"class", Class);
    Restyle();
  }
  Cardinal Text(const char* Id) { return E(Id)->Style()->TextColor(); }
  Single WidthPx(const char* Id) { return E(Id)->Style()->Width().GetPx(); }
};

TEST_F(DocTransitions, ColourMovesLinearlyAndTurnsBack) {
  Page(u"#a{color:#ff0000;transition:color 1s linear} #a.h{color:#0000ff}");
  SetClass("a", u"h");
  ASSERT_EQ(Doc->AnimationCount(), 1);
  // Linear on premultiplied channels: a quarter of the way at 250 ms.
  const struct {
    Integer Step;
    Cardinal Color;
  } cases[] = {{250, 0xFFBF0040}, {250, 0xFF7F0080}, {250, 0xFF4000BF}};
  for (const auto& c : cases) {
    Step(c.Step);
    EXPECT_EQ(Text("a"), c.Color) << c.Step;
  }
  // Turned back at 750 ms: the new run starts from the colour shown.
  SetClass("a", u"");
  ASSERT_EQ(Doc->AnimationCount(), 1);
  Step(500);
  EXPECT_EQ(Text("a"), 0xFFA0005Fu);
  Step(600);
  EXPECT_EQ(Text("a"), 0xFFFF0000u);
  Step(10);  // the step after the end finishes it
  EXPECT_EQ(Doc->AnimationCount(), 0);
}

TEST_F(DocTransitions, DelayOfTheShorthandHoldsTheStart) {
  Page(u"#a{color:#ff0000;transition:color 1s linear 0.5s} #a.h{color:#0000ff}");
  SetClass("a", u"h");
  Flags(false, false);
  Step(400);
  EXPECT_FALSE(Repaint) << "still waiting";
  EXPECT_EQ(Text("a"), 0xFFFF0000u);
  Step(350);
  EXPECT_EQ(Text("a"), 0xFFBF0040u);
}

TEST_F(DocTransitions, AllMovesAWidthBackToItsDefault) {
  Page(u"#b{transition:all 0.5s linear} .w{width:100px}");
  SetClass("b", u"");
  ASSERT_EQ(Doc->AnimationCount(), 1);
  Flags(false, false);
  Step(250);
  EXPECT_TRUE(Doc->NeedRecalc) << "a width moves layout";
  EXPECT_NEAR(WidthPx("b"), 50, 0.5);
}

TEST_F(DocTransitions, NothingStartsWhilePagedOrWithAnimationsOff) {
  for (int paged = 0; paged < 2; ++paged) {
    Page(u"#a{color:#ff0000;transition:color 1s} #a.h{color:#0000ff}");
    Doc->Paged = paged == 0;
    Doc->EnableAnimations = paged != 0 ? false : true;
    SetClass("a", u"h");
    EXPECT_EQ(Doc->AnimationCount(), 0);
    EXPECT_EQ(Text("a"), 0xFF0000FFu);
  }
}

// Chromium's values of the same transitions at the same times
// (tools/golden/css_transitions.py). At 0 ms the colour is ours 10 ms on: a
// colour transition shows its first step at once.
TEST_F(DocTransitions, LinearValuesMatchChromium) {
  Page(u"#a{position:relative;color:#ff0000;opacity:1;width:100px;left:0px;"
       u"transition:color 1s linear,opacity 1s linear,width 1s linear,left 1s linear}"
       u"#a.h{color:#0000ff;opacity:0.2;width:300px;left:200px}");
  SetClass("a", u"h");
  ASSERT_EQ(Doc->AnimationCount(), 4);
  std::ifstream golden("tests/fixtures/render/transitions.golden");
  ASSERT_TRUE(golden.good());
  Integer at = 0, rows = 0;
  std::string line;
  while (std::getline(golden, line)) {
    std::istringstream in(line);
    Integer t;
    std::string color;
    double opacity, width, left;
    in >> t >> color >> opacity >> width >> left;
    if (t > at) Step(t - at);
    at = t;
    ++rows;
    const Cardinal want = Cardinal(std::stoul(color, nullptr, 16)), got = Text("a");
    for (int shift = 0; shift < 32; shift += 8)
      EXPECT_NEAR(Integer(got >> shift & 0xFF), Integer(want >> shift & 0xFF), t == 0 ? 3 : 1) << t << " " << color;
    TElementStyle* s = E("a")->Style();
    EXPECT_NEAR(s->Opacity(), opacity, 0.005) << t;
    EXPECT_NEAR(s->Width().GetPx(), width, 0.5) << t;
    EXPECT_NEAR(s->Left().GetPx(), left, 0.5) << t;
  }
  EXPECT_EQ(rows, 6);
}

// A gifsicle animation (tools/golden/gif_timing.py): the frame shown at each
// time follows identify's delays; after its last loop the last frame stays and
// the document leaves the thread.
TEST_F(DocAnimation, GifFramesFollowTheirDelaysUntilPlayedOut) {
  std::ifstream f("tests/fixtures/images/anim_timing.gif", std::ios::binary);
  auto* img = new THtImageDX;
  img->LoadFromBytes(TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
  ASSERT_TRUE(img->Animated);
  Doc->OnGetImageObject = [&](THtDocument*, const String&, TElement*) -> THtImage* { return img; };
  ASSERT_EQ(Doc->GetImage(u"anim.gif", nullptr, false), img);
  Doc->FAnimatedImages = true;
  Doc->SubscribetoAnimation();
  std::ifstream golden("tests/fixtures/images/anim_timing.golden");
  Integer at = 0, t, frame;
  bool registered = true;
  while (golden >> t >> frame) {
    for (; at < t; at += 10) {
      Flags(false, false);  // the main thread repainted
      registered = Step(10);
    }
    EXPECT_EQ(std::min(img->CurrentFrame(), img->FrameCount() - 1), frame) << t;
  }
  EXPECT_EQ(at, 1500);
  EXPECT_FALSE(registered);
  EXPECT_FALSE(Doc->SubscribedtoAnimation);
}

}  // namespace

namespace {

// Chromium's values of a linear keyframe animation of 3 iterations
// (tools/golden/css_keyframes.py). Steps are shown whole: from the first tick of a
// segment the element shows the keyframe that ends it, so chromium's mid-segment
// values are compared with the row a quarter of an iteration on; each iteration
// ends with a tick without a step, so the clock falls 10 ms behind per iteration.
// After the last iteration the element's own style comes back and the animation
// leaves the document.
TEST_F(DocTransitions, KeyframeStepsMatchChromium) {
  Page(u"#a{color:#ff0000;width:100px;animation:kf 1s linear 3}"
       u"@keyframes kf{0%{color:#ff0000;width:100px}50%{color:#0000ff;width:300px}"
       u"100%{color:#00ff00;width:200px}}");
  ASSERT_EQ(Doc->AnimationCount(), 1);
  std::ifstream golden("tests/fixtures/render/keyframes.golden");
  struct TRow {
    Integer T;
    Cardinal Color;
    double Width;
  };
  std::vector<TRow> rows;
  for (TRow r; golden >> r.T;) {
    std::string color;
    golden >> color >> r.Width;
    r.Color = Cardinal(std::stoul(color, nullptr, 16));
    rows.push_back(r);
  }
  ASSERT_EQ(rows.size(), 11u);
  Integer at = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    for (; at < rows[i].T; at += 10) {
      Step(std::min(10, rows[i].T - at));
      Thread.RepaintDoc(Doc.get());
    }
    const TRow& want = rows[i].T % 500 == 250 ? rows[i + 1] : rows[i];
    const Cardinal got = Text("a");
    for (int shift = 0; shift < 32; shift += 8)
      EXPECT_NEAR(Integer(got >> shift & 0xFF), Integer(want.Color >> shift & 0xFF), 2) << rows[i].T;
    EXPECT_NEAR(WidthPx("a"), want.Width, 0.5) << rows[i].T;
  }
  EXPECT_EQ(Doc->AnimationCount(), 0);
}

}  // namespace

namespace {

// The test clock in steps of 10 ms, each repainted (and so restyled) as the main
// thread would; answers whether the document is still on the thread.
class DocAnimationEnds : public DocTransitions {
 protected:
  bool RunTo(Integer& At, Integer Until) {
    bool registered = true;
    for (; At < Until; At += 10) {
      registered = Step(10);
      Thread.RepaintDoc(Doc.get());
      Flags(false, false);
    }
    return registered;
  }
  // Runs until the animations are over and one more step: the document must
  // leave the thread then.
  void ExpectLeavesTheThread(Integer& At, const std::string& Case) {
    for (int i = 0; i < 400 && Doc->AnimationCount() > 0; ++i) RunTo(At, At + 10);
    EXPECT_EQ(Doc->AnimationCount(), 0) << Case;
    Flags(false, false);
    EXPECT_FALSE(Step(10)) << Case;
    EXPECT_FALSE(Doc->SubscribedtoAnimation) << Case;
  }
};

Double Red(Cardinal C) { return Double(C >> 16 & 0xFF); }

// A transition naming a shorthand moves its longhands as the longhand's own
// transition would: half way at 500 ms of a linear second, the end value after.
TEST_F(DocAnimationEnds, TransitionsOfShorthandsMoveTheirLonghands) {
  const struct {
    const char16_t* Name;
    const char16_t* From;
    const char16_t* To;
    Double (*Get)(TElementStyle*);
    Double Half, End;
  } cases[] = {
      {u"background", u"background:#ff0000", u"background:#0000ff", [](TElementStyle* s) { return Red(s->BackgroundColor()); }, 127, 0},
      {u"border", u"border:2px solid #ff0000", u"border:2px solid #0000ff", [](TElementStyle* s) { return Red(s->BorderTopColor()); }, 127, 0},
      {u"border-color", u"border:1px solid;border-color:#ff0000", u"border-color:#0000ff", [](TElementStyle* s) { return Red(s->BorderLeftColor()); }, 127, 0},
      {u"border-width", u"border:solid;border-width:2px", u"border-width:12px", [](TElementStyle* s) { return Double(s->BorderRightWidth().GetPx()); }, 7, 12},
      {u"margin", u"margin:0px", u"margin:100px", [](TElementStyle* s) { return Double(s->MarginLeft().GetPx()); }, 50, 100},
      {u"padding", u"padding:0px", u"padding:40px", [](TElementStyle* s) { return Double(s->PaddingBottom().GetPx()); }, 20, 40},
      {u"outline", u"outline:2px solid #ff0000", u"outline:2px solid #0000ff", [](TElementStyle* s) { return Red(s->OutlineColor()); }, 127, 0},
      {u"inset", u"position:relative;top:0px;left:0px", u"top:100px;left:60px", [](TElementStyle* s) { return Double(s->Left().GetPx()); }, 30, 60},
      {u"font-size", u"font-size:10px", u"font-size:30px", [](TElementStyle* s) { return Double(s->FontSize().GetPx()); }, 20, 30},
      {u"font", u"font:10px serif", u"font:30px serif", [](TElementStyle* s) { return Double(s->FontSize().GetPx()); }, 20, 30},
      {u"border-top", u"border-top:2px solid #ff0000", u"border-top:12px solid #0000ff", [](TElementStyle* s) { return Red(s->BorderTopColor()); }, 127, 0},
      {u"border-right", u"border-right:2px solid", u"border-right:12px solid", [](TElementStyle* s) { return Double(s->BorderRightWidth().GetPx()); }, 7, 12},
      {u"border-bottom", u"border-bottom:1px solid #ff0000", u"border-bottom:5px solid #0000ff", [](TElementStyle* s) { return Double(s->BorderBottomWidth().GetPx()); }, 3, 5},
      {u"border-left", u"border-left:2px solid rgb(255,0,0)", u"border-left:2px solid rgb(0,0,255)", [](TElementStyle* s) { return Red(s->BorderLeftColor()); }, 127, 0},
  };
  for (const auto& c : cases) {
    const std::string name = ToUTF8(c.Name);
    Page(String(u"#a{transition:") + c.Name + u" 1s linear;" + c.From + u"} #a.h{" + c.To + u"}");
    SetClass("a", u"h");
    EXPECT_GT(Doc->AnimationCount(), 0) << name;
    Integer at = 0;
    RunTo(at, 500);
    EXPECT_NEAR(c.Get(E("a")->Style()), c.Half, 1.01) << name;
    RunTo(at, 1020);
    EXPECT_NEAR(c.Get(E("a")->Style()), c.End, 0.01) << name;
    ExpectLeavesTheThread(at, name);
  }
}

// Keyframe animations that CSS runs from or to the element's own style, or not
// at all: the width at chosen times, the own style after the end, and the
// document off the thread. Keyframes are shown whole from the first tick of the
// segment they end.
TEST_F(DocAnimationEnds, KeyframeAnimationsEndAndLetTheDocumentGo) {
  const struct {
    const char16_t* Animation;
    const char16_t* KeyFrames;
    bool Runs;
    std::vector<std::pair<Integer, Double>> Widths;  // at ms
  } cases[] = {
      {u"kf 1s linear", u"@keyframes kf{to{width:300px}}", true, {{0, 100}, {500, 300}, {990, 300}}},
      {u"kf 1s linear", u"@keyframes kf{from{width:300px}}", true, {{0, 300}, {500, 100}}},
      {u"kf 1s linear", u"@keyframes kf{50%{width:300px}}", true, {{0, 100}, {300, 300}, {700, 100}}},
      {u"kf 0s linear", u"@keyframes kf{from{width:200px}to{width:300px}}", false, {{0, 100}, {50, 100}}},
      {u"none-such 1s linear", u"@keyframes kf{from{width:200px}to{width:300px}}", false, {{0, 100}, {50, 100}}},
  };
  for (const auto& c : cases) {
    const std::string name = ToUTF8(String(c.Animation) + u" " + c.KeyFrames);
    Page(String(u"#a{width:100px;animation:") + c.Animation + u"}" + c.KeyFrames);
    EXPECT_EQ(Doc->AnimationCount() > 0, c.Runs) << name;
    EXPECT_EQ(Doc->SubscribedtoAnimation, c.Runs) << name;
    Integer at = 0;
    for (const auto& [t, width] : c.Widths) {
      RunTo(at, t);
      EXPECT_NEAR(WidthPx("a"), width, 0.5) << name << " at " << t;
    }
    if (c.Runs) ExpectLeavesTheThread(at, name);
    EXPECT_NEAR(WidthPx("a"), 100, 0.5) << name << " after the end";
    EXPECT_FALSE(Doc->SubscribedtoAnimation) << name;
  }
}

}  // namespace
