// The stream filters and predictors with parameters taken from the input.
#include <cstddef>
#include <cstdint>

#include "pdf/pdffilters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // Predictor, colors, columns (two bytes) and bits per component lead the data.
  Integer predictor = data[0] % 16, colors = data[1] % 40, columns = data[2] | (data[3] << 8);
  static const Integer kBits[] = {1, 2, 4, 8, 16, 3, 0, 32};
  Integer bits = kBits[data[4] % 8];
  TBytes src(data + 5, data + size);
  TBytes out;
  TPDFPredictor::Decode(src, predictor, colors, columns, bits, out);
  TLZWDecoder lzw;
  lzw.Decode(src, out, 1 << 20);
  out = ASCII85Decode(src);
  out = ASCIIHexDecode(src);
  out.clear();
  RunLengthDecode(src, out, 1 << 20);
  return 0;
}
