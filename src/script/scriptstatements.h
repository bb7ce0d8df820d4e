// The statement tree of script bodies: sequences, assignments and calls, if,
// while, flow control (exit, break, continue) and try. Each statement parses
// itself from the parser's tokenizer, compiles its expressions once and runs any
// number of times, reporting how it ended.
#pragma once

#include <memory>
#include <vector>

#include "script/scriptexpression.h"

VM_ENUM(TScriptStatementType, uint8_t, stSequence, stAssign, stIf, stFor, stWhile, stRepeat, stCase, stTry,
        stRaise)
VM_ENUM(TScriptExitResult, uint8_t, erNormal, erExit, erBreak, erContinue, erRaise)

VM_EXCEPTION(EParserError, Exception)

class THtObjectList;

class TScriptStatement : public TObject {
  VM_CLASS(TScriptStatement, TObject)
 public:
  TScriptStatement(TScriptStatementType AStatementType, THtScriptParser* AParser, TScriptStatement* AParent)
      : fParser(AParser), fParent(AParent), SType(AStatementType) {}

  THtScriptParser* fParser;
  TScriptStatement* fParent;
  TScriptStatementType SType;
  Integer StartPos = 0, EndPos = 0, Line = 0;

  // Reads the statement from its first token on; the tokenizer is left on the
  // first token after it.
  virtual void Parse() = 0;
  virtual TScriptExitResult Run() = 0;
  virtual void Calc(TExVariable*) {}
  virtual void Compile() = 0;
  // Appends the direct child expressions and statements (each child's own
  // children right after it with Recursive).
  virtual void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {}
  // The statement as JavaScript: Offset is the indentation of its lines,
  // ReturnVar the variable an exit returns (empty outside functions).
  virtual String AsJScript(const String& Offset, const String& ReturnVar) { return String(); }
  bool FindExpression(Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex);

 protected:
  TScriptTokenizer* Tok() const { return fParser->Tokenizer.get(); }
  void Start();
  static void AddChild(THtObjectList* L, TObject* Child, bool Recursive);
};

class TScriptStatementSequence : public TScriptStatement {
  VM_CLASS(TScriptStatementSequence, TScriptStatement)
 public:
  TScriptStatementSequence(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stSequence, AParser, AParent) {}
  std::vector<std::unique_ptr<TScriptStatement>> List;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

class TAssignStatement : public TScriptStatement {
  VM_CLASS(TAssignStatement, TScriptStatement)
 public:
  TAssignStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stAssign, AParser, AParent) {}
  std::unique_ptr<TScriptExpression> Left, Right;
  TExOperation Operation = eoNone;
  // "V := V + a1 + a2 ...": V and its operands, so text is appended in place.
  TExVariable* AppendTarget = nullptr;
  std::vector<std::unique_ptr<TScriptExpression>> AppendRest;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;

 private:
  TScriptExitResult AppendChain();
};

class TIfStatement : public TScriptStatement {
  VM_CLASS(TIfStatement, TScriptStatement)
 public:
  TIfStatement(THtScriptParser* AParser, TScriptStatement* AParent) : TScriptStatement(stIf, AParser, AParent) {}
  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatement> StThen, StElse;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

class TWhileStatement : public TScriptStatement {
  VM_CLASS(TWhileStatement, TScriptStatement)
 public:
  TWhileStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stWhile, AParser, AParent) {}
  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatement> Loop;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

class TFlowControlStatement : public TScriptStatement {
  VM_CLASS(TFlowControlStatement, TScriptStatement)
 public:
  TFlowControlStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stSequence, AParser, AParent) {}
  TScriptExitResult Kind = erExit;
  std::unique_ptr<TScriptExpression> ExitExp;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

class TTryExceptStatement : public TScriptStatement {
  VM_CLASS(TTryExceptStatement, TScriptStatement)
 public:
  TTryExceptStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stTry, AParser, AParent) {}
  bool IsFinally = false;
  std::unique_ptr<TScriptStatementSequence> StTry, StExcept;
  TExVariable* ExceptVar = nullptr;
  // The class the first "on" clause names, and its name (a run-time class that
  // scripts have no class for is matched by name).
  TScriptClass* ExceptClass = nullptr;
  String ExceptClassName;
  // Further "on" clauses. An exception goes to the first clause whose class it
  // is of; one that no clause takes passes on.
  struct TOnClause {
    TExVariable* Var = nullptr;
    TScriptClass* Class = nullptr;
    String ClassName;
    std::unique_ptr<TScriptStatementSequence> Body;
  };
  std::vector<TOnClause> OtherClauses;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

// "for v := a to b", "for v := a downto b" and "for v in collection [index i]".
class TForStatement : public TScriptStatement {
  VM_CLASS(TForStatement, TScriptStatement)
 public:
  TForStatement(THtScriptParser* AParser, TScriptStatement* AParent) : TScriptStatement(stFor, AParser, AParent) {}
  TExVariable* LoopVar = nullptr;
  TExVariable* IndexVar = nullptr;
  Integer ConstFromValue = 0;
  std::unique_ptr<TScriptExpression> FromValue, ToValue;
  bool IsIn = false;
  std::unique_ptr<TScriptStatement> Loop;
  bool IsDownto = false;
  bool IsParallel = false;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;

