// Box painting on the logging test canvas: boxes, flows and lines are set by
// hand, and the calls each painter makes are compared with the expected log.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "draw/canvas.h"
#include "logcanvas.h"
#include "render_test_util.h"

namespace {

class Paint : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    TLogCanvas::Flags = {hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing};
  }
  void TearDown() override {
    if (Doc && Canvas && Doc->Surface.get() == Canvas.get()) static_cast<void>(Doc->Surface.release());
    RenderTest::TearDown();
  }
  static void Box(TElement* X, Single L, Single T, Single R, Single B) {
    X->WritableBox().OuterRect = {L, T, R, B};
    X->CalcRects();
  }
  // Each element's children become the blocks of its own flow, in order.
  static void Chain(TElement* E) {
    TFlow* f = nullptr;
    THtLineBlock* last = nullptr;
    for (THtNode* n : E->Children()) {
      auto* c = dynamic_cast<TElement*>(n);
      if (!c) continue;
      Chain(c);
      if (!f) {
        E->EnsureSelfFlow();
        f = E->SelfFlow();
        f->ContentRect = {-100000, -100000, 100000, 100000};
      }
      THtLineBlock* b = c->LineBlocks().Count() ? c->LineBlocks().GetBlock(0) : c->WritableLineBlocks().CreateBlock(c);
      if (last)
        last->NextBlock = b, b->PreviousBlock = last;
      else
        f->FirstBlock = b;
      last = b;
      f->LastBlock = b;
    }
  }
  // A 300 x 200 page; html and body take it whole.
  void Page(const String& Html, const String& Css) {
    // The surface is the test's canvas, not the document's.
    if (Doc && Canvas && Doc->Surface.get() == Canvas.get()) static_cast<void>(Doc->Surface.release());
    Doc = std::make_unique<TRecordingDocument>();
    Load(u"<body id=body>" + Html + u"</body>", u"html,body{margin:0;padding:0;border:0}" + Css);
    Box(Doc.get(), 0, 0, 300, 200);
    Box(E("body")->GetParent(), 0, 0, 300, 200);
    Box(E("body"), 0, 0, 300, 200);
    Canvas = std::make_unique<TLogCanvas>(300, 200);
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, 300, 200});
    Canvas->BeginScene(scene);
    Doc->Surface.reset(Canvas.get());
  }
  // Paints the whole tree and answers the calls made.
  std::vector<std::string> Draw() {
    Chain(Doc.get());
    Canvas->Calls.clear();
    Doc->Draw(nullptr, THtDrawInfo{});
    EXPECT_EQ(Canvas->Depth(), 0) << "saved states left";
    return Canvas->Calls;
  }
  // The calls of one painter on one element.
  std::vector<std::string> Calls(void (TElement::*Painter)(const THtDrawInfo&), const char* Id) {
    Walk(Doc.get(), [](TElement* e) { e->GetStyle() ? e->GetStyle()->CalculatedOpacity = 1 : 0; });
    Canvas->Calls.clear();
    (E(Id)->*Painter)(THtDrawInfo{});
    EXPECT_EQ(Canvas->Depth(), 0);
    return Canvas->Calls;
  }
  std::unique_ptr<TLogCanvas> Canvas;
};

using Lines = std::vector<std::string>;

