// The CSS parser: turns style text into rules one at a time, with the at-rules
// (@media, @import, @font-face, @page, @keyframes, @charset) and the media sets of
// @media blocks. It never fails on malformed text: it skips by declaration, by
// selector or by block.
#pragma once

#include <memory>

#include "css/cssrules.h"

VM_EXCEPTION(ECSSParserError, Exception)

// The media query of a rule: media types and width limits.
class TCSSMediaSet : public TObject {
  VM_CLASS(TCSSMediaSet, TObject)
 public:
  TCSSMediaTypes Media;
  Integer MinWidth = 0, MaxWidth = 0, MinDeviceWidth = 0, MaxDeviceWidth = 0;
  bool HasSizeQuery = false;
  bool Excluded = false;  // the set does not match the current medium and width
  TCSSTokens Tokens;      // the query as read

  // Next on the tokenizer; keeps a copy of a token that is neither "{" nor ";".
  bool ReadToken(TCSSTokenizer& T);
  String AsString() const;
  bool Test(TCSSMedia AMedia, Integer Width, Integer DeviceWidth) const;
};

// The set shared by every rule outside @media (no media, no limits).
TCSSMediaSet* DefaultMediaSet();

struct TCSSImport {
  TCSSToken Token;    // the URI or string after "@import"
  TCSSTokens Tokens;  // the media names after it, kept as read
};
using TCSSImports = std::vector<TCSSImport>;

class TCSSParser : public TObject {
  VM_CLASS(TCSSParser, TObject)
 public:
  // Text nil: no tokenizer (ReadSection answers False).
  TCSSParser(const String* Text, bool AParseNumbers);
  TCSSParser(const String& Text, bool AParseNumbers) : TCSSParser(&Text, AParseNumbers) {}
  ~TCSSParser() override;

  std::unique_ptr<TCSSTokenizer> Tokenizer;
  TCSSTokens Tokens;
  TCSSMediaSet* MediaSet = nullptr;
  bool ParseNumbers;
  std::unique_ptr<TCSSSection> Section;  // the caller takes it (release)
  TCSSImports Imports;
  String KeyFramesName;
  std::unique_ptr<THtObjectList> MediaSets;  // owns the sets made here

  // Reads the next rule into Section. False when no token is left; at the end of
  // the text True only when the rule got a selector or a declaration.
  bool ReadSection();
  // Appends every remaining token (blanks and comments too).
  TCSSTokens& Tokenize(TCSSTokens& ATokens);

 private:
  const TCSSToken& Cur() const { return Tokenizer->Token; }
  bool Next() { return Tokenizer->Next(); }
  bool AtEnd() const { return Tokenizer->Eof; }
  void AddToken() { Tokens.push_back(Cur()); }
  void ReadSelector();
  void ReadDeclaration();
  void HandleAtRule();
  void ReadImport();
  void ReadMediaPrelude();
  void SkipBlock();
  void SkipDeclaration();
};
