/*
 * Splits style sheet text into tokens, one per call of Next, which overwrites the shared Token.
 * Next looks at the first character and picks a reader, and the reader fills in the type and the
 * name. ReadNumber works on the parser's own position; the other readers advance the pointer they
 * are given, and Next then moves the parser there. Blanks and comments come out as tokens too, so
 * a caller that does not want them has to skip them.
 */
#include "css/csstokenizer.h"

#include <cmath>

#include "core/numutils.h"

VM_IMPLEMENT_CLASS(TCSSTokenizer)

namespace {

// Setting bit 0x20 folds upper case onto lower case, so one range test serves both: 'A' (0x41)
// becomes 0x61, while '@' and '[' land on 0x60 and 0x7B, just outside.
inline bool IsAsciiLetter(Char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsDigit(Char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(Char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Identifier characters: "-", digits, letters, "\", "_" and everything above U+00FF
// (U+0080..U+00FF end an identifier).
inline bool IsIdentChar(Char c) {
  return c >= 0x100 || IsAsciiLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == '\\';
}
inline Char LowerAscii(Char c) { return c >= 'A' && c <= 'Z' ? Char(c + 32) : c; }

void AppendEscapedCodePoint(String& s, uint32_t cp) {
  if (cp > 0xFFFF && cp <= 0x10FFFF) {
    // 0xD7C0 is 0xD800 - (0x10000 >> 10), which takes off the plane offset in the same addition.
    // U+1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
    s += Char(0xD7C0 + (cp >> 10));
    s += Char(0xDC00 + (cp & 0x3FF));
  } else {
    s += Char(cp & 0xFFFF);  // beyond U+10FFFF or a lone surrogate: its low 16 bits
  }
}

}  // namespace

TCSSTokenizer::TCSSTokenizer(const String& Text, bool AParseNumbers)
    : Parser(std::make_unique<TStringParser>(Text)), ParseNumbers(AParseNumbers) {
  const Char* p = Tail();
  while (*p && *p < 0x21) ++p;
  MoveTo(p);
}

// Expects p just past the backslash and not on the terminator, which the one-character branch
// would step over; both callers test for that first. One space after the digits belongs to the
// escape: "\41 B" reads as "AB".
void TCSSTokenizer::ReadEscape(const Char*& p, String& Dest) {
  const Char* h = p;
  while (h - p < 6 && IsHexDigit(*h)) ++h;
  if (h == p) {  // no digit: the character itself
    Dest += *p++;
    return;
  }
  AppendEscapedCodePoint(Dest, uint32_t(HexStrToInt(StringView(p, size_t(h - p)))));
  p = h;
  if (*p == ' ') ++p;
}

void TCSSTokenizer::ReadIdent(const Char*& p) {
  Token.Color = 0;
  Token.Name.clear();
  for (;;) {
    const Char* start = p;
    while (*p != '\\' && IsIdentChar(*p)) ++p;
    Token.Name.append(start, size_t(p - start));
    if (*p != '\\') break;
    ++p;
    const Char c = *p;
    // A backslash at the very end is dropped. p stays on the terminator, so the following Next
    // reports the end.
    if (c == 0) break;
    if (c == '\r') {  // line continuation
      ++p;
      if (*p == '\n') ++p;
    } else if (c == ' ' || c == '"' || c == '\\') {
      Token.Name += c;
      ++p;
    } else {
      ReadEscape(p, Token.Name);
    }
  }
  Token.CType = Token.Name.empty() ? ctSpace : ctIdent;
  // The "(" of a function is left unread and comes as the next token, while url( is stepped over
  // because its argument is taken raw into one ctURI token.
  if (*p != '(') return;
  if (Token.Name.size() == 3 && LowerAscii(Token.Name[0]) == 'u' && LowerAscii(Token.Name[1]) == 'r' &&
      LowerAscii(Token.Name[2]) == 'l') {
    ++p;
    ReadURL(p);
  } else {
    Token.CType = ctFunction;
  }
}

void TCSSTokenizer::ReadURL(const Char*& p) {
  Token.CType = ctURI;
  while (*p && *p <= 0x20) ++p;
  const Char q = *p;
  if (q == '"' || q == '\'') {
    const Char* start = ++p;
    while (*p && *p != q) ++p;
    Token.Name.assign(start, size_t(p - start));
    while (*p && *p != ')') ++p;
    if (*p) ++p;
  } else if (q == ')') {
    Token.Name.clear();
  } else {
    // Unquoted text runs to the ")" and loses the blanks around it: "url( a.png )" gives "a.png".
    const Char* start = p;
    while (*p && *p != ')') ++p;
    const Char* end = p;
    while (end > start && end[-1] <= 0x20) --end;
    Token.Name.assign(start, size_t(end - start));
    if (*p) ++p;
  }
}

// Starts on the opening quote and remembers it, so the other kind of quote may occur inside. The
// name gets the text without quotes; a carriage return or the end of the text also ends the
// string.
void TCSSTokenizer::ReadString(const Char*& p) {
  Token.CType = ctString;
  Token.Name.clear();
  const Char q = *p++;
  for (;;) {
    const Char* start = p;
    while (*p && *p != q && *p != '\r' && *p != '\\') ++p;
    Token.Name.append(start, size_t(p - start));
    const Char c = *p;
    if (c == 0) return;
    if (c == q || c == '\r') {
      ++p;
      return;
    }
    ++p;  // the backslash
    const Char e = *p;
    if (e == 0) return;
    if (e == '\r') {
      ++p;
      if (*p == '\n') ++p;
    } else if (e == ' ' || e == '"' || e == '\\') {
      Token.Name += e;
      ++p;
    } else {
      ReadEscape(p, Token.Name);
    }
  }
}

namespace {

// Degrees in one of the angle units starting at P (turn, rad, grad, in any case,
// not followed by another letter), or 0.
double AngleUnitTurn(const Char* P) {
  static const struct {
    const char* Name;
    double Degrees;
  } kUnits[] = {{"turn", 360}, {"rad", 180 / M_PI}, {"grad", 0.9}};
  for (const auto& u : kUnits) {
    size_t i = 0;
    while (u.Name[i] && P[i] && LowerAscii(P[i]) == Char(u.Name[i])) ++i;
    if (!u.Name[i] && !IsAsciiLetter(P[i])) return u.Degrees;
  }
  return 0;
}

}  // namespace

void TCSSTokenizer::ReadNumber() {
  Token.CType = ctNumber;
  const Char* start = Tail();
  if (ParseNumbers) {
    const double v = Parser->ReadNumEx();
    // Magnitudes from 1e38 up, and NaN, become 0, which keeps infinities out of the Single.
    Token.AsFloat = std::fabs(v) < 1e38 ? Single(v) : 0;
  } else {
    const Char* p = start;
    while (IsDigit(*p) || *p == '+' || *p == '-' || *p == '.') ++p;
    MoveTo(p);
  }
  const Char* p = Tail();
  // One character before the sign is tolerated, so "50 %" is a percentage too; it stays in the
  // name.
  if (*p == '%' || (*p && p[1] == '%')) {
    p += *p == '%' ? 1 : 2;
    Token.CType = ctPercentage;
    Token.MUnit = muPercent;
  } else if (IsAsciiLetter(*p)) {
    const Char l1 = LowerAscii(p[0]), l2 = p[1] ? LowerAscii(p[1]) : Char(0);
    const Char c3 = p[1] ? p[2] : Char(0);
    const bool endsUnit = !IsAsciiLetter(c3) && !IsDigit(c3);
    int unit = -1;
    // Order matters in this chain: "vw" has to be tested before the bare "v", which would take it
    // as muVH.
    if (l1 == 'p' && l2 == 'x') unit = muPX;
    else if (l1 == 'p' && l2 == 't') unit = muPt;
    else if (l1 == 'p' && l2 == 'c') unit = muPC;
    else if (l1 == 'c' && l2 == 'm' && endsUnit) unit = muCM;
    else if (l1 == 'm' && l2 == 'm') unit = muMM;
    else if (l1 == 'i' && l2 == 'n' && endsUnit) unit = muIN;
    else if (l1 == 'e' && l2 == 'm' && endsUnit) unit = muEM;
    else if (l1 == 'e' && l2 == 'x') unit = muEX;
    else if (l1 == 'r' && l2 == 'e' && c3 == 'm') unit = muREM;
    else if (l1 == 'd' && l2 == 'e' && c3 == 'g') unit = muDeg;
    else if (const double turn = AngleUnitTurn(p); turn > 0) {
      // Other angle units are read as degrees: every angle reader takes those.
      unit = muDeg;
      // 0.25turn becomes 0.25 * 360 = 90 with muDeg.
      Token.AsFloat = Single(double(Token.AsFloat) * turn);
    }
    else if (l1 == 'm' && l2 == 's') unit = muMS;
    else if (l1 == 's') unit = muS;
    else if (l1 == 'v' && l2 == 'w') unit = muVW;
    else if (l1 == 'v') unit = muVH;
    if (unit >= 0) {
      Token.CType = ctDimension;
      Token.MUnit = TMeasureUnit(unit);
      while (IsAsciiLetter(*p)) ++p;
    } else {
      // Not a unit: the digits and the hexadecimal run after them are one identifier.
      Token.CType = ctIdent;
      // "12ab" ends up as the identifier "12ab" without a numeric value, as a colour written
      // without "#" needs.
      Token.AsFloat = 0;
      while (IsHexDigit(*p)) ++p;
    }
  }
  Token.Name.assign(start, size_t(p - start));
  MoveTo(p);
}

void TCSSTokenizer::ReadComment(const Char*& p) {
  Token.CType = ctComment;
  p += 2;
  const Char* start = p;
  while (*p && !(*p == '*' && p[1] == '/')) ++p;
  if (*p) {
    Token.Name.assign(start, size_t(p - start));
    p += 2;
  } else {
    Token.Name.assign(start, p > start ? size_t(p - start - 1) : 0);
  }
}

bool TCSSTokenizer::Next() {
  const Char* p = Tail();
  const Char c = *p;
  if (c == 0) {
    Eof = true;
    return false;
  }
  Token.StartPos = Parser->Pos();
  // Other fields are rewritten only by the readers that assign them, so check CType before using
  // AsFloat or MUnit.
  Token.Flags = 0;
  bool result = true;
  switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ': {
      const Char* start = p++;
      while (*p && *p <= 0x20) ++p;
      Token.CType = ctSpace;
      Token.Name.assign(start, size_t(p - start));
      // Blanks that end the text return False although Token is filled; Eof is set by the call
      // after that.
      result = *p != 0;
      break;
    }
    case '"':
    case '\'':
      ReadString(p);
      break;
    case '#':
      ++p;
      // Going through ReadIdent keeps "#123" from being read as a number. The name omits the "#",
      // whereas an at-keyword gets its "@" back.
      ReadIdent(p);
      Token.CType = ctHash;
      break;
    case '@':
      ++p;
      ReadIdent(p);
      Token.CType = ctAtKeyword;
      Token.Name.insert(Token.Name.begin(), '@');
      break;
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '[':
    case ']':
    case '{':
    case '}': {
      static constexpr struct {
        Char C;
        TCSSTokenType T;
      } kSingles[] = {{'(', ctOpenPar},   {')', ctClosePar},  {',', ctComma},
                      {':', ctColon},     {';', ctSemicolon}, {'[', ctOpenBr},
                      {']', ctCloseBr},   {'{', ctBlockStart}, {'}', ctBlockEnd}};
      for (const auto& s : kSingles)
        if (s.C == c) Token.CType = s.T;
      Token.Name.assign(1, c);
      ++p;
      break;
    }
    case '-':
      if (IsDigit(p[1]) || p[1] == '.') {
        ReadNumber();
        // ReadNumber has already moved the parser. Without this reload, the final MoveTo would go
        // back to the token's start and Next would repeat it endlessly.
        p = Tail();
      } else {
        ReadIdent(p);
      }
      break;
    case '.':
      // Without a digit after it the dot is a delimiter, as in the selector "p.note".
      if (IsDigit(p[1])) {
        ReadNumber();
        p = Tail();
      } else {
        Token.CType = ctDelimiter;
        Token.Name.assign(1, c);
        ++p;
      }
      break;
    case '/':
      if (p[1] == '*') {
        ReadComment(p);
      } else {
        Token.CType = ctSlash;
        Token.Name.assign(1, c);
        ++p;
      }
      break;
    default:
      if (IsDigit(c)) {
        ReadNumber();
        p = Tail();
      } else if (IsAsciiLetter(c) || c == '_' || c == '\\' || c >= 0x100) {
        ReadIdent(p);
      } else {
        // A "+" ends here as well, so "+5" gives a delimiter and then a number.
        Token.CType = ctDelimiter;
        Token.Name.assign(1, c);
        ++p;
      }
  }
  MoveTo(p);
  // EndPos is inclusive: it names the token's last character.
  Token.EndPos = Parser->Pos() - 1;
  return result;
}
