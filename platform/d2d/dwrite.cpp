/*
 * Looks up fonts, lays out text and draws glyphs with DirectWrite's calls on top of the raster
 * core. A factory makes formats, and a format resolves its family, weight and style to one raster
 * font when it is built. A layout copies the format and the text and passes its settings on to a
 * raster layout, which does the measuring. From there text takes one of two ways: a render target
 * paints the layout directly, or Draw hands it run by run to the caller's renderer, which can pass
 * each run to DrawGlyphRun. Those two convert glyph offsets and cluster maps in opposite
 * directions, so change them together.
 */
#include "d2d/dwrite.h"

#include <algorithm>
#include <cmath>

#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(IDWriteFontFace)
VM_IMPLEMENT_CLASS(IDWriteTypography)
VM_IMPLEMENT_CLASS(IDWriteLocalizedStrings)
VM_IMPLEMENT_CLASS(IDWriteFont)
VM_IMPLEMENT_CLASS(IDWriteFontFamily)
VM_IMPLEMENT_CLASS(IDWriteFontCollection)
VM_IMPLEMENT_CLASS(IDWriteInlineObject)
VM_IMPLEMENT_CLASS(IDWriteTextFormat)
VM_IMPLEMENT_CLASS(IDWriteTextLayout)
VM_IMPLEMENT_CLASS(IDWriteFactory)

namespace {

// The Win32 error 122 (0x7A), insufficient buffer, in HRESULT form.
constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = HRESULT(0x8007007A);

TRasterFontRequest Request(const String& Family, DWRITE_FONT_WEIGHT Weight, DWRITE_FONT_STYLE Style,
                           DWRITE_FONT_STRETCH Stretch, double Size) {
  TRasterFontRequest r;
  r.Family = Family;
  r.Weight = Weight;
  r.Stretch = Stretch;
  // The core knows one slanted flag, so oblique and italic ask for the same thing.
  r.Italic = Style != DWRITE_FONT_STYLE_NORMAL;
  r.Size = Size;
  return r;
}

// Comparing the sizes first avoids making two lower-case copies when the lengths already differ.
bool SameText(const String& A, const String& B) { return A.size() == B.size() && AnsiLowerCase(A) == AnsiLowerCase(B); }

bool TagLetter(UINT32 C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

}  // namespace

// ---- Typography, names, faces ---------------------------------------------------------------

HRESULT IDWriteTypography::AddFontFeature(DWRITE_FONT_FEATURE Feature) {
  FFeatures.push_back(Feature);
  // Drops the converted list. Without this a feature added after the first RasterFeatures call
  // would never reach the core.
  FRasterMade = false;
  return S_OK;
}

HRESULT IDWriteTypography::GetFontFeature(UINT32 Index, DWRITE_FONT_FEATURE* Feature) const {
  if (!Feature || Index >= FFeatures.size()) return E_INVALIDARG;
  *Feature = FFeatures[Index];
  return S_OK;
}

// Converts the features on first use and keeps the list for later calls. The reference returned is
// to that kept list, whose contents change when it is rebuilt after another AddFontFeature.
const std::vector<TRasterFeature>& IDWriteTypography::RasterFeatures() const {
  if (FRasterMade) return FRaster;
  std::vector<TRasterFeature>& out = FRaster;
  out.clear();
  FRasterMade = true;
  for (const DWRITE_FONT_FEATURE& f : FFeatures) {
    TRasterFeature r;
    bool ok = true;
    for (Integer i = 0; i < 4; ++i) {
      // A tag holds its first letter in the lowest byte. For "liga", 0x6167696C, the steps give
      // 0x6C 'l', 0x69 'i', 0x67 'g' and 0x61 'a'.
      const UINT32 c = f.nameTag >> (8 * i) & 255;
      ok = ok && TagLetter(c);
      r.Tag[i] = char(c);
    }
    r.Value = f.parameter;
    // A tag with a byte other than an ASCII letter or digit is left out, while the remaining
    // features still go through.
    if (ok) out.push_back(r);
  }
  return out;
}

// A locale that is not found is no failure: the answer is S_OK with Exists 0 and Index 0. Index 0
// is also a valid entry, so callers must look at Exists.
HRESULT IDWriteLocalizedStrings::FindLocaleName(const String& Locale, UINT32* Index, BOOL* Exists) const {
  if (!Index || !Exists) return E_INVALIDARG;
  *Exists = 0;
  *Index = 0;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i].first, Locale)) {
      *Index = UINT32(i);
      *Exists = 1;
      break;
    }
  return S_OK;
}

