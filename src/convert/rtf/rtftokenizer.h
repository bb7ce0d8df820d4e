// The RTF lexer: group braces, control words and symbols, and runs of text decoded
// to UTF-16 in the code page of the current font or of the document.
#pragma once

#include "rtl/object.h"

enum TRTFTokenKind : uint8_t {
  rtkGroupOpen,
  rtkGroupClose,
  rtkText,       // a run of literal text
  rtkChars,      // a \u character, or a text run holding a \'hh escape
  rtkWord,       // a control word: its letters
  rtkSymbol,     // a control symbol: the one character after the backslash
  rtkSemicolon,  // ";" outside text
};

// Braces and semicolons leave Text as the previous token had it.
struct TRTFToken {
  TRTFTokenKind Kind = rtkText;
  String Text;
  Integer Parameter = -1;  // -1 for a word without one
};

// One entry of the processor's font table.
class TRTFFont : public TObject {
  VM_CLASS(TRTFFont, TObject)
 public:
  Integer Number = 0;
  String Name;
  Integer CodePage = 0;  // 0: none
};

class TRTFTokenizer : public TObject {
  VM_CLASS(TRTFTokenizer, TObject)
 public:
  // The bytes stay the caller's and must outlive the tokenizer.
  explicit TRTFTokenizer(const TBytes& AInput) : TRTFTokenizer(AInput.data(), AInput.size()) {}
  TRTFTokenizer(const uint8_t* AData, size_t ASize) : FData(AData), FEnd(ASize) {}

  // False (and AtEnd set) when the input is exhausted.
  bool NextToken();

  TRTFToken Token;
  // Set by the processor; 0 means none.
  Integer CodePage = 0;
  // The font of the last accepted \f word (owned by the processor's font table).
  TRTFFont* Font = nullptr;
  // Fallback characters skipped after a \u character.
  Integer FallbackCount = 1;
  bool AtEnd = false;
  // Tokens read so far: tells a caller whether a handler read on.
  Int64 TokenCount = 0;

  // The bytes that followed the last \binN word (stepped over, at most those left).
  const uint8_t* BinData() const { return FData + FBinStart; }
  size_t BinLength() const { return FBinLength; }
  TBytes BinBytes() const { return TBytes(BinData(), BinData() + FBinLength); }

 private:
  bool ReadToken();
  void ReadControl();
  void ReadText();
  // The bytes of \'hh pairs (the first digit under the position) into FHexBuffer.
  void ReadHexRun();
  void DecodeHexBuffer(Integer ACodePage);
  Int64 ReadNumber();
  void SkipFallback();
  // Appends the raw bytes [AFrom, ATo) decoded in the run's code page.
  void AppendRaw(size_t AFrom, size_t ATo);
  Integer RunCodePage() const { return Font && Font->CodePage ? Font->CodePage : CodePage; }

  const uint8_t* FData;
  size_t FPos = 0;
  size_t FEnd;
  size_t FBinStart = 0;
  size_t FBinLength = 0;
  std::string FHexBuffer;
  std::string FBytes;
};
