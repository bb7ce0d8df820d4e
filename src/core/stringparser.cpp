/*
 * Reads one string front to back through the index FPos, which stays between 0 and the length of
 * FText. Text readers remember where a piece starts, move FPos to its end and copy the slice out;
 * number readers add up digits as they move and share CommaRule, ReadSign and ReadFraction. Each
 * call continues where the last one stopped, so the order of calls decides what is read. A strict
 * read that raises leaves the cursor where the syntax failed, not where the number began.
 */
#include "core/stringparser.h"

#include <cmath>
#include <cstdint>

#include "rtl/floattext.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TStringParser)

namespace {

inline bool IsBlankChar(Char c) { return c <= 32; }
inline bool IsDigitChar(Char c) { return c >= '0' && c <= '9'; }

// U+4E00..U+9FFF, U+F900..U+FAFF and U+3000..U+30FF break lines around them.
inline bool IsIdeographic(Char c) {
  const unsigned hi = c >> 8;
  return (hi >= 0x4E && hi <= 0x9F) || hi == 0xF9 || hi == 0xFA || hi == 0x30;
}

// Marks that must not start a line: they stay with the ideograph before them.
constexpr StringView kClosingMarks =
    u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019\u201D\u3015\u3009\u300B"
    u"\u300D\u300F\u3017\u3011";

inline bool IsClosingMark(Char c) { return kClosingMarks.find(c) != StringView::npos; }

// Indexed by the number of fraction digits kept, 0 to 7; the limit in ReadFraction must not
// outgrow it.
constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

}  // namespace

TStringParser::TStringParser(const String& A) { Init(A); }

// RaiseException keeps its setting when a new text is taken.
void TStringParser::Init(const String& A) {
  FText = A;
  FPos = 0;
}

void TStringParser::IncorrectNumber() { throw EConvertError(u"Incorrect number"); }

void TStringParser::SkipBlanks() {
  while (FPos < FText.size() && IsBlankChar(FText[FPos])) ++FPos;
}

// Only one comma is taken, so without strict syntax "1,,2" gives ReadInt 1, then 0 for the gap,
// then 2.
void TStringParser::CommaRule() {
  SkipBlanks();
  if (GetCurrent() == ',') {
    ++FPos;
    SkipBlanks();
  }
}

// For "+-5", false as the argument takes both signs and yields -5; true takes only the "+", so
// ReadInt finds no digit at the "-".
bool TStringParser::ReadSign(bool APlusOrMinus) {
  if (GetCurrent() == '+') {
    ++FPos;
    if (APlusOrMinus) return false;
  }
  if (GetCurrent() == '-') {
    ++FPos;
    return true;
  }
  return false;
}

void TStringParser::Skip(Integer n) {
  if (n > 0) FPos = std::min(FPos + size_t(n), FText.size());
}

void TStringParser::Skipto(Char c) {
  const size_t i = FText.find(c, FPos);
  FPos = i == String::npos ? FText.size() : i;
}

Char TStringParser::Next() {
  if (FPos < FText.size()) ++FPos;
  return GetCurrent();
}

Integer TStringParser::CharPos(Char c) const {
  const size_t i = FText.find(c, FPos);
  return i == String::npos ? 0 : Integer(i - FPos + 1);
}

Integer TStringParser::Line() const {
  Integer n = 0;
  for (size_t i = 0; i < FPos; ++i) n += FText[i] == '\n';
  return n;
}

// An empty s never matches, and neither does one with an ASCII capital, since only the text is
// folded.
bool TStringParser::StartsWith(const String& s) const {
  if (s.empty() || Empty() || s.size() > FText.size() - FPos) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = FText[FPos + i];
    if (c >= 'A' && c <= 'Z') c += 32;
    if (c != s[i]) return false;
  }
  return true;
}

// Tabs are kept, and nothing is removed once the cursor is at the end. A cursor inside the removed
// blanks moves back to the new end, so FPos never exceeds the length.
void TStringParser::SkipEndBlanks() {
  if (Empty()) return;
  size_t n = FText.size();
  while (n > 1 && (FText[n - 1] == ' ' || FText[n - 1] == '\r' || FText[n - 1] == '\n')) --n;
  if (n < FText.size()) {
    FText.resize(n);
    if (FPos > n) FPos = n;
  }
}

