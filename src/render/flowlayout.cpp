// The flow's box building bookkeeping (min-content and max-content widths),
// line breaking and the placing of each line.
#include <algorithm>
#include <cmath>

#include "render/document.h"
#include "render/element.h"
#include "render/textelement.h"

namespace {

bool Edge(const THtLineBlock* B) { return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd); }

bool Skipped(const THtLineBlock* B) { return B->Flags.Contains(trfOutofFlow) || Edge(B); }

bool InFlowBlock(const THtLineBlock* B) { return B->Flags.Contains(trfBlock) && !B->Flags.Contains(trfOutofFlow); }

Single Finite(Single V) { return std::isfinite(V) ? V : 0; }

// Whole pixels up: truncation plus one for a positive fraction.
Integer CeilPx(Single V) {
  if (!std::isfinite(V)) return 0;
  const double c = std::clamp<double>(V, -1e9, 1e9);
  const double t = std::trunc(c);
  return Integer(c > t ? t + 1 : t);
}

bool Atomic(const TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  if (!s) return false;
  const TDisplayStyle d = s->fDisplay;
  return d == dsInlineBlock || d == dsTableCell || d == dsInlineFlex || d == dsInlineTable ||
         (d == dsInline && const_cast<TElement*>(E)->IsReplacedElement());
}

bool Floated(const TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  return s && (s->Float() == fLeft || s->Float() == fRight);
}

// The white-space mode that decides whether a line may break at a block.
bool Wraps(const THtLineBlock* B) {
  const TWhiteSpace ws = B->WhiteSpace();
  return ws != wsNowrap && ws != wsPre;
}

}  // namespace

// ---- Box building ------------------------------------------------------------------------------

