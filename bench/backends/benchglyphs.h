// Every DejaVuSans outline as cubic figures in pixels at 64 px (y down), read
// with FreeType: the shared input of the path benchmarks.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

#include "rtl/types.h"

namespace benchglyphs {

// Loads the font once through FreeType, flattens each glyph outline into a list of drawing
// records, and replays such a list into any path class with matching methods. The list is made on
// the first Glyphs() call and then shared, so different path classes get identical input. In a
// record, P holds the end point for M and L, two control points followed by the end point for C,
// and nothing used for Z.
struct TOp {
  char Kind;  // M L C Z
  float P[6];
};

// Every glyph of the font as cubic outlines in pixels at 64 px (y down).
inline const std::vector<std::vector<TOp>>& Glyphs() {
  static std::vector<std::vector<TOp>> all = [] {
    std::vector<std::vector<TOp>> out;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    // When the font cannot be opened the result is an empty list, and loops over it simply do
    // nothing.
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
          // FreeType reports no end of contour, so a new contour closes the one before it; the
          // last is closed after decomposing.
          if (!c->Ops.empty()) c->Ops.push_back({'Z', {}});
          TOp o{'M', {}};
          // Outline coordinates are 1/64 pixel with y up. The origin moves to x 8 and the baseline
          // to y 56: point (640, 1280) becomes (18, 36).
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
          // Raises the quadratic curve to a cubic: each control lies two thirds of the way from an
          // end to q. On one axis, 0, 3, 6 gives controls 2 and 4.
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
        // Glyphs without contours, such as the space, are dropped, so an index here is not the
        // font's glyph index.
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

// Builds the glyph's figures into a path of the drawing layer.
template <class TPathKind>
inline void BuildGlyphPath(TPathKind& p, const std::vector<benchglyphs::TOp>& g) {
  // AddBeziers takes the start point too, so the current point is tracked here.
  TPointF at;
  for (const benchglyphs::TOp& o : g) {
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
}

}  // namespace benchglyphs
