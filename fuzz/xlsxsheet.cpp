// Runs worksheet, shared-string and styles parts through the XLSX reader: the
// sheets' HTML and text. Input: one flag byte (bits 0-2 as the other office
// targets; bit 3: row limit 3; bit 4: a locale with "," as decimal separator),
// then xl/worksheets/sheet1.xml, xl/sharedStrings.xml and xl/styles.xml
// separated by NUL bytes. The workbook and its relationships are fixed.
#include "fuzzdocx.h"
#include "fuzzoffice.h"
#include "fuzzsheets.h"
#include "sheets/excelformats.h"
#include "sheets/xlsxdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSheetsFuzz();
  if (size == 0) return 0;
  const TBytes package = DOCXFuzzPackage(
      data + 1, size - 1, {u"xl/worksheets/sheet1.xml", u"xl/sharedStrings.xml", u"xl/styles.xml"},
      {{u"xl/workbook.xml", "<workbook><sheets><sheet name=\"a&lt;\" r:id=\"rId1\"/><sheet name=\"b\" r:id=\"rId1\"/>"
                            "</sheets></workbook>"},
       {u"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                       "</Relationships>"}});
  TXLSXDocument doc;
  SetOfficeFuzzFlags(doc, data[0]);
  if (data[0] & 8) doc.MaxRows = 3;
  if (data[0] & 16) ExcelLocaleSettings(u"de-DE", doc.CellSettings);
  // Enough for every seed; a far cell must fail cleanly, not exhaust memory.
  doc.MaxCells = 200000;
  RunSheetsFuzzDocument(doc, package);
  return 0;
}
