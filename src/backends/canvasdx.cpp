// THtCanvasDX: scenes, render targets, the state stack and clipping; the back
// end's start-up.
#include "backends/canvasdx.h"

#include "backends/canvasgdi.h"
#include "backends/metacanvasdx.h"
#include "backends/pdfexportcairo.h"

#include <atomic>
#include <cmath>

#include "backends/bitmapdx.h"
#include "backends/canvasgp.h"
#include "backends/d2dhelper.h"
#include "backends/pathdx.h"
#include "backends/textdx.h"
#include "backends/textobjectdx.h"
#include "core/dictionaries.h"
#include "vcl/graphics.h"

VM_IMPLEMENT_CLASS_WITH(THtCanvasDX, THtCanvasDXMeta)

namespace {

// Every new render target takes the next number, so resources made for a dead
// target never pass as current (a clock tick can be shared by two targets).
std::atomic<Int64> GTargetVersion{0};

// Made by the first AllFonts call and released in FinalizeBackends; callers get a plain pointer
// and do not own it.
std::unique_ptr<THtStringList> GAllFonts;

// Content bounds of a clip layer: far beyond any surface.
constexpr Single kLayerBounds = 400000;

}  // namespace

// ---- Class-level answers ----------------------------------------------------------------

THtStringList* THtCanvasDXMeta::AllFonts() const {
  if (!GAllFonts) GAllFonts = std::make_unique<THtStringList>();
  return GAllFonts.get();
}

THtPathClass THtCanvasDXMeta::PathClass() const { return &THtPathDX::ClassInfo(); }
THtBitmapClass THtCanvasDXMeta::BitmapClass() const { return &THtBitmapDX::ClassInfo(); }

// ---- Construction -------------------------------------------------------------------------

THtCanvasDX::THtCanvasDX() {
  FBindMatrix.Reset();
  D2D1_STROKE_STYLE_PROPERTIES p;
  p.miterLimit = kMiterLimit;
  D2DHelper()->FD2DFactory->CreateStrokeStyle(p, nullptr, 0, FPenStyle);
  FCustomRender = std::make_unique<TDXCustomTextRenderer>();
}

THtCanvasDX::~THtCanvasDX() = default;

// ---- Scenes -------------------------------------------------------------------------------

void THtCanvasDX::BeginScene(const THtCanvasScene& AScene) {
  if (!IsDirectXSupported()) return;
  FCanvas = dynamic_cast<TCanvas*>(AScene.Canvas);
  if (!ColorFontsTested()) DetectColorFonts();
  FBindMatrix.Reset();
  FHasBindMatrix = false;
  // The kept target is used again only while FContext is still set: EndScene drops it when the
  // target is lost, which sends the next scene of the same window into the branch that builds a
  // new one.
  const bool sameWindow = AScene.Window != 0 && AScene.Window == FWindowDC && FContext;
  if (sameWindow) {
    // FLastClipRect still holds the previous scene's rectangle here. Only a change of size
    // matters; a rectangle that has merely moved keeps the target as it is.
    if (FLastClipRect.Width() != AScene.ClipRect.Width() || FLastClipRect.Height() != AScene.ClipRect.Height()) {
      auto* hwnd = dynamic_cast<ID2D1HwndRenderTarget*>(FContext.get());
      if (hwnd) {
        const D2D1_SIZE_U size =
            SizeU(UINT32(std::max(0, AScene.ClipRect.Width())), UINT32(std::max(0, AScene.ClipRect.Height())));
        OleCheck(hwnd->Resize(&size));
      }
    }
  } else {
    FContext = nullptr;
    FWindowDC = AScene.Window;
    const HDC dc = FCanvas ? FCanvas->Handle() : nullptr;
    // A device context of another window (or of none) is drawn through a DC target.
    if (FWindowDC != 0 && WindowFromDC(dc) != FWindowDC) FWindowDC = 0;
    if (FWindowDC != 0) {
      IPtr<ID2D1HwndRenderTarget> t;
      D2DHelper()->CreateHwndRenderTarget(FWindowDC, Cardinal(std::max(0, AScene.ViewPort.Width())),
                                          Cardinal(std::max(0, AScene.ViewPort.Height())), t);
      FContext = t;
    } else {
      IPtr<ID2D1DCRenderTarget> t;
      D2DHelper()->CreateDCRenderTarget(t);
      const RECT r = AScene.ClipRect;
      OleCheck(t->BindDC(dc, &r));
      // A DC target starts at the corner of the bound rectangle, so canvas coordinates have to be
      // shifted back by it. With a clip starting at (100, 40), the point (120, 50) lands on target
      // pixel (20, 10).
      FBindMatrix.Init(1, 0, 0, 1, Single(-r.Left), Single(-r.Top));
      FHasBindMatrix = r.Left != 0 || r.Top != 0;
      FBindMatrix.UpdateFlags();
      FContext = t;
    }
    // Image bitmaps remember this number. MakeImageBitmap compares it and builds a bitmap again
    // when it was made for an earlier target.
    FContextVersion = ++GTargetVersion;
    FContext->CreateSolidColorBrush(ColorF(0xFFFFFFFF), nullptr, FDXSolidBrush);
    // These were made for the old target and cannot be used on the new one. On a kept window
    // target they survive from scene to scene.
    FBlurCache.reset();
    FPen.reset();
    FSolidBrush.reset();
  }
  FLastClipRect = AScene.ClipRect;
  StateStack.clear();
  FOuter = {};
  FContext->BeginDraw();
  THtCanvas::BeginScene(AScene);
  // The bind offset holds from the start: a scene without offset or scale never
  // reaches MatrixTransform below.
  ApplyTransform();
  // The scene's offset is in unscaled units, so it is multiplied by the scale before the scale
  // enters the matrix: viewport left 10, offset 5 and scale 2 give a shift of 20.
  TranslateTransform(Single(AScene.ViewPort.Left + double(AScene.OffsetX) * AScene.Scale),
                     Single(AScene.ViewPort.Top + double(AScene.OffsetY) * AScene.Scale));
  if (AScene.Scale != 1) ScaleTransform(AScene.Scale, AScene.Scale);
}

