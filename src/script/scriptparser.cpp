/*
 * Sets up a script parser with its own variables, functions, classes and units, runs its
 * functions, and keeps one shared library that other parsers fall back on. A new parser copies the
 * library's variables, while function and class lookups try the parser's own lists first and the
 * library's second. Calls by name or by function end in CallWithStack, which builds the argument
 * stack and marks the parser as running on its thread. Errors raised there read the current
 * expression and the debug stacks to say where the script stood. Runs started by a script pass
 * through a depth limit and are linked to the outer run, so that a halt can be seen further in.
 */
#include "script/scriptparser.h"

#include <algorithm>

#include "rtl/objecthandles.h"
#include "rtti/rttitypes.h"
#include "script/scriptasync.h"
#include "script/scriptconsole.h"
#include "script/scriptexpression.h"
#include "script/scriptlibrary.h"
#include "script/scriptmagic.h"

VM_IMPLEMENT_CLASS(THtScriptDebugger)
VM_IMPLEMENT_CLASS(THtScriptParser)
VM_IMPLEMENT_CLASS(THtScriptGlobal)

namespace {

THtScriptGlobal* gScriptGlobal = nullptr;
// True just while the library object is being constructed. Without it the library's own parser
// constructor would call GetScriptGlobal again and recurse without end.
bool gBuildingLibrary = false;

// The list is a local static so that it exists on first use, even when a group is added during
// static initialisation, before this file's other globals are set up.
std::vector<THtScriptGlobal::TRegistrationGroup>& Groups() {
  static std::vector<THtScriptGlobal::TRegistrationGroup> g;
  return g;
}

// Key function of fUnits. The cast is unchecked, so nothing but a THtScriptUnit may go into that
// dictionary. Keys are lower case, which is why UnitbyName lowers the name it is given.
const String& UnitKey(const TObject* o) { return static_cast<const THtScriptUnit*>(o)->UnitNameLower(); }

// Array bounds are inclusive: three parameters give the range 0 to 2. An empty list would give 0
// to -1, so it becomes an empty Variant instead.
Variant AsVariantArray(const std::vector<Variant>& Params) {
  if (Params.empty()) return Variant();
  Variant a = VarArrayCreate({0, Integer(Params.size()) - 1}, varVariant);
  for (size_t i = 0; i < Params.size(); ++i) a.PutElement({Integer(i)}, Params[i]);
  return a;
}

}  // namespace

// ---- Lifetime -------------------------------------------------------------------

THtScriptParser::THtScriptParser(const String& AScript) : Script(AScript) {
  // Every parser but the library sees the library, made now when it is not yet.
  fScriptGlobal = gBuildingLibrary ? nullptr : GetScriptGlobal();
  FVars = std::make_unique<TExVariables>(this);
  Tokenizer = std::make_unique<TScriptTokenizer>(AScript);
  Tokenizer->SetParser(this);
  // Errors in the parser's own text become warnings of its unit when tolerant.
  Tokenizer->SetOnError([this](TScriptTokenizer* Sender, const String& Msg) {
    if (!TolerantMode) return false;
    if (Sender->ScriptUnit)
      Sender->ScriptUnit->AddWarning(Msg, Sender->Token.Line, Sender->Token.StartPos, Sender->Token.EndPos,
                                     swtError);
    return true;
  });
  ProcList = std::make_unique<THtProcList>();
  FClassList = std::make_unique<THtClassList>();
  fConstList = std::make_unique<THtConstList>();
  ScriptObjects = std::make_unique<THtObjectList>(true);
  fConsole = std::make_unique<THtConsole>(this);
  // RegisterObject stores a variable and looks up the object's class, so FVars and FClassList must
  // already exist here.
  RegisterObject(u"console", fConsole.get(), &THtConsole::ClassInfo());
  fUnits = std::make_unique<THtObjectDictionary>(16, true, UnitKey);
  MainUnit = new THtScriptUnit(u"Program", AScript);
  fUnits->AddObject(MainUnit);
  Tokenizer->ScriptUnit = MainUnit;
  if (fScriptGlobal && fScriptGlobal != this) {
    // The values are copied once, at construction. The script then assigns to its own variables
    // and not to the library's, and a variable added to the library later does not reach parsers
    // that already exist.
    TExVariables* lib = fScriptGlobal->Vars();
    for (Integer i = 0; i < lib->Count(); ++i) {
      TExVariable* v = lib->GetVar(i);
      FVars->GetVariable(v->Name, true)->FValue = v->FValue;
    }
  }
  if (fScriptGlobal) SetObj(u"scripter", this);
}

