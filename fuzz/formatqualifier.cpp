// Detects the format of arbitrary bytes, by the qualifier and by the content
// sniffing over it (read from the second byte on, so the position shows it is
// kept).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "convert/documentformat.h"
#include "convert/formatqualifier.h"
#include "rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesStream s(TBytes(data, data + size));
  if (size > 0) s.SetPosition(1);
  THtFormatQualifier q;
  q.GetStreamFormat(&s);
  if (s.Position() != (size > 0 ? 1 : 0)) abort();
  SniffDocumentFormat(&s);
  if (s.Position() != (size > 0 ? 1 : 0)) abort();
  return 0;
}