TEST_F(Paint, UniformBorders) {
  struct Case {
    const char* Css;
    Lines Log;
  } cases[] = {
      {"border:1px solid #ff0000", {"Smooth off", "DrawRectangle FFFF0000 w1 10,20,100,50", "Smooth on"}},
      // A solid rounded border is the ring between its outer and inner curves.
      {"border:2px solid blue;border-radius:8px", {"Smooth on", "Smooth on", "FillPath FF0000FF 10,20,100,50", "Smooth on"}},
      {"border:1px dotted blue;border-radius:60px", {"Smooth on", "DrawEllipse FF0000FF w1 style2 10,20,100,50", "Smooth on"}},
      // Elliptical corners keep both radii; they shrink only where corners meet.
      {"border:2px dashed blue;border-radius:40px/20px", {"Smooth on", "RoundRect FF0000FF w2 style1 10,20,100,50 r40,20", "Smooth on"}},
      {"border:2px dashed blue;border-radius:40px/40px", {"Smooth on", "RoundRect FF0000FF w2 style1 10,20,100,50 r25,25", "Smooth on"}},
      {"border:1px dashed black", {"Smooth off", "DrawRectangle FF000000 w1 style1 10,20,100,50", "Smooth on"}},
      // Nothing for a transparent colour or no width.
      {"border:3px solid transparent", {}},
      {"border:0 solid red", {}},
  };
  for (const Case& c : cases) {
    Page(u"<div id=x></div>", u"#x{" + UTF8ToString(c.Css) + u"}");
    Box(E("x"), 10, 20, 110, 70);
    EXPECT_EQ(Calls(&TElement::DrawBorder, "x"), c.Log) << c.Css;
  }
}

TEST_F(Paint, MixedSidesMitreOrCentre) {
  Page(u"<div id=m></div><div id=t></div>",
       u"#m{border-top:5px solid red;border-left:5px solid blue}"
       u"#t{border-top:1px solid red;border-left:5px solid blue}");
  Box(E("m"), 0, 0, 100, 50);
  Box(E("t"), 0, 0, 100, 50);
  // Two mitred quadrilaterals meeting on the diagonal.
  EXPECT_EQ(Calls(&TElement::DrawBorder, "m"),
            (Lines{"Smooth off", "Smooth on", "FillPath FFFF0000 0,-0.5,100,5.5", "Smooth on",
                   "FillPath FF0000FF 0,-0.5,5,51", "Smooth on"}));
  // A 1 px top beside a 5 px left is a centred line from the left border's middle.
  EXPECT_EQ(Calls(&TElement::DrawBorder, "t"),
            (Lines{"Smooth off", "Smooth off", "DrawLine FFFF0000 w1 2.5,0.5,100,0.5", "Smooth on",
                   "FillPath FF0000FF 0,-0.5,5,51", "Smooth on"}));
}

TEST_F(Paint, BackgroundsColourRadiiGradients) {
  struct Case {
    const char* Css;
    Lines Log;
  } cases[] = {
      {"background:#00ff00", {"Smooth off", "FillRectangle FF00FF00 10,20,100,50", "Smooth on", "Smooth on"}},
      {"background:#00ff00;border-radius:10px", {"Smooth on", "FillRoundRect FF00FF00 10,20,100,50 r10,10", "Smooth on"}},
      {"background:#00ff00;border-radius:40px/20px", {"Smooth on", "FillRoundRect FF00FF00 10,20,100,50 r40,20", "Smooth on"}},
      {"background:#00ff00;border-radius:10px 0 0 0", {"Smooth on", "FillPath FF00FF00 10,20,100,50", "Smooth on"}},
      // A stop at 100% ends exactly at the bottom; px stops measure the height.
      {"background:linear-gradient(to bottom, red, blue 10px, #0f0 100%)",
       {"SaveState", "IntersectClip path", "FillRectangle 00000000 FFFF0000@0 FF0000FF@0.2 FF00FF00@1 10,20,100,50",
        "RestoreState", "Smooth on"}},
      // background-size makes a 50 x 20 tile at the top left, repeated unless
      // background-repeat says no.
      {"background:linear-gradient(to right, red, blue) no-repeat;background-size:50px 20px",
       {"SaveState", "IntersectClip path", "FillRectangle 00000000 FFFF0000@0 FF0000FF@1 10,20,50,20", "RestoreState",
        "Smooth on"}},
      {"background:linear-gradient(to right, red, blue) repeat-y;background-size:50px 30px",
       {"SaveState", "IntersectClip path", "Smooth off", "FillRectangle 00000000 FFFF0000@0 FF0000FF@1 10,20,50,30",
        "FillRectangle 00000000 FFFF0000@0 FF0000FF@1 10,50,50,30", "RestoreState", "Smooth on"}},
      {"background:radial-gradient(circle, red, blue)",
       {"SaveState", "IntersectClip path", "FillRectangle 00000000 FFFF0000@0 FF0000FF@1 10,20,100,50", "RestoreState",
        "Smooth on"}},
      // background-clip: the colour stays inside the padding box.
      {"background:#00ff00 padding-box;border:5px solid transparent",
       {"Smooth off", "FillRectangle FF00FF00 15,25,90,40", "Smooth on", "Smooth on"}},
  };
  for (const Case& c : cases) {
    Page(u"<div id=x></div>", u"#x{" + UTF8ToString(c.Css) + u"}");
    Box(E("x"), 10, 20, 110, 70);
    EXPECT_EQ(Calls(&TElement::FillBackground, "x"), c.Log) << c.Css;
  }
}

