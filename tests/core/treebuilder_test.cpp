/*
 * Parses HTML, much of it malformed, into THtmlNode trees and compares the tree written back as
 * HTML with the expected text, so that one string pins nesting, order and attributes at once. Case
 * tables cover repair, elements moved before a table and dropped newlines; other tests look at
 * node links, kinds, depth and the calls that replace or append markup. Two node families derived
 * here check that parsing builds nodes and child lists of the root's own classes. The last tests
 * cover a charset that a meta element names late, in the tree and in the pull parser, using
 * fixture files named by relative paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/attributes.h"
#include "core/htmlnode.h"
#include "core/filetext.h"
#include "core/htmlparser.h"
#include "core/nodelist.h"
#include "rtl/codepages.h"
#include "utf8out.h"

namespace {

// Uses a new root for each call, so no state passes between cases. The root has no parent and is
// therefore named "body" after its parse, which is why the expected trees start with that tag even
// though the input has none. Input with an html element of its own gives an html root instead.
std::string Built(const char* html) {
  THtmlNode n;
  n.Parse(UTF8ToString(html));
  return U(n.GetOuterHTML());
}

// The deepest nesting below n.
int Depth(THtNode* n) {
  // Depth counts steps below n, so a node without children gives 0.
  int best = 0;
  // Iterative so that the check itself cannot overflow on a bad tree.
  std::vector<std::pair<THtNode*, int>> todo{{n, 0}};
  while (!todo.empty()) {
    // Copies the pair out before pop_back destroys it; a reference would dangle in the loop below.
    // The order of visits does not matter, since only the maximum is kept.
    auto [m, d] = todo.back();
    todo.pop_back();
    best = std::max(best, d);
    for (Integer i = 0; i < m->Count(); ++i) todo.push_back({m->GetNode(i), d + 1});
  }
  return best;
}

// One row of the repair tables. The parsed tree is compared as text, so tree must follow the
// serialiser's habits: double quotes around attribute values, "/>" on void elements and an escaped
// "<" in text.
struct RecoveryCase {
  const char* what;
  const char* html;
  const char* tree;  // OuterHTML of the parsed root
};

// Two rules recur. An end tag that closes an outer element also closes what is open inside it, and
// formatting elements are then opened again with their attributes: in "<b>1<i class=k>2</b>3</i>4"
// the 3 lands in a second i of class k and the 4 in the body. A table cell is a boundary: closers
// inside it do not reach a paragraph or anchor around the table, so "</p>" in a cell leaves the
// outer p open.
const RecoveryCase kRecovery[] = {
    {"paragraph closes paragraph", "<p>a<p>b", "<body><p>a</p><p>b</p></body>"},
    {"div closes open paragraph", "<p>x<div>y</div>", "<body><p>x</p><div>y</div></body>"},
    {"table stays inside a paragraph", "<p>x<table><tr><td>1</table>",
     "<body><p>x<table><tr><td>1</td></tr></table></p></body>"},
    {"list items close each other", "<ul><li>a<li>b</ul>", "<body><ul><li>a</li><li>b</li></ul></body>"},
    {"nested list stays nested", "<ul><li>a<ul><li>b</ul><li>c</ul>",
     "<body><ul><li>a<ul><li>b</li></ul></li><li>c</li></ul></body>"},
    {"definition terms and data", "<dl><dt>t<dd>d<dt>u</dl>", "<body><dl><dt>t</dt><dd>d</dd><dt>u</dt></dl></body>"},
    {"a list nested in a definition keeps its data", "<dl><dt>a</dt><dd><dl><dt>b</dt><dd>c</dd></dl></dd></dl>",
     "<body><dl><dt>a</dt><dd><dl><dt>b</dt><dd>c</dd></dl></dd></dl></body>"},
    {"cell directly in table gets a row", "<table><td>1</table>", "<body><table><tr><td>1</td></tr></table></body>"},
    {"paragraph directly in table gets row and cell", "<table><p>x</table>",
     "<body><table><tr><td><p>x</p></td></tr></table></body>"},
    {"cell then row inside the automatic cell", "<table><p>x<tr><td>y</table>",
     "<body><table><tr><td><p>x</p></td></tr><tr><td>y</td></tr></table></body>"},
    {"cells close cells, rows close rows", "<table><tr><td>1<td>2<tr><td>3</table>",
     "<body><table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table></body>"},
    {"div in a row goes into its last cell", "<table><tr><td>a</td><div>b</div></tr></table>",
     "<body><table><tr><td>a<div>b</div></td></tr></table></body>"},
    {"div in a row without cells stays in the row", "<table><tr><div>b</div></tr></table>",
     "<body><table><tr><div>b</div></tr></table></body>"},
    {"void element in tbody goes before the table", "<table><tbody><input><tr><td>a</td></tr></tbody></table>",
     "<body><input/><table><tbody><tr><td>a</td></tr></tbody></table></body>"},
    {"self-closed tag in tbody goes before the table", "<table><tbody><span/><tr><td>a</td></tr></tbody></table>",
     "<body><span></span><table><tbody><tr><td>a</td></tr></tbody></table></body>"},
    {"mis-nested end reopens formatting", "<b>1<i class=k>2</b>3</i>4",
     "<body><b>1<i class=\"k\">2</i></b><i class=\"k\">3</i>4</body>"},
    {"span end inside div inside span is ignored", "<span><div>a</span>b</div>",
     "<body><span><div>ab</div></span></body>"},
    {"p end inside a cell stays in the cell", "<p>a<table><tr><td>x</p>y</td></tr></table>",
     "<body><p>a<table><tr><td>xy</td></tr></table></p></body>"},
    {"stray end tag is ignored", "a</em>b", "<body>ab</body>"},
    {"end tag of an ancestor closes the children and reopens formatting", "<div><span><em>a</div>b",
     "<body><div><span><em>a</em></span></div><em>b</em></body>"},
    {"table end closes rows and body", "<table><tbody><tr><td>1</table>x",
     "<body><table><tbody><tr><td>1</td></tr></tbody></table>x</body>"},
    {"head ends at body content", "<head><title>t</title><meta charset=x><div>d</div>",
     "<body><head><title>t</title><meta charset=\"x\"/></head><div>d</div></body>"},
    {"anchor closes anchor", "<a href=1>x<a href=2>y", "<body><a href=\"1\">x</a><a href=\"2\">y</a></body>"},
    {"anchor closes anchor through inline elements", "<a href=1>x<span><b><a href=2>y",
     "<body><a href=\"1\">x<span><b></b></span></a><a href=\"2\">y</a></body>"},
    {"anchor in a cell leaves the anchor around the table open",
     "<div><a href=1>x<table><tr><td><b><a href=2>y</a></b></table>z</a></div>",
     "<body><div><a href=\"1\">x<table><tr><td><b><a href=\"2\">y</a></b></td></tr></table>z</a></div></body>"},
    {"paragraph closer deep in inline elements", "<p>x<span><b><ul><li>y</ul></b></span>",
     "<body><p>x<span><b></b></span></p><ul><li>y</li></ul></body>"},
    {"paragraph closer in a cell leaves the paragraph around the table open",
     "<p>x<table><tr><td><span><div>1</div></span></table>y<p>z",
     "<body><p>x<table><tr><td><span><div>1</div></span></td></tr></table>y</p><p>z</p></body>"},
    {"br end tag is a line break", "<p>a</br>b</p>", "<body><p>a<br/>b</p></body>"},
    {"br end tag reopens formatting", "<b>a<i>b</b></br>c</i>", "<body><b>a<i>b</i></b><i><br/>c</i></body>"},
    {"void elements take no content", "<br>a<img src=i>b<hr>", "<body><br/>a<img src=\"i\"/>b<hr/></body>"},
    {"raw text of script and style", "<script>if (a<b) x='</p>'</script><style>p>a{}</style>",
     "<body><script>if (a<b) x='</p>'</script><style>p>a{}</style></body>"},
    {"comment, directive and CDATA", "<!--c--><?pi x?><![CDATA[<d>]]>",
     "<body><!--c--><?pi x?><![CDATA[<d>]]></body>"},
    {"unclosed elements end with the input", "<div><p><span>x", "<body><div><p><span>x</span></p></div></body>"},
    {"document type is dropped", "<!DOCTYPE html><html><body>x</body></html>", "<html><body>x</body></html>"},
    {"nothing but markup noise", "</x></y><", "<body>&lt;</body>"},
    {"script end tag with a blank", "FOO<script>x</script >BAR", "<body>FOO<script>x</script>BAR</body>"},
    {"style end tag closing on the next line", "<style>p{}</style\n><p>a", "<body><style>p{}</style><p>a</p></body>"},
    {"script end tag with a slash", "<p>a<script>x</script/>b", "<body><p>a<script>x</script>b</p></body>"},
    {"script left open at the end is kept", "<p>a<script>var x", "<body><p>a<script>var x</script></p></body>"},
    {"style left open at the end is kept", "<p>a<style>p{", "<body><p>a<style>p{</style></p></body>"},
    {"empty script at the end is kept", "<p>a<script>", "<body><p>a<script></script></p></body>"},
    {"unterminated script start tag is not", "<p>a<script src=x", "<body><p>a</p></body>"},
};

TEST(TreeBuilder, RepairsMalformedMarkup) {
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
  // description names the one that failed.
  for (const RecoveryCase& c : kRecovery) EXPECT_EQ(Built(c.html), c.tree) << c.what;
}

// An element met in a row that is not row content goes before the table, which
// stays open (html5lib's trees, without the tbody it implies).
const RecoveryCase kBeforeTable[] = {
    {"b", "<table><tr><b>x</b></tr></table>", "<body><b>x</b><table><tr></tr></table></body>"},
    {"unknown element before a header cell",
     "<table><thead><tr><foo>k</foo><th>a</th></tr></thead><tr><td>1</td></tr></table>",
     "<body><foo>k</foo><table><thead><tr><th>a</th></tr></thead><tr><td>1</td></tr></table></body>"},
    {"a cell ends it", "<table><tr><foo>k<td>1</table>", "<body><foo>k</foo><table><tr><td>1</td></tr></table></body>"},
    {"a row end ends it", "<table><tr><foo>k</tr><tr><td>1</table>",
     "<body><foo>k</foo><table><tr></tr><tr><td>1</td></tr></table></body>"},
    {"after a cell", "<table><tr><td>1</td><h2>x</h2><td>2</td></tr></table>",
     "<body><h2>x</h2><table><tr><td>1</td><td>2</td></tr></table></body>"},
    {"before the inner of nested tables", "<table><tr><td><table><tr><foo>k</foo><td>1</table></td></tr></table>",
     "<body><table><tr><td><foo>k</foo><table><tr><td>1</td></tr></table></td></tr></table></body>"},
    {"hidden cells of a grouped table, in order",
     "<table><thead><tr><desc>k</desc><th>a</th></tr></thead><tbody><tr><desc>x</desc><td>1</td></tr></tbody></table>",
     "<body><desc>k</desc><desc>x</desc><table><thead><tr><th>a</th></tr></thead><tbody><tr><td>1</td></tr></tbody>"
     "</table></body>"},
};

// The newline right after the start tag of pre, listing and textarea is no
// content (html5lib's trees); a second one, or one after other content, is.
TEST(TreeBuilder, NewlineAfterPreStartTagIsDropped) {
  // A CR LF pair counts as one newline and goes as a whole. With "\n\ncode" one newline is dropped
  // and one stays. The div row shows that the rule depends on the element, and the b row that it
  // holds only directly after the start tag.
  const RecoveryCase cases[] = {
      {"pre", "<pre>\ncode\n</pre>", "<body><pre>code\n</pre></body>"},
      {"CR LF", "<pre>\r\ncode</pre>", "<body><pre>code</pre></body>"},
      {"only the first", "<pre>\n\ncode</pre>", "<body><pre>\ncode</pre></body>"},
      {"alone", "<pre>\n</pre>", "<body><pre></pre></body>"},
      {"before an element", "<pre>\n<b>x</b></pre>", "<body><pre><b>x</b></pre></body>"},
      {"not after other content", "<pre><b>x</b>\ny</pre>", "<body><pre><b>x</b>\ny</pre></body>"},
      {"listing", "<listing>\nx</listing>", "<body><listing>x</listing></body>"},
      {"textarea", "<textarea>\nx</textarea>", "<body><textarea>x</textarea></body>"},
      {"not in a div", "<div>\nx</div>", "<body><div>\nx</div></body>"},
  };
  for (const RecoveryCase& c : cases) EXPECT_EQ(Built(c.html), c.tree) << c.what;
}

TEST(TreeBuilder, ElementsThatAreNotRowContentGoBeforeTheTable) {
  // The row stays the place to return to: in "<table><tr><foo>k<td>1</table>" foo is put before
  // the table and takes the k, then td ends foo and goes into the row that was left open.
  for (const RecoveryCase& c : kBeforeTable) EXPECT_EQ(Built(c.html), c.tree) << c.what;
}

TEST(TreeBuilder, NestingDeeperThanTheLimitIsFlattened) {
  // Both counts are far above the limit and must land in the same narrow band, which shows that
  // depth does not grow with the input.
  for (int n : {1000, 100000}) {
    std::u16string html;
    for (int i = 0; i < n; ++i) html += u"<div>";
    html += u"x";
    THtmlNode root;
    root.Parse(html);
    // Measured from the root, so the level of the text node counts as well as those of the divs.
    const int depth = Depth(&root);
    EXPECT_GE(depth, 250) << n;
    EXPECT_LE(depth, 260) << n;
    // Every div and the text are still there.
    Integer divs = 0, texts = 0;
    // NextNode walks the whole tree without recursion. Each comparison adds 0 or 1, so the sums
    // show that divs beyond the limit were placed at a shallower level and not dropped.
    for (THtNode* m = &root; m; m = m->NextNode()) {
      divs += m->Tag() == u"div";
      texts += m->Content() == u"x";
    }
    EXPECT_EQ(divs, n);
    EXPECT_EQ(texts, 1);
  }
}

TEST(TreeBuilder, NodesCarryKindTagAndContent) {
  THtmlNode root;
  root.Parse(u"<div id=a>t<!--c--><script type=x>s</script></div>");
  THtmlNode* div = root.Node(0);
  // The checks that follow dereference div, so a missing node has to end the test here. The count
  // of 3 below guards Node(2) in the same way.
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(div->TagType, htIdent);
  EXPECT_EQ(div->Id(), u"a");
  EXPECT_NE(div->TagHash(), 0);
  ASSERT_EQ(div->Count(), 3);
  EXPECT_EQ(div->Node(0)->TagType, htString);
  EXPECT_EQ(div->Node(0)->Content(), u"t");
  // A comment is recognised by the tag "!" as well as by its type.
  EXPECT_EQ(div->Node(1)->Tag(), u"!");
  EXPECT_EQ(div->Node(1)->TagType, htComment);
  EXPECT_EQ(div->Node(2)->TagType, htScript);
  // The script's source is the Content of the script node itself, not of a text child.
  EXPECT_EQ(div->Node(2)->Content(), u"s");
  EXPECT_EQ(div->Node(2)->GetAttribute(u"type"), u"x");
  // Sibling links and parents follow the built order.
  EXPECT_EQ(div->Node(0)->NextSibling(), div->Node(1));
  EXPECT_EQ(div->Node(2)->NextSibling(), nullptr);
  EXPECT_EQ(div->Node(1)->Parent(), div);
}

// Records the nodes whose content ended, in order.
struct TRecordingNode : THtmlNode {
  VM_CLASS(TRecordingNode, THtmlNode)
 public:
  // Static because the parser creates the nodes, so the test has no chance to hand each one a log.
  // The log outlives a test and has to be cleared before use.
  static inline std::u16string Log;
  // A node whose tag is still empty is logged as "#". That is the root, which gets its name only
  // after this call.
  void AfterParse() override { Log += (Tag().empty() ? u"#" : Tag()) + u";"; }
};
VM_IMPLEMENT_CLASS(TRecordingNode)

TEST(TreeBuilder, MakesNodesOfTheRootsClassAndCallsAfterParse) {
  TRecordingNode::Log.clear();
  TRecordingNode root;
  root.Parse(u"<ul><li>a<li>b</ul><br><p>c");
  // Starts behind the root, so the check covers just the nodes that the parser made.
  for (THtNode* n = root.NextNode(); n; n = n->NextNode()) EXPECT_TRUE(n->IsExactly<TRecordingNode>());
  // The first li ends by an implicit close (not reported at that level), void
  // elements never parse content; the root is named "body" after its parse.
  EXPECT_EQ(U(TRecordingNode::Log), "li;ul;p;#;");
}

// A node family whose child lists are of a class of their own.
struct TOwnList : THtNodeList {
  VM_CLASS(TOwnList, THtNodeList)
 public:
  TOwnList() : THtNodeList(true, false) {}
};
VM_IMPLEMENT_CLASS(TOwnList)

struct TOwnListNode : THtmlNode {
  VM_CLASS(TOwnListNode, THtmlNode)
 public:
  // Makes the list on the first request and hands it to the node; later calls find it there and
  // return the same one. A node that is never asked for its list keeps none, and the count in the
  // test below relies on that.
  THtNodeList* GetNodes() override {
    if (!HasChildList()) AdoptChildList(new TOwnList);
    return ChildNodeList();
  }
};
VM_IMPLEMENT_CLASS(TOwnListNode)

TEST(TreeBuilder, ChildListsOfTheirOwnClassStayAsMade) {
  // Only the root's class is chosen here. The parser makes the other nodes of the same class, so
  // their lists come from the override too.
  TOwnListNode root;
  root.Parse(u"<p><b>x</b></p><p>y</p>");
  Integer lists = 0;
  for (THtNode* n = &root; n; n = n->NextNode())
    if (n->HasChildList()) {
      // The walk meets six nodes: the root, two paragraphs, the b and two text nodes. The text
      // nodes have no list and are passed over, which leaves four.
      EXPECT_TRUE(n->ChildNodeList()->IsExactly<TOwnList>()) << U(n->Tag());
      ++lists;
    }
  EXPECT_EQ(lists, 4);  // the root, both paragraphs and the b
  EXPECT_EQ(U(root.GetOuterHTML()), "<body><p><b>x</b></p><p>y</p></body>");
}

TEST(TreeBuilder, ParseKeepsTheTagOfANodeWithParent) {
  THtmlNode root(u"div");
  // The cast holds because AddChild is given the class THtmlNode to create.
  THtmlNode* child = static_cast<THtmlNode*>(root.AddChild(NodeClassOf<THtmlNode>()));
  child->SetTag(u"section");
  // The child has a parent, so it keeps its tag, whereas the lone node below is renamed to "body"
  // by the same text.
  child->Parse(u"text only");
  EXPECT_EQ(child->Tag(), u"section");
  THtmlNode lone;
  lone.Parse(u"text only");
  EXPECT_EQ(lone.Tag(), u"body");
  EXPECT_EQ(lone.Count(), 1);
}

TEST(TreeBuilder, InnerHtmlReplacesChildrenWithoutClosingTheNode) {
  THtmlNode root;
  root.Parse(u"<p id=host>old<b>x</b></p><p>next</p>");
  THtmlNode* p = root.Node(0);
  // A paragraph closer inside the new content cannot close the host paragraph.
  p->SetInnerHTML(u"<div>a</div>b");
  EXPECT_EQ(U(root.GetOuterHTML()), "<body><p id=\"host\"><div>a</div>b</p><p>next</p></body>");
  EXPECT_EQ(p->Node(0)->Parent(), p);
  EXPECT_EQ(p->Node(0)->NextSibling(), p->Node(1));
  // Empty text removes the children and adds none.
  p->SetInnerHTML(u"");
  EXPECT_EQ(p->Count(), 0);
}

TEST(TreeBuilder, OuterHtmlRebuildsTheNodeFromTheFirstElement) {
  THtmlNode root;
  root.Parse(u"<div a=1><i>x</i></div><p>z</p>");
  THtmlNode* div = root.Node(0);
  // The document type and the blank text before the first element are passed over. That element
  // supplies tag, attributes and children, and whatever follows it is ignored, so "ignored" must
  // not turn up in the tree.
  div->SetOuterHTML(u"<!DOCTYPE html>\n <section b=2>y</section><p>ignored</p>");
  EXPECT_EQ(U(root.GetOuterHTML()), "<body><section b=\"2\">y</section><p>z</p></body>");
  EXPECT_EQ(div, root.Node(0));  // the same object, rebuilt
  // With no element in the text the node keeps its tag but loses its children and its attribute
  // list, so Attributes() has to be checked for null afterwards.
  div->SetOuterHTML(u"");
  EXPECT_EQ(div->Tag(), u"section");
  EXPECT_EQ(div->Count(), 0);
  EXPECT_EQ(div->Attributes(), nullptr);
}

TEST(TreeBuilder, AddHtmlAppendsAndAnswersTheFirstNewNode) {
  THtmlNode root;
  root.Parse(u"<div><span>a</span></div>");
  THtmlNode* div = root.Node(0);
  // The result is the first node added, not the first child: the span already there stays in
  // front.
  THtmlNode* first = div->AddHTML(u"<i>b</i>c");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Tag(), u"i");
  EXPECT_EQ(U(div->GetOuterHTML()), "<div><span>a</span><i>b</i>c</div>");
  EXPECT_EQ(div->Node(0)->NextSibling(), first);
  EXPECT_EQ(first->Parent(), div);
  // Empty text adds nothing and answers null. The count stays at 3: the span, the i and the text
  // "c".
  EXPECT_EQ(div->AddHTML(u""), nullptr);
  EXPECT_EQ(div->Count(), 3);
}

TEST(TreeBuilder, ParseAttributesReplacesTheListOnlyWhenTextHasAttributes) {
  THtmlNode n(u"x");
  n.SetAttr(u"old", u"1");
  // The new list takes the place of the old one instead of being merged into it, so "old" is gone.
  // The name B is found as "b".
  n.ParseAttributes(u"a=\"1\" B='2'");
  ASSERT_NE(n.Attributes(), nullptr);
  EXPECT_EQ(n.Attributes()->Count, 2);
  EXPECT_EQ(n.GetAttribute(u"b"), u"2");
  EXPECT_FALSE(n.HasAttribute(u"old"));
  // Text without attributes leaves the present list alone, so this call cannot be used to clear
  // it.
  n.ParseAttributes(u"");
  EXPECT_EQ(n.Attributes()->Count, 2);
}

TEST(TreeBuilder, SurvivesArbitraryBytes) {
  // A cheap stand-in for the fuzz target: every prefix of a nasty document.
  const std::u16string html =
      u"<table><tbody><td><b><p><i></b><tr><input></tbody><a><li><dd></i><dt><ul></table>"
      u"<head><script>x</scr<style></div></html></body><![CDATA[<!--<?<!x";
  // The bound is inclusive, so the run goes from the empty text to the whole document. Cutting at
  // each unit ends the input inside tags, attributes, comments and CDATA marks.
  for (size_t n = 0; n <= html.size(); ++n) {
    THtmlNode root;
    root.Parse(html.substr(0, n));
    THtmlNode again;
    // Feeds the serialiser's output back in, which runs it and a second parse on each repaired
    // tree. There is no expectation on the result: a crash or a hang is the failure.
    again.Parse(root.GetOuterHTML());
  }
}

}  // namespace

namespace {

// Text built under the stop node before a meta element names the encoding is
// decoded again, attribute values included, so it all reads in that encoding.
TEST(TreeBuilder, MetaCharsetRecodesWhatWasBuiltBefore) {
  // In the first row the windows-1251 byte EC is U+043C, written D0 BC in UTF-8, and must read so
  // before and after the meta element. In the last row both references name U+0416 (1046 is
  // hexadecimal 416) and must survive the second decoding, while the byte CF between them becomes
  // U+041F.
  struct {
    const char* bytes;
    const char* outer;
  } cases[] = {
      {"<title>\xcf\xf0\xe8\xe2\xe5\xf2</title><div title=\"\xec\xe8\xf0\">\xec</div>"
       "<meta charset=windows-1251><p>\xec\xe8\xf0</p>",
       "<title>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82</title><div title=\"\xd0\xbc\xd0\xb8\xd1\x80\">"
       "\xd0\xbc</div><meta charset=\"windows-1251\"/><p>\xd0\xbc\xd0\xb8\xd1\x80</p>"},
      {"<title>\xd0\x96</title><div title=\"\xd0\x96\">\xd0\x96</div><meta charset=utf-8><p>\xd0\x96</p>",
       "<title>\xd0\x96</title><div title=\"\xd0\x96\">\xd0\x96</div><meta charset=\"utf-8\"/><p>\xd0\x96</p>"},
      // A character reference names a character, not a byte: it stays.
      {"<title>&#1046;\xcf&#x416;</title><meta charset=windows-1251>",
       "<title>\xd0\x96\xd0\x9f\xd0\x96</title>"},
  };
  for (const auto& c : cases) {
    THtmlNode n;
    n.SetInnerHTML(AnsiToString(c.bytes));
    // Searches for a part instead of comparing the whole, because the last row gives just the
    // title.
    EXPECT_NE(U(n.GetInnerHTML()).find(c.outer), std::string::npos) << U(n.GetInnerHTML());
  }
}

}  // namespace

namespace {

// The text and attribute values of the items the pull parser delivers after the
// meta element (those before it are delivered already when it comes: the tree
// builder re-decodes them).
String PulledText(const String& text, bool ignoreMeta) {
  // Each value is followed by a bar, so text split differently between items gives a different
  // result even when the joined text is the same. Without a meta element the result is empty.
  THtmlParser hp(text, false);
  // Has to be set before the first NextItem, since the meta element takes effect while items are
  // being read.
  hp.IgnoreMetaEncoding = ignoreMeta;
  String r;
  bool afterMeta = false;
  while (hp.NextItem()) {
    if (!afterMeta) {
      // The meta item itself is skipped too; collecting starts with the item after it. Later meta
      // elements are collected like other items.
      afterMeta = hp.Tag == u"meta";
      continue;
    }
    r += hp.Value + u"|";
    // Attributes is null for items that have none.
    if (hp.Attributes)
      for (Integer i = 0; i < hp.Attributes->Count; ++i) r += hp.Attributes->GetValue(i) + u"|";
  }
  return r;
}

// Pages that name their charset only after a title read as their UTF-8 original
// does: read as ANSI text and switched by the meta element (tree builder and pull
// parser alike), or decoded first with the code page the file names and then
// parsed, which the meta element must not decode a second time.
TEST(TreeBuilder, LateMetaCharsetPagesReadAsTheOriginal) {
  for (const char* name : {"late-meta-cp1251", "late-meta-koi8r", "late-meta-iso8859-15"}) {
    const String base = u"tests/fixtures/markup/" + UTF8ToString(name);
    // The same page in UTF-8 serves as the reference. Its meta element still names the old
    // charset, so it is parsed with the ignore flag set.
    const String original = ReadFileText(base + u".utf8.html");
    THtmlNode want;
    want.Parse(original, true);
    // Guards the comparisons below: if the fixtures came back empty, the trees would be equal and
    // the test would pass without checking anything.
    ASSERT_NE(U(want.GetOuterHTML()).find("</title>"), std::string::npos) << name;

    THtmlNode asAnsi;
    // Parsed without the ignore flag, so the meta element has to switch the encoding and have the
    // earlier title decoded again.
    asAnsi.Parse(ReadFileText(base + u".html"));
    EXPECT_EQ(U(asAnsi.GetOuterHTML()), U(want.GetOuterHTML())) << name;
    EXPECT_EQ(U(PulledText(ReadFileText(base + u".html"), false)), U(PulledText(original, true))) << name;

    Cardinal cp;
    // Fills cp with the code page that the file names; the raw bytes are decoded with it next,
    // before the parser sees them.
    ASSERT_EQ(THtmlParser::GetFileEncoding(base + u".html", cp), heDefault) << name;
    const String decoded = CodePageToString(ReadFileRaw(base + u".html"), cp);
    // The text is already decoded here, so the flag must make no difference. With false the parser
    // does act on the meta element and has to leave the correct characters as they are.
    for (bool ignore : {false, true}) {
      THtmlNode pre;
      pre.Parse(decoded, ignore);
      EXPECT_EQ(U(pre.GetOuterHTML()), U(want.GetOuterHTML())) << name << " ignore " << ignore;
    }
    // The same holds for the pull parser, with the meta element not ignored.
    EXPECT_EQ(U(PulledText(decoded, false)), U(PulledText(original, true))) << name;
  }
}

}  // namespace
