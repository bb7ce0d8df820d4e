#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "backends/canvasgdi.h"
#include "backends/canvasgp.h"
#include "backends/fontgdi.h"
#include "backends/imagegdi.h"
#include "backends/pathgdi.h"
#include "draw/matrix.h"
#include "dxscene.h"
#include "gdi/gdifonts.h"
#include "rtl/stringlist.h"
#include "vcl/imglist.h"

namespace {

using TGDIScene = TSceneOf<THtCanvasGDI>;
constexpr Cardinal kWhiteGDI = 0xFFFFFFFF;

Byte Blue(Cardinal Px) { return Byte(Px); }

TEST(CanvasGDI, ClassAnswers) {
  const auto& c = THtCanvasGDI::ClassInfo();
  EXPECT_EQ(c.FontClass(), &THtFontGDI::ClassInfo());
  EXPECT_EQ(c.ImageClass(), &THtImageGDI::ClassInfo());
  EXPECT_EQ(c.PathClass(), &THtPathGDI::ClassInfo());
  EXPECT_EQ(c.BitmapClass(), &THtBitmapGDI::ClassInfo());
  EXPECT_TRUE(c.GetFlags().Contains(hcfNeedBuffer));
  EXPECT_TRUE(c.GetFlags().Contains(hcfScaleCanvasDrawing));
  EXPECT_FALSE(c.GetFlags().Contains(hcfCacheTextWidth));
  EXPECT_NE(HtDefaultCanvasClass, &c);
  EXPECT_EQ(c.SharedFontCollection(), c.SharedFontCollection());
  THtCanvasGDI k;
  EXPECT_TRUE(k.AllowGDIP);
  EXPECT_FALSE(k.PrintMode);
  EXPECT_FALSE(k.Print(nullptr, u""));
}

TEST(CanvasGDI, StateStackAndSnapping) {
  TGDIScene s;
  s.Begin(2);
  EXPECT_THROW(s.Canvas.RestoreState(), Exception);
  for (int i = 0; i < 3000; ++i) s.Canvas.SaveState();
  for (int i = 0; i < 3000; ++i) s.Canvas.RestoreState();
  EXPECT_THROW(s.Canvas.RestoreState(), Exception);
  // A save left open by one scene is not restored by the next one.
  s.Canvas.SaveState();
  s.Canvas.EndScene();
  s.Begin(2);
  s.Canvas.SaveState();
  s.Canvas.RestoreState();
  try {
    s.Canvas.RestoreState();
    ADD_FAILURE() << "restored a save of the earlier scene";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Restore from empty GDI state stack");
  }
  // At scale 2 positions snap to half units before the rounding.
  EXPECT_EQ(s.Canvas.SnapToDevicePixel(10.3f), 10);
  EXPECT_EQ(s.Canvas.SnapToDevicePixelEnd(10.8f), 11);
  s.Canvas.EndScene();
  TGDIScene one;
  one.Begin(1);
  EXPECT_EQ(one.Canvas.SnapToDevicePixel(10.3f), 10);
  EXPECT_EQ(one.Canvas.SnapToDevicePixelEnd(20.7f), 21);
  one.Canvas.EndScene();
}

TEST(CanvasGDI, LinesAndRectangles) {
  TGDIScene s;
  s.Begin();
  THtPen pen(0xFF000000, 1);
  // From 10.3 to 20.7: pixels 10 to 21, both ends included.
  s.Canvas.DrawLine(&pen, 10.3f, 5.2f, 20.7f, 5.2f);
  EXPECT_EQ(s.Pixel(9, 5), kWhiteGDI);
  EXPECT_EQ(s.Pixel(10, 5), 0xFF000000);
  EXPECT_EQ(s.Pixel(21, 5), 0xFF000000);
  EXPECT_EQ(s.Pixel(22, 5), kWhiteGDI);
  EXPECT_EQ(s.Pixel(15, 4), kWhiteGDI);
  EXPECT_EQ(s.Pixel(15, 6), kWhiteGDI);

  // Fills: nothing for alpha 0 or no width; right and bottom edges left out.
  THtBrush none(0x00FF0000), red(0xFFFF0000), half(0x800000FF);
  s.Canvas.FillRectangle(&none, 30, 30, 10, 10);
  s.Canvas.FillRectangle(&red, 30, 30, 0, 10);
  EXPECT_EQ(s.Pixel(31, 31), kWhiteGDI);
  s.Canvas.FillRectangle(&red, 30, 30, 10, 10);
  EXPECT_EQ(s.Pixel(30, 30), 0xFFFF0000);
  EXPECT_EQ(s.Pixel(39, 39), 0xFFFF0000);
  EXPECT_EQ(s.Pixel(40, 39), kWhiteGDI);
  s.Canvas.FillRectangle(&half, 45, 45, 5, 5);
  const Cardinal h = s.Pixel(46, 46);
  EXPECT_NEAR(Blue(h), 255, 1);
  EXPECT_NEAR(Byte(h >> 16), 127, 2);  // red halved

  // A translucent width-3 outline: four strips, corners blended twice.
  THtPen thick(0x80000000, 3);
  s.Canvas.DrawRectangle(&thick, 5, 20, 20, 20);
  const Byte edge = Blue(s.Pixel(15, 21)), corner = Blue(s.Pixel(6, 21)), inside = Blue(s.Pixel(15, 30));
  EXPECT_LT(corner, edge);
  EXPECT_LT(edge, inside);
  EXPECT_EQ(thick.LineCap(), lcSquare);
  EXPECT_EQ(thick.LineJoin(), ljMiter);
  s.Canvas.EndScene();
}

TEST(CanvasGDI, ClipsAndPaths) {
  // SetClip is in device pixels: (0, 0, 100, 100) at scale 2 is 50 units.
  TGDIScene s(120, 120);
  s.Begin(2);
  s.Canvas.SaveState();
  s.Canvas.SetClip({0, 0, 100, 100});
  THtBrush black(0xFF000000);
  s.Canvas.FillRectangle(&black, 0, 0, 60, 60);
  EXPECT_EQ(s.Pixel(99, 99), 0xFF000000);
  EXPECT_EQ(s.Pixel(100, 99), kWhiteGDI);
  s.Canvas.RestoreState();
  s.Canvas.EndScene();

  // A clip path nobody ended still clips.
  TGDIScene c;
  c.Begin();
  THtPathGDI clip(true);
  clip.AddRectangle(10, 10, 10, 10);
  c.Canvas.IntersectClip(&clip);
  c.Canvas.FillRectangle(&black, 0, 0, 60, 60);
  EXPECT_EQ(c.Pixel(15, 15), 0xFF000000);
  EXPECT_EQ(c.Pixel(25, 15), kWhiteGDI);
  c.Canvas.EndScene();

  // Hit tests use the even-odd region.
  THtPathGDI twice;
  twice.SetFillModeWinding(true);
  twice.AddRectangle(0, 0, 20, 20);
  twice.AddRectangle(10, 10, 20, 20);
  THtCanvasGDI k;
  EXPECT_TRUE(k.PointInPath(5, 5, &twice));
  EXPECT_FALSE(k.PointInPath(15, 15, &twice));

  // A translucent fill of a path of two points draws nothing; a triangle fills.
  TGDIScene f;
  f.Begin();
  THtBrush blue(0x800000FF);
  THtPathGDI line;
  line.AddLine(5, 5, 50, 5);
  f.Canvas.FillPath(&blue, &line);
  EXPECT_EQ(f.Pixel(20, 5), kWhiteGDI);
  THtPathGDI tri;
  tri.MoveTo(10, 10);
  tri.LineTo(50, 10);
  tri.LineTo(10, 50);
  tri.CloseFigure();
  f.Canvas.FillPath(&black, &tri);
  EXPECT_EQ(f.Pixel(15, 15), 0xFF000000);
  EXPECT_EQ(f.Pixel(45, 45), kWhiteGDI);
  f.Canvas.EndScene();
}

// Whether any pixel within one of (X, Y) is inked.
bool InkNear(TGDIScene& S, Integer X, Integer Y) {
  for (Integer dy = -1; dy <= 1; ++dy)
    for (Integer dx = -1; dx <= 1; ++dx)
      if (S.Pixel(X + dx, Y + dy) != kWhiteGDI) return true;
  return false;
}

TEST(CanvasGDI, ArcsEllipsesAndRoundedOutlines) {
  for (const bool gdip : {true, false}) {
    SCOPED_TRACE(gdip);
    TGDIScene s(120, 120);
    s.Canvas.AllowGDIP = gdip;
    s.Begin();
    THtPen pen(0xFF000000, 1);
    s.Canvas.DrawEllipse(&pen, 10, 10, 40, 20);
    EXPECT_TRUE(InkNear(s, 10, 20));
    EXPECT_TRUE(InkNear(s, 30, 10));
    EXPECT_FALSE(InkNear(s, 30, 20));
    THtBrush red(0xFFFF0000);
    s.Canvas.FillEllipse(&red, 60, 10, 40, 20);
    EXPECT_EQ(s.Pixel(80, 20), 0xFFFF0000);
    EXPECT_EQ(s.Pixel(61, 11), kWhiteGDI);
    // A quarter of a circle, clockwise from 0 to 90 degrees.
    s.Canvas.DrawArc(&pen, 10, 60, 40, 40, 0, 90);
    EXPECT_TRUE(InkNear(s, 44, 94));  // on the arc at 45 degrees
    EXPECT_FALSE(InkNear(s, 16, 94));  // 135 degrees: not drawn
    EXPECT_FALSE(InkNear(s, 44, 66));  // 315 degrees: not drawn
    s.Canvas.RoundRect(&pen, {60, 60, 110, 100}, 10, 10);
    EXPECT_TRUE(InkNear(s, 85, 60));
    EXPECT_EQ(s.Pixel(60, 60), kWhiteGDI);  // the corner is cut
    EXPECT_FALSE(InkNear(s, 85, 80));
    s.Canvas.EndScene();
  }
}

TEST(CanvasGDI, TheWrapperIsLockedForTheScene) {
  TBitmap b;
  b.SetSize(10, 10);
  {
    THtCanvasGDI c;
    THtCanvasScene s;
    s.Init(&b.Canvas(), {0, 0, 10, 10});
    c.BeginScene(s);
    EXPECT_EQ(b.Canvas().LockCount(), 1);
    c.EndScene();
    EXPECT_EQ(b.Canvas().LockCount(), 0);
    // A scene left open is given back by the next one, and by the canvas's end.
    c.BeginScene(s);
    c.BeginScene(s);
    EXPECT_EQ(b.Canvas().LockCount(), 1);
  }
  EXPECT_EQ(b.Canvas().LockCount(), 0);
}

// The ink box of the pixels of a bitmap that are not white (Right < Left when none).
TEST(CanvasGDI, TextMeasuresAndLandsAsTheDefaultCanvasDraws) {
  const THtCanvasMeta& cls = THtCanvasGDI::ClassInfo();
  for (const Single size : {11.0f, 16.0f, 24.0f}) {
    SCOPED_TRACE(size);
    auto* f = dynamic_cast<THtFontGDI*>(cls.SharedFontCollection()->GetFont(u"DejaVu Sans", size, {}, {}));
    ASSERT_TRUE(f);
    THtTextStyle st;
    st.Color = 0xFF000000;
    // The width of whole device pixels per glyph, from the cache the second time.
    TSize ext;
    f->SelectInto();
    ASSERT_TRUE(GetTextExtentPoint32W(f->FFontDC, u"Hxgly 123", 9, ext));
    EXPECT_EQ(cls.MeasureString(u"Hxgly 123", f, st, 1, 1, -1), Single(ext.cx));
    EXPECT_EQ(cls.MeasureString(u"Hxgly 123", f, st, 1, 1, -1), Single(ext.cx));
    EXPECT_EQ(cls.MeasureString(u"Hxgly 123", f, st, 1, 5, 0), 0);
    EXPECT_EQ(cls.MeasureString(u"", f, st, 1, 1, -1), 0);

    TGDIScene g(200, 60);
    TScene d(200, 60);
    g.Begin();
    d.Begin();
    g.Canvas.DrawString(u"Hxgly 123", {10, 10, 190, 50}, f, st, 1, -1);
    d.Canvas.DrawString(u"Hxgly 123", {10, 10, 190, 50},
                        THtCanvasDX::ClassInfo().SharedFontCollection()->GetFont(u"DejaVu Sans", size, {}, {}), st,
                        1, -1);
    g.Canvas.EndScene();
    d.Canvas.EndScene();
    const TRect a = GdiInk(g.Bitmap), b = GdiInk(d.Bitmap);
    ASSERT_LE(a.Left, a.Right);
    EXPECT_NEAR(a.Left, b.Left, 1);
    EXPECT_NEAR(a.Top, b.Top, 1);
    EXPECT_NEAR(a.Right, b.Right, 2);  // advances rounded per glyph
    EXPECT_NEAR(a.Bottom, b.Bottom, 1);
  }
  auto* f = dynamic_cast<THtFontGDI*>(cls.SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {}, {}));
  struct TCase {
    const char16_t* Text;
    Cardinal Color;
    TCSSTextOverflow Overflow;
    bool RTL;
  };
  const TCase cases[] = {
      {u"transparent", 0x00000000, toClip, false},    // draws nothing
      {u"a\u00A0b", 0xFF000000, toClip, false},      // as "a b"
      {u"a b", 0xFF000000, toClip, false},
      {u"an ellipsis cuts this long line", 0xFF000000, toEllipsis, false},
      {u"\u05E9\u05DC\u05D5\u05DD abc", 0xFF000000, toClip, true},
  };
  TRect boxes[5];
  for (int i = 0; i < 5; ++i) {
    TGDIScene g(200, 40);
    g.Begin();
    THtTextStyle st;
    st.Color = cases[i].Color;
    st.Overflow = cases[i].Overflow;
    st.RTL = cases[i].RTL;
    g.Canvas.DrawString(cases[i].Text, {10, 5, 90, 35}, f, st, 1, -1);
    g.Canvas.EndScene();
    boxes[i] = GdiInk(g.Bitmap);
  }
  EXPECT_GT(boxes[0].Left, boxes[0].Right);
  EXPECT_EQ(boxes[1], boxes[2]);
  EXPECT_GE(boxes[3].Left, 10);
  EXPECT_LE(boxes[3].Right, 91);
  EXPECT_LE(boxes[4].Left, boxes[4].Right);

