// Recorded drawing (a meta list) played straight into Cairo: the floor a canvas
// drawing the same calls can reach. Paths, rectangle and path clips, matrices,
// states, lines, ellipses, rectangles and texts (Cairo's own text calls).
#pragma once

#include <cairo.h>

#include <algorithm>

#include "draw/metacanvas.h"
#include "draw/metalist.h"
#include "draw/pen.h"

// A back-end path plays its device-independent copy (arcs are left out); the
// path's fill rule is set for the fill that follows.
inline void ReplayPathOnCairo(cairo_t* cr, const THtPath* p) {
  // Clears the old path first, so a null path or one without a device-independent copy leaves
  // Cairo with an empty path, not the previous shape.
  cairo_new_path(cr);
  if (!p) return;
  auto* cp = dynamic_cast<const THtCustomPath*>(p);
  if (!cp) cp = p->CustomPath();
  if (!cp) return;
  cairo_set_fill_rule(cr, p->FillModeWinding() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  for (const THtPathRec& e : cp->Recs) {
    const auto& q = e.Points;
    if (e.Kind == prMoveTo) cairo_move_to(cr, q[0].X, q[0].Y);
    else if (e.Kind == prLineTo) cairo_line_to(cr, q[0].X, q[0].Y);
    else if (e.Kind == prCurveTo) {
      // The first point is where the curve starts, joined by a line; the rest are taken in threes.
      // Seven points give two curves, ending at q[3] and q[6].
      cairo_line_to(cr, q[0].X, q[0].Y);
      for (size_t k = 1; k + 2 < q.size(); k += 3)
        cairo_curve_to(cr, q[k].X, q[k].Y, q[k + 1].X, q[k + 1].Y, q[k + 2].X, q[k + 2].Y);
    } else if (e.Kind == prQCurveto && q.size() >= 2) {
      double x = 0, y = 0;
      cairo_get_current_point(cr, &x, &y);
      // Cairo has no quadratic curve, so the control point is raised to two cubic ones. With x
      // values 0, 3 and 6 for start, control and end, they lie at 2 and 4.
      cairo_curve_to(cr, (x + 2.0 * q[0].X) / 3, (y + 2.0 * q[0].Y) / 3, (q[1].X + 2.0 * q[0].X) / 3,
                     (q[1].Y + 2.0 * q[0].Y) / 3, q[1].X, q[1].Y);
    } else if (e.Kind == prEllipse && q.size() >= 2) {
      // Without a new sub-path, cairo_arc would draw a line from the current point to the ellipse.
      cairo_new_sub_path(cr);
      cairo_save(cr);
      cairo_translate(cr, q[0].X + q[1].X / 2, q[0].Y + q[1].Y / 2);
      cairo_scale(cr, q[1].X / 2, q[1].Y / 2);
      cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
      cairo_restore(cr);
      cairo_close_path(cr);
    } else if (e.Kind == prStartFigure) cairo_new_sub_path(cr);
    else if (e.Kind == prCloseFigure) cairo_close_path(cr);
  }
}

// The colour is packed as alpha, red, green, blue from the high byte down: 0x80000000 is black at
// alpha 128/255, about half opaque.
inline void ReplayColourOnCairo(cairo_t* cr, Cardinal c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                        (c >> 24) / 255.0);
}

// Fills with the brush when there is one, then strokes with the pen when there is one.
inline void ReplayPaintOnCairo(cairo_t* cr, const THtBrush* Brush, const THtPen* Pen) {
  if (Brush) {
    ReplayColourOnCairo(cr, Brush->Color());
    // A plain cairo_fill consumes the path, so it is preserved when a stroke still has to use it.
    Pen ? cairo_fill_preserve(cr) : cairo_fill(cr);
  }
  if (Pen) {
    ReplayColourOnCairo(cr, Pen->Color());
    cairo_set_line_width(cr, Pen->Width());
    cairo_stroke(cr);
  }
}

