#include "rtl/objectpool.h"

#include <array>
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

constexpr size_t kGrain = 16;
constexpr size_t kClasses = 1024 / kGrain;  // sizes 16 .. 1024
constexpr size_t kBlockBytes = 64 * 1024;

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
    auto* block = static_cast<unsigned char*>(::operator new(kBlockBytes));
    s.Blocks.push_back(block);
    for (size_t i = kBlockBytes / size; i-- > 0;) {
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
