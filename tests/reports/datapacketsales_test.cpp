// Datapacket tables over a script-made sales table, compared with what SQLite says
// about the same rows (tests/reports/golden/datapacket_sales.tsv, made by
// tools/golden/datapacket_sales.py with the same row generator). The rows come
// embedded in the packet and through an adapter over SQLite.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "core/numutils.h"
#include "reports/datapackettable.h"
#include "reports/htadapters.h"
#include "rtl/datetime.h"
#include "sqlitedataset.h"

namespace {

// Amount, Date and Time are kept as finished text, so the SQL insert and the XML row carry the
// very same characters and no second conversion can make the two sources differ.
struct TSalesRow {
  Integer Id;
  std::string Region, City;
  Integer Year, Month;
  std::string Product, Amount;
  Integer Quantity;
  std::string Date, Time;
};

// Gives the same rows on every run, from a fixed start value. The draws come in a set order:
// region, city, year, month, product, cents, quantity, day, hour, minute. A call of r() added,
// dropped or moved shifts the values drawn after it, and the rows then no longer agree with the
// golden file.
std::vector<TSalesRow> SalesRows(Integer n = 5000) {
  static const char* regions[] = {"north", "south", "east", "west"};
  static const char* products[] = {"apple", "Banana", "cherry", "date", "Elder"};
  // Unsigned, so that the multiplication wraps modulo 2^64 by definition. The shift in r() keeps
  // the top 31 bits, so its result is not negative and r() % n lies in 0 to n - 1.
  uint64_t state = 2024;
  auto r = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return int64_t(state >> 33);
  };
  std::vector<TSalesRow> rows;
  for (Integer i = 0; i < n; ++i) {
    TSalesRow s;
    s.Id = i;
    s.Region = regions[r() % 4];
    s.City = s.Region + "-c" + std::to_string(r() % 3);
    s.Year = Integer(2022 + r() % 3);
    s.Month = Integer(1 + r() % 12);
    s.Product = products[r() % 5];
    // From -5000 to 94999 cents, so amounts run from -50.00 to 949.99 and the totals meet negative
    // values too.
    const int64_t cents = r() % 100000 - 5000;
    s.Quantity = Integer(1 + r() % 50);
    s.Date = StringToUTF8(FormatDateTime(u"yyyy-mm-dd", EncodeDate(2022, 1, 1) + Double(r() % 1000)));
    char t[8];
    // Drawn in a declaration, whose parts are evaluated from left to right; as arguments of
    // snprintf the two calls could run in either order.
    const int64_t hh = r() % 24, mm = r() % 60;
    snprintf(t, sizeof t, "%02d:%02d", int(hh), int(mm));
    s.Time = t;
    char a[32];
    // The sign is written apart from the digits: -5 / 100 is 0 and has lost its sign, so -5 cents
    // would otherwise come out as 0.05.
    snprintf(a, sizeof a, "%s%lld.%02lld", cents < 0 ? "-" : "", (long long)(std::llabs(cents) / 100),
             (long long)(std::llabs(cents) % 100));
    s.Amount = a;
    rows.push_back(s);
  }
  return rows;
}

// The text before the first tab is the key, all after it the value; a repeated key keeps its last
// value. The path is relative, so the tests must start in the directory that holds "tests". If the
// file can't be opened the map is empty and the lookups fail.
std::map<std::string, std::string> Golden() {
  std::ifstream f("tests/reports/golden/datapacket_sales.tsv");
  std::map<std::string, std::string> g;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    g[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return g;
}

// Empty items are kept, so positions stay meaningful: "a,,b" gives three items and an empty text
// gives one empty item.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> r;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(c, start);
    r.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return r;
    start = p + 1;
  }
}

// Every item equal, numbers within the "0.####" rounding.
void ExpectSameItems(const std::string& got, const std::string& want, const std::string& what) {
  const auto g = Split(got, ','), w = Split(want, ',');
  // A failed ASSERT leaves only this function, which keeps the loop below within both lists; the
  // calling test goes on.
  ASSERT_EQ(g.size(), w.size()) << what << ": " << got << " / " << want;
  for (size_t i = 0; i < g.size(); ++i) {
    char* e1;
    char* e2;
    const double a = strtod(g[i].c_str(), &e1), b = strtod(w[i].c_str(), &e2);
    // Items count as numbers only if both are read to their end. The check for empty text matters:
    // strtod turns "" into 0 with nothing left over, so a missing value would otherwise equal "0".
    if (!g[i].empty() && !w[i].empty() && *e1 == 0 && *e2 == 0)
      EXPECT_NEAR(a, b, 0.00011) << what << " item " << i;
    else
      EXPECT_EQ(g[i], w[i]) << what << " item " << i;
  }
}

