// Device-independent pixel buffers in which image decoders assemble pictures, and
// the base of colour spaces that turn component values into 32-bit colours.
//
// Rows are FStride bytes (padded to 4), row 0 first. Depths: 1 bit (first pixel in
// the most significant bit), 2 bits (first pixel in the low bits), 4 bits (low
// nibble first for Convertto32 and mask unpacking, high nibble first for Resize and
// LoadfromDIB), 8, 16 (x1r5g5b5 little-endian), 24 (blue, green, red) and 32 (the
// ARGB value little-endian: blue, green, red, alpha).
#pragma once

#include "rtl/object.h"

class TStream;

using THtBytes = TBytes;

enum THtPixelOperation : uint8_t { poOr, poAnd, poXor, poNXor, poCopy };

// Base of colour spaces; document formats derive their own.
class THtColorSpace : public TObject {
  VM_CLASS(THtColorSpace, TObject)
 public:
  virtual Cardinal ConvertColor(Cardinal c) { return c; }
  // Components a, b, c (blue, green, red) in 0..1 to an opaque colour.
  virtual Cardinal ConvertFloat(Double a, Double b, Double c, Double d);
  virtual Integer InComponentCount() { return 3; }
  virtual Integer OutComponentCount() { return 3; }
  virtual bool IsIdentity() { return true; }
  // A whole 8-bit buffer at once into 32-bit colours (rows of SourceWidth values);
  // false when the space leaves it to ConvertColor pixel by pixel.
  virtual bool Convert8to32(const Byte* SourceData, Cardinal* DestData, Integer SourceWidth,
                            Integer SourceHeight, Integer SourceStride) {
    return false;
  }
};

// One CMYK pixel (C in the lowest byte) as an opaque ARGB colour, each channel
// limited to 0..255.
Cardinal CMYKToARGB(Cardinal ACMYK);

class THtBitmapData;

// The buffer's virtual constructor, so that derived decoders extend it.
class THtBitmapDataClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtBitmapData* Create(Integer AWidth, Integer AHeight, Integer ABits) const;
  template <class T>
  struct Impl;
};

class THtBitmapData : public TObject {
  VM_CLASS(THtBitmapData, TObject, THtBitmapDataClass)
 public:
  THtBitmapData() = default;
  THtBitmapData(Integer AWidth, Integer AHeight, Integer ABits);

  // Bytes of a row of AWidth pixels, padded to a multiple of 4; ABits in 1..48.
  static Integer CalcStride(Integer AWidth, Integer ABits);

  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  Integer PixelBits() const { return FBits; }
  Integer PixelBytes() const { return FBits / 8; }
  Integer Stride() const { return FStride; }
  TBytes& Data() { return FData; }
  const TBytes& Data() const { return FData; }

  // Start of row Index; nil outside the buffer.
  Byte* ScanLine(Integer Index);
  Cardinal Pixels(Integer X, Integer Y) const { return GetPixel(X, Y); }
  void SetPixels(Integer X, Integer Y, Cardinal Value) { SetPixel(X, Y, Value); }
  // 0 outside the buffer and for depths other than 1, 8, 24 and 32.
  Cardinal GetPixel(Integer X, Integer Y) const;
  void SetPixel(Integer X, Integer Y, Cardinal Value);

  void SetWidth(Integer Value);
  void SetHeight(Integer Value);
  // Adopts rows of another stride (length div AHeight). An array whose stride is
  // already the buffer's is taken over without a copy when moved in.
  void SetData(TBytes AData, Integer AWidth, Integer AHeight, Integer ABits);

  void Clear(Cardinal AColor);
  void InvertComponents();
  void BGRtoRGB();
  void FlipVertical();
  // To 32 bits per pixel; AColorSpace may be nil (an identity space counts as nil).
  void Convertto32(THtColorSpace* AColorSpace);
  void CMYKtoRGBA();
  // Makes the buffer 32-bit with its alpha from AMask (which is resized first).
  void ApplyMask(THtBitmapData* AMask);
  void Convertto32Mask(THtBitmapData* AMask);
  void ApplyColorMask(Cardinal AColor);
  void ApplyColorRangeMask(Byte R1, Byte R2, Byte G1, Byte G2, Byte B1, Byte B2);
  // A 32-bit buffer to an 8-bit buffer of its alpha bytes.
  void ConverttoMask();
  // Combines a one-bit source placed at (X, Y) into this one-bit buffer.
  void Combine(THtBitmapData* ASource, Integer X, Integer Y, THtPixelOperation AOperation);
  // Nearest neighbour, for 1, 4, 8 and 32 bits per pixel.
  void Resize(Integer NewWidth, Integer NewHeight);
  // Reads a device-independent bitmap at the stream's position. Pictures with a
  // colour table become ABits (8: the red of each entry, else 24) deep; AFlip
  // turns the file's bottom-up rows top-down. A damaged header leaves the buffer
  // empty.
  void LoadfromDIB(TStream* ST, const THtBytes& AData, Integer ABits, bool AFlip);

  // Set by a one-bit mask that left every pixel transparent.
  bool IsClear = false;

 protected:
  Integer FWidth = 0;
  Integer FHeight = 0;
  TBytes FData;
  Integer FBits = 0;
  Integer FStride = 0;

 private:
  // Takes over a 32-bit result of FWidth x FHeight pixels.
  void Adopt32(TBytes&& AData);
  void ShrinkInPlace(Integer NewWidth, Integer NewHeight, Integer NewStride);
  // A 2- or 4-bit mask to one byte per pixel holding the raw value.
  void UnpackMask();
};

template <class T>
struct THtBitmapDataClass::Impl : TClassImpl<T, THtBitmapDataClass> {
  using TClassImpl<T, THtBitmapDataClass>::TClassImpl;
  THtBitmapData* Create(Integer AWidth, Integer AHeight, Integer ABits) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, Integer, Integer, Integer>)
      return new T(AWidth, AHeight, ABits);
    else
      return THtBitmapDataClass::Create(AWidth, AHeight, ABits);
  }
};
