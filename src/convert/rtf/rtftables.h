// The RTF reader's tables: rows whose cells give only their right edges or widths,
// laid out on the column edges of their cells.
#pragma once

#include <set>
#include <vector>

#include "convert/rtf/rtfprocessor.h"

// A row definition's cell with its place in the layout.
struct TOfficeTableCell : TRTFCellProp {
  Double Width = 0;  // computed, pixels
  Integer ColSpan = 1;
  Integer RowSpan = 1;
};

struct TOfficeTableRow {
  std::vector<TOfficeTableCell> Cells;
  // The column where each cell starts (the spans before it added up); made by Layout.
  std::vector<Int64> Starts;
};

using TOfficeTableCol = Double;

// Column edges, column spans and row spans of a table whose rows only give each
// cell's right edge or width. Edges closer than 2 pixels are one column.
class TOfficeTable {
 public:
  std::vector<TOfficeTableCol> Edges;  // ascending; filled by Layout
  std::vector<TOfficeTableRow> Rows;

  TOfficeTableRow& AddRow();
  // Keeps X unless an edge lies within 2 pixels of it.
  void AddColumnEdge(Double X);
  void Layout();
  // The columns from the edge at X to the edge at X + AWidth; 1 when either is missing.
  Integer SpanColumns(Double X, Double AWidth) const;
  // The cell of the row that starts at column C; nil when there is none. Needs Layout.
  TOfficeTableCell* CellAtColumn(Int64 C, Integer ARow);

 private:
  // A balanced tree while edges come in: a table of distinct edges must not shift an
  // array per edge.
  std::set<Double> FEdgeSet;
};

// The row holders of the table whose first paragraph is at AIndex, laid out; the
// index after the table's own paragraphs. The rows' alignment goes to AAlign.
Integer RTFCollectTable(TRTFParaList& AParas, Integer AIndex, TOfficeTable& ATable, String& AAlign);

// The paragraph ends a cell or a row.
bool RTFParaEndsCell(const TRTFPara* APara);

// Walks the paragraphs of one table's cells. Paragraphs past the table's own (cells
// written without the in-table mark) are taken only when they close a cell, so a
// table whose last cell lacks its mark cannot swallow the rest of the document; a
// row holder always starts the next row.
struct TRTFCellReader {
  TRTFParaList& Paras;
  Integer TableEnd;
  Integer K;
  TRTFPara* Last = nullptr;  // the last paragraph taken for the row

  bool CanTake() const;
  // The paragraphs of one cell, each handed to AOnPara.
  template <class F>
  void TakeCell(F&& AOnPara) {
    while (CanTake()) {
      TRTFPara* p = Paras.GetItem(K++);
      Last = p;
      AOnPara(p);
      if (RTFParaEndsCell(p)) return;
    }
  }
  // Starts a row: steps over its row holder.
  void StartRow() {
    if (K < Paras.Count() && Paras.GetItem(K)->RowHolder) ++K;
    Last = nullptr;
  }
  bool RowEnded() const { return Last && Last->State && Last->State->RowEnd; }
  // Steps to the next in-table paragraph that no row took (its row holder lies in
  // another part of the document), over row holders; false when none is left.
  bool NextLooseRow() {
    while (K < TableEnd && Paras.GetItem(K)->RowHolder) ++K;
    Last = nullptr;
    return K < TableEnd;
  }
};
