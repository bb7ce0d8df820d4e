// Tables through the Cairo back end: a 2,000-row by 12-column table of
// debian-reference text laid out at 1000 px, then its column passes timed
// (Prepare, UpdateMinMaxWidths, CalcTableColumns); the chromium counterpart, a
// forced layout of the same table, is bench/render/tables_chromium.py (run both in
// one session). UpdateGrid alone over 200 to 20,000 rows, unchanged and after a
// change, warm and after other work (cold caches: the two sizes compared at the
// same footing); a table's first grid at 2,000 and 20,000 rows, also timed in
// turn; parsing 20,000 rows without and with a tbody shows what making one
// costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cairodoc.h"
#include "render/elementmoves.h"
#include "render/tables/tableelement.h"
#include "vcl/graphics.h"

namespace {

// Words of debian-reference's ch02 text, markup left out.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> w = [] {
    std::ifstream f("/usr/share/debian-reference/ch02.en.html", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(f)), {});
    std::vector<std::string> r;
    std::string cur;
    bool inTag = false;
    for (char c : s) {
      if (c == '<') inTag = true;
      if (!inTag && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) {
        cur += c;
      } else if (!cur.empty()) {
        r.push_back(cur);
        cur.clear();
      }
      if (c == '>') inTag = false;
    }
    if (r.empty()) r.push_back("text");
    return r;
  }();
  return w;
}

// The table's page: Rows rows of Cols cells of 1 to 6 words each.
std::string TablePage(int Rows, int Cols = 12) {
  const auto& w = Words();
  std::string s = "<!DOCTYPE html><html><body><table id=t border=1><thead><tr>";
  for (int c = 0; c < Cols; ++c) s += "<th>column " + std::to_string(c) + "</th>";
  s += "</tr></thead>";
  size_t k = 0;
  for (int r = 0; r < Rows; ++r) {
    s += "<tr>";
    for (int c = 0; c < Cols; ++c) {
      s += "<td>";
      for (int n = 0; n <= (r + c) % 6; ++n) s += w[k++ % w.size()] + " ";
      s += "</td>";
    }
    s += "</tr>";
  }
  return s + "</table></body></html>";
}

TTableElement* FirstTable(THtDocument& D) {
  for (THtNode* n = &D; n; n = n->NextNode())
    if (n->Is<TTableElement>()) return static_cast<TTableElement*>(n);
  return nullptr;
}

void BM_TableColumnPasses(benchmark::State& State) {
  auto d = OpenOnCairo(TablePage(2000), "");
  d->CalcSize(1000, 800);
  TTableElement* t = FirstTable(*d);
  for (auto _ : State) {
    t->Prepare();
    t->UpdateMinMaxWidths();
    t->CalcTableColumns();
  }
  State.counters["inner"] = t->Box().InnerWidth;
}
BENCHMARK(BM_TableColumnPasses)->Unit(benchmark::kMillisecond);

// Column passes of a table of N columns whose rows hold cells spanning up to
// 1,024 columns from many starts: the passes visit only the spans that ask for a
// width, so twice the columns cost about twice the time, not four times.
void BM_WideSpannedColumnPasses(benchmark::State& State) {
  const int n = int(State.range(0));
  std::string s = "<!DOCTYPE html><html><body><table><tr>";
  for (int c = 0; c < n; ++c) s += "<td>c</td>";
  s += "</tr>";
  for (int r = 0; r < 40; ++r) {
    const int lead = (r * 37) % (n / 2), span = 2 + (r * 97) % 1023;
    s += "<tr><td colspan=" + std::to_string(lead) + ">a</td><td colspan=" + std::to_string(span) +
         ">spanning words of a row</td></tr>";
  }
  auto d = OpenOnCairo(s + "</table></body></html>", "");
  d->CalcSize(800, 600);
  TTableElement* t = FirstTable(*d);
  for (auto _ : State) {
    t->UpdateMinMaxWidths();
    t->CalcTableColumns();
  }
  State.counters["columns"] = t->ColCount;
}
BENCHMARK(BM_WideSpannedColumnPasses)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The whole layout of the same table, forced by a change of the view's width by
// one pixel (chromium's side, the same change in the page: tables_chromium.py).
void BM_TableLayout(benchmark::State& State) {
  const Integer w = Integer(State.range(0));
  auto d = OpenOnCairo(TablePage(2000), "");
  d->CalcSize(w, 768);
  Integer k = 0;
  for (auto _ : State) d->CalcSize(w - (k++ & 1), 768);
  State.counters["height"] = d->DocumentHeight;
}
BENCHMARK(BM_TableLayout)->Arg(1000)->Arg(800)->Unit(benchmark::kMillisecond);

