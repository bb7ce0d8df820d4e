#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtl/interned.h"

namespace {

// A value that counts how many of its copies are alive.
std::atomic<int> gInternKeys{0};

struct TInternKey {
  int Key = 0;
  explicit TInternKey(int AKey) : Key(AKey) { ++gInternKeys; }
  TInternKey(const TInternKey& O) : Key(O.Key) { ++gInternKeys; }
  ~TInternKey() { --gInternKeys; }
  bool operator==(const TInternKey& O) const { return Key == O.Key; }
};

struct TInternKeyHash {
  size_t operator()(const TInternKey& C) const { return size_t(C.Key); }
};

// Equal values share one object; a value its holders dropped goes with a later
// sweep of the table, one still held survives every sweep.
TEST(Interned, SharesEqualValuesAndSweepsDroppedOnes) {
  const int before = gInternKeys;
  TSharedConst<TInternKey> kept = Interned<TInternKey, TInternKeyHash>(TInternKey(-1));
  {
    TSharedConst<TInternKey> a = Interned<TInternKey, TInternKeyHash>(TInternKey(-2));
    TSharedConst<TInternKey> b = Interned<TInternKey, TInternKeyHash>(TInternKey(-2));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), kept.get());
    EXPECT_FALSE(a.Unique());
  }
  // Passing values, dropped at once, make the table sweep again and again.
  for (int i = 0; i < 5000; ++i) static_cast<void>(Interned<TInternKey, TInternKeyHash>(TInternKey(i)));
  EXPECT_EQ(kept->Key, -1);
  const TSharedConst<TInternKey> again = Interned<TInternKey, TInternKeyHash>(TInternKey(-1));
  EXPECT_EQ(again.get(), kept.get());
  // The table keeps at most about as many as it held at its last sweep (each
  // entry holds its key and its value), not the 5000 that passed.
  EXPECT_LT(gInternKeys - before, 400);
}

// Copies go to other threads and are dropped there while the interning thread
// goes on interning and sweeping: every value is freed once, none early.
TEST(Interned, CopiesDroppedOnOtherThreads) {
  const int before = gInternKeys;
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      std::vector<TSharedConst<TInternKey>> mine;
      for (int i = 0; i < 200; ++i) mine.push_back(Interned<TInternKey, TInternKeyHash>(TInternKey(10000 + i % 50)));
      threads.emplace_back([held = std::move(mine)]() mutable {
        for (const TSharedConst<TInternKey>& h : held) EXPECT_EQ(h->Key / 50, 200);
        held.clear();
      });
      for (int i = 0; i < 300; ++i) static_cast<void>(Interned<TInternKey, TInternKeyHash>(TInternKey(20000 + t * 300 + i)));
    }
    for (std::thread& t : threads) t.join();
  }
  for (int i = 0; i < 2000; ++i) static_cast<void>(Interned<TInternKey, TInternKeyHash>(TInternKey(30000 + i)));
  EXPECT_LT(gInternKeys - before, 400);
}

// A value with a part derived from it that equality and the hash skip.
struct TDerivedKey {
  int Key = 0;
  int Derived = 0;
  bool operator==(const TDerivedKey& O) const { return Key == O.Key; }
};

struct TDerivedKeyHash {
  size_t operator()(const TDerivedKey& C) const { return size_t(C.Key); }
};

// The finishing step runs once, on the value that goes into the table: an equal
// value asked for later (with the hook or without) gets that finished object.
TEST(Interned, FinishesOnlyANewValue) {
  int finished = 0;
  const auto finish = [&finished](TDerivedKey& V) {
    ++finished;
    V.Derived = V.Key * 2;
  };
  const TSharedConst<TDerivedKey> a = Interned<TDerivedKey, TDerivedKeyHash>(TDerivedKey{21, -1}, finish);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(a->Derived, 42);
  const TSharedConst<TDerivedKey> b = Interned<TDerivedKey, TDerivedKeyHash>(TDerivedKey{21, -1}, finish);
  const TSharedConst<TDerivedKey> c = Interned<TDerivedKey, TDerivedKeyHash>(TDerivedKey{21, -1});
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(b.get(), a.get());
  EXPECT_EQ(c.get(), a.get());
  EXPECT_EQ(c->Derived, 42);
  static_cast<void>(Interned<TDerivedKey, TDerivedKeyHash>(TDerivedKey{22, -1}, finish));
  EXPECT_EQ(finished, 2);
}

}  // namespace
