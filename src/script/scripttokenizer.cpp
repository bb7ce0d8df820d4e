/*
 * Cuts a script text into tokens, one per NextToken call, which dispatches on the character at
 * FPos to a reader for blanks, strings, comments, numbers or identifiers. Two cursors share the
 * text: FPos, used for scanning, and the string parser's own position, used for numbers;
 * SyncCursor before and TakeCursor after each number read keep them together. LastTokenType, the
 * type of the previous token that was neither space nor comment, decides ambiguous characters such
 * as a sign or an ampersand. Line is advanced by whichever reader crosses a line break, and errors
 * go through RaiseError, which returns only if the handler accepts them.
 */
#include "script/scripttokenizer.h"

#include <mutex>

#include "script/scriptunit.h"

VM_IMPLEMENT_CLASS(TScriptTokenizer)

const TReservedRec ReservedWords[ReservedWordCount] = {
    {u"array", rtNone, ttVarType},
    {u"break", rtBreak, ttReserved},
    {u"class", rtClass, ttReserved},
    {u"else", rtElse, ttReserved},
    {u"function", rtFunc, ttReserved},
    {u"object", rtObject, ttReserved},
    {u"if", rtIf, ttReserved},
    {u"then", rtThen, ttReserved},
    {u"do", rtDo, ttReserved},
    {u"for", rtFor, ttReserved},
    {u"to", rtTo, ttReserved},
    {u"downto", rtDownto, ttReserved},
    {u"case", rtCase, ttReserved},
    {u"of", rtOf, ttReserved},
    {u"begin", rtBegin, ttReserved},
    {u"end", rtEnd, ttReserved},
    {u"var", rtVar, ttReserved},
    {u"external", rtExternal, ttReserved},
    {u"procedure", rtProc, ttReserved},
    {u"continue", rtContinue, ttReserved},
    {u"exit", rtExit, ttReserved},
    {u"try", rtTry, ttReserved},
    {u"except", rtExcept, ttReserved},
    {u"on", rtOn, ttReserved},
    {u"constructor", rtConstructor, ttReserved},
    {u"destructor", rtDestructor, ttReserved},
    {u"finally", rtFinally, ttReserved},
    {u"uses", rtUses, ttReserved},
    {u"const", rtConst, ttReserved},
    {u"unit", rtUnit, ttReserved},
    {u"program", rtProgram, ttReserved},
    {u"interface", rtInterface, ttReserved},
    {u"implementation", rtImplementation, ttReserved},
    {u"initialization", rtInitialization, ttReserved},
    {u"raise", rtRaise, ttReserved},
    {u"abstract", rtAbstract, ttReserved},
    {u"overload", rtOverload, ttReserved},
    {u"override", rtOverride, ttReserved},
    {u"private", rtPrivate, ttReserved},
    {u"protected", rtProtected, ttReserved},
    {u"public", rtPublic, ttReserved},
    {u"published", rtPublished, ttReserved},
    {u"packed", rtPacked, ttReserved},
    {u"static", rtStatic, ttReserved},
    {u"record", rtRecord, ttReserved},
    {u"type", rtType, ttReserved},
    {u"property", rtProperty, ttReserved},
    {u"parallel", rtParallel, ttReserved},
    {u"repeat", rtRepeat, ttReserved},
    {u"until", rtUntil, ttReserved},
    {u"virtual", rtVirtual, ttReserved},
    {u"while", rtWhile, ttReserved},
    {u"integer", rtNone, ttVarType},
    {u"int64", rtNone, ttVarType},
    {u"cardinal", rtNone, ttVarType},
    {u"string", rtNone, ttVarType},
    {u"widestring", rtNone, ttVarType},
    {u"ansistring", rtNone, ttVarType},
    {u"rawbytestring", rtNone, ttVarType},
    {u"tbytes", rtNone, ttVarType},
    {u"word", rtNone, ttVarType},
    {u"char", rtNone, ttVarType},
    {u"pchar", rtNone, ttVarType},
    {u"boolean", rtNone, ttVarType},
    {u"byte", rtNone, ttVarType},
    {u"tdatetime", rtNone, ttVarType},
    {u"double", rtNone, ttVarType},
    {u"extended", rtNone, ttVarType},
    {u"set", rtNone, ttVarType},
    {u"true", rtNone, ttBoolValue},
    {u"false", rtNone, ttBoolValue},
    {u"and", rtNone, ttBoolOp},
    {u"or", rtNone, ttBoolOp},
    {u"not", rtNone, ttBoolOp},
    {u"div", rtNone, ttOperation},
    {u"mod", rtNone, ttOperation},
    {u"shl", rtNone, ttOperation},
    {u"shr", rtNone, ttOperation},
    {u"xor", rtNone, ttOperation},
    {u"is", rtNone, ttOperation},
    {u"in", rtNone, ttOperation},
    {u"longint", rtNone, ttVarType},
};

