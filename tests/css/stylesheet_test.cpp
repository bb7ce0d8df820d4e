/*
 * Parses style sheets, matches their rules against small element trees and checks which
 * declaration wins. Matching fills a TCSSWeightList sorted from weakest to strongest, so the
 * winner of a property is its last entry. Each tree is parsed and passed to PrepareClasses before
 * any matching, and sheets with media blocks that should react to the medium need TestMediaSets
 * before the lookup. Further tests cover the list's own ordering, text output, keyframes and
 * fonts. The last two check that the ancestor filter of TSiblingMatchScope discards hopeless
 * selectors without losing a match.
 */
#include "css/stylesheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css_test_util.h"

namespace {

class StyleSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    root.Parse(u"<div id=x class=a><p id=p class='a b'>t</p><ul><li id=l>1</li></ul></div>");
    PrepareClasses(&root);
    // The map holds plain pointers into the tree under root, so they are valid only while root
    // keeps that tree. The ul has no id and lands under the empty key.
    WalkElements(&root, [&](TStyledHTMLNode* e) { byId[ToUTF8(e->GetAttribute(u"id"))] = e; });
  }
  // The winning value of a property for an element: the last candidate of that name.
  static std::string Winner(const TCSSWeightList& WL, const char16_t* Prop) {
    // Each later match overwrites the earlier one, so the strongest entry remains. A property that
    // nobody sets gives an empty string.
    std::string r;
    for (Integer i = 0; i < WL.Count(); ++i)
      if (WL.Value(i)->Name == Prop) {
        r.clear();
        for (const TCSSToken& t : WL.Value(i)->Tokens) r += (r.empty() ? "" : " ") + ToUTF8(t.Name);
      }
    return r;
  }
  std::string Cascade(TCSSStyleSheet& S, const char* Id, const char16_t* Prop, TCSSStyleSheet* Own = nullptr) {
    TCSSWeightList wl;
    S.GetElementSelectors(byId[Id], wl, *S.Main);
    // The own sheet is listed without an element to match, as for an inline style; its weight and
    // order then decide its place among the matched rules.
    if (Own) Own->GetAllSelectors(wl);
    return Winner(wl, Prop);
  }
  TStyledHTMLNode root;
  std::map<std::string, TStyledHTMLNode*> byId;
};

TEST_F(StyleSheet, CascadeOrder) {
  // Importance beats an id, an id beats a class, and two types beat one, so "div p" keeps 1px
  // although the 2px rule comes later. The margin shorthand is looked up as margin-top. The hover
  // rule finds nothing because the element has no current pseudo-class.
  struct Case {
    const char16_t* Css;
    const char* Id;
    const char16_t* Prop;
    const char* Value;
  } cases[] = {
      {u"p {color:red} p {color:blue}", "p", u"color", "blue"},
      {u"#x {color:blue} .a {color:red}", "x", u"color", "blue"},
      {u".a.b {color:blue} p.a {color:red}", "p", u"color", "blue"},
      {u"p {color:red !important} #p {color:blue}", "p", u"color", "red"},
      {u"div p {margin:1px} p {margin:2px}", "p", u"margin-top", "1px"},
      {u"* {color:red} * {color:blue; margin:0}", "l", u"color", "blue"},
      {u"li:hover {color:red}", "l", u"color", ""},
      {u"[id=l] {color:green}", "l", u"color", "green"},
      {u"::before {color:red}", "l", u"color", ""},
      {u"ul > li {color:red} div li {color:blue}", "l", u"color", "blue"},  // equal weight: the later
      {u"@media print { p {color:red} } p {color:blue}", "p", u"color", "blue"},
  };
  for (const auto& c : cases) {
    TCSSStyleSheet s;
    s.Parse(c.Css);
    EXPECT_EQ(Cascade(s, c.Id, c.Prop), c.Value) << ToUTF8(c.Css);
  }
}

TEST_F(StyleSheet, UniversalRulesMerge) {
  TCSSStyleSheet s;
  s.Parse(u"* {color:red} * {color:blue; margin:0}");
  // The second universal rule joins the first section: its color replaces red and its margin is
  // added.
  EXPECT_EQ(s.SectionCount(), 1);
  EXPECT_EQ(ToUTF8(s.Section(0)->AsInlineString()), "color:blue;margin:0;");
}

