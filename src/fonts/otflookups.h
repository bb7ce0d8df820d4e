// The lookup subtables of GSUB and GPOS that shaping applies: one class per
// supported lookup type, each reading its own format when the font loads and
// applying itself to a shaped run at one glyph position. Also the records they
// share: coverage tables, value records, anchors and chained-context rules.
//
// Everything here is read from untrusted bytes. Offsets that leave the table
// read as absent, counts are clipped to what the bytes hold, and an array that
// a damaged font makes shorter than its coverage is no match where it is short.
#pragma once

#include <vector>

#include "fonts/otfbytes.h"
#include "rtl/object.h"

struct THtLayout;
struct THtLayoutGlyph;
class TOTFGPOSTable;
class TLookupSubtable;

// A reader over the bytes from Offset to the end of Base: empty when the offset
// lies outside them.
TOTFReader OTFSubReader(const TOTFReader& Base, size_t Offset);

// ReadWords: Count big-endian words into Arr (clipped to the bytes left; a count
// of 0 or less leaves Arr as it was). ReadCountedWords: a count, then the words.
void ReadWords(TOTFReader& R, std::vector<Word>& Arr, Integer Count);
void ReadCountedWords(TOTFReader& R, std::vector<Word>& Arr);

// A hostile table can point many records at the same bytes and so make a load
// read them over and over. While an allowance is alive (one per table load) the
// loaders take from it before they allocate, and read nothing once it is spent.
class TOTFLoadAllowance {
 public:
  explicit TOTFLoadAllowance(size_t Items);
  ~TOTFLoadAllowance();
  TOTFLoadAllowance(const TOTFLoadAllowance&) = delete;
  TOTFLoadAllowance& operator=(const TOTFLoadAllowance&) = delete;

 private:
  size_t FSaved;
  bool FWasActive;
};
// False when the running allowance cannot pay for Items; true outside a load.
bool OTFCharge(size_t Items);

class TCoverageTable {
 public:
  Word Format = 0;
  // Glyphs covered: the stored count for format 1, the expanded total for format 2.
  Integer GlyphCount = 0;

  // Reads at R's position; a format other than 1 or 2 raises EHtFontException.
  // Format 2 ranges that do not ascend past the glyphs before them are dropped,
  // so the list stays sorted and never holds more than 65,536 glyphs.
  void LoadFromStream(TOTFReader& R);
  // The glyph's position in the (expanded) list, or -1.
  Integer IndexOf(Word Glyph) const {
    if (Glyph < FMin || Glyph > FMax || !(FDigest >> (Glyph & 63) & 1)) return -1;
    return Find(Glyph);
  }

 private:
  struct TRange {
    Word Start, End;
    Integer First;  // coverage index of Start
  };
  std::vector<Word> FGlyphs;    // format 1
  std::vector<TRange> FRanges;  // format 2, kept as ranges: expanding them costs memory a hostile font controls
  Word FMin = 0xFFFF, FMax = 0;
  uint64_t FDigest = 0;  // bit (glyph mod 64) of every covered glyph: most glyphs are turned away here
  Integer Find(Word Glyph) const;
  void Note(Word First, Word Last);
};

// The eight slots of a value record: x placement, y placement, x advance, y
// advance, then four device-table offsets.
struct TKerningValueRecord {
  Word ValueFormat = 0;
  SmallInt Values[8] = {};

  void LoadFromStream(TOTFReader& R, Word AValueFormat);
  // Adds x placement to XOffset and x advance to Advance. OpenType y placements
  // point up and YOffset points down, so the y placement is subtracted.
  void ApplyTo(THtLayoutGlyph& Glyph) const;
};

struct TGlyphAnchor {
  Word AnchorFormat = 0;
  SmallInt X = 0, Y = 0;
  Word ContourPoint = 0;          // format 2
  Word XDevice = 0, YDevice = 0;  // format 3

  void LoadFromStream(TOTFReader& R);
};

// Metaclass of the subtable family: the virtual constructor takes the owner.
class TLookupSubtableMeta : public TClass {
 public:
  using TClass::TClass;
  virtual TLookupSubtable* Create(TOTFGPOSTable* AOwner) const;
  template <class T>
  struct Impl;
};
using TLookupSubtableClass = const TLookupSubtableMeta*;

