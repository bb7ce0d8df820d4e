// The DirectWrite role over the raster core's text layer: the shared factory,
// text formats and layouts, typographies, the trimming sign, font collections
// (installed fonts, and fonts from memory), face metrics and the glyph-run
// renderer callback, with the record types callers use.
//
// Reduced to what the default canvas calls. Positions count UTF-16 units from 0.
// Glyph runs come in visual order with their origin at their left end.
#pragma once

#include <memory>
#include <vector>

#include "d2d/d2d1.h"
#include "gdi/rastertext.h"

using DWRITE_FONT_WEIGHT = Integer;
inline constexpr DWRITE_FONT_WEIGHT DWRITE_FONT_WEIGHT_NORMAL = 400;
inline constexpr DWRITE_FONT_WEIGHT DWRITE_FONT_WEIGHT_BOLD = 700;

enum DWRITE_FONT_STYLE : uint8_t { DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STYLE_OBLIQUE, DWRITE_FONT_STYLE_ITALIC };
// 1 ultra-condensed .. 5 normal .. 9 ultra-expanded.
using DWRITE_FONT_STRETCH = Integer;
inline constexpr DWRITE_FONT_STRETCH DWRITE_FONT_STRETCH_NORMAL = 5;
enum DWRITE_READING_DIRECTION : uint8_t { DWRITE_READING_DIRECTION_LEFT_TO_RIGHT, DWRITE_READING_DIRECTION_RIGHT_TO_LEFT };
enum DWRITE_WORD_WRAPPING : uint8_t { DWRITE_WORD_WRAPPING_WRAP, DWRITE_WORD_WRAPPING_NO_WRAP };
enum DWRITE_LINE_SPACING_METHOD : uint8_t { DWRITE_LINE_SPACING_METHOD_DEFAULT, DWRITE_LINE_SPACING_METHOD_UNIFORM };
enum DWRITE_TEXT_ALIGNMENT : uint8_t {
  DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_TEXT_ALIGNMENT_CENTER,
  DWRITE_TEXT_ALIGNMENT_JUSTIFIED
};
enum DWRITE_TRIMMING_GRANULARITY : uint8_t {
  DWRITE_TRIMMING_GRANULARITY_NONE, DWRITE_TRIMMING_GRANULARITY_CHARACTER, DWRITE_TRIMMING_GRANULARITY_WORD
};
enum DWRITE_MEASURING_MODE : uint8_t { DWRITE_MEASURING_MODE_NATURAL, DWRITE_MEASURING_MODE_GDI_CLASSIC };
enum DWRITE_FACTORY_TYPE : uint8_t { DWRITE_FACTORY_TYPE_SHARED, DWRITE_FACTORY_TYPE_ISOLATED };
enum D2D1_DRAW_TEXT_OPTIONS : uint8_t { D2D1_DRAW_TEXT_OPTIONS_NONE = 0, D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT = 4 };

struct DWRITE_TEXT_RANGE {
  UINT32 startPosition = 0, length = 0;
};
struct DWRITE_FONT_FEATURE {
  UINT32 nameTag = 0, parameter = 0;
};
struct DWRITE_TRIMMING {
  DWRITE_TRIMMING_GRANULARITY granularity = DWRITE_TRIMMING_GRANULARITY_NONE;
  UINT32 delimiter = 0, delimiterCount = 0;
};
struct DWRITE_TEXT_METRICS {
  FLOAT left = 0, top = 0, width = 0, widthIncludingTrailingWhitespace = 0, height = 0;
  FLOAT layoutWidth = 0, layoutHeight = 0;
  UINT32 maxBidiReorderingDepth = 1, lineCount = 0;
};
struct DWRITE_HIT_TEST_METRICS {
  UINT32 textPosition = 0, length = 0;
  FLOAT left = 0, top = 0, width = 0, height = 0;
  UINT32 bidiLevel = 0;
  BOOL isText = 1, isTrimmed = 0;
};
// Design units; ascent and descent as the raster core pins them.
struct DWRITE_FONT_METRICS {
  UINT32 designUnitsPerEm = 0;
  UINT32 ascent = 0, descent = 0;
  Integer lineGap = 0;
  Integer underlinePosition = 0;
  UINT32 underlineThickness = 0;
  Integer strikethroughPosition = 0;
  UINT32 strikethroughThickness = 0;
};
struct DWRITE_GLYPH_OFFSET {
  FLOAT advanceOffset = 0, ascenderOffset = 0;
};

class IDWriteFontFace;

