// The base of SVG shapes and containers: presentation attributes, the svg root
// as container, fill and stroke paint with gradients, transform lists for
// gradients, clip paths and the painting of a group's children.
#include <algorithm>
#include <cmath>

#include "core/colormath.h"
#include "core/textutils.h"
#include "css/cssparser.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "rtl/objecthandles.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TSVGBaseElement)

namespace {

Single Factor01(Single V) { return std::isfinite(V) ? std::clamp(V, 0.0f, 1.0f) : 1.0f; }

THtCanvasClass CanvasClassOf(const THtDocument* D) {
  if (D && D->Surface) return D->Surface->CanvasClass();
  if (D && D->CanvasClass) return static_cast<THtCanvasClass>(D->CanvasClass);
  return HtDefaultCanvasClass;
}

// A number of a gradient attribute: percentages divided by 100, no units.
Single GradientNumber(const String& S) {
  if (S.empty()) return 0;
  TMeasure m;
  m.Init(nullptr);
  m.Parse(S);
  const Single v = SVGFinite(m.FValue);
  return m.FMUnit == muPercent ? v / 100 : v;
}

}  // namespace

TSVGBaseElement::TSVGBaseElement() {
  // The element core's constructor made the plain style: its class is not
  // known to the base yet.
  CreateStyle();
}

TSVGBaseElement::~TSVGBaseElement() = default;

TSVGElementStyle* TSVGBaseElement::SVGStyle() const { return dynamic_cast<TSVGElementStyle*>(BaseStyle()); }

TSVGElement* TSVGBaseElement::SVGRoot() const {
  TStyledHTMLNode* c = Container();
  return c && c->Is<TSVGElement>() ? static_cast<TSVGElement*>(c) : nullptr;
}

THtNode* TSVGBaseElement::ClipPathNode() const {
  return FClipPathHandle ? dynamic_cast<THtNode*>(HandleToObject(FClipPathHandle)) : nullptr;
}

void TSVGBaseElement::SetClipPathNode(THtNode* Node) { FClipPathHandle = Node ? ObjectToHandle(Node) : 0; }

bool TSVGBaseElement::InLayer(const THtDrawInfo& DI) const {
  const TBaseElementStyle* s = BaseStyle();
  return s && DI.ZIndex == s->ZIndex;
}

// ---- Attributes and container ------------------------------------------------------------

bool ApplySVGPresentationAttribute(TStyledHTMLNode& E, const String& Param, const String& Value) {
  static const char16_t* const kNames[] = {
      u"display",          u"fill",           u"fill-opacity",    u"fill-rule",       u"font-size",
      u"font-weight",      u"font-style",     u"opacity",         u"stroke",          u"stroke-width",
      u"stroke-opacity",   u"stop-color",     u"stop-opacity",    u"stroke-dasharray", u"stroke-linejoin",
      u"stroke-linecap",   u"shape-rendering", u"transform",      u"text-anchor",     u"stroke-dashoffset",
      u"visibility"};
  for (const char16_t* n : kNames)
    if (Param == n) {
      E.AddVirtualCSS2(Param, Value);
      return true;
    }
  if (Param != u"font-family") return false;
  // A family list as CSS reads it ("Times,serif", "'Liberation Sans', sans-serif"):
  // names quoted one by one, so a name of several words or odd characters stays
  // one name; quoted names and the generic keywords as they are.
  static const char16_t* const kGeneric[] = {u"serif", u"sans-serif", u"monospace", u"cursive", u"fantasy", u"system-ui"};
  String list;
  size_t start = 0;
  while (start <= Value.size()) {
    size_t comma = Value.find(u',', start);
    if (comma == String::npos) comma = Value.size();
    String name = Trim(Value.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    bool plain = name.front() == u'\'' || name.front() == u'"';
    for (const char16_t* g : kGeneric) plain = plain || SameText(name, g);
    if (!plain) {
      String quoted;
      for (Char c : name) {
        if (c == u'\'' || c == u'\\') quoted += u'\\';
        quoted += c;
      }
      name = u"'" + quoted + u"'";
    }
    list += (list.empty() ? u"" : u", ") + name;
  }
  if (!list.empty()) E.AddVirtualCSS2(u"font-family", list);
  return true;
}

THtNodeClass TSVGBaseElement::GetElementClass(const String& ATag, THtNode* ARoot) {
  if (SameText(ATag, u"a")) return NodeClassOf<TSVGAElement>();
  return TElement::GetElementClass(ATag, ARoot);
}

TBaseElementStyleClass TSVGBaseElement::ElementStyleClass() { return &TSVGElementStyle::ClassInfo(); }

void TSVGBaseElement::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  if (ApplySVGPresentationAttribute(*this, Param, Value)) {
  } else if (Param == u"clip-path") {
    const size_t hash = Value.find(u'#');
    String id = hash == String::npos ? Value : Value.substr(hash + 1);
    const size_t close = id.find(u')');
    if (close != String::npos) id.resize(close);
    FClipPathId = id;
  } else if (Param == u"dx" || Param == u"dy" || Param == u"offset") {
    if (TSVGElementStyle* s = SVGStyle()) {
      TSVGStyleExtras& x = s->WritableSVGExtras();
      (Param == u"dx" ? x.DX : Param == u"dy" ? x.DY : x.StopOffset).Parse(Value);
    }
  } else if (Param == u"x") {
    AddVirtualCSS2(u"left", Value);
  } else if (Param == u"y") {
    AddVirtualCSS2(u"top", Value);
  }
}

