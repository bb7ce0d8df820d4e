// Hostile pictures through every decoder of the image service: PNG, JPEG, GIF (the
// codec's first frame) and BMP, and the PNG rewrite of MakeTransparent; then the
// GDI-role picture (by the sniffed kind, icons included) and each of its graphic
// classes on the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "backends/imagegdi.h"
#include "images/imageconverter.h"

template <class T>
static void FuzzGraphic(const uint8_t* data, size_t size) {
  T g;
  g.Transparent = true;
  try {
    g.LoadFromBytes(data, size);
  } catch (const Exception&) {
    return;  // EInvalidGraphic: nothing loaded
  }
  if (g.Width() <= 0 || g.Height() <= 0 || !g.Surface()) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IPtr<THtImageConverter> conv(new THtImageConverter);
  const TBytes src(data, data + size);
  THtBitmapData* res = nullptr;
  if (conv->DecodePNG(src, res)) {
    std::unique_ptr<THtBitmapData> b(res);
    if (b->Data().size() != size_t(b->Stride()) * size_t(b->Height())) __builtin_trap();
  }
  TBytes jpeg = src;
  Integer format = 0;
  conv->DecodeJPEG(jpeg, format);
  TBytes pic = src;
  String ext;
  conv->MakeTransparent(nullptr, pic, ext, 0x00FF00);

  THtImageGDI img;
  img.LoadFromBytes(src);
  img.AdvanceFrame(100);
  FuzzGraphic<TBitmapGraphic>(data, size);
  FuzzGraphic<TJPEGImage>(data, size);
  FuzzGraphic<TPngImage>(data, size);
  FuzzGraphic<TIcon>(data, size);
  FuzzGraphic<TGIFImage>(data, size);
  return 0;
}
