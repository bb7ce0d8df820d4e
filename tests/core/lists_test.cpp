/*
 * Checks TIDList, a list of integer ids that each carry an object pointer, and THtObjectList,
 * which can own its items. A sorted TIDList places new ids by signed comparison, but switching
 * sorting off and on again reorders them as unsigned, the order FindCardinal searches. Ids and
 * ErrorOf turn list contents and errors into comparable values. TTrackedItem counts live objects,
 * which shows what the lists free and what they leave alone.
 */
#include "core/lists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads the raw records, of which only the first Count are in use; Capacity may be larger.
std::vector<Integer> Ids(const TIDList& l) {
  std::vector<Integer> v;
  for (Integer i = 0; i < l.Count(); ++i) v.push_back(l.List()[i].FID);
  return v;
}

// Only EStringListError is caught, so an exception of another type fails the calling test. When
// nothing is raised, "(none)" makes the comparison fail readably.
String ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EStringListError& e) {
    return e.Message();
  }
  return u"(none)";
}

// Counts live instances so that tests see what the list frees.
struct TTrackedItem : TObject {
  // The count is shared by every test in the process, so a test that leaks an item upsets the
  // absolute numbers expected by later ones.
  static inline int Alive = 0;
  TTrackedItem() { ++Alive; }
  ~TTrackedItem() override { --Alive; }
};

TEST(IDList, AddKeepsSignedOrderAndDuplicatesAfterEquals) {
  TIDList l;
  EXPECT_TRUE(l.Sorted());
  EXPECT_EQ(l.Duplicates(), dupIgnore);
  EXPECT_EQ(l.Add(5), 0);
  EXPECT_EQ(l.Add(3), 0);
  EXPECT_EQ(l.Add(9), 2);
  EXPECT_EQ(Ids(l), (std::vector<Integer>{3, 5, 9}));
  // Equal ids keep their insertion order: a new one goes after the existing ones.
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(l.AddObject(5, &a), 2);
  EXPECT_EQ(l.AddObject(5, &b), 3);
  EXPECT_EQ(l.AddObject(4, &c), 1);
  EXPECT_EQ(Ids(l), (std::vector<Integer>{3, 4, 5, 5, 5, 9}));
  EXPECT_EQ(l.Objects(3), &a);
  EXPECT_EQ(l.Objects(4), &b);
  EXPECT_EQ(l.IndexOfObject(&b), 4);
  // Ids added without an object hold null, so searching for null finds the first of them, id 3 at
  // index 0.
  EXPECT_EQ(l.IndexOfObject(nullptr), 0);
  EXPECT_EQ(l.IndexOf(9), 5);
  EXPECT_EQ(l.IndexOf(6), -1);
  EXPECT_EQ(l.Add(-1), 0);  // signed: below every positive id
  EXPECT_EQ(l.Add(int32_t(0x80000000)), 0);

  TIDList strict;
  strict.SetDuplicates(dupError);
  strict.Add(5);
  strict.Add(7);
  strict.Add(6);
  EXPECT_EQ(ErrorOf([&] { strict.Add(6); }), u"SDuplicateString");
  EXPECT_EQ(Ids(strict), (std::vector<Integer>{5, 6, 7}));
  // Outside the range of ids the shortcut places it without looking for equals.
  EXPECT_EQ(strict.Add(8), 3);
}

