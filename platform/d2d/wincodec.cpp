/*
 * Decodes picture bytes into premultiplied 32-bit surfaces and passes the pixels on through
 * sources that wrap one another: decoded frames, bitmaps, format converters and scalers. Work is
 * pulled from the far end: a CopyPixels call asks the wrapped source for its rows and then
 * converts, or scales once and keeps the result. DecodedPixels is the short cut past this path,
 * letting a bitmap or a Direct2D bitmap share a decoded frame's surface without copying. A shared
 * frame must not be written to, so drawing goes through WritableSurface, which makes a private
 * copy first. Converters and scalers need Initialize before use and answer WINCODEC_ERR_WRONGSTATE
 * until then.
 */
#include "d2d/wincodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/bmpreader.h"
#include "imaging/htgif.h"
#include "imaging/imagelimits.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "imaging/stillpicture.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(IWICBitmapSource)
VM_IMPLEMENT_CLASS(IWICMetadataQueryReader)
VM_IMPLEMENT_CLASS(IWICBitmapFrameDecode)
VM_IMPLEMENT_CLASS(IWICBitmapDecoder)
VM_IMPLEMENT_CLASS(IWICBitmap)
VM_IMPLEMENT_CLASS(IWICFormatConverter)
VM_IMPLEMENT_CLASS(IWICBitmapScaler)
VM_IMPLEMENT_CLASS(IWICImagingFactory)

namespace {

inline Byte Premultiply(Byte C, Byte A) { return RasterPremultiply(C, A); }
inline Byte Unpremultiply(Byte C, Byte A) { return RasterUnpremultiply(C, A); }

IPtr<TRasterSurface> SurfaceOf(const Byte* Rows, size_t Stride, Integer W, Integer H) {
  return TRasterSurface::FromStraightRows(Rows, Stride, W, H);
}

// Rows of a premultiplied surface, as stored or straight.
HRESULT CopySurface(TRasterSurface* S, const WICRect& R, UINT32 Stride, Byte* Buffer, bool Straight) {
  // Direct access to surface memory keeps one order throughout this code: Flush first, then the
  // rows, and MarkDirty after writing. The caller has already checked R against the surface, so no
  // bounds are tested here.
  S->Flush();
  for (Integer y = 0; y < R.Height; ++y) {
    const Byte* p = S->ScanLine(R.Y + y) + size_t(R.X) * 4;
    Byte* d = Buffer + size_t(y) * Stride;
    if (!Straight) {
      std::memcpy(d, p, size_t(R.Width) * 4);
      continue;
    }
    for (Integer x = 0; x < R.Width; ++x, p += 4, d += 4) {
      const Byte a = p[3];
      // Only the three colour bytes are divided back by alpha; alpha itself is the same in both
      // forms.
      d[0] = Unpremultiply(p[0], a), d[1] = Unpremultiply(p[1], a), d[2] = Unpremultiply(p[2], a), d[3] = a;
    }
  }
  return S_OK;
}

// A whole source's premultiplied rows.
HRESULT ReadAll(IWICBitmapSource* Source, UINT32& W, UINT32& H, std::vector<Byte>& Rows, bool& Straight) {
  HRESULT hr = Source->GetSize(&W, &H);
  if (FAILED(hr)) return hr;
  TWICPixelFormat f;
  hr = Source->GetPixelFormat(&f);
  if (FAILED(hr)) return hr;
  // The rows arrive in the source's own format. Straight tells the caller to premultiply them
  // itself, as Scale and CreateBitmapFromWicBitmap do before they use the pixels.
  Straight = f == GUID_WICPixelFormat32bppBGRA;
  // The product is taken in 64 bits and tested before the allocation: 65536 x 65536 would wrap to
  // 0 in 32 bits and pass.
  if (UInt64(W) * H > UInt64(kMaxImagePixels)) return E_OUTOFMEMORY;
  Rows.assign(size_t(W) * H * 4, 0);
  return Source->CopyPixels(nullptr, W * 4, UINT32(Rows.size()), Rows.data());
}

}  // namespace

// ---- Sources -------------------------------------------------------------------------