TEST_F(StyleSheet, PseudoClassesAndPseudoElements) {
  TCSSStyleSheet s;
  s.Parse(u":hover {color:red} p::before {content:'x'} ::after {content:'y'}");
  TStyledHTMLNode* l = byId["l"];
  // The current pseudo-classes are kept in the base style, so one must be attached before
  // CurrentPC can be set.
  l->SetBaseStyle(new TBaseElementStyle);
  EXPECT_EQ(Cascade(s, "l", u"color"), "");
  l->BaseStyle()->CurrentPC = {pcHover};
  EXPECT_EQ(Cascade(s, "l", u"color"), "red");
  ASSERT_NE(s.Before, nullptr);
  TCSSWeightList wl;
  // Pseudo-element rules sit in a selector set of their own. The lookup passes the element itself
  // together with that set and pcBefore.
  s.GetElementSelectors(byId["p"], wl, *s.Before, {pcBefore});
  EXPECT_EQ(Winner(wl, u"content"), "x");
  TCSSPseudo ps;
  s.GetElementPseudoClasses(byId["p"], ps);
  EXPECT_EQ(ps, TCSSPseudo{pcBefore});
  EXPECT_EQ(s.After->Tags->ListCount(), 0);  // ::after alone is never indexed
}

TEST_F(StyleSheet, MediaSetsFollowTheMedium) {
  TCSSStyleSheet s;
  s.Parse(u"@media print { p {color:red} } @media (max-width: 600px) { p {margin:0} }");
  EXPECT_TRUE(s.HasMediaQueries);
  EXPECT_TRUE(s.HasMediaSizeQueries);
  // The result tells whether the active media sets changed. At 800 on screen neither block
  // applies; at 500 on print both do, since 500 is within the 600 limit.
  EXPECT_TRUE(s.TestMediaSets(cmScreen, 800, 0));
  EXPECT_EQ(Cascade(s, "p", u"color"), "");
  EXPECT_EQ(Cascade(s, "p", u"margin-top"), "");
  EXPECT_FALSE(s.TestMediaSets(cmScreen, 800, 0));  // nothing changed
  EXPECT_TRUE(s.TestMediaSets(cmPrint, 500, 0));
  EXPECT_EQ(Cascade(s, "p", u"color"), "red");
  EXPECT_EQ(Cascade(s, "p", u"margin-top"), "0");
}

// A dark-scheme block (as sphinx-doc's favicon and many sheets carry) leaves a
// light page alone on every medium; its light twin applies.
TEST_F(StyleSheet, DarkColourSchemeBlocksDoNotApply) {
  TCSSStyleSheet s;
  s.Parse(u"p {color:black} @media (prefers-color-scheme: dark) { p {color:white} li {margin:0} }"
          u" @media (prefers-color-scheme: light) { div {color:blue} }");
  // One sheet is switched from screen to print, so the second round also shows that changing the
  // medium does not let the dark block in.
  for (const TCSSMedia m : {cmScreen, cmPrint}) {
    s.TestMediaSets(m, 800, 0);
    EXPECT_EQ(Cascade(s, "p", u"color"), "black");
    EXPECT_EQ(Cascade(s, "l", u"margin-top"), "");
    EXPECT_EQ(Cascade(s, "x", u"color"), "blue");
  }
}

TEST_F(StyleSheet, OrderNumbersAndAssignedRules) {
  auto builtin = std::make_shared<TCSSStyleSheet>();
  // Restarting the counter gives the built-in rules low order numbers, so a document rule of equal
  // weight ranks after them.
  builtin->SelectorCounter = 0;
  builtin->Parse(u"* {margin:1px} p {color:red !important}", 0);
  auto doc = std::make_unique<TCSSStyleSheet>();
  doc->Parse(u"* {margin:2px}");
  doc->Assign(builtin);
  builtin.reset();  // the document sheet keeps its source alive
  EXPECT_EQ(Cascade(*doc, "p", u"margin-top"), "2px");  // 10001 beats 1 at equal weight
  TCSSStyleSheet own;
  // 0xFF000000 is the same bit pattern that marks important values in RuleValuesListedAsOneByOne,
  // so this plain declaration competes with important ones.
  own.Parse(u"*{color:blue}", Integer(0xFF000000));
  EXPECT_EQ(Cascade(*doc, "p", u"color", &own), "blue");  // own style ties with built-in important, comes later
}

TEST_F(StyleSheet, WeightListOrderAndDuplicates) {
  TCSSValue a, b, c;
  TCSSWeightList wl;
  // Entries are sorted by weight first and by order number only within a weight, so b ends last
  // despite its order number 1. The repeated a is dropped although its order number differs, while
  // c stays twice because its weights differ.
  wl.AddWeighted(16, 10002, &a);
  wl.AddWeighted(0xFF000000u, 1, &b);
  wl.AddWeighted(16, 10001, &c);
  wl.AddWeighted(16, 10001, &a);  // the same declaration at the same weight: once
  wl.AddWeighted(1, 5, &c);
  ASSERT_EQ(wl.Count(), 4);
  EXPECT_EQ(wl.Value(0), &c);
  EXPECT_EQ(wl.Weight(0), 1u);
  EXPECT_EQ(wl.Value(1), &c);
  EXPECT_EQ(wl.Value(2), &a);
  EXPECT_EQ(wl.Value(3), &b);
}

