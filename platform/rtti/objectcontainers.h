// Lists, stacks and queues of object references as scripts use them. They hold
// references only: an object stays its creator's to free, and one freed while
// held reads as nil instead of leaving a dangling address.
#pragma once

#include <deque>

#include "rtl/sysutils.h"

// The references in order, by handle; the stack's top and the queue's head are
// at the back and the front.
class TObjectContainer : public TObject {
  VM_CLASS(TObjectContainer, TObject)
 public:
  Integer Count() const { return Integer(FItems.size()); }
  void Clear() { FItems.clear(); }
  // The object at Index (nil when it was freed); EListError outside 0..Count-1.
  TObject* Item(Integer Index) const;

 protected:
  void CheckIndex(Integer Index, Integer Limit) const;
  // EListError for a Pop, Dequeue or Peek of an empty container.
  void CheckNotEmpty() const;
  TObject* Append(TObject* AObject);
  // The object at the front or the back, taken out when Take.
  TObject* End(bool Back, bool Take);
  std::deque<Int64> FItems;
};

class TObjectList : public TObjectContainer {
  VM_CLASS(TObjectList, TObjectContainer)
 public:
  Integer Add(TObject* AObject);
  void Insert(Integer Index, TObject* AObject);
  void Delete(Integer Index);
  TObject* Items(Integer Index) const { return Item(Index); }
  void SetItem(Integer Index, TObject* AObject);
  Integer IndexOf(TObject* AObject) const;
  // The former index of the first occurrence taken out, or -1.
  Integer Remove(TObject* AObject);
  // The object taken out, or nil when it was not held.
  TObject* Extract(TObject* AObject);
  void Exchange(Integer Index1, Integer Index2);
  TObject* First() const { return Item(0); }
  TObject* Last() const { return Item(Count() - 1); }
};

// Enumerated from the bottom to the top.
class TObjectStack : public TObjectContainer {
  VM_CLASS(TObjectStack, TObjectContainer)
 public:
  TObject* Push(TObject* AObject) { return Append(AObject); }
  TObject* Pop() { return End(true, true); }
  TObject* Peek() { return End(true, false); }
};

// Enumerated from the head.
class TObjectQueue : public TObjectContainer {
  VM_CLASS(TObjectQueue, TObjectContainer)
 public:
  TObject* Enqueue(TObject* AObject) { return Append(AObject); }
  TObject* Dequeue() { return End(false, true); }
  TObject* Peek() { return End(false, false); }
};