HRESULT IWICBitmapSource::CheckCopy(const WICRect* Rc, UINT32 W, UINT32 H, UINT32 Stride, UINT32 BufferSize,
                                    WICRect& Out) {
  // A null rectangle means the whole picture. Out is filled in even when the check then fails.
  Out = Rc ? *Rc : WICRect{0, 0, Integer(W), Integer(H)};
  // The sums are made in 64 bits so that an X near the top of the integer range plus a width
  // cannot wrap to a negative value and pass.
  if (Out.X < 0 || Out.Y < 0 || Out.Width < 0 || Out.Height < 0 || Int64(Out.X) + Out.Width > Int64(W) ||
      Int64(Out.Y) + Out.Height > Int64(H))
    return E_INVALIDARG;
  // An empty rectangle is accepted whatever the stride and buffer size, since nothing will be
  // copied. It must leave here, because Height - 1 below would turn into a huge unsigned number
  // for a height of 0.
  if (Out.Height == 0 || Out.Width == 0) return S_OK;
  // The last row needs only its pixels, not a full stride. For 10 x 3 pixels with a stride of 64
  // the buffer must hold 64 * 2 + 40 = 168 bytes.
  if (UInt64(Stride) < UInt64(Out.Width) * 4 ||
      UInt64(Stride) * UInt64(Out.Height - 1) + UInt64(Out.Width) * 4 > BufferSize)
    return E_INVALIDARG;
  return S_OK;
}

HRESULT IWICMetadataQueryReader::GetMetadataByName(StringView Name, Word* Value) const {
  const auto it = Entries.find(Name);
  // Value is left as it was when the name has no entry, so the caller must look at the result
  // first.
  if (it == Entries.end()) return WINCODEC_ERR_PROPERTYNOTFOUND;
  *Value = it->second;
  return S_OK;
}

// ---- Decoding ------------------------------------------------------------------------

// What a decoder read: the frames as premultiplied pixels and, for GIF, each
// frame's metadata.
class TWICDecoded : public TInterfacedObject {
 public:
  // One picture at its own size. GIF frames are not composed onto a common canvas; their place is
  // only noted in Metadata, which is null for still pictures.
  struct TFrame {
    IPtr<TRasterSurface> Pixels;
    IPtr<IWICMetadataQueryReader> Metadata;
  };
  TWICContainerFormat Format = GUID_ContainerFormatUnknown;
  std::vector<TFrame> Frames;
  // Stays 1 for still pictures; only the GIF path of Decode sets it.
  Integer LoopCount = 1;
};

namespace {

// A view of one entry of the decoded data. It holds a reference to the whole TWICDecoded, so a
// frame stays usable after its decoder is released. FIndex is not checked here; GetFrame does that
// before making the object.
class TWICFrame : public IWICBitmapFrameDecode {
 public:
  TWICFrame(IPtr<TWICDecoded> AData, UINT32 AIndex) : FData(std::move(AData)), FIndex(AIndex) {}
  HRESULT GetSize(UINT32* Width, UINT32* Height) override {
    *Width = UINT32(Pixels()->Width());
    *Height = UINT32(Pixels()->Height());
    return S_OK;
  }
  HRESULT GetPixelFormat(TWICPixelFormat* Format) override {
    *Format = GUID_WICPixelFormat32bppPBGRA;
    return S_OK;
  }
  HRESULT CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) override {
    WICRect r;
    const HRESULT hr = CheckCopy(Rc, Pixels()->Width(), Pixels()->Height(), Stride, BufferSize, r);
    return FAILED(hr) ? hr : CopySurface(Pixels(), r, Stride, Buffer, false);
  }
  HRESULT GetMetadataQueryReader(IPtr<IWICMetadataQueryReader>& Reader) override {
    Reader = FData->Frames[FIndex].Metadata;
    // Still pictures carry no metadata. They get an empty reader, so a lookup answers "not found"
    // and the caller never meets a null reader.
    if (!Reader) Reader = IPtr<IWICMetadataQueryReader>(new IWICMetadataQueryReader);
    return S_OK;
  }
  // The decoded frame, shared by bitmaps made from it with a cache.
  TRasterSurface* Pixels() const { return FData->Frames[FIndex].Pixels.get(); }
  // Hands out the surface itself, not a copy. Whoever keeps it must take a reference and must not
  // write to it.
  TRasterSurface* DecodedPixels() const override { return Pixels(); }

 private:
  IPtr<TWICDecoded> FData;
  UINT32 FIndex;
};

IPtr<TRasterSurface> SurfaceOf(const TImagePixels& P) { return SurfaceOf(P.Data.data(), size_t(P.Stride), P.Width, P.Height); }

// A single picture of the codecs as 32-bit straight rows.
bool DecodeStill(const Byte* P, size_t N, TWICContainerFormat& Format, TImagePixels& Px) {
  // Format is set only for the three kinds listed; otherwise it keeps the caller's value and the
  // result is false.
  switch (ReadStillPicture(P, N, Px)) {
    case spPNG: Format = GUID_ContainerFormatPng; return true;
    case spJPEG: Format = GUID_ContainerFormatJpeg; return true;
    case spBMP: Format = GUID_ContainerFormatBmp; return true;
    default: return false;
  }
}

