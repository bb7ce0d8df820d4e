// The font and the background brush of an element's style, from the document's
// font collection and surface.
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "core/colormath.h"
#include "draw/canvas.h"
#include "draw/font.h"
#include "draw/fontcollection.h"
#include "render/document.h"

namespace {

// The first entry of the list that the canvas class has a font for, else the
// last entry; none (the default family) when the list names none.
std::optional<String> ResolveFamilyList(const TCSSTokens& Tokens, THtCanvasClass CC) {
  // The entry is trimmed in place and handed on, not copied.
  String last, cur;
  const auto entry = [&]() -> bool {
    size_t end = cur.size();
    while (end > 0 && cur[end - 1] <= u' ') --end;
    if (end == 0) {
      cur.clear();
      return false;
    }
    cur.resize(end);
    last = std::move(cur);
    cur.clear();
    if (CC) CC->DecodeFontFamily(last);
    return !CC || CC->HasFont(last);
  };
  for (const TCSSToken& t : Tokens) {
    if (t.CType == ctComma) {
      if (entry()) return last;
      continue;
    }
    if (t.Name.empty()) continue;
    if (!cur.empty()) cur += u' ';
    cur += t.Name;
  }
  if (entry() || !last.empty()) return last;
  return std::nullopt;
}

// The family of the style's font-family declaration for the document Doc (nil
// when the owner has none); Held keeps one that the document does not hold.
// Entry, when given, is set to the document's entry of the declaration when the
// answer is that entry's family.
[[gnu::noinline]] const String& FamilyOfAsked(const TElementStyle& S, THtDocument* Doc, String& Held,
                                              THtDocument::TResolvedFamily** Entry, const PCSSValue* Known) {
  TStyledHTMLNode* owner = S.Element();
  const auto byDefault = [&]() -> const String& {
    Held = owner ? owner->GetDefaultFontName() : String(u"Arial");
    return Held;
  };
  const auto answer = [&](THtDocument::TResolvedFamily& R) -> const String& {
    if (R.Default) return byDefault();
    if (Entry) *Entry = &R;
    return R.Family;
  };
  const PCSSValue d = Known ? *Known : S.FindProp(cspFontFamily, true);
  if (!d) return byDefault();
  THtCanvasClass cc = Doc && Doc->CanvasClass ? Doc->CanvasClass : HtDefaultCanvasClass;
  // Every text asks at layout: the document keeps each declaration's answer,
  // given only for a declaration that names families (one keeps its serial
  // while it is unchanged).
  if (Doc && d->Serial && Doc->FResolvedFamiliesFor == cc) {
    THtDocument::TResolvedFamilies& all = Doc->FResolvedFamilies;
    if (all.LastKey == d && all.Last->Serial == d->Serial) return answer(*all.Last);
    const auto known = all.find(d);
    if (known != all.end() && known->second.Serial == d->Serial) {
      all.Asked(d, &known->second);
      return answer(known->second);
    }
  }
  if (d->Tokens.empty() || d->Tokens[0].Name == u"inherit") return byDefault();
  // A declaration without a serial is read afresh each time.
  if (!Doc || !d->Serial) {
    std::optional<String> r = ResolveFamilyList(d->Tokens, cc);
    if (!r) return byDefault();
    Held = *std::move(r);
    return Held;
  }
  if (Doc->FResolvedFamiliesFor != cc) {
    Doc->FResolvedFamilies.clear();
    Doc->FResolvedFamiliesFor = cc;
  }
  THtDocument::TResolvedFamily& r = Doc->FResolvedFamilies[d];
  Doc->FResolvedFamilies.Asked(d, &r);
  if (r.Serial != d->Serial) {
    std::optional<String> f = ResolveFamilyList(d->Tokens, cc);
    r.Serial = d->Serial;
    r.Default = !f;
    r.Family = f ? *std::move(f) : String();
    r.Fonts = {};
  }
  return answer(r);
}

// FamilyOfAsked, inline where a text gives one of the two declarations asked
// last (most do).
inline const String& FamilyOf(const TElementStyle& S, THtDocument* Doc, String& Held,
                              THtDocument::TResolvedFamily** Entry = nullptr, const PCSSValue* Known = nullptr) {
  if (Known && *Known && Doc) {
    THtDocument::TResolvedFamilies& all = Doc->FResolvedFamilies;
    const PCSSValue d = *Known;
    THtDocument::TResolvedFamily* r = all.LastKey == d ? all.Last : all.PrevKey == d ? all.Prev : nullptr;
    if (r && r->Serial == d->Serial && !r->Default &&
        Doc->FResolvedFamiliesFor == (Doc->CanvasClass ? Doc->CanvasClass : HtDefaultCanvasClass)) {
      all.Asked(d, r);
      if (Entry) *Entry = r;
      return r->Family;
    }
  }
  return FamilyOfAsked(S, Doc, Held, Entry, Known);
}

}  // namespace

