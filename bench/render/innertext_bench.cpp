// innerText of large trees: many sibling paragraphs, a deep nesting of blocks (and
// of inline elements) with text at every level, a wide table (whole, and a call
// per cell), and in a styled
// document paragraphs and an ordered list of numbered items (each item's number
// is its place among its siblings). The raw inner text (what a table sorts and
// groups rows by) of a document's deep nesting and wide table. Sizes by four:
// time that grows by more than four shows a path worse than linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/core_init.h"
#include "core/htmlnode.h"
#include "css/css_init.h"
#include "render/document.h"
#include "rtl/sysutils.h"
#include "tests/render/fixedcanvas.h"

namespace {

String Paragraphs(int N) {
  String s;
  for (int i = 0; i < N; ++i) s += u"<p>Paragraph " + IntToStr(i) + u" with a few words in it.</p>\n";
  return s;
}

String Table(int Rows, int Cols) {
  String s = u"<table>";
  for (int r = 0; r < Rows; ++r) {
    s += u"<tr>";
    for (int c = 0; c < Cols; ++c) s += u"<td> cell " + IntToStr(r) + u"." + IntToStr(c) + u" </td>";
    s += u"</tr>\n";
  }
  return s + u"</table>";
}

void InnerText(benchmark::State& State, THtmlNode& Root, bool Raw = false) {
  size_t n = 0;
  for (auto _ : State) {
    const String t = Raw ? Root.GetRawInnerText() : Root.GetInnerText();
    n = t.size();
    benchmark::DoNotOptimize(t.data());
  }
  State.SetBytesProcessed(Int64(State.iterations()) * Int64(n) * 2);
}

void InnerText(benchmark::State& State, const String& Markup) {
  THtmlNode root;
  root.Parse(Markup);
  InnerText(State, root);
}

// The parser keeps trees shallow: a deep one is built an element at a time.
void Nested(benchmark::State& State, StringView Tag) {
  THtmlNode root;
  root.Parse(u"<div>start</div>");
  THtmlNode* p = root.Node(0);
  for (int i = 0; p && i < int(State.range(0)); ++i)
    p = p->AddHTML(u"<" + String(Tag) + u"> level " + IntToStr(i) + u" </" + String(Tag) + u"> after ");
  InnerText(State, root);
}

// Raw: the raw inner text, held by the document's text elements (a bare node
// tree has none). Nest: that many blocks nested in the first div, one at a time
// (a document nests at most 1,024 elements deep).
void Styled(benchmark::State& State, const String& Body, bool Raw = false, int Nest = 0) {
  InitializeCore();
  InitializeCSS();
  InitializeRender();
  THtDocument d(&TFixedCanvas::ClassInfo());
  d.Parse(u"<body>" + Body + u"</body>");
  THtmlNode* p = d.FindNode(u"div");
  for (int i = 0; p && i < Nest; ++i) p = p->AddHTML(u"<div> level " + IntToStr(i) + u" </div> after ");
  InnerText(State, d, Raw);
}

void BM_InnerTextParagraphs(benchmark::State& State) { InnerText(State, Paragraphs(int(State.range(0)))); }
BENCHMARK(BM_InnerTextParagraphs)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_InnerTextNestedBlocks(benchmark::State& State) { Nested(State, u"div"); }
BENCHMARK(BM_InnerTextNestedBlocks)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_InnerTextNestedInline(benchmark::State& State) { Nested(State, u"span"); }
BENCHMARK(BM_InnerTextNestedInline)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_InnerTextTable(benchmark::State& State) { InnerText(State, Table(int(State.range(0)), 10)); }
BENCHMARK(BM_InnerTextTable)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Many small calls, as a table sort or a search makes: the text of each cell.
void BM_InnerTextOfEachCell(benchmark::State& State) {
  THtmlNode root;
  root.Parse(Table(int(State.range(0)), 10));
  std::vector<THtmlNode*> cells;
  for (THtNode* n = &root; n; n = n->NextNode())
    if (n->Tag() == u"td") cells.push_back(static_cast<THtmlNode*>(n));
  for (auto _ : State)
    for (THtmlNode* c : cells) {
      const String t = c->GetInnerText();
      benchmark::DoNotOptimize(t.data());
    }
  State.SetItemsProcessed(Int64(State.iterations()) * Int64(cells.size()));
}
BENCHMARK(BM_InnerTextOfEachCell)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_StyledInnerTextParagraphs(benchmark::State& State) { Styled(State, Paragraphs(int(State.range(0)))); }
BENCHMARK(BM_StyledInnerTextParagraphs)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_StyledInnerTextNumberedList(benchmark::State& State) {
  String s = u"<ol>";
  for (int i = 0; i < int(State.range(0)); ++i) s += u"<li>Item " + IntToStr(i) + u"</li>\n";
  Styled(State, s + u"</ol>");
}
BENCHMARK(BM_StyledInnerTextNumberedList)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RawInnerTextNestedBlocks(benchmark::State& State) {
  Styled(State, u"<div>start</div>", true, int(State.range(0)));
}
BENCHMARK(BM_RawInnerTextNestedBlocks)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RawInnerTextTable(benchmark::State& State) { Styled(State, Table(int(State.range(0)), 10), true); }
BENCHMARK(BM_RawInnerTextTable)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
