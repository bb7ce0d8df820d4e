#include "convert/rtf/rtftokenizer.h"

#include <algorithm>
#include <limits>

#include "convert/symbolchars.h"
#include "rtl/codepages.h"

VM_IMPLEMENT_CLASS(TRTFFont)
VM_IMPLEMENT_CLASS(TRTFTokenizer)

namespace {

bool RTFIsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool RTFIsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The value of a hex digit of either case; any other character counts as 0.
uint8_t RTFHexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The characters a backslash escapes inside a text run.
bool RTFIsTextEscape(uint8_t c) {
  switch (c) {
    case '\'': case '*': case '-': case ':': case '\\': case '_': case '{': case '|': case '}': case '~':
      return true;
  }
  return false;
}

void AppendLatin1(String& AText, const uint8_t* P, size_t N) {
  const size_t old = AText.size();
  AText.resize(old + N);
  Char* d = AText.data() + old;
  for (size_t i = 0; i < N; ++i) d[i] = P[i];
}

void AppendSymbol(String& AText, const uint8_t* P, size_t N) {
  const size_t old = AText.size();
  AText.resize(old + N);
  Char* d = AText.data() + old;
  for (size_t i = 0; i < N; ++i) d[i] = SymbolCharToUnicode(P[i]);
}

}  // namespace

bool TRTFTokenizer::NextToken() {
  if (!ReadToken()) return false;
  if (Token.Kind == rtkWord && Token.Parameter != 0 && Token.Text == u"htmlrtf") {
    // The RTF-only part of encapsulated HTML: thrown away up to \htmlrtf0, which
    // is the token returned.
    while (ReadToken())
      if (Token.Kind == rtkWord && Token.Parameter == 0 && Token.Text == u"htmlrtf") return true;
    return false;
  }
  return true;
}

bool TRTFTokenizer::ReadToken() {
  if (FPos >= FEnd) {
    AtEnd = true;
    return false;
  }
  ++TokenCount;
  const uint8_t c = FData[FPos];
  switch (c) {
    case ';':
      Token.Kind = rtkSemicolon;
      ++FPos;
      break;
    case '\\':
      if (FPos + 1 < FEnd && (FData[FPos + 1] == '\'' || FData[FPos + 1] == '\\' || FData[FPos + 1] == '{' ||
                              FData[FPos + 1] == '}'))
        ReadText();
      else
        ReadControl();
      break;
    case '{':
      Token.Kind = rtkGroupOpen;
      ++FPos;
      while (FPos < FEnd && (FData[FPos] == 13 || FData[FPos] == 10)) ++FPos;
      break;
    case '}':
      Token.Kind = rtkGroupClose;
      ++FPos;
      break;
    default: ReadText();
  }
  return true;
}

Int64 TRTFTokenizer::ReadNumber() {
  // Saturates: the magnitude stops at 2^31, which only a negative number keeps.
  constexpr Int64 kLimit = Int64(std::numeric_limits<Integer>::max()) + 1;
  Int64 v = 0;
  while (FPos < FEnd && RTFIsDigit(FData[FPos])) {
    v = std::min(v * 10 + (FData[FPos] - '0'), kLimit);
    ++FPos;
  }
  return v;
}

void TRTFTokenizer::ReadControl() {
  ++FPos;  // the backslash
  const size_t start = FPos;
  while (FPos < FEnd && RTFIsLetter(FData[FPos])) ++FPos;
  if (FPos == start) {
    Token.Kind = rtkSymbol;
    Token.Text.clear();
    Token.Parameter = -1;
    // A backslash as the last byte gives a symbol without text.
    if (FPos < FEnd) Token.Text.push_back(Char(FData[FPos++]));
    if (FPos < FEnd && FData[FPos] == ' ') ++FPos;
    return;
  }
  Token.Kind = rtkWord;
  Token.Text.assign(FData + start, FData + FPos);
  Token.Parameter = -1;
  if (FPos < FEnd) {
    if (FData[FPos] == ' ') {
      ++FPos;
    } else if (FData[FPos] == '-' || RTFIsDigit(FData[FPos])) {
      const bool negative = FData[FPos] == '-';
      if (negative) ++FPos;
      const Int64 v = ReadNumber();
      Token.Parameter = Integer(negative ? -v : std::min<Int64>(v, std::numeric_limits<Integer>::max()));
      if (FPos < FEnd && FData[FPos] == ' ') ++FPos;
    }
  }
  FBinLength = 0;
  if (Token.Text == u"bin") {
    // Raw bytes follow; braces among them must not count as groups.
    FBinStart = FPos;
    FBinLength = Token.Parameter > 0 ? std::min(size_t(Token.Parameter), FEnd - FPos) : 0;
    FPos += FBinLength;
  } else if (Token.Text.size() == 1 && Token.Text[0] == u'u' && FPos < FEnd) {
    Token.Kind = rtkChars;
    Token.Text.assign(1, Char(Token.Parameter & 0xFFFF));
    SkipFallback();
  }
}

