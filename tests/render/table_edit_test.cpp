// Table editing: rows and columns inserted and deleted, counts set, rows and
// cells appended, the body sorted and the grid written as tab-separated text;
// each checked by the markup it leaves and the text of its grid.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "convert/textdocuments.h"
#include "render/tables/tableelement.h"
#include "render_test_util.h"

namespace {

class TableEdits : public RenderTest {
 protected:
  TTableElement* Lay(const String& Rows) {
    Load(u"<!DOCTYPE html><html><body><table id=t>" + Rows + u"</table></body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}");
    Doc->CalcSize(400, 100);
    return Table();
  }
  TTableElement* Table() {
    TElement* e = E("t");
    return e && e->Is<TTableElement>() ? static_cast<TTableElement*>(e) : nullptr;
  }
  // Applies operations written "name arg" and separated by ";": ir/dr/ic/dc
  // insert or delete a row or column at arg (new cells hold "x", new "col"
  // elements width 50), cc and rc set the column and row counts, so sorts.
  static void Apply(TTableElement* T, const std::string& Ops) {
    std::istringstream in(Ops);
    std::string op;
    while (std::getline(in, op, ';')) {
      std::istringstream words(op);
      std::string name;
      int arg = 0;
      words >> name >> arg;
      if (name == "ir") T->InsertRow(arg, u"x");
      else if (name == "dr") T->DeleteRow(arg);
      else if (name == "ic") T->InsertCol(arg, u"x", u"50");
      else if (name == "dc") T->DeleteCol(arg);
      else if (name == "cc") T->SetColCount(arg);
      else if (name == "rc") T->SetRowCount(arg);
      else if (name == "so") T->Sort(arg);
      else ADD_FAILURE() << "unknown operation " << name;
    }
  }
  // The table's inner markup and its grid as text (tabs as "|", line ends as "/").
  static std::string Markup(TTableElement* T) { return ToUTF8(T->GetInnerHTML()); }
  static std::string Csv(TTableElement* T) {
    std::string r;
    for (char c : ToUTF8(T->AsCSV())) {
      if (c == '\t') r += '|';
      else if (c == '\n') r += '/';
      else if (c != '\r') r += c;
    }
    return r;
  }
};

struct EditCase {
  const char16_t* Rows;
  const char* Ops;
  const char* Markup;  // the table's inner HTML after the operations
  const char* Csv;
};

TEST_F(TableEdits, RowsAndColumnsKeepMarkupAndGridInStep) {
  const EditCase cases[] = {
      // A row under a cell spanning two rows lengthens it instead of adding a
      // cell in its column, once however many columns it covers.
      {u"<tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>", "ir 1",
       "<tbody><tr><td rowspan=\"3\">a</td><td>b</td></tr><tr><td>x</td></tr><tr><td>c</td></tr></tbody>",
       "\"a\"|\"b\"/|\"x\"/|\"c\""},
      {u"<tr><td colspan=2 rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>", "ir 1",
       "<tbody><tr><td colspan=\"2\" rowspan=\"3\">a</td><td>b</td></tr><tr><td>x</td></tr><tr><td>c</td></tr></tbody>",
       "\"a\"|\"a\"|\"b\"/||\"x\"/||\"c\""},
      // Row 0 of a table with a header goes first in the header; a row between
      // header and body goes into the body's markup.
      {u"<thead><tr><th>h</th></tr></thead><tr><td>b</td></tr>", "ir 0",
       "<thead><tr><td>x</td></tr><tr><th>h</th></tr></thead><tbody><tr><td>b</td></tr></tbody>", "\"x\"/\"h\"/\"b\""},
      {u"<thead><tr><th>h</th></tr></thead><tr><td>b</td></tr>", "ir 1",
       "<thead><tr><th>h</th></tr></thead><tbody><tr><td>x</td></tr><tr><td>b</td></tr></tbody>", "\"h\"/\"x\"/\"b\""},
      // Deleting a row: its spanning cells leave cells of their own below;
      // spans from above end sooner, also when the attribute is not a number.
      {u"<tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>", "dr 0",
       "<tbody><tr><td></td><td>c</td></tr></tbody>", "\"\"|\"c\""},
      {u"<tr><td rowspan='2x'>a</td><td>b</td></tr><tr><td>c</td></tr>", "dr 1",
       "<tbody><tr><td rowspan=\"1\">a</td><td>b</td></tr></tbody>", "\"a\"|\"b\""},
      // Columns: "col" elements made up to the new one, which gets the width.
      {u"<tr><td>a</td><td>b</td></tr>", "ic 1",
       "<col/><col width=\"50\"/><tbody><tr><td>a</td><td>x</td><td>b</td></tr></tbody>", "\"a\"|\"x\"|\"b\""},
      {u"<tr><td style='color:red'>a</td></tr>", "ic 0",
       "<col width=\"50\"/><tbody><tr><td style=\"color:red\">x</td><td style=\"color:red\">a</td></tr></tbody>",
       "\"x\"|\"a\""},
      // Beside a cell spanning rows the new cell spans them too, so the rows
      // below keep their cells in their columns.
      {u"<tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>", "ic 1",
       "<col/><col width=\"50\"/><tbody><tr><td rowspan=\"2\">a</td><td rowspan=\"2\">x</td><td>b</td></tr>"
       "<tr><td>c</td></tr></tbody>",
       "\"a\"|\"x\"|\"b\"/||\"c\""},
      // A cell spanning the column before widens.
      {u"<tr><td colspan=2>a</td></tr><tr><td>b</td><td>c</td></tr>", "ic 1",
       "<col/><col width=\"50\"/><tbody><tr><td colspan=\"3\">a</td></tr><tr><td>b</td><td>x</td><td>c</td></tr>"
       "</tbody>",
       "\"a\"|\"a\"|\"a\"/\"b\"|\"x\"|\"c\""},
      // Deleting a column narrows a span across it, or splits a span starting
      // there into blank cells before deleting its first.
      {u"<tr><td colspan=2>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr>", "dc 1",
       "<tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>e</td></tr></tbody>", "\"a\"|\"b\"/\"c\"|\"e\""},
      {u"<tr><td colspan=2>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr>", "dc 0",
       "<tbody><tr><td>&nbsp;</td><td>b</td></tr><tr><td>d</td><td>e</td></tr></tbody>", "\"\u00A0\"|\"b\"/\"d\"|\"e\""},
      // A "col" span shrinks; its last column deletes the element.
      {u"<col span=3><tr><td>a</td><td>b</td><td>c</td></tr>", "dc 0;dc 0",
       "<col/><tbody><tr><td>c</td></tr></tbody>", "\"c\""},
      {u"<col span=x><tr><td>a</td><td>b</td></tr>", "dc 0", "<tbody><tr><td>b</td></tr></tbody>", "\"b\""},
      // Counts: new columns of width 100 and rows of no-break spaces.
      {u"<tr><td>a</td><td>b</td></tr>", "cc 4",
       "<col/><col/><col width=\"100\"/><col width=\"100\"/><tbody><tr><td>a</td><td>b</td><td>&nbsp;</td><td>&nbsp;</td>"
       "</tr></tbody>",
       "\"a\"|\"b\"|\"\u00A0\"|\"\u00A0\""},
      {u"<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>", "rc 3;cc 1",
       "<tbody><tr><td>a</td></tr><tr><td>c</td></tr><tr><td>&nbsp;</td></tr></tbody>", "\"a\"/\"c\"/\"\u00A0\""},
      // Inserting then deleting at the same place gives the table back.
      {u"<tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>", "ir 1;dr 1",
       "<tbody><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></tbody>", "\"a\"|\"b\"/|\"c\""},
  };
  for (const EditCase& c : cases) {
    TTableElement* t = Lay(c.Rows);
    ASSERT_NE(t, nullptr);
    Apply(t, c.Ops);
    EXPECT_EQ(Markup(t), c.Markup) << ToUTF8(c.Rows) << " / " << c.Ops;
    EXPECT_EQ(Csv(t), c.Csv) << ToUTF8(c.Rows) << " / " << c.Ops;
  }
}

TEST_F(TableEdits, DeletingTheLastRowDeletesTheTable) {
  ASSERT_NE(Lay(u"<tr><td>a</td></tr>"), nullptr);
  Table()->DeleteRow(0);
  EXPECT_EQ(Table(), nullptr);
  ASSERT_NE(Lay(u"<tr><td>a</td></tr><tr><td>b</td></tr>"), nullptr);
  Table()->SetRowCount(0);
  EXPECT_EQ(Table(), nullptr);
}

TEST_F(TableEdits, AFullTableRefusesAColumnUnchanged) {
  TTableElement* t = Lay(u"<col span=2047><tr><td rowspan=2>a</td><td colspan=2>b</td></tr><tr><td>c</td></tr>");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->ColCount, 2047);
  const std::string before = Markup(t);
  for (int index : {0, 1, 2, 2047}) {
    EXPECT_THROW(t->InsertCol(index, u"x", u""), Exception) << index;
    EXPECT_EQ(Markup(t), before);
    EXPECT_EQ(t->ColCount, 2047);
  }
  EXPECT_THROW(t->SetColCount(5000), Exception);
  EXPECT_EQ(Markup(t), before);
}

