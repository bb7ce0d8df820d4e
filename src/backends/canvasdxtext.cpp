// THtCanvasDX: text measuring, drawing and prepared lines; the text factory, the
// default typography and the installed fonts; the letter-spacing renderer.
#include <algorithm>
#include <cmath>

#include "backends/canvasdx.h"
#include "backends/d2dhelper.h"
#include "backends/fontcollectiondx.h"
#include "backends/fontdx.h"
#include "backends/shapedruns.h"
#include "backends/textdx.h"
#include "backends/textobjectdx.h"
#include "core/textutils.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace {

IPtr<IDWriteFactory> GDWriteFactory;
IPtr<IDWriteTypography> GDefaultTypography;
IPtr<IDWriteFontCollection> GSystemFontCollection;
std::unique_ptr<THtDXFontCollection> GSharedFontCollection;

constexpr FLOAT kUnbounded = 2147483648.0f;

// Characters AFirstChar .. AFirstChar + ALength - 1 (1-based; a negative length
// runs to the end) kept inside the text: false when nothing is left.
bool ClampRange(const String& s, Integer& AFirstChar, Integer& ALength) {
  const Int64 n = Int64(s.size());
  Int64 first = std::max<Int64>(AFirstChar, 1);
  Int64 len = ALength < 0 ? n - AFirstChar + 1 : ALength;
  // Characters before the first one asked for are not there.
  if (AFirstChar < 1) len -= 1 - Int64(AFirstChar);
  len = std::min(len, n - first + 1);
  if (len <= 0 || first > n) return false;
  AFirstChar = Integer(first);
  ALength = Integer(len);
  return true;
}

// Straight double quotes of an italic Times face are drawn as the left quote.
String TimesQuotes(String s) {
  std::replace(s.begin(), s.end(), char16_t(0x22), char16_t(0x201C));
  return s;
}

IDWriteTextFormat* FormatOf(THtFont* Font, IPtr<IDWriteTextFormat>& Own) {
  if (auto* dx = dynamic_cast<THtFontDX*>(Font)) return dx->Font.get();
  // A font of another canvas: a format of its family, height and style.
  const THtFontStyles st = Font->Style();
  const FLOAT size = Font->Height() > 1 ? Font->Height() : 1;
  DWriteFactory()->CreateTextFormat(Font->RealName, SystemFontCollection(), st.Contains(hfsBold) ? 700 : 400,
                                    st.Contains(hfsItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                    DWRITE_FONT_STRETCH_NORMAL, size, u"en-us", Own);
  return Own.get();
}

bool ItalicTimes(THtFont* Font) {
  // Asked for every text measured: the class test, not a dynamic_cast.
  auto* dx = Font->Is<THtFontDX>() ? static_cast<THtFontDX*>(Font) : nullptr;
  return dx && dx->IsTimes && Font->Style().Contains(hfsItalic);
}

Single AscentOf(THtFont* Font) { return Font->Ascent; }

// The font's feature settings, each after its length, as a kept layout's key
// holds them; false for a setting too long to count in one unit.
bool FeaturesKey(THtFont* Font, String& Key) {
  for (const String& f : Font->FontFeatureSettings) {
    if (f.size() > 0xFFFF) return false;
    Key += Char(f.size());
    Key += f;
  }
  return true;
}

}  // namespace

// ---- Shared text objects ------------------------------------------------------------------

IDWriteFactory* DWriteFactory() {
  if (!GDWriteFactory) GDWriteFactory = GetDWriteFactory();
  return GDWriteFactory.get();
}

void BuildDefaultTypography() {
  IPtr<IDWriteTypography> t;
  OleCheck(DWriteFactory()->CreateTypography(t));
  const struct {
    const char* Tag;
    UINT32 Value;
  } defaults[] = {{"lnum", 0}, {"pnum", 0}, {"onum", 0}, {"tnum", 0}, {"kern", 1},
                  {"liga", 1}, {"clig", 1}, {"calt", 1}, {"ccmp", 1}};
  for (const auto& d : defaults)
    t->AddFontFeature({DWriteMakeTag(d.Tag[0], d.Tag[1], d.Tag[2], d.Tag[3]), d.Value});
  GDefaultTypography = t;
}

