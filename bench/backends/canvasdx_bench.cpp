// The default canvas beside plain Cairo and Pango calls for the same work:
// 10,000 bordered rounded boxes with gradient backgrounds and 10,000 one-pixel
// lines; measuring 20,000 distinct words (uncached and cached); drawing 2,000
// prepared lines.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "benchwords.h"
#include "boxscene.h"
#include "backends/fontdx.h"
#include "draw/draw_init.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

// Sets canvas timings beside the same jobs done in direct library calls. Benchmarks that need the
// program's drawing libraries reach StartUp() first, either directly or through BenchFont().
// Words() and Lines() keep their strings in function-local statics, so both sides of a text
// comparison read the same data. The two text-drawing benchmarks lay out their lines before the
// timed loop, which leaves only scene or context set-up and painting to be measured.
constexpr Integer kSide = boxscene::kSceneSide, kLines = boxscene::kSceneLines, kWords = 20000, kTextLines = 2000;

// The work sits in the constructor so that the static in StartUp() runs it once per process, with
// drawing initialised before the backends.
struct TStartUp {
  TStartUp() {
    InitializeDraw();
    InitializeBackends();
  }
};
const TStartUp& StartUp() {
  static TStartUp s;
  return s;
}

// Words of three to nine letters, all different.
const std::vector<String>& Words() {
  static const std::vector<String> words = BenchWords(kWords);
  return words;
}

const std::vector<String>& Lines() {
  static std::vector<String> lines = [] {
    std::vector<String> out;
    for (Integer i = 0; i < kTextLines; ++i) {
      String l;
      for (Integer k = 0; k < 7; ++k) l += Words()[size_t(i * 7 + k)] + u" ";
      out.push_back(l);
    }
    return out;
  }();
  return lines;
}

// ---- Boxes and lines ----------------------------------------------------------------------

void BM_CanvasDXBoxesAndLines(benchmark::State& State) {
  StartUp();
  THtCanvasDX c;
  boxscene::Run(c, State);
}
BENCHMARK(BM_CanvasDXBoxesAndLines)->Unit(benchmark::kMillisecond);

// Adds four quarter circles clockwise from the top right corner; cairo_arc itself joins each to
// the last with a straight edge. The new sub-path at the start keeps a line from being drawn from
// an earlier current point.
void CairoRoundRect(cairo_t* Cr, double L, double T, double R, double B, double Rad) {
  cairo_new_sub_path(Cr);
  cairo_arc(Cr, R - Rad, T + Rad, Rad, -M_PI / 2, 0);
  cairo_arc(Cr, R - Rad, B - Rad, Rad, 0, M_PI / 2);
  cairo_arc(Cr, L + Rad, B - Rad, Rad, M_PI / 2, M_PI);
  cairo_arc(Cr, L + Rad, T + Rad, Rad, M_PI, 3 * M_PI / 2);
  cairo_close_path(Cr);
}

