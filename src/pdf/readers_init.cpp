#include "pdf/readers_init.h"

#include <vector>

#include "convert/epubdocument.h"
#include "convert/fb2document.h"
#include "convert/formatqualifier.h"
#include "convert/outlookmessage.h"
#include "convert/pictimage.h"
#include "convert/rtf/rtfdocument.h"
#include "convert/rtf/rtfprocessor.h"
#include "convert/textdocuments.h"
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
  // The converters in the registry's order; readers that are not built yet join
  // in their places.
  THtDocumentConverter::RegisterConverter(u"EPUB", u"*.epub", u"EPub", IPtr<IHtDocumentConverter>(new TEPUBConverterInt()));
  THtDocumentConverter::RegisterConverter(u"PDF", u"*.pdf", u"PDF", IPtr<IHtDocumentConverter>(new TPDFConverterInt()));
  THtDocumentConverter::RegisterConverter(u"RTF", u"*.rtf", u"Rich Text Format",
                                          IPtr<IHtDocumentConverter>(new TRTFConverterInt()));
  THtDocumentConverter::RegisterConverter(u"HTML", u"*.html", u"HTML", IPtr<IHtDocumentConverter>(new THTMLConverterInt()));
  THtDocumentConverter::RegisterConverter(u"HTM", u"*.htm", u"HTML", IPtr<IHtDocumentConverter>(new THTMLConverterInt()));
  THtDocumentConverter::RegisterConverter(u"TXT", u"*.txt", u"Text", IPtr<IHtDocumentConverter>(new TTextConverterInt()));
  THtDocumentConverter::RegisterConverter(u"CSV", u"*.csv", u"Comma Separated",
                                          IPtr<IHtDocumentConverter>(new TCSVConverterInt()));
  THtDocumentConverter::RegisterConverter(u"CFG", u"*.cfg", u"Config", IPtr<IHtDocumentConverter>(new TTextConverterInt()));
  THtDocumentConverter::RegisterConverter(u"MD", u"*.md", u"Markdown",
                                          IPtr<IHtDocumentConverter>(new TMarkDownConverterInt()));
  THtDocumentConverter::RegisterConverter(u"MSG", u"*.msg", u"Message",
                                          IPtr<IHtDocumentConverter>(new TOutlookOfficeMessageConverterInt()));
  THtDocumentConverter::RegisterConverter(u"FB2", u"*.fb2", u"FB2", IPtr<IHtDocumentConverter>(new TFB2ConverterInt()));
  THtDocumentConverter::RegisterConverter(u"PICT", u"*.pict", u"PICT", IPtr<IHtDocumentConverter>(new TPictConverterInt()));
  THtDocumentConverter::RegisterConverter(u"PCT", u"*.pct", u"PICT", IPtr<IHtDocumentConverter>(new TPictConverterInt()));
  THtDocumentConverter::RegisterFormatQualifier(IPtr<IHtDocumentFormatQualifier>(new THtFormatQualifier()));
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
  TRTFProcessor::FreeCommandTable();
  FreeAfiiCMap();
}

TCriticalSection* DocumentReadersLock() { return Lock; }

void AddDocumentReadersShutdown(void (*Proc)()) { ShutdownProcs.push_back(Proc); }
