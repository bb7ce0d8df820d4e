// The table elements: the table (its sections, rows and "col" descriptors, the
// grid of rows and columns its cells make, its column widths), the row and the
// cell. Section and column elements stay plain elements found by tag.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "render/element.h"
#include "render/tables/tablecolumns.h"

class TCSSStyleSheet;
class TTableRow;
class TTableCell;

enum TTableFlag : uint8_t { tfHasColspans, tfHasRowspans, tfHasAutoColumns, tfNeedPrepare };
using TTableFlags = TSet<TTableFlag, 8>;

// A table has fewer grid columns than this.
inline constexpr Integer kMaxTableColumns = 2048;
// A cell spans at most this many columns.
inline constexpr Integer kMaxColSpan = 1024;

class TTableElement : public TElement {
  VM_CLASS(TTableElement, TElement, THtNodeMeta)
 public:
  TTableElement();
  ~TTableElement() override;

  int16_t SortColumn = -1;
  uint16_t ColCount = 0;
  bool FSortAscending = false;
  bool FSorted = false;
  bool FCollapsed = false;
  bool FLastRowComplete = false, FHeaderComplete = false;
  Integer FFirstRow = 0, FLastRow = 0, FPrevLastRow = -1, FFirstHeaderRow = 0, FLastHeaderRow = 0,
          FPrevLastHeaderRow = -1;
  Integer RowCount = 0;
  Single FColumnsWidth = 0;
  // Non-owning; nil until the first Prepare.
  std::unique_ptr<TElementList> Header;
  std::unique_ptr<TElementList> Body;
  TTableFlags TableFlags;
  std::unique_ptr<TTableColumns> Columns;
  std::vector<TElement*> ColDesc;
  Integer CellBorderWidth = 0;
  Integer ColDescCount = 0;
  Integer HCellSpacing = 2, VCellSpacing = 2;
  Integer CellPadding = 1;
  Integer BorderHeight = 0, BorderWidth = 0;
  Integer SelectedColumn = -1;
  TElement* THead = nullptr;
  TElement* TFoot = nullptr;
  std::unique_ptr<TElementList> TBodies;
  TElement* Caption = nullptr;
  Integer AddRowMark = -1, AddColMark = -1;
  bool HeaderFit = false, HeaderRepeat = false;
  // The last width distribution cut the automatic columns one after another
  // (a shrink-to-fit table narrower than its content); read by the checks.
  bool ShrunkInColumnOrder = false;

  // ---- Model and grid ---------------------------------------------------------------
  // Rebuilds sections, row lists, caption and column descriptors from the
  // children, then the grid.
  void Prepare();
  // Assigns rows, columns and ColCount; raises "Too many table columns" before
  // anything changes when the grid would need 2048 columns or more.
  void UpdateGrid();
  void SetGridColCount(Integer Value);
  TTableRow* Row(Integer Index) const;
  // Raises "Table row index out of range" for a row at or beyond RowCount.
  TTableCell* Cells(Integer Col, Integer ARow) const;
  TTableCell* LastCell() const;
  TTableCell* HeaderCell(Integer Col) const;
  TTableCell* BodyCell(Integer Index) const;
  Integer HeaderCount() const { return Header ? Header->Count() : 0; }
  Integer BodyCount() const { return Body ? Body->Count() : 0; }

  // ---- Column widths ------------------------------------------------------------------
  void PrepareColumns();
  void MeasureRowCells(TTableRow* ARow);
  void DistributeColumnWidths(Single Avail);
  Single ColWidth(Integer Col, Integer Span) const;
  Single StyleInnerWidth();
  // The sheet of the edges that cellpadding and border give the cells' unset
  // sides; kept alive by every cell whose style holds its declarations.
  const std::shared_ptr<TCSSStyleSheet>& CellEdgeSheet();

