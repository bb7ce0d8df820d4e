// Painting a whole document: the three ways of painting give the same pixels on
// the default canvas, the background rules, paints that must not happen, the
// blended selection, the resize hint and the text painters (on the logging
// canvas, with the fixed-width test metrics).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "backends/canvasdx.h"
#include "core/colors.h"
#include "draw/canvas.h"
#include "draw/draw_init.h"
#include "draw/page.h"
#include "gdi/raster.h"
#include "cairo_page.h"
#include "golden_boxes.h"
#include "logcanvas.h"
#include "render_test_util.h"
#include "vcl/graphics.h"

namespace {

// Each element's element children become the blocks of its own flow, in order.
void Chain(TElement* E, Single W, Single H) {
  THtLineBlock* last = nullptr;
  for (THtNode* n : E->Children()) {
    auto* c = dynamic_cast<TElement*>(n);
    if (!c) continue;
    Chain(c, W, H);
    E->EnsureSelfFlow();
    TFlow* f = E->SelfFlow();
    f->ContentRect = {0, 0, W, H};
    THtLineBlock* b = c->LineBlocks().Count() ? c->LineBlocks().GetBlock(0) : c->WritableLineBlocks().CreateBlock(c);
    if (last)
      last->NextBlock = b, b->PreviousBlock = last;
    else
      f->FirstBlock = b;
    f->LastBlock = last = b;
  }
}

// Boxes set by hand as layout would place them: the document, html and body fill
// W x H, the element with id "a" sits at (10, 10) with 60 x 40.
void PlaceBoxes(THtDocument* D, Single W, Single H) {
  ForEachElement(D, [&](TElement* e) {
    e->WritableBox().OuterRect = e->GetAttribute(u"id") == u"a" ? TRectF{10, 10, 70, 50} : TRectF{0, 0, W, H};
    e->CalcRects();
  });
  Chain(D, W, H);
}

// ARGB of a pixel of a 32-bit bitmap (stored premultiplied, blue first).
Cardinal Pixel(TBitmap& B, Integer X, Integer Y) {
  const Byte* p = B.ScanLine(Y) + 4 * X;
  return Cardinal(p[3]) << 24 | Cardinal(p[2]) << 16 | Cardinal(p[1]) << 8 | p[0];
}

class DocPaint : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCairoPage(); }
  // Text painted here fills the font caches: let them go before the leak check.
  static void TearDownTestSuite() {
    FinalizeBackends();
    ReleaseRasterCaches();
  }
  std::unique_ptr<THtDocument> Page(const String& Css) {
    auto d = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
    d->Styles->Parse(u"html,body{margin:0;padding:0;border:0} #a{background:#c03030;border:3px solid #2040e0}" + Css);
    d->Parse(u"<body id=body><div id=a></div></body>");
    d->CalcStyle(d->Styles.get());
    PlaceBoxes(d.get(), 120, 80);
    d->NeedRecalc = false;
    return d;
  }
  static std::unique_ptr<TBitmap> Target(Cardinal Fill = 0) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(120, 80);
    for (Integer y = 0; y < 80; ++y)
      for (Integer x = 0; x < 120; ++x) {
        Byte* p = b->ScanLine(y) + 4 * x;
        p[0] = Fill & 255, p[1] = (Fill >> 8) & 255, p[2] = (Fill >> 16) & 255, p[3] = Fill >> 24;
      }
    return b;
  }
  static Integer Differing(TBitmap& A, TBitmap& B) {
    Integer n = 0;
    for (Integer y = 0; y < A.Height(); ++y)
      for (Integer x = 0; x < A.Width(); ++x) n += Pixel(A, x, y) != Pixel(B, x, y);
    return n;
  }
};