void TSVGBaseElement::FindContainer() {
  TStyledHTMLNode* c = nullptr;
  for (THtNode* p = Parent(); p; p = p->Parent())
    if (p->Is<TSVGElement>()) {
      c = static_cast<TStyledHTMLNode*>(p);
      break;
    }
  if (!c) c = Document();
  if (c != Container()) {
    SetContainer(c);
    CalcFontSize();
  }
  if (SVGRoot() && !FClipPathId.empty() && !ClipPathNode()) ResolveClipPath();
}

void TSVGBaseElement::RecalcStyle() {
  if (TStyledHTMLNode* c = Container(); c && c != this && c->Is<TElement>())
    static_cast<TElement*>(c)->RecalcStyle();
  else
    TElement::RecalcStyle();
}

bool TSVGBaseElement::CalcLayout() {
  if (IsReplacedElement()) return true;
  return TElement::CalcLayout();
}

void TSVGBaseElement::CalcBoxes(TFlow* AFlow) {
  // Outside an svg root there is nothing to draw.
  if (!AFlow || !SVGRoot()) return;
  AddOutOfFlowBlock(AFlow);
  for (THtNode* c : Children())
    if (auto* e = dynamic_cast<TElement*>(c); e && !e->IsText()) e->CalcBoxes(AFlow);
}

void TSVGBaseElement::AddOutOfFlowBlock(TFlow* AFlow) {
  THtLineBlock* b = LineBlocks().Count() > 0 ? LineBlocks().GetBlock(0) : WritableLineBlocks().CreateBlock(this);
  b->Flags.Exclude(trfProcessed);
  b->Flags.Include(trfOutofFlow);
  AFlow->AppendBlock(b);
}

void TSVGBaseElement::GetTransformOrigin(Single& OX, Single& OY, Single, Single, TTransform& T) {
  SVGTransformOrigin(Box().OuterRect, OX, OY, T);
}

void SVGTransformOrigin(const TRectF& Outer, Single& OX, Single& OY, TTransform& T) {
  // Keywords are of the outer box; lengths are user-space coordinates.
  auto axis = [](TMeasure& O, Single Lo, Single Hi, TMeasureFlag LoKey, TMeasureFlag HiKey) {
    if (O.Flags.Contains(LoKey)) return Lo;
    if (O.Flags.Contains(HiKey)) return Hi;
    if (O.Flags.Contains(mfCenter)) return Lo + (Hi - Lo) / 2;
    Single base = std::round(Hi - Lo);
    O.Parent = &base;
    const Single v = SVGFinite(O.GetPx());
    O.Parent = nullptr;
    return v;
  };
  OX = axis(T.OriginX, Outer.Left, Outer.Right, mfLeft, mfRight);
  OY = axis(T.OriginY, Outer.Top, Outer.Bottom, mfTop, mfBottom);
}