HRESULT IDWriteLocalizedStrings::GetString(UINT32 Index, String& Text) const {
  if (Index >= FItems.size()) return E_INVALIDARG;
  Text = FItems[Index].second;
  return S_OK;
}

void IDWriteFont::GetMetrics(DWRITE_FONT_METRICS* Metrics) const {
  const TRasterFaceMetrics m = FFont->Metrics();
  Metrics->designUnitsPerEm = UINT32(m.UnitsPerEm);
  // The result is unsigned, so a negative value is raised to 0 first; -200 would otherwise turn
  // into 4294967096.
  Metrics->ascent = UINT32(std::max(m.Ascent, 0));
  Metrics->descent = UINT32(std::max(m.Descent, 0));
  Metrics->lineGap = m.LineGap;
  // Passed on without the clamp, because a position below the baseline is negative.
  Metrics->underlinePosition = m.UnderlinePosition;
  Metrics->underlineThickness = UINT32(std::max(m.UnderlineThickness, 0));
  Metrics->strikethroughPosition = m.StrikeoutPosition;
  Metrics->strikethroughThickness = UINT32(std::max(m.StrikeoutThickness, 0));
}

// ---- Collections ----------------------------------------------------------------------------

HRESULT IDWriteFontFamily::GetFamilyNames(IPtr<IDWriteLocalizedStrings>& Names) const {
  // The core gives one name for a family, so the list has a single entry, filed under en-us.
  Names = IPtr<IDWriteLocalizedStrings>(new IDWriteLocalizedStrings);
  Names->Add(u"en-us", FName);
  return S_OK;
}

HRESULT IDWriteFontFamily::GetFirstMatchingFont(DWRITE_FONT_WEIGHT Weight, DWRITE_FONT_STRETCH Stretch,
                                                DWRITE_FONT_STYLE Style, IPtr<IDWriteFont>& Font) const {
  // A raster font needs a size and this call has none, so a fixed 16 fills the request. The values
  // GetMetrics reports are in design units.
  Font = IPtr<IDWriteFont>(
      new IDWriteFont(IPtr<TRasterFont>(new TRasterFont(FCollection->Set(), Request(FName, Weight, Style, Stretch, 16)))));
  return S_OK;
}

IDWriteFontCollection::IDWriteFontCollection(IPtr<TRasterFontSet> Set) : FSet(std::move(Set)) {
  // Reads from FSet and not from the parameter, which was emptied by the move. The names are taken
  // once, so the indices given out by FindFamilyName stay good for GetFontFamily.
  FSet->Families(FFamilies);
}

HRESULT IDWriteFontCollection::GetFontFamily(UINT32 Index, IPtr<IDWriteFontFamily>& Family) {
  if (Index >= FFamilies.size()) return E_INVALIDARG;
  Family = IPtr<IDWriteFontFamily>(new IDWriteFontFamily(this, FFamilies[Index]));
  return S_OK;
}

