#include "sheets/sxcdocument.h"

#include <algorithm>

#include "core/faststring.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(TSXCConverter)

namespace {

// Pixels of a length in inches; Otherwise for any other unit.
Integer SXCInchLength(const String& Text, Integer Otherwise) {
  if (!Text.ends_with(u"inch")) return Otherwise;
  const Double px = ParseFloat(StringView(Text).substr(0, Text.size() - 4)) * 96;
  return Integer(Round(std::clamp(px, 0.0, 1e6)));
}

}  // namespace

TSXCConverter::TSXCConverter() = default;
TSXCConverter::~TSXCConverter() = default;

void TSXCConverter::Spend(Int64 Count) {
  FCellsUsed += Count;
  if (FCellsUsed > MaxCells) throw EHtOfficeException(u"Sheet holds more than %d cells", {MaxCells});
}

TExcelCell& TSXCConverter::GetCell(Integer Row, Integer Col) {
  if (Row >= Integer(FRows.size())) {
    Spend(Row + 1 - Integer(FRows.size()));
    FRows.resize(size_t(Row) + 1);
  }
  std::vector<TExcelCell>& cells = FRows[size_t(Row)].FCells;
  if (Col >= Integer(cells.size())) {
    Spend(Col + 1 - Integer(cells.size()));
    TExcelCell empty;
    empty.FXF = 0;
    cells.resize(size_t(Col) + 1, empty);
  }
  return cells[size_t(Col)];
}

TOfficeObject* TSXCConverter::GetPart(Integer Index) {
  if (Index != 0) throw EListError(u"List index out of bounds (%d)", {Index});
  return this;
}

bool TSXCConverter::IsColHidden(Integer Col) const {
  return Col >= 0 && Col < Integer(FCols.size()) && FCols[size_t(Col)].FHidden;
}

bool TSXCConverter::IsColEmpty(Integer Col) const {
  // A column counts for what it shows. Empty cells exist by the thousand: a
  // spreadsheet writes the rest of each row as one repeated empty cell.
  for (const TExcelRow& r : FRows) {
    if (Col >= Integer(r.FCells.size())) continue;
    const TExcelCell& c = r.FCells[size_t(Col)];
    if (!Trim(c.FText).empty() || c.FCovered || c.FColSpan > 1 || c.FRowSpan > 1) return false;
  }
  return true;
}

bool TSXCConverter::IsRowEmpty(Integer Row) const {
  const TExcelRow& r = FRows[size_t(Row)];
  for (size_t j = 0; j < r.FCells.size(); ++j) {
    if (IsColHidden(Integer(j))) continue;
    if (!Trim(r.FCells[j].FText).empty()) return false;
  }
  return true;
}

THtXMLNode* TSXCConverter::StyleProperties(const String& Name) {
  if (!FAutoStyles) return nullptr;
  for (Integer i = 0; i < FAutoStyles->Count(); ++i) {
    THtXMLNode* s = FAutoStyles->Nodes(i);
    if (s->Attr(u"style:name") == Name) return s->Count() > 0 ? s->Nodes(0) : nullptr;
  }
  return nullptr;
}

void TSXCConverter::Parse() {
  FRows.clear();
  FCols.clear();
  FCellsUsed = 0;
  TOODocument::Parse();
  FMainPart = LoadXMLPart(u"content.xml");
  FStylesPart = LoadXMLPart(u"styles.xml");
  FBody = FMainPart->NodebyName(u"office:body");
  FAutoStyles = FMainPart->NodebyName(u"office:automatic-styles");
  if (!FBody) return;
  THtXMLNode* table = nullptr;
  for (Integer i = 0; i < FBody->Count() && !table; ++i) {
    THtXMLNode* c = FBody->Nodes(i);
    if (c->Tag() == u"office:spreadsheet") c = c->NodebyName(u"table:table");
    if (c && c->Tag() == u"table:table") table = c;
  }
  if (!table) return;
  const Integer n = table->Count();
  Integer i = 0;
  while (i < n - 1 && table->Nodes(i)->Tag() != u"table:table-column") ++i;
  while (i < n - 1 && table->Nodes(i)->Tag() == u"table:table-column") {
    THtXMLNode* col = table->Nodes(i);
    const Integer first = Integer(FCols.size());
    Int64 last = first;
    if (col->HasAttribute(u"table:number-columns-repeated"))
      last = first + Int64(col->GetAttrI(u"table:number-columns-repeated")) - 1;
    // Columns beyond the largest sheet are not made.
    last = std::min<Int64>(last, kExcelMaxCols - 1);
    Integer width = 120;
    if (col->HasAttribute(u"table:style-name"))
      if (THtXMLNode* p = StyleProperties(col->Attr(u"table:style-name")))
        width = SXCInchLength(p->Attr(u"style:column-width"), width);
    if (last >= first) {
      Spend(last + 1 - first);
      FCols.resize(size_t(last) + 1);
      for (Int64 k = first; k <= last; ++k) FCols[size_t(k)].FWidth = Single(width);
    }
    ++i;
  }
  for (Integer row = 0; i < n && row < kExcelMaxRows; ++i, ++row) ReadRow(table->Nodes(i), row);
}

