// Reads a binary presentation and writes its HTML, or its text. Input: a flag
// byte (bit 0: pictures as links, bit 1: a part limit of 1, bit 2: text only),
// then the compound file.
#include "fuzzstart.h"
#include "core/htzip.h"
#include "slides/pptdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartDocumentReaders();
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  TPowerPointDocument doc;
  doc.EmbedImages = (data[0] & 1) == 0;
  doc.ImageURLPrefix = u"pic:";
  if (data[0] & 2) doc.MaxParts = 1;
  const bool text = data[0] & 4;
  if (text) doc.SetTextOnly(true);
  try {
    doc.LoadFromBytes(TBytes(data + 1, data + size));
    if (text) {
      (void)doc.GetText(nullptr);
    } else {
      doc.GetHTML();
      (void)doc.GetResource(u"0");
    }
  } catch (const EAssertionFailed&) {
  } catch (const EHtOfficeException&) {
  } catch (const EZLibError&) {
  }
  return 0;
}
