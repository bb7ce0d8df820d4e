/*
 * Feeds small XML packets to TDatapacketProcessor and compares the prepared rows, the written
 * table or the exception raised with exact expectations. Packet builds the XML; PreparedRows shows
 * the rows after Parse, and Table goes on to GenerateHTML and does so for rows read as nodes and
 * rows kept flat. Each test has its own document, which carries the context, the row limit, the
 * parameter event and the registered packets that the processor works with. Queries go to a
 * recording adapter whose log is static and has to be cleared by the test that reads it.
 */
#include <gtest/gtest.h>

#include "core/textutils.h"
#include "reports/datapackettable.h"
#include "reports/htadapters.h"
#include "reports/htsqladapter.h"

namespace {

// Records every query with its parameters and the row limit it ran under; one row
// (ID, V) per query, or an error when the query says so.
class TDatapacketParamAdapter : public THtSQLAdapter {
  VM_CLASS(TDatapacketParamAdapter, THtSQLAdapter)
 public:
  // Static, because the processor creates the adapters itself and the test has no instance to ask.
  // It outlives a test, so clear it before use.
  static inline std::vector<String> Calls;
  // Takes over the dataset D and deletes it, returning a new one in its place. A call is logged as
  // the query, the limit and the parameters, such as "q :who limit 5|ctx"; an empty parameter
  // leaves a bare bar.
  TDataSet* CreateDataset(const String& SQL, const std::vector<Variant>& Params, TDataSet* D) override {
    delete D;
    String call = SQL + u" limit " + IntToStr(RowLimit);
    for (const Variant& p : Params) call += u"|" + p.AsString();
    // Logged before the error is raised, so a failing query shows up in Calls too.
    Calls.push_back(call);
    if (SQL.find(u"fail") != String::npos) throw EHtReportException(u"query failed");
    auto* d = new TMemDataSet;
    d->AddField(u"id", TFieldType::ftInteger);
    d->AddField(u"v", TFieldType::ftFloat);
    // The id is the running number of the query since Calls was last cleared.
    d->AppendRecord({Integer(Calls.size()), 2.5});
    d->Open();
    return d;
  }
};
VM_IMPLEMENT_CLASS(TDatapacketParamAdapter)

class DatapacketTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeReports();
    Doc = std::make_unique<THtReportDocument>();
    El = static_cast<THtmlNode*>(Doc->AddChild(NodeClassOf<THtmlNode>()));
  }
  // The table of a packet read from XML text (names keep their case); read for
  // output only (rows kept flat where they can be), it is the same.
  String Table(const String& XML) {
    // Every packet is processed twice, first with row nodes and then flat. Queries therefore run
    // twice and a named packet is registered twice; Calls.back() is the query of the flat run. An
    // exception from the first run passes straight to the caller.
    TDatapacketProcessor p;
    p.Parse(El, XML);
    const String nodes = p.GenerateHTML();
    TDatapacketProcessor flat;
    // Has to be set before Parse, which decides how the rows are kept.
    flat.CompactRows = true;
    flat.Parse(El, XML);
    EXPECT_EQ(flat.GenerateHTML(), nodes) << StringToUTF8(XML);
    return nodes;
  }
  // The rows after preparation, one line per row: name=value pairs in attribute order.
  String PreparedRows(const String& XML) {
    // Stops after Parse and writes no table, so what shows here is the work of sorting, filtering,
    // folding, cross-tabs and totals alone.
    TDatapacketProcessor p;
    p.Parse(El, XML);
    String s;
    for (THtNode* r : p.Rows->Children()) {
      const THtAttributes* a = r->Attributes();
      // A row without attributes may have no list at all, hence the test of a; it gives an empty
      // line. Names come in character order, upper case before lower case, whatever their order in
      // the XML.
      for (Integer i = 0; a && i < a->Count; ++i) s += (i ? u" " : u"") + a->GetName(i) + u"=" + a->GetValue(i);
      s += u"\n";
    }
    return s;
  }
  std::unique_ptr<THtReportDocument> Doc;
  THtmlNode* El = nullptr;
};

// The arguments are put in as raw XML. meta and extra are attribute text and must start with a
// space; values with markup characters must come escaped.
String Packet(const String& meta, const String& fields, const String& rows, const String& extra = String()) {
  return u"<datapacket" + extra + u"><metadata" + meta + u"><fields>" + fields + u"</fields></metadata><rowdata>" +
         rows + u"</rowdata></datapacket>";
}