TEST_F(Paint, BodyBackgroundCoversTheWindow) {
  Page(u"", u"body{background:#123456}");
  Box(E("body"), 0, 0, 300, 40);  // shorter than the window
  Box(Doc.get(), 0, 0, 300, 40);
  const Lines log = Calls(&TElement::FillBackground, "body");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[1], "FillRectangle FF123456 0,0,300,200");
}

TEST_F(Paint, ShadowsOrderAndOpacity) {
  Page(u"<div id=o></div><div id=i></div><div id=thin></div><div id=r></div>",
       u"#o{box-shadow:2px 2px 4px rgba(0,0,0,0.5);opacity:0.5;background:white}"
       u"#i{box-shadow:inset 1px 1px 3px red;background:white}"
       u"#thin{box-shadow:2px 2px 4px black}"
       u"#r{box-shadow:2px 2px 4px black;border-radius:4px 8px 0 0}");
  Box(E("o"), 0, 0, 100, 50);
  Box(E("i"), 0, 50, 100, 100);
  Box(E("thin"), 0, 100, 100, 101);
  Box(E("r"), 0, 110, 100, 160);
  const Lines log = Draw();
  const Lines shadows = Canvas->Only("DrawShadow");
  ASSERT_EQ(shadows.size(), 3u) << "a 1 px high box casts none";
  EXPECT_EQ(shadows[0], "DrawShadow 0,0,100,50 off2,2 blur4 80000000 op128 r0 one");
  EXPECT_EQ(shadows[1], "DrawShadow 0,50,100,50 off1,1 blur3 FFFF0000 op255 inset r0 one bg");
  EXPECT_EQ(shadows[2], "DrawShadow path 0,110,100,50 off2,2 blur4 FF000000 op255 r8");
  // The outer shadow lies under the background, the inset one over it.
  auto at = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
  EXPECT_LT(at(shadows[0]), at("FillRectangle 80FFFFFF 0,0,100,50"));
  EXPECT_GT(at(shadows[1]), at("FillRectangle FFFFFFFF 0,50,100,50"));
}

// An inset shadow's spread covers a band inside the padding box in its colour;
// the offset shadow falls inside the band; a spread past the middle fills all.
TEST_F(Paint, InsetShadowSpread) {
  Page(u"<div id=s></div><div id=b></div><div id=f></div>",
       u"#s{box-shadow:inset 0 0 0 6px red}#b{box-shadow:inset 2px 2px 3px 6px blue}"
       u"#f{box-shadow:inset 0 0 0 40px green}");
  Box(E("s"), 0, 0, 100, 50);
  Box(E("b"), 0, 50, 100, 100);
  Box(E("f"), 0, 100, 100, 150);
  Draw();
  const Lines fills = Canvas->Only("FillPath");
  ASSERT_EQ(fills.size(), 3u) << ::testing::PrintToString(Canvas->Calls);
  const char* colours[] = {"FFFF0000", "FF0000FF", "FF008000"};
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(fills[i].find(colours[i]), std::string::npos) << fills[i];
  const Lines shadows = Canvas->Only("DrawShadow");
  ASSERT_EQ(shadows.size(), 2u) << "the filled box casts nothing more";
  EXPECT_EQ(shadows[1], "DrawShadow 6,56,88,38 off2,2 blur3 FF0000FF op255 inset r0 one");
}

