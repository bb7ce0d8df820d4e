// Box geometry of a styled node, the edges resolved to pixels, the size
// classification and the flow and containment tests layout asks.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "css/elementstyle.h"
#include "css/floatmap.h"
#include "css/numconv.h"
#include "css/stylednode.h"

namespace {

// Returned by MaxWidth and MaxHeight where no maximum applies, so callers can compare against it
// like any other limit.
constexpr Integer kUnlimited = 1073741824;  // 2^30

bool Has(const TBaseElementStyle* S, TCSSGeneralProperty P) { return S && S->GeneralProps.Contains(P); }
// Splits the work between two passes: CalcEdges resolves the groups for which this is false,
// CalcRelativeEdges those for which it is true.
bool HasRelative(const TBaseElementStyle* S, TCSSGeneralProperty P) { return S && S->RelativeProps.Contains(P); }

// epRelative is left out because a relatively positioned box keeps its place in the flow.
bool Positioned(TElementPosition P) { return P == epAbsolute || P == epFixed || P == epRunning; }

bool Floated(const TBaseElementStyle* S) { return S && S->Float() != fNone; }

bool IsPercent(const TMeasure& M) { return M.FMUnit == muPercent; }

// Single-precision equality with the default tolerance of the run time.
bool SameValue(Single A, Single B) {
  // The tolerance is a ten-thousandth of the smaller magnitude, but at least 0.0001. So 1000 and
  // 1000.05 are equal (tolerance 0.1), while 1 and 1.001 are not.
  const double eps = std::max(std::min(std::fabs(double(A)), std::fabs(double(B))) * 1e-4, 1e-4);
  return std::fabs(double(A) - double(B)) <= eps;
}

}  // namespace

// ---- Rectangles and deltas ---------------------------------------------------------

TRectF TStyledHTMLNode::BorderRect() const {
  // A negative margin makes this rectangle larger than OuterRect.
  const TNodeBox& b = Box();
  const TBoxMargins m = b.Margins();
  return {b.OuterRect.Left + m.Left, b.OuterRect.Top + m.Top, b.OuterRect.Right - m.Right,
          b.OuterRect.Bottom - m.Bottom};
}

TRectF TStyledHTMLNode::PaddingRect() const {
  const TRectF r = BorderRect();
  const TBoxBorders w = Box().Borders();
  return {r.Left + w.Left, r.Top + w.Top, r.Right - w.Right, r.Bottom - w.Bottom};
}

// Scroll bars come off the right and bottom, whatever the text direction. With OuterRect 0..200,
// margins 10, borders 2, paddings 8 and a vertical bar of 16, the content runs from 20 to 164.
// Nothing is clamped, so edges larger than the box give an inverted rectangle, unlike the
// InnerWidth that CalcRects stores.
TRectF TStyledHTMLNode::InnerRect() {
  const TNodeBox& b = Box();
  const TBoxMargins m = b.Margins();
  const TBoxBorders w = b.Borders();
  return {b.OuterRect.Left + m.Left + w.Left + PaddingLeft(), b.OuterRect.Top + m.Top + w.Top + b.PaddingTop,
          b.OuterRect.Right - Single(VScrollBarWidth()) - m.Right - PaddingRight() - w.Right,
          b.OuterRect.Bottom - Single(HScrollBarHeight()) - m.Bottom - w.Bottom - b.PaddingBottom};
}

// Opposite edges move together, so the size stays the same and InnerWidth and InnerHeight need no
// new calculation.
void TStyledHTMLNode::OffsetRects(Single dx, Single dy) {
  WritableBox().OuterRect.Left += dx;
  WritableBox().OuterRect.Right += dx;
  WritableBox().OuterRect.Top += dy;
  WritableBox().OuterRect.Bottom += dy;
}

Single TStyledHTMLNode::InnerDeltaX() {
  if (Flags.Contains(efText)) return 0;
  // The scroll bar counts even when the style has no padding, because it takes its room from the
  // content box as padding does.
  Single r = Single(VScrollBarWidth());
  if (Has(BaseStyle(), cgPadding)) r += PaddingLeft() + PaddingRight();
  return r;
}

Single TStyledHTMLNode::InnerDeltaY() {
  if (Flags.Contains(efText)) return 0;
  Single r = Single(HScrollBarHeight());
  if (Has(BaseStyle(), cgPadding)) r += Box().PaddingTop + Box().PaddingBottom;
  return r;
}

Single TStyledHTMLNode::OuterDeltaX() {
  if (Flags.Contains(efText)) return 0;
  Single r = 0;
  if (Has(BaseStyle(), cgMargin)) r += Box().MarginRight() + Box().MarginLeft();
  if (Has(BaseStyle(), cgBorder)) r += Box().BorderRight() + Box().BorderLeft();
  return r;
}

