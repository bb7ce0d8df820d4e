// Hostile pictures through the default canvas's image class: loaded, drawn at a
// size taken from the input, and for animations every frame composed while the
// clock moves on, across the loop's end.
#include <cstddef>
#include <cstdint>
#include <algorithm>

#include "backends/canvasdx.h"
#include "backends/imagedx.h"
#include "draw/draw_init.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    InitializeDraw();
    InitializeBackends();
    return true;
  }();
  (void)started;
  if (size < 2) return 0;
  // The first two bytes size the drawing; the rest is the picture.
  const Single w = Single(data[0] % 64 + 1), h = Single(data[1] % 64 + 1);
  THtImageDX img;
  try {
    img.LoadFromBytes(TBytes(data + 2, data + size));
  } catch (const Exception&) {
    return 0;
  }
  if (!img.Loaded() || img.Vector) return 0;
  TBitmap bmp;
  bmp.SetSize(64, 64);
  THtCanvasDX c;
  THtCanvasScene s;
  s.Init(&bmp.Canvas(), {0, 0, 64, 64});
  try {
    c.BeginScene(s);
    const Integer draws = img.Animated ? std::min(img.FrameCount(), 16) * 2 + 1 : 1;
    for (Integer i = 0; i < draws; ++i) {
      c.DrawImage(&img, {0, 0, w, h}, 1);
      img.AdvanceFrame(img.GetFrameDelay(img.CurrentFrame()) + 1);
    }
    c.TileImage(&img, w / 3 + 1, h / 3 + 1, {0, 0, 64, 64}, {0, 0}, true, true, 1, 0);
    c.EndScene();
  } catch (const Exception&) {
  }
  return 0;
}
