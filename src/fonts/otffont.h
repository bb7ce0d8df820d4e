// An sfnt font (TrueType or OpenType) held as one table object per table, and the
// three file forms it is read from and written to: sfnt, WOFF 1.0, and a CSS
// @font-face rule carrying the font as a WOFF data URL.
#pragma once

#include <memory>

#include "fonts/otfbytes.h"

class TStream;
class THtObjectList;
class TOTFFont;
class TOTFTable;
struct TOTFGlyph;
class TOTFCMAPTable;
class TOTFFontHeaderTable;
class TOTFHHeaderTable;
class TOTFMaxProfileTable;
class TOTFNameTable;
class TOTFHMetricsTable;
class TOTFOS2Table;
class TOTFPostScriptTable;
class TOTFLocaTable;
class TOTFGlyphTable;
class TOTFGPOSTable;
class TOTFGSUBTable;
class TOTFKerningTable;
class TOTFUnknownTable;
struct THtLayout;
class TCFFFont;
class THtBaseFont;
class THtCMap;

// Metaclass of the table family: the virtual constructor takes the owning font.
class TOTFTableMeta : public TClass {
 public:
  using TClass::TClass;
  virtual TOTFTable* Create(TOTFFont* Font) const;
  template <class T>
  struct Impl;
};
using TOTFTableClass = const TOTFTableMeta*;

// One table of a font. Tables hold their fields in host byte order; they read
// and write the big-endian file form through ReadData and WriteData, which the
// stream operations call with the table's bytes.
class TOTFTable : public TObject {
  VM_CLASS(TOTFTable, TObject, TOTFTableMeta)
 public:
  // Joins the font's table list when the font is not nil.
  explicit TOTFTable(TOTFFont* AFont);

  TOTFFont* Font = nullptr;  // not owned
  // Where the table lay in the stream it was read from.
  Cardinal Offset = 0;
  Cardinal Length = 0;
  bool Loaded = false;
  bool Saved = false;  // written during the save in progress
  Cardinal Tag = 0;

  // Records Tag, sets Loaded and reads the table from the stream's position
  // (Length bytes, fewer when the stream ends first).
  virtual void LoadFromStream(TStream& Stream, Cardinal ALength, Cardinal ATag);
  // Writes the table's bytes at the stream's position, unpadded.
  virtual void SaveToStream(TStream& Stream);
  // Tables never hold file byte order here (they read and write through the
  // big-endian cursor), so there is nothing to swap.
  virtual void SwapBytes() {}
  // Glyph tables write glyphs a subset does not use without outline.
  virtual void ClearUnused() {}

 protected:
  // Parses the table from its bytes; the base reads nothing.
  virtual void ReadData(TOTFReader& R) {}
  // Appends the table's file form; the base writes nothing.
  virtual void WriteData(TOTFWriter& W) {}
};

template <class T>
struct TOTFTableMeta::Impl : TClassImpl<T, TOTFTableMeta> {
  using TClassImpl<T, TOTFTableMeta>::TClassImpl;
  TOTFTable* Create(TOTFFont* Font) const override { return new T(Font); }
};

// A table kept as its bytes and written back unchanged: every tag without a
// class of its own, and the CFF program.
class TOTFUnknownTable : public TOTFTable {
  VM_CLASS(TOTFUnknownTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;
  TBytes Data;

 protected:
  void ReadData(TOTFReader& R) override;
  void WriteData(TOTFWriter& W) override;
};

// The table class created for a tag; nil for tables dropped on load ("FFTM").
TOTFTableClass OTFTableClassForTag(Cardinal Tag);

// One record of the sfnt table directory, host order.
struct TOTFTableRecord {
  Cardinal tag = 0;
  Cardinal checkSum = 0;
  Cardinal offset = 0;
  Cardinal length = 0;
};

class TOTFFont : public TObject {
  VM_CLASS(TOTFFont, TObject)
 public:
  TOTFFont();
  ~TOTFFont() override;
  TOTFFont(const TOTFFont&) = delete;
  TOTFFont& operator=(const TOTFFont&) = delete;

