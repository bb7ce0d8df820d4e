// cmap: character-to-glyph maps, one subtable object per encoding record.
#pragma once

#include "fonts/otffont.h"

class THtCMap;

// One cmap subtable. Load reads it at the reader's position (the start of the
// subtable); Save appends its file form.
class TCMAPFormatTable : public TObject {
  VM_CLASS(TCMAPFormatTable, TObject)
 public:
  Word PlatformID = 0;
  Word EncodingID = 0;
  Word Format = 0;

  virtual void Load(TOTFReader& R) {}
  virtual void Save(TOTFWriter& W) {}
  virtual Word GetLastChar() { return 0; }
  // Fills the subtable from another one, codes passed through Map when given.
  virtual void BuildFrom(TCMAPFormatTable* Source, THtCMap* Map) {}
  virtual void ShiftGlyphs() {}
  // The glyph of a character code, 0 for none.
  virtual Word CharToGlyph(Cardinal Code) { return 0; }
  // The character code of a glyph, 0 for none.
  virtual Word GlyphToChar(Word Glyph) { return 0; }
};

class TCMAPFormat0Table : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormat0Table, TCMAPFormatTable)
 public:
  TCMAPFormat0Table() { Format = 0; }
  Word format = 0, length = 0, language = 0;
  Byte glyphIdArray[256] = {};

  void Load(TOTFReader& R) override;
  void Save(TOTFWriter& W) override;
  Word CharToGlyph(Cardinal Code) override;
};

// Segment mapping to delta values. The four segment arrays run in parallel.
class TCMAPFormat4Table : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormat4Table, TCMAPFormatTable)
 public:
  TCMAPFormat4Table();
  ~TCMAPFormat4Table() override;

  Word format = 4, length = 0, language = 0;
  Word segCountX2 = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;

  const std::vector<Word>& EndCode() const { return FEndCode; }
  const std::vector<Word>& StartCode() const { return FStartCode; }
  const std::vector<Word>& IdDelta() const { return FIdDelta; }
  const std::vector<Word>& IdRangeOffset() const { return FIdRangeOffset; }
  const std::vector<Word>& GlyphIdArray() const { return FGlyphIdArray; }
  Integer SegmentCount() const { return Integer(FEndCode.size()); }

  // Maps StartCode..EndCode onto Glyph, Glyph + 1, ...; code 0 is never mapped,
  // a range already covered by one segment is left alone (the first mapping of a
  // code wins) and segments lying inside the new range are removed.
  void AddSegment(Word StartCode, Word EndCode, Word Glyph);
  void SortSegments();
  void MergeSegments();
  void RemoveSegment(Integer Index);

  void Load(TOTFReader& R) override;
  // Writes the segments rebuilt from the mapping that the subtable answers.
  void Save(TOTFWriter& W) override;
  Word GetLastChar() override;
  void BuildFrom(TCMAPFormatTable* Source, THtCMap* Map) override;
  void ShiftGlyphs() override;
  Word CharToGlyph(Cardinal Code) override;
  Word GlyphToChar(Word Glyph) override;

 private:
  std::vector<Word> FEndCode, FStartCode, FIdDelta, FIdRangeOffset, FGlyphIdArray;
  // Answers of GlyphToChar for every glyph, built on first use.
  struct TReverseMap;
  std::unique_ptr<TReverseMap> FReverse;
  // Per code, the number of segments covering it; kept while segments are added.
  std::unique_ptr<std::vector<uint32_t>> FCoverage;
  Integer FArraySegments = -1;  // segments using the glyph id array, -1 unknown
  void Changed();
  // Removes a segment, keeping the array positions of the others.
  void EraseSegment(size_t Index);
  void BuildReverse();
  // Replaces the segments by an equivalent compact set built from the mapping.
  void Rebuild();
};

// Trimmed table mapping.
class TCMAPFormat6Table : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormat6Table, TCMAPFormatTable)
 public:
  TCMAPFormat6Table() { Format = 6; }
  Word format = 6, length = 0, language = 0, firstCode = 0, entryCount = 0;
  std::vector<Word> glyphIdArray;

  void Load(TOTFReader& R) override;
  void Save(TOTFWriter& W) override;
  Word GetLastChar() override;
  Word CharToGlyph(Cardinal Code) override;
};

struct TCMAPGroup {
  Cardinal startCharCode = 0;
  Cardinal endCharCode = 0;
  Cardinal startGlyphID = 0;
};

