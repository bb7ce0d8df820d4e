/*
 * Collects the fonts a document brings and finds them again by the name they were added under.
 * AddFontStream only stores bytes and sets FUpdated; the next HasFont turns the fonts waiting
 * since the last lookup into one collection and then searches. Fonts already in a collection are
 * left there.
 */
#include "backends/fontcollectiondx.h"

#include <algorithm>

#include "backends/d2dhelper.h"
#include "backends/textdx.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TDXCustomFont)
VM_IMPLEMENT_CLASS(TDXCustomFontCollection)
VM_IMPLEMENT_CLASS(TDXCustomFonts)
VM_IMPLEMENT_CLASS(THtDXFontCollection)

namespace {
// The limit also keeps the byte count within the Integer that Read takes.
constexpr Int64 kMaxFontBytes = Int64(128) << 20;
}  // namespace

void TDXCustomFonts::AddFontStream(const String& AFontName, TStream* AStream) {
  auto data = std::make_shared<TBytes>();
  if (AStream) {
    const Int64 left = AStream->Size() - AStream->Position();
    // An empty or oversized stream still adds an entry, but one without bytes.
    if (left > 0 && left <= kMaxFontBytes) {
      data->resize(size_t(left));
      size_t done = 0;
      while (done < data->size()) {
        const Integer n = AStream->Read(data->data() + done, Integer(data->size() - done));
        if (n <= 0) break;
        done += size_t(n);
      }
      data->resize(done);
    }
  }
  auto font = std::make_unique<TDXCustomFont>();
  font->FontName = AFontName;
  font->FontData = data;
  // On a match the entry shares the older bytes, and the copy just read is freed when this method
  // returns.
  for (Integer i = FontList.Count() - 1; i >= 0; --i) {
    const auto* f = static_cast<TDXCustomFont*>(FontList.Items(i));
    if (*f->FontData == *data) {
      font->FontData = f->FontData;
      break;
    }
  }
  FontList.Add(font.release());
  FUpdated = true;
}

bool TDXCustomFonts::HasFont(const String& FontName, IPtr<IDWriteFontCollection>& Collection) {
  Collection = nullptr;
  if (FUpdated) {
    auto col = std::make_unique<TDXCustomFontCollection>();
    std::vector<const TBytes*> bytes;
    for (Integer i = FontList.Count() - 1; i >= 0; --i) {
      auto* f = static_cast<TDXCustomFont*>(FontList.Items(i));
      if (f->Collection) continue;
      // FontList and bytes grow together, so index i means the same font in both and in families
      // below.
      col->FontList.push_back(f);
      f->Collection = col.get();
      bytes.push_back(f->FontData.get());
    }
    std::vector<std::vector<String>> families;
    OleCheck(DWriteFactory()->CreateCustomFontCollection(bytes, col->FFontCollection, &families));
    for (size_t i = 0; i < col->FontList.size(); ++i) col->FontList[i]->Refused = families[i].empty();
    CollectionList.Add(col.release());
    FUpdated = false;
  }
  // Newest first, so a font added later under the same name wins over an earlier one.
  for (Integer i = FontList.Count() - 1; i >= 0; --i) {
    const auto* f = static_cast<TDXCustomFont*>(FontList.Items(i));
    if (f->Refused || !f->Collection || !SameText(f->FontName, FontName)) continue;
    Collection = f->Collection->FFontCollection;
    return true;
  }
  return false;
}

void THtDXFontCollection::AddFontStream(const String& AName, TStream* AStream) {
  if (!FCustomFonts) FCustomFonts = std::make_unique<TDXCustomFonts>();
  FCustomFonts->AddFontStream(AName, AStream);
}
