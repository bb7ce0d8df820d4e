// Row layout of tables in continuous output: cells placed at their columns, row
// heights from single-row cells, the surplus of cells spanning rows, a definite
// table height, and the rows stacked with the vertical spacing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/document.h"
#include "render/flow.h"
#include "render/tables/tableelement.h"

namespace {

Single Finite(Single V) { return std::isfinite(V) ? std::clamp(V, -1e7f, 1e7f) : 0.0f; }

Single Height(const TStyledHTMLNode* E) { return Finite(E->Box().OuterRect.Bottom - E->Box().OuterRect.Top); }

bool HasBorder(TElement* E) { return E->Flags.Contains(efHasBorder); }

// Borders of a collapsed table: those of the table's own edges count on the
// outer cells.
bool CollapsedEdges(TTableElement* T) { return T->FCollapsed && HasBorder(T); }

// The CSS height in pixels, 0 when auto; whether it is given.
Single CSSHeight(TElement* E, bool& Given) {
  TElementStyle* s = E->GetStyle();
  TMeasure m = s ? s->Height() : TMeasure();
  Given = s && s->Declared(cspHeight) && !m.GetAuto();
  return Given ? std::max<Single>(0, Finite(m.GetPx())) : 0;
}

// The element's line block keeps the place its layout gave it, for hit tests and
// culling that read blocks.
void PlaceBlock(TElement* E) {
  if (E->LineBlocks().Count() == 0) return;
  THtLineBlock* b = E->LineBlocks().GetBlock(0);
  b->Left = E->Box().OuterRect.Left;
  b->Top = E->Box().OuterRect.Top;
  b->LogicalWidth = E->CalcWidth();
  b->SetLogicalHeight(Height(E));
}

void MoveTo(TElement* E, Single X, Single Y) {
  E->OffsetRects(X - E->Box().OuterRect.Left, Y - E->Box().OuterRect.Top);
  PlaceBlock(E);
}

// Content of E is left for a later page: E and its ancestors (and with Inside
// every element under E) are no longer complete.
void ClearCompleteDrawn(TElement* E, bool Inside) {
  for (THtNode* n = E; n; n = n->Parent())
    if (TStyledHTMLNode* s = AsStyledNode(n)) s->Flags.Exclude(efCompletelyDrawn);
  if (Inside) ForEachElement(E, [](TElement* e) { e->Flags.Exclude(efCompletelyDrawn); });
}

// A row laid out on a page whose cells print none of their content there.
bool PrintsNothing(TTableRow* R) {
  for (THtNode* n : R->Children())
    if (n->Is<TTableCell>())
      if (TFlow* f = static_cast<TElement*>(n)->SelfFlow(); f && f->FirstBlocktoPrint != f->LastBlocktoPrint)
        return false;
  return true;
}

// Paged, a cell of a row split across pages whose content all printed on an
// earlier page: its flow, having no block left, would start over at its first
// line and print the cell a second time. (Rows laid out anew, as a repeated
// header's, start from the first block again.)
bool PrintedToItsEnd(TElement* Cell) {
  const TFlow* f = Cell->SelfFlow();
  return Cell->Document() && Cell->Document()->Paged && f && f->FirstBlock && !f->FirstNonPrintedBlock;
}

bool AvoidsBreak(TElement* E) { return E && E->GetStyle() && E->GetStyle()->PageBreakInside() == pbAvoid; }

// A row running past the page bottom ends there. A nested table can start below
// the bottom (its cell placed at the bottom of the outer page): the row then
// keeps no height rather than a negative one.
void CutAtPageBottom(TTableRow* R, Single Bottom) {
  TRectF& o = R->WritableBox().OuterRect;
  o.Bottom = std::max(o.Top, std::min(o.Bottom, Bottom));
  R->CalcRects();
}

}  // namespace

// ---- Rows --------------------------------------------------------------------------------------

Single TTableRow::MaxSpanHeight() const {
  Single h = Box().ContentHeight;
  for (Single s : FSpanHeights) h = std::max(h, s);
  return h;
}

Single TTableRow::GetSpanHeight(Integer ARowSpan) const {
  const Integer i = ARowSpan - 2;
  return i >= 0 && i < Integer(FSpanHeights.size()) ? FSpanHeights[size_t(i)] : 0;
}

void TTableRow::SetSpanHeight(Integer ARowSpan, Single Value) {
  if (ARowSpan < 2) return;
  if (Integer(FSpanHeights.size()) < ARowSpan - 1) FSpanHeights.resize(size_t(ARowSpan - 1), 0);
  FSpanHeights[size_t(ARowSpan - 2)] = Value;
}

