#include "css/elementstyle.h"

#include <gtest/gtest.h>

#include "css/css_init.h"
#include "css/stylesheet.h"
#include "css_test_util.h"

namespace {

class ComputedStyle : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
  // Parses the page, then styles every element in document order with the sheet
  // the way the render tree's style pass does (reset, inherit, candidates, SetProps).
  void Style(const String& Html, const String& Css) {
    root.Parse(Html);
    PrepareClasses(&root);
    sheet.Parse(Css);
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      byId[ToUTF8(e->GetAttribute(u"id"))] = e;
      if (!e->BaseStyle()) e->SetBaseStyle(new TBaseElementStyle);
      TBaseElementStyle* s = e->BaseStyle();
      s->Reset();
      if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle()) s->Inherit(p->BaseStyle());
      TCSSWeightList wl;
      sheet.GetElementSelectors(e, wl, *sheet.Main);
      s->SetProps(wl);
    });
  }
  TBaseElementStyle& S(const char* Id) { return *byId[Id]->BaseStyle(); }
  TStyledHTMLNode root;
  TCSSStyleSheet sheet;
  std::map<std::string, TStyledHTMLNode*> byId;
};

TEST_F(ComputedStyle, DeclaredAndAutoLengths) {
  Style(u"<div id=a class=w><p id=b>x</p></div>",
        u"div {width:10px; margin-left:5px} .w {width:auto; margin-left:auto} p {color:inherit}"
        u"div {color:red}");
  EXPECT_FALSE(S("a").Declared(cspWidth));  // a winning auto length counts as not given
  EXPECT_TRUE(S("a").Declared(cspMarginLeft));  // margins excepted
  TMeasure m;
  S("a").GetMeasureProp(cspWidth, m, nullptr, false, false);
  EXPECT_FALSE(m.Flags.Contains(mfNotAuto));
  Cardinal c = 0;
  EXPECT_TRUE(S("b").GetColorProp(cspColor, c, false, false));  // inherit passes to the parent
  EXPECT_EQ(c, 0xFFFF0000u);
  EXPECT_EQ(S("b").FindProp(cspColor, false), S("a").FindProp(cspColor, false));  // inherit holds the parent's
  EXPECT_EQ(S("b").FindProp(cspWidth, true), nullptr);
}

// A value that does not parse leaves the declaration before it in force; initial,
// inherit and unset work on longhands and shorthands; clip is hidden overflow and
// visible beside another axis's value is auto.
TEST_F(ComputedStyle, DroppedValuesAndKeywordsOfEveryProperty) {
  Style(u"<div id=a><p id=b>x</p><p id=c>y</p><p id=d>z</p></div>",
        u"div {width:10px; width:bogus; color:red; color:bogus; padding-top:3px; padding-top:-1px;"
        u" font-size:12px; font-size:bogus; border:2px solid blue; margin:min-content}"
        u" p {overflow:clip; color:bogus} #c {overflow-x:hidden; overflow-y:visible; font-size:unset; color:initial}"
        u" #d {border:inherit; width:inherit; width:unset}");
  const struct {
    const char* Id;
    TCSSProperty Prop;
    Single Value;  // the winning measure's value; -1: none held
  } lengths[] = {
      {"a", cspWidth, 10},      {"a", cspPaddingTop, 3}, {"a", cspFontSize, 12}, {"a", cspMarginTop, -1},
      {"c", cspFontSize, 12},  // unset on an inherited property: the parent's
      {"d", cspWidth, -1},     // unset on another: the initial auto
  };
  for (const auto& c : lengths) {
    SCOPED_TRACE(std::string(c.Id) + " " + std::to_string(c.Prop));
    const PCSSValue d = S(c.Id).FindProp(c.Prop, false);
    if (c.Value < 0) {
      EXPECT_EQ(d, nullptr);
    } else {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->Measure.FValue, c.Value);
    }
  }
  Cardinal color = 0;
  EXPECT_TRUE(S("a").GetColorProp(cspColor, color, false, false));
  EXPECT_EQ(color, 0xFFFF0000u);
  EXPECT_TRUE(S("b").GetColorProp(cspColor, color, true, false));
  EXPECT_EQ(color, 0xFFFF0000u);  // p's colour did not parse: div's is inherited
  EXPECT_TRUE(S("c").GetColorProp(cspColor, color, true, false));
  EXPECT_EQ(color, 0xFF000000u);  // initial is black, not the parent's red
  EXPECT_EQ(S("b").OverflowX(), eoHidden);
  EXPECT_EQ(S("b").OverflowY(), eoHidden);
  EXPECT_EQ(S("c").OverflowX(), eoHidden);
  EXPECT_EQ(S("c").OverflowY(), eoAuto);
  // border:inherit: every border longhand of the parent.
  EXPECT_EQ(S("d").BorderTopWidthPx(), 2);
  EXPECT_EQ(S("d").BorderLeftWidthPx(), 2);
  EXPECT_EQ(S("d").BorderTopStyle(), lsSolid);
  EXPECT_EQ(S("d").BorderBottomColor(), 0xFF0000FFu);
}