THtScriptParser::~THtScriptParser() {
  // The debugger is told first, while every member of the parser is still in place.
  if (THtScriptDebugger* d = ScriptDebugger()) d->OnDestroy(this);
  ReleaseThreads();
  Tree.reset();
  Tokenizer.reset();
  FClassList.reset();
  FVars.reset();
  ScriptObjects.reset();
  // Shared objects are stored as handles, not pointers, so each one is turned back into an object
  // just before it is deleted.
  for (Int64 h : fSharedObjects) delete HandleToObject(h);
  fSharedObjects.clear();
  ProcList.reset();
  fConstList.reset();
  DebugStack.clear();
  DebugLineStack.clear();
  fConsole.reset();
  fUnits.reset();
  FLocalProcList.clear();
}

// Nil is accepted, but a paused parser raises an exception and stays alive, so callers must be
// ready for that. A plain delete skips this check.
void THtScriptParser::Free(THtScriptParser* AParser) {
  if (!AParser) return;
  if (AParser->Paused()) throw EHtScriptException(u"Script is paused and cannot be destroyed");
  delete AParser;
}

TObject* THtScriptParser::CreateObject(TObject* AObject) {
  ScriptObjects->Add(AObject);
  return AObject;
}

// The parser takes ownership and deletes the object in its destructor unless ReleaseObject is
// called first. Nil is passed through without being recorded.
TObject* THtScriptParser::CreateSharedObject(TObject* AObject) {
  if (AObject) fSharedObjects.push_back(ObjectToHandle(AObject));
  return AObject;
}

bool THtScriptParser::OwnsObject(TObject* AObject) const {
  if (ScriptObjects->IndexOf(AObject) >= 0) return true;
  // Handle 0 stands for nil, so a nil object is not looked for among the shared ones.
  const Int64 h = AObject ? ObjectToHandle(AObject) : 0;
  return h && std::find(fSharedObjects.begin(), fSharedObjects.end(), h) != fSharedObjects.end();
}

// Gives up ownership without deleting: after a true result the destructor no longer frees the
// object and the caller must. False means that the parser did not own it.
bool THtScriptParser::ReleaseObject(TObject* AObject) {
  const Integer i = ScriptObjects->IndexOf(AObject);
  if (i >= 0) {
    ScriptObjects->Extract(AObject);
    return true;
  }
  const Int64 h = AObject ? ObjectToHandle(AObject) : 0;
  const auto it = std::find(fSharedObjects.begin(), fSharedObjects.end(), h);
  if (!h || it == fSharedObjects.end()) return false;
  fSharedObjects.erase(it);
  return true;
}

void THtScriptParser::MarkCodeLine(Integer Line, Byte Flag) {
  if (Flag && Tokenizer && Tokenizer->ScriptUnit) Tokenizer->ScriptUnit->MarkCodeLine(Line);
}

CHtScriptEnumerator THtScriptParser::FindEnumeratorClass(const TObject* AObject) const {
  // Only the library's classes are asked: a script cannot give a native class
  // an enumerator.
  const THtScriptParser* lib = fScriptGlobal ? fScriptGlobal : GetScriptGlobal();
  // The walk goes from the object's own class up to, but not including, TObject, so the nearest
  // ancestor with an enumerator wins. A registered class without one does not stop the search.
  for (const TClass* c = AObject->ClassType(); c && c != &TObject::ClassInfo(); c = c->ClassParent())
    if (TScriptClass* s = lib->Classes()->FindByNativeClass(c))
      if (s->EnumeratorClass) return s->EnumeratorClass;
  return nullptr;
}

