// The JSON reader: a lenient lexer (single-quoted strings, unquoted member names,
// two-digit "\x" escapes) that is strict about control characters, escapes and
// numbers, and the pair reader that THtXMLNode::ReadJSON builds a tree with.
#pragma once

#include <memory>

#include "core/stringparser.h"
#include "rtl/sysutils.h"

enum THtJSONTokenType : uint8_t {
  jtUnknown,
  jtIdent,
  jtValue,  // true, false, null
  jtSpace,
  jtString,
  jtComma,
  jtObjectStart,
  jtObjectEnd,
  jtArrayStart,
  jtArrayEnd,
  jtColon,
  jtNumber,
  jtComment
};

struct THtJSONToken {
  THtJSONTokenType TokenKind = jtUnknown;
  String TokenText;  // decoded text of identifiers, values, strings and numbers
  double TokenNumber = 0;
  Integer TokenStart = 0;  // offsets in units from the start of the text
  Integer TokenEnd = 0;
};

VM_EXCEPTION(EHtJSONParserException, Exception)

class THtJSONTokenizer : public TObject {
  VM_CLASS(THtJSONTokenizer, TObject)
 public:
  // Skips the leading units up to U+0020.
  explicit THtJSONTokenizer(const String& AText);
  ~THtJSONTokenizer() override;

  std::unique_ptr<TStringParser> Scanner;  // strict numbers
  THtJSONToken CurToken;
  bool AtEnd = false;

  // The next token into CurToken; False at the end of the text (AtEnd set) and
  // after blanks that reach it. A malformed number raises the scanner's
  // EConvertError, a malformed string EHtJSONParserException.
  bool NextToken();
  // NextToken until a token that is not blank.
  bool NextNSToken();
  void ReadIdent();
  void ReadString();
  // A "//" comment to the end of the line (NextToken never reads one).
  void ReadComment();

 private:
  const Char* FText;  // the scanner's text
  size_t FLength;
  size_t FPos = 0;  // kept here while a token is scanned; the scanner follows

  void SyncScanner();
  [[noreturn]] void EscapeError();
};

class THtJSONParser : public TObject {
  VM_CLASS(THtJSONParser, TObject)
 public:
  // No tokenizer for an empty text.
  explicit THtJSONParser(const String& AText);
  ~THtJSONParser() override;

  String MemberName;
  std::unique_ptr<THtJSONTokenizer> Tokenizer;
  Integer Depth = 0;  // objects and arrays being read

  // A member name, ":" and a value from the current token; jtIdent for an
  // identifier, value or string, else the value's kind. The value stays current.
  THtJSONTokenType NextNameValue();
};

// Nesting deeper than this raises "JSON contains too many nested nodes".
inline constexpr Integer kMaxJSONNesting = 1025;
