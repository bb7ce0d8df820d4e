// Box building (the blocks an element gives its container's flow and the flow it
// builds of its children), widths and heights, block layout and the placing of
// boxes after their line is laid out.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "render/document.h"
#include "render/element.h"
#include "render/textelement.h"

namespace {

constexpr Integer kUnlimitedPx = 1073741824;

Single BoxFinite(Single V, Single Limit = 1e7f) {
  if (!std::isfinite(V)) return 0;
  return std::clamp(V, -Limit, Limit);
}

bool Has(const TBaseElementStyle* S, TCSSGeneralProperty P) { return S && S->GeneralProps.Contains(P); }

bool Declared(TElementStyle* S, TCSSProperty P, TMeasure M) { return S->Declared(P) && !M.GetAuto(); }

// A size the style declares, else the default measure: its readers look behind
// Declared first, and a getter is a walk over the declarations.
TMeasure IfDeclared(TElementStyle* S, TCSSProperty P, TMeasure (TBaseElementStyle::*Get)()) {
  return S->Declared(P) ? (S->*Get)() : TMeasure();
}

bool ShrinksToFit(TElement* E, TElementStyle* S) {
  const TDisplayStyle d = S->fDisplay;
  if (d == dsInlineBlock || d == dsInlineTable || d == dsInlineFlex || d == dsTable || d == dsTableCell) return true;
  if (S->Float() == fLeft || S->Float() == fRight) return true;
  if (S->fPosition == epAbsolute || S->fPosition == epFixed || S->fPosition == epRunning) return true;
  return d == dsInline && E->IsReplacedElement();
}

// The flow's lines from its first block; blocks laid out by an earlier pass are
// laid out again (a finished pass leaves none of them marked processed).
bool RunLines(TFlow* F) {
  if (F->FLinesOpen)
    for (THtLineBlock* b = F->FirstBlock; b; b = b->NextBlock) b->Flags.Exclude(trfProcessed);
  F->StartY = 0;
  // Paged, a flow resumes where the previous page stopped.
  if (!F->Owner || !F->Owner->Document() || !F->Owner->Document()->Paged) F->FirstNonPrintedBlock = nullptr;
  return F->CalcLines();
}

// What laying out as a block wrote into an element's box and nothing else
// writes again: an element that no longer lays out as a block (now inline or
// hidden) would go on reading its old rectangle. Cleared, it reads as one laid
// out fresh; a shown one has its edges written again from the style.
void ForgetBlockBox(TElement& E) {
  TNodeBox& b = E.WritableBox();
  b.OuterRect = {};
  b.SetMargins(0, b.MarginRight(), 0, b.MarginLeft());
  b.InnerWidth = b.InnerHeight = 0;
  b.ContentWidth = b.ContentHeight = 0;
  b.SetVDelta(0);
}

// What a hidden element held laid out, dropped with what every node below it
// held: no pass lays those nodes out again while it stays hidden, and they
// would go on answering for their old places (client rectangles, boxes). A
// fresh layout gives them nothing. Line pieces leave the chains they were in
// first, so that no flow keeps pointing at them.
void ForgetLaidOut(TElement& N) {
  N.ResetSelfFlow();
  N.UnlinkLineBlocks();
  N.ClearLineBlocks();
  if (N.Is<TTextElement>()) return;
  ForgetBlockBox(N);
  if (TElement* x = N.BeforeBox()) ForgetLaidOut(*x);
  for (THtNode* n : N.Children())
    if (n->Is<TElement>()) ForgetLaidOut(*static_cast<TElement*>(n));
  if (TElement* x = N.AfterBox()) ForgetLaidOut(*x);
}

// A document's box pass that readies each box for layout as soon as it is
// built, while it is still in the cache (a walk after the pass met every node
// of a big page again), and marks the boxes whose content the extent walk has
// nothing to read in (InlineOnly). The child loop of Chain readies each child
// of the plain element class once its boxes are built: after that only its
// ancestors' box building, which reads it, runs before layout. A child of
// another class (tables, forms, pictures ...), whose own code may build or lay
// out what it holds otherwise, goes to Rest with its subtree, for
// BeforeCalcLayout.
struct TReadyPass {
  const TElement* Chain = nullptr;
  std::vector<TElement*>* Rest = nullptr;
  // Marked children of the elements whose child loops are running, innermost
  // last: an element marked in turn clears its own, which the walk will not
  // reach.
  std::vector<TElement*> Marked;
};

thread_local TReadyPass* tReadyPass = nullptr;

// Installs a pass for the thread (a nested document's pass restores the outer).
struct TReadyScope {
  TReadyPass Pass;
  TReadyPass* Outer;
  TReadyScope(const TElement* Root, std::vector<TElement*>& Rest)
      : Pass{Root, &Rest, {}}, Outer(std::exchange(tReadyPass, &Pass)) {}
  ~TReadyScope() { tReadyPass = Outer; }
  TReadyScope(const TReadyScope&) = delete;
  TReadyScope& operator=(const TReadyScope&) = delete;
};

}  // namespace

// ---- Box building -----------------------------------------------------------------------------

