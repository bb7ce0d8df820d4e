// Font dictionaries read from the input (any PDF objects: "N 0 obj ... endobj"
// of the dictionary, its descriptor, widths, encodings and maps) loaded as fonts,
// then measured and asked to decode strings.
#include <cstddef>
#include <cstdint>

#include "fuzzstart.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  const TBytes bytes(data, data + size);
  TPDFDocument doc;
  doc.MaxStreamBytes = 1 << 20;
  doc.MaxDocumentBytes = 8 << 20;
  TPDFTokenizer L(bytes);
  std::vector<TPDFObject*> dicts;
  try {
    L.NextToken();
    while (!L.Eof) {
      L.SetCount(0);
      const NativeInt pos = L.Cur;
      TPDFObject* o = TPDFObject::ReadObject(L, &doc);
      if (o) {
        doc.RegisterObject(o);
        TPDFObject* v = o->IsExactly<TPDFIndirectObject>() ? static_cast<TPDFIndirectObject*>(o)->Value : o;
        if (v && v->Is<TPDFDictionary>()) dicts.push_back(v);
      }
      if (L.Cur == pos && !L.NextToken()) break;
    }
  } catch (const Exception&) {
  }
  const TBytes sample = {0, 1, 32, 65, 97, 200, 255};
  for (TPDFObject* d : dicts) {
    TPDFFont* f = nullptr;
    try {
      f = doc.LoadFont(d->ObjNum, d);
    } catch (const Exception&) {
    }
    if (!f) continue;
    TPDFString s;
    s.Codes.assign(sample.begin(), sample.end());
    (void)f->Width(s, 12);
    (void)f->GetWidths(f->UnicodetoGID(0x41));
    for (Word g = 0; g < 4; ++g) (void)f->GIDtoCID(g), (void)f->GIDtoUnicode(g);
    (void)doc.DecodeStringText(sample, f);
    (void)doc.DecodeHexText(sample, f);
  }
  return 0;
}