bool TTableRow::CalcLayout() {
  FSpanHeights.clear();
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) {
    WritableBox().InnerHeight = 0;
    return true;
  }
  if (!Table || !Table->Columns) return TElement::CalcLayout();
  TTableElement* t = Table;
  bool given = false;
  const Single css = CSSHeight(this, given);
  WritableBox().ContentHeight = css;
  MaxTopBorder = 0;
  MaxBottomBorder = 0;
  FRelativeHeight = !given || s->Height().Relative();
  FFixedHeight = given && !RelativeHeight();
  const bool collapsed = t->FCollapsed;
  const Single te = CollapsedEdges(t) ? t->Box().BorderRight() : 0;
  const Single tt = CollapsedEdges(t) && Row == 0 ? t->Box().BorderTop() : 0;
  const Integer lastCol = Integer(t->Columns->Count()) - 1;
  bool result = true, first = true, anyCell = false;
  // Cells stand side by side: each finds the page as the row found it, not
  // holding its left neighbours' lines.
  THtDocument* doc = Document();
  const bool pageHadContent = doc && doc->FPagingFlag;
  bool pageGotContent = pageHadContent;
  for (THtNode* n : Children()) {
    if (!n->Is<TTableCell>()) continue;
    auto* c = static_cast<TTableCell*>(n);
    if (!TablePartDisplayed(c)) continue;
    // Paged, a cell whose top border and padding an earlier page ended inside
    // has only what lay below the break left of them.
    TFlow* cf = c->SelfFlow();
    if (cf) cf->CutTopEdge();
    const bool borders = HasBorder(c);
    const Single cl = borders ? c->Box().BorderLeft() : 0, cr = borders ? c->Box().BorderRight() : 0;
    const Single tl = first && collapsed && CollapsedEdges(t) ? t->Box().BorderLeft() : 0;
    first = false;
    const Integer span = std::max<Integer>(1, c->ColSpan);
    Single left = t->Columns->ColumnLeft(c->Col, span);
    Single right = left + t->Columns->ColSpanWidth(c->Col, span);
    Single top = 0;
    const Single bt = borders ? c->Box().BorderTop() : 0, bb = borders ? c->Box().BorderBottom() : 0;
    if (collapsed) {
      left -= (cl + tl) / 2;
      right += c->Col + span - 1 < lastCol ? cr / 2 : std::min(cr, te);
      top = -(bt + tt) / 2;
    }
    MaxTopBorder = std::max(MaxTopBorder, bt);
    c->WritableBox().OuterRect = {left, top, std::max(left, right), top};
    c->WritableBox().SizeFlags |= sfWidthFixed | sfWidthKnown;
    c->CalcRects();
    c->WritableBox().InnerHeight = 0;
    if (!anyCell) result = false;
    anyCell = true;
    if (doc) doc->FPagingFlag = pageHadContent;
    if (PrintedToItsEnd(c)) {
      // Nothing is left to lay out, but a tall block's part below the last
      // page bottom goes on here.
      TFlow* f = c->SelfFlow();
      c->WritableBox().ContentHeight = c->WritableBox().InnerHeight = std::max<Single>(0, Finite(f->Paging().CarriedBelow));
      f->FirstBlocktoPrint = f->LastBlocktoPrint = nullptr;
    } else {
      // The cell is placed as a block is: its lines may move on at a break
      // inside its top border and padding.
      if (cf) cf->FInBlockLine = true;
      if (c->CalcLayout()) result = true;
      if (cf) cf->FInBlockLine = false;
    }
    if (doc) pageGotContent = pageGotContent || doc->FPagingFlag;
    const Single half = collapsed ? 0.5f : 1.0f;
    // A cell's height is a least height: taller content makes the row taller.
    const Single inner = std::max(c->Box().InnerHeight, c->Box().ContentHeight);
    const Single d = Finite(inner + c->InnerDeltaY() + (bt + bb) * half);
    const Integer rowSpan = c->RowSpan();
    if (rowSpan >= 2) {
      SetSpanHeight(rowSpan, std::max(d, GetSpanHeight(rowSpan)));
    } else {
      WritableBox().ContentHeight = std::max(WritableBox().ContentHeight, d);
      MaxBottomBorder = std::max(MaxBottomBorder, bb);
      bool cellGiven = false;
      CSSHeight(c, cellGiven);
      if (cellGiven) {
        FFixedHeight = true;
        FRelativeHeight = c->GetStyle()->Height().Relative();
      }
    }
    // The blanks after a cell's first box show nothing; the blanks between the
    // words of its first text stay (hiding them would glue the words together
    // on the next layout).
    if (TFlow* f = c->SelfFlow(); f && f->FirstBlock && f->FirstBlock->E && !f->FirstBlock->E->IsText())
      for (THtLineBlock* b = f->FirstBlock->NextBlock; b && b->Flags.Contains(trfSpace); b = b->NextBlock)
        b->Flags.Include(trfHidden);
    PlaceBlock(c);
  }
  if (doc) doc->FPagingFlag = pageGotContent;
  Single h = given ? std::max(css, Box().ContentHeight) : Box().ContentHeight;
  h = std::max(Single(MinHeight()), std::min(h, std::max(Box().ContentHeight, Single(MaxHeight()))));
  if (GetUserHeight() != 0) h = std::max(h, Single(GetUserHeight()));
  WritableBox().InnerWidth = t->WritableBox().InnerWidth;
  WritableBox().OuterRect.Right = WritableBox().OuterRect.Left + WritableBox().InnerWidth;
  WritableBox().OuterRect.Bottom = WritableBox().OuterRect.Top + Finite(h);
  CalcRects();
  return result;
}

