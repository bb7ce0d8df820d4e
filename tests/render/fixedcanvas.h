// A canvas class whose text metrics are fixed fractions of the font size, for
// layout tests that must not depend on installed fonts (and for fuzz targets):
// every character advances 0.5 em (an "i" 0.25 em, a "W" 1 em), ascent 0.8 em,
// descent 0.2 em, line height 1.2 em. It draws nothing. Header only, so that the
// fuzz targets can include it too.
#pragma once

#include "draw/canvas.h"
#include "rtl/stringlist.h"

class TFixedFont : public THtFont {
  VM_CLASS(TFixedFont, THtFont)
 public:
  TFixedFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
      : THtFont(AOwner, AFamily, AHeight, AStyle) {
    const Single h = AHeight > 0 && AHeight < 1e6f ? AHeight : 0;
    Ascent = h * 0.8f;
    Descent = h * 0.2f;
    LineHeight = h * 1.2f;
    SpaceWidth = h * 0.5f;
    SetMinCharWidth(h * 0.25f);
    FixedCharWidth = h * 0.5f;
  }
  // The advance of one character at font height H.
  static Single Advance(Char C, Single H) {
    if (C == u'i' || C == u'l' || C == u'.') return H * 0.25f;
    if (C == u'W' || C == u'M') return H;
    return H * 0.5f;
  }
};

class TFixedCanvas : public THtCanvas {
  VM_CLASS(TFixedCanvas, THtCanvas)
 public:
  void DrawPath(THtPen*, THtPath*) override {}
  void FillPath(THtBrush*, THtPath*) override {}
  void DrawString(const String&, const TRectF&, THtFont*, const THtTextStyle&, Integer, Integer) override {}
};

struct TFixedCanvasMeta : THtCanvasMeta::Impl<TFixedCanvas> {
  using Impl::Impl;
  THtStringList* AllFonts() const override {
    static THtStringList fonts(1);
    return &fonts;
  }
  THtFontClass FontClass() const override { return &TFixedFont::ClassInfo(); }
  bool HasFont(const String& FontName) const override { return SameText(FontName, u"fixed"); }
  Single MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single /*Scale*/,
                       Integer AFirstChar, Integer ALength) const override {
    if (!Font) return 0;
    const Int64 first = std::max<Int64>(AFirstChar, 1) - 1;
    const Int64 last = std::min<Int64>(Int64(s.size()), first + std::max<Integer>(ALength, 0));
    Single w = 0;
    for (Int64 i = first; i < last; ++i) w += TFixedFont::Advance(s[size_t(i)], Font->Height()) + TextStyle.LetterSpacing;
    return w;
  }
  THtFontCollection* SharedFontCollection() const override {
    static THtFontCollection* shared = new THtFontCollection(this, nullptr, true);
    return shared;
  }
};

inline const TFixedFont::MetaClass& TFixedFont::MakeClassInfo() {
  static const rtl_detail::MetaImplOf<TFixedFont, TFixedFont::MetaClass>::type c("TFixedFont", &THtFont::ClassInfo());
  return c;
}

inline const TFixedCanvas::MetaClass& TFixedCanvas::MakeClassInfo() {
  static const TFixedCanvasMeta c("TFixedCanvas", &THtCanvas::ClassInfo());
  return c;
}
