// loca and glyf: glyph offsets and glyph records.
#pragma once

#include "fonts/otffont.h"

class THtPath;
class THtCustomPath;
class TOTFGlyphTable;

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

// One component record of a composite glyph, host order.
struct TOTFComponent {
  Word Flags = 0;
  Word GlyphIndex = 0;
  // Offsets, or with flag bit 1 clear the point numbers to lay on each other
  // (glyph so far, component).
  Integer Arg1 = 0, Arg2 = 0;
  // x' = XX x + YX y, y' = XY x + YY y.
  double XX = 1, XY = 0, YX = 0, YY = 1;
  bool Transformed() const { return Flags & 0x00C8; }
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
  // The outline is still the font's CFF charstring: its conversion was put
  // off (TOTFFont::DeferOutlines) and the record is empty until it is made.
  bool Pending = false;
  Integer Advance = 2147483647;
  Integer LeftSideBearing = 0;
  // How far point edits moved XMin since the last save; the save moves the hmtx
  // side bearing with it so the outline stays where it was drawn.
  Integer XMinShift = 0;

  // Fills EndPoints, the instructions, Flags and Points from Data; at most
  // MaxPoints points are decoded.
  void Decode(size_t MaxPoints = 65536);
  void MarkContourEnds();
  // The 10-byte header big-endian, then Data.
  void Save(TOTFWriter& W) const;

  // -1 for a simple glyph, else the glyph index of the first component.
  Integer FirstComponent() const;
  // The component records of a composite glyph, up to the last one or to the
  // first that the data cut short; none for a simple glyph.
  std::vector<TOTFComponent> Components() const;
  // Moves point Index by (DX, DY) and keeps every later point in place. The
  // glyph data are encoded again at once, so that a save writes the edit; an
  // index that is not a point of the glyph changes nothing.
  void MovePoint(Integer Index, Integer DX, Integer DY);
  // Rebuilds Flags, the glyph data and the bounds from Points, keeping the
  // contours and the instructions.
  void EncodePoints();

  // The outline in CSS pixel space: x to X + x * Scale, y to Y + (ascender - y)
  // * Scale. A composite glyph adds every component, placed and transformed.
  void AddToPath(const TOTFGlyphTable& GlyphTable, Single X, Single Y, THtPath& Path, Single Scale) const;
  // An svg element (view box Width by ascender - descender) holding the outline
  // as one nonzero path; Attributes go verbatim after "<svg ".
  String AsSVG(const TOTFGlyphTable& GlyphTable, const String& Attributes, Integer Width) const;
  // The glyph editor's picture: advance and side-bearing rectangles, the outline,
  // its control lines and one "point" square per stored point. A composite glyph
  // shows its first component.
  String AsEditableSVG(const TOTFGlyphTable& GlyphTable, Integer GlyphIndex, const String& Attributes,
                       Integer Size) const;
  // Encodes a device-independent path as a simple glyph (the record is expected
  // to have no points yet).
  void LoadFromPath(const THtCustomPath& Path);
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
  // Every component of a Used composite glyph becomes Used, through any depth.
  void MarkComponents();
  // After MarkComponents, every glyph that is not Used becomes Empty (a subset
  // saves it without outline) and is no longer Pending.
  void ClearUnused() override;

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