// ---- Pieces of text ---------------------------------------------------------------

void TStringParser::ReadWord(String& s, bool DoSkipBlanks) {
  if (DoSkipBlanks) SkipBlanks();
  s.clear();
  if (Empty()) return;
  // The first unit is taken unchecked, so a delimiter under the cursor still moves it forward and
  // repeated calls cannot stall.
  const size_t start = FPos++;
  for (; FPos < FText.size(); ++FPos) {
    const Char c = FText[FPos];
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '(' || c == ')' || c == ',') break;
  }
  s.assign(FText, start, FPos - start);
}

bool TStringParser::ReadParam(String& s) {
  SkipBlanks();
  s.clear();
  if (Empty()) return false;
  // Steps over the delimiter that stopped the previous call. "(,a)" gives an empty argument and
  // then "a", while "()" and the end of "(a,)" give False because the ")" is tested before an
  // argument starts.
  if (GetCurrent() == ',' || GetCurrent() == '(') ++FPos;
  if (GetCurrent() == ')') {
    ++FPos;
    return false;
  }
  const size_t start = FPos;
  for (; FPos < FText.size(); ++FPos) {
    const Char c = FText[FPos];
    if (c == '(' || c == ')' || c == ',') break;
  }
  s.assign(FText, start, FPos - start);
  return true;
}

void TStringParser::ReadtoChar(Char c, String& s, bool DoSkipBlanks) {
  if (DoSkipBlanks) SkipBlanks();
  s.clear();
  if (Empty()) return;
  // Taking the leading run of c first ensures progress when the cursor was left on the delimiter.
  // It also means that "a;;b" split at ";" gives "a" and then ";b", not an empty piece.
  const size_t start = FPos;
  while (FPos < FText.size() && FText[FPos] == c) ++FPos;
  while (FPos < FText.size() && FText[FPos] != c) ++FPos;
  size_t end = FPos;
  if (DoSkipBlanks) {
    while (end > start && IsBlankChar(FText[end - 1])) --end;
    if (FPos < FText.size()) ++FPos;
  }
  s.assign(FText, start, end - start);
}

void TStringParser::ReadtoChars(const THtCharSet& sc, String& s1) {
  SkipBlanks();
  s1.clear();
  if (Empty()) return;
  const size_t start = FPos;
  while (FPos < FText.size() && !sc.Contains(FText[FPos])) ++FPos;
  s1.assign(FText, start, FPos - start);
}

void TStringParser::ReadtoWordBreak(String& s) {
  s.clear();
  if (Empty()) return;
  const size_t n = FText.size(), start = FPos;
  const Char first = FText[FPos];
  // A break unit under the cursor is stepped over first, or the scan below would stop on it again
  // with an empty piece. "well-known" thus gives "well" and "-known", and spaces likewise lead the
  // next piece.
  if (first == '-' || first == '/' || IsIdeographic(first)) ++FPos;
  while (FPos < n && FText[FPos] == ' ') ++FPos;
  for (;;) {
    for (; FPos < n; ++FPos) {
      const Char c = FText[FPos];
      if (c == ' ' || c == '-' || c == '/' || IsIdeographic(c)) break;
    }
    // An ideograph followed by a closing mark stays in this piece with the mark.
    if (FPos + 1 < n && IsIdeographic(FText[FPos]) && IsClosingMark(FText[FPos + 1])) {
      FPos += 2;
      continue;
    }
    break;
  }
  s.assign(FText, start, FPos - start);
}

// An empty line and the end of the text both give an empty s, so callers that loop must test
// Empty() before each call.
void TStringParser::ReadLn(String& s) {
  const size_t n = FText.size(), start = FPos;
  while (FPos < n && FText[FPos] != '\r' && FText[FPos] != '\n') ++FPos;
  s.assign(FText, start, FPos - start);
  if (FPos < n && FText[FPos] == '\r') {
    ++FPos;
    if (FPos < n && FText[FPos] == '\n') ++FPos;
  } else if (FPos < n && FText[FPos] == '\n') {
    ++FPos;
  }
}