// Ignores case and stops at the first match. An unknown name answers S_OK with Exists 0 and Index
// 0xFFFFFFFF, which GetFontFamily then rejects.
HRESULT IDWriteFontCollection::FindFamilyName(const String& Name, UINT32* Index, BOOL* Exists) const {
  if (!Index || !Exists) return E_INVALIDARG;
  *Index = UINT32(-1);
  *Exists = 0;
  const String key = AnsiLowerCase(Name);
  for (size_t i = 0; i < FFamilies.size(); ++i)
    if (AnsiLowerCase(FFamilies[i]) == key) {
      *Index = UINT32(i);
      *Exists = 1;
      break;
    }
  return S_OK;
}

// ---- Formats and layouts --------------------------------------------------------------------

IDWriteTextFormat::IDWriteTextFormat(const String& Family, IDWriteFontCollection* Collection,
                                     DWRITE_FONT_WEIGHT Weight, DWRITE_FONT_STYLE Style,
                                     DWRITE_FONT_STRETCH Stretch, FLOAT Size, const String& Locale)
    : FFamily(Family), FCollection(Collection), FWeight(Weight), FStyle(Style), FStretch(Stretch), FSize(Size),
      FLocale(Locale) {
  // Without a collection the family is looked up among the system fonts.
  TRasterFontSet* set = Collection ? Collection->Set() : TRasterFontSet::System();
  FFont = IPtr<TRasterFont>(new TRasterFont(set, Request(Family, Weight, Style, Stretch, Size)));
}

// Used by the layout to start from a format's settings. The raster font is shared by count, which
// saves a second lookup. A setting added to the format must be added to this list too, or layouts
// will silently fall back to its default.
IDWriteTextFormat::IDWriteTextFormat(TCopy, const IDWriteTextFormat& F)
    : FFamily(F.FFamily), FCollection(F.FCollection), FWeight(F.FWeight), FStyle(F.FStyle), FStretch(F.FStretch),
      FSize(F.FSize), FLocale(F.FLocale), FWrapping(F.FWrapping), FSpacingMethod(F.FSpacingMethod),
      FLineSpacing(F.FLineSpacing), FBaseline(F.FBaseline), FFont(F.FFont) {}

HRESULT IDWriteTextFormat::GetFontCollection(IPtr<IDWriteFontCollection>& Collection) const {
  Collection = FCollection;
  // A format built on the system fonts holds no collection object, so it answers E_FAIL and leaves
  // the pointer nil.
  return Collection ? S_OK : E_FAIL;
}

HRESULT IDWriteTextFormat::SetWordWrapping(DWRITE_WORD_WRAPPING Wrapping) {
  FWrapping = Wrapping;
  return S_OK;
}

// Layouts copy these values when they are made, so a change here does not reach a layout that
// exists already; that has its own SetLineSpacing.
HRESULT IDWriteTextFormat::SetLineSpacing(DWRITE_LINE_SPACING_METHOD Method, FLOAT LineSpacing, FLOAT Baseline) {
  FSpacingMethod = Method;
  FLineSpacing = LineSpacing;
  FBaseline = Baseline;
  return S_OK;
}

HRESULT IDWriteTextFormat::GetLineSpacing(DWRITE_LINE_SPACING_METHOD* Method, FLOAT* LineSpacing,
                                          FLOAT* Baseline) const {
  // Each result is optional: pass nil for those not wanted.
  if (Method) *Method = FSpacingMethod;
  if (LineSpacing) *LineSpacing = FLineSpacing;
  if (Baseline) *Baseline = FBaseline;
  return S_OK;
}

HRESULT IDWriteTextFormat::GetMatchingFont(IPtr<IDWriteFont>& Font) const {
  Font = IPtr<IDWriteFont>(new IDWriteFont(FFont));
  return S_OK;
}

