// An active chart in a live document: its menu entries, legend items and side
// buttons clicked through the document's script adapter, and a user resize of
// its svg element, each drawn again in place. After the clicks the chart equals
// a fresh chart of the edited source loaded the same way.
#include <gtest/gtest.h>

#include "css/css_init.h"
#include "reports/charts/htchartelement.h"
#include "reports/charts/htcharttransformer.h"
#include "reports/charts/reportcharts_init.h"
#include "reports/htreport.h"
#include "render/document.h"
#include "render/htglobal.h"
#include "render/svg/svgelements.h"
#include "rtl/sysutils.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"
#include "tests/charts/chart_test_util.h"
#include "tests/render/fixedcanvas.h"

namespace {

class LiveChart : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    InitializeRender();
    InitializeSVG();
    InitializeScript();
    InitializeScriptAdapter();
    InitializeReportCharts();
  }
  // The report's output in a document of its own; an empty script block turns the
  // document's handlers on.
  static std::unique_ptr<THtDocument> Load(const String& Report) {
    auto doc = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
    doc->Event = std::make_unique<THtMouseEvent>();
    doc->AddHTML(u"<script type=\"vantrel\"></script>" + THtReportDocument::CreatefromString(Report)->Render());
    THtScriptAdapter* sa = doc->GetScriptAdapter();
    sa->Compile();
    sa->OnLoad(doc.get());
    doc->CalcSize(900, 700);
    return doc;
  }
  static TElement* Svg(THtDocument* Doc) { return dynamic_cast<TElement*>(Doc->FindNode(u"svg")); }
  // The element whose onclick is exactly Handler.
  static TElement* Clickable(THtDocument* Doc, const String& Handler) {
    for (THtNode* n = Doc; n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"onclick") == Handler) return e;
    return nullptr;
  }
  static String Chart(THtDocument* Doc) {
    TElement* svg = Svg(Doc);
    return svg ? svg->GetOuterHTML() : String();
  }
};

// Row values with the characters a kept source must survive.
const char16_t* kRows =
    u"<rowdata><r x='a &quot;q&quot;' s='p--' v='3'/><r x='b&lt;c' s='q-->' v='5'/>"
    u"<r x='a &quot;q&quot;' s='q-->' v='2'/><r x='d' s='p--' v='4'/></rowdata>";

String Source(const Char* Root, const Char* Series) {
  return ChartQuotes((String(u"<chart active='true' ") + Root + u"><series><s name='n' x='x' y='v' stack='s' " +
                      Series + u"/></series>" + kRows + u"</chart>")
                         .c_str());
}

TEST_F(LiveChart, ClicksAndResizeEqualAFreshChartOfTheEditedSource) {
  auto doc = Load(Source(u"width='400' height='300'", u"type='vbar' percent3d='0'"));
  ASSERT_NE(Svg(doc.get()), nullptr);
  const String before = Chart(doc.get());

  // Handlers as the document holds them (attribute values decoded). The stack
  // toggle comes first: it clears the legend filter.
  const Char* clicks[] = {
      u"THtChartTransformer.ToggleStack(this)",
      u"THtChartTransformer.ToggleLegend(this,'a \"q\"')",
      u"THtChartTransformer.ToggleLegend(this,'b<c')",
      u"THtChartTransformer.ToggleLegend(this,'a \"q\"')",
      u"THtChartTransformer.SetType(this, 'donut')",
      u"THtChartTransformer.SetType(this, 'vbar')",
      u"THtChartTransformer.Toggle3d(this)",
      u"THtChartTransformer.SetLegendPos(this, 'bottom')",
  };
  for (const Char* handler : clicks) {
    TElement* e = Clickable(doc.get(), handler);
    ASSERT_NE(e, nullptr) << StringToUTF8(handler) << "\n" << StringToUTF8(Chart(doc.get()));
    e->RunImmediateEvent(u"click");
    ASSERT_NE(Svg(doc.get()), nullptr) << StringToUTF8(handler);
  }
  EXPECT_NE(Chart(doc.get()), before);

  // A user resize: the "resize" event runs while the document holds the size.
  TElement* svg = Svg(doc.get());
  doc->SizingElement = svg;
  svg->SetUserWidth(520);
  svg->SetUserHeight(260);
  svg->RunImmediateEvent(u"resize");
  doc->SizingElement = nullptr;

  // The same edits written into the source by hand: the stack and category
  // fields exchanged (the rows re-sorted by the new category field with the
  // node list's quicksort, which is not stable), one legend value filtered out,
  // the donut's hole kept by the later "vbar", 3-D at the transformer's default
  // depth, the legend moved below, the user size.
  const String edited = ChartQuotes(
      u"<chart active='true' width='520' height='260' stackfilter='b&lt;c'><series><s name='n' x='s' y='v' stack='x' "
      u"type='vbar' percent3d='18' donut='30'/></series>"
      u"<rowdata><r x='d' s='p--' v='4'/><r x='a &quot;q&quot;' s='p--' v='3'/><r x='a &quot;q&quot;' s='q-->' v='2'/>"
      u"<r x='b&lt;c' s='q-->' v='5'/></rowdata><legend position='bottom'/></chart>");
  auto fresh = Load(edited);
  // The drawing is equal byte for byte. The kept sources are equal as XML: a
  // report keeps its element's markup, a regeneration the source's XML text.
  THtmlNode* liveSvg = nullptr;
  THtmlNode* freshSvg = nullptr;
  auto kept = THtChartTransformer::FindChartSource(Svg(doc.get()), liveSvg);
  auto keptFresh = THtChartTransformer::FindChartSource(Svg(fresh.get()), freshSvg);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(keptFresh, nullptr);
  EXPECT_EQ(kept->Code(), keptFresh->Code());
  EXPECT_EQ(kept->GetAttribute(u"stackfilter"), u"b<c");
  auto drawing = [](THtDocument* D) {
    const String svg = Chart(D);
    return svg.substr(0, svg.find(u"<xchart>"));
  };
  EXPECT_EQ(drawing(doc.get()), drawing(fresh.get()));
  EXPECT_NE(drawing(doc.get()).find(u"height=\"260\""), String::npos);
}

}  // namespace