TEST(IDList, FindBisectsSignedAndUnsigned) {
  TIDList l;
  for (Integer id : {10, 20, 20, 30}) l.Add(id);
  const struct {
    Integer id;
    bool found;
    Integer index;
  } cases[] = {{5, false, 0}, {10, true, 0}, {15, false, 1}, {30, true, 3}, {35, false, 4}};
  for (const auto& c : cases) {
    // The odd start value shows that Find sets the index on a miss too, to the place where the id
    // would go: 15 gives 1, and 35 gives 4, the Count.
    Integer i = -7;
    EXPECT_EQ(l.Find(c.id, i), c.found) << c.id;
    EXPECT_EQ(i, c.index) << c.id;
  }
  Integer i = -7;
  EXPECT_TRUE(l.Find(20, i));
  // With two 20s either index would do, so only the id found there is checked.
  EXPECT_EQ(l.Ids(i), 20);
  TIDList e;
  EXPECT_FALSE(e.Find(1, i));
  EXPECT_EQ(i, 0);

  // Weights packed in the full unsigned range: sorted and searched unsigned.
  TIDList w;
  // Sorting is off while adding because signed insertion would put 0xFF000010, a negative Integer,
  // ahead of 5.
  w.SetSorted(false);
  for (Cardinal id : {0xFF000010u, 5u, 0x80000000u, 7u}) w.Add(Integer(id));
  w.SetSorted(true);
  EXPECT_EQ(Ids(w), (std::vector<Integer>{5, 7, Integer(0x80000000u), Integer(0xFF000010u)}));
  EXPECT_TRUE(w.FindCardinal(0x80000000u, i));
  EXPECT_EQ(i, 2);
  EXPECT_FALSE(w.FindCardinal(0x90000000u, i));
  EXPECT_EQ(i, 3);
}

TEST(IDList, SortingOffAndOnReordersUnsigned) {
  TIDList l;
  l.Add(1);
  l.Add(-1);
  EXPECT_EQ(Ids(l), (std::vector<Integer>{-1, 1}));
  l.SetSorted(false);
  // Read as unsigned, -1 is 0xFFFFFFFF and moves behind 1, although Add had placed it first. With
  // negative ids the order therefore depends on how the list came to be sorted.
  l.SetSorted(true);
  EXPECT_EQ(Ids(l), (std::vector<Integer>{1, -1}));

  // Sort carries each object with its id.
  TIDList u;
  u.SetSorted(false);
  int objs[6];
  const Integer ids[6] = {4, 2, 6, 2, 1, 5};
  for (int k = 0; k < 6; ++k) u.AddObject(ids[k], &objs[k]);
  u.Sort();  // sorts but leaves the flag off
  EXPECT_FALSE(u.Sorted());
  EXPECT_EQ(Ids(u), (std::vector<Integer>{1, 2, 2, 4, 5, 6}));
  for (Integer k = 0; k < u.Count(); ++k) {
    // The pointer's distance from objs gives the slot it was added from, so the check holds
    // whichever way the two equal ids end up.
    const int slot = int(static_cast<int*>(u.Objects(k)) - objs);
    EXPECT_EQ(ids[slot], u.Ids(k));
  }
}

TEST(IDList, ErrorsLeaveTheListUnchanged) {
  TIDList l;
  l.Add(1);
  EXPECT_EQ(ErrorOf([&] { l.Put(0, 7); }), u"SSortedListError");
  EXPECT_EQ(ErrorOf([&] { l.Insert(0, 7); }), u"SSortedListError");
  // Even swapping an item with itself is refused while sorted. PutObject and Delete below fail
  // only on the index, as neither can break the order.
  EXPECT_EQ(ErrorOf([&] { l.Exchange(0, 0); }), u"SSortedListError");
  EXPECT_EQ(ErrorOf([&] { l.Get(1); }), u"SListIndexError");
  EXPECT_EQ(ErrorOf([&] { l.GetObject(-1); }), u"SListIndexError");
  EXPECT_EQ(ErrorOf([&] { l.PutObject(1, nullptr); }), u"SListIndexError");
  EXPECT_EQ(ErrorOf([&] { l.Delete(1); }), u"SListIndexError");
  EXPECT_EQ(Ids(l), (std::vector<Integer>{1}));

  TIDList u;
  u.SetSorted(false);
  EXPECT_EQ(ErrorOf([&] { u.Put(0, 7); }), u"SListIndexError");
  // Insert accepts indexes up to Count: 1 is too far in an empty list, while index 2 with two
  // items, below, appends.
  EXPECT_EQ(ErrorOf([&] { u.Insert(1, 7); }), u"SListIndexError");
  u.Insert(0, 7);
  u.InsertObject(0, 3, &u);
  u.Insert(2, 9);
  EXPECT_EQ(Ids(u), (std::vector<Integer>{3, 7, 9}));
  u.Exchange(0, 2);
  EXPECT_EQ(Ids(u), (std::vector<Integer>{9, 7, 3}));
  EXPECT_EQ(u.Objects(2), &u);
  u.Put(1, 8);
  u.Delete(0);
  EXPECT_EQ(Ids(u), (std::vector<Integer>{8, 3}));
  EXPECT_EQ(u.Objects(1), &u);
  u.Clear();
  EXPECT_EQ(u.Count(), 0);
  EXPECT_GT(u.Capacity(), 0);
}

