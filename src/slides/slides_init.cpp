#include "slides/slides_init.h"

#include "slides/pptxdocument.h"

namespace {
Integer SlidesStartCount = 0;
}  // namespace

void InitializeSlideReaders() {
  if (SlidesStartCount++ != 0) return;
  THtDocumentConverter::RegisterConverter(u"PPTX", u"*.pptx", u"PowerPoint",
                                          IPtr<IHtDocumentConverter>(new TPPTXConverter()));
}

void FinalizeSlideReaders() {
  if (SlidesStartCount == 0 || --SlidesStartCount != 0) return;
  THtDocumentConverter::UnRegisterConverter(&TPPTXDocument::ClassInfo());
}
