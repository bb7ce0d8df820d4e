// One PDF font resource: its dictionaries, metrics, widths, the maps that turn
// shown codes into Unicode and its embedded program. The loader that fills the
// record comes with the font engine's PDF side; the string decoders read
// DecodeMap, EncodingKind and EncodingName.
#pragma once

#include "draw/basefont.h"
#include "draw/matrix.h"

class TCFFFont;
class TOTFFont;
class TPDFCMap;
class THtCMap;
class TPDFDictionary;

class TPDFFont : public THtBaseFont {
  VM_CLASS(TPDFFont, THtBaseFont)
 public:
  TPDFFont() = default;
  // Frees EncodingCMAP, ToUnicodeMap, CharSetMap and CFFFont.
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
  // The map that decodes shown strings (EncodingCMAP or ToUnicodeMap); not owned.
  THtCMap* DecodeMap = nullptr;
  String BaseFontName;

  THtCMap* ToUnicode() override;
};
