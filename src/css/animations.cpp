/*
 * Moves animated values forward by measured time. Colour and number animations share one clock,
 * Tick, which uses up the delay and then hands the time run to StepValue; that writes the value
 * through a pointer and sets Position to 1 at the end, which makes Active false. Keyframe
 * animations keep their state in the TCSSAnimation of the element's style, and TAnimatedElement
 * only forwards to it. There Advance and CurrentStep work as a pair: a step that was taken up is
 * held until CurrentStep has read it.
 */
#include "css/animations.h"

#include <algorithm>
#include <cmath>

#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TAbstractAnimation)
VM_IMPLEMENT_CLASS(TAnimatedProperty)
VM_IMPLEMENT_CLASS(TAnimatedColor)
VM_IMPLEMENT_CLASS(TAnimatedFloat)
VM_IMPLEMENT_CLASS(TAnimatedElement)

namespace {

// In ms, like AllTime; longer durations are cut to 100 seconds and negative ones become 0.
constexpr Integer kMaxDuration = 100000;

// Clock sums saturate: step times are measured and may be anything.
Integer AddSat(Integer a, Integer b) { return Integer(std::clamp<Int64>(Int64(a) + b, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- TCSSAnimation ------------------------------------------------------------

Integer TCSSAnimation::CurrentStep() {
  const Integer n = Integer(Steps.size());
  if (Elapsed == 0) {
    // Steps are percentages of Duration: with steps 0, 50, 100 and 400 ms the first gap lasts 200
    // ms. The product is formed in Int64 because it can exceed Integer.
    StepDuration = n >= 2 ? Integer(Int64(Steps[1] - Steps[0]) * Duration / 100) : Duration;
    return 0;
  }
  // Tells Advance that the step was read, so it may move LastStep again.
  StepChanged = true;
  const Integer i = LastStep;
  // A restyle may have left fewer steps than LastStep counts.
  StepDuration = i < 1 || i >= n ? 0 : Integer(Int64(Steps[size_t(i)] - Steps[size_t(i) - 1]) * Duration / 100);
  return i;
}

Single TCSSAnimation::Progress() const {
  // A negative Elapsed marks the pause between two iterations, not a time.
  if (Elapsed < 0) return -1;
  if (Duration <= 0) return 100;
  return Single(Double(Elapsed) * 100 / Duration);
}

bool TCSSAnimation::Advance(Integer AStepTime) {
  const Integer n = Integer(Steps.size());
  // Played out: the clock stays, so the animation ends instead of starting over.
  if (IterationCount == 0) return false;
  // Nothing to run (no time, no keyframes to move between): it ends at once and
  // the element gets its own style back.
  if (Duration <= 0 || n < 2) {
    IterationCount = 0;
    return true;
  }
  if (Delay > 0) {
    Delay = AddSat(Delay, -AStepTime);
    if (Delay > 0) return false;
  }
  // Finds the keyframe being approached, using the time before this tick is added: at 60 percent
  // of steps 0, 50, 100 it is 2. Past the last keyframe Step becomes n, which the checks against
  // last keep out of LastStep.
  if (Elapsed > 0) {
    const Single p = Progress();
    Step = 1;
    while (Step < n && p > Single(Steps[size_t(Step)])) ++Step;
  }
  const Integer last = n - 1;
  bool result = (Step <= last && Step != LastStep) || Elapsed < 0;
  if (Step <= last && StepChanged && Step != LastStep) {
    LastStep = Step;
    StepChanged = false;
  }
  // At least 1, because 0 means not yet started to CurrentStep and negative means between
  // iterations.
  Elapsed = std::max(1, AddSat(Elapsed, AStepTime));
  if (Elapsed > Duration) {
    // A negative count is never lowered, so such an animation repeats without end.
    if (IterationCount > 0) --IterationCount;
    Elapsed = -1;
    if (IterationCount != 0) result = true;
    Step = 0;
    if (StepChanged && LastStep != 0) {
      LastStep = 0;
      StepChanged = false;
    }
  }
  // A step not yet taken over into LastStep is reported on every tick until it has been read.
  if (LastStep != Step && IterationCount != 0) result = true;
  return result;
}

void TCSSTransition::Assign(const TCSSTransition& ASource) {
  // Copies the settings only; the running ColorValue and FloatValue stay as they are.
  Duration = ASource.Duration;
  Delay = ASource.Delay;
  Timing = ASource.Timing;
  Prop = ASource.Prop;
}

// ---- Value animations ---------------------------------------------------------

bool TAnimatedProperty::Active() { return std::fabs(Position - 1.0f) > 0.0001f; }

bool TAnimatedProperty::Tick(Integer StepTime) {
  if (Delay <= 0)
    TimeSum = AddSat(TimeSum, StepTime);
  else {
    Delay = AddSat(Delay, -StepTime);
    if (Delay > 0) return false;
    if (Delay < 0) {
      // Time beyond the delay counts as run time: a delay of 10 and a tick of 16 start the value
      // at 6 ms.
      TimeSum = -Delay;
      Delay = 0;
    }
  }
  return StepValue(TimeSum);
}

void TAnimatedColor::Start(Cardinal AStartValue, Cardinal AEndValue, Integer ATime, Integer ADelay,
                           TRelaxed<Cardinal>* AValue) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  LastValue = AStartValue;
  AllTime = std::clamp(ATime, 0, kMaxDuration);
  Delay = ADelay;
  Value = AValue;
  SetValue(AStartValue);
  Position = 0;
  TimeSum = 0;
  // TimeSum stays 0, so the clock does not count this preview. A duration of 10 ms or less is
  // finished right here.
  if (ADelay == 0) StepValue(10);
}

void TAnimatedColor::SetValue(Cardinal AValue) {
  if (Value) *Value = AValue;
  LastValue = AValue;
}

bool TAnimatedColor::NextStep(Integer StepTime) {
  if (!Active()) return false;
  // A duration shorter than one step ends at once.
  if (StepTime > 0 && AllTime / StepTime == 0) {
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  return Tick(StepTime);
}

bool TAnimatedColor::StepValue(Integer n) {
  const Integer T = AllTime;
  if (T > 0 && n < T) Position = std::min(1.0f, Single(Double(n) / T));
  // Also catches a zero T, so the divisions below always have a positive divisor.
  if (n >= T || Position >= 1) {
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  const Integer sa = Integer(StartValue >> 24), ea = Integer(EndValue >> 24);
  // The mask wraps when alpha rises and the next line undoes it: from 100 to 200 at half time, -50
  // becomes 206, and 100 - 206 masked is 150.
  const Integer g = MulDiv(sa - ea, n, T) & 0xFF;
  const Integer a = (sa - g) & 0xFF;
  Cardinal c = Cardinal(a) << 24;
  // The current alpha is 0 or 1: nothing left to divide by.
  if (sa != g && sa != ((g + 1) & 0xFF))
    for (int shift = 0; shift <= 16; shift += 8) {
      // Channels are weighted by alpha, blended, then divided by the current alpha, so a nearly
      // transparent end hardly tints the mix. For a channel of 255 at both ends and alpha from 200
      // to 100, half time gives 150 * 255 / 150 = 255.
      const Integer s = MulDiv(Integer(StartValue >> shift & 0xFF), sa, 255);
      const Integer e = MulDiv(Integer(EndValue >> shift & 0xFF), ea, 255) & 0xFF;
      c |= Cardinal(MulDiv(s - MulDiv(s - e, n, T), 255, a) & 0xFF) << shift;
    }
  SetValue(c);
  return true;
}

void TAnimatedFloat::Start(Single AStartValue, Single AEndValue, Integer ATime, Integer ADelay,
                           TRelaxed<Single>* AValue) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  Delay = ADelay;
  StartDelay = ADelay;
  Value = AValue;
  // Equal ends have nothing to run: Position 1 makes Active false from the start, whatever the
  // delay.
  if (std::fabs(Double(AStartValue) - AEndValue) < 0.00001) {
    SetValue(EndValue);
    Position = 1;
    return;
  }
  AllTime = std::clamp(ATime, 0, kMaxDuration);
  SetValue(StartValue);
  Position = 0;
  TimeSum = 0;
  // With a zero duration this writes the end value and finishes at once.
  if (ADelay == 0) StepValue(0);
}

void TAnimatedFloat::SetValue(Single AValue) {
  // Reads both ends, so Start must set them first. From 0 to 100, anything closer than 0.5 to the
  // end is written as 100, though the clock runs on.
  if (std::fabs(AValue - EndValue) < std::fabs(StartValue - EndValue) / 200) AValue = EndValue;
  if (Value) *Value = AValue;
}

bool TAnimatedFloat::NextStep(Integer StepTime) {
  if (!Active()) return false;
  return Tick(StepTime);
}

bool TAnimatedFloat::StepValue(Integer n) {
  if (n < AllTime) {
    Position = Single(std::min(1.0, Double(n) / AllTime));
    SetValue(Ease(Single(Double(Position) * 100), StartValue, EndValue - StartValue, 100, Timing));
  } else {
    SetValue(EndValue);
    Position = 1;
  }
  return true;
}

String TAnimatedFloat::AsString() {
  return Format(u"from %f to %f, time %d", {Double(StartValue), Double(EndValue), AllTime});
}

Single TAnimatedFloat::Ease(Single t, Single b, Single c, Single d, TCSSTiming ATiming) {
  if (d == 0) return b + c;
  const Double T = t, B = b, C = c, D = d;
  // u runs from 0 to 1 over the whole time and v from 0 to 2, so the two-part curves join at v =
  // 1. With b 0 and c 100, tmEase gives 12.5 at a quarter and 87.5 at three quarters; the cubic
  // tmEaseInOut gives 6.25 and 93.75.
  const Double u = Single(T / D), v = Single(T / (D / 2));
  Double r;
  switch (ATiming) {
    case tmEase:
      if (v < 1)
        r = C / 2 * v * v + B;
      else {
        const Double w = v - 1;
        r = -C / 2 * (w * (w - 2) - 1) + B;
      }
      break;
    case tmEaseIn: r = C * u * u + B; break;
    case tmEaseOut: r = -C * u * (u - 2) + B; break;
    case tmEaseInOut:
      if (v < 1)
        r = C / 2 * v * v * v + B;
      else {
        const Double w = v - 2;
        r = C / 2 * (w * w * w + 2) + B;
      }
      break;
    default: r = C * T / D + B;
  }
  return Single(r);
}

// ---- TAnimatedElement ---------------------------------------------------------

TCSSAnimation* TAnimatedElement::ElementAnimation() const {
  // Looked up on every call instead of kept, so a style replaced meanwhile is picked up. Nil when
  // Element is no styled node or has no style yet.
  auto* node = dynamic_cast<TStyledHTMLNode*>(Element);
  TBaseElementStyle* style = node ? node->BaseStyle() : nullptr;
  return style ? style->Animation() : nullptr;
}

bool TAnimatedElement::Active() {
  const TCSSAnimation* a = ElementAnimation();
  // A negative count, which repeats without end, counts as running.
  return a && a->Declared && a->IterationCount != 0;
}

bool TAnimatedElement::NextStep(Integer StepTime) {
  TCSSAnimation* a = ElementAnimation();
  return a ? a->Advance(StepTime) : false;
}
