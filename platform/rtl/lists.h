// The pointer list (TList) and the enumerations that the lists of the code base
// share.
#pragma once

#include <functional>

#include "rtl/sysutils.h"

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };
// What a sorted list does with an item equal to one it holds.
enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// Error texts of the lists (formatted with the offending index or count).
inline constexpr StringView SListIndexError = u"List index out of bounds (%d)";
inline constexpr StringView SListCapacityError = u"List capacity out of bounds (%d)";
inline constexpr StringView SListCountError = u"List count out of bounds (%d)";

// An event handler: the object that raised the event is the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Compare function of TList::Sort: negative, zero or positive.
using TListSortCompare = int (*)(Pointer Item1, Pointer Item2);

// The growth step shared by the lists of the code base: a quarter above 64
// slots, 16 from 9 to 64, 4 up to 8.
inline Integer ListGrowDelta(Integer Capacity) {
  return Capacity > 64 ? Capacity / 4 : Capacity > 8 ? 16 : 4;
}

// A growable array of untyped pointers. Derived lists override Notify to act on
// items that join or leave the list (an owning list frees deleted items).
//
// Notify is called for non-nil items only: lnAdded by Add, Insert and the indexed
// setter; lnDeleted by Delete, Remove, Clear, shrinking Count and for the item the
// indexed setter replaces; lnExtracted by Extract. A C++ base destructor cannot reach
// an override, so a derived list that needs deletion notices on destruction calls
// Clear in its own destructor.
class TList : public TObject {
  VM_CLASS(TList, TObject)
 public:
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;

  Integer Add(Pointer Item);
  void Insert(Integer Index, Pointer Item);
  void Delete(Integer Index);
  // Deletes the first occurrence; returns its former index or -1.
  Integer Remove(Pointer Item);
  // Takes the first occurrence out without deleting it; nil when absent.
  Pointer Extract(Pointer Item);
  Integer IndexOf(Pointer Item) const;
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  void Sort(TListSortCompare Compare);
  void Sort(const std::function<int(Pointer, Pointer)>& Compare);
  // Deletes every nil item.
  void Pack();
  virtual void Clear();
  Pointer First() { return Items(0); }
  Pointer Last() { return Items(FCount - 1); }
  // Grows the capacity when the list is full.
  TList* Expand();

  Integer Count() const { return FCount; }
  // Growing the count appends nil items; shrinking it deletes the items beyond.
  void SetCount(Integer NewCount);
  Integer Capacity() const { return FCapacity; }
  void SetCapacity(Integer NewCapacity);
  Pointer Items(Integer Index) const;
  void SetItems(Integer Index, Pointer Item);
  // Direct access to the item array (Count items).
  Pointer* List() const { return FList; }
  // Appends Item when the list has room for it, without notifying (for a list
  // that makes its notification itself); -1 when the list is full.
  Integer AppendIfRoom(Pointer Item) {
    if (FCount == FCapacity) return -1;
    FList[FCount] = Item;
    return FCount++;
  }

  // for-in over the items.
  Pointer* begin() const { return FList; }
  Pointer* end() const { return FList + FCount; }

  // Raises EListError with the message formatted with Data.
  virtual void Error(StringView Msg, NativeInt Data) const;

 protected:
  virtual void Grow();
  virtual void Notify(Pointer Ptr, TListNotification Action);

 private:
  [[noreturn]] void Fail(StringView Msg, NativeInt Data) const;

  Pointer* FList = nullptr;
  Integer FCount = 0;
  Integer FCapacity = 0;
};

namespace rtl_detail {
// The run-time's quicksort (middle pivot, two-pointer partition) over the index
// range [L, R], guarded against compare functions that are not consistent. It keeps
// the recursion on the smaller part and falls back to a heap sort on degenerate
// inputs, so it never goes quadratic nor deep. `Compare(i, j)` compares the items at
// two indexes, `Exchange(i, j)` swaps them.
void QuickSortIndexes(Integer L, Integer R, const std::function<int(Integer, Integer)>& Compare,
                      const std::function<void(Integer, Integer)>& Exchange);
}  // namespace rtl_detail