namespace {

// The bucket index range runs from '0' (48) to 'z' (122), hence 122 - 48 + 1 = 75 slots for each
// of the two characters. It spans digits, both letter cases and the punctuation between them.
constexpr Char kBucketLow = u'0', kBucketHigh = u'z';
constexpr int kBuckets = kBucketHigh - kBucketLow + 1;  // 75

using TReservedArray = std::vector<const TReservedRec*>;

// Indexed by first and second character, each less kBucketLow. "do" sits at [52][63], while "in",
// "int64", "integer", "interface" and "initialization" share the bucket of 'i' and 'n'.
struct TBuckets {
  TReservedArray B[kBuckets][kBuckets];
};

// Written once under gBucketsOnce and only read afterwards; the table stays allocated for the life
// of the process.
TBuckets* gBuckets = nullptr;
std::once_flag gBucketsOnce;

// The buckets hold pointers into ReservedWords, which is static, so they stay valid.
void Build() {
  auto* t = new TBuckets;
  // Nothing checks the index here: each name in ReservedWords needs at least two characters, both
  // from '0' to 'z'. A ReservedWordCount larger than the list would add entries with empty names
  // and break this.
  for (const TReservedRec& r : ReservedWords)
    t->B[r.Name[0] - kBucketLow][r.Name[1] - kBucketLow].push_back(&r);
  // Published only after the table is filled.
  gBuckets = t;
}

bool InBucketRange(Char c) { return c >= kBucketLow && c <= kBucketHigh; }
// Everything from 0x80 up counts as a letter, so identifiers may hold non-Latin characters.
bool IsIdentChar(Char c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c >= 0x80;
}
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// call_once lets several threads ask for the table at the same time: one builds it and the others
// wait until it is complete.
void BuildReservedWordTable() { std::call_once(gBucketsOnce, Build); }

const TReservedRec* FindReservedWord(StringView name) {
  // Guards the two index operations below. It also turns away a name that starts with '&', which
  // lies under '0'; ReadIdentifier relies on that for escaped names.
  if (name.size() < 2 || !InBucketRange(name[0]) || !InBucketRange(name[1])) return nullptr;
  BuildReservedWordTable();
  // The comparison is exact and the table is lower case, so callers must lower the word first.
  for (const TReservedRec* r : gBuckets->B[name[0] - kBucketLow][name[1] - kBucketLow])
    if (r->Name == name) return r;
  return nullptr;
}

// FText points into the text held by FSP and is not owned separately, so it is valid only as long
// as FSP lives.
TScriptTokenizer::TScriptTokenizer(const String& AText) : FSP(new TStringParser(AText)) {
  FText = FSP->PTail();
  FLen = AText.size();
  // A byte-order mark is no part of the text.
  if (FLen > 0 && FText[0] == 0xFEFF) {
    // The mark is skipped but still counted in positions: the first token after it has StartPos 2.
    FPos = 1;
    SyncCursor();
  }
}

TScriptTokenizer::~TScriptTokenizer() = default;

// Pos() is 1-based and FPos 0-based, hence the - 1. The parser's cursor only moves forward here,
// for example from index 3 to 10 by Skip(7).
void TScriptTokenizer::SyncCursor() {
  const size_t at = size_t(FSP->Pos() - 1);
  if (FPos > at) FSP->Skip(Integer(FPos - at));
}

// The counterpart of SyncCursor, to be called after each read through FSP; otherwise FPos would
// stay before the number and it would be read again.
void TScriptTokenizer::TakeCursor() {
  const size_t to = size_t(FSP->Pos() - 1);
  // The cursor's readers may step over blanks; their line feeds still count.
  for (size_t i = FPos; i < to; ++i)
    if (FText[i] == u'\n') ++Line;
  FPos = to;
}

// ---- Errors -------------------------------------------------------------------

void TScriptTokenizer::Error(const String& Msg) { RaiseError(Msg, -1); }

void TScriptTokenizer::ErrorToken(const String& Fmt) { ErrorFmt(Fmt, {Token.OriginalName}); }

void TScriptTokenizer::ErrorFmt(const String& Fmt, TVarRecs Args, Integer Position) {
  RaiseError(Format(Fmt, Args), Position);
}

// Builds the message with the 1-based line and, unless the unit is called "Program", the unit
// name. The handler sees this finished text first; if it returns true, control goes back to the
// caller, which must therefore leave the tokenizer in a state it can continue from.
void TScriptTokenizer::RaiseError(const String& Msg, Integer Position) {
  String text = Msg + Format(u" at line %d", {Line + 1});
  if (ScriptUnit && ScriptUnit->UnitName() != u"Program") text += u" unit " + ScriptUnit->UnitName();
  if (fOnError && fOnError(this, text)) return;
  EHtScriptException e(text);
  e.Sender = fParser;
  // A negative Position stands for the cursor's present place.
  e.SourcePos = Position >= 0 ? Position : this->Position();
  e.Line = Line;
  if (ScriptUnit) {
    e.ScriptUnit = ScriptUnit->UnitName();
    e.LastLineText = ScriptUnit->GetLine(Line);
  }
  throw e;
}

// ---- Tokens -------------------------------------------------------------------

bool TScriptTokenizer::NextToken() {
  for (;;) {
    if (FPos >= FLen) {
      Empty = true;
      return false;
    }
    // Swapping instead of copying reuses the string buffers. A space token is simply overwritten,
    // so blanks do not displace LastToken, whereas comments do move into it.
    if (Token.TokenType != ttSpace) {
      std::swap(LastToken, Token);
      // Carries the previous OriginalName over, because readers such as those of numbers and
      // strings do not set one. ErrorToken after such a token thus names the last one that did.
      Token.OriginalName = LastToken.OriginalName;
    }
    Token.StartPos = Integer(FPos) + 1;
    Token.Line = Line;
    Token.ReservedType = rtNone;
    Token.Name.clear();
    // Set by ReadToken when an unexpected character was reported and accepted; no token was
    // produced then, so the loop reads again.
    FSkipped = false;
    ReadToken(FText[FPos]);
    if (FSkipped) continue;  // an accepted unexpected symbol: read on
    // FPos is the 0-based index just past the token, which equals the 1-based position of its last
    // character: a token at indices 4 to 6 gets StartPos 5 and EndPos 7.
    Token.EndPos = Integer(FPos);
    // Updated only after the token is read, so during ReadToken it still describes the preceding
    // significant token.
    if (Token.TokenType != ttSpace && Token.TokenType != ttComment) LastTokenType = Token.TokenType;
    return true;
  }
}

bool TScriptTokenizer::NextNonSpace() {
  while (NextToken())
    if (Token.TokenType != ttSpace && Token.TokenType != ttComment) return true;
  return false;
}

void TScriptTokenizer::ReadToken(Char c) {
  // Takes a one-character token. With named false the Name stays empty and the type alone
  // identifies it.
  auto single = [&](TScriptTokenType t, bool named) {
    Token.TokenType = t;
    if (named) Token.Name.assign(1, c);
    ++FPos;
  };
  switch (c) {
    case u'\t': case u'\n': case u'\r': case u' ': case 0xA0: ReadSpace(); return;
    case u'#': ReadCharCodes(); return;
    case u'$':
      // Only the '$' is consumed: "$(" gives a function token named "jquery", and the bracket
      // follows as its own token.
      if (At(FPos + 1) == u'(') {
        Token.TokenType = ttFunc;
        Token.Name = u"jquery";
        ++FPos;
        return;
      }
      // Steps over the prefix before the cursor is synchronised, so that ReadHex starts at the
      // first digit.
      ++FPos;
      SyncCursor();
      Token.TokenType = ttInt;
      Token.AsInt64 = FSP->ReadHex();
      TakeCursor();
      return;
    case u'%':
      ++FPos;
      SyncCursor();
      Token.TokenType = ttInt;
      Token.AsInt64 = FSP->ReadBin();
      TakeCursor();
      return;
    case u'&':
      // After a keyword, a ':' or a '.', the ampersand escapes a name: in "var &begin" the word is
      // an ordinary variable called "begin". Elsewhere it is an operator.
      if (LastTokenType == ttReserved || LastTokenType == ttTypePref || LastTokenType == ttMethod) {
        ReadIdentifier();
        return;
      }
      single(ttOperation, true);
      return;
    case u'\'': ReadString(); return;
    case u'(':
      if (At(FPos + 1) == u'*') {
        ReadComment(u'(');
        return;
      }
      single(ttBracket, true);
      return;
    case u')': single(ttCloseBr, true); return;
    case u'*': case u'+': case u'-': {
      const Char n = At(FPos + 1);
      // A compound assignment keeps its operator in Name, so "+=" yields ttAssign with "+",
      // whereas ":=" yields ttAssign with an empty Name.
      if (n == u'=') {
        Token.TokenType = ttAssign;
        Token.Name.assign(1, c);
        FPos += 2;
        return;
      }
      // A sign belongs to the number only where an operand is expected. In "x := -1" the previous
      // token is ttAssign and -1 is one number; in "x -1" it is ttVar, so the minus is an operator
      // followed by 1.
      if (c != u'*' && (IsDigit(n) || n == u'.')) {
        switch (LastTokenType) {
          case ttParamdiv: case ttAssign: case ttOperation: case ttBool: case ttBoolOp: case ttBracket:
          case ttSquare:
            ReadNumber();
            return;
          default: break;
        }
      }
      single(ttOperation, true);
      return;
    }
    case u',': single(ttParamdiv, false); return;
    case u'.':
      if (IsDigit(At(FPos + 1))) {
        ReadNumber();
        return;
      }
      if (At(FPos + 1) == u'.') {
        Token.TokenType = ttRange;
        FPos += 2;
        return;
      }
      single(ttMethod, false);
      return;
    case u'/':
      if (At(FPos + 1) == u'/') {
        ReadComment(u'/');
        return;
      }
      single(ttOperation, true);
      return;
    case u':':
      if (At(FPos + 1) == u'=') {
        Token.TokenType = ttAssign;
        FPos += 2;
        return;
      }
      single(ttTypePref, false);
      return;
    case u';': single(ttDelimiter, false); return;
    case u'<': case u'=': case u'>':
      single(ttBool, true);
      // Joins the second character, so "<=", "<>" and ">=" are single tokens; single() has already
      // moved FPos on to it.
      if (At(FPos) == u'=' || At(FPos) == u'>') Token.Name.push_back(FText[FPos++]);
      return;
    case u'@': single(ttAddress, false); return;
    case u'[':
      single(ttSquare, true);
      Token.OriginalName = u"[";
      return;
    case u']': single(ttCloseSquare, true); return;
    case u'^': single(ttRef, true); return;
    case u'{': ReadComment(u'{'); return;
    default:
      if (IsDigit(c)) {
        ReadNumber();
        return;
      }
      if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80) {
        ReadIdentifier();
        return;
      }
      // Any other character below 128: the error, then the character is skipped.
      ++FPos;
      // FPos has already passed the character, so its value is that character's 1-based position.
      ErrorFmt(ScriptMessage(smUnexpectedSymbol), {String(1, c)}, Integer(FPos));
      FSkipped = true;
      return;
  }
}

