// Column widths of a table: the cells and "col" elements gathered into the
// column records, the table's minimum and maximum widths for the flow that holds
// it, and the columns' pixel widths for the width its container offers (auto
// and fixed table-layout, separate and collapsed borders).
#include <algorithm>
#include <cmath>

#include "render/document.h"
#include "render/tables/tableelement.h"

namespace {

// NaN and infinities become 0 and finite values stay within plus or minus 1e7, so one bad measure
// cannot spread through the sums, and the rounding to Integer below stays in range.
Single TableFinite(Single V) { return std::isfinite(V) ? std::clamp(V, -1e7f, 1e7f) : 0.0f; }

Single TableCeilPx(Single V) { return std::ceil(TableFinite(V)); }

// A null style, an undeclared width and a declared "auto" all count as no width.
bool WidthGiven(TElementStyle* S) { return S && S->Declared(cspWidth) && !S->Width().GetAuto(); }

// What a cell's content needs at the least and at the most, as a table-cell box
// measures it (its own flow, without its CSS width).
Single CellMinContent(TElement* C) {
  // A cell without its own flow, or with vertical text, reports 0 here, so just its borders and
  // paddings count towards the column's least width.
  return C->SelfFlow() && !C->Flags.Contains(efVertical) ? TableFinite(C->SelfFlow()->MinWidth) : 0;
}
Single CellMaxContent(TElement* C) { return TableFinite(C->MaxContentWidth()); }

}  // namespace

bool TTableElement::FixedLayout() const { return GetStyle() && GetStyle()->TableLayout() == tlFixed; }

bool TTableElement::CSSWidthGiven() const { return WidthGiven(GetStyle()); }

// Without a declared border-spacing both axes get 2 pixels; collapsed borders leave no spacing at
// all.
void TTableElement::UpdateCellSpacing() {
  TElementStyle* s = GetStyle();
  FCollapsed = s && s->BorderCollapse() == bcCollapse;
  if (FCollapsed) {
    HCellSpacing = VCellSpacing = 0;
    return;
  }
  HCellSpacing = VCellSpacing = 2;
  if (!s || !s->Declared(cspBorderSpacing)) return;
  // One length gives both axes.
  TMeasure x = s->BorderSpacingX(), y = s->BorderSpacingY();
  // The clamp runs before the rounding: a negative spacing becomes 0, and a huge one stops at
  // 100000.
  const auto px = [](TMeasure& M) { return Integer(std::lround(std::clamp<Single>(TableFinite(M.GetPx()), 0, 1e5f))); };
  if (!x.GetAuto()) HCellSpacing = px(x);
  VCellSpacing = y.GetAuto() ? HCellSpacing : px(y);
}

Single TTableElement::ColWidth(Integer Col, Integer Span) const {
  return Columns ? Columns->ColSpanWidth(Col, Span) : 0;
}

// The declared width as a content width, or 0 when none is given. With border-box sizing the
// borders and paddings come off: 200 with borders of 1 and paddings of 4 on both sides gives 190.
Single TTableElement::StyleInnerWidth() {
  TElementStyle* s = GetStyle();
  if (!WidthGiven(s)) return 0;
  Single w = TableFinite(s->Width().GetPx());
  if (s->BoxSizing() == bsBorderbox) w -= Box().BorderLeft() + Box().BorderRight() + PaddingLeft() + PaddingRight();
  return w;
}

// ---- Gathering -------------------------------------------------------------------------------