// Glyph ids are the shaper's (32 bits); advances may be changed in place by a
// renderer before it draws the run.
struct DWRITE_GLYPH_RUN {
  IDWriteFontFace* fontFace = nullptr;
  FLOAT fontEmSize = 0;
  UINT32 glyphCount = 0;
  const UINT32* glyphIndices = nullptr;
  FLOAT* glyphAdvances = nullptr;
  const DWRITE_GLYPH_OFFSET* glyphOffsets = nullptr;
  BOOL isSideways = 0;
  UINT32 bidiLevel = 0;
};
struct DWRITE_GLYPH_RUN_DESCRIPTION {
  const Char* localeName = nullptr;
  const Char* string = nullptr;
  UINT32 stringLength = 0;
  const Word* clusterMap = nullptr;
  UINT32 textPosition = 0;
};
// Offset positive below the baseline.
struct DWRITE_STRIKETHROUGH {
  FLOAT width = 0, thickness = 0, offset = 0;
  DWRITE_READING_DIRECTION readingDirection = DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
};
struct DWRITE_UNDERLINE {
  FLOAT width = 0, thickness = 0, offset = 0, runHeight = 0;
};

class IDWriteFontFace : public TInterfacedObject {
  VM_CLASS(IDWriteFontFace, TInterfacedObject)
 public:
  explicit IDWriteFontFace(Pointer ShaperFont) : FFont(ShaperFont) {}
  Pointer ShaperFont() const { return FFont; }

 private:
  Pointer FFont;
};

class IDWriteTypography : public TInterfacedObject {
  VM_CLASS(IDWriteTypography, TInterfacedObject)
 public:
  HRESULT AddFontFeature(DWRITE_FONT_FEATURE Feature);
  UINT32 GetFontFeatureCount() const { return UINT32(FFeatures.size()); }
  HRESULT GetFontFeature(UINT32 Index, DWRITE_FONT_FEATURE* Feature) const;
  // The features the shaper is given: tags of four letters or digits.
  const std::vector<TRasterFeature>& RasterFeatures() const;

 private:
  std::vector<DWRITE_FONT_FEATURE> FFeatures;
  mutable std::vector<TRasterFeature> FRaster;
  mutable bool FRasterMade = false;
};

class IDWriteLocalizedStrings : public TInterfacedObject {
  VM_CLASS(IDWriteLocalizedStrings, TInterfacedObject)
 public:
  void Add(const String& Locale, const String& Text) { FItems.push_back({Locale, Text}); }
  UINT32 GetCount() const { return UINT32(FItems.size()); }
  // Locale names compare without letter case.
  HRESULT FindLocaleName(const String& Locale, UINT32* Index, BOOL* Exists) const;
  HRESULT GetString(UINT32 Index, String& Text) const;

 private:
  std::vector<std::pair<String, String>> FItems;
};

class IDWriteFontCollection;

class IDWriteFont : public TInterfacedObject {
  VM_CLASS(IDWriteFont, TInterfacedObject)
 public:
  explicit IDWriteFont(IPtr<TRasterFont> Font) : FFont(std::move(Font)) {}
  void GetMetrics(DWRITE_FONT_METRICS* Metrics) const;
  TRasterFont* RasterFont() const { return FFont.get(); }

 private:
  IPtr<TRasterFont> FFont;
};

class IDWriteFontFamily : public TInterfacedObject {
  VM_CLASS(IDWriteFontFamily, TInterfacedObject)
 public:
  IDWriteFontFamily(IDWriteFontCollection* Collection, const String& Name) : FCollection(Collection), FName(Name) {}
  // The family's English name ("en-us").
  HRESULT GetFamilyNames(IPtr<IDWriteLocalizedStrings>& Names) const;
  HRESULT GetFirstMatchingFont(DWRITE_FONT_WEIGHT Weight, DWRITE_FONT_STRETCH Stretch, DWRITE_FONT_STYLE Style,
                               IPtr<IDWriteFont>& Font) const;

 private:
  IDWriteFontCollection* FCollection;
  String FName;
};

class IDWriteFontCollection : public TInterfacedObject {
  VM_CLASS(IDWriteFontCollection, TInterfacedObject)
 public:
  explicit IDWriteFontCollection(IPtr<TRasterFontSet> Set);
  UINT32 GetFontFamilyCount() const { return UINT32(FFamilies.size()); }
  HRESULT GetFontFamily(UINT32 Index, IPtr<IDWriteFontFamily>& Family);
  // Letter case ignored.
  HRESULT FindFamilyName(const String& Name, UINT32* Index, BOOL* Exists) const;
  TRasterFontSet* Set() const { return FSet.get(); }

 private:
  IPtr<TRasterFontSet> FSet;
  std::vector<String> FFamilies;
};

class IDWriteInlineObject : public TInterfacedObject {
  VM_CLASS(IDWriteInlineObject, TInterfacedObject)
};

