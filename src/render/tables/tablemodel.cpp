// The table model: sections, rows and "col" descriptors found among the table's
// children, the grid the cells make of them, the accessors that walk that grid,
// the presentational attributes of tables and cells, and the style passes of the
// table and the row.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <unordered_map>

#include "css/stylesheet.h"
#include "render/document.h"
#include "render/elementmoves.h"
#include "render/tables/tableelement.h"

VM_IMPLEMENT_CLASS(TTableElement)
VM_IMPLEMENT_CLASS(TTableRow)
VM_IMPLEMENT_CLASS(TTableCell)

namespace {

TElement* AsTableElement(THtNode* N) { return N && N->Is<TElement>() ? static_cast<TElement*>(N) : nullptr; }
TTableCell* AsCell(THtNode* N) { return N && N->Is<TTableCell>() ? static_cast<TTableCell*>(N) : nullptr; }

TDisplayStyle DisplayOf(const TElement* E) { return E->GetStyle() ? E->GetStyle()->fDisplay : dsInline; }

// Shown as a table cell (an inline block stands in for one until rows are laid
// out by their table).
bool ShownAsCell(const TTableCell* C) { return DisplayOf(C) == dsTableCell || C->Flags.Contains(efTableCell); }

bool InGrid(const TTableCell* C) { return C->InGrid(); }

// A "rowspan" value as read, before the cut to the rows left: 1 when empty or
// not positive (an absent attribute reads as empty).
Integer RowSpanReading(StringView Value) {
  const Integer n = LeadingInteger(Value);
  return n > 0 ? n : 1;
}

Integer AttributeRowSpan(const TTableCell* C) { return RowSpanReading(C->GetAttribute(u"rowspan")); }

uint16_t RowsBelow(Integer Span) { return uint16_t(std::min(Span, 0x10000) - 1); }

// How far the grid walk and check fetch ahead: far enough to cover a miss to
// memory at the pace of the walk.
constexpr Integer kRowsAhead = 8;
constexpr size_t kCheckRowsAhead = 32;
constexpr size_t kCellsAhead = 24;

// Every line of the Size bytes at P, maybe freed since: only the address is used.
void PrefetchBytes(const void* P, size_t Size) {
  const auto a = reinterpret_cast<uintptr_t>(P);
  for (uintptr_t l = a & ~uintptr_t(63); l < a + Size; l += 64) __builtin_prefetch(reinterpret_cast<const void*>(l));
}

// A row of the last grid, its child list and the list's entries (two lines hold
// a row of up to 16 children), maybe freed since: only the addresses are used.
void PrefetchRow(const void* Row, const void* List, const void* Entries) {
  __builtin_prefetch(Row);
  __builtin_prefetch(List);
  __builtin_prefetch(Entries);
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(Entries) + 64));
}

// A recorded grid child: its address, the low bit set for a cell.
uintptr_t GridEntry(const THtNode* N, bool Cell) { return reinterpret_cast<uintptr_t>(N) | uintptr_t(Cell); }

// A child the last grid had, maybe freed since: only its address is used, at the
// start (its class, unless it is known to be a cell still) and where a cell's
// spans and noted display are.
void PrefetchCell(uintptr_t Entry, bool CellsKept, uintptr_t SpansAt) {
  const auto* a = reinterpret_cast<const char*>(Entry & ~uintptr_t(1));
  if (!CellsKept || !(Entry & 1)) __builtin_prefetch(a);
  __builtin_prefetch(a + SpansAt);
}

[[noreturn]] void TooManyColumns() { throw Exception(u"Too many table columns"); }

// Where a grid's shown cells go, offered row by row in walk order: each takes
// the first column not covered from above. The whole walk and the placement
// from a table's records both place through it, so that they make one grid.
struct TGridPlacer {
  // Rows still covered from above, per column.
  uint16_t Pending[kMaxTableColumns] = {};
  Integer High = -1;  // every counter beyond this one is 0
  Integer Cols = 0;
  Integer Pos = -1;  // the last column taken in the row
  const Integer ColDescs;
  TTableFlags Found;
  explicit TGridPlacer(Integer ColDescs) : ColDescs(ColDescs) {}

  bool Grow(Integer Value) {
    if (Value >= kMaxTableColumns) return false;
    Cols = Value;
    return true;
  }
  // The column of the next cell of the row, with RowsLeft rows from its own
  // down; -1 when the grid would need too many columns.
  [[gnu::always_inline]] Integer Place(Integer ColSpan, Integer KeptRowSpan, Integer RowsLeft) {
    ++Pos;
    while (Pos <= High && Pos < Cols && Pending[Pos] > 0) {
      --Pending[Pos];
      ++Pos;
    }
    if (Pos == Cols && !Grow(Pos + 1)) return -1;
    const Integer at = Pos;
    const Integer span = std::max<Integer>(1, ColSpan);
    const Integer rowSpan = std::clamp(KeptRowSpan, 1, std::max(1, RowsLeft));
    const Integer last = std::min(Pos + span - 1, kMaxTableColumns - 1);
    // A single-row cell only clears counters that are running.
    const Integer upTo = rowSpan > 1 ? last : std::min(last, High);
    const uint16_t covered = uint16_t(std::min(rowSpan - 1, 0xFFFF));
    for (Integer c = Pos; c <= upTo; ++c) Pending[c] = covered;
    if (rowSpan > 1) High = std::max(High, last);
    // A cell after a span reaching past the columns starts past them too.
    if (Pos + 1 >= Cols && !Grow(Pos + 1)) return -1;
    Pos += span - 1;
    if (Pos >= Cols && Pos < ColDescs && !Grow(Pos + 1)) return -1;
    if (span > 1) Found.Include(tfHasColspans);
    if (rowSpan > 1) Found.Include(tfHasRowspans);
    return at;
  }
  // After the row's last cell.
  void EndRow() {
    // The "col" columns are fewer than the limit: this always fits.
    if (Cols < ColDescs) Grow(ColDescs);
    // Every counter after the row's last cell counts this row too, not only
    // those up to the first free column.
    for (Integer c = std::max<Integer>(0, Pos + 1); c <= High; ++c)
      if (Pending[c] > 0) --Pending[c];
    while (High >= 0 && Pending[High] == 0) --High;
    Pos = -1;
  }
};

}  // namespace

Integer LeadingInteger(StringView S) {
  size_t i = 0;
  const size_t n = S.size();
  while (i < n && (S[i] == u' ' || S[i] == u'\t' || S[i] == u'\n' || S[i] == u'\r')) ++i;
  bool neg = false;
  if (i < n && (S[i] == u'-' || S[i] == u'+')) neg = S[i++] == u'-';
  unsigned base = 10;
  if (i < n && S[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    base = 16;
    i += 2;
  } else if (i < n && (S[i] == u'x' || S[i] == u'X')) {
    base = 16;
    ++i;
  }
  Int64 v = 0;
  for (; i < n; ++i) {
    const Char c = S[i];
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    v = std::min<Int64>(v * base + d, Int64(INT32_MAX) + 1);
  }
  if (neg) v = -v;
  return Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX));
}

