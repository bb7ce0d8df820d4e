/*
 * Reduces drawing to a few primitives: lines, arcs, ellipses and rectangles become a temporary
 * path from the class's own path class, handed to DrawPath or FillPath, which raise until a back
 * end overrides them. Check boxes, radio buttons and buttons are composed from those shapes.
 * FillImage works out size, position and tile grid and passes them to DrawImage or TileImage,
 * which calls DrawImage per tile. Transforms all pass through MatrixTransform into one current
 * matrix that SaveState and RestoreState stack and BeginScene resets. Paging starts with
 * BeginPaging, since NewPage takes its size and resolution from fields set there.
 */
#include "draw/canvas.h"

#include <cmath>

#include "css/background.h"
#include "draw/draw_init.h"
#include "draw/metalist.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/threads.h"

VM_IMPLEMENT_CLASS(THtCanvas)

THtCanvasClass HtDefaultCanvasClass = nullptr;
THtCanvasClass ReferenceCanvasClass = nullptr;

namespace {

// A static local is built on first use, so a service can be registered during start-up whatever
// the order in which global objects are constructed.
IPtr<IHtFontService>& FontServiceSlot() {
  static IPtr<IHtFontService> slot;
  return slot;
}

// Lengths beyond which repeated drawing (tiles, waves) would only burn time: no
// surface is this large.
constexpr double kMaxTiles = 1 << 20;
constexpr Single kMaxWaveLength = 1e5f;

// The tolerance is absolute, so a scale of 1.00005 counts as 1 and its transform is skipped. NaN
// compares as different.
inline bool SameAs(Single a, Single b) { return std::fabs(a - b) <= 0.0001f; }
// Rejects NaN and infinities only; an empty or inverted rectangle passes, so callers must cope
// with negative extents.
inline bool Finite(const TRectF& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Top) && std::isfinite(R.Right) && std::isfinite(R.Bottom);
}

}  // namespace

// After this FontService answers null until another service is registered.
void ReleaseFontService() { FontServiceSlot() = nullptr; }

void THtCanvasScene::Init(TObject* ACanvas, const TRect& AViewPort) {
  Canvas = ACanvas;
  Window = 0;
  ViewPort = AViewPort;
  ClipRect = AViewPort;
  OffsetX = OffsetY = 0;
  Scale = 1;
}

// ---- The canvas class ------------------------------------------------------------------

THtCanvas* THtCanvasMeta::Create() const { throw EAbstractError(); }
THtStringList* THtCanvasMeta::AllFonts() const { throw EAbstractError(); }
// The drawing code asks for these classes through CanvasClass(), so a back end that overrides one
// changes the primitives used by the inherited shapes as well.
THtBrushClass THtCanvasMeta::BrushClass() const { return &THtBrush::ClassInfo(); }
THtPenClass THtCanvasMeta::PenClass() const { return &THtPen::ClassInfo(); }
THtFontClass THtCanvasMeta::FontClass() const { return &THtFont::ClassInfo(); }
THtImageClass THtCanvasMeta::ImageClass() const { return &THtImage::ClassInfo(); }
THtPathClass THtCanvasMeta::PathClass() const { return &THtCustomPath::ClassInfo(); }
THtPageClass THtCanvasMeta::PageClass() const { return &THtPage::ClassInfo(); }
THtBitmapClass THtCanvasMeta::BitmapClass() const { return &THtBitmap::ClassInfo(); }
THtFontCollection* THtCanvasMeta::CreateFontCollection() const { return new THtFontCollection(this, nullptr, false); }

Single THtCanvasMeta::MeasureString(const String&, THtFont*, const THtTextStyle&, Single, Integer, Integer) const {
  throw EAbstractError();
}