// Steps through the object's enumerator and stops at the first equal item, so the cost grows with
// the position of the match. AObject must not be nil, since its class is read at once.
// RuntimeErrorFmt throws, so the enumerator class is set after the check.
bool THtScriptParser::ObjectContainsValue(const Variant& Value, TObject* AObject) {
  CHtScriptEnumerator ec = FindEnumeratorClass(AObject);
  if (!ec) RuntimeErrorFmt(ScriptMessage(smNoEnumeratorForClass), {AObject->ClassName()});
  std::unique_ptr<THtScriptEnumerator> e(ec->Create(AObject));
  Variant item;
  while (e->Next()) {
    e->GetCurrent(item);
    if (ScriptValuesEqual(item, Value)) return true;
  }
  return false;
}

namespace {
// Only expressions are ever made current.
const TScriptExpression* Running(const TObject* o) { return static_cast<const TScriptExpression*>(o); }
}  // namespace

// Gives -1 when no expression is current; CurrentPos does the same and CurrentUnit gives nil.
Integer THtScriptParser::CurrentLine() const {
  const TScriptExpression* e = Running(CurrentExpression);
  return e ? e->Line : -1;
}

Integer THtScriptParser::CurrentPos() const {
  const TScriptExpression* e = Running(CurrentExpression);
  return e ? e->ScriptPos : -1;
}

THtScriptUnit* THtScriptParser::CurrentUnit() const {
  const TScriptExpression* e = Running(CurrentExpression);
  return e ? e->ScriptUnit : nullptr;
}

// ---- Errors ---------------------------------------------------------------------

void THtScriptParser::FillExceptionInfo() {
  if (ExceptionStack.empty())
    for (size_t i = 0; i < DebugStack.size(); ++i) {
      TScriptFunc* f = DebugStack[i];
      if (f->ScriptUnit) ExceptionStack += f->ScriptUnit->UnitName() + u".";
      ExceptionStack += f->Name() + u" [" + IntToStr(i < DebugLineStack.size() ? DebugLineStack[i] : -1) + u"]\r\n";
    }
  // Zero means that no line has been recorded yet. CallWithStack sets it back to zero, while the
  // -1 from CurrentLine counts as recorded.
  if (ExceptionLine == 0) {
    ExceptionLine = CurrentLine();
    THtScriptUnit* u = CurrentUnit();
    ExceptionLineText = u ? u->GetLine(ExceptionLine) : String();
  }
}

// Always throws, and callers rely on that by using a pointer right after the check that reports it
// as missing. FillExceptionInfo has to run before the line text and the stack are copied into the
// exception.
void THtScriptParser::RuntimeError(const String& Msg) {
  EHtScriptException e(Msg);
  e.Sender = this;
  e.Line = CurrentLine();
  e.SourcePos = CurrentPos();
  FillExceptionInfo();
  e.LastLineText = ExceptionLineText;
  e.ExceptionStack = ExceptionStack;
  // Msg is joined on outside Format, so a percent sign in it is not read as a format specifier.
  e.SetMessage(Msg + Format(u" at line %d %s", {e.Line, u"\r\n" + ExceptionStack}));
  throw e;
}

void THtScriptParser::RuntimeErrorFmt(const String& Fmt, TVarRecs Args) { RuntimeError(Format(Fmt, Args)); }

// ---- Running --------------------------------------------------------------------

