// Member access on native objects: reading, calling and assigning members of
// objects, records, arrays and texts named in expressions, resolved once per
// receiver class and cached on the member item.
#include "rtl/objecthandles.h"
#include "rtti/valuehelpers.h"
#include "vcl/controls.h"
#include "script/scriptnative.h"

namespace {

// SameText ignores case, so Free, FREE and free all reach the special handling of object release
// in CallMember.
bool IsFree(const String& Name) { return SameText(Name, u"free"); }

// Tells TryMemberRead which property types may hand their text straight to the target expression
// instead of going through a Variant.
bool IsTextKind(TTypeKind K) { return K == tkString || K == tkUString || K == tkLString || K == tkWString; }

// Members that are private or protected count as absent: the lookups below return null for them,
// so resolution moves on to the next kind of member or ends in a "not found" error.
bool Visible(const TRttiMember* M) { return M->Visibility == mvPublic || M->Visibility == mvPublished; }

// A null type gives null, so callers can pass on the result of GetType unchecked. The same holds
// for FieldOf and IndexedOf.
const TRttiProperty* PropertyOf(TRttiInstanceType* T, const String& Name) {
  const TRttiProperty* p = T ? T->GetProperty(Name) : nullptr;
  return p && Visible(p) ? p : nullptr;
}

const TRttiField* FieldOf(TRttiInstanceType* T, const String& Name) {
  const TRttiField* f = T ? T->GetInstanceField(Name) : nullptr;
  return f && Visible(f) ? f : nullptr;
}

// The name "[" stands for an index written directly on the object, as in List[2], and picks the
// default indexed property. Any other name picks the indexed property of that name.
const TRttiIndexedProperty* IndexedOf(TRttiInstanceType* T, const String& Name) {
  if (!T) return nullptr;
  const TRttiIndexedProperty* p = Name == u"[" ? T->DefaultIndexedProperty() : T->GetIndexedProperty(Name);
  return p && Visible(p) ? p : nullptr;
}

// A value read from a native member into a slot; a record becomes a wrapper
// the slot owns.
void StoreResult(TExVariable* Slot, const TValue& V, bool HelperCall = false) {
  THtRecordWrapper* w = nullptr;
  // RttiToScript sets w only when V is a record. In that case the slot takes the wrapper and r is
  // not used.
  Variant r = RttiToScript(V, HelperCall, w);
  if (w) Slot->SetAsObject(w);
  else Slot->FValue = std::move(r);
}

// The character at a 1-based index of a text.
Variant CharAt(THtScriptParser* P, const String& S, Integer Index) {
  // For "abc", index 3 reads S[2], which is "c", while 0 and 4 raise the error. The check has to
  // come before the cast to size_t, which would turn a negative index into a huge one.
  if (Index < 1 || Index > Integer(S.size())) P->RuntimeErrorFmt(ScriptMessage(smCharIndexOutOfRange), {Index});
  return Variant(String(1, S[size_t(Index - 1)]));
}

// An element of an array value (first dimension).
Variant ElementAt(const Variant& A, Integer Index) {
  Variant e = A.GetElement({Index});
  // An element of kind varOleStr is rebuilt from its raw text, so callers get the same kind of
  // Variant that a String gives.
  if (e.VType() == varOleStr) e = Variant(e.RawText());
  return e;
}

// A property or field named with an index (f.Caption[1]): its text or array
// value is indexed; any other value takes no index.
void IndexValue(THtScriptParser* P, TExVariable* Slot, const String& Name, Integer ParamCount, TExVariable* IndexVar) {
  // Without an index the slot keeps its value. The return must come before IndexVar is read,
  // because callers then pass the stack top, which is the result slot itself.
  if (ParamCount == 0) return;
  const Variant Index = IndexVar->GetValue();
  // The value is copied because the slot it came from is overwritten with the element or
  // character. With Caption "Hello", f.Caption[1] replaces "Hello" in the slot with "H".
  const Variant v = Slot->FValue;
  if (ParamCount == 1 && v.IsArray()) Slot->FValue = ElementAt(v, Index.AsInteger());
  else if (ParamCount == 1 && (v.VType() == varUString || v.VType() == varOleStr || v.VType() == varString))
    Slot->FValue = CharAt(P, v.AsString(), Index.AsInteger());
  else P->RuntimeErrorFmt(u"Property %s takes no index", {Name});
}

// Event adapters by event type.
TValue EventValue(const TRttiType* T, TScriptFunc* F) {
  // Wraps a script function in the callable type that the event expects. Notify events are
  // recognised by a flag of the type, the others by type name, so supporting another event type
  // takes a further line here. An unknown type throws instead of storing a handler with the wrong
  // signature.
  if (T->IsNotifyEvent()) return TValue::FromAny(T, std::function<void(TObject*)>(F->NotifyEvent()));
  if (SameText(T->Name(), u"TCloseQueryEvent"))
    return TValue::FromAny(T, std::function<void(TObject*, bool&)>(F->CloseQueryEvent()));
  if (SameText(T->Name(), u"TMouseEvent")) return TValue::FromAny(T, TMouseEvent(F->MouseEvent()));
  if (SameText(T->Name(), u"TMouseMoveEvent")) return TValue::FromAny(T, TMouseMoveEvent(F->MouseMoveEvent()));
  throw EHtScriptException(u"Event type %s is not supported", {T->Name()});
}

}  // namespace

