// The pointer over tables: a header cell dragged onto another header moves its
// column, onto a group box groups the table by it.
#include <algorithm>
#include <cmath>

#include "core/attributes.h"
#include "core/rectutils.h"
#include "css/stylesheet.h"
#include "render/document.h"
#include "render/tables/tableelement.h"
#include "rtl/objecthandles.h"

namespace {

// The tag the group box shows for Cell: a "div" of class "group-tag" holding a
// copy of the cell's attributes and content, its sort link made inert. Made from
// the element tree: the cell's markup need not be XML.
void AddGroupTag(TElement* Box, TTableCell* Cell) {
  TElement* tag = Box->Document()->CreateElement(u"div");
  tag->CopyAttributesFrom(Cell);
  tag->SetAttribute(u"class", u"group-tag");
  Box->Add(tag);
  tag->SetInnerHTML(Cell->GetInnerHTML());
  for (THtNode* n : tag->Children())
    if (n->Tag() == u"a") {
      if (n->HasAttribute(u"onclick")) n->SetAttribute(u"onclick", String());
      break;
    }
}

}  // namespace

void TTableCell::EndDrag(Integer X, Integer Y) {
  const Int64 self = ObjectToHandle(this);
  TElement::EndDrag(X, Y);
  THtDocument* doc = Document();
  if (HandleToObject(self) != this || !doc || Tag() != u"th") return;
  TTableElement* table = Table();
  if (!table) return;
  THtLineBlock* b = nullptr;
  doc->GetLineBlockAt(Single(X), Single(Y), u"th", String(), b);
  if (b && b->E && b->E->Is<TTableCell>() && static_cast<TTableCell*>(b->E)->Table() == table) {
    table->MoveColumn(Col, static_cast<TTableCell*>(b->E)->Col);
    return;
  }
  b = nullptr;
  doc->GetLineBlockAt(Single(X), Single(Y), u"div", u"table-group-box", b);
  if (!b || !b->E || !b->E->HasClass(u"table-group-box") || b->E->GetCount() > 1) return;
  AddGroupTag(b->E, this);
  table->Group(Col);
  doc->SetChanged(true);
  doc->NeedRecalc = true;
}

// ---- Insertion marks and hit tests -------------------------------------------------------------

namespace {

bool InClosed(Single V, Single Lo, Single Hi) { return V >= Lo && V <= Hi; }

// Rows within this many pixels of the pointer's height show the row mark.
constexpr Single kRowMarkReach = 10;
// Column boundaries within this many pixels across show the column mark.
constexpr Single kColMarkReach = 8;
// The band along a row's bottom edge where the pointer resizes it.
constexpr Single kRowSizeBand = 5;

}  // namespace

void TTableElement::MouseEnter(Integer X, Integer Y, TShiftState Shift) {
  TElement::MouseEnter(X, Y, Shift);
  if (Document() && Document()->DesignerGrid) Document()->NeedRepaint = true;
}

void TTableElement::MouseLeave(Integer X, Integer Y, TShiftState Shift) {
  TElement::MouseLeave(X, Y, Shift);
  if (Document() && Document()->DesignerGrid) Document()->NeedRepaint = true;
}

bool TTableElement::MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  const Int64 self = ObjectToHandle(this);
  const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
  THtDocument* doc = Document();
  TElementStyle* s = GetStyle();
  if (HandleToObject(self) != this || !doc || !s || Outside) return result;
  THtDrawInfo di = DI;
  UpdateDrawInfo(di);
  const Single x = Single(X), y = Single(Y);
  const TRectF& o = Box().OuterRect;
  if (s->OverflowX() != eoVisible && !InClosed(x, di.CX + o.Left, di.CX + o.Right)) return result;
  if (s->OverflowY() != eoVisible && !InClosed(y, di.CY + o.Top, di.CY + o.Bottom)) return result;
  if (!doc->DesignerGrid || State.Contains(ssLeft) || State.Contains(ssRight)) return result;
  const Integer oldRow = AddRowMark, oldCol = AddColMark;
  AddRowMark = AddColMark = -1;
  THtDrawInfo content = di;
  ContentToContainer(content.CX, content.CY, content.ACX, content.ACY);
  const Single ox = content.CX, oy = content.CY;
  if (InClosed(x, ox - 20, ox + 8) && doc->Options.Contains(hoAddRowMarks)) {
    if (InClosed(y, oy - 2, oy + 10)) {
      AddRowMark = 0;
    } else {
      for (Integer r = 0; r < HeaderCount() + BodyCount(); ++r) {
        const Single b = oy + Row(r)->Box().OuterRect.Bottom;
        if (InClosed(y, b - kRowMarkReach, b + kRowMarkReach)) {
          AddRowMark = r + 1;
          break;
        }
      }
    }
  }
  if (AddRowMark < 0 && InClosed(y, oy - 10, oy) && doc->Options.Contains(hoAddColMarks) && Columns)
    for (Integer i = 0; i <= Integer(ColCount); ++i)
      if (InClosed(ox + Columns->ColumnLeft(i, 1), x - kColMarkReach, x + kColMarkReach)) {
        AddColMark = i;
        break;
      }
  if (AddRowMark != oldRow || AddColMark != oldCol) doc->NeedRepaint = true;
  if (AddRowMark >= 0 || AddColMark >= 0) {
    // The editor inserts the row or column into this table.
    doc->ActiveTable = this;
    if (doc->Event) doc->Event->Target = this;
  }
  return result;
}