  // The underline: a row across R at round(top + ascent + descent) - 1.
  TGDIScene u(200, 40);
  u.Begin();
  THtTextStyle st;
  st.Color = 0xFF000000;
  auto* uf = cls.SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {hfsUnderline}, {});
  u.Canvas.DrawString(u"x", {10, 5, 90, 35}, uf, st, 1, -1);
  u.Canvas.EndScene();
  const Integer row = Integer(std::lround(5 + uf->Ascent + uf->Descent)) - 1;
  const TRect line = GdiInk(u.Bitmap, row, row + 1);
  EXPECT_EQ(line.Left, 10);
  EXPECT_GE(line.Right, 88);
}

TEST(CanvasGDI, FontListsAndImageListBytes) {
  const THtCanvasMeta& cls = THtCanvasGDI::ClassInfo();
  TStringList names;
  cls.GetFonts(&names);
  EXPECT_GE(names.IndexOf(u"DejaVu Sans"), 0);
  for (Integer i = 0; i < names.Count(); ++i) EXPECT_NE(names[i][0], u'@');
  EXPECT_EQ(cls.AllFonts(), cls.AllFonts());
  String fa = u"font awesome 5 FREE", serif = u"serif", base = u"serif";
  cls.DecodeFontFamily(fa);
  EXPECT_EQ(fa, u"Font Awesome 5 Free Solid");
  cls.DecodeFontFamily(serif);
  THtCanvasDX::ClassInfo().DecodeFontFamily(base);
  EXPECT_EQ(serif, base);
  TImageList list;
  list.SetSize(16, 16);
  TCanvas img(16, 16);
  ASSERT_EQ(list.Add(img), 0);
  EXPECT_EQ(cls.ImageListItemtoBytes(&list, 0), THtCanvasGP::ClassInfo().ImageListItemtoBytes(&list, 0));
  EXPECT_TRUE(cls.ImageListItemtoBytes(&list, 1).empty());
  EXPECT_THROW(cls.ImageListItemtoBytes(&img, 0), EInvalidCast);
}

