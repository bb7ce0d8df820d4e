// Arbitrary bytes read as a chart source with inline rows (UTF-8 text), parsed by
// the chart processor and drawn with the registered kinds and the checks' frame
// kinds: ranges, stacks, orders and folds, palettes, legends, scales and axes.
// Errors the source may cause (conversions, expressions) raise; nothing may
// crash, hang or overflow. Texts naming sleeps or scripts are left to the
// script engine's own targets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/xmlnode.h"
#include "fuzzchart.h"
#include "reports/charts/htchart.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartCharts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const String text = UTF8ToString(std::string(reinterpret_cast<const char*>(data), size));
  if (ChartFuzzSkips(text)) return 0;
  try {
    THtXMLNode element(text);
    THtChartProcessor chart;
    chart.Element = &element;
    chart.Parse(&element, text);
    chart.GenerateHTML();
  } catch (const Exception&) {
  }
  return 0;
}
