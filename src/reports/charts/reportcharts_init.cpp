#include "reports/charts/reportcharts_init.h"

#include "convert/oodocument.h"
#include "reports/charts/htchartelement.h"
#include "reports/charts/htchartkinds.h"
#include "reports/charts/htcharttransformer.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "script/scriptparser.h"

namespace {
// Office charts (spreadsheet, slide and word-processing packages) drawn as a
// report holding only the chart.
String RenderOfficeChart(const String& ChartSource) {
  std::unique_ptr<THtReportDocument> report = THtReportDocument::CreatefromString(ChartSource);
  return report->Render();
}
}  // namespace

void InitializeReportCharts() {
  InitializeReports();
  RegisterChartElement();
  // The handlers interactive charts call from their menus; a failing script
  // registration leaves the charts drawing, only without their menus.
  try {
    auto* g = GetScriptGlobal();
    if (!g->FindClassbyNativeClass(&THtChartTransformer::ClassInfo()))
      g->RegisterClass(u"Create()", CreateThroughClass, &THtChartTransformer::ClassInfo());
  } catch (const std::exception&) {
  }
  RegisterChartKinds();
  SetOOChartRenderer(RenderOfficeChart);
}

void FinalizeReportCharts() {
  if (GetOOChartRenderer() == RenderOfficeChart) SetOOChartRenderer(nullptr);
  FinalizeChartTypes();
  FinalizeReports();
}
