/*
 * Exercises the canvas base class through a 200 by 200 test canvas that logs its draw calls,
 * stores the paths and image rectangles it receives, and can read back pixels. The fixture starts
 * and shuts down the drawing layer around each test, while the test of that start and shut-down
 * works without the fixture. Expected values are mostly computed by hand from the geometry, so a
 * change in rounding, stroke order or tile placement shows up as a different list. Tests that
 * reuse the canvas clear the log, path or image list between steps, because these lists grow with
 * every draw call.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "css/background.h"
#include "draw/canvas.h"
#include "draw/draw_init.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/threads.h"
#include "testcanvas.h"

namespace {

// The canvas is a member, so it is constructed before SetUp and destroyed after TearDown. Its
// constructor and destructor therefore run outside the InitializeDraw and FinalizeDraw pair.
class Canvas : public ::testing::Test {
 protected:
  void SetUp() override { InitializeDraw(); }
  void TearDown() override { FinalizeDraw(); }
  TTestCanvas c{200, 200};
};

// Compares in the order m11, m12, m21, m22, dx, dy. The list may hold at most six values, since
// the index runs over a six-element array; a shorter list leaves the remaining elements unchecked.
void ExpectMatrix(const THtMatrixData& m, std::initializer_list<Single> want, const char* what) {
  const Single got[6] = {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
  size_t i = 0;
  for (Single w : want) EXPECT_NEAR(got[i++], w, 1e-5) << what;
}

TEST_F(Canvas, NewCanvasAndScene) {
  EXPECT_EQ(c.DPI(), 96);
  EXPECT_EQ(c.ScaleFactor(), 1);
  EXPECT_EQ(c.ScreenScale(), 1);
  EXPECT_EQ(c.HPages(), 1);
  EXPECT_EQ(c.VPages(), 1);
  EXPECT_EQ(c.PageCount(), 0);
  EXPECT_EQ(c.MultipageOrientation(), coDefault);
  EXPECT_EQ(c.CanvasClass()->GetFlags().AsBits(), 7u);
  EXPECT_EQ(c.CanvasClass()->PrintCanvasClass(), c.CanvasClass());
  EXPECT_EQ(c.G(), &c);
  // Create hands over a new object, and the smart pointer deletes it at the end of the test.
  std::unique_ptr<THtCanvas> made(TTestCanvas::ClassInfo().Create());
  EXPECT_TRUE(made->IsExactly<TTestCanvas>());

  // The root matrix translates by the viewport and offset, then scales.
  THtCanvasScene scene;
  scene.Init(nullptr, TRect{10, 20, 110, 120});
  EXPECT_EQ(scene.ClipRect, (TRect{10, 20, 110, 120}));
  scene.OffsetX = 5;
  scene.Scale = 2;
  // Leaves a saved state and a shifted matrix behind on purpose, so that the checks below show
  // BeginScene emptying the stack and resetting the current matrix.
  c.SaveState();
  c.TranslateTransform(3, 3);
  c.BeginScene(scene);
  EXPECT_EQ(c.StateStackIndex(), -1);
  ExpectMatrix(*c.CurrentMatrix(), {1, 0, 0, 1, 0, 0}, "current after BeginScene");
  // The shift is scaled too: dx is (10 + 5) * 2 = 30 and dy is 20 * 2 = 40.
  ExpectMatrix(c.RootMatrix, {2, 0, 0, 2, 30, 40}, "root");
  EXPECT_EQ(c.ScaleFactor(), 2);
  EXPECT_EQ(c.Scale(2.25f), 4);  // 4.5 to even
  // 2.75 * 2 is 5.5, which goes up to the even 6, while 4.5 above goes down to 4. Rounding halves
  // up would give 5 for the first one.
  EXPECT_EQ(c.Scale(2.75f), 6);
  // A scale this close to 1 is left out altogether. Applied, it would give m11 = 1.00005 and dx =
  // 15.00075, both outside the 1e-5 tolerance of ExpectMatrix.
  scene.Scale = 1.00005f;
  c.BeginScene(scene);
  ExpectMatrix(c.RootMatrix, {1, 0, 0, 1, 15, 20}, "root without scale");
}

TEST_F(Canvas, StateStackAndTransforms) {
  c.SaveState();
  c.TranslateTransform(10, 0);
  ExpectMatrix(*c.CurrentMatrix(), {1, 0, 0, 1, 10, 0}, "translated");
  c.RestoreState();
  ExpectMatrix(*c.CurrentMatrix(), {1, 0, 0, 1, 0, 0}, "restored");
  c.RestoreState();  // empty: nothing
  EXPECT_EQ(c.StateStackIndex(), -1);
  c.ScaleTransform(2, 3);
  // Two nested saves hold the same scaled matrix. The first restore drops the rotation, the second
  // must bring back an equal matrix.
  c.SaveState();
  c.SaveState();
  c.RotateTransform(90);
  c.RestoreState();
  c.RestoreState();
  ExpectMatrix(*c.CurrentMatrix(), {2, 0, 0, 3, 0, 0}, "scaled");
  // With factors 2 and 3 the answer is the horizontal one.
  EXPECT_EQ(c.CurrentScale(), 2);
  // Both changes would be visible if applied: the shift would move dx by 0.00005 * 2 = 0.0001 and
  // the scaling would make m11 2.0001, each beyond the tolerance.
  c.TranslateTransform(0.00005f, 0);
  c.ScaleTransform(1.00005f, 1);
  ExpectMatrix(*c.CurrentMatrix(), {2, 0, 0, 3, 0, 0}, "tiny changes ignored");
  // The translation comes first, then the old matrix.
  c.TranslateTransform(1, 1);
  // The new shift passes through the existing scale, so (1, 1) becomes (1 * 2, 1 * 3). Multiplying
  // in the other order would leave dx and dy at 1.
  ExpectMatrix(*c.CurrentMatrix(), {2, 0, 0, 3, 2, 3}, "translate under scale");
  THtCustomMatrix m(1, 0, 0, 1, 7, 7);
  // With false as second argument the given matrix takes the place of the current one; the scale
  // of 2 and 3 is gone afterwards.
  c.MatrixTransform(&m, false);
  ExpectMatrix(*c.CurrentMatrix(), {1, 0, 0, 1, 7, 7}, "replaced");
  // Non-finite values never crash.
  c.TranslateTransform(NAN, INFINITY);
  c.ScaleTransform(NAN, 0);
  c.RotateTransform(INFINITY);
}

TEST_F(Canvas, Paging) {
  // Millimetres become pixels through 25.4 mm per inch, rounded: 210 / 25.4 * 96 = 793.7 gives 794
  // and 297 gives 1122.5, just above the half, so 1123. The first page exists right after this
  // call.
  c.BeginPaging(210, 297, 96);
  EXPECT_TRUE(c.Paged());
  EXPECT_EQ(c.PageWidthPixels(), 794);
  EXPECT_EQ(c.PageHeightPixels(), 1123);
  ASSERT_EQ(c.PageCount(), 1);
  EXPECT_EQ(c.GetPage(0)->Number, 1);
  // Landscape swaps the sides of the portrait page, and the canvas's own page size follows the new
  // page.
  c.NewPage(coLandscape);
  ASSERT_EQ(c.PageCount(), 2);
  EXPECT_EQ(c.GetPage(1)->Number, 2);
  EXPECT_EQ(c.GetPage(1)->WidthMM, 297);
  EXPECT_EQ(c.GetPage(1)->HeightMM, 210);
  EXPECT_EQ(c.PageWidthMM(), 297);
  EXPECT_EQ(c.PageWidthPixels(), 1123);
  EXPECT_EQ(c.PageHeightPixels(), 794);
  // The default orientation keeps the size of the page before it, here the landscape 297, and does
  // not return to the size given to BeginPaging.
  c.NewPage(coDefault);
  EXPECT_EQ(c.GetPage(2)->WidthMM, 297);
  c.NewPage(coPortrait);
  EXPECT_EQ(c.GetPage(3)->WidthMM, 210);
  // Indexes run from 0 while Number runs from 1, so with four pages 3 is the last valid index.
  EXPECT_THROW(c.GetPage(4), EListError);
  EXPECT_THROW(c.GetPage(-1), EListError);
  // Starting again discards the four earlier pages and takes the new resolution: 100 / 25.4 * 300
  // = 1181.1.
  c.BeginPaging(100, 100, 300);
  EXPECT_EQ(c.PageCount(), 1);
  EXPECT_EQ(c.PageWidthPixels(), 1181);
  // 25.4 mm is one inch, so the pixel width equals the 300 dots per inch set above.
  c.SetPageWidthMM(25.4f);
  EXPECT_EQ(c.PageWidthPixels(), 300);
}

TEST_F(Canvas, SharedPenAndBrush) {
  THtPen* p = c.GetPen(0xFFFF0000, 3);
  p->SetDashes({6, 3});
  p->SetStyle(hpsDash);
  p->SetLineJoin(ljRound);
  p->SetLineCap(lcRound);
  p->SetDashOffset(2);
  // The canvas hands out one pen and sets it anew on each call. A pointer kept from an earlier
  // GetPen therefore changes colour and width, and code that needs two pens at once must create
  // its own.
  EXPECT_EQ(c.GetPen(0xFF0000FF, 2), p);
  EXPECT_EQ(p->Color(), 0xFF0000FFu);
  EXPECT_EQ(p->Width(), 2);
  EXPECT_EQ(p->Style(), hpsSolid);
  EXPECT_EQ(p->LineJoin(), ljMiter);
  EXPECT_EQ(p->LineCap(), lcFlat);
  EXPECT_TRUE(p->Dashes.empty());
  EXPECT_EQ(p->DashOffset(), 2);  // kept
  THtBrush* b = c.GetBrush(1);
  EXPECT_EQ(c.GetBrush(2), b);
  EXPECT_EQ(b->Color(), 2u);
  EXPECT_FALSE(c.HasImageColorMatrix());
  THtColorMatrix cm{};
  // The braces zero all entries, so the 1 read back below can only come from this assignment.
  cm[24] = 1;
  c.SetImageColorMatrix(cm);
  EXPECT_TRUE(c.HasImageColorMatrix());
  EXPECT_EQ((*c.ImageColorMatrix())[24], 1);
}

// A canvas class whose font listing fails.
class TFailingCanvas : public THtCanvas {
  VM_CLASS(TFailingCanvas, THtCanvas)
};
// Gives the failing class a font list of its own, so that the names cached for other canvas
// classes cannot answer for it. The list stays empty, which makes HasFont call GetFonts and run
// into the exception.
struct TFailingMeta : THtCanvasMeta::Impl<TFailingCanvas> {
  using Impl::Impl;
  THtStringList* AllFonts() const override {
    // Static because the caller receives its address and uses it after this method has returned.
    static THtStringList all;
    return &all;
  }
  void GetFonts(TStrings*) const override { throw EOSError(u"no fonts"); }
};
VM_IMPLEMENT_CLASS_WITH(TFailingCanvas, TFailingMeta)

// HasFont against fontconfig's own list, the same families fc-list prints.
TEST_F(Canvas, HasFontAgreesWithFontconfig) {
  std::vector<String> families;
  TTestCanvas::ListFamilies(families);
  ASSERT_FALSE(families.empty());
  const THtCanvasMeta& cls = TTestCanvas::ClassInfo();
  for (const String& f : families) {
    EXPECT_TRUE(cls.HasFont(f)) << ToUTF8(f);
    EXPECT_TRUE(cls.HasFont(AnsiUpperCase(f))) << ToUTF8(f);
    String mixed = AnsiLowerCase(f);
    // Raises every second character, so "dejavu" becomes "DeJaVu". Such a spelling matches neither
    // an upper-case nor a lower-case copy directly and needs a real case-insensitive comparison.
    for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = AnsiUpperCase(mixed.substr(i, 1))[0];
    EXPECT_TRUE(cls.HasFont(mixed)) << ToUTF8(f);
  }
  EXPECT_FALSE(cls.HasFont(u"Glyphwick Imaginary Sans 7"));

  // A failing listing still releases the lock: another thread gets it at once.
  EXPECT_THROW(TFailingCanvas::ClassInfo().HasFont(u"x"), EOSError);
  // The check needs a second thread, since a critical section lets the thread that already owns it
  // enter again. The future is declared after the list of families and so is destroyed first,
  // which keeps the captured references valid while the task runs.
  auto other = std::async(std::launch::async, [&] { return cls.HasFont(families[0]); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

// Uses no fixture, because the fixture's own InitializeDraw would raise the start count and the
// lock would exist before the first check.
TEST(DrawInit, LockAndFontServiceLiveBetweenStartAndShutDown) {
  // A stub whose conversions return nothing; the test only looks at whether the service is
  // registered.
  struct TService : TInterfacedObject, IHtFontService {
    TBytes PDFFonttoWOFF(const TBytes&, THtBaseFont*) override { return {}; }
    TBytes WOFFtoTTF(const TBytes&, const String&) override { return {}; }
  };
  EXPECT_EQ(InstalledFontLock(), nullptr);
  InitializeDraw();
  InitializeDraw();
  TCriticalSection* lock = InstalledFontLock();
  ASSERT_NE(lock, nullptr);
  THtCanvasMeta::RegisterFontService(IPtr<IHtFontService>(new TService));
  EXPECT_NE(THtCanvasMeta::FontService().get(), nullptr);
  FinalizeDraw();
  // Starts are counted: two calls to InitializeDraw need two to FinalizeDraw. After the first one
  // the same lock object must still be there, and only the second one removes it together with the
  // font service.
  EXPECT_EQ(InstalledFontLock(), lock);
  FinalizeDraw();
  EXPECT_EQ(InstalledFontLock(), nullptr);
  EXPECT_EQ(THtCanvasMeta::FontService().get(), nullptr);
  FinalizeDraw();  // unbalanced: nothing
}

// ---- Defaults that draw through paths --------------------------------------------------

std::vector<TPointF> Points(const THtPath* p) {
  std::vector<TPointF> r;
  // Flattens the records in drawing order. In an arc record the three points are the corner of the
  // box, its size, and the start and sweep angles, so only the first is a position.
  for (const THtPathRec& rec : static_cast<const THtCustomPath*>(p)->Recs)
    for (const TPointF& q : rec.Points) r.push_back(q);
  return r;
}

TEST_F(Canvas, WavyLine) {
  THtPen pen(0xFF000000, 1);
  c.DrawWavyLine(0, 10, 10, 10, &pen);
  ASSERT_EQ(c.Paths.size(), 1u);
  // The points step by 3 in x and swing 1 above and below y = 10, starting at 11. The last step
  // would reach 12 and is cut to the end of the line at 10.
  const std::vector<TPointF> want{{0, 11}, {3, 9}, {6, 11}, {9, 9}, {10, 11}};
  EXPECT_EQ(Points(c.Paths[0].get()), want);
  // Lines far beyond any surface end; bad numbers draw nothing.
  c.DrawWavyLine(0, 10, 1e30f, 10, &pen);
  EXPECT_LE(Points(c.Paths.back().get()).size(), 40000u);
  c.Paths.clear();
  c.DrawWavyLine(NAN, 10, 100, 10, &pen);
  c.DrawWavyLine(0, 10, NAN, 10, &pen);
  EXPECT_TRUE(c.Paths.empty());
}

TEST_F(Canvas, ShapesGoThroughPaths) {
  THtPen pen(0xFF000000, 2);
  THtBrush brush(0xFF00FF00);
  c.DrawLine(&pen, 1, 2, 3, 4);
  c.DrawRectangle(&pen, TRectF{1, 1, 5, 5});
  c.FillRectangle(&brush, 1, 1, 4, 4);
  c.DrawEllipse(&pen, 0, 0, 10, 10);
  c.FillEllipse(&brush, 0, 0, 10, 10);
  c.DrawArc(&pen, 0, 0, 10, 10, 0, 90);
  c.FillRoundRect(&brush, TRectF{0, 0, 20, 20}, 3, 3);
  // One entry per call above, in the same order. Draw calls log the pen's colour and width, fill
  // calls only the brush colour.
  EXPECT_EQ(c.Log, (std::vector<std::string>{"DrawPath FF000000 w2", "DrawPath FF000000 w2", "FillPath FF00FF00",
                                             "DrawPath FF000000 w2", "FillPath FF00FF00", "DrawPath FF000000 w2",
                                             "FillPath FF00FF00"}));
  // Ellipses are one closed arc; the arc keeps its angles.
  const auto& e = static_cast<THtCustomPath*>(c.Paths[3].get())->Recs;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Kind, prArc);
  EXPECT_EQ(e[1].Kind, prCloseFigure);
  EXPECT_EQ(static_cast<THtCustomPath*>(c.Paths[5].get())->Recs[0].Points[2], (TPointF{0, 90}));

  // RoundRect: eight strokes, or one ellipse when the radius covers the box.
  c.Log.clear();
  c.Paths.clear();
  c.RoundRect(&pen, TRectF{0, 0, 40, 20}, 5, 5);
  // Arcs and straight edges alternate clockwise from the top left corner: even indexes hold the
  // arcs, odd ones the edge that follows.
  ASSERT_EQ(c.Paths.size(), 8u);
  // Corner boxes lie in the rectangle inset by half the pen, where the edges run.
  const TPointF corners[] = {{1, 1}, {29, 1}, {29, 9}, {1, 9}};
  for (int k = 0; k < 4; ++k) {
    const auto& arc = static_cast<THtCustomPath*>(c.Paths[2 * k].get())->Recs[0];
    EXPECT_EQ(arc.Points[0], corners[k]) << k;
    EXPECT_EQ(arc.Points[1], (TPointF{10, 10}));
    // The start angles are 178, 268, 358 and 88; the last one is 448 wrapped by 360. The extra
    // degrees make each arc overlap the edges beside it.
    EXPECT_EQ(arc.Points[2], (TPointF{Single((178 + 90 * k) % 360), 94}));  // from 180 - w, sweep 90 + 2w
  }
  // The edge runs between the ends of the arcs: from 1 + 5 = 6 to 39 - 5 = 34 along the top, and
  // from 6 to 19 - 5 = 14 down the left side.
  EXPECT_EQ(Points(c.Paths[1].get()), (std::vector<TPointF>{{6, 1}, {34, 1}}));
  EXPECT_EQ(Points(c.Paths[7].get()), (std::vector<TPointF>{{1, 6}, {1, 14}}));
  c.Paths.clear();
  // Twice the radius of 30 exceeds the width of 40, so no straight edge is left at the top.
  c.RoundRect(&pen, TRectF{0, 0, 40, 20}, 30, 5);
  ASSERT_EQ(c.Paths.size(), 1u);
  EXPECT_EQ(static_cast<THtCustomPath*>(c.Paths[0].get())->Recs[0].Kind, prArc);

  c.Log.clear();
  c.Clear(0xFF123456);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"FillPath FF123456"}));
  // Clear fills one fixed, far oversized rectangle; its third point does not depend on the canvas
  // size of 200.
  EXPECT_EQ(Points(c.Paths.back().get())[2], (TPointF{100000, 400000}));
}

TEST_F(Canvas, FormControlPictures) {
  // The outline of the box is one stroke of width 1, and a tick adds two of width 2. The last case
  // sets both hover and disabled to show that the disabled colour wins.
  struct Case {
    bool checked, active, hover, disabled;
    std::vector<std::string> log;
  } checks[] = {
      {false, false, false, false, {"DrawPath FF000000 w1"}},
      {true, false, true, false, {"DrawPath FF000050 w1", "DrawPath FF000050 w2", "DrawPath FF000050 w2"}},
      {true, false, true, true, {"DrawPath FFAAAAAA w1", "DrawPath FFAAAAAA w2", "DrawPath FFAAAAAA w2"}},
  };
  for (const Case& k : checks) {
    c.Log.clear();
    c.DrawCheck(TRectF{0, 0, 16, 16}, 96, k.checked, k.active, k.hover, k.disabled);
    EXPECT_EQ(c.Log, k.log);
  }
  c.Log.clear();
  c.DrawRadio(TRectF{0, 0, 16, 16}, 96, true, false, false, false);
  // The ring is stroked first, then the dot is filled; an unchecked button would lack the second
  // entry.
  EXPECT_EQ(c.Log, (std::vector<std::string>{"DrawPath FF000000 w1", "FillPath FF000000"}));
  // Hover picks the light fill colours. Active, tested here together with hover, darkens the lower
  // two colours and changes the border.
  struct Button {
    bool active, hover;
    std::string fill;
    std::string pen;
  } buttons[] = {
      {true, true, "FillPath 00000000 FFE3F9FF FFE3F9FF FFA5D0E5 FFA5D0E5", "DrawPath FF505090 w1"},
      {false, true, "FillPath 00000000 FFE3F9FF FFE3F9FF FFBADFF0 FFBADFF0", "DrawPath FF909090 w1"},
      {false, false, "FillPath 00000000 FFEEEEEE FFEEEEEE FFDDDDDD FFDDDDDD", "DrawPath FF909090 w1"},
  };
  for (const Button& b : buttons) {
    c.Log.clear();
    c.DrawButton(TRectF{0, 0, 60, 20}, 96, false, b.active, b.hover, false);
    ASSERT_EQ(c.Log.size(), 9u);  // the fill, then the eight strokes of RoundRect
    EXPECT_EQ(c.Log[0], b.fill);
    EXPECT_EQ(c.Log[1], b.pen);
  }
}

TEST_F(Canvas, TextShadowDrawsTwice) {
  THtFontCollection fc(&c, false);
  THtFont* f = fc.GetFont(u"DejaVu Sans", 12, {});
  THtTextStyle st;
  st.Color = 0xFF000000;
  c.DrawTextShadow(u"Hi", TRectF{10, 10, 50, 30}, st, f, 2, 3, 4, 0x80FF0000);
  // The shadow is offset by 2 and 3 from (10, 10) and has to come first, so that the text covers
  // it where they overlap.
  EXPECT_EQ(c.Log, (std::vector<std::string>{"DrawString Hi 12,13 80FF0000", "DrawString Hi 10,10 FF000000"}));
  EXPECT_GT(TTestCanvas::ClassInfo().MeasureString(u"Hello", f, st, 1, 1, 5), 10);
  // The last two arguments are a start counted from 1 and a length. A length of 0 measures 0, and
  // a length past the end is cut, so 1000 characters from position 4 of "Hello" measure like "lo".
  EXPECT_EQ(TTestCanvas::ClassInfo().MeasureString(u"Hello", f, st, 1, 3, 0), 0);
  EXPECT_EQ(TTestCanvas::ClassInfo().MeasureString(u"Hello", f, st, 1, 4, 1000),
            TTestCanvas::ClassInfo().MeasureString(u"lo", f, st, 1, 1, 2));
}

// ---- Tiles and backgrounds ------------------------------------------------------------

THtImage* Img(Integer w, Integer h) {
  // Owns the images until the program ends, so the returned pointers stay valid in every test.
  // Only width and height are set, which is enough for placement.
  static std::vector<std::unique_ptr<THtImage>> keep;
  keep.push_back(std::make_unique<THtImage>());
  keep.back()->Width = w;
  keep.back()->Height = h;
  return keep.back().get();
}

TEST_F(Canvas, TileImagePlacement) {
  // The origin is subtracted from the left edge: the first tile starts at 0 - 10 = -10, and tiles
  // follow every 30 until the right edge at 90 is covered.
  c.TileImage(Img(30, 30), 30, 30, TRectF{0, 0, 90, 30}, TPointF{10, 0}, true, false, 1, 0);
  EXPECT_EQ(c.Images, (std::vector<TRectF>{{-10, 0, 20, 30}, {20, 0, 50, 30}, {50, 0, 80, 30}, {80, 0, 110, 30}}));
  c.Images.clear();
  // Negative origins wrap into one tile; both axes.
  c.TileImage(Img(10, 10), 10, 10, TRectF{5, 5, 25, 15}, TPointF{-3, -13}, true, true, 1, 0);
  // In x, -3 wraps to 7 and the first tile starts at 5 - 7 = -2, giving -2, 8 and 18. In y, -13
  // also wraps to 7, giving -2 and 8, hence 3 * 2 tiles.
  EXPECT_EQ(c.Images.size(), 6u);
  EXPECT_EQ(c.Images[0], (TRectF{-2, -2, 8, 8}));
  c.Images.clear();
  // Tiles below a pixel, non-finite areas and absurd counts draw nothing.
  c.TileImage(Img(10, 10), 0.3f, 10, TRectF{0, 0, 100, 100}, {}, true, true, 1, 0);
  c.TileImage(Img(10, 10), 0, 0, TRectF{0, 0, 100, 100}, {}, true, true, 1, 0);
  c.TileImage(Img(10, 10), NAN, 10, TRectF{0, 0, 100, 100}, {}, true, true, 1, 0);
  c.TileImage(Img(10, 10), 10, 10, TRectF{0, 0, INFINITY, 100}, {}, true, true, 1, 0);
  c.TileImage(Img(10, 10), 1, 1, TRectF{0, 0, 1e9f, 1e9f}, {}, true, true, 1, 0);
  EXPECT_TRUE(c.Images.empty());
}

TEST_F(Canvas, FillImagePlacement) {
  // The area is 100 by 20 and the image 20 by 10. Cover takes the larger factor, 100 / 20 = 5, and
  // contain the smaller, 20 / 10 = 2. Centring gives (100 - 20) / 2 = 40 and (20 - 10) / 2 = 5. A
  // repeated image placed at 7 steps back one tile to -13 so that the left edge is covered.
  struct Case {
    const char* what;
    TBackgroundSize size;
    TBackgroundRepeat repeat;
    TMeasureFlag posX, posY;  // mfNotAuto: a length of 7 px
    Single sizeX;             // 0: auto
    std::vector<TRectF> want;
  } cases[] = {
      {"cover, wide area", bsCover, brNoRepeat, mfLeft, mfTop, 0, {{0, 0, 100, 50}}},
      {"contain, wide area", bsContain, brNoRepeat, mfLeft, mfTop, 0, {{0, 0, 40, 20}}},
      {"no-repeat centred", bsAuto, brNoRepeat, mfCenter, mfCenter, 0, {{40, 5, 60, 15}}},
      {"no-repeat right bottom, origin delta", bsAuto, brNoRepeat, mfRight, mfBottom, 0, {{78, 7, 98, 17}}},
      {"no-repeat at 7 px", bsAuto, brNoRepeat, mfNotAuto, mfNotAuto, 0, {{7, 7, 27, 17}}},
      {"repeat-x centred", bsAuto, brRepeatX, mfCenter, mfTop, 0,
       {{0, 0, 20, 10}, {20, 0, 40, 10}, {40, 0, 60, 10}, {60, 0, 80, 10}, {80, 0, 100, 10}}},
      {"repeat-x at 7 px", bsAuto, brRepeatX, mfNotAuto, mfTop, 0,
       {{-13, 0, 7, 10}, {7, 0, 27, 10}, {27, 0, 47, 10}, {47, 0, 67, 10}, {67, 0, 87, 10}, {87, 0, 107, 10}}},
      {"sized 50 px", bsSize, brRepeatX, mfLeft, mfTop, 50, {{0, 0, 50, 10}, {50, 0, 100, 10}}},
      {"sized 0.3 px", bsSize, brRepeat, mfLeft, mfTop, 0.3f, {}},
  };
  for (const Case& k : cases) {
    TElementBackground bg;
    bg.Size = k.size;
    bg.Repeat = k.repeat;
    // Pairs each position with its wanted flag; the pointers lead into bg, so both branches change
    // the background passed to FillImage.
    for (auto [m, f] : {std::pair{&bg.PositionX, k.posX}, {&bg.PositionY, k.posY}}) {
      if (f == mfNotAuto)
        m->SetPx(7);
      else
        m->Flags.Include(f);
    }
    if (k.sizeX != 0) bg.SizeX.SetPx(k.sizeX);
    c.Images.clear();
    // The label steers the test: a case with "delta" in its text gets an origin offset of 2 and 3,
    // which moves the right bottom image from (80, 10) to (78, 7). Rewording a label can change
    // what is tested.
    const bool delta = std::string(k.what).find("delta") != std::string::npos;
    c.FillImage(TRectF{0, 0, 100, 20}, Img(20, 10), delta ? 2 : 0, delta ? 3 : 0, &bg, 1, 0);
    EXPECT_EQ(c.Images, k.want) << k.what;
  }
  TElementBackground bg;
  c.Images.clear();
  // An image without size and an area of undefined width must both leave the list empty.
  c.FillImage(TRectF{0, 0, 100, 20}, Img(0, 0), 0, 0, &bg, 1, 0);
  c.FillImage(TRectF{0, 0, NAN, 20}, Img(10, 10), 0, 0, &bg, 1, 0);
  EXPECT_TRUE(c.Images.empty());
}

// ---- Pixels -----------------------------------------------------------------------------

TEST_F(Canvas, DrawsPixels) {
  THtCanvasScene scene;
  scene.Init(nullptr, TRect{0, 0, 200, 200});
  c.BeginScene(scene);
  c.FillRectangle(c.GetBrush(0xFFFF0000), 10, 10, 20, 20);
  EXPECT_EQ(c.Pixel(20, 20), 0xFFFF0000u);
  EXPECT_EQ(c.Pixel(35, 20), 0xFFFFFFFFu);
  // The shift moves the ellipse's box to 60..80 by 10..30, so its centre is at (70, 20) and (61,
  // 11) lies in the corner of the box.
  c.TranslateTransform(50, 0);
  c.FillEllipse(c.GetBrush(0xFF0000FF), 10, 10, 20, 20);
  EXPECT_EQ(c.Pixel(70, 20), 0xFF0000FFu);
  EXPECT_EQ(c.Pixel(61, 11), 0xFFFFFFFFu);  // outside the circle, inside its box
  // Hostile geometry draws nothing and breaks nothing.
  c.FillEllipse(c.GetBrush(0xFF00FF00), NAN, 0, INFINITY, -5);
  c.RoundRect(c.GetPen(0xFF00FF00, NAN), TRectF{0, 0, NAN, 1e30f}, -INFINITY, NAN);
  c.DrawArc(c.GetPen(0xFF00FF00, 1), 0, 0, 1e38f, 1e38f, NAN, 1e30f);
  c.FillRoundRect(c.GetBrush(0xFF00FF00), TRectF{0, 0, -10, -10}, 1e30f, -1);
  // Proves that the calls above left the canvas usable and the shift of 50 in force: the rectangle
  // covers 150..160 by 100..110, around the pixel checked.
  c.FillRectangle(c.GetBrush(0xFF000000), 100, 100, 10, 10);
  EXPECT_EQ(c.Pixel(155, 105), 0xFF000000u);
  c.EndScene();
}

}  // namespace
