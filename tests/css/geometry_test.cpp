/*
 * Checks the box geometry of styled elements and the map of floats beside a block. The element
 * tests style a small page, write the box fields a layout pass would have filled (OuterRect,
 * InnerWidth, SizeFlags), call one calculation and read the result back from the same box. A
 * container's values must therefore be in place before its child is calculated, and a test that
 * reuses a container sets its flags anew. The float tests add bands to the two sides of a map and
 * compare the bands as text, first from hand-worked cases and then from a recorded file of
 * sequences.
 */
#include <array>
#include <fstream>
#include <sstream>

#include "css/floatmap.h"
#include "styled_fixture.h"

namespace {

using Geometry = StyledFixture;

TEST_F(Geometry, RectanglesAndDeltas) {
  Style(u"<div id=r>x</div><div id=l>y</div>",
        u"div {display: block; margin: 3px; border: 2px solid; padding-left: 10px; padding-right: 2px}"
        u" #r {direction: rtl}");
  // The order matters: CalcEdges fills in margins, borders and paddings, and CalcRects then takes
  // them off the outer rectangle set in between.
  for (const char* id : {"r", "l"}) {
    TStyledHTMLNode& e = E(id);
    e.CalcEdges();
    e.WritableBox().OuterRect = {100, 50, 300, 150};
    e.CalcRects();
  }
  TStyledHTMLNode& r = E("r");
  // The sheet gives padding-left 10 and padding-right 2, but right-to-left direction swaps them,
  // so the inner rectangle runs from 107 to 285, which is the 178 of InnerWidth below.
  EXPECT_EQ(r.PaddingLeft(), 2);  // mirrored
  EXPECT_EQ(r.InnerRect().Left, 100 + 3 + 2 + 2);
  EXPECT_EQ(r.InnerRect().Right, 300 - 3 - 10 - 2);
  EXPECT_EQ(E("l").InnerRect().Left, 100 + 3 + 2 + 10);
  EXPECT_EQ(r.Box().InnerWidth, 200 - 6 - 4 - 12);
  EXPECT_EQ(r.Box().InnerHeight, 100 - 4);  // top and bottom margins are layout's
  // LeftDelta is the way from the outer to the inner left edge, 3 + 2 + 2 = 7 here. The outer and
  // inner deltas together make up everything between outer and content width, 200 - 178 = 22.
  EXPECT_EQ(r.LeftDelta(), r.InnerRect().Left - r.Box().OuterRect.Left);
  EXPECT_EQ(r.OuterDeltaX() + r.InnerDeltaX(), 200 - r.Box().InnerWidth);
  EXPECT_EQ(r.BorderRect().Left, 103);
  // Vertically the outer rectangle starts at the border, so only the 2px border lies between 50
  // and 52, whereas the left border edge above is 3px of margin further in than 100.
  EXPECT_EQ(r.PaddingRect().Top, 52);
  Integer x = 10;
  r.RTLInc(x, 4);
  // A step along the line is subtracted in right-to-left direction (10 - 4) and added otherwise (6
  // + 4).
  EXPECT_EQ(x, 6);
  E("l").RTLInc(x, 4);
  EXPECT_EQ(x, 10);
}

TEST_F(Geometry, EdgesTableCellsAndVerticalText) {
  Style(u"<table><tr><td id=c>1</td></tr></table><p id=v>v</p><p id=b>b</p><p id=q>q</p>",
        u"td {display: table-cell; margin: 7px; padding: 1px} #v {margin-left: 5px; padding-top: 2px}"
        u" #b {border: 0.00005px solid} #q {padding-left: 10%; border: 0.00005px solid}");
  TStyledHTMLNode& c = E("c");
  // A margin of 1 is planted to show that CalcEdges does not write the declared 7px over it. Of
  // the 100 wide cell just the paddings are then taken off, 100 - 2 = 98, and not the planted
  // margin.
  c.WritableBox().SetMarginLeft(1);
  c.CalcEdges();
  EXPECT_EQ(c.Box().MarginLeft(), 1);  // a cell's side margins are left alone
  c.WritableBox().OuterRect = {0, 0, 100, 50};
  c.CalcRects();
  EXPECT_EQ(c.Box().InnerWidth, 98);  // and never reduce its content
  TStyledHTMLNode& v = E("v");
  v.Flags.Include(efVertical);
  // A vertical box in an upright container keeps the page's edges.
  ASSERT_TRUE(v.Container() && v.Container() != &v);
  v.CalcEdges();
  EXPECT_EQ(v.Box().MarginLeft(), 5);
  EXPECT_EQ(v.Box().PaddingTop, 2);
  // So do a block and an atomic inline box inside a vertical container (laid
  // out turned); an inline box there has its edges run along the lines.
  v.Container()->Flags.Include(efVertical);
  // The display is changed directly on the style, without styling again, so the value is kept here
  // and put back below.
  const TDisplayStyle display = v.BaseStyle()->fDisplay;
  for (const TDisplayStyle d : {dsBlock, dsInlineBlock}) {
    v.BaseStyle()->fDisplay = d;
    v.CalcEdges();
    EXPECT_EQ(v.Box().MarginLeft(), 5);
    EXPECT_EQ(v.Box().PaddingTop, 2);
  }
  v.BaseStyle()->fDisplay = dsInline;
  v.CalcEdges();
  // The edges have moved round by one side: the declared margin-left of 5 is now the top margin,
  // and the declared padding-top of 2 is the left padding, with nothing left at their old places.
  EXPECT_EQ(v.Box().MarginTop(), 5);
  EXPECT_EQ(v.Box().MarginLeft(), 0);
  EXPECT_EQ(v.PaddingLeft(), 2);
  EXPECT_EQ(v.Box().PaddingTop, 0);
  v.BaseStyle()->fDisplay = display;
  // The elements tested next are siblings of v, so the container must be upright again before
  // their edges are calculated.
  v.Container()->Flags.Exclude(efVertical);
  TStyledHTMLNode& b = E("b");
  b.CalcEdges();
  EXPECT_EQ(b.Box().BorderTop(), 0);  // snapped
  EXPECT_EQ(b.Box().BorderLeft(), 0);
  // Relative edges: percentages resolve against the container, without snapping.
  TStyledHTMLNode& q = E("q");
  q.Container()->WritableBox().InnerWidth = 200;
  // A border in pixels does not mark itself as relative, so the mark is set by hand to make
  // CalcRelativeEdges go over the border too. The same 0.00005px that CalcEdges turned into 0 then
  // stays above 0, and the padding is 10% of 200.
  q.BaseStyle()->RelativeProps.Include(cgBorder);
  q.CalcRelativeEdges();
  EXPECT_EQ(q.PaddingLeft(), 20);
  EXPECT_GT(q.Box().BorderTop(), 0);
}

// Borders take the whole pixels they are painted with: a hairline one, a wider
// border its whole pixels (browsers lay them out so).
TEST_F(Geometry, BorderWidthsSnapToWholePixels) {
  Style(u"<p id=a>a</p><p id=b>b</p><p id=c>c</p>",
        u"#a {border-bottom: 0.5px solid} #b {border: 2.7px solid} #c {border-top: 0.00005px solid; border-left: 3px solid}");
  // Widths are cut down, not rounded: 2.7 gives 2. A visible fraction below one pixel is raised to
  // 1 (0.5), but one as tiny as 0.00005 gives 0. Sides without a border stay 0.
  const struct {
    const char* Id;
    Single Top, Bottom, Left;
  } cases[] = {{"a", 0, 1, 0}, {"b", 2, 2, 2}, {"c", 0, 0, 3}};
  for (const auto& c : cases) {
    TStyledHTMLNode& n = E(c.Id);
    n.CalcEdges();
    EXPECT_EQ(n.Box().BorderTop(), c.Top) << c.Id;
    EXPECT_EQ(n.Box().BorderBottom(), c.Bottom) << c.Id;
    EXPECT_EQ(n.Box().BorderLeft(), c.Left) << c.Id;
  }
}

TEST_F(Geometry, FlowAndContainment) {
  Style(
      u"<body id=body><div id=a><span id=s>x</span><div id=f>f</div><div id=p><div id=in>i</div></div>"
      u"<div id=o>o</div><div id=t>t</div></div></body>",
      u"div, body {display: block} #f {float: right} #p {position: fixed} #o {overflow: hidden}"
      u" #t {transform: scale(2)}");
  EXPECT_TRUE(E("f").OutofFlow());
  EXPECT_FALSE(E("a").OutofFlow());
  EXPECT_TRUE(E("s").InFlow());
  EXPECT_TRUE(E("a").IsBlock());
  EXPECT_FALSE(E("s").IsBlockOrInlineBlock());
  EXPECT_TRUE(E("body").IsBlockContainer());  // by its tag
  EXPECT_FALSE(E("a").IsBlockContainer());
  // Floating, hidden overflow and, for absolute boxes, a transform each turn an otherwise plain
  // div into a container; a has none of them.
  EXPECT_TRUE(E("f").IsBlockContainer());
  EXPECT_TRUE(E("o").IsBlockContainer());
  EXPECT_TRUE(E("t").IsAbsoluteContainer());
  EXPECT_FALSE(E("a").IsAbsoluteContainer());
  // Both questions look at ancestors as well: in has no position of its own and answers for the
  // fixed p around it, and fixed counts as absolute too.
  EXPECT_TRUE(E("in").InFixed());
  EXPECT_TRUE(E("in").InAbsolute());
  EXPECT_FALSE(E("a").InFixed());
  EXPECT_EQ(E("s").NearestBlockParent(), &E("a"));
  EXPECT_EQ(E("in").NearestPositionedParent(), &E("p"));
  // With no positioned ancestor the search ends at the document node. The container searches below
  // start above the element itself and pass over plain blocks.
  EXPECT_EQ(E("a").NearestPositionedParent(), &root);
  EXPECT_EQ(E("in").BlockContainer(), &E("p"));
  EXPECT_EQ(E("a").BlockContainer(), &E("body"));
  EXPECT_TRUE(E("a").CanCollapseMargin(0));
  EXPECT_FALSE(E("f").CanCollapseMargin(0));  // floated
  EXPECT_TRUE(E("a").HasMargin(3));
}

TEST_F(Geometry, SizeLimitsAndRelativeSizes) {
  Style(u"<div id=o><table id=t>x</table><div id=m>m</div><p id=h>h</p><span id=s>s</span><div id=ib>i</div></div>",
        u"div {display: block} table {display: table; width: 300px; min-width: 200px}"
        u" #m {max-width: 50%; min-height: 5px; max-height: auto} #h {height: 50%; max-height: 20px}"
        u" #ib {display: inline-block} #o {width: 400px}");
  TStyledHTMLNode& t = E("t");
  EXPECT_EQ(t.MinWidth(), 200);
  // Once the table's width is flagged as fixed, its declared 300px is the least width, above the
  // min-width of 200px.
  t.WritableBox().SizeFlags = sfWidthFixed;
  EXPECT_EQ(t.MinWidth(), 300);
  // 1073741824 is 2 to the power of 30 and stands for no limit. The same value comes back for
  // max-height: auto below.
  EXPECT_EQ(E("m").MaxWidth(), 1073741824);  // the container's width is not known
  E("o").WritableBox().InnerWidth = 400;
  // The percentage needs both the number and the flag saying that it is known; then 50% of 400
  // gives 200.
  E("o").WritableBox().SizeFlags = sfWidthKnown;
  EXPECT_EQ(E("m").MaxWidth(), 200);
  EXPECT_EQ(E("m").MinHeight(), 5);
  EXPECT_EQ(E("m").MaxHeight(), 1073741824);
  EXPECT_EQ(E("h").MaxHeight(), 20);
  EXPECT_TRUE(E("m").RelativeHeight());
  EXPECT_TRUE(E("h").RelativeHeight());  // asks the container, which has no height
  EXPECT_FALSE(E("o").RelativeWidth());
  EXPECT_FALSE(E("m").RelativeWidth());  // auto, in flow: the container's, which is fixed
  EXPECT_TRUE(E("ib").RelativeWidth());  // shrink to fit
  EXPECT_FALSE(root.RelativeWidth());
}

TEST_F(Geometry, SizeFlags) {
  Style(u"<div id=o><div id=a>a</div><div id=r>r</div><span id=s>s</span><div id=e>e</div><div id=m>m</div></div>",
        u"div {display: block} #a {width: 50%} #r {position: running(x)} #e {padding-left: 10%}"
        u" #m {min-width: 10px; max-width: 10px; height: 20px}");
  // The document node is made its own container, and it is calculated first because o reads its
  // container's flags.
  root.SetContainer(&root);
  root.CalcSizeFlags(true);
  TStyledHTMLNode& o = E("o");
  o.CalcSizeFlags(true);
  EXPECT_EQ(o.Box().SizeFlags & (sfWidthFixed | sfWidthKnown), 0u);  // the document node has no style
  // From here on the container's flags are written by hand, so each child result depends on a
  // known starting state.
  o.WritableBox().SizeFlags = sfWidthKnown;
  TStyledHTMLNode& a = E("a");
  a.CalcSizeFlags(true);
  // A percentage width takes over what its container has: known gives known, and fixed as well as
  // known gives both.
  EXPECT_EQ(a.Box().SizeFlags & (sfWidthFixed | sfWidthKnown), Cardinal(sfWidthKnown));
  o.WritableBox().SizeFlags = sfWidthKnown | sfWidthFixed;
  a.CalcSizeFlags(true);
  EXPECT_EQ(a.Box().SizeFlags & (sfWidthFixed | sfWidthKnown), Cardinal(sfWidthFixed | sfWidthKnown));
  E("r").CalcSizeFlags(true);
  const Cardinal widths =
      sfWidthFixed | sfWidthKnown | sfMinWidthFixed | sfMinWidthKnown | sfMaxWidthFixed | sfMaxWidthKnown;
  // The mask includes the minimum and maximum flags to show that they stay clear for this element.
  EXPECT_EQ(E("r").Box().SizeFlags & widths, Cardinal(sfWidthFixed | sfWidthKnown));  // a running element's width
  E("s").CalcSizeFlags(true);
  EXPECT_TRUE(E("s").Box().SizeFlags & sfHeightFixed);
  EXPECT_TRUE(E("s").Box().SizeFlags & sfHEdgesFixed);
  TStyledHTMLNode& e = E("e");
  e.CalcSizeFlags(true);
  // A percentage padding is known through the container's known width but not fixed, even though
  // that width is fixed. With the container's flags cleared it is not known either.
  EXPECT_EQ(e.Box().SizeFlags & (sfHEdgesFixed | sfHEdgesKnown), Cardinal(sfHEdgesKnown));
  o.WritableBox().SizeFlags = 0;
  e.CalcSizeFlags(true);
  EXPECT_EQ(e.Box().SizeFlags & (sfHEdgesFixed | sfHEdgesKnown), 0u);
  TStyledHTMLNode& m = E("m");
  // The container's flags are still 0 here, so the fixed results come from the element's own pixel
  // lengths and from its having no relative edges.
  m.CalcSizeFlags(true);
  EXPECT_TRUE(m.Box().SizeFlags & sfWidthFixed);  // equal min and max widths
  EXPECT_TRUE(m.Box().SizeFlags & sfMaxWidthFixed);
  EXPECT_TRUE(m.Box().SizeFlags & sfHeightFixed);
  EXPECT_TRUE(m.Box().SizeFlags & sfVEdgesFixed);
}

// The edge flags of each axis: fixed lengths, or percentages that are known
// once the container's size is (a zero percentage counts, and so does an auto
// margin beside a percentage).
TEST_F(Geometry, EdgeFlagsByAxis) {
  // The axes are not independent. In the fourth case the automatic top margin stands beside a
  // percentage on the left padding, and that alone takes the fixed flag from the vertical edges.
  // Automatic margins without a percentage, as in the second case, keep it.
  struct {
    const char16_t* Css;
    Cardinal H, V;  // the HEdges and VEdges flags with the container's size known
  } cases[] = {
      {u"display: block", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesFixed | sfVEdgesKnown},
      {u"display: block; margin: 0 auto", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesFixed | sfVEdgesKnown},
      {u"display: block; margin-left: auto; padding-right: 10%", sfHEdgesKnown, sfVEdgesFixed | sfVEdgesKnown},
      {u"display: block; margin-top: auto; padding-left: 10%", sfHEdgesKnown, sfVEdgesKnown},
      {u"display: block; padding-bottom: 5%", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesKnown},
      {u"display: inline; margin-top: 10%", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesKnown},
      {u"display: inline; padding: 0% 1px", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesKnown},
      {u"display: inline; padding: 1px 10%", sfHEdgesKnown, sfVEdgesFixed | sfVEdgesKnown},
      {u"display: inline; margin: 2px", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesFixed | sfVEdgesKnown},
      {u"display: inline; padding: 1em 2rem", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesFixed | sfVEdgesKnown},
      {u"display: inline; padding: 0px 1em 3%", sfHEdgesFixed | sfHEdgesKnown, sfVEdgesKnown},
  };
  // Each case becomes a paragraph with the id x0, x1 and so on, so the whole table is styled in
  // one go and the second loop finds the elements by the same numbering.
  String html = u"<div id=o>", css = u"div {display: block}";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const String id = u"x" + IntToStr(Integer(i));
    html += u"<p id=" + id + u">x</p>";
    css += u" #" + id + u" {" + cases[i].Css + u"}";
  }
  Style(html + u"</div>", css);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    TStyledHTMLNode& x = E(("x" + std::to_string(i)).c_str());
    // Set anew in each round, because the round before ended by clearing it.
    E("o").WritableBox().SizeFlags = sfWidthKnown | sfHeightKnown;
    x.CalcSizeFlags(true);
    const Cardinal f = x.Box().SizeFlags;
    EXPECT_EQ(f & (sfHEdgesFixed | sfHEdgesKnown), c.H) << ToUTF8(c.Css);
    EXPECT_EQ(f & (sfVEdgesFixed | sfVEdgesKnown), c.V) << ToUTF8(c.Css);
    // Percentages of a container of unknown size are not known.
    E("o").WritableBox().SizeFlags = 0;
    x.CalcSizeFlags(true);
    // Fixed edges stay known without the container, while those that were merely known lose the
    // flag. For the third case H goes from known to 0 and V keeps its flag.
    EXPECT_EQ(x.Box().SizeFlags & sfHEdgesKnown, c.H & sfHEdgesFixed ? Cardinal(sfHEdgesKnown) : 0u) << ToUTF8(c.Css);
    EXPECT_EQ(x.Box().SizeFlags & sfVEdgesKnown, c.V & sfVEdgesFixed ? Cardinal(sfVEdgesKnown) : 0u) << ToUTF8(c.Css);
  }
}

