#include "core/dictionaries.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>

#include "rtl/sysutils.h"

namespace {

struct HashCase {
  const Char* Text;
  uint32_t Default, RS;
};
const HashCase kHashCases[] = {
#include "string_hashes.inc"
};

Integer Hash(THtHashFunc f, const String& s) { return f(s.data(), Integer(s.size())); }

TEST(StringHashes, MatchIndependentlyComputedValues) {
  for (const auto& c : kHashCases) {
    const String s = c.Text;
    EXPECT_EQ(uint32_t(DefaultStrHash(s.data(), Integer(s.size()))), c.Default) << ToUTF8(s);
    EXPECT_EQ(uint32_t(RSHash(s.data(), Integer(s.size()))), c.RS) << ToUTF8(s);
  }
}

// A stored object that counts the living instances and remembers when its key was
// first inserted (entries of one home slot keep that order).
struct TItem : public TObject {
  inline static int Alive = 0;
  Integer Id = 0;
  String Name;
  int Seq = 0;
  TItem(Integer id, String name = u"", int seq = 0) : Id(id), Name(std::move(name)), Seq(seq) { ++Alive; }
  ~TItem() override { --Alive; }
};

struct TRec {
  String Name;
  int Seq = 0;
};

// Checks what the layout rules guarantee: the capacity rule, Count, and the canonical
// order of every run (each entry as near its home as the entries before it allow,
// runs ordered by home slot, entries of one home in insertion order).
template <class Table, class SeqOf>
void CheckLayout(const Table& t, SeqOf seqOf) {
  const Integer cap = t.Capacity();
  ASSERT_GE(cap, 4);
  ASSERT_EQ(cap & (cap - 1), 0);
  ASSERT_EQ(t.Mask, Cardinal(cap - 1));
  ASSERT_EQ(t.GrowLimit, cap - cap / 4);
  const Cardinal mask = t.Mask;
  auto occupied = [&](Cardinal s) { return Cardinal(t.Slots[s].Key) != s; };
  auto disp = [&](Cardinal s) { return (s - (Cardinal(t.Slots[s].Key) + 1)) & mask; };
  Integer n = 0;
  for (Cardinal s = 0; s <= mask; ++s) {
    if (!occupied(s)) continue;
    ++n;
    const Cardinal d = disp(s), prev = (s - 1) & mask;
    if (d == 0) continue;
    ASSERT_TRUE(occupied(prev)) << "entry at " << s << " could stand nearer its home";
    ASSERT_LE(d, disp(prev) + 1) << "run out of home order at slot " << s;
    if (disp(prev) + 1 == d) {  // same home: insertion order
      ASSERT_LT(seqOf(t.Slots[prev].Value), seqOf(t.Slots[s].Value)) << "slot " << s;
    }
  }
  ASSERT_EQ(n, t.Count);
  ASSERT_LT(t.Count, cap);
}

// Collects the iteration and checks that it yields every stored value once, in slot order.
template <class Table, class Next>
std::vector<typename Table::Slot> Iterate(const Table& t, Next next) {
  std::vector<typename Table::Slot> out;
  Integer pos = 0, lastPos = -1;
  while (auto v = next(t, pos)) {
    EXPECT_GT(pos, lastPos);
    EXPECT_EQ(t.Slots[pos - 1].Value, v);
    out.push_back(t.Slots[pos - 1]);
    lastPos = pos;
  }
  EXPECT_EQ(pos, t.Capacity());
  EXPECT_EQ(Integer(out.size()), t.Count);
  return out;
}

TEST(HashTable, CapacityRule) {
  struct Case {
    Integer Request, Count, Capacity;
  } cases[] = {{0, 0, 4},   {2, 0, 4},     {3, 0, 8},         {5, 0, 8},         {6, 0, 16},
               {0, 6, 16},  {12, 0, 32},   {100, 3, 256},     {1023, 0, 2048},   {1 << 29, 0, 1 << 30},
               {1 << 30, 0, 1 << 30}};
  for (const auto& c : cases)
    EXPECT_EQ(THtHashTable<Pointer>::CapacityFor(c.Request, c.Count), c.Capacity) << c.Request << " " << c.Count;
  EXPECT_THROW(THtHashTable<Pointer>::CapacityFor((1 << 30) + 1, 0), EOutOfMemory);
  EXPECT_THROW(THtHashTable<Pointer>::CapacityFor(-1, 0), EOutOfMemory);
  EXPECT_THROW(THtIdPointerDictionary d((1 << 30) + 1), EOutOfMemory);
}

TEST(HashTable, GrowsShrinksOnlyWhenEmptyAndClears) {
  THtIdPointerDictionary d(0);
  EXPECT_EQ(d.Capacity(), 4);
  for (Integer k = 0; k < 3; ++k) d.Add(k, &d);
  EXPECT_EQ(d.Capacity(), 4);
  d.Add(3, &d);  // the fourth entry finds Count at the limit of 3
  EXPECT_EQ(d.Capacity(), 8);

  d.Resize(1000);
  EXPECT_EQ(d.Capacity(), 2048);
  d.Resize(0);  // a non-empty table keeps its slots
  EXPECT_EQ(d.Capacity(), 2048);
  for (Integer k = 0; k < 4; ++k) EXPECT_GE(d.IndexOfKey(k), 0);

  d.Clear(1000);  // same capacity: slots emptied in place
  EXPECT_EQ(d.Capacity(), 2048);
  EXPECT_EQ(d.Count, 0);
  EXPECT_LT(d.IndexOfKey(1), 0);
  d.Add(1, &d);
  d.Clear(0);
  EXPECT_EQ(d.Capacity(), 4);
  EXPECT_EQ(d.Count, 0);
  d.Resize(0);
  EXPECT_EQ(d.Capacity(), 4);
  d.Resize(100);  // an empty table follows the request both ways
  EXPECT_EQ(d.Capacity(), 256);
  d.Resize(0);
  EXPECT_EQ(d.Capacity(), 4);
}

// A worked sequence on 8 slots: a run that wraps past the last slot, an insertion
// that shifts it, a removal that shifts it back, then growth to 16 slots.
TEST(HashTable, WorkedLayoutWithWrapShiftAndGrowth) {
  THtIdObjectDictionary d(5, true);
  ASSERT_EQ(d.Capacity(), 8);
  using Layout = std::map<Cardinal, Integer>;  // occupied slot -> key
  auto layout = [&] {
    Layout l;
    for (Cardinal s = 0; s < Cardinal(d.Capacity()); ++s)
      if (Cardinal(d.Slots[s].Key) != s) {
        l[s] = d.Slots[s].Key;
        EXPECT_EQ(static_cast<TItem*>(d.Slots[s].Value)->Id, d.Slots[s].Key);
      }
    return l;
  };
  auto add = [&](Integer k) { return d.Add(k, new TItem(k)); };

  EXPECT_EQ(add(4), 5);   // home 5
  EXPECT_EQ(add(5), 6);   // home 6
  EXPECT_EQ(add(6), 7);   // home 7
  EXPECT_EQ(add(14), 0);  // home 7, wraps to slot 0
  // Home 5: goes after the entry at home 5, shifting the wrapped run.
  EXPECT_EQ(add(12), 6);
  EXPECT_EQ(layout(), (Layout{{0, 6}, {1, 14}, {5, 4}, {6, 12}, {7, 5}}));

  d.Remove(4);
  EXPECT_EQ(layout(), (Layout{{0, 14}, {5, 12}, {6, 5}, {7, 6}}));
  EXPECT_EQ(TItem::Alive, 4);

  add(1);
  add(2);
  EXPECT_EQ(d.Count, 6);
  EXPECT_EQ(d.Capacity(), 8);
  EXPECT_EQ(add(100), 5);  // grows first: 16 slots, home of 100 is 5
  EXPECT_EQ(d.Capacity(), 16);
  EXPECT_EQ(layout(), (Layout{{2, 1}, {3, 2}, {5, 100}, {6, 5}, {7, 6}, {13, 12}, {15, 14}}));

  std::vector<Integer> order;
  Integer pos = 0;
  while (TObject* o = d.NextObject(pos)) order.push_back(static_cast<TItem*>(o)->Id);
  EXPECT_EQ(order, (std::vector<Integer>{1, 2, 100, 5, 6, 12, 14}));
}

TEST(IdObjectDictionary, KeysAnyValueAndExistingKeyKeepsStoredObject) {
  TItem::Alive = 0;
  {
    THtIdObjectDictionary d(0, true);
    const Integer keys[] = {0, -1, 1, 2, 3, 7, INT32_MIN, INT32_MAX, 8, 15};
    for (Integer k : keys) EXPECT_GE(d.Add(k, new TItem(k)), 0) << k;
    for (Integer k : keys) {
      TObject* o = nullptr;
      ASSERT_TRUE(d.TryGetValue(k, o)) << k;
      EXPECT_EQ(static_cast<TItem*>(o)->Id, k);
    }
    TObject* o = &d;
    EXPECT_FALSE(d.TryGetValue(4, o));
    EXPECT_EQ(o, nullptr);

    TItem dup(7);
    const Integer at = d.IndexOfKey(7);
    EXPECT_EQ(d.Add(7, &dup), ~at);
    EXPECT_NE(d.Slots[at].Value, &dup);
    EXPECT_EQ(TItem::Alive, 11);

    d.Remove(-1);
    d.Remove(12345);  // absent: nothing
    EXPECT_EQ(TItem::Alive, 10);
    d.Clear(0);
    EXPECT_EQ(TItem::Alive, 1);
    EXPECT_EQ(d.Capacity(), 4);
    d.Add(1, new TItem(1));
  }
  EXPECT_EQ(TItem::Alive, 0);

  THtIdObjectDictionary notOwning(0, false);
  TItem kept(1);
  notOwning.Add(1, &kept);
  notOwning.Remove(1);
  notOwning.Add(1, &kept);
  notOwning.Clear();
  EXPECT_EQ(TItem::Alive, 1);
}

// Random inserts and removes against std::unordered_map with few distinct keys, so
// that removals hit, runs collide and wrap, and the table grows several times.
TEST(IdObjectDictionary, RandomisedAgainstUnorderedMap) {
  TItem::Alive = 0;
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4; ++round) {
    THtIdObjectDictionary d(round, true);
    std::unordered_map<Integer, std::pair<TItem*, int>> model;  // key -> (object, sequence)
    const Integer range = 16 << (round * 2);
    int seq = 0;
    auto seqOf = [&](TObject* o) { return model.at(static_cast<TItem*>(o)->Id).second; };
    for (int step = 0; step < 6000; ++step) {
      Integer key = Integer(rng() % range) - range / 4;
      if (rng() % 8 == 0) key = Integer(rng());
      if (rng() % 3 == 0) {
        d.Remove(key);
        model.erase(key);
      } else {
        auto* item = new TItem(key);
        const Integer r = d.Add(key, item);
        if (model.count(key)) {
          EXPECT_LT(r, 0);
          EXPECT_EQ(d.Slots[~r].Value, model[key].first);
          delete item;
        } else {
          ASSERT_GE(r, 0);
          EXPECT_EQ(d.Slots[r].Value, item);
          model[key] = {item, ++seq};
        }
      }
      if (step % 97 == 0 || step < 50) {
        CheckLayout(d, seqOf);
        if (HasFatalFailure()) return;
      }
    }
    CheckLayout(d, seqOf);
    ASSERT_EQ(Integer(model.size()), d.Count);
    for (auto& [k, v] : model) {
      TObject* o = nullptr;
      ASSERT_TRUE(d.TryGetValue(k, o));
      EXPECT_EQ(o, v.first);
    }
    EXPECT_EQ(Iterate(d, [](const auto& t, Integer& p) { return t.NextObject(p); }).size(), model.size());
    EXPECT_EQ(TItem::Alive, Integer(model.size()));
  }
  EXPECT_EQ(TItem::Alive, 0);
}

