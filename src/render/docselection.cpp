// The selection's text (reading and replacing it), its count of characters,
// selecting everything, its ends as absolute character positions, and saving it
// across a rebuild.
#include <algorithm>
#include <vector>

#include "draw/font.h"
#include "render/document.h"
#include "render/flow.h"
#include "render/textelement.h"
#include "rtl/sysutils.h"

String TDocSelection::GetText() { return Document ? Document->GetSelectedText() : String(); }

void TDocSelection::SetText(const String& Value, bool ARefresh) {
  if (CellMode || Empty() || !Document) return;
  if (Inverted()) Invert();
  if (EndPos == 0 && EndElement->PreviousLineElement() == StartElement)
    SetEnd(StartElement, StartElement->LastChar() + 1);
  if (StartElement != EndElement || !StartElement->IsText()) return;
  auto* t = static_cast<TTextElement*>(StartElement);
  String c = t->Content();
  const Integer size = Integer(c.size());
  const Integer a = std::clamp<Integer>(RealStartPos, 1, size + 1);
  const Integer b = std::clamp<Integer>(RealEndPos, a, size + 1);
  c.replace(size_t(a - 1), size_t(b - a), Value);
  t->SetAndPrepareContent(c);
  // The selection covers what was inserted, within the new text: kept as it
  // was, it would point past a shorter text, and a replace-all going on after
  // it would search what it had just put in.
  const Integer n = Integer(t->Content().size());
  StartPos = std::min<Integer>(a, n + 1);
  EndPos = std::min<Integer>(a + Integer(Value.size()), n + 1);
  UpdateRealEnds();
  if (ARefresh) Document->Refresh();
}

// ---- Counting and the whole document ------------------------------------------------------------

namespace {

// The shown characters of T at or after caret position P (After), or before it.
Integer ShownPart(TTextElement* T, Integer P, bool After) {
  Integer n = 0;
  for (Integer i = 0; i < T->LineBlocks().Count(); ++i) {
    const THtLineBlock* b = T->LineBlocks().GetBlock(i);
    if (b->Flags.Contains(trfHidden)) continue;
    const Integer lo = b->Start, hi = b->Start + std::max<Integer>(b->Count, 0);
    n += After ? std::max<Integer>(hi - std::max(lo, P), 0) : std::max<Integer>(std::min(hi, P) - lo, 0);
  }
  return n;
}

}  // namespace

// The elements between the ends are counted whole, in document order: the walk
// along the line blocks (NextVisible) stopped early on real pages, and every
// element's own count is at hand.
Integer TDocSelection::VisibleLength() {
  if (Empty()) return 0;
  TElement* s = RealStartElement;
  TElement* f = RealEndElement;
  const auto shown = [](TElement* E) -> Integer {
    if (E->IsText()) return static_cast<TTextElement*>(E)->VisibleLength();
    return E->IsReplacedElement() && E->FirstRun() ? 1 : 0;
  };
  if (s == f) {
    if (!s->IsText()) return s->IsReplacedElement() && RealStartPos < RealEndPos ? 1 : 0;
    auto* t = static_cast<TTextElement*>(s);
    return std::max<Integer>(ShownPart(t, RealStartPos, true) - ShownPart(t, RealEndPos, true), 0);
  }
  Integer n = s->IsText() ? ShownPart(static_cast<TTextElement*>(s), RealStartPos, true)
                          : s->IsReplacedElement() ? 1 : 0;
  n += f->IsText() ? ShownPart(static_cast<TTextElement*>(f), RealEndPos, false) : f->IsReplacedElement() ? 1 : 0;
  for (THtNode* x = s->NextNode(); x && x != f; x = x->NextNode())
    if (x->Is<TElement>()) n += shown(static_cast<TElement*>(x));
  return n;
}

void TDocSelection::SelectAll() {
  TElement* body = Document ? Document->BodyElement : nullptr;
  if (!body) return;
  TElement* s = body->NextVisibleElement();
  THtNode* last = body->Last();
  if (!s || !s->HasAsParent(body) || !last || !last->Is<TElement>()) return;
  auto* e = static_cast<TElement*>(last);
  // The old ends play no part in the cell-mode decisions of the new ones.
  StartElement = EndElement = nullptr;
  CellMode = SingleTable = false;
  SetStart(s, s->IsText() ? static_cast<TTextElement*>(s)->FirstChar() : 0);
  SetEnd(e, e->LastChar() + 1);
  Document->NeedRepaint = true;
  Document->fCacheReady = false;
}

