#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/dictionaries.h"
#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "rtl/datetime.h"
#include "utf8out.h"

namespace {

// A small tree: root(tagless) > html > [head > title > "T"], [body > "x", !, div#d > [p > "a", "b"], p]
struct Tree {
  THtmlNode root;
  Tree() { root.Parse(u"<html><head><title>T</title></head><body>x<!--c--><div id=d><p>a</p>b</div><p></p></body></html>"); }
  THtNode* body() { return root.NodebyName(u"html/body"); }
};

TEST(Node, TagHashFoldsAsciiCase) {
  THtNode n;
  EXPECT_EQ(n.TagHash(), 0);
  n.SetTag(u"DiV");
  const String lower = u"div";
  EXPECT_EQ(n.TagHash(), RSHash(lower.data(), 3));
  EXPECT_EQ(n.Tag(), u"DiV");
  n.SetTag(u"");
  EXPECT_EQ(n.TagHash(), 0);
}

TEST(Node, ListsAndAttributesAreMadeOnFirstUse) {
  THtNode n;
  EXPECT_EQ(n.ChildNodeList(), nullptr);
  EXPECT_EQ(n.Count(), 0);
  EXPECT_EQ(n.GetNode(0), nullptr);
  // An empty value on a node without attributes adds nothing.
  EXPECT_FALSE(n.SetAttribute(u"a", u""));
  EXPECT_EQ(n.Attributes(), nullptr);
  EXPECT_TRUE(n.SetAttribute(u"A", u"1"));
  EXPECT_FALSE(n.SetAttribute(u"a", u"1"));
  EXPECT_TRUE(n.SetAttribute(u"a", u"2"));
  // With a list, an empty value is stored.
  EXPECT_TRUE(n.SetAttribute(u"e", u""));
  EXPECT_TRUE(n.HasAttribute(u"e"));
  EXPECT_EQ(n.Attributes()->GetName(0), u"a");  // names are folded
  EXPECT_NE(n.Nodes(), nullptr);
  EXPECT_TRUE(n.Nodes()->OwnsObjects());
  EXPECT_FALSE(n.Nodes()->IsRefCounted());
}

TEST(Node, TypedAttributes) {
  THtNode n;
  EXPECT_THROW(n.GetAttrI(u"i"), EConvertError);
  n.SetAttr(u"i", u"1x");
  EXPECT_THROW(n.GetAttrI(u"i"), EConvertError);
  n.SetAttrI(u"i", -42);
  EXPECT_EQ(n.GetAttribute(u"i"), u"-42");
  EXPECT_EQ(n.GetAttrI(u"i"), -42);
  EXPECT_EQ(n.GetAttrF(u"missing"), 0);
  struct {
    Double v;
    const char* text;
  } floats[] = {{2.0, "2"}, {2.5, "2.5"}, {1.23456, "1.23"}, {-0.5, "-0.5"}, {1234567.891, "1234567.89"}};
  for (auto& f : floats) {
    n.SetAttrF(u"f", f.v);
    EXPECT_EQ(U(n.GetAttribute(u"f")), f.text);
  }
  n.SetFloat(u"f", 0.1 + 0.2);
  EXPECT_EQ(U(n.GetAttribute(u"f")), "0.3");
  n.SetAttr(u"f", u"1,5");
  EXPECT_DOUBLE_EQ(n.GetAttrF(u"f"), 1.5);
  for (auto [text, want] : {std::pair{u"1", true}, {u"true", true}, {u"on", true}, {u"TRUE", false},
                            {u"yes", false}, {u"", false}}) {
    n.SetAttr(u"b", text);
    EXPECT_EQ(n.GetAttrB(u"b"), want) << U(text);
  }
  n.SetAttrB(u"b", false);
  EXPECT_EQ(n.GetAttribute(u"b"), u"0");
  const TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0);
  n.SetDate(u"d", dt);
  n.SetTime(u"t", dt);
  n.SetDateTime(u"dt", dt);
  EXPECT_EQ(n.GetAttribute(u"d"), u"2024-02-29");
  EXPECT_EQ(n.GetAttribute(u"t"), u"13:05:09");
  EXPECT_EQ(n.GetAttribute(u"dt"), u"2024-02-29T13:05:09");
  // The mask skips the T as any other separator: what is written reads back.
  EXPECT_DOUBLE_EQ(n.GetDate(u"d"), EncodeDate(2024, 2, 29));
  EXPECT_NEAR(n.GetTime(u"t"), EncodeTime(13, 5, 9, 0), 1e-9);
  EXPECT_NEAR(n.GetDateTime(u"dt"), dt, 1e-9);
  EXPECT_EQ(n.GetDate(u"missing"), 0);
  n.SetAttr(u"d", u"not a date");
  EXPECT_THROW(n.GetDate(u"d"), EConvertError);
}