IDWriteTypography* DefaultTypography() {
  if (!GDefaultTypography) BuildDefaultTypography();
  return GDefaultTypography.get();
}

IDWriteFontCollection* SystemFontCollection() {
  if (!GSystemFontCollection) OleCheck(DWriteFactory()->GetSystemFontCollection(GSystemFontCollection, 0));
  return GSystemFontCollection.get();
}

void InitializeTextDX() {
  if (IsDirectXSupported()) BuildDefaultTypography();
}

void FinalizeTextDX() {
  ClearShapedRuns();
  GSharedFontCollection.reset();
  GSystemFontCollection = nullptr;
  GDefaultTypography = nullptr;
  GDWriteFactory = nullptr;
}

IPtr<IDWriteTypography> TypographyFor(THtFont* Font) {
  std::vector<DWRITE_FONT_FEATURE> own;
  for (const String& entry : Font->FontFeatureSettings) {
    const size_t eq = entry.find(u'=');
    const String tag = entry.substr(0, eq);
    const String value = eq == String::npos ? String() : entry.substr(eq + 1);
    if (tag == u"auto" || tag.size() != 4) continue;
    Integer v = 1;
    if (!TryStrToInt(value, v)) v = 1;
    own.push_back({DWriteMakeTag(tag[0], tag[1], tag[2], tag[3]), UINT32(v)});
  }
  if (own.empty()) return IPtr<IDWriteTypography>(DefaultTypography());
  IDWriteTypography* def = DefaultTypography();
  for (UINT32 i = 0; i < def->GetFontFeatureCount(); ++i) {
    DWRITE_FONT_FEATURE f;
    def->GetFontFeature(i, &f);
    if (std::none_of(own.begin(), own.end(), [&](const DWRITE_FONT_FEATURE& o) { return o.nameTag == f.nameTag; }))
      own.push_back(f);
  }
  IPtr<IDWriteTypography> t;
  OleCheck(DWriteFactory()->CreateTypography(t));
  for (const DWRITE_FONT_FEATURE& f : own) t->AddFontFeature(f);
  return t;
}

IPtr<ID2D1StrokeStyle> DecorationStrokeStyle(TCSSTextDecorationStyle Style) {
  D2D1_STROKE_STYLE_PROPERTIES p;
  p.dashCap = D2D1_CAP_STYLE_SQUARE;
  p.dashOffset = 0.5f;
  p.dashStyle = Style == tsDotted   ? D2D1_DASH_STYLE_DOT
                : Style == tsDashed ? D2D1_DASH_STYLE_DASH
                : Style == tsWavy   ? D2D1_DASH_STYLE_DASH_DOT_DOT
                                    : D2D1_DASH_STYLE_SOLID;
  IPtr<ID2D1StrokeStyle> s;
  D2DHelper()->FD2DFactory->CreateStrokeStyle(p, nullptr, 0, s);
  return s;
}

// ---- Class-level answers ------------------------------------------------------------------

THtFontClass THtCanvasDXMeta::FontClass() const { return &THtFontDX::ClassInfo(); }

THtFontCollection* THtCanvasDXMeta::SharedFontCollection() const {
  if (!GSharedFontCollection) GSharedFontCollection = std::make_unique<THtDXFontCollection>(this, nullptr, true);
  return GSharedFontCollection.get();
}

THtFontCollection* THtCanvasDXMeta::CreateFontCollection() const {
  return new THtDXFontCollection(this, nullptr, false);
}

void THtCanvasDXMeta::GetFonts(TStrings* List) const {
  IDWriteFontCollection* col = SystemFontCollection();
  for (UINT32 i = 0; i < col->GetFontFamilyCount(); ++i) {
    IPtr<IDWriteFontFamily> family;
    OleCheck(col->GetFontFamily(i, family));
    IPtr<IDWriteLocalizedStrings> names;
    OleCheck(family->GetFamilyNames(names));
    UINT32 index = 0;
    BOOL exists = 0;
    OleCheck(names->FindLocaleName(u"en-us", &index, &exists));
    if (!exists) index = 0;
    String name;
    OleCheck(names->GetString(index, name));
    List->Add(name);
  }
}

