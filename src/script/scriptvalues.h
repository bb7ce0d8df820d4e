// Script values: every value a script computes is a Variant (rtl/variant.h).
// Objects travel as kind-22 values holding the object's handle
// (rtl/objecthandles.h), never its address. Also here: the script exception with
// its location fields, and the engine's fixed message texts.
#pragma once

#include "rtl/variant.h"

class THtScriptParser;

// The engine's kinds beside those of the variant core (rtl/variant.h): 22 object
// handle, 23 range, 36 record.
constexpr TVarType varScriptObject = varObject;

class EHtScriptException : public Exception {
  VM_CLASS(EHtScriptException, Exception)
 public:
  using Exception::Exception;
  THtScriptParser* Sender = nullptr;
  Integer SourcePos = 0;  // 1-based position in the unit's text
  Integer Line = 0;       // from 0
  String ScriptUnit;
  String LastLineText;
  String ExceptionStack;
};

// The engine's message texts, in their fixed order.
enum TScriptMessage : uint8_t {
  smObjectInstanceExpected, smObjectInstanceExpectedMethod, smObjectIsNul, smObjectIsNull,
  smUnexpectedSymbol, smWrongCommentStart, smEndExpected, smIncVariableRequired,
  smDecVariableRequired, smDeleteVariableRequired, smInsertVariableRequired, smExceptOrFinallyExpected,
  smBreakContinueExitExpected, smToExpected, smDoExpected, smUntilExpected, smOfExpected,
  smMethodNameExpected, smExpressionExpected, smColonExpected, smUnterminatedString, smJQueryOnlyInHtml,
  smSemicolonExpected, smSemicolonExpectedFound, smFunctionNameExpected, smConstNameExpected,
  smVariableNameExpected, smInvalidStackItem, smNameExpected, smIncorrectExternalParamType,
  smErrorInExpression, smPropertyExpected, smVariableOrPropertyExpected, smFunctionNotFound,
  smObjectNotCreated, smMethodNotFound, smAssignExpected, smThenExpected, smElseExpected,
  smVariableExpected, smVariableNotDeclared, smParserNotAssigned, smItemIndexOutOfRange,
  smMultiDimArrays, smClassAlreadyRegistered, smClassHasDefaultProperty, smUnexpectedToken,
  smEnumTooLarge, smParamCountMismatch, smPropertyNotFound, smNoEnumeratorForClass,
  smNoEnumeratorForType, smCharIndexOutOfRange, smVariableAlreadyDeclared, smTypeNameExpected,
  smParameterNameExpected, smTooManyParameters, smNotAValueToken, smSetLengthVariables,
  smUnitNotFound, smConstantAlreadyRegistered, smClassHasNoDefaultProperty,
  smVariableNotInitialized, smSetOfValueExpected, smIncorrectExternalResultType,
  smArrayTypeNotSupported, smErrorRegisteringFunction, smVariantNotObject,
  smFunctionResultTypeExpected, smParameterTypeNotSupported, smCannotCast, smOperationExpected,
  smTrue, smFalse,
  smCount
};

const String& ScriptMessage(TScriptMessage m);

// A kind-22 value of the object's handle (nil gives a kind-22 value of 0).
Variant VariantFromObject(TObject* obj);
// The object of a kind-22 value, or of a 32- or 64-bit integer equal to a live
// handle. Raises "Object instance expected" for other kinds and numbers, "Object
// is nul" for nil and for a handle whose object was freed.
TObject* VariantToObject(const Variant& v);
// As VariantToObject, but empty, null, nil and freed objects give nil.
TObject* VariantToObjectOrNil(const Variant& v);
// For kind 22 whether the object lives; False for empty; else raises
// "Variant is not of object type".
bool VariantHasObject(const Variant& v);
// The object a reference value stands for: kind 22 by its handle, kinds 3, 20
// and 21 only when they are 0 (nil) or equal a live handle. isRef tells whether
// the value counts as a reference at all.
TObject* ReferencedObject(const Variant& v, bool& isRef);
// The kind code a declared type name gives (the name lower-cased by the
// tokenizer; any other name, a class name, gives 22).
Integer TypeCodeOfName(StringView name);
