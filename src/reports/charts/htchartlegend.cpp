// Palettes, the legend (measuring, layout and markup) and value marks.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/colormath.h"
#include "core/colors.h"
#include "core/fontstyles.h"
#include "core/markupescape.h"
#include "core/textutils.h"
#include "draw/canvas.h"
#include "draw/fontcollection.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchart.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// Chooses the colours of a chart and measures, places and writes its legend. CalcPalette fills two
// parallel colour lists from the packet, and GetColor and GetColor2 read them cyclically.
// CalcLegendItemWidth gives the width of an entry, CalcLegendRect turns count and size into
// columns, lines and a rectangle cut from the drawing area, and GenerateLegend draws from that
// stored layout. So the palette and the layout have to be ready before the markup is generated,
// and label texts must be built alike when measured and when drawn.
constexpr Cardinal kChartStartColor = 0xFFE07070;
// Line distance of the drawn entries; CalcLegendRect reserves space by the item height its caller
// passes, so check that value too when changing this one.
constexpr Integer kLegendPitch = 20;

// The element children of a node (text between them is not an entry).
std::vector<THtNode*> LegendElementChildren(THtNode* N) {
  std::vector<THtNode*> r;
  for (THtNode* c : N->Children())
    if (ChartIsElement(c)) r.push_back(c);
  return r;
}

Integer PaletteInt(THtNode* N, StringView Name, Integer Default) {
  const String& s = N->GetAttribute(Name);
  return s.empty() ? Default : StrToInt(s);
}

// Hue moved on by Step; past 360 it continues 310 lower with more saturation, so
// the second round of colours differs from the first.
void AdvanceHue(THSVColor& C, Double Step, Double SaturationStep) {
  // With hue 350 and step 30 the sum 380 becomes 70, and the saturation rises by its step.
  C.H += Step;
  if (C.H > 360 && Step > 0) {
    C.H -= 310;
    C.S += SaturationStep;
  }
}

String LegendLabelPrefix(const String& S) { return S.substr(0, 50); }

}  // namespace

// ---- Palettes ---------------------------------------------------------------

void THtChartProcessor::CalcPalette(Integer DefaultHueStep) {
  // Fifty slots are the starting size; a longer explicit list or GrowPalettes can enlarge them.
  ccolors.assign(50, 0);
  ccolors2.assign(50, 0);
  THtNode* colors = ChartChild(Packet.get(), u"colors");
  Cardinal start = kChartStartColor;
  Integer hueStep = DefaultHueStep, saturationStep = 15;
  std::vector<THtNode*> explicitColors;
  if (colors) {
    if (const String& s = colors->GetAttribute(u"start"); !s.empty()) start = ParseColor(s);
    hueStep = PaletteInt(colors, u"hue_step", DefaultHueStep);
    saturationStep = PaletteInt(colors, u"saturation_step", 15);
    explicitColors = LegendElementChildren(colors);
  }
  ccolors[0] = ccolors2[0] = start;
  // HSV carries no alpha, so generated colours take the alpha of the start colour.
  const Cardinal alpha = start & 0xFF000000;
  THSVColor hsv = RGBToHSV(start);
  const size_t n = explicitColors.size();
  if (n > 50) {
    ccolors.resize(n, 0);
    ccolors2.resize(n, 0);
  }
  for (size_t j = 0; j < n; ++j) ccolors[j] = ccolors2[j] = ParseColor(explicitColors[j]->TextContent());
  // The loop stops before the last slot because PaletteEntry wraps one short of the size and does
  // not read it. Without explicit colours it begins at 1, keeping the start colour in slot 0.
  for (size_t i = n > 0 ? n : 1; i + 1 < ccolors.size(); ++i) {
    THSVColor c;
    if (n > 0) {
      c = RGBToHSV(ccolors[i % n]);
      // Each repeat of the explicit colours is turned further: with three colours and a hue step
      // of 30, entry 3 is colour 0 moved by 30 and entry 6 is colour 0 moved by 60.
      AdvanceHue(c, Double(i / n) * hueStep, saturationStep);
    } else {
      AdvanceHue(hsv, hueStep, saturationStep);
      c = hsv;
    }
    ccolors[i] = ccolors2[i] = alpha | HSVToRGB(c);
  }

  // Without a colors2 node both lists stay equal, which the line charts take as the sign for a
  // plain fill instead of a gradient. Its hue step falls back to the one of the first palette.
  if (THtNode* colors2 = ChartChild(Packet.get(), u"colors2")) {
    Cardinal start2 = kChartStartColor;
    if (const String& s = colors2->GetAttribute(u"start"); !s.empty()) start2 = ParseColor(s);
    const Integer hueStep2 = PaletteInt(colors2, u"hue_step", hueStep);
    const Integer saturationStep2 = PaletteInt(colors2, u"saturation_step", 15);
    const Cardinal alpha2 = start2 & 0xFF000000;
    THSVColor c = RGBToHSV(start2);
    ccolors2[0] = start2;
    for (size_t i = 1; i < ccolors2.size(); ++i) {
      AdvanceHue(c, hueStep2, saturationStep2);
      ccolors2[i] = alpha2 | HSVToRGB(c);
    }
    const std::vector<THtNode*> explicit2 = LegendElementChildren(colors2);
    if (explicit2.size() > ccolors2.size()) ccolors2.resize(explicit2.size(), 0);
    // Explicit second colours overwrite the front of the generated run; the entries behind them
    // keep their generated colours and do not repeat the list.
    for (size_t j = 0; j < explicit2.size(); ++j) ccolors2[j] = ParseColor(explicit2[j]->TextContent());
  }
}

