// The SVG document of a chart: measuring every series, the drawing size, the svg
// start tag, the legend and palette, and the series handed to their kinds.
#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_set>

#include "core/colors.h"
#include "core/markupescape.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchart.h"
#include "reports/htsqladapter.h"
#include "rtl/sysutils.h"

namespace {

// An integer attribute, or Default when it is missing or not an integer.
Integer ChartIntAttr(THtNode* N, StringView Name, Integer Default) {
  Integer v;
  return TryStrToInt(N->GetAttribute(Name), v) ? v : Default;
}

}  // namespace

// Loads the field names of one series into members shared by the whole processor. GenerateHTML
// calls it once while measuring and again before drawing, since the measuring loop leaves the
// names of the last series behind.
void THtChartProcessor::ReadSeriesFields(THtXMLNode* S) {
  xfield = S->GetAttribute(u"x");
  yfield = S->GetAttribute(u"y");
  zfield = S->GetAttribute(u"z");
  efield = S->GetAttribute(u"error");
  stackfield = S->GetAttribute(u"stack");
  hintfield = S->GetAttribute(u"hint");
  FValueMarkFormat = S->GetAttribute(u"valueformat");
  // Names are upper-cased unless the rows came with the chart or the adapter preserves case. A
  // name starting with "=" is left as written.
  if (!RowsPresent && (!Adapter || !Adapter->PreserveAttributeCase))
    for (String* f : {&xfield, &yfield, &stackfield, &hintfield, &zfield})
      if (f->empty() || (*f)[0] != u'=') *f = AnsiUpperCase(*f);
}

