/*
 * Draws through THtCanvasGP onto bitmaps in memory and checks the resulting pixels, either against
 * fixed ARGB values or against the same drawing made by THtCanvasDX. A drawing test opens a scene,
 * issues its calls, and reads pixels back from the scene's bitmap; other tests look directly at
 * the GDI+ objects held by pens, brushes, paths, fonts and images. Comparisons between the two
 * canvases allow a small tolerance. Some tests change process-wide state, namely
 * HtDefaultCanvasClass, GPMeasureFactory and fonts of the shared collection, and have to put it
 * back before they end because later tests use it too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "backends/canvasgp.h"
#include "backends/fontgp.h"
#include "backends/imagegp.h"
#include "backends/pathgp.h"
#include "draw/matrix.h"
#include "dxscene.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

namespace {

using TGPScene = TSceneOf<THtCanvasGP>;
constexpr Cardinal kWhiteGP = 0xFFFFFFFF, kBlackGP = 0xFF000000;

// The font comes from the shared collection, and the tests use it without deleting it.
THtFont* GPFont(const String& Family, Single Height, THtFontStyles Style = {}) {
  return THtCanvasGP::ClassInfo().SharedFontCollection()->GetFont(Family, Height, Style, {});
}

// The path is relative, so the tests have to run from the directory that contains tests/.
TBytes GPFixture(const char* Name) {
  TFileStream f(String(u"tests/fixtures/images/") + UTF8ToString(Name), fmOpenRead);
  TBytes b(size_t(f.Size()));
  f.ReadBuffer(b.data(), Integer(b.size()));
  return b;
}

// The ink box of the pixels that are not white.
TRect InkBox(TBitmap& B) {
  // Starts inside out, so a blank bitmap of 200 x 60 returns {200, 60, -1, -1} and callers detect
  // it by Left > Right. Right and Bottom are inclusive: one inked pixel at (5, 7) gives {5, 7, 5,
  // 7}.
  TRect r{B.Width(), B.Height(), -1, -1};
  for (Integer y = 0; y < B.Height(); ++y)
    for (Integer x = 0; x < B.Width(); ++x) {
      Cardinal v;
      std::memcpy(&v, B.ScanLine(y) + x * 4, 4);
      // The whole 32-bit value is compared, so a pixel whose alpha is not 255 counts as ink as
      // well.
      if (v != 0xFFFFFFFF) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
    }
  return r;
}

}  // namespace

TEST(CanvasGP, ClassAnswersAndStartUp) {
  const THtCanvasMeta& cls = THtCanvasGP::ClassInfo();
  // The default canvas's start-up came later and took the place.
  EXPECT_EQ(HtDefaultCanvasClass, &THtCanvasDX::ClassInfo());
  // Comparing the bits checks the exact set: a flag too many fails as surely as a missing one.
  EXPECT_EQ(cls.GetFlags().AsBits(), (THtCanvasFlags{hcfNeedBuffer, hcfScaleCanvasDrawing}.AsBits()));
  EXPECT_EQ(cls.PathClass(), &THtPathGP::ClassInfo());
  EXPECT_EQ(cls.PenClass(), &THtPenGP::ClassInfo());
  EXPECT_EQ(cls.BrushClass(), &THtBrushGP::ClassInfo());
  EXPECT_EQ(cls.FontClass(), &THtFontGP::ClassInfo());
  EXPECT_EQ(cls.ImageClass(), &THtImageGP::ClassInfo());
  EXPECT_EQ(cls.BitmapClass(), &THtBitmapGP::ClassInfo());
  EXPECT_EQ(cls.SharedFontCollection(), cls.SharedFontCollection());
  // A created collection belongs to the caller, hence the unique_ptr; the shared one is only
  // borrowed.
  std::unique_ptr<THtFontCollection> own(cls.CreateFontCollection());
  EXPECT_NE(own.get(), cls.SharedFontCollection());
  TStringList names;
  cls.GetFonts(&names);
  EXPECT_GE(names.IndexOf(u"DejaVu Sans"), 0);
  // On Windows a leading '@' marks the vertical variant of a font, which the list must leave out.
  for (Integer i = 0; i < names.Count(); ++i) EXPECT_NE(names[i][0], u'@');
  // An image-list item as an icon file holding the image's PNG.
  TImageList list;
  list.SetSize(16, 16);
  TCanvas img(16, 16);
  ASSERT_EQ(list.Add(img), 0);
  const TBytes ico = cls.ImageListItemtoBytes(&list, 0);
  ASSERT_GT(ico.size(), 30u);
  // The icon header says: reserved 0, type 1, one image, then the entry's width and height of 16.
  // The header takes 6 bytes and the single entry 16, so the picture data begins at byte 22, where
  // the PNG signature is checked next.
  EXPECT_EQ((std::vector<Byte>(ico.begin(), ico.begin() + 8)), (std::vector<Byte>{0, 0, 1, 0, 1, 0, 16, 16}));
  EXPECT_EQ(ico[22], 0x89);
  EXPECT_EQ(ico[23], 'P');
  EXPECT_TRUE(cls.ImageListItemtoBytes(&list, 1).empty());
  // InitializeCanvasGP fills the default only while it is null. The slot is emptied to see it
  // filled, then the saved class is put back before the last call, which must leave it alone.
  // Without that restore, later tests would get the wrong default canvas.
  THtCanvasClass saved = HtDefaultCanvasClass;
  HtDefaultCanvasClass = nullptr;
  InitializeCanvasGP();
  EXPECT_EQ(HtDefaultCanvasClass, &cls);
  InitializeCanvasGP();
  HtDefaultCanvasClass = saved;
  InitializeCanvasGP();
  EXPECT_EQ(HtDefaultCanvasClass, saved);
}

TEST(CanvasGP, PensAndBrushesMirrorIntoGdiplus) {
  THtPenGP pen(kBlackGP, 2);
  EXPECT_EQ(pen.Pen.MiterLimit(), 5);
  const struct {
    THtPenStyle Style;
    GpDashStyle Dash;
  } styles[] = {{hpsSolid, DashStyleSolid}, {hpsDash, DashStyleDash}, {hpsDot, DashStyleDot},
                {hpsDashDot, DashStyleDashDot}, {hpsDashDotDot, DashStyleDashDotDot}, {hpsClear, DashStyleCustom}};
  // One pen goes through all the styles. The last row leaves it at hpsClear, so its dash style is
  // already DashStyleCustom when the dashes are set further down.
  for (const auto& s : styles) {
    pen.SetStyle(s.Style);
    EXPECT_EQ(pen.Pen.DashStyle(), s.Dash) << int(s.Style);
  }
  pen.SetLineCap(lcRound);
  EXPECT_EQ(pen.Pen.StartCap(), LineCapRound);
  EXPECT_EQ(pen.Pen.EndCap(), LineCapRound);
  // The line cap goes to both ends of the line but not to the dashes, which stay flat.
  EXPECT_EQ(pen.Pen.DashCap(), DashCapFlat);
  pen.SetAlignInset(true);
  EXPECT_TRUE(pen.AlignInset());
  pen.SetDashes({5, 5});
  EXPECT_EQ(pen.Pen.DashStyle(), DashStyleCustom);  // untouched by SetDashes
  // A linear gradient over a flat rectangle keeps a height of 1 and turns by -90.
  THtBrushGP g(THtGradientTag{}, {10, 10, 50, 10}, 0xFFFF0000, 0xFF0000FF, 180, {10, 10, 50, 10});
  // The cast is valid only for a linear brush, so the ASSERT on Kind has to come before anything
  // reads through lin.
  auto* lin = static_cast<GpLinearGradientBrush*>(g.Brush.get());
  ASSERT_EQ(g.Brush->Kind(), gbkLinear);
  EXPECT_EQ(lin->Rect().Height, 1);
  // 50 - 10 = 40; only the height, 10 - 10 = 0, is raised to 1.
  EXPECT_EQ(lin->Rect().Width, 40);
  TRasterPaint p;
  ASSERT_TRUE(lin->Paint(p));
  EXPECT_NEAR(p.Start.X, p.End.X, 1e-3);  // 180 - 90: top to bottom
  // No colours have been set on this radial brush, so it has no GDI+ brush yet; code that uses
  // Brush must expect null.
  THtBrushGP r(THtRadialTag{}, 0, 0, 10, 10, 10, 10, 5, nullptr);
  EXPECT_EQ(r.Brush, nullptr);
}

TEST(CanvasGP, PathsKeepBothCopiesInStep) {
  THtPathGP p;
  p.MoveTo(10, 10);
  p.LineTo(20, 10);
  // MoveTo alone adds no segment, so one move and one line count as 1.
  EXPECT_EQ(p.Path.Raster().SegmentCount(), 1);
  EXPECT_EQ(p.Path.Raster().Points().front().X, 10);
  THtPathGP q;
  // A line of no length adds nothing to the GDI+ path. It is remembered as a move to (5, 5)
  // instead, and the clone taken below does not carry that flag over.
  q.AddLine(5, 5, 5, 5);
  EXPECT_TRUE(q.Path.Raster().Empty());
  EXPECT_TRUE(q.LastIsMoveTo);
  EXPECT_EQ(q.LastMoveTo, (TPointF{5, 5}));
  std::unique_ptr<THtPathGP> c(static_cast<THtPathGP*>(q.Clone()));
  EXPECT_FALSE(c->LastIsMoveTo);
  THtPathGP r;
  r.AddRectangle(10, 10, 20, 20);
  TRectF b;
  r.GetBounds(b, nullptr);
  // The path's own bounds begin half a unit before the coordinate given, 10 - 0.5 = 9.5, while
  // CustomPath keeps the plain 10. The two answers are not interchangeable.
  EXPECT_EQ(b.Left, 9.5f);
  EXPECT_EQ(b.Top, 9.5f);
  r.CustomPath()->GetBounds(b, nullptr);
  EXPECT_EQ(b.Left, 10);
  THtPathGP e;
  // An empty list still opens a figure, although no segment is added.
  e.AddBeziers({});
  EXPECT_TRUE(e.InFigure);
  EXPECT_TRUE(e.Path.Raster().Empty());
  THtPathGP rr;
  rr.AddRoundRect(0, 0, 20, 20, 4, 4);
  EXPECT_EQ(rr.Path.Raster().Ops().back(), TRasterPath::opClose);
  EXPECT_FALSE(rr.FillModeWinding());
  rr.SetFillModeWinding(true);
  EXPECT_TRUE(rr.FillModeWinding());
}

// The hit-test region follows the path: a region kept from the first test
// would answer for an outline that is gone.
TEST(CanvasGP, PointInPathFollowsTheCurrentGeometry) {
  // One canvas and one path serve the whole test, and each change to the path follows a hit test,
  // so an answer remembered from before the change would show.
  THtCanvasGP c;
  THtPathGP p;
  p.AddRectangle(0, 0, 10, 10);
  EXPECT_TRUE(c.PointInPath(5, 5, &p));
  EXPECT_FALSE(c.PointInPath(25, 5, &p));
  p.Clear();
  EXPECT_FALSE(c.PointInPath(5, 5, &p));
  p.AddRectangle(20, 0, 10, 10);
  EXPECT_TRUE(c.PointInPath(25, 5, &p));
  p.Transform(IdentityMatrix());
  THtMatrixData m;
  // Moves the rectangle by 100, from x 20..30 to 120..130: the point at 25 falls outside and 125
  // inside.
  m.Init(1, 0, 0, 1, 100, 0);
  p.Transform(m);
  EXPECT_FALSE(c.PointInPath(25, 5, &p));
  EXPECT_TRUE(c.PointInPath(125, 5, &p));
}

TEST(CanvasGP, StateClipsAndSnapping) {
  TGPScene s;
  s.Begin();
  // A try block rather than EXPECT_THROW, because the message is checked too. FAIL returns from
  // the test and throws nothing, so the handler cannot mistake it for the expected exception.
  try {
    s.Canvas.RestoreState();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Restore from empty GDI+ state stack");
  }
  // Identity: SnapHalf leaves coordinates, SnapCoord rounds halves away from zero.
  EXPECT_EQ(s.Canvas.SnapHalf(10.3f, true), 10.3f);
  // Rounding halves to even would give 10 and -10 here.
  EXPECT_EQ(s.Canvas.SnapCoord(10.5f), 11);
  EXPECT_EQ(s.Canvas.SnapCoord(-10.5f), -11);
  // A thin width is raised to one whole pixel so the line stays visible, but 0 stays 0 and does
  // not turn into a hairline.
  EXPECT_EQ(s.Canvas.SnapWidth(0.2f), 1);
  EXPECT_EQ(s.Canvas.SnapWidth(0), 0);
  std::unique_ptr<THtBrush> red(new THtBrushGP(0xFFFF0000));
  s.Canvas.SaveState();
  s.Canvas.IntersectClip(TRectF{0, 0, 20, 20});
  s.Canvas.FillRectangle(red.get(), 0, 0, 60, 60);
  s.Canvas.RestoreState();
  EXPECT_EQ(s.Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(s.Pixel(30, 30), kWhiteGP);
  // Drawn after the clip has been restored, so the pixel at (40, 40) stays white because of the
  // zero width and the negative height, not because of clipping.
  s.Canvas.FillRectangle(red.get(), 40, 40, 0, 10);
  s.Canvas.FillRectangle(red.get(), 40, 40, 10, -1);
  EXPECT_EQ(s.Pixel(40, 40), kWhiteGP);
  // The matrix: translated by 30, a rectangle at 0 lands at 30.
  THtCustomMatrix t(1, 0, 0, 1, 30, 0);
  s.Canvas.MatrixTransform(&t, true);
  s.Canvas.FillRectangle(red.get(), 0, 50, 5, 5);
  EXPECT_EQ(s.Pixel(32, 52), 0xFFFF0000u);
  s.Canvas.EndScene();
}

TEST(CanvasGP, LinesAndRectanglesOnDevicePixels) {
  TGPScene s;
  s.Begin();
  // Narrower than a pixel on purpose: drawing snaps the width to 1 and stores it in the pen, so
  // the rectangle below is drawn with the changed pen.
  std::unique_ptr<THtPen> pen(new THtPenGP(kBlackGP, 0.4f));
  // Horizontal: aliased, a whole device pixel; the pen keeps the snapped width.
  s.Canvas.DrawLine(pen.get(), 5, 10.5f, 40, 10.5f);
  EXPECT_EQ(s.Pixel(20, 10), kBlackGP);
  EXPECT_EQ(s.Pixel(20, 9), kWhiteGP);
  EXPECT_EQ(s.Pixel(20, 11), kWhiteGP);
  EXPECT_EQ(pen->Width(), 1);
  // A one-pixel border inside its box.
  s.Canvas.DrawRectangle(pen.get(), 10, 20, 10, 10);
  // The box spans x 10 to 20, so its border columns are 10 and 19, and neither 9 nor 20 may be
  // touched.
  EXPECT_EQ(s.Pixel(10, 25), kBlackGP);
  EXPECT_EQ(s.Pixel(19, 25), kBlackGP);
  EXPECT_EQ(s.Pixel(9, 25), kWhiteGP);
  EXPECT_EQ(s.Pixel(20, 25), kWhiteGP);
  s.Canvas.EndScene();
  // A dashed rectangle above 1000 pixels is outlined solid (and keeps its style).
  TGPScene big(1200, 30);
  big.Begin();
  std::unique_ptr<THtPen> dash(new THtPenGP(kBlackGP, 2));
  dash->SetStyle(hpsDash);
  big.Canvas.DrawRectangle(dash.get(), 0, 0, 1100, 20);
  Integer ink = 0;
  // Counts the inked pixels of the top edge from x = 2 to 1089. A solid line gives 1090 - 2 =
  // 1088, and any dash gap would lower the count.
  for (Integer x = 2; x < 1090; ++x) ink += big.Pixel(x, 0) != kWhiteGP;
  EXPECT_EQ(ink, 1088);
  EXPECT_EQ(dash->Style(), hpsDash);
  big.Canvas.EndScene();
}

TEST(CanvasGP, RadialFillsMatchTheDefaultCanvas) {
  TGPScene g;
  TScene d;
  for (THtCanvas* c : {static_cast<THtCanvas*>(&g.Canvas), static_cast<THtCanvas*>(&d.Canvas)}) {
    THtCanvasScene sc;
    // Each canvas gets its own bitmap, chosen by comparing addresses, while the rest of the loop
    // is the same code for both.
    sc.Init(c == &g.Canvas ? &g.Bitmap.Canvas() : &d.Bitmap.Canvas(), {0, 0, 60, 60});
    c->BeginScene(sc);
    // The brush is made by the canvas's own brush class, so each side is tested with its native
    // gradient.
    std::unique_ptr<THtBrush> b(c->CanvasClass()->BrushClass()->CreateRadialGradient(0, 0, 30, 30, 30, 30, 20, nullptr));
    b->SetGradientColors({0, 1}, {0xFFFFFF00, 0xFF008000});
    c->FillRectangle(b.get(), 0, 0, 60, 60);
    std::unique_ptr<THtBrush> none(c->CanvasClass()->BrushClass()->CreateRadialGradient(0, 0, 5, 5, 5, 5, 5, nullptr));
    c->FillRectangle(none.get(), 0, 0, 10, 10);  // no colours: nothing
    c->EndScene();
  }
  // The samples run from (30, 30) out to (2, 2), about 40 units away. Here alpha is compared along
  // with the colours.
  for (const TPoint& p : {TPoint{30, 30}, TPoint{40, 30}, TPoint{30, 45}, TPoint{2, 2}, TPoint{58, 30}}) {
    const Cardinal a = g.Pixel(p.X, p.Y), b = d.Pixel(p.X, p.Y);
    for (int sh = 0; sh < 32; sh += 8)
      EXPECT_NEAR(Integer((a >> sh) & 255), Integer((b >> sh) & 255), 6) << p.X << "," << p.Y;
  }
}

// Rounded outlines are one figure: corners meet their sides as on the default canvas.
TEST(CanvasGP, RoundedOutlinesMatchTheDefaultCanvas) {
  TGPScene g(100, 60);
  TScene d(100, 60);
  g.Begin();
  d.Begin();
  THtPen thick(0xFF800000, 4), thin(kBlackGP, 1);
  for (THtCanvas* c : {static_cast<THtCanvas*>(&g.Canvas), static_cast<THtCanvas*>(&d.Canvas)}) {
    c->RoundRect(&thick, {50, 10, 90, 40}, 10, 10);
    c->RoundRect(&thin, {5, 10, 45, 40}, 6, 6);
    // Off the pixel grid: the sides still go on whole pixels.
    c->RoundRect(&thin, {5.3f, 44.3f, 95.3f, 58.3f}, 4, 4);
  }
  g.Canvas.EndScene();
  d.Canvas.EndScene();
  Integer differ = 0;
  for (Integer y = 0; y < 60; ++y)
    for (Integer x = 0; x < 100; ++x) {
      const Cardinal a = g.Pixel(x, y), b = d.Pixel(x, y);
      Integer worst = 0;
      // Takes the largest difference among the three colour channels and leaves alpha out.
      for (int sh = 0; sh < 24; sh += 8) worst = std::max(worst, std::abs(Integer((a >> sh) & 255) - Integer((b >> sh) & 255)));
      // Smoothed edges may differ a little between the two canvases, so a pixel counts only above
      // 64 levels, and at most 40 of the 6000 pixels may do so.
      differ += worst > 64;
    }
  EXPECT_LE(differ, 40);
}

TEST(CanvasGP, TextLandsWhereTheDefaultCanvasDrawsIt) {
  for (const char16_t* family : {u"DejaVu Sans", u"Liberation Serif"})
    for (Single size : {11.0f, 16.0f, 24.0f}) {
      TBitmap* bm[2];
      TGPScene g(200, 60);
      TScene d(200, 60);
      bm[0] = &g.Bitmap;
      bm[1] = &d.Bitmap;
      g.Begin();
      d.Begin();
      THtTextStyle st;
      st.Color = kBlackGP;
      const String text = u"Hxgly 123";
      g.Canvas.DrawString(text, {10, 10, 190, 50}, GPFont(family, size), st, 1, -1);
      d.Canvas.DrawString(text, {10, 10, 190, 50},
                          THtCanvasDX::ClassInfo().SharedFontCollection()->GetFont(family, size, {}, {}), st, 1, -1);
      g.Canvas.EndScene();
      d.Canvas.EndScene();
      const TRect a = InkBox(*bm[0]), b = InkBox(*bm[1]);
      // Without this, two blank bitmaps would have equal boxes and pass the comparisons below.
      ASSERT_LE(a.Left, a.Right);
      EXPECT_NEAR(a.Left, b.Left, 1) << size;
      EXPECT_NEAR(a.Top, b.Top, 1) << size;
      EXPECT_NEAR(a.Right, b.Right, 1) << size;
      EXPECT_NEAR(a.Bottom, b.Bottom, 1) << size;
    }
}

TEST(CanvasGP, FontsRealiseMeasureAndUnderline) {
  auto* f = static_cast<THtFontGP*>(GPFont(u"No Such Family 4711", 16));
  // Compared with whatever GpFontFamily resolves Arial to, not with a literal name, so the check
  // also holds where Arial itself is substituted.
  EXPECT_EQ(f->RealName, GpFontFamily(u"Arial").Name());
  auto* dv = static_cast<THtFontGP*>(GPFont(u"DejaVu Sans", 16));
  // Dividing cancels the font height, which leaves the ratio 1901 / 483, about 3.936.
  EXPECT_NEAR(dv->Ascent / dv->Descent, 1901.0 / 483.0, 1e-3);
  // Ascent, descent and line height as the default canvas reads them, the line
  // gap apart (Liberation Serif has one): layout rounds each on its own.
  for (const String family : {u"DejaVu Sans", u"Liberation Serif", u"Noto Serif"})
    for (const Single size : {13.0f, 16.0f}) {
      const THtFont* g = GPFont(family, size);
      const THtFont* d = THtCanvasDX::ClassInfo().SharedFontCollection()->GetFont(family, size, {}, {});
      EXPECT_NEAR(g->Ascent, d->Ascent, 1e-2) << ToUTF8(family) << size;
      EXPECT_NEAR(g->Descent, d->Descent, 1e-2) << ToUTF8(family) << size;
      EXPECT_NEAR(g->LineHeight, d->LineHeight, 1e-2) << ToUTF8(family) << size;
    }
  EXPECT_GT(dv->SpaceWidth, 4);
  EXPECT_FALSE(dv->Fixed);
  EXPECT_TRUE(static_cast<THtFontGP*>(GPFont(u"DejaVu Sans Mono", 16))->Fixed);
  // Underline alone keeps the GDI+ font; bold makes a new one.
  GpFont* before = dv->Font.get();
  dv->SetStyle({hfsUnderline});
  EXPECT_EQ(dv->Font.get(), before);
  // The font comes from the shared collection, so its style is put back before it is measured
  // below and used elsewhere.
  dv->SetStyle({});
  const THtCanvasMeta& cls = THtCanvasGP::ClassInfo();
  const THtTextStyle st;
  // A no-break space measures as a space; a second measurement is the cached one.
  const Single w = cls.MeasureString(u"a b", dv, st, 1, 1, -1);
  // Read after "a b" has been measured, so only the next two calls count. The first makes one
  // layout, since the no-break spelling was not cached yet, and the second makes none: made + 1.
  const Int64 made = TRasterTextLayout::Made();
  EXPECT_EQ(cls.MeasureString(u"a\u00A0b", dv, st, 1, 1, -1), w);
  EXPECT_EQ(cls.MeasureString(u"a\u00A0b", dv, st, 1, 1, -1), w);
  EXPECT_EQ(TRasterTextLayout::Made(), made + 1);
  EXPECT_EQ(cls.MeasureString(u"", dv, st, 1, 1, -1), 0);
  // A start of 7 lies beyond the three characters, which gives a width of 0 and no error.
  EXPECT_EQ(cls.MeasureString(u"abc", dv, st, 1, 7, -1), 0);
  // Underlines 1 pixel thick at 13 pixels, 2 at 19; nothing at height 0.
  for (const auto& [h, thick] : {std::pair<Single, Integer>{13, 1}, {19, 2}, {0, 0}}) {
    TGPScene s(80, 40);
    s.Begin();
    THtTextStyle red;
    red.Color = 0xFFFF0000;
    // The text is only spaces, so any ink in column 65 belongs to the underline and the number of
    // inked rows is its thickness.
    s.Canvas.DrawString(u"   ", {60, 2, 80, 40}, GPFont(u"DejaVu Sans", h, {hfsUnderline}), red, 1, -1);
    s.Canvas.EndScene();
    Integer rows = 0;
    for (Integer y = 0; y < 40; ++y) rows += s.Pixel(65, y) != kWhiteGP;
    EXPECT_EQ(rows, thick) << h;
  }
}

namespace {
// Fails every measurement after the first: the width of that one must not come back.
class TFailingMeasure : public TGPMeasure {
 public:
  // FDone is set before the base class is called, so exactly one measurement goes through. Later
  // calls return false and leave Width as it was, which exposes a caller that ignores the result
  // and uses an old value.
  bool Measure(const String& Text, const GpFont& Font, Single& Width) override {
    if (FDone) return false;
    FDone = true;
    return TGPMeasure::Measure(Text, Font, Width);
  }
  bool FDone = false;
};
}  // namespace

TEST(CanvasGP, AFailedMeasurementAnswersZeroAndIsNotCached) {
  // The measurer already in use has to go before the factory is replaced, so that the next
  // measurement gets a new one from it. The same pair of steps at the end removes the failing
  // measurer; otherwise later tests would measure nothing.
  FreeGPMeasure();
  GPMeasureFactory = []() -> TGPMeasure* { return new TFailingMeasure; };
  // A collection of its own makes sure the font is created here, under the failing measurer, and
  // keeps its odd state out of the shared fonts.
  std::unique_ptr<THtFontCollection> col(THtCanvasGP::ClassInfo().CreateFontCollection());
  THtFont* f = col->GetFont(u"DejaVu Sans", 15, {}, {});  // its space width takes the good measurement
  const THtTextStyle st;
  EXPECT_EQ(THtCanvasGP::ClassInfo().MeasureString(u"wide words", f, st, 1, 1, -1), 0);
  Single cached;
  // False means that no width is stored for these ten characters; cached is then not read.
  EXPECT_FALSE(f->GetWidth(u"wide words", 1, 10, cached));
  FreeGPMeasure();
  GPMeasureFactory = nullptr;
  // The same font now gives a real width, which it could not do if the 0 had been kept.
  EXPECT_GT(THtCanvasGP::ClassInfo().MeasureString(u"wide words", f, st, 1, 1, -1), 50);
}

TEST(CanvasGP, PicturesFramesAndBitmaps) {
  THtImageGP empty;
  empty.LoadFromBytes({});
  // Loaded does not promise a picture: empty input counts as loaded with a null GPImage, and the
  // junk bytes below as loaded with a width of 0. Code that draws has to check for both.
  EXPECT_TRUE(empty.Loaded());
  EXPECT_EQ(empty.GPImage(), nullptr);
  THtImageGP svg;
  const std::string markup = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  svg.LoadFromBytes(TBytes(markup.begin(), markup.end()));
  // SVG markup is not loaded as a picture, but its bytes are kept and can still be read back.
  EXPECT_FALSE(svg.Loaded());
  EXPECT_EQ(svg.GetBytes().size(), markup.size());
  // An 8-bit bitmap is drawn opaque.
  THtImageGP bmp;
  bmp.LoadFromBytes(GPFixture("bmp8.bmp"));
  ASSERT_TRUE(bmp.Loaded());
  ASSERT_NE(bmp.GPImage(), nullptr);
  EXPECT_EQ(bmp.GPImage()->Surface()->Pixel(0, 0) >> 24, 255u);
  THtImageGP junk;
  junk.LoadFromBytes({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_TRUE(junk.Loaded());
  EXPECT_EQ(junk.Width, 0);
  // Delays of 10, 20 and 5 hundredths: 30 ms steps.
  THtImageGP gif;
  gif.LoadFromBytes(GPFixture("anim_timing.gif"));
  ASSERT_TRUE(gif.Animated);
  // In hundredths of a second: 10 + 20 + 5.
  EXPECT_EQ(gif.Duration, 35);
  const bool expect[] = {false, false, false, true, false, false, false, false, false, false, true};
  // The fourth call brings the total to 120 ms, past the first delay of 100. The tenth reaches
  // exactly 300, the sum of the first two delays, and does not move on yet; the eleventh, at 330,
  // does.
  for (bool e : expect) EXPECT_EQ(gif.AdvanceFrame(30), e);
  EXPECT_EQ(gif.Frame(), 2);
  // AdvanceFrame moves only Frame; the active frame follows when SelectFrame is called.
  gif.SelectFrame();
  EXPECT_EQ(gif.ActiveFrame(), 2);
  // Bitmaps: a 32-bit fill is premultiplied.
  THtBitmapGP b(4, 4, true);
  b.FillRect({0, 0, 4, 4}, 0x80FF0000);
  Cardinal px;
  std::memcpy(&px, b.Bitmap->ScanLine(1) + 4, 4);
  // Red is scaled by alpha, 0xFF * 0x80 / 0xFF = 0x80, while alpha itself stays 0x80.
  EXPECT_EQ(px, 0x80800000u);
}

// Frames and delays as identify reads them (tools/golden/gif_delays.py), a delay
// of 0 read as 100 div the frame count; 101 frames or more without delays move
// on every tick.
TEST(CanvasGP, GifDelaysAgreeWithIdentify) {
  std::ifstream in("tests/fixtures/images/gif_delays.tsv");
  ASSERT_TRUE(in);
  std::string name;
  Integer frames;
  Integer files = 0;
  // Each record is a file name, a frame count and then that many delays, separated by white space.
  while (in >> name >> frames) {
    THtImageGP gif;
    gif.LoadFromBytes(GPFixture(name.c_str()));
    // A fatal check, because the loop below indexes Delays by the expected count.
    ASSERT_EQ(gif.FrameCount(), frames) << name;
    for (Integer i = 0; i < frames; ++i) {
      Cardinal d;
      in >> d;
      // The division is whole: 3 frames give 33, but 101 frames give 0, which is why such files
      // move on even when no time has passed.
      EXPECT_EQ(gif.Delays()[size_t(i)], d ? d : Cardinal(100 / frames)) << name << " " << i;
    }
    if (frames > 100) {
      EXPECT_TRUE(gif.AdvanceFrame(0));
      EXPECT_TRUE(gif.AdvanceFrame(0));
      EXPECT_EQ(gif.Frame(), 2);
    }
    ++files;
  }
  // Catches a table that is cut short or fails to parse, which would otherwise end the loop early
  // and pass.
  EXPECT_EQ(files, 3);
}

TEST(CanvasGP, ImagesWithOpacityAndTiles) {
  THtImageGP img;
  img.LoadFromBytes(GPFixture("bmp24.bmp"));
  // The test reads pixel (1, 1) and column Width - 2, so a smaller picture would make those checks
  // meaningless.
  ASSERT_GT(img.Width, 2);
  TGPScene s(120, 120);
  s.Begin();
  // At half opacity over white each channel is the mean of source and 255, rounded: a source of 0
  // gives (0 + 255 + 1) / 2 = 128.
  s.Canvas.DrawImage(&img, {0, 0, Single(img.Width), Single(img.Height)}, 0.5f);
  const Cardinal half = s.Pixel(1, 1);
  EXPECT_EQ(half >> 24, 255u);  // over white
  Cardinal src = img.GPImage()->Surface()->Pixel(1, 1);
  for (int sh = 0; sh < 24; sh += 8)
    EXPECT_NEAR(Integer((half >> sh) & 255), (Integer((src >> sh) & 255) + 255 + 1) / 2, 2);
  // Without horizontal repetition a tile covers its width less one pixel.
  TGPScene t(120, 40);
  t.Begin();
  t.Canvas.TileImage(&img, Single(img.Width), Single(img.Height), {0, 0, 120, 40}, {0, 0}, false, true, 1, 0);
  EXPECT_NE(t.Pixel(img.Width - 2, 5), kWhiteGP);
  EXPECT_EQ(t.Pixel(img.Width - 1, 5), kWhiteGP);
  t.Canvas.EndScene();
  s.Canvas.EndScene();
}

namespace {

// A hostile radial gradient filled on a canvas, then a red box in a new scene:
// the pixel the box covers.
template <class TCanvasKind>
uint32_t FillAfterHugeRadial() {
  // The brushes are plain THtBrush objects rather than a canvas's own kind, so the same code runs
  // for both canvases.
  TBitmap bmp;
  bmp.SetSize(64, 64);
  TCanvasKind c;
  THtCanvasScene s;
  s.Init(&bmp.Canvas(), {0, 0, 64, 64});
  c.BeginScene(s);
  // Combines values near the limit of a Single, a negative one and a NaN, and the colour stops
  // that follow all share position 0.
  std::unique_ptr<THtBrush> b(THtBrush::ClassInfo().CreateRadialGradient(0, 0, 2.4e20f, 797.6f, -2.2e38f, std::nanf(""),
                                                                         -7e11f, nullptr));
  b->SetGradientColors({0, 0, 0, 0}, {0xD3000000u, 0, 0, 0});
  c.FillRoundRect(b.get(), {0, 0, 0, 0}, 0, 0);
  c.EndScene();
  // The same canvas object is used again, so damage left behind by the first scene would show in
  // the second.
  c.BeginScene(s);
  THtBrush red(0xFFFF0000);
  c.FillRectangle(&red, 0, 0, 4, 4);
  c.EndScene();
  uint32_t px;
  // Reads pixel (1, 1), row 1 and 4 bytes in, which lies inside the 4 x 4 red box.
  std::memcpy(&px, bmp.ScanLine(1) + 4, 4);
  return px;
}

}  // namespace

// A gradient stretched past any size paints nothing and leaves the context
// usable (it ran the pixel library out of memory, breaking every later drawing).
TEST(CanvasGP, HugeRadialGradientLeavesTheContextUsable) {
  EXPECT_EQ(FillAfterHugeRadial<THtCanvasGP>(), 0xFFFF0000u);
  EXPECT_EQ(FillAfterHugeRadial<THtCanvasDX>(), 0xFFFF0000u);
}