// ---- Float map ----------------------------------------------------------------------------

std::string Bands(const TBlockSide& S) {
  // Writes each band as [top,bottom)width with a space after it, in the order held, so a
  // comparison also checks sorting. The casts drop fractions.
  std::string r;
  for (const TBlockSideRec& b : S.Bands)
    r += "[" + std::to_string(int(b.Top)) + "," + std::to_string(int(b.Bottom)) + ")" + std::to_string(int(b.Width)) +
         " ";
  return r;
}

TEST(FloatMap, AddBandSplitsAndMerges) {
  // A later band takes over the stretch it covers, even if it is narrower: [0,100)40 and then
  // [10,20)5 leaves 40, 5, 40. With exactly the same range the wider one stays, as the first case
  // shows. In the third case the last band cuts the first at 10, swallows [60,70) and trims the
  // other to start at 100. Tops below zero are cut to 0.
  struct {
    std::vector<std::array<Single, 3>> Adds;
    const char* Bands;
  } cases[] = {
      {{{10, 20, 50}, {10, 20, 30}}, "[10,20)50 "},
      {{{0, 100, 40}, {50, 150, 60}}, "[0,50)40 [50,150)60 "},
      {{{0, 50, 40}, {60, 70, 40}, {80, 120, 40}, {10, 100, 90}}, "[0,10)40 [10,100)90 [100,120)40 "},
      {{{-5, 10, 3}}, "[0,10)3 "},
      {{{0, 100, 40}, {10, 20, 5}}, "[0,10)40 [10,20)5 [20,100)40 "},
      {{{50, 60, 1}, {0, 10, 2}, {20, 30, 3}}, "[0,10)2 [20,30)3 [50,60)1 "},
      {{{0, 10, 0}, {20, 10, 5}, {5, 5, 5}}, ""},  // empty bands are ignored
      {{{20, 40, 1}, {10, 30, 2}}, "[10,30)2 [30,40)1 "},
  };
  for (const auto& c : cases) {
    TBlockSide s;
    for (const auto& a : c.Adds) s.AddBand(a[0], a[1], a[2], nullptr);
    EXPECT_EQ(Bands(s), c.Bands);
  }
  TBlockSide s;
  // A query touching a band by a single pixel does not meet it: 19 to 20 still has pixel 20 of the
  // band below it, 20 to 21 has not.
  s.AddBand(0, 21, 7, nullptr);
  EXPECT_EQ(s.WidthAt(19, 20), 7);
  EXPECT_EQ(s.WidthAt(20, 21), 0);  // only the band's last pixel
  EXPECT_EQ(s.WidthAt(-10, -9), 0);
  Single w, b;
  s.AddBand(30, 40, 7, nullptr);
  s.GetMaxWidth(w, b);
  EXPECT_EQ(b, 40);  // the last of equally wide bands
  TBlockSide inherited;
  s.AddBand(50, 60, 3, nullptr);
  // The arguments are taken off width and position: [30,40)7 becomes [5,15)2. [0,21) ends above
  // 25, and the width of 3 is less than 5, so both are dropped.
  inherited.InheritFrom(s, 5, 25);
  EXPECT_EQ(Bands(inherited), "[5,15)2 ");  // too narrow or ending above DY dropped
}

