// Object lists, stacks and queues with their reflection.
#include "rtti/objectcontainers.h"

#include <algorithm>

#include "rtl/lists.h"
#include "rtl/objecthandles.h"
#include "rtti/rttitypes.h"

// Ordered containers that scripts use as lists, stacks and queues, sharing one deque of object
// handles. Objects go in through ObjectToHandle and come out through HandleToObject, so nothing
// here frees them. List methods check their index before they touch the deque; stacks and queues
// both add at the back and differ in the end they take from.
VM_IMPLEMENT_CLASS(TObjectContainer)
VM_IMPLEMENT_CLASS(TObjectList)
VM_IMPLEMENT_CLASS(TObjectStack)
VM_IMPLEMENT_CLASS(TObjectQueue)

void TObjectContainer::CheckIndex(Integer Index, Integer Limit) const {
  // Limit is exclusive: Count for an existing item, Count + 1 where the place after the last is
  // allowed too.
  if (Index < 0 || Index >= Limit) throw EListError(SListIndexError, {Index});
}

void TObjectContainer::CheckNotEmpty() const {
  if (FItems.empty()) throw EListError(u"Unbalanced stack or queue operation");
}

// First and Last of an empty list arrive here with 0 and -1, and both raise.
TObject* TObjectContainer::Item(Integer Index) const {
  CheckIndex(Index, Count());
  return HandleToObject(FItems[size_t(Index)]);
}

TObject* TObjectContainer::Append(TObject* AObject) {
  FItems.push_back(ObjectToHandle(AObject));
  return AObject;
}

TObject* TObjectContainer::End(bool Back, bool Take) {
  CheckNotEmpty();
  const Int64 h = Back ? FItems.back() : FItems.front();
  if (Take) {
    if (Back) FItems.pop_back();
    else FItems.pop_front();
  }
  // A freed object still takes its turn: Pop or Dequeue removes its handle and answers nil.
  return HandleToObject(h);
}

Integer TObjectList::Add(TObject* AObject) {
  Append(AObject);
  return Count() - 1;
}

void TObjectList::Insert(Integer Index, TObject* AObject) {
  // With 3 items, 0 to 3 pass, and 3 appends.
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, ObjectToHandle(AObject));
}

void TObjectList::Delete(Integer Index) {
  CheckIndex(Index, Count());
  FItems.erase(FItems.begin() + Index);
}

void TObjectList::SetItem(Integer Index, TObject* AObject) {
  CheckIndex(Index, Count());
  FItems[size_t(Index)] = ObjectToHandle(AObject);
}

Integer TObjectList::IndexOf(TObject* AObject) const {
  // A freed object's handle is never a live one's, so nil finds the freed too.
  for (Integer i = 0; i < Count(); ++i)
    if (HandleToObject(FItems[size_t(i)]) == AObject) return i;
  return -1;
}

Integer TObjectList::Remove(TObject* AObject) {
  const Integer i = IndexOf(AObject);
  if (i >= 0) Delete(i);
  return i;
}

// Extracting nil answers nil even when it took out the slot of a freed object; Remove tells the
// two cases apart by its index.
TObject* TObjectList::Extract(TObject* AObject) { return Remove(AObject) >= 0 ? AObject : nullptr; }

void TObjectList::Exchange(Integer Index1, Integer Index2) {
  // Both indexes are checked before the swap, so a bad one leaves the list as it was.
  CheckIndex(Index1, Count());
  CheckIndex(Index2, Count());
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

VM_RTTI(TObjectContainer, u"System.Contnrs") {
  // Registered once on the base; a lookup by name from a derived class climbs to it.
  R.Method(u"Clear", &TObjectContainer::Clear);
  R.Property(u"Count", &TObjectContainer::Count, nullptr, mvPublic);
}

VM_RTTI(TObjectList, u"System.Contnrs") {
  using L = TObjectList;
  R.Constructor();
  R.Method(u"Add", &L::Add, {u"AObject"});
  R.Method(u"Insert", &L::Insert, {u"Index", u"AObject"});
  R.Method(u"Delete", &L::Delete, {u"Index"});
  R.Method(u"IndexOf", &L::IndexOf, {u"AObject"});
  R.Method(u"Remove", &L::Remove, {u"AObject"});
  R.Method(u"Extract", &L::Extract, {u"AObject"});
  R.Method(u"Exchange", &L::Exchange, {u"Index1", u"Index2"});
  R.Method(u"First", &L::First);
  R.Method(u"Last", &L::Last);
  R.IndexedProperty(u"Items", &L::Items, &L::SetItem, {u"Index"}, true);
}

VM_RTTI(TObjectStack, u"System.Contnrs") {
  R.Constructor();
  R.Method(u"Push", &TObjectStack::Push, {u"AObject"});
  R.Method(u"Pop", &TObjectStack::Pop);
  R.Method(u"Peek", &TObjectStack::Peek);
}

VM_RTTI(TObjectQueue, u"System.Contnrs") {
  R.Constructor();
  R.Method(u"Enqueue", &TObjectQueue::Enqueue, {u"AObject"});
  R.Method(u"Dequeue", &TObjectQueue::Dequeue);
  R.Method(u"Peek", &TObjectQueue::Peek);
}
