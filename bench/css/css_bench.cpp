// Tokenizing style text and matching selectors, the jobs tools/check/cssbench.py
// times with independent engines in the same run:
// - all python3-doc style sheets concatenated, repeated up to 2 MB, tokenized;
// - the selectors of the python3-doc sheets (tests/fixtures/css/pydoc_selectors.txt)
//   tested against every element of the largest python3-doc page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/filetext.h"
#include "css/css_init.h"
#include "css/builtinsheets.h"
#include "css/elementstyle.h"
#include "css/selectors.h"
#include "css/stylesheet.h"
#include "css/stylednode.h"
#include "rtl/sysutils.h"

namespace {

// The trailing slash matters: BM_StylePydocPage appends bare file names to this string.
const char* const kStatic = "/usr/share/doc/python3-doc/html/_static/";
const char* const kLargestPage = "/usr/share/doc/python3-doc/html/contents.html";

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened yields an empty string, not an error; the benchmarks below detect
  // missing input by finding no selectors or elements.
  ss << in.rdbuf();
  return ss.str();
}

String PydocCSS2MB() {
  // The newline after each sheet keeps its last token from running into the next sheet. Directory
  // order is unspecified, so the order of the sheets may differ between machines.
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(kStatic))
    if (e.path().extension() == ".css") all += ReadFile(e.path().string()) + "\n";
  // Whole copies are added until 2 MB is reached, so the result can run over by almost one copy:
  // sheets of 300 KB in total would give 7 copies, 2,100 KB. The test for empty text prevents an
  // endless loop.
  std::string r;
  while (!all.empty() && r.size() < 2 * 1024 * 1024) r += all;
  return UTF8ToString(r);
}

void BM_TokenizePydocCSS(benchmark::State& state) {
  const String text = PydocCSS2MB();
  for (auto _ : state) {
    TCSSTokenizer t(text, true);
    size_t n = 0;
    while (t.Next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  // size() counts UTF-16 units, so the rate equals bytes of the source files only where the text
  // is ASCII.
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_TokenizePydocCSS)->Unit(benchmark::kMillisecond);

TCSSTokens TokensOf(const String& Text) {
  TCSSTokenizer t(Text, true);
  TCSSTokens r;
  while (t.Next()) r.push_back(t.Token);
  return r;
}

void Collect(THtNode* N, std::vector<TStyledHTMLNode*>& Out) {
  // Elements are added before their descendants, which gives document order; BM_StylePydocPage
  // depends on it. Children that are not collected are still descended into, and N itself is never
  // added.
  for (THtNode* c : N->Children()) {
    if (TStyledHTMLNode* s = AsStyledNode(c); s && !c->Tag().empty() && c->TagType == htIdent) {
      // Only a space marks several classes: "a b" sets the flag, "a" does not.
      if (s->GetAttribute(u"class").find(u' ') != String::npos) s->Flags.Include(efMultiClass);
      s->UpdateClassHashes();
      Out.push_back(s);
    }
    Collect(c, Out);
  }
}

void BM_MatchPydocSelectors(benchmark::State& state) {
  InitializeCSS();
  std::vector<std::unique_ptr<TCSSSelector>> chains;
  std::istringstream golden(ReadFile("tests/fixtures/css/pydoc_selectors.txt"));
  // An empty line is harmless, since line[0] is then the terminating null and the line is skipped.
  for (std::string line; std::getline(golden, line);)
    if (line[0] == 'S') {
      // The selector lies between the two-character prefix and the last tab: in "S div.a" followed
      // by a tab and a final field, the tab is at 7 and substr(2, 5) gives "div.a".
      const size_t tab = line.rfind('\t');
      chains.emplace_back(ReadSelectorChain(TokensOf(UTF8ToString(line.substr(2, tab - 2)))));
    }
  TStyledHTMLNode root;
  root.Parse(UTF8ToString(ReadFile(kLargestPage)));
  std::vector<TStyledHTMLNode*> els;
  // els holds plain pointers into the tree, so root has to outlive it.
  Collect(&root, els);
  if (chains.empty() || els.empty()) {
    state.SkipWithError("python3-doc or the golden selector table is missing (run from the source root)");
    return;
  }
  for (auto _ : state) {
    size_t matched = 0;
    // Each iteration makes selectors times elements calls: 500 chains and 10,000 elements would be
    // 5 million. The two counters below allow the time per test to be worked out.
    for (const auto& c : chains)
      for (TStyledHTMLNode* e : els) matched += TestElement(e, c.get());
    benchmark::DoNotOptimize(matched);
  }
  state.counters["selectors"] = double(chains.size());
  state.counters["elements"] = double(els.size());
}
BENCHMARK(BM_MatchPydocSelectors)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_ParsePydocCSS(benchmark::State& state) {
  InitializeCSS();
  const String text = PydocCSS2MB();
  for (auto _ : state) {
    // A new sheet for each pass keeps rules from piling up; its destruction is timed too.
    TCSSStyleSheet sheet;
    sheet.Parse(text);
    benchmark::DoNotOptimize(sheet.SectionCount());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ParsePydocCSS)->Unit(benchmark::kMillisecond);

// The style pass over the largest page: for every element the candidates of the
// default sheet and the page's own sheets, applied with SetProps, and a few of the
// cached fields and getters read.
void BM_StylePydocPage(benchmark::State& state) {
  InitializeCSS();
  TCSSStyleSheet sheet;
  for (const char* f : {"basic.css", "classic.css", "pydoctheme.css", "pygments.css"})
    sheet.Parse(UTF8ToString(ReadFile(std::string(kStatic) + f)));
  TStyledHTMLNode root;
  root.Parse(UTF8ToString(ReadFile(kLargestPage)));
  std::vector<TStyledHTMLNode*> els;
  Collect(&root, els);
  if (els.empty()) {
    state.SkipWithError("python3-doc is missing");
    return;
  }
  // The style objects are made once before timing; the loop resets and reuses them, so creating
  // them is not measured.
  for (TStyledHTMLNode* e : els) e->SetBaseStyle(new TBaseElementStyle);
  const TCSSStyleSheet& d = *DefaultStyleSheet();
  TCSSWeightList wl;
  for (auto _ : state) {
    size_t declared = 0;
    for (TStyledHTMLNode* e : els) {
      TBaseElementStyle* s = e->BaseStyle();
      s->Reset();
      // The parent comes earlier in els, so its style is already rebuilt for this pass when the
      // child inherits from it. A parent without a style, such as one Collect left out, is passed
      // over.
      if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle()) s->Inherit(p->BaseStyle());
      // One list serves all elements, so it must be emptied first or the previous element's
      // candidates would be applied as well. Both sheets then add to it before the single SetProps
      // call.
      wl.Clear();
      d.GetElementSelectors(e, wl, *d.Main);
      sheet.GetElementSelectors(e, wl, *sheet.Main);
      s->SetProps(wl);
      // The sum has no meaning of its own; it makes the loop read the results.
      declared += s->FProps.size() + s->fDisplay;
    }
    benchmark::DoNotOptimize(declared);
  }
  state.counters["elements"] = double(els.size());
  // This is the size of the object itself, without heap memory its members may hold.
  state.counters["style_bytes"] = double(sizeof(TBaseElementStyle));
}
BENCHMARK(BM_StylePydocPage)->Unit(benchmark::kMillisecond);

}  // namespace
