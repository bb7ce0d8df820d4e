// The cursor with which every reader of a compiled CSS value walks its tokens,
// and the colour reader that caches converted colours in the tokens.
#pragma once

#include "css/csstokenizer.h"

struct TCSSTokenSequence {
  Integer Index = 0;
  PCSSTokens fPTokens = nullptr;  // not owned; must outlive the cursor
  Integer Count = 0;
  PCSSToken T = nullptr;  // the current token, nil past the end
  bool Eof = true;

  void Init(PCSSTokens PTokens);
  // Index += Steps; False (T nil, Eof) when that is past the end.
  bool Next(Integer Steps = 1);
  // The index of T, or Count - 1 past the end.
  Integer Position() const { return T ? Index : Count - 1; }
  // Reads a colour from the tokens at the cursor into Color (changed only when a
  // colour is found); converts and caches colours in the tokens it reads.
  bool ReadColor(Cardinal& Color);
  bool ReadHSL(Cardinal& Color);
};

// The colour of an identifier or hash token, converted once and cached in the
// token (a system colour name is looked up again on each call, since the theme
// may change). clHtInvalid for text that is no colour.
Cardinal CSSTokenColor(TCSSToken& AToken);