TEST(Node, Navigation) {
  Tree t;
  THtNode* body = t.body();
  ASSERT_NE(body, nullptr);
  THtNode* text = body->GetNode(0);
  THtNode* comment = body->GetNode(1);
  THtNode* div = body->GetNode(2);
  THtNode* p2 = body->GetNode(3);
  THtNode* p1 = div->GetNode(0);
  THtNode* b = div->GetNode(1);
  EXPECT_EQ(text->NextSibling(), comment);
  EXPECT_EQ(div->PreviousSibling(), comment);
  EXPECT_EQ(text->PreviousSibling(), nullptr);
  // Document order leaves a subtree for the siblings of its ancestors.
  EXPECT_EQ(b->NextNode(), p2);
  EXPECT_EQ(p1->NextNode(), p1->GetNode(0));
  EXPECT_EQ(p2->NextNode(), nullptr);
  EXPECT_EQ(p2->PreviousNode(), b);
  EXPECT_EQ(div->PreviousNode(), comment);
  EXPECT_EQ(t.root.PreviousNode(), nullptr);
  EXPECT_EQ(div->Last(), b);
  EXPECT_EQ(b->Last(), b);
  EXPECT_EQ(div->LastChild(), b);
  EXPECT_EQ(body->FirstChildTag(), div);  // text and comment skipped
  EXPECT_EQ(body->LastChildTag(), p2);
  // Back over trailing texts, in a list and for a lone child kept in place.
  EXPECT_EQ(div->LastChildTag(), p1);
  EXPECT_EQ(p1->LastChildTag(), nullptr);
  EXPECT_EQ(p2->LastChildTag(), nullptr);
  EXPECT_EQ(t.root.NodebyName(u"html/head")->LastChildTag(), t.root.NodebyName(u"html/head/title"));
  EXPECT_EQ(b->Root(), &t.root);
  EXPECT_EQ(U(p1->Path()), "/html/body/div/p");
  EXPECT_EQ(p1->UpTo(u"body"), body);
  EXPECT_EQ(p1->UpTo(u"p"), nullptr);  // proper ancestors only
  EXPECT_EQ(p1->UpTo({u"table", u"div"}), div);
  EXPECT_TRUE(p1->HasAsParent(body));
  EXPECT_TRUE(p1->HasAsParent(nullptr));
  EXPECT_FALSE(body->HasAsParent(p1));
  EXPECT_TRUE(p1->HasParentTag(u"html"));
  EXPECT_FALSE(p1->HasParentTag(u"HTML"));
  // Comments count as tagged siblings, text does not.
  EXPECT_EQ(div->ChildIndex(), 1);
  EXPECT_EQ(p2->TagIndex(), 0);
  EXPECT_EQ(p2->NodeIndex(), 3);
  EXPECT_EQ(t.root.NodeIndex(), -1);
  EXPECT_EQ(body->Countof(u"p"), 1);
}

