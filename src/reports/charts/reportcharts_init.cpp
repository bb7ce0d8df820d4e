#include "reports/charts/reportcharts_init.h"

#include "reports/charts/htchartkinds.h"
#include "reports/htadapters.h"

void InitializeReportCharts() {
  InitializeReports();
  RegisterChartKinds();
}

void FinalizeReportCharts() {
  FinalizeChartTypes();
  FinalizeReports();
}
