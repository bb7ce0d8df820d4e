// The DOCX reader over a long document: text-only reading and the styled HTML,
// beside pandoc's plain and HTML output of the same file in the same run. The
// file is $DOCX_BENCH_FILE (tools/check/docx_speed.sh makes a 300-page python-docx
// document), else a synthetic package of the GPL text's paragraphs. The synthetic
// sizes show the reading stays linear in the number of paragraphs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "benchinput.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "pdf/readers_init.h"
#include "rtl/streams.h"
#include "tests/zip/textpackage.h"
#include "word/docxdocument.h"
#include "word/word_init.h"

namespace {

// Paragraphs of formatted runs, a table every 50 paragraphs.
TBytes DOCXBenchSynthetic(int AParagraphs) {
  std::ifstream f("/usr/share/common-licenses/GPL-3");
  std::string text((std::istreambuf_iterator<char>(f)), {});
  if (text.empty()) text = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n";
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  size_t at = 0;
  for (int i = 0; i < AParagraphs; ++i) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos || end == at) end = std::min(text.size(), at + 60);
    std::string line = text.substr(at, end - at);
    at = end + 1 >= text.size() ? 0 : end + 1;
    for (size_t k; (k = line.find('&')) != std::string::npos;) line.replace(k, 1, "and");
    for (size_t k; (k = line.find('<')) != std::string::npos;) line.replace(k, 1, "(");
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + line +
           " </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold words</w:t></w:r></w:p>";
    if (i % 50 == 49)
      xml += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r>"
             "</w:p></w:tc></w:tr></w:tbl>";
  }
  xml += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
  return TextPackage(std::map<std::string, std::string>{{"word/document.xml", xml}});
}

const TBenchInput& DOCXBenchFile() {
  static const TBenchInput input = [] {
    InitializeCSS();
    InitializeFonts();
    InitializeWordReaders();
    return TBenchInput("DOCX_BENCH_FILE", "/tmp/docx_bench_synthetic.docx", [] { return DOCXBenchSynthetic(12000); });
  }();
  return input;
}

void RunDOCX(benchmark::State& state, const TBytes& ABytes, bool ATextOnly) {
  RunBenchDocument<TDOCXDocument>(state, ABytes, ATextOnly, [](TDOCXDocument& d) { return d.GetStyledHTML(); });
}

void BM_DOCXText(benchmark::State& state) { RunDOCX(state, DOCXBenchFile().Bytes, true); }
BENCHMARK(BM_DOCXText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DOCXStyledHTML(benchmark::State& state) { RunDOCX(state, DOCXBenchFile().Bytes, false); }
BENCHMARK(BM_DOCXStyledHTML)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two sizes four times apart: the times should be too.
void BM_DOCXSyntheticText(benchmark::State& state) {
  DOCXBenchFile();
  RunDOCX(state, DOCXBenchSynthetic(int(state.range(0))), true);
}
BENCHMARK(BM_DOCXSyntheticText)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_DOCXSyntheticHTML(benchmark::State& state) {
  DOCXBenchFile();
  RunDOCX(state, DOCXBenchSynthetic(int(state.range(0))), false);
}
BENCHMARK(BM_DOCXSyntheticHTML)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Paragraphs that are each a web link by relationship, as pandoc writes a manual's
// table of contents: the two sizes' times should be four times apart, not sixteen.
TBytes DOCXLinksSynthetic(int ALinks) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int i = 1; i <= ALinks; ++i) {
    const std::string id = "rId" + std::to_string(i + 10);
    xml += "<w:p><w:hyperlink r:id=\"" + id + "\"><w:r><w:t>section " + std::to_string(i) +
           "</w:t></w:r></w:hyperlink></w:p>";
    rels += "<Relationship Id=\"" + id +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
            "Target=\"https://example.org/page" + std::to_string(i) + ".html\" TargetMode=\"External\"/>";
  }
  xml += "</w:body></w:document>";
  rels += "</Relationships>";
  return TextPackage(
      std::map<std::string, std::string>{{"word/document.xml", xml}, {"word/_rels/document.xml.rels", rels}});
}

