// THtCanvasDX: pictures, repeated backgrounds, image brushes and clips, and box
// shadows rendered in software as blurred bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/canvasdx.h"
#include "backends/insetshadow.h"
#include "backends/d2dhelper.h"
#include "backends/imagedx.h"
#include "backends/metacanvasdx.h"
#include "backends/pathdx.h"
#include "backends/textobjectdx.h"
#include "core/colormath.h"
#include "draw/bitmaphelpers.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

namespace {

// Content bounds of a clip layer: far beyond any surface.
constexpr Single kImageLayerBounds = 400000;
// The kernel takes blurs below 1000, but a blur costs its square in pixels: a
// stronger one than this is drawn as this, a faint haze already.
constexpr Single kMaxBlur = 100;
// Beyond any surface: shadow geometry is cut to this.
constexpr Single kFarShadow = 1e8f;
// Shadow bitmaps are made in software: no side beyond this many pixels.
constexpr Integer kMaxShadowSide = 16384;
// The planes of a shaped or inset shadow: 16 M pixels (two float planes, 128 MB).
constexpr Int64 kMaxShapeShadowPixels = Int64(1) << 24;

// The run time's rounding: halves to even.
inline Integer RoundEven(double V) { return Integer(std::nearbyint(V)); }

// Stricter than the standard test: magnitudes of 1e7 and more are refused too, so accepted values
// fit an Integer after rounding.
inline bool Finite(Single V) { return std::isfinite(V) && std::fabs(V) < 1e7f; }

// Clears to transparent the pixels of a rounded rectangle (l, t, r, b) with
// radius Radius in a 32-bit bitmap.
void ClearRoundedBox(TBitmap* Bitmap, double l, double t, double r, double b, double Radius) {
  const Integer w = Bitmap->Width(), h = Bitmap->Height();
  const Integer top = Integer(std::ceil(t)), bottom = Integer(std::trunc(b)), n = Integer(std::trunc(Radius));
  // Rows outside the bitmap are skipped and the run is cut at the right edge. X0 must not be
  // negative, which the callers ensure with max(0, ...).
  const auto clear = [&](Integer Row, Integer X0, Integer Count) {
    if (Row < 0 || Row >= h || Count <= 0 || X0 >= w) return;
    Count = std::min(Count, w - X0);
    std::memset(Bitmap->ScanLine(Row) + size_t(X0) * 4, 0, size_t(Count) * 4);
  };
  for (Integer i = 0; i < n; ++i) {
    // Half the chord of the corner circle at this row. With radius 5 and i = 1 the distance to the
    // centre is 4 and m is 3, so for a box from 0 to 20 the run starts at 2 and is 16 pixels long.
    // The same run serves the matching row counted from the bottom.
    const double m = std::sqrt(std::max(0.0, Radius * Radius - double(n - i) * (n - i)));
    const Integer x0 = std::max(0, RoundEven(l + Radius - m));
    const Integer count = std::min(w, Integer(std::trunc(r - Radius + m)) - x0);
    clear(top + i, x0, count);
    clear(bottom - i - 1, x0, count);
  }
  const Integer x0 = std::max(0, RoundEven(l));
  // The rows between the two corner bands are cleared over the full width of the box, within the
  // bitmap.
  for (Integer y = std::max(top + n, 0); y <= std::min(h - 1, bottom - n - 1); ++y) clear(y, x0, std::min(w - x0, RoundEven(r - x0)));
}

// A software render target drawing into a 32-bit VCL bitmap; nil when none can be
// made.
IPtr<ID2D1DCRenderTarget> BitmapTarget(TBitmap* Bitmap) {
  // The target is bound to the whole bitmap, so its coordinates are the bitmap's pixels. The
  // bitmap must outlive the drawing done through the target. Both failures here give nil instead
  // of raising, and callers have to test for it.
  IPtr<ID2D1DCRenderTarget> t;
  D2D1_RENDER_TARGET_PROPERTIES p;
  p.type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;
  p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
  p.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
  if (FAILED(D2DHelper()->FD2DFactory->CreateDCRenderTarget(p, t))) return nullptr;
  const RECT r{0, 0, Bitmap->Width(), Bitmap->Height()};
  if (FAILED(t->BindDC(Bitmap->Canvas().Handle(), &r))) return nullptr;
  return t;
}

}  // namespace

// ---- Class-level ---------------------------------------------------------------------------

THtImageClass THtCanvasDXMeta::ImageClass() const { return &THtImageDX::ClassInfo(); }

TBytes THtCanvasDXMeta::ImageListItemtoBytes(TObject* ImageList, Integer Index) const {
  auto* list = dynamic_cast<TImageList*>(ImageList);
  if (!list) throw EInvalidCast(u"Invalid class typecast");
  // An index outside the list gives an empty array, unlike a wrong object, which raises.
  if (Index < 0 || Index >= list->Count()) return {};
  return list->GetImageBytes(Index);
}

// ---- Pictures ------------------------------------------------------------------------------

