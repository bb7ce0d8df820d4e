// Box building (the blocks an element gives its container's flow and the flow it
// builds of its children), widths and heights, block layout and the placing of
// boxes after their line is laid out.
#include <algorithm>
#include <cmath>

#include "render/document.h"
#include "render/element.h"
#include "render/textelement.h"

namespace {

constexpr Integer kUnlimitedPx = 1073741824;

Single Finite(Single V, Single Limit = 1e7f) {
  if (!std::isfinite(V)) return 0;
  return std::clamp(V, -Limit, Limit);
}

bool Has(const TBaseElementStyle* S, TCSSGeneralProperty P) { return S && S->GeneralProps.Contains(P); }

bool Declared(TElementStyle* S, TCSSProperty P, TMeasure M) { return S->Declared(P) && !M.GetAuto(); }

bool ShrinksToFit(TElement* E, TElementStyle* S) {
  const TDisplayStyle d = S->fDisplay;
  if (d == dsInlineBlock || d == dsInlineTable || d == dsInlineFlex || d == dsTable || d == dsTableCell) return true;
  if (S->Float() == fLeft || S->Float() == fRight) return true;
  if (S->fPosition == epAbsolute || S->fPosition == epFixed) return true;
  return d == dsInline && E->IsReplacedElement();
}

// Box-sizing: the part of a given size that the content box does not hold.
Single SizingDelta(TElementStyle* S, Single Paddings, Single Borders) {
  switch (S->BoxSizing()) {
    case bsBorderbox:
      return Paddings + Borders;
    case bsPaddingbox:
      return Paddings;
    default:
      return 0;
  }
}

}  // namespace

// ---- Box building -----------------------------------------------------------------------------

void TElement::CalcBoxes(TFlow* AFlow) {
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) {
    HideBoxes();
    return;
  }
  CalcEdges();
  MarginTop = Has(s, cgMargin) ? Finite(s->MarginTopPx()) : 0;
  MarginBottom = Has(s, cgMargin) ? Finite(s->MarginBottomPx()) : 0;
  CalcSizeFlags(true);
  if (s->fDisplay == dsInline && !IsReplacedElement()) {
    CalcInlineBoxes(AFlow);
    return;
  }
  CalcBlockBoxes();
  if (!AFlow) return;
  THtLineBlock* b = LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : LineBlocks->CreateBlock(this);
  while (LineBlocks->Count() > 1) LineBlocks->Delete(LineBlocks->Count() - 1);
  b->E = this;
  b->UpdateFlags();
  b->Start = 0;
  b->Count = 0;
  b->Line = 0;
  b->LogicalWidth = 0;
  b->LogicalHeight = 0;
  b->Ascent = 0;
  b->VAlign = s->VerticalAlign();
  // An atomic inline box is a break opportunity on both sides, unless its
  // container keeps its line whole.
  if (!b->Flags.Contains(trfBlock) && !b->Flags.Contains(trfOutofFlow)) {
    const TBaseElementStyle* cs = Container ? Container->BaseStyle() : nullptr;
    if (!cs || (cs->WhiteSpace != wsNowrap && cs->WhiteSpace != wsPre)) {
      b->Flags.Include(trfBreakBefore);
      b->Flags.Include(trfBreakAfter);
    }
  }
  AFlow->AddBlock(b);
}

void TElement::CalcChildBoxes(TFlow* AFlow) {
  if (TElement* x = BeforeBox()) x->CalcBoxes(AFlow);
  for (THtNode* n : Children())
    if (n->Is<TElement>()) static_cast<TElement*>(n)->CalcBoxes(AFlow);
  if (TElement* x = AfterBox()) x->CalcBoxes(AFlow);
}

void TElement::CalcBlockBoxes() {
  const bool content = GetCount() > 0;
  if (!content && !Before && !After && !SelfFlow) return;
  EnsureSelfFlow();
  TFlow* f = SelfFlow.get();
  f->Reset();
  Integer indent = 0;
  if (TElementStyle* s = GetStyle(); s && s->Declared(cspTextIndent)) {
    TMeasure m = s->TextIndent();
    indent = Integer(std::lround(Finite(m.GetPx())));
  }
  if (TElementStyle* s = GetStyle(); s && s->fDisplay == dsListItem && s->ListStylePosition() == lspInside &&
                                     s->ListStyleType() != lstNone)
    indent += 20;
  f->TextIndent = indent;
  f->MinWidth = f->MaxContentWidth = f->FLineMinWidth = f->FLineMaxWidth = Single(indent);
  f->ContentWidth = indent;
  CalcChildBoxes(f);
  f->UpdateMinMax();
}

