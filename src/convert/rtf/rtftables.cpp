// Row definitions and cells: the row-holder paragraphs and the marks the table
// writer reads.
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>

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