IDWriteTextLayout::IDWriteTextLayout(const Char* Text, UINT32 Length, const IDWriteTextFormat& Format,
                                     FLOAT MaxWidth, FLOAT MaxHeight)
    : IDWriteTextFormat(TCopy{}, Format), FText(Text, Length), FMaxWidth(MaxWidth), FMaxHeight(MaxHeight) {
  // Works on the layout's own copy of the text, so the caller's buffer is free after construction.
  // The base class and FText are initialised before this line, which needs both.
  FRaster = std::make_unique<TRasterTextLayout>(FFont.get(), FText.data(), Integer(FText.size()));
  FRaster->SetMaxWidth(MaxWidth);
  // The new raster layout knows nothing of the format, so a uniform baseline set there has to be
  // passed on here.
  if (FSpacingMethod == DWRITE_LINE_SPACING_METHOD_UNIFORM) FRaster->SetFirstBaseline(FBaseline);
}

// Defined here, where TRasterTextLayout is a complete type, as its unique_ptr needs for the
// deletion.
IDWriteTextLayout::~IDWriteTextLayout() = default;

HRESULT IDWriteTextLayout::SetMaxWidth(FLOAT MaxWidth) {
  // Written as a negation so that NaN is refused along with negative widths; MaxWidth < 0 would
  // let NaN through.
  if (!(MaxWidth >= 0)) return E_INVALIDARG;
  FMaxWidth = MaxWidth;
  FRaster->SetMaxWidth(MaxWidth);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetLineSpacing(DWRITE_LINE_SPACING_METHOD Method, FLOAT LineSpacing, FLOAT Baseline) {
  IDWriteTextFormat::SetLineSpacing(Method, LineSpacing, Baseline);
  // NAN stands for no fixed baseline. It has to be passed when the method is not uniform, or a
  // baseline from an earlier uniform setting would stay in force.
  FRaster->SetFirstBaseline(Method == DWRITE_LINE_SPACING_METHOD_UNIFORM ? Baseline : NAN);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetReadingDirection(DWRITE_READING_DIRECTION Direction) {
  FRaster->SetRTL(Direction == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  return S_OK;
}

// Leading and justified alignment are drawn; the others are only kept.
HRESULT IDWriteTextLayout::SetTextAlignment(DWRITE_TEXT_ALIGNMENT Alignment) {
  FAlignment = Alignment;
  FRaster->SetJustify(Alignment == DWRITE_TEXT_ALIGNMENT_JUSTIFIED);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetTrimming(const DWRITE_TRIMMING* Trimming, IDWriteInlineObject* Sign) {
  if (!Trimming) return E_INVALIDARG;
  // Needs both a granularity and a sign. The sign is tested for presence and not looked into, so
  // passing nil turns the ellipsis off.
  FRaster->SetEllipsis(Trimming->granularity != DWRITE_TRIMMING_GRANULARITY_NONE && Sign);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetTypography(IDWriteTypography* Typography, DWRITE_TEXT_RANGE) {
  // A named empty list lets the conditional below yield a reference in both cases, without copying
  // the features. A nil Typography therefore clears them.
  static const std::vector<TRasterFeature> none;
  FRaster->SetFeatures(Typography ? Typography->RasterFeatures() : none);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetStrikethrough(BOOL Value, DWRITE_TEXT_RANGE Range) {
  // Callers may pass 0xFFFFFFFF as a length to mean the rest of the text. Cast directly it would
  // become -1, so both numbers are capped at the largest Integer first. The other range setters do
  // the same.
  FRaster->SetStrikethrough(Integer(std::min<UINT32>(Range.startPosition, 0x7FFFFFFF)),
                            Integer(std::min<UINT32>(Range.length, 0x7FFFFFFF)), Value != 0);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetFontWeight(DWRITE_FONT_WEIGHT Weight, DWRITE_TEXT_RANGE Range) {
  FRaster->SetWeight(Integer(std::min<UINT32>(Range.startPosition, 0x7FFFFFFF)),
                     Integer(std::min<UINT32>(Range.length, 0x7FFFFFFF)), Weight);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetFontStyle(DWRITE_FONT_STYLE Style, DWRITE_TEXT_RANGE Range) {
  FRaster->SetItalic(Integer(std::min<UINT32>(Range.startPosition, 0x7FFFFFFF)),
                     Integer(std::min<UINT32>(Range.length, 0x7FFFFFFF)), Style != DWRITE_FONT_STYLE_NORMAL);
  return S_OK;
}

HRESULT IDWriteTextLayout::SetDrawingEffect(TInterfacedObject* Effect, DWRITE_TEXT_RANGE Range) {
  const Integer start = Integer(std::min<UINT32>(Range.startPosition, 0x7FFFFFFF));
  const Integer length = Integer(std::min<UINT32>(Range.length, 0x7FFFFFFF));
  // Adds to the list and removes nothing; EffectAt lets the newest entry win. The count keeps the
  // effect alive as long as the layout. A nil effect is stored as well and hides older ones in its
  // range.
  FEffects.push_back({IPtr<TInterfacedObject>(Effect), start, length});
  if (auto* b = dynamic_cast<ID2D1SolidColorBrush*>(Effect)) {
    const D2D1_COLOR_F c = b->GetColor();
    // The core gets the colour as it is now, with the opacity folded into alpha: 0.5 at opacity
    // 0.5 gives 0.25. Effects of other types go just to the renderer in Draw.
    FRaster->SetColor(start, length, {c.r, c.g, c.b, c.a * b->GetOpacity()});
  }
  return S_OK;
}

TInterfacedObject* IDWriteTextLayout::EffectAt(Integer Position) const {
  // Searches from the newest entry back. With A on start 0, length 10 and then B on start 3,
  // length 2, position 4 finds B and position 5 finds A. The test subtracts Start instead of
  // adding Length to it, because that sum could overflow for capped ranges.
  for (auto it = FEffects.rbegin(); it != FEffects.rend(); ++it)
    if (Position >= it->Start && Position - it->Start < it->Length) return it->Effect.get();
  return nullptr;
}

HRESULT IDWriteTextLayout::GetMetrics(DWRITE_TEXT_METRICS* Metrics) const {
  if (!Metrics) return E_INVALIDARG;
  *Metrics = {};
  Metrics->widthIncludingTrailingWhitespace = FLOAT(FRaster->Width(true));
  // An empty text has no last character to read, so 0 stands in for it.
  const Char last = FText.empty() ? Char(0) : FText.back();
  // The two widths can differ when the text ends in a space or tab or has several lines. Otherwise
  // the width already measured is used again.
  Metrics->width = last == u' ' || last == u'\t' || FRaster->LineCount() > 1 ? FLOAT(FRaster->Width(false))
                                                                          : Metrics->widthIncludingTrailingWhitespace;
  Metrics->height = FLOAT(FRaster->Height());
  Metrics->layoutWidth = FMaxWidth;
  Metrics->layoutHeight = FMaxHeight;
  Metrics->lineCount = UINT32(FRaster->LineCount());
  return S_OK;
}

HRESULT IDWriteTextLayout::HitTestTextRange(UINT32 TextPosition, UINT32 TextLength, FLOAT OriginX, FLOAT OriginY,
                                            DWRITE_HIT_TEST_METRICS* Metrics, UINT32 MaxCount,
                                            UINT32* ActualCount) const {
  const Integer start = Integer(std::min<UINT32>(TextPosition, 0x7FFFFFFF));
  const std::vector<TRasterRect> rects =
      FRaster->RangeRects(start, Integer(std::min<UINT32>(TextLength, 0x7FFFFFFF)));
  // Set before the room is checked, so a caller can ask with no array, read the count, allocate
  // and call again.
  if (ActualCount) *ActualCount = UINT32(rects.size());
  // With 3 rectangles and room for 2, nothing is written and the caller sees the count 3. A range
  // without rectangles succeeds even with no array.
  if (!Metrics || MaxCount < rects.size()) return rects.empty() ? S_OK : E_NOT_SUFFICIENT_BUFFER;
  for (size_t i = 0; i < rects.size(); ++i) {
    DWRITE_HIT_TEST_METRICS& m = Metrics[i];
    m = {};
    // Position and length repeat the range that was asked for; what differs between the records is
    // the box.
    m.textPosition = UINT32(start);
    m.length = TextLength;
    m.left = FLOAT(OriginX + rects[i].Left);
    m.top = FLOAT(OriginY + rects[i].Top);
    m.width = FLOAT(rects[i].Right - rects[i].Left);
    m.height = FLOAT(rects[i].Bottom - rects[i].Top);
  }
  return S_OK;
}

HRESULT IDWriteTextLayout::Draw(Pointer Context, IDWriteTextRenderer* Renderer, FLOAT OriginX, FLOAT OriginY) {
  if (!Renderer) return E_INVALIDARG;
  // Declared outside the callback so that their storage is used again from run to run. The run
  // record points into them, so its arrays are good just for the duration of the renderer's call.
  std::vector<FLOAT> advances;
  std::vector<DWRITE_GLYPH_OFFSET> offsets;
  std::vector<Word> clusterMap;
  FRaster->Runs([&](TRasterGlyphRun& r) {
    // Lives on the stack for this one run. A renderer that wants the font or the glyphs later must
    // copy what it needs.
    IDWriteFontFace face(r.Font);
    advances.assign(r.Advances.begin(), r.Advances.end());
    offsets.clear();
    // The core's y grows downwards and DirectWrite's ascender offset upwards, so the sign turns: a
    // Y of -3 becomes an offset of 3.
    for (const TRasterPoint& o : r.Offsets) offsets.push_back({FLOAT(o.X), FLOAT(-o.Y)});
    DWRITE_GLYPH_RUN run;
    run.fontFace = &face;
    run.fontEmSize = FLOAT(r.EmSize);
    run.glyphCount = UINT32(r.Glyphs.size());
    run.glyphIndices = r.Glyphs.data();
    run.glyphAdvances = advances.data();
    run.glyphOffsets = offsets.data();
    run.bidiLevel = UINT32(r.BidiLevel);
    DWRITE_GLYPH_RUN_DESCRIPTION d;
    d.localeName = FLocale.c_str();
    // The cap keeps the pointer within the text or at its end.
    d.string = FText.data() + std::min<size_t>(size_t(r.TextPosition), FText.size());
    d.stringLength = UINT32(r.TextLength);
    d.textPosition = UINT32(r.TextPosition);
    // Each unit of the run's text: the lowest index of its cluster's glyphs.
    clusterMap.assign(size_t(r.TextLength), Word(0xFFFF));
    // The map stores glyph indices as 16-bit words and uses 0xFFFF as the mark for not set, so a
    // run with that many glyphs goes out without a map.
    if (r.Clusters.size() == r.Glyphs.size() && r.Glyphs.size() < 0xFFFF) {
      // Runs backwards so that the lowest glyph of a cluster is written last and stays. Clusters
      // {0, 0, 1} write entry 1 = 2, then entry 0 = 1, then entry 0 = 0, which gives {0, 2}.
      for (size_t g = r.Glyphs.size(); g-- > 0;)
        if (r.Clusters[g] >= 0 && r.Clusters[g] < r.TextLength) clusterMap[size_t(r.Clusters[g])] = Word(g);
      Word last = 0;
      // A unit with no glyph of its own, such as the second half of a ligature, takes the value
      // before it: {0, 0xFFFF, 1} becomes {0, 0, 1}.
      for (Word& m : clusterMap) m = m == 0xFFFF ? last : (last = m);
      d.clusterMap = clusterMap.data();
    }
    // Chosen by the first character of the run and passed along for the whole of it.
    TInterfacedObject* effect = EffectAt(r.TextPosition);
    const FLOAT x = FLOAT(OriginX + r.X), y = FLOAT(OriginY + r.Baseline);
    const FLOAT width = FLOAT(r.Width());
    Renderer->DrawGlyphRun(Context, x, y, DWRITE_MEASURING_MODE_NATURAL, &run, &d, effect);
    // Sent after the glyphs so that the line lies on top of them.
    if (r.Strikethrough) {
      DWRITE_STRIKETHROUGH s;
      s.width = width;
      s.thickness = FLOAT(r.StrikeThickness);
      s.offset = FLOAT(r.StrikeOffset);
      // Odd bidi levels run right to left, even ones left to right.
      s.readingDirection = r.BidiLevel % 2 ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT
                                           : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
      Renderer->DrawStrikethrough(Context, x, y, &s, effect);
    }
  });
  return S_OK;
}

// ---- The factory ----------------------------------------------------------------------------

HRESULT IDWriteFactory::CreateTextFormat(const String& Family, IDWriteFontCollection* Collection,
                                         DWRITE_FONT_WEIGHT Weight, DWRITE_FONT_STYLE Style,
                                         DWRITE_FONT_STRETCH Stretch, FLOAT Size, const String& Locale,
                                         IPtr<IDWriteTextFormat>& Format) {
  // The first test refuses zero, negative sizes and NaN, the second infinity.
  if (!(Size > 0) || !std::isfinite(Size)) return E_INVALIDARG;
  Format = IPtr<IDWriteTextFormat>(new IDWriteTextFormat(Family, Collection, Weight, Style, Stretch, Size, Locale));
  return S_OK;
}

HRESULT IDWriteFactory::CreateTextLayout(const Char* Text, UINT32 Length, IDWriteTextFormat* Format, FLOAT MaxWidth,
                                         FLOAT MaxHeight, IPtr<IDWriteTextLayout>& Layout) {
  // A nil text is fine when its length is 0. The length limit keeps the later cast to Integer from
  // going negative, and the negated comparisons refuse NaN.
  if (!Format || (!Text && Length) || Length > 0x7FFFFFFF || !(MaxWidth >= 0) || !(MaxHeight >= 0))
    return E_INVALIDARG;
  Layout = IPtr<IDWriteTextLayout>(new IDWriteTextLayout(Text, Length, *Format, MaxWidth, MaxHeight));
  return S_OK;
}

HRESULT IDWriteFactory::CreateTypography(IPtr<IDWriteTypography>& Typography) {
  Typography = IPtr<IDWriteTypography>(new IDWriteTypography);
  return S_OK;
}

HRESULT IDWriteFactory::CreateEllipsisTrimmingSign(IDWriteTextFormat* Format, IPtr<IDWriteInlineObject>& Sign) {
  if (!Format) return E_INVALIDARG;
  // The sign carries nothing from the format; SetTrimming just checks that there is one.
  Sign = IPtr<IDWriteInlineObject>(new IDWriteInlineObject);
  return S_OK;
}

HRESULT IDWriteFactory::GetSystemFontCollection(IPtr<IDWriteFontCollection>& Collection, BOOL) {
  // Built on the first request and kept, so callers of this factory share one collection.
  if (!FSystem) FSystem = IPtr<IDWriteFontCollection>(new IDWriteFontCollection(TRasterFontSet::System()));
  Collection = FSystem;
  return S_OK;
}

HRESULT IDWriteFactory::CreateCustomFontCollection(const std::vector<const TBytes*>& Fonts,
                                                   IPtr<IDWriteFontCollection>& Collection,
                                                   std::vector<std::vector<String>>* Families) {
  Collection = IPtr<IDWriteFontCollection>(new IDWriteFontCollection(TRasterFontSet::CreatePrivate(Fonts, Families)));
  return S_OK;
}

namespace {
IPtr<IDWriteFactory> GSharedFactory;
}  // namespace

// The shared type gives every caller the same factory, made on first use. Any other type gets a
// new one, with its own system collection.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE Type, IPtr<IDWriteFactory>& Factory) {
  if (Type != DWRITE_FACTORY_TYPE_SHARED) {
    Factory = IPtr<IDWriteFactory>(new IDWriteFactory);
    return S_OK;
  }
  if (!GSharedFactory) GSharedFactory = IPtr<IDWriteFactory>(new IDWriteFactory);
  Factory = GSharedFactory;
  return S_OK;
}

// Drops the global count. Callers that still hold the factory keep it alive, and the next shared
// request makes a new one.
void ReleaseDWriteFactory() { GSharedFactory = nullptr; }

// ---- Text on render targets -----------------------------------------------------------------

void ID2D1RenderTarget::DrawTextLayout(D2D1_POINT_2F Origin, IDWriteTextLayout* Layout, ID2D1Brush* Brush, UINT32) {
  // There is no result to report through, so a call outside a draw or without its arguments does
  // nothing.
  if (!Ready() || !Layout || !Brush) return;
  Layout->Raster()->Draw(*FContext, Origin.x, Origin.y, Brush->Paint());
}

void ID2D1RenderTarget::DrawGlyphRun(D2D1_POINT_2F BaselineOrigin, const DWRITE_GLYPH_RUN* Run, ID2D1Brush* Brush,
                                     UINT32 MeasuringMode) {
  DrawGlyphRun(BaselineOrigin, Run, nullptr, Brush, MeasuringMode);
}

void ID2D1RenderTarget::DrawGlyphRun(D2D1_POINT_2F BaselineOrigin, const DWRITE_GLYPH_RUN* Run,
                                     const DWRITE_GLYPH_RUN_DESCRIPTION* Description, ID2D1Brush* Brush, UINT32) {
  if (!Ready() || !Run || !Run->fontFace || !Brush) return;
  TRasterGlyphRun r;
  // The low byte is enough, as bidi levels are small numbers.
  r.BidiLevel = Integer(Run->bidiLevel & 0xFF);
  if (Description && Description->string && Description->clusterMap && Description->stringLength > 0 &&
      Description->stringLength < 0x10000000) {
    // Each glyph's cluster: the first unit mapped to it, else the cluster of the
    // glyph before it (a cluster's further glyphs).
    r.Text.assign(Description->string, Description->stringLength);
    r.Clusters.assign(Run->glyphCount, -1);
    // Runs backwards so that the first unit of a cluster is written last. For 3 glyphs and the map
    // {0, 0, 2} this leaves {0, -1, 2}, and the next loop fills the gap to make {0, 0, 2}.
    for (UINT32 u = Description->stringLength; u-- > 0;)
      if (Description->clusterMap[u] < Run->glyphCount) r.Clusters[Description->clusterMap[u]] = Integer(u);
    for (size_t g = 0; g < r.Clusters.size(); ++g)
      if (r.Clusters[g] < 0) r.Clusters[g] = g > 0 ? r.Clusters[g - 1] : 0;
  }
  r.Font = Run->fontFace->ShaperFont();
  r.EmSize = Run->fontEmSize;
  for (UINT32 i = 0; i < Run->glyphCount; ++i) {
    // Missing arrays give zeros, so the three lists keep the same length, one entry per glyph.
    r.Glyphs.push_back(Run->glyphIndices ? Run->glyphIndices[i] : 0);
    r.Advances.push_back(Run->glyphAdvances ? Run->glyphAdvances[i] : 0);
    // Turns the sign back to the core's downward y, undoing the flip made in
    // IDWriteTextLayout::Draw.
    r.Offsets.push_back(Run->glyphOffsets ? TRasterPoint{Run->glyphOffsets[i].advanceOffset,
                                                         -double(Run->glyphOffsets[i].ascenderOffset)}
                                          : TRasterPoint{});
  }
  ::DrawGlyphRun(*FContext, r, BaselineOrigin.x, BaselineOrigin.y, Brush->Paint());
}