Single TStyledHTMLNode::OuterDeltaY() {
  // Vertical margins and borders of an inline box do not add to the height of its line, so they
  // count as 0. OuterDeltaX has no such exception, as the horizontal ones do take room in the
  // line.
  if (Flags.Contains(efText) || (BaseStyle() && BaseStyle()->fDisplay == dsInline)) return 0;
  Single r = 0;
  if (Has(BaseStyle(), cgMargin)) r += Box().MarginTop() + Box().MarginBottom();
  if (Has(BaseStyle(), cgBorder)) r += Box().BorderTop() + Box().BorderBottom();
  return r;
}

// The step from the outer left edge to the content edge, the same distance InnerRect adds.
// TBlockFloats::InheritFloats uses it to shift the container's bands into this box.
Single TStyledHTMLNode::LeftDelta() const {
  const TNodeBox& b = Box();
  return PaddingLeft() + b.MarginLeft() + b.BorderLeft();
}

// Mirrors LeftDelta but adds the vertical scroll bar, which lies between the right border and the
// content.
Single TStyledHTMLNode::RightDelta() {
  const TNodeBox& b = Box();
  return PaddingRight() + b.MarginRight() + b.BorderRight() + Single(VScrollBarWidth());
}

Single TStyledHTMLNode::BottomDelta() {
  const TNodeBox& b = Box();
  return b.PaddingBottom + b.MarginBottom() + b.BorderBottom() + Single(HScrollBarHeight());
}

void TStyledHTMLNode::RTLInc(Integer& X, Integer Value) const {
  // Moves along the line direction: from 100 by 30 gives 130, or 70 in right-to-left text. The sum
  // is made in 64 bits and then clamped, so large values stop at the limit instead of overflowing.
  const Int64 v = BaseStyle() && BaseStyle()->CalculatedDirection == cdRTL ? Int64(X) - Value : Int64(X) + Value;
  X = Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX));
}

// Offset and edge are added in double and rounded once; rounding each part first could be a pixel
// off.
Integer TStyledHTMLNode::GetPageX() { return RoundToInt(double(GetRealLeft()) + InnerRect().Left); }
Integer TStyledHTMLNode::GetPageY() { return RoundToInt(double(GetRealTop()) + InnerRect().Top); }

TRectF TStyledHTMLNode::Rects(Integer) { return BorderRect(); }

// ---- Flow and containment -----------------------------------------------------------

bool TStyledHTMLNode::OutofFlow() const {
  // A node without a style counts as in the flow here and in InFlow, so the two stay exact
  // opposites.
  if (!BaseStyle()) return false;
  return Positioned(BaseStyle()->fPosition) || Floated(BaseStyle());
}

bool TStyledHTMLNode::InFlow() const {
  if (!BaseStyle()) return true;
  return !Positioned(BaseStyle()->fPosition) && !Floated(BaseStyle());
}

bool TStyledHTMLNode::IsBlock() {
  if (IsText() || !BaseStyle()) return false;
  // Table cells and the inline kinds of block, table and flex box answer false, even though they
  // can hold blocks inside.
  switch (BaseStyle()->fDisplay) {
    case dsBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsListItem:
    case dsFlex:
      return true;
    default:
      return false;
  }
}

bool TStyledHTMLNode::IsBlockOrInlineBlock() {
  if (IsText() || !BaseStyle()) return false;
  const TDisplayStyle d = BaseStyle()->fDisplay;
  // Tests by exclusion, so table cells, inline blocks and inline tables pass as well, which
  // IsBlock turns away.
  return d != dsInline && d != dsNone && d != dsInlineFlex;
}

// Decides where a float context starts. The float map stops passing bands up at such a node and
// does not inherit bands into it, so a change here moves the text around floats as well.
bool TStyledHTMLNode::IsBlockContainer() {
  if (IsText()) return false;
  if (!Parent()) return true;
  if (BaseStyle()) {
    switch (BaseStyle()->fDisplay) {
      case dsInlineBlock:
      case dsTable:
      case dsTableRow:
      case dsTableCell:
      case dsFlex:
      case dsInlineFlex:
      case dsInlineTable:
        return true;
      default:
        break;
    }
    if (Positioned(BaseStyle()->fPosition) || Floated(BaseStyle())) return true;
    // One axis that is not visible is enough: a box that clips or scrolls keeps its floats inside.
    if (BaseStyle()->OverflowX() != eoVisible || BaseStyle()->OverflowY() != eoVisible) return true;
    // A flex item keeps its floats to itself.
    if (const TStyledHTMLNode* c = Container(); c && c != this && c->BaseStyle() &&
                                                 (c->BaseStyle()->fDisplay == dsFlex || c->BaseStyle()->fDisplay == dsInlineFlex))
      return BaseStyle()->fDisplay != dsNone;
  }
  // Reached by a body without a style too, so floats do not pass beyond the body element.
  return Tag() == u"body";
}

bool TStyledHTMLNode::IsAbsoluteContainer() {
  if (IsText()) return false;
  if (!Parent()) return true;
  if (!BaseStyle()) return false;
  // Any position other than static will do, relative included, and so will a float or a transform.
  return BaseStyle()->fPosition != epStatic || Floated(BaseStyle()) || BaseStyle()->HasTransform();
}