// Must run before anything cached on the item is used for an object. What was resolved belongs to
// one exact class, and a member pointer of one class must not be applied to an object of another.
// FuncType is not reset, so it means something only while Func, RttiMember or HtMethod is set.
void TScriptExpression::ResetMemberCache(TExItem& Item, const TClass* C) {
  if (Item.LastClass && Item.LastClass != C) {
    Item.GenericHandlerClass = nullptr;
    Item.Func = nullptr;
    Item.RttiMember = nullptr;
    Item.HtMethod.reset();
    Item.Setter = nullptr;
    Item.HelperCall = nullptr;
  }
  Item.LastClass = C;
}

// Offers the access to the handler function registered for the object's class before any lookup by
// name. False means there is no handler or it declined, and the caller then resolves the member
// itself. For a write, Res comes in holding the value to assign.
bool TScriptExpression::CallGenericHandler(TExItem& Item, TObject* O, Integer StackTop, bool IsSetter, Variant& Res) {
  // A class that was found stays on the item until the receiver's class changes. A null result is
  // not remembered, so the search runs again on the next access.
  if (!Item.GenericHandlerClass) Item.GenericHandlerClass = Parser()->FindGenericHandlerClass(O->ClassType());
  TScriptClass* g = Item.GenericHandlerClass;
  if (!g || !g->fGenericHandler) return false;
  return g->fGenericHandler(Parser(), O, *Item.MethodName, RunStack, StackTop, Item.ParamCount, IsSetter, Res);
}

// Handles a member called on a class name rather than on an object, so no receiver lies below the
// arguments. The class's inherited generic handler is asked first, with a null object. If it
// declines, the method is chosen by name and argument kinds.
void TScriptExpression::CallClassMember(TExItem& Item) {
  THtScriptParser* p = Parser();
  const String& name = *Item.MethodName;
  TScriptClass* cls = Item.ScriptClass;
  NeedOperands(Item.ParamCount);
  if (cls->fInheritedGenericHandler) {
    Variant res;
    if (cls->fInheritedGenericHandler(p, nullptr, name, RunStack, RunStackCount - 1, Item.ParamCount, false, res)) {
      // The arguments must shrink or grow to exactly one result slot. With three arguments the
      // count drops by two and the first argument's slot takes the result, with one argument it
      // stays, and with none a new slot is added.
      if (Item.ParamCount > 1) RunStackCount -= Item.ParamCount - 1;
      else if (Item.ParamCount == 0) NextTemp()->FValue.Clear();
      MakeTemp(RunStackCount - 1)->FValue = std::move(res);
      return;
    }
  }
  std::vector<Integer> kinds;
  // The arguments are the top ParamCount slots in call order: with a count of 5 and two arguments
  // they are slots 3 and 4. Their kinds let FindMethod choose between overloads.
  for (Integer i = 0; i < Item.ParamCount; ++i)
    kinds.push_back(RunStack[size_t(RunStackCount - Item.ParamCount + i)]->GetValue().VType());
  TScriptFunc* f = cls->FindMethod(name, kinds, true);
  if (!f) p->RuntimeErrorFmt(ScriptMessage(smMethodNotFound), {name, cls->Name()});
  // An inherited constructor called through this class makes this class.
  if (f->IsConstructor && cls->ClassPtr) f->ClassPtr = cls->ClassPtr;
  CallScriptFunc(f, Item.ParamCount);
}

// Finds what a name means on this object and records it on the item, the first match winning:
// registered accessor, property from GetPropInfo, published method, indexed property, other
// visible property, visible method, visible field. Changing the order changes which member a
// script reaches when names coincide. If nothing matches, the item stays unresolved and CallMember
// reports it.
void TScriptExpression::ResolveRead(TExItem& Item, TObject* O, Integer StackTop) {
  THtScriptParser* p = Parser();
  const String& name = *Item.MethodName;
  // StackTop is passed in because the caller has already lowered RunStackCount, while the
  // arguments still lie above it. With StackTop 6 and two arguments, they are slots 5 and 6.
  // Without arguments the kind is 0.
  const Integer firstKind = Item.ParamCount > 0 ? RunStack[size_t(StackTop - Item.ParamCount + 1)]->FValue.VType() : 0;
  std::vector<Integer> kinds;
  for (Integer i = 0; i < Item.ParamCount; ++i)
    kinds.push_back(RunStack[size_t(StackTop - Item.ParamCount + 1 + i)]->FValue.VType());
  if (TScriptFunc* f = p->FindDefaultAccessor(O->ClassType(), name, firstKind, &kinds)) {
    Item.Func = f;
    Item.FuncType = ftMethod;
    return;
  }
  // "[" is not a member name, so the two lookups by published name are skipped for it.
  if (name != u"[") {
    if (TRttiProperty* pp = GetPropInfo(O, name)) {
      Item.RttiMember = pp;
      Item.FuncType = ftPropertyInfo;
      return;
    }
    // A method that returns a record is left for the FindRttiMethod step below, because
    // InvokeWithVariants gives back a bare Variant, while DoInvoke also gets a slot that can own
    // the record's wrapper.
    if (TRttiMethod* m = p->FindPublishedMethod(O, name))
      if (!m->ReturnType || m->ReturnType->TypeKind() != tkRecord) {
        Item.RttiMember = m;
        Item.FuncType = ftMethodInfo;
        return;
      }
  }
  TRttiInstanceType* t = TRttiContext().GetType(O->ClassType(), true);
  if (Item.ParamCount > 0)
    if (const TRttiIndexedProperty* ip = IndexedOf(t, name))
      if (ip->ReadMethod) {
        Item.HtMethod = std::make_shared<THtRTTIMethod>(ip->ReadMethod);
        Item.FuncType = ftHtMethod;
        return;
      }
  // With arguments and no indexed property, a plain property's value is indexed.
  if (const TRttiProperty* rp = PropertyOf(t, name)) {
    Item.RttiMember = rp;
    Item.FuncType = ftRttiProperty;
    return;
  }
  // This lookup also gets the arguments on the stack, not just the name, so their slots must still
  // be intact here.
  if (const TRttiMethod* m = FindRttiMethod(O, name, RunStack, StackTop, Item.ParamCount))
    if (Visible(m)) {
      Item.HtMethod = std::make_shared<THtRTTIMethod>(m);
      Item.FuncType = ftHtMethod;
      return;
    }
  if (const TRttiField* f = FieldOf(t, name)) {
    Item.RttiMember = f;
    Item.FuncType = ftRTTIField;
  }
}

