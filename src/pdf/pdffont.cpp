#include "pdf/pdffont.h"

#include "convert/officeutils.h"
#include "fonts/cfffont.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"

VM_IMPLEMENT_CLASS(TPDFFont)

TPDFFont::~TPDFFont() {
  delete EncodingCMAP;
  EncodingCMAP = nullptr;
  delete ToUnicodeMap;
  delete CharSetMap;
  delete CFFFont;
}

THtCMap* TPDFFont::ToUnicode() { return ToUnicodeMap; }

String TPDFDocument::DecodeStringText(const TBytes& ABytes, TPDFFont* AFont) {
  if (!AFont) return String(ABytes.begin(), ABytes.end());
  if (const THtCMap* m = AFont->DecodeMap) {
    if (m->Is<TPDFCMap>()) return static_cast<const TPDFCMap*>(m)->DecodeText(ABytes);
    return m->DecodeANSIBytes(ABytes);
  }
  const String& e = AFont->EncodingName;
  if (e.empty() || e == u"WinAnsiEncoding") return CodePageBytesToString(ABytes, 1252, 0);
  if (e == u"MacRomanEncoding") return CodePageBytesToString(ABytes, 10000, 0);
  return String();
}

String TPDFDocument::DecodeHexText(const TBytes& ABytes, TPDFFont* AFont) {
  if (!AFont) return String();
  if (const THtCMap* m = AFont->DecodeMap) {
    if (m->Is<TPDFCMap>() && static_cast<const TPDFCMap*>(m)->CodeBytes == 2) return m->DecodeBytes(ABytes);
    return m->DecodeANSIBytes(ABytes);
  }
  switch (AFont->EncodingKind) {
    case 1: return UTF16BEToString(ABytes);
    case 2: return CodePageBytesToString(ABytes, 1252, 0);
    case 3: return CodePageBytesToString(ABytes, 10000, 0);
    default: return String();
  }
}