TEST_F(Paint, OverflowClipsAndCollapsedBoxes) {
  Page(u"<div id=h><div id=a></div></div><div id=x><div id=b></div></div><div id=z><div id=c></div></div>",
       u"#h{overflow:hidden;border:1px solid red} #x{overflow-x:hidden;padding:2px} #z{overflow:hidden;"
       u"border:1px solid red} #a,#b,#c{background:blue}");
  Box(E("h"), 0, 0, 100, 50);
  Box(E("a"), 0, 0, 200, 200);
  Box(E("x"), 0, 50, 100, 100);
  Box(E("b"), 0, 0, 200, 200);
  Box(E("z"), 0, 100, 100, 100);  // no height: paints nothing, border included
  Box(E("c"), 0, 0, 200, 200);
  Draw();
  const Lines clips = Canvas->Only("IntersectClip");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0], "IntersectClip 1,1,98,48");
  EXPECT_EQ(clips[1], "IntersectClip 0,50,100,50");  // overflow-y visible beside hidden is auto: both axes
  EXPECT_EQ(Canvas->Only("DrawRectangle").size(), 1u);
  EXPECT_EQ(Canvas->Only("FillRectangle FF0000FF").size(), 2u);
}

TEST_F(Paint, Outlines) {
  struct Case {
    const char* Css;
    std::string Line;
  } cases[] = {
      {"outline:2px solid red;outline-offset:3px", "DrawRectangle FFFF0000 w2 7,17,106,56"},
      {"outline:2px dotted red;border-radius:6px", "RoundRect FFFF0000 w2 style2 10,20,100,50 r6,6"},
      {"outline:2px solid red;border-top-right-radius:6px", "DrawRectangle FFFF0000 w2 10,20,100,50"},
  };
  for (const Case& c : cases) {
    Page(u"<div id=x></div>", u"#x{" + UTF8ToString(c.Css) + u"}");
    Box(E("x"), 10, 20, 110, 70);
    EXPECT_EQ(Calls(&TElement::DrawOutline, "x"), Lines{c.Line}) << c.Css;
  }
}

TEST_F(Paint, DesignerFrameAndHandles) {
  Page(u"<div id=x></div>", u"#x{resize:both}");
  Box(E("x"), 10, 20, 110, 70);
  Doc->EnableResize = true;
  Doc->HighlightCurrentBlock = true;
  Doc->DesignerSelectionColor = 0x000000FF;  // alpha 0: nothing at all
  EXPECT_EQ(Calls(&TElement::DrawDesignerSelection, "x"), Lines{});
  Doc->DesignerSelectionColor = 0xFF0000FF;
  const Lines log = Calls(&TElement::DrawDesignerSelection, "x");
  EXPECT_EQ(log[0], "Smooth off");
  EXPECT_EQ(log[1], "DrawRectangle 800000FF w1 10,20,100,50");
  // Four edge and four corner handles, each a filled and framed square.
  EXPECT_EQ(Canvas->Only("FillRectangle").size(), 8u);
  EXPECT_EQ(Canvas->Only("FillRectangle").front(), "FillRectangle 500078D7 5,40,10,10");
  EXPECT_EQ(log.back(), "Smooth on");
}