TEST(IDList, GrowthRuleAndCapacity) {
  TIDList l;
  std::vector<Integer> seen;
  for (int k = 0; k < 95; ++k) {
    l.Add(k);
    if (seen.empty() || seen.back() != l.Capacity()) seen.push_back(l.Capacity());
  }
  // Capacity grows by 4 up to 12, then by 16 up to 76, then by a quarter: 76 + 76 / 4 = 95, filled
  // exactly by the 95 ids.
  EXPECT_EQ(seen, (std::vector<Integer>{4, 8, 12, 28, 44, 60, 76, 95}));
  TIDList pre(10);
  EXPECT_EQ(pre.Capacity(), 10);
  pre.SetCapacity(3);
  EXPECT_EQ(pre.Capacity(), 3);
}

TEST(IDList, FreeObjectsFreesButKeepsReferences) {
  TIDList l;
  l.AddObject(1, new TTrackedItem);
  l.AddObject(2, nullptr);
  l.AddObject(3, new TTrackedItem);
  EXPECT_EQ(TTrackedItem::Alive, 2);
  // The entries stay in the list, so their object pointers must not be used or freed again
  // afterwards.
  l.FreeObjects();
  EXPECT_EQ(TTrackedItem::Alive, 0);
  EXPECT_EQ(l.Count(), 3);
}

TEST(HtObjectList, OwnershipFollowsTheNotices) {
  {
    THtObjectList l(true);
    for (int k = 0; k < 4; ++k) l.Add(new TTrackedItem);
    l.Add(nullptr);
    EXPECT_EQ(TTrackedItem::Alive, 4);
    l.Delete(0);  // frees
    EXPECT_EQ(TTrackedItem::Alive, 3);
    // From here Alive includes kept: two tracked items in the list plus this one make 3.
    auto* kept = static_cast<TTrackedItem*>(l.Extract(l.Items(0)));  // hands back unfreed
    EXPECT_EQ(TTrackedItem::Alive, 3);
    l.SetItems(0, new TTrackedItem);  // the replaced item is freed
    EXPECT_EQ(TTrackedItem::Alive, 3);
    l.Remove(l.Items(1));
    EXPECT_EQ(TTrackedItem::Alive, 2);
    l.Clear();  // the rest, skipping the nil item
    EXPECT_EQ(TTrackedItem::Alive, 1);
    EXPECT_EQ(l.Count(), 0);
    l.Add(new TTrackedItem);
    // Extract passed ownership to the test, so the list's destructor will not free this item.
    delete kept;
  }
  EXPECT_EQ(TTrackedItem::Alive, 0);  // destruction frees owned items

  // This item lives on the stack, so a list that tried to delete it would corrupt memory. The
  // default constructor makes a list that does not own its items, and the count stays 1 after both
  // Delete and destruction.
  TTrackedItem t;
  {
    THtObjectList plain;
    EXPECT_FALSE(plain.OwnsObjects());
    plain.Add(&t);
    plain.Delete(0);
    plain.Add(&t);
  }
  EXPECT_EQ(TTrackedItem::Alive, 1);
}

TEST(HtObjectList, VirtualConstructor) {
  const THtObjectListClass& cls = THtObjectList::ClassInfo();
  // Creation through the class reference passes the ownership flag on, and the caller must delete
  // the result.
  THtObjectList* l = cls.Create(true);
  EXPECT_TRUE(l->OwnsObjects());
  EXPECT_TRUE(l->Is<TList>());
  delete l;
}

}  // namespace