class TLookupSubtable : public TObject {
  VM_CLASS(TLookupSubtable, TObject, TLookupSubtableMeta)
 public:
  explicit TLookupSubtable(TOTFGPOSTable* AOwner) : Owner(AOwner) {}
  TOTFGPOSTable* Owner;  // the table whose lookup list holds this subtable; not owned

  // True when the subtable matched at Position and changed the run. A position
  // outside the run is no match.
  virtual bool Apply(THtLayout& Layout, Integer Position) = 0;
  // Reads the subtable; R's position 0 is the subtable's start.
  virtual void LoadFromStream(TOTFReader& R) = 0;
};

template <class T>
struct TLookupSubtableMeta::Impl : TClassImpl<T, TLookupSubtableMeta> {
  using TClassImpl<T, TLookupSubtableMeta>::TClassImpl;
  TLookupSubtable* Create(TOTFGPOSTable* AOwner) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AOwner);
    else
      return TLookupSubtableMeta::Create(AOwner);
  }
};

// ---- GPOS ---------------------------------------------------------------------

struct TSinglePosLookupHeader {
  Word Format = 0;
  Word CoverageOffset = 0;
  Word ValueFormat = 0;
  std::vector<TKerningValueRecord> ValueRecords;
  TCoverageTable Coverage;
};

class TSingleAdjustmentTable : public TLookupSubtable {
  VM_CLASS(TSingleAdjustmentTable, TLookupSubtable)
 public:
  using TLookupSubtable::TLookupSubtable;
  TSinglePosLookupHeader Header;
  bool Apply(THtLayout& Layout, Integer Position) override;
  // A format other than 1 or 2 raises EHtFontException.
  void LoadFromStream(TOTFReader& R) override;
};

struct TKerningPairValueRecord {
  Word SecondGlyph = 0;
  TKerningValueRecord Value1, Value2;
};

// A glyph class definition: glyphs not listed are class 0.
class TClassDefTable {
 public:
  // Reads format 1 (a start glyph and a class per glyph) or 2 (ranges of one
  // class); any other format defines no class.
  void LoadFromStream(TOTFReader& R);
  Word ClassOf(Word Glyph) const;

 private:
  struct TRange {
    Word Start, End, Class;
  };
  std::vector<TRange> FRanges;  // ascending, not overlapping
};

struct TDoublePosLookupHeader {
  Word Format = 0;
  Word CoverageOffset = 0;
  Word ValueFormat1 = 0, ValueFormat2 = 0;
  // Format 2: pairs by the classes of their glyphs.
  Word ClassDef1Offset = 0, ClassDef2Offset = 0, Class1Count = 0, Class2Count = 0;
  std::vector<std::vector<TKerningPairValueRecord>> PairSets;
  TClassDefTable ClassDef1, ClassDef2;
  // ClassValues[class1 * Class2Count + class2]: value record 1 and 2.
  std::vector<TKerningPairValueRecord> ClassValues;
  TCoverageTable Coverage;
};

class TDoubleAdjustmentTable : public TLookupSubtable {
  VM_CLASS(TDoubleAdjustmentTable, TLookupSubtable)
 public:
  using TLookupSubtable::TLookupSubtable;
  TDoublePosLookupHeader Header;
  bool Apply(THtLayout& Layout, Integer Position) override;
  void LoadFromStream(TOTFReader& R) override;
};

struct TMarkRecord {
  Word MarkClass = 0;
  TGlyphAnchor Anchor;
  bool HasAnchor = false;  // false for offset 0 or one outside the table: no match
};

struct TMarktoBaseLookupHeader {
  Word Format = 0;
  Word MarkCoverageOffset = 0, BaseCoverageOffset = 0;
  Word MarkClassCount = 0;
  Word MarkArrayOffset = 0, BaseArrayOffset = 0;
  TCoverageTable BaseCoverage, MarkCoverage;
  std::vector<TMarkRecord> MarkRecords;
  // BaseAnchors[base * MarkClassCount + class]; a missing anchor (offset 0 or
  // outside the table) is no match.
  std::vector<TGlyphAnchor> BaseAnchors;
  std::vector<bool> BaseAnchorPresent;
  Integer BaseCount = 0;
};

