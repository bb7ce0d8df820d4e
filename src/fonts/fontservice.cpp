/*
 * Forwards both conversions to TOTFFont's static functions; a default-constructed font replaces a
 * null one, because the callee is handed an object.
 */
#include "fonts/fontservice.h"

#include "draw/basefont.h"
#include "fonts/otffont.h"

VM_IMPLEMENT_CLASS(THtFontService)

TBytes THtFontService::PDFFonttoWOFF(const TBytes& Bytes, THtBaseFont* PDFFont) {
  THtBaseFont none;
  return TOTFFont::PDFFonttoWOFF(Bytes, PDFFont ? *PDFFont : none);
}

TBytes THtFontService::WOFFtoTTF(const TBytes& Bytes, const String& NewFamilyName) {
  return TOTFFont::WOFFtoTTF(Bytes, NewFamilyName);
}
