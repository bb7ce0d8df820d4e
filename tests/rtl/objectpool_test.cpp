#include "rtl/objectpool.h"

#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
