// The GIF fuzz targets' round trip: what the codec writes reads back, under
// small caps, with no more frames than were written.
#pragma once

#include "imaging/htgif.h"
#include "rtl/streams.h"

inline void GifSaveAndReload(THtGifImage& G) {
  try {
    TBytesStream out;
    G.SaveToStream(&out);
    THtGifImage back;
    back.SetMaxPixels(1 << 16);
    back.SetMaxTotalPixels(1 << 18);
    out.SetPosition(0);
    back.LoadFromStream(&out);
    if (back.Frames()->Count() > G.Frames()->Count()) __builtin_trap();
  } catch (const EHtGIFException&) {
  }
}
