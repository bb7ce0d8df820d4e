// A datapacket table of 100,000 rows grouped by two columns, with group and final
// totals, written to HTML (the packet read from its XML text, prepared and
// generated). tools/check/datapacket_bench.py runs xsltproc with an equivalent
// grouping stylesheet over the same XML beside it and measures peak memory.
#include <benchmark/benchmark.h>

#include "core/core_init.h"
#include "core/faststring.h"
#include "reports/datapackettable.h"
#include "reports/htadapters.h"

namespace {

// Row i: region "r<i / 12500>", city "c<(i / 500) % 25>", amount (i * 37 % 10000) / 100
// with two decimals, quantity i % 50 + 1 (the check script writes the same text).
const String& BigPacketText() {
  static const String text = [] {
    TFastString s(1 << 20);
    s.Add(u"<datapacket><metadata group=\"region,city\"><fields><field name=\"id\"/><field name=\"region\"/>"
          u"<field name=\"city\"/><field name=\"amount\" total=\"sum\" format=\"0.00\"/>"
          u"<field name=\"quantity\" total=\"sum\"/></fields></metadata><rowdata>");
    for (Integer i = 0; i < 100000; ++i) {
      const Integer cents = i * 37 % 10000;
      s.Add(u"<R id=\"").AddInt(i).Add(u"\" region=\"r").AddInt(i / 12500).Add(u"\" city=\"c").AddInt(i / 500 % 25);
      s.Add(u"\" amount=\"").AddInt(cents / 100).AddChar(u'.').AddChar(Char(u'0' + cents % 100 / 10));
      s.AddChar(Char(u'0' + cents % 10)).Add(u"\" quantity=\"").AddInt(i % 50 + 1).Add(u"\"/>");
    }
    s.Add(u"</rowdata></datapacket>");
    return s.AsString();
  }();
  return text;
}

void BM_DatapacketTable100kGrouped(benchmark::State& state) {
  InitializeCore();
  InitializeReports();
  const String& text = BigPacketText();
  size_t size = 0;
  for (auto _ : state) {
    THtReportDocument doc;
    auto* el = static_cast<THtmlNode*>(doc.AddChild(NodeClassOf<THtmlNode>()));
    TDatapacketProcessor p;
    p.CompactRows = true;
    p.Parse(el, text);
    size = p.GenerateHTML().size();
  }
  state.counters["chars"] = double(size);
  state.counters["xml_chars"] = double(text.size());
}
BENCHMARK(BM_DatapacketTable100kGrouped)->Unit(benchmark::kMillisecond);

}  // namespace
