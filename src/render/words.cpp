// The chain of line blocks (links kept in both directions, a block leaving the
// chain as it goes) and the words made of text blocks.
#include "render/element.h"
#include "render/textelement.h"
#include "rtl/letters.h"
#include "rtl/unicode.h"

THtLineBlock::~THtLineBlock() {
  // Links are kept both ways (a block joining a chain leaves the one it was in
  // first), so the neighbours are alive whatever goes first: a container, its
  // children and blocks chained in a flow other than their container's may go
  // in any order. Painting's stand-in blocks (merged runs) belong to no chain.
  RemoveFromFlow();
}

void THtLineBlock::SetNextBlock(THtLineBlock* Value) {
  Assert(Value != this, u"Source\\htmldraw");
  if (NextBlock == Value) return;
  InvalidatePaintBounds(E);
  if (NextBlock && NextBlock->PreviousBlock == this) NextBlock->PreviousBlock = nullptr;
  NextBlock = Value;
  if (Value && Value->PreviousBlock != this) Value->SetPreviousBlock(this);
}

void THtLineBlock::SetPreviousBlock(THtLineBlock* Value) {
  Assert(Value != this, u"Source\\htmldraw");
  if (PreviousBlock == Value) return;
  InvalidatePaintBounds(E);
  if (PreviousBlock && PreviousBlock->NextBlock == this) PreviousBlock->NextBlock = nullptr;
  PreviousBlock = Value;
  if (Value && Value->NextBlock != this) Value->SetNextBlock(this);
}

void THtLineBlock::RemoveFromFlow() {
  // Kept as links: handing them on needs no conversion.
  const TBlockLink p = PreviousBlock, n = NextBlock;
  // A block in no chain (painting's stand-in for merged runs) changes no index.
  if (p || n) InvalidatePaintBounds(E);
  PreviousBlock = NextBlock = TBlockLink();
  if (p && p->NextBlock == this) p->NextBlock = n;
  if (n && n->PreviousBlock == this) n->PreviousBlock = p;
}

void TFlow::Unlink(THtLineBlock* B) {
  if (FRare && (B == FRare->SkipRunEnd || B == FRare->SkipRunBefore)) ForgetSkipRun();
  if (FirstBlock == B) FirstBlock = B->NextBlock;
  if (LastBlock == B) LastBlock = B->PreviousBlock;
  for (TBlockLink* p : {&FirstBlocktoPrint, &LastBlocktoPrint, &FirstNonPrintedBlock})
    if (*p == B) *p = TBlockLink();
  // A line record points at its first block only; B sits on its own line.
  if (B->Line >= 0 && size_t(B->Line) < FLines.size() && FLines[size_t(B->Line)].FirstBox == B) {
    THtLineBlock* n = B->NextBlock;
    FLines[size_t(B->Line)].FirstBox = n && n->Line == B->Line ? n : nullptr;
  }
  B->RemoveFromFlow();
}

namespace {

// The owner's text that Start and Count index (1-based), or nil.
const String* OwnerText(const THtLineBlock& B, bool Display) {
  if (!B.E || !B.E->IsText()) return nullptr;
  return Display ? &static_cast<const TTextElement*>(B.E)->Text() : &B.E->Content();
}

String Slice(const String* T, Integer Start, Integer Count) {
  if (!T || Start < 1 || Count <= 0 || size_t(Start) > T->size()) return String();
  return T->substr(size_t(Start - 1), size_t(Count));
}

// The first code point of a text block, or 0.
uint32_t FirstCodePoint(const THtLineBlock& B) {
  if (!B.IsText() || B.Start < 1 || B.Count <= 0) return 0;
  const String* t = OwnerText(B, false);
  if (!t || size_t(B.Start) > t->size()) return 0;
  size_t i = size_t(B.Start - 1);
  return NextCodePoint(*t, i);
}

bool IsWordBlock(const THtLineBlock* B) { return B && THtWord::Piece(B, false); }

bool IsEdge(const THtLineBlock* B) { return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd); }

}  // namespace

bool THtLineBlock::IsLetters() const { return IsLetterCodePoint(FirstCodePoint(*this)); }

bool THtLineBlock::IsNumbers() const {
  const uint32_t c = FirstCodePoint(*this);
  return c >= '0' && c <= '9';
}

String THtLineBlock::Text() const { return Slice(OwnerText(*this, false), Start, Count); }

String THtLineBlock::DisplayText() const {
  if (IsLineBreak()) return String();
  const String* t = OwnerText(*this, true);
  if (t && Start == 1 && size_t(Count) == t->size()) return *t;
  return Slice(t, Start, Count);
}

bool THtLineBlock::GetWord(THtWord& W) {
  if (!IsWordBlock(this)) return false;
  THtLineBlock* s = this;
  // Back over letters only; forward over letters and digits; a folded blank
  // ends a word.
  while (s->PreviousBlock && ((IsWordBlock(s->PreviousBlock) && !s->PreviousBlock->BlankFolded() &&
                               s->PreviousBlock->IsLetters()) ||
                              IsEdge(s->PreviousBlock)))
    s = s->PreviousBlock;
  THtLineBlock* e = s;
  while (e->NextBlock && !e->BlankFolded() &&
         ((IsWordBlock(e->NextBlock) && (e->NextBlock->IsLetters() || e->NextBlock->IsNumbers())) || IsEdge(e->NextBlock)))
    e = e->NextBlock;
  W.StartBlock = s;
  W.EndBlock = e;
  return true;
}

String THtWord::Text() const {
  String r;
  for (THtLineBlock* b = StartBlock; b; b = b->NextBlock) {
    r += b->BlankFolded() ? Slice(OwnerText(*b, false), b->Start, b->Count - 1) : b->Text();
    if (b == EndBlock) break;
  }
  return r;
}

Integer THtWord::AbsoluteStart() const {
  return StartBlock && StartBlock->E ? StartBlock->E->AbsoluteLinePosition() + StartBlock->Start : 0;
}

Integer THtWord::AbsoluteEnd() const {
  return EndBlock && EndBlock->E
             ? EndBlock->E->AbsoluteLinePosition() + EndBlock->LastChar() - (EndBlock->BlankFolded() ? 1 : 0)
             : 0;
}