Variant THtScriptParser::CallWithStack(TScriptFunc* Func, std::vector<Variant>& Params, bool CopyBack) {
  TRunningScope running(this);
  // Details of an earlier failure are dropped here, because FillExceptionInfo writes only into
  // empty fields and would otherwise report the old place.
  ExceptionLine = 0;
  ExceptionStack.clear();
  ExceptionLineText.clear();
  if (THtScriptDebugger* d = ScriptDebugger()) d->OnRunFunction(this, Func, AsVariantArray(Params));
  // The stack holds plain pointers, and this vector owns the variables behind them until the call
  // returns or throws.
  std::vector<std::unique_ptr<TExVariable>> owned;
  TScriptStack stack;
  owned.reserve(Params.size());
  stack.reserve(Params.size());
  for (size_t i = 0; i < Params.size(); ++i) {
    auto v = std::make_unique<TExVariable>();
    v->FValue = Params[i];
    // Arguments at or beyond MaxFuncParams have no declared type to check, so they are passed on
    // as they came.
    if (i < size_t(MaxFuncParams) && Func->Params[i].ParamType == varObject) {
      // A class-typed parameter takes object values only: integers that are live
      // handles (0 is nil) become objects, empty and null stay, anything else is
      // refused rather than relabelled.
      const Variant& p = Params[i];
      if (!p.IsEmpty() && !p.IsNull() && p.VType() != varObject) {
        bool isRef;
        TObject* o = ReferencedObject(p, isRef);
        if (!isRef) throw EHtScriptException(ScriptMessage(smObjectInstanceExpected));
        v->FValue = VariantFromObject(o);
      }
    }
    stack.push_back(v.get());
    owned.push_back(std::move(v));
  }
  // Writes var parameters back to the caller's vector. With Params of 1 and 2, where only the
  // first is var and the script sets it to 5, the caller gets 5 and 2. An object comes back as its
  // raw value in a varUInt64.
  auto copyBack = [&] {
    if (!CopyBack) return;
    for (size_t i = 0; i < Params.size() && i < size_t(MaxFuncParams); ++i)
      if (Func->Params[i].VarFlag) {
        const Variant& v = stack[i]->FValue;
        Params[i] = v.VType() == varObject ? Variant::FromInt(v.RawInt64(), varUInt64) : v;
      }
  };
  Variant res;
  try {
    // The last two numbers are the index of the last argument and the count: 2 and 3 for three
    // arguments, -1 and 0 for none.
    Func->Run(this, nullptr, stack, Integer(stack.size()) - 1, Integer(stack.size()), res);
  } catch (...) {
    // The copy is also made on failure, so the caller sees what the function assigned to var
    // parameters before it threw.
    copyBack();
    throw;
  }
  copyBack();
  return res;
}

// Works on a copy of the arguments and asks for no copying back, so the caller's vector stays as
// it was even if the function has var parameters.
Variant THtScriptParser::RunFunction(TScriptFunc* Func, const std::vector<Variant>& Params) {
  std::vector<Variant> p = Params;
  return CallWithStack(Func, p, false);
}

// Only this parser's own functions are searched. A name that exists just in the library is
// reported as not found.
Variant THtScriptParser::RunFunction(const String& FuncName, const std::vector<Variant>& Params) {
  TScriptFunc* f = FindFunction(FuncName);
  if (!f) RuntimeErrorFmt(ScriptMessage(smFunctionNotFound), {FuncName});
  return RunFunction(f, Params);
}

// A missing function gives Null instead of an error, so the caller cannot tell it from a function
// that returned Null. A script that has not been parsed is still an error.
Variant THtScriptParser::RunFunctionIfExists(const String& FuncName, const std::vector<Variant>& Params) {
  if (!Tree) RuntimeError(u"Script is not parsed");
  TScriptFunc* f = FindFunction(FuncName);
  if (!f) return NullVariant();
  return RunFunction(f, Params);
}

Variant THtScriptParser::RunVarFunction(TScriptFunc* Func, std::vector<Variant>& Params) {
  return CallWithStack(Func, Params, true);
}

Variant THtScriptParser::RunVarFunction(const String& FuncName, std::vector<Variant>& Params) {
  TScriptFunc* f = FindFunction(FuncName);
  if (!f) RuntimeErrorFmt(ScriptMessage(smFunctionNotFound), {FuncName});
  return RunVarFunction(f, Params);
}

// ---- Variables ------------------------------------------------------------------

Variant THtScriptParser::GetVar(const String& Name) {
  TExVariable* v = FVars->GetVariable(Name, false);
  return v ? v->GetValue() : NullVariant();
}