  // Keeps kern, GPOS and GSUB as raw bytes (set by the class-level converters).
  bool ConversionOnly = false;
  // Set before a load: an "OTTO" font with its own advances gets its TrueType
  // outlines only when ClearUnusedGlyphs, a save or ReadyGlyph needs them, not
  // on load (for writers embedding a few glyphs of a font of tens of thousands,
  // and for the font editor, which opens such fonts whole). Until then its glyph
  // records are empty and Pending: read outlines through ReadyGlyph.
  bool DeferOutlines = false;

  // The offset table, host order.
  Cardinal sfntVersion = 0;
  Word numTables = 0;
  Word searchRange = 0;
  Word entrySelector = 0;
  Word rangeShift = 0;

  // Links to the main tables, not owned; nil when the font lacks the table.
  TOTFCMAPTable* Cmap = nullptr;
  TOTFFontHeaderTable* Head = nullptr;
  TOTFHHeaderTable* Hhea = nullptr;
  TOTFMaxProfileTable* Maxp = nullptr;
  TOTFNameTable* Name = nullptr;
  TOTFHMetricsTable* Hmtx = nullptr;
  TOTFOS2Table* OS2 = nullptr;
  TOTFPostScriptTable* Post = nullptr;
  TOTFLocaTable* Loca = nullptr;
  TOTFGlyphTable* Glyf = nullptr;
  TOTFGPOSTable* GPOS = nullptr;
  TOTFGSUBTable* GSUB = nullptr;
  TOTFKerningTable* Kern = nullptr;
  TOTFUnknownTable* CFF = nullptr;

  // Filled by a load, rebuilt by every sfnt save.
  std::vector<TOTFTableRecord> Directory;

  // The font's name as other components use it (the family of the @font-face
  // rules that the PDF engine writes); the PDF engine knows it as ProgramName.
  String FontName;
  const String& ProgramName() const { return FontName; }
  void SetProgramName(const String& Value) { FontName = Value; }
  // Made from a font program embedded in a PDF file.
  bool FromPDF = false;

  // sfnt. Table offsets are stream positions: the font starts at position 0,
  // and the offset table is read at the stream's position.
  void LoadFromStream(TStream& Stream);
  void LoadFromBytes(const TBytes& Bytes);
  void LoadFromFile(const String& FileName);
  // WOFF 1.0; the file starts at position 0.
  void LoadFromWOFFStream(TStream& Stream);
  void LoadFromWOFFFile(const String& FileName);

  void SaveToStream(TStream& Stream);
  void SaveToFile(const String& FileName);
  void SaveToWOFFStream(TStream& Stream);
  void SaveToWOFFFile(const String& FileName);

  // "@font-face {font-family: '<FamilyName>'; src:url('data:font/woff;base64,...') format('woff');}"
  String AsCSSFontFace(const String& FamilyName);

  Integer TableCount() const;
  TOTFTable* Tables(Integer Index) const;
  // The first table with the tag, nil when there is none.
  TOTFTable* FindTable(Cardinal Tag) const;
  // Removes and frees the first table with the tag; links to it become nil.
  void DeleteTable(Cardinal Tag);

  bool IsTrueType() const { return sfntVersion == 0x00010000; }
  void SetTrueType(bool Value);
  // Converts the Used pending outlines, then saves every glyph that is not
  // Used without outline, bounds or side bearing: the subset does not depend
  // on the glyphs it leaves out.
  void ClearUnusedGlyphs();
  // Converts the pending outlines (those marked Used, or all). A charstring
  // that fails to run leaves its glyph empty.
  void ConvertPendingGlyphs(bool UsedOnly);
  // The glyph record of Index with its outline (a pending one is converted now
  // and kept); nil without glyph records or for an index outside them.
  TOTFGlyph* ReadyGlyph(Integer Index);
  // The glyph's picture (TOTFGlyph::AsSVG); nothing for an index outside the
  // records. A pending outline is drawn from a conversion that is not kept, so
  // that pictures of every glyph of a large font do not hold every outline.
  String GlyphAsSVG(Integer Index, const String& Attributes, Integer Width);