void TElement::CalcBoxes(TFlow* AFlow) {
  if (!BorrowsStyle && FDocument) FDocument->Busy();
  TElementStyle* s = GetStyle();
  const bool hidden = !s || s->fDisplay == dsNone;
  const bool inlineBox = !hidden && s->fDisplay == dsInline && !IsReplacedElement();
  if (hidden || inlineBox) ForgetBlockBox(*this);
  if (hidden) {
    // Laid out before (hidden since the start, it has none of these; an inline
    // box laid out without edges has its children's blocks): only the first
    // pass after it is hidden walks what it holds.
    const auto laidOut = [](const TElement* N) { return N->SelfFlow() || N->LineBlocks().Count() > 0; };
    bool before = laidOut(this);
    for (THtNode* n : Children()) {
      if (before) break;
      before = n->Is<TElement>() && laidOut(static_cast<TElement*>(n));
    }
    if (before) ForgetLaidOut(*this);
    HideBoxes();
    return;
  }
  CalcEdges();
  const bool margins = Has(s, cgMargin) && TakesMargins(s->fDisplay);
  WritableBox().SetMarginTop(margins ? BoxFinite(s->MarginTopPx()) : 0);
  WritableBox().SetMarginBottom(margins ? BoxFinite(s->MarginBottomPx()) : 0);
  CalcSizeFlags(true);
  if (inlineBox) {
    // A flow kept from laying out as a block still links the blocks of the
    // children it held then: nothing keeps it right once they go.
    ResetSelfFlow();
    CalcInlineBoxes(AFlow);
    return;
  }
  CalcBlockBoxes();
  if (!AFlow) return;
  THtLineBlocks& blocks = WritableLineBlocks();
  // A block made here has its flags by its kind already.
  const bool kept = blocks.Count() > 0;
  THtLineBlock* b = kept ? blocks.GetBlock(0) : blocks.CreateBlock(this);
  while (blocks.Count() > 1) blocks.Delete(blocks.Count() - 1);
  if (kept) {
    b->E = this;
    b->UpdateFlags();
  }
  b->Start = 0;
  b->Count = 0;
  b->Line = 0;
  b->LogicalWidth = 0;
  b->SetLogicalHeight(0);
  b->SetAscent(0);
  b->VAlign = s->VerticalAlign();
  // An atomic inline box is a break opportunity on both sides, unless its
  // container keeps its line whole.
  if (!b->Flags.Contains(trfBlock) && !b->Flags.Contains(trfOutofFlow)) {
    const TStyledHTMLNode* c = Container();
    const TBaseElementStyle* cs = c ? c->BaseStyle() : nullptr;
    if (!cs || (cs->WhiteSpace != wsNowrap && cs->WhiteSpace != wsPre)) {
      b->Flags.Include(trfBreakBefore);
      b->Flags.Include(trfBreakAfter);
    }
  }
  AFlow->AddBlock(b);
}

void TElement::CalcBoxesReadying(TFlow* AFlow, std::vector<TElement*>& Rest) {
  {
    const TReadyScope scope(this, Rest);
    CalcBoxes(AFlow);
  }
  // What readying each box would drop (the document's paint indexes, which no
  // paint builds in between), dropped once for all.
  InvalidatePaintBounds(this);
}

void TElement::CalcChildBoxes(TFlow* AFlow) {
  if (TReadyPass* p = tReadyPass; p && p->Chain == this) {
    const size_t held = p->Marked.size();
    // Nothing so far that the extent walk reads (see InlineOnly).
    bool quiet = true;
    const auto box = [&](TElement* C) {
      const bool plain = C->IsExactly<TElement>();
      p->Chain = plain ? C : nullptr;
      C->CalcBoxes(AFlow);
      p->Chain = this;
      if (plain)
        C->ReadyForLayout();
      else
        p->Rest->push_back(C);
      if (!quiet) return;
      // What the walk's visit of C reads (nothing of it changes before the
      // walk): a hidden box it leaves at once, a plain inline box without a
      // flow (the pass dropped any) it only passes through, untransformed.
      const TElementStyle* s = C->GetStyle();
      if (!s || s->fDisplay == dsNone) return;
      if (plain && s->fDisplay == dsInline && !C->SelfFlow() && C->Box().InlineOnly && !s->HasTransform())
        p->Marked.push_back(C);
      else
        quiet = false;
    };
    if (TElement* x = BeforeBox()) box(x);
    ForChildrenAhead(*this, [&](THtNode* n) {
      if (IsTextNode(n))
        static_cast<TTextElement*>(n)->CalcBoxes(AFlow);
      else if (n->Is<TElement>())
        box(static_cast<TElement*>(n));
    });
    if (TElement* x = AfterBox()) box(x);
    if (quiet)
      for (size_t i = held; i < p->Marked.size(); ++i) p->Marked[i]->WritableBox().InlineOnly = false;
    p->Marked.resize(held);
    if (quiet || Box().InlineOnly) WritableBox().InlineOnly = quiet;
    return;
  }
  if (TElement* x = BeforeBox()) x->CalcBoxes(AFlow);
  // Texts (the class is final) are called directly: the call alternating
  // between the two kinds defeats the prediction of an indirect one.
  for (THtNode* n : Children())
    if (IsTextNode(n))
      static_cast<TTextElement*>(n)->CalcBoxes(AFlow);
    else if (n->Is<TElement>())
      static_cast<TElement*>(n)->CalcBoxes(AFlow);
  if (TElement* x = AfterBox()) x->CalcBoxes(AFlow);
}