// Counts "\r\n" as one line break and a lone '\r' or '\n' as one each. Once inside a run, all
// characters below 33 are taken as blanks, not just the ones that start it.
void TScriptTokenizer::ReadSpace() {
  const size_t start = FPos;
  while (FPos < FLen) {
    const Char c = FText[FPos];
    if (c == u'\r') {
      ++Line;
      if (At(FPos + 1) == u'\n') ++FPos;
    } else if (c == u'\n') {
      ++Line;
    } else if (c >= 33 && c != 0xA0) {
      break;
    }
    ++FPos;
  }
  Token.TokenType = ttSpace;
  Token.Name.assign(FText + start, FPos - start);
}

// Gathers adjacent codes into one string token: "#13#10" gives two characters and "#$41" gives
// "A". A quoted string right behind it is a separate token.
void TScriptTokenizer::ReadCharCodes() {
  Token.TokenType = ttStr;
  while (At(FPos) == u'#' && FPos < FLen) {
    ++FPos;
    Int64 v;
    SyncCursor();
    if (At(FPos) == u'$') {
      FSP->Skip(1);
      v = FSP->ReadHex();
    } else {
      v = FSP->ReadInt();
    }
    TakeCursor();
    // The number is read whole, so an accepting handler goes on with what follows
    // (a ";" or a line break stays for its own token).
    if (v > 65535) ErrorFmt(ScriptMessage(smCharIndexOutOfRange), {v});
    // Only the low 16 bits are kept, which matters when the handler accepted the error: 65601
    // becomes 65.
    Token.Name.push_back(static_cast<Char>(static_cast<uint64_t>(v) & 0xFFFF));
  }
}

