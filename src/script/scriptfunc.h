// One callable routine of the script engine, called through Run over the run
// stack whatever its kind. (Magic functions run here; script bodies, native and
// library routines come with their parsers and callers.)
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "rtti/rtti.h"
#include "script/scriptvariables.h"

class THtScriptParser;
class THtScriptUnit;
// Event argument types of the window layer (vcl/controls.h).
enum TMouseButton : uint8_t;
enum TShiftStateItem : uint8_t;
using TShiftState = TSet<TShiftStateItem, 16>;
class TScriptClass;
class TScriptStatement;

using TScriptStack = std::vector<TExVariable*>;
// A built-in routine with direct access to the run stack: the arguments are
// Params[StackTop - ParamCount + 1 .. StackTop].
using TMagicFunc = void (*)(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop,
                            Integer ParamCount, Variant& Res);

// A native routine's entry: the invoker of a registered C++ callable, called
// with the instance (or nil), the class of a constructor call, and the
// arguments (an array followed by its high bound; var arguments come back).
using TNativeInvoker = std::function<TValue(TObject* Instance, const TClass* AClass, std::vector<TValue>& Args)>;

class TScriptFunc;
// The caller of a native routine (NativeCall, or a direct one for common shapes).
using TCallNativeFunc = void (*)(TScriptFunc* Func, TObject* AObject, TScriptStack& Params, Integer StackTop,
                                 Integer AParamCount, Variant& Res);

struct TFuncParam {
  TVarType ParamType = 0;
  TScriptClass* ParamClass = nullptr;
  String Name;
  bool VarFlag = false;
  Variant DefaultValue;
  TExVariable* Value = nullptr;
};

constexpr Integer MaxFuncParams = 30;

class TScriptFunc : public TObject {
  VM_CLASS(TScriptFunc, TObject)
 public:
  explicit TScriptFunc(bool AIsExternal = false);
  ~TScriptFunc() override;

  bool IsExternal;
  TMagicFunc MagicFunc = nullptr;
  TNativeInvoker FuncPtr;
  TCallNativeFunc NativeCaller = nullptr;
  bool AutoFreeResult = false;
  TObject* ObjectPtr = nullptr;
  String FunName;  // lower case: the key of the function tables
  const TClass* ClassPtr = nullptr;
  THtScriptParser* Owner = nullptr;
  String Declaration;
  String Description;
  THtScriptUnit* ScriptUnit = nullptr;
  Integer DeclarationLine = 0, ImplementationLine = 0;
  bool IsPublic = false, IsConstructor = false, IsDestructor = false, IsMethod = false;
  Integer ParamCount = 0;  // -1: a magic function with a variable count
  Integer MinParamCount = 0;
  TVarType ResultType = 0;
  TScriptClass* ResultClass = nullptr;
  TFuncParam Params[MaxFuncParams];
  // Parameters, then the result variable, then the declared locals.
  std::unique_ptr<TExVariables> LocalVars;
  // Declared initial values of the locals by index (empty where none).
  std::vector<Variant> LocalVarsValues;
  // The external library and symbol of a routine declared "external".
  String DllName;
  void* DllInstance = nullptr;
  // Activations of the body now running.
  Integer RecursionDepth = 0;

  TScriptStatement* Body() const { return fBody.get(); }
  // The compiled expression and item at a position of the body; false without
  // a body or with an empty one.
  bool FindExpression(Integer ScriptPos, class TScriptExpression*& Ex, Integer& ItemIndex);
  // The function as JavaScript; BodyOnly leaves out the head and the braces.
  String AsJScript(bool BodyOnly = false) const;
  void SetBody(TScriptStatement* ABody);
  void Compile();

  const String& Name() const { return fName; }
  void SetName(const String& AName);
  // Callable without an instance: a constructor, a class routine or one not bound
  // to an object.
  bool IsClassCallable() const { return IsConstructor || ClassPtr || !ObjectPtr; }

  // Gives common native shapes a direct caller.
  void SelectFastCaller();

  // Event adapters: the function as the handler of a control event, run through
  // its parser (nothing happens without one).
  void AsNotifyEvent(TObject* Sender);
  void AsCloseQueryEvent(TObject* Sender, bool& CanClose);
  void AsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void AsMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  void AsMouseWheel(TObject* Sender, TShiftState Shift, Integer WheelDelta, const TPoint& MousePos, bool& Handled);
  // Handlers that call the adapters while the function lives; once it is freed
  // they do nothing.
  std::function<void(TObject*)> NotifyEvent();
  std::function<void(TObject*, bool&)> CloseQueryEvent();
  std::function<void(TObject*, TMouseButton, TShiftState, Integer, Integer)> MouseEvent();
  std::function<void(TObject*, TShiftState, Integer, Integer)> MouseMoveEvent();

  // Calls the routine with the AParamCount arguments ending at Stack[StackTop].
  void Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
           Integer AParamCount, Variant& Res);

 private:
  String fName;
  std::unique_ptr<TScriptStatement> fBody;
  std::vector<Variant> fInitialValues;
  // The starting values of the Count locals (parameters' places stay empty).
  const std::vector<Variant>& InitialValues(Integer Count);
  void RunBody(THtScriptParser* Sender, TScriptStack& Stack, Integer StackTop, Integer AParamCount, Variant& Res);
  void RunExternal(THtScriptParser* Sender, TScriptStack& Stack, Integer StackTop, Integer AParamCount,
                   Variant& Res);
  void RunNative(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
                 Integer AParamCount, Variant& Res);
};

// The general native caller: arguments converted by their declared kinds, the
// result by the declared result kind.
void NativeCall(TScriptFunc* Func, TObject* AObject, TScriptStack& Params, Integer StackTop, Integer AParamCount,
                Variant& Res);
// Typed arrays from script arrays and back.
TValue VariantToTypedArray(Integer ElementKind, const Variant& V);
TValue VariantToRttiArray(const TRttiType* ElementType, const Variant& V);
Variant TypedArrayToVariant(Integer ElementKind, const TValue& V);
// An "array of const" argument: a TVarRec list.
TValue VariantToConstArray(const Variant& V);
// The parser whose script called the native routine now running on this
// thread (nil outside such calls): routines that must ask it (its host's
// switches, Halt) read it here.
THtScriptParser* NativeCallParser();
// The formatting arguments of a script array (none for other values).
std::vector<TVarRec> VariantToVarRecs(const Variant& V);
