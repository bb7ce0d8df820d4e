// The worksheet part of a SpreadsheetML package, streamed into the current sheet.
#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "core/numutils.h"
#include "core/saxparser.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "sheets/excelformats.h"
#include "shapes/xlsxdrawing.h"
#include "sheets/xlsxdocument.h"
#include "zip/zipfile.h"

namespace {

bool IsTrueFlag(const String& V) { return V == u"1" || V == u"true"; }

// Reads on to the end of the element whose start tag was the last event.
void SkipSheetElement(THtSAXXMLParser& P) {
  if (P.EventType() == seTagStart) P.SkipLevel();
}

// A stored value that General writes back unchanged: an optional "-", an
// integer without leading zeros and decimals without trailing zeros, at most 15
// digits in all, no exponent, not below 1e-9. Most cached values look so;
// they skip the conversion.
bool IsGeneralText(StringView T) {
  size_t i = 0;
  if (i < T.size() && T[i] == u'-') ++i;
  const size_t intStart = i;
  while (i < T.size() && T[i] >= u'0' && T[i] <= u'9') ++i;
  const size_t intDigits = i - intStart;
  if (intDigits == 0 || (intDigits > 1 && T[intStart] == u'0')) return false;
  if (i == T.size()) return intDigits <= 15 && !(intStart == 1 && T == u"-0");
  if (T[i] != u'.') return false;
  const size_t fracStart = ++i;
  while (i < T.size() && T[i] >= u'0' && T[i] <= u'9') ++i;
  const size_t fracDigits = i - fracStart;
  if (i != T.size() || fracDigits == 0 || T.back() == u'0') return false;
  // Significant digits: leading zeros of a value below 1 do not count.
  size_t lead = 0;
  if (T[intStart] == u'0')
    while (lead < fracDigits && T[fracStart + lead] == u'0') ++lead;
  const size_t significant = (T[intStart] == u'0' ? 0 : intDigits) + fracDigits - lead;
  return significant <= 15 && lead < 9;
}

}  // namespace

Integer TXLSXDocument::ColumnFromRef(StringView Ref) {
  Integer col = 0;
  size_t i = 0;
  for (; i < Ref.size() && Ref[i] >= u'A' && Ref[i] <= u'Z'; ++i)
    col = std::min(col * 26 + (Ref[i] - u'A' + 1), kExcelMaxCols);
  return i == 0 ? -1 : col - 1;
}

Integer TXLSXDocument::RowFromRef(StringView Ref) {
  size_t i = 0;
  while (i < Ref.size() && Ref[i] >= u'A' && Ref[i] <= u'Z') ++i;
  return std::clamp(StrToInt(Ref.substr(i)), 0, kExcelMaxRows) - 1;
}