bool THtCanvasMeta::HasFont(const String& FontName) const {
  TCriticalSection* lock = InstalledFontLock();
  if (lock) lock->Enter();
  // Releases the lock on every way out, including an exception from AllFonts or GetFonts. The lock
  // itself may be null, in which case the lookup runs unguarded.
  struct Leave {
    TCriticalSection* l;
    ~Leave() {
      if (l) l->Leave();
    }
  } leave{lock};
  THtStringList* all = AllFonts();
  // An empty list counts as not yet filled, so if GetFonts yields no names it is asked again at
  // the next call.
  if (all->Count == 0) {
    TStringList names;
    GetFonts(&names);
    for (Integer i = 0; i < names.Count(); ++i) all->Add(AnsiLowerCase(names[i]));
  }
  return all->Contains(AnsiLowerCase(FontName));
}

void THtCanvasMeta::RegisterFontService(IPtr<IHtFontService> AFontService) { FontServiceSlot() = AFontService; }
IPtr<IHtFontService> THtCanvasMeta::FontService() { return FontServiceSlot(); }

// ---- THtCanvas --------------------------------------------------------------------------

THtCanvas::THtCanvas() {
  FCurrentMatrix.Reset();
  InitialMatrix.Reset();
  RootMatrix.Reset();
  FFontDictionary = std::make_unique<THtStringList>();
}

THtCanvas::~THtCanvas() = default;

// The shape methods free this path as soon as DrawPath or FillPath returns, so an override of
// those must not keep the pointer.
std::unique_ptr<THtPath> THtCanvas::NewPath() const {
  return std::unique_ptr<THtPath>(CanvasClass()->PathClass()->Create(false));
}

// Index counts from 0, while the number NewPage gives a page counts from 1. The cast relies on the
// list holding pages only.
THtPage* THtCanvas::GetPage(Integer Index) const { return static_cast<THtPage*>(FPages.Items(Index)); }

void THtCanvas::TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                          const TPointF& Origin, bool RepeatX, bool RepeatY, Single Opacity, Single Radius) {
  // A tile below a pixel (background-size: 0.3px) would divide by nothing and never end.
  if (!(TileWidth >= 1) || !(TileHeight >= 1) || !Finite(R) || !std::isfinite(Origin.X) ||
      !std::isfinite(Origin.Y))
    return;
  // Brings the origin into 0 up to, but not including, t: with t = 10, 25 gives 5 and -3 gives 7.
  // The grid can then start at or just before the edge of R, never after it.
  auto phase = [](double o, double t) {
    double p = o - std::trunc(o / t) * t;
    return p < 0 ? p + t : p;
  };
  const double px = phase(Origin.X, TileWidth), py = phase(Origin.Y, TileHeight);
  // The phase is added because the first tile begins that far before the edge: a width of 100 with
  // phase 5 and tiles of 30 needs ceil(105 / 30) = 4 columns.
  const double cols = RepeatX ? std::ceil((double(R.Right) - R.Left + px) / TileWidth) : 1;
  const double rows = RepeatY ? std::ceil((double(R.Bottom) - R.Top + py) / TileHeight) : 1;
  // The negated tests also catch NaN. The product is checked in double before the casts to Integer
  // below, which could otherwise overflow.
  if (!(cols > 0) || !(rows > 0) || cols * rows > kMaxTiles) return;
  for (Integer t = 0; t < Integer(rows); ++t)
    for (Integer u = 0; u < Integer(cols); ++u) {
      // Each position is computed from the index in double rather than by adding up widths, so
      // rounding errors do not grow along a row.
      const Single l = Single(R.Left + u * double(TileWidth) - px), top = Single(R.Top + t * double(TileHeight) - py);
      DrawImage(Image, TRectF{l, top, l + TileWidth, top + TileHeight}, Opacity);
    }
}

void THtCanvas::BeginScene(const THtCanvasScene& AScene) {
  FScene = AScene;
  // States left over from an earlier scene become unreachable, but their slots stay allocated for
  // reuse.
  FStateStackIndex = -1;
  FCurrentMatrix.Reset();
  InitialMatrix.Reset();
  RootMatrix.Reset();
  // The viewport corner, offsets and scale go into RootMatrix alone; the current matrix does not
  // contain them here, which is what RootInCurrentMatrix reports as false.
  RootMatrix.Translate(Single(AScene.ViewPort.Left + AScene.OffsetX), Single(AScene.ViewPort.Top + AScene.OffsetY));
  if (!SameAs(AScene.Scale, 1)) RootMatrix.Scale(AScene.Scale, AScene.Scale);
}

