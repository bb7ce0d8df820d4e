// Table painting in continuous output: the table box below its caption, every
// cell background before any cell content, the rows, row-group borders drawn
// round their rows, and the scroll bars of an overflowing table.
#include <algorithm>
#include <vector>

#include "render/document.h"
#include "render/flow.h"
#include "render/tables/tableelement.h"

namespace {

bool Clips(TElementOverflow O) { return O == eoHidden || O == eoScroll || O == eoAuto; }

// An element without a style counts as dsNone, so it is not a table here. In continuous output the
// answer decides who paints the row backgrounds: DrawRows for a real table, FillBackground for a
// table element with another display.
bool TableDisplay(TElement* E) {
  const TDisplayStyle d = E->GetStyle() ? E->GetStyle()->fDisplay : dsNone;
  return d == dsTable || d == dsInlineTable;
}


TFlow* FlowOf(TElement* E) {
  TElement* p = E->GetParent();
  return p ? p->SelfFlow() : nullptr;
}

// Paged, the first row of a page going on from the last: a cell whose content
// all printed there may hold blocks reaching below that page's bottom (the
// row gives the cell their height left). Their background and borders go on
// here over their part on this page, drawn round it as a continued block's are.
void DrawCarriedBlocks(TTableRow* R, const THtDrawInfo& DI2) {
  // Works in two steps of origin: d is moved to the row's content, and each cell then gets its own
  // copy, so one cell's offset never leaks into the next.
  THtDrawInfo d = DI2;
  R->UpdateDrawInfo(d);
  R->ContentToContainer(d.CX, d.CY, d.ACX, d.ACY);
  for (THtNode* n : R->Children()) {
    if (!n->Is<TTableCell>()) continue;
    auto* c = static_cast<TTableCell*>(n);
    TFlow* f = c->SelfFlow();
    // A positive height left with no block still to print is the sign that the content ended
    // earlier while its boxes go on. With either block pointer set, the cell still has content to
    // print and is skipped.
    const Single left = c->Box().ContentHeight;
    if (!f || !f->FirstBlock || f->FirstNonPrintedBlock || f->FirstBlocktoPrint || !(left > 0) || !TablePartDisplayed(c) ||
        c->GetStyle()->Visibility == cvHidden)
      continue;
    // What the earlier pages showed of the content.
    const Single shown = f->FContentHeight - left;
    THtDrawInfo dc = d;
    c->UpdateDrawInfo(dc);
    c->ContentToContainer(dc.CX, dc.CY, dc.ACX, dc.ACY);
    // Only block elements directly under the cell are continued, and only those with a background
    // or border to show.
    for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
      TElement* e = b->E;
      if (!e || e->IsText() || e->Parent() != c || !b->Flags.Contains(trfBlock) || !e->GetStyle() ||
          e->GetStyle()->Visibility == cvHidden || !(e->Flags.Contains(efHasBackground) || e->Flags.Contains(efHasBorder)))
        continue;
      // The box is changed just for this drawing, so the whole of it is kept and put back below,
      // followed by CalcRects again.
      const TNodeBox keep = e->Box();
      // Border edges measured from the top of this page's part. With a content height of 300 and
      // 100 left, 200 was shown; a block from 150 to 260 without margins gives top -50 and bottom
      // 60, and is drawn from 0 to 60.
      const Single top = keep.OuterRect.Top + keep.MarginTop() - shown,
                   bottom = keep.OuterRect.Bottom - keep.MarginBottom() - shown;
      // The block ended on an earlier page, or starts below this part.
      if (bottom <= 0 || top >= left) continue;
      TNodeBox& box = e->WritableBox();
      // An edge that is cut has no margin on this page. The margins must be cleared before the
      // outer rectangle is set, because the next lines add them back to find the outer edges.
      if (top < 0) box.SetMarginTop(0);
      if (bottom > left) box.SetMarginBottom(0);
      box.OuterRect.Top = std::max<Single>(0, top) - box.MarginTop();
      box.OuterRect.Bottom = std::min(left, bottom) + box.MarginBottom();
      e->CalcRects();
      THtDrawInfo de = dc;
      e->UpdateDrawInfo(de);
      if (e->Flags.Contains(efHasBackground)) e->FillBackground(dc);
      if (e->Flags.Contains(efHasBorder)) e->DrawBorder(de);
      e->WritableBox() = keep;
      e->CalcRects();
    }
  }
}

}  // namespace

void TTableElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  // The sections are painted with their rows, never on their own.
  if (THead) THead->Flags.Include(efDrawn);
  if (TBodies)
    for (Integer i = 0; i < TBodies->Count(); ++i) TBodies->GetElement(i)->Flags.Include(efDrawn);
  if (TFoot) TFoot->Flags.Include(efDrawn);
  TElement::Draw(Flow, DI);
}

// Runs Paint with the table's top moved down by the caption's height, bottom unchanged: a top of
// 100 with a caption of 20 paints from 120. The height is read once, so the same amount is taken
// off again. Paint must leave the top as it found it.
template <class F>
void TTableElement::BelowCaption(F Paint) {
  const Single h = CaptionShown() ? Caption->CalcHeight() : 0;
  WritableBox().OuterRect.Top += h;
  CalcRects();
  Paint();
  WritableBox().OuterRect.Top -= h;
  CalcRects();
}

// A table element whose display is not a table's gets its row backgrounds here, since DrawRows
// leaves them out for it. The rows lie in the content area, so the origin is moved there first.
void TTableElement::FillBackground(const THtDrawInfo& DI) {
  TElement::FillBackground(DI);
  if (TableDisplay(this) || !Body || RowCount == 0) return;
  THtDrawInfo d = DI;
  ContentToContainer(d.CX, d.CY, d.ACX, d.ACY);
  DrawRowBackgrounds(0, RowCount - 1, d);
}

// Takes grid rows, header rows included, and clamps the range; with no rows Last becomes -1 and
// nothing is painted. All row backgrounds come before the first cell background, otherwise a later
// row would paint over a cell spanning down into it.
void TTableElement::DrawRowBackgrounds(Integer First, Integer Last, const THtDrawInfo& DI) {
  First = std::max<Integer>(0, First);
  Last = std::min(Last, RowCount - 1);
  const bool paged = Document() && Document()->Paged;
  // Row backgrounds are painted here only when the cells have no spacing between them.
  if (HCellSpacing == 0)
    for (Integer i = First; i <= Last; ++i)
      if (TTableRow* r = Row(i); r->Flags.Contains(efHasBackground) && TablePartDisplayed(r)) {
        THtDrawInfo d = DI;
        r->UpdateDrawInfo(d);
        r->FillBackground(d);
      }
  for (Integer i = First; i <= Last; ++i) {
    TTableRow* r = Row(i);
    if (!TablePartDisplayed(r) || r->GetCount() == 0) continue;
    THtDrawInfo d = DI;
    r->UpdateDrawInfo(d);
    // Only continuous output skips rows out of view; a page's rows are chosen by the caller's
    // range.
    if (!paged && !r->BoxInView(d.CX, d.CY)) continue;
    r->ContentToContainer(d.CX, d.CY, d.ACX, d.ACY);
    for (THtNode* n : r->Children()) {
      if (!n->Is<TElement>()) continue;
      auto* c = static_cast<TElement*>(n);
      if (c->GetStyle() && c->GetStyle()->fDisplay == dsTableCell && c->Flags.Contains(efHasBackground) &&
          c->GetStyle()->Visibility != cvHidden)
        c->FillBackground(d);
    }
  }
}

// Paints the caption, then header rows, then body rows for one layer. In each part the backgrounds
// of all rows come first, so the content of a spanning cell is not covered by the background of a
// row below it.
void TTableElement::DrawRows(const THtDrawInfo& DI, Integer Layer) {
  THtDrawInfo d = DI;
  d.ZIndex = Layer;
  if (Caption && TablePartDisplayed(Caption)) Caption->Draw(SelfFlow(), d);
  TElementStyle* s = GetStyle();
  const bool ownLayer = s->ZIndex == DI.ZIndex && TableDisplay(this);
  const Integer header = HeaderCount();
  if (header > 0) {
    if (ownLayer) DrawRowBackgrounds(0, header - 1, DI);
    for (Integer i = 0; i < header; ++i)
      if (TTableRow* r = Row(i); TablePartDisplayed(r) && r->BoxInView(d.CX, d.CY)) r->Draw(FlowOf(r), d);
  }
  if (BodyCount() == 0) return;
  if (ownLayer) DrawRowBackgrounds(header, RowCount - 1, DI);
  // The groups are not drawn as elements, so they are given the table's computed opacity before
  // their borders are painted.
  for (Integer i = 0; i < TBodies->Count(); ++i)
    if (TElementStyle* gs = TBodies->GetElement(i)->GetStyle()) gs->CalculatedOpacity = s->CalculatedOpacity;
  DrawGroupBorders(d, Layer, header, RowCount - 1);
  for (Integer i = header; i < RowCount; ++i)
    if (TTableRow* r = Row(i); TablePartDisplayed(r) && r->BoxInView(d.CX, d.CY)) r->Draw(FlowOf(r), d);
}