TEST_F(Paint, ColumnRulesAndPageBreakMarkers) {
  Page(u"<div id=c></div><div id=p></div>",
       u"#c{column-count:3;column-gap:20px;column-rule:1px solid black} #p{page-break-before:always}");
  Box(E("c"), 0, 0, 340, 100);
  Box(E("p"), 0, 100, 340, 120);
  EXPECT_EQ(Calls(&TElement::DrawBorder, "c"),
            (Lines{"DrawLine FF000000 w1 109.5,0,109.5,100", "DrawLine FF000000 w1 229.5,0,229.5,100"}));
  Doc->ShowPageBreaks = true;
  EXPECT_EQ(Calls(&TElement::DrawBorder, "p"), Lines{"DrawLine FF909090 w1 style1 0.5,99,10000,100"});
}

TEST_F(Paint, FiltersAndPages) {
  struct Case {
    const char* Css;
    Lines Log;
  } cases[] = {
      {"filter:blur(4px)", {"BlurRect 10,20,100,50 r4 path"}},
      {"filter:blur(4em)", {"BlurRect 10,20,100,50 r4 path"}},
      {"filter:blur(5000px)", {"BlurRect 10,20,100,50 r999 path"}},
      {"filter:grayscale(1)", {}},
  };
  for (const Case& c : cases) {
    Page(u"<div id=x></div>", u"#x{" + UTF8ToString(c.Css) + u"}");
    Box(E("x"), 10, 20, 110, 70);
    Canvas->Calls.clear();
    E("x")->ApplyFilter();
    EXPECT_EQ(Canvas->Calls, c.Log) << c.Css;
  }
  struct PageCase {
    const char* Sel;
    Integer Page, Forced, First;
    bool Match;
  } pages[] = {{"first", 3, -1, 3, true}, {"first", 4, -1, 3, false}, {"even", 4, -1, 3, true},
               {"even", 5, -1, 3, false}, {"odd", 3, -1, 3, true},  {"3", 0, 2, 0, true},
               {"3", 0, 1, 0, false},     {"7", 9, -1, 0, false}};
  for (const PageCase& c : pages) {
    Page(u"<div id=x></div>", u"#x{page:" + UTF8ToString(c.Sel) + u"}");
    Doc->Page = c.Page;
    Doc->ForcedPage = c.Forced;
    EXPECT_EQ(E("x")->MatchesPage(c.First), c.Match) << c.Sel << " page " << c.Page;
  }
  Page(u"<div id=l orientation=landscape></div><div id=u orientation=Landscape></div>", u"");
  E("u")->ApplyPageOrientation();
  EXPECT_EQ(Doc->FPageOrientation, coDefault);
  E("l")->ApplyPageOrientation();
  EXPECT_EQ(Doc->FPageOrientation, coLandscape);
}

TEST_F(Paint, HiddenElementsAndLayers) {
  Page(u"<div id=v><div id=in></div></div><div id=p1></div><div id=p2></div><div id=n></div>",
       u"#v{visibility:hidden;background:red} #in{background:red}"
       u"#p1{position:relative;z-index:2;background:#000001} #p2{position:relative;z-index:1;background:#000002}"
       u"#n{background:#000003}");
  for (const char* id : {"v", "in", "p1", "p2", "n"}) Box(E(id), 0, 0, 10, 10);
  Draw();
  const Lines fills = Canvas->Only("FillRectangle");
  // Nothing of a hidden element, its children included; the body's layers in
  // ascending order, the positioned boxes in their own.
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0], "FillRectangle FF000003 0,0,10,10");
  EXPECT_EQ(fills[1], "FillRectangle FF000002 0,0,10,10");
  EXPECT_EQ(fills[2], "FillRectangle FF000001 0,0,10,10");
}

