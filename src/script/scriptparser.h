// The parser object: one script with its tokenizer, name tables, global
// variables, units and run state, the host's entry points for running functions,
// its variables and objects, run-time errors, and the process-wide shared library
// that every parser falls back to.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "core/dictionaries.h"
#include "script/scriptfunc.h"
#include "script/scripttables.h"
#include "script/scripttokenizer.h"
#include "script/scriptunit.h"

VM_ENUM(THtScriptOption, uint8_t, soRequireVarDeclaration, soAutoFreeComponents)
using THtScriptOptions = TSet<THtScriptOption, 8>;

VM_ENUM(THtScriptDebuggerMode, uint8_t, sdmNone, sdmPaused, sdmStepOver, sdmTraceInto, sdmGotoLine,
        sdmGotoFirstLine, sdmUntilReturn, sdmDisabled)

VM_ENUM(THtConsoleMessageType, uint8_t, cmtNone, cmtLog, cmtInfo, cmtWarn, cmtError)

class THtScriptParser;
class THtScriptGlobal;
class THtAsync;
class THtConsole;
class TScriptStatement;
class TScriptExpression;
struct THtTypeStackItem;
// Told of each variable and member item the type analysis passes, with the
// entry the item left (which the handler may change).
using THtExpressionCompileEvent =
    std::function<void(THtScriptParser* Sender, TScriptExpression* Ex, Integer ItemIndex, THtTypeStackItem* ResultType)>;

// Supplies the text of a used unit; True when it did.
using THtGetUnitEvent = std::function<bool(THtScriptParser* Sender, const String& UnitName, String& UnitText)>;

// Bounds that keep hostile scripts off the machine stack.
constexpr Integer MaxParseNesting = 200;   // nested statements and used units while parsing
constexpr Integer MaxScriptCallDepth = 200;  // active script function calls

// The host's debugger window, as the hook holds it; the engine calls nothing on it.
class IHtDebuggerWindow {
 public:
  virtual ~IHtDebuggerWindow() = default;
};

class THtScriptDebuggerVisualizer;
class TExVariable;
class THtXMLNode;
class TStrings;

// The process-wide debugger hook. The events do nothing here; a host's debugger
// derives from it and provides the operations that raise EAbstractError here.
// None is installed unless a host installs one.
class THtScriptDebugger : public TObject {
  VM_CLASS(THtScriptDebugger, TObject)
 public:
  explicit THtScriptDebugger(std::shared_ptr<IHtDebuggerWindow> AWindow = nullptr) : FWindow(std::move(AWindow)) {}
  virtual void OnCreate(THtScriptParser* Sender) {}
  virtual void OnDestroy(THtScriptParser* Sender) {}
  virtual void OnRun(THtScriptParser* Sender) {}
  // Params: the arguments as a variant array.
  virtual void OnRunFunction(THtScriptParser* Sender, TScriptFunc* ScriptFunc, const Variant& Params) {}
  virtual void OnStop(THtScriptParser* Sender) {}
  virtual void OnPause(THtScriptParser* Sender) {}
  virtual void OnResume(THtScriptParser* Sender) {}
  virtual void OnException(THtScriptParser* Sender, Exception* E) {}
  virtual void ProcessMessages(THtScriptParser* Sender) {}
  virtual void OnConsoleLog(THtScriptParser* Sender, THtConsoleMessageType MessageType, const String& s) {}
  virtual bool Paused();
  virtual std::vector<Byte> GetLinesAttributes(const String& ScriptUnitName);
  virtual void ToggleBreakpoint(const String& ScriptUnitName, Integer Line);
  virtual THtXMLNode* GetBreakpoints();
  virtual void SetBreakpoint(const String& ScriptUnitName, Integer Line, Integer PassCount, const String& Condition,
                             const String& ScriptID);
  virtual String GetDebugVariable(const String& s);
  // ObjectAddr: the object's live handle (never an address).
  virtual String GetDebugObject(Int64 ObjectAddr, Integer Level);
  virtual void ContinueExecution();
  virtual void RuntoCursor(const String& ScriptUnitName, Integer Line);
  virtual void RunUntilReturn();
  virtual void StepOver();
  virtual void TraceInto();
  virtual String Evaluate(const String& AExpresstion);
  virtual void GetStack(TStrings* L);

  // The visualizer registry (lower-case type names); a replaced visualizer is
  // freed. A variable's is found by its object's class chain, its record type
  // or its kind.
  static void RegisterVisualizer(const String& TypeName, THtScriptDebuggerVisualizer* Value);
  static THtScriptDebuggerVisualizer* GetTypeVisualizer(const String& TypeName);
  static THtScriptDebuggerVisualizer* GetVariableVisualizer(TExVariable* EV);