// Callers must have body rows, as TBodies is used without a test. First and Last are grid rows,
// and only groups on the given layer get a border.
void TTableElement::DrawGroupBorders(const THtDrawInfo& DI, Integer Layer, Integer First, Integer Last) {
  for (Integer i = 0; i < TBodies->Count(); ++i) {
    TElement* g = TBodies->GetElement(i);
    TElementStyle* gs = g->GetStyle();
    if (!gs || gs->ZIndex != Layer || !g->Flags.Contains(efHasBorder) || gs->Visibility == cvHidden) continue;
    // One rectangle round the group's rows.
    TTableRow *first = nullptr, *last = nullptr;
    for (THtNode* n : g->Children())
      if (n->Is<TTableRow>() && TablePartDisplayed(static_cast<TElement*>(n))) {
        if (!first) first = static_cast<TTableRow*>(n);
        last = static_cast<TTableRow*>(n);
      }
    if (!first || first->Row > Last || last->Row < First) continue;
    // Paged, the rectangle covers the group's rows placed on the page.
    TTableRow* top = first->Row < First ? Row(First) : first;
    TTableRow* bottom = last->Row > Last ? Row(Last) : last;
    const TRectF keep = g->Box().OuterRect;
    g->WritableBox().OuterRect = {top->WritableBox().OuterRect.Left, top->WritableBox().OuterRect.Top,
                                  top->WritableBox().OuterRect.Right, bottom->WritableBox().OuterRect.Bottom};
    g->CalcRects();
    g->DrawBorder(DI);
    g->WritableBox().OuterRect = keep;
    g->CalcRects();
  }
}

// Continues the background and borders of cells that began in a row of an earlier page and span
// into this one. Their content is not drawn here. FFirstRow counts body rows, so the header count
// is added to get the grid row.
void TTableElement::DrawCarriedCells(const THtDrawInfo& DI2) {
  const Integer header = HeaderCount(), first = header + FFirstRow;
  if (FFirstRow <= 0 || first >= RowCount || !Columns) return;
  TTableRow* fr = Row(first);
  const Integer cols = Integer(Columns->Count());
  // Marks the columns covered by the first row's own cells; only the other columns can hold a cell
  // coming from above.
  std::vector<bool> own(size_t(std::max<Integer>(0, cols)), false);
  for (THtNode* n : fr->Children())
    if (n->Is<TTableCell>() && TablePartDisplayed(static_cast<TElement*>(n))) {
      auto* c = static_cast<TTableCell*>(n);
      for (Integer k = c->Col; k < std::min<Integer>(cols, c->Col + std::max<Integer>(1, c->ColSpan)); ++k)
        own[size_t(k)] = true;
    }
  const Integer lastGrid = std::min(FLastRow + header, RowCount - 1);
  for (Integer col = 0; col < cols; ++col) {
    if (own[size_t(col)]) continue;
    // Walks up to the nearest row with a cell in this column, and that cell alone decides. With
    // first at 5, a cell in row 3 spanning 4 rows reaches row 6 and is shown; one spanning 2 ends
    // at row 4 and is not.
    for (Integer ri = first - 1; ri >= header; --ri) {
      TTableRow* r = Row(ri);
      TTableCell* c = r->Cells(col);
      if (!c) continue;
      const Integer span = c->RowSpan();
      // Only a cell still spanning down into the page's first row shows here.
      if (span >= 2 && ri + span - 1 >= first && TablePartDisplayed(c) && c->GetStyle()->Visibility != cvHidden) {
        const TRectF keepRow = r->Box().OuterRect, keepCell = c->Box().OuterRect;
        // The cell's starting row is moved for a moment to the top of the page's first row. The
        // cell's bottom is relative to its row: with that row now at 40 and the last covered row
        // on this page ending at 100, it becomes 60.
        r->OffsetRects(0, fr->Box().OuterRect.Top - r->Box().OuterRect.Top);
        c->WritableBox().OuterRect.Bottom =
            Row(std::min(ri + span - 1, lastGrid))->WritableBox().OuterRect.Bottom - r->WritableBox().OuterRect.Top;
        c->CalcRects();
        THtDrawInfo d = DI2;
        r->UpdateDrawInfo(d);
        r->ContentToContainer(d.CX, d.CY, d.ACX, d.ACY);
        THtDrawInfo dc = d;
        c->UpdateDrawInfo(dc);
        if (c->Flags.Contains(efHasBackground)) c->FillBackground(d);
        if (c->Flags.Contains(efHasBorder)) c->DrawBorder(dc);
        // OffsetRects moves by a distance, so the way back is worked out from where the row stands
        // now.
        r->OffsetRects(0, keepRow.Top - r->Box().OuterRect.Top);
        c->WritableBox().OuterRect = keepCell;
        c->CalcRects();
        // Columns the cell covers are done with.
        col = std::max(col, Integer(c->Col + std::max<Integer>(1, c->ColSpan) - 1));
      }
      break;
    }
  }
}

