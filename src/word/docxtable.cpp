// Tables: the table element with its width, float, indent and column widths,
// rows with their leading empty cells, and cells with spans, banding and their own
// properties; cell editing from a computed HTML style.
#include <algorithm>
#include <set>
#include <typeinfo>

#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "css/elementstyle.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "word/docxhtmlmodel.h"
#include "word/docxdrawing.h"

namespace {

// Text that is not an integer gives 0, so a damaged w:gridBefore acts like a missing one.
Integer DOCXTableInt(const String& Text) {
  Integer v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

// Compares the exact class, so objects of a derived class do not match as they would with
// dynamic_cast. Null gives false. The static_casts behind this test depend on it.
template <class T>
bool DOCXIsExactly(const THtNode* N) {
  return N && typeid(*N) == typeid(T);
}

// Pixels of a w:w in twips when its w:type is dxa, else 0.
Single DOCXDxaPixels(THtXMLNode* E) {
  if (!E || E->Attr(u"w:type") != u"dxa") return 0;
  // An inch is 1440 twips or 96 pixels, so 108 twips become 7.2 pixels.
  return Single(ParseFloat(E->Attr(u"w:w")) * 96 / 1440);
}

// The way back: 7.2 pixels become 108 twips, rounded to a whole number because the attribute holds
// integers.
Integer DOCXPixelsToTwips(Single Pixels) { return Integer(Round(Extended(Pixels) * 1440 / 96)); }

// Returns the child, appending it at the end of Parent when it is missing, so setters can be
// called again without making a second element.
THtXMLNode* DOCXChildMade(THtXMLNode* Parent, const String& Tag) {
  THtXMLNode* n = Parent->NodebyName(Tag);
  return n ? n : DOCXNewChild(Parent, Tag, -1);
}

// Range add and point query over the sorted columns of a table's merge starts.
class TDOCXSpanCounter {
 public:
  // The tree is a binary indexed one counted from 1, hence the extra slot; slot 0 stays unused.
  explicit TDOCXSpanCounter(size_t N) : FTree(N + 1, 0) {}
  // Adds 1 to the positions [Lo, Hi).
  void AddOne(size_t Lo, size_t Hi) {
    // The range is stored as two differences, and At() adds them up. With four positions,
    // AddOne(1, 3) makes At() give 0, 1, 1, 0. Hi may equal the number of positions: Add() then
    // finds no slot to change.
    Add(Lo, 1);
    Add(Hi, -1);
  }
  Integer At(size_t I) const {
    Integer s = 0;
    // The expression i & (~i + 1) is the lowest set bit of i. At(5) starts at slot 6, goes on to 4
    // and stops at 0, so a query takes a logarithmic number of steps.
    for (size_t i = I + 1; i > 0; i -= i & (~i + 1)) s += FTree[i];
    return s;
  }

 private:
  void Add(size_t I, Integer V) {
    for (size_t i = I + 1; i < FTree.size(); i += i & (~i + 1)) FTree[i] += V;
  }
  std::vector<Integer> FTree;
};

}  // namespace

// ---- Table ------------------------------------------------------------------------

String TDOCXTableNode::GetStyleId() {
  THtXMLNode* s = NodebyName(u"w:tblPr/w:tblStyle");
  return s ? s->Attr(u"w:val") : String();
}

void TDOCXTableNode::SetStyleId(const String& Value) {
  THtXMLNode* pr = NodebyName(u"w:tblPr");
  // A missing w:tblPr is made as the first child, ahead of the grid and the rows.
  if (!pr) pr = DOCXNewChild(this, u"w:tblPr", 0);
  DOCXChildMade(pr, u"w:tblStyle")->SetAttr(u"w:val", Value);
}

// Looks in the table itself, then in its style, then in the style that one is directly based on.
// The element found may belong to a shared style, so changing it would affect other tables too.
THtXMLNode* TDOCXTableNode::FindProperty(StringView Path) {
  if (THtXMLNode* n = NodebyName(Path)) return n;
  TDOCXDocument* d = GetDocument();
  if (!d) return nullptr;
  THtXMLNode* style = d->FindStyle(GetStyleId());
  if (!style) return nullptr;
  if (THtXMLNode* n = style->NodebyName(Path)) return n;
  THtXMLNode* based = style->NodebyName(u"w:basedOn");
  THtXMLNode* base = based ? d->FindStyle(based->Attr(u"w:val")) : nullptr;
  return base ? base->NodebyName(Path) : nullptr;
}

// The result already ends in a semicolon because Table() appends it right after "width:". A pct
// value of 5000 means 100 percent, a dxa value of 9000 means 450pt; other types give an empty
// string and no width.
String TDOCXTableNode::TableWidth() {
  THtXMLNode* w = NodebyName(u"w:tblPr/w:tblW");
  if (!w) return String();
  const String type = w->Attr(u"w:type");
  const Integer v = DOCXTableInt(w->Attr(u"w:w"));
  if (type == u"pct") return FloatToStrDot(v / 50.0, 1) + u"%;";
  if (type == u"dxa") return FloatToStrDot(v / 20.0, 2) + u"pt;";
  return String();
}

Single TDOCXTableNode::Indent() { return DOCXDxaPixels(FindProperty(u"w:tblPr/w:tblInd")); }

Single TDOCXTableNode::CellMargin(StringView Path) { return DOCXDxaPixels(FindProperty(Path)); }

bool TDOCXTableNode::LookFlagSet(StringView Attr) const {
  THtXMLNode* look = NodebyName(u"w:tblPr/w:tblLook");
  return look && look->Attr(Attr) == u"1";
}

Integer TDOCXTableNode::GridColumnCount() const {
  THtXMLNode* grid = NodebyName(u"w:tblGrid");
  if (!grid) return 0;
  Integer n = 0;
  for (THtNode* c : grid->Children()) n += c->Tag() == u"w:gridCol";
  return n;
}

THtXMLNode* TDOCXTableNode::GridColumn(Integer Index) const {
  THtXMLNode* grid = NodebyName(u"w:tblGrid");
  if (!grid || Index < 0) return nullptr;
  // Index counts down only on w:gridCol children, since the tag is tested first; other children do
  // not shift the numbering, which starts at 0.
  for (THtNode* c : grid->Children())
    if (c->Tag() == u"w:gridCol" && Index-- == 0) return static_cast<THtXMLNode*>(c);
  return nullptr;
}

void TDOCXTableNode::AddColumn(Single Width) {
  THtXMLNode* grid = NodebyName(u"w:tblGrid");
  if (!grid) {
    // The new grid goes directly behind w:tblPr, or to the front when the table has none. A column
    // of width 0 is left without w:w, which Table() records as not set.
    Integer at = 0;
    while (at < GetCount() && GetNode(at)->Tag() != u"w:tblPr") ++at;
    grid = DOCXNewChild(this, u"w:tblGrid", at < GetCount() ? at + 1 : 0);
  }
  THtXMLNode* col = DOCXNewChild(grid, u"w:gridCol", -1);
  if (Width != 0) col->SetAttrI(u"w:w", DOCXPixelsToTwips(Width));
}

TDOCXTableRowNode* TDOCXTableNode::AddRow() {
  return static_cast<TDOCXTableRowNode*>(DOCXNewChild(this, u"w:tr", -1));
}

// The spans are keyed by cell pointers, so they must be dropped when rows or cells change. The
// next RowSpanOf() builds them again.
void TDOCXTableNode::ResetRowSpans() {
  FRowSpans.clear();
  FRowSpansBuilt = false;
}

// Spans for the whole table are built at the first question. A cell that starts no merge is not in
// the map and gets 1.
Integer TDOCXTableNode::RowSpanOf(const TDOCXTableCellNode* Cell) {
  if (!FRowSpansBuilt) BuildRowSpans();
  auto it = FRowSpans.find(Cell);
  return it == FRowSpans.end() ? 1 : it->second;
}

// A merge start counts the later rows whose cell at its column continues the
// merge (rows without a cell there are passed over) up to the first that does
// not. Searching down from every start costs rows x starts on long tables, so
// the rows are walked once: each row adds one to every waiting start whose column
// falls on a continuation cell and ends the starts whose column falls on any
// other cell.
void TDOCXTableNode::BuildRowSpans() {
  FRowSpans.clear();
  // Set before the early return below, so a table without merges is not walked again for each
  // question.
  FRowSpansBuilt = true;
  struct TStart {
    const TDOCXTableCellNode* Cell;
    Int64 Column;
    size_t Row;
  };
  std::vector<TDOCXTableRowNode*> rows;
  std::vector<TStart> starts;
  for (THtNode* c : Children()) {
    if (!DOCXIsExactly<TDOCXTableRowNode>(c)) continue;
    rows.push_back(static_cast<TDOCXTableRowNode*>(c));
    Int64 column = 0;
    for (THtNode* cell : c->Children()) {
      if (!DOCXIsExactly<TDOCXTableCellNode>(cell)) continue;
      auto* tc = static_cast<TDOCXTableCellNode*>(cell);
      if (tc->VMergeRestart()) starts.push_back({tc, column, rows.size() - 1});
      column += tc->GridSpan();
    }
  }
  if (starts.empty()) return;
  // Only columns where a merge starts matter, so they are numbered by rank. Starts at 4, 0 and 4
  // give the keys 0 and 4; keyIndex(4) is 1, and so is keyIndex(2), the first key not below it.
  std::vector<Int64> keys;
  for (const TStart& s : starts) keys.push_back(s.Column);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  auto keyIndex = [&](Int64 Column) {
    return size_t(std::lower_bound(keys.begin(), keys.end(), Column) - keys.begin());
  };
  TDOCXSpanCounter counter(keys.size());
  // Each waiting start is kept with the counter's value at the time it began, so that rows counted
  // for earlier merges in the same column can be taken off again.
  std::vector<std::vector<std::pair<const TDOCXTableCellNode*, Integer>>> waiting(keys.size());
  std::set<size_t> active;
  auto finish = [&](size_t Key) {
    // A start that began at a count of 2 and finds the counter at 4 has two continuation rows,
    // which with its own row makes a span of 3.
    for (const auto& [cell, base] : waiting[Key]) FRowSpans[cell] = 1 + counter.At(Key) - base;
    waiting[Key].clear();
  };
  size_t next = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    TDOCXTableRowNode* row = rows[r];
    if (!active.empty()) {
      // The grid columns each w:tc covers: the cell found for column v is the first
      // whose running span sum exceeds v - w:gridBefore; past the last, the last.
      const Int64 skipped = row->SkippedColumns();
      // The value reach is the highest sum of spans so far. A cell whose span does not raise the
      // sum covers no column and is not applied.
      Int64 sum = 0, reach = 0;
      TDOCXTableCellNode* last = nullptr;
      auto apply = [&](Int64 From, Int64 To, TDOCXTableCellNode* Cell) {
        // INT64_MAX stands for everything to the right, so the last cell's range runs to the final
        // key. An empty range means that no merge starts under this cell.
        const size_t lo = keyIndex(From), hi = To == INT64_MAX ? keys.size() : keyIndex(To);
        if (lo >= hi) return;
        // Keys in the range that have no waiting start are raised as well. That does no harm,
        // because a later start records the raised count as its base.
        if (Cell->VMerged()) {
          counter.AddOne(lo, hi);
          return;
        }
        // A cell that does not continue the merge ends the starts above it. The erase returns the
        // next key, so the loop goes on with a valid iterator.
        for (auto it = active.lower_bound(lo); it != active.end() && *it < hi;) {
          finish(*it);
          it = active.erase(it);
        }
      };
      for (THtNode* c : row->Children()) {
        if (c->Tag() != u"w:tc") continue;
        auto* cell = dynamic_cast<TDOCXTableCellNode*>(c);
        if (!cell) continue;
        sum += cell->GridSpan();
        if (sum > reach) {
          apply(skipped + reach, skipped + sum, cell);
          reach = sum;
        }
        last = cell;
      }
      // A row without cells applies nothing, which is how the starts above it stay open across it.
      if (last) apply(skipped + reach, INT64_MAX, last);
    }
    // A row's own starts join only after its cells were applied. Earlier, the starting cell would
    // have ended its own merge at once. The starts were collected row by row, so one cursor is
    // enough.
    for (; next < starts.size() && starts[next].Row == r; ++next) {
      const size_t k = keyIndex(starts[next].Column);
      waiting[k].push_back({starts[next].Cell, counter.At(k)});
      active.insert(k);
    }
  }
  // Merges that reach the bottom of the table are still open here and get their spans now.
  for (size_t k : active) finish(k);
}

void TDOCXTableNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// Fills the model's table record, adds its block to the current story, and then walks the children
// for rows and cells. The result is the table's index in FModel.Tables.
Integer TDOCXHTMLFiller::Table(TDOCXTableNode* T) {
  TDOCXDocument* d = &FDocument;
  const TStory story = Story();
  TWordTable table;
  table.Number = d->NextTableNumber();
  if (const String styleId = T->GetStyleId(); !styleId.empty()) table.StyleClass = DOCXStyleClass(styleId);
  String css = u"border-collapse: collapse;";
  const String width = T->TableWidth();
  if (!width.empty()) css += u"width:" + width;
  if (THtXMLNode* p = T->FindProperty(u"w:tblPr/w:tblpPr")) {
    const bool right = p->Attr(u"w:tblpXSpec") == u"right";
    css += right ? u"float:right;" : u"float:left;";
    // The gap belongs on the side that faces the text: the left for a table floated right,
    // otherwise the right. A distance of 180 twips gives 12px.
    const char16_t* side = right ? u"w:leftFromText" : u"w:rightFromText";
    if (p->HasAttribute(side))
      css += String(right ? u"margin-left:" : u"margin-right:") +
             FloatToStrDot(ParseFloat(p->Attr(side)) * 96 / 1440, 2) + u"px;";
  }
  if (const Single indent = T->Indent(); indent != 0) css += u"margin-left:" + FloatToStrDot(indent, 2) + u"px;";
  table.Style = std::move(css);

  TCSSStyleSet cells;
  if (THtXMLNode* b = T->FindProperty(u"w:tblPr/w:tblBorders")) TDOCXNode::ParseBorders(b, cells);
  const Single top = T->CellMarginTop(), right = T->CellMarginRight(), bottom = T->CellMarginBottom(),
               left = T->CellMarginLeft();
  auto padding = [&](const char16_t* Name, Single V) {
    if (V != 0) cells.SetValue(Name, FloatToStrDot(V, 2) + u"px");
  };
  // Four equal margins become a single padding. A margin of 0 writes no declaration, whether alone
  // or among the four.
  if (top == right && top == bottom && top == left) {
    padding(u"padding", top);
  } else {
    padding(u"padding-top", top);
    padding(u"padding-left", left);
    padding(u"padding-right", right);
    padding(u"padding-bottom", bottom);
  }
  table.CellStyle = cells.AsString();
  // A long table's cells share their declarations as a class.
  Integer elements = 0;
  // The count takes in each child with a tag, not just rows: with w:tblPr and w:tblGrid present,
  // 18 rows are enough to reach 20.
  for (THtNode* c : T->Children()) elements += !c->Tag().empty();
  table.ShareCellStyle = elements >= 20;
  if (THtXMLNode* grid = T->NodebyName(u"w:tblGrid"))
    for (THtNode* c : grid->Children()) {
      if (c->Tag() != u"w:gridCol") continue;
      const bool set = c->HasAttribute(u"w:w");
      // GridSet grows in step with Grid, so a column without a width can be told from one whose
      // width is 0.
      table.Grid.push_back(set ? Integer(StrToInt(c->Attr(u"w:w"))) : 0);
      table.GridSet.push_back(set);
    }
  // The record is moved into the model before its rows are written. From here on it is reached by
  // index, since a nested table can make FModel.Tables grow and move.
  const Integer index = FModel.AddTable(std::move(table));
  AddBlock(story, wbkTable, index);

  TTableWalk walk;
  walk.Table = T;
  walk.Index = index;
  walk.GridColumns = T->GridColumnCount();
  walk.Style = T->StyleNode();
  walk.HBand = T->UseHBand();
  walk.VBand = T->UseVBand();
  // Cleared before the walk because cells may have changed since the spans were built, and again
  // by TSpansReset at the end, so no cell pointers are kept after it.
  T->ResetRowSpans();
  struct TSpansReset {
    TDOCXTableNode* Table;
    ~TSpansReset() { Table->ResetRowSpans(); }
  } spansReset{T};
  TDOCXWalkGuard guard;
  // Block() uses the innermost walk for rows and cells that stand inside other elements. A nested
  // table pushes its own, and TWalkPop removes it again even when writing throws.
  FTables.push_back(&walk);
  struct TWalkPop {
    std::vector<TTableWalk*>& Tables;
    ~TWalkPop() { Tables.pop_back(); }
  } walkPop{FTables};
  // What stands among the rows is written there.
  TStoryScope between(*this, {skBetween, index});
  THtNode* previous = nullptr;
  for (THtNode* c : T->Children()) {
    DOCXWalkAt(c, previous);
    if (DOCXIsExactly<TDOCXTableRowNode>(c))
      Row(walk, static_cast<TDOCXTableRowNode*>(c));
    else
      Block(c);
    previous = c;
  }
  return index;
}

