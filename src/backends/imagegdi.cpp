/*
 * Decodes picture bytes into a graphic picked by image format, and fills and draws off-screen
 * bitmaps with plain GDI calls. For an animated GIF two counters carry the frame: the graphic's
 * change handler moves FNextFrame, and AdvanceFrame later copies it to FFrame and reports whether
 * it differed.
 */
#include "backends/imagegdi.h"

#include <cmath>

#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

VM_IMPLEMENT_CLASS(THtImageGDI)
VM_IMPLEMENT_CLASS(THtBitmapGDI)

THtImageGDI::THtImageGDI() = default;

THtImageGDI::~THtImageGDI() {
  // The handler captures this, so it is detached while the object is still whole.
  if (auto* gif = dynamic_cast<TGIFImage*>(FGraphic.get())) {
    gif->SetAnimate(false);
    gif->OnChange = nullptr;
  }
}

TStream* THtImageGDI::GetStream() const { return FStream.get(); }

void THtImageGDI::LoadFromBytes(const TBytes& ABytes, bool AFlag) {
  THtImage::LoadFromBytes(ABytes, AFlag);
  if (ABytes.size() < 10) return;
  try {
    FStream = std::make_unique<TBytesStream>(ABytes);
    std::unique_ptr<TGraphic> g;
    switch (ImageFormat) {
      case ifMetafile:
        g = std::make_unique<TMetafile>();
        break;
      case ifBMP:
        g = std::make_unique<TBitmapGraphic>();
        break;
      case ifJPEG:
        g = std::make_unique<TJPEGImage>();
        break;
      case ifPNG:
        g = std::make_unique<TPngImage>();
        break;
      case ifGIF:
        g = std::make_unique<TGIFImage>();
        break;
      case ifICO:
        g = std::make_unique<TIcon>();
        g->Transparent = true;
        break;
      default:
        break;
    }
    if (g) {
      FStream->SetPosition(0);
      g->LoadFromStream(*FStream);
    }
    // A decoder that throws skips this move, so a half-read graphic dies with g and does not reach
    // FGraphic.
    FGraphic = std::move(g);
    if (auto* gif = dynamic_cast<TGIFImage*>(FGraphic.get())) {
      Animated = gif->FrameCount() > 1;
      if (Animated) {
        FFrameCount = gif->FrameCount();
        // With three frames the counter runs 0, 1, 2 and back to 0.
        gif->OnChange = [this](TObject*) {
          if (++FNextFrame >= FFrameCount) FNextFrame = 0;
        };
        gif->AnimationSpeed = 120;
        gif->SetAnimate(true);
      }
    }
    FLoaded = FGraphic != nullptr;
    if (FGraphic) {
      Width = FGraphic->Width();
      Height = FGraphic->Height();
    }
  } catch (const Exception&) {
    // Bytes that do not decode leave the image unloaded.
  }
}

bool THtImageGDI::AdvanceFrame(Integer) {
  // Ticks between two calls are merged: with three frames, three ticks come back to the same
  // number and give false.
  const bool changed = FNextFrame != FFrame;
  FFrame = FNextFrame;
  return changed;
}

void THtBitmapGDI::FillRect(const TRect&, Cardinal Color) {
  TCanvas& c = Bitmap->Canvas();
  c.SetBrushStyle(bsSolid);
  // Color holds red in bits 16 to 23, while RGB puts red lowest: 0xFF336699 becomes 0x996633.
  c.SetBrushColor(RGB((Color >> 16) & 255, (Color >> 8) & 255, Color & 255));
  c.FillRect({0, 0, Bitmap->Width(), Bitmap->Height()});
  BGColor = Color | 0xFF000000u;
}

void THtBitmapGDI::DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte, bool) {
  auto* c = dynamic_cast<TCanvas*>(Canvas);
  if (!c || !c->Handle()) return;
  // Edges are rounded one by one, and the clamp keeps them inside Integer. Left 0.4 and right 10.6
  // give 0 and 11, so a bitmap 10 wide is stretched to 11.
  auto rnd = [](Single v) { return Integer(std::nearbyint(std::clamp(double(v), -1e9, 1e9))); };
  const TRect d{rnd(R.Left), rnd(R.Top), rnd(R.Right), rnd(R.Bottom)};
  try {
    if (d.Width() == Width() && d.Height() == Height())
      BitBlt(c->Handle(), d.Left, d.Top, Width(), Height(), Bitmap->Canvas().Handle(), 0, 0, SRCCOPY);
    else
      StretchBlt(c->Handle(), d.Left, d.Top, d.Width(), d.Height(), Bitmap->Canvas().Handle(), 0, 0, Width(),
                 Height(), SRCCOPY);
  } catch (const EInvalidOperation&) {
    // A canvas that cannot draw now: nothing is drawn.
  }
}