bool TDocSelection::AllSelected() {
  TElement* body = Document ? Document->BodyElement : nullptr;
  if (Empty() || !body) return false;
  TElement* s = RealStartElement;
  // A text whose first block starts past its first character (collapsed
  // leading blanks) is selected from that block on.
  const Integer first = s->IsText() ? std::max<Integer>(static_cast<TTextElement*>(s)->FirstChar(), 1) : 1;
  return s == body->NextVisibleElement() && RealStartPos <= first && RealEndElement == body->Last() &&
         RealEndPos >= RealEndElement->LastChar();
}

void TDocSelection::ShrinktoText() {
  if (Empty() || CellMode || !Document) return;
  if (Inverted()) Invert();
  TElement* body = Document->BodyElement;
  if (body && StartElement == body && EndElement == body)
    if (THtNode* l = body->Last(); l && l->Is<TElement>()) {
      EndElement = static_cast<TElement*>(l);
      EndPos = EndElement->LastChar() + 1;
    }
  if (StartElement != EndElement && StartElement->IsText() && StartPos > StartElement->LastChar()) {
    TElement* n = StartElement->NextLineElement();
    if (n && n->NearestBlockParent() == StartElement->NearestBlockParent()) {
      StartElement = n;
      StartPos = 1;
    }
  }
  while (StartElement != EndElement && !StartElement->IsLineElement()) {
    TElement* n = StartElement->NextElement();
    if (!n) break;
    StartElement = n;
    StartPos = 1;
  }
  if (!EndElement->IsLineElement()) {
    while (EndElement != StartElement && !EndElement->IsLineElement()) {
      TElement* p = EndElement->PreviousElement();
      if (!p || p == Document) break;
      EndElement = p;
    }
    EndPos = EndElement->LastChar() + 1;
  }
  UpdateCellMode();
}

TElement* TDocSelection::TopElement() {
  Assert(RealStartElement != nullptr, u"Source\\htmldraw");
  TElement* end = RealEndElement;
  TElement* e = RealStartElement->IsText() ? RealStartElement->GetParent() : RealStartElement;
  while (e && end && e != end && !end->HasAsParent(e)) e = e->GetParent();
  const auto display = [](TElement* E) {
    const TBaseElementStyle* s = E->BaseStyle();
    return s ? s->fDisplay : dsInline;
  };
  while (e && e->GetParent() && e->GetCount() == 1 && (display(e) == dsInline || display(e) == dsInlineBlock))
    e = e->GetParent();
  while (e && e->GetParent() && (display(e) == dsTableRow || display(e) == dsTableRowGroup)) e = e->GetParent();
  return e ? e : Document;
}

TElement* TDocSelection::LastSelected() {
  TElement* e = RealEndElement;
  if (e && e->IsText() && static_cast<TTextElement*>(e)->FirstChar() >= RealEndPos) return e->PreviousLineElement();
  return e;
}

Integer TDocSelection::SelectedFontCount() {
  if (!RealStartElement || !RealEndElement) return 0;
  std::vector<String> names;
  for (THtNode* n = RealStartElement; n; n = n->NextNode()) {
    if (n->Is<TTextElement>())
      if (THtFont* f = static_cast<TTextElement*>(n)->Font()) {
        const String u = UpperCase(f->RealName);
        if (std::find(names.begin(), names.end(), u) == names.end()) names.push_back(u);
      }
    if (n == RealEndElement) break;
  }
  return Integer(names.size());
}

// ---- Absolute positions ------------------------------------------------------------------------

Integer TDocSelection::AbsoluteStart() {
  if (Empty()) return 0;
  TElement* s = RealStartElement;
  return s->AbsoluteLinePosition() +
         (s->IsText() ? static_cast<TTextElement*>(s)->VisibleCharIndex(RealStartPos) : RealStartPos);
}

Integer TDocSelection::AbsoluteEnd() {
  if (Empty()) return 0;
  TElement* e = RealEndElement;
  return e->AbsoluteLinePosition() +
         (e->IsText() ? static_cast<TTextElement*>(e)->VisibleCharIndex(RealEndPos) : RealEndPos);
}