// The expected texts list every attribute, so an attribute added to or lost from a row fails the
// case. Total rows are told apart by class, and their type is "group_totals" for a group and empty
// for the whole table.
TEST_F(DatapacketTableTest, PreparedRowsTotalsFoldsAndCrossTabs) {
  // In the last case the columns are every pair of region and year: F0 is north 2023, F1 north
  // 2024, F2 south 2023 and F3 south 2024. "North" and "north" are one region. Row a has -3 and 2,
  // so its FTOTAL, a maximum, is 2; row b has 4. The total row adds the columns up: F0 is -3 + 4 =
  // 1 and FTOTAL 2 + 4 = 6.
  struct {
    const char* Name;
    String XML;
    const char16_t* Rows;
  } cases[] = {
      {"group totals of every kind, distinct values counted within the group",
       Packet(u" group=\"g\"",
              u"<field name=\"g\"/><field name=\"a\" total=\"sum\" total2=\"count(*)\"/>"
              u"<field name=\"b\" total=\"avg\" total2=\"count(distinct)\"/><field name=\"c\" total=\"Total:\"/>"
              u"<field name=\"d\" total=\"max\" total2=\"min\"/>",
              u"<R g=\"x\" a=\"1\" b=\"A\" d=\"5\"/><R g=\"x\" a=\"2\" b=\"a\" d=\"-1\"/><R g=\"y\" a=\"4\" b=\"2\" d=\"3\"/>"),
       u"a=1 b=A d=5 g=x\na=2 b=a d=-1 g=x\n"
       u"a=3 b=0 c=Total: class=total d=5 type=group_totals\n"
       u"a=2 b=1 class=total2 d=-1 type=group_totals\n"
       u"a=4 b=2 d=3 g=y\n"
       u"a=4 b=2 c=Total: class=total d=3 type=group_totals\n"
       u"a=1 b=1 class=total2 d=3 type=group_totals\n"},
      {"precision without correctsum sums the rounded values",
       Packet(u"", u"<field name=\"v\" total=\"sum\" precision=\"2\"/>", u"<R v=\"1.004\"/><R v=\"1.004\"/>"),
       u"v=1.004\nv=1.004\nclass=total type= v=2\n"},
      {"correctsum keeps the true sum and mends the last row",
       Packet(u"", u"<field name=\"v\" total=\"sum\" precision=\"2\" correctsum=\"1\"/>",
              u"<R v=\"1.004\"/><R v=\"1.004\"/><R v=\"0\"/>"),
       u"v=1.004\nv=1.01\nv=0\nclass=total type= v=2.008\n"},
      {"times sum to a time; a long time marks the field incorrect",
       Packet(u"", u"<field name=\"t\" total=\"sum\"/><field name=\"u\" total=\"sum\"/>",
              u"<R t=\"00:30\" u=\"1\"/><R t=\"01:15\" u=\"12:30:00 PM\"/><R u=\"5\"/>"),
       u"t=00:30 u=1\nt=01:15 u=12:30:00 PM\nu=5\nclass=total t=01:45:00 type= u=1\n"},
      {"TYPE group is skipped, totaltypes selects",
       Packet(u" totaltypes=\"a\"", u"<field name=\"v\" total=\"sum\"/>",
              u"<R v=\"1\" TYPE=\"a\"/><R v=\"2\" TYPE=\"b\"/><R v=\"4\" TYPE=\"a\"/>"),
       u"TYPE=a v=1\nTYPE=b v=2\nTYPE=a v=4\nclass=total type= v=5\n"},
      {"alltotals adds the whole-table row; totals=false drops the final one",
       Packet(u" group=\"g\" totals=\"false\" alltotals=\"true\"", u"<field name=\"g\"/><field name=\"v\" total=\"sum\"/>",
              u"<R g=\"x\" v=\"1\"/><R g=\"y\" v=\"2\"/>"),
       u"g=x v=1\nclass=total type=group_totals v=1\ng=y v=2\nclass=total_all type= v=3\n"},
      {"a range cross-tab collapses runs of equal keys",
       Packet(u" transform=\"1-3\"", u"<field name=\"k\"/><field name=\"*\" total=\"sum\"/>",
              u"<R k=\"a\" FIELD=\"1\" VALUE=\"5\"/><R k=\"a\" FIELD=\"3\" VALUE=\"7\"/><R k=\"b\" FIELD=\"2\" VALUE_=\"1\"/>"),
       u"F1=5 F3=7 FIELD=1 FTOTAL=12 ROW=0 VALUE=5 k=a\nF2=1 FIELD=2 FTOTAL=1 ROW=1 VALUE_=1 k=b\n"
       u"F1=5 F2=1 F3=7 FTOTAL=13 class=total type=\n"},
      {"a named cross-tab sorts, folds case and takes max",
       Packet(u" transform=\"region, year\"",
              u"<field name=\"k\"/><field name=\"*\" total=\"sum\" totalcolumn=\"max\"/>",
              u"<R k=\"b\" region=\"North\" year=\"2023\" VALUE=\"4\"/><R k=\"a\" region=\"south\" year=\"2024\" VALUE=\"2\"/>"
              u"<R k=\"a\" region=\"north\" year=\"2023\" VALUE=\"-3\"/>"),
       u"F0=-3 F3=2 FTOTAL=2 ROW=0 VALUE=-3 k=a region=north year=2023\n"
       u"F0=4 FTOTAL=4 ROW=1 VALUE=4 k=b region=North year=2023\n"
       u"F0=1 F1=0 F2=0 F3=2 FTOTAL=6 class=total type=\n"},
  };
  // Precision 2 turns 1.004 into 1.00, so two rows add up to 2. With correctsum the sum stays
  // 2.008; as the rounded cells would show 2.00 instead of 2.01, the last row with a value other
  // than 0 becomes 1.01. Times add up as times, 00:30 and 01:15 giving 01:45:00. Once a long time
  // has marked field u incorrect, its sum stays at 1 and the 5 is not added.
  for (auto& c : cases) {
    EXPECT_EQ(PreparedRows(c.XML), String(c.Rows)) << c.Name;
  }
}

TEST_F(DatapacketTableTest, MaxcountFoldsIntoASummaryRow) {
  String xml =
      u"<datapacket><metadata><sql maxcount=\"3\"/><fields><field name=\"n\"/><field name=\"v\" total=\"sum\"/>"
      u"</fields></metadata><rowdata><R n=\"a\" v=\"1\"/><R n=\"b\" v=\"2\"/><R n=\"c\" v=\"3\"/><R n=\"d\" v=\"4\"/>"
      u"<R n=\"e\" v=\"5\"/><R n=\"t\" v=\"9\" type=\"total\"/></rowdata></datapacket>";
  // The row of type "total" is not folded and keeps its place before the summary row. The summary
  // holds 3 + 4 + 5 = 12, and the total over all rows is 1 + 2 + 9 + 12 = 24.
  EXPECT_EQ(PreparedRows(xml),
            u"n=a v=1\nn=b v=2\nn=t type=total v=9\nn=...(2) v=12\nclass=total type= v=24\n");
  // The first quoted 3 in the text is that of maxcount, so only the limit changes. A limit that
  // isn't a number raises an error instead of being ignored.
  xml.replace(xml.find(u"\"3\""), 3, u"\"x\"");
  EXPECT_THROW(PreparedRows(xml), EConvertError);
}