  std::shared_ptr<IHtDebuggerWindow> FWindow;
  // The error last handed to OnException, so an error passing through nested
  // evaluations is reported once.
  Exception* CurrentException = nullptr;
};

namespace scriptdebug_detail {
inline std::atomic<THtScriptDebugger*> gHook{nullptr};
}
inline THtScriptDebugger* ScriptDebugger() {
  return scriptdebug_detail::gHook.load(std::memory_order_acquire);
}
// Installs a hook (owned from then on; the previous one is freed), or nil.
void SetScriptDebugger(THtScriptDebugger* ADebugger);

class THtScriptParser : public TObject {
  VM_CLASS(THtScriptParser, TObject)
 public:
  explicit THtScriptParser(const String& AScript = String());
  ~THtScriptParser() override;
  THtScriptParser(const THtScriptParser&) = delete;
  THtScriptParser& operator=(const THtScriptParser&) = delete;

  // Frees the parser unless it is paused in the debugger ("Script is paused and
  // cannot be destroyed"; it then stays intact). A destructor cannot refuse, so
  // hosts free parsers through here.
  static void Free(THtScriptParser* AParser);

  std::unique_ptr<TScriptTokenizer> Tokenizer;
  THtGetSetVarEvent fOnGetVar, fOnSetVar;
  TScriptFunc* LocalFunc = nullptr;
  TScriptFunc* MainLocalFunc = nullptr;
  TObject* CurrentException = nullptr;
  // Set by Halt, possibly from another thread (a watchdog).
  std::atomic<bool> fHalt{false};
  // The parser whose script is running this one (a parser a script made and
  // runs): halting that one halts this run too. Read on the running thread only.
  THtScriptParser* fOuterRun = nullptr;
  // True when this run or a run it is nested in was halted.
  bool Halted() const { return fHalt || (fOuterRun && OuterHalted()); }
  bool OuterHalted() const;
  // The parser running a script, a function or an expression on this thread.
  static THtScriptParser* RunningParser();
  // Makes P the running parser for the scope's life.
  struct TRunningScope {
    THtScriptParser* Saved;
    explicit TRunningScope(THtScriptParser* P);
    ~TRunningScope();
  };
  String Script;
  Integer ExceptionLine = 0;
  String ExceptionLineText;
  String ExceptionStack;
  // The active script calls, innermost last, with the lines they were called from.
  std::vector<TScriptFunc*> DebugStack;
  std::vector<Integer> DebugLineStack;
  // The innermost call that an exception not yet handled has left: a debugger
  // paused by the exception (in the caller) still reads its locals.
  TScriptFunc* RaisingFunc = nullptr;
  // Written by the running thread before each expression, read by a debugger
  // that may sit on another thread.
  std::atomic<TObject*> CurrentExpression{nullptr};
  void SetCurrentExpression(TObject* E) { CurrentExpression.store(E, std::memory_order_relaxed); }
  THtScriptUnit* MainUnit = nullptr;
  String ScriptID;
  bool TolerantMode = false;
  THtExpressionCompileEvent FOnExpressionCompile;
  // Written by a debugger (possibly on another thread) while the running
  // thread reads it.
  std::atomic<THtScriptDebuggerMode> fDebuggerMode{sdmNone};
  // Where a step started (the position also follows each expression run).
  std::atomic<Integer> fDebugLastExecutedLine{-1}, fDebugLastExecutedPos{-1};
  std::atomic<THtScriptUnit*> fDebugLastExecutedUnit{nullptr};
  std::atomic<Integer> fDebugRuntoLine{-1};
  std::atomic<THtScriptUnit*> fDebugRuntoUnit{nullptr};
  std::atomic<Integer> fDebugLastStackCount{-1};
  // The active script calls' count, kept beside DebugStack for readers on
  // other threads.
  std::atomic<Integer> fCallDepth{0};