bool TXLSXDocument::IsDigits(StringView Text) {
  for (Char c : Text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

TExcelCell& TXLSXDocument::CellAt(Integer Row, Integer Col) {
  TExcelSheet* s = FCurrentSheet;
  s->GrowCols(Col + 1, 64);
  return s->GetCell(Row, Col);
}

// The current sheet's cells as the drawing reader sees them. Anchors outside
// the sheet's limits are clamped to its last row or column.
class TXLSXSheetDrawing : public IXLSXDrawingSheet {
 public:
  explicit TXLSXSheetDrawing(TXLSXDocument* Document) : FDocument(Document) {}
  TXLSXCellOverlay CellAt(Integer Row, Integer Col) override {
    Row = std::clamp(Row, 0, kExcelMaxRows - 1);
    Col = std::clamp(Col, 0, kExcelMaxCols - 1);
    // The reader's cell first: it grows new columns to the reader's width.
    FDocument->CellAt(Row, Col);
    TExcelOverlay& o = FDocument->CurrentSheet()->Overlay(Row, Col);
    return {&o.FHTML, &o.FCols, &o.FRows};
  }
  // The report engine draws the chart; one that cannot be read leaves its cell
  // as it is rather than the workbook unread.
  String ChartToHTML(THtXMLNode* ChartSpace, Integer Width, Integer Height) override {
    try {
      return FDocument->ChartToHTML(ChartSpace, Width, Height);
    } catch (const Exception&) {
      return String();
    }
  }

 private:
  TXLSXDocument* FDocument;
};

void TXLSXDocument::ReadSheet(const String& PartName) {
  // Inflated as the parser reads it: a large sheet is never held whole.
  std::unique_ptr<TStream> stream = FZip->OpenEntry(PartName);
  THtSAXXMLParser p(stream.get(), heUTF8);
  std::unique_ptr<TOORelations> rels =
      LoadRelations(u"xl/worksheets/_rels/" + ExtractPartName(PartName) + u".rels", u"xl/worksheets/");
  TExcelSheet* sheet = FCurrentSheet;
  while (p.Next()) {
    if (p.EventType() != seTagStart) continue;
    const String& tag = p.Tag();
    if (tag == u"sheetView") {
      SkipSheetElement(p);
    } else if (tag == u"sheetFormatPr") {
      const Double h = ParseFloat(p.GetAttr(u"defaultrowheight")) * 96 / 72;
      sheet->FDefRowHeight = Integer(Round(std::clamp(h, 0.0, 32767.0)));
    } else if (tag == u"cols") {
      ReadCols(p);
    } else if (tag == u"sheetData") {
      ReadSheetData(p);
    } else if (tag == u"drawing") {
      if (!TextOnly && GetImagesEnabled()) {
        const String part = rels->GetFileName(p.GetAttr(u"r:id"));
        if (!part.empty()) {
          std::unique_ptr<THtXMLNode> tree = LoadXMLPart(part);
          TXLSXSheetDrawing target(this);
          ReadXLSXDrawing(this, target, tree.get(), ExtractPartName(part));
        }
      }
    } else if (tag == u"mergeCells") {
      if (TextOnly)
        SkipSheetElement(p);
      else
        ReadMergeCells(p);
    } else if (tag == u"dimension") {
      String ref = p.GetAttr(u"ref");
      const size_t colon = ref.find(u':');
      if (colon != String::npos) ref.erase(0, colon + 1);
      if (!ref.empty()) {
        const Integer col = ColumnFromRef(ref);
        // The row is read for its validity only: rows added for it would be cut
        // again when the data ends.
        RowFromRef(ref);
        if (col >= 0) sheet->GrowCols(col + 1, 0);
      }
    }
  }
}

void TXLSXDocument::ReadCols(THtSAXXMLParser& P) {
  if (P.EventType() != seTagStart) return;
  const Integer level = P.Level;
  while (P.Next() && P.Level >= level) {
    if (P.EventType() != seTagStart) continue;
    TExcelColRange r;
    r.FFirst = std::clamp(StrToIntDef(P.GetAttr(u"min"), 0), 0, kExcelMaxCols) - 1;
    r.FLast = std::clamp(StrToIntDef(P.GetAttr(u"max"), 0), 0, kExcelMaxCols) - 1;
    r.FWidth = Single(ParseFloat(P.GetAttr(u"width")) * 7);
    r.FHidden = IsTrueFlag(P.GetAttr(u"hidden"));
    r.FXF = StrToIntDef(P.GetAttr(u"style"), 0);
    FCurrentSheet->FColRanges.push_back(r);
  }
}

void TXLSXDocument::ReadSheetData(THtSAXXMLParser& P) {
  using namespace std::string_view_literals;
  TExcelSheet* sheet = FCurrentSheet;
  Integer maxRow = 0;
  // The row read last, hidden or not: a row without a number follows it.
  Integer lastRow = -1;
  if (P.EventType() == seTagStart) {
    const Integer level = P.Level;
    while (P.Next() && P.Level > level - 1) {
      if (P.EventType() != seTagStart) continue;
      if (P.Tag() == u"row") {
        const String& ref = P.GetAttr(u"r");
        const Integer row = ref.empty() ? (lastRow + 1 < kExcelMaxRows ? lastRow + 1 : -1)
                                        : std::clamp(StrToInt(ref), 0, kExcelMaxRows) - 1;
        if (row >= 0) lastRow = row;
        if (IsTrueFlag(P.GetAttr(u"hidden"))) {
          SkipSheetElement(P);
          continue;
        }
        if (row < 0) {
          // A row before the first one has no place in the sheet.
          SkipSheetElement(P);
          continue;
        }
        maxRow = std::max(maxRow, row);
        TExcelRow& rec = sheet->Row(row);
        if (IsTrueFlag(P.GetAttr(u"customheight"))) {
          const Double twips = ParseFloat(P.GetAttr(u"ht")) * 1440 / 72;
          rec.FHeight = Word(Round(std::clamp(twips, 0.0, 65535.0)));
        }
        // Rows are mostly as wide as the one before: one allocation instead of
        // one per doubling.
        if (rec.FCells.empty() && row > 0) {
          const TExcelRow* above = sheet->FindRow(row - 1);
          const size_t width = above ? above->FCells.size() : 0;
          if (width > rec.FCells.capacity()) {
            sheet->SpendBytes(Int64(width - rec.FCells.capacity()) * Int64(sizeof(TExcelCell)));
            rec.FCells.reserve(width);
          }
        }
        const Integer rowLevel = P.Level;
        Integer column = -1;
        if (P.EventType() == seTagStart)
          while (P.Next() && P.Level >= rowLevel)
            if (P.EventType() == seTagStart && P.Tag() == u"c"sv) ReadCell(P, row, column);
      }
      if (maxRow > MaxRows) {
        while (P.Level >= level && P.Next()) {
        }
        break;
      }
    }
  }
  sheet->SetRowCount(maxRow + 1);
}

void TXLSXDocument::ReadCell(THtSAXXMLParser& P, Integer Row, Integer& Column) {
  // Literals compared per cell as views: their length is known when compiled.
  using namespace std::string_view_literals;
  const String& ref = P.GetAttr(u"r");
  // Without a reference the cell follows the row's previous one.
  const Integer col = ref.empty() ? (Column + 1 < kExcelMaxCols ? Column + 1 : -1) : ColumnFromRef(ref);
  if (col < 0) {
    // A reference without a column has no place in the row.
    SkipSheetElement(P);
    return;
  }
  Column = col;
  TExcelCell& cell = CellAt(Row, col);
  Integer fmtId = 0;
  {
    const String& s = P.GetAttr(u"s");
    const Word xf = !s.empty() ? Word(StrToIntDef(s, 0)) : Word(FCurrentSheet->FCols[size_t(col)].FXF);
    if (!TextOnly) cell.FXF = xf;
    // Text-only mode too writes values as their cells show them (dates, percentages).
    if (xf != 0xFFFF) fmtId = XFNumFmtId(xf);
  }
  const String& t = P.GetAttr(u"t");
  // Read before the children: the attribute's text lives in the parser.
  const bool stringCell = t == u"s"sv || t == u"str"sv || t == u"inlineStr"sv;
  cell.FKind = ekGeneral;
  if (!t.empty()) {
    if (t[0] == u'b')
      cell.FKind = ekBoolean;
    else if (t[0] == u'e')
      cell.FKind = ekError;
    else if (t[0] == u'n')
      cell.FKind = ekNumber;
    else if (t == u"s"sv)
      cell.FKind = ekText;
  }
  String text;
  if (P.EventType() == seTagStart) {
    const Integer level = P.Level;
    while (P.Next() && P.Level >= level) {
      if (P.EventType() != seTagStart) continue;
      if (P.Tag() == u"v"sv) {
        if (!P.Next()) break;
        if (P.EventType() != seText) continue;
        if (cell.FKind != ekText) {
          text = P.Text();
        } else {
          const Integer index = StrToInt(P.Text());
          if (index >= 0 && index < Integer(FSST.size())) {
            // Kept for the next cell that uses it, in text-only mode too.
            text = FSST[size_t(index)].FText;
            cell.FIsHTML = FSST[size_t(index)].FRich;
          }
        }
      } else if (P.Tag() == u"is"sv) {
        bool rich = false;
        ReadRichText(P, text, rich);
        cell.FIsHTML = rich;
      }
    }
  }
  if (text.empty()) return;
  if (stringCell || cell.FIsHTML) {
    // Text stays text: only a code's text section ("@") shapes it.
    cell.FKind = ekText;
    if (fmtId != 0 && !cell.FIsHTML) text = ExcelFormatText(text, NumFmtCode(fmtId));
  } else if (cell.FKind == ekBoolean) {
    text = text == u"0" ? u"FALSE" : u"TRUE";
  } else if (cell.FKind == ekError) {
    // The error's text as stored.
  } else if (fmtId != 0) {
    text = FormatCellValue(text, fmtId);
    // A number is a number (or a date) under any code: its kind aligns it.
    const TExcelCellKind builtin = fmtId <= 70 ? BuiltinFormatKind(fmtId) : ekText;
    cell.FKind = builtin != ekText ? builtin : CustomFormatKind(fmtId);
  } else if (IsGeneralText(text)) {
    // The stored text is what General shows.
    cell.FKind = ekNumber;
    if (CellSettings.DecimalSeparator != u'.') std::replace(text.begin(), text.end(), u'.', CellSettings.DecimalSeparator);
  } else {
    Extended v;
    if (TryStrToFloat(text, v, ExcelDefaultFormatSettings()) && std::isfinite(v)) {
      text = ExcelGeneral(v, CellSettings);
      cell.FKind = ekNumber;
    }
  }
  FCurrentSheet->SpendText(text);
  if (Row > 0) {
    TExcelCell& above = CellAt(Row - 1, col);
    // CellAt may have grown the row above, never this row: the reference holds.
    if (above.FText == text)
      cell.FText = above.FText;
    else
      cell.FText = std::move(text);
  } else {
    cell.FText = std::move(text);
  }
}

void TXLSXDocument::ReadMergeCells(THtSAXXMLParser& P) {
  TExcelSheet* sheet = FCurrentSheet;
  sheet->ForEachRow([](Integer, TExcelRow& r) {
    r.ForEachCell([](Integer, TExcelCell& c) {
      c.FCovered = false;
      c.FColSpan = 0;
      c.FRowSpan = 0;
    });
  });
  if (P.EventType() != seTagStart) return;
  const Integer level = P.Level;
  while (P.Next() && P.Level >= level) {
    if (P.EventType() != seTagStart || P.Tag() != u"mergeCell") continue;
    const String ref = P.GetAttr(u"ref");
    const size_t colon = ref.find(u':');
    const StringView first = StringView(ref).substr(0, colon);
    const StringView second = colon == String::npos ? StringView() : StringView(ref).substr(colon + 1);
    const Integer c1 = ColumnFromRef(first), r1 = RowFromRef(first);
    const Integer c2 = ColumnFromRef(second);
    Integer r2 = RowFromRef(second);
    // Ranges that start before the sheet or run backwards cover nothing.
    if (c1 < 0 || r1 < 0 || c2 < c1) continue;
    const TExcelRow* top = sheet->FindRow(r1);
    if (!top || c1 >= top->CellCount()) continue;
    r2 = std::min(r2, sheet->RowCount() - 1);
    if (r2 < r1) continue;
    sheet->CheckRange(r2 - r1 + 1, c2 - c1 + 1);
    TExcelCell& topLeft = sheet->GetCell(r1, c1);
    topLeft.FColSpan = Word(c2 - c1 + 1);
    topLeft.FRowSpan = r2 - r1 + 1;
    // Cells made for the range carry XF 0, not "none".
    for (Integer r = r1; r <= r2; ++r) {
      sheet->GetCell(r, c2, 0);
      for (Integer c = c1; c <= c2; ++c)
        if (r != r1 || c != c1) sheet->GetCell(r, c, 0).FCovered = true;
    }
  }
}