TEST_F(DatapacketTableTest, FilterScriptValuesAndOrder) {
  // The filter says Qty while the field is QTY, since names in expressions ignore case. The field
  // "bad" divides by zero, which must not stop the packet or lose the row.
  const String xml =
      u"<datapacket><metadata><sql filter=\"Qty &gt; 1\" order=\"^amount\"/><fields><field name=\"amount\" "
      u"type=\"float\"/><field name=\"QTY\"/><field name=\"double\" value=\"amount * 2\"/>"
      u"<field name=\"bad\" value=\"amount div 0\"/></fields></metadata><rowdata><R amount=\"9\" QTY=\"2\"/>"
      u"<R amount=\"10\" QTY=\"3\"/><R amount=\"1.5\" QTY=\"5\"/><R amount=\"100\" QTY=\"1\"/></rowdata></datapacket>";
  // The attributes come in name order: QTY, amount, bad, double. The searches below depend on it.
  const String rows = PreparedRows(xml);
  EXPECT_NE(rows.find(u"QTY=3 amount=10 bad="), String::npos) << StringToUTF8(rows);
  // Filtered: the 100 row is gone; descending numeric order 10, 9, 1.5.
  EXPECT_EQ(rows.find(u"amount=100"), String::npos);
  // The blank after the number keeps "amount=10 " from matching "amount=100". The order shows that
  // values are compared as numbers; as text, 9 would come before 10 in descending order.
  EXPECT_LT(rows.find(u"amount=10 "), rows.find(u"amount=9 "));
  EXPECT_LT(rows.find(u"amount=9 "), rows.find(u"amount=1.5 "));
  // The row with 1.5 gives 1.5 * 2 = 3. As "double" is the last attribute, the line break follows
  // its value at once.
  EXPECT_NE(rows.find(u"double=3\n"), String::npos);
}

// ROW decides between odd and even: 7 is odd, 8 is even, and "z" gives neither. A value of 50
// characters appears in its cell but not among the attributes of the tr. Equal values in a rowspan
// field share one cell: three rows with 1 give rowspan 3, and the later rows write no cell for it.
TEST_F(DatapacketTableTest, RowsCellsAndFormats) {
  // Durations are counted over their full length: with "mmm" 1:30 is 90 minutes, and with
  // "hhh:nn:ss" the number 1.5 is one and a half days, 36:00:00. A missing value gives 0 minutes.
  // In a cell template # is the field's own value, @FIELD@ its name and @b@ the value of field b;
  // where the row has no b, the text @b@ stays as it is.
  struct {
    const char* Name;
    String XML;
    const char16_t* Expected;
  } cases[] = {
      {"odd and even rows, short values in the row attributes",
       Packet(u" header=\"false\"", u"<field name=\"a\"/>",
              u"<R a=\"x&amp;y\" ROW=\"7\" class=\"c\"/><R ROW=\"8\"/><R ROW=\"z\" a=\"" + String(50, u'w') + u"\"/>"),
       u"<tr row=\"7\" a=\"x&amp;y\" class=\"c odd\"><td  field=\"a\">x&amp;y</td></tr>\r"
       u"<tr row=\"8\" class=\" even\"><td  field=\"a\"></td></tr>\r"
       u"<tr ><td  field=\"a\">wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww</td></tr>\r"},
      {"empty values, formats, durations",
       Packet(u" header=\"false\"",
              u"<field name=\"a\" empty=\"-\" format=\"0.00\"/><field name=\"m\" format=\"mmm\"/>"
              u"<field name=\"h\" format=\"hhh:nn:ss\"/><field name=\"d\" type=\"date\" format=\"yyyy/mm/dd\"/>",
              u"<R a=\"0\" m=\"1:30\" h=\"1.5\" d=\"2024-03-05\"/><R a=\"2\" h=\"30:00:00\"/>"),
       u"<tr  a=\"0\" m=\"1:30\" h=\"1.5\" d=\"2024-03-05\"><td  field=\"a\">-</td><td  field=\"m\">90</td>"
       u"<td  field=\"h\">36:00:00</td><td  field=\"d\" class=\"date\">2024-03-05</td></tr>\r"
       u"<tr  a=\"2\" h=\"30:00:00\"><td  field=\"a\">2.00</td><td  field=\"m\">0</td><td  field=\"h\">30:00:00</td>"
       u"<td  field=\"d\" class=\"date\"></td></tr>\r"},
      {"rowspan merges equal values, _colspan makes one cell",
       Packet(u" header=\"false\"", u"<field name=\"a\" rowspan=\"*\"/><field name=\"b\" visible=\"false\"/><field name=\"c\"/>",
              u"<R a=\"1\" c=\"x\"/><R a=\"1\" c=\"y\"/><R a=\"1\" c=\"z\"/><R a=\"2\" c=\"w\" _colspan=\"*\"/>"),
       u"<tr  a=\"1\" c=\"x\"><td  field=\"a\" rowspan=\"3\">1</td><td  field=\"c\">x</td></tr>\r"
       u"<tr  a=\"1\" c=\"y\"><td  field=\"c\">y</td></tr>\r<tr  a=\"1\" c=\"z\"><td  field=\"c\">z</td></tr>\r"
       u"<tr  a=\"2\" c=\"w\"><td  field=\"a\" colspan=\"3\">2</td></tr>\r"},
      {"a field path reads below the row; a name falls back to lower case",
       Packet(u" header=\"false\"", u"<field name=\"p\" path=\"c/@v\"/><field name=\"Price\"/>",
              u"<R price=\"3\"><c v=\"7\"/></R>"),
       u"<tr  p=\"7\" Price=\"3\"><td  field=\"p\">7</td><td  field=\"Price\">3</td></tr>\r"},
      {"a cell holding a detail element becomes a report of its own",
       Packet(u" header=\"false\"", u"<field name=\"a\" html=\"true\"/>",
              u"<R a=\"&lt;b&gt;{{n}}&lt;/b&gt;&lt;detail x='1'/&gt;\"/>"),
       u"<tr  a=\"&lt;b&gt;{{n}}&lt;/b&gt;&lt;detail x='1'/&gt;\"><td field=\"a\"><b></b><detail x=\"1\"></detail></td></tr>\r"},
      {"value templates, expressions and the row's class attribute",
       Packet(u" header=\"false\"",
              u"<field name=\"a\" template=\"[#|@b@|@FIELD@]\" class=\"=iif(a &gt; 1, 'big', 'small')\"/>"
              u"<field name=\"b\" align=\"right\" background=\"=b\"/>",
              u"<R a=\"1\" b=\"red\" a_CLASS=\"k\"/><R a=\"2\"/>"),
       u"<tr  a=\"1\" b=\"red\"><td  field=\"a\" class=\"small k\">[1|red|a]</td>"
       u"<td  field=\"b\" align=\"right\" bgcolor=\"red\">red</td></tr>\r"
       u"<tr  a=\"2\"><td  field=\"a\" class=\"big\">[2|@b@|a]</td><td  field=\"b\" align=\"right\"></td></tr>\r"},
  };
  for (auto& c : cases) {
    String t = Table(c.XML);
    // Only the text between the tbody tags is compared; 7 is the length of "<tbody>".
    const size_t b = t.find(u"<tbody>") + 7, e = t.find(u"</tbody>");
    EXPECT_EQ(t.substr(b, e - b), String(c.Expected)) << c.Name;
  }
}

