// Text selection by pointer: the selection's two ends and their order, the touch
// handle hit test, the caret position nearest to a point inside a text block and
// the element and position nearest to a document point.
#include <algorithm>
#include <cmath>

#include "css/numconv.h"
#include "render/document.h"
#include "render/imageelement.h"
#include "render/textelement.h"

// ---- The selection's ends -----------------------------------------------------------------------

namespace {

bool Before(TElement* A, TElement* B) { return TDocSelection::Precedes(A, B); }

// The first character of an element's line blocks; 0 without blocks.
Integer FirstCharOf(TElement* E) {
  return E->LineBlocks().Count() > 0 ? E->LineBlocks().GetBlock(0)->Start : 0;
}

}  // namespace

bool TDocSelection::Precedes(TElement* A, TElement* B) {
  if (A == B) return false;
  if (A->Index != B->Index) return A->Index < B->Index;
  for (THtNode* n = A->NextNode(); n; n = n->NextNode())
    if (n == B) return true;
  return false;
}

void TDocSelection::Clear() {
  if (!Empty() && Document) {
    Document->NeedRepaint = true;
    Document->fCacheReady = false;
  }
  StartElement = EndElement = nullptr;
  StartPos = EndPos = 0;
  RealStartElement = RealEndElement = nullptr;
  RealStartPos = RealEndPos = 0;
  CellMode = SingleTable = false;
}

bool TDocSelection::Inverted() const {
  if (!StartElement || !EndElement || (StartElement == EndElement && StartPos == EndPos)) return false;
  if (StartElement == EndElement) return EndPos < StartPos;
  return Before(EndElement, StartElement);
}

void TDocSelection::Invert() {
  std::swap(StartElement, EndElement);
  std::swap(StartPos, EndPos);
  UpdateRealEnds();
}

void TDocSelection::UpdateRealEnds() {
  const bool inverted = Inverted();
  RealStartElement = inverted ? EndElement : StartElement;
  RealEndElement = inverted ? StartElement : EndElement;
  RealStartPos = inverted ? EndPos : StartPos;
  RealEndPos = inverted ? StartPos : EndPos;
}

void TDocSelection::SetStartElement(TElement* E) {
  StartElement = E;
  UpdateCellMode();
}

void TDocSelection::SetEndElement(TElement* E) {
  EndElement = E;
  UpdateCellMode();
}

void TDocSelection::SetStart(TElement* E, Integer Pos) {
  StartPos = Pos;
  SetStartElement(E);
}

void TDocSelection::SetEnd(TElement* E, Integer Pos) {
  EndPos = Pos;
  SetEndElement(E);
}

bool TDocSelection::AtPoint(Single X, Single Y, bool& Left) const {
  Left = false;
  if (Empty()) return false;
  const Single scale = Document && Document->Surface ? Document->Surface->ScaleFactor() : 1.0f;
  const double t = std::round(30.0 / std::sqrt(scale > 0 && std::isfinite(scale) ? double(scale) : 1.0));
  const double lx = std::round(LeftPoint.X), rx = std::round(RightPoint.X);
  // Both handles on one line: the nearer one of the two, within the band.
  if (X >= lx && X <= rx && LeftPoint.Y == RightPoint.Y) {
    if (std::fabs(double(Y) - LeftPoint.Y) > t) return false;
    Left = std::fabs(double(X) - LeftPoint.X) < std::fabs(double(X) - RightPoint.X);
    return true;
  }
  const auto near = [&](const TPointF& P) {
    return std::fabs(double(X) - P.X) <= t && std::fabs(double(Y) - P.Y) <= t;
  };
  if (near(RightPoint)) return true;
  if (near(LeftPoint)) {
    Left = true;
    return true;
  }
  return false;
}

// ---- The caret position nearest to a point ---------------------------------------------------

