// Arbitrary bytes read as a datapacket file and queried through the XML adapter
// (the rows, the whole packet, XPath selections, the context and a node passed by
// its handle), then iterated by a text template as a report does. Damaged XML
// raises; nothing else may escape or crash.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/htmlparser.h"
#include "fuzzfile.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "rtl/objecthandles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const String file = FuzzFile(data, size, "datapacket");
  std::unique_ptr<THtXMLNode> packet;
  try {
    packet = THtXMLNode::CreateFromFile(file, heDefault);
  } catch (const Exception&) {
    return 0;
  }
  THtReportDocument doc;
  THtXMLNode* p = packet.release();
  doc.RegisterVariable(u"packet", p, true);
  THtXMLAdapter a;
  a.Report = &doc;
  const std::vector<Variant> byHandle{Variant(ObjectToHandle(p))};
  for (const char16_t* q : {u"packet/ROWDATA/R", u"packet", u"packet//FIELD[@type='string']", u"context",
                            u"current/*", u"current", u"packet/ROWDATA/R[last()]"}) {
    try {
      std::unique_ptr<THtXMLNode> x(a.GetXML(q, byHandle));
      if (!x) continue;
      THtTemplate t(u"{{#ROWDATA}}{{-index}}:{{ROW}}{{NAME}}{{#-last}}.{{/-last}}{{/ROWDATA}}{{METADATA.FIELDS}}");
      t.SetVariable(u".", x.get());
      t.Render();
    } catch (const Exception&) {
    }
  }
  return 0;
}