void THtCanvas::SaveState() {
  // The index marks the top of the stack, not the vector's size, so slots freed by RestoreState
  // are reused. The cast to Integer matters for an empty vector: it gives -1 >= -1 and grows,
  // where an unsigned size less one would wrap to a huge value.
  if (FStateStackIndex >= Integer(FStateStack.size()) - 1) FStateStack.emplace_back();
  ++FStateStackIndex;
  FStateStack[FStateStackIndex].M = FCurrentMatrix;
}

// Only the matrix is kept in a state here; a back end with clips or modes to restore has to
// override both methods.
void THtCanvas::RestoreState() {
  if (FStateStackIndex < 0) return;
  FCurrentMatrix = FStateStack[FStateStackIndex].M;
  --FStateStackIndex;
}

void THtCanvas::DrawPath(THtPen*, THtPath*) { throw EAbstractError(); }
void THtCanvas::FillPath(THtBrush*, THtPath*) { throw EAbstractError(); }
void THtCanvas::DrawString(const String&, const TRectF&, THtFont*, const THtTextStyle&, Integer, Integer) {
  throw EAbstractError();
}

void THtCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  auto p = NewPath();
  p->AddLine(x1, y1, x2, y2);
  DrawPath(Pen, p.get());
}

void THtCanvas::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) {
  auto p = NewPath();
  p->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1);
  DrawPath(Pen, p.get());
}

void THtCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image || !Image->Vector || !Image->Meta) return;
  SaveState();
  // The clip comes before the translation because R is given in the coordinates in force on entry.
  IntersectClip(R);
  if (R.Left != 0 || R.Top != 0) TranslateTransform(R.Left, R.Top);
  const Single w = R.Right - R.Left;
  // The width is compared after rounding, so an image 100 wide drawn 99.6 wide is played unscaled.
  // This also guards the division against a zero width.
  if (Image->Width != 0 && std::isfinite(w) && Integer(std::nearbyint(w)) != Image->Width) {
    // One factor, taken from the width, serves both axes and keeps the proportions: 200 wide drawn
    // into 100 gives 0.5. The height of R only takes part in the clip.
    const Single s = w / Single(Image->Width);
    ScaleTransform(s, s);
  }
  Image->Meta->Play(this, Opacity);
  RestoreState();
}

void THtCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  auto p = NewPath();
  p->AddArc(X, Y, w, h, 0, 360, 1);
  p->CloseFigure();
  FillPath(Brush, p.get());
}

void THtCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  auto p = NewPath();
  p->AddArc(X, Y, w, h, 0, 360, 1);
  p->CloseFigure();
  DrawPath(Pen, p.get());
}

void THtCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  auto p = NewPath();
  p->AddRectangle(X, Y, w, h);
  FillPath(Brush, p.get());
}

void THtCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  auto p = NewPath();
  p->AddRectangle(X, Y, w, h);
  DrawPath(Pen, p.get());
}

