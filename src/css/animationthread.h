// The one background thread that ticks everything that moves: documents with
// running transitions, CSS animations or animated images, and subscribed tick
// callbacks. It knows nothing of documents: the document engine derives the
// concrete class, which advances a document (AnimateDoc) and brings its changes to
// the screen (RepaintDoc).
#pragma once

#include "rtl/threads.h"

// A tick callback: a function with the object it was bound to. Two callbacks are
// the same when both parts are; TickMethod<&C::M>(obj) binds a member function.
using TAnimationTickCode = void (*)(void* Data, Integer ElapsedMs);
struct TAnimationTickProc {
  TAnimationTickCode Code = nullptr;
  void* Data = nullptr;
  bool operator==(const TAnimationTickProc&) const = default;
};

template <auto Method, class C>
TAnimationTickProc TickMethod(C* Obj) {
  return {[](void* d, Integer ms) { (static_cast<C*>(d)->*Method)(ms); }, Obj};
}

// Every tick: the pending removals are applied, each registered document is
// advanced by the measured milliseconds since the previous tick (at least 1), each
// callback is called with them (at least Step), a repaint pass over the documents
// is queued to the main thread when one changed, and the thread sleeps Step ms;
// with nothing registered it waits for a registration instead (no ticks at rest).
// An exception of a tick goes to the debugger output ("HtAnimationThread: " and
// its message); the next tick follows at once, but only once in a row, so a
// document that keeps raising cannot keep a core busy.
//
// Locks: the Docs lock guards Docs and Unr, the Procs lock guards Procs and Unp;
// the two are never held together. Both are re-entrant, so AnimateDoc and
// RepaintDoc may unregister documents. Lock order: the Docs lock is taken before
// any lock of a document (AnimateDoc and RepaintDoc take the document's locks
// while the thread holds it), so the main thread must not hold a document's lock
// while it registers or unregisters a document.
//
// Created suspended: the owner calls Start once the derived object is whole, and
// Shutdown (terminate and wait) before freeing it.
class TBaseAnimationThread : public TThread {
  VM_CLASS(TBaseAnimationThread, TThread)
 public:
  TBaseAnimationThread();
  ~TBaseAnimationThread() override;

  TList Unr;                   // documents waiting to be removed; under the Docs lock
  TList Unp;                   // callbacks (owned copies) waiting to be removed; under the Procs lock
  TThreadList Docs;            // the registered documents
  TThreadList Procs;           // owned copies of the subscribed callbacks
  Integer Step = 10;           // ms between ticks
  Int64 QPFrequency = 1;       // performance-counter ticks per millisecond
  std::atomic<bool> Disabled{false};  // only sleep

  // A pending removal of ADoc is cancelled; ADoc is added once.
  void RegisterDoc(TObject* ADoc);
  // ADoc is skipped from now on and leaves Docs at the next tick.
  void UnregisterDoc(TObject* ADoc);
  void Subscribe(TAnimationTickProc AProc);
  // The first matching subscription goes at the next tick.
  void Unsubscribe(TAnimationTickProc AProc);
  // Repaints every registered document (RepaintDoc) under the Docs lock; stops
  // when the thread is terminating. Runs on the main thread.
  void RepaintDocs();
  // Terminate, wait for the thread, drop repaint passes still queued.
  void Shutdown();

 protected:
  void Execute() override;
  // Advances ADoc by AElapsed ms; AChanged := True when it needs a repaint. False
  // drops the document. Called on this thread under the Docs lock.
  virtual bool AnimateDoc(TObject* ADoc, Integer AElapsed, bool& AChanged) = 0;
  // Brings ADoc's changes to the screen; called by RepaintDocs.
  virtual void RepaintDoc(TObject* ADoc) = 0;

 private:
  // One tick's work; raises what AnimateDoc raises (last is then not moved).
  void Tick(Int64& Last);
  // Nothing registered and nothing pending: the thread may wait for FWake.
  bool Idle();
  TEvent FWake{false, false};  // set by a registration and by Shutdown
  Integer ElapsedMs(Int64 Now, Int64 Last) const;
};
