#include "word/word_init.h"

#include "css/css_init.h"
#include "word/docxdocument.h"
#include "word/docxnode.h"
#include "word/binary/worddoc.h"

namespace {
Integer WordStartCount = 0;
}  // namespace

void InitializeWordReaders() {
  if (WordStartCount++ != 0) return;
  // VML shapes read their style attributes with the CSS parser.
  InitializeCSS();
  // The table is complete before a converter can make a document.
  RegisterDOCXNodeClasses();
  THtDocumentConverter::RegisterConverter(u"DOCX", u"*.docx", u"Word", IPtr<IHtDocumentConverter>(new TDOCXConverterInt()));
  THtDocumentConverter::RegisterConverter(u"DOC", u"*.doc", u"Word 97-2003",
                                          IPtr<IHtDocumentConverter>(new TWordDocumentConverterInt()));
}

void FinalizeWordReaders() {
  if (WordStartCount == 0 || --WordStartCount != 0) return;
  THtDocumentConverter::UnRegisterConverter(&TWordDocument::ClassInfo());
  THtDocumentConverter::UnRegisterConverter(&TDOCXDocument::ClassInfo());
  FreeDOCXNodeClasses();
}
