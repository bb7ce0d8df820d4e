// The svg element: its attributes, its intrinsic size with the pixels per user
// unit, the painting of its children under the viewBox mapping, and the mapping
// of points back into user units.
#include <algorithm>
#include <cmath>

#include "core/rectutils.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

// Sizes the svg box, derives the pixels per user unit from its viewBox and converts points between
// the page and user space. CalcLayout refreshes the two ratios through CalcIntrinsicSize, and
// painting combines them with the viewBox origin and the centring offsets into one canvas matrix.
// UntransformPoint undoes those steps in reverse order for hit tests, so a change to one mapping
// needs the same change in the other. A nested svg leaves out the surface offsets, because it is
// placed in its parent's user units.
VM_IMPLEMENT_CLASS(TSVGElement)

namespace {

bool IsBlank(Char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f'; }

// One number of a viewBox at P: blanks and one comma are skipped before it; a
// missing or unreadable number reads as 0. Numbers keep within a billion.
double ReadViewBoxNumber(const String& S, size_t& P) {
  while (P < S.size() && IsBlank(S[P])) ++P;
  if (P < S.size() && S[P] == ',') ++P;
  while (P < S.size() && IsBlank(S[P])) ++P;
  const size_t start = P;
  if (P < S.size() && (S[P] == '+' || S[P] == '-')) ++P;
  while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P;
  if (P < S.size() && S[P] == '.') {
    ++P;
    while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P;
  }
  // The exponent is taken only when a digit follows: "10e2" reads as 1000, while "10em" reads as
  // 10 and leaves P at the letter.
  if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
    size_t q = P + 1;
    if (q < S.size() && (S[q] == '+' || S[q] == '-')) ++q;
    if (q < S.size() && S[q] >= '0' && S[q] <= '9') {
      P = q;
      while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P;
    }
  }
  Extended v = 0;
  // P does not move past a character that cannot begin a number, so the numbers after it read as 0
  // too: "0 0 abc 50" gives four zeros.
  if (P == start || !TryStrToFloat(StringView(S).substr(start, P - start), v) || !std::isfinite(v)) return 0;
  return std::clamp<double>(v, -1e9, 1e9);
}

bool Specified(const TMeasure& M) { return !M.GetAuto(); }

Integer WholePx(TMeasure M) {
  const double v = std::round(double(SVGPx(M)));
  return Integer(v);
}

// Cuts the fraction off where WholePx rounds: 99.6 becomes 99 here and 100 there. The clamp comes
// before the cast because converting a double that Integer cannot hold is undefined.
Integer TruncPx(double V) { return std::isfinite(V) ? Integer(std::clamp(std::trunc(V), -1e9, 1e9)) : 0; }

}  // namespace

TSVGElement::TSVGElement() { CreateStyle(); }

TSVGElement::~TSVGElement() = default;

THtNodeClass TSVGElement::GetElementClass(const String& ATag, THtNode* ARoot) {
  // Inside an svg an "a" tag, in either case, becomes the svg link class; other tags take the
  // base's choice.
  if (SameText(ATag, u"a")) return NodeClassOf<TSVGAElement>();
  return TElement::GetElementClass(ATag, ARoot);
}

TBaseElementStyleClass TSVGElement::ElementStyleClass() { return &TSVGElementStyle::ClassInfo(); }

// A nested svg is placed by its parent's matrix, so a surface offset of its own would count the
// position twice.
Single TSVGElement::GetSurfaceLeft() { return FNested ? 0 : TElement::GetSurfaceLeft(); }

Single TSVGElement::GetSurfaceTop() { return FNested ? 0 : TElement::GetSurfaceTop(); }

