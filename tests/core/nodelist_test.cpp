#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "utf8out.h"

namespace {

// Tags of a list's nodes, joined.
std::string Tags(const IHtNodeList& l) {
  std::string s;
  for (THtNode* n : l) s += (s.empty() ? "" : ",") + U(n->Tag());
  return s;
}

// True when every node's next-sibling link points at the next entry.
bool LinksFollowOrder(const THtNodeList& l) {
  for (Integer i = 0; i < l.Count(); ++i)
    if (l.GetNode(i)->NextSibling() != (i + 1 < l.Count() ? l.GetNode(i + 1) : nullptr)) return false;
  return true;
}

THtmlNode* MakeNode(const char16_t* tag) { return new THtmlNode(tag); }

TEST(NodeList, OwningListKeepsSiblingLinksThroughEveryChange) {
  THtmlNode parent(u"div");
  THtNodeList* l = parent.Nodes();
  for (auto t : {u"a", u"b", u"c", u"d"}) parent.AddNode(MakeNode(t));
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* tags;
  } steps[] = {
      {"insert at 0", [&] { l->Insert(0, MakeNode(u"x")); }, "x,a,b,c,d"},
      {"insert at end", [&] { l->Insert(5, MakeNode(u"y")); }, "x,a,b,c,d,y"},
      {"delete middle", [&] { l->Delete(2); }, "x,a,c,d,y"},
      {"delete last", [&] { l->Delete(4); }, "x,a,c,d"},
      {"exchange first and last", [&] { l->Exchange(0, 3); }, "d,a,c,x"},
      {"exchange neighbours", [&] { l->Exchange(1, 2); }, "d,c,a,x"},
      {"move forward", [&] { l->Move(0, 2); }, "c,a,d,x"},
      {"move back", [&] { l->Move(3, 0); }, "x,c,a,d"},
  };
  for (auto& s : steps) {
    s.run();
    EXPECT_EQ(Tags(*l), s.tags) << s.what;
    EXPECT_TRUE(LinksFollowOrder(*l)) << s.what;
  }
  THtNode* last = l->GetNode(3);
  EXPECT_EQ(l->RemoveItem(last), 3);
  EXPECT_EQ(last->NextSibling(), nullptr);
  EXPECT_EQ(l->GetNode(2)->NextSibling(), nullptr);
  EXPECT_EQ(l->RemoveItem(last), -1);
  delete last;
  THtNode* first = l->Extract(l->GetNode(0));
  EXPECT_EQ(Tags(*l), "c,a");
  EXPECT_TRUE(LinksFollowOrder(*l));
  delete first;
  EXPECT_THROW(l->Delete(5), EListError);
  EXPECT_THROW(l->GetNode(-1), EListError);
}

// A child list's serial is kept from when it is first asked for: it must read
// no lower than the list's changes made before, and move with each one after.
TEST(NodeList, ChangeSerialAskedLateCoversEarlierChanges) {
  THtmlNode parent(u"div"), other(u"div");
  for (auto t : {u"a", u"b"}) parent.AddNode(MakeNode(t));
  const uint64_t afterOwn = THtNodeList::ChildListsSerial();
  for (auto t : {u"c", u"d"}) other.AddNode(MakeNode(t));
  const uint64_t& serial = parent.Nodes()->ChangeSerial();
  EXPECT_GE(serial, afterOwn);
  EXPECT_LE(serial, THtNodeList::ChildListsSerial());
  const uint64_t asked = serial;
  other.AddNode(MakeNode(u"e"));
  EXPECT_EQ(serial, asked);
  parent.AddNode(MakeNode(u"f"));
  EXPECT_GT(serial, asked);
  EXPECT_EQ(serial, THtNodeList::ChildListsSerial());
  EXPECT_EQ(&parent.Nodes()->ChangeSerial(), &serial);
}

// A change only marks the serial of child lists; the next read moves it on.
// Each read after changes (one or several, appends into room, parsed lone
// children, deletions) must be later than every read before them, and reads
// with no change between must agree.
TEST(NodeList, ListsSerialReadAfterAnyChangeIsLater) {
  THtmlNode parent(u"div"), parsed;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"first append", [&] { parent.AddNode(MakeNode(u"a")); }},
      {"two appends", [&] { for (auto t : {u"b", u"c"}) parent.AddNode(MakeNode(t)); }},
      {"append into room", [&] { parent.AddNode(MakeNode(u"d")); }},
      {"parse of lone children", [&] { parsed.Parse(u"<p><b>x</b></p>"); }},
      {"delete", [&] { parent.Nodes()->Delete(0); }},
  };
  uint64_t last = THtNodeList::ChildListsSerial();
  for (const auto& [name, change] : changes) {
    change();
    const uint64_t now = THtNodeList::ChildListsSerial();
    EXPECT_GT(now, last) << name;
    EXPECT_EQ(THtNodeList::ChildListsSerial(), now) << name;
    last = now;
  }
  EXPECT_EQ(Tags(*parent.Nodes()), "b,c,d");
  EXPECT_TRUE(LinksFollowOrder(*parent.Nodes()));
}