Single THtCanvasDXMeta::MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single,
                                      Integer AFirstChar, Integer ALength) const {
  if (!Font) return 0;
  // Layout measures word after word of its texts, mostly known ones: a range
  // inside the text needs no clamping.
  const bool inside = AFirstChar >= 1 && ALength > 0 && size_t(AFirstChar) - 1 + size_t(ALength) <= s.size();
  if (!inside && !ClampRange(s, AFirstChar, ALength)) return 0;
  Single w;
  // Widths are kept only once the text layer is known to be there.
  if (Font->Widths().Find(s.data() + AFirstChar - 1, size_t(ALength), w)) return w + TextStyle.LetterSpacing * ALength;
  if (!IsDirectXSupported()) return 0;
  // Measured in place unless a carriage return or a quote of italic Times
  // has to be measured as another character.
  const Char* text = s.data() + AFirstChar - 1;
  auto* dx = Font->Is<THtFontDX>() ? static_cast<THtFontDX*>(Font) : nullptr;
  const bool quotes = ItalicTimes(Font);
  String own;
  if (quotes || std::find(text, text + ALength, char16_t(13)) != text + ALength) {
    own.assign(text, size_t(ALength));
    std::replace(own.begin(), own.end(), char16_t(13), char16_t(32));
    if (quotes) own = TimesQuotes(std::move(own));
    text = own.data();
  }
  double joined = 0;
  if (TRasterTextLayout* kept = dx ? dx->MeasuringLayout() : nullptr) {
    // A word of printable ASCII in the face is added up or shaped as its one
    // item; else the font's own layout, given the text, measures as a new
    // layout of it would.
    if (Font->FontFeatureSettings.empty() && kept->Font()->WordAdvance(text, ALength, joined)) {
      w = FLOAT(joined);
    } else {
      kept->SetText(text, ALength);
      kept->SetFeatures(TypographyFor(Font)->RasterFeatures());
      w = FLOAT(kept->Advance());
    }
  } else {
    IPtr<IDWriteTextFormat> other;
    IDWriteTextFormat* format = FormatOf(Font, other);
    IPtr<IDWriteTextLayout> layout;
    if (!format || FAILED(DWriteFactory()->CreateTextLayout(text, UINT32(ALength), format, kUnbounded,
                                                             kUnbounded, layout)))
      return 0;
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    layout->SetTypography(TypographyFor(Font).get(), {0, UINT32(ALength)});
    DWRITE_TEXT_METRICS m;
    layout->GetMetrics(&m);
    w = m.widthIncludingTrailingWhitespace;
  }
  Font->AddWidth(s, AFirstChar, ALength, w);
  return w + TextStyle.LetterSpacing * ALength;
}

THtTextJoin THtCanvasDXMeta::TextJoin(const String& s, THtFont* Font, Integer AFirstChar, Integer ALength) const {
  // Asked at every join of runs: the class test, not a dynamic_cast.
  auto* dx = Font && Font->Is<THtFontDX>() ? static_cast<THtFontDX*>(Font) : nullptr;
  // Own feature settings may turn on what joins; italic Times measures other quotes.
  if (!dx || !dx->Font || !Font->FontFeatureSettings.empty() || (dx->IsTimes && Font->Style().Contains(hfsItalic)) ||
      AFirstChar < 1 ||
      ALength < 2 || size_t(AFirstChar - 1) + size_t(ALength) > s.size())
    return tjShaped;
  const Char* p = s.data() + AFirstChar - 1;
  const TRasterTextJoin join = dx->Font->RasterFont()->TextJoin(p[ALength - 2], p[ALength - 1]);
  if (join != rtjApart && join != rtjPair) return tjShaped;
  // The widest line is the width: one line, or the parts do not add up. Digits
  // around a fraction slash are shaped as a fraction. Most runs are a word
  // under U+0085: tested a unit at a time without a branch.
  bool plain = true;
  for (Integer i = 0; i < ALength; ++i) plain &= (unsigned(p[i]) - 10u > 3u) & (p[i] < 0x85);
  if (!plain)
    for (Integer i = 0; i < ALength; ++i)
      switch (p[i]) {
        case 10: case 11: case 12: case 13: case 0x85: case 0x2028: case 0x2029: case 0x2044:
          return tjShaped;
        default:
          break;
      }
  switch (join) {
    case rtjApart: return tjApart;
    case rtjPair: return tjPair;
    default: return tjShaped;
  }
}