void TSVGElement::ParseAttribute(const String& Param, const String& Value) {
  if (ApplySVGPresentationAttribute(*this, Param, Value)) {
  } else if (Param == u"offset") {
    if (auto* s = dynamic_cast<TSVGElementStyle*>(BaseStyle())) s->WritableSVGExtras().StopOffset.Parse(Value);
  } else if (Param == u"preserveaspectratio") {
    // Only the ending is looked at, so "xMidYMid slice" selects slice and whatever is neither that
    // nor "none" means meet. Alignment words have no effect, since CentringOffsets centres in each
    // case. The length test keeps size() - 5 from wrapping around on short values.
    if (Value == u"none")
      PreserveAspect = paNone;
    else if (Value.size() >= 5 && Value.compare(Value.size() - 5, 5, u"slice") == 0)
      PreserveAspect = paSlice;
    else
      PreserveAspect = paMeet;
  } else if (Param == u"viewbox") {
    FHasViewBox = true;
    size_t p = 0;
    const double x = ReadViewBoxNumber(Value, p), y = ReadViewBoxNumber(Value, p);
    const double w = ReadViewBoxNumber(Value, p), h = ReadViewBoxNumber(Value, p);
    // Stored as edges, not as a size: "10 20 100 50" becomes left 10, top 20, right 110, bottom
    // 70.
    ViewBox = {Single(x), Single(y), Single(x + w), Single(y + h)};
  } else if (Param == u"x") {
    AddVirtualCSS2(u"left", Value);
  } else if (Param == u"y") {
    AddVirtualCSS2(u"top", Value);
  }
  // The base sees each attribute, including those already handled above.
  TElement::ParseAttribute(Param, Value);
}

// ---- Size --------------------------------------------------------------------------------

bool TSVGElement::CalcIntrinsicSize(Integer& W, Integer& H, bool& KeepAspect) {
  // Besides the size, this sets FNested and the two ratios, which painting and hit tests read
  // later; it must have run before either.
  KeepAspect = true;
  // Inside SVG content, the root's own children included.
  if (Parent()) FNested = Parent()->Is<TSVGBaseElement>() || Parent()->Is<TSVGElement>();
  TBaseElementStyle* s = BaseStyle();
  // A missing, non-finite or non-positive zoom counts as 1. GetIntrinsicSize divides by the same
  // expression, so the two must stay alike.
  const Single zoom = s && std::isfinite(s->Zoom) && s->Zoom > 0 ? s->Zoom : 1;
  TMeasure width, height;
  if (s) {
    width = s->Width();
    height = s->Height();
  } else {
    width.Init(nullptr);
    height.Init(nullptr);
  }
  const bool hasW = Specified(width), hasH = Specified(height);
  if (!FHasViewBox) {
    VXRatio = VYRatio = zoom;
    // The default size is in user units, which the zoom scales like lengths.
    W = hasW ? WholePx(width) : Integer(std::lround(300.0 * zoom));
    H = hasH ? WholePx(height) : Integer(std::lround(150.0 * zoom));
  } else {
    const double vbW = double(ViewBox.Right) - ViewBox.Left, vbH = double(ViewBox.Bottom) - ViewBox.Top;
    // The lengths' pixels carry the zoom already.
    const double wPx = hasW ? SVGPx(width) : 0, hPx = hasH ? SVGPx(height) : 0;
    // A width of 200 pixels over a viewBox 100 wide gives 2. A side that is not positive gives 1
    // instead of a division by zero, and a length the style leaves out gives 0 until the cases
    // below replace it.
    VXRatio = vbW > 0 ? wPx / vbW : 1;
    VYRatio = vbH > 0 ? hPx / vbH : 1;
    // One given length sets the scale for both axes. With height 100 and a viewBox of 200 by 50,
    // the vertical ratio 2 is taken over and the width becomes 400.
    if (!hasW && hasH) {
      VXRatio = VYRatio;
      W = TruncPx(vbW * VXRatio);
      H = WholePx(height);
    } else if (!hasH && hasW) {
      VYRatio = VXRatio;
      H = TruncPx(vbH * VYRatio);
      W = WholePx(width);
    } else if (!hasW && !hasH) {
      const TDisplayStyle d = s ? s->fDisplay : dsInline;
      // With no lengths at all, an inline svg fills its container's width less its own margins,
      // borders, padding and scroll bar. With 600 pixels left, a viewBox of 300 by 150 gives
      // height 300 and ratio 2.
      if (d == dsInline || d == dsInlineBlock) {
        const TStyledHTMLNode* c = Container();
        const double avail = (c ? double(c->Box().InnerWidth) : 0) - Box().MarginLeft() - Box().MarginRight() -
                             Box().BorderLeft() - Box().BorderRight() - PaddingLeft() - PaddingRight() -
                             VScrollBarWidth();
        W = Integer(std::clamp(std::round(avail), -1e9, 1e9));
        // A viewBox without width has no aspect to follow, and both formulas below divide by it.
        if (vbW == 0) {
          H = 0;
        } else {
          H = Integer(std::clamp(std::round(double(W) * vbH / vbW), -1e9, 1e9));
          VXRatio = VYRatio = double(W) / vbW;
        }
      } else {
        // Other display types take the viewBox's own size, one pixel per unit.
        W = TruncPx(vbW);
        H = TruncPx(vbH);
        VXRatio = VYRatio = 1;
      }
    } else {
      W = WholePx(width);
      H = WholePx(height);
    }
    // A box of 200 by 100 over a viewBox of 100 by 100 has ratios 2 and 1: meet uses 1 for both
    // axes so that all of it fits, slice uses 2 so that the box is covered, and none keeps the two
    // apart and stretches the drawing.
    if (PreserveAspect == paMeet)
      VXRatio = VYRatio = std::min(VXRatio, VYRatio);
    else if (PreserveAspect == paSlice)
      VXRatio = VYRatio = std::max(VXRatio, VYRatio);
  }
  if (SelfFlow()) {
    // These limits are only ever lowered here, never raised to the svg's width.
    SelfFlow()->MinWidth = std::min(SelfFlow()->MinWidth, Single(W));
    SelfFlow()->MaxContentWidth = std::min(SelfFlow()->MaxContentWidth, Single(W));
  }
  return true;
}