void BM_CairoBoxesAndLines(benchmark::State& State) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  const std::vector<boxscene::TBox> boxes = boxscene::Boxes();
  for (auto _ : State) {
    cairo_t* cr = cairo_create(surf);
    for (const boxscene::TBox& b : boxes) {
      // Runs straight down the box, from its top edge to its bottom edge, with the same two end
      // colours as the canvas scene.
      cairo_pattern_t* g = cairo_pattern_create_linear(b.X, b.Y, b.X, b.Y + b.H);
      cairo_pattern_add_color_stop_rgba(g, 0, 0xE3 / 255.0, 0xF9 / 255.0, 1, 1);
      cairo_pattern_add_color_stop_rgba(g, 1, 0xA5 / 255.0, 0xD0 / 255.0, 0xE5 / 255.0, 1);
      cairo_pattern_set_extend(g, CAIRO_EXTEND_REFLECT);
      CairoRoundRect(cr, b.X, b.Y, b.X + b.W, b.Y + b.H, 4);
      cairo_set_source(cr, g);
      cairo_fill(cr);
      // The context holds its own reference to the pattern, so this drops only the local one.
      cairo_pattern_destroy(g);
      // cairo_fill has cleared the path, so the outline is built again. The half-pixel inset lets
      // a one-pixel stroke cover whole pixels: the left edge of a box at x 2 is centred on 2.5 and
      // fills 2 to 3.
      CairoRoundRect(cr, b.X + 0.5, b.Y + 0.5, b.X + b.W - 0.5, b.Y + b.H - 0.5, 4);
      cairo_set_source_rgb(cr, 0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    for (Integer i = 0; i < kLines; ++i) {
      const double p = i % kSide;
      if (i % 2) {
        cairo_move_to(cr, 0, p);
        cairo_line_to(cr, kSide, p);
      } else {
        cairo_move_to(cr, p, 0);
        cairo_line_to(cr, p, kSide);
      }
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
  }
  cairo_surface_destroy(surf);
}
BENCHMARK(BM_CairoBoxesAndLines)->Unit(benchmark::kMillisecond);

// ---- Text ---------------------------------------------------------------------------------

THtFont* BenchFont() {
  StartUp();
  return THtCanvasDX::ClassInfo().SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {});
}

void BM_MeasureStringUncached(benchmark::State& State) {
  THtFont* f = BenchFont();
  const THtTextStyle st;
  for (auto _ : State) {
    // Emptying the font's stored widths is kept off the clock, and has to happen each iteration or
    // later rounds would find the words already measured.
    State.PauseTiming();
    f->Widths().Clear();
    State.ResumeTiming();
    for (const String& w : Words())
      benchmark::DoNotOptimize(THtCanvasDX::ClassInfo().MeasureString(w, f, st, 1, 1, Integer(w.size())));
  }
}
BENCHMARK(BM_MeasureStringUncached)->Unit(benchmark::kMillisecond);

void BM_MeasureStringCached(benchmark::State& State) {
  THtFont* f = BenchFont();
  const THtTextStyle st;
  // An untimed pass over the same words with the same arguments fills the width store before the
  // timed loop starts.
  for (const String& w : Words()) THtCanvasDX::ClassInfo().MeasureString(w, f, st, 1, 1, Integer(w.size()));
  for (auto _ : State)
    for (const String& w : Words())
      benchmark::DoNotOptimize(THtCanvasDX::ClassInfo().MeasureString(w, f, st, 1, 1, Integer(w.size())));
}
BENCHMARK(BM_MeasureStringCached)->Unit(benchmark::kMillisecond);

// Plain Pango with the same settings: unhinted metrics, unrounded positions.
struct TPango {
  // Member order matters: the context is created from the map, so Map must be declared before Ctx.
  PangoFontMap* Map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PangoContext* Ctx = pango_font_map_create_context(Map);
  PangoFontDescription* Desc = pango_font_description_from_string("DejaVu Sans");
  TPango() {
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(Ctx, fo);
    cairo_font_options_destroy(fo);
    pango_context_set_round_glyph_positions(Ctx, FALSE);
    // An absolute size is in device units scaled by PANGO_SCALE, so this asks for 16 pixels rather
    // than 16 points, matching BenchFont().
    pango_font_description_set_absolute_size(Desc, 16 * PANGO_SCALE);
  }
  ~TPango() {
    pango_font_description_free(Desc);
    g_object_unref(Ctx);
    g_object_unref(Map);
  }
  // Gives back a new layout that the caller owns and must release with g_object_unref.
  PangoLayout* Layout() {
    PangoLayout* l = pango_layout_new(Ctx);
    pango_layout_set_font_description(l, Desc);
    return l;
  }
};

void BM_PangoLayoutExtents(benchmark::State& State) {
  TPango p;
  std::vector<std::string> words;
  // Converted to UTF-8 ahead of the loop so that the conversion is not timed.
  for (const String& w : Words()) words.push_back(ToUTF8(w));
  for (auto _ : State) {
    for (const std::string& w : words) {
      // A new layout for each word means that its creation and release are part of the figure.
      PangoLayout* l = p.Layout();
      pango_layout_set_text(l, w.data(), Integer(w.size()));
      PangoRectangle logical;
      pango_layout_get_extents(l, nullptr, &logical);
      benchmark::DoNotOptimize(logical.width);
      g_object_unref(l);
    }
  }
}
BENCHMARK(BM_PangoLayoutExtents)->Unit(benchmark::kMillisecond);

void BM_DrawTextObject(benchmark::State& State) {
  THtFont* f = BenchFont();
  TBitmap bmp;
  bmp.SetSize(kSide, kSide);
  THtCanvasDX c;
  THtCanvasScene s;
  s.Init(&bmp.Canvas(), {0, 0, kSide, kSide});
  // The text objects are created within a scene of their own, which is closed before timing
  // begins.
  c.BeginScene(s);
  THtTextStyle st;
  st.Color = 0xFF000000;
  std::vector<std::unique_ptr<THtTextObject>> objs;
  for (const String& l : Lines())
    objs.emplace_back(c.CreateTextObject(l, f, st, {0, 0, Single(kSide), 20}, 1, Integer(l.size())));
  c.EndScene();
  for (auto _ : State) {
    c.BeginScene(s);
    for (size_t i = 0; i < objs.size(); ++i) {
      const Single y = Single(i % 50 * 20);
      c.DrawTextObject(objs[i].get(), {4, y, Single(kSide), y + 20}, f);
    }
    c.EndScene();
  }
}
BENCHMARK(BM_DrawTextObject)->Unit(benchmark::kMillisecond);

void BM_PangoCairoShowLayout(benchmark::State& State) {
  TPango p;
  std::vector<PangoLayout*> layouts;
  for (const String& l : Lines()) {
    PangoLayout* lay = p.Layout();
    const std::string t = ToUTF8(l);
    pango_layout_set_text(lay, t.data(), Integer(t.size()));
    layouts.push_back(lay);
  }
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  for (auto _ : State) {
    cairo_t* cr = cairo_create(surf);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (size_t i = 0; i < layouts.size(); ++i) {
      // Pango places the layout's top left corner at the current point, so no baseline offset is
      // added.
      cairo_move_to(cr, 4, double(i % 50 * 20));
      pango_cairo_show_layout(cr, layouts[i]);
    }
    cairo_destroy(cr);
  }
  cairo_surface_destroy(surf);
  // The vector holds bare pointers, so each layout's reference is released by hand.
  for (PangoLayout* l : layouts) g_object_unref(l);
}
BENCHMARK(BM_PangoCairoShowLayout)->Unit(benchmark::kMillisecond);

}  // namespace