// ---- Drawing ------------------------------------------------------------------------------

void THtCanvasDX::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             Integer AFirstChar, Integer ALength) {
  if (!FContext || !Font || !ClampRange(s, AFirstChar, ALength) || Font->Opacity() == 0) return;
  FDXSolidBrush->SetColor(ColorF(TextStyle.Color));
  if (Font->Opacity() != 1) FDXSolidBrush->SetOpacity(Font->Opacity());
  // Under a scale the baseline goes to the nearest pixel edge, where glyphs
  // stand (on a pixel centre they were drawn a pixel low, and by how much
  // depended on the scale).
  const Single y = SnapLineCoord(R.Top + AscentOf(Font), 0);
  IPtr<IDWriteTextFormat> own;
  IDWriteTextFormat* format = FormatOf(Font, own);
  if (!IsBlank(s)) {
    FTextLayout = nullptr;
    const FLOAT boxWidth = R.Right - R.Left, boxHeight = R.Bottom - R.Top;
    // A string drawn before in this font is drawn from its kept layout; only the
    // box (where right-to-left lines end) is the call's own.
    const bool strike = Font->Style().Contains(hfsStrikeOut);
    String features;
    TShapedRunKey key;
    if (auto* dx = dynamic_cast<THtFontDX*>(Font); dx && format == dx->Font.get() && FeaturesKey(Font, features))
      key = {format, {s.data() + AFirstChar - 1, size_t(ALength)}, TextStyle.RTL, strike, features};
    if (IDWriteTextLayout* kept = key.Format ? FindShapedRun(key) : nullptr;
        kept && SUCCEEDED(kept->SetMaxWidth(boxWidth)) && boxHeight >= 0) {
      FTextLayout = IPtr<IDWriteTextLayout>(kept);
    } else if (!format || FAILED(DWriteFactory()->CreateTextLayout(s.data() + AFirstChar - 1, UINT32(ALength),
                                                                    format, boxWidth, boxHeight, FTextLayout))) {
      FDXSolidBrush->SetOpacity(1);
      return;
    } else {
      const DWRITE_TEXT_RANGE all{0, UINT32(ALength)};
      if (strike) FTextLayout->SetStrikethrough(1, all);
      if (TextStyle.RTL) FTextLayout->SetReadingDirection(DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
      FTextLayout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
      FTextLayout->SetTypography(TypographyFor(Font).get(), all);
      KeepShapedRun(key, FTextLayout);
    }
    FTextLayout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 0, AscentOf(Font));
    if (TextStyle.LetterSpacing == 0) {
      FContext->DrawTextLayout(Point2F(R.Left, y - AscentOf(Font)), FTextLayout.get(), FDXSolidBrush.get(),
                               ColorFontsEnabled() ? D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT
                                                   : D2D1_DRAW_TEXT_OPTIONS_NONE);
    } else {
      // Spaced letters, as MeasureString gave their width: through the renderer
      // that grows every advance (as text objects are drawn).
      FCustomRender->TextStyle = &TextStyle;
      FTextLayout->Draw(this, FCustomRender.get(), R.Left, y - AscentOf(Font));
      FCustomRender->TextStyle = nullptr;
    }
  }
  if (Font->Style().Contains(hfsUnderline)) {
    auto* dx = dynamic_cast<THtFontDX*>(Font);
    FDXSolidBrush->SetColor(ColorF(Font->TextDecorationColor()));
    const Single yu = Single(std::nearbyint(double(y) + (dx ? dx->Underline : 0)) + 0.5);
    FContext->DrawLine(Point2F(R.Left, yu), Point2F(R.Right, yu), FDXSolidBrush.get(),
                       Single(dx ? dx->UnderlineHeight : 1));
  }
  FDXSolidBrush->SetOpacity(1);
}

