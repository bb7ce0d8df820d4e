// A white bitmap and a canvas (the default one unless named) drawing on it
// through a device-context target: the pixels the back ends' tests look at.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "backends/canvasdx.h"
#include "vcl/graphics.h"

template <class TCanvasKind>
struct TSceneOf {
  TBitmap Bitmap;
  TCanvasKind Canvas;
  explicit TSceneOf(Integer W = 60, Integer H = 60) {
    Bitmap.SetSize(W, H);
    Bitmap.Canvas().SetBrushColor(clWhite);
    Bitmap.Canvas().FillRect({0, 0, W, H});
  }
  void Begin(Single Scale = 1, TRect Clip = {}) {
    THtCanvasScene s;
    s.Init(&Bitmap.Canvas(), {0, 0, Bitmap.Width(), Bitmap.Height()});
    if (!Clip.IsEmpty()) s.ClipRect = Clip;
    s.Scale = Scale;
    Canvas.BeginScene(s);
  }
  Cardinal Pixel(Integer X, Integer Y) {
    Cardinal v;
    std::memcpy(&v, Bitmap.ScanLine(Y) + X * 4, 4);
    return v;
  }
};
using TScene = TSceneOf<THtCanvasDX>;

// The box of the pixels that are not white in rows Top .. Bottom - 1 (inclusive
// right and bottom; Left > Right when there are none).
inline TRect GdiInk(TBitmap& B, Integer Top = 0, Integer Bottom = -1) {
  if (Bottom < 0) Bottom = B.Height();
  TRect r{B.Width(), B.Height(), -1, -1};
  for (Integer y = Top; y < Bottom; ++y)
    for (Integer x = 0; x < B.Width(); ++x) {
      Cardinal v;
      std::memcpy(&v, B.ScanLine(y) + x * 4, 4);
      if (v != 0xFFFFFFFF) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
    }
  return r;
}

// A black box shadow of the box (40, 40, 120, 110) moved by 6, drawn by the
// canvas kind and by the default canvas: the largest difference of red right of
// the box along row 80 and below it along column 80 (outside the box, where the
// default canvas punches none of it out).
template <class TCanvasKind>
Integer ShadowBandDifference(Single Blur, Single Radius) {
  TSceneOf<TCanvasKind> g(200, 160);
  TSceneOf<THtCanvasDX> d(200, 160);
  g.Begin();
  d.Begin();
  const THtShadowProps p = MakeShadowProps({40, 40, 120, 110}, Radius, true, 6, 6, Blur, 0xFF000000, 255, false, true);
  g.Canvas.DrawShadow(nullptr, p);
  d.Canvas.DrawShadow(nullptr, p);
  g.Canvas.EndScene();
  d.Canvas.EndScene();
  const auto red = [](Cardinal V) { return Integer((V >> 16) & 255); };
  Integer worst = 0;
  for (Integer x = 120; x < 200; ++x) worst = std::max(worst, std::abs(red(g.Pixel(x, 80)) - red(d.Pixel(x, 80))));
  for (Integer y = 110; y < 160; ++y) worst = std::max(worst, std::abs(red(g.Pixel(80, y)) - red(d.Pixel(80, y))));
  return worst;
}