void TTableElement::PrepareColumns() {
  if (!Body) Prepare();
  // The records are kept while the column count stays the same, so the loop below has to clear
  // what an earlier pass gathered in them.
  if (!Columns || Columns->Count() != ColCount) Columns = std::make_unique<TTableColumns>(this, ColCount);
  for (Integer i = 0; i < ColCount; ++i) {
    TTableColumn& c = Columns->Cols[size_t(i)];
    c.Auto = true;
    c.fSpanContentWidths.clear();
    c.fSpanMinWidths.clear();
    c.fSpanWidths.clear();
    c.Width = TMeasure();
    c.ColDesc = i < ColDescCount && size_t(i) < ColDesc.size() ? ColDesc[size_t(i)] : nullptr;
    if (c.ColDesc && WidthGiven(c.ColDesc->GetStyle())) {
      c.Width = c.ColDesc->GetStyle()->Width();
      // A width from the column's descriptor wins over the cells': MeasureRowCells takes a cell's
      // width for a column only while Auto is still set.
      c.Auto = false;
    }
  }
  if (ColCount > 0) {
    // Header rows come first, so their cell widths take precedence over those of the body. Under
    // fixed layout a table with a header does not measure its body at all.
    for (Integer i = 0; i < HeaderCount(); ++i)
      if (TElement* r = Header->GetElement(i); r->Visible()) MeasureRowCells(static_cast<TTableRow*>(r));
    // With fixed table-layout the first rows that give every column a width decide.
    if (!FixedLayout() || HeaderCount() == 0)
      for (Integer i = 0; i < BodyCount(); ++i) {
        TElement* r = Body->GetElement(i);
        if (!r->Visible()) continue;
        MeasureRowCells(static_cast<TTableRow*>(r));
        if (FixedLayout() && Columns->AllWidthsGiven()) break;
      }
  }
  TTableColumns& cols = *Columns;
  cols.fPercentCount = 0;
  cols.fPercentSum = 0;
  cols.fAutoCount = 0;
  for (TTableColumn& c : cols.Cols) {
    c.MinWidth = c.SpanMinWidth(1);
    c.MaxContentWidth = std::max(c.MinWidth, c.SpanContentWidth(1));
    // A MaxWidth of 0 means no cap. With a minimum of 50, content of 200 and a cap of 120 the
    // column's maximum is 120.
    if (c.MaxWidth != 0) c.MaxContentWidth = std::min(c.MaxContentWidth, c.MaxWidth);
    c.Width.Style = GetStyle();
    if (!c.Auto) {
      // This is the address of the field, not its value: a percentage column follows each later
      // change of FColumnsWidth, which is why DistributeColumnWidths sets that field before it
      // asks for column pixels.
      c.Width.Parent = &FColumnsWidth;
      if (c.IsPercent()) {
        ++cols.fPercentCount;
        cols.fPercentSum = TableFinite(cols.fPercentSum + c.Width.Value());
      } else if (Single(std::lround(TableFinite(c.WidthPx()))) < c.MinWidth) {
        c.SetWidthPx(c.MinWidth);
      }
    } else {
      c.SetWidthPx(c.MaxContentWidth);
      ++cols.fAutoCount;
    }
  }
  cols.UpdateFlags();
}

void TTableElement::MeasureRowCells(TTableRow* ARow) {
  if (!ARow || !Columns) return;
  // Under fixed layout with a CSS width the contents have no say in the least width, so no minimum
  // is recorded for the column.
  const bool skipMinimum = FixedLayout() && CSSWidthGiven();
  for (THtNode* n : ARow->Children()) {
    if (!n->IsExactly<TTableCell>()) continue;
    auto* cell = static_cast<TTableCell*>(n);
    TElementStyle* cs = cell->GetStyle();
    if (!cs || cs->fDisplay == dsNone || cell->Col >= ColCount) continue;
    TTableColumn& col = Columns->Cols[cell->Col];
    const Single borders = cell->Box().BorderLeft() + cell->Box().BorderRight();
    // What the cell needs around its content. Collapsed neighbours share their borders, so half of
    // them is charged to this cell: borders of 2 and 2 add 2 instead of 4.
    const Single e = TableFinite(cell->InnerDeltaX() + (FCollapsed ? borders / 2 : borders));
    // A span is cut at the last column: a cell at column 3 spanning 5 in a table of 6 columns
    // counts as spanning 3.
    const Integer span = std::min<Integer>(cell->ColSpan, ColCount - cell->Col);
    if (!skipMinimum) col.AddSpanMinWidth(span, TableCeilPx(CellMinContent(cell) + e));
    const bool given = WidthGiven(cs);
    // A cell's width in pixels stands for its content's widest line, never below
    // its narrowest.
    const Single widest = given && !cs->Width().Relative()
                              ? std::max(CellMinContent(cell), TableFinite(cs->Width().GetPx()))
                              : CellMaxContent(cell);
    col.AddSpanContentWidth(span, TableCeilPx(widest + e));
    if (cell->ColSpan == 1) {
      // The first cell with a width decides for the column; clearing Auto makes later cells leave
      // it alone.
      if (given && col.Auto) {
        col.Auto = false;
        TMeasure w = cs->Width();
        // A relative width stays relative, to be resolved once the columns' room is known. A pixel
        // width is stored with the cell's borders and paddings included.
        if (w.Relative())
          col.Width = w;
        else
          col.SetWidthPx(TableFinite(w.GetPx()) + e);
      }
    } else if (given && col.SpanWidth(span) == 0) {
      // For a given span length the first width recorded at this column stands, as the test for 0
      // shuts out later ones.
      col.AddSpanWidth(span, TableFinite(cs->Width().GetPx()) + e);
    }
    // A cell spanning several rows is left out, or its whole height would be charged to its first
    // row.
    if (cell->RowSpan() < 2) {
      ARow->WritableBox().ContentHeight = std::max(ARow->WritableBox().ContentHeight, Single(cell->MinHeight()));
      if (cell->Box().SizeFlags & sfHeightFixed)
        ARow->WritableBox().ContentHeight = std::max(
            ARow->Box().ContentHeight, Single(std::lround(TableFinite(cell->Box().InnerHeight + cell->InnerDeltaY()))));
    }
  }
}