// ---- Paint through uses -------------------------------------------------------------------

namespace {

// Whether E is Target or lies below it.
bool WithinTarget(const THtNode* E, const THtNode* Target) { return E == Target || E->HasAsParent(Target); }

}  // namespace

TSVGElementStyle* TSVGBaseElement::PaintStyle(TCSSProperty P) {
  TSVGBaseElement* e = this;
  const std::vector<TSVGUseElement::TActive>& uses = TSVGUseElement::ActiveUses();
  for (size_t i = uses.size(); i-- > 0;) {
    const TSVGUseElement::TActive& a = uses[i];
    if (!WithinTarget(e, a.Target)) break;
    for (THtNode* n = e;; n = n->Parent()) {
      auto* s = dynamic_cast<TSVGElementStyle*>(static_cast<TElement*>(n)->BaseStyle());
      if (s && s->Declared(P)) return s;
      if (n == a.Target) break;
    }
    e = a.Use;
  }
  TSVGElementStyle* s = e->SVGStyle();
  return s ? s : SVGStyle();
}

Single TSVGBaseElement::PaintOpacity() {
  TSVGBaseElement* e = this;
  Single within = 1;  // the opacities from the element up to the targets it is painted through
  const std::vector<TSVGUseElement::TActive>& uses = TSVGUseElement::ActiveUses();
  for (size_t i = uses.size(); i-- > 0;) {
    const TSVGUseElement::TActive& a = uses[i];
    if (!WithinTarget(e, a.Target)) break;
    for (THtNode* n = e;; n = n->Parent()) {
      if (const TBaseElementStyle* s = static_cast<TElement*>(n)->BaseStyle()) within *= Factor01(s->Opacity());
      if (n == a.Target) break;
    }
    e = a.Use;
  }
  const TBaseElementStyle* s = e->BaseStyle();
  return within * (s ? s->CalculatedOpacity : 1);
}

// ---- Paint ----------------------------------------------------------------------------------

Cardinal TSVGBaseElement::GetFillColor(Single Factor) {
  TSVGElementStyle* s = PaintStyle(cspFill);
  if (!s) return 0;
  Cardinal c = s->Fill;
  if (const TSVGStyleExtras& x = s->SVGExtras(); !x.FillUrl.empty()) {
    // A url that names no paint server paints the colour written after it.
    if (NamesPaintServer(x.FillUrl) || x.FillFallback == clSVGNone) return 0;
    c = x.FillFallback;
  } else {
    if (c == clSVGNone) return 0;
    if (c == 0 && s->Declared(cspFill)) return 0;
    if (c == 0) c = 0xFF000000u;
  }
  TSVGElementStyle* o = PaintStyle(cspFillOpacity);
  return ScaleAlpha(c, Factor01(Factor) * (o ? o->FillOpacity() : 1));
}

THtBrush* TSVGBaseElement::GetFillBrush(Single Factor, const TRectF& FillRect) {
  TSVGElementStyle* s = PaintStyle(cspFill);
  if (!s) return nullptr;
  if (const String& url = s->SVGExtras().FillUrl; !url.empty() && NamesPaintServer(url)) {
    TSVGElementStyle* o = PaintStyle(cspFillOpacity);
    return CreatePaintServerBrush(url, Factor01(Factor) * (o ? o->FillOpacity() : 1), FillRect);
  }
  const Cardinal c = GetFillColor(Factor);
  if ((c >> 24) == 0 || !Document() || !Document()->Surface) return nullptr;
  return Document()->Surface->GetBrush(c);
}

