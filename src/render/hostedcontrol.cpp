#include "render/hostedcontrol.h"

#include <algorithm>

#include "rtl/objecthandles.h"

VM_IMPLEMENT_CLASS(THostedControlWatch)

void THostedControlWatch::Watch(TControl** Ref) {
  if (!Ref || !*Ref) return;
  FRefs.push_back(Ref);
  FreeNotification(*Ref);
}

void THostedControlWatch::Forget(TControl** Ref) {
  FRefs.erase(std::remove(FRefs.begin(), FRefs.end(), Ref), FRefs.end());
  if (Ref && *Ref) RemoveFreeNotification(*Ref);
}

void THostedControlWatch::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  for (TControl** r : FRefs)
    if (*r == AComponent) *r = nullptr;
}

namespace {

std::vector<Int64>& Deferred() {
  static std::vector<Int64> d;
  return d;
}

}  // namespace

void FreeHostedControl(TControl* C, bool Deferred_) {
  if (!C) return;
  if (!Deferred_) {
    delete C;
    return;
  }
  C->Hide();
  Deferred().push_back(ObjectToHandle(C));
}

void ReleaseDeferredControls() {
  std::vector<Int64> d;
  d.swap(Deferred());
  for (Int64 h : d) delete static_cast<TControl*>(HandleToObject(h));
}