// ---- Table: construction and model -------------------------------------------------------

TTableElement::TTableElement() {
  if (TElementStyle* s = GetStyle()) s->fDisplay = dsTable;
}

TTableElement::~TTableElement() = default;

void TTableElement::ClearModel() {
  if (Header) Header->Clear(); else Header = std::make_unique<TElementList>(false);
  if (Body) Body->Clear(); else Body = std::make_unique<TElementList>(false);
  if (TBodies) TBodies->Clear(); else TBodies = std::make_unique<TElementList>(false);
  THead = TFoot = nullptr;
  TableFlags = {};
  RowCount = 0;
  ColDescCount = 0;
  ColDesc.clear();
}

void TTableElement::AppendRow(TElementList& AList, TElement* ARow, TRowPass& Pass) {
  // Only row elements carry a grid index; other boxes shown as rows stay out of the grid.
  auto* r = ARow->Is<TTableRow>() ? static_cast<TTableRow*>(ARow) : nullptr;
  if (!r) return;
  r->Row = RowCount;
  // Rows taken from another table: once a pass is enough to stop every other
  // table trusting its records.
  if (r->Table && r->Table != this && !Pass.Forgot) {
    TTableCell::ForgetGridRecords();
    Pass.Forgot = true;
  }
  r->Table = this;
  AList.Add(r);
  ++RowCount;
  if (Pass.Gather) {
    const size_t first = Pass.Children.size();
    // Room for as many children in each row left as this one has (grown
    // entry by entry, a large table's list is copied again and again, each
    // copy into fresh memory).
    if (const size_t n = size_t(r->Count()); first + n > Pass.Children.capacity())
      Pass.Children.reserve(std::max(first + std::min<size_t>(n, 64) * (Pass.RowsLeft + 1) + n,
                                     2 * Pass.Children.capacity()));
    for (THtNode* n : r->Children()) Pass.Children.push_back(GridEntry(n, false));
    Pass.Rows.push_back(RowRecord(r, first, Pass.Children.size() - first));
  }
}

void TTableElement::AddColDesc(TElement* ACol) {
  Integer n = 1;
  if (ACol->HasAttribute(u"span") && !TryStrToInt(ACol->GetAttribute(u"span"), n)) n = 1;
  // A negative span adds no columns; a span that would make the table too wide
  // is refused before anything grows.
  if (n <= 0) return;
  if (n >= kMaxTableColumns - ColDescCount) TooManyColumns();
  if (ColDesc.size() < size_t(ColDescCount + n)) ColDesc.resize(size_t(ColDescCount + n));
  std::fill_n(ColDesc.begin() + ColDescCount, n, ACol);
  ColDescCount += n;
}

void TTableElement::Prepare() {
  Caption = nullptr;
  for (THtNode* n : Children())
    if (TElement* e = AsTableElement(n); e && e->Tag() == u"caption") {
      Caption = e;
      break;
    }
  ClearModel();
  // Without records of an earlier grid the walk reads every row and child:
  // this pass, which reads each row anyway, records them for it.
  TRowPass pass;
  pass.Gather = FGridSerial == 0;
  const auto rowsOf = [this, &pass](TElement* Section, TElementList& L) {
    // A large section's rows are far out of cache: each is fetched well
    // ahead, then (from the row, at hand by then) its style and child list,
    // then (from the list) the list's entries.
    const THtChildRange rows = Section->Children();
    if (pass.Gather) pass.Rows.reserve(pass.Rows.size() + size_t(Section->Count()));
    auto far = rows.begin(), near = rows.begin(), nearer = rows.begin();
    for (Integer i = 0; i < 2 * kRowsAhead && far != rows.end(); ++i) ++far;
    for (Integer i = 0; i < kRowsAhead && near != rows.end(); ++i) ++near;
    for (Integer i = 0; i < kRowsAhead / 2 && nearer != rows.end(); ++i) ++nearer;
    pass.RowsLeft = size_t(Section->Count());
    for (THtNode* n : rows) {
      --pass.RowsLeft;
      if (far != rows.end()) {
        PrefetchBytes(*far, sizeof(TTableRow));
        ++far;
      }
      if (near != rows.end()) {
        if (const TElement* e = AsTableElement(*near); e && e->GetStyle()) {
          __builtin_prefetch(&e->GetStyle()->fDisplay);
          if (const THtNodeList* l = pass.Gather ? e->HeldChildList() : nullptr) PrefetchBytes(l, sizeof(THtNodeList));
        }
        ++near;
      }
      if (nearer != rows.end()) {
        if (const THtNodeList* l = pass.Gather ? (*nearer)->HeldChildList() : nullptr)
          PrefetchRow(nullptr, nullptr, l->List());
        ++nearer;
      }
      if (TElement* e = AsTableElement(n); e && !e->IsText() && DisplayOf(e) == dsTableRow) AppendRow(L, e, pass);
    }
    pass.RowsLeft = 0;
  };
  for (THtNode* n : Children()) {
    TElement* e = AsTableElement(n);
    if (!e || e->IsText()) continue;
    if (DisplayOf(e) == dsTableRow) {
      AppendRow(*Body, e, pass);
    } else if (e->Tag() == u"thead") {
      THead = e;
      rowsOf(e, *Header);
    } else if (e->Tag() == u"tbody") {
      TBodies->Add(e);
      rowsOf(e, *Body);
    } else if (e->Tag() == u"tfoot") {
      TFoot = e;
      rowsOf(e, *Body);
    } else if (e->Tag() == u"col") {
      AddColDesc(e);
    } else if (e->Tag() == u"colgroup") {
      for (THtNode* c : e->Children())
        if (TElement* col = AsTableElement(c); col && col->Tag() == u"col") AddColDesc(col);
    }
  }
  // Header rows come first in the grid: renumber once both lists are known,
  // where a body row came before a header row (else the header rows were
  // numbered first and every row has its number: a second pass over a large
  // table's rows would wait on memory for each).
  const Integer headers = Header->Count();
  bool inGridOrder = true;
  for (Integer i = 0; i < headers && inGridOrder; ++i)
    inGridOrder = static_cast<TTableRow*>(Header->GetElement(i))->Row == i;
  if (!inGridOrder) {
    for (Integer i = 0; i < Body->Count(); ++i) static_cast<TTableRow*>(Body->GetElement(i))->Row = headers + i;
    for (Integer i = 0; i < headers; ++i) static_cast<TTableRow*>(Header->GetElement(i))->Row = i;
  }
  RowsNumbered();
  const uint64_t foundLists = THtNodeList::ChildListsSerial();
  const auto firstCaption = [](TElement* Section) -> TElement* {
    for (THtNode* n : Section->Children())
      if (TElement* e = AsTableElement(n); e && e->Tag() == u"caption") return e;
    return nullptr;
  };
  if (!Caption && THead) Caption = firstCaption(THead);
  if (!Caption && TBodies->Count() > 0) Caption = firstCaption(TBodies->GetElement(0));
  if (TBodies->Count() == 0) {
    std::vector<TElement*> rows;
    for (Integer i = 0; i < Body->Count(); ++i) rows.push_back(Body->GetElement(i));
    TElement* tb = MakeRowGroup(rows);
    TBodies->Add(tb);
    // Moved rows forget their containers: the group and what it holds are
    // styled again, with the rows in their new place for the selectors.
    tb->MarkStyleStale();
    if (Document() && GetStyle()) tb->CalcStyle(Document()->Styles.get());
    for (TElementFlag f : {efHasOutOfFlowElements, efHasFloatElements})
      if (Flags.Contains(f)) tb->Flags.Include(f);
  }
  // The rows were recorded in the order found, which is the grid's only where
  // no body row came before a header row; and they hold while no child list
  // changed since (a row group made moves them).
  if (pass.Gather && inGridOrder && THtNodeList::ChildListsSerial() == foundLists) {
    FFoundRows.swap(pass.Rows);
    FFoundChildren.swap(pass.Children);
  }
  UpdateGrid();
}

