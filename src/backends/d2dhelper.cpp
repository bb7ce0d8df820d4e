/*
 * Keeps the one object that holds the Direct2D and text factories, and converts colours,
 * rectangles and matrices to Direct2D values. D2DHelper makes the holder on first use and
 * GetDWriteFactory goes through it, so asking for the text factory doubles as the test whether the
 * back end works. IsDirectXSupported and StartDirect2D share the flags of that test: whichever
 * runs first makes it, and the answer stays, even after FreeD2DHelper.
 */
#include "backends/d2dhelper.h"

#include <cmath>
#include <memory>

#include "draw/canvas.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtD2DHelper)

namespace {

std::unique_ptr<THtD2DHelper> GHelper;
bool GDirectXTested = false, GDirectXSupported = false;
bool GColorFontsTested = false, GColorFontsEnabled = false;

}  // namespace

THtD2DHelper::THtD2DHelper() : FLock(std::make_unique<TCriticalSection>()) {
  OleCheck(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, FD2DFactory1));
  FD2DFactory = FD2DFactory1;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, FDWriteFactory)) || !FDWriteFactory)
    throw ENotSupportedException(u"IDWriteFactory not supported");
  // The rasteriser must be able to draw at all.
  IPtr<TRasterSurface> probe = TRasterSurface::CreateImage(1, 1);
  TRasterContext ctx(probe.get());
  if (ctx.Broken()) OleCheck(E_FAIL);
}

THtD2DHelper::~THtD2DHelper() = default;

void THtD2DHelper::CreateDCRenderTarget(IPtr<ID2D1DCRenderTarget>& Target) {
  D2D1_RENDER_TARGET_PROPERTIES p;
  p.type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;
  p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE);
  p.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
  // The lock covers only the factory call. The catch gives it up before the error travels on,
  // since a lock left held would block the next creation from another thread.
  FLock->Enter();
  try {
    OleCheck(FD2DFactory->CreateDCRenderTarget(p, Target));
  } catch (...) {
    FLock->Leave();
    throw;
  }
  FLock->Leave();
  Target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  Target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
}

void THtD2DHelper::CreateHwndRenderTarget(HWND Window, Cardinal Width, Cardinal Height,
                                          IPtr<ID2D1HwndRenderTarget>& Target) {
  D2D1_RENDER_TARGET_PROPERTIES p;
  p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE);
  // At 96 dpi one Direct2D unit is one pixel, so coordinates are window pixels.
  p.dpiX = p.dpiY = 96;
  D2D1_HWND_RENDER_TARGET_PROPERTIES h;
  h.hwnd = Window;
  h.pixelSize = SizeU(Width, Height);
  h.presentOptions = D2D1_PRESENT_OPTIONS_RETAIN_CONTENTS | D2D1_PRESENT_OPTIONS_IMMEDIATELY;
  FLock->Enter();
  try {
    // A first failure is not yet an error: the same window and size are tried again with the
    // software type, and only that second result raises.
    if (FAILED(FD2DFactory->CreateHwndRenderTarget(p, h, Target))) {
      p.type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;
      OleCheck(FD2DFactory->CreateHwndRenderTarget(p, h, Target));
    }
  } catch (...) {
    FLock->Leave();
    throw;
  }
  FLock->Leave();
  Target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  Target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
}

THtD2DHelper* D2DHelper() {
  // If the constructor throws, GHelper stays empty and the next call tries again.
  if (!GHelper) GHelper = std::make_unique<THtD2DHelper>();
  return GHelper.get();
}

IPtr<IDWriteFactory> GetDWriteFactory() { return D2DHelper()->FDWriteFactory; }

void FreeD2DHelper() {
  GHelper.reset();
  ReleaseDWriteFactory();
}

bool IsDirectXSupported() {
  if (GDirectXTested) return GDirectXSupported;
  // Set before the attempt, so a failure is remembered too and later calls answer false without
  // another try.
  GDirectXTested = true;
  try {
    GetDWriteFactory();
    GDirectXSupported = true;
  } catch (...) {
  }
  return GDirectXSupported;
}

void StartDirect2D(const THtCanvasMeta* CanvasClass) {
  if (GDirectXTested) return;
  GDirectXTested = true;
  try {
    GetDWriteFactory();
    GDirectXSupported = true;
    HtDefaultCanvasClass = CanvasClass;
  } catch (...) {
  }
}

void DetectColorFonts() {
  GColorFontsEnabled = true;
  GColorFontsTested = true;
}

bool ColorFontsTested() { return GColorFontsTested; }
bool ColorFontsEnabled() { return GColorFontsEnabled; }

void OleCheck(HRESULT Result) {
  if (SUCCEEDED(Result)) return;
  // The message shows the code signed, ErrorCode keeps the same bits unsigned: E_FAIL (0x80004005)
  // reads -2147467259 in the text and 2147500037 in the field.
  EOSError e(Format(u"System Error.  Code: %d.\r\n%s", {Integer(Result), String(u"Drawing failed")}));
  e.ErrorCode = Cardinal(Result);
  throw e;
}

D2D1_COLOR_F ColorF(Cardinal ARGB) {
  // For example, 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128 / 255, about 0.502.
  return {((ARGB >> 16) & 255) / 255.0f, ((ARGB >> 8) & 255) / 255.0f, (ARGB & 255) / 255.0f, (ARGB >> 24) / 255.0f};
}

D2D1_RECT_F RectF(const TRect& R) { return {Single(R.Left), Single(R.Top), Single(R.Right), Single(R.Bottom)}; }
D2D1_RECT_F RectF(const TRectF& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

D2D1_MATRIX_3X2_F TranslationMatrix(Single dx, Single dy) { return {1, 0, 0, 1, dx, dy}; }
D2D1_MATRIX_3X2_F ScaleMatrix(Single sx, Single sy, Single dx, Single dy) { return {sx, 0, 0, sy, dx, dy}; }

D2D1_MATRIX_3X2_F RotationMatrix(Single Angle, Single cx, Single cy) {
  D2D1_MATRIX_3X2_F m;
  D2D1MakeRotateMatrix(Angle, Point2F(cx, cy), &m);
  return m;
}

D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& A, const D2D1_MATRIX_3X2_F& B) {
  // The order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, the other way round
  // to 26.
  return FromRaster(TRasterMatrix::Multiply(ToRaster(A), ToRaster(B)));
}

D2D1_MATRIX_3X2_F MatrixF(const THtMatrixData& M) { return {M.m11, M.m12, M.m21, M.m22, M.dx, M.dy}; }
