// Text search, the list of search hits and the list of headings.
#include <gtest/gtest.h>

#include "render_test_util.h"

namespace {

class DocSearch : public SelectionPageTest {};

TEST_F(DocSearch, FindTextBothWays) {
  Page(u"<p id=a>abxabx</p><p id=b>xx<b>ab</b>AB</p><p id=c>Ab</p>");
  TTextElement* a = Text("a");
  struct Case {
    const char16_t* Pattern;
    TElement* Start;
    Integer Pos;
    bool Down, Case;
    TElement* Found;
    Integer At;
  } cases[] = {
      {u"ab", a, 1, true, false, a, 1},
      {u"ab", a, 2, true, false, a, 4},                            // again from the first match + 1
      {u"ab", a, 5, true, false, E("b")->GetChild(1)->GetChild(0), 1},  // on to the next text
      {u"AB", a, 1, true, true, E("b")->GetChild(2), 1},           // case-sensitive
      {u"xxab", a, 1, true, false, nullptr, 0},                    // never across elements
      {u"bx", a, 6, false, false, a, 5},                           // up: ending at or before 6
      {u"bx", a, 5, false, false, a, 2},
      {u"bx", a, 2, false, false, nullptr, 0},
      {u"ab", Text("c"), 3, false, false, Text("c"), 1},
      {u"ab", Text("c"), 1, false, false, E("b")->GetChild(2), 1}, // the match there ends at 2: on back
      {u"", a, 1, true, false, nullptr, 0},                        // an empty text never matches
      {u"ab", a, -7, true, false, a, 1},                           // positions clamped
      {u"ab", a, 99, true, false, E("b")->GetChild(1)->GetChild(0), 1},
  };
  for (const Case& c : cases) {
    Integer pos = c.Pos;
    TElement* found = Doc->FindText(c.Pattern, pos, c.Start, c.Down, c.Case);
    EXPECT_EQ(found, c.Found) << ToUTF8(c.Pattern) << " from " << c.Pos;
    if (c.Found) EXPECT_EQ(pos, c.At) << ToUTF8(c.Pattern) << " from " << c.Pos;
  }
}

TEST_F(DocSearch, SearchResultsWithContext) {
  Page(u"<h2>First</h2><p>no hit</p><h2>Second</h2><p>a cat and a dog, the cat</p><p>dog</p>");
  const std::string r = ToUTF8(Doc->CreateSearchResult(u" cat  dog ", false));
  // The pending heading before the first hit only; all hits of cat, then of dog.
  EXPECT_EQ(r.find("First"), std::string::npos);
  const size_t h = r.find("Second</h2>");
  ASSERT_NE(h, std::string::npos);
  const size_t c1 = r.find("<p>1. <a href=\"0\""), c2 = r.find("<p>2. <a href=\"1\""), d = r.find("<p>3. <a href=\"2\"");
  ASSERT_NE(c1, std::string::npos);
  EXPECT_LT(h, c1);
  EXPECT_NE(r.find("charpos=\"3\">a <span>cat</span> and a dog, the cat</a></p>"), std::string::npos) << r;
  // The context reaches 30 characters back, further only to a separator.
  EXPECT_NE(r.find("charpos=\"22\">a cat and a dog, the <span>cat</span></a></p>"), std::string::npos) << r;
  EXPECT_NE(r.find("charpos=\"13\">a cat and a <span>dog</span>, the cat</a></p>"), std::string::npos) << r;
  EXPECT_LT(c2, d);
  EXPECT_NE(r.find("<p>4. "), std::string::npos);
  EXPECT_EQ(ToUTF8(Doc->CreateSearchResult(u"zebra", false)), "<h3>-</h3>");
  EXPECT_EQ(ToUTF8(Doc->CreateSearchResult(u"", false)), "<h3>-</h3>");
  // A long text without separators: the context is the 60 characters before.
  Page(u"<p>" + String(100, u'x') + u"cat</p>");
  const std::string l = ToUTF8(Doc->CreateSearchResult(u"cat", false));
  EXPECT_NE(l.find("\">" + std::string(60, 'x') + "<span>cat</span>"), std::string::npos) << l;
}

TEST_F(DocSearch, TableOfContents) {
  Page(u"<h1>One</h1><h6>Six</h6><h3>Say \"hi\" &amp; go</h3>");
  EXPECT_EQ(ToUTF8(Doc->CreateTableofContents()),
            "<h1 content=\"One\">One</h1><h3 content=\"\r&#xA;Say &quot;hi&quot; &amp; go\">\r\nSay \"hi\" &amp; go</h3>");
  Page(u"<p>none</p>");
  EXPECT_EQ(ToUTF8(Doc->CreateTableofContents()), "");
}

}  // namespace
