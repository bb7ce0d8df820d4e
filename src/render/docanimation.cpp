// The document's running animations and their steps on the animation thread.
//
// A step runs on the animation thread while the main thread may be styling,
// laying out or painting. It takes the document's layout lock (keyframe state is
// read by the cascade) and the animation lock, writes only animation values and
// flags that are relaxed atomics, and leaves everything that touches elements
// (their style-calculated flags, "transitionend", OnAnimationEnd) to the main
// thread as one unit (ApplyAnimationEffects).
#include "render/docanimation.h"

#include <algorithm>

#include "css/animations.h"
#include "draw/fontcollection.h"
#include "draw/image.h"
#include "render/document.h"

VM_IMPLEMENT_CLASS(TAnimationThread)

namespace {

std::mutex gThreadLock;
TAnimationThread* gThread = nullptr;

TElement* ElementOf(const TAbstractAnimation* A) { return dynamic_cast<TElement*>(A->Element); }

// Holds a critical section for a scope.
struct TLocked {
  explicit TLocked(TCriticalSection* L) : Lock(L) {
    if (Lock) Lock->Enter();
  }
  ~TLocked() {
    if (Lock) Lock->Leave();
  }
  TCriticalSection* Lock;
};

}  // namespace

TAnimationThread* GetAnimationThread() {
  std::lock_guard<std::mutex> g(gThreadLock);
  if (!gThread) {
    gThread = new TAnimationThread;
    gThread->Start();
  }
  return gThread;
}

TAnimationThread* AnimationThreadInstance() {
  std::lock_guard<std::mutex> g(gThreadLock);
  return gThread;
}

void FreeAnimationThread() {
  TAnimationThread* t;
  {
    std::lock_guard<std::mutex> g(gThreadLock);
    t = gThread;
    gThread = nullptr;
  }
  if (!t) return;
  t->Shutdown();
  delete t;
}

// ---- The thread's two operations ----------------------------------------------------------------

bool TAnimationThread::AnimateDoc(TObject* ADoc, Integer AElapsed, bool& AChanged) {
  auto* d = dynamic_cast<THtDocument*>(ADoc);
  if (!d) return false;
  if (!d->FVisible) return true;
  d->Animate(AElapsed);
  if (d->NeedRepaint || d->Changed) {
    AChanged = true;
    return true;
  }
  if (d->AnimationCount() == 0 && !d->FAnimatedImages) {
    d->SubscribedtoAnimation = false;
    return false;
  }
  return true;
}

void TAnimationThread::RepaintDoc(TObject* ADoc) {
  auto* d = dynamic_cast<THtDocument*>(ADoc);
  if (!d) return;
  d->ApplyAnimationEffects();
  if (!d->NeedRepaint) return;
  if (d->Changed) d->CalcStyle(d->Styles.get());
  d->Repaint();
}

// ---- The document's side --------------------------------------------------------------------------

Integer THtDocument::AnimationCount() {
  TLocked l(FAnimationLock.get());
  return Integer(FAnimations.size());
}

void THtDocument::SubscribetoAnimation() {
  if (SubscribedtoAnimation) return;
  if (!FAnimationLock) FAnimationLock = std::make_unique<TCriticalSection>();
  GetAnimationThread()->RegisterDoc(this);
  SubscribedtoAnimation = true;
}

void THtDocument::AddAnimation(TAbstractAnimation* Item) {
  if (!Item) return;
  std::unique_ptr<TAbstractAnimation> owned(Item);
  if (!FAnimationLock) FAnimationLock = std::make_unique<TCriticalSection>();
  {
    TLocked l(FAnimationLock.get());
    FAnimations.push_back(std::move(owned));
  }
  if (EnableAnimations) SubscribetoAnimation();
}

void THtDocument::RemoveAnimation(TAbstractAnimation* Item) {
  if (!FAnimationLock) return;
  TLocked l(FAnimationLock.get());
  std::erase_if(FAnimations, [&](const std::unique_ptr<TAbstractAnimation>& a) { return a.get() == Item; });
}

