// Bytes loaded into a document from a stream in each encoding, the document
// saved to a stream in each encoding, and every saved stream loaded again. The
// first byte picks the code page of the ANSI loads (none, 1251, 932 or 1252);
// the rest is the page.
#include <cstddef>
#include <cstdint>

#include "css/css_init.h"
#include "render/document.h"
#include "rtl/streams.h"
#include "tests/render/fixedcanvas.h"

namespace {

std::unique_ptr<THtDocument> LoadedDocument(const TBytes& Bytes, THtmlEncoding E, Integer CodePage) {
  auto d = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
  d->ClientWidth = 800;
  TBytesStream s(Bytes);
  try {
    d->LoadfromStream(&s, E, CodePage);
  } catch (const Exception&) {
    // A tokenizer error is reported as such; what was built must still save.
  }
  return d;
}

TBytes Saved(THtDocument& D, THtmlEncoding E) {
  TBytesStream s;
  D.SavetoStream(&s, E);
  return TBytes(s.Bytes().begin(), s.Bytes().begin() + s.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), true);
  (void)init;
  if (Size > 20000 || Size == 0) return 0;
  static constexpr Integer kCodePages[] = {0, 1251, 932, 1252};
  const Integer cp = kCodePages[Data[0] & 3];
  const TBytes page(Data + 1, Data + Size);
  for (THtmlEncoding in : {heDefault, heUTF8, heUTF16, heANSI}) {
    std::unique_ptr<THtDocument> d = LoadedDocument(page, in, in == heANSI ? cp : 0);
    for (THtmlEncoding out : {heDefault, heUTF8, heUTF16, heANSI}) {
      TBytes saved;
      try {
        saved = Saved(*d, out);
      } catch (const EEncodingError&) {
        continue;  // a code page the markup named that cannot be written: reported
      }
      std::unique_ptr<THtDocument> again = LoadedDocument(saved, out, out == heANSI ? d->Codepage : 0);
      again->GetOuterHTML();
    }
  }
  return 0;
}