  // ---- Editing (tableedit.cpp) --------------------------------------------------------
  // Each operation leaves the markup and the grid consistent, reports its change
  // kind through ChildChanged and lays the document out again. Indexes outside
  // the grid are taken as its nearest end.
  void InsertRow(Integer NewRowIndex, const String& CellContent);
  // The last row deletes the table itself: nothing of it may be used afterwards.
  void DeleteRow(Integer RowIndex);
  // The "col" element of the new column; raises "Too many table columns" before
  // anything changes when the table is full.
  TElement* InsertCol(Integer NewColIndex, const String& CellContent, const String& AWidth);
  void DeleteCol(Integer ColIndex);
  void SetColCount(Integer Value);
  // Reaching 0 deletes the table.
  void SetRowCount(Integer Value);
  TTableRow* AddRow();
  // Sorts the body rows by column Col (the same column again flips the order);
  // only the Body list changes until the markup is written.
  void Sort(Integer Col);
  void SetSortColumn(Integer Value) { Sort(Value); }
  // The grid as tab-separated lines of quoted cell texts.
  String AsCSV();
  // Sorts by column Col and puts a group row before each run of rows with the
  // same text there; the column's cells are hidden.
  void Group(Integer Col);
  // Shows the cells of data column Field again, drops the group rows and moves
  // the column back to the header column Index.
  void Ungroup(const String& Field, Integer Index);
  void MoveColumn(Integer Index, Integer NewIndex);
  // Cells of one column span for every row that starts a cell there become
  // single cells.
  void RemoveUnecessaryColspans();
  // AStyle as the "style" of the column's cells in the body rows but group and
  // totals rows.
  void SetColumnStyle(Integer ColumnIndex, const String& AStyle);
  // The cells' own widths (attribute and style) go: the columns hold them.
  void ClearCellWidths();

  // ---- Overrides ----------------------------------------------------------------------
  void ParseAttribute(const String& Param, const String& Value) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void AdjustStyle() override;
  // A sorted body is written in its sorted order, in the first row group.
  void FastInnerHTML(TFastString& FS) override;
  void SetInnerHTML(const String& s) override;
  void SetOuterHTML(const String& s) override;
  void UpdateMinMaxWidths() override;
  void CalcBoxes(TFlow* AFlow) override;
  void CalcTableColumns() override;
  // The user's width becomes the columns' (the last one takes the difference).
  void ApplyUserSize() override;

  // ---- Pointer (tablepointer.cpp) -----------------------------------------------------
  void MouseEnter(Integer X, Integer Y, TShiftState Shift) override;
  void MouseLeave(Integer X, Integer Y, TShiftState Shift) override;
  // In the designer, tracks the insertion marks: a row mark left of the table
  // near a row boundary, a column mark above it near a column boundary.
  bool MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  bool HitTestLineBlocks(Single X, Single Y, Single CX, Single CY, bool SelfOnly, bool Outside) override;
  // The nearest block of the row at the point's height.
  THtLineBlock* GetNearestLineBlockAt(Single X, Single Y) override;

  // ---- Row layout ---------------------------------------------------------------------
  void BeforeCalcLayout() override;
  bool CalcLayout() override;
  // The height of grid rows Index .. Index + Count - 1 (cut at the last) with the
  // vertical spacing between them; -VCellSpacing for no row.
  Single RowsHeight(Integer Index, Integer Count) const;
  Single HeaderHeight() const;
  // Spreads what the cells spanning down from grid row Index need beyond the rows.
  void DistributeRowSpanHeight(Integer Index);
  void GrowRows(Integer First, Integer Last, Single Extra);
  void ShrinkRows(Integer First, Integer Last, Single Excess);
  bool KeepRowTogether(Integer Index);

  // Paged output, between a page's layout and its painting: whether the page
  // shows header rows (FFirstHeaderRow .. FLastHeaderRow) and body rows
  // (FFirstRow .. FLastRow; the last split when FLastRowComplete is false).
  bool HeaderOnPage() const { return HeaderRepeat && HeaderCount() > 0 && FLastHeaderRow >= FFirstHeaderRow; }
  bool BodyOnPage() const { return BodyCount() > 0 && FLastRow >= std::max<Integer>(0, FFirstRow); }

  // ---- Painting -----------------------------------------------------------------------
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawTable(TFlow* Flow, const THtDrawInfo& DI) override;
  void FillBackground(const THtDrawInfo& DI) override;
  // Cell backgrounds (and row backgrounds without spacing) of grid rows First ..
  // Last, from the table's content origin DI, before any cell content.
  void DrawRowBackgrounds(Integer First, Integer Last, const THtDrawInfo& DI);

