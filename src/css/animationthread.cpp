#include "css/animationthread.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/debugoutput.h"
#include "rtl/sysutils.h"
#include "rtl/timing.h"

VM_IMPLEMENT_CLASS(TBaseAnimationThread)

namespace {

// Holds a thread list's lock for a scope.
class TListLock {
 public:
  explicit TListLock(TThreadList& L) : FList(L), FItems(L.LockList()) {}
  ~TListLock() { FList.UnlockList(); }
  TList& operator*() const { return *FItems; }
  TList* operator->() const { return FItems; }

 private:
  TThreadList& FList;
  TList* FItems;
};

TAnimationTickProc* AsProc(Pointer P) { return static_cast<TAnimationTickProc*>(P); }

}  // namespace

TBaseAnimationThread::TBaseAnimationThread() {
  SetFreeOnTerminate(false);
  Procs.SetDuplicates(dupAccept);  // each entry is a copy of its own
}

TBaseAnimationThread::~TBaseAnimationThread() {
  Shutdown();
  for (Pointer p : *Procs.LockList()) delete AsProc(p);
  Procs.UnlockList();
  for (Pointer p : Unp) delete AsProc(p);
}

void TBaseAnimationThread::Shutdown() {
  Terminate();
  FWake.SetEvent();
  // Queued passes see Terminated and stop before touching a document.
  if (Started() && !Finished()) WaitFor();
  RemoveQueuedEvents(this);
}

void TBaseAnimationThread::RegisterDoc(TObject* ADoc) {
  TListLock docs(Docs);
  // A document freed at this address while the thread waited may stand in the
  // pending removals more than once; none of them may take the new one away.
  while (Unr.Remove(ADoc) >= 0) {
  }
  if (docs->IndexOf(ADoc) < 0) docs->Add(ADoc);
  FWake.SetEvent();
}

void TBaseAnimationThread::UnregisterDoc(TObject* ADoc) {
  TListLock docs(Docs);
  // Once, and only while registered: a stale entry would drop the next document
  // made at the same address when it registers.
  if (docs->IndexOf(ADoc) >= 0 && Unr.IndexOf(ADoc) < 0) Unr.Add(ADoc);
}

void TBaseAnimationThread::Subscribe(TAnimationTickProc AProc) {
  TListLock procs(Procs);
  procs->Add(new TAnimationTickProc(AProc));
  FWake.SetEvent();
}

void TBaseAnimationThread::Unsubscribe(TAnimationTickProc AProc) {
  TListLock procs(Procs);
  Unp.Add(new TAnimationTickProc(AProc));
}

Integer TBaseAnimationThread::ElapsedMs(Int64 Now, Int64 Last) const {
  const Int64 d = (Now >= Last ? Now - Last : Last - Now) / std::max<Int64>(QPFrequency, 1);
  return Integer(std::min<Int64>(d, INT32_MAX));
}

void TBaseAnimationThread::Tick(Int64& Last) {
  Int64 now;
  QueryPerformanceCounter(now);
  bool changed = false;
  if (Disabled) return;
  {
    TListLock docs(Docs);
    while (Unr.Count() > 0) {
      docs->Remove(Unr.Items(0));
      Unr.Delete(0);
    }
    for (Integer i = 0; i < docs->Count();) {
      auto* doc = static_cast<TObject*>(docs->Items(i));
      if (Unr.IndexOf(doc) >= 0) {  // unregistered during this pass
        ++i;
        continue;
      }
      const Integer elapsed = std::max(ElapsedMs(now, Last), 1);
      if (AnimateDoc(doc, elapsed, changed))
        ++i;
      else
        docs->Delete(i);
    }
  }
  {
    TListLock procs(Procs);
    while (Unp.Count() > 0) {
      TAnimationTickProc* taken = AsProc(Unp.Items(0));
      Unp.Delete(0);
      for (Integer i = 0; i < procs->Count(); ++i)
        if (*AsProc(procs->Items(i)) == *taken) {
          delete AsProc(procs->Items(i));
          procs->Delete(i);
          break;
        }
      delete taken;
    }
    for (Integer i = 0; i < procs->Count();) {
      TAnimationTickProc* p = AsProc(procs->Items(i));
      try {
        p->Code(p->Data, std::max(ElapsedMs(now, Last), Step));
        ++i;
      } catch (...) {
        // A raising callback is dropped; the next one takes its index.
        delete p;
        procs->Delete(i);
      }
    }
  }
  Last = now;
  if (changed) Queue([this] { RepaintDocs(); });
}

void TBaseAnimationThread::Execute() {
  NameThreadForDebugging(u"HTAnimation");
  Int64 last, freq;
  QueryPerformanceCounter(last);
  QueryPerformanceFrequency(freq);
  QPFrequency = std::max<Int64>(freq / 1000, 1);
  bool skipped = false;  // the previous tick failed and did not sleep
  while (!Terminated()) {
    bool failed = false;
    try {
      Tick(last);
    } catch (const Exception& e) {
      OutputDebugString(u"HtAnimationThread: " + e.Message());
      failed = true;
    }
    // The next tick follows at once after a failure, but not twice in a row:
    // a document that keeps raising would otherwise spin.
    if (failed && !skipped) {
      skipped = true;
      continue;
    }
    skipped = false;
    if (Idle()) {
      // A registration between the check and the wait leaves the event set.
      FWake.WaitFor();
      QueryPerformanceCounter(last);
    } else {
      Sleep(Cardinal(std::max(Step, 0)));
    }
  }
}

bool TBaseAnimationThread::Idle() {
  bool empty;
  {
    TListLock docs(Docs);
    empty = docs->Count() == 0 && Unr.Count() == 0;
  }
  TListLock procs(Procs);
  return empty && procs->Count() == 0 && Unp.Count() == 0 && !Terminated();
}

void TBaseAnimationThread::RepaintDocs() {
  TListLock docs(Docs);
  for (Integer i = 0; i < docs->Count(); ++i) {
    if (Terminated()) return;
    auto* doc = static_cast<TObject*>(docs->Items(i));
    if (Unr.IndexOf(doc) >= 0) continue;
    try {
      RepaintDoc(doc);
    } catch (...) {
    }
  }
}
