// QR codes drawn as inline SVG: the report element "qrcode" and the symbol it
// has the QR encoder build (one numeric, alphanumeric or byte segment).
#pragma once

#include <memory>
#include <vector>

#include "core/htmlnode.h"
#include "rtl/enumnames.h"
#include "rtl/sysutils.h"

// The error-correction levels in the order of their format bits.
VM_ENUM(TQRCodeEcc, uint8_t, eccMedium, eccLow, eccHigh, eccQuartile)

VM_EXCEPTION(EArgumentOutOfRangeQRCodeGenLibException, EArgumentOutOfRangeException)

class TQrCode : public TObject {
  VM_CLASS(TQrCode, TObject)
 public:
  // The smallest symbol (versions 1 to 40, the level raised where the version
  // allows, the mask of lowest penalty) holding the text as one segment: numeric,
  // alphanumeric, else bytes in the ANSI code page, or UTF-8 when that code page
  // cannot hold the text. Raises "Data too long" past version 40.
  static std::unique_ptr<TQrCode> EncodeText(const String& AText, TQRCodeEcc AEcl);
  // True = dark; column x, row y from the top left.
  bool GetModule(Integer x, Integer y) const { return FModules[size_t(y) * size_t(FSize) + size_t(x)]; }
  // The symbol as an SVG document with a quiet zone of ABorder modules, AWidth
  // wide and high; empty AClass and AStyle leave their attributes out.
  String ToSvgString(Cardinal ABorder, Integer AWidth, const String& AClass, const String& AStyle, Cardinal AColor);

  Integer FSize = 0;
  Cardinal FBackgroundColor = 0xFFFFFFFF;
  Cardinal FForegroundColor = 0xFF000000;

 private:
  std::vector<bool> FModules;
};

// The report element "qrcode": writes the SVG of its code in place of itself.
class TQRCodeElement : public THtmlNode {
  VM_CLASS(TQRCodeElement, THtmlNode)
 public:
  void FastInnerHTML(TFastString& FS) override;
};
