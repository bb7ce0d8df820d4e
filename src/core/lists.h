// The engine's object list (owning or not) and the sorted list of id records.
#pragma once

#include "rtl/lists.h"

class THtObjectList;

// Metaclass of the object lists: the virtual constructor takes the ownership flag.
class THtObjectListClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtObjectList* Create(bool AOwnsObjects) const;
  template <class T>
  struct Impl;
};

// A list of object references that frees deleted, removed, overwritten and
// cleared items when it owns them; extracting never frees. Nil items are allowed.
class THtObjectList : public TList {
  VM_CLASS(THtObjectList, TList, THtObjectListClass)
 public:
  explicit THtObjectList(bool AOwnsObjects = false) : FOwnsObjects(AOwnsObjects) {}
  ~THtObjectList() override;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool v) { FOwnsObjects = v; }

  void Clear() override;

 protected:
  void Notify(Pointer Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects;
};

template <class T>
struct THtObjectListClass::Impl : TClassImpl<T, THtObjectListClass> {
  using TClassImpl<T, THtObjectListClass>::TClassImpl;
  THtObjectList* Create(bool AOwnsObjects) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, bool>)
      return new T(AOwnsObjects);
    else
      return THtObjectListClass::Create(AOwnsObjects);
  }
};

struct TIDItem {
  Integer FID;
  Pointer FObject;
  Cardinal FTag;  // the caller's; the list moves it only on Delete and Insert
};

// Error texts of TIDList (EStringListError); these are the messages themselves.
inline constexpr StringView SIDListIndexError = u"SListIndexError";
inline constexpr StringView SIDListSortedError = u"SSortedListError";
inline constexpr StringView SIDListDuplicate = u"SDuplicateString";

// A growable array of id records, created sorted. Add, Find and IndexOf keep and
// search signed order; Sort and FindCardinal use unsigned order (the two agree for
// ids from 0 to 2^31 - 1). A new duplicate goes after the equal ids it joins; only
// dupError refuses duplicates. Errors leave the list unchanged.
class TIDList : public TObject {
  VM_CLASS(TIDList, TObject)
 public:
  explicit TIDList(Integer ACapacity = 0);
  TIDList(const TIDList&) = delete;
  TIDList& operator=(const TIDList&) = delete;
  ~TIDList() override;

  virtual Integer Add(Integer ID);
  Integer AddObject(Integer ID, Pointer APointer);
  // Unsorted lists only; Index from 0 to Count.
  virtual void Insert(Integer Index, Integer ID);
  void InsertObject(Integer Index, Integer ID, Pointer AObject);
  // The object is not freed.
  virtual void Delete(Integer Index);
  // Count becomes 0; the allocation stays and nothing is freed.
  virtual void Clear();
  virtual void Exchange(Integer Index1, Integer Index2);
  // Bisection; Index receives the element hit (not necessarily the first of equal
  // ids) or the insertion point.
  virtual bool Find(Integer ID, Integer& Index) const;
  virtual bool FindCardinal(Cardinal ID, Integer& Index) const;
  virtual Integer IndexOf(Integer ID) const;
  Integer IndexOfObject(Pointer AObject) const;
  // Sorts by unsigned id when the list is not marked sorted.
  virtual void Sort();
  // Frees the object of every item; the references themselves stay.
  void FreeObjects();

  virtual Integer Get(Integer Index) const;
  // Refused on a sorted list.
  virtual void Put(Integer Index, Integer ID);
  virtual Pointer GetObject(Integer Index) const;
  virtual void PutObject(Integer Index, Pointer APointer);

  Integer Ids(Integer Index) const { return Get(Index); }
  void SetIds(Integer Index, Integer ID) { Put(Index, ID); }
  Pointer Objects(Integer Index) const { return GetObject(Index); }
  void SetObjects(Integer Index, Pointer APointer) { PutObject(Index, APointer); }

  Integer Count() const { return FCount; }
  Integer Capacity() const { return FCapacity; }
  // Reallocates to exactly NewCapacity slots (items beyond it are dropped).
  virtual void SetCapacity(Integer NewCapacity);
  bool Sorted() const { return FSorted; }
  // Switching on sorts first (unsigned order).
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  // Direct access to the Count items.
  TIDItem* List() const { return FList; }

  Integer Tag = 0;

 protected:
  void Grow();
  [[noreturn]] void Error(StringView Msg) const;
  void CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= FCount) Error(SIDListIndexError);
  }
  // Makes room at Index (growing when full) and writes a new item there.
  void InsertItem(Integer Index, Integer ID) { InsertItems(Index, 1, ID); }
  // The same for N items of that id, moving the ones after them once.
  void InsertItems(Integer Index, Integer N, Integer ID);

 private:
  TIDItem* FList = nullptr;
  Integer FCount = 0;
  Integer FCapacity = 0;
  bool FSorted = true;
  TDuplicates FDuplicates = dupIgnore;
};