 private:
  TExVariable* LocalOrGlobal(const String& Name, bool Create);
  TScriptExitResult RunIn();
};

class TRepeatStatement : public TScriptStatement {
  VM_CLASS(TRepeatStatement, TScriptStatement)
 public:
  TRepeatStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stRepeat, AParser, AParent) {}
  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatementSequence> Loop;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

class TCaseStatement : public TScriptStatement {
  VM_CLASS(TCaseStatement, TScriptStatement)
 public:
  TCaseStatement(THtScriptParser* AParser, TScriptStatement* AParent) : TScriptStatement(stCase, AParser, AParent) {}
  struct TCaseEntry {
    std::vector<std::unique_ptr<TScriptExpression>> Labels;
    std::unique_ptr<TScriptStatement> Statement;
    // Per label, its value when it is made of literals alone (found by Compile),
    // so it is not evaluated on every run.
    std::vector<Variant> Values;
    std::vector<bool> Fixed;
  };
  std::unique_ptr<TScriptExpression> Selector;
  std::vector<TCaseEntry> Cases;
  std::unique_ptr<TScriptStatement> ElseItem;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

class TRaiseStatement : public TScriptStatement {
  VM_CLASS(TRaiseStatement, TScriptStatement)
 public:
  TRaiseStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stRaise, AParser, AParent) {}
  std::unique_ptr<TScriptExpression> Ex;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

// "if c then a else b" inside an expression: one operand whose value is the
// chosen branch (only that branch is evaluated). Never runs as a statement.
class TTernaryStatement : public TScriptStatement {
  VM_CLASS(TTernaryStatement, TScriptStatement)
 public:
  explicit TTernaryStatement(THtScriptParser* AParser) : TScriptStatement(stIf, AParser, nullptr) {}
  std::unique_ptr<TScriptExpression> Condition, StThen, StElse;
  // The else part ends before a second operand (inside an inline case entry).
  bool StopAtOperand = false;
  void Parse() override;
  TScriptExitResult Run() override { return erNormal; }
  void Calc(TExVariable* Res) override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

// "case s of v1: e1 v2: e2 else e end" inside an expression. Entries follow each
// other without separator; without a match or an else part no value is stored.
class TExCaseStatement : public TScriptStatement {
  VM_CLASS(TExCaseStatement, TScriptStatement)
 public:
  explicit TExCaseStatement(THtScriptParser* AParser) : TScriptStatement(stCase, AParser, nullptr) {}
  struct TExCaseItem {
    std::unique_ptr<TScriptExpression> Value, Expression;
  };
  std::unique_ptr<TScriptExpression> Selector;
  std::vector<TExCaseItem> Cases;
  std::unique_ptr<TScriptExpression> ElseItem;
  // Whether the last Calc stored a value.
  bool Matched = false;
  void Parse() override;
  TScriptExitResult Run() override { return erNormal; }
  void Calc(TExVariable* Res) override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) override;
};

// Whether a case label takes the selector: a range label ("lo..hi") holds the
// integers and characters within its bounds; other labels compare equal (null
// equals only null).
bool CaseLabelMatches(const Variant& Selector, const Variant& Label);
// Parses an inline "if" or "case" from its keyword on (the token after it is
// left current); the caller owns the result.
TScriptStatement* ParseInlineStatement(THtScriptParser* AParser, bool IsIf, bool StopAtOperand);
// False only for an inline case whose last Calc stored nothing.
bool InlineGaveValue(const TObject* Statement);

// An exception object a script raised. It owns the object from the raise on,
// unless the script freed the object first (the handle tells).
class EHtScriptRaised : public Exception {
  VM_CLASS(EHtScriptRaised, Exception)
 public:
  explicit EHtScriptRaised(Exception* AObject);
  Exception* Raised() const;

 private:
  struct THolder {
    Exception* Obj;
    Int64 Handle;
    ~THolder();
  };
  std::shared_ptr<THolder> FHolder;
};
