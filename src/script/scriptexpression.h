// One script expression: the tokens of an expression turned into a postfix item
// list by an operator-precedence parse, and the evaluator that runs the list over
// a stack of variable references.
#pragma once

#include <memory>
#include <vector>

#include "script/scriptparser.h"

VM_ENUM(TExItemType, uint8_t, xtNone, xtOperation, xtString, xtInteger, xtInt64, xtFloat, xtBoolean, xtVar,
        xtClass, xtFunction, xtBracket, xtProcRef, xtStatement)

VM_ENUM(TExOperation, uint8_t, eoNone, eoPlus, eoMinus, eoMul, eoDiv, eoDivInt, eoMod, eoAnd, eoOr, eoXor,
        eoShl, eoShr, eoEq, eoNotEQ, eoAbove, eoAboveEq, eoLess, eoLessEq, eoIndex, eoIs, eoIn, eoNotIn,
        eoRange, eoNot, eoRef, eoAddress, eoUnarMinus)

VM_ENUM(TFuncType, uint8_t, ftFunction, ftPropertyInfo, ftMethodInfo, ftMethod, ftRttiProperty, ftRTTIField,
        ftRTTIMethod, ftHtMethod)

// Binding strength of each operation (higher binds tighter).
extern const Integer OperationPriority[27];

class TScriptExpression;

// One entry of the type analysis: the kind (with 0x2000 for arrays and 0x4000
// for a class named in the text), the class, the value when known while
// compiling (Null otherwise) and, for an array constructor, its elements.
struct THtTypeStackItem {
  Integer VarType = 0;
  TScriptClass* ClassType = nullptr;
  Variant ConstValue = NullVariant();
  std::vector<THtTypeStackItem> ArrayTypes;
  IScriptMetaClass MetaObject;
};
using PHtTypeStackItem = THtTypeStackItem*;

bool IsNumericKind(Integer Kind);
bool IsStringKind(Integer Kind);

using TOpProc = void (TScriptExpression::*)(TExOperation);

// One step of an expression of numbers and truth values only (variables,
// literals, arithmetic, comparisons), run without the run stack's entries.
struct TFastItem {
  // fkVarInt and fkVarVar: a variable and an integer or a second variable with
  // the binary operation after them, as one step.
  enum TKind : uint8_t { fkVar, fkInt, fkDouble, fkBool, fkUnary, fkBinary, fkVarInt, fkVarVar };
  TKind Kind;
  TExOperation Op = eoNone;
  TExVariable* Var = nullptr;
  TExVariable* Var2 = nullptr;
  Integer IntValue = 0;
  double FloatValue = 0;
  bool BoolValue = false;
};

// A value of the fast steps.
struct TFastNum {
  enum TKind : uint8_t { nkInt, nkDouble, nkBool };
  TKind Kind;
  union {
    Integer I;
    double D;
    bool B;
  };
};

struct TExItem {
  TExItemType ItemType = xtNone;
  TOpProc Proc = nullptr;
  TPoint ScriptPos;  // X: start, Y: end of the item's token
  TExVariable* Variable = nullptr;
  TScriptClass* ScriptClass = nullptr;
  TScriptClass* GenericHandlerClass = nullptr;
  const TClass* LastClass = nullptr;
  TScriptFunc* Func = nullptr;
  TScriptFunc* SF = nullptr;
  bool IsAnonymous = false;
  TScriptTokenType TokenType = ttSpace;
  TObject* Statement = nullptr;
  bool Nullable = false;
  // Call item: the name as written (nil for a bound function). String item: the
  // literal (nil for a null constant).
  std::unique_ptr<String> MethodName;
  std::unique_ptr<String> StringValue;
  TExOperation Operation = eoNone;
  Integer IntValue = 0;
  Int64 Int64Value = 0;
  double FloatValue = 0;
  bool BoolValue = false;
  TFuncType FuncType = ftFunction;
  Integer ParamCount = 0;
  // The call kind the compiler gave (member resolution may rewrite FuncType).
  TFuncType CompiledFuncType = ftFunction;
  Integer ContextType = 0;
  TScriptClass* ContextClass = nullptr;
  // A string literal as a ready value, so pushing it shares the text.
  Variant TextValue;
  // The reflected member resolved for LastClass (a property, field, indexed
  // property or method), and a method wrapper the item owns.
  const void* RttiMember = nullptr;
  std::shared_ptr<TObject> HtMethod;
  // The writer of an indexed property found for an assignment.
  const TRttiMethod* Setter = nullptr;
  // The direct form of the helper method in RttiMember, or nil.
  const void* HelperCall = nullptr;
  // This variable, the integer or variable after it and the operation after
  // that can run as one fast step (in an expression that has other items).
  bool FusedNext = false;
};