// Nodes link their parents and siblings in 32 bits: a parent on the stack, one
// too big for the pools and pooled ones all read back, with a big node among
// the children too.
TEST(Node, LinksReachNodesInAndOutOfThePools) {
  struct TBigNode : THtNode {
    char Room[4096] = {};
  };
  auto big = std::make_unique<TBigNode>();
  THtNode onStack;
  auto pooled = std::make_unique<THtNode>();
  for (THtNode* parent : {static_cast<THtNode*>(big.get()), &onStack, pooled.get()}) {
    THtNode* a = parent->AddChild(NodeClassOf<THtNode>());
    THtNode* m = parent->AddNode(new TBigNode);
    THtNode* c = parent->AddChild(NodeClassOf<THtNode>());
    THtNode* d = m->AddChild(NodeClassOf<THtNode>());
    EXPECT_EQ(a->Parent(), parent);
    EXPECT_EQ(m->Parent(), parent);
    EXPECT_EQ(a->NextSibling(), m);
    EXPECT_EQ(m->NextSibling(), c);
    EXPECT_EQ(c->PreviousSibling(), m);
    EXPECT_EQ(c->NextSibling(), nullptr);
    EXPECT_EQ(d->Root(), parent);
    EXPECT_EQ(d->NextNode(), c);
    parent->DeleteChild(m);
    EXPECT_EQ(a->NextSibling(), c);
    EXPECT_EQ(c->NodeIndex(), 1);
  }
}

TEST(Node, Search) {
  Tree t;
  THtNode* body = t.body();
  EXPECT_EQ(t.root.NodebyName(u"html/head/title")->Tag(), u"title");
  EXPECT_EQ(t.root.NodebyName(u"html/head/nothing"), nullptr);
  EXPECT_EQ(t.root.NodebyName(u"body"), nullptr);  // direct children only
  EXPECT_EQ(body->NodebyNameIndex(u"p", 0), body->GetNode(3));
  EXPECT_EQ(body->NodebyNameIndex(u"p", 1), nullptr);
  EXPECT_EQ(t.root.FindNode(u"p"), body->GetNode(2)->GetNode(0));  // pre-order
  EXPECT_EQ(body->NodebyAttr(u"id", u"d"), body->GetNode(2));
  EXPECT_EQ(body->NodebyAttr(u"id", u""), nullptr);  // missing never matches
  EXPECT_EQ(body->NodebyNameAttr(u"div", u"id", u"d"), body->GetNode(2));
  EXPECT_EQ(body->NodebyNameAttr(u"p", u"id", u"d"), nullptr);
  EXPECT_EQ(t.root.FindNodebyAttr(u"div", u"ID", u"d"), body->GetNode(2));
  // A missing attribute reads as empty: the first descendant without one.
  EXPECT_EQ(t.root.FindNodebyAttr(u"", u"class", u""), t.root.GetNode(0));
  EXPECT_EQ(t.root.FindNodebyAttr(u"", u"id", u"zz"), nullptr);
}

TEST(Node, ChildrenAreOwnedAndDeletedThroughTheParent) {
  Tree t;
  THtNode* body = t.body();
  THtNode* div = body->GetNode(2);
  THtNode* grandchild = div->GetNode(0);
  try {
    body->DeleteChild(grandchild);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Child node not found");
  }
  EXPECT_EQ(div->GetNode(0), grandchild);
  THtNode lone;
  EXPECT_THROW(lone.DeleteChild(grandchild), Exception);
  body->DeleteChild(div);
  EXPECT_EQ(body->Count(), 3);
  EXPECT_EQ(body->GetNode(1)->NextSibling(), body->GetNode(2));
  EXPECT_THROW(body->GetNode(3), EListError);
}

