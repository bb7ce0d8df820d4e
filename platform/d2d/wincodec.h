// The imaging role beside Direct2D: decoders with their frames and GIF frame
// metadata, bitmaps, format converters and scalers, over the platform imaging
// codecs (PNG, JPEG, GIF, BMP); and the two meeting points with Direct2D: bitmaps
// of a render target made from an imaging source, and a render target that draws
// into an imaging bitmap.
//
// No COM: objects are counted (IPtr), methods answer HRESULTs. Every source
// hands out 32-bit pixels, blue, green, red, alpha, straight (32bppBGRA) or
// premultiplied (32bppPBGRA).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "d2d/d2d1.h"
#include "imaging/imagepixels.h"

class TStream;

inline constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = HRESULT(0x88982F50);
inline constexpr HRESULT WINCODEC_ERR_PROPERTYNOTFOUND = HRESULT(0x88982F40);
inline constexpr HRESULT WINCODEC_ERR_WRONGSTATE = HRESULT(0x88982F04);
inline constexpr HRESULT WINCODEC_ERR_VALUEOUTOFRANGE = HRESULT(0x88982F05);

enum TWICContainerFormat : uint8_t {
  GUID_ContainerFormatUnknown, GUID_ContainerFormatBmp, GUID_ContainerFormatPng, GUID_ContainerFormatJpeg,
  GUID_ContainerFormatGif
};
enum TWICPixelFormat : uint8_t { GUID_WICPixelFormat32bppBGRA, GUID_WICPixelFormat32bppPBGRA };
enum WICDecodeOptions : uint8_t { WICDecodeMetadataCacheOnDemand, WICDecodeMetadataCacheOnLoad };
// OnLoad keeps the pixels; the other two read them from the source at every copy.
enum WICBitmapCreateCacheOption : uint8_t { WICBitmapNoCache, WICBitmapCacheOnDemand, WICBitmapCacheOnLoad };
enum WICBitmapDitherType : uint8_t { WICBitmapDitherTypeNone };
enum WICBitmapPaletteType : uint8_t { WICBitmapPaletteTypeCustom };
enum WICBitmapInterpolationMode : uint8_t {
  WICBitmapInterpolationModeNearestNeighbor, WICBitmapInterpolationModeLinear, WICBitmapInterpolationModeCubic
};

struct WICRect {
  Integer X = 0, Y = 0, Width = 0, Height = 0;
};

class IWICBitmapSource : public TInterfacedObject {
  VM_CLASS(IWICBitmapSource, TInterfacedObject)
 public:
  virtual HRESULT GetSize(UINT32* Width, UINT32* Height) = 0;
  virtual HRESULT GetPixelFormat(TWICPixelFormat* Format) = 0;
  // The rows of Rc (nil: the whole source), Stride bytes apart, into Buffer.
  // E_INVALIDARG when Rc leaves the source or Buffer cannot hold the rows.
  virtual HRESULT CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) = 0;
  // The premultiplied pixels of a decoded frame that this source hands out
  // unchanged, or nil. Nothing writes into a decoded frame, so a bitmap made from
  // such a source shares them instead of keeping a copy.
  virtual TRasterSurface* DecodedPixels() const { return nullptr; }

 protected:
  // Checks Rc (or makes the whole of a W x H source) and the buffer's room.
  static HRESULT CheckCopy(const WICRect* Rc, UINT32 W, UINT32 H, UINT32 Stride, UINT32 BufferSize, WICRect& Out);
};

// The metadata of a GIF frame by query name ("/imgdesc/Left", "/grctlext/Delay"
// ...), each an unsigned 16-bit value.
class IWICMetadataQueryReader : public TInterfacedObject {
  VM_CLASS(IWICMetadataQueryReader, TInterfacedObject)
 public:
  // WINCODEC_ERR_PROPERTYNOTFOUND for an entry the frame does not have.
  HRESULT GetMetadataByName(StringView Name, Word* Value) const;
  std::map<String, Word, std::less<>> Entries;
};

class IWICBitmapFrameDecode : public IWICBitmapSource {
  VM_CLASS(IWICBitmapFrameDecode, IWICBitmapSource)
 public:
  virtual HRESULT GetMetadataQueryReader(IPtr<IWICMetadataQueryReader>& Reader) = 0;
};

class TWICDecoded;

class IWICBitmapDecoder : public TInterfacedObject {
  VM_CLASS(IWICBitmapDecoder, TInterfacedObject)
 public:
  explicit IWICBitmapDecoder(IPtr<TWICDecoded> AData);
  ~IWICBitmapDecoder() override;
  HRESULT GetContainerFormat(TWICContainerFormat* Format) const;
  HRESULT GetFrameCount(UINT32* Count) const;
  HRESULT GetFrame(UINT32 Index, IPtr<IWICBitmapFrameDecode>& Frame);
  // For a GIF, THtGifImage's LoopCount of the decoded file (the decoder has read
  // its blocks, so a caller need not load the file again); 1 for other pictures.
  Integer GifLoopCount() const;

 private:
  IPtr<TWICDecoded> FData;
};