void TSXCConverter::ReadRow(THtXMLNode* Row, Integer Index) {
  if (Index >= Integer(FRows.size())) {
    Spend(Index + 1 - Integer(FRows.size()));
    FRows.resize(size_t(Index) + 1);
  }
  if (Row->HasAttribute(u"table:style-name"))
    if (THtXMLNode* p = StyleProperties(Row->Attr(u"table:style-name")))
      if (p->Attr(u"style:use-optimal-row-height") != u"true")
        FRows[size_t(Index)].FHeight = Word(std::min(SXCInchLength(p->Attr(u"style:row-height"), 0) * 15, 65535));
  Integer column = -1;
  for (Integer k = 0; k < Row->Count(); ++k) {
    THtXMLNode* cell = Row->Nodes(k);
    const Integer first = column + 1;
    if (first >= kExcelMaxCols) break;
    Int64 repeatedTo = first;
    if (cell->HasAttribute(u"table:number-columns-repeated"))
      repeatedTo = first + Int64(cell->GetAttrI(u"table:number-columns-repeated")) - 1;
    column = Integer(std::clamp<Int64>(repeatedTo, first, kExcelMaxCols - 1));
    const String text = cell->XPathValue(u"text:p");
    Integer colSpan = 1;
    if (cell->HasAttribute(u"table:number-columns-spanned")) {
      colSpan = std::clamp(cell->GetAttrI(u"table:number-columns-spanned"), 1, kExcelMaxCols - first);
      GetCell(Index, first).FColSpan = Word(colSpan);
      for (Integer c = first + 1; c < first + colSpan; ++c) GetCell(Index, c).FCovered = true;
    }
    if (cell->HasAttribute(u"table:number-rows-spanned")) {
      const Integer rowSpan = std::clamp(cell->GetAttrI(u"table:number-rows-spanned"), 1, kExcelMaxRows - Index);
      GetCell(Index, first).FRowSpan = rowSpan;
      for (Integer r = 1; r < rowSpan; ++r)
        for (Integer c = first; c < first + std::max(colSpan, 1); ++c) GetCell(Index + r, c).FCovered = true;
    }
    for (Integer c = first; c <= column; ++c) GetCell(Index, c).FText = text;
  }
}

String TSXCConverter::GetHTML() {
  Integer lastCol = Integer(FCols.size()) - 1;
  while (lastCol > 0 && (IsColHidden(lastCol) || IsColEmpty(lastCol))) --lastCol;
  Integer lastRow = Integer(FRows.size()) - 1;
  while (lastRow > 0 && IsRowEmpty(lastRow)) --lastRow;
  lastRow = std::min(Integer(FRows.size()) - 1, lastRow + 1);
  TFastString s(65535);
  s.Add(u"<style> body {font-size: 11px;} td {white-space: pre-wrap} </style> ")
      .Add(u"<table style=\"border-collapse: collapse; table-layout: fixed;width:0px;\"")
      .Add(u"><colgroup><col width=\"50\"/>");
  for (Integer j = 0; j <= lastCol; ++j)
    if (!IsColHidden(j)) s.Add(u"<col width=\"").AddDecimal(FCols[size_t(j)].FWidth, 0).Add(u"\"/>");
  s.Add(u"</colgroup>");
  for (Integer i = 0; i <= lastRow; ++i) {
    const TExcelRow& row = FRows[size_t(i)];
    s.Add(u"<tr ");
    const Integer h = TExcelSheet::RowHeightPx(row);
    if (h != 0) s.Add(u"style=\"height: ").AddInt(h).Add(u"px\"");
    s.Add(u"><td style=\"font-size: 10px; color: gray\">").AddInt(i + 1).Add(u"</td>");
    const Integer count = Integer(row.FCells.size());
    for (Integer j = 0; j <= std::min(lastCol, count - 1); ++j) {
      const TExcelCell& c = row.FCells[size_t(j)];
      if (IsColHidden(j) || c.FCovered) continue;
      s.Add(u"<td ");
      if (c.FRowSpan > 1) s.Add(u" rowspan=\"").AddInt(c.FRowSpan).AddChar(u'"');
      if (c.FColSpan > 1) s.Add(u" colspan=\"").AddInt(c.FColSpan).AddChar(u'"');
      s.AddChar(u'>').Add(EncodeHTMLText(c.FText)).Add(u"</td>");
    }
    for (Integer j = std::max(count, 0); j <= lastCol; ++j)
      if (!IsColHidden(j)) s.Add(u"<td></td>");
    s.Add(u"</tr>");
  }
  s.Add(u"</table>");
  return s.AsString();
}