  THtProcList* Procedures() const { return ProcList.get(); }
  THtClassList* Classes() const { return FClassList.get(); }
  THtConstList* Consts() const { return fConstList.get(); }
  TExVariables* Vars() const { return FVars.get(); }
  THtScriptGlobal* ScriptGlobal() const { return fScriptGlobal; }
  const String& Name() const { return fName; }
  void SetName(const String& v) { fName = v; }
  THtScriptOptions Options() const { return fOptions; }
  void SetOptions(THtScriptOptions v) { fOptions = v; }
  THtScriptDebuggerMode DebuggerMode() const { return fDebuggerMode.load(std::memory_order_acquire); }
  // Stores the mode; the hook hears OnPause on entering the pause, OnResume on
  // leaving it.
  void SetDebuggerMode(THtScriptDebuggerMode Value);
  bool Paused() const { return DebuggerMode() == sdmPaused; }
  // The debugger's step check before an expression runs. Without a hook nothing
  // could end a pause, so nothing stops.
  void DebugCheck() {
    if (ScriptDebugger()) DebugCheckHooked();
  }
  // The check's work once a hook is installed.
  void DebugCheckHooked();
  // Stepping commands of a debugger.
  void Continue() { SetDebuggerMode(sdmNone); }
  void StepOver();
  void TraceInto();
  void RuntoCursor(const String& AUnitName, Integer ALine);
  void RuntoFirstLine();
  void RunUntilReturn();
  THtBreakpoint* AddBreakPoint(const String& AUnitName, Integer ALine, Integer APassCount,
                               const String& ACondition);
  void ToggleBreakpoint(const String& AUnitName, Integer ALine);
  bool HasCodeAt(const String& AUnitName, Integer ALine);
  void RemoveBreakpoint(const String& AUnitName, Integer ALine);
  // Counts the pass; whether the breakpoint stops now.
  bool BreakpointHit(THtBreakpoint* B);
  // The innermost call's local of that name, else the global; nil when none.
  TExVariable* GetDebugVariable(const String& Name);
  // Marks a line of the tokenizer's unit as holding code (breakpoints need it).
  void MarkCodeLine(Integer Line, Byte Flag);
  // The "in" test on an object: whether its enumeration yields the value.
  bool ObjectContainsValue(const Variant& Value, TObject* AObject);
  // The enumerator class that the library's script class of the object's class,
  // or of its nearest ancestor below TObject, names; nil when none does.
  CHtScriptEnumerator FindEnumeratorClass(const TObject* AObject) const;

  // The running expression's line (from 0) and position; -1 when none ran.
  Integer CurrentLine() const;
  Integer CurrentPos() const;
  THtScriptUnit* CurrentUnit() const;

  // Hands an object to the parser, which frees it when destroyed.
  TObject* CreateObject(TObject* AObject);
  // The same for an object something else may free first (a component that also
  // has an owner): the parser holds it by handle and frees it only if it lives.
  TObject* CreateSharedObject(TObject* AObject);

  // Host calls. Every argument is a copy; a class-typed parameter takes object
  // values, nil, empty and null, and integers that are live handles.
  Variant RunFunction(TScriptFunc* Func, const std::vector<Variant>& Params);
  Variant RunFunction(const String& FuncName, const std::vector<Variant>& Params);
  Variant RunFunctionIfExists(const String& FuncName, const std::vector<Variant>& Params);
  // As RunFunction; "var" parameters are copied back into Params, also when the
  // call fails (objects as their handles, kind 21).
  Variant RunVarFunction(TScriptFunc* Func, std::vector<Variant>& Params);
  Variant RunVarFunction(const String& FuncName, std::vector<Variant>& Params);
  void Halt() { fHalt = true; }

  // Global variables: a missing name reads null; writing creates the variable.
  Variant GetVar(const String& Name);
  void SetVar(const String& Name, const Variant& Value);
  TObject* GetObj(const String& Name);
  void SetObj(const String& Name, TObject* Value);
  // The variable is typed AClassType when given (a nil object stays typed) and
  // keeps AMetaObject for the analysis of tolerant parses; without one, an
  // object of a class derived from AClassType gets a meta object over its own
  // class's reflection, so members it has beyond AClassType are accepted.
  void RegisterObject(const String& VarName, TObject* AValue, const TClass* AClassType = nullptr,
                      IScriptMetaClass AMetaObject = nullptr);
  TExVariable* FindVariable(const String& Name, bool Add, bool Force = false);
  static bool IsObject(const Variant& V) { return V.VType() == varObject; }