// One holder per helper class and thread: helper methods call no script code,
// so a call never finds its holder in use.
static TValueHelper* HelperHolder(const TScriptClass* Helper) {
  const TClass* holderClass = Helper->HelperType->MetaclassType();
  thread_local std::vector<std::pair<const TClass*, std::unique_ptr<TValueHelper>>> holders;
  for (auto& h : holders)
    if (h.first == holderClass) return h.second.get();
  // The list owns each holder through a unique_ptr, so a pointer returned earlier stays valid when
  // the vector grows.
  holders.emplace_back(holderClass, static_cast<TValueHelper*>(holderClass->CreateObject()));
  return holders.back().second.get();
}

// Calls a helper member on a value that is not an object. A parameterless property is read, a
// method with a direct form is called on the Variants in place, and any other method goes through
// its Invoker with converted arguments. Each way removes the arguments and leaves one slot at
// RecvIndex.
void TScriptExpression::CallHelper(TExItem& Item, TScriptClass* Helper, Integer RecvIndex, Integer StackTop) {
  THtScriptParser* p = Parser();
  const String& name = *Item.MethodName;
  TExVariable* recv = RunStack[size_t(RecvIndex)];
  // Read in place: copying a shared text costs a count change each way.
  recv->Refresh();
  const Integer kind = recv->FValue.VType();
  // The method found for this item stays cached while the receiver keeps its kind.
  const TRttiMethod* m = nullptr;
  TRttiInstanceType* ht = nullptr;
  // RttiMember has to be tested too: an object receiver in between makes ResetMemberCache clear
  // it, while ContextType and ContextClass keep their old values.
  if (Item.FuncType == ftHtMethod && Item.ContextType == kind && Item.ContextClass == Helper && Item.RttiMember) {
    m = static_cast<const TRttiMethod*>(Item.RttiMember);
  } else {
    // The type is looked up only when no cached method fits. The property lookup below relies on
    // this: whenever m is null, ht has been set here.
    ht = Helper->HelperType && Helper->HelperType->MetaclassType()
             ? TRttiContext().GetType(Helper->HelperType->MetaclassType(), true)
             : nullptr;
    if (!ht || !ht->MetaclassType()->InheritsFrom(&TValueHelper::ClassInfo()))
      p->RuntimeError(u"No type info for helper");
    // Only the number of parameters and the name are compared, not the argument kinds. Among
    // declared methods that agree in both, the first one is taken.
    for (TRttiMethod* x : ht->GetDeclaredMethods())
      if (Integer(x->Parameters.size()) == Item.ParamCount && SameText(x->Name, name)) {
        m = x;
        break;
      }
    // Only a method is cached. A helper property leaves the item as it was and is looked up again
    // on each call.
    if (m) {
      Item.FuncType = ftHtMethod;
      Item.ContextType = kind;
      Item.ContextClass = Helper;
      Item.RttiMember = m;
      // The limit of two arguments matches the size of the pointer arrays here and in HelperRead.
      // Raising it means enlarging both.
      Item.HelperCall = Item.ParamCount <= 2 ? HelperDirectCall(m) : nullptr;
      // No object class matches, so an object receiver later resolves afresh.
      Item.LastClass = &TValueHelper::ClassInfo();
    }
  }
  TValueHelper* self = HelperHolder(Helper);
  self->SetValue(recv->FValue);
  if (!m) {
    const TRttiProperty* prop = ht->GetProperty(name);
    // A property is accepted only without arguments, so a helper property cannot be indexed in the
    // same call.
    if (!prop || Item.ParamCount != 0) p->RuntimeErrorFmt(ScriptMessage(smMethodNotFound), {name, String(u"helper")});
    RunStackCount -= Item.ParamCount;
    StoreResult(MakeTemp(RecvIndex), prop->GetValue(self), true);
    return;
  }
  if (const auto* direct = static_cast<const THelperDirectCall*>(Item.HelperCall)) {
    const Variant* a[2];
    for (Integer i = 0; i < Item.ParamCount; ++i) {
      TExVariable* v = RunStack[size_t(RecvIndex + 1 + i)];
      v->Refresh();
      // These pointers lead into the stack's variables, so the slots must not be replaced until
      // the direct call has returned. That is why MakeTemp comes after it.
      a[i] = &v->FValue;
    }
    Variant res;
    // False means the direct form declined these values. The arguments are still on the stack, so
    // the general call below can start from them.
    if ((*direct)(self, a, res)) {
      RunStackCount -= Item.ParamCount;
      MakeTemp(RecvIndex)->FValue = std::move(res);
      return;
    }
  }
  std::vector<TValue> args;
  for (Integer i = 0; i < Item.ParamCount; ++i) {
    const TRttiParameter& par = m->Parameters[size_t(i)];
    args.push_back(ScriptToRtti(RunStack[size_t(RecvIndex + 1 + i)]->GetValue(), par.ParamType, ctHelperArgument, name));
    // An open array parameter is followed by a hidden argument with its highest index: an array of
    // three elements adds the value 2.
    if (par.Flags.Contains(pfArray)) args.push_back(TValue::From(Integer(args.back().GetArrayLength() - 1)));
  }
  const TValue r = m->Invoker(m->IsClassMethod() ? nullptr : self, nullptr, args);
  // Var parameters go back into the variables given for them.
  for (Integer i = 0, a = 0; i < Item.ParamCount; ++i, ++a) {
    const TRttiParameter& par = m->Parameters[size_t(i)];
    TExVariable* v = RunStack[size_t(RecvIndex + 1 + i)];
    // A temporary has no script variable behind it, so there is nothing to write back to.
    if (par.Flags.Contains(pfVar) && !v->IsTemp()) {
      THtRecordWrapper* w = nullptr;
      v->FValue = RttiToScript(args[size_t(a)], true, w);
      delete w;
    }
    if (par.Flags.Contains(pfArray)) ++a;
  }
  // A procedure changes the value it was called on.
  if (!m->ReturnType && !m->IsClassMethod()) {
    // The holder worked on its own value, so the changed one has to be copied into the variable. A
    // literal or intermediate result has no variable to update.
    if (!recv->IsTemp()) recv->FValue = self->GetValue();
    self->ValueChanged();
  }
  RunStackCount -= Item.ParamCount;
  if (m->ReturnType) StoreResult(MakeTemp(RecvIndex), r, true);
  else MakeTemp(RecvIndex)->FValue.Clear();
}

