// For-in loops over objects through enumerators, the "in" test on objects, and
// case labels with ranges: the sequences python3 loops give for the same items,
// collections changed or freed by the loop body, and halting long loops.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "rtl/objecthandles.h"
#include "rtl/stringlist.h"
#include "script/script_init.h"
#include "script/scriptenumerators.h"
#include "script/scriptstatements.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

// A collection of integers with an enumerator of its own, a subclass that has
// none, and a class that has no enumerator anywhere up its chain.
class TForInBag : public TObject {
  VM_CLASS(TForInBag, TObject)
 public:
  std::vector<Integer> Items;
};

class TForInSubBag : public TForInBag {
  VM_CLASS(TForInSubBag, TForInBag)
};

class TForInPlain : public TObject {
  VM_CLASS(TForInPlain, TObject)
};

class TBagEnumerator : public THtScriptEnumerator {
  VM_CLASS(TBagEnumerator, THtScriptEnumerator)
 public:
  // Counts the enumerators that exist now. The constructor adds and the destructor subtracts, so
  // anything but 0 after a run means that a loop kept its enumerator.
  static inline Integer Live = 0;
  // The cast is unchecked. It holds because this enumerator is registered for TForInBag, so it is
  // created for that class and its descendants.
  explicit TBagEnumerator(TObject* AInstance) : FBag(static_cast<TForInBag*>(AInstance)) { ++Live; }
  ~TBagEnumerator() override { --Live; }
  // The index starts at -1, before the first item, so Next has to succeed before GetCurrent may be
  // called. The size is read anew on each step and cast to a signed type to match the index.
  bool Next() override { return ++FIndex < Integer(FBag->Items.size()); }
  void GetCurrent(Variant& Value) override { Value = Variant(FBag->Items[size_t(FIndex)]); }

 private:
  TForInBag* FBag;
  Integer FIndex = -1;
};

// A string collection that is not a TStringList.
class TFixedStrings : public TStrings {
  VM_CLASS(TFixedStrings, TStrings)
 public:
  std::vector<String> L;
  // at() throws for an index outside the vector, so an enumerator that reads past the end shows up
  // as a failure instead of undefined behaviour.
  String Get(Integer Index) const override { return L.at(size_t(Index)); }
  Integer GetCount() const override { return Integer(L.size()); }
  void Insert(Integer Index, const String& S) override { L.insert(L.begin() + Index, S); }
  void Delete(Integer Index) override { L.erase(L.begin() + Index); }
  void Clear() override { L.clear(); }
};

}  // namespace

VM_IMPLEMENT_CLASS(TForInBag)
VM_IMPLEMENT_CLASS(TForInSubBag)
VM_IMPLEMENT_CLASS(TForInPlain)
VM_IMPLEMENT_CLASS(TBagEnumerator)
VM_IMPLEMENT_CLASS(TFixedStrings)

namespace {

// Splits at line feeds; a line feed at the end of the file adds no empty last line. Joined puts
// one after each line again, which is the form the output of print is compared in.
std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> r;
  std::stringstream ss(U8(ReadText(path)));
  for (std::string line; std::getline(ss, line);) r.push_back(line);
  return r;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string r;
  for (const auto& l : lines) r += l + "\n";
  return r;
}

// name(node): the tag, "#text:" and the text, or "#comment".
void NodeName(THtScriptParser*, TScriptStack& s, Integer top, Integer, Variant& Res) {
  auto* n = static_cast<THtNode*>(VariantToObject(s[size_t(top)]->GetValue()));
  if (n->Tag().empty()) Res = Variant(u"#text:" + n->Content());
  else if (n->Tag() == u"!") Res = Variant(String(u"#comment"));
  else Res = Variant(LowerCase(n->Tag()));
}

// drop(node): the node leaves its parent and is freed.
void DropNode(THtScriptParser*, TScriptStack& s, Integer top, Integer, Variant&) {
  auto* n = static_cast<THtNode*>(VariantToObject(s[size_t(top)]->GetValue()));
  // The removal goes through the parent, so the node must have one.
  n->Parent()->DeleteChild(n);
}

// release(obj): the host frees the object while the script still refers to it.
void ReleaseObj(THtScriptParser*, TScriptStack& s, Integer top, Integer, Variant&) {
  delete VariantToObject(s[size_t(top)]->GetValue());
}

class ForInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeScript();
    THtScriptGlobal* g = GetScriptGlobal();
    // The registrations go to the global script object and are made once for the whole suite. Only
    // the base class gets an enumerator; the subclass is registered without one, so a loop over it
    // works just if the search goes up to TForInBag.
    g->RegisterClass(String(), nullptr, &TForInBag::ClassInfo())->EnumeratorClass = &TBagEnumerator::ClassInfo();
    g->RegisterClass(String(), nullptr, &TForInSubBag::ClassInfo());
    g->RegisterClass(String(), nullptr, &TForInPlain::ClassInfo());
  }

  // Output of a program that sees the given objects, or "error: " and the message.
  std::string Run(const String& text, std::initializer_list<std::pair<const char16_t*, TObject*>> objects = {}) {
    // Print writes to this shared buffer, so it is emptied before each program. The parser is new
    // each time, and no script variable carries over from one run to the next. If the program
    // fails, the message follows whatever was printed before, so a test can also see how far it
    // got.
    gOut.clear();
    THtScriptParser p(text);
    p.RegisterMagicFunc(u"print", Print, -1, u"");
    p.RegisterMagicFunc(u"name", NodeName, 1, u"");
    p.RegisterMagicFunc(u"drop", DropNode, 1, u"");
    p.RegisterMagicFunc(u"release", ReleaseObj, 1, u"");
    for (const auto& [name, obj] : objects) p.RegisterObject(name, obj);
    try {
      p.Run();
    } catch (const Exception& e) {
      gOut += "error: " + U8(e.Message());
    }
    return gOut;
  }
};

}  // namespace

