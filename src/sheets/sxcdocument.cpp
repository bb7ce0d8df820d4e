/*
 * Reads the first table of a StarOffice or OpenDocument spreadsheet into sheet 0 of the workbook
 * base. Parse creates the sheet, ReadTable loads the package parts and finds the table, its
 * leading column elements give the widths, and ReadRow then fills one row per remaining child.
 * Style lookups go through FAutoStyles, which points into the tree held by FMainPart, so that tree
 * has to stay alive while rows are read. Repeat and span counts come from the file and are clamped
 * to the sheet's limits before cells are made.
 */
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
  // "1.25inch" gives 1.25 * 96 = 120 pixels, while "3cm" gives Otherwise. The clamp turns negative
  // lengths into 0 and keeps huge ones within Integer.
  if (!Text.ends_with(u"inch")) return Otherwise;
  const Double px = ParseFloat(StringView(Text).substr(0, Text.size() - 4)) * 96;
  return Integer(Round(std::clamp(px, 0.0, 1e6)));
}

}  // namespace

TSXCConverter::TSXCConverter() : TExcelWorkbook(this) {
  // A document that is never parsed still has its one, empty, table.
  AddSheet()->FShowHeaders = true;
}

TSXCConverter::~TSXCConverter() = default;

TExcelCell& TSXCConverter::GetCell(Integer Row, Integer Col) { return GetSheet(0)->GetCell(Row, Col); }

TOfficeObject* TSXCConverter::GetPart(Integer Index) {
  if (Index != 0) throw EListError(u"List index out of bounds (%d)", {Index});
  return GetSheet(0);
}

bool TSXCConverter::IsColHidden(Integer Col) const { return Table().IsColHidden(Col); }

bool TSXCConverter::IsColEmpty(Integer Col) const { return Table().IsColEmpty(Col); }

bool TSXCConverter::IsRowEmpty(Integer Row) const { return Table().IsRowEmpty(Row); }

THtXMLNode* TSXCConverter::StyleProperties(const String& Name) {
  if (!FAutoStyles) return nullptr;
  for (Integer i = 0; i < FAutoStyles->Count(); ++i) {
    THtXMLNode* s = FAutoStyles->Nodes(i);
    // The first style of that name decides. One without children gives null, like an unknown name,
    // and the callers then keep their defaults.
    if (s->Attr(u"style:name") == Name) return s->Count() > 0 ? s->Nodes(0) : nullptr;
  }
  return nullptr;
}

void TSXCConverter::Parse() {
  StartWorkbook();
  TExcelSheet* sheet = AddSheet();
  // The row numbers stand in the first column; columns the table does not
  // declare have the default width.
  sheet->FShowHeaders = true;
  sheet->FDefColWidth = 120;
  TOODocument::Parse();
  // A package without a body or table makes ReadTable return early; FinishWorkbook still runs and
  // the sheet stays empty.
  ReadTable(sheet);
  FinishWorkbook();
}