void TTableRow::UpdateHeight(Single NewHeight) {
  WritableBox().OuterRect.Bottom = WritableBox().OuterRect.Top + Finite(NewHeight);
  CalcRects();
  PlaceBlock(this);
  TFlow* f = SelfFlow();
  if (!f || !Table) return;
  TTableElement* t = Table;
  const bool edges = CollapsedEdges(t);
  const Single bt = edges && Row == 0 ? t->Box().BorderTop() + MaxTopBorder : 0;
  const Single bb = edges ? t->Box().BorderBottom() : 0;
  const bool paged = Document() && Document()->Paged;
  // Paged: the page coordinate of the row's top, and the page bottom.
  const Single rowTop = paged ? Finite(t->GetRealTop() + t->Box().OuterRect.Top + t->TopDelta() + Box().OuterRect.Top) : 0;
  const Single pageBottom = paged ? Finite(Document()->PageBottom()) : 0;
  Single tallest = 0;
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
    TElement* e = b->E;
    if (!e || e->Parent() != this || e->IsText() || !TablePartDisplayed(e)) continue;
    auto* c = e->Is<TTableCell>() ? static_cast<TTableCell*>(e) : nullptr;
    Integer d = c ? c->RowSpan() : 1;
    if (paged) d = std::min(d, t->FLastRow - Row + 1);
    Single bottom = t->RowsHeight(Row, std::max<Integer>(1, d));
    Single top = 0;
    if (t->FCollapsed) {
      const Single cbt = HasBorder(e) ? e->Box().BorderTop() : 0, cbb = HasBorder(e) ? e->Box().BorderBottom() : 0;
      top = -(cbt + bt) / 2;
      if (Row + d - 1 >= t->RowCount - 1)
        bottom += (cbb + bb) / 2;
      else if (paged && Row == t->FLastRow)
        bottom += std::min(bb, cbb) / 2;
      else
        bottom += cbb / 2;
    }
    e->WritableBox().OuterRect.Top = top;
    e->WritableBox().OuterRect.Bottom = std::max(top, bottom);
    e->UpdateVAlign();
    // A body cell going on from an earlier page shows the rest of its content
    // at the top of its part here, as a continued block does.
    if (paged && Row >= t->HeaderCount() && !e->StartsOnCurrentPage()) e->WritableBox().SetVDelta(0);
    // A cell running past the page bottom (grown by a cell spanning rows) would
    // put centred or bottom-aligned content below it, where no page prints it:
    // the content rises no lower than to end at the page bottom.
    if (paged && e->Box().VDelta() > 0) {
      const Single below = rowTop + top + e->TopDelta() + e->Box().VDelta() + e->Box().ContentHeight - pageBottom;
      if (below > 0) e->WritableBox().SetVDelta(std::max<Single>(0, e->Box().VDelta() - below));
    }
    if (TFlow* cf = c && paged ? c->SelfFlow() : nullptr)
      cf->SetCarriedBelow(rowTop + top + e->TopDelta() + e->Box().VDelta() + e->Box().ContentHeight - pageBottom);
    PlaceBlock(e);
    if (TFlow* cf = e->SelfFlow()) cf->ContentRect = {0, 0, e->CalcWidth(), Height(e)};
    if (d > 1) tallest = std::max(tallest, e->Box().OuterRect.Bottom);
  }
  const TRectF br = BorderRect();
  f->ContentRect = {0, 0, br.Width(), std::max(br.Height(), tallest)};
}

// ---- The table ---------------------------------------------------------------------------------

Single TTableElement::RowsHeight(Integer Index, Integer Count) const {
  const Integer last = std::min(Index + Count, RowCount) - 1;
  Single h = -Single(VCellSpacing);
  for (Integer i = std::max<Integer>(0, Index); i <= last; ++i) h += Height(Row(i)) + Single(VCellSpacing);
  return h;
}