// The "in" test uses the same enumerators as the loop, so it finds inherited ones and fails with
// the same message where there is none. After break the loop variable keeps the item it stopped
// at, hence "after 1". An empty collection runs the body zero times.
TEST_F(ForInTest, EnumeratorsAreFoundUpTheClassChain) {
  TForInBag bag;
  bag.Items = {3, 1, 4};
  TForInSubBag sub;
  sub.Items = {9, 8};
  TForInPlain plain;
  TForInBag empty;
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {u"for x in bag do print(x);", "3\n1\n4\n"},
      {u"for x in bag index i do print(i, ':', x);", "0:3\n1:1\n2:4\n"},
      {u"for x in sub do print(x);", "9\n8\n"},
      {u"for x in empty do print(x); print('done');", "done\n"},
      {u"for x in bag do begin if x = 1 then break; print(x) end; print('after ', x);", "3\nafter 1\n"},
      {u"for x in bag do begin if x = 1 then continue; print(x) end;", "3\n4\n"},
      {u"print(4 in bag, ' ', 5 in bag, ' ', 9 in sub, ' ', 3 in empty);", "True False True False\n"},
      {u"for x in plain do print(x);", "error: No enumerator found for class TForInPlain at line 0 \r\n"},
      {u"print(1 in plain);", "error: No enumerator found for class TForInPlain at line 0 \r\n"},
      {u"for x in 5 do print(x);", "error: No enumerator found for simple type 3 at line 0 \r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run(c.text, {{u"bag", &bag}, {u"sub", &sub}, {u"plain", &plain}, {u"empty", &empty}}), c.expected)
        << U8(c.text);
  // An object freed before the loop starts.
  EXPECT_EQ(Run(u"release(gone); for x in gone do print(x);", {{u"gone", new TForInBag}}), "error: Object is nul");
}

// The five programs leave the loop by its normal end, by break, by exit from a procedure, by an
// error that ends the program and by an exception the script catches. The printed output does not
// matter; Live is read once Run has returned and its parser is gone.
TEST_F(ForInTest, TheLoopFreesItsEnumeratorHoweverItEnds) {
  TForInBag bag;
  bag.Items = {1, 2, 3};
  const char16_t* texts[] = {
      u"for x in bag do ;",
      u"for x in bag do break;",
      u"procedure P; begin for x in bag do exit; end; P;",
      u"for x in bag do x := 1 div 0;",
      u"try for x in bag do raise Exception.Create('out'); except print('caught') end;",
  };
  for (const char16_t* t : texts) {
    Run(t, {{u"bag", &bag}});
    EXPECT_EQ(TBagEnumerator::Live, 0) << U8(t);
  }
}

TEST_F(ForInTest, StringListsAndListsDeliverWhatAPythonLoopDoes) {
  const std::vector<std::string> strings = ReadLines("tests/script/golden/forin/strings.txt");
  TStringList sl;
  TFixedStrings fixed;
  for (const auto& s : strings) {
    sl.Add(UTF8ToString(s));
    fixed.L.push_back(UTF8ToString(s));
  }
  EXPECT_EQ(Run(u"for s in sl do print(s);", {{u"sl", &sl}}), Joined(strings));
  // Every string collection, not only TStringList.
  EXPECT_EQ(Run(u"for s in fixed do print(s);", {{u"fixed", &fixed}}), Joined(strings));
  EXPECT_EQ(Run(u"print('beta gamma' in fixed, ' ', 'zeta' in sl);", {{u"sl", &sl}, {u"fixed", &fixed}}),
            "True False\n");

  const std::vector<std::string> names = ReadLines("tests/script/golden/forin/objects.txt");
  TList list;
  // The vector owns the objects and the list gets plain pointers, so the vector must outlive the
  // runs.
  std::vector<std::unique_ptr<TStringList>> objects;
  for (const auto& n : names) {
    objects.push_back(std::make_unique<TStringList>());
    objects.back()->Add(UTF8ToString(n));
    list.Add(objects.back().get());
  }
  // Each object is a string list with one name, so o[0] prints which object the loop delivered.
  EXPECT_EQ(Run(u"for o in list do print(o[0]);", {{u"list", &list}}), Joined(names));
  // Membership goes by identity: the second object is found, while the list is not an element of
  // itself.
  EXPECT_EQ(Run(u"print(o in list, ' ', list in list);", {{u"list", &list}, {u"o", objects[1].get()}}),
            "True False\n");
}

TEST_F(ForInTest, ChildNodesMatchAnIndependentParser) {
  THtmlNode doc;
  doc.Parse(ReadText("tests/script/golden/forin/nodes.html"));
  THtNode* body = doc.FindNode(u"body");
  ASSERT_NE(body, nullptr);
  // Each call has its own c, and the recursion starts a new loop over the child while the outer
  // one is still under way. Loops that shared state would lose their place when the inner one
  // ends.
  const String walk =
      u"procedure Walk(n: TObject; depth: integer); var c: TObject; begin "
      u"for c in n do begin print(depth, ' ', name(c)); Walk(c, depth + 1) end end; "
      u"Walk(body, 0);";
  EXPECT_EQ(Run(walk, {{u"body", body}}), Joined(ReadLines("tests/script/golden/forin/nodes.txt")));
  // A query result (a node list) delivers its nodes in order.
  IPtr<THtNodeList> items = THtNodeList::NewQuery();
  for (THtNode* n : body->Children())
    if (n->Tag() == u"ul")
      for (THtNode* li : n->Children()) items->Add(li);
  EXPECT_EQ(Run(u"for n in items index i do print(i, name(n));", {{u"items", items.get()}}), "0li\n1li\n");
}

// The enumerator goes by index, so deleting the current item skips the next one. With a, b, c, d
// the body prints a and deletes it; index 1 is then c, and deleting the first item again leaves c
// and d, where index 2 is past the end.
TEST_F(ForInTest, BodiesThatChangeOrFreeTheirCollection) {
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      // Reads are live: appended items are seen, deleted ones are not.
      {u"sl := TStringList.Create; sl.Add('a'); sl.Add('b');"
       u"for s in sl do begin print(s); if sl.Count < 4 then sl.Add(s + '!') end; sl.Free;",
       "a\nb\na!\nb!\n"},
      {u"sl := TStringList.Create; sl.Add('a'); sl.Add('b'); sl.Add('c'); sl.Add('d');"
       u"for s in sl do begin print(s); sl.Delete(0) end; print(sl.Count); sl.Free;",
       "a\nc\n2\n"},
      {u"sl := TStringList.Create; sl.Add('a'); sl.Add('b');"
       u"for s in sl do begin print(s); sl.Clear end; print('end'); sl.Free;",
       "a\nend\n"},
      // The collection freed by the body ends the loop.
      {u"sl := TStringList.Create; sl.Add('a'); sl.Add('b');"
       u"for s in sl do begin print(s); sl.Free end; print('end');",
       "a\nend\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.expected) << U8(c.text);
  // The host frees its list while the script enumerates it.
  auto* hostList = new TStringList;
  hostList->Add(u"a");
  hostList->Add(u"b");
  EXPECT_EQ(Run(u"for s in sl do begin print(s); release(sl) end; print('end');", {{u"sl", hostList}}), "a\nend\n");

  // Nodes removed or freed during the loop.
  auto page = [] {
    auto d = std::make_unique<THtmlNode>();
    d->Parse(u"<body><p>1</p><p>2</p><p>3</p><p>4</p></body>");
    return d;
  };
  auto doc = page();
  THtNode* body = doc->FindNode(u"body");
  // The same skipping as with string lists: the first paragraph is dropped, index 1 is then the
  // third, and after its removal index 2 is past the end. Two nodes remain.
  EXPECT_EQ(Run(u"for n in body do begin print(name(n)); drop(n) end; print('end');", {{u"body", body}}),
            "p\np\nend\n");
  EXPECT_EQ(body->GetCount(), 2);
  doc = page();
  // Assigning a new page has destroyed the old tree, so the earlier body pointer is dead and must
  // be looked up again.
  body = doc->FindNode(u"body");
  // The script frees the document in the loop, so ownership is given up first; otherwise the
  // unique_ptr would delete it a second time. The body node goes with it, and the loop must stop
  // after one item.
  auto* holder = doc.release();
  EXPECT_EQ(Run(u"for n in body do begin print(name(n)); release(doc) end; print('end');",
                {{u"body", body}, {u"doc", holder}}),
            "p\nend\n");
}

TEST_F(ForInTest, HaltEndsALongLoopWithinOneIteration) {
  THtmlNode doc;
  doc.Parse(u"<p>a</p><p>b</p>");
  THtNodeList list;
  // The list repeats the same few nodes, which makes it long without building a large document.
  for (Integer i = 0; i < 1000000; ++i) list.Add(doc.GetNode(i % doc.GetCount()));
  // The body waits at its 500th run until another thread has asked for a halt.
  std::atomic<bool> asked{false};
  Integer runs = 0;
  THtScriptParser p(u"for n in list do tick();");
  p.RegisterObject(u"list", &list);
  std::thread watchdog([&] {
    while (!asked) std::this_thread::yield();
    p.Halt();
  });
  // The callback is registered as a lambda without captures, so it reaches the parser, the counter
  // and the flag through these statics. They must be set before Run.
  static THtScriptParser* current;
  static Integer* counter;
  static std::atomic<bool>* flag;
  current = &p;
  counter = &runs;
  flag = &asked;
  p.RegisterMagicFunc(u"tick", [](THtScriptParser*, TScriptStack&, Integer, Integer, Variant&) {
    // The 500th call signals the watchdog and waits until the halt is visible, so the halt falls
    // inside this iteration whatever the thread timing. One more iteration would make the count
    // 501.
    if (++*counter == 500) {
      *flag = true;
      while (!current->fHalt) std::this_thread::yield();
    }
  }, 0, u"");
  p.Run();
  // The thread uses the parser and the flag, both locals of this test, so it must end before they
  // do.
  watchdog.join();
  EXPECT_EQ(runs, 500);

  // Without a halt the whole list runs, also with an empty body.
  THtScriptParser q(u"n := 0; for x in list do n := n + 1; for x in list do ;");
  q.RegisterObject(u"list", &list);
  q.Run();
  EXPECT_EQ(q.GetVar(u"n").AsInteger(), 1000000);
}

// Both bounds of a range belong to it: 10..10 matches one value and 12..11 none. A range matches
// integers and single characters; 'ab' and 3.5 fall through to else without an error. In the row
// with the label x, the first pass compares 3 with 3 and the second with 4, so the label has to be
// read again each time.
TEST_F(ForInTest, CaseRangeLabels) {
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {u"for i := 0 to 12 do case i of 1..3: print(i, ' low'); 5, 7..8: print(i, ' mid'); 10..10: print(i, ' ten'); "
       u"12..11: print('empty range'); else print(i) end;",
       "0\n1 low\n2 low\n3 low\n4\n5 mid\n6\n7 mid\n8 mid\n9\n10 ten\n11\n12\n"},
      {u"for c in 'aZ5_' do case c of 'a'..'z': print(c, ' lower'); 'A'..'Z': print(c, ' upper'); "
       u"'0'..'9': print(c, ' digit') else print(c, ' other') end;",
       "a lower\nZ upper\n5 digit\n_ other\n"},
      {u"n := -5; case n of -10..-1: print('negative') end;", "negative\n"},
      {u"case 'ab' of 'a'..'z': print('no') else print('not a character') end;", "not a character\n"},
      {u"case 3.5 of 1..5: print('no') else print('not an ordinal') end;", "not an ordinal\n"},
      {u"x := case 7 of 1..5: 'low' 6..9: 'high' else 'other' end; print(x);", "high\n"},
      // Labels that are not literals are evaluated on every run; a bad literal
      // range fails when it is reached, not before.
      {u"x := 3; for i := 1 to 2 do begin case 3 of x: print('label'); else print('else') end; x := 4 end;",
       "label\nelse\n"},
      {u"print('before'); case 'a' of 'ab'..'c': print('no') end;",
       "before\nerror: Could not convert variant of type (UnicodeString) into type (Int64)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.expected) << U8(c.text);
}
