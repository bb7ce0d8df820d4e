/*
 * Reads JSON text into a tree of THtXMLNode by recursive descent with one current token. The
 * tokenizer picks a reader from the class of the first character and overwrites CurToken in place,
 * so references to it see each new token. Its own FPos leads, and the scanner is moved up behind
 * it to read numbers and count lines. LoadJSON starts the first token, ReadJSON turns objects and
 * arrays into child nodes and plain members into attributes, and NextNameValue reads the pairs.
 * Errors are raised as exceptions.
 */
#include "core/json.h"

#include "core/xmlnode.h"

VM_IMPLEMENT_CLASS(THtJSONTokenizer)
VM_IMPLEMENT_CLASS(THtJSONParser)
VM_IMPLEMENT_CLASS(EHtJSONParserException)

namespace {

// ccUnknown has to stay first: 0 is what the entries that TJSONClasses does not set hold.
enum : uint8_t { ccUnknown, ccSpace, ccString, ccComma, ccNumber, ccColon, ccArrayStart, ccArrayEnd,
                 ccObjectStart, ccObjectEnd, ccIdent };

// Gives the kind of token a character below 256 can start, not what may follow in it. Capitals are
// left as ccUnknown, so "Name" is read whole but comes out as jtUnknown, while "nAme" is a
// jtIdent.
struct TJSONClasses {
  uint8_t c[256] = {};
  constexpr TJSONClasses() {
    for (char u : {'\t', '\n', '\r', ' '}) c[uint8_t(u)] = ccSpace;
    c[uint8_t('"')] = c[uint8_t('\'')] = ccString;
    c[uint8_t(',')] = ccComma;
    c[uint8_t('-')] = c[uint8_t('.')] = ccNumber;
    for (int u = '0'; u <= '9'; ++u) c[u] = ccNumber;
    c[uint8_t(':')] = ccColon;
    c[uint8_t('[')] = ccArrayStart;
    c[uint8_t(']')] = ccArrayEnd;
    c[uint8_t('{')] = ccObjectStart;
    c[uint8_t('}')] = ccObjectEnd;
    c[uint8_t('_')] = ccIdent;
    for (int u = 'a'; u <= 'z'; ++u) c[u] = ccIdent;
  }
};
constexpr TJSONClasses kJSONClass;

inline int JsonHexDigit(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Tells what may continue an identifier after its first character: "max-width" is one token, but a
// dot ends it.
inline bool IdentPart(Char c) {
  return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c >= 0x100;
}

[[noreturn]] void Fail(StringView msg) { throw EHtJSONParserException(String(msg)); }

}  // namespace

// ---- Tokenizer ----------------------------------------------------------------------

THtJSONTokenizer::THtJSONTokenizer(const String& AText) : Scanner(std::make_unique<TStringParser>(AText)) {
  Scanner->RaiseException = true;
  // Taken before the scanner moves, so that index 0 here is the scanner's position 1. The pointer
  // is into the scanner's text and does not depend on AText.
  FText = Scanner->PTail();
  FLength = AText.size();
  while (FPos < FLength && FText[FPos] <= 0x20) ++FPos;
  SyncScanner();
}

THtJSONTokenizer::~THtJSONTokenizer() = default;

// Positions in the scanner count from 1 and FPos from 0: with FPos 12 and Pos 6 the scanner skips
// 12 - 5 = 7. It only moves forward, so a scanner already there stays put.
void THtJSONTokenizer::SyncScanner() {
  const size_t at = size_t(Scanner->Pos() - 1);
  if (FPos > at) Scanner->Skip(Integer(FPos - at));
}

void THtJSONTokenizer::EscapeError() {
  SyncScanner();
  throw EHtJSONParserException(u"Incorrect unicode escape at line %d", {Scanner->Line()});
}

bool THtJSONTokenizer::NextToken() {
  if (FPos >= FLength) {
    AtEnd = true;
    return false;
  }
  THtJSONToken& t = CurToken;
  t.TokenStart = Integer(FPos);
  const Char c = FText[FPos];
  bool result = true;
  // Units from 256 up have no entry in the table and must not index it.
  switch (c < 256 ? kJSONClass.c[c] : uint8_t(ccUnknown)) {
    case ccSpace:
      t.TokenKind = jtSpace;
      while (FPos < FLength && FText[FPos] <= 0x20) ++FPos;
      // Blanks that reach the end already give False, so NextNSToken reports the end without
      // another call. AtEnd is set only by the next call.
      result = FPos < FLength;
      break;
    case ccString: ReadString(); break;
    case ccIdent: ReadIdent(); break;
    case ccUnknown:
      // ReadIdent takes the first unit whatever it is, so even a stray symbol moves FPos on. It
      // also sets a kind, which is why jtUnknown is assigned after it.
      ReadIdent();
      t.TokenKind = jtUnknown;
      break;
    // Punctuation leaves TokenText as it was, so callers have to go by TokenKind.
    case ccComma: t.TokenKind = jtComma, ++FPos; break;
    case ccColon: t.TokenKind = jtColon, ++FPos; break;
    case ccArrayStart: t.TokenKind = jtArrayStart, ++FPos; break;
    case ccArrayEnd: t.TokenKind = jtArrayEnd, ++FPos; break;
    case ccObjectStart: t.TokenKind = jtObjectStart, ++FPos; break;
    case ccObjectEnd: t.TokenKind = jtObjectEnd, ++FPos; break;
    default: {  // a number, read by the scanner in its strict syntax
      // The scanner reads from its own position, so it must catch up first; afterwards FPos is
      // taken from it. TokenText keeps the number as written, so 12.50 stays "12.50".
      SyncScanner();
      t.TokenNumber = Scanner->ReadNumEx();
      const size_t end = size_t(Scanner->Pos() - 1);
      t.TokenText.assign(FText + FPos, end - FPos);
      t.TokenKind = jtNumber;
      FPos = end;
    }
  }
  t.TokenEnd = Integer(FPos);
  SyncScanner();
  return result;
}

bool THtJSONTokenizer::NextNSToken() {
  bool r;
  do r = NextToken();
  while (r && CurToken.TokenKind == jtSpace);
  return r;
}

void THtJSONTokenizer::ReadIdent() {
  const size_t start = FPos++;
  while (FPos < FLength && IdentPart(FText[FPos])) ++FPos;
  String& s = CurToken.TokenText;
  s.assign(FText + start, FPos - start);
  CurToken.TokenKind = s == u"true" || s == u"false" || s == u"null" ? jtValue : jtIdent;
}

// Either quote may open a string and only the same one closes it, so "it's" needs no escape. The
// token's offsets include the quotes: "ab" at offset 3 runs from 3 to 7 with a text of two units.
void THtJSONTokenizer::ReadString() {
  const Char quote = FText[FPos++];
  String& s = CurToken.TokenText;
  s.clear();
  for (;;) {
    // A run without escapes is copied at once.
    const size_t start = FPos;
    while (FPos < FLength) {
      const Char c = FText[FPos];
      if (c == quote || c == '\\' || c < 0x20) break;
      ++FPos;
    }
    s.append(FText + start, FPos - start);
    // Has to come before the read of FText[FPos] below.
    if (FPos >= FLength) Fail(u"Unterminated string");
    const Char c = FText[FPos];
    if (c == quote) break;
    if (c < 0x20) Fail(u"Unescaped control symbol");
    // An escape.
    if (FPos + 1 >= FLength) EscapeError();
    const Char e = FText[FPos + 1];
    FPos += 2;
    switch (e) {
      case 'b': s.push_back(0x08); break;
      case 'f': s.push_back(0x0C); break;
      case 'n': s.push_back('\n'); break;
      case 'r': s.push_back('\r'); break;
      case 't': s.push_back('\t'); break;
      case '/': s.push_back('/'); break;
      case '\\': s.push_back('\\'); break;
      case '"': s.push_back('"'); break;
      case 'u': {
        if (FLength - FPos < 4) EscapeError();
        unsigned v = 0;
        for (size_t i = 0; i < 4; ++i) {
          const int d = JsonHexDigit(FText[FPos + i]);
          if (d < 0) EscapeError();
          v = v * 16 + unsigned(d);
        }
        s.push_back(Char(v));  // one code unit; pairs come as two escapes
        FPos += 4;
        break;
      }
      case 'x': {
        if (FLength - FPos < 2) Fail(u"Unterminated string");
        // Taken as digits unchecked: whatever is not one counts 0.
        const int hi = JsonHexDigit(FText[FPos]), lo = JsonHexDigit(FText[FPos + 1]);
        // \x41 gives 65, "A", and \x4G gives 4 * 16 + 0 = 64, "@".
        s.push_back(Char((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo)));
        FPos += 2;
        break;
      }
      default:
        // Back onto the unit after the backslash, so that the scanner stops before it when the
        // line is counted.
        FPos -= 1;
        EscapeError();
    }
  }
  ++FPos;  // the closing quote
  CurToken.TokenKind = jtString;
}

void THtJSONTokenizer::ReadComment() {
  // Expects FPos on the two slashes. With two units or fewer left there is no comment text, and
  // FPos goes to the end.
  FPos = FLength - FPos > 2 ? FPos + 2 : FLength;
  const size_t start = FPos;
  while (FPos < FLength && FText[FPos] != '\r') ++FPos;
  CurToken.TokenText.assign(FText + start, FPos - start);
  CurToken.TokenKind = jtComment;
  if (FPos < FLength && FText[FPos] == '\r') ++FPos;
  if (FPos < FLength && FText[FPos] == '\n') ++FPos;
  SyncScanner();
}

// ---- Pair reader -------------------------------------------------------------------

THtJSONParser::THtJSONParser(const String& AText) {
  // LoadJSON tests for the missing tokenizer; NextNameValue and ReadJSON use it unchecked.
  if (!AText.empty()) Tokenizer = std::make_unique<THtJSONTokenizer>(AText);
}

THtJSONParser::~THtJSONParser() = default;

THtJSONTokenType THtJSONParser::NextNameValue() {
  THtJSONTokenizer& t = *Tokenizer;
  const THtJSONToken& k = t.CurToken;
  if (k.TokenKind != jtIdent && k.TokenKind != jtString) Fail(u"Name expected");
  // Copied now, because the next token overwrites k.
  MemberName = k.TokenText;
  if (!t.NextNSToken() || k.TokenKind != jtColon) Fail(u"Name expected");
  if (!t.NextNSToken()) Fail(u"Value expected");
  switch (k.TokenKind) {
    case jtIdent:
    case jtValue:
    case jtString: return jtIdent;
    case jtObjectStart:
    case jtArrayStart:
    case jtNumber: return k.TokenKind;
    default: Fail(u"Value expected");
  }
}

// ---- The tree ------------------------------------------------------------------------

void THtXMLNode::ReadJSON(THtJSONParser* P) {
  THtJSONTokenizer& t = *P->Tokenizer;
  const THtJSONToken& k = t.CurToken;
  static constexpr StringView kTokenExpected = u"Incorrect JSON, token expected.";
  FIsArray = k.TokenKind == jtArrayStart;
  // Only a plain value at the top of the text comes this way, since the nested calls below are
  // made for objects and arrays alone.
  if (k.TokenKind == jtValue || k.TokenKind == jtString || k.TokenKind == jtNumber) {
    SetValue(k.TokenText);
    return;
  }
  if (!t.NextNSToken()) Fail(kTokenExpected);
  // Bounds the recursion and with it the stack. Depth starts at 0, so 1025 levels pass and the
  // next one raises.
  if (P->Depth >= kMaxJSONNesting) Fail(u"JSON contains too many nested nodes");
  ++P->Depth;
  if (FIsArray) {
    if (Tag().empty()) SetTag(u"array");
    while (k.TokenKind != jtArrayEnd) {
      switch (k.TokenKind) {
        case jtValue:
        case jtString:
        case jtNumber: Add(u"value")->SetValue(k.TokenText); break;
        case jtObjectStart: Add(u"object")->ReadJSON(P); break;
        case jtArrayStart: Add(u"array")->ReadJSON(P); break;
        default: Fail(kTokenExpected);
      }
      if (!t.NextNSToken()) Fail(kTokenExpected);
      if (k.TokenKind == jtComma) {
        // A comma promises another element, so [1,] is refused here, and [1,,2] by the switch in
        // the next round.
        if (!t.NextNSToken() || k.TokenKind == jtArrayEnd) Fail(kTokenExpected);
      } else if (k.TokenKind != jtArrayEnd) {
        Fail(kTokenExpected);
      }
    }
  } else {
    if (Tag().empty()) SetTag(u"object");
    while (k.TokenKind != jtObjectEnd) {
      if (k.TokenKind != jtIdent && k.TokenKind != jtString) Fail(kTokenExpected);
      switch (P->NextNameValue()) {
        case jtObjectStart:
        // The name is handed to Add before the nested call overwrites MemberName.
        case jtArrayStart: Add(P->MemberName)->ReadJSON(P); break;
        default:
          // Made first, so that an empty text is kept as well.
          if (!Attributes()) CreateAttributes();
          // The value is stored as its text, so null and "null" both become the attribute text
          // "null".
          SetAttr(P->MemberName, k.TokenText);
      }
      if (!t.NextNSToken()) Fail(kTokenExpected);
      if (k.TokenKind == jtComma) {
        if (!t.NextNSToken() || k.TokenKind == jtObjectEnd) Fail(u"Name/Value expected after comma");
      } else if (k.TokenKind != jtObjectEnd) {
        Fail(kTokenExpected);
      }
    }
  }
  --P->Depth;
}

// The tree grows in this node while the text is read: nothing is removed first, and what was read
// before an error stays.
void THtXMLNode::LoadJSON(const String& JSON) {
  THtJSONParser p(JSON);
  if (!p.Tokenizer || !p.Tokenizer->NextNSToken()) Fail(u"JSON is empty");
  ReadJSON(&p);
  // Trailing blanks give False; a second value or a stray symbol raises.
  if (p.Tokenizer->NextNSToken()) Fail(u"JSON is not terminated properly");
}
