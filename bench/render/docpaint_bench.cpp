// Painting laid-out pages on the default canvas into a 1024 x 768 bitmap: a
// screen of GPL-3 text (DejaVu Sans 16 px) through the document's Draw, beside the
// same words drawn straight with Cairo at the places layout gave them; a repaint
// after scrolling by one line; and the first screen of a debian-reference chapter.
// Spell checking: the same screen painted with every word offered to a handler
// that accepts it, and all of GPL-3 checked through libhunspell (en_US) beside
// the dictionary alone on the same words (bench/render/spell_hunspell.sh times
// `hunspell -l` on the same text).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "render/textelement.h"
#include "rtl/codepages.h"
#include "vcl/graphics.h"
#include "benchpages.h"
#if VM_HAVE_HUNSPELL
#include <hunspell/hunspell.h>
#endif

namespace {


std::string ReadFile(const char* Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// GPL-3, one paragraph per block of lines.
String GplPage() {
  std::string text = ReadFile("/usr/share/common-licenses/GPL-3"), html = "<body>";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\n\n", at);
    if (end == std::string::npos) end = text.size();
    std::string p = text.substr(at, end - at);
    for (char& c : p)
      if (c == '\n') c = ' ';
    std::string esc;
    for (char c : p) esc += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
    html += "<p>" + esc + "</p>\n";
    at = end + 2;
  }
  return UTF8ToString(html + "</body>");
}

std::unique_ptr<THtDocument> LaidOut(const String& Html, const String& Css, const String& File = u"") {
  static const bool init = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeRender(), true);
  (void)init;
  auto d = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  d->ClientWidth = kBenchViewW;
  d->DeviceWidth = kBenchViewW;
  d->CurrentFile = File;
  if (!Css.empty()) d->Styles->Parse(Css);
  d->Parse(Html);
  d->CalcSize(kBenchViewW, kBenchViewH);
  return d;
}

std::unique_ptr<TBitmap> Target() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(kBenchViewW, kBenchViewH);
  return b;
}

const String GplCss = u"body{margin:8px;font:16px 'DejaVu Sans';background:#fff} p{margin:0 0 10px}";

void BM_GplScreenDraw(benchmark::State& state) {
  auto d = LaidOut(GplPage(), GplCss);
  auto b = Target();
  const TRect all{0, 0, kBenchViewW, kBenchViewH};
  for (auto _ : state) d->Draw(&b->Canvas(), all, all, 0, 0, 0);
  state.counters["document_height"] = d->DocumentHeight;
}
BENCHMARK(BM_GplScreenDraw)->Unit(benchmark::kMillisecond);

// The words of the first screen, each drawn with Cairo where its line block
// lies: the floor a document paint of plain text can reach.
void BM_GplScreenCairo(benchmark::State& state) {
  auto d = LaidOut(GplPage(), GplCss);
  struct TWord {
    double X, Y;
    std::string Text;
  };
  std::vector<TWord> words;
  for (THtNode* n = d.get(); n; n = n->NextNode()) {
    auto* t = dynamic_cast<TTextElement*>(n);
    TElement* p = t ? t->GetParent() : nullptr;
    if (!t || !p || !p->SelfFlow()) continue;
    const TRectF in = p->InnerRect();
    const double ox = p->GetRealLeft() + in.Left, oy = p->GetRealTop() + in.Top;
    for (Integer i = 0; i < t->LineBlocks().Count(); ++i) {
      THtLineBlock* b = t->LineBlocks().GetBlock(i);
      if (b->Flags.Contains(trfSpace) || b->Count <= 0 || oy + b->Top > kBenchViewH) continue;
      words.push_back({ox + b->Left, oy + b->Top + b->Ascent(),
                       ToUTF8(t->Text().substr(size_t(b->Start - 1), size_t(b->Count)))});
    }
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBenchViewW, kBenchViewH);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 16);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const TWord& w : words) {
      cairo_move_to(cr, w.X, w.Y);
      cairo_show_text(cr, w.Text.c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
  }
  cairo_surface_destroy(s);
  state.counters["words"] = double(words.size());
}
BENCHMARK(BM_GplScreenCairo)->Unit(benchmark::kMillisecond);

