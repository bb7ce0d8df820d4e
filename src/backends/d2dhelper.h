// The Direct2D back end's process-wide device holder and the value conversions
// every part of that back end uses.
//
// The device objects of the design (Direct3D device and context, DXGI device,
// adapter and factory) have no counterpart over Cairo: the holder keeps the
// Direct2D factory, the shared text factory and the creation lock.
#pragma once

#include "d2d/d2d1.h"
#include "d2d/dwrite.h"
#include "draw/matrix.h"
#include "rtl/threads.h"

class THtD2DHelper : public TObject {
  VM_CLASS(THtD2DHelper, TObject)
 public:
  // Makes the factories; a failure propagates and nothing is kept.
  THtD2DHelper();
  ~THtD2DHelper() override;

  // A render target for a device context given later with BindDC.
  void CreateDCRenderTarget(IPtr<ID2D1DCRenderTarget>& Target);
  // A render target that shows in a window.
  void CreateHwndRenderTarget(HWND Window, Cardinal Width, Cardinal Height, IPtr<ID2D1HwndRenderTarget>& Target);

  IPtr<ID2D1Factory> FD2DFactory;    // every target, stroke style and geometry comes from it
  IPtr<ID2D1Factory1> FD2DFactory1;  // the same object
  IPtr<IDWriteFactory> FDWriteFactory;
  std::unique_ptr<TCriticalSection> FLock;  // guards render-target creation
};

// The process-wide holder, made on the first call.
THtD2DHelper* D2DHelper();
IPtr<IDWriteFactory> GetDWriteFactory();
// Frees the holder (the back end's shut-down).
void FreeD2DHelper();

// Whether the Direct2D back end works in this process: tested once (it makes the
// holder), never raises.
bool IsDirectXSupported();
// The colour-font test: Cairo draws colour bitmap glyphs, so it answers true.
void DetectColorFonts();
bool ColorFontsTested();
bool ColorFontsEnabled();

// Raises EOSError with the result code when it is a failure.
void OleCheck(HRESULT Result);

// ARGB (alpha in the top byte) to float channels, not premultiplied.
D2D1_COLOR_F ColorF(Cardinal ARGB);
D2D1_RECT_F RectF(const TRect& R);
D2D1_RECT_F RectF(const TRectF& R);
D2D1_MATRIX_3X2_F TranslationMatrix(Single dx, Single dy);
D2D1_MATRIX_3X2_F ScaleMatrix(Single sx, Single sy, Single dx, Single dy);
// Rotation by Angle degrees about (cx, cy).
D2D1_MATRIX_3X2_F RotationMatrix(Single Angle, Single cx, Single cy);
// A applied first, then B, in double precision.
D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& A, const D2D1_MATRIX_3X2_F& B);
D2D1_MATRIX_3X2_F MatrixF(const THtMatrixData& M);

class THtCanvasMeta;
// The back end's start-up: unless the availability test already ran, tests it
// and on success makes CanvasClass the default canvas class; any failure keeps
// the previous default.
void StartDirect2D(const THtCanvasMeta* CanvasClass);
