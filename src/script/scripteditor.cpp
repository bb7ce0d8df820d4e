// Editor support: the expression, function, completion lines and call hint at
// a position of a parsed script, and declaration texts of reflected methods.
#include "script/scriptexpression.h"
#include "script/scriptparser.h"
#include "script/scriptstatements.h"

// A function without a body, or with an empty statement sequence, has no expression to find and
// answers false without touching Ex or ItemIndex.
bool TScriptFunc::FindExpression(Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex) {
  auto* seq = dynamic_cast<TScriptStatementSequence*>(fBody.get());
  if (!fBody || (seq && seq->List.empty())) return false;
  return fBody->FindExpression(ScriptPos, Ex, ItemIndex);
}

namespace {

// The parser's own script functions of a unit, in table order.
std::vector<TScriptFunc*> UnitFunctions(const THtProcList* Procs, const THtScriptUnit* U) {
  // The table lists all functions, so external ones and those of other units are dropped here
  // while the order is kept.
  std::vector<TScriptFunc*> all, r;
  Procs->ListFunctions(all);
  for (TScriptFunc* f : all)
    if (!f->IsExternal && f->ScriptUnit == U) r.push_back(f);
  return r;
}

// The filter must already be in lower case, as only the name is converted. Searching backwards
// from position 0 makes this a prefix test: "str" accepts "StrToInt" but not "IntToStr". An empty
// filter accepts every name.
bool StartsWithFilter(const String& Name, const String& LowerFilter) {
  return LowerFilter.empty() || LowerCase(Name).rfind(LowerFilter, 0) == 0;
}

String VarLine(const TExVariable* V) { return u"var " + V->Name + u": " + V->DataTypeAsString(); }

}  // namespace

bool THtScriptParser::GetExpressionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptExpression*& Ex,
                                      Integer& ItemIndex) {
  // Function bodies are searched first, then the main program's tree, which belongs to MainUnit
  // alone. Ex is cleared up front; ItemIndex should be used only after a true result.
  Ex = nullptr;
  for (TScriptFunc* f : UnitFunctions(ProcList.get(), AScriptUnit))
    if (f->FindExpression(ScriptPos, Ex, ItemIndex)) return true;
  if (AScriptUnit == MainUnit && Tree)
    return static_cast<TScriptStatement*>(Tree.get())->FindExpression(ScriptPos, Ex, ItemIndex);
  return false;
}

bool THtScriptParser::GetFunctionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptFunc*& Res) {
  Res = nullptr;
  // Both ends of the body count: a body from 50 to 80 matches positions 50 and 80 but not 49. If
  // bodies overlap, the first function in table order wins.
  for (TScriptFunc* f : UnitFunctions(ProcList.get(), AScriptUnit))
    if (TScriptStatement* b = f->Body(); b && b->StartPos <= ScriptPos && ScriptPos <= b->EndPos) {
      Res = f;
      return true;
    }
  return false;
}

void THtScriptParser::GetCompletionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, std::vector<String>& L,
                                      const String& Filter) {
  TScriptExpression* ex = nullptr;
  Integer index = 0;
  if (GetExpressionAt(AScriptUnit, ScriptPos, ex, index) && index >= 0 && index < ex->ItemsCount()) {
    const TExItem* it = &ex->Items(index);
    // A blank item without a class of its own says nothing about the position, so the item before
    // it decides.
    if (it->TokenType == ttSpace && !it->ContextClass && index > 0) it = &ex->Items(index - 1);
    // A known class narrows the list to that class's declarations and returns early, leaving out
    // variables, functions and other classes. ContextClass is preferred to ScriptClass, and the
    // two differ in the flag given to GetDeclarations.
    if (it->ContextClass) {
      it->ContextClass->GetDeclarations(L, false, Filter);
      return;
    }
    if (it->ScriptClass) {
      it->ScriptClass->GetDeclarations(L, true, Filter);
      return;
    }
  }
  TScriptFunc* f = nullptr;
  if (GetFunctionAt(AScriptUnit, ScriptPos, f) && f->LocalVars)
    for (Integer i = 0; i < f->LocalVars->Count(); ++i) L.push_back(VarLine(f->LocalVars->At(i)));
  for (Integer i = 0; i < FVars->Count(); ++i) L.push_back(VarLine(FVars->At(i)));
  const String filter = LowerCase(Filter);
  std::vector<TScriptFunc*> funcs;
  ProcList->ListFunctions(funcs);
  // The shared library's entries are added to the parser's own. When the parser is itself the
  // library this is skipped, or every function would be listed twice.
  if (fScriptGlobal && fScriptGlobal != this) fScriptGlobal->Procedures()->ListFunctions(funcs);
  for (TScriptFunc* fn : funcs)
    if (!fn->Declaration.empty() && StartsWithFilter(fn->Name(), filter)) L.push_back(fn->Declaration);
  std::vector<TScriptClass*> classes;
  FClassList->ListClasses(classes);
  if (fScriptGlobal && fScriptGlobal != this) fScriptGlobal->Classes()->ListClasses(classes);
  // Classes with '>' in their name, such as "TList<Integer>", are left out.
  for (TScriptClass* c : classes)
    if (StartsWithFilter(c->Name(), filter) && c->Name().find(u'>') == String::npos)
      L.push_back(u"class " + c->Declaration);
}

