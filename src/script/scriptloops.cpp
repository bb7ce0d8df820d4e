// The for, repeat, case and raise statements.
#include "core/lists.h"
#include "rtl/objecthandles.h"
#include "script/scriptenumerators.h"
#include "script/scriptexpression.h"
#include "script/scriptstatements.h"

// Parses and runs the looping, choosing and raising statements of a script. Parse reads tokens and
// builds the child expressions and statements, Compile prepares those children, and Run executes
// them, so Parse has to come first. The outcome of a body travels back as a TScriptExitResult:
// loops absorb break and continue and pass other results up, while a case hands on its branch's
// result unchanged. A raise leaves either as erRaise, for the exception already being handled, or
// as a C++ exception that carries the script's object.
VM_IMPLEMENT_CLASS(TForStatement)
VM_IMPLEMENT_CLASS(TRepeatStatement)
VM_IMPLEMENT_CLASS(TCaseStatement)
VM_IMPLEMENT_CLASS(TRaiseStatement)
VM_IMPLEMENT_CLASS(EHtScriptRaised)

namespace {

bool IsLoopWord(const TScriptTokenizer* t, TReservedType rt) {
  return !t->Empty && t->Token.TokenType == ttReserved && t->Token.ReservedType == rt;
}

// Names the tokenizer classed as functions count too, so a loop variable may share its name with a
// routine.
bool IsIdent(const TScriptTokenizer* t) {
  return !t->Empty && (t->Token.TokenType == ttVar || t->Token.TokenType == ttFunc);
}

bool IsDelimiter(const TScriptTokenizer* t) { return !t->Empty && t->Token.TokenType == ttDelimiter; }

String Written(const TScriptToken& k) { return k.OriginalName.empty() ? k.Name : k.OriginalName; }

// A loop goes on only after a normal or continued body.
bool LoopEnds(TScriptExitResult r, const THtScriptParser* p) { return (r != erNormal && r != erContinue) || p->Halted(); }

// The loop that was left consumes break and continue, otherwise they would also act on the loop
// around it. Anything else, such as erRaise, still has to reach the outer statements.
TScriptExitResult LoopOutcome(TScriptExitResult r) { return r == erBreak || r == erContinue ? erNormal : r; }

// Adds in 64 bits and keeps the low 32, so 2147483647 plus 1 becomes -2147483648 instead of
// overflowing a signed integer.
Integer WrapNext(Integer v, Integer step) { return Integer(uint32_t(uint64_t(Int64(v) + step))); }

}  // namespace

// ---- For -------------------------------------------------------------------------------

TExVariable* TForStatement::LocalOrGlobal(const String& Name, bool Create) {
  // Inside a function its own locals come first and hide variables of the same name found through
  // the parser. A new variable is made only when both searches fail, and then as a local.
  if (TScriptFunc* f = fParser->LocalFunc) {
    TExVariables* locals = f->LocalVars.get();
    if (TExVariable* v = locals ? locals->GetVariable(Name, false) : nullptr) return v;
    if (TExVariable* v = fParser->FindVariable(Name, false)) return v;
    if (locals && Create) return locals->AddLocalVariable(Name, 0);
    return nullptr;
  }
  return fParser->FindVariable(Name, Create, Create);
}