 private:
  void DrawRows(const THtDrawInfo& DI, Integer Layer);
  // Lays a row out at Y in the table's content and answers its result.
  bool LayoutRow(TTableRow* ARow, Single Y = 0);
  // Paged output: the header and body rows of the current page placed, split or
  // left for the next; false when the whole table moves to the next page.
  bool LayoutPage(Single CaptionHeight, bool HasContent);
  // After a page is painted: where its header and body rows resume.
  void AdvanceHeaderPage();
  void AdvanceBodyPage();
  // Paints the page's share of the table: DI2 at the content origin, DI outside.
  void DrawPage(const THtDrawInfo& DI2, const THtDrawInfo& DI);
  // The editor's marks where a row (AddRowMark) or column (AddColMark) would go
  // in; DI2 at the content origin.
  void DrawInsertionMarks(const THtDrawInfo& DI2);
  // Backgrounds and borders of cells from earlier pages spanning into this one.
  void DrawCarriedCells(const THtDrawInfo& DI2);
  // Borders of the row groups with rows among grid rows First .. Last, each one
  // rectangle round its rows.
  void DrawGroupBorders(const THtDrawInfo& DI, Integer Layer, Integer First, Integer Last);
  // The table's top edge moved down by the caption while F paints the box.
  template <class F>
  void BelowCaption(F Paint);
  // A tbody appended to the table with Rows (children of the table, in order)
  // moved under it.
  TElement* MakeRowGroup(const std::vector<TElement*>& Rows);
  void AddColDesc(TElement* ACol);
  void ClearModel();
  // What the last grid was made of: the rows in grid order, each with its
  // children, and the cells' grid serial then. While all of it stands the grid
  // still holds, and UpdateGrid checks these arrays instead of reading every
  // cell and its style again; while no child list changed anywhere either
  // (FGridListsSerial), only the rows' order is checked, and else only the
  // rows whose lists changed since are read again. A cell's change is written
  // into its record as it is made, so the records hold also where the log of
  // changes cannot tell what changed.
  struct TGridRowRecord {
    TTableRow* Row;
    // Where the row's children start among the recorded ones, and how many.
    uint32_t First;
    uint32_t Children;
    // Where the row's child list and its entries were, fetched ahead by the
    // next walk or check (nil for a row of fewer than two children).
    const void* List;
    const void* Entries;
    // Where that list's change serial is, read in sequence by the check (the
    // serials of the rows' lists sit side by side), also after the list is
    // freed: its serial then reads as changed.
    const uint64_t* ListSerial;
  };
  std::vector<TGridRowRecord> FGridRows;
  // Each child of the rows, the low bit set on a cell's address.
  std::vector<uintptr_t> FGridChildren;
  // Beside each recorded child, what the walk read of it: after changes to
  // known cells only, the grid is placed again from these few bytes a cell
  // instead of from every cell (a large table's cells are far out of cache).
  struct TGridCellRecord {
    uint16_t Col;
    uint16_t ColSpan;
    uint16_t RowsBelow;
    bool InGrid;
    // Hidden or shown with its parent's style: read again on every placement.
    bool SharedStyle;
  };
  std::vector<TGridCellRecord> FGridCells;
  // The rows and children Prepare found for a first grid, in grid order, set
  // just before its UpdateGrid, which takes them: the walk then reads no row
  // again (a large table's rows are far out of cache by then).
  std::vector<TGridRowRecord> FFoundRows;
  std::vector<uintptr_t> FFoundChildren;
  // Prepare's pass over the rows: the records of a first grid's rows and
  // their children, made as the rows are found, and whether the pass already
  // told other tables' records that rows left them.
  struct TRowPass {
    bool Gather = false;
    bool Forgot = false;
    // Children of the section after the row being appended.
    size_t RowsLeft = 0;
    std::vector<TGridRowRecord> Rows;
    std::vector<uintptr_t> Children;
  };
  void AppendRow(TElementList& AList, TElement* ARow, TRowPass& Pass);
  // Places the grid again from the records after changes to the cells Changed
  // and to the children of the rows at the indexes Rows (ascending), which are
  // read again; false where the whole walk must be made.
  bool PlaceChangedCells(const std::vector<TTableCell*>& Changed, const std::vector<uint32_t>& Rows);
  // The records of the rows at the indexes Rows (ascending) made again from
  // their children; the later rows' records move with a changed count.
  void ReadRowsAgain(const std::vector<uint32_t>& Rows);
  static TGridCellRecord CellRecord(const TTableCell* C);
  static TGridRowRecord RowRecord(TTableRow* Row, size_t First, size_t Children);
  // The cells freed anywhere when those children were recorded: while it
  // stays, an address that held a cell still holds it.
  uint64_t FGridCellsFreed = 0;
  // The records follow every change a cell names (written through at once)
  // while the epoch they were made in stands, every recorded row names this
  // table as its own and no change missed them: a pass that cannot tell what
  // changed then places the grid from the records instead of reading every
  // cell.
  uint64_t FGridEpoch = 0;
  bool FGridOwnsRows = false;
  bool FGridMissed = false;
  bool RecordsFollowCells(uint64_t Epoch) const {
    return FGridSerial != 0 && FGridOwnsRows && !FGridMissed && FGridEpoch == Epoch;
  }
  uint64_t FGridSerial = 0;  // 0: nothing kept
  uint64_t FGridListsSerial = 0;
  // The rows numbered anywhere when the grid was last found to hold.
  uint64_t FGridRowNumbers = 0;
  void NoteGridSerials(uint64_t Lists);
  Integer FGridColDescs = 0;
  uint16_t FGridColCount = 0;
  TTableFlags FGridFlags;
  // Whether the same rows stand in the same order; Renumber is set when a
  // row's number differs from its place, and Stale gets the indexes of the
  // rows whose children may differ from the records (those holding a cell
  // at an address in Freed among them), in order.
  // FreedKnown: Freed lists every cell and row freed since; else a row kept
  // without a list is read again (a freed child's address may hold a new one).
  bool GridStillHolds(bool& Renumber, const std::vector<const void*>& Freed, bool FreedKnown,
                      std::vector<uint32_t>& Stale) const;
  // Whether the row of record R may hold other children than recorded.
  bool RowChildrenChanged(const TGridRowRecord& R, const std::vector<const void*>& Freed, bool FreedKnown) const;
  // After rows were added, removed or reordered (Freed sorted): the records
  // of the rows still there kept, in the rows' order, those of the rows gone
  // dropped and every row numbered by its place (the numbers overwritten in
  // Numbers); Stale gets the rows to read (the new ones among them). False,
  // with nothing changed, where a row is listed twice.
  bool FollowRowChanges(const std::vector<const void*>& Freed, bool FreedKnown, std::vector<uint32_t>& Stale,
                        std::vector<std::pair<TTableRow*, Integer>>& Numbers);
  // Row's table now: another table that kept Row in its records no longer
  // follows its cells.
  void ClaimRow(TTableRow* Row);

