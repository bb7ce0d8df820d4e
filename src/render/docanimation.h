// The document engine's animation thread: it steps every document that has running
// transitions, keyframe animations or animated images, and hands the repaints to
// the main thread's queue, where the GTK loop runs them.
#pragma once

#include "css/animationthread.h"

class TAnimationThread : public TBaseAnimationThread {
  VM_CLASS(TAnimationThread, TBaseAnimationThread)
 public:
  // One step of ADoc (a THtDocument): a hidden document stays registered and
  // frozen; one with nothing left to animate or repaint is dropped. Tests call it
  // with their own elapsed times.
  bool AnimateDoc(TObject* ADoc, Integer AElapsed, bool& AChanged) override;
  // On the main thread: the step's effects, a restyle when one changed the style,
  // then the repaint (which lays out first when a step moved layout).
  void RepaintDoc(TObject* ADoc) override;
};

// The shared thread, made and started on first use.
TAnimationThread* GetAnimationThread();
// The thread when one runs, else nil; never makes it.
TAnimationThread* AnimationThreadInstance();
// Stops the thread, waits for it and frees it (the render library's shut-down).
void FreeAnimationThread();
