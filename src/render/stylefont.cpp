// The font and the background brush of an element's style, from the document's
// font collection and surface.
#include <algorithm>
#include <cmath>

#include "core/colormath.h"
#include "draw/canvas.h"
#include "draw/font.h"
#include "draw/fontcollection.h"
#include "render/document.h"

String TElementStyle::FontFamily() {
  TStyledHTMLNode* owner = FElement;
  const PCSSValue d = FindProp(cspFontFamily, true);
  if (!d || d->Tokens.empty() || d->Tokens[0].Name == u"inherit")
    return owner ? owner->GetDefaultFontName() : String(u"Arial");
  auto* e = dynamic_cast<TElement*>(owner);
  THtCanvasClass cc = e && e->Document() && e->Document()->CanvasClass ? e->Document()->CanvasClass : HtDefaultCanvasClass;
  // Every text asks at layout: the entry is trimmed in place and handed on, not copied.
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
    if (cc) cc->DecodeFontFamily(last);
    return !cc || cc->HasFont(last);
  };
  for (const TCSSToken& t : d->Tokens) {
    if (t.CType == ctComma) {
      if (entry()) return last;
      continue;
    }
    if (t.Name.empty()) continue;
    if (!cur.empty()) cur += u' ';
    cur += t.Name;
  }
  if (entry()) return last;
  return last.empty() ? (owner ? owner->GetDefaultFontName() : String(u"Arial")) : last;
}

THtFont* TElementStyle::GetFont(Single COpacity) {
  auto* e = dynamic_cast<TElement*>(FElement);
  THtDocument* doc = e ? e->Document() : nullptr;
  if (!doc || !doc->FontCollection) return nullptr;
  Single size = FontSize().GetPx() * Zoom * doc->FFitScale;
  if (!std::isfinite(size) || size < 0) size = 0;
  const String family = doc->ResolveFontName(FontFamily());
  THtFont* f = doc->FontCollection->GetFont(family, size, FontStyle());
  if (!f) return nullptr;
  f->SetScale(e->SurfaceScale());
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
  auto* e = dynamic_cast<TElement*>(FElement);
  THtCanvas* surface = e && e->Document() ? e->Document()->Surface.get() : nullptr;
  if (!surface) return nullptr;
  if (COpacity != 1) BGColor = ScaleAlpha(BGColor, std::isfinite(COpacity) ? std::clamp<Single>(COpacity, 0, 1) : 1);
  return surface->GetBrush(BGColor);
}