// Reads both forms, the counted "for i := a to b do" and "for x in c index i do". They share the
// part up to the loop variable, and the token after it decides which one follows.
void TForStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  if (IsLoopWord(t, rtParallel)) {
    IsParallel = true;
    t->NextNonSpace();
  }
  t->NextNonSpace();  // "for"
  bool inlineVar = false;
  if (IsLoopWord(t, rtVar)) {
    inlineVar = true;
    t->NextNonSpace();
  }
  if (!IsIdent(t)) {
    t->Error(ScriptMessage(smVariableExpected));
    return;
  }
  const String name = Written(t->Token);
  // A variable written with "var" may always be created here. Without it, an unknown name is
  // created only if the options do not demand declarations.
  const bool mayCreate = inlineVar || !fParser->Options().Contains(soRequireVarDeclaration);
  if (fParser->LocalFunc) {
    TExVariables* locals = fParser->LocalFunc->LocalVars.get();
    LoopVar = locals ? locals->GetVariable(name, false) : nullptr;
    // With "var" the search stops at the function's locals, so an outer variable of the same name
    // is not taken over as the counter.
    if (!LoopVar && !inlineVar) LoopVar = fParser->FindVariable(name, false);
    if (!LoopVar && locals && mayCreate) LoopVar = locals->AddLocalVariable(name, 0);
  } else {
    LoopVar = fParser->FindVariable(name, false);
    if (!LoopVar && mayCreate) LoopVar = fParser->FindVariable(name, true, true);
  }
  if (!LoopVar) t->ErrorFmt(ScriptMessage(smVariableNotDeclared), {name}, t->Token.StartPos);
  t->NextNonSpace();
  if (inlineVar && !t->Empty && t->Token.TokenType == ttTypePref) {
    t->NextNonSpace();
    if (LoopVar) LoopVar->fDataType = TypeCodeOfName(t->Token.Name);
    t->NextNonSpace();
  }
  if (!t->Empty && t->Token.TokenType == ttAssign) {
    // Counting is done in Integer, so an inline counter gets that kind here, whatever type was
    // written after its name.
    if (inlineVar && LoopVar) LoopVar->fDataType = varInteger;
    t->NextNonSpace();
    FromValue = std::make_unique<TScriptExpression>();
    FromValue->ParseFrom(fParser);
    // A constant start is calculated once, now. Dropping the expression is the sign by which Run
    // knows to use ConstFromValue.
    if (FromValue->IsConstant()) {
      ConstFromValue = FromValue->Calc().AsInteger();
      FromValue.reset();
    }
    if (IsLoopWord(t, rtDownto)) IsDownto = true;
    else if (!IsLoopWord(t, rtTo)) t->Error(ScriptMessage(smToExpected));
    t->NextNonSpace();
    ToValue = std::make_unique<TScriptExpression>();
    ToValue->ParseFrom(fParser);
  } else {
    // Both "in" and the later "index" are recognised by the token's name, not as reserved words
    // through IsLoopWord.
    if (t->Empty || t->Token.Name != u"in") t->Error(ScriptMessage(smAssignExpected));
    t->NextNonSpace();
    IsIn = true;
    FromValue = std::make_unique<TScriptExpression>();
    FromValue->ParseFrom(fParser);
    if (IsIdent(t) && t->Token.Name == u"index") {
      t->NextNonSpace();
      if (!IsIdent(t)) t->Error(ScriptMessage(smVariableExpected));
      const String iname = Written(t->Token);
      if (TScriptFunc* f = fParser->LocalFunc) {
        // The index variable is looked up among the function's locals alone and added there if
        // absent, so an outer variable of that name stays untouched.
        IndexVar = f->LocalVars->GetVariable(iname, false);
        if (!IndexVar) IndexVar = f->LocalVars->AddLocalVariable(iname, varInteger);
      } else {
        IndexVar = fParser->FindVariable(iname, true);
      }
      if (IndexVar) IndexVar->fDataType = varInteger;
      t->NextNonSpace();
    }
  }
  if (!IsLoopWord(t, rtDo)) t->Error(ScriptMessage(smDoExpected));
  t->NextNonSpace();
  Loop.reset(fParser->ParseStatement(this));
}

// Both bounds are calculated once, before the first pass, so a body that changes the variables
// they were made from does not move the end of the loop.
TScriptExitResult TForStatement::Run() {
  if (IsIn) return RunIn();
  Integer from = FromValue ? FromValue->Calc().AsInteger() : ConstFromValue;
  Integer to = ToValue->Calc().AsInteger();
  TExVariable* v = LoopVar;
  if (!v) return erNormal;
  TScriptExitResult r = erNormal;
  // A parallel loop runs its body over the ordered range, one value after another.
  if (IsParallel && from > to) std::swap(from, to);
  if (!IsDownto) {
    if (to < from) return erNormal;
    v->FValue = Variant(from);
    // The number of passes is fixed beforehand, in 64 bits so that the full Integer range fits: 1
    // to 3 gives 3 passes. The variable is read back after each pass, so a body that sets it to 10
    // sees 11 next, but the number of passes stays the same. After a full run the variable is one
    // past the end, here 4; a break leaves it as it was.
    for (Int64 n = Int64(to) - from + 1; n > 0; --n) {
      r = Loop ? Loop->Run() : erNormal;
      if (LoopEnds(r, fParser)) break;
      // A body that stored another kind of value counts on from its integer.
      const Integer cur = v->FValue.VType() == varInteger ? Integer(v->FValue.RawInt64()) : v->FValue.AsInteger();
      v->FValue.SetInteger(WrapNext(cur, 1));
    }
  } else {
    if (from < to) return erNormal;
    // Unlike the upward loop, this one keeps its own counter and rewrites the variable before each
    // pass, so changes by the body are lost and a full run leaves the variable at the end value.
    // The 64-bit counter can step below the lowest Integer, which lets the loop stop even when
    // that is the end value.
    for (Int64 i = from; i >= to; --i) {
      v->FValue = Variant(Integer(i));
      r = Loop ? Loop->Run() : erNormal;
      if (LoopEnds(r, fParser)) break;
    }
  }
  return LoopOutcome(r);
}

