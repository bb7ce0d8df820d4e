// The general-purpose stream filters a PDF reader undoes itself (ASCII85, LZW
// with early change) and the TIFF and PNG row predictors. Flate goes through the
// core library's compression facade.
#pragma once

#include "rtl/sysutils.h"

// Decodes ASCII85 text up to "~" or the first byte outside the alphabet;
// line ends are skipped. Never fails.
TBytes ASCII85Decode(const TBytes& ASource);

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