void TDOCXHTMLFiller::Row(TTableWalk& AWalk, TDOCXTableRowNode* R) {
  TWordRow row;
  if (THtXMLNode* h = R->NodebyName(u"w:trPr/w:trHeight")) row.Height = DOCXTableInt(h->Attr(u"w:val"));
  if (Integer skipped = R->SkippedColumns(); skipped > 0) {
    // A damaged w:gridBefore must not write millions of cells: no more than the
    // table's grid has columns (or the row has cells).
    Integer cap = 0;
    for (THtNode* c : R->Children()) cap += c->Tag() == u"w:tc";
    // A w:gridBefore of 5000000 in a table of 4 grid columns, on a row of 3 cells, gives 4 leading
    // empty columns.
    row.Before = std::min(skipped, std::max(cap, AWalk.GridColumns));
  }
  std::vector<TWordRow>& rows = FModel.Tables[size_t(AWalk.Index)].Rows;
  rows.push_back(std::move(row));
  // The row is known by its index from here on, because a table nested in one of its cells can
  // move the storage behind the reference.
  const size_t rowIndex = rows.size() - 1;
  TDOCXWalkGuard guard;
  TStoryScope between(*this, {skBetween, AWalk.Index, Integer(rowIndex)});
  Integer column = 0;
  THtNode* previous = nullptr;
  for (THtNode* c : R->Children()) {
    DOCXWalkAt(c, previous);
    if (DOCXIsExactly<TDOCXTableCellNode>(c)) {
      auto* cell = static_cast<TDOCXTableCellNode*>(c);
      Cell(AWalk, Integer(rowIndex), column, true, cell, previous);
      // Adds up spans and not cells, so a cell after one with a span of 3 has column 3. Columns
      // skipped by w:gridBefore are not counted.
      column += cell->GridSpan();
    } else {
      Block(c);
    }
    previous = c;
  }
  // Raised after the cells, so the whole row sees one number for its horizontal band. Rows that
  // arrive through Block() share this counter.
  ++AWalk.Row;
}