TEST(IdPointerDictionary, RandomisedInsertReplaceAgainstUnorderedMap) {
  std::mt19937 rng(77);
  THtIdPointerDictionary d(0);
  // A value carries the insertion sequence of its key in its high bits.
  std::unordered_map<Integer, uintptr_t> model;
  std::unordered_map<Integer, uintptr_t> seqByKey;
  uintptr_t seq = 0;
  auto seqOf = [](Pointer v) { return uintptr_t(v) >> 12; };
  for (int step = 0; step < 20000; ++step) {
    const Integer key = Integer(rng() % 6000) * (rng() % 2 ? 1 : -1);
    if (!model.count(key)) seqByKey[key] = ++seq;
    const uintptr_t value = (seqByKey[key] << 12) | (rng() % 4096);
    const Integer r = step % 2 ? d.Add(key, Pointer(value)) : (d.SetValue(key, Pointer(value)), d.IndexOfKey(key));
    ASSERT_GE(r, 0);
    EXPECT_EQ(d.Slots[r].Key, key);
    model[key] = value;
    if (step % 1000 == 0) {
      CheckLayout(d, seqOf);
      if (HasFatalFailure()) return;
    }
  }
  CheckLayout(d, seqOf);
  ASSERT_EQ(Integer(model.size()), d.Count);
  for (auto& [k, v] : model) {
    const Integer i = d.IndexOfKey(k);
    ASSERT_GE(i, 0);
    EXPECT_EQ(d.Slots[i].Value, Pointer(v));
  }
  EXPECT_LT(d.IndexOfKey(6000), 0);
  EXPECT_EQ(Iterate(d, [](const auto& t, Integer& p) { return t.NextValue(p); }).size(), model.size());
}

