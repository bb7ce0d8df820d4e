// Rounded scales, the axes frame (wall, grids, marks, titles) and category labels.
#include <algorithm>
#include <cmath>

#include "core/colors.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchart.h"
#include "rtl/floattext.h"

namespace {

// More marks than this are not an axis any more but the remains of values too
// large for single precision: such an axis gets no marks.
constexpr Integer kMaxAxisMarks = 1000;

// A scale of about six steps over Lo..Hi (Hi is raised by 1 when both are equal).
void RoundedChartScale(Double Lo, Double& Hi, Single& Top, Single& Bottom, Single& Step) {
  // Hi refers to the caller's maximum, so a flat range changes maxy or maxx for good: 5..5 becomes
  // 5..6. Left at zero width, the range would make a 0 and its logarithm minus infinity.
  if (std::fabs(Lo - Hi) <= 1e-12) Hi = Lo + 1;
  const Single a = Single(std::fabs(Lo - Hi) / 6);
  // p is the largest power of ten not above a, which leaves the step one significant digit. For
  // 3..47, a is 7.33 and p is 1, so 7.83 is cut to a step of 7; Bottom then becomes 0 and Top 49.
  const Double p = std::pow(10.0, std::floor(std::log10(Double(a))));
  Step = Single(Double(ChartTrunc(a / p + 0.5)) * p);
  if (!std::isfinite(Step) || Step <= 0 || !std::isfinite(a)) {
    // The range does not fit single precision (or is empty): one unit step.
    Step = 1;
    Bottom = std::isfinite(Single(Lo)) ? Single(std::floor(Lo)) : 0;
    Top = Bottom + 1;
    return;
  }
  // Both ends are rounded outwards to multiples of Step, so the data stays inside the scale.
  // TChartAxis::Marks depends on this when it turns the ends back into whole step numbers.
  Bottom = Single(Double(Step) * std::floor(Lo / Double(Step)));
  Top = Single(Double(Step) * std::ceil(Hi / Double(Step)));
}

// Scale turns a distance in value, or its base-ten logarithm when Log is set, into pixels. The
// offsets know nothing of the screen: DrawAxes adds them to L or subtracts them from B or Rt.
struct TChartAxis {
  Single Top, Bottom, Step, Scale;
  bool Reverse, Log;

  // Pixel offset of a value from the axis origin.
  Integer Pixel(Double V) const {
    if (!Log) return ChartRound(Reverse ? (Double(Top) - V) * Scale : (V - Double(Bottom)) * Scale);
    // The logarithm is taken of the distance from the origin end, not of the value, so negative
    // values work too. Distances below 1 count as 1 and land on pixel 1; a distance of 100 at
    // Scale 50 gives 101.
    const Double d = Reverse ? Double(Top) - V : V - Double(Bottom);
    return ChartRound(std::log10(std::max(1.0, d)) * Scale + 1);
  }

  // The mark values; none when the axis would need absurdly many.
  std::vector<Double> Marks() const {
    std::vector<Double> r;
    if (!(Step > 0) || !std::isfinite(Step)) return r;
    // Marks are counted in whole steps and multiplied out, so rounding errors don't add up along
    // the axis. 0..100 with Step 20 gives k from 0 to 5, six marks. The difference is taken in
    // Int64 because it could overflow Integer.
    const Integer k0 = ChartRound(Double(Bottom) / Step), k1 = ChartRound(Double(Top) / Step);
    if (Int64(k1) - Int64(k0) > kMaxAxisMarks) return r;
    if (!Log) {
      for (Integer k = k0; k <= k1; ++k) r.push_back(Double(k) * Step);
      return r;
    }
    // A log axis gets as many intervals as the linear one would, at least one so that the division
    // below holds.
    const Integer n = std::max<Integer>(1, k1 - k0);
    const Double e = std::log10(std::max(1.0, Double(Top) - Double(Bottom))) / n;
    // Equal steps in the exponent give equal pixel gaps. For 0..100 with Step 20, n is 5 and e is
    // 0.4: 1, 2.51, 6.31, 15.85, 39.81 and 100.
    for (Integer i = 0; i <= n; ++i) r.push_back(Double(Bottom) + std::pow(10.0, i * e));
    return r;
  }
};

// NaN and infinity become 0, since neither is a valid number inside a transform attribute.
String AxisNumber(Double V) { return FloatToStrDot(std::isfinite(V) ? V : 0, 2); }

// Leaves the group open; the caller must write the closing tag after its marks. An empty color
// text or one that parses to 0 gives no fill attribute.
void AxisMarksGroup(THtSVGWriter* SVG, StringView Id, const String& ColorText) {
  SVG->Add(u"\r\n<g id=\"").Add(Id).Add(u"\"");
  if (!ColorText.empty())
    if (const Cardinal c = ParseColor(ColorText); c != 0) SVG->Add(u" fill=\"").Color(c).Add(u"\"");
  SVG->Add(u">");
}

}  // namespace