TElement* TTableElement::MakeRowGroup(const std::vector<TElement*>& Rows) {
  TElement* tb = Document() ? Document()->CreateElement(u"tbody") : new TElement;
  if (!Document()) tb->SetTag(u"tbody");
  Add(tb);
  AddAll(tb, Rows);
  return tb;
}

void TTableElement::SetGridColCount(Integer Value) {
  if (Value >= kMaxTableColumns) TooManyColumns();
  ColCount = uint16_t(std::max(0, Value));
}

bool TTableElement::RowChildrenChanged(const TGridRowRecord& R, const std::vector<const void*>& Freed,
                                      bool FreedKnown) const {
  // The list's serial, read where it was: a child list is emptied as it is
  // freed, which moves its serial past every earlier one, and its serial's
  // cell outlives it (handed to a later list it moves on again). Not past the
  // grid's, the row still holds that list, unchanged: its entries need not be
  // loaded, nor the row. Else the row is read again, whatever it holds (a cell
  // it held is freed only after leaving it or with the list, so no entry is
  // trusted).
  if (R.List) return *R.ListSerial > FGridListsSerial;
  // No list then: the children compared by address, where a freed cell's
  // address may hold another node now; without the freed addresses such a
  // row (of one child at most) is read again.
  if (!FreedKnown) return true;
  size_t k = R.First;
  const size_t stop = k + R.Children;
  for (THtNode* c : R.Row->Children()) {
    const uintptr_t e = k < stop ? FGridChildren[k++] : 0;
    if ((e & ~uintptr_t(1)) != reinterpret_cast<uintptr_t>(c) ||
        ((e & 1) && std::binary_search(Freed.begin(), Freed.end(), reinterpret_cast<const void*>(e & ~uintptr_t(1)))))
      return true;
  }
  return k != stop;
}

bool TTableElement::GridStillHolds(bool& Renumber, const std::vector<const void*>& Freed, bool FreedKnown,
                                   std::vector<uint32_t>& Stale) const {
  const size_t total = size_t(HeaderCount() + BodyCount());
  if (total != FGridRows.size()) return false;
  if (FGridListsSerial == THtNodeList::ChildListsSerial()) {
    // No child list changed anywhere since the rows were last seen: they hold
    // the same children, and the numbers the grid gave them (only the table
    // numbers its rows, and always by their place).
    for (size_t i = 0; i < total; ++i)
      if (Row(Integer(i)) != FGridRows[i].Row) return false;
    return true;
  }
  if (total == 0) return true;
  // While no row was numbered, the rows keep the numbers the grid gave them;
  // a row freed and another made at its address (seen only in the freed
  // addresses) may have any number.
  const bool numbersKept = FreedKnown && FGridRowNumbers == RowNumbersSerial();
  // From a row to its number.
  const TTableRow* first = Row(0);
  const uintptr_t numberAt = reinterpret_cast<uintptr_t>(&first->Row) - reinterpret_cast<uintptr_t>(first);
  for (size_t i = 0; i < total; ++i) {
    if (i + kCheckRowsAhead < total) {
      // Maybe freed since: only the addresses are used.
      const TGridRowRecord& a = FGridRows[i + kCheckRowsAhead];
      if (!a.List) __builtin_prefetch(a.Row);
      if (!numbersKept) __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(a.Row) + numberAt));
      if (a.List) __builtin_prefetch(a.ListSerial);
    }
    const TGridRowRecord& r = FGridRows[i];
    // A row freed since and one made at its address: another row (where the
    // freed rows are not known, its children are read again, below).
    if (Row(Integer(i)) != r.Row || (!Freed.empty() && std::binary_search(Freed.begin(), Freed.end(), r.Row)))
      return false;
    // Read here, while the row is at hand: a second pass over the rows of a
    // large table would wait on memory again.
    if (!numbersKept) Renumber = Renumber || r.Row->Row != Integer(i);
    if (RowChildrenChanged(r, Freed, FreedKnown)) Stale.push_back(uint32_t(i));
  }
  return true;
}