THtTextObject* THtCanvasDX::CreateTextObject(const String& s, THtFont* Font, const THtTextStyle& TextStyle,
                                             const TRectF& R, Integer AFirstChar, Integer ALength) {
  auto obj = std::make_unique<THtTextObjectDX>();
  obj->Owner = this;
  obj->TextStyle = TextStyle;
  if (!Font || !ClampRange(s, AFirstChar, ALength)) return obj.release();
  IPtr<IDWriteTextFormat> own;
  IDWriteTextFormat* format = FormatOf(Font, own);
  if (!format) return obj.release();
  const Single w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (ItalicTimes(Font)) {
    const String text = TimesQuotes(s);
    DWriteFactory()->CreateTextLayout(text.data() + AFirstChar - 1, UINT32(ALength), format, w, h, obj->Layout);
  } else {
    DWriteFactory()->CreateTextLayout(s.data() + AFirstChar - 1, UINT32(ALength), format, std::max(w, 0.0f),
                                      std::max(h, 0.0f), obj->Layout);
  }
  if (obj->Layout) {
    obj->TextLength = Cardinal(ALength);
    obj->Layout->SetTypography(TypographyFor(Font).get(), {0, UINT32(ALength)});
    if (TextStyle.RTL) obj->Layout->SetReadingDirection(DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
    obj->Layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    obj->Layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 0, AscentOf(Font));
  }
  return obj.release();
}

void THtCanvasDX::DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) {
  auto* obj = dynamic_cast<THtTextObjectDX*>(TextObject);
  if (!FContext || !obj || !Font || !(Font->Opacity() > 0)) return;
  auto* dx = dynamic_cast<THtFontDX*>(Font);
  if (Font->Opacity() != 1) FDXSolidBrush->SetOpacity(Font->Opacity());
  const Single y = SnapToPixel(R.Top + AscentOf(Font));
  for (const THtUnderlineRec& u : obj->Underlines) {
    Single x = SnapLineCoord(R.Left, 1), w = R.Right - R.Left;
    if (!(u.ustart == 1 && Cardinal(u.ulength) == obj->TextLength)) {
      if (!obj->Layout) continue;
      DWRITE_HIT_TEST_METRICS hit[8];
      UINT32 n = 0;
      obj->Layout->HitTestTextRange(UINT32(std::max(u.ustart - 1, 0)), UINT32(std::max(u.ulength, 0)), R.Left,
                                    R.Top, hit, 8, &n);
      if (n == 0) continue;
      x = hit[0].left;
      w = hit[0].width;
    }
    FDXSolidBrush->SetColor(ColorF(u.ucolor));
    const Single yu = SnapLineCoord(y + (dx ? dx->Underline : 0) + 0.5f, 1);
    const Single thick = SnapLineWidth(Single(dx ? dx->UnderlineHeight : 1));
    if (u.ustyle == tsSolid) {
      FContext->DrawLine(Point2F(x, yu), Point2F(x + w, yu), FDXSolidBrush.get(), thick);
    } else {
      const Single sx = SnapToPixel(x);
      FContext->DrawLine(Point2F(sx, yu), Point2F(sx + w, yu), FDXSolidBrush.get(), thick,
                         DecorationStrokeStyle(u.ustyle).get());
    }
  }
  const bool vertical = obj->TextStyle.WritingMode != wmHorizontalTB;
  if (vertical) {
    SaveState();
    D2D1_MATRIX_3X2_F text;
    if (obj->TextStyle.WritingMode == wmSidewaysLR)
      text = Multiply(TranslationMatrix(R.Left - R.Right, Font->Height()), RotationMatrix(-90, R.Left, R.Top));
    else
      text = Multiply(TranslationMatrix(0, -Font->Height()), RotationMatrix(90, R.Left, R.Top));
    D2D1_MATRIX_3X2_F present;
    FContext->GetTransform(&present);
    FContext->SetTransform(Multiply(text, present));
  }
  if (obj->Layout) {
    const UINT32 options =
        ColorFontsEnabled() ? D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT : D2D1_DRAW_TEXT_OPTIONS_NONE;
    // Glyphs keep the quarter pixels of their left end, as a string's do (a
    // pixel centre moved a scaled object's glyphs by up to a pixel).
    const Single left = R.Left, top = y - AscentOf(Font);
    if (obj->Ellipsis) {
      IPtr<IDWriteInlineObject> sign;
      DWriteFactory()->CreateEllipsisTrimmingSign(obj->Layout.get(), sign);
      DWRITE_TRIMMING trimming;
      trimming.granularity = DWRITE_TRIMMING_GRANULARITY_CHARACTER;
      obj->Layout->SetTrimming(&trimming, sign.get());
      obj->Layout->SetMaxWidth(R.Right - R.Left);
    }
    if (obj->Shadow) {
      FDXSolidBrush->SetColor(ColorF(obj->ShadowColor));
      FContext->DrawTextLayout(Point2F(left + obj->ShadowX, top + obj->ShadowY), obj->Layout.get(),
                               FDXSolidBrush.get(), options);
    }
    FDXSolidBrush->SetColor(ColorF(obj->TextStyle.Color));
    if (obj->TextStyle.LetterSpacing == 0) {
      FContext->DrawTextLayout(Point2F(left, top), obj->Layout.get(), FDXSolidBrush.get(), options);
    } else {
      FCustomRender->TextStyle = &obj->TextStyle;
      obj->Layout->Draw(this, FCustomRender.get(), left, top);
    }
  }
  FDXSolidBrush->SetOpacity(1);
  if (vertical) RestoreState();
}