// A bar splits a caption into levels. Neighbours with the same upper text share one cell, so Q1
// over Jan and Feb has colspan 2, while Sum, having no bar, spans both header rows. If only the
// last caption has a bar, there is one header row and it shows the text before the bar.
TEST_F(DatapacketTableTest, HeaderLevelsSpansAndSortLinks) {
  struct {
    const char* Name;
    const char16_t* Meta;
    const char16_t* Fields;
    const char16_t* Expected;
  } cases[] = {
      {"two levels", u"",
       u"<field name=\"a\" caption=\"Q1|Jan\"/><field name=\"b\" caption=\"Q1|Feb\"/><field name=\"c\" caption=\"Q2|Mar\"/>"
       u"<field name=\"s\" caption=\"Sum\"/>",
       u"<tr><th colspan=\"2\" field=\"a\">Q1</th><th field=\"c\">Q2</th><th field=\"s\" rowspan=\"2\">Sum</th></tr>\r\n"
       u"<tr><th field=\"a\">Jan</th><th field=\"b\">Feb</th><th field=\"c\">Mar</th></tr>\r\n"},
      {"a bar in the last caption alone", u"",
       u"<field name=\"a\"/><field name=\"b\" caption=\"X|Y\"/>",
       u"<tr><th field=\"a\">a</th><th field=\"b\">X</th></tr>\r\n"},
      {"sort links", u" autosort=\"true\"", u"<field name=\"a\" width=\"10\"/>",
       u"<tr><th field=\"a\" width=\"10\"><a onclick=\"this.upto('table').SortColumn:=this.parent.Col;\">a</a></th>"
       u"</tr>\r\n"},
  };
  for (auto& c : cases) {
    String t = Table(Packet(c.Meta, c.Fields, u"<R a=\"1\"/>"));
    // Only the header is compared, so the single data row serves just to make the packet complete.
    const size_t b = t.find(u"<thead>") + 7, e = t.find(u"</thead>");
    EXPECT_EQ(t.substr(b, e - b), String(c.Expected)) << c.Name;
  }
}

TEST_F(DatapacketTableTest, GroupsDetailsAndRegistration) {
  // A group header spans to the next group column; totals go to the body.
  String t = Table(Packet(u" group=\"Country\"",
                          u"<field name=\"Country\"/><field name=\"City\"/><field name=\"Sales\" total=\"sum\"/>",
                          u"<R Country=\"de\" City=\"b\" Sales=\"1\"/><R Country=\"fr\" City=\"p\" Sales=\"2\"/>"));
  // Country is the first of three columns, and no other group column follows, so its header cell
  // spans all three.
  EXPECT_NE(t.find(u"<tr  class=\"group\"><td  colspan=\"3\">de</td></tr>"), String::npos) << StringToUTF8(t);
  EXPECT_NE(t.find(u"<td  colspan=\"3\">fr</td>"), String::npos);
  EXPECT_EQ(t.find(u"<tfoot></tfoot>") != String::npos, true);

  // Master/detail: one table per master row, each followed by its detail table.
  String md = Table(
      u"<datapacket><metadata><fields><field name=\"id\"/></fields></metadata><rowdata><R id=\"1\"/><R id=\"2\"/>"
      u"</rowdata><detail><metadata><sql filter=\"n &lt;&gt; 3\"/><fields><field name=\"n\"/>"
      u"</fields></metadata><rowdata><R n=\"1\"/><R n=\"3\"/></rowdata></detail></datapacket>");
  // The detail is written anew after each master row. Its filter drops the row with n = 3, so both
  // detail tables hold the row with 1 only. The master rows stand in bare tables without a header,
  // a body or a footer.
  EXPECT_EQ(md,
            u"<table ><tr  id=\"1\"><td  field=\"id\">1</td></tr></table><table ><thead><tr><th field=\"n\">n</th></tr>\r\n"
            u"</thead>\r\n<tbody><tr  n=\"1\"><td  field=\"n\">1</td></tr>\r</tbody>\r\n<tfoot></tfoot></table>\r"
            u"<table ><tr  id=\"2\"><td  field=\"id\">2</td></tr></table><table ><thead><tr><th field=\"n\">n</th></tr>\r\n"
            u"</thead>\r\n<tbody><tr  n=\"1\"><td  field=\"n\">1</td></tr>\r"
            u"</tbody>\r\n<tfoot></tfoot></table>\r");

  // Registration: the packet, its single row and its total row; then no packet.
  TDatapacketProcessor p;
  // A named packet is registered with the report when its table is generated, even if it is
  // invisible and writes nothing. The total row is found under the name with "-total" added.
  p.Parse(El, Packet(u"", u"<field name=\"v\" total=\"sum\"/>", u"<R v=\"3\"/>", u" name=\"orders\" visible=\"false\""));
  EXPECT_EQ(p.GenerateHTML(), u"");
  ASSERT_NE(Doc->Variable(u"orders"), nullptr);
  EXPECT_EQ(Doc->Variable(u"orders-total")->GetAttribute(u"v"), u"3");
  EXPECT_EQ(Doc->Variable(u"orders-data"), nullptr);  // two rows with the total
  // The first call handed the packet over to the document, so the processor has none left for a
  // second call.
  EXPECT_THROW(p.GenerateHTML(), EHtReportException);
}

