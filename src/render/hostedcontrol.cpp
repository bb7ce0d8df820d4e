/*
 * Tracks the window controls that elements host and frees them without leaving dangling
 * references. A watch clears the registered pointers when their control is removed.
 * FreeHostedControl deletes at once or queues a handle that ReleaseDeferredControls turns back
 * into a control later. A separate counted table, guarded by a mutex, records which elements place
 * controls.
 */
#include "render/hostedcontrol.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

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
  // The loop does not stop at the first match, since several watched references may hold the same
  // control.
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
  // Swapping the queue out first keeps the loop's vector stable: a destructor that defers another
  // control adds it to the emptied queue for the next call.
  std::vector<Int64> d;
  d.swap(Deferred());
  for (Int64 h : d) delete static_cast<TControl*>(HandleToObject(h));
}

void ReleaseElementEditor(TElement* E, std::unique_ptr<THostedControlWatch>& Watch, TControl* Editor, bool Deferred) {
  if (Watch) RemovePlacedElement(E);
  Watch.reset();
  FreeHostedControl(Editor, Deferred);
}

namespace {

struct TPlacedList {
  std::mutex Lock;
  std::unordered_map<TElement*, Integer> Count;
};

// Never destroyed: elements of documents freed at exit still leave it.
TPlacedList& Placed() {
  static auto* l = new TPlacedList;
  return *l;
}

}  // namespace

void AddPlacedElement(TElement* E) {
  if (!E) return;
  TPlacedList& l = Placed();
  std::lock_guard<std::mutex> g(l.Lock);
  ++l.Count[E];
}

void RemovePlacedElement(TElement* E) {
  TPlacedList& l = Placed();
  std::lock_guard<std::mutex> g(l.Lock);
  auto it = l.Count.find(E);
  // Added twice, an element goes from 2 to 1 and stays; the second removal erases it. An unlisted
  // element is ignored.
  if (it != l.Count.end() && --it->second == 0) l.Count.erase(it);
}

std::vector<TElement*> PlacedElements() {
  TPlacedList& l = Placed();
  std::lock_guard<std::mutex> g(l.Lock);
  std::vector<TElement*> r;
  r.reserve(l.Count.size());
  for (const auto& [e, k] : l.Count) r.push_back(e);
  return r;
}
