// Enumerators of for-in loops over objects.
#include "script/scriptenumerators.h"

#include "core/nodelist.h"
#include "rtl/objecthandles.h"
#include "rtl/stringlist.h"
#include "rtti/bitscollection.h"
#include "rtti/objectcontainers.h"
#include "script/scriptparser.h"
#include "script/scriptvalues.h"

VM_IMPLEMENT_CLASS(THtScriptEnumerator)
VM_IMPLEMENT_CLASS(THtIndexEnumerator)
VM_IMPLEMENT_CLASS(TStringListEnumerator)
VM_IMPLEMENT_CLASS(TListEnumerator)
VM_IMPLEMENT_CLASS(TNodesEnumerator)
VM_IMPLEMENT_CLASS(TNodeListEnumerator)
VM_IMPLEMENT_CLASS(TCollectionEnumerator)
VM_IMPLEMENT_CLASS(TBitsEnumerator)
VM_IMPLEMENT_CLASS(TObjectContainerEnumerator)

namespace {

// A null instance passes through as null, and only an object of the wrong class raises. The null
// test has to come first, because dynamic_cast also answers null for a null pointer and the two
// cases would look the same.
template <class T>
T* CastInstance(TObject* AInstance) {
  if (!AInstance) return nullptr;
  T* r = dynamic_cast<T*>(AInstance);
  if (!r) throw EInvalidCast(u"Invalid class typecast");
  return r;
}

}  // namespace

THtScriptEnumerator* THtScriptEnumeratorMeta::Create(TObject*) const {
  throw EAbstractError();
}

// The handle is taken together with the pointer, while the object is known to exist, so that later
// calls can check the pointer before using it.
THtIndexEnumerator::THtIndexEnumerator(TObject* AInstance)
    : FInstance(AInstance), FHandle(ObjectToHandle(AInstance)) {}

// Answers null as soon as the handle no longer leads to the stored object, so a collection freed
// in the middle of a loop is noticed without following its old pointer.
TObject* THtIndexEnumerator::Collection() const {
  return FHandle && HandleToObject(FHandle) == FInstance ? FInstance : nullptr;
}

// Collection is checked first because Count reads the collection itself. With two items and fIndex
// at 0, the next call moves to 1 and answers true, and the one after moves to 2 and answers false;
// further calls stay at 2. Count is asked anew each time, so a change of size during the loop is
// seen.
bool THtIndexEnumerator::Next() {
  if (!Collection()) return false;
  if (fIndex < Count()) ++fIndex;
  return fIndex < Count();
}

// Checks again instead of relying on Next: the collection may have been freed or shortened since,
// and an index below 0 has no item.
void THtIndexEnumerator::GetCurrent(Variant& Value) {
  if (!Collection()) throw EHtScriptException(ScriptMessage(smObjectIsNul));
  if (fIndex < 0 || fIndex >= Count()) throw EHtScriptException(ScriptMessage(smItemIndexOutOfRange));
  Value = Item(fIndex);
}

// The typed pointer is a second view of the base's instance, and a wrong class raises here instead
// of during the loop. Count and Item use it unchecked, which holds only because Next and
// GetCurrent ask Collection first; the enumerators below follow the same pattern.
TStringListEnumerator::TStringListEnumerator(TObject* AInstance)
    : THtIndexEnumerator(AInstance), fList(CastInstance<TStrings>(AInstance)) {}

Integer TStringListEnumerator::Count() const { return fList->Count(); }

Variant TStringListEnumerator::Item(Integer Index) const { return Variant(fList->Strings(Index)); }

TListEnumerator::TListEnumerator(TObject* AInstance)
    : THtIndexEnumerator(AInstance), fList(CastInstance<TList>(AInstance)) {}

Integer TListEnumerator::Count() const { return fList->Count(); }

// The list stores bare pointers, so HeldObject has to turn an entry into an object before it can
// go into a variant.
Variant TListEnumerator::Item(Integer Index) const {
  return VariantFromObject(HeldObject(fList->Items(Index)));
}

TNodesEnumerator::TNodesEnumerator(TObject* AInstance)
    : THtIndexEnumerator(AInstance), fNode(CastInstance<THtNode>(AInstance)) {}

Integer TNodesEnumerator::Count() const { return fNode->GetCount(); }

