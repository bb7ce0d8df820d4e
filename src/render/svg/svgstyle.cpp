// SVG presentation properties in the cascade: their entries in the property
// table and their decoding into the typed fields of TSVGElementStyle.
#include "render/svg/svgstyle.h"

#include <cmath>

#include "core/colors.h"
#include "core/textutils.h"
#include "css/cssproperties.h"
#include "render/svg/svgelements.h"

VM_IMPLEMENT_CLASS(TSVGElementStyle)

namespace {

// An opacity as a factor: a number outside 0..1 is clamped, anything else is 1.
Single OpacityFactor(Single V) { return std::isfinite(V) ? std::clamp(V, 0.0f, 1.0f) : 1.0f; }

Single NumberOr1(const TBaseElementStyle* S, TCSSProperty P) {
  Single v = 1;
  if (!S->GetNumberProp(P, v, true, true)) return 1;
  return OpacityFactor(v);
}

// A font-relative length resolves against the style that declared it; the copy
// an inheriting style keeps must not refer to that style, which may go first.
void InheritLength(TMeasure& Own, const TMeasure& From) {
  Own.Assign(From);
  if (From.FMUnit == muEM || From.FMUnit == muEX || From.FMUnit == muREM) {
    TMeasure m = From;
    const Single px = m.GetPx();
    Own.Calc = nullptr;
    Own.SetPx(std::isfinite(px) ? px : 0);
  }
  Own.Calc = nullptr;  // calc tokens belong to the parent's rule
}

// Whether X holds the defaults of every inherited field.
bool InheritsDefaults(const TSVGStyleExtras& X) {
  const TMeasure& o = X.StrokeDashOffset;
  return X.FillUrl.empty() && X.StrokeUrl.empty() && X.FillFallback == clSVGNone && X.StrokeFallback == clSVGNone &&
         X.StrokeDashArray.empty() && o.FValue == 0 && o.FMUnit == muNone && o.Flags.Empty() && !o.Parent &&
         !o.Calc;
}

// The colour after the url of a paint ("url(#g) red"); clSVGNone for none or
// when nothing follows.
Cardinal ReadPaintFallback(TCSSTokenSequence& TS) {
  Cardinal c = clSVGNone;
  if (!TS.Next(1) || !TS.ReadColor(c) || c == clHtInvalid) return clSVGNone;
  return c;
}

}  // namespace

TSVGElementStyle::TSVGElementStyle() = default;

TSVGElementStyle::~TSVGElementStyle() = default;

const TSVGStyleExtras& TSVGElementStyle::SVGExtras() const {
  static const TSVGStyleExtras kNone;
  return FSVGExtras ? *FSVGExtras : kNone;
}

TSVGStyleExtras& TSVGElementStyle::WritableSVGExtras() {
  if (!FSVGExtras) {
    FSVGExtras = std::make_unique<TSVGStyleExtras>();
    FSVGExtras->StopOffset.Init(this);
    FSVGExtras->DX.Init(this);
    FSVGExtras->DY.Init(this);
    FSVGExtras->StrokeDashOffset.Init(this);
  }
  return *FSVGExtras;
}

Single TSVGElementStyle::FillOpacity() const { return NumberOr1(this, cspFillOpacity); }

Single TSVGElementStyle::StrokeOpacity() const { return NumberOr1(this, cspStrokeOpacity); }

TMeasure TSVGElementStyle::StrokeWidth() {
  TMeasure m;
  // Inherited as the other stroke properties: a group's width reaches its shapes.
  GetMeasureProp(cspStrokeWidth, m, FElement ? &FElement->AnchoredBox().InnerWidth : nullptr, true, true);
  return m;
}

