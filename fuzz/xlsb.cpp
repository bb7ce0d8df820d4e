// Runs XLSB record parts through the workbook reader: the sheets' HTML and
// text. Input: one flag byte (bits 0-2 as the other office targets), then a
// 16-bit length and xl/sharedStrings.bin, a 16-bit length and xl/styles.bin,
// then xl/worksheets/sheet1.bin to the end. The workbook part lists the sheet
// twice; its relationships are fixed.
#include <algorithm>

#include "fuzzoffice.h"
#include "fuzzsheets.h"
#include "sheets/xlsxdocument.h"
#include "zip/zipfile.h"

namespace {

void AddXLSBFuzzPart(TZipFile& Z, const uint8_t* Data, size_t Size, const char16_t* Name) {
  Z.Add(TBytes(Data, Data + Size), Name);
}

// Takes a part of the 16-bit length at Data[At], clipped to the input.
void TakeXLSBFuzzPart(TZipFile& Z, const uint8_t* Data, size_t Size, size_t& At, const char16_t* Name) {
  size_t n = 0;
  if (At + 2 <= Size) n = Data[At] | Data[At + 1] << 8;
  At = std::min(At + 2, Size);
  n = std::min(n, Size - At);
  AddXLSBFuzzPart(Z, Data + At, n, Name);
  At += n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSheetsFuzz();
  if (size == 0) return 0;
  // Two sheets named "a<" and "b", both rId1.
  static const uint8_t kWorkbook[] = {0x9C, 0x01, 28,  0,   0,   0,   0,   1,   0,   0,   0,   4,   0,   0,  0,
                                      'r',  0,    'I', 0,   'd', 0,   '1', 0,   2,   0,   0,   0,   'a', 0,  '<',
                                      0,    0x9C, 0x01, 26, 0,   0,   0,   0,   2,   0,   0,   0,   4,   0,  0,
                                      0,    'r',  0,   'I', 0,   'd', 0,   '1', 0,   1,   0,   0,   0,   'b', 0};
  static const char kRels[] =
      "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.bin\"/></Relationships>";
  TBytesStream s;
  {
    TZipFile z;
    z.Open(&s, zmWrite);
    AddXLSBFuzzPart(z, kWorkbook, sizeof kWorkbook, u"xl/workbook.bin");
    AddXLSBFuzzPart(z, reinterpret_cast<const uint8_t*>(kRels), sizeof kRels - 1, u"xl/_rels/workbook.bin.rels");
    size_t at = 1;
    TakeXLSBFuzzPart(z, data, size, at, u"xl/sharedStrings.bin");
    TakeXLSBFuzzPart(z, data, size, at, u"xl/styles.bin");
    AddXLSBFuzzPart(z, data + at, size - at, u"xl/worksheets/sheet1.bin");
    z.Close();
  }
  TXLSXDocument doc;
  SetOfficeFuzzFlags(doc, data[0]);
  // Enough for every seed; far cells must fail cleanly, not exhaust memory.
  doc.MaxCells = 200000;
  RunSheetsFuzzDocument(doc, s.Bytes());
  return 0;
}
