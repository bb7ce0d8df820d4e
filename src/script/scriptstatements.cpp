/*
 * Runs script statements as a tree. Each node reads itself from the parser's shared tokenizer and
 * leaves it at the first token it does not use, so parent and child parses hand over at that
 * token. Compile then prepares the expressions, and Run executes the node and returns an exit
 * result. Anything but erNormal climbs through sequences and if statements until a loop or the
 * routine's caller acts on it, while errors travel as C++ exceptions to the try statement. Nodes
 * own their children and share the parser's halt flag, exception site and debugger position.
 */
#include "script/scriptstatements.h"

#include "core/lists.h"
#include "script/scriptarith.h"

VM_IMPLEMENT_CLASS(EParserError)
VM_IMPLEMENT_CLASS(TScriptStatement)
VM_IMPLEMENT_CLASS(TScriptStatementSequence)
VM_IMPLEMENT_CLASS(TAssignStatement)
VM_IMPLEMENT_CLASS(TIfStatement)
VM_IMPLEMENT_CLASS(TWhileStatement)
VM_IMPLEMENT_CLASS(TFlowControlStatement)
VM_IMPLEMENT_CLASS(TTryExceptStatement)

namespace {

// False at the end of the text, so callers may test for a word without checking Empty first.
bool IsStatementWord(const TScriptTokenizer* t, TReservedType rt) {
  return !t->Empty && t->Token.TokenType == ttReserved && t->Token.ReservedType == rt;
}

bool IsDelimiterToken(const TScriptTokenizer* t) { return !t->Empty && t->Token.TokenType == ttDelimiter; }

// The written form of the current token for messages.
String TokenText(const TScriptTokenizer* t) {
  // At the end of the text there is no current token to quote, so messages get an empty string.
  if (t->Empty) return String();
  return t->Token.OriginalName.empty() ? t->Token.Name : t->Token.OriginalName;
}

}  // namespace

// ---- Base ----------------------------------------------------------------------------

void TScriptStatement::Start() {
  // Must run before the tokenizer moves past the statement's first token. Line is used later at
  // run time, when an error has no line of its own.
  StartPos = Tok()->Token.StartPos;
  Line = Tok()->Token.Line;
}

// Missing optional parts are skipped, so callers pass nil children freely. A child goes in before
// its own descendants, which puts outer nodes ahead of inner ones in the list.
void TScriptStatement::AddChild(THtObjectList* L, TObject* Child, bool Recursive) {
  if (!Child) return;
  L->Add(Child);
  if (Recursive)
    if (auto* s = dynamic_cast<TScriptStatement*>(Child)) s->GetStatementsAndExpressions(L, true);
}

bool TScriptStatement::FindExpression(Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex) {
  // The list only borrows the nodes, which stay owned by the tree.
  THtObjectList l(false);
  GetStatementsAndExpressions(&l, true);
  bool found = false;
  for (Integer i = 0; i < l.Count(); ++i) {
    auto* e = dynamic_cast<TScriptExpression*>(static_cast<TObject*>(l.Items(i)));
    if (!e) continue;
    for (Integer k = 0; k < e->ItemsCount(); ++k) {
      const TExItem& it = e->Items(k);
      // Both ends count: an item spanning 5 to 8 matches at 5 and at 8. The break leaves only the
      // item loop, so when several expressions match, the last one listed wins. Ex and ItemIndex
      // stay as they were when nothing matches.
      if (it.ScriptPos.X <= ScriptPos && ScriptPos <= it.ScriptPos.Y) {
        Ex = e;
        ItemIndex = k;
        found = true;
        break;
      }
    }
  }
  return found;
}

// ---- Sequence ------------------------------------------------------------------------

void TScriptStatementSequence::Parse() {
  TScriptTokenizer* t = Tok();
  if (!t->Empty) Start();
  while (!t->Empty) {
    // These words belong to the enclosing statement, so they end the sequence unconsumed and the
    // caller checks for the one it needs.
    if (IsStatementWord(t, rtEnd) || IsStatementWord(t, rtExcept) || IsStatementWord(t, rtFinally) ||
        IsStatementWord(t, rtUntil) || IsStatementWord(t, rtOn))
      break;
    // Remembered because ParseStatement may return nil: a changed position or end state then tells
    // whether it consumed anything.
    const Integer before = t->Token.StartPos;
    const bool wasEmpty = t->Empty;
    std::unique_ptr<TScriptStatement> s(fParser->ParseStatement(this));
    const bool progressed = s || t->Empty != wasEmpty || t->Token.StartPos != before;
    if (s) List.push_back(std::move(s));
    if (IsDelimiterToken(t)) t->NextNonSpace();
    else if (!progressed) t->NextNonSpace();  // an accepted error: never stall on one token
  }
  // The last position before the token that ended the sequence, or the length of the text when it
  // ran to the end.
  EndPos = t->Empty ? Integer(t->Text().size()) : t->Token.StartPos - 1;
}

