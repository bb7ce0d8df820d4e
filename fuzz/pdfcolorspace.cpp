// Colour spaces made from any bytes: a whole document (so that arrays reach
// their streams) or loose objects; each space converts every byte value, an
// operand array and an 8-bit buffer.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfcolorspace.h"
#include "pdf/pdfdocument.h"

namespace {

void Exercise(TPDFDocument* doc, TPDFObject* o, TPDFArray* operands) {
  std::unique_ptr<TPDFColorSpace> cs;
  try {
    cs.reset(ResolveColorSpace(doc, o, u"DeviceGray"));
  } catch (const Exception&) {
    return;  // short arrays, casts, numbers that are not integers
  }
  try {
    for (Cardinal v = 0; v < 256; ++v) cs->ConvertColor(v | v << 8 | v << 16 | v << 24);
    cs->ConvertColor(0x12345678);
    if (operands) cs->ColorFromArray(operands);
    cs->GetAlternate();
    cs->IsIdentity();
    cs->OutComponentCount();
    THtBitmapData bmp(17, 3, 8);
    for (Integer y = 0; y < 3; ++y)
      for (Integer x = 0; x < 17; ++x) bmp.ScanLine(y)[x] = Byte(x * 15 + y);
    bmp.Convertto32(cs.get());
  } catch (const Exception&) {
    // Calculator errors and white points equal to black points.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  InitPDFCharClasses();
  const TBytes src(data, data + size);
  TPDFDocument doc;
  TPDFArray operands(&doc);
  operands.AddNumber(0.25)->AddNumber(2)->AddNumber(-1)->AddNumber(1e300);
  if (size >= 5 && std::equal(data, data + 5, "%PDF-")) {
    try {
      doc.LoadFromBytes(src);
    } catch (const Exception&) {
      return 0;
    }
    for (Integer i = 0; i < doc.Objects.Count(); ++i) {
      auto* o = static_cast<TPDFObject*>(doc.Objects.Items(i));
      if (o && o->IsExactly<TPDFIndirectObject>()) o = static_cast<TPDFIndirectObject*>(o)->Value;
      if (o && (o->Is<TPDFArray>() || o->Is<TPDFNameObject>())) Exercise(&doc, o, &operands);
    }
    return 0;
  }
  TPDFTokenizer L(src);
  try {
    L.NextToken();
    for (int n = 0; n < 8 && !L.Eof; ++n) {
      L.SetCount(0);
      const NativeInt pos = L.Cur;
      std::unique_ptr<TPDFObject> o(TPDFObject::ReadObject(L, &doc));
      Exercise(&doc, o.get(), &operands);
      if (L.Cur == pos && !L.NextToken()) break;
    }
  } catch (const Exception&) {
    // The lexer refuses a token (a bad escape, an odd hexadecimal string).
  }
  return 0;
}
