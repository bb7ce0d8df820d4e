// Editing a table: rows and columns inserted, deleted and counted, cells and
// rows appended, spans narrowed. Every step keeps the markup (tags, span
// attributes, "col" elements) and the grid in step, so that the document saves
// what it shows.
#include <algorithm>
#include <vector>

#include "core/attributes.h"
#include "css/cssrules.h"
#include "css/stylesheet.h"
#include "render/document.h"
#include "render/elementmoves.h"
#include "render/tables/tableelement.h"

namespace {

constexpr char16_t kNoBreakSpace[] = u"\u00A0";

// Change kinds reported to the ancestors.
enum : Integer { kColumnInserted = 3, kColumnDeleted = 4, kRowInserted = 5, kRowDeleted = 6 };

TTableCell* EditCellOf(THtNode* N) { return N && N->Is<TTableCell>() ? static_cast<TTableCell*>(N) : nullptr; }

bool EditInGrid(const TTableCell* C) { return !C->GetStyle() || C->GetStyle()->fDisplay != dsNone; }

// The row's cells that take grid positions, in order.
std::vector<TTableCell*> GridCellsOf(const TElement* Row) {
  std::vector<TTableCell*> r;
  for (THtNode* n : Row->Children())
    if (TTableCell* c = EditCellOf(n); c && EditInGrid(c)) r.push_back(c);
  return r;
}

// A new element of the class the document binds to Tag.
TElement* NewTablePart(const TElement* Owner, const String& Tag) {
  if (Owner->Document()) return Owner->Document()->CreateElement(Tag);
  TElement* e = Tag == u"tr" ? static_cast<TElement*>(new TTableRow)
                : Tag == u"td" || Tag == u"th" ? static_cast<TElement*>(new TTableCell)
                                               : new TElement;
  e->SetTag(Tag);
  return e;
}

// A span attribute: none for 1, else the number.
void SetSpanAttribute(TElement* E, const String& Name, Integer N) {
  if (N <= 1) {
    if (THtAttributes* a = E->Attributes()) a->ClearAttr(Name);
    TTableCell* c = EditCellOf(E);
    if (c) c->NoteRowSpan();
    TTableCell::GridChanged(c);
  } else {
    E->SetAttribute(Name, IntToStr(N));
  }
}

// The last grid cell of Row starting left of column Col: a new cell for Col goes
// right after it (first in the row without one), also where the column just
// before Col is covered from a row above.
TTableCell* LastCellBefore(const TElement* Row, Integer Col) {
  TTableCell* r = nullptr;
  for (THtNode* n : Row->Children())
    if (TTableCell* c = EditCellOf(n); c && EditInGrid(c) && c->Col < Col) r = c;
  return r;
}

// A new cell of Tag in Row at column Col (one column wide until the grid is
// built again), with the "style" of Like when it has one.
TTableCell* InsertCellAt(TTableRow* Row, Integer Col, const String& Tag, const TElement* Like) {
  auto* c = static_cast<TTableCell*>(NewTablePart(Row, Tag));
  if (TTableCell* before = LastCellBefore(Row, Col))
    Row->InsertAfter(before, c);
  else
    Row->AppendChild(c);
  if (Like && !Like->SelfStyle().empty()) c->SetSelfStyle(Like->SelfStyle());
  c->Col = uint16_t(Col);
  c->ColSpan = 1;
  return c;
}

}  // namespace

// ---- Spans narrowed ------------------------------------------------------------------------

void TTableCell::ShrinkColSpan(Integer Value) {
  TTableElement* t = Table();
  if (!t) return;
  Value = std::min<Integer>(Value, t->ColCount - Col);
  if (Value <= 0 || Value >= ColSpan) return;
  const Integer first = GetRow(), rows = RowSpan();
  for (Integer col = Col + Value; col < Col + ColSpan; ++col)
    for (Integer r = first; r < first + rows && r < t->HeaderCount() + t->BodyCount(); ++r)
      InsertCellAt(t->Row(r), col, Tag(), this)->SetInnerText(kNoBreakSpace);
  ColSpan = uint16_t(Value);
  SetSpanAttribute(this, u"colspan", Value);
}

void TTableCell::ShrinkRowSpan(Integer Value) {
  TTableElement* t = Table();
  if (!t) return;
  const Integer row = GetRow(), span = RowSpan();
  Value = std::min(Value, t->RowCount - row);
  if (Value <= 0 || Value >= span) return;
  // From the last covered row up, as new cells of the cell's width.
  for (Integer r = row + span - 1; r >= row + Value; --r) {
    if (r >= t->HeaderCount() + t->BodyCount()) continue;
    TTableCell* c = InsertCellAt(t->Row(r), Col, u"td", this);
    c->ColSpan = ColSpan;
    SetSpanAttribute(c, u"colspan", ColSpan);
  }
  SetSpanAttribute(this, u"rowspan", Value);
}

