// Grouping a table's body by a column, ungrouping it, moving columns, dropping
// column spans that every row shares, and styling a column's cells.
#include <algorithm>
#include <map>
#include <vector>

#include "core/attributes.h"
#include "render/document.h"
#include "render/tables/tableelement.h"

namespace {

// Edits a table in place, changing its element tree together with the Body row list and the column
// number each cell carries. Grouping retags one column's cells to hide them and inserts a heading
// row wherever the text changes; ungrouping finds cells by their field attribute, retags them and
// deletes the heading rows. The table's operations call Prepare first when Body is null, except
// InsertGroupRow, which relies on Group having done so. Cells are renumbered by these edits, so
// code that follows a column across one holds the cell and reads Col again afterwards.
TTableCell* GroupCellOf(THtNode* N) { return N && N->Is<TTableCell>() ? static_cast<TTableCell*>(N) : nullptr; }

// A cell hidden by grouping: tag "desc" (which the built-in sheet hides), no
// classes, and out of the grid at once.
void HideGroupedCell(TTableCell* C) {
  if (!C) return;
  C->SetTag(u"desc");
  C->SetStyleClass(String());
  // A shared style is left alone, because writing the display there would also hide the other
  // cells using it.
  if (TElementStyle* s = C->GetStyle(); s && !C->StyleShared()) s->fDisplay = dsNone;
  C->NoteGridDisplay();
  C->StyleChanged(true);
}

// The key a group row shows: "-" for one without visible characters.
String GroupRowText(const String& Key) {
  // The key comes back untrimmed, so " A" keeps its space; an empty key falls through to the dash.
  for (Char c : Key)
    if (c > u' ') return Key;
  return u"-";
}

// Compares the whole attribute, so a row of class "total wide" does not match here, although
// HasClass would look for the single class.
bool IsClassExactly(const TElement* E, const char16_t* Class) { return E->GetAttribute(u"class") == Class; }

}  // namespace

// ---- Grouping ------------------------------------------------------------------------------

void TTableElement::InsertGroupRow(Integer Index, const String& Key) {
  // The row goes both into the tree and into Body at the same place; Index must name an existing
  // row, as its parent receives the new one.
  TElement* before = Body->GetElement(Index);
  TElement* row = Document() ? Document()->CreateElement(u"tr") : new TTableRow;
  if (!Document()) row->SetTag(u"tr");
  if (row->Is<TTableRow>()) ClaimRow(static_cast<TTableRow*>(row));
  before->GetParent()->InsertBefore(before, row);
  Body->Insert(Index, row);
  row->SetAttribute(u"class", u"group");
  // Built as elements, so the key is text whatever characters it holds.
  TElement* cell = Document() ? Document()->CreateElement(u"td") : new TTableCell;
  if (!Document()) cell->SetTag(u"td");
  row->Add(cell);
  cell->SetAttribute(u"colspan", IntToStr(ColCount));
  cell->SetInnerText(GroupRowText(Key));
}

// Only neighbouring rows with equal text share a group, so a key that comes back later gets a
// second heading. Keys A, A, B give the body: heading A, A, A, heading B, B.
void TTableElement::Group(Integer Col) {
  if (!Body) Prepare();
  if (BodyCount() == 0) return;
  for (Integer i = 0; i < HeaderCount(); ++i)
    HideGroupedCell(static_cast<TTableRow*>(Header->GetElement(i))->Cells(Col));
  if (Col != SortColumn) SetSortColumn(Col);
  const auto textAt = [Col](TElement* Row) {
    TTableCell* c = static_cast<TTableRow*>(Row)->Cells(Col);
    return c ? c->GetRawInnerText() : String();
  };
  String key = textAt(Body->GetElement(0));
  InsertGroupRow(0, key);
  // BodyCount is read anew on each pass because inserted headings lengthen the body.
  for (Integer i = 1; i < BodyCount(); ++i) {
    TElement* row = Body->GetElement(i);
    // A total row opens no group and leaves the key as it was, but its cell in the column is still
    // hidden.
    if (!IsClassExactly(row, u"total")) {
      const String text = textAt(row);
      if (text != key) {
        InsertGroupRow(i, text);
        key = text;
        // The insertion pushed the current row down by one; without this step the next pass would
        // meet the same row again.
        ++i;
      }
    }
    HideGroupedCell(static_cast<TTableRow*>(row)->Cells(Col));
  }
  AfterEdit(true);
}