bool TSVGElement::GetIntrinsicSize(Single& Width, Single& Height) {
  Integer w = 0, h = 0;
  bool keep = true;
  CalcIntrinsicSize(w, h, keep);
  // The layout zooms an intrinsic size as it does a picture's natural one, while
  // ours is in zoomed pixels already.
  const TBaseElementStyle* s = BaseStyle();
  const Single zoom = s && std::isfinite(s->Zoom) && s->Zoom > 0 ? s->Zoom : 1;
  // At zoom 2 the default width is 600 zoomed pixels and is reported as 300.
  Width = Single(w) / zoom;
  Height = Single(h) / zoom;
  return true;
}

// Does nothing: the flow's width limits are set in CalcIntrinsicSize instead.
void TSVGElement::UpdateWidths() {}

void TSVGElement::CalcChildBoxes(TFlow* AFlow) {
  for (THtNode* c : Children()) {
    auto* e = dynamic_cast<TElement*>(c);
    // Text and children with display none get no boxes; DrawInnerElements skips the same ones.
    if (!e || e->IsText()) continue;
    const TBaseElementStyle* cs = e->BaseStyle();
    if (cs && cs->fDisplay == dsNone) continue;
    e->CalcBoxes(AFlow);
  }
}

// The viewBox ratios follow the size of every layout, also when the box's size
// came from the style without asking for the intrinsic one.
bool TSVGElement::CalcLayout() {
  Integer w = 0, h = 0;
  bool keep = true;
  // Called for the ratios and FNested it sets; the size it returns is not used here.
  CalcIntrinsicSize(w, h, keep);
  const bool result = TElement::CalcLayout();
  // The children stand out of flow: the height is the intrinsic one at the used
  // width's scale, unless the style gives one.
  Single iw = 0, ih = 0;
  GetIntrinsicSize(iw, ih);
  // An intrinsic 300 by 150 laid out 600 wide gets a content height of 300. Without an intrinsic
  // width there is no scale, and the height is taken as it is.
  const Single content = iw > 0 ? SVGFinite(ih * Box().InnerWidth / iw) : SVGFinite(ih);
  WritableBox().ContentHeight = std::max<Single>(0, content);
  ResolveHeight(Box().ContentHeight);
  // Has to follow ResolveHeight, as the flow's content rectangle below is taken from the outer
  // rectangle settled here.
  CalcRects();
  if (SelfFlow())
    SelfFlow()->ContentRect = {0, 0, Box().OuterRect.Right - Box().OuterRect.Left,
                             Box().OuterRect.Bottom - Box().OuterRect.Top};
  return result;
}

void TSVGElement::ApplyUserSize() {
  // A size set by the user is written back as attributes before the base applies it; zero or less
  // leaves the attribute alone.
  if (const Integer w = GetUserWidth(); w > 0) SetAttr(u"width", IntToStr(w));
  if (const Integer h = GetUserHeight(); h > 0) SetAttr(u"height", IntToStr(h));
  TElement::ApplyUserSize();
}

// ---- Painting ------------------------------------------------------------------------------