void TSXCConverter::ReadTable(TExcelSheet* Sheet) {
  FMainPart = LoadXMLPart(u"content.xml");
  FStylesPart = LoadXMLPart(u"styles.xml");
  FBody = FMainPart->NodebyName(u"office:body");
  FAutoStyles = FMainPart->NodebyName(u"office:automatic-styles");
  if (!FBody) return;
  THtXMLNode* table = nullptr;
  for (Integer i = 0; i < FBody->Count() && !table; ++i) {
    THtXMLNode* c = FBody->Nodes(i);
    // OpenDocument wraps its tables in office:spreadsheet, while the older format puts them
    // directly under the body. The lookup may set c to null, hence the test that follows.
    if (c->Tag() == u"office:spreadsheet") c = c->NodebyName(u"table:table");
    if (c && c->Tag() == u"table:table") table = c;
  }
  if (!table) return;
  const Integer n = table->Count();
  Integer i = 0;
  while (i < n - 1 && table->Nodes(i)->Tag() != u"table:table-column") ++i;
  while (i < n - 1 && table->Nodes(i)->Tag() == u"table:table-column") {
    THtXMLNode* col = table->Nodes(i);
    const Integer first = Integer(Sheet->FCols.size());
    // With 2 columns present and a repeat of 3, last is 2 + 3 - 1 = 4. A repeat of 0 or less puts
    // last below first, and no column is added. Int64 keeps a huge repeat from overflowing.
    Int64 last = first;
    if (col->HasAttribute(u"table:number-columns-repeated"))
      last = first + Int64(col->GetAttrI(u"table:number-columns-repeated")) - 1;
    // Columns beyond the largest sheet are not made.
    last = std::min<Int64>(last, kExcelMaxCols - 1);
    Integer width = 120;
    if (col->HasAttribute(u"table:style-name"))
      if (THtXMLNode* p = StyleProperties(col->Attr(u"table:style-name")))
        width = SXCInchLength(p->Attr(u"style:column-width"), width);
    if (last >= first) Sheet->GrowCols(Integer(last) + 1, Single(width));
    ++i;
  }
  for (Integer row = 0; i < n && row < kExcelMaxRows; ++i, ++row) ReadRow(table->Nodes(i), row);
}

void TSXCConverter::ReadRow(THtXMLNode* Row, Integer Index) {
  TExcelSheet* sheet = GetSheet(0);
  // This reference is used only ahead of the cell loop, because GetCell can grow the row vector
  // and move its elements.
  TExcelRow& record = sheet->Row(Index);
  if (Row->HasAttribute(u"table:style-name"))
    if (THtXMLNode* p = StyleProperties(Row->Attr(u"table:style-name")))
      if (p->Attr(u"style:use-optimal-row-height") != u"true")
        record.FHeight = Word(std::min(SXCInchLength(p->Attr(u"style:row-height"), 0) * 15, 65535));
  // Last column taken so far. The next child starts one further on, whatever its tag, so
  // covered-cell elements use up their columns too.
  Integer column = -1;
  for (Integer k = 0; k < Row->Count(); ++k) {
    THtXMLNode* cell = Row->Nodes(k);
    const Integer first = column + 1;
    if (first >= kExcelMaxCols) break;
    Int64 repeatedTo = first;
    if (cell->HasAttribute(u"table:number-columns-repeated"))
      repeatedTo = first + Int64(cell->GetAttrI(u"table:number-columns-repeated")) - 1;
    // The lower bound makes a repeat of 0 or less still count as one cell.
    column = Integer(std::clamp<Int64>(repeatedTo, first, kExcelMaxCols - 1));
    const String text = cell->XPathValue(u"text:p");
    Integer colSpan = 1;
    if (cell->HasAttribute(u"table:number-columns-spanned")) {
      // The upper bound is at least 1 because first was tested against kExcelMaxCols above. A span
      // of 3 at column 1 marks columns 2 and 3 as covered.
      colSpan = std::clamp(cell->GetAttrI(u"table:number-columns-spanned"), 1, kExcelMaxCols - first);
      GetCell(Index, first).FColSpan = Word(colSpan);
      for (Integer c = first + 1; c < first + colSpan; ++c) GetCell(Index, c).FCovered = true;
    }
    if (cell->HasAttribute(u"table:number-rows-spanned")) {
      const Integer rowSpan = std::clamp(cell->GetAttrI(u"table:number-rows-spanned"), 1, kExcelMaxRows - Index);
      GetCell(Index, first).FRowSpan = rowSpan;
      sheet->CheckRange(rowSpan, std::max(colSpan, 1));
      // Starts at 1 because the column-span branch has already covered the rest of the anchor's
      // own row.
      for (Integer r = 1; r < rowSpan; ++r)
        for (Integer c = first; c < first + std::max(colSpan, 1); ++c) GetCell(Index + r, c).FCovered = true;
    }
    for (Integer c = first; c <= column; ++c) {
      // Repeated cells repeat their text: each copy counts.
      sheet->SpendText(text);
      GetCell(Index, c).FText = text;
    }
  }
}