 public:
  // Writes a change of the cell's spans, display or column into the records
  // of the table whose row holds it, or marks records that may hold it as no
  // longer following.
  static void FollowCellChange(TTableCell* Cell);
  // Changes whenever kept records may have missed a change: no table trusts
  // records made before.
  static uint64_t GridRecordsEpoch();
  // Changes whenever rows get other grid numbers: a table's rows keep the
  // numbers it gave them while it stays.
  static uint64_t RowNumbersSerial();
  static void RowsNumbered();

  // After an edit: the grid built again, the document renumbered, restyled, laid
  // out (with Layout) and marked changed.
  void AfterEdit(bool Layout);
  // Deletes grid row RowIndex without the document's update; true when the
  // table deleted itself.
  bool DeleteRowOnly(Integer RowIndex);

 private:
  // The editing steps without the document's update, which the public
  // operations make once.
  void InsertRowOnly(Integer NewRowIndex, const String& CellContent);
  TElement* InsertColOnly(Integer NewColIndex, const String& CellContent, const String& AWidth);
  void DeleteColOnly(Integer ColIndex);
  TElement* NewColDesc(const String& AWidth);
  // A group row for Key placed before body row Index.
  void InsertGroupRow(Integer Index, const String& Key);
  void UpdateCellSpacing();
  bool FixedLayout() const;
  bool CSSWidthGiven() const;
  std::shared_ptr<TCSSStyleSheet> FCellEdgeSheet;
  bool FHeaderContinued = false;
  // Paged output: the header filled the page the table starts on, so that its
  // first body row printed nothing there; it is not repeated after this page.
  bool FHeaderFillsPage = false;
  // Paged output: the caption was painted on an earlier page; it goes with the
  // table's first page only.
  bool FCaptionPrinted = false;
  // Whether the caption takes room on the current page (or screen).
  bool CaptionShown() const;
  Integer FEdgeSheetPadding = -1, FEdgeSheetBorder = -1;
  // Kept while the style holds declarations of it (the frame).
  std::shared_ptr<TCSSStyleSheet> FEdgeSheet;
};

