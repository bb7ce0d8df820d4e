// Fills and strokes every DejaVuSans outline at 64 px through THtPathDX and the
// Direct2D-role target, beside plain Cairo calls drawing the same scene.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

#include "backends/d2dhelper.h"
#include "backends/pathdx.h"

namespace {

struct TOp {
  char Kind;  // M L C Z
  float P[6];
};

// Every glyph of the font as cubic outlines in pixels at 64 px (y down).
const std::vector<std::vector<TOp>>& Glyphs() {
  static std::vector<std::vector<TOp>> all = [] {
    std::vector<std::vector<TOp>> out;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) == 0) {
      FT_Set_Pixel_Sizes(face, 0, 64);
      for (FT_Long g = 0; g < face->num_glyphs; ++g) {
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) continue;
        struct TCtx {
          std::vector<TOp> Ops;
          float X = 0, Y = 0;
        } ctx;
        FT_Outline_Funcs f{};
        f.move_to = [](const FT_Vector* to, void* u) {
          auto* c = static_cast<TCtx*>(u);
          if (!c->Ops.empty()) c->Ops.push_back({'Z', {}});
          TOp o{'M', {}};
          o.P[0] = to->x / 64.0f + 8, o.P[1] = 56 - to->y / 64.0f;
          c->Ops.push_back(o);
          c->X = o.P[0], c->Y = o.P[1];
          return 0;
        };
        f.line_to = [](const FT_Vector* to, void* u) {
          auto* c = static_cast<TCtx*>(u);
          TOp o{'L', {}};
          o.P[0] = to->x / 64.0f + 8, o.P[1] = 56 - to->y / 64.0f;
          c->Ops.push_back(o);
          c->X = o.P[0], c->Y = o.P[1];
          return 0;
        };
        f.conic_to = [](const FT_Vector* q, const FT_Vector* to, void* u) {
          auto* c = static_cast<TCtx*>(u);
          const float qx = q->x / 64.0f + 8, qy = 56 - q->y / 64.0f, ex = to->x / 64.0f + 8, ey = 56 - to->y / 64.0f;
          c->Ops.push_back({'C',
                            {c->X + 2 / 3.0f * (qx - c->X), c->Y + 2 / 3.0f * (qy - c->Y), ex + 2 / 3.0f * (qx - ex),
                             ey + 2 / 3.0f * (qy - ey), ex, ey}});
          c->X = ex, c->Y = ey;
          return 0;
        };
        f.cubic_to = [](const FT_Vector* a, const FT_Vector* b, const FT_Vector* to, void* u) {
          auto* c = static_cast<TCtx*>(u);
          TOp o{'C', {a->x / 64.0f + 8, 56 - a->y / 64.0f, b->x / 64.0f + 8, 56 - b->y / 64.0f, to->x / 64.0f + 8,
                      56 - to->y / 64.0f}};
          c->Ops.push_back(o);
          c->X = o.P[4], c->Y = o.P[5];
          return 0;
        };
        FT_Outline_Decompose(&face->glyph->outline, &f, &ctx);
        if (!ctx.Ops.empty()) {
          ctx.Ops.push_back({'Z', {}});
          out.push_back(std::move(ctx.Ops));
        }
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
  }();
  return all;
}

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
      TPointF at;
      for (const TOp& o : g) {
        if (o.Kind == 'M') {
          p.MoveTo(o.P[0], o.P[1]);
          at = {o.P[0], o.P[1]};
        } else if (o.Kind == 'L') {
          p.LineTo(o.P[0], o.P[1]);
          at = {o.P[0], o.P[1]};
        } else if (o.Kind == 'C') {
          p.AddBeziers({at, {o.P[0], o.P[1]}, {o.P[2], o.P[3]}, {o.P[4], o.P[5]}});
          at = {o.P[4], o.P[5]};
        } else {
          p.CloseFigure();
        }
      }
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
      cairo_new_path(cr);
      for (const TOp& o : g) {
        if (o.Kind == 'M') cairo_move_to(cr, o.P[0], o.P[1]);
        else if (o.Kind == 'L') cairo_line_to(cr, o.P[0], o.P[1]);
        else if (o.Kind == 'C') cairo_curve_to(cr, o.P[0], o.P[1], o.P[2], o.P[3], o.P[4], o.P[5]);
        else cairo_close_path(cr);
      }
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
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