// Surfaces are bounded more tightly than pictures; past that nothing is decoded.
bool SurfaceFits(Integer W, Integer H) { return TRasterSurface::SizeFits(W, H); }

// Reads all frames at once and returns null when there is not a single usable one. GIF data is
// recognised first and may give several frames; other data goes to the still-picture codecs and
// gives exactly one.
IPtr<TWICDecoded> Decode(const TBytes& Bytes) {
  IPtr<TWICDecoded> d(new TWICDecoded);
  const Byte* p = Bytes.data();
  const size_t n = Bytes.size();
  if (IsGIFData(p, n)) {
    THtGifImage gif;
    TGIFBytesStream st(p, n);
    try {
      gif.LoadFromStream(&st);
    } catch (const EHtGIFException&) {
      // the frames read before the damage stay
    }
    d->Format = GUID_ContainerFormatGif;
    d->LoopCount = gif.LoopCount();
    for (Integer i = 0; i < gif.Frames()->Count(); ++i) {
      THtGIFFrame* f = gif.Frames()->Frames(i);
      // Empty frames are left out, so an index into Frames can be lower than the frame's index in
      // the GIF.
      if (f->Empty()) continue;
      const Integer w = f->Width(), h = f->Height();
      // A frame too large for a surface ends the reading, but the frames before it are kept.
      if (!SurfaceFits(w, h)) break;
      // Drawn straight into the surface: a GIF pixel is opaque or wholly
      // transparent (0), the same premultiplied or not.
      IPtr<TRasterSurface> surface = TRasterSurface::CreateImage(w, h);
      surface->Flush();
      try {
        DrawGifFrameBGRA(f, surface->Data(), w, h, size_t(surface->Stride()), 0, 0);
      } catch (const EHtGIFException&) {
        break;  // no colour table at all
      }
      // Reached only after a complete drawing; when the drawing throws, the surface is dropped and
      // never gets into Frames.
      surface->MarkDirty();
      TWICDecoded::TFrame frame;
      frame.Pixels = surface;
      frame.Metadata = IPtr<IWICMetadataQueryReader>(new IWICMetadataQueryReader);
      auto& e = frame.Metadata->Entries;
      e[u"/imgdesc/Left"] = Word(f->Left());
      e[u"/imgdesc/Top"] = Word(f->Top());
      e[u"/imgdesc/Width"] = Word(w);
      e[u"/imgdesc/Height"] = Word(h);
      // These entries exist only for frames that have a control extension. For other frames a
      // query answers WINCODEC_ERR_PROPERTYNOTFOUND, so callers need their own defaults.
      if (const TGIFGraphicControlExtension* g = f->GraphicControlExtension()) {
        e[u"/grctlext/Delay"] = g->Delay();
        e[u"/grctlext/Disposal"] = Word(g->Disposal());
        e[u"/grctlext/TransparencyFlag"] = Word(g->Transparent() ? 1 : 0);
      }
      d->Frames.push_back(std::move(frame));
    }
  } else {
    TImagePixels px;
    if (!DecodeStill(p, n, d->Format, px) || !SurfaceFits(px.Width, px.Height)) return nullptr;
    d->Frames.push_back({SurfaceOf(px), nullptr});
  }
  // Also catches a GIF whose frames were all empty, too large or unreadable. Callers may therefore
  // count on at least one frame.
  if (d->Frames.empty()) return nullptr;
  return d;
}

}  // namespace

IWICBitmapDecoder::IWICBitmapDecoder(IPtr<TWICDecoded> AData) : FData(std::move(AData)) {}

// Defaulted here, after the definition of TWICDecoded, because releasing FData needs the complete
// type.
IWICBitmapDecoder::~IWICBitmapDecoder() = default;

HRESULT IWICBitmapDecoder::GetContainerFormat(TWICContainerFormat* Format) const {
  *Format = FData->Format;
  return S_OK;
}

HRESULT IWICBitmapDecoder::GetFrameCount(UINT32* Count) const {
  *Count = UINT32(FData->Frames.size());
  return S_OK;
}

Integer IWICBitmapDecoder::GifLoopCount() const { return FData->LoopCount; }

HRESULT IWICBitmapDecoder::GetFrame(UINT32 Index, IPtr<IWICBitmapFrameDecode>& Frame) {
  // Frame is not touched when the index is out of range.
  if (Index >= FData->Frames.size()) return WINCODEC_ERR_VALUEOUTOFRANGE;
  // Each call makes a new wrapper, but all wrappers of one index share the same pixels.
  Frame = IPtr<IWICBitmapFrameDecode>(new TWICFrame(FData, Index));
  return S_OK;
}

// ---- Bitmaps ---------------------------------------------------------------------------

