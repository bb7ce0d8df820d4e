// The default canvas's font collections, and the fonts documents bring: kept in
// memory and matched before the installed ones (nothing is installed or written
// to disk).
#pragma once

#include <memory>

#include "core/lists.h"
#include "d2d/dwrite.h"
#include "draw/fontcollection.h"

class TDXCustomFontCollection;

// A font added under a name: its bytes (shared with identical fonts) and the
// collection it went into.
class TDXCustomFont : public TObject {
  VM_CLASS(TDXCustomFont, TObject)
 public:
  String FontName;
  std::shared_ptr<const TBytes> FontData;
  TDXCustomFontCollection* Collection = nullptr;
  // The shaper could not read the bytes: lookups pass it by.
  bool Refused = false;
};

// One batch of fonts, added between two lookups, as one collection.
class TDXCustomFontCollection : public TObject {
  VM_CLASS(TDXCustomFontCollection, TObject)
 public:
  IPtr<IDWriteFontCollection> FFontCollection;
  std::vector<TDXCustomFont*> FontList;  // not owned
};

class TDXCustomFonts : public TObject {
  VM_CLASS(TDXCustomFonts, TObject)
 public:
  // Reads the stream from its position to the end; identical bytes are held once.
  // A stream larger than any font (128 MB) is not read.
  void AddFontStream(const String& AFontName, TStream* AStream);
  // The collection of the latest font added under the name (letter case
  // ignored); fonts added since the last lookup first become one collection.
  bool HasFont(const String& FontName, IPtr<IDWriteFontCollection>& Collection);

  bool FUpdated = false;
  THtObjectList FontList{true};
  THtObjectList CollectionList{true};
};

class THtDXFontCollection : public THtFontCollection {
  VM_CLASS(THtDXFontCollection, THtFontCollection)
 public:
  using THtFontCollection::THtFontCollection;
  void AddFontStream(const String& AName, TStream* AStream) override;
  TDXCustomFonts* CustomFonts() const { return FCustomFonts.get(); }

 private:
  std::unique_ptr<TDXCustomFonts> FCustomFonts;
};
