/*
 * Keeps the saved states, clips and capability answers of a device context. The GDI state lives in
 * a TDCPathState beside the Cairo context, and the clip in Cairo's own state, so SaveDC and
 * RestoreDC must push and pop both together. Rectangles, paths and regions are turned into
 * polygons and meet in ClipToPolygons, which can only narrow the current clip; replacing one means
 * resetting it first.
 */
#include "gdi/gdiclip.h"

#include <cmath>

#include "gdi/gdistate.h"
#include "gdi/rastercairo.h"

namespace {

cairo_t* ClipCr(HDC DC) { return static_cast<cairo_t*>(CairoFromDC(DC)); }

TDCPathState* ClipDCState(HDC DC) {
  TDCPathState* s = DCStateOf(DC);
  if (!s) SetLastError(ERROR_INVALID_PARAMETER);
  return s;
}

// Clips to the figures of Polys, given in the space of M.
void ClipToPolygons(cairo_t* Cr, const std::vector<std::vector<TRasterPoint>>& Polys, const TRasterMatrix& M,
                    bool Winding) {
  // Only the matrix needs this save. The clip is set after the restore, which would otherwise undo
  // it.
  cairo_save(Cr);
  const cairo_matrix_t m = ToCairo(M);
  cairo_set_matrix(Cr, &m);
  cairo_new_path(Cr);
  for (const auto& poly : Polys) {
    // If no polygon adds a figure, the path stays empty and the clip then shuts out all drawing.
    if (poly.empty()) continue;
    cairo_move_to(Cr, poly[0].X, poly[0].Y);
    for (size_t i = 1; i < poly.size(); ++i) cairo_line_to(Cr, poly[i].X, poly[i].Y);
    cairo_close_path(Cr);
  }
  cairo_restore(Cr);  // the path stays, in device space
  cairo_antialias_t aa = cairo_get_antialias(Cr);
  cairo_fill_rule_t rule = cairo_get_fill_rule(Cr);
  // Antialiasing and fill rule are set just for the clip and put back, so later drawing on the
  // context is not affected.
  cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(Cr, Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(Cr);
  cairo_set_antialias(Cr, aa);
  cairo_set_fill_rule(Cr, rule);
}

}  // namespace

Integer SaveDC(HDC DC) {
  TDCPathState* s = ClipDCState(DC);
  if (!s) return 0;
  s->Saved.push_back({s->GraphicsMode, s->ArcDirection, s->FillMode, s->World, s->Current, s->Font, s->TextColor});
  cairo_save(ClipCr(DC));
  return Integer(s->Saved.size());
}

bool RestoreDC(HDC DC, Integer SavedDC) {
  TDCPathState* s = ClipDCState(DC);
  if (!s) return false;
  const Integer depth = Integer(s->Saved.size());
  // A negative level counts from the top: with three saved states, -1 means level 3 and -3 means
  // level 1.
  const Integer level = SavedDC < 0 ? depth + SavedDC + 1 : SavedDC;
  if (level <= 0 || level > depth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The wanted level is popped too, so restoring level 2 of 3 leaves one state on the stack. Each
  // pop matches the cairo_save made by its SaveDC.
  while (Integer(s->Saved.size()) >= level) {
    const TDCPathState::TSaved v = s->Saved.back();
    s->Saved.pop_back();
    cairo_restore(ClipCr(DC));
    s->GraphicsMode = v.GraphicsMode;
    s->ArcDirection = v.ArcDirection;
    s->FillMode = v.FillMode;
    s->SetWorld(v.World);
    s->Current = v.Current;
    s->Font = v.Font;
    s->TextColor = v.TextColor;
  }
  // cairo_restore brought back an old matrix, so it is set again from the restored world
  // transform.
  ApplyWorldTransform(DC, *s);
  return true;
}

Integer IntersectClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
  TDCPathState* s = ClipDCState(DC);
  if (!s) return ERROR_REGION;
  const std::vector<std::vector<TRasterPoint>> box{
      {{double(Left), double(Top)}, {double(Right), double(Top)}, {double(Right), double(Bottom)},
       {double(Left), double(Bottom)}}};
  // All four corners go through the world transform and then the base, so under a rotation the
  // clip is a turned rectangle, not its bounding box.
  ClipToPolygons(ClipCr(DC), box, TRasterMatrix::Multiply(s->World, s->Base), false);
  return SIMPLEREGION;
}

bool SelectClipPath(HDC DC, Integer Mode) {
  if (Mode != RGN_AND && Mode != RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  TDCPathState* s = ClipDCState(DC);
  if (!s) return false;
  const bool winding = s->FillMode == WINDING;
  // The region is made before the old clip is touched: if there is no usable path, the clip stays
  // as it was.
  HRGN r = PathToRegion(DC);  // device points, curves flattened
  if (!r) return false;
  if (Mode == RGN_COPY) cairo_reset_clip(ClipCr(DC));
  ClipToPolygons(ClipCr(DC), r->Polys, s->Base, winding);
  DeleteObject(r);
  return true;
}

HRGN CreateRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  auto* r = new HRGN__;
  // Corners may come in any order: (10, 20, 4, 8) becomes left 4, top 8, right 10, bottom 20.
  const double l = std::min(Left, Right), t = std::min(Top, Bottom), rr = std::max(Left, Right),
               b = std::max(Top, Bottom);
  r->Polys.push_back({{l, t}, {rr, t}, {rr, b}, {l, b}});
  // Only the upright sides are listed, running in opposite directions.
  r->Edges = {{l, t, l, b}, {rr, b, rr, t}};
  r->Left = l;
  r->Top = t;
  r->Right = rr;
  r->Bottom = b;
  return r;
}

Integer SelectClipRgn(HDC DC, HRGN Rgn) {
  TDCPathState* s = ClipDCState(DC);
  if (!s) return ERROR_REGION;
  cairo_reset_clip(ClipCr(DC));
  if (!Rgn) return SIMPLEREGION;
  // Region points are already device pixels, so only the base applies and the world transform is
  // left out.
  ClipToPolygons(ClipCr(DC), Rgn->Polys, s->Base, Rgn->Winding);
  return Rgn->Polys.size() > 1 ? COMPLEXREGION : SIMPLEREGION;
}

namespace {
const cairo_user_data_key_t kDeviceCapsKey{};
}  // namespace

void SetDeviceCaps(HDC DC, const TDeviceCapsInfo& Caps) {
  if (!DC) return;
  // The context owns this copy; Cairo calls the deleter when the context goes or other answers
  // replace it.
  cairo_set_user_data(ClipCr(DC), &kDeviceCapsKey, new TDeviceCapsInfo(Caps),
                      [](void* P) { delete static_cast<TDeviceCapsInfo*>(P); });
}

Integer GetDeviceCaps(HDC DC, Integer Index) {
  if (!DC) return 0;
  if (auto* c = static_cast<const TDeviceCapsInfo*>(cairo_get_user_data(ClipCr(DC), &kDeviceCapsKey))) {
    switch (Index) {
      case LOGPIXELSX: return c->LogPixelsX;
      case LOGPIXELSY: return c->LogPixelsY;
      case HORZRES: return c->HorzRes;
      case VERTRES: return c->VertRes;
      case HORZSIZE: return c->HorzSize;
      case VERTSIZE: return c->VertSize;
      case PHYSICALWIDTH: return c->PhysicalWidth;
      case PHYSICALHEIGHT: return c->PhysicalHeight;
      case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
      default: return 0;
    }
  }
  cairo_surface_t* target = cairo_get_target(ClipCr(DC));
  const bool image = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
  // Only an image surface gives its size here; for other kinds the sizes are 0.
  const Integer w = image ? cairo_image_surface_get_width(target) : 0;
  const Integer h = image ? cairo_image_surface_get_height(target) : 0;
  switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case SHADEBLENDCAPS:
      return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    case HORZRES:
    case PHYSICALWIDTH:
      return w;
    case VERTRES:
    case PHYSICALHEIGHT:
      return h;
    case HORZSIZE:
      // An inch has 25.4 mm, so 960 pixels at 96 per inch give 254 mm.
      return Integer(std::lround(w * 25.4 / 96));
    case VERTSIZE:
      return Integer(std::lround(h * 25.4 / 96));
    default:
      return 0;
  }
}