// A packet that is handed to the report renders its templates in full; one that is
// not is written directly. Both must give the same text.
TEST_F(DatapacketTableTest, RegisteredAndPlainPacketsWriteTheSameTable) {
  const String details =
      u"<detail><metadata><fields><field name=\"n\"/></fields></metadata><rowdata><R n=\"1\"/></rowdata></detail>";
  const String packets[] = {
      Packet(u" group=\"g\"", u"<field name=\"g\"/><field name=\"v\" total=\"sum\"/>",
             u"<R g=\"a\" v=\"1\"/><R g=\"b\" v=\"2\" ROW=\"3\"/>", u" name=\"p\" class=\"c\""),
      Packet(u" group=\"g\" header=\"true\"", u"<field name=\"g\"/><field name=\"v\" total=\"sum\"/>",
             u"<R g=\"a\" v=\"1\"/><R g=\"b\" v=\"2\"/>", u" name=\"p\"")
          .insert(String(u"<datapacket name=\"p\">").size(), details),
  };
  // Each packet is run once with its name and once without.
  for (const String& named : packets) {
    String plain = named;
    // The renamed attribute means nothing to the processor, so the packet isn't registered, yet it
    // has the same length and is still copied to the table tag. That is why the comparison only
    // has to rename it in the result.
    plain.replace(plain.find(u" name=\"p\""), 9, u" nome=\"p\"");
    EXPECT_EQ(ReplaceAll(Table(named), u"name=\"p\"", u"nome=\"p\""), Table(plain)) << StringToUTF8(named);
    // Makes sure the named packet did take the path through the document.
    ASSERT_NE(Doc->Variable(u"p"), nullptr);
  }
}

// The expected texts show what each template replaces. With custom="true" it stands for the whole
// row or table; without it, the text is trimmed and put inside the default element. Triple braces
// insert markup as it is, so {{{_text}}} gives the ready cells and {{{body}}} the ready rows.
TEST_F(DatapacketTableTest, TemplatesAndGroupHeaders) {
  const String fields = u"<field name=\"g\"/><field name=\"v\"/>";
  const String rows = u"<R g=\"a\" v=\"1\"/><R g=\"a\" v=\"2\"/><R g=\"b\" v=\"3\"/>";
  // Expected is left null here and set by index further down, so a case added or moved needs its
  // text moved along.
  struct {
    const char* Name;
    String XML;
    const char16_t* Expected;
  } cases[] = {
      {"a custom CDATA row template is the whole row, untrimmed",
       Packet(u" header=\"false\"", fields, rows) +
           u"<template-row custom=\"true\"><![CDATA[ <li>{{v}}|{{{_text}}}</li>]]></template-row>",
       nullptr},
      {"a row template without custom fills the middle of the default row",
       Packet(u" header=\"false\"", fields, rows) + u"<template-row> <td>{{v}}</td> </template-row>", nullptr},
      {"a custom table template and the group row template with the group variable",
       Packet(u" header=\"false\" group=\"g\"", fields, rows) +
           u"<template-table custom=\"true\"><x>{{{body}}}</x></template-table>"
           u"<template-group-row>[{{#group}}{{g}}{{/group}}]</template-group-row>",
       nullptr},
      {"group_header repeats the header after every group row and empties thead",
       Packet(u" group=\"g\" group_header=\"true\"", fields, rows), nullptr},
  };
  // The template elements go inside the packet root.
  for (auto& c : cases) {
    // The cases above append their templates after the closing tag of the packet; here that text
    // is moved in front of it. 13 is the length of "</datapacket>". The last case has nothing
    // appended and stays unchanged.
    const size_t end = c.XML.find(u"</datapacket>");
    if (end + 13 < c.XML.size()) {
      String tpl = c.XML.substr(end + 13);
      c.XML = c.XML.substr(0, end) + tpl + u"</datapacket>";
    }
  }
  // The blank before <li> survives because the text is CDATA and the template is custom.
  cases[0].Expected =
      u"<table ><thead></thead>\r\n<tbody> <li>1|<td  field=\"g\">a</td><td  field=\"v\">1</td></li>\r"
      u" <li>2|<td  field=\"g\">a</td><td  field=\"v\">2</td></li>\r"
      u" <li>3|<td  field=\"g\">b</td><td  field=\"v\">3</td></li>\r</tbody>\r\n<tfoot></tfoot></table>";
  // The blanks around the td are gone, and the tr with its attributes is still the default one.
  cases[1].Expected =
      u"<table ><thead></thead>\r\n<tbody><tr  g=\"a\" v=\"1\"><td>1</td></tr>\r<tr  g=\"a\" v=\"2\"><td>2</td></tr>\r"
      u"<tr  g=\"b\" v=\"3\"><td>3</td></tr>\r</tbody>\r\n<tfoot></tfoot></table>";
  // The table template names only the body, so there is neither a thead nor a tfoot. The group row
  // keeps its default tr and takes its value from the group variable, giving [a] and [b].
  cases[2].Expected =
      u"<x><tr  class=\"group\">[a]</tr><tr  g=\"a\" v=\"1\"><td  field=\"g\">a</td><td  field=\"v\">1</td></tr>\r"
      u"<tr  g=\"a\" v=\"2\"><td  field=\"g\">a</td><td  field=\"v\">2</td></tr>\r<tr  class=\"group\">[b]</tr>"
      u"<tr  g=\"b\" v=\"3\"><td  field=\"g\">b</td><td  field=\"v\">3</td></tr>\r</x>";
  // The header row follows each of the two group rows, and the thead stays but is empty.
  cases[3].Expected =
      u"<table ><thead></thead>\r\n<tbody><tr  class=\"group\"><td  colspan=\"2\">a</td></tr>"
      u"<tr><th field=\"g\">g</th><th field=\"v\">v</th></tr>\r\n<tr  g=\"a\" v=\"1\"><td  field=\"g\">a</td>"
      u"<td  field=\"v\">1</td></tr>\r<tr  g=\"a\" v=\"2\"><td  field=\"g\">a</td><td  field=\"v\">2</td></tr>\r"
      u"<tr  class=\"group\"><td  colspan=\"2\">b</td></tr><tr><th field=\"g\">g</th><th field=\"v\">v</th></tr>\r\n"
      u"<tr  g=\"b\" v=\"3\"><td  field=\"g\">b</td><td  field=\"v\">3</td></tr>\r</tbody>\r\n<tfoot></tfoot></table>";
  for (auto& c : cases) EXPECT_EQ(Table(c.XML), String(c.Expected)) << c.Name;
}