void TScriptTokenizer::ReadString() {
  const Integer startLine = Line;
  ++FPos;  // the opening quote
  for (;;) {
    // Take the run up to the next quote or line feed in one piece.
    size_t e = FPos;
    while (e < FLen && FText[e] != u'\'' && FText[e] != u'\n') ++e;
    Token.Name.append(FText + FPos, e - FPos);
    FPos = e;
    if (FPos >= FLen) {
      Token.TokenType = ttStr;
      // The error is reported at the line of the opening quote, not at the end of the text. If it
      // is accepted, the token holds everything read up to there.
      Line = startLine;
      ErrorFmt(ScriptMessage(smUnterminatedString), {});
      return;
    }
    if (FText[FPos] == u'\n') {
      ++Line;
      // The run above stops before a line feed, so it is added to the value by hand; strings may
      // span lines.
      Token.Name.push_back(u'\n');
      ++FPos;
      continue;
    }
    // A quote: two in a row give one quote in the value.
    if (At(FPos + 1) == u'\'' && FPos + 1 < FLen) {
      Token.Name.push_back(u'\'');
      FPos += 2;
      continue;
    }
    ++FPos;
    break;
  }
  Token.TokenType = ttStr;
}

// Keeps the whole comment with its delimiters in Name. A block comment that is never closed runs
// to the end of the text without an error.
void TScriptTokenizer::ReadComment(Char open) {
  const size_t start = FPos;
  auto countLines = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (FText[i] == u'\n') ++Line;
  };
  if (open == u'/') {
    // To the end of the line; the line break stays for the next token.
    size_t e = FPos + 2;
    while (e < FLen && FText[e] != u'\r' && FText[e] != u'\n') ++e;
    FPos = e;
  } else if (open == u'{') {
    size_t e = FPos + 1;
    while (e < FLen && FText[e] != u'}') ++e;
    countLines(FPos, e);
    FPos = e < FLen ? e + 1 : FLen;
  } else {
    // The search starts behind "(*", so the star of "(*)" cannot serve as the closing one.
    size_t e = FPos + 2;
    while (e < FLen && !(FText[e] == u'*' && e + 1 < FLen && FText[e + 1] == u')')) ++e;
    countLines(FPos, std::min(e, FLen));
    FPos = e < FLen ? e + 2 : FLen;
  }
  Token.TokenType = ttComment;
  Token.Name.assign(FText + start, FPos - start);
}

