/*
 * Checks how declarations are compiled and written back as text. A rule holds its declarations
 * twice: Values keeps them as written, with shorthands whole, and CompiledValues holds the
 * longhands made from them. The expansion test reads the compiled side through CompiledText, and
 * the text tests read Values through CSSValueToString, AsString and AsInlineString. Minify changes
 * how Values are written, and DeleteValue changes both lists.
 */
#include "css/cssrules.h"

#include <gtest/gtest.h>

#include "css/css_init.h"
#include "css_test_util.h"

namespace {

class Rules : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
};

// Sides are filled clockwise from the top, and a missing side copies the opposite one: margin: 1px
// 2px 3px gives left the 2px of right. A fifth value is dropped. An operator between the values,
// as in 1px + 2px, leaves the shorthand whole. Each longhand is then checked by itself: in
// border-style: solid foo, top and bottom take solid and stay, while right and left take foo and
// are lost.
TEST_F(Rules, ShorthandExpansion) {
  // Longhands come in the order in which their values are written, and defaults for parts left out
  // follow at the end. So font: 12px Times New Roman ends with a normal style and weight, and a
  // background without an image ends with background-image none. The radii before and after the
  // slash are spread separately: 1px 2px / 3px gives the corners 1px, 2px, 1px, 2px across and 3px
  // down for all four.
  struct Case {
    const char16_t* Decl;
    // The expected text joins names and tokens with blanks. Token names carry neither the # of a
    // colour nor the quotes of a string. An empty text means that nothing was compiled, as for an
    // unknown property or keyword.
    const char* Compiled;
  } cases[] = {
      {u"margin: 1px 2px 3px", "margin-top 1px; margin-right 2px; margin-bottom 3px; margin-left 2px"},
      {u"margin: 1px", "margin-top 1px; margin-right 1px; margin-bottom 1px; margin-left 1px"},
      {u"padding: 0 auto", "padding-top 0; padding-right auto; padding-bottom 0; padding-left auto"},
      {u"border-style: solid dashed dotted double none",
       "border-top-style solid; border-right-style dashed; border-bottom-style dotted; border-left-style double"},
      {u"margin: 1px + 2px", "margin 1px + 2px"},
      {u"overflow: hidden", "overflow-x hidden; overflow-y hidden"},
      // inset stands for the four offsets.
      {u"inset: 0", "top 0; right 0; bottom 0; left 0"},
      {u"inset: 1px 2px", "top 1px; right 2px; bottom 1px; left 2px"},
      {u"background-position: left 10%", "background-position-x left; background-position-y 10%"},
      {u"font: italic bold 12px/1.5 Arial",
       "font-style italic; font-weight bold; font-size 12px; line-height 1.5; font-family Arial"},
      // One font-family declaration with every family, in order.
      {u"font: 12px Times New Roman",
       "font-size 12px; font-family Times New Roman; font-style normal; font-weight normal"},
      {u"font: 14px Arial, sans-serif",
       "font-size 14px; font-family Arial , sans-serif; font-style normal; font-weight normal"},
      {u"font: bold 1em 'Lucida Grande', serif",
       "font-weight bold; font-size 1em; font-family Lucida Grande , serif; font-style normal"},
      {u"border: 1px solid red",
       "border-width 1px; border-top-style solid; border-right-style solid; border-bottom-style solid; "
       "border-left-style solid; border-color red"},
      {u"border: thin #fff", "border-width 1px; border-color fff"},  // the shorthand's keyword widths
      {u"border: 2px rgb(1, 2, 3)", "border-width 2px; border-color rgb"},
      {u"background: url(a.png) no-repeat left top",
       "background-image a.png; background-repeat no-repeat; background-position-x left; background-position-y top"},
      {u"background: red", "background-color red; background-image none"},
      {u"background: none", "background-color none; background-image none"},
      {u"background: 50% 50%", "background-image none"},
      {u"background: #fff 10px 20px fixed",
       "background-color fff; background-position-x 10px; background-position-y 20px; background-attachment fixed; "
       "background-image none"},
      {u"background: rgba(0, 0, 0, .5) url(x.png)",
       "background-color rgba ( 0 , 0 , 0 , .5 ); background-image x.png"},
      {u"background: linear-gradient(to right, rgb(1,2,3), #fff) repeat-x",
       "background-image linear-gradient ( to right , rgb ( 1 , 2 , 3 ) , fff ); background-repeat repeat-x"},
      // One box is origin and clip; of two, the second is the clip.
      {u"background: red padding-box", "background-color red; background-origin padding-box; "
       "background-clip padding-box; background-image none"},
      {u"background: content-box url(a.png) border-box",
       "background-image a.png; background-origin content-box; background-clip border-box"},
      // A numeric weight before the size; a variant keyword is no family.
      {u"font: 700 16px/1 monospace",
       "font-weight 700; font-size 16px; line-height 1; font-family monospace; font-style normal"},
      {u"font: oblique small-caps 9px cursive",
       "font-style oblique; font-size 9px; font-family cursive; font-weight normal"},
      // One position keyword centres the other axis.
      {u"background: url(c.png) center",
       "background-image c.png; background-position-x center; background-position-y center"},
      {u"background: top url(c.png)",
       "background-position-y top; background-image c.png; background-position-x center"},
      {u"text-decoration: line-through blue", "text-decoration-line line-through; text-decoration-color blue"},
      {u"text-decoration: underline dotted #f00",
       "text-decoration-line underline; text-decoration-style dotted; text-decoration-color f00"},
      {u"outline: 1px solid red", "outline-width 1px; outline-style solid; outline-color red"},
      {u"outline: solid red 1px", "outline-style solid; outline-color red; outline-width 1px"},
      {u"list-style: inside square", "list-style-type square"},  // values in any order
      {u"border-radius: 1px 2px / 3px",
       "border-top-left-radius 1px / 3px; border-top-right-radius 2px / 3px; border-bottom-right-radius 1px / 3px; "
       "border-bottom-left-radius 2px / 3px"},
      {u"border-radius: 1px /", ""},
      {u"flex: 1 0 10px", "flex-grow 1; flex-shrink 0; flex-basis 10px"},
      // A basis left out, or a bare 0, is 0; the keywords stand for their factors.
      {u"flex: 1", "flex-grow 1; flex-basis 0px"},
      {u"flex: 2 3 0", "flex-grow 2; flex-shrink 3; flex-basis 0px"},
      {u"flex: 1 auto", "flex-grow 1"},
      {u"flex: none", "flex-grow 0; flex-shrink 0"},
      {u"flex: auto", "flex-grow 1; flex-shrink 1"},
      {u"display: flox", ""},
      {u"font-weight: heavy", ""},
      {u"-webkit-box-shadow: none", ""},
      {u"frobnicate: 3", ""},
      {u"COLOR: Red", "COLOR Red"},
      {u"border-style: solid foo", "border-top-style solid; border-bottom-style solid"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompiledText(*Declarations(c.Decl)), c.Compiled) << ToUTF8(c.Decl);
}

TEST_F(Rules, CompiledCodes) {
  // The declarations compile as one rule, so a later one can replace an earlier one, as the two
  // for display do.
  auto s = Declarations(
      u"color: inherit; display: inline-block; background-color: #0000; width: calc(100% - 20px);"
      u"line-height: 1.5; font-size: medium; text-decoration: line-through; border-color: rgba(red, 0.5);"
      u"z-index: 7; contenteditable: true; display: flox");
  const TCSSValue* v = s->ItembyName(u"color");
  EXPECT_TRUE(v->IsInherit);
  EXPECT_EQ(v->Code(), ccInheritCode);
  // An unknown display keyword stays in Values under this code, whereas font-weight: heavy is
  // dropped from Values in the next test.
  EXPECT_EQ(s->ItembyName(u"display")->Code(), ccUnknownKeywordCode);  // the later declaration replaced it
  EXPECT_EQ(s->ItembyName(u"display")->Decoder, cdDisplay);
  v = s->ItembyName(u"background-color");
  EXPECT_EQ(v->Code(), 0u);  // transparent black, a colour
  // Code 0 by itself does not show that a colour was read, since contenteditable: true below has
  // code 0 as well. This flag tells them apart.
  EXPECT_TRUE(v->Tokens[0].ColorConverted());
  EXPECT_EQ(v->Decoder, cdValue);
  v = s->ItembyName(u"width");
  EXPECT_EQ(v->Decoder, cdNone);
  ASSERT_NE(v->Measure.Calc, nullptr);
  EXPECT_NE(v->Measure.Calc, &v->Tokens);  // the rule keeps its own copy
  const Single base = 300;
  // Works on a copy, so that the rule's own measure does not keep a pointer to the local base.
  TMeasure m = v->Measure;
  m.Parent = &base;
  // 100% of the parent's 300 less 20px is 280.
  EXPECT_FLOAT_EQ(m.GetPx(), 280);
  EXPECT_TRUE(v->Measure2.Flags.Contains(mfInitial));
  // A bare number has no unit, which sets line-height: 1.5 apart from a length.
  EXPECT_EQ(s->ItembyName(u"line-height")->Measure.FMUnit, muNone);
  EXPECT_FLOAT_EQ(s->ItembyName(u"font-size")->Measure.GetPx(), 18);
  EXPECT_EQ(s->ItembyName(u"text-decoration")->Code(), 8u);
  // The declaration names border-color, but the compiled value is found under the side's name. The
  // alpha of 0.5 is 0x80 in the top byte, above the red FF0000.
  EXPECT_EQ(s->CompiledValuebyName(u"border-top-color")[0].Color, 0x80FF0000u);
  EXPECT_FLOAT_EQ(s->ItembyName(u"z-index")->Tokens[0].AsFloat, 7);
  EXPECT_EQ(s->ItembyName(u"contenteditable")->Code(), 0u);
  // A missing name gives an empty list here, where ItembyName gives null.
  EXPECT_TRUE(s->ValuebyName(u"nothing").empty());
}

TEST_F(Rules, CompileValueRejects) {
  // A rejected declaration does not end the reading: width comes after two of them and is kept.
  auto s = Declarations(u"color: #zz; font-weight: heavy; width: 1px");
  EXPECT_EQ(s->ItembyName(u"color"), nullptr);
  EXPECT_EQ(s->ItembyName(u"font-weight"), nullptr);
  EXPECT_NE(s->ItembyName(u"WIDTH"), nullptr);  // lookups by name ignore case
}

// The text is made from the declarations as written, so margin is not split into sides. The # and
// the quotes that token names lack are put back, and url(a.png) gains quotes. Here a blank follows
// the colon before the # colour, while the Minify test has color:red without one.
TEST_F(Rules, TextForms) {
  auto s = Declarations(
      u"color: #ff0000 !important; margin: 0 auto; font-family: 'Times New Roman'; background-image: url(a.png)");
  EXPECT_EQ(ToUTF8(CSSValueToString(s->Values[0])), "color: #ff0000!important;");
  EXPECT_EQ(ToUTF8(CSSValueToString(s->Values[1])), "margin:0 auto;");
  EXPECT_EQ(ToUTF8(CSSValueToString(s->Values[2])), "font-family:'Times New Roman';");
  EXPECT_EQ(ToUTF8(CSSValueToString(s->Values[3])), "background-image:url('a.png');");
  // AddSelector takes a plain pointer, and release() gives up the ownership held by the smart
  // pointer, which leaves the rule to hold the selector.
  s->AddSelector(Chain(u"ul > li.a").release());
  s->AddSelector(Chain(u"p").release());
  // The first declaration stands on the line of the opening brace, the others on lines of their
  // own, and every line break is a carriage return with a line feed.
  EXPECT_EQ(ToUTF8(s->AsString()),
            "ul>li.a, p\r\n{  color: #ff0000!important;\r\n  margin:0 auto;\r\n  font-family:'Times New Roman';\r\n"
            "  background-image:url('a.png');\r\n}");
  // The inline form is for a style attribute: declarations alone, with no selectors, braces or
  // line breaks.
  EXPECT_EQ(ToUTF8(s->AsInlineString()),
            "color: #ff0000!important;margin:0 auto;font-family:'Times New Roman';background-image:url('a.png');");
}

// Equal hashes do not prove equal values, so code that relies on them has to compare the tokens as
// well. Different hashes do prove a difference.
TEST_F(Rules, HashOfValues) {
  auto a = Declarations(u"margin: 1px 2px");
  auto b = Declarations(u"margin: 2px 1px");
  auto c = Declarations(u"margin: 1px 3px");
  EXPECT_EQ(a->Values[0].Hash(), b->Values[0].Hash());  // an XOR does not see the order
  EXPECT_NE(a->Values[0].Hash(), c->Values[0].Hash());
}

// Four equal sides become one shorthand, written where the first of them stood, so border comes
// before color. The paddings stay apart because the left one is 3px and the others are 2px.
TEST_F(Rules, Minify) {
  auto s = Declarations(
      u"border-top: 1px solid red; color: red; border-right: 1px solid red; border-bottom: 1px solid red;"
      u"border-left: 1px solid red; padding-top: 2px; padding-right: 2px; padding-bottom: 2px; padding-left: 3px");
  s->Minify();
  EXPECT_EQ(ToUTF8(s->AsInlineString()),
            "border:1px solid red;color:red;padding-top:2px;padding-right:2px;padding-bottom:2px;padding-left:3px;");
  EXPECT_EQ(s->Values[0].Name, u"border-top");  // the compiled name stays
  // All four sides are equal here, but merging them would write a second padding beside the one
  // already declared, so the five declarations stay.
  auto p = Declarations(u"padding-top: 1px; padding-right: 1px; padding-bottom: 1px; padding-left: 1px; padding: 0");
  p->Minify();
  EXPECT_EQ(p->Values.size(), 5u);  // "padding" is written already
}

TEST_F(Rules, DeleteValueCompilesAgain) {
  auto s = Declarations(u"margin: 1px; color: red");
  // A style holding a compiled declaration reads it safely until it restyles.
  const TCSSValue* held = &s->CompiledValues.back();
  // Compiling replaces the compiled values, yet the held pointer is read afterwards. Two runs show
  // that an old value outlives more than one compilation; freeing it earlier would leave the
  // pointer dangling.
  s->Compile();
  s->Compile();
  EXPECT_EQ(held->Name, u"color");
  // Indexes count from 0, so this removes margin. Its four compiled sides go too, without a call
  // to Compile here.
  s->DeleteValue(0);
  EXPECT_EQ(CompiledText(*s), "color red");
  s->DeleteValue(5);  // out of range: nothing
  EXPECT_EQ(s->Values.size(), 1u);
}

}  // namespace