// Reads or calls a member of the value lying below its arguments. The kind of that value decides
// the path: arrays and texts are indexed, other plain values go to a type helper, record wrappers
// are read by field, and objects use the member resolved on the item. In the end the arguments are
// gone and one slot is left in the receiver's place.
void TScriptExpression::CallMember(TExItem& Item) {
  THtScriptParser* p = Parser();
  const String& name = Item.MethodName ? *Item.MethodName : String();
  if (Item.ScriptClass) return CallClassMember(Item);
  NeedOperands(Item.ParamCount + 1);
  // With a count of 5 and two arguments, the receiver is slot 2 and the arguments are slots 3 and
  // 4.
  const Integer recvIndex = RunStackCount - 1 - Item.ParamCount;
  const Integer stackTop = RunStackCount - 1;
  // Kept because MakeTemp later puts a temporary into this slot, while freeing an object still has
  // to clear the script's own variable.
  TExVariable* recv = RunStack[size_t(recvIndex)];
  // A text or number on the helper this item resolved on goes straight there,
  // without a copy of its value.
  if (Item.FuncType == ftHtMethod && Item.ContextClass) {
    recv->Refresh();
    const TVarType k = recv->FValue.VType();
    if (Item.ContextType == Integer(k) && k != varObject && !recv->FValue.IsArray())
      return CallHelper(Item, Item.ContextClass, recvIndex, stackTop);
  }
  const Variant value = recv->GetValue();
  const TVarType t = value.VType();
  if (value.IsArray()) {
    if (Item.ParamCount < 1) p->RuntimeError(u"Array index expected");
    // Only the topmost argument is used as the index, in line with ElementAt, which reads the
    // first dimension.
    const Integer index = RunStack[size_t(stackTop)]->GetValue().AsInteger();
    RunStackCount -= Item.ParamCount;
    MakeTemp(RunStackCount - 1)->FValue = ElementAt(value, index);
    return;
  }
  if ((t == varOleStr || t == varUString) && name == u"[") {
    if (Item.ParamCount < 1) p->RuntimeError(u"String index expected");
    const Integer index = RunStack[size_t(stackTop)]->GetValue().AsInteger();
    RunStackCount -= Item.ParamCount;
    MakeTemp(RunStackCount - 1)->FValue = CharAt(p, value.AsString(), index);
    return;
  }
  // Calling free on null, an unassigned value or integer 0 does nothing, like Free on nil in
  // Delphi. This must come before the helper lookup, which would otherwise look for a helper
  // method of that name.
  if ((t == varNull || t == varEmpty || (t == varInteger && value.RawInt64() == 0)) && IsFree(name)) {
    RunStackCount -= Item.ParamCount;
    return;
  }
  if (t != varObject) {
    // The helper this item resolved on, while the receiver keeps its kind.
    TScriptClass* h = Item.FuncType == ftHtMethod && Item.ContextType == t && Item.ContextClass
                          ? Item.ContextClass
                          : p->FindTypeHelper(t);
    if (h) return CallHelper(Item, h, recvIndex, stackTop);
    p->RuntimeErrorFmt(ScriptMessage(smObjectInstanceExpectedMethod), {name});
  }
  TObject* o = VariantToObjectOrNil(value);
  if (!o) p->RuntimeError(ScriptMessage(smObjectIsNul));
  if (o->IsExactly<THtRecordWrapper>()) {
    auto* w = static_cast<THtRecordWrapper*>(o);
    const TRttiType* rt = w->TypeInfo();
    const TRttiField* f = rt ? rt->GetField(name) : nullptr;
    if (!f) p->RuntimeErrorFmt(u"Field %s not found in record %s", {name, rt ? rt->Name() : String()});
    // The field is read before MakeTemp takes over the receiver's slot.
    const TValue v = f->GetValue(w->Data());
    RunStackCount -= Item.ParamCount;
    TExVariable* slot = MakeTemp(RunStackCount - 1);
    StoreResult(slot, v);
    IndexValue(p, slot, name, Item.ParamCount, RunStack[size_t(stackTop)]);
    return;
  }
  ResetMemberCache(Item, o->ClassType());
  // From here on the arguments lie above the count but are still readable through stackTop.
  // Nothing may push onto the stack until they have been used.
  RunStackCount -= Item.ParamCount;
  Variant res;
  if (CallGenericHandler(Item, o, stackTop, false, res)) {
    MakeTemp(recvIndex)->FValue = std::move(res);
    return;
  }
  // "free" on an object: the library's free method when it has one, else the
  // object is freed here.
  if (!Item.Func && !Item.RttiMember && !Item.HtMethod && IsFree(name)) {
    // Only what the script owns: the host's objects stay the host's.
    if (!p->ReleaseObject(o)) p->RuntimeErrorFmt(u"Object of class %s is not owned by the script", {o->ClassName()});
    // The variable is cleared before the object is deleted, so the script is not left with a
    // reference to freed memory. ReleaseObject has already ended the script's ownership.
    if (!recv->IsTemp()) recv->FValue.Clear();
    delete o;
    MakeTemp(recvIndex)->FValue.Clear();
    return;
  }
  if (!Item.Func && !Item.RttiMember && !Item.HtMethod) ResolveRead(Item, o, stackTop);
  if (!Item.Func && !Item.RttiMember && !Item.HtMethod)
    p->RuntimeErrorFmt(ScriptMessage(smMethodNotFound), {name, o->ClassName()});
  switch (Item.FuncType) {
    case ftMethod: {
      TScriptFunc* f = Item.Func;
      f->Run(p, o, RunStack, stackTop, Item.ParamCount, res);
      if (f->IsDestructor && !recv->IsTemp()) recv->FValue.Clear();
      // A method without a result that is not a destructor leaves the receiver in its slot as the
      // value of the call.
      if (f->ResultType != 0) MakeTemp(recvIndex)->FValue = std::move(res);
      else if (f->IsDestructor) MakeTemp(recvIndex)->FValue.Clear();
      return;
    }
    case ftPropertyInfo: {
      auto* pp = static_cast<const TRttiProperty*>(Item.RttiMember);
      TExVariable* slot = MakeTemp(recvIndex);
      StoreResult(slot, pp->GetValue(o));
      // With no arguments stackTop equals recvIndex, and IndexValue returns without looking at it.
      // With one, it is the index that follows the property name.
      IndexValue(p, slot, name, Item.ParamCount, RunStack[size_t(stackTop)]);
      return;
    }
    case ftMethodInfo: {
      auto* m = static_cast<TRttiMethod*>(const_cast<void*>(Item.RttiMember));
      std::vector<Variant> args;
      for (Integer i = 0; i < Item.ParamCount; ++i) args.push_back(RunStack[size_t(recvIndex + 1 + i)]->GetValue());
      Variant r = InvokeWithVariants(o, m, args);
      if (m->ReturnType) MakeTemp(recvIndex)->FValue = std::move(r);
      return;
    }
    case ftRttiProperty: {
      auto* rp = static_cast<const TRttiProperty*>(Item.RttiMember);
      TExVariable* slot = MakeTemp(recvIndex);
      StoreResult(slot, rp->GetValue(o));
      IndexValue(p, slot, name, Item.ParamCount, RunStack[size_t(stackTop)]);
      return;
    }
    case ftRTTIField: {
      auto* f = static_cast<const TRttiField*>(Item.RttiMember);
      TExVariable* slot = MakeTemp(recvIndex);
      StoreResult(slot, f->GetValue(o));
      IndexValue(p, slot, name, Item.ParamCount, RunStack[size_t(stackTop)]);
      return;
    }
    case ftHtMethod: {
      auto* m = static_cast<THtRTTIMethod*>(Item.HtMethod.get());
      // ReleaseObject both checks and gives up the script's ownership, so it is called for
      // destructors only and before the destructor runs.
      if (m->Method->IsDestructor() && !p->ReleaseObject(o))
        p->RuntimeErrorFmt(u"Object of class %s is not owned by the script", {o->ClassName()});
      TExVariable* slot = MakeTemp(recvIndex);
      // The arguments stay readable above the count; the receiver's slot is a
      // temporary from here on.
      m->DoInvoke(o, Item.ParamCount, RunStack, stackTop, res, slot);
      // A record result has already been placed in the slot by DoInvoke, which IsRecord shows, so
      // it must not be overwritten. After a procedure the receiver's value is put back, since
      // MakeTemp replaced its slot.
      if (m->ReturnType && !slot->IsRecord) slot->FValue = std::move(res);
      else if (!m->ReturnType) slot->FValue = value;
      return;
    }
    default: p->RuntimeErrorFmt(ScriptMessage(smMethodNotFound), {name, o->ClassName()});
  }
}