// The outline runs half a pen width inside R, so the stroke's outer edge falls on R. A null pen
// counts as width 0 here and is passed on to the drawing calls.
void THtCanvas::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  const Single w = Pen ? Pen->Width() : 0, h2 = w / 2;
  const Single rw = R.Right - R.Left, rh = R.Bottom - R.Top;
  const Single dx = std::min(2 * RadiusX, rw), dy = std::min(2 * RadiusY, rh);
  const Single L = R.Left + h2, T = R.Top + h2, Rt = R.Right - h2, B = R.Bottom - h2;
  // When the corners use up the whole inset width no straight top edge is left, and an ellipse
  // replaces the pieces: 100 wide with a pen of 2 and a radius of 49 gives 98 >= 98.
  if (2 * RadiusX >= Rt - L && RadiusY >= 0) {
    DrawEllipse(Pen, R.Left, R.Top, rw, rh);
    return;
  }
  // Each corner overlaps its neighbours by w degrees on both sides. The corner
  // boxes sit in the inset rectangle the edges run along, so that a wide pen's
  // corners meet its edges (boxes half a pen further up and left left steps and
  // gaps at every corner).
  const Single sweep = 90 + 2 * w;
  // Angles grow clockwise from the right, so 180 is the left end of the top left corner. A pen of
  // 2 starts at 178 and sweeps 94 degrees, ending at 272.
  DrawArc(Pen, L, T, dx, dy, 180 - w, sweep);
  DrawLine(Pen, L + RadiusX, T, Rt - RadiusX, T);
  DrawArc(Pen, Rt - dx, T, dx, dy, 270 - w, sweep);
  DrawLine(Pen, Rt, T + RadiusY, Rt, B - RadiusY);
  DrawArc(Pen, Rt - dx, B - dy, dx, dy, 360 - w, sweep);
  DrawLine(Pen, Rt - RadiusX, B, L + RadiusX, B);
  DrawArc(Pen, L, B - dy, dx, dy, 90 - w, sweep);
  DrawLine(Pen, L, T + RadiusY, L, B - RadiusY);
}

void THtCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  auto p = NewPath();
  p->AddRoundRect(R, RadiusX, RadiusY);
  FillPath(Brush, p.get());
}

namespace {
// Disabled is tested first, so a disabled control does not change colour under the pointer.
Cardinal ControlPenColor(bool HOver, bool Disabled) {
  return Disabled ? 0xFFAAAAAA : HOver ? 0xFF000050 : 0xFF000000;
}
}  // namespace

void THtCanvas::DrawCheck(const TRectF& R, Integer, bool Checked, bool, bool HOver, bool Disabled) {
  std::unique_ptr<THtPen> pen(CanvasClass()->PenClass()->Create(ControlPenColor(HOver, Disabled), 1));
  DrawRectangle(pen.get(), R.Left + 1, R.Top + 1, R.Right - R.Left - 2, R.Bottom - R.Top - 2);
  if (Checked) {
    pen->SetWidth(2);
    // The offsets are fixed rather than scaled with R. In a 13 by 13 box at 0,0 the mark runs from
    // 4,5 to 6,8 and on to 11,3.
    DrawLine(pen.get(), R.Left + 4, R.Bottom - 8, R.Left + 6, R.Bottom - 5);
    DrawLine(pen.get(), R.Left + 6, R.Bottom - 5, R.Left + 11, R.Top + 3);
  }
}

void THtCanvas::DrawRadio(const TRectF& R, Integer, bool Checked, bool, bool HOver, bool Disabled) {
  std::unique_ptr<THtPen> pen(CanvasClass()->PenClass()->Create(ControlPenColor(HOver, Disabled), 1));
  DrawEllipse(pen.get(), R.Left, R.Top, R.Right - R.Left - 3, R.Bottom - R.Top - 3);
  if (Checked) {
    std::unique_ptr<THtBrush> brush(CanvasClass()->BrushClass()->Create(0xFF000000));
    // Keeps the dot centred in the circle: for a side of 13 the circle is 10 wide and the dot 4,
    // leaving 3 on each side.
    FillEllipse(brush.get(), R.Left + 3, R.Top + 3, R.Right - R.Left - 9, R.Bottom - R.Top - 9);
  }
}

