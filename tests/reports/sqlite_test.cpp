/*
 * Checks the data packets an adapter over SQLite produces, using an in-memory database filled from
 * a golden SQL script. One test replays the queries of a golden text file and compares each listed
 * row field by field; the other covers field types, the column limit and an empty result. The
 * golden files have relative paths, so the tests must run from the source root.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/xmlnode.h"
#include "sqlitedataset.h"

namespace {

// A file that can't be opened gives an empty string, not an error, so the caller has to check for
// that.
std::string ReadGolden(const char* name) {
  std::ifstream f(std::string("tests/reports/golden/") + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Turns backslash t, n and r back into control characters; any other escaped character stands for
// itself, so a doubled backslash gives one. A lone backslash at the end is kept.
String UnescapeSqliteField(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      r += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      r += s[i];
    }
  }
  return UTF8ToString(r);
}

// Declared first in each test, so the connection closes after the adapter and packets are gone.
struct SQLiteDb {
  sqlite3* Db = nullptr;
  SQLiteDb() { sqlite3_open(":memory:", &Db); }
  ~SQLiteDb() { sqlite3_close(Db); }
};

// The rows the adapter writes for SQLite queries against those of `sqlite3 -json`
// (tools/golden/report_sqlite.py).
TEST(SQLiteDatasetTest, PacketRowsEqualTheCommandLineShell) {
  SQLiteDb db;
  SQLiteExec(db.Db, ReadGolden("sqlite_table.sql"));
  TSQLiteAdapter a;
  a.Db = db.Db;
  std::istringstream golden(ReadGolden("sqlite_rows.tsv"));
  ASSERT_FALSE(golden.str().empty()) << "run from the source root";
  std::string line;
  std::unique_ptr<THtXMLNode> packet;
  Integer row = 0;
  String query;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A line starting with Q and a tab opens a new query; the lines up to the next one are its
    // rows in order. The file must therefore begin with a query, or there would be no packet to
    // read.
    if (line.rfind("Q\t", 0) == 0) {
      query = UTF8ToString(line.substr(2));
      packet.reset(a.GetXML(query, {}));
      ASSERT_TRUE(packet);
      row = 0;
      continue;
    }
    THtNode* rows = packet->NodebyName(u"ROWDATA");
    ASSERT_LT(row, rows->Count()) << StringToUTF8(query);
    THtNode* r = rows->GetNode(row);
    String expected, actual;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) expected += UnescapeSqliteField(field) + u"\n";
    THtAttributes* at = r->Attributes();
    // ROW is the packet's own numbering from 0 and not part of the golden data, so it is left out
    // here and checked separately below.
    for (Integer i = 0; at && i < at->Count; ++i)
      if (at->GetName(i) != u"ROW") actual += at->GetName(i) + u"=" + at->GetValue(i) + u"\n";
    EXPECT_EQ(actual, expected) << StringToUTF8(query) << " row " << row;
    EXPECT_EQ(r->GetAttribute(u"ROW"), IntToStr(row));
    ++row;
  }
}

TEST(SQLiteDatasetTest, FieldsTypesAndTooManyColumns) {
  SQLiteDb db;
  SQLiteExec(db.Db, ReadGolden("sqlite_table.sql"));
  TSQLiteAdapter a;
  a.Db = db.Db;
  std::unique_ptr<THtXMLNode> p(a.GetXML(u"select * from t where id = ?", {Variant(u"3")}));
  String types;
  for (THtNode* f : p->FindNode(u"FIELDS")->Children()) types += f->GetAttribute(u"type") + u" ";
  EXPECT_EQ(types, u"integer integer float string date time datetime blob ");
  EXPECT_EQ(p->NodebyName(u"ROWDATA")->Count(), 1);
  String cols;
  // Builds c0 to c256, 257 columns, one more than the 256 that may be fetched.
  for (int i = 0; i < 257; ++i) cols += (i ? u", " : u"") + (u"c" + IntToStr(i)) + u" integer";
  SQLiteExec(db.Db, "create table wide (" + StringToUTF8(cols) + ");");
  EXPECT_THROW(a.GetXML(u"select * from wide", {}), ETooManyFields);
  // The limit counts the columns of the query, not of the table, so two columns of the wide table
  // still work.
  std::unique_ptr<THtXMLNode> ok(a.GetXML(u"select c0, c1 from wide", {}));
  EXPECT_EQ(ok->NodebyName(u"ROWDATA")->Count(), 0);
}

}  // namespace
