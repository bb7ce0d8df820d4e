// kern, GPOS and GSUB: parsed when the font loads for shaping, and still saved
// as the bytes they were read from. A font loaded with ConversionOnly keeps only
// the bytes.
#pragma once

#include <memory>

#include "fonts/otffont.h"
#include "fonts/otflookups.h"

class THtIdObjectDictionary;
class THtObjectList;
struct THtLayout;

// ---- the feature dictionary ------------------------------------------------------

class TFeatureDictionaryRec : public TObject {
  VM_CLASS(TFeatureDictionaryRec, TObject)
 public:
  TFeatureDictionaryRec(Cardinal ATag, Integer AIndex) : Tag(ATag), Index(AIndex) {}
  Cardinal Tag;   // packed big-endian
  Integer Index;  // feature number
};

// Tag to feature number, process-wide; nil until the first GPOS or GSUB load.
extern THtIdObjectDictionary* FeatureDictionary;
void BuildFeatureDictionary();
void FreeFeatureDictionary();
// The feature number of a packed tag; 119 for a tag not in the list.
Integer FeatureNumber(Cardinal Tag);

// ---- kern -----------------------------------------------------------------------

struct TKernTableRec {
  Word version = 0, length = 0, coverage = 0;
};

struct TKernHeader {
  Word version = 0;
  Word nTables = 0;
  std::vector<TKernTableRec> Tables;
};

struct TKerningPairRec {
  Cardinal key = 0;  // left glyph << 16 | right glyph
  SmallInt value = 0;
};

struct TKernSubtable0Header {
  Word nPairs = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
  std::vector<TKerningPairRec> Pairs;
};

class TOTFKerningTable : public TOTFUnknownTable {
  VM_CLASS(TOTFKerningTable, TOTFUnknownTable)
 public:
  using TOTFUnknownTable::TOTFUnknownTable;
  TKernHeader Header;
  std::vector<TKernSubtable0Header> Subtables;

  // Sets the XOffset of each glyph that follows a kerned pair's left glyph to the
  // pair's value, from the first subtable that holds the pair.
  void Apply(THtLayout& Layout) const;

 protected:
  void ReadData(TOTFReader& R) override;
};

// ---- GPOS and GSUB ----------------------------------------------------------------

struct TOTFLang {
  Cardinal Tag = 0;  // 0 for the default language system
  Word RequiredFeatureIndex = 0xFFFF;
  std::vector<Word> FeatureIndexes;
};

class TOTFScript : public TObject {
  VM_CLASS(TOTFScript, TObject)
 public:
  Cardinal Tag = 0;
  // The default language system, when there is one, comes last.
  std::vector<TOTFLang> Langs;
};

struct TFeatureTableHeader {
  Word FeatureParams = 0;
  Word LookupCount = 0;
  Cardinal Tag = 0;
  Byte Feature = 119;
  std::vector<Word> LookupIndexes;
};

struct TLookupTableHeader {
  Word LookupType = 0;
  Word LookupFlag = 0;
  Word SubTableCount = 0;
  std::vector<Word> SubtableOffsets;
  Word MarkFilteringSet = 0;
};

class TLookupTable : public TObject {
  VM_CLASS(TLookupTable, TObject)
 public:
  TLookupTable();
  ~TLookupTable() override;
  TLookupTableHeader Header;
  std::unique_ptr<THtObjectList> Subtables;  // owning, of TLookupSubtable
  Integer SubtableCount() const;
  TLookupSubtable* Subtable(Integer Index) const;
};

class TOTFGPOSTable : public TOTFUnknownTable {
  VM_CLASS(TOTFGPOSTable, TOTFUnknownTable)
 public:
  explicit TOTFGPOSTable(TOTFFont* AFont);
  ~TOTFGPOSTable() override;

  Word MajorVersion = 0, MinorVersion = 0;
  Word ScriptListOffset = 0, FeatureListOffset = 0, LookupListOffset = 0;
  std::unique_ptr<THtIdObjectDictionary> Scripts;  // packed tag -> TOTFScript, owning
  std::vector<TFeatureTableHeader> Features;
  std::unique_ptr<THtObjectList> Lookups;  // owning, of TLookupTable

  Integer LookupCount() const;
  // The lookup at Index; an index beyond the list raises the list's index error.
  TLookupTable* Lookup(Integer Index) const;
  // The script of a packed tag; nil when the table has none.
  TOTFScript* FindScript(Cardinal Tag) const;
  // Whether the language system the passes use for the script (DFLT's when the
  // table lacks the script) lists a feature of the packed tag.
  bool HasFeature(Cardinal ScriptTag, Cardinal FeatureTag) const;
  // The lookups (valid indexes, in order) of the features of that tag in the
  // same language system.
  std::vector<Word> FeatureLookups(Cardinal ScriptTag, Cardinal FeatureTag) const;

  // The subtable class of a lookup type; nil for types shaping does not apply.
  virtual TLookupSubtableClass LookupSubtableClass(Word LookupType) const;
  // Positions the run: per glyph, each lookup by the first of its subtables that applies.
  void Apply(THtLayout& Layout);

 protected:
  void ReadData(TOTFReader& R) override;
  virtual void LoadLookups(const TOTFReader& Table);
  void Walk(THtLayout& Layout, bool Substitution);

 private:
  // The language system the passes use for the script: DFLT's when the table
  // lacks the script; nil when there is none.
  const TOTFLang* PassLang(Cardinal ScriptTag) const;
  void LoadScripts(const TOTFReader& Table);
  void LoadFeatures(const TOTFReader& Table);
};

class TOTFGSUBTable : public TOTFGPOSTable {
  VM_CLASS(TOTFGSUBTable, TOTFGPOSTable)
 public:
  using TOTFGPOSTable::TOTFGPOSTable;
  TLookupSubtableClass LookupSubtableClass(Word LookupType) const override;
  // Substitutes the run: per glyph, every subtable of every enabled feature.
  void Apply(THtLayout& Layout);
};
