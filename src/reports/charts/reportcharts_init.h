// The start-up of the reports with their charts: the report unit's registrations
// (InitializeReports), then the chart kinds. The program calls these.
#pragma once

void InitializeReportCharts();
void FinalizeReportCharts();
