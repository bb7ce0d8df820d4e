// The general-purpose stream filters a PDF reader undoes itself (ASCIIHex,
// ASCII85, LZW with early change, run-length) and the TIFF and PNG row predictors. Flate goes through the
// core library's compression facade.
#pragma once

#include "rtl/sysutils.h"

// Decodes ASCII85 text up to "~" or the first byte outside the alphabet;
// line ends are skipped. Never fails.
TBytes ASCII85Decode(const TBytes& ASource);

// The value of a hexadecimal digit, -1 for any other byte.
inline int PDFHexValue(Byte c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes hexadecimal text up to ">" or the first byte that is neither a digit
// nor white space; an odd last digit counts as followed by 0. Never fails.
TBytes ASCIIHexDecode(const TBytes& ASource);

// Undoes run-length coding up to its end code (128) or the end of the data,
// appending at most AMaxLength bytes to ADest (0: no limit). Returns false
// when the output would pass the limit.
bool RunLengthDecode(const TBytes& ASource, TBytes& ADest, size_t AMaxLength = 0);

class TLZWDecoder : public TObject {
  VM_CLASS(TLZWDecoder, TObject)
 public:
  // Decodes into ADest, appending at most AMaxLength bytes (0: no limit).
  // Returns false for damaged data: a code beyond the next free one, or of 258
  // or more right after a reset, or output past the limit.
  bool Decode(const TBytes& ASource, TBytes& ADest, size_t AMaxLength = 0);
};

class TPDFPredictor : public TObject {
  VM_CLASS(TPDFPredictor, TObject)
 public:
  // Undoes predictor 2 (TIFF) or the PNG row filters (10-15; other values drop
  // the tag bytes). 16-bit components come back unchanged. Returns false for
  // parameters that cannot describe rows: Colors outside 1-32, Columns below 1,
  // or a row longer than the data allows.
  static bool Decode(const TBytes& ASource, Integer APredictor, Integer AColors, Integer AColumns,
                     Integer ABitsPerComponent, TBytes& AResult);
};
