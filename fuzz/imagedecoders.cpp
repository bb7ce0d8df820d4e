// Hostile pictures through every decoder of the image service: PNG, JPEG, GIF (the
// codec's first frame) and BMP, and the PNG rewrite of MakeTransparent.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "images/imageconverter.h"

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
  return 0;
}
