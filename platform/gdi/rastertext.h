// The text layer of the raster core over Pango, HarfBuzz, FreeType and fontconfig.
//
// Text comes in as UTF-16 and positions count UTF-16 units from 0; unpaired
// surrogates become U+FFFD and NUL a zero-width joiner, so every position maps to
// a character boundary of the shaped text. Glyph positions are not rounded and
// metrics are not hinted, so widths are the sums of the fonts' advances whatever
// the device scale.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "gdi/raster.h"

// The face metrics text layout reads, in font units. One source is pinned: the
// OS/2 Windows ascent and descent (the typographic ones when the font sets
// USE_TYPO_METRICS), hhea's when there is no OS/2 table; the underline from
// post, the strike-out from OS/2. Missing values are synthesised from the em.
struct TRasterFaceMetrics {
  Integer UnitsPerEm = 1000;
  Integer Ascent = 0, Descent = 0, LineGap = 0;
  Integer UnderlinePosition = 0, UnderlineThickness = 0;  // position negative below the baseline
  Integer StrikeoutPosition = 0, StrikeoutThickness = 0;  // position positive above the baseline
};

// A set of faces to match in: the installed fonts, or fonts added from memory
// in front of the installed ones (private to the set; nothing is installed or
// written to disk).
class TRasterFontSet : public TInterfacedObject {
  VM_CLASS(TRasterFontSet, TInterfacedObject)
 public:
  ~TRasterFontSet() override;
  // The installed fonts (one set for the process).
  static TRasterFontSet* System();
  // Fonts from memory, matched before the installed ones, which still serve
  // characters the added fonts lack. Fonts FreeType or HarfBuzz cannot read are
  // refused (left out). Families receives the family names each accepted font
  // gives (one list per font, empty for a refused one).
  static IPtr<TRasterFontSet> CreatePrivate(const std::vector<const TBytes*>& Fonts,
                                            std::vector<std::vector<String>>* Families = nullptr);
  // English names of the families (of the added fonts only, for a private set);
  // the installed set adds the metric-compatible families fontconfig stands in
  // for (Arial, Times New Roman, Courier New) when their stand-ins are there.
  void Families(std::vector<String>& List) const;
  // Whether a family of that name (letter case ignored) is in the set, in the
  // sense of Families.
  bool HasFamily(const String& Family) const;

  Pointer FontMap() const { return FFontMap; }
  // The shaping context for a base direction.
  Pointer Context(bool RTL) const { return RTL ? FContextRTL : FContextLTR; }

 private:
  TRasterFontSet() = default;
  void Open(Pointer Config);
  struct TFile;
  Pointer FConfig = nullptr;
  Pointer FFontMap = nullptr;
  Pointer FContextLTR = nullptr, FContextRTL = nullptr;
  std::vector<std::unique_ptr<TFile>> FFiles;
  std::vector<String> FOwnFamilies;
  bool FSystem = false;
};

// A font request matched in a set: family, weight (100 .. 900), stretch (1 .. 9,
// 5 normal), slant and em size in user units.
struct TRasterFontRequest {
  String Family;
  Integer Weight = 400;
  Integer Stretch = 5;
  bool Italic = false;
  double Size = 16;
};

struct TRasterGlyphRun;

// What the shaping may do across a join of two characters: nothing (the parts'
// widths add up), adjust the pair by the two characters' own kerning (as the
// two alone get it), or anything that needs the text around them shaped.
enum TRasterTextJoin : uint8_t { rtjApart, rtjPair, rtjShaped };