// A rule's values listed at once give the list that listing them one by one
// gives: rules of mixed importance, listed again at the same weight (another
// selector of the rule), at other weights and orders, in a long mixed run.
TEST_F(StyleSheet, RuleValuesListedAsOneByOne) {
  // The lists store pointers to these values, so the rules must not be resized once the loop below
  // has started.
  std::vector<TCSSValues> rules(6);
  for (size_t r = 0; r < rules.size(); ++r) {
    rules[r].resize(1 + r % 4);
    // Mixes importance inside a rule: of the four values of rule 3 only the second is important,
    // since (3 + 1) % 3 is 1.
    for (size_t i = 0; i < rules[r].size(); ++i) rules[r][i].Important = (r + i) % 3 == 1;
  }
  // An empty rule has to leave the list unchanged.
  rules[5].clear();
  TCSSWeightList whole, single;
  // The fixed seed repeats the same sequence in every run, so a failing step number can be
  // reproduced.
  uint32_t seed = 7;
  const auto next = [&](uint32_t N) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % N;
  };
  for (int step = 0; step < 3000; ++step) {
    // Clearing every 500 steps covers both short lists and long ones full of repeats.
    if (step % 500 == 0) {
      whole.Clear();
      single.Clear();
    }
    TCSSValues& rule = rules[next(Integer(rules.size()))];
    // Only the weights 1, 17, 33 and 49 and the orders 0 to 5 occur, which makes ties and
    // duplicates frequent.
    const Cardinal weight = Cardinal(1 + next(4) * 16);
    const Integer order = Integer(next(6));
    whole.AddRuleValues(weight, order, rule);
    // This is the reference: an important value has the high bits added to its weight, so 17
    // becomes 0xFF000011 and sorts after every normal value.
    for (TCSSValue& v : rule) single.AddWeighted((v.Important ? 0xFF000000u : 0u) | weight, order, &v);
    ASSERT_EQ(whole.Count(), single.Count()) << "step " << step;
    for (Integer i = 0; i < whole.Count(); ++i) {
      ASSERT_EQ(whole.Value(i), single.Value(i)) << "step " << step << " item " << i;
      ASSERT_EQ(whole.Weight(i), single.Weight(i));
      ASSERT_EQ(whole.List()[i].FTag, single.List()[i].FTag);
    }
  }
  // The last clearing is at step 2500, so this shows that the final 500 steps really compared a
  // list of some length.
  EXPECT_GT(single.Count(), 20);
}

TEST_F(StyleSheet, TextFormsAndEdits) {
  TCSSStyleSheet s;
  s.Parse(u"p {color:red} @media print { a {margin:0} } q {x:y}");
  EXPECT_EQ(ToUTF8(s.AsString()),
            "p\r\n{  color:red;\r\n}\r\n@media print {\r\na\r\n{  margin:0;\r\n}\r\n}\r\nq\r\n{  x:y;\r\n}\r\n");
  s.ClearSection(u"q");
  EXPECT_EQ(s.SectionCount(), 2);
  // The property name is matched without regard to case. The section itself remains, with no
  // values left.
  s.DeleteProperty(u"COLOR");
  EXPECT_TRUE(s.Section(0)->Values.empty());
  TCSSStyleSheet own;
  own.Parse(u"*{width:1px}", Integer(0xFF000000));
  // Height takes a single value, so 3px is dropped. An unknown property name adds nothing here,
  // whereas Parse kept x:y above.
  own.AddInlineValue(u"height", u"2px 3px");
  own.AddInlineValue(u"nonsense", u"1");
  EXPECT_EQ(ToUTF8(own.AsInlineString()), "width:1px;height:2px;");
  EXPECT_EQ(own.ValuebyName(u"height").size(), 1u);
}

TEST_F(StyleSheet, KeyframesAndFonts) {
  TCSSStyleSheet s;
  s.Parse(u"@keyframes spin { from {opacity:0} 50% {opacity:.5} to {opacity:1} }"
          u"@font-face { font-family: Foo; src: url(foo.woff) } @import 'x.css';");
  std::vector<Integer> steps;
  // The keywords from and to are reported as 0 and 100.
  s.GetAnimationSteps(u"spin", steps);
  EXPECT_EQ(steps, (std::vector<Integer>{0, 50, 100}));
  TCSSWeightList wl;
  // The 1 is the position in the steps list, not a percentage, and selects the 50% block.
  s.GetAnimationSelectors(u"spin", 1, wl);
  EXPECT_EQ(Winner(wl, u"opacity"), ".5");
  EXPECT_EQ(wl.Weight(0), 0xFF000000u);
  ASSERT_NE(s.CustomFonts, nullptr);
  TObject* f;
  // The family was written Foo and is found under its lower-case form.
  EXPECT_TRUE(s.CustomFonts->TryGetValue(u"foo", f));
  EXPECT_EQ(s.Imports()->Strings(0), u"x.css");
}