void TRTFTokenizer::SkipFallback() {
  for (Integer n = FallbackCount; n > 0 && FPos < FEnd; --n) {
    const uint8_t c = FData[FPos];
    // A brace ends the skipping: swallowing it would unbalance every later group.
    if (c == '{' || c == '}') break;
    if (c == '\\' && FPos + 1 < FEnd && FData[FPos + 1] == '\'')
      FPos = std::min(FPos + 4, FEnd);
    else
      ++FPos;
  }
}

void TRTFTokenizer::AppendRaw(size_t AFrom, size_t ATo) {
  if (ATo <= AFrom) return;
  const Integer cp = RunCodePage();
  const uint8_t* p = FData + AFrom;
  const size_t n = ATo - AFrom;
  if (cp == 0)
    AppendLatin1(Token.Text, p, n);
  else if (cp == 2)
    AppendSymbol(Token.Text, p, n);
  else
    Token.Text += CodePageToString(p, n, Cardinal(cp));
}

// Where raw bytes and \'hh bytes decode alike (a code page other than the Symbol
// one), the token's bytes gather in one buffer decoded at the end: writers put the
// trail byte of a double-byte character as a raw byte after its escaped lead byte.
void TRTFTokenizer::ReadText() {
  Token.Kind = rtkText;
  Token.Text.clear();
  Token.Parameter = -1;
  const Integer cp = RunCodePage();
  const bool gather = cp != 0 && cp != 2;
  FBytes.clear();
  auto takeRaw = [&](size_t from, size_t to) {
    if (gather)
      FBytes.append(reinterpret_cast<const char*>(FData + from), to - from);
    else
      AppendRaw(from, to);
  };
  auto decodeGathered = [&] {
    if (FBytes.empty()) return;
    Token.Text += CodePageToString(FBytes, Cardinal(cp));
    FBytes.clear();
  };
  size_t run = FPos;
  while (FPos < FEnd) {
    const uint8_t c = FData[FPos];
    if (c == 0 || c == '{' || c == '}') break;
    if (c == 13 || c == 10) {
      takeRaw(run, FPos);
      ++FPos;
      if (c == 13 && FPos < FEnd && FData[FPos] == 10) ++FPos;
      run = FPos;
      continue;
    }
    if (c == '\\') {
      if (FEnd - FPos < 2 || !RTFIsTextEscape(FData[FPos + 1])) break;
      takeRaw(run, FPos);
      const uint8_t e = FData[FPos + 1];
      FPos += 2;
      if (e == '\'') {
        Token.Kind = rtkChars;
        ReadHexRun();
        if (gather)
          FBytes += FHexBuffer;
        else
          DecodeHexBuffer(cp);
      } else {
        decodeGathered();
        Token.Text.push_back(e == '~' ? Char(0xA0) : Char(e));
      }
      run = FPos;
      continue;
    }
    ++FPos;
  }
  takeRaw(run, FPos);
  decodeGathered();
  if (FPos < FEnd && FData[FPos] == 0) ++FPos;
}

void TRTFTokenizer::ReadHexRun() {
  FHexBuffer.clear();
  while (FEnd - FPos >= 2) {
    FHexBuffer.push_back(char(RTFHexValue(FData[FPos]) << 4 | RTFHexValue(FData[FPos + 1])));
    FPos += 2;
    if (FPos < FEnd && FData[FPos] == ' ') {
      FHexBuffer.push_back(' ');
      ++FPos;
    }
    if (FEnd - FPos > 2 && FData[FPos] == '\\' && FData[FPos + 1] == '\'')
      FPos += 2;
    else
      break;
  }
}

void TRTFTokenizer::DecodeHexBuffer(Integer ACodePage) {
  if (FHexBuffer.empty()) return;
  const auto* p = reinterpret_cast<const uint8_t*>(FHexBuffer.data());
  if (ACodePage == 2)
    AppendSymbol(Token.Text, p, FHexBuffer.size());
  else
    Token.Text += CodePageToString(p, FHexBuffer.size(), ACodePage == 0 ? GetACP() : Cardinal(ACodePage));
}