TEST_F(TableEdits, AddedRowsAndCellsJoinTheGrid) {
  TTableElement* t = Lay(u"<tr><td>a</td><td>b</td></tr>");
  ASSERT_NE(t, nullptr);
  TTableRow* r = t->AddRow();
  r->AddCell(u"<b>c</b>");
  r->AddCell(u"say \"d\"  ");
  EXPECT_EQ(t->RowCount, 2);
  EXPECT_EQ(Markup(t), "<tbody><tr><td>a</td><td>b</td></tr><tr><td><b>c</b></td><td>say \"d\"  </td></tr></tbody>");
  EXPECT_EQ(Csv(t), "\"a\"|\"b\"/\"c\"|\"say \"\"d\"\"\"");
}

// The exported grid opens as a CSV document with the table's cells, whatever
// commas, semicolons and quotes they hold.
TEST_F(TableEdits, ExportedGridReadsBackCellForCell) {
  TTableElement* t =
      Lay(u"<tr><td>a, b</td><td>x; y</td><td></td></tr><tr><td colspan=2>say \"d\"</td><td>&lt;e&gt;</td></tr>");
  ASSERT_NE(t, nullptr);
  const std::string csv = ToUTF8(t->AsCSV());
  TCSVDocument d;
  d.LoadFromBytes(TBytes(csv.begin(), csv.end()));
  const String html = d.GetHTML();
  EXPECT_NE(html.find(u"<table class=\"csv\"><tr><td>a, b</td><td>x; y</td><td></td></tr>"
                      u"<tr><td>say \"d\"</td><td>say \"d\"</td><td>&lt;e&gt;</td></tr></table>"),
            String::npos)
      << ToUTF8(html);
}

