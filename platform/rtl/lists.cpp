/*
 * Keeps untyped pointers in one malloc'd block with a count and a capacity, and sorts by index.
 * Add, Insert and a growing count get their room through SetCapacity, which resizes the block.
 * Remove, Extract and a shrinking count take non-nil items out through Delete. Notices go out
 * after the array and the count are updated, so an override sees the list in its new state. The
 * sort at the end knows nothing of lists and reaches items through two callbacks that take
 * indexes.
 */
#include "rtl/lists.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

VM_IMPLEMENT_CLASS(TList)

TList::~TList() {
  // Notices from here reach this class's Notify only (see the header).
  FCount = 0;
  std::free(FList);
}

void TList::Error(StringView Msg, NativeInt Data) const {
  throw EListError(Msg, {static_cast<Int64>(Data)});
}

void TList::Fail(StringView Msg, NativeInt Data) const {
  Error(Msg, Data);
  // An override of Error that returns must not let the operation go on.
  throw EListError(Msg, {static_cast<Int64>(Data)});
}

namespace {

// Lists of millions of items (a long text's runs) fill fresh memory page by page;
// letting the kernel back them with huge pages takes most of those faults away.
void AdviseHugePages(void* P, size_t Bytes) {
#ifdef MADV_HUGEPAGE
  constexpr size_t kHuge = 2 * 1024 * 1024;
  if (Bytes < 2 * kHuge) return;
  // Rounds the start up and the end down, so the advice covers whole huge pages inside the block
  // and no neighbouring memory. A 5 MB block starting 1 MB past a boundary gets the 4 MB from 2 MB
  // to 6 MB. The result of madvise is ignored, as a refusal costs speed and nothing else.
  const auto first = (reinterpret_cast<uintptr_t>(P) + kHuge - 1) & ~uintptr_t(kHuge - 1);
  const auto last = (reinterpret_cast<uintptr_t>(P) + Bytes) & ~uintptr_t(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

// From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: the step is chosen by the capacity
// before growing.
void TList::Grow() { SetCapacity(FCapacity + ListGrowDelta(FCapacity)); }

void TList::Notify(Pointer Ptr, TListNotification Action) {}

void TList::SetCapacity(Integer NewCapacity) {
  if (NewCapacity < FCount || NewCapacity > (1 << 28)) Fail(SListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    const size_t bytes = sizeof(Pointer) * size_t(NewCapacity);
    // On failure realloc leaves the old block in place; taking its result in a local first keeps
    // FList and FCapacity valid when the exception leaves.
    auto* p = static_cast<Pointer*>(std::realloc(FList, bytes));
    if (!p) throw EOutOfMemory();
    FList = p;
    AdviseHugePages(p, bytes);
  }
  FCapacity = NewCapacity;
}

void TList::SetCount(Integer NewCount) {
  if (NewCount < 0 || NewCount > (1 << 28)) Fail(SListCountError, NewCount);
  // Grows to exactly NewCount, without the spare room Grow would add.
  if (NewCount > FCapacity) SetCapacity(NewCount);
  if (NewCount > FCount) {
    std::memset(FList + FCount, 0, sizeof(Pointer) * size_t(NewCount - FCount));
    FCount = NewCount;
  } else {
    // Nil items leave without a notice, so a run of them at the end goes at once.
    while (FCount > NewCount && !FList[FCount - 1]) --FCount;
    // From the end backwards, so each Delete has nothing to shift. The capacity stays as it was.
    for (Integer i = FCount - 1; i >= NewCount; --i) Delete(i);
  }
}

Pointer TList::Items(Integer Index) const {
  if (Index < 0 || Index >= FCount) Fail(SListIndexError, Index);
  return FList[Index];
}

void TList::SetItems(Integer Index, Pointer Item) {
  if (Index < 0 || Index >= FCount) Fail(SListIndexError, Index);
  Pointer old = FList[Index];
  // Storing the same pointer again sends no notices; otherwise an owning list would free the item
  // it still holds.
  if (old == Item) return;
  FList[Index] = Item;
  if (old) Notify(old, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

Integer TList::Add(Pointer Item) {
  const Integer result = FCount;
  if (result == FCapacity) Grow();
  FList[result] = Item;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
  return result;
}

void TList::Insert(Integer Index, Pointer Item) {
  // Index may equal FCount, which appends.
  if (Index < 0 || Index > FCount) Fail(SListIndexError, Index);
  if (FCount == FCapacity) Grow();
  if (Index < FCount) std::memmove(FList + Index + 1, FList + Index, sizeof(Pointer) * size_t(FCount - Index));
  FList[Index] = Item;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
}

void TList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) Fail(SListIndexError, Index);
  Pointer temp = FList[Index];
  --FCount;
  if (Index < FCount) std::memmove(FList + Index, FList + Index + 1, sizeof(Pointer) * size_t(FCount - Index));
  if (temp) Notify(temp, lnDeleted);
}

Integer TList::Remove(Pointer Item) {
  const Integer i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

Pointer TList::Extract(Pointer Item) {
  const Integer i = IndexOf(Item);
  if (i < 0) return nullptr;
  // Emptying the slot first makes Delete see nil and skip lnDeleted, so an owning list does not
  // free the item handed back to the caller.
  FList[i] = nullptr;
  Delete(i);
  if (Item) Notify(Item, lnExtracted);
  return Item;
}

Integer TList::IndexOf(Pointer Item) const {
  for (Integer i = 0; i < FCount; ++i)
    if (FList[i] == Item) return i;
  return -1;
}

void TList::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= FCount) Fail(SListIndexError, Index1);
  if (Index2 < 0 || Index2 >= FCount) Fail(SListIndexError, Index2);
  std::swap(FList[Index1], FList[Index2]);
}

// NewIndex is the item's final position: with A B C D, Move(0, 2) shifts B and C down and gives B
// C A D. No notices are sent.
void TList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= FCount) Fail(SListIndexError, CurIndex);
  if (NewIndex < 0 || NewIndex >= FCount) Fail(SListIndexError, NewIndex);
  Pointer item = FList[CurIndex];
  if (CurIndex < NewIndex)
    std::memmove(FList + CurIndex, FList + CurIndex + 1, sizeof(Pointer) * size_t(NewIndex - CurIndex));
  else
    std::memmove(FList + NewIndex + 1, FList + NewIndex, sizeof(Pointer) * size_t(CurIndex - NewIndex));
  FList[NewIndex] = item;
}

