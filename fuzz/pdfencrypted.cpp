// Encrypted PDF files (seeded with qpdf's files in every method): the encryption
// dictionary, the password check and the decryption of strings and streams, then
// every stream decoded and the styled HTML asked for. The first byte picks the
// password handling; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  InitPDFCharClasses();
  if (size < 1) return 0;
  TPDFDocument doc;
  doc.MaxStreamBytes = 1 << 20;
  doc.MaxDocumentBytes = 8 << 20;
  if (data[0] & 1) doc.Password = u"secret";
  if (data[0] & 2)
    doc.OnPassword = [](TObject*, String& p) {
      p = u"secret";
      return true;
    };
  try {
    doc.LoadFromBytes(TBytes(data + 1, data + size));
    (void)doc.GetStyledHTML();
  } catch (const Exception&) {
  }
  for (Integer i = 0; i < doc.Objects.Count(); ++i) {
    auto* o = static_cast<TPDFObject*>(doc.Objects.Items(i));
    if (!o->IsExactly<TPDFIndirectObject>()) continue;
    TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
    try {
      if (v && v->IsExactly<TPDFStreamObject>()) (void)static_cast<TPDFStreamObject*>(v)->GetData();
      if (v && v->IsExactly<TPDFDictionary>())
        (void)doc.DecodeObjectText(static_cast<TPDFDictionary*>(v)->GetObject(u"Title"), v->ObjNum, v->GenNum);
    } catch (const Exception&) {
    }
  }
  return 0;
}