IWICBitmap::IWICBitmap(UINT32 Width, UINT32 Height, TWICPixelFormat Format)
    : FWidth(Width), FHeight(Height), FFormat(Format) {
  // The minimum with 1 << 20 keeps a size of 2^31 or more from turning negative in the cast to a
  // signed integer. A constructor cannot return an error, so failure is noted in FValid and the
  // factory tests it.
  if (SurfaceFits(Integer(std::min<UINT32>(Width, 1u << 20)), Integer(std::min<UINT32>(Height, 1u << 20))))
    FSurface = TRasterSurface::CreateImage(Integer(Width), Integer(Height));
  else
    FValid = false;
}

// Takes one of three ways: keep the source and read it later, share a decoded frame's surface, or
// copy the pixels into a surface of its own. On failure FValid is false and the object must not be
// used.
IWICBitmap::IWICBitmap(IWICBitmapSource* Source, WICBitmapCreateCacheOption Option) {
  if (!Source || FAILED(Source->GetSize(&FWidth, &FHeight)) || FAILED(Source->GetPixelFormat(&FFormat))) {
    FValid = false;
    return;
  }
  // With other options than cache on load no pixels are read here. FSurface stays null and each
  // CopyPixels goes to the source again.
  if (Option != WICBitmapCacheOnLoad) {
    FSource = IPtr<IWICBitmapSource>(Source);
    return;
  }
  // A decoded frame's pixels are shared: nothing writes into them.
  if (TRasterSurface* frame = Source->DecodedPixels()) {
    // Takes a reference of its own, so the pixels outlive the source. FFrameShared records that
    // WritableSurface must copy them before they are changed.
    FSurface = IPtr<TRasterSurface>(frame);
    FFormat = GUID_WICPixelFormat32bppPBGRA;
    FFrameShared = true;
    return;
  }
  if (!SurfaceFits(Integer(std::min<UINT32>(FWidth, 1u << 20)), Integer(std::min<UINT32>(FHeight, 1u << 20)))) {
    FValid = false;
    return;
  }
  FSurface = TRasterSurface::CreateImage(Integer(FWidth), Integer(FHeight));
  FSurface->Flush();
  // The source writes straight into the surface in its own format, so straight pixels lie there
  // until the loop below premultiplies them in place.
  const HRESULT hr = Source->CopyPixels(nullptr, UINT32(FSurface->Stride()),
                                        UINT32(size_t(FSurface->Stride()) * FHeight), FSurface->Data());
  if (FAILED(hr)) {
    FValid = false;
    return;
  }
  // FFormat remains BGRA although the stored pixels are premultiplied; CopyPixels turns them back
  // on the way out. A colour of 200 with alpha 128 is stored as about 100.
  if (FFormat == GUID_WICPixelFormat32bppBGRA) {  // kept premultiplied
    for (UINT32 y = 0; y < FHeight; ++y) {
      Byte* d = FSurface->ScanLine(Integer(y));
      for (UINT32 x = 0; x < FWidth; ++x, d += 4)
        d[0] = Premultiply(d[0], d[3]), d[1] = Premultiply(d[1], d[3]), d[2] = Premultiply(d[2], d[3]);
    }
  }
  FSurface->MarkDirty();
}

// Copies a shared frame at the first request for writing and returns that same private copy
// afterwards. A surface pointer fetched before the first call still means the shared frame, so
// fetch it again.
TRasterSurface* IWICBitmap::WritableSurface() {
  if (FFrameShared) {
    FSurface = CopyOfImage(FSurface.get());
    FFrameShared = false;
  }
  return FSurface.get();
}

HRESULT IWICBitmap::GetSize(UINT32* Width, UINT32* Height) {
  *Width = FWidth;
  *Height = FHeight;
  // The size is written even for an invalid bitmap; the result tells whether it may be used.
  return FValid ? S_OK : WINCODEC_ERR_WRONGSTATE;
}

HRESULT IWICBitmap::GetPixelFormat(TWICPixelFormat* Format) {
  *Format = FFormat;
  return S_OK;
}

HRESULT IWICBitmap::CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) {
  if (!FValid) return WINCODEC_ERR_WRONGSTATE;
  // An uncached bitmap has no pixels of its own, so the source checks the rectangle and buffer.
  if (FSource) return FSource->CopyPixels(Rc, Stride, BufferSize, Buffer);
  WICRect r;
  const HRESULT hr = CheckCopy(Rc, FWidth, FHeight, Stride, BufferSize, r);
  // The last argument asks for straight pixels when the bitmap reports BGRA, undoing the
  // premultiplied storage.
  return FAILED(hr) ? hr : CopySurface(FSurface.get(), r, Stride, Buffer, FFormat == GUID_WICPixelFormat32bppBGRA);
}

