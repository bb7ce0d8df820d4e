// A report text (UTF-8) holding barcode and qrcode elements with arbitrary
// attributes and codes, rendered. Report, template, barcode, QR and conversion
// errors raise Exception; nothing else may escape or crash.
#include <cstddef>
#include <cstdint>

#include "fuzzreport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  if (ReportFuzzMentions(text, {u"script", u"sleep"})) return 0;
  RenderReportFuzzText(text);
  return 0;
}
