// Hostile pictures through the default canvas's image class: loaded, drawn at a
// size taken from the input, and for animations every frame composed while the
// clock moves on, across the loop's end.
#include "fuzzimage.h"
#include "backends/imagedx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzPicture<THtImageDX, THtCanvasDX>(data, size, [](THtImageDX& img, THtCanvasDX& c, Single w, Single h) {
    const Integer draws = img.Animated ? std::min(img.FrameCount(), 16) * 2 + 1 : 1;
    for (Integer i = 0; i < draws; ++i) {
      c.DrawImage(&img, {0, 0, w, h}, 1);
      img.AdvanceFrame(img.GetFrameDelay(img.CurrentFrame()) + 1);
    }
  });
}
