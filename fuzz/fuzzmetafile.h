// The body the metafile fuzz targets share: the image service is registered once
// (bitmaps go through it as in the program), the bytes are converted with the
// flags of the first input byte (bit 0 text only, bit 1 a target of 120 x 80,
// bit 3 without the image service, so that bitmaps become GIF data),
// and the converter answers a document, the empty string or its exception, with
// output linear in the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/officedocument.h"
#include "draw/docconverter.h"
#include "images/emfimage.h"
#include "images/imageconverter.h"

inline void FuzzMetafile(uint8_t AFlags, const uint8_t* data, size_t size) {
  static const bool registered = [] {
    THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new THtImageConverter));
    return true;
  }();
  (void)registered;
  const TRect target = AFlags & 2 ? TRect{0, 0, 120, 80} : TRect{};
  IPtr<IHtImageConverter> service = THtDocumentConverter::ImageConverter();
  if (AFlags & 8) THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>());
  try {
    const String svg = THtEMFImage::EMFtoSVG(data, size, target, u"", AFlags & 1);
    if (svg.size() > 4096 + 64 * size) __builtin_trap();
    if (!svg.empty() && svg.compare(svg.size() - 6, 6, u"</svg>") != 0) __builtin_trap();
  } catch (const EHtOfficeException&) {
  }
  THtDocumentConverter::RegisterImageConverter(service);
}
