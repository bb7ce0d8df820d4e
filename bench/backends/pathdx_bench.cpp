// Fills and strokes every DejaVuSans outline at 64 px through THtPathDX and the
// Direct2D-role target, beside plain Cairo calls drawing the same scene.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "backends/d2dhelper.h"
#include "backends/pathdx.h"
#include "benchglyphs.h"

namespace {

using benchglyphs::Glyphs;
using benchglyphs::TOp;

// Times two ways of painting the shared glyph lists onto a 64 x 64 image. The first builds a
// THtPathDX per glyph, ends it, and hands its geometry to the render target for a fill and a
// one-pixel stroke; the second issues the same records as Cairo calls. Image, target or context,
// and brush outlive the timed loop, while paths are rebuilt in every round. Both count glyphs as
// items, so their rates compare directly.
void BM_PathDX(benchmark::State& state) {
  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(64, 64);
  HDC dc = CreateSurfaceDC(s.get());
  IPtr<ID2D1DCRenderTarget> t;
  D2DHelper()->CreateDCRenderTarget(t);
  const RECT r{0, 0, 64, 64};
  t->BindDC(dc, &r);
  IPtr<ID2D1SolidColorBrush> b;
  t->CreateSolidColorBrush(ColorF(0xFF000000), nullptr, b);
  for (auto _ : state) {
    t->BeginDraw();
    for (const auto& g : Glyphs()) {
      THtPathDX p;
      p.SetFillModeWinding(true);
      benchglyphs::BuildGlyphPath(p, g);
      p.EndPath();
      t->FillGeometry(p.Geometry(), b.get());
      t->DrawGeometry(p.Geometry(), b.get(), 1);
    }
    t->EndDraw();
  }
  DeleteDC(dc);
  state.SetItemsProcessed(state.iterations() * int64_t(Glyphs().size()));
}
BENCHMARK(BM_PathDX)->Unit(benchmark::kMillisecond);

void BM_PlainCairo(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(s);
  for (auto _ : state) {
    for (const auto& g : Glyphs()) {
      // Starts empty, since the context is reused from glyph to glyph.
      cairo_new_path(cr);
      for (const TOp& o : g) {
        if (o.Kind == 'M') cairo_move_to(cr, o.P[0], o.P[1]);
        else if (o.Kind == 'L') cairo_line_to(cr, o.P[0], o.P[1]);
        else if (o.Kind == 'C') cairo_curve_to(cr, o.P[0], o.P[1], o.P[2], o.P[3], o.P[4], o.P[5]);
        else cairo_close_path(cr);
      }
      // Matches the winding mode set on the THtPathDX side.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      // Keeps the path, which the stroke below still needs.
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    cairo_surface_flush(s);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * int64_t(Glyphs().size()));
}
BENCHMARK(BM_PlainCairo)->Unit(benchmark::kMillisecond);

}  // namespace
