#include "reports/charts/reportcharts_init.h"

#include "reports/charts/htchartelement.h"
#include "reports/charts/htchartkinds.h"
#include "reports/charts/htcharttransformer.h"
#include "reports/htadapters.h"
#include "script/scriptparser.h"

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
}

void FinalizeReportCharts() {
  FinalizeChartTypes();
  FinalizeReports();
}
