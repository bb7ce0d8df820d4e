#include "rtl/objectpool.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr size_t kGrain = 8;
constexpr size_t kClasses = 1024 / kGrain;  // sizes 8 .. 1024
constexpr size_t kBlockBytes = 64 * 1024;
// A class in heavy use gets blocks twice as large at each refill up to this, which
// the kernel may back with one huge page: a long text's millions of runs then
// take a few hundred page faults where they took tens of thousands.
constexpr size_t kHugeBlockBytes = 2 * 1024 * 1024;

void* NewBlock(size_t Bytes) {
  if (Bytes < kHugeBlockBytes) return ::operator new(Bytes);
  // Mapped apart from the C heap: the heap's freed room (a parser's copies of
  // the page text) then serves the heap's own later blocks.
  const size_t span = Bytes + kHugeBlockBytes;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(m);
  const uintptr_t aligned = (start + kHugeBlockBytes - 1) & ~uintptr_t(kHugeBlockBytes - 1);
  if (aligned > start) munmap(m, aligned - start);
  if (const uintptr_t end = start + span, used = aligned + Bytes; end > used) munmap(reinterpret_cast<void*>(used), end - used);
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(p, Bytes, MADV_HUGEPAGE);  // a hint; refusal changes nothing
#endif
  return p;
}

struct TFreeObject {
  TFreeObject* Next;
};

struct TShared {
  std::mutex Lock;
  std::vector<void*> Blocks;
  std::array<TFreeObject*, kClasses> Orphans{};
  std::array<TFreeObject*, kClasses> CompactOrphans{};
  uintptr_t CompactUsed = 0;  // the compact range: handed out up to here
  uintptr_t CompactEnd = 0;
};

TShared& Shared() {
  static TShared* const s = new TShared;  // never freed: objects may outlive statics
  return *s;
}

// The compact range: reserved without access on first use (no memory behind
// it) between 4 and 32 GB, where nothing is mapped unless the heap has grown
// that far; opened a block at a time.
void* NewCompactBlock(TShared& S, size_t Bytes) {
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
        // Aligned so that the large blocks may be huge pages.
        S.CompactUsed = (start + kHugeBlockBytes - 1) & ~uintptr_t(kHugeBlockBytes - 1);
        S.CompactEnd = start + want;
      }
    if (!S.CompactEnd) throw std::bad_alloc();
  }
  uintptr_t at = S.CompactUsed;
  if (Bytes >= kHugeBlockBytes) at = (at + kHugeBlockBytes - 1) & ~uintptr_t(kHugeBlockBytes - 1);
  if (at + Bytes > S.CompactEnd) throw std::bad_alloc();
  void* p = reinterpret_cast<void*>(at);
  if (mprotect(p, Bytes, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (Bytes >= kHugeBlockBytes) madvise(p, Bytes, MADV_HUGEPAGE);
#endif
  S.CompactUsed = at + Bytes;
  return p;
}

struct TThreadPools {
  const bool Compact;
  std::array<TFreeObject*, kClasses> Free{};
  std::array<unsigned char, kClasses> Refills{};
  explicit TThreadPools(bool ACompact) : Compact(ACompact) {}
  std::array<TFreeObject*, kClasses>& Orphans(TShared& S) const { return Compact ? S.CompactOrphans : S.Orphans; }
  ~TThreadPools() {
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    for (size_t c = 0; c < kClasses; ++c) {
      TFreeObject* head = Free[c];
      if (!head) continue;
      TFreeObject* last = head;
      while (last->Next) last = last->Next;
      last->Next = Orphans(s)[c];
      Orphans(s)[c] = head;
      Free[c] = nullptr;
    }
  }
  void Refill(size_t C) {
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    if (Orphans(s)[C]) {
      Free[C] = Orphans(s)[C];
      Orphans(s)[C] = nullptr;
      return;
    }
    const size_t size = (C + 1) * kGrain;
    const size_t bytes = std::min(kBlockBytes << std::min<size_t>(Refills[C], 5), kHugeBlockBytes);
    if (Refills[C] < 255) ++Refills[C];
    unsigned char* block;
    if (Compact) {
      block = static_cast<unsigned char*>(NewCompactBlock(s, bytes));
    } else {
      block = static_cast<unsigned char*>(NewBlock(bytes));
      s.Blocks.push_back(block);
    }
    for (size_t i = bytes / size; i-- > 0;) {
      auto* o = reinterpret_cast<TFreeObject*>(block + i * size);
      o->Next = Free[C];
      Free[C] = o;
    }
  }
};

thread_local TThreadPools tPools(false);
thread_local TThreadPools tCompactPools(true);

// Objects of no pooled size (and every object in sanitizer builds) go to the
// global operator new.
void* Allocate(TThreadPools& P, size_t Size) {
  if (!VM_OBJECT_POOL || Size == 0 || Size > kClasses * kGrain) return ::operator new(Size);
  const size_t c = (Size - 1) / kGrain;
  if (!P.Free[c]) P.Refill(c);
  TFreeObject* o = P.Free[c];
  P.Free[c] = o->Next;
  return o;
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

void* PoolAllocate(size_t Size) { return Allocate(tPools, Size); }
void PoolFree(void* P, size_t Size) noexcept { Free(tPools, P, Size); }
void* PoolAllocateCompact(size_t Size) { return Allocate(tCompactPools, Size); }
void PoolFreeCompact(void* P, size_t Size) noexcept { Free(tCompactPools, P, Size); }