// Reads a parameterless property of a variable without the run stack, using what an earlier
// CallMember resolved. Each decline comes before the getter is called, so the general path can
// start over without running it twice. mrStored means the text went straight to Target and Result
// was not set.
TScriptExpression::TMemberRead TScriptExpression::TryMemberRead(Variant& Result, TScriptExpression* Target) {
  const TExItem& recv = FItems[0];
  const TExItem& m = FItems[1];
  if (m.HelperCall && recv.ItemType == xtVar && m.ParamCount == 0) return HelperRead(Result);
  if (recv.ItemType != xtVar || m.ItemType != xtFunction || m.ParamCount != 0 || m.ScriptClass ||
      (m.FuncType != ftPropertyInfo && m.FuncType != ftRttiProperty))
    return mrDeclined;
  // Without a handler class on record the general path asks for one again.
  if (!m.GenericHandlerClass || m.GenericHandlerClass->fGenericHandler) return mrDeclined;
  auto* pp = static_cast<const TRttiProperty*>(m.RttiMember);
  if (!pp->PropertyType) return mrDeclined;
  const TTypeKind kind = pp->PropertyType->TypeKind();
  // A record needs a slot to own its wrapper, and there is none here. Ruling records out also
  // means that w below stays null.
  if (kind == tkRecord) return mrDeclined;
  TExVariable* v = recv.Variable;
  fParser->SetCurrentExpression(this);
  try {
    v->Refresh();
    if (v->FValue.VType() != varObject) return mrDeclined;
    TObject* o = VariantToObjectOrNil(v->FValue);
    // The cached property was resolved for LastClass, so an object of any other class, descendants
    // included, takes the general path and is resolved afresh.
    if (!o || o->ClassType() != m.LastClass) return mrDeclined;
    const TValue value = pp->GetValue(o);
    // The getter has returned before the target is touched, so a getter that
    // changes the target's variable sees it unchanged.
    if (Target && value.TypeInfo() == pp->PropertyType && IsTextKind(kind) && Target->StoreText(value.RawText()))
      return mrStored;
    THtRecordWrapper* w = nullptr;
    Result = RttiToScript(value, false, w);
    return mrValue;
  } catch (Exception& e) {
    OnCalcError(e);
    throw;
  }
}