bool TFlow::AddBlock(THtLineBlock* ABlock) {
  THtLineBlock* p = LastBlock;
  while (p && Skipped(p)) p = p->PreviousBlock;
  const THtTextRunFlags& f = ABlock->Flags;
  // 1. Collapsible white space at the start, after white space, a block or a break.
  if (f.Contains(trfCollapsible) &&
      (!p || p->Flags.Contains(trfCollapsible) || p->Flags.Contains(trfBlock) || p->Flags.Contains(trfLineBreak))) {
    ABlock->LogicalWidth = 0;
    if ((!f.Contains(trfBreakBefore) && !f.Contains(trfBreakAfter)) || !p || p->Flags.Contains(trfBreakAfter)) {
      ABlock->Flags.Include(trfHidden);
      return false;
    }
  }
  // 2. Trailing white space before an in-flow block goes.
  if (InFlowBlock(ABlock)) {
    while (p && p->Flags.Contains(trfCollapsible)) {
      FLineMinWidth -= std::fabs(p->LogicalWidth);
      FLineMaxWidth -= std::fabs(p->LogicalWidth);
      p->Flags.Include(trfHidden);
      THtLineBlock* before = p->PreviousBlock;
      if (p == LastBlock) LastBlock = before;
      if (p == FirstBlock) FirstBlock = p->NextBlock;
      if (before) before->NextBlock = p->NextBlock;
      if (p->NextBlock) p->NextBlock->PreviousBlock = before;
      p->NextBlock = p->PreviousBlock = nullptr;
      p = before;
      while (p && (p->Flags.Contains(trfOutofFlow) || p->Flags.Contains(trfInlineStart))) p = p->PreviousBlock;
    }
    FLineMinWidth = std::max<Single>(FLineMinWidth, 0);
    FLineMaxWidth = std::max<Single>(FLineMaxWidth, 0);
  }
  // 3. Link.
  if (ABlock != LastBlock) {
    ABlock->NextBlock = nullptr;
    ABlock->PreviousBlock = LastBlock;
    if (LastBlock)
      LastBlock->NextBlock = ABlock;
    else
      FirstBlock = ABlock;
    LastBlock = ABlock;
  }
  // 4. A forced break closes the line.
  if (f.Contains(trfLineBreak)) {
    MinWidth = std::max(MinWidth, FLineMinWidth);
    MaxContentWidth = std::max(MaxContentWidth, FLineMaxWidth);
    FLineMinWidth = FLineMaxWidth = FFloatsWidth = 0;
  }
  TElement* e = ABlock->E;
  const bool floated = f.Contains(trfOutofFlow) && e && Floated(e);
  const auto deltaX = [&] { return e ? Finite(e->InnerDeltaX() + e->OuterDeltaX()) : 0.0f; };
  // 6. Block-level boxes.
  if (f.Contains(trfBlock) && !floated) {
    if (f.Contains(trfOutofFlow) || !e) return true;
    const Single d = deltaX();
    FLineMinWidth = std::max(FLineMinWidth, Finite(e->MinContentWidth()) + d);
    MinWidth = std::max(MinWidth, FLineMinWidth);
    const TBaseElementStyle* os = Owner ? Owner->BaseStyle() : nullptr;
    if (os && os->fDisplay == dsFlex) {
      const TCSSFlexDirection fd = os->FlexDirection();
      if (fd == fdRow || fd == fdRowReverse)
        FLineMaxWidth += Finite(e->MaxContentWidth()) + d;
      else
        FLineMaxWidth = std::max(FLineMaxWidth, Finite(e->MaxContentWidth()) + d);
      return true;
    }
    FLineMinWidth = 0;
    const bool fixedWidth = e->SizeFlags & 1;
    FLineMaxWidth = std::max(FLineMaxWidth, fixedWidth ? ABlock->LogicalWidth : Finite(e->MaxContentWidth()) + d);
    FLineMaxWidth = std::max(FLineMaxWidth, FFloatsWidth);
    MaxContentWidth = std::max(MaxContentWidth, FLineMaxWidth);
    FLineMaxWidth = FFloatsWidth = 0;
    return true;
  }
  if (f.Contains(trfOutofFlow) && !floated) return true;
  // 7. Inline content, atomic boxes and floats.
  Single minPart, maxPart;
  if (e && !e->IsText() && Atomic(e)) {
    const Single d = deltaX();
    minPart = Finite(e->MinContentWidth()) + d;
    maxPart = std::max(minPart, Finite(e->MaxContentWidth()) + d);
  } else {
    maxPart = std::fabs(ABlock->LogicalWidth);
    minPart = maxPart;
    const TBaseElementStyle* es = e ? e->BaseStyle() : nullptr;
    if (es && (es->WordBreak() == wbBreakWord || es->WordBreak() == wbBreakAll) &&
        (es->WhiteSpace == wsNormal || es->WhiteSpace == wsPreLine || es->WhiteSpace == wsPreWrap))
      minPart = 0;
    if (floated) FFloatsWidth += std::max(maxPart, Finite(e->MaxContentWidth()) + deltaX());
  }
  if (floated) {
    MinWidth = std::max(MinWidth, minPart);
    return true;
  }
  FLineMaxWidth += maxPart;
  const TBaseElementStyle* os = Owner ? Owner->BaseStyle() : nullptr;
  if (os && (os->WhiteSpace == wsNowrap || os->WhiteSpace == wsPre)) {
    FLineMinWidth += minPart;
  } else {
    const bool opportunity =
        (f.Contains(trfBreakBefore) && (!p || !p->Flags.Contains(trfProhibitRightBreak))) ||
        (!f.Contains(trfProhibitLeftBreak) && p && p->Flags.Contains(trfBreakAfter));
    if (opportunity) {
      MinWidth = std::max(MinWidth, FLineMinWidth);
      FLineMinWidth = minPart;
    } else {
      FLineMinWidth += minPart;
    }
  }
  return true;
}

