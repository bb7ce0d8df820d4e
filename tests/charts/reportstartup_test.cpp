#include <gtest/gtest.h>

#include "reports/barcodes.h"
#include "reports/charts/htchart.h"
#include "reports/charts/htchartelement.h"
#include "reports/charts/htcharttransformer.h"
#include "reports/charts/reportcharts_init.h"
#include "reports/datapackettable.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "reports/qrcodeelement.h"
#include "script/scriptexpression.h"
#include "script/scriptparser.h"
#include "tests/charts/chartframekind.h"

TEST(ReportStartup, RegistersElementsAdaptersScriptsAndKinds) {
  // A host's own "runhtreport", registered before the report unit starts, is kept.
  // (In a run of the whole program another test may have started the unit already.)
  const bool hosted = !GetScriptGlobal()->FindFunction(u"runhtreport");
  if (hosted)
    GetScriptGlobal()->RegisterFunc(u"runhtreport(Report, Params: string): string",
                                    [](TObject*, const TClass*, std::vector<TValue>&) { return TValue::From(String(u"host")); });
  FinalizeChartTypes();  // the test environment's frame kinds
  InitializeReportCharts();
  InitializeReportCharts();  // twice is harmless
  if (hosted) EXPECT_EQ(VarToStr(TScriptExpression::Evaluate(u"runhtreport('<b/>', '')")), u"host");

  THtReportDocument doc;
  struct Tag {
    const char16_t* Name;
    THtNodeClass Class;
  };
  const Tag tags[] = {{u"barcode", NodeClassOf<TBarcodeElement>()},  {u"BarCode", NodeClassOf<TBarcodeElement>()},
                      {u"QRCODE", NodeClassOf<TQRCodeElement>()},    {u"datapacket", NodeClassOf<TDatapacketElement>()},
                      {u"DataPacket", NodeClassOf<TDatapacketElement>()}, {u"div", NodeClassOf<THtmlNode>()}};
  for (const Tag& t : tags) EXPECT_EQ(doc.GetElementClass(t.Name, &doc), t.Class) << StringToUTF8(t.Name);

  EXPECT_EQ(FindAdapterClass(u"xml"), &THtXMLAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass(u"XML"), &THtXMLAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass(u"json"), &THtXMLAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass(u"directory"), &THtDirectoryAdapter::ClassInfo());

  // HSBtoRGBColor is the HSV conversion: pure red, and a grey.
  EXPECT_EQ(VarToStr(TScriptExpression::Evaluate(u"HSBtoRGBColor(0, 100, 100)")), IntToStr(Int64(HSVToRGB(0, 100, 100))));
  EXPECT_EQ(VarToStr(TScriptExpression::Evaluate(u"HSBtoRGBColor(300, 0, 50)")), IntToStr(Int64(HSVToRGB(300, 0, 50))));
  EXPECT_NE(GetScriptGlobal()->FindClassbyNativeClass(&THtReportDocument::ClassInfo()), nullptr);

  // The ten chart kinds, the chart element, and the handlers charts' menus call
  // (a handler given no chart leaves things as they are).
  for (const char16_t* k : {u"pie", u"donut", u"bar", u"vbar", u"line", u"area", u"scatter", u"linescatter", u"bubble",
                            u"map"})
    EXPECT_NE(FindChartType(k), nullptr) << StringToUTF8(k);
  EXPECT_EQ(doc.GetElementClass(u"Chart", &doc), NodeClassOf<TChartElement>());
  EXPECT_NE(GetScriptGlobal()->FindClassbyNativeClass(&THtChartTransformer::ClassInfo()), nullptr);
  EXPECT_NO_THROW(TScriptExpression::Evaluate(u"THtChartTransformer.SetType(nil, 'bar')"));

  // A barcode in a rendered report becomes its SVG.
  auto r = THtReportDocument::CreatefromString(u"<p><BARCODE code=\"12\" type=\"code128c\"></BARCODE></p>");
  const String html = r->Render();
  EXPECT_NE(html.find(u"<p><svg width="), String::npos) << StringToUTF8(html);

  FinalizeReportCharts();
  EXPECT_EQ(FindChartType(u"pie"), nullptr);
  EXPECT_EQ(doc.GetElementClass(u"barcode", &doc), NodeClassOf<THtmlNode>());
  InitializeReportCharts();
  EXPECT_EQ(doc.GetElementClass(u"barcode", &doc), NodeClassOf<TBarcodeElement>());
  RegisterFrameChartKinds();
}
