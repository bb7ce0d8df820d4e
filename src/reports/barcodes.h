// Linear barcodes drawn as inline SVG. Every symbology first becomes a pattern,
// a string over a twelve-letter alphabet of element widths ("0"-"3" spaces,
// "5"-"8" bars, "A"-"D" short bars, each of the widths w0-w3), and one drawing
// step turns any pattern into a single SVG path. No quiet zone and no text.
#pragma once

#include "core/htmlnode.h"
#include "rtl/enumnames.h"
#include "rtl/sysutils.h"

VM_ENUM(TBarcodeKind, uint8_t, bkCode25interleaved, bkCode25industrial, bkCode25matrix, bkCode39, bkCode39Extended,
        bkCode128A, bkCode128B, bkCode128C, bkCode93, bkCode93Extended, bkCodeMSI, bkCodePostNet, bkCodeCodabar,
        bkCodeEAN8, bkCodeEAN13, bkCodeUPC_A, bkCodeUPC_E0, bkCodeUPC_E1, bkCodeUPC_Supp2, bkCodeUPC_Supp5,
        bkCodeEAN128A, bkCodeEAN128B, bkCodeEAN128C)

enum TBarcodeChecksum : uint8_t { bsNone, bsModule10 };

VM_EXCEPTION(EBarcodeException, Exception)

enum TBarcodeElementKind : uint8_t { bekSpace, bekBar, bekShortBar };

class TBarCode : public TObject {
  VM_CLASS(TBarCode, TObject)
 public:
  // The sum of the widths of all elements of the symbol, spaces included.
  Integer BarWidth(TBarcodeKind Kind, const String& Code);
  // The symbol as one svg element; x and y are not used (the picture starts at 0,0).
  String AsSVG(TBarcodeKind Kind, const String& Code, Integer x, Integer y, Integer height);
  // The pattern of the text; clamps BarRatio for the kind and recomputes the widths.
  String MakePattern(TBarcodeKind Kind, const String& Code);
  // Width and kind of one pattern letter; raises "Invalid barcode" for others.
  void ElementProps(Char Letter, Integer& Width, TBarcodeElementKind& Kind) const;

  Integer BarUnit = 1;
  Single BarRatio = 1.5f;
  TBarcodeChecksum CheckSum = bsModule10;
  Cardinal BarColor = 0;
  Cardinal BackgroundColor = 0xFFFFFF;

 private:
  void CalcModuleWidths(TBarcodeKind Kind);
  Integer PatternWidth(const String& Pattern) const;
  String PatternToSVG(const String& Pattern, Integer Width, Integer Height) const;

  uint8_t M[4] = {1, 2, 3, 4};
};

// The kind a "type" attribute names: "bk" + the value without "-", compared
// ignoring ASCII case; empty or unknown values give bkCode128A.
TBarcodeKind BarcodeKindFromName(const String& Name);

// The report element "barcode": writes the SVG of its code in place of itself.
class TBarcodeElement : public THtmlNode {
  VM_CLASS(TBarcodeElement, THtmlNode)
 public:
  void FastInnerHTML(TFastString& FS) override;
};
