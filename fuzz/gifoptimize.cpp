// Hostile GIF files through the whole-image operations: every optimisation step,
// then saving and reloading; and the shared colour table on a fresh load.
#include <cstddef>
#include <cstdint>

#include "fuzzgif.h"
#include "imaging/htgif.h"

namespace {

bool LoadCapped(THtGifImage& G, const uint8_t* Data, size_t Size) {
  G.SetMaxPixels(1 << 16);
  G.SetMaxTotalPixels(1 << 18);
  TGIFBytesStream in(Data, Size);
  try {
    G.LoadFromStream(&in);
  } catch (const EHtGIFException&) {
    // the frames read before the damage stay
  }
  return !G.Empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THtGifImage gif;
  if (!LoadCapped(gif, data, size)) return 0;
  try {
    gif.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
    if (!gif.Empty()) gif.SetFrameIndex(gif.Frames()->Count() - 1);
  } catch (const EHtGIFException&) {
  }
  GifSaveAndReload(gif);
  THtGifImage shared;
  if (!LoadCapped(shared, data, size)) return 0;
  try {
    shared.OptimizeColorTable();
    if (!shared.Empty()) shared.SetFrameIndex(shared.Frames()->Count() - 1);
  } catch (const EHtGIFException&) {
  }
  GifSaveAndReload(shared);
  return 0;
}