// ---- Spans set -----------------------------------------------------------------------------

void TTableCell::CopyCSSProperties(TElement* Target, std::initializer_list<const char16_t*> Names) const {
  const std::shared_ptr<TCSSStyleSheet>& own = SelfStyleSheet();
  if (!Target || !own || own->SectionCount() == 0) return;
  String css;
  for (const char16_t* name : Names)
    if (TCSSValue* v = own->Section(0)->ItembyName(name)) css += CSSValueToString(*v);
  // Into the attribute too, so that the saved markup shows what the cell shows.
  if (!css.empty()) Target->AddCSS(css, true);
}

namespace {

// Moves the content of From to the end of Into after a line break; a text at
// the very end of Into gets a blank first.
void MergeCellContent(TTableCell* Into, TTableCell* From, bool BlankBeforeBreak) {
  if (BlankBeforeBreak) {
    THtNode* last = Into->Last();
    if (last != Into && last->Is<TElement>() && static_cast<TElement*>(last)->IsText())
      last->SetContent(last->Content() + u" ");
  }
  Into->Add(NewTablePart(Into, u"br"));
  std::vector<TElement*> moved;
  for (THtNode* n : From->Children())
    if (n->Is<TElement>()) moved.push_back(static_cast<TElement*>(n));
  AddAll(Into, moved);
}

}  // namespace

void TTableCell::SetColSpan(Integer Value) {
  TTableElement* t = Table();
  if (!t) return;
  if (!t->Body) t->Prepare();
  Value = std::min<Integer>(uint16_t(Value), Integer(t->ColCount) - Col);
  if (Value <= 0 || Value == ColSpan) return;
  const Integer first = GetRow(), rows = RowSpan(), total = t->HeaderCount() + t->BodyCount();
  if (Value > ColSpan) {
    for (Integer r = first; r < first + rows && r < total; ++r) {
      TTableRow* row = t->Row(r);
      TTableCell* next = row->Cells(Col + ColSpan);
      // A cell reaching back over this one (a broken grid) is left alone.
      if (!next || next->Col != Col + ColSpan || next == this) continue;
      next->CopyCSSProperties(this, {u"border-right", u"border-right-width", u"border-right-color", u"border-right-style"});
      Integer left = Value - ColSpan;
      std::vector<TTableCell*> cells = GridCellsOf(row);
      for (auto it = std::find(cells.begin(), cells.end(), next); it != cells.end() && left > 0; ++it) {
        TTableCell* c = *it;
        if (c == this) break;
        if (c->ColSpan > left) {
          c->ColSpan = uint16_t(c->ColSpan - left);
          SetSpanAttribute(c, u"colspan", c->ColSpan);
          break;
        }
        left -= c->ColSpan;
        MergeCellContent(this, c, true);
        row->DeleteChild(c);
      }
    }
  } else {
    ShrinkColSpan(Value);
  }
  ColSpan = uint16_t(Value);
  SetSpanAttribute(this, u"colspan", Value);
  t->AfterEdit(true);
}

void TTableCell::SetRowSpan(Integer Value) {
  TTableElement* t = Table();
  if (!t) return;
  if (!t->Body) t->Prepare();
  const Integer row = GetRow(), span = RowSpan();
  Value = std::min(Value, t->RowCount - row);
  if (Value <= 0 || Value == span) return;
  if (Value < span) {
    ShrinkRowSpan(Value);
    t->AfterEdit(true);
    return;
  }
  const Integer end = row + Value, total = t->HeaderCount() + t->BodyCount();
  if (end > total) return;
  // The cells taken over: each at this cell's column with its width. A row
  // without one, or a cell of another width, refuses the change.
  std::vector<TTableCell*> below;
  for (Integer r = row + span; r < end;) {
    TTableCell* c = t->Row(r)->Cells(Col);
    if (!c || c->Col != Col || c->ColSpan != ColSpan || c == this) return;
    below.push_back(c);
    r += c->RowSpan();
  }
  below.back()->CopyCSSProperties(
      this, {u"border-bottom", u"border-bottom-width", u"border-bottom-color", u"border-bottom-style"});
  Integer d = Value - span;
  for (TTableCell* c : below) {
    const Integer u = c->RowSpan();
    if (d < u) {
      // A cell reaching further down keeps its rows below this one: it moves
      // to the first of them, so that the two never overlap.
      TTableRow* to = t->Row(c->GetRow() + d);
      if (TTableCell* before = LastCellBefore(to, Col))
        to->InsertAfter(before, c);
      else
        to->AppendChild(c);
      SetSpanAttribute(c, u"rowspan", u - d);
      break;
    }
    if (c->Count() > 0) MergeCellContent(this, c, false);
    c->GetParent()->DeleteChild(c);
    d -= u;
  }
  Integer result = Value;
  if (Col == 0 && ColSpan == t->ColCount) {
    // A row wide cell: the rows it took over hold nothing else now.
    t->UpdateGrid();
    for (Integer r = end - 1; r > row; --r) t->DeleteRowOnly(r);
    result = 1;
  }
  SetSpanAttribute(this, u"rowspan", result);
  t->AfterEdit(true);
}

