#include "sheets/excelsheet.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "convert/activecontent.h"
#include "convert/officeutils.h"
#include "core/decimaltext.h"
#include "core/faststring.h"
#include "core/htmlnode.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(TExcelSheet)

namespace {

// The ASCII units that the escaper leaves as they are.
constexpr struct TPlainSheetUnits {
  bool Plain[127] = {};
  constexpr TPlainSheetUnits() {
    for (int c = 9; c < 127; ++c) Plain[c] = c != '&' && c != '<' && c != '>';
  }
} kPlainSheetUnits;

// Text that the escaper returns unchanged (ASCII without markup characters): most
// cells are numbers or plain words, and skip a copy.
bool IsPlainSheetText(const String& S) {
  const Char* p = S.data();
  const Char* e = p + S.size();
  for (; p < e; ++p)
    if (*p > 126 || !kPlainSheetUnits.Plain[*p]) return false;
  return true;
}

// What the sheet writer writes into: a pass through TSheetHTMLLength measures
// the HTML, then TSheetHTMLText writes it into a text of exactly that length. A
// large table is then built in place once, not in chunks copied into a second
// text of the same size.
class TSheetHTMLLength {
 public:
  explicit TSheetHTMLLength(Int64 ALimit) : Limit(ALimit) {}
  Int64 Length = 0;
  // Past the limit the measure stops at once: a huge table of empty cells is
  // never walked to its end.
  Int64 Limit;
  TSheetHTMLLength& Add(StringView S) {
    Length += Int64(S.size());
    if (Length > Limit) Exceeded();
    return *this;
  }
  // A literal's length is known here: StringView would count its units at run
  // time, a few for every cell.
  template <size_t N>
  TSheetHTMLLength& Add(const Char (&S)[N]) {
    return Add(StringView(S, N - 1));
  }
  TSheetHTMLLength& AddChar(Char) {
    ++Length;
    return *this;
  }
  TSheetHTMLLength& AddInt(Int64 V) {
    char buf[24];
    Length += IntToChars(V, buf);
    return *this;
  }
  TSheetHTMLLength& AddDecimal(Extended V, Integer Digits) {
    char buf[kDecimalTextMax];
    Length += DecimalToChars(V, Digits, buf);
    return *this;
  }
  [[noreturn, gnu::noinline]] void Exceeded() const { ExcelBudgetExceeded(Limit * Int64(sizeof(Char))); }
};

class TSheetHTMLText {
 public:
  // Writes over S, which holds the measured length; Finish cuts it to what was
  // written.
  explicit TSheetHTMLText(String& S) : FText(S), FAt(S.data()), FEnd(S.data() + S.size()) {}
  TSheetHTMLText& Add(StringView S) { return Put(S.data(), S.size()); }
  template <size_t N>
  TSheetHTMLText& Add(const Char (&S)[N]) {
    return Put(S, N - 1);
  }
  TSheetHTMLText& AddChar(Char C) { return Put(&C, 1); }
  TSheetHTMLText& AddInt(Int64 V) {
    char buf[24];
    return PutASCII(buf, IntToChars(V, buf));
  }
  TSheetHTMLText& AddDecimal(Extended V, Integer Digits) {
    char buf[kDecimalTextMax];
    return PutASCII(buf, DecimalToChars(V, Digits, buf));
  }
  void Finish() { FText.resize(size_t(FAt - FText.data())); }

