// Pages of a paged canvas, and the off-screen bitmaps of the back ends.
#pragma once

#include "css/cssenums.h"
#include "rtl/object.h"

class THtImage;
class THtPage;
class THtBitmap;

// (Named apart from the recording canvas's page class THtPageMeta.)
class THtPageClassMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtPage* Create(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI) const;
  template <class T>
  struct Impl;
};
using THtPageClass = const THtPageClassMeta*;

// Millimetres to pixels at a DPI, rounded to the nearest integer, halves to even.
Integer MMToPixels(double AMM, Integer ADPI);

class THtPage : public TObject {
  VM_CLASS(THtPage, TObject, THtPageClassMeta)
 public:
  THtPage(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI);

  // Nil in the base.
  virtual THtImage* AsImage(Integer AWidth, Integer DPI) { return nullptr; }
  // Raise "Metafile is not implemented for class " and the class name in the base.
  virtual TBytes AsMetaFileBytes();
  virtual TObject* AsMetaFile();
  void SavetoFile(const String& FileName, const String& FileFormat) {}

  Integer Number;
  Single WidthMM, HeightMM;
  Integer WidthPx, HeightPx;
  Integer DPI;
  TCSSOrientation Orientation;
};

template <class T>
struct THtPageClassMeta::Impl : TClassImpl<T, THtPageClassMeta> {
  using TClassImpl<T, THtPageClassMeta>::TClassImpl;
  THtPage* Create(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AWidthMM, AHeightMM, ANumber, ADPI);
    else
      return THtPageClassMeta::Create(AWidthMM, AHeightMM, ANumber, ADPI);
  }
};

class THtBitmapMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtBitmap* Create(Integer AWidth, Integer AHeight, bool DIB) const;
  template <class T>
  struct Impl;
};
using THtBitmapClass = const THtBitmapMeta*;

// The operations a back end must give raise the abstract-method error here.
class THtBitmap : public TObject {
  VM_CLASS(THtBitmap, TObject, THtBitmapMeta)
 public:
  THtBitmap(Integer AWidth, Integer AHeight, bool DIB) {}

  virtual Integer Height() const;
  virtual Integer Width() const;
  virtual TObject* Canvas() const;
  virtual void FillRect(const TRect& R, Cardinal Color);
  virtual void CopyFromCanvas(TObject* Canvas, const TRect& R) {}
  virtual void DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, bool AlphaBlend);
  virtual void SetSize(Integer NewWidth, Integer NewHeight);
};

template <class T>
struct THtBitmapMeta::Impl : TClassImpl<T, THtBitmapMeta> {
  using TClassImpl<T, THtBitmapMeta>::TClassImpl;
  THtBitmap* Create(Integer AWidth, Integer AHeight, bool DIB) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AWidth, AHeight, DIB);
    else
      return THtBitmapMeta::Create(AWidth, AHeight, DIB);
  }
};
