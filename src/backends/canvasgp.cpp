// THtCanvasGP: class-level answers, scenes, state, clipping, transforms, pixel
// snapping and start-up.
#include "backends/canvasgp.h"

#include <algorithm>
#include <cmath>

#include "backends/fontgp.h"
#include "backends/imagegp.h"
#include "backends/pathgp.h"
#include "core/dictionaries.h"
#include "gdi/fontinfo.h"
#include "rtl/stringlist.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

VM_IMPLEMENT_CLASS_WITH(THtCanvasGP, THtCanvasGPMetaclass)
VM_IMPLEMENT_CLASS(THtGPGraphicsTarget)

namespace {

// Both globals are made on first request and freed by FinalizeCanvasGP. The getters hand out plain
// pointers that callers must not delete or keep beyond that.
std::unique_ptr<THtStringList> GGPAllFonts;
std::unique_ptr<THtGPFontCollection> GGPSharedFonts;

// Halves away from zero.
double RoundAwayGP(double V) { return V < 0 ? std::trunc(V - 0.5) : std::trunc(V + 0.5); }

}  // namespace

// ---- Class-level answers ----------------------------------------------------------------

THtStringList* THtCanvasGPMetaclass::AllFonts() const {
  if (!GGPAllFonts) GGPAllFonts = std::make_unique<THtStringList>(31);
  return GGPAllFonts.get();
}

// These answers name this back end's own classes. Objects made from them pass the casts in PenGP,
// BrushGP and PathGP, and so are used directly instead of being copied.
THtBrushClass THtCanvasGPMetaclass::BrushClass() const { return &THtBrushGP::ClassInfo(); }
THtPenClass THtCanvasGPMetaclass::PenClass() const { return &THtPenGP::ClassInfo(); }
THtFontClass THtCanvasGPMetaclass::FontClass() const { return &THtFontGP::ClassInfo(); }
THtImageClass THtCanvasGPMetaclass::ImageClass() const { return &THtImageGP::ClassInfo(); }
THtPathClass THtCanvasGPMetaclass::PathClass() const { return &THtPathGP::ClassInfo(); }
THtBitmapClass THtCanvasGPMetaclass::BitmapClass() const { return &THtBitmapGP::ClassInfo(); }

THtFontCollection* THtCanvasGPMetaclass::SharedFontCollection() const {
  if (!GGPSharedFonts) GGPSharedFonts = std::make_unique<THtGPFontCollection>(this, nullptr, true);
  return GGPSharedFonts.get();
}

THtFontCollection* THtCanvasGPMetaclass::CreateFontCollection() const {
  // Unlike the shared collection, a new one is made at each call and no pointer to it is kept
  // here.
  return new THtGPFontCollection(this, nullptr, false);
}

void THtCanvasGPMetaclass::GetFonts(TStrings* List) const {
  for (const TInstalledFamily& f : InstalledFontFamilies())
    if (!f.Name.empty() && f.Name[0] != u'@' && f.Outline) List->Add(f.Name);
}

// Builds a one-image ICO file by hand: a 6-byte header, a 16-byte directory entry and then the PNG
// bytes. An object that is not a TImageList raises EInvalidCast.
TBytes THtCanvasGPMetaclass::ImageListItemtoBytes(TObject* ImageList, Integer Index) const {
  auto* list = dynamic_cast<TImageList*>(ImageList);
  if (!list) throw EInvalidCast(u"Invalid class typecast");
  if (Index < 0 || Index >= list->Count()) return {};
  // One 32-bit image stored as PNG: its alpha is its transparency.
  const TBytes png = list->GetImageBytes(Index);
  const Integer w = list->Width(), h = list->Height();
  TBytes r(22, 0);
  r[2] = 1;  // icon
  r[4] = 1;  // one image
  // The ICO format has one byte for each side and writes 256 as 0; a side of 48 is stored as 48.
  r[6] = Byte(w >= 256 ? 0 : w);
  r[7] = Byte(h >= 256 ? 0 : h);
  r[10] = 1;   // planes
  r[12] = 32;  // bits per pixel
  const Cardinal size = Cardinal(png.size()), offset = 22;
  // Size and offset are stored low byte first: a size of 0x1234 gives 34 12 00 00 in bytes 14 to
  // 17. The offset is 22, where the PNG is appended.
  for (int i = 0; i < 4; ++i) {
    r[size_t(14 + i)] = Byte(size >> (8 * i));
    r[size_t(18 + i)] = Byte(offset >> (8 * i));
  }
  r.insert(r.end(), png.begin(), png.end());
  return r;
}