class TMarktoBaseAdjustmentTable : public TLookupSubtable {
  VM_CLASS(TMarktoBaseAdjustmentTable, TLookupSubtable)
 public:
  using TLookupSubtable::TLookupSubtable;
  TMarktoBaseLookupHeader Header;
  // The mark after a base glyph is placed with its anchor on the base's anchor
  // of its class; the glyphs after the mark stay where they were.
  bool Apply(THtLayout& Layout, Integer Position) override;
  void LoadFromStream(TOTFReader& R) override;
};

// ---- GSUB ---------------------------------------------------------------------

class TSingleSubLookupTable : public TLookupSubtable {
  VM_CLASS(TSingleSubLookupTable, TLookupSubtable)
 public:
  using TLookupSubtable::TLookupSubtable;
  Word Format = 0;
  Word CoverageOffset = 0;
  SmallInt DeltaGlyphIndex = 0;     // format 1
  std::vector<Word> Substitutes;    // other formats
  TCoverageTable Coverage;
  bool Apply(THtLayout& Layout, Integer Position) override;
  void LoadFromStream(TOTFReader& R) override;
};

struct TAlternateSubHeader {
  Word Format = 0;
  Word CoverageOffset = 0;
  Word SetCount = 0;
  std::vector<std::vector<Word>> AlternateSets;
  TCoverageTable Coverage;
};

class TAlternateSubAdjustmentTable : public TLookupSubtable {
  VM_CLASS(TAlternateSubAdjustmentTable, TLookupSubtable)
 public:
  using TLookupSubtable::TLookupSubtable;
  TAlternateSubHeader Header;
  bool Apply(THtLayout& Layout, Integer Position) override;
  void LoadFromStream(TOTFReader& R) override;
};

struct TLigature {
  Word LigatureGlyph = 0;
  std::vector<Word> Components;  // after the first
};
using TLigatureSet = std::vector<TLigature>;

struct TLigatureSubHeader {
  Word Format = 0;
  Word CoverageOffset = 0;
  Word SetCount = 0;
  std::vector<TLigatureSet> LigatureSets;
  TCoverageTable Coverage;
};

class TLigatureSubAdjustmentTable : public TLookupSubtable {
  VM_CLASS(TLigatureSubAdjustmentTable, TLookupSubtable)
 public:
  using TLookupSubtable::TLookupSubtable;
  TLigatureSubHeader Header;
  bool Apply(THtLayout& Layout, Integer Position) override;
  void LoadFromStream(TOTFReader& R) override;
};

struct TSequenceLookupRecord {
  Word SequenceIndex = 0;
  Word LookupListIndex = 0;
};

struct TChainedSeqRule {
  std::vector<Word> Backtrack;
  std::vector<Word> Input;  // after the first
  std::vector<Word> Lookahead;
  std::vector<TSequenceLookupRecord> Records;
};

struct TChainedSub61Header {
  Word CoverageOffset = 0;
  std::vector<std::vector<TChainedSeqRule>> RuleSets;
  TCoverageTable Coverage;
};

struct TChainedSub63Header {
  std::vector<TCoverageTable> Backtrack, Input, Lookahead;
  std::vector<TSequenceLookupRecord> Records;
};

class TChainedSubTable : public TLookupSubtable {
  VM_CLASS(TChainedSubTable, TLookupSubtable)
 public:
  using TLookupSubtable::TLookupSubtable;
  Word Format = 0;
  TChainedSub61Header Header61;
  TChainedSub63Header Header63;
  // Applies the records' lookups; a record naming a lookup beyond the owner's
  // list raises the list's index error. Nested lookups stop 16 levels deep.
  bool Apply(THtLayout& Layout, Integer Position) override;
  void LoadFromStream(TOTFReader& R) override;

 private:
  void ApplyRecords(THtLayout& Layout, Integer Position, const std::vector<TSequenceLookupRecord>& Records);
};
