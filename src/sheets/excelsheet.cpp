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
  // Inline throughout: a row writer that calls out for each piece of a cell
  // spends a third more.
  [[gnu::always_inline]] TSheetHTMLText& Add(StringView S) { return Put(S.data(), S.size()); }
  template <size_t N>
  [[gnu::always_inline]] TSheetHTMLText& Add(const Char (&S)[N]) {
    return Put(S, N - 1);
  }
  [[gnu::always_inline]] TSheetHTMLText& AddChar(Char C) { return Put(&C, 1); }
  [[gnu::always_inline]] TSheetHTMLText& AddInt(Int64 V) {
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
  [[gnu::always_inline]] TSheetHTMLText& Put(const Char* P, size_t N) {
    if (size_t(FEnd - FAt) < N) Grow(N);
    std::memcpy(FAt, P, N * sizeof(Char));
    FAt += N;
    return *this;
  }
  [[gnu::always_inline]] TSheetHTMLText& PutASCII(const char* P, Integer N) {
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

void TExcelSheet::CheckRange(Int64 Rows, Int64 Cols) const {
  if (Rows > 0 && Cols > 0 && Rows * Cols > (FMaxBytes - FBytesUsed) / Int64(sizeof(TExcelCell)))
    ExcelBudgetExceeded(FMaxBytes);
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

namespace {

// Indexes up to twice the entries held, plus this, go to the dense part of a
// row or of the rows: honest sheets fill theirs in order and never reach the
// far part, and a run of far entries (a merged range) turns dense once it is
// half of its extent.
constexpr Integer kExcelDenseCells = 64;
constexpr Integer kExcelDenseRows = 1024;
// The memory of a map entry beside its value.
constexpr Int64 kExcelMapEntry = 48;

// The far entries of the rows, and of a row's cells (made with the first).
using TFarRows = std::pmr::map<Integer, TExcelRow>;
using TFarCells = std::unique_ptr<std::pmr::map<Integer, TExcelCell>>;
TFarRows& FarMap(TExcelSheet&, TFarRows& Far) { return Far; }
std::pmr::map<Integer, TExcelCell>& FarMap(TExcelSheet& Sheet, TFarCells& Far) {
  if (!Far) Far = std::make_unique<std::pmr::map<Integer, TExcelCell>>(&Sheet.FFarMemory);
  return *Far;
}
Integer FarCount(const TFarRows& Far) { return Integer(Far.size()); }
Integer FarCount(const TFarCells& Far) { return Far ? Integer(Far->size()) : 0; }

// The entry of Index in a dense vector and the map of the entries far beyond
// it: the vector grows (and takes over the map's entries it reaches) while
// Index lies near enough, else the entry goes to the map. Made is called on
// each new entry.
template <class T, class TFar, class FMade>
T& SparseEntry(TExcelSheet& Sheet, std::vector<T>& Dense, TFar& Far, Integer Index, Integer Near, FMade&& Made) {
  const Integer size = Integer(Dense.size());
  if (Index < size) return Dense[size_t(Index)];
  const Integer far = FarCount(Far);
  if (Index >= 2 * (size + far) + Near) {
    auto& entries = FarMap(Sheet, Far);
    const auto it = entries.find(Index);
    if (it != entries.end()) return it->second;
    Sheet.SpendBytes(Int64(sizeof(T)) + kExcelMapEntry);
    T& entry = entries.try_emplace(Index).first->second;
    Made(entry);
    return entry;
  }
  GrowCounted(Sheet, Dense, size_t(Index) + 1);
  for (size_t k = size_t(size); k < Dense.size(); ++k) Made(Dense[k]);
  if (far > 0) {
    auto& entries = FarMap(Sheet, Far);
    while (!entries.empty() && entries.begin()->first <= Index) {
      Dense[size_t(entries.begin()->first)] = std::move(entries.begin()->second);
      entries.erase(entries.begin());
    }
  }
  return Dense[size_t(Index)];
}

}  // namespace

const TExcelCell* TExcelRow::FindFarCell(Integer Col) const {
  const auto it = FFarCells->find(Col);
  return it == FFarCells->end() ? nullptr : &it->second;
}

TExcelRow& TExcelSheet::Row(Integer ARow) {
  return SparseEntry(*this, FRows, FFarRows, ARow, kExcelDenseRows, [](TExcelRow&) {});
}

void TExcelSheet::SetRowCount(Integer Count) {
  FFarRows.erase(FFarRows.lower_bound(Count), FFarRows.end());
  if (Count < Integer(FRows.size())) FRows.resize(size_t(std::max(Count, 0)));
  if (Count > RowCount()) Row(Count - 1);
}

void TExcelSheet::GrowCols(Integer Count, Single Width) {
  if (Count <= Integer(FCols.size())) return;
  TExcelCol c;
  c.FWidth = Width;
  GrowCounted(*this, FCols, size_t(Count), c);
}

[[gnu::flatten]] Int64 TExcelSheet::UsedCells() const {
  Int64 n = 0;
  ForEachRow([&](Integer, const TExcelRow& r) {
    r.ForEachCell([&](Integer, const TExcelCell& c) {
      if (!c.FText.empty() || c.FXF != 0xFFFF || c.FColSpan > 1 || c.FRowSpan > 1 || c.FOverlaid) ++n;
    });
  });
  return n;
}

TExcelCell& TExcelSheet::MakeCell(Integer ARow, Integer ACol, Word MadeXF) {
  TExcelRow& row = Row(ARow);
  GrowCols(ACol + 1, Single(FDefColWidth));
  return SparseEntry(*this, row.FCells, row.FFarCells, ACol, kExcelDenseCells,
                     [MadeXF](TExcelCell& Made) { Made.FXF = MadeXF; });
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
  bool empty = true;
  ForEachRow([&](Integer i, const TExcelRow& r) {
    if (const TExcelCell* c = r.FindCell(Col); empty && c)
      if (!c->FText.empty() || c->FCovered || FindOverlay(i, Col, *c)) empty = false;
  });
  if (!empty) return false;
  // A drawing anchored in a column before it may reach it.
  for (const auto& [at, o] : FOverlays) {
    if (at.second >= Col || o.FHTML.empty() || at.second + Integer(o.FCols) < Col) continue;
    const TExcelRow* r = FindRow(at.first);
    const TExcelCell* c = r ? r->FindCell(at.second) : nullptr;
    if (c && c->FOverlaid) return false;
  }
  return true;
}

bool TExcelSheet::IsRowEmpty(Integer Row) const {
  const TExcelRow* r = FindRow(Row);
  bool empty = true;
  if (r)
    r->ForEachCell([&](Integer j, const TExcelCell& c) {
      if (empty && !IsColHidden(j) && (!IsBlank(c.FText) || FindOverlay(Row, j, c))) empty = false;
    });
  return empty;
}

Integer TExcelSheet::RowHeightPx(const TExcelRow& Row) { return TwipsToPixels(Row.FHeight); }

void TExcelSheet::SetRowHeightPx(TExcelRow& Row, Integer Pixels) { Row.FHeight = Word(Pixels * 15); }

String TExcelSheet::HTMLToText(const String& Html) {
  THtmlNode node;
  node.Parse(Html);
  return node.GetInnerText();
}

// Flattened: the walks over every cell stay as tight as loops over arrays.
[[gnu::flatten]] Integer TExcelSheet::LastColumn() const {
  Integer last = -1;
  ForEachRow([&](Integer, const TExcelRow& r) { last = std::max(last, r.CellCount() - 1); });
  last = std::min(last, Integer(FCols.size()) - 1);
  if (last <= 0) return last;
  // The columns that IsColEmpty calls non-empty, found in one pass: stepping
  // back column by column with it would be quadratic on wide sheets.
  std::vector<bool> used(size_t(last) + 1, false);
  ForEachRow([&](Integer i, const TExcelRow& r) {
    const Integer n = std::min(r.CellCount(), last + 1);
    r.ForEachCell([&](Integer j, const TExcelCell& c) {
      const TExcelOverlay* o = FindOverlay(i, j, c);
      if (j < n && (!c.FText.empty() || c.FCovered || o)) used[size_t(j)] = true;
      if (o)
        for (Integer k = j + 1; k <= std::min(j + Integer(o->FCols), last); ++k) used[size_t(k)] = true;
    });
  });
  while (last > 0 && !used[size_t(last)]) --last;
  return last;
}

Integer TExcelSheet::LastRowAbove(Integer Floor) const {
  Integer last = RowCount() - 1;
  while (last > Floor) {
    if (FindRow(last)) {
      if (!IsRowEmpty(last)) break;
      --last;
      continue;
    }
    // Rows the sheet does not hold are empty: on to the one before them.
    Integer before = Integer(FRows.size()) - 1;
    const auto it = FFarRows.lower_bound(last);
    if (it != FFarRows.begin()) before = std::max(before, std::prev(it)->first);
    last = std::max(before, Floor);
  }
  return last;
}

Integer TExcelSheet::LastHTMLRow() const { return std::min(RowCount() - 1, LastRowAbove(1000) + 1); }

Integer TExcelSheet::LastTextRow() const { return LastRowAbove(0); }

std::vector<Integer> TExcelSheet::VisibleColumns(Integer LastCol) const {
  std::vector<Integer> visible(size_t(std::max(LastCol, -1)) + 2, 0);
  for (Integer j = 0; j <= LastCol; ++j) visible[size_t(j) + 1] = visible[size_t(j)] + (IsColHidden(j) ? 0 : 1);
  return visible;
}

namespace {

// A cell that writes as a column without one does (FXF none or the row's).
bool IsEmptySheetCell(const TExcelCell& C, Word RowXF) {
  return C.FText.empty() && (C.FXF == 0xFFFF || C.FXF == RowXF) && !C.FCovered && C.FColSpan <= 1 &&
         C.FRowSpan <= 1 && !C.FOverlaid && (C.FKind == ekText || C.FKind == ekBoolean || C.FKind == ekError ||
                                             C.FKind == ekGeneral);
}

// Count empty cells of class XF, with "xp" when Plain: one cell spanning them
// when they are many.
template <class TSink>
void WriteEmptySheetCells(TSink& S, Integer XF, bool Plain, Integer Count) {
  if (Count >= kExcelSpanMin) {
    S.Add(u"<td class=\"x").AddInt(XF).Add(Plain ? u" xp\" colspan=\"" : u"\" colspan=\"").AddInt(Count).Add(u"\"></td>");
    return;
  }
  for (Integer k = 0; k < Count; ++k) S.Add(u"<td class=\"x").AddInt(XF).Add(Plain ? u" xp\"></td>" : u"\"></td>");
}

}  // namespace

Integer TExcelSheet::EmptyStretchEnd(const TExcelRow& Row, Integer Col, Integer Upto) const {
  const Integer dense = Integer(Row.FCells.size());
  const Word rowXF = Word(RowXF(Row));
  Integer e = Col;
  while (e < Upto) {
    const Integer next = e + 1;
    if (next < dense) {
      if (!IsEmptySheetCell(Row.FCells[size_t(next)], rowXF)) break;
      e = next;
      continue;
    }
    // Past the dense cells: the columns up to the next far cell hold none.
    if (!Row.FFarCells) return Upto;
    const auto it = Row.FFarCells->lower_bound(next);
    if (it == Row.FFarCells->end()) return Upto;
    if (it->first > next) {
      e = std::min(it->first - 1, Upto);
      continue;
    }
    if (!IsEmptySheetCell(it->second, rowXF)) break;
    e = next;
  }
  return e;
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
  const std::vector<Integer> visible = VisibleColumns(lastCol);
  // Runs of visible columns with one XF (hidden ones inside a run are passed
  // over): the tail of a row after its last cell is written by them.
  std::vector<TExcelColRange> colXFs;
  for (Integer j = 0; j <= lastCol; ++j) {
    const TExcelCol& c = FCols[size_t(j)];
    if (c.FHidden) continue;
    if (!colXFs.empty() && colXFs.back().FXF == c.FXF) {
      colXFs.back().FLast = j;
    } else {
      TExcelColRange r;
      r.FFirst = r.FLast = j;
      r.FXF = c.FXF;
      colXFs.push_back(r);
    }
  }
  static const TExcelRow kNoRow;
  for (Integer i = 0; i <= lastRow;) {
    const TExcelRow* row = FindRow(i);
    if (row && row->CellCount() > 0) {
      WriteRowHTML(s, i, *row, RowHeightPx(*row), lastCol, visible, colXFs);
      ++i;
      continue;
    }
    // Rows without cells of one height: a long stretch of them is written as
    // one row as high as all of them.
    const Integer h = row ? RowHeightPx(*row) : 0;
    Integer e = i;
    while (e < lastRow) {
      const TExcelRow* next = FindRow(e + 1);
      if (!next) {
        if (h != 0) break;
        // Rows the sheet does not hold, up to the next one it does.
        const auto it = FFarRows.upper_bound(e + 1);
        e = it == FFarRows.end() ? lastRow : std::min(it->first - 1, lastRow);
        continue;
      }
      if (next->CellCount() > 0 || RowHeightPx(*next) != h) break;
      ++e;
    }
    if (e - i + 1 >= kExcelSpanMin) {
      const Int64 each = h != 0 ? h : FDefRowHeight != 0 ? FDefRowHeight : kExcelRowPixels;
      const Integer height = Integer(std::min<Int64>(Int64(e - i + 1) * each, kExcelMaxRows * Int64(2048)));
      WriteRowHTML(s, i, kNoRow, height, lastCol, visible, colXFs);
    } else {
      for (Integer k = i; k <= e; ++k) WriteRowHTML(s, k, kNoRow, h, lastCol, visible, colXFs);
    }
    i = e + 1;
  }
  s.Add(u"</table>");
}

template <class TSink>
void TExcelSheet::WriteRowHTML(TSink& s, Integer i, const TExcelRow& row, Integer h, Integer lastCol,
                               const std::vector<Integer>& visible, const std::vector<TExcelColRange>& colXFs) const {
  s.Add(u"<tr ");
  if (h != 0) {
    if (FDefRowHeight > h)
      s.Add(u"style=\"min-height:0px;height:").AddInt(h).Add(u"px\"");
    else if (h != FDefRowHeight)
      s.Add(u"style=\"height:").AddInt(h).Add(u"px\"");
  }
  s.Add(u">\r\n");
  if (FShowHeaders) s.Add(u"<td style=\"font-size: 10px; color: gray\">").AddInt(i + 1).Add(u"</td>");
  const Integer count = row.CellCount();
  const Integer upto = std::min(lastCol, count - 1);
  const Integer rowXF = RowXF(row);
  for (Integer j = 0; j <= upto;) {
    const TExcelCell* cell = row.FindCell(j);
    if (!cell || (count >= kExcelSpanMin && IsEmptySheetCell(*cell, Word(rowXF)))) {
      // Empty cells up to the next other one, each written as a column without
      // a cell is; the last one's "xp" depends on its neighbour.
      const Integer e = EmptyStretchEnd(row, j, upto);
      const TExcelCell* after = row.FindCell(e + 1);
      const bool lastPlain = e == count - 1 || !after || after->FText.empty();
      WriteEmptySheetCells(s, rowXF, true, visible[size_t(lastPlain ? e + 1 : e)] - visible[size_t(j)]);
      if (!lastPlain && !IsColHidden(e)) WriteEmptySheetCells(s, rowXF, false, 1);
      j = e + 1;
      continue;
    }
    const TExcelCell& c = *cell;
    if (IsColHidden(j) || c.FCovered) {
      ++j;
      continue;
    }
    s.Add(u"<td class=\"x").AddInt(c.FXF == 0xFFFF ? rowXF : Integer(c.FXF));
    if (c.FColSpan > 1 && j + Integer(c.FColSpan) - 1 < count) {
      const TExcelCell* last = row.FindCell(j + c.FColSpan - 1);
      s.Add(u" x").AddInt(Integer(last ? last->FXF : 0xFFFF));
    }
    // Numbers, dates and times align right, text left, as spreadsheets show
    // cells without an alignment of their own.
    const bool right = c.FKind == ekNumber || c.FKind == ekDate || c.FKind == ekTime || c.FKind == ekDateTime;
    const TExcelCell* next = row.FindCell(j + 1);
    if (j == count - 1 || !next || next->FText.empty() || FindOverlay(i, j, c)) {
      s.Add(u" xp");
      if (right) s.AddChar(u'r');
    } else if (right) {
      s.Add(u" xr");
    }
    s.AddChar(u'"');
    if (c.FRowSpan > 1) s.Add(u" rowspan=\"").AddInt(c.FRowSpan).AddChar(u'"');
    if (c.FColSpan > 1) s.Add(u" colspan=\"").AddInt(c.FColSpan).AddChar(u'"');
    s.AddChar(u'>');
    for (Integer k = j; k <= upto && !FOverlays.empty(); ++k) {
      const TExcelCell* oc = row.FindCell(k);
      if (k > j && !(oc && oc->FCovered) && !IsColHidden(k)) break;
      const TExcelOverlay* o = oc ? FindOverlay(i, k, *oc) : nullptr;
      if (!o) continue;
      const Integer width = Integer(Round(ColumnsWidth(k, k + Integer(o->FCols) - 1)));
      Integer height = 0;
      const Integer rows = std::min(Integer(o->FRows) - 1, RowCount() - i - 1);
      for (Integer r = i; r <= i + rows; ++r) {
        const TExcelRow* under = FindRow(r);
        height += std::max(16, under ? RowHeightPx(*under) : 0);
      }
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
    ++j;
  }
  // After the row's last cell, each visible column with the class of its XF.
  const Integer from = std::max(count, 0);
  auto run = std::lower_bound(colXFs.begin(), colXFs.end(), from,
                              [](const TExcelColRange& r, Integer col) { return r.FLast < col; });
  for (; run != colXFs.end(); ++run) {
    const Integer first = std::max(run->FFirst, from);
    WriteEmptySheetCells(s, run->FXF, false, visible[size_t(run->FLast) + 1] - visible[size_t(first)]);
  }
  s.Add(u"</tr>\r\n");
}

String TExcelSheet::GetText(const THtTextCallback& OnText) {
  const Integer lastCol = LastColumn();
  const Integer lastRow = LastTextRow();
  TFastString s(131072);
  if (lastRow == 0 && IsRowEmpty(0)) return String();
  const std::vector<Integer> visible = VisibleColumns(lastCol);
  // A row a line, its shown cells separated by tabs (as a tab-separated table);
  // the texts of drawings anchored in a cell go before the cell's own.
  for (Integer i = 0; i <= lastRow; ++i) {
    const TExcelRow* row = FindRow(i);
    const Integer upto = row ? std::min(lastCol, row->CellCount() - 1) : -1;
    bool first = true;
    for (Integer j = 0; j <= upto;) {
      const TExcelCell* cell = row->FindCell(j);
      if (!cell) {
        // Columns without a cell up to the next one: a tab each, in runs.
        static const String kTabs(1024, u'\t');
        const Integer e = EmptyStretchEnd(*row, j, upto);
        Integer tabs = visible[size_t(e) + 1] - visible[size_t(j)];
        if (tabs > 0 && first) --tabs, first = false;
        for (; tabs > 0; tabs -= Integer(kTabs.size())) s.Add(StringView(kTabs).substr(0, size_t(tabs)));
        j = e + 1;
        continue;
      }
      const TExcelCell& c = *cell;
      if (IsColHidden(j) || c.FCovered) {
        ++j;
        continue;
      }
      if (!first) s.AddChar(u'\t');
      first = false;
      // Drawing texts, then the cell's, go straight into the text: a field
      // built apart would copy every cell's text once more.
      bool field = false;  // a drawing text is written
      for (Integer k = j; k <= upto && !FOverlays.empty(); ++k) {
        const TExcelCell* oc = row->FindCell(k);
        if (k > j && !(oc && oc->FCovered) && !IsColHidden(k)) break;
        if (const TExcelOverlay* o = oc ? FindOverlay(i, k, *oc) : nullptr) {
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
      ++j;
    }
    s.AddChar(u'\n');
    // The text is bounded as the HTML is: a far cell's row is as long as its
    // distance.
    if (s.TotalLength() > FMaxOutput) ExcelBudgetExceeded(FMaxOutput * Int64(sizeof(Char)));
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