TEST(Node, MakingAndMovingChildren) {
  THtmlNode root(u"div");
  // CreateChild sets the parent field; AddChild goes through SetParent.
  THtNode* a = root.CreateChild(NodeClassOf<THtmlNode>());
  THtNode* b = root.AddChild(NodeClassOf<THtmlNode>());
  THtNode* c = root.AddNode(new THtmlNode(u"c"));
  a->SetTag(u"a");
  b->SetTag(u"b");
  EXPECT_TRUE(a->IsExactly<THtmlNode>());
  EXPECT_EQ(a->Parent(), &root);
  EXPECT_EQ(c->Parent(), &root);
  root.Exchange(a, c);
  EXPECT_EQ(U(root.GetOuterHTML()), "<div><c></c><b></b><a></a></div>");
  EXPECT_EQ(c->NextSibling(), b);
  EXPECT_EQ(a->NextSibling(), nullptr);
  THtNode stranger;
  EXPECT_THROW(root.Exchange(a, &stranger), EListError);
  root.MoveNode(static_cast<THtmlNode*>(a), static_cast<THtmlNode*>(c));
  EXPECT_EQ(U(root.GetOuterHTML()), "<div><a></a><c></c><b></b></div>");
  EXPECT_EQ(b->NextSibling(), nullptr);
  EXPECT_EQ(c->NextSibling(), b);

  // Children of a wrapper move into its parent, before or after it.
  THtmlNode host;
  host.Parse(u"<i>1</i><span><b>2</b>3</span><u>4</u>");
  THtmlNode* span = host.Node(1);
  span->MoveChildrentoParent(false);
  EXPECT_EQ(U(host.GetOuterHTML()), "<body><i>1</i><span></span><b>2</b>3<u>4</u></body>");
  EXPECT_EQ(host.Node(2)->Parent(), &host);
  EXPECT_EQ(host.Node(3)->NextSibling(), host.Node(4));
  EXPECT_EQ(span->NextSibling(), host.Node(2));
  // Every child except the target moves into it, the target staying behind.
  THtmlNode* u = host.Node(4);
  host.MoveChildrento(u, 0);
  EXPECT_EQ(U(host.GetOuterHTML()), "<body><u><i>1</i><span></span><b>2</b>34</u></body>");
  EXPECT_EQ(u->NextSibling(), nullptr);
  EXPECT_EQ(u->Node(3)->NextSibling(), u->Node(4));
  EXPECT_EQ(u->Node(0)->Parent(), u);
}

TEST(Node, TextContentAndIndexes) {
  Tree t;
  EXPECT_EQ(t.root.TextContent(), u"Txcab");
  THtNode* b = t.body()->GetNode(2)->GetNode(1);
  EXPECT_EQ(static_cast<THtmlNode*>(t.body())->AbsoluteTagIndex(), 4);  // html head title body
  EXPECT_EQ(t.root.AbsoluteTagIndex(), 0);
  EXPECT_EQ(static_cast<THtmlNode*>(b)->AbsoluteTagIndex(), 7);  // ... ! div p, b has no tag
  THtmlNode doc;
  doc.Parse(u"<datapacket></datapacket><!--c--><p id=k>x</p><datapacket id=\"z\"/>");
  doc.EnumerateElements();
  EXPECT_EQ(U(doc.GetOuterHTML()),
            "<body _id=\"0\"><datapacket _id=\"1\" id=\"1\"></datapacket><!--c--><p _id=\"2\" id=\"k\">x</p>"
            "<datapacket _id=\"3\" id=\"z\"></datapacket></body>");
}

TEST(Node, ContentBesideChildrenAndAttributes) {
  THtmlNode n;
  const String text = u"a text longer than a short string";
  n.SetContent(text);
  // The value handed in is the node's own content, which making the attribute
  // list moves.
  EXPECT_TRUE(n.SetAttribute(u"title", n.Content()));
  EXPECT_EQ(n.Content(), text);
  EXPECT_EQ(n.GetAttribute(u"title"), text);
  THtNode* child = n.AddChild(NodeClassOf<THtmlNode>());
  child->SetContent(u"!");
  EXPECT_EQ(n.TextContent(), text + u"!");
  n.SetContent(u"");
  EXPECT_EQ(n.Content(), u"");
  n.SetContent(u"x");
  EXPECT_EQ(n.TextContent(), u"x!");
  EXPECT_EQ(n.Count(), 1);
  EXPECT_EQ(n.GetAttribute(u"title"), text);

  // Raw-text elements keep both, and write both back.
  THtmlNode doc;
  doc.Parse(u"<script type=\"text/x\">if (a < b) run();</script><style media=print>p{}</style>");
  EXPECT_EQ(doc.Node(0)->Content(), u"if (a < b) run();");
  EXPECT_EQ(doc.Node(0)->GetAttribute(u"type"), u"text/x");
  EXPECT_EQ(U(doc.GetInnerHTML()),
            "<script type=\"text/x\">if (a < b) run();</script><style media=\"print\">p{}</style>");
}

