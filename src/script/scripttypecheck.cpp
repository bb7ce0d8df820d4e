// The type analysis of tolerant parses: a walk of the compiled items with a
// stack of kinds and classes that records warnings on the unit and the kind and
// class of variable and member items for completion. It changes nothing that
// the expression computes.
#include "script/scriptexpression.h"

// Covers the kinds CheckTypes gives integer, 64-bit and float constants (3, 20 and 5) but not
// booleans (11) or the unknown kind (13), so an operand of unknown kind raises no addition
// warning.
bool IsNumericKind(Integer Kind) { return (Kind >= 2 && Kind <= 6) || Kind == 10 || (Kind >= 16 && Kind <= 21); }

// Includes 256, the kind CheckTypes gives string constants.
bool IsStringKind(Integer Kind) { return Kind == 8 || Kind == 72 || Kind == 74 || Kind == 256 || Kind == 258; }

namespace {

// Pushing onto a stack that already holds 65 entries raises ERangeError.
constexpr Integer kTypeStackSize = 65;
// A bit tested in a receiver's kind; members of such values are left unchecked.
constexpr Integer kArrayFlag = 0x2000;
// Marks an entry that stands for a class named in the expression, as opposed to an instance of it.
constexpr Integer kClassNamed = 0x4000;
// Pushed where a result is expected but its kind cannot be told, so that the stack keeps its
// depth.
constexpr Integer kUnknownKind = 13;

// Imitates evaluation with kinds in place of values: operands push entries, while calls and
// operations replace them with an entry for the result. The expression and parser are borrowed,
// and Item must be set before each step because Warn reads its position. Findings become warnings;
// only a stack overflow or underflow throws.
class TTypeWalk {
 public:
  TTypeWalk(TScriptExpression* E, THtScriptParser* P) : Ex(E), Parser(P) {}
  TScriptExpression* Ex;
  THtScriptParser* Parser;
  std::vector<THtTypeStackItem> Stack;
  const TExItem* Item = nullptr;

  void Push(THtTypeStackItem E) {
    if (Integer(Stack.size()) >= kTypeStackSize) throw ERangeError(u"Expression stack overflow");
    Stack.push_back(std::move(E));
  }
  void PushTyped(Integer Kind, TScriptClass* Class = nullptr, IScriptMetaClass Meta = nullptr) {
    THtTypeStackItem e;
    e.VarType = Kind;
    e.ClassType = Class;
    e.MetaObject = std::move(Meta);
    Push(std::move(e));
  }
  // A new meta object for a value of Class, when the class has a meta class.
  static IScriptMetaClass NewMeta(TScriptClass* Class) {
    CScriptMetaClass c = Class ? Class->GetMetaClass() : nullptr;
    return c ? c(Class) : nullptr;
  }
  void PushConst(Integer Kind, Variant V) {
    THtTypeStackItem e;
    e.VarType = Kind;
    e.ConstValue = std::move(V);
    Push(std::move(e));
  }
  THtTypeStackItem Pop() {
    if (Stack.empty()) throw ERangeError(u"Expression stack overflow");
    THtTypeStackItem e = std::move(Stack.back());
    Stack.pop_back();
    return e;
  }
  // Removes the top N entries and returns them with the first argument first: from [r, a, b] with
  // N = 2 it returns [a, b] and leaves the receiver r on top.
  std::vector<THtTypeStackItem> PopArgs(Integer N) {
    if (N < 0 || N > Integer(Stack.size())) throw ERangeError(u"Expression stack overflow");
    std::vector<THtTypeStackItem> r(std::make_move_iterator(Stack.end() - N), std::make_move_iterator(Stack.end()));
    Stack.resize(Stack.size() - size_t(N));
    return r;
  }
  // Without a unit there is nowhere to record the warning, and it is dropped.
  void Warn(const String& Msg, THtWarningType T = swtWarning) {
    if (Ex->ScriptUnit) Ex->ScriptUnit->AddWarning(Msg, Ex->Line, Item->ScriptPos.X, Item->ScriptPos.Y, T);
  }
  // The handler gets a pointer into Stack, valid only during the call, since later pushes may move
  // the entries.
  void Notify(Integer Index) {
    if (Parser->FOnExpressionCompile && !Stack.empty())
      Parser->FOnExpressionCompile(Parser, Ex, Index, &Stack.back());
  }