class TRasterFont : public TInterfacedObject {
  VM_CLASS(TRasterFont, TInterfacedObject)
 public:
  // Sizes are kept between 1/64 and 16384 units (the shaper counts in 32-bit
  // fixed point); a family of no letters matches the set's default.
  TRasterFont(TRasterFontSet* Set, const TRasterFontRequest& Request);
  ~TRasterFont() override;
  const TRasterFontRequest& Request() const { return FRequest; }
  TRasterFontSet* Set() const { return FSet.get(); }
  Pointer Description() const { return FDescription; }
  // The face a Latin text in this font is drawn with.
  TRasterFaceMetrics Metrics() const;
  String FaceFamily() const;
  // The file the face comes from (a private font's is an anonymous file's name).
  String FaceFile() const;
  // Shapes Text in that face alone, no other font standing in: glyph 0 where the
  // face has no glyph for a character. Glyphs in visual order (right to left with
  // RTL, else as the text's script runs), advances in the font's units (its em size).
  void ShapeInFace(const Char* Text, Integer Length, bool RTL, TRasterGlyphRun& Run) const;
  // Run's glyphs become glyphs of that face: its font set, and advances the
  // glyphs' own where Run has none. False when the face cannot be had.
  bool UseFace(TRasterGlyphRun& Run) const;
  // How text ending in A and text starting with B, side by side in this face,
  // shape against their parts apart (see TRasterTextJoin), for text without a
  // fraction slash (U+2044, around which fractions are shaped). Only printable
  // ASCII is judged (rtjShaped for anything else); the face is read once.
  TRasterTextJoin TextJoin(Char A, Char B) const;
  // The Advance of a layout of Text in this font with no feature settings of
  // its own, for printable ASCII that this face draws itself (false for other
  // text): added up from each character's width alone and each pair's kerning
  // (both measured once, kerning once per face where one value makes it) where
  // the face's lookups move the glyphs only by themselves and by the next
  // glyph, a ligature among them shaped with the characters around it and no
  // context rule starting among them; else shaped as the one item a layout
  // makes of it, without the layout.
  bool WordAdvance(const Char* Text, Integer Length, double& Width) const;

 private:
  struct TJoins;
  struct TWords;
  Pointer Face() const;
  // What the face's lookups say of its printable ASCII (nullptr where it has to
  // be shaped in context: configured features, no face); read once.
  const TJoins* Joins() const;
  // The kerning in font units of A then B in text of a script (0 Latin, 1 common)
  // as WordAdvance adds it up, A in TJoins::OneValue; false where the
  // pair is not shaped a glyph each or the face's values depend on its size.
  bool UnitKern(Integer Script, Char A, Char B, int32_t& Units) const;
  IPtr<TRasterFontSet> FSet;
  TRasterFontRequest FRequest;
  Pointer FDescription = nullptr;
  mutable Pointer FFace = nullptr;
  mutable bool FJoinsRead = false;
  mutable const TJoins* FJoins = nullptr;  // the face's, which it keeps
  // The glyph widths WordAdvance adds up (made when first asked).
  mutable std::unique_ptr<TWords> FWords;
};

// An OpenType feature setting: a tag of four letters and its value.
struct TRasterFeature {
  char Tag[4];
  Cardinal Value;
};

// One shaped run of a laid-out line, in visual order; what a glyph-run renderer
// draws. Advances may be changed before drawing it.
struct TRasterGlyphRun {
  Pointer Font = nullptr;  // the shaper's font
  double EmSize = 0;
  std::vector<Cardinal> Glyphs;
  std::vector<double> Advances;
  std::vector<TRasterPoint> Offsets;
  Integer TextPosition = 0, TextLength = 0;  // UTF-16 units
  // The characters the run draws and, for each glyph, the offset in Text of its
  // cluster's first unit (both empty when unknown): a PDF keeps them as the
  // glyphs' text, so that a ligature reads back as its letters.
  String Text;
  std::vector<Integer> Clusters;
  Integer BidiLevel = 0;
  double X = 0, Baseline = 0;  // left end and baseline, in layout coordinates
  bool Strikethrough = false;
  double StrikeOffset = 0, StrikeThickness = 0;  // offset negative above the baseline
  bool HasColor = false;
  TRasterColor Color;
  double Width() const;
};