// DI has the origin the table's own box is drawn from, DI2 that of its content. The order matters:
// the Advance calls come after the rows they concern are drawn, since the drawing reads the page's
// row range from the fields.
void TTableElement::DrawPage(const THtDrawInfo& DI2, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  const Integer header = HeaderCount();
  const bool bodyOn = BodyOnPage(), headOn = HeaderOnPage();
  // A header split over pages still paints its part and moves on.
  if (!bodyOn && !headOn) return;
  const bool layer = s->ZIndex == DI.ZIndex;
  if (layer)
    BelowCaption([&] {
      if (s->Declared(cspBoxShadow) && !s->NoShadow()) {
        TElementShadow shadow = s->BoxShadow();
        if (!shadow.IsEmpty()) DrawBoxShadow(DI, shadow);
      }
      if (Flags.Contains(efHasBackground)) FillBackground(DI);
      if (Flags.Contains(efHasBorder)) DrawBorder(DI);
    });
  if (GetCount() == 0) return;
  EnsureSelfFlow();
  FFirstRow = std::max<Integer>(0, FFirstRow);
  THtDrawInfo d = DI2;
  // The caption goes with the first page the table shows on, its first row
  // split there or not.
  if (CaptionShown()) {
    Caption->Draw(SelfFlow(), d);
    FCaptionPrinted = true;
  }
  if (headOn) {
    if (layer) DrawRowBackgrounds(FFirstHeaderRow, header - 1, DI2);
    for (Integer i = FFirstHeaderRow; i <= std::min(FLastHeaderRow, header - 1); ++i)
      if (TTableRow* r = Row(i); TablePartDisplayed(r)) r->Draw(FlowOf(r), d);
  }
  AdvanceHeaderPage();
  if (Body && bodyOn) {
    const Integer first = header + FFirstRow, last = std::min(header + FLastRow, RowCount - 1);
    if (layer) DrawCarriedCells(DI2);
    if (layer) DrawRowBackgrounds(first, last, DI2);
    // Must follow the cell backgrounds, which would otherwise cover these blocks.
    if (layer && first <= last && TablePartDisplayed(Row(first))) DrawCarriedBlocks(Row(first), DI2);
    for (Integer i = first; i <= last; ++i)
      if (TTableRow* r = Row(i); TablePartDisplayed(r)) r->Draw(FlowOf(r), d);
    DrawGroupBorders(d, DI.ZIndex, first, last);
  }
  AdvanceBodyPage();
}

void TTableElement::DrawTable(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!Body || !s || !Document() || !Document()->Surface) return;
  // In continuous output a clipping box of no height, with a display other than a table's, has
  // nothing to show.
  if (!Document()->Paged && !TableDisplay(this) && (Clips(s->OverflowX()) || Clips(s->OverflowY())) && BorderRect().Height() == 0) return;
  // A stacking context is painted only in the pass for its own layer.
  if ((Flags.Contains(efStackingContext) && s->ZIndex != DI.ZIndex) || s->CalculatedOpacity == 0) return;
  const bool layer = s->ZIndex == DI.ZIndex;
  THtDrawInfo d2 = DI;
  ContentToContainer(d2.CX, d2.CY, d2.ACX, d2.ACY);
  if (Document()->Paged) {
    DrawPage(d2, DI);
    return;
  }
  // The view test covers the table's own box only; rows are tested one by one in DrawRows.
  if (layer && BoxInView(DI.CX, DI.CY))
    BelowCaption([&] {
      if (s->Declared(cspBoxShadow) && !s->NoShadow()) {
        TElementShadow shadow = s->BoxShadow();
        if (!shadow.IsEmpty()) DrawBoxShadow(DI, shadow);
      }
      if (Flags.Contains(efHasBackground)) FillBackground(DI);
    });
  if (GetCount() > 0) {
    // A stacking context paints its rows once for each layer in its list, in list order.
    if (Flags.Contains(efStackingContext) && !ZIndexList().empty()) {
      for (Integer z : ZIndexList()) DrawRows(d2, z);
    } else {
      DrawRows(d2, DI.ZIndex);
    }
  }
  if (!layer) return;
  // The border goes on after the rows here, so it lies over them; DrawPage draws it before them.
  if (Flags.Contains(efHasBorder)) BelowCaption([&] { DrawBorder(DI); });
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  DrawInsertionMarks(d2);
  if (TOverflowData* o = OverflowData()) o->Updatepos();
}

