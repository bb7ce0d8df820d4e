/*
 * Checks how the XML node class parses, edits, copies and searches trees, mostly by comparing a
 * compact text dump of the result with an expected string. The dump shows tags, token types,
 * content and children but no attributes, so those are checked by separate calls. Parsing rules
 * come first, then building nodes by path, copying, moving children and sorting. The last test
 * uses a subclass to show which operations create nodes of a chosen class and which fall back to
 * the plain one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/attributes.h"
#include "core/nodelist.h"
#include "core/xmlnode.h"
#include "rtl/stringlist.h"
#include "utf8out.h"

namespace {

// The tree as text: tag or "#" for untagged, token type, content, children.
std::string DumpXml(const THtNode* n) {
  std::string s = n->Tag().empty() ? "#" : U(n->Tag());
  // The token type is printed as a number, so changing the order of that enumeration changes the
  // expected strings. In these tests 1 is an element, 3 text, 10 a comment, 11 an instruction, 12
  // CDATA, and 0 a node that was not set by the parser.
  s += ":" + std::to_string(int(n->TagType));
  if (!n->Content().empty()) s += "'" + U(n->Content()) + "'";
  if (n->HasChildList()) {
    s += "(";
    bool first = true;
    for (const THtNode* c : n->Children()) {
      if (!first) s += " ";
      first = false;
      s += DumpXml(c);
    }
    s += ")";
  }
  return s;
}

TEST(XMLNode, ContentRules) {
  // In the second row the runs before and after b are blank and join in the content of a. With
  // xml:space="preserve" the later run becomes a text child, as nonblank text does.
  const struct {
    const char16_t* xml;
    const char* tree;
  } cases[] = {
      // The first text run is the element's content; later text becomes a child.
      {u"<a>x<b/>y</a>", "a:1'x'(b:1 #:3'y')"},
      // Blank runs gather in the content.
      {u"<a>\n  <b/>\n</a>", "a:1'\n  \n'(b:1)"},
      {u"<a xml:space=\"preserve\">\n  <b/>\n</a>", "a:1'\n  '(b:1 #:3'\n')"},
      {u"<a/>", "a:1"},
      {u"<a><!--c--><![CDATA[<d>]]><?p q?></a>", "a:1(#:10'c' #:12'<d>' #:11'p q')"},
      {u"<a>&lt;&#65;&amp;</a>", "a:1'<A&'"},
      // Text before the root and everything after its end are not read.
      {u"lead<!--c--><r>1</r><after/>", "r:1'1'"},
      {u"no element", "#:0"},
      {u"", "#:0"},
      // Names keep their case.
      {u"<A><B/><b/></A>", "A:1(B:1 b:1)"},
  };
  for (const auto& c : cases) {
    THtXMLNode n(c.xml);
    EXPECT_EQ(DumpXml(&n), c.tree) << U(c.xml);
  }
  THtXMLNode a(u"<a>x<b/>y</a>");
  // Value joins the content and the text child after b, although the tree stores them apart.
  EXPECT_EQ(U(a.Value()), "xy");
  THtXMLNode attrs(u"<a Id=\"1\" id=\"2\"/>");
  EXPECT_EQ(U(attrs.GetAttribute(u"Id")), "1");
  EXPECT_EQ(U(attrs.GetAttribute(u"id")), "2");
  // Attribute names are matched by exact case, so a third spelling finds neither of the two.
  EXPECT_EQ(U(attrs.GetAttribute(u"ID")), "");
}

TEST(XMLNode, InstructionsBeforeTheRoot) {
  THtXMLNode n(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?style href=\"a\"?><r/>");
  ASSERT_NE(n.ProcessingInstructins(), nullptr);
  EXPECT_EQ(n.ProcessingInstructins()->Count(), 2);
  EXPECT_EQ(U(n.ProcessingInstructins()->Strings(0)), "xml version=\"1.0\" encoding=\"UTF-8\"");
  EXPECT_EQ(U(n.GetPIAttribute(u"xml", u"encoding")), "UTF-8");
  // The instruction name has to match in full, so "xm" does not find "xml".
  EXPECT_EQ(U(n.GetPIAttribute(u"xm", u"encoding")), "");
  EXPECT_EQ(U(n.GetPIAttribute(u"style", u"href")), "a");
  n.AddProcessingInstruction(u"bad <<");
  // An instruction that cannot be read as attributes gives an empty value and no exception.
  EXPECT_EQ(U(n.GetPIAttribute(u"bad", u"x")), "");
}

TEST(XMLNode, Errors) {
  // The position in a tag order error is where the wrong closing tag ends: both documents are as
  // long as the number given, 10 and 7 characters.
  const struct {
    const char16_t* xml;
    const char* message;
  } cases[] = {
      {u"<a><b></a>", "Tag order error: /b expected, /a found at position 10"},
      {u"<a></b>", "Tag order error: /a expected, /b found at position 7"},
      {u"<a x=1/>", "Attribute x value expected but 1 found. Line 0 position 7"},
  };
  for (const auto& c : cases) {
    try {
      THtXMLNode n(c.xml);
      ADD_FAILURE() << U(c.xml);
    } catch (const Exception& e) {
      EXPECT_EQ(U(e.Message()), c.message) << U(c.xml);
    }
  }
  // The two kinds of error have different classes, which the loop above does not show because it
  // catches their common base.
  EXPECT_THROW(THtXMLNode(u"<a><b></a>"), EHtXML);
  EXPECT_THROW(THtXMLNode(u"<a x=1/>"), EHtmlParserException);
}

TEST(XMLNode, NestingLimit) {
  auto nested = [](int depth) {
    String s;
    for (int i = 0; i < depth; ++i) s += u"<a>";
    for (int i = 0; i < depth; ++i) s += u"</a>";
    return s;
  };
  // The limit itself is still accepted, and one level more is refused.
  EXPECT_NO_THROW(THtXMLNode(nested(kMaxXMLNesting)));
  try {
    THtXMLNode n(nested(kMaxXMLNesting + 1));
    ADD_FAILURE();
  } catch (const EHtXML& e) {
    EXPECT_EQ(U(e.Message()), "XML contains too many nested nodes");
  }
  // Unclosed tags nest too.
  String open;
  for (int i = 0; i < 100000; ++i) open += u"<a>";
  // The braces are needed: with parentheses the statement would declare a new variable named open
  // and throw nothing.
  EXPECT_THROW(THtXMLNode{open}, EHtXML);
}

TEST(XMLNode, NamePaths) {
  THtXMLNode n;
  n.SetTag(u"r");
  // Add creates the whole path anew on each call, giving two x nodes, while GetCreateNode below
  // walks existing nodes and returns the same one twice.
  n.Add(u"x/y");
  n.Add(u"x/y");
  EXPECT_EQ(DumpXml(&n), "r:0(x:1(y:1) x:1(y:1))");
  THtXMLNode m;
  m.SetTag(u"r");
  THtXMLNode* y1 = m.GetCreateNode(u"x/y");
  THtXMLNode* y2 = m.GetCreateNode(u"x/y");
  EXPECT_EQ(y1, y2);
  EXPECT_EQ(DumpXml(&m), "r:0(x:1(y:1))");
  y1->SetValue(u"v");
  EXPECT_EQ(U(m.SafeNodeValue(u"x/y")), "v");
  // A missing path gives an empty string here but a null pointer from NodebyName, which callers
  // must check.
  EXPECT_EQ(U(m.SafeNodeValue(u"x/z")), "");
  EXPECT_EQ(m.NodebyName(u"x/z"), nullptr);
  EXPECT_EQ(U(m.Node(u"x/y")), "v");
  y1->SetAttr(u"k", u"1");
  EXPECT_EQ(m.NodebyName(u"x")->NodebyAttr(u"k", u"1"), y1);
  EXPECT_EQ(m.NodebyName(u"x")->NodebyAttr(u"K", u"1"), nullptr);
}

TEST(XMLNode, XPathSet) {
  // The value is written to what the path finds, and missing plain steps are created first, so
  // "a/b" on an empty node makes both. Steps with a condition, "..", and "current" create nothing.
  // A path may also lead back up: "b/.." sets the value of r itself.
  const struct {
    const char16_t* start;
    const char16_t* path;
    const char* tree;
  } cases[] = {
      {u"", u"a/b", "#:0(a:1(b:1'1'))"},
      {u"<r/>", u"@k", "r:1"},  // attributes are not in the dump; checked below
      {u"<r/>", u"..", "r:1"},
      {u"<r/>", u"current", "r:1"},
      {u"<r><a/><a/></r>", u"a", "r:1(a:1'1' a:1)"},                       // the first match only
      {u"<r><a><b/></a><a/></r>", u"a/b", "r:1(a:1(b:1'1') a:1(b:1'1'))"},  // every branch is followed
      {u"<r><a><a/></a></r>", u"//a", "r:1(a:1'1'(a:1'1'))"},              // every match with "//"
      {u"<r><a k=\"2\"/></r>", u"a[@k='3']", "r:1(a:1)"},                  // a conditional step makes nothing
      {u"<r><a k=\"2\"/></r>", u"a[@k='2']", "r:1(a:1'1')"},
      {u"<r><b/>t</r>", u"text()", "r:1(b:1 #:3'1')"},
      {u"<r>t<b/></r>", u"text()", "r:1't'(b:1 #:1'1')"},  // the content is no text child
      {u"<r><b/><c/></r>", u"//a", "r:1(b:1 c:1 a:1'1')"},  // made once, not below every leaf
      {u"<r><b/></r>", u"b/..", "r:1'1'(b:1)"},
      {u"<r><b/>x</r>", u"*", "r:1(b:1'1' #:3'x')"},
  };
  for (const auto& c : cases) {
    THtXMLNode n(c.start);
    n.XPathSet(c.path, u"1");
    EXPECT_EQ(DumpXml(&n), c.tree) << U(c.start) << " " << U(c.path);
  }
  THtXMLNode r(u"<r/>");
  r.XPathSet(u"@k", u"1");
  // The missing element x is created on the way to its attribute.
  r.SetNode(u"x/@y", u"2");
  EXPECT_EQ(U(r.GetAttribute(u"k")), "1");
  EXPECT_EQ(U(r.Node(u"x/@y")), "2");
}

TEST(XMLNode, ValueWrite) {
  THtXMLNode a(u"<a><b/>t</a>");
  a.SetValue(u"v");  // goes to the first untagged child
  EXPECT_EQ(DumpXml(&a), "a:1(b:1 #:3'v')");
  // With no untagged child to take the value, it becomes the element's own content.
  THtXMLNode b(u"<a><b/></a>");
  b.SetValue(u"v");
  EXPECT_EQ(DumpXml(&b), "a:1'v'(b:1)");
}

TEST(XMLNode, CopiesAndAssign) {
  THtXMLNode src(u"<r a=\"1\" B=\"2\"><!--c-->x<e k=\"v\">t<f/></e><![CDATA[<]]></r>");
  // The caller owns the clone, so it goes straight into a unique_ptr.
  std::unique_ptr<THtXMLNode> c(src.Clone());
  // Every node of a clone is htUnknown: comments and CDATA become text.
  EXPECT_EQ(DumpXml(c.get()), "r:0(#:0'c' #:0'x' e:0't'(f:0) #:0'<')");
  EXPECT_EQ(U(c->GetAttribute(u"B")), "2");
  EXPECT_TRUE(c->Attributes()->CaseSensitive);

  THtXMLNode dst(u"<old z=\"9\">keep<g/></old>");
  // Attributes and children are replaced, so z and g are gone, and the root text "keep" stays
  // here, where the source has no content of its own.
  dst.Assign(&src);
  // The untagged children keep their text and kind.
  EXPECT_EQ(DumpXml(&dst), "r:1'keep'(#:10'c' #:3'x' e:1't'(f:1) #:12'<')");
  EXPECT_EQ(U(dst.GetAttribute(u"z")), "");
  EXPECT_EQ(U(dst.GetAttribute(u"a")), "1");
  // Copied children must point to their new parent, not to the node they came from.
  EXPECT_EQ(dst.NodebyName(u"e")->Parent(), &dst);

  THtXMLNode t(u"<t x=\"0\" q=\"1\"/>");
  t.CopyAttributesFrom(c.get());
  // The old attributes x and q are dropped, not merged. The capital B comes out ahead of a,
  // although the source wrote a first.
  EXPECT_EQ(U(t.Attributes()->AsString()), "B=\"2\" a=\"1\"");
  THtXMLNode none;
  // A source without attributes leaves the target's list untouched instead of clearing it.
  t.CopyAttributesFrom(&none);
  EXPECT_EQ(t.Attributes()->Count, 2);
}

TEST(XMLNode, ChildOperations) {
  THtXMLNode r(u"<r><a/><b/><c/></r>");
  EXPECT_EQ(U(r.GetNode(2)->Tag()), "c");
  try {
    r.GetNode(3);
    ADD_FAILURE();
  } catch (const EHtXML& e) {
    EXPECT_EQ(U(e.Message()), "Node index 3 out of range");
  }
  THtXMLNode* b = r.GetNode(1);
  r.Extract(b);
  // An extracted node no longer belongs to the tree, so the test holds it until it is inserted
  // again.
  std::unique_ptr<THtXMLNode> own(b);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(b->NextSibling(), nullptr);
  // Taking out the middle node has to join its neighbours: a now leads directly to c.
  EXPECT_EQ(r.GetNode(0)->NextSibling(), r.GetNode(1));
  EXPECT_EQ(U(r.GetNode(1)->Tag()), "c");
  // The tree takes ownership back, so the pointer must be released or the node would be deleted
  // twice.
  r.InsertNode(0, own.release());
  EXPECT_EQ(DumpXml(&r), "r:1(b:1 a:1 c:1)");
  r.Delete(1);
  EXPECT_EQ(DumpXml(&r), "r:1(b:1 c:1)");
  THtXMLNode leaf;
  EXPECT_THROW(leaf.Delete(0), Exception);
  // The failed delete must not leave an empty child list behind.
  EXPECT_FALSE(leaf.HasChildList());
  EXPECT_THROW(leaf.GetNode(0), EHtXML);
  EXPECT_FALSE(leaf.HasChildNodes());
}

TEST(XMLNode, NamesAndSorting) {
  THtXMLNode r(u"<x:a><x:b><y:c/></x:b><d/></x:a>");
  EXPECT_EQ(U(r.LocalName()), "a");
  EXPECT_EQ(U(r.Prefix()), "x");
  r.RemoveNamespaces();
  // Prefixes are removed at all levels below the node, but the node itself keeps "x:a".
  EXPECT_EQ(DumpXml(&r), "x:a:1(b:1(c:1) d:1)");
  THtXMLNode p(u"<p/>");
  EXPECT_EQ(U(p.LocalName()), "p");
  EXPECT_EQ(U(p.Prefix()), "");

  THtXMLNode s(u"<s><i k=\"b\"/><i k=\"B\"/><i k=\"a\"/></s>");
  s.SortbyAttr(u"k", true);
  // The order follows character codes, where "B" comes before "a" and "b", so the result is not
  // alphabetical in the usual sense.
  EXPECT_EQ(U(s.GetNode(0)->GetAttribute(u"k")) + U(s.GetNode(1)->GetAttribute(u"k")) +
                U(s.GetNode(2)->GetAttribute(u"k")),
            "Bab");
  // Sorting must also renew the sibling links, not just the positions in the list.
  EXPECT_EQ(s.GetNode(0)->NextSibling(), s.GetNode(1));

  // Lowering covers letters beyond ASCII: U+00C4 becomes U+00E4, and the dotted capital I, U+0130,
  // becomes a plain "i". The escape takes four hex digits, so the B after it is a letter of its
  // own.
  THtXMLNode l(u"<l \u00C4B=\"1\" \u0130d=\"2\"/>");
  l.LowerAttributes();
  EXPECT_EQ(U(l.Attributes()->GetName(0)), U(u"\u00E4b"));
  EXPECT_EQ(U(l.Attributes()->GetName(1)), "id");
}

// A subclass reaches every builder through Parse and GetElementClass.
class TMyNode : public THtXMLNode {
  VM_CLASS(TMyNode, THtXMLNode)
 public:
  using THtXMLNode::THtXMLNode;
  // The node being extended chooses the class of its children by tag, so a TMyNode makes another
  // one for "m" and a plain node for other tags.
  THtNodeClass GetElementClass(const String& ATag, THtNode*) override {
    return ATag == u"m" ? NodeClassOf<TMyNode>() : NodeClassOf<THtXMLNode>();
  }
  void Parse(THtmlParser* P) override {
    ++parsed;
    THtXMLNode::Parse(P);
  }
  // Counts the Parse calls of all instances together, since the children are created inside the
  // parser, out of the test's reach.
  static int parsed;
};
int TMyNode::parsed = 0;
VM_IMPLEMENT_CLASS(TMyNode)

TEST(XMLNode, SubclassesReachTheBuilders) {
  TObject tag;
  auto n = THtXMLNode::CreateWithTag<TMyNode>(u"<m><m/><o/></m>", &tag);
  EXPECT_EQ(n->TagObject, &tag);
  // The root and its m child are counted, while o is a plain node with its own Parse.
  EXPECT_EQ(TMyNode::parsed, 2);
  EXPECT_TRUE(n->GetNode(0)->IsExactly<TMyNode>());
  EXPECT_TRUE(n->GetNode(1)->IsExactly<THtXMLNode>());
  EXPECT_TRUE(n->Add(u"m")->IsExactly<TMyNode>());
  // The first m is a TMyNode and so makes the second one of its own class. Below, x is plain and
  // its m therefore is too.
  EXPECT_TRUE(n->Add(u"m/m")->IsExactly<TMyNode>());
  // A plain node's children are plain.
  EXPECT_TRUE(n->GetCreateNode(u"x/m")->IsExactly<THtXMLNode>());
  n->XPathSet(u"m/m", u"1");
  EXPECT_TRUE(n->NodebyName(u"m/m")->IsExactly<TMyNode>());
  THtXMLNode copy(u"<c/>");
  copy.Assign(n.get());
  // Assign keeps the class of each source child even under a plain root, whereas Clone below
  // builds plain nodes.
  EXPECT_TRUE(copy.GetNode(0)->IsExactly<TMyNode>());
  std::unique_ptr<THtXMLNode> clone(n->Clone());
  EXPECT_TRUE(clone->GetNode(0)->IsExactly<THtXMLNode>());
}

}  // namespace