TScriptExitResult TScriptStatementSequence::Run() {
  for (auto& s : List) {
    // The first result other than erNormal skips the remaining statements and goes to the caller
    // unchanged. A halt also skips them but returns erNormal, so enclosing loops test Halted
    // themselves.
    const TScriptExitResult r = s->Run();
    if (r != erNormal) return r;
    if (fParser->Halted()) break;
  }
  return erNormal;
}

void TScriptStatementSequence::Compile() {
  for (auto& s : List) s->Compile();
}

void TScriptStatementSequence::GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {
  for (auto& s : List) AddChild(L, s.get(), Recursive);
}

// ---- Assignment or call ----------------------------------------------------------------

void TAssignStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  Left = std::make_unique<TScriptExpression>();
  Left->ParseFrom(fParser);
  // Without an assignment token the statement is a plain call: Right stays nil, and Run only
  // evaluates Left.
  if (t->Empty || t->Token.TokenType != ttAssign) return;
  // A reference into the current token, so the operation has to be chosen before NextNonSpace
  // replaces that token. A name of "+" gives eoPlus; any name other than the four operators gives
  // a plain assignment, eoNone.
  const String& op = t->Token.Name;
  Operation = op == u"+" ? eoPlus : op == u"-" ? eoMinus : op == u"*" ? eoMul : op == u"/" ? eoDiv : eoNone;
  t->NextNonSpace();
  Right = std::make_unique<TScriptExpression>();
  Right->ParseFrom(fParser);
  // Only a delimiter, a reserved word such as "end" or "else", a comment, a space or the end of
  // the text may follow the value.
  if (!t->Empty && t->Token.TokenType != ttReserved && t->Token.TokenType != ttDelimiter &&
      t->Token.TokenType != ttComment && t->Token.TokenType != ttSpace)
    t->ErrorFmt(ScriptMessage(smSemicolonExpectedFound), {t->TokenText()});
}

TScriptExitResult TAssignStatement::Run() {
  if (!Right) {
    Left->Calc();
    return erNormal;
  }
  Variant v;
  // Compile split the right side: s := s + a leaves one operand and continues below, while s := s
  // + a + b leaves two and goes to AppendChain.
  if (AppendRest.size() > 1) return AppendChain();
  if (!AppendRest.empty()) {
    // V := V + rest: the rest first, then V read, as the full expression would.
    AppendRest[0]->Calc(v);
    TExVariable* t = AppendTarget;
    t->Refresh();
    if (t->FValue.VType() == varUString && v.VType() == varUString &&
        (t->DataType() == 0 || t->DataType() == varUString)) {
      t->FValue.AppendText(v.RawText());
      // FValue was changed in place, bypassing SetValue, so the notification has to be sent by
      // hand here and in the two branches below.
      t->NotifySet();
    } else if (t->FValue.VType() == varInteger && v.VType() == varInteger &&
               (t->DataType() == 0 || t->DataType() == varInteger)) {
      // A counter or a sum: no record to release, no conversion.
      t->FValue.SetInteger(WrapAdd(Integer(t->FValue.RawInt64()), Integer(v.RawInt64())));
      t->NotifySet();
    } else if (Int64 sum; t->FValue.VType() == varInt64 && t->DataType() == varInt64 &&
                          (v.VType() == varInteger || v.VType() == varInt64) &&
                          !__builtin_add_overflow(t->FValue.RawInt64(), v.RawInt64(), &sum)) {
      // A 64-bit sum in range ends as the same Int64 through the general rule.
      t->FValue.SetInt64(sum);
      t->NotifySet();
    } else {
      // Mixed kinds, other declared types and a 64-bit sum that overflows end up here, where
      // SetValue stores the result. The statement's line is recorded only if the error has none
      // yet, so a line noted deeper down is kept.
      try {
        t->SetValue(ScriptPlus(t->FValue, v));
      } catch (Exception&) {
        if (fParser->ExceptionLine == 0) fParser->ExceptionLine = Line;
        throw;
      }
    }
    return erNormal;
  }
  using TOutcome = TScriptExpression::TFastOutcome;
  // A member read, then the numeric steps, then the general evaluation.
  TOutcome got = Operation == eoNone ? Right->TryMember(v, Left.get()) : TScriptExpression::foDeclined;
  if (got == TScriptExpression::foDeclined) {
    TFastNum n;
    got = Operation == eoNone ? Right->TryFast(n) : TScriptExpression::foDeclined;
    if (got == TScriptExpression::foDone) {
      // The number is stored without building a variant where Left can take it; otherwise it
      // becomes one and goes on to the general store below.
      if (Left->StoreFast(n)) return erNormal;
      FastNumToVariant(n, v);
    } else if (got == TScriptExpression::foDeclined) {
      // Compound assignments such as x += 1 reach this directly, since both shortcuts are tried
      // for eoNone only.
      Right->Calc(v);
      if (Right->NoValue) return erNormal;  // an inline case without a match
    }
  }
  // Either the run was halted or the value is already in place, so there is nothing left to store.
  if (got == TScriptExpression::foHalted || got == TScriptExpression::foStored) return erNormal;
  // The operation is not passed along; Left has held it since Compile. When the store is refused,
  // v is still needed below, so StoreValue may take its contents only on success.
  if (Left->StoreValue(std::move(v))) return erNormal;
  Left->AssignVar = std::move(v);
  Left->fIsAssign = true;
  Left->fAssignOperation = Operation;
  // Evaluating Left to perform the store moves the debugger's last position, so the position from
  // before it is put back afterwards.
  const Integer pos = fParser->fDebugLastExecutedPos;
  Left->Calc(v);
  // Dropped so that Left does not hold on to the assigned value between runs.
  Left->AssignVar.Clear();
  fParser->fDebugLastExecutedPos.store(pos, std::memory_order_relaxed);
  return erNormal;
}