  // A negative ParamCount means the number of arguments is not fixed, and nothing is checked. A
  // wrong count gives one warning and skips the kinds, as the arguments could not be paired
  // reliably.
  void ParamCheck(const TScriptFunc* F, const std::vector<THtTypeStackItem>& Args) {
    const Integer n = Integer(Args.size());
    if (F->ParamCount < 0) return;
    if (n < F->MinParamCount || n > F->ParamCount) {
      Warn(Format(u"Parameter count mismatch for function %s", {F->Name() + u" " + F->Declaration}));
      return;
    }
    for (Integer i = 0; i < n && i < MaxFuncParams; ++i) {
      const TFuncParam& p = F->Params[i];
      const THtTypeStackItem& a = Args[size_t(i)];
      // A constant integer 0 is accepted where an object is expected, although its kind (3) is not
      // an object's.
      if (p.ParamType == varObject && a.VarType == 3 && a.ConstValue.VType() == varInteger &&
          a.ConstValue.AsInt64() == 0)
        continue;
      if (!KindsCompatible(p.ParamType, a.VarType, p.ParamClass, a.ClassType))
        Warn(Format(u"Incompatible method %s parameter type, expected %s got %s",
                    {F->Name(), ScriptTypeName(p.ParamType), ScriptTypeName(a.VarType)}));
    }
  }
  // Unlike ParamCheck it goes on after a count mismatch and compares the pairs that exist: with
  // two declared indexes and one given, the first is still checked.
  void IndexCheck(const THtClassProperty* P, const std::vector<THtTypeStackItem>& Args) {
    if (P->IndexTypes.size() != Args.size())
      Warn(Format(u"Parameter count mismatch for function %s", {*Item->MethodName}));
    for (size_t i = 0; i < P->IndexTypes.size() && i < Args.size(); ++i)
      if (!KindsCompatible(P->IndexTypes[i], Args[i].VarType))
        Warn(Format(u"Incompatible property %s index type, expected %s got %s",
                    {P->Name, ScriptTypeName(P->IndexTypes[i]), ScriptTypeName(Args[i].VarType)}));
  }
  std::vector<Integer> Kinds(const std::vector<THtTypeStackItem>& Args) {
    std::vector<Integer> k;
    for (const auto& a : Args) k.push_back(a.VarType);
    return k;
  }

  // A member of a value of Kind through Class (the instance's class, or the
  // helper type of a plain value); the receiver is on top. An instance's meta
  // object may accept a name the class lacks and checks the calls it has.
  void OnMember(TExItem& It, Integer Kind, TScriptClass* Class, const std::vector<THtTypeStackItem>& Args) {
    // Recorded on the item before the lookup, so completion knows the receiver even when the
    // member is not found.
    It.ContextType = Kind;
    It.ContextClass = Class;
    const bool instance = Kind == varObject;
    // A shared copy keeps the meta object alive independently of the receiver's stack entry.
    const IScriptMetaClass meta = instance ? Stack.back().MetaObject : nullptr;
    const String& name = *It.MethodName;
    // On an instance "[" means the default property, chosen by the kind of the first index, or by
    // 0 if there is none.
    const THtClassProperty* prop = instance && name == u"["
                                       ? Class->FindDefaultProperty(Args.empty() ? 0 : Args[0].VarType)
                                       : Class->FindProperty(name);
    TScriptFunc* m = nullptr;
    THtTypeStackItem res;
    if (prop) {
      IndexCheck(prop, Args);
    } else {
      // For instances the name alone decides and ParamCheck then reports unsuitable arguments; for
      // helper types the argument kinds select the overload, so a mismatch shows up as a method
      // not found.
      m = instance ? Class->FindMethod(name, false, true) : Class->FindMethod(name, Kinds(Args), false);
      if (!m) {
        // Members that reflection gives at run time (ClassName of every object) are no fault.
        if ((!meta || !meta->CheckMethod(Ex, nullptr, Args, Ex->Line, It, res)) && !(instance && Class->HasMethod(name)))
          Warn(Format(u"Method %s not found in class %s", {name, Class->Name()}));
      } else {
        ParamCheck(m, Args);
        // The return value is ignored because the method exists; the call is made for the object's
        // own checks and for a meta object it may put in res.
        if (meta) meta->CheckMethod(Ex, m, Args, Ex->Line, It, res);
        if (!res.MetaObject) res.MetaObject = NewMeta(m->ResultClass);
      }
    }
    // The receiver gives way to exactly one result entry. It comes from the property, else from a
    // method with a result type, else from what the meta object supplied for a member the class
    // lacks; failing these, the kind is unknown, which also covers methods without a result.
    Pop();
    if (prop) PushTyped(prop->ResultType, prop->ResultClass, NewMeta(prop->ResultClass));
    else if (m && m->ResultType) PushTyped(m->ResultType, m->ResultClass, std::move(res.MetaObject));
    else if (!m && res.VarType) Push(std::move(res));
    else PushTyped(kUnknownKind);
  }