// Pixels of its own, 32bppBGRA or 32bppPBGRA, or (made without a cache) a view
// that copies from its source at every read.
class IWICBitmap : public IWICBitmapSource {
  VM_CLASS(IWICBitmap, IWICBitmapSource)
 public:
  IWICBitmap(UINT32 Width, UINT32 Height, TWICPixelFormat Format);
  IWICBitmap(IWICBitmapSource* Source, WICBitmapCreateCacheOption Option);
  HRESULT GetSize(UINT32* Width, UINT32* Height) override;
  HRESULT GetPixelFormat(TWICPixelFormat* Format) override;
  HRESULT CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) override;
  TRasterSurface* DecodedPixels() const override { return FFrameShared ? FSurface.get() : nullptr; }
  // The kept rows (nil for a bitmap that reads from its source); writers call
  // MarkDirty afterwards so that a render target over the bitmap sees them.
  TRasterSurface* Surface() const { return FSurface.get(); }
  // The kept rows to write into: a bitmap sharing a decoded frame takes a copy
  // of its own first.
  TRasterSurface* WritableSurface();
  // False when the pixels could not be read from the source.
  bool Valid() const { return FValid; }

 private:
  UINT32 FWidth = 0, FHeight = 0;
  TWICPixelFormat FFormat = GUID_WICPixelFormat32bppPBGRA;
  IPtr<TRasterSurface> FSurface;  // premultiplied rows when kept
  IPtr<IWICBitmapSource> FSource;
  bool FValid = true;
  bool FFrameShared = false;  // FSurface is a decoded frame's
};

class IWICFormatConverter : public IWICBitmapSource {
  VM_CLASS(IWICFormatConverter, IWICBitmapSource)
 public:
  // WINCODEC_ERR_COMPONENTNOTFOUND for a format outside the two 32-bit ones.
  HRESULT Initialize(IWICBitmapSource* Source, TWICPixelFormat DstFormat, WICBitmapDitherType Dither,
                     void* Palette, double AlphaThresholdPercent, WICBitmapPaletteType PaletteType);
  HRESULT GetSize(UINT32* Width, UINT32* Height) override;
  HRESULT GetPixelFormat(TWICPixelFormat* Format) override;
  HRESULT CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) override;
  TRasterSurface* DecodedPixels() const override;

 private:
  IPtr<IWICBitmapSource> FSource;
  TWICPixelFormat FFormat = GUID_WICPixelFormat32bppPBGRA;
};

// Resampling to another size: nearest, bilinear or bicubic (Catmull-Rom), with
// the filter widened when shrinking so that every source pixel counts.
class IWICBitmapScaler : public IWICBitmapSource {
  VM_CLASS(IWICBitmapScaler, IWICBitmapSource)
 public:
  // E_INVALIDARG for a zero size or one past 65535.
  HRESULT Initialize(IWICBitmapSource* Source, UINT32 Width, UINT32 Height, WICBitmapInterpolationMode Mode);
  HRESULT GetSize(UINT32* Width, UINT32* Height) override;
  HRESULT GetPixelFormat(TWICPixelFormat* Format) override;
  HRESULT CopyPixels(const WICRect* Rc, UINT32 Stride, UINT32 BufferSize, Byte* Buffer) override;

 private:
  HRESULT Scale();
  IPtr<IWICBitmapSource> FSource;
  UINT32 FWidth = 0, FHeight = 0;
  WICBitmapInterpolationMode FMode = WICBitmapInterpolationModeCubic;
  TWICPixelFormat FFormat = GUID_WICPixelFormat32bppPBGRA;
  std::vector<Byte> FRows;  // the scaled picture, made on the first copy
};

class IWICImagingFactory : public TInterfacedObject {
  VM_CLASS(IWICImagingFactory, TInterfacedObject)
 public:
  // Reads the stream from its start. WINCODEC_ERR_COMPONENTNOTFOUND when no codec
  // knows the bytes or not even one frame can be read.
  HRESULT CreateDecoderFromStream(TStream* Stream, const void* Vendor, WICDecodeOptions Options,
                                  IPtr<IWICBitmapDecoder>& Decoder);
  HRESULT CreateBitmap(UINT32 Width, UINT32 Height, TWICPixelFormat Format, WICBitmapCreateCacheOption Option,
                       IPtr<IWICBitmap>& Bitmap);
  HRESULT CreateBitmapFromSource(IWICBitmapSource* Source, WICBitmapCreateCacheOption Option,
                                 IPtr<IWICBitmap>& Bitmap);
  HRESULT CreateFormatConverter(IPtr<IWICFormatConverter>& Converter);
  HRESULT CreateBitmapScaler(IPtr<IWICBitmapScaler>& Scaler);
};

// The process-wide factory.
IPtr<IWICImagingFactory> WICFactory();

// ---- With Direct2D ----------------------------------------------------------------------

// A bitmap of Target holding Source's pixels (premultiplied; a straight source is
// premultiplied on the way). A source handing out a decoded frame unchanged gives
// a bitmap sharing the frame's pixels.
HRESULT CreateBitmapFromWicBitmap(ID2D1RenderTarget* Target, IWICBitmapSource* Source, IPtr<ID2D1Bitmap>& Bitmap);

// A render target drawing into Bitmap's kept pixels; E_INVALIDARG for a bitmap
// without them.
HRESULT CreateWicBitmapRenderTarget(ID2D1Factory* Factory, IWICBitmap* Bitmap, const D2D1_RENDER_TARGET_PROPERTIES& P,
                                    IPtr<ID2D1RenderTarget>& Target);
