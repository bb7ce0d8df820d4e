/*
 * Decodes encoded pictures through WIC and plays animations. LoadFromBytes resets everything,
 * keeps the first frame as a bitmap and, for several frames, has ReadFrameProps collect their
 * rectangles and timing. AdvanceFrame then only moves the atomic frame index by elapsed time,
 * while ComposeFrame, called with a render target, draws the frame at that index onto a kept
 * canvas and hands the target a bitmap of it. An index equal to the frame count means the
 * animation has played out.
 */
#include "backends/imagedx.h"

#include <algorithm>

#include "backends/d2dhelper.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

VM_IMPLEMENT_CLASS(THtImageDX)

namespace {

// Pictures this wide or wider keep no decoded copy of their own: the bitmap reads
// from the decoder whenever it is converted.
constexpr UINT32 kCacheWidth = 2000;

Word MetadataWord(IWICMetadataQueryReader* M, StringView Name, Word Missing) {
  Word v = Missing;
  // A failed query restores the fallback, whatever it left in v; without a reader the fallback is
  // returned as it stands.
  if (M && FAILED(M->GetMetadataByName(Name, &v))) v = Missing;
  return v;
}

}  // namespace

void CheckImageResult(HRESULT Code) {
  if (Code < 0) throw EInvalidGraphic(u"Invalid image. Error " + IntToStr(Code));
}

THtImageDX::THtImageDX() = default;

THtImageDX::~THtImageDX() = default;

TStream* THtImageDX::GetStream() const { return FStream.get(); }

void THtImageDX::LoadFromBytes(const TBytes& ABytes, bool AFlag) {
  THtImage::LoadFromBytes(ABytes, AFlag);
  // The decoder reads from FStream, so it is released before the stream is replaced below.
  FDecoder = nullptr;
  FWicBitmap = nullptr;
  FBitmap = nullptr;
  FFrameTarget = nullptr;
  FCanvasBitmap = nullptr;
  FFrames.clear();
  FFrameCount = 0;
  FFrame = 0;
  FElapsed = 0;
  FLoopsLeft = 0;
  FLoaded = false;
  FStream = std::make_unique<TBytesStream>(ABytes);
  if (ImageFormat == ifSVG) return;  // drawn from its markup, never decoded here
  // Bytes that no codec takes end the load quietly here, whereas a failure after this point raises
  // EInvalidGraphic.
  if (FAILED(WICFactory()->CreateDecoderFromStream(FStream.get(), nullptr, WICDecodeMetadataCacheOnDemand, FDecoder))) {
    FDecoder = nullptr;
    return;
  }
  TWICContainerFormat container;
  CheckImageResult(FDecoder->GetContainerFormat(&container));
  // The decoder has read the GIF's blocks already: loading it a second time only
  // for its loop count doubled the cost of every GIF picture.
  if (container == GUID_ContainerFormatGif) FLoopsLeft = FDecoder->GifLoopCount();
  CheckImageResult(FDecoder->GetFrameCount(&FFrameCount));
  IPtr<IWICBitmapFrameDecode> frame;
  CheckImageResult(FDecoder->GetFrame(0, frame));
  UINT32 w = 0, h = 0;
  CheckImageResult(frame->GetSize(&w, &h));
  // A width of 1999 is decoded and cached at once; 2000 is not cached.
  CheckImageResult(WICFactory()->CreateBitmapFromSource(
      frame.get(), w < kCacheWidth ? WICBitmapCacheOnLoad : WICBitmapNoCache, FWicBitmap));
  Width = Integer(w);
  Height = Integer(h);
  if (FFrameCount < 2) {
    FDelay = 10;
  } else {
    ReadFrameProps();
    IPtr<IWICMetadataQueryReader> m;
    CheckImageResult(frame->GetMetadataQueryReader(m));
    Word d = 0;
    // GIF delays count hundredths of a second: 5 becomes 50 milliseconds. An absent delay gives
    // 10.
    FDelay = SUCCEEDED(m->GetMetadataByName(u"/grctlext/Delay", &d)) ? Integer(d) * 10 : 10;
  }
  // Set only once each check has passed, so an exception on the way leaves the picture unloaded.
  FLoaded = true;
  Animated = FFrameCount > 1;
  // No frame has this index, so the next ComposeFrame has to draw.
  FRenderedFrame = Cardinal(-1);
}