void TTableElement::Ungroup(const String& Field, Integer Index) {
  if (!Body) Prepare();
  // Held as a cell rather than an index, since the edit below may renumber columns.
  TTableCell* target = HeaderCell(Index);
  TTableCell* restored = nullptr;
  // Retags the row's cells of the given field and returns the first one, or null when none
  // matches.
  const auto fieldCells = [&Field](TElement* Row, bool FirstOnly, const char16_t* Tag) {
    TTableCell* first = nullptr;
    for (THtNode* n : Row->Children())
      if (TTableCell* c = GroupCellOf(n); c && c->HasAttribute(u"field") && c->GetAttribute(u"field") == Field) {
        c->SetTag(Tag);
        c->StyleChanged(true);
        if (!first) first = c;
        if (FirstOnly) break;
      }
    return first;
  };
  for (Integer i = 0; i < HeaderCount(); ++i)
    if (TTableCell* c = fieldCells(Header->GetElement(i), true, u"th"); c && !restored) restored = c;
  // Runs backwards so that deleting a row does not shift the ones still to be visited.
  for (Integer i = BodyCount() - 1; i >= 0; --i) {
    TElement* row = Body->GetElement(i);
    if (!IsClassExactly(row, u"group")) continue;
    Body->Delete(i);
    // Has to be tested before the row leaves the tree; a target inside a deleted heading is no
    // longer a place to move to.
    if (target && target->HasAsParent(row)) target = nullptr;
    row->GetParent()->DeleteChild(row);
  }
  for (Integer i = 0; i < BodyCount(); ++i) fieldCells(Body->GetElement(i), false, u"td");
  AfterEdit(true);
  if (target && restored) MoveColumn(restored->Col, target->Col);
}

// ---- Moving columns ------------------------------------------------------------------------

void TTableRow::MoveCell(Integer Index, Integer NewIndex) {
  TTableCell* moved = Cells(Index);
  TTableCell* target = Cells(NewIndex);
  if (!moved || !target || moved == target) return;
  // Saved now because the loops below renumber the target too. Moving the cell at 3 to 1 turns
  // columns 1, 2 into 2, 3 and gives the moved cell 1.
  const uint16_t to = target->Col;
  bool between = false;
  if (NewIndex < Index) {
    // Cells from the target up to the one before the moved cell go right.
    for (THtNode* n : Children())
      if (TTableCell* c = GroupCellOf(n)) {
        if (c == moved) break;
        if (c == target) between = true;
        if (between) ++c->Col;
      }
  } else {
    // Cells after the moved cell up to the target go left.
    for (THtNode* n : Children())
      if (TTableCell* c = GroupCellOf(n)) {
        // The shift is tested before the flag is set, so the moved cell itself is not renumbered
        // here, while the target is.
        if (between) --c->Col;
        if (c == moved) between = true;
        if (c == target) break;
      }
  }
  moved->Col = to;
  MoveNode(moved, target);
}