Integer TTextElement::NearestSpace(Single X, THtLineBlock* LB) {
  if (!LB || LB->E != this || Empty() || LB->Count <= 0) return std::max<Integer>(FirstCharOf(this), 1);
  // A line read upwards runs against the page's y, as right-to-left runs
  // against its x.
  const bool rtl = (LB->Bidi == bdRTL) != LB->Upward();
  const Integer start = LB->Start, end = LB->Start + LB->Count;
  const double d = std::round(double(X) - (LB->Vertical() ? GetRealTop() : GetRealLeft()));
  const double m = Font() ? double(Font()->MinCharWidth()) : 0;
  const double left = LB->Left, width = LB->LogicalWidth;
  Integer pos;
  if (!(d > left + m / 2)) {
    pos = rtl ? end : start;
  } else if (d >= left + width - m / 3) {
    pos = rtl ? start : end;
  } else {
    // The last character boundary at or before the offset, by bisection over the
    // widths from the block's start; then the nearer of it and the next one.
    const double target = rtl ? left + width - d : d - left;
    const auto upTo = [&](Integer p) { return p <= start ? 0.0 : double(TextWidth(Text(), start, p - start)); };
    Integer lo = start, hi = end;
    while (hi - lo > 1) {
      const Integer mid = lo + (hi - lo) / 2;
      if (upTo(mid) > target)
        hi = mid;
      else
        lo = mid;
    }
    const double a = upTo(lo), b = upTo(hi);
    pos = target - a < b - target ? lo : hi;
  }
  // Never between the halves of a surrogate pair or before an Arabic mark.
  if (pos > 1 && pos - 2 < Integer(Text().size())) {
    const Char c = Text()[size_t(pos - 2)];
    if ((c >= 0xD800 && c <= 0xDBFF) || (c >= 0x064B && c <= 0x0653)) ++pos;
  }
  return pos;
}

// ---- The element nearest to a point ------------------------------------------------------------


void THtDocument::GetNearestElement(Integer x, Integer y, TElement*& E, Integer& CharPos) {
  E = nullptr;
  CharPos = 0;
  THtLineBlock* b = nullptr;
  GetLineBlockAt(Single(x), Single(y), String(), String(), b);
  if (!b) b = FirstRun();
  if (!b || !b->E) return;
  TElement* o = b->E;
  if (o->Tag() == u"html" && BodyElement) o = BodyElement;
  if (!b->IsLineElement()) {
    b = o->GetNearestLineBlockAt(Single(x), Single(y));
    if (!b || !b->E) return;
  }
  if (b->E->GetCount() == 0) {
    if (b->E->Tag() == u"td" || b->E->Tag() == u"th") return;
    if (!b->Flags.Contains(trfText) && b->IsLineElement()) {
      E = b->E;
      return;
    }
  }
  // Bounded: a chain that loops through a broken flow ends all the same.
  THtLineBlock* from = b;
  for (Integer guard = 0; b && !b->IsLineElement() && guard < 1000000; ++guard) b = b->NextVisible();
  // An inline box's end edge with nothing after it (below a paragraph that it
  // ends): the end of what it holds, as for a box without edges.
  if (!b && from->Flags.Contains(trfInlineEnd)) b = from->PreviousVisible();
  if (!b || !b->IsLineElement()) return;
  if (b->Flags.Contains(trfText) && b->E->IsText())
    CharPos = static_cast<TTextElement*>(b->E)->NearestSpace(Single(b->Vertical() ? y : x), b);
  E = b->E;
}

bool THtDocument::SelectionPointAt(TElement* Target, Integer X, Integer Y, TElement*& E, Integer& Pos) {
  E = nullptr;
  Pos = 0;
  if (Target) {
    const TPointF p = Target->ApplyParentTransform({Single(X), Single(Y)});
    THtDrawInfo di;
    di.CX = Target->GetRealLeft();
    di.CY = Target->GetRealTop();
    THtLineBlock* b = nullptr;
    Target->GetLineBlockAt(p.X, p.Y, String(), String(), b, di, false);
    if (b && b->Flags.Contains(trfText) && b->E && b->E->IsText()) {
      E = b->E;
      Pos = static_cast<TTextElement*>(b->E)->NearestSpace(b->Vertical() ? p.Y : p.X, b);
      return true;
    }
  }
  GetNearestElement(X, Y, E, Pos);
  return E != nullptr;
}

// ---- Membership and the selected characters -------------------------------------------------

bool TDocSelection::InSelection(TElement* E) {
  if (Empty() || !E) return false;
  if (CellMode && SingleTable) return InCellRectangle(E);
  TElement* s = RealStartElement;
  TElement* e = RealEndElement;
  bool in = true;
  if (E != s && E != e)
    in = Before(s, E) && Before(E, e);
  else if (E == s && E->IsReplacedElement() && RealStartPos == 1)
    in = false;
  else if (E == e && E->IsText() && RealEndPos < FirstCharOf(E))
    in = false;
  // In cell mode an end cell holds all it contains.
  return in || (CellMode && Before(e, E) && E->HasAsParent(e));
}