// Open from SetUpTestSuite to TearDownTestSuite, null outside that span. It is global because the
// adapter's constructor takes no arguments and has to find it by itself.
sqlite3* gSalesDb = nullptr;

class TSalesAdapter : public TSQLiteAdapter {
  VM_CLASS(TSalesAdapter, TSQLiteAdapter)
 public:
  // Copies the handle when the adapter is made, so adapters must be created after the database is
  // opened and not be used once it is closed.
  TSalesAdapter() { Db = gSalesDb; }
};
VM_IMPLEMENT_CLASS(TSalesAdapter)

class DatapacketSalesTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. A single pass over SalesRows fills both the SQLite table and
  // the embedded rowdata, so the two hold the same rows.
  static void SetUpTestSuite() {
    InitializeReports();
    sqlite3_open(":memory:", &gSalesDb);
    std::string sql =
        "create table sales (id integer, region text, city text, year integer, month integer, product text, "
        "amount real, quantity integer, date text, time text); insert into sales values ";
    String rows;
    for (const TSalesRow& s : SalesRows()) {
      // Serves both texts of a row in turn. Each must fit in 255 characters, as snprintf cuts off
      // the rest and would leave broken SQL or XML.
      char buf[256];
      // All rows go into one insert statement; only row 0 has no comma before it. The names are
      // not escaped, which works because the generated texts hold no quotes or markup characters.
      snprintf(buf, sizeof buf, "%s(%d,'%s','%s',%d,%d,'%s',%s,%d,'%s','%s')", s.Id ? "," : "", s.Id,
               s.Region.c_str(), s.City.c_str(), s.Year, s.Month, s.Product.c_str(), s.Amount.c_str(), s.Quantity,
               s.Date.c_str(), s.Time.c_str());
      sql += buf;
      snprintf(buf, sizeof buf,
               "<R id=\"%d\" region=\"%s\" city=\"%s\" year=\"%d\" month=\"%d\" product=\"%s\" amount=\"%s\" "
               "quantity=\"%d\" date=\"%s\" time=\"%s\"/>",
               s.Id, s.Region.c_str(), s.City.c_str(), s.Year, s.Month, s.Product.c_str(), s.Amount.c_str(),
               s.Quantity, s.Date.c_str(), s.Time.c_str());
      rows += UTF8ToString(buf);
    }
    SQLiteExec(gSalesDb, sql);
    EmbeddedRows = new String(u"<rowdata>" + rows + u"</rowdata>");
    RegisterAdapterClass(u"sales", &TSalesAdapter::ClassInfo());
  }
  static void TearDownTestSuite() {
    // sqlite3_close refuses while statements are open, so datasets over this database have to be
    // gone by now.
    sqlite3_close(gSalesDb);
    gSalesDb = nullptr;
    delete EmbeddedRows;
    EmbeddedRows = nullptr;
  }
  void SetUp() override {
    Doc = std::make_unique<THtReportDocument>();
    El = static_cast<THtmlNode*>(Doc->AddChild(NodeClassOf<THtmlNode>()));
  }
  // A prepared processor: the metadata text (with its fields), the rows embedded
  // or, with a query, from the adapter.
  std::unique_ptr<TDatapacketProcessor> Prepared(const String& Meta, bool Embedded) {
    auto p = std::make_unique<TDatapacketProcessor>();
    // Without the embedded rows the packet has no rowdata, so Meta must then name an adapter in
    // its sql element.
    p->Parse(El, u"<datapacket>" + Meta + (Embedded ? *EmbeddedRows : String()) + u"</datapacket>");
    return p;
  }
  static inline String* EmbeddedRows = nullptr;
  std::unique_ptr<THtReportDocument> Doc;
  THtmlNode* El = nullptr;
};

// The embedded rows have lower-case attribute names, those from the adapter are read in upper
// case: "region" becomes "REGION".
String Names(bool Upper, const String& s) { return Upper ? AnsiUpperCase(s) : s; }

