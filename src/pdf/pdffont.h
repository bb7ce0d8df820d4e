// One PDF font resource: its dictionaries, metrics, widths, the maps that turn
// shown codes into Unicode and its embedded program. The string decoders read
// DecodeMap, EncodingKind and EncodingName; the page output measures shown
// strings through Width and CharWidthPx.
#pragma once

#include <unordered_map>
#include <vector>

#include "draw/basefont.h"
#include "draw/matrix.h"

class TCFFFont;
class TOTFFont;
class TPDFCMap;
class THtCMap;
class TPDFDictionary;
class TPDFObject;
class TPDFState;
class TPDFDocument;

// One shown string: its text, its codes and the sum of the integer parts of the
// TJ numbers after it.
struct TPDFString {
  String Text;
  std::vector<Word> Codes;
  Integer Adjust = 0;
};
// The strings of one showing operator.
using TPDFLine = std::vector<TPDFString>;

class TPDFFont : public THtBaseFont {
  VM_CLASS(TPDFFont, THtBaseFont)
 public:
  TPDFFont() = default;
  // Frees EncodingCMAP, ToUnicodeMap, BuiltInMap, CharSetMap and CFFFont.
  ~TPDFFont() override;

  std::vector<Integer> Widths;
  TPDFCMap* ToUnicodeMap = nullptr;  // owned
  Integer FirstCID = 0;
  TCFFFont* CFFFont = nullptr;  // owned
  Integer ObjectNumber = 0;
  Integer LastChar = 0;
  TPDFDictionary* FontDict = nullptr;    // not owned
  TPDFDictionary* Descriptor = nullptr;  // not owned
  TOTFFont* EmbeddedFont = nullptr;      // owned by the document's embedded-font list
  TBytes CIDSet;
  String EncodingName;
  Double SpaceWidth = 0;
  // 0 none, 1 two-byte codes, 2 WinAnsi, 3 MacRoman.
  Byte EncodingKind = 0;
  bool IsCID = false;
  // 0 Type0 or unrecognised, 1 Type1, 2 Type3, 3 TrueType, 4 CIDFontType0, 5 CIDFontType2.
  Byte FontKind = 0;
  TPDFDictionary* CharProcs = nullptr;  // not owned
  THtMatrixData FontMatrix = IdentityMatrix();
  Integer FontHeight = 1000;
  THtCMap* CharSetMap = nullptr;  // owned
  // The embedded program's own encoding, for a simple font that has neither an
  // Encoding nor a ToUnicode entry; owned.
  TPDFCMap* BuiltInMap = nullptr;
  // The map that decodes shown strings (EncodingCMAP, ToUnicodeMap or
  // BuiltInMap); not owned.
  THtCMap* DecodeMap = nullptr;
  String BaseFontName;
  // The default width of the W array's CIDs.
  Integer DefaultWidth = 0;
  // The width (thousandths) of the code the font shows a space with; 0 when no
  // code decodes to a space, -1 until the text output first asks.
  Double ShownSpaceWidth = -1;

  // ---- Writing: the objects of one embedded TrueType font ----
  // Type0 font, its CIDFontType2 descendant and the descriptor, registered in
  // that order; metrics scaled to thousandths of the em. ACIDSystemInfo is the
  // number of the written CIDSystemInfo object. The caller owns the result.
  static TPDFFont* CreateForWriting(TPDFDocument* ADocument, TOTFFont* AFont, const String& AName,
                                    Integer ACIDSystemInfo);
  // W of the glyphs AFirst..ALast that the drawing used.
  void AddWidths(Integer AFirst, Integer ALast, TOTFFont* AFont);
  // The ToUnicode map: each used glyph to the code it was drawn for (ADrawn,
  // glyph to code, when the font's character map agrees), else to the first
  // code of AFirst..ALast that the map sends to it.
  void BuildToUnicode(Integer AFirst, Integer ALast, TOTFFont* AFont,
                      const std::unordered_map<Word, Word>* ADrawn = nullptr);
  TPDFDictionary* DescendantFont = nullptr;  // not owned (writer)

  Integer GetGlyphCount() override { return Integer(Widths.size()); }
  Double GetWidths(Integer GID) override;
  // An index into Widths: the code whose ToUnicode range gives the value.
  Word UnicodetoGID(Word Code) override;
  Word GIDtoUnicode(Word Code) override;
  // The g-th CID the CIDSet holds (counted from 0), from a table built once.
  Word GIDtoCID(Word GID) override;
  THtCMap* ToUnicode() override;

  bool HasCID(Integer C) const;
  bool HasEmbeddedFont() const { return EmbeddedFont != nullptr; }

  // Sum of the widths of the string's codes (MissingWidth for a code without
  // one, or whose width is 0), times ASize / 1000.
  Double Width(const TPDFString& S, Double ASize) const;
  // One code's width in page pixels under the state's size and text matrix.
  Double CharWidthPx(Integer ACode, const TPDFState& AState) const;

  // The W array of a CID font, with ADefault for CIDs it skips.
  void ReadCIDWidths(TPDFObject* W, Integer ADefault);
  void SetCIDWidth(Integer CID, Integer AWidth);
  // The descriptor's CharSet string: glyph names to their 1-based positions.
  void LoadCharSet(TPDFObject* Value);
  // A ToUnicode range 1..16000 to ABase.. for a CID program without a map.
  void AddFallbackToUnicode(Integer ABase);
  // The PDF widths as the advances of a TrueType program's glyphs.
  void ApplyPDFWidths();
  // The font decodes through its program's own encoding (a simple font without
  // an Encoding entry; with a ToUnicode map, the codes the map leaves out).
  bool WantsBuiltInEncoding() const;
  // The Encoding dictionary has Differences and no BaseEncoding.
  bool DifferencesOnly() const;
  // The glyph name a Type 3 font's Differences give a code (names that stand
  // for no character included); empty when there is none.
  String Type3GlyphName(Word ACode);

 private:
  std::vector<String> FType3Names;
  bool FType3NamesBuilt = false;
  std::vector<Word> FPresentCIDs;
  bool FPresentCIDsBuilt = false;
};

// The width table of a standard font by its exact BaseFont name: 226 widths for
// the codes 30 to 255 (30 and 31 hold the family's ascent and descent), or nil.
const int16_t* StandardFontWidths(StringView ABaseFont);

// Characters of a font name that would break out of a CSS string or an HTML
// attribute, and control characters, become "_".
String SanitizeFontName(const String& AName);