// miny and maxy must already cover what will be drawn, error bars and box whiskers included,
// because the scale is fixed from them here.
void THtChartProcessor::GetYScale(THtXMLNode*, Single& YTop, Single& YBottom, Single& YStep) {
  RoundedChartScale(miny, maxy, YTop, YBottom, YStep);
}

void THtChartProcessor::GetXScale(THtXMLNode*, Single& XTop, Single& XBottom, Single& XStep) {
  RoundedChartScale(minx, maxx, XTop, XBottom, XStep);
}

// AxesRect must be set before the call. With Vertical set, y values rise from B and x runs from L;
// otherwise y values run along the width. The parts are written from back to front, as later SVG
// elements paint over earlier ones.
void THtChartProcessor::DrawAxes(bool Vertical, Single XStep, Single XScale, Single YStep, Single YScale,
                                 Single Depth3d, Single XTop, Single XBottom, Single YTop, Single YBottom,
                                 Integer XCount, bool XNumeric, bool XReverse, bool YReverse, bool XLog, bool YLog,
                                 THtSVGWriter* SVG) {
  const Single L = AxesRect.Left, T = AxesRect.Top, Rt = AxesRect.Right, B = AxesRect.Bottom;
  const bool rtl = Direction == cdRTL;
  const TChartAxis xa{XTop, XBottom, XStep, XScale, XReverse, XLog};
  const TChartAxis ya{YTop, YBottom, YStep, YScale, YReverse, YLog};

  // The wall is a band along the left and bottom edges, slanting out by Depth3d to the left and
  // down.
  if (std::fabs(Depth3d) > 1e-12) {
    const Single d = Depth3d;
    SVG->BeginPath(0xFFE0E0E0, 0, 0, {}, false, {});
    SVG->Move(L - 1, T).LineTo(L - d, T + d).VRel(B - T).HRel(Rt - L).LineRel(d, -d).HRel(L - Rt).VRel(T - B).Z();
    SVG->EndPath();
  }

  const std::vector<Double> ymarks = ya.Marks();
  SVG->BeginPath(0, GridColor, 0, {}, true, {});
  for (Double v : ymarks) {
    if (Vertical)
      SVG->Move(L, Single(ChartRound(B - ya.Pixel(v))) + 0.5f).HRel(Rt - L).Z();
    else
      SVG->Move(Single(ChartRound(L + ya.Pixel(v))) + 0.5f, T).VRel(B - T).Z();
  }
  SVG->EndPath();

  const String onclick = IsActive ? u"onclick=\"THtChartTransformer.ToggleMarks(this)\"" : String();
  AxisMarksGroup(SVG, u"ymarks", Legend.Node ? Legend.Node->GetAttribute(u"y-color") : String());
  for (Double v : ymarks) {
    SVG->Add(u"\r\n");
    const String text = FormatFloat(YMarkFormat(), v);
    const Single p = Single(ya.Pixel(v));
    if (Vertical) {
      if (rtl)
        SVG->Text(Rt + 10, B - p + 5, {}, text, {}, {}, onclick);
      else
        SVG->Text(L - 10, B - p + 5, u"end", text, {}, {}, onclick);
    } else {
      SVG->Text(rtl ? Rt - p : L + p, T - 5, u"middle", text, {}, {}, onclick);
    }
  }
  SVG->Add(u"\r\n</g>");

  SVG->Add(u"\r\n");
  const std::vector<Double> xmarks = XNumeric ? xa.Marks() : std::vector<Double>();
  SVG->BeginPath(0, GridColor, 0, {}, true, {});
  if (!XNumeric) {
    // The clamp bounds the loop for a negative or huge count. Running up to and including count
    // draws both outer edges: 5 categories give 6 lines.
    const Integer count = std::clamp(XCount, 0, 1000000);
    for (Integer k = 0; k <= count; ++k) {
      const Single c = Single(ChartRound(Double(XScale) * k * XStep));
      if (Vertical)
        SVG->Move(L + c + 0.5f, T).VRel(B - T).Z();
      else
        SVG->Move(L, T + c + 0.5f).HRel(Rt - L).Z();
    }
  } else {
    for (Double v : xmarks) {
      if (Vertical)
        SVG->Move(Single(ChartRound(L + 0.5 + xa.Pixel(v))), T).VRel(B - T).Z();
      else
        SVG->Move(L, Single(ChartRound(B + 0.5 - xa.Pixel(v)))).HRel(Rt - L).Z();
    }
  }
  SVG->EndPath();

  if (XNumeric) {
    SVG->Add(u"\r\n");
    AxisMarksGroup(SVG, u"xmarks", Legend.Node ? Legend.Node->GetAttribute(u"x-color") : String());
    for (Double v : xmarks) {
      SVG->Add(u"\r\n");
      const String text = FormatFloat(XMarkFormat(), v);
      const Single p = Single(xa.Pixel(v));
      if (Vertical)
        SVG->Text(rtl ? Rt - p : L + p, B + Depth3d + 12, u"middle", text, {}, {}, {});
      else if (rtl)
        SVG->Text(Rt + 10, B - p + 5, {}, text, {}, {}, {});
      else
        SVG->Text(L - 10, B - p + 5, u"end", text, {}, {}, {});
    }
    SVG->Add(u"\r\n</g>");
  }

  THtNode* legend = Legend.Node;
  if (!legend) return;
  const Single M = T + (B - T) / 2;
  auto titleStyle = [&](StringView ColorAttr) {
    const String& c = legend->GetAttribute(ColorAttr);
    return c.empty() ? String() : u" fill:" + c;
  };
  // A title beside the plot, turned to run along the side.
  auto sideTitle = [&](const String& Name, const String& Style) {
    // The turn also moves the anchor. Left to right, the text starts at Rt + 3 and turns about Rt
    // + 13, which puts its middle at x = Rt + 13, 10 pixels above M.
    if (rtl)
      SVG->Text(0, M, u"middle", Name, Style, u"rotate(-90 10," + AxisNumber(M) + u" )", {});
    else
      SVG->Text(Rt + 3, M, u"middle", Name, Style,
                u"rotate(90 " + AxisNumber(Rt + 13) + u" ," + AxisNumber(M) + u" )", {});
  };
  if (const String& x = legend->GetAttribute(u"x-name"); !x.empty()) {
    if (Vertical)
      SVG->Text(L + (Rt - L) / 2, XNumeric ? B + 32 : Single(Height) - 16, u"middle", x, titleStyle(u"x-color"), {}, {});
    else
      sideTitle(x, titleStyle(u"x-color"));
  }
  if (const String& y = legend->GetAttribute(u"y-name"); !y.empty()) {
    if (!Vertical)
      SVG->Text(L + (Rt - L) / 2, Single(Height) - 16, u"middle", y, titleStyle(u"y-color"), {}, {});
    else
      sideTitle(y, titleStyle(u"y-color"));
  }
}

