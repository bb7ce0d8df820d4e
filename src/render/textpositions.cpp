// Text elements answering in their three numberings (character indexes, caret
// positions, visible indexes), their line rectangles and points, and selecting
// a word or a paragraph.
#include <algorithm>
#include <cmath>

#include "render/document.h"
#include "render/flow.h"
#include "render/textelement.h"

namespace {

// Tests the flag alone. A hidden block can still have a Count, so code that adds up visible
// characters must skip such blocks itself.
bool Hidden(const THtLineBlock* B) { return B->Flags.Contains(trfHidden); }

// Where a word selection stops.
bool WordSeparator(Char C) {
  static constexpr StringView set = u"\t\n\r \u00A0+-,.:;/\\=[]()!~<>\"|?\u2026*";
  return set.find(C) != StringView::npos;
}

bool SpaceChar(Char C) { return C == u'\t' || C == u' ' || C == 0xA0; }

}  // namespace

// ---- Runs and characters ----------------------------------------------------------------------

THtLineBlock* TElement::LastRun() {
  // The first text element met going backwards answers for the whole element, even if its answer
  // is null: the walk does not go on to an earlier one.
  for (THtNode* n = Last(); n && n != this; n = n->PreviousNode())
    if (n->Is<TTextElement>()) return static_cast<TTextElement*>(n)->LastRun();
  return FirstRun();
}

THtLineBlock* TElement::LastVisibleRun() {
  for (THtNode* n = Last(); n && n != this; n = n->PreviousNode())
    if (n->Is<TTextElement>()) return static_cast<TTextElement*>(n)->LastVisibleRun();
  return FirstRun();
}

// Character indexes start at 1, so 0 means there is no character at all; SelectWordAt relies on
// that.
Integer TTextElement::FirstChar() {
  const THtLineBlock* b = FirstRun();
  return b ? b->Start : 0;
}

Integer TTextElement::LastVisibleChar() {
  const THtLineBlock* b = LastVisibleRun();
  // The index is inclusive: a run with Start 5 and Count 3 ends at 7. Callers that need the
  // position after it add 1.
  return b ? b->Start + b->Count - 1 : 0;
}

Integer THtLineBlock::VisibleLength() const {
  // Tested before the hidden flag, so a replaced element counts as one position even when its
  // block is hidden.
  if (E && E->IsReplacedElement()) return 1;
  return Hidden(this) ? 0 : std::max<Integer>(Count, 0);
}

Integer TTextElement::VisibleLength() {
  Integer n = 0;
  for (Integer i = 0; i < LineBlocks().Count(); ++i) n += LineBlocks().GetBlock(i)->VisibleLength();
  return n;
}