// A reference to a custom property stands for unset (the inherited colour, the
// initial background), never for no colour; a function that makes no colour is
// dropped as an unknown name is.
TEST_F(ComputedStyle, CustomPropertyReferencesAndStrayFunctions) {
  Style(u"<div id=a><p id=b>x</p><p id=c>y</p><p id=d>z</p><p id=e>w</p></div>",
        u":root{--c:#333} div {color:red; background-color:blue; border-color:green}"
        u" #b {color:blue; color:var(--c); background-color:var(--bg, white)}"
        u" #c {color:blue; color:rgb(var(--r), 0, 0); border:var(--b)}"
        u" #d {color:blue; color:foo(1); background-color:calc(1)} #e {color:lime; color:rgba(0, 0, 255, 0.5)}");
  const struct {
    const char* Id;
    TCSSProperty Prop;
    Cardinal Color;  // 0: not declared on the element
  } cases[] = {
      {"b", cspColor, 0xFFFF0000u},          {"b", cspBackgroundColor, 0},  // unset: inherited; initial
      {"c", cspColor, 0xFFFF0000u},          {"c", cspBorderTopColor, 0},   // a shorthand unset in every part
      {"d", cspColor, 0xFF0000FFu},          {"d", cspBackgroundColor, 0},  // dropped: the one before stays
      {"e", cspColor, 0x800000FFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Id) + " " + std::to_string(c.Prop));
    Cardinal color = 0;
    const bool held = S(c.Id).GetColorProp(c.Prop, color, c.Prop == cspColor, false);
    if (c.Color == 0) {
      EXPECT_EQ(S(c.Id).FindProp(c.Prop, false), nullptr);
    } else {
      EXPECT_TRUE(held);
      EXPECT_EQ(color, c.Color);
    }
  }
}

TEST_F(ComputedStyle, DefaultsWalksAndEmptyLists) {
  Style(u"<div id=a><span id=b>x</span></div>", u"span {font-family: inherit} div {font: 12px Times New Roman, serif}");
  Cardinal c = 0;
  EXPECT_EQ(S("b").FindProp(cspColor, true), nullptr);
  EXPECT_TRUE(S("b").GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFF000000u);  // the element's default text colour
  EXPECT_EQ(S("a").FontFamily(), u"Times New Roman");
  EXPECT_EQ(S("b").FontFamily(), u"Times New Roman");  // inherit gives the parent's family
  TCSSWeightList none;
  S("a").SetProps(none);
  EXPECT_TRUE(S("a").FProps.empty());
  EXPECT_TRUE(S("a").PropertySet().Empty());
}

TEST_F(ComputedStyle, AppendedDeclarationsComeFirst) {
  Style(u"<p id=a>x</p>", u"p {color:red}");
  TCSSStyleSheet frame;
  frame.Parse(u"*{color:blue}", Integer(0xFF000000));
  TCSSWeightList wl;
  frame.GetAllSelectors(wl);
  S("a").SetProps(wl, true);
  Cardinal c;
  EXPECT_TRUE(S("a").GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFF0000FFu);
  EXPECT_EQ(S("a").FProps.size(), 2u);
}

