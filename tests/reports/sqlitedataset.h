// A test-only dataset over SQLite: a forward cursor over the rows of a query
// (First runs the statement again). Column kinds come from the declared types
// (INTEGER, REAL, TEXT, DATE, TIME, DATETIME, BLOB); dates and times are stored as
// ISO texts and read back as date-times.
#pragma once

#include <sqlite3.h>

#include "dataset/dataset.h"
#include "reports/htsqladapter.h"

class TSQLiteDataSet : public TDataSet {
  VM_CLASS(TSQLiteDataSet, TDataSet)
 public:
  // Raises EDatabaseError with SQLite's message on a failing statement.
  TSQLiteDataSet(sqlite3* Db, const String& SQL, const std::vector<Variant>& Params);
  ~TSQLiteDataSet() override;

  void First() override;
  void Next() override;
  // The rows stepped over so far.
  Integer RecordCount() const override { return FSeen; }
  Variant GetFieldValue(Integer Field) const override;

 private:
  void Step();

  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
  std::vector<TFieldType> FKinds;
  Integer FSeen = 0;
};

// An adapter over one open database.
class TSQLiteAdapter : public THtSQLAdapter {
  VM_CLASS(TSQLiteAdapter, THtSQLAdapter)
 public:
  sqlite3* Db = nullptr;
  TDataSet* CreateDataset(const String& SQL, const std::vector<Variant>& Params, TDataSet* D) override;
};

// Runs statements separated by ";" (EDatabaseError on failure).
void SQLiteExec(sqlite3* Db, const std::string& SQL);