// Gives -1 only when there are no blocks. An index before the first block answers 0 and one past
// the text answers the last block, so callers must check for themselves that the block really
// contains the index. Hidden blocks are not skipped.
Integer TTextElement::CharBlockIndex(Integer ACharIndex) {
  const Integer n = LineBlocks().Count();
  if (n == 0) return -1;
  // The blocks run in text order: the last one starting at or before the index.
  Integer lo = 0, hi = n - 1, r = 0;
  // r holds the best block so far. With blocks starting at 1, 6 and 11 and index 8, mid 1 fits (6
  // <= 8) and sets r to 1, mid 2 does not (11 > 8), and the answer is 1. Of several blocks with
  // the same Start, the last one wins.
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (LineBlocks().GetBlock(mid)->Start <= ACharIndex) {
      r = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return r;
}

THtLineBlock* TTextElement::CharBlock(Integer ACharIndex) {
  const Integer i = CharBlockIndex(ACharIndex);
  return i < 0 ? nullptr : LineBlocks().GetBlock(i);
}

// Maps a text index to its place among the visible characters, both counted from 1. With visible
// 1-5, hidden 6-8 and visible 9-12, index 10 skips the hidden block and gives 5 + 10 - 9 + 1 = 7.
// An index past the last visible block gives the visible total plus 1.
Integer TTextElement::VisibleCharIndex(Integer ACharIndex) {
  Integer sum = 0;
  for (Integer i = 0; i < LineBlocks().Count(); ++i) {
    const THtLineBlock* b = LineBlocks().GetBlock(i);
    if (Hidden(b)) continue;
    if (b->Start + b->Count - 1 >= ACharIndex) return std::max<Integer>(sum + ACharIndex - b->Start + 1, 0);
    sum += b->Count;
  }
  return sum + 1;
}

// The way back from VisibleCharIndex: in the same layout, visible index 7 passes the first block
// (before = 5), gains nothing from the hidden one and gives 7 + 9 - 5 - 1 = 10. Past the end it
// answers the position after the last visible run.
Integer TTextElement::RealCharIndex(Integer AVisibleIndex) {
  Integer before = 0;
  for (Integer i = 0; i < LineBlocks().Count(); ++i) {
    const THtLineBlock* b = LineBlocks().GetBlock(i);
    const Integer len = Hidden(b) ? 0 : b->Count;
    if (before + len >= AVisibleIndex) return AVisibleIndex + b->Start - before - 1;
    before += len;
  }
  return LastVisibleChar() + 1;
}

// Maps like RealCharIndex, but uses up the index block by block. The two differ past the end: this
// one answers the position after the whole text, hidden tail included.
Integer TTextElement::CharIndex(Integer AVisibleIndex) {
  for (Integer i = 0; i < LineBlocks().Count(); ++i) {
    const THtLineBlock* b = LineBlocks().GetBlock(i);
    if (Hidden(b)) continue;
    if (AVisibleIndex <= b->Count) return AVisibleIndex + b->Start - 1;
    AVisibleIndex -= b->Count;
  }
  return Integer(Text().size()) + 1;
}

// The caret position is the element's own base plus the visible characters before the index. With
// base 20, visible 1-5, hidden 6-8 and visible 9-12, index 10 gives 25 + 1 = 26. An index in no
// block gets the position after all visible characters.
Integer TTextElement::AbsoluteCharPosition(Integer ACharIndex) {
  Integer r = AbsoluteLinePosition();
  for (Integer i = 0; i < LineBlocks().Count(); ++i) {
    const THtLineBlock* b = LineBlocks().GetBlock(i);
    if (ACharIndex >= b->Start && ACharIndex < b->Start + b->Count) return r + ACharIndex - b->Start;
    if (!Hidden(b)) r += b->Count;
  }
  return r;
}

// ---- Geometry ------------------------------------------------------------------------------------

TRectF TTextElement::Rects(Integer Line) {
  const Integer n = LineBlocks().Count();
  const Integer want = StartLine() + Line;
  for (Integer i = 0; i < n; ++i) {
    const THtLineBlock* b = LineBlocks().GetBlock(i);
    // Line counts from 0 at StartLine(). If no block lies on the wanted line, the next line that
    // has one answers instead; past the last line the result is the empty rectangle.
    if (b->Line < want) continue;
    TRectF r = b->R();
    const bool vertical = b->Vertical();
    for (Integer j = i + 1; j < n && LineBlocks().GetBlock(j)->Line == b->Line; ++j) {
      const THtLineBlock* l = LineBlocks().GetBlock(j);
      // The line's extent runs down the page when the line is vertical, up it
      // when it reads upwards.
      if (!vertical) {
        // Only the right edge moves along a horizontal line; top and bottom stay those of its
        // first block.
        r.Right = l->Left + l->LogicalWidth;
      } else {
        const TRectF q = l->R();
        r.Top = std::min(r.Top, q.Top);
        r.Bottom = std::max(r.Bottom, q.Bottom);
      }
    }
    return r;
  }
  return TRectF{0, 0, 0, 0};
}

namespace {

// Left and top edges belong to the rectangle, right and bottom do not, so a point on the border of
// two adjoining blocks hits just one. An empty rectangle holds no point.
bool Holds(const TRectF& R, Single X, Single Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

}  // namespace

bool TTextElement::HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool, bool Outside) {
  const Integer n = LineBlocks().Count();
  const TElementStyle* s = GetStyle();
  if (Outside || (s && s->fDisplay == dsNone) || !Flags.Contains(efDrawn) || n == 0) return false;
  const Single x = X - AX, y = Y - AY;
  // Lines stack downwards unless they are vertical: a point above the first or
  // below the last holds no block.
  const THtLineBlock* first = LineBlocks().GetBlock(0);
  if (!first->Vertical() && (y < first->R().Top || y >= LineBlocks().GetBlock(n - 1)->R().Bottom)) return false;
  for (Integer i = 0; i < n; ++i)
    if (Holds(LineBlocks().GetBlock(i)->R(), x, y)) return true;
  return false;
}

// A text without blocks still counts as visible, which is why IsNext checks the block count
// separately.
bool TTextElement::Visible() {
  const THtNode* p = Parent();
  if (p && p->Is<TElement>() && !static_cast<const TElement*>(p)->Flags.Contains(efVisible)) return false;
  return !(LineBlocks().Count() == 1 && Hidden(LineBlocks().GetBlock(0)));
}

// The point must be in the same coordinates as the block rectangles, since no offset is taken off
// here. The result counts from 0 at StartLine(), as Rects expects it; -1 means no line was hit.
Integer TTextElement::LineAt(Single X, Single Y) {
  const Integer first = StartLine(), last = EndLine();
  for (Integer l = 0; l <= last - first; ++l)
    if (Holds(Rects(l), X, Y)) return l;
  return -1;
}

// The point where the caret stands before the given character. At a block border one index has two
// places, the end of one block and the start of the next, which may be on different lines;
// AfterPrevious picks the former. Without text or blocks the corner of the element's own box
// answers.
TPointF TTextElement::CharPoint(Integer ACharIndex, bool AfterPrevious) {
  const Integer n = LineBlocks().Count();
  if (Empty() || n == 0) return {GetRealLeft() + Box().OuterRect.Left, GetRealTop() + Box().OuterRect.Top};
  const Single ox = GetRealLeft(), oy = GetRealTop();
  // A block's rectangle in document coordinates.
  const auto placed = [ox, oy](const THtLineBlock* B) {
    const TRectF r = B->R();
    return TRectF{r.Left + ox, r.Top + oy, r.Right + ox, r.Bottom + oy};
  };
  // Down a vertical block from its start: upwards from its bottom when it reads
  // upwards (a collapsed blank, of negative width, starts at its top).
  const auto down = [](const THtLineBlock* B, const TRectF& R, Single W) {
    return B->Upward() ? R.Top + std::max<Single>(0, B->LogicalWidth) - W : R.Top + W;
  };
  const String& t = Text();
  // The upper limit is one past the text, the caret position after the last character: in a text
  // of 10 characters, 15 becomes 11.
  const Integer a = std::min<Integer>(std::max(ACharIndex, LineBlocks().GetBlock(0)->Start), Integer(t.size()) + 1);
  Integer bi = CharBlockIndex(a);
  while (bi > 0 && Hidden(LineBlocks().GetBlock(bi))) --bi;
  // For an index in a hidden block this is the nearest earlier block that is shown. The index then
  // lies past that block's end, so the caret is put at its end.
  THtLineBlock* b = LineBlocks().GetBlock(bi);
  if (AfterPrevious && a == b->Start && bi > 0 && b->Count > 0) {
    const THtLineBlock* p = LineBlocks().GetBlock(bi - 1);
    const TRectF r = placed(p);
    // A blank hanging at the line's end has a negative width: the caret after it
    // stays at the end of the line, not inside the word before.
    const Single w = a >= p->Start + p->Count ? std::max<Single>(0, p->LogicalWidth) : TextWidth(t, p->Start, a - p->Start);
    if (p->Vertical()) return {r.Left, down(p, r, w)};
    return {r.Left + w, r.Top};
  }
  const TRectF r = placed(b);
  const bool rtl = b->Bidi == bdRTL;
  // (A right-to-left rectangle of a hanging blank already ends where it starts.)
  const Single end = rtl ? b->LogicalWidth : std::max<Single>(0, b->LogicalWidth);
  // Only a position inside the block is measured. At or past the end the laid-out width is used,
  // so the caret meets the block's edge exactly.
  const Single w = a >= b->Start + b->Count ? end : a > b->Start ? TextWidth(t, b->Start, a - b->Start) : 0;
  // A vertical line runs down the page: the caret sits across it.
  if (b->Vertical()) return {r.Left, rtl && !b->Upward() ? r.Bottom - w : down(b, r, w)};
  // Right-to-left text starts at the right edge, so the width is taken off from there: for a block
  // from 100 to 160 and w = 20 the caret is at 140, not 120.
  return {rtl ? r.Right - w : r.Left + w, r.Top};
}

Integer TTextElement::CharAtPoint(Single X, Single Y) {
  const Integer line = LineAt(X, Y);
  if (line < 0) return 0;
  const TRectF r = Rects(line);
  THtLineBlock* b = nullptr;
  for (Integer i = 0; i < LineBlocks().Count() && !b; ++i)
    if (LineBlocks().GetBlock(i)->Line >= StartLine() + line) b = LineBlocks().GetBlock(i);
  if (!b) return 0;
  const String& t = Text();
  const Integer size = Integer(t.size());
  const Integer start = std::max<Integer>(b->Start, 1);
  // The distance along the reading direction from the line's starting edge. It is rounded, as are
  // the widths compared with it below, so fractions of a pixel do not shift the answer.
  const double x = std::round(b->Upward()     ? double(r.Bottom) - Y
                              : b->Vertical() ? double(Y) - r.Top
                                              : double(X) - r.Left);
  if (start > size) return start;
  // The first n whose width from the block's start reaches x. Widths are summed
  // over chunks, so a long line is measured about once; the chunk holding the
  // answer is then searched for it.
  constexpr Integer Chunk = 64;
  double base = 0;
  Integer from = start;  // the first character of the current chunk
  while (from <= size) {
    const Integer len = std::min<Integer>(Chunk, size - from + 1);
    const double w = TextWidth(t, from, len);
    if (std::round(base + w) >= x) {
      // The whole chunk is already known to reach x, so hi is always a valid answer and the search
      // cannot come up empty. It depends on widths not shrinking as characters are added.
      Integer lo = 1, hi = len;  // the least k in the chunk that reaches x
      while (lo < hi) {
        const Integer mid = lo + (hi - lo) / 2;
        if (std::round(base + TextWidth(t, from, mid)) >= x)
          hi = mid;
        else
          lo = mid + 1;
      }
      // lo counts from 1 within the chunk. With start 1 and character 100 as the answer, the first
      // chunk (1-64) falls short, from becomes 65, the search gives 36, and 65 + 36 - 1 = 100.
      return from + lo - 1;
    }
    base += w;
    from += len;
  }
  return size + 1;
}

namespace {

// Visible and laid out as a line of its own, or text.
bool LineUnit(TElement* E) {
  if (!E->Visible()) return false;
  if (E->IsText()) return true;
  const TBaseElementStyle* s = E->BaseStyle();
  return s && s->fDisplay != dsInline;
}

}  // namespace

bool TTextElement::IsLineStart() {
  TElement* p = PreviousElement();
  while (p && p != Document() && !LineUnit(p)) p = p->PreviousElement();
  // The walk back can end at the document itself, which is no neighbour; the text then starts its
  // line, as it does after a br or at the start of its container.
  if (!p || p == Document() || p->Container() != Container() || p->Tag() == u"br") return true;
  return p->EndLine() < StartLine();
}

bool TTextElement::IsLineEnd() {
  TElement* n = NextElement();
  while (n && !n->Visible()) n = n->NextElement();
  // Unlike IsLineStart, only invisible elements were skipped, so an inline element can be the
  // neighbour compared here.
  if (!n || n->Container() != Container() || n->Flags.Contains(efLineBreak)) return true;
  return EndLine() < n->StartLine();
}

TTextElement* TTextElement::NextTextElement() {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->IsText() && e->Visible()) return static_cast<TTextElement*>(e);
  return nullptr;
}

