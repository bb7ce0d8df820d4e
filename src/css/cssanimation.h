// The animation state of an element (its CSS animation) and its declared
// transitions, kept by its computed style. The clocks that drive them come with
// the animation thread.
#pragma once

#include <vector>

#include "css/cssproperties.h"

class TAbstractAnimation;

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
};

class TCSSTransition : public TObject {
  VM_CLASS(TCSSTransition, TObject)
 public:
  Integer Duration = 0;  // ms, at most 100000
  Integer Delay = -1;    // -1: none given
  Cardinal ColorValue = 0;
  Single FloatValue = 0;
  TCSSTiming Timing = tmEase;
  TCSSPropRec* Prop = nullptr;  // nil for "all"
  bool Active = false;
  TAbstractAnimation* Animation = nullptr;  // owned by the document's animation list
};