bool TTableElement::HitTestLineBlocks(Single X, Single Y, Single CX, Single CY, bool, bool Outside) {
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) return false;
  if (Outside && s->fPosition != epAbsolute && s->fPosition != epFixed && s->fPosition != epRunning) return false;
  return PointFInRectF(BorderRect(), {X - CX, Y - CY});
}

bool TTableRow::HitTestLineBlocks(Single X, Single Y, Single CX, Single CY, bool, bool Outside) {
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return true;
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone || Outside) return false;
  TRectF r = Box().OuterRect;
  // Down to the last row its tallest cell covers.
  if (Table && MaxRowSpan() > 1) {
    const Integer last = std::min(Row + MaxRowSpan() - 1, Table->HeaderCount() + Table->BodyCount() - 1);
    if (last > Row) r.Bottom = std::max(r.Bottom, Table->Row(last)->Box().OuterRect.Bottom);
  }
  if (!PointFInRectF(r, {X - CX, Y - CY})) return false;
  for (THtNode* n : Children())
    if (n->Is<TElement>() && !static_cast<TElement*>(n)->IsText() && static_cast<TElement*>(n)->HitTest(X, Y, false, false))
      return true;
  return false;
}

THtLineBlock* TTableElement::GetNearestLineBlockAt(Single X, Single Y) {
  const Single y = Y - GetRealTop() - Box().OuterRect.Top - TopDelta();
  if (Body)
    for (Integer r = 0; r < HeaderCount() + BodyCount(); ++r) {
      TTableRow* row = Row(r);
      if (y >= row->Box().OuterRect.Top && y <= row->Box().OuterRect.Bottom) return row->GetNearestLineBlockAt(X, Y);
    }
  return TElement::GetNearestLineBlockAt(X, Y);
}

// ---- Sizing rows -------------------------------------------------------------------------------

bool TTableRow::CanSizeAt(Single X, Single Y, Single OriginX, Single OriginY) {
  const TRectF b = BorderRect();
  const Single x = X - OriginX;
  if (std::fabs(Y - (OriginY + Box().OuterRect.Bottom)) > kRowSizeBand || x < b.Left || x > b.Right) return true;
  // The bottom edge inside a cell that goes on below is no edge of the row.
  for (THtNode* n : Children())
    if (n->Is<TTableCell>()) {
      auto* c = static_cast<TTableCell*>(n);
      if (TablePartDisplayed(c) && x >= c->Box().OuterRect.Left && x < c->Box().OuterRect.Right) return c->RowSpan() < 2;
    }
  return true;
}

void TTableRow::BeginSizing(bool Horizontal, bool Vertical, Single X, Single Y) {
  if (CanSizeAt(X, Y, GetRealLeft(), GetRealTop())) TElement::BeginSizing(Horizontal, Vertical, X, Y);
}

bool TTableRow::MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  const Int64 self = ObjectToHandle(this);
  const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
  THtDocument* doc = Document();
  TElementStyle* s = GetStyle();
  if (HandleToObject(self) != this || !doc || !s || !doc->EnableResize) return result;
  if (s->Resize() != erBoth && s->Resize() != erVertical) return result;
  THtDrawInfo di = DI;
  UpdateDrawInfo(di);
  if (std::fabs(Single(Y) - (di.CY + Box().OuterRect.Bottom)) <= kRowSizeBand &&
      !CanSizeAt(Single(X), Single(Y), di.CX, di.CY))
    doc->Cursor = crDefault;
  return result;
}