namespace {

Cardinal PaletteEntry(const std::vector<Cardinal>& P, Integer Index) {
  if (P.size() < 2) return P.empty() ? 0 : P[0];
  // The cycle is one shorter than the list. With 50 entries index 49 gives entry 0, and index -1
  // leaves the remainder -1, which is lifted to 48.
  const Int64 m = Int64(P.size()) - 1;
  Int64 i = Int64(Index) % m;
  if (i < 0) i += m;
  return P[size_t(i)];
}

}  // namespace

Cardinal THtChartProcessor::GetColor(Integer Index) const { return PaletteEntry(ccolors, Index); }

Cardinal THtChartProcessor::GetColor2(Integer Index) const { return PaletteEntry(ccolors2, Index); }

void THtChartProcessor::GrowPalettes(Integer AIndex) {
  // The slot of a series colour past the end: both palettes grow so that colour
  // AIndex is entry AIndex (the last entry is never used); the new entries
  // continue the colour cycle the palette had.
  const size_t need = size_t(AIndex) + 2;
  for (std::vector<Cardinal>* p : {&ccolors, &ccolors2}) {
    if (p->size() >= need) continue;
    // A separate list is filled first, since PaletteEntry must still wrap by the old size. Growing
    // 50 entries for colour 60 gives 62 slots, and slot 60 receives old entry 60 % 49 = 11.
    std::vector<Cardinal> grown(need, 0);
    for (size_t i = 0; i < need; ++i) grown[i] = PaletteEntry(*p, Integer(i));
    *p = std::move(grown);
  }
}

// ---- Legend measuring and layout --------------------------------------------

