// The pie and donut kind: one series as an elliptical 3-D pie with side walls,
// curved walls, top faces, outside labels with leader lines and the legend.
#include <cmath>
#include <vector>

#include "core/colormath.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

// Turns the rows of one series into SVG text for a tilted pie. The values are summed first, then
// each row becomes a sector whose points are offsets from the pie's centre, and three passes over
// those sectors write the cut faces, the curved walls and finally the top faces with their labels.
// The passes must stay in that order, because later SVG shapes paint over earlier ones. Everything
// is collected in a local writer and handed over in one piece, followed by the legend.
VM_IMPLEMENT_CLASS(THtChartTypePie)

namespace {

struct TPiePoint {
  Single X = 0, Y = 0;
};

// Asks for an arc whose two ends share one angle and keeps only the first end, so a single point
// follows the same angle rules as the sector edges.
TPiePoint PieAt(Single Angle, Single A, Single B) {
  TPiePoint p, unused;
  THtChartProcessor::ArcEndPoints(Angle, Angle, A, B, p.X, p.Y, unused.X, unused.Y);
  return p;
}

// S and E are the outer ends of the arc, IS and IE the inner ones, M the start of the leader line
// on the rim and P the label point further out. IS and IE stay at 0, the centre, unless there is a
// hole.
struct TPieSector {
  Integer Row = 0;
  Double Value = 0;
  Integer Large = 0;
  TPiePoint S, E, IS, IE, M, P;
};

Integer PieSign(Single V) { return V > 0 ? 1 : V < 0 ? -1 : 0; }

}  // namespace

