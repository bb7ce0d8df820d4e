/*
 * Checks CSS selector reading and matching. One fixture parses a fixed page, and its helper turns
 * a selector text into a chain, tests that chain against each element in document order and joins
 * the matching ids, so expected results are plain strings. The remaining tests build chains
 * directly and look at specificity, regenerated text, source positions, the chosen match routine,
 * malformed input and running time. Wherever a tree is matched, it is parsed first, then
 * PrepareClasses runs, then TestElement.
 */
#include "css/selectors.h"

#include <gtest/gtest.h>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css_test_util.h"
#include "rtl/timing.h"

namespace {

// Case and values differ on purpose: class Note is matched by both .Note and .note, and hreflang
// en beside en-US separates the |= operator from plain equality.
const char16_t* const kPage =
    u"<div id=d1 class='Note x'>"
    u"<h2 id=h>t</h2> text <p id=p1 hreflang=en>a</p><p id=p2 hreflang=en-US lang=english>b</p>"
    u"<ul id=u><li id=l1 class=done>1</li><li id=l2>2</li><li id=l3 class='done big'>3</li><li id=l4>4</li></ul>"
    u"<input id=i1 type=hidden><input id=i2 type=text name=n data-x=1>"
    u"<div id=d2><div id=d3><p id=p3 class=x>c</p></div></div>"
    u"</div><p id=p4 data-x=2>d</p>";

class Selectors : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    root.Parse(kPage);
    PrepareClasses(&root);
  }
  // Ids of the elements the selector matches, in document order.
  std::string Select(const String& Text, TCSSPseudo Pseudo = {}) {
    // The chain is read once per call and reused for the whole walk; c owns it, so it must outlive
    // the lambda that borrows the raw pointer.
    auto c = Chain(Text);
    std::string r;
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      if (TestElement(e, c.get(), Pseudo)) r += (r.empty() ? "" : " ") + ToUTF8(e->GetAttribute(u"id"));
    });
    return r;
  }
  TStyledHTMLNode root;
};

