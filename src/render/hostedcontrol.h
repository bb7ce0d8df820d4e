// What the elements that host window controls over the document's host control
// share: a watch that forgets a control its parent freed first, and freeing a
// control whose own event may still be running.
#pragma once

#include <vector>

#include "vcl/controls.h"

// Nils the references it watches when their control is freed by someone else
// (the host control frees its child controls with itself).
class THostedControlWatch : public TComponent {
  VM_CLASS(THostedControlWatch, TComponent)
 public:
  THostedControlWatch() : TComponent(nullptr) {}
  // Ref must outlive the watch (a field beside it).
  void Watch(TControl** Ref);
  void Forget(TControl** Ref);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TControl**> FRefs;
};

// Frees C at once; with Deferred (the element that owns it goes away inside one
// of C's own events) C is hidden and freed at the next
// ReleaseDeferredControls, which the hosting code runs before each paint and
// each new event. A control its parent frees meanwhile is simply forgotten.
void FreeHostedControl(TControl* C, bool Deferred);
void ReleaseDeferredControls();
