/*
 * Draws one DrawingML geometry as an SVG string for a given rectangle. AsSVG leads: it writes the
 * opening element and fill definitions in pixels, switches Width and Height to EMU, lets
 * InitGuides value the guides, then walks the path list. Coordinates pass through GuideValue,
 * which tries known guides, then a plain number, then ResolveGuide, whose formulas lead back to
 * GuideValue. Rect, Width, Height and both scales are members shared by these steps, so an object
 * can make only one drawing at a time.
 */
#include "shapes/ooshape.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "convert/officedocument.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "draw/paths.h"
#include "draw/svgwriter.h"

VM_IMPLEMENT_CLASS(TOOFormulaValue)
VM_IMPLEMENT_CLASS(TOOShape)

namespace {

// Radians to 60000ths of a degree.
constexpr Double kRadTo60000 = 3437746.770784939;
// 180 degrees are 10800000 units, so 5400000 becomes pi / 2.
constexpr Double kDeg60000ToRad = M_PI / 10800000.0;
// Guides valued on demand may refer to each other in chains; past this depth a
// name counts 0 (document geometries can be built to recurse without end).
constexpr Integer kMaxGuideDepth = 256;

std::atomic<Integer> ShapePatternCounter{0};

bool IsElement(const THtXMLNode* N) { return !N->Tag().empty(); }

// Whole pixels for attributes: halves to even, no integer conversion (the values
// come from documents and may be anything).
void AddWhole(TFastString& S, Double V) { S.AddDecimal(std::nearbyint(V), 0); }

}  // namespace

// The pattern id ends up in an XML id (img1, img2 and so on); a new number per shape keeps
// drawings in one HTML page from picking up each other's pictures.
TOOShape::TOOShape(const String& GeometryXML, const String& APrefix)
    : Geometry(std::make_unique<THtXMLNode>(GeometryXML)),
      Prefix(APrefix),
      Guides(16, true, HtKeyField<&TOOFormulaValue::Name>),
      FPatternId(++ShapePatternCounter) {}

TOOShape::~TOOShape() = default;

// Guides is not emptied between drawings: a second AsSVG updates the built-in values in place for
// its new box, while the adj values stay as first set.
void TOOShape::SetGuide(const String& Name, Double Value, const String& Formula) {
  TObject* found = nullptr;
  if (Guides.TryGetValue(Name, found)) {
    if (Name.starts_with(u"adj")) return;
    auto* g = static_cast<TOOFormulaValue*>(found);
    g->Value = Value;
    g->Formula = Formula;
    return;
  }
  auto* g = new TOOFormulaValue();
  g->Name = Name;
  g->Formula = Formula;
  g->Value = Value;
  Guides.AddObject(g);
}

THtXMLNode* TOOShape::Child(StringView Name) const { return Geometry->NodebyName(Name); }

// Width and Height must already be EMU here, while Rect is still in pixels and is converted at
// 9525 EMU per pixel (914400 per inch / 96). The built-ins go in first because the list formulas
// refer to them.
void TOOShape::InitGuides() {
  const Double w = Width, h = Height;
  const Double l = Double(Rect.Left) * 9525, t = Double(Rect.Top) * 9525;
  const Double r = Double(Rect.Right) * 9525, b = Double(Rect.Bottom) * 9525;
  const Double ss = std::min(w, h);
  const struct {
    const char16_t* Name;
    Double Value;
  } builtins[] = {
      {u"3cd4", 16200000}, {u"3cd8", 8100000}, {u"5cd8", 13500000}, {u"7cd8", 18900000},
      {u"cd2", 10800000},  {u"cd4", 5400000},  {u"cd8", 2700000},   {u"b", b},
      {u"t", t},           {u"l", l},          {u"r", r},           {u"hc", (l + r) / 2},
      {u"vc", (t + b) / 2}, {u"w", w},         {u"h", h},           {u"ls", std::max(w, h)},
      {u"ss", ss},         {u"ssd2", ss / 2},  {u"ssd4", ss / 4},   {u"ssd6", ss / 6},
      {u"ssd8", ss / 8},   {u"ssd16", ss / 16}, {u"ssd32", ss / 32}, {u"wd2", w / 2},
      {u"wd3", w / 3},     {u"wd4", w / 4},    {u"wd5", w / 5},     {u"wd6", w / 6},
      {u"wd8", w / 8},     {u"wd10", w / 10},  {u"wd32", w / 32},   {u"hd2", h / 2},
      {u"hd3", h / 3},     {u"hd4", h / 4},    {u"hd5", h / 5},     {u"hd6", h / 6},
      {u"hd8", h / 8}};
  for (const auto& g : builtins) SetGuide(g.Name, g.Value, String());
  // The shape's own adjust values win over the preset's defaults, whatever their
  // names (hf of the pentagon, vf of the decagon as well as adj1).
  std::vector<String> own;
  // AdjustValues must come first, as it fills the names the later lists are checked against. With
  // val 25000 given there for adj, a default of val 50000 in avLst is skipped.
  for (THtXMLNode* list : {AdjustValues, Child(u"avLst"), Child(u"gdLst")}) {
    if (!list) continue;
    for (THtNode* n : list->Children()) {
      auto* gd = static_cast<THtXMLNode*>(n);
      if (!IsElement(gd)) continue;
      const String& name = gd->Attr(u"name");
      if (list == AdjustValues) own.push_back(name);
      else if (std::find(own.begin(), own.end(), name) != own.end()) continue;
      const String& formula = gd->Attr(u"fmla");
      // Formulas are valued in list order, so each can use the guides above it directly; on the
      // first drawing a name further down goes through ResolveGuide.
      SetGuide(name, EvaluateFormula(formula), formula);
    }
  }
}

