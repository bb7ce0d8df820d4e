// The table model: the grid that sections, rows, cells, spans and "col"
// elements make, its accessors, the table and cell attributes, the cell's style
// inside a table, the column-width arithmetic and the table's column widths, on
// the fixed-metrics canvas (a character is 0.5 em wide).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "render/elementmoves.h"
#include "render/tables/tableelement.h"
#include "render_test_util.h"

namespace {

class Tables : public RenderTest {
 protected:
  // Parses markup (the body's content) with a 10px fixed font and lays it out.
  void Lay(const String& Body, const String& Css = String(), Integer Width = 400) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}" + Css);
    Doc->CalcSize(Width, 100);
  }
  TTableElement* Table(const char* Id = "t") {
    TElement* e = E(Id);
    return e && e->Is<TTableElement>() ? static_cast<TTableElement*>(e) : nullptr;
  }
  TTableCell* Cell(const char* Id) {
    TElement* e = E(Id);
    return e && e->Is<TTableCell>() ? static_cast<TTableCell*>(e) : nullptr;
  }
  // "ColCount: row,col row,col ..." of the table's cells in document order;
  // cells out of the grid (display none) read "-".
  std::string Grid(TTableElement* T) {
    std::string r = std::to_string(T->ColCount) + ":";
    Walk(T, [&](TElement* e) {
      if (!e->Is<TTableCell>()) return;
      auto* c = static_cast<TTableCell*>(e);
      // The grid goes by the display the cell noted, which must be the computed one.
      if (c->InGrid() != (c->Style()->fDisplay != dsNone)) r += " stale";
      if (c->Style()->fDisplay == dsNone)
        r += " -";
      else
        r += " " + std::to_string(c->GetRow()) + "," + std::to_string(c->Col);
    });
    return r;
  }
  // The grid cells whose kept row span differs from the attribute's reading
  // (both cut at the cell's row number), as "row,col"; empty when all agree.
  std::string StaleRowSpans(TTableElement* T) {
    std::string r;
    for (Integer i = 0; i < T->HeaderCount() + T->BodyCount(); ++i)
      for (THtNode* n : T->Row(i)->Children()) {
        if (!n->Is<TTableCell>()) continue;
        auto* c = static_cast<TTableCell*>(n);
        if (c->RowSpan() != std::max(1, std::min(c->KeptRowSpan(), T->RowCount - T->Row(i)->Row)))
          r += std::to_string(i) + "," + std::to_string(c->Col) + " ";
      }
    return r;
  }
  // The columns' pixel widths, rounded to 0.1.
  std::vector<double> ColumnWidths(TTableElement* T) {
    std::vector<double> r;
    for (const TTableColumn& c : T->Columns->Cols) r.push_back(std::round(double(c.Pixels()) * 10) / 10);
    return r;
  }
};

// ---- The grid ------------------------------------------------------------------------------

TEST_F(Tables, GridOfSectionsRowsSpansAndColumns) {
  struct Case {
    const char16_t* Markup;
    const char* Grid;
  } cases[] = {
      // A span past the columns adds columns only as far as "col" elements or a
      // later cell in the row need them.
      {u"<tr><td colspan=3>a</td></tr>", "1: 0,0"},
      {u"<col span=3><tr><td colspan=3>a</td></tr>", "3: 0,0"},
      {u"<tr><td colspan=3>a</td><td>b</td></tr>", "4: 0,0 0,3"},
      // Rows covered from above push the first cell right.
      {u"<tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>", "2: 0,0 0,1 1,1"},
      // A counter after a free column counts the short row too: g lands in
      // column 2, not in a new column 3.
      {u"<tr><td>a</td><td>b</td><td rowspan=2>c</td></tr><tr><td>d</td></tr><tr><td>e</td><td>f</td><td>g</td></tr>",
       "3: 0,0 0,1 0,2 1,0 2,0 2,1 2,2"},
      // A row without cells is covered all the same.
      {u"<tr><td rowspan=2>a</td><td rowspan=3>b</td></tr><tr></tr><tr><td>c</td><td>d</td></tr>",
       "3: 0,0 0,1 2,0 2,2"},
      // Footer rows keep their place in document order; header rows go first.
      {u"<tfoot><tr><td>f</td></tr></tfoot><tbody><tr><td>b</td></tr></tbody><thead><tr><td>h</td></tr></thead>",
       "1: 1,0 2,0 0,0"},
      {u"<tbody><tr><td>b</td><td>c</td></tr></tbody><thead><tr><td rowspan=2>h</td><td>i</td></tr></thead>",
       "3: 1,1 1,2 0,0 0,1"},
      // A hidden cell takes no position: its neighbours close up.
      {u"<tr><td>a</td><td style='display:none'>x</td><td>b</td></tr>", "2: 0,0 - 0,1"},
      // "col" in a colgroup counts, the colgroup's own span does not; a
      // negative or zero span adds nothing.
      {u"<colgroup span=5><col span=2><col></colgroup><tr><td>a</td></tr>", "3: 0,0"},
      {u"<col span=-4><col span=0><tr><td>a</td><td>b</td></tr>", "2: 0,0 0,1"},
      // Empty tables and rows; "col" columns count without rows too.
      {u"", "0:"},
      {u"<col span=3>", "3:"},
      {u"<tr></tr><tr></tr>", "0:"},
      // Rowspan 0 reads as 1 and a rowspan beyond the table as the rows left.
      {u"<tr><td rowspan=0>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>", "2: 0,0 0,1 1,0 1,1"},
      {u"<tr><td rowspan=9>a</td><td>b</td></tr><tr><td>c</td></tr>", "2: 0,0 0,1 1,1"},
      // Sections in grid order, blanks between the cells.
      {u"<thead><tr> <td>h</td> </tr></thead><tbody><tr><td rowspan=3>b</td> <td>c</td></tr><tr><td>d</td></tr>"
       u"</tbody><tfoot><tr><td>f</td></tr></tfoot>",
       "2: 0,0 1,0 1,1 2,1 3,1"},
  };
  for (const Case& c : cases) {
    // Rows straight under the table are moved under a made row group, rows
    // in one are found and read in a single pass: both must give the grid,
    // and so must a walk of every row made afterwards.
    String markup = c.Markup;
    for (const bool inGroup : {false, true}) {
      if (inGroup) {
        const auto first = markup.find(u"<tr"), last = markup.rfind(u"</tr>");
        if (first == String::npos || markup.find(u"<tbody") != String::npos) continue;
        markup = markup.substr(0, first) + u"<tbody>" + markup.substr(first, last + 5 - first) + u"</tbody>" +
                 markup.substr(last + 5);
      }
      Lay(u"<table id=t>" + markup + u"</table>");
      TTableElement* t = Table();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(Grid(t), c.Grid) << ToUTF8(markup);
      TTableCell::ForgetGridRecords();
      t->UpdateGrid();
      EXPECT_EQ(Grid(t), c.Grid) << ToUTF8(markup) << ", walked again";
    }
  }
}