bool TTableElement::FollowRowChanges(const std::vector<const void*>& Freed, bool FreedKnown,
                                     std::vector<uint32_t>& Stale,
                                     std::vector<std::pair<TTableRow*, Integer>>& Numbers) {
  const size_t n = size_t(HeaderCount() + BodyCount()), m = FGridRows.size();
  // A row freed since may have left its address to a new row: that record
  // stands for a row gone, never read.
  const auto gone = [&](const TTableRow* R) {
    return std::binary_search(Freed.begin(), Freed.end(), static_cast<const void*>(R));
  };
  const auto same = [&](size_t I, size_t J) { return Row(Integer(I)) == FGridRows[J].Row && !gone(FGridRows[J].Row); };
  // The rows alike at the start and at the end, then those between by address.
  size_t p = 0, s = 0;
  while (p < n && p < m && same(p, p)) ++p;
  while (s < n - p && s < m - p && same(n - 1 - s, m - 1 - s)) ++s;
  std::unordered_map<const TTableRow*, size_t> between;
  for (size_t j = p; j < m - s; ++j)
    if (!gone(FGridRows[j].Row)) between.emplace(FGridRows[j].Row, j);
  // The record of each row now (SIZE_MAX for a new row). A row listed twice
  // leaves the rows as they were for the whole walk (its cells' last columns
  // are those of its last place).
  std::vector<size_t> from(n - s - p);
  std::vector<bool> taken(m - s - p);
  size_t last = p;
  bool inOrder = true;
  for (size_t i = p; i < n - s; ++i) {
    const auto f = between.find(Row(Integer(i)));
    if (f == between.end()) {
      from[i - p] = SIZE_MAX;
      continue;
    }
    if (taken[f->second - p]) return false;
    taken[f->second - p] = true;
    inOrder = inOrder && f->second >= last;
    from[i - p] = f->second;
    last = std::max(last, f->second + 1);
  }
  const bool numbersKept = FreedKnown && FGridRowNumbers == RowNumbersSerial();
  std::vector<TGridRowRecord> rows;
  rows.reserve(n);
  // In their old order, the kept records move towards the front as the rows
  // gone leave room (never past a row's old place), in runs as long as they
  // stay together; in another order (rows sorted) they are copied in the new
  // one, a few bytes a cell instead of every cell read again.
  std::vector<uintptr_t> children;
  std::vector<TGridCellRecord> cells;
  if (!inOrder) {
    children.reserve(FGridChildren.size());
    cells.reserve(FGridCells.size());
  }
  size_t at = 0, runFrom = 0, runTo = 0, runAt = 0;
  const auto flush = [&] {
    if (runTo > runFrom && runAt != runFrom) {
      std::memmove(FGridChildren.data() + runAt, FGridChildren.data() + runFrom, (runTo - runFrom) * sizeof(uintptr_t));
      std::memmove(FGridCells.data() + runAt, FGridCells.data() + runFrom, (runTo - runFrom) * sizeof(TGridCellRecord));
    }
  };
  for (size_t i = 0; i < n; ++i) {
    TTableRow* row = Row(Integer(i));
    const size_t j = i < p ? i : i >= n - s ? i - n + m : from[i - p];
    // The rows from the first change on take new numbers.
    if ((i >= p || !numbersKept) && row->Row != Integer(i)) {
      Numbers.emplace_back(row, row->Row);
      row->Row = Integer(i);
    }
    if (j == SIZE_MAX) {
      Stale.push_back(uint32_t(i));
      rows.push_back({row, uint32_t(at), 0, nullptr, nullptr, nullptr});
      continue;
    }
    TGridRowRecord r = FGridRows[j];
    // Checked where its records still are.
    if (RowChildrenChanged(r, Freed, FreedKnown)) Stale.push_back(uint32_t(i));
    if (!inOrder) {
      children.insert(children.end(), FGridChildren.begin() + r.First, FGridChildren.begin() + r.First + r.Children);
      cells.insert(cells.end(), FGridCells.begin() + r.First, FGridCells.begin() + r.First + r.Children);
    } else {
      if (r.First != runTo) {
        flush();
        runFrom = runTo = r.First;
        runAt = at;
      }
      runTo += r.Children;
    }
    r.First = uint32_t(at);
    at += r.Children;
    rows.push_back(r);
  }
  if (inOrder) {
    flush();
    FGridChildren.resize(at);
    FGridCells.resize(at);
  } else {
    FGridChildren.swap(children);
    FGridCells.swap(cells);
  }
  FGridRows.swap(rows);
  if (!Numbers.empty()) RowsNumbered();
  return true;
}

