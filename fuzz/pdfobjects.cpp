// PDF objects read from start to end of any bytes, written back and read again.
#include <cstddef>
#include <cstdint>

#include "convert/officedocument.h"
#include "core/core_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfwriter.h"

namespace {

// The lexer's own errors ("Incorrect Hex string") are the engine's answer to bad
// bytes, so every NextToken is guarded like ReadObject.
bool NextToken(TPDFTokenizer& L) {
  try {
    return L.NextToken();
  } catch (const EHtOfficeException&) {
    return false;
  }
}

void ReadAll(const TBytes& src, TPDFDocument& doc) {
  TPDFTokenizer L(src);
  NextToken(L);
  while (!L.Eof) {
    L.SetCount(0);
    NativeInt pos = L.Cur;
    TPDFObject* o = nullptr;
    try {
      o = TPDFObject::ReadObject(L, &doc);
    } catch (const Exception&) {
      // "Incorrect PDF", a bad name escape or a Length that is no integer.
    }
    if (o && o->IsExactly<TPDFIndirectObject>())
      doc.RegisterObject(o);
    else if (o)
      doc.Objects.Add(o);
    if (L.Cur == pos && !NextToken(L)) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitPDFCharClasses();
  TBytes src(data, data + size);
  TPDFDocument doc;
  doc.SetImagesEnabled(size % 2 == 0);
  ReadAll(src, doc);
  TBytesStream out;
  THtPDFWriter w(&out);
  for (Pointer p : doc.Objects) {
    auto* o = static_cast<TPDFObject*>(p);
    (void)o->AsString();
    if (o->IsExactly<TPDFDictionary>()) {
      auto* d = static_cast<TPDFDictionary*>(o);
      try {
        (void)d->GetInteger(u"Length", 0);
      } catch (const Exception&) {
      }
      (void)d->GetString(u"Type");
      (void)d->GetBytes(u"ID");
      (void)d->GetFloat(u"Size", 0);
    }
    w.AddXRef(o->ObjNum, o->GenNum, out.Position());
    o->WriteTo(w);
  }
  w.WriteTrailer(1);
  TPDFDocument again;
  ReadAll(out.Bytes(), again);
  return 0;
}
