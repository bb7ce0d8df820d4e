// The bar kinds: plot rectangle, scales, axes, bars per row or per stack, totals,
// error bars, labels and gradients; and the three shapes (bar with its 3-D faces,
// error bar, box plot).
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/colormath.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchartkinds.h"
#include "reports/htsqladapter.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtChartTypeBar)

namespace {

constexpr Cardinal kBarGrey = 0xFFAAAAAA;

}  // namespace

// The cell less a margin on both sides, shared out when bars stand next to each other. One share
// more than there are bars is taken, which leaves gaps: a cell of 90 with margin 17 and two stacks
// gives 56 / 3 = 18.7. Process must have set xstep, xscale and bmargin first.
Single THtChartTypeBar::BarWidth() const {
  Single w = xstep * xscale - 2 * bmargin;
  if (Chart->StackList) {
    if (SidebySide) w /= Single(Chart->StackList->Count() + 1);
  } else if (const Integer m = Chart->VisibleSeriesCount(); m > 1) {
    w /= Single(m + 1);
  }
  return w;
}

// Runs once per series and depends on series 0 coming first: that run lays out AxesRect, draws the
// axes and writes the category labels, while later ones reuse the rectangle. The value range is
// completed before the scale, and the scale before any shape, since the Draw methods read xstep,
// yscale, bmargin and y3d from the object.
void THtChartTypeBar::Process(THtChartProcessor* AChart, THtXMLNode* Series, THtXMLNode*, const String& xfield,
                              const String& yfield, const String& stackfield, THtSVGWriter* ASVG, TRectF R) {
  Chart = AChart;
  SVG = ASVG;
  Vertical = Series->GetAttribute(u"type") == u"vbar";
  BoxPlot = Series->GetAttribute(u"boxplot") == u"true";
  SidebySide = Series->GetAttribute(u"sidebyside") == u"true";
  ShowValue = Series->GetAttribute(u"marks") == u"true";
  q1field = Series->GetAttribute(u"q1");
  q2field = Series->GetAttribute(u"q2");
  q3field = Series->GetAttribute(u"q3");
  qminfield = Series->GetAttribute(u"qmin");
  qmaxfield = Series->GetAttribute(u"qmax");
  String id = Series->GetAttribute(u"id");
  const bool hasId = Series->HasAttribute(u"id");
  // Field names are uppercased unless rows are present or the adapter keeps attribute case. id
  // goes with them because a value starting with = is passed to GetFieldText below.
  if (!Chart->RowsPresent && (!Chart->Adapter || !Chart->Adapter->PreserveAttributeCase))
    for (String* f : {&q1field, &q2field, &q3field, &qminfield, &qmaxfield, &id}) *f = AnsiUpperCase(*f);
  if (Series->HasAttribute(u"zindex")) pathstyle = u"z-index: " + Series->GetAttribute(u"zindex") + u";";
  // Text that is not a number falls back to 15, a depth of 3.75 pixels; an explicit 0 draws flat
  // bars.
  if (!TryStrToInt(Series->GetAttribute(u"percent3d"), percent3d)) percent3d = 15;
  y3d = Single(percent3d) / 4;
  const bool rtl = Chart->Direction == cdRTL;
  const bool stacked = !stackfield.empty();
  // With * the stacks are columns of a row; otherwise a row names its stack in stackfield and
  // holds its value in yfield.
  const bool byColumns = stackfield == u"*";

  TChartCategoryList xlist;
  const Integer rows = Chart->RowCount();
  if (stacked) {
    // xlist takes ownership of the returned list and frees it when Process ends.
    xlist.List.reset(Chart->CalcXList(Series, SidebySide));
    Chart->CalcPalette(30);
  } else {
    Chart->CalcPalette(10);
    // Boxes and error bars reach beyond the plain values, so the range is widened before GetYScale
    // reads it. An error is spread half to either side: value 10 with error 4 needs 8..12, just as
    // DrawErrorBar draws it.
    if (BoxPlot || !Chart->efield.empty())
      for (Integer i = 0; i < rows; ++i) {
        if (BoxPlot) {
          Chart->miny = std::min(Chart->miny, Chart->GetFieldValue(i, q1field));
          Chart->maxy = std::max(Chart->maxy, Chart->GetFieldValue(i, q3field));
          Chart->miny = std::min(Chart->miny, Chart->GetFieldValue(i, qminfield));
          Chart->maxy = std::max(Chart->maxy, Chart->GetFieldValue(i, qmaxfield));
        } else {
          const Double v = Chart->GetFieldValue(i, yfield), e = Chart->GetFieldValue(i, Chart->efield);
          Chart->miny = std::min(Chart->miny, v - e / 2);
          Chart->maxy = std::max(Chart->maxy, v + e / 2);
        }
      }
  }
  // The number of cells along the category axis: categories when stacking by field, rows
  // otherwise. It may be 0, which the divisions below check for.
  const Integer n = stacked && !byColumns ? xlist.List->Count() : rows;

  Single L, T, Rt, B;
  if (Chart->SeriesIndex != 0) {
    ChartPlotEdges(Chart->AxesRect, L, T, Rt, B);
  } else {
    // Room for the category labels: the widest one plus 20, at least 80. The sum is made in Int64
    // so a huge width can't overflow before it is clamped.
    Integer A = std::max(ChartClampInt(Int64(Chart->XLabelMaxWidth) + 20), 80);
    if (Vertical) {
      // Room for the value marks, reckoned at 7 pixels a character of the formatted maximum: 10
      // characters take 70, and short ones get the minimum of 50.
      const Integer W = std::max(ChartClampInt(7 * Int64(FormatFloat(Chart->ValueMarkFormat(), Chart->maxy).size())), 50);
      L = Single(ChartRound(R.Left + Double(W) + y3d));
      T = Single(ChartRound(R.Top) + 30);
      Rt = Single(ChartRound(R.Right) - 30);
      // Right to left, DrawAxes writes the value marks beyond the right edge, so the wide margin
      // changes sides.
      if (rtl) {
        L = Single(ChartRound(R.Left) + 30);
        Rt = Single(ChartRound(R.Right) - 60);
      }
      // Wide cells hold their labels flat and need less height below the plot. With A at 120,
      // cells of 30 pixels or more reduce it to 84 and cells of 100 or more to 50; narrow cells
      // keep it whole for turned labels.
      const Single step = n > 0 ? (Rt - L) / n : 1;
      if (step >= 100)
        A = 50;
      else if (step >= 30)
        A = ChartRound(0.7 * A);
      B = Single(ChartRound(R.Bottom) - Int64(A));
    } else {
      L = Single(ChartRound(R.Left + Double(A) + y3d));
      T = Single(ChartRound(R.Top) + 40);
      Rt = Single(ChartRound(R.Right) - 50);
      B = Single(ChartRound(R.Bottom) - 20);
      if (rtl) {
        L = R.Left + 30;
        Rt = R.Right - 120;
      }
    }
    // Stored before the drawing starts because DrawAxes and DrawXLabel read the edges from here,
    // as do the series that follow.
    Chart->AxesRect = TRectF{L, T, Rt, B};
  }

  Chart->GetYScale(Series, ytop, ybottom, ystep);
  // With xscale at 1, xstep is directly the cell size in pixels, while yscale is pixels per value
  // unit: 300 pixels over 0..100 gives 3.
  xscale = 1;
  const Single span = Vertical ? Rt - L : B - T;
  yscale = (Vertical ? B - T : Rt - L) / (ytop - ybottom);
  xstep = n > 0 ? span / n : 1;
  // A sixth of the cell plus half the 3-D depth, so the slanted faces have room as well. A cell of
  // 90 at depth 3.75 gives 16.875, rounded to 17.
  bmargin = Single(ChartRound(xstep * xscale / 6 + y3d / 2));
  if (Chart->SeriesIndex == 0)
    Chart->DrawAxes(Vertical, xstep, xscale, ystep, yscale, y3d, 0, 0, ytop, ybottom, n,
                    Series->GetAttribute(u"x-type") == u"number", false, false, false, false, SVG);

  String labelAttr;
  if (!Vertical)
    labelAttr = rtl ? u"x=\"" + FloatToStrDot(Rt + 10, 1) + u"\"" : u"text-anchor=\"end\" x=\"" + FloatToStrDot(L - 10, 1) + u"\"";
  const Single X0 = rtl ? Rt : L;
  // A chart of no width has room for every label (no step).
  const Integer every = Chart->Width > 0 ? std::max<Integer>(1, ChartClampInt(20 * Int64(n) / Chart->Width)) : 1;
  const Single pitch = xstep * xscale;
  // Start of cell i. Rounding the product rather than adding up rounded widths keeps late cells in
  // place. Right to left, vertical charts count from the right edge: with Rt 600 and pitch 50,
  // cell 0 starts at 550.
  auto origin = [&](Integer i) {
    const Single p = Single(ChartRound(Double(i) * pitch));
    if (!Vertical) return T + p;
    return rtl ? Rt - p - Single(ChartRound(pitch)) : L + p;
  };
  const bool firstSeries = Chart->SeriesIndex == 0;

  if (!stacked) {
    const Integer m = Chart->VisibleSeriesCount();
    Single w = 0, f = 0;
    if (m >= 2) {
      w = Single(ChartRound(span) / std::max<Int64>(Int64(rows) * m, 1));
      f = w / m;
    }
    for (Integer i = 0; i < rows; ++i) {
      // A lone series colors its bars row by row; with several, a series keeps one color
      // throughout.
      const Integer c = m > 1 ? Chart->SeriesIndex : i;
      const Double v = Chart->GetFieldValue(i, yfield);
      const Single G = origin(i);
      Single P = G;
      // Sets the bars of several series next to each other in a cell. bmargin is taken off because
      // DrawBar adds it again. With span 600, 4 rows and 2 series, w is 75, f is 37.5 and pitch
      // 150, so the bars start 37.5 and 75 pixels into the cell.
      if (m > 1) P = P + w / 2 - bmargin + Chart->SeriesIndex * (pitch / m - f);
      // Without an id attribute the name of the y field serves as id; an id starting with = is
      // looked up for the row, and other text is used unchanged.
      const String barId = !hasId ? Series->GetAttribute(u"y") : id.starts_with(u'=') ? Chart->GetFieldText(i, id) : id;
      if (BoxPlot)
        DrawBoxPlot(i, P, L, Rt, B - 1, Chart->GetColor(c), barId);
      else if (Vertical)
        DrawBar(P, B - 1, 0, Single(v), Chart->GetColor(c), Chart->GetColor2(c), String(), barId, ShowValue);
      else
        DrawBar(X0, P, 0, Single(v), Chart->GetColor(c), Chart->GetColor2(c), String(), barId, ShowValue);
      if (!Chart->efield.empty()) {
        const Single e = Single(Chart->GetFieldValue(i, Chart->efield));
        if (Vertical)
          DrawErrorBar(P, B - 1 - ValuePos(v), e);
        else
          DrawErrorBar(rtl ? X0 - ValuePos(v) : X0 + ValuePos(v), P, e);
      }
      if (firstSeries)
        Chart->DrawXLabel(SVG, Vertical, i, xstep, xscale, y3d, G, every, Chart->GetFieldText(i, xfield), labelAttr);
    }
  } else {
    TStringList* stacks = Chart->StackList.get();
    const Integer S = stacks->Count();
    const Integer categories = xlist.List->Count();
    Single w = 0, f = 0;
    if (SidebySide) {
      w = Single(ChartRound(span) / std::max<Int64>(Int64(categories) * S, 1));
      f = w / std::max(S, 1);
    }
    // The rows of each category in row order (one pass instead of one per category).
    std::unordered_map<String, std::vector<Integer>> byCategory;
    for (Integer i = 0; i < rows; ++i) byCategory[Chart->GetFieldText(i, xfield)].push_back(i);
    // Horizontal side by side bars run through the stacks backwards, so the last stack comes at
    // the top of the cell. h remains the true stack index, which keeps the colors tied to their
    // stacks.
    const bool reverse = !Vertical && SidebySide;
    for (Integer g = 0; g < categories; ++g) {
      const String name = xlist.List->Strings(g);
      // A category without rows yields an empty list here: no bar is drawn, but its label still
      // is.
      const std::vector<Integer>& members = byCategory[name];
      const Single G = origin(g);
      Single P = SidebySide ? G + w / 2 - bmargin : G;
      // Positive and negative values pile up separately, in pixels, and start again for each
      // category. At 3 pixels a unit, 10, -4 and 6 leave Pos at 48 and Neg at -12. The sums beside
      // them stay in value units for the total marks.
      Single Pos = 0, Neg = 0;
      Double SumPos = 0, SumNeg = 0, Q = 0;
      for (Integer k = 0; k < S; ++k) {
        const Integer h = reverse ? S - 1 - k : k;
        const String stack = stacks->Strings(h);
        // Skipping here also skips the step of P at the end of the loop, so a hidden stack leaves
        // no gap between side by side bars.
        if (!Chart->FilterRecord(stack)) continue;
        for (Integer r : members) {
          Double v;
          if (byColumns && !reverse) {
            v = Chart->GetFieldValue(r, stack);
          } else {
            if (Chart->Row(r)->GetAttribute(stackfield) != stack) continue;
            v = Chart->GetFieldValue(r, yfield);
          }
          if (!Chart->efield.empty()) {
            const Double e = Chart->GetFieldValue(r, Chart->efield);
            Q += e * e;
          }
          Single& O = v < 0 ? Neg : Pos;
          SVG->Add(u"\r\n");
          Single ax, ay;
          if (Vertical) {
            ax = P;
            ay = byColumns ? B - 1 - Single(ChartRound(O)) : B + 0.5f - Single(ChartRound(O));
          } else {
            ax = X0 + Single(ChartRound(O));
            ay = P;
          }
          DrawBar(ax, ay, 0, Single(v), Chart->GetColor(h), Chart->GetColor2(h), stack, stack, ShowValue && SidebySide);
          // Side by side bars don't move the pile, so they start from the same base line. Stacked
          // bars in a horizontal right-to-left chart grow leftwards, hence the minus.
          if (!SidebySide) {
            const Single grow = byColumns ? Single(ChartRound(v * yscale)) : Single(v * yscale);
            O += !Vertical && rtl ? -grow : grow;
          }
          (v < 0 ? SumNeg : SumPos) += v;
        }
        if (SidebySide) P += Vertical ? Single(ChartRound(pitch / S)) - f : pitch / S - f;
      }
      // Stacked bars carry no marks of their own, as DrawBar gets false for them; the positive and
      // the negative total are written once per category, just outside the ends of the pile.
      if (ShowValue && !SidebySide) {
        if (Vertical) {
          const Single x = G + pitch / 2;
          if (SumPos > 0) SVG->Add(Chart->ValueMark(x, B - ValuePos(SumPos) - 10, Single(SumPos), u"middle"));
          if (SumNeg < 0) SVG->Add(Chart->ValueMark(x, B - ValuePos(SumNeg) + 13, Single(SumNeg), u"middle"));
        } else {
          const Single y = T + Single(ChartRound(g * pitch)) + 0.5f * pitch + 3;
          // The anchor is chosen so that the text grows away from the bars, which swaps start and
          // end when the direction is reversed.
          if (!rtl) {
            if (SumNeg < 0) SVG->Add(Chart->ValueMark(X0 + ValuePos(SumNeg) - 5, y, Single(SumNeg), u"end"));
            if (SumPos > 0) SVG->Add(Chart->ValueMark(X0 + ValuePos(SumPos) + 10, y, Single(SumPos), u"start"));
          } else {
            if (SumNeg < 0) SVG->Add(Chart->ValueMark(X0 - ValuePos(SumNeg) + 10, y, Single(SumNeg), u"start"));
            if (SumPos > 0) SVG->Add(Chart->ValueMark(X0 - ValuePos(SumPos) - 10, y, Single(SumPos), u"end"));
          }
        }
      }
      if (!Chart->efield.empty() && !SidebySide) {
        // The errors of the piled values combine as the root of their summed squares: 3 and 4 give
        // 5. The bar sits at the end of the positive pile; Pos is already negative for horizontal
        // right-to-left charts, so it is added in both directions.
        const Single e = Single(std::sqrt(Q));
        if (Vertical)
          DrawErrorBar(G, B - 1 - ValuePos(0) - Single(ChartRound(Pos)), e);
        else
          DrawErrorBar((rtl ? X0 - ValuePos(0) : X0 + ValuePos(0)) + Single(ChartRound(Pos)),
                       T + Single(ChartRound(g * pitch)), e);
      }
      if (firstSeries) Chart->DrawXLabel(SVG, Vertical, g, xstep, xscale, y3d, G, every, name, labelAttr);
    }
  }

  // DrawBar collects the gradients while it runs, so they can be written only after the last bar.
  // SVG resolves the references by id, whatever the order.
  if (!Defs.empty()) SVG->Add(u"\r\n<defs>").Add(Defs).Add(u"</defs>\r\n");
  if (stacked && !byColumns && Chart->Legend.Visible)
    SVG->Add(Chart->GenerateLegend(Series, Chart->StackList.get(), nullptr));
}