class TScriptExpression : public TObject {
  VM_CLASS(TScriptExpression, TObject)
 public:
  TScriptExpression() = default;
  ~TScriptExpression() override;
  TScriptExpression(const TScriptExpression&) = delete;
  TScriptExpression& operator=(const TScriptExpression&) = delete;

  // Creates the expression and parses the text with a private parser; a parse
  // error frees it and propagates.
  static TScriptExpression* CreateAndParse(const String& Text);
  // A private parser on the text; tokens after the expression are ignored.
  void Parse(const String& Text);
  // Reads the expression from the parser's current token on; the token that
  // ended it stays current.
  void ParseFrom(THtScriptParser* AParser);
  // Binds the calls; in a tolerant parser also runs the type analysis, whose
  // result entry ResultType (a THtTypeStackItem*, may be nil) receives.
  void Compile(void* ResultType = nullptr);
  // The type analysis: warnings on the unit, ContextType and ContextClass of
  // variable and member items; ERangeError "Expression stack overflow" past 65
  // pending operands.
  void CheckTypes(THtTypeStackItem* ResultType);
  bool Empty() const { return FItems.empty(); }
  bool IsConstant() const;
  // Raises ERangeError "Item index out of range" outside the list.
  const TExItem& Items(Integer Index) const;
  Integer ItemsCount() const { return Integer(FItems.size()); }

  // A variable of the parser by name, never created (unknown names read
  // Unassigned and ignore writes).
  Variant GetVar(const String& Name);
  void SetVar(const String& Name, const Variant& Value);
  THtScriptParser* Parser() const;
  THtGetSetVarEvent GetOnGetVar() const { return Parser()->fOnGetVar; }
  void SetOnGetVar(THtGetSetVarEvent e) { Parser()->fOnGetVar = std::move(e); }
  THtGetSetVarEvent GetOnSetVar() const { return Parser()->fOnSetVar; }
  void SetOnSetVar(THtGetSetVarEvent e) { Parser()->fOnSetVar = std::move(e); }

  // The expression as JavaScript. Offset: the indentation handed to inline
  // statements; AssignExp: a value assigned through the last call item (added
  // as its last argument).
  String AsJScript(const String& Offset = String(), const String& AssignExp = String()) const;

  // The item list as text, for debugging and tests.
  String AsString() const;
  // The concatenated string literals around a script position (see the .cpp).
  String GetStringAt(Integer& AScriptPos) const;
  TPoint StringPostoScriptPos(TPoint P, Integer FirstItemIndex) const;

  // Evaluates; an assignment target stores AssignVar and leaves Result alone.
  void Calc(Variant& Result);
  Variant Calc() {
    Variant r;
    Calc(r);
    return r;
  }
  // A condition's value as a truth value (false when halted).
  bool CalcBoolean();
  static Variant Evaluate(const String& AExpression);

  // Parsing: a second operand ends the expression instead of being an error
  // (the entries of an inline case follow each other without separator).
  bool StopAtOperand = false;
  // The last Calc was of an inline case alone that matched nothing, so Result
  // was left as it was.
  bool NoValue = false;