  void OnClassLevel(TExItem& It, TScriptClass* Class, const std::vector<THtTypeStackItem>& Args) {
    const String& name = *It.MethodName;
    // Tries the class methods that fit the argument kinds first, then any method of that name, so
    // that a wrong argument is reported as such and not as a missing method.
    TScriptFunc* m = Class->FindMethod(name, Kinds(Args), true);
    if (!m) m = Class->FindMethod(name, false, true);
    if (!m) Warn(Format(u"Method %s not found in class %s", {name, Class->Name()}));
    else ParamCheck(m, Args);
    if (!m || !m->ResultType) {
      PushTyped(kUnknownKind);
    } else if (m->IsConstructor) {
      IScriptMetaClass meta = NewMeta(Class);
      // A constructor yields an instance of the class it was called on, not of the ResultClass of
      // an inherited declaration. The meta object is copied, not moved, because the check below
      // still needs it.
      PushTyped(m->ResultType, Class, meta);
      THtTypeStackItem res;
      if (meta) meta->CheckMethod(Ex, m, Args, Ex->Line, It, res);
    } else {
      PushTyped(m->ResultType, m->ResultClass);
    }
  }

  // Plain functions only consume their arguments. Other calls take a class from the item or, below
  // the arguments, a receiver from the stack, whose kind then picks the way the member is
  // resolved.
  void OnCall(TExItem& It, Integer Index) {
    if (It.CompiledFuncType == ftFunction) {
      if (!It.Func) {
        // A class named as a function casts its argument to the class.
        if (TScriptClass* cls = It.MethodName ? Parser->FindClassByName(*It.MethodName) : nullptr) {
          PopArgs(std::max(It.ParamCount, 0));
          PushTyped(varObject, cls, NewMeta(cls));
        }
        return;
      }
      std::vector<THtTypeStackItem> args = PopArgs(std::max(It.ParamCount, 0));
      // A procedure leaves nothing on the stack.
      if (!It.Func->ResultType) return;
      THtTypeStackItem r;
      r.VarType = It.Func->ResultType;
      r.ClassType = It.Func->ResultClass;
      // The array's entry keeps the entries of its elements, so their kinds and classes are not
      // lost.
      if (It.Func->FunName == u"_createarray") r.ArrayTypes = std::move(args);
      Push(std::move(r));
      return;
    }
    std::vector<THtTypeStackItem> args = PopArgs(std::max(It.ParamCount, 0));
    if (!It.MethodName) return;
    // The class is named in the item itself, so there is no receiver on the stack to pop.
    if (It.ScriptClass) {
      OnClassLevel(It, It.ScriptClass, args);
      return;
    }
    if (Stack.empty()) throw ERangeError(u"Expression stack overflow");
    // A reference into Stack: it is invalid after a Pop or Push, so whatever is needed from it
    // must be read before.
    const THtTypeStackItem& recv = Stack.back();
    if (recv.VarType == varObject) {
      if (recv.ClassType) {
        OnMember(It, varObject, recv.ClassType, args);
      } else {
        // A member of an object of no known class: its value's kind is unknown too.
        Pop();
        PushTyped(kUnknownKind);
      }
      // By now the top entry is the member's result, and that is what the handler sees.
      Notify(Index);
      return;
    }
    // The receiver's entry stays and stands for the result.
    if (recv.VarType & kArrayFlag) return;
    // An index into a text gives a character; into a variant, a variant's element.
    if (*It.MethodName == u"[" && (IsStringKind(recv.VarType) || recv.VarType == varVariant)) {
      // Read before Pop destroys the entry recv refers to.
      const Integer kind = recv.VarType == varVariant ? varVariant : Integer(varUString);
      Pop();
      PushTyped(kind);
      return;
    }
    if (TScriptClass* h = Parser->FindTypeHelper(recv.VarType)) OnMember(It, recv.VarType, h, args);
    else Warn(Format(u"No ordinal helper for type %s", {ScriptTypeName(recv.VarType)}));
  }