TEST(NodeList, QueryResultNeverTouchesLinksAndDiesWithItsLastReference) {
  THtmlNode root;
  root.Parse(u"<a></a><b></b><i></i>");
  THtNode* a = root.GetNode(0);
  THtNodeList* raw = nullptr;
  {
    IPtr<IHtNodeList> q;
    {
      IPtr<THtNodeList> l = THtNodeList::NewQuery();
      raw = l.get();
      l->Add(root.GetNode(2));
      l->Add(a);
      EXPECT_EQ(l->RefCount(), 1);
      q = l;
      EXPECT_EQ(l->RefCount(), 2);
    }
    EXPECT_EQ(raw->RefCount(), 1);
    EXPECT_EQ(Tags(*q), "i,a");
    EXPECT_EQ(a->NextSibling(), root.GetNode(1));
    // Chained operations hand back the same list.
    EXPECT_EQ(q->AddClass(u"x")->RemoveClass(u"x"), q.get());
  }
  // The nodes outlive the list.
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(U(root.GetOuterHTML()), "<body><a></a><b></b><i></i></body>");
  // An uncounted list ignores interface references.
  THtNodeList plain;
  EXPECT_EQ(plain._AddRef(), 0);
  EXPECT_EQ(plain._Release(), 0);
}

TEST(NodeList, EnumerationVisitsEntriesInOrder) {
  THtNodeList l;
  THtNodeListEnumerator e0 = l.GetEnumerator();
  EXPECT_FALSE(e0.MoveNext());
  THtmlNode a(u"a"), b(u"b");
  l.Add(&a);
  l.Add(&b);
  THtNodeListEnumerator e = l.GetEnumerator();
  std::vector<THtNode*> seen;
  while (e.MoveNext()) seen.push_back(e.GetCurrent());
  EXPECT_EQ(seen, (std::vector<THtNode*>{&a, &b}));
  EXPECT_EQ(Tags(l), "a,b");
}

TEST(NodeList, SetOperations) {
  THtmlNode root;
  root.Parse(u"<ul><li x=1>a</li><li>b</li><li x=y>c</li></ul><p x=''>d</p>");
  THtmlNode* ul = root.Node(0);
  auto query = [&] {
    IPtr<THtNodeList> l = THtNodeList::NewQuery();
    for (Integer i = 0; i < ul->Count(); ++i) l->Add(ul->GetNode(i));
    return l;
  };
  // Empty values before the first non-empty one vanish, later ones stay.
  IPtr<THtNodeList> q = query();
  q->Add(root.GetNode(1));
  q->Insert(0, root.GetNode(1));
  EXPECT_EQ(U(q->GetAttr(u"x")), "1,,y,");
  EXPECT_EQ(q->GetCSS(u"color"), u"");
  EXPECT_EQ(U(q->GetText()), "\r\nd\r\na\r\nb\r\nc\r\nd");
  q->Attribute(u"k", u"v")->on(u"click", u"f()");
  EXPECT_EQ(U(ul->Node(1)->GetOuterHTML()), "<li k=\"v\" onclick=\"f()\">b</li>");

  EXPECT_EQ(Tags(*query()->First()), "li");
  EXPECT_EQ(query()->Last()->GetNode(0), ul->GetNode(2));
  IPtr<THtNodeList> none = THtNodeList::NewQuery();
  EXPECT_EQ(none->First()->Last()->Count(), 0);
  EXPECT_EQ(none->GetHTML(), u"");

  // Parents repeat for siblings; a root drops out instead of leaving a nil entry.
  IPtr<THtNodeList> up = query();
  up->Add(&root);
  up->Parent();
  ASSERT_EQ(up->Count(), 3);
  for (THtNode* n : *up) EXPECT_EQ(n, ul);
  up->Parent()->Parent();
  EXPECT_EQ(up->Count(), 0);

  IPtr<THtNodeList> kids = THtNodeList::NewQuery();
  kids->Add(ul);
  kids->Add(root.GetNode(1));
  kids->Children();
  EXPECT_EQ(Tags(*kids), "li,li,li,");  // the p's text child has no tag
  EXPECT_EQ(U(kids->GetHTML()), "a");

  IPtr<THtNodeList> app = query();
  app->Append(u"em");
  EXPECT_EQ(Tags(*app), "em,em,em");
  EXPECT_EQ(app->GetNode(0)->Parent(), ul->GetNode(0));
  app->SetText(u"t&");
  EXPECT_EQ(U(ul->Node(0)->GetOuterHTML()), "<li k=\"v\" onclick=\"f()\" x=\"1\">a<em>t&amp;</em></li>");
  EXPECT_EQ(app->GetNode(0)->Content(), u"t&");

  IPtr<THtNodeList> html = query();
  html->SetHTML(u"<b>z</b>");
  EXPECT_EQ(U(ul->GetInnerHTML()),
            "<li k=\"v\" onclick=\"f()\" x=\"1\"><b>z</b></li><li k=\"v\" onclick=\"f()\"><b>z</b></li>"
            "<li k=\"v\" onclick=\"f()\" x=\"y\"><b>z</b></li>");
}

