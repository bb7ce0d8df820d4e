/*
 * Counts the users of the drawing layer and ties the font lock and the release of the shared
 * registries to the first and last of them.
 */
#include "draw/draw_init.h"

#include "draw/docconverter.h"
#include "draw/hyphenation.h"
#include "draw/metacanvas.h"
#include "rtl/threads.h"

void ReleaseFontService();  // canvas.cpp

namespace {
int InitCount = 0;
TCriticalSection* FontLock = nullptr;
}  // namespace

TCriticalSection* InstalledFontLock() { return FontLock; }

void InitializeDraw() {
  if (InitCount++ > 0) return;
  FontLock = new TCriticalSection;
}

void FinalizeDraw() {
  // A surplus call stops at the first test, so the count never drops below 0.
  if (InitCount <= 0 || --InitCount > 0) return;
  FreeExporterRegistry();
  THtLanguage::FreeLanguages();
  FreeDocumentConverters();
  ReleaseFontService();
  ReleaseImageConverter();
  FreeAndNil(FontLock);
}