// Blanks are not skipped first: a cursor on a space gives an empty operand and does not move. In
// "a[b=1]=2" the first "=" is shielded by the bracket, so the operand is "a[b=1]" and the cursor
// rests on the second "=". IsAttribute is only ever set here, so the caller must clear it
// beforehand.
void TStringParser::ReadOperand(String& s, bool& IsString, bool& IsAttribute) {
  const size_t start = FPos;
  bool inQuotes = false;
  Integer depth = 0;
  for (; FPos < FText.size(); ++FPos) {
    const Char c = FText[FPos];
    if (c == '"' || c == '\'') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      if (c == '[') ++depth;
      else if (c == ']') --depth;
      else if (depth == 0 && (c == ' ' || c == '!' || c == '<' || c == '=' || c == '>')) break;
    }
  }
  s = Trim(StringView(FText).substr(start, FPos - start));
  if (!s.empty() && (s[0] == '"' || s[0] == '\'')) {
    IsString = true;
    s = s.size() >= 2 ? s.substr(1, s.size() - 2) : String();
  } else {
    IsString = false;
    if (!s.empty() && s[0] == '@') {
      IsAttribute = true;
      s.erase(0, 1);
    }
  }
}

// ---- Numbers -----------------------------------------------------------------------

Integer TStringParser::ReadInt() {
  CommaRule();
  if (Empty()) return 0;
  const bool neg = ReadSign(true);
  if (RaiseException && !AtDigit()) IncorrectNumber();
  uint32_t v = 0;  // wraps like the 32-bit value it stands for
  for (; AtDigit(); ++FPos) v = v * 10 + (FText[FPos] - '0');
  // Negating while still unsigned lets "-2147483648" through without signed overflow.
  return Integer(neg ? 0u - v : v);
}

Integer TStringParser::ReadInt1() {
  CommaRule();
  if (Empty()) return 0;
  const bool neg = ReadSign(true);
  if (RaiseException && !AtDigit()) IncorrectNumber();
  if (Empty()) return 0;  // a sign with nothing after it
  const Integer v = Integer(FText[FPos++]) - '0';
  return neg ? -v : v;
}

// Does not look at RaiseException: no digits simply give 0. No prefix is understood, so "0x1F"
// gives 0 with the cursor on the "x". Digits past 64 bits push the highest ones out.
Int64 TStringParser::ReadHex() {
  CommaRule();
  if (Empty()) return 0;
  const bool neg = ReadSign(false);
  uint64_t v = 0;
  for (; FPos < FText.size(); ++FPos) {
    const Char c = FText[FPos];
    unsigned d;
    if (IsDigitChar(c)) d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * 16 + d;
  }
  return Int64(neg ? 0 - v : v);
}

Int64 TStringParser::ReadBin() {
  SkipBlanks();
  if (Empty()) return 0;
  const bool neg = ReadSign(false);
  uint64_t v = 0;
  for (; FPos < FText.size() && (FText[FPos] == '0' || FText[FPos] == '1'); ++FPos) v = v * 2 + (FText[FPos] - '0');
  return Int64(neg ? 0 - v : v);
}

// The cursor must be on the "." because it is stepped over unchecked. ".12345678" gives 1234567 /
// 1e7, with the 8 consumed but not counted.
double TStringParser::ReadFraction() {
  ++FPos;  // the "."
  Int64 f = 0;
  int k = 0;
  for (; AtDigit(); ++FPos)
    if (k < 7) {
      f = f * 10 + (FText[FPos] - '0');
      ++k;
    }
  return double(f) / kPow10[k];
}

double TStringParser::ReadNum() {
  CommaRule();
  if (Empty()) return 0;
  const bool neg = ReadSign(false);
  Int64 v = 0;
  bool cut = false;
  while (AtDigit()) {
    v = v * 10 + (FText[FPos++] - '0');
    // Testing after each digit keeps v far below overflow. "12345678901.5" stops at 1234567890 and
    // leaves "1.5" for the next read, which is why a cut number takes no fraction.
    if (v > 214748364) {
      cut = true;
      break;
    }
  }
  double r = double(v);
  if (!cut && GetCurrent() == '.') r += ReadFraction();
  return neg ? -r : r;
}