// ---- Construction and scenes ------------------------------------------------------------

THtCanvasGP::THtCanvasGP() = default;

// Only the graphics made by BeginScene is freed; one handed in through a THtGPGraphicsTarget stays
// with its owner.
THtCanvasGP::~THtCanvasGP() {
  SF.reset();
  FOwnG.reset();
}

// Chooses the graphics object, sets its drawing modes and then builds the scene's transform.
// Without a usable device context G stays null: the methods below then skip their GDI+ calls,
// while matrix and state stack are still kept.
void THtCanvasGP::BeginScene(const THtCanvasScene& AScene) {
  if (auto* c = dynamic_cast<TCanvas*>(AScene.Canvas)) {
    Canvas = c;
    FExternalG = false;
  } else if (auto* t = dynamic_cast<THtGPGraphicsTarget*>(AScene.Canvas); t && t->Graphics) {
    G = t->Graphics;
    FExternalG = true;
  }
  if (FExternalG) {
    // The owner's state, given back in EndScene.
    FSavedState = G->Save();
  } else {
    // The old graphics goes before a new one is made, and G is cleared so that it cannot point to
    // the freed object.
    FOwnG.reset();
    G = nullptr;
    if (Canvas && Canvas->Handle()) {
      FOwnG = GpGraphics::FromHDC(Canvas->Handle());
      G = FOwnG.get();
    }
  }
  if (G) {
    G->SetSmoothingMode(SmoothingModeAntiAlias);
    G->SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  }
  // A copy of the format used for measuring, so that drawn text follows the same layout settings.
  if (!SF) SF = std::make_unique<GpStringFormat>(GetMeasure()->SF);
  // Saved states belong to the graphics they were taken from, so leftovers of an earlier scene
  // must not be restored on this one.
  StateStack.clear();
  THtCanvas::BeginScene(AScene);
  // The offset is in unscaled units and is multiplied here, because the translation comes before
  // the scaling. With ViewPort.Left = 20, OffsetX = 5 and a scale of 2 the origin is at 30, and x
  // = 10 lands on 50.
  TranslateTransform(Single(AScene.ViewPort.Left + double(AScene.OffsetX) * AScene.Scale),
                     Single(AScene.ViewPort.Top + double(AScene.OffsetY) * AScene.Scale));
  if (AScene.Scale != 1) ScaleTransform(AScene.Scale, AScene.Scale);
}

void THtCanvasGP::EndScene() {
  if (FExternalG && G) G->Restore(FSavedState);
  THtCanvas::EndScene();
}

// ---- State, clips and transforms --------------------------------------------------------

void THtCanvasGP::SaveState() {
  THtCanvas::SaveState();
  // Without a graphics a 0 is pushed all the same, so this stack stays as deep as the saves made
  // in the base class.
  StateStack.push_back(G ? G->Save() : 0);
}

void THtCanvasGP::RestoreState() {
  // Tested before anything changes, so a surplus call leaves graphics and base class as they were.
  if (StateStack.empty()) throw Exception(u"Restore from empty GDI+ state stack");
  if (G) G->Restore(StateStack.back());
  StateStack.pop_back();
  THtCanvas::RestoreState();
}

void THtCanvasGP::SetClip(const TRectF& R) {
  // Replaces the clip, including what earlier IntersectClip calls left; the two methods below can
  // only narrow it.
  if (G) G->SetClip(GPRect(R), CombineModeReplace);
}

void THtCanvasGP::IntersectClip(const TRectF& R) {
  if (G) G->IntersectClip(GPRect(R));
}

void THtCanvasGP::IntersectClip(THtPath* ClipPath) {
  if (!G || !ClipPath) return;
  // Owns the converted path, if one is needed, until the region has been built from it.
  std::unique_ptr<THtPathGP> tmp;
  G->IntersectClip(GpRegion(PathGP(ClipPath, tmp)->Path));
}