// The first column of the body rows, top to bottom, after the sorts.
struct SortCase {
  const char16_t* Rows;
  const char* Sorts;
  const char* Order;
};

TEST_F(TableEdits, SortsKeepGroupsTotalsAndADirection) {
  const SortCase cases[] = {
      // Text: 10 before 9; the same column again reverses.
      {u"<tr><td>b</td><td>9</td></tr><tr><td>a</td><td>10</td></tr><tr><td>c</td><td>2</td></tr>", "so 1",
       "a c b"},
      {u"<tr><td>b</td><td>9</td></tr><tr><td>a</td><td>10</td></tr><tr><td>c</td><td>2</td></tr>", "so 1;so 1",
       "b c a"},
      // Numbers in "float" cells, spaces inside ignored, text as 0; another
      // column starts ascending again.
      {u"<tr><td>b</td><td class=float>9</td></tr><tr><td>a</td><td class=float>1 000</td></tr>"
       u"<tr><td>c</td><td class=float>n/a</td></tr>",
       "so 1", "c b a"},
      {u"<tr><td>b</td><td class=float>9</td></tr><tr><td>a</td><td class=float>1 000</td></tr>", "so 1;so 1;so 0",
       "a b"},
      // A column of mixed cells compares as text throughout.
      {u"<tr><td>b</td><td class=float>9</td></tr><tr><td>a</td><td>10</td></tr><tr><td>c</td><td class=float>2</td></tr>",
       "so 1", "a c b"},
      // Dates by their value; one that does not read makes the column text.
      {u"<tr><td>b</td><td class=date>02.01.2020</td></tr><tr><td>a</td><td class=date>01.02.2019</td></tr>", "so 1",
       "a b"},
      {u"<tr><td>b</td><td class=date>02.01.2020</td></tr><tr><td>a</td><td class=date>01.02.2019</td></tr>"
       u"<tr><td>c</td><td class=date>0</td></tr>",
       "so 1", "c a b"},
      // Rows without the cell first in both directions.
      {u"<tr><td>b</td><td>2</td></tr><tr><td>n</td></tr><tr><td>a</td><td>1</td></tr>", "so 1", "n a b"},
      {u"<tr><td>b</td><td>2</td></tr><tr><td>n</td></tr><tr><td>a</td><td>1</td></tr>", "so 1;so 1", "n b a"},
      // Group rows head their rows, totals close them, in both directions.
      {u"<tr class=group><td>G1</td></tr><tr><td>b</td></tr><tr class=total><td>T1</td></tr><tr><td>a</td></tr>"
       u"<tr class=group><td>G2</td></tr><tr class=total><td>T2</td></tr><tr><td>d</td></tr><tr><td>c</td></tr>",
       "so 0", "G1 a b T1 G2 c d T2"},
      {u"<tr class=group><td>G1</td></tr><tr><td>b</td></tr><tr class=total><td>T1</td></tr><tr><td>a</td></tr>"
       u"<tr class=group><td>G2</td></tr><tr class=total><td>T2</td></tr><tr><td>d</td></tr><tr><td>c</td></tr>",
       "so 0;so 0", "G1 b a T1 G2 d c T2"},
  };
  for (const SortCase& c : cases) {
    TTableElement* t = Lay(c.Rows);
    ASSERT_NE(t, nullptr);
    Apply(t, c.Sorts);
    std::string order;
    for (Integer i = 0; i < t->BodyCount(); ++i) {
      if (!order.empty()) order += ' ';
      order += ToUTF8(TrimRight(static_cast<TTableRow*>(t->Body->GetElement(i))->Cells(0)->GetInnerText()));
    }
    EXPECT_EQ(order, c.Order) << ToUTF8(c.Rows) << " / " << c.Sorts;
  }
}