Single TTableElement::HeaderHeight() const {
  if (HeaderCount() == 0) return 0;
  const Single h = std::round(Row(HeaderCount() - 1)->Box().OuterRect.Bottom - Row(0)->Box().OuterRect.Top);
  return FCollapsed ? h - 1 : h;
}

void TTableElement::DistributeRowSpanHeight(Integer Index) {
  if (Index < 0 || Index >= RowCount) return;
  TTableRow* r = Row(Index);
  if (r->MaxRowSpan() < 2 || Height(r) >= r->MaxSpanHeight()) return;
  const bool paged = Document() && Document()->Paged;
  // Paged, while the page is laid out: its last header or body row (FLastRow
  // counts body rows then). The rows after it are not on the page; that row
  // takes what is left.
  const Integer pageLast = Index < HeaderCount() ? FLastHeaderRow : HeaderCount() + FLastRow;
  for (size_t k = 0; k < r->FSpanHeights.size(); ++k) {
    const Single need = r->FSpanHeights[k];
    if (need == 0) continue;
    Integer last = std::min<Integer>(RowCount - 1, Index + Integer(k) + 1);
    if (paged && Index <= pageLast) last = std::min(last, pageLast);
    // The cell covers its rows and the spacing between them, not one after the
    // last row.
    double extra = need - RowsHeight(Index, last - Index + 1);
    if (extra <= 0) continue;
    double share = std::nearbyint(extra / double(last - Index + 1));
    for (Integer i = Index; i <= last && extra > 0; ++i) {
      TTableRow* g = Row(i);
      if (paged && i == pageLast) share = std::nearbyint(extra);
      g->WritableBox().OuterRect.Bottom += Single(std::nearbyint(std::min(extra, share)));
      extra -= share;
    }
  }
}

void TTableElement::GrowRows(Integer First, Integer Last, Single Extra) {
  First = std::max<Integer>(0, First);
  Last = std::min(Last, RowCount - 1);
  const Integer n = Last - First + 1;
  if (n <= 0 || !(Extra > 0)) return;
  Integer k = 0;
  for (Integer i = First; i <= Last; ++i)
    if (!Row(i)->FFixedHeight) ++k;
  const double share = double(Extra) / double(k == 0 ? n : k);
  double rest = Extra;
  for (Integer i = First; i <= Last && rest >= 0; ++i) {
    TTableRow* r = Row(i);
    if (k > 0 && r->FFixedHeight) continue;
    r->WritableBox().OuterRect.Bottom += Single(std::min(share, rest));
    rest -= share;
  }
}

void TTableElement::ShrinkRows(Integer First, Integer Last, Single Excess) {
  First = std::max<Integer>(0, First);
  Last = std::min(Last, RowCount - 1);
  double sum = 0;
  bool any = false;
  for (Integer i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r->FFixedHeight && r->FRelativeHeight) {
      sum += Height(r);
      any = true;
    }
  if (!any) return;
  const double factor = (sum - std::min<double>(std::max<Single>(0, Excess), sum)) / (sum < 1 ? 1 : sum);
  for (Integer i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r->FFixedHeight && r->FRelativeHeight)
      r->WritableBox().OuterRect.Bottom = r->WritableBox().OuterRect.Top + Single(Height(r) * factor);
}

bool TTableElement::KeepRowTogether(Integer Index) {
  if (Index < 0 || Index >= RowCount || !Document()) return true;
  TTableRow* r = Row(Index);
  const Single h = Height(r);
  TElementStyle* s = r->GetStyle();
  if (!(s && s->PageBreakInside() == pbAvoid) && h >= Finite(Document()->PageHeightPixels) / 10) return false;
  return h <= Finite(Single(Document()->PageBottom()));
}

void TTableElement::BeforeCalcLayout() {
  TElement::BeforeCalcLayout();
  // Painting records the first page the table shows on.
  SetStartPage(-1);
  FFirstRow = 0;
  FPrevLastRow = -1;
  FFirstHeaderRow = 0;
  FPrevLastHeaderRow = -1;
  FLastHeaderRow = 0;
  FHeaderComplete = true;
  FHeaderFillsPage = false;
  HeaderRepeat = true;
  FCaptionPrinted = false;
}

bool TTableElement::CaptionShown() const {
  return Caption && TablePartDisplayed(Caption) && !(FCaptionPrinted && Document() && Document()->Paged);
}

bool TTableElement::LayoutRow(TTableRow* ARow, Single Y) {
  ARow->WritableBox().OuterRect = {0, Y, WritableBox().InnerWidth, Y};
  ARow->CalcRects();
  return ARow->CalcLayout();
}

