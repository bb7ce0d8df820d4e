// The worksheet model that the spreadsheet readers fill: rows of cells with their
// displayed texts, columns, merged ranges and anchored drawings, written as one
// HTML table (GetHTML) or as plain text (GetText).
#pragma once

#include <map>
#include <memory>
#include <memory_resource>
#include <vector>

#include "convert/officedocument.h"

class TFastString;

enum TExcelCellKind : uint8_t { ekText, ekNumber, ekBoolean, ekError, ekDate, ekTime, ekDateTime, ekGeneral };

// A workbook's shared string, as the XLS and XLSX readers keep it.
struct TExcelSharedString {
  String FText;  // HTML when FRich
  bool FRich = false;
};

// One cell. Sheets hold millions of them, so only what every cell needs is
// inline; a drawing anchored at the cell lives in the sheet's overlay table
// (FOverlaid marks the cells that have an entry there).
struct TExcelCell {
  String FText;  // displayed text; HTML when FIsHTML
  Double FValue = 0;
  Integer FRowSpan = 0;
  Word FXF = 0xFFFF;  // 0xFFFF: the row's XF applies
  Word FColSpan = 0;
  TExcelCellKind FKind = ekText;
  bool FIsHTML = false;
  bool FCovered = false;   // inside a merged range, not its top-left cell
  bool FOverlaid = false;  // has an entry in the sheet's overlay table
};

// HTML of a drawing anchored at a cell, and the columns and rows it spans.
struct TExcelOverlay {
  String FHTML;
  Word FCols = 0;
  Word FRows = 0;
};

// The first fields mirror the 16-byte BIFF ROW record.
struct TExcelRow {
  Word FRow = 0;
  Word FFirstCol = 0;
  Word FLastCol = 0;
  Word FHeight = 0;  // twips; 0 = not given
  Word FReserved1 = 0;
  Word FReserved2 = 0;
  Word FOptions = 0;
  Word FXF = 0;  // low 12 bits: the row's default XF
  // Cells by column from column 0 while they run densely; a cell far beyond
  // them goes to FFarCells, so that one far cell does not make the row a run
  // of empty cells. Columns below CellCount without a cell hold an empty one.
  std::vector<TExcelCell> FCells;
  std::unique_ptr<std::pmr::map<Integer, TExcelCell>> FFarCells;

  // The columns up to the row's last cell (0 when it has none).
  Integer CellCount() const {
    return FFarCells && !FFarCells->empty() ? FFarCells->rbegin()->first + 1 : Integer(FCells.size());
  }
  // The cell of a column, null when the row holds none there.
  const TExcelCell* FindCell(Integer Col) const {
    if (Col >= 0 && Col < Integer(FCells.size())) return &FCells[size_t(Col)];
    return FFarCells ? FindFarCell(Col) : nullptr;
  }
  // Calls F(column, cell) for each cell the row holds, by column.
  template <class F>
  void ForEachCell(F&& Fn) const {
    for (size_t j = 0; j < FCells.size(); ++j) Fn(Integer(j), FCells[j]);
    if (FFarCells)
      for (const auto& [col, cell] : *FFarCells) Fn(col, cell);
  }
  template <class F>
  void ForEachCell(F&& Fn) {
    for (size_t j = 0; j < FCells.size(); ++j) Fn(Integer(j), FCells[j]);
    if (FFarCells)
      for (auto& [col, cell] : *FFarCells) Fn(col, cell);
  }

 private:
  const TExcelCell* FindFarCell(Integer Col) const;
};

struct TExcelCol {
  Single FWidth = 0;  // CSS pixels
  bool FHidden = false;
  Integer FXF = 0;
};

struct TExcelColRange {
  Integer FFirst = 0;
  Integer FLast = 0;
  Integer FXF = 0;
  Single FWidth = 0;
  bool FHidden = false;
};

using TExcelCols = std::vector<TExcelCol>;
using TExcelRows = std::vector<TExcelRow>;

