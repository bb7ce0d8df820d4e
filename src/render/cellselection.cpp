// Cell mode of the document selection: a selection whose ends lie in different
// cells of a table becomes a rectangle of that table's cells.
#include <algorithm>

#include "render/document.h"
#include "render/tables/tableelement.h"

namespace {

bool IsCellTag(const TElement* E) { return E->Tag() == u"td" || E->Tag() == u"th"; }

TElement* EnclosingCell(TElement* E) { return TDocSelection::CellOf(E); }

TTableCell* AsTableCell(TElement* E) { return E && E->Is<TTableCell>() ? static_cast<TTableCell*>(E) : nullptr; }

TTableElement* TableOfCell(TElement* E) {
  TTableCell* c = AsTableCell(E);
  return c ? c->Table() : nullptr;
}

// The cell of table Outer that holds C (a cell of a table nested in Outer).
TElement* CellIn(TElement* C, TTableElement* Outer) {
  for (TElement* c = C; c; c = c->GetParent() ? EnclosingCell(c->GetParent()) : nullptr)
    if (TableOfCell(c) == Outer) return c;
  return C;
}

// The table an element of a table belongs to: a table itself, else the nearest
// table up.
TElement* OwningTable(TElement* E) {
  for (TElement* p = E; p; p = p->GetParent())
    if (p->Tag() == u"table") return p;
  return nullptr;
}

}  // namespace

TElement* TDocSelection::CellOf(TElement* E) {
  for (TElement* p = E; p; p = p->GetParent())
    if (IsCellTag(p)) return p;
  return nullptr;
}

void TDocSelection::UpdateCellMode() {
  if (!StartElement || !EndElement) {
    if (!StartElement) CellMode = false;
    SingleTable = false;
    UpdateRealEnds();
    return;
  }
  TElement* a = EnclosingCell(StartElement);
  TElement* b = EnclosingCell(EndElement);
  if (a && b && a != b) {
    TTableElement* ta = TableOfCell(a);
    TTableElement* tb = TableOfCell(b);
    // A cell of a nested table stands for the outer table's cell that holds it.
    if (ta && tb && ta != tb) {
      if (ta->HasAsParent(tb))
        a = CellIn(a, tb);
      else if (tb->HasAsParent(ta))
        b = CellIn(b, ta);
    }
    CellMode = true;
    StartElement = a;
    EndElement = b;
    SingleTable = TableOfCell(a) && TableOfCell(a) == TableOfCell(b);
    StartPos = 0;
    EndPos = 1;
  } else if (a && a == b && CellMode) {
    StartElement = EndElement = a;
    SingleTable = true;
    StartPos = 0;
    EndPos = 1;
  } else {
    SingleTable = false;
    if (!a && !b) CellMode = false;
  }
  UpdateRealEnds();
  // From outside a table into one: cell mode once a neighbour of the end cell is
  // covered whole.
  if (!a && b) {
    if (TTableCell* c = AsTableCell(b)) {
      TElement* n = c->NextCell();
      if (!n) n = c->PreviousCell();
      if (n && FullSelected(n)) CellMode = true;
    }
  }
}

namespace {

// The rectangle of a single-table cell selection: rows R0 .. R1, columns C0 ..
// C1. A selection dragged leftwards (the later cell in an earlier column) spans
// the same columns as one dragged rightwards.
struct TCellRect {
  Integer R0, R1, C0, C1;
};

TCellRect RectOf(TTableCell* S, TTableCell* E) {
  TCellRect r{S->GetRow(), E->GetRow(), S->Col, E->Col + E->ColSpan - 1};
  if (E->Col < S->Col) {
    r.C0 = E->Col;
    r.C1 = S->Col + S->ColSpan - 1;
  }
  return r;
}

}  // namespace

