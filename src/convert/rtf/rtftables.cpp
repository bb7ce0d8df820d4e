// Row definitions and cells: the row-holder paragraphs and the marks the model's
// tables are read from, and the layout of a table on its cells' column edges.
#include "convert/rtf/rtftables.h"

#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "core/colors.h"

TRTFPara* TRTFProcessor::RowHolder() {
  if (!RowPara) {
    auto* p = new TRTFPara();
    p->State = std::make_unique<TRTFState>();
    p->State->InTable = true;
    p->RowHolder = true;
    Destination->AddPara(p);
    RowPara = p;
  }
  return RowPara;
}

TRTFCellProp& TRTFProcessor::CellAt() {
  std::vector<TRTFCellProp>& cells = RowPara->Cells;
  if (Integer(cells.size()) <= CellCount) cells.resize(size_t(CellCount) + 1);
  return cells[size_t(CellCount)];
}

void TRTFProcessor::DoRowDefinition() {
  RowDefinition = true;
  CellCount = 0;
  RowHolder();
  // The cell words that follow describe the first cell: the previous paragraph's
  // spacing, shading and borders are none of its own.
  State->ParaStyle.Clear();
  State->Para = TWordParaProps();
  State->Border = TRTFBorder();
  State->CellShading.reset();
}

void TRTFProcessor::DoInTable() {
  State->InTable = true;
  RowHolder();
}

void TRTFProcessor::DoCellEdge() {
  if (!RowPara) return;
  TRTFCellProp& cell = CellAt();
  cell.RightEdge = TwipsToPixels(Token().Parameter);
  cell.RightTwips = Integer(std::clamp<Int64>(Token().Parameter, -(1 << 24), 1 << 24));
  if (RowDefinition) {
    cell.Style = State->ParaCSS();
    cell.Border = State->Border;
    cell.Shading = State->CellShading;
    State->CellShading.reset();
    State->ParaStyle.Clear();
    State->Para = TWordParaProps();
    State->Border = TRTFBorder();
  }
  ++CellCount;
}

void TRTFProcessor::DoCellProperty() {
  if (!RowPara) return;
  TRTFCellProp& cell = CellAt();
  const String& word = Token().Text;
  if (word == u"clwWidth")
    cell.WidthValue = Token().Parameter;
  else if (word == u"clftsWidth")
    cell.WidthType = Token().Parameter;
  else
    cell.VerticalMerge = true;
}

void TRTFProcessor::DoCellBackground() {
  const Integer n = Token().Parameter;
  if (n <= 0 || n >= Integer(Colors.size())) return;
  // The shading pattern's colour gives way to a background already set.
  if (Token().Text == u"clcbpat" && !State->ParaStyle.GetValue(u"background-color").empty()) return;
  State->ParaStyle.SetValue(u"background-color", ColorToHTML(Cardinal(Colors[n]) | 0xFF000000u));
  State->CellShading = Cardinal(Colors[n]) | 0xFF000000u;
}

void TRTFProcessor::DoRowAlign() {
  if (!RowPara) return;
  const Char c = Token().Text[3];
  RowPara->RowAlign = c == u'c' ? u"center" : c == u'l' ? u"left" : u"right";
}

// The cell-end and row-end marks belong to the paragraph that ends with them; left
// in the state that goes on, they would end the next cell's first paragraph too.
void TRTFProcessor::DoCell() {
  State->CellEnd = true;
  CurrentPara();
  EndParagraph();
  State->CellEnd = false;
}

void TRTFProcessor::DoRow() {
  RowPara = nullptr;
  State->RowEnd = true;
  if (Para) {
    EndParagraph();
  } else {
    TRTFParaList& paras = Destination->Paras;
    if (paras.Count() > 0 && paras.GetItem(paras.Count() - 1)->State)
      paras.GetItem(paras.Count() - 1)->State->RowEnd = true;
  }
  State->RowEnd = false;
  State->CellEnd = false;
  State->InTable = false;
  RowDefinition = false;
}

void TRTFProcessor::DoLastRow() {
  State->LastRow = true;
  if (Para) return;
  TRTFParaList& paras = Destination->Paras;
  if (paras.Count() > 0) paras.GetItem(paras.Count() - 1)->LastRow = true;
}

// ---- the layout ------------------------------------------------------------------

TOfficeTableRow& TOfficeTable::AddRow() {
  Rows.emplace_back();
  return Rows.back();
}

