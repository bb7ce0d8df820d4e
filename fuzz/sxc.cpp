// Runs StarOffice and OpenDocument spreadsheet content through the SXC reader:
// the table's HTML and text. Input: one flag byte (bit 0: a cell budget of 5000),
// then content.xml.
#include "fuzzdocx.h"
#include "fuzzsheets.h"
#include "sheets/sxcdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSheetsFuzz();
  if (size == 0) return 0;
  const TBytes package = DOCXFuzzPackage(data + 1, size - 1, {u"content.xml"}, {});
  TSXCConverter doc;
  // Enough for every seed; repeats beyond it must fail cleanly.
  doc.MaxCells = data[0] & 1 ? 5000 : 200000;
  RunSheetsFuzzDocument(doc, package);
  return 0;
}