// Chooses the way of walking by the kind of the calculated value: array, text or object; other
// kinds are a runtime error. The index variable differs between them: the array's own index, a
// position from 1 in a text, a count from 0 for an enumerator.
TScriptExitResult TForStatement::RunIn() {
  const Variant c = FromValue->Calc();
  TExVariable* v = LoopVar;
  TScriptExitResult r = erNormal;
  if (c.IsArray()) {
    // Only the first dimension is walked. An array whose high bound lies below its low bound runs
    // no pass.
    const Integer lo = VarArrayLowBound(c, 1), hi = VarArrayHighBound(c, 1);
    for (Int64 i = lo; i <= hi; ++i) {
      if (v) v->FValue = c.GetElement({Integer(i)});
      if (IndexVar) IndexVar->FValue = Variant(Integer(i));
      r = Loop ? Loop->Run() : erNormal;
      if (LoopEnds(r, fParser)) break;
    }
    return LoopOutcome(r);
  }
  const TVarType k = c.VType();
  if (k == varUString || k == varString) {
    // The text is a copy: the body may change the variable it came from.
    const String s = c.AsString();
    for (size_t i = 0; i < s.size(); ++i) {
      // Each pass gives one UTF-16 unit, so a character outside the basic plane arrives as two
      // passes.
      if (v) v->FValue = Variant(String(1, s[i]));
      if (IndexVar) IndexVar->FValue = Variant(Integer(i + 1));
      r = Loop ? Loop->Run() : erNormal;
      if (LoopEnds(r, fParser)) break;
    }
    return LoopOutcome(r);
  }
  if (k == varObject) {
    TObject* o = VariantToObject(c);
    CHtScriptEnumerator ec = fParser->FindEnumeratorClass(o);
    if (!ec) fParser->RuntimeErrorFmt(ScriptMessage(smNoEnumeratorForClass), {o->ClassName()});
    // The unique_ptr frees the enumerator however the loop is left, also when the body throws.
    const std::unique_ptr<THtScriptEnumerator> e(ec->Create(o));
    Variant item;
    for (Integer n = 0; e->Next(); ++n) {
      // Without a loop variable the element goes to a throwaway value, so the enumerator has
      // somewhere to write.
      e->GetCurrent(v ? v->FValue : item);
      if (IndexVar) IndexVar->FValue = Variant(n);
      r = Loop ? Loop->Run() : erNormal;
      if (LoopEnds(r, fParser)) break;
    }
    return LoopOutcome(r);
  }
  fParser->RuntimeErrorFmt(ScriptMessage(smNoEnumeratorForType), {IntToStr(Integer(k))});
}

void TForStatement::Compile() {
  // Null for a constant start, which Parse has already turned into a number;
  // GetStatementsAndExpressions skips it for the same reason.
  if (FromValue) FromValue->Compile();
  if (ToValue) ToValue->Compile();
  if (Loop) Loop->Compile();
}

void TForStatement::GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {
  if (FromValue) L->Add(FromValue.get());
  if (ToValue) L->Add(ToValue.get());
  AddChild(L, Loop.get(), Recursive);
}

// ---- Repeat ------------------------------------------------------------------------------

void TRepeatStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  // The body is a sequence rather than a single statement, so several statements may stand before
  // "until" without a block around them.
  Loop = std::make_unique<TScriptStatementSequence>(fParser, this);
  Loop->Parse();
  if (!IsLoopWord(t, rtUntil)) t->Error(ScriptMessage(smUntilExpected));
  t->NextNonSpace();
  Condition = std::make_unique<TScriptExpression>();
  Condition->ParseFrom(fParser);
}

// The body runs at least once, as the condition is tested after it. A continue still goes on to
// that test, while a break, another exit result or a halted parser leaves without calculating it.
TScriptExitResult TRepeatStatement::Run() {
  TScriptExitResult r;
  for (;;) {
    r = Loop->Run();
    if (LoopEnds(r, fParser)) break;
    if (Condition->CalcBoolean()) break;
  }
  return LoopOutcome(r);
}