void THtCanvasDX::MakeImageBitmap(THtImageDX* Image, Integer W, Integer H) {
  if (!FContext || !Image) return;
  // Kept while made for this target at this size: the height counts as well, so a
  // picture drawn at another height with the same width is not drawn distorted.
  if (Image->FBitmap && Image->FContextVersion == FContextVersion) {
    const D2D1_SIZE_U s = Image->FBitmap->GetPixelSize();
    // One pixel of difference is tolerated, so rounding in the caller does not cause a new
    // scaling: a 200 x 100 bitmap also serves 201 x 99, but not 202 x 100. The Int64 casts keep
    // the unsigned sizes from wrapping in the subtraction.
    if (std::abs(Int64(s.width) - W) <= 1 && std::abs(Int64(s.height) - H) <= 1) return;
  }
  // Cleared first, so that a failure at any later step leaves nil, which the callers take as
  // nothing to draw.
  Image->FBitmap = nullptr;
  if (!Image->FWicBitmap) return;
  IPtr<IWICFormatConverter> conv;
  OleCheck(WICFactory()->CreateFormatConverter(conv));
  HRESULT hr;
  // At its own width the picture is only converted to premultiplied BGRA, without a scaler;
  // another height is then left to the stretch when the bitmap is drawn.
  if (W == Image->Width) {
    hr = conv->Initialize(Image->FWicBitmap.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                          WICBitmapPaletteTypeCustom);
  } else {
    IPtr<IWICBitmapScaler> scaler;
    hr = WICFactory()->CreateBitmapScaler(scaler);
    // The converter reads from the scaler, so the scaler must be set up first. Each step runs only
    // if the one before it succeeded, and hr keeps the first failure.
    if (SUCCEEDED(hr))
      hr = scaler->Initialize(Image->FWicBitmap.get(), UINT32(std::max(W, 0)), UINT32(std::max(H, 0)),
                              WICBitmapInterpolationModeCubic);
    if (SUCCEEDED(hr))
      hr = conv->Initialize(scaler.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                            WICBitmapPaletteTypeCustom);
  }
  if (FAILED(hr)) return;
  if (SUCCEEDED(CreateBitmapFromWicBitmap(FContext.get(), conv.get(), Image->FBitmap)))
    Image->FContextVersion = FContextVersion;
}

void THtCanvasDX::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image) return;
  if (auto* page = dynamic_cast<THtImageCommands*>(Image)) {
    // The page's kept replay, drawn as a picture.
    TRasterSurface* list = FContext ? page->CommandList() : nullptr;
    if (!list) return;
    IPtr<ID2D1Bitmap> bitmap(new ID2D1Bitmap(IPtr<TRasterSurface>(list)));
    D2D1_RECT_F dst = RectF(R);
    FContext->DrawBitmap(bitmap.get(), &dst, Opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    return;
  }
  // Vector pictures have no pixel bitmap to keep; the base class draws them through the canvas.
  if (Image->Vector) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  // The exact class is required, so the cast below holds; pictures of derived classes are not
  // drawn from here on.
  if (!FContext || !Image->Loaded() || !Image->IsExactly<THtImageDX>()) return;
  auto* img = static_cast<THtImageDX*>(Image);
  const THtMatrixData& m = FCurrentMatrix;
  const double rw = double(R.Right) - R.Left, rh = double(R.Bottom) - R.Top;
  // For upright matrices m12 is 0, and for quarter turns m11 is 0, so the sum gives the horizontal
  // scale in both cases: 1.5 either way for a zoom of 1.5. The height below uses m22 and m21 in
  // the same manner.
  const double sx = std::fabs(double(m.m11) + m.m12);
  // The device size; nothing for a box no screen holds.
  const double dw = std::ceil(rw * sx), dh = std::fabs(std::ceil(rh * (double(m.m22) + m.m21)));
  // Written as a negated conjunction so that NaN is refused too; the limit also keeps the
  // conversions to Integer in range.
  if (!(dw >= 0 && dh >= 0 && dw < 65536 && dh < 65536)) return;
  // An animated picture bypasses the size-based bitmap of MakeImageBitmap; ComposeFrame is called
  // for the current target at every draw.
  if (img->Animated) {
    img->FFrameTarget = nullptr;
    img->ComposeFrame(FContext.get());
  } else {
    MakeImageBitmap(img, Integer(dw), Integer(dh));
  }
  D2D1_RECT_F dst = RectF(R);
  // A picture shown within one pixel of its own width is put on whole pixels, so that it is not
  // blurred by resampling: 100 pixels in a box 66.7 wide at scale 1.5 give 100.05 and are snapped.
  // Other sizes keep R as it is.
  if (std::fabs(img->Width - rw * sx) <= 1)
    dst = RectF(SnapToPixel(R.Left), SnapToPixel(R.Top), SnapToPixel(R.Right), SnapToPixel(R.Bottom));
  if (!img->FBitmap) return;
  // Edges of the picture on whole pixels; the mode is given back afterwards, so
  // that shapes drawn next stay smooth.
  const D2D1_ANTIALIAS_MODE mode = FContext->GetAntialiasMode();
  SetSmoothingMode(false);
  FContext->DrawBitmap(img->FBitmap.get(), &dst, Opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  FContext->SetAntialiasMode(mode);
}

void THtCanvasDX::TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                            const TPointF& Origin, bool RepeatX, bool RepeatY, Single Opacity, Single Radius) {
  if (!Image || !Image->Loaded()) return;
  if (Image->Vector) {
    // The state holds the clip to R, so that tiles drawn by the base class do not run over the
    // edge; RestoreState takes the clip off again.
    SaveState();
    IntersectClip(R);
    THtCanvas::TileImage(Image, TileWidth, TileHeight, R, Origin, RepeatX, RepeatY, Opacity, Radius);
    RestoreState();
    return;
  }
  if (!FContext || !Image->IsExactly<THtImageDX>()) return;
  // Tiles narrower or lower than a pixel, or sizes that are no numbers, draw nothing.
  if (!(TileWidth >= 1 && TileHeight >= 1) || !Finite(TileWidth) || !Finite(TileHeight) || !Finite(R.Left) ||
      !Finite(R.Top) || !Finite(R.Right) || !Finite(R.Bottom) || !Finite(Origin.X) || !Finite(Origin.Y))
    return;
  auto* img = static_cast<THtImageDX*>(Image);
  if (img->Width <= 0 || img->Height <= 0) return;
  // Made at the picture's own size whatever the tile size is, since the brush transform does the
  // scaling. Different tile sizes can thus share one bitmap.
  MakeImageBitmap(img, img->Width, img->Height);
  if (!img->FBitmap) return;
  D2D1_BITMAP_BRUSH_PROPERTIES bp;
  // Without repetition the fill is cut to one tile below, so the mode matters at the tile's edge:
  // mirroring lets the linear filter mix in pixels of the same edge, where wrapping would bring in
  // those of the opposite one.
  bp.extendModeX = RepeatX ? D2D1_EXTEND_MODE_WRAP : D2D1_EXTEND_MODE_MIRROR;
  bp.extendModeY = RepeatY ? D2D1_EXTEND_MODE_WRAP : D2D1_EXTEND_MODE_MIRROR;
  bp.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  // Tiles take the size asked for (background-size); the picture is scaled to it.
  D2D1_BRUSH_PROPERTIES p;
  p.opacity = Opacity;
  // A picture 200 wide with tiles of 50 is scaled by 0.25. With R.Left = 10 and Origin.X = 4 the
  // pattern starts at 6, so the origin says which point of the pattern meets the corner of R.
  p.transform = ScaleMatrix(TileWidth / Single(img->Width), TileHeight / Single(img->Height), R.Left - Origin.X,
                            R.Top - Origin.Y);
  IPtr<ID2D1BitmapBrush> brush;
  OleCheck(FContext->CreateBitmapBrush(img->FBitmap.get(), &bp, &p, brush));
  D2D1_RECT_F dst = RectF(R);
  // Cuts the fill to one tile, or to R when that is smaller: R from 10 to 300 with a tile of 50 is
  // painted from 10 to 60.
  if (!RepeatX) dst.right = std::min(R.Right, R.Left + TileWidth);
  if (!RepeatY) dst.bottom = std::min(R.Bottom, R.Top + TileHeight);
  FContext->FillRectangle(dst, brush.get());
}

