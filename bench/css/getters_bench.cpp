// Reading the typed getters, the job tools/check/cssgetters.py times beside
// chromium's getComputedStyle on the same page and properties:
// - every element of a styled python3-doc page (library/math.html with its sheets),
//   24 properties each (GETTER_PROPERTIES in the script);
// - FindTop over a float map of 10,000 bands on each side.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "css/builtinsheets.h"
#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/floatmap.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "rtl/sysutils.h"

namespace {

// Times two layout queries: reading computed styles from a whole parsed page, and searching a
// crowded float map. The page benchmark does all its preparation before the timed loop, in an
// order that matters: parse the sheets and the page, list the elements parents first, then compute
// each style from the parent's. The loop afterwards only reads the finished styles. The float
// benchmark likewise fills its map once and varies just the query.
const char* const kStaticDir = "/usr/share/doc/python3-doc/html/_static/";
const char* const kPage = "/usr/share/doc/python3-doc/html/library/math.html";

class TBenchNode : public TStyledHTMLNode {
  VM_CLASS(TBenchNode, TStyledHTMLNode)
 public:
  Single Page = 1024;
  bool IgnoreTagCase() override { return false; }
  const Single* GetPageWidth() override { return &Page; }
  const Single* GetPageHeight() override { return &Page; }
};

// A file that can't be opened gives an empty string rather than an exception, so a missing page
// shows up later as an empty element list.
std::string Slurp(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Appends a parent before its children, which the style set-up relies on when it inherits. A node
// that fails the test is left out, but its subtree is still searched.
void Elements(THtNode* N, std::vector<TStyledHTMLNode*>& Out) {
  for (THtNode* c : N->Children()) {
    if (TStyledHTMLNode* s = AsStyledNode(c); s && !c->Tag().empty() && c->TagType == htIdent) {
      if (s->GetAttribute(u"class").find(u' ') != String::npos) s->Flags.Include(efMultiClass);
      s->UpdateClassHashes();
      Out.push_back(s);
    }
    Elements(c, Out);
  }
}

// Must match the reads in ReadAll, because ns_per_read divides by it: 5 + 2 + 3 + 4 + 4 + 1 + 5 =
// 24, with the corner radius counted once although it fills two variables.
constexpr int kProperties = 24;

// One read of each of the 24 properties; the sum keeps the reads alive.
double ReadAll(TBaseElementStyle& s) {
  double r = 0;
  TMeasure x, y;
  r += int(s.Display()) + int(s.Float()) + int(s.Direction()) + int(s.TextAlign()) + int(s.VerticalAlign());
  r += s.FontSize().GetPx() + s.LineHeight().FValue;
  r += double(s.TextColor()) + double(s.BackgroundColor()) + s.Opacity();
  r += s.Width().GetPx() + s.Height().GetPx() + s.MarginTop().GetPx() + s.MarginLeft().GetPx();
  r += s.PaddingTop().GetPx() + s.PaddingLeft().GetPx() + s.BorderTopWidthPx() + int(s.BorderLeftStyle());
  s.BorderTopLeftRadius(x, y);
  r += x.GetPx();
  r += s.HasTransform() + s.BoxShadow().X.GetPx() + s.TextShadow().X.GetPx() + int(s.OverflowX()) + int(s.ListStyleType());
  return r;
}

void BM_ReadGettersPydocPage(benchmark::State& state) {
  InitializeCSS();
  TCSSStyleSheet sheet;
  for (const char* f : {"pydoctheme.css", "pygments.css"})
    sheet.Parse(UTF8ToString(Slurp(std::string(kStaticDir) + f)));
  TBenchNode root;
  root.SetContainer(&root);
  root.Parse(UTF8ToString(Slurp(kPage)));
  std::vector<TStyledHTMLNode*> els;
  Elements(&root, els);
  if (els.empty()) {
    state.SkipWithError("python3-doc is missing");
    return;
  }
  const TCSSStyleSheet& d = *DefaultStyleSheet();
  for (TStyledHTMLNode* e : els) {
    e->FindContainer();
    e->SetBaseStyle(new TBaseElementStyle);
    TBaseElementStyle* s = e->BaseStyle();
    // Inheriting comes before SetProps, so the element's own declarations are applied on top of
    // the parent's values.
    if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle()) s->Inherit(p->BaseStyle());
    TCSSWeightList wl;
    d.GetElementSelectors(e, wl, *d.Main);
    sheet.GetElementSelectors(e, wl, *sheet.Main);
    s->SetProps(wl);
    s->IntFontSize = s->FontSize().GetPx();
  }
  for (auto _ : state) {
    double sum = 0;
    for (TStyledHTMLNode* e : els) sum += ReadAll(*e->BaseStyle());
    benchmark::DoNotOptimize(sum);
  }
  state.counters["elements"] = double(els.size());
  // The inverted rate is seconds per read: 1,000 elements make 24,000 reads, so a 2.4 ms round
  // gives 100 ns.
  state.counters["ns_per_read"] = benchmark::Counter(
      double(els.size()) * kProperties, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadGettersPydocPage)->Unit(benchmark::kMillisecond);

void BM_FindTop10000Bands(benchmark::State& state) {
  TStyledHTMLNode owner;
  owner.WritableBox().InnerWidth = 1000;
  TBlockFloats map(&owner);
  // The bands repeat every 20 units: for i = 1 the left one spans 20 to 35 and the right one 25 to
  // 40. The last ends at 200,000.
  for (int i = 0; i < 10000; ++i) {
    map.Left->AddBand(Single(i * 20), Single(i * 20 + 15), Single(100 + (i * 37) % 300), nullptr);
    map.Right->AddBand(Single(i * 20 + 5), Single(i * 20 + 20), Single(100 + (i * 53) % 300), nullptr);
  }
  TStyledHTMLNode box;
  Single lw, rw;
  int q = 0;
  for (auto _ : state) {
    const Single top = Single((q * 7919) % 200000);
    benchmark::DoNotOptimize(map.FindTop(Single(300 + q % 400), top, 30, &box, lw, rw, false, false));
    benchmark::DoNotOptimize(map.AvailableWidth(top, 30, lw, rw));
    ++q;
  }
}
BENCHMARK(BM_FindTop10000Bands);

}  // namespace

VM_IMPLEMENT_CLASS(TBenchNode)
