// What the elements that host window controls over the document's host control
// share: a watch that forgets a control its parent freed first, and freeing a
// control whose own event may still be running.
#pragma once

#include <memory>
#include <vector>

#include "vcl/controls.h"

class TElement;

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

// An element's freeing of its editor: it leaves the placed elements (when its
// watch shows it was listed), the watch goes before the editor so that nothing
// writes back into the element, then the editor is freed (deferred while one
// of its own events runs). The caller clears its own reference first.
void ReleaseElementEditor(TElement* E, std::unique_ptr<THostedControlWatch>& Watch, TControl* Editor, bool Deferred);

// Elements that place controls over their box before each paint (boxes with
// overflow bars, text fields with an editor), so that a paint places them without
// walking the whole tree. Counted: an element is listed until it is removed as
// often as it was added.
void AddPlacedElement(TElement* E);
void RemovePlacedElement(TElement* E);
// The listed elements (of every document), in no particular order.
std::vector<TElement*> PlacedElements();