IPtr<ID2D1Brush> THtCanvasDX::ImageBrushFor(THtBrush* Brush) {
  auto* img = dynamic_cast<THtImageDX*>(Brush ? Brush->Image : nullptr);
  // The width is a divisor below, so a picture without one has to be turned away here.
  if (!FContext || !img || img->Width <= 0) return nullptr;
  MakeImageBitmap(img, img->Width, img->Height);
  if (!img->FBitmap) return nullptr;
  D2D1_BITMAP_BRUSH_PROPERTIES bp;
  bp.extendModeX = bp.extendModeY = D2D1_EXTEND_MODE_WRAP;
  bp.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  // One factor for both axes keeps the proportions: a fill rectangle 300 wide over a picture 100
  // wide gives 3. The rectangle's height plays no part; the picture repeats downwards from its top
  // left corner.
  const Single s = (Brush->FillRect.Right - Brush->FillRect.Left) / Single(img->Width);
  D2D1_BRUSH_PROPERTIES p;
  p.transform = ScaleMatrix(s, s, Brush->FillRect.Left, Brush->FillRect.Top);
  IPtr<ID2D1BitmapBrush> b;
  OleCheck(FContext->CreateBitmapBrush(img->FBitmap.get(), &bp, &p, b));
  return b;
}

void THtCanvasDX::IntersectClip(THtImage* ClipImage) {
  auto* img = dynamic_cast<THtImageDX*>(ClipImage);
  if (!FContext || !img) return;
  IPtr<ID2D1Layer> layer;
  OleCheck(FContext->CreateLayer(nullptr, layer));
  MakeImageBitmap(img, img->Width, img->Height);
  // Nothing has been pushed or counted yet, so leaving here keeps the state stack in step with the
  // target.
  if (!img->FBitmap) return;
  D2D1_BITMAP_BRUSH_PROPERTIES bp;
  bp.extendModeX = bp.extendModeY = D2D1_EXTEND_MODE_WRAP;
  bp.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  IPtr<ID2D1BitmapBrush> brush;
  OleCheck(FContext->CreateBitmapBrush(img->FBitmap.get(), &bp, nullptr, brush));
  D2D1_LAYER_PARAMETERS lp;
  lp.contentBounds = RectF(-kImageLayerBounds, -kImageLayerBounds, kImageLayerBounds, kImageLayerBounds);
  lp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  // An opacity brush works through its alpha alone, so the picture's colours do not matter. The
  // layer keeps what lies under opaque pixels and hides what lies under transparent ones.
  lp.opacityBrush = brush.get();
  lp.layerOptions = D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE;
  FContext->PushLayer(lp, layer.get());
  // Counted like a path clip, so RestoreState or EndScene pops the layer.
  ++Innermost().PushedLayerCount;
}

