// A report holding one datapacket element of arbitrary text (UTF-8) with embedded
// rows, rendered twice: packet reading, preparation (filter, computed values,
// cross-tabs, order, row limit, totals), cells, header, groups and detail tables.
// Report, template, script and conversion errors raise Exception; nothing else may
// escape or crash. Texts naming scripts or sleeps are left to the script engine's
// own targets (a script may loop for ever), and more than four detail packets are
// skipped (every master row prepares its details afresh, so the work multiplies).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzzreport.h"
#include "reports/datapackettable.h"

namespace {

bool DatapacketFuzzSkips(const String& text) {
  if (ReportFuzzMentions(text, {u"script", u"sleep"})) return true;
  const String lower = LowerCase(text);
  Integer details = 0;
  for (size_t p = lower.find(u"detail"); p != String::npos; p = lower.find(u"detail", p + 1)) ++details;
  return details > 8;  // a start and an end tag each
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8 * 1024) return 0;
  StartReportFuzz();
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  if (DatapacketFuzzSkips(text)) return 0;
  try {
    auto doc = THtReportDocument::CreatefromString(u"<div>" + text + u"</div>");
    doc->Render();
    doc->GetOuterHTML();
  } catch (const Exception&) {
  }
  // The same text read as the packet itself, so that names keep their case; read
  // for output only (rows kept flat where nothing needs them as nodes), it must
  // write the same table or raise as well.
  String tables[2];
  bool raised[2] = {false, false};
  for (int flat = 0; flat < 2; ++flat) try {
      THtReportDocument doc;
      auto* el = static_cast<THtmlNode*>(doc.AddChild(NodeClassOf<THtmlNode>()));
      TDatapacketProcessor p;
      p.CompactRows = flat == 1;
      p.Parse(el, text);
      tables[flat] = p.GenerateHTML();
    } catch (const Exception&) {
      raised[flat] = true;
    }
  // Values that change from one reading to the next cannot be compared.
  if (!ReportFuzzMentions(text, {u"random", u"now", u"time", u"date", u"tick"}) &&
      (raised[0] != raised[1] || tables[0] != tables[1]))
    __builtin_trap();
  return 0;
}