// A helper method on a variable whose arguments are variables or literals
// (s.ToUpper, s.IndexOf('x'), n.ToString) with the direct form the item
// resolved: straight from the values, without the run stack. Declined when a
// variable has a get handler, so a handler never runs twice.
TScriptExpression::TMemberRead TScriptExpression::HelperRead(Variant& Result) {
  const TExItem& m = FItems.back();
  const Integer n = m.ParamCount;
  if (!m.HelperCall || m.FuncType != ftHtMethod || FItems[0].ItemType != xtVar || n > 2 ||
      Integer(FItems.size()) != n + 2)
    return mrDeclined;
  auto plain = [](const TExVariable* v) { return v && !(v->fOnGetVar && *v->fOnGetVar); };
  TExVariable* recv = FItems[0].Variable;
  if (!plain(recv)) return mrDeclined;
  const Variant* a[2];
  // Integer literals need a Variant that lives until the call is over, because the direct form
  // gets pointers. Variables and text literals already have one that can be pointed to.
  Variant literal[2];
  for (Integer i = 0; i < n; ++i) {
    const TExItem& it = FItems[size_t(1 + i)];
    if (it.ItemType == xtVar && plain(it.Variable)) {
      a[i] = &it.Variable->FValue;
    } else if (it.ItemType == xtString && it.StringValue) {
      a[i] = &it.TextValue;
    } else if (it.ItemType == xtInteger) {
      literal[i] = Variant(it.IntValue);
      a[i] = &literal[i];
    } else {
      return mrDeclined;
    }
  }
  // The method was resolved for one kind of value. A variable that now holds another kind, or an
  // array, has to be resolved again by CallMember.
  if (Integer(recv->FValue.VType()) != m.ContextType || recv->FValue.IsArray()) return mrDeclined;
  fParser->SetCurrentExpression(this);
  try {
    TValueHelper* self = HelperHolder(m.ContextClass);
    self->SetValue(recv->FValue);
    return (*static_cast<const THelperDirectCall*>(m.HelperCall))(self, a, Result) ? mrValue : mrDeclined;
  } catch (Exception& e) {
    OnCalcError(e);
    throw;
  }
}

// Tries the quick read for an expression of just a receiver and a member. foDeclined means nothing
// has been done and the caller must evaluate normally, and foHalted means Enter refused to start.
TScriptExpression::TFastOutcome TScriptExpression::TryMember(Variant& Result, TScriptExpression* Target) {
  // RttiMember is set only after a first pass through the general path, so a member's first
  // evaluation is declined here. Items resolved to ftFunction are registered setters and are no
  // reads.
  if (!fCompiled || fIsAssign || FItems.size() != 2 || FItems[1].FuncType == ftFunction || !FItems[1].RttiMember)
    return foDeclined;
  NoValue = false;
  if (!Enter(Parser())) return foHalted;
  switch (TryMemberRead(Result, Target)) {
    case mrStored: return foStored;
    case mrValue: return foDone;
    // Enter has already succeeded, so a declined read is finished here on the stack rather than
    // handed back to the caller as foDeclined.
    default: CalcOnStack(Result); return foDone;
  }
}