// Mixed 16-bit and 32-bit coverage; kept for writing back, answers nothing.
class TCMAPFormat8Table : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormat8Table, TCMAPFormatTable)
 public:
  TCMAPFormat8Table() { Format = 8; }
  Word format = 8, reserved = 0;
  Cardinal length = 0, language = 0;
  Byte is32[8192] = {};
  Cardinal numGroups = 0;
  std::vector<TCMAPGroup> groups;

  void Load(TOTFReader& R) override;
  void Save(TOTFWriter& W) override;
};

// Trimmed array.
class TCMAPFormat10Table : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormat10Table, TCMAPFormatTable)
 public:
  TCMAPFormat10Table() { Format = 10; }
  Word format = 10, reserved = 0;
  Cardinal length = 0, language = 0, startCharCode = 0, numChars = 0;
  std::vector<Word> glyphs;

  void Load(TOTFReader& R) override;
  void Save(TOTFWriter& W) override;
  Word CharToGlyph(Cardinal Code) override;
};

// Segmented coverage (format 12) and many-to-one range mappings (format 13).
class TCMAPFormat12Table : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormat12Table, TCMAPFormatTable)
 public:
  TCMAPFormat12Table() { Format = 12; }
  Word format = 12, reserved = 0;
  Cardinal length = 0, language = 0, numGroups = 0;
  std::vector<TCMAPGroup> groups;

  void Load(TOTFReader& R) override;
  void Save(TOTFWriter& W) override;
  Word CharToGlyph(Cardinal Code) override;
};

// Unicode variation sequences, kept as bytes.
class TCMAPFormat14Table : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormat14Table, TCMAPFormatTable)
 public:
  TCMAPFormat14Table() { Format = 14; }
  Word format = 14;
  Cardinal length = 0, numVarSelectorRecords = 0;
  TBytes VarSelectorRecords;  // 11 bytes each
  TBytes Rest;                // the default and non-default mappings they point at

  void Load(TOTFReader& R) override;
  void Save(TOTFWriter& W) override;
};

// Any other format, kept as bytes.
class TCMAPFormatUnknownTable : public TCMAPFormatTable {
  VM_CLASS(TCMAPFormatUnknownTable, TCMAPFormatTable)
 public:
  Word format = 0, length = 0;
  TBytes Data;

  void Load(TOTFReader& R) override;
  void Save(TOTFWriter& W) override;
};

struct TCMAPEncodingRecord {
  Word platformID = 0;
  Word encodingID = 0;
  Cardinal offset = 0;
};

class TOTFCMAPTable : public TOTFTable {
  VM_CLASS(TOTFCMAPTable, TOTFTable)
 public:
  explicit TOTFCMAPTable(TOTFFont* AFont);
  ~TOTFCMAPTable() override;

  Word version = 0;
  Word numTables = 0;
  std::vector<TCMAPEncodingRecord> EncodingRecords;

  // The first subtable of each format, nil when there is none.
  TCMAPFormat0Table* Format0 = nullptr;
  TCMAPFormat12Table* Format12 = nullptr;
  TCMAPFormat4Table* Format4 = nullptr;
  TCMAPFormat6Table* Format6 = nullptr;

  void AddSubtable(TCMAPFormatTable* Subtable);
  void DeleteFormat(Word Format);
  bool HasFormat(Word Format) const;
  TCMAPFormatTable* FindFormat(Word Format) const;
  Integer SubtableCount() const;
  TCMAPFormatTable* Subtables(Integer Index) const;

  Word GetLastChar();
  // Asks the subtables from the last to the first.
  Word CharToGlyph(Cardinal Code);
  // Asks the subtables from the first to the last.
  Word GlyphToChar(Word Glyph);
  // One glyph per UTF-16 code unit, from the format 12 subtable, else the format
  // 4 one, else the first; glyph 0 throughout for a map without subtables.
  std::vector<Word> TextToGlyphs(const String& Text);

 protected:
  void ReadData(TOTFReader& R) override;
  // Drops the format 0 subtables when there is a format 4 one, adds a (3, 1)
  // record for a lone (0, 3) subtable and writes the records sorted by platform
  // and encoding.
  void WriteData(TOTFWriter& W) override;

 private:
  std::unique_ptr<THtObjectList> FSubtables;
  void UpdateLinks();
};
