// Hostile pictures through the GDI+-role canvas's image class: loaded, every
// frame of an animation stepped to, selected and drawn (opaque and half
// transparent) at a size taken from the input, then tiled.
#include "fuzzimage.h"
#include "backends/canvasgp.h"
#include "backends/imagegp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzPicture<THtImageGP, THtCanvasGP>(data, size, [](THtImageGP& img, THtCanvasGP& c, Single w, Single h) {
    const Integer draws = img.Animated ? std::min(img.FrameCount(), 16) * 2 + 1 : 1;
    for (Integer i = 0; i < draws; ++i) {
      img.SelectFrame();
      c.DrawImage(&img, {0, 0, w, h}, i % 2 ? 0.5f : 1);
      const Integer delay = img.Delays().empty() ? 0 : Integer(img.Delays()[size_t(img.Frame())] % 1000);
      img.AdvanceFrame(delay * 10 + 1);
    }
  });
}