// The counterpart of ResolveRead for assignments, with the same rule that the first match wins.
// Methods are not considered, so HtMethod is never set, and an unresolved item makes SetMember
// report an unknown property.
void TScriptExpression::ResolveWrite(TExItem& Item, TObject* O, Integer StackTop) {
  THtScriptParser* p = Parser();
  const String& name = *Item.MethodName;
  const Integer firstKind = Item.ParamCount > 0 ? RunStack[size_t(StackTop - Item.ParamCount + 1)]->FValue.VType() : 0;
  // Registered setters are found under the member's name with "__set" added: Caption becomes
  // Caption__set, and an index on the object itself becomes [__set.
  if (TScriptFunc* f = p->FindDefaultAccessor(O->ClassType(), name == u"[" ? u"[__set" : name + u"__set", firstKind)) {
    Item.Func = f;
    Item.FuncType = ftFunction;
    return;
  }
  if (name != u"[")
    if (TRttiProperty* pp = GetPropInfo(O, name)) {
      Item.RttiMember = pp;
      Item.FuncType = ftPropertyInfo;
      return;
    }
  TRttiInstanceType* t = TRttiContext().GetType(O->ClassType(), true);
  if (Item.ParamCount == 0) {
    if (const TRttiProperty* rp = PropertyOf(t, name)) {
      Item.RttiMember = rp;
      Item.FuncType = ftRttiProperty;
      return;
    }
  } else if (const TRttiIndexedProperty* ip = IndexedOf(t, name)) {
    if (ip->WriteMethod) {
      Item.RttiMember = ip;
      // Plain and indexed properties share ftRttiProperty. A non-null Setter is what tells
      // SetMember that RttiMember points to an indexed property, so the two must be set together.
      Item.Setter = ip->WriteMethod;
      Item.FuncType = ftRttiProperty;
      return;
    }
  }
  if (const TRttiField* f = FieldOf(t, name)) {
    Item.RttiMember = f;
    Item.FuncType = ftRTTIField;
  }
}

// Assigns AssignVar to an event. The Store callback does the actual write, so published
// properties, other properties and fields share the same rules.
void TScriptExpression::SetEvent(TObject* O, const TRttiType* T, const std::function<void(const TValue&)>& Store) {
  const Variant& v = AssignVar;
  // Null, an unassigned value, integer 0 and a nil object all remove the handler, by storing an
  // empty TValue.
  if (v.IsNull() || v.IsEmpty() || (v.VType() != varObject && v.AsInt64() == 0) ||
      (v.VType() == varObject && v.RawInt64() == 0)) {
    Store(TValue());
    return;
  }
  TObject* o = VariantToObject(v);
  if (auto* f = dynamic_cast<TScriptFunc*>(o)) Store(EventValue(T, f));
}