  // Unary operations leave their operand's entry as it is. A binary one drops the right entry and
  // lets the left stand for the result: kinds [5, 3] become [5].
  void OnOperation(TExOperation Op) {
    if (Op == eoNot || Op == eoRef || Op == eoAddress || Op == eoUnarMinus) return;
    if (Op == eoPlus) {
      if (Stack.size() >= 2) {
        THtTypeStackItem& l = Stack[Stack.size() - 2];
        const THtTypeStackItem& r = Stack.back();
        if ((IsNumericKind(l.VarType) && IsStringKind(r.VarType)) ||
            (IsStringKind(l.VarType) && IsNumericKind(r.VarType)))
          Warn(u"Addition is not applicable to string and integer", swtError);
        if (l.VarType == varObject || r.VarType == varObject) Warn(u"Addition is not applicable to objects", swtError);
        // The sum of two known values is stored in the left entry, which survives as the result; a
        // null on either side makes it null.
        if (l.ConstValue.IsNull() || r.ConstValue.IsNull()) l.ConstValue = NullVariant();
        else l.ConstValue = ScriptPlus(l.ConstValue, r.ConstValue);
      } else {
        Warn(u"Expression expected", swtError);
      }
    }
    if (Stack.empty()) Warn(u"Expression expected", swtError);
    else Stack.pop_back();
  }
};

}  // namespace

// Walks the items in order, operands before the operation that uses them, and dispatches each to
// the walk.
void TScriptExpression::CheckTypes(THtTypeStackItem* ResultType) {
  THtScriptParser* p = Parser();
  TTypeWalk w(this, p);
  for (Integer i = 0; i < Integer(FItems.size()); ++i) {
    TExItem& it = FItems[size_t(i)];
    w.Item = &it;
    // A function that was not resolved is reported here, unless its name is a class, in which case
    // OnCall treats it as a cast.
    if (it.ItemType == xtFunction && it.CompiledFuncType == ftFunction && !it.Func &&
        !(it.MethodName && p->FindClassByName(*it.MethodName)))
      w.Warn(Format(u"Function %s not found", {it.MethodName ? *it.MethodName : String()}));
    switch (it.ItemType) {
      case xtString: w.PushConst(256, it.StringValue ? Variant(*it.StringValue) : NullVariant()); break;
      case xtInteger: w.PushConst(3, Variant(it.IntValue)); break;
      case xtInt64: w.PushConst(20, Variant(it.Int64Value)); break;
      case xtFloat: w.PushConst(5, Variant(it.FloatValue)); break;
      case xtBoolean: w.PushConst(11, Variant(it.BoolValue)); break;
      case xtVar: {
        const Integer kind = it.Variable ? it.Variable->DataType() : 0;
        // The class goes on the stack only for variables of object kind; ContextClass below
        // records it regardless of kind.
        TScriptClass* cls = it.Variable && kind == varObject ? it.Variable->fDataClass : nullptr;
        IScriptMetaClass meta = cls ? it.Variable->FMetaObject : nullptr;
        // The variable's own meta object is preferred, and a new one is made only when it has
        // none.
        w.PushTyped(kind, cls, meta ? meta : TTypeWalk::NewMeta(cls));
        it.ContextType = kind;
        it.ContextClass = it.Variable ? it.Variable->fDataClass : nullptr;
        w.Notify(i);
        break;
      }
      case xtClass: w.PushTyped(kClassNamed, it.ScriptClass); break;
      case xtProcRef: w.PushTyped(varObject); break;
      case xtStatement: w.PushTyped(kUnknownKind); break;
      case xtOperation: w.OnOperation(it.Operation); break;
      case xtFunction: w.OnCall(it, i); break;
      default: break;
    }
  }
  // The top entry describes the whole expression. With an empty stack ResultType keeps what the
  // caller put there.
  if (ResultType && !w.Stack.empty()) *ResultType = w.Stack.back();
}
