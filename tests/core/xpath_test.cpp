#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "core/xpath.h"
#include "utf8out.h"

namespace {

// Each node of a result as its text, or its tag when the text is empty.
std::string Show(const IPtr<IHtNodeList>& l) {
  std::string s;
  for (THtNode* n : *l) {
    if (!s.empty()) s += ",";
    const String t = n->TextContent();
    s += U(t.empty() ? n->Tag() : t);
  }
  return s;
}

struct TXPathTree {
  THtmlNode root;
  THtNode* r;
  TXPathTree() {
    root.Parse(
        u"<r><x k=\"1\"><y>1</y><y v=\"5\">2</y></x><!--c--><x k=\"3\"><y w=\"a/b]\">3</y>t<y v=\"12\">4</y></x>"
        u"<z>7</z></r>");
    r = root.NodebyName(u"r");
  }
};

TEST(XPath, ListFormTable) {
  TXPathTree t;
  ASSERT_NE(t.r, nullptr);
  const struct {
    const char16_t* path;
    const char* want;
  } cases[] = {
      {u"x/y", "1,2,3,4"},                 // grouped by x in document order
      {u"/x/y", "1,2,3,4"},                // the list form ignores the leading "/"
      {u"//y", "1,2,3,4"},
      {u"x/y[0]", "1,3"},                  // zero-based among tagged siblings
      {u"x/y[1]", "2,4"},                  // the text node between does not count...
      {u"x[1]", ""},                       // ...but the comment does: the second x is at 2
      {u"x[2]", "3t4"},
      {u"x/y[last()]", "2,4"},
      {u"x[@k>2]/y", "3,4"},
      {u"x[@k>=1]", "12,3t4"},
      {u"x/y[@v<6]", "2"},
      {u"x/y[@v>a]", ""},                  // a value that is not a number fails the term
      {u"x/y[not @v]", "1,3"},
      {u"x/y[@v]", "2,4"},
      {u"x/y[@v='12']", "4"},
      {u"x/y[@v!='12']", "1,2,3"},
      {u"x/y[@w='a/b]']", "3"},            // a quoted "/" and "]" end neither step nor condition
      {u"x[@k='1' or @k='3']", "12,3t4"},
      {u"x[@k='1' and not y='1']", ""},
      {u"x[y='1']", "12"},                 // a path operand's value is its first match
      {u"x[y='2']", ""},
      {u"x[y]", "12,3t4"},
      {u"x[text()]", "12,3t4"},
      {u"x/@k", "12,3t4"},                 // the elements that carry the attribute
      {u"x/text()", "t"},
      {u"x/..", "12c3t47,12c3t47"},  // the HTML comment node has a tag ("!")
      {u"*", "12,c,3t4,7"},
      {u"z/current", "12c3t47"},            // "current" is the start node
      {u"q", ""},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(t.r->XPath(c.path)), c.want) << U(c.path);
}

TEST(XPath, FirstOnlyStopsAtTheFirstBranchThatMatched) {
  TXPathTree t;
  EXPECT_EQ(Show(t.r->XPath(u"x", true)), "12");
  // Nested levels collect everything: the whole first branch comes back.
  EXPECT_EQ(Show(t.r->XPath(u"x/y", true)), "1,2");
  EXPECT_EQ(Show(t.r->XPath(u"x/q", true)), "");
  // The list holds references only and lives on its own count.
  IPtr<IHtNodeList> l = t.r->XPath(u"x");
  EXPECT_EQ(l->GetNode(0)->Parent(), t.r);
}

TEST(XPath, ValueFormTable) {
  TXPathTree t;
  const struct {
    const char16_t* path;
    const char* want;
  } cases[] = {
      {u"x/y", "3"},      // the last write wins
      {u"x/@k", "3"},
      {u"x/y/text()", "4"},  // every y leads on; the last text written stays
      {u"//y", "3"},      // from the tree's root; below each level only the first match
      {u"/r/z", "7"},
      {u"r/z", ""},       // without "/" the start is the node itself
      {u"z/..", "12c3t47"},
      {u"x/y[@v='12']", "4"},
      {u"q", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U(t.r->XPathValue(c.path)), c.want) << U(c.path);
  EXPECT_EQ(U(t.r->XPathValue(u"current/z", t.r->NodebyName(u"x"))), "");
  EXPECT_EQ(U(t.r->XPathValue(u"current/@k", t.r->NodebyName(u"x"))), "1");
}

TEST(XPath, VisitorSeesDescendantsFirstAndStops) {
  THtmlNode root;
  root.Parse(u"<q id=a><q id=b><q id=c></q></q><q id=d></q></q>");
  std::string order;
  root.XPath(u"//q", [&](THtNode* n, bool&) { order += U(n->GetAttribute(u"id")); });
  EXPECT_EQ(order, "cbda");
  order.clear();
  root.XPath(u"//q", [&](THtNode* n, bool& go) {
    order += U(n->GetAttribute(u"id"));
    go = order.size() < 2;
  });
  EXPECT_EQ(order, "cb");
  // "/" starts at the root, ".." visits the parent.
  order.clear();
  root.NodebyName(u"q")->XPath(u"/q/q/..", [&](THtNode* n, bool&) { order += U(n->GetAttribute(u"id")); });
  EXPECT_EQ(order, "aa");
}

TEST(XPath, MalformedPathsNeverRaise) {
  TXPathTree t;
  for (const char16_t* p : {u"[", u"a[", u"x[']", u"']'", u"//", u"/", u"x[y[z[q]]]", u"x[@]", u"x[=]", u"x[!]",
                            u"x[ and ]", u"x[or not]", u"x[\"]", u"x[99999999999]", u"x[-1]", u"@", u"..//..",
                            u"x[@k<]", u"x[>>=<]"}) {
    EXPECT_NO_THROW(t.r->XPath(p)) << U(p);
    EXPECT_NO_THROW(t.r->XPathValue(p)) << U(p);
    EXPECT_NO_THROW(t.r->XPath(p, [](THtNode*, bool&) {})) << U(p);
  }
  // Nesting of conditions deeper than any real path is cut off, not recursed.
  String deep = u"x";
  for (int i = 0; i < 5000; ++i) deep += u"[y";
  EXPECT_EQ(Show(t.r->XPath(deep)), "");
}

TEST(XPath, CompiledSteps) {
  TXPathProcessor xp(u"/./a//b[@c='1' and not d or e!=\"/]\"]/@f/text()/*/../Current");
  EXPECT_TRUE(xp.Root);
  ASSERT_EQ(xp.Nodes.size(), 7u);
  EXPECT_EQ(U(xp.Nodes[0].Tag), "a");
  EXPECT_FALSE(xp.Nodes[0].All);
  EXPECT_TRUE(xp.Nodes[1].All);
  const auto& c = xp.Nodes[1].Conditions;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_TRUE(c[0].leftattr);
  EXPECT_TRUE(c[0].rightstr);
  EXPECT_EQ(U(c[0].right), "1");
  EXPECT_EQ(c[1].Op, boNot);
  EXPECT_FALSE(c[1].HasRight());
  EXPECT_EQ(c[2].Op, boOr);
  EXPECT_EQ(c[2].ctype, ctNotEQ);
  EXPECT_EQ(U(c[2].right), "/]");
  EXPECT_EQ(xp.Nodes[2].Kind, xkAttr);
  EXPECT_EQ(U(xp.Nodes[2].Tag), "f");
  EXPECT_EQ(xp.Nodes[3].Kind, xkTag);
  EXPECT_TRUE(xp.Nodes[3].Tag.empty());
  EXPECT_EQ(xp.Nodes[4].Kind, xkAsterisk);
  EXPECT_EQ(xp.Nodes[5].Kind, xkParent);
  EXPECT_EQ(xp.Nodes[6].Kind, xkCurrent);
  EXPECT_EQ(xp.Nodes[5].Next, &xp.Nodes[6]);
  EXPECT_EQ(xp.Nodes[6].Next, nullptr);
}

TEST(XPath, DeepTreeBuiltByHand) {
  // Far deeper than any parser allows; queries, text and freeing must not recurse.
  constexpr int kDepth = 100000;
  auto* root = new THtNode;
  THtNode* n = root;
  for (int i = 0; i < kDepth; ++i) {
    auto* c = new THtNode;
    c->SetTag(u"n");
    c->SetContent(u"a");
    n->AddNode(c);
    n = c;
  }
  EXPECT_EQ(root->XPath(u"//n")->GetCount(), kDepth);
  EXPECT_EQ(root->XPathValue(u"//n").size(), 1u);
  EXPECT_EQ(root->TextContent().size(), size_t(kDepth));
  int seen = 0;
  root->XPath(u"//n", [&](THtNode*, bool&) { ++seen; });
  EXPECT_EQ(seen, kDepth);
  delete root;
}

}  // namespace
