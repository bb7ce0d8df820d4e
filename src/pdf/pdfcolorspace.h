// PDF colour spaces: colour components of operands and image samples (the first
// component in the lowest byte) to ARGB colours, one class per family, made by
// ResolveColorSpace from a colour-space value of a file.
#pragma once

#include <array>
#include <bitset>
#include <memory>

#include "draw/bitmapdata.h"

class TPDFArray;
class TPDFDocument;
class TPDFObject;
class TPSProcessor;
class TPDFColorSpace;

// Metaclass of the family: the virtual constructor takes the value it is made
// from and the document.
class TPDFColorSpaceClass : public TClass {
 public:
  using TClass::TClass;
  virtual TPDFColorSpace* Create(TPDFObject* ASource, TPDFDocument* ADocument) const;
  template <class T>
  struct Impl;
};

class TPDFColorSpace : public THtColorSpace {
  VM_CLASS(TPDFColorSpace, THtColorSpace, TPDFColorSpaceClass)
 public:
  TPDFColorSpace(TPDFObject* ASource, TPDFDocument* ADocument) : Document(ADocument) {}
  ~TPDFColorSpace() override;

  TPDFColorSpace* Alternate = nullptr;  // owned, made on first need
  TPDFDocument* Document;               // not owned; may be nil

  // Operands (0..1, limited to it) packed as bytes and converted.
  virtual Cardinal ColorFromArray(TPDFArray* AComponents);
  // The same from numbers; 0 when there are fewer than the space reads.
  Cardinal ColorFromValues(const Double* AValues, size_t ACount);
  // The device space of the same component count, made once.
  virtual TPDFColorSpace* GetAlternate();
};

template <class T>
struct TPDFColorSpaceClass::Impl : TClassImpl<T, TPDFColorSpaceClass> {
  using TClassImpl<T, TPDFColorSpaceClass>::TClassImpl;
  TPDFColorSpace* Create(TPDFObject* ASource, TPDFDocument* ADocument) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TPDFObject*, TPDFDocument*>)
      return new T(ASource, ADocument);
    else
      return TPDFColorSpaceClass::Create(ASource, ADocument);
  }
};

class TPDFDeviceGrayColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFDeviceGrayColorSpace, TPDFColorSpace)
 public:
  using TPDFColorSpace::TPDFColorSpace;
  Cardinal ConvertColor(Cardinal c) override { return 0xFF000000u + (c & 0xFF) * 0x010101u; }
  Integer InComponentCount() override { return 1; }
  Integer OutComponentCount() override { return 1; }
};

// The one-colorant DeviceN space: the tint is ink, so 0 is white.
class TPDFDeviceNGrayColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFDeviceNGrayColorSpace, TPDFColorSpace)
 public:
  using TPDFColorSpace::TPDFColorSpace;
  Cardinal ConvertColor(Cardinal c) override { return 0xFF000000u + (255 - (c & 0xFF)) * 0x010101u; }
  Integer InComponentCount() override { return 1; }
  Integer OutComponentCount() override { return 1; }
  bool IsIdentity() override { return false; }
};

class TPDFDeviceRGBColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFDeviceRGBColorSpace, TPDFColorSpace)
 public:
  using TPDFColorSpace::TPDFColorSpace;
  // Red in the lowest byte becomes red in the third; alpha stays the input's.
  Cardinal ConvertColor(Cardinal c) override { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF); }
};

class TPDFPatternColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFPatternColorSpace, TPDFColorSpace)
 public:
  using TPDFColorSpace::TPDFColorSpace;
  Cardinal ConvertColor(Cardinal) override { return 0; }
  Integer InComponentCount() override { return 1; }
};

class TPDFDeviceCMYKColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFDeviceCMYKColorSpace, TPDFColorSpace)
 public:
  using TPDFColorSpace::TPDFColorSpace;
  Cardinal ConvertColor(Cardinal c) override { return CMYKToARGB(c); }
  Integer InComponentCount() override { return 4; }
  bool IsIdentity() override { return false; }
};

class TPDFCalRGBColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFCalRGBColorSpace, TPDFColorSpace)
 public:
  // From the CalRGB (or CalGray) dictionary; other values keep the defaults.
  TPDFCalRGBColorSpace(TPDFObject* ASource, TPDFDocument* ADocument);
  std::array<Double, 3> WhitePoint{0, 0, 0};
  std::array<Double, 3> BlackPoint{0, 0, 0};
  std::array<Double, 3> Gamma{1, 1, 1};
  std::array<Double, 9> Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Raises EZeroDivide when the white and black points coincide in a
  // coordinate the conversion divides by.
  Cardinal ConvertColor(Cardinal c) override;
  bool IsIdentity() override { return false; }
};

class TPDFCalGrayColorSpace : public TPDFCalRGBColorSpace {
  VM_CLASS(TPDFCalGrayColorSpace, TPDFCalRGBColorSpace)
 public:
  using TPDFCalRGBColorSpace::TPDFCalRGBColorSpace;
  // Raises EZeroDivide when the white and black points have the same Y.
  Cardinal ConvertColor(Cardinal c) override;
  Integer InComponentCount() override { return 1; }
};

// A named colorant with its tint transform: a calculator program, a sampled
// function or an exponential function, whose outputs go through the device
// space of their count (1 gray, 3 RGB, 4 CMYK).
class TPDFSeparationColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFSeparationColorSpace, TPDFColorSpace)
 public:
  TPDFSeparationColorSpace(TPDFObject* ASource, TPDFDocument* ADocument);
  ~TPDFSeparationColorSpace() override;

  TPDFObject* TintTransform = nullptr;  // not owned
  // Set for a calculator function; a fresh one runs each evaluation, so that
  // the items a run makes are freed after it.
  TPSProcessor* Calculator = nullptr;  // owned

  // Raises the calculator's EHtFontException.
  Cardinal ConvertColor(Cardinal c) override;
  Integer InComponentCount() override { return 1; }
  bool IsIdentity() override { return false; }

 private:
  TBytes FProgram;
  // The colour of each tint once computed; a tint whose transform is not
  // usable gives its input back and is not kept.
  std::array<Cardinal, 256> FColors{};
  std::bitset<256> FKnown;
  bool Evaluate(Byte ATint, Cardinal& AColor);
};

class TPDFIndexedColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFIndexedColorSpace, TPDFColorSpace)
 public:
  TPDFIndexedColorSpace(TPDFObject* ASource, TPDFDocument* ADocument);
  ~TPDFIndexedColorSpace() override;

  String BaseName;
  TPDFColorSpace* Base = nullptr;  // owned
  std::vector<Cardinal> Palette;   // at least 256 entries

  Cardinal ConvertColor(Cardinal c) override { return Palette[c & 0xFF]; }
  Integer InComponentCount() override { return 1; }
  Integer OutComponentCount() override;
  bool IsIdentity() override { return false; }
  bool Convert8to32(const Byte* SourceData, Cardinal* DestData, Integer SourceWidth, Integer SourceHeight,
                    Integer SourceStride) override;
};

class TPDFICCColorSpace : public TPDFColorSpace {
  VM_CLASS(TPDFICCColorSpace, TPDFColorSpace)
 public:
  // From the profile stream (its "N"); nil gives three components. Raises
  // EInvalidCast when the source is not a stream or N is not a number.
  TPDFICCColorSpace(TPDFObject* ASource, TPDFDocument* ADocument);
  Integer Components = 3;

  Cardinal ConvertColor(Cardinal c) override;
  Integer InComponentCount() override { return Components; }
  Integer OutComponentCount() override { return Components; }
  bool IsIdentity() override { return GetAlternate()->IsIdentity(); }
};

// A new colour space (never nil; the caller frees it) from an array or name of
// a file, or, with ASource nil, from a device or Pattern name. Anything not
// recognised gives DeviceRGB. Raises EListError for an array shorter than its
// family reads.
TPDFColorSpace* ResolveColorSpace(TPDFDocument* ADocument, TPDFObject* ASource, const String& AName);