// One 1024 x 768 screen of the laid-out table painted.
void BM_TableScreenDraw(benchmark::State& State) {
  auto d = OpenOnCairo(TablePage(2000), "");
  d->CalcSize(1024, 768);
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(1024, 768);
  const TRect all{0, 0, 1024, 768};
  for (auto _ : State) d->Draw(&b.Canvas(), all, all, 0, 0, 0);
}
BENCHMARK(BM_TableScreenDraw)->Unit(benchmark::kMillisecond);

// UpdateGrid over 200 to 20,000 rows of 12 cells, nothing changed between
// calls (as on every style pass): the cells per second show where what the check
// reads outgrows the caches.
void BM_UpdateGrid(benchmark::State& State) {
  auto d = OpenOnCairo(TablePage(int(State.range(0))), "");
  TTableElement* t = FirstTable(*d);
  for (auto _ : State) t->UpdateGrid();
  State.counters["cells"] = double(State.range(0)) * 12;
  State.SetItemsProcessed(State.iterations() * State.range(0) * 12);
}
BENCHMARK(BM_UpdateGrid)->Arg(200)->Arg(2000)->Arg(6000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// UpdateGrid after something happened, untimed, before each call: Args {rows,
// what, cold}. What: 0 nothing; 1 a child list changed elsewhere in the page (the
// rows are checked one by one); 2 one cell's colspan in the middle row set to 2
// and back to 1 in turn (the grid placed again, that row's cells moved); 3 a
// change that names no cell (the grid placed again from the kept records,
// which took every named change as it was made); 4 the middle row's sixth cell
// taken out and freed, and a new cell with a word put in its place (that row
// read again); 5 that cell taken out and freed, and put back at the next call,
// in turn (that row read again and the later rows' records moved); 6 the middle
// row taken out and freed, and a new row of 12 cells put in its place at the
// next call, in turn (the rows kept keep their records, the new one is read,
// the later rows take new numbers). Cold: a 64 MB
// walk of other memory before each call, as other work between two calls leaves
// the caches and address translations: repeated calls keep a small table in the
// core's caches, which a big one outgrows, so only this compares the two sizes
// at the same footing. The walk writes one byte a line: the core's own caches
// (many times over) and its address translations lose the table, but a shared
// last-level cache larger than the walk keeps it, so cold means cold in the
// core, not read from memory.
void BM_UpdateGridAfter(benchmark::State& State) {
  auto d = OpenOnCairo(TablePage(int(State.range(0))), "");
  TTableElement* t = FirstTable(*d);
  std::vector<char> other(State.range(2) ? size_t(64) << 20 : 0, 1);
  TTableCell* cell = t->Row(t->HeaderCount() + t->BodyCount() / 2)->Cells(5);
  bool wide = false;
  uint64_t sum = 0;
  for (auto _ : State) {
    State.PauseTiming();
    for (size_t i = 0; i < other.size(); i += 64) sum += uint64_t(other[i]++);
    if (State.range(1) == 1) d->BodyElement->DeleteChild(d->BodyElement->Add(d->CreateElement(u"b")));
    if (State.range(1) == 2) {
      wide = !wide;
      cell->SetAttribute(u"colspan", wide ? u"2" : u"1");
    }
    if (State.range(1) == 3) TTableCell::GridChanged();
    if (State.range(1) == 4) {
      TElement* row = t->Row(t->HeaderCount() + t->BodyCount() / 2);
      row->DeleteChild(row->GetChild(5));
      TElement* fresh = d->CreateElement(u"td");
      fresh->SetInnerHTML(u"word");
      row->InsertBefore(row->GetChild(5), fresh);
    }
    if (State.range(1) == 5) {
      TElement* row = t->Row(t->HeaderCount() + t->BodyCount() / 2);
      wide = !wide;
      if (wide) {
        row->DeleteChild(row->GetChild(5));
      } else {
        TElement* fresh = d->CreateElement(u"td");
        fresh->SetInnerHTML(u"word");
        row->InsertBefore(row->GetChild(5), fresh);
      }
    }
    if (State.range(1) == 6) {
      // A middle row taken out and freed, then a new row of 12 cells put in
      // its place, in turn.
      const Integer mid = t->BodyCount() / 2;
      TElement* next = t->Row(t->HeaderCount() + mid);
      wide = !wide;
      if (wide) {
        t->Body->Delete(mid);
        --t->RowCount;
        next->GetParent()->DeleteChild(next);
      } else {
        TElement* row = d->CreateElement(u"tr");
        for (int i = 0; i < 12; ++i) {
          TElement* fresh = d->CreateElement(u"td");
          fresh->SetInnerHTML(u"word");
          row->Add(fresh);
        }
        next->GetParent()->InsertBefore(next, row);
        t->Body->Insert(mid, row);
        ++t->RowCount;
      }
    }
    State.ResumeTiming();
    t->UpdateGrid();
  }
  benchmark::DoNotOptimize(sum);
  State.SetItemsProcessed(State.iterations() * State.range(0) * 12);
}
BENCHMARK(BM_UpdateGridAfter)
    ->ArgsProduct({{2000, 20000}, {0, 1, 2, 3, 4, 5, 6}, {0, 1}})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// The first grid of a table (nothing kept: every cell read), Args {rows,
// cold}: the parsed table's sections moved under a new table, untimed, then
// the new table's Prepare (its rows found, then the grid). Cold: a 64 MB walk
// of other memory before the grid, as in BM_UpdateGridAfter; warm: the cells
// as the last grid left them. FreeEarlier: each earlier (emptied) table is
// freed with the records of its grid, so that the new grid's records take
// room freed before instead of fresh pages; kept, every run keeps the records
// of 50 grids, and a large table's first touches of fresh pages (on some
// machines tens of microseconds a page) can outweigh the grid itself.
void UpdateGridFirst(benchmark::State& State, bool FreeEarlier) {
  auto d = OpenOnCairo(TablePage(int(State.range(0))), "");
  TTableElement* t = FirstTable(*d);
  std::vector<char> other(State.range(1) ? size_t(64) << 20 : 0, 1);
  uint64_t sum = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto* fresh = static_cast<TTableElement*>(d->CreateElement(u"table"));
    d->BodyElement->Add(fresh);
    std::vector<TElement*> sections;
    for (THtNode* n : t->Children())
      if (n->Is<TElement>()) sections.push_back(static_cast<TElement*>(n));
    AddAll(fresh, sections);
    if (FreeEarlier) d->BodyElement->DeleteChild(t);
    t = fresh;
    for (size_t i = 0; i < other.size(); i += 64) sum += uint64_t(other[i]++);
    State.ResumeTiming();
    t->Prepare();
  }
  if (t->ColCount != 12) State.SkipWithError("not the table's grid");
  benchmark::DoNotOptimize(sum);
  State.SetItemsProcessed(State.iterations() * State.range(0) * 12);
}
void BM_UpdateGridFirst(benchmark::State& State) { UpdateGridFirst(State, false); }
BENCHMARK(BM_UpdateGridFirst)->ArgsProduct({{2000, 20000}, {0, 1}})->Iterations(50)->Unit(benchmark::kMicrosecond);
void BM_UpdateGridFirstFreeEarlier(benchmark::State& State) { UpdateGridFirst(State, true); }
BENCHMARK(BM_UpdateGridFirstFreeEarlier)
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);