// A span whose border and background wrap over three lines: one piece per line,
// the left border on the first line only, the right border on the last.
TEST_F(Paint, WrappingInlineBorders) {
  Page(u"<p id=p><span id=s>a</span></p>", u"#s{border:2px solid red;background:#0000ff}");
  TElement* p = E("p");
  TElement* s = E("s");
  Box(p, 0, 0, 300, 60);
  p->EnsureSelfFlow();
  TFlow* f = p->SelfFlow();
  f->FLines.assign(3, TLineInfo{});
  for (Integer i = 0; i < 3; ++i) {
    f->FLines[size_t(i)].Y = Single(i * 20);
    f->FLines[size_t(i)].Height = 20;
    f->FLines[size_t(i)].Ascent = 15;
  }
  s->ClearLineBlocks();
  THtLineBlock* prev = nullptr;
  const struct {
    Integer Line;
    Single Left, Width;
  } pieces[] = {{0, 100, 200}, {1, 0, 300}, {2, 0, 50}};
  for (const auto& piece : pieces) {
    THtLineBlock* b = s->WritableLineBlocks().CreateBlock(s);
    b->Line = piece.Line;
    b->Left = piece.Left;
    b->LogicalWidth = piece.Width;
    b->Top = piece.Line * 20.0f;
    b->SetLogicalHeight(20);
    b->SetAscent(15);
    if (prev) prev->NextBlock = b, b->PreviousBlock = prev;
    prev = b;
  }
  // Every line's piece is as tall as the first one's block (its border height).
  s->WritableBox().InnerHeight = 16;
  const Lines border = Calls(&TElement::DrawBorder, "s");
  EXPECT_EQ(border, (Lines{"Smooth off",
                           // first line: top, bottom and left (mitred)
                           "Smooth on", "FillPath FFFF0000 100,-0.5,200,2.5", "Smooth on",
                           "FillPath FFFF0000 100,18,200,2.5", "Smooth on", "FillPath FFFF0000 100,-0.5,2,21",
                           // middle line: top and bottom alone (centred lines)
                           "Smooth off", "DrawLine FFFF0000 w2 0,21,300,21", "Smooth off",
                           "DrawLine FFFF0000 w2 0,39,300,39",
                           // last line: top, right and bottom
                           "Smooth on", "FillPath FFFF0000 0,39.5,50,2.5", "Smooth on", "FillPath FFFF0000 48,40,2,20",
                           "Smooth on", "FillPath FFFF0000 0,58,50,2.5", "Smooth on"}));
  // The background: one rectangle per line, inset by half the borders.
  Calls(&TElement::FillBackground, "s");
  EXPECT_EQ(Canvas->Only("FillRectangle"),
            (Lines{"FillRectangle FF0000FF 101,1,198,18", "FillRectangle FF0000FF 1,21,298,18",
                   "FillRectangle FF0000FF 1,41,48,18"}));
}

TEST_F(Paint, HostileStyleValues) {
  const char* css[] = {
      "border:1e30px solid red;border-radius:1e30px",
      "border:5px solid red;border-radius:-5px 1e30px 0 nan",
      "box-shadow:1e30px -1e30px 1e30px red;background:red",
      "box-shadow:0 0 5000px red;opacity:0.5",
      "background:linear-gradient(red 1e30px, blue -1e30px);background-size:0 0",
      "background:radial-gradient(red, blue);background-size:1e30px 1e-30px",
      "outline:1e30px solid red;outline-offset:-1e30px",
      "transform:matrix(1e30,0,0,1e30,0,0);background:red",
      "filter:blur(1e30px)",
      "column-count:100000;column-rule:1px solid red;column-gap:1e30px",
  };
  for (const char* c : css) {
    Page(u"<div id=x><div id=y></div></div>", u"#x{" + UTF8ToString(c) + u"} #y{background:blue}");
    Box(E("x"), 0, 0, 100, 50);
    Box(E("y"), 0, 0, 10, 10);
    EXPECT_NO_THROW(Draw()) << c;
    for (const std::string& l : Canvas->Calls) EXPECT_EQ(l.find("nan"), std::string::npos) << c << ": " << l;
  }
}

}  // namespace