 private:
  String& FText;
  Char* FAt;
  Char* FEnd;
  TSheetHTMLText& Put(const Char* P, size_t N) {
    if (size_t(FEnd - FAt) < N) Grow(N);
    std::memcpy(FAt, P, N * sizeof(Char));
    FAt += N;
    return *this;
  }
  TSheetHTMLText& PutASCII(const char* P, Integer N) {
    if (FEnd - FAt < N) Grow(size_t(N));
    for (Integer i = 0; i < N; ++i) FAt[i] = Char(P[i]);
    FAt += N;
    return *this;
  }
  // Only when the measure was short: the text stays right, it just moves.
  [[gnu::noinline]] void Grow(size_t N) {
    const size_t at = size_t(FAt - FText.data());
    FText.resize(std::max(FText.size() * 2, at + N));
    FAt = FText.data() + at;
    FEnd = FText.data() + FText.size();
  }
};

// The sheets' texts, each in its part block, after the style block when CSS is
// not empty.
template <class TSink>
void WriteSheetsHTML(TSink& S, const THtObjectList& Sheets, const std::vector<std::pair<Integer, Integer>>& Extents,
                     const String& CSS) {
  if (!CSS.empty()) S.Add(u"<style>").Add(StyleElementText(CSS)).Add(u"</style>");
  for (Integer i = 0; i < Sheets.Count(); ++i) {
    S.Add(u"<div class=\"part sheet\">");
    const auto& e = Extents[size_t(i)];
    static_cast<const TExcelSheet*>(Sheets.Items(i))->WriteHTMLTo(S, e.first, e.second);
    S.Add(u"</div>");
  }
}

// A text of exactly the length that Write measures, then written by it.
template <class FWrite>
String SheetHTMLInPlace(Int64 MaxOutput, FWrite&& Write) {
  TSheetHTMLLength length(MaxOutput);
  Write(length);
  // Texts are limited to 32-bit lengths, as the chunked builder's are.
  if (length.Length > std::numeric_limits<Integer>::max()) throw EOutOfMemory();
  String s(size_t(length.Length), u'\0');
  TSheetHTMLText text(s);
  Write(text);
  text.Finish();
  return s;
}

}  // namespace

void ExcelBudgetExceeded(Int64 Bytes) {
  throw EHtOfficeException(u"Workbook needs more than %d MB", {Bytes >> 20});
}

void TExcelSheet::SpendBytes(Int64 Bytes) {
  FBytesUsed += Bytes;
  if (FBytesUsed > FMaxBytes) ExcelBudgetExceeded(FMaxBytes);
}

namespace {

// Resizes V to Count, counting the storage it adds (its capacity, which may
// grow ahead of the size) against the sheet's budget first.
template <class T, class... TFill>
void GrowCounted(TExcelSheet& Sheet, std::vector<T>& V, size_t Count, const TFill&... Fill) {
  if (Count > V.capacity()) {
    const size_t grown = std::max(Count, std::min(V.capacity() * 2, V.max_size()));
    Sheet.SpendBytes(Int64(grown - V.capacity()) * Int64(sizeof(T)));
    V.reserve(grown);
  }
  V.resize(Count, Fill...);
}

}  // namespace

void TExcelSheet::GrowRows(Integer Count) {
  if (Count <= Integer(FRows.size())) return;
  GrowCounted(*this, FRows, size_t(Count));
}

void TExcelSheet::GrowCells(TExcelRow& Row, Integer Count) {
  if (Count <= Integer(Row.FCells.size())) return;
  GrowCounted(*this, Row.FCells, size_t(Count));
}

void TExcelSheet::GrowCols(Integer Count, Single Width) {
  if (Count <= Integer(FCols.size())) return;
  TExcelCol c;
  c.FWidth = Width;
  GrowCounted(*this, FCols, size_t(Count), c);
}

Int64 TExcelSheet::UsedCells() const {
  Int64 n = 0;
  for (const TExcelRow& r : FRows)
    for (const TExcelCell& c : r.FCells)
      if (!c.FText.empty() || c.FXF != 0xFFFF || c.FColSpan > 1 || c.FRowSpan > 1 || c.FOverlaid) ++n;
  return n;
}

TExcelCell& TExcelSheet::GetCell(Integer ARow, Integer ACol) {
  GrowRows(ARow + 1);
  GrowCells(FRows[size_t(ARow)], ACol + 1);
  GrowCols(ACol + 1, Single(FDefColWidth));
  return FRows[size_t(ARow)].FCells[size_t(ACol)];
}

TExcelOverlay& TExcelSheet::Overlay(Integer ARow, Integer ACol) {
  GetCell(ARow, ACol).FOverlaid = true;
  return FOverlays[{ARow, ACol}];
}

const TExcelOverlay* TExcelSheet::FindOverlay(Integer ARow, Integer ACol) const {
  const auto it = FOverlays.find({ARow, ACol});
  return it == FOverlays.end() || it->second.FHTML.empty() ? nullptr : &it->second;
}