void TElement::CalcInlineBoxes(TFlow* AFlow) {
  if (!AFlow) {
    CalcChildBoxes(nullptr);
    return;
  }
  while (LineBlocks->Count() < 2) LineBlocks->CreateBlock(this);
  while (LineBlocks->Count() > 2) LineBlocks->Delete(LineBlocks->Count() - 1);
  THtLineBlock* start = LineBlocks->GetBlock(0);
  THtLineBlock* end = LineBlocks->GetBlock(1);
  for (THtLineBlock* b : {start, end}) {
    b->E = this;
    b->Flags = {};
    b->Start = b->Count = b->Line = 0;
    b->LogicalHeight = b->Ascent = 0;
  }
  const bool rtl = GetStyle() && GetStyle()->CalculatedDirection == cdRTL;
  const Single l = Finite(MarginLeft + BorderLeft + PaddingLeft());
  const Single r = Finite(MarginRight + BorderRight + PaddingRight());
  start->Flags.Include(trfInlineStart);
  start->LogicalWidth = rtl ? r : l;
  // The edges carry the box's border height (the content area is its font's
  // ascent and descent in whole pixels, as browsers have it) and the ascent above
  // its border, so that background and border frame the text.
  if (Count() > 0) {
    THtFont* font = nullptr;
    if (TElement* c = dynamic_cast<TElement*>(ChildNodes(0)); c && c->IsText())
      font = static_cast<TTextElement*>(c)->Font;
    if (!font && GetStyle()) font = GetStyle()->GetFont(1.0f);
    if (font) {
      Single h, a;
      FontLineMetrics(font, nullptr, true, h, a);
      InnerHeight = h;
      start->LogicalHeight = Finite(h + BorderTop + BorderBottom);
      TElementStyle* s = GetStyle();
      const bool fixed = s && (SizeFlags & sfHeightFixed) && Declared(s, cspHeight, s->Height());
      start->Ascent = fixed ? Finite(s->Height().GetPx()) : Finite(a + BorderTop);
    }
  }
  end->LogicalHeight = start->LogicalHeight;
  end->Ascent = start->Ascent;
  end->Flags.Include(trfInlineEnd);
  end->LogicalWidth = rtl ? l : r;
  AFlow->AddBlock(start);
  CalcChildBoxes(AFlow);
  AFlow->AddBlock(end);
}

// ---- Sizes -------------------------------------------------------------------------------------

Single TElement::ResolveWidth(Single Available) {
  TElementStyle* s = GetStyle();
  Available = std::max<Single>(0, Finite(Available));
  if (!s) return Available;
  CalcRelativeEdges();
  const Single paddings = Finite(PaddingLeft() + PaddingRight());
  const Single borders = Finite(BorderLeft + BorderRight);
  const Single dx = Finite(InnerDeltaX() + OuterDeltaX());
  Single cw;
  TMeasure w = s->Width();
  const bool percentUnknown = w.MUnit() == muPercent && !(Container && (Container->SizeFlags & sfWidthKnown));
  Single iw = 0, ih = 0;
  if (GetUserWidth() != 0) {
    cw = Single(GetUserWidth());
  } else if (Declared(s, cspWidth, w) && !percentUnknown) {
    cw = Finite(w.GetPx()) - SizingDelta(s, paddings, borders);
  } else if (IsReplacedElement() && GetIntrinsicSize(iw, ih)) {
    cw = Finite(iw) * s->Zoom;
  } else if (ShrinksToFit(this, s)) {
    TMeasure l = s->Left(), r = s->Right();
    const bool positioned = s->fPosition == epAbsolute || s->fPosition == epFixed;
    if (positioned && Declared(s, cspLeft, l) && Declared(s, cspRight, r)) {
      cw = Available - Finite(l.GetPx()) - Finite(r.GetPx()) - dx;
    } else {
      const Single room = Available - dx;
      cw = std::min(std::max(Finite(MinContentWidth()), room), Finite(MaxContentWidth()));
    }
  } else {
    cw = Available - dx;
  }
  const Integer maxW = MaxWidth();
  if (maxW < kUnlimitedPx) cw = std::min(cw, Single(maxW) - SizingDelta(s, paddings, borders));
  const Integer minW = MinWidth();
  if (minW > 0) cw = std::max(cw, Single(minW) - SizingDelta(s, paddings, borders));
  // The content box never goes below 0: the border box grows instead.
  cw = std::max<Single>(0, Finite(cw));
  return cw + dx;
}