  // Programs: parsing, compiling and running the main block.
  void Parse();
  void Compile();
  void Run();
  // A function made from a text: a whole "function ..." or "procedure ..." as it
  // stands, else the text as the body of a function without parameters (with
  // the result type when one is named). AutoFree hands it to the parser;
  // otherwise the caller frees it.
  TScriptFunc* CreateAnonymousFunction(const String& Text, bool AutoFree = false, const String& AResultType = String());
  // The value of an expression text where the running function's locals are seen.
  Variant Evaluate(const String& Expression);
  // The statement that starts at the current token (parsed), or nil.
  TScriptStatement* ParseStatement(TScriptStatement* Parent);
  // The next non-blank token from the current one on must be of these types.
  void Expect(std::initializer_list<TScriptTokenType> Types, const String& Msg);
  bool ExpectNext(std::initializer_list<TScriptTokenType> Types, const String& Msg, bool Required = true);
  void ParseConstValue(const TScriptToken& Token, Variant& Value);
  TScriptFunc* ParseFunction(bool Register, bool Anonymous);
  void UseUnit(const String& UnitName);
  THtGetUnitEvent OnGetUnit;
  // Routines of external libraries run only when the host allows them.
  bool AllowExternalRoutines = false;
  // The exception an except part is handling, nil outside handlers, and every
  // exception whose handler runs, innermost last.
  TObject* ExceptionObject = nullptr;
  std::vector<TObject*> HandledExceptions;
  bool IsHandling(const TObject* E) const {
    return std::find(HandledExceptions.begin(), HandledExceptions.end(), E) != HandledExceptions.end();
  }
  // Takes an object out of the script-owned ones without freeing it; True when
  // it was there.
  bool ReleaseObject(TObject* AObject);
  // Whether the script owns the object.
  bool OwnsObject(TObject* AObject) const;
  TObject* MainTree() const { return Tree.get(); }
  // The parser's own console (the variable "console" of a parser made after the
  // shared library names the library's).
  THtConsole* Console() const { return fConsole.get(); }
  Integer ParseNesting = 0;

  // Lookups: own table first, then the shared library.
  TScriptFunc* FindFunction(const String& FuncName) const;
  TScriptFunc* FindFunctionGlobal(const String& FuncName) const;
  TScriptClass* FindClassByName(const String& Name) const;
  TScriptClass* FindClassbyNativeClass(const TClass* ANativeClass) const;

  // Script classes by native class: the parent classes first, members from
  // reflection. AConstructor is a declaration such as "Create(AOwner: TObject)"
  // bound to the ConstPtr invoker; both may be empty.
  TScriptClass* RegisterClass(const String& AConstructor, TNativeInvoker ConstPtr, const TClass* AClass);
  TScriptClass* RegisterControlClass(TNativeInvoker ConstPtr, const TClass* AClass);
  TScriptClass* RegisterHelperClass(const String& AName, const TRttiType* AHelperType);
  void RegisterConst(const String& Name, const Variant& Value);
  // Every member of the enumeration as an integer constant.
  void RegisterEnum(const TRttiType* EnumType);
  // A native routine from a declaration in the script's syntax.
  TScriptFunc* RegisterFunc(const String& Declaration, TNativeInvoker Addr, bool IsGlobal = true,
                            TObject* AObject = nullptr, const TClass* AClass = nullptr, bool AIsMethod = false,
                            bool AutoFree = false);
  TScriptClass* FindGenericHandlerClass(const TClass* ANativeClass) const;
  // A registered method of the class or an ancestor in the library's table;
  // "[" and "[__set" name the default property's getter and setter.
  // With ArgKinds, the first overload of a method that takes those argument kinds
  // (else the first of the name).
  TScriptFunc* FindDefaultAccessor(const TClass* ANativeClass, const String& Name, Integer IndexKind,
                                   const std::vector<Integer>* ArgKinds = nullptr) const;
  TScriptClass* FindTypeHelper(Integer Kind) const;
  TRttiMethod* FindPublishedMethod(TObject* AObject, const String& Name) const;

  TScriptFunc* RegisterMagicFunc(const String& AName, TMagicFunc Func, Integer AParamCount,
                                 const String& Declaration);
  // The asynchronous calls still pending: adding one cancels the pending calls
  // with the same After function; ClearThread cancels a listed one.
  void AddThread(THtAsync* AThread);
  void RemoveThread(THtAsync* AThread);
  void ClearThread(TObject* AThread);
  Integer ThreadCount() const { return Integer(fThreads.size()); }
  bool UnregisterFunc(const String& FuncName);

  // Run-time errors: the message with " at line %d" (from 0) and the call stack.
  [[noreturn]] void RuntimeError(const String& Msg);
  [[noreturn]] void RuntimeErrorFmt(const String& Fmt, TVarRecs Args);
  // Records the call stack and the failing line once per error.
  void FillExceptionInfo();

