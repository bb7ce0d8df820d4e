// A CFF (or Type 1) font program in parsed, format-neutral form: names, the
// charstrings of every glyph, global and local subroutines, the dictionaries,
// charset, encoding, font matrix and the metrics the font converter needs.
//
// CFF programs are untrusted input: every INDEX, DICT operand, charset,
// encoding and FDSelect range is read inside the program's bytes, missing items
// are empty, and the bytes copied out of INDEXes stay within a budget tied to
// the program's size.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fonts/otfbytes.h"

class TStream;
class THtCMap;

// Charstrings or subroutines, one byte array each.
using TPSSubroutines = std::vector<TBytes>;
// The entries of one INDEX.
using TCFFIndex = std::vector<TBytes>;

// One operator of a DICT with its operands in order. Two-byte operators
// (escape 12, then b) are 12 * 256 + b.
struct TCFFDictValue {
  Integer Op = 0;
  std::vector<double> Operands;
};
using TCFFDict = std::vector<TCFFDictValue>;

// The last entry of the operator, nil when there is none.
const TCFFDictValue* FindDictValue(const TCFFDict& Dict, Integer Op);
// The first operand of the operator's last entry rounded; 0 without operands,
// Default when the operator is absent.
Integer GetDictInt(const TCFFDict& Dict, Integer Op, Integer Default);
// The first operand rounded, 0 without operands.
Integer DictValueInt(const TCFFDictValue& Value);

struct TCFFFDSelectRange {
  Word First = 0;
  Byte FD = 0;
};

// A glyph of the charset: its Unicode value (or CID) and its name (the CID in
// decimal for CID-keyed programs).
struct TCFFCharsetEntry {
  Cardinal Code = 0;
  String Name;
};

class TCFFFont : public TObject {
  VM_CLASS(TCFFFont, TObject)
 public:
  TCFFFont();
  ~TCFFFont() override;

  Byte FHeader[4] = {};
  TCFFIndex FNames, FTopDictData, FStrings;
  TPSSubroutines FGlobalSubrs, FCharStrings;
  TCFFIndex FFDArrayData;
  std::vector<TCFFDict> FFDDicts;
  TCFFDict FTopDict;
  // In the order read: the Top DICT's, then one per font dictionary with one.
  std::vector<TCFFDict> FPrivateDicts;
  // Per font dictionary.
  std::vector<TPSSubroutines> FLocalSubrs;
  std::vector<TCFFFDSelectRange> FFDSelect;
  std::vector<TCFFCharsetEntry> FCharset;
  // Per glyph: the encoding code (CFF) or the Unicode value of its name (Type 1).
  std::vector<Word> FGlyphCodes;
  // CFF: the Top DICT names the predefined Standard encoding (FGlyphCodes then
  // stays empty).
  bool FStandardEncoding = false;
  // CFF: more codes of glyphs that have one already, as (code, glyph name SID).
  std::vector<std::pair<Byte, Word>> FEncodingSupplements;
  // Type 1: the glyph name of each code of the program's Encoding array (empty
  // names for codes it leaves out); empty for a named encoding.
  std::vector<String> FEncodingNames;
  // Per glyph advance widths in thousandths of the em (set by the PDF engine).
  std::vector<Word> FWidths;
  Integer FAscent = 0, FDescent = 0, FXHeight = 0, FCapHeight = 0;
  Integer FUnderlinePosition = 0, FUnderlineThickness = 0, FItalicAngle = 0, FCharstringType = 0;
  // From the first Private DICT.
  SmallInt FDefaultWidthX = 0, FNominalWidthX = 0;
  bool FIsCFF = false;
  // CID-keyed: the charset holds CIDs. Set by the PDF engine, or by LoadCFF for
  // a Top DICT with ROS.
  bool FIsCIDFont = false;
  THtCMap* FToUnicode = nullptr;    // not owned
  THtCMap* FEncodingMap = nullptr;  // not owned
  TBytes FFontData;
  String FEncodingName;
  float FFontMatrix[6] = {0.001f, 0, 0, 0.001f, 0, 0};
  String FFontName, FVersion, FNotice, FCopyright, FFullName, FFamilyName, FWeight;
  bool FIsFixedPitch = false;

  // Reads a CFF program from the stream's position to its end (offsets count
  // from that position).
  void LoadCFF(TStream& Stream);
  void LoadCFF(const TBytes& Program);
  // Runs a Type 1 program and takes the glyphs its encoding names, in code
  // order, with their decrypted charstrings and subroutines.
  void LoadType1(TStream& Stream);
  void LoadType1(const TBytes& Program);
  // An INDEX at the reader's position; the reader ends after it.
  void ReadIndex(TOTFReader& R, TPSSubroutines& Entries);
  // Appends the DICT's operators.
  static void ParseDict(const TBytes& Data, TCFFDict& Dict);
  // A standard string for identifiers up to 390, else the String INDEX entry;
  // empty for an identifier without a string.
  String GetString(Integer SID) const;
  // The local subroutines of the glyph's font dictionary; nil when there are none.
  const TPSSubroutines* GetLocalSubrs(Integer Glyph) const;
  // defaultWidthX and nominalWidthX of the Private DICT of the glyph's font
  // dictionary (0 and 0 without one).
  void GetPrivateWidths(Integer Glyph, Integer& DefaultWidthX, Integer& NominalWidthX) const;
  // The integer mean of FWidths, 0 when empty.
  Integer AverageWidth() const;
  void AddCharset(Cardinal Code, const String& Name);
  void AddGlyphCode(Word Code);
  // The charset name of a glyph; empty beyond the charset.
  String GlyphName(Integer Glyph) const;
  // The first glyph with the name, -1 when none has it.
  Integer FindGlyph(const String& Name) const;

 private:
  struct TFontDictInfo {
    Integer DefaultWidthX = 0, NominalWidthX = 0;
    bool HasPrivate = false;
  };
  // Per font dictionary, from its Private DICT.
  std::vector<TFontDictInfo> FFontDicts;
  // Per glyph: the font dictionary FDSelect gives it, -1 for none.
  std::vector<Integer> FGlyphFD;
  // Bytes INDEXes may still copy out of the program.
  UInt64 FCopyBudget = 0;
  mutable std::unique_ptr<std::unordered_map<String, Integer>> FNameIndex;

  void ReadPrivate(const TOTFReader& Program, const TCFFDictValue& Private, size_t FD);
  void ReadFDSelect(TOTFReader R);
  void ReadCharset(TOTFReader& Program, Integer Offset);
  void ReadEncoding(TOTFReader& Program, Integer Offset);
  Integer FontDictOf(Integer Glyph) const;
};