TStyledHTMLNode* TStyledHTMLNode::InsetContainer() {
  if (const TBaseElementStyle* s = BaseStyle(); !s || s->fPosition != epAbsolute) return Container();
  // The climb only finds out whether the nearest absolute container is the root. If so, the root
  // itself is the answer; otherwise Container() is.
  for (TStyledHTMLNode* p = AsStyledNode(FParent); p; p = AsStyledNode(p->FParent))
    if (p->IsAbsoluteContainer()) return p->Parent() ? Container() : p;
  return Container();
}

namespace {

// Whether the node or a node up its container chain is positioned as asked.
template <class F>
bool UpContainers(const TStyledHTMLNode* N, F Test) {
  // The chain climbs the tree, so it ends; the count only guards hand-made loops.
  for (Integer guard = 0; N && guard < 1 << 20; ++guard) {
    // The test starts with the node itself, so a fixed node is in a fixed context of its own.
    if (N->BaseStyle() && Test(N->BaseStyle()->fPosition)) return true;
    const TStyledHTMLNode* c = N->Container();
    if (!c || c == N) return false;
    N = c;
  }
  return false;
}

}  // namespace

bool TStyledHTMLNode::InFixed() const {
  return UpContainers(this, [](TElementPosition p) { return p == epFixed || p == epRunning; });
}

// Accepts each position that Positioned does, so a node for which InFixed holds passes here too.
bool TStyledHTMLNode::InAbsolute() const { return UpContainers(this, Positioned); }