Double TOOShape::EvaluateFormula(const String& Formula) {
  // Blank-separated tokens; runs of blanks count as one.
  String tokens[4];
  Integer count = 0;
  const Integer n = Integer(Formula.size());
  for (Integer i = 0; i < n;) {
    while (i < n && Formula[i] <= u' ') ++i;
    const Integer start = i;
    while (i < n && Formula[i] > u' ') ++i;
    if (i > start) {
      // Arguments past the third are never used.
      if (count < 4) tokens[count] = Formula.substr(start, i - start);
      ++count;
    }
  }
  if (count == 0) return 0;
  const String& op = tokens[0];
  // Missing arguments count 0.
  auto arg = [&](Integer k) { return k < count ? GuideValue(tokens[k]) : 0.0; };
  // All three are valued before the operator is looked at, so even an argument it ignores gets
  // resolved.
  const Double x = arg(1), y = arg(2), z = arg(3);
  if (op == u"*/") return z == 0 ? 0 : x * y / z;
  if (op == u"+-") return x + y - z;
  if (op == u"+/") return z == 0 ? 0 : (x + y) / z;
  // The condition is rounded first: 0.5 goes to 0 and picks z, 0.6 goes to 1 and picks y.
  if (op == u"?:") return std::nearbyint(x) > 0 ? y : z;
  if (op == u"abs") return std::fabs(x);
  // The second argument is the vertical side. Equal positive sides give pi / 4, which becomes
  // 2700000, or 45 degrees.
  if (op == u"at2") return std::atan2(y, x) * kRadTo60000;
  // Arguments 10 3 4 give 10 * 3 / 5 = 6; sat2 gives 8 for the same ones.
  if (op == u"cat2") return x * std::cos(std::atan2(z, y));
  if (op == u"cos") return x * std::cos(y * kDeg60000ToRad);
  if (op == u"max") return std::max(x, y);
  if (op == u"min") return std::min(x, y);
  if (op == u"mod") return std::sqrt(x * x + y * y + z * z);
  // Holds y between x and z: 0 60000 50000 gives 50000. The lower limit is tested first.
  if (op == u"pin") return x > y ? x : y > z ? z : y;
  if (op == u"sat2") return x * std::sin(std::atan2(z, y));
  if (op == u"sin") return x * std::sin(y * kDeg60000ToRad);
  if (op == u"sqrt") return std::sqrt(x);
  if (op == u"tan") return x * std::tan(y * kDeg60000ToRad);
  if (op == u"val") return x;
  throw EHtOfficeException(u"Unknown formula " + op);
}

// Guides are searched before the number test because built-in names such as 3cd4 start with a
// digit.
Double TOOShape::GuideValue(const String& Token) {
  if (Token.empty()) return 0;
  TObject* found = nullptr;
  if (Guides.TryGetValue(Token, found)) return static_cast<TOOFormulaValue*>(found)->Value;
  if (Token[0] == u'-' || (Token[0] >= u'0' && Token[0] <= u'9')) {
    Integer v = 0;
    if (TryStrToInt(Token, v)) return v;
  }
  return ResolveGuide(Token);
}

THtXMLNode* TOOShape::ListEntry(THtXMLNode* List, std::unordered_map<String, THtXMLNode*>& Index,
                                const String& Name) {
  if (!List) return nullptr;
  auto it = Index.find(Name);
  return it == Index.end() ? nullptr : it->second;
}

