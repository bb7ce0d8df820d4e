// Walking line blocks in document order across nested flows, and the line a
// block lies on: what caret movement, line selection and hit tests read.
#include <cmath>

#include "render/element.h"
#include "render/flow.h"

namespace {

// Moves through line blocks that form a tree: a flow chains its blocks, and a block's element may
// carry a flow of its own. Next and Previous cross between these chains, NextVisible and
// PreviousVisible filter them through ShowsInLine, and the searches for a line's edges step along
// the filtered walk until a line break or a block that SameLine rejects. Line numbers count per
// flow, so SameLine compares them directly only within one container and otherwise asks OuterLine
// for the line of the enclosing inline box.
bool OutOfFlowOwner(const TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  if (!s) return false;
  const TFloat f = s->Float();
  return s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning || f == fLeft ||
         f == fRight;
}

bool BlockLevel(const TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  if (!s) return false;
  const TDisplayStyle d = s->fDisplay;
  return !(d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable);
}

TFlow* OwnFlow(const THtLineBlock* B) { return B->E && !B->E->IsText() ? B->E->SelfFlow() : nullptr; }

bool ShowsInLine(THtLineBlock* B) {
  if (B->Flags.Contains(trfHidden) || !B->IsLineElement()) return false;
  if (B->E && OutOfFlowOwner(B->E)) return false;
  // An empty text run takes no place on a line unless it is a line break; a block that isn't text
  // counts whatever its Count.
  return !B->IsText() || B->IsLineBreak() || B->Count > 0;
}

// The line of C's flow holding Nested's block, climbing from Nested through
// inline-level ancestors; -1 when a block-level one lies between.
Integer OuterLine(const TElement* Nested, const TStyledHTMLNode* C) {
  for (const THtNode* p = Nested->Parent(); p && p != C; p = p->Parent()) {
    if (!p->Is<TElement>()) return -1;
    auto* e = static_cast<const TElement*>(p);
    if (BlockLevel(e)) return -1;
    // Only an element directly in C's flow has blocks numbered by C's lines, so the climb passes
    // inline boxes of deeper flows.
    if (e->Container() == C) {
      auto* w = const_cast<TElement*>(e);
      const THtLineBlock* b = w->FirstRun();
      // Without edges the box starts on its text's first line.
      if (!b && LaidOutWithoutEdges(w)) b = static_cast<TElement*>(w->ChildNodes(0))->FirstRun();
      return b ? b->Line : -1;
    }
  }
  return -1;
}

}  // namespace

bool THtLineBlock::IsLineElement() const { return IsText() || (E && E->IsLineElement()); }

THtLineBlock* THtLineBlock::Next() const {
  // An owner comes before the contents of its flow: step down first, then along the chain, then
  // out.
  if (TFlow* f = OwnFlow(this); f && f->FirstBlock) return f->FirstBlock;
  if (NextBlock) return NextBlock;
  // Leaving a flow resumes after the container's last block, as a container may have several. A
  // node that is its own container ends the climb.
  for (TStyledHTMLNode* c = E ? E->Container() : nullptr; c && c->Container() != c; c = c->Container()) {
    if (!c->Is<TElement>()) break;
    auto* ce = static_cast<TElement*>(c);
    if (ce->LineBlocks().Count() == 0) continue;
    if (THtLineBlock* n = ce->LineBlocks().GetBlock(ce->LineBlocks().Count() - 1)->NextBlock) return n;
  }
  return nullptr;
}

THtLineBlock* THtLineBlock::Last() {
  THtLineBlock* b = this;
  // A flow's last block may own a flow too, so this descends until one has none or an empty one.
  for (TFlow* f = OwnFlow(b); f && f->LastBlock; f = OwnFlow(b)) {
    b = f->LastBlock;
    while (b->NextBlock) b = b->NextBlock;
  }
  return b;
}

THtLineBlock* THtLineBlock::Previous() const {
  if (PreviousBlock) return PreviousBlock->Last();
  for (TStyledHTMLNode* c = E ? E->Container() : nullptr; c && c->Container() != c; c = c->Container()) {
    if (!c->Is<TElement>()) break;
    // Going backwards, the way out is from the container's first run, and the block before it may
    // hold a flow, hence Last.
    if (THtLineBlock* f = static_cast<TElement*>(c)->FirstRun(); f && f->PreviousBlock) return f->PreviousBlock->Last();
  }
  return nullptr;
}