void TFlow::UpdateMinMax() {
  for (THtLineBlock* b = LastBlock; b && b != FirstBlock; b = b->PreviousBlock) {
    if (Skipped(b)) continue;
    if (!b->Flags.Contains(trfCollapsible)) break;
    FLineMinWidth -= std::fabs(b->LogicalWidth);
    FLineMaxWidth -= std::fabs(b->LogicalWidth);
    b->Flags.Include(trfHidden);
    b->LogicalWidth = 0;
  }
  FLineMinWidth = std::max<Single>(FLineMinWidth, 0);
  FLineMaxWidth = std::max<Single>(FLineMaxWidth, 0);
  MinWidth = std::max(MinWidth, FLineMinWidth);
  FLineMaxWidth = std::max(FLineMaxWidth, FFloatsWidth);
  MaxContentWidth = std::max(MaxContentWidth, FLineMaxWidth);
  if (!Owner) return;
  TElementStyle* s = Owner->GetStyle();
  if (!s || !s->Declared(cspWidth) || s->Width().GetAuto()) return;
  const Single w = Finite(s->Width().GetPx());
  if (Floated(Owner)) MaxContentWidth = std::min(MaxContentWidth, w);
  if (Owner->IsReplacedElement()) {
    MinWidth = std::min(MinWidth, w);
    MaxContentWidth = std::min(MaxContentWidth, w);
  }
}

void TFlow::NextLine() {
  const TLineInfo& cur = FLines[size_t(Line)];
  FCurrentY += cur.Height + Single(cur.BottomMargin);
  FContentHeight = std::max(FContentHeight, FCurrentY);
  ++Line;
  if (Line >= LineCount()) FLines.emplace_back();
  TLineInfo& n = FLines[size_t(Line)];
  const THAlign align = FLines[size_t(Line - 1)].Align;
  n = TLineInfo{};
  n.Y = FCurrentY;
  n.Align = align;
  FCurrentX = 0;
}

// ---- Line breaking -----------------------------------------------------------------------------

namespace {

// The outer width of an element box on a line.
Single BoxWidth(const TElement* E) { return Finite(E->OuterRect.Right - E->OuterRect.Left); }

// Lays an atomic inline box or a float out at its shrink-to-fit width.
void LayoutAtomic(TElement* E, Single Space) {
  const Single w = E->ResolveWidth(Space);
  E->OuterRect.Right = E->OuterRect.Left + w;
  E->CalcRects();
  E->CalcLayout();
}

}  // namespace