TEST_F(DatapacketSalesTest, GroupAndWholeTableTotalsEqualGroupBy) {
  const auto golden = Golden();
  for (bool embedded : {true, false}) {
    const bool up = !embedded;
    String meta = u"<metadata group=\"" + Names(up, u"region") + u"\" alltotals=\"true\"><sql order=\"" +
                  Names(up, u"region") + u"\"" + (embedded ? u"/>" : u" type=\"sales\">select * from sales</sql>") +
                  u"<fields><field name=\"" + Names(up, u"region") + u"\"/><field name=\"" + Names(up, u"amount") +
                  u"\" total=\"sum\" total2=\"min\" total3=\"max\"/><field name=\"" + Names(up, u"quantity") +
                  u"\" total=\"sum\" total2=\"avg\" total3=\"max\"/><field name=\"" + Names(up, u"product") +
                  u"\" total=\"count(distinct)\" total2=\"count(*)\"/></fields></metadata>";
    auto p = Prepared(meta, embedded);
    std::vector<std::string> totals;
    std::string region;
    for (THtNode* r : p->Rows->Children()) {
      const String& cls = r->GetAttribute(u"class");
      if (!cls.starts_with(u"total")) {
        // Total rows don't name their region, so the one of the last data row is remembered. This
        // relies on each group's totals following its rows.
        region = StringToUTF8(r->GetAttribute(Names(up, u"region")));
        continue;
      }
      const std::string line = StringToUTF8(r->GetAttribute(Names(up, u"amount")) + u"," +
                                            r->GetAttribute(Names(up, u"quantity")) + u"," +
                                            r->GetAttribute(Names(up, u"product")));
      const bool all = r->GetAttribute(u"type").empty();
      // The class gives the level: "total" is 1, "total2" is 2, and the third row of the whole
      // table is called "total_all". Keys come out as "group|north|2" or "all|3".
      const std::string level = cls == u"total" ? "1" : cls == u"total_all" ? "3" : StringToUTF8(cls.substr(5));
      const std::string key = all ? "all|" + level : "group|" + region + "|" + level;
      ASSERT_TRUE(golden.count(key)) << key;
      ExpectSameItems(line, golden.at(key), key + (embedded ? " embedded" : " adapter"));
      totals.push_back(key);
    }
    // Four regions with three levels each and three rows for the whole table: 4 * 3 + 3. Without
    // this count a table lacking totals would pass.
    EXPECT_EQ(totals.size(), 15u);
  }
}

TEST_F(DatapacketSalesTest, OrderFilterValuesAndFoldEqualSQL) {
  const auto golden = Golden();
  // A "^" before the name asks for descending order. The type decides how values compare, so
  // amounts are sorted as numbers and not as text.
  struct {
    const char16_t* Order;
    const char16_t* Field;
    const char16_t* Type;
    const char* Key;
  } orders[] = {
      {u"^amount", u"amount", u"float", "order|^amount"},
      {u"date", u"date", u"date", "order|date"},
      {u"product", u"product", u"", "order|product"},
  };
  for (auto& o : orders) {
    auto p = Prepared(u"<metadata><sql order=\"" + String(o.Order) + u"\"/><fields><field name=\"" + o.Field +
                          u"\" type=\"" + o.Type + u"\"/></fields></metadata>",
                      true);
    std::string every;
    Integer i = 0;
    for (THtNode* r : p->Rows->Children()) {
      // Every hundredth row is taken, from row 0 to row 4900, so 50 items stand for the order of
      // all 5000.
      if (i++ % 100) continue;
      String v = r->GetAttribute(o.Field);
      if (String(o.Field) == u"product") v = AnsiLowerCase(v);
      every += (every.empty() ? "" : ",") + StringToUTF8(v);
    }
    ExpectSameItems(every, golden.at(o.Key), o.Key);
  }
  {
    auto p = Prepared(
        u"<metadata><sql filter=\"quantity &gt; 25\"/><fields><field name=\"quantity\" total=\"count(*)\"/>"
        u"<field name=\"q3\" value=\"quantity * 3\" total=\"sum\"/></fields></metadata>",
        true);
    // The total row comes last. It holds the count of the filtered rows and the sum of the
    // computed field q3.
    THtNode* t = p->Rows->GetNode(p->Rows->Count() - 1);
    ExpectSameItems(StringToUTF8(t->GetAttribute(u"quantity") + u"," + t->GetAttribute(u"q3")),
                    golden.at("filter|quantity>25"), "filter");
  }
  {
    auto p = Prepared(
        u"<metadata><sql order=\"id\" maxcount=\"100\"/><fields><field name=\"id\" type=\"float\"/>"
        u"<field name=\"amount\" total=\"sum\"/></fields></metadata>",
        true);
    // 100 rows kept, one summary row for the rest and one total row. Ids start at 0, so the last
    // row kept has id 99 and the summary row is at index 100.
    ASSERT_EQ(p->Rows->Count(), 102);
    THtNode* s = p->Rows->GetNode(100);
    const std::string n = Split(golden.at("fold|100"), ',')[0];
    EXPECT_EQ(StringToUTF8(s->GetAttribute(u"id")), "...(" + n + ")");
    EXPECT_NEAR(ParseFloat(s->GetAttribute(u"amount")), strtod(Split(golden.at("fold|100"), ',')[1].c_str(), nullptr),
                0.0001);
    EXPECT_EQ(p->Rows->GetNode(99)->GetAttribute(u"id"), u"99");
  }
}