// ---- User sizing -------------------------------------------------------------------------------

void TTableElement::ClearCellWidths() {
  if (!Body) return;
  for (Integer r = 0; r < HeaderCount() + BodyCount(); ++r)
    for (THtNode* n : Row(r)->Children()) {
      if (!n->Is<TTableCell>()) continue;
      auto* cell = static_cast<TTableCell*>(n);
      if (THtAttributes* a = cell->Attributes()) a->ClearAttr(u"width");
      // Rewriting a "style" the cell never had would add one.
      if (cell->HasAttribute(u"style")) cell->ClearCSS(u"width", true);
    }
}

namespace {

// A table sized by its columns: its own width, in the style and the markup,
// goes. True when it had one.
bool DropTableWidth(TTableElement* T) {
  const bool had = T->HasAttribute(u"width") ||
                   (T->SelfStyleSheet() && !T->SelfStyleSheet()->ValuebyName(u"width").empty());
  T->ClearCSS(u"width", true);
  if (THtAttributes* a = T->Attributes()) a->ClearAttr(u"width");
  return had;
}

}  // namespace

void TTableCell::SetCellWidth(Integer Value) {
  TTableElement* t = Table();
  if (!t || !t->Columns || Col >= t->Columns->Count()) return;
  TTableColumns* cols = t->Columns.get();
  if (!cols->Cols[Col].ColDesc) cols->PrepareColTags();
  const Integer last = std::min<Integer>(Col + std::max<Integer>(1, ColSpan), cols->Count()) - 1;
  double w = double(Value) + InnerDeltaX();
  for (Integer i = Col; i < last; ++i) w -= cols->Cols[size_t(i)].Pixels();
  if (last == cols->Count() - 1) {
    // The last column sets the table's width: every column keeps its pixels.
    for (TTableColumn& c : cols->Cols) {
      c.DefaultUnit = muPX;
      c.SetWidthPx(std::round(c.Pixels()));
    }
    cols->UpdateColTags();
    if (DropTableWidth(t)) t->RecalcStyle();
    // The table is as wide as its columns: one narrowing its last column
    // narrows with it, instead of spreading the old width over the others.
    const double shrink = std::min(0.0, w - cols->Cols[size_t(last)].Pixels());
    t->WritableBox().InnerWidth =
        Single(cols->TotalPixels() + double(cols->Count() + 1) * t->HCellSpacing + shrink);
  }
  cols->SetColumnWidth(last, Single(w));
}

void TTableCell::SetUserWidth(Integer Value) {
  TElement::SetUserWidth(Value);
  SetCellWidth(Value);
  TTableElement* t = Table();
  if (!t || !Document() || ColSpan != 1 || !t->HasAttribute(u"id")) return;
  // Tables of one id keep their columns in step.
  THtNodeList same(false);
  Document()->GetElementsbyID(t->GetAttribute(u"id"), &same);
  const Integer col = Col + ColSpan - 1;
  for (Integer i = 0; i < same.GetCount(); ++i) {
    THtNode* n = same.GetNode(i);
    if (n == t || !n->Is<TTableElement>()) continue;
    auto* other = static_cast<TTableElement*>(n);
    if (TTableCell* c = other->HeaderCount() == 0 ? other->BodyCell(col) : other->HeaderCell(col)) c->SetCellWidth(Value);
  }
}

void TTableCell::ApplyUserSize() {
  TTableElement* t = Table();
  if (t && Col + ColSpan >= t->ColCount) DropTableWidth(t);
  // The width lives in the columns, not in the cell's style.
  ChildChanged(this, 1, 0);
}

void TTableElement::ApplyUserSize() {
  const Integer user = GetUserWidth();
  TElement::ApplyUserSize();
  if (!Columns || Columns->Count() == 0) return;
  Columns->PrepareColTags();
  if (user > 0 && Columns->AutoCount() == 0 && Columns->PercentCount() == 0) {
    const Integer last = Columns->Count() - 1;
    const TTableColumn& c = Columns->Cols[size_t(last)];
    Columns->SetColumnWidth(
        last, std::max(c.MinWidth, Single(double(user) - Columns->TotalPixels() + c.Pixels())));
  }
  ClearCSS(u"width", false);
  ClearCSS(u"resize", false);
}
