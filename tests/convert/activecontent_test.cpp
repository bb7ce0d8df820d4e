#include <gtest/gtest.h>

#include "convert/activecontent.h"
#include "core/htmlnode.h"

// Schemes are read as browsers read them: what hides a scheme from a naive
// prefix test must not hide it here.
TEST(ActiveContent, LinkTargetsBySchemes) {
  struct Case {
    String Target;
    bool Safe, SafeWithFiles, Script;
  };
  const Case cases[] = {
      {u"http://example.com/", true, true, false},
      {u"HTTPS://example.com/", true, true, false},
      {u"mailto:a@example.com", true, true, false},
      {u"ftp://example.com/f", true, true, false},
      {u"#anchor", true, true, false},
      {u"page.htm#part", true, true, false},
      {u"../up/page.htm", true, true, false},
      {u"//host/path", true, true, false},
      {u"a b:c", true, true, false},
      {u"", true, true, false},
      {u"file:///tmp/x.doc", false, true, false},
      {u"C:\\docs\\x.doc", false, true, false},
      {u"javascript:go()", false, false, true},
      {u"JaVaScRiPt:go()", false, false, true},
      {u" \x01\x1Fjavascript:go()", false, false, true},
      {u"java\tscr\nipt:go()", false, false, true},
      {u"vbscript:go", false, false, true},
      {u"data:text/html,<script>go()</script>", false, false, false},
      {u"unknown-scheme:x", false, false, false},
      {u"javascript", true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSafeLinkTarget(c.Target), c.Safe) << ToUTF8(c.Target);
    EXPECT_EQ(IsSafeLinkTarget(c.Target, true), c.SafeWithFiles) << ToUTF8(c.Target);
    EXPECT_EQ(IsScriptURL(c.Target), c.Script) << ToUTF8(c.Target);
  }
}

TEST(ActiveContent, DisarmedHTMLKeepsWhatCannotRun) {
  THtmlNode root;
  root.Parse(
      u"<div onclick=\"go()\" style=\"color:red\"><style>p{}</style><script>go()</script><p>text "
      u"<a href=\"javascript:go()\">a</a><a href=\"#x\">b</a><img src=\"data:image/png;base64,AA\" "
      u"lowsrc=\" javascript:go()\"/></p><iframe><p>inner</p></iframe><form><p>field</p></form>"
      u"<svg><set attributeName=\"xlink:href\" to=\"x\"/><rect width=\"1\"/></svg></div>");
  DisarmHTML(&root);
  EXPECT_EQ(root.InnerHTML(),
            u"<div style=\"color:red\"><style>p{}</style><p>text <a>a</a><a href=\"#x\">b</a>"
            u"<img src=\"data:image/png;base64,AA\"/></p><svg><rect width=\"1\"></rect></svg></div>");
  DisarmHTML(&root, false);
  EXPECT_EQ(root.InnerHTML().find(u"<style>"), String::npos);
  EXPECT_EQ(StyleElementText(u"a{b:c}</style><script>"), u"a{b:c}<\\/style><script>");
}