bool TFlow::CalcLines() {
  bool result = false;
  TElement* owner = Owner;
  const TElementStyle* os = owner ? owner->GetStyle() : nullptr;
  const Single space = owner ? std::max<Single>(0, Finite(owner->InnerWidth)) : 0;
  FCurrentX = Single(TextIndent);
  FCurrentY = Single(StartY);
  FContentHeight = FCurrentY;
  FTabStops = nullptr;
  ContentWidth = 0;
  ContentRect = {400000, 400000, -400000, -400000};
  FLines.assign(1, TLineInfo{});
  Line = 0;
  FLines[0].Y = FCurrentY;
  FLines[0].Align = os ? os->TextAlign() : thLeft;
  THtLineBlock* lineStart = FirstNonPrintedBlock ? FirstNonPrintedBlock : FirstBlock;
  FirstBlocktoPrint = lineStart;
  Single prevBottomMargin = 0;  // the bottom margin of a block line just above
  bool prevBlockLine = false;
  while (lineStart) {
    TLineInfo& line = FLines[size_t(Line)];
    THtLineBlock* last = nullptr;        // last block on the line
    THtLineBlock* breakBlock = nullptr;  // last block after which the line may end
    THtLineBlock* prev = nullptr;
    bool hasContent = false, ended = false, blockLine = false, forced = false;
    const Single start = FCurrentX;
    for (THtLineBlock* b = lineStart; b; b = b->NextBlock) {
      TElement* e = b->E;
      if (b->Flags.Contains(trfHidden)) {
        last = b;
        continue;
      }
      if (InFlowBlock(b)) {
        if (hasContent || last) {
          ended = true;
          break;
        }
        last = b;
        blockLine = true;
        ended = true;
        break;
      }
      if (b->Flags.Contains(trfOutofFlow)) {
        // Floats sit at the pen; positioned boxes remember their static place.
        b->Left = FCurrentX;
        b->Top = FCurrentY;
        if (e && !b->Flags.Contains(trfProcessed)) {
          b->Flags.Include(trfProcessed);
          if (Floated(e)) {
            LayoutAtomic(e, space);
            result = true;
          }
        }
        last = b;
        continue;
      }
      if (b->Flags.Contains(trfLineBreak)) {
        last = b;
        ended = true;
        forced = true;
        hasContent = true;
        break;
      }
      if (prev && (prev->Flags.Contains(trfBreakAfter) || b->Flags.Contains(trfBreakBefore)) &&
          !prev->Flags.Contains(trfProhibitRightBreak) && !b->Flags.Contains(trfProhibitLeftBreak) &&
          Wraps(e && e->IsText() ? b : prev) && Wraps(b))
        breakBlock = prev;
      if (e && !e->IsText() && !Edge(b) && Atomic(e)) {
        if (!b->Flags.Contains(trfProcessed)) {
          LayoutAtomic(e, space);
          b->Flags.Include(trfProcessed);
        }
        b->LogicalWidth = BoxWidth(e);
      }
      const Single w = b->LogicalWidth;
      const TBaseElementStyle* es = e ? e->BaseStyle() : nullptr;
      const TCSSWordBreak wb = es ? es->WordBreak() : wbNormal;
      if (FCurrentX + w - 0.5f > space && Wraps(b) && !b->Flags.Contains(trfBlank)) {
        if (breakBlock) {
          last = breakBlock;
          ended = true;
          break;
        }
        // Nothing before it to break at: a word that may be cut is split.
        if ((wb == wbBreakWord || wb == wbBreakAll) && e && e->IsText()) {
          auto* t = static_cast<TTextElement*>(e);
          THtLineBlock* rest = t->SplitBlock(b, space - FCurrentX);
          if (rest != b) {
            if (b == LastBlock) LastBlock = rest;
            FCurrentX += b->LogicalWidth;
            last = b;
            hasContent = true;
            ended = true;
            break;
          }
          if (hasContent && b->PreviousBlock && b != lineStart) {
            last = b->PreviousBlock;
            ended = true;
            break;
          }
        }
        // Otherwise the block overflows the line.
      }
      FCurrentX += std::max<Single>(0, w);
      if (!Edge(b)) hasContent = true;
      last = b;
      prev = b;
    }
    if (!last) last = LastBlock;
    // Closing the line: white space after its end hangs (no room taken), inline
    // end edges come along.
    if (!blockLine) {
      for (;;) {
        THtLineBlock* n = last->NextBlock;
        const bool hang = last->Flags.Contains(trfBlank) && !last->Flags.Contains(trfLineBreak) &&
                          last->WhiteSpace() != wsPre && last->WhiteSpace() != wsPreWrap;
        if (hang && last->LogicalWidth > 0) last->LogicalWidth = -last->LogicalWidth;
        if (!n) break;
        const bool nHang = n->Flags.Contains(trfBlank) && !n->Flags.Contains(trfLineBreak) &&
                           n->WhiteSpace() != wsPre && n->WhiteSpace() != wsPreWrap;
        if (n->Flags.Contains(trfInlineEnd) || n->Flags.Contains(trfHidden) || (nHang && !InFlowBlock(n))) {
          last = n;
          continue;
        }
        break;
      }
    }
    static_cast<void>(start);
    line.FirstBox = lineStart;
    line.IsBlock = blockLine;
    if (blockLine) {
      TElement* e = lineStart->E;
      // Margins between siblings collapse: the larger of the two wins.
      Single top = FCurrentY;
      const Single mt = e ? e->MarginTop : 0;
      if (prevBlockLine && mt > 0 && prevBottomMargin > 0) top -= std::min(mt, prevBottomMargin);
      // The first child's top margin collapses through its parent's top edge.
      if (Line == 0 && mt > 0 && MarginsCollapseThrough(owner, true)) {
        if (mt > owner->MarginTop) {
          owner->OuterRect.Bottom += mt - owner->MarginTop;
          owner->MarginTop = mt;
          owner->CalcRects();
        }
        top -= mt;
      }
      FCurrentY = top;
      line.Y = top;
      if (e) {
        const Single w = e->ResolveWidth(space);
        Single left = 0;
        // Auto margins centre a block narrower than the line.
        if (TElementStyle* es = e->GetStyle()) {
          const bool autoL = es->Declared(cspMarginLeft) && es->MarginLeft().GetAuto();
          const bool autoR = es->Declared(cspMarginRight) && es->MarginRight().GetAuto();
          const Single rest = space - w;
          if (rest > 0 && autoL && autoR)
            left = std::floor(rest / 2);
          else if (rest > 0 && autoL)
            left = rest;
        }
        e->OuterRect = {left, top, left + w, top + (e->OuterRect.Bottom - e->OuterRect.Top)};
        e->CalcRects();
        lineStart->Left = left;
        lineStart->Top = top;
        if (e->CalcLayout()) result = true;
        // A top margin that grew by collapsing with the child's own first child
        // collapses with the sibling above as well.
        if (prevBlockLine && e->MarginTop > mt && prevBottomMargin > 0) {
          const Single extra = std::min(e->MarginTop, prevBottomMargin) - std::min(std::max<Single>(mt, 0), prevBottomMargin);
          if (extra > 0) {
            e->OffsetRects(0, -extra);
            top -= extra;
            FCurrentY = top;
            line.Y = top;
            lineStart->Top = top;
          }
        }
        line.Height = Finite(e->OuterRect.Bottom - e->OuterRect.Top);
        e->UpdatePosition(this);
        lineStart->LogicalWidth = w;
        lineStart->LogicalHeight = line.Height;
        lineStart->Line = Line;
        line.Width = CeilPx(w);
        ContentWidth = std::max(ContentWidth, CeilPx(left + w));
        UpdateContentRect({left, top, left + w, top + line.Height});
        prevBottomMargin = e->MarginBottom;
      }
      prevBlockLine = true;
    } else {
      if (CalcCurrentLine(lineStart, last, space, !last->NextBlock || forced)) result = true;
      prevBlockLine = false;
      prevBottomMargin = 0;
    }
    FContentHeight = std::max(FContentHeight, line.Y + line.Height);
    LastBlocktoPrint = last->NextBlock;
    if (!last->NextBlock) break;
    lineStart = last->NextBlock;
    NextLine();
  }
  if (ContentRect.Left > ContentRect.Right) ContentRect = {};
  // The bottom margin of a last block line collapses through an auto-height owner.
  if (Line < LineCount() && FLines[size_t(Line)].IsBlock && owner && FLines[size_t(Line)].FirstBox) {
    if (TElement* e = FLines[size_t(Line)].FirstBox->E) {
      const Integer c = e->CollapseBottomMargin(this);
      if (c > 0) FContentHeight -= Single(c);
    }
  }
  return result;
}