void THtScriptParser::SetVar(const String& Name, const Variant& Value) {
  FVars->GetVariable(Name, true)->SetValue(Value);
}

TObject* THtScriptParser::GetObj(const String& Name) { return VariantToObjectOrNil(GetVar(Name)); }

TScriptClass* THtScriptParser::ClassForObject(const TClass* C) {
  if (TScriptClass* s = FindClassbyNativeClass(C)) return s;
  // A class that is not registered yet gets its script class now (reflection
  // answers for it), without a constructor.
  return RegisterClass(String(), nullptr, C);
}

// With nil only the value and the meta object change; a type and class set earlier stay with the
// variable.
void THtScriptParser::SetObj(const String& Name, TObject* Value) {
  TExVariable* v = FVars->GetVariable(Name, true);
  v->SetValue(VariantFromObject(Value));
  // A meta object left by an earlier RegisterObject would describe the previous object, so it is
  // removed.
  v->FMetaObject.reset();
  if (Value) {
    v->fDataType = varObject;
    v->fDataClass = ClassForObject(Value->ClassType());
  }
}

void THtScriptParser::RegisterObject(const String& VarName, TObject* AValue, const TClass* AClassType,
                                     IScriptMetaClass AMetaObject) {
  TExVariable* v = FVars->GetVariable(VarName, true);
  v->SetValue(VariantFromObject(AValue));
  // The class given by the caller wins over the object's real class. With a class and no object,
  // the variable is typed but holds nil.
  const TClass* c = AClassType ? AClassType : AValue ? AValue->ClassType() : nullptr;
  if (c) {
    v->fDataType = varObject;
    v->fDataClass = ClassForObject(c);
  }
  // When an object is registered under another class, such as an ancestor, the variable is typed
  // as that class and this meta object covers the real one.
  if (!AMetaObject && AValue && AValue->ClassType() != c)
    AMetaObject = std::make_shared<THtRttiMetaClass>(this, AValue->ClassType());
  v->FMetaObject = std::move(AMetaObject);
}

// Searches the locals of MainLocalFunc, then those of LocalFunc, then the parser's variables, so
// inner names hide outer ones. A missing name is created if Add is set and declarations are not
// required, or if Force is set as well.
TExVariable* THtScriptParser::FindVariable(const String& Name, bool Add, bool Force) {
  if (MainLocalFunc && MainLocalFunc->LocalVars)
    if (TExVariable* v = MainLocalFunc->LocalVars->GetVariable(Name, false)) return v;
  if (LocalFunc && LocalFunc->LocalVars)
    if (TExVariable* v = LocalFunc->LocalVars->GetVariable(Name, false)) return v;
  const bool required = fOptions.Contains(soRequireVarDeclaration);
  TExVariable* v = FVars->GetVariable(Name, Add && (Force || !required));
  if (!v && Add && required) {
    Tokenizer->ErrorFmt(ScriptMessage(smVariableNotDeclared), {Name});
    // Reached if the error handler lets parsing go on. Creating the variable gives the caller
    // something to work with and keeps the same name from being reported again.
    v = FVars->GetVariable(Name, true);
  }
  return v;
}

// ---- Lookups --------------------------------------------------------------------

TScriptFunc* THtScriptParser::FindFunction(const String& FuncName) const { return ProcList->Find(FuncName); }

// The parser's own function hides a library function of the same name.
TScriptFunc* THtScriptParser::FindFunctionGlobal(const String& FuncName) const {
  if (TScriptFunc* f = ProcList->Find(FuncName)) return f;
  return fScriptGlobal && fScriptGlobal != this ? fScriptGlobal->FindFunction(FuncName) : nullptr;
}

TScriptClass* THtScriptParser::FindClassByName(const String& Name) const {
  if (TScriptClass* c = FClassList->FindByName(Name)) return c;
  return fScriptGlobal && fScriptGlobal != this ? fScriptGlobal->Classes()->FindByName(Name) : nullptr;
}

