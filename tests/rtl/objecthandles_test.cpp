// The live-object table: handles stay equal per object, die with it, and no
// number that is not a live handle reaches an object.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "rtl/objecthandles.h"
#include "rtl/object.h"

TEST(ObjectHandles, OneHandlePerLiveObjectAndNilAfterFree) {
  EXPECT_EQ(ObjectToHandle(nullptr), 0);
  EXPECT_EQ(HandleToObject(0), nullptr);
  const Integer before = LiveHandleCount();
  auto* a = new TObject;
  auto* b = new TObject;
  const Int64 ha = ObjectToHandle(a), hb = ObjectToHandle(b);
  EXPECT_GT(ha, 0);
  EXPECT_EQ(ObjectToHandle(a), ha);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(HandleToObject(ha), a);
  EXPECT_EQ(LiveHandleCount(), before + 2);
  delete a;
  EXPECT_EQ(HandleToObject(ha), nullptr);
  EXPECT_EQ(LiveHandleCount(), before + 1);
  // The freed slot is reused, under a new generation: the old handle stays dead.
  auto* c = new TObject;
  const Int64 hc = ObjectToHandle(c);
  EXPECT_NE(hc, ha);
  EXPECT_EQ(HandleToObject(ha), nullptr);
  EXPECT_EQ(HandleToObject(hc), c);
  // Addresses, their neighbours and other numbers are no handles.
  for (Int64 n : {Int64(reinterpret_cast<intptr_t>(b)), Int64(reinterpret_cast<intptr_t>(c)), hb + 1,
                  hb ^ (Int64(1) << 62), Int64(-1), INT64_MIN, INT64_MAX, Int64(1) << 62})
    EXPECT_EQ(HandleToObject(n), nullptr) << n;
  delete b;
  delete c;
  EXPECT_EQ(LiveHandleCount(), before);
}

TEST(ObjectHandles, ThreadsMakeAndFreeHandlesSafely) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        auto* o = new TObject;
        const Int64 h = ObjectToHandle(o);
        if (HandleToObject(h) != o) std::abort();
        delete o;
        if (HandleToObject(h) != nullptr) std::abort();
      }
    });
  for (auto& th : threads) th.join();
}

TEST(ObjectHandles, RepeatedLookupsSeeAFreeingOnAnotherThread) {
  auto* o = new TObject;
  auto* other = new TObject;
  const Int64 h = ObjectToHandle(o), hOther = ObjectToHandle(other);
  EXPECT_EQ(HandleToObject(h), o);
  EXPECT_EQ(HandleToObject(h), o);
  std::thread([o] { delete o; }).join();
  EXPECT_EQ(HandleToObject(h), nullptr);
  EXPECT_EQ(HandleToObject(hOther), other);
  // An object freed on this thread right after its lookup.
  delete other;
  EXPECT_EQ(HandleToObject(hOther), nullptr);
  // The slot's next object under a new handle; the old one stays dead.
  auto* next = new TObject;
  const Int64 hNext = ObjectToHandle(next);
  EXPECT_EQ(HandleToObject(hNext), next);
  EXPECT_EQ(HandleToObject(h), nullptr);
  EXPECT_EQ(HandleToObject(hOther), nullptr);
  delete next;
}
