// Flex layout: the children of a flex container measured, cut into flex lines,
// grown or shrunk along the main axis and aligned across each line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/document.h"
#include "render/element.h"

namespace {

constexpr Integer kUnlimitedPx = 1073741824;

// Style numbers and sizes enter the passes bounded, so no pass meets an infinity
// or a NaN however hostile the sheet.
Single Bounded(Single V, Single Limit = 1e7f) { return std::isfinite(V) ? std::clamp(V, -Limit, Limit) : 0; }
Single Factor(Single V) { return std::isfinite(V) && V > 0 ? std::min(V, 1e6f) : 0; }

// One line of a text item: its blocks, its width and its extent above and
// below the baseline.
struct TTextLine {
  THtLineBlock* From;
  THtLineBlock* To;
  Single Width, Ascent, Descent;
};

struct TFlexItem {
  TElement* E;      // nil: text straight inside the container, blocks B to Last
  THtLineBlock* B;
  Single Size;      // outer main size
  Single Grow, Shrink;
  bool Percent;     // flex-basis in percent
  // The size before flexing: shrinking takes from each item in proportion to
  // its shrink factor times this.
  Single Base = 0;
  THtLineBlock* Last = nullptr;
  // A text item's extent across the main axis, and where it is placed along (P)
  // and across (C); its widest unbreakable piece and its lines.
  Single Cross = 0, P = 0, C = 0, Min = 0;
  THtLineBlock* First = nullptr;  // its blocks without the blanks at either end
  THtLineBlock* End = nullptr;
  std::vector<TTextLine> Lines{};
};

bool BlankFlexBlock(const THtLineBlock* B) {
  return !B->Flags.Contains(trfText) || B->Flags.Contains(trfHidden) || B->Flags.Contains(trfSpace) ||
         B->Flags.Contains(trfBlank);
}

bool WrapsText(const THtLineBlock* B) {
  const TWhiteSpace ws = B->WhiteSpace();
  return ws != wsNowrap && ws != wsPre;
}

// A line of text may end between P and B.
bool BreakBetween(const THtLineBlock* P, const THtLineBlock* B) {
  return (P->Flags.Contains(trfBreakAfter) || B->Flags.Contains(trfBreakBefore)) &&
         !P->Flags.Contains(trfProhibitRightBreak) && !B->Flags.Contains(trfProhibitLeftBreak) && WrapsText(P) &&
         WrapsText(B);
}

// Breaks a text item's blocks into lines no wider than Limit where they may
// break (a piece wider than that stands alone); blanks that end or start a line
// hang and take no room (negative widths, as at the end of a flow's line).
void WrapTextItem(TFlexItem& It, Single Limit) {
  It.Lines.clear();
  if (!It.First) return;
  TTextLine ln{It.First, It.First, 0, 0, 0};
  bool content = false;  // the line holds more than blanks
  Single pending = 0;    // blanks since the line's last word
  for (THtLineBlock* b = It.First;; b = b->NextBlock) {
    const Single w = std::fabs(Bounded(b->LogicalWidth));
    if (BlankFlexBlock(b)) {
      if (content) pending += w;
      b->LogicalWidth = content ? w : -w;
    } else {
      // The piece from here to the next break, measured as one.
      Single piece = w;
      if (content && b != It.First && BreakBetween(b->PreviousBlock, b)) {
        for (THtLineBlock* n = b; n != It.End && !BreakBetween(n, n->NextBlock); n = n->NextBlock)
          piece += std::fabs(Bounded(n->NextBlock->LogicalWidth));
        if (ln.Width + pending + piece > Limit + 0.1f) {
          // The blanks before the break hang at the end of the line.
          for (THtLineBlock* x = b->PreviousBlock; x != ln.From && BlankFlexBlock(x); x = x->PreviousBlock)
            x->LogicalWidth = -std::fabs(x->LogicalWidth);
          It.Lines.push_back(ln);
          ln = {b, b, 0, 0, 0};
          pending = 0;
        }
      }
      ln.Width += pending + w;
      pending = 0;
      content = true;
      ln.Ascent = std::max(ln.Ascent, Bounded(b->Ascent()));
      ln.Descent = std::max(ln.Descent, Bounded(b->LogicalHeight() - b->Ascent()));
      b->LogicalWidth = w;
    }
    ln.To = b;
    if (b == It.End) break;
  }
  It.Lines.push_back(ln);
}

// Text straight inside a flex container: one item per run of text between the
// element items, its blanks at either end collapsed (they hang, as at the end
// of a line). Blanks alone make no item. Along a row it is as long as its one
// line and shrinks down to its widest unbreakable piece, wrapping; down a
// column it wraps at the container's width.
void MeasureTextItem(TFlexItem& It, bool Vertical, Single Width) {
  THtLineBlock* first = It.B;
  while (first != It.Last && BlankFlexBlock(first)) first = first->NextBlock;
  THtLineBlock* last = It.Last;
  while (last != first && BlankFlexBlock(last)) last = last->PreviousBlock;
  It.First = first;
  It.End = last;
  bool inside = false;
  Single piece = 0;
  It.Min = 0;
  for (THtLineBlock* b = It.B;; b = b->NextBlock) {
    if (b == first) inside = true;
    const Single w = std::fabs(Bounded(b->LogicalWidth));
    b->LogicalWidth = inside ? w : -w;
    if (inside) {
      if (b != first && BreakBetween(b->PreviousBlock, b)) piece = 0;
      if (!BlankFlexBlock(b)) piece += w;
      It.Min = std::max(It.Min, piece);
    }
    if (b == last) inside = false;
    if (b == It.Last) break;
  }
  WrapTextItem(It, Vertical ? Width : 1e7f);
  Single w = 0, h = 0;
  for (const TTextLine& l : It.Lines) {
    w = std::max(w, l.Width);
    h += l.Ascent + l.Descent;
  }
  It.Cross = Vertical ? w : h;
  It.Size = Vertical ? h : w;
  It.Grow = 0;
  It.Shrink = Vertical ? 0 : 1;
  It.Percent = false;
}

// The lines of a row's text item at its used width.
void FitTextItem(TFlexItem& It) {
  WrapTextItem(It, It.Size);
  Single h = 0;
  for (const TTextLine& l : It.Lines) h += l.Ascent + l.Descent;
  It.Cross = h;
}

// Places a text item's blocks line by line from P along and C across; the
// blanks after the last word stay at its end.
void PlaceTextItem(TFlexItem& It, bool Vertical, Integer Line) {
  const Single left = Vertical ? It.C : It.P;
  Single top = Vertical ? It.P : It.C;
  THtLineBlock* b = It.B;
  for (const TTextLine& l : It.Lines) {
    Single pen = left;
    for (;; b = b->NextBlock) {
      b->Line = Line;
      b->Left = pen;
      b->Top = top + l.Ascent - b->Ascent();
      pen += std::max<Single>(0, b->LogicalWidth);
      if (b == l.To) break;
    }
    top += l.Ascent + l.Descent;
    if (b == It.Last) return;
    b = b->NextBlock;
  }
  const THtLineBlock* end = It.End;
  for (;; b = b->NextBlock) {
    b->Line = Line;
    b->Left = end->Left + std::max<Single>(0, end->LogicalWidth);
    b->Top = end->Top;
    if (b == It.Last) break;
  }
}

TCSSAlignItems ItemAlign(TElement* E, TCSSAlignItems Items) {
  TElementStyle* s = E->GetStyle();
  return s && s->Declared(cspAlignSelf) ? s->AlignSelf() : Items;
}

// The item keeps the height the flex layout gave it: its block layout would
// take its content's height again.
void KeepHeight(TElement* E, Single H) {
  E->WritableBox().OuterRect.Bottom = E->WritableBox().OuterRect.Top + std::max<Single>(0, Bounded(H));
  E->CalcRects();
}

// The outer size of an item stretched across a line of outer size Size: its
// max and min sizes on that axis still bound its box.
Single Stretched(TElement* E, Single Size, bool Vertical) {
  TElementStyle* s = E->GetStyle();
  if (!s) return Size;
  const TNodeBox& b = E->Box();
  const Single sizing = Vertical
                            ? SizingDelta(s, b.PaddingTop + b.PaddingBottom, b.BorderTop() + b.BorderBottom())
                            : SizingDelta(s, E->PaddingLeft() + E->PaddingRight(), b.BorderLeft() + b.BorderRight());
  const Single frame =
      Bounded(Vertical ? E->InnerDeltaY() + E->OuterDeltaY() : E->InnerDeltaX() + E->OuterDeltaX());
  const Integer most = Vertical ? E->MaxHeight() : E->MaxWidth(), least = Vertical ? E->MinHeight() : E->MinWidth();
  Single content = Size - frame;
  if (most < kUnlimitedPx) content = std::min(content, Single(most) - sizing);
  content = std::max(content, Single(least) - sizing);
  return std::max<Single>(0, Bounded(content)) + frame;
}

bool HeightDeclared(TElement* E) {
  TElementStyle* s = E->GetStyle();
  if (!s) return false;
  TMeasure m = s->Height();
  return E->GetUserHeight() != 0 ||
         (s->Declared(cspHeight) && !m.GetAuto() && (m.MUnit() != muPercent || (E->Box().SizeFlags & sfHeightKnown)));
}

}  // namespace