TEST_F(DocPaint, TheThreeWaysGiveTheSamePixels) {
  for (const char16_t* css : {u"body{background:#e0f0d0}", u""}) {
    SCOPED_TRACE(ToUTF8(css));
    auto d = Page(css);
    const TRect all{0, 0, 120, 80};
    d->DoubleBuffered = true;
    auto buffered = Target();
    d->Draw(&buffered->Canvas(), all);
    d->DoubleBuffered = false;
    auto straight = Target();
    d->Draw(&straight->Canvas(), all);
    // Onto another surface inside a scene its caller begins.
    auto raw = Target();
    THtCanvasDX other;
    other.SetFontCollection(d->FontCollection);
    THtCanvasScene scene;
    scene.Init(&raw->Canvas(), all);
    other.BeginScene(scene);
    d->RawPaint(&other, scene);
    other.EndScene();
    EXPECT_EQ(d->Surface->ClassType(), &THtCanvasDX::ClassInfo()) << "own surface restored";

    EXPECT_EQ(Pixel(*straight, 30, 30), 0xFFC03030u);
    EXPECT_EQ(Pixel(*straight, 11, 11), 0xFF2040E0u);
    EXPECT_EQ(Pixel(*straight, 100, 70), *css ? 0xFFE0F0D0u : 0xFFFFFFFFu);
    EXPECT_EQ(Differing(*buffered, *straight), 0);
    if (getenv("DOCPAINT_PNG")) {
      buffered->Canvas().SaveToPNG(u"/tmp/dp_buffered.png");
      straight->Canvas().SaveToPNG(u"/tmp/dp_straight.png");
    }
    EXPECT_EQ(Differing(*raw, *straight), 0);
  }
}

TEST_F(DocPaint, BackgroundRules) {
  struct Case {
    const char* Name;
    bool Buffered, Transparent;
    Cardinal Default;
    const char16_t* Css;
    Cardinal Expected;  // a pixel away from the box, on a target filled with 0xFF102030
  } cases[] = {
      {"transparent through the buffer", true, true, 0x00FFFFFF, u"", 0xFF102030},
      {"no colour through the buffer: opaque white", true, false, 0, u"", 0xFFFFFFFF},
      {"the default colour through the buffer", true, false, 0xFF405060, u"", 0xFF405060},
      {"the default colour's missing alpha is opaque, as for Clear", true, false, 0x00405060, u"", 0xFF405060},
      {"straight, likewise", false, false, 0x00405060, u"", 0xFF405060},
      {"the style's colour first", true, false, 0xFF405060, u"html{background:#a0b0c0}", 0xFFA0B0C0},
      {"straight: cleared to the default colour", false, false, 0xFF405060, u"", 0xFF405060},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto d = Page(c.Css);
    d->DoubleBuffered = c.Buffered;
    d->Transparent = c.Transparent;
    d->DefaultBackgroundColor = c.Default;
    auto t = Target(0xFF102030);
    d->Draw(&t->Canvas(), TRect{0, 0, 120, 80});
    EXPECT_EQ(Pixel(*t, 100, 70), c.Expected);
    EXPECT_EQ(Pixel(*t, 30, 30), 0xFFC03030u);
    if (c.Buffered && c.Transparent) EXPECT_EQ(d->B->Width(), 120);
  }
  // The buffer of a transparent document holds alpha 0 around the box.
  auto d = Page(u"");
  d->DoubleBuffered = d->Transparent = true;
  auto t = Target();
  d->Draw(&t->Canvas(), TRect{0, 0, 120, 80});
  EXPECT_EQ(Pixel(*t, 100, 70) >> 24, 0u);
}

