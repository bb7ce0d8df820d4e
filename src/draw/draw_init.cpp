#include "draw/draw_init.h"

#include "draw/hyphenation.h"

namespace {
int InitCount = 0;
}  // namespace

void InitializeDraw() { ++InitCount; }

void FinalizeDraw() {
  if (InitCount <= 0 || --InitCount > 0) return;
  THtLanguage::FreeLanguages();
}