void TElement::CalcBlockBoxes() {
  const bool content = GetCount() > 0;
  if (!content && !Before() && !After() && !SelfFlow()) return;
  EnsureSelfFlow();
  TFlow* f = SelfFlow();
  f->Reset();
  Integer indent = 0;
  if (TElementStyle* s = GetStyle(); s && s->Declared(cspTextIndent)) {
    TMeasure m = s->TextIndent();
    indent = Integer(std::lround(BoxFinite(m.GetPx())));
  }
  if (TElementStyle* s = GetStyle(); s && s->fDisplay == dsListItem && s->ListStylePosition() == lspInside &&
                                     s->ListStyleType() != lstNone)
    indent += 20;
  f->TextIndent = indent;
  f->MinWidth = f->MaxContentWidth = f->FLineMinWidth = f->FLineMaxWidth = Single(indent);
  f->ContentWidth = indent;
  CalcChildBoxes(f);
  UpdateMinMaxWidths();
}

void TElement::CalcInlineBoxes(TFlow* AFlow) {
  if (!AFlow) {
    CalcChildBoxes(nullptr);
    return;
  }
  const Single l = BoxFinite(Box().MarginLeft() + Box().BorderLeft() + PaddingLeft());
  const Single r = BoxFinite(Box().MarginRight() + Box().BorderRight() + PaddingRight());
  THtLineBlocks& blocks = WritableLineBlocks();
  // A box with nothing at its edges whose text starts a word of its own, left
  // to right, needs no edges: a start edge of no width changes nothing that the
  // text's first block does not (the width bookkeeping passes over it). Such a
  // box without edges from an earlier pass (most of a big page's inline boxes)
  // makes them only once its text's blocks are in and show it needs them: its
  // start edge then goes in where it would have been added (the next block
  // does again what adding it did to the widths).
  const bool deferred = l == 0 && r == 0 && blocks.Count() == 0 && MayGoWithoutEdges(this);
  THtLineBlock* before = AFlow->LastBlock;
  THtLineBlock* start = nullptr;
  THtLineBlock* end = nullptr;
  const auto makeEdges = [&] {
    if (blocks.Count() == 0) blocks.CreateEdges(this);
    while (blocks.Count() < 2) blocks.CreateBlock(this);
    while (blocks.Count() > 2) blocks.Delete(blocks.Count() - 1);
    start = blocks.GetBlock(0);
    end = blocks.GetBlock(1);
    for (THtLineBlock* b : {start, end}) {
      b->E = this;
      b->Flags = {};
      b->Start = b->Count = b->Line = 0;
      b->SetLogicalHeight(0);
      b->SetAscent(0);
    }
    const bool rtl = GetStyle() && GetStyle()->CalculatedDirection == cdRTL;
    start->Flags.Include(trfInlineStart);
    start->LogicalWidth = rtl ? r : l;
    end->Flags.Include(trfInlineEnd);
    end->LogicalWidth = rtl ? l : r;
  };
  if (!deferred) {
    makeEdges();
    AFlow->AddBlock(start);
  }
  CalcChildBoxes(AFlow);
  // The edges carry the box's border height (the content area is its font's
  // ascent and descent in whole pixels, as browsers have it) and the ascent above
  // its border, so that background and border frame the text. Set once the
  // children's boxes are built (nothing there reads them): a first text that
  // borrows this style has its font by then, which spares a second look-up.
  bool metrics = false;
  Single height = 0, ascent = 0;
  if (Count() > 0) {
    THtFont* font = nullptr;
    if (THtNode* c = ChildNodes(0); IsTextNode(c) && static_cast<TTextElement*>(c)->GetStyle() == GetStyle())
      font = static_cast<TTextElement*>(c)->Font();
    if (!font && GetStyle()) font = GetStyle()->MeasureFont();
    if (font) {
      Single h, a;
      KeptLineMetrics(font, nullptr, true, THtTextLook::lhNormal, 0, h, a);
      WritableBox().InnerHeight = h;
      height = BoxFinite(h + Box().BorderTop() + Box().BorderBottom());
      TElementStyle* s = GetStyle();
      const bool fixed =
          s && (Box().SizeFlags & sfHeightFixed) && s->Declared(cspHeight) && !s->Height().GetAuto();
      ascent = fixed ? BoxFinite(s->Height().GetPx()) : BoxFinite(a + Box().BorderTop());
      metrics = true;
    }
  }
  if (deferred || (l == 0 && r == 0 && MayGoWithoutEdges(this))) {
    // The start edge stands (or would) after the blocks before the box, and
    // after the blank the text's first block unfolded from the last of them.
    THtLineBlock* at = before;
    THtLineBlock* next = start ? start->NextBlock : nullptr;
    if (deferred) {
      if (at && at->NextBlock && at->NextBlock->E == at->E) at = at->NextBlock;
      next = at ? at->NextBlock : AFlow->FirstBlock;
    }
    const THtLineBlocks& text = static_cast<TElement*>(ChildNodes(0))->LineBlocks();
    THtLineBlock* first = text.Count() > 0 ? text.GetBlock(0) : nullptr;
    if (first && next == first && first->LogicalWidth > 0 && ReadsLeftToRight(text) &&
        !first->Flags.Contains(trfHidden) && !first->Flags.Contains(trfBreakBefore) &&
        !first->Flags.Contains(trfBlank) && !first->Flags.Contains(trfOutofFlow)) {
      if (deferred) return;
      for (TBlockLink* p : {&AFlow->FirstBlocktoPrint, &AFlow->LastBlocktoPrint, &AFlow->FirstNonPrintedBlock})
        if (*p == start) *p = first;
      AFlow->Unlink(start);
      blocks.Clear();
      return;
    }
    if (deferred) {
      makeEdges();
      AFlow->InsertAfter(start, at);
    }
  }
  if (metrics) {
    start->SetLogicalHeight(height);
    start->SetAscent(ascent);
  }
  end->SetLogicalHeight(start->LogicalHeight());
  end->SetAscent(start->Ascent());
  AFlow->AddBlock(end);
}

