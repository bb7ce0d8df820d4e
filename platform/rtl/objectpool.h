// Free lists for objects that are made and freed by the hundred thousand (text
// runs, line blocks, the elements of a document): through malloc their making
// costs several times the work done with them. Sizes are rounded up to 8 bytes
// (objects are 8-byte aligned: no pooled class needs more, and a 16-byte grain
// cost a big page's text nodes and line blocks megabytes of padding); each size
// up to 1024 bytes has a free list per thread, filled from a slice of 128 KB at a
// time and handed out in order. A class's first slices come from the C heap
// (room the heap freed, a parser's copy of a page, serves them); the rest are
// slices of 2 MB blocks that all classes share, mapped apart from the C heap. A
// class's unused room is then at most its last slice, not a block of its own.
// Blocks are never given back: they stay listed process-wide, and a finished
// thread hands its free objects to shared lists that the next refill takes.
// Larger objects, and every object in sanitizer builds (so that freed ones stay
// poisoned), go to the global operator new.
//
// A class uses them through its own operators:
//   static void* operator new(size_t Size) { return PoolAllocate(Size); }
//   static void operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }
// (with a virtual destructor the size deleted is the object's own).
#pragma once

#include <cstddef>
#include <cstdint>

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

void* PoolAllocate(size_t Size);
void PoolFree(void* P, size_t Size) noexcept;

// The compact pool: objects that link to each other by the million (line
// blocks, nodes) lie in one range reserved below 16 GB, so that a 32-bit
// reference (the address over 8, its top bit clear) names any of them and reads
// back with a shift. Pooled builds only; a reference to what lies above (a
// stack object) aborts.
void* PoolAllocateCompact(size_t Size);
void PoolFreeCompact(void* P, size_t Size) noexcept;

namespace pool_detail {
inline constexpr uintptr_t kCompactEnd = uintptr_t(1) << 34;
[[noreturn]] void CompactMisuse(const void* P);
}  // namespace pool_detail

// 0 for nil.
inline uint32_t PoolCompactRef(const void* P) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(P);
  if (a >= pool_detail::kCompactEnd) [[unlikely]]
    pool_detail::CompactMisuse(P);
  return uint32_t(a >> 3);
}
inline void* PoolCompactPointer(uint32_t R) { return reinterpret_cast<void*>(uintptr_t(R) << 3); }

// A link of 32 bits to an object where objects of its class come from the
// compact pool (a page holds them by the hundred thousand). With AStandIns one
// outside the compact range (a document, too big for the pools, or one on the
// stack) is reached through a stand-in record there, made once per address and
// kept for the process; without, the class's objects must all be pooled (the
// link then reads no word of the object). Pooled builds only; a pointer
// otherwise. Reads and assigns as a pointer.
namespace pool_detail {
// A link with this bit names a stand-in: a record of the compact pool that
// holds the object's address.
inline constexpr uint32_t kStandInBit = uint32_t(1) << 31;
uint32_t StandInLink(const void* P);
}  // namespace pool_detail
inline uint32_t PoolCompactLink(const void* P) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(P);
  return a < pool_detail::kCompactEnd ? uint32_t(a >> 3) : pool_detail::StandInLink(P);
}
inline void* PoolCompactLinked(uint32_t R) {
  if (R & pool_detail::kStandInBit) [[unlikely]]
    return *static_cast<void* const*>(PoolCompactPointer(R & ~pool_detail::kStandInBit));
  return PoolCompactPointer(R);
}

template <class T, bool AStandIns = true>
class TCompactLink {
 public:
  TCompactLink() = default;
  TCompactLink(T* P) : FRef(Encode(P)) {}
  TCompactLink& operator=(T* P) {
    FRef = Encode(P);
    return *this;
  }
  operator T*() const { return Decode(FRef); }
  // Tests the link without reading it back.
  explicit operator bool() const { return FRef != 0; }
  T* operator->() const { return Decode(FRef); }
  template <class U>
  explicit operator U*() const {
    return static_cast<U*>(Decode(FRef));
  }

 private:
#if VM_OBJECT_POOL
  static uint32_t Encode(const T* P) { return AStandIns ? PoolCompactLink(P) : PoolCompactRef(P); }
  static T* Decode(uint32_t R) { return static_cast<T*>(AStandIns ? PoolCompactLinked(R) : PoolCompactPointer(R)); }
  uint32_t FRef = 0;
#else
  static T* Encode(T* P) { return P; }
  static T* Decode(T* P) { return P; }
  T* FRef = nullptr;
#endif
};