TEST(NodeList, RemoveDeletesQueryNodesAndRefusesChildLists) {
  THtmlNode root;
  root.Parse(u"<a></a><b></b><i></i><u></u>");
  IPtr<THtNodeList> q = THtNodeList::NewQuery();
  q->Add(root.GetNode(1));
  q->Add(root.GetNode(3));
  q->Remove();
  EXPECT_EQ(q->Count(), 0);
  EXPECT_EQ(U(root.GetOuterHTML()), "<body><a></a><i></i></body>");
  EXPECT_TRUE(LinksFollowOrder(*root.Nodes()));
  // The child list itself: refused before anything changes.
  EXPECT_THROW(root.Nodes()->Remove(), EInvalidOperation);
  EXPECT_EQ(U(root.GetOuterHTML()), "<body><a></a><i></i></body>");
  EXPECT_EQ(root.GetNode(0)->Parent(), &root);
}

TEST(NodeList, SortByAttributes) {
  THtmlNode root;
  root.Parse(u"<i a=2 b=x n=10></i><i a=1 b=y n=9></i><i a=2 b=z n=A></i><i a=1 b=w n=b></i>");
  auto order = [&](const THtNodeList& l, const char16_t* attr) {
    std::string s;
    for (THtNode* n : l) s += U(n->GetAttribute(attr)) + " ";
    return s;
  };
  IPtr<THtNodeList> q = THtNodeList::NewQuery();
  for (Integer i = 0; i < root.Count(); ++i) q->Add(root.GetNode(i));
  q->SortbyAttr(u"a,^b", scCaseSensitive, true);
  EXPECT_EQ(order(*q, u"b"), "y w z x ");
  // A query result sort leaves the document alone.
  EXPECT_EQ(root.GetNode(0)->GetAttribute(u"b"), u"x");
  q->SortbyAttr(u"n", scFloat, true);
  EXPECT_EQ(order(*q, u"n"), "A b 9 10 ");
  q->SortbyAttr(u"n", scCaseSensitive, true);
  EXPECT_EQ(order(*q, u"n"), "10 9 A b ");
  // Dates compare by day number, an empty one as day 0.
  const char16_t* days[] = {u"2021-03-01", u"", u"1999-12-31", u"2021-02-28"};
  for (Integer i = 0; i < 4; ++i) root.GetNode(i)->SetAttr(u"d", days[i]);
  q->SortbyAttr(u"d", scDate, true);
  EXPECT_EQ(order(*q, u"d"), " 1999-12-31 2021-02-28 2021-03-01 ");
  q->SortbyAttr(u"n", scCaseInsensitive, false);
  EXPECT_EQ(order(*q, u"n"), "b A 9 10 ");
  // On a child list: the children reorder with their links.
  root.Nodes()->SortbyAttr(u"b", scCaseSensitive, true);
  EXPECT_EQ(order(*root.Nodes(), u"b"), "w x y z ");
  EXPECT_TRUE(LinksFollowOrder(*root.Nodes()));
  root.Nodes()->Sort([](THtNode* a, THtNode* b) { return CompareStr(b->GetAttribute(u"b"), a->GetAttribute(u"b")); });
  EXPECT_EQ(order(*root.Nodes(), u"b"), "z y x w ");
  EXPECT_TRUE(LinksFollowOrder(*root.Nodes()));
}

// Compares by a numeric attribute in place of a script function.
struct TScriptedNode : THtmlNode {
  VM_CLASS(TScriptedNode, THtmlNode)
 public:
  Integer RunCompareFunction(TObject*, THtNode* Other) override { return GetAttrI(u"k") - Other->GetAttrI(u"k"); }
};
VM_IMPLEMENT_CLASS(TScriptedNode)

TEST(NodeList, SortElementsReordersSiblingsInTheDocument) {
  TScriptedNode root;
  root.Parse(u"<x k=3></x><y k=1></y><z k=2></z><w k=0></w>");
  IPtr<THtNodeList> q = THtNodeList::NewQuery();
  for (Integer i = 0; i < 3; ++i) q->Add(root.GetNode(i));  // w stays out
  q->SortElements(nullptr, true);
  EXPECT_EQ(Tags(*q), "y,z,x");
  EXPECT_EQ(Tags(*root.Nodes()), "y,z,x,w");
  EXPECT_TRUE(LinksFollowOrder(*root.Nodes()));
  q->SortElements(nullptr, false);
  EXPECT_EQ(Tags(*root.Nodes()), "x,z,y,w");
  // Sorting the child list itself reorders it once.
  root.Nodes()->SortElements(nullptr, true);
  EXPECT_EQ(Tags(*root.Nodes()), "w,y,z,x");
  EXPECT_TRUE(LinksFollowOrder(*root.Nodes()));
}

}  // namespace
