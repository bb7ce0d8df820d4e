#include "rtl/objectpool.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kGrain = 8;
constexpr size_t kClasses = 1024 / kGrain;  // sizes 8 .. 1024
// Blocks of 2 MB, aligned so that a system that backs all memory with huge
// pages may use one each. They are not hinted as huge: such a page's first
// fault clears all of it, and a big page's first layout spent a seventh of its
// time there, more than small pages' faults cost as the objects fill them. Every class of a pool takes its objects
// from these blocks a slice at a time, so the room a class has not used yet is
// at most a slice, not a block of its own.
constexpr size_t kHugeBlockBytes = 2 * 1024 * 1024;
constexpr size_t kSliceBytes = 128 * 1024;
static_assert(kHugeBlockBytes % kSliceBytes == 0);
// Objects are handed out of a slice in order, so a class's first slice is
// touched only as it fills (a busy class's later ones are made present whole,
// see Populate). A thread that ends lists what it left a page at a time.
constexpr size_t kCarveBytes = 4096;
// A class's first slices (2 MB) come from the C heap: room the heap freed (a
// parser's copy of the page text) then serves them; the rest come from the
// shared blocks.
constexpr size_t kHeapSlices = 16;

// Mapped apart from the C heap, so that the heap's freed room serves the heap's
// own later allocations.
void* NewBlock() {
  constexpr size_t span = 2 * kHugeBlockBytes;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(m);
  const uintptr_t aligned = (start + kHugeBlockBytes - 1) & ~uintptr_t(kHugeBlockBytes - 1);
  if (aligned > start) munmap(m, aligned - start);
  if (const uintptr_t end = start + span, used = aligned + kHugeBlockBytes; end > used)
    munmap(reinterpret_cast<void*>(used), end - used);
  return reinterpret_cast<void*>(aligned);
}

// A busy class fills the slices it takes: their pages are made present in one
// call rather than a fault each (a big page's layout faulted 45 K times).
// Slices from the C heap need not start on a page: their whole pages are.
void Populate(void* Slice) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t page = 4096;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(Slice) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(Slice) + kSliceBytes) & ~(page - 1);
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a hint: an old kernel refuses it
#else
  (void)Slice;
#endif
}

struct TFreeObject {
  TFreeObject* Next;
};

struct TShared {
  std::mutex Lock;
  std::vector<void*> Blocks;
  // The newest block: sliced up to here.
  unsigned char* BlockNext = nullptr;
  unsigned char* BlockEnd = nullptr;
  std::array<TFreeObject*, kClasses> Orphans{};
  std::array<TFreeObject*, kClasses> CompactOrphans{};
  uintptr_t CompactUsed = 0;  // the compact range: handed out up to here,
  uintptr_t CompactOpen = 0;  // opened up to here (whole blocks)
  uintptr_t CompactEnd = 0;
};

TShared& Shared() {
  static TShared* const s = new TShared;  // never freed: objects may outlive statics
  return *s;
}