void TTableElement::MoveColumn(Integer Index, Integer NewIndex) {
  if (!Body) Prepare();
  if (Index == NewIndex || Index < 0 || NewIndex < 0 || Index >= ColCount || NewIndex >= ColCount) {
    if (Document()) Document()->NeedRepaint = true;
    return;
  }
  // MoveCell renumbers the header cells, so the sorted column is remembered by its cell and its
  // number read back after the move.
  TTableCell* sorted = SortColumn >= 0 ? HeaderCell(SortColumn) : nullptr;
  for (Integer i = 0; i < HeaderCount(); ++i) static_cast<TTableRow*>(Header->GetElement(i))->MoveCell(Index, NewIndex);
  if (sorted) SortColumn = int16_t(sorted->Col);
  for (Integer i = 0; i < BodyCount(); ++i)
    if (TElement* row = Body->GetElement(i); !row->HasClass(u"group"))
      static_cast<TTableRow*>(row)->MoveCell(Index, NewIndex);
  // The "col" element moves with its column; one spanning several columns
  // stays, as it describes them all.
  const auto single = [this](Integer I) {
    return (I == 0 || ColDesc[size_t(I - 1)] != ColDesc[size_t(I)]) &&
           (I + 1 >= ColDescCount || ColDesc[size_t(I + 1)] != ColDesc[size_t(I)]);
  };
  if (Index < ColDescCount && NewIndex < ColDescCount && single(Index) && single(NewIndex)) {
    TElement* col = ColDesc[size_t(Index)];
    TElement* at = ColDesc[size_t(NewIndex)];
    if (NewIndex > Index) {
      at->GetParent()->InsertAfter(at, col);
      // Keeps ColDesc in step with the tree: for a, b, c, d, moving 0 to 2 gives b, c, a, d.
      std::rotate(ColDesc.begin() + Index, ColDesc.begin() + Index + 1, ColDesc.begin() + NewIndex + 1);
    } else {
      at->GetParent()->InsertBefore(at, col);
      std::rotate(ColDesc.begin() + NewIndex, ColDesc.begin() + Index, ColDesc.begin() + Index + 1);
    }
  }
  if (Document()) Document()->RecalcIndexes();
  UpdateGrid();
  PrepareColumns();
  if (Document()) {
    if (Document()->AfterTableColumnMoved) Document()->AfterTableColumnMoved(Document(), this);
    Document()->SetChanged(true);
    Document()->NeedRecalc = true;
    Document()->NeedRepaint = true;
  }
}

// ---- Spans and column styles ---------------------------------------------------------------

void TTableElement::RemoveUnecessaryColspans() {
  if (!Body) Prepare();
  // Per start column: the span all its cells share, 0 when they differ.
  std::map<Integer, Integer> shared;
  const Integer total = HeaderCount() + BodyCount();
  for (Integer r = 0; r < total; ++r)
    for (THtNode* n : Row(r)->Children())
      if (TTableCell* c = GroupCellOf(n); c && (!c->GetStyle() || c->GetStyle()->fDisplay != dsNone)) {
        auto [it, fresh] = shared.try_emplace(c->Col, c->ColSpan);
        // Zero equals no real span, so once two cells differ the column stays out. Spans 2, 2, 2
        // are all reduced to 1; spans 2, 2, 1 are kept.
        if (!fresh && it->second != c->ColSpan) it->second = 0;
      }
  bool changed = false;
  for (Integer r = 0; r < total; ++r)
    for (THtNode* n : Row(r)->Children())
      if (TTableCell* c = GroupCellOf(n); c && c->ColSpan > 1 && (!c->GetStyle() || c->GetStyle()->fDisplay != dsNone)) {
        if (auto it = shared.find(c->Col); it == shared.end() || it->second != c->ColSpan) continue;
        if (THtAttributes* a = c->Attributes()) a->ClearAttr(u"colspan");
        c->ColSpan = 1;
        TTableCell::GridChanged(c);
        changed = true;
      }
  // The grid is rebuilt once, after the loop, as the lookups above use the start columns gathered
  // in the first pass.
  if (changed) UpdateGrid();
}

void TTableElement::SetColumnStyle(Integer ColumnIndex, const String& AStyle) {
  if (!Body) Prepare();
  for (Integer i = 0; i < BodyCount(); ++i) {
    TElement* row = Body->GetElement(i);
    // Total and group rows keep their own look, and header rows are not visited at all.
    if (row->HasClass(u"total") || row->HasClass(u"group")) continue;
    if (TTableCell* c = static_cast<TTableRow*>(row)->Cells(ColumnIndex)) {
      c->SetSelfStyle(AStyle);
      c->StyleChanged(true);
    }
  }
  SetStyleCalculated(false);
  if (Document()) {
    Document()->SetChanged(true);
    Document()->NeedRecalc = true;
    Document()->NeedRepaint = true;
  }
}