Single TSVGBaseElement::StrokeWidthPx() {
  if (!HasStroke()) return 0;
  return std::fabs(SVGFinite(PaintStyle(cspStrokeWidth)->StrokeWidth().GetPx()));
}

THtPen* TSVGBaseElement::GetStrokePen(Single Factor, const TRectF& StrokeRect) {
  TSVGElementStyle* s = SVGStyle();
  TSVGElementStyle* paint = PaintStyle(cspStroke);
  if (!s || !paint || !Document() || !Document()->Surface) return nullptr;
  bool server;
  const Cardinal stroke = StrokePaint(paint, server);
  if (stroke == clSVGNone || stroke == 0) return nullptr;
  TMeasure w = PaintStyle(cspStrokeWidth)->StrokeWidth();
  const Single px = SVGFinite(w.GetPx());
  // A width of 0 (or none declared) leaves the pen one unit wide.
  const Single width = w.FValue != 0 && px > 0 ? std::min(px, 1e6f) : 1.0f;
  // The surface strokes at least one device pixel: a thinner stroke paints that
  // pixel with only as much paint as the line covers.
  Single cover = 1;
  if (const THtMatrixData* m = Document()->Surface->CurrentMatrix()) {
    const double device =
        std::sqrt(std::fabs(double(m->m11) * m->m22 - double(m->m12) * m->m21)) * double(width);
    if (device > 0 && device < 1) cover = Single(device);
  }
  // A stroke opacity of 0 hides the stroke like any other value scales it.
  const Single alpha = Factor01(Factor) * PaintStyle(cspStrokeOpacity)->StrokeOpacity() * cover;
  const Cardinal color = ScaleAlpha(stroke, alpha);
  if ((color >> 24) == 0) return nullptr;
  THtPen* pen = Document()->Surface->GetPen(color, width);
  if (server) {
    THtBrush* brush = CreatePaintServerBrush(paint->SVGExtras().StrokeUrl, alpha, StrokeRect);
    if (!brush) return nullptr;
    pen->SetBrush(brush);
  }
  pen->SetLineJoin(PaintStyle(cspStrokeLinejoin)->StrokeLineJoin);
  pen->SetLineCap(PaintStyle(cspStrokeLinecap)->StrokeLineCap);
  // Pens keep the offset, like the dashes, in widths.
  TMeasure offset = PaintStyle(cspStrokeDashoffset)->SVGExtras().StrokeDashOffset;
  pen->SetDashOffset(SVGFinite(offset.GetPx() / pen->Width()));
  const TSingleArray& pattern = PaintStyle(cspStrokeDasharray)->SVGExtras().StrokeDashArray;
  if (!pattern.empty()) {
    // A pattern with a negative, non-finite or no positive length draws solid.
    double sum = 0;
    bool usable = true;
    for (Single d : pattern) {
      if (!std::isfinite(d) || d < 0) usable = false;
      sum += d;
    }
    if (usable && sum > 0) {
      TSingleArray dashes = pattern;
      // An odd count repeats to an even one, as the pattern alternates.
      if (dashes.size() % 2) dashes.insert(dashes.end(), pattern.begin(), pattern.end());
      pen->SetDashes(dashes);
    }
  }
  return pen;
}

bool TSVGBaseElement::HasStroke() {
  TSVGElementStyle* s = SVGStyle();
  TSVGElementStyle* paint = PaintStyle(cspStroke);
  if (!s || !paint) return false;
  bool server;
  const Cardinal stroke = StrokePaint(paint, server);
  if (stroke == clSVGNone || stroke == 0) return false;
  const Cardinal color = ScaleAlpha(stroke, Factor01(s->Opacity()) * PaintStyle(cspStrokeOpacity)->StrokeOpacity());
  if ((color >> 24) == 0) return false;
  const Single w = SVGFinite(PaintStyle(cspStrokeWidth)->StrokeWidth().GetPx());
  return w != 0;
}

bool TSVGBaseElement::HasFill() {
  TSVGElementStyle* s = SVGStyle();
  if (!s) return false;
  if (!PaintStyle(cspFill)->SVGExtras().FillUrl.empty()) return true;
  return (GetFillColor(s->Opacity()) >> 24) > 0;
}