namespace {

// A section's box covers its rows; what it holds is placed by the table, so its
// own box is empty and its flow covers the rows.
void FitSectionToRows(TElement* Section) {
  if (!Section) return;
  TElement *first = nullptr, *last = nullptr;
  for (THtNode* n : Section->Children())
    if (n->Is<TTableRow>()) {
      if (!first) first = static_cast<TElement*>(n);
      last = static_cast<TElement*>(n);
    }
  if (first)
    Section->WritableBox().OuterRect = {first->Box().OuterRect.Left, first->Box().OuterRect.Top,
                                        first->Box().OuterRect.Right, last->Box().OuterRect.Bottom};
  if (TFlow* f = Section->SelfFlow()) {
    f->ContentRect = Section->Box().OuterRect;
    Section->WritableBox().OuterRect = {0, 0, 0, 0};
  }
}

}  // namespace

bool TTableElement::CalcLayout() {
  FFirstRow = std::max<Integer>(0, FFirstRow);
  if (Document() && Document()->Paged) {
    FFirstRow = std::max<Integer>(0, FPrevLastRow + 1);
    FFirstHeaderRow = std::max<Integer>(0, FPrevLastHeaderRow + 1);
  }
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) return true;
  if (!Body || !Columns) return TElement::CalcLayout();
  CalcSizeFlags(false);
  CalcTableColumns();
  WritableBox().OuterRect.Right =
      WritableBox().OuterRect.Left + Finite(WritableBox().InnerWidth + InnerDeltaX() + OuterDeltaX());
  CalcRects();
  const Single savedW = Document() ? Document()->Box().ContentWidth : 0,
               savedH = Document() ? Document()->Box().ContentHeight : 0;
  const bool hasContent = Document() && Document()->FPagingFlag;
  Single captionH = 0;
  if (CaptionShown()) {
    Caption->WritableBox().OuterRect = {0, 0, WritableBox().InnerWidth, 0};
    Caption->CalcRects();
    Caption->CalcLayout();
    captionH = Height(Caption);
    PlaceBlock(Caption);
  }
  const bool paged = Document() && Document()->Paged;
  if (!paged) {
    FLastRow = RowCount - 1;
    for (Integer i = 0; i < HeaderCount(); ++i) LayoutRow(Row(i));
    for (Integer i = FFirstRow; i < BodyCount(); ++i) LayoutRow(Row(HeaderCount() + i));
    for (Integer i = 0; i < RowCount; ++i) DistributeRowSpanHeight(i);
  } else if (!LayoutPage(captionH, hasContent)) {
    Document()->WritableBox().ContentWidth = savedW;
    Document()->WritableBox().ContentHeight = savedH;
    return false;
  }
  if (Document()) {
    Document()->WritableBox().ContentWidth = savedW;
    Document()->WritableBox().ContentHeight = savedH;
  }
  // A definite height stretches the rows or shrinks those of percentage heights.
  bool given = false;
  CSSHeight(this, given);
  if (given && s->OverflowY() == eoVisible) {
    Single f = RowsHeight(0, FLastRow + 1);
    if (!FCollapsed) f += 2 * Single(VCellSpacing);
    ResolveHeight(f);
    CalcRects();
    if (Box().InnerHeight > f)
      GrowRows(0, FLastRow, Box().InnerHeight - f);
    else
      ShrinkRows(0, FLastRow, f - Box().InnerHeight);
  }
  // Stacking.
  Single c = captionH;
  if (!FCollapsed)
    c += Single(VCellSpacing);
  else if (RowCount > 0)
    c += Row(0)->MaxTopBorder / 2;
  for (Integer i = 0; i <= FLastRow; ++i) {
    if (i >= HeaderCount() && i - HeaderCount() < FFirstRow) continue;
    // Header rows the page does not show take no room on it.
    if (paged && i < HeaderCount() && (!HeaderRepeat || i < FFirstHeaderRow || i > FLastHeaderRow)) continue;
    TTableRow* r = Row(i);
    MoveTo(r, 0, c);
    r->CalcRects();
    r->UpdateHeight(Height(r));
    c += Height(r) + Single(VCellSpacing);
  }
  WritableBox().InnerHeight = Finite(c);
  WritableBox().ContentWidth = WritableBox().InnerWidth;
  WritableBox().ContentHeight = WritableBox().InnerHeight;
  if (given && s->OverflowY() != eoVisible && s->fDisplay == dsBlock) {
    ResolveHeight(c);
    CalcRects();
    WritableBox().InnerHeight = std::min(c, WritableBox().InnerHeight);
  }
  WritableBox().OuterRect.Bottom =
      WritableBox().OuterRect.Top + Finite(WritableBox().InnerHeight + InnerDeltaY() + OuterDeltaY());
  CalcRects();
  if (LineBlocks().Count() > 0) {
    THtLineBlock* b = LineBlocks().GetBlock(0);
    b->LogicalWidth = CalcWidth();
    b->SetLogicalHeight(Height(this));
    b->SetAscent(Height(this));
  }
  if (paged && FLastRow < RowCount - 1) ClearCompleteDrawn(this, false);
  if (FCollapsed && HasBorder(this)) WritableBox().OuterRect.Right -= WritableBox().BorderRight() / 2;
  if (paged) FLastRow -= HeaderCount();
  FitSectionToRows(THead);
  for (Integer i = 0; i < TBodies->Count(); ++i) FitSectionToRows(TBodies->GetElement(i));
  FitSectionToRows(TFoot);
  if (TFlow* f = SelfFlow()) {
    f->FirstBlocktoPrint = f->FirstBlock;
    f->LastBlocktoPrint = f->LastBlock ? f->LastBlock->NextBlock : nullptr;
    const Single w = CalcWidth(), h = Height(this);
    const bool marks = Document() && (Document()->Options.Contains(hoAddColMarks) || Document()->Options.Contains(hoAddRowMarks));
    f->ContentRect = marks ? TRectF{-10, -10, w + 10, h + 10} : TRectF{0, 0, w, h};
  }
  return true;
}