void TDOCXHTMLFiller::Blocks(THtNode* AParent) {
  TDOCXWalkGuard guard;
  THtNode* previous = nullptr;
  for (THtNode* c : AParent->Children()) {
    DOCXWalkAt(c, previous);
    Block(c);
    previous = c;
  }
}

void TDOCXHTMLFiller::Block(THtNode* ANode) {
  auto* n = dynamic_cast<TDOCXNode*>(ANode);
  if (!n) return;
  // The exact class decides, so a specialised node does not end up in the branch for plain
  // TDOCXNode elements, whose children are simply walked. Nodes without a branch of their own are
  // written as runs.
  const std::type_info& type = typeid(*n);
  if (type == typeid(TDOCXPNode)) {
    Paragraph(static_cast<TDOCXPNode*>(n));
  } else if (type == typeid(TDOCXTableNode)) {
    Table(static_cast<TDOCXTableNode*>(n));
  } else if (type == typeid(TDOCXTableRowNode) && !FTables.empty()) {
    // A row or cell inside another element of its table (w:customXml).
    Row(*FTables.back(), static_cast<TDOCXTableRowNode*>(n));
  } else if (type == typeid(TDOCXTableCellNode) && !FTables.empty() &&
             !FModel.Tables[size_t(FTables.back()->Index)].Rows.empty()) {
    // Such a cell joins the row recorded last. Its column is counted from its own siblings, and
    // the false argument leaves out the horizontal band. Without a table or a row to join, the
    // cell is written as runs by the last branch.
    TTableWalk& walk = *FTables.back();
    auto* cell = static_cast<TDOCXTableCellNode*>(n);
    Cell(walk, Integer(FModel.Tables[size_t(walk.Index)].Rows.size()) - 1, cell->Column(), false, cell,
         DOCXPreviousSibling(cell));
  } else if (type == typeid(TDOCXNode) || type == typeid(TDOCXRootNode)) {
    Blocks(n);
  } else if (type == typeid(TDOCXSectionNode)) {
    const TStory story = Story();
    for (const TWordBlock& b : Section(static_cast<TDOCXSectionNode*>(n))) AddBlock(story, b.Kind, b.Index);
  } else if (type == typeid(TDOCXHeaderFooterNode)) {
    HeaderFooter(static_cast<TDOCXHeaderFooterNode*>(n));
  } else {
    const TStory story = Story();
    AddBlock(story, wbkRuns, Inline(n));
  }
}

