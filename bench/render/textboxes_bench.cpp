// Text turned into line blocks (CalcBoxes from the body down) over the GPL-3
// text through the Cairo back end, as one pre and as one p per paragraph, in
// DejaVu Sans at 16 px: the first pass (runs split and measured), a pass again
// with nothing changed, and the heap per line block. Beside it the reference
// shaper shapes the same words one by one when the build found it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cairodoc.h"
#include "draw/font.h"
#include "render/flow.h"
#include "render/textelement.h"

#ifdef VM_HAVE_HARFBUZZ
#include <hb.h>
#endif

namespace {

const char* kText = "/usr/share/common-licenses/GPL-3";
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Gpl3() {
  std::ifstream f(kText, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string Escaped(const std::string& S) {
  std::string r;
  for (char c : S) {
    if (c == '<') r += "&lt;";
    else if (c == '&') r += "&amp;";
    else if (c == '>') r += "&gt;";
    else r += c;
  }
  return r;
}

// The text as one pre, or each blank-line separated paragraph as a p.
std::string Page(bool Pre) {
  std::string r = "<html><head><style>body{font:16px 'DejaVu Sans';width:800px}</style></head><body>";
  const std::string t = Gpl3();
  if (Pre) return r + "<pre>" + Escaped(t) + "</pre></body></html>";
  size_t at = 0;
  while (at < t.size()) {
    size_t e = t.find("\n\n", at);
    if (e == std::string::npos) e = t.size();
    r += "<p>" + Escaped(t.substr(at, e - at)) + "</p>\n";
    at = e + 2;
  }
  return r + "</body></html>";
}

std::unique_ptr<THtDocument> Open(bool Pre) { return OpenOnCairo(Page(Pre), ""); }

std::vector<TTextElement*> Texts(THtDocument& D) {
  std::vector<TTextElement*> r;
  for (THtNode* x = D.NextNode(); x; x = x->NextNode())
    if (auto* t = dynamic_cast<TTextElement*>(x)) r.push_back(t);
  return r;
}

// Forgets every text's runs, so the next pass splits and measures them again;
// Cold also empties their fonts' width caches, as in a fresh program.
void ForgetRuns(const std::vector<TTextElement*>& T, bool Cold) {
  for (TTextElement* t : T) {
    t->FRuns.Reset();
    t->TextFlags().Exclude(tfTextPrepared);
    if (Cold && t->Font()) t->Font()->Widths().Clear();
  }
}

double Blocks(const std::vector<TTextElement*>& T) {
  double n = 0;
  for (TTextElement* t : T) n += t->LineBlocks().Count();
  return n;
}

void BM_CalcBoxesFirst(benchmark::State& State) {
  auto d = Open(State.range(0) != 0);
  const auto texts = Texts(*d);
  for (auto _ : State) {
    State.PauseTiming();
    ForgetRuns(texts, State.range(1) != 0);
    State.ResumeTiming();
    d->BodyElement->CalcBoxes(nullptr);
  }
  State.counters["blocks"] = Blocks(texts);
  State.SetBytesProcessed(State.iterations() * Integer(Gpl3().size()));
}
BENCHMARK(BM_CalcBoxesFirst)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"pre", "cold"})
    ->Unit(benchmark::kMicrosecond);

void BM_CalcBoxesAgain(benchmark::State& State) {
  auto d = Open(State.range(0) != 0);
  d->BodyElement->CalcBoxes(nullptr);
  for (auto _ : State) d->BodyElement->CalcBoxes(nullptr);
  State.SetBytesProcessed(State.iterations() * Integer(Gpl3().size()));
}
BENCHMARK(BM_CalcBoxesAgain)->Arg(1)->Arg(0)->ArgName("pre")->Unit(benchmark::kMicrosecond);

// Heap taken by the first pass (runs, line blocks, lines, the font's word
// widths) per line block. Run it alone: the object pools keep what earlier
// benchmarks freed.
void BM_HeapPerLineBlock(benchmark::State& State) {
  for (auto _ : State) {
    auto d = Open(State.range(0) != 0);
    const auto texts = Texts(*d);
    ForgetRuns(texts, true);
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    d->BodyElement->CalcBoxes(nullptr);
    const size_t after = mallinfo2().uordblks;
    const double n = Blocks(texts);
    State.counters["blocks"] = n;
    State.counters["bytes_per_block"] = double(after - before) / n;
    State.counters["sizeof_block"] = double(sizeof(THtLineBlock));
    State.counters["text_bytes_per_block"] = double(Gpl3().size()) / n;
  }
}
BENCHMARK(BM_HeapPerLineBlock)->Arg(1)->Arg(0)->ArgName("pre")->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VM_HAVE_HARFBUZZ
// Every word (run of non-blanks) of the text shaped alone at 16 px, one buffer
// reused, the widths summed.
void BM_ReferenceShapeWords(benchmark::State& State) {
  hb_blob_t* blob = hb_blob_create_from_file(kFont);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_font_set_scale(font, 16 * 64, 16 * 64);
  const std::string t = Gpl3();
  std::vector<std::pair<size_t, size_t>> words;
  for (size_t i = 0; i < t.size();) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n')) ++i;
    const size_t b = i;
    while (i < t.size() && t[i] != ' ' && t[i] != '\n') ++i;
    if (i > b) words.emplace_back(b, i - b);
  }
  hb_buffer_t* buf = hb_buffer_create();
  double width = 0;
  for (auto _ : State) {
    width = 0;
    for (const auto& [b, n] : words) {
      hb_buffer_clear_contents(buf);
      hb_buffer_add_utf8(buf, t.data() + b, int(n), 0, int(n));
      hb_buffer_guess_segment_properties(buf);
      hb_shape(font, buf, nullptr, 0);
      unsigned len = 0;
      const hb_glyph_position_t* p = hb_buffer_get_glyph_positions(buf, &len);
      for (unsigned i = 0; i < len; ++i) width += p[i].x_advance;
    }
    benchmark::DoNotOptimize(width);
  }
  State.counters["words"] = double(words.size());
  State.SetBytesProcessed(State.iterations() * Integer(t.size()));
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_ReferenceShapeWords)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
