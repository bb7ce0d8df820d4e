// The font engine's conversions offered to the layers below it: PDF TrueType
// programs to WOFF, and WOFF data of @font-face rules to TrueType bytes. One
// instance is registered with the canvas class at the font engine's start-up.
#pragma once

#include "draw/canvas.h"

class THtFontService : public TInterfacedObject, public IHtFontService {
  VM_CLASS(THtFontService, TInterfacedObject)
 public:
  // The repaired program as WOFF (a nil font is an empty description).
  TBytes PDFFonttoWOFF(const TBytes& Bytes, THtBaseFont* PDFFont) override;
  TBytes WOFFtoTTF(const TBytes& Bytes, const String& NewFamilyName) override;
};
