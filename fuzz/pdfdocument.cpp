// Any bytes opened as a PDF file, then every stream decoded and the pages and
// outline walked.
#include <cstddef>
#include <cstdint>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  InitPDFCharClasses();
  TPDFDocument doc;
  doc.MaxStreamBytes = 1 << 20;
  doc.MaxDocumentBytes = 8 << 20;
  try {
    // A failed load does not end the run: the loops below walk whatever objects, pages and outline
    // the document holds by then.
    doc.LoadFromBytes(TBytes(data, data + size));
  } catch (const Exception&) {
  }
  for (Integer i = 0; i < doc.Objects.Count(); ++i) {
    auto* o = static_cast<TPDFObject*>(doc.Objects.Items(i));
    // Streams are looked for inside the indirect object that wraps them, whose value may be null.
    if (!o->IsExactly<TPDFIndirectObject>()) continue;
    TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
    // Guarded per object, so one stream that fails to decode does not keep the later ones from
    // being tried.
    try {
      if (v && v->IsExactly<TPDFStreamObject>()) (void)static_cast<TPDFStreamObject*>(v)->GetData();
    } catch (const Exception&) {
    }
  }
  for (Integer i = 0; i < doc.GetPartCount(); ++i) (void)doc.Page(i)->Number;
  for (const THtTOCRec& r : doc.TOC) (void)r.Id.size();
  return 0;
}