class FloatMaps : public StyledFixture {};

TEST_F(FloatMaps, FloatsPassUpToTheFirstBlockContainer) {
  Style(u"<div id=outer><div id=mid><div id=l>l</div><div id=r>r</div></div></div>",
        u"div {display: block} #outer {overflow: hidden} #l {float: left} #r {float: right; position: relative;"
        u" left: 5px; top: 10%}");
  TStyledHTMLNode& outer = E("outer");
  TStyledHTMLNode& mid = E("mid");
  outer.WritableBox().InnerWidth = 500;
  outer.WritableBox().InnerHeight = 1000;
  mid.WritableBox().OuterRect = {10, 20, 490, 300};
  mid.WritableBox().SetMarginLeft(10);
  // CalcRects must run before the floats are added, since their offsets in mid and in outer come
  // from mid's rectangles. Its content starts at 10 + 10 = 20 across and 20 down in outer, and its
  // right edge lies 10 inside the 500.
  mid.CalcRects();
  E("l").WritableBox().OuterRect = {0, 0, 100, 50};
  E("r").WritableBox().OuterRect = {380, 0, 460, 40};
  TBlockFloats* m = mid.GetFloatMap();
  // Adding to mid's map also enters the float in outer's, where hidden overflow stops it from
  // going further up. The left band [0,50)100 becomes [20,70)120 there, and the right one grows
  // from 95 to 105.
  m->AddFloat(&E("l"), false);
  m->AddFloat(&E("r"), true);
  EXPECT_EQ(Bands(*m->Left), "[0,50)100 ");
  // moved by left 5px and top 10% of its container's 280
  EXPECT_EQ(Bands(*m->Right), "[28,68)95 ");
  ASSERT_TRUE(outer.HasFloatMap());
  EXPECT_EQ(Bands(*outer.GetFloatMap()->Left), "[20,70)120 ");
  EXPECT_EQ(Bands(*outer.GetFloatMap()->Right), "[48,88)105 ");
  EXPECT_EQ(outer.GetLeft(30, 40), 120);
  EXPECT_EQ(mid.GetRightClearTop(nullptr), 68);
  EXPECT_FALSE(E("l").HasFloatMap());
  EXPECT_EQ(E("l").GetLeft(0, 10), 0);  // asking does not make a map
  EXPECT_FALSE(E("l").HasFloatMap());

  // A block without a float context of its own takes over its container's floats.
  TStyledHTMLNode& inner = E("l");
  // Dropping the held declarations takes away float: left, which would otherwise make the element
  // a block container with floats of its own.
  inner.BaseStyle()->FProps.clear();
  inner.SetContainer(&mid);
  inner.WritableBox().OuterRect = {10, 5, 200, 100};
  inner.CalcRects();
  inner.GetFloatMap()->InheritFloats();
  // The container's [0,50)100 moves up by 5 and loses 10 of its width, giving [-5,45)90, and the
  // part above the block is cut off.
  EXPECT_EQ(Bands(*inner.GetFloatMap()->Left), "[0,45)90 ");
}

