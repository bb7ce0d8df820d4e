// ToUnicode CMaps and Encoding dictionaries of any bytes: the map reader, both
// shown-string decoders over the map, the map of an Encoding dictionary read
// from the same bytes, and the writer's output read back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzzstart.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/pdfwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  const TBytes src(data, data + size);
  std::unique_ptr<TPDFCMap> m(ReadToUnicodeMapData(src));
  TPDFDocument doc;
  TPDFFont font;
  font.DecodeMap = m.get();
  doc.DecodeStringText(src, &font);
  doc.DecodeHexText(src, &font);
  font.DecodeMap = nullptr;
  for (Byte k = 0; k < 4; ++k) {
    font.EncodingKind = k;
    doc.DecodeHexText(src, &font);
  }
  TBytesStream out;
  THtPDFWriter w(&out);
  WriteToUnicodeCMap(m.get(), w);
  std::unique_ptr<TPDFCMap> back(ReadToUnicodeMapData(out.Bytes()));

  // The same bytes as an Encoding dictionary.
  TPDFTokenizer L(src);
  std::unique_ptr<TPDFObject> o;
  try {
    if (L.NextToken()) o.reset(TPDFObject::ReadObject(L, &doc));
  } catch (const Exception&) {
    // A bad name escape or nesting too deep.
  }
  {
    if (o && o->Is<TPDFDictionary>()) {
      try {
        TPDFCMap e(static_cast<TPDFDictionary*>(o.get()));
        e.DecodeText(src);
        e.CodeBytes = 2;
        e.DecodeText(src);
      } catch (const EConvertError&) {
        // An "afii" name without a decimal number.
      }
    }
  }
  return 0;
}