// ---- Sizes -------------------------------------------------------------------------------------

Single TElement::ResolveWidth(Single Available) {
  TElementStyle* s = GetStyle();
  Available = std::max<Single>(0, BoxFinite(Available));
  if (!s) return Available;
  CalcRelativeEdges();
  const Single dx = BoxFinite(InnerDeltaX() + OuterDeltaX());
  ResolveContentWidth(Available, dx);
  return Box().InnerWidth + dx;
}

bool TElement::ResolveContentWidth(Single Available, Single dx) {
  TElementStyle* s = GetStyle();
  const Single paddings = BoxFinite(PaddingLeft() + PaddingRight());
  const Single borders = BoxFinite(Box().BorderLeft() + Box().BorderRight());
  const Single vbar = Single(VScrollBarWidth());
  // Read where a width or a limit needs it.
  const auto sizing = [&] { return SizingDelta(s, paddings, borders); };
  TMeasure w = IfDeclared(s, cspWidth, &TBaseElementStyle::Width);
  TStyledHTMLNode* area = InsetContainer();
  // The viewport's size is always known.
  const bool containerKnown = area && ((area->Box().SizeFlags & sfWidthKnown) || !area->Parent());
  const bool given = Declared(s, cspWidth, w) && (w.MUnit() != muPercent || containerKnown);
  const bool positioned = s->fPosition == epAbsolute || s->fPosition == epFixed;
  Single avail = Available;
  // A box that makes its own formatting context sits beside the container's
  // floats instead of under them.
  const TStyledHTMLNode* c = Container();
  if (c && c != this && c->HasFloatMap() && s->Float() == fNone && !positioned && s->fPosition != epRunning &&
      IsBlockContainer()) {
    const Single top = Box().OuterRect.Top, bottom = std::max(Box().OuterRect.Top + 1, Box().OuterRect.Bottom);
    avail = std::max<Single>(0, avail - BoxFinite(c->GetLeft(top, bottom)) - BoxFinite(c->GetRight(top, bottom)));
  }
  const Single room = avail - dx;
  bool result = false;
  Single g;  // the content width before the limits
  Single iw = 0, ih = 0;
  if (GetUserWidth() != 0) {
    if (!IsReplacedElement()) {
      WritableBox().InnerWidth = std::max<Single>(0, Single(GetUserWidth()));
      return true;
    }
    g = Single(GetUserWidth());
    result = true;
  } else if (given) {
    g = BoxFinite(w.GetPx()) - vbar - sizing();
    if (s->fDisplay == dsTableCell && containerKnown) g = std::min(g, room);
    result = true;
  } else if (IsReplacedElement() && GetIntrinsicSize(iw, ih)) {
    Single rh = 0;
    ReplacedSize(iw, ih, g, rh);
  } else if (TMeasure l, r; positioned && containerKnown &&
                            Declared(s, cspLeft, l = IfDeclared(s, cspLeft, &TBaseElementStyle::Left)) &&
                            Declared(s, cspRight, r = IfDeclared(s, cspRight, &TBaseElementStyle::Right))) {
    g = room - BoxFinite(l.GetPx()) - BoxFinite(r.GetPx());
    result = true;
  } else if (IsFlexItem()) {
    const TElementStyle* cs = static_cast<TElementStyle*>(Container()->BaseStyle());
    const TCSSFlexDirection fd = cs ? cs->FlexDirection() : fdRow;
    if (s->Declared(cspWidth) && !w.GetAuto())
      g = BoxFinite(w.GetPx()) - sizing();
    else if (fd == fdColumn || fd == fdColumnReverse)
      g = room;
    else
      g = SelfFlow() && Box().InnerWidth == 0 ? BoxFinite(SelfFlow()->MaxContentWidth) : Box().InnerWidth;
  } else if (ShrinksToFit(this, s)) {
    const Single minc = BoxFinite(MinContentWidth()), maxc = BoxFinite(MaxContentWidth());
    if (!containerKnown && OutofFlow() && s->Declared(cspWidth) && !w.GetAuto())
      g = BoxFinite(w.GetPx()) - sizing();
    else if (containerKnown)
      g = std::max(minc, std::min(maxc, room));
    else
      g = std::min(maxc, std::max(minc, room));
    if (s->fPosition == epRunning && (s->fDisplay == dsBlock || s->fDisplay == dsListItem)) {
      TMeasure l = s->Left(), r = s->Right();
      g = room - (Declared(s, cspLeft, l) ? BoxFinite(l.GetPx()) : 0) - (Declared(s, cspRight, r) ? BoxFinite(r.GetPx()) : 0);
    }
  } else {
    g = Container() == this ? avail : Flags.Contains(efVertical) ? 0 : room;
  }
  // The limits measure the box that box-sizing names; min wins over max.
  const Integer maxW = MaxWidth();
  if (maxW < kUnlimitedPx) g = std::min(g, Single(maxW) - sizing());
  const Integer minW = MinWidth();
  if (minW > 0) g = std::max(g, Single(minW) - sizing());
  // The content box never goes below 0: the border box grows instead.
  WritableBox().InnerWidth = std::max<Single>(0, BoxFinite(g));
  return result;
}