  // The assignment statement sets these before it evaluates its left side.
  Variant AssignVar;
  bool fIsAssign = false;
  // A later operand of "V := V + a1 + a2 ...": its statement was checked for
  // the debugger when the first operand ran.
  bool fContinuesStatement = false;
  TExOperation fAssignOperation = eoNone;

  Integer Line = 0;
  Integer ScriptPos = 0;
  Integer ScriptEnd = 0;
  THtScriptUnit* ScriptUnit = nullptr;

  // The run stack: references to named variables or to the temporary of the
  // index. Called routines receive it by reference and address it by index.
  TScriptStack RunStack;
  Integer RunStackCount = 0;

  TExVariable* TempSlot(Integer Index);
  TExVariable* MakeTemp(Integer Index);
  void PushString(const String& S);
  void PushObject(TObject* AObject);
  void ClearRunStack(Integer Index);
  // Runs a function with the top AParamCount entries as arguments and leaves
  // its result in one entry.
  void CallScriptFunc(TScriptFunc* F, Integer AParamCount);

  // For "V := V + a1 + a2 ...": new expressions of a1, a2 ..., when this
  // expression is exactly V followed by operands each added in turn (else none).
  // Lets an assignment append to V's text in place instead of copying it per append.
  std::vector<std::unique_ptr<TScriptExpression>> AppendOperandsOf(TExVariable* V) const;

  // The operation handlers.
  void DoPlus(TExOperation Op);
  void DoMinus(TExOperation Op);
  void DoMul(TExOperation Op);
  void DoDiv(TExOperation Op);
  void DoOperation(TExOperation Op);

 private:
  std::vector<TExItem> FItems;
  // The items as fast steps when every item has one (else empty); and whether
  // the expression is one variable as an assignment's target.
  std::vector<TFastItem> fFast;
  bool fVarTarget = false;
  std::vector<TExItem> Stack;
  std::vector<Integer> FuncStack;
  THtScriptParser* fParser = nullptr;
  std::unique_ptr<THtScriptParser> fInternalParser;
  TScriptTokenizer* Tokenizer = nullptr;
  bool fCompiled = false;
  std::vector<TExVariable*> TempStack;
  // The base of the running evaluation: entries below it are not touched.
  Integer fBase = 0;

  void EnsureStack(Integer Index);
  TExVariable* NextTemp() { return TempSlot(RunStackCount++); }
  void NeedOperands(Integer Count);
  void BinaryOperands(TExVariable*& L, TExVariable*& R);
  void ApplyItem(TExItem& Item);
  void CallFunctionItem(TExItem& Item);
  void LateBind(TExItem& Item);
  void CallMember(TExItem& Item);
  // "variable.property" read without the run stack once the member is resolved
  // for the receiver's class: into Result, or a text into Target's variable
  // (mrStored); mrDeclined leaves the general evaluation to do it.
  enum TMemberRead : uint8_t { mrDeclined, mrValue, mrStored };
  TMemberRead TryMemberRead(Variant& Result, TScriptExpression* Target = nullptr);
  TMemberRead HelperRead(Variant& Result);
  bool IsPlainTarget() const { return fCompiled && fVarTarget && fAssignOperation == eoNone; }
  // A store into the plain variable target with the bookkeeping of an evaluation.
  template <class TStore>
  void StoreEntered(TStore&& Store);
  // The general evaluation over the run stack (after Calc's shortcuts).
  void CalcOnStack(Variant& Result);
  void SetMember(TExItem& Item);
  void CallClassMember(TExItem& Item);
  // A method or property of a plain value's helper type.
  void CallHelper(TExItem& Item, TScriptClass* Helper, Integer RecvIndex, Integer StackTop);
  void ResetMemberCache(TExItem& Item, const TClass* C);
  bool CallGenericHandler(TExItem& Item, TObject* O, Integer StackTop, bool IsSetter, Variant& Res);
  void ResolveRead(TExItem& Item, TObject* O, Integer StackTop);
  void ResolveWrite(TExItem& Item, TObject* O, Integer StackTop);
  void SetEvent(TObject* O, const TRttiType* T, const std::function<void(const TValue&)>& Store);
  void Assign(TExItem& Item);
  // The result temporary of a binary operation (the left entry), after the
  // operands were read.
  TExVariable* BinaryResult();
  void OnCalcError(Exception& E);
  void CompileFast();
  void MarkFused();
  // False when a value or an operation leaves the numbers the fast steps know
  // (the general evaluation then runs from the start: the steps change nothing).
  bool FastCalc(TFastNum& Result) const;
  // Runs FItems[Index] with the two items after it as one step when the values
  // allow it.
  bool ApplyFused(size_t Index);