TEST_F(DatapacketTableTest, QueryParametersRowLimitAndAdapterFields) {
  // The name given here is what type="params" in a packet refers to.
  RegisterAdapterClass(u"params", &TDatapacketParamAdapter::ClassInfo());
  TDatapacketParamAdapter::Calls.clear();
  // One name is stored in lower case and one in upper case: ":who" is found as it stands, ":top"
  // only as TOP.
  Doc->ReportContext->SetAttr(u"who", u"ctx");
  Doc->ReportContext->SetAttr(u"TOP", u"up");
  Doc->RowLimit = 5;
  // Without a master: the context by name, else upper-cased; fields merged from the
  // adapter where the packet leaves them empty; undeclared ones stay out.
  String t = Table(
      u"<datapacket><metadata header=\"false\"><sql type=\"params\">q :who :top :none</sql><fields>"
      u"<field name=\"V\"/></fields></metadata></datapacket>");
  // The parameters follow in the order of the query. ":none" is found nowhere and is passed as an
  // empty value, hence the bar at the end.
  EXPECT_EQ(TDatapacketParamAdapter::Calls.back(), u"q :who :top :none limit 5|ctx|up|");
  // The packet declares only the name V; the class and the alignment come from the adapter's float
  // field.
  EXPECT_NE(t.find(u"<td  field=\"V\" class=\"float\" align=\"right\">2.5</td>"), String::npos) << StringToUTF8(t);
  EXPECT_EQ(t.find(u"field=\"ID\""), String::npos);
  // The report's parameter event answers instead.
  Doc->OnGetParam = [](TDatapacketProcessor*, const String& n) { return u"<" + n + u">"; };
  Table(u"<datapacket><metadata><sql type=\"params\">q :Who</sql></metadata></datapacket>");
  // The event receives the name in lower case: ":Who" asks for "who".
  EXPECT_EQ(TDatapacketParamAdapter::Calls.back(), u"q :Who limit 5|<who>");
  // Detail queries take the master row's upper-cased attribute, else the context.
  Table(
      u"<datapacket><metadata/><rowdata><R ID=\"7\"/></rowdata><detail><metadata><sql type=\"params\">"
      u"d :Id :id :who</sql></metadata></detail></datapacket>");
  // The event is still set but isn't asked for this detail query: ":who" gives "ctx" from the
  // context and not "<who>". Both spellings of id find the master's ID.
  EXPECT_EQ(TDatapacketParamAdapter::Calls.back(), u"d :Id :id :who limit 5|7|7|ctx");
  // The row limit goes back to 0 after a failing query as well.
  THtSQLAdapter* failing = nullptr;
  // The error is caught here because the test goes on to look at the adapter the failed query
  // leaves behind.
  try {
    TDatapacketProcessor p;
    p.Parse(El, u"<datapacket><metadata><sql type=\"params\">fail</sql></metadata></datapacket>");
  } catch (const EHtReportException&) {
  }
  // The document keeps the adapters it made among its report objects. The loop runs to the end and
  // so keeps the last match, the one added latest.
  for (Integer i = 0; i < Doc->ReportObjects.Count(); ++i)
    if (auto* o = static_cast<TObject*>(Doc->ReportObjects.Items(i)); o && o->Is<TDatapacketParamAdapter>())
      failing = static_cast<THtSQLAdapter*>(o);
  ASSERT_NE(failing, nullptr);
  EXPECT_EQ(TDatapacketParamAdapter::Calls.back(), u"fail limit 5");
  // CreateDataset ran under limit 5, as the log shows, so 0 here means the limit was put back
  // although the query raised an error.
  EXPECT_EQ(failing->RowLimit, 0);
  // The xml adapter gets the master row itself (as a handle): "current" copies it.
  EXPECT_NE(Table(u"<datapacket><metadata/><rowdata><R k=\"m1\"/></rowdata><detail><metadata><sql type=\"xml\">"
                  u"current</sql><fields><field name=\"k\"/></fields></metadata></detail></datapacket>")
                .find(u"<td  field=\"k\">m1</td>"),
            String::npos);
}

