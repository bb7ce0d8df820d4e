#include "css/animations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "rtl/sysutils.h"

namespace {

TEST(Keyframes, SelectorsGiveWholePercentSteps) {
  InitializeCSS();
  TCSSStyleSheet s;
  s.Parse(u"@keyframes k { from {left:0} 12.5% {left:1px} 13.5% {left:2px} 50% {left:3px} 50% {left:4px} "
          u"150% {left:5px} -10% {left:6px} to {left:8px} }");
  std::vector<Integer> steps;
  s.GetAnimationSteps(u"k", steps);
  EXPECT_EQ(steps, (std::vector<Integer>{0, 12, 14, 50, 50, 100}));  // halves to even
}

// The style asks for the current step on every tick, as a restyle does.
struct Clock {
  TCSSAnimation a;
  Clock(Integer Duration, std::vector<Integer> Steps, Integer Count = 1) {
    a.Duration = Duration;
    a.Steps = std::move(Steps);
    a.IterationCount = Count;
    a.Declared = true;
  }
  bool Tick(Integer ms = 10) {
    const bool r = a.Advance(ms);
    a.CurrentStep();
    return r;
  }
};

TEST(CSSAnimation, StepsFollowTheClock) {
  Clock c(1000, {0, 50, 100});
  EXPECT_FALSE(c.Tick());  // not started: Elapsed 0 -> 10
  EXPECT_EQ(c.a.Elapsed, 10);
  while (c.a.Elapsed <= 500) {
    c.Tick();
    if (c.a.Elapsed <= 500 + 10) {
      EXPECT_EQ(c.a.Step, 1) << c.a.Elapsed;
    }
  }
  c.Tick();
  EXPECT_EQ(c.a.Step, 2);
  EXPECT_EQ(c.a.CurrentStep(), 2);
  EXPECT_EQ(c.a.StepDuration, 500);
  while (c.a.Elapsed > 0) c.Tick();
  EXPECT_EQ(c.a.Elapsed, -1);
  EXPECT_EQ(c.a.Step, 0);
  EXPECT_EQ(c.a.IterationCount, 0);
  EXPECT_EQ(c.a.Progress(), -1);

  TStyledHTMLNode node;
  node.SetBaseStyle(new TBaseElementStyle);
  TAnimatedElement e;
  e.Element = &node;
  EXPECT_FALSE(e.Active());  // no animation
  EXPECT_FALSE(e.NextStep(10));
  TCSSAnimation* a = node.BaseStyle()->GetAnimation();
  a->Duration = 100;
  a->Steps = {0, 100};
  a->IterationCount = -1;
  for (int i = 0; i < 100; ++i) e.NextStep(10);
  EXPECT_TRUE(e.Active());  // infinite
  EXPECT_EQ(a->IterationCount, -1);
  a->IterationCount = 1;
  for (int i = 0; i < 12; ++i) e.NextStep(10);
  EXPECT_FALSE(e.Active());
}

TEST(CSSAnimation, DelayAndBadState) {
  Clock c(1000, {0, 100});
  c.a.Delay = 500;
  for (int i = 0; i < 49; ++i) EXPECT_FALSE(c.Tick()) << i;
  EXPECT_EQ(c.a.Elapsed, 0);
  c.Tick();  // the delay reaches 0: the clock starts
  EXPECT_EQ(c.a.Elapsed, 10);

  // No time or nothing to move between: over at the first tick, which restyles
  // the element back to its own style once.
  const std::pair<Integer, std::vector<Integer>> bad[] = {{0, {0, 100}}, {1000, {0}}, {1000, {}}};
  for (const auto& [duration, steps] : bad) {
    Clock b(duration, steps);
    EXPECT_TRUE(b.Tick());
    EXPECT_EQ(b.a.IterationCount, 0);
    EXPECT_FALSE(b.Tick());
    EXPECT_EQ(b.a.Elapsed, 0);
  }
  Clock big(100000, {0, 100});
  big.a.Delay = INT32_MAX;
  EXPECT_FALSE(big.a.Advance(INT32_MAX));
  // The delay ran out and the one iteration with it: a played-out clock stays.
  EXPECT_EQ(big.a.IterationCount, 0);
  EXPECT_FALSE(big.a.Advance(10));
  EXPECT_EQ(big.a.Elapsed, -1);
  big.a.IterationCount = -1;
  big.a.Delay = 0;
  big.a.Elapsed = INT32_MAX - 5;
  big.a.Advance(INT32_MAX);  // saturates instead of wrapping to a negative time
  EXPECT_EQ(big.a.Elapsed, -1);
  // A restyle may leave fewer steps than the clock counted.
  Clock shrunk(1000, {0, 50, 100});
  shrunk.a.Elapsed = 20;
  shrunk.a.LastStep = 2;
  shrunk.a.Steps = {0};
  EXPECT_EQ(shrunk.a.CurrentStep(), 2);
  EXPECT_EQ(shrunk.a.StepDuration, 0);
}

TEST(AnimatedFloat, TimingsAndSnap) {
  struct Case {
    TCSSTiming timing;
    Single at250;
  } cases[] = {{tmLinear, 25}, {tmEaseIn, 6.25f}, {tmEaseOut, 43.75f}, {tmEase, 12.5f}, {tmEaseInOut, 6.25f}};
  for (const Case& c : cases) {
    TRelaxed<Single> v = -1;
    TAnimatedFloat f;
    f.Timing = c.timing;
    f.Start(0, 100, 1000, 0, &v);
    EXPECT_EQ(Single(v), 0);
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(f.NextStep(10));
    EXPECT_FLOAT_EQ(Single(v), c.at250) << ToUTF8(EnumName(c.timing));
    while (f.Active()) f.NextStep(10);
    EXPECT_EQ(Single(v), 100);
    EXPECT_FALSE(f.NextStep(10));
  }
  TAnimatedFloat f;
  f.Timing = tmLinear;
  TRelaxed<Single> v;
  f.Start(0, 100, 1000, 0, &v);
  f.StepValue(996);  // 99.6 lies within 100 / 200 of the end
  EXPECT_EQ(Single(v), 100);
  EXPECT_TRUE(f.Active());
  f.StepValue(994);
  EXPECT_FLOAT_EQ(Single(v), 99.4f);
  EXPECT_EQ(f.AsString(), u"from 0.00 to 100.00, time 1000");

  TAnimatedFloat same;
  same.Start(5, 5.000001f, 1000, 0, &v);
  EXPECT_FALSE(same.Active());
  EXPECT_EQ(Single(v), 5.000001f);
  EXPECT_EQ(same.AllTime, 0);

  // Delays: counted down first; an overshoot becomes run time.
  TAnimatedFloat d;
  d.Timing = tmLinear;
  d.Start(0, 100, 100, 25, &v);
  EXPECT_EQ(Single(v), 0);
  EXPECT_FALSE(d.NextStep(10));
  EXPECT_FALSE(d.NextStep(10));
  EXPECT_TRUE(d.NextStep(10));  // 5 ms past the delay
  EXPECT_FLOAT_EQ(Single(v), 5);

  // No duration, no division: the end at once.
  TAnimatedFloat z;
  z.Start(0, 10, 0, 0, nullptr);
  EXPECT_FALSE(z.Active());
  EXPECT_EQ(TAnimatedFloat::Ease(50, 1, 2, 0, tmEase), 3);
}

TEST(AnimatedColor, StepsAndEnds) {
  TRelaxed<Cardinal> v;
  TAnimatedColor c;
  c.Start(0xFFFF0000, 0xFF0000FF, 100, 5, &v);
  EXPECT_EQ(Cardinal(v), 0xFFFF0000u);
  c.StepValue(50);
  EXPECT_EQ(Cardinal(v), 0xFF7F0080u);  // (127, 0, 128)

  TAnimatedColor shortOne;
  shortOne.Start(0xFFFF0000, 0xFF00FF00, 5, 1, &v);  // with no delay Start shows 10 ms: the end
  EXPECT_TRUE(shortOne.Active());
  EXPECT_TRUE(shortOne.NextStep(10));
  EXPECT_EQ(Cardinal(v), 0xFF00FF00u);
  EXPECT_FALSE(shortOne.Active());

  // Towards transparent: channels drop to 0 once the alpha is 1 or 0.
  TAnimatedColor fade;
  fade.Start(0xFF808080, 0x00FFFFFF, 255, 1, &v);
  fade.StepValue(254);
  EXPECT_EQ(Cardinal(v), 0x01000000u);
  fade.StepValue(253);
  EXPECT_EQ(Cardinal(v) >> 24, 2u);
  EXPECT_NE(Cardinal(v) & 0xFFFFFF, 0u);

  TAnimatedColor zero;
  zero.Start(0xFF000000, 0xFFFFFFFF, 0, 0, &v);
  EXPECT_EQ(Cardinal(v), 0xFFFFFFFFu);
  EXPECT_FALSE(zero.NextStep(0));
  TAnimatedColor noTarget;
  noTarget.Start(0xFF000000, 0xFFFFFFFF, 1000, 0, nullptr);
  EXPECT_TRUE(noTarget.NextStep(0));  // a zero step is no division either
}

// Against tools/golden/css_animation.py (the formulas written again in python).
TEST(AnimatedValues, MatchIndependentTable) {
  std::ifstream f("tests/fixtures/css/animation_values.txt");
  std::string line;
  int eases = 0, colors = 0;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "ease") {
      int timing, alltime, n;
      double start, end, want;
      in >> timing >> start >> end >> alltime >> n >> want;
      TAnimatedFloat a;
      a.Timing = TCSSTiming(timing);
      TRelaxed<Single> v;
      a.Start(Single(start), Single(end), alltime, 1, &v);
      a.StepValue(n);
      ASSERT_EQ(Single(v), Single(want)) << line;
      ++eases;
    } else {
      std::string s, e, w;
      int t, n;
      in >> s >> e >> t >> n >> w;
      TAnimatedColor a;
      TRelaxed<Cardinal> v;
      a.Start(Cardinal(std::stoul(s, nullptr, 16)), Cardinal(std::stoul(e, nullptr, 16)), t, 1, &v);
      a.StepValue(n);
      ASSERT_EQ(Cardinal(v), Cardinal(std::stoul(w, nullptr, 16))) << line;
      ++colors;
    }
  }
  EXPECT_EQ(eases, 2010);
  EXPECT_EQ(colors, 2003);
}

TEST(CSSTransition, AssignCopiesTheDeclaration) {
  InitializeCSS();
  TCSSTransition a, b;
  a.Duration = 300;
  a.Delay = 20;
  a.Timing = tmEaseOut;
  a.Prop = LookupPropRec(u"color");
  a.Active = true;
  a.FloatValue = 3;
  b.Assign(a);
  EXPECT_EQ(b.Duration, 300);
  EXPECT_EQ(b.Delay, 20);
  EXPECT_EQ(b.Timing, tmEaseOut);
  EXPECT_EQ(b.Prop, a.Prop);
  EXPECT_FALSE(b.Active);
  EXPECT_EQ(Single(b.FloatValue), 0);
}

}  // namespace