void TTableElement::UpdateGrid() {
  if (!Header || !Body) return;
  // What Prepare found for this walk just before it, taken whatever the walk
  // does.
  std::vector<TGridRowRecord> found;
  std::vector<uintptr_t> foundChildren;
  found.swap(FFoundRows);
  foundChildren.swap(FFoundChildren);
  const uint64_t lists = THtNodeList::ChildListsSerial();
  const uint64_t serial = TTableCell::GridSerial();
  const uint64_t cellsFreed = TTableCell::CellsFreedSerial();
  const uint64_t epoch = GridRecordsEpoch();
  // After a pass that placed the grid: the records are those a whole walk
  // makes now.
  const auto kept = [&] {
    FGridSerial = serial;
    // Every cell recorded is one now: those of the rows read again were just
    // read, the others are still listed where they were.
    FGridCellsFreed = cellsFreed;
    NoteGridSerials(lists);
    FGridColDescs = ColDescCount;
    FGridEpoch = epoch;
    FGridMissed = false;
  };
  if (FGridSerial != 0) {
    std::vector<TTableCell*> changed;
    std::vector<const void*> freed;
    std::vector<uint32_t> stale;
    bool renumber = false;
    const bool known = FGridSerial == serial || TTableCell::ChangedCellsSince(FGridSerial, serial, changed, freed);
    if (!known) {
      // The log cannot tell what changed (more changes than it keeps, one
      // naming no cell, one on another thread): records that took every
      // named change as it was made still hold, but for the rows whose
      // children changed.
      changed.clear();
      freed.clear();
    }
    std::sort(freed.begin(), freed.end());
    if (!known && !RecordsFollowCells(epoch)) {
      // Nothing kept can be trusted: the whole walk below.
    } else if (GridStillHolds(renumber, freed, known, stale)) {
      if (known && FGridSerial == serial && stale.empty() && FGridColDescs == ColDescCount) {
        // The same rows with the same cells, none of them changed since: the
        // grid made of them is the one already written, but for row numbers
        // set since.
        if (renumber) {
          for (size_t i = 0; i < FGridRows.size(); ++i) FGridRows[i].Row->Row = Integer(i);
          RowsNumbered();
        }
        NoteGridSerials(lists);
        ColCount = FGridColCount;
        for (TTableFlag f : {tfHasColspans, tfHasRowspans})
          if (FGridFlags.Contains(f)) TableFlags.Include(f);
        return;
      }
      // Rows found by their numbers: those must be their places.
      if (!renumber && PlaceChangedCells(changed, stale)) {
        kept();
        return;
      }
    } else {
      // Rows added or removed: the rows kept keep their records.
      std::vector<std::pair<TTableRow*, Integer>> numbers;
      stale.clear();
      const auto numbersBack = [&] {
        for (const auto& [row, number] : numbers) row->Row = number;
        if (!numbers.empty()) RowsNumbered();
      };
      if (FollowRowChanges(freed, known, stale, numbers)) {
        bool placed = false;
        try {
          placed = PlaceChangedCells(changed, stale);
        } catch (...) {
          // Refused: the old grid stays, with the rows' old numbers.
          numbersBack();
          throw;
        }
        if (placed) {
          kept();
          return;
        }
        numbersBack();
      }
    }
  }
  FGridSerial = 0;
  // Rows and cells take their new numbers as the walk meets them, each touched
  // once (on a large table a second pass over every cell costs as much as the
  // walk); the old numbers are kept aside and put back when the grid does not
  // fit, so a refused table keeps its old, consistent grid.
  TGridPlacer place(ColDescCount);
  TTableFlags flags = TableFlags;
  const Integer total = HeaderCount() + BodyCount();
  // The old numbers in walk order: put back by the same walk, they need no
  // pointers beside them (two bytes a cell).
  std::vector<uint16_t> oldCols;
  std::vector<Integer> oldRows;
  bool numbered = false;
  // Whether every row names this table, which its cells' changes then reach.
  bool owned = true;
  // The children the last grid was made of, most of them likely still there:
  // while no cell was freed since they were recorded, those recorded as cells
  // are cells still, and their class need not be loaded.
  std::vector<uintptr_t> ahead;
  ahead.swap(FGridChildren);
  const bool cellsKept = FGridCellsFreed == cellsFreed;
  std::vector<TGridRowRecord> rowsAhead;
  rowsAhead.swap(FGridRows);
  // First the rows and their children, in a pass over the rows alone, then
  // the cells from that flat list, each fetched well ahead: from the list,
  // no cell waits for its row, its row's list and the list's entries.
  std::vector<uintptr_t> children;
  if (found.size() == size_t(total) && !found.empty()) {
    // Prepare found, numbered and claimed these rows just now.
    FGridRows.swap(found);
    children.swap(foundChildren);
  } else {
    oldRows.reserve(size_t(total));
    FGridRows.reserve(size_t(total));
    children.reserve(ahead.size());
    for (Integer index = 0; index < total; ++index) {
      // From the last grid's records where there are some (most rows likely
      // still there), else the row, then (from it) its list, then (from the
      // list) the list's entries.
      if (const size_t a = size_t(index + kRowsAhead); a < rowsAhead.size()) {
        PrefetchRow(rowsAhead[a].Row, rowsAhead[a].List, rowsAhead[a].Entries);
      } else {
        if (index + 2 * kRowsAhead < total) PrefetchBytes(Row(index + 2 * kRowsAhead), sizeof(TTableRow));
        if (index + kRowsAhead < total)
          if (const THtNodeList* l = Row(index + kRowsAhead)->HeldChildList()) PrefetchBytes(l, sizeof(THtNodeList));
        if (index + kRowsAhead / 2 < total)
          if (const THtNodeList* l = Row(index + kRowsAhead / 2)->HeldChildList()) PrefetchRow(nullptr, nullptr, l->List());
      }
      TTableRow* row = Row(index);
      owned = owned && row->Table == this;
      oldRows.push_back(row->Row);
      if (row->Row != index) {
        row->Row = index;
        numbered = true;
      }
      const size_t first = children.size();
      for (THtNode* n : row->Children()) children.push_back(GridEntry(n, false));
      FGridRows.push_back(RowRecord(row, first, children.size() - first));
    }
  }
  const auto refuse = [&] {
    size_t k = 0;
    for (Integer i = 0; i < total; ++i) {
      TTableRow* r = Row(i);
      if (size_t(i) < oldRows.size()) r->Row = oldRows[size_t(i)];
      for (THtNode* n : r->Children())
        if (TTableCell* c = AsCell(n); c && InGrid(c) && k < oldCols.size()) c->Col = oldCols[k++];
    }
    RowsNumbered();
    TooManyColumns();
  };
  const size_t count = children.size();
  // A much larger array of the last grid is given back, not kept.
  if (FGridCells.capacity() > 2 * count + 1024) std::vector<TGridCellRecord>().swap(FGridCells);
  FGridCells.clear();
  FGridCells.reserve(count);
  oldCols.reserve(count);
  // A child recorded as a cell by the last grid at the same place.
  const auto knownCell = [&](size_t k) { return cellsKept && k < ahead.size() && ahead[k] == (children[k] | 1); };
  uintptr_t spansAt = 0;  // from the node to a cell's spans, once a cell is met
  size_t k = 0;
  for (Integer index = 0; index < total; ++index) {
    for (const size_t stop = k + FGridRows[size_t(index)].Children; k < stop; ++k) {
      if (const size_t a = k + kCellsAhead; a < count) PrefetchCell(children[a] | uintptr_t(knownCell(a)), true, spansAt);
      auto* n = reinterpret_cast<THtNode*>(children[k]);
      TTableCell* cell = knownCell(k) ? static_cast<TTableCell*>(n) : AsCell(n);
      if (!cell) {
        FGridCells.push_back({0, 1, 0, false, false});
        continue;
      }
      children[k] |= 1;
      if (!spansAt) spansAt = reinterpret_cast<uintptr_t>(&cell->ColSpan) - reinterpret_cast<uintptr_t>(n);
      const bool shown = InGrid(cell);
      const uint16_t span = cell->ColSpan;
      const Integer rowSpan = cell->KeptRowSpan();
      uint16_t col = cell->Col;
      if (shown) {
        const Integer at = place.Place(span, rowSpan, total - index);
        if (at < 0) refuse();
        oldCols.push_back(col);
        // Written only where it moved: most cells keep their columns, and a
        // line written is a line to write back.
        if (at != col) {
          col = uint16_t(at);
          cell->Col = col;
        }
      }
      FGridCells.push_back({col, span, uint16_t(rowSpan - 1), shown, cell->GridStyleShared()});
    }
    place.EndRow();
  }
  FGridChildren.swap(children);
  // The "col" columns count in a table without rows too.
  if (place.Cols < ColDescCount) place.Grow(ColDescCount);
  if (numbered) RowsNumbered();
  ColCount = uint16_t(place.Cols);
  for (TTableFlag f : {tfHasColspans, tfHasRowspans})
    if (place.Found.Contains(f)) flags.Include(f);
  TableFlags = flags;
  kept();
  FGridOwnsRows = owned;
  FGridColCount = ColCount;
  FGridFlags = place.Found;
}

TTableElement::TGridCellRecord TTableElement::CellRecord(const TTableCell* C) {
  return {C->Col, C->ColSpan, uint16_t(C->KeptRowSpan() - 1), InGrid(C), C->GridStyleShared()};
}

TTableElement::TGridRowRecord TTableElement::RowRecord(TTableRow* Row, size_t First, size_t Children) {
  // Two or more children are always held in a list (a lone one may not be).
  const THtNodeList* list = Children >= 2 ? Row->ChildNodeList() : nullptr;
  return {Row, uint32_t(First), uint32_t(Children), list, list ? list->List() : nullptr,
          list ? &list->ChangeSerial() : nullptr};
}