// ---- The letter-spacing renderer ----------------------------------------------------------

HRESULT TDXCustomTextRenderer::IsPixelSnappingDisabled(Pointer, BOOL* Disabled) {
  *Disabled = 0;
  return S_OK;
}

HRESULT TDXCustomTextRenderer::GetCurrentTransform(Pointer Context, D2D1_MATRIX_3X2_F* Transform) {
  auto* c = static_cast<THtCanvasDX*>(Context);
  if (c->FContext) c->FContext->GetTransform(Transform);
  return S_OK;
}

HRESULT TDXCustomTextRenderer::GetPixelsPerDip(Pointer, FLOAT* PixelsPerDip) {
  *PixelsPerDip = 1;  // targets are made at 96 dots per inch
  return S_OK;
}

HRESULT TDXCustomTextRenderer::DrawGlyphRun(Pointer Context, FLOAT BaselineOriginX, FLOAT BaselineOriginY,
                                            DWRITE_MEASURING_MODE Mode, const DWRITE_GLYPH_RUN* GlyphRun,
                                            const DWRITE_GLYPH_RUN_DESCRIPTION* Description,
                                            TInterfacedObject* Effect) {
  auto* c = static_cast<THtCanvasDX*>(Context);
  const Single s = TextStyle ? TextStyle->LetterSpacing : 0;
  if (s != 0 && GlyphRun->glyphCount > 1)
    for (UINT32 i = 0; i < GlyphRun->glyphCount; ++i) GlyphRun->glyphAdvances[i] += s;
  auto* brush = dynamic_cast<ID2D1SolidColorBrush*>(Effect);
  c->FContext->DrawGlyphRun(Point2F(BaselineOriginX + Description->textPosition * s, BaselineOriginY), GlyphRun,
                            Description, brush ? static_cast<ID2D1Brush*>(brush) : c->FDXSolidBrush.get(), Mode);
  return S_OK;
}

HRESULT TDXCustomTextRenderer::DrawStrikethrough(Pointer Context, FLOAT BaselineOriginX, FLOAT BaselineOriginY,
                                                 const DWRITE_STRIKETHROUGH* Strikethrough, TInterfacedObject*) {
  auto* c = static_cast<THtCanvasDX*>(Context);
  const Single x = c->SnapToPixel(BaselineOriginX), y = BaselineOriginY + Strikethrough->offset;
  c->FContext->DrawLine(Point2F(x, y), Point2F(x + Strikethrough->width, y), c->FDXSolidBrush.get(),
                        c->SnapLineWidth(Strikethrough->thickness), DecorationStrokeStyle(tsSolid).get());
  return S_OK;
}
