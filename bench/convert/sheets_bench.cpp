// The XLSX reader over a 100,000 x 10 sheet: the HTML that officeprobe --html
// writes, and text-only reading, beside openpyxl reading every value of the same
// file (read-only mode) in the same run. The file is $XLSX_BENCH_FILE
// (tools/check/sheets_speed.sh writes one with openpyxl), else a synthetic
// package of numbers and shared strings; two synthetic sizes four times apart show
// the reading stays linear. Peak resident memory is reported beside the times.
// The binary reader runs the same way over $XLS_BENCH_FILE (a 65,000-row
// workbook LibreOffice saved, from the same script) beside xlrd reading every
// value, else over a synthetic record stream.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "benchinput.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "rtl/streams.h"
#include "sheets/exceldocument.h"
#include "sheets/sheets_init.h"
#include "sheets/xlsxdocument.h"
#include "tests/zip/textpackage.h"

namespace {

TBytes XLSXBenchSynthetic(int ARows) {
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  // A row with a six-digit number takes about 377 bytes, so 400 per row lets the string grow to
  // 100,000 rows without being copied.
  sheet.reserve(size_t(ARows) * 400);
  for (int r = 1; r <= ARows; ++r) {
    const std::string rs = std::to_string(r);
    sheet += "<row r=\"" + rs + "\">";
    for (int c = 0; c < 10; ++c) {
      const std::string ref = std::string(1, char('A' + c)) + rs;
      // The index (r + c) % 500 stays within the 500 entries of the sst part: row 499, column C
      // gives 501 % 500 = 1, the string "text 1". A number cell in row 12, column D becomes
      // 123.21.
      if (c % 3 == 2)
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((r + c) % 500) + "</v></c>";
      else
        sheet += "<c r=\"" + ref + "\"><v>" + std::to_string(r * 10 + c) + "." + std::to_string(c * 7) + "</v></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string sst = "<sst uniqueCount=\"500\">";
  for (int i = 0; i < 500; ++i) sst += "<si><t>text " + std::to_string(i) + "</t></si>";
  sst += "</sst>";
  const std::string workbook =
      "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"Data\" r:id=\"rId1\"/></sheets></workbook>";
  // The sheet's r:id, the Relationship Id and the Target taken relative to xl/ lead from the
  // workbook to the sheet part. Change one of them and the part name below has to follow.
  const std::string rels =
      "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
  // The pairs hold references, which spares a copy of the large sheet text, so the four strings
  // must stay alive until TextPackage returns.
  const std::pair<const char16_t*, const std::string&> parts[] = {{u"xl/workbook.xml", workbook},
                                                                   {u"xl/_rels/workbook.xml.rels", rels},
                                                                   {u"xl/sharedStrings.xml", sst},
                                                                   {u"xl/worksheets/sheet1.xml", sheet}};
  return TextPackage(parts);
}

// The three initializers run once, before the input is built, because they share the static's
// initialization. A benchmark that parses other bytes still has to call this first.
const TBenchInput& XLSXBenchFile() {
  static const TBenchInput input = [] {
    InitializeCSS();
    InitializeFonts();
    InitializeSheetReaders();
    return TBenchInput("XLSX_BENCH_FILE", "/tmp/xlsx_bench_synthetic.xlsx", [] { return XLSXBenchSynthetic(100000); });
  }();
  return input;
}

// On Linux ru_maxrss is in kilobytes, hence the division. It is a high-water mark: for this
// process it never falls between benchmarks, and for children it is the largest one waited for so
// far, not their sum.
double PeakMB(int Who) {
  rusage u{};
  getrusage(Who, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void RunXLSX(benchmark::State& state, const TBytes& ABytes, bool ATextOnly) {
  RunBenchDocument<TXLSXDocument>(state, ABytes, ATextOnly, [](TXLSXDocument& d) { return d.GetHTML(); });
  state.counters["peak_MB"] = PeakMB(RUSAGE_SELF);
}

// openpyxl first, so that its child's peak is not mixed with ours.
void BM_XLSXOpenpyxlReadOnly(benchmark::State& state) {
  if (system("/usr/bin/python3 -c 'import openpyxl' > /dev/null 2>&1") != 0) {
    state.SkipWithError("python3-openpyxl is not installed");
    return;
  }
  // The path reaches the script as sys.argv[1]. Read-only mode yields rows lazily, so the sum over
  // all values is what forces the cells to be parsed.
  const std::string cmd =
      "/usr/bin/python3 -c \"import openpyxl,sys\n"
      "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
      "n = sum(1 for ws in wb.worksheets for row in ws.iter_rows(values_only=True) for v in row)\n\" '" +
      XLSXBenchFile().Path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(XLSXBenchFile().Bytes.size()));
  state.counters["peak_MB"] = PeakMB(RUSAGE_CHILDREN);
}
// Real time is used because the work happens in a child process, which this process's CPU time
// would leave out.
BENCHMARK(BM_XLSXOpenpyxlReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_XLSXHTML(benchmark::State& state) { RunXLSX(state, XLSXBenchFile().Bytes, false); }
BENCHMARK(BM_XLSXHTML)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XLSXText(benchmark::State& state) { RunXLSX(state, XLSXBenchFile().Bytes, true); }
BENCHMARK(BM_XLSXText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XLSXSyntheticHTML(benchmark::State& state) {
  // Called only for its initializers; the returned input is not used here.
  XLSXBenchFile();
  RunXLSX(state, XLSXBenchSynthetic(int(state.range(0))), false);
}
// With linear reading the second size takes about four times as long and the bytes per second stay
// level.
BENCHMARK(BM_XLSXSyntheticHTML)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A bare record stream of ARows x 10 cells: RK numbers and shared strings.
TBytes XLSBenchSynthetic(int ARows) {
  TBytes b;
  // Appends the low N bytes of V, lowest first: w(0x0809, 2) adds 09 then 08.
  auto w = [&](uint32_t V, int N) {
    for (int i = 0; i < N; ++i) b.push_back(uint8_t(V >> (8 * i)));
  };
  // Writes a record's header. The w calls that follow must add up to exactly Len bytes, or the
  // next header would be read from the wrong place.
  auto rec = [&](uint16_t Id, uint16_t Len) { w(Id, 2), w(Len, 2); };
  rec(0x0809, 8), w(0x0600, 2), w(0x0010, 2), w(0, 4);
  std::string sst;
  for (int i = 0; i < 500; ++i) {
    const std::string t = "text " + std::to_string(i);
    // Each string is a length byte, two zero bytes and its characters. One byte is enough for the
    // length, as the longest text, "text 499", has 8.
    sst += char(t.size()), sst += '\0', sst += '\0', sst += t;
  }
  // The 8 covers the two counts of 500. The strings take 5,390 bytes, so the length of 5,398 fits
  // the 16-bit field; many more strings would not.
  rec(0x00FC, uint16_t(8 + sst.size())), w(500, 4), w(500, 4);
  b.insert(b.end(), sst.begin(), sst.end());
  for (int r = 0; r < ARows; ++r) {
    // The row number is written in two bytes, so ARows must not exceed 65,536.
    rec(0x0208, 16), w(uint32_t(r), 2), w(0, 2), w(10, 2), w(255, 2), w(0, 8);
    for (int c = 0; c < 10; ++c) {
      if (c % 3 == 2) {
        rec(0x00FD, 10), w(uint32_t(r), 2), w(uint32_t(c), 2), w(0, 2), w(uint32_t((r + c) % 500), 4);
      } else {
        // An RK integer sits above two flag bits, and the 2 marks it as an integer: row 3, column
        // 4 gives 34, stored as 34 << 2 | 2 = 138.
        rec(0x027E, 10), w(uint32_t(r), 2), w(uint32_t(c), 2), w(0, 2), w(uint32_t(r * 10 + c) << 2 | 2, 4);
      }
    }
  }
  rec(0x000A, 0);
  return b;
}

struct TXLSBenchInput {
  std::string Path;
  TBytes Bytes;
  TXLSBenchInput() {
    InitializeCSS();
    InitializeFonts();
    InitializeSheetReaders();
    if (!ReadBenchFile("XLS_BENCH_FILE", Path, Bytes)) Bytes = XLSBenchSynthetic(65000);
  }
};

const TXLSBenchInput& XLSBenchFile() {
  static const TXLSBenchInput input;
  return input;
}

void BM_XLSXlrd(benchmark::State& state) {
  // The synthetic stream exists only in memory, so without a file path there is nothing to hand to
  // xlrd. Testing Path first also avoids starting python for that case.
  if (XLSBenchFile().Path.empty() || system("/usr/bin/python3 -c 'import xlrd' > /dev/null 2>&1") != 0) {
    state.SkipWithError("needs XLS_BENCH_FILE and python3-xlrd");
    return;
  }
  const std::string cmd =
      "/usr/bin/python3 -c \"import xlrd,sys\n"
      "wb = xlrd.open_workbook(sys.argv[1])\n"
      "n = sum(1 for s in wb.sheets() for r in range(s.nrows) for v in s.row_values(r))\n\" '" +
      XLSBenchFile().Path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(XLSBenchFile().Bytes.size()));
  state.counters["peak_MB"] = PeakMB(RUSAGE_CHILDREN);
}
BENCHMARK(BM_XLSXlrd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_XLSHTML(benchmark::State& state) {
  const TBytes& bytes = XLSBenchFile().Bytes;
  for (auto _ : state) {
    TExcelDocument doc;
    doc.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(doc.GetStyledHTML().size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(bytes.size()));
  state.counters["peak_MB"] = PeakMB(RUSAGE_SELF);
}
BENCHMARK(BM_XLSHTML)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