THtLineBlock* THtLineBlock::NextVisible() const {
  THtLineBlock* b = Next();
  while (b && !ShowsInLine(b)) b = b->Next();
  return b;
}

THtLineBlock* THtLineBlock::PreviousVisible() const {
  THtLineBlock* b = Previous();
  while (b && !ShowsInLine(b)) b = b->Previous();
  return b;
}

THtLineBlock* THtLineBlock::LineStart() {
  THtLineBlock* b = this;
  // Candidates are compared with this block, not with their neighbour. A break belongs to the end
  // of the line before, so it stops the search.
  for (THtLineBlock* p = PreviousVisible(); p && !p->IsLineBreak() && SameLine(p); p = p->PreviousVisible()) b = p;
  return b;
}

THtLineBlock* THtLineBlock::WrappedLineStart() {
  THtLineBlock* b = this;
  // Compares containers instead of line numbers, so the search runs back across soft wraps.
  for (THtLineBlock* p = PreviousVisible(); p && !p->IsLineBreak() && SameBlock(p); p = p->PreviousVisible()) b = p;
  return b;
}

THtLineBlock* THtLineBlock::LineEnd() {
  if (IsLineBreak()) return this;
  THtLineBlock* last = this;
  THtLineBlock* n = NextVisible();
  for (; n && !n->IsLineBreak() && SameLine(n); n = n->NextVisible()) last = n;
  // After an image the closing break is the line's end; after a text run the run itself is.
  if (n && n->IsLineBreak() && !last->IsText()) return n;
  return last;
}

THtLineBlock* THtLineBlock::Nearestto(Single X) {
  if (!E) return this;
  const double x = std::round(double(X) - double(E->GetRealLeft()));
  const TBaseElementStyle* s = E->BaseStyle();
  const bool rtl = s && s->CalculatedDirection == cdRTL;
  THtLineBlock* b = this;
  while (b->PreviousBlock) b = b->PreviousBlock;
  while (b->E != E) b = b->NextBlock;  // this block is on the chain
  // A point ahead of the first block picks that block. In right-to-left text the first block is
  // the rightmost, so the comparison turns round.
  if (rtl ? x > b->Left : b->Left > x) return b;
  THtLineBlock* last = b;
  for (; b; b = b->NextBlock) {
    last = b;
    // The bounds widen to whole pixels to suit the rounded x: Left 10.4 with width 20.3 accepts 10
    // to 31.
    if (b->E == E && std::trunc(double(b->Left)) <= x && x <= std::ceil(double(b->Left) + b->LogicalWidth)) return b;
  }
  return last;
}

String THtLineBlock::FullLineText() {
  THtLineBlock* e = LineEnd();
  String r;
  for (THtLineBlock* b = LineStart(); b; b = b->Next()) {
    if (b == e) {
      if (!b->IsLineBreak()) r += b->Text();
      break;
    }
    r += b->Text();
  }
  return r;
}

bool THtLineBlock::SameBlock(const THtLineBlock* B) const {
  return B && E && B->E && E->Container() == B->E->Container();
}

bool THtLineBlock::SameLine(const THtLineBlock* B) const {
  if (!B || !E || !B->E) return false;
  const TStyledHTMLNode* c = E->Container();
  const TStyledHTMLNode* bc = B->E->Container();
  if (c == bc) return Line == B->Line;
  // A nested flow's blocks all sit on the line of the inline-level box holding it.
  if (c && B->E->HasAsParent(c)) return OuterLine(B->E, c) == Line;
  // The same test with the roles swapped, for when this block is the nested one.
  if (bc && E->HasAsParent(bc)) return OuterLine(E, bc) == B->Line;
  return false;
}

THtLineBlock* THtLineBlocks::GetLineBlock(Integer ALine) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetBlock(i)->Line == ALine) return GetBlock(i);
  return nullptr;
}