// ---- The table's minimum and maximum widths --------------------------------------------------

void TTableElement::UpdateMinMaxWidths() {
  if (!GetStyle()) return;
  // The spacing comes first: it sets FCollapsed, which decides how MeasureRowCells counts borders,
  // and HCellSpacing, which the sum below uses.
  UpdateCellSpacing();
  PrepareColumns();
  // There is a gap before, between and after the columns: 3 columns spaced by 2 take 4 gaps, or 8
  // pixels.
  const Single spacing = Single(ColCount + 1) * Single(HCellSpacing);
  TFlow* f = SelfFlow();
  Single m;
  if (!IsFixed() && f) {
    f->MinWidth = Columns->TotalMinWidth();
    m = std::max(TableFinite(MinContentWidth()), f->MinWidth);
  } else {
    m = TableFinite(MinContentWidth());
  }
  if (!f) return;
  TElementStyle* s = GetStyle();
  const bool given = CSSWidthGiven();
  TMeasure w = s->Width();
  const Single cssPx = given ? TableFinite(w.GetPx()) : 0;
  if (FixedLayout() && (Box().SizeFlags & sfWidthKnown) && given)
    f->MinWidth = cssPx;
  else
    f->MinWidth = Columns->TotalMinWidth() + spacing;
  // A min-width raises the least width; it never takes away the spacing.
  if (Box().SizeFlags & sfMinWidthFixed) f->MinWidth = std::max({Single(MinWidth()), m, f->MinWidth});
  if (!(FixedLayout() && given && !w.Relative())) f->MaxContentWidth = Columns->TotalMaxWidth();
  f->MaxContentWidth += spacing;
  if ((Box().SizeFlags & sfWidthFixed) && given) {
    if (!w.Relative()) {
      // Fixed layout holds the CSS width however wide the content is. Otherwise content can push
      // past it: a width of 300 with a need of 340 gives 340.
      f->MinWidth = FixedLayout() ? cssPx : std::max(cssPx, m);
      f->MaxContentWidth = std::max({cssPx, m, f->MaxContentWidth});
    }
    WritableBox().InnerWidth = m;
  }
  // The cap comes last, so max-width wins over both the content and a given width.
  if (Box().SizeFlags & sfMaxWidthFixed) f->MaxContentWidth = std::min(f->MaxContentWidth, Single(MaxWidth()));
  const auto eachCell = [this](auto Fn) {
    for (Integer r = 0; r < HeaderCount() + BodyCount(); ++r)
      for (THtNode* n : Row(r)->Children())
        if (n->Is<TTableCell>() && static_cast<TTableCell*>(n)->Visible()) Fn(static_cast<TTableCell*>(n));
  };
  if (ColCount == 1)
    eachCell([m](TTableCell* C) { C->WritableBox().InnerWidth = std::max(C->WritableBox().InnerWidth, m); });
  eachCell([this](TTableCell* C) {
    // Cells of a column with a given width are marked as having a definite width themselves.
    if (C->Col < ColCount && !Columns->Cols[C->Col].Auto) C->WritableBox().SizeFlags |= sfWidthFixed | sfWidthKnown;
  });
}

void TTableElement::CalcBoxes(TFlow* AFlow) {
  Assert(Container() != nullptr, u"Source\\httables");
  // The own flow's least width is the columns' (UpdateMinMaxWidths, which the
  // box building runs once the children are built, sets it).
  TElement::CalcBoxes(AFlow);
}

// ---- Distributing the width --------------------------------------------------------------------

void TTableElement::CalcTableColumns() {
  Single avail;
  if ((Box().SizeFlags & sfWidthKnown) || GetUserWidth() != 0)
    avail = Box().InnerWidth;
  else if (const TStyledHTMLNode* c = Container())
    avail = c->Box().InnerWidth - OuterDeltaX() - InnerDeltaX();
  else
    avail = -OuterDeltaX() - InnerDeltaX();
  DistributeColumnWidths(TableFinite(avail));
}