void THtCanvasDX::BeginScene2(const TRect& AViewPort, const TRect& AClipRect, Single OffsetX, Single OffsetY,
                              Single AScale) {
  if (!FContext) return;
  FContext->CreateSolidColorBrush(ColorF(0xFFFFFFFF), nullptr, FDXSolidBrush);
  StateStack.clear();
  FOuter = {};
  FContext->BeginDraw();
  if (AScale != 1) ScaleTransform(AScale, AScale);
  // The shift is measured from the clip rectangle's corner: viewport left 30, clip left 20 and
  // offset 0 move the drawing by 10.
  TranslateTransform(Single(AViewPort.Left - AClipRect.Left + double(OffsetX) * AScale),
                     Single(AViewPort.Top - AClipRect.Top + double(OffsetY) * AScale));
  FLastClipRect = AClipRect;
}

void THtCanvasDX::EndScene() {
  THtCanvas::EndScene();
  if (!FContext) return;
  // What a caller left pushed is popped, so a missing RestoreState does not turn
  // into a failed target.
  while (!StateStack.empty()) {
    // Works from the innermost state outwards. FOuter comes last because its clips and layers were
    // pushed while no state was open, so they lie below those of the stack.
    PopPushed(StateStack.back());
    StateStack.pop_back();
  }
  PopPushed(FOuter);
  FOuter = {};
  const HRESULT hr = FContext->EndDraw();
  if (hr == D2DERR_RECREATE_TARGET) {
    // Dropping the target makes Context() nil, and the drawing calls that test FContext do nothing
    // until BeginScene has made another one.
    FContext = nullptr;
    return;
  }
  OleCheck(hr);
}

// Counterpart of BeginScene2: the reference to the caller's target is given up here, so a new one
// must be set with SetContext before the next such scene.
void THtCanvasDX::EndTargetScene() {
  if (FContext) FContext->EndDraw();
  StateStack.clear();
  FOuter = {};
  FContext = nullptr;
}

// ---- Transform and state --------------------------------------------------------------------

void THtCanvasDX::ApplyTransform() {
  if (!FContext) return;
  if (FHasBindMatrix)
    FContext->SetTransform(Multiply(MatrixF(FCurrentMatrix), MatrixF(FBindMatrix)));
  else
    FContext->SetTransform(MatrixF(FCurrentMatrix));
}

void THtCanvasDX::MatrixTransform(const THtCustomMatrix* M, bool Add) {
  THtCanvas::MatrixTransform(M, Add);
  ApplyTransform();
}

void THtCanvasDX::SaveState() {
  THtCanvas::SaveState();
  // One entry for each matrix the base class saves; the two stacks must grow and shrink together.
  StateStack.emplace_back();
}

// The reference holds only until the next SaveState or RestoreState, which may move or remove the
// entry.
THtDXState& THtCanvasDX::Innermost() { return StateStack.empty() ? FOuter : StateStack.back(); }