TTextElement* TTextElement::PreviousTextElement() {
  for (TElement* e = PreviousElement(); e && e != Document(); e = e->PreviousElement())
    if (e->IsText() && e->Visible()) return static_cast<TTextElement*>(e);
  return nullptr;
}

bool TTextElement::IsNext(TElement* TE) {
  if (!TE) return false;
  for (TElement* e = TE->NextElement(); e; e = e->NextElement()) {
    // Tested before visibility, so this text is found even when it is itself invisible.
    if (e == this) return true;
    if (!e->Visible()) continue;
    // Text without blocks and inline elements take up no place of their own, so they do not
    // separate the two.
    if (e->IsText() ? e->LineBlocks().Count() > 0 : LineUnit(e)) return false;
  }
  return true;
}

// ---- Words and paragraphs ------------------------------------------------------------------------

void THtLineBlock::SelectWordAt(Integer CharPos, bool Left, bool Right) {
  // Left and Right say which ends of the selection to place. When the word runs over the block's
  // edge, that side alone is handed to the neighbouring block, which may belong to another
  // element. Each call moves outwards, so the recursion ends at a separator, a line break or the
  // end of the line.
  THtDocument* d = E ? E->Document() : nullptr;
  TDocSelection* sel = d ? d->Selection.get() : nullptr;
  if (!sel) return;
  const String* t = E->IsText() ? &static_cast<TTextElement*>(E)->Text() : nullptr;
  const Integer size = t ? Integer(t->size()) : 0;
  // Outside the text this yields 0, which is neither a space nor a separator, so the scans below
  // need their own bounds to stop.
  const auto at = [&](Integer i) { return t && i >= 1 && i <= size ? (*t)[size_t(i - 1)] : Char(0); };
  const Integer last = std::min<Integer>(Start + Count - 1, size);
  if (CharPos >= Start && CharPos <= last && Count > 0) {
    if (Left && Right) {
      if (SpaceChar(at(CharPos))) return;
      // The start is already at the word's beginning and is left alone. This applies only to the
      // outer call, as one handed on from a neighbour asks for a single side.
      if (CharPos > Start && SpaceChar(at(CharPos - 1))) Left = false;
      if (CharPos == Start && (!PreviousBlock || PreviousBlock->IsLineBreak() || !SameBlock(PreviousBlock)))
        Left = false;
    }
    if (Left) {
      // In "one two" with Start 1 and CharPos 6, the scan stops at the space at 4 and the start
      // becomes 5.
      Integer i = CharPos;
      while (i >= Start && !WordSeparator(at(i))) --i;
      THtLineBlock* p = PreviousBlock;
      if (i < Start && p && p->Line == Line && !p->IsLineBreak() && p->IsText() && p->Count > 0)
        p->SelectWordAt(p->Start + p->Count - 1, true, false);
      else
        sel->SetStart(E, i < Start ? Start : i + 1);
    }
    if (Right) {
      Integer i = CharPos;
      while (i <= last && !WordSeparator(at(i))) ++i;
      THtLineBlock* n = NextBlock;
      if (i > last && n && n->Line == Line && !n->IsLineBreak() && n->IsText() && n->Count > 0) {
        n->SelectWordAt(n->Start, false, true);
      } else {
        // The end is exclusive. In "one two" the scan runs past the last character, 7, so the end
        // is Start + Count = 8; had it stopped at a separator, the separator's own index would be
        // the end.
        sel->SetEnd(E, i > last ? Start + Count : i);
        if (E->IsText()) static_cast<TTextElement*>(E)->GetSelectionRange();
      }
    }
    return;
  }
  // The position is not in this block's text, or the block is empty: the word is looked for from
  // the start of the next block, unless a line break or another block element comes between.
  if (Left && Right && NextBlock && !NextBlock->IsLineBreak() && SameBlock(NextBlock))
    NextBlock->SelectWordAt(NextBlock->Start, true, true);
}

