// The Markdown and CSV documents over large files, beside markdown_py, pandoc and a
// python3 csv script (tools/check/csv_python.py) over the same files in the same run,
// and over inputs that a rescanning parser would make quadratic.
//
// The Markdown file is $MD_BENCH_FILE, else the Markdown files of /usr/share/doc
// joined and repeated to 10 MB; the CSV file is $CSV_BENCH_FILE, else 100 MB of
// script-made rows. Both are written to /tmp for the tools.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/mdparser.h"
#include "convert/textdocuments.h"

namespace {

// Keeps the path that child processes open together with the bytes parsed in this process, so both
// sides work on the same content.
struct TTextBenchFile {
  std::string Path;
  TBytes Bytes;
};

// A path in the environment variable wins, and AMake is then not called and nothing is written.
// Otherwise the made text goes both to ADefaultPath and into Bytes.
TTextBenchFile LoadOrMakeTextBench(const char* AEnv, const std::string& ADefaultPath, std::string (*AMake)()) {
  TTextBenchFile f;
  if (const char* p = getenv(AEnv)) {
    f.Path = p;
    std::ifstream in(f.Path, std::ios::binary);
    f.Bytes.assign(std::istreambuf_iterator<char>(in), {});
    return f;
  }
  const std::string s = AMake();
  f.Path = ADefaultPath;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a tool can open it.
  std::ofstream(f.Path, std::ios::binary).write(s.data(), std::streamsize(s.size()));
  f.Bytes.assign(s.begin(), s.end());
  return f;
}

std::string MakeMarkdownBench() {
  std::string docs;
  // zcat -f passes uncompressed files through unchanged, so plain and gzipped documents can go
  // through one command.
  if (FILE* p = popen("find /usr/share/doc \\( -name '*.md' -o -name '*.md.gz' \\) -exec zcat -f {} + 2>/dev/null", "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) docs.append(buf, n);
    pclose(p);
  }
  // Covers both a failed popen and a machine without such files; an empty docs would give the loop
  // below nothing to grow with.
  if (docs.empty()) docs = "# Title\n\nSome *text* with `code` and a [link](http://a).\n\n* item\n* item\n\n";
  // The blank line ends the last paragraph of one copy, so it does not run into the first line of
  // the next.
  docs += "\n\n";
  std::string s;
  while (s.size() < (10u << 20)) s += docs;
  // Cuts just after the last newline at or before the 10 MB offset, so neither a line nor a UTF-8
  // sequence is split. A newline at offset 10,485,700 leaves 10,485,701 bytes.
  s.resize(s.rfind('\n', 10u << 20) + 1);
  return s;
}

std::string MakeCSVBench() {
  // Both rows have eight fields and between them cover a quoted comma, doubled quotes, an empty
  // field, UTF-8 text and characters that HTML has to escape.
  const std::string rows =
      "1,plain text,\"quoted, with comma\",3.14,\"say \"\"hi\"\"\",2024-01-01,\xC3\xA9t\xC3\xA9,<tag>&amp\n"
      "2,another row,,42,\"x\",1999-12-31,caf\xC3\xA9,last field here\n";
  std::string s;
  s.reserve(100u << 20);
  while (s.size() < (100u << 20)) s += rows;
  return s;
}

const TTextBenchFile& MarkdownBenchFile() {
  static const TTextBenchFile f = LoadOrMakeTextBench("MD_BENCH_FILE", "/tmp/textformats_bench.md", MakeMarkdownBench);
  return f;
}

const TTextBenchFile& CSVBenchFile() {
  static const TTextBenchFile f = LoadOrMakeTextBench("CSV_BENCH_FILE", "/tmp/textformats_bench.csv", MakeCSVBench);
  return f;
}

// TDoc needs a default constructor, LoadFromBytes and GetStyledHTML. A new document is made for
// each iteration, so its construction and destruction are part of the time.
template <class TDoc>
void RunTextDocument(benchmark::State& state, const TBytes& ABytes) {
  for (auto _ : state) {
    TDoc d;
    d.LoadFromBytes(ABytes);
    benchmark::DoNotOptimize(d.GetStyledHTML().size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(ABytes.size()));
}

void BM_MarkdownDocument(benchmark::State& state) {
  RunTextDocument<TMarkDownDocument>(state, MarkdownBenchFile().Bytes);
}
BENCHMARK(BM_MarkdownDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CSVDocument(benchmark::State& state) { RunTextDocument<TCSVDocument>(state, CSVBenchFile().Bytes); }
BENCHMARK(BM_CSVDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// Other programs over the same file, as child processes.
void RunTextTool(benchmark::State& state, const char* ATool, const std::string& ACommand, const TTextBenchFile& AFile) {
  // The exit status of the timed command is ignored, so without this check the quick failure of a
  // missing tool would be reported as its speed.
  if (system(("command -v " + std::string(ATool) + " > /dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("the tool is not installed");
    return;
  }
  const std::string cmd = ACommand + " '" + AFile.Path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(AFile.Bytes.size()));
}

void BM_MarkdownPy(benchmark::State& state) {
  RunTextTool(state, "markdown_py", "markdown_py -x tables -x fenced_code", MarkdownBenchFile());
}
BENCHMARK(BM_MarkdownPy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PandocGFM(benchmark::State& state) {
  RunTextTool(state, "pandoc", "pandoc -f gfm -t html", MarkdownBenchFile());
}
BENCHMARK(BM_PandocGFM)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PythonCSV(benchmark::State& state) {
  // The script path is relative, so the benchmark has to be started from the folder that contains
  // tools/.
  RunTextTool(state, "python3", "/usr/bin/python3 tools/check/csv_python.py html", CSVBenchFile());
}
BENCHMARK(BM_PythonCSV)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Inputs that would turn a rescanning parser quadratic.
String RepeatForTextBench(const String& AHead, const String& AUnit, size_t ACount) {
  String s = AHead;
  s.reserve(AHead.size() + AUnit.size() * ACount);
  for (size_t i = 0; i < ACount; ++i) s += AUnit;
  return s;
}

// Drives the parser directly, without a document around it, so the time covers parsing and
// rendering alone.
void RunMarkdownText(benchmark::State& state, const String& AText) {
  for (auto _ : state) {
    TMDParser p(AText);
    p.Render();
    benchmark::DoNotOptimize(p.OutStream->TotalLength());
  }
  // A String character takes two bytes: 100,000 units of 11 characters count as 2,200,000 bytes.
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(AText.size()) * 2);
}

void BM_MarkdownLongParagraph(benchmark::State& state) {
  static const String s = RepeatForTextBench(u"", u"some words\n", 100000);
  RunMarkdownText(state, s);
}
BENCHMARK(BM_MarkdownLongParagraph)->Unit(benchmark::kMillisecond);

void BM_MarkdownUnclosed(benchmark::State& state) {
  // No ], > or ; occurs anywhere in the text, so a search for the closer from every opener would
  // run to the end: 100,000 units over 600,000 characters.
  static const String s = RepeatForTextBench(u"", u"[`<&a ", 100000);
  RunMarkdownText(state, s);
}
BENCHMARK(BM_MarkdownUnclosed)->Unit(benchmark::kMillisecond);

void BM_MarkdownOpenBrackets(benchmark::State& state) {
  // The one ] can pair with only a single bracket, which leaves 199,999 open, and then come
  // 200,000 ampersands with no semicolon to end them.
  static const String s = RepeatForTextBench(u"", u"[", 200000) + u"]" + RepeatForTextBench(u"", u"&", 200000);
  RunMarkdownText(state, s);
}
BENCHMARK(BM_MarkdownOpenBrackets)->Unit(benchmark::kMillisecond);

void BM_MarkdownQuoteMarkers(benchmark::State& state) {
  // Each > opens one more quote level, so the first line nests 100,000 deep and the second has to
  // be matched against all those levels, this time with a space after each marker.
  static const String s = RepeatForTextBench(u"", u">", 100000) + u" x\n" + RepeatForTextBench(u"", u"> ", 100000);
  RunMarkdownText(state, s);
}
BENCHMARK(BM_MarkdownQuoteMarkers)->Unit(benchmark::kMillisecond);

void BM_MarkdownWideTable(benchmark::State& state) {
  // The header, the delimiter row and the data row must have the same number of cells, here
  // 100,000 each; "---:" aligns a column to the right.
  static const String s = RepeatForTextBench(u"|", u"c|", 100000) + u"\n" + RepeatForTextBench(u"|", u"---:|", 100000) +
                          u"\n" + RepeatForTextBench(u"|", u"d|", 100000);
  RunMarkdownText(state, s);
}
BENCHMARK(BM_MarkdownWideTable)->Unit(benchmark::kMillisecond);

void BM_MarkdownManyReferences(benchmark::State& state) {
  static const String s = [] {
    String t;
    // All definitions come before the uses. Finding each label by walking a list would take about
    // 20,000 * 20,000 / 2 = 200 million comparisons.
    for (Integer i = 0; i < 20000; ++i) t += u"[k" + IntToStr(i) + u"]: http://x/" + IntToStr(i) + u"\n";
    for (Integer i = 0; i < 20000; ++i) t += u"see [k" + IntToStr(i) + u"] ";
    return t;
  }();
  RunMarkdownText(state, s);
}
BENCHMARK(BM_MarkdownManyReferences)->Unit(benchmark::kMillisecond);

void BM_CSVOneLongLine(benchmark::State& state) {
  static const TBytes b = [] {
    // There is no newline, so the 20 MB form one line. Each unit adds four quotes to the single
    // one at the start, so their number stays odd and the quoting never balances.
    std::string s = "\"never closed,";
    while (s.size() < (20u << 20)) s += "field,\"q\"\"x\",";
    return TBytes(s.begin(), s.end());
  }();
  RunTextDocument<TCSVDocument>(state, b);
}
BENCHMARK(BM_CSVOneLongLine)->Unit(benchmark::kMillisecond);

}  // namespace