Single TExcelSheet::ColumnsWidth(Integer First, Integer Last) const {
  Single w = 0;
  const Integer last = std::min(Last, Integer(FCols.size()) - 1);
  for (Integer i = std::max(First, 0); i <= last; ++i) w += FCols[size_t(i)].FWidth;
  return w;
}

void TExcelSheet::ApplyColRanges() {
  for (const TExcelColRange& r : FColRanges) {
    const Integer last = std::min(r.FLast, Integer(FCols.size()) - 1);
    for (Integer i = std::max(r.FFirst, 0); i <= last; ++i) {
      TExcelCol& c = FCols[size_t(i)];
      c.FWidth = r.FWidth;
      c.FHidden = r.FHidden;
      c.FXF = r.FXF;
    }
  }
}

bool TExcelSheet::IsColHidden(Integer Col) const {
  return Col >= 0 && Col < Integer(FCols.size()) && FCols[size_t(Col)].FHidden;
}

bool TExcelSheet::IsColEmpty(Integer Col) const {
  for (Integer i = 0; i < Integer(FRows.size()); ++i) {
    const TExcelRow& r = FRows[size_t(i)];
    const Integer n = Integer(r.FCells.size());
    if (Col < n) {
      const TExcelCell& c = r.FCells[size_t(Col)];
      if (!c.FText.empty() || c.FCovered || FindOverlay(i, Col, c)) return false;
    }
    for (Integer d = 0; d < std::min(Col, n); ++d) {
      const TExcelOverlay* o = FindOverlay(i, d, r.FCells[size_t(d)]);
      if (o && d + o->FCols >= Col) return false;
    }
  }
  return true;
}

bool TExcelSheet::IsRowEmpty(Integer Row) const {
  for (size_t j = 0; j < FRows[size_t(Row)].FCells.size(); ++j) {
    const TExcelCell& c = FRows[size_t(Row)].FCells[j];
    if (IsColHidden(Integer(j))) continue;
    if (!IsBlank(c.FText) || FindOverlay(Row, Integer(j), c)) return false;
  }
  return true;
}

Integer TExcelSheet::RowHeightPx(const TExcelRow& Row) { return TwipsToPixels(Row.FHeight); }

void TExcelSheet::SetRowHeightPx(TExcelRow& Row, Integer Pixels) { Row.FHeight = Word(Pixels * 15); }

String TExcelSheet::HTMLToText(const String& Html) {
  THtmlNode node;
  node.Parse(Html);
  return node.GetInnerText();
}

Integer TExcelSheet::LastColumn() const {
  Integer last = -1;
  for (const TExcelRow& r : FRows) last = std::max(last, Integer(r.FCells.size()) - 1);
  last = std::min(last, Integer(FCols.size()) - 1);
  if (last <= 0) return last;
  // The columns that IsColEmpty calls non-empty, found in one pass: stepping
  // back column by column with it would be quadratic on wide sheets.
  std::vector<bool> used(size_t(last) + 1, false);
  for (Integer i = 0; i < Integer(FRows.size()); ++i) {
    const TExcelRow& r = FRows[size_t(i)];
    const Integer n = std::min(Integer(r.FCells.size()), last + 1);
    for (Integer j = 0; j < Integer(r.FCells.size()); ++j) {
      const TExcelCell& c = r.FCells[size_t(j)];
      const TExcelOverlay* o = FindOverlay(i, j, c);
      if (j < n && (!c.FText.empty() || c.FCovered || o)) used[size_t(j)] = true;
      if (o)
        for (Integer k = j + 1; k <= std::min(j + Integer(o->FCols), last); ++k) used[size_t(k)] = true;
    }
  }
  while (last > 0 && !used[size_t(last)]) --last;
  return last;
}

Integer TExcelSheet::LastHTMLRow() const {
  Integer last = Integer(FRows.size()) - 1;
  while (last > 1000 && IsRowEmpty(last)) --last;
  return std::min(Integer(FRows.size()) - 1, last + 1);
}

Integer TExcelSheet::LastTextRow() const {
  Integer last = Integer(FRows.size()) - 1;
  while (last > 0 && IsRowEmpty(last)) --last;
  return last;
}

