// The fax decoder over fuzzed parameters and bytes: byte 0 is K (signed), bytes
// 1-2 the columns (big-endian), byte 3 the rows, byte 4 the flags (1
// BlackIs1, 2 EncodedByteAlign, 4 EndOfLine); the rest is the coded data.
#include <cstddef>
#include <cstdint>

#include "convert/officedocument.h"
#include "core/core_init.h"
#include "pdf/pdfccitt.h"
#include "pdf/pdfobjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  if (size < 5) return 0;
  TPDFDictionary parms(nullptr);
  parms.SetInteger(u"K", int8_t(data[0]));
  parms.SetInteger(u"Columns", (data[1] << 8 | data[2]) + 1);
  parms.SetInteger(u"Rows", data[3]);
  if (data[4] & 1) parms.SetName(u"BlackIs1", u"true");
  if (data[4] & 2) parms.SetName(u"EncodedByteAlign", u"true");
  if (data[4] & 4) parms.SetName(u"EndOfLine", u"true");
  TPDFCCITTFaxDecoder fax(&parms);
  TBytes bytes(data + 5, data + size);
  try {
    fax.Decode(bytes);
  } catch (const EHtOfficeException&) {
  }
  return 0;
}
