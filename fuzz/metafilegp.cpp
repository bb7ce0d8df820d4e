// Untrusted metafile bytes: loaded as a metafile picture, played onto a small
// image under a transform taken from the input, drawn as the GDI+-role canvas's
// picture when its size is small, and their text records patched. Nothing may
// crash, hang or take memory beyond the bytes' own measure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzzrender.h"
#include "backends/canvasgp.h"
#include "backends/imagegp.h"
#include "gdiplus/gpmetafile.h"
#include "vclimages/graphicimages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRendering();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const double k = 0.05 + (data[0] & 0x3F) / 16.0;
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(96, 96);
  {
    TRasterContext c(s.get());
    GpPlayMetafile(p, n, c, TRasterMatrix::Scaling(k, k, -(data[0] >> 6) * 7.0, 3));
  }
  TMetafile m;
  try {
    m.LoadFromBytes(p, n);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (Int64(m.Width()) * m.Height() <= (Int64(1) << 20)) {
    THtImageGP img;
    img.LoadFromMetafile(&m);
  }
  TBytes b(p, p + n);
  GpPatchMetafileText(b, u"$$|$#", data[0] & 0x80 ? u"1234567" : u"3    ");
  TRasterContext c(s.get());
  GpPlayMetafile(b.data(), b.size(), c, {});
  return 0;
}