void BM_DOCXSyntheticLinks(benchmark::State& state) {
  DOCXBenchFile();
  RunDOCX(state, DOCXLinksSynthetic(int(state.range(0))), false);
}
BENCHMARK(BM_DOCXSyntheticLinks)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Styles each based on the one before, every paragraph in the deepest: the two
// sizes' times should be four times apart (each style is resolved once).
TBytes DOCXStyleChainSynthetic(int AStyles) {
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::string styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles " + ns + ">";
  for (int i = 0; i < AStyles; ++i) {
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\">";
    if (i > 0) styles += "<w:basedOn w:val=\"S" + std::to_string(i - 1) + "\"/>";
    styles += "<w:pPr><w:spacing w:after=\"" + std::to_string(i % 400) + "\"/></w:pPr></w:style>";
  }
  styles += "</w:styles>";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + ns + "><w:body>";
  for (int i = 0; i < 200; ++i)
    xml += "<w:p><w:pPr><w:pStyle w:val=\"S" + std::to_string(AStyles - 1) + "\"/></w:pPr><w:r><w:t>text</w:t></w:r></w:p>";
  xml += "</w:body></w:document>";
  return TextPackage(std::map<std::string, std::string>{{"word/document.xml", xml}, {"word/styles.xml", styles}});
}

void BM_DOCXStyleChain(benchmark::State& state) {
  DOCXBenchFile();
  RunDOCX(state, DOCXStyleChainSynthetic(int(state.range(0))), false);
}
BENCHMARK(BM_DOCXStyleChain)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// pandoc's output of the same file, as a child process.
void RunDOCXPandoc(benchmark::State& state, const std::string& AFormat) {
  if (system("command -v pandoc > /dev/null 2>&1") != 0) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  const std::string cmd = "pandoc -f docx -t " + AFormat + " '" + DOCXBenchFile().Path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(DOCXBenchFile().Bytes.size()));
}
void BM_DOCXPandocPlain(benchmark::State& state) { RunDOCXPandoc(state, "plain"); }
BENCHMARK(BM_DOCXPandocPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_DOCXPandocHTML(benchmark::State& state) { RunDOCXPandoc(state, "html"); }
BENCHMARK(BM_DOCXPandocHTML)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Drawings: $DOCX_DRAWINGS_BENCH_FILE (tools/check/docx_drawings_speed.sh makes 200
// pictures and 200 shapes), the HTML with pictures embedded and with lazy picture
// URLs (no picture bytes read), beside pandoc -t html of the same file.
struct TDOCXDrawingsBenchInput {
  std::string Path;
  TBytes Bytes;
  TDOCXDrawingsBenchInput() {
    DOCXBenchFile();
    InitializeDocumentReaders();
    ReadBenchFile("DOCX_DRAWINGS_BENCH_FILE", Path, Bytes);
  }
};

const TDOCXDrawingsBenchInput& DOCXDrawingsBenchFile() {
  static const TDOCXDrawingsBenchInput input;
  return input;
}

void RunDOCXDrawings(benchmark::State& state, bool AEmbed) {
  const TDOCXDrawingsBenchInput& input = DOCXDrawingsBenchFile();
  if (input.Bytes.empty()) {
    state.SkipWithError("DOCX_DRAWINGS_BENCH_FILE is not set");
    return;
  }
  for (auto _ : state) {
    TDOCXDocument doc;
    doc.EmbedImages = AEmbed;
    doc.LoadFromBytes(input.Bytes);
    benchmark::DoNotOptimize(doc.GetStyledHTML().size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(input.Bytes.size()));
}
void BM_DOCXDrawingsHTML(benchmark::State& state) { RunDOCXDrawings(state, true); }
BENCHMARK(BM_DOCXDrawingsHTML)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DOCXDrawingsNoEmbed(benchmark::State& state) { RunDOCXDrawings(state, false); }
BENCHMARK(BM_DOCXDrawingsNoEmbed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DOCXDrawingsPandocHTML(benchmark::State& state) {
  const TDOCXDrawingsBenchInput& input = DOCXDrawingsBenchFile();
  if (input.Bytes.empty() || system("command -v pandoc > /dev/null 2>&1") != 0) {
    state.SkipWithError("no drawings file or no pandoc");
    return;
  }
  const std::string cmd = "pandoc -f docx -t html '" + input.Path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
}
BENCHMARK(BM_DOCXDrawingsPandocHTML)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
