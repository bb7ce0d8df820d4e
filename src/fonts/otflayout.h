// A shaped glyph run: the record TOTFFont::Layout fills and TOTFFont::Shape
// shapes (substitution, advances, kerning, positioning), and what it gives back:
// its width, its outlines added to a path, and the run as a small SVG document.
#pragma once

#include <array>
#include <vector>

#include "rtl/types.h"

class TOTFFont;
class THtCustomPath;
class THtPath;

enum THtLayoutFlags : uint8_t { lfRightToLeft, lfKern, lfGSUB, lfGPOS };
using THtLayoutFlagSet = TSet<THtLayoutFlags, 8>;

// Options of a run. Shaping reads only loItalic, which enables "ital".
enum THtLayoutOption : uint8_t { loReserved, loItalic };
using THtLayoutOptions = TSet<THtLayoutOption, 8>;

// Feature numbers 0..119 (positions in FeatureTags), 15 bytes.
class THtFeatureSet {
 public:
  bool Contains(Integer N) const { return N >= 0 && N < 120 && (FBits[N >> 3] >> (N & 7) & 1); }
  void Include(Integer N) {
    if (N >= 0 && N < 120) FBits[N >> 3] = Byte(FBits[N >> 3] | 1 << (N & 7));
  }
  void Exclude(Integer N) {
    if (N >= 0 && N < 120) FBits[N >> 3] = Byte(FBits[N >> 3] & ~(1 << (N & 7)));
  }
  friend bool operator==(const THtFeatureSet&, const THtFeatureSet&) = default;

 private:
  std::array<Byte, 15> FBits = {};
};

// Feature numbers the shaping rules name.
constexpr Integer ftFina = 30, ftInit = 43, ftIsol = 44, ftItal = 45, ftLtra = 57, ftMedi = 61, ftRtla = 89,
                  ftOther = 119;

// The features TOTFFont::Layout enables.
const THtFeatureSet& DefaultFeatures();

struct THtLayoutGlyph {
  Cardinal Char = 0;    // the code unit that made the glyph (a ligature's first)
  Word GlyphIndex = 0;
  SmallInt XOffset = 0;  // font units; moves this glyph and the ones after it
  SmallInt YOffset = 0;  // font units; positive moves down
  SmallInt Advance = 0;  // font units
};

struct THtLayout {
  TOTFFont* Font = nullptr;  // not owned
  Single Size = 0;
  Single LetterSpacing = 0;
  std::vector<THtLayoutGlyph> Glyphs;  // logical order, also right to left
  THtLayoutFlagSet Flags;
  Cardinal StylisticSets = 0;  // bit N-1: ssNN
  THtFeatureSet Features;
  THtLayoutOptions Options;

  // Glyph access for the lookup passes. While the substitution pass runs, the
  // array holds a hole right before the glyph being worked on, so that a ligature
  // removes its components without moving the rest of a long run; outside it the
  // two are Glyphs.size() and Glyphs[I].
  size_t GlyphCount() const { return Glyphs.size() - FHole; }
  THtLayoutGlyph& Glyph(size_t I) { return Glyphs[I < FHoleAt ? I : I + FHole]; }
  const THtLayoutGlyph& Glyph(size_t I) const { return Glyphs[I < FHoleAt ? I : I + FHole]; }
  // Removes Count glyphs from position At, which lies at or after the hole.
  void RemoveGlyphs(size_t At, size_t Count);
  // Moves the hole to just before position At (at or after where it is).
  void MoveHoleTo(size_t At);
  // Closes the hole: Glyphs holds the run again.
  void CloseHole();

  bool IsRightToLeft() const { return Flags.Contains(lfRightToLeft); }
  void SetRightToLeft(bool Value) {
    if (Value)
      Flags.Include(lfRightToLeft);
    else
      Flags.Exclude(lfRightToLeft);
  }
  bool UseKern() const { return Flags.Contains(lfKern); }
  bool UseGSUB() const { return Flags.Contains(lfGSUB); }
  bool UseGPOS() const { return Flags.Contains(lfGPOS); }

  // Output units: Size / units per em x the sum of offsets and advances, plus
  // the letter spacing between glyphs.
  Single Width() const;
  Single Ascent() const;
  Single Descent() const;
  // Adds the run's outlines (nonzero winding) to the path without clearing it;
  // the ascender line lies at y = 0. Glyphs the glyph table lacks draw nothing.
  void GetPath(THtPath& Path) const;
  // "<svg width=.. height=.. " svgAttributes "><path fill-rule="nonzero" "
  // pathAttributes " d=".."/></svg>".
  String AsSVG(const String& SvgAttributes, const String& PathAttributes) const;

 private:
  size_t FHoleAt = 0;  // logical position of the first glyph after the hole
  size_t FHole = 0;    // glyph slots in the hole
};
