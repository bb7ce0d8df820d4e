// The values of running transitions that the generic getters put before the
// declared ones.
#include "css/elementstyle.h"

namespace {

// The first transition of the property in list order, when it runs. A later
// transition of the same property is not looked at.
const TCSSTransition* RunningTransition(const TFastStringList* List, TCSSProperty PropID) {
  if (!List) return nullptr;
  for (Integer i = 0; i < List->Count(); ++i) {
    const auto* t = static_cast<const TCSSTransition*>(List->Objects(i));
    if (t && t->Prop && t->Prop->Prop == PropID) return t->Active ? t : nullptr;
  }
  return nullptr;
}

}  // namespace

bool TBaseElementStyle::GetTransitionColor(TCSSProperty PropID, Cardinal& Res) const {
  const TCSSTransition* t = RunningTransition(Transitions(), PropID);
  if (!t) return false;
  Res = t->ColorValue;
  return true;
}

bool TBaseElementStyle::GetTransitionValue(TCSSProperty PropID, Single& Res) const {
  const TCSSTransition* t = RunningTransition(Transitions(), PropID);
  if (!t) return false;
  Res = t->FloatValue;
  return true;
}

bool TBaseElementStyle::GetTransitionMeasure(TCSSProperty PropID, TMeasure& M) const {
  const TCSSTransition* t = RunningTransition(Transitions(), PropID);
  if (!t) return false;
  // The animated number is in device pixels, the measure in CSS pixels before zoom.
  const Single v = t->FloatValue;  // one load of the value the animation thread writes
  M.SetPx(Zoom != 0 ? v / Zoom : v);
  return true;
}
