// The GDI and GDI+ roles beside the default canvas on what each drew apart:
// struck-out text, inset box shadows, repeating and elliptical gradients and
// gradients through a brush matrix (an SVG gradient's bounding-box units).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "backends/canvasgdi.h"
#include "backends/canvasgp.h"
#include "draw/fontcollection.h"
#include "draw/matrix.h"
#include "dxscene.h"

namespace {

template <class T>
class Roles : public ::testing::Test {};
using RoleKinds = ::testing::Types<THtCanvasGDI, THtCanvasGP>;
TYPED_TEST_SUITE(Roles, RoleKinds);

Integer Channel(Cardinal V, Integer Shift) { return Integer((V >> Shift) & 255); }

// The largest difference of any colour channel over the area.
template <class A, class B>
Integer Worst(A& X, B& Y, TRect R) {
  Integer worst = 0;
  for (Integer y = R.Top; y < R.Bottom; ++y)
    for (Integer x = R.Left; x < R.Right; ++x)
      for (Integer s : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(X.Pixel(x, y), s) - Channel(Y.Pixel(x, y), s)));
  return worst;
}

// The share (0..1) of pixels of the area whose channels differ by more than 24.
template <class A, class B>
double Differing(A& X, B& Y, TRect R) {
  Integer n = 0;
  for (Integer y = R.Top; y < R.Bottom; ++y)
    for (Integer x = R.Left; x < R.Right; ++x) {
      Integer d = 0;
      for (Integer s : {0, 8, 16}) d = std::max(d, std::abs(Channel(X.Pixel(x, y), s) - Channel(Y.Pixel(x, y), s)));
      n += d > 24;
    }
  return double(n) / (double(R.Width()) * R.Height());
}

// Draws the same on the role's canvas and the default one.
template <class TRole, class F>
void Both(TSceneOf<TRole>& G, TSceneOf<THtCanvasDX>& D, F&& Draw) {
  G.Begin();
  D.Begin();
  Draw(static_cast<THtCanvas&>(G.Canvas));
  Draw(static_cast<THtCanvas&>(D.Canvas));
  G.Canvas.EndScene();
  D.Canvas.EndScene();
}

}  // namespace

TYPED_TEST(Roles, StruckOutTextHasItsLine) {
  TSceneOf<TypeParam> plain(200, 40), struck(200, 40);
  THtTextStyle st;
  st.Color = 0xFF000000;
  THtFontCollection* fonts = TypeParam::ClassInfo().SharedFontCollection();
  // The collection shares one font object between the two styles: each drawing
  // asks for its own.
  for (auto* s : {&plain, &struck}) {
    s->Begin();
    THtFont* f = fonts->GetFont(u"DejaVu Sans", 20, s == &struck ? THtFontStyles{hfsStrikeOut} : THtFontStyles{}, {});
    s->Canvas.DrawString(u"mmmm mmmm", {10, 5, 190, 35}, f, st, 1, -1);
    s->Canvas.EndScene();
  }
  // A row inked across the words only when struck out, between the baseline
  // and the x-height's top.
  Integer full = 0;
  for (Integer y = 5; y < 35; ++y) {
    const TRect p = GdiInk(plain.Bitmap, y, y + 1), s = GdiInk(struck.Bitmap, y, y + 1);
    Integer inked = 0;
    for (Integer x = s.Left; x <= s.Right; ++x) inked += struck.Pixel(x, y) != 0xFFFFFFFF;
    if (s.Left <= s.Right && inked == s.Right - s.Left + 1 && inked > 80 && !(p.Left <= p.Right && p.Right - p.Left + 1 == inked))
      ++full;
  }
  EXPECT_GE(full, 1);
}

TYPED_TEST(Roles, InsetShadowsFallInsideTheBoxAsOnTheDefaultCanvas) {
  struct Case {
    Single Off, Blur, Radius;
  };
  for (const Case& k : {Case{6, 0, 0}, Case{0, 12, 0}, Case{-5, 10, 16}}) {
    TSceneOf<TypeParam> g(200, 160);
    TSceneOf<THtCanvasDX> d(200, 160);
    const THtShadowProps p =
        MakeShadowProps({40, 40, 160, 120}, k.Radius, true, k.Off, k.Off, k.Blur, 0xFF203040, 255, true, true);
    Both(g, d, [&](THtCanvas& C) { C.DrawShadow(nullptr, p); });
    // Nothing outside the box (an edge's anti-aliasing aside); inside, the
    // shadow as the default canvas has it (the rounded corners aside).
    TSceneOf<TypeParam> white(200, 160);
    EXPECT_LE(Worst(g, white, {0, 0, 200, 39}), 8) << k.Off << " " << k.Blur;
    EXPECT_LE(Worst(g, white, {0, 121, 200, 160}), 8) << k.Off << " " << k.Blur;
    EXPECT_LE(Worst(g, d, {60, 50, 140, 110}), 12) << k.Off << " " << k.Blur;
    EXPECT_LE(Differing(g, d, {40, 40, 160, 120}), 0.03) << k.Off << " " << k.Blur;
    // And something drawn at all.
    EXPECT_NE(g.Pixel(k.Off >= 0 ? 41 : 158, 80), 0xFFFFFFFFu) << k.Off << " " << k.Blur;
  }
}