void TElement::ResolveHeight(Single AContentHeight) {
  TElementStyle* s = GetStyle();
  Single h = std::max<Single>(0, BoxFinite(AContentHeight));
  if (s && s->fDisplay != dsInline) {
    const Single paddings = BoxFinite(Box().PaddingTop + Box().PaddingBottom);
    const Single borders = BoxFinite(Box().BorderTop() + Box().BorderBottom());
    // Read where a height or a limit needs them (a page lays out tens of
    // thousands of blocks of neither).
    const auto sizing = [&] { return SizingDelta(s, paddings, borders); };
    TMeasure m = IfDeclared(s, cspHeight, &TBaseElementStyle::Height);
    TStyledHTMLNode* area = nullptr;
    bool areaRead = false;
    const auto inset = [&] {
      if (!areaRead) area = InsetContainer(), areaRead = true;
      return area;
    };
    const auto containerKnown = [&] {
      return inset() && ((area->Box().SizeFlags & sfHeightKnown) || !area->Parent());
    };
    const bool given =
        Declared(s, cspHeight, m) && (m.MUnit() != muPercent || containerKnown() || s->fPosition == epFixed);
    // The insets are read only for a box placed between them.
    TMeasure t, b;
    Single iw = 0, ih = 0;
    if (GetUserHeight() != 0) {
      h = Single(GetUserHeight());
    } else if (given) {
      // A horizontal bar takes its room from the content box, not from outside.
      h = BoxFinite(m.GetPx()) - sizing() - Single(HScrollBarHeight());
    } else if (IsReplacedElement() && GetIntrinsicSize(iw, ih)) {
      Single rw = 0;
      ReplacedSize(iw, ih, rw, h);
    } else if ((s->fPosition == epAbsolute || s->fPosition == epFixed) && inset() && area != this &&
               Declared(s, cspTop, t = IfDeclared(s, cspTop, &TBaseElementStyle::Top)) &&
               Declared(s, cspBottom, b = IfDeclared(s, cspBottom, &TBaseElementStyle::Bottom))) {
      // Between the insets of the container's padding box.
      const Single ph = area->Box().InnerHeight + area->InnerDeltaY();
      h = ph - BoxFinite(t.GetPx()) - std::round(BoxFinite(b.GetPx())) - InnerDeltaY() - OuterDeltaY();
    } else if (Document() && this == Document()->BodyElement && GetParent()) {
      // The body fills the html element (the document root holds the viewport;
      // an html element of auto height is as tall as the viewport); content
      // taller than that makes it grow.
      TElement* html = GetParent();
      TElementStyle* hs = html->GetStyle();
      const Single htmlInner = html == Document() || (hs && Declared(hs, cspHeight, hs->Height()))
                                   ? html->Box().InnerHeight
                                   : Document()->Box().InnerHeight - html->InnerDeltaY() - html->OuterDeltaY();
      h = std::max(h, BoxFinite(htmlInner) - InnerDeltaY() - OuterDeltaY());
    }
    const Integer maxH = MaxHeight();
    if (maxH < kUnlimitedPx) h = std::min(h, Single(maxH) - sizing());
    const Integer minH = MinHeight();
    if (minH > 0) h = std::max(h, Single(minH) - sizing());
    h = std::max<Single>(0, BoxFinite(h));
  }
  // The margin fields, not the declared ones: collapsing may have moved margins.
  const Single dy = s && s->fDisplay == dsInline
                        ? 0
                        : Box().PaddingTop + Box().PaddingBottom + Box().BorderTop() + Box().BorderBottom() +
                              Box().MarginTop() + Box().MarginBottom() + Single(HScrollBarHeight());
  WritableBox().OuterRect.Bottom = WritableBox().OuterRect.Top + h + BoxFinite(dy);
}

void TElement::ReplacedSize(Single IW, Single IH, Single& W, Single& H) {
  TElementStyle* s = GetStyle();
  IW = std::max<Single>(0, BoxFinite(IW));
  IH = std::max<Single>(0, BoxFinite(IH));
  const Single zoom = s && std::isfinite(s->Zoom) && s->Zoom > 0 ? s->Zoom : 1;
  W = IW * zoom;
  H = IH * zoom;
  if (!s) return;
  const Single wSizing =
      SizingDelta(s, BoxFinite(PaddingLeft() + PaddingRight()), BoxFinite(Box().BorderLeft() + Box().BorderRight()));
  const Single hSizing = SizingDelta(s, BoxFinite(Box().PaddingTop + Box().PaddingBottom),
                                     BoxFinite(Box().BorderTop() + Box().BorderBottom()));
  TMeasure wm = s->Width(), hm = s->Height();
  const TStyledHTMLNode* c = Container();
  const Cardinal cf = c ? c->Box().SizeFlags : 0;
  const bool wGiven =
      GetUserWidth() != 0 || (Declared(s, cspWidth, wm) && (wm.MUnit() != muPercent || (cf & sfWidthKnown)));
  const bool hGiven = GetUserHeight() != 0 ||
                      (Declared(s, cspHeight, hm) &&
                       (hm.MUnit() != muPercent || (cf & sfHeightKnown) ||
                        s->fPosition == epFixed));
  if (wGiven)
    W = GetUserWidth() != 0 ? Single(GetUserWidth()) : BoxFinite(wm.GetPx()) - Single(VScrollBarWidth()) - wSizing;
  if (hGiven) H = GetUserHeight() != 0 ? Single(GetUserHeight()) : BoxFinite(hm.GetPx()) - hSizing;
  // The ratio carries a given side over to the other one; a zero side has none.
  const bool ratio = HasIntrinsicRatio();
  if (wGiven && !hGiven && IW != 0 && ratio)
    H = W * IH / IW;
  else if (hGiven && !wGiven && IH != 0 && ratio)
    W = H * IW / IH;
  const Integer maxW = MaxWidth(), maxH = MaxHeight();
  if (maxW < kUnlimitedPx && W > Single(maxW) - wSizing) {
    W = Single(maxW) - wSizing;
    if (!hGiven && IW != 0 && ratio) H = W * IH / IW;
  }
  if (maxH < kUnlimitedPx && H > Single(maxH) - hSizing) {
    H = Single(maxH) - hSizing;
    if (!wGiven && IH != 0 && ratio) W = H * IW / IH;
  }
  W = std::max(W, Single(MinWidth()) - wSizing);
  H = std::max(H, Single(MinHeight()) - hSizing);
  W = std::max<Single>(0, BoxFinite(W));
  H = std::max<Single>(0, BoxFinite(H));
  WritableBox().SizeFlags |= sfWidthKnown | sfHeightKnown;
  if (!wGiven && !(s->Declared(cspWidth) && !wm.GetAuto())) WritableBox().SizeFlags |= sfWidthFixed;
  if (!hGiven && !(s->Declared(cspHeight) && !hm.GetAuto())) WritableBox().SizeFlags |= sfHeightFixed;
}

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