void TElement::ResolveHeight(Single AContentHeight) {
  TElementStyle* s = GetStyle();
  Single h = std::max<Single>(0, Finite(AContentHeight));
  if (s && s->fDisplay != dsInline) {
    const Single paddings = Finite(PaddingTop + PaddingBottom);
    const Single borders = Finite(BorderTop + BorderBottom);
    TMeasure m = s->Height();
    const bool percentUnknown = m.MUnit() == muPercent && !(Container && (Container->SizeFlags & sfHeightKnown));
    if (GetUserHeight() != 0)
      h = Single(GetUserHeight());
    else if (Declared(s, cspHeight, m) && !percentUnknown)
      h = Finite(m.GetPx()) - SizingDelta(s, paddings, borders);
    const Integer maxH = MaxHeight();
    if (maxH < kUnlimitedPx) h = std::min(h, Single(maxH) - SizingDelta(s, paddings, borders));
    const Integer minH = MinHeight();
    if (minH > 0) h = std::max(h, Single(minH) - SizingDelta(s, paddings, borders));
    h = std::max<Single>(0, Finite(h));
  }
  // The margin fields, not the declared ones: collapsing may have moved margins.
  const Single dy = s && s->fDisplay == dsInline ? 0
                                                 : PaddingTop + PaddingBottom + BorderTop + BorderBottom + MarginTop +
                                                       MarginBottom + Single(HScrollBarHeight());
  OuterRect.Bottom = OuterRect.Top + h + Finite(dy);
}

// ---- Layout ------------------------------------------------------------------------------------

void TElement::BeforeCalcLayout() {
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) return;
  if (s->fDisplay != dsTableRow && s->fDisplay != dsTableCell && Has(s, cgMargin)) {
    MarginTop = Finite(s->MarginTopPx());
    MarginBottom = Finite(s->MarginBottomPx());
  }
  if (TFlow* f = SelfFlow.get()) {
    f->FLines.assign(1, TLineInfo{});
    f->Line = 0;
    f->StartY = 0;
    f->FirstNonPrintedBlock = f->FirstBlock;
    if (f->FirstBlock) f->FirstBlock->Flags.Exclude(trfProcessed);
  }
  if (TElement* x = BeforeBox()) x->BeforeCalcLayout();
  if (HasChildList())
    for (THtNode* n : Children())
      if (n->Is<TElement>() && !static_cast<TElement*>(n)->IsText()) static_cast<TElement*>(n)->BeforeCalcLayout();
  if (TElement* x = AfterBox()) x->BeforeCalcLayout();
}

bool TElement::CalcLayout() {
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) return false;
  if (s->fDisplay == dsInline && !IsReplacedElement()) return false;
  return LayoutBlock(false, false);
}

bool TElement::LayoutBlock(bool ASkipLines, bool /*AResized*/) {
  CalcRects();
  bool result = false;
  Single content = 0;
  if (TFlow* f = SelfFlow.get(); f && !ASkipLines) {
    // Blocks laid out by an earlier pass are laid out again.
    for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) b->Flags.Exclude(trfProcessed);
    f->StartY = 0;
    f->FirstNonPrintedBlock = nullptr;
    result = f->CalcLines();
    content = f->FContentHeight;
  } else if (IsReplacedElement()) {
    Single iw = 0, ih = 0;
    if (GetIntrinsicSize(iw, ih) && iw > 0 && std::isfinite(ih)) content = Finite(ih * InnerWidth / iw);
  }
  ContentHeight = Finite(content);
  ResolveHeight(ContentHeight);
  CalcRects();
  PlaceOutOfFlowElements();
  return result;
}

