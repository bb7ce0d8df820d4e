// The line family: plot area, axis mappings (linear or logarithmic, normal or
// reversed), points, markers, bubbles, the path of plain lines and areas, and one
// line per stack value.
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

// Draws a series as a line, an area, separate markers or bubbles. Process first fixes the plot
// rectangle and the two axis mappings, then sends each row through xAt and drawPoint, which either
// write a marker at once or extend a path that is closed after the last point. The first series
// stores its rectangle in the chart and draws the axes; later ones reuse that rectangle, so it has
// to be processed first. Markup and gradient definitions are collected separately and joined at
// the end.
VM_IMPLEMENT_CLASS(THtChartTypeLine)

namespace {

// "rgba(r,g,b,a)" with a in "0.##".
String LineRGBA(Cardinal C, Double A) {
  // The colour's own alpha byte is dropped; A takes its place.
  return u"rgba(" + IntToStr((C >> 16) & 0xFF) + u"," + IntToStr((C >> 8) & 0xFF) + u"," + IntToStr(C & 0xFF) + u"," +
         FormatFloatDot(u"0.##", A) + u")";
}

// A value that is not finite would break the path data, so it is written as 0.
String LineNum(Double V) { return FloatToStrDot(std::isfinite(V) ? V : 0, 2); }

// One axis of a line chart: value to pixels.
struct TLineAxis {
  Double Top = 0, Bottom = 0, Scale = 0;
  bool Reverse = false, Log = false;
  // With Bottom 0, Top 100 and Scale 2 the value 30 maps to 60, or to 140 when reversed. On a log
  // axis distances below 1 count as 1 and land on pixel 1, which keeps the logarithm defined.
  Integer Map(Double V) const {
    const Double d = Reverse ? Top - V : V - Bottom;
    return ChartRound(Log ? std::log10(std::max(d, 1.0)) * Scale + 1 : d * Scale);
  }
};

// The span a scale divides by: on a log axis the decimal logarithm of the range,
// taken as 1 when the range is a single unit (log 1 = 0 would divide by zero).
Double LineSpan(Double Range, bool Log) {
  if (!Log) return Range;
  // A range of 1000 gives 3, so each power of ten takes a third of the axis.
  const Double l = std::log10(Range);
  return std::fabs(l) < 1e-12 || !std::isfinite(l) ? 1 : l;
}

}  // namespace