String TExcelSheet::GetHTML() {
  const Integer lastCol = LastColumn(), lastRow = LastHTMLRow();
  return SheetHTMLInPlace(FMaxOutput, [&](auto& s) { WriteHTMLTo(s, lastCol, lastRow); });
}

void TExcelSheet::WriteHTML(TFastString& s) { WriteHTMLTo(s, LastColumn(), LastHTMLRow()); }

template <class TSink>
void TExcelSheet::WriteHTMLTo(TSink& s, Integer lastCol, Integer lastRow) const {
  if (FDefRowHeight != 0)
    s.Add(u"<style> #sheet").AddInt(FIndex).Add(u" tr {height:").AddInt(FDefRowHeight).Add(u"px}</style>");
  if (!FPageSize.empty()) s.Add(u"<doc-section size=\"").Add(FPageSize).Add(u"\"></doc-section>");
  // The name comes from the file: escaped, it can carry no markup.
  if (!FName.empty()) s.Add(u"<h2 class=\"sheetname\">").Add(EncodeHTMLText(FName)).Add(u"</h2>");
  s.Add(u"<table class=\"sheettable\" id=\"sheet")
      .AddInt(FIndex)
      .Add(u"\" style=\"border-collapse: collapse; table-layout: fixed;");
  Single total = 0;
  for (Integer j = 0; j <= lastCol; ++j) total += FCols[size_t(j)].FWidth;
  if (total > 1.0f) s.Add(u"width:").AddDecimal(total, 2).Add(u"px;");
  s.AddChar(u'"');
  if (FShowHeaders) s.Add(u" border=\"1\" bordercolor=\"#eee\"");
  s.Add(u"><colgroup>");
  if (FShowHeaders) s.Add(u"<col width=\"50\"/>");
  for (Integer j = 0; j <= lastCol; ++j) {
    const TExcelCol& c = FCols[size_t(j)];
    if (c.FHidden) continue;
    if (c.FWidth != 0)
      s.Add(u"<col width=\"").AddInt(Integer(Round(c.FWidth))).Add(u"\"/>");
    else
      s.Add(u"<col/>");
  }
  s.Add(u"</colgroup>");
  for (Integer i = 0; i <= lastRow; ++i) {
    const TExcelRow& row = FRows[size_t(i)];
    s.Add(u"<tr ");
    const Integer h = RowHeightPx(row);
    if (h != 0) {
      if (FDefRowHeight > h)
        s.Add(u"style=\"min-height:0px;height:").AddInt(h).Add(u"px\"");
      else if (h != FDefRowHeight)
        s.Add(u"style=\"height:").AddInt(h).Add(u"px\"");
    }
    s.Add(u">\r\n");
    if (FShowHeaders) s.Add(u"<td style=\"font-size: 10px; color: gray\">").AddInt(i + 1).Add(u"</td>");
    const Integer count = Integer(row.FCells.size());
    const Integer upto = std::min(lastCol, count - 1);
    for (Integer j = 0; j <= upto; ++j) {
      const TExcelCell& c = row.FCells[size_t(j)];
      if (IsColHidden(j) || c.FCovered) continue;
      s.Add(u"<td class=\"x").AddInt(c.FXF == 0xFFFF ? RowXF(row) : Integer(c.FXF));
      if (c.FColSpan > 1 && j + Integer(c.FColSpan) - 1 < count)
        s.Add(u" x").AddInt(Integer(row.FCells[size_t(j + c.FColSpan - 1)].FXF));
      // Numbers, dates and times align right, text left, as spreadsheets show
      // cells without an alignment of their own.
      const bool right = c.FKind == ekNumber || c.FKind == ekDate || c.FKind == ekTime || c.FKind == ekDateTime;
      if (j == count - 1 || row.FCells[size_t(j + 1)].FText.empty() || FindOverlay(i, j, c)) {
        s.Add(u" xp");
        if (right) s.AddChar(u'r');
      } else if (right) {
        s.Add(u" xr");
      }
      s.AddChar(u'"');
      if (c.FRowSpan > 1) s.Add(u" rowspan=\"").AddInt(c.FRowSpan).AddChar(u'"');
      if (c.FColSpan > 1) s.Add(u" colspan=\"").AddInt(c.FColSpan).AddChar(u'"');
      s.AddChar(u'>');
      for (Integer k = j; k <= upto; ++k) {
        const TExcelCell& oc = row.FCells[size_t(k)];
        if (k > j && !oc.FCovered && !IsColHidden(k)) break;
        const TExcelOverlay* o = FindOverlay(i, k, oc);
        if (!o) continue;
        const Integer width = Integer(Round(ColumnsWidth(k, k + Integer(o->FCols) - 1)));
        Integer height = 0;
        const Integer rows = std::min(Integer(o->FRows) - 1, Integer(FRows.size()) - i - 1);
        for (Integer r = i; r <= i + rows; ++r) height += std::max(16, RowHeightPx(FRows[size_t(r)]));
        const Integer left = k == j ? 0 : Integer(Round(ColumnsWidth(j, k - 1)));
        s.Add(u"<div style=\"position:absolute;width:")
            .AddInt(width)
            .Add(u"px;height:")
            .AddInt(height)
            .Add(u"px;left:")
            .AddInt(left)
            .Add(u"px;top:0px;\">")
            .Add(o->FHTML)
            .Add(u"</div>");
      }
      if (c.FIsHTML || IsPlainSheetText(c.FText))
        s.Add(c.FText);
      else
        s.Add(EncodeHTMLText(c.FText));
      s.Add(u"</td>");
    }
    for (Integer j = std::max(count, 0); j <= lastCol; ++j)
      if (!FCols[size_t(j)].FHidden) s.Add(u"<td class=\"x").AddInt(FCols[size_t(j)].FXF).Add(u"\"></td>");
    s.Add(u"</tr>\r\n");
  }
  s.Add(u"</table>");
}