// A repeated UpdateGrid keeps the grid it made while its rows, their cells and
// the cells' spans and display stay; each change here must be seen, so that the
// grid equals one made afresh.
TEST_F(Tables, KeptGridFollowsEveryChange) {
  const char16_t* rows =
      u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr>"
      u"<tr id=r1><td id=d rowspan=2>1</td><td id=e style='display:none'>9</td><td>2</td></tr>"
      u"<tr id=r2><td id=f>2</td><td>3</td></tr>";
  // Cell freed, then an element of another kind put before Next (last when
  // nil), made at its address where objects of a size are pooled.
  const auto inPlaceOf = [&](TTableCell* Cell, TElement* Next) {
    struct TCellSized : TElement {
      char Pad[sizeof(TTableCell) - sizeof(TElement)] = {};
    };
    TElement* row = Cell->GetParent();
    row->DeleteChild(Cell);
    auto* e = new TCellSized;
    e->SetTag(u"span");
    if (Next)
      row->InsertBefore(Next, e);
    else
      row->Add(e);
  };
  // Row r2 freed and a new row put in its place, without the editor, holding
  // r2's cell f; then the last row removed too with RemoveLast.
  const auto replaceRow = [&](bool RemoveLast) {
    TTableElement* t = Table();
    TElement* old = E("r2");
    TElement* lone = Cell("f");
    // Kept aside while its row is freed.
    Doc->BodyElement->Add(lone);
    TElement* section = old->GetParent();
    if (RemoveLast) {
      t->Body->Delete(3);
      section->DeleteChild(section->GetChild(3));
    }
    t->Body->Delete(2);
    section->DeleteChild(old);
    TElement* row = Doc->CreateElement(u"tr");
    row->Add(lone);
    section->Add(row);
    t->Body->Add(row);
    t->RowCount = t->HeaderCount() + t->BodyCount();
  };
  // A new row put first without the editor, its grid made by reading it
  // again or by the whole walk; then its cell spans two rows.
  const auto rowNamingNoTable = [&](bool Whole) {
    TTableElement* t = Table();
    TElement* row = Doc->CreateElement(u"tr");
    TElement* cell = Doc->CreateElement(u"td");
    row->Add(cell);
    E("r0")->GetParent()->InsertBefore(E("r0"), row);
    t->Body->Insert(0, row);
    t->RowCount = t->HeaderCount() + t->BodyCount();
    if (Whole) TTableCell::ForgetGridRecords();
    t->UpdateGrid();
    cell->SetAttribute(u"rowspan", u"2");
  };
  const char16_t* sections =
      u"<tfoot><tr><td colspan=2>f</td><td>g</td></tr></tfoot><thead><tr><td rowspan=2>h</td><td>i</td></tr></thead>"
      u"<tbody><tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td>j</td></tr></tbody>";
  struct Case {
    const char* Name;
    std::function<void()> Change;
    const char16_t* Markup = nullptr;  // the rows above when nil
    // The columns wanted after the change, where a grid made again could go
    // as wrong as the kept one.
    const char* Columns = nullptr;
    // The grid reads as before the change, made afresh too.
    bool SameGrid = false;
  } cases[] = {
      {"rowspan set", [&] { Cell("a")->SetAttribute(u"rowspan", u"2"); }},
      {"colspan set", [&] { Cell("f")->SetAttribute(u"colspan", u"2"); }},
      {"rowspan dropped by an edit", [&] { Cell("d")->SetRowSpan(1); }},
      {"rowspan written in capitals", [&] { Cell("a")->SetAttribute(u"ROWSPAN", u"2"); }},
      {"rowspan made unreadable", [&] { Cell("d")->SetAttribute(u"rowspan", u"x"); }},
      {"rowspan copied from another cell", [&] { Cell("b")->CopyAttributesFrom(Cell("d")); }},
      {"rowspan gone with a new attribute list", [&] { Cell("d")->ParseAttributesString(u"class=x"); }},
      {"rowspan gone with the outer markup", [&] { Cell("d")->SetOuterHTML(u"<td>1</td>"); }},
      {"hidden by style",
       [&] {
         Cell("b")->SetAttribute(u"style", u"display:none");
         Restyle();
       }},
      {"shown again",
       [&] {
         Cell("e")->SetAttribute(u"style", u"");
         Restyle();
       }},
      // Its style now its row's: shown as the row is, whatever it noted.
      {"hidden cell takes its row's style", [&] { Cell("e")->SetStyle(E("r1")->GetStyle()); }},
      {"cell freed", [&] { E("r0")->DeleteChild(Cell("b")); }},
      {"cell moved to another row", [&] { E("r2")->Add(Cell("a")); }},
      {"cell moved within its row", [&] { E("r1")->Add(Cell("d")); }},
      {"cells exchanged", [&] { E("r1")->Exchange(Cell("d"), E("r1")->GetChild(2)); }},
      // Taken out earlier (the grid made again without it), then appended.
      {"cell put back elsewhere",
       [&] {
         TTableCell* f = Cell("f");
         E("r2")->Nodes()->Extract(f);
         Table()->UpdateGrid();
         E("r0")->Add(f);
       }},
      // Moved together, out of the table: the row's list is emptied in one step.
      {"cells moved out of the table",
       [&] { AddAll(Doc->BodyElement, {Cell("d"), Cell("e"), E("r1")->GetChild(2)}); }},
      {"cells replaced", [&] { E("r0")->SetInnerHTML(u"<td rowspan=3>x</td><td>y</td><td>z</td>"); }},
      // A new cell without spans, likely made where the freed one was: the
      // grid reads the same, but it must get its column.
      {"plain cell replaced",
       [&] {
         TElement* r2 = E("r2");
         r2->DeleteChild(r2->GetChild(r2->GetCount() - 1));
         r2->Add(Doc->CreateElement(u"td"));
       },
       nullptr, nullptr, true},
      // Another kind of node in the freed cell's place, made at its address
      // where objects of a size are pooled.
      {"cell freed and another element made", [&] { inPlaceOf(Cell("a"), Cell("b")); }, nullptr, "0 1"},
      // A lone cell's row keeps no list: the row's child is compared by
      // address, where the freed cell's address may hold another node now.
      {"lone cell freed and another element made", [&] { inPlaceOf(Cell("g"), nullptr); },
       u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr>"
       u"<tr id=r3><td id=g rowspan=2>x</td></tr><tr><td id=h>y</td><td>z</td></tr>"},
      {"cell inserted", [&] { E("r1")->InsertBefore(Cell("d"), Doc->CreateElement(u"td")); }},
      {"cell inserted and freed", [&] {
         TElement* r0 = E("r0");
         r0->DeleteChild(r0->InsertBefore(Cell("b"), Doc->CreateElement(u"td")));
         Cell("b")->SetAttribute(u"rowspan", u"2");
       }},
      {"two rows' cells changed before one grid",
       [&] {
         E("r0")->DeleteChild(Cell("a"));
         E("r2")->InsertBefore(Cell("f"), Doc->CreateElement(u"td"));
       }},
      {"cell freed and a span set together",
       [&] {
         E("r0")->DeleteChild(Cell("c"));
         Cell("f")->SetAttribute(u"colspan", u"2");
       }},
      {"cell moved to another table",
       [&] { E("or")->InsertBefore(E("oa"), Cell("a")); },
       u"<tr id=r0><td id=a rowspan=2>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td>x</td></tr></table>"
       u"<table id=o><tr id=or><td id=oa>x</td><td>y</td></tr>"},
      // The row's cells now reach the other table's records only; this
      // table still lists the row until it is prepared again.
      {"row moved to another table, then a cell of it changed",
       [&] {
         E("ob")->InsertBefore(E("ob")->GetChild(0), E("r0"));
         static_cast<TTableElement*>(E("o"))->Prepare();
         Cell("a")->SetAttribute(u"rowspan", u"1");
       },
       u"<tr id=r0><td id=a rowspan=2>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td>x</td></tr></table>"
       u"<table id=o><tbody id=ob><tr><td>y</td></tr></tbody>"},
      {"row moved out of the table, then a cell of it changed",
       [&] {
         Doc->BodyElement->Add(E("r0"));
         Cell("a")->SetAttribute(u"rowspan", u"1");
       },
       u"<tr id=r0><td id=a rowspan=2>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td>x</td></tr>"},
      // The row names its table, freed since: not to be followed there.
      {"row outliving its table, then a cell of it changed",
       [&] {
         TElement* row = E("or");
         Doc->BodyElement->Add(row);
         E("od")->DeleteChild(E("o"));
         Cell("oa")->SetAttribute(u"rowspan", u"1");
       },
       u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr></table>"
       u"<div id=od><table id=o><tr id=or><td id=oa rowspan=2>x</td><td>y</td></tr></table></div><table>"},
      // A number the table did not give: the row's cell is not found under it.
      {"row numbered behind the grid's back, then a cell of it changed",
       [&] {
         static_cast<TTableRow*>(E("r1"))->Row = 0;
         Cell("d")->SetAttribute(u"colspan", u"2");
       }},
      // A row put in without the editor names no table: its cells' changes
      // reach no records, which then are not trusted.
      {"row naming no table read again, then a cell of it changed", [&] { rowNamingNoTable(false); }},
      {"row naming no table walked whole, then a cell of it changed", [&] { rowNamingNoTable(true); }},
      {"rows sorted", [&] { Table()->Sort(0); }},
      // Without the editor: the rows' cells keep their records in the new
      // order; a row listed twice takes the columns of its last place.
      {"rows reversed",
       [&] {
         TElementList& body = *Table()->Body;
         std::vector<TElement*> rows;
         for (Integer i = body.Count() - 1; i >= 0; --i) rows.push_back(body.GetElement(i));
         body.Clear();
         for (TElement* r : rows) body.Add(r);
       }},
      {"row listed twice",
       [&] {
         TTableElement* t = Table();
         // Under the rowspan of the row before it, then after it.
         t->Body->Add(t->Body->GetElement(0));
         t->Body->Exchange(0, 1);
         ++t->RowCount;
       }},
      // Changes to known cells: only those cells are read again.
      {"two cells changed before one grid",
       [&] {
         Cell("b")->SetAttribute(u"rowspan", u"2");
         Cell("a")->SetAttribute(u"colspan", u"3");
       }},
      {"span set, then more changes elsewhere than are remembered",
       [&] {
         Cell("a")->SetAttribute(u"colspan", u"2");
         for (int i = 0; i < 200; ++i) Cell("c")->SetAttribute(u"rowspan", i % 2 ? u"1" : u"2");
       }},
      {"span set and hidden together",
       [&] {
         Cell("a")->SetAttribute(u"rowspan", u"3");
         Cell("f")->SetAttribute(u"style", u"display:none");
         Restyle();
       }},
      // The nested table's row and cell carry numbers of the outer grid's too.
      {"cell of a nested table",
       [&] { Cell("na")->SetAttribute(u"rowspan", u"2"); },
       u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr>"
       u"<tr><td><table id=n><tr><td id=na>x</td><td>y</td></tr><tr><td>z</td></tr></table></td></tr>"},
      {"cell of another table",
       [&] { Cell("oa")->SetAttribute(u"colspan", u"2"); },
       u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr></table>"
       u"<table id=o><tr><td id=oa>x</td><td>y</td></tr>"},
      {"needless colspans dropped", [&] { Table()->RemoveUnecessaryColspans(); },
       u"<tr><td colspan=2>a</td><td>b</td></tr><tr><td colspan=2>c</td><td>d</td></tr>"},
      // Rows added or removed: the rows kept keep their records, the later
      // ones take new numbers.
      {"row inserted in the middle", [&] { Table()->InsertRow(1, u"n"); }},
      {"row inserted at the start", [&] { Table()->InsertRow(0, u"n"); }},
      {"row inserted at the end", [&] { Table()->InsertRow(3, u"n"); }},
      {"row removed", [&] { Table()->DeleteRow(0); }},
      {"row removed under a rowspan", [&] { Table()->DeleteRow(2); }},
      {"row added with a rowspan reaching into it", [&] { Table()->AddRow()->AddCell(u"n"); },
       u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td rowspan=9>x</td><td>y</td></tr>"},
      // The grid runs through the sections in their order: a header row put
      // in, a footer row taken out.
      {"row inserted in the header", [&] { Table()->InsertRow(0, u"n"); }, sections},
      {"footer row removed", [&] { Table()->DeleteRow(3); }, sections},
      {"two rows removed before one grid",
       [&] {
         Table()->DeleteRowOnly(2);
         Table()->DeleteRowOnly(0);
       }},
      {"row removed and its cells changed",
       [&] {
         Table()->DeleteRowOnly(0);
         E("r2")->DeleteChild(Cell("f"));
         Cell("d")->SetAttribute(u"colspan", u"2");
       }},
      // Out of the first body, to the end of the second: the kept rows change
      // their order.
      {"row moved to another section",
       [&] {
         E("b2")->Add(E("r0"));
         Table()->Prepare();
       },
       u"<tbody><tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td rowspan=2>x</td></tr></tbody>"
       u"<tbody id=b2><tr><td>y</td><td>z</td></tr></tbody>"},
      // The freed row's address likely holds the new row, at its place, with
      // the freed row's lone cell: only the number tells them apart.
      {"row replaced by a new one holding its cell", [&] { replaceRow(false); },
       u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td>x</td></tr><tr id=r2><td id=f>y</td></tr>",
       nullptr, true},
      {"row replaced by a new one holding its cell, the last row removed", [&] { replaceRow(true); },
       u"<tr id=r0><td id=a>3</td><td id=b>2</td><td id=c>1</td></tr><tr><td>x</td></tr><tr id=r2><td id=f>y</td></tr>"
       u"<tr><td>z</td></tr>"},
  };
  // The grids of every table of the page, the outer ones first, and their
  // cells' numbers.
  const auto grids = [&] {
    std::string r;
    Walk(Doc->BodyElement, [&](TElement* e) {
      if (e->Is<TTableElement>()) static_cast<TTableElement*>(e)->UpdateGrid();
    });
    Walk(Doc->BodyElement, [&](TElement* e) {
      if (!e->Is<TTableElement>()) return;
      auto* t = static_cast<TTableElement*>(e);
      r += Grid(t);
      for (Integer i = 0; i < t->HeaderCount() + t->BodyCount(); ++i)
        if (t->Row(i)->Row != i) r += " row " + std::to_string(i) + " numbered " + std::to_string(t->Row(i)->Row);
      r += " | ";
    });
    return r;
  };
  // More changes than the log keeps, naming a cell in no table: the next pass
  // cannot tell what changed, and places the grid from the records that took
  // every change as it was made.
  const auto overflowLog = [] {
    auto* lone = new TTableCell;
    for (int i = 0; i < 65; ++i) TTableCell::GridChanged(lone);
    delete lone;
  };
  // Laid out, or styled only (a table never laid out keeps its grid too);
  // the change's grid placed with the log at hand or overflowed.
  for (const bool laid : {true, false})
    for (const bool overflow : {false, true})
      for (const Case& c : cases) {
        const std::string name =
            std::string(c.Name) + (laid ? "" : ", never laid out") + (overflow ? ", log overflowed" : "");
        const String markup = u"<table id=t>" + String(c.Markup ? c.Markup : rows) + u"</table>";
        if (laid) {
          Lay(markup);
        } else {
          Load(u"<!DOCTYPE html><html><body>" + markup + u"</body></html>");
          Restyle();
        }
        TTableElement* t = Table();
        ASSERT_NE(t, nullptr) << name;
        const std::string before = grids();
        c.Change();
        if (overflow) overflowLog();
        const std::string kept = grids();
        EXPECT_EQ(StaleRowSpans(t), "") << name;
        EXPECT_EQ(kept.find("stale"), std::string::npos) << name << ": " << kept;
        // A cell made and freed elsewhere changes nothing; then a change
        // naming no cell (placed again from the records), then one that may
        // have reached any cell: the grid is made again trusting nothing kept.
        delete new TTableCell;
        EXPECT_EQ(kept, grids()) << name;
        TTableCell::GridChanged();
        EXPECT_EQ(kept, grids()) << name;
        TTableCell::ForgetGridRecords();
        EXPECT_EQ(kept, grids()) << name;
        if (c.Columns) EXPECT_EQ(std::to_string(Cell("b")->Col) + " " + std::to_string(Cell("c")->Col), c.Columns) << name;
        if (!c.SameGrid) EXPECT_NE(before, grids()) << name << ": the change should move cells";
      }
}

TEST_F(Tables, RowsGoUnderAMadeRowGroup) {
  Lay(u"<table id=t><caption>c</caption><tr><td>a</td></tr><tr><td>b</td></tr></table>");
  TTableElement* t = Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount, 2);
  ASSERT_EQ(t->TBodies->Count(), 1);
  EXPECT_EQ(t->TBodies->GetElement(0)->GetCount(), 2);
  EXPECT_EQ(t->TBodies->GetElement(0)->Style()->fDisplay, dsTableRowGroup);
  ASSERT_NE(t->Caption, nullptr);
  EXPECT_EQ(ToUTF8(t->Caption->GetInnerText()), "c");
  EXPECT_NE(ToUTF8(t->GetOuterHTML()).find("<tbody><tr>"), std::string::npos);
  // Replacing the markup builds the model again.
  t->SetInnerHTML(u"<thead><tr><td>h</td></tr></thead><tr><td>x</td><td>y</td></tr>");
  EXPECT_EQ(t->HeaderCount(), 1);
  EXPECT_EQ(t->BodyCount(), 1);
  EXPECT_EQ(t->RowCount, 2);
  EXPECT_EQ(t->ColCount, 2);
}