// Works in two passes over the series: the first collects ranges and flags for all of them, the
// second lets each kind draw. Size, start tag, palette and legend area are settled in between,
// because the kinds draw with them.
String THtChartProcessor::GenerateHTML() {
  const String& chartWidth = Packet->GetAttribute(u"chartwidth");
  Width = StrToInt(chartWidth.empty() ? Packet->GetAttribute(u"width") : chartWidth);
  Stretch = Packet->GetAttribute(u"stretch") == u"true";
  xaxisalignmiddle = Packet->GetAttribute(u"xaxis-align") == u"middle";
  SeriesCount = 0;
  SeriesIndex = 0;
  // The ranges start inverted, so the first value met replaces both ends.
  minx = miny = std::numeric_limits<Double>::max();
  maxx = maxy = -std::numeric_limits<Double>::max();
  XLabelMaxWidth = 0;
  THtSVGWriter w(4096);
  TStringList names, captions;

  const std::vector<THtXMLNode*> series = ChartSeriesElements(Series);
  std::unordered_set<String> rangedX;
  const Integer rowCount = RowCount();
  for (THtXMLNode* s : series) {
    ++SeriesCount;
    names.Add(s->GetAttribute(u"name"));
    const String& caption = s->GetAttribute(u"legendcaption");
    captions.Add(caption.empty() ? s->GetAttribute(u"name") : caption);
    ReadSeriesFields(s);
    if (rowCount > 0) {
      // The range pass measures every plain label again, without the limit of
      // 50 characters, when it visits the rows: then this estimate adds nothing.
      const bool visited = FilterRecord(s->GetAttribute(u"name")) || s->HasAttribute(u"stack") ||
                           s->GetAttribute(u"showlegendsum") == u"true";
      if (!visited || xfield.starts_with(u'='))
        for (Integer i = 0; i < rowCount; ++i) {
          // Estimates 7 px for each character: 12 characters give 84, and the limit of 50 gives at
          // most 350.
          const Int64 len = std::min<Int64>(GetFieldText(i, xfield).size(), 50);
          XLabelMaxWidth = std::max<Integer>(XLabelMaxWidth, Integer(7 * len));
        }
      CalcSeriesRange(s);
    }
    // The limits set on a series can only widen the range: a miny of 10 changes nothing when the
    // data already reaches 5.
    if (s->HasAttribute(u"miny")) miny = std::min(miny, ParseFloat(s->GetAttribute(u"miny")));
    if (s->HasAttribute(u"maxy")) maxy = std::max(maxy, ParseFloat(s->GetAttribute(u"maxy")));
    // Over the same rows a plain field gives the same range again.
    if (rowCount > 0 && (xfield.starts_with(u'=') || rangedX.insert(xfield).second)) CalcXRange(xfield, minx, maxx);
    if (s->HasAttribute(u"minx")) minx = std::min(minx, ParseFloat(s->GetAttribute(u"minx")));
    if (s->HasAttribute(u"maxx")) maxx = std::max(maxx, ParseFloat(s->GetAttribute(u"maxx")));
    const String& type = s->GetAttribute(u"type");
    // Bars grow from zero, so zero must lie within their range. Without rows this also turns the
    // inverted start values into the range 0 to 0.
    if (type == u"bar" || type == u"vbar" || rowCount == 0) {
      minx = std::min(minx, 0.0);
      miny = std::min(miny, 0.0);
      maxx = std::max(maxx, 0.0);
      maxy = std::max(maxy, 0.0);
    }
    // One series is enough to switch this, or the 3-D flag below, on for the whole chart.
    if (s->GetAttribute(u"sidebyside") == u"true") IsSidebySide = true;
    if (s->HasAttribute(u"percent3d") && s->GetAttribute(u"percent3d") != u"0") Is3d = true;
  }
  // Centres the x axis by making the range symmetrical: -40 to 25 becomes -40 to 40.
  if (xaxisalignmiddle) {
    maxy = std::max(std::fabs(miny), maxy);
    miny = -maxy;
  }

  StepWidth = ChartIntAttr(Packet.get(), u"stepwidth", 30);
  MinHeight = ChartIntAttr(Packet.get(), u"minheight", 100);
  MinWidth = ChartIntAttr(Packet.get(), u"minwidth", 100);
  const Int64 shown = Stretch ? VisibleSeriesCount() : SeriesCount;
  const bool autoWidth = Packet->GetAttribute(u"width") == u"auto";
  // Five rows, two series and a step of 30 give 300 px. The product is formed in 64 bits and
  // clamped, so many rows cannot overflow it.
  if (autoWidth) Width = ChartClampInt(Int64(rowCount) * shown * StepWidth);
  Width = std::max(Width, MinWidth);
  // The start tag below copies the attribute, so the computed number has to replace "auto" there.
  if (autoWidth) Packet->SetAttr(u"width", IntToStr(Width));
  // A height that is not an integer leaves Height as it was, and the minimum below still applies.
  // Without rows even "auto" comes here, as there is nothing to multiply.
  if (Packet->GetAttribute(u"height") != u"auto" || rowCount == 0) {
    const String& chartHeight = Packet->GetAttribute(u"chartheight");
    Integer h;
    if (TryStrToInt(chartHeight.empty() ? Packet->GetAttribute(u"height") : chartHeight, h)) Height = h;
  } else {
    Height = ChartClampInt(Int64(rowCount) * shown * StepWidth);
  }
  Height = std::max(Height, MinHeight);

  // Chart sources are filled from report data: every copied text is escaped.
  w.Add(u"<svg width=\"").Add(EncodeHTMLAttr(Packet->GetAttribute(u"width")));
  w.Add(u"\" height=\"").Add(EncodeHTMLAttr(Packet->GetAttribute(u"height"))).Add(u"\"");
  if (Packet->HasAttribute(u"id")) w.Add(u" id=\"").Add(EncodeHTMLAttr(Packet->GetAttribute(u"id"))).Add(u"\"");
  // The class is the type of the last series. The count is tested first because back() needs a
  // non-empty list.
  if (SeriesCount > 0) w.Add(u" class=\"").Add(EncodeHTMLAttr(series.back()->GetAttribute(u"type"))).Add(u"\"");
  w.Add(u" viewbox=\"");
  if (const String& vb = Packet->GetAttribute(u"viewbox"); !vb.empty())
    w.Add(EncodeHTMLAttr(vb));
  else
    w.Add(u"0 0 ").Add(IntToStr(Width)).Add(u" ").Add(IntToStr(Height));
  w.Add(u"\"");
  if (Packet->HasAttribute(u"style")) w.Add(u" style=\"").Add(EncodeHTMLAttr(Packet->GetAttribute(u"style"))).Add(u"\"");
  w.Add(u">");

  DefaultChartRect = TRectF{0, 0, Single(Width), Single(Height)};
  // With several series the legend lists their names and is switched on regardless of their legend
  // attributes. A single series leaves the layout to its kind, and shows the legend when its
  // attribute is "true" or the kind asks for it.
  if (SeriesCount > 1) {
    CalcPalette(30);
    Legend.Visible = true;
    const Integer iw = CalcLegendItemWidth(series[0], &names);
    Legend.CalcLegendRect(Packet.get(), DefaultChartRect, SeriesCount, iw, 20, Direction);
  } else if (SeriesCount == 1) {
    CalcPalette(10);
    if (CHtChartType kind = FindChartType(series[0]->GetAttribute(u"type"))) {
      Legend.Visible = series[0]->GetAttribute(u"legend") == u"true" || kind->ShowLegend(this);
      if (Legend.Visible) kind->CalcLegend(this, series[0]);
    }
  }

  Integer drawn = 0;
  THtXMLNode* last = nullptr;
  if (rowCount > 0)
    for (THtXMLNode* s : series) {
      last = s;
      // A skipped series does not advance SeriesIndex, so the index counts the series that got
      // past this test and not their place in the source.
      if (!FilterRecord(s->GetAttribute(u"name")) && !s->HasAttribute(u"stack")) continue;
      ReadSeriesFields(s);
      if (const String& c = s->GetAttribute(u"color"); !c.empty()) {
        // The palettes must reach this index before the series' own colour overwrites the entry.
        GrowPalettes(SeriesIndex);
        ccolors[size_t(SeriesIndex)] = ParseColor(c);
      }
      if (const String& c = s->GetAttribute(u"color2"); !c.empty()) {
        GrowPalettes(SeriesIndex);
        ccolors2[size_t(SeriesIndex)] = ParseColor(c);
      }
      if (CHtChartType kind = FindChartType(s->GetAttribute(u"type"))) {
        // Sorting comes before the row limit, so the limit is applied to the rows in their sorted
        // order.
        if (const String& order = s->GetAttribute(u"order"); !order.empty()) SortRows(order);
        if (const String& mc = s->GetAttribute(u"maxcount"); !mc.empty()) ApplyMaxCount(xfield, yfield, StrToInt(mc));
        std::unique_ptr<THtChartType> instance(kind->Create());
        instance->Process(this, s, Rows, xfield, yfield, stackfield, &w, DefaultChartRect);
        ++drawn;
        // A stack of "*" ends the loop: the series after it are not drawn here, and last stays at
        // this one for the legend.
        if (stackfield == u"*") break;
      }
      ++SeriesIndex;
    }
  // The shared legend belongs to charts of several series; with a single series it is left to the
  // kind, as the pie does in its own Process.
  if (drawn > 0 && Legend.Visible && SeriesCount > 1) w.Add(u"\r\n").Add(GenerateLegend(last, &names, &captions));
  w.Add(u"</svg>");
  return w.TakeString();
}
