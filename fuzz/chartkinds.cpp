// Arbitrary bytes as the chart element of a report (UTF-8 text), drawn once with
// every series set to each registered chart kind in turn and serialised through
// the report, interactive frame and kept source included. Errors of the source
// (conversions, expressions, unknown adapters) raise; nothing may crash, hang or
// overflow. Texts naming sleeps or scripts are left to the script engine's own
// targets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/xmlnode.h"
#include "fuzzchart.h"
#include "reports/htreport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartCharts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const String text = UTF8ToString(std::string(reinterpret_cast<const char*>(data), size));
  if (ChartFuzzSkips(text)) return 0;
  std::unique_ptr<THtXMLNode> source;
  try {
    source = std::make_unique<THtXMLNode>(text);
  } catch (const Exception&) {
    return 0;
  }
  for (const THtChartTypeContainer* kind : ChartTypes()) {
    for (THtXMLNode* s : ChartSeriesElements(ChartChild(source.get(), u"series"))) s->SetAttr(u"type", kind->Name);
    source->SetTag(u"chart");
    try {
      auto doc = THtReportDocument::CreatefromString(u"<html><body>" + source->XML() + u"</body></html>");
      doc->Render();
    } catch (const Exception&) {
    }
  }
  return 0;
}