void TDOCXHTMLFiller::Cell(TTableWalk& AWalk, Integer ARow, Integer AColumn, bool AInRow, TDOCXTableCellNode* C,
                           THtNode* APrevious) {
  TWordCell cell;
  // A cell that continues a merge is still recorded with its column span, to hold its place in the
  // row, but gets no style, bookmark or content.
  cell.Continued = C->VMerged();
  cell.ColSpan = C->GridSpan();
  if (!cell.Continued) {
    if (C->VMergeRestart()) cell.RowSpan = AWalk.Table->RowSpanOf(C);
    // The layers go from general to particular: vertical band, horizontal band, then the cell's
    // own properties. Each is written into the same set, so a later one replaces what it sets
    // again.
    TCSSStyleSet set;
    if (THtXMLNode* style = AWalk.Style) {
      auto band = [&](const char16_t* Type) {
        for (THtNode* c : style->Children())
          if (c->HasAttribute(u"w:type") && c->Attr(u"w:type") == Type) {
            TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(c), set, &FDocument, false);
            return;
          }
      };
      if (AWalk.VBand) band(AColumn % 2 != 0 ? u"band1Vert" : u"band2Vert");
      if (AWalk.HBand && AInRow) band(AWalk.Row % 2 != 0 ? u"band1Horz" : u"band2Horz");
    }
    if (THtXMLNode* own = C->NodebyName(u"w:tcPr")) TDOCXNode::ParseStyle(own, set, &FDocument, false);
    cell.Style = set.AsString();
    // A bookmark among the row's cells is the next cell's.
    if (DOCXIsExactly<TDOCXBookmarkNode>(APrevious)) {
      FModel.Bookmarks.push_back({static_cast<TDOCXBookmarkNode*>(APrevious)->BookmarkName()});
      cell.Bookmark = Integer(FModel.Bookmarks.size()) - 1;
    }
  }
  std::vector<TWordCell>& cells = FModel.Tables[size_t(AWalk.Index)].Rows[size_t(ARow)].Cells;
  cells.push_back(std::move(cell));
  if (cells.back().Continued) return;
  // The story names the cell by its indices, as the reference above may no longer hold once a
  // nested table is written.
  TStoryScope story(*this, {skCell, AWalk.Index, ARow, Integer(cells.size()) - 1});
  Blocks(C);
}