void THtScriptParser::GetVariableCompletionAt(THtScriptUnit* AUnit, Integer ScriptPos, std::vector<String>& L,
                                              const String& Filter) {
  TScriptExpression* ex = nullptr;
  Integer index = 0;
  // Offers declarations only where the item has a context class; elsewhere L stays as it was, with
  // no fallback to variables or functions.
  if (GetExpressionAt(AUnit, ScriptPos, ex, index) && index >= 0 && index < ex->ItemsCount())
    if (TScriptClass* c = ex->Items(index).ContextClass) c->GetDeclarations(L, true, Filter);
}

String THtScriptParser::GetFunctionHintAt(THtScriptUnit* AUnit, Integer ScriptPos) {
  TScriptExpression* ex = nullptr;
  Integer index = 0;
  if (!GetExpressionAt(AUnit, ScriptPos, ex, index)) return String();
  // The search runs forward from the item after the found one: for index 2 it tries items 3, 4 and
  // so on, and the first with a known function supplies the hint. The found item itself is not
  // considered.
  for (Integer i = index + 1; i < ex->ItemsCount(); ++i) {
    const TExItem& it = ex->Items(i);
    if (it.ItemType == xtFunction && it.Func) return it.Func->Declaration;
  }
  return String();
}

String RttiParameterText(const TRttiParameter& P) {
  String r;
  // At most one modifier is written: out wins over const, and const over var.
  if (P.Flags.Contains(pfOut)) r = u"out ";
  else if (P.Flags.Contains(pfConst)) r = u"const ";
  else if (P.Flags.Contains(pfVar)) r = u"var ";
  r += P.Name;
  // An untyped parameter is written as its name alone.
  if (P.ParamType) {
    r += u": ";
    if (P.Flags.Contains(pfArray)) r += u"array of ";
    r += P.ParamType->Name();
  }
  return r;
}

String RttiMethodText(const TRttiMethod* M) {
  // Without extended information the kind, parameters and result are not consulted, so the text is
  // just "procedure" and the name.
  if (!M->HasExtendedInfo()) return u"procedure " + M->Name;
  // Builds the text from left to right, for example "class function Max(const A: Integer; B:
  // Integer): Integer". Whether it says function or procedure depends on ReturnType, and a method
  // without parameters gets no parentheses.
  String r;
  if (M->IsClassMethod()) r = u"class ";
  if (M->IsConstructor()) r += u"constructor " + M->Name;
  else if (M->IsDestructor()) r += u"destructor " + M->Name;
  else if (M->MethodKind == mkOperatorOverload) r += u"operator " + M->Name;
  else r += String(M->ReturnType ? u"function " : u"procedure ") + M->Name;
  if (!M->Parameters.empty()) {
    r += u"(";
    for (size_t i = 0; i < M->Parameters.size(); ++i) {
      if (i) r += u"; ";
      r += RttiParameterText(M->Parameters[i]);
    }
    r += u")";
  }
  // A constructor's made object is not written as a result.
  if (M->ReturnType && !M->IsConstructor()) r += u": " + M->ReturnType->Name();
  return r;
}