class TTableRow : public TElement {
  VM_CLASS(TTableRow, TElement, THtNodeMeta)
 public:
  TTableRow();
  ~TTableRow() override;

  std::vector<Single> FSpanHeights;
  bool FFixedHeight = false, FRelativeHeight = false;
  Integer Row = 0;
  Single MaxTopBorder = 0, MaxBottomBorder = 0;
  TTableElement* Table = nullptr;

  // The first cell child whose columns include Index; nil when none.
  TTableCell* Cells(Integer Index) const;
  // A new "td" appended with CellHTML as its content.
  TTableCell* AddCell(const String& CellHTML);
  // Moves the cell covering column Index to where the cell covering NewIndex is.
  void MoveCell(Integer Index, Integer NewIndex);
  bool CalcStyle(TCSSStyleSheet* Styles) override;

  bool CalcLayout() override;
  // Gives the row its final height and fits its cells to it.
  void UpdateHeight(Single NewHeight);
  Integer MaxRowSpan() const { return Integer(FSpanHeights.size()) + 1; }
  Single MaxSpanHeight() const;
  Single GetSpanHeight(Integer ARowSpan) const;
  void SetSpanHeight(Integer ARowSpan, Single Value);

  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  bool BoxInView(Single X, Single Y) override;

  // Whether the row may be resized from (X, Y), its container's origin at
  // (OriginX, OriginY): not on its bottom edge where a cell goes on below.
  bool CanSizeAt(Single X, Single Y, Single OriginX, Single OriginY);
  void BeginSizing(bool Horizontal, bool Vertical, Single X, Single Y) override;
  bool MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  // Its box reaches down over the rows its cells span; hit only through a cell.
  bool HitTestLineBlocks(Single X, Single Y, Single CX, Single CY, bool SelfOnly, bool Outside) override;
};

class TTableCell : public TElement {
  VM_CLASS(TTableCell, TElement, THtNodeMeta)
 public:
  TTableCell();
  ~TTableCell() override;

 private:
  // What the grid walk reads of a cell sits in one aligned word: whether it
  // was display none when last noted and whether its style is another's (a
  // copy of the element's flag, which lies on another line), then the spans.
  enum : uint8_t { kGridHidden = 1, kGridStyleShared = 2 };
  uint8_t FGridBits = 0;

 public:
  uint16_t Col = 0;
  uint16_t ColSpan = 1;

 private:
  // The "rowspan" attribute's reading less one, saturated: a grid counter
  // covers no more rows.
  uint16_t FRowsBelow = 0;