TEST_F(DocPaint, PaintsThatDoNotHappen) {
  auto d = Page(u"");
  auto t = Target(0xFF102030);
  Integer drawn = 0;
  d->BeforeElementDraw = [&](TObject*, TElement*) { ++drawn; };
  // A zero-size clip paints nothing and makes no buffer (this canvas repaints
  // its whole viewport, the clip being the viewport).
  d->DoubleBuffered = true;
  d->Draw(&t->Canvas(), TRect{10, 10, 10, 60}, TRect{10, 10, 10, 60}, 0, 0, 0);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(d->B, nullptr);
  EXPECT_EQ(Pixel(*t, 30, 30), 0xFF102030u);
  // The buffer is only as large as the clip, and lands on the clip: the document's
  // origin at the viewport's corner (20, 20), the box's inside from (33, 33).
  d->Draw(&t->Canvas(), TRect{20, 20, 50, 40}, TRect{20, 20, 50, 40}, 0, 0, 0);
  EXPECT_GT(drawn, 0);
  ASSERT_NE(d->B, nullptr);
  EXPECT_EQ(d->B->Width(), 30);
  EXPECT_EQ(d->B->Height(), 20);
  EXPECT_EQ(Pixel(*t, 35, 35), 0xFFC03030u);
  EXPECT_EQ(Pixel(*t, 31, 31), 0xFF2040E0u);
  EXPECT_EQ(Pixel(*t, 15, 15), 0xFF102030u) << "outside the clip";
  EXPECT_EQ(Pixel(*t, 55, 35), 0xFF102030u) << "outside the clip";
  // A paint asked for during a paint only sets NeedRepaint.
  Integer nested = 0;
  d->BeforeEndScene = [&](THtDocument*) {
    ++nested;
    d->Draw(&t->Canvas(), TRect{0, 0, 120, 80});
  };
  d->Draw(&t->Canvas(), TRect{0, 0, 120, 80});
  EXPECT_EQ(nested, 1);
  EXPECT_TRUE(d->NeedRepaint);
  d->BeforeEndScene = nullptr;
  // An error while painting ends the scene, clears Painting and reaches the host.
  d->BeforeElementDraw = [](TObject*, TElement*) { throw Exception(u"broken"); };
  EXPECT_THROW(d->Draw(&t->Canvas(), TRect{0, 0, 120, 80}), Exception);
  EXPECT_FALSE(d->Painting);
  EXPECT_EQ(d->Surface->StateStackIndex(), -1);
  d->BeforeElementDraw = nullptr;
  d->DoubleBuffered = false;
  auto u = Target();
  d->Draw(&u->Canvas(), TRect{0, 0, 120, 80});
  EXPECT_EQ(Pixel(*u, 30, 30), 0xFFC03030u) << "the next paint works";
  // Repaint paints the last scene when no host handler takes it.
  auto v = Target();
  d->Scene.Canvas = &v->Canvas();
  d->Repaint();
  EXPECT_EQ(Pixel(*v, 30, 30), 0xFFC03030u);
  Integer handled = 0;
  d->OnRepaint = [&](TObject*) { ++handled; };
  d->Repaint();
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(d->NeedRepaint);
}

TEST_F(DocPaint, ScrolledPaintShowsTheLowerPart) {
  auto d = Page(u"");
  auto t = Target(0xFF102030);
  // Scrolled down by 30 px: the box's top edge (y 10..13) has moved off, its
  // middle is at y 0..17.
  d->Draw(&t->Canvas(), TRect{0, 0, 120, 80}, TRect{0, 0, 120, 80}, 0, -30, 0);
  EXPECT_EQ(Pixel(*t, 30, 5), 0xFFC03030u);
  EXPECT_EQ(Pixel(*t, 30, 18), 0xFF2040E0u);
  EXPECT_EQ(Pixel(*t, 30, 25), 0xFFFFFFFFu);
}