bool TElement::IsFlexItem() {
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone || IsText()) return false;
  const TStyledHTMLNode* c = Container();
  if (!c || c == this || s->fPosition == epAbsolute || s->fPosition == epFixed) return false;
  const TBaseElementStyle* cs = c->BaseStyle();
  return cs && (cs->fDisplay == dsFlex || cs->fDisplay == dsInlineFlex);
}

bool TElement::Floats() {
  TElementStyle* s = GetStyle();
  return s && !IsText() && (s->Float() == fLeft || s->Float() == fRight) && !IsFlexItem();
}

void TElement::UpdateMinMaxWidths() {
  TElementStyle* s = GetStyle();
  TFlow* f = SelfFlow();
  if (s && (s->fDisplay == dsTable || s->fDisplay == dsTableRow || s->fDisplay == dsInlineTable)) return;
  if (f) f->UpdateMinMax();
  if (!s) return;
  TMeasure w = IfDeclared(s, cspWidth, &TBaseElementStyle::Width);
  const bool autoW = !s->Declared(cspWidth) || w.GetAuto();
  if (!(Box().SizeFlags & sfWidthFixed) || s->fDisplay == dsTableCell || IsFlexItem()) {
    // min-width raises what the box needs at the least.
    if (f) {
      // A flex item's declared width is no floor of its content's least width:
      // the item shrinks down to the smaller of the two.
      const bool keepContent = IsFlexItem() && !autoW && !w.Relative();
      f->MinWidth =
          std::max({keepContent ? f->MinWidth : BoxFinite(MinContentWidth()), Single(MinWidth()), f->MinWidth});
      f->MaxContentWidth = std::max(BoxFinite(MinContentWidth()), f->MaxContentWidth);
    }
  } else if (!autoW && !w.Relative()) {
    // A box of fixed width is as wide as its width, whatever its content.
    if (!f) {
      WritableBox().ContentWidth = Single(w.GetPxI());
    } else {
      f->MaxContentWidth = std::max(BoxFinite(MinContentWidth()), f->MaxContentWidth);
      f->MinWidth = std::max(BoxFinite(Box().InnerWidth), f->MinWidth);
    }
  }
  TMeasure mw = IfDeclared(s, cspMaxWidth, &TBaseElementStyle::MaxWidth);
  if (f && s->Declared(cspMaxWidth) && !mw.GetAuto() && !mw.Relative())
    f->MaxContentWidth = std::min(Single(MaxWidth()), f->MaxContentWidth);
}

// ---- Layout ------------------------------------------------------------------------------------

void TElement::BeforeCalcLayout() {
  InvalidatePaintBounds(this);
  if (!ReadyForLayout()) return;
  if (TElement* x = BeforeBox()) x->BeforeCalcLayout();
  if (HasChildList())
    for (THtNode* n : Children())
      if (!IsTextNode(n) && n->Is<TElement>()) static_cast<TElement*>(n)->BeforeCalcLayout();
  if (TElement* x = AfterBox()) x->BeforeCalcLayout();
}

bool TElement::ReadyForLayout() {
  if (!BorrowsStyle && FDocument) FDocument->Busy();
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) return false;
  if (!TakesMargins(s->fDisplay)) {
    TNodeBox& b = WritableBox();
    b.SetMargins(0, b.MarginRight(), 0, b.MarginLeft());
  } else if (Has(s, cgMargin)) {
    WritableBox().SetMarginTop(BoxFinite(s->MarginTopPx()));
    WritableBox().SetMarginBottom(BoxFinite(s->MarginBottomPx()));
  }
  if (TFlow* f = SelfFlow()) {
    f->FLines.assign(1, TLineInfo{});
    f->Line = 0;
    f->StartY = 0;
    f->FirstNonPrintedBlock = f->FirstBlock;
    if (f->FirstBlock) f->FirstBlock->Flags.Exclude(trfProcessed);
  }
  return true;
}

bool TElement::CalcLayout() {
  if (!BorrowsStyle && FDocument) FDocument->Busy();
  InvalidatePaintBounds(this);
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) return false;
  if (s->fDisplay == dsInline && !IsReplacedElement()) return false;
  return LayoutBlock(false, false);
}

