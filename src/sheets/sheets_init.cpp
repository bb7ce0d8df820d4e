#include "sheets/sheets_init.h"

#include "sheets/xlsxdocument.h"

namespace {
Integer SheetsStartCount = 0;
}  // namespace

void InitializeSheetReaders() {
  if (SheetsStartCount++ != 0) return;
  THtDocumentConverter::RegisterConverter(u"XLSX", u"*.xlsx", u"Excel", IPtr<IHtDocumentConverter>(new TXLSXConverter()));
}

void FinalizeSheetReaders() {
  if (SheetsStartCount == 0 || --SheetsStartCount != 0) return;
  THtDocumentConverter::UnRegisterConverter(&TXLSXDocument::ClassInfo());
}