TStyledHTMLNode* TStyledHTMLNode::NearestBlockParent() const {
  // Climbs the tree by parents, not by containers. Nodes without a style and inline ones are
  // passed over; null means that no other ancestor was found.
  for (TStyledHTMLNode* p = AsStyledNode(FParent); p; p = AsStyledNode(p->FParent))
    if (p->BaseStyle() && p->BaseStyle()->fDisplay != dsInline) return p;
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::NearestPositionedParent() const {
  for (TStyledHTMLNode* p = AsStyledNode(FParent); p; p = AsStyledNode(p->FParent))
    if (const TBaseElementStyle* s = p->BaseStyle(); s && (s->fPosition != epStatic || Floated(s))) return p;
  // Without a positioned or floated ancestor the root stands in. The const_cast is needed because
  // this method is const while its result is not.
  return AsStyledNode(const_cast<TStyledHTMLNode*>(this)->Root());
}

TStyledHTMLNode* TStyledHTMLNode::BlockContainer() {
  TStyledHTMLNode* prev = this;
  for (TStyledHTMLNode* c = Container(); c; c = c->Container()) {
    if (c->IsBlockContainer()) return c;
    // A node may be its own container, which would keep this loop going for ever; such a node ends
    // the search with null unless it was accepted just above.
    if (c == prev || c->Container() == c) return nullptr;
    prev = c;
  }
  return nullptr;
}

bool TStyledHTMLNode::CanCollapseMargin(Integer Side) {
  if (IsText() || !BaseStyle() || !IsBlock() || BaseStyle()->fDisplay == dsTable || BaseStyle()->fDisplay == dsFlex || !InFlow())
    return false;
  // A border or padding between a block's margin and that of its child keeps the two apart. The
  // padding is read from the box, so CalcEdges, and CalcRelativeEdges for percentages, must have
  // run before.
  if (Side == 0) return BaseStyle()->BorderTopStyle() == lsNone && !BaseStyle()->MarginTop().GetAuto() && Box().PaddingTop == 0;
  if (Side == 2)
    return BaseStyle()->BorderBottomStyle() == lsNone && !BaseStyle()->MarginBottom().GetAuto() && Box().PaddingBottom == 0;
  return true;
}

bool TStyledHTMLNode::HasMargin(Integer Side) {
  if (IsText() || !BaseStyle() || !IsBlock() || BaseStyle()->fDisplay == dsTable || !InFlow()) return false;
  // Tells whether the margin on a side is other than auto, not whether it is wide: a margin of 0
  // passes. Sides count clockwise from the top, and any other number gives true.
  switch (Side) {
    case 0:
      return !BaseStyle()->MarginTop().GetAuto();
    case 1:
      return !BaseStyle()->MarginRight().GetAuto();
    case 2:
      return !BaseStyle()->MarginBottom().GetAuto();
    case 3:
      return !BaseStyle()->MarginLeft().GetAuto();
    default:
      return true;
  }
}

// ---- Size limits --------------------------------------------------------------------

Integer TStyledHTMLNode::MinWidth() {
  if (!BaseStyle()) return 0;
  Integer r = BaseStyle()->Declared(cspMinWidth) ? BaseStyle()->MinWidth().GetPxI() : 0;
  // A table's own width works as a minimum, since its content may make it wider: min-width 100 and
  // width 300 give 300. The flag comes from CalcSizeFlags, so before that has run the width is not
  // counted.
  if (BaseStyle()->fDisplay == dsTable && (Box().SizeFlags & sfWidthFixed)) r = std::max(r, BaseStyle()->Width().GetPxI());
  return r;
}

Integer TStyledHTMLNode::MaxWidth() {
  if (!BaseStyle() || !BaseStyle()->Declared(cspMaxWidth)) return kUnlimited;
  TMeasure m = BaseStyle()->MaxWidth();
  if (m.GetAuto()) return kUnlimited;
  const TStyledHTMLNode* c = Container();
  // A percentage of a width not yet known has no usable value, so it sets no limit until the
  // container is classified as known.
  if (m.Relative() && !(c && (c->Box().SizeFlags & sfWidthKnown))) return kUnlimited;
  return m.GetPxI();
}

Integer TStyledHTMLNode::MinHeight() {
  return BaseStyle() && BaseStyle()->Declared(cspMinHeight) ? BaseStyle()->MinHeight().GetPxI() : 0;
}

Integer TStyledHTMLNode::MaxHeight() {
  if (!BaseStyle() || !BaseStyle()->Declared(cspMaxHeight)) return kUnlimited;
  TMeasure m = BaseStyle()->MaxHeight();
  return m.GetAuto() ? kUnlimited : m.GetPxI();
}

bool TStyledHTMLNode::RelativeWidth() {
  // Asks up the container chain in a loop; a missing container ends it.
  for (TStyledHTMLNode* n = this; n;) {
    if (!n->Parent()) return false;
    TBaseElementStyle* s = n->BaseStyle();
    if (!s) return false;
    TMeasure w;
    if (s->Declared(cspWidth)) w = s->Width();
    // A fixed length anywhere on the way up settles the question, as the widths below it can be
    // worked out from it.
    if (s->Declared(cspWidth) && !w.GetAuto() && !IsPercent(w)) return false;
    if (!s->Declared(cspWidth) || w.GetAuto()) {
      const TDisplayStyle d = s->fDisplay;
      // A box with auto width that shrinks to its content gets no width from its container. Any
      // other auto box fills the container, and a percentage refers to it, so in both cases the
      // loop asks the container next.
      if (n->OutofFlow() || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable) return true;
    }
    if (n->Container() == n) return false;
    n = n->Container();
  }
  return false;
}

bool TStyledHTMLNode::RelativeHeight() {
  for (TStyledHTMLNode* n = this; n;) {
    if (!n->Parent()) return false;
    TBaseElementStyle* s = n->BaseStyle();
    // An auto height follows the content, so the answer is true at once. A height of 50% passes
    // the question up: false below a container of 200px, true below one of auto height.
    if (!s || !s->Declared(cspHeight)) return true;
    const TMeasure h = s->Height();
    if (h.GetAuto()) return true;
    if (!IsPercent(h)) return false;
    if (n->Container() == n) return false;
    n = n->Container();
  }
  return false;
}

// ---- Edges ------------------------------------------------------------------------------

namespace {

// Swaps top with left and bottom with right, so margins 1 2 3 4, clockwise from the top, become 4
// 3 2 1. A second call would undo the first, so a group may be turned just once after its values
// are set. The flags let a caller turn the groups it has just written and no others.
void Transpose(TStyledHTMLNode& N, Single& PaddingLeftField, Single& PaddingRightField, bool Margins, bool Paddings,
               bool Borders) {
  if (Margins) {
    const TNodeBox& b = N.Box();
    N.WritableBox().SetMargins(b.MarginLeft(), b.MarginBottom(), b.MarginRight(), b.MarginTop());
  }
  if (Paddings) {
    std::swap(N.WritableBox().PaddingTop, PaddingLeftField);
    std::swap(N.WritableBox().PaddingBottom, PaddingRightField);
  }
  if (Borders) {
    const TNodeBox& b = N.Box();
    N.WritableBox().SetBorders(b.BorderLeft(), b.BorderBottom(), b.BorderRight(), b.BorderTop());
  }
}

// Edges are kept along the lines of a vertical flow (its line direction as left
// and right) for an inline box laid out in its turned lines. An atomic inline
// box, a block of a vertical box and a vertical box in an upright container
// are placed, padded and bordered as the page shows them: their own lines are
// turned inside their content boxes.
bool TurnedEdges(const TStyledHTMLNode& N) {
  const TStyledHTMLNode* c = N.Container();
  const TBaseElementStyle* s = N.BaseStyle();
  const TDisplayStyle d = s ? s->fDisplay : dsInline;
  // Node and container must both be vertical, and be two different nodes. A node without a style
  // is treated as inline.
  return d == dsInline && N.Flags.Contains(efVertical) && c && c != &N && c->Flags.Contains(efVertical);
}

// Border widths take the whole pixels they are painted with: a hairline below one
// pixel draws (and so takes) one, a wider border its whole pixels, as browsers
// snap them.
Single SnapBorder(Single V) {
  // Written as a negated comparison so that NaN gives 0 too. Otherwise 0.3 becomes 1 and 2.7
  // becomes 2.
  if (!(V > 0.0001f)) return 0;
  return V < 1 ? 1 : std::floor(V);
}

}  // namespace

void TStyledHTMLNode::CalcEdges() {
  TBaseElementStyle* s = BaseStyle();
  if (!s) return;
  const TDisplayStyle d = s->fDisplay;
  // Margins with a relative part wait for CalcRelativeEdges; displays that take no margins are
  // left out altogether.
  const bool margins = Has(s, cgMargin) && !HasRelative(s, cgMargin) && TakesMargins(d);
  Single marginRight = 0, marginLeft = 0;
  if (margins) {
    marginRight = s->MarginRightPx();
    marginLeft = s->MarginLeftPx();
  }
  // Top, right, bottom, left.
  Single padding[4] = {0, 0, 0, 0}, border[4] = {0, 0, 0, 0};
  // Relative paddings stay 0 here and are written to the box as 0 further down. CalcRelativeEdges
  // must therefore run after this method, or its percentages would be lost.
  if (Has(s, cgPadding) && !HasRelative(s, cgPadding))
    padding[0] = s->PaddingTopPx(), padding[1] = s->PaddingRightPx(), padding[2] = s->PaddingBottomPx(),
    padding[3] = s->PaddingLeftPx();
  if (Has(s, cgBorder) && !HasRelative(s, cgBorder))
    border[0] = SnapBorder(s->BorderTopWidthPx()), border[1] = SnapBorder(s->BorderRightWidthPx()),
    border[2] = SnapBorder(s->BorderBottomWidthPx()), border[3] = SnapBorder(s->BorderLeftWidthPx());
  // A node without a box reads zeros: edges that are all zero need none (most
  // inline elements keep it so).
  if (!FoundBox()) {
    // Positive zeros alone: every bit clear.
    uint32_t bits = std::bit_cast<uint32_t>(marginRight) | std::bit_cast<uint32_t>(marginLeft);
    // Joining the bit patterns tests ten values with one comparison. A negative zero or NaN has
    // bits set, so it does get a box.
    for (size_t i = 0; i < 4; ++i) bits |= std::bit_cast<uint32_t>(padding[i]) | std::bit_cast<uint32_t>(border[i]);
    if (bits == 0) return;
  }
  TNodeBox& b = WritableBox();
  if (margins) {
    // The right and left margins are the ones replaced; top and bottom are handed back as the box
    // holds them.
    b.SetMargins(b.MarginTop(), marginRight, b.MarginBottom(), marginLeft);
  } else if (!Has(s, cgMargin)) {
    // Margins that a restyle took away (a print rule's "margin: 0") leave none
    // behind for the box's offsets.
    b.SetMargins(b.MarginTop(), 0, b.MarginBottom(), 0);
  }
  b.PaddingTop = padding[0];
  b.StoredPaddingRight = padding[1];
  b.PaddingBottom = padding[2];
  b.StoredPaddingLeft = padding[3];
  b.SetBorders(border[0], border[1], border[2], border[3]);
  // Last, because the values above are written as the page shows them and turned together
  // afterwards.
  if (TurnedEdges(*this)) Transpose(*this, b.StoredPaddingLeft, b.StoredPaddingRight, true, true, true);
}

void TStyledHTMLNode::CalcRelativeEdges() {
  TBaseElementStyle* s = BaseStyle();
  // Most boxes have none: they spare the container test below.
  if (!s || (!HasRelative(s, cgMargin) && !HasRelative(s, cgPadding) && !HasRelative(s, cgBorder))) return;
  const bool vertical = TurnedEdges(*this);
  // Percentage margins, on every side, are of the containing block's width: only
  // known once that block is laid out.
  if (HasRelative(s, cgMargin) && TakesMargins(s->fDisplay)) {
    // One relative margin marks the whole group, so all four sides are set again here, fixed
    // lengths among them.
    WritableBox().SetMargins(s->MarginTopPx(), s->MarginRightPx(), s->MarginBottomPx(), s->MarginLeftPx());
    if (vertical)
      Transpose(*this, WritableBox().StoredPaddingLeft, WritableBox().StoredPaddingRight, true, false, false);
  }
  // Each group is turned right after it is written and on its own: turning the others along with
  // it would swap back edges that CalcEdges has already turned.
  if (HasRelative(s, cgPadding)) {
    WritableBox().PaddingTop = s->PaddingTopPx();
    WritableBox().StoredPaddingRight = s->PaddingRightPx();
    WritableBox().PaddingBottom = s->PaddingBottomPx();
    WritableBox().StoredPaddingLeft = s->PaddingLeftPx();
    if (vertical)
      Transpose(*this, WritableBox().StoredPaddingLeft, WritableBox().StoredPaddingRight, false, true, false);
  }
  if (HasRelative(s, cgBorder)) {
    WritableBox().SetBorders(s->BorderTopWidthPx(), s->BorderRightWidthPx(), s->BorderBottomWidthPx(),
                             s->BorderLeftWidthPx());
    if (vertical)
      Transpose(*this, WritableBox().StoredPaddingLeft, WritableBox().StoredPaddingRight, false, false, true);
  }
}

// Derives the content size from OuterRect, so that rectangle and the edges must be final before
// the call. An outer width of 200 with a bar of 16, margins 10, paddings 8 and borders 2 leaves
// 144.
void TStyledHTMLNode::CalcRects() {
  const TBaseElementStyle* s = BaseStyle();
  TNodeBox& b = WritableBox();
  b.InnerWidth = b.OuterRect.Right - b.OuterRect.Left - Single(VScrollBarWidth());
  b.InnerHeight = b.OuterRect.Bottom - b.OuterRect.Top - Single(HScrollBarHeight());
  // Margins do not apply to table cells, so a margin in a cell's style must not narrow its
  // content.
  if (s && s->fDisplay != dsTableCell && Has(s, cgMargin)) {
    const TBoxMargins m = b.Margins();
    b.InnerWidth -= m.Left + m.Right;
    b.InnerHeight -= m.Top + m.Bottom;
  }
  if (Has(s, cgPadding)) {
    b.InnerWidth -= b.StoredPaddingLeft + b.StoredPaddingRight;
    b.InnerHeight -= b.PaddingTop + b.PaddingBottom;
  }
  if (Has(s, cgBorder)) {
    const TBoxBorders w = b.Borders();
    b.InnerWidth -= w.Left + w.Right;
    b.InnerHeight -= w.Top + w.Bottom;
  }
  // Edges larger than the box (hostile percentages, rounding at huge sizes) leave
  // an empty content box, never a negative one.
  b.InnerWidth = std::max<Single>(0, b.InnerWidth);
  // With 0 as the first argument, std::max also turns NaN into 0.
  b.InnerHeight = std::max<Single>(0, b.InnerHeight);
}

// ---- Size classification ------------------------------------------------------------------

namespace {

// Whether a margin is a percentage: one not declared is none, so the getter
// (which looks up its percentage base) is asked only for declared ones.
bool PercentMargin(TBaseElementStyle* S, TCSSProperty P, TMeasure (TBaseElementStyle::*Get)()) {
  return S->Declared(P) && IsPercent((S->*Get)());
}

// A side whose edge rule is a length other than 0 (which may be 0 %) is not one
// either: the getter, which finds the percentage base, is asked only where the
// rule cannot tell.
bool PercentPadding(TBaseElementStyle* S, TCSSProperty P, Integer Side, TMeasure (TBaseElementStyle::*Get)()) {
  // When cspPadding itself is declared the rule of the single side is not consulted, and the
  // getter decides.
  if (S->Declared(cspPadding)) return IsPercent((S->*Get)());
  if (!S->Declared(P)) return false;
  const THeldDeclarations::TEdgeRule& r = S->FProps.Edge(THeldDeclarations::kePadding + Side);
  const bool length = r.Kind == THeldDeclarations::ekPx ? r.Px != 0 : r.Kind != THeldDeclarations::ekOther;
  return !length && IsPercent((S->*Get)());
}

// A margin that is not declared is 0, not auto, so the getter is not called for it.
bool AutoMargin(TBaseElementStyle* S, TCSSProperty P, TMeasure (TBaseElementStyle::*Get)()) {
  return S->Declared(P) && (S->*Get)().GetAuto();
}

// The margins and paddings of the two sides along one axis.
struct TAxisEdges {
  using TGetter = TMeasure (TBaseElementStyle::*)();
  // Entries with the same index in these arrays describe the same side. Reordering one array
  // without the others would test one side's declaration against another side's value.
  TCSSProperty Margin[2], Padding[2];
  TGetter MarginOf[2], PaddingOf[2];
  Integer PaddingSide[2];  // top 0, right 1, bottom 2, left 3
};

const TAxisEdges kHorizontalEdges{{cspMarginRight, cspMarginLeft},
                                  {cspPaddingRight, cspPaddingLeft},
                                  {&TBaseElementStyle::MarginRight, &TBaseElementStyle::MarginLeft},
                                  {&TBaseElementStyle::PaddingRight, &TBaseElementStyle::PaddingLeft},
                                  {1, 3}};
const TAxisEdges kVerticalEdges{{cspMarginTop, cspMarginBottom},
                                {cspPaddingTop, cspPaddingBottom},
                                {&TBaseElementStyle::MarginTop, &TBaseElementStyle::MarginBottom},
                                {&TBaseElementStyle::PaddingTop, &TBaseElementStyle::PaddingBottom},
                                {0, 2}};

bool PercentMargins(TBaseElementStyle* S, const TAxisEdges& E) {
  return PercentMargin(S, E.Margin[0], E.MarginOf[0]) || PercentMargin(S, E.Margin[1], E.MarginOf[1]);
}

bool PercentPaddings(TBaseElementStyle* S, const TAxisEdges& E) {
  return PercentPadding(S, E.Padding[0], E.PaddingSide[0], E.PaddingOf[0]) ||
         PercentPadding(S, E.Padding[1], E.PaddingSide[1], E.PaddingOf[1]);
}

// Whether a block's edges along an axis are fixed lengths: none relative, or
// no auto margin and no percentage among them.
bool FixedEdges(TBaseElementStyle* S, const TAxisEdges& E) {
  const bool anyEdge =
      S->Declared(E.Margin[0]) || S->Declared(E.Margin[1]) || S->Declared(E.Padding[0]) || S->Declared(E.Padding[1]);
  // The relative marks cover a whole group, so a percentage top margin also brings the horizontal
  // axis past this line. The tests for each side then still find the horizontal edges fixed.
  if ((!HasRelative(S, cgMargin) && !HasRelative(S, cgPadding)) || !anyEdge) return true;
  return !AutoMargin(S, E.Margin[0], E.MarginOf[0]) && !AutoMargin(S, E.Margin[1], E.MarginOf[1]) &&
         !PercentMargins(S, E) && !PercentPaddings(S, E);
}

// A size read only where it can be other than auto: declared, or moved by a
// running transition.
TMeasure SizeIfSet(TBaseElementStyle* S, TCSSProperty P, TMeasure (TBaseElementStyle::*Get)()) {
  return S->Declared(P) || S->Transitions() ? (S->*Get)() : TMeasure();
}

}  // namespace

// Sorts each dimension into fixed, meaning it does not hang on an unsettled container, and known,
// meaning it can be worked out now. The container's flags are read from its box, so containers
// have to be classified before their content.
void TStyledHTMLNode::CalcSizeFlags(bool Reset) {
  TBaseElementStyle* s = BaseStyle();
  if (!s || s->fDisplay == dsNone) return;
  CalcRelativeEdges();
  // The flags are gathered here and written once, to a box made only where the
  // steps below would have written one.
  Cardinal flags = Box().SizeFlags;
  bool write = false;
  // Without Reset the new flags are added to those of the last pass. With it they start from
  // nothing, except that a node that is its own container has a fixed and known width.
  if (Reset) flags = Container() == this ? sfWidthFixed | sfWidthKnown : 0, write = true;
  // A width set by the user counts as a fixed length, whatever the style says.
  if (GetUserWidth() != 0) flags |= sfWidthFixed | sfWidthKnown, write = true;
  TDisplayStyle d = s->fDisplay;
  // A replaced element, such as an image, has a size of its own even when inline, so it is sorted
  // by its width and height like an inline block.
  if (d == dsInline && IsReplacedElement()) d = dsInlineBlock;
  const TStyledHTMLNode* c = Container();
  // A node that is its own container must use the flags gathered so far, since the box still holds
  // the old ones. Without a container nothing is known, so percentages stay unresolved.
  const Cardinal cf = c == this ? flags : c ? c->Box().SizeFlags : 0;
  const bool cw = cf & sfWidthKnown, ch = cf & sfHeightKnown;
  // Fixed+Known, or Known only when the container's dimension is known.
  auto rule = [&](bool Percent, bool ContainerKnown, Cardinal Fixed, Cardinal Known) {
    // An inline block of 200px gets both flags. One of 50% gets Known when the container's width
    // is known, and nothing otherwise.
    if (!Percent)
      flags |= Fixed | Known, write = true;
    else if (ContainerKnown)
      flags |= Known, write = true;
  };
  auto set = [&](Cardinal F) {
    write = true;
    flags |= F;
  };
  const bool blockLike = d == dsBlock || d == dsInlineBlock || d == dsTable || d == dsTableCell || d == dsListItem ||
                         d == dsFlex || d == dsInlineFlex || d == dsInlineTable;
  using S = TBaseElementStyle;
  bool heightPart = true;

  // Width.
  if (d == dsInline) {
    set(sfWidthFixed | sfWidthKnown);
    const bool rel = (Has(s, cgMargin) && PercentMargins(s, kHorizontalEdges)) ||
                     (Has(s, cgPadding) && HasRelative(s, cgPadding) && PercentPaddings(s, kHorizontalEdges));
    rule(rel, cw, sfHEdgesFixed, sfHEdgesKnown);
  } else if (d == dsTableRow || d == dsTableRowGroup) {
    // Rows and row groups take over the container's flags as a whole, heights included, which is
    // why the height part is skipped for them.
    flags = cf, write = true;
    heightPart = false;
  } else if (blockLike) {
    const bool hasWidth = s->Declared(cspWidth);
    const TMeasure w = hasWidth ? s->Width() : TMeasure();
    const TMeasure minw = s->Declared(cspMinWidth) ? s->MinWidth() : TMeasure();
    const TMeasure maxw = s->Declared(cspMaxWidth) ? s->MaxWidth() : TMeasure();
    const bool hasMin = s->Declared(cspMinWidth) && !minw.GetAuto();
    const bool hasMax = s->Declared(cspMaxWidth) && !maxw.GetAuto();
    // Equal minimum and maximum widths pin the size as a declared width would: 200px for both is
    // classified like width: 200px.
    if (hasWidth && !w.GetAuto())
      rule(IsPercent(w), cw, sfWidthFixed, sfWidthKnown);
    else if (hasMin && hasMax && minw.FMUnit == maxw.FMUnit && SameValue(minw.FValue, maxw.FValue))
      rule(IsPercent(minw), cw, sfWidthFixed, sfWidthKnown);
    // Position can settle the width without a declaration. A block in the flow fills its container
    // and takes over its known and fixed state; an absolute box with both left and right set is
    // stretched between them, so it is known but not fixed.
    const TElementPosition pos = s->fPosition;
    if (cw && (d == dsBlock || d == dsListItem || d == dsFlex) && !Floated(s) &&
        (pos == epStatic || pos == epRelative)) {
      set(sfWidthKnown);
      if (cf & sfWidthFixed) set(sfWidthFixed);
    } else if (cw && (pos == epAbsolute || pos == epFixed) && !s->Left().GetAuto() && !s->Right().GetAuto()) {
      set(sfWidthKnown);
    } else if (pos == epRunning) {
      // Assigned rather than added, so whatever was gathered before is dropped; the limits and
      // edges below are still added.
      flags = sfWidthFixed | sfWidthKnown, write = true;
    }
    if (hasMin) rule(IsPercent(minw), cw, sfMinWidthFixed, sfMinWidthKnown);
    if (hasMax) rule(IsPercent(maxw), cw, sfMaxWidthFixed, sfMaxWidthKnown);
    // Edges with an auto or percentage part can be worked out as soon as the container's width is
    // known, but are not fixed.
    if (FixedEdges(s, kHorizontalEdges))
      set(sfHEdgesFixed | sfHEdgesKnown);
    else if (cw)
      set(sfHEdgesKnown);
  }
  if (heightPart) {
    // Height.
    if (d == dsInline) {
      set(sfHeightFixed | sfHeightKnown | sfMinHeightFixed | sfMinHeightKnown | sfMaxHeightFixed | sfMaxHeightKnown);
      const bool rel = (Has(s, cgMargin) && PercentMargins(s, kVerticalEdges)) ||
                       (Has(s, cgPadding) && PercentPaddings(s, kVerticalEdges));
      rule(rel, ch, sfVEdgesFixed, sfVEdgesKnown);
    } else if (blockLike) {
      const TMeasure h = SizeIfSet(s, cspHeight, &S::Height), minh = SizeIfSet(s, cspMinHeight, &S::MinHeight),
                     maxh = SizeIfSet(s, cspMaxHeight, &S::MaxHeight);
      if (!h.GetAuto()) rule(IsPercent(h), ch, sfHeightFixed, sfHeightKnown);
      // The same pinning as for the width: equal limits in the same unit act as a declared height.
      if (!minh.GetAuto() && !maxh.GetAuto() && minh.FMUnit == maxh.FMUnit && SameValue(minh.FValue, maxh.FValue))
        rule(IsPercent(minh), ch, sfHeightFixed, sfHeightKnown);
      const TElementPosition pos = s->fPosition;
      // There is no case for blocks in the flow as there is for the width: an auto height follows
      // the content, not the container.
      if (ch && (pos == epAbsolute || pos == epFixed) && !s->Top().GetAuto() && !s->Bottom().GetAuto())
        set(sfHeightKnown);
      if (!minh.GetAuto()) rule(IsPercent(minh), ch, sfMinHeightFixed, sfMinHeightKnown);
      if (!maxh.GetAuto()) rule(IsPercent(maxh), ch, sfMaxHeightFixed, sfMaxHeightKnown);
      if (FixedEdges(s, kVerticalEdges))
        set(sfVEdgesFixed | sfVEdgesKnown);
      else if (ch)
        set(sfVEdgesKnown);
    }
  }
  // If no step above set a flag, the node is not given a box just to hold zeros.
  if (write) WritableBox().SizeFlags = flags;
}

// ---- Float map access --------------------------------------------------------------------------

TBlockFloats* TStyledHTMLNode::GetFloatMap() {
  // The map is made on first use and owned by the node's extras, with the node as its Owner. Code
  // that just wants to read bands tests HasFloatMap first, so nodes without floats do not get an
  // empty map.
  TStyledNodeExtras& x = Extras();
  if (!x.FloatMap) x.FloatMap = std::make_unique<TBlockFloats>(this);
  return x.FloatMap.get();
}

// How far the left floats reach in between Y1 and Y2. Without a map the answer is 0, the same as
// for a map without bands.
Single TStyledHTMLNode::GetLeft(Single Y1, Single Y2) const { return HasFloatMap() ? ExtrasBlock()->FloatMap->Left->WidthAt(Y1, Y2) : 0; }
Single TStyledHTMLNode::GetRight(Single Y1, Single Y2) const {
  return HasFloatMap() ? ExtrasBlock()->FloatMap->Right->WidthAt(Y1, Y2) : 0;
}
// The node passed in plays no part in the result, here or on the right side: it is the bottom of
// the last band, or 0 when there is none.
Single TStyledHTMLNode::GetLeftClearTop(TStyledHTMLNode*) const { return HasFloatMap() ? ExtrasBlock()->FloatMap->Left->ClearTop() : 0; }
Single TStyledHTMLNode::GetRightClearTop(TStyledHTMLNode*) const {
  return HasFloatMap() ? ExtrasBlock()->FloatMap->Right->ClearTop() : 0;
}