bool TElement::LayoutBlock(bool ASkipLines, bool /*AResized*/) {
  // A height known before the content is set first: percentages of the children
  // resolve against it.
  if ((Box().SizeFlags & sfHeightKnown) && Container() != this) ResolveHeight(Box().ContentHeight);
  CalcRects();
  bool result = false;
  Single content = 0;
  if (TFlow* f = SelfFlow(); f && !ASkipLines) {
    result = RunLines(f);
    content = f->FContentHeight;
  }
  WritableBox().ContentHeight = BoxFinite(content);
  ResolveHeight(Box().ContentHeight);
  CalcRects();
  if (OverflowData() || (GetStyle() && !GetStyle()->OverflowVisible()))
    UpdateScrollBars(ASkipLines);
  PlaceOutOfFlowElements();
  return result;
}

void TElement::UpdateScrollBars(bool ASkipLines) {
  TFlow* f = SelfFlow();
  if (f && GetStyle()->OverflowX() != eoHidden) WritableBox().ContentWidth = Single(f->ContentWidth);
  const Integer bar = VScrollBarWidth();
  CalcScrollBars();
  if (bar == VScrollBarWidth() || !f || ASkipLines) return;
  // The vertical bar came or went: the lines fit the new content width once more,
  // and the horizontal bar is decided again after them.
  OverflowData()->HVisible = false;
  CalcRects();
  RunLines(f);
  WritableBox().ContentHeight = BoxFinite(f->FContentHeight);
  if (GetStyle()->OverflowX() != eoHidden) WritableBox().ContentWidth = Single(f->ContentWidth);
  CalcScrollBars();
  CalcRects();
}

namespace {

// A running box goes into the page margin band its name picks: "heading" the top
// band, any other name the bottom band less the page's footnotes. It is as wide
// as the page and placed by its insets inside the band.
void PlaceRunningElement(TElement* E, THtLineBlock* B) {
  TElementStyle* s = E->GetStyle();
  THtDocument* D = E->Document();
  const bool heading = SameText(s->RunningBlock(), u"heading");
  const Single w = D ? std::max<Single>(0, BoxFinite(D->PageWidthPixels)) : 0;
  const Single h = !D        ? 0
                   : heading ? std::max<Single>(0, Single(D->PageMarginTop()))
                             : std::max<Single>(0, Single(D->PageMarginBottom()) - BoxFinite(D->FFootNotesHeight));
  if (B) B->Top = 0;
  const Single cw = E->ResolveWidth(w);
  if (std::fabs(cw - E->CalcWidth()) > 0.01f) {
    // Lines laid out at another width run again at the page's.
    const Single x = E->Box().OuterRect.Left, y = E->Box().OuterRect.Top;
    E->WritableBox().OuterRect = {x, y, x + cw, y};
    E->CalcRects();
    E->BeforeCalcLayout();
    E->CalcLayout();
  }
  const Single bw = BoxFinite(E->CalcWidth()), bh = BoxFinite(E->CalcHeight());
  TMeasure l = s->Left(), r = s->Right(), t = s->Top(), bt = s->Bottom();
  Single x = B ? B->Left : E->Box().OuterRect.Left, y = E->Box().OuterRect.Top;
  if (Declared(s, cspLeft, l)) {
    x = BoxFinite(l.GetPx());
  } else if (Declared(s, cspRight, r)) {
    x = w - BoxFinite(r.GetPx()) - bw;
    // A replaced box of auto width wider than the band keeps its least width in view.
    if (x < 0 && !Declared(s, cspWidth, s->Width()) && E->IsReplacedElement())
      x = std::min<Single>(0, w - BoxFinite(r.GetPx()) - Single(E->MinWidth()));
  }
  if (Declared(s, cspTop, t))
    y = BoxFinite(t.GetPx());
  else if (Declared(s, cspBottom, bt))
    y = h - std::round(BoxFinite(bt.GetPx())) - bh;
  E->OffsetRects(x - E->Box().OuterRect.Left, y - E->Box().OuterRect.Top);
}

}  // namespace

void TElement::UpdatePosition(TFlow* Flow) {
  THtLineBlock* b = LineBlocks().Count() > 0 ? LineBlocks().GetBlock(0) : nullptr;
  TElementStyle* s = GetStyle();
  // Placed after layout (a flow leaves running boxes where they are).
  if (!Flow && s && s->fPosition == epRunning && s->Float() != fFootNote && !IsText() && s->fDisplay != dsNone) {
    PlaceRunningElement(this, b);
    return;
  }
  if (!b || !s) return;
  const Single w = Box().OuterRect.Right - Box().OuterRect.Left, h = Box().OuterRect.Bottom - Box().OuterRect.Top;
  Single x = b->Left, y = b->Top;
  if (Flow && Floats()) {
    WritableBox().OuterRect = {x, y, x + w, y + h};
    PlaceFloat(this, Flow);
    x = Box().OuterRect.Left;
    y = Box().OuterRect.Top;
  }
  if (s->fPosition == epRelative) {
    TMeasure l = IfDeclared(s, cspLeft, &TBaseElementStyle::Left), t = IfDeclared(s, cspTop, &TBaseElementStyle::Top);
    if (Declared(s, cspLeft, l)) x += BoxFinite(l.GetPx());
    if (Declared(s, cspTop, t)) y += BoxFinite(t.GetPx());
  }
  WritableBox().OuterRect = {x, y, x + w, y + h};
}