// The compact range: reserved without access on first use (no memory behind
// it) between 4 and 16 GB, where nothing is mapped unless the heap has grown
// that far; opened a block at a time.
void* NewCompactSlice(TShared& S) {
  if (!S.CompactEnd) {
    constexpr uintptr_t kLow = uintptr_t(1) << 32;
    for (uintptr_t want = pool_detail::kCompactEnd - kLow; want >= (uintptr_t(256) << 20) && !S.CompactEnd; want /= 2)
      for (uintptr_t at = kLow; at + want <= pool_detail::kCompactEnd && !S.CompactEnd; at += want) {
        void* m = mmap(reinterpret_cast<void*>(at), want, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) continue;
        const uintptr_t start = reinterpret_cast<uintptr_t>(m);
        if (start + want > pool_detail::kCompactEnd) {
          munmap(m, want);  // the hint was taken elsewhere
          continue;
        }
        // Aligned as the blocks are.
        S.CompactUsed = S.CompactOpen = (start + kHugeBlockBytes - 1) & ~uintptr_t(kHugeBlockBytes - 1);
        S.CompactEnd = start + want;
      }
    if (!S.CompactEnd) throw std::bad_alloc();
  }
  if (S.CompactUsed == S.CompactOpen) {
    if (S.CompactOpen + kHugeBlockBytes > S.CompactEnd) throw std::bad_alloc();
    void* b = reinterpret_cast<void*>(S.CompactOpen);
    if (mprotect(b, kHugeBlockBytes, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
    S.CompactOpen += kHugeBlockBytes;
  }
  void* p = reinterpret_cast<void*>(S.CompactUsed);
  S.CompactUsed += kSliceBytes;
  return p;
}

// A slice of the newest block of the normal pool, under the lock.
void* NewSlice(TShared& S) {
  if (S.BlockNext == S.BlockEnd) {
    auto* b = static_cast<unsigned char*>(NewBlock());
    S.Blocks.push_back(b);
    S.BlockNext = b;
    S.BlockEnd = b + kHugeBlockBytes;
  }
  void* p = S.BlockNext;
  S.BlockNext += kSliceBytes;
  return p;
}

struct TThreadPools {
  const bool Compact;
  std::array<TFreeObject*, kClasses> Free{};
  // The part of a class's newest slice not yet listed.
  std::array<unsigned char*, kClasses> CarveNext{};
  std::array<unsigned char*, kClasses> CarveEnd{};
  std::array<unsigned char, kClasses> HeapSlices{};
  explicit TThreadPools(bool ACompact) : Compact(ACompact) {}
  std::array<TFreeObject*, kClasses>& Orphans(TShared& S) const { return Compact ? S.CompactOrphans : S.Orphans; }
  ~TThreadPools() {
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    for (size_t c = 0; c < kClasses; ++c) {
      // What the thread never handed out goes to the other threads as well, in
      // the order listing a page at a time gives: the rest of the page being
      // handed out under what was freed since, the later pages above them.
      TFreeObject* last = nullptr;
      for (TFreeObject* o = Free[c]; o; o = o->Next) last = o;
      if (CarveNext[c]) last = ListPageRest(c, (c + 1) * kGrain, last);
      while (CarveNext[c] && CarveEnd[c] - CarveNext[c] >= std::ptrdiff_t((c + 1) * kGrain)) Carve(c, (c + 1) * kGrain);
      TFreeObject* head = Free[c];
      if (!head) continue;
      if (!last)
        for (last = head; last->Next;) last = last->Next;
      last->Next = Orphans(s)[c];
      Orphans(s)[c] = head;
      Free[c] = nullptr;
    }
  }
  // An object of class C when its free list is empty and its newest slice is
  // used up: an orphan, or the first of a new slice. (Apart, so that the
  // common path keeps no frame.)
  [[gnu::noinline]] void* Fresh(size_t C) {
    Refill(C);
    if (TFreeObject* o = Free[C]) {
      Free[C] = o->Next;
      return o;
    }
    void* o = CarveNext[C];
    CarveNext[C] += (C + 1) * kGrain;
    return o;
  }
  // Lists the orphans of class C, or takes a new slice (none listed).
  void Refill(size_t C) {
    const size_t size = (C + 1) * kGrain;
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    if (Orphans(s)[C]) {
      Free[C] = Orphans(s)[C];
      Orphans(s)[C] = nullptr;
      return;
    }
    unsigned char* block;
    if (Compact) {
      block = static_cast<unsigned char*>(NewCompactSlice(s));
    } else if (HeapSlices[C] < kHeapSlices) {
      ++HeapSlices[C];
      block = static_cast<unsigned char*>(::operator new(kSliceBytes));
      s.Blocks.push_back(block);
    } else {
      block = static_cast<unsigned char*>(NewSlice(s));
    }
    if (CarveNext[C]) Populate(block);  // a class that filled a slice fills the next
    CarveNext[C] = block;
    CarveEnd[C] = block + kSliceBytes / size * size;
  }
  // Lists, below the free list whose last object is Last (nil when empty), the
  // objects from the next one to the end of the page's worth (Carve's) it lies
  // in; answers the list's new last object.
  TFreeObject* ListPageRest(size_t C, size_t Size, TFreeObject* Last) {
    const size_t perPage = std::max<size_t>(kCarveBytes / Size, 1), total = kSliceBytes / Size;
    unsigned char* const slice = CarveEnd[C] - total * Size;
    const size_t from = size_t(CarveNext[C] - slice) / Size;
    const size_t to = std::min(total, (from + perPage - 1) / perPage * perPage);
    for (size_t i = from; i < to; ++i) {
      auto* o = reinterpret_cast<TFreeObject*>(slice + i * Size);
      o->Next = nullptr;
      (Last ? Last->Next : Free[C]) = o;
      Last = o;
    }
    CarveNext[C] = slice + to * Size;
    return Last;
  }
  // Lists the objects of the next page's worth of the newest slice (at least
  // one), for a thread that ends.
  void Carve(size_t C, size_t Size) {
    unsigned char* from = CarveNext[C];
    const size_t n = std::min(std::max<size_t>(kCarveBytes / Size, 1), size_t(CarveEnd[C] - from) / Size);
    for (size_t i = n; i-- > 0;) {
      auto* o = reinterpret_cast<TFreeObject*>(from + i * Size);
      o->Next = Free[C];
      Free[C] = o;
    }
    CarveNext[C] = from + n * Size;
  }
};

thread_local TThreadPools tPools(false);
thread_local TThreadPools tCompactPools(true);

// Objects of no pooled size (and every object in sanitizer builds) go to the
// global operator new.
void* Allocate(TThreadPools& P, size_t Size) {
  if (!VM_OBJECT_POOL || Size == 0 || Size > kClasses * kGrain) return ::operator new(Size);
  const size_t c = (Size - 1) / kGrain;
  if (TFreeObject* o = P.Free[c]) {
    // The link is read out of the object freed last; a list a teardown left
    // lies all over memory, so the next one is fetched ahead of its turn.
    P.Free[c] = o->Next;
    __builtin_prefetch(o->Next, 1);
    return o;
  }
  // The next object of the newest slice, handed out as it lies: listing them
  // first wrote a link into each that its allocation read back, a miss apiece
  // once the link had left the cache. (The order is a listing's.)
  const std::ptrdiff_t size = std::ptrdiff_t(c + 1) * std::ptrdiff_t(kGrain);
  if (unsigned char* n = P.CarveNext[c]; n && P.CarveEnd[c] - n >= size) {
    P.CarveNext[c] = n + size;
    return n;
  }
  return P.Fresh(c);
}

void Free(TThreadPools& P, void* Object, size_t Size) {
  if (!Object) return;
  if (!VM_OBJECT_POOL || Size == 0 || Size > kClasses * kGrain) {
    ::operator delete(Object);
    return;
  }
  const size_t c = (Size - 1) / kGrain;
  auto* o = static_cast<TFreeObject*>(Object);
  o->Next = P.Free[c];
  P.Free[c] = o;
}

}  // namespace

namespace pool_detail {
void CompactMisuse(const void* P) {
  std::fprintf(stderr, "object pool: %p lies beyond the compact pool's references\n", P);
  std::abort();
}
}  // namespace pool_detail

namespace pool_detail {
uint32_t StandInLink(const void* P) {
  // The stand-ins, by the address they stand for: an address used again (a
  // document on the stack) finds its own.
  struct TStandIns {
    std::mutex Lock;
    std::unordered_map<const void*, uint32_t> Refs;
  };
  static auto* standIns = new TStandIns;
  std::lock_guard<std::mutex> g(standIns->Lock);
  uint32_t& r = standIns->Refs[P];
  if (!r) {
    auto* s = static_cast<const void**>(PoolAllocateCompact(sizeof(void*)));
    *s = P;
    r = PoolCompactRef(s) | kStandInBit;
  }
  return r;
}
}  // namespace pool_detail

void* PoolAllocate(size_t Size) { return Allocate(tPools, Size); }
void PoolFree(void* P, size_t Size) noexcept { Free(tPools, P, Size); }
void* PoolAllocateCompact(size_t Size) { return Allocate(tCompactPools, Size); }
void PoolFreeCompact(void* P, size_t Size) noexcept { Free(tCompactPools, P, Size); }