TEST_F(TableEdits, ASortedBodyIsSavedInOrderInTheFirstRowGroup) {
  TTableElement* t = Lay(
      u"<thead><tr><th><a class=sort-down>k</a></th><th><a>v</a></th></tr></thead>"
      u"<tbody><tr><td>b</td><td>1</td></tr></tbody><tbody><tr><td>a</td><td>2</td></tr></tbody>");
  ASSERT_NE(t, nullptr);
  t->SortColumn = 0;
  t->Sort(0);
  // The same column again flips the direction; the markup keeps its order
  // until it is written.
  EXPECT_EQ(Markup(t),
            "<thead><tr><th><a class=\" sort-up\">k</a></th><th><a>v</a></th></tr></thead>"
            "<tbody><tr><td>b</td><td>1</td></tr></tbody><tbody><tr><td>a</td><td>2</td></tr></tbody>");
  t->Sort(1);
  t->Sort(1);
  const std::string saved = ToUTF8(t->GetOuterHTML());
  EXPECT_EQ(saved,
            "<table id=\"t\"><thead><tr><th><a>k</a></th><th><a class=\" sort-down\">v</a></th></tr></thead>"
            "<tbody><tr><td>a</td><td>2</td></tr><tr><td>b</td><td>1</td></tr></tbody><tbody></tbody></table>");
  EXPECT_EQ(Csv(t), "\"k\"|\"v\"/\"a\"|\"2\"/\"b\"|\"1\"");
}