// Offset is the pixel start of the cell and matters for vertical charts alone; horizontal ones
// derive the row from Index. AAttr goes into the tag unchanged, so it must be ready-made
// attributes.
void THtChartProcessor::DrawXLabel(THtSVGWriter* SVG, bool Vertical, Integer Index, Single Step, Single Scale,
                                   Single Depth, Single Offset, Integer Every, const String& ALabel,
                                   const String& AAttr) {
  const bool link = IsActive && !stackfield.empty();
  if (link) SVG->Add(u"<a onclick=\"THtChartTransformer.ToggleStack(this)\">");
  const Single B = AxesRect.Bottom;
  if (Vertical) {
    if (Every > 1 && Index % Every != 0) {
      // Only every Every-th label is written; the others leave just the link.
      if (link) SVG->Add(u"</a>");
      return;
    }
    const Single c = Step * Scale;
    const Single m = Offset + Step / 2;
    StringView anchor = u"middle";
    String transform;
    Single shift = 0;
    // A label turned by 45 degrees takes about 0.7 of its length in width. With a widest label of
    // 100, a cell of 60 turns the text upright, one of 80 slants it and one of 100 leaves it flat.
    // The stricter test has to come first.
    if (XLabelMaxWidth * 0.7 > c) {
      anchor = u"end";
      transform = u"rotate(-90, " + AxisNumber(m + 5) + u" ," + AxisNumber(B + 11 + Depth) + u" )";
      shift = 12;
    } else if (XLabelMaxWidth > c) {
      anchor = u"end";
      transform = u"rotate(-45, " + AxisNumber(m + 8) + u" ," + AxisNumber(B + 15 + Depth) + u" )";
      shift = 12;
    }
    SVG->Text(m + shift, B + 14 + Depth, anchor, ALabel, {}, transform, {});
  } else {
    // The label comes from the data: escaped like every other text.
    SVG->Add(u"<text ").Add(AAttr).Add(u" y=\"");
    // The 5 pixels lower the baseline so the text looks centred in its row. Top 40, Index 2, Step
    // 30 and Scale 1 give 120.
    SVG->FS(AxesRect.Top + Index * Step * Scale + Step / 2 + 5).Add(u"\">");
    SVG->Add(EncodeHTMLText(ALabel)).Add(u"</text>");
  }
  if (link) SVG->Add(u"</a>");
}