Integer THtChartProcessor::CalcLegendItemWidth(THtXMLNode* SeriesNode, TStringList* Names) {
  // 50 is the smallest label width; a series with its legend switched off gets it back at once,
  // with nothing measured and ValueWidth untouched.
  Integer result = 50;
  if (SeriesNode && SeriesNode->GetAttribute(u"legend") == u"false") return result;
  THtCanvasClass cc = ReferenceCanvasClass ? ReferenceCanvasClass : HtDefaultCanvasClass;
  Assert(cc != nullptr, u"Source\\reports\\htchart", u"Default canvas class is not set");
  Integer fontSize = 13;
  if (Element) {
    Integer v;
    // Text that is not a number leaves the size at 13; numbers are held between 1 and 1000.
    if (TryStrToInt(Element->GetAttribute(u"fontsize"), v)) fontSize = std::clamp(v, 1, 1000);
  }
  std::unique_ptr<THtFontCollection> fonts(cc->CreateFontCollection());
  THtFont* normal = fonts->GetFont(u"Arial", Single(fontSize), THtFontStyles{});
  THtFont* bold = fonts->GetFont(u"Arial", Single(fontSize), THtFontStyles{hfsBold});
  const THtTextStyle style;
  auto measure = [&](const String& s, THtFont* f) {
    if (s.empty()) return 0;
    const Single w = cc->MeasureString(s, f, style, 1.0f, 1, Integer(s.size()));
    return std::isfinite(w) ? ChartRound(w) : 0;
  };
  // Entries made from names have no value column, so the width of an earlier layout must not
  // linger.
  Legend.ValueWidth = 0;
  const bool sums = SeriesNode && SeriesNode->GetAttribute(u"showlegendsum") == u"true";
  if (Names) {
    for (Integer i = 0; i < Names->Count(); ++i) {
      const String name = Names->Strings(i);
      String label = LegendLabelPrefix(name);
      if (sums) {
        // A sum for this one stack value goes before the series' total. GenerateLegend appends the
        // same text, so both places have to agree or labels outgrow their column.
        if (!stackfield.empty() && SeriesNode->HasAttribute(u"sumx-" + name))
          label += u" / " + LegendLabelPrefix(SeriesNode->GetAttribute(u"sumx-" + name));
        else if (SeriesNode->HasAttribute(u"sumx"))
          label += u" / " + SeriesNode->GetAttribute(u"sumx");
      }
      result = std::max(result, measure(label, normal));
    }
  } else {
    const Integer n = RowCount();
    for (Integer i = 0; i < n; ++i) result = std::max(result, measure(LegendLabelPrefix(GetFieldText(i, xfield)), normal));
    // The value column is sized by the largest y value alone. The added 0.1111 brings out optional
    // decimals: under a format "0.##" a maximum of 100 is measured as 100.11.
    Legend.ValueWidth = ChartClampInt(Int64(measure(FormatFloat(ValueFormat, maxy + 0.1111), bold)) + 30);
    result = ChartClampInt(Int64(result) + Legend.ValueWidth);
  }
  // The extra 25 covers the marker and gaps; left to right, a label starts 16 units after the left
  // edge of its entry.
  return ChartClampInt(Int64(result) + 25);
}