// ---- Converters and scalers --------------------------------------------------------------

HRESULT IWICFormatConverter::Initialize(IWICBitmapSource* Source, TWICPixelFormat DstFormat, WICBitmapDitherType,
                                        void*, double, WICBitmapPaletteType) {
  if (!Source) return E_INVALIDARG;
  // Only the two 32-bit forms can be produced. The dither, palette and threshold arguments have no
  // effect, and a refused call leaves the earlier source and format in place.
  if (DstFormat != GUID_WICPixelFormat32bppBGRA && DstFormat != GUID_WICPixelFormat32bppPBGRA)
    return WINCODEC_ERR_COMPONENTNOTFOUND;
  FSource = IPtr<IWICBitmapSource>(Source);
  FFormat = DstFormat;
  return S_OK;
}

HRESULT IWICFormatConverter::GetSize(UINT32* Width, UINT32* Height) {
  return FSource ? FSource->GetSize(Width, Height) : WINCODEC_ERR_WRONGSTATE;
}

HRESULT IWICFormatConverter::GetPixelFormat(TWICPixelFormat* Format) {
  *Format = FFormat;
  return FSource ? S_OK : WINCODEC_ERR_WRONGSTATE;
}

// A decoded frame is premultiplied already: converting to premultiplied hands it
// out unchanged.
TRasterSurface* IWICFormatConverter::DecodedPixels() const {
  // Passing the question on lets a chain of premultiplied converters reach the frame at its end.
  // For a straight target the answer is null, which sends callers to CopyPixels and its
  // conversion.
  return FSource && FFormat == GUID_WICPixelFormat32bppPBGRA ? FSource->DecodedPixels() : nullptr;
}

HRESULT IWICFormatConverter::CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) {
  if (!FSource) return WINCODEC_ERR_WRONGSTATE;
  TWICPixelFormat from;
  HRESULT hr = FSource->GetPixelFormat(&from);
  if (FAILED(hr)) return hr;
  // The source fills the caller's buffer and the conversion then works in place there, so no
  // second buffer is needed. When the formats are equal the copied rows are already the answer.
  hr = FSource->CopyPixels(Rc, Stride, BufferSize, Buffer);
  if (FAILED(hr) || from == FFormat) return hr;
  UINT32 w, h;
  FSource->GetSize(&w, &h);
  WICRect r;
  // Called only to work out the rectangle, mainly for a null Rc; the source has just accepted the
  // same arguments, so the result is not looked at.
  CheckCopy(Rc, w, h, Stride, BufferSize, r);
  const bool toStraight = FFormat == GUID_WICPixelFormat32bppBGRA;
  for (Integer y = 0; y < r.Height; ++y) {
    Byte* d = Buffer + size_t(y) * Stride;
    // k stops before 3: alpha is needed unchanged for all three colours of the pixel.
    for (Integer x = 0; x < r.Width; ++x, d += 4)
      for (int k = 0; k < 3; ++k) d[k] = toStraight ? Unpremultiply(d[k], d[3]) : Premultiply(d[k], d[3]);
  }
  return S_OK;
}

HRESULT IWICBitmapScaler::Initialize(IWICBitmapSource* Source, UINT32 Width, UINT32 Height,
                                     WICBitmapInterpolationMode Mode) {
  // Zero sizes are refused because Taps divides by the target size and CopyPixels takes empty rows
  // to mean "not scaled yet". The product is formed in 64 bits.
  if (!Source || Width == 0 || Height == 0 || Width > 65535 || Height > 65535 ||
      UInt64(Width) * Height > UInt64(kMaxImagePixels))
    return E_INVALIDARG;
  FSource = IPtr<IWICBitmapSource>(Source);
  FWidth = Width;
  FHeight = Height;
  FMode = Mode;
  // Dropping the old result makes the next CopyPixels scale again with the new source, size and
  // mode.
  FRows.clear();
  // The scaler answers in its source's format, straight or premultiplied.
  return FSource->GetPixelFormat(&FFormat);
}

HRESULT IWICBitmapScaler::GetSize(UINT32* Width, UINT32* Height) {
  *Width = FWidth;
  *Height = FHeight;
  return FSource ? S_OK : WINCODEC_ERR_WRONGSTATE;
}

HRESULT IWICBitmapScaler::GetPixelFormat(TWICPixelFormat* Format) {
  *Format = FFormat;
  return FSource ? S_OK : WINCODEC_ERR_WRONGSTATE;
}