bool THtWord::InSelection() const {
  if (!StartBlock || !StartBlock->E || !StartBlock->E->Document()) return false;
  TDocSelection* sel = StartBlock->E->Document()->Selection.get();
  if (!sel || sel->Empty()) return false;
  for (THtLineBlock* b = StartBlock; b; b = b->NextBlock) {
    // Asks about the element as a whole, not the word's own characters, and one matching element
    // is enough.
    if (b->E && sel->InSelection(b->E)) return true;
    if (b == EndBlock) break;
  }
  return false;
}

void THtWord::Select() const {
  if (!StartBlock || !EndBlock || !StartBlock->E || !StartBlock->E->Document()) return;
  TDocSelection* sel = StartBlock->E->Document()->Selection.get();
  if (!sel) return;
  sel->SetStart(StartBlock->E, StartBlock->Start);
  // The end is exclusive: with LastChar() 8 it is 9, but if character 8 is a folded blank it stays
  // 8, and the blank is left out.
  sel->SetEnd(EndBlock->E, EndBlock->LastChar() + (EndBlock->BlankFolded() ? 0 : 1));  // not a folded blank
}

void TTextElement::SelectWordAt(Integer CharPos) {
  // Out-of-range positions move to the nearest character. Without characters the result is 0 and
  // the selection stays untouched.
  const Integer p = std::min(std::max(CharPos, FirstChar()), LastChar());
  if (p <= 0) return;
  if (const Integer i = CharBlockIndex(p); i >= 0) LineBlocks().GetBlock(i)->SelectWordAt(p, true, true);
}

