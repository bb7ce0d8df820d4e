// The doc-section element of converted word-processing documents: from the page
// after the one it is painted on, it sets the page size, orientation and margins
// and chooses the running heading and footer of each page. It paints nothing.
#pragma once

#include "render/element.h"

class TPageBreakElement : public TElement {
  VM_CLASS(TPageBreakElement, TElement, THtNodeMeta)
 public:
  TPageBreakElement() = default;
  ~TPageBreakElement() override;

  // The page (0-based) the section starts on.
  Integer FirstPage = 0;

  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  // The running element to use as this page's heading (footer), or nil.
  TElement* Header();
  TElement* Footer();
  // The first running element of the document whose id is Ref.
  TElement* FindRunningElement(const String& Ref);
  // The section current when this one was first painted; cleared when it goes.
  TPageBreakElement* PreviousSection() const { return FPreviousSection; }

 private:
  TPageBreakElement* FPreviousSection = nullptr;
  // The sections whose FPreviousSection is this one.
  std::vector<TPageBreakElement*> FFollowers;

  void SetPreviousSection(TPageBreakElement* P);
  TElement* RunningFor(StringView Kind);
};