// The largest sheet SpreadsheetML describes; positions beyond it are clamped.
inline constexpr Integer kExcelMaxRows = 1048576;
inline constexpr Integer kExcelMaxCols = 16384;
// Stretches of at least this many empty cells of a row, or of rows without
// cells, are written as one spanning cell or row: a far cell then costs the
// HTML no more than a near one. Workbooks rarely leave such gaps, and shorter
// stretches are written cell by cell.
inline constexpr Integer kExcelSpanMin = 1024;
// The height of a row that neither the row nor the sheet gives: 15 points.
inline constexpr Integer kExcelRowPixels = 20;
// Cells with a value or a format that a workbook may hold unless its caller
// says otherwise.
inline constexpr Int64 kExcelDefaultCellBudget = 20000000;
// Memory a workbook's sheets may take (cells, rows, columns and cell texts), and
// the characters of the HTML it may write: together, with the text converted
// once more by a caller, a conversion stays well under 512 MB.
inline constexpr Int64 kExcelDefaultMemoryBudget = Int64(192) << 20;
inline constexpr Int64 kExcelDefaultOutputBudget = kOfficeOutputBudget;

class TExcelSheet : public TOfficeObject {
  VM_CLASS(TExcelSheet, TOfficeObject)
 public:
  explicit TExcelSheet(THtOfficeDocument* ADocument) : FDocument(ADocument) {}

  THtOfficeDocument* FDocument;
  std::vector<TExcelColRange> FColRanges;
  Integer FIndex = 0;
  Integer FDefColWidth = 0;
  Integer FDefRowHeight = 0;
  TExcelCols FCols;
  // The memory of the far rows and cells below, taken in blocks and given back
  // with the sheet: a merged range far out makes millions of them, each a
  // block of its own otherwise.
  std::pmr::monotonic_buffer_resource FFarMemory;
  // Rows by number from row 0 while they run densely, and those far beyond by
  // number: rows below RowCount without an entry are empty.
  TExcelRows FRows;
  std::pmr::map<Integer, TExcelRow> FFarRows{&FFarMemory};
  bool FShowHeaders = false;
  String FName;
  String FPageSize;
  // Bytes the sheet may allocate, and characters its HTML may take; past either
  // the conversion fails rather than exhausting memory.
  Int64 FMaxBytes = kExcelDefaultMemoryBudget;
  Int64 FBytesUsed = 0;
  Int64 FMaxOutput = kExcelDefaultOutputBudget;
  // Drawings by (row, column) of their anchor cell.
  std::map<std::pair<Integer, Integer>, TExcelOverlay> FOverlays;