// ---- Rows -------------------------------------------------------------------------

String TDOCXTableRowNode::Height() {
  THtXMLNode* h = NodebyName(u"w:trPr/w:trHeight");
  if (!h) return String();
  // A pixel is 15 twips, so a height of 300 gives 20px.
  return FloatToStrDot(DOCXTableInt(h->Attr(u"w:val")) / 15.0, 2) + u"px";
}

Integer TDOCXTableRowNode::Row() const {
  Integer n = 0;
  for (THtNode* s = PreviousSibling(); s; s = s->PreviousSibling()) n += DOCXIsExactly<TDOCXTableRowNode>(s);
  return n;
}

Integer TDOCXTableRowNode::SkippedColumns() const {
  THtXMLNode* g = NodebyName(u"w:trPr/w:gridBefore");
  return g ? DOCXTableInt(g->Attr(u"w:val")) : 0;
}

// With one skipped column and cells spanning 2 and 1, column 0 gives null, columns 1 and 2 the
// first cell, and column 3 the second. Columns beyond the end give the last cell, the rule
// BuildRowSpans() also follows.
TDOCXTableCellNode* TDOCXTableRowNode::CellAt(Integer Column) const {
  Int64 v = Int64(Column) - SkippedColumns();
  if (v < 0) return nullptr;
  TDOCXTableCellNode* last = nullptr;
  for (THtNode* c : Children()) {
    if (c->Tag() != u"w:tc") continue;
    auto* cell = dynamic_cast<TDOCXTableCellNode*>(c);
    if (!cell) continue;
    last = cell;
    v -= cell->GridSpan();
    if (v < 0) return cell;
  }
  return last;
}