void TRepeatStatement::Compile() {
  Loop->Compile();
  Condition->Compile();
}

void TRepeatStatement::GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {
  if (Condition) L->Add(Condition.get());
  AddChild(L, Loop.get(), Recursive);
}

// ---- Case --------------------------------------------------------------------------------

void TCaseStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  Selector = std::make_unique<TScriptExpression>();
  Selector->ParseFrom(fParser);
  if (!IsLoopWord(t, rtOf)) t->Error(ScriptMessage(smOfExpected));
  t->NextNonSpace();
  while (!t->Empty) {
    if (IsLoopWord(t, rtEnd)) break;
    // The else part is kept apart from the labelled entries, so it is used only when no label
    // matches, wherever it stands. The loop then goes on to look for "end".
    if (IsLoopWord(t, rtElse)) {
      t->NextNonSpace();
      ElseItem.reset(fParser->ParseStatement(this));
      if (IsDelimiter(t)) t->NextNonSpace();
      continue;
    }
    if (t->Token.TokenType == ttReserved) {
      // No label starts with another word: report it and move on.
      t->ErrorFmt(ScriptMessage(smUnexpectedToken), {t->TokenText()});
      t->NextNonSpace();
      continue;
    }
    // The reference stays valid while the labels and the statement are read, because Cases grows
    // again only with the next entry.
    TCaseEntry& e = Cases.emplace_back();
    for (;;) {
      auto label = std::make_unique<TScriptExpression>();
      // If a label is empty and the parser has not moved, one token is skipped after the error.
      // Without that step the same token could be met again and again and parsing would not end.
      const Integer before = t->Token.StartPos;
      label->ParseFrom(fParser);
      if (label->Empty()) {
        t->Error(ScriptMessage(smExpressionExpected));
        if (!t->Empty && t->Token.StartPos == before) t->NextNonSpace();
      } else {
        e.Labels.push_back(std::move(label));
      }
      if (!t->Empty && t->Token.TokenType == ttParamdiv) {
        t->NextNonSpace();
        continue;
      }
      if (!t->Empty && t->Token.TokenType == ttTypePref) {
        t->NextNonSpace();
        break;
      }
      t->Error(ScriptMessage(smColonExpected));
      break;
    }
    e.Statement.reset(fParser->ParseStatement(this));
    if (IsDelimiter(t)) t->NextNonSpace();
  }
  if (!IsLoopWord(t, rtEnd)) t->ErrorFmt(ScriptMessage(smEndExpected), {t->TokenText()});
  t->NextNonSpace();
}

TScriptExitResult TCaseStatement::Run() {
  const Variant s = Selector->Calc();
  // Labels are tried in written order and the first match wins, so later labels are not calculated
  // and no second branch runs. Fixed is empty until Compile has run; the size test then makes each
  // label be calculated here instead.
  for (TCaseEntry& e : Cases)
    for (size_t i = 0; i < e.Labels.size(); ++i)
      if (i < e.Fixed.size() && e.Fixed[i] ? CaseLabelMatches(s, e.Values[i]) : CaseLabelMatches(s, e.Labels[i]->Calc()))
        return e.Statement ? e.Statement->Run() : erNormal;
  return ElseItem ? ElseItem->Run() : erNormal;
}

