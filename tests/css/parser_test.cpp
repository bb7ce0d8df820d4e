/*
 * Runs TCSSParser over short style texts and compares the results with expected tables. A
 * ReadSection call moves the parser on to the next rule or block end and leaves the outcome in
 * Section, with its selectors, values and media set, while imports and the keyframes name are kept
 * on the parser itself. RulesOf flattens a whole text into one line for the rule table; the media
 * and position tests step through the sections by hand. The fixture calls InitializeCSS before
 * every test.
 */
#include "css/cssparser.h"

#include <gtest/gtest.h>

#include "css/css_init.h"
#include "css_test_util.h"

namespace {

// Each rule as "selectors {declarations}" with "!" after important ones.
std::string RulesOf(const String& Text, TCSSParser* Keep = nullptr) {
  TCSSParser own(Text, true);
  TCSSParser& p = Keep ? *Keep : own;
  std::string r;
  // A false return ends the loop, so an empty or blank text gives an empty string.
  while (p.ReadSection()) {
    if (!r.empty()) r += " | ";
    const TCSSSection& s = *p.Section;
    for (Integer i = 0; i < s.Selectors->Count(); ++i) r += (i ? "," : "") + ToUTF8(s.Selectors->Selector(i)->AsString());
    r += " {";
    for (const TCSSValue& v : s.Values) {
      r += ToUTF8(v.NameToken.Name);
      // Tokens are printed by name alone, so url(x.woff) comes out as x.woff.
      for (const TCSSToken& t : v.Tokens) r += " " + ToUTF8(t.Name);
      r += v.Important ? "!;" : ";";
    }
    r += "}";
  }
  return r;
}

class Parser : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
};

// Of two declarations with one name the last stays, but names are compared as written: Color and
// color are both kept. "!IMPORTANT" sets the flag in any case of letters, whereas a blank after
// the mark, as in "! important", leaves the word among the plain tokens and the flag unset.
TEST_F(Parser, RulesSkipsAndImportance) {
  struct Case {
    const char16_t* Text;
    const char* Rules;
  } cases[] = {
      {u"a{color:red};b{color:blue}", "a {color red;}"},
      {u"h1, url(x) {color:red} p {margin:0}", "h1,p {margin 0;}"},
      {u"p { color red; margin: 0 }", "p {margin 0;}"},
      {u"p { color: red ! important }", "p {color red   important;}"},
      {u"p { color: red !IMPORTANT }", "p {color red!;}"},
      {u"p { Color: red; color: blue }", "p {Color red;color blue;}"},
      {u"p { color: red; color: blue }", "p {color blue;}"},
      {u"p { font-weight: heavy; width: 1px }", "p {width 1px;}"},
      {u"@namespace x; p {color:red} q {color:blue}", "q {color blue;}"},
      {u"", ""},
      {u"   ", ""},
      {u"p{color:red}  ", "p {color red;}"},
      {u"a{color:red};b{color:blue", "a {color red;}"},  // ends although the text stops in the skip
      {u"p{color:red", "p {color red;}"},
      {u"p{x:{y}}", "p {}"},
      {u"/* c */ div > p.a , li:hover{margin:1px 2px}", "div>p.a,li:Hover {margin 1px 2px;}"},
      {u"@font-face{font-family:X;src:url(x.woff)}", "@font-face {font-family X;src x.woff;}"},
      {u"@charset \"utf-8\"; p{a:b}", "p {a b;}"},
      {u"<!-- p{a:b} -->", "-- p {a b;} | --> {}"},  // markup comment signs are no rule syntax
  };
  for (const auto& c : cases) EXPECT_EQ(RulesOf(c.Text), c.Rules) << ToUTF8(c.Text);
}

