// The RTF processor over a large file: text-only and HTML runs, beside unrtf's text
// output of the same file in the same run (when unrtf is installed). The file is
// $RTF_BENCH_FILE (tools/check/rtf_speed.sh makes a 50 MB LibreOffice export), else
// the GPL text as formatted paragraphs repeated to 20 MB, written to a temporary
// file. One copy of the input is held; the processor reads it in place.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "benchinput.h"
#include "convert/rtf/rtfdocument.h"
#include "convert/rtf/rtfprocessor.h"

namespace {

class TRTFBenchDocument : public THtOfficeDocument {
 public:
  void Parse() override {}
};

std::string RTFBenchSynthetic() {
  std::ifstream f("/usr/share/common-licenses/GPL-3");
  std::string text((std::istreambuf_iterator<char>(f)), {});
  if (text.empty()) text = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n";
  std::string body;
  size_t start = 0;
  int n = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const bool plain = ++n % 3 != 0;
    body += (plain ? "\\pard\\plain\\f0\\fs24 " : "\\pard\\plain\\qj{\\b\\f1 ") + line +
            (plain ? " \\'e9\\u8220\\'93\\par\n" : "}\\par\n");
  }
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times;}{\\f1\\fswiss\\fcharset0 "
      "Arial;}}\n{\\colortbl;\\red255\\green0\\blue0;}\n";
  while (rtf.size() < (20u << 20)) rtf += body;
  return rtf + "}";
}

const TBenchInput& RTFBenchFile() {
  static const TBenchInput input("RTF_BENCH_FILE", "/tmp/rtf_bench_synthetic.rtf", [] {
    const std::string rtf = RTFBenchSynthetic();
    return TBytes(rtf.begin(), rtf.end());
  });
  return input;
}

void RunRTF(benchmark::State& state, const TBytes& ABytes, bool ATextOnly) {
  for (auto _ : state) {
    TRTFBenchDocument doc;
    doc.TextOnly = ATextOnly;
    TRTFProcessor p(ABytes, &doc);
    p.Process();
    p.EndParagraph();
    benchmark::DoNotOptimize(p.MainDestination->Paras.Count());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(ABytes.size()));
}