void THtChartTypeLine::Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode*, const String& xfield,
                               const String& yfield, const String& stackfield, THtSVGWriter* SVG, TRectF R) {
  zfield = Chart->zfield;
  const String& type = Series->GetAttribute(u"type");
  const bool scatter = type == u"scatter", bubble = type == u"bubble", area = type == u"area";
  const bool dots = Series->GetAttribute(u"linedots") == u"true" || type == u"linescatter";
  const bool numericX = Series->GetAttribute(u"x-type") == u"number";
  const bool rtl = Chart->Direction == cdRTL;
  const bool stacked = !stackfield.empty();
  Double percent3d = 15;
  if (const String& p = Series->GetAttribute(u"percent3d"); !p.empty()) {
    Double v;
    if (TryStrToFloat(p, v)) percent3d = v;
  }
  // A quarter of the percentage: the default 15 gives a depth of 3.75.
  const Single depth = Single(percent3d / 4);
  Integer n = Chart->RowCount();

  TChartCategoryList xlist;
  Single L = R.Left + 60, T = R.Top + 30, Rt = R.Right - 30, B = R.Bottom - 80;
  // Right to left, the wider margin of 60 changes to the right side.
  if (rtl) {
    L = R.Left + 30;
    Rt = R.Right - 60;
  }
  if (stacked) {
    // From here n counts categories, not rows, and the palette is rebuilt with a hue step of 30
    // because colours now go by stack value.
    xlist.List.reset(Chart->CalcXList(Series, false));
    Chart->CalcPalette(30);
    n = xlist.List->Count();
  }
  if (Chart->SeriesIndex != 0) {
    ChartPlotEdges(Chart->AxesRect, L, T, Rt, B);
  } else {
    Chart->AxesRect = TRectF{L, T, Rt, B};
  }

  Single ytop, ybottom, ystep, xtop = 0, xbottom = 0, xstep;
  Chart->GetYScale(Series, ytop, ybottom, ystep);
  // The baseline is 0 where the scale includes it, otherwise the edge nearest to it: a scale from
  // -20 to -5 uses -5, one from 10 to 50 uses 10.
  const Double base = ytop < 0 ? ytop : ybottom > 0 ? ybottom : 0;
  const Single xscaleUnit = 1;
  TLineAxis ya{ytop, ybottom, 0, Series->GetAttribute(u"y-reverse") == u"true", Series->GetAttribute(u"y-log") == u"true"};
  ya.Scale = (B - T) / LineSpan(Double(ytop) - ybottom, ya.Log);
  // An empty chart gets step 1 to avoid dividing by zero.
  xstep = n >= 1 ? (Rt - L) / n : 1;
  TLineAxis xa{0, 0, xscaleUnit, Series->GetAttribute(u"x-reverse") == u"true", Series->GetAttribute(u"x-log") == u"true"};
  if (numericX) {
    Chart->GetXScale(Series, xtop, xbottom, xstep);
    xa.Top = xtop;
    xa.Bottom = xbottom;
    xa.Scale = (Rt - L) / LineSpan(Double(xtop) - xbottom, xa.Log);
  }
  const Single xscale = Single(xa.Scale);
  // Thins out the category labels by width: 100 categories on a width of 600 give 2000 / 600 = 3.
  const Integer every = Chart->Width > 0 ? std::max<Integer>(1, ChartClampInt(20 * Int64(n) / Chart->Width)) : 1;
  // Moves category points to the middle of their step; numeric x values are exact positions and
  // get no shift.
  const Single xoffset = numericX ? 0 : Single(ChartRound(xstep * xscale / 2));
  if (Chart->SeriesIndex == 0)
    Chart->DrawAxes(true, xstep, xscale, ystep, Single(ya.Scale), depth, xtop, xbottom, ytop, ybottom, n, numericX,
                    xa.Reverse, ya.Reverse, xa.Log, ya.Log, SVG);

  Double bubbleScale = 0;
  if (bubble) {
    Double zmax = 0;
    for (Integer i = 0; i < Chart->RowCount(); ++i) zmax = std::max(zmax, Chart->GetFieldValue(i, zfield));
    // Radii follow the square root, so the circle's area is proportional to the value. The largest
    // bubble has radius 30: with a maximum of 100 the scale is 3, and a value of 25 gets radius
    // 15.
    bubbleScale = zmax > 0.01 ? 30 / std::sqrt(zmax) : 0;
  }

  THtSVGWriter w(4096);
  String defs, pathText, areaStart;
  bool hasPrevious = false;
  Integer prevX = 0, prevY = 0;
  // Plain series collect their points into one path, while the others write markup for each point.
  const bool plain = !scatter && !bubble && !dots && Chart->VisibleSeriesCount() > 0;
  const Single yb = B - ya.Map(base);

  auto xAt = [&](Integer i, Integer row, bool ByValue) -> Single {
    Single x;
    if (ByValue)
      x = Single(xa.Map(Chart->GetFieldValue(row, xfield)));
    else
      x = Single(ChartRound(Double(i) * xstep * xscale));
    // Right to left, a category is mirrored and moved back by one step, so that adding xoffset
    // still hits its middle: with Rt 500 and a step of 40, category 0 gives 460 and is drawn at
    // 480.
    return rtl ? Rt - x - Single(ChartRound(xstep * xscale)) : x + L;
  };
  auto drawPoint = [&](Single x, Double v, Cardinal c, Integer row) {
    const Single d = Single(ya.Map(v) - ya.Map(base));
    // The base cancels out here, leaving Y = B - ya.Map(v); it matters for yb, the line on which
    // areas stand.
    const Single X = xoffset + x, Y = yb - d;
    // Plain lines write no markers: the hint is made only for markers.
    auto hint = [&]() {
      return Chart->hintfield.empty() ? FormatFloat(Chart->ValueMarkFormat(), v) : Chart->GetFieldText(row, Chart->hintfield);
    };
    if (plain) {
      if (hasPrevious) {
        // Points that round to the pixel of the previous one add nothing visible and are left out
        // of the path.
        if (ChartRound(X) != prevX || ChartRound(Y) != prevY) pathText += u" " + LineNum(X) + u"  " + LineNum(Y) + u" ";
      } else if (area) {
        // An area keeps its start on the baseline apart from its points, because the points are
        // used twice: in the closed shape and, with their own "M", as the outline.
        areaStart = u"M" + LineNum(X) + u" " + LineNum(yb) + u" ";
        pathText = LineNum(X) + u" " + LineNum(Y) + u" ";
      } else {
        pathText = u"M" + LineNum(X) + u" " + LineNum(Y) + u" ";
      }
    } else if (bubble) {
      w.Add(u"<g title=\"").Add(EncodeHTMLAttr(hint())).Add(u"\">");
      Double z = Chart->GetFieldValue(row, zfield);
      // Negative sizes count as 0, since the square root needs a value of zero or more.
      const Single r = Single(std::sqrt(std::max(z, 0.0)) * bubbleScale);
      if (percent3d != 0) {
        const String k = IntToStr(Chart->GetNextDefId());
        defs += u"<radialGradient id=\"bb" + k + u"\" cx=\"50%\" cy=\"50%\" r=\"80%\" fx=\"20%\" fy=\"20%\"><stop stop-color=\"" +
                LineRGBA(LightenColor(c, 50), 0.16) + u"\" offset=\"0\"/><stop stop-color=\"" + LineRGBA(c, 0.64) +
                u"\" offset=\"0.5\"/><stop stop-color=\"" + LineRGBA(c, 0.64) + u"\" offset=\"1\"/></radialGradient>\r\n";
        w.Add(u"<circle").AttrF(u"r", r).AttrF(u"cx", X).AttrF(u"cy", Y).Add(u" fill=\"url(#bb" + k + u")\" stroke=\"")
            .Color(c).Add(u"\"/>");
      } else {
        w.Circle(X, Y, r, LightenColor(c, 30), c, 0);
      }
      w.Add(u"</g>");
    } else {
      w.Add(u"<g title=\"").Add(EncodeHTMLAttr(hint())).Add(u"\">");
      if (!scatter && hasPrevious) w.Line(Single(prevX), Single(prevY), X, Y, c, 0);
      w.Circle(X, Y, 3, LightenColor(c, 30), c, 0);
      w.Add(u"</g>");
    }
    hasPrevious = true;
    prevX = ChartRound(X);
    prevY = ChartRound(Y);
  };
  // Drops from the last point to the baseline and closes the shape.
  auto closeArea = [&]() { return areaStart + pathText + u"L" + LineNum(prevX) + u" " + LineNum(yb) + u"z"; };

  if (!stacked) {
    const bool single = Chart->SeriesCount == 1;
    for (Integer i = 0; i < Chart->RowCount(); ++i) {
      // On a numeric axis a row without the x attribute has no position and is skipped; a field
      // starting with "=" is not an attribute name, so the test does not apply to it.
      if (numericX && !xfield.starts_with(u'=') && !Chart->Row(i)->HasAttribute(xfield)) continue;
      const Double v = Chart->GetFieldValue(i, yfield);
      const Single x = xAt(i, i, numericX);
      w.Add(u"\r\n");
      // A lone series colours its points by row, several series each use one colour.
      drawPoint(x, v, Chart->GetColor(single ? i : Chart->SeriesIndex), i);
      if (Chart->SeriesIndex == 0 && !numericX)
        Chart->DrawXLabel(&w, true, i, xstep, xscale, depth, x, every, Chart->GetFieldText(i, xfield), String());
    }
    if (!pathText.empty()) {
      const Cardinal c1 = Chart->GetColor(Chart->SeriesIndex), c2 = Chart->GetColor2(Chart->SeriesIndex);
      String fillAttr;
      if (c1 == c2) {
        // A colour value of 0 means no fill.
        fillAttr = c1 ? u"fill=\"" + ColorToHTML(c1) + u"\"" : String(u"fill=\"none\"");
      } else {
        const String k = IntToStr(Chart->GetNextDefId());
        defs += ChartVerticalGradient(k, c1, c2);
        fillAttr = u"fill=\"url(#lb" + k + u")\"";
      }
      if (area) {
        w.Add(u"<path ").Add(fillAttr).Add(u" fill-opacity=\"0.7\" shape-rendering=\"crispEdges\" d=\"")
            .Add(closeArea()).Add(u"\"/>");
        w.BeginPath(0, c1, 0, {}, true, {}).Add(u"M" + pathText).EndPath();
      } else {
        w.BeginPath(0, c1, 0, {}, false, {}).Add(pathText).EndPath();
      }
    }
  } else {
    TStringList* stacks = Chart->StackList.get();
    const String xc = Chart->Legend.Node ? Chart->Legend.Node->GetAttribute(u"x-color") : String();
    std::unordered_map<String, std::vector<Integer>> byCategory;
    // Rows are grouped by category once, so the loops below need not scan all rows for each stack
    // value and category.
    for (Integer i = 0; i < Chart->RowCount(); ++i) byCategory[Chart->GetFieldText(i, xfield)].push_back(i);
    for (Integer h = 0; h < stacks->Count(); ++h) {
      const String s = stacks->Strings(h);
      if (!Chart->FilterRecord(s)) continue;
      w.Add(u"<g id=\"xmarks\"");
      if (!xc.empty()) w.Add(u" fill=\"").Add(EncodeHTMLAttr(xc)).Add(u"\"");
      w.Add(u">");
      for (Integer j = 0; j < n; ++j) {
        const String name = xlist.List->Strings(j);
        const Single x = xAt(j, j, false);
        if (h == 0) Chart->DrawXLabel(&w, true, j, xstep, xscale, depth, x, every, name, String());
        for (Integer r : byCategory[name]) {
          if (Chart->Row(r)->GetAttribute(stackfield) != s) continue;
          w.Add(u"\r\n");
          drawPoint(x, Chart->GetFieldValue(r, yfield), Chart->GetColor(h), r);
        }
      }
      w.Add(u"</g>");
      if (!pathText.empty()) {
        if (area) {
          w.Add(u"<path fill=\"").Color(Chart->GetColor(h)).Add(u"\" stroke=\"").Color(Chart->GetColor(Chart->SeriesIndex));
          w.Add(u"\" shape-rendering=\"crispEdges\" fill-opacity=\"0.7\" d=\"").Add(closeArea()).Add(u"\"/>");
        } else {
          w.BeginPath(0, Chart->GetColor(h), 0, {}, false, {}).Add(pathText).EndPath();
        }
      }
      // Each stack value draws its own line; without this reset the next one would continue from
      // the last point of this one.
      pathText.clear();
      areaStart.clear();
      hasPrevious = false;
    }
  }

  // SVG paints in document order, so a legend written first lies beneath the points.
  if (stacked && Chart->Legend.Visible) SVG->Add(Chart->GenerateLegend(Series, Chart->StackList.get(), nullptr));
  SVG->Add(u"<g>");
  // The gradients are known only once all points are drawn, yet are written ahead of them; this is
  // why the points went into a writer of their own.
  if (!defs.empty()) SVG->Add(u"\r\n<defs>").Add(defs).Add(u"</defs>\r\n");
  SVG->Add(w.TakeString()).Add(u"</g>");
}