// ---- Pages -------------------------------------------------------------------------------------

namespace {

// Cells spanning rows grow the page's rows they span once the page's rows are
// known. A row placed where its content (and that of the cells spanning down
// from it) fitted, pushed down by that growth so that it no longer does, would
// print below the page bottom: the first such row of the page's body rows, or
// -1. The rows keep their own heights. Offset is the page coordinate of the
// rows' origin plus the table's bottom border.
Integer FirstRowPushedOffPage(TTableElement* T, Single Offset, Single PageBottom) {
  const Integer header = T->HeaderCount(), first = T->FFirstRow, last = T->FLastRow;
  std::vector<Single> placed;
  for (Integer i = first; i <= last; ++i) placed.push_back(Height(T->Row(header + i)));
  for (Integer i = first; i <= last; ++i) T->DistributeRowSpanHeight(header + i);
  Integer pushedOff = -1;
  Single top = T->Row(header + first)->Box().OuterRect.Top;
  for (Integer i = first + 1; i <= last && pushedOff < 0; ++i) {
    top += Height(T->Row(header + i - 1)) + Single(T->VCellSpacing);
    // What starts in the row: its own cells and those spanning down from it.
    TTableRow* r = T->Row(header + i);
    const Single content = std::max(placed[size_t(i - first)], r->MaxSpanHeight());
    if (top > r->Box().OuterRect.Top + 0.5f && Offset + top + content > PageBottom) pushedOff = i;
  }
  for (Integer i = first; i <= last; ++i) {
    TRectF& o = T->Row(header + i)->WritableBox().OuterRect;
    o.Bottom = o.Top + placed[size_t(i - first)];
  }
  return pushedOff;
}

// A row laid out on a page that does not show it goes on whole at a later
// page: breaks its content made inside top borders and padding here, to go on
// below them at the next page, are void.
void ForgetEdgeBreaks(TElement* Row, Integer Page) {
  ForEachElement(Row, [Page](TElement* e) {
    if (TFlow* f = e->SelfFlow()) {
      if (f->Paging().EdgePage == Page + 1) f->WritablePaging().EdgePage = -2;
      if (f->Paging().ResumePage == Page + 1) f->WritablePaging().ResumePage = -2;
    }
  });
}

// The page ends before the rows pushed off it. Fewer rows share a span's
// growth in larger parts, which may push an earlier row off: a few rounds,
// then the page keeps its first row only, where nothing pushes.
void EndBeforeRowsPushedOffPage(TTableElement* T, Single Offset, Single PageBottom) {
  for (int round = 0; T->FLastRow > T->FFirstRow; ++round) {
    const Integer i = FirstRowPushedOffPage(T, Offset, PageBottom);
    if (i < 0) break;
    T->FLastRow = round < 4 ? i - 1 : T->FFirstRow;
    T->FLastRowComplete = true;
  }
}

}  // namespace