void THtCanvas::DrawButton(const TRectF& R, Integer, bool, bool Active, bool HOver, bool) {
  std::unique_ptr<THtPen> pen(CanvasClass()->PenClass()->Create(Active ? 0xFF505090 : 0xFF909090, 1));
  std::unique_ptr<THtBrush> brush(CanvasClass()->BrushClass()->CreateGradient(R, 0, 0, 1, R));
  const Cardinal a = Active || HOver ? 0xFFE3F9FF : 0xFFEEEEEE;
  const Cardinal b = Active ? 0xFFA5D0E5 : HOver ? 0xFFBADFF0 : 0xFFDDDDDD;
  // Two stops at 0.5 with different colours make a sharp edge halfway instead of a smooth blend.
  // Active takes precedence over HOver in the choice of colours.
  brush->SetGradientColors({0, 0.5f, 0.5f, 1}, {a, a, b, b});
  FillRoundRect(brush.get(), R, 5, 5);
  RoundRect(pen.get(), R, 5, 5);
}

void THtCanvas::DrawWavyLine(Single x1, Single y1, Single x2, Single y2, THtPen* Pen) {
  // An infinite x2 is let through, because the cut below turns it into a finite end.
  if (!std::isfinite(x1) || !std::isfinite(y1) || std::isnan(x2)) return;
  // A wave longer than any surface is cut; it would only cost time.
  x2 = std::min(x2, x1 + kMaxWaveLength);
  auto p = NewPath();
  p->MoveTo(x1, y1 + 1);
  Single x = x1;
  // Each pass draws one stroke up and one down, 3 units wide each, with the last one cut at x2.
  // From 0 to 10 the points lie at 0, 3, 6, 9 and 10, alternately below and above y1.
  while (x < x2) {
    p->LineTo(std::min(x + 3, x2), y1 - 1);
    x += 3;
    if (x < x2) p->LineTo(std::min(x + 3, x2), y1 + 1);
    x += 3;
  }
  DrawPath(Pen, p.get());
}

void THtCanvas::ScaleTransform(Single XScale, Single YScale) {
  if (SameAs(XScale, 1) && SameAs(YScale, 1)) return;
  THtCustomMatrix m(XScale, 0, 0, YScale, 0, 0);
  MatrixTransform(&m, true);
}

void THtCanvas::TranslateTransform(Single XOffset, Single YOffset) {
  if (SameAs(XOffset, 0) && SameAs(YOffset, 0)) return;
  THtCustomMatrix m(1, 0, 0, 1, XOffset, YOffset);
  MatrixTransform(&m, true);
}

void THtCanvas::RotateTransform(Single Angle) {
  std::unique_ptr<THtCustomMatrix> m(THtCustomMatrix::CreateRotation(Angle));
  MatrixTransform(m.get(), true);
}

// With Add the transform is combined with the current one; without it, everything set up so far is
// replaced, including translations made by callers. A null M changes nothing.
void THtCanvas::MatrixTransform(const THtCustomMatrix* M, bool Add) {
  if (!M) return;
  if (Add)
    FCurrentMatrix.Multiply(M->Matrix);
  else
    FCurrentMatrix = M->Matrix;
}

void THtCanvas::DrawTextShadow(const String& s, const TRectF& R, const THtTextStyle& TextStyle, THtFont* Font,
                               Single HOffset, Single VOffset, Single, Cardinal ShadowColor) {
  THtTextStyle shadow = TextStyle;
  shadow.Color = ShadowColor;
  const TRectF moved{R.Left + HOffset, R.Top + VOffset, R.Right + HOffset, R.Bottom + VOffset};
  // The shadow goes first so that the text covers it where they overlap. This base version draws
  // it as a sharp, shifted copy.
  DrawString(s, moved, Font, shadow, 1, Integer(s.size()));
  DrawString(s, R, Font, TextStyle, 1, Integer(s.size()));
}

