// A white bitmap and a canvas (the default one unless named) drawing on it
// through a device-context target: the pixels the back ends' tests look at.
#pragma once

#include <algorithm>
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
