// The animation state of an element (its CSS animation) and its declared
// transitions, kept by its computed style. The value animations that drive them
// (css/animations.h) run on the animation thread.
#pragma once

#include <atomic>
#include <vector>

#include "css/cssproperties.h"

class TAbstractAnimation;

// A value written on the animation thread and read on the main thread without a
// lock: relaxed atomic loads and stores, used like a plain field.
template <class T>
class TRelaxed {
 public:
  TRelaxed(T AValue = T()) : FValue(AValue) {}
  TRelaxed(const TRelaxed& Other) : FValue(Other.Load()) {}
  TRelaxed& operator=(const TRelaxed& Other) { return *this = Other.Load(); }
  TRelaxed& operator=(T AValue) {
    FValue.store(AValue, std::memory_order_relaxed);
    return *this;
  }
  operator T() const { return Load(); }
  T Load() const { return FValue.load(std::memory_order_relaxed); }

 private:
  std::atomic<T> FValue;
};

class TCSSAnimation : public TObject {
  VM_CLASS(TCSSAnimation, TObject)
 public:
  Integer LastStep = 0;
  Integer Step = 0;
  bool StepChanged = false;
  String Name;
  Integer Duration = 0;  // ms, at most 100000
  Integer Delay = 0;     // ms still to wait
  TCSSTiming Timing = tmEase;
  Integer Elapsed = 0;
  Integer IterationCount = 1;  // -1: infinite
  bool Declared = false;
  std::vector<Integer> Steps;
  Integer StepDuration = 0;

  // The step the style should show; its length goes to StepDuration.
  Integer CurrentStep();
  // Elapsed in percent of Duration; -1 between iterations.
  Single Progress() const;
  // Moves the clock by AStepTime ms; True when the element must be restyled.
  bool Advance(Integer AStepTime);
};

class TCSSTransition : public TObject {
  VM_CLASS(TCSSTransition, TObject)
 public:
  Integer Duration = 0;  // ms, at most 100000
  Integer Delay = -1;    // -1: none given
  TRelaxed<Cardinal> ColorValue = 0;  // written by a running TAnimatedColor
  TRelaxed<Single> FloatValue = 0;    // written by a running TAnimatedFloat
  TCSSTiming Timing = tmEase;
  TCSSPropRec* Prop = nullptr;  // nil for "all"
  TRelaxed<bool> Active = false;  // cleared by the animation thread
  TAbstractAnimation* Animation = nullptr;  // owned by the document's animation list

  // Copies Duration, Delay, Timing and Prop.
  void Assign(const TCSSTransition& ASource);
};
