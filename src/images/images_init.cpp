/*
 * Hands the drawing layer its image converter once, keeping whichever one is already registered.
 */
#include "images/images_init.h"

#include "draw/docconverter.h"
#include "images/imageconverter.h"

void InitializeImages() {
  if (THtDocumentConverter::ImageConverter()) return;
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new THtImageConverter));
}

void FinalizeImages() {}