TScriptClass* THtScriptParser::FindClassbyNativeClass(const TClass* ANativeClass) const {
  if (TScriptClass* c = FClassList->FindByNativeClass(ANativeClass)) return c;
  return fScriptGlobal && fScriptGlobal != this ? fScriptGlobal->Classes()->FindByNativeClass(ANativeClass)
                                                : nullptr;
}

TScriptFunc* THtScriptParser::RegisterMagicFunc(const String& AName, TMagicFunc Func, Integer AParamCount,
                                                const String& Declaration) {
  auto* f = new TScriptFunc(true);
  f->Declaration = Declaration;
  f->MagicFunc = Func;
  f->ParamCount = AParamCount;
  // A negative count puts no lower limit on the arguments: -1 gives a minimum of 0, while 2 gives
  // a minimum of 2.
  f->MinParamCount = AParamCount < 0 ? 0 : AParamCount;
  f->Owner = this;
  f->SetName(AName);
  ProcList->Add(f);
  return f;
}

bool THtScriptParser::UnregisterFunc(const String& FuncName) { return ProcList->RemoveName(FuncName); }

// ---- Units ----------------------------------------------------------------------

THtScriptUnit* THtScriptParser::UnitbyName(const String& Name) const {
  TObject* o;
  return fUnits->TryGetValue(LowerCase(Name), o) ? static_cast<THtScriptUnit*>(o) : nullptr;
}

THtScriptUnit* THtScriptParser::GetOrCreateUnit(const String& Name) {
  if (THtScriptUnit* u = UnitbyName(Name)) return u;
  auto* u = new THtScriptUnit(Name, String());
  fUnits->AddObject(u);
  return u;
}

// Walks the dictionary from its start on each call, so looping over all units by index takes
// quadratic time. A negative index matches no position and ends in the same range error as one
// that is too large.
THtScriptUnit* THtScriptParser::Units(Integer Index) const {
  Integer pos = 0;
  for (Integer i = 0;; ++i) {
    TObject* o = fUnits->NextObject(pos);
    if (!o) throw ERangeError(ScriptMessage(smItemIndexOutOfRange));
    if (i == Index) return static_cast<THtScriptUnit*>(o);
  }
}

void THtScriptParser::SetProgramName(const String& Value) {
  FProgramName = Value;
  // The main unit takes the program's name, under its new key.
  fUnits->Extract(MainUnit->UnitNameLower());
  // The key comes from the unit's name, so the unit must be out of the dictionary while it is
  // renamed; otherwise it would stay filed under the old key.
  MainUnit->SetUnitName(Value);
  fUnits->AddObject(MainUnit);
}

// ---- The shared library -----------------------------------------------------------

void THtScriptGlobal::AddRegistrationGroup(TRegistrationGroup Group) { Groups().push_back(Group); }

// Added groups run last, after the built-in registrations. A group added once this has run is not
// called for this library, only for one built after FreeScriptGlobal.
void THtScriptGlobal::RegisterAll() {
  // Room for the library's names before they are added.
  if (Procedures()->Count == 0) Procedures()->Clear(1023);
  if (Classes()->Count == 0) Classes()->Clear(63);
  RegisterBasics(this);
  RegisterTypeHelpers(this);
  RegisterMagicFunctions(this);
  RegisterSystem(this);
  RegisterSysUtils(this);
  RegisterClasses(this);
  RegisterMath(this);
  RegisterDateUtils(this);
  RegisterContainers(this);
  RegisterIOHelpers(this);
  RegisterLibraryUtils(this);
  for (TRegistrationGroup g : Groups()) g(this);
}

// Constructor arguments are ignored, and without a class a plain TObject is made.
TValue CreateThroughClass(TObject*, const TClass* AClass, std::vector<TValue>&) {
  return TValue::From(AClass ? AClass->CreateObject() : new TObject);
}