void TAssignStatement::Compile() {
  if (Right) Right->Compile();
  if (Right) {
    // Set before Left is compiled, so that its compilation already sees it as a target and not as
    // a value to read.
    Left->fIsAssign = true;
    Left->fAssignOperation = Operation;
  }
  Left->Compile();
  // The append shortcut needs a plain assignment to a single bare variable. Targets with further
  // items, such as a member or an index, have more than one item and keep the general path.
  if (Right && Operation == eoNone && Left->ItemsCount() == 1 && Left->Items(0).ItemType == xtVar) {
    AppendTarget = Left->Items(0).Variable;
    AppendRest = Right->AppendOperandsOf(AppendTarget);
    for (auto& e : AppendRest) {
      // Every operand but the first is marked: in s := s + a + b, a is not marked and b is.
      e->fContinuesStatement = e != AppendRest.front();
      e->Compile();
    }
  }
}

TScriptExitResult TAssignStatement::AppendChain() {
  // V is read after the first operand, as the full expression reads it; the
  // copy shares V's text, so an unchanged V is known by its record afterwards.
  std::vector<Variant> values(AppendRest.size());
  AppendRest[0]->Calc(values[0]);
  TExVariable* t = AppendTarget;
  t->Refresh();
  Variant base = t->FValue;
  for (size_t i = 1; i < AppendRest.size(); ++i) AppendRest[i]->Calc(values[i]);
  // Comparing the records' addresses shows whether an operand replaced V meanwhile. If V was 'a',
  // the operands give 'b' and 'c', and the second also sets V to 'z', the records differ; the slow
  // path then builds 'abc' from the saved base, as the full expression would.
  bool texts = base.VType() == varUString && t->FValue.VType() == varUString &&
               &base.RawText() == &t->FValue.RawText() && (t->DataType() == 0 || t->DataType() == varUString);
  for (const Variant& x : values) texts = texts && x.VType() == varUString;
  if (texts) {
    // Releases the second reference to V's text before that text is extended.
    base.Clear();
    for (const Variant& x : values) t->FValue.AppendText(x.RawText());
    t->NotifySet();
    return erNormal;
  }
  try {
    // Added strictly left to right, starting from V's earlier value. V is written once at the end,
    // so a failing addition leaves it without a partial sum.
    for (const Variant& x : values) base = ScriptPlus(base, x);
    t->SetValue(std::move(base));
  } catch (Exception&) {
    if (fParser->ExceptionLine == 0) fParser->ExceptionLine = Line;
    throw;
  }
  return erNormal;
}