bool TTableElement::LayoutPage(Single CaptionHeight, bool HasContent) {
  THtDocument* doc = Document();
  HeaderFit = true;
  const bool fixed = InFixed();
  // Page coordinates of the table's content top; rows sit at Y below it.
  const Single t = Finite(GetRealTop() + Box().OuterRect.Top + TopDelta());
  const Single pageBottom = Finite(doc->PageBottom()), pageH = Finite(doc->PageHeightPixels);
  const Single tb = HasBorder(this) ? Box().BorderBottom() : 0;
  const auto complete = [this] { return Flags.Contains(efCompletelyDrawn); };
  const auto lastSixth = [&](Single Y) { return t + Y >= pageBottom - pageH / 6; };
  // Rows are laid out where the stacking puts them, below the spacing (or
  // half the collapsed border) above the first row and with the spacing after
  // each: their cells' lines are fitted to the page there.
  const Single above = CaptionHeight + (!FCollapsed ? Single(VCellSpacing) : RowCount > 0 ? Row(0)->MaxTopBorder / 2 : 0);
  Single y = above;
  FLastRowComplete = true;
  FLastRow = std::max<Integer>(0, FFirstRow);
  // A header row split on the last page goes on where it stopped.
  FHeaderContinued = !FHeaderComplete;
  FHeaderComplete = true;
  const Integer header = HeaderCount(), lastHeader = header - 1;
  // Header rows: Next is the row tried, the one after the last placed.
  Integer next = FFirstHeaderRow;
  if (HeaderRepeat)
    for (Integer i = FFirstHeaderRow; i <= lastHeader; ++i) {
      TTableRow* r = Row(i);
      if (FFirstHeaderRow == 0 && !FHeaderContinued) r->BeforeCalcLayout();
      LayoutRow(r, y);
      const Single h = Height(r);
      if (!complete() && !fixed) {
        // The row overflows the page: it waits for the next page, or it is split.
        if (!(KeepRowTogether(i) && HasContent && (lastSixth(y) || AvoidsBreak(r)))) {
          next = i + 1;
          FHeaderComplete = false;
        }
        break;
      }
      if (!fixed && t + y + h + tb > pageBottom) {
        if (!KeepRowTogether(i)) {
          CutAtPageBottom(r, pageBottom - t - tb);
          next = i + 1;
        }
        break;
      }
      next = i + 1;
      y += h + Single(VCellSpacing);
    }
  if (HeaderRepeat) FLastHeaderRow = next - 1;
  if (HeaderRepeat)
    for (Integer i = FFirstHeaderRow; i <= std::min(FLastHeaderRow, lastHeader); ++i) DistributeRowSpanHeight(i);
  y = above;
  if (HeaderRepeat)
    for (Integer i = FFirstHeaderRow; i <= std::min(FLastHeaderRow, lastHeader); ++i)
      y += Height(Row(i)) + Single(VCellSpacing);
  // A header no longer repeated leaves the body the whole page.
  HeaderFit = !HeaderRepeat || (FLastHeaderRow >= lastHeader && FHeaderComplete);
  const Integer lastBody = BodyCount() - 1;
  Integer laidTo = -1;  // the last body row laid out
  const auto forgetUnshown = [&](Integer From) {
    for (Integer i = std::max(From, FFirstRow); i <= laidTo; ++i) ForgetEdgeBreaks(Row(header + i), doc->Page);
  };
  const auto placeBody = [&](Single Y) {
    FLastRow = std::max<Integer>(0, FFirstRow);
    while (FLastRow <= lastBody) {
      TTableRow* r = Row(header + FLastRow);
      LayoutRow(r, Y);
      laidTo = std::max(laidTo, FLastRow);
      const Single h = Height(r);
      if (!complete() && !fixed) {
        if (KeepRowTogether(header + FLastRow) && (HasContent || FFirstRow < FLastRow) &&
            (lastSixth(Y) || AvoidsBreak(r)))
          break;  // the row moves whole to the next page
        ++FLastRow;
        FLastRowComplete = false;  // split: the rest starts the next page
        break;
      }
      if (!fixed && t + Y + h + tb > pageBottom) {
        if (!KeepRowTogether(header + FLastRow)) {
          CutAtPageBottom(r, pageBottom - t - (FCollapsed ? 0 : tb));
          ++FLastRow;
        }
        break;
      }
      ++FLastRow;
      Y += h + Single(VCellSpacing);
    }
  };
  // Below a whole header repeated on a later page the body's cells find the
  // page as the table found it: the header comes back on every page, so
  // content waiting for a page without it (a nested table's row that avoids
  // breaks) would wait forever.
  const bool headerGave = doc->FPagingFlag;
  if (!StartsOnCurrentPage() && HeaderRepeat && header > 0 && FFirstHeaderRow == 0 && !FHeaderContinued && HeaderFit)
    doc->FPagingFlag = HasContent;
  if (HeaderFit) placeBody(y);
  doc->FPagingFlag = doc->FPagingFlag || headerGave;
  // A page the table is alone on whose header leaves no room for its first row:
  // the row avoids breaks, or it was split without printing anything (its cells
  // then print nothing below the header). Repeated, the header would take every
  // page the same way; it gives the row its room and is not repeated again, so
  // that the row is ever placed. On the page the table starts on the header
  // stays, alone.
  const bool firstLeft = FLastRow == FFirstRow || (FLastRow == FFirstRow + 1 && !FLastRowComplete);
  const bool roomless = HeaderFit && firstLeft && !HasContent && HeaderRepeat && header > 0 &&
                        FFirstRow <= lastBody && !fixed;
  const bool emptySplit = roomless && FLastRow == FFirstRow + 1 && PrintsNothing(Row(header + FFirstRow));
  FHeaderFillsPage = emptySplit && StartsOnCurrentPage();
  if (FHeaderFillsPage) {
    FLastRow = FFirstRow;
    FLastRowComplete = true;
  } else if (roomless && (emptySplit || (AvoidsBreak(Row(header + FFirstRow)) && KeepRowTogether(header + FFirstRow)))) {
    HeaderRepeat = false;
    doc->FPagingFlag = false;
    for (THtNode* n = this; n; n = n->Parent())
      if (TStyledHTMLNode* st = AsStyledNode(n)) st->Flags.Include(efCompletelyDrawn);
    ForEachElement(this, [](TElement* e) { e->Flags.Include(efCompletelyDrawn); });
    FLastRowComplete = true;
    placeBody(above);
  }
  --FLastRow;
  if (!fixed) EndBeforeRowsPushedOffPage(this, t + tb, pageBottom);
  // A table that avoids breaks inside moves whole to the next page, unless the
  // page holds nothing yet: there it would never be placed.
  if (AvoidsBreak(this) && FLastRow < lastBody && !fixed && HasContent) {
    forgetUnshown(FFirstRow);
    FLastRow = -1;
    ClearCompleteDrawn(this, true);
    FFirstRow = 0;
    if (TFlow* f = SelfFlow()) f->FirstBlocktoPrint = f->LastBlocktoPrint = f->FirstBlock;
    return false;
  }
  // A row group that avoids breaks starts the next page when its part here is
  // not most of a page.
  if (FFirstRow < FLastRow && FLastRow < lastBody) {
    TTableRow* lr = Row(header + FLastRow);
    TElement* g = lr->GetParent();
    if (g && g != this && AvoidsBreak(g)) {
      Integer first = FLastRow;
      while (first > 0 && Row(header + first - 1)->GetParent() == g) --first;
      if (FFirstRow < first && lr->Box().OuterRect.Bottom - Row(header + first)->Box().OuterRect.Top < 0.8f * pageH) {
        FLastRow = first - 1;
        FLastRowComplete = true;
      }
    }
  }
  // Every page the table starts alone on takes at least part of a row, header
  // rows or not, so that paging ends.
  if (FLastRow < FFirstRow && !HasContent && HeaderFit && FFirstRow <= lastBody && !FHeaderFillsPage) {
    FLastRow = FFirstRow;
    FLastRowComplete = complete();
  }
  if (FLastRow < lastBody) ClearCompleteDrawn(this, false);
  // A later page that finds no room for a body row below the whole header
  // shows no header again; a header still being split goes on.
  if (FLastRow < 0 && !StartsOnCurrentPage() && FHeaderComplete) HeaderRepeat = false;
  if (FLastRow < 0 && StartsOnCurrentPage() && Caption) Caption->BeforeCalcLayout();
  forgetUnshown(FLastRow + 1);
  for (Integer i = FFirstRow; i <= FLastRow; ++i) DistributeRowSpanHeight(header + i);
  FLastRow += header;
  return true;
}

void TTableElement::AdvanceHeaderPage() {
  const Integer lastHeader = HeaderCount() - 1;
  if (!HeaderRepeat || lastHeader < 0) return;
  if (FHeaderFillsPage) {
    FHeaderFillsPage = false;
    HeaderRepeat = false;
  }
  const bool lastShown = FLastHeaderRow >= lastHeader;
  // A header that needed more than a page is not repeated.
  if (!StartsOnCurrentPage() && (FFirstHeaderRow > 0 || FHeaderContinued) && lastShown && FHeaderComplete)
    HeaderRepeat = false;
  if (FHeaderComplete)
    FFirstHeaderRow = HeaderRepeat && lastShown ? 0 : FLastHeaderRow + 1;
  else
    FFirstHeaderRow = FLastHeaderRow;
  FPrevLastHeaderRow = std::max<Integer>(-1, FFirstHeaderRow - 1);
}

void TTableElement::AdvanceBodyPage() {
  FFirstRow = FLastRowComplete ? FLastRow + 1 : FLastRow;
  FPrevLastRow = std::max<Integer>(-1, FFirstRow - 1);
}