// X and Y mark the start of the cell at the bar's base line, before bmargin. The front face is
// moved outwards by the 3-D depth, and the other faces slant back from it by the same amount.
void THtChartTypeBar::DrawBar(Single X, Single Y, Single Base, Single Value, Cardinal Color, Cardinal Color2,
                              const String& Title, const String& Id, bool AShowValue) {
  const bool rtl = Chart->Direction == cdRTL;
  const Cardinal light = LightenColor(Color, 20), dark = DarkenColor(Color, 15);
  String text = FormatFloat(Chart->ValueMarkFormat(), Value);
  if (!Title.empty()) text = Title + u": " + text;
  // Sorting the two ends lets one path serve both signs: for a negative Value, lo is the value and
  // hi the base.
  const Single lo = std::min(Base, Value), hi = std::max(Base, Value);
  if (Vertical)
    Y += y3d;
  else
    X += rtl && Value < 0 ? y3d : -y3d;
  // Rounding both ends before subtracting gives the face a whole number of pixels along the value
  // axis.
  const Single l = Single(ChartRound(lo * yscale)), t = Single(ChartRound(hi * yscale));
  const Single pl = ValuePos(lo), ph = ValuePos(hi);
  const Single W = BarWidth();

  SVG->Add(u"<g shape-rendering=\"crispEdges\" title=\"").Add(EncodeHTMLAttr(text)).Add(u"\"");
  if (!pathstyle.empty()) SVG->Add(u" style=\"").Add(pathstyle).Add(u"\"");
  if (!Id.empty()) SVG->Add(u" id=\"").Add(EncodeHTMLAttr(Id)).Add(u"\"");
  SVG->Add(u">");

  String faceAttr = u"class=\"bar-face\"";
  Cardinal faceFill = Color;
  // Each gradient takes a fresh number, and the url must match the id in the definition. The
  // colors trade places below zero, so the gradient is mirrored there. faceFill becomes 0 because
  // faceAttr already carries the fill.
  if (Vertical && Color != Color2) {
    const String k = IntToStr(Chart->GetNextDefId());
    const Cardinal first = lo < 0 ? Color2 : Color, second = lo < 0 ? Color : Color2;
    Defs += ChartVerticalGradient(k, first, second);
    faceAttr += u" fill=\"url(#lb" + k + u")\"";
    faceFill = 0;
  }
  SVG->BeginPath(faceFill, Color, 0, {}, false, faceAttr);
  if (Vertical)
    SVG->Move(X + bmargin, Y - pl).VRel(l - t).HRel(W).VRel(t - l).Z();
  else if (!rtl)
    SVG->Move(X + pl, Y + y3d + bmargin).HRel(t - l).VRel(W).HRel(l - t).Z();
  else
    SVG->Move(X - pl, Y + y3d + bmargin).HRel(l - t).VRel(W).HRel(t - l).Z();
  SVG->EndPath();

  if (percent3d > 0) {
    // The end face is lighter and the side darker on vertical bars; on horizontal ones the long
    // upper side is light and the end dark. The faces start at the front edges and lean by y3d
    // both ways.
    if (Vertical) {
      SVG->BeginPath(light, Color, 0, {}, false, u"class=\"bar-end\"");
      SVG->Move(X + bmargin, Y - ph - 0.5f).LineRel(y3d, -y3d).HRel(W - 0.5f).LineRel(-y3d, y3d).EndPath();
      SVG->BeginPath(dark, Color, 0, {}, false, u"class=\"bar-side\"");
      SVG->Move(X + bmargin + W, Y - ph).LineRel(y3d, -y3d).VRel(t - l - 0.5f).LineRel(-y3d, y3d).Z().EndPath();
    } else if (!rtl) {
      SVG->BeginPath(light, Color, 0, {}, false, u"class=\"bar-side\"");
      SVG->Move(X + pl, Y + y3d + bmargin).LineRel(y3d, -y3d).HRel(t - l).LineRel(-y3d, y3d).Z().EndPath();
      SVG->BeginPath(dark, Color, 0, {}, false, u"class=\"bar-end\"");
      SVG->Move(X + ph + y3d, Y + bmargin).VRel(W).LineRel(-y3d, y3d).VRel(-W).Z().EndPath();
    } else {
      SVG->BeginPath(light, Color, 0, {}, false, u"class=\"bar-side\"");
      SVG->Move(X - pl, Y + y3d + bmargin).LineRel(-y3d, -y3d).HRel(l - t).LineRel(y3d, y3d).Z().EndPath();
      SVG->BeginPath(dark, Color, 0, {}, false, u"class=\"bar-end\"");
      SVG->Move(X - ph - y3d, Y + bmargin).VRel(W).LineRel(y3d, y3d).VRel(-W).Z().EndPath();
    }
  }

  if (AShowValue) {
    // Marks stand beyond the value end: 10 pixels above a positive bar, 13 below a negative one,
    // where the text height has to fit under the edge.
    if (Vertical) {
      const Single x = X + bmargin + W / 2;
      SVG->Add(Value >= 0 ? Chart->ValueMark(x, Y - ph - 10, Value, u"middle")
                          : Chart->ValueMark(x, Y - pl + 13, Value, u"middle"));
    } else {
      const Single y = Y + bmargin + W / 2 + 3;
      if (!rtl)
        SVG->Add(Value >= 0 ? Chart->ValueMark(X + ph + 8, y, Value, u"start")
                            : Chart->ValueMark(X + pl - 8, y, Value, u"end"));
      else
        SVG->Add(Value >= 0 ? Chart->ValueMark(X - ph - 8, y, Value, u"end")
                            : Chart->ValueMark(X - pl + 8, y, Value, u"start"));
    }
  }
  SVG->Add(u"</g>");
}

