// The chart element: generation at the first serialisation, the interactive
// frame, and the kept source.
#include "reports/charts/htchartelement.h"

#include "core/markupescape.h"
#include "core/textutils.h"
#include "reports/charts/htlocalstrings.h"
#include "reports/htreport.h"
#include "rtl/sysutils.h"

// Replaces a chart element by finished SVG markup when it is first written out. FastInnerHTML
// triggers CreateChart, which parses the element's own markup with a temporary processor,
// generates the drawing and puts it in place of the element. For an active chart the source is
// captured before the replacement and stored, encoded, inside the svg next to a menu of script
// calls. The two functions at the end are a pair and must change together.
VM_IMPLEMENT_CLASS(TChartElement)

void TChartElement::FastInnerHTML(TFastString& FS) {
  // The flag is set before CreateChart because that serialises this same element through
  // OuterHTML; a nested call must not start a second generation.
  if (!Processed) {
    Processed = true;
    if (SameText(Tag(), u"chart")) CreateChart();
  }
  THtmlNode::FastInnerHTML(FS);
}

namespace {

void ChartMenuEntry(String& Out, const String& OnClick, const String& Text) {
  Out += u"<div class=\"chartmenu-item\" onclick=\"" + OnClick + u"\">" + Text + u"</div>";
}

}  // namespace

void TChartElement::CreateChart() {
  for (THtNode* p = Parent(); p; p = p->Parent())
    if (SameText(p->Tag(), u"DATAPACKET")) return;
  THtNode* sql = ChartChildNode(this, u"sql");
  if (!sql && !ChartChildNode(this, u"rowdata")) return;
  // The processor lives for this generation only, also when it raises.
  struct TProcessorScope {
    std::unique_ptr<THtChartProcessor>& P;
    ~TProcessorScope() { P.reset(); }
  } scope{Processor};
  Processor = std::make_unique<THtChartProcessor>();
  THtChartProcessor* P = Processor.get();
  P->Element = this;
  P->Parse(this, OuterHTML());
  const bool active = GetAttribute(u"active") == u"true";
  String kept;
  if (active) {
    // The parsed rows move into the sql node as an attribute, so the kept source carries its data
    // and needs no query.
    if (sql && P->Rows) {
      sql->SetAttr(u"rows", P->Rows->XML());
      if (sql->HasChildList()) sql->ChildNodeList()->Clear();
    }
    // The source has to be captured under the tag xchart before the tag is blanked and the element
    // replaced.
    SetTag(u"xchart");
    kept = OuterHTML();
  }
  SetTag(String());
  String html = P->GenerateHTML();
  if (active) {
    String menu = u"<div class=\"chart\"> <div class=\"chartmenubutton\"><span style=\"font-size: 16pt\">&#9881;</span>"
                  u"<div class=\"chartmenu\"><div class=\"chartmenu-item\">" +
                  GetLocalizedText(u"Type") + u"<div class=\"chartsubmenu\">";
    for (const THtChartTypeContainer* k : ChartTypes())
      ChartMenuEntry(menu, u"THtChartTransformer.SetType(this, '" + k->Name + u"')",
                     EncodeHTMLAttr(GetLocalizedText(k->Title)));
    menu += u"</div></div><div class=\"chartmenu-item\">" + GetLocalizedText(u"Legend") + u"<div class=\"chartsubmenu\">";
    for (const auto& [pos, title] : {std::pair{u"right", u"Right"}, {u"bottom", u"Bottom"}, {u"left", u"Left"}, {u"top", u"Top"}})
      ChartMenuEntry(menu, u"THtChartTransformer.SetLegendPos(this, '" + String(pos) + u"')", GetLocalizedText(title));
    // The menu closes here; the chart's div stays open around the svg.
    menu += u"</div></div></div></div>";
    html = menu + ReplaceAll(html, u"</svg>", u"<xchart><!--" + EncodeKeptChartSource(kept) + u"--></xchart></svg>") +
           u"</div>";
  }
  SetOuterHTML(html);
  // The svg node exists only after SetOuterHTML has put the generated markup in place.
  if (active)
    if (THtNode* svg = NodebyName(u"svg")) svg->SetAttr(u"onresize", u"THtChartTransformer.Resize(this)");
}

void RegisterChartElement() { RegisterReportElement(u"chart", NodeClassOf<TChartElement>()); }

String EncodeKeptChartSource(const String& S) {
  String r;
  r.reserve(S.size());
  for (Char c : S) {
    if (c == u'\\')
      r += u"\\\\";
    else if (c == u'-')
      r += u"\\m";
    else
      r += c;
  }
  return r;
}

String DecodeKeptChartSource(const String& S) {
  String r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    // A backslash at the very end has no partner and is copied as it stands.
    if (S[i] == u'\\' && i + 1 < S.size()) {
      ++i;
      r += S[i] == u'm' ? u'-' : S[i];
    } else {
      r += S[i];
    }
  }
  return r;
}