void TScriptTokenizer::ReadNumber() {
  // FPos may stand on a sign or a leading point, which the parser's reader then takes as part of
  // the number.
  SyncCursor();
  Int64 i;
  double d;
  const bool isInt = FSP->ReadIntOrFloat(i, d);
  TakeCursor();
  if (isInt) {
    Token.TokenType = ttInt;
    Token.AsInt64 = i;
  } else {
    Token.TokenType = ttNum;
    Token.AsNumber = d;
  }
}

void TScriptTokenizer::ReadIdentifier() {
  const size_t start = FPos;
  ++FPos;
  while (FPos < FLen && IsIdentChar(FText[FPos])) ++FPos;
  Token.OriginalName.assign(FText + start, FPos - start);
  Token.Name = Token.OriginalName;
  // Lowers only A to Z; other letters keep their case in Name. OriginalName retains the spelling
  // of the text.
  for (Char& ch : Token.Name)
    if (ch >= u'A' && ch <= u'Z') ch = Char(ch + 32);
  Token.TokenType = ttVar;
  // After a '.' the word is a member name even if it is a keyword, so "x.end" yields ttVar.
  if (LastTokenType != ttMethod)
    if (const TReservedRec* r = FindReservedWord(Token.Name)) {
      Token.ReservedType = r->RT;
      Token.TokenType = r->TT;
    }
  // The bracket must follow directly: "f(" is ttFunc but "f (" is ttVar. Keywords and type names
  // keep their own type.
  if (Token.TokenType == ttVar && At(FPos) == u'(' && FPos < FLen) Token.TokenType = ttFunc;
  // Removed only after the lookup, since the leading '&' is what keeps an escaped word from
  // matching a keyword.
  if (FText[start] == u'&') {
    Token.Name.erase(0, 1);
    Token.OriginalName.erase(0, 1);
  }
}
