// The font cache of a canvas: fonts by lower-cased family, height, style and font
// features, created through the canvas's font class only on a miss.
#pragma once

#include <array>
#include <vector>

#include "core/dictionaries.h"
#include "core/fontstyles.h"
#include "rtl/stringlist.h"

class THtCanvas;
class THtCanvasMeta;
class THtFont;
class THtFontCollection;
class THtImage;
class TStream;

class THtFontCollectionMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtFontCollection* Create(THtCanvas* ACanvas, bool AShared) const;
  template <class T>
  struct Impl;
};
using THtFontCollectionClass = const THtFontCollectionMeta*;

class THtFontCollection : public THtObjectDictionary {
  VM_CLASS(THtFontCollection, THtObjectDictionary, THtFontCollectionMeta)
 public:
  THtFontCollection(THtCanvas* ACanvas, bool AShared);
  // A collection of a canvas class without a canvas (the class's own collections).
  THtFontCollection(const THtCanvasMeta* ACanvasClass, THtCanvas* ACanvas, bool AShared);

  // The cached font; its style is set to the full AStyle on every return. Fonts
  // differing only in underline or strike-out share one object.
  virtual THtFont* GetFont(const String& AFamily, Single AHeight, THtFontStyles AStyle,
                           const std::vector<String>& AFeatures = {});
  // Opens an existing file and hands it to AddFontStream; a missing file does nothing.
  virtual void AddFontFile(const String& AName, const String& AFileName);
  // Back ends install a private font under the name.
  virtual void AddFontStream(const String& AName, TStream* AStream) {}

  THtCanvas* Canvas() const { return FCanvas; }
  // The class whose font class makes the fonts and which decodes family names.
  const THtCanvasMeta* CanvasClass() const { return FCanvasClass; }
  bool Shared() const { return FShared; }

 private:
  const THtCanvasMeta* FCanvasClass;
  THtCanvas* FCanvas;
  bool FShared;
  // Requests answered lately, by their own family text, height and style: layout
  // asks for the same few fonts run after run, and the key text (lower-cased
  // family, formatted height) costs more than the lookup. Forgotten when the
  // number of fonts held changes other than by a font made here.
  struct TRecent {
    String Family;
    uint32_t Height = 0;
    uint64_t Style = 0;
    THtFont* Font = nullptr;
  };
  static constexpr size_t kRecent = 16;
  std::array<TRecent, kRecent> FRecent;
  Integer FRecentCount = -1;
};

template <class T>
struct THtFontCollectionMeta::Impl : TClassImpl<T, THtFontCollectionMeta> {
  using TClassImpl<T, THtFontCollectionMeta>::TClassImpl;
  THtFontCollection* Create(THtCanvas* ACanvas, bool AShared) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(ACanvas, AShared);
    else
      return THtFontCollectionMeta::Create(ACanvas, AShared);
  }
};

// A document's pictures by URL (sorted, letter case ignored). Images whose
// OwnedElsewhere flag is set are not freed with the cache.
class THtImages : public TStringList {
  VM_CLASS(THtImages, TStringList)
 public:
  THtImages();
  ~THtImages() override;
  THtImage* FindImage(const String& Url) const;
};