TYPED_TEST(Roles, GradientsRepeatAndKeepTheirMatrix) {
  const auto stops = [](THtBrush* B, Cardinal A, Cardinal C) {
    B->SetGradientColors({0, 1}, {A, C});
    return B;
  };
  struct Case {
    const char* Name;
    std::function<THtBrush*(THtBrushClass)> Make;
  };
  const Case cases[] = {
      {"repeating linear",
       [&](THtBrushClass K) {
         THtBrush* b = K->CreateGradient({20, 20, 50, 20}, 0, 0, 90, {20, 20, 180, 100});
         b->Spread = gsRepeat;
         return stops(b, 0xFFC00000, 0xFFFFFFFF);
       }},
      {"repeating radial",
       [&](THtBrushClass K) {
         THtBrush* b = K->CreateRadialGradient(0, 0, 100, 60, 100, 60, 15, nullptr);
         b->Spread = gsRepeat;
         return stops(b, 0xFF008000, 0xFFEEFFEE);
       }},
      {"elliptical radial",
       [&](THtBrushClass K) {
         auto* m = new THtCustomMatrix;
         m->Matrix.Translate(-100, -60);
         m->Matrix.Scale(1, 0.4f);
         m->Matrix.Translate(100, 60);
         m->Matrix.UpdateFlags();
         return stops(K->CreateRadialGradient(0, 0, 100, 60, 100, 60, 80, m), 0xFFFFCC00, 0xFFCC3300);
       }},
      {"linear in bounding-box units",
       [&](THtBrushClass K) {
         THtBrush* b = K->CreateGradient({0, 0, 1, 0}, 0, 0, 90, {20, 20, 180, 100});
         b->Matrix = new THtCustomMatrix(160, 0, 0, 80, 20, 20);
         return stops(b, 0xFFFF0000, 0xFF0000FF);
       }},
  };
  for (const Case& c : cases) {
    TSceneOf<TypeParam> g(200, 120);
    TSceneOf<THtCanvasDX> d(200, 120);
    Both(g, d, [&](THtCanvas& C) {
      std::unique_ptr<THtBrush> b(c.Make(C.CanvasClass()->BrushClass()));
      C.FillRectangle(b.get(), 20, 20, 160, 80);
    });
    // Inside the box, off its edges (the GDI role fills whole pixels).
    EXPECT_LE(Differing(g, d, {22, 22, 178, 98}), 0.03) << c.Name;
  }
}

TYPED_TEST(Roles, DashArraysAndDashedCurvesAreDashed) {
  // An SVG dash array on a straight path and a curved one, and a dashed round
  // outline: gaps where the default canvas leaves them.
  for (Integer k = 0; k < 3; ++k) {
    TSceneOf<TypeParam> g(200, 100);
    TSceneOf<THtCanvasDX> d(200, 100);
    Both(g, d, [&](THtCanvas& C) {
      std::unique_ptr<THtPen> pen(C.CanvasClass()->PenClass()->Create(0xFF000000, 4));
      std::unique_ptr<THtPath> p(C.CanvasClass()->PathClass()->Create(false));
      if (k == 2) {
        pen->SetStyle(hpsDash);
        C.RoundRect(pen.get(), {20, 20, 180, 80}, 20, 20);
        return;
      }
      pen->SetDashes({16, 8});
      p->MoveTo(10, 50);
      if (k == 0)
        p->LineTo(190, 50);
      else
        p->AddArc(10, 10, 180, 80, 180, 180, 1);
      C.DrawPath(pen.get(), p.get());
    });
    if (k == 2) {
      // Each canvas has its own dash lengths for the style: gaps along the top
      // side, not a solid line.
      Integer gaps = 0;
      for (Integer x = 45; x < 155; ++x) gaps += g.Pixel(x, 20) != 0xFFFFFFFFu && g.Pixel(x + 1, 20) == 0xFFFFFFFFu;
      EXPECT_GE(gaps, 3);
      continue;
    }
    // Along the stroke, the share of pixels drawn apart stays small; a solid
    // line would differ at every gap.
    EXPECT_LE(Differing(g, d, {0, 0, 200, 100}), 0.02) << k;
  }
}