TEST_F(Tables, SpansAndAttributesAsRead) {
  struct Case {
    const char16_t* Attrs;
    Integer ColSpan, RowSpan;
  } cases[] = {
      {u"rowspan='3 rows'", 1, 3}, {u"colspan='3 cols'", 1, 1}, {u"rowspan=0", 1, 1},
      {u"rowspan=-3", 1, 1},       {u"rowspan=x", 1, 1},        {u"colspan=5000", 1024, 1},
      {u"colspan=0", 1, 1},        {u"rowspan=$2", 1, 2},       {u"rowspan=0x3", 1, 3},
      {u"rowspan=' +2'", 1, 2},    {u"colspan=-7", 1, 1},       {u"rowspan=99999999999", 1, 4},
  };
  for (const Case& c : cases) {
    Lay(u"<table id=t><tr><td id=c " + String(c.Attrs) + u">a</td></tr><tr><td>b</td></tr><tr><td>b</td></tr>" +
        u"<tr><td>b</td></tr></table>");
    ASSERT_NE(Cell("c"), nullptr);
    EXPECT_EQ(Cell("c")->ColSpan, c.ColSpan) << ToUTF8(c.Attrs);
    EXPECT_EQ(Cell("c")->RowSpan(), c.RowSpan) << ToUTF8(c.Attrs);
  }
  // A new attribute list is read afresh: spans it lacks are gone, not kept
  // from the old list.
  for (const auto& replace : std::initializer_list<std::function<void(TTableCell*)>>{
           [](TTableCell* C) { C->SetOuterHTML(u"<td id=c>x</td>"); },
           [](TTableCell* C) { C->ParseAttributesString(u"id=c"); }}) {
    Lay(u"<table id=t><tr><td id=c colspan=3 rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    TTableCell* c = Cell("c");
    ASSERT_NE(c, nullptr);
    replace(c);
    Restyle();
    Table()->UpdateGrid();
    EXPECT_EQ(c->ColSpan, 1);
    EXPECT_EQ(c->RowSpan(), 1);
    EXPECT_EQ(Grid(Table()), "2: 0,0 0,1 1,0");
  }
  // Attribute names are read without case.
  Lay(u"<table id=t><tr><td id=c>a</td></tr></table>");
  Cell("c")->SetAttribute(u"COLSPAN", u"2");
  EXPECT_EQ(Cell("c")->ColSpan, 2);
  // rowspan 5 in the next-to-last row reads as the two rows left.
  Lay(u"<table id=t><tr><td>a</td></tr><tr><td id=c rowspan=5>b</td></tr><tr><td>c</td></tr></table>");
  EXPECT_EQ(Cell("c")->RowSpan(), 2);

  struct TableCase {
    const char16_t* Attrs;
    Integer Border, Padding;
  } tables[] = {{u"", 0, 1}, {u"border", 1, 1}, {u"border=0", 0, 1}, {u"border=3 cellpadding=4", 3, 4},
                {u"border=x cellpadding=y", 0, 1}};
  for (const TableCase& c : tables) {
    Lay(u"<table id=t " + String(c.Attrs) + u"><tr><td>a</td></tr></table>");
    EXPECT_EQ(Table()->CellBorderWidth, c.Border) << ToUTF8(c.Attrs);
    EXPECT_EQ(Table()->CellPadding, c.Padding) << ToUTF8(c.Attrs);
  }
}

TEST_F(Tables, GridAccess) {
  Lay(u"<table id=t><thead><tr><th id=h1 colspan=2>h</th></tr><tr><th id=h2>x</th><th id=h3>y</th></tr></thead>"
      u"<tr><td id=a>a</td><td id=b>b</td></tr><tr><td id=c colspan=2>c</td></tr></table>");
  TTableElement* t = Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount, 4);
  EXPECT_EQ(t->Cells(1, 2), Cell("b"));
  EXPECT_EQ(t->Cells(1, 3), Cell("c"));
  EXPECT_EQ(t->LastCell(), Cell("c"));
  // With two header rows only a cell starting in the column counts.
  EXPECT_EQ(t->HeaderCell(1), Cell("h3"));
  EXPECT_EQ(t->HeaderCell(0), Cell("h2"));
  EXPECT_EQ(t->BodyCell(1), Cell("c"));
  EXPECT_EQ(Cell("a")->Table(), t);
  EXPECT_EQ(Cell("a")->NextCell(), Cell("b"));
  EXPECT_EQ(Cell("b")->NextCell(), Cell("c"));
  EXPECT_EQ(Cell("c")->NextCell(), nullptr);
  EXPECT_EQ(Cell("a")->PreviousCell(), Cell("h3"));
  EXPECT_EQ(Cell("b")->PreviousRowCell(), Cell("a"));
  try {
    t->Cells(0, 4);
    ADD_FAILURE() << "no range error";
  } catch (const ERangeError& e) {
    EXPECT_EQ(ToUTF8(e.Message()), "Table row index out of range");
  }
  // With one header row a spanning cell is found by any of its columns.
  Lay(u"<table id=t><thead><tr><th id=h colspan=2>h</th></tr></thead><tr><td>a</td><td>b</td></tr></table>");
  EXPECT_EQ(Table()->HeaderCell(1), Cell("h"));
}

