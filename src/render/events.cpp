// The element event queue: elements queue their events on the document, which
// runs them through the script adapter at the end of each pointer entry point,
// so that scripts never run in the middle of hit testing, layout or painting.
#include <algorithm>

#include "render/document.h"
#include "rtti/rttitypes.h"

VM_IMPLEMENT_CLASS(THtMouseEvent)

// What scripts see of the event object.
VM_RTTI(THtMouseEvent, u"htmldraw") {
  R.Property(u"Target", &THtMouseEvent::Target);
  R.Property(u"Button", &THtMouseEvent::Button);
  R.Property(u"ClientX", &THtMouseEvent::ClientX);
  R.Property(u"ClientY", &THtMouseEvent::ClientY);
  R.Property(u"PageX", &THtMouseEvent::PageX);
  R.Property(u"PageY", &THtMouseEvent::PageY);
  R.Property(u"Shift", &THtMouseEvent::Shift);
  R.Method(u"StopPropagation", &THtMouseEvent::StopPropagation);
}

namespace {

// Without a script adapter nothing can run the queue: it keeps the last events
// only, so a host without scripts does not collect every mouse move forever.
constexpr size_t kUnscriptedQueueLimit = 4096;

Integer ButtonOf(TShiftState S) {
  if (S.Contains(ssLeft)) return 1;
  if (S.Contains(ssRight)) return 3;
  if (S.Contains(ssMiddle)) return 2;
  return 0;
}

// "disabled" present with any value but "false".
bool Disabled(TElement* E) {
  return E->HasAttribute(u"disabled") && E->GetAttribute(u"disabled") != u"false";
}

// The first listener registered for the event, or nil.
TObject* FirstListener(TElement* E, const String& Event) {
  TStringList* listeners = E->Listeners();
  if (!listeners) return nullptr;
  for (Integer i = 0; i < listeners->Count(); ++i)
    if (listeners->Strings(i) == Event) return listeners->Objects(i);
  return nullptr;
}

}  // namespace

void THtDocument::AddElementEvent(TElement* Element, const String& AEvent, TShiftState Shift) {
  std::lock_guard lock(FEventsLock);
  FElementEvents.push_back({Element, Event ? Event->Target : nullptr, AEvent, Shift});
}

void THtDocument::ClearElementsEvents() {
  std::lock_guard lock(FEventsLock);
  FElementEvents.clear();
}

void THtDocument::ProcessElementEvents() {
  if (FProcessingEvents) return;
  THtScriptAdapter* sa = GetScriptAdapter();
  if (!sa) {
    std::lock_guard lock(FEventsLock);
    if (FElementEvents.size() > kUnscriptedQueueLimit)
      FElementEvents.erase(FElementEvents.begin(), FElementEvents.end() - kUnscriptedQueueLimit);
    return;
  }
  FProcessingEvents = true;
  size_t n;
  {
    std::lock_guard lock(FEventsLock);
    n = FElementEvents.size();
  }
  // The batch goes and the guard clears on every way out, a raising script too.
  struct TDone {
    THtDocument* D;
    size_t N;
    ~TDone() {
      std::lock_guard lock(D->FEventsLock);
      D->FElementEvents.erase(D->FElementEvents.begin(),
                              D->FElementEvents.begin() + std::min(N, D->FElementEvents.size()));
      D->FProcessingEvents = false;
    }
  } done{this, n};
  for (size_t i = 0; i < n && !Event->Stopped; ++i) {
    // A copy: scripts may queue more (the vector moves) or free elements (the
    // entry is cleared under the lock).
    THtElementEvent ev;
    {
      std::lock_guard lock(FEventsLock);
      if (i >= FElementEvents.size()) break;
      ev = FElementEvents[i];
    }
    if (!ev.Element) continue;
    TElement* e = ev.Element;
    const bool click = ev.Event == u"click";
    if (click && e->Tag() == u"a") Event->StopPropagation();
    if (Disabled(e)) continue;
    Event->Button = ButtonOf(ev.Shift);
    Event->Shift = ev.Shift;
    Event->Target = ev.Target;
    // Each step may free the element: it is looked up again in the queue after
    // every call out.
    const auto alive = [&] {
      std::lock_guard lock(FEventsLock);
      return i < FElementEvents.size() && FElementEvents[i].Element == e;
    };
    const String handler = e->GetAttribute(u"on" + ev.Event);
    if (!handler.empty()) sa->Run(e, ev.Event, handler);
    if (!alive()) continue;
    if (TObject* f = FirstListener(e, ev.Event)) {
      sa->RunFunction(e, f, Variant());
      if (!alive()) continue;
    }
    if ((click || ev.Event == u"dblclick") && OnClick) OnClick(e);
  }
}

void THtDocument::DoOnClick(TElement* Sender, TShiftState Shift) {
  AddElementEvent(Sender, u"click", Shift);
  if (Shift.Contains(ssDouble)) AddElementEvent(Sender, u"dblclick", Shift);
}

void THtDocument::DoElementEnter(TElement* Sender) {
  if (OnElementEnter) OnElementEnter(this, Sender);
  AddElementEvent(Sender, u"mouseover", {});
}

void THtDocument::DoElementExit(TElement* Sender) {
  if (OnElementExit) OnElementExit(this, Sender);
  AddElementEvent(Sender, u"mouseout", {});
}