// R comes in as the full drawing area and goes out reduced by the legend's strip, while the member
// R receives the legend's own rectangle. The member fields set here are what GenerateLegend reads
// later.
void THtChartLegend::CalcLegendRect(THtXMLNode* Chart, TRectF& R, Integer ACount, Integer AItemWidth,
                                    Integer AItemHeight, TCSSDirection Direction) {
  Position = Direction == cdRTL ? lpLeft : lpRight;
  Count = ACount;
  ItemWidth = AItemWidth;
  ItemHeight = AItemHeight;
  // A named side is mirrored right to left; the default side already is.
  if (THtNode* l = ChartChild(Chart, u"legend"))
    if (const String& p = l->GetAttribute(u"position"); !p.empty()) {
      Integer v;
      // An unknown side name gives lpNone; neither switch below then acts, so the drawing area
      // keeps its full size.
      Position = KeywordToEnum<TLegendPosition>(u"lp", p, v) ? TLegendPosition(v) : lpNone;
      if (Direction == cdRTL && Position == lpLeft)
        Position = lpRight;
      else if (Direction == cdRTL && Position == lpRight)
        Position = lpLeft;
    }
  // At least 1, because both are divisors below.
  const Int64 w = std::max(1, ItemWidth), h = std::max(1, ItemHeight);
  const Double height = R.Height();
  if (Position == lpTop || Position == lpBottom) {
    Cols = std::max<Integer>(1, Integer(ChartRound(R.Width()) / w));
    // Rounds up to whole lines: a width of 640 with items 150 wide gives 4 columns, and 10 items
    // then take (10 + 3) / 4 = 3 lines.
    Lines = ChartClampInt((Int64(Count) + Cols - 1) / Cols);
  } else if (height > 0) {
    // 20 items of height 20 need 400; in a height of 300 that is 1 after truncation, plus 1, so 2
    // columns, with 15 lines fitting.
    Cols = std::max(1, ChartClampInt(Int64(ChartTrunc(Double(Count) * ItemHeight / height)) + 1));
    Lines = std::min(Count, ChartTrunc(height / h));
  } else {
    // A drawing area without height has room for no line of items.
    Cols = 1;
    Lines = 0;
  }
  TRectF L = this->R;
  const Single lw = Single(Int64(ItemWidth) * Cols), lh = Single(Int64(Lines) * ItemHeight);
  switch (Position) {
    case lpLeft:
    case lpRight:
      L.Left = Position == lpLeft ? 5 : Single(ChartRound(R.Width())) - lw - 5;
      L.Right = L.Left + lw;
      L.Top = 10;
      L.Bottom = 10 + lh;
      break;
    case lpTop:
    case lpBottom: {
      L.Top = Position == lpTop ? 10 : R.Height() - 10 - lh;
      L.Bottom = L.Top + lh;
      // A line that is not full is centred by its real entries: 2 items of 150 in a width of 640
      // use 300 and start at 170.
      const Single used = Single(Int64(std::min(Cols, Count)) * ItemWidth);
      L.Left = (R.Width() - used) / 2;
      L.Right = L.Left + used;
      break;
    }
    default:
      break;
  }
  // The area is cut down last, as the placement above needs its full width and height.
  switch (Position) {
    case lpLeft: R.Left += L.Width() + 5; break;
    case lpRight: R.Right -= L.Width(); break;
    case lpTop: R.Top += L.Height() + 10; break;
    case lpBottom: R.Bottom -= L.Height() + 10; break;
    default: break;
  }
  this->R = L;
}

// ---- Legend markup ----------------------------------------------------------