bool TFlow::CalcFlexLines() {
  TElement* owner = Owner;
  InvalidatePaintBounds(owner);
  TElementStyle* os = owner ? owner->GetStyle() : nullptr;
  FCurrentX = 0;
  FCurrentY = Single(StartY);
  FContentHeight = FCurrentY;
  ContentWidth = 0;
  ContentRect = {400000, 400000, -400000, -400000};
  FLines.assign(1, TLineInfo{});
  Line = 0;
  FLines[0].Y = FCurrentY;
  if (!owner || !os) {
    ContentRect = {};
    return true;
  }
  FLinesOpen = true;
  const TCSSFlexDirection fd = os->FlexDirection();
  // In a vertical writing mode a row runs down the page and columns run across
  // it, from the right in the right-to-left modes (laid out from the left and
  // mirrored at the end). Such a box of automatic width takes its content's.
  const bool turned = owner->Flags.Contains(efVertical);
  const TCSSWritingMode wm = turned ? os->WritingMode() : wmHorizontalTB;
  const bool mirrored = wm == wmVerticalRL || wm == wmSidewaysRL;
  const bool autoWidth = turned && (!os->Declared(cspWidth) || os->Width().GetAuto());
  const bool vertical = (fd == fdColumn || fd == fdColumnReverse) != turned;
  const bool reverse = fd == fdRowReverse || fd == fdColumnReverse;
  const bool wraps = os->FlexWrap() != fwNowrap;
  const TCSSJustifyContent jc = os->JustifyContent();
  const TCSSAlignItems ai = os->AlignItems();
  const bool definiteH = owner->Box().SizeFlags & sfHeightKnown;
  const Single innerW = std::max<Single>(0, Bounded(owner->Box().InnerWidth));

  // The available main size.
  Single A;
  if (!vertical && autoWidth) {
    A = 1e7f;
  } else if (!vertical) {
    A = innerW;
    if (owner->IsFlexItem()) A = std::max(A, Bounded(owner->MinContentWidth()));
  } else if (definiteH) {
    A = std::max<Single>(0, Bounded(owner->Box().InnerHeight));
  } else {
    const Integer mh = owner->MaxHeight();
    A = mh < kUnlimitedPx ? Single(mh) : 1e7f;
  }

  // Items in order; positioned children are placed by the block layout after
  // the lines (their static place is the start of the content).
  std::vector<TFlexItem> all;
  bool words = false;  // the open text run holds more than blanks
  const auto closeText = [&] {
    if (!all.empty() && !all.back().E && !words) all.pop_back();
    words = false;
  };
  for (THtLineBlock* b = FirstBlock; b; b = b->NextBlock) {
    TElement* e = b->E;
    if (e && e->IsText() && e->GetParent() == owner && !b->Flags.Contains(trfOutofFlow)) {
      if (all.empty() || all.back().E || all.back().Last != b->PreviousBlock) {
        closeText();
        all.push_back({nullptr, b, 0, 0, 0, false});
      }
      all.back().Last = b;
      words = words || !BlankFlexBlock(b);
      continue;
    }
    if (!e || e->IsText() || b->Flags.Contains(trfInlineStart) || b->Flags.Contains(trfInlineEnd) ||
        b->Flags.Contains(trfHidden))
      continue;
    closeText();
    if (e->IsFlexItem()) {
      all.push_back({e, b, 0, 0, 0, false});
    } else if (b->Flags.Contains(trfOutofFlow)) {
      b->Left = 0;
      b->Top = FCurrentY;
    }
  }
  closeText();

  // Measures an item along the main axis: at content width for a row (its
  // width resolution takes the max-content width while InnerWidth is 0), laid
  // out at its width in the container for a column.
  const auto measure = [&](TFlexItem& it) {
    if (!it.E) return MeasureTextItem(it, vertical, innerW);
    TElement* e = it.E;
    TElementStyle* s = e->GetStyle();
    e->WritableBox().InnerWidth = 0;
    const Single w = Bounded(e->ResolveWidth(innerW));
    e->WritableBox().OuterRect = {0, FCurrentY, w, FCurrentY + Bounded(e->CalcHeight())};
    e->CalcRects();
    if (vertical) e->CalcLayout();
    e->WritableBox().SizeFlags &= ~Cardinal(sfWidthFixed);
    it.Grow = s ? Factor(s->FlexGrow()) : 0;
    it.Shrink = s ? Factor(s->FlexShrink()) : 0;
    Single basis = 0;
    bool given = false;
    it.Percent = false;
    if (s && s->Declared(cspFlexBasis)) {
      TMeasure m = s->FlexBasis();
      if (!m.GetAuto()) {
        basis = std::max<Single>(0, Bounded(m.GetPx()));
        it.Percent = m.MUnit() == muPercent;
        given = true;
      }
    }
    if (basis != 0)
      it.Size = std::max(Bounded(e->MinContentWidth()), basis) + Bounded(e->OuterDeltaX());
    else if (given && !vertical)
      // A zero basis ("flex: 1") starts the item from nothing, so that growing
      // shares the line by the grow factors alone, whatever the content.
      it.Size = Bounded(e->OuterDeltaX()) + Bounded(e->InnerDeltaX());
    else
      it.Size = vertical ? Bounded(e->CalcHeight()) : Bounded(e->CalcWidth());
    if (basis == 0) it.Percent = false;
  };
  const auto minimum = [&](const TFlexItem& it) {
    TElement* e = it.E;
    if (!e) return vertical ? it.Size : it.Min;
    if (!vertical) {
      // A declared width is no floor: the item shrinks down to its content's
      // min-content width (or to the declared width when that is smaller).
      Single content = Bounded(e->MinContentWidth());
      TElementStyle* s = e->GetStyle();
      if (s && !e->IsReplacedElement()) {
        TMeasure w = s->Width();
        if (!w.GetAuto() && w.MUnit() != muPercent) {
          const TFlow* f = e->SelfFlow();
          Single specified = Bounded(w.GetPx());
          if (s->BoxSizing() == bsBorderbox) specified -= Bounded(e->InnerDeltaX());
          content = std::min(specified, f && !e->Flags.Contains(efVertical) ? Bounded(f->MinWidth) : 0.0f);
        }
      }
      return std::max(Single(e->MinWidth()), content) + Bounded(e->OuterDeltaX()) + Bounded(e->InnerDeltaX());
    }
    return std::max(Single(e->MinHeight()), Bounded(e->Box().ContentHeight)) + Bounded(e->OuterDeltaY()) +
           Bounded(e->InnerDeltaY());
  };

  Single cross = 0;     // where the next column line starts across
  Integer counted = 0;  // lines that share spare cross space
  size_t next = 0;
  std::vector<TFlexItem*> line;
  while (next < all.size()) {
    PLineInfo L = &FLines[size_t(Line)];
    L->Align = thLeft;
    L->Height = 0;
    L->Y = FCurrentY;
    Single S = 0, G = 0, K = 0;
    line.clear();
    for (; next < all.size(); ++next) {
      TFlexItem& it = all[next];
      measure(it);
      if (S + it.Size > A + 0.1f && wraps && !line.empty()) break;
      it.Base = it.Size;
      G += it.Grow;
      K += it.Shrink * it.Base;
      S += it.Size;
      line.push_back(&it);
    }
    if (line.empty()) break;
    if (vertical && !definiteH) A = std::max(S, Single(owner->MinHeight()));
    if (!vertical && autoWidth) A = std::max(S, Single(owner->MinWidth()));
    const Single n = Single(line.size());
    const Single F = A - S;
    Single start = 0, gap = 0;
    switch (jc) {
      case jcFlexEnd:
        start = F;
        break;
      case jcCenter:
        start = F / 2;
        break;
      case jcSpaceBetween:
        gap = F / std::max<Single>(1, n - 1);
        break;
      case jcSpaceAround:
        gap = start = F / (n + 1);
        break;
      default:
        break;
    }
    Single growRatio = 0, shrinkRatio = 0;
    if (G > 0 && A > S) {
      growRatio = F / G;
      start = gap = 0;
    }
    if (K > 0 && A < S) {
      shrinkRatio = (S - A) / K;
      start = gap = 0;
    }
    // Placement order: last to first for the reverse directions.
    if (reverse) std::reverse(line.begin(), line.end());

    // Flexible lengths: the percent-basis items first, then passes over all items
    // until the overflow is gone or stops falling; an item stopped at its
    // minimum leaves the shrinking.
    if (growRatio != 0 || shrinkRatio != 0) {
      double R = double(S) - double(A);
      std::vector<bool> pinned(line.size(), false);
      const auto pass = [&](bool PercentOnly) {
        for (size_t i = 0; i < line.size(); ++i) {
          TFlexItem& it = *line[i];
          if (PercentOnly && !it.Percent) continue;
          const Single old = it.Size;
          if (growRatio != 0 && it.Grow != 0) it.Size = Bounded(it.Size + it.Grow * growRatio);
          if (shrinkRatio != 0 && it.Shrink != 0 && it.Base > 0 && !pinned[i]) {
            it.Size = Bounded(it.Size - shrinkRatio * it.Shrink * it.Base);
            const Single m = minimum(it);
            if (it.Size < m) {
              it.Size = m;
              pinned[i] = true;
              K -= it.Shrink * it.Base;
            }
          }
          R -= double(old) - double(it.Size);
        }
      };
      pass(true);
      // Every pass that goes on pins an item or takes the whole overflow, so
      // the passes are bounded by the items; the bound also holds rounding.
      for (size_t guard = 0; std::fabs(R) > 0.01 && guard <= line.size() + 1; ++guard) {
        const double before = R;
        pass(false);
        if (R >= before) break;
        growRatio = 0;
        if (K > 0.0001f) shrinkRatio = Single(std::max(0.0, R / K));
        else break;
        if (R <= 0.01) break;
      }
    }

    // Placement along the main axis.
    Single sum = 0;
    for (TFlexItem* it : line) sum += it->Size;
    Single p = start;
    if (jc == jcFlexStart && reverse) p = A - sum;
    L->FirstBox = line.front()->B;
    Single W = 0;  // the widest item of a column line
    for (TFlexItem* it : line) {
      TElement* e = it->E;
      it->B->Line = Line;
      if (!e) {
        if (!vertical) FitTextItem(*it);
        it->P = p;
        it->C = vertical ? cross : FCurrentY;
        if (vertical)
          W = std::max(W, it->Cross);
        else
          L->Height = std::max(L->Height, it->Cross);
      } else if (!vertical) {
        const Single top = FCurrentY;
        e->WritableBox().OuterRect = {p, top, p + it->Size, top + Bounded(e->CalcHeight())};
        e->CalcRects();
        e->CalcLayout();
        L->Height = std::max(L->Height, Bounded(e->CalcHeight()));
      } else {
        // Laid out at this width when measured: the box only moves (its content
        // is placed relative to it) and takes its main size.
        const Single w = Bounded(e->CalcWidth());
        e->WritableBox().OuterRect = {cross, p, cross + w, p + it->Size};
        KeepHeight(e, it->Size);
        W = std::max(W, w);
      }
      p += it->Size + gap;
    }
    if (vertical) L->Height = W;

    // Across the line.
    const auto alignAcross = [&](TFlexItem& It, Single Top, Single H, PLineInfo Ln) {
      TElement* e = It.E;
      if (!e) {
        // Text takes the container's alignment; stretching leaves it at the start.
        It.C = ai == aiFlexEnd ? Top + H - It.Cross : ai == aiCenter ? Top + (H - It.Cross) / 2 : Top;
        return;
      }
      const TCSSAlignItems a = ItemAlign(e, ai);
      if (!vertical) {
        const Single h = Bounded(e->CalcHeight());
        switch (a) {
          case aiFlexStart:
            e->OffsetRects(0, Top - e->Box().OuterRect.Top);
            break;
          case aiFlexEnd:
            e->OffsetRects(0, Top + H - h - e->Box().OuterRect.Top);
            break;
          case aiCenter:
            e->OffsetRects(0, Top + (H - h) / 2 - e->Box().OuterRect.Top);
            break;
          case aiNormal:
          case aiStretch:
            // From the line's top; an item of a declared height keeps it.
            e->OffsetRects(0, Top - e->Box().OuterRect.Top);
            if (!HeightDeclared(e)) KeepHeight(e, Stretched(e, H, true));
            Ln->Align = thCenter;
            break;
          default:
            break;
        }
      } else {
        const Single w = Bounded(e->CalcWidth());
        Single left = e->Box().OuterRect.Left;
        switch (a) {
          case aiFlexStart:
            left = Top;
            break;
          case aiFlexEnd:
            left = Top + H - w;
            break;
          case aiCenter:
            left = Top + (H - w) / 2;
            break;
          case aiNormal:
          case aiStretch:
            if (!(e->Box().SizeFlags & (sfWidthFixed | sfWidthKnown))) {
              const Single h = Bounded(e->CalcHeight());
              e->WritableBox().OuterRect.Right = e->WritableBox().OuterRect.Left + Stretched(e, H, false);
              e->CalcRects();
              if (std::fabs(e->Box().OuterRect.Right - e->Box().OuterRect.Left - w) > 0.01f) e->CalcLayout();
              KeepHeight(e, h);
              Ln->Align = thCenter;
            }
            break;
          default:
            break;
        }
        e->OffsetRects(left - e->Box().OuterRect.Left, 0);
      }
      e->CalcRects();
    };
    for (TFlexItem* it : line) alignAcross(*it, FCurrentY, L->Height, L);
    if (!vertical || L->Align == thCenter) ++counted;
    NextLine();
    FLines[size_t(Line)].Height = 0;
    if (vertical) cross = FCurrentY;

    if (next >= all.size()) {
      // Spare cross space of a definite-height row container goes to the lines.
      FLines.pop_back();
      --Line;
      if (!vertical && definiteH && owner->Box().InnerHeight > FContentHeight && counted > 0) {
        const Single extra = (owner->Box().InnerHeight - FContentHeight) / Single(counted);
        Single y = Single(StartY);
        for (Integer i = 0; i <= Line; ++i) {
          TLineInfo& li = FLines[size_t(i)];
          li.Y = y;
          li.Height += extra;
          y += li.Height;
        }
        for (TFlexItem& it : all) {
          const Integer i = std::clamp<Integer>(it.B->Line, 0, Line);
          alignAcross(it, FLines[size_t(i)].Y, FLines[size_t(i)].Height, &FLines[size_t(i)]);
        }
        FCurrentY = y;
      }
      break;
    }
  }
  if (all.empty()) {
    // Nothing to place: one empty line.
    FLines.assign(1, TLineInfo{});
    Line = 0;
    FLines[0].Y = FCurrentY;
  }

  if (autoWidth) {
    // The box's width follows from its outer rectangle (CalcRects).
    const Single thickness = vertical ? FCurrentY - Single(StartY) : A;
    owner->WritableBox().OuterRect.Right += thickness - owner->Box().InnerWidth;
    owner->WritableBox().InnerWidth = thickness;
  }
  if (mirrored) {
    const Single extent = owner->Box().InnerWidth;
    for (TFlexItem& it : all) {
      if (!it.E) {
        Single& at = vertical ? it.C : it.P;
        at = extent - at - (vertical ? it.Cross : it.Size);
        continue;
      }
      const TRectF& r = it.E->Box().OuterRect;
      it.E->OffsetRects(extent - r.Left - r.Right, 0);
    }
  }

  // wrap-reverse: the lines run from the cross end, and within each line the
  // cross start and end change places: a mirror across the whole cross extent.
  if (os->FlexWrap() == fwReverse && !all.empty()) {
    if (!vertical) {
      const Single c0 = Single(StartY);
      const Single c1 = std::max(FCurrentY, definiteH ? c0 + Bounded(owner->Box().InnerHeight) : FCurrentY);
      for (TFlexItem& it : all) {
        if (!it.E) {
          it.C = c0 + c1 - it.C - it.Cross;
          continue;
        }
        const TRectF& r = it.E->Box().OuterRect;
        it.E->OffsetRects(0, c0 + c1 - r.Top - r.Bottom);
      }
      for (Integer i = 0; i <= Line && size_t(i) < FLines.size(); ++i) {
        TLineInfo& li = FLines[size_t(i)];
        li.Y = c0 + c1 - li.Y - li.Height;
      }
    } else {
      const Single extent = std::max(owner->Box().InnerWidth, FCurrentY);
      for (TFlexItem& it : all) {
        if (!it.E) {
          it.C = extent - it.C - it.Cross;
          continue;
        }
        const TRectF& r = it.E->Box().OuterRect;
        it.E->OffsetRects(extent - r.Left - r.Right, 0);
      }
    }
  }

  // The blocks follow their boxes; relative offsets come last.
  for (TFlexItem& it : all) {
    TElement* e = it.E;
    THtLineBlock* b = it.B;
    if (!e) {
      PlaceTextItem(it, vertical, b->Line);
      const Single w = vertical ? it.Cross : it.Size, h = vertical ? it.Size : it.Cross;
      const Single l = vertical ? it.C : it.P, t = vertical ? it.P : it.C;
      UpdateContentRect({l, t, l + w, t + h});
      continue;
    }
    b->Left = e->Box().OuterRect.Left;
    b->Top = e->Box().OuterRect.Top;
    b->LogicalWidth = Bounded(e->CalcWidth());
    b->SetLogicalHeight(Bounded(e->CalcHeight()));
    e->UpdatePosition(this);
    UpdateContentRect({b->Left, b->Top, b->Left + b->LogicalWidth, b->Top + b->LogicalHeight()});
  }

  if (ContentRect.Left > ContentRect.Right) ContentRect = {};
  if (vertical) {
    // The columns' ends (the relative offsets left out).
    Single bottom = Single(StartY);
    for (TFlexItem& it : all) bottom = std::max(bottom, it.E ? it.B->Top + it.B->LogicalHeight() : it.P + it.Size);
    FContentHeight = bottom;
    ContentWidth = Integer(std::lround(std::max(owner->Box().InnerWidth, FCurrentY)));
  } else {
    ContentWidth = Integer(std::lround(A));
    FContentHeight = std::max(FContentHeight, FCurrentY);
  }
  FLinesOpen = false;
  FLines.Fit();
  return true;
}