void TTableElement::DistributeColumnWidths(Single Avail) {
  if (!Columns) return;
  TTableColumns& cols = *Columns;
  ShrunkInColumnOrder = false;
  Avail = TableFinite(Avail);
  // Avail is changed on the way down; the width first offered is needed again for a table of fixed
  // width.
  const Single given = Avail;
  const Single spacing = Single(ColCount + 1) * Single(HCellSpacing);
  // A single row takes up the whole height of its table, so a height known for the table is known
  // for the row too.
  if (RowCount == 1 && (WritableBox().SizeFlags & sfHeightKnown) && HeaderCount() + BodyCount() > 0)
    Row(0)->WritableBox().SizeFlags |= sfHeightKnown;
  for (TTableColumn& c : cols.Cols) {
    if (c.Auto) continue;
    c.DefaultPixels = c.WidthPx();
    if (c.ColDesc)
      c.DefaultUnit = c.ColDesc->GetAttribute(u"width").find(u'%') != String::npos ? muPercent : muPX;
    else
      c.DefaultUnit = c.Width.MUnit();
  }
  // Percentage columns count their share of the width on offer when a span
  // asks for room: measured against a width left from an earlier layout (or
  // none), a spanning cell's need went whole to the first automatic column.
  // Percentages are of the room the columns share: the table's inner width less
  // the spacing around and between them.
  FColumnsWidth = Avail - spacing;
  cols.SetToMaxWidths(kAutoColumns);
  // A table that grows to a container of fixed width is treated as having a definite width, which
  // takes it past the shrink-to-fit branch.
  if ((Box().SizeFlags & sfGrowToContainer) && !CSSWidthGiven() && Container() &&
      (Container()->Box().SizeFlags & sfWidthFixed))
    WritableBox().SizeFlags |= sfWidthKnown;
  if (!FixedLayout() && !(Box().SizeFlags & sfWidthKnown)) {
    // Shrink to fit.
    const Single mn = cols.TotalMinWidth();
    if (Box().SizeFlags & sfMaxWidthFixed) Avail = std::min(Avail, Single(MaxWidth()));
    // The pixels one percent must stand for so that the percentage columns hold their content: at
    // 4 pixels per percent the whole table needs 400.
    const Single p = cols.MaxPixelsInPercent();
    cols.Set100Percent();
    const Single room = Avail - spacing;
    // Until the end of this branch InnerWidth holds the columns' share alone; the spacing is added
    // back just before the return.
    WritableBox().InnerWidth = room;
    FColumnsWidth = Box().InnerWidth;
    const Single big = std::max(mn, TableFinite(p * 100));
    if (room <= big) {
      // The width lies between the least width and the one the percentages ask for. With 120 and
      // 400, a room of 100 gives 120 and a room of 300 gives 300.
      WritableBox().InnerWidth = std::min(std::max(mn, room), big);
      FColumnsWidth = Box().InnerWidth;
      if (room >= cols.TotalMaxWidth())
        cols.SetToMaxWidths(kAutoColumns);
      else
        cols.SetToMinWidths(kAutoColumns);
      const Single total = cols.TotalPixels();
      if (total > room) {
        cols.ShrinkColumns(total - room, kAutoColumns);
        // What the automatic columns could not give up is taken from all columns.
        if (cols.TotalPixels() > room) cols.ShrinkColumns(cols.TotalPixels() - room, kAllColumns);
      } else {
        cols.GrowColumns(Box().InnerWidth - total, kAutoColumns, false);
      }
    } else {
      const Single mx = std::max(cols.TotalMaxWidth(), TableFinite(p * 100));
      // With room to spare the table stops at its widest content: a maximum of 500 in a room of
      // 800 gives 500.
      if (room >= mx) {
        WritableBox().InnerWidth = mx;
        FColumnsWidth = Box().InnerWidth;
        cols.SetToMaxWidths(kAutoColumns);
        cols.GrowColumns(mx - cols.TotalPixels(), kAutoColumns, false);
      } else {
        WritableBox().InnerWidth = room;
        FColumnsWidth = Box().InnerWidth;
        cols.SetToMaxWidths(kAutoColumns);
        // The columns start at their maximum and the automatic ones give up the difference: a
        // maximum of 500 in a room of 450 takes off 50.
        cols.ShrinkAutoColumns(mx - room);
        ShrunkInColumnOrder = mx - room > 0.5f;
        if (cols.TotalPixels() > Box().InnerWidth)
          cols.ShrinkColumns(cols.TotalPixels() - Box().InnerWidth, kAllColumns);
      }
    }
    FColumnsWidth = cols.TotalPixels();
    WritableBox().InnerWidth = FColumnsWidth + spacing;
    return;
  }
  // A definite width, or fixed table-layout.
  const bool fixed = FixedLayout();
  if (!fixed) {
    // Under automatic layout the content's minimum beats the width on offer: columns needing 280
    // and a spacing of 8 turn 200 into 288.
    if (cols.TotalMinWidth() + spacing > Avail) Avail = cols.TotalMinWidth() + spacing;
  } else {
    double set = 0;
    for (const TTableColumn& c : cols.Cols)
      if (!c.Auto && !c.fFlag.Contains(cfPercent)) set += c.WidthPx();
    // The set columns with the spacing between and around them.
    const Single l = TableFinite(Single(set) + spacing);
    // Automatic or percentage columns can take up the offered width; pixel columns alone make the
    // table just as wide as they are. Columns of 100 and 150 with a spacing of 6 give 256 even
    // when 400 is offered.
    Avail = cols.AutoCount() > 0 || cols.PercentCount() > 0 ? std::max(l, Avail) : l;
  }
  // A table of fixed width is not narrowed below the width offered, but the max-width on the next
  // line can still cut it.
  if (Box().SizeFlags & sfWidthFixed) Avail = std::max(given, Avail);
  if (Box().SizeFlags & sfMaxWidthFixed) Avail = std::min(Avail, Single(MaxWidth()));
  WritableBox().InnerWidth = Avail - spacing;
  FColumnsWidth = Box().InnerWidth;
  // Measured anew at each call, because every growing or shrinking step changes the columns'
  // pixels. Differences up to half a pixel are ignored.
  const auto spare = [&] { return double(Box().InnerWidth) - cols.TotalPixels(); };
  double d = spare();
  if (d > 0.5) {
    if (cols.AutoCount() > 0 && fixed) {
      // Automatic columns share equally whatever their content: 60 spare pixels and two columns of
      // 40 and 80 make 180, so both become 90.
      const double each = (d + cols.AutoPixels()) / cols.AutoCount();
      for (TTableColumn& c : cols.Cols)
        if (c.Auto) c.SetWidthPx(each);
      // The table holds its columns and the spacing, as on the other paths.
      FColumnsWidth = cols.TotalPixels();
      WritableBox().InnerWidth = FColumnsWidth + spacing;
      return;
    }
    if (cols.AutoCount() > 0) {
      // Spare width goes to the automatic columns, then the percentage ones, then all. If some is
      // still left, the last call hands it to the first of these groups that the table has, with
      // the final argument turned off.
      cols.GrowColumns(Single(d), kAutoColumns, true);
      d = spare();
    }
    if (d > 0.5 && cols.PercentCount() > 0) {
      cols.GrowColumns(Single(d), kPercentColumns, true);
      d = spare();
    }
    if (d > 0.5) {
      cols.GrowColumns(Single(d), kAllColumns, true);
      d = spare();
    }
    if (d > 0.5)
      cols.GrowColumns(Single(d),
                       cols.AutoCount() > 0      ? kAutoColumns
                       : cols.PercentCount() > 0 ? kPercentColumns
                                                 : kAllColumns,
                       false);
  } else if (d < -0.5) {
    // Shrinking follows the same order, with the empty columns tried before the remainder is taken
    // from all.
    if (cols.AutoCount() > 0) {
      cols.ShrinkColumns(Single(-d), kAutoColumns);
      d = spare();
    }
    if (d < -0.5 && cols.PercentCount() > 0) {
      cols.ShrinkColumns(Single(-d), kPercentColumns);
      d = spare();
    }
    if (d < -0.5) cols.ShrinkColumns(Single(-d), kEmptyColumns);
    if (spare() < -0.5) cols.ShrinkColumns(Single(-spare()), kAllColumns);
  }
  // Percentage columns are set to their pixels before FColumnsWidth changes below, or they would
  // be measured again against the new total: half of 400 must stay 200 if the columns add up to
  // 390.
  for (TTableColumn& c : cols.Cols)
    if (c.IsPercent()) c.SetWidthPx(c.WidthPx());
  FColumnsWidth = cols.TotalPixels();
  WritableBox().InnerWidth = FColumnsWidth + spacing;
}