void TTextElement::SelectPara() {
  TDocSelection* sel = Document() ? Document()->Selection.get() : nullptr;
  if (!sel) return;
  static constexpr StringView tags[] = {u"td", u"th", u"p",   u"li", u"h1", u"h2",        u"h3",
                                        u"h4", u"h5", u"pre", u"dd", u"dt", u"blockquote"};
  TElement* para = this;
  const auto listed = [&](TElement* E) { return std::find(std::begin(tags), std::end(tags), E->Tag()) != std::end(tags); };
  while (para && !listed(para)) para = para->GetParent();
  // No listed ancestor, so there is no paragraph to select and the old selection remains.
  if (!para) return;
  TElement* s = para->NextLineElement();
  if (!s || !s->HasAsParent(para)) return;
  TElement* e = s;
  // Goes on until a line element lies outside the paragraph; e keeps the last one inside.
  for (TElement* n = s->NextLineElement(); n && n->HasAsParent(para); n = n->NextLineElement()) e = n;
  sel->SetStart(s, 1);
  // For text the end is one past its last character; other elements have no characters to count
  // and get position 1.
  sel->SetEnd(e, e->IsText() ? e->LastChar() + 1 : 1);
}

String TTextElement::GetWordAt(Integer CharPos) {
  THtLineBlock* b = CharBlock(CharPos);
  THtWord w;
  // A blank folded into a word's block is no part of the word.
  if (!b || (b->BlankFolded() && CharPos >= b->LastChar()) || !b->GetWord(w)) return String();
  return w.Text();
}

void TTextElement::ReplaceWordAt(Integer CharPos, const String& NewWord) {
  TDocSelection* sel = Document() ? Document()->Selection.get() : nullptr;
  if (!sel) return;
  // The start is placed first: the word scan leaves it where it is when the
  // word begins at a space or at its block's start.
  sel->SetStart(this, std::min(std::max(CharPos, FirstChar()), LastChar()));
  SelectWordAt(CharPos);
  // Must run before Clear, because the new text goes into the selection just made.
  sel->SetText(NewWord);
  sel->Clear();
}
