/*
 * Hands out fonts from a two-step cache and keeps pictures by URL. A font request first tries a
 * small table of recent answers, then the dictionary under a built text key, and only on a miss in
 * both makes a font and stores it. Requests that differ only in line decorations get the same
 * object, so its style is set again before each return.
 */
#include "draw/fontcollection.h"

#include <bit>
#include <functional>

#include "core/numutils.h"
#include "draw/canvas.h"
#include "draw/font.h"
#include "draw/image.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtFontCollection)
VM_IMPLEMENT_CLASS(THtImages)

THtFontCollection* THtFontCollectionMeta::Create(THtCanvas*, bool) const { throw EAbstractError(); }

THtFontCollection::THtFontCollection(THtCanvas* ACanvas, bool AShared)
    : THtFontCollection(ACanvas ? ACanvas->CanvasClass() : nullptr, ACanvas, AShared) {}

THtFontCollection::THtFontCollection(const THtCanvasMeta* ACanvasClass, THtCanvas* ACanvas, bool AShared)
    // A page uses tens of fonts, a few hundred at most: the table starts small
    // and grows.
    : THtObjectDictionary(63, true, [](const TObject* o) -> const String& {
        return static_cast<const THtFont*>(o)->FontKey();
      }),
      FCanvasClass(ACanvasClass),
      FCanvas(ACanvas),
      FShared(AShared) {}

THtFont* THtFontCollection::GetFont(const String& AFamily, Single AHeight, THtFontStyles AStyle,
                                    const std::vector<String>& AFeatures) {
  THtFontStyles base = AStyle;
  base.Exclude(hfsUnderline);
  base.Exclude(hfsStrikeOut);
  // A changed count may mean that fonts were freed, so the remembered pointers are dropped before
  // one can be used.
  if (FRecentCount != Count) {
    FRecent.fill(TRecent{});
    FRecentCount = Count;
  }
  TRecent* recent = nullptr;
  // A recent entry has no place for features, so requests with features go straight to the key.
  if (AFeatures.empty()) {
    const uint32_t h = std::bit_cast<uint32_t>(AHeight);
    const size_t slot = (std::hash<StringView>{}(AFamily) ^ (size_t(h) * 0x9E3779B97F4A7C15ull) ^ base.AsBits()) % kRecent;
    recent = &FRecent[slot];
    if (recent->Font && recent->Height == h && recent->Style == base.AsBits() && recent->Family == AFamily) {
      recent->Font->SetStyle(AStyle);
      return recent->Font;
    }
  }
  String key = AnsiLowerCase(AFamily);
  key += u'|';
  key += FloatToStrDot(AHeight, 2);
  key += u'|';
  key += Char(base.AsBits());
  for (const String& f : AFeatures) {
    key += u'|';
    key += f;
  }
  TObject* found = nullptr;
  THtFont* font;
  if (TryGetValue(key, found)) {
    font = static_cast<THtFont*>(found);
  } else {
    const THtFontClass fc = FCanvasClass ? FCanvasClass->FontClass() : &THtFont::ClassInfo();
    font = fc->Create(this, AFamily.substr(0, 31), AHeight, base);
    // The dictionary reads an item's key back from the font, so the key is set before Add and must
    // not change while the font is held.
    font->SetFontKey(key);
    Add(font->FontKey(), font);
    FRecentCount = Count;
  }
  if (recent) *recent = TRecent{AFamily, std::bit_cast<uint32_t>(AHeight), base.AsBits(), font};
  font->SetStyle(AStyle);
  return font;
}

void THtFontCollection::AddFontFile(const String& AName, const String& AFileName) {
  if (!FileExists(AFileName)) return;
  // The stream ends with this call, so AddFontStream must take what it needs before returning.
  TFileStream st(AFileName, fmOpenRead | fmShareDenyNone);
  AddFontStream(AName, &st);
}

// ---- THtImages ----------------------------------------------------------------------------

THtImages::THtImages() {
  SetSorted(true);
  SetDuplicates(dupIgnore);
}

THtImages::~THtImages() {
  // The flag is read from the image itself, so an image owned elsewhere must still exist when the
  // list is destroyed.
  for (Integer i = 0; i < Count(); ++i) {
    auto* img = static_cast<THtImage*>(Objects(i));
    if (img && !img->OwnedElsewhere) delete img;
  }
}

THtImage* THtImages::FindImage(const String& Url) const {
  Integer i;
  return Find(Url, i) ? static_cast<THtImage*>(Objects(i)) : nullptr;
}
