#include "fonts/fontservice.h"

#include "fonts/otffont.h"

VM_IMPLEMENT_CLASS(THtFontService)

TBytes THtFontService::PDFFonttoWOFF(const TBytes& Bytes, THtBaseFont& PDFFont) {
  return TOTFFont::PDFFonttoWOFF(Bytes, PDFFont);
}

TBytes THtFontService::WOFFtoTTF(const TBytes& Bytes, const String& NewFamilyName) {
  return TOTFFont::WOFFtoTTF(Bytes, NewFamilyName);
}