void TAssignStatement::GetStatementsAndExpressions(THtObjectList* L, bool) {
  L->Add(Left.get());
  if (Right) L->Add(Right.get());
}

// ---- If --------------------------------------------------------------------------------

void TIfStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  Condition = std::make_unique<TScriptExpression>();
  Condition->ParseFrom(fParser);
  if (!IsStatementWord(t, rtThen)) t->Error(ScriptMessage(smThenExpected));
  t->NextNonSpace();
  StThen.reset(fParser->ParseStatement(this));
  // A delimiter after the then part closes the whole statement: it is consumed here, and no else
  // is looked for behind it.
  if (IsDelimiterToken(t)) {
    t->NextNonSpace();
    return;
  }
  if (IsStatementWord(t, rtElse)) {
    t->NextNonSpace();
    StElse.reset(fParser->ParseStatement(this));
    if (IsDelimiterToken(t)) t->NextNonSpace();
  }
}

TScriptExitResult TIfStatement::Run() {
  if (fParser->Halted()) return erNormal;
  // The branch's result is passed up untouched, so a break or exit inside an if reaches the loop
  // or routine around it. A missing branch counts as erNormal.
  if (Condition->CalcBoolean()) return StThen ? StThen->Run() : erNormal;
  return StElse ? StElse->Run() : erNormal;
}

void TIfStatement::Compile() {
  Condition->Compile();
  if (StThen) StThen->Compile();
  if (StElse) StElse->Compile();
}

void TIfStatement::GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {
  L->Add(Condition.get());
  AddChild(L, StThen.get(), Recursive);
  AddChild(L, StElse.get(), Recursive);
}

// ---- While -----------------------------------------------------------------------------

void TWhileStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  Condition = std::make_unique<TScriptExpression>();
  Condition->ParseFrom(fParser);
  if (!IsStatementWord(t, rtDo)) t->Error(ScriptMessage(smDoExpected));
  t->NextNonSpace();
  Loop.reset(fParser->ParseStatement(this));
}

TScriptExitResult TWhileStatement::Run() {
  // The halt test comes before the condition, so a halted endless loop ends without evaluating its
  // condition again.
  while (!fParser->Halted() && Condition->CalcBoolean()) {
    const TScriptExitResult r = Loop ? Loop->Run() : erNormal;
    // Exit and raise must leave the loop's surroundings too, so they are returned. A break is used
    // up here and becomes erNormal, and erContinue simply leads to the next test of the condition.
    if (r == erExit || r == erRaise) return r;
    if (r == erBreak) break;
  }
  return erNormal;
}

void TWhileStatement::Compile() {
  Condition->Compile();
  if (Loop) Loop->Compile();
}

void TWhileStatement::GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {
  L->Add(Condition.get());
  AddChild(L, Loop.get(), Recursive);
}

// ---- Flow control ----------------------------------------------------------------------

void TFlowControlStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  Byte flag = 0;
  if (IsStatementWord(t, rtBreak)) {
    Kind = erBreak;
    flag = 16;
  } else if (IsStatementWord(t, rtContinue)) {
    Kind = erContinue;
    flag = 32;
  } else if (IsStatementWord(t, rtExit)) {
    Kind = erExit;
    flag = 8;
  } else {
    t->Error(ScriptMessage(smBreakContinueExitExpected));
  }
  // Lets the line take a breakpoint, as these statements may have no expression of their own.
  fParser->MarkCodeLine(Line, flag);
  EndPos = t->Token.EndPos;
  // Tested before the tokenizer moves on, while the current character is still the one after the
  // word: exit(5) has "(" there. The value's parse then begins at that parenthesis.
  const bool withValue = Kind == erExit && t->CurrentChar() == u'(';
  t->NextNonSpace();
  if (withValue) {
    ExitExp = std::make_unique<TScriptExpression>();
    ExitExp->ParseFrom(fParser);
    EndPos = t->Empty ? Integer(t->Text().size()) : t->Token.StartPos - 1;
  }
}

TScriptExitResult TFlowControlStatement::Run() {
  if (ExitExp) {
    // Looked up without adding, so exit with a value where no result variable exists raises an
    // error and does not silently create a variable.
    TExVariable* r = fParser->FindVariable(u"result", false);
    if (!r) throw EHtScriptException(u"No Result variable found for exit()");
    r->SetValue(ExitExp->Calc());
  }
  // The statement does nothing else itself; the enclosing statements carry out the jump by
  // handling this result.
  return Kind;
}