TEST_F(FloatMaps, FindTopAndAvailableWidth) {
  Style(u"<div id=b>b</div>", u"div {display: block}");
  TStyledHTMLNode& b = E("b");
  b.WritableBox().InnerWidth = 300;
  TBlockFloats* m = b.GetFloatMap();
  Single lw, rw;
  EXPECT_EQ(m->FindTop(50, 7, 10, nullptr, lw, rw, false, false), 7);  // no floats
  m->Left->AddBand(0, 100, 100, nullptr);
  m->Right->AddBand(0, 50, 150, nullptr);
  // Between 10 and 20 both floats are present: 300 - 100 - 150 = 50. The widths taken by each side
  // come back in lw and rw.
  EXPECT_EQ(m->AvailableWidth(10, 10, lw, rw), 50);
  EXPECT_EQ(lw, 100);
  EXPECT_EQ(m->AvailableWidth(100, 10, lw, rw), 300);  // below every float
  EXPECT_EQ(lw, 0);
  EXPECT_EQ(m->FindTop(40, 0, 10, nullptr, lw, rw, false, false), 0);     // fits beside both
  EXPECT_EQ(m->FindTop(40, 0, 10, nullptr, lw, rw, true, false), 100);    // clear left, though it fits
  // No place is ever wide enough for 400 in a block of 300, so the answer is the first top below
  // every float.
  EXPECT_EQ(m->FindTop(400, 0, 10, nullptr, lw, rw, false, false), 100);  // wider than the block
  // waits for the right float to end, less the pixel a touching band is allowed
  EXPECT_EQ(m->FindTop(100, 0, 10, nullptr, lw, rw, false, false), 49);
  // No room at all for 3000 pixels.
  m->Left->AddBand(0, 10000, 200, nullptr);
  m->Right->AddBand(0, 10000, 200, nullptr);
  // The sides now take 400 of 300, so nothing fits down to 10000. The search moves down in steps
  // and gives up just past 3000 instead of going on to the end of the bands.
  EXPECT_EQ(m->FindTop(10, 0, 10, nullptr, lw, rw, false, false), 3001);
  // A top where adding one pixel changes nothing still ends.
  EXPECT_EQ(m->FindTop(10, 1e30f, 10, nullptr, lw, rw, false, false), 1e30f);
}

}  // namespace