String TExcelSheet::GetText(const THtTextCallback& OnText) {
  const Integer lastCol = LastColumn();
  const Integer lastRow = LastTextRow();
  TFastString s(131072);
  if (lastRow == 0 && IsRowEmpty(0)) return String();
  // A row a line, its shown cells separated by tabs (as a tab-separated table);
  // the texts of drawings anchored in a cell go before the cell's own.
  for (Integer i = 0; i <= lastRow; ++i) {
    const TExcelRow& row = FRows[size_t(i)];
    const Integer upto = std::min(lastCol, Integer(row.FCells.size()) - 1);
    bool first = true;
    for (Integer j = 0; j <= upto; ++j) {
      const TExcelCell& c = row.FCells[size_t(j)];
      if (IsColHidden(j) || c.FCovered) continue;
      if (!first) s.AddChar(u'\t');
      first = false;
      // Drawing texts, then the cell's, go straight into the text: a field
      // built apart would copy every cell's text once more.
      bool field = false;  // a drawing text is written
      for (Integer k = j; k <= upto; ++k) {
        const TExcelCell& oc = row.FCells[size_t(k)];
        if (k > j && !oc.FCovered && !IsColHidden(k)) break;
        if (const TExcelOverlay* o = FindOverlay(i, k, oc)) {
          const String t = HTMLToText(o->FHTML);
          if (field) s.AddChar(u' ');
          s.Add(t);
          field = field || !t.empty();
        }
      }
      if (c.FIsHTML) {
        const String t = HTMLToText(c.FText);
        if (field && !t.empty()) s.AddChar(u' ');
        s.Add(t);
      } else {
        if (field && !c.FText.empty()) s.AddChar(u' ');
        s.Add(c.FText);
      }
    }
    s.AddChar(u'\n');
    if (OnText && !OnText(this, s)) break;
  }
  return s.AsString();
}

String SheetsHTML(const THtObjectList& Sheets, Int64 MaxOutput, const String& CSS) {
  std::vector<std::pair<Integer, Integer>> extents;
  extents.reserve(size_t(Sheets.Count()));
  for (Integer i = 0; i < Sheets.Count(); ++i) {
    const auto* s = static_cast<const TExcelSheet*>(Sheets.Items(i));
    extents.emplace_back(s->LastColumn(), s->LastHTMLRow());
  }
  return SheetHTMLInPlace(MaxOutput, [&](auto& s) { WriteSheetsHTML(s, Sheets, extents, CSS); });
}