void THtCanvasGP::SetSmoothingMode(bool Smooth) {
  if (G) G->SetSmoothingMode(Smooth ? SmoothingModeAntiAlias : SmoothingModeNone);
}

void THtCanvasGP::SetCompositingMode(bool ModeOver) {
  if (G) G->SetCompositingMode(ModeOver ? CompositingModeSourceOver : CompositingModeSourceCopy);
}

// Changes the graphics and, through the base class, the current matrix in the same way. The
// snapping methods read that matrix, so the two must not drift apart. With Add, M acts on
// coordinates first: under a scale of 2, a translation by 10 moves a point by 20 pixels.
void THtCanvasGP::MatrixTransform(const THtCustomMatrix* M, bool Add) {
  if (!M) return;
  if (G) {
    const GpMatrix m = GPMatrix(M->Matrix);
    if (Add)
      G->MultiplyTransform(m, MatrixOrderPrepend);
    else
      G->SetTransform(m);
  }
  THtCanvas::MatrixTransform(M, Add);
}

void THtCanvasGP::SetImageColorMatrix(const THtColorMatrix& CM) {
  THtCanvas::SetImageColorMatrix(CM);
  std::copy(CM.begin(), CM.end(), FImageMatrix.begin());
}

void THtCanvasGP::Clear(Cardinal AColor) {
  if (G) G->Clear(AColor);
}

// ---- Pixel snapping -----------------------------------------------------------------------

Single THtCanvasGP::SnapCoord(Single x) const {
  const double m11 = FCurrentMatrix.m11;
  // Rounds in device pixels and converts back: with m11 = 1.5, x = 3 is pixel 4.5, rounds to 5 and
  // returns 3.333. Rotated, skewed or mirrored matrices return x unchanged.
  if (m11 > 0 && FCurrentMatrix.m12 == 0) return Single(RoundAwayGP(x * m11) / m11);
  return x;
}

Single THtCanvasGP::SnapHalf(Single x, bool Half) const {
  const double m11 = FCurrentMatrix.m11;
  // Works for mirrored scales too, since dividing by the same negative m11 restores the sign. From
  // a scale of 9 upwards x is left as it is.
  if ((FCurrentMatrix.Flags == mfScale || FCurrentMatrix.Flags == mfNegativeScale) && m11 != 0 && m11 < 9) {
    // Half aims at the middle of a device pixel, where a line one pixel wide is sharp. With m11 =
    // 2, x = 10.5 gives 10 + 0.25, which is device position 20.5.
    if (Half) return Single(RoundAwayGP((x - 0.5) * m11) / m11 + 0.5 / m11);
    return Single(RoundAwayGP(x * m11) / m11);
  }
  return x;
}

Single THtCanvasGP::SnapWidth(Single w) const {
  // Zero has to stay zero, as the minimum below would turn it into a visible pixel.
  if (w == 0) return 0;
  const double m11 = FCurrentMatrix.m11;
  // Taking off 0.25 makes widths round up only from three quarters: 1.7 pixels become 1 and 1.75
  // become 2. A width of 0.2 is raised to one pixel.
  if (m11 > 0 && FCurrentMatrix.m12 == 0) return Single(std::max(1.0, RoundAwayGP(w * m11 - 0.25)) / m11);
  return w;
}

// ---- Primitives of other back ends ------------------------------------------------------

THtPenGP* THtCanvasGP::PenGP(THtPen* Pen, std::unique_ptr<THtPenGP>& Tmp) {
  // A pen of this back end is returned as it is and Tmp stays empty. Otherwise the result belongs
  // to Tmp and is valid only as long as Tmp is. Pen must not be null.
  if (auto* p = dynamic_cast<THtPenGP*>(Pen)) return p;
  Tmp = std::make_unique<THtPenGP>(Pen->Color(), Pen->Width());
  Tmp->SetStyle(Pen->Style());
  Tmp->SetLineJoin(Pen->LineJoin());
  Tmp->SetLineCap(Pen->LineCap());
  Tmp->SetDashOffset(Pen->DashOffset());
  // The pattern as it is kept, in widths of the same pen.
  if (!Pen->Dashes.empty()) {
    Tmp->Dashes = Pen->Dashes;
    // Comes after SetStyle, so that an explicit pattern has the last word over the dash style.
    Tmp->Pen.SetDashPattern(Pen->Dashes);
  }
  return Tmp.get();
}

