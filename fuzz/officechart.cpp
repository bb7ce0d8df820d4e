// Reads a DrawingML chart part into the report engine's chart source and draws
// it. Input: the chart part's XML, then a 0x01 byte and the theme part's XML
// (no theme when there is no 0x01). Errors of the part or the chart raise;
// nothing may crash, hang or overflow.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "convert/oodocument.h"
#include "core/xmlnode.h"
#include "fuzzchart.h"
#include "reports/charts/reportcharts_init.h"
#include "script/script_init.h"

namespace {

class TFuzzChartDocument : public TOODocument {
 public:
  void SetTheme(const String& Text) { FThemePart = std::make_unique<THtXMLNode>(Text); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRendering();
  InitializeScript();
  InitializeReportCharts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\x01');
  try {
    TFuzzChartDocument doc;
    if (split != std::string::npos) doc.SetTheme(UTF8ToString(input.substr(split + 1)));
    THtXMLNode chart(UTF8ToString(input.substr(0, split)));
    doc.ChartToHTML(&chart, 400, 300);
  } catch (const Exception&) {
  }
  return 0;
}