// ---- Placing a line ------------------------------------------------------------------------------

bool TFlow::CalcCurrentLine(THtLineBlock* First, THtLineBlock* Last, Single Space, bool IsLastLine) {
  TLineInfo& line = FLines[size_t(Line)];
  const TElementStyle* os = Owner ? Owner->GetStyle() : nullptr;
  // Vertical metrics: the owner's strut, then every block on the line.
  Single ascent = 0, descent = 0;
  if (Owner && Owner->Document && os) {
    if (THtFont* f = const_cast<TElementStyle*>(os)->GetFont(1.0f)) {
      Single h;
      FontLineMetrics(f, const_cast<TElementStyle*>(os), false, h, ascent);
      descent = h - ascent;
    }
  }
  Single width = 0;
  Integer blanks = 0;
  for (THtLineBlock* b = First;; b = b->NextBlock) {
    b->Line = Line;
    if (!b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow)) {
      if (b->LogicalWidth > 0) width += b->LogicalWidth;
      if (b->Flags.Contains(trfBlank) && b->LogicalWidth > 0) ++blanks;
      TElement* e = b->E;
      if (e && !e->IsText() && !Edge(b) && Atomic(e)) {
        // An atomic box sits on the baseline with its margin box bottom.
        b->LogicalHeight = Finite(e->OuterRect.Bottom - e->OuterRect.Top);
        b->Ascent = b->LogicalHeight;
        ascent = std::max(ascent, b->Ascent);
      } else if (e && e->IsText()) {
        ascent = std::max(ascent, b->Ascent);
        descent = std::max(descent, b->LogicalHeight - b->Ascent);
      }
    }
    if (b == Last || !b->NextBlock) break;
  }
  line.Ascent = ascent;
  line.Descent = descent;
  line.Leading = ascent;
  line.Trailing = descent;
  line.Height = std::max(line.Height, ascent + descent);
  line.Width = CeilPx(width);
  // Alignment; justified text ends its last line at the start.
  THAlign align = os ? os->TextAlign() : thLeft;
  const bool rtl = os && os->Direction() == cdRTL;
  if (align == thStart || align == thInherit) align = rtl ? thRight : thLeft;
  if (align == thEnd) align = rtl ? thLeft : thRight;
  line.Align = align;
  const Single indent = Line == 0 ? Single(TextIndent) : 0;
  const Single room = Space - indent - width;
  Single x = indent, gap = 0;
  if (align == thRight && room > 0)
    x += room;
  else if (align == thCenter && room > 0)
    x += room / 2;
  else if (align == thJustify && !IsLastLine && room > 0 && blanks > 0)
    gap = room / Single(blanks);
  line.LeftOffset = Integer(std::nearbyint(x));  // halves to even
  for (THtLineBlock* b = First;; b = b->NextBlock) {
    if (!b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow)) {
      b->Left = x;
      b->Top = line.Y + ascent - b->Ascent;
      if (b->LogicalWidth > 0) x += b->LogicalWidth;
      if (gap > 0 && b->Flags.Contains(trfBlank) && b->LogicalWidth > 0) {
        b->LogicalWidth += gap;
        x += gap;
      }
      TElement* e = b->E;
      if (e && !e->IsText() && !Edge(b) && Atomic(e)) e->UpdatePosition(this);
      if (b->LogicalWidth > 0 || (e && !e->IsText()))
        UpdateContentRect({b->Left, b->Top, b->Left + std::max<Single>(0, b->LogicalWidth), b->Top + b->LogicalHeight});
    }
    if (b == Last || !b->NextBlock) break;
  }
  ContentWidth = std::max(ContentWidth, CeilPx(x));
  return false;
}