TEST_F(TableEdits, GroupingHidesTheColumnUnderGroupRowsAndUngroupingShowsIt) {
  const String rows =
      u"<thead><tr><th field=k>k</th><th field=v>v</th></tr></thead><tbody><tr><td field=k>a</td><td field=v>1</td></tr>"
      u"<tr><td field=k>a</td><td field=v>2</td></tr><tr><td field=k>b</td><td field=v>3</td></tr>"
      u"<tr class=total><td field=k>b</td><td field=v>4</td></tr></tbody>";
  TTableElement* t = Lay(rows);
  ASSERT_NE(t, nullptr);
  const std::string original = ToUTF8(t->GetOuterHTML());
  t->Group(0);
  EXPECT_EQ(ToUTF8(t->GetOuterHTML()),
            "<table id=\"t\"><thead><tr><desc field=\"k\">k</desc><th field=\"v\">v</th></tr></thead><tbody>"
            "<tr class=\"group\"><td colspan=\"2\">a</td></tr>"
            "<tr><desc field=\"k\">a</desc><td field=\"v\">1</td></tr><tr><desc field=\"k\">a</desc><td field=\"v\">2</td></tr>"
            "<tr class=\"group\"><td colspan=\"2\">b</td></tr><tr><desc field=\"k\">b</desc><td field=\"v\">3</td></tr>"
            "<tr class=\"total\"><desc field=\"k\">b</desc><td field=\"v\">4</td></tr></tbody></table>");
  EXPECT_EQ(t->ColCount, 1);
  EXPECT_EQ(Csv(t), "\"v\"/\"a\"/\"1\"/\"2\"/\"b\"/\"3\"/\"4\"");
  // Dropped nowhere, the column comes back where it was.
  t->Ungroup(u"k", -1);
  EXPECT_EQ(ToUTF8(t->GetOuterHTML()), original);
  EXPECT_EQ(Csv(t), "\"k\"|\"v\"/\"a\"|\"1\"/\"a\"|\"2\"/\"b\"|\"3\"/\"b\"|\"4\"");
  // Dropped on a header cell, it takes that cell's place.
  t->Group(0);
  t->Ungroup(u"k", 0);
  EXPECT_EQ(Csv(t), "\"v\"|\"k\"/\"1\"|\"a\"/\"2\"|\"a\"/\"3\"|\"b\"/\"4\"|\"b\"");
}