void TSVGElement::CentringOffsets(Single& OffX, Single& OffY) const {
  // Half the space left over on each axis: an inner width of 200 over 100 units at ratio 1 gives
  // 50. Where slice makes the drawing larger than the box the result is negative and dropped, so
  // the drawing starts at the left or top edge.
  OffX = OffY = 0;
  if (!FHasViewBox) return;
  const double vbW = double(ViewBox.Right) - ViewBox.Left, vbH = double(ViewBox.Bottom) - ViewBox.Top;
  const double ox = (double(Box().InnerWidth) - vbW * VXRatio) / 2,
               oy = (double(Box().InnerHeight) - vbH * VYRatio) / 2;
  if (ox > 0 && std::isfinite(ox)) OffX = Single(ox);
  if (oy > 0 && std::isfinite(oy)) OffY = Single(oy);
}

bool TSVGElement::BoxInView(Single X, Single Y) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  // Without a canvas there is nothing to test against, so the box counts as visible.
  if (!g) return true;
  TRectF r{Box().OuterRect.Left + X, Box().OuterRect.Top + Y, Box().OuterRect.Right + X, Box().OuterRect.Bottom + Y};
  if (const THtMatrixData* cm = g->CurrentMatrix(); cm && cm->Flags != mfIdentity) r = cm->TransformRect(r);
  // The root matrix is applied separately only when the current matrix does not contain it yet;
  // otherwise it would count twice.
  if (g->RootMatrix.Flags != mfIdentity && !g->RootInCurrentMatrix()) r = g->RootMatrix.TransformRect(r);
  const TRect& clip = g->ClipRect();
  const double l = std::round(r.Left), t = std::round(r.Top), rt = std::round(r.Right), b = std::round(r.Bottom);
  // Boxes that merely touch the clip's edge after rounding are out of view.
  return l < clip.Right && rt > clip.Left && t < clip.Bottom && b > clip.Top;
}

void TSVGElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  THtDrawInfo d = DI;
  // The shifted copy serves the view test only; the base gets the original DI.
  UpdateDrawInfo(d);
  const bool paged = Document() && Document()->Paged;
  // Paged output and nested svgs are not culled. A nested one gets its left and top only in
  // DrawInnerElements, after this test.
  if (!paged && !FNested && !BoxInView(d.CX, d.CY)) return;
  TElement::Draw(Flow, DI);
}

void TSVGElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  TBaseElementStyle* s = BaseStyle();
  if (!g || !s) return;
  if (FNested) {
    // Left and top move a nested svg while its size stays. CalcRects must follow, because the
    // inner rectangle read further down places the children.
    const TMeasure left = s->Left(), top = s->Top();
    const Single w = Box().OuterRect.Right - Box().OuterRect.Left, h = Box().OuterRect.Bottom - Box().OuterRect.Top;
    if (Specified(left)) {
      WritableBox().OuterRect.Left = SVGPx(left);
      WritableBox().OuterRect.Right = WritableBox().OuterRect.Left + w;
    }
    if (Specified(top)) {
      WritableBox().OuterRect.Top = SVGPx(top);
      WritableBox().OuterRect.Bottom = WritableBox().OuterRect.Top + h;
    }
    CalcRects();
  }
  // Uses are counted per outermost svg.
  static Integer depth = 0;
  if (depth == 0) TSVGUseElement::ResetBudget();
  ++depth;
  // Runs on each way out, early returns included. A missed decrement would leave the depth above
  // zero, and the budget would never be reset again.
  TSVGFinally leave{[] { --depth; }};
  THtCustomMatrix m;
  Single offX, offY;
  CentringOffsets(offX, offY);
  // The order matters: the viewBox origin goes to zero, then the scale applies, then the result
  // moves to the inner box. With origin 10, ratio 2 and inner left 30, x = 15 lands at (15 - 10) *
  // 2 + 30 = 40.
  if (FHasViewBox) m.Translate(-ViewBox.Left, -ViewBox.Top);
  if (VXRatio != 1 || VYRatio != 1) m.Scale(Single(VXRatio), Single(VYRatio));
  const TRectF inner = InnerRect();
  m.Translate(DI.CX + inner.Left + offX, DI.CY + inner.Top + offY);
  m.Matrix.UpdateFlags();
  // A viewBox that maps onto nothing (or onto no finite surface) shows nothing.
  if (!UsableMatrix(m.Matrix)) return;
  const bool apply = !m.IsIdentity();
  if (apply) {
    g->SaveState();
    g->MatrixTransform(&m, true);
    if (!MJoint()) InheritJointMatrix();
    // The joint matrix takes the same mapping as the canvas, so that the two stay in step.
    MJoint()->Multiply(m);
  }
  // State is restored only if it was saved; an identity mapping saves none.
  TSVGFinally restore{[&] {
    if (apply) g->RestoreState();
  }};

  THtDrawInfo d = DI;
  ContentToContainer(d.CX, d.CY, d.ACX, d.ACY);
  if (TElement* before = BeforeBox(); before && before->BaseStyle()) {
    // The before box belongs to the higher of its own and the svg's layer: with 0 and 2 it is
    // painted in pass 2 only.
    const Integer z = std::max(before->BaseStyle()->ZIndex, s->ZIndex);
    if (z == DI.ZIndex) {
      EnsureSelfFlow();
      before->Draw(SelfFlow(), d);
    }
  }
  if (!HasChildList()) return;
  EnsureSelfFlow();
  static const std::vector<Integer> kOnlyZero{0};
  const std::vector<Integer>& layers = ZIndexList().empty() ? kOnlyZero : ZIndexList();
  // The children are gone through once per layer, and the shapes use InLayer to paint only in
  // their own. An empty layer list still gives one pass, at layer 0.
  for (const Integer z : layers) {
    d.ZIndex = z;
    for (THtNode* c : Children()) {
      auto* e = dynamic_cast<TElement*>(c);
      if (!e || e->IsText()) continue;
      const TBaseElementStyle* cs = e->BaseStyle();
      if (cs && cs->fDisplay == dsNone) continue;
      e->Draw(SelfFlow(), d);
    }
  }
}

