/*
 * Checks the string lists: adding, sorting and searching, splitting and joining text, names with
 * values, owned objects, change notices, and loading and saving. Most tests walk a table of cases,
 * build a fresh list for each, apply one operation and compare the whole contents through ItemsOf.
 * Where a table can't cover enough, random input from a fixed seed is used, and the result is held
 * against a second list that got there another way. The last tests go through streams and a
 * temporary directory, so they also depend on the encodings.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <random>

#include "rtl/codepages.h"
#include "rtl/streams.h"
#include "rtl/hashedstringlist.h"
#include "rtl/stringlist.h"

namespace {

using Items = std::vector<String>;

// Copies the items into a plain vector, so that one comparison covers their number, order and
// exact spelling.
Items ItemsOf(const TStrings& s) {
  Items r;
  for (const String& x : s) r.push_back(x);
  return r;
}

// Goes through Clear and Add, so a list that is already sorted would reorder the items and apply
// its duplicates policy. Tests that need a given starting order call this before SetSorted.
void SetItems(TStrings& s, const Items& items) {
  s.Clear();
  for (const String& x : items) s.Add(x);
}

// The brackets keep empty items visible in a failure text: "a" and "" show as [a][].
std::string ShowItems(const Items& items) {
  std::string r;
  for (const String& x : items) r += "[" + ToUTF8(x) + "]";
  return r;
}

// Catches only E and what derives from it; another exception passes through and fails the test.
// When nothing is raised, the text returned matches no message the tests expect.
template <class E>
String MessageOf(const std::function<void()>& act) {
  try {
    act();
  } catch (const E& e) {
    return e.Message();
  }
  return u"(no exception)";
}

TEST(TStringList, SortedAddAppliesTheDuplicatesPolicy) {
  struct Case {
    TDuplicates dup;
    std::vector<Integer> indexes;  // what each Add returns (-9: raised)
    Items result;
  } cases[] = {
      {dupIgnore, {0, 0, 2, 1, 1}, {u"apple", u"Banana", u"cherry"}},
      {dupAccept, {0, 0, 2, 1, 1}, {u"apple", u"BANANA", u"banana", u"Banana", u"cherry"}},
      {dupError, {0, 0, 2, -9, -9}, {u"apple", u"Banana", u"cherry"}},
  };
  // Banana goes in at 0, apple at 0 before it, cherry at 2. The two last spellings equal Banana
  // with letters folded and meet it at 1. dupIgnore returns that 1 and keeps the old spelling,
  // while dupAccept inserts at 1, in front of the equal items, so the newest comes first.
  for (const Case& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.dup);
    std::vector<Integer> got;
    for (const char16_t* s : {u"Banana", u"apple", u"cherry", u"banana", u"BANANA"}) {
      try {
        got.push_back(list.Add(s));
      } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
        // The loop goes on after a refusal, so the final contents also show that a refused Add
        // left nothing behind.
        got.push_back(-9);
      }
    }
    EXPECT_EQ(got, c.indexes) << c.dup;
    EXPECT_EQ(ItemsOf(list), c.result) << c.dup;
  }
}

TEST(TStringList, FindIndexOfAndCaseSensitivity) {
  TStringList list;
  // Both spellings of a and b are present, so the index tells which comparison was used: folded,
  // "a" is met first as "A" at 1, and exact it is at 2.
  SetItems(list, {u"b", u"A", u"a", u"B", u"c"});
  EXPECT_EQ(list.IndexOf(u"a"), 1);  // unsorted: linear, letters folded
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"a"), 2);
  list.SetSorted(true);
  // With case sensitivity on, capitals sort ahead of all small letters.
  EXPECT_EQ(ItemsOf(list), (Items{u"A", u"B", u"a", u"b", u"c"}));
  struct Probe {
    const char16_t* s;
    bool found;
    Integer index;
  } probes[] = {{u"A", true, 0}, {u"a", true, 2}, {u"C", false, 2}, {u"d", false, 5}, {u"", false, 0}};
  // On a miss Find gives the place where the string would be inserted: "C" belongs between "B" and
  // "a", at 2, and "d" after the last item, at 5, which equals Count. IndexOf turns each miss into
  // -1.
  for (const Probe& p : probes) {
    Integer index = -1;
    EXPECT_EQ(list.Find(p.s, index), p.found) << ToUTF8(p.s);
    EXPECT_EQ(index, p.index) << ToUTF8(p.s);
    EXPECT_EQ(list.IndexOf(p.s), p.found ? p.index : -1);
  }
  // Turning case sensitivity off sorts the list again under the new order.
  list.SetCaseSensitive(false);
  // "A" and "a" are now equal, so their order between themselves isn't checked; only the folded
  // text at these places is.
  EXPECT_EQ(CompareText(list[0], u"a"), 0);
  EXPECT_EQ(CompareText(list[2], u"b"), 0);
  EXPECT_EQ(list[4], u"c");
  // An empty list finds nothing at 0.
  TStringList empty;
  // Starts at 7 so that the 0 expected below must have been written by Find.
  Integer index = 7;
  EXPECT_FALSE(empty.Find(u"x", index));
  EXPECT_EQ(index, 0);
}

TEST(TStringList, RefusedOperationsRaiseAndChangeNothing) {
  // The list holds three items, so 3 is the first bad index for most operations. Insert may also
  // append at 3 and is refused only from 4, and a capacity of 2 is too small for the three items.
  // The sorted cases use valid indexes, so that only the sorting can be the reason for the
  // refusal.
  struct Case {
    const char* what;
    bool sorted;
    std::function<void(TStringList&)> act;
    const char16_t* message;
  } cases[] = {
      {"Get", false, [](TStringList& l) { l.Strings(3); }, u"List index out of bounds (3)"},
      {"Objects", false, [](TStringList& l) { l.Objects(-1); }, u"List index out of bounds (-1)"},
      {"Put", false, [](TStringList& l) { l.SetStrings(3, u"x"); }, u"List index out of bounds (3)"},
      {"Delete", false, [](TStringList& l) { l.Delete(3); }, u"List index out of bounds (3)"},
      {"Insert", false, [](TStringList& l) { l.Insert(4, u"x"); }, u"List index out of bounds (4)"},
      {"Exchange", false, [](TStringList& l) { l.Exchange(0, 3); }, u"List index out of bounds (3)"},
      {"Move", false, [](TStringList& l) { l.Move(3, 0); }, u"List index out of bounds (3)"},
      {"Capacity", false, [](TStringList& l) { l.SetCapacity(2); }, u"List capacity out of bounds (2)"},
      {"sorted Insert", true, [](TStringList& l) { l.Insert(0, u"x"); }, u"Operation not allowed on sorted list"},
      {"sorted Put", true, [](TStringList& l) { l.SetStrings(0, u"x"); }, u"Operation not allowed on sorted list"},
      {"sorted Move", true, [](TStringList& l) { l.Move(0, 2); }, u"Operation not allowed on sorted list"},
      {"sorted Value", true, [](TStringList& l) { l.SetValueFromIndex(0, u"x"); },
       u"Operation not allowed on sorted list"},
  };
  for (const Case& c : cases) {
    TStringList list;
    // The items are already in order, so SetSorted moves nothing and the same contents can be
    // expected for both kinds of case.
    SetItems(list, {u"a", u"b", u"c"});
    list.SetSorted(c.sorted);
    EXPECT_EQ(MessageOf<EStringListError>([&] { c.act(list); }), c.message) << c.what;
    EXPECT_EQ(ItemsOf(list), (Items{u"a", u"b", u"c"})) << c.what;
  }
}

TEST(TStrings, TextSplitsAtAnyLineBreakAndJoinsWithCrLf) {
  struct Case {
    const char16_t* text;
    Items lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\nb\rc\r\n", {u"a", u"b", u"c"}},
      {u"a\r\n\r\nb\n", {u"a", u"", u"b"}},
      {u"\r\n", {u""}},
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"x\r\n\n", {u"x", u""}},
  };
  // A break ends a line rather than separating two, so "x\r\n\n" gives "x" and one empty item,
  // with no third item after the last break. Only CR followed by LF counts as one break: "\n\r" is
  // two and leaves an empty item between them.
  for (const Case& c : cases) {
    TStringList list, given;
    list.SetText(c.text);
    given.SetText(String(c.text));  // a text given away: moved in when it has no break
    EXPECT_EQ(ItemsOf(list), c.lines) << ToUTF8(c.text);
    EXPECT_EQ(ItemsOf(given), c.lines) << ToUTF8(c.text);
    // Text is compared as well because the two SetText calls may take different paths to the same
    // items.
    EXPECT_EQ(given.Text(), list.Text()) << ToUTF8(c.text);
  }
  TStringList list;
  SetItems(list, {u"a", u"", u"b"});
  // Text puts a break after each item, the last one too. That is why an empty last item isn't lost
  // when the text is read back.
  EXPECT_EQ(list.Text(), u"a\r\n\r\nb\r\n");
  list.SetLineBreak(u"|");
  EXPECT_EQ(list.Text(), u"a||b|");
  // Once the line break is "|", CR and LF are ordinary characters. The text ends in two breaks:
  // the first ends "y\r\nz" and the second ends an empty item.
  list.SetText(u"x|y\r\nz||");
  EXPECT_EQ(ItemsOf(list), (Items{u"x", u"y\r\nz", u""}));
  // The text given away has to honour the list's own line break too, both when it occurs and when
  // it doesn't.
  list.SetText(String(u"x|y"));
  EXPECT_EQ(ItemsOf(list), (Items{u"x", u"y"}));
  list.SetText(String(u"y\r\nz"));  // no "|": one item
  EXPECT_EQ(ItemsOf(list), (Items{u"y\r\nz"}));
  list.Clear();
  EXPECT_EQ(list.Text(), u"");
}

TEST(TStrings, DelimitedAndCommaText) {
  struct Get {
    Items items;
    Char delimiter;
    bool strict;
    const char16_t* text;
  } gets[] = {
      {{u"a", u"b c", u"d\"e", u""}, u',', false, u"a,\"b c\",\"d\"\"e\","},
      {{u""}, u',', false, u"\"\""},
      {{}, u',', false, u""},
      {{u"a b", u"c;d", u"e,f"}, u';', true, u"a b;\"c;d\";e,f"},
      {{u"a b", u"\tx"}, u';', false, u"\"a b\";\"\tx\""},
  };
  // Without strict mode an item is quoted when it holds a blank, a tab, the delimiter or a quote,
  // and inner quotes are doubled. In strict mode blanks need no quotes. A single empty item is
  // written as two quotes, since empty text already stands for a list with no items.
  for (const Get& g : gets) {
    TStringList list;
    SetItems(list, g.items);
    list.SetDelimiter(g.delimiter);
    list.SetStrictDelimiter(g.strict);
    EXPECT_EQ(list.DelimitedText(), g.text) << ShowItems(g.items);
  }
  struct Set {
    // A view with a length, because one case holds a NUL in the middle that would end a plain
    // literal early.
    StringView text;
    bool strict;
    Items items;
  } sets[] = {
      {u"a, b ,\"c d\",,\"e\"\"f\"", false, {u"a", u"b", u"c d", u"", u"e\"f"}},
      {u"a b", false, {u"a", u"b"}},
      {u"a b", true, {u"a b"}},
      {u" a , b ", true, {u" a ", u" b "}},
      {u"a,", false, {u"a", u""}},
      {u",", false, {u"", u""}},
      {u"\"unterminated", false, {u"unterminated"}},
      {u"\"a\"b,c", false, {u"a", u"b", u"c"}},
      {u"", false, {}},
      {u"   ", false, {}},
      {u"\"\"", false, {u""}},
      {StringView(u"a\0b", 3), false, {u"a", u"b"}},  // a NUL separates like a blank
  };
  // Without strict mode blanks separate items too, and those around a delimiter are dropped; in
  // strict mode they belong to the item. A delimiter at the end adds an empty item, so "," gives
  // two. A closing quote ends its item even without a delimiter, so "a"b gives two items.
  for (const Set& s : sets) {
    TStringList list;
    // An item from before shows that setting the text replaces the contents, also when the new
    // text is empty.
    list.Add(u"old");
    list.SetStrictDelimiter(s.strict);
    list.SetDelimitedText(s.text);
    EXPECT_EQ(ItemsOf(list), s.items) << ToUTF8(s.text);
  }
  // CommaText ignores the list's own delimiter settings.
  TStringList list;
  list.SetDelimiter(u';');
  list.SetStrictDelimiter(true);
  // The blank separates and the semicolon doesn't, which is the opposite of what the strict mode
  // and delimiter set above would give.
  list.SetCommaText(u"x y;z,w");
  EXPECT_EQ(ItemsOf(list), (Items{u"x", u"y;z", u"w"}));
  EXPECT_EQ(list.CommaText(), u"x,y;z,w");
}

TEST(TStrings, DelimitedTextRoundTripsAnyItems) {
  // The fixed seed gives the same lists on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  // Holds the characters that quoting has to deal with, next to plain letters. The index is taken
  // modulo the size less one, which leaves out the terminating NUL.
  const char16_t alphabet[] = u"ab ,;\"\t'=\u00e9";
  for (int round = 0; round < 500; ++round) {
    // Zero to four items of zero to four characters, so empty lists and empty items come up as
    // well.
    Items items(rng() % 5);
    for (String& s : items)
      for (int n = int(rng() % 5); n > 0; --n) s += alphabet[rng() % (std::size(alphabet) - 1)];
    for (bool strict : {false, true}) {
      TStringList a, b;
      SetItems(a, items);
      a.SetStrictDelimiter(strict);
      b.SetStrictDelimiter(strict);
      a.SetDelimiter(u';');
      b.SetDelimiter(u';');
      // Both lists must share the delimiter and strict mode: text written without quotes around
      // its blanks in strict mode would fall apart when read without it.
      b.SetDelimitedText(a.DelimitedText());
      ASSERT_EQ(ItemsOf(b), items) << ShowItems(items) << " as " << ToUTF8(a.DelimitedText());
      b.SetCommaText(a.CommaText());
      ASSERT_EQ(ItemsOf(b), items) << ShowItems(items);
    }
  }
}

TEST(TStrings, NamesAndValues) {
  TStringList list;
  // The first separator splits the item, so "Bee=2=3" has the value "2=3". "plain" has no
  // separator and so neither name nor value, while "=x" has a value under an empty name.
  SetItems(list, {u"a=1", u"Bee=2=3", u"plain", u"=x"});
  EXPECT_EQ(list.Names(0), u"a");
  EXPECT_EQ(list.Names(2), u"");
  EXPECT_EQ(list.Names(3), u"");
  EXPECT_EQ(list.Values(u"bee"), u"2=3");  // names compare with letters folded
  EXPECT_EQ(list.Values(u"plain"), u"");
  EXPECT_EQ(list.ValueFromIndex(1), u"2=3");
  EXPECT_EQ(list.ValueFromIndex(2), u"");
  EXPECT_EQ(list.ValueFromIndex(3), u"x");
  // A bad index gives an empty value here, whereas Strings raises for one.
  EXPECT_EQ(list.ValueFromIndex(-1), u"");
  EXPECT_EQ(list.IndexOfName(u"BEE"), 1);
  EXPECT_EQ(list.IndexOfName(u"plain"), -1);
  // A name that exists keeps its place and gets the new value; a name not found is appended as a
  // new item.
  list.SetValues(u"a", u"9");
  list.SetValues(u"new", u"v");
  list.SetValues(u"bee", u"");  // an empty value deletes the item
  // With Bee deleted, index 1 is now "plain". It has no name, so its whole text gives way to the
  // separator and the value, "=p".
  list.SetValueFromIndex(1, u"p");
  EXPECT_EQ(ItemsOf(list), (Items{u"a=9", u"=p", u"=x", u"new=v"}));
  // The separator counts at the time of the lookup and isn't stored with the items.
  list.SetNameValueSeparator(u':');
  list.Add(u"k:v");
  EXPECT_EQ(list.Values(u"k"), u"v");
}

// Adds one to an outside counter when it is destroyed, so the tests can tell how many objects a
// list has freed. The counter must outlive the item.
class TCountedItem : public TObject {
 public:
  explicit TCountedItem(int* freed) : freed_(freed) {}
  ~TCountedItem() override { ++*freed_; }
  int* freed_;
};

TEST(TStringList, OwnedObjectsAreFreedWithTheirItems) {
  int freed = 0;
  auto* kept = new TCountedItem(&freed);
  {
    // The argument makes the list own its objects. The inner block ends the list's life before the
    // counter is read.
    TStringList list(true);
    list.AddObject(u"a", new TCountedItem(&freed));
    list.AddObject(u"b", kept);
    list.AddObject(u"c", new TCountedItem(&freed));
    list.AddObject(u"d", new TCountedItem(&freed));
    list.AddObject(u"e", nullptr);
    list.Delete(0);
    EXPECT_EQ(freed, 1);
    list.SetObjects(0, nullptr);  // taking the object out of an item does not free it
    list.Move(0, 2);              // moving keeps the object
    EXPECT_EQ(freed, 1);
    // After Move the order is c, d, b, e, and after Exchange it is d, c, b, e. Both b and e now
    // have no object, and the search returns the first of them, at 2.
    list.Exchange(0, 1);
    EXPECT_EQ(list.IndexOfObject(nullptr), 2);
    list.Delete(list.IndexOf(u"c"));
    EXPECT_EQ(freed, 2);
  }  // d goes with the list
  EXPECT_EQ(freed, 3);
  // The object was taken out of the list before the list ended, so it still belongs to the test.
  // Had the list freed it, this would be a second delete.
  delete kept;
  TStringList notOwning;
  int other = 0;
  // This object lives on the stack, so a list that doesn't own its objects must not delete it.
  TCountedItem o(&other);
  notOwning.AddObject(u"x", &o);
  notOwning.Clear();
  EXPECT_EQ(other, 0);
}

TEST(TStringList, ChangeNoticesAndBatches) {
  TStringList list;
  std::vector<std::string> log;
  list.OnChanging = [&](TObject* s) {
    EXPECT_EQ(s, &list);
    log.push_back("changing");
  };
  // The count is read while the notice runs, which shows that OnChange comes after the change is
  // in place.
  list.OnChange = [&](TObject*) { log.push_back("change " + std::to_string(list.Count())); };
  list.Add(u"a");
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change 1"}));
  log.clear();
  // Only the outermost pair sends notices, one at its start and one at its end. The three lines
  // set inside less the one deleted leave 2, the count that is logged.
  list.BeginUpdate();
  list.Add(u"b");
  list.BeginUpdate();
  list.SetText(u"x\ny\nz");
  list.EndUpdate();
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change 2"}));
  log.clear();
  list.SetCommaText(u"p,q");  // one batch
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change 2"}));
  log.clear();
  list.SetText(String(u"one line"));
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change 1"}));
}

// The comparison gets the list and two indexes, not the strings. The sizes become int before the
// subtraction, so that a shorter first item gives a negative result.
int ByLength(TStringList* l, Integer a, Integer b) {
  return int(l->Strings(a).size()) - int(l->Strings(b).size());
}

TEST(TStringList, SortCustomSortAndBulkText) {
  TStringList list;
  SetItems(list, {u"ccc", u"a", u"bb", u"dddd"});
  list.CustomSort(ByLength);
  EXPECT_EQ(ItemsOf(list), (Items{u"a", u"bb", u"ccc", u"dddd"}));
  // Alphabetical order happens to equal the order by length for these items, so Sort must leave
  // them in place.
  list.Sort();
  EXPECT_EQ(ItemsOf(list), (Items{u"a", u"bb", u"ccc", u"dddd"}));
  list.SetSorted(true);
  list.CustomSort(ByLength);  // a sorted list stays as it is
  EXPECT_EQ(list[0], u"a");

  // Setting a large text on a sorted list gives what adding its lines one by one gives.
  std::mt19937 rng(9);
  std::vector<String> lines;
  // One to three letters out of a, b and c in either case allow only 258 different strings, so
  // 3000 lines are sure to hold many duplicates, both exact and differing in case.
  for (int i = 0; i < 3000; ++i) {
    String s;
    // About one letter in four is shifted to its capital.
    for (int n = 1 + int(rng() % 3); n > 0; --n) s += char16_t(u'a' + rng() % 3) + (rng() % 4 == 0 ? u'A' - u'a' : 0);
    lines.push_back(s);
  }
  String text;
  for (const String& s : lines) text += s + u"\n";
  for (TDuplicates dup : {dupIgnore, dupAccept}) {
    for (bool caseSensitive : {false, true}) {
      TStringList bulk, oneByOne;
      for (TStringList* l : {&bulk, &oneByOne}) {
        l->SetSorted(true);
        l->SetDuplicates(dup);
        l->SetCaseSensitive(caseSensitive);
      }
      bulk.SetText(text);
      for (const String& s : lines) oneByOne.Add(s);
      // The comparison is exact, so the spelling that survives among duplicates and the order of
      // equal items must agree too, not only the sorted order.
      EXPECT_EQ(ItemsOf(bulk), ItemsOf(oneByOne)) << dup << caseSensitive;
    }
  }
  TStringList strict;
  strict.SetSorted(true);
  strict.SetDuplicates(dupError);
  EXPECT_EQ(MessageOf<EStringListError>([&] { strict.SetText(u"b\na\nb"); }),
            u"String list does not allow duplicates");
  // The list must stay usable after the refused text: whatever that attempt left is replaced.
  strict.SetText(u"b\na\nc");
  EXPECT_EQ(ItemsOf(strict), (Items{u"a", u"b", u"c"}));
}

// A list as the core library derives one: its own comparison and search.
class TOrdinalList : public TStringList {
 public:
  // Find is const, so the counter is raised through a const_cast; that is allowed because the list
  // in the test isn't a const object.
  int finds = 0;
  bool Find(const String& S, Integer& Index) const override {
    ++const_cast<TOrdinalList*>(this)->finds;
    return TStringList::Find(S, Index);
  }

 protected:
  // The arguments are swapped, which turns the order round: c comes before b and a.
  int CompareStrings(const String& a, const String& b) const override { return CompareStr(b, a); }
};

TEST(TStringList, DerivedComparisonAndFindAreUsed) {
  TOrdinalList list;
  list.SetSorted(true);
  for (const char16_t* s : {u"b", u"c", u"a"}) list.Add(s);
  EXPECT_EQ(ItemsOf(list), (Items{u"c", u"b", u"a"}));  // reversed order
  EXPECT_EQ(list.IndexOf(u"a"), 2);
  // Each of the three adds looks up its place with one Find, and IndexOf makes the fourth call.
  EXPECT_EQ(list.finds, 4);
}

// The hashed list answers as the plain one through every kind of change, with the
// comparison and the name separator switched on the way and changes batched.
TEST(THashedStringList, LookupsMatchThePlainListThroughChanges) {
  THashedStringList hashed;
  TStringList plain;
  std::mt19937 rng(7);
  // The keys pair spellings that differ only in case, names with either separator, an empty item
  // and an empty name, so switching the comparison or the separator changes what the probes find.
  const Items keys = {u"a", u"A", u"b=1", u"B=2", u"c:3", u"name=x", u"NAME=y", u"", u"=v", u"z"};
  const Items probes = {u"a", u"b=1", u"B=1", u"c:3", u"name", u"NAME", u"b", u"c", u"", u"missing", u"Z"};
  // Applies one change to both lists. Random values must be drawn before the call; drawn inside
  // the function they would differ between the two lists.
  auto both = [&](const std::function<void(TStringList&)>& f) {
    f(hashed);
    f(plain);
  };
  for (int step = 0; step < 400; ++step) {
    const String k = keys[rng() % keys.size()];
    switch (rng() % 9) {
      case 0: case 1: case 2: both([&](TStringList& l) { l.Add(k); }); break;
      case 3: if (plain.Count() > 0) { const Integer i = Integer(rng() % plain.Count()); both([&](TStringList& l) { l.Delete(i); }); } break;
      // Put is refused on a sorted list, so replacing and exchanging are left out while sorting is
      // on. All guards ask the plain list, whose state the hashed one shares.
      case 4: if (plain.Count() > 0 && !plain.Sorted()) { const Integer i = Integer(rng() % plain.Count()); both([&](TStringList& l) { l.Put(i, k); }); } break;
      case 5: if (plain.Count() > 1 && !plain.Sorted()) { const Integer a = Integer(rng() % plain.Count()), b = Integer(rng() % plain.Count()); both([&](TStringList& l) { l.Exchange(a, b); }); } break;
      case 6: { const bool cs = !plain.CaseSensitive(); both([&](TStringList& l) { l.SetCaseSensitive(cs); }); } break;
      case 7: { const Char sep = plain.NameValueSeparator() == u'=' ? u':' : u'='; both([&](TStringList& l) { l.SetNameValueSeparator(sep); }); } break;
      case 8:
        if (step % 3 == 0) {
          const bool sorted = !plain.Sorted();
          // Duplicates are accepted before sorting is switched on, so that later adds of a key
          // already present still add an item.
          both([&](TStringList& l) { l.SetDuplicates(dupAccept); l.SetSorted(sorted); });
        } else {
          both([&](TStringList& l) { l.BeginUpdate(); l.Add(k); l.Add(u"late=1"); l.EndUpdate(); });
        }
        break;
    }
    // Every probe runs after every step, so whatever the hashed list remembers from earlier
    // lookups has to be right again after the next change.
    for (const String& p : probes) {
      ASSERT_EQ(hashed.IndexOf(p), plain.IndexOf(p)) << "step " << step << " " << ToUTF8(p) << " " << ShowItems(ItemsOf(plain));
      ASSERT_EQ(hashed.IndexOfName(p), plain.IndexOfName(p)) << "step " << step << " " << ToUTF8(p) << " " << ShowItems(ItemsOf(plain));
    }
  }
  both([&](TStringList& l) { l.Clear(); });
  EXPECT_EQ(hashed.IndexOf(u"a"), -1);
  EXPECT_EQ(hashed.IndexOfName(u"name"), -1);
}

TEST(TStrings, LoadAndSaveWithEncodings) {
  // Takes ints, so that characters and byte values can stand side by side in one list.
  auto bytes = [](std::initializer_list<int> b) { return TBytes(b.begin(), b.end()); };
  struct Case {
    const char* what;
    TBytes in;
    TEncoding* given;
    Items lines;
    TEncoding* found;
  } cases[] = {
      {"utf-8 mark", bytes({0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, '\r', '\n', 'b'}), nullptr, {u"a\u00e9", u"b"},
       TEncoding::UTF8()},
      {"utf-16le mark", bytes({0xFF, 0xFE, 'x', 0, 0xAC, 0x20, '\n', 0, 'y', 0}), nullptr, {u"x\u20ac", u"y"},
       TEncoding::Unicode()},
      {"utf-16be mark", bytes({0xFE, 0xFF, 0, 'x', 0, '\r', 0, 'y'}), nullptr, {u"x", u"y"},
       TEncoding::BigEndianUnicode()},
      {"no mark: ANSI", bytes({'c', 'a', 'f', 0xE9, '\n', 0x80}), nullptr, {u"caf\u00e9", u"\u20ac"},
       TEncoding::ANSI()},
      {"utf-8 without mark is read as ANSI", bytes({0xC3, 0xA9}), nullptr, {u"\u00c3\u00a9"}, TEncoding::ANSI()},
      {"given encoding", bytes({0xC3, 0xA9}), TEncoding::UTF8(), {u"\u00e9"}, TEncoding::UTF8()},
      {"given encoding skips its mark", bytes({0xEF, 0xBB, 0xBF, 'z'}), TEncoding::UTF8(), {u"z"},
       TEncoding::UTF8()},
      {"empty", bytes({}), nullptr, {}, TEncoding::ANSI()},
  };
  // With no encoding given, a mark at the start decides, and without one ANSI is used. The bytes
  // C3 A9 therefore load as two characters, but as one when UTF-8 is given. The mark never becomes
  // part of the first item.
  for (const Case& c : cases) {
    TBytesStream in(c.in);
    TStringList list;
    list.LoadFromStream(&in, c.given);
    EXPECT_EQ(ItemsOf(list), c.lines) << c.what;
    // This compares pointers, so a call such as TEncoding::UTF8() has to return the same object
    // each time.
    EXPECT_EQ(list.Encoding(), c.found) << c.what;
    // Saving uses the encoding found, with its mark.
    TBytesStream out;
    list.SaveToStream(&out);
    // Built from Text and not from the input, because saving ends each line with CR LF even where
    // the input had LF or no break at the end.
    TBytes expected = c.found->GetPreamble();
    const TBytes body = c.found->GetBytes(list.Text());
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(out.Bytes(), expected) << c.what;
  }
  // Loading starts at the stream's position.
  TBytesStream in(bytes({'s', 'k', 'i', 'p', 'o', 'k'}));
  in.SetPosition(4);
  TStringList list;
  list.LoadFromStream(&in);
  EXPECT_EQ(ItemsOf(list), (Items{u"ok"}));
  // An explicit encoding wins; WriteBOM off leaves the mark out.
  TBytesStream out;
  list.SetWriteBOM(false);
  list.SaveToStream(&out, TEncoding::Unicode());
  EXPECT_EQ(out.Bytes(), bytes({'o', 0, 'k', 0, '\r', 0, '\n', 0}));
  // A character the ANSI page lacks is saved as "?".
  TBytesStream ansi;
  // The list still has the ANSI encoding found by the load above: naming Unicode for one save
  // didn't replace it, and neither does SetText.
  list.SetText(u"\u0416");
  list.SaveToStream(&ansi);
  EXPECT_EQ(ansi.Bytes(), bytes({'?', '\r', '\n'}));
}

TEST(TStrings, FilesRoundTrip) {
  char tmpl[] = "/tmp/vm_strings_XXXXXX";
  // mkdtemp writes the final name into its argument, which is why the template is a writable
  // array.
  const std::string dir = mkdtemp(tmpl);
  const String name = UTF8ToString(dir + "/list.txt");
  TStringList list;
  list.SetText(u"\u0416\u0438\u0437\u043d\u044c\nline 2");
  list.SaveToFile(name, TEncoding::UTF8());
  TStringList again;
  again.LoadFromFile(name);
  EXPECT_TRUE(again.Equals(&list));
  EXPECT_EQ(again.Encoding(), TEncoding::UTF8());
  EXPECT_EQ(std::filesystem::file_size(dir + "/list.txt"), 3u + 10 + 2 + 6 + 2);
  EXPECT_THROW(again.LoadFromFile(UTF8ToString(dir + "/missing.txt")), EFOpenError);
  std::filesystem::remove_all(dir);
}

TEST(TStrings, AssignAddStringsAndEquals) {
  TStringList a, b;
  int x = 0;
  TObject o;
  a.AddObject(u"one", &o);
  a.Add(u"two");
  a.SetDelimiter(u'|');
  b.Add(u"old");
  // Assign replaces the old item and brings the objects and the delimiter along with the strings.
  b.Assign(&a);
  EXPECT_TRUE(b.Equals(&a));
  EXPECT_EQ(b.Objects(0), &o);
  EXPECT_EQ(b.Delimiter(), u'|');
  b.AddStrings(&a);
  EXPECT_EQ(ItemsOf(b), (Items{u"one", u"two", u"one", u"two"}));
  EXPECT_FALSE(b.Equals(&a));
  // Assigning a list to itself must keep its four items; clearing first and copying afterwards
  // would leave none.
  b.Assign(&b);
  EXPECT_EQ(b.Count(), 4);
  (void)x;
}

}  // namespace
