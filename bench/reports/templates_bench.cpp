// The text template over a datapacket of 100,000 rows (a row section of ten
// placeholders), and the datapacket writer over 100,000 rows of 20 columns from
// SQLite (bench/reports/big_table.sql). tools/check/report_bench.py runs pystache
// and sqlite3 -json on the same jobs beside these.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "core/core_init.h"
#include "core/xmlnode.h"
#include "reports/httemplate.h"
#include "sqlitedataset.h"

namespace {

// Row i has F0..F9 = "v<i>_<k>" (the check script builds the same dicts).
THtXMLNode* RowsPacket() {
  static THtXMLNode* packet = [] {
    auto* p = new THtXMLNode(u"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>");
    THtXMLNode* rows = p->NodebyName(u"ROWDATA");
    for (Integer i = 0; i < 100000; ++i) {
      auto* r = rows->AddNode(new THtXMLNode(u"R", String(), nullptr));
      for (Integer k = 0; k < 10; ++k) r->SetAttr(u"F" + IntToStr(k), u"v" + IntToStr(i) + u"_" + IntToStr(k));
    }
    return p;
  }();
  return packet;
}

const char16_t* kRowTemplate =
    u"<table>{{#rows}}<tr><td>{{F0}}</td><td>{{F1}}</td><td>{{F2}}</td><td>{{F3}}</td><td>{{F4}}</td>"
    u"<td>{{F5}}</td><td>{{F6}}</td><td>{{F7}}</td><td>{{F8}}</td><td>{{F9}}</td></tr>{{/rows}}</table>";

void BM_RenderRowSection100k(benchmark::State& state) {
  InitializeCore();
  THtXMLNode* packet = RowsPacket();
  THtTemplate t(kRowTemplate);
  t.SetVariable(u"rows", packet);
  size_t size = 0;
  for (auto _ : state) size = t.Render().size();
  state.counters["chars"] = double(size);
}
BENCHMARK(BM_RenderRowSection100k)->Unit(benchmark::kMillisecond);

sqlite3* BigTable() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    sqlite3_open(":memory:", &d);
    std::ifstream f("bench/reports/big_table.sql");
    std::stringstream s;
    s << f.rdbuf();
    SQLiteExec(d, s.str());
    return d;
  }();
  return db;
}

// The dataset alone (every row stepped and every value read), the part of the
// packet's time that is not the writer's.
void BM_SQLiteDataset100kx20(benchmark::State& state) {
  InitializeCore();
  sqlite3* db = BigTable();
  for (auto _ : state) {
    TSQLiteDataSet d(db, u"select * from big", {});
    for (; !d.Eof(); d.Next())
      for (Integer i = 0; i < d.FieldCount(); ++i) benchmark::DoNotOptimize(d.GetFieldValue(i));
  }
}
BENCHMARK(BM_SQLiteDataset100kx20)->Unit(benchmark::kMillisecond);

void BM_GetXMLSQLite100kx20(benchmark::State& state) {
  InitializeCore();
  TSQLiteAdapter a;
  a.Db = BigTable();
  Integer rows = 0;
  for (auto _ : state) {
    std::unique_ptr<THtXMLNode> x(a.GetXML(u"select * from big", {}));
    rows = x->NodebyName(u"ROWDATA")->Count();
    state.PauseTiming();
    x.reset();
    state.ResumeTiming();
  }
  struct rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["rows"] = rows;
  state.counters["peak_rss_mb"] = double(ru.ru_maxrss) / 1024;
}
BENCHMARK(BM_GetXMLSQLite100kx20)->Unit(benchmark::kMillisecond);

}  // namespace
