/*
 * Pins down how TList notifies, checks indexes, grows, reorders and sorts. Two helper lists
 * override Notify, the hook through which a list reports items coming and going: one logs the
 * calls for comparison, the other turns a deletion into a delete of the item. The growth and sort
 * tests store small integers cast to Pointer, which are compared by value and never dereferenced.
 * Table rows hold the cases as lambdas: in the notification test each row works on the list the
 * row before it left, while the index test builds a new list per row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "rtl/lists.h"

namespace {

// Records every notice the list sends.
class TLoggingList : public TList {
 public:
  std::vector<std::pair<Pointer, TListNotification>> log;

 protected:
  void Notify(Pointer Ptr, TListNotification Action) override { log.emplace_back(Ptr, Action); }
};

// An owning list as the core library builds one: frees what is deleted.
class TOwningList : public TList {
 public:
  // Clear has to run here, while the object is still a TOwningList. In the base destructor a
  // virtual call would reach TList's own Notify, and the remaining integers would leak.
  ~TOwningList() override { Clear(); }

 protected:
  void Notify(Pointer Ptr, TListNotification Action) override {
    // Items must come from new int. lnExtracted is left alone, which is how Extract hands
    // ownership back to the caller.
    if (Action == lnDeleted) delete static_cast<int*>(Ptr);
  }
};

// Only the addresses matter: four distinct non-nil pointers, at namespace scope so that the
// captureless lambdas can name them.
int a, b, c, d;

TEST(TList, NotifiesAddDeleteExtractAndReplace) {
  using Log = std::vector<std::pair<Pointer, TListNotification>>;
  // Rows depend on their order. From c a d, extracting a leaves c d, and removing d leaves c.
  // Remove returns the index the item had, here 1, or -1 when it is absent.
  struct Step {
    const char* what;
    std::function<void(TLoggingList&)> act;
    Log expected;
  } steps[] = {
      {"add", [](TLoggingList& l) { l.Add(&a); }, {{&a, lnAdded}}},
      {"add nil is silent", [](TLoggingList& l) { l.Add(nullptr); }, {}},
      {"insert", [](TLoggingList& l) { l.Insert(0, &b); }, {{&b, lnAdded}}},  // b a nil
      {"replace", [](TLoggingList& l) { l.SetItems(0, &c); }, {{&b, lnDeleted}, {&c, lnAdded}}},
      {"replace by itself", [](TLoggingList& l) { l.SetItems(0, &c); }, {}},
      {"replace nil", [](TLoggingList& l) { l.SetItems(2, &d); }, {{&d, lnAdded}}},  // c a d
      {"extract", [](TLoggingList& l) { EXPECT_EQ(l.Extract(&a), &a); }, {{&a, lnExtracted}}},
      {"extract absent", [](TLoggingList& l) { EXPECT_EQ(l.Extract(&a), nullptr); }, {}},
      {"remove", [](TLoggingList& l) { EXPECT_EQ(l.Remove(&d), 1); }, {{&d, lnDeleted}}},
      {"remove absent", [](TLoggingList& l) { EXPECT_EQ(l.Remove(&d), -1); }, {}},
      {"move and exchange are silent", [](TLoggingList& l) {
         // The notice of this add is wiped, so the empty expectation covers Exchange (c a becomes
         // a c) and Move (back to c a) alone. The next row needs that final order to see a deleted
         // before c.
         l.Add(&a);
         l.log.clear();
         l.Exchange(0, 1);
         l.Move(1, 0);
       }, {}},
      {"clear deletes from the end", [](TLoggingList& l) { l.Clear(); }, {{&a, lnDeleted}, {&c, lnDeleted}}},
  };
  TLoggingList list;
  for (const Step& s : steps) {
    list.log.clear();
    s.act(list);
    EXPECT_EQ(list.log, s.expected) << s.what;
  }
  EXPECT_EQ(list.Count(), 0);
  // Clear gives up the storage too, not just the items.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(TList, BadIndexesRaiseAndLeaveTheListAlone) {
  // Each act meets a list of three items, so 3 is the first index past the end. A capacity of 2 is
  // refused because it is below the count.
  struct Case {
    const char* what;
    std::function<void(TList&)> act;
    const char16_t* message;
  } cases[] = {
      {"Items", [](TList& l) { l.Items(3); }, u"List index out of bounds (3)"},
      {"Items negative", [](TList& l) { l.Items(-1); }, u"List index out of bounds (-1)"},
      {"SetItems", [](TList& l) { l.SetItems(3, &a); }, u"List index out of bounds (3)"},
      {"Insert past end", [](TList& l) { l.Insert(4, &a); }, u"List index out of bounds (4)"},
      {"Delete", [](TList& l) { l.Delete(3); }, u"List index out of bounds (3)"},
      {"Exchange", [](TList& l) { l.Exchange(0, 7); }, u"List index out of bounds (7)"},
      {"Move", [](TList& l) { l.Move(0, 3); }, u"List index out of bounds (3)"},
      {"Count", [](TList& l) { l.SetCount(-2); }, u"List count out of bounds (-2)"},
      {"Capacity", [](TList& l) { l.SetCapacity(2); }, u"List capacity out of bounds (2)"},
  };
  for (const Case& k : cases) {
    TList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    try {
      k.act(list);
      // Reached when nothing was thrown; it records the failure and the loop goes on with the next
      // row.
      ADD_FAILURE() << k.what << ": no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), k.message) << k.what;
    }
    // Stops the test on a wrong count, since Items(2) below would itself raise on a shorter list.
    ASSERT_EQ(list.Count(), 3) << k.what;
    EXPECT_EQ(list.Items(0), &a);
    EXPECT_EQ(list.Items(2), &c);
  }
  TList empty;
  try {
    // Last looks for index Count - 1, hence the -1 in the message.
    empty.Last();
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
  }
  EXPECT_THROW(empty.First(), EListError);
}

TEST(TList, GrowthMoveAndPack) {
  TList list;
  std::vector<Integer> capacities;
  for (int i = 0; i < 95; ++i) {
    const Integer before = list.Capacity();
    list.Add(reinterpret_cast<Pointer>(intptr_t(i + 1)));
    if (list.Capacity() != before) capacities.push_back(list.Capacity());
  }
  // The steps are 4 up to 12, then 16 up to 76, then a quarter: 76 + 19 = 95. The 95 adds just
  // fill that last block, so no further growth is recorded.
  EXPECT_EQ(capacities, (std::vector<Integer>{4, 8, 12, 28, 44, 60, 76, 95}));

  auto P = [](intptr_t v) { return reinterpret_cast<Pointer>(v); };
  auto values = [](const TList& l) {
    std::vector<intptr_t> v;
    for (Pointer p : l) v.push_back(reinterpret_cast<intptr_t>(p));
    return v;
  };
  TList m;
  for (intptr_t v : {1, 2, 3, 4, 5}) m.Add(P(v));
  // The target is the item's index after the move: 1 leaves the front, 2 3 4 close up, and 1 lands
  // at index 3.
  m.Move(0, 3);
  EXPECT_EQ(values(m), (std::vector<intptr_t>{2, 3, 4, 1, 5}));
  m.Move(4, 0);
  EXPECT_EQ(values(m), (std::vector<intptr_t>{5, 2, 3, 4, 1}));
  m.SetItems(1, nullptr);
  m.SetCount(7);  // two nil items appended
  // Pack drops the nil items and keeps the order of the rest: 5 nil 3 4 1 nil nil becomes 5 3 4 1.
  m.Pack();
  EXPECT_EQ(values(m), (std::vector<intptr_t>{5, 3, 4, 1}));
  EXPECT_EQ(m.IndexOf(P(4)), 2);
  EXPECT_EQ(m.First(), P(5));
  EXPECT_EQ(m.Last(), P(1));
}

int CompareInts(Pointer x, Pointer y) {
  const intptr_t a = reinterpret_cast<intptr_t>(x), b = reinterpret_cast<intptr_t>(y);
  // Compares instead of subtracting, because a difference of two intptr_t values may not fit the
  // int result.
  return a < b ? -1 : a > b ? 1 : 0;
}

int CompareRandomly(Pointer, Pointer) {
  // The generator lives across calls, so the same pair may compare differently each time; the
  // fixed seed still repeats the same sequence on every run.
  static std::mt19937 rng(7);
  return int(rng() % 3) - 1;
}

TEST(TList, SortsAnyShapeOfInputAndSurvivesBadCompares) {
  std::mt19937 rng(42);
  // Covers the shapes where a partition goes wrong first: no items, one item, a swapped pair and
  // all equal.
  std::vector<std::vector<intptr_t>> inputs = {{}, {1}, {2, 1}, {3, 3, 3, 3}};
  std::vector<intptr_t> ascending(20000), descending(20000), few(20000), random(20000);
  for (int i = 0; i < 20000; ++i) {
    ascending[i] = i;
    descending[i] = 20000 - i;
    few[i] = rng() % 4;
    random[i] = rng() % 100000;
  }
  for (auto* v : {&ascending, &descending, &few, &random}) inputs.push_back(*v);
  // Organ pipe: a classic bad case for a middle pivot.
  std::vector<intptr_t> pipe;
  for (int i = 0; i < 10000; ++i) pipe.push_back(i);
  for (int i = 10000; i > 0; --i) pipe.push_back(i);
  inputs.push_back(pipe);

  for (const auto& in : inputs) {
    TList list;
    for (intptr_t v : in) list.Add(reinterpret_cast<Pointer>(v));
    list.Sort(CompareInts);
    // Equal integers cannot be told apart, so this comparison does not ask for a stable sort.
    std::vector<intptr_t> expected = in, got;
    std::sort(expected.begin(), expected.end());
    for (Pointer p : list) got.push_back(reinterpret_cast<intptr_t>(p));
    EXPECT_EQ(got, expected) << "size " << in.size();
  }

  // A compare function that contradicts itself must not take the sort out of bounds.
  TList list;
  for (int i = 1; i <= 5000; ++i) list.Add(reinterpret_cast<Pointer>(intptr_t(i)));
  list.Sort(CompareRandomly);
  std::vector<intptr_t> got;
  for (Pointer p : list) got.push_back(reinterpret_cast<intptr_t>(p));
  // The order after such a sort means nothing, so only the content is checked: sorted again, each
  // of 1 to 5000 must still be there once.
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(got[i], i + 1);
}

TEST(TList, OwningListFreesDeletedButNotExtractedItems) {
  int* kept = new int(1);
  {
    // The list holds 2, kept, nil, 3. Delete(0) and Extract leave nil, 3, which is why the
    // replacement below goes to index 1.
    TOwningList list;
    list.Add(new int(2));
    list.Add(kept);
    list.Add(nullptr);
    list.Add(new int(3));
    list.Delete(0);                      // freed
    EXPECT_EQ(list.Extract(kept), kept);  // handed back
    list.SetItems(1, new int(4));        // the replaced 3 is freed
  }  // the destructor frees 4; the nil item is skipped
  EXPECT_EQ(*kept, 1);
  delete kept;
}

}  // namespace
