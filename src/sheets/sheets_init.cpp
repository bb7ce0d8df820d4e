/*
 * Registers the spreadsheet converters when the start-up count leaves zero and unregisters them
 * when it returns there, so nested users can share one registration.
 */
#include "sheets/sheets_init.h"

#include "sheets/exceldocument.h"
#include "sheets/sxcdocument.h"
#include "sheets/xlsxdocument.h"

namespace {
Integer SheetsStartCount = 0;
}  // namespace

void InitializeSheetReaders() {
  if (SheetsStartCount++ != 0) return;
  THtDocumentConverter::RegisterConverter(u"XLS", u"*.xls", u"Excel 97-2003",
                                          IPtr<IHtDocumentConverter>(new TExcelConverter()));
  THtDocumentConverter::RegisterConverter(u"XLSX", u"*.xlsx", u"Excel", IPtr<IHtDocumentConverter>(new TXLSXConverter()));
  // XLSB shares the XLSX converter because TXLSXDocument::Parse tells the two apart itself, by
  // looking for xl/workbook.bin.
  THtDocumentConverter::RegisterConverter(u"XLSB", u"*.xlsb", u"Excel Binary",
                                          IPtr<IHtDocumentConverter>(new TXLSXConverter()));
  THtDocumentConverter::RegisterConverter(u"SXC", u"*.sxc", u"", IPtr<IHtDocumentConverter>(new TSXCConverterInt()));
}

void FinalizeSheetReaders() {
  // The zero test comes first: an unmatched shut-down would otherwise leave the count at -1, and
  // the next start-up would skip registration.
  if (SheetsStartCount == 0 || --SheetsStartCount != 0) return;
  THtDocumentConverter::UnRegisterConverter(&TSXCConverter::ClassInfo());
  THtDocumentConverter::UnRegisterConverter(&TExcelDocument::ClassInfo());
  // Once for "XLSX", once for "XLSB".
  THtDocumentConverter::UnRegisterConverter(&TXLSXDocument::ClassInfo());
  THtDocumentConverter::UnRegisterConverter(&TXLSXDocument::ClassInfo());
}
