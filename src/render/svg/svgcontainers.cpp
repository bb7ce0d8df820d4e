// SVG groups, anchors, definitions, clip paths and use references, and the
// start-up step that makes the SVG properties and tags known.
#include <algorithm>
#include <vector>

#include "core/attributes.h"
#include "css/cssproperties.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "rtl/sysutils.h"

// Paints and hit-tests SVG groups and uses, and finds the element a use names. A group brackets
// its painting with its own transform and passes hits on to its children; a use does the same for
// a single target found by id, shifted by its left and top. Painting and hit-testing through uses
// share one chain of active pairs of use and target, which must be popped on every way out, while
// a separate counter limits painting alone. The start-up function at the end ties tag names to
// element classes.
VM_IMPLEMENT_CLASS(TSVGGElement)
VM_IMPLEMENT_CLASS(TSVGAElement)
VM_IMPLEMENT_CLASS(TSVGDefsElement)
VM_IMPLEMENT_CLASS(TSVGClipPathElement)
VM_IMPLEMENT_CLASS(TSVGUseElement)

namespace {

// The uses painting (or hit-testing) their targets, innermost last: a target
// met again is a cycle. All painting runs on the main thread.
std::vector<TSVGUseElement::TActive>& UseChain() {
  static std::vector<TSVGUseElement::TActive> chain;
  return chain;
}

bool InChain(const TElement* Target) {
  // Only targets are compared, not uses: two sibling uses of one target both paint, since the
  // first has left the chain by then, but a target nested inside itself is refused.
  const std::vector<TSVGUseElement::TActive>& chain = UseChain();
  return std::any_of(chain.begin(), chain.end(), [&](const TSVGUseElement::TActive& A) { return A.Target == Target; });
}

// Targets painted through uses since the outermost svg began to paint:
// references that multiply (a group of ten uses of a group of ten uses ...)
// stop here instead of painting for ever.
constexpr Integer kUseBudget = 100000;
Integer gUsesPainted = 0;

}  // namespace

// ---- Group ------------------------------------------------------------------------------------

void TSVGGElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TBaseElementStyle* s = BaseStyle();
  if (!s || !Document()) return;
  THtDrawInfo d = DI;
  UpdateDrawInfo(d);
  // Set before the visibility check, so a hidden group counts as drawn too.
  Flags.Include(efDrawn);
  const bool paged = Document()->Paged;
  if (s->Visibility != cvHidden && (s->fPosition != epRunning || paged)) {
    const bool transformed = s->HasTransform();
    if (transformed && !BeginTransform(d.CX, d.CY)) return;
    // Made only after BeginTransform succeeded, so EndTransform never runs without its
    // counterpart.
    TSVGFinally end{[&] {
      if (transformed) EndTransform();
    }};
    // -1 stands for no page yet; the first page that paints the group stays its start page.
    if (paged && StartPage() == -1) SetStartPage(Document()->Page);
    DrawInline(Flow, d);
  } else if (SelfFlow()) {
    SelfFlow()->FirstNonPrintedBlock = SelfFlow()->LastBlocktoPrint;
  }
}

void TSVGGElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  const TBaseElementStyle* s = BaseStyle();
  if (s && s->Visibility == cvHidden) return;
  TSVGBaseElement::DrawInnerElements(Flow, DI);
}

bool TSVGGElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool Outside) {
  if (Outside || !HasChildList()) return false;
  // The group's own transform moves its children; each child undoes its own.
  TPointF p{X, Y};
  InverseTransformPoint(p);
  std::vector<TElement*> children;
  for (THtNode* c : Children())
    if (auto* e = dynamic_cast<TElement*>(c); e && !e->IsText()) children.push_back(e);
  // Later children lie on top in SVG, so the last is asked first and the first hit ends the
  // search.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->HitTest(p.X, p.Y, false, false)) return true;
  return false;
}

// ---- Use --------------------------------------------------------------------------------------

TSVGBaseElement* TSVGUseElement::Target() {
  const THtAttributes* a = Attributes();
  if (!a) return nullptr;
  String ref;
  for (Integer i = 0; i < a->Count; ++i) {
    const String& name = a->GetName(i);
    // Any prefix before the colon will do, as in xlink:href. The size check keeps the start of the
    // comparison from falling below zero.
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, u":href") == 0) {
      const String& v = a->GetValue(i);
      // Drops the leading character: "#a" gives "a". The first matching attribute decides, even
      // when its value is empty.
      ref = v.size() > 1 ? v.substr(1) : String();
      break;
    }
  }
  TSVGElement* root = SVGRoot();
  TElement* t = root ? FindSVGElementById(root, ref) : nullptr;
  // A use inside the element it names is refused here; cycles through several uses are left to the
  // chain.
  if (!t || !t->Is<TSVGBaseElement>() || HasAsParent(t)) return nullptr;
  return static_cast<TSVGBaseElement*>(t);
}

void TSVGUseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  TBaseElementStyle* s = BaseStyle();
  TSVGBaseElement* target = g && s ? Target() : nullptr;
  if (!target) return;
  if (InChain(target)) return;
  std::vector<TActive>& chain = UseChain();
  // The 100000th target still paints and the next does not. Cycles return earlier and cost
  // nothing.
  if (++gUsesPainted > kUseBudget) return;
  const TMeasure left = s->Left(), top = s->Top();
  const bool shifted = !left.GetAuto() || !top.GetAuto();
  if (shifted) {
    const Single dx = left.GetAuto() ? 0 : SVGPx(left), dy = top.GetAuto() ? 0 : SVGPx(top);
    g->SaveState();
    g->TranslateTransform(dx, dy);
    // Multiply below needs a matrix on this element. The undo step leaves the joint matrix alone,
    // because UserToClient reads the shift from it after painting.
    if (!MJoint()) InheritJointMatrix();
    // The shift is in user units: it goes before what maps them to the surface.
    THtCustomMatrix shift;
    shift.Translate(dx, dy);
    MJoint()->Multiply(shift);
  }
  chain.push_back({this, target});
  // Runs also when painting raises. An entry left on the chain would make InChain refuse that
  // target from then on.
  TSVGFinally undo{[&] {
    chain.pop_back();
    if (shifted) g->RestoreState();
  }};
  target->Draw(Flow, DI);
}

bool TSVGUseElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool Outside) {
  TBaseElementStyle* s = BaseStyle();
  if (Outside || !s || s->Visibility == cvHidden || !Flags.Contains(efDrawn)) return false;
  TSVGBaseElement* target = Target();
  if (!target) return false;
  if (InChain(target)) return false;
  TPointF p{X, Y};
  // Undoes painting's steps from the outside in, transform first and then the shift: with a
  // transform moving by 5 and a left of 10, X 25 becomes 20, then 10.
  InverseTransformPoint(p);
  const TMeasure left = s->Left(), top = s->Top();
  if (!left.GetAuto()) p.X -= SVGPx(left);
  if (!top.GetAuto()) p.Y -= SVGPx(top);
  std::vector<TActive>& chain = UseChain();
  chain.push_back({this, target});
  TSVGFinally undo{[&] { chain.pop_back(); }};
  return target->HitTest(p.X, p.Y, false, false);
}

// Without this call the count carries over from one svg to the next, and once past the limit no
// use paints its target.
void TSVGUseElement::ResetBudget() { gUsesPainted = 0; }

// A reference to the live chain: its entries change as uses begin and end, so copy what must
// outlast the call.
const std::vector<TSVGUseElement::TActive>& TSVGUseElement::ActiveUses() { return UseChain(); }

// ---- Start-up ---------------------------------------------------------------------------------

void InitializeSVG() {
  // A record found under another Prop counts as missing too. Once the property is known, a
  // repeated call skips this step and only registers the tags again.
  if (TCSSPropRec* r = LookupPropRec(u"stroke-dasharray"); !r || r->Prop != cspStrokeDasharray)
    RegisterSVGProperties();
  TElementClasses& reg = ElementClassRegistry();
  reg.RegisterElementClass(u"svg", NodeClassOf<TSVGElement>());
  reg.RegisterElementClass(u"g", NodeClassOf<TSVGGElement>());
  reg.RegisterElementClass(u"rect", NodeClassOf<TSVGRectElement>());
  reg.RegisterElementClass(u"line", NodeClassOf<TSVGLineElement>());
  reg.RegisterElementClass(u"path", NodeClassOf<TSVGPathElement>());
  reg.RegisterElementClass(u"polygon", NodeClassOf<TSVGPolyLineElement>());
  reg.RegisterElementClass(u"polyline", NodeClassOf<TSVGPolyLineElement>());
  reg.RegisterElementClass(u"ellipse", NodeClassOf<TSVGEllipseElement>());
  reg.RegisterElementClass(u"circle", NodeClassOf<TSVGCircleElement>());
  reg.RegisterElementClass(u"text", NodeClassOf<TSVGTextElement>());
  reg.RegisterElementClass(u"tspan", NodeClassOf<TSVGTextElement>());
  reg.RegisterElementClass(u"image", NodeClassOf<TSVGImageElement>());
  reg.RegisterElementClass(u"radialelement", NodeClassOf<TSVGBaseElement>());
  reg.RegisterElementClass(u"stop", NodeClassOf<TSVGBaseElement>());
  reg.RegisterElementClass(u"use", NodeClassOf<TSVGUseElement>());
  reg.RegisterElementClass(u"foreignobject", NodeClassOf<TSVGForeignObject>());
  // Gradients share the class of defs, whose Draw is empty and which has no bounds, so they show
  // nothing where they stand.
  reg.RegisterElementClass(u"radialgradient", NodeClassOf<TSVGDefsElement>());
  reg.RegisterElementClass(u"lineargradient", NodeClassOf<TSVGDefsElement>());
  reg.RegisterElementClass(u"defs", NodeClassOf<TSVGDefsElement>());
  reg.RegisterElementClass(u"clippath", NodeClassOf<TSVGClipPathElement>());
  reg.RegisterElementClass(u"symbol", NodeClassOf<TSVGBaseElement>());
}