// ---- Rows ----------------------------------------------------------------------------------

void TTableElement::AfterEdit(bool Layout) {
  RowCount = HeaderCount() + BodyCount();
  UpdateGrid();
  if (!Document()) return;
  Document()->RecalcIndexes();
  Document()->RecalcStyles();
  // Cells shown or hidden by the style pass take or leave their places.
  UpdateGrid();
  if (Layout) Document()->Recalc();
  Document()->SetChanged(true);
  Document()->NeedRecalc = true;
  Document()->NeedRepaint = true;
}

void TTableElement::InsertRowOnly(Integer NewRowIndex, const String& CellContent) {
  if (!Body) Prepare();
  const Integer total = HeaderCount() + BodyCount();
  const Integer index = std::clamp(NewRowIndex, 0, total);
  auto* row = static_cast<TTableRow*>(NewTablePart(this, u"tr"));
  ClaimRow(row);
  // A row between the header and the body goes before the first body row, so
  // that its markup is a body row too.
  if (index < HeaderCount() || (index == HeaderCount() && BodyCount() > 0)) {
    TTableRow* next = Row(index);
    next->GetParent()->InsertBefore(next, row);
  } else if (index > 0) {
    TTableRow* prev = Row(index - 1);
    prev->GetParent()->InsertAfter(prev, row);
  } else {
    (TBodies->Count() > 0 ? TBodies->GetElement(TBodies->Count() - 1) : this)->Add(row);
  }
  if (index < HeaderCount())
    Header->Insert(index, row);
  else
    Body->Insert(index - HeaderCount(), row);
  for (Integer col = 0; col < ColCount; ++col) {
    if (index > 0) {
      // The nearest cell above in this column grows down over the new row
      // when it spans rows; once, whatever columns it covers.
      TTableCell* above = nullptr;
      for (Integer r = index - 1; r >= 0 && !above; --r) above = Row(r)->Cells(col);
      if (above && above->RowSpan() > 1) {
        SetSpanAttribute(above, u"rowspan", above->RowSpan() + 1);
        col = std::max<Integer>(col, above->Col + above->ColSpan - 1);
        continue;
      }
    }
    auto* cell = static_cast<TTableCell*>(NewTablePart(this, u"td"));
    row->Add(cell);
    cell->SetInnerText(CellContent);
    cell->Col = uint16_t(col);
  }
  ++RowCount;
}

void TTableElement::InsertRow(Integer NewRowIndex, const String& CellContent) {
  InsertRowOnly(NewRowIndex, CellContent);
  AfterEdit(true);
  ChildChanged(this, kRowInserted, std::clamp(NewRowIndex, 0, RowCount - 1));
}

bool TTableElement::DeleteRowOnly(Integer RowIndex) {
  if (!Body) Prepare();
  const Integer total = HeaderCount() + BodyCount();
  if (total == 0) return false;
  const Integer index = std::clamp(RowIndex, 0, total - 1);
  TTableRow* row = Row(index);
  // The rows below a spanning cell get cells of their own first.
  for (TTableCell* c : GridCellsOf(row))
    if (c->RowSpan() > 1) c->ShrinkRowSpan(1);
  if (index < HeaderCount())
    Header->Delete(index);
  else
    Body->Delete(index - HeaderCount());
  row->GetParent()->DeleteChild(row);
  RowCount = total - 1;
  if (RowCount == 0) {
    ChildChanged(this, kRowDeleted, index);
    THtDocument* doc = Document();
    if (TElement* p = GetParent()) {
      p->DeleteChild(this);
      if (doc) {
        doc->RecalcStyles();
        doc->SetChanged(true);
        doc->NeedRecalc = true;
      }
      return true;
    }
    return false;
  }
  // Spans from above that reached the deleted row end one row sooner. The
  // attribute is read as the grid reads it, so any text works.
  for (Integer r = index - 1; r >= 0; --r)
    for (TTableCell* c : GridCellsOf(Row(r)))
      if (c->HasAttribute(u"rowspan")) {
        const Integer n = LeadingInteger(c->GetAttribute(u"rowspan"));
        if (n >= index - r + 1) c->SetAttribute(u"rowspan", IntToStr(n - 1));
      }
  return false;
}