// Broken packets must end in an exception of the report's own kind or in a harmless table. Each
// call goes through Table, so accepted input is also checked for equal results with flat rows.
TEST_F(DatapacketTableTest, BadInput) {
  // A packet without metadata is refused.
  EXPECT_THROW(Table(u"<datapacket><fields/></datapacket>"), EHtReportException);
  // A named detail packet is handed to the report with the first master row; the
  // second finds no packet.
  EXPECT_THROW(Table(u"<datapacket><metadata/><rowdata><R/><R/></rowdata><detail name=\"d\"><metadata/>"
                     u"<rowdata><R/></rowdata></detail></datapacket>"),
               EHtReportException);
  // Neither rows nor an adapter.
  EXPECT_THROW(Table(u"<datapacket><metadata/></datapacket>"), EHtReportException);
  // A packet without fields writes rows without cells; hideempty hides an empty one.
  EXPECT_NE(Table(u"<datapacket><metadata/><rowdata><R/></rowdata></datapacket>").find(u"<tr ></tr>"), String::npos);
  // With hideempty the whole table is left out, header and footer included.
  EXPECT_EQ(Table(u"<datapacket hideempty=\"true\"><metadata/><rowdata/></datapacket>"), u"");
  // Text and comments among the fields are dropped.
  EXPECT_NE(Table(u"<datapacket><metadata><fields>x<!--c--><field name=\"a\"/><foo/></fields></metadata>"
                  u"<rowdata><R a=\"1\"/></rowdata></datapacket>")
                .find(u"<tbody><tr  a=\"1\"><td  field=\"a\">1</td></tr>"),
            String::npos);
  // A wide packet: a rowspan counter for every one of 1200 fields.
  String fields, row;
  // Every field merges equal values downwards, and both rows below hold 1 everywhere, so even the
  // last field, f1199, must end up with rowspan 2.
  for (int i = 0; i < 1200; ++i) {
    fields += u"<field name=\"f" + IntToStr(i) + u"\" rowspan=\"*\"/>";
    row += u" f" + IntToStr(i) + u"=\"1\"";
  }
  String wide = Table(Packet(u"", fields, u"<R" + row + u"/><R" + row + u"/>"));
  EXPECT_NE(wide.find(u"<td  field=\"f1199\" rowspan=\"2\">1</td>"), String::npos);
  // Deep detail nesting raises instead of running the stack out.
  String deep = u"<datapacket><metadata/><rowdata><R/></rowdata>";
  // Each round opens a detail inside the one before, 100 levels in all; the next loop closes them
  // again so that the XML itself is well formed.
  for (int i = 0; i < 100; ++i) deep += u"<detail><metadata/><rowdata><R/></rowdata>";
  for (int i = 0; i < 100; ++i) deep += u"</detail>";
  EXPECT_THROW(Table(deep + u"</datapacket>"), EHtReportException);
  // Designer mode: no totals; totals() in a cell expression reads 0.
  Doc->DesignerMode = true;
  // In designer mode the cell shows its value as a template, {{3}}, and the class expression still
  // runs, with totals() giving 0 because no total row was made.
  String d = Table(Packet(u" header=\"false\"", u"<field name=\"v\" total=\"sum\" class=\"=totals('v','sum')\"/>",
                          u"<R v=\"3\"/>"));
  EXPECT_EQ(d, u"<table ><thead></thead>\r\n<tbody><tr  v=\"3\"><td field=\"v\" class=\"0\"><xtemplate>{{3}}</xtemplate>"
               u"</td></tr>\r</tbody>\r\n<tfoot></tfoot></table>");
}

// Script names ignore case: Qty finds both "qty" and "QTY", and totals('v', ...) finds the field
// V. rownum counts from 0, so the rows give a/0 and b/1. In the last field totals() already knows
// the sum of all rows, 3 + 4 = 7, and "field" is the name of the current field, which makes "7t".
TEST_F(DatapacketTableTest, TotalsFunctionAndScriptVariables) {
  String t = Table(Packet(u" header=\"false\"",
                          u"<field name=\"V\" total=\"sum\"/><field name=\"s\" class=\"=Qty + '/' + IntToStr(rownum)\"/>"
                          u"<field name=\"t\" class=\"=FloatToStr(totals('v', 'sum')) + field\"/>",
                          u"<R V=\"3\" qty=\"a\"/><R V=\"4\" QTY=\"b\"/>"));
  EXPECT_NE(t.find(u"<td  field=\"s\" class=\"a/0\">"), String::npos) << StringToUTF8(t);
  EXPECT_NE(t.find(u"<td  field=\"s\" class=\"b/1\">"), String::npos);
  EXPECT_NE(t.find(u"<td  field=\"t\" class=\"7t\">"), String::npos);
}

TEST_F(DatapacketTableTest, ReportElementWritesTheTableOnceThenItsContainer) {
  // Here the packet is an element of a report and not given to a processor by the test. The
  // document finds it and runs it while rendering.
  auto d = THtReportDocument::CreatefromString(
      u"<div><datapacket class=\"g\"><metadata header=\"false\"><fields><field name=\"a\"/></fields></metadata>"
      u"<rowdata><r a=\"1\"/></rowdata></datapacket></div>");
  const String table = u"<table class=\"g\"><thead></thead>\r\n<tbody><tr a=\"1\"><td field=\"a\">1</td></tr>\r</tbody>"
                       u"\r\n<tfoot></tfoot></table>";
  // The table takes the place of the datapacket element in the output.
  EXPECT_EQ(d->Render(), u"<div>" + table + u"</div>");
  // Read after Render: the tree now holds the finished table inside a container element where the
  // packet was.
  EXPECT_EQ(d->GetOuterHTML(), u"<div><container>" + table + u"</container></div>");
}

}  // namespace

