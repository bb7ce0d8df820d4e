// The body the picture fuzz targets share: the first two input bytes size the
// drawing, the rest is the picture, loaded by a canvas's image class and drawn
// on a 64 x 64 bitmap through that canvas (Frames steps an animation between
// draws), then tiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>

#include "backends/canvasdx.h"
#include "draw/draw_init.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

template <class TImage, class TCanvasKind, class TFrames>
int FuzzPicture(const uint8_t* data, size_t size, TFrames Frames) {
  static const bool started = [] {
    InitializeDraw();
    InitializeBackends();
    return true;
  }();
  (void)started;
  if (size < 2) return 0;
  const Single w = Single(data[0] % 64 + 1), h = Single(data[1] % 64 + 1);
  TImage img;
  try {
    img.LoadFromBytes(TBytes(data + 2, data + size));
  } catch (const Exception&) {
    return 0;
  }
  if (!img.Loaded() || img.Vector) return 0;
  TBitmap bmp;
  bmp.SetSize(64, 64);
  TCanvasKind c;
  THtCanvasScene s;
  s.Init(&bmp.Canvas(), {0, 0, 64, 64});
  try {
    c.BeginScene(s);
    Frames(img, c, w, h);
    c.TileImage(&img, w / 3 + 1, h / 3 + 1, {0, 0, 64, 64}, {0, 0}, true, !(data[1] & 0x80), 1, 0);
    c.EndScene();
  } catch (const Exception&) {
  }
  return 0;
}
