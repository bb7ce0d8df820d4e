// The PDF lexer over any bytes: every token, then the raw searches.
#include <cstddef>
#include <cstdint>

#include "convert/officedocument.h"
#include "pdf/pdftokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitPDFCharClasses();
  // A copy of exactly the input, so reads past it are caught.
  TBytes src(data, data + size);
  TPDFTokenizer L(src);
  try {
    while (L.NextToken()) {
      TPDFToken& t = L.Current();
      (void)t.GetText(L);
      if (L.Count() > 64) L.SetCount(0);
    }
  } catch (const EHtOfficeException&) {
  }
  for (NativeInt p : {NativeInt(0), NativeInt(size / 2), NativeInt(size)}) {
    L.Cur = p;
    L.SearchForward(u"endstream");
    L.Cur = p;
    L.SearchBackward(u"startxref");
    L.Cur = p;
    L.SkipLineBreaks();
    (void)L.FindEndStream(p);
  }
  return 0;
}