// Each value that cannot be read takes its own default: 0 for position, size, delay and disposal,
// but 1 for transparency, so such a frame counts as transparent.
void THtImageDX::ReadFrameProps() {
  FFrames.assign(FFrameCount, TDXFrameProp());
  for (Cardinal i = 0; i < FFrameCount; ++i) {
    IPtr<IWICBitmapFrameDecode> frame;
    CheckImageResult(FDecoder->GetFrame(i, frame));
    IPtr<IWICMetadataQueryReader> m;
    CheckImageResult(frame->GetMetadataQueryReader(m));
    TDXFrameProp& p = FFrames[i];
    p.R.Left = MetadataWord(m.get(), u"/imgdesc/Left", 0);
    p.R.Top = MetadataWord(m.get(), u"/imgdesc/Top", 0);
    // Left and top must be read first, as the far edges are added to them: left 10 and width 20
    // give right 30.
    p.R.Right = p.R.Left + MetadataWord(m.get(), u"/imgdesc/Width", 0);
    p.R.Bottom = p.R.Top + MetadataWord(m.get(), u"/imgdesc/Height", 0);
    p.Delay = Integer(MetadataWord(m.get(), u"/grctlext/Delay", 0)) * 10;
    p.Disposal = MetadataWord(m.get(), u"/grctlext/Disposal", 0);
    p.Transparent = MetadataWord(m.get(), u"/grctlext/TransparencyFlag", 1) != 0;
  }
}

Integer THtImageDX::GetFrameDelay(Integer Index) const {
  return Index >= 0 && size_t(Index) < FFrames.size() ? FFrames[size_t(Index)].Delay : 0;
}

// Moves at most one frame a call and drops time left over: with a delay of 100, calls of 40
// advance on the third, and the extra 20 are lost. Returns false while the delay runs, and once
// the last loop has ended.
bool THtImageDX::AdvanceFrame(Integer Elapsed) {
  Integer f = FFrame.load(std::memory_order_relaxed);
  // Holds for a played-out animation, which keeps it from starting again, and for a picture
  // without frames.
  if (f >= Integer(FFrameCount)) return false;
  FElapsed += Elapsed;
  if (FElapsed < GetFrameDelay(f)) return false;
  FElapsed = 0;
  ++f;
  // A loop count of 0 repeats for ever. With 2, the first end lowers it to 1 and wraps to frame 0;
  // the second brings it to 0 and stops.
  if (f >= Integer(FFrameCount) && FLoopsLeft != 0 && --FLoopsLeft == 0) {
    FFrame.store(f, std::memory_order_relaxed);  // played out: the last frame stays
    return false;
  }
  FFrame.store(f < Integer(FFrameCount) ? f : 0, std::memory_order_relaxed);
  return true;
}

void THtImageDX::ComposeFrame(ID2D1RenderTarget* Target) {
  if (!FDecoder || FFrameCount == 0) return;
  // One reading: the animation thread may move the frame meanwhile.
  const Integer current = std::min(FFrame.load(std::memory_order_relaxed), Integer(FFrameCount) - 1);
  if (Cardinal(current) == FRenderedFrame && FFrameTarget) return;
  // Canvas and target are made once and kept, because a frame may cover only part of the picture
  // and the rest must show what was drawn before.
  if (!FFrameTarget) {
    if (!FCanvasBitmap)
      OleCheck(WICFactory()->CreateBitmap(UINT32(Width), UINT32(Height), GUID_WICPixelFormat32bppPBGRA,
                                          WICBitmapCacheOnLoad, FCanvasBitmap));
    D2D1_RENDER_TARGET_PROPERTIES p;
    p.type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;
    p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
    p.dpiX = p.dpiY = 96;
    p.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
    OleCheck(CreateWicBitmapRenderTarget(D2DHelper()->FD2DFactory.get(), FCanvasBitmap.get(), p, FFrameTarget));
  }
  IPtr<IWICBitmapFrameDecode> frame;
  CheckImageResult(FDecoder->GetFrame(Cardinal(current), frame));
  IPtr<IWICBitmap> pixels;
  CheckImageResult(WICFactory()->CreateBitmapFromSource(frame.get(), WICBitmapCacheOnLoad, pixels));
  IPtr<IWICFormatConverter> conv;
  CheckImageResult(WICFactory()->CreateFormatConverter(conv));
  // Converted to premultiplied BGRA, the format the canvas and its render target use.
  CheckImageResult(conv->Initialize(pixels.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                    WICBitmapPaletteTypeCustom));
  IPtr<ID2D1Bitmap> frameBitmap;
  CheckImageResult(CreateBitmapFromWicBitmap(FFrameTarget.get(), conv.get(), frameBitmap));
  // Without a record for the frame, default properties stand in; the reference keeps the temporary
  // alive.
  const TDXFrameProp& f = FFrames.size() > size_t(current) ? FFrames[size_t(current)] : TDXFrameProp{};
  FFrameTarget->BeginDraw();
  if (f.Disposal == 2 && f.R.Width() == Width) FFrameTarget->Clear(nullptr);
  const D2D1_RECT_F r = RectF(f.R.Left, f.R.Top, f.R.Right, f.R.Bottom);
  FFrameTarget->DrawBitmap(frameBitmap.get(), &r, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  FFrameTarget->EndDraw();
  // A Direct2D bitmap belongs to the target that made it, so Target needs its own copy, taken
  // after EndDraw has finished the drawing.
  CreateBitmapFromWicBitmap(Target, FCanvasBitmap.get(), FBitmap);
  // Recorded last, so a frame whose composition raised an exception is tried again.
  FRenderedFrame = Cardinal(current);
}