class IDWriteTextFormat : public TInterfacedObject {
  VM_CLASS(IDWriteTextFormat, TInterfacedObject)
 public:
  IDWriteTextFormat(const String& Family, IDWriteFontCollection* Collection, DWRITE_FONT_WEIGHT Weight,
                    DWRITE_FONT_STYLE Style, DWRITE_FONT_STRETCH Stretch, FLOAT Size, const String& Locale);
  HRESULT GetFontCollection(IPtr<IDWriteFontCollection>& Collection) const;
  const String& GetFontFamilyName() const { return FFamily; }
  DWRITE_FONT_WEIGHT GetFontWeight() const { return FWeight; }
  DWRITE_FONT_STYLE GetFontStyle() const { return FStyle; }
  DWRITE_FONT_STRETCH GetFontStretch() const { return FStretch; }
  FLOAT GetFontSize() const { return FSize; }
  HRESULT SetWordWrapping(DWRITE_WORD_WRAPPING Wrapping);
  DWRITE_WORD_WRAPPING GetWordWrapping() const { return FWrapping; }
  // Uniform spacing puts the first baseline Baseline below the top.
  virtual HRESULT SetLineSpacing(DWRITE_LINE_SPACING_METHOD Method, FLOAT LineSpacing, FLOAT Baseline);
  HRESULT GetLineSpacing(DWRITE_LINE_SPACING_METHOD* Method, FLOAT* LineSpacing, FLOAT* Baseline) const;
  // The face a Latin text in this format is drawn with.
  HRESULT GetMatchingFont(IPtr<IDWriteFont>& Font) const;
  TRasterFont* RasterFont() const { return FFont.get(); }

 protected:
  // A layout's own format: the settings and the matched font of Format.
  struct TCopy {};
  IDWriteTextFormat(TCopy, const IDWriteTextFormat& Format);
  String FFamily;
  IPtr<IDWriteFontCollection> FCollection;
  DWRITE_FONT_WEIGHT FWeight;
  DWRITE_FONT_STYLE FStyle;
  DWRITE_FONT_STRETCH FStretch;
  FLOAT FSize;
  String FLocale;
  DWRITE_WORD_WRAPPING FWrapping = DWRITE_WORD_WRAPPING_WRAP;
  DWRITE_LINE_SPACING_METHOD FSpacingMethod = DWRITE_LINE_SPACING_METHOD_DEFAULT;
  FLOAT FLineSpacing = 0, FBaseline = 0;
  IPtr<TRasterFont> FFont;
};

class IDWriteTextRenderer;

// A text format with its text, box and per-range settings. Text that wraps is not
// offered: lines break only at line breaks.
class IDWriteTextLayout : public IDWriteTextFormat {
  VM_CLASS(IDWriteTextLayout, IDWriteTextFormat)
 public:
  IDWriteTextLayout(const Char* Text, UINT32 Length, const IDWriteTextFormat& Format, FLOAT MaxWidth,
                    FLOAT MaxHeight);
  ~IDWriteTextLayout() override;

  HRESULT SetMaxWidth(FLOAT MaxWidth);
  HRESULT SetLineSpacing(DWRITE_LINE_SPACING_METHOD Method, FLOAT LineSpacing, FLOAT Baseline) override;
  FLOAT GetMaxWidth() const { return FMaxWidth; }
  FLOAT GetMaxHeight() const { return FMaxHeight; }
  HRESULT SetReadingDirection(DWRITE_READING_DIRECTION Direction);
  HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT Alignment);
  DWRITE_TEXT_ALIGNMENT GetTextAlignment() const { return FAlignment; }
  HRESULT SetTrimming(const DWRITE_TRIMMING* Trimming, IDWriteInlineObject* Sign);
  // The whole text takes the typography (ranges other than the whole are not
  // offered).
  HRESULT SetTypography(IDWriteTypography* Typography, DWRITE_TEXT_RANGE Range);
  HRESULT SetStrikethrough(BOOL Value, DWRITE_TEXT_RANGE Range);
  HRESULT SetFontWeight(DWRITE_FONT_WEIGHT Weight, DWRITE_TEXT_RANGE Range);
  HRESULT SetFontStyle(DWRITE_FONT_STYLE Style, DWRITE_TEXT_RANGE Range);
  // A solid colour brush colours its range when the layout is drawn with a
  // target; any effect reaches a renderer with the runs of its range.
  HRESULT SetDrawingEffect(TInterfacedObject* Effect, DWRITE_TEXT_RANGE Range);
  HRESULT GetMetrics(DWRITE_TEXT_METRICS* Metrics) const;
  HRESULT HitTestTextRange(UINT32 TextPosition, UINT32 TextLength, FLOAT OriginX, FLOAT OriginY,
                           DWRITE_HIT_TEST_METRICS* Metrics, UINT32 MaxCount, UINT32* ActualCount) const;
  // The runs, one DrawGlyphRun each (and DrawStrikethrough after a struck one),
  // with the layout's top left at (OriginX, OriginY).
  HRESULT Draw(Pointer Context, IDWriteTextRenderer* Renderer, FLOAT OriginX, FLOAT OriginY);

  TRasterTextLayout* Raster() const { return FRaster.get(); }

 private:
  TInterfacedObject* EffectAt(Integer Position) const;
  struct TEffect {
    IPtr<TInterfacedObject> Effect;
    Integer Start, Length;
  };
  std::unique_ptr<TRasterTextLayout> FRaster;
  String FText;
  FLOAT FMaxWidth, FMaxHeight;
  DWRITE_TEXT_ALIGNMENT FAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
  std::vector<TEffect> FEffects;
};