Double TOOShape::ResolveGuide(const String& Name) {
  if (auto it = FOnDemand.find(Name); it != FOnDemand.end()) return it->second.Busy ? 0 : it->second.Value;
  THtXMLNode* gdLst = Child(Prefix + u"gdLst");
  THtXMLNode* avLst = Child(Prefix + u"avLst");
  if (!FIndexed) {
    // One index per list, so valuing every guide of a long list stays linear.
    FIndexed = true;
    // The first of several elements with one name is kept. The index outlives a drawing and points
    // into Geometry, so Geometry must not be replaced once it is filled.
    for (auto [list, index] : {std::pair{gdLst, &FGuideIndex}, std::pair{avLst, &FAdjustIndex}})
      if (list)
        for (THtNode* n : list->Children())
          if (IsElement(static_cast<THtXMLNode*>(n))) index->try_emplace(n->Attr(u"name"), static_cast<THtXMLNode*>(n));
  }
  // The adjust values are looked up also when the geometry has no guide list:
  // a geometry of handles alone still draws with its own values.
  THtXMLNode* gd = ListEntry(gdLst, FGuideIndex, Name);
  if (!gd) gd = ListEntry(avLst, FAdjustIndex, Name);
  // A name cut off by the depth limit is not stored, so a later request from a shallower level can
  // still value it.
  if (!gd || FDepth >= kMaxGuideDepth) return 0;
  // Entered as busy before its formula runs. If q is defined only here, as "+- q 1 0", the inner q
  // finds this entry and counts 0, so q becomes 0 + 1 - 0 = 1.
  FOnDemand[Name] = TOnDemand();
  ++FDepth;
  Double v = 0;
  try {
    v = EvaluateFormula(gd->Attr(u"fmla"));
  } catch (...) {
    // Without the erase the entry would stay busy, and later requests would read 0 instead of
    // meeting the error again.
    --FDepth;
    FOnDemand.erase(Name);
    throw;
  }
  --FDepth;
  FOnDemand[Name] = TOnDemand{v, false};
  return v;
}

// Applies the scales of the moment, so they must be set for a path before its points are read.
TPointF TOOShape::PointOf(THtXMLNode* Pt) {
  return {Single(ToPixelsX(GuideValue(Pt->Attr(u"x")))), Single(ToPixelsY(GuideValue(Pt->Attr(u"y"))))};
}

// Current lies on the ellipse at the start angle, and the centre is found by stepping back from
// it. For a circle of radius 50 with Current at (100, 50), start 0 and sweep 5400000, the centre
// is (50, 50) and the arc ends at (50, 100), where Current moves for the next command.
bool TOOShape::WriteArc(THtSVGWriter& W, THtXMLNode* Arc, TPointF& Current) {
  const Double wR = GuideValue(Arc->Attr(u"wR")), hR = GuideValue(Arc->Attr(u"hR"));
  // Full axes in pixels: an ellipse under one pixel wide or high is skipped and Current stays put.
  const Double rx = 2 * ToPixelsX(wR), ry = 2 * ToPixelsY(hR);
  // Also skips NaN.
  if (!(rx >= 1 && ry >= 1)) return false;
  const Double st = GuideValue(Arc->Attr(u"stAng")) / 60000;
  const Double sw = GuideValue(Arc->Attr(u"swAng")) / 60000;
  constexpr Double kToRad = M_PI / 180, kToDeg = 180 / M_PI;
  const Single hx = Single(rx / 2), hy = Single(ry / 2);
  // The angles are visual angles of the ellipse in the path's own units; scaling
  // a path to its box keeps parametric angles, so they are found before scaling
  // (with the scaled radii a path drawn out of proportion, such as the cloud's,
  // would bend its arcs).
  auto parametric = [&](Double deg) {
    return Single(THtPath::XCircle(Single(deg * kToRad), Single(wR), Single(hR)) * kToDeg);
  };
  const Single a1 = parametric(st), a2 = parametric(st + sw);
  const TPointF centre = THtPath::GetPositionForAngle(a1 + 180, Current, hx, hy);
  const TPointF end = THtPath::GetPositionForAngle(a2, centre, hx, hy);
  // A full turn either way is two half arcs: one SVG arc back to its own start
  // point draws nothing (a funnel's opening would not be cut out).
  if (std::fabs(sw) >= 359) {
    const Integer sweep = sw > 0 ? 1 : 0;
    // Half the sweep gives the far point: from 0 with a sweep of 360, the first arc ends at 180
    // and the second returns to the start.
    const TPointF mid = THtPath::GetPositionForAngle(parametric(st + sw / 2), centre, hx, hy);
    W.Arc(hx, hy, 0, 1, sweep, mid.X, mid.Y);
    W.Arc(hx, hy, 0, 1, sweep, end.X, end.Y);
  } else {
    // The large-arc flag is needed above 180 degrees, since two end points and the radii fit both
    // a short and a long arc.
    W.Arc(hx, hy, 0, std::fabs(sw) > 180 ? 1 : 0, sw >= 0 ? 1 : 0, end.X, end.Y);
  }
  Current = end;
  return true;
}

