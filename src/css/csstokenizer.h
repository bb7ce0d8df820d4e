// The CSS tokenizer: cuts style text into tokens, one per Next, over the string
// scanner. It never raises: any text gives tokens.
#pragma once

#include <memory>
#include <vector>

#include "core/stringparser.h"
#include "css/cssenums.h"

VM_ENUM(TCSSTokenType, uint8_t, ctUnknown, ctIdent, ctAtKeyword, ctString, ctBlockStart, ctBlockEnd, ctHash,
        ctNumber, ctPercentage, ctDimension, ctURI, ctCDO, ctCDC, ctComment, ctFunction, ctColon, ctSemicolon,
        ctComma, ctOpenPar, ctClosePar, ctDelimiter, ctOpenBr, ctCloseBr, ctSlash, ctSpace)

// Bits of TCSSToken::Flags. The tokenizer leaves Flags 0; the colour readers cache
// a converted colour in the token.
enum : Integer {
  ctfSystemColor = 1,     // the cached colour came from a system colour name
  ctfColorConverted = 2,  // Color holds the converted colour (0 is a colour too)
};

struct TCSSToken {
  TCSSTokenType CType = ctUnknown;
  String Name;
  Integer StartPos = 0;  // 1-based index of the first character
  Integer EndPos = 0;    // 0-based index after the token (= 1-based index of its last character)
  Integer Flags = 0;
  // The number of numbers, percentages and dimensions; the colour cache and
  // compiled value code of declarations.
  union {
    Single AsFloat;
    Cardinal Color = 0;
  };
  TMeasureUnit MUnit = muPX;

  bool ColorConverted() const { return Flags & ctfColorConverted; }
  // Stores a converted colour in the cache.
  void CacheColor(Cardinal AColor) {
    Color = AColor;
    Flags |= ctfColorConverted;
  }
  // Stores a compiled code (not a colour: the cache mark goes).
  void SetCode(Cardinal ACode) {
    Color = ACode;
    Flags &= ~ctfColorConverted;
  }
};

using TCSSTokens = std::vector<TCSSToken>;
using PCSSToken = TCSSToken*;
using PCSSTokens = TCSSTokens*;

class TCSSTokenizer : public TObject {
  VM_CLASS(TCSSTokenizer, TObject)
 public:
  // Skips the leading characters below U+0021.
  TCSSTokenizer(const String& Text, bool AParseNumbers);

  std::unique_ptr<TStringParser> Parser;
  bool ParseNumbers;
  TCSSToken Token;
  bool Eof = false;

  // Reads the next token into Token. False at the end of the text (the first NUL)
  // with Eof set, and also after a blank run that reaches the end (Token then
  // holds that blank run; Eof follows on the next call).
  bool Next();

 private:
  void ReadIdent(const Char*& p);
  void ReadString(const Char*& p);
  void ReadNumber();
  void ReadComment(const Char*& p);
  void ReadURL(const Char*& p);
  // Appends the decoded escape after a "\" at p (p on the character after it).
  void ReadEscape(const Char*& p, String& Dest);
  const Char* Tail() const { return Parser->PTail(); }
  void MoveTo(const Char* p) { Parser->Skip(Integer(p - Parser->PTail())); }
};
