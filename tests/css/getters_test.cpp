#include "styled_fixture.h"

VM_IMPLEMENT_CLASS(TGetterNode)

namespace {

using Getters = StyledFixture;

TEST_F(Getters, KeywordPatterns) {
  Style(u"<div id=a><p id=b><span id=c>x</span></p><ul id=u><li id=l>i</li></ul></div>",
        u"#a {direction: rtl; float: left; text-transform: uppercase; text-decoration-line: underline;"
        u" overflow: hidden; cursor: pointer} #b {text-decoration-line: inherit; float: inherit; overflow-y: scroll}"
        u" #c {align-self: center; list-style-type: square; pointer-events: none} #u {list-style-type: decimal}");
  EXPECT_EQ(S("b").AlignSelf(), aiInherit);  // the default is not the first member
  EXPECT_EQ(S("c").AlignSelf(), aiCenter);
  EXPECT_EQ(S("b").ListStyleType(), lstDisc);
  EXPECT_EQ(S("c").ListStyleType(), lstSquare);
  EXPECT_EQ(S("l").ListStyleType(), lstDecimal);  // inherited (K2)
  EXPECT_EQ(S("a").Float(), fLeft);
  EXPECT_EQ(S("b").Float(), fLeft);  // inherit asks the parent
  EXPECT_EQ(S("c").Float(), fNone);  // own only (K1)
  EXPECT_EQ(S("c").Direction(), cdRTL);
  EXPECT_EQ(S("c").TextTransform(), cttUpperCase);  // ancestor walk (K3)
  EXPECT_EQ(S("b").TextDecorationLine(), tlUnderline);
  EXPECT_EQ(S("c").TextDecorationLine(), tlNone);
  EXPECT_EQ(S("a").OverflowX(), eoHidden);
  EXPECT_EQ(S("b").OverflowY(), eoScroll);
  EXPECT_EQ(S("b").OverflowX(), eoAuto);  // visible beside another value on the other axis
  EXPECT_EQ(S("c").Cursor(), ecPointer);
  EXPECT_EQ(S("c").PointerEvents(), peNone);
  EXPECT_EQ(S("b").PointerEvents(), peAuto);
  EXPECT_EQ(S("b").BoxSizing(), bsContentbox);
  EXPECT_EQ(S("b").JustifyContent(), jcFlexStart);
}

TEST_F(Getters, OverflowClipLeavesTheOtherAxisVisible) {
  Style(u"<div id=y>a</div><div id=x>b</div><div id=h>c</div><div id=o>d</div>",
        u"#y {overflow-y: clip; overflow-x: visible} #x {overflow-x: clip} #h {overflow-y: hidden}"
        u" #o {overflow: clip}");
  EXPECT_EQ(S("y").OverflowY(), eoHidden);
  EXPECT_EQ(S("y").OverflowX(), eoVisible);
  EXPECT_EQ(S("x").OverflowX(), eoHidden);
  EXPECT_EQ(S("x").OverflowY(), eoVisible);
  EXPECT_EQ(S("h").OverflowX(), eoAuto);  // hidden one way still clips both
  EXPECT_EQ(S("o").OverflowX(), eoHidden);
  EXPECT_EQ(S("o").OverflowY(), eoHidden);
}

// Both axes visible, as their getters answer, declared or not.
TEST_F(Getters, OverflowVisibleAsBothAxesAnswer) {
  Style(u"<div id=n><p id=v>a</p><p id=x>b</p><p id=y>c</p><p id=c>d</p><p id=i>e</p></div>",
        u"#v {overflow: visible} #x {overflow-x: visible; overflow-y: hidden} #y {overflow-y: auto}"
        u" #c {overflow-y: clip; overflow-x: visible} #i {overflow: inherit} #n {overflow: hidden}");
  for (const char* id : {"n", "v", "x", "y", "c", "i"}) {
    const TBaseElementStyle& s = S(id);
    EXPECT_EQ(s.OverflowVisible(), s.OverflowX() == eoVisible && s.OverflowY() == eoVisible) << id;
  }
  Style(u"<p id=p>a</p>", u"");
  EXPECT_TRUE(S("p").OverflowVisible());
}

TEST_F(Getters, NumbersColoursAndMeasures) {
  Style(u"<div id=a><p id=b>x</p><p id=c>y</p></div>",
        u"#a {color: red; column-count: 2.5; transition-delay: 0.25s; opacity: 0; text-indent: 10%;"
        u" letter-spacing: 50%; background-color: yellow; flex-grow: 3; font-size: 20px}"
        u" #b {contenteditable: false; text-decoration-color: blue; transition-delay: 40ms; column-count: 3.5}"
        u" #c {background-color: transparent; color: inherit}");
  EXPECT_EQ(S("a").ColumnCount(), 2);  // halves to even
  EXPECT_EQ(S("b").ColumnCount(), 4);
  EXPECT_EQ(S("c").ColumnCount(), 1);
  EXPECT_EQ(S("a").TransitionDelay(), 250);
  EXPECT_EQ(S("b").TransitionDelay(), 40);
  EXPECT_EQ(S("a").Opacity(), 0);
  EXPECT_EQ(S("b").Opacity(), 1);
  EXPECT_EQ(S("b").TextColor(), 0xFFFF0000u);
  EXPECT_EQ(S("b").TextDecorationColor(), 0xFF0000FFu);
  EXPECT_EQ(S("c").TextDecorationColor(), 0xFFFF0000u);
  EXPECT_EQ(S("a").BackgroundColor(), 0xFFFFFF00u);
  EXPECT_EQ(S("c").BackgroundColor(), 0u);  // transparent leaves no background
  EXPECT_FALSE(S("b").ContentEditable());
  EXPECT_TRUE(S("c").ContentEditable());
  EXPECT_EQ(S("a").FlexGrow(), 3);
  EXPECT_EQ(S("b").FlexGrow(), 0);
  EXPECT_EQ(S("b").FlexShrink(), 1);
  E("b").WritableBox().InnerWidth = 200;
  EXPECT_EQ(S("b").TextIndent().GetPx(), 20);     // inherited, on the asking element's width
  EXPECT_EQ(S("b").LetterSpacing().GetPx(), 10);  // half of its font size
  // An opacity transition runs even where nothing declares opacity.
  TBaseElementStyle& c = S("c");
  c.SetTransitions(std::make_unique<TFastStringList>(true));
  auto* t = new TCSSTransition;
  t->Prop = LookupPropRec(u"opacity");
  t->Active = true;
  t->FloatValue = 0.4f;
  c.Transitions()->AddObject(u"opacity", t);
  EXPECT_FLOAT_EQ(c.Opacity(), 0.4f);
}

TEST_F(Getters, TextAlign) {
  Style(
      u"<div id=d><p id=p>x</p><table id=t><tbody id=g><tr id=r><td id=c>1</td></tr></tbody></table></div>"
      u"<div id=rtl><p id=rs>x</p><p id=re>y</p></div><p id=ls>z</p>",
      u"table {display: table} tbody {display: table-row-group} tr {display: table-row}"
      u" td {display: table-cell} #d {text-align: xcenter} #rtl {direction: rtl} #rs, #ls {text-align: start}"
      u" #re {text-align: end}");
  EXPECT_EQ(S("p").TextAlign(), thXCenter);
  EXPECT_EQ(S("t").TextAlign(), thLeft);  // the base default thStart, left to right
  EXPECT_EQ(S("c").TextAlign(), thLeft);
  // Direction is a cached field: the restyle pass inherits it.
  EXPECT_EQ(S("rs").CalculatedDirection, cdRTL);
  EXPECT_EQ(S("rs").TextAlign(), thRight);
  EXPECT_EQ(S("re").TextAlign(), thLeft);
  EXPECT_EQ(S("ls").TextAlign(), thLeft);
}

TEST_F(Getters, VerticalAlign) {
  Style(
      u"<p><span id=s1 class=sub><span id=a>x</span></span><span class=mid><span id=b>y</span></span>"
      u"<span id=i class=inh>z</span></p><div class=sub><span id=c>w</span></div>",
      u"div {display: block} .sub {vertical-align: sub} .mid {vertical-align: middle}"
      u" .inh {vertical-align: inherit}");
  EXPECT_EQ(S("a").VerticalAlign(), vaSub);
  EXPECT_EQ(S("b").VerticalAlign(), vaBaseLine);
  EXPECT_EQ(S("c").VerticalAlign(), vaBaseLine);  // a block parent passes nothing on
  EXPECT_EQ(S("s1").VerticalAlign(), vaSub);
  EXPECT_EQ(S("i").VerticalAlign(), vaBaseLine);  // the parent p declares nothing
}

TEST_F(Getters, FontSizeAndLineHeight) {
  Style(
      u"<html id=h><body id=y><div id=a><p id=b>x</p><span id=s>s</span><div id=d>d</div>"
      u"<p id=f>f</p><p id=n>n</p><p id=i>i</p><p id=r>r</p><p id=c>c</p></div></body></html>",
      u"div {display: block} html {font-size: 16px} #a {font-size: 20px} #b {font-size: 50%; line-height: 1} #s "
      u"{line-height: 1}"
      u" #d {line-height: 1; font-size: 2em} #f {font: bold 14px/20px Arial} #n {line-height: normal}"
      u" #i {font-size: inherit; width: 2rem; height: 10vw; min-width: 3em; max-height: 10vh}"
      u" #r {font-size: 1.5rem} #c {font-size: calc(1em + 2px)}");
  EXPECT_FLOAT_EQ(S("b").FontSize().GetPx(), 10);
  EXPECT_FLOAT_EQ(S("d").FontSize().GetPx(), 40);  // em of the parent's size
  EXPECT_FLOAT_EQ(S("i").FontSize().GetPx(), 20);  // inherit counts as not given
  EXPECT_FLOAT_EQ(S("h").FontSize().GetPx(), 16);
  EXPECT_FLOAT_EQ(S("f").FontSize().GetPx(), 14);
  // The pixels alone, undeclared sizes (y, s, n) and zoom included, as the measure gives them.
  S("y").Zoom = 1.5f;
  S("b").Zoom = 2;
  S("r").Zoom = 1.25f;
  for (const char* id : {"h", "y", "a", "b", "s", "d", "f", "n", "i", "r", "c"})
    EXPECT_EQ(S(id).FontSizePx(), S(id).FontSize().GetPx()) << id;
  EXPECT_FLOAT_EQ(S("c").FontSizePx(), 22);
  EXPECT_FLOAT_EQ(S("y").FontSizePx(), 24);
  S("y").Zoom = 1;
  S("b").Zoom = 1;
  S("r").Zoom = 1;
  TMeasure lh = S("f").LineHeight();
  EXPECT_FLOAT_EQ(lh.GetPx(), 20);
  lh = S("n").LineHeight();
  EXPECT_EQ(lh.FMUnit, muNone);
  EXPECT_FLOAT_EQ(lh.FValue, 1.2f);
  EXPECT_FLOAT_EQ(S("s").LineHeight().FValue, 1.2f);  // inline, standards mode
  EXPECT_FLOAT_EQ(S("d").LineHeight().FValue, 1);
  lh = S("y").LineHeight();  // nothing anywhere
  EXPECT_EQ(lh.FMUnit, muNone);
  EXPECT_FLOAT_EQ(lh.FValue, 1.2f);
  // rem, em and vw end to end once the pass has stored IntFontSize.
  EXPECT_FLOAT_EQ(S("i").Width().GetPx(), 32);
  EXPECT_FLOAT_EQ(S("i").MinWidth().GetPx(), 60);
  EXPECT_FLOAT_EQ(S("i").Height().GetPx(), 100);
  EXPECT_FLOAT_EQ(S("i").MaxHeight().GetPx(), 50);
  TGetterNode::Quirks = true;
  EXPECT_FLOAT_EQ(S("s").LineHeight().FValue, 1);
}

// The font shorthand and the longhands in one rule: the one declared last
// gives the size and the line height.
TEST_F(Getters, FontShorthandAndLonghandsTogether) {
  Style(u"<html id=h><body id=y><p id=a>a</p><p id=b>b</p><p id=c>c</p><p id=d>d</p></body></html>",
        u"html {font-size: 16px; line-height: 2} #a {font: 12px/18px A; line-height: 3}"
        u" #b {line-height: 3; font: 12px/18px A} #c {font-size: 30px; font: 11px B}"
        u" #d {font: 11px B; font-size: 30px; line-height: inherit}");
  EXPECT_FLOAT_EQ(S("a").LineHeight().FValue, 3);
  EXPECT_FLOAT_EQ(S("b").LineHeight().GetPx(), 18);
  EXPECT_FLOAT_EQ(S("c").FontSize().GetPx(), 11);
  EXPECT_FLOAT_EQ(S("d").FontSize().GetPx(), 30);
  EXPECT_FLOAT_EQ(S("d").LineHeight().FValue, 2);
}

TEST_F(Getters, Borders) {
  Style(
      u"<p id=a>a</p><p id=b>b</p><p id=c>c</p><p id=d>d</p><p id=e>e</p><p id=f>f</p>"
      u"<table><tr><td id=t>1</td></tr></table>",
      u"#a {border: 1px solid red} #b {border: solid} #c {border: thin solid red}"
      u" #d {border-style: solid dashed} #e {border-style: solid dashed dotted}"
      u" #f {border-top: hidden 10px; border-bottom: dotted 4px #00ff00; border-left: 2px}"
      u" td {display: table-cell}");
  for (const char* id : {"a", "c"}) {
    TBaseElementStyle& s = S(id);
    EXPECT_EQ(s.BorderTopStyle(), lsSolid);
    EXPECT_EQ(s.BorderLeftStyle(), lsSolid);
    EXPECT_EQ(s.BorderBottomColor(), 0xFFFF0000u) << id;
    EXPECT_EQ(s.BorderRightWidthPx(), 1) << id;
    EXPECT_EQ(s.BorderLeftWidth().GetPx(), 1) << id;
    EXPECT_TRUE(s.BorderPresent());
    EXPECT_TRUE(s.BorderOneStyle());
  }
  EXPECT_EQ(S("b").BorderTopWidthPx(), 3);  // medium
  EXPECT_EQ(S("b").BorderTopColor(), 0xFF808080u);
  EXPECT_EQ(S("d").BorderTopStyle(), lsSolid);
  EXPECT_EQ(S("d").BorderBottomStyle(), lsSolid);
  EXPECT_EQ(S("d").BorderRightStyle(), lsDashed);
  EXPECT_EQ(S("e").BorderBottomStyle(), lsDotted);
  EXPECT_EQ(S("e").BorderLeftStyle(), lsDashed);  // the fourth side repeats the second
  EXPECT_EQ(S("f").BorderTopStyle(), lsHidden);
  EXPECT_EQ(S("f").BorderTopWidth().GetPx(), 0);
  EXPECT_EQ(S("f").BorderTopWidthPx(), 0);
  EXPECT_EQ(S("f").BorderBottomWidthPx(), 4);
  EXPECT_EQ(S("f").BorderBottomColor(), 0xFF00FF00u);
  EXPECT_EQ(S("f").BorderLeftStyle(), lsNone);
  EXPECT_EQ(S("f").BorderLeftWidthPx(), 0);
  EXPECT_FALSE(S("f").BorderOneStyle());
  // A table cell with a border attribute and no border declarations.
  E("t").WritableBox().SetBorderTop(1);
  EXPECT_EQ(S("t").BorderTopStyle(), lsSolid);
  EXPECT_EQ(S("t").BorderRightStyle(), lsNone);
  EXPECT_EQ(S("t").BorderTopWidth().GetPx(), 3);
  EXPECT_EQ(S("t").BorderTopWidthPx(), 0);
  EXPECT_EQ(S("t").BorderTopColor(), 0xFF808080u);
}

// currentColor in a border or outline is the element's colour (its own, else
// the inherited one); it once drew no border at all.
// The edge pixels a style reads off its held declarations' kept rules: by unit,
// by the style's font size, rem and zoom, and again after a restyle to
// declarations at the addresses of freed ones.
TEST_F(Getters, EdgePixelsByUnitFontRemAndZoom) {
  Style(u"<div id=x></div>",
        u"#x {font-size: 20px; margin: 1em 2rem 3pt 4px; padding: 0.5in 1cm 2mm 1pc;"
        u" border-style: solid none solid solid; border-width: 1em 7px 3ex 2.6px}");
  TBaseElementStyle& s = S("x");
  ASSERT_EQ(s.IntFontSize, 20);
  s.RemPx = 16;
  const auto edges = [&s] {
    return std::vector<Single>{s.MarginTopPx(),     s.MarginRightPx(),   s.MarginBottomPx(),   s.MarginLeftPx(),
                               s.PaddingTopPx(),    s.PaddingRightPx(),  s.PaddingBottomPx(),  s.PaddingLeftPx(),
                               s.BorderTopWidthPx(), s.BorderRightWidthPx(), s.BorderBottomWidthPx(),
                               s.BorderLeftWidthPx()};
  };
  const std::vector<Single> plain{20, 32, 4, 4, 48, Single(96 / 2.54), Single(2 * 96 / 25.4), 16, 20, 0, 33, 2.6f};
  EXPECT_EQ(edges(), plain);
  // Margins and paddings take no zoom but in rems; border widths do.
  s.Zoom = 2;
  std::vector<Single> zoomed = plain;
  zoomed[1] = 64;
  for (size_t i = 8; i < 12; ++i) zoomed[i] = Single(2.0 * double(plain[i]));
  EXPECT_EQ(edges(), zoomed);
  s.Zoom = 1;
  s.IntFontSize = 10;
  s.RemPx = 8;
  EXPECT_EQ(edges(), (std::vector<Single>{10, 16, 4, 4, 48, plain[5], plain[6], 16, 10, 0, 33, 2.6f}));
  // Without a kept rem the root's is looked up (13 px: the fixture's root
  // has no style).
  s.RemPx = TBaseElementStyle::kRemUnknown;
  EXPECT_EQ(edges()[1], 26);
  // Sheets made and freed one after another: each width is the new sheet's.
  for (Integer w = 1; w <= 4; ++w) {
    TCSSStyleSheet next;
    next.Parse(u"#x {border: " + IntToStr(w) + u"px solid; padding-left: " + IntToStr(w) + u"em}");
    TCSSWeightList wl;
    next.GetElementSelectors(&E("x"), wl, *next.Main);
    s.SetProps(wl);
    EXPECT_EQ(s.BorderLeftWidthPx(), Single(w));
    EXPECT_EQ(s.BorderTopWidthPx(), Single(w));
    EXPECT_EQ(s.PaddingLeftPx(), Single(10 * w));
    s.SetProps(TCSSWeightList());  // nothing held of a sheet about to go
  }
}

TEST_F(Getters, CurrentColorBordersTakeTheTextColour) {
  Style(u"<div id=a><p id=b>b</p><p id=c>c</p><p id=d>d</p><p id=e>e</p><p id=f>f</p><p id=g>g</p></div>",
        u"#a {color: red} #b {border: 3px solid currentColor} #c {border: solid 2px; border-color: CurrentColor}"
        u" #d {color: blue; border-left: 1px solid currentcolor; outline: 2px solid currentColor}"
        u" #e {outline-color: currentColor; outline-style: solid} #f {outline: 2px solid} #g {outline-style: dashed}");
  const struct {
    const char* Id;
    Cardinal (TBaseElementStyle::*Side)() const;
    Cardinal Want;
  } kCases[] = {{"b", &TBaseElementStyle::BorderTopColor, 0xFFFF0000u},
                {"c", &TBaseElementStyle::BorderBottomColor, 0xFFFF0000u},
                {"d", &TBaseElementStyle::BorderLeftColor, 0xFF0000FFu},
                {"d", &TBaseElementStyle::OutlineColor, 0xFF0000FFu},
                {"e", &TBaseElementStyle::OutlineColor, 0xFFFF0000u},
                // An outline without a colour is drawn in the colour of a border without one.
                {"f", &TBaseElementStyle::OutlineColor, 0xFF808080u},
                {"g", &TBaseElementStyle::OutlineColor, 0xFF808080u}};
  for (const auto& c : kCases) EXPECT_EQ((S(c.Id).*c.Side)(), c.Want) << c.Id;
}

TEST_F(Getters, RadiiAndOutline) {
  Style(
      u"<p id=a>a</p><p id=b>b</p><p id=c>c</p><p id=d>d</p><p id=e>e</p><p id=f>f</p><p id=g>g</p>"
      u"<p id=n>n</p><p id=h>h</p>",
      u"#h {border-radius: 50% / 25%} #a {border-radius: 10px / 20px} #b {border-radius: 10px 20px} #c {border-radius: 1px 2px 3px 4px}"
      u" #d {border-bottom-right-radius: 7px !important; border-radius: 2px}"
      u" #e {border-radius: 4px 6.5px; outline: solid} #f {outline: 2px dotted blue}"
      u" #g {border-radius: 1px 2px / 3px; column-gap: normal; font-size: 12px}");
  auto corners = [&](const char* id) {
    std::string r;
    TMeasure x, y;
    TBaseElementStyle& s = S(id);
    for (auto c : {&TBaseElementStyle::BorderTopLeftRadius, &TBaseElementStyle::BorderTopRightRadius,
                   &TBaseElementStyle::BorderBottomRightRadius, &TBaseElementStyle::BorderBottomLeftRadius}) {
      (s.*c)(x, y);
      r += std::to_string(x.GetPxI()) + "/" + std::to_string(y.GetPxI()) + " ";
    }
    return r;
  };
  EXPECT_EQ(corners("a"), "10/20 10/20 10/20 10/20 ");
  EXPECT_EQ(corners("b"), "10/10 20/20 10/10 20/20 ");
  EXPECT_EQ(corners("c"), "1/1 2/2 3/3 4/4 ");
  EXPECT_EQ(corners("d"), "2/2 2/2 7/7 2/2 ");
  EXPECT_EQ(corners("g"), "1/3 2/3 1/3 2/3 ");
  EXPECT_EQ(corners("n"), "0/0 0/0 0/0 0/0 ");
  // Percentages are of the border box: a content box of 100 x 40, paddings of
  // 10 and 5 and borders of 5 and 3 make it 130 x 56.
  TStyledHTMLNode& h = E("h");
  h.WritableBox().InnerWidth = 100;
  h.WritableBox().InnerHeight = 40;
  h.SetPaddingLeft(10);
  h.SetPaddingRight(10);
  h.WritableBox().PaddingTop = h.WritableBox().PaddingBottom = 5;
  h.WritableBox().SetBorders(3, 5, 3, 5);
  EXPECT_EQ(corners("h"), "65/14 65/14 65/14 65/14 ");
  EXPECT_EQ(S("e").MaxBorderRadius(), 6);  // 6.5 halves to even
  Single rx, ry;
  S("a").MaxBorderRadiusXY(rx, ry);
  EXPECT_EQ(rx, 10);
  EXPECT_EQ(ry, 20);
  EXPECT_TRUE(S("n").BorderOneRadius(0, 0));
  EXPECT_FALSE(S("b").BorderOneRadius(10, 10));
  EXPECT_TRUE(S("a").BorderOneRadius(10, 20));
  EXPECT_EQ(S("e").OutlineWidthPx(), 0);  // a bare style has no width
  EXPECT_EQ(S("e").OutlineStyle(), lsSolid);
  EXPECT_EQ(S("f").OutlineWidthPx(), 2);
  EXPECT_EQ(S("f").OutlineStyle(), lsDotted);
  EXPECT_EQ(S("f").OutlineColor(), 0xFF0000FFu);
  EXPECT_EQ(S("n").OutlineColor(), 0u);
  TMeasure gap = S("n").ColumnGap();
  EXPECT_EQ(gap.FMUnit, muEM);
  S("n").IntFontSize = 15;
  EXPECT_FLOAT_EQ(gap.GetPx(), 15);
}

TEST_F(Getters, MarginsPaddingsAndSizes) {
  Style(u"<div id=o><p id=a>a</p><p id=b>b</p><p id=c>c</p></div>",
        u"#o {width: 300px; height: 50%} #a {padding: 1px 2px; margin: 10% auto} #b {padding: 1px 2px 3px 4px; "
        u"max-height: 50%}"
        u" #c {margin-left: 5px; width: auto; left: 10%; top: 20%}");
  for (const char* id : {"a", "b", "c"}) E(id).SetContainer(&E("o"));
  E("o").WritableBox().InnerWidth = 300;
  E("o").WritableBox().InnerHeight = 100;
  EXPECT_EQ(S("a").PaddingRight().GetPx(), 2);
  EXPECT_EQ(S("a").PaddingLeft().GetPx(), 2);
  EXPECT_EQ(S("a").PaddingBottom().GetPx(), 1);
  EXPECT_EQ(S("b").PaddingRight().GetPx(), 2);
  EXPECT_EQ(S("b").PaddingBottom().GetPx(), 3);
  EXPECT_EQ(S("b").PaddingLeftPx(), 4);
  EXPECT_EQ(S("a").MarginTop().GetPx(), 30);  // percentages of the container's width
  EXPECT_TRUE(S("a").MarginLeft().GetAuto());
  TMeasure m = S("b").MarginLeft();
  EXPECT_EQ(m.Flags, (TMeasureFlags{mfNotAuto, mfInitial, mfZero}));
  EXPECT_EQ(S("c").MarginLeftPx(), 5);
  EXPECT_EQ(S("b").MarginLeftPx(), 0);
  EXPECT_TRUE(S("c").Width().GetAuto());  // a winning auto is no width
  EXPECT_EQ(S("c").Left().GetPx(), 30);
  EXPECT_EQ(S("c").Top().GetPx(), 20);
  // max-height looks up to a container whose height is known, else the topmost.
  root.SetContainer(&root);
  root.WritableBox().InnerHeight = 400;
  EXPECT_EQ(S("b").MaxHeight().GetPx(), 200);
  E("o").WritableBox().SizeFlags = sfHeightKnown;
  EXPECT_EQ(S("b").MaxHeight().GetPx(), 50);
  EXPECT_EQ(S("o").Height().GetPx(), 200);  // half of its container's
}

TEST_F(Getters, TransformsShadowsAndPaging) {
  Style(u"<div id=a><p id=b>x</p></div><p id=c>c</p><p id=d>d</p><p id=e>e</p><p id=f>f</p>",
        u"#a {text-shadow: 10% 2px 3px red; transform: rotate(45deg) translate(5px); transform-origin: top left;"
        u" page: 3; size: A4 landscape; position: running(footer)}"
        u" #b {box-shadow: 2px 2px red; opacity: 0} #c {box-shadow: inset 1px 2px 3px blue; page: 3 x; position: "
        u"absolute}"
        u" #d {page: odd} #e {page: foo} #f {box-shadow: none}");
  TTransform t;
  S("a").GetTransform(t, false);
  ASSERT_EQ(t.Items.size(), 2u);
  EXPECT_EQ(t.Items[0].Kind, ttRotate);
  EXPECT_EQ(t.Rotate(false)->FValue, 45);
  EXPECT_EQ(t.OriginX.FValue, 0);
  EXPECT_TRUE(S("a").HasTransform());
  S("c").GetTransform(t, false);
  EXPECT_TRUE(t.Items.empty());
  EXPECT_EQ(t.OriginX.FValue, 50);
  EXPECT_TRUE(t.OriginX.Flags.Contains(mfCenter));
  // A running transition of the transform's parts.
  TBaseElementStyle& c = S("c");
  c.SetTransitions(std::make_unique<TFastStringList>(true));
  auto* x = new TCSSTransition;
  x->Prop = LookupPropRec(u"transform");
  x->Active = true;
  x->FloatValue = 12.5f;
  c.Transitions()->AddObject(u"transform.x", x);
  EXPECT_TRUE(c.HasTransform());
  c.GetTransform(t, true);
  ASSERT_NE(t.TranslateX(false), nullptr);
  EXPECT_EQ(t.TranslateX(false)->GetPx(), 12.5f);
  c.GetTransform(t, false);
  EXPECT_EQ(t.TranslateX(false), nullptr);

  E("b").WritableBox().InnerWidth = 50;
  TElementShadow s = S("b").TextShadow();  // the div's, on the paragraph's width
  EXPECT_EQ(s.X.GetPx(), 5);
  EXPECT_EQ(s.Color, 0xFFFF0000u);
  EXPECT_TRUE(S("b").NoShadow());  // opacity 0
  EXPECT_TRUE(S("b").NoTextShadow());
  EXPECT_FALSE(S("a").NoTextShadow());
  EXPECT_TRUE(S("c").NoTextShadow());
  s = S("c").BoxShadow();
  EXPECT_TRUE(s.Inset);
  EXPECT_EQ(s.Blur.GetPx(), 3);
  EXPECT_FALSE(S("c").NoShadow());
  EXPECT_TRUE(S("f").NoShadow());
  EXPECT_TRUE(S("d").NoShadow());

  EXPECT_EQ(S("a").Page(), 3);
  EXPECT_EQ(S("c").Page(), -3);
  EXPECT_EQ(S("d").Page(), -9992);
  EXPECT_EQ(S("e").Page(), 0);
  EXPECT_EQ(S("b").Page(), 0);
  EXPECT_EQ(S("a").PageSize(), u"A4 landscape");
  EXPECT_EQ(S("a").RunningBlock(), u"footer");
  EXPECT_EQ(S("c").RunningBlock(), u"");
  TGetterNode::Scale = 1.5f;
  const TRect r = S("a").ScaleRect(TRect{0, 0, 101, 51});
  EXPECT_EQ(r.Right, 152);
  EXPECT_EQ(r.Bottom, 77);
}

TEST_F(Getters, BackgroundDeclarations) {
  Style(u"<p id=a>a</p><p id=b>b</p>",
        u"#a {background: url(a.png) no-repeat right 10px} #b {background-image: linear-gradient(to left, red, blue);"
        u" background-position-x: 25%}");
  TElementBackground* a = S("a").GetBackground();
  EXPECT_EQ(a->Image, u"a.png");
  EXPECT_EQ(S("a").BackgroundRepeat(), brNoRepeat);
  TElementBackground* b = S("b").GetBackground();
  EXPECT_EQ(b->Gradient.Direction, gsLeft);
  EXPECT_EQ(b->Gradient.Stops.size(), 2u);
  E("b").WritableBox().InnerWidth = 80;
  EXPECT_EQ(S("b").BackgroundPositionX().GetPx(), 20);
}

// A colour alone (or none) makes no background object: a table of thousands of
// cells with "background: #eee" keeps none per cell. Whatever else a value
// says makes one, the colour standing beside it.
TEST_F(Getters, AColourAloneMakesNoBackgroundObject) {
  Style(u"<p id=a>a</p><p id=b>b</p><p id=c>c</p><p id=d>d</p><p id=e>e</p><p id=f>f</p><p id=g>g</p>",
        u"#a {background: #eee} #b {background: rgb(1, 2, 3)} #c {background: none} #d {background-image: none}"
        u" #e {background: #eee url(e.png)} #f {background: red linear-gradient(red, blue)}"
        u" #g {background: #eee right 10px}");
  const struct {
    const char* Id;
    bool Made;
    Cardinal Colour;
  } cases[] = {{"a", false, 0xFFEEEEEEu}, {"b", false, 0xFF010203u}, {"c", false, 0u}, {"d", false, 0u},
               {"e", true, 0xFFEEEEEEu}, {"f", true, 0xFFFF0000u}, {"g", true, 0xFFEEEEEEu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    EXPECT_EQ(S(c.Id).FoundBackground() != nullptr, c.Made);
    EXPECT_EQ(S(c.Id).BackgroundColor(), c.Colour);
  }
  EXPECT_EQ(S("e").FoundBackground()->Image, u"e.png");
  EXPECT_EQ(S("f").FoundBackground()->Gradient.Stops.size(), 2u);
  E("g").WritableBox().InnerWidth = 80;
  EXPECT_EQ(S("g").BackgroundPositionX().GetPx(), 80);
}

}  // namespace

// A side's border and padding come from whichever of its longhand and the
// shorthands the cascade put first: later in a rule wins either way round.
TEST_F(Getters, SidesTakeWhicheverDeclarationComesFirst) {
  Style(u"<p id=a>a</p><p id=b>b</p><p id=c>c</p><p id=d>d</p><p id=e>e</p>",
        u"#a {border: 2px dotted red; border-left-style: solid; border-top-width: 5px}"
        u" #b {border-left-style: solid; border-top-width: 5px; border: 2px dotted red}"
        u" #c {padding: 1px 2px 3px 4px; padding-left: 9px} #d {padding-left: 9px; padding: 1px 2px 3px 4px}"
        u" #e {border-color: blue; border-top: 1px solid #00ff00; border-style: solid}");
  EXPECT_EQ(S("a").BorderTopWidthPx(), 5);
  EXPECT_EQ(S("a").BorderLeftWidthPx(), 2);
  EXPECT_EQ(S("a").BorderTopStyle(), lsDotted);
  EXPECT_EQ(S("a").BorderLeftStyle(), lsSolid);
  EXPECT_EQ(S("b").BorderTopWidthPx(), 2);
  EXPECT_EQ(S("b").BorderLeftStyle(), lsDotted);
  EXPECT_EQ(S("c").PaddingLeft().FValue, 9);
  EXPECT_EQ(S("c").PaddingTop().FValue, 1);
  EXPECT_EQ(S("d").PaddingLeft().FValue, 4);
  EXPECT_EQ(S("e").BorderTopColor(), 0xFF00FF00u);
  EXPECT_EQ(S("e").BorderRightColor(), 0xFF0000FFu);
  EXPECT_EQ(S("e").BorderTopStyle(), lsSolid);
}