// Texts of one font object (the collection shares it) in other colours and
// opacities, laid out and painted: each underline and each list marker takes its
// own element's colour, whatever layout asked of the font last, and a colour
// restyled after layout is painted without a new layout.
TEST_F(DocPaint, OneFontInManyColours) {
  auto d = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  d->Styles->Parse(
      u"html,body{margin:0;padding:0;border:0} div,li{height:16px;font:13px Arial} ul{margin:0;padding-left:30px}"
      u" u{text-decoration-color:#0000ff} #r u{text-decoration-color:#ff0000} #g{color:#00ff00} #h{opacity:0}");
  d->Parse(u"<body><div id=r><u>xxxxxxxx</u></div><div id=b><u id=bu>xxxxxxxx</u></div>"
           u"<ul><li id=g>x</li><li id=k>x</li></ul><div id=h><u>xxxxxxxx</u></div></body>");
  d->CalcSize(120, 80);
  // Whether the band of rows [Top, Top + 16) holds the colour between Left and Right.
  const auto shows = [](TBitmap& B, Integer Left, Integer Right, Integer Top, Cardinal Colour) {
    for (Integer y = Top; y < Top + 16; ++y)
      for (Integer x = Left; x < Right; ++x)
        if (Pixel(B, x, y) == Colour) return true;
    return false;
  };
  const auto paint = [&] {
    auto t = Target();
    d->Draw(&t->Canvas(), TRect{0, 0, 120, 80});
    if (getenv("DOCPAINT_PNG")) t->Canvas().SaveToPNG(u"/tmp/dp_colours.png");
    return t;
  };
  const auto check = [&](TBitmap& T, Cardinal Second) {
    EXPECT_TRUE(shows(T, 0, 60, 0, 0xFFFF0000u));
    EXPECT_FALSE(shows(T, 0, 60, 0, Second));
    EXPECT_TRUE(shows(T, 0, 60, 16, Second));
    EXPECT_FALSE(shows(T, 0, 60, 16, 0xFFFF0000u));
    EXPECT_TRUE(shows(T, 0, 30, 32, 0xFF00FF00u)) << "the first marker";
    EXPECT_FALSE(shows(T, 0, 30, 48, 0xFF00FF00u)) << "the second marker";
    EXPECT_TRUE(shows(T, 0, 30, 48, 0xFF000000u)) << "the second marker";
    EXPECT_FALSE(shows(T, 0, 120, 64, Second)) << "the transparent line";
  };
  auto first = paint();
  check(*first, 0xFF0000FFu);
  // Restyled without a new layout.
  ForEachElement(d.get(), [](TElement* e) {
    if (e->GetAttribute(u"id") != u"bu") return;
    e->SetAttribute(u"style", u"text-decoration-color:#ff00ff");
    e->RecalcStyle();
  });
  auto second = paint();
  check(*second, 0xFFFF00FFu);
}

// ---- On the logging canvas ------------------------------------------------------------------------

class DocPaintLog : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Load(u"<body id=body><div id=a></div><p id=p>xabc</p></body>");
    Canvas = new TLogCanvas(300, 200);
    Doc->Surface.reset(Canvas);
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, 300, 200});
    Canvas->BeginScene(scene);
    Walk(Doc.get(), [](TElement* e) {
      if (e->GetStyle()) e->GetStyle()->CalculatedOpacity = 1;
      e->Flags.Include(efVisible);
    });
  }
  TLogCanvas* Canvas = nullptr;  // the document's surface
};

TEST_F(DocPaintLog, BlendedSelectionMergesPerLine) {
  Doc->FSelectionRects = {{10, 0, 40, 20},   {38, 2, 60, 18},  // one line, overlapping
                          {70, 1, 90, 19},                     // still the same line
                          {5, 20, 50, 40},                     // left of it: the next line
                          {0, 40, 30, 60}};
  Doc->DrawBlendedSelection();
  const std::vector<TRectF> want{{10, 0, 90, 20}, {5, 20, 50, 40}, {0, 40, 30, 60}};
  ASSERT_EQ(Doc->FSelectionRects.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(Doc->FSelectionRects[i].Left, want[i].Left) << i;
    EXPECT_EQ(Doc->FSelectionRects[i].Right, want[i].Right) << i;
    EXPECT_EQ(Doc->FSelectionRects[i].Top, want[i].Top) << i;
    EXPECT_EQ(Doc->FSelectionRects[i].Bottom, want[i].Bottom) << i;
  }
  const Cardinal h = ParseColor(u"highlight");
  const auto fills = Canvas->Only("FillPath");
  ASSERT_EQ(fills.size(), 1u) << "one outline";
  EXPECT_NE(fills[0].find(ToUTF8(IntToHex((h & 0xFFFFFF) | 0x40000000, 8))), std::string::npos) << fills[0];
  EXPECT_EQ(Canvas->Only("DrawPath").size(), 1u);
  // A lone rectangle and none.
  Doc->FSelectionRects = {{1, 2, 3, 4}};
  Doc->DrawBlendedSelection();
  Doc->FSelectionRects.clear();
  Canvas->Calls.clear();
  Doc->DrawBlendedSelection();
  EXPECT_TRUE(Canvas->Calls.empty());
}