// Tests each record's type in turn and issues the matching Cairo calls; a record of another type
// is passed over. Matrices and clips accumulate on the context until a restoring state record
// undoes them, so records must be played in order.
inline void ReplayOnCairo(cairo_t* cr, THtMetaList* L) {
  for (Integer i = 0; i < L->Count(); ++i) {
    THtMetaCanvasRec* r = L->GetRec(i);
    if (auto* s = dynamic_cast<THtMetaStateRec*>(r)) {
      s->Save ? cairo_save(cr) : cairo_restore(cr);
    } else if (auto* m = dynamic_cast<THtMetaMatrixRec*>(r)) {
      const THtMatrixData& d = m->M->Matrix;
      cairo_matrix_t cm;
      cairo_matrix_init(&cm, d.m11, d.m12, d.m21, d.m22, d.dx, d.dy);
      // cairo_transform puts this matrix before the current one: points go through it first, then
      // through the earlier transforms.
      cairo_transform(cr, &cm);
    } else if (auto* c = dynamic_cast<THtMetaClipRec*>(r)) {
      if (c->Path) {
        ReplayPathOnCairo(cr, c->Path.get());
      } else {
        cairo_new_path(cr);
        cairo_rectangle(cr, c->Clip.Left, c->Clip.Top, c->Clip.Right - c->Clip.Left, c->Clip.Bottom - c->Clip.Top);
      }
      // Intersects with the clip in force and consumes the path. A path clip uses the fill rule
      // that ReplayPathOnCairo has just set.
      cairo_clip(cr);
    } else if (auto* p = dynamic_cast<THtMetaPathRec*>(r)) {
      ReplayPathOnCairo(cr, p->Path.get());
      if (p->Fill) ReplayPaintOnCairo(cr, p->Brush.get(), nullptr);
      else ReplayPaintOnCairo(cr, nullptr, p->Pen.get());
    } else if (auto* rr = dynamic_cast<THtMetaRectRec*>(r)) {
      cairo_new_path(cr);
      if (rr->Rx > 0 && rr->Ry > 0) {
        // Limits each radius to half its side so that opposite corners can't overlap: a 100 x 40
        // box with radii of 30 gets rx = 30 and ry = 20.
        const double rx = std::min<double>(rr->Rx, rr->w / 2), ry = std::min<double>(rr->Ry, rr->h / 2);
        cairo_save(cr);
        cairo_translate(cr, rr->X, rr->Y);
        cairo_scale(cr, rx, ry);
        // Sizes are now in units of the radii, so each corner is a quarter of a unit circle, q
        // being a quarter turn. The arcs run from the top right corner round to the top left, and
        // cairo_arc adds the straight sides between them.
        const double w = rr->w / rx, h = rr->h / ry, q = 1.5707963267948966;
        cairo_arc(cr, w - 1, 1, 1, -q, 0);
        cairo_arc(cr, w - 1, h - 1, 1, 0, q);
        cairo_arc(cr, 1, h - 1, 1, q, 2 * q);
        cairo_arc(cr, 1, 1, 1, 2 * q, 3 * q);
        cairo_close_path(cr);
        cairo_restore(cr);
      } else {
        cairo_rectangle(cr, rr->X, rr->Y, rr->w, rr->h);
      }
      ReplayPaintOnCairo(cr, rr->Brush.get(), rr->Pen.get());
    } else if (auto* e = dynamic_cast<THtMetaEllipseRec*>(r)) {
      cairo_new_path(cr);
      cairo_save(cr);
      cairo_translate(cr, e->X + e->w / 2, e->Y + e->h / 2);
      cairo_scale(cr, e->w / 2, e->h / 2);
      cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
      // The path survives the restore, but the scaling doesn't, so the pen keeps an even width
      // around the ellipse.
      cairo_restore(cr);
      ReplayPaintOnCairo(cr, e->Brush.get(), e->Pen.get());
    } else if (auto* l = dynamic_cast<THtMetaLineRec*>(r)) {
      cairo_new_path(cr);
      cairo_move_to(cr, l->x1, l->y1);
      cairo_line_to(cr, l->x2, l->y2);
      ReplayPaintOnCairo(cr, nullptr, l->Pen.get());
    } else if (auto* t = dynamic_cast<THtMetaTextRec*>(r)) {
      if (!t->Font) continue;
      cairo_select_font_face(cr, ToUTF8(t->Font->RealName).c_str(), CAIRO_FONT_SLANT_NORMAL,
                             t->FontStyle.Contains(hfsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, t->Font->Height());
      ReplayColourOnCairo(cr, t->TextStyle.Color);
      // Cairo places text by its baseline, taken here as one font height below the top: Top 10 and
      // height 16 give 26.
      cairo_move_to(cr, t->R.Left, t->R.Top + t->Font->Height());
      cairo_show_text(cr, ToUTF8(t->Text).c_str());
    }
  }
}