bool TDocSelection::PartiallyInSelection(TElement* E) {
  if (Empty() || !E) return false;
  if (InSelection(E)) return true;
  if (E->IsText()) return false;
  if (CellMode && (E->Tag() == u"table" || E->Tag() == u"col") && IsEndTable(E)) return true;
  const auto holds = [E](TElement* End) {
    for (TElement* p = End; p; p = p->GetParent())
      if (p == E) return true;
    return false;
  };
  return holds(RealStartElement) || holds(RealEndElement);
}

namespace {

bool TagOneOf(const THtNode* N, std::initializer_list<StringView> Tags) {
  for (StringView t : Tags)
    if (N->Tag() == t) return true;
  return false;
}

bool BlankText(THtNode* N) {
  if (!N->Is<TTextElement>() || static_cast<TTextElement*>(N)->Flags.Contains(efLineBreak)) return false;
  for (Char c : static_cast<TTextElement*>(N)->Content())
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

// The first child that is not blank text.
THtNode* FirstNonBlankChild(const THtNode* P) {
  for (THtNode* c : P->Children())
    if (!BlankText(c)) return c;
  return nullptr;
}

}  // namespace

bool TDocSelection::FullSelected(TElement* E) {
  if (Empty() || !E) return false;
  TElement* s = RealStartElement;
  TElement* e = RealEndElement;
  if (E == e && E->Is<TImageElement>()) return true;
  if (CellMode) {
    if (SingleTable) return InSelection(E);
    if (StartTableWhole(E)) return true;
    if (Before(s, E) && Before(E, e)) return true;
    if (Before(e, E) && E->HasAsParent(e)) return true;
  }
  // A selection from the very first character of an element's first text counts
  // as starting at the element itself.
  bool fromE = false;
  if (E != s && s->HasAsParent(E) && s->IsText() && s->Parent() && FirstNonBlankChild(s->Parent()) == s &&
      RealStartPos <= FirstCharOf(s)) {
    THtNode* x = s->Parent();
    while (x != E && x->Parent() && TagOneOf(x->Parent(), {u"b", u"i", u"u", u"s", u"span", u"li", u"a"}) &&
           x->Parent()->GetCount() == 1)
      x = x->Parent();
    if (x == E && TagOneOf(E, {u"b", u"i", u"u", u"s", u"a", u"span", u"li", u"p", u"blockquote", u"div"}))
      fromE = true;
    else if (x != E && FirstNonBlankChild(E) == x && (CellMode || !TagOneOf(x, {u"td", u"tr"})))
      fromE = true;
  }
  if (!E->IsText()) {
    if (!fromE && E != s && Before(E, s)) return false;
    THtNode* last = E->Last();
    auto* l = last && last->Is<TElement>() ? static_cast<TElement*>(last) : E;
    return Before(l, e) || (l == e && RealEndPos > l->LastChar());
  }
  if (!Before(s, E) && !(E == s && FirstCharOf(E) >= RealStartPos)) return false;
  return Before(E, e) || (E == e && E->LastChar() < RealEndPos);
}

void TTextElement::GetSelectionRange() {
  TDocSelection* sel = Document() ? Document()->Selection.get() : nullptr;
  if (!sel || !sel->InSelection(this)) {
    TextFlags().Exclude(tfInSelection);
    return;
  }
  TextFlags().Include(tfInSelection);
  Integer a = 1, b = Integer(Text().size());
  if (sel->Inverted()) {
    if (sel->StartElement == this) b = sel->StartPos - 1;
    if (sel->EndElement == this) a = sel->EndPos;
  } else {
    if (sel->StartElement == this) a = sel->StartPos;
    if (sel->EndElement == this) b = sel->EndPos - 1;
  }
  SetSelRange(a, b);
}

void TTextElement::UpdateOverflowBars() {
  if (Document() && Document()->EnableSelection && Document()->Selection && Document()->Selection->StartElement)
    GetSelectionRange();
  else
    TextFlags().Exclude(tfInSelection);
}

void THtDocument::UpdateSelectionRanges() {
  if (FIndexesInvalid) RecalcIndexes();
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (n->Is<TTextElement>()) static_cast<TTextElement*>(n)->UpdateOverflowBars();
}