void TSVGElementStyle::DecodeValue(PCSSValue Decl, TCSSTokenSequence& TS) {
  TElementStyle::DecodeValue(Decl, TS);
  if (!Decl->PropRec || Decl->Tokens.empty() || !TS.T) return;
  TCSSToken& first = *TS.T;
  const String& text = first.Name;
  switch (Decl->PropRec->Prop) {
    case cspClipPath:
      if (FElement && FElement->Is<TSVGBaseElement>()) {
        const size_t hash = text.find(u'#');
        static_cast<TSVGBaseElement*>(FElement)->FClipPathId = hash == String::npos ? text : text.substr(hash + 1);
      }
      break;
    case cspDominantBaseline: {
      Integer v;
      if (KeywordToEnum<TSVGDominantBaseline>(u"db", text, v)) DominantBaseline = TSVGDominantBaseline(v);
      break;
    }
    case cspFill:
      if (first.CType == ctURI) {
        TSVGStyleExtras& x = WritableSVGExtras();
        x.FillUrl = text;
        x.FillFallback = ReadPaintFallback(TS);
      } else {
        if (FSVGExtras) FSVGExtras->FillUrl.clear();
        TS.ReadColor(Fill);
      }
      break;
    case cspFillRule:
      FillRule = text == u"evenodd" ? frEvenOdd : frNonZero;
      break;
    case cspStroke:
      if (first.CType == ctURI) {
        TSVGStyleExtras& x = WritableSVGExtras();
        x.StrokeUrl = text;
        x.StrokeFallback = ReadPaintFallback(TS);
        Stroke = 0xFF000000u;
      } else {
        if (FSVGExtras) FSVGExtras->StrokeUrl.clear();
        TS.ReadColor(Stroke);
      }
      break;
    case cspStopColor:
      TS.ReadColor(WritableSVGExtras().StopColor);
      break;
    case cspStopOpacity:
      if (first.CType == ctNumber || first.CType == ctPercentage || first.CType == ctDimension)
        WritableSVGExtras().StopOpacity = first.CType == ctPercentage ? first.AsFloat / 100 : first.AsFloat;
      break;
    case cspStrokeDasharray: {
      TSingleArray& dashes = WritableSVGExtras().StrokeDashArray;
      dashes.clear();
      // Commas separate entries; they are no entries of their own.
      for (const TCSSToken& t : Decl->Tokens)
        if (t.CType != ctComma)
          dashes.push_back(t.CType == ctNumber || t.CType == ctPercentage || t.CType == ctDimension
                                      ? t.AsFloat
                                      : 0.0f);
      break;
    }
    case cspStrokeDashoffset:
      WritableSVGExtras().StrokeDashOffset.Decode(TS);
      break;
    case cspStrokeLinejoin:
      StrokeLineJoin = text == u"bevel" ? ljBevel : text == u"round" ? ljRound : ljMiter;
      break;
    case cspStrokeLinecap:
      StrokeLineCap = text == u"square" ? lcSquare : text == u"round" ? lcRound : lcFlat;
      break;
    case cspShapeRendering:
      ShapeRendering = text == u"crispEdges" ? srCrispEdges : srDefault;
      break;
    case cspTextAnchor:
      // Inherited: "start" has to undo an anchor the parent passed down.
      if (text == u"end")
        TextAnchor = taEnd;
      else if (text == u"middle")
        TextAnchor = taMiddle;
      else if (text == u"start")
        TextAnchor = taStart;
      break;
    default:
      break;
  }
}

bool TSVGElementStyle::SameStyle(TBaseElementStyle* Other, bool Force) {
  const bool same = TElementStyle::SameStyle(Other, Force);
  if (!same || Force) return same;
  auto* o = dynamic_cast<TSVGElementStyle*>(Other);
  if (!o) return false;
  const TSVGStyleExtras &x = SVGExtras(), &ox = o->SVGExtras();
  return Fill == o->Fill && x.FillUrl == ox.FillUrl && x.StrokeUrl == ox.StrokeUrl &&
         x.FillFallback == ox.FillFallback && x.StrokeFallback == ox.StrokeFallback &&
         FillOpacity() == o->FillOpacity() && Stroke == o->Stroke &&
         StrokeWidth().FValue == o->StrokeWidth().FValue && StrokeOpacity() == o->StrokeOpacity();
}