Cardinal TSVGBaseElement::StrokePaint(const TSVGElementStyle* Paint, bool& Server) {
  Server = false;
  const TSVGStyleExtras& x = Paint->SVGExtras();
  if (x.StrokeUrl.empty()) return Paint->Stroke;
  Server = NamesPaintServer(x.StrokeUrl);
  return Server ? Paint->Stroke : x.StrokeFallback;
}

bool TSVGBaseElement::NamesPaintServer(const String& Url) {
  TSVGElement* root = SVGRoot();
  if (!root || Url.size() < 2) return false;
  const TElement* e = FindSVGElementById(root, Url.substr(1));
  if (!e) return false;
  for (const char16_t* t : {u"lineargradient", u"radialgradient", u"pattern"})
    if (SameText(e->Tag(), t)) return true;
  return false;
}

TElement* FindSVGElementById(TElement* Root, const String& Id, const String& Tag) {
  if (!Root || Id.empty()) return nullptr;
  const THtNode* last = Root->Last();
  if (last == Root) return nullptr;
  for (THtNode* n = Root->NextNode(); n; n = n->NextNode()) {
    if (!n->Tag().empty() && (Tag.empty() || SameText(n->Tag(), Tag)) && n->GetAttribute(u"id") == Id &&
        n->Is<TElement>())
      return static_cast<TElement*>(n);
    if (n == last) break;
  }
  return nullptr;
}