// The counts in S are left as they are, so the caller has to drop or reset S afterwards, or the
// same clips would be popped twice.
void THtCanvasDX::PopPushed(const THtDXState& S) {
  if (!FContext) return;
  for (Integer i = 0; i < S.ClipCount; ++i) FContext->PopAxisAlignedClip();
  for (Integer i = 0; i < S.PushedLayerCount; ++i) FContext->PopLayer();
}

void THtCanvasDX::RestoreState() {
  // Checked before the base class is called, so a surplus RestoreState leaves the matrix untouched
  // as well.
  if (StateStack.empty()) return;
  THtCanvas::RestoreState();
  PopPushed(StateStack.back());
  ApplyTransform();
  StateStack.pop_back();
}

void THtCanvasDX::IntersectClip(const TRectF& R) {
  if (!FContext) return;
  TRectF r = R;
  const Single w = r.Right - r.Left, h = r.Bottom - r.Top;
  // The negated comparisons are also true for NaN. The empty rectangle is still pushed, which
  // keeps the count in step with the target.
  if (!(w > 0) || !(h > 0)) r = TRectF{0, 0, 0, 0};
  FContext->PushAxisAlignedClip(RectF(r), D2D1_ANTIALIAS_MODE_ALIASED);
  ++Innermost().ClipCount;
}

void THtCanvasDX::SetClip(const TRectF& R) {
  if (!FContext) return;
  // Direct2D intersects nested clips, so this narrows the clips already pushed and does not
  // replace them. Its edges are antialiased, unlike those of IntersectClip.
  FContext->PushAxisAlignedClip(RectF(R), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  ++Innermost().ClipCount;
}

void THtCanvasDX::IntersectClip(THtPath* ClipPath) {
  if (!FContext || !ClipPath) return;
  IPtr<ID2D1Layer> layer;
  OleCheck(FContext->CreateLayer(nullptr, layer));
  std::unique_ptr<THtPathDX> tmp;
  THtPathDX* p = PathDX(ClipPath, tmp);
  // The path has to be ended before its geometry is read. The layer parameters hold only a plain
  // pointer to that geometry, so tmp must live until PushLayer has run.
  p->EndPath();
  D2D1_LAYER_PARAMETERS lp;
  lp.contentBounds = RectF(-kLayerBounds, -kLayerBounds, kLayerBounds, kLayerBounds);
  lp.geometricMask = p->Geometry();
  lp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  lp.layerOptions = D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE;
  FContext->PushLayer(lp, layer.get());
  ++Innermost().PushedLayerCount;
}

void THtCanvasDX::SetSmoothingMode(bool Smooth) {
  if (FContext)
    FContext->SetAntialiasMode(Smooth ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
}

const THtCanvasMeta* THtCanvasDXMeta::PrintCanvasClass() const { return &THtMetaCanvasDX::ClassInfo(); }

bool THtCanvasDX::Print(TObject*, const String&) {
  throw Exception(u"Use HtDefaultCanvasClass.PrintCanvasClass for creating print documents");
}

void THtCanvasDX::Clear(Cardinal AColor) {
  if (!FContext) return;
  if (AColor <= 0x00FFFFFF) AColor |= 0xFF000000;
  const D2D1_COLOR_F c = ColorF(AColor);
  FContext->Clear(&c);
}

// The result belongs either to the caller's Path or to Tmp, so it must not be used after either of
// them is gone. Path must not be null.
THtPathDX* THtCanvasDX::PathDX(THtPath* Path, std::unique_ptr<THtPathDX>& Tmp) const {
  if (auto* p = dynamic_cast<THtPathDX*>(Path)) return p;
  // A path of another class (a replayed recording): its records in a path of ours.
  Tmp = std::make_unique<THtPathDX>(Path->ForClip());
  Tmp->SetFillModeWinding(Path->FillModeWinding());
  Tmp->AddPath(*Path);
  return Tmp.get();
}

// ---- Start-up -------------------------------------------------------------------------------

void InitializeBackends() {
  // The program never runs as a library here, so the back end becomes the
  // default whenever it works.
  InitializeCanvasGP();
  StartDirect2D(&THtCanvasDX::ClassInfo());
  // The call also creates the list when none exists yet; a later start-up empties the one already
  // there.
  THtCanvasDX::ClassInfo().AllFonts()->Clear();
  InitializeTextDX();
  RegisterCairoPDFExporter();
}

void FinalizeBackends() {
  FinalizeCanvasGDI();
  FinalizeCanvasGP();
  FinalizeTextDX();
  GAllFonts.reset();
  FreeD2DHelper();
}