TDOCXTableCellNode* TDOCXTableRowNode::AddCell() {
  auto* cell = static_cast<TDOCXTableCellNode*>(DOCXNewChild(this, u"w:tc", -1));
  // The properties are made right away, so they stand ahead of the content added later.
  DOCXNewChild(cell, u"w:tcPr", -1);
  return cell;
}

// ---- Cells ------------------------------------------------------------------------

THtXMLNode* TDOCXTableCellNode::Props() {
  if (THtXMLNode* p = NodebyName(u"w:tcPr")) return p;
  return DOCXNewChild(this, u"w:tcPr", 0);
}

Integer TDOCXTableCellNode::GridSpan() const {
  THtXMLNode* g = NodebyName(u"w:tcPr/w:gridSpan");
  return g ? g->GetAttrI(u"w:val") : 1;
}

// Sums the spans of the cells before this one, so the first cell is at 0. Columns skipped by
// w:gridBefore are not included.
Integer TDOCXTableCellNode::Column() const {
  Integer n = 0;
  for (THtNode* s = PreviousSibling(); s; s = s->PreviousSibling())
    if (DOCXIsExactly<TDOCXTableCellNode>(s)) n += static_cast<TDOCXTableCellNode*>(s)->GridSpan();
  return n;
}

// A w:vMerge without a value continues the merge from above; "restart" begins one. A cell without
// the element is neither, and ends a merge that reaches it.
bool TDOCXTableCellNode::VMerged() const {
  THtXMLNode* m = NodebyName(u"w:tcPr/w:vMerge");
  return m && m->Attr(u"w:val") != u"restart";
}

bool TDOCXTableCellNode::VMergeRestart() const {
  THtXMLNode* m = NodebyName(u"w:tcPr/w:vMerge");
  return m && m->Attr(u"w:val") == u"restart";
}

void TDOCXTableCellNode::SetShading(Cardinal Color) {
  DOCXChildMade(Props(), u"w:shd")->SetAttr(u"w:fill", ColorToHex(Color));
}