void THtDocument::DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept) {
  if (!FAnimationLock) return;
  TLocked l(FAnimationLock.get());
  for (size_t i = FAnimations.size(); i-- > 0;) {
    TAbstractAnimation* a = FAnimations[i].get();
    if (a->Element != E || a == AExcept) continue;
    if (a->Transition) a->Transition->Active = false;
    FAnimations.erase(FAnimations.begin() + std::ptrdiff_t(i));
  }
  // Effects handed over for the element go with it.
  std::erase(FAnimatedStyles, E);
  std::erase_if(FFinishedAnimations, [&](const THtFinishedAnimation& f) { return f.Element == E; });
}

void THtDocument::DeleteAllAnimations() {
  TLocked l(FAnimationLock.get());
  FAnimations.clear();
  FAnimatedStyles.clear();
  FFinishedAnimations.clear();
}

void THtDocument::Animate(Integer Step) {
  // 1.
  if (!FAnimationLock || Paged) return;
  // The cascade reads keyframe state under the layout lock. While it runs, this
  // step waits for the next tick and takes its time along.
  FPendingStep += Step;
  if (!FLock->TryEnter()) return;
  struct TLeave {
    TCriticalSection* L;
    ~TLeave() { L->Leave(); }
  } leave{FLock.get()};
  Step = FPendingStep.exchange(0);
  // 2.
  bool changed = false, recalc = false;
  TLocked l(FAnimationLock.get());
  // 3. Images that still play keep the document registered.
  if (FAnimatedImages && FImages) {
    bool playing = false;
    for (Integer i = 0; i < FImages->Count(); ++i) {
      auto* img = static_cast<THtImage*>(FImages->Objects(i));
      // A picture the loader is still filling is not touched.
      if (!img || img->LoadState == 1 || !img->Animated) continue;
      if (img->AdvanceFrame(Step)) {
        img->SelectFrame();
        changed = true;
      }
      playing = playing || img->Playing();
    }
    if (!playing) FAnimatedImages = false;
  }
  // 4.
  for (size_t i = 0; i < FAnimations.size();) {
    TAbstractAnimation* a = FAnimations[i].get();
    const auto restyle = [&] {
      if (!a->ChangeStyle) return;
      if (TElement* e = ElementOf(a); e && std::find(FAnimatedStyles.begin(), FAnimatedStyles.end(), e) == FAnimatedStyles.end())
        FAnimatedStyles.push_back(e);
      Changed = true;
    };
    if (a->NextStep(Step)) {
      restyle();
      recalc = recalc || a->NeedRecalc;
      changed = true;
      ++i;
    } else if (a->Active()) {
      ++i;  // still in its delay
    } else {
      // A keyframe animation that played out leaves its element's own style.
      restyle();
      AnimationFinished(a);
      recalc = recalc || a->NeedRecalc;
      FAnimations.erase(FAnimations.begin() + std::ptrdiff_t(i));
      changed = true;
    }
  }
  // 5.
  if (changed) {
    NeedRepaint = true;
    if (recalc) {
      NeedRecalc = true;
    } else {
      // The surface's cache flag is the painter's: the main thread drops the cache.
      fCacheReady = false;
      FCacheResetPending = true;
    }
  }
}

void THtDocument::AnimationFinished(TAbstractAnimation* A) {
  THtFinishedAnimation f;
  f.Element = ElementOf(A);
  if (A->Transition && A->Transition->Prop) f.Name = A->Transition->Prop->Name;
  if (A->Transition) A->Transition->Active = false;
  FFinishedAnimations.push_back(std::move(f));
}

void THtDocument::ApplyAnimationEffects() {
  if (!FAnimationLock) return;
  if (FCacheResetPending.Load()) {
    FCacheResetPending = false;
    ResetCache();
  }
  std::vector<TElement*> styles;
  std::vector<THtFinishedAnimation> finished;
  {
    TLocked l(FAnimationLock.get());
    styles.swap(FAnimatedStyles);
    finished.swap(FFinishedAnimations);
  }
  for (TElement* e : styles) e->SetStyleCalculated(false);
  for (const THtFinishedAnimation& f : finished) {
    if (OnAnimationEnd) OnAnimationEnd(this, f.Element, f.Name);
    if (f.Element) f.Element->RunEvent(u"transitionend", TShiftState{});
  }
}