void TTableElement::ReadRowsAgain(const std::vector<uint32_t>& Rows) {
  std::vector<uintptr_t> children;
  std::vector<TGridCellRecord> cells;
  std::vector<uint32_t> counts;
  counts.reserve(Rows.size());
  for (const uint32_t i : Rows) {
    const size_t before = children.size();
    if (FGridRows[i].Row->Table != this) FGridOwnsRows = false;
    for (THtNode* n : FGridRows[i].Row->Children()) {
      const TTableCell* cell = AsCell(n);
      children.push_back(GridEntry(n, cell != nullptr));
      cells.push_back(cell ? CellRecord(cell) : TGridCellRecord{0, 1, 0, false, false});
    }
    counts.push_back(uint32_t(children.size() - before));
  }
  // The kept runs between the rows read again move in place by what the rows
  // before them gained: those moving left first, front to back, then those
  // moving right, back to front, so that no run is overwritten before it
  // moved. Then the rows' new records go in, and the later rows' starts move.
  const size_t m = Rows.size();
  std::vector<ptrdiff_t> shift(m + 1, 0);  // shift[j + 1]: of the run after row j
  for (size_t j = 0; j < m; ++j) shift[j + 1] = shift[j] + ptrdiff_t(counts[j]) - ptrdiff_t(FGridRows[Rows[j]].Children);
  const size_t oldSize = FGridChildren.size(), newSize = size_t(ptrdiff_t(oldSize) + shift[m]);
  if (newSize > oldSize) {
    FGridChildren.resize(newSize);
    FGridCells.resize(newSize);
  }
  // The kept run after row j: from the end of its old records to the next
  // row read again.
  const auto run = [&](size_t j) {
    const TGridRowRecord& r = FGridRows[Rows[j]];
    const size_t from = size_t(r.First) + r.Children;
    return std::pair<size_t, size_t>(from, j + 1 < m ? FGridRows[Rows[j + 1]].First : oldSize);
  };
  const auto move = [&](size_t j) {
    const auto [from, to] = run(j);
    const size_t at = size_t(ptrdiff_t(from) + shift[j + 1]);
    std::memmove(FGridChildren.data() + at, FGridChildren.data() + from, (to - from) * sizeof(uintptr_t));
    std::memmove(FGridCells.data() + at, FGridCells.data() + from, (to - from) * sizeof(TGridCellRecord));
  };
  for (size_t j = 0; j < m; ++j)
    if (shift[j + 1] < 0) move(j);
  for (size_t j = m; j-- > 0;)
    if (shift[j + 1] > 0) move(j);
  if (newSize < oldSize) {
    FGridChildren.resize(newSize);
    FGridCells.resize(newSize);
  }
  size_t from = 0;
  for (size_t j = 0; j < m; ++j) {
    TGridRowRecord& r = FGridRows[Rows[j]];
    const size_t at = size_t(ptrdiff_t(r.First) + shift[j]);
    std::copy_n(children.begin() + ptrdiff_t(from), counts[j], FGridChildren.begin() + ptrdiff_t(at));
    std::copy_n(cells.begin() + ptrdiff_t(from), counts[j], FGridCells.begin() + ptrdiff_t(at));
    r = RowRecord(r.Row, at, counts[j]);
    from += counts[j];
  }
  for (size_t j = 0; j < m; ++j) {
    const size_t stop = j + 1 < m ? Rows[j + 1] : FGridRows.size();
    if (shift[j + 1] != 0)
      for (size_t i = Rows[j] + 1; i < stop; ++i) FGridRows[i].First = uint32_t(ptrdiff_t(FGridRows[i].First) + shift[j + 1]);
  }
}

bool TTableElement::PlaceChangedCells(const std::vector<TTableCell*>& Changed, const std::vector<uint32_t>& Rows) {
  if (!Rows.empty()) ReadRowsAgain(Rows);
  const size_t rows = FGridRows.size();
  // Each changed cell of this table read again into its record, found through
  // its row's number; cells of other tables or documents are skipped.
  for (TTableCell* c : Changed) {
    TElement* p = c->GetParent();
    if (!p || !p->Is<TTableRow>()) continue;
    const Integer i = static_cast<TTableRow*>(p)->Row;
    if (i < 0 || size_t(i) >= rows || FGridRows[size_t(i)].Row != p) {
      // A row of this table under a number it was not recorded at: the
      // cell's record is not found.
      if (static_cast<TTableRow*>(p)->Table == this) return false;
      continue;
    }
    const TGridRowRecord& r = FGridRows[size_t(i)];
    const size_t stop = size_t(r.First) + r.Children;
    size_t k = r.First;
    while (k < stop && FGridChildren[k] != GridEntry(c, true)) ++k;
    if (k == stop) return false;
    FGridCells[k] = CellRecord(c);
  }
  // Placed again from the records alone; Col is written only where it moved,
  // once the grid is known to fit.
  TGridPlacer place(ColDescCount);
  const Integer total = Integer(rows);
  std::vector<std::pair<uint32_t, uint16_t>> moved;
  size_t k = 0;
  for (size_t i = 0; i < rows; ++i) {
    for (const size_t stop = k + FGridRows[i].Children; k < stop; ++k) {
      const TGridCellRecord& r = FGridCells[k];
      if (r.SharedStyle ? !InGrid(reinterpret_cast<const TTableCell*>(FGridChildren[k] & ~uintptr_t(1))) : !r.InGrid)
        continue;
      const Integer col = place.Place(r.ColSpan, Integer(r.RowsBelow) + 1, total - Integer(i));
      if (col < 0) {
        FGridSerial = 0;
        TooManyColumns();
      }
      if (col != r.Col) moved.emplace_back(uint32_t(k), uint16_t(col));
    }
    place.EndRow();
  }
  if (place.Cols < ColDescCount) place.Grow(ColDescCount);
  for (const auto& [at, col] : moved) {
    reinterpret_cast<TTableCell*>(FGridChildren[at] & ~uintptr_t(1))->Col = col;
    FGridCells[at].Col = col;
  }
  ColCount = uint16_t(place.Cols);
  for (TTableFlag f : {tfHasColspans, tfHasRowspans})
    if (place.Found.Contains(f)) TableFlags.Include(f);
  FGridColCount = ColCount;
  FGridFlags = place.Found;
  return true;
}

// ---- Grid access -------------------------------------------------------------------------

TTableRow* TTableElement::Row(Integer Index) const {
  const Integer h = HeaderCount();
  TElement* e = Index < h ? Header->GetElement(Index) : Body->GetElement(Index - h);
  return static_cast<TTableRow*>(e);
}

TTableCell* TTableElement::Cells(Integer Col, Integer ARow) const {
  if (ARow < 0 || ARow >= RowCount || ARow >= HeaderCount() + BodyCount())
    throw ERangeError(u"Table row index out of range");
  return Row(ARow)->Cells(Col);
}

TTableCell* TTableElement::LastCell() const {
  if (RowCount == 0 || ColCount == 0 || HeaderCount() + BodyCount() == 0) return nullptr;
  return Row(HeaderCount() + BodyCount() - 1)->Cells(ColCount - 1);
}

TTableCell* TTableElement::HeaderCell(Integer Col) const {
  const Integer h = HeaderCount();
  if (h == 0) return nullptr;
  if (h == 1) return static_cast<TTableRow*>(Header->GetElement(0))->Cells(Col);
  for (Integer i = h - 1; i >= 0; --i)
    for (THtNode* n : Header->GetElement(i)->Children())
      if (TTableCell* c = AsCell(n); c && ShownAsCell(c) && c->Col == Col) return c;
  return nullptr;
}

TTableCell* TTableElement::BodyCell(Integer Index) const {
  const Integer b = BodyCount();
  if (b == 0) return nullptr;
  if (b == 1) return static_cast<TTableRow*>(Body->GetElement(0))->Cells(Index);
  for (Integer i = b - 1; i >= 0; --i)
    if (TTableCell* c = static_cast<TTableRow*>(Body->GetElement(i))->Cells(Index)) return c;
  return nullptr;
}

TTableCell* TTableRow::Cells(Integer Index) const {
  // A hidden cell has no grid position (its Col is left from before).
  for (THtNode* n : Children())
    if (TTableCell* c = AsCell(n); c && InGrid(c) && Index >= c->Col && Index < Integer(c->Col) + c->ColSpan) return c;
  return nullptr;
}

// ---- Markup replaced ---------------------------------------------------------------------

