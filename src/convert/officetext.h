// The text of a binary drawing shape as the presentation and word readers hand
// it over: characters plus paragraph and character runs with their CSS.
#pragma once

#include <vector>

#include "css/stylesets.h"

struct TOfficeTextRun {
  Integer Start = 0;   // 1-based character position
  Integer Length = 0;
  Integer Level = 0;   // indent level of a paragraph run
  String Text;         // bullet markup of a paragraph run
  TCSSStyleSet Style;
  Integer Color = 0;   // RGB with an index byte on top; 0 = not set
  Integer Font = 0;    // index into the document's fonts; -1: none given
};
using TOfficeTextRuns = std::vector<TOfficeTextRun>;

struct TOfficeText {
  String Text;
  TOfficeTextRuns ParagraphRuns;
  TOfficeTextRuns CharacterRuns;
  Integer TextType = 0;
};