TEST_F(TableEdits, GroupRowsHoldTheKeyAsText) {
  TTableElement* t =
      Lay(u"<tr><td>&lt;b&gt;x&amp;</td><td>1</td></tr><tr><td> </td><td>2</td></tr><tr><td>&lt;b&gt;x&amp;</td><td>3</td></tr>");
  ASSERT_NE(t, nullptr);
  t->Group(0);
  const std::string saved = ToUTF8(t->GetOuterHTML());
  EXPECT_NE(saved.find("<tr class=\"group\"><td colspan=\"2\">-</td></tr>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<tr class=\"group\"><td colspan=\"2\">&lt;b&gt;x&amp;</td></tr>"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<b>"), std::string::npos) << saved;
  EXPECT_EQ(Csv(t), "\"-\"/\"2\"/\"<b>x&\"/\"1\"/\"3\"");
}

TEST_F(TableEdits, ColumnsMoveWithTheirColElementsAndSortColumn) {
  struct Case {
    const char16_t* Rows;
    int From, To;
    const char* Csv;
    const char* Cols;  // the widths of the "col" elements in markup order
    int Sort;          // the sort column after the move
  } cases[] = {
      // The sort column follows its header cell.
      {u"<col width=1><col width=2><col width=3><thead><tr><th>a</th><th>b</th><th>c</th></tr></thead>"
       u"<tr><td>1</td><td>2</td><td>3</td></tr>",
       0, 2, "\"b\"|\"c\"|\"a\"/\"2\"|\"3\"|\"1\"", "2 3 1", 2},
      {u"<col width=1><col width=2><col width=3><thead><tr><th>a</th><th>b</th><th>c</th></tr></thead>"
       u"<tr><td>1</td><td>2</td><td>3</td></tr>",
       2, 0, "\"c\"|\"a\"|\"b\"/\"3\"|\"1\"|\"2\"", "3 1 2", 0},
      // Group rows stay as they are; without a header the sort column stays.
      {u"<tr><td>a</td><td>b</td></tr><tr class=group><td>g</td><td>h</td></tr>", 1, 0, "\"b\"|\"a\"/\"g\"|\"h\"", "", 1},
  };
  for (const Case& c : cases) {
    TTableElement* t = Lay(c.Rows);
    ASSERT_NE(t, nullptr);
    t->SortColumn = int16_t(c.From);
    t->MoveColumn(c.From, c.To);
    EXPECT_EQ(Csv(t), c.Csv) << ToUTF8(c.Rows);
    EXPECT_EQ(t->SortColumn, c.Sort) << ToUTF8(c.Rows);
    std::string cols;
    for (THtNode* n : t->Children())
      if (n->Tag() == u"col") cols += (cols.empty() ? "" : " ") + ToUTF8(n->GetAttribute(u"width"));
    EXPECT_EQ(cols, c.Cols) << ToUTF8(c.Rows);
  }
}

TEST_F(TableEdits, SharedColumnSpansAreDroppedAndColumnStylesSet) {
  TTableElement* t = Lay(
      u"<tr><td colspan=2>a</td><td>b</td></tr><tr><td colspan=2>c</td><td colspan=2>d</td></tr>"
      u"<tr><td colspan=2>e</td><td>f</td><td>g</td></tr>");
  ASSERT_NE(t, nullptr);
  t->RemoveUnecessaryColspans();
  EXPECT_EQ(Markup(t),
            "<tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td colspan=\"2\">d</td></tr>"
            "<tr><td>e</td><td>f</td><td>g</td></tr></tbody>");
  EXPECT_EQ(t->ColCount, 3);
  t->SetColumnStyle(1, u"color:red");
  EXPECT_EQ(Markup(t),
            "<tbody><tr><td>a</td><td style=\"color:red\">b</td></tr><tr><td>c</td><td colspan=\"2\" style=\"color:red\">d</td></tr>"
            "<tr><td>e</td><td style=\"color:red\">f</td><td>g</td></tr></tbody>");
  Doc->CalcSize(400, 100);
  EXPECT_EQ(Color(static_cast<TTableRow*>(t->Body->GetElement(2))->Cells(1)), 0xFFFF0000u);
}

TEST_F(TableEdits, InsertingThenDeletingAtEveryIndexGivesTheTableBack) {
  const char16_t* tables[] = {
      u"<col><col><col><thead><tr><th>h</th><th colspan=2>i</th></tr></thead>"
      u"<tr><td rowspan=2>a</td><td>b</td><td>c</td></tr><tr><td colspan=2>d</td></tr><tr><td>e</td><td>f</td><td>g</td></tr>",
      u"<col><col span=2><tr><td colspan=3 rowspan=3>a</td></tr><tr></tr><tr></tr><tr><td>b</td><td rowspan=2>c</td><td>d</td></tr>"
      u"<tr><td>e</td><td>f</td></tr>",
  };
  for (const char16_t* rows : tables) {
    TTableElement* t = Lay(rows);
    ASSERT_NE(t, nullptr);
    const std::string markup = Markup(t), csv = Csv(t);
    const Integer rowCount = t->RowCount, colCount = t->ColCount;
    for (Integer i = 0; i <= rowCount; ++i) {
      t->InsertRow(i, u"x");
      t->DeleteRow(i);
      EXPECT_EQ(Markup(t), markup) << ToUTF8(rows) << " row " << i;
      EXPECT_EQ(Csv(t), csv) << ToUTF8(rows) << " row " << i;
    }
    for (Integer i = 0; i <= colCount; ++i) {
      t->InsertCol(i, u"x", u"");
      t->DeleteCol(i);
      EXPECT_EQ(Markup(t), markup) << ToUTF8(rows) << " column " << i;
      EXPECT_EQ(Csv(t), csv) << ToUTF8(rows) << " column " << i;
      EXPECT_EQ(t->ColCount, colCount) << ToUTF8(rows) << " column " << i;
    }
  }
}

// Span changes: "c R C V" sets the column span and "r R C V" the row span of
// the cell covering grid row R, column C.
struct SpanCase {
  const char16_t* Rows;
  const char* Changes;
  const char* Markup;
};

TEST_F(TableEdits, SpansMergeTheCellsTheyGrowOverAndGiveBackBlankCells) {
  const SpanCase cases[] = {
      // Growing merges the following cells, each after a line break; shrinking
      // gives back cells holding a no-break space.
      {u"<tr><td>A</td><td>B</td><td>C</td></tr>", "c 0 0 3",
       "<tbody><tr><td colspan=\"3\">A <br/>B <br/>C</td></tr></tbody>"},
      {u"<tr><td>A</td><td>B</td><td>C</td></tr>", "c 0 0 3;c 0 0 1",
       "<tbody><tr><td>A <br/>B <br/>C</td><td>&nbsp;</td><td>&nbsp;</td></tr></tbody>"},
      // A wider cell gives up only what is needed; the right border comes along.
      {u"<tr><td>A</td><td colspan=3 style='border-right:2px solid red'>B</td></tr>", "c 0 0 2",
       "<tbody><tr><td colspan=\"2\" style=\"border-right:2px solid red;\">A</td>"
       "<td colspan=\"2\" style=\"border-right:2px solid red\">B</td></tr></tbody>"},
      // Past the grid is cut to it; every row the cell covers merges.
      {u"<tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr>", "c 0 0 9",
       "<tbody><tr><td colspan=\"2\" rowspan=\"2\">A <br/>B <br/>C</td></tr><tr></tr></tbody>"},
      // Rows: the cell below comes in after a line break.
      {u"<tr><td>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr>", "r 0 0 2",
       "<tbody><tr><td rowspan=\"2\">A<br/>C</td><td>B</td></tr><tr><td>D</td></tr></tbody>"},
      {u"<tr><td>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr>", "r 0 0 2;r 0 0 1",
       "<tbody><tr><td>A<br/>C</td><td>B</td></tr><tr><td></td><td>D</td></tr></tbody>"},
      // A cell below of another width refuses the change.
      {u"<tr><td>A</td><td>B</td></tr><tr><td colspan=2>C</td></tr>", "r 0 0 2",
       "<tbody><tr><td>A</td><td>B</td></tr><tr><td colspan=\"2\">C</td></tr></tbody>"},
      // A row wide cell in column 0 deletes the rows it would cover.
      {u"<tr><td colspan=2>A</td></tr><tr><td colspan=2>B</td></tr><tr><td>c</td><td>d</td></tr>", "r 0 0 2",
       "<tbody><tr><td colspan=\"2\">A<br/>B</td></tr><tr><td>c</td><td>d</td></tr></tbody>"},
      // A cell reaching further down moves below the grown cell, shorter.
      {u"<tr><td>A</td><td>x</td></tr><tr><td rowspan=3>B</td><td>y</td></tr><tr><td>z</td></tr><tr><td>w</td></tr>",
       "r 0 0 3",
       "<tbody><tr><td rowspan=\"3\">A</td><td>x</td></tr><tr><td>y</td></tr><tr><td>z</td></tr>"
       "<tr><td>B</td><td>w</td></tr></tbody>"},
      // Shrinking a wide cell leaves cells of its width.
      {u"<tr><td colspan=2 rowspan=3>A</td><td>x</td></tr><tr><td>y</td></tr><tr><td>z</td></tr>", "r 0 0 1",
       "<tbody><tr><td colspan=\"2\">A</td><td>x</td></tr><tr><td colspan=\"2\"></td><td>y</td></tr>"
       "<tr><td colspan=\"2\"></td><td>z</td></tr></tbody>"},
  };
  for (const SpanCase& c : cases) {
    TTableElement* t = Lay(c.Rows);
    ASSERT_NE(t, nullptr);
    std::istringstream in(c.Changes);
    std::string change;
    while (std::getline(in, change, ';')) {
      std::istringstream words(change);
      char kind = 0;
      int row = 0, col = 0, value = 0;
      words >> kind >> row >> col >> value;
      TTableCell* cell = t->Row(row)->Cells(col);
      ASSERT_NE(cell, nullptr) << change;
      if (kind == 'c')
        cell->SetColSpan(value);
      else
        cell->SetRowSpan(value);
    }
    EXPECT_EQ(Markup(t), c.Markup) << ToUTF8(c.Rows) << " / " << c.Changes;
  }
}

// The middle of E's box in document coordinates, where a drop lands on it.
static void MiddleOf(TElement* E, Integer& X, Integer& Y) {
  X = Integer(std::lround(E->GetRealLeft() + (E->Box().OuterRect.Left + E->Box().OuterRect.Right) / 2));
  Y = Integer(std::lround(E->GetRealTop() + (E->Box().OuterRect.Top + E->Box().OuterRect.Bottom) / 2));
}

TEST_F(TableEdits, HeaderCellsDroppedMoveColumnsOrGroupAndTheirTagsUngroup) {
  Load(u"<!DOCTYPE html><html><body><div id=box class=table-group-box style='height:20px'></div>"
       u"<table id=t><thead><tr><th field=k><a onclick='sort()'>K<br>k&nbsp;</a></th><th field=v>V</th>"
       u"<th field=w>W</th></tr></thead>"
       u"<tbody><tr><td field=k>b</td><td field=v>1</td><td field=w>x</td></tr>"
       u"<tr><td field=k>a</td><td field=v>2</td><td field=w>y</td></tr></tbody></table></body></html>",
       u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}");
  Doc->CalcSize(400, 200);
  TTableElement* t = Table();
  ASSERT_NE(t, nullptr);
  Integer x = 0, y = 0;
  // Onto another header cell: the column moves there.
  MiddleOf(t->HeaderCell(2), x, y);
  t->HeaderCell(1)->EndDrag(x, y);
  EXPECT_EQ(Csv(t), "\"K/k\u00A0\"|\"W\"|\"V\"/\"b\"|\"x\"|\"1\"/\"a\"|\"y\"|\"2\"");
  // Onto the group box: a tag of the cell goes in, and the table is grouped.
  MiddleOf(E("box"), x, y);
  t->HeaderCell(0)->EndDrag(x, y);
  EXPECT_EQ(ToUTF8(E("box")->GetInnerHTML()),
            "<div class=\"group-tag\" field=\"k\"><a onclick=\"\">K<br/>k&nbsp;</a></div>");
  EXPECT_EQ(Csv(t), "\"W\"|\"V\"/\"a\"|\"a\"/\"y\"|\"2\"/\"b\"|\"b\"/\"x\"|\"1\"");
  // The tag dropped on a header cell ungroups, the column moving to that
  // cell's place (after it, from the left), and goes.
  Doc->CalcSize(400, 200);
  auto* tag = static_cast<TElement*>(E("box")->GetNode(0));
  MiddleOf(t->HeaderCell(1), x, y);
  tag->EndDrag(x, y);
  EXPECT_EQ(E("box")->GetCount(), 0);
  EXPECT_EQ(Csv(t), "\"W\"|\"V\"|\"K/k\u00A0\"/\"y\"|\"2\"|\"a\"/\"x\"|\"1\"|\"b\"");
}

}  // namespace