namespace {

// The weights of one output pixel: the first source index and one weight per
// source pixel from there, summing to 1.
struct TTaps {
  // Scale reads the source at First + k without a bounds check, so Taps must keep all these
  // indexes between 0 and the source size - 1.
  Integer First = 0;
  std::vector<float> W;
};

// Weight of a source pixel at distance x. Linear falls from 1 to 0 over one pixel; other modes use
// the cubic, which reaches two pixels and is negative between 1 and 2. Halfway between pixels it
// gives 0.5625 at 0.5 and -0.0625 at 1.5, which add up to 1 over the four neighbours. Nearest
// neighbour never gets here.
float Kernel(WICBitmapInterpolationMode Mode, double x) {
  x = std::fabs(x);
  if (Mode == WICBitmapInterpolationModeLinear) return x < 1 ? float(1 - x) : 0.f;
  // Catmull-Rom.
  if (x < 1) return float(1.5 * x * x * x - 2.5 * x * x + 1);
  if (x < 2) return float(-0.5 * x * x * x + 2.5 * x * x - 4 * x + 2);
  return 0.f;
}

// Works out the weights along one axis; Scale calls it once for columns and once for rows.
// Example: 8 to 2 pixels, linear, gives scale 4 and support 4. Output pixel 0 has its centre at
// 0.5 * 4 - 0.5 = 1.5 and takes source pixels 0 to 5.
std::vector<TTaps> Taps(UINT32 From, UINT32 To, WICBitmapInterpolationMode Mode) {
  std::vector<TTaps> taps(To);
  const double scale = double(From) / To;
  const double widen = std::max(1.0, scale);  // shrinking: every source pixel counts
  const double support = (Mode == WICBitmapInterpolationModeLinear ? 1.0 : 2.0) * widen;
  for (UINT32 i = 0; i < To; ++i) {
    // Pixel centres lie at half positions, hence the + 0.5 and - 0.5; without them the picture
    // would shift as it is scaled.
    const double centre = (i + 0.5) * scale - 0.5;
    TTaps& t = taps[i];
    if (Mode == WICBitmapInterpolationModeNearestNeighbor) {
      // Takes the source pixel under the output pixel's centre: 4 to 2 pixels picks 1 and 3. The
      // minimum keeps a rounding error from reaching From.
      t.First = Integer(std::min<double>(From - 1, std::floor((i + 0.5) * scale)));
      t.W.assign(1, 1.f);
      continue;
    }
    // Pixels exactly at the support distance have weight 0 and are left out by the + 1 here and
    // the - 1 below. Both ends are then cut to the picture.
    const Integer lo = std::max<Integer>(0, Integer(std::floor(centre - support)) + 1);
    const Integer hi = std::min<Integer>(Integer(From) - 1, Integer(std::ceil(centre + support)) - 1);
    t.First = lo;
    double sum = 0;
    for (Integer j = lo; j <= hi; ++j) {
      // Dividing by widen stretches the kernel over the larger support when shrinking; when
      // enlarging, widen is 1.
      const float w = Kernel(Mode, (j - centre) / widen);
      t.W.push_back(w);
      sum += w;
    }
    if (t.W.empty()) {
      t.First = std::clamp<Integer>(Integer(std::lround(centre)), 0, Integer(From) - 1);
      t.W.assign(1, 1.f);
    } else {
      // Makes the weights sum to 1, so an even area keeps its value, also at the borders where
      // taps were cut off. In the 8 to 2 example the sum is 3.5, and the first weight becomes
      // 0.625 / 3.5, about 0.18.
      for (float& w : t.W) w = float(w / sum);
    }
  }
  return taps;
}

}  // namespace