  // The cell, made with the row and the columns as needed; cells made in the
  // row up to it get MadeXF. The reference holds until the same row or the rows
  // array grows again.
  TExcelCell& GetCell(Integer ARow, Integer ACol, Word MadeXF = 0xFFFF) {
    // Readers ask for cells that exist, or for the next one, millions of times.
    if (ARow >= 0 && ARow < Integer(FRows.size()) && ACol >= 0 && ACol < Integer(FCols.size())) {
      TExcelRow& row = FRows[size_t(ARow)];
      if (ACol < Integer(row.FCells.size())) return row.FCells[size_t(ACol)];
    }
    return MakeCell(ARow, ACol, MadeXF);
  }
  // The row, made when missing; the reference holds as GetCell's does.
  TExcelRow& Row(Integer ARow);
  // The row when the sheet holds it, null otherwise.
  const TExcelRow* FindRow(Integer ARow) const {
    if (ARow >= 0 && ARow < Integer(FRows.size())) return &FRows[size_t(ARow)];
    const auto it = FFarRows.find(ARow);
    return it == FFarRows.end() ? nullptr : &it->second;
  }
  // The rows up to the last one held (0 when none).
  Integer RowCount() const { return FFarRows.empty() ? Integer(FRows.size()) : FFarRows.rbegin()->first + 1; }
  // Drops the rows from Count on and makes the sheet Count rows long.
  void SetRowCount(Integer Count);
  // Calls F(row number, row) for each row the sheet holds, by number.
  template <class F>
  void ForEachRow(F&& Fn) const {
    for (size_t i = 0; i < FRows.size(); ++i) Fn(Integer(i), FRows[i]);
    for (const auto& [i, row] : FFarRows) Fn(i, row);
  }
  template <class F>
  void ForEachRow(F&& Fn) {
    for (size_t i = 0; i < FRows.size(); ++i) Fn(Integer(i), FRows[i]);
    for (auto& [i, row] : FFarRows) Fn(i, row);
  }
  // The overlay of a cell, made (with the cell) when missing.
  TExcelOverlay& Overlay(Integer ARow, Integer ACol);
  // The overlay of a cell when it has one with HTML; null otherwise.
  const TExcelOverlay* FindOverlay(Integer ARow, Integer ACol, const TExcelCell& Cell) const {
    return Cell.FOverlaid ? FindOverlay(ARow, ACol) : nullptr;
  }
  const TExcelOverlay* FindOverlay(Integer ARow, Integer ACol) const;
  // Cells with a value, a format, a span or a drawing.
  Int64 UsedCells() const;
  // Counts a cell text against the memory budget.
  void SpendText(const String& Text) {
    if (Text.size() > 7) SpendBytes(Int64(Text.size() + 1) * Int64(sizeof(Char)));
  }
  void SpendBytes(Int64 Bytes);
  // Fails at once when a merged range of Rows x Cols cells, each of which is
  // made, could not fit what is left of the budget.
  void CheckRange(Int64 Rows, Int64 Cols) const;
  // Grows the columns to at least Count, new ones Width wide.
  void GrowCols(Integer Count, Single Width);
  Single ColumnsWidth(Integer First, Integer Last) const;
  void ApplyColRanges();
  bool IsColHidden(Integer Col) const;
  bool IsColEmpty(Integer Col) const;
  bool IsRowEmpty(Integer Row) const;
  static Integer RowHeightPx(const TExcelRow& Row);
  static void SetRowHeightPx(TExcelRow& Row, Integer Pixels);
  static Integer RowXF(const TExcelRow& Row) { return Row.FXF & 0xFFF; }
  static String HTMLToText(const String& Html);

  String GetHTML() override;
  // GetHTML into a builder.
  void WriteHTML(TFastString& S);
  // GetHTML into any builder with Add, AddChar, AddInt and AddDecimal (defined
  // for the builders of excelsheet.cpp and TFastString).
  // LastCol and LastRow are LastColumn and LastHTMLRow, found once by the caller:
  // each is a walk over every cell, and the HTML is written in two passes.
  template <class TSink>
  void WriteHTMLTo(TSink& S, Integer LastCol, Integer LastRow) const;
  // OnText is called after each row; False stops the text there.
  String GetText(const THtTextCallback& OnText) override;
  THtOfficeDocument* GetDocument() override { return FDocument; }

  // The last column and rows that GetHTML and GetText write (-1 when none).
  Integer LastColumn() const;
  Integer LastHTMLRow() const;
  Integer LastTextRow() const;

 private:
  TExcelCell& MakeCell(Integer ARow, Integer ACol, Word MadeXF);
  // The last row from the end down to Floor that is not empty, Floor at least.
  Integer LastRowAbove(Integer Floor) const;
  // The visible columns before each column up to LastCol + 1.
  std::vector<Integer> VisibleColumns(Integer LastCol) const;
  // The last column of the stretch of empty cells of Row that starts at Col,
  // up to Upto: columns without a cell or with one that writes as none.
  Integer EmptyStretchEnd(const TExcelRow& Row, Integer Col, Integer Upto) const;
  template <class TSink>
  void WriteRowHTML(TSink& S, Integer Index, const TExcelRow& Row, Integer Height, Integer LastCol,
                    const std::vector<Integer>& Visible, const std::vector<TExcelColRange>& ColXFs) const;
};

// The sheets' HTML, each in its part block, after the style block of CSS when
// that is not empty; raises EHtOfficeException when it would take more than
// MaxOutput characters. The text is measured first, then built once.
String SheetsHTML(const THtObjectList& Sheets, Int64 MaxOutput, const String& CSS = String());
// The error of a workbook past its memory or output budget.
[[noreturn]] void ExcelBudgetExceeded(Int64 Bytes);