TEST_F(Tables, TooManyColumnsIsRefusedBeforeAnythingGrows) {
  for (const char16_t* markup : {u"<col span=2000000000><tr><td>a</td></tr>",
                                 u"<col span=2047><col><tr><td>a</td></tr>",
                                 u"<tr><td colspan=1024>a</td><td colspan=1023>b</td><td>c</td></tr>"}) {
    Load(u"<table id=t><tr><td>a</td><td>b</td></tr></table>");
    TTableElement* t = Table();
    ASSERT_NE(t, nullptr);
    Restyle();
    ASSERT_EQ(t->ColCount, 2);
    try {
      t->SetInnerHTML(markup);
      ADD_FAILURE() << "accepted " << ToUTF8(markup);
    } catch (const Exception& e) {
      EXPECT_EQ(ToUTF8(e.Message()), "Too many table columns");
    }
    EXPECT_LT(t->ColCount, kMaxTableColumns);
    EXPECT_LT(t->ColDesc.size(), size_t(kMaxTableColumns));
    Walk(t, [&](TElement* e) {
      if (e->Is<TTableCell>()) EXPECT_LT(static_cast<TTableCell*>(e)->Col, std::max<Integer>(1, t->ColCount));
    });
  }
  // The widest table that fits.
  Lay(u"<table id=t><col span=2047><tr><td>a</td></tr></table>");
  EXPECT_EQ(Table()->ColCount, 2047);
  // A first grid too wide: refused with the rows as found, no cell given a
  // column; the grid of the table made narrower is whole.
  try {
    Lay(u"<table id=t><tbody><tr><td>a</td><td colspan=1024>b</td><td colspan=1023 id=x>c</td><td>d</td></tr>"
        u"</tbody></table>");
    ADD_FAILURE() << "a first grid too wide accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(ToUTF8(e.Message()), "Too many table columns");
  }
  ASSERT_NE(Table(), nullptr);
  EXPECT_EQ(Grid(Table()), "0: 0,0 0,0 0,0 0,0");
  Cell("x")->SetAttribute(u"colspan", u"2");
  Table()->UpdateGrid();
  EXPECT_EQ(Grid(Table()), "1028: 0,0 0,1 0,1025 0,1027");
  // One cell's span that would make the grid too wide: refused whether the
  // grid is placed again from that cell or walked whole, the old grid kept.
  Load(u"<table id=t><tr><td rowspan=2 colspan=1024>a</td><td id=x>b</td><td>c</td></tr>"
       u"<tr><td>d</td><td>e</td></tr></table>");
  Restyle();
  TTableElement* t = Table();
  ASSERT_NE(t, nullptr);
  const std::string before = Grid(t);
  EXPECT_EQ(before, "1026: 0,0 0,1024 0,1025 1,1024 1,1025");
  // Refused from the change named, from the records after a change naming
  // no cell, and walked whole, each from a grid kept before the change.
  const auto refused = [&](const std::string& Kept, const char* What, const std::function<void()>& Change,
                           const std::function<void()>& Undo) {
    for (const char* how : {"named", "records", "whole walk"}) {
      Change();
      if (how[0] == 'r') TTableCell::GridChanged();
      if (how[0] == 'w') TTableCell::ForgetGridRecords();
      try {
        t->UpdateGrid();
        ADD_FAILURE() << What << " accepted, " << how;
      } catch (const Exception& e) {
        EXPECT_EQ(ToUTF8(e.Message()), "Too many table columns");
      }
      EXPECT_EQ(Grid(t), Kept) << What << ", " << how;
      Undo();
      t->UpdateGrid();
    }
  };
  refused(before, "colspan", [&] { Cell("x")->SetAttribute(u"colspan", u"1024"); },
          [&] { Cell("x")->SetAttribute(u"colspan", u"1"); });
  Cell("x")->SetAttribute(u"colspan", u"2");
  t->UpdateGrid();
  EXPECT_EQ(Grid(t), "1027: 0,0 0,1024 0,1026 1,1024 1,1025");
  // A cell put in that makes its row too wide: refused whether the row is
  // read again or the grid walked whole; the new cell has no column yet.
  TElement* wide = nullptr;
  refused(
      "1027: 0,0 0,1024 0,0 0,1026 1,1024 1,1025", "a cell put in",
      [&] {
        wide = Doc->CreateElement(u"td");
        wide->SetAttribute(u"colspan", u"1021");
        Cell("x")->GetParent()->InsertBefore(Cell("x")->GetParent()->GetChild(2), wide);
      },
      [&] { Cell("x")->GetParent()->DeleteChild(wide); });
  EXPECT_EQ(Grid(t), "1027: 0,0 0,1024 0,1026 1,1024 1,1025");
  // A row put in first that makes the grid too wide: refused whether the rows
  // kept keep their records or the grid is walked whole; the kept rows keep
  // their old numbers, the new row's cells have no place yet.
  TElement* first = t->Row(0);
  TElement* row = nullptr;
  refused(
      "1027: 0,0 0,0 0,0 0,0 0,1024 0,1026 1,1024 1,1025", "a row put in",
      [&] {
        row = Doc->CreateElement(u"tr");
        for (int i = 0; i < 2; ++i) {
          TElement* c = Doc->CreateElement(u"td");
          row->Add(c);
          c->SetAttribute(u"colspan", u"1024");
        }
        row->Add(Doc->CreateElement(u"td"));
        first->GetParent()->InsertBefore(first, row);
        t->Body->Insert(0, row);
      },
      [&] {
        first->GetParent()->DeleteChild(row);
        t->Body->Delete(0);
      });
  EXPECT_EQ(Grid(t), "1027: 0,0 0,1024 0,1026 1,1024 1,1025");
}