void THtCanvas::FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                          TElementBackground* Background, Single Opacity, Single Radius) {
  if (!Image || !Background || Image->Width < 1 || Image->Height < 1 || !Finite(R)) return;
  Single x0 = R.Left, y0 = R.Top;
  const Single x1 = R.Right, y1 = R.Bottom;
  Single ox = 0, oy = 0;
  const Single aw = x1 - x0, ah = y1 - y0;
  Single tw = Single(Image->Width), th = Single(Image->Height);
  const TBackgroundSize size = Background->Size;
  if (size == bsCover || size == bsContain) {
    const Single e = tw / th;
    // True when the area is wider than the image's proportions would need at full width is false;
    // that is, when fitting by height would overflow the width. For a 50 by 50 image in 200 by
    // 100, 100 > 200 fails: contain gives 100 by 100 and cover 200 by 200.
    if (ah * e > aw) {
      if (size == bsContain) tw = aw, th = aw / e;
      else tw = ah * e, th = ah;
    } else {
      if (size == bsContain) tw = ah * e, th = ah;
      else tw = aw, th = aw / e;
    }
  } else {
    if (!Background->SizeX.GetAuto()) tw = Single(Background->SizeX.GetPxI());
    if (!Background->SizeY.GetAuto()) th = Single(Background->SizeY.GetPxI());
  }
  const TBackgroundRepeat rep = Background->Repeat;
  const bool repX = rep == brRepeat || rep == brRepeatX, repY = rep == brRepeat || rep == brRepeatY;
  // Applies one axis of the position. Without repetition it moves the image's start; with
  // repetition it leaves the area alone and changes the grid's offset, negated because TileImage
  // subtracts the phase from the edge. The centre flag is tested first and wins over the others.
  auto place = [](TMeasure& m, bool repeat, TMeasureFlag nearFlag, TMeasureFlag farFlag, Single area, Single tile,
                  Single& start, Single end, Single& offset) {
    if (m.Flags.Contains(mfCenter)) {
      if (repeat) offset = -((area - tile) / 2);
      else start += (area - tile) / 2;
    } else if (m.Flags.Contains(farFlag)) {
      // For an area of 100 and tiles of 30 the offset is -70, which TileImage turns into a phase
      // of 20. Tiles then start at -20, 10, 40 and 70, the last ending exactly at the far edge.
      if (repeat) offset = -(area - tile);
      else start = end - tile;
    } else if (!m.GetAuto() && !m.Flags.Contains(nearFlag)) {
      if (repeat) offset = -Single(m.GetPxI());
      else start += Single(m.GetPxI());
    }
  };
  place(Background->PositionX, repX, mfLeft, mfRight, aw, tw, x0, x1, ox);
  place(Background->PositionY, repY, mfTop, mfBottom, ah, th, y0, y1, oy);
  if (size == bsCover || size == bsContain) {
    DrawImage(Image, TRectF{x0, y0, x0 + tw, y0 + th}, Opacity);
  } else if (rep == brNoRepeat) {
    // The deltas are subtracted here but added to the tile origin below; both move the image the
    // same way, since TileImage subtracts its origin.
    DrawImage(Image, TRectF{x0 - OriginDeltaX, y0 - OriginDeltaY, x0 + tw - OriginDeltaX, y0 + th - OriginDeltaY},
              Opacity);
  } else {
    // Tiles repeat over the paint area where there is one (under the border of
    // a border-box clip), on the grid the positioning area sets.
    TRectF area{x0, y0, x1, y1};
    TPointF origin{OriginDeltaX + ox, OriginDeltaY + oy};
    const TRectF& paint = Background->PaintArea;
    if (paint.Right > paint.Left && paint.Bottom > paint.Top && Finite(paint)) {
      if (repX) {
        // Must run before area.Left is overwritten, as it compensates for the moved edge. With the
        // edge going from 10 to 5 and tiles of 20, the origin changes by -5, the phase becomes 15
        // and tiles start at -10 and 10, so the grid still meets the old edge.
        origin.X += paint.Left - area.Left;
        area.Left = paint.Left;
        area.Right = paint.Right;
      }
      if (repY) {
        origin.Y += paint.Top - area.Top;
        area.Top = paint.Top;
        area.Bottom = paint.Bottom;
      }
    }
    TileImage(Image, tw, th, area, origin, repX, repY, Opacity, Radius);
  }
}