namespace {

// A large table handed out in pieces equals the table made whole; a packet with
// a table template of its own reads the body whole, so it comes in one piece.
TEST_F(DatapacketTableTest, StreamedTableEqualsTheWholeTable) {
  String rows;
  // i / 7000 makes five groups, g0 to g4, the last with only 2000 rows, so group headers and
  // totals fall in the middle of the streamed text as well as at its end.
  for (Integer i = 0; i < 30000; ++i)
    rows += u"<R g=\"g" + IntToStr(i / 7000) + u"\" v=\"" + IntToStr(i % 97) + u"\"/>";
  // Pieces tells whether more than one piece is expected.
  struct TCase {
    const Char* Extra;
    bool Pieces;
  } cases[] = {{u"", true}, {u"<template-table><table>{{{body}}}{{{footer}}}</table></template-table>", false}};
  for (const TCase& c : cases) {
    String xml = Packet(u" group=\"g\"", u"<field name=\"g\"/><field name=\"v\" total=\"sum\"/>", rows);
    // Puts the template just before the closing tag, which is 13 characters long.
    xml.insert(xml.size() - 13, c.Extra);
    TDatapacketProcessor p;
    p.Parse(El, xml);
    std::vector<String> pieces;
    // With a callback the text goes out through it alone and the return value stays empty.
    EXPECT_EQ(p.GenerateHTML([&](String&& Piece) { pieces.push_back(std::move(Piece)); }), u"");
    String joined;
    for (const String& s : pieces) joined += s;
    EXPECT_EQ(joined, Table(xml)) << StringToUTF8(c.Extra);
    // Checked apart from the joined text, which would be equal even if everything came as one
    // piece.
    EXPECT_EQ(pieces.size() > 1, c.Pieces) << StringToUTF8(c.Extra);
    EXPECT_NE(joined.find(u"class=\"group\""), String::npos);
  }
}

// Rows read for output only stay flat unless something needs them as nodes; the
// prepared rows, and the row elements when the reader had to make them, are the
// same as when read as nodes.
TEST_F(DatapacketTableTest, FlatRowsEqualRowNodes) {
  const String fields = u"<field name=\"g\"/><field name=\"v\" total=\"sum\" precision=\"2\" correctsum=\"1\"/>";
  // The blank between the two rows is the point of this case: with xml:space="preserve" it has to
  // be kept, and flat rows have no place for it.
  String preserved = Packet(u"", fields, u"<R v=\"1\"/> <R v=\"2\"/>");
  preserved.replace(preserved.find(u"<rowdata>"), 9, u"<rowdata xml:space=\"preserve\">");
  // Flat is what the reader should arrive at. Blank text between rows does no harm, while
  // comments, other text, end tags and children need real nodes. So does an expression in a field,
  // or a row element called "body", which is also the name of a template value.
  struct TCase {
    const Char* Name;
    String XML;
    bool Flat;
  } cases[] = {
      {u"blank text, tags, entities, rows without and with other attributes",
       Packet(u" group=\"g\"", fields + u"<field name=\"n\" total=\"count(distinct)\"/>",
              u"\r\n  <R g=\"a\" v=\"1.004\" n=\"&amp;&lt;&#233;&#x20AC;&#x1F600;\"/>\n<row v=\"1.004\" g=\"a\"/> <R/><R z=\"1\" g=\"b\"/>"
              u"<R g=\"b\" n=\"X\" v=\"2\"/><R g=\"b\" n=\"x\"/><R g=\"c\" n=\"" + String(300, u'\u0416') + u"\"/>\n"),
       true},
      {u"a comment after two rows", Packet(u"", fields, u"<R v=\"1\"/> <R v=\"2\"/><!-- c --><R v=\"3\"/>"), false},
      {u"text between rows", Packet(u"", fields, u"<R v=\"1\"/>x<R v=\"2\"/>"), false},
      {u"a row with an end tag", Packet(u"", fields, u"<R v=\"1\"/><R v=\"2\"></R><R v=\"3\"/>"), false},
      {u"a row with a child", Packet(u"", fields, u"<R v=\"1\"/><R v=\"2\"><b/></R>"), false},
      {u"space kept", preserved, false},
      {u"an expression", Packet(u"", u"<field name=\"v\" class=\"=v\"/>", u"<R v=\"1\"/>"), false},
      {u"a row named like a template value", Packet(u"", fields, u"<R v=\"1\"/><body v=\"2\"/>"), false},
      {u"all-table totals on a field without total rows",
       Packet(u" alltotals=\"true\"", u"<field name=\"v\" action=\"%x\"/>", u"<R v=\"1\"/><R v=\"2\"/>"), true},
  };
  // Adds a second rowdata before the closing tag of the packet.
  String twice = Packet(u"", fields, u"<R v=\"1\"/>");
  twice.insert(twice.size() - 13, u"<rowdata><R v=\"9\"/></rowdata>");
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    TDatapacketProcessor nodes, flat;
    // Set before Parse, as for Table; the other processor keeps the default and gives the
    // reference result.
    flat.CompactRows = true;
    nodes.Parse(El, c.XML);
    flat.Parse(El, c.XML);
    EXPECT_EQ(flat.FlatRows(), c.Flat);
    ASSERT_EQ(flat.RowCount(), nodes.RowCount());
    for (Integer i = 0; i < nodes.RowCount(); ++i) {
      // RowAt and RowCount work for both ways of keeping rows, so the two processors can be
      // compared row by row.
      const String want = nodes.RowAt(i)->XML();
      EXPECT_EQ(flat.RowAt(i)->XML(), want) << i;
    }
    // Where the rows had to become nodes, the list is compared as a whole, including the text and
    // comments between the rows that RowAt doesn't show.
    if (!c.Flat) EXPECT_EQ(flat.Rows->XML(), nodes.Rows->XML());
    EXPECT_EQ(flat.GenerateHTML(), nodes.GenerateHTML());
  }
  // Only the first "rowdata" is read flat; the packet keeps the second as it was.
  TDatapacketProcessor flat;
  flat.CompactRows = true;
  flat.Parse(El, twice);
  EXPECT_TRUE(flat.FlatRows());
  // The index counts from 0, so 1 is the second rowdata.
  EXPECT_EQ(static_cast<THtXMLNode*>(flat.Packet->NodebyNameIndex(u"rowdata", 1))->XML(), u"<rowdata><R v=\"9\"/></rowdata>");
}

}  // namespace
