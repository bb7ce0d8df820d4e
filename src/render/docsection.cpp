// Document sections: the doc-section element switching the page box and the
// running heading and footer from the page after the one it lies on.
#include "render/docsection.h"

#include <algorithm>
#include <unordered_set>

#include "render/document.h"

VM_IMPLEMENT_CLASS(TPageBreakElement)

TPageBreakElement::~TPageBreakElement() {
  // Sections that inherit from this one stop reading it.
  for (TPageBreakElement* f : FFollowers) f->FPreviousSection = nullptr;
  if (FPreviousSection) std::erase(FPreviousSection->FFollowers, this);
}

void TPageBreakElement::SetPreviousSection(TPageBreakElement* P) {
  if (FPreviousSection) std::erase(FPreviousSection->FFollowers, this);
  FPreviousSection = P;
  if (P) P->FFollowers.push_back(this);
}

void TPageBreakElement::Draw(TFlow* /*Flow*/, const THtDrawInfo& /*DI*/) {
  Flags.Include(efDrawn);
  THtDocument* d = Document();
  if (!d) return;
  if (!FPreviousSection && d->FSection != this) SetPreviousSection(d->FSection);
  // The section takes over from the next page, unless it already governs the
  // page it lies on (the first section, current from the start of the pass).
  if (!(d->FSection == this && FirstPage == d->Page)) FirstPage = d->Page + 1;
  d->FSection = this;
  const String& size = GetAttribute(u"size");
  if (!size.empty()) {
    d->SetSectionPageSize(size);
    d->FPageOrientation = d->Orientation;
  }
}

TElement* TPageBreakElement::FindRunningElement(const String& Ref) {
  if (!Document()) return nullptr;
  for (TElement* e : Document()->FRunningElements)
    if (e && e->GetAttribute(u"id") == Ref) return e;
  return nullptr;
}

TElement* TPageBreakElement::Header() { return RunningFor(u"header"); }

TElement* TPageBreakElement::Footer() { return RunningFor(u"footer"); }

TElement* TPageBreakElement::RunningFor(StringView Kind) {
  const Integer page = Document() ? Document()->Page : 0;
  // A section without its own heading asks the one before it, with the page
  // selectors counted from its own first page. Sections edited around between
  // passes may name each other: each is asked once.
  std::unordered_set<const TPageBreakElement*> asked;
  for (TPageBreakElement* s = this; s && asked.insert(s).second; s = s->FPreviousSection) {
    TElement* chosen = nullptr;
    if (page == s->FirstPage)
      for (THtNode* n : s->Children()) {
        auto* e = dynamic_cast<TElement*>(n);
        const TElementStyle* st = e && e->Tag() == Kind ? e->GetStyle() : nullptr;
        if (st && st->Page() == 1) {
          chosen = e;
          break;
        }
      }
    if (!chosen)
      for (THtNode* n : s->Children())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->Tag() == Kind && e->MatchesPage(s->FirstPage)) {
          chosen = e;
          break;
        }
    if (chosen) return FindRunningElement(chosen->GetAttribute(u"ref"));
    if (s->FPreviousSection) s->FPreviousSection->FirstPage = s->FirstPage;
  }
  return nullptr;
}
