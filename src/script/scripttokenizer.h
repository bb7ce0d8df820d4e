// The tokenizer of script texts: one pass front to back, keywords found through
// a table of buckets indexed by a word's first two characters, every parse error
// through one routine that raises EHtScriptException or, when the error handler
// accepts it, lets parsing go on.
#pragma once

#include <functional>

#include "core/stringparser.h"
#include "rtl/enumnames.h"
#include "script/scriptvalues.h"

class THtScriptUnit;

VM_ENUM(TScriptTokenType, uint8_t, ttReserved, ttDelimiter, ttParamdiv, ttAssign, ttOperation, ttRange,
        ttBool, ttBoolOp, ttVar, ttStr, ttNum, ttInt, ttBracket, ttCloseBr, ttSquare, ttCloseSquare,
        ttFunc, ttRef, ttAddress, ttBoolValue, ttVarType, ttTypePref, ttMethod, ttComment, ttSpace)

VM_ENUM(TReservedType, uint8_t, rtNone, rtAbstract, rtArray, rtClass, rtObject, rtBegin, rtBreak, rtCase,
        rtConst, rtContinue, rtEnd, rtExcept, rtVar, rtExit, rtElse, rtFor, rtFinally, rtFunc, rtIf,
        rtThen, rtTry, rtRaise, rtProc, rtWhile, rtTo, rtDownto, rtDo, rtRepeat, rtUntil, rtOf, rtOn,
        rtProgram, rtUnit, rtUses, rtInterface, rtImplementation, rtInitialization, rtExternal,
        rtConstructor, rtDestructor, rtOverload, rtOverride, rtPrivate, rtProtected, rtPublic,
        rtPublished, rtVirtual, rtStatic, rtRecord, rtType, rtProperty, rtParallel, rtPacked)

VM_ENUM(THtTokenizerParseBlock, uint8_t, tpbMain, tpbInterface, tpbImplementation, tpbInitialization,
        tpbFinalization)

struct TScriptToken {
  TScriptTokenType TokenType = ttReserved;
  String Name;
  String OriginalName;
  Integer StartPos = 0;  // 1-based
  Integer EndPos = 0;    // 1-based, last character
  Integer Line = 0;      // from 0
  TReservedType ReservedType = rtNone;
  double AsNumber = 0;
  Int64 AsInt64 = 0;
};

struct TReservedRec {
  StringView Name;
  TReservedType RT;
  TScriptTokenType TT;
};

constexpr Integer ReservedWordCount = 82;
extern const TReservedRec ReservedWords[ReservedWordCount];

// Builds the keyword buckets (the script library's start-up does it; safe to
// call again).
void BuildReservedWordTable();
// The keyword entry of a lower-case word, nil for none.
const TReservedRec* FindReservedWord(StringView name);

class TScriptTokenizer;
// Returns True when the error is taken care of and parsing goes on.
using THtScriptErrorEvent = std::function<bool(TScriptTokenizer* Sender, const String& Msg)>;

class TScriptTokenizer : public TObject {
  VM_CLASS(TScriptTokenizer, TObject)
 public:
  explicit TScriptTokenizer(const String& AText);
  ~TScriptTokenizer() override;

  // Reads one token of any type; False (and Empty set) at the end of the text.
  bool NextToken();
  // Reads tokens until one is neither a space nor a comment.
  bool NextNonSpace();

  // The parse error of a fixed text. Like every error routine it returns only when
  // the error handler accepted the error.
  void Error(const String& Msg);
  // Error whose one argument is the current token's OriginalName.
  void ErrorToken(const String& Fmt);
  // The common error routine; Position -1 means the cursor's position. Returns
  // only when the error handler accepted the error.
  void ErrorFmt(const String& Fmt, TVarRecs Args, Integer Position = -1);

  const THtScriptErrorEvent& OnError() const { return fOnError; }
  void SetOnError(THtScriptErrorEvent e) { fOnError = std::move(e); }
  THtScriptParser* Parser() const { return fParser; }
  void SetParser(THtScriptParser* p) { fParser = p; }
  // 1-based position of the cursor.
  Integer Position() const { return Integer(FPos) + 1; }
  // The text being read, and the character at the cursor (0 at the end).
  StringView Text() const { return StringView(FText, FLen); }
  Char CurrentChar() const { return At(FPos); }
  // The current token as written in the text.
  String TokenText() const {
    if (Empty || Token.StartPos < 1 || Token.EndPos < Token.StartPos || size_t(Token.EndPos) > FLen) return String();
    return String(FText + Token.StartPos - 1, size_t(Token.EndPos - Token.StartPos + 1));
  }

  IStringParser* SP() const { return FSP.get(); }
  TScriptTokenType LastTokenType = ttReserved;
  TScriptToken Token;
  TScriptToken LastToken;
  bool Empty = false;
  Integer Line = 0;
  THtTokenizerParseBlock ParseBlock = tpbMain;
  bool IsTemp = false;
  THtScriptUnit* ScriptUnit = nullptr;

 private:
  IPtr<TStringParser> FSP;
  THtScriptParser* fParser = nullptr;
  THtScriptErrorEvent fOnError;
  const Char* FText = nullptr;  // the cursor's text
  size_t FLen = 0;
  size_t FPos = 0;              // index of the current character

  Char At(size_t i) const { return i < FLen ? FText[i] : Char(0); }
  void ReadToken(Char c);
  void ReadSpace();
  void ReadCharCodes();
  void ReadString();
  void ReadComment(Char open);
  void ReadNumber();
  void ReadIdentifier();
  void RaiseError(const String& Msg, Integer Position);
  bool FSkipped = false;
  // Moves the cursor object to FPos so its readers start there.
  void SyncCursor();
  void TakeCursor();
};