// What a layout's Draw calls back; the drawing context is the caller's.
class IDWriteTextRenderer {
 public:
  virtual ~IDWriteTextRenderer() = default;
  virtual HRESULT IsPixelSnappingDisabled(Pointer Context, BOOL* Disabled) = 0;
  virtual HRESULT GetCurrentTransform(Pointer Context, D2D1_MATRIX_3X2_F* Transform) = 0;
  virtual HRESULT GetPixelsPerDip(Pointer Context, FLOAT* PixelsPerDip) = 0;
  virtual HRESULT DrawGlyphRun(Pointer Context, FLOAT BaselineOriginX, FLOAT BaselineOriginY,
                               DWRITE_MEASURING_MODE Mode, const DWRITE_GLYPH_RUN* GlyphRun,
                               const DWRITE_GLYPH_RUN_DESCRIPTION* Description, TInterfacedObject* Effect) = 0;
  virtual HRESULT DrawUnderline(Pointer Context, FLOAT BaselineOriginX, FLOAT BaselineOriginY,
                                const DWRITE_UNDERLINE* Underline, TInterfacedObject* Effect) = 0;
  virtual HRESULT DrawStrikethrough(Pointer Context, FLOAT BaselineOriginX, FLOAT BaselineOriginY,
                                    const DWRITE_STRIKETHROUGH* Strikethrough, TInterfacedObject* Effect) = 0;
  virtual HRESULT DrawInlineObject(Pointer Context, FLOAT OriginX, FLOAT OriginY, IDWriteInlineObject* Object,
                                   BOOL IsSideways, BOOL IsRightToLeft, TInterfacedObject* Effect) = 0;
};

class IDWriteFactory : public TInterfacedObject {
  VM_CLASS(IDWriteFactory, TInterfacedObject)
 public:
  // E_INVALIDARG for a size that is not a positive finite number.
  HRESULT CreateTextFormat(const String& Family, IDWriteFontCollection* Collection, DWRITE_FONT_WEIGHT Weight,
                           DWRITE_FONT_STYLE Style, DWRITE_FONT_STRETCH Stretch, FLOAT Size, const String& Locale,
                           IPtr<IDWriteTextFormat>& Format);
  // E_INVALIDARG for a negative or not finite box.
  HRESULT CreateTextLayout(const Char* Text, UINT32 Length, IDWriteTextFormat* Format, FLOAT MaxWidth,
                           FLOAT MaxHeight, IPtr<IDWriteTextLayout>& Layout);
  HRESULT CreateTypography(IPtr<IDWriteTypography>& Typography);
  HRESULT CreateEllipsisTrimmingSign(IDWriteTextFormat* Format, IPtr<IDWriteInlineObject>& Sign);
  // The installed fonts; the collection is made once.
  HRESULT GetSystemFontCollection(IPtr<IDWriteFontCollection>& Collection, BOOL CheckForUpdates = 0);
  // A collection of fonts held in memory (the loaders' part); Families gets the
  // family names of each font, none for a font that was refused.
  HRESULT CreateCustomFontCollection(const std::vector<const TBytes*>& Fonts, IPtr<IDWriteFontCollection>& Collection,
                                     std::vector<std::vector<String>>* Families = nullptr);

 private:
  IPtr<IDWriteFontCollection> FSystem;
};

// The shared kind answers one process-wide object.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE Type, IPtr<IDWriteFactory>& Factory);
// Lets go of the shared factory (the back end's shut-down).
void ReleaseDWriteFactory();

// The tag of a four-character text, first character in the lowest byte.
constexpr UINT32 DWriteMakeTag(Char A, Char B, Char C, Char D) {
  return UINT32(A) + UINT32(B) * 256 + UINT32(C) * 65536 + UINT32(D) * 16777216;
}
