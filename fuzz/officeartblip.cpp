// Reads OfficeArt records as picture records and property tables. Input: a flag
// byte (bit 0: an image converter is registered for bitmaps; bit 1: the records
// are picture store entries, 36 bytes then the picture), then records.
#include "core/htzip.h"
#include "draw/docconverter.h"
#include "fuzzshapes.h"
#include "images/imageconverter.h"
#include "shapes/officeart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ShapeFuzzReady(size)) return 0;
  const uint8_t flags = data[0];
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  THtDocumentConverter::RegisterImageConverter(flags & 1 ? IPtr<IHtImageConverter>(new THtImageConverter)
                                                         : IPtr<IHtImageConverter>());
  TBytesStream s(TBytes(data + 1, data + size));
  TOfficeArtProperties props;
  for (int i = 0; i < 64 && s.Position() < s.Size(); ++i) {
    const Int64 at = s.Position();
    try {
      TOfficeArtPicture pic;
      if (flags & 2) {
        TOfficeArtBlipStoreEntry e;
        if (!ReadOfficeArtBlipStoreEntryFixed(&s, e)) break;
        ReadBlipStoreEntry(e, &s, pic);
      } else {
        TOfficeArtRecordHeader h;
        if (!ReadOfficeArtHeader(&s, h)) break;
        if (h.RecType == 0xF00B || h.RecType == 0xF121 || h.RecType == 0xF122)
          ReadOfficeArtProperties(props, &s, h);
        else
          ReadOfficeArtBlip(&s, pic, h);
      }
    } catch (const EZLibError&) {
    }
    if (s.Position() <= at) break;
  }
  (void)FindOfficeArtProperty(props, OfficeArtProp::Vertices);
  THtDocumentConverter::RegisterImageConverter(before);
  return 0;
}
