// Text formatting of binary presentations: the paragraph and character property
// structures of style atoms turned into CSS, the per-level master text styles of
// each text type, and the document's fonts.
#pragma once

#include <functional>
#include <vector>

#include "convert/officetext.h"
#include "rtl/streams.h"

// Indexed by text type (0 title, 1 body, 2 notes, 4 other, 5 centred body,
// 6 centred title, 7 half body, 8 quarter body), then by indent level.
using TStyleTypeLevelArray = std::vector<std::vector<TOfficeTextRun>>;

// The document's fonts and its document-level master text styles.
struct TPPTTextInfoContainer {
  std::vector<String> Fonts;  // face names
  TStyleTypeLevelArray ParagraphLevels, CharacterLevels;
  TCSSStyleSet DefaultCharacterStyle;

  // "Arial" for an index outside the list.
  String GetFontName(Integer AIndex) const;
  // Appends the face name of a 68-byte font entity atom.
  void AddFontEntity(const TBytes& AAtom);
};

using TPPTFontSource = std::function<String(Integer)>;

// One paragraph property structure read up to AEnd at most. AMasterIndent: the
// text indent is taken relative to the left margin (master styles) rather than
// as stored (shape runs). Without AStyles only the bullet is kept.
void ReadParagraphProperties(TStream* AStream, Int64 AEnd, const TPPTFontSource& AFonts, bool AMasterIndent,
                             String& ABulletText, TCSSStyleSet& AStyle, bool AStyles = true);
// One character property structure read up to AEnd at most.
void ReadCharacterProperties(TStream* AStream, Int64 AEnd, Integer& AColor, Integer& AFont, TCSSStyleSet& AStyle);

// One master text style atom whose header was just read; the stream is left at
// the atom's end.
void ReadTextMasterStyle(TPPTTextInfoContainer& AInfo, TStream* AStream, Integer ALength, Integer ATextType,
                         bool AHasLevelNumbers);
// Completes the levels of one text type from another's.
void InheritTextLevels(TStyleTypeLevelArray& ALevels, Integer AFrom, Integer AToType);
// The standard inheritance: body to centred, half and quarter body, title to
// centred title.
void InheritStandardTextLevels(TStyleTypeLevelArray& ALevels);