// Each row pins one rule. There is no body tag in the markup, yet p4, at the top level, matches as
// a child of body. "div ~ div ~ p" is empty because p4 has just one div before it among its
// siblings. An element without the attribute satisfies !=, so [data-x!=1] drops i2 alone.
TEST_F(Selectors, MatchOverAParsedPage) {
  struct Case {
    const char16_t* Selector;
    const char* Ids;
  } cases[] = {
      {u"p", "p1 p2 p3 p4"},
      {u"DIV.Note", "d1"},
      {u".note.x", "d1"},
      {u".x", "d1 p3"},
      {u"#p2", "p2"},
      {u"*", "d1 h p1 p2 u l1 l2 l3 l4 i1 i2 d2 d3 p3 p4"},
      {u"div p", "p1 p2 p3"},
      {u"div > p", "p1 p2 p3"},
      {u"body > p", "p4"},
      {u"div div p", "p3"},
      {u"div + p", "p4"},
      {u"h2 + p", "p1"},  // the text between them is no sibling
      {u"h2 ~ p", "p1 p2"},
      {u"div ~ div ~ p", ""},
      {u"h2 ~ ul ~ input", "i1 i2"},
      {u"li:nth-child(odd)", "l1 l3"},
      {u"li:nth-child(even)", "l2 l4"},
      {u"li:nth-child(3)", "l3"},
      {u"li:nth-child(2n+1)", ""},
      {u"p:nth-of-type(2)", "p2"},
      {u"p:nth-of-type(odd)", ""},
      {u"li:not(.done)", "l2 l4"},
      {u"p:not(div)", "p1 p2 p3 p4"},
      {u"input:not([type=hidden])", "i2"},
      {u"[hreflang|=en]", "p1 p2"},
      {u"[lang^=eng]", "p2"},
      {u"[lang$=lish]", "p2"},
      {u"[lang*=gli]", "p2"},
      {u"[lang*='']", ""},
      {u"[class~=big]", "l3"},
      {u"[data-x!=1]", "d1 h p1 p2 u l1 l2 l3 l4 i1 d2 d3 p3 p4"},
      {u"[a][b=c]", ""},
      {u"input[type=text][name]", "i2"},
      {u"input[TYPE=\"text\"]", "i2"},
      {u"p:foo", ""},
      {u"li.done:hover", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Select(c.Selector), c.Ids) << ToUTF8(c.Selector);
}

TEST_F(Selectors, PseudoClassesComeFromTheElementState) {
  TStyledHTMLNode* l3 = nullptr;
  WalkElements(&root, [&](TStyledHTMLNode* e) {
    if (e->GetAttribute(u"id") == u"l3") l3 = e;
  });
  ASSERT_NE(l3, nullptr);
  // Dynamic states such as hover are read from CurrentPC in the base style, so the node needs a
  // style before the state can be set.
  l3->SetBaseStyle(new TBaseElementStyle);
  l3->BaseStyle()->CurrentPC = {pcHover};
  EXPECT_EQ(Select(u"li:nth-child(odd):hover"), "l3");
  EXPECT_EQ(Select(u".done:hover"), "l3");
  // A pseudo-element must agree on both sides: with pcBefore requested, p:before matches each
  // paragraph, while plain p matches none.
  EXPECT_EQ(Select(u"p:before", {pcBefore}), "p1 p2 p3 p4");
  EXPECT_EQ(Select(u"p", {pcBefore}), "");
}

// Specificity adds 1 per tag, 16 per class or pseudo and 256 per id: "#x ul li.item" is 256 + 1 +
// 1 + 16 = 274. The two attribute tests on input add 16 together, not 32, and :not(.done) adds
// nothing. AsString writes a normal form, without spaces around combinators.
TEST(SelectorChains, SpecificityAndText) {
  struct Case {
    const char16_t* Selector;
    Cardinal Specificity;
    const char* Text;
  } cases[] = {
      {u"div", 1, "div"},
      {u"div p", 2, "div p"},
      {u".a.b", 32, ".a.b"},
      {u"#x", 256, "#x"},
      {u"a:hover", 17, "a:Hover"},
      {u"input[type=text][name]", 17, "input[type=text][name]"},
      {u"#x ul li.item", 274, "#x ul li.item"},
      {u"ul > li.item:first-child a", 35, "ul>li.item:FirstChild a"},
      {u"p::before", 17, "p:Before"},
      {u"li:not(.done)", 1, "li:not(.done)"},
      {u"a + b ~ c", 3, "a+b~c"},
      {u"*", 0, "*"},
  };
  for (const auto& c : cases) {
    auto s = Chain(c.Selector);
    EXPECT_EQ(s->Specificity(), c.Specificity) << ToUTF8(c.Selector);
    EXPECT_EQ(ToUTF8(s->AsString()), c.Text) << ToUTF8(c.Selector);
    // The text reads back to an equal chain.
    EXPECT_EQ(Chain(s->AsString())->AsString(), s->AsString());
  }
  auto s = Chain(u"  li:nth-child(3)");
  // Positions count from 1 and include both ends: after two spaces the l is at 3, and the closing
  // bracket is at 17.
  EXPECT_EQ(s->StartPos, 3);
  EXPECT_EQ(s->EndPos, 17);
  // Match points to the routine picked for the parts a selector has, so simple shapes get a
  // specialised one, while nth-child needs the general one.
  EXPECT_EQ(s->Match, &TCSSSelector::MatchGeneral);
  EXPECT_EQ(Chain(u"p")->Match, &TCSSSelector::MatchTag);
  EXPECT_EQ(Chain(u"p.a")->Match, &TCSSSelector::MatchTagClasses);
  EXPECT_EQ(Chain(u"[a]:hover")->Match, &TCSSSelector::MatchAttributesPseudo);
  EXPECT_EQ(Chain(u"*")->Match, &TCSSSelector::MatchAny);
}

TEST(SelectorChains, HostileTokensEnd) {
  // Whatever the tokens, reading ends and matching never crashes.
  const char16_t* texts[] = {u",,,", u"a , b", u"}{", u":", u"::", u":not(", u":nth-child(1e30)", u"[", u"a(",
                             u"> > >", u"+", u"#", u".", u"a:not(:not(b))"};
  TStyledHTMLNode root;
  root.Parse(u"<p class=a>x</p>");
  PrepareClasses(&root);
  for (const char16_t* t : texts) {
    auto c = Chain(t);
    // Even unreadable text must give a chain, never null, since the next lines use it unchecked.
    ASSERT_NE(c, nullptr) << ToUTF8(t);
    WalkElements(&root, [&](TStyledHTMLNode* e) { TestElement(e, c.get()); });
    c->AsString();
  }
  // A number too large for 32 bits is held at the maximum instead of wrapping.
  EXPECT_EQ(Chain(u":nth-child(1e30)")->Nth, INT32_MAX);
}

// A long descendant chain that cannot match over a deep tree: every retry of a
// split of the chain would take exponential time.
TEST(SelectorChains, LongDescendantChainsStayFast) {
  String html;
  for (int i = 0; i < 256; ++i) html += u"<div>";
  TStyledHTMLNode root;
  root.Parse(html);
  PrepareClasses(&root);
  String sel = u"p";
  // The p stands leftmost, so it is looked for last, among the ancestors: all 29 div parts fit in
  // many ways before the missing p defeats each of them.
  for (int i = 0; i < 29; ++i) sel += u" div";
  auto c = Chain(sel);
  const auto start = std::chrono::steady_clock::now();
  int matched = 0;
  WalkElements(&root, [&](TStyledHTMLNode* e) { matched += TestElement(e, c.get()); });
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(matched, 0);
  EXPECT_LT(ms.count(), 1000);
  // Child combinators mixed in, and a chain that does match.
  EXPECT_EQ(Chain(u"div > div div > div")->Specificity(), 4u);
  int deep = 0;
  auto m = Chain(u"div > div div > div div");
  WalkElements(&root, [&](TStyledHTMLNode* e) { deep += TestElement(e, m.get()); });
  // The chain has five parts, so an element needs four div ancestors; the outermost four of the
  // 256 fail, leaving 252.
  EXPECT_EQ(deep, 256 - 4);
}

}  // namespace