void BM_RTFTextOnly(benchmark::State& state) { RunRTF(state, RTFBenchFile().Bytes, true); }
BENCHMARK(BM_RTFTextOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RTFSpans(benchmark::State& state) { RunRTF(state, RTFBenchFile().Bytes, false); }
BENCHMARK(BM_RTFSpans)->Unit(benchmark::kMillisecond)->UseRealTime();


// Inputs that a rescanning tokenizer would turn quadratic.
TBytes RTFBenchPattern(const std::string& AHead, const std::string& AUnit, size_t ACount, const std::string& ATail) {
  std::string s = AHead;
  s.reserve(AHead.size() + AUnit.size() * ACount + ATail.size());
  for (size_t i = 0; i < ACount; ++i) s += AUnit;
  s += ATail;
  return TBytes(s.begin(), s.end());
}

void BM_RTFHexMegabyte(benchmark::State& state) {
  static const TBytes b = RTFBenchPattern("{\\rtf1\\ansi\\ansicpg1252 ", "\\'e9", 1 << 18, "}");
  RunRTF(state, b, true);
}
BENCHMARK(BM_RTFHexMegabyte)->Unit(benchmark::kMillisecond);

void BM_RTFOpenBraces(benchmark::State& state) {
  static const TBytes b = RTFBenchPattern("", "{", 100000, "x");
  RunRTF(state, b, true);
}
BENCHMARK(BM_RTFOpenBraces)->Unit(benchmark::kMillisecond);

void BM_RTFLineBreaks(benchmark::State& state) {
  static const TBytes b = RTFBenchPattern("{\\rtf1 a", "\r\n", 1 << 19, "b}");
  RunRTF(state, b, true);
}
BENCHMARK(BM_RTFLineBreaks)->Unit(benchmark::kMillisecond);

// A paragraph interrupted by many notes, comments, bookmarks and text boxes: the
// model's plain text keeps each paragraph's runs apart, so this stays linear.
void BM_RTFManyNotes(benchmark::State& state) {
  static const TBytes b = RTFBenchPattern(
      "{\\rtf1 ", "x{\\footnote\\pard n}y{\\*\\bkmkstart b}{\\*\\atnauthor A}{\\*\\annotation c}{\\shp{\\*\\shpinst{\\shptxt t}}}",
      50000, "\\par}");
  RunRTF(state, b, true);
}
BENCHMARK(BM_RTFManyNotes)->Unit(benchmark::kMillisecond);

// The whole document: parse, HTML with tables and lists, style sheet, styled HTML.
void RunRTFDocument(benchmark::State& state, const TBytes& ABytes) {
  for (auto _ : state) {
    TRTFDocument doc;
    doc.LoadFromBytes(ABytes);
    benchmark::DoNotOptimize(doc.GetStyledHTML().size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(ABytes.size()));
}

void BM_RTFStyledHTML(benchmark::State& state) { RunRTFDocument(state, RTFBenchFile().Bytes); }
BENCHMARK(BM_RTFStyledHTML)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document's plain text: parse and write.
void BM_RTFDocumentText(benchmark::State& state) {
  const TBytes& bytes = RTFBenchFile().Bytes;
  for (auto _ : state) {
    TRTFDocument doc;
    doc.TextOnly = true;
    doc.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(doc.GetText(THtTextCallback()).size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(bytes.size()));
}
BENCHMARK(BM_RTFDocumentText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Other converters' output of the same file, as child processes.
void RunTool(benchmark::State& state, const char* ATool, const std::string& ACommand) {
  if (system(("command -v " + std::string(ATool) + " > /dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("the tool is not installed");
    return;
  }
  // In the file's folder: unrtf writes the pictures it finds into the working one.
  const std::string& path = RTFBenchFile().Path;
  const std::string dir = path.substr(0, path.find_last_of('/') + 1);
  const std::string cmd = "cd '" + (dir.empty() ? std::string(".") : dir) + "' && " + ACommand + " '" + path +
                          "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(RTFBenchFile().Bytes.size()));
}
void BM_PandocHTML(benchmark::State& state) { RunTool(state, "pandoc", "pandoc -f rtf -t html"); }
BENCHMARK(BM_PandocHTML)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_UnrtfHTML(benchmark::State& state) { RunTool(state, "unrtf", "unrtf --html"); }
BENCHMARK(BM_UnrtfHTML)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_UnrtfText(benchmark::State& state) { RunTool(state, "unrtf", "unrtf --text"); }
BENCHMARK(BM_UnrtfText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Tables a layout with a scan per cell would make quadratic: 10,000 rows merged
// into the first, and one row of 100,000 cells with distinct edges.
void BM_RTFMergedRows(benchmark::State& state) {
  static const TBytes b = RTFBenchPattern("{\\rtf1 \\trowd\\cellx1500\\cellx3000\\intbl a\\cell b\\cell\\row",
                                          "\\trowd\\clvmrg\\cellx1500\\cellx3000\\intbl \\cell b\\cell\\row", 10000, "}");
  RunRTFDocument(state, b);
}
BENCHMARK(BM_RTFMergedRows)->Unit(benchmark::kMillisecond);

void BM_RTFWideRow(benchmark::State& state) {
  static const TBytes b = [] {
    std::string s = "{\\rtf1 \\trowd";
    for (int i = 1; i <= 100000; ++i) s += "\\cellx" + std::to_string(i * 45);
    s += "\\intbl ";
    for (int i = 0; i < 100000; ++i) s += "c\\cell ";
    s += "\\row}";
    return TBytes(s.begin(), s.end());
  }();
  RunRTFDocument(state, b);
}
BENCHMARK(BM_RTFWideRow)->Unit(benchmark::kMillisecond);

}  // namespace
