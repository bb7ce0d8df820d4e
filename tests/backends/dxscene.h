// A white bitmap and a canvas (the default one unless named) drawing on it
// through a device-context target: the pixels the back ends' tests look at.
#pragma once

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