// All four sides are written, zeros included, so the cell's own margins stand in place of the
// table's defaults.
void TDOCXTableCellNode::SetMargins(const TCellMargins& Margins) {
  THtXMLNode* mar = DOCXChildMade(Props(), u"w:tcMar");
  const struct {
    const char16_t* Tag;
    Single Value;
  } sides[] = {{u"w:start", Margins.Start}, {u"w:end", Margins.End}, {u"w:top", Margins.Top},
               {u"w:bottom", Margins.Bottom}};
  for (const auto& s : sides) {
    THtXMLNode* e = DOCXChildMade(mar, s.Tag);
    e->SetAttrI(u"w:w", DOCXPixelsToTwips(s.Value));
    e->SetAttr(u"w:type", u"dxa");
  }
}

void TDOCXTableCellNode::SetVerticalAlign(TVAlign Align) {
  // An alignment outside these three leaves a w:vAlign that is already there untouched.
  const char16_t* v = Align == vaTop ? u"top" : Align == vaBottom ? u"bottom" : Align == vaMiddle ? u"center" : nullptr;
  if (v) DOCXChildMade(Props(), u"w:vAlign")->SetAttr(u"w:val", v);
}

// The names for groove, ridge, inset and outset are those that DOCXReadBorder() maps back to the
// same styles. Solid and other styles become "single".
String LineStyleToDOCXBorder(TLineStyle Style) {
  switch (Style) {
    case lsNone:
    case lsHidden: return u"none";
    case lsDotted: return u"dotted";
    case lsDashed: return u"dashed";
    case lsDouble: return u"double";
    case lsGroove: return u"threeDEmboss";
    case lsRidge: return u"threeDEngrave";
    case lsInset: return u"inset";
    case lsOutset: return u"outset";
    default: return u"single";
  }
}

// Carries a computed HTML style over to the cell's properties. Borders and shading are replaced
// only when the source has them, whereas the margins are written each time.
void TDOCXTableCellNode::ApplyHTMLCellStyle(TBaseElementStyle* Source) {
  if (Source->BorderPresent()) {
    THtXMLNode* borders = DOCXChildMade(Props(), u"w:tcBorders");
    const struct {
      const char16_t* Tag;
      TLineStyle Line;
      Cardinal Color;
      Single Width;
    } sides[] = {
        {u"w:top", Source->BorderTopStyle(), Source->BorderTopColor(), Source->BorderTopWidthPx()},
        {u"w:end", Source->BorderRightStyle(), Source->BorderRightColor(), Source->BorderRightWidthPx()},
        {u"w:bottom", Source->BorderBottomStyle(), Source->BorderBottomColor(), Source->BorderBottomWidthPx()},
        {u"w:start", Source->BorderLeftStyle(), Source->BorderLeftColor(), Source->BorderLeftWidthPx()},
    };
    for (const auto& s : sides) {
      THtXMLNode* e = DOCXChildMade(borders, s.Tag);
      e->SetAttr(u"w:val", LineStyleToDOCXBorder(s.Line));
      e->SetAttr(u"w:color", ColorToHex(s.Color));
      // The width is in eighths of a point, 576 to an inch of 96 pixels, so 1 pixel becomes 6 and
      // 2 pixels become 12.
      e->SetAttrI(u"w:sz", Integer(Round(Extended(s.Width) * 576 / 96)));
    }
  }
  // A colour of 0 means that no background is set, so shading already on the cell stays.
  if (const Cardinal background = Source->BackgroundColor(); background != 0) SetShading(background);
  SetVerticalAlign(Source->VerticalAlign());
  const bool rtl = Source->Direction() == cdRTL;
  // The two side paddings trade places for right-to-left text: with 8 on the right and 2 on the
  // left, Start receives the 8.
  const Single padLeft = rtl ? Source->PaddingRightPx() : Source->PaddingLeftPx();
  const Single padRight = rtl ? Source->PaddingLeftPx() : Source->PaddingRightPx();
  TCellMargins m;
  // The cell has a single distance per side in the file, so margin and padding are added: 2 and 4
  // pixels give 6, which SetMargins() writes as 90 twips.
  m.Start = Source->MarginLeftPx() + padLeft;
  m.Top = Source->MarginTopPx() + Source->PaddingTopPx();
  m.End = Source->MarginRightPx() + padRight;
  m.Bottom = Source->MarginBottomPx() + Source->PaddingBottomPx();
  SetMargins(m);
}