// A grid reads the serial of a row's child list where it was, also once the
// list is freed (with its row, or given up for another): a freed list must
// read as changed since, or a row at its place would pass for unchanged.
TEST_F(Tables, AFreedRowListReadsAsChanged) {
  Lay(u"<table id=t><tr id=r0><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
  const uint64_t* serial = &E("r0")->ChildNodeList()->ChangeSerial();
  const uint64_t before = THtNodeList::ChildListsSerial();
  EXPECT_LE(*serial, before);
  E("r0")->GetParent()->DeleteChild(E("r0"));
  EXPECT_GT(*serial, before);
  // And stays so when its cell goes to a list made afterwards.
  Lay(u"<p>x</p><p>y</p>");
  EXPECT_GT(*serial, before);
}

// A first child is kept without a list: making it must still count as a
// change of the child lists, and a second one puts both in a list in order.
TEST_F(Tables, AChildKeptWithoutAListCountsAsAChange) {
  Lay(u"<table id=t><tr id=r0></tr></table>");
  TElement* row = E("r0");
  const uint64_t before = THtNodeList::ChildListsSerial();
  THtNode* first = row->CreateChild(nullptr);
  EXPECT_GT(THtNodeList::ChildListsSerial(), before);
  EXPECT_EQ(row->HeldChildList(), nullptr);
  THtNode* second = row->CreateChild(nullptr);
  ASSERT_NE(row->HeldChildList(), nullptr);
  EXPECT_EQ(row->GetCount(), 2);
  EXPECT_EQ(row->GetNode(0), first);
  EXPECT_EQ(row->GetNode(1), second);
  EXPECT_EQ(first->NextSibling(), second);
  EXPECT_EQ(first->Parent(), row);
  // A third goes to the list held, after them, as a change of it.
  const THtNodeList* list = row->HeldChildList();
  const uint64_t held = list->ChangeSerial();
  THtNode* third = row->CreateChild(nullptr);
  EXPECT_EQ(row->HeldChildList(), list);
  EXPECT_EQ(row->GetCount(), 3);
  EXPECT_EQ(row->GetNode(2), third);
  EXPECT_EQ(second->NextSibling(), third);
  EXPECT_GT(list->ChangeSerial(), held);
}

// Cells of rows no edit touched are not read again, also where the log
// cannot tell what changed: a column written behind the grid's back stays
// until the kept records are forgotten and the whole walk is made.
TEST_F(Tables, RowEditsReadOnlyTheirRows) {
  struct Case {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"cell freed", [&] { E("r0")->DeleteChild(Cell("a")); }},
      {"cell freed and another made",
       [&] {
         E("r1")->DeleteChild(Cell("b"));
         E("r1")->Add(Doc->CreateElement(u"td"));
       }},
      {"cell inserted", [&] { E("r0")->InsertBefore(Cell("a"), Doc->CreateElement(u"td")); }},
      {"cell moved to another row", [&] { E("r0")->Add(Cell("b")); }},
      {"span set", [&] { Cell("a")->SetAttribute(u"colspan", u"2"); }},
      {"rows exchanged", [&] { Table()->Body->Exchange(0, 1); }},
      {"cell hidden",
       [&] {
         Cell("b")->SetAttribute(u"style", u"display:none");
         Restyle();
       }},
  };
  for (const bool overflow : {false, true})
  for (const Case& c : cases) {
    Lay(u"<table id=t><tr id=r0><td id=a>a</td><td>a</td></tr><tr id=r1><td id=b>b</td><td>b</td></tr>"
        u"<tr><td id=z>z</td><td>z</td></tr></table>");
    TTableElement* t = Table();
    ASSERT_NE(t, nullptr);
    Cell("z")->Col = 7;
    c.Change();
    // More changes than the log keeps.
    if (overflow)
      for (int i = 0; i < 65; ++i) TTableCell::GridChanged();
    t->UpdateGrid();
    EXPECT_EQ(Cell("z")->Col, 7) << c.Name << (overflow ? ", log overflowed" : "");
    TTableCell::ForgetGridRecords();
    t->UpdateGrid();
    EXPECT_EQ(Cell("z")->Col, 0) << c.Name;
  }
}

// ---- Cell style ------------------------------------------------------------------------------