// Text shaped in a font: one paragraph per line break, no wrapping. The layout's
// origin is its top left; its first baseline lies FirstBaseline below it (the
// font's own ascent until set).
class TRasterTextLayout {
 public:
  TRasterTextLayout(TRasterFont* Font, const Char* Text, Integer Length);
  ~TRasterTextLayout();
  // Another text for the same layout (one object measures many texts); ranges
  // set before stay at their offsets.
  void SetText(const Char* Text, Integer Length);
  TRasterTextLayout(const TRasterTextLayout&) = delete;
  TRasterTextLayout& operator=(const TRasterTextLayout&) = delete;

  Integer Length() const { return Integer(FIndex.size()) - 1; }
  TRasterFont* Font() const { return FFont.get(); }
  // Layouts made in the process so far (each is shaped when first measured or drawn).
  static Int64 Made();
  // Right-to-left base direction: lines are aligned to the right end of MaxWidth.
  void SetRTL(bool Value);
  bool RTL() const { return FRTL; }
  void SetFeatures(const std::vector<TRasterFeature>& Features);
  // The box width for alignment, justification and the ellipsis; infinite for none.
  void SetMaxWidth(double Width);
  double MaxWidth() const { return FMaxWidth; }
  // Lines wider than MaxWidth end in an ellipsis.
  void SetEllipsis(bool Value);
  // Lines narrower than MaxWidth are stretched to it at their spaces.
  void SetJustify(bool Value);
  void SetFirstBaseline(double Y);
  // Ranges in UTF-16 units, clipped to the text.
  void SetColor(Integer Start, Integer Count, const TRasterColor& Color);
  void SetWeight(Integer Start, Integer Count, Integer Weight);
  void SetItalic(Integer Start, Integer Count, bool Italic);
  void SetStrikethrough(Integer Start, Integer Count, bool Value);

  // Width of the widest line, trailing white space included (or not).
  double Width(bool TrailingSpace = true) const;
  // Width(true) of a text on one line, from its shaped runs without laying out
  // lines; Width(true) itself for anything else.
  double Advance() const;
  double Height() const;
  Integer LineCount() const;
  // The boxes of a range, one per visual piece of each line (layout coordinates).
  std::vector<TRasterRect> RangeRects(Integer Start, Integer Count) const;
  // Draws at (X, Y) (the layout's top left) in Paint; ranges of their own colour
  // keep it.
  void Draw(TRasterContext& C, double X, double Y, const TRasterPaint& Paint) const;
  // The shaped runs line by line, in visual order.
  void Runs(const std::function<void(TRasterGlyphRun&)>& Fn) const;

 private:
  void Changed();
  // UTF-8 offsets of a range of UTF-16 units, clipped, whole characters.
  void ByteRange(Integer Start, Integer Count, int& B0, int& B1) const;
  void AddAttribute(Pointer Attr, Integer Start, Integer Count);
  Pointer Attrs();
  double XOffset(Pointer Line) const;
  double YOffset() const;
  IPtr<TRasterFont> FFont;
  Pointer FLayout = nullptr;
  Pointer FAttrs = nullptr;
  std::vector<Integer> FIndex;  // UTF-8 offset of every UTF-16 unit, and the end
  bool FRTL = false, FJustify = false, FEllipsis = false, FHasFeatures = false;
  double FMaxWidth = HUGE_VAL;
  double FFirstBaseline = NAN;
};

// Draws a run (perhaps with changed advances) with its left end at (X, Baseline).
void DrawGlyphRun(TRasterContext& C, const TRasterGlyphRun& Run, double X, double Baseline,
                  const TRasterPaint& Paint);

// Counts a font map (a PangoFontMap) until it is finalized; the text layer's
// own maps and the GUI toolkit's are counted so.
void TrackRasterFontMap(Pointer FontMap);
// Releases the text layer's process-wide objects (before the font caches go);
// true when no counted font map is left.
bool ReleaseRasterText();