Integer CollidingHash(const Char*, Integer Len) { return Len % 3 + 5; }

// String keys: the real hashes and one that puts every key into three runs, so that
// equal hashes with different keys, long wrapping runs and shifts are exercised.
TEST(ObjectDictionary, RandomisedAgainstUnorderedMap) {
  const THtHashFunc hashes[] = {nullptr, RSHash, CollidingHash};
  for (THtHashFunc hash : hashes) {
    TItem::Alive = 0;
    std::mt19937 rng(99);
    {
      THtObjectDictionary d(0, true, HtKeyField<&TItem::Name>, hash);
      EXPECT_EQ(d.HashFunc, hash ? hash : DefaultStrHash);
      std::unordered_map<String, std::pair<TItem*, int>> model;
      int seq = 0;
      auto seqOf = [&](TObject* o) { return model.at(static_cast<TItem*>(o)->Name).second; };
      const int range = hash == CollidingHash ? 60 : 3000;
      for (int step = 0; step < 8000; ++step) {
        const String key = u"k" + IntToStr(rng() % range);
        switch (rng() % 5) {
          case 0:
            d.Remove(key);
            model.erase(key);
            break;
          case 1: {
            TObject* o = d.Extract(key);
            if (model.count(key)) {
              EXPECT_EQ(o, model[key].first);
              delete o;
              model.erase(key);
            } else {
              EXPECT_EQ(o, nullptr);
            }
            break;
          }
          default: {
            auto* item = new TItem(0, key);
            // The key string may be the object's own field or a separate copy.
            const Integer r = step % 2 ? d.Add(key, item) : (d.AddObject(item), d.IndexOfKey(Hash(d.HashFunc, key), key));
            ASSERT_GE(r, 0);
            EXPECT_EQ(d.Slots[r].Value, item);
            if (!model.count(key)) model[key].second = ++seq;
            model[key].first = item;  // a replaced object was freed by the table
          }
        }
        if (step % 101 == 0) {
          CheckLayout(d, seqOf);
          if (HasFatalFailure()) return;
        }
      }
      CheckLayout(d, seqOf);
      ASSERT_EQ(Integer(model.size()), d.Count);
      EXPECT_EQ(TItem::Alive, Integer(model.size()));
      for (auto& [k, v] : model) {
        TObject* o = nullptr;
        ASSERT_TRUE(d.TryGetValue(k, o));
        EXPECT_EQ(o, v.first);
        const String text = u"<" + k + u">";  // looked up in place inside a larger text
        EXPECT_GE(d.IndexOfKeyBuf(d.HashFunc(text.data() + 1, Integer(k.size())), text.data() + 1, Integer(k.size())), 0);
      }
      TObject* o = &d;
      EXPECT_FALSE(d.TryGetValue(u"absent", o));
      EXPECT_EQ(o, nullptr);
      EXPECT_EQ(Iterate(d, [](const auto& t, Integer& p) { return t.NextObject(p); }).size(), model.size());
    }
    EXPECT_EQ(TItem::Alive, 0);
  }
}

