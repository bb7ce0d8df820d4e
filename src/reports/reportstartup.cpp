// The report unit's start-up: what report templates, report objects and scripts
// find by name. The chart element and the chart kinds live in the chart library,
// whose start-up (InitializeReportCharts) runs this one first.
#include "core/colormath.h"
#include "reports/barcodes.h"
#include "reports/datapackettable.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "reports/qrcodeelement.h"
#include "script/scriptparser.h"

void InitializeReports() {
  InitializeAdapters();
  InitializeDatapacketTables();
  RegisterReportElement(u"barcode", NodeClassOf<TBarcodeElement>());
  RegisterReportElement(u"qrcode", NodeClassOf<TQRCodeElement>());
  RegisterAdapterClass(u"xml", &THtXMLAdapter::ClassInfo());
  RegisterAdapterClass(u"json", &THtXMLAdapter::ClassInfo());
  // A failing registration skips the rest of the script ones only.
  try {
    auto* g = GetScriptGlobal();
    RegisterReportScriptFunctions();
    if (!g->FindFunction(u"HSBtoRGBColor"))
      g->RegisterFunc(u"HSBtoRGBColor(Hue, Saturation, Brightness: double): cardinal",
                      [](TObject*, const TClass*, std::vector<TValue>& A) {
                        return TValue::From(Int64(HSVToRGB(A[0].AsDouble(), A[1].AsDouble(), A[2].AsDouble())));
                      });
    if (!g->FindClassbyNativeClass(&THtReportDocument::ClassInfo()))
      g->RegisterClass(u"Create()", CreateThroughClass, &THtReportDocument::ClassInfo());
  } catch (const std::exception&) {
  }
}

void FinalizeReports() { ReleaseReportRegistries(); }