// Inside a style pass over a parent's children the ancestor filter only ever
// rejects: every chain finds each element in the pass exactly as outside any pass.
TEST_F(StyleSheet, AncestorFilterKeepsMatches) {
  TStyledHTMLNode tree;
  tree.Parse(u"<section id=s class='outer wide'><div class=a></div><div class=b>"
             u"<p id=t1 class=div>x</p><p id=t2>y</p></div>"
             u"<article id=art><div class=c1><ul><li id=t3 class=a>z</li></ul></div></article></section>");
  PrepareClasses(&tree);
  // Each selector with the number of elements it styles.
  const struct {
    const char16_t* Selector;
    Integer Matches;
  } cases[] = {
      {u"section p", 2}, {u"#s p", 2}, {u".outer .b p", 2}, {u".wide > .b > p", 2}, {u".a + .b p", 2},
      {u".b .a", 0}, {u"div.b p.div", 1}, {u".a ~ .b > p", 2}, {u"#art li", 1}, {u"article .c1 ul > li.a", 1},
      {u".c2 li", 0}, {u"#nope p", 0}, {u"p p", 0}, {u".div p", 0}, {u"section article div ul li", 1},
      {u"* p", 2}, {u".outer.wide .b p:not(.x)", 2}, {u".b > p + p", 1}, {u"div div p", 0},
      {u"[id=art] li", 1}, {u"section > p", 0},
  };
  for (const auto& c : cases) {
    const char16_t* sel = c.Selector;
    TCSSStyleSheet sheet;
    sheet.Parse(String(sel) + u" {color:green}");
    std::map<TStyledHTMLNode*, std::string> outside, inside;
    WalkElements(&tree, [&](TStyledHTMLNode* e) {
      TCSSWeightList wl;
      sheet.GetElementSelectors(e, wl, *sheet.Main);
      outside[e] = Winner(wl, u"color");
    });
    // Nested passes, each child styled inside its parent's, as the render tree does.
    std::function<void(THtNode*)> pass = [&](THtNode* parent) {
      // The scope lasts until this call returns. The recursion below runs while it is open, so the
      // scopes nest as deep as the tree and close in reverse order.
      TSiblingMatchScope scope(parent);
      for (THtNode* child : parent->Children())
        if (TStyledHTMLNode* e = AsStyledNode(child); e && !e->Tag().empty()) {
          TCSSWeightList wl;
          sheet.GetElementSelectors(e, wl, *sheet.Main);
          inside[e] = Winner(wl, u"color");
          pass(e);
        }
    };
    pass(&tree);
    EXPECT_EQ(inside, outside) << ToUTF8(sel);
    // Equal maps alone would also pass if both lookups missed the same element, so the number of
    // styled elements is checked too.
    Integer green = 0;
    for (const auto& [e, v] : outside) green += v == "green";
    EXPECT_EQ(green, c.Matches) << ToUTF8(sel);
  }
}

// The filter does reject: a chain whose ancestor class no ancestor carries.
TEST_F(StyleSheet, AncestorFilterRejectsMissingAncestors) {
  TStyledHTMLNode tree;
  tree.Parse(u"<div class=c7 id=d><p id=t>x</p></div>");
  PrepareClasses(&tree);
  TStyledHTMLNode* div = AsStyledNode(tree.FirstChildTag());
  ASSERT_NE(div, nullptr);
  TStyledHTMLNode* p = AsStyledNode(div->FirstChildTag());
  ASSERT_NE(p, nullptr);
  struct Case {
    const char16_t* Selector;
    bool May;
  } cases[] = {{u".c7 p", true}, {u".c8 p", false}, {u"#d > p", true}, {u"#e p", false},
               {u"div p", true}, {u"span p", false}, {u".c8 + p", true}, {u"p", true}};
  // The filter answers for children of the scope's parent, so the scope on div must be open before
  // p is tested.
  TSiblingMatchScope scope(div);
  for (const auto& c : cases) {
    const auto chain = Chain(c.Selector);
    // True only means that a match is not ruled out. ".c8 + p" stays true because c8 is asked of a
    // sibling, which the ancestors cannot disprove, and a lone "p" asks nothing of them.
    EXPECT_EQ(TSiblingMatchScope::AncestorsMayMatch(p, chain.get()), c.May) << ToUTF8(c.Selector);
  }
}

}  // namespace
