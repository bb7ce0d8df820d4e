#include "pdf/readers_init.h"

#include <vector>

#include "convert/convert_init.h"
#include "draw/docconverter.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfexport.h"
#include "pdf/pdfprocessor.h"
#include "pdf/pdftokenizer.h"
#include "rtl/threads.h"

namespace {
Integer StartCount = 0;
TCriticalSection* Lock = nullptr;
std::vector<void (*)()> ShutdownProcs;
}  // namespace

void InitializeDocumentReaders() {
  if (StartCount++ != 0) return;
  Lock = new TCriticalSection();
  InitPDFCharClasses();
  // The PDF converter first, then those of the converter folder.
  THtDocumentConverter::RegisterConverter(u"PDF", u"*.pdf", u"PDF", IPtr<IHtDocumentConverter>(new TPDFConverterInt()));
  InitializeConverters();
  BuildAfiiCMap();
  // The engine's own PDF writer takes over from the one the drawing back end
  // registered as a fallback.
  THtPagedExporter::RegisterExporter(u"PDF", &THtPDFExport::ClassInfo());
}

void FinalizeDocumentReaders() {
  if (StartCount == 0 || --StartCount != 0) return;
  while (!ShutdownProcs.empty()) {
    void (*proc)() = ShutdownProcs.back();
    ShutdownProcs.pop_back();
    proc();
  }
  FreeAndNil(Lock);
  FreePDFOperators();
  FinalizeConverters();
  FreeAfiiCMap();
}

TCriticalSection* DocumentReadersLock() { return Lock; }

void AddDocumentReadersShutdown(void (*Proc)()) { ShutdownProcs.push_back(Proc); }