// The canvas owns this single pen and hands it out again at each call, so a caller must not free
// it or expect its settings to survive the next GetPen. Everything a previous user may have
// changed is set back, or dashes and joins would leak into later strokes.
THtPen* THtCanvas::GetPen(Cardinal AColor, Single AWidth) {
  if (!FPen) {
    FPen.reset(CanvasClass()->PenClass()->Create(AColor, AWidth));
  } else {
    FPen->SetColor(AColor);
    FPen->SetWidth(AWidth);
    FPen->SetLineJoin(ljMiter);
    FPen->SetLineCap(lcFlat);
    FPen->SetStyle(hpsSolid);
    FPen->SetDashes({});
    FPen->SetBrush(nullptr);
  }
  return FPen.get();
}

// Shared in the same way as the pen: a second call, also the one made by Clear, recolours the
// brush an earlier caller still holds.
THtBrush* THtCanvas::GetBrush(Cardinal AColor) {
  if (!FSolidBrush)
    FSolidBrush.reset(CanvasClass()->BrushClass()->Create(AColor));
  else
    FSolidBrush->SetColor(AColor);
  return FSolidBrush.get();
}

void THtCanvas::SetImageColorMatrix(const THtColorMatrix& CM) {
  if (!FImageColorMatrix) FImageColorMatrix = std::make_unique<THtColorMatrix>();
  *FImageColorMatrix = CM;
}

// The pixel size is computed with the resolution at the time of the call; a later SetDPI does not
// update it.
void THtCanvas::SetPageWidthMM(Single V) {
  FPageWidthMM = V;
  FPageWidthPixels = MMToPixels(V, FDPI);
}

void THtCanvas::SetPageHeightMM(Single V) {
  FPageHeightMM = V;
  FPageHeightPixels = MMToPixels(V, FDPI);
}

void THtCanvas::BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI) {
  // The resolution has to be set before the sizes, which are converted to pixels with it.
  FDPI = ADPI;
  SetPageWidthMM(APageWidthMM);
  SetPageHeightMM(APageHeightMM);
  FPaged = true;
  FPages.Clear();
  // Paging starts with its first page already in place, so callers need NewPage only for the
  // second one on.
  NewPage(coDefault);
}

// Swaps the sides when they contradict the requested orientation. The swap stays in the canvas:
// after a landscape page turns 210 by 297 into 297 by 210, a following coDefault page is also 297
// by 210.
void THtCanvas::NewPage(TCSSOrientation Orientation) {
  if ((Orientation == coPortrait && FPageWidthMM > FPageHeightMM) ||
      (Orientation == coLandscape && FPageHeightMM > FPageWidthMM)) {
    const Single w = FPageWidthMM;
    SetPageWidthMM(FPageHeightMM);
    SetPageHeightMM(w);
  }
  FPages.Add(CanvasClass()->PageClass()->Create(FPageWidthMM, FPageHeightMM, FPages.Count() + 1, FDPI));
}

void THtCanvas::SavetoPDF(const String& FileName) {
  TFileStream st(FileName, fmCreate);
  // The stream ends with this call, so an override must finish writing before it returns.
  SavetoPDFStream(&st);
}

// Gives the horizontal scale for unrotated and quarter-turned matrices, where one of the two terms
// is 0. In between it is larger: an unscaled turn of 45 degrees gives about 1.41.
Single THtCanvas::CurrentScale() { return std::fabs(FCurrentMatrix.m11) + std::fabs(FCurrentMatrix.m12); }

// Fills a fixed large rectangle from 0,0 on rather than the viewport; negative coordinates are not
// covered.
void THtCanvas::Clear(Cardinal AColor) { FillRectangle(GetBrush(AColor), 0, 0, 100000, 400000); }

Integer THtCanvas::Scale(Single X) const {
  const double v = std::nearbyint(double(X) * FScene.Scale);
  // The comparisons fail for NaN as well as for values out of range, so both give 0 instead of an
  // undefined conversion.
  return v > -2147483648.0 && v < 2147483647.0 ? Integer(v) : 0;
}
