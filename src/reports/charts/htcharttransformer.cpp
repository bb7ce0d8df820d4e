// The chart transformer: finding the kept source, editing it, regenerating.
#include "reports/charts/htcharttransformer.h"

#include "core/nodelist.h"
#include "core/textutils.h"
#include "css/stylednode.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchart.h"
#include "reports/charts/htchartelement.h"
#include "rtl/stringlist.h"
#include "rtti/rttitypes.h"
#include "rtl/sysutils.h"

// Changes a drawn chart by editing the source embedded in its own markup. Each handler passes a
// small edit to TransformChart, which finds the svg element around or after the sender, decodes
// the kept source, applies the edit and replaces the element with a new drawing that carries the
// edited source. The chart's state thus lives in the document and not in this class, and the next
// handler starts from what the last one stored. When no kept source is found, a handler does
// nothing.
VM_IMPLEMENT_CLASS(THtChartTransformer)

VM_RTTI(THtChartTransformer, u"htcharttransformer") {
  R.Method(u"SetLegendPos", &THtChartTransformer::SetLegendPos, {u"Sender", u"APos"});
  R.Method(u"SetType", &THtChartTransformer::SetType, {u"Sender", u"ChartType"});
  R.Method(u"ToggleMarks", &THtChartTransformer::ToggleMarks, {u"Sender"});
  R.Method(u"Toggle3d", &THtChartTransformer::Toggle3d, {u"Sender"});
  R.Method(u"ToggleSidebySide", &THtChartTransformer::ToggleSidebySide, {u"Sender"});
  R.Method(u"ToggleStack", &THtChartTransformer::ToggleStack, {u"Sender"});
  R.Method(u"ToggleLegend", &THtChartTransformer::ToggleLegend, {u"Sender", u"AStackValue"});
  // RegenerateChart writes this class and method name into the onresize attribute as text, so a
  // rename has to be made in both places.
  R.Method(u"Resize", &THtChartTransformer::Resize, {u"Sender"});
}

// A styled node (a laid-out document's svg element) answers the size of the
// user's resize in progress; the "resize" event runs while it lasts.
std::function<void(THtNode* Svg, Single& Width, Single& Height)> THtChartTransformer::UserSize =
    [](THtNode* Svg, Single& Width, Single& Height) {
      // For other nodes both sizes stay as the caller set them; Resize passes 0, which keeps the
      // stored size.
      if (auto* s = dynamic_cast<TStyledHTMLNode*>(Svg)) {
        Width = Single(s->GetUserWidth());
        Height = Single(s->GetUserHeight());
      }
    };

namespace {

// Every series of a kept source ("//s").
template <class F>
void EachKeptSeries(THtXMLNode* Source, F&& Edit) {
  Source->XPath(u"//s", [&](THtNode* N, bool&) { Edit(N); });
}

// Parses the kept source of Sender's chart, lets Edit change it and draws again.
template <class F>
void TransformChart(THtNode* Sender, F&& Edit) {
  // The source is a separate parse, so an edit shows in the document only after RegenerateChart
  // has run.
  THtmlNode* svg = nullptr;
  std::unique_ptr<THtXMLNode> source = THtChartTransformer::FindChartSource(Sender, svg);
  if (!source) return;
  Edit(source.get(), svg);
  THtChartTransformer::RegenerateChart(svg, source.get());
}

}  // namespace

std::unique_ptr<THtXMLNode> THtChartTransformer::FindChartSource(THtNode* Sender, THtmlNode*& Svg) {
  Svg = nullptr;
  THtNode* svg = Sender;
  while (svg && svg->Tag() != u"svg") svg = svg->Parent();
  // From the menu before the svg: the chart is a following sibling on the way up.
  for (THtNode* n = Sender; !svg && n; n = n->Parent())
    if (THtNode* next = n->NextSibling(); next && next->Tag() == u"svg") svg = next;
  if (!svg) return nullptr;
  THtNode* xchart = svg->NodebyName(u"xchart");
  if (!xchart || xchart->Count() == 0) return nullptr;
  // Svg is set only once a kept source has been found, so a null result comes with a null Svg.
  Svg = static_cast<THtmlNode*>(svg);
  return std::make_unique<THtXMLNode>(DecodeKeptChartSource(xchart->GetNode(0)->Content()));
}

void THtChartTransformer::RegenerateChart(THtmlNode* Svg, THtXMLNode* Source) {
  // The text is taken before drawing because GenerateHTML writes a computed width into its packet.
  // The kept source therefore still says "auto" when the chart was set up that way.
  const String text = Source->Code();
  THtChartProcessor chart;
  chart.Element = Source;
  chart.Parse(Source, text);
  String html = chart.GenerateHTML();
  // The source travels inside an HTML comment just before the closing tag. It is encoded because a
  // plain "-->" in it would end the comment early.
  if (!text.empty())
    html = ReplaceAll(html, u"</svg>", u"<xchart><!--" + EncodeKeptChartSource(text) + u"--></xchart></svg>");
  Svg->SetOuterHTML(html);
  // Set after the replacement, since the new markup does not contain this handler.
  if (!text.empty()) Svg->SetAttr(u"onresize", u"THtChartTransformer.Resize(this)");
}