TEST(CanvasGDI, GradientRectanglesFillAsPaths) {
  // Every direction as the default canvas draws it: GDI bands for a rectangle,
  // the GDI+ bracket for a rounded box (its corners left out of the comparison).
  // At scale 2 as well: a gradient under the world transform spans the same box.
  for (const Integer scale : {1, 2})
  for (const Single angle : {0.0f, 90.0f, 180.0f, 270.0f, 200.0f, 100.0f})
    for (const bool rounded : {false, true}) {
      SCOPED_TRACE(testing::Message() << angle << (rounded ? " rounded" : " box") << " x" << scale);
      const Integer n = 40 * scale;
      TGDIScene g(n, n);
      TScene d(n, n);
      g.Begin(Single(scale));
      d.Begin(Single(scale));
      for (THtCanvas* c : {static_cast<THtCanvas*>(&g.Canvas), static_cast<THtCanvas*>(&d.Canvas)}) {
        std::unique_ptr<THtBrush> b(c->CanvasClass()->BrushClass()->CreateGradient({0, 0, 40, 40}, 0xFF0000FF,
                                                                                  0xFFFF0000, angle, {0, 0, 40, 40}));
        b->SetGradientColors({0, 0.5f, 1}, {0xFF0000FF, 0xFFFFFF00, 0xFFFF0000});
        if (rounded)
          c->FillRoundRect(b.get(), {0, 0, 40, 40}, 6, 6);
        else
          c->FillRectangle(b.get(), 0, 0, 40, 40);
      }
      // Off the axes the bands follow the nearer one: only the centre line is compared.
      const bool axis = std::fmod(angle, 90.0f) == 0;
      Integer worst = 0;
      const Integer m = (rounded ? 6 : 1) * scale;
      for (Integer y = m; y < n - m; ++y)
        for (Integer x = m; x < n - m; ++x) {
          if (!axis && x != n / 2 && y != n / 2) continue;
          for (int k = 0; k < 24; k += 8)
            worst = std::max(worst, std::abs(Integer((g.Pixel(x, y) >> k) & 0xFF) - Integer((d.Pixel(x, y) >> k) & 0xFF)));
        }
      // The bands span the path's bounds grown by 2 pixels; a turned or reversed
      // gradient differs by more than 200.
      EXPECT_LE(worst, axis ? 24 : 80);
      g.Canvas.EndScene();
      d.Canvas.EndScene();
    }
}

}  // namespace
