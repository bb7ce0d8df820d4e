// Native calls: reflected methods wrapped for member calls (THtRTTIMethod), the
// conversions between script values and typed native values, set values, and
// the choice of a reflected method by its arguments.
#pragma once

#include "rtti/rttitypes.h"
#include "script/scriptexpression.h"

// The columns of the conversion table: where a converted value goes.
enum TConversionTarget : uint8_t { ctMethodArgument, ctHelperArgument, ctPropertyWrite, ctFieldWrite, ctIndexedWrite };

// A script value as a typed value of type T for a target. Object values come
// only from live handles (or nil); anything else fails "Object instance expected".
TValue ScriptToRtti(const Variant& V, const TRttiType* T, TConversionTarget Target, const String& MethodName = String());
// A native result as a script value; a record becomes a new record wrapper
// (returned in Wrapper for its owner; nil otherwise).
Variant RttiToScript(const TValue& V, bool HelperCall, THtRecordWrapper*& Wrapper);
// The set mask of a script array: bit (element mod 32) per element.
Cardinal VariantToSet(const Variant& V);

VM_ENUM(THtSimpleParam, uint8_t, smNone, smProc, smInteger, smInt64, smBoolean, smString, smSingle, smDouble,
        smExtended, smObject, smIntObject, smStringString)

class THtRTTIMethod : public TObject {
  VM_CLASS(THtRTTIMethod, TObject)
 public:
  explicit THtRTTIMethod(const TRttiMethod* AMethod);
  const TRttiMethod* Method;
  bool IsStatic, IsConstructor, IsClassMethod;
  Integer ParamCount;
  const TRttiType* ReturnType;
  TTypeKind ReturnKind;
  TCallConv CallingConvention;
  THtSimpleParam SimpleCallerResult = smNone;
  // Calls with the ParamCount arguments ending at Stack[StackTop]. A record
  // result's wrapper is stored into the receiving slot Slot (which owns it).
  void DoInvoke(TObject* Obj, Integer ArgCount, TScriptStack& Stack, Integer StackTop, Variant& Res,
                TExVariable* Slot);
  void DoSimpleCaller(TObject* Obj, TScriptStack& Stack, Integer StackTop, Variant& Res);

 private:
  std::vector<TValue> FArgs;
};

// The reflected method of the receiver's class for a member call: the first of
// that name whose parameters fit the arguments, else the last of that name.
const TRttiMethod* FindRttiMethod(TObject* Receiver, const String& Name, TScriptStack& Stack, Integer StackTop,
                                  Integer ArgCount);