TEST(Node, LoneChildOfAParsedElement) {
  THtmlNode doc;
  doc.Parse(u"<div><p>only</p><em>gone</em><ul><li>a</li></ul></div>");
  THtNode* div = doc.GetNode(0);
  THtNode* p = div->GetNode(0);
  // The list to fetch ahead is none while the child is kept in its place,
  // and asking makes none.
  EXPECT_EQ(p->HeldChildList(), nullptr);
  EXPECT_EQ(p->HeldChildList(), nullptr);
  THtNode* text = p->GetNode(0);
  EXPECT_EQ(p->Count(), 1);
  EXPECT_EQ(text->Content(), u"only");
  EXPECT_EQ(text->Parent(), p);
  EXPECT_EQ(text->NextSibling(), nullptr);
  EXPECT_EQ(p->NextNode(), text);
  EXPECT_EQ(text->NextNode(), div->GetNode(1));
  EXPECT_EQ(text->NodeIndex(), 0);
  EXPECT_EQ(p->LastChild(), text);
  EXPECT_THROW(p->GetNode(1), EListError);
  EXPECT_EQ(p->Count(), 1);
  // Reading the child list while walking the children leaves the walk intact.
  Integer seen = 0;
  for (THtNode* c : p->Children()) {
    EXPECT_EQ(c, text);
    ASSERT_NE(p->ChildNodeList(), nullptr);
    ++seen;
  }
  EXPECT_EQ(seen, 1);
  THtNodeList* list = p->ChildNodeList();
  EXPECT_EQ(p->ChildNodeList(), list);
  EXPECT_EQ(p->HeldChildList(), list);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_TRUE(list->OwnsObjects());
  // Another child joins after it, linked.
  THtNode* second = p->AddChild(NodeClassOf<THtmlNode>());
  EXPECT_EQ(text->NextSibling(), second);
  EXPECT_EQ(p->LastChild(), second);
  // Deleting a lone child leaves an empty list, as with any list.
  THtNode* em = div->GetNode(1);
  em->DeleteChild(em->GetNode(0));
  EXPECT_EQ(em->Count(), 0);
  EXPECT_NE(em->ChildNodeList(), nullptr);
  EXPECT_EQ(U(static_cast<THtmlNode*>(div)->GetOuterHTML()),
            "<div><p>only</p><em></em><ul><li>a</li></ul></div>");
  // A lone child can be moved out and the list refilled.
  THtmlNode* ul = static_cast<THtmlNode*>(div->GetNode(2));
  ul->Node(0)->MoveChildrentoParent(true);
  EXPECT_EQ(U(ul->GetOuterHTML()), "<ul>a<li></li></ul>");
  EXPECT_EQ(ul->GetNode(0)->NextSibling(), ul->GetNode(1));
}

// Nodes that note when they are freed.
std::vector<std::string>* gFreed = nullptr;
struct TNotedNode : THtNode {
  explicit TNotedNode(const char* Name) { SetTag(UTF8ToString(Name)); }
  ~TNotedNode() override {
    if (gFreed) gFreed->push_back(U(Tag()));
  }
};

// A tree is freed in the reverse of document order: every node after all of its
// descendants (so none is freed under a live child), and the next tree built in
// document order gets back this one's memory in the same order.
TEST(Node, TreesAreFreedLastNodeFirst) {
  std::vector<std::string> freed;
  gFreed = &freed;
  {
    THtNode root;
    THtNode* a = root.AddNode(new TNotedNode("a"));
    THtNode* a1 = a->AddNode(new TNotedNode("a1"));
    a1->AddNode(new TNotedNode("a1x"));
    THtNode* a2 = a->AddNode(new TNotedNode("a2"));
    a2->AddNode(new TNotedNode("a2x"));
    a2->AddNode(new TNotedNode("a2y"));
    THtNode* b = root.AddNode(new TNotedNode("b"));
    b->AddNode(new TNotedNode("b1"));
    root.AddNode(new TNotedNode("c"));
  }
  gFreed = nullptr;
  EXPECT_EQ(freed, (std::vector<std::string>{"c", "b1", "b", "a2y", "a2x", "a2", "a1x", "a1", "a"}));
}

}  // namespace