namespace {

// How far auto margins move a box from its start inset, given the room Free that
// its margin box leaves between the two insets.
Single AutoMarginShare(const TMeasure& Start, const TMeasure& End, Single Free) {
  const bool autoS = Start.GetAuto(), autoE = End.GetAuto();
  if (autoS && autoE) return std::max<Single>(0, Free / 2);
  return autoS ? Free : 0;
}

}  // namespace

void TElement::PlaceOutOfFlowElements() {
  TFlow* f = SelfFlow();
  if (!f || !f->FHoldsOutOfFlow) return;
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
    if (!b->Flags.Contains(trfOutofFlow) || !b->E || b->E->IsText() || b->E->Container() != this) continue;
    TElement* e = b->E;
    TElementStyle* s = e->GetStyle();
    if (!s || (s->fPosition != epAbsolute && s->fPosition != epFixed)) continue;
    // The padding box the insets refer to: this one, or the viewport's; a fixed
    // box always the viewport's (it is placed in view coordinates).
    const TStyledHTMLNode* area = e->InsetContainer();
    if (!area) area = this;
    const bool fixed = s->fPosition == epFixed && Document();
    const Single pw = fixed ? Single(Document()->ClientWidth)
                            : BoxFinite(area->Box().InnerWidth + area->PaddingLeft() + area->PaddingRight());
    const Single ph = fixed ? Single(Document()->ClientHeight)
                            : BoxFinite(area->Box().InnerHeight + area->Box().PaddingTop + area->Box().PaddingBottom);
    Single w;
    if (LaysOutChild(e)) {
      w = BoxFinite(e->Box().OuterRect.Right - e->Box().OuterRect.Left);
    } else {
      w = e->ResolveWidth(pw);
      e->WritableBox().OuterRect = {0, 0, w, 0};
      e->CalcRects();
      e->CalcLayout();
    }
    const Single h = BoxFinite(e->Box().OuterRect.Bottom - e->Box().OuterRect.Top);
    TMeasure l = IfDeclared(s, cspLeft, &TBaseElementStyle::Left);
    TMeasure r = IfDeclared(s, cspRight, &TBaseElementStyle::Right);
    TMeasure t = IfDeclared(s, cspTop, &TBaseElementStyle::Top);
    TMeasure bt = IfDeclared(s, cspBottom, &TBaseElementStyle::Bottom);
    const bool hasL = Declared(s, cspLeft, l), hasR = Declared(s, cspRight, r);
    const bool hasT = Declared(s, cspTop, t), hasB = Declared(s, cspBottom, bt);
    Single x, y;
    if (hasL)
      x = BoxFinite(l.GetPx());
    else if (hasR)
      x = pw - BoxFinite(r.GetPx()) - w;
    else
      x = b->Left + PaddingLeft();
    if (hasT)
      y = BoxFinite(t.GetPx());
    else if (hasB)
      y = ph - std::round(BoxFinite(bt.GetPx())) - h;
    else
      y = b->Top + Box().PaddingTop;
    // Between two insets auto margins take what the box leaves: shared when both
    // are auto (the start one never below 0), else all to the auto one.
    if (hasL && hasR) x += AutoMarginShare(s->MarginLeft(), s->MarginRight(), pw - x - BoxFinite(r.GetPx()) - w);
    if (hasT && hasB) y += AutoMarginShare(s->MarginTop(), s->MarginBottom(), ph - y - BoxFinite(bt.GetPx()) - h);
    e->WritableBox().OuterRect = {x, y, x + w, y + h};
    e->CalcRects();
  }
}

Integer TElement::CollapseBottomMargin(TFlow* Flow) {
  TElementStyle* s = GetStyle();
  if (!s || !Flow || !Flow->Owner || !Document() || this == Document()->BodyElement) return 0;
  if (s->fPosition == epAbsolute || s->fPosition == epFixed || s->Float() != fNone) return 0;
  TElement* owner = Flow->Owner;
  if (!MarginsCollapseThrough(owner, false)) return 0;
  if (owner->Box().SizeFlags & (sfHeightFixed | sfHeightKnown)) return 0;
  const Integer mine = Integer(std::lround(BoxFinite(Box().MarginBottom())));
  if (mine == 0) return 0;
  // The margin leaves the owner's content and collapses with the owner's own
  // bottom margin: the largest positive one plus the most negative one.
  TElementStyle* os = owner->GetStyle();
  const Single own = os && Has(os, cgMargin) ? BoxFinite(os->MarginBottomPx()) : 0;
  owner->WritableBox().SetMarginBottom(std::max<Single>({0, own, Single(mine)}) +
                                       std::min<Single>({0, own, Single(mine)}));
  return mine;
}

bool MarginsCollapseThrough(TElement* Owner, bool Top) {
  if (!Owner || !Owner->Document() || Owner == Owner->Document() || Owner->IsText()) return false;
  // The root element makes its own formatting context.
  if (Owner->GetParent() == Owner->Document() && SameText(Owner->Tag(), u"html")) return false;
  TElementStyle* s = Owner->GetStyle();
  if (!s || (s->fDisplay != dsBlock && s->fDisplay != dsListItem)) return false;
  if (s->fPosition == epAbsolute || s->fPosition == epFixed || s->Float() != fNone) return false;
  if (s->OverflowY() != eoVisible) return false;
  return Top ? Owner->Box().BorderTop() == 0 && Owner->Box().PaddingTop == 0
             : Owner->Box().BorderBottom() == 0 && Owner->Box().PaddingBottom == 0;
}
