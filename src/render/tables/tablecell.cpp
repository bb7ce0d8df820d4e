// A cell's computed style inside a table: no margins or float, the table's
// cellpadding and border on the sides its own CSS leaves unset, the row's
// background when it has none.
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "css/stylesheet.h"
#include "render/tables/tableelement.h"

namespace {

// Edges from attributes beyond this are taken as this.
constexpr Integer kMaxAttributeEdge = 10000;

const char16_t* const kSides[4] = {u"top", u"right", u"bottom", u"left"};
const TCSSProperty kPaddingSide[4] = {cspPaddingTop, cspPaddingRight, cspPaddingBottom, cspPaddingLeft};
const TCSSProperty kBorderSide[4] = {cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft};
const TCSSProperty kBorderSideStyle[4] = {cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle,
                                          cspBorderLeftStyle};

// Adds the declarations of section Index of Sheet to L.
void AddSection(TCSSWeightList& L, const TCSSStyleSheet& Sheet, Integer Index) {
  if (Index >= Sheet.SectionCount()) return;
  for (TCSSValue& v : Sheet.Section(Index)->CompiledValues)
    if (v.PropRec && v.PropRec->Prop != cspUnknown) L.AddWeighted(0, L.Count(), &v);
}

// The edge sheet of a padding and a border width. Tables that agree share one
// (it is only read): a page holds hundreds of tables, and a sheet with its
// selector maps takes kilobytes.
std::shared_ptr<TCSSStyleSheet> EdgeSheetOf(Integer Pad, Integer Border) {
  thread_local std::map<std::pair<Integer, Integer>, std::weak_ptr<TCSSStyleSheet>> made;
  std::weak_ptr<TCSSStyleSheet>& known = made[{Pad, Border}];
  if (std::shared_ptr<TCSSStyleSheet> s = known.lock()) return s;
  // Sections 0-3 the paddings, 4-7 the cells' borders, 8-11 the table's frame, in
  // the order top, right, bottom, left.
  auto s = std::make_shared<TCSSStyleSheet>();
  // Rules of distinct selectors, so that each stays a section of its own.
  for (Integer i = 0; i < 4; ++i)
    s->Parse(u"p" + IntToStr(i) + u"{padding-" + kSides[i] + u":" + IntToStr(Pad) + u"px}");
  for (Integer i = 0; i < 4; ++i)
    s->Parse(u"b" + IntToStr(i) + u"{border-" + kSides[i] + u":" + IntToStr(Border) + u"px inset}");
  for (Integer i = 0; i < 4; ++i)
    // Width and style only: the colour stays the sheet's.
    s->Parse(u"f" + IntToStr(i) + u"{border-" + kSides[i] + u"-width:" + IntToStr(Border) + u"px;border-" +
             kSides[i] + u"-style:outset}");
  known = s;
  return s;
}

}  // namespace

const std::shared_ptr<TCSSStyleSheet>& TTableElement::CellEdgeSheet() {
  const Integer pad = std::clamp(CellPadding, 0, kMaxAttributeEdge);
  const Integer border = std::clamp(CellBorderWidth, 0, kMaxAttributeEdge);
  if (FCellEdgeSheet && pad == FEdgeSheetPadding && border == FEdgeSheetBorder) return FCellEdgeSheet;
  FCellEdgeSheet = EdgeSheetOf(pad, border);
  FEdgeSheetPadding = pad;
  FEdgeSheetBorder = border;
  return FCellEdgeSheet;
}

// Whether S sets the border of side I (its own longhands or a shorthand), so
// that the border attribute leaves that side alone.
bool BorderSideDeclared(const TElementStyle* S, Integer I) {
  return S->Declared(kBorderSide[I]) || S->Declared(kBorderSideStyle[I]) || S->Declared(cspBorder) ||
         S->Declared(cspBorderStyle);
}

void TTableElement::AdjustStyle() {
  TElement::AdjustStyle();
  TElementStyle* s = GetStyle();
  // A border attribute frames a table whose borders stay separate with an outset
  // border of its width (the default sheet greys it), on the sides its own CSS
  // leaves unset; the cells sit inside the frame.
  if (!s || StyleShared() || CellBorderWidth <= 0 || s->BorderCollapse() == bcCollapse) return;
  FEdgeSheet = CellEdgeSheet();
  TCSSWeightList frame;
  for (Integer i = 0; i < 4; ++i)
    if (!BorderSideDeclared(s, i)) AddSection(frame, *FEdgeSheet, 8 + i);
  if (frame.Count() == 0) return;
  s->SetProps(frame, true);
  s->UpdateGeneralProps();
  CalcEdges();
}

void TTableCell::AdjustStyle() {
  TElement::AdjustStyle();
  NoteGridDisplay();
  TElementStyle* s = GetStyle();
  if (!s || StyleShared()) return;
  TTableElement* table = Table();
  // A cell takes no margins, and in a table does not float: one pass over the
  // declarations for both.
  TCSSproperties dropped{cspMarginLeft, cspMarginTop, cspMarginRight, cspMarginBottom, cspMargin};
  if (table) dropped.Include(cspFloat);
  s->DeleteProps(dropped);
  TCSSWeightList edges;
  if (table && table->CellPadding != 0) {
    FEdgeSheet = table->CellEdgeSheet();
    for (Integer i = 0; i < 4; ++i)
      if (!s->Declared(kPaddingSide[i]) && !s->Declared(cspPadding)) AddSection(edges, *FEdgeSheet, i);
  }
  if (!table) {
    if (s->fDisplay != dsNone) s->fDisplay = dsBlock;
    Flags.Exclude(efTableCell);
  } else {
    if (s->fDisplay != dsNone) s->fDisplay = dsTableCell;
    TElement* row = GetParent();
    if (s->fDisplay == dsTableCell && !s->BackgroundPresent() && row && row->GetStyle() &&
        row->GetStyle()->BackgroundPresent())
      for (PCSSValue v : row->GetStyle()->FProps)
        if (v->PropRec->Prop >= cspBackground && v->PropRec->Prop <= cspBackgroundSize)
          edges.AddWeighted(0, edges.Count(), v);
    if (table->CellBorderWidth != 0) {
      FEdgeSheet = table->CellEdgeSheet();
      for (Integer i = 0; i < 4; ++i)
        if (!BorderSideDeclared(s, i)) AddSection(edges, *FEdgeSheet, 4 + i);
    }
  }
  // SetProps keeps the general properties up, as DeleteProps did.
  if (edges.Count() > 0) s->SetProps(edges, true);
  // The table lays out no rows of its own yet: until it does, a cell shows as
  // an inline block, as any other table-cell box does.
  if (s->fDisplay == dsTableCell && !IsTableCellClass()) {
    s->fDisplay = dsInlineBlock;
    Flags.Include(efTableCell);
  }
  // The restyle leaves a cell's edges to this point (CalcStyle makes none first).
  CalcEdges();
}

bool TTableCell::RelativeWidth() {
  TElementStyle* s = GetStyle();
  TTableElement* table = Table();
  if (s && s->Declared(cspWidth) && !s->Width().GetAuto() && s->Width().MUnit() != muPercent) return false;
  return table && table->RelativeWidth();
}