// Returns the brush itself or a converted copy held by Tmp. Even the brush itself gets its spread
// and matrix again, since they may have changed since the last use.
THtBrushGP* THtCanvasGP::BrushGP(THtBrush* Brush, std::unique_ptr<THtBrushGP>& Tmp) {
  if (auto* b = dynamic_cast<THtBrushGP*>(Brush)) {
    LinearSpreadAndMatrix(b);
    return b;
  }
  if (Brush->Kind == hbGradient) {
    Tmp = std::make_unique<THtBrushGP>(THtGradientTag{}, Brush->GradientRect, 0, 0, Brush->Angle, Brush->FillRect);
  } else if (Brush->Kind == hbRadial) {
    // The matrix is copied value by value, so that the two brushes do not share one object.
    Tmp = std::make_unique<THtBrushGP>(THtRadialTag{}, Brush->OffsetX, Brush->OffsetY, Brush->CX, Brush->CY,
                                       Brush->FX, Brush->FY, Brush->Radius,
                                       Brush->Matrix ? new THtCustomMatrix(Brush->Matrix->Matrix.m11,
                                                                           Brush->Matrix->Matrix.m12,
                                                                           Brush->Matrix->Matrix.m21,
                                                                           Brush->Matrix->Matrix.m22,
                                                                           Brush->Matrix->Matrix.dx,
                                                                           Brush->Matrix->Matrix.dy)
                                                     : nullptr);
  } else {
    Tmp = std::make_unique<THtBrushGP>(Brush->Color());
    // A solid colour has no stops, spread or matrix, so the steps below do not concern it.
    return Tmp.get();
  }
  Tmp->Spread = Brush->Spread;
  if (Brush->Kind == hbGradient && Brush->Matrix) {
    const THtMatrixData& m = Brush->Matrix->Matrix;
    Tmp->Matrix = new THtCustomMatrix(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  }
  Tmp->SetGradientColors(Brush->GradientPositions, Brush->GradientColors);
  // Reads Spread and Matrix, so it must follow their assignment.
  LinearSpreadAndMatrix(Tmp.get());
  return Tmp.get();
}

void THtCanvasGP::LinearSpreadAndMatrix(THtBrushGP* B) {
  // Set when the brush is used: the drawing layer gives the spread and the
  // matrix (an SVG gradient's bounding-box units) after the brush is made.
  if (B->Kind != hbGradient || !B->Brush || B->Brush->Kind() != gbkLinear) return;
  // The cast relies on the kind test above, which lets only linear brushes through.
  auto* g = static_cast<GpLinearGradientBrush*>(B->Brush.get());
  g->SetWrapMode(B->Spread == gsRepeat ? WrapModeTile : B->Spread == gsReflect ? WrapModeTileFlipX : WrapModeClamp);
  // Without a matrix the identity is set, so that a transform from an earlier use does not linger.
  g->SetTransform(B->Matrix ? GPMatrix(B->Matrix->Matrix) : GpMatrix());
}

// Same contract as PenGP and BrushGP: the path itself, or a copy that lives as long as Tmp. The
// copy takes over the fill mode, which decides whether overlapping parts are inside.
THtPathGP* THtCanvasGP::PathGP(THtPath* Path, std::unique_ptr<THtPathGP>& Tmp) const {
  if (auto* p = dynamic_cast<THtPathGP*>(Path)) return p;
  Tmp = std::make_unique<THtPathGP>(Path->ForClip());
  Tmp->SetFillModeWinding(Path->FillModeWinding());
  Tmp->AddPath(*Path);
  return Tmp.get();
}

// ---- Start-up -------------------------------------------------------------------------------

void InitializeCanvasGP() {
  // A class chosen earlier stays the default, so this can run before or after other back ends set
  // theirs.
  if (!HtDefaultCanvasClass) HtDefaultCanvasClass = &THtCanvasGP::ClassInfo();
}

void FinalizeCanvasGP() {
  // Pointers from SharedFontCollection and AllFonts are invalid from here on; a later call to
  // either would build a new object.
  GGPSharedFonts.reset();
  GGPAllFonts.reset();
  FreeGPMeasure();
}