THtBrush* TSVGBaseElement::CreatePaintServerBrush(const String& Url, Single Alpha, const TRectF& FillRect) {
  TSVGElement* root = SVGRoot();
  TSVGElementStyle* s = SVGStyle();
  if (!root || !s || Url.size() < 2) return nullptr;
  TElement* server = FindSVGElementById(root, Url.substr(1));
  if (!server) return nullptr;
  // An image pattern: the picture of the server's image (which may not be there yet).
  for (THtNode* c : server->Children())
    if (SameText(c->Tag(), u"image")) {
      auto brush = std::unique_ptr<THtBrush>(CanvasClassOf(Document())->BrushClass()->Create(0));
      brush->Kind = hbImage;
      if (c->Is<TSVGImageElement>()) brush->Image = static_cast<TSVGImageElement*>(c)->HI;
      return brush.release();
    }

  // The gradients the server names through href, in turn: each supplies the
  // attributes and stops that the ones before it leave out. A loop ends the chain.
  std::vector<TElement*> chain{server};
  while (chain.size() < 32) {
    const TElement* last = chain.back();
    const String ref = last->GetAttribute(u"xlink:href") + last->GetAttribute(u"href");
    if (ref.size() < 2) break;
    const String id = ref.substr(1);
    TElement* named = FindSVGElementById(root, id);
    if (!named && Document()) named = FindSVGElementById(Document(), id);
    if (!named || std::find(chain.begin(), chain.end(), named) != chain.end()) break;
    chain.push_back(named);
  }
  const auto attr = [&](const char16_t* Name) -> String {
    for (const TElement* e : chain)
      if (String v = e->GetAttribute(Name); !v.empty()) return v;
    return String();
  };

  const Single W = SVGFinite(Box().OuterRect.Right - Box().OuterRect.Left),
               H = SVGFinite(Box().OuterRect.Bottom - Box().OuterRect.Top);
  const Single L = SVGFinite(Box().OuterRect.Left), T = SVGFinite(Box().OuterRect.Top);
  const bool userSpace = attr(u"gradientunits") == u"userSpaceOnUse";
  // Gradient space to user space: the gradient's own transform, then for
  // bounding-box units the box.
  std::unique_ptr<THtCustomMatrix> matrix;
  if (const String gt = attr(u"gradienttransform"); !gt.empty()) matrix.reset(ParseTransformMatrix(gt));
  if (!userSpace) {
    if (!matrix) matrix = std::make_unique<THtCustomMatrix>();
    matrix->Matrix.Scale(W, H);
    matrix->Matrix.Translate(L, T);
    matrix->Matrix.UpdateFlags();
  }
  THtBrushClass brushes = CanvasClassOf(Document())->BrushClass();

  // A coordinate of the gradient: in bounding-box units a fraction (percentages
  // divided by 100), in user space a length whose percentages are of Base.
  auto coord = [&](const char16_t* Name, Single Base, Single Default, bool& Present) {
    const String v = attr(Name);
    Present = !v.empty();
    if (!Present) return userSpace ? Default * Base : Default;
    if (!userSpace) return GradientNumber(v);
    TMeasure m;
    m.Init(s);
    m.Parse(v);
    if (m.FMUnit == muPercent) return SVGFinite(m.FValue / 100 * Base);
    return SVGFinite(m.GetPx());
  };

  std::unique_ptr<THtBrush> brush;
  Single extent = 0;  // what a stop offset given as a length is a part of
  bool collapsed = false;  // a linear gradient of no length paints its last stop
  if (SameText(server->Tag(), u"radialgradient")) {
    bool has;
    const Single diag = Single(std::sqrt((double(W) * W + double(H) * H) / 2));
    const Single cx = coord(u"cx", W, 0.5f, has), cy = coord(u"cy", H, 0.5f, has);
    const Single r = coord(u"r", diag, 0.5f, has);
    Single fx = coord(u"fx", W, 0.5f, has);
    if (!has) fx = cx;
    Single fy = coord(u"fy", H, 0.5f, has);
    if (!has) fy = cy;
    brush.reset(brushes->CreateRadialGradient(0, 0, cx, cy, fx, fy, r, matrix.release()));
    extent = brush->Radius;
  } else {
    bool has;
    const Single x1 = coord(u"x1", W, 0, has), y1 = coord(u"y1", H, 0, has);
    const Single x2 = coord(u"x2", W, 1, has), y2 = coord(u"y2", H, 0, has);
    Single angle;
    if (y1 == y2)
      angle = x2 > x1 ? 90 : 270;
    else
      angle = Single(std::atan2(double(x2) - x1, double(y1) - y2) * 180 / M_PI);
    collapsed = x1 == x2 && y1 == y2;
    // The back ends run the line of a box at its own angle from corner to
    // corner: the box from (x1, y1) to (x2, y2) gives exactly that line.
    const TRectF line = collapsed ? TRectF{0, 0, 1, 0} : TRectF{x1, y1, x2, y2};
    extent = std::max(std::fabs(line.Right - line.Left), std::fabs(line.Bottom - line.Top));
    brush.reset(brushes->CreateGradient(line, 0, 0, collapsed ? 90 : angle, FillRect));
    brush->Matrix = matrix.release();
  }
  const String spread = attr(u"spreadmethod");
  brush->Spread = spread == u"reflect" ? gsReflect : spread == u"repeat" ? gsRepeat : gsPad;

  // The stops: those of the first gradient in the chain that has any.
  std::vector<TSVGBaseElement*> stops;
  for (const TElement* e : chain) {
    for (THtNode* c : e->Children())
      if (SameText(c->Tag(), u"stop") && c->Is<TSVGBaseElement>())
        stops.push_back(static_cast<TSVGBaseElement*>(c));
    if (!stops.empty()) break;
  }
  TSingleArray positions(stops.size(), 0);
  TCardinalArray colors(stops.size(), 0);
  for (size_t i = 0; i < stops.size(); ++i) {
    TSVGBaseElement* stop = stops[i];
    TSVGElementStyle* ss = stop->SVGStyle();
    if (!ss) continue;
    // A stop without a colour is black.
    const TSVGStyleExtras& sx = ss->SVGExtras();
    const Cardinal color = ss->Declared(cspStopColor) ? sx.StopColor : 0xFF000000u;
    colors[i] = ScaleAlpha(color, Factor01(sx.StopOpacity) * Alpha);
    // A stop without an offset sits at 0; a stop never comes before the one ahead.
    Single t = 0;
    if (!stop->GetAttribute(u"offset").empty()) {
      TMeasure off = sx.StopOffset;
      if (off.FMUnit == muPercent)
        t = off.FValue / 100;
      else if (off.FMUnit == muNone)
        t = off.FValue;
      else
        t = extent > 0 ? std::min(off.GetPx() / extent, 1.0f) : 1.0f;
    }
    positions[i] = std::max(Factor01(t), i > 0 ? positions[i - 1] : 0.0f);
  }
  if (collapsed && !colors.empty()) {
    colors.assign(colors.size(), colors.back());
  }
  brush->SetGradientColors(positions, colors);
  return brush.release();
}

