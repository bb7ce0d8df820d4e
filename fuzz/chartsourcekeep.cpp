// Arbitrary text through the kept chart source's encoding: the encoded text holds
// no "-" (so it can neither close nor break the comment it is kept in) and
// decodes to the text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reports/charts/htchartelement.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const String text = UTF8ToString(std::string(reinterpret_cast<const char*>(data), size));
  const String kept = EncodeKeptChartSource(text);
  if (kept.find(u'-') != String::npos || DecodeKeptChartSource(kept) != text) abort();
  DecodeKeptChartSource(text);  // any text decodes without reading past its end
  return 0;
}