TEST_F(Tables, CellStyleInsideATable) {
  Lay(u"<table id=t cellpadding=4 border=1><tr><td id=a style='padding-left:10px;margin:7px;float:left'>a</td>"
      u"<td id=b style='border-left:3px solid red'>b</td></tr></table><td id=out>x</td>"
      u"<table id=u><tr><td id=d>d</td></tr></table>");
  TTableCell* a = Cell("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->PaddingLeft(), 10);
  EXPECT_EQ(a->Box().PaddingTop, 4);
  EXPECT_EQ(a->PaddingRight(), 4);
  EXPECT_EQ(a->Box().PaddingBottom, 4);
  EXPECT_EQ(a->Box().MarginLeft(), 0);
  EXPECT_EQ(a->Box().MarginTop(), 0);
  EXPECT_EQ(a->Style()->Float(), fNone);
  EXPECT_EQ(a->Box().BorderTop(), 1);
  EXPECT_EQ(a->Box().BorderLeft(), 1);
  EXPECT_EQ(Cell("b")->Box().BorderLeft(), 3);
  EXPECT_EQ(Cell("b")->Box().BorderRight(), 1);
  EXPECT_EQ(a->Style()->fDisplay, dsTableCell);
  EXPECT_FALSE(a->Flags.Contains(efTableCell));
  EXPECT_EQ(a->AbsolutePositionDelta(), 1);
  // A table without attributes: one pixel of padding, no border.
  EXPECT_EQ(Cell("d")->Box().PaddingTop, 1);
  EXPECT_EQ(Cell("d")->Box().BorderTop(), 0);
  if (TTableCell* out = Cell("out")) EXPECT_EQ(out->Style()->fDisplay, dsBlock);
}

// A border attribute frames a table whose borders stay separate: an outset border
// of its width on the sides its CSS leaves unset, in the default sheet's grey, and
// the cells inside it (after the frame and the spacing), as browsers lay it out.
TEST_F(Tables, ABorderAttributeFramesTheTable) {
  const struct {
    const char16_t* Markup;
    Single Top, Left;  // the frame
  } cases[] = {
      {u"<table id=t border=1>", 1, 1},
      {u"<table id=t border>", 1, 1},
      {u"<table id=t border=3>", 3, 3},
      {u"<table id=t border=0>", 0, 0},
      {u"<table id=t>", 0, 0},
      {u"<table id=t border=2 style='border-collapse:collapse'>", 0, 0},
      {u"<table id=t border=2 style='border-left:5px solid red'>", 2, 5},
      {u"<table id=t border=2 style='border:none'>", 0, 0},
  };
  for (const auto& c : cases) {
    Lay(String(c.Markup) + u"<tr><td id=a>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
    TTableElement* t = Table();
    ASSERT_NE(t, nullptr) << ToUTF8(c.Markup);
    EXPECT_EQ(t->Box().BorderTop(), c.Top) << ToUTF8(c.Markup);
    EXPECT_EQ(t->Box().BorderBottom(), c.Top) << ToUTF8(c.Markup);
    EXPECT_EQ(t->Box().BorderLeft(), c.Left) << ToUTF8(c.Markup);
    if (c.Top > 0 && c.Top == c.Left) {
      EXPECT_EQ(t->Style()->BorderTopStyle(), lsOutset) << ToUTF8(c.Markup);
      EXPECT_EQ(t->Style()->BorderTopColor() & 0xFFFFFFu, 0x808080u) << ToUTF8(c.Markup);
    }
    if (t->FCollapsed) continue;
    const TRectF tb = t->BorderRect(), ab = E("a")->BorderRect();
    EXPECT_NEAR(E("a")->GetRealLeft() + ab.Left - (t->GetRealLeft() + tb.Left), c.Left + 2, 0.01) << ToUTF8(c.Markup);
    EXPECT_NEAR(E("a")->GetRealTop() + ab.Top - (t->GetRealTop() + tb.Top), c.Top + 2, 0.01) << ToUTF8(c.Markup);
    // Two rows, three spacings and the frame.
    EXPECT_NEAR(tb.Bottom - tb.Top, 2 * (ab.Bottom - ab.Top) + 6 + 2 * c.Top, 0.01) << ToUTF8(c.Markup);
  }
}

// Tables of equal cellpadding and border share one edge sheet (a page holds
// hundreds); each keeps its own edges.
TEST_F(Tables, TablesOfEqualEdgesShareTheirSheet) {
  Lay(u"<table id=t cellpadding=3><tr><td id=a>a</td></tr></table>"
      u"<table id=u cellpadding=3><tr><td id=b>b</td></tr></table>"
      u"<table id=v cellpadding=3 border=1><tr><td id=c>c</td></tr></table>"
      u"<table id=w cellpadding=6><tr><td id=d>d</td></tr></table>");
  ASSERT_TRUE(Table("t") && Table("u") && Table("v") && Table("w"));
  EXPECT_EQ(Table("t")->CellEdgeSheet().get(), Table("u")->CellEdgeSheet().get());
  EXPECT_NE(Table("t")->CellEdgeSheet().get(), Table("v")->CellEdgeSheet().get());
  EXPECT_NE(Table("t")->CellEdgeSheet().get(), Table("w")->CellEdgeSheet().get());
  const struct {
    const char* Id;
    Single Padding, Border;
  } cells[] = {{"a", 3, 0}, {"b", 3, 0}, {"c", 3, 1}, {"d", 6, 0}};
  for (const auto& c : cells) {
    ASSERT_NE(Cell(c.Id), nullptr) << c.Id;
    EXPECT_EQ(Cell(c.Id)->Box().PaddingTop, c.Padding) << c.Id;
    EXPECT_EQ(Cell(c.Id)->PaddingLeft(), c.Padding) << c.Id;
    EXPECT_EQ(Cell(c.Id)->Box().BorderBottom(), c.Border) << c.Id;
  }
}

// ---- The column-width arithmetic ------------------------------------------------------------

class Columns : public ::testing::Test {
 protected:
  // Columns with (minimum, width) pairs; widths in pixels.
  TTableColumns Make(std::initializer_list<std::pair<Single, Single>> Cols) {
    TTableColumns c(nullptr, Integer(Cols.size()));
    size_t i = 0;
    for (auto [mn, w] : Cols) {
      c.Cols[i].MinWidth = mn;
      c.Cols[i].MaxContentWidth = w;
      c.Cols[i].SetWidthPx(w);
      ++i;
    }
    c.UpdateFlags();
    return c;
  }
  static std::vector<double> Widths(const TTableColumns& C) {
    std::vector<double> r;
    for (const TTableColumn& c : C.Cols) r.push_back(std::round(double(c.WidthPx()) * 100) / 100);
    return r;
  }
};

TEST_F(Columns, SpanMinimumsAndTotals) {
  TTableColumns c = Make({{30, 30}, {10, 10}});
  c.Cols[0].AddSpanMinWidth(1, 30);
  c.Cols[1].AddSpanMinWidth(1, 10);
  c.Cols[0].AddSpanMinWidth(2, 80);
  EXPECT_FLOAT_EQ(c.TotalMinWidth(), 80);
  c.SetToMinWidths(kAllColumns);
  // The deficit of the span goes whole to the first column that may take it.
  EXPECT_EQ(Widths(c), (std::vector<double>{70, 10}));
  // A span over columns without minimums puts its need on the first one.
  TTableColumns z = Make({{0, 0}, {0, 0}, {0, 0}});
  z.Cols[0].AddSpanMinWidth(3, 90);
  EXPECT_FLOAT_EQ(z.TotalMinWidth(), 90);
  // A spanning cell's content counts against the whole total up to its last
  // column, not against its own columns: 100, where the columns give 90 and the
  // column before the span 50 more.
  TTableColumns m = Make({{0, 50}, {0, 20}, {0, 20}});
  for (Integer i = 0; i < 3; ++i) m.Cols[size_t(i)].AddSpanContentWidth(1, m.Cols[size_t(i)].MaxContentWidth);
  m.Cols[1].AddSpanContentWidth(2, 100);
  EXPECT_FLOAT_EQ(m.TotalMaxWidth(), 100);
  EXPECT_FLOAT_EQ(m.TotalMaxContentWidth(), 100);
}

TEST_F(Columns, ShrinkingAndGrowing) {
  TTableColumns s = Make({{150, 200}, {0, 100}});
  s.ShrinkColumns(100, kAllColumns);
  EXPECT_EQ(Widths(s), (std::vector<double>{150, 50}));
  // Less room than the maximum widths: whole pixels by content width, the
  // remainder dropped.
  TTableColumns g = Make({{0, 10}, {0, 10}, {0, 10}});
  for (TTableColumn& c : g.Cols) {
    c.MaxContentWidth = 100;
    c.AddSpanContentWidth(1, 100);
  }
  g.GrowColumns(10, kAllColumns, false);
  EXPECT_EQ(Widths(g), (std::vector<double>{13, 13, 13}));
  // More room than that: up to the maxima (20 and 40), then in proportion.
  TTableColumns h = Make({{0, 10}, {0, 30}});
  h.Cols[0].AddSpanContentWidth(1, 20);
  h.Cols[1].AddSpanContentWidth(1, 40);
  h.GrowColumns(60, kAllColumns, false);
  EXPECT_EQ(Widths(h), (std::vector<double>{33.33, 66.67}));
  TTableColumns a = Make({{10, 50}, {0, 50}});
  a.ShrinkAutoColumns(70);
  EXPECT_EQ(Widths(a), (std::vector<double>{10, 20}));
}

TEST_F(Columns, PercentagesAndText) {
  struct Case {
    std::vector<Single> Percents;  // negative: an automatic column
    std::vector<double> After;
  } cases[] = {
      {{30, 30, -1}, {30, 30}}, {{60, 60}, {50, 50}}, {{40}, {100}}, {{60, 60, -1}, {50, 50}}, {{10, 20}, {33.33, 66.67}},
  };
  for (const Case& c : cases) {
    TTableColumns t(nullptr, Integer(c.Percents.size()));
    for (size_t i = 0; i < c.Percents.size(); ++i) {
      if (c.Percents[i] < 0) continue;
      t.Cols[i].Auto = false;
      t.Cols[i].Width.FMUnit = muPercent;
      t.Cols[i].Width.SetValue(c.Percents[i]);
      ++t.fPercentCount;
      t.fPercentSum += c.Percents[i];
    }
    t.Set100Percent();
    std::vector<double> got;
    for (const TTableColumn& col : t.Cols)
      if (!col.Auto) got.push_back(std::round(double(col.Width.Value()) * 100) / 100);
    EXPECT_EQ(got, c.After);
  }
  struct Text {
    double V;
    const char* Want;
  } texts[] = {{33.33, "33.3"}, {12.96, "13"}, {50, "50"}, {0.04, "0"}, {99.95, "100"}, {12.25, "12.2"}};
  for (const Text& t : texts) EXPECT_EQ(ToUTF8(FormatPercentValue(t.V)), t.Want) << t.V;
}

// ---- The table's column widths ------------------------------------------------------------------

TEST_F(Tables, SpacingFromBorderSpacing) {
  struct Case {
    const char16_t* Css;
    Integer H, V;
  } cases[] = {{u"", 2, 2},
               {u"border-spacing:5px", 5, 5},
               {u"border-spacing:4px 7px", 4, 7},
               {u"border-spacing:4px 7px;border-collapse:collapse", 0, 0}};
  for (const Case& c : cases) {
    Lay(u"<table id=t style='" + String(c.Css) + u"'><tr><td>a</td></tr></table>");
    EXPECT_EQ(Table()->HCellSpacing, c.H) << ToUTF8(c.Css);
    EXPECT_EQ(Table()->VCellSpacing, c.V) << ToUTF8(c.Css);
  }
  Lay(u"<table id=t cellspacing=6><tr><td>a</td></tr></table>");
  EXPECT_EQ(Table()->HCellSpacing, 6);
}

TEST_F(Tables, ColumnWidths) {
  // Characters are 5px wide; cells carry 1px of padding on each side.
  struct Case {
    const char16_t* Markup;
    Integer Width;
    std::vector<double> Cols;
    Single Inner;  // the table's inner width after the columns are fixed
  } cases[] = {
      // Shrink to fit: the columns' maximum widths with the spacing.
      {u"<table id=t><tr><td>aaaa</td><td>bb</td></tr></table>", 400, {22, 12}, 40},
      // Cells that need more than the room offered: the columns' minimums.
      {u"<table id=t><tr><td>aaaaaaaaaa</td><td>bbbbbbbbbb</td></tr></table>", 60, {52, 52}, 110},
      // A definite width: the room is shared in proportion to the widths.
      {u"<table id=t style='width:206px'><tr><td>aaaa</td><td>aaaa</td></tr></table>", 400, {100, 100}, 206},
      // Fixed layout without automatic columns: exactly the set widths and the
      // spacing, unless a width in pixels asks for more.
      {u"<table id=t style='table-layout:fixed'><col width=50><col width=70><tr><td>a</td><td>b</td></tr></table>",
       400, {50, 70}, 126},
      {u"<table id=t style='table-layout:fixed;width:300px'><col width=50><col width=70>"
       u"<tr><td>a</td><td>b</td></tr></table>",
       400, {122.5, 171.5}, 300},
      // Fixed layout with room to spare: automatic columns share it equally.
      {u"<table id=t style='table-layout:fixed;width:208px'><col width=50><tr><td>a</td><td>b</td><td>c</td></tr>"
       u"</table>",
       400, {50, 75, 75}, 208},
      // Percentages of the columns' width.
      {u"<table id=t style='width:406px'><tr><td style='width:25%'>a</td><td style='width:75%'>b</td></tr></table>",
       400, {100, 300}, 406},
      // A percentage beside automatic columns is of the room they share, the
      // spacing left out once.
      {u"<table id=t style='width:406px'><tr><td style='width:50%'>a</td><td>b</td></tr></table>", 400, {200, 200},
       406},
      {u"<table id=t style='width:408px'><tr><td>a</td><td style='width:60%'>b</td><td>c</td></tr></table>", 400,
       {80, 240, 80}, 408},
      // Collapsed borders: no spacing.
      {u"<table id=t style='border-collapse:collapse'><tr><td>aaaa</td><td>bb</td></tr></table>", 400, {22, 12}, 34},
  };
  for (const Case& c : cases) {
    Lay(c.Markup, String(), c.Width);
    TTableElement* t = Table();
    ASSERT_NE(t, nullptr);
    t->CalcTableColumns();
    EXPECT_EQ(ColumnWidths(t), c.Cols) << ToUTF8(c.Markup);
    EXPECT_NEAR(t->Box().InnerWidth, c.Inner, 0.01) << ToUTF8(c.Markup);
  }
}

TEST_F(Tables, CellsAfterASpanningRowSitOnTheirColumns) {
  // A header cell across a 100% table with a 60% middle column: its text fits
  // the columns the percentage gives, so the row below lays out as without it
  // (its need once went whole to the first automatic column).
  const String row = u"<tr><td id=a>aaaa</td><td id=b style='width:60%'></td><td id=c>bbbbbbbb</td></tr>";
  std::vector<Single> plain;
  for (const String& head : {String(), String(u"<tr><th colspan=3>a heading of some length</th></tr>")}) {
    Lay(u"<table id=t style='width:100%'>" + head + row + u"</table>");
    std::vector<Single> got;
    for (const char* id : {"a", "b", "c"}) {
      const TRectF r = E(id)->BorderRect();
      got.push_back(E(id)->GetRealLeft() + r.Left);
      got.push_back(r.Right - r.Left);
    }
    if (plain.empty()) {
      plain = got;
      continue;
    }
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], plain[i], 0.01) << i;
  }
}

