// A test-only dataset over SQLite: the rows of a query, read into memory. Column
// kinds come from the declared types (INTEGER, REAL, TEXT, DATE, TIME, DATETIME,
// BLOB); dates and times are stored as ISO texts and read back as date-times.
#pragma once

#include <sqlite3.h>

#include "dataset/dataset.h"
#include "reports/htsqladapter.h"

class TSQLiteDataSet : public TMemDataSet {
  VM_CLASS(TSQLiteDataSet, TMemDataSet)
 public:
  // Raises EDatabaseError with SQLite's message on a failing statement.
  TSQLiteDataSet(sqlite3* Db, const String& SQL, const std::vector<Variant>& Params);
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
