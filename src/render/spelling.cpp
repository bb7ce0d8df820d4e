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
  while (end->NextBlock && (Piece(end->NextBlock, LettersOnly) || SpellEdge(end->NextBlock))) end = end->NextBlock;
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
  TFlow* f = SelfFlow.get();
  if (!f) return false;
  THtLineBlock* b = W.StartBlock && W.EndBlock ? W.EndBlock->NextBlock : W.StartBlock ? nullptr : f->FirstBlock;
  while (b && !THtWord::Piece(b, LettersOnly)) b = b->NextBlock;
  if (!b) return false;
  W.ExtendFrom(b, LettersOnly);
  return true;
}

void TElement::CheckSpelling() {
  Flags.Include(efSpellChecked);
  if (!Document || !Document->OnSpellCheck || !Document->SpellChecking) return;
  THtDocument* d = Document;
  THtWord w;
  for (bool more = GetFirstWord(w); more; more = GetNextSiblingWord(w, true)) {
    const String text = w.Text();
    if (text.empty() || !w.StartBlock->IsLetters()) continue;
    // A handler that edits the document may free the blocks of the word: any
    // change to a chain drops the paint indexes, and then the rest of the
    // words go unchecked. One that raises leaves the word unmarked.
    const uint64_t stamp = PaintBoundsStamp(d);
    bool correct = true;
    try {
      correct = d->OnSpellCheck(w.StartBlock->E, text);
    } catch (...) {
      correct = true;
    }
    if (PaintBoundsStamp(d) != stamp) return;
    for (THtLineBlock* b = w.StartBlock; b; b = b->NextBlock) {
      if (correct || SpellEdge(b)) b->Flags.Exclude(trfSpellIncorrect);
      else b->Flags.Include(trfSpellIncorrect);
      if (b == w.EndBlock) break;
    }
  }
}