  // Editor support: what lies at a 1-based position of a unit's text, from the
  // parsed tree and the compiled expressions; nothing runs.
  bool GetExpressionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex);
  bool GetFunctionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptFunc*& Res);
  // Completion lines: "var name: type", declarations, "class ..." (Filter: a
  // name prefix in any letter case; empty for all).
  void GetCompletionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, std::vector<String>& L,
                       const String& Filter);
  void GetVariableCompletionAt(THtScriptUnit* AUnit, Integer ScriptPos, std::vector<String>& L,
                               const String& Filter);
  // The declaration of the function called around the position; empty when none.
  String GetFunctionHintAt(THtScriptUnit* AUnit, Integer ScriptPos);
  TScriptToken GetTokenAt(THtScriptUnit* AUnit, Integer AScriptPos) { return TScriptToken(); }

  // The program as JavaScript: the script functions, then the main sequence.
  String AsJScript();

  // Units by lower-cased name.
  THtScriptUnit* UnitbyName(const String& Name) const;
  THtScriptUnit* GetOrCreateUnit(const String& Name);
  THtScriptUnit* Units(Integer Index) const;
  Integer UnitCount() const { return fUnits->Count; }
  const String& ProgramName() const { return FProgramName; }
  void SetProgramName(const String& Value);

 protected:
  std::unique_ptr<THtProcList> ProcList;
  std::unique_ptr<THtClassList> FClassList;
  std::unique_ptr<THtConstList> fConstList;
  THtScriptGlobal* fScriptGlobal = nullptr;
  // The main statement sequence; nil until parsed.
  std::unique_ptr<TObject> Tree;

 private:
  String fName;
  THtScriptOptions fOptions;
  std::unique_ptr<TExVariables> FVars;
  std::unique_ptr<THtObjectList> ScriptObjects;
  std::vector<Int64> fSharedObjects;  // handles, see CreateSharedObject
  std::unique_ptr<THtObjectDictionary> fUnits;
  std::unique_ptr<THtConsole> fConsole;
  std::vector<TScriptFunc*> FLocalProcList;
  std::vector<THtAsync*> fThreads;
  // Cuts the pending calls loose from this parser and ends their delays.
  void ReleaseThreads();
  String FProgramName;
  // The expression the step check saw last: a breakpoint counts one pass each
  // time its line is entered, not once per expression of the line.
  Integer fDebugBreakLine = -1, fDebugBreakPos = -1;
  THtScriptUnit* fDebugBreakUnit = nullptr;
  void ParseConstSection();
  void ParseVarSection(TScriptFunc* Local);
  void ParseParameters(TScriptFunc* F);
  Integer ParseTypeName(TScriptClass*& AClass);

  Variant CallWithStack(TScriptFunc* Func, std::vector<Variant>& Params, bool CopyBack);
  TScriptClass* ClassForObject(const TClass* C);
  // A declaration read with a temporary tokenizer ("Error registering function").
  TScriptFunc* ParseDeclaration(const String& Declaration, bool Register);
};

// The shared library: one process-wide parser whose tables every parser falls
// back to.
class THtScriptGlobal : public THtScriptParser {
  VM_CLASS(THtScriptGlobal, THtScriptParser)
 public:
  THtScriptGlobal() : THtScriptParser(String()) {}
  // The library's groups in order, then the groups that libraries have added.
  void RegisterAll();
  // The root class's script class and its "free()" destructor.
  TScriptClass* fTObject = nullptr;
  TScriptFunc* fFreeMethod = nullptr;
  // The helper types whose methods plain values have.
  const TRttiType* StringHelper = nullptr;
  const TRttiType* IntegerHelper = nullptr;
  const TRttiType* SingleHelper = nullptr;
  const TRttiType* DoubleHelper = nullptr;
  using TRegistrationGroup = void (*)(THtScriptGlobal* Global);
  // Adds a group that RegisterAll runs (before the library's first use).
  static void AddRegistrationGroup(TRegistrationGroup Group);
};

// Swaps a temporary tokenizer in for a parser's own and back.
struct TTokenizerSwap {
  THtScriptParser* P;
  std::unique_ptr<TScriptTokenizer> Saved;
  TTokenizerSwap(THtScriptParser* p, std::unique_ptr<TScriptTokenizer> t) : P(p) {
    Saved = std::move(P->Tokenizer);
    P->Tokenizer = std::move(t);
  }
  ~TTokenizerSwap() { P->Tokenizer = std::move(Saved); }
  TTokenizerSwap(const TTokenizerSwap&) = delete;
  TTokenizerSwap& operator=(const TTokenizerSwap&) = delete;
};

// The constructor routine of classes made through their class reference: the
// class named at the call is the one made.
TValue CreateThroughClass(TObject* Instance, const TClass* AClass, std::vector<TValue>& Args);

// Declaration texts of reflected methods and parameters, for completion lists.
String RttiMethodText(const TRttiMethod* M);
String RttiParameterText(const TRttiParameter& P);

// The shared library, made (and filled) by the first call.
THtScriptGlobal* GetScriptGlobal();
// Frees the shared library (the script library's shut-down).
void FreeScriptGlobal();
