// The values that move on screen: animation objects the document engine makes
// when a transition starts (a colour or a number) or an element's keyframe
// animation runs, keeps in its list of running animations, and advances on every
// tick of the animation thread.
//
// NextStep runs on the animation thread under the document's animation lock; the
// values written through Value (a transition's ColorValue or FloatValue) are read
// by the main thread without a lock, so they are relaxed atomics.
#pragma once

#include "css/cssanimation.h"

class TAbstractAnimation : public TObject {
  VM_CLASS(TAbstractAnimation, TObject)
 public:
  TObject* Element = nullptr;  // the element animated (a TStyledHTMLNode)
  bool NeedRecalc = false;     // a step needs a new layout
  bool ChangeStyle = false;    // a step changes the style
  TCSSTiming Timing = tmEase;
  TCSSTransition* Transition = nullptr;  // the transition it runs for, or nil
  TCSSAnimation* Animation = nullptr;    // the element's keyframe animation, or nil

  // The animation still runs.
  virtual bool Active() = 0;
  // Advances by StepTime ms; True when something changed.
  virtual bool NextStep(Integer StepTime) = 0;
  virtual String AsString() { return String(); }
};

class TAnimatedProperty : public TAbstractAnimation {
  VM_CLASS(TAnimatedProperty, TAbstractAnimation)
 public:
  Integer AllTime = 0;     // ms, the duration
  Integer Steps = 0;       // reserved for users
  Integer Delay = 0;       // ms still to wait
  Integer StartDelay = 0;  // ms, the delay given at the start
  Single Position = 0;     // progress 0..1

  bool Active() override;
  // Sets the value for n ms after the start (after the delay).
  virtual bool StepValue(Integer n) = 0;

 protected:
  // The shared clock of NextStep: counts the delay down, then time up.
  bool Tick(Integer StepTime);
  Integer TimeSum = 0;  // ms run so far
};

// A colour, interpolated linearly in time on premultiplied channels (the timing
// function is not used).
class TAnimatedColor : public TAnimatedProperty {
  VM_CLASS(TAnimatedColor, TAnimatedProperty)
 public:
  Cardinal StartValue = 0, EndValue = 0;
  TRelaxed<Cardinal>* Value = nullptr;  // where the colour is written; may be nil
  Cardinal LastValue = 0;              // the value last written

  // A zero delay shows the first 10 ms at once.
  void Start(Cardinal AStartValue, Cardinal AEndValue, Integer ATime, Integer ADelay, TRelaxed<Cardinal>* AValue);
  void SetValue(Cardinal AValue);
  bool NextStep(Integer StepTime) override;
  bool StepValue(Integer n) override;
  Integer ElapsedTime() const { return TimeSum; }
};

// A number along one of the five timing curves; snaps to the end within 1/200 of
// the distance.
class TAnimatedFloat : public TAnimatedProperty {
  VM_CLASS(TAnimatedFloat, TAnimatedProperty)
 public:
  Single StartValue = 0, EndValue = 0;
  TRelaxed<Single>* Value = nullptr;  // where the number is written; may be nil

  void Start(Single AStartValue, Single AEndValue, Integer ATime, Integer ADelay, TRelaxed<Single>* AValue);
  void SetValue(Single AValue);
  bool NextStep(Integer StepTime) override;
  bool StepValue(Integer n) override;
  // "from %f to %f, time %d"
  String AsString() override;
  Integer ElapsedTime() const { return TimeSum; }
  // The curve at t (percent of d) from b by c; d 0 gives the end.
  static Single Ease(Single t, Single b, Single c, Single d, TCSSTiming ATiming);
};

// An element's keyframe animation: drives the TCSSAnimation of its computed style.
class TAnimatedElement : public TAbstractAnimation {
  VM_CLASS(TAnimatedElement, TAbstractAnimation)
 public:
  bool Active() override;
  bool NextStep(Integer StepTime) override;

 private:
  TCSSAnimation* ElementAnimation() const;
};
