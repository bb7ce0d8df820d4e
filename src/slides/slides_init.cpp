/*
 * Registers the PPTX and PPT converters under their file masks and removes both again, with one
 * counter deciding which calls take effect.
 */
#include "slides/slides_init.h"

#include "slides/pptdocument.h"
#include "slides/pptxdocument.h"

namespace {
Integer SlidesStartCount = 0;
}  // namespace

void InitializeSlideReaders() {
  if (SlidesStartCount++ != 0) return;
  THtDocumentConverter::RegisterConverter(u"PPTX", u"*.pptx", u"PowerPoint",
                                          IPtr<IHtDocumentConverter>(new TPPTXConverter()));
  THtDocumentConverter::RegisterConverter(u"PPT", u"*.ppt", u"PowerPoint 97-2003",
                                          IPtr<IHtDocumentConverter>(new TPowerPointConverter()));
}

void FinalizeSlideReaders() {
  // The zero test comes before the decrement, so a surplus call cannot make the count negative and
  // spoil the next start.
  if (SlidesStartCount == 0 || --SlidesStartCount != 0) return;
  THtDocumentConverter::UnRegisterConverter(&TPowerPointDocument::ClassInfo());
  THtDocumentConverter::UnRegisterConverter(&TPPTXDocument::ClassInfo());
}