// The cross-tab rows' cells F<First>..F<First+Count-1> (absent ones 0) and FTOTAL
// against the golden line of the row's key; returns the number of data rows.
Integer CheckCrossRows(TDatapacketProcessor* p, const std::map<std::string, std::string>& golden,
                       const std::string& prefix, const String& keyAttr, Integer First, Integer Count) {
  // The caller compares this count with the number of keys it expects; a missing row would go
  // unnoticed in the loop.
  Integer rows = 0;
  for (THtNode* r : p->Rows->Children()) {
    if (r->GetAttribute(u"class").starts_with(u"total")) continue;
    std::string cells;
    for (Integer c = First; c < First + Count; ++c) {
      const String v = r->GetAttribute(u"F" + IntToStr(c));
      cells += (c > First ? "," : "") + StringToUTF8(v.empty() ? String(u"0") : v);
    }
    const std::string key = prefix + StringToUTF8(r->GetAttribute(keyAttr));
    // The golden value has the cells, separated by commas, before the semicolon and the row total
    // after it.
    const auto want = Split(golden.at(key), ';');
    ExpectSameItems(cells, want[0], key);
    ExpectSameItems(StringToUTF8(r->GetAttribute(u"FTOTAL")), want[1], key + " FTOTAL");
    ++rows;
  }
  return rows;
}

TEST_F(DatapacketSalesTest, CrossTabsEqualConditionalSums) {
  const auto golden = Golden();
  {
    // The range names the columns F1 to F12 after the month numbers. The query sorts by region
    // because a range cross-tab joins only neighbouring rows with equal keys.
    auto p = Prepared(
        u"<metadata transform=\"1-12\"><sql type=\"sales\">select region as k, month as field, sum(amount) as value "
        u"from sales group by region, month order by region, month</sql><fields><field name=\"K\"/>"
        u"<field name=\"*\" total=\"sum\"/></fields></metadata>",
        false);
    EXPECT_EQ(CheckCrossRows(p.get(), golden, "month|", u"K", 1, 12), 4);
  }
  {
    // Four regions times three years give the columns F0 to F11. The query needs no order here, as
    // a cross-tab over named fields sorts its rows itself.
    auto p = Prepared(
        u"<metadata transform=\"REGION,YEAR\"><sql type=\"sales\">select product as p, region, year, "
        u"sum(quantity) as value from sales group by product, region, year</sql><fields><field name=\"P\"/>"
        u"<field name=\"*\" total=\"sum\" totalcolumn=\"max\"/></fields></metadata>",
        false);
    std::string captions;
    // Leaves out the first field, the key P, and the last one, FTOTAL, so only the captions of the
    // crossed columns are compared.
    for (Integer i = 1; i < p->FieldCount() - 1; ++i)
      captions += (i > 1 ? "," : "") + StringToUTF8(p->FieldNode(i)->GetAttribute(u"caption"));
    EXPECT_EQ(captions, golden.at("regionyear|captions"));
    EXPECT_EQ(CheckCrossRows(p.get(), golden, "regionyear|", u"P", 0, 12), 5);
  }
}

}  // namespace