void THtChartTypePie::Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode*, const String& xfield,
                              const String& yfield, const String&, THtSVGWriter* SVG, TRectF R) {
  Integer p;
  if (!TryStrToInt(Series->GetAttribute(u"percent3d"), p)) p = 30;
  const Integer d = ChartRound(ParseFloat(Series->GetAttribute(u"donut")));
  const Integer a0 = ChartRound(ParseFloat(Series->GetAttribute(u"startangle")));
  const Integer dir = Series->GetAttribute(u"direction") == u"ccw" ? -1 : 1;
  const bool showMarks = Series->GetAttribute(u"marks") != u"false";

  // The ratio of horizontal to vertical radius. With percent3d 20 it is 1.2, so ry = 100 gives rx
  // = 120 and a wall height h of 120 * 20 / 200 = 12. A percent3d of 0 gives a flat circle without
  // walls.
  const Double depth = p / 100.0 + 1;
  const Integer cx = ChartRound((Double(R.Left) + R.Right) / 2);
  Integer cy = ChartRound((Double(R.Top) + R.Bottom) / 2);
  Integer ry = std::max(ChartRound((Double(R.Bottom) - R.Top) / 4), 20);
  // The largest vertical radius the width allows once 180 px are set aside. A width of 570 with
  // percent3d 30 gives 390 / 1.3 / 3 = 100. The smaller of this and the height's limit wins, and
  // neither goes below 20.
  const Integer o = std::max(ChartRound(((Double(R.Right) - R.Left) - 180) / depth / 3), 20);
  ry = std::min(ry, o);
  const Integer rx = ChartRound(ry * depth);
  const Integer h = ChartRound(Double(rx) * p / 200);
  cy = ChartClampInt(Int64(cy) - h);
  const Integer iry = ChartRound(Double(d) * rx / 100);
  const Integer irx = ChartRound(iry * depth);

  const Integer n = Chart->RowCount();
  std::vector<Double> values(size_t(std::max(n, 0)));
  Single sum = 0;
  for (Integer i = 0; i < n; ++i) {
    values[size_t(i)] = Chart->GetFieldValue(i, yfield);
    sum += Single(values[size_t(i)]);
  }
  // Nothing is written in this case, not even the legend. The check must precede the loops below,
  // which divide by sum.
  if (sum == 0 || !std::isfinite(sum)) return;
  Integer shares = 0;
  for (Double v : values) shares += v / sum > 0.005;
  // With fewer than two visible shares the pie is drawn as a whole ellipse: values 99.8 and 0.2
  // leave one share above 0.5 %.
  const bool single = shares < 2;

  // Every row takes its share of the circle; only rows above 0.5 % are drawn.
  std::vector<TPieSector> sectors;
  // The running total starts at the start angle's part of the sum: 90 degrees of a sum of 200 is
  // 50. Counterclockwise it starts one full turn further, as the values are then subtracted: a
  // first value of 50 runs from 360 down to 270 and is swapped to 270..360.
  Double total = Double(sum) * a0 / 360 + (dir == -1 ? sum : 0);
  Single mid = 0;
  for (Integer i = 0; i < n; ++i) {
    const Double v = values[size_t(i)];
    Single start = Single(total / sum * 360);
    total += v * dir;
    Single end = Single(total / sum * 360);
    if (dir == -1) std::swap(start, end);
    TPieSector s;
    s.Row = i;
    s.Value = v;
    if (end - start < 1) {
      end = start + 1;
      s.Large = 0;
    } else {
      if (!single && end < 0.01f) end = 360;
      // An SVG arc between two points can go the short or the long way round; this flag picks the
      // long one. A share of 75 % spans 270 degrees and needs it.
      s.Large = end - start > 180 ? 1 : 0;
      mid = (end + (end <= start ? start + 360 : start)) / 2;
      if (mid > 360) mid -= 360;
    }
    THtChartProcessor::ArcEndPoints(start, end, Single(rx), Single(ry), s.S.X, s.S.Y, s.E.X, s.E.Y);
    if (d >= 1) THtChartProcessor::ArcEndPoints(start, end, Single(irx), Single(iry), s.IS.X, s.IS.Y, s.IE.X, s.IE.Y);
    s.M = PieAt(mid, Single(rx), Single(ry));
    // The label point moves outwards with the sine of the middle angle: factor 1 at 0 degrees, 1.3
    // at 90.
    const Single f = 1 + 0.3f * std::fabs(std::sin(mid * Single(M_PI) / 180.0f));
    s.P = PieAt(mid, rx * f, ry * f);
    if (v / sum > 0.005) sectors.push_back(s);
  }

  const Single X = Single(cx), Y = Single(cy), H = Single(h);
  THtSVGWriter w(1024);
  if (!single)
    for (const TPieSector& s : sectors) {
      const Cardinal c = Chart->GetColor(s.Row);
      w.Add(u"\r\n<g class=\"sector-side\">");
      w.BeginPath(DarkenColor(c, 20), LightenColor(c, 10), 0, {}, false, {});
      // A cut face is drawn for a start edge left of the centre and for an end edge right of it.
      // Each is a four-sided shape from the rim to the inner point and H down.
      if (s.S.X < 0) w.Move(X + s.S.X, Y + s.S.Y).LineTo(X + s.IS.X, Y + s.IS.Y).VRel(H).LineRel(s.S.X - s.IS.X, s.S.Y - s.IS.Y).Z();
      if (s.E.X > 0) w.Move(X + s.IE.X, Y + s.IE.Y).LineTo(X + s.E.X, Y + s.E.Y).VRel(H).LineTo(X + s.IE.X, Y + s.IE.Y + H).Z();
      w.EndPath().Add(u"</g>");
    }

  for (auto it = sectors.rbegin(); it != sectors.rend(); ++it) {
    const TPieSector& s = *it;
    const Cardinal c = Chart->GetColor(s.Row);
    w.Add(u"\r\n<g>");
    w.BeginPath(DarkenColor(c, 20), LightenColor(c, 40), 0, {}, false, {});
    if (d > 0) {
      if (single)
        w.Move(X + irx, Y).Arc(irx, iry, 0, s.Large, 1, X - irx, Y).VRel(H).Arc(irx, iry, 0, s.Large, 0, X + irx, Y + H)
            .Move(X + irx, Y).Arc(irx, iry, 0, s.Large, 0, X - irx, Y).VRel(H).Arc(irx, iry, 0, s.Large, 1, X + irx, Y + H)
            .Z();
      else
        w.Move(X + s.IS.X, Y + s.IS.Y).Arc(irx, iry, 0, s.Large, 1, X + s.IE.X, Y + s.IE.Y).VRel(H)
            .Arc(irx, iry, 0, s.Large, 0, X + s.IS.X, Y + s.IS.Y + H).Z();
    }
    // On screen this arc runs from right to left through the bottom, so only the front half gets
    // an outer wall. The back half would lie behind the top face.
    if (single)
      w.Move(X + rx, Y).Arc(rx, ry, 0, s.Large, 1, X - rx, Y).VRel(H).Arc(rx, ry, 0, s.Large, 0, X + rx, Y + H).Z();
    else
      w.Move(X + s.S.X, Y + s.S.Y).Arc(rx, ry, 0, s.Large, 1, X + s.E.X, Y + s.E.Y).VRel(H)
          .Arc(rx, ry, 0, s.Large, 0, X + s.S.X, Y + s.S.Y + H).Z();
    w.EndPath().Add(u"</g>");
  }

  // Far outside the drawing, so the first label finds no neighbour to avoid.
  TPiePoint prevComputed{-1000, -1000}, prevFinal{-1000, -1000};
  for (const TPieSector& s : sectors) {
    const Cardinal c = Chart->GetColor(s.Row);
    w.Add(u"\r\n<g class=\"sector-top\">");
    w.BeginPath(c, LightenColor(c, 10), 0, {}, false, {});
    if (single) {
      // The arc ends 1 px above its start, because SVG draws nothing for an arc whose ends
      // coincide. The inner arc runs the opposite way, which leaves the hole open under SVG's
      // default fill rule.
      w.Move(X + rx, Y).Arc(rx, ry, 0, s.Large, 1, X + rx, Y - 1);
      if (d > 1) w.Move(X + irx, Y - 1).Arc(irx, iry, 0, s.Large, 0, X + irx, Y);
    } else {
      w.Move(X + s.IS.X, Y + s.IS.Y).LineTo(X + s.S.X, Y + s.S.Y).Arc(rx, ry, 0, s.Large, 1, X + s.E.X, Y + s.E.Y);
      w.LineTo(X + s.IE.X, Y + s.IE.Y);
      if (d > 1) w.Arc(irx, iry, 0, s.Large, 0, X + s.IS.X, Y + s.IS.Y);
    }
    w.Z().EndPath();
    if (showMarks) {
      const bool whole = s.Value == sum;
      TPiePoint m = s.M, pt = s.P;
      Single hook = 0;
      if (whole) {
        m = {X, Y - ry - 5};
        pt = {X, Y - ry - H / 2 - 5};
      } else {
        // Points on the lower half move down with the wall, in proportion to their distance from
        // the centre line: with H 12 and ry 100, an m.Y of 50 becomes 53.
        if (m.Y > 0) {
          m.Y += H / 2 * m.Y / ry;
          pt.Y += H / 2 * pt.Y / ry;
        }
        m = {X + m.X, Y + m.Y};
        pt = {X + pt.X, Y + pt.Y};
        hook = m.X > X ? 20 : -20;
      }
      // Labels of neighbouring sectors are kept 13 px apart.
      const Single computed = pt.Y;
      if (s.Row != 0) {
        // The order of the unshifted positions decides the direction. If the last label stayed at
        // 100 and this one is computed at 105, it moves to 113. Labels at least ry apart
        // horizontally are not pushed away from each other.
        pt.Y = computed >= prevComputed.Y ? std::max(pt.Y, prevFinal.Y) : std::min(pt.Y, prevFinal.Y);
        if (std::fabs(prevFinal.Y - pt.Y) < 13 && std::fabs(prevFinal.X - pt.X) < ry)
          pt.Y = prevFinal.Y + 13 * PieSign(computed - prevComputed.Y);
      }
      // Both positions are kept: the computed one gives the next label its direction, the final
      // one its distance.
      prevComputed = {pt.X, computed};
      prevFinal = pt;
      if (!whole) {
        w.BeginPath(0, LightenColor(c, 10), 0, {}, false, {});
        w.Move(m.X, m.Y).LineTo(pt.X, pt.Y).LineTo(pt.X + hook, pt.Y).EndPath();
      }
      String text = Trim(FormatFloat(u"0.##", s.Value * 100 / sum)) + u"%";
      if (const String x = Chart->GetFieldText(s.Row, xfield); !x.empty()) text = x.substr(0, 50) + u" - " + text;
      w.Text(pt.X + hook, pt.Y + 5, whole ? u"middle" : pt.X < X ? u"end" : u"", text, {}, {}, {});
    }
    w.Add(u"</g>");
  }
  SVG->Add(w.TakeString());
  if (Series->GetAttribute(u"legend") != u"false") SVG->Add(Chart->GenerateLegend(Series, nullptr, nullptr));
}
