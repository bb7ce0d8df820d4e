// The PDF lexer: tokens out of a byte buffer that its creator keeps alive. One
// lexer reads the whole file, object streams, character maps and content streams;
// in a content stream its token history is the operand stack.
#pragma once

#include <memory>
#include <vector>

#include "rtl/sysutils.h"

// Class of each byte at the start of a token (see InitPDFCharClasses); every byte
// not listed there is 12, skipped like white space.
extern Byte PDFCharClasses[256];
// Fills PDFCharClasses; idempotent.
void InitPDFCharClasses();

// Token kinds; where they coincide they are the character classes.
enum TPDFTokenKind : uint8_t {
  ptComment = 0,  // a second comment in a row
  ptString = 1,   // ( ... ), also a lone >
  ptHexString = 2,
  ptArrayStart = 3,
  ptArrayEnd = 4,
  ptName = 5,
  ptNumber = 6,
  ptDictStart = 7,
  ptDictEnd = 8,
  ptStream = 9,      // keyword beginning "stre"
  ptEndStream = 10,  // "ends"
  ptNull = 11,       // "null"
  ptObj = 14,
  ptEndObj = 15,  // "endo"
  ptRef = 16,     // "R"
  ptTrue = 17,
  ptFalse = 18,  // "fals"
  ptKeyword = 19,
};

// The packed key of up to four leading characters: character i in bits 8i..8i+7.
constexpr Cardinal PDFKey(const char* s) {
  Cardinal k = 0;
  for (int i = 0; i < 4 && s[i]; ++i) k |= Cardinal(Byte(s[i])) << (8 * i);
  return k;
}

class TPDFTokenizer;

struct TPDFToken {
  TPDFTokenKind Kind = ptNull;
  // First and last byte of a keyword or of a comment's text.
  NativeInt StartPos = 0;
  NativeInt EndPos = -1;
  // Keywords: the packed key; [, ] and the quote operators: the byte; hexadecimal
  // strings: 1 when something else than digits stood between the digits.
  Integer Value = 0;
  TBytes Data;  // the bytes of a literal or hexadecimal string
  Int64 IntValue = 0;
  Double FloatValue = 0;
  String Text;  // a name, one code unit per byte

  // A name's text, a keyword's characters; empty for other kinds.
  String GetText(const TPDFTokenizer& ALexer) const;
};

class TPDFTokenizer : public TObject {
  VM_CLASS(TPDFTokenizer, TObject)
 public:
  // The bytes stay the caller's and must outlive the lexer.
  explicit TPDFTokenizer(const TBytes& AData);
  TPDFTokenizer(const Byte* AData, size_t ALength);

  // Moves the lexer to new bytes, reading on from their start; the history stays
  // (a keyword's text is read from the bytes, so no keyword may be kept).
  void Rebase(const Byte* AData, size_t ALength) {
    FData = AData;
    FEnd = NativeInt(ALength);
    Cur = 0;
    Eof = false;
  }
  const Byte* Data() const { return FData; }
  NativeInt StartPos() const { return 0; }
  NativeInt EndPos() const { return FEnd; }
  NativeInt Cur = 0;
  bool Eof = false;
  Int64 XRefOffset = 0;

  // Reads the next token into a new history entry; false (Eof set) when only
  // skippable bytes remain, the current token then staying as it was.
  bool NextToken();
  // History[Count - 1 + AOffset]; raises EHtOfficeException outside the history.
  TPDFToken& Token(Integer AOffset);
  TPDFToken& Current() { return FHistory[FCurrent]; }
  // Tokens read since the last reset. Setting 0 starts a new run: the next token
  // overwrites the first entry, whose buffers are reused.
  Integer Count() const { return FCount; }
  void SetCount(Integer ACount);
  Integer HistoryLength() const { return Integer(FHistory.size()); }

  // Raw byte searches for a pattern of low bytes; on success Cur is the match.
  bool SearchForward(StringView APattern);
  bool SearchBackward(StringView APattern);
  // Steps over LF, CR and space.
  void SkipLineBreaks();
  // Position of the next "endstream" at or after APos, or -1. The buffer is
  // scanned once for all of them, so a file of many streams stays linear.
  NativeInt FindEndStream(NativeInt APos);
  // Uses the endstream positions of another lexer over the same bytes.
  void ShareEndStreams(TPDFTokenizer& AOther);
  // Positions "%PDF-" + 1 and reads the header keyword; false without a header.
  bool SkipHeader();
  // Finds the offset of the newest cross-reference section (XRefOffset) and moves
  // there; false when there is none.
  bool FindStartXRef();

  // Nesting of the arrays and dictionaries being read (see TPDFObject::ReadObject).
  Integer Depth = 0;

 private:
  void SkipComment();
  void ReadLiteralString(TPDFToken& T);
  void ReadHexString(TPDFToken& T);
  void ReadName(TPDFToken& T);
  void ReadNumber(TPDFToken& T);
  void ReadKeyword(TPDFToken& T);

  const Byte* FData;
  NativeInt FEnd;
  std::vector<TPDFToken> FHistory;
  Integer FCount = 0;
  Integer FCurrent = 0;
  std::shared_ptr<std::vector<NativeInt>> FEndStreams;
};
