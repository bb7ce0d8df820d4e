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
};

class TAssignStatement : public TScriptStatement {
  VM_CLASS(TAssignStatement, TScriptStatement)
 public:
  TAssignStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stAssign, AParser, AParent) {}
  std::unique_ptr<TScriptExpression> Left, Right;
  TExOperation Operation = eoNone;
  // "V := V + rest": V and the rest, so text is appended in place.
  TExVariable* AppendTarget = nullptr;
  std::unique_ptr<TScriptExpression> AppendRest;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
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
};

class TTryExceptStatement : public TScriptStatement {
  VM_CLASS(TTryExceptStatement, TScriptStatement)
 public:
  TTryExceptStatement(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stTry, AParser, AParent) {}
  bool IsFinally = false;
  std::unique_ptr<TScriptStatementSequence> StTry, StExcept;
  TExVariable* ExceptVar = nullptr;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList* L, bool Recursive) override;
};