TEST_F(Tables, FixedLayoutMeasuresTheFirstRowsOnly) {
  Lay(u"<table id=t style='table-layout:fixed;width:100px'><thead><tr><td>a</td></tr></thead>"
      u"<tr><td>bbbbbbbbbbbbbbbbbbbb</td></tr></table>");
  EXPECT_FLOAT_EQ(Table()->Columns->Cols[0].SpanContentWidth(1), 7);
  Lay(u"<table id=t style='table-layout:fixed;width:100px'><tr><td style='width:30px'>a</td></tr>"
      u"<tr><td>bbbbbbbbbbbbbbbbbbbb</td></tr></table>");
  EXPECT_FLOAT_EQ(Table()->Columns->Cols[0].SpanContentWidth(1), 32);
  // A percentage "col" keeps percent as the declared unit after its width went to pixels.
  Lay(u"<table id=t style='width:200px'><col width='50%'><col><tr><td>a</td><td>b</td></tr></table>");
  Table()->CalcTableColumns();
  EXPECT_EQ(Table()->Columns->Cols[0].DefaultUnit, muPercent);
  EXPECT_EQ(Table()->Columns->Cols[0].Width.MUnit(), muPX);
}

TEST_F(Tables, ColumnPlacesAndUserWidths) {
  Lay(u"<table id=t><tr><td>aaaa</td><td>bb</td><td>c</td></tr></table>");
  TTableElement* t = Table();
  t->CalcTableColumns();
  ASSERT_EQ(ColumnWidths(t), (std::vector<double>{22, 12, 7}));
  TTableColumns& c = *t->Columns;
  EXPECT_FLOAT_EQ(c.ColumnLeft(0, 1), 2);
  EXPECT_FLOAT_EQ(c.ColumnLeft(2, 1), 2 + 22 + 2 + 12 + 2);
  EXPECT_FLOAT_EQ(c.ColSpanWidth(0, 2), 36);
  EXPECT_FLOAT_EQ(t->ColWidth(1, 5), 21);
  // A change under a pixel does nothing; below the minimum gives the minimum.
  c.SetColumnWidth(0, 22.5f);
  EXPECT_EQ(t->ColDescCount, 0);
  c.SetColumnWidth(1, 1);
  EXPECT_EQ(ColumnWidths(t)[1], c.Cols[1].MinWidth);
  // The widths go into "col" elements.
  c.PrepareColTags();
  ASSERT_EQ(t->ColDescCount, 3);
  EXPECT_EQ(ToUTF8(t->ColDesc[0]->GetAttribute(u"width")), "22");
  // Right to left: column 0 is placed at the right.
  Lay(u"<table id=t dir=rtl><tr><td>aaaa</td><td>bb</td><td>c</td></tr></table>");
  Table()->CalcTableColumns();
  EXPECT_FLOAT_EQ(Table()->Columns->ColumnLeft(0, 1), 2 + 7 + 2 + 12 + 2);
  EXPECT_FLOAT_EQ(Table()->Columns->ColumnLeft(2, 1), 2);
}