 public:
  // The "rowspan" attribute's reading as the walk needs it (1 when absent or
  // not positive, at most 65,536), kept from every write of the attribute.
  Integer KeptRowSpan() const { return Integer(FRowsBelow) + 1; }
  // Reads the attribute again into the kept span: after the attribute list was
  // written without the cell's attribute hooks.
  void NoteRowSpan();
  // Changes whenever anything a grid is made of may have changed outside the
  // grid walk: a cell made or freed, its spans, its being hidden, its Col
  // written by an edit. Tables keep their last grid only while it stays.
  static uint64_t GridSerial();
  // Cell names the one cell whose spans or display changed, a cell made or one
  // whose Col an edit wrote: its table's records take the change at once. Nil
  // for a change no single cell stands for: the next pass cannot tell what
  // changed and places every row again (from the records where they follow
  // the cells).
  static void GridChanged(TTableCell* Cell = nullptr);
  // For a change that may have reached cells without naming them: no table
  // trusts the records it kept, and the next pass reads every cell.
  static void ForgetGridRecords();
  // The cells named by the changes after serial From up to To and not freed
  // since, maybe repeated or of other tables, and the addresses of the cells
  // and rows freed meanwhile (maybe holding another node now); false when a
  // change named no cell, was made on another thread or is no longer
  // remembered.
  static bool ChangedCellsSince(uint64_t From, uint64_t To, std::vector<TTableCell*>& Cells,
                                std::vector<const void*>& Freed);
  // Changes whenever a cell is freed.
  static uint64_t CellsFreedSerial();
  // After the display is computed or written: a cell hidden or shown again
  // changes the grid.
  void NoteGridDisplay();
  // Takes a grid position (is not display none), from the noted display: the
  // grid walk then need not load the style. A style shared with the parent is
  // read as it stands.
  bool InGrid() const {
    return FGridBits & kGridStyleShared ? GetStyle()->fDisplay != dsNone : !(FGridBits & kGridHidden);
  }
  // StyleShared(), read from the grid word.
  bool GridStyleShared() const { return FGridBits & kGridStyleShared; }
  void StyleSharingChanged() override;

  TTableElement* Table() const;
  Integer GetRow() const;
  // From the "rowspan" attribute on every call, cut to the rows left.
  Integer RowSpan() const;
  TTableCell* NextRowCell() const;
  TTableCell* PreviousRowCell() const;
  TTableCell* NextCell() const;
  TTableCell* PreviousCell() const;
  // Narrows the cell to Value columns (cut to the grid), giving each freed
  // column of every row it covers a cell of its own; wider values do nothing.
  void ShrinkColSpan(Integer Value);
  // Shortens the cell to Value rows (cut to the grid), giving each freed row a
  // cell of its own; longer values do nothing.
  void ShrinkRowSpan(Integer Value);
  // The cell covers Value columns (cut to the grid): the cells it grows over are
  // merged into it, each after a line break; columns it gives up get cells
  // holding a no-break space. The document is laid out again.
  void SetColSpan(Integer Value);
  // The same downwards. Growing needs cells of the cell's width below; a cell in
  // column 0 spanning every column deletes the rows it grows over instead.
  void SetRowSpan(Integer Value);
  // The declarations of Names that the own style gives, added to Target's own
  // style and its "style" attribute.
  void CopyCSSProperties(TElement* Target, std::initializer_list<const char16_t*> Names) const;

  void ParseAttribute(const String& Param, const String& Value) override;
  // A new attribute list (outer markup, attributes parsed from text): spans it
  // lacks read as 1.
  using TElement::ParseAttributes;
  void ParseAttributes(THtmlParser* HP) override;
  // Notes the display as computed, also where no adjusting follows (a cell
  // whose tag never renders).
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void AdjustStyle() override;
  bool RelativeWidth() override;
  bool IsTableCellClass() override { return true; }
  Cardinal GetDefaultBorderColor() override;
  THAlign GetDefaultTextAlign() override;
  Integer AbsolutePositionDelta() override { return 1; }
  // A header cell dropped on a header cell of its table moves its column there;
  // dropped on an empty "table-group-box" it groups the table by its column.
  void EndDrag(Integer X, Integer Y) override;
  // The width of the cell's columns: the last of its span takes Value, less
  // the others. From the last column every column keeps its pixels and the
  // table loses its own width.
  void SetCellWidth(Integer Value);
  // SetCellWidth, and the same column of the other tables of the table's id.
  void SetUserWidth(Integer Value) override;
  void ApplyUserSize() override;

 private:
  // Keeps the table's edge declarations alive while this cell's style holds them.
  std::shared_ptr<TCSSStyleSheet> FEdgeSheet;
};

// The whole number at the start of an attribute value: leading blanks and a
// sign, decimal or hexadecimal after "$", "x" or "0x", the rest ignored; 0 when
// there is none. Saturates at the 32-bit limits.
Integer LeadingInteger(StringView S);

// Whether a table part takes part in layout and painting at all.
inline bool TablePartDisplayed(TElement* E) { return E->GetStyle() && E->GetStyle()->fDisplay != dsNone; }