void TTableElement::SetInnerHTML(const String& s) {
  Header.reset();
  Body.reset();
  TBodies.reset();
  THead = TFoot = nullptr;
  TableFlags = {};
  RowCount = 0;
  ColDescCount = 0;
  TElement::SetInnerHTML(s);
  Prepare();
}

void TTableElement::SetOuterHTML(const String& s) {
  TElement::SetOuterHTML(s);
  Prepare();
}

// ---- Presentational attributes -------------------------------------------------------------

void TTableElement::ParseAttribute(const String& Param, const String& Value) {
  Integer n;
  if (Param == u"cellspacing") {
    AddVirtualCSS2(u"border-spacing", Value + u"px");
  } else if (Param == u"cellpadding") {
    if (TryStrToInt(Value, n)) CellPadding = n;
  } else if (Param == u"border") {
    // A bare attribute reads as its own name.
    if (Value.empty() || SameText(Value, u"border"))
      CellBorderWidth = 1;
    else if (Value != u"0" && TryStrToInt(Value, n))
      CellBorderWidth = n;
  } else if (Param == u"bordercolor") {
    AddVirtualCSS2(u"border-color", Value);
  }
  TElement::ParseAttribute(Param, Value);
}

void TTableCell::ParseAttribute(const String& Param, const String& Value) {
  Integer n;
  if (SameText(Param, u"colspan") && TryStrToInt(Value, n)) ColSpan = uint16_t(std::clamp(n, 1, kMaxColSpan));
  if (SameText(Param, u"rowspan")) FRowsBelow = RowsBelow(RowSpanReading(Value));
  if (SameText(Param, u"colspan") || SameText(Param, u"rowspan")) GridChanged(this);
  TElement::ParseAttribute(Param, Value);
}

void TTableCell::ParseAttributes(THtmlParser* HP) {
  // Every attribute of the new list is read again below: spans it lacks are 1.
  if (FRowsBelow != 0 || ColSpan != 1) {
    FRowsBelow = 0;
    ColSpan = 1;
    GridChanged(this);
  }
  TElement::ParseAttributes(HP);
}

void TTableCell::NoteRowSpan() {
  const uint16_t n = RowsBelow(AttributeRowSpan(this));
  if (n == FRowsBelow) return;
  FRowsBelow = n;
  GridChanged(this);
}

// ---- Style passes --------------------------------------------------------------------------

bool TTableElement::CalcStyle(TCSSStyleSheet* Styles) {
  // Rows written straight under the table go into a row group before they are
  // first styled, so that they are styled once, in their place.
  if (!Body && !TBodies) {
    std::vector<TElement*> rows;
    bool group = false;
    for (THtNode* n : Children()) {
      group = group || n->Tag() == u"tbody";
      if (n->Is<TTableRow>()) rows.push_back(static_cast<TElement*>(n));
    }
    if (!group && !rows.empty()) {
      TBodies = std::make_unique<TElementList>(false);
      TBodies->Add(MakeRowGroup(rows));
    }
  }
  const bool changed = TElement::CalcStyle(Styles);
  TElementStyle* s = GetStyle();
  if (!s || StyleShared()) return changed;
  // The model is made at the first style pass, before any box is built of the
  // children it regroups.
  if (!Body)
    Prepare();
  else if (RowCount > 0)
    UpdateGrid();
  if (s->fDisplay != dsTable && s->fDisplay != dsInlineTable) Flags.Include(efHasBackground);
  if (!FCollapsed && CellBorderWidth > 0) BorderWidth = CellBorderWidth;
  FFirstRow = 0;
  FFirstHeaderRow = 0;
  FPrevLastRow = -1;
  FPrevLastHeaderRow = -1;
  const auto rowGroup = [](TElement* E) {
    if (E && E->GetStyle() && !E->StyleShared()) E->GetStyle()->fDisplay = dsTableRowGroup;
  };
  rowGroup(THead);
  for (Integer i = 0; i < TBodies->Count(); ++i) rowGroup(TBodies->GetElement(i));
  rowGroup(TFoot);
  if (TableFlags.Contains(tfNeedPrepare)) {
    Prepare();
    TableFlags.Exclude(tfNeedPrepare);
  }
  return changed;
}

TTableRow::TTableRow() {
  if (TElementStyle* s = GetStyle()) s->fDisplay = dsTableRow;
}

bool TTableRow::CalcStyle(TCSSStyleSheet* Styles) {
  TElementStyle* s = GetStyle();
  const TDisplayStyle before = s ? s->fDisplay : dsTableRow;
  const bool changed = TElement::CalcStyle(Styles);
  s = GetStyle();
  if (!s || StyleShared()) return changed;
  if (!Table) {
    TStyledHTMLNode* c = Container();
    if (c == this) c = nullptr;
    TStyledHTMLNode* cc = c ? c->Container() : nullptr;
    if (c && c->Is<TTableElement>())
      Table = static_cast<TTableElement*>(c);
    else if (cc && cc != c && cc->Is<TTableElement>())
      Table = static_cast<TTableElement*>(cc);
  }
  if (!Table)
    s->fDisplay = s->fDisplay == dsNone ? dsNone : dsBlock;
  else if (s->fDisplay != dsNone)
    s->fDisplay = dsTableRow;
  if (s->fDisplay != before && Table) Table->TableFlags.Include(tfNeedPrepare);
  return changed;
}

// ---- Cells ---------------------------------------------------------------------------------

namespace {
// Starts above the 0 that marks a table with no grid kept.
std::atomic<uint64_t> gCellGridSerial{1};
// The cells named by this thread's last grid changes, each at its serial's
// slot: a change made on another thread is never found here, so no cell that
// thread may be freeing is read.
constexpr uint64_t kChangeLogSize = 64;
struct TGridChange {
  uint64_t Serial;
  // The cell named, or the cell or row freed.
  void* At;
  // Freed: never read, only its address compared.
  bool Freed;
};
thread_local TGridChange tGridChanges[kChangeLogSize];
std::atomic<uint64_t> gRowNumbersSerial{0};
std::atomic<uint64_t> gCellsFreedSerial{0};
}  // namespace

uint64_t TTableElement::RowNumbersSerial() { return gRowNumbersSerial.load(std::memory_order_relaxed); }

void TTableElement::RowsNumbered() { gRowNumbersSerial.fetch_add(1, std::memory_order_relaxed); }

void TTableElement::NoteGridSerials(uint64_t Lists) {
  FGridListsSerial = Lists;
  FGridRowNumbers = RowNumbersSerial();
}

TTableCell::TTableCell() {
  if (TElementStyle* s = GetStyle()) s->fDisplay = dsBlock;
  // A new cell joins no kept grid without a change to a child list; one made
  // where another was freed is named after that one's freeing, so it is read
  // as a cell of its own.
  GridChanged(this);
}

namespace {

void LogGridChange(void* At, bool Freed) {
  const uint64_t s = gCellGridSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  tGridChanges[s % kChangeLogSize] = {s, At, Freed};
}

}  // namespace

