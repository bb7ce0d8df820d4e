/*
 * Copies and blends pixels between device contexts and ties window handles to them. BitBlt,
 * StretchBlt and AlphaBlend check their operation, then hand over to Transfer, which draws the
 * source's surface through a raster context on the destination. The window number travels as user
 * data on the Cairo context, while the widget resolver is one global that must be set before
 * WindowWidget can answer anything but nil.
 */
#include "gdi/devicecontext.h"

#include <cmath>
#include <memory>

#include "gdi/gdistate.h"
#include "gdi/rastercairo.h"

namespace {

cairo_t* Cr(HDC DC) { return static_cast<cairo_t*>(CairoFromDC(DC)); }

const cairo_user_data_key_t kWindowKey{};

TWindowWidgetResolver GWidgetResolver = nullptr;

bool Usable(HDC DC) { return DC && cairo_status(Cr(DC)) == CAIRO_STATUS_SUCCESS; }

// Draws the pixels of a device context's surface into another context.
bool Transfer(HDC Dest, Integer X, Integer Y, Integer W, Integer H, HDC Src, Integer XSrc, Integer YSrc, Integer WSrc,
              Integer HSrc, double Opacity, bool UseAlpha, TRasterOperator Op) {
  if (!Usable(Dest) || !Usable(Src)) return false;
  // An empty rectangle counts as success with nothing drawn; only an unusable context fails.
  if (W <= 0 || H <= 0 || WSrc <= 0 || HSrc <= 0) return true;
  cairo_surface_t* target = cairo_get_target(Cr(Src));
  // cairo_get_target lends the surface without a reference, so one is taken before it goes to the
  // wrapper.
  cairo_surface_reference(target);
  // A surface the core can read: an image is wrapped as it is.
  IPtr<TRasterSurface> src = TRasterSurface::Wrap(target);
  // Source coordinates count from the context's origin, but the surface is read in its own pixels:
  // origin (10, 20) and source (5, 3) read from (15, 23).
  const TPoint o = DCOrigin(Src);
  std::unique_ptr<TRasterContext> ctx(TRasterContext::OnCairo(CairoFromDC(Dest)));
  ctx->SetOperator(Op);
  ctx->DrawSurface(src.get(), {double(XSrc + o.X), double(YSrc + o.Y), double(XSrc + o.X + WSrc), double(YSrc + o.Y + HSrc)},
                   {double(X), double(Y), double(X + W), double(Y + H)}, Opacity, UseAlpha, W != WSrc || H != HSrc);
  return true;
}

}  // namespace

HDC CreateSurfaceDC(TRasterSurface* Surface) {
  if (!Surface) return nullptr;
  // The new context holds its own reference to the surface, which therefore lives at least until
  // the context is destroyed.
  return DCFromCairo(cairo_create(static_cast<cairo_surface_t*>(Surface->CairoSurface())));
}

bool DeleteDC(HDC DC) {
  if (!DC) return false;
  // A context taken by the pool must not be destroyed here as well.
  if (PoolMemoryDC(DC)) return true;
  cairo_destroy(Cr(DC));
  return true;
}

TPoint DCOrigin(HDC DC) {
  if (!DC) return {};
  double x = 0, y = 0;
  cairo_user_to_device(Cr(DC), &x, &y);
  return {Integer(std::lround(x)), Integer(std::lround(y))};
}

bool BitBlt(HDC Dest, Integer X, Integer Y, Integer W, Integer H, HDC Src, Integer XSrc, Integer YSrc, Cardinal Rop) {
  if (Rop != SRCCOPY) return false;
  return Transfer(Dest, X, Y, W, H, Src, XSrc, YSrc, W, H, 1, true, roSource);
}

bool StretchBlt(HDC Dest, Integer X, Integer Y, Integer W, Integer H, HDC Src, Integer XSrc, Integer YSrc, Integer WSrc,
                Integer HSrc, Cardinal Rop) {
  if (Rop != SRCCOPY) return false;
  return Transfer(Dest, X, Y, W, H, Src, XSrc, YSrc, WSrc, HSrc, 1, true, roSource);
}

bool AlphaBlend(HDC Dest, Integer X, Integer Y, Integer W, Integer H, HDC Src, Integer XSrc, Integer YSrc, Integer WSrc,
                Integer HSrc, const BLENDFUNCTION& Blend) {
  if (Blend.BlendOp != AC_SRC_OVER) return false;
  return Transfer(Dest, X, Y, W, H, Src, XSrc, YSrc, WSrc, HSrc, Blend.SourceConstantAlpha / 255.0,
                  (Blend.AlphaFormat & AC_SRC_ALPHA) != 0, roOver);
}

HWND WindowFromDC(HDC DC) {
  if (!DC) return 0;
  return HWND(reinterpret_cast<NativeUInt>(cairo_get_user_data(Cr(DC), &kWindowKey)));
}

void SetDCWindow(HDC DC, HWND Window) {
  // The value is a number stored as a pointer, so there is no destroy callback.
  if (DC) cairo_set_user_data(Cr(DC), &kWindowKey, reinterpret_cast<void*>(NativeUInt(Window)), nullptr);
}

void SetWindowWidgetResolver(TWindowWidgetResolver Resolver) { GWidgetResolver = Resolver; }

Pointer WindowWidget(HWND Window) { return GWidgetResolver && Window ? GWidgetResolver(Window) : nullptr; }
