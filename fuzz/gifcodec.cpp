// Hostile GIF files through the codec: load, every frame's bitmap, composition up
// to the last frame, merging and cropping of frames, save and reload of what was
// read, and the image service's GIF decoding. The input is a GIF file as it stands.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzzgif.h"
#include "imaging/htgif.h"
#ifndef VM_GIF_CODEC_ONLY  // tools/check/gif_fuzz.sh builds the codec alone
#include "images/imageconverter.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THtGifImage gif;
  // Small caps: a few bytes may declare the largest screens.
  gif.SetMaxPixels(1 << 16);
  gif.SetMaxTotalPixels(1 << 18);
  TGIFBytesStream in(data, size);
  try {
    gif.LoadFromStream(&in);
  } catch (const EHtGIFException&) {
    // the frames read before the damage stay
  }
  try {
    for (Integer i = 0; i < gif.Frames()->Count(); ++i) gif.Frames()->Frames(i)->Bitmap();
    if (!gif.Empty()) gif.SetFrameIndex(gif.Frames()->Count() - 1);
  } catch (const EHtGIFException&) {
  }
  try {
    // What the optimisation does to an animation's frames.
    for (Integer i = gif.Frames()->Count() - 1; i > 0; --i)
      gif.Frames()->Frames(i)->Merge(gif.Frames()->Frames(i - 1));
    for (Integer i = 0; i < gif.Frames()->Count(); ++i) gif.Frames()->Frames(i)->Crop();
  } catch (const EHtGIFException&) {
  }
  GifSaveAndReload(gif);
#ifndef VM_GIF_CODEC_ONLY
  IPtr<THtImageConverter> conv(new THtImageConverter);
  THtBitmapData* res = nullptr;
  if (conv->DecodeGIF(TBytes(data, data + size), res)) {
    std::unique_ptr<THtBitmapData> b(res);
    if (b->Data().size() != size_t(b->Stride()) * size_t(b->Height())) __builtin_trap();
  }
#endif
  return 0;
}