namespace {

// Random band, query and placement sequences against a per-pixel model of the
// same rules (tools/golden/css_floatmap.py).
TEST(FloatMap, AgreesWithAPerPixelModel) {
  // The path is relative, so the test has to be run from the directory that holds tests.
  std::ifstream in("tests/fixtures/css/floatmap.txt");
  ASSERT_TRUE(in) << "tests/fixtures/css/floatmap.txt";
  TStyledHTMLNode owner, a, b, c;
  owner.WritableBox().InnerWidth = 400;
  // Names other than a and b all give c, so this never yields a null element.
  auto elem = [&](const std::string& e) { return e == "a" ? &a : e == "b" ? &b : &c; };
  // Stays null until the first seq line, so a file must start with one. Each further seq begins
  // again with an empty map.
  std::unique_ptr<TBlockFloats> m;
  std::string line;
  int checked = 0, lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::string op, arrow;
    ls >> op;
    if (op == "seq") {
      m = std::make_unique<TBlockFloats>(&owner);
    } else if (op == "L" || op == "R") {
      Single t, bt, w;
      std::string e;
      ls >> t >> bt >> w >> e;
      (op == "L" ? *m->Left : *m->Right).AddBand(t, bt, w, elem(e));
    } else if (op == "W") {
      std::string side;
      Single y1, y2, want;
      // The arrow between question and expected answer is read only to step over it.
      ls >> side >> y1 >> y2 >> arrow >> want;
      EXPECT_EQ((side == "L" ? *m->Left : *m->Right).WidthAt(y1, y2), want) << "line " << lineNo;
      ++checked;
    } else if (op == "A") {
      Single t, h, want, wl, wr, lw, rw;
      ls >> t >> h >> arrow >> want >> wl >> wr;
      EXPECT_EQ(m->AvailableWidth(t, h, lw, rw), want) << "line " << lineNo;
      EXPECT_EQ(lw, wl) << "line " << lineNo;
      EXPECT_EQ(rw, wr) << "line " << lineNo;
      ++checked;
    } else if (op == "F") {
      Single box, t, h, want, wl, wr, lw, rw;
      std::string e;
      // The two clear flags are read as numbers and turn into bool in the call.
      int cl, cr;
      ls >> box >> t >> h >> e >> cl >> cr >> arrow >> want >> wl >> wr;
      EXPECT_EQ(m->FindTop(box, t, h, elem(e), lw, rw, cl, cr), want) << "line " << lineNo;
      EXPECT_EQ(lw, wl) << "line " << lineNo;
      EXPECT_EQ(rw, wr) << "line " << lineNo;
      ++checked;
    } else if (op == "B") {
      std::string side, want;
      ls >> side >> arrow;
      // The rest of the line is taken whole because a side without bands has an empty expectation.
      // The space after the arrow is removed before comparing.
      std::getline(ls, want);
      if (!want.empty() && want[0] == ' ') want.erase(0, 1);
      std::string got;
      for (const TBlockSideRec& r : (side == "L" ? *m->Left : *m->Right).Bands)
        got += (got.empty() ? "" : ";") + std::to_string(int(r.Top)) + "," + std::to_string(int(r.Bottom)) + "," +
               std::to_string(int(r.Width));
      EXPECT_EQ(got, want) << "line " << lineNo;
      ++checked;
    }
  }
  // Unknown or missing lines are passed over without a failure, so this count keeps an emptied or
  // misread file from passing.
  EXPECT_GT(checked, 600);
}

}  // namespace
