// Fonts as the canvas classes make them: the attributes layout and the recorders
// read, the family after generic names are resolved, and a width cache whose
// look-ups of a character range allocate nothing.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/dictionaries.h"
#include "core/fontstyles.h"

class THtFont;
class THtFontCollection;

// One entry of a font's width cache.
class THtFontWidthRec : public TObject {
  VM_CLASS(THtFontWidthRec, TObject)
 public:
  THtFontWidthRec(String AS, Single AWidth) : s(std::move(AS)), width(AWidth) {}
  String s;
  Single width;
};

class THtFontMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtFont* Create(THtFontCollection* AOwner, const String& AFamily, Single AHeight,
                          THtFontStyles AStyle) const;
  template <class T>
  struct Impl;
};
using THtFontClass = const THtFontMeta*;

class THtFont : public TObject {
  VM_CLASS(THtFont, TObject, THtFontMeta)
 public:
  // RealName is the family passed through the owner's canvas class.
  THtFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
  THtFont(const THtFont&) = delete;
  THtFont& operator=(const THtFont&) = delete;

  virtual void SetScale(Single Value) { FScale = Value; }
  virtual void SetOpacity(Single Value) { FOpacity = Value; }
  virtual void SetTextDecorationColor(Cardinal Value) { FTextDecorationColor = Value; }
  virtual void SetStyle(THtFontStyles Value) { FStyle = Value; }
  virtual void SetColor(Cardinal Value) { FColor = Value; }
  // The cached width of ALength characters of s from AFirstChar (1-based; the range
  // is clipped to s); looked up in place.
  virtual bool GetWidth(const String& s, Integer AFirstChar, Integer ALength, Single& W) const;
  virtual void AddWidth(const String& s, Single W);
  virtual void AddWidth(const String& s, Integer AFirstChar, Integer ALength, Single W);

  const String& FontKey() const { return FFontKey; }
  void SetFontKey(const String& Value) { FFontKey = Value; }
  Cardinal Color() const { return FColor; }
  Cardinal TextDecorationColor() const { return FTextDecorationColor; }
  Single Size() const { return FSize; }
  Single Height() const { return FHeight; }
  const String& Family() const { return FFamily; }
  Single Scale() const { return FScale; }
  Single Opacity() const { return FOpacity; }
  THtFontStyles Style() const { return FStyle; }
  THtObjectDictionary* Widths() const { return FWidths.get(); }
  THtFontCollection* Owner() const { return FOwner; }

  String RealName;
  std::vector<String> FontFeatureSettings;
  Single FixedCharWidth = 0, MinCharWidth = 0, SpaceWidth = 0;
  bool Custom = false, Fixed = false;
  Single Ascent = 0, Descent = 0, LineHeight = 0;

 protected:
  String FFontKey;
  Cardinal FColor = 0xFF000000;
  Cardinal FTextDecorationColor = 0;
  Single FSize;
  Single FHeight;
  String FFamily;
  Single FScale = 1;
  Single FOpacity = 1;
  THtFontStyles FStyle;
  std::unique_ptr<THtObjectDictionary> FWidths;
  THtFontCollection* FOwner;
};

template <class T>
struct THtFontMeta::Impl : TClassImpl<T, THtFontMeta> {
  using TClassImpl<T, THtFontMeta>::TClassImpl;
  THtFont* Create(THtFontCollection* AOwner, const String& AFamily, Single AHeight,
                  THtFontStyles AStyle) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AOwner, AFamily, AHeight, AStyle);
    else
      return THtFontMeta::Create(AOwner, AFamily, AHeight, AStyle);
  }
};