// Styles that hold equal declarations share one list and its set of declared
// ids; a change to one style's (appended, deleted or cleared declarations)
// leaves the others' as they were.
TEST_F(ComputedStyle, EqualHeldListsAreSharedAndChangedApart) {
  Style(u"<div id=a><p id=b>x</p><p id=c>y</p><p id=d class=k>z</p></div><div id=e><p id=f>w</p></div>",
        u"p {color:red; float:left} .k {width:5px}");
  const auto list = [&](const char* Id) { return &S(Id).FProps.Get(); };
  EXPECT_EQ(list("b"), list("c"));
  EXPECT_EQ(list("b"), list("f"));  // of another parent too
  EXPECT_NE(list("b"), list("d"));
  EXPECT_EQ(S("a").FProps.size(), 0u);
  EXPECT_TRUE(S("d").Declared(cspWidth));
  EXPECT_FALSE(S("b").Declared(cspWidth));
  S("c").DeleteProps({cspFloat});
  EXPECT_EQ(S("c").FProps.size(), 1u);
  EXPECT_EQ(S("b").FProps.size(), 2u);
  EXPECT_NE(S("b").FindProp(cspFloat, false), nullptr);
  EXPECT_FALSE(S("c").Declared(cspFloat));
  EXPECT_TRUE(S("c").Declared(cspColor));
  EXPECT_TRUE(S("b").Declared(cspFloat));
  TCSSStyleSheet frame;
  frame.Parse(u"*{color:blue}", Integer(0xFF000000));
  TCSSWeightList wl;
  frame.GetAllSelectors(wl);
  S("f").SetProps(wl, true);
  EXPECT_EQ(S("f").FProps.size(), 3u);
  EXPECT_EQ(S("b").FProps.size(), 2u);
  EXPECT_TRUE(S("f").Declared(cspFloat));  // the appended list keeps what was declared
  EXPECT_TRUE(S("f").Declared(cspColor));
  Cardinal c = 0;
  EXPECT_TRUE(S("b").GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFFFF0000u);
  // Back to what b holds: c takes b's list again.
  TCSSWeightList again;
  sheet.GetElementSelectors(byId["c"], again, *sheet.Main);
  S("c").SetProps(again);
  EXPECT_EQ(list("c"), list("b"));
  EXPECT_TRUE(S("c").Declared(cspFloat));
  S("b").FProps.clear();
  EXPECT_FALSE(S("b").Declared(cspColor));
  EXPECT_TRUE(S("c").Declared(cspColor));
}

TEST_F(ComputedStyle, CachedFieldsFromDecoders) {
  Style(u"<div id=a><p id=b>x</p><p id=c>y</p><table id=t><tr><td>z</td></tr></table></div>",
        u"div {display:block; position:absolute; z-index:2.5; white-space:pre; direction:rtl; zoom:150%;"
        u" visibility:hidden; clear:both; text-decoration:underline; font-style:italic; font-weight:700}"
        u"#b {display:inherit; z-index:3.5; font-weight:lighter; text-decoration-line:none; zoom:2}"
        u"#c {font-weight:300; z-index:-1e30; display:flox; word-wrap:break-word;"
        u" position:inherit; visibility:inherit; direction:inherit}"
        u"td {font-weight:200}");
  const TBaseElementStyle& a = S("a");
  EXPECT_EQ(a.fDisplay, dsBlock);
  EXPECT_EQ(a.fPosition, epAbsolute);
  EXPECT_EQ(a.ZIndex, 2);
  EXPECT_EQ(a.WhiteSpace, wsPre);
  EXPECT_EQ(a.CalculatedDirection, cdRTL);
  EXPECT_FLOAT_EQ(a.Zoom, 1.5f);
  EXPECT_EQ(a.Visibility, cvHidden);
  EXPECT_EQ(a.Clear, 3);
  EXPECT_EQ(a.TextStyle(), (THtFontStyles{hfsUnderline, hfsItalic, hfsBold}));
  EXPECT_EQ(a.FontStyle(), (THtFontStyles{hfsItalic, hfsBold}));
  const TBaseElementStyle& b = S("b");
  EXPECT_EQ(b.fDisplay, dsBlock);
  EXPECT_EQ(b.ZIndex, 4);
  EXPECT_FLOAT_EQ(b.Zoom, 2);
  EXPECT_EQ(b.WhiteSpace, wsPre);  // inherited
  EXPECT_EQ(b.TextStyle(), (THtFontStyles{hfsItalic, hfsLight}));
  const TBaseElementStyle& c = S("c");
  EXPECT_EQ(c.ZIndex, -100000000);  // limited below too
  EXPECT_EQ(c.fDisplay, dsInline);  // an unknown keyword never reaches the decoder
  EXPECT_EQ(c.TextStyle(), (THtFontStyles{hfsUnderline, hfsItalic, hfsLight}));
  EXPECT_EQ(c.CalculatedWordBreak, wbBreakWord);
  EXPECT_FLOAT_EQ(c.Zoom, 1.5f);  // from the parent
  // inherit takes the parent's field (its code is no keyword of the enumeration)
  EXPECT_EQ(c.fPosition, epAbsolute);
  EXPECT_EQ(c.Visibility, cvHidden);
  EXPECT_EQ(c.CalculatedDirection, cdRTL);
}

