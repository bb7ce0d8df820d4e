// loca and glyf: glyph offsets and glyph records.
#pragma once

#include "fonts/otffont.h"

class TOTFLocaTable : public TOTFTable {
  VM_CLASS(TOTFLocaTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  // numGlyphs + 1 entries each, the last being the end of the glyph data; the
  // short form holds the offsets divided by 2.
  std::vector<Word> ShortOffsets;
  std::vector<Cardinal> LongOffsets;
  bool UseShortOffsets = false;

  Integer OffsetCount() const;
  // Offset Index in bytes; 0 for an index outside the table.
  Cardinal GlyphOffset(Integer Index) const;

 protected:
  // Without head or maxp the format and count are unknown: the bytes are kept
  // as read and written back unchanged.
  void ReadData(TOTFReader& R) override;
  void WriteData(TOTFWriter& W) override;

 private:
  bool FRaw = false;
  TBytes FRawData;
};

// A point as stored: the offset from the previous point of the glyph.
struct TOTFGlyphPoint {
  SmallInt X = 0;
  SmallInt Y = 0;
  Byte OnCurve = 0;
  Byte EndOfContour = 0;
};

struct TOTFGlyph {
  SmallInt NumberOfContours = 0;  // negative for a composite glyph
  SmallInt XMin = 0;
  SmallInt YMin = 0;
  SmallInt XMax = 0;
  SmallInt YMax = 0;
  std::vector<Word> EndPoints;
  Word InstructionLength = 0;
  TBytes Instructions;
  TBytes Flags;
  std::vector<TOTFGlyphPoint> Points;
  // Everything after the 10-byte header, as stored; what a save writes.
  TBytes Data;
  bool Empty = true;
  bool Used = false;
  Integer Advance = 2147483647;
  Integer LeftSideBearing = 0;

  // Fills EndPoints, the instructions, Flags and Points from Data.
  void Decode();
  void MarkContourEnds();
  // The 10-byte header big-endian, then Data.
  void Save(TOTFWriter& W) const;
};

class TOTFGlyphTable : public TOTFTable {
  VM_CLASS(TOTFGlyphTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  std::vector<TOTFGlyph> Glyphs;

  Integer GlyphCount() const { return Integer(Glyphs.size()); }
  // False when the table could not be split into glyphs and is kept as bytes.
  bool HasRecords() const { return !FRaw; }
  // The glyphs that are not Empty total (Data + 10 bytes each) under 65000.
  bool UsesShortOffsets() const;

 protected:
  // Without maxp or loca the glyph places are unknown: the bytes are kept as
  // read and written back unchanged.
  void ReadData(TOTFReader& R) override;
  // Rebuilds loca: short offsets when UsesShortOffsets, every glyph padded to 4.
  void WriteData(TOTFWriter& W) override;

 private:
  bool FRaw = false;
  TBytes FRawData;
};
