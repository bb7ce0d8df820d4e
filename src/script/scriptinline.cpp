// The inline conditional and the inline case: statements that live inside an
// expression as one operand and give it a value.
#include "core/lists.h"
#include "script/scriptstatements.h"

// Parses and evaluates the two statements that stand as one operand of an expression.
// ParseInlineStatement creates and parses one, Compile prepares its part expressions, and Calc
// writes the chosen part's value into the variable it is given. A case may find no label and no
// else; Calc then leaves that variable alone and clears Matched, which InlineGaveValue reads, so
// it has to be asked after Calc.
VM_IMPLEMENT_CLASS(TTernaryStatement)
VM_IMPLEMENT_CLASS(TExCaseStatement)

namespace {

bool IsWord(const TScriptTokenizer* t, TReservedType rt) {
  return !t->Empty && t->Token.TokenType == ttReserved && t->Token.ReservedType == rt;
}

std::unique_ptr<TScriptExpression> ParsePart(THtScriptParser* P, bool StopAtOperand = false) {
  auto e = std::make_unique<TScriptExpression>();
  e->StopAtOperand = StopAtOperand;
  e->ParseFrom(P);
  return e;
}

void AddIf(THtObjectList* L, TScriptExpression* E) {
  if (E) L->Add(E);
}

}  // namespace

// The caller owns the returned object; until the release, s frees it if Parse throws.
// StopAtOperand reaches only the conditional, since a case is closed by its own end.
TScriptStatement* ParseInlineStatement(THtScriptParser* AParser, bool IsIf, bool StopAtOperand) {
  std::unique_ptr<TScriptStatement> s;
  if (IsIf) {
    auto t = std::make_unique<TTernaryStatement>(AParser);
    t->StopAtOperand = StopAtOperand;
    s = std::move(t);
  } else {
    s = std::make_unique<TExCaseStatement>(AParser);
  }
  s->Parse();
  return s.release();
}

// Anything but an inline case counts as having given a value; for a case the answer is that of its
// latest Calc.
bool InlineGaveValue(const TObject* Statement) {
  const auto* c = dynamic_cast<const TExCaseStatement*>(Statement);
  return !c || c->Matched;
}

// ---- Inline conditional --------------------------------------------------------------

void TTernaryStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  Condition = ParsePart(fParser);
  if (!IsWord(t, rtThen)) t->Error(ScriptMessage(smThenExpected));
  t->NextNonSpace();
  StThen = ParsePart(fParser);
  if (!IsWord(t, rtElse)) {
    t->Error(ScriptMessage(smElseExpected));
    return;  // tolerant parse: no else part to read
  }
  t->NextNonSpace();
  // Only the else part takes the flag: the condition and the then part are closed by a reserved
  // word, while nothing closes this one.
  StElse = ParsePart(fParser, StopAtOperand);
}

void TTernaryStatement::Calc(TExVariable* Res) {
  // Only the chosen branch is evaluated, so the other has no side effects. StElse is null after a
  // tolerant parse without else, and Res then keeps its value.
  TScriptExpression* branch = Condition->CalcBoolean() ? StThen.get() : StElse.get();
  if (branch) branch->Calc(Res->FValue);
}

void TTernaryStatement::Compile() {
  for (TScriptExpression* e : {Condition.get(), StThen.get(), StElse.get()})
    if (e) e->Compile();
}

void TTernaryStatement::GetStatementsAndExpressions(THtObjectList* L, bool) {
  AddIf(L, Condition.get());
  AddIf(L, StThen.get());
  AddIf(L, StElse.get());
}

// ---- Inline case -----------------------------------------------------------------------

void TExCaseStatement::Parse() {
  TScriptTokenizer* t = Tok();
  Start();
  t->NextNonSpace();
  Selector = ParsePart(fParser);
  if (!IsWord(t, rtOf)) t->Error(ScriptMessage(smOfExpected));
  t->NextNonSpace();
  // An empty part is reported; a tolerant parse steps over the token that
  // stopped it, so the loop always moves on.
  auto part = [&]() {
    const Integer before = t->Token.StartPos;
    auto e = ParsePart(fParser, true);
    if (e->Empty()) {
      t->Error(ScriptMessage(smExpressionExpected));
      // The closing end is not stepped over: for "1: end" the empty part is reported and the loop
      // below still sees end and stops.
      if (!t->Empty && t->Token.StartPos == before && !IsWord(t, rtEnd)) t->NextNonSpace();
    }
    return e;
  };
  while (!t->Empty && !IsWord(t, rtEnd)) {
    if (IsWord(t, rtElse)) {
      t->NextNonSpace();
      ElseItem = part();
      // Else does not finish the loop: later entries are still read as cases, and a second else
      // replaces the first.
      continue;
    }
    TExCaseItem& c = Cases.emplace_back();
    c.Value = part();
    if (t->Empty || t->Token.TokenType != ttTypePref) {
      t->Error(ScriptMessage(smColonExpected));
      // The entry stays in Cases without an Expression, hence the null tests in Calc and Compile.
      continue;
    }
    t->NextNonSpace();
    c.Expression = part();
  }
  if (!IsWord(t, rtEnd)) t->ErrorFmt(ScriptMessage(smEndExpected), {t->TokenText()});
  t->NextNonSpace();
}

void TExCaseStatement::Calc(TExVariable* Res) {
  Matched = false;
  const Variant s = Selector->Calc();
  for (TExCaseItem& c : Cases) {
    // Labels are evaluated in order up to the first match: with selector 2 and labels 1, 2, 3, the
    // 3 is never calculated.
    if (c.Value->Empty() || !CaseLabelMatches(s, c.Value->Calc())) continue;
    if (c.Expression && !c.Expression->Empty()) c.Expression->Calc(Res->FValue);
    // A matching label counts even when its expression is missing or empty and Res was not
    // written.
    Matched = true;
    return;
  }
  if (ElseItem && !ElseItem->Empty()) {
    ElseItem->Calc(Res->FValue);
    Matched = true;
  }
}

void TExCaseStatement::Compile() {
  Selector->Compile();
  for (TExCaseItem& c : Cases) {
    c.Value->Compile();
    if (c.Expression) c.Expression->Compile();
  }
  if (ElseItem) ElseItem->Compile();
}

// The list receives plain pointers to parts this statement owns, so it must not free them.
void TExCaseStatement::GetStatementsAndExpressions(THtObjectList* L, bool) {
  AddIf(L, Selector.get());
  for (TExCaseItem& c : Cases) {
    AddIf(L, c.Value.get());
    AddIf(L, c.Expression.get());
  }
  AddIf(L, ElseItem.get());
}
