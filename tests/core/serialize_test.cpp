/*
 * Pins down the exact strings that HTML nodes give when written out: escaped text, compact and
 * indented markup, and two forms of plain text. Markup cases are decoded with UTF8ToString and
 * parsed into a fresh node, a writer method turns the tree back into a string, and U makes it
 * comparable with a literal. The fast writers fill a TFastString instead of returning a string.
 * Plain text can also be built without a tree, by telling events to TInnerTextWriter, and that
 * result must equal the tree's.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/attributes.h"
#include "core/faststring.h"
#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "core/serialize.h"
#include "utf8out.h"

namespace {

// Characters beyond the 16-bit range become references of six hex digits, zero-padded: 1F600 is
// written as 01F600, while 10FFFF already fills all six.
TEST(Serialize, EncodeHtmlText) {
  struct {
    std::u16string in, out;
  } cases[] = {
      {u"a&<b>", u"a&amp;&lt;b&gt;"},
      {u"\u00a0", u"&nbsp;"},
      {std::u16string(u"\x07\x00", 2), u"&#7;&#0;"},
      {u"\t\"'\u00e9\u00ff", u"\t\"'\u00e9\u00ff"},
      {u"\u2014\u2003\u0152\u03b1\u0416", u"\u2014\u2003\u0152\u03b1\u0416"},  // kept as characters
      {u"\u2190\u2665", u"&larr;&hearts;"},
      {u"\U0001F600", u"&#x01F600;"},
      {u"\U0010FFFF!", u"&#x10FFFF;!"},
      {u"\xd800x", u"\xd800x"},  // a lone surrogate stays as it is
      {std::u16string(1, u'\xd83d'), std::u16string(1, u'\xd83d')},
      {u"\u4e2d", u"\u4e2d"},  // no name: unchanged
  };
  for (auto& c : cases) {
    EXPECT_TRUE(EncodeHTMLText(c.in) == c.out) << U(c.out);
    // A caller that knows the added length gets the same text, and so does one
    // whose count is wrong.
    const Integer extra = Integer(c.out.size() - c.in.size());
    // For "a&<b>" the text grows from 5 to 15 characters, so the right count is 10. The others are
    // too small, too large or absurdly large, so the count may serve as a hint but must never
    // decide the result.
    for (const Integer given : {extra, Integer(0), Integer(1), extra + 7, Integer(2147483647)})
      EXPECT_TRUE(EncodeHTMLText(c.in, given) == c.out) << U(c.out) << " given " << given;
  }
  const String plain = u"nothing to do";
  EXPECT_EQ(EncodeHTMLText(plain), plain);
  EXPECT_EQ(EncodeHTMLText(u""), u"");
}

// Both strings are UTF-8: html is decoded before parsing, and outer is the expected GetOuterHTML
// after conversion back. The what field only labels a failure.
struct HtmlCase {
  const char* what;
  const char* html;
  const char* outer;
};

// A parsed root is written as a body element even when the markup has none. With no character set
// given to the writer, the meta case loses its charset and keeps just "text/html;".
TEST(Serialize, CompactHtml) {
  const HtmlCase cases[] = {
      {"void element", "<br>", "<body><br/></body>"},
      {"empty element", "<div></div>", "<body><div></div></body>"},
      {"comment", "<!--x-->", "<body><!--x--></body>"},
      {"text escaped", "<p>a &amp; &lt;b&gt; \"q\"</p>", "<body><p>a &amp; &lt;b&gt; \"q\"</p></body>"},
      {"script unescaped", "<script type=t>a<b&&c</script>", "<body><script type=\"t\">a<b&&c</script></body>"},
      {"attributes escaped, minimised kept", "<input disabled value='a\"b&c'>",
       "<body><input disabled value=\"a&quot;b&amp;c\"/></body>"},
      {"meta content type", "<head><meta HTTP-EQUIV=Content-Type content='text/html; charset=koi8-r'></head>",
       "<body><head><meta http-equiv=\"Content-Type\" content=\"text/html;\"/></head></body>"},
  };
  for (auto& c : cases) {
    THtmlNode n;
    n.Parse(UTF8ToString(c.html));
    EXPECT_EQ(U(n.GetOuterHTML()), c.outer) << c.what;
  }
  // Built with a tag and never parsed, this node gets no body around it: the outer form is its own
  // tag around the inner one.
  THtmlNode p(u"p");
  p.AddHTML(u"x");
  EXPECT_EQ(p.GetInnerHTML(), u"x");
  EXPECT_EQ(p.GetOuterHTML(), u"<p>x</p>");
  // A tagless root writes its children only; an empty one writes nothing.
  THtmlNode frag;
  // AddChild, unlike Parse in the cases above, leaves the root tagless, so no body appears.
  frag.AddChild(NodeClassOf<THtmlNode>())->SetTag(u"b");
  EXPECT_EQ(frag.GetOuterHTML(), u"<b></b>");
  EXPECT_EQ(THtmlNode().GetOuterHTML(), u"");
  THtmlNode xb(u"xbody");
  EXPECT_EQ(xb.GetOuterHTML(), u"<body></body>");
  xb.AddHTML(u"t");
  EXPECT_EQ(xb.GetOuterHTML(), u"<body>t</body>");
  // The writer's character set goes into a content-type meta element.
  THtmlNode meta(u"meta");
  // There is no content attribute here, yet the writer produces one from Charset, and it also
  // writes the http-equiv value in its usual capitals. For this element FastInnerHTML writes the
  // tag itself, not just what is inside.
  meta.SetAttr(u"http-equiv", u"content-type");
  TFastString fs;
  fs.Charset = u"utf-8";
  meta.FastInnerHTML(fs);
  EXPECT_EQ(U(fs.AsString()), "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>");
}

TEST(Serialize, IndentedHtml) {
  THtmlNode n;
  // The argument is the indent per level, and the root itself is not written, so with 2 the div
  // sits at 2 blanks, its children at 4 and the long text at 6. The short paragraph stays on one
  // line, the 70-character one breaks, and the span and the text after it stay together.
  n.Parse(u"<div><p>short</p><p>" + String(70, u'x') + u"</p><span>in</span>line<ul><li>a</li></ul></div>");
  EXPECT_EQ(U(n.FormattedHTML(2)),
            "\r\n  <div>\r\n    <p>short</p>\r\n    <p>\r\n      " + std::string(70, 'x') +
                "\r\n    </p>\r\n    <span>in</span>line\r\n    <ul>\r\n      <li>a</li>\r\n    </ul>\r\n  </div>");
  THtmlNode s;
  s.Parse(u"<p>a</p><script>\n  var x;</script><!--c--><br>");
  EXPECT_EQ(U(s.FormattedHTML(1)),
            "\r\n <p>a</p>\r\n <script>\r\nvar x;\r\n </script>\r\n <!--c-->\r\n\r\n <br/>");
}

// The two writers differ on purpose-built cases: GetInnerText puts breaks between blocks and tabs
// between cells, while FastInnerText ends each block or cell with a break, keeps noscript text,
// skips the head and adds the href and title values of links. Changing one must not pull the other
// along.
TEST(Serialize, Text) {
  struct {
    const char* what;
    const char* html;
    const char* inner;  // GetInnerText
    const char* fast;   // FastInnerText
  } cases[] = {
      {"blocks on their own lines", "<div>a</div><div>b</div>", "a\r\nb", "a\r\nb\r\n"},
      {"cells separated by tabs", "<table><tr><td>1</td><td>2</td></tr></table>", "\r\n1\t2", "1\r\n2\r\n\r\n"},
      {"raw and hidden content left out", "x<script>s</script><style>t</style><!--c--><noscript>n</noscript>y",
       "xy", "xny"},
      {"line breaks and links", "a<br>b <a href=u title=t>l</a><img src=i>", "a\r\nb l", "a\r\nb  u  t l"},
      {"head skipped by the fast writer", "<head><title>T</title></head><p>x</p>", "T\r\nx", "x\r\n"},
      {"a leading block keeps its trailing blanks", "<div>  <div>t  </div>u</div>", "t  u", "  t  \r\nu\r\n"},
      {"an element before a block ends its lead", "<div><img><div>t  </div>u</div>", "tu", "t  \r\nu\r\n"},
      {"blank blocks", "<div> </div><div>t</div><li> </li>x", "\r\nt\r\nx", " \r\nt\r\n \r\nx"},
      {"a comment ends a lead, blanks in lines stay", "<div><!--c--><div>a</div>b<br> <br></div>", "ab\r\n \r\n",
       "a\r\nb\r\n \r\n\r\n"},
      {"blocks in foreign content", "<div><svg><path/><foreignObject><div>&nbsp;</div></foreignObject></svg><div>x </div></div>",
       "\xC2\xA0\r\nx", "\xC2\xA0\r\nx \r\n\r\n"},
      {"blocks in blocks trimmed at every level", "<div> x<div> <p> a </p> b </div> <p> </p>c </div>",
       "x\r\na  b \r\nc ", " x  a \r\n b \r\n  \r\nc \r\n"},
      {"markup with its own body: a block before it leads nothing", "<div> a </div><body>b</body>", "\r\nab", " a \r\nb"},
  };
  for (auto& c : cases) {
    THtmlNode n;
    n.Parse(UTF8ToString(c.html));
    EXPECT_EQ(U(n.GetInnerText()), c.inner) << c.what;
    TFastString fs;
    n.FastInnerText(fs);
    EXPECT_EQ(U(fs.AsString()), c.fast) << c.what;
    // The same markup told as events gives the same text.
    TInnerTextWriter w;
    w.Markup(UTF8ToString(c.html));
    EXPECT_EQ(U(w.GetText()), c.inner) << c.what;
  }
  // A block after other content starts a new line; the blank between stays.
  EXPECT_EQ(U(THtmlNode::HTMLtoText(u"<p>a</p> <p>b</p>")), "a \r\nb");
  THtmlNode raw;
  raw.Parse(u"a<b>b</b><script>s</script>");
  EXPECT_EQ(raw.GetRawInnerText(), u"");  // HTML nodes hold no text of their own
}

TEST(Serialize, InnerTextEventsDroppedAndMoved) {
  // Events as a writer tells them: a block of blanks, a dropped block, a block
  // put before what came first, markup told again, text after a line break.
  TInnerTextWriter w;
  w.Open(u"div");
  // Mark remembers a place in the events told so far. This one lies inside the outer div, just
  // before its first child.
  const size_t start = w.Mark();
  w.Open(u"div");
  w.Text(u"b  ");
  w.Close();
  // Taken after the previous block is closed, so that Drop removes the next block whole, with its
  // opening and closing events.
  const size_t gone = w.Mark();
  w.Open(u"div");
  w.Text(u"gone");
  w.Close();
  w.Drop(gone);
  const size_t moved = w.Mark();
  w.Open(u"span");
  w.Close();
  // The run from moved onwards, here the empty span, goes in front of start. This shows in the
  // text: a block that leads its parent keeps its trailing blanks, but with an element before it
  // "b  " is cut to "b".
  w.MoveBefore(start, moved);
  w.Markup(u"<i>&lt;x&gt;</i>");
  w.Markup(u"<i>&lt;x&gt;</i>");
  w.LineBreak();
  w.Text(u" c");
  w.Close();
  THtmlNode n;
  n.Parse(u"<div><span></span><div>b  </div><i>&lt;x&gt;</i><i>&lt;x&gt;</i><br> c</div>");
  EXPECT_EQ(U(w.GetText()), U(n.GetInnerText()));
  // The literal also catches a mistake shared by both ways of building the text.
  EXPECT_EQ(U(w.GetText()), "b<x><x>\r\n c");
}

TEST(Serialize, SetInnerTextKeepsTheFirstTextNode) {
  THtmlNode n;
  n.Parse(u"<p>old<b>x</b>y</p>");
  THtmlNode* p = n.Node(0);
  // Fetched before the change, so that the pointer comparison below proves the node was reused and
  // not replaced by an equal one.
  THtNode* first = p->GetNode(0);
  p->SetInnerText(u"new <text>");
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(p->GetNode(0), first);
  EXPECT_EQ(U(p->GetOuterHTML()), "<p>new &lt;text&gt;</p>");
  // Now the paragraph has no text child to reuse, so SetInnerText has to supply one, and the
  // removed element must not linger as its sibling.
  p->SetInnerHTML(u"<i>x</i>");
  p->SetInnerText(u"t");
  EXPECT_EQ(U(p->GetOuterHTML()), "<p>t</p>");
  EXPECT_EQ(p->GetNode(0)->NextSibling(), nullptr);
}

TEST(Serialize, ClassAndStyleAttributes) {
  THtmlNode n(u"div");
  n.SetStyleClass(u"a b");
  n.SetSelfStyle(u"color: red");
  n.SetId(u"i");
  EXPECT_EQ(n.StyleClass(), u"a b");
  EXPECT_EQ(n.SelfStyle(), u"color: red");
  EXPECT_EQ(n.Id(), u"i");
  // An empty class removes the attribute, whereas an empty style leaves an existing attribute in
  // place.
  n.SetStyleClass(u"");
  EXPECT_FALSE(n.HasAttribute(u"class"));
  n.SetSelfStyle(u"");
  EXPECT_TRUE(n.HasAttribute(u"style"));
  // On a node without attributes an empty style adds nothing: the attribute list is not even
  // created.
  THtmlNode bare(u"div");
  bare.SetSelfStyle(u"");
  EXPECT_EQ(bare.Attributes(), nullptr);
  // Class lists belong to the styled node: plain HTML nodes ignore them.
  n.AddClass(u"c");
  n.ToggleClass(u"c");
  EXPECT_FALSE(n.HasClass(u"c"));
  EXPECT_FALSE(n.HasAttribute(u"class"));
}

}  // namespace