String TOOShape::PathFill(const String& Fill, const String& Mode) const {
  // Shading applies to colours; a gradient or picture reference stays as it is.
  if (Mode.empty() || Mode == u"norm" || Fill.starts_with(u"url(")) return Fill;
  Cardinal c = ParseColor(Fill);
  if (Mode == u"darken") c = DarkenColor(c, 20);
  else if (Mode == u"darkenLess") c = DarkenColor(c, 10);
  else if (Mode == u"lighten") c = LightenColor(c, 20);
  else if (Mode == u"lightenLess") c = LightenColor(c, 10);
  return ColorToHTML(c);
}

String TOOShape::AsSVG(const TRectF& ARect, const String& Fill, const String& Stroke, const String& StrokeWidth,
                       const String& Style, const String& Text, Byte Dash) {
  Rect = ARect;
  Width = ARect.Right - ARect.Left;
  Height = ARect.Bottom - ARect.Top;
  // These values depend on the box size, so an earlier drawing's cannot be kept.
  FOnDemand.clear();
  String fill = Fill, defs, picture;
  // Definitions markup is set aside, and fill stays empty until its id is read further down; the
  // shape-fill attribute is therefore empty for it.
  if (fill.starts_with(u"<")) {
    defs = fill;
    fill.clear();
  }
  if (fill.starts_with(u"data:")) {
    picture = fill;
    fill = u"url(#img" + IntToStr(FPatternId) + u")";
  }

  THtSVGWriter svg(4096);
  svg.s(u"<svg style=\"").s(Style).s(u"\" class=\"oo-shape\" shape-type=\"").s(EncodeHTMLAttr(Geometry->Tag()));
  svg.s(u"\" shape-fill=\"").s(EncodeHTMLAttr(fill)).s(u"\" shape-stroke=\"").s(EncodeHTMLAttr(Stroke)).s(u"\" ");
  if (Width != 0) svg.s(u"width=\"").s(FloatToStrDot(Width, 2)).s(u"\" ");
  if (Height != 0) svg.s(u"height=\"").s(FloatToStrDot(Height, 2)).s(u"\" ");
  // Callout tails and outlines reach past the box: an inline SVG would clip them.
  svg.s(u"overflow=\"visible\">");
  if (!defs.empty()) {
    THtXMLNode fragment(defs);
    svg.s(defs);
    fill = u"url(#" + fragment.Attr(u"id") + u")";
  }
  if (!picture.empty()) {
    svg.s(u"<defs><pattern id=\"img").AddInt(FPatternId);
    svg.s(u"\" patternUnits=\"userSpaceOnUse\" width=\"");
    AddWhole(svg, Width);
    svg.s(u"\" height=\"");
    AddWhole(svg, Height);
    // The picture is stretched over the box, as a blip fill's a:stretch has it.
    svg.s(u"\"><image xlink:href=\"").s(EncodeHTMLAttr(picture)).s(u"\" width=\"");
    AddWhole(svg, Width);
    svg.s(u"\" height=\"");
    AddWhole(svg, Height);
    svg.s(u"\" preserveAspectRatio=\"none\"/></pattern></defs>");
  }

  // The attributes and pattern above need pixels and InitGuides below needs EMU, so this
  // conversion has to stand between them.
  Width *= 9525;
  Height *= 9525;
  InitGuides();
  // The text rectangle is in guide units, not a path's own, so it is read at scale 1.
  ScaleX = ScaleY = 1;
  if (THtXMLNode* r = Child(Prefix + u"rect")) {
    TextRect = {Single(ToPixelsX(GuideValue(r->Attr(u"l")))), Single(ToPixelsY(GuideValue(r->Attr(u"t")))),
                Single(ToPixelsX(GuideValue(r->Attr(u"r")))), Single(ToPixelsY(GuideValue(r->Attr(u"b"))))};
  } else {
    TextRect = Rect;
  }
  THtXMLNode* pathLst = Child(Prefix + u"pathLst");
  if (!pathLst) {
    svg.s(u"</svg>");
    return svg.AsString();
  }

  const String tagMove = Prefix + u"moveTo", tagLine = Prefix + u"lnTo", tagArc = Prefix + u"arcTo",
               tagQuad = Prefix + u"quadBezTo", tagCubic = Prefix + u"cubicBezTo", tagClose = Prefix + u"close";
  static const char16_t* const kDashes[] = {nullptr, u" stroke-dasharray=\"8\" ", u" stroke-dasharray=\"1\" ",
                                            u" stroke-dasharray=\"8,1,1,1\" ", u" stroke-dasharray=\"8,1,1,1,1,1\" "};
  const String strokeAttr = EncodeHTMLAttr(Stroke), widthAttr = EncodeHTMLAttr(StrokeWidth);
  for (THtNode* pn : pathLst->Children()) {
    auto* path = static_cast<THtXMLNode*>(pn);
    if (!IsElement(path)) continue;
    THtSVGWriter data(1024);
    Integer segments = 0;
    // The previous path's scale must not carry over. In a box 100 pixels wide (952500 EMU) a path
    // with w 200 gets ScaleX 4762.5, so x 100 lands at 4762.5 * 100 / 9525 = 50 pixels. A missing
    // or zero w or h leaves the coordinates in EMU.
    ScaleX = ScaleY = 1;
    if (!path->Attr(u"w").empty())
      if (const Integer w = path->GetAttrI(u"w"); w != 0) ScaleX = Width / w;
    if (!path->Attr(u"h").empty())
      if (const Integer h = path->GetAttrI(u"h"); h != 0) ScaleY = Height / h;
    TPointF current{};
    for (THtNode* cn : path->Children()) {
      auto* cmd = static_cast<THtXMLNode*>(cn);
      const String& tag = cmd->Tag();
      if (tag == tagMove) {
        current = PointOf(cmd->GetNode(0));
        data.Move(current.X, current.Y);
      } else if (tag == tagLine) {
        current = PointOf(cmd->GetNode(0));
        data.LineTo(current.X, current.Y);
        ++segments;
      } else if (tag == tagArc) {
        if (WriteArc(data, cmd, current)) ++segments;
      } else if (tag == tagQuad) {
        if (cmd->Count() < 2) continue;
        const TPointF c1 = PointOf(cmd->GetNode(0));
        current = PointOf(cmd->GetNode(1));
        data.s(u"Q ").FS(c1.X).FS(c1.Y).FS(current.X).FS(current.Y);
        ++segments;
      } else if (tag == tagCubic) {
        if (cmd->Count() < 3) continue;
        const TPointF c1 = PointOf(cmd->GetNode(0)), c2 = PointOf(cmd->GetNode(1));
        current = PointOf(cmd->GetNode(2));
        data.s(u"C ").FS(c1.X).FS(c1.Y).s(u",").FS(c2.X).FS(c2.Y).s(u",").FS(current.X).FS(current.Y);
        ++segments;
      } else if (tag == tagClose) {
        // A close with nothing drawn since the last one writes no Z; a moveTo or a skipped arc
        // does not count as drawn.
        if (segments > 0) {
          data.Z();
          segments = 0;
        }
      }
    }
    const String& pathFill = path->Attr(u"fill");
    svg.s(u"<path fill=\"");
    // Settled before PathFill, which would treat none or false as an unknown shading and return
    // the plain colour.
    if (fill.empty() || pathFill == u"none" || pathFill == u"false") svg.s(u"none");
    else svg.s(EncodeHTMLAttr(PathFill(fill, pathFill)));
    svg.s(u"\" stroke=\"");
    svg.s(Stroke.empty() || path->Attr(u"stroke") == u"false" ? String(u"none") : strokeAttr);
    svg.s(u"\" stroke-width=\"").s(widthAttr).s(u"\" ");
    if (Dash >= 1 && Dash <= 4) svg.s(kDashes[Dash]);
    svg.s(u"d=\"").s(data.AsString()).s(u"\"/>");
  }

  const Double x = TextRect.Left, y = TextRect.Top;
  svg.s(u"<foreignObject x=\"");
  AddWhole(svg, x);
  svg.s(u"\" y=\"");
  AddWhole(svg, y);
  svg.s(u"\" width=\"");
  AddWhole(svg, Double(TextRect.Right) - x);
  svg.s(u"\" height=\"");
  AddWhole(svg, Double(TextRect.Bottom) - y);
  // Text goes in as ready markup, not encoded as the attributes are.
  if (!Text.empty()) {
    svg.s(u"\" >").s(Text).s(u"</foreignObject>");
  } else {
    svg.s(u"\"><div style=\"width:100%;height:100%;text-align:center;display:table-cell;vertical-align:middle\">"
          u"&nbsp;</div></foreignObject>");
  }
  svg.s(u"</svg>");
  return svg.AsString();
}
