// Every barcode kind drawn for arbitrary text. The first byte picks the module
// settings (check on or off, bar unit, ratio), the rest is the text as UTF-16
// code units. Barcode and conversion errors raise Exception; nothing else may
// escape or crash.
#include <cstddef>
#include <cstdint>

#include "reports/barcodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8 * 1024) return 0;
  const uint8_t mode = data[0];
  String text;
  for (size_t i = 1; i + 1 < size; i += 2) text += Char(data[i] | (data[i + 1] << 8));
  static const float kRatios[8] = {1.5f, 2.0f, 2.5f, 3.0f, 0.0f, -1.0f, 1e30f, 7.5f};
  for (Integer k = 0; k <= bkCodeEAN128C + 1; ++k) {
    TBarCode bc;
    bc.CheckSum = mode & 1 ? bsNone : bsModule10;
    bc.BarUnit = (mode >> 1) & 3 ? Integer((mode >> 1) & 3) : 300;
    bc.BarRatio = kRatios[(mode >> 3) & 7];
    try {
      bc.AsSVG(TBarcodeKind(k), text, 0, 0, (mode >> 6) ? 20 : -5);
      bc.BarWidth(TBarcodeKind(k), text);
    } catch (const Exception&) {
    }
  }
  return 0;
}