// The first grid of a 2,000-row and a 20,000-row table timed in turn, Args
// {cold}, as in BM_UpdateGridFirstFreeEarlier: both sizes meet the same state
// of the machine (on a shared machine, runs minutes apart can differ by half),
// so the ratio of the medians ("ratio") compares them fairly.
void BM_UpdateGridFirstTenfold(benchmark::State& State) {
  struct TSide {
    std::unique_ptr<THtDocument> Doc;
    TTableElement* Table;
    std::vector<double> Times;
  };
  TSide sides[2];
  for (int i = 0; i < 2; ++i) {
    sides[i].Doc = OpenOnCairo(TablePage(i ? 20000 : 2000), "");
    sides[i].Table = FirstTable(*sides[i].Doc);
  }
  std::vector<char> other(State.range(0) ? size_t(64) << 20 : 0, 1);
  uint64_t sum = 0;
  Integer turn = 0;
  for (auto _ : State) {
    for (int j = 0; j < 2; ++j) {
      TSide& side = sides[(turn + j) & 1];
      auto* fresh = static_cast<TTableElement*>(side.Doc->CreateElement(u"table"));
      side.Doc->BodyElement->Add(fresh);
      std::vector<TElement*> sections;
      for (THtNode* n : side.Table->Children())
        if (n->Is<TElement>()) sections.push_back(static_cast<TElement*>(n));
      AddAll(fresh, sections);
      side.Doc->BodyElement->DeleteChild(side.Table);
      side.Table = fresh;
      for (size_t i = 0; i < other.size(); i += 64) sum += uint64_t(other[i]++);
      const auto start = std::chrono::steady_clock::now();
      fresh->Prepare();
      side.Times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    ++turn;
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double small = median(sides[0].Times), large = median(sides[1].Times);
  State.counters["small_us"] = small;
  State.counters["large_us"] = large;
  State.counters["ratio"] = small > 0 ? large / small : 0;
  if (sides[1].Table->ColCount != 12) State.SkipWithError("not the table's grid");
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UpdateGridFirstTenfold)->Arg(0)->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond);

// The first style pass of 10,000 and 20,000 rows written straight under the
// table (the table makes a tbody and moves them under it: linear, so twice the
// rows take about twice the time) and of 20,000 rows in a tbody.
void BM_ParseRowsWithoutBody(benchmark::State& State) {
  std::string page = TablePage(int(State.range(1)));
  if (State.range(0)) {
    page.insert(page.find("</thead>") + 8, "<tbody>");
    page.insert(page.rfind("</table>"), "</tbody>");
  }
  for (auto _ : State) OpenOnCairo(page, "");
}
BENCHMARK(BM_ParseRowsWithoutBody)
    ->Args({0, 10000})
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond);

// Sorting 10,000 rows of 8 cells by a column of words and laying the page out
// again; each run flips the direction, so every sort reorders every row.
void BM_SortTable(benchmark::State& State) {
  auto d = OpenOnCairo(TablePage(10000, 8), "");
  d->CalcSize(1000, 768);
  TTableElement* t = FirstTable(*d);
  for (auto _ : State) {
    t->Sort(1);
    d->CalcSize(1000, 768);
  }
  State.counters["rows"] = t->BodyCount();
}
BENCHMARK(BM_SortTable)->Unit(benchmark::kMillisecond);

// The same table as tab-separated text.
void BM_TableAsCSV(benchmark::State& State) {
  auto d = OpenOnCairo(TablePage(10000, 8), "");
  d->CalcSize(1000, 768);
  TTableElement* t = FirstTable(*d);
  size_t chars = 0;
  for (auto _ : State) chars = t->AsCSV().size();
  State.counters["chars"] = double(chars);
}
BENCHMARK(BM_TableAsCSV)->Unit(benchmark::kMillisecond);

}  // namespace
