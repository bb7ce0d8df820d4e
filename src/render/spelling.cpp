// Words of an element's own flow and their spell checking while painting.
#include "render/document.h"
#include "render/element.h"
#include "render/flow.h"

namespace {

bool SpellEdge(const THtLineBlock* B) { return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd); }

}  // namespace

bool THtWord::Piece(const THtLineBlock* B, bool LettersOnly) {
  return B->Flags.Contains(trfText) && !B->Flags.Contains(trfSpace) && !B->Flags.Contains(trfBlank) &&
         !B->Flags.Contains(trfLineBreak) && !B->Flags.Contains(trfHidden) && (!LettersOnly || B->IsLetters());
}

void THtWord::ExtendFrom(THtLineBlock* B, bool LettersOnly) {
  THtLineBlock* end = B;
  // A folded blank ends the word.
  while (!end->BlankFolded() && end->NextBlock && (Piece(end->NextBlock, LettersOnly) || SpellEdge(end->NextBlock)))
    end = end->NextBlock;
  // A word never ends on an edge.
  while (end != B && SpellEdge(end)) end = end->PreviousBlock;
  StartBlock = B;
  EndBlock = end;
}

bool TElement::GetFirstWord(THtWord& W) {
  W.StartBlock = nullptr;
  return GetNextSiblingWord(W, true);
}

bool TElement::GetNextSiblingWord(THtWord& W, bool LettersOnly) {
  TFlow* f = SelfFlow();
  if (!f) return false;
  THtLineBlock* b = W.StartBlock && W.EndBlock ? static_cast<THtLineBlock*>(W.EndBlock->NextBlock) : W.StartBlock ? nullptr : static_cast<THtLineBlock*>(f->FirstBlock);
  while (b && !THtWord::Piece(b, LettersOnly)) b = b->NextBlock;
  if (!b) return false;
  W.ExtendFrom(b, LettersOnly);
  return true;
}

namespace {

// Offers E's words to the handler; answers whether a block's mark changed. The
// handler may edit the document: any change to a chain drops the paint indexes
// and freeing E (or an ancestor) clears the document's FSpellElement; either way
// the rest of E's words go unchecked and none of its blocks is touched again.
bool OfferWords(TElement* E) {
  E->Flags.Include(efSpellChecked);
  THtDocument* d = E->Document();
  if (!d || !d->OnSpellCheck || !d->SpellChecking) return false;
  TElement* const outer = d->FSpellElement;
  d->FSpellElement = E;
  bool changed = false;
  THtWord w;
  for (bool more = E->GetFirstWord(w); more; more = E->GetNextSiblingWord(w, true)) {
    const String text = w.Text();
    if (text.empty() || !w.StartBlock->IsLetters()) continue;
    const uint64_t stamp = PaintBoundsStamp(d);
    bool correct = true;
    try {
      correct = d->OnSpellCheck(w.StartBlock->E, text);
    } catch (...) {
      correct = true;  // a failing checker leaves the word unmarked
    }
    if (d->FSpellElement != E) return true;  // E is gone; so may be the outer one
    if (PaintBoundsStamp(d) != stamp) {
      d->FSpellElement = outer;
      return true;
    }
    for (THtLineBlock* b = w.StartBlock; b; b = b->NextBlock) {
      const bool mark = !correct && !SpellEdge(b);
      if (b->Flags.Contains(trfSpellIncorrect) != mark) {
        changed = true;
        if (mark) b->Flags.Include(trfSpellIncorrect);
        else b->Flags.Exclude(trfSpellIncorrect);
      }
      if (b == w.EndBlock) break;
    }
  }
  d->FSpellElement = outer;
  return changed;
}

}  // namespace

void TElement::CheckSpelling() { OfferWords(this); }

void THtDocument::QueueSpellCheck(TElement* E) {
  if (!OnSpellCheck || !SpellChecking) {
    E->CheckSpelling();
    return;
  }
  E->Flags.Include(efSpellChecked);
  if (FSpellQueued.insert(E).second) FSpellQueue.push_back(E);
}

bool THtDocument::RunSpellChecks() {
  bool changed = false;
  // Handlers may queue more (by painting) or free queued elements.
  for (size_t i = 0; i < FSpellQueue.size(); ++i) {
    TElement* e = FSpellQueue[i];
    if (!FSpellQueued.erase(e)) continue;
    changed = OfferWords(e) || changed;
  }
  FSpellQueue.clear();
  FSpellQueued.clear();
  return changed;
}
