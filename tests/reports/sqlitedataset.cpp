#include "sqlitedataset.h"

#include "core/datemask.h"
#include "rtl/datetime.h"

VM_IMPLEMENT_CLASS(TSQLiteDataSet)
VM_IMPLEMENT_CLASS(TSQLiteAdapter)

namespace {

TFieldType SQLiteColumnKind(const char* declared) {
  std::string t = declared ? declared : "";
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
  if (kind == TFieldType::ftTime) return Variant(StrToDateTimeMask(text, u"hh:nn:ss"));
  if (kind == TFieldType::ftDate) return Variant(StrToDateTimeMask(text, u"yyyy-mm-dd"));
  return Variant(StrToDateTimeMask(text, u"yyyy-mm-dd hh:nn:ss"));
}

}  // namespace

void SQLiteExec(sqlite3* Db, const std::string& SQL) {
  char* err = nullptr;
  if (sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    String m = UTF8ToString(err ? err : "sqlite error");
    sqlite3_free(err);
    throw EDatabaseError(m);
  }
}

TSQLiteDataSet::TSQLiteDataSet(sqlite3* Db, const String& SQL, const std::vector<Variant>& Params) {
  const UTF8String sql = StringToUTF8(SQL);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(Db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK)
    throw EDatabaseError(UTF8ToString(sqlite3_errmsg(Db)));
  for (size_t i = 0; i < Params.size(); ++i) {
    const UTF8String v = StringToUTF8(Params[i].AsString());
    sqlite3_bind_text(st, int(i + 1), v.c_str(), int(v.size()), SQLITE_TRANSIENT);
  }
  const int n = sqlite3_column_count(st);
  std::vector<TFieldType> kinds;
  for (int c = 0; c < n; ++c) {
    kinds.push_back(SQLiteColumnKind(sqlite3_column_decltype(st, c)));
    AddField(UTF8ToString(sqlite3_column_name(st, c)), kinds.back());
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<Variant> row;
    row.reserve(size_t(n));
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
          row.push_back(NullVariant());
          break;
        case SQLITE_INTEGER:
          row.emplace_back(Int64(sqlite3_column_int64(st, c)));
          break;
        case SQLITE_FLOAT:
          row.emplace_back(sqlite3_column_double(st, c));
          break;
        case SQLITE_BLOB: {
          const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
          row.push_back(Variant::FromAnsi(AnsiString(p, p + sqlite3_column_bytes(st, c))));
          break;
        }
        default: {
          String t = UTF8ToString(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
          TFieldType k = kinds[size_t(c)];
          bool dated = k == TFieldType::ftDate || k == TFieldType::ftTime || k == TFieldType::ftDateTime;
          row.push_back(dated ? SQLiteDateValue(t, k) : Variant(t));
        }
      }
    }
    AppendRecord(std::move(row));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throw EDatabaseError(UTF8ToString(sqlite3_errmsg(Db)));
  Open();
}

TDataSet* TSQLiteAdapter::CreateDataset(const String& SQL, const std::vector<Variant>& Params, TDataSet* D) {
  delete D;
  return new TSQLiteDataSet(Db, SQL, Params);
}
