/*
 * Implements a list of objects that can own its items and a list of integer IDs, each with an
 * object pointer. TIDList keeps its items in one malloc-style array, and Add and Insert make room
 * in it through InsertItems. While it is sorted, Add finds the place by bisection and Insert and
 * Put are refused, which protects the order the searches rely on. TIDList deletes its objects only
 * when FreeObjects is called.
 */
#include "core/lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

VM_IMPLEMENT_CLASS(THtObjectList)
VM_IMPLEMENT_CLASS(TIDList)

THtObjectList* THtObjectListClass::Create(bool) const { throw EAbstractError(); }

// ---- THtObjectList ------------------------------------------------------------

THtObjectList::~THtObjectList() { Clear(); }

// The destructor calls this itself, because by the time the base destructor runs this class's
// overrides are out of reach.
void THtObjectList::Clear() {
  if (FOwnsObjects)
    for (Integer i = 0; i < Count(); ++i) {
      // Nil the slot first so that the list never holds a freed reference.
      TObject* o = static_cast<TObject*>(List()[i]);
      List()[i] = nullptr;
      delete o;
    }
  TList::Clear();
}

void THtObjectList::Notify(Pointer Ptr, TListNotification Action) {
  // Only lnDeleted frees the object; with other actions it stays with the caller. TList::Notify
  // then gets just the old address.
  if (FOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

// ---- TIDList --------------------------------------------------------------------

namespace {

// The one bisection of Find (signed Key) and FindCardinal (unsigned Key).
template <class Key>
bool Bisect(const TIDItem* items, Integer count, Key id, Integer& index) {
  // Without a match the loop ends with lo at the place to insert: for 4 in 3, 5, 5, 5, 9 that is
  // 1. With equal IDs it stops at the first one it meets, so 5 gives 2, not 1. An empty list gives
  // 0.
  Integer lo = 0, hi = count - 1;
  bool found = false;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Key v = static_cast<Key>(items[mid].FID);
    if (v < id) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (v == id) {
        found = true;
        lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

}  // namespace

TIDList::TIDList(Integer ACapacity) {
  if (ACapacity != 0) SetCapacity(ACapacity);
}

TIDList::~TIDList() {
  FCount = 0;
  std::free(FList);
}

void TIDList::Error(StringView Msg) const { throw EStringListError(String(Msg)); }

void TIDList::Grow() {
  // Stops growth once the capacity is above 268,435,456 items.
  if (FCapacity > (1 << 28)) throw EOutOfMemory();
  SetCapacity(FCapacity + ListGrowDelta(FCapacity));
}

void TIDList::SetCapacity(Integer NewCapacity) {
  if (NewCapacity < 0) NewCapacity = 0;
  if (NewCapacity == FCapacity) return;
  // Handled apart, because realloc to size 0 may return null, which would look like a lack of
  // memory.
  if (NewCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    auto* p = static_cast<TIDItem*>(std::realloc(FList, sizeof(TIDItem) * size_t(NewCapacity)));
    // A failed realloc leaves the old block valid, so FList is replaced only after this test.
    if (!p) throw EOutOfMemory();
    FList = p;
  }
  FCapacity = NewCapacity;
  // Shrinking below the count drops the last items.
  if (FCount > FCapacity) FCount = FCapacity;
}

// The caller has to check Index. The tail moves up by N first: with 5 items, inserting 1 at index
// 2 moves 3 of them.
void TIDList::InsertItems(Integer Index, Integer N, Integer ID) {
  while (FCapacity - FCount < N) Grow();
  if (Index < FCount) std::memmove(FList + Index + N, FList + Index, sizeof(TIDItem) * size_t(FCount - Index));
  std::fill(FList + Index, FList + Index + N, TIDItem{ID, nullptr, 0});
  FCount += N;
}

Integer TIDList::Add(Integer ID) {
  Integer index;
  // IDs beyond either end skip the search, which makes adding in ascending order cheap.
  if (FCount == 0 || !FSorted) {
    index = FCount;
  } else if (ID < FList[0].FID) {
    index = 0;
  } else if (ID > FList[FCount - 1].FID) {
    index = FCount;
  } else {
    // Settings other than dupError let the duplicate in, and the loop below puts it after its
    // equals: a 5 added to 3, 5, 5, 5, 9 goes to index 4.
    if (Find(ID, index) && FDuplicates == dupError) Error(SIDListDuplicate);
    while (index < FCount && FList[index].FID == ID) ++index;
  }
  InsertItem(index, ID);
  return index;
}

Integer TIDList::AddObject(Integer ID, Pointer APointer) {
  const Integer i = Add(ID);
  FList[i].FObject = APointer;
  return i;
}

void TIDList::Insert(Integer Index, Integer ID) {
  if (FSorted) Error(SIDListSortedError);
  if (Index < 0 || Index > FCount) Error(SIDListIndexError);
  InsertItem(Index, ID);
}

void TIDList::InsertObject(Integer Index, Integer ID, Pointer AObject) {
  Insert(Index, ID);
  PutObject(Index, AObject);
}

void TIDList::Delete(Integer Index) {
  CheckIndex(Index);
  --FCount;
  if (Index < FCount) std::memmove(FList + Index, FList + Index + 1, sizeof(TIDItem) * size_t(FCount - Index));
}

// Keeps the capacity for reuse and does not free the objects.
void TIDList::Clear() { FCount = 0; }

// Everything is read before the first write, so a bad index changes nothing; a sorted list raises
// in the first Put.
void TIDList::Exchange(Integer Index1, Integer Index2) {
  const Integer id1 = Get(Index1), id2 = Get(Index2);
  Pointer o1 = GetObject(Index1), o2 = GetObject(Index2);
  Put(Index1, id2);
  Put(Index2, id1);
  PutObject(Index1, o2);
  PutObject(Index2, o1);
}

bool TIDList::Find(Integer ID, Integer& Index) const { return Bisect<Integer>(FList, FCount, ID, Index); }

bool TIDList::FindCardinal(Cardinal ID, Integer& Index) const { return Bisect<Cardinal>(FList, FCount, ID, Index); }

// Bisects, so the IDs have to be in ascending order.
Integer TIDList::IndexOf(Integer ID) const {
  Integer i;
  return Find(ID, i) ? i : -1;
}

Integer TIDList::IndexOfObject(Pointer AObject) const {
  for (Integer i = 0; i < FCount; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TIDList::Sort() {
  if (FSorted || FCount <= 1) return;
  rtl_detail::QuickSortIndexes(
      0, FCount - 1,
      [this](Integer a, Integer b) {
        // Unsigned order, the one FindCardinal searches by. The values are compared, not
        // subtracted, since an unsigned difference has no sign.
        const Cardinal x = Cardinal(FList[a].FID), y = Cardinal(FList[b].FID);
        return x < y ? -1 : x > y ? 1 : 0;
      },
      [this](Integer a, Integer b) {
        std::swap(FList[a].FID, FList[b].FID);
        std::swap(FList[a].FObject, FList[b].FObject);
      });
}

void TIDList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Must come before FSorted is set, because Sort returns at once on a list marked sorted.
  if (Value) Sort();
  FSorted = Value;
}

// The items keep their pointers, so the caller has to clear or replace them afterwards. No object
// may be in the list twice.
void TIDList::FreeObjects() {
  for (Integer i = 0; i < FCount; ++i) delete static_cast<TObject*>(GetObject(i));
}

Integer TIDList::Get(Integer Index) const {
  CheckIndex(Index);
  return FList[Index].FID;
}

void TIDList::Put(Integer Index, Integer ID) {
  if (FSorted) Error(SIDListSortedError);
  CheckIndex(Index);
  FList[Index].FID = ID;
}

Pointer TIDList::GetObject(Integer Index) const {
  CheckIndex(Index);
  return FList[Index].FObject;
}

// Allowed on a sorted list too, since the order depends on FID alone.
void TIDList::PutObject(Integer Index, Pointer APointer) {
  CheckIndex(Index);
  FList[Index].FObject = APointer;
}
