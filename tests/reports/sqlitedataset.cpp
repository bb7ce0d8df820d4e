/*
 * Presents a SQLite query as a dataset that moves forward one row at a time. The constructor
 * prepares the statement, binds the parameters, declares the fields and opens; First and Next then
 * move through Step, and GetFieldValue reads straight from the statement's current row. No rows
 * are buffered, so a value must be read before the next move. The connection is borrowed and must
 * outlive the dataset.
 */
#include "sqlitedataset.h"

#include "core/datemask.h"
#include "rtl/datetime.h"

#include <algorithm>

VM_IMPLEMENT_CLASS(TSQLiteDataSet)
VM_IMPLEMENT_CLASS(TSQLiteAdapter)

namespace {

// Any type containing INT counts as an integer, as in BIGINT; the others must match exactly, so
// VARCHAR(20) becomes a string. Expressions have no declared type, arrive as null and are strings
// too.
TFieldType SQLiteColumnKind(const char* declared) {
  std::string t = declared ? declared : "";
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : t) c = char(toupper(static_cast<unsigned char>(c)));
  if (t.find("INT") != std::string::npos) return TFieldType::ftLargeint;
  if (t == "REAL" || t == "FLOAT" || t == "DOUBLE") return TFieldType::ftFloat;
  if (t == "DATE") return TFieldType::ftDate;
  if (t == "TIME") return TFieldType::ftTime;
  if (t == "DATETIME") return TFieldType::ftDateTime;
  if (t == "BLOB") return TFieldType::ftBlob;
  return TFieldType::ftString;
}

Variant SQLiteDateValue(const String& text, TFieldType kind) {
  // Minutes are nn in these masks, since mm stands for the month.
  if (kind == TFieldType::ftTime) return Variant(StrToDateTimeMask(text, u"hh:nn:ss"));
  if (kind == TFieldType::ftDate) return Variant(StrToDateTimeMask(text, u"yyyy-mm-dd"));
  return Variant(StrToDateTimeMask(text, u"yyyy-mm-dd hh:nn:ss"));
}

}  // namespace

void SQLiteExec(sqlite3* Db, const std::string& SQL) {
  char* err = nullptr;
  if (sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    String m = UTF8ToString(err ? err : "sqlite error");
    // The message is copied above before SQLite's buffer is released.
    sqlite3_free(err);
    throw EDatabaseError(m);
  }
}

TSQLiteDataSet::TSQLiteDataSet(sqlite3* Db, const String& SQL, const std::vector<Variant>& Params) : FDb(Db) {
  const UTF8String sql = StringToUTF8(SQL);
  if (sqlite3_prepare_v2(Db, sql.c_str(), int(sql.size()), &FStmt, nullptr) != SQLITE_OK)
    throw EDatabaseError(UTF8ToString(sqlite3_errmsg(Db)));
  for (size_t i = 0; i < Params.size(); ++i) {
    const UTF8String v = StringToUTF8(Params[i].AsString());
    // SQLite counts parameters from 1. SQLITE_TRANSIENT makes it copy the text, which is gone
    // after this round of the loop.
    sqlite3_bind_text(FStmt, int(i + 1), v.c_str(), int(v.size()), SQLITE_TRANSIENT);
  }
  const int n = sqlite3_column_count(FStmt);
  for (int c = 0; c < n; ++c) {
    FKinds.push_back(SQLiteColumnKind(sqlite3_column_decltype(FStmt, c)));
    AddField(UTF8ToString(sqlite3_column_name(FStmt, c)), FKinds.back());
  }
  // Comes last, because reaching the first row runs the statement, and that needs the parameters
  // and fields in place.
  Open();
}

TSQLiteDataSet::~TSQLiteDataSet() { sqlite3_finalize(FStmt); }

void TSQLiteDataSet::Step() {
  int rc = sqlite3_step(FStmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw EDatabaseError(UTF8ToString(sqlite3_errmsg(FDb)));
  FEof = rc == SQLITE_DONE;
  // Remembers the furthest row reached, so rewinding doesn't lower it: after three rows and a
  // First it is still 3.
  if (!FEof) FSeen = std::max(FSeen, FRecNo + 1);
}

void TSQLiteDataSet::First() {
  // A reset keeps the bound parameters, so the same query runs again.
  sqlite3_reset(FStmt);
  FRecNo = 0;
  FBof = true;
  // Stays true when the dataset is inactive; otherwise Step sets the real state.
  FEof = true;
  if (FActive) Step();
}

void TSQLiteDataSet::Next() {
  // Stepping a finished statement again would restart it from the first row.
  if (FEof) return;
  // Must precede Step, which derives the count of rows seen from the record number.
  ++FRecNo;
  FBof = false;
  Step();
}

// Chooses by the type stored in this row, not the declared one, since SQLite allows them to
// differ: a number in a date column comes back as a number. Past the end, or for a bad index, the
// result is null.
Variant TSQLiteDataSet::GetFieldValue(Integer Field) const {
  if (FEof || Field < 0 || Field >= FieldCount()) return NullVariant();
  switch (sqlite3_column_type(FStmt, Field)) {
    case SQLITE_NULL:
      return NullVariant();
    case SQLITE_INTEGER:
      return Variant(Int64(sqlite3_column_int64(FStmt, Field)));
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(FStmt, Field));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(FStmt, Field));
      return Variant::FromAnsi(AnsiString(p, p + sqlite3_column_bytes(FStmt, Field)));
    }
    default: {
      String t = UTF8ToString(reinterpret_cast<const char*>(sqlite3_column_text(FStmt, Field)));
      TFieldType k = FKinds[size_t(Field)];
      // Just text in a column declared as date, time or both is parsed; other text is returned
      // unchanged.
      bool dated = k == TFieldType::ftDate || k == TFieldType::ftTime || k == TFieldType::ftDateTime;
      return dated ? SQLiteDateValue(t, k) : Variant(t);
    }
  }
}

TDataSet* TSQLiteAdapter::CreateDataset(const String& SQL, const std::vector<Variant>& Params, TDataSet* D) {
  // The old dataset is not reused, so it goes before the new one is built, even if the new query
  // then fails.
  delete D;
  return new TSQLiteDataSet(Db, SQL, Params);
}