TTableCell::~TTableCell() {
  // A cell is freed only after it left its row's child list (or with the
  // row's list): a grid sees that row's change and reads it again, so the
  // freed cell needs no walk of its own.
  LogGridChange(this, true);
  gCellsFreedSerial.fetch_add(1, std::memory_order_relaxed);
}

// A grid kept with this row drops its record, and a row made at its address
// later is read as a new one.
TTableRow::~TTableRow() { LogGridChange(this, true); }

uint64_t TTableCell::CellsFreedSerial() { return gCellsFreedSerial.load(std::memory_order_relaxed); }

namespace {
std::atomic<uint64_t> gGridRecordsEpoch{0};
}  // namespace

uint64_t TTableElement::GridRecordsEpoch() { return gGridRecordsEpoch.load(std::memory_order_relaxed); }

void TTableCell::ForgetGridRecords() {
  gGridRecordsEpoch.fetch_add(1, std::memory_order_relaxed);
  // Nor is the log trusted.
  GridChanged();
}

void TTableElement::ClaimRow(TTableRow* Row) {
  // Only the table a row names hears of its cells' changes.
  if (Row->Table && Row->Table != this) TTableCell::ForgetGridRecords();
  Row->Table = this;
}

void TTableElement::FollowCellChange(TTableCell* Cell) {
  // A cell in no row is in no kept record that still holds: a recorded cell
  // that left its row changed the row's list, and the row is read again.
  TElement* p = Cell->GetParent();
  if (!p || !p->Is<TTableRow>()) return;
  auto* row = static_cast<TTableRow*>(p);
  TTableElement* t = row->Table;
  // Only this table may keep records that follow the row's cells.
  if (!t) return;
  // The table is known to be there while it holds the row (as a section's
  // parent or its own); a row moved out of it may name a table freed since,
  // whose address is not to be followed: no kept record is trusted.
  if (TElement* up = row->GetParent(); up != t && (!up || up->GetParent() != t)) {
    TTableCell::ForgetGridRecords();
    return;
  }
  if (t->FGridSerial == 0 || t->FGridMissed || !t->FGridOwnsRows) return;
  const Integer i = row->Row;
  if (i < 0 || size_t(i) >= t->FGridRows.size() || t->FGridRows[size_t(i)].Row != row) {
    // Recorded under another number, or not at all: not found, not trusted.
    t->FGridMissed = true;
    return;
  }
  const TGridRowRecord& r = t->FGridRows[size_t(i)];
  const uintptr_t entry = GridEntry(Cell, true);
  for (size_t k = r.First, stop = k + r.Children; k < stop; ++k)
    if (t->FGridChildren[k] == entry) {
      t->FGridCells[k] = CellRecord(Cell);
      return;
    }
  // Not among the row's recorded children: the row's children changed since,
  // and it is read again; a row with its list unchanged should have it.
  if (r.List && *r.ListSerial <= t->FGridListsSerial) t->FGridMissed = true;
}

uint64_t TTableCell::GridSerial() { return gCellGridSerial.load(std::memory_order_relaxed); }

void TTableCell::GridChanged(TTableCell* Cell) {
  LogGridChange(Cell, false);
  if (Cell) TTableElement::FollowCellChange(Cell);
}

bool TTableCell::ChangedCellsSince(uint64_t From, uint64_t To, std::vector<TTableCell*>& Cells,
                                   std::vector<const void*>& Freed) {
  if (To < From || To - From > kChangeLogSize) return false;
  for (uint64_t s = From + 1; s <= To; ++s) {
    const TGridChange& c = tGridChanges[s % kChangeLogSize];
    if (c.Serial != s || !c.At) return false;
    if (c.Freed) {
      // Named before, freed since: not to be read (a cell made at its address
      // later is named again).
      std::erase(Cells, static_cast<TTableCell*>(c.At));
      Freed.push_back(c.At);
    } else {
      Cells.push_back(static_cast<TTableCell*>(c.At));
    }
  }
  return true;
}

bool TTableCell::CalcStyle(TCSSStyleSheet* Styles) {
  bool changed;
  try {
    changed = TElement::CalcStyle(Styles);
  } catch (...) {
    // The own display may be computed before a descendant fails.
    NoteGridDisplay();
    throw;
  }
  NoteGridDisplay();
  return changed;
}

void TTableCell::NoteGridDisplay() {
  const bool hidden = DisplayOf(this) == dsNone;
  if (hidden == bool(FGridBits & kGridHidden)) return;
  FGridBits = uint8_t(hidden ? FGridBits | kGridHidden : FGridBits & ~kGridHidden);
  GridChanged(this);
}

void TTableCell::StyleSharingChanged() {
  FGridBits = uint8_t(StyleShared() ? FGridBits | kGridStyleShared : FGridBits & ~kGridStyleShared);
  // Whether the cell takes a place is now read another way.
  GridChanged(this);
}

TTableElement* TTableCell::Table() const {
  if (TElement* p = GetParent(); p && p->Is<TTableRow>() && DisplayOf(p) == dsTableRow)
    if (TTableElement* t = static_cast<TTableRow*>(p)->Table) return t;
  THtNode* t = UpTo(u"table");
  return t && t->Is<TTableElement>() ? static_cast<TTableElement*>(t) : nullptr;
}

Integer TTableCell::GetRow() const {
  TElement* p = GetParent();
  return p && p->Is<TTableRow>() ? static_cast<TTableRow*>(p)->Row : 0;
}

Integer TTableCell::RowSpan() const {
  Integer n = AttributeRowSpan(this);
  if (TElement* p = GetParent(); p && p->Is<TTableRow>() && DisplayOf(p) == dsTableRow)
    if (TTableElement* t = static_cast<TTableRow*>(p)->Table)
      n = std::max(1, std::min(n, t->RowCount - static_cast<TTableRow*>(p)->Row));
  return n;
}

TTableCell* TTableCell::NextRowCell() const {
  for (THtNode* n = NextSibling(); n; n = n->NextSibling())
    if (TTableCell* c = AsCell(n)) return c;
  return nullptr;
}

TTableCell* TTableCell::PreviousRowCell() const {
  for (THtNode* n = PreviousSibling(); n; n = n->PreviousSibling())
    if (TTableCell* c = AsCell(n)) return c;
  return nullptr;
}

TTableCell* TTableCell::NextCell() const {
  if (TTableCell* c = NextRowCell()) return c;
  TTableElement* t = Table();
  if (!t || !t->Body) return nullptr;
  const Integer r = GetRow();
  return r + 1 < t->HeaderCount() + t->BodyCount() ? t->Row(r + 1)->Cells(0) : nullptr;
}

TTableCell* TTableCell::PreviousCell() const {
  if (TTableCell* c = PreviousRowCell()) return c;
  TTableElement* t = Table();
  if (!t || !t->Body) return nullptr;
  const Integer r = GetRow();
  return r > 0 && r - 1 < t->HeaderCount() + t->BodyCount() ? t->Row(r - 1)->Cells(t->ColCount - 1) : nullptr;
}