void TTableElement::DeleteRow(Integer RowIndex) {
  const Integer index = std::clamp(RowIndex, 0, std::max(0, RowCount - 1));
  if (DeleteRowOnly(RowIndex)) return;
  AfterEdit(false);
  ChildChanged(this, kRowDeleted, index);
}

void TTableElement::SetRowCount(Integer Value) {
  if (!Body) Prepare();
  Value = std::max(0, Value);
  bool changed = false;
  while (HeaderCount() + BodyCount() < Value) {
    InsertRowOnly(HeaderCount() + BodyCount(), kNoBreakSpace);
    UpdateGrid();
    ChildChanged(this, kRowInserted, HeaderCount() + BodyCount() - 1);
    changed = true;
  }
  while (HeaderCount() + BodyCount() > Value) {
    const Integer last = HeaderCount() + BodyCount() - 1;
    if (DeleteRowOnly(last)) return;
    UpdateGrid();
    ChildChanged(this, kRowDeleted, last);
    changed = true;
  }
  if (changed) AfterEdit(true);
}

TTableRow* TTableElement::AddRow() {
  if (!Body) Prepare();
  auto* row = static_cast<TTableRow*>(NewTablePart(this, u"tr"));
  ClaimRow(row);
  (TBodies->Count() > 0 ? TBodies->GetElement(TBodies->Count() - 1) : this)->Add(row);
  Body->Add(row);
  row->Row = RowCount++;
  RowsNumbered();
  StyleChanged(false);
  return row;
}

TTableCell* TTableRow::AddCell(const String& CellHTML) {
  auto* cell = static_cast<TTableCell*>(NewTablePart(this, u"td"));
  Add(cell);
  cell->SetInnerHTML(CellHTML);
  if (Table && Table->Body) {
    // The grid takes the cell now; a cell the table has no column for goes again.
    try {
      Table->UpdateGrid();
    } catch (...) {
      DeleteChild(cell);
      throw;
    }
  }
  StyleChanged(false);
  return cell;
}

// ---- Columns -------------------------------------------------------------------------------

TElement* TTableElement::NewColDesc(const String& AWidth) {
  TElement* col = NewTablePart(this, u"col");
  if (!AWidth.empty()) col->SetAttribute(u"width", AWidth);
  return col;
}

TElement* TTableElement::InsertColOnly(Integer NewColIndex, const String& CellContent, const String& AWidth) {
  if (!Body) Prepare();
  // Refused before anything changes: a table holds fewer than 2048 columns.
  if (Integer(ColCount) + 1 >= kMaxTableColumns) throw Exception(u"Too many table columns");
  const Integer index = std::clamp(NewColIndex, 0, Integer(ColCount));
  const Integer total = HeaderCount() + BodyCount();
  for (Integer r = 0; r < total; ++r) {
    TTableRow* row = Row(r);
    TTableCell* cell = nullptr;
    if (index == 0) {
      TTableCell* first = row->Cells(0);
      cell = static_cast<TTableCell*>(NewTablePart(this, first ? first->Tag() : String(u"td")));
      if (first) {
        row->InsertBefore(first, cell);
        if (!first->SelfStyle().empty()) cell->SetSelfStyle(first->SelfStyle());
      } else {
        row->AppendChild(cell);
      }
    } else if (TTableCell* left = row->Cells(index - 1)) {
      if (left->ColSpan > 1) {
        left->ColSpan = uint16_t(std::min<Integer>(left->ColSpan + 1, kMaxColSpan));
        left->SetAttribute(u"colspan", IntToStr(left->ColSpan));
        continue;
      }
      cell = static_cast<TTableCell*>(NewTablePart(this, left->Tag()));
      row->InsertAfter(left, cell);
      if (!left->SelfStyle().empty()) cell->SetSelfStyle(left->SelfStyle());
      // Spanning the rows its neighbour spans, so that the rows below keep
      // their cells in their columns.
      if (left->RowSpan() > 1) cell->SetAttribute(u"rowspan", IntToStr(left->RowSpan()));
    }
    if (cell) {
      cell->SetInnerText(CellContent);
      cell->Col = uint16_t(index);
    }
  }
  TElement* result = nullptr;
  if (index < ColDescCount) {
    TElement* next = ColDesc[size_t(index)];
    if (index > 0 && ColDesc[size_t(index - 1)] == next) {
      // Inside a spanned "col": it spans the new column too.
      const Integer span = next->HasAttribute(u"span") ? LeadingInteger(next->GetAttribute(u"span")) : 1;
      next->SetAttribute(u"span", IntToStr(std::max(1, span) + 1));
      result = next;
    } else {
      result = NewColDesc(AWidth);
      next->GetParent()->InsertBefore(next, result);
    }
    ColDesc.insert(ColDesc.begin() + index, result);
    ++ColDescCount;
  } else {
    // "col" elements after the last one, or before the rows when there is none.
    TElement* prev = ColDescCount > 0 ? ColDesc[size_t(ColDescCount - 1)] : nullptr;
    while (ColDescCount <= index) {
      TElement* col = NewColDesc(ColDescCount == index ? AWidth : String());
      if (prev) {
        prev->GetParent()->InsertAfter(prev, col);
      } else {
        TElement* before = nullptr;
        for (THtNode* n : Children())
          if (n->Is<TElement>() && n->Tag() != u"caption" && n->Tag() != u"col" && n->Tag() != u"colgroup" &&
              !static_cast<TElement*>(n)->IsText()) {
            before = static_cast<TElement*>(n);
            break;
          }
        if (before)
          InsertBefore(before, col);
        else
          Add(col);
      }
      ColDesc.push_back(col);
      ++ColDescCount;
      prev = col;
    }
    result = ColDesc[size_t(index)];
  }
  return result;
}