// Assigns AssignVar to a member or element of the value lying below its indexes. The path depends
// on the receiver's kind as in CallMember, but type helpers take no part. The receiver and indexes
// are still counted on the stack when this returns.
void TScriptExpression::SetMember(TExItem& Item) {
  THtScriptParser* p = Parser();
  NeedOperands(Item.ParamCount + 1);
  const Integer recvIndex = RunStackCount - 1 - Item.ParamCount;
  const Integer stackTop = RunStackCount - 1;
  TExVariable* recv = RunStack[size_t(recvIndex)];
  // The receiver is changed in place rather than through a copy, so its current value has to be
  // fetched first.
  recv->Refresh();
  const String& name = Item.MethodName ? *Item.MethodName : String();
  const TVarType t = recv->FValue.VType();
  if (recv->FValue.IsArray()) {
    if (Item.ParamCount == 0) p->RuntimeError(u"Array index expected");
    const Integer index = RunStack[size_t(stackTop)]->GetValue().AsInteger();
    recv->FValue.PutElement({index}, AssignVar);
    // The element was changed inside the variable's value without assigning the variable, so the
    // notification has to be made explicitly.
    recv->NotifySet();
    return;
  }
  if (t == varUString && name == u"[") {
    if (Item.ParamCount == 0) p->RuntimeError(u"String index expected");
    const Integer index = RunStack[size_t(stackTop)]->GetValue().AsInteger();
    String s = recv->FValue.RawText();
    if (index < 1 || index > Integer(s.size()))
      p->RuntimeErrorFmt(ScriptMessage(smCharIndexOutOfRange), {index});
    // A varWord value is taken as a character code. Any other value is converted to text and its
    // first character is written, so "xyz" writes "x", and an empty text is an error.
    if (AssignVar.VType() == varWord) {
      s[size_t(index - 1)] = Char(AssignVar.RawInt64());
    } else {
      const String a = AssignVar.AsString();
      if (a.empty()) p->RuntimeErrorFmt(u"Empty text written at character index %d", {index});
      s[size_t(index - 1)] = a[0];
    }
    recv->FValue = Variant(std::move(s));
    recv->NotifySet();
    return;
  }
  if (t != varObject) p->RuntimeErrorFmt(ScriptMessage(smObjectInstanceExpectedMethod), {name});
  TObject* o = recv->GetAsObject();
  if (o->IsExactly<THtRecordWrapper>()) {
    auto* w = static_cast<THtRecordWrapper*>(o);
    const TRttiType* rt = w->TypeInfo();
    const TRttiField* f = rt ? rt->GetField(name) : nullptr;
    if (!f) p->RuntimeErrorFmt(u"Field %s not found in record %s", {name, rt ? rt->Name() : String()});
    // Writes into the wrapper's own record data, after converting the value to the field's
    // declared type.
    f->SetValue(w->Value.MutableRecordData(), ScriptToRtti(AssignVar, f->FieldType, ctFieldWrite));
    return;
  }
  ResetMemberCache(Item, o->ClassType());
  // A copy is passed because the handler gets this Variant by reference, while AssignVar is still
  // needed if the handler declines.
  Variant res = AssignVar;
  if (CallGenericHandler(Item, o, stackTop, true, res)) return;
  if (!Item.Func && !Item.RttiMember) ResolveWrite(Item, o, stackTop);
  if (!Item.Func && !Item.RttiMember) p->RuntimeErrorFmt(ScriptMessage(smPropertyNotFound), {name});
  switch (Item.FuncType) {
    case ftFunction: {
      // The assigned value is pushed above the indexes as the setter's last argument: Items[3] :=
      // x calls the setter with 3 and x. The extra slot is taken off again after the call, and the
      // setter's result is dropped.
      TExVariable* v = TempSlot(RunStackCount);
      ++RunStackCount;
      v->FValue = AssignVar;
      Variant r;
      Item.Func->Run(p, o, RunStack, RunStackCount - 1, Item.ParamCount + 1, r);
      --RunStackCount;
      return;
    }
    case ftPropertyInfo: {
      auto* pp = static_cast<const TRttiProperty*>(Item.RttiMember);
      const TRttiType* pt = pp->PropertyType;
      // A property without type information counts as tkUnknown and so takes the default branch.
      switch (pt ? pt->TypeKind() : tkUnknown) {
        case tkMethod:
          SetEvent(o, pt, [&](const TValue& v) { SetMethodProp(o, const_cast<TRttiProperty*>(pp), v); });
          return;
        case tkClass: {
          // Null is a valid value here and sets the object property to nil.
          TObject* value = VariantToObjectOrNil(AssignVar);
          SetObjectProp(o, const_cast<TRttiProperty*>(pp), value);
          return;
        }
        case tkSet:
          SetOrdProp(o, const_cast<TRttiProperty*>(pp),
                     AssignVar.IsArray() ? Int64(VariantToSet(AssignVar)) : AssignVar.AsInt64());
          return;
        default: pp->SetValue(o, ScriptToRtti(AssignVar, pt, ctPropertyWrite, name)); return;
      }
    }
    case ftRttiProperty: {
      if (Item.Setter) {
        auto* ip = static_cast<const TRttiIndexedProperty*>(Item.RttiMember);
        if (Item.ParamCount != 1) p->RuntimeErrorFmt(u"Property %s takes one index", {name});
        const TRttiMethod* w = Item.Setter;
        // The index is converted to the type of the write method's first parameter, since that is
        // where it ends up.
        const TRttiType* it = w->Parameters.empty() ? nullptr : w->Parameters[0].ParamType;
        ip->SetValue(o, {ScriptToRtti(RunStack[size_t(stackTop)]->GetValue(), it, ctIndexedWrite, name)},
                     ScriptToRtti(AssignVar, ip->PropertyType, ctIndexedWrite, name));
        return;
      }
      auto* rp = static_cast<const TRttiProperty*>(Item.RttiMember);
      if (rp->PropertyType && rp->PropertyType->TypeKind() == tkMethod) {
        SetEvent(o, rp->PropertyType, [&](const TValue& v) { rp->SetValue(o, v); });
        return;
      }
      rp->SetValue(o, ScriptToRtti(AssignVar, rp->PropertyType, ctPropertyWrite, name));
      return;
    }
    case ftRTTIField: {
      auto* f = static_cast<const TRttiField*>(Item.RttiMember);
      // An index on a field that holds an object writes to that object's default property, not to
      // the field: with List such a field, f.List[2] := x leaves List itself in place and sets its
      // element 2.
      if (Item.ParamCount == 1 && f->FieldType && f->FieldType->TypeKind() == tkClass) {
        TObject* inner = f->GetValue(o).AsObject();
        if (!inner) p->RuntimeError(ScriptMessage(smObjectIsNul));
        // The object's actual class is used rather than the field's declared type, so a default
        // property that only a descendant has is found as well.
        TRttiInstanceType* it = TRttiContext().GetType(inner->ClassType(), true);
        const TRttiIndexedProperty* ip = it ? it->DefaultIndexedProperty() : nullptr;
        if (!ip || !ip->WriteMethod)
          p->RuntimeErrorFmt(ScriptMessage(smClassHasNoDefaultProperty), {inner->ClassName()});
        const TRttiType* idx = ip->WriteMethod->Parameters.empty() ? nullptr : ip->WriteMethod->Parameters[0].ParamType;
        ip->SetValue(inner, {ScriptToRtti(RunStack[size_t(stackTop)]->GetValue(), idx, ctIndexedWrite, name)},
                     ScriptToRtti(AssignVar, ip->PropertyType, ctIndexedWrite, name));
        return;
      }
      if (f->FieldType && f->FieldType->TypeKind() == tkMethod) {
        SetEvent(o, f->FieldType, [&](const TValue& v) { f->SetValue(o, v); });
        return;
      }
      f->SetValue(o, ScriptToRtti(AssignVar, f->FieldType, ctFieldWrite, name));
      return;
    }
    default: p->RuntimeErrorFmt(ScriptMessage(smPropertyNotFound), {name});
  }
}