TEST_F(Parser, MediaSets) {
  struct Case {
    const char16_t* Text;
    TCSSMediaTypes Media;
    // 0 means that no limit was read: max-width: 600px gives 600, but the percentage in max-width:
    // 50% leaves 0.
    Integer MinWidth, MaxWidth;
  } cases[] = {
      {u"@media print { p { color: red } }", {cmPrint}, 0, 0},
      {u"@media foo { p { color: red } }", {cmUnknown}, 0, 0},
      {u"@media (max-width: 600px) { p { color: red } }", {cmAll}, 0, 600},
      {u"@media screen and (min-width: 300px) and (max-width: 600px) { p {a:b} }", {cmScreen}, 300, 600},
      {u"@media only screen, print { p {a:b} }", {cmScreen, cmPrint}, 0, 0},
      {u"@media (max-width: 50%) { p {a:b} }", {cmAll}, 0, 0},
      {u"@media ( max-width: 600px ) { p {a:b} }", {cmAll}, 0, 600},
      // Pages are light; a feature this engine does not know never holds, and
      // a list holds where one of its queries does.
      {u"@media (prefers-color-scheme: light) { p {a:b} }", {cmAll}, 0, 0},
      {u"@media (prefers-color-scheme: dark) { p {a:b} }", {cmUnknown}, 0, 0},
      {u"@media (hover: hover) { p {a:b} }", {cmUnknown}, 0, 0},
      {u"@media screen and (Prefers-Color-Scheme: DARK) { p {a:b} }", {cmUnknown}, 0, 0},
      {u"@media screen and (prefers-color-scheme: dark), print { p {a:b} }", {cmPrint}, 0, 0},
      {u"@media print, screen and (orientation: portrait) { p {a:b} }", {cmPrint}, 0, 0},
  };
  for (const auto& c : cases) {
    TCSSParser p(c.Text, true);
    ASSERT_TRUE(p.ReadSection()) << ToUTF8(c.Text);
    // Taken before the next ReadSection, which moves p.Section on. The checks below read through
    // this pointer, so the set has to outlive its block.
    const TCSSMediaSet* m = p.Section->MediaSet;
    ASSERT_NE(m, DefaultMediaSet());
    p.ReadSection();  // the closing brace of the block
    EXPECT_EQ(m->Media, c.Media) << ToUTF8(c.Text);
    EXPECT_EQ(m->MinWidth, c.MinWidth) << ToUTF8(c.Text);
    EXPECT_EQ(m->MaxWidth, c.MaxWidth) << ToUTF8(c.Text);
  }
  TCSSParser p(u"@media print { p {a:b} } q {c:d}", true);
  p.ReadSection();
  EXPECT_EQ(ToUTF8(p.Section->MediaSet->AsString()), "@media print ");
  // This call stops at the closing brace of the block, before q is read, and the default set is
  // already back in force.
  p.ReadSection();
  EXPECT_EQ(p.Section->MediaSet, DefaultMediaSet());
}

TEST_F(Parser, MediaTest) {
  TCSSMediaSet s;
  s.Media = {cmScreen};
  EXPECT_TRUE(s.Test(cmScreen, 500, 0));
  EXPECT_FALSE(s.Test(cmPrint, 500, 0));
  s.HasSizeQuery = true;
  s.MinWidth = 300;
  s.MaxWidth = 600;
  EXPECT_FALSE(s.Test(cmScreen, 700, 0));
  EXPECT_FALSE(s.Test(cmScreen, 200, 0));
  s.MaxDeviceWidth = 400;
  EXPECT_FALSE(s.Test(cmScreen, 500, 0));  // the device width defaults to the width
  // 500 lies between 300 and 600, and the device width 350 is under its own limit of 400.
  EXPECT_TRUE(s.Test(cmScreen, 500, 350));
  s.Media = {cmAll};
  EXPECT_TRUE(s.Test(cmPrint, 500, 350));
}

TEST_F(Parser, ImportsKeyframesAndPositions) {
  TCSSParser p(u"@import url(a.css) screen; @import 'b.css';\n@keyframes spin { from {x:0} to {x:1} }", true);
  std::string r = RulesOf(u"", nullptr);
  // One call passes over both imports, enters the keyframes block and stops at its first rule,
  // whose selector is "from".
  EXPECT_TRUE(p.ReadSection());
  EXPECT_EQ(p.KeyFramesName, u"spin");
  EXPECT_EQ(ToUTF8(p.Section->Selectors->Selector(0)->AsString()), "from");
  ASSERT_EQ(p.Imports.size(), 2u);
  EXPECT_EQ(p.Imports[0].Token.Name, u"a.css");
  // The single token is the medium, screen, which follows the url.
  EXPECT_EQ(p.Imports[0].Tokens.size(), 1u);
  EXPECT_EQ(p.Imports[1].Token.Name, u"b.css");
  TCSSParser q(u"  a , b { c : d }", true);
  ASSERT_TRUE(q.ReadSection());
  // Positions count from 1 and include the last character: a is the 3rd character, b the 7th and
  // the closing brace the 17th.
  EXPECT_EQ(q.Section->Selectors->StartPos, 3);
  EXPECT_EQ(q.Section->Selectors->EndPos, 7);
  EXPECT_EQ(q.Section->BlockEndPos, 17);
  TCSSTokens all;
  TCSSParser t(u"a b", true);
  // The blank between the two names is a token too.
  EXPECT_EQ(t.Tokenize(all).size(), 3u);
}

}  // namespace