// Bad markup never gives a width that is not a finite, non-negative number.
TEST_F(Tables, HostileMarkupGivesSaneWidths) {
  String deep;
  for (int i = 0; i < 50; ++i) deep += u"<table><tr><td>x";
  String wide = u"<table id=t><tr>";
  for (int i = 0; i < 2000; ++i) wide += u"<td colspan=-5 rowspan=zz style='width:" + IntToStr(i % 7 - 3) + u"%'>c";
  for (const String& m : {deep, wide, String(u"<table style='width:-50px;border-spacing:-9px'><tr><td colspan=1000>"
                                              u"a<td style='width:1e30px'>b</table>")}) {
    try {
      Lay(m);
    } catch (const Exception& e) {
      EXPECT_EQ(ToUTF8(e.Message()), "Too many table columns");
      continue;
    }
    Walk(Doc.get(), [](TElement* e) {
      if (!e->Is<TTableElement>()) return;
      auto* t = static_cast<TTableElement*>(e);
      t->CalcTableColumns();
      EXPECT_TRUE(std::isfinite(t->Box().InnerWidth));
      for (const TTableColumn& c : t->Columns->Cols) {
        EXPECT_TRUE(std::isfinite(c.Pixels()));
        EXPECT_GE(c.Pixels(), 0);
      }
    });
  }
}

// ---- Row layout ------------------------------------------------------------------------------

TEST_F(Tables, RowHeights) {
  const auto h = [this](const char* Id) { return E(Id)->CalcHeight(); };
  // A cell spanning two rows, taller than both: the rows share its need equally.
  Lay(u"<table id=t cellspacing=0><tr id=r0><td id=s rowspan=2><div style='height:100px'></div></td><td>a</td></tr>"
      u"<tr id=r1><td>b</td></tr></table>");
  EXPECT_NEAR(h("r0"), h("r1"), 1);
  EXPECT_GE(h("r0") + h("r1"), 102);
  EXPECT_NEAR(h("s"), h("r0") + h("r1"), 0.01);
  // With spacing the cell covers its rows and the spacing between them.
  Lay(u"<table id=t cellspacing=6><tr id=r0><td id=s rowspan=2><div style='height:100px'></div></td><td>a</td></tr>"
      u"<tr id=r1><td>b</td></tr></table>");
  EXPECT_NEAR(h("r0") + 6 + h("r1"), 102, 1);
  EXPECT_NEAR(h("s"), 102, 1);
  // A definite table height: the rows without a height of their own take the rest.
  Lay(u"<table id=t cellspacing=0 style='height:300px'><tr id=r0 style='height:30px'><td>a</td></tr>"
      u"<tr id=r1><td>b</td></tr></table>");
  EXPECT_NEAR(h("r0"), 30, 0.01);
  EXPECT_NEAR(h("r1"), 270, 1);
  EXPECT_NEAR(Table()->Box().InnerHeight, 300, 1);
}

// Margins do not apply to rows and row groups: rows stack at the spacing and
// keep their cells' height, whatever margin a style sheet gives them.
TEST_F(Tables, RowsAndGroupsTakeNoMargins) {
  for (const char16_t* css : {u"", u"tr{margin-top:10px}", u"tr{margin:7px 3px}", u"tr{margin-bottom:12px}",
                              u"tbody{margin:9px}", u"tr{margin:10%}", u"tbody{margin-top:-5px}"}) {
    SCOPED_TRACE(ToUTF8(css));
    Lay(u"<table id=t cellspacing=2><tbody><tr id=r0><td id=a>a</td><td>b</td></tr>"
        u"<tr id=r1><td id=c>c</td><td>d</td></tr><tr id=r2><td>e</td><td>f</td></tr></tbody></table>",
        css);
    const Single cell = E("a")->CalcHeight();
    ASSERT_GT(cell, 0);
    const TRectF t = Table()->BorderRect();
    for (const char* r : {"r0", "r1", "r2"}) {
      const Integer i = r[1] - '0';
      const TRectF b = E(r)->BorderRect();
      EXPECT_EQ(E(r)->Box().MarginTop(), 0) << r;
      EXPECT_EQ(E(r)->Box().MarginBottom(), 0) << r;
      EXPECT_NEAR(E(r)->GetRealTop() + b.Top - (Table()->GetRealTop() + t.Top), 2 + i * (cell + 2), 0.01) << r;
      EXPECT_NEAR(b.Bottom - b.Top, cell, 0.01) << r;
    }
    // The cells stay in their rows.
    EXPECT_NEAR(E("c")->GetRealTop() + E("c")->BorderRect().Top, E("r1")->GetRealTop() + E("r1")->BorderRect().Top,
                0.01);
    EXPECT_NEAR(t.Bottom - t.Top, 3 * cell + 8, 0.01);
  }
}

TEST_F(Tables, HostileRowsGiveSaneHeights) {
  String many = u"<table id=t style='height:1e30px'><tr><td rowspan=70000>x</td><td>y</td></tr>";
  for (int i = 0; i < 3000; ++i)
    many += u"<tr style='height:" + String(i % 4 == 0 ? u"-5px" : i % 4 == 1 ? u"1e9px" : i % 4 == 2 ? u"50%" : u"0") +
            u"'><td style='height:" + IntToStr(i % 3 - 1) + u"e30px'>c</td></tr>";
  for (const String& m : {many, String(u"<table><tr><td rowspan=3 style='height:-1e30px'>a</table>"),
                          String(u"<table style='height:-40px'><tbody></tbody><tr></tr><tr><td></td></tr></table>")}) {
    Lay(m);
    Walk(Doc.get(), [](TElement* e) {
      if (!e->Is<TTableElement>()) return;
      auto* t = static_cast<TTableElement*>(e);
      EXPECT_TRUE(std::isfinite(t->Box().InnerHeight));
      EXPECT_GE(t->Box().InnerHeight, 0);
      for (Integer i = 0; i < t->RowCount; ++i) {
        const Single rh = t->Row(i)->CalcHeight();
        EXPECT_TRUE(std::isfinite(rh) && rh >= 0) << i;
      }
    });
  }
}

}  // namespace