namespace {

// Walks the elements in document order from D, taking each one's count off A,
// to the first where Stop(A, count) holds (A then still holds what is left);
// the last element when none does (Found false).
template <class F>
TElement* AbsoluteWalk(THtDocument* D, Integer& A, bool& Found, F Stop) {
  TElement* last = nullptr;
  Found = false;
  for (THtNode* n = D; n; n = n->NextNode()) {
    if (!n->Is<TElement>()) continue;
    last = static_cast<TElement*>(n);
    const Integer d = last->AbsolutePositionDelta();
    if (Stop(A, d)) {
      Found = true;
      return last;
    }
    A -= d;
  }
  return last;
}

}  // namespace

void TDocSelection::SetAbsoluteStart(Integer Value) {
  if (!Document) return;
  Integer a = Value;
  bool found = false;
  TElement* e =
      AbsoluteWalk(Document, a, found, [this](Integer A, Integer D) { return A - D < 0 || (!CellMode && A == D); });
  if (!e) return;
  if (!found) {
    // Past the end: the end of the last element.
    SetStart(e, e->LastChar() + 1);
  } else if (e->IsText()) {
    auto* t = static_cast<TTextElement*>(e);
    SetStart(e, std::max(t->RealCharIndex(a), t->FirstChar()));
  } else {
    SetStart(e, std::max<Integer>(a, 0));
  }
}

void TDocSelection::SetAbsoluteEnd(Integer Value) {
  if (!Document) return;
  Integer a = Value;
  bool found = false;
  TElement* e = AbsoluteWalk(Document, a, found,
                             [this](Integer A, Integer D) { return A - D < 0 || (!CellMode && A - D <= 1); });
  if (!e) return;
  if (!found) {
    SetEnd(e, e->LastChar());
  } else if (e->IsText()) {
    SetEnd(e, static_cast<TTextElement*>(e)->RealCharIndex(a));
  } else {
    const Integer d = e->AbsolutePositionDelta();
    SetEnd(e, a - d < 0 ? d - a : a - d);
  }
}

// ---- Across a rebuild ------------------------------------------------------------------------------

namespace {

bool CellTagged(const TElement* E) { return E->Tag() == u"td" || E->Tag() == u"th"; }

// The cell whose own absolute line position is Value; nil when none.
TElement* CellAtLinePosition(THtDocument* D, Integer Value) {
  Integer a = 0;
  for (THtNode* n = D; n; n = n->NextNode()) {
    if (!n->Is<TElement>()) continue;
    auto* e = static_cast<TElement*>(n);
    if (a == Value && CellTagged(e)) return e;
    if (a > Value) break;
    a += e->AbsolutePositionDelta();
  }
  return nullptr;
}

}  // namespace

void TDocSelection::SaveSelection() {
  FSavedCellMode = CellMode;
  if (Empty()) {
    FSavedStart = FSavedEnd = -1;
    return;
  }
  // An end cell is kept as the cell's own line position (a cell counts one):
  // the count walk of the setters could put both ends of a cell selection into
  // one cell.
  FSavedStart = CellMode && CellTagged(RealStartElement) ? RealStartElement->AbsoluteLinePosition() : AbsoluteStart();
  FSavedEnd = CellMode && CellTagged(RealEndElement) ? RealEndElement->AbsoluteLinePosition() : AbsoluteEnd();
}

void TDocSelection::RestoreSelection() {
  if (FSavedStart < 0 || !Document) {
    Clear();
    return;
  }
  // The old ends may belong to the tree the rebuild freed: never looked at.
  StartElement = EndElement = nullptr;
  CellMode = SingleTable = false;
  TElement* cs = FSavedCellMode ? CellAtLinePosition(Document, FSavedStart) : nullptr;
  TElement* ce = FSavedCellMode ? CellAtLinePosition(Document, FSavedEnd) : nullptr;
  if (cs)
    SetStart(cs, 0);
  else
    SetAbsoluteStart(FSavedStart);
  if (ce)
    SetEnd(ce, 1);
  else
    SetAbsoluteEnd(FSavedEnd);
  if (!FSavedCellMode) return;
  if (TElement* c = StartElement ? TDocSelection::CellOf(StartElement) : nullptr) StartElement = c;
  if (TElement* c = EndElement ? TDocSelection::CellOf(EndElement) : nullptr) EndElement = c;
  CellMode = StartElement && EndElement && CellTagged(StartElement) && CellTagged(EndElement);
  // Two cells: the rectangle (or the one cell) they make.
  if (CellMode)
    UpdateCellMode();
  else
    UpdateRealEnds();
}