bool TDocSelection::InCellRectangle(TElement* E) {
  TTableCell* cs = AsTableCell(RealStartElement);
  TTableCell* ce = AsTableCell(RealEndElement);
  TTableElement* t = ce ? ce->Table() : nullptr;
  if (!cs || !t) return false;
  const TCellRect r = RectOf(cs, ce);
  if (E->Tag() == u"col" && E->GetParent() == t) {
    Integer k = 0;  // earlier col siblings
    for (THtNode* n = E->PreviousSibling(); n; n = n->PreviousSibling())
      if (n->Tag() == u"col") ++k;
    return k >= std::min<Integer>(cs->Col, ce->Col) && k <= std::max<Integer>(cs->Col, ce->Col);
  }
  // The start cell's table is in when every cell of it is. (Other elements
  // outside the ends in document order are cells of no row and column inside:
  // of a rectangle dragged leftwards, the later cells of the first rows are.)
  if (E == cs->Table())
    return cs->GetRow() == 0 && cs->Col == 0 && ce->GetRow() + ce->RowSpan() == t->RowCount &&
           ce->Col + ce->ColSpan == t->ColCount;
  if (E->Is<TTableRow>() && static_cast<TTableRow*>(E)->Table == t) {
    const Integer row = static_cast<TTableRow*>(E)->Row;
    return row >= r.R0 && row <= r.R1;
  }
  for (TElement* p = E; p; p = p->GetParent())
    if (TTableCell* c = AsTableCell(p); c && c->Table() == t) {
      const Integer row = c->GetRow();
      return row >= r.R0 && row <= r.R1 && c->Col >= r.C0 && c->Col <= r.C1;
    }
  return false;
}

bool TDocSelection::IsEndTable(TElement* E) {
  TElement* t = OwningTable(E);
  return t && (t == TableOfCell(StartElement) || t == TableOfCell(EndElement));
}

bool TDocSelection::StartTableWhole(TElement* E) {
  TTableCell* cs = AsTableCell(RealStartElement);
  TTableElement* t = cs ? cs->Table() : nullptr;
  if (!t || E != t || cs->GetRow() != 0 || cs->Col != 0) return false;
  return !RealEndElement->HasAsParent(t) || RealEndElement == t->LastCell();
}

TElement* TDocSelection::SelectedTable() {
  return CellMode && SingleTable ? TableOfCell(StartElement) : nullptr;
}

Integer TDocSelection::SelectedRows() {
  TTableCell* cs = AsTableCell(RealStartElement);
  TTableCell* ce = AsTableCell(RealEndElement);
  if (!CellMode || !SingleTable || !cs || !ce) return 0;
  return ce->GetRow() - cs->GetRow() + 1;
}

Integer TDocSelection::SelectedCols() {
  TTableCell* cs = AsTableCell(RealStartElement);
  TTableCell* ce = AsTableCell(RealEndElement);
  if (!CellMode || !SingleTable || !cs || !ce) return 0;
  if (cs == ce) return 1;
  const TCellRect r = RectOf(cs, ce);
  return r.C1 - r.C0 + 1;
}

TElement* TDocSelection::FirstCell() {
  if (!RealStartElement || !RealEndElement) return nullptr;
  for (THtNode* n = RealStartElement; n; n = n->NextNode()) {
    if (n->Is<TTableCell>()) return static_cast<TElement*>(n);
    if (n == RealEndElement) break;
  }
  return nullptr;
}

TElement* TDocSelection::LastCell() {
  TTableCell* c = AsTableCell(FirstCell());
  if (!c) return nullptr;
  // Bounded by the table's cells: NextCell never returns to an earlier one.
  for (TTableCell* n = c->NextCell(); n && Precedes(c, RealEndElement) && !Precedes(RealEndElement, n);
       n = n->NextCell())
    c = n;
  return c;
}

TElement* TDocSelection::TopCell() {
  if (Empty()) return nullptr;
  TElement* a = EnclosingCell(StartElement);
  return a && a == EnclosingCell(EndElement) ? a : nullptr;
}

bool TDocSelection::IsTopSelectedCell(TElement* E) {
  if (Empty() || !CellMode || !E || !E->Is<TTableCell>()) return false;
  TTableElement* t = TableOfCell(E);
  TTableElement* ts = TableOfCell(StartElement);
  TTableElement* te = TableOfCell(EndElement);
  if (t && (t == ts || t == te)) return true;
  if (!ts || !te) return false;
  return !E->HasAsParent(ts) && !E->HasAsParent(te);
}