namespace {

// Literals, a negative sign and ranges: a label whose value never changes.
bool LiteralLabel(const TScriptExpression& E) {
  if (E.Empty()) return false;
  // Each item has to be a literal, a range or a minus sign: -3 and 1..5 qualify, while 2+1 or a
  // variable does not and is calculated on each run.
  for (Integer i = 0; i < E.ItemsCount(); ++i) {
    const TExItem& it = E.Items(i);
    switch (it.ItemType) {
      case xtString: case xtInteger: case xtInt64: case xtFloat: case xtBoolean: break;
      case xtOperation:
        if (it.Operation != eoRange && it.Operation != eoUnarMinus) return false;
        break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

void TCaseStatement::Compile() {
  Selector->Compile();
  for (TCaseEntry& e : Cases) {
    // Values and Fixed run parallel to Labels, one slot each. Refilling them makes a repeated
    // Compile start afresh.
    e.Values.assign(e.Labels.size(), Variant());
    e.Fixed.assign(e.Labels.size(), false);
    for (size_t i = 0; i < e.Labels.size(); ++i) {
      TScriptExpression& label = *e.Labels[i];
      label.Compile();
      if (!LiteralLabel(label)) continue;
      // A label that fails (a range of longer texts) fails when it is reached.
      try {
        e.Values[i] = label.Calc();
        // Set only after Calc has returned, so a label that throws keeps false and Run calculates
        // it again.
        e.Fixed[i] = true;
      } catch (const Exception&) {
      }
    }
    if (e.Statement) e.Statement->Compile();
  }
  if (ElseItem) ElseItem->Compile();
}

void TCaseStatement::GetStatementsAndExpressions(THtObjectList* L, bool Recursive) {
  L->Add(Selector.get());
  for (TCaseEntry& e : Cases) {
    for (auto& label : e.Labels) L->Add(label.get());
    AddChild(L, e.Statement.get(), Recursive);
  }
  AddChild(L, ElseItem.get(), Recursive);
}

namespace {

// The ordinal of a selector a range label can hold: an integer, or the code of a
// one-character string.
bool CaseOrdinal(const Variant& V, Int64& N) {
  if (V.VType() == varUString || V.VType() == varString || V.VType() == varOleStr) {
    const String s = V.AsString();
    // Only a text of exactly one unit has a code. Thus "c" gives 99 and lies in a range decoded as
    // 97 to 102, while "cd" matches no range.
    if (s.size() != 1) return false;
    N = s[0];
    return true;
  }
  if (!VarIsOrdinal(V)) return false;
  N = V.AsInt64();
  return true;
}

}  // namespace

// The order of the tests matters: two integers take a short way, ranges need decoding before an
// ordinary comparison, and null is settled before the variant operator sees it, so that null
// matches null and nothing else. Both ends of a range belong to it.
bool CaseLabelMatches(const Variant& Selector, const Variant& Label) {
  if (Selector.VType() == varInteger && Label.VType() == varInteger) return Integer(Selector.RawInt64()) == Integer(Label.RawInt64());
  if (Label.VType() == varRange) {
    Int64 lo = 0, n = 0;
    Integer hi;
    DecodeRange(Label, lo, hi);
    return CaseOrdinal(Selector, n) && lo <= n && n <= hi;
  }
  if (Selector.IsNull() || Label.IsNull()) return Selector.IsNull() && Label.IsNull();
  return bool(Selector == Label);
}

// ---- Raise -------------------------------------------------------------------------------

EHtScriptRaised::EHtScriptRaised(Exception* AObject)
    : Exception(AObject->Message()),
      FHolder(new THolder{AObject, ObjectToHandle(AObject)}) {}

// The holder owns the raised object, but deletes it only if the handle taken at the raise still
// leads to that object. One freed in the meantime is thus not deleted twice.
EHtScriptRaised::THolder::~THolder() {
  if (HandleToObject(Handle) == Obj) delete Obj;
}

// Gives null once the object has been freed elsewhere, so callers have to test the result.
Exception* EHtScriptRaised::Raised() const {
  return HandleToObject(FHolder->Handle) == FHolder->Obj ? FHolder->Obj : nullptr;
}

void TRaiseStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  // Ex is created even for a bare raise and then stays empty; the other methods test Empty, not a
  // null pointer. A delimiter or a reserved word such as "end" right after "raise" marks the bare
  // form.
  Ex = std::make_unique<TScriptExpression>();
  if (!t->Empty && t->Token.TokenType != ttDelimiter && t->Token.TokenType != ttReserved) Ex->ParseFrom(fParser);
}

TScriptExitResult TRaiseStatement::Run() {
  if (Ex->Empty()) return erRaise;
  TObject* o = VariantToObject(Ex->Calc());
  // The exception being handled again: as a bare raise.
  if (o == fParser->ExceptionObject) return erRaise;
  auto* e = dynamic_cast<Exception*>(o);
  if (!e) fParser->RuntimeErrorFmt(u"Object of class %s cannot be raised", {o->ClassName()});
  // An exception that some except part still handles cannot get a second owner, so a plain
  // Exception with the same message is thrown in its place.
  if (e->Is<EHtScriptRaised>() || fParser->IsHandling(e))
    throw Exception(e->Message());  // a copy: the original belongs to its handler
  // The raise owns the object now, also when the script had handed it to the parser.
  fParser->ReleaseObject(e);
  throw EHtScriptRaised(e);
}

void TRaiseStatement::Compile() { Ex->Compile(); }

void TRaiseStatement::GetStatementsAndExpressions(THtObjectList* L, bool) {
  if (!Ex->Empty()) L->Add(Ex.get());
}