THtScriptGlobal* GetScriptGlobal() {
  if (gScriptGlobal) return gScriptGlobal;
  // While it is built the reference is still nil: the library records no library
  // of its own and gets no "scripter" variable.
  gBuildingLibrary = true;
  THtScriptGlobal* g;
  try {
    g = new THtScriptGlobal;
  } catch (...) {
    // If the flag stayed set, the next ordinary parser would be constructed without a library.
    gBuildingLibrary = false;
    throw;
  }
  gBuildingLibrary = false;
  // Set before RegisterAll, so that a registration which asks for the library gets this one
  // instead of starting a second.
  gScriptGlobal = g;
  g->RegisterAll();
  return g;
}

// Parsers keep a pointer to the library and use it in lookups, so they should be gone before this
// is called. A later GetScriptGlobal builds a new library.
void FreeScriptGlobal() {
  THtScriptGlobal* g = gScriptGlobal;
  gScriptGlobal = nullptr;
  delete g;
}

// Scripts may make parsers of their own and run them. Each nested run takes
// native stack, so a script that makes parsers that make parsers is stopped
// at a fixed depth instead of overflowing the stack.
namespace {

constexpr Integer kMaxNestedScriptRuns = 16;
thread_local Integer gNestedScriptRuns = 0;

// The nested run is linked to the parser running the script that started it,
// so that halting the outer script also ends the inner one.
template <class F>
decltype(auto) NestedScriptRun(THtScriptParser* P, F&& Body) {
  // Sixteen nested runs may be active on a thread and the seventeenth throws. The check comes
  // before the count is raised, so a refused run leaves nothing to undo.
  if (gNestedScriptRuns >= kMaxNestedScriptRuns) throw EHtScriptException(u"Scripts are nested too deeply");
  ++gNestedScriptRuns;
  THtScriptParser* outer = THtScriptParser::RunningParser();
  // Restores the link and the count in its destructor, so both are right again even when the
  // nested run throws.
  struct TLeave {
    THtScriptParser* P;
    THtScriptParser* SavedOuter;
    ~TLeave() {
      P->fOuterRun = SavedOuter;
      --gNestedScriptRuns;
    }
  } leave{P, P->fOuterRun};
  // A parser that runs itself is not linked to itself and keeps the outer run it already had.
  if (outer != P) P->fOuterRun = outer;
  return Body();
}

void RunFromScript(THtScriptParser* P) {
  NestedScriptRun(P, [P] { P->Run(); });
}

Variant EvaluateFromScript(THtScriptParser* P, const String& Expression) {
  return NestedScriptRun(P, [&] { return P->Evaluate(Expression); });
}

thread_local THtScriptParser* gRunningScriptParser = nullptr;

}  // namespace

THtScriptParser* THtScriptParser::RunningParser() { return gRunningScriptParser; }

// Scopes nest like a stack: while A runs B the running parser is B, then A again, and at the end
// whatever was set before A. This holds for exceptions too, since the destructor restores it.
THtScriptParser::TRunningScope::TRunningScope(THtScriptParser* P) : Saved(gRunningScriptParser) {
  gRunningScriptParser = P;
}

THtScriptParser::TRunningScope::~TRunningScope() { gRunningScriptParser = Saved; }

bool THtScriptParser::OuterHalted() const {
  // A script may run the parser that runs it, so the chain can loop: it is
  // never longer than the nesting bound.
  const THtScriptParser* p = fOuterRun;
  // Two parsers that run each other form a loop, which this walk leaves after 17 links. Only outer
  // parsers are looked at, not this one's own fHalt.
  for (Integer i = 0; p && i <= kMaxNestedScriptRuns; ++i, p = p->fOuterRun)
    if (p->fHalt) return true;
  return false;
}

VM_RTTI(THtScriptParser, u"htscriptparser") {
  // Run and Evaluate are bound to the wrappers, because binding the members directly would skip
  // the depth limit and the link to the outer run. Halt starts no run and needs no wrapper.
  R.InstanceMethod(u"Run", &RunFromScript);
  R.InstanceMethod(u"Evaluate", &EvaluateFromScript, {u"Expression"});
  R.Method(u"Halt", &THtScriptParser::Halt);
}
