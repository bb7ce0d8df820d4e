#include "pdf/readers_init.h"

#include "pdf/pdfcmap.h"
#include "pdf/pdfprocessor.h"
#include "pdf/pdftokenizer.h"
#include "rtl/threads.h"

namespace {
Integer StartCount = 0;
TCriticalSection* Lock = nullptr;
}  // namespace

void InitializeDocumentReaders() {
  if (StartCount++ != 0) return;
  Lock = new TCriticalSection();
  InitPDFCharClasses();
  BuildAfiiCMap();
}

void FinalizeDocumentReaders() {
  if (StartCount == 0 || --StartCount != 0) return;
  FreeAndNil(Lock);
  FreePDFOperators();
  FreeAfiiCMap();
}

TCriticalSection* DocumentReadersLock() { return Lock; }