// Separable: rows first into floats, then columns; premultiplied so that
// transparent pixels lend no colour.
HRESULT IWICBitmapScaler::Scale() {
  UINT32 w, h;
  std::vector<Byte> src;
  bool straight;
  // Reads the source at full size even if the caller wants only a small rectangle of the result.
  HRESULT hr = ReadAll(FSource.get(), w, h, src, straight);
  if (FAILED(hr)) return hr;
  // An empty source has no pixel for the taps to point at.
  if (w == 0 || h == 0) return E_INVALIDARG;
  if (straight)
    for (size_t i = 0; i < src.size(); i += 4)
      for (int k = 0; k < 3; ++k) src[i + k] = Premultiply(src[i + k], src[i + 3]);
  const std::vector<TTaps> tx = Taps(w, FWidth, FMode), ty = Taps(h, FHeight, FMode);
  // The intermediate picture already has the new width but still the source's height. Floats keep
  // fractions and values below 0 or above 255 for the second pass, so rounding happens only once.
  std::vector<float> mid(size_t(FWidth) * h * 4);
  for (UINT32 y = 0; y < h; ++y) {
    const Byte* row = src.data() + size_t(y) * w * 4;
    float* out = mid.data() + size_t(y) * FWidth * 4;
    for (UINT32 x = 0; x < FWidth; ++x, out += 4) {
      const TTaps& t = tx[x];
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.W.size(); ++k) {
        const Byte* p = row + size_t(t.First + Integer(k)) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += t.W[k] * p[c];
      }
      std::memcpy(out, acc, sizeof acc);
    }
  }
  FRows.assign(size_t(FWidth) * FHeight * 4, 0);
  for (UINT32 y = 0; y < FHeight; ++y) {
    const TTaps& t = ty[y];
    Byte* d = FRows.data() + size_t(y) * FWidth * 4;
    for (UINT32 x = 0; x < FWidth; ++x, d += 4) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.W.size(); ++k) {
        // Here the taps choose rows of the intermediate picture while x stays fixed, so the row
        // step is FWidth and not the source width.
        const float* p = mid.data() + (size_t(t.First + Integer(k)) * FWidth + x) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += t.W[k] * p[c];
      }
      // The cubic's negative weights can push sums below 0 or above 255, and converting such a
      // float to a byte would be undefined.
      const float a = std::clamp(acc[3], 0.f, 255.f);
      d[3] = Byte(a + 0.5f);
      // Colour is limited by the rounded alpha, not by 255, because a premultiplied colour may not
      // exceed its alpha. With alpha 100 a sum of 103.2 becomes 100.
      for (int c = 0; c < 3; ++c) d[c] = Byte(std::clamp(acc[c], 0.f, float(d[3])) + 0.5f);
      d[0] = std::min(d[0], d[3]), d[1] = std::min(d[1], d[3]), d[2] = std::min(d[2], d[3]);
    }
  }
  // Brings the result back to the format GetPixelFormat reports.
  if (straight)
    for (size_t i = 0; i < FRows.size(); i += 4)
      for (int k = 0; k < 3; ++k) FRows[i + k] = Unpremultiply(FRows[i + k], FRows[i + 3]);
  return S_OK;
}

HRESULT IWICBitmapScaler::CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) {
  if (!FSource) return WINCODEC_ERR_WRONGSTATE;
  WICRect r;
  HRESULT hr = CheckCopy(Rc, FWidth, FHeight, Stride, BufferSize, r);
  if (FAILED(hr)) return hr;
  // Scaling waits for the first copy and is then reused, so later changes in the source are not
  // seen until Initialize is called again. If Scale fails before it fills FRows, the next call
  // tries again.
  if (FRows.empty()) {
    hr = Scale();
    if (FAILED(hr)) return hr;
  }
  for (Integer y = 0; y < r.Height; ++y)
    std::memcpy(Buffer + size_t(y) * Stride, FRows.data() + (size_t(r.Y + y) * FWidth + r.X) * 4, size_t(r.Width) * 4);
  return S_OK;
}

// ---- Factory ------------------------------------------------------------------------------

HRESULT IWICImagingFactory::CreateDecoderFromStream(TStream* Stream, const void*, WICDecodeOptions,
                                                    IPtr<IWICBitmapDecoder>& Decoder) {
  // Cleared first, so the caller finds null after each failure below.
  Decoder = nullptr;
  if (!Stream) return E_INVALIDARG;
  TBytes bytes;
  // Stream errors come as exceptions and are turned into a result code here, the same one as for
  // data that no codec knows.
  try {
    const Int64 size = Stream->Size();
    if (size <= 0 || size > (Int64(1) << 31)) return WINCODEC_ERR_COMPONENTNOTFOUND;
    // Reads the whole stream from its start, wherever it stood, and leaves it moved. Decoding
    // finishes before the return, so the decoder does not need the stream afterwards.
    Stream->SetPosition(0);
    bytes.resize(size_t(size));
    Stream->ReadBuffer(bytes, size);
  } catch (const Exception&) {
    return WINCODEC_ERR_COMPONENTNOTFOUND;
  }
  IPtr<TWICDecoded> d = Decode(bytes);
  if (!d) return WINCODEC_ERR_COMPONENTNOTFOUND;
  Decoder = IPtr<IWICBitmapDecoder>(new IWICBitmapDecoder(d));
  return S_OK;
}

HRESULT IWICImagingFactory::CreateBitmap(UINT32 Width, UINT32 Height, TWICPixelFormat Format,
                                         WICBitmapCreateCacheOption, IPtr<IWICBitmap>& Bitmap) {
  Bitmap = IPtr<IWICBitmap>(new IWICBitmap(Width, Height, Format));
  // An invalid bitmap is dropped here, so callers never receive one; the only cause is a size that
  // does not fit a surface.
  if (Bitmap->Valid()) return S_OK;
  Bitmap = nullptr;
  return E_OUTOFMEMORY;
}