 public:
  // foStored: the value went straight into the target given.
  enum TFastOutcome : uint8_t { foDeclined, foDone, foHalted, foStored };
  // The evaluation through the fast steps alone (declined when the expression
  // or its values have none).
  TFastOutcome TryFast(TFastNum& Result);
  // Stores a fast value into the variable this target expression is, when it
  // needs no conversion; false otherwise (nothing was stored).
  bool StoreFast(const TFastNum& N);
  // Calc of a "variable.property" expression (declined, with nothing done,
  // for any other shape or before the member was first resolved). A text
  // value goes straight into Target when Target takes it (StoreText).
  TFastOutcome TryMember(Variant& Result, TScriptExpression* Target = nullptr);
  // Stores a value into the variable this target expression is, as Calc with
  // AssignVar set would; false when the target is not a plain variable.
  bool StoreValue(Variant&& V);
  // The same for a text, in the variable's own text storage; false also when
  // the variable's declared kind needs a conversion.
  bool StoreText(StringView S);
  bool HasFastSteps() const { return !fFast.empty(); }
  bool IsVarTarget() const { return fVarTarget; }

 private:
  // The bookkeeping before an evaluation; false when the parser was halted.
  bool Enter(THtScriptParser* p) {
    p->SetCurrentExpression(this);
    // An assignment's target is part of the statement its value was checked for.
    if (ScriptDebugger() && !fIsAssign && !fContinuesStatement) p->DebugCheckHooked();
    if (p->Halted()) return false;
    p->fDebugLastExecutedPos.store(ScriptPos, std::memory_order_relaxed);
    return true;
  }

  // Parsing helpers.
  void ParseError(const String& Msg);
  void ParseErrorFmt(const String& Fmt, TVarRecs Args);
  void Output(TExItem&& Item) { FItems.push_back(std::move(Item)); }
  void PopToOutput();
  void AddOperation(TExOperation Op, bool Prefix);
  void AddIdentifier();
  void AddCall(const String& Name, TScriptFunc* Bound, TFuncType FT);
  bool CloseBracket(TScriptTokenType Closing);
  void ReleaseItems();
};

// The variant of a fast step's value.
void FastNumToVariant(const TFastNum& N, Variant& V);
// The addition handler's rule for two values.
Variant ScriptPlus(const Variant& L, const Variant& R);

// Script value equality ("="): objects by reference, null equal only to null.
bool ScriptValuesEqual(const Variant& L, const Variant& R);
// The membership test of "in" against an array value (ranges as two-element
// arrays of their bounds).
bool ValueInArray(const Variant& Value, const Variant& Set);
// A range value (kind 23): the lower bound times 2^32 plus the upper bound.
Variant MakeRange(Int64 Low, Integer High);
// The bounds of a range value, exactly as MakeRange encoded them.
void DecodeRange(const Variant& R, Int64& Low, Integer& High);
// The array constructor routine ("makearray", "_createarray").
void MakeArrayFunc(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer ParamCount,
                   Variant& Res);
