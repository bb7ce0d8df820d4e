// The font engine's conversions offered to the layers below it: PDF TrueType
// programs to WOFF, and WOFF data of @font-face rules to TrueType bytes.
#pragma once

#include "rtl/intf.h"
#include "rtl/types.h"

class THtBaseFont;

class THtFontService : public TInterfacedObject {
  VM_CLASS(THtFontService, TInterfacedObject)
 public:
  TBytes PDFFonttoWOFF(const TBytes& Bytes, THtBaseFont& PDFFont);
  TBytes WOFFtoTTF(const TBytes& Bytes, const String& NewFamilyName);
};