void TOfficeTable::AddColumnEdge(Double X) {
  // Edges kept are more than 2 apart, so the first one not below X - 2 is the only
  // one that can be within 2 of X.
  auto it = FEdgeSet.lower_bound(X - 2);
  if (it != FEdgeSet.end() && std::abs(*it - X) <= 2) return;
  FEdgeSet.insert(it, X);
}

Integer TOfficeTable::SpanColumns(Double X, Double AWidth) const {
  auto first = std::lower_bound(Edges.begin(), Edges.end(), X - 2);
  if (first == Edges.end() || std::abs(*first - X) > 2) return 1;
  const Double right = X + AWidth;
  auto last = std::upper_bound(first + 1, Edges.end(), right - 2);
  if (last == Edges.end() || !(std::abs(*last - right) < 2)) return 1;
  return Integer(last - first);
}

TOfficeTableCell* TOfficeTable::CellAtColumn(Int64 C, Integer ARow) {
  if (ARow < 0 || ARow >= Integer(Rows.size())) return nullptr;
  TOfficeTableRow& row = Rows[size_t(ARow)];
  auto it = std::lower_bound(row.Starts.begin(), row.Starts.end(), C);
  if (it == row.Starts.end() || *it != C) return nullptr;
  return &row.Cells[size_t(it - row.Starts.begin())];
}

void TOfficeTable::Layout() {
  FEdgeSet.clear();
  AddColumnEdge(0);
  for (TOfficeTableRow& row : Rows) {
    Double x = 0;
    for (TOfficeTableCell& cell : row.Cells) {
      if (cell.WidthType == 3 && cell.WidthValue != 0)
        cell.Width = TwipsToPixels(Integer(std::llround(cell.WidthValue)));
      else if (cell.WidthType == 2 && cell.WidthValue != 0)
        cell.Width = cell.WidthValue;
      else
        cell.Width = std::max<Double>(cell.RightEdge - x, 0);
      AddColumnEdge(x + cell.Width);
      x += cell.Width;
    }
  }
  Edges.assign(FEdgeSet.begin(), FEdgeSet.end());
  FEdgeSet.clear();
  for (TOfficeTableRow& row : Rows) {
    Double x = 0;
    Int64 start = 0;
    row.Starts.resize(row.Cells.size());
    for (size_t i = 0; i < row.Cells.size(); ++i) {
      TOfficeTableCell& cell = row.Cells[i];
      cell.ColSpan = SpanColumns(x, cell.Width);
      x += cell.Width;
      row.Starts[i] = start;
      start += cell.ColSpan;
    }
  }
  // A cell spans the merged cells below it at its column: from the last row up,
  // each cell adds one to the span of the merged cell under it, so merges through
  // every row cost one lookup per cell.
  for (Integer r = Integer(Rows.size()) - 2; r >= 0; --r) {
    TOfficeTableRow& row = Rows[size_t(r)];
    for (size_t i = 0; i < row.Cells.size(); ++i) {
      TOfficeTableCell* below = CellAtColumn(row.Starts[i], r + 1);
      row.Cells[i].RowSpan = below && below->VerticalMerge ? below->RowSpan + 1 : 1;
    }
  }
}

bool RTFParaEndsCell(const TRTFPara* APara) {
  return APara->State && (APara->State->CellEnd || APara->State->RowEnd);
}

bool TRTFCellReader::CanTake() const {
  if (K >= Paras.Count()) return false;
  TRTFPara* p = Paras.GetItem(K);
  return !p->RowHolder && (K < TableEnd || RTFParaEndsCell(p));
}

Integer RTFCollectTable(TRTFParaList& AParas, Integer AIndex, TOfficeTable& ATable, String& AAlign) {
  Integer i = AIndex;
  while (i < AParas.Count()) {
    TRTFPara* p = AParas.GetItem(i);
    if (!p->State || !p->State->InTable) break;
    ++i;
    if (p->RowHolder) {
      if (!p->RowAlign.empty()) AAlign = p->RowAlign;
      if (!p->Cells.empty() && p->Cells.back().RightEdge == 0) p->Cells.pop_back();
      TOfficeTableRow& row = ATable.AddRow();
      row.Cells.resize(p->Cells.size());
      // Each paragraph is written once, so the row holder's cells can give up their
      // styles and borders.
      for (size_t c = 0; c < p->Cells.size(); ++c) static_cast<TRTFCellProp&>(row.Cells[c]) = std::move(p->Cells[c]);
    }
    if (p->LastRow) break;
  }
  ATable.Layout();
  return i;
}
