// A chart source parsed the way the chart element does: the source's own element
// stands for the chart element and its markup is the source text.
#pragma once

#include <memory>

#include "core/textutils.h"
#include "core/xmlnode.h"
#include "reports/charts/htchart.h"

struct TParsedChart {
  std::unique_ptr<THtXMLNode> Element;
  std::unique_ptr<THtChartProcessor> Chart;
  THtChartProcessor* operator->() const { return Chart.get(); }
};

inline TParsedChart ParseChart(const String& Source) {
  TParsedChart r;
  r.Element = std::make_unique<THtXMLNode>(Source);
  r.Chart = std::make_unique<THtChartProcessor>();
  r.Chart->Element = r.Element.get();
  r.Chart->Parse(r.Element.get(), Source);
  return r;
}

// How often Part occurs in S (overlapping occurrences count).
inline int ChartCount(const String& S, const String& Part) {
  int n = 0;
  for (size_t p = S.find(Part); p != String::npos; p = S.find(Part, p + 1)) ++n;
  return n;
}

// Sources in tests are written with single quotes for readability.
inline String ChartQuotes(const Char* S) { return ReplaceAll(S, u"'", u"\""); }