IPtr<ID2D1Bitmap> THtCanvasDX::BitmapRectToD2D(TBitmap* Bitmap, const TRect& R) const {
  if (!FContext || !Bitmap) return nullptr;
  // R is cut to the bitmap, so the result can be smaller than R; when nothing is left it is nil.
  const Integer l = std::max(R.Left, 0), t = std::max(R.Top, 0);
  const Integer r = std::min(R.Right, Bitmap->Width()), b = std::min(R.Bottom, Bitmap->Height());
  if (l >= r || t >= b) return nullptr;
  D2D1_BITMAP_PROPERTIES p;
  p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
  IPtr<ID2D1Bitmap> bmp;
  if (FAILED(FContext->CreateBitmap(SizeU(UINT32(r - l), UINT32(b - t)), nullptr, 0, p, bmp))) return nullptr;
  for (Integer y = t; y < b; ++y) {
    const TRect row{0, y - t, r - l, y - t + 1};
    bmp->CopyFromMemory(&row, Bitmap->ScanLine(y) + size_t(l) * 4, UINT32(r - l) * 4);
  }
  return bmp;
}

// ---- Shadows -------------------------------------------------------------------------------

void THtCanvasDX::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  if (!FContext) return;
  THtShadowProps props = Props;
  if (!Finite(props.R.Left) || !Finite(props.R.Top) || !Finite(props.R.Right) || !Finite(props.R.Bottom) ||
      !Finite(props.HOffset) || !Finite(props.VOffset) || !std::isfinite(props.Blur) ||
      !std::isfinite(props.MaxBorderRadius))
    return;
  // The blur was tested only for being finite, as large and negative values are meant to end up in
  // this range.
  props.Blur = std::clamp(props.Blur, 0.f, kMaxBlur);
  props.MaxBorderRadius = std::clamp(props.MaxBorderRadius, 0.f, 1e6f);
  // Far coordinates are cut where no surface reaches, so that the sums and the
  // integer rectangles below stay in range.
  const auto cut = [](Single V) { return std::clamp(V, -kFarShadow, kFarShadow); };
  props.R = {cut(props.R.Left), cut(props.R.Top), cut(props.R.Right), cut(props.R.Bottom)};
  props.HOffset = cut(props.HOffset);
  props.VOffset = cut(props.VOffset);
  // The margin used for the visibility test is twice the blur on each side: 20 for a blur of 10.
  const Integer b = RoundEven(props.Blur * 2);
  const TRect sr{RoundEven(props.R.Left + props.HOffset), RoundEven(props.R.Top + props.VOffset),
                 RoundEven(props.R.Right + props.HOffset), RoundEven(props.R.Bottom + props.VOffset)};
  // Visible part: the scene's clip in user space.
  THtMatrixData inv = FCurrentMatrix;
  // A matrix without an inverse flattens everything to a line or a point, so there is nothing to
  // show.
  if (!inv.Inverse()) return;
  const TRect& c = ClipRect();
  TRectF vis = inv.TransformRect(TRectF{Single(c.Left), Single(c.Top), Single(c.Right), Single(c.Bottom)});
  if (std::isnan(vis.Left) || std::isnan(vis.Top) || std::isnan(vis.Right) || std::isnan(vis.Bottom)) return;
  vis = {cut(vis.Left), cut(vis.Top), cut(vis.Right), cut(vis.Bottom)};
  // The overlap of the moved box and the visible area, grown on every side. It is empty only when
  // the two are at least 2 * b apart: with b = 20, a shadow ending at 100 and a view starting at
  // 130 give 110 to 120 and are drawn, while a view starting at 140 gives no width.
  const TRect v{std::max(sr.Left, RoundEven(vis.Left)) - b, std::max(sr.Top, RoundEven(vis.Top)) - b,
                std::min(sr.Right, RoundEven(vis.Right)) + b, std::min(sr.Bottom, RoundEven(vis.Bottom)) + b};
  if (v.Width() <= 0 || v.Height() <= 0) return;
  if (!FBlurCache) FBlurCache = std::make_unique<TDXBlurCache>();
  // Outer shadows with one radius can be put together from a cached corner and stretched edges;
  // LargeShadow passes small boxes on to SmallShadow. Everything else is computed pixel by pixel
  // in ShapeShadow.
  if (props.OneBorderRadius && !props.Inset)
    LargeShadow(TRectF{Single(sr.Left), Single(sr.Top), Single(sr.Right), Single(sr.Bottom)}, Path, props);
  else
    ShapeShadow(Path, props, TRect{RoundEven(vis.Left), RoundEven(vis.Top), RoundEven(vis.Right), RoundEven(vis.Bottom)});
}