// An absolutely positioned box is painted where layout put it: left in its
// static place on an axis inside a padded box, it is not moved by the padding
// a second time.
TEST_F(DocPaintLog, AbsoluteBoxesPaintOnTheirBoxes) {
  for (const char16_t* insets : {u"", u"left:5px", u"top:5px", u"left:5px;top:5px"}) {
    SCOPED_TRACE(ToUTF8(insets));
    Load(u"<body id=body><div id=c><div id=a></div></div></body>",
         String(u"body{margin:0}#c{position:relative;padding:30px 0 0 40px;border:2px solid;height:80px}"
                u"#a{position:absolute;width:20px;height:10px;background:#f00;") +
             insets + u"}");
    Doc->Surface.reset(Canvas = new TLogCanvas(300, 200));
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, 300, 200});
    Canvas->BeginScene(scene);
    Doc->CalcSize(300, 200);
    Canvas->Calls.clear();
    Doc->Draw(nullptr, THtDrawInfo{});
    const auto box = DocumentBorderBox(E("a"));
    const auto fills = Canvas->Only("FillRectangle FFFF0000");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], "FillRectangle FFFF0000 " + std::to_string(int(box[0])) + "," + std::to_string(int(box[1])) +
                            ",20,10");
  }
}

TEST_F(DocPaintLog, ResizeHint) {
  Load(u"<body id=body><table id=t><tr><td id=c>x</td></tr></table><div id=a></div></body>",
       u"#c{width:30%} #t{width:300px}");
  Doc->Surface.reset(Canvas = new TLogCanvas(300, 200));
  TElement* c = E("c");
  TElement* a = E("a");
  E("t")->WritableBox().OuterRect = {0, 0, 300, 50};
  c->WritableBox().OuterRect = {0, 0, 100, 50};
  c->CalcRects();
  c->Flags.Include(efTableCell);
  c->Flags.Include(efHSizeTracking);
  EXPECT_EQ(THtDocument::ResizeHintText(c), u"33.3%");
  a->WritableBox().OuterRect = {0, 5, 120.4f, 45};
  a->CalcRects();
  a->Flags.Include(efHSizeTracking);
  EXPECT_EQ(THtDocument::ResizeHintText(a), u"120 px");
  a->Flags.Exclude(efHSizeTracking);
  a->Flags.Include(efVSizeTracking);
  EXPECT_EQ(THtDocument::ResizeHintText(a), u"40 px");
  // The hint never goes above the top edge.
  Doc->SizingElement = a;
  Canvas->Calls.clear();
  a->Flags.Exclude(efVSizeTracking);
  a->Flags.Include(efHSizeTracking);
  Doc->DrawResizeHint();
  const auto boxes = Canvas->Only("FillRoundRect");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("E0EEEEEE"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find(",-5"), std::string::npos) << boxes[0];
  // A host's handler replaces it.
  TElement* shown = nullptr;
  Doc->OnShowResizeHint = [&](TObject*, TElement* e) { shown = e; };
  Canvas->Calls.clear();
  Doc->DrawResizeHint();
  EXPECT_EQ(shown, a);
  EXPECT_TRUE(Canvas->Calls.empty());
}

}  // namespace

