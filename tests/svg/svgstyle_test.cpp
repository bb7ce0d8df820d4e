/*
 * Tests how SVG presentation properties travel from declarations and attributes into the computed
 * style of an element. The first test checks the property table that InitializeSVG fills. The
 * later ones load small documents, let the style pass run and read the fields back through S, some
 * of them held in the block that SVGExtras returns. Between them they cover decoding, inheritance,
 * the reset of a removed declaration and the survival of lengths given as attributes.
 */
#include "css/cssproperties.h"
#include "svg_test_util.h"

namespace {

using SvgStyle = SvgTest;

// E must not be null. The result is null when the base style is of another class, so the
// table-driven test asserts it before handing it to a check.
TSVGElementStyle* S(TElement* E) { return dynamic_cast<TSVGElementStyle*>(E->BaseStyle()); }

TEST_F(SvgStyle, PropertiesJoinTheTable) {
  // In the order of their ids, in one run but for break-after after stop-color.
  const char16_t* const names[] = {u"clip-path", u"dominant-baseline", u"fill", u"fill-opacity", u"fill-rule",
                                   u"stroke", u"stroke-width", u"stroke-opacity", u"stop-color", u"stop-opacity",
                                   u"stroke-dasharray", u"stroke-dashoffset", u"stroke-linejoin",
                                   u"stroke-linecap", u"shape-rendering", u"text-anchor"};
  Integer id = cspClipPath;
  for (const char16_t* n : names) {
    TCSSPropRec* p = LookupPropRec(n);
    ASSERT_TRUE(p) << ToUTF8(n);
    // After stop-color the counter stands on cspBreakAfter, which is not in the list; stepping
    // over it makes stop-opacity the next id expected.
    if (id == cspBreakAfter) ++id;
    // The counter advances even on a mismatch, so one misplaced id does not shift the expectation
    // for the names after it.
    EXPECT_EQ(p->Prop, id++) << ToUTF8(n);
    // A false flag does not mean that children go without the value: fill, stroke and text-anchor
    // are false here, yet the tests below expect children to receive them.
    EXPECT_EQ(p->Inherited, p->Prop == cspFillOpacity || p->Prop == cspStrokeOpacity) << ToUTF8(n);
  }
  EXPECT_EQ(LookupPropRec(u"stop-opacity")->DefaultValue, 1);
  // Start-up twice changes nothing.
  InitializeSVG();
  EXPECT_EQ(LookupPropRec(u"fill")->Prop, cspFill);
}

// Each declaration on a path and the field it leaves.
TEST_F(SvgStyle, DeclarationsDecodeIntoFields) {
  struct Row {
    const char16_t* Css;
    // Takes the element besides its style because clip-path ends up in a field of the element, not
    // of the style.
    std::function<bool(TSVGElementStyle*, TSVGBaseElement*)> Check;
  };
  // Colours are held as 0xAARRGGBB, so #05FFFF80 becomes 0x8005FFFF. Unset fill (0), none
  // (0x1FFFFFFF) and transparent (0x00FFFFFF) are three different values. Keywords of fill-rule,
  // stroke-linejoin and shape-rendering match only in their exact case and otherwise leave the
  // default, while dominant-baseline accepts Central. An opacity of 7 is clamped to 1. A fill url
  // keeps its #, a clip-path id loses it.
  const Row rows[] = {
      {u"", [](auto* s, auto*) { return s->Fill == 0 && s->Stroke == clSVGNone && s->SVGExtras().StopOpacity == 1; }},
      {u"fill: red", [](auto* s, auto*) { return s->Fill == 0xFFFF0000; }},
      {u"fill: none", [](auto* s, auto*) { return s->Fill == 0x1FFFFFFF; }},
      {u"fill: transparent", [](auto* s, auto*) { return s->Fill == 0x00FFFFFF; }},
      // Eight hexadecimal digits carry the alpha last, as everywhere in CSS.
      {u"fill: #05FFFF80", [](auto* s, auto*) { return s->Fill == 0x8005FFFF; }},
      {u"fill: url(#g1)", [](auto* s, auto*) { return s->SVGExtras().FillUrl == u"#g1" && s->Fill == 0; }},
      {u"stroke: blue", [](auto* s, auto*) { return s->Stroke == 0xFF0000FF; }},
      {u"stop-color: lime", [](auto* s, auto*) { return s->SVGExtras().StopColor == 0xFF00FF00; }},
      {u"stop-opacity: .25", [](auto* s, auto*) { return s->SVGExtras().StopOpacity == 0.25f; }},
      {u"fill-rule: evenodd", [](auto* s, auto*) { return s->FillRule == frEvenOdd; }},
      {u"fill-rule: EvenOdd", [](auto* s, auto*) { return s->FillRule == frNonZero; }},
      {u"stroke-linejoin: round", [](auto* s, auto*) { return s->StrokeLineJoin == ljRound; }},
      {u"stroke-linejoin: bevel", [](auto* s, auto*) { return s->StrokeLineJoin == ljBevel; }},
      {u"stroke-linejoin: ROUND", [](auto* s, auto*) { return s->StrokeLineJoin == ljMiter; }},
      {u"stroke-linecap: square", [](auto* s, auto*) { return s->StrokeLineCap == lcSquare; }},
      {u"stroke-linecap: round", [](auto* s, auto*) { return s->StrokeLineCap == lcRound; }},
      {u"shape-rendering: crispEdges", [](auto* s, auto*) { return s->ShapeRendering == srCrispEdges; }},
      {u"shape-rendering: crispedges", [](auto* s, auto*) { return s->ShapeRendering == srDefault; }},
      {u"dominant-baseline: Central", [](auto* s, auto*) { return s->DominantBaseline == dbCentral; }},
      {u"dominant-baseline: middle", [](auto* s, auto*) { return s->DominantBaseline == dbMiddle; }},
      {u"text-anchor: middle", [](auto* s, auto*) { return s->TextAnchor == taMiddle; }},
      {u"text-anchor: end", [](auto* s, auto*) { return s->TextAnchor == taEnd; }},
      {u"stroke-dasharray: 5, 3 1",
       [](auto* s, auto*) { return s->SVGExtras().StrokeDashArray == TSingleArray{5, 3, 1}; }},
      {u"stroke-dashoffset: 2em", [](auto* s, auto*) { return s->SVGExtras().StrokeDashOffset.FMUnit == muEM; }},
      {u"clip-path: url(#c1)", [](auto*, auto* e) { return e->FClipPathId == u"c1"; }},
      {u"fill-opacity: .5; stroke-opacity: .25",
       [](auto* s, auto*) { return s->FillOpacity() == 0.5f && s->StrokeOpacity() == 0.25f; }},
      {u"fill-opacity: 7", [](auto* s, auto*) { return s->FillOpacity() == 1; }},
      {u"stroke-width: 10%", [](auto* s, auto*) { return s->StrokeWidth().FMUnit == muPercent; }},
  };
  for (const Row& r : rows) {
    NewDocument();
    // The declaration goes inside a double-quoted attribute, so a row's text must not contain a
    // double quote.
    Load(u"<svg><path id=p style=\"" + String(r.Css) + u"\"/></svg>");
    auto* p = As<TSVGBaseElement>("p");
    ASSERT_TRUE(p && S(p));
    EXPECT_TRUE(r.Check(S(p), p)) << ToUTF8(r.Css);
    // Shapes never zoom nor wrap.
    EXPECT_EQ(S(p)->Zoom, 1);
    EXPECT_EQ(S(p)->WhiteSpace, wsNowrap);
  }
}

TEST_F(SvgStyle, WhatChildrenInherit) {
  Load(u"<svg><g id=g fill=red stroke=blue stroke-linejoin=round stroke-linecap=square stroke-width=4 "
       u"stop-opacity=0.5 fill-rule=evenodd><path id=p /><stop id=s /></g>"
       u"<g id=u style=\"fill: url(#x); stroke-dasharray: 4 2\"><path id=q /></g></svg>");
  TSVGElementStyle* p = S(E("p"));
  EXPECT_EQ(p->Fill, 0xFFFF0000u);
  EXPECT_EQ(p->Stroke, 0xFF0000FFu);
  EXPECT_EQ(p->FillRule, frEvenOdd);
  EXPECT_EQ(p->StrokeLineJoin, ljRound);
  EXPECT_EQ(p->StrokeLineCap, lcSquare);
  EXPECT_EQ(p->StrokeWidth().GetPx(), 4);
  // The group's 0.5 stays with the group: the stop inside it starts from 1 again.
  EXPECT_EQ(S(E("s"))->SVGExtras().StopOpacity, 1);
  TSVGElementStyle* q = S(E("q"));
  EXPECT_EQ(q->SVGExtras().FillUrl, u"#x");  // a gradient fill reaches the shapes as a colour does
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(q->SVGExtras().StrokeDashArray, (TSingleArray{4, 2}));
  // Styles that set none of the rare fields keep no block of them.
  EXPECT_EQ(&p->SVGExtras(), &S(E("s"))->SVGExtras());
}

// A declaration that goes away stops applying: the fill url, stop colour, join
// and cap start over at every style pass.
TEST_F(SvgStyle, RemovedDeclarationsStopApplying) {
  Load(u"<svg><path id=p class=on /></svg>",
       u".on {fill: url(#g); stop-color: red; stroke-linejoin: round; stroke-linecap: round; text-anchor: end}");
  TElement* p = E("p");
  EXPECT_EQ(S(p)->SVGExtras().FillUrl, u"#g");
  p->RemoveClass(u"on");
  // The checks below need a style pass made without the class; S(p) is called afresh for each
  // rather than kept from before the pass.
  Doc->RecalcStyles();
  EXPECT_TRUE(S(p)->SVGExtras().FillUrl.empty());
  EXPECT_EQ(S(p)->SVGExtras().StopColor, 0u);
  EXPECT_EQ(S(p)->StrokeLineJoin, ljMiter);
  EXPECT_EQ(S(p)->StrokeLineCap, lcFlat);
  EXPECT_EQ(S(p)->TextAnchor, taStart);
}

// text-anchor is inherited; start on a child undoes the parent's end.
TEST_F(SvgStyle, StartAnchorUndoesAnInheritedOne) {
  // start is also the value of a text with no anchor set, so a declared start must be told apart
  // from an absent one, or b and c would take end as a does.
  Load(u"<svg><g id=g text-anchor=end><text id=a>x</text><text id=b text-anchor=start>y</text>"
       u"<text id=c style='text-anchor: start'>z</text></g></svg>");
  EXPECT_EQ(S(E("a"))->TextAnchor, taEnd);
  EXPECT_EQ(S(E("b"))->TextAnchor, taStart);
  EXPECT_EQ(S(E("c"))->TextAnchor, taStart);
}

// Offsets, dx and dy come from attributes straight into the style and survive
// restyling.
TEST_F(SvgStyle, AttributeLengthsSurviveRestyles) {
  Load(u"<svg><stop id=s offset=40% /><path id=t dx=3 dy=2em /></svg>");
  // A second pass, on top of the one at loading, shows that these lengths are not cleared as the
  // fields in RemovedDeclarationsStopApplying are.
  Doc->RecalcStyles();
  // The number is kept as written beside its unit: 40% is 40 with muPercent, not 0.4.
  EXPECT_EQ(S(E("s"))->SVGExtras().StopOffset.FValue, 40);
  EXPECT_EQ(S(E("s"))->SVGExtras().StopOffset.FMUnit, muPercent);
  EXPECT_EQ(S(E("t"))->SVGExtras().DX.FValue, 3);
  EXPECT_EQ(S(E("t"))->SVGExtras().DY.FMUnit, muEM);
}

}  // namespace