TEST(ObjectDictionary, ReplacementFreesOnlyADifferentObject) {
  TItem::Alive = 0;
  THtObjectDictionary d(0, true, HtKeyField<&TItem::Name>);
  auto* a = new TItem(1, u"x");
  d.AddObject(a);
  d.AddObject(a);  // the same object again: kept, not freed
  EXPECT_EQ(TItem::Alive, 1);
  EXPECT_EQ(d.Count, 1);
  auto* b = new TItem(2, u"x");
  EXPECT_EQ(d.AddObject(b), b);
  EXPECT_EQ(TItem::Alive, 1);  // a was freed
  TObject* o = nullptr;
  ASSERT_TRUE(d.TryGetValue(u"x", o));
  EXPECT_EQ(o, b);
  EXPECT_EQ(d.Extract(u"x"), b);
  EXPECT_EQ(d.Count, 0);
  EXPECT_EQ(TItem::Alive, 1);
  delete b;

  THtObjectDictionary plain(0, false, HtKeyField<&TItem::Name>);
  TItem c(3, u"y"), e(4, u"y");
  plain.AddObject(&c);
  plain.AddObject(&e);  // not owning: c stays alive
  EXPECT_EQ(TItem::Alive, 2);
  plain.Remove(u"y");
  EXPECT_EQ(plain.Count, 0);
}