void TFlowControlStatement::Compile() {
  if (ExitExp) ExitExp->Compile();
  if (Kind != erBreak && Kind != erContinue) return;
  // A loop at any distance up the parent chain is enough, so a break nested in if or try
  // statements inside a loop is accepted.
  for (TScriptStatement* p = fParent; p; p = p->fParent)
    if (p->SType == stFor || p->SType == stWhile || p->SType == stRepeat) return;
  const String msg = u"BREAK/CONTINUE should be used inside loop only";
  // A tolerant parse goes on and only marks the statement's range in its unit, if the tokenizer
  // has one.
  if (!fParser->TolerantMode) throw EParserError(msg);
  if (THtScriptUnit* u = Tok()->ScriptUnit) u->AddWarning(msg, Line, StartPos, EndPos, swtError);
}

void TFlowControlStatement::GetStatementsAndExpressions(THtObjectList* L, bool) {
  if (ExitExp) L->Add(ExitExp.get());
}

// ---- Try -------------------------------------------------------------------------------

void TTryExceptStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  StTry = std::make_unique<TScriptStatementSequence>(fParser, this);
  StTry->Parse();
  if (IsStatementWord(t, rtFinally)) IsFinally = true;
  else if (!IsStatementWord(t, rtExcept)) t->Error(ScriptMessage(smExceptOrFinallyExpected));
  t->NextNonSpace();
  // "on [Var:] Class do": the variable is optional.
  const auto onClause = [&](TExVariable*& Var, TScriptClass*& Class, String& ClassName) {
    // Expects the current token to be "on" and leaves the one after "do" current.
    t->NextNonSpace();
    if (t->Empty || (t->Token.TokenType != ttVar && t->Token.TokenType != ttFunc))
      t->Error(ScriptMessage(smVariableNameExpected));
    // Kept because only the next token tells what the name is: in "on E: EAbort do" it is the
    // variable, in "on EAbort do" the class.
    const String name = TokenText(t);
    t->NextNonSpace();
    if (!t->Empty && t->Token.TokenType == ttTypePref) {
      Var = fParser->FindVariable(name, true, true);
      t->NextNonSpace();
      ClassName = TokenText(t);
      // May find nothing. The class name is kept beside the pointer so that Run can still match by
      // name.
      Class = fParser->FindClassByName(ClassName);
      if (Var) {
        Var->fDataType = varObject;
        Var->fDataClass = Class;
      }
      t->NextNonSpace();
    } else {
      ClassName = name;
      Class = fParser->FindClassByName(name);
    }
    if (!IsStatementWord(t, rtDo)) t->Error(ScriptMessage(smDoExpected));
    t->NextNonSpace();
  };
  const bool on = !IsFinally && IsStatementWord(t, rtOn);
  if (on) onClause(ExceptVar, ExceptClass, ExceptClassName);
  // Holds the finally part, the whole except part, or the body of the first "on" clause. The
  // sequence stops at the next "on", which the loop below picks up.
  StExcept = std::make_unique<TScriptStatementSequence>(fParser, this);
  StExcept->Parse();
  while (on && IsStatementWord(t, rtOn)) {
    TOnClause c;
    onClause(c.Var, c.Class, c.ClassName);
    c.Body = std::make_unique<TScriptStatementSequence>(fParser, this);
    c.Body->Parse();
    OtherClauses.push_back(std::move(c));
  }
  if (!IsStatementWord(t, rtEnd)) t->ErrorFmt(ScriptMessage(smEndExpected), {t->TokenText()});
  t->NextNonSpace();
}