void THtCanvasDX::ShapeShadow(THtPath* Path, const THtShadowProps& Props, const TRect& Visible) {
  const TRectF& R = Props.R;
  // The blur length is twice the Gaussian's sigma, as the browsers take it.
  const double sigma = Props.Blur / 2;
  // Three sigmas hold nearly all of a Gaussian, and one more pixel allows for rounding: a blur of
  // 10 has sigma 5 and a pad of 16.
  const Integer pad = Integer(std::ceil(sigma * 3)) + 1;
  // An inset shadow never leaves the box, so its area is R itself. An outer one needs the box
  // together with the moved box, plus the reach of the blur.
  TRectF area = R;
  if (!Props.Inset)
    area = {std::min(R.Left, R.Left + Props.HOffset) - pad, std::min(R.Top, R.Top + Props.VOffset) - pad,
            std::max(R.Right, R.Right + Props.HOffset) + pad, std::max(R.Bottom, R.Bottom + Props.VOffset) + pad};
  // Only the part that can be seen is computed, which keeps the planes small for a long box
  // scrolled mostly out of view.
  const Integer x0 = std::max(Integer(std::floor(area.Left)), Visible.Left);
  const Integer y0 = std::max(Integer(std::floor(area.Top)), Visible.Top);
  const Integer x1 = std::min(Integer(std::ceil(area.Right)), Visible.Right);
  const Integer y1 = std::min(Integer(std::ceil(area.Bottom)), Visible.Bottom);
  // The plane reaches pad pixels beyond the painted area: the blur reads them.
  const Integer W = x1 - x0 + 2 * pad, H = y1 - y0 + 2 * pad;
  // The product is taken in 64 bits, since it could overflow an Integer before the limit is
  // applied. A shadow over the limits is left out altogether.
  if (x1 <= x0 || y1 <= y0 || W > kMaxShadowSide || H > kMaxShadowSide || Int64(W) * H > kMaxShapeShadowPixels)
    return;
  std::unique_ptr<THtPathDX> tmp;
  THtPathDX* shape = Path ? PathDX(Path, tmp) : nullptr;
  // The geometry is read in coverage below, so the path must be ended first.
  if (shape && !shape->Closed()) shape->EndPath();
  // The shape's coverage (0 to 1) moved by (DX, DY), on the plane.
  const auto coverage = [&](Single DX, Single DY, std::vector<float>& Out) {
    Out.assign(size_t(W) * size_t(H), 0);
    std::unique_ptr<TBitmap> bmp(CreateBitmap32(W, H, 0));
    IPtr<ID2D1DCRenderTarget> t = BitmapTarget(bmp.get());
    if (!t) return false;
    t->BeginDraw();
    IPtr<ID2D1SolidColorBrush> brush;
    // Drawn in opaque white, so each pixel's alpha byte is the coverage itself; that byte is read
    // back below and divided by 255.
    t->CreateSolidColorBrush(ColorF(0xFFFFFFFF), nullptr, brush);
    // Puts the user point (x0, y0) on plane pixel (pad, pad), then applies the shift: with x0 =
    // 40, pad = 16 and DX = 5, x = 40 lands on 21.
    t->SetTransform(TranslationMatrix(Single(pad - x0) + DX, Single(pad - y0) + DY));
    if (shape && shape->Geometry())
      t->FillGeometry(shape->Geometry(), brush.get());
    else if (Props.MaxBorderRadius >= 1)
      t->FillRoundedRectangle(RoundedRect(RectF(R), Props.MaxBorderRadius, Props.MaxBorderRadius), brush.get());
    else
      t->FillRectangle(RectF(R), brush.get());
    t->EndDraw();
    for (Integer y = 0; y < H; ++y) {
      const Byte* row = bmp->ScanLine(y);
      for (Integer x = 0; x < W; ++x) Out[size_t(y) * size_t(W) + size_t(x)] = row[4 * x + 3] / 255.0f;
    }
    return true;
  };
  std::vector<float> shadow, own;
  // Two planes are needed: the moved shape, which gets blurred, and the shape in its own place,
  // which stays sharp and serves as the mask.
  if (!coverage(Props.HOffset, Props.VOffset, shadow) || !coverage(0, 0, own)) return;
  // Inset: the shadow falls from everything outside the moved shape.
  if (Props.Inset)
    for (float& v : shadow) v = 1 - v;
  GaussianBlurPlane(shadow, W, H, sigma);
  // Outer shadows stay outside the shape, inset ones inside it.
  std::unique_ptr<TBitmap> out(CreateBitmap32(x1 - x0, y1 - y0, 0));
  const Cardinal c = Props.Color;
  const double ca = (c >> 24) / 255.0;
  for (Integer y = 0; y < y1 - y0; ++y) {
    Byte* row = out->ScanLine(y);
    for (Integer x = 0; x < x1 - x0; ++x) {
      // The output covers only the painted area, so its pixel (0, 0) is pixel (pad, pad) of the
      // planes.
      const size_t i = size_t(y + pad) * size_t(W) + size_t(x + pad);
      const double inside = Props.Inset ? own[i] : 1 - own[i];
      // Blurred coverage, mask and colour alpha multiplied together. With coverage 0.5, an open
      // mask and colour 0x80FF0000, a is about 0.251, which stores red 64 and alpha 64; the colour
      // bytes are premultiplied as the target expects.
      const double a = std::clamp(double(shadow[i]) * inside, 0.0, 1.0) * ca;
      row[4 * x] = Byte(std::lround((c & 255) * a));
      row[4 * x + 1] = Byte(std::lround(((c >> 8) & 255) * a));
      row[4 * x + 2] = Byte(std::lround(((c >> 16) & 255) * a));
      row[4 * x + 3] = Byte(std::lround(255 * a));
    }
  }
  const IPtr<ID2D1Bitmap> b = BitmapToD2D(out.get());
  if (!b) return;
  const D2D1_RECT_F dst = RectF(Single(x0), Single(y0), Single(x1), Single(y1));
  // The bitmap has one pixel for each unit of user space, so at scale 1 it is copied without
  // filtering.
  FContext->DrawBitmap(b.get(), &dst, Props.Opacity / 255.f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
}

D2D1_LAYER_PARAMETERS THtCanvasDX::ShadowLayerMask(const TRectF& SR, const THtShadowProps& Props, Single E,
                                                   std::unique_ptr<THtPathDX>& Mask) {
  // Mask owns the path whose geometry the returned parameters point to; the caller must keep it
  // alive as long as the layer is in use.
  Mask = std::make_unique<THtPathDX>(false);
  THtPathDX& p = *Mask;
  p.MoveTo(SR.Left - E, SR.Top - E);
  p.LineTo(SR.Right + E, SR.Top - E);
  p.LineTo(SR.Right + E, SR.Bottom + E);
  p.LineTo(SR.Left - E, SR.Bottom + E);
  p.CloseFigure();
  // The element's box, the other way round.
  const Single l = SR.Left - Props.HOffset + 0.5f, t = SR.Top - Props.VOffset + 0.5f;
  const Single r = SR.Right - Props.HOffset - 0.5f, b = SR.Bottom - Props.VOffset - 0.5f;
  if (Props.MaxBorderRadius < 1) {
    p.MoveTo(l, t);
    p.LineTo(l, b);
    p.LineTo(r, b);
    p.LineTo(r, t);
  } else {
    const Single rr = Props.MaxBorderRadius, d = 2 * rr;
    // Runs from the right edge over the top, the left and the bottom. Each arc sweeps -90 degrees
    // from where the previous side ended: the first goes from angle 0 at (r, t + rr) to the top at
    // (r - rr, t).
    p.MoveTo(r, t + rr);
    p.AddArc(r - d, t, d, d, 0, -90, 1);
    p.LineTo(l + rr, t);
    p.AddArc(l, t, d, d, 270, -90, 1);
    p.LineTo(l, b - rr);
    p.AddArc(l, b - d, d, d, 180, -90, 1);
    p.LineTo(r - rr, b);
    p.AddArc(r - d, b - d, d, d, 90, -90, 1);
  }
  p.CloseFigure();
  // With the alternate rule a point inside both figures counts as outside, which makes the inner
  // box a hole in the frame.
  p.SetFillModeWinding(false);
  p.EndPath();
  D2D1_LAYER_PARAMETERS lp;
  lp.contentBounds = RectF(SR.Left - E, SR.Top - E, SR.Right + E, SR.Bottom + E);
  lp.geometricMask = p.Geometry();
  lp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
  return lp;
}

// Draws the shadow as four corners and four edges, all taken from one blurred tile that shows the
// top right corner and is mirrored for the other sides. The cost of blurring thus depends on the
// blur and the radius and not on the size of the box.
void THtCanvasDX::LargeShadow(const TRectF& SR, THtPath* Path, const THtShadowProps& Props) {
  const Single L = SR.Left, T = SR.Top, Rt = SR.Right, B = SR.Bottom;
  const Integer r = Integer(std::ceil(Props.MaxBorderRadius));
  const Integer e0 = std::max(2 * r, Integer(std::ceil(Props.Blur * 2.5f)));
  // E is how far the tile reaches to each side of the shadow's corner. With blur 10, radius 4 and
  // no offset it is max(8, 25) = 25, so the tile side S is 50, q is 6 and the corner piece drawn
  // later is 44 pixels wide.
  const Integer E = std::max(e0, std::max(Integer(std::ceil(Props.HOffset)), 3));
  const Integer q = E / 4, S = 2 * E;
  const Integer W = RoundEven(Rt - L), H = RoundEven(B - T);
  if (Path) {
    // Ended here because SmallShadow reads the geometry without ending the path itself.
    if (auto* dx = dynamic_cast<THtPathDX*>(Path); dx && !dx->Closed()) dx->EndPath();
  }
  // A box of 99 x 101 goes to SmallShadow, one of 100 x 100 stays here. Small boxes are cheap to
  // blur whole.
  if (Int64(W) * H < 10000) {
    SmallShadow(Path, Props);
    return;
  }
  if (S > kMaxShadowSide) return;
  bool pushed = false;
  std::unique_ptr<THtPathDX> mask;
  IPtr<ID2D1Layer> layer;
  // Without a background the shadow under the box would show through, so a layer cuts the box out.
  if (!Props.HasBackground) {
    const D2D1_LAYER_PARAMETERS lp = ShadowLayerMask(SR, Props, Single(E), mask);
    OleCheck(FContext->CreateLayer(nullptr, layer));
    FContext->PushLayer(lp, layer.get());
    pushed = true;
  }
  // This layer is not counted in the state stack, so each return after this point has to call
  // popLayer itself.
  const auto popLayer = [&] {
    if (pushed) FContext->PopLayer();
  };
  // SmallShadow passes true where this passes false. Both keep their bitmap in FBlurCache->BA, so
  // the two kinds must not be taken for each other.
  if (!FBlurCache->Same(r, Props.Blur, Props.Color, false, Single(W), Single(H))) {
    std::unique_ptr<TBitmap> bmp(CreateBitmap32(S, S, 0));
    TBlurKernel kernel;
    if (Props.Blur > 0.1f) BuildGaussianKernel(kernel, Props.Blur, 255, 1);
    IPtr<ID2D1DCRenderTarget> t = BitmapTarget(bmp.get());
    if (!t) {
      popLayer();
      return;
    }
    t->BeginDraw();
    if (Props.MaxBorderRadius == 0) t->Clear(nullptr);
    IPtr<ID2D1SolidColorBrush> brush;
    t->CreateSolidColorBrush(ColorF(Props.Color), nullptr, brush);
    if (Props.MaxBorderRadius < 1) {
      // Fills the lower left quarter of the tile, which places the shadow's top right corner in
      // the middle: for E = 25 the columns 0 to 25 and the rows 25 to 50. That leaves E pixels on
      // each side for the blur.
      t->FillRectangle(RectF(0, Single(E), Single(E), Single(S)), brush.get());
    } else {
      t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
      // The left and bottom sides lie far outside the tile, so that only the top right rounding
      // falls into it: with S = 50 the rectangle reaches from -250 to 25 and from 25 down to 250.
      t->FillRoundedRectangle(RoundedRect(RectF(Single(-5 * S), Single(E), Single(E), Single(5 * S)),
                                          Props.MaxBorderRadius, Props.MaxBorderRadius),
                              brush.get());
    }
    t->EndDraw();
    if (Props.Blur > 0.1f) BlurBitmapRect(bmp.get(), kernel, {0, 0, S, S}, {-1, -1, -1, -1});
    // The corner: P x P pixels, as large as the box it is drawn into (one row
    // fewer was stretched over it).
    FBlurCache->BA = BitmapRectToD2D(bmp.get(), {std::min(S - 1, q), 0, S, std::max(S - q, 0)});
    // One-pixel strips of the row that crosses the straight edge: stretched along
    // the edges by clamping, mirrored across them.
    std::vector<Cardinal> row(static_cast<size_t>(S));
    // This is the last row of the corner piece above, so the edge strip goes on exactly where the
    // corner stops: row 43 for S = 50 and q = 6.
    std::memcpy(row.data(), bmp->ScanLine(S - q - 1), size_t(S) * 4);
    D2D1_BITMAP_PROPERTIES p;
    p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
    D2D1_BITMAP_BRUSH_PROPERTIES bp;
    bp.extendModeX = D2D1_EXTEND_MODE_CLAMP;
    bp.extendModeY = D2D1_EXTEND_MODE_MIRROR;
    IPtr<ID2D1Bitmap> across, down;
    FContext->CreateBitmap(SizeU(UINT32(S), 1), row.data(), UINT32(S) * 4, p, across);
    // Reversed because the row runs from the inside of the shadow outwards, while the top edge
    // read downwards runs from the outside in.
    std::vector<Cardinal> column(row.rbegin(), row.rend());
    FContext->CreateBitmap(SizeU(1, UINT32(S)), column.data(), 4, p, down);
    // Cleared first, so that an edge whose bitmap cannot be made is skipped below and not painted
    // with an older brush.
    FBlurCache->BR = nullptr;
    FBlurCache->BT = nullptr;
    if (across) FContext->CreateBitmapBrush(across.get(), &bp, nullptr, FBlurCache->BR);
    if (down) FContext->CreateBitmapBrush(down.get(), &bp, nullptr, FBlurCache->BT);
  }
  const Integer P = S - q;
  const Single O = Props.Opacity / 255.f;
  D2D1_MATRIX_3X2_F m0;
  FContext->GetTransform(&m0);
  // The corners and edges leave the middle of the shadow open, which normally lies under the
  // element. A shift larger than E can bring it into view, so it is filled with the plain colour.
  if (Props.HOffset > E || Props.VOffset > E) {
    FDXSolidBrush->SetColor(ColorF(Props.Color));
    FDXSolidBrush->SetOpacity(O);
    FContext->FillRectangle(RectF(L + E - q - 1, T + E - q - 1, Rt - E + q + 1, B - E + q + 1), FDXSolidBrush.get());
    // The brush is a shared member, so its opacity is put back for whoever draws with it next.
    FDXSolidBrush->SetOpacity(1);
  }
  const D2D1_ANTIALIAS_MODE mode = FContext->GetAntialiasMode();
  // Pieces that meet on a fraction of a pixel would show a faint seam if both their edges were
  // smoothed.
  FContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  // Set at every draw because the opacity is not among the values compared by Same: shadows
  // differing only in opacity use the same brushes.
  if (FBlurCache->BR) FBlurCache->BR->SetOpacity(O);
  if (FBlurCache->BT) FBlurCache->BT->SetOpacity(O);
  const auto piece = [&](Single sx, Single sy, Single dx, Single dy) {
    // Each strip is filled in coordinates of its own starting at 0, so the brush, whose origin is
    // there too, moves and mirrors with it.
    FContext->SetTransform(Multiply(ScaleMatrix(sx, sy, dx, dy), m0));
  };
  // The length left between two corners: a side of 200 with E = 25 and q = 6 gives 162. The strip
  // starts at T + 19, where the top corner ends, and stops at B - 19, where the bottom one begins.
  const Single edgeH = (B - T) - 2 * E + 2 * q, edgeW = (Rt - L) - 2 * E + 2 * q;
  if (FBlurCache->BR) {
    piece(1, 1, Rt - E, T + E - q);
    FContext->FillRectangle(RectF(0, 0, Single(P), edgeH), FBlurCache->BR.get());
    // With the factor -1 the local x runs leftwards from L + E, so the strip's inner end stays
    // inside and its faded end points outwards.
    piece(-1, 1, L + E, T + E - q);
    FContext->FillRectangle(RectF(0, 0, Single(P), edgeH), FBlurCache->BR.get());
  }
  if (FBlurCache->BT) {
    piece(1, 1, L + E - q, T - E);
    FContext->FillRectangle(RectF(0, 0, edgeW, Single(P)), FBlurCache->BT.get());
    // Mirrored about the box's middle as the left edge is (B + E - 0.5 put the
    // strip's rows half a pixel off, blurring and shifting the bottom edge).
    piece(1, -1, L + E - q, B + E);
    FContext->FillRectangle(RectF(0, Single(P), edgeW, 0), FBlurCache->BT.get());
  }
  if (ID2D1Bitmap* ba = FBlurCache->BA.get()) {
    FContext->SetTransform(m0);
    // Column c of the tile lands on Rt - E + c here and in the right edge strip. The corner piece
    // starts at column q, hence the q in its position.
    const D2D1_RECT_F tr = RectF(Rt - E + q, T - E, Rt - E + q + P, T - E + P);
    FContext->DrawBitmap(ba, &tr, O, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    // Mirrors x about L - E: local -P to 0 becomes L - E + P down to L - E, which is why the
    // rectangle below has negative coordinates.
    const D2D1_MATRIX_3X2_F topLeft = Multiply(ScaleMatrix(-1, 1, L - E, T - E), m0);
    FContext->SetTransform(topLeft);
    const D2D1_RECT_F tl = RectF(Single(-P), 0, 0, Single(P));
    FContext->DrawBitmap(ba, &tl, O, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    // Built on the top left matrix, adding a flip of y: local 0 goes to B - E + q and local -P to
    // B + E.
    const D2D1_MATRIX_3X2_F bottomLeft = Multiply(ScaleMatrix(1, -1, 0, (B - T) + q), topLeft);
    FContext->SetTransform(bottomLeft);
    const D2D1_RECT_F bl = RectF(Single(-P), Single(-P), 0, 0);
    FContext->DrawBitmap(ba, &bl, O, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    // Mirrors x once more, on top of the bottom left matrix, so the two flips cancel out: local 0
    // goes to Rt - E + q and local P to Rt + E.
    FContext->SetTransform(Multiply(ScaleMatrix(-1, 1, Single(-W - q), 0), bottomLeft));
    const D2D1_RECT_F br = RectF(0, Single(-P), Single(P), 0);
    FContext->DrawBitmap(ba, &br, O, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  }
  FContext->SetTransform(m0);
  FContext->SetAntialiasMode(mode);
  popLayer();
}

// Blurs the complete shape in one bitmap, cuts the element's box out of it and keeps the result
// for the next draw.
void THtCanvasDX::SmallShadow(THtPath* Path, const THtShadowProps& Props) {
  const TRectF& R = Props.R;
  // Room for the blur on every side: a 60 x 40 box with blur 4 gets a pad of 10 and a bitmap of 80
  // x 60.
  const Integer pad = Integer(std::ceil(Props.Blur * 2.5f));
  const Integer BW = RoundEven(double(R.Right) - R.Left + 2 * pad), BH = RoundEven(double(R.Bottom) - R.Top + 2 * pad);
  if (BW <= 0 || BH <= 0 || BW > kMaxShadowSide || BH > kMaxShadowSide) return;
  if (!FBlurCache->Same(RoundEven(Props.MaxBorderRadius), Props.Blur, Props.Color, true, R.Right - R.Left,
                        R.Bottom - R.Top) ||
      !FBlurCache->BA) {
    std::unique_ptr<TBitmap> bmp(CreateBitmap32(BW, BH, 0));
    IPtr<ID2D1DCRenderTarget> t;
    // The lock covers only the making of the target and is given back on an exception too, or the
    // next thread to enter would wait forever.
    D2DHelper()->FLock->Enter();
    try {
      t = BitmapTarget(bmp.get());
    } catch (...) {
      D2DHelper()->FLock->Leave();
      throw;
    }
    D2DHelper()->FLock->Leave();
    if (!t) return;
    t->BeginDraw();
    IPtr<ID2D1SolidColorBrush> brush;
    t->CreateSolidColorBrush(ColorF(Props.Color), nullptr, brush);
    // Puts the box's corner on pixel (pad, pad), so the path and R can be drawn in user
    // coordinates.
    t->SetTransform(TranslationMatrix(pad - R.Left, pad - R.Top));
    auto* dx = dynamic_cast<THtPathDX*>(Path);
    if (dx && dx->Geometry()) {
      t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
      t->FillGeometry(dx->Geometry(), brush.get());
    } else if (Props.MaxBorderRadius < 1) {
      t->FillRectangle(RectF(R), brush.get());
    } else {
      t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
      t->FillRoundedRectangle(RoundedRect(RectF(R), Props.MaxBorderRadius, Props.MaxBorderRadius), brush.get());
    }
    t->EndDraw();
    if (Props.Blur > 0.1f)
      BlurBitmap(bmp.get(), {pad, pad, BW - pad, BH - pad}, Props.Blur, Props.Color,
                 Integer(std::ceil(Props.MaxBorderRadius)), Props.OneBorderRadius);
    // The element's own box stays clear of its shadow.
    if (Props.MaxBorderRadius <= 1) {
      t->BeginDraw();
      // The shift set on the target still holds, so the box is given in user coordinates. Taking
      // the offset off here makes up for the offset added when the bitmap is drawn.
      t->PushAxisAlignedClip(RectF(R.Left - Props.HOffset, R.Top - Props.VOffset, R.Right - Props.HOffset - 1,
                                   R.Bottom - Props.VOffset - 1),
                             D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
      t->Clear(nullptr);
      t->PopAxisAlignedClip();
      t->EndDraw();
    } else {
      // This writes to the bitmap's memory without the target's shift, so pad is added by hand:
      // with pad = 10 and an offset of 3 the hole begins at column 7.
      ClearRoundedBox(bmp.get(), pad - Props.HOffset, pad - Props.VOffset, pad - Props.HOffset + (R.Right - R.Left),
                      pad - Props.VOffset + (R.Bottom - R.Top), Props.MaxBorderRadius);
    }
    FBlurCache->BA = BitmapToD2D(bmp.get());
  }
  if (!FBlurCache->BA) return;
  // The offset enters only here: for R.Left = 100, pad = 10 and an offset of 3 the bitmap starts
  // at 93, which brings a hole at column 7 back to 100, the element's own edge.
  const Single x = R.Left - pad + Props.HOffset, y = R.Top - pad + Props.VOffset;
  const D2D1_RECT_F dst = RectF(x, y, x + BW, y + BH);
  FContext->DrawBitmap(FBlurCache->BA.get(), &dst, Props.Opacity / 255.f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}