HRESULT IWICImagingFactory::CreateBitmapFromSource(IWICBitmapSource* Source, WICBitmapCreateCacheOption Option,
                                                   IPtr<IWICBitmap>& Bitmap) {
  Bitmap = IPtr<IWICBitmap>(new IWICBitmap(Source, Option));
  if (Bitmap->Valid()) return S_OK;
  Bitmap = nullptr;
  // One code stands for all causes: a null source, a failed query or copy, or a picture too large
  // for a surface.
  return E_INVALIDARG;
}

HRESULT IWICImagingFactory::CreateFormatConverter(IPtr<IWICFormatConverter>& Converter) {
  Converter = IPtr<IWICFormatConverter>(new IWICFormatConverter);
  return S_OK;
}

HRESULT IWICImagingFactory::CreateBitmapScaler(IPtr<IWICBitmapScaler>& Scaler) {
  Scaler = IPtr<IWICBitmapScaler>(new IWICBitmapScaler);
  return S_OK;
}

// Gives the one factory of the process. The static is set up once, even with several threads, and
// its extra reference keeps the count above zero when callers release theirs.
IPtr<IWICImagingFactory> WICFactory() {
  static IWICImagingFactory* const factory = [] {
    auto* f = new IWICImagingFactory;
    f->_AddRef();  // held for the whole process
    return f;
  }();
  return IPtr<IWICImagingFactory>(factory);
}

// ---- With Direct2D ------------------------------------------------------------------------

HRESULT CreateBitmapFromWicBitmap(ID2D1RenderTarget* Target, IWICBitmapSource* Source, IPtr<ID2D1Bitmap>& Bitmap) {
  Bitmap = nullptr;
  if (!Target || !Source) return E_INVALIDARG;
  // A decoded frame is used as it is: the Direct2D bitmap refers to the same surface and no pixels
  // are copied. Other sources are read in full below and uploaded.
  if (TRasterSurface* frame = Source->DecodedPixels()) {
    Bitmap = IPtr<ID2D1Bitmap>(new ID2D1Bitmap(IPtr<TRasterSurface>(frame)));
    return S_OK;
  }
  UINT32 w, h;
  std::vector<Byte> rows;
  bool straight;
  HRESULT hr = ReadAll(Source, w, h, rows, straight);
  if (FAILED(hr)) return hr;
  // Checked after reading, since ReadAll only applies the wider limit for pictures. The minimum
  // keeps large sizes from turning negative in the cast.
  if (!SurfaceFits(Integer(std::min<UINT32>(w, 1u << 20)), Integer(std::min<UINT32>(h, 1u << 20))))
    return E_INVALIDARG;
  if (straight)
    for (size_t i = 0; i < rows.size(); i += 4)
      for (int k = 0; k < 3; ++k) rows[i + k] = Premultiply(rows[i + k], rows[i + 3]);
  // The rows are premultiplied by now in both cases, and the properties must say so.
  D2D1_BITMAP_PROPERTIES p;
  p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
  return Target->CreateBitmap(SizeU(w, h), rows.data(), w * 4, p, Bitmap);
}

namespace {

// Lets the drawing calls of a render target work on a bitmap's surface in memory. It holds a
// reference to the bitmap, and its size is taken once, at creation.
class TWicBitmapRenderTarget : public ID2D1RenderTarget {
 public:
  explicit TWicBitmapRenderTarget(IWICBitmap* Bitmap) : FBitmap(Bitmap) {
    FWidth = Bitmap->Surface()->Width();
    FHeight = Bitmap->Surface()->Height();
  }

 protected:
  // Asking for the writable surface here means a shared decoded frame is copied before the first
  // drawing, so other users of the frame do not see it.
  TRasterContext* OpenContext() override { return new TRasterContext(FBitmap->WritableSurface()); }
  bool Lost() const override { return false; }
  // Runs after OpenContext, so Surface() is by then the same private surface that was drawn on.
  void Present() override { FBitmap->Surface()->Flush(); }

 private:
  IPtr<IWICBitmap> FBitmap;
};

}  // namespace

HRESULT CreateWicBitmapRenderTarget(ID2D1Factory*, IWICBitmap* Bitmap, const D2D1_RENDER_TARGET_PROPERTIES&,
                                    IPtr<ID2D1RenderTarget>& Target) {
  Target = nullptr;
  // Drawing needs pixels to write to, so a bitmap without a surface is refused; the target's
  // constructor reads the size from it unchecked. The factory and the properties are not used.
  if (!Bitmap || !Bitmap->Surface()) return E_INVALIDARG;
  Target = IPtr<ID2D1RenderTarget>(new TWicBitmapRenderTarget(Bitmap));
  return S_OK;
}