Variant TNodesEnumerator::Item(Integer Index) const { return VariantFromObject(fNode->GetNode(Index)); }

TNodeListEnumerator::TNodeListEnumerator(TObject* AInstance)
    : THtIndexEnumerator(AInstance), fNode(CastInstance<THtNodeList>(AInstance)) {}

Integer TNodeListEnumerator::Count() const { return fNode->Count(); }

Variant TNodeListEnumerator::Item(Integer Index) const { return VariantFromObject(fNode->GetNode(Index)); }

TCollectionEnumerator::TCollectionEnumerator(TObject* AInstance)
    : THtIndexEnumerator(AInstance), fCollection(CastInstance<TCollection>(AInstance)) {}

Integer TCollectionEnumerator::Count() const { return fCollection->Count(); }

Variant TCollectionEnumerator::Item(Integer Index) const { return VariantFromObject(fCollection->Items(Index)); }

TBitsEnumerator::TBitsEnumerator(TObject* AInstance)
    : THtIndexEnumerator(AInstance), fBits(CastInstance<TBits>(AInstance)) {}

// Size counts positions, not set bits: a set of 8 bits gives 8 turns whatever their values.
Integer TBitsEnumerator::Count() const { return fBits->Size(); }

Variant TBitsEnumerator::Item(Integer Index) const { return Variant(fBits->Bits(Index)); }

TObjectContainerEnumerator::TObjectContainerEnumerator(TObject* AInstance)
    : THtIndexEnumerator(AInstance), fContainer(CastInstance<TObjectContainer>(AInstance)) {}

Integer TObjectContainerEnumerator::Count() const { return fContainer->Count(); }

Variant TObjectContainerEnumerator::Item(Integer Index) const { return VariantFromObject(fContainer->Item(Index)); }

void RegisterEnumerableClasses(THtScriptGlobal* Global) {
  // Pairs each native class with the enumerator its for-in loops use. A null enumerator leaves
  // EnumeratorClass as the registration set it.
  struct {
    const TClass* Native;
    CHtScriptEnumerator Enumerator;
  } const classes[] = {
      {&TStrings::ClassInfo(), &TStringListEnumerator::ClassInfo()},
      {&TStringList::ClassInfo(), nullptr},
      {&TList::ClassInfo(), &TListEnumerator::ClassInfo()},
  };
  TScriptClass* list = nullptr;
  for (const auto& c : classes) {
    TScriptClass* sc = Global->RegisterClass(u"Create()", CreateThroughClass, c.Native);
    if (c.Enumerator) sc->EnumeratorClass = c.Enumerator;
    // The TList row must stay in the table, since Sort is added through this pointer below without
    // a null check.
    if (c.Native == &TList::ClassInfo()) list = sc;
  }
  static const char16_t* const kDuplicates[] = {u"dupIgnore", u"dupAccept", u"dupError"};
  // Each constant's value is its place in the array, so dupIgnore is 0, dupAccept 1 and dupError
  // 2; reordering the names would change them.
  for (uint8_t i = 0; i < std::size(kDuplicates); ++i) Global->RegisterConst(kDuplicates[i], Variant(i));
  // Sort with a script function of two items that answers negative, zero or positive.
  list->RegisterMethod(u"Sort(Compare: variant)", [](TObject* Self, const TClass*, std::vector<TValue>& A) {
    // The comparison arrives as a variant that must hold a script function object. Any other
    // value, or a call with no parser to run the function, raises before the list is touched.
    const Variant v = A[0].AsVariant();
    auto* f = v.VType() == varObject ? dynamic_cast<TScriptFunc*>(VariantToObjectOrNil(v)) : nullptr;
    THtScriptParser* p = NativeCallParser();
    if (!f || !p) throw EHtScriptException(u"TList.Sort needs a function of two items");
    // Each comparison is a full script call on the calling parser, with both entries wrapped as
    // objects. The lambda can capture f and p by reference because it is used only while Sort
    // runs.
    static_cast<TList*>(Self)->Sort([&](Pointer a, Pointer b) {
      return p->RunFunction(f, {VariantFromObject(HeldObject(a)), VariantFromObject(HeldObject(b))}).AsInteger();
    });
    return TValue();
  });
}