  // The glyph's name from the post table: empty without one or for a glyph not
  // below its numGlyphs.
  String GetGlyphName(Integer Glyph) const;
  // The hmtx advance of the glyph (taken as 16-bit unsigned); glyphs at or
  // beyond numberOfHMetrics get the last metric's advance. 0 without metrics.
  Integer GetAdvanceWidth(Integer Glyph) const;

  // Shaping (otflayout.cpp). Layout fills the run with one glyph per UTF-16 code
  // unit and the default features; false without a cmap or when a character
  // maps to glyph 0. Shape mirrors (in a right-to-left run), substitutes, sets
  // advances, kerns and positions as the run's flags ask.
  bool Layout(const String& Text, Single Size, THtLayout& ALayout);
  void Shape(THtLayout& ALayout);
  void SetAdvances(THtLayout& ALayout) const;
  // In a right-to-left run, each character with the Bidi_Mirrored property
  // takes the glyph of the font's rtlm feature where it has one (with lfGSUB),
  // else the glyph of its mirror character where the font maps it.
  void MirrorRightToLeft(THtLayout& ALayout);

  // Replaces every table by the TrueType tables built from a CFF or Type 1
  // program: outlines, metrics, names, glyph names and a character map.
  void LoadFromCFF(TCFFFont& Program) { LoadFromCFF(Program, false); }
  // A new (0, 3) format 4 subtable from the program's charset, codes or
  // ToUnicode map, replacing the format 4 subtables (creating the cmap).
  void BuildCMAPFromCFF(TCFFFont& Program);

  // Completes a TrueType program taken from a PDF file with what its PDF font
  // knows: a Unicode cmap, and post, OS/2, name and maxp when missing.
  void RepairPDFFont(THtBaseFont& PDFFont);
  // A new (0, 3) format 4 subtable from the glyph names, else from the ranges
  // of the ToUnicode map, replacing the format 4 subtables.
  void BuildCMAPFromToUnicode(THtCMap& ToUnicode, Integer FirstChar);
  // sfnt bytes of a PDF font's program, repaired, as WOFF bytes.
  static TBytes PDFFonttoWOFF(const TBytes& Bytes, THtBaseFont& PDFFont);

  // sfnt bytes to WOFF bytes and back; a non-empty family name renames the font.
  static TBytes TTFtoWOFF(const TBytes& Bytes, const String& NewFamilyName);
  static TBytes WOFFtoTTF(const TBytes& Bytes, const String& NewFamilyName);

 private:
  friend class TOTFTable;
  std::unique_ptr<THtObjectList> FTables;
  // The program pending outlines are converted from.
  std::unique_ptr<TCFFFont> FPendingProgram;
  // Defer: the glyph records are left Pending (advances then come from the
  // charstring defaults only).
  void LoadFromCFF(TCFFFont& Program, bool Defer);
  // Runs the pending program's charstring of glyph Index into Into; a charstring
  // that fails leaves Into empty.
  void ConvertPendingGlyph(size_t Index, TOTFGlyph& Into) const;
  void AddTable(TOTFTable* Table);
  // Finds the first table with the tag, loads it from its offset and returns it.
  TOTFTable* LoadMainTable(TStream& Stream, Cardinal Tag, bool Required);
  // The bytes a table may read: its length within the stream, while the tables
  // loaded so far stay within the load budget.
  Cardinal TableBytesAllowed(TStream& Stream, const TOTFTable* Table);
  UInt64 FLoadBudget = 0;
  void ClearSaved();
  // Takes every table out of the list (the caller owns them); links become nil.
  std::vector<std::unique_ptr<TOTFTable>> DetachTables();
  // An "OTTO" font's CFF program becomes TrueType outlines; the font keeps its
  // other tables.
  void ConvertOTTO();
  void ApplyEditedSideBearings();
  // The linked tables in the order saves write them, then the rest in list order.
  std::vector<TOTFTable*> SaveOrder() const;
};