TEST(PointerDictionary, RecordsKeyedByTheirField) {
  std::vector<TRec> recs;
  for (int i = 0; i < 500; ++i) recs.push_back({u"name" + IntToStr(i % 400), i});
  THtPointerDictionary d(0, HtRecordKeyField<&TRec::Name>, RSHash);
  for (auto& r : recs) d.Add(r.Name, &r);  // the last 100 replace earlier records
  EXPECT_EQ(d.Count, 400);
  for (int i = 0; i < 400; ++i) {
    Pointer p = nullptr;
    const String name = u"name" + IntToStr(i);
    ASSERT_TRUE(d.TryGetValue(name, p)) << i;
    EXPECT_EQ(p, &recs[i < 100 ? i + 400 : i]);
    ASSERT_TRUE(d.TryGetValueBuf(name.data(), Integer(name.size()), p));
    EXPECT_EQ(d.IndexOfKey(Hash(RSHash, name), name), d.IndexOfKeyBuf(Hash(RSHash, name), name.data(), Integer(name.size())));
  }
  Pointer p = &d;
  EXPECT_FALSE(d.TryGetValueBuf(u"name1", 4, p));  // "name" alone is no key
  EXPECT_EQ(p, nullptr);
  EXPECT_FALSE(d.TryGetValue(u"Name1", p));  // case-sensitive
  CheckLayout(d, [&](Pointer v) { return static_cast<TRec*>(v)->Seq % 400; });
}

TEST(StringList, PairsAreOwnedObjectsAreNot) {
  TItem::Alive = 0;
  TItem x(1), y(2);
  {
    THtStringList l(0);
    EXPECT_TRUE(l.OwnsObjects);
    l.Add(u"a", &x);
    l.Add(u"b");
    EXPECT_TRUE(l.Contains(u"a"));
    EXPECT_TRUE(l.Contains(u"b"));
    EXPECT_FALSE(l.Contains(u"A"));
    l.Add(u"a", &y);  // replaces the pair; x stays alive
    EXPECT_EQ(l.Count, 2);
    const Integer i = l.IndexOfKey(Hash(DefaultStrHash, u"a"), u"a");
    ASSERT_GE(i, 0);
    auto* pair = static_cast<THtNameObjectPair*>(l.Slots[i].Value);
    EXPECT_EQ(pair->Name, u"a");
    EXPECT_EQ(pair->Object, &y);
    l.Remove(u"a");
    EXPECT_FALSE(l.Contains(u"a"));
  }
  EXPECT_EQ(TItem::Alive, 2);
}

}  // namespace