String THtChartProcessor::GenerateLegend(THtXMLNode* SeriesNode, TStringList* Names, TStringList* /*Captions*/) {
  if (SeriesNode && SeriesNode->GetAttribute(u"legend") == u"false") return String();
  THtSVGWriter w(4096);
  w.Add(u"<g class=\"chart-legend\">");
  const bool rtl = Direction == cdRTL;
  // Guards the division in centre when no layout has set the columns.
  const Integer cols = std::max(1, Legend.Cols);
  const TRectF& L = Legend.R;
  auto centre = [&](Integer i, Single& CX, Single& CY) {
    CY = L.Top + 16 + Single(i / cols) * kLegendPitch;
    const Single col = Single(i % cols) * Legend.ItemWidth;
    CX = rtl ? L.Right - 10 - col : L.Left + 8 + col;
  };
  // Starting at the first line gives the buttons below a position even when the name list is
  // empty.
  Single lowest = L.Top + 16;
  if (Names) {
    const std::vector<THtXMLNode*> series = ChartSeriesElements(Series);
    for (Integer i = 0; i < Names->Count(); ++i) {
      const String name = Names->Strings(i);
      Single cx, cy;
      centre(i, cx, cy);
      lowest = std::max(lowest, cy);
      w.Add(u"<g class=\"chart-legend-item\" value=\"").Add(EncodeHTMLAttr(name)).Add(u"\">");
      if (IsActive) {
        String style = u"cursor: pointer;";
        if (!FilterRecord(name))
          style += u"text-decoration: line-through; opacity: 0.5;";
        else if (StackFilterList)
          style += u"font-weight: bold;";
        w.Add(u"<a style=\"").Add(style).Add(u"\" onclick=\"THtChartTransformer.ToggleLegend(this,'");
        w.Add(EncodeHTMLAttr(ReplaceAll(name, u"'", u"''"))).Add(u"')\">");
      }
      w.Circle(cx, cy, 5, GetColor(i), 0, 0);
      String label = LegendLabelPrefix(name);
      THtXMLNode* sumNode = nullptr;
      if (!series.empty())
        sumNode = !stackfield.empty() || size_t(i) >= series.size() ? series[0] : series[size_t(i)];
      if (sumNode && sumNode->GetAttribute(u"showlegendsum") == u"true") {
        if (!stackfield.empty() && sumNode->HasAttribute(u"sumx-" + name))
          label += u" / " + LegendLabelPrefix(sumNode->GetAttribute(u"sumx-" + name));
        else if (sumNode->HasAttribute(u"sumx"))
          label += u" / " + sumNode->GetAttribute(u"sumx");
      }
      if (rtl)
        w.Text(cx - 10, cy + 5, u"end", label, {}, {}, {});
      else
        w.Text(cx + 8, cy + 5, {}, label, {}, {}, {});
      if (IsActive) w.Add(u"</a>");
      w.Add(u"</g>");
    }
    if (IsActive) {
      // The buttons go 30 below the lowest entry, whichever column that is in.
      const Single y = lowest + 30;
      auto button = [&](Single x, StringView onclick, StringView glyph) {
        w.Add(u"<a onclick=\"").Add(onclick).Add(u"\" style=\"cursor: pointer\" class=\"sidebutton\">");
        w.Add(u"<text x=\"").FS(x).Add(u"\" y=\"").FS(y).Add(u"\" style=\"font-size: 16pt; color: silver\">");
        w.Add(glyph).Add(u"</text></a>");
      };
      button(L.Left, u"THtChartTransformer.Toggle3d(this)", Is3d ? u"&#x25FB;" : u"&#x2752;");
      if (!stackfield.empty())
        button(L.Left + 23, u"THtChartTransformer.ToggleSidebySide(this)", IsSidebySide ? u"&#8721;" : u"&#9776;");
    }
  } else {
    // Without names each row is an entry, coloured by its row index and followed by its value.
    // This form has no toggle links or buttons, even in an active chart.
    const Integer n = RowCount();
    for (Integer i = 0; i < n; ++i) {
      const Double v = GetFieldValue(i, yfield);
      const String x = GetFieldText(i, xfield);
      Single cx, cy;
      centre(i, cx, cy);
      w.Add(u"<g class=\"chart-legend-item\" value=\"").Add(EncodeHTMLAttr(x)).Add(u"\">");
      w.Circle(cx, cy, 5, GetColor(i), 0, 0);
      const String value = Trim(FormatFloat(LegendFormat(), v));
      if (rtl) {
        w.Text(cx - 10, cy + 5, u"end", LegendLabelPrefix(x), {}, {}, {});
        w.Text(cx - Legend.ItemWidth + Legend.ValueWidth, cy + 5, u"end", value, u"font-weight: bold", {}, {});
      } else {
        w.Text(cx + 8, cy + 5, {}, LegendLabelPrefix(x), {}, {}, {});
        // Places the value in its own column at the end of the entry: with an item width of 200
        // and a value width of 70 it starts 150 after the marker's centre.
        w.Text(cx + Legend.ItemWidth - Legend.ValueWidth + 20, cy + 5, {}, value, u"font-weight: bold", {}, {});
      }
      w.Add(u"</g>");
    }
  }
  w.Add(u"</g>");
  return w.TakeString();
}

// Returns the markup instead of writing it, so the caller decides where in the drawing order the
// mark appears.
String THtChartProcessor::ValueMark(Single X, Single Y, Single Value, const String& Anchor) {
  THtSVGWriter w(256);
  w.Text(X, Y, Anchor, FormatFloat(ValueMarkFormat(), Value), {}, {}, u"class=\"valuemark\"");
  return w.TakeString();
}