namespace {

// The text "xabc" of the paragraph laid out by hand as the blocks "xa" and "bc"
// on two lines of 12 px, painted from (100, 50); every character is 5 px wide
// at the fixed metrics' 10 px.
class TextPaint : public DocPaintLog {
 protected:
  void SetUp() override {
    DocPaintLog::SetUp();
    P = E("p");
    T = static_cast<TTextElement*>(P->GetChild(0));
    ASSERT_TRUE(T->IsText());
    T->SetText(u"xabc");
    T->SetFont(Doc->FontCollection->GetFont(u"fixed", 10, THtFontStyles{}));
    T->Flags.Include(efVisible);
    P->EnsureSelfFlow();
    F = P->SelfFlow();
    F->FLines.resize(2);
    F->FLines[0].Height = F->FLines[1].Height = 12;
    F->FLines[1].Y = 12;  // the lines stack as their blocks do
    F->PaintX = 100;
    F->PaintY = 50;
    B1 = Block(1, 2, 0);
    B2 = Block(3, 2, 1);
  }
  THtLineBlock* Block(Integer Start, Integer Count, Integer Line) {
    THtLineBlock* b = T->WritableLineBlocks().CreateBlock(T);
    b->Start = Start;
    b->Count = Count;
    b->Line = Line;
    b->Top = Single(12 * Line);
    b->LogicalWidth = Single(5 * Count);
    b->SetLogicalHeight(12);
    return b;
  }
  std::vector<std::string> Paint(std::initializer_list<THtLineBlock*> Blocks) {
    Canvas->Calls.clear();
    for (THtLineBlock* b : Blocks) T->DrawInlineRun(F, b, THtDrawInfo{});
    return Canvas->Calls;
  }
  TElement* P = nullptr;
  TTextElement* T = nullptr;
  TFlow* F = nullptr;
  THtLineBlock *B1 = nullptr, *B2 = nullptr;
};

TEST_F(TextPaint, HighlightFindsMatchesAcrossBlockEdges) {
  Doc->SetHighlightText(u"AB");
  EXPECT_EQ(Doc->HighlightText, u"ab");
  const auto calls = Paint({B1, B2});
  const auto fills = Canvas->Only("FillRectangle");
  ASSERT_EQ(fills.size(), 2u) << ::testing::PrintToString(calls);
  // "a" at the end of the first block (to its edge and one more pixel), "b" at
  // the start of the second.
  EXPECT_NE(fills[0].find("FFFFEF80"), std::string::npos) << fills[0];
  EXPECT_NE(fills[0].find("105,50,7,12"), std::string::npos) << fills[0];
  EXPECT_NE(fills[1].find("100,62,6,12"), std::string::npos) << fills[1];
  EXPECT_EQ(Canvas->Only("DrawString").size(), 2u);
  // The highlight lies under the text.
  EXPECT_EQ(calls.front().rfind("FillRectangle", 0), 0u);
}

TEST_F(TextPaint, SelectionBackground) {
  const Cardinal h = (ParseColor(u"highlight") & 0xFFFFFF) | 0x40000000;
  const std::string hc = ToUTF8(IntToHex(h, 8));
  T->TextFlags().Include(tfInSelection);
  T->SetSelRange(2, 3);  // "ab" selected
  auto fills = [&] {
    Paint({B1, B2});
    return Canvas->Only("FillRectangle");
  };
  auto f = fills();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_NE(f[0].find(hc), std::string::npos) << f[0] << " / " << f[1];
  EXPECT_NE(f[0].find("105,50,5,12"), std::string::npos) << f[0];
  EXPECT_NE(f[1].find("100,62,5,12"), std::string::npos) << f[1];
  // A right-to-left block with its last two characters selected: at its left end.
  B2->Bidi = bdRTL;
  B1->Start = 1, B1->Count = 0;
  B2->Start = 1, B2->Count = 4, B2->LogicalWidth = 20;
  T->SetSelRange(3, 4);
  Canvas->Calls.clear();
  T->DrawInlineRun(F, B2, THtDrawInfo{});
  f = Canvas->Only("FillRectangle");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NE(f[0].find("100,62,10,12"), std::string::npos) << f[0];
  // Hidden selection: no background, the text still drawn.
  Doc->HideSelection = true;
  Canvas->Calls.clear();
  T->DrawInlineRun(F, B2, THtDrawInfo{});
  EXPECT_TRUE(Canvas->Only("FillRectangle").empty());
  EXPECT_EQ(Canvas->Only("DrawString").size(), 1u);
}

TEST_F(TextPaint, WhatIsNotPainted) {
  // Opacity 0: marked drawn, nothing painted.
  P->GetStyle()->CalculatedOpacity = 0;
  T->Flags.Exclude(efDrawn);
  EXPECT_TRUE(Paint({B1, B2}).empty());
  EXPECT_TRUE(T->Flags.Contains(efDrawn));
  P->GetStyle()->CalculatedOpacity = 1;
  // Spaces alone in normal white space are not handed to the canvas.
  T->SetText(u"  ab");
  EXPECT_EQ(Canvas->Only("DrawString").size(), 0u);
  const auto calls = Paint({B1, B2});
  const auto strings = Canvas->Only("DrawString");
  ASSERT_EQ(strings.size(), 1u) << ::testing::PrintToString(calls);
  EXPECT_NE(strings[0].find("\"ab\""), std::string::npos);
  // Out of view.
  F->PaintY = 5000;
  EXPECT_TRUE(Paint({B1, B2}).empty());
}

TEST_F(TextPaint, SpellMarkAndHandles) {
  Doc->SpellChecking = true;
  B1->Flags.Include(trfSpellIncorrect);
  const auto calls = Paint({B1});
  ASSERT_FALSE(calls.empty());
  EXPECT_NE(calls.back().find("FFFF0000"), std::string::npos) << calls.back();
  // Touch handles: a square knob by default, a round one for the iOS style; the
  // handle's point in document coordinates is kept for hit tests.
  Doc->SpellChecking = false;
  for (auto style : {shPlatform, shiOS}) {
    Doc->SelectHandleStyle = style;
    Canvas->Calls.clear();
    T->DrawSelectionHandle(TRectF{40, 20, 50, 36}, true, false, THtDrawInfo{});
    EXPECT_EQ(Canvas->Only("FillEllipse").size(), style == shiOS ? 2u : 0u);
    EXPECT_EQ(Canvas->Only("DrawRectangle").size(), style == shiOS ? 0u : 1u);
    ASSERT_EQ(Canvas->Only("DrawLine").size(), 1u);
    EXPECT_NE(Canvas->Only("DrawLine")[0].find("40,20,40,44"), std::string::npos) << Canvas->Only("DrawLine")[0];
  }
  EXPECT_EQ(Doc->Selection->LeftPoint.Y, 36 + 8 - T->GetSurfaceTop() + T->GetRealTop());
  // With the magnifier: a framed lens, the line painted under a scaled matrix, the
  // state restored.
  Canvas->Calls.clear();
  T->DrawSelectionHandle(TRectF{40, 20, 50, 36}, false, true, THtDrawInfo{});
  EXPECT_EQ(Canvas->Depth(), 0);
  EXPECT_FALSE(Canvas->Only("DrawShadow").empty());
}

}  // namespace