// ---- Queries -------------------------------------------------------------------------------------

TElement* TFlow::GetLineElement(Integer ALine, Single x) {
  if (!Owner) return nullptr;
  TElement* best = nullptr;
  Single bestD = 10000;
  for (THtNode* n : Owner->Children()) {
    auto* c = dynamic_cast<TElement*>(n);
    if (!c || !c->Visible()) continue;
    const TBaseElementStyle* s = c->BaseStyle();
    if (s && (s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning)) continue;
    const Integer sl = c->StartLine(), el = c->EndLine();
    if (ALine < sl || ALine > el) continue;
    const TRectF r = c->Rects(ALine - sl);
    const Single d = x < r.Left ? r.Left - x : x > r.Right ? x - r.Right : 0;
    if (d < bestD) {
      bestD = d;
      best = c;
      if (d == 0) break;
    }
  }
  return best;
}

void TFlow::MoveLine(Integer Index, Single DX, Single DY) {
  if (Index < 0 || Index >= LineCount()) return;
  for (THtLineBlock* b = FLines[size_t(Index)].FirstBox; b && b->Line == Index; b = b->NextBlock) {
    b->Left += DX;
    b->Top += DY;
    if (b->E && !b->E->IsText() && !Edge(b)) b->E->OffsetRects(DX, DY);
  }
}
