// Runs binary Excel workbooks through the XLS reader: the styled HTML and text.
// Input: one flag byte (bit 0: a row limit of 40, bit 1: a cell budget of
// 5000), then a compound file or a bare BIFF record stream.
#include "fuzzsheets.h"
#include "sheets/exceldocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSheetsFuzz();
  if (size == 0) return 0;
  TExcelDocument doc;
  if (data[0] & 1) doc.MaxRows = 40;
  doc.MaxCells = data[0] & 2 ? 5000 : 200000;
  try {
    RunSheetsFuzzDocument(doc, TBytes(data + 1, data + size));
  } catch (const EAssertionFailed&) {
    // A shared string or formula text whose continuation is missing.
  }
  return 0;
}
