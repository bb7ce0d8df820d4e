/*
 * Tests the registry that maps tag names to node classes, first by direct lookup and then through
 * the parser. A tag's own entry wins, whatever its case, then the "*" entry, then plain THtmlNode;
 * the empty tag stands for text and gives null in a fresh registry. TDocRoot passes the parser's
 * class requests to a static registry, which must be filled before Parse runs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/elementclasses.h"
#include "core/htmlnode.h"

namespace {

// These subclasses add no behaviour; they differ only in class identity, which is what the lookups
// compare.
struct TCell : THtmlNode {
  VM_CLASS(TCell, THtmlNode)
};
struct TOther : THtmlNode {
  VM_CLASS(TOther, THtmlNode)
};
struct TText : THtmlNode {
  VM_CLASS(TText, THtmlNode)
};
struct TAny : THtmlNode {
  VM_CLASS(TAny, THtmlNode)
};
VM_IMPLEMENT_CLASS(TCell)
VM_IMPLEMENT_CLASS(TOther)
VM_IMPLEMENT_CLASS(TText)
VM_IMPLEMENT_CLASS(TAny)

TEST(ElementClasses, LookupByTagWithTextCatchAllAndDefault) {
  TElementClasses r;
  // A fresh registry: HTML nodes for every tag, nothing for text.
  EXPECT_EQ(r.GetElementClass(u"td"), NodeClassOf<THtmlNode>());
  EXPECT_EQ(r.GetElementClass(u""), nullptr);
  r.RegisterElementClass(u"TD", NodeClassOf<TOther>());
  r.RegisterElementClass(u"td", NodeClassOf<TCell>());  // replaces
  r.RegisterElementClass(u"", NodeClassOf<TText>());
  // Longer than the lookup's stack buffer for folding.
  r.RegisterElementClass(u"x-custom-element-whose-name-runs-past-sixty-four-units-of-text-here", NodeClassOf<TOther>());
  // The name ending in "her" has 66 units and differs from the registered one only in its missing
  // last unit, so names must be compared in full, beyond the 64th unit.
  struct {
    const char16_t* tag;
    THtNodeClass want;
  } before[] = {{u"td", NodeClassOf<TCell>()},
                {u"Td", NodeClassOf<TCell>()},
                {u"TD", NodeClassOf<TCell>()},
                {u"tr", NodeClassOf<THtmlNode>()},
                {u"X-Custom-Element-Whose-Name-Runs-Past-Sixty-Four-Units-Of-Text-Here", NodeClassOf<TOther>()},
                {u"x-custom-element-whose-name-runs-past-sixty-four-units-of-text-her", NodeClassOf<THtmlNode>()},
                {u"", NodeClassOf<TText>()}};
  for (auto& c : before) EXPECT_EQ(r.GetElementClass(c.tag), c.want) << StringToUTF8(c.tag);
  // The catch-all changes only tags without an entry: "tr" moves from THtmlNode to TAny, while
  // "td" and text keep theirs.
  r.RegisterElementClass(u"*", NodeClassOf<TAny>());
  EXPECT_EQ(r.GetElementClass(u"tr"), NodeClassOf<TAny>());
  EXPECT_EQ(r.GetElementClass(u"A-VERY-LONG-CUSTOM-ELEMENT-NAME-THAT-IS-LONGER-THAN-SIXTY-FOUR-CHARACTERS"),
            NodeClassOf<TAny>());
  EXPECT_EQ(r.GetElementClass(u""), NodeClassOf<TText>());
  EXPECT_EQ(r.GetElementClass(u"td"), NodeClassOf<TCell>());
  EXPECT_EQ(r.Count, 4);  // the second "td" replaced the first
}

// A root that answers from a registry, as a document does.
struct TDocRoot : THtmlNode {
  VM_CLASS(TDocRoot, THtmlNode)
 public:
  // Built on the first call and shared by all TDocRoot objects, so entries outlive any one
  // document.
  static TElementClasses& Registry() {
    static TElementClasses r;
    return r;
  }
  THtNodeClass GetElementClass(const String& ATag, THtNode*) override { return Registry().GetElementClass(ATag); }
};
VM_IMPLEMENT_CLASS(TDocRoot)

TEST(ElementClasses, TheTreeBuilderMakesTheRegisteredClasses) {
  TElementClasses& r = TDocRoot::Registry();
  r.RegisterElementClass(u"", NodeClassOf<TText>());
  r.RegisterElementClass(u"td", NodeClassOf<TCell>());
  TDocRoot doc;
  doc.Parse(u"<table><tr><TD>x</td></tr></table><p>y</p>");
  THtNode* td = doc.FindNode(u"td");
  ASSERT_NE(td, nullptr);
  EXPECT_TRUE(td->IsExactly<TCell>());
  EXPECT_TRUE(td->GetNode(0)->IsExactly<TText>());
  EXPECT_TRUE(doc.FindNode(u"p")->IsExactly<THtmlNode>());
  // Nodes made below a node ask the tree's root.
  THtNode* p = doc.FindNode(u"p");
  EXPECT_EQ(p->GetElementClass(u"td", nullptr), NodeClassOf<TCell>());
  // A lone node has no document to ask and gives the default, unless the second argument leads it
  // to one.
  EXPECT_EQ(THtmlNode().GetElementClass(u"td", nullptr), NodeClassOf<THtmlNode>());
  EXPECT_EQ(THtmlNode().GetElementClass(u"td", &doc), NodeClassOf<TCell>());
  // The caller owns what Create returns, hence the unique_ptr.
  EXPECT_TRUE(std::unique_ptr<THtNode>(NodeClassOf<TCell>()->Create())->IsExactly<TCell>());
}

}  // namespace