TScriptExitResult TTryExceptStatement::Run() {
  THtScriptParser* p = fParser;
  if (IsFinally) {
    TScriptExitResult r;
    try {
      r = StTry->Run();
    } catch (Exception&) {
      // The site is recorded before the finally part runs, because its expressions would move the
      // current line.
      if (p->ExceptionLine == 0) p->ExceptionLine = p->CurrentLine();
      p->FillExceptionInfo();
      // Its exit result is dropped here: a break or exit in the finally part does not cancel the
      // error, which is thrown on.
      StExcept->Run();
      throw;
    }
    const TScriptExitResult f = StExcept->Run();
    // The try part's own jump has priority: exit there and break in the finally part give exit,
    // while a normal end there lets the break through.
    if (r == erNormal && f != erNormal) return f;
    return r;
  }
  try {
    return StTry->Run();
  } catch (Exception& e) {
    // The handler sees the caught exception (for a script-raised one, the object
    // the script raised); it is freed when the handler ends, so a value still
    // naming it then reads as nil.
    auto* raised = dynamic_cast<EHtScriptRaised*>(&e);
    TObject* handled = raised ? static_cast<TObject*>(raised->Raised()) : &e;
    TExVariable* var = ExceptVar;
    TScriptStatementSequence* body = StExcept.get();
    if (!ExceptClassName.empty()) {
      const auto takes = [&](const TScriptClass* C, const String& Name) {
        // A class known to the script is tested by real inheritance. Otherwise the names up the
        // exception's class chain are compared, so a clause naming an unregistered ancestor still
        // matches.
        if (C && C->ClassPtr) return handled->InheritsFrom(C->ClassPtr);
        for (const TClass* k = handled->ClassType(); k; k = k->ClassParent())
          if (SameText(k->ClassName(), Name)) return true;
        return false;
      };
      if (!takes(ExceptClass, ExceptClassName)) {
        body = nullptr;
        // Clauses are tried in written order and the first match wins, so one for a base class
        // hides later ones for its descendants.
        for (TOnClause& c : OtherClauses)
          if (takes(c.Class, c.ClassName)) {
            var = c.Var;
            body = c.Body.get();
            break;
          }
        // Thrown on before anything is recorded or cleared here, so an outer try statement sees
        // the error as if this one were absent. A handler without a class name never gets here.
        if (!body) throw;
      }
    }
    if (p->ExceptionLine == 0) p->ExceptionLine = p->CurrentLine();
    p->FillExceptionInfo();
    // Handled here, the error ends with this handler: a later one made at the
    // same address must still reach the hook.
    if (THtScriptDebugger* d = ScriptDebugger())
      if (d->CurrentException == &e) d->CurrentException = nullptr;
    // The error is now handled, so the debugger must no longer read locals of the call it left.
    p->RaisingFunc = nullptr;
    if (var) var->SetValue(VariantFromObject(handled));
    // Handlers nest: an error caught inside a running handler makes its own object current, and
    // the outer one has to come back when the inner handler ends.
    TObject* outer = p->ExceptionObject;
    p->ExceptionObject = handled;
    p->HandledExceptions.push_back(handled);
    // A destructor does the restoring so that it also happens when the handler throws or raises
    // again; the list and ExceptionObject thus stay in step.
    struct TRestore {
      THtScriptParser* P;
      TObject* Outer;
      ~TRestore() {
        P->ExceptionObject = Outer;
        P->HandledExceptions.pop_back();
      }
    } restore{p, outer};
    // The handled error's site ends here: an error the handler or a later
    // statement makes records its own line and call stack. A bare raise
    // passes the handled one on with its site.
    const Integer line = p->ExceptionLine;
    String stack = std::move(p->ExceptionStack), lineText = std::move(p->ExceptionLineText);
    p->ExceptionLine = 0;
    p->ExceptionStack.clear();
    p->ExceptionLineText.clear();
    // A handler's break, continue and exit act on the loop or routine around
    // the statement, as they do in the try part.
    const TScriptExitResult r = body->Run();
    // A bare raise in the handler arrives as this result, not as a C++ exception. The saved site
    // goes back first, then the exception being caught is thrown on.
    if (r == erRaise) {
      p->ExceptionLine = line;
      p->ExceptionStack = std::move(stack);
      p->ExceptionLineText = std::move(lineText);
      throw;
    }
    return r;
  }
}

void TTryExceptStatement::Compile() {
  StTry->Compile();
  // Each handler is compiled with its variable of its own clause's class (the
  // clauses may share one variable); a class the script cannot name is still an
  // exception.
  const auto typed = [this](TExVariable* V, TScriptClass* C) {
    if (!V) return;
    V->fDataType = varObject;
    V->fDataClass = C ? C : fParser->FindClassByName(u"Exception");
  };
  typed(ExceptVar, ExceptClass);
  StExcept->Compile();
  for (TOnClause& c : OtherClauses) {
    typed(c.Var, c.Class);
    c.Body->Compile();
  }
}

void TTryExceptStatement::GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {
  // Listed in source order, with the first handler's body ahead of the further clauses.
  AddChild(L, StTry.get(), Recursive);
  AddChild(L, StExcept.get(), Recursive);
  for (TOnClause& c : OtherClauses) AddChild(L, c.Body.get(), Recursive);
}