// Keeps the order of the remaining items: A nil B nil becomes A B with a count of 2. The capacity
// is unchanged.
void TList::Pack() {
  Integer j = 0;
  for (Integer i = 0; i < FCount; ++i)
    if (FList[i]) FList[j++] = FList[i];
  FCount = j;
}

void TList::Clear() {
  // The count must go first: SetCapacity refuses a capacity below FCount, and the deletion notices
  // are sent here.
  SetCount(0);
  SetCapacity(0);
}

TList* TList::Expand() {
  if (FCount == FCapacity) Grow();
  return this;
}

void TList::Sort(TListSortCompare Compare) {
  if (Compare) Sort(std::function<int(Pointer, Pointer)>(Compare));
}

// Items trade places without notices, and equal items may end up in a different order.
void TList::Sort(const std::function<int(Pointer, Pointer)>& Compare) {
  if (FCount < 2) return;
  rtl_detail::QuickSortIndexes(
      0, FCount - 1, [&](Integer a, Integer b) { return Compare(FList[a], FList[b]); },
      [&](Integer a, Integer b) { std::swap(FList[a], FList[b]); });
}

// ---- Sorting -------------------------------------------------------------------

namespace rtl_detail {
namespace {

using CompareFn = std::function<int(Integer, Integer)>;
using ExchangeFn = std::function<void(Integer, Integer)>;

// Moves the item at root down until neither child is larger. root and n count from base, so a heap
// can sit anywhere in the index range.
void SiftDown(Integer base, Integer root, Integer n, const CompareFn& cmp, const ExchangeFn& exch) {
  for (;;) {
    Integer child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && cmp(base + child, base + child + 1) < 0) ++child;
    if (cmp(base + root, base + child) >= 0) return;
    exch(base + root, base + child);
    root = child;
  }
}

void HeapSort(Integer L, Integer R, const CompareFn& cmp, const ExchangeFn& exch) {
  const Integer n = R - L + 1;
  // Starts at the last item that has a child; with 5 items that is index 1, then 0.
  for (Integer i = n / 2 - 1; i >= 0; --i) SiftDown(L, i, n, cmp, exch);
  for (Integer end = n - 1; end > 0; --end) {
    exch(L, L + end);
    SiftDown(L, 0, end, cmp, exch);
  }
}

void QuickSort(Integer L, Integer R, int depth, const CompareFn& cmp, const ExchangeFn& exch) {
  while (L < R) {
    if (depth-- <= 0) {
      HeapSort(L, R, cmp, exch);
      return;
    }
    // P is the pivot's index, not its value, because the callbacks take indexes. When an exchange
    // moves the pivot, P must follow it, or later compares would use another item.
    Integer I = L, J = R, P = L + (R - L) / 2;
    do {
      while (I < R && cmp(I, P) < 0) ++I;
      while (J > L && cmp(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) {
          exch(I, J);
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    // The two parts are independent: recurse into the smaller, loop on the larger.
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J, depth, cmp, exch);
      L = I;
    } else {
      if (I < R) QuickSort(I, R, depth, cmp, exch);
      R = J;
    }
  }
}

}  // namespace

void QuickSortIndexes(Integer L, Integer R, const CompareFn& Compare, const ExchangeFn& Exchange) {
  if (R <= L) return;
  int depth = 4;
  // Two levels for each halving, plus 4: 1000 items halve 9 times, giving 22. Every partition
  // along a chain of calls and loop passes uses one up; at zero, the range left goes to HeapSort.
  for (Integer n = R - L + 1; n > 1; n >>= 1) depth += 2;
  QuickSort(L, R, depth, Compare, Exchange);
}

}  // namespace rtl_detail
