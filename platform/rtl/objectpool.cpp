#include "rtl/objectpool.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VM_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_OBJECT_POOL 0
#endif
#endif
#ifndef VM_OBJECT_POOL
#define VM_OBJECT_POOL 1
#endif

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
};

TShared& Shared() {
  static TShared* const s = new TShared;  // never freed: objects may outlive statics
  return *s;
}

struct TThreadPools {
  std::array<TFreeObject*, kClasses> Free{};
  std::array<unsigned char, kClasses> Refills{};
  ~TThreadPools() {
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    for (size_t c = 0; c < kClasses; ++c) {
      TFreeObject* head = Free[c];
      if (!head) continue;
      TFreeObject* last = head;
      while (last->Next) last = last->Next;
      last->Next = s.Orphans[c];
      s.Orphans[c] = head;
      Free[c] = nullptr;
    }
  }
  void Refill(size_t C) {
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    if (s.Orphans[C]) {
      Free[C] = s.Orphans[C];
      s.Orphans[C] = nullptr;
      return;
    }
    const size_t size = (C + 1) * kGrain;
    const size_t bytes = std::min(kBlockBytes << std::min<size_t>(Refills[C], 5), kHugeBlockBytes);
    if (Refills[C] < 255) ++Refills[C];
    auto* block = static_cast<unsigned char*>(NewBlock(bytes));
    s.Blocks.push_back(block);
    for (size_t i = bytes / size; i-- > 0;) {
      auto* o = reinterpret_cast<TFreeObject*>(block + i * size);
      o->Next = Free[C];
      Free[C] = o;
    }
  }
};

thread_local TThreadPools tPools;

}  // namespace

void* PoolAllocate(size_t Size) {
  if (!VM_OBJECT_POOL || Size == 0 || Size > kClasses * kGrain) return ::operator new(Size);
  const size_t c = (Size - 1) / kGrain;
  TThreadPools& p = tPools;
  if (!p.Free[c]) p.Refill(c);
  TFreeObject* o = p.Free[c];
  p.Free[c] = o->Next;
  return o;
}

void PoolFree(void* P, size_t Size) noexcept {
  if (!P) return;
  if (!VM_OBJECT_POOL || Size == 0 || Size > kClasses * kGrain) {
    ::operator delete(P);
    return;
  }
  const size_t c = (Size - 1) / kGrain;
  TThreadPools& p = tPools;
  auto* o = static_cast<TFreeObject*>(P);
  o->Next = p.Free[c];
  p.Free[c] = o;
}