void TElement::UpdatePosition(TFlow* /*Flow*/) {
  THtLineBlock* b = LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : nullptr;
  TElementStyle* s = GetStyle();
  if (!b || !s) return;
  const Single w = OuterRect.Right - OuterRect.Left, h = OuterRect.Bottom - OuterRect.Top;
  Single x = b->Left, y = b->Top;
  if (s->fPosition == epRelative) {
    TMeasure l = s->Left(), t = s->Top();
    if (Declared(s, cspLeft, l)) x += Finite(l.GetPx());
    if (Declared(s, cspTop, t)) y += Finite(t.GetPx());
  }
  OuterRect = {x, y, x + w, y + h};
}

void TElement::PlaceOutOfFlowElements() {
  TFlow* f = SelfFlow.get();
  if (!f) return;
  const Single pw = Finite(InnerWidth + PaddingLeft() + PaddingRight());
  const Single ph = Finite(InnerHeight + PaddingTop + PaddingBottom);
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
    if (!b->Flags.Contains(trfOutofFlow) || !b->E || b->E->IsText() || b->E->Container != this) continue;
    TElement* e = b->E;
    TElementStyle* s = e->GetStyle();
    if (!s || (s->fPosition != epAbsolute && s->fPosition != epFixed)) continue;
    const Single w = e->ResolveWidth(s->fPosition == epFixed && Document ? Single(Document->ClientWidth) : pw);
    e->OuterRect = {0, 0, w, 0};
    e->CalcRects();
    e->CalcLayout();
    const Single h = Finite(e->OuterRect.Bottom - e->OuterRect.Top);
    TMeasure l = s->Left(), r = s->Right(), t = s->Top(), bt = s->Bottom();
    Single x, y;
    if (Declared(s, cspLeft, l))
      x = Finite(l.GetPx());
    else if (Declared(s, cspRight, r))
      x = pw - Finite(r.GetPx()) - w;
    else
      x = b->Left + PaddingLeft();
    if (Declared(s, cspTop, t))
      y = Finite(t.GetPx());
    else if (Declared(s, cspBottom, bt))
      y = ph - std::round(Finite(bt.GetPx())) - h;
    else
      y = b->Top + PaddingTop;
    e->OuterRect = {x, y, x + w, y + h};
    e->CalcRects();
  }
}

Integer TElement::CollapseTopMargin(TFlow* /*Flow*/, Integer Margin) { return std::max<Integer>(0, Margin); }

Integer TElement::CollapseBottomMargin(TFlow* Flow) {
  TElementStyle* s = GetStyle();
  if (!s || !Flow || !Flow->Owner || !Document || this == Document->BodyElement) return 0;
  if (s->fPosition == epAbsolute || s->fPosition == epFixed || s->Float() != fNone) return 0;
  TElement* owner = Flow->Owner;
  if (!MarginsCollapseThrough(owner, false)) return 0;
  if (owner->SizeFlags & (sfHeightFixed | sfHeightKnown)) return 0;
  const Integer mine = Integer(std::lround(Finite(MarginBottom)));
  if (mine <= 0) return 0;
  // The margin leaves the owner's content and joins the owner's bottom margin.
  if (Single(mine) > owner->MarginBottom) owner->MarginBottom = Single(mine);
  return mine;
}

bool MarginsCollapseThrough(TElement* Owner, bool Top) {
  if (!Owner || !Owner->Document || Owner == Owner->Document || Owner->IsText()) return false;
  // The root element makes its own formatting context.
  if (Owner->GetParent() == Owner->Document && SameText(Owner->Tag(), u"html")) return false;
  TElementStyle* s = Owner->GetStyle();
  if (!s || (s->fDisplay != dsBlock && s->fDisplay != dsListItem)) return false;
  if (s->fPosition == epAbsolute || s->fPosition == epFixed || s->Float() != fNone) return false;
  if (s->OverflowY() != eoVisible) return false;
  return Top ? Owner->BorderTop == 0 && Owner->PaddingTop == 0 : Owner->BorderBottom == 0 && Owner->PaddingBottom == 0;
}
