#include "rtl/objectpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Objects of every size class (and beyond the pooled sizes) keep their bytes
// apart while alive; freed ones are handed out again.
TEST(ObjectPool, SizesKeepTheirBytesApartAndComeBack) {
  std::vector<std::pair<void*, size_t>> live;
  for (size_t size : {1u, 8u, 16u, 17u, 100u, 1024u, 1025u, 5000u})
    for (int i = 0; i < 300; ++i) {
      void* p = PoolAllocate(size);
      std::memset(p, int(size & 0xFF), size);
      live.emplace_back(p, size);
    }
  std::set<void*> distinct;
  for (auto& [p, size] : live) {
    EXPECT_TRUE(distinct.insert(p).second);
    const auto* b = static_cast<unsigned char*>(p);
    EXPECT_EQ(b[0], size & 0xFF);
    EXPECT_EQ(b[size - 1], size & 0xFF);
  }
  for (auto& [p, size] : live) PoolFree(p, size);
  PoolFree(nullptr, 16);
}

// Classes in use at the same time share the pool's blocks a slice at a time:
// objects made interleaved, far beyond one block, each keep their own bytes.
TEST(ObjectPool, InterleavedClassesShareBlocksWithoutOverlap) {
  const size_t sizes[] = {8, 48, 104, 152, 1024};
  std::vector<std::pair<uint32_t*, size_t>> live;
  for (uint32_t i = 0; i < 12000; ++i)
    for (size_t size : sizes) {
      auto* p = static_cast<uint32_t*>(PoolAllocate(size));
      const uint32_t stamp = uint32_t(live.size());
      for (size_t w = 0; w < size / 4; ++w) p[w] = stamp;
      live.emplace_back(p, size);
    }
  size_t bad = 0;
  for (size_t k = 0; k < live.size(); ++k)
    for (size_t w = 0; w < live[k].second / 4; ++w) bad += live[k].first[w] != uint32_t(k);
  EXPECT_EQ(bad, 0u);
  for (auto& [p, size] : live) PoolFree(p, size);
}

// A thread that ends hands its free objects on; objects made on one thread may
// be freed on another.
TEST(ObjectPool, ObjectsCrossThreads) {
  std::vector<void*> made(1000);
  std::thread([&] {
    for (void*& p : made) p = PoolAllocate(48);
  }).join();
  for (void* p : made) PoolFree(p, 48);
  std::thread([] {
    for (int i = 0; i < 10000; ++i) PoolFree(PoolAllocate(48), 48);
  }).join();
  void* p = PoolAllocate(48);
  EXPECT_NE(p, nullptr);
  PoolFree(p, 48);
}

// A thread hands out a slice's objects in order and, when it ends, hands on
// what it freed and what it never handed out, each once, in the order a
// listing a page at a time gives: the later pages first (each in order), then
// what it freed (the last first), then the rest of the page it was in.
TEST(ObjectPool, AnEndingThreadHandsOnWhatItLeftInListingOrder) {
  if (!VM_OBJECT_POOL) GTEST_SKIP() << "sanitizer builds take every object from the global heap";
  constexpr size_t size = 1000;  // four to a page, in a class no other test takes
  std::vector<unsigned char*> made;
  std::thread([&] {
    for (int i = 0; i < 6; ++i) made.push_back(static_cast<unsigned char*>(PoolAllocate(size)));
    PoolFree(made[1], size);
    PoolFree(made[3], size);
  }).join();
  for (int i = 1; i < 6; ++i) ASSERT_EQ(made[size_t(i)], made[0] + i * size) << i;
  const int inSlice = int(128 * 1024 / size);
  std::vector<unsigned char*> want;
  for (int page = (inSlice - 1) / 4 * 4; page >= 8; page -= 4)
    for (int i = page; i < std::min(page + 4, inSlice); ++i) want.push_back(made[0] + i * size);
  for (int i : {3, 1, 6, 7}) want.push_back(made[0] + i * size);
  std::vector<unsigned char*> got;
  std::thread([&] {
    for (size_t i = 0; i <= want.size(); ++i) got.push_back(static_cast<unsigned char*>(PoolAllocate(size)));
  }).join();
  ASSERT_EQ(got.size(), want.size() + 1);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  // Then a new slice.
  EXPECT_TRUE(got.back() < made[0] || got.back() >= made[0] + inSlice * size);
  for (void* p : got) PoolFree(p, size);
  for (int i : {0, 2, 4, 5}) PoolFree(made[size_t(i)], size);
}

