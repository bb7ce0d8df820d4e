// The map kind: the series' own SVG shapes coloured by the rows' values through a
// style block, hint texts on the shapes' titles, and a legend of value intervals.
#include <cmath>
#include <memory>

#include "core/colors.h"
#include "core/numutils.h"
#include "reports/charts/chartmath.h"
#include "reports/charts/htchartkinds.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtChartTypeMap)

namespace {

// The value scale of a map: a span of top − bottom, or its decimal logarithm.
// A log range of one unit has no span (log 1 = 0), a smaller one a negative
// span: it is taken as 1 with a single interval, so nothing divides by zero.
struct TMapScale {
  Single Top = 0, Bottom = 0, Step = 0;
  Double Span = 0, Width = 0;
  bool Log = false, Degenerate = false;

  TMapScale(THtChartProcessor* Chart, THtXMLNode* Series) {
    Log = Series->GetAttribute(u"logarithmic") == u"true";
    Chart->GetYScale(Series, Top, Bottom, Step);
    Span = Log ? std::log10(Double(Top) - Bottom) : Double(Top) - Bottom;
    if (Log && !(Span > 1e-12)) {
      Degenerate = true;
      Span = 1;
    }
    Width = Degenerate ? Span : Span / 10;
  }

  std::unique_ptr<TStringList> Intervals() const {
    auto list = std::make_unique<TStringList>();
    if (!(Width > 0) || !std::isfinite(Span)) return list;
    constexpr StringView format = u"#,0.##;-#,0.##";
    Single s = 0;
    for (Integer guard = 0; s < Span && guard < 1000; ++guard) {
      const Double a = Log ? std::pow(10.0, Double(s)) : s, b = Log ? std::pow(10.0, s + Width) : s + Width;
      list->Add(FormatFloat(format, a) + u" - " + FormatFloat(format, b));
      s = Single(s + Width);
    }
    return list;
  }

  Integer ColourIndex(Double V) const {
    if (Degenerate) return 0;
    if (!Log) return Step > 0 ? ChartTrunc((V - Bottom) / Step) : 0;
    const Double d = V - Bottom;
    const Integer k = d > 0 ? ChartRound(std::log10(d) / Span * 10) : 0;
    return k < 0 ? 0 : k;
  }
};

// A shape id as a CSS identifier: letters, digits, "-", "_" and non-ASCII stay;
// everything else (and a leading digit) becomes a hexadecimal escape, so no id
// can end its rule, its style block or the document's markup.
String MapCSSIdent(const String& Id) {
  String r;
  for (size_t i = 0; i < Id.size(); ++i) {
    const Char c = Id[i];
    const bool digit = c >= u'0' && c <= u'9';
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_' || c >= 0x80 ||
                       (digit && i > 0);
    if (plain) {
      r += c;
    } else {
      static const char hex[] = "0123456789abcdef";
      r += u'\\';
      String h;
      for (Cardinal v = c; v; v >>= 4) h.insert(h.begin(), Char(hex[v & 15]));
      r += h.empty() ? String(u"0") : h;
      r += u' ';
    }
  }
  return r;
}

// The first shape below the map node whose attribute Name has the value.
THtNode* MapShape(THtNode* Map, const String& Name, const String& Value) {
  for (THtNode* c : Map->Children()) {
    if (c->HasAttribute(Name) && c->GetAttribute(Name) == Value) return c;
    if (THtNode* d = MapShape(c, Name, Value)) return d;
  }
  return nullptr;
}

}  // namespace

void THtChartTypeMap::ClassCalcLegend(THtChartProcessor* Chart, THtXMLNode* Series) {
  const TMapScale scale(Chart, Series);
  std::unique_ptr<TStringList> intervals = scale.Intervals();
  Chart->Legend.Count = intervals->Count();
  const Integer w = Chart->CalcLegendItemWidth(Series, intervals.get());
  Chart->Legend.CalcLegendRect(Chart->Packet.get(), Chart->DefaultChartRect, intervals->Count(), w, 20,
                               Chart->Direction);
}

void THtChartTypeMap::Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode*, const String& xfield,
                              const String& yfield, const String&, THtSVGWriter* SVG, TRectF) {
  THtXMLNode* map = ChartChild(Series, u"map");
  if (!map) return;
  Chart->CalcPalette(10);
  const TMapScale scale(Chart, Series);
  const bool byId = SameText(xfield, u"id");
  const String attr = LowerCase(xfield);
  String style;
  for (Integer i = 0; i < Chart->RowCount(); ++i) {
    const Double v = Chart->GetFieldValue(i, yfield);
    const Integer k = scale.ColourIndex(v);
    THtXMLNode* row = Chart->Row(i);
    THtNode* shape = MapShape(map, attr, row->GetAttribute(xfield));
    const String id = byId ? row->GetAttribute(u"id") : shape ? shape->GetAttribute(u"id") : String();
    if (!id.empty()) style += u"#" + MapCSSIdent(id) + u" {fill: " + ColorToHex(Chart->GetColor(k)) + u"}\r\n";
    if (!Chart->hintfield.empty() && shape)
      shape->SetAttr(u"title", shape->GetAttribute(u"title") + Chart->GetFieldText(i, Chart->hintfield));
  }
  std::unique_ptr<TStringList> intervals = scale.Intervals();
  SVG->Add(u"<g>").Add(Chart->GenerateLegend(Series, intervals.get(), nullptr)).Add(u"</g>");
  map->SetTag(u"g");
  SVG->Add(u"<style>").Add(style).Add(u"</style>").Add(map->Code());
}