String TElementStyle::FontFamily() {
  auto* e = dynamic_cast<TElement*>(Element());
  String held;
  return FamilyOf(*this, e ? e->Document() : nullptr, held);
}

THtFont* TElementStyle::MeasureFont(const PCSSValue* Family) {
  // Asked for every text: the class test, not a dynamic_cast.
  TStyledHTMLNode* owner = Element();
  auto* e = owner && owner->Is<TElement>() ? static_cast<TElement*>(owner) : nullptr;
  THtDocument* doc = e ? e->Document() : nullptr;
  if (!doc || !doc->FontCollection) return nullptr;
  Single size = FontSizePx() * Zoom * doc->FFitScale;
  if (!std::isfinite(size) || size < 0) size = 0;
  String held;
  THtDocument::TResolvedFamily* entry = nullptr;
  const String& family = FamilyOf(*this, doc, held, &entry, Family);
  const THtFontStyles style = FontStyle();
  THtFontCollection* fc = doc->FontCollection;
  // Every text asks at layout, mostly for a few fonts of each family: the
  // declaration's entry keeps them, which spares the collection's look-up by
  // the family's text.
  const uint32_t bits = std::bit_cast<uint32_t>(size);
  THtFont* f = nullptr;
  if (entry)
    for (const auto& k : entry->Fonts)
      if (k.Font && k.Size == bits && k.Style == style.AsBits() && k.Held == fc->Count) {
        f = k.Font;
        f->SetStyle(style);  // as the collection sets it on every return
        break;
      }
  if (!f) {
    f = fc->GetFont(doc->ResolveFontName(family), size, style);
    if (f && entry) {
      entry->Fonts[entry->NextFont] = {bits, style.AsBits(), fc->Count, f};
      entry->NextFont = uint8_t((entry->NextFont + 1) % entry->Fonts.size());
    }
  }
  if (f) f->SetScale(doc->Surface ? doc->Surface->ScaleFactor() : 1.0f);  // e's SurfaceScale(), inline
  return f;
}

THtFont* TElementStyle::GetFont(Single COpacity) {
  THtFont* f = MeasureFont();
  if (!f) return nullptr;
  const THtDocument* doc = static_cast<TElement*>(Element())->Document();
  if (doc->DefaultColorOnly) {
    f->SetColor(doc->DefaultTextColor);
    f->SetTextDecorationColor(doc->DefaultTextColor);
  } else {
    f->SetColor(TextColor());
    f->SetTextDecorationColor(TextDecorationColor());
  }
  f->SetOpacity(COpacity * Opacity());
  return f;
}

THtBrush* TElementStyle::CreateBGColorBrush(Cardinal BGColor, Single COpacity) {
  auto* e = dynamic_cast<TElement*>(Element());
  THtCanvas* surface = e && e->Document() ? e->Document()->Surface.get() : nullptr;
  if (!surface) return nullptr;
  if (COpacity != 1) BGColor = ScaleAlpha(BGColor, std::isfinite(COpacity) ? std::clamp<Single>(COpacity, 0, 1) : 1);
  return surface->GetBrush(BGColor);
}
