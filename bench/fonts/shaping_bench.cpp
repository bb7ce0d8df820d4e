// Layout and Shape of a 10,000-character Latin paragraph, the job of the font
// explorer's sample text on a long text, in FreeSerif (200 GSUB subtables) and
// DejaVuSans; beside it the reference shaper on the same text when the build
// found it (libharfbuzz-dev).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otflayout.h"

#ifdef VM_HAVE_HARFBUZZ
#include <hb.h>
#endif

namespace {

const char* const kFonts[] = {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

std::string Paragraph() {
  const std::string sentence =
      "The office staff fluffed the final affidavits, waving five tired workers away; "
      "AVATAR Tower, Voyage and quick brown foxes jump over lazy dogs. ";
  std::string text;
  while (text.size() < 10000) text += sentence;
  text.resize(10000);
  return text;
}

void BM_LayoutAndShape(benchmark::State& state) {
  InitializeCore();
  InitializeFonts();
  TOTFFont font;
  font.LoadFromFile(UTF8ToString(kFonts[state.range(0)]));
  const String text = UTF8ToString(Paragraph());
  for (auto _ : state) {
    THtLayout run;
    font.Layout(text, 40, run);
    font.Shape(run);
    benchmark::DoNotOptimize(run.Glyphs.data());
  }
  state.SetItemsProcessed(state.iterations() * Integer(text.size()));
}
BENCHMARK(BM_LayoutAndShape)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef VM_HAVE_HARFBUZZ
void BM_ReferenceShape(benchmark::State& state) {
  hb_blob_t* blob = hb_blob_create_from_file(kFonts[state.range(0)]);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const std::string text = Paragraph();
  for (auto _ : state) {
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buf, nullptr));
    hb_buffer_destroy(buf);
  }
  state.SetItemsProcessed(state.iterations() * Integer(text.size()));
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_ReferenceShape)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