// X and Y give the cell start and the value position, swapped over when horizontal. A zero, NaN or
// infinite error draws nothing. The path is a single stroke order: first cap, back to its middle,
// the stem, then the second cap.
void THtChartTypeBar::DrawErrorBar(Single X, Single Y, Single Error) {
  if (std::fabs(Error) < 1e-9f || !std::isfinite(Error)) return;
  const Single W = BarWidth();
  const Single e = ValueLength(Error / 2);
  SVG->BeginPath(0, kBarGrey, 0, pathstyle, false, {});
  if (Vertical)
    SVG->Move(X + bmargin, Y - e).HRel(W).MoveRel(-W / 2, 0).VRel(ValueLength(Error)).MoveRel(-W / 2, 0).HRel(W);
  else
    SVG->Move(X - e, Y + bmargin + y3d).VRel(W).MoveRel(0, -W / 2).HRel(ValueLength(Error)).MoveRel(0, -W / 2).VRel(W);
  SVG->EndPath();
}

// X is the cell start along the category axis, so it holds a y coordinate when the chart is
// horizontal. Left, Right and Bottom are the base lines the values are measured from.
void THtChartTypeBar::DrawBoxPlot(Integer Index, Single X, Single Left, Single Right, Single Bottom, Cardinal Color,
                                  const String& Id) {
  const bool rtl = Chart->Direction == cdRTL;
  const Integer m = Chart->VisibleSeriesCount();
  // A lone box fills half the cell and is centred by BW / 2: a cell of 100 gives a box from 25 to
  // 75.
  Single BW = xstep * xscale / 2;
  if (m > 1) BW /= Single(m + 1);
  const Double q1 = Chart->GetFieldValue(Index, q1field), q2 = Chart->GetFieldValue(Index, q2field),
               q3 = Chart->GetFieldValue(Index, q3field), qmin = Chart->GetFieldValue(Index, qminfield),
               qmax = Chart->GetFieldValue(Index, qmaxfield);
  const Single h = ValueLength(q3 - q1);
  Single p = Single(ChartRound(X + BW / 2));
  // Process has already subtracted bmargin from X for several series; it is added back here, as
  // DrawBar does for bars.
  if (m > 1) p += bmargin;
  const Single c = p + BW / 2;

  SVG->Add(u"<g shape-rendering=\"crispEdges\"");
  if (!pathstyle.empty()) SVG->Add(u" style=\"").Add(pathstyle).Add(u"\"");
  if (!Id.empty()) SVG->Add(u" id=\"").Add(EncodeHTMLAttr(Id)).Add(u"\"");
  SVG->Add(u">");
  auto line = [&]() -> THtSVGWriter& { return SVG->BeginPath(0, kBarGrey, 0, pathstyle, false, {}); };
  if (Vertical) {
    const Single y0 = Single(ChartRound(Bottom - ValuePos(q3)));
    SVG->Rect(p, y0, BW, h, Color, kBarGrey, 0, pathstyle);
    line().Move(c, y0).VRel(-ValueLength(qmax - q3)).MoveRel(-BW / 2, 0).HRel(BW).EndPath();
    // Starts at the drawn lower edge, y0 + h, rather than at a separately rounded position of q1,
    // so the whisker meets the box.
    line().Move(c, y0 + h).VRel(ValueLength(q1 - qmin)).MoveRel(-BW / 2, 0).HRel(BW).EndPath();
    line().Move(p, Bottom - ValuePos(q2)).HRel(BW - 1).EndPath();
  } else {
    auto x = [&](Double v) { return rtl ? Right - ValuePos(v) : Left + ValuePos(v); };
    const Single sign = rtl ? -1 : 1;
    // Rect needs the left edge, which is q1 left to right but q3 once the axis is mirrored. The
    // whiskers below use sign for the same reason.
    SVG->Rect(rtl ? x(q3) : x(q1), p, h, BW, Color, kBarGrey, 0, pathstyle);
    line().Move(x(q3), c).HRel(sign * ValueLength(qmax - q3)).MoveRel(0, -BW / 2).VRel(BW).EndPath();
    line().Move(x(q1), c).HRel(-sign * ValueLength(q1 - qmin)).MoveRel(0, -BW / 2).VRel(BW).EndPath();
    line().Move(x(q2), p).VRel(BW - 1).EndPath();
  }
  SVG->Add(u"</g>");
}
