// Images as the canvas classes make them: size, format found from the leading
// bytes, the recorded drawing of a vector image; back ends decode the bytes.
#pragma once

#include <atomic>
#include <memory>

#include "rtl/object.h"

class THtImage;
class THtMetaList;
class TStream;

// The common base of every image class (backgrounds hold images through it).
class TBaseHtImage : public TObject {
  VM_CLASS(TBaseHtImage, TObject)
};

class THtImageMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtImage* Create() const;
  // Made, then loaded when the data is not empty.
  THtImage* CreateFromBytes(const TBytes& Bytes) const;
  THtImage* CreateFromString(const String& S) const;
  template <class T>
  struct Impl;
};
using THtImageClass = const THtImageMeta*;

// ImageFormat values. The leading bytes tell 2 to 8; a metafile (1) is marked by
// the caller before loading.
enum : Byte { ifNone = 0, ifMetafile = 1, ifBMP = 2, ifJPEG = 3, ifPNG = 4, ifGIF = 5, ifSVG = 6, ifICO = 7, ifTIFF = 8 };

// The media type of a picture of an ImageFormat, for data URLs
// ("application/octet-stream" for ifNone).
const char16_t* ImageFormatMimeType(Byte Format);

class THtImage : public TBaseHtImage {
  VM_CLASS(THtImage, TBaseHtImage, THtImageMeta)
 public:
  THtImage() = default;
  ~THtImage() override;
  THtImage(const THtImage&) = delete;
  THtImage& operator=(const THtImage&) = delete;

  // The stream holding the encoded bytes; nil in the base.
  virtual TStream* GetStream() const { return nullptr; }
  virtual bool GetLoaded() const { return FLoaded; }
  // One byte per character in the ANSI code page, then LoadFromBytes.
  virtual void LoadFromString(const String& s);
  // The base only finds ImageFormat; back ends call it first and then decode.
  virtual void LoadFromBytes(const TBytes& Bytes, bool AFlag = false);
  virtual bool AdvanceFrame(Integer ElapsedMS) { return false; }
  virtual void SelectFrame() {}
  // An animated picture that has not played out its loops.
  virtual bool Playing() const { return Animated; }

  // The bytes of GetStream: a byte stream's up to its size, any other read whole.
  TBytes GetBytes() const;
  bool Loaded() const { return GetLoaded(); }
  void SetLoaded(bool Value) { FLoaded = Value; }

  // Each needs at least 6 bytes.
  static bool IsJPEG(const TBytes& B);
  static bool IsPNG(const TBytes& B);
  static bool IsGIF(const TBytes& B);
  static bool IsBMP(const TBytes& B);
  static bool IsSVG(const TBytes& B);
  // The format of the leading bytes, ifNone when none matches.
  static Byte SniffFormat(const uint8_t* P, size_t N);

  Integer Width = 0, Height = 0;
  bool Vector = false;
  bool MetaBorrowed = false;
  // The recorded drawing of a vector image; freed with the image unless borrowed.
  THtMetaList* Meta = nullptr;
  bool Animated = false;
  Byte ImageFormat = ifNone;
  String URL;
  // Owned by someone else than the image cache that stores it.
  bool OwnedElsewhere = false;
  // 0 none, 1 queued or loading, 2 loaded, 3 failed; written by the loader thread.
  std::atomic<Byte> LoadState{0};

 protected:
  bool FLoaded = false;
};

template <class T>
struct THtImageMeta::Impl : TClassImpl<T, THtImageMeta> {
  using TClassImpl<T, THtImageMeta>::TClassImpl;
  THtImage* Create() const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T();
    else
      return THtImageMeta::Create();
  }
};