TElement* TTableElement::InsertCol(Integer NewColIndex, const String& CellContent, const String& AWidth) {
  TElement* col = InsertColOnly(NewColIndex, CellContent, AWidth);
  AfterEdit(true);
  ChildChanged(this, kColumnInserted, std::clamp(NewColIndex, 0, Integer(ColCount) - 1));
  return col;
}

void TTableElement::DeleteColOnly(Integer ColIndex) {
  if (!Body) Prepare();
  if (ColCount == 0) return;
  const Integer index = std::clamp(ColIndex, 0, Integer(ColCount) - 1);
  const Integer total = HeaderCount() + BodyCount();
  for (Integer r = 0; r < total; ++r)
    for (TTableCell* c : GridCellsOf(Row(r))) {
      if (c->Col < index && c->Col + c->ColSpan > index) {
        c->ColSpan = uint16_t(c->ColSpan - 1);
        SetSpanAttribute(c, u"colspan", c->ColSpan);
      } else if (c->Col == index) {
        if (c->ColSpan > 1) c->ShrinkColSpan(1);
        c->GetParent()->DeleteChild(c);
      }
    }
  if (index < ColDescCount) {
    TElement* col = ColDesc[size_t(index)];
    // The span read as the model reads it: one that is not a number is 1.
    Integer span = 1;
    if (col->HasAttribute(u"span") && !TryStrToInt(col->GetAttribute(u"span"), span)) span = 1;
    if (span <= 1) {
      col->GetParent()->DeleteChild(col);
    } else if (span == 2) {
      if (THtAttributes* a = col->Attributes()) a->ClearAttr(u"span");
    } else {
      col->SetAttribute(u"span", IntToStr(span - 1));
    }
    ColDesc.erase(ColDesc.begin() + index);
    --ColDescCount;
  }
  --ColCount;
}

void TTableElement::DeleteCol(Integer ColIndex) {
  if (ColCount == 0) return;
  const Integer index = std::clamp(ColIndex, 0, Integer(ColCount) - 1);
  DeleteColOnly(index);
  AfterEdit(false);
  ChildChanged(this, kColumnDeleted, index);
}

void TTableElement::SetColCount(Integer Value) {
  if (!Body) Prepare();
  // Refused before anything changes, as a single column would be.
  if (Value >= kMaxTableColumns) throw Exception(u"Too many table columns");
  Value = std::max(0, Value);
  bool changed = false;
  // Each step must move the count, or the loop ends.
  while (ColCount < Value) {
    const Integer before = ColCount;
    InsertColOnly(ColCount, kNoBreakSpace, u"100");
    UpdateGrid();
    ChildChanged(this, kColumnInserted, before);
    changed = true;
    if (ColCount <= before) break;
  }
  while (ColCount > Value) {
    const Integer before = ColCount;
    DeleteColOnly(ColCount - 1);
    UpdateGrid();
    ChildChanged(this, kColumnDeleted, before - 1);
    changed = true;
    if (ColCount >= before) break;
  }
  if (changed) AfterEdit(true);
}