// Compact objects are named by 32-bit references that lead back to them from
// any thread; a reference to what no reference can name (a stack object) stops.
TEST(ObjectPool, CompactObjectsRoundTripTheirReferences) {
  if (!VM_OBJECT_POOL) GTEST_SKIP() << "sanitizer builds take every object from the global heap";
  EXPECT_EQ(PoolCompactRef(nullptr), 0u);
  EXPECT_EQ(PoolCompactPointer(0), nullptr);
  std::vector<std::pair<void*, size_t>> live;
  for (size_t size : {8u, 48u, 56u, 1024u})
    for (int i = 0; i < 3000; ++i) live.emplace_back(PoolAllocateCompact(size), size);
  std::thread([&] {
    for (int i = 0; i < 3000; ++i) live.emplace_back(PoolAllocateCompact(48), 48);
  }).join();
  std::set<uint32_t> refs;
  for (auto& [p, size] : live) {
    const uint32_t r = PoolCompactRef(p);
    EXPECT_NE(r, 0u);
    EXPECT_TRUE(refs.insert(r).second);
    EXPECT_EQ(PoolCompactPointer(r), p);
    std::memset(p, 0x5A, size);
  }
  int onStack = 0;
  EXPECT_DEATH(static_cast<void>(PoolCompactRef(&onStack)), "beyond the compact pool's references");
  std::thread([&] {
    for (auto& [p, size] : live) PoolFreeCompact(p, size);
  }).join();
  void* again = PoolAllocateCompact(48);
  EXPECT_EQ(PoolCompactPointer(PoolCompactRef(again)), again);
  PoolFreeCompact(again, 48);
  PoolFreeCompact(nullptr, 48);
}

// A link names a compact object by its reference, and anything else (a stack
// or heap object) through a stand-in made once per address; both read back as
// the object, in pooled builds and others.
TEST(ObjectPool, CompactLinksReachObjectsInsideAndOutside) {
  struct TNode {
    virtual ~TNode() = default;
    int Value = 0;
    static void* operator new(size_t Size) { return PoolAllocateCompact(Size); }
    static void operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }
  };
  auto* pooled = new TNode;
  pooled->Value = 1;
  TNode onStack;
  onStack.Value = 2;
  auto onHeap = std::make_unique<std::array<TNode, 300>>();  // beyond the pools' sizes
  (*onHeap)[7].Value = 3;
  TCompactLink<TNode> none, a = pooled, b = &onStack, c = &(*onHeap)[7], again = &onStack;
  EXPECT_EQ(static_cast<TNode*>(none), nullptr);
  EXPECT_EQ(static_cast<TNode*>(a), pooled);
  EXPECT_EQ(static_cast<TNode*>(b), &onStack);
  EXPECT_EQ(static_cast<TNode*>(c), &(*onHeap)[7]);
  EXPECT_EQ(static_cast<TNode*>(again), &onStack);
  EXPECT_EQ(a->Value + b->Value + c->Value, 6);
  if (VM_OBJECT_POOL) {
    EXPECT_EQ(sizeof(none), sizeof(uint32_t));
    EXPECT_EQ(PoolCompactLink(&onStack), PoolCompactLink(&onStack));
    EXPECT_EQ(PoolCompactLink(pooled), PoolCompactRef(pooled));
  }
  a = nullptr;
  EXPECT_EQ(static_cast<TNode*>(a), nullptr);
  delete pooled;
}

}  // namespace