void TTableElement::DrawInsertionMarks(const THtDrawInfo& DI2) {
  const Cardinal color = Document()->DesignerSelectionColor;
  // A colour whose top byte, its alpha, is zero would be invisible, so no marks are drawn.
  if ((color >> 24) == 0 || (AddRowMark < 0 && AddColMark < 0)) return;
  THtCanvas* g = Document()->Surface.get();
  // A filled circle with a white plus sign on the point where a row or column
  // would go in, and a thin bar along that boundary.
  const auto mark = [&](Single X, Single Y, const TRectF& Bar) {
    g->FillEllipse(g->GetBrush(color), X - 8, Y - 8, 16, 16);
    g->DrawRectangle(g->GetPen(color, 1), Bar);
    THtPen* white = g->GetPen(0xFFFFFFFF, 3);
    g->DrawLine(white, X - 5, Y, X + 5, Y);
    g->DrawLine(white, X, Y - 5, X, Y + 5);
  };
  // The mark numbers boundaries, not rows: with 4 rows, 0 to 3 mean the top of that row and 4 the
  // bottom of the last. A column mark takes precedence over a row mark.
  if (AddRowMark >= 0 && RowCount > 0 && AddColMark < 0) {
    const bool after = AddRowMark >= RowCount;
    TTableRow* r = Row(after ? RowCount - 1 : AddRowMark);
    const Single x = DI2.CX + r->Box().OuterRect.Left;
    const Single y = DI2.CY + (after ? r->Box().OuterRect.Bottom : r->Box().OuterRect.Top);
    mark(x, y, TRectF{x, y - 1, x + CalcWidth(), y + 2});
  }
  if (AddColMark >= 0 && Columns) {
    // The circle is centred 8 above the content, so it just touches the top, and the bar starts
    // there and runs down the table's height.
    const Single x = DI2.CX + Columns->ColumnLeft(AddColMark, 1), y = DI2.CY - 8;
    mark(x, y, TRectF{x - 1, y + 8, x + 2, y + 8 + CalcHeight()});
  }
}

// ---- Rows and cells ------------------------------------------------------------------------------

void TTableRow::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  // Starts the row's flow from its first block again on every drawing, wherever an earlier one
  // left off.
  if (TFlow* f = SelfFlow()) f->FirstBlocktoPrint = f->FirstBlock;
  TElement::DrawInnerElements(Flow, DI);
}

// A spanning cell is drawn with the row it starts in, so that row counts as in view while any row
// its longest span reaches is. Row 2 with a span of 3 is tested down to the bottom of row 4, never
// past the table's last row.
bool TTableRow::BoxInView(Single X, Single Y) {
  TRectF r = BorderRect();
  if (Table && MaxRowSpan() > 1) {
    const Integer last = std::min(Row + MaxRowSpan() - 1, Table->RowCount - 1);
    if (last > Row) r.Bottom = std::max(r.Bottom, Table->Row(last)->Box().OuterRect.Bottom);
  }
  return RectInView(TRectF{r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y});
}

// A cell without a border colour of its own takes the table's top colour if the table declares a
// top or an overall border or border colour. Declarations for other sides alone do not count.
Cardinal TTableCell::GetDefaultBorderColor() {
  TTableElement* t = Table();
  TElementStyle* ts = t ? t->GetStyle() : nullptr;
  if (ts && (ts->Declared(cspBorderTopColor) || ts->Declared(cspBorderTop) || ts->Declared(cspBorderColor) ||
             ts->Declared(cspBorder)))
    return ts->BorderTopColor();
  return TElement::GetDefaultBorderColor();
}

THAlign TTableCell::GetDefaultTextAlign() {
  return Tag() == u"th" ? thCenter : TElement::GetDefaultTextAlign();
}