void THtChartTransformer::SetLegendPos(THtNode* Sender, const String& APos) {
  TransformChart(Sender, [&](THtXMLNode* S, THtmlNode*) {
    THtXMLNode* legend = ChartChild(S, u"legend");
    if (!legend) legend = S->Add(u"legend");
    legend->SetAttr(u"position", APos);
  });
}

void THtChartTransformer::SetType(THtNode* Sender, const String& ChartType) {
  TransformChart(Sender, [&](THtXMLNode* S, THtmlNode*) {
    EachKeptSeries(S, [&](THtNode* s) {
      s->SetAttr(u"type", ChartType);
      // Only these two types touch the donut attribute; a change to another type leaves it as it
      // is. The 30 is the hole's size in percent, which the pie kind reads.
      if (ChartType == u"pie") s->SetAttr(u"donut", String());
      if (ChartType == u"donut") s->SetAttr(u"donut", u"30");
    });
  });
}

void THtChartTransformer::ToggleMarks(THtNode* Sender) {
  TransformChart(Sender, [](THtXMLNode* S, THtmlNode*) {
    EachKeptSeries(S, [](THtNode* s) {
      if (!s->GetAttribute(u"marks").empty())
        s->Attributes()->ClearAttr(u"marks");
      else
        s->SetAttr(u"marks", u"true");
    });
  });
}

void THtChartTransformer::Toggle3d(THtNode* Sender) {
  TransformChart(Sender, [](THtXMLNode* S, THtmlNode*) {
    EachKeptSeries(S, [](THtNode* s) {
      if (s->HasAttribute(u"percent3d") && s->GetAttribute(u"percent3d") != u"0") {
        // The depth is parked in xpercent3d: 25 becomes 0 with 25 saved, and the next call
        // restores 25 and removes the copy. A series with no saved depth gets 18. Flat is stored
        // as "0" because the pie kind takes a missing value as 30.
        s->SetAttr(u"xpercent3d", s->GetAttribute(u"percent3d"));
        s->SetAttr(u"percent3d", u"0");
      } else {
        const String saved = s->GetAttribute(u"xpercent3d");
        s->SetAttr(u"percent3d", saved.empty() ? String(u"18") : saved);
        if (s->HasAttribute(u"xpercent3d")) s->Attributes()->ClearAttr(u"xpercent3d");
      }
    });
  });
}

void THtChartTransformer::ToggleSidebySide(THtNode* Sender) {
  TransformChart(Sender, [](THtXMLNode* S, THtmlNode*) {
    EachKeptSeries(S, [](THtNode* s) {
      if (s->GetAttribute(u"sidebyside") == u"true")
        s->Attributes()->ClearAttr(u"sidebyside");
      else
        s->SetAttr(u"sidebyside", u"true");
    });
  });
}

void THtChartTransformer::ToggleStack(THtNode* Sender) {
  TransformChart(Sender, [](THtXMLNode* S, THtmlNode*) {
    String category;
    EachKeptSeries(S, [&](THtNode* s) {
      // Swaps the two fields, so both are copied before either is written. With x "month" and
      // stack "region", the chart afterwards has regions along the axis and months stacked.
      const String stack = s->GetAttribute(u"stack"), x = s->GetAttribute(u"x");
      s->SetAttr(u"stack", x);
      s->SetAttr(u"x", stack);
      category = stack;
    });
    // The filter holds values of the old stack field, which mean nothing for the new one.
    S->SetAttr(u"stackfilter", String());
    // Sorts the rows by the new x field, taken from the last series, so that rows of one category
    // stand together.
    if (THtXMLNode* rows = ChartChild(S, u"rowdata"); rows && rows->Count() > 1)
      rows->Nodes()->SortbyAttr(category, scCaseSensitive, true);
  });
}

void THtChartTransformer::ToggleLegend(THtNode* Sender, const String& AStackValue) {
  TransformChart(Sender, [&](THtXMLNode* S, THtmlNode*) {
    TStringList list;
    // The filter is one string with "~#~" between values, turned into lines for the list. Toggling
    // "South" in "North~#~South" leaves "North", and toggling it again appends it at the end.
    if (const String& f = S->GetAttribute(u"stackfilter"); !f.empty()) list.SetText(ReplaceAll(f, u"~#~", u"\n"));
    const Integer i = list.IndexOf(AStackValue);
    if (i < 0)
      list.Add(AStackValue);
    else
      list.Delete(i);
    String joined;
    for (Integer k = 0; k < list.Count(); ++k) AppendSeparated(joined, list.Strings(k), u"~#~");
    S->SetAttr(u"stackfilter", Trim(joined));
  });
}

void THtChartTransformer::Resize(THtNode* Sender) {
  TransformChart(Sender, [](THtXMLNode* S, THtmlNode* Svg) {
    Single w = 0, h = 0;
    if (UserSize) UserSize(Svg, w, h);
    // Width and height are handled separately, so resizing in one direction keeps the stored value
    // of the other.
    if (w != 0) S->SetAttr(u"width", IntToStr(ChartRound(w)));
    if (h != 0) S->SetAttr(u"height", IntToStr(ChartRound(h)));
  });
}
