// The paged exporter "PDF" written by the PDF engine: each recorded page is
// replayed onto the canvas of a new page of a writer document, which is saved
// as a whole.
#pragma once

#include <memory>

#include "draw/metacanvas.h"

class TPDFDocument;
class TPDFPage;

class THtPDFExport : public THtPagedExporter {
  VM_CLASS(THtPDFExport, THtPagedExporter, THtPagedExporterMeta)
 public:
  THtPDFExport();
  ~THtPDFExport() override;

  void BeginDocument() override {}
  void EndDocument() override {}
  // A page of the size at 96 pixels per inch, the recording played on it at scale 1.
  bool RenderPage(THtMetaList* AMeta, Integer APageWidthPixels, Integer APageHeightPixels) override;
  // Writes every page rendered so far.
  void SavetoStream(TStream* AStream) override;

  TPDFDocument* Document() const { return FDocument.get(); }

 private:
  std::unique_ptr<TPDFDocument> FDocument;
  TPDFPage* FPage = nullptr;  // the page added last
};

// The families the standard font names stand for, CR LF between them.
extern const char16_t* const PDFStandardFontFamilies;