THtCustomMatrix* TSVGBaseElement::ParseTransformMatrix(const String& Text) {
  TCSSTokens all, tokens;
  TCSSParser parser(Text, true);
  parser.Tokenize(all);
  for (TCSSToken& t : all)
    if (t.CType != ctSpace && t.CType != ctComment) tokens.push_back(std::move(t));
  TCSSTokenSequence ts;
  ts.Init(&tokens);
  TTransform t;
  t.Decode(ts);
  if (t.Items.empty()) return nullptr;
  auto m = std::make_unique<THtCustomMatrix>();
  ApplyTransformFunctions(m->Matrix, t, 0, 0);
  m->Matrix.UpdateFlags();
  if (!UsableMatrix(m->Matrix)) return nullptr;
  return m.release();
}

// ---- Clip paths -------------------------------------------------------------------------------

void TSVGBaseElement::ResolveClipPath() {
  TSVGElement* root = SVGRoot();
  if (!root || FClipPathId.empty() || ClipPathNode()) return;
  SetClipPathNode(FindSVGElementById(root, FClipPathId, u"clippath"));
}

bool TSVGBaseElement::BeginClip() {
  FClipApplied = false;
  if (!FClipPathId.empty() && !ClipPathNode() && SVGRoot()) ResolveClipPath();
  THtNode* clip = ClipPathNode();
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  if (!clip || !g) return false;
  g->SaveState();
  std::unique_ptr<THtPath> path(g->CanvasClass()->PathClass()->Create(true));
  for (THtNode* c : clip->Children())
    if (c->Is<TSVGBaseElement>()) static_cast<TSVGBaseElement*>(c)->AddToPath(path.get());
  path->EndPath();
  g->IntersectClip(path.get());
  FClipApplied = true;
  return true;
}

void TSVGBaseElement::EndClip() {
  if (!FClipApplied) return;
  FClipApplied = false;
  if (Document() && Document()->Surface) Document()->Surface->RestoreState();
}

// ---- Painting -------------------------------------------------------------------------------

void TSVGBaseElement::DrawChildren(TFlow* Flow, const THtDrawInfo& DI) {
  for (THtNode* c : Children()) {
    auto* e = dynamic_cast<TElement*>(c);
    if (!e || e->IsText()) continue;
    const TBaseElementStyle* cs = e->BaseStyle();
    if (cs && cs->fDisplay == dsNone) continue;
    e->Draw(Flow, DI);
  }
}

void TSVGBaseElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  const TElementStyle* s = GetStyle();
  if (s && DI.ZIndex == s->ZIndex) DrawInline(Flow, DI);
}

void TSVGBaseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  if (!g) return;
  const bool clipped = BeginClip();
  const bool dragged = Flags.Contains(efDrag);
  if (dragged) {
    g->SaveState();
    // The offset is in document pixels: in user units it shrinks by the scale
    // painting applies here, so the group follows the pointer pixel for pixel.
    const Single scale = g->CurrentScale();
    if (scale != 0 && std::isfinite(scale))
      g->TranslateTransform(SVGFinite(Document()->DragX / scale), SVGFinite(Document()->DragY / scale));
  }
  TSVGFinally undo{[&] {
    if (dragged) g->RestoreState();
    if (clipped) EndClip();
  }};
  DrawChildren(Flow, DI);
}