// A spell handler that raises, or frees the text it is asked about, the element
// being painted or an ancestor of it: the paint finishes, no freed block is
// touched, and the words of the elements that stay are still offered.
TEST_F(DocPaint, SpellHandlersThatRaiseOrFreeWhatIsPainted) {
  enum { Raise, FreeText, FreePainted, FreeAncestor, ClearBody };
  for (int mode : {Raise, FreeText, FreePainted, FreeAncestor, ClearBody}) {
    SCOPED_TRACE(mode);
    auto d = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
    d->Styles->Parse(u"html,body{margin:0;padding:0}");
    d->Parse(u"<body><div><p>alpha <b>beta</b> gamma <i>delta</i> epsilon</p></div><p>zeta eta</p></body>");
    d->SpellChecking = true;
    std::vector<String> offered;
    d->OnSpellCheck = [&](TElement* Sender, const String& Word) -> bool {
      offered.push_back(Word);
      if (mode == Raise) throw Exception(u"checker failed");
      if (Word != u"alpha") return false;
      TElement* painted = Sender->GetParent();
      TElement* gone = mode == FreeText ? Sender : mode == FreePainted ? painted : painted->GetParent();
      if (mode == ClearBody) gone->GetParent()->SetInnerHTML(u"<p>theta</p>");
      else gone->GetParent()->DeleteChild(gone);
      return false;
    };
    auto t = Target();
    EXPECT_NO_THROW(d->Draw(&t->Canvas(), TRect{0, 0, 120, 80}));
    EXPECT_NO_THROW(d->Draw(&t->Canvas(), TRect{0, 0, 120, 80}));
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], u"alpha");
    const bool zeta = std::find(offered.begin(), offered.end(), u"zeta") != offered.end();
    EXPECT_EQ(zeta, mode != ClearBody);
    if (mode == ClearBody) EXPECT_NE(std::find(offered.begin(), offered.end(), u"theta"), offered.end());
  }
}