// A repaint after a scroll by one line (19 px), down and back.
void BM_GplScrollOneLine(benchmark::State& state) {
  auto d = LaidOut(GplPage(), GplCss);
  auto b = Target();
  const TRect all{0, 0, kBenchViewW, kBenchViewH};
  Integer k = 0;
  for (auto _ : state) d->Draw(&b->Canvas(), all, all, 0, -Single(19 * (k++ & 1)), 0);
}
BENCHMARK(BM_GplScrollOneLine)->Unit(benchmark::kMillisecond);

void BM_DebianReferenceScreen(benchmark::State& state) {
  const char* path = "/usr/share/doc/debian-reference-en/docs/ch03.en.html";
  const std::string bytes = ReadFile(path);
  if (bytes.empty()) {
    state.SkipWithError("debian-reference-en is not installed");
    return;
  }
  auto d = LaidOut(AnsiToString(bytes), u"", UTF8ToString(path));
  auto b = Target();
  const TRect all{0, 0, kBenchViewW, kBenchViewH};
  for (auto _ : state) d->Draw(&b->Canvas(), all, all, 0, 0, 0);
}
BENCHMARK(BM_DebianReferenceScreen)->Unit(benchmark::kMillisecond);

// Forgets that the words were offered, so the next paint offers them again.
Integer ForgetSpellChecks(THtDocument* D) {
  Integer n = 0;
  for (THtNode* x = D; x; x = x->NextNode())
    if (auto* e = dynamic_cast<TElement*>(x)) {
      e->Flags.Exclude(efSpellChecked);
      ++n;
    }
  return n;
}

// BM_GplScreenDraw with every word of the screen offered to a handler that
// accepts it.
void BM_GplScreenDrawSpellAcceptAll(benchmark::State& state) {
  auto d = LaidOut(GplPage(), GplCss);
  auto b = Target();
  const TRect all{0, 0, kBenchViewW, kBenchViewH};
  Integer offered = 0;
  d->SpellChecking = true;
  d->OnSpellCheck = [&](TElement*, const String&) { return ++offered > 0; };
  for (auto _ : state) {
    state.PauseTiming();
    ForgetSpellChecks(d.get());
    state.ResumeTiming();
    d->Draw(&b->Canvas(), all, all, 0, 0, 0);
  }
  state.counters["words_per_paint"] = double(offered) / double(state.iterations());
}
BENCHMARK(BM_GplScreenDrawSpellAcceptAll)->Unit(benchmark::kMillisecond);

#if VM_HAVE_HUNSPELL
struct THunspell {
  Hunhandle* H = Hunspell_create("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  ~THunspell() { Hunspell_destroy(H); }
};

// Every element of GPL-3 offers its words to a handler over libhunspell.
void BM_GplCheckSpellingHunspell(benchmark::State& state) {
  THunspell dict;
  auto d = LaidOut(GplPage(), GplCss);
  Integer offered = 0, rejected = 0;
  d->SpellChecking = true;
  d->OnSpellCheck = [&](TElement*, const String& Word) {
    ++offered;
    const bool ok = Hunspell_spell(dict.H, ToUTF8(Word).c_str()) != 0;
    rejected += !ok;
    return ok;
  };
  std::vector<TElement*> flows;
  for (THtNode* x = d.get(); x; x = x->NextNode())
    if (auto* e = dynamic_cast<TElement*>(x); e && e->SelfFlow()) flows.push_back(e);
  for (auto _ : state)
    for (TElement* e : flows) e->CheckSpelling();
  state.counters["words"] = double(offered) / double(state.iterations());
  state.counters["rejected"] = double(rejected) / double(state.iterations());
}
BENCHMARK(BM_GplCheckSpellingHunspell)->Unit(benchmark::kMillisecond);

// The dictionary alone on the same words: the floor of the check above.
void BM_GplHunspellWordsAlone(benchmark::State& state) {
  THunspell dict;
  auto d = LaidOut(GplPage(), GplCss);
  std::vector<std::string> words;
  d->SpellChecking = true;
  d->OnSpellCheck = [&](TElement*, const String& Word) {
    words.push_back(ToUTF8(Word));
    return true;
  };
  for (THtNode* x = d.get(); x; x = x->NextNode())
    if (auto* e = dynamic_cast<TElement*>(x); e && e->SelfFlow()) e->CheckSpelling();
  for (auto _ : state)
    for (const std::string& w : words) benchmark::DoNotOptimize(Hunspell_spell(dict.H, w.c_str()));
  state.counters["words"] = double(words.size());
}
BENCHMARK(BM_GplHunspellWordsAlone)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
