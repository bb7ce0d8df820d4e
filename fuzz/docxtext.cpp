// Reads DOCX packages as plain text (the streaming path, no node tree). Input: one
// flag byte (bit 0: part limit 1, bit 1: row limit 2), then word/document.xml and
// word/comments.xml separated by a NUL byte.
#include "fuzzdocx.h"
#include "word/docxdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const TBytes package = DOCXFuzzPackage(data + 1, size - 1, {u"word/document.xml", u"word/comments.xml"}, {});
  TDOCXDocument doc;
  doc.SetTextOnly(true);
  if (data[0] & 1) doc.MaxParts = 1;
  if (data[0] & 2) doc.MaxRows = 2;
  try {
    doc.LoadFromBytes(package);
  } catch (const EHtXML&) {
    // Malformed text items end the reading.
    return 0;
  }
  (void)doc.GetText(THtTextCallback());
  return 0;
}