TEST_F(ComputedStyle, GeneralProps) {
  Style(u"<div id=a></div><div id=b></div><div id=c></div>",
        u"#a {margin-left:0; background-color:transparent}"
        u"#b {margin-left:5%; background-color:red; padding:0 1px; border:1px solid}"
        u"#c {border-style:none; border-width:0}");
  EXPECT_TRUE(S("a").GeneralProps.Empty());
  EXPECT_FALSE(S("a").BackgroundPresent());
  EXPECT_EQ(S("b").GeneralProps, (TCSSGeneralProperties{cgMargin, cgPadding, cgBackground, cgBorder}));
  EXPECT_EQ(S("b").RelativeProps, TCSSGeneralProperties{cgMargin});
  EXPECT_TRUE(S("c").GeneralProps.Empty());
}

TEST_F(ComputedStyle, AnimationsAndTransitions) {
  Style(u"<p id=a>x</p><p id=b>y</p><p id=c>z</p>",
        u"#a {transition: opacity 0.3s ease-in 1s, width 200ms, opacity 1s; transition-duration: .5s}"
        u"#b {animation: spin 2s linear infinite; transition: background 200s}"
        u"#c {animation: spin}");
  const TBaseElementStyle& a = S("a");
  ASSERT_NE(a.Transitions(), nullptr);
  ASSERT_EQ(a.Transitions()->Count(), 2);
  auto* op = static_cast<TCSSTransition*>(a.Transitions()->Objects(0));
  EXPECT_EQ(a.Transitions()->Strings(0), u"opacity");
  EXPECT_EQ(op->Timing, tmEaseIn);
  EXPECT_EQ(op->Delay, 1000);
  EXPECT_EQ(op->Duration, 500);  // transition-duration came later
  auto* w = static_cast<TCSSTransition*>(a.Transitions()->Objects(1));
  EXPECT_EQ(w->Delay, -1);
  EXPECT_EQ(w->Prop->Prop, cspWidth);
  const TBaseElementStyle& b = S("b");
  ASSERT_NE(b.Animation(), nullptr);
  EXPECT_EQ(b.Animation()->Name, u"spin");
  EXPECT_EQ(b.Animation()->Duration, 2000);
  EXPECT_EQ(b.Animation()->Timing, tmLinear);
  EXPECT_EQ(b.Animation()->IterationCount, -1);
  ASSERT_EQ(b.Transitions()->Count(), 2);
  EXPECT_EQ(b.Transitions()->Strings(0), u"background");
  EXPECT_EQ(b.Transitions()->Strings(1), u"background-image");
  EXPECT_EQ(static_cast<TCSSTransition*>(b.Transitions()->Objects(0))->Duration, 100000);
  EXPECT_EQ(S("c").Animation(), nullptr);
}

TEST_F(ComputedStyle, AnimationIterationCounts) {
  Style(u"<p id=a>x</p><p id=b>y</p><p id=c>z</p><p id=d>w</p>",
        u"#a {animation: spin 1s linear 3} #b {animation: spin 1s 0.5s infinite} #c {animation: spin 1s}"
        u"#d {animation: spin 1s ease 2.5}");
  const struct {
    const char* Id;
    Integer Count;
  } cases[] = {{"a", 3}, {"b", -1}, {"c", 1}, {"d", 3}};
  for (const auto& c : cases) {
    ASSERT_NE(S(c.Id).Animation(), nullptr) << c.Id;
    EXPECT_EQ(S(c.Id).Animation()->IterationCount, c.Count) << c.Id;
  }
  EXPECT_EQ(S("b").Animation()->Delay, 500);
}

TEST_F(ComputedStyle, QuirksTableAndCounters) {
  struct TQuirksNode : TStyledHTMLNode {
    bool IgnoreTagCase() override { return true; }
  };
  TStyledHTMLNode top;
  auto* table = new TQuirksNode;
  table->SetTag(u"table");
  top.AddNode(table);
  top.SetBaseStyle(new TBaseElementStyle);
  table->SetBaseStyle(new TBaseElementStyle);
  top.BaseStyle()->WhiteSpace = wsPre;
  top.BaseStyle()->CalculatedDirection = cdRTL;
  top.BaseStyle()->Zoom = 1;
  table->BaseStyle()->Zoom = 3;
  table->BaseStyle()->Inherit(top.BaseStyle());
  EXPECT_EQ(table->BaseStyle()->WhiteSpace, wsNormal);
  EXPECT_EQ(table->BaseStyle()->CalculatedDirection, cdRTL);
  EXPECT_FLOAT_EQ(table->BaseStyle()->Zoom, 3);  // a parent zoom of 1 is not taken

  Style(u"<ol id=o><li id=a>1</li><li id=b>2</li></ol>",
        u"ol {counter-reset: item 5} li {counter-increment: item}");
  ASSERT_EQ(byId["o"]->Counters().size(), 1u);
  EXPECT_EQ(byId["o"]->Counters()[0].Value, 7);
}

}  // namespace