double TStringParser::ReadNumEx() {
  CommaRule();
  if (Empty()) {
    if (RaiseException) IncorrectNumber();
    return 0;
  }
  const bool neg = ReadSign(false);
  const size_t n = FText.size();
  // Strict syntax refuses ".5" and "012" but accepts "0.5".
  if (RaiseException && (!AtDigit() || (FText[FPos] == '0' && FPos + 1 < n && IsDigitChar(FText[FPos + 1]))))
    IncorrectNumber();
  Int64 v = 0;
  bool big = false;
  while (AtDigit()) {
    v = v * 10 + (FText[FPos++] - '0');
    if (v > 214748364) {
      big = true;
      break;
    }
  }
  double r = double(v);
  if (big)
    for (; AtDigit(); ++FPos) r = r * 10 + (FText[FPos] - '0');
  if (GetCurrent() == '.') {
    if (RaiseException && !(FPos + 1 < n && IsDigitChar(FText[FPos + 1]))) IncorrectNumber();
    r += ReadFraction();
  }
  const Char e = GetCurrent();
  // The "e" is taken only when a sign or digit follows, so "2em" gives 2 and leaves "em" to be
  // read as a unit.
  if ((e == 'e' || e == 'E') && FPos + 1 < n &&
      (FText[FPos + 1] == '+' || FText[FPos + 1] == '-' || IsDigitChar(FText[FPos + 1]))) {
    ++FPos;
    const Integer exponent = ReadInt();
    // Without the strict syntax an exponent of 38 or more is ignored.
    if (RaiseException || exponent < 38) r *= std::pow(10.0, exponent);
  }
  return neg ? -r : r;
}

bool TStringParser::ReadIntOrFloat(Int64& IntValue, double& ExtValue) {
  IntValue = 0;
  ExtValue = 0;
  SkipBlanks();
  if (Empty()) {
    if (RaiseException) IncorrectNumber();
    return true;
  }
  const bool neg = ReadSign(false);
  const size_t n = FText.size();
  if (RaiseException && (!AtDigit() || (FText[FPos] == '0' && FPos + 1 < n && IsDigitChar(FText[FPos + 1]))))
    IncorrectNumber();
  const size_t digits = FPos;
  bool isInt = true;
  // A digit that would take the value past the largest 64-bit integer makes it a float.
  for (; AtDigit(); ++FPos) {
    const Int64 d = FText[FPos] - '0';
    // Tested before multiplying, so IntValue cannot overflow: 9223372036854775807 still fits,
    // while a last digit of 8 breaks out. The sign is not considered, so -9223372036854775808
    // comes back as a float.
    if (IntValue > (INT64_MAX - d) / 10) break;
    IntValue = IntValue * 10 + d;
  }
  if (AtDigit()) {
    isInt = false;
    ExtValue = double(IntValue);
    for (; AtDigit(); ++FPos) ExtValue = ExtValue * 10 + (FText[FPos] - '0');
  }
  auto toFloat = [&] {
    if (isInt) {
      isInt = false;
      ExtValue = double(IntValue);
    }
  };
  // "1..5" is the range operator after the integer 1.
  if (!(GetCurrent() == '.' && FPos + 1 < n && FText[FPos + 1] == '.')) {
    if (GetCurrent() == '.') {
      if (RaiseException && !(FPos + 1 < n && IsDigitChar(FText[FPos + 1]))) IncorrectNumber();
      toFloat();
      ExtValue += ReadFraction();
    }
    const Char e = GetCurrent();
    if ((e == 'e' || e == 'E') && FPos + 1 < n &&
        (FText[FPos + 1] == '+' || FText[FPos + 1] == '-' || IsDigitChar(FText[FPos + 1]))) {
      ++FPos;
      const Integer exponent = ReadInt();
      toFloat();
      ExtValue *= std::pow(10.0, exponent);
    }
  }
  // A float keeps every digit written: the double nearest to the text, as
  // StrToFloat reads it (the sum above stays only where that overflows).
  Extended exact;
  // ReadFraction counts seven digits, so "0.123456789" is only 0.1234567 until this rereads the
  // slice. The slice starts after the sign, which is applied once below. For a float, IntValue may
  // still hold leading digits and must not be used.
  if (!isInt && TryStrToFloat(StringView(FText).substr(digits, FPos - digits), exact)) ExtValue = exact;
  if (neg) {
    if (isInt) IntValue = -IntValue;
    else ExtValue = -ExtValue;
  }
  return isInt;
}

// Narrower than IsIdeographic: kana and the punctuation in U+3000..U+30FF do not count here.
bool HasCJKChars(StringView s) {
  for (Char c : s)
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return true;
  return false;
}