// ---- Points ----------------------------------------------------------------------------------

void TSVGElement::ContentToContainer(Single& X, Single& Y, Single& AX, Single& AY) {
  TElement::ContentToContainer(X, Y, AX, AY);
  // The matrix already holds the svg's position, so children start from a zero offset in user
  // units.
  X = Y = AX = AY = 0;
}

void TSVGElement::UntransformPoint(TPointF& P) {
  InverseTransformPoint(P);
  // For the test of the svg's own box only its transform is undone, since that box is not in user
  // units.
  if (FBoxPoint) return;
  if (FPointMatrix)
    FPointMatrix->Reset();
  else
    FPointMatrix = std::make_unique<THtCustomMatrix>();
  // A nested svg stands in its parent's user units, where it paints.
  const TRectF inner = InnerRect();
  P.X -= (FNested ? 0 : GetRealLeft()) + inner.Left;
  P.Y -= (FNested ? 0 : GetRealTop()) + inner.Top;
  Single offX, offY;
  CentringOffsets(offX, offY);
  P.X -= offX;
  P.Y -= offY;
  // A ratio of 0 cannot be inverted, so the point then stays unscaled. Otherwise this reverses the
  // painting example: x = 40 gives (40 - 30) / 2 + 10 = 15.
  if ((VXRatio != 1 || VYRatio != 1) && VXRatio != 0 && VYRatio != 0 && std::isfinite(VXRatio) &&
      std::isfinite(VYRatio)) {
    FPointMatrix->Scale(Single(1 / VXRatio), Single(1 / VYRatio));
    const TPointF q = FPointMatrix->TransformPoint(P);
    if (std::isfinite(q.X) && std::isfinite(q.Y)) P = q;
  }
  if (FHasViewBox) {
    P.X += ViewBox.Left;
    P.Y += ViewBox.Top;
  }
}

bool TSVGElement::HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) {
  bool hit = false;
  if (!FNested) {
    // While this is set, UntransformPoint stops before the viewBox mapping. It is cleared on
    // leaving the block, because the children's test below needs the full mapping.
    FBoxPoint = true;
    TSVGFinally done{[&] { FBoxPoint = false; }};
    // The base is asked about the box alone; the children are tested below with a point in user
    // units.
    hit = TElement::HitTestLineBlocks(X, Y, AX, AY, true, Outside);
  }
  if (hit || SelfOnly || !HasChildList()) return hit;
  TPointF p{X, Y};
  UntransformPoint(p);
  // Within a layer later children paint over earlier ones, so going backwards meets the upper one
  // first.
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (auto* e = dynamic_cast<TElement*>(GetNode(i)); e && !e->IsText() && e->HitTest(p.X, p.Y, false, Outside))
      return true;
  return false;
}
