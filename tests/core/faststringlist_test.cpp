/*
 * Checks a string list's searches and the release of the objects attached to its strings. Searches
 * run against sorted lists, by whole string and by a span of characters, and compare both the
 * result and the index handed back. Releases are measured with a shared static count of live
 * objects, which each step has to bring back to 0 before the next one starts.
 */
#include "core/faststringlist.h"

#include <gtest/gtest.h>

namespace {

struct TTracked : TObject {
  static inline int Alive = 0;
  TTracked() { ++Alive; }
  ~TTracked() override { --Alive; }
};

TEST(FastStringList, FindFollowsCaseSensitivity) {
  TFastStringList l;
  l.SetSorted(true);
  for (const char16_t* s : {u"ABC", u"b", u"Delta", u"echo"}) l.Add(s);
  const struct {
    const char16_t* s;
    bool caseSensitive, found;
    Integer index;
  } cases[] = {
      {u"abc", false, true, 0},   {u"ABC", false, true, 0},   {u"B", false, true, 1},
      {u"c", false, false, 2},    {u"zulu", false, false, 4}, {u"", false, false, 0},
      {u"abc", true, false, 2},  // ordinal: ABC Delta b echo
      {u"Delta", true, true, 1},
  };
  for (const auto& c : cases) {
    // Changing the case rule on a filled list has to sort it again. Without case the order is ABC
    // b Delta echo, so the missing "c" belongs at 2; with case, "abc" sorts after Delta and before
    // b, again 2.
    l.SetCaseSensitive(c.caseSensitive);
    Integer i = -1;
    EXPECT_EQ(l.Find(c.s, i), c.found) << ToUTF8(c.s) << c.caseSensitive;
    EXPECT_EQ(i, c.index) << ToUTF8(c.s) << c.caseSensitive;
  }
  TFastStringList empty;
  // Starts at a value no empty list can give, so the 0 below proves that a miss still writes the
  // index.
  Integer i = 5;
  EXPECT_FALSE(empty.Find(u"x", i));
  EXPECT_EQ(i, 0);
}

TEST(FastStringList, FindPCharIsOrdinal) {
  TFastStringList l;
  l.SetCaseSensitive(true);
  l.SetSorted(true);
  for (const char16_t* s : {u"ABC", u"AB", u"abc", u"b", u"\u00e9"}) l.Add(s);
  const String text = u"xxABCabcABb\u00e9";
  const struct {
    // The span starts at this offset in text and has no terminator: offset 2 with length 2 must
    // find AB although a C follows.
    size_t at;
    Integer len;
    bool found;
    const char16_t* item;
  } cases[] = {{2, 3, true, u"ABC"}, {2, 2, true, u"AB"}, {5, 3, true, u"abc"},
               {10, 1, true, u"b"},  {11, 1, true, u"\u00e9"}, {0, 2, false, nullptr}, {2, 1, false, nullptr}};
  for (const auto& c : cases) {
    Integer i = -7;
    EXPECT_EQ(l.FindPChar(text.data() + c.at, c.len, i), c.found) << c.at;
    if (c.found)
      EXPECT_EQ(l.Strings(i), c.item);
    else
      EXPECT_EQ(i, -7) << "index untouched on a miss";
  }
  // Case is never folded.
  TFastStringList folded;
  folded.SetSorted(true);
  folded.Add(u"ABC");
  Integer i = -1;
  EXPECT_TRUE(folded.Find(u"abc", i));
  EXPECT_FALSE(folded.FindPChar(u"abc", 3, i));
}

TEST(FastStringList, ObjectsAreFreedWhenOwned) {
  {
    // The block ends the list's life before the count is read. The null object of "b" adds
    // nothing, hence 2.
    TFastStringList l;
    l.SetOwnsObjects(true);
    l.AddObject(u"a", new TTracked);
    l.AddObject(u"b", nullptr);
    l.AddObject(u"c", new TTracked);
    EXPECT_EQ(TTracked::Alive, 2);
  }
  EXPECT_EQ(TTracked::Alive, 0);

  TFastStringList l;
  l.AddObject(u"a", new TTracked);
  l.AddObject(u"b", new TTracked);
  // Ownership was not switched on for this list, so the objects go through this call, which
  // empties the list too.
  l.FreeListObjects();
  EXPECT_EQ(TTracked::Alive, 0);
  EXPECT_EQ(l.Count(), 0);

  // FreeStringsObjects works on any string list and leaves the strings.
  TStringList owning(true);
  owning.AddObject(u"x", new TTracked);
  owning.AddObject(u"y", nullptr);
  // This list owns its objects, so their slots must be emptied here or Clear would release x's
  // object again.
  FreeStringsObjects(&owning);
  EXPECT_EQ(TTracked::Alive, 0);
  EXPECT_EQ(owning.Count(), 2);
  owning.Clear();  // nothing is freed twice
  EXPECT_EQ(TTracked::Alive, 0);
}

}  // namespace