void TSVGElementStyle::Inherit(TBaseElementStyle* ParentStyle) {
  TElementStyle::Inherit(ParentStyle);
  if (auto* p = dynamic_cast<TSVGElementStyle*>(ParentStyle)) {
    Fill = p->Fill;
    FillRule = p->FillRule;
    Stroke = p->Stroke;
    TextAnchor = p->TextAnchor;
    DominantBaseline = p->DominantBaseline;
    // Parents mostly pass on the defaults: a block is made only for something
    // else, or when one is already there to overwrite.
    if (FSVGExtras || !InheritsDefaults(p->SVGExtras())) {
      const TSVGStyleExtras& px = p->SVGExtras();
      TSVGStyleExtras& x = WritableSVGExtras();
      x.FillUrl = px.FillUrl;
      x.FillFallback = px.FillFallback;
      x.StrokeUrl = px.StrokeUrl;
      x.StrokeFallback = px.StrokeFallback;
      InheritLength(x.StrokeDashOffset, px.StrokeDashOffset);
      x.StrokeDashArray = px.StrokeDashArray;
    }
    StrokeLineJoin = p->StrokeLineJoin;
    StrokeLineCap = p->StrokeLineCap;
    ShapeRendering = p->ShapeRendering;
  }
  // Only the svg root scales; shapes and groups never wrap.
  if (FElement && FElement->Is<TSVGBaseElement>()) {
    Zoom = 1;
    WhiteSpace = wsNowrap;
  }
}

void TSVGElementStyle::Reset() {
  TElementStyle::Reset();
  Stroke = clSVGNone;
  Fill = 0;
  // Everything a declaration sets starts over, so a declaration that went away
  // stops applying. StopOffset, DX and DY stay: attributes write them directly.
  if (TSVGStyleExtras* x = FSVGExtras.get()) {
    x->StopOpacity = 1;
    x->StrokeDashArray.clear();
    x->FillUrl.clear();
    x->StrokeUrl.clear();
    x->FillFallback = x->StrokeFallback = clSVGNone;
    x->StopColor = 0;
    x->StrokeDashOffset.Init(this);
  }
  StrokeLineJoin = ljMiter;
  StrokeLineCap = lcFlat;
  TextAnchor = taStart;
  FillRule = frNonZero;
  DominantBaseline = dbAuto;
  ShapeRendering = srDefault;
}

void RegisterSVGProperties() {
  struct TEntry {
    const char16_t* Name;
    TCSSProperty Prop;
    TCSSPropertyType Type;
    bool Inherited;
    Single Initial;
  };
  static const TEntry kEntries[] = {
      {u"clip-path", cspClipPath, cptComplex, false, 0},
      {u"dominant-baseline", cspDominantBaseline, cptEnum, false, 0},
      {u"fill", cspFill, cptComplex, false, 0},
      {u"fill-opacity", cspFillOpacity, cptNumber, true, 1},
      {u"fill-rule", cspFillRule, cptEnum, false, 0},
      {u"stroke", cspStroke, cptComplex, false, 0},
      {u"stroke-width", cspStrokeWidth, cptLength, false, 0},
      {u"stroke-opacity", cspStrokeOpacity, cptNumber, true, 1},
      {u"stop-color", cspStopColor, cptColor, false, 0},
      {u"stop-opacity", cspStopOpacity, cptNumber, false, 1},
      {u"stroke-dasharray", cspStrokeDasharray, cptComplex, false, 0},
      {u"stroke-dashoffset", cspStrokeDashoffset, cptLength, false, 0},
      {u"stroke-linejoin", cspStrokeLinejoin, cptEnum, false, 0},
      {u"stroke-linecap", cspStrokeLinecap, cptEnum, false, 0},
      {u"shape-rendering", cspShapeRendering, cptEnum, false, 0},
      {u"text-anchor", cspTextAnchor, cptEnum, false, 0},
  };
  for (const TEntry& e : kEntries)
    AddCSSProperty(new TCSSPropRec(e.Name, e.Prop, e.Type, cpbNone, e.Inherited, false, e.Initial));
}
