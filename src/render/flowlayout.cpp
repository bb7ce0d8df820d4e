// The flow's box building bookkeeping (min-content and max-content widths),
// line breaking and the placing of each line.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "render/document.h"
#include "render/element.h"
#include "render/pixelround.h"
#include "render/textelement.h"
#include "css/floatmap.h"
#include "draw/hyphenation.h"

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

bool Floated(const TElement* E) { return const_cast<TElement*>(E)->Floats(); }

// The width a block declares for itself (a length, not a percentage), as a
// content width; a width taken from its container is not known while boxes are
// built and says nothing of the content, so it gives nothing here.
bool OwnWidth(TElement* E, Single& W) {
  if (E->GetUserWidth() != 0) {
    W = Single(E->GetUserWidth());
    return true;
  }
  TElementStyle* s = E->GetStyle();
  if (!s || !s->Declared(cspWidth)) return false;
  TMeasure m = s->Width();
  if (m.GetAuto() || m.MUnit() == muPercent) return false;
  W = Finite(m.GetPx());
  if (s->BoxSizing() == bsBorderbox) W = std::max<Single>(0, W - Finite(E->InnerDeltaX()));
  return true;
}

// The white-space mode that decides whether a line may break at a block.
bool Wraps(const THtLineBlock* B) {
  const TWhiteSpace ws = B->WhiteSpace();
  return ws != wsNowrap && ws != wsPre;
}

// A block with nothing between its top and bottom margins: no content height,
// border or padding there, no formatting context of its own.
bool CollapsesThrough(TElement* E) {
  if (E->IsText()) return false;
  const TNodeBox& b = E->Box();
  return b.OuterRect.Bottom - b.OuterRect.Top - b.MarginTop() - b.MarginBottom() <= 0 &&
         MarginsCollapseThrough(E, true) && MarginsCollapseThrough(E, false);
}

// An empty block whose margins left through the owner's top edge: it takes no room.
bool EmptyAtTop(const TLineInfo& L) {
  return L.IsBlock && L.Height == 0 && L.FirstBox && L.FirstBox->E && CollapsesThrough(L.FirstBox->E);
}

// Only empty inline lines (an empty anchor between blocks) and empty blocks come
// before line N: a block there still touches the owner's top edge. A run of more
// empty lines than kMaxEmptyAtTop counts as content, so that a flow of thousands
// of empty blocks is not walked again for each of them.
constexpr Integer kMaxEmptyAtTop = 256;

bool AtFlowTop(const TLineList& Lines, Integer N) {
  if (N > kMaxEmptyAtTop) return false;
  for (Integer i = 0; i < N && i < Integer(Lines.size()); ++i) {
    const TLineInfo& l = Lines[size_t(i)];
    if (EmptyAtTop(l)) continue;
    if (l.IsBlock || l.Height > 0 || l.TopMargin + l.BottomMargin != 0) return false;
  }
  return true;
}

// Margins that meet collapse into one: the largest positive one plus the most
// negative one.
Single Collapsed(std::initializer_list<Single> Margins) {
  Single pos = 0, neg = 0;
  for (Single m : Margins) {
    pos = std::max(pos, m);
    neg = std::min(neg, m);
  }
  return pos + neg;
}

// How far two adjoining margins overlap once collapsed.
Single Overlap(Single A, Single B) { return A + B - Collapsed({A, B}); }

// The owner's own top margin as its style gives it (collapsing has not touched it).
Single OwnMarginTop(TElement* Owner) {
  TElementStyle* s = Owner->GetStyle();
  return s && s->GeneralProps.Contains(cgMargin) ? Finite(s->MarginTopPx()) : 0;
}

// A first child's top margin M leaves the owner's content and collapses with the
// owner's own top margin and those of the empty blocks above the child (lines
// before N).
void CollapseIntoOwnerTop(TElement* Owner, const TLineList& Lines, Integer N, Single M,
                          Single M2 = 0) {
  Single pos = 0, neg = 0;
  const auto add = [&](Single V) {
    pos = std::max(pos, V);
    neg = std::min(neg, V);
  };
  add(OwnMarginTop(Owner));
  add(M);
  add(M2);
  for (Integer i = 0; i < N && i < Integer(Lines.size()); ++i)
    if (const TLineInfo& l = Lines[size_t(i)]; EmptyAtTop(l)) {
      add(l.FirstBox->E->Box().MarginTop());
      add(l.FirstBox->E->Box().MarginBottom());
    }
  const Single m = pos + neg;
  if (m == Owner->Box().MarginTop()) return;
  Owner->WritableBox().OuterRect.Bottom += m - Owner->WritableBox().MarginTop();
  Owner->WritableBox().SetMarginTop(m);
  Owner->CalcRects();
}

// The positive and negative parts of the margins that meet at E's top edge once
// laid out: its own, and through its top those of the empty blocks and of the
// first block in its flow.
void TopMarginParts(TElement* E, Single& Pos, Single& Neg, Integer Depth = 0) {
  const Single own = OwnMarginTop(E);
  Pos = std::max(Pos, own);
  Neg = std::min(Neg, own);
  TFlow* f = E->SelfFlow();
  if (!f || Depth > 64 || !MarginsCollapseThrough(E, true)) return;
  for (Integer i = 0; i < std::min(f->LineCount(), kMaxEmptyAtTop); ++i) {
    const TLineInfo& l = *f->GetLine(i);
    if (EmptyAtTop(l)) {
      for (Single m : {l.FirstBox->E->Box().MarginTop(), l.FirstBox->E->Box().MarginBottom()}) {
        Pos = std::max(Pos, m);
        Neg = std::min(Neg, m);
      }
    } else if (l.IsBlock) {
      if (l.FirstBox && l.FirstBox->E) TopMarginParts(l.FirstBox->E, Pos, Neg, Depth + 1);
      return;
    } else if (l.Height > 0 || l.TopMargin + l.BottomMargin != 0) {
      return;
    }
  }
}

}  // namespace

// ---- Box building ------------------------------------------------------------------------------

namespace {
// AddBlock's last word-break answers and the styles it read them from (a
// paragraph's own text and that of its inline elements take turns).
struct TBreakAnywhereCache {
  std::array<const TBaseElementStyle*, 4> Styles{};
  std::array<bool, 4> Answers{};
  uint8_t Next = 0;
  bool Of(const TBaseElementStyle* S) {
    for (size_t i = 0; i < Styles.size(); ++i)
      if (Styles[i] == S) return Answers[i];
    const TCSSWordBreak wb = S->WordBreak();
    const bool answer = wb == wbBreakWord || wb == wbBreakAll;
    Styles[Next] = S;
    Answers[Next] = answer;
    Next = uint8_t((Next + 1) % Styles.size());
    return answer;
  }
};
thread_local TBreakAnywhereCache tBreakAnywhere;

// A run of skipped blocks longer than this keeps AddBlock's answer.
constexpr Integer kLongSkipRun = 32;
}  // namespace

void TFlow::ForgetBreakAnywhereStyle() { tBreakAnywhere.Styles.fill(nullptr); }

// Read once per layout of the flow: every text and box added asks it.
bool TFlow::KeepsWordsTogether() const {
  if (FKeepsWords == 0) {
    const TBaseElementStyle* os = Owner ? Owner->BaseStyle() : nullptr;
    FKeepsWords = os && (os->WhiteSpace == wsNowrap || os->WhiteSpace == wsPre) ? 2 : 1;
  }
  return FKeepsWords == 2;
}

void TFlow::InsertAfter(THtLineBlock* B, THtLineBlock* At) {
  if (B->PreviousBlock || B->NextBlock || B == FirstBlock) Unlink(B);
  THtLineBlock* next = At ? static_cast<THtLineBlock*>(At->NextBlock) : static_cast<THtLineBlock*>(FirstBlock);
  if (!next) {
    AppendBlock(B);
    return;
  }
  ForgetSkipRun();
  B->PreviousBlock = At;
  B->NextBlock = next;
  next->PreviousBlock = B;
  if (At)
    At->NextBlock = B;
  else
    FirstBlock = B;
}

bool TFlow::AddBlock(THtLineBlock* ABlock) {
  // The last block before ABlock that is not skipped. A run of skipped blocks
  // long enough to matter keeps its answer, so that the run is walked once.
  THtLineBlock* p = LastBlock;
  bool longRun = false;
  if (p && FRare && FRare->SkipRunEnd == p) {
    p = FRare->SkipRunBefore;
    longRun = true;
  } else {
    for (Integer walked = 0; p && Skipped(p); p = p->PreviousBlock) longRun = ++walked > kLongSkipRun;
  }
  ForgetSkipRun();
  const bool r = AddBlockAfter(ABlock, p);
  if (longRun && LastBlock == ABlock && Skipped(ABlock)) {
    Rare().SkipRunEnd = ABlock;
    Rare().SkipRunBefore = p;
  }
  return r;
}

bool TFlow::AddBlockAfter(THtLineBlock* ABlock, THtLineBlock*& p) {
  const THtTextRunFlags& f = ABlock->Flags;
  // A block or a break after a text's folded last blank removes it: the blank
  // gets its block back first.
  if (p && p->BlankFolded() && (InFlowBlock(ABlock) || f.Contains(trfLineBreak))) p = UnfoldLast(p);
  // 1. Collapsible white space at the start, after white space, a block or a break.
  if (f.Contains(trfCollapsible) && (!p || p->Flags.Contains(trfCollapsible) || p->BlankFoldedSoft() ||
                                     p->Flags.Contains(trfBlock) || p->Flags.Contains(trfLineBreak))) {
    ABlock->LogicalWidth = 0;
    // A kept newline still ends its line, whatever white space came before it.
    if (!f.Contains(trfLineBreak) && ((!f.Contains(trfBreakBefore) && !f.Contains(trfBreakAfter)) || !p ||
                                      p->Flags.Contains(trfBreakAfter) || p->BlankFoldedSoft())) {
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
      // A text that was only this white space (between an inline and a block)
      // shows nothing: its runs are not kept (a big page has tens of thousands
      // of such texts); its next pass prepares them again. The hidden block
      // stays: selection and caret positions read it.
      if (TElement* o = p->E; o && o->IsText() && o->LineBlocks().Count() == 1)
        static_cast<TTextElement*>(o)->FRuns.Reset();
      p = before;
      while (p && (p->Flags.Contains(trfOutofFlow) || p->Flags.Contains(trfInlineStart))) p = p->PreviousBlock;
    }
    FLineMinWidth = std::max<Single>(FLineMinWidth, 0);
    FLineMaxWidth = std::max<Single>(FLineMaxWidth, 0);
  }
  // 3. Link.
  AppendBlock(ABlock);
  // 4. A forced break closes the line; collapsible white space before it is
  // removed at the line's end, so it counts in neither width.
  if (f.Contains(trfLineBreak)) {
    for (THtLineBlock* q = p; q && q->Flags.Contains(trfCollapsible) && !q->Flags.Contains(trfLineBreak);
         q = q->PreviousBlock) {
      FLineMinWidth = std::max<Single>(0, FLineMinWidth - std::fabs(q->LogicalWidth));
      FLineMaxWidth = std::max<Single>(0, FLineMaxWidth - std::fabs(q->LogicalWidth));
    }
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
    const Single least = Finite(e->MinContentWidth()) + d;
    Single own = 0;
    const Single item = (OwnWidth(e, own) ? own : Finite(e->MaxContentWidth())) + d;
    const TBaseElementStyle* os = Owner ? Owner->BaseStyle() : nullptr;
    // The items of a row sit side by side (an inline-flex container's as a
    // flex one's); a row that does not wrap needs them all side by side.
    if (os && (os->fDisplay == dsFlex || os->fDisplay == dsInlineFlex)) {
      const TCSSFlexDirection fd = os->FlexDirection();
      const bool row = fd == fdRow || fd == fdRowReverse;
      FLineMinWidth = row && os->FlexWrap() == fwNowrap ? FLineMinWidth + least : std::max(FLineMinWidth, least);
      MinWidth = std::max(MinWidth, FLineMinWidth);
      FLineMaxWidth = row ? FLineMaxWidth + item : std::max(FLineMaxWidth, item);
      return true;
    }
    FLineMinWidth = std::max(FLineMinWidth, least);
    MinWidth = std::max(MinWidth, FLineMinWidth);
    FLineMinWidth = 0;
    FLineMaxWidth = std::max(FLineMaxWidth, item);
    FLineMaxWidth = std::max(FLineMaxWidth, FFloatsWidth);
    MaxContentWidth = std::max(MaxContentWidth, FLineMaxWidth);
    FLineMaxWidth = FFloatsWidth = 0;
    return true;
  }
  if (f.Contains(trfOutofFlow) && !floated) return true;
  // 7. Inline content, atomic boxes and floats.
  Single minPart, maxPart;
  Single foldedBlank = 0;  // (read once: a text's look)
  if (e && !e->IsText() && Atomic(e)) {
    const Single d = deltaX();
    minPart = Finite(e->MinContentWidth()) + d;
    maxPart = std::max(minPart, Finite(e->MaxContentWidth()) + d);
  } else {
    foldedBlank = ABlock->BlankFolded() ? FoldedBlankWidth(ABlock) : 0;
    maxPart = std::fabs(ABlock->BlankFolded() ? ABlock->LogicalWidth - foldedBlank : ABlock->LogicalWidth);
    minPart = maxPart;
    const TBaseElementStyle* es = e ? e->BaseStyle() : nullptr;
    // word-break is an ancestor walk: read once per style of the last few,
    // and not for what has no width (the edges of nested inline elements).
    if (es && (minPart != 0 || ABlock->BlankFolded()) &&
        (es->WhiteSpace == wsNormal || es->WhiteSpace == wsPreLine || es->WhiteSpace == wsPreWrap)) {
      FBreakAnywhere = tBreakAnywhere.Of(es);
      if (FBreakAnywhere) minPart = 0;
    }
    if (floated) FFloatsWidth += std::max(maxPart, Finite(e->MaxContentWidth()) + deltaX());
  }
  if (floated) {
    MinWidth = std::max(MinWidth, minPart);
    return true;
  }
  AddInlineWidths(ABlock, p, minPart, maxPart, foldedBlank, KeepsWordsTogether(), p && p->BlankFoldedSoft(),
                  ABlock->BlankFoldedSoft());
  return true;
}

TFlow::TTextBlocks::TTextBlocks(const TFlow& Flow, const TTextElement* Text, Single SpaceWidth)
    : Style(Text->BaseStyle()),
      FoldedBlank(Text->BorrowsStyle ? SpaceWidth : 0),
      Wraps(Style && (Style->WhiteSpace == wsNormal || Style->WhiteSpace == wsPreLine ||
                      Style->WhiteSpace == wsPreWrap)),
      Soft((Text->Flags.Contains(efLineBreak) ? wsPreLine : Style ? Style->WhiteSpace : wsNormal) == wsNormal),
      OwnerNowrap(Flow.KeepsWordsTogether()) {}

bool TFlow::AddTextBlockFully(THtLineBlock* ABlock, TTextBlocks& Text) {
  // AddBlock's steps for a word or a blank after a block that is not skipped:
  // nothing collapses, nothing closes the line, and the text's style and the
  // owner's white space are those already read.
  const THtTextRunFlags& f = ABlock->Flags;
  if (FRare && FRare->SkipRunEnd) return AddBlock(ABlock);
  THtLineBlock* p = LastBlock;
  for (Integer walked = 0; p && Skipped(p); p = p->PreviousBlock)
    if (++walked > kLongSkipRun) return AddBlock(ABlock);
  if (f.Contains(trfLineBreak) || f.Contains(trfBlock) ||
      f.Contains(trfOutofFlow) || f.Contains(trfTab) ||
      (f.Contains(trfCollapsible) && (!p || p->Flags.Contains(trfCollapsible) || p->BlankFoldedSoft() ||
                                      p->Flags.Contains(trfBlock) || p->Flags.Contains(trfLineBreak))))
    return AddBlock(ABlock);
  // The word-break answer is read once per text, by the first block that
  // asks it (AddTextWidths reads what is read).
  const bool folded = ABlock->BlankFolded();
  if (Text.Wraps && Text.BreakAnywhere < 0 &&
      ((folded ? ABlock->LogicalWidth - Text.FoldedBlank : ABlock->LogicalWidth) != 0 || folded))
    Text.BreakAnywhere = tBreakAnywhere.Of(Text.Style);
  AddTextWidths(ABlock, p, Text);
  return true;
}

THtLineBlock* TFlow::UnfoldLast(THtLineBlock* B) {
  ForgetSkipRun();
  THtLineBlock* blank = static_cast<TTextElement*>(B->E)->UnfoldBlank(B);
  if (B == LastBlock) LastBlock = blank;
  return blank;
}

void TFlow::UpdateMinMax() {
  {
    THtLineBlock* p = LastBlock;
    while (p && Skipped(p)) p = p->PreviousBlock;
    if (p && p->BlankFolded()) UnfoldLast(p);
  }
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
Single BoxWidth(const TElement* E) { return Finite(E->Box().OuterRect.Right - E->Box().OuterRect.Left); }
Single BoxHeight(const TElement* E) { return Finite(E->Box().OuterRect.Bottom - E->Box().OuterRect.Top); }

// Lays an atomic inline box or a float out at its shrink-to-fit width.
bool LayoutAtomic(TElement* E, Single Space) {
  const Single w = E->ResolveWidth(Space);
  E->WritableBox().OuterRect.Right = E->WritableBox().OuterRect.Left + w;
  E->CalcRects();
  return E->CalcLayout();
}

// Whole pixels, halves to even.
Single RoundEven(Single V) { return std::isfinite(V) ? Single(std::nearbyint(std::clamp<double>(V, -1e9, 1e9))) : 0; }

bool Collapsing(TWhiteSpace W) { return W == wsNormal || W == wsNowrap || W == wsPreLine; }

// The baseline of an atomic inline box below its margin-box top: that of its last
// line of inline content, found through block children; none (-1) without one
// or when the box clips its content (its bottom margin edge then serves).
Single BoxBaseline(TElement* E, Integer Depth = 0) {
  TElementStyle* s = E->GetStyle();
  TFlow* f = E->SelfFlow();
  if (!f || !s || Depth > 64 || s->OverflowY() != eoVisible || s->OverflowX() != eoVisible) return -1;
  // A flex container's is that of its first item.
  if ((s->fDisplay == dsFlex || s->fDisplay == dsInlineFlex) && f->LineCount() > 0) {
    const THtLineBlock* b = f->FLines[0].FirstBox;
    if (!b || !b->E) return -1;
    if (b->E->IsText()) return E->TopDelta() + b->Top + b->Ascent();
    const Single cb = BoxBaseline(b->E, Depth + 1);
    return cb >= 0 ? E->TopDelta() + b->E->Box().OuterRect.Top + cb : -1;
  }
  for (Integer i = f->LineCount() - 1; i >= 0; --i) {
    const TLineInfo& L = f->FLines[size_t(i)];
    if (!L.FirstBox || L.Height <= 0) continue;
    if (L.IsBlock) {
      TElement* c = L.FirstBox->E;
      if (!c || c->IsText()) continue;
      const Single cb = BoxBaseline(c, Depth + 1);
      if (cb >= 0) return E->TopDelta() + c->Box().OuterRect.Top + cb;
      continue;
    }
    return E->TopDelta() + L.Y + L.Ascent;
  }
  return -1;
}

// The pixels of a given line-height for a style and its font size; 0 when normal.
Single GivenLineHeight(TElementStyle* S, Single FontSize) {
  if (!S) return 0;
  TMeasure lh = S->LineHeight();
  if (lh.GetAuto() || lh.Flags.Contains(mfInitial)) return 0;  // normal
  const Single v = lh.FMUnit == muNone ? lh.FValue * FontSize : lh.GetPx();
  return std::isfinite(v) && v > 0 ? v : 0;
}

// A text among the owner's first children that borrows S, the owner's style,
// and took MeasureFont's answer for S at box building (with the line-height of
// S in its look): a page's tens of thousands of flows mostly have one (a text,
// or the white space between blocks), which spares each flow's strut the
// look-up of its font and the walk for its line-height.
const TTextElement* OwnStyleText(TElement* Owner, TElementStyle* S) {
  constexpr Integer kLooked = 4;
  Integer looked = 0;
  for (THtNode* n : Owner->Children()) {
    if (++looked > kLooked) break;
    // A text is told by its flag (no virtual class test): only texts borrow a style.
    if (!n->InMarkedFamily() || !static_cast<const TStyledHTMLNode*>(n)->IsText()) continue;
    const auto* t = static_cast<const TTextElement*>(n);
    if (t->GetStyle() == S && t->Font()) return t;
  }
  return nullptr;
}

}  // namespace

// A style's line-height, text-align and direction are ancestor walks, and a
// page has a line per dozen blocks: a pass reads the owner's once, and a text
// style's metrics once per style (its texts run on over several lines, and
// most are the owner's own), or once per font and line-height where the style
// pass read it. Nothing a pass does changes a style or a font.
struct TFlow::TLinePass {
  TElementStyle* Style = nullptr;  // the owner's
  THAlign Align = thLeft;
  // The owner's strut, when its font gives one.
  bool Strut = false;
  Single StrutHeight = 0, StrutAscent = 0;

  bool RTL() {
    if (!FDirection) FDirection = Style && Style->Direction() == cdRTL ? 2 : 1;
    return FDirection == 2;
  }
  // The owner's given line-height (0: normal).
  Single Given() {
    if (!FGivenRead) FGiven = Style ? GivenOf(Style) : 0, FGivenRead = true;
    return FGiven;
  }
  // A text's line-height in pixels and ascent, as FontLineMetrics gives them.
  // They follow from the font and the line-height alone, so texts of other
  // styles (links, emphasis) share them where the style pass read the
  // line-height for them.
  [[gnu::always_inline]] void TextMetrics(const TTextElement* T, Single& H, Single& A) {
    THtFont* F = T->Font();
    TElementStyle* S = T->GetStyle();
    TMetrics key{F, S, false, THtTextLook::lhLength, 0, 0, 0};
    key.Known = T->StyleLineHeight(key.Kind, key.Factor);
    for (size_t i = 0; i < FMetricsUsed; ++i)
      if (const TMetrics& m = FMetrics[i]; m.Font == F && m.Font &&
          (m.Style == S || (key.Known && m.Known && m.Kind == key.Kind && m.Factor == key.Factor))) {
        H = m.Height;
        A = m.Ascent;
        return;
      }
    KeptLineMetrics(F, S, false, key.Known ? key.Kind : THtTextLook::lhLength, key.Factor, H, A);
    key.Height = H;
    key.Ascent = A;
    Keep(key);
  }
  // Metrics read elsewhere (the strut: the owner's own texts have its font).
  void Keep(THtFont* F, TElementStyle* S, Single H, Single A) { Keep({F, S, false, {}, 0, H, A}); }
  // FoldedBlankWidth of a folded block, and a block's white space: each its
  // owner's alone (a text's blocks are its words), read once for a run of
  // blocks of one owner.
  Single FoldedBlank(const THtLineBlock* B) {
    if (!B->BlankFolded()) return 0;
    if (const TElement* e = B->E; e != FBlankOf) FBlankOf = e, FBlank = FoldedBlankWidth(B);
    return FBlank;
  }
  // (Asked of most blocks of a line, mostly again of the same owner: inlined.)
  [[gnu::always_inline]] TWhiteSpace WhiteSpace(const THtLineBlock* B) {
    const TElement* e = B->E;
    const bool text = B->Flags.Contains(trfText);
    if (e != FSpaceOf || text != FSpaceOfText || !FSpaceRead) [[unlikely]]
      FSpaceOf = e, FSpaceOfText = text, FSpaceRead = true, FSpace = B->WhiteSpace();
    return FSpace;
  }
  [[gnu::always_inline]] bool Wraps(const THtLineBlock* B) {
    const TWhiteSpace ws = WhiteSpace(B);
    return ws != wsNowrap && ws != wsPre;
  }
  // The owner's given line-height from the line-height the style pass read for
  // its own text's look (Kind not lhLength), as GivenOf would find it.
  void KnowGiven(THtTextLook::TLineHeightKind Kind, Single Factor) {
    const Single v = Kind == THtTextLook::lhNumber ? Factor * (Style ? Finite(Style->IntFontSize * Style->Zoom) : 0)
                     : Kind == THtTextLook::lhPixels ? Factor
                                                      : 0;
    FGiven = std::isfinite(v) && v > 0 ? v : 0;
    FGivenRead = true;
  }
  // A style's given line-height (0: normal).
  Single GivenOf(TElementStyle* S) {
    for (size_t i = 0; i < FGivensUsed; ++i)
      if (const TGiven& g = FGivens[i]; g.Style == S && S) return g.Value;
    const Single v = GivenLineHeight(S, S ? Finite(S->IntFontSize * S->Zoom) : 0);
    FGivens[FNextGiven] = {S, v};
    FNextGiven = (FNextGiven + 1) % FGivens.size();
    FGivensUsed = std::max(FGivensUsed, FNextGiven == 0 ? FGivens.size() : FNextGiven);
    return v;
  }

 private:
  // (No member initializers: the arrays below are left unset.)
  struct TMetrics {
    const THtFont* Font;
    const TElementStyle* Style;
    bool Known;  // Kind and Factor are the style's line-height
    THtTextLook::TLineHeightKind Kind;
    Single Factor;
    Single Height, Ascent;
  };
  void Keep(const TMetrics& M) {
    FMetrics[FNextMetrics] = M;
    FNextMetrics = (FNextMetrics + 1) % FMetrics.size();
    FMetricsUsed = std::max(FMetricsUsed, FNextMetrics == 0 ? FMetrics.size() : FNextMetrics);
  }
  struct TGiven {
    const TElementStyle* Style;
    Single Value;
  };
  // Filled in turn; only the first ...Used entries are read (a pass starts
  // with none, and a page has tens of thousands of passes).
  std::array<TMetrics, 8> FMetrics;
  std::array<TGiven, 8> FGivens;
  size_t FNextMetrics = 0, FNextGiven = 0, FMetricsUsed = 0, FGivensUsed = 0;
  uint8_t FDirection = 0;  // 0 unread, 1 left to right, 2 right to left
  bool FGivenRead = false;
  Single FGiven = 0;
  const TElement* FBlankOf = nullptr;
  Single FBlank = 0;  // a block without an owner has none
  const TElement* FSpaceOf = nullptr;
  bool FSpaceOfText = false, FSpaceRead = false;
  TWhiteSpace FSpace = wsNormal;
};

namespace {

// AddToLine merges B's metrics: not an inline edge or a collapsible blank.
// Space gives B's white space (a line pass has mostly read it for the block
// already). (Asked of every block of a line: inlined.)
template <class TSpace>
[[gnu::always_inline]] inline bool Measured(const THtLineBlock* B, TSpace&& Space) {
  if ((Edge(B) || B->Flags.Contains(trfBlank)) && !B->Flags.Contains(trfLineBreak)) {
    if (!B->Flags.Contains(trfText) || !B->Flags.Contains(trfBlank)) return false;
    const TWhiteSpace ws = Space();
    if (ws != wsNowrap && ws != wsPre && ws != wsPreWrap) return false;
  }
  return true;
}
[[gnu::always_inline]] inline bool Measured(const THtLineBlock* B) {
  return Measured(B, [B] { return B->WhiteSpace(); });
}

}  // namespace

bool TFlow::AddToLine(PLineInfo L, THtLineBlock* B) {
  if (!L || !B || !Measured(B)) return false;
  const bool text = B->Flags.Contains(trfText);
  const Single h = Finite(B->LogicalHeight()), a = Finite(B->Ascent()), d = h - a;
  // The owner's middle offset (its font size over 3.5), read by middle and top alignment.
  const auto middle = [this] {
    const TBaseElementStyle* os = Owner ? Owner->BaseStyle() : nullptr;
    return os ? Finite(os->IntFontSize * os->Zoom) / 3.5f : 0;
  };
  // The ascent and descent of the font of a box's element (text-top and text-bottom).
  const auto fontMetrics = [&](Single& fa, Single& fd) {
    fa = a;
    fd = d;
    TElementStyle* s = B->E ? B->E->GetStyle() : nullptr;
    if (THtFont* f = s && B->E->Document() ? s->MeasureFont() : nullptr) {
      fa = std::round(Finite(f->Ascent));
      fd = std::round(Finite(f->Descent));
    }
  };
  const auto baseline = [&] {
    if (text) {
      L->Ascent = std::max(L->Ascent, a);
      L->Descent = std::max(L->Descent, d);
    } else {
      L->Leading = std::max(L->Leading, a);
      L->Trailing = std::max(L->Trailing, d);
    }
  };
  switch (B->VAlign) {
    case vaBottom:
      if (h > L->Height) (text ? L->Ascent : L->Leading) += h - L->Height;
      break;
    case vaSub:
      if (!text) {
        baseline();
        break;
      }
      L->Ascent = std::max(L->Ascent, a);
      L->Descent = std::max(L->Descent, d + h / 4);
      break;
    case vaSuper:
      if (!text) {
        baseline();
        break;
      }
      L->Ascent = std::max(L->Ascent, a + h / 4);
      L->Descent = std::max(L->Descent, d);
      break;
    case vaTextTop:
    case vaTextBottom: {
      if (text) {
        baseline();
        break;
      }
      Single fa, fd;
      fontMetrics(fa, fd);
      const Single baseAscent = std::max(L->Ascent, fa);
      if (B->VAlign == vaTextTop) {
        // Hangs from the text top: its bottom lies h below it.
        L->Trailing = std::max(L->Trailing, h - baseAscent);
      } else {
        // Stands on the text bottom: its top lies h above it.
        L->Leading = std::max(L->Leading, h - fd);
        L->Trailing = std::max(L->Trailing, fd);
      }
      L->Height = std::max(L->Height, L->Leading + L->Trailing);
      break;
    }
    case vaMiddle: {
      const Single m = middle();
      L->Ascent = std::max(L->Ascent, h / 2 + m);
      L->Descent = std::max(L->Descent, h / 2 - m);
      break;
    }
    case vaTop:
      if (text) {
        const Single m = middle();
        L->Ascent = std::max(L->Ascent, h / 2 + m);
        L->Descent = std::max(L->Descent, h / 2 - m);
      }
      break;
    default:
      baseline();
      break;
  }
  L->Leading = std::max(L->Leading, L->Ascent);
  L->Trailing = std::max(L->Trailing, L->Descent);
  L->Height = std::max({L->Height, L->Leading + L->Trailing, h});
  L->Height = std::max(L->Height, L->Ascent + L->Descent);
  return true;
}

namespace {

// Content is left for a later page: the element and its ancestors are no longer
// complete.
void ClearCompleteness(THtNode* E) {
  for (THtNode* n = E; n; n = n->Parent())
    if (TStyledHTMLNode* s = AsStyledNode(n)) s->Flags.Exclude(efCompletelyDrawn);
}

bool BlockLevel(TElement* E) {
  const TElementStyle* s = E ? E->GetStyle() : nullptr;
  if (!s || E->IsText()) return false;
  switch (s->fDisplay) {
    case dsBlock: case dsTable: case dsTableRow: case dsTableRowGroup: case dsListItem: case dsFlex:
      return true;
    default:
      return false;
  }
}

// A block of the flow whose element forces a page break before (After false) or
// after it, not yet taken on an earlier pass.
bool ForcedBreak(TElement* E, bool After) {
  const TElementStyle* s = E && !E->IsText() ? E->GetStyle() : nullptr;
  if (!s) return false;
  if ((After ? s->PageBreakAfter() : s->PageBreakBefore()) != pbAlways) return false;
  return !E->Flags.Contains(After ? efPBAfterProcessed : efPBBeforeProcessed);
}

}  // namespace

namespace {

// The line length of a vertical box: its height when known, else the viewport's.
Single VerticalLineLength(TElement* E) {
  if (E->Box().SizeFlags & sfHeightKnown) return E->Box().InnerHeight;
  THtDocument* d = E->Document();
  return d && d->Box().InnerHeight > 0 ? d->Box().InnerHeight : E->Box().InnerHeight;
}

// The writing mode of the nearest element that declares one (vertical-rl when
// only the flag was inherited from a box without a style).
TCSSWritingMode DeclaredWritingMode(TElement* E) {
  for (TElement* x = E; x; x = x->GetParent())
    if (const TElementStyle* s = x->GetStyle(); s && s->Declared(cspWritingMode)) return s->WritingMode();
  return wmVerticalRL;
}

// The baseline of an atomic box in turned lines, its physical width Across
// thick, from its edge where the upright top turns (the right one, the left in
// sideways-lr). Upright glyphs of the vertical modes share their central
// baseline: the box's (the middle of its last line of text, or of the box)
// meets the middle of its font's ascent and descent. sideways-lr keeps the
// alphabetic baseline: its last line's, or the box stands on it.
Single TurnedBoxAscent(TElement* Owner, TElement* E, Single Across) {
  const TCSSWritingMode m = DeclaredWritingMode(Owner);
  const bool central = m == wmVerticalRL || m == wmVerticalLR;
  if (!central && m != wmSidewaysLR) return Across;
  // The box's own last line of inline content (lines turned as its own mode says).
  const TLineInfo* last = nullptr;
  TElementStyle* s = E->GetStyle();
  if (TFlow* f = E->SelfFlow(); f && E->Flags.Contains(efVertical) && s && s->OverflowX() == eoVisible &&
                                    s->OverflowY() == eoVisible && !E->IsReplacedElement())
    for (Integer i = f->LineCount() - 1; i >= 0 && !last; --i)
      if (const TLineInfo& L = f->FLines[size_t(i)]; L.FirstBox && L.Height > 0 && !L.IsBlock) last = &L;
  const TCSSWritingMode own = DeclaredWritingMode(E);
  const bool ownRL = own == wmVerticalRL || own == wmSidewaysRL;
  // The last line's left edge from the box's left margin edge.
  const auto lineLeft = [&] {
    return E->LeftDelta() + (ownRL ? E->Box().InnerWidth - last->Y - last->Height : last->Y);
  };
  if (!central) return last && own == wmSidewaysLR ? Finite(lineLeft() + last->Ascent) : Across;
  const Single mid = last && own != wmSidewaysLR ? Across - lineLeft() - last->Height / 2 : Across / 2;
  THtFont* f = s && E->Document() ? s->MeasureFont() : nullptr;
  const Single fa = f ? std::round(Finite(f->Ascent)) : 0, fd = f ? std::round(Finite(f->Descent)) : 0;
  return Finite(mid + (fa - fd) / 2);
}

// A block of a vertical box that writes the same way is laid out in the box's
// upright lines turned: along the line it takes the line's length as its
// height, across it its own width; the turn puts it in place.
bool TurnedBlock(const TElement* Owner, TElement* E) {
  return Owner && E && !E->IsText() && Owner->Flags.Contains(efVertical) && E->Flags.Contains(efVertical);
}

// Of automatic height: a turned block's fills the line's length.
bool AutoHeight(TElement* E) {
  TElementStyle* s = E->GetStyle();
  return E->GetUserHeight() == 0 && (!s || !s->Declared(cspHeight) || s->Height().GetAuto());
}

// Its margin before it across the lines (the right one in the right-to-left
// modes), or after it.
Single TurnedMargin(TElement* Owner, const TElement* E, bool After) {
  const TCSSWritingMode m = DeclaredWritingMode(Owner);
  const bool rl = m == wmVerticalRL || m == wmSidewaysRL;
  return rl != After ? E->Box().MarginRight() : E->Box().MarginLeft();
}

}  // namespace

bool TFlow::CalcLines() {
  InvalidatePaintBounds(Owner);
  bool result = false;
  TElement* owner = Owner;
  const TElementStyle* os = owner ? owner->GetStyle() : nullptr;
  // A paged document breaks a flex container's content into lines like any
  // block's, so that it can continue on the next page. Text straight inside the
  // container makes items of its own; text of a vertical container is not turned
  // as an item, nor is text that is not an item's (an inline child's that was
  // not made a box): rather than leave text unplaced or upright, such a
  // container keeps its lines.
  if (os && (os->fDisplay == dsFlex || os->fDisplay == dsInlineFlex) && !(owner->Document() && owner->Document()->Paged)) {
    const bool turned = owner->Flags.Contains(efVertical);
    bool keepLines = false;
    for (THtLineBlock* b = FirstBlock; b && !keepLines; b = b->NextBlock)
      keepLines = b->Flags.Contains(trfText) && !b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfSpace) &&
                  !b->Flags.Contains(trfBlank) && b->E && (turned || b->E->GetParent() != owner);
    if (!keepLines) return CalcFlexLines();
  }
  // A vertical owner lays its lines out upright along its height and turns them
  // after (ApplyWritingMode).
  const bool vertical = owner && !owner->IsText() && owner->Flags.Contains(efVertical);
  const Single inner =
      owner ? std::max<Single>(0, Finite(vertical ? VerticalLineLength(owner) : owner->Box().InnerWidth)) : 0;
  // Columns: lines as wide as one column, spread over the columns at the end.
  // (One column unless the owner declares a count or a width of them, as
  // ColumnCount answers: asked of every flow.)
  const bool columnsDeclared = os && (os->Declared(cspColumnCount) || os->Declared(cspColumnWidth));
  const Integer columns = owner && !owner->IsText() && columnsDeclared ? std::clamp(owner->ColumnCount(), 1, 1000) : 1;
  const Single columnGap = columns > 1 ? Single(RoundI(owner->ColumnGapPx())) : 0;
  const Single fullSpace =
      columns > 1 ? std::max<Single>(0, std::trunc((RoundEven(inner) - (columns - 1) * columnGap) / columns))
                  : RoundEven(inner);
  FCurrentX = Single(TextIndent);
  FCurrentY = Single(StartY);
  FContentHeight = FCurrentY;
  ForgetTabStops();
  FDecimalTab = false;
  FLinesOpen = true;
  const bool tabs = HasTabStops();
  Single lastTabEnd = -1;
  ContentWidth = 0;
  ContentRect = {400000, 400000, -400000, -400000};
  FLines.assign(1, TLineInfo{});
  Line = 0;
  FLines[0].Y = FCurrentY;
  TLinePass pass;
  pass.Style = const_cast<TElementStyle*>(os);
  pass.Align = os ? os->TextAlign() : thLeft;
  FLines[0].Align = pass.Align;
  // Paged: only what fits above the page bottom is laid out; the rest waits for
  // the next page (FirstNonPrintedBlock), and the owner and its ancestors learn
  // through efCompletelyDrawn that content is left.
  THtDocument* doc = owner ? owner->Document() : nullptr;
  const bool paging = doc && doc->Paged && os && os->fPosition != epAbsolute && os->fPosition != epFixed &&
                      os->fPosition != epRunning && os->Float() == fNone && !owner->InAbsolute();
  const bool avoidInside = paging && os->PageBreakInside() == pbAvoid;
  const bool pageHadContent = paging && doc->FPagingFlag;
  bool mayBreak = pageHadContent;
  Single pageLimit = 0, pageRoom = 0;  // pageRoom: one column's
  Integer pageColumn = 0;               // the column of the tall one the lines reach
  // The column bottoms the lines must not cross, in this flow's coordinates: the
  // first at columnFirst, then every columnStep, columnCount columns in all (this
  // box's own columns, or those of the box of columns it lies in).
  Single columnFirst = 0, columnStep = 0;
  Integer columnCount = 1;
  // Margins that meet an unforced page break are truncated: an owner going on
  // from an earlier page starts this page at the break (unless a forced break
  // ended its last part), and so does a block the parent's pass put at the
  // break, for the first child whose top margin collapses through its top.
  bool topAtBreak = false;
  if (paging) {
    const bool continued = owner == doc ? doc->Page > 0 : !owner->StartsOnCurrentPage();
    topAtBreak = continued ? Paging().ForcedBreakPage != doc->Page - 1
                           : Paging().ResumePage == doc->Page || (FTopAtBreak && MarginsCollapseThrough(owner, true));
  }
  if (paging) {
    pageRoom = RoundEven(doc->PageBottom() - (owner == doc ? 0 : owner->GetRealTop() + owner->Box().OuterRect.Top) -
                         owner->TopDelta());
    // Inside a box of several columns the lines run on in one tall column until
    // the box spreads them: the room reaches down the box's other columns too.
    for (TElement* a = owner == doc ? nullptr : owner->Parent(); a && a != doc; a = a->Parent()) {
      const Integer n = a->IsText() || !a->GetStyle() ? 1 : std::clamp(a->ColumnCount(), 1, 1000);
      if (n < 2) continue;
      const Single column =
          RoundEven(doc->PageBottom() - (a->GetRealTop() + a->Box().OuterRect.Top) - a->TopDelta());
      if (column > 0 && columns == 1) {
        columnFirst = pageRoom;
        columnStep = column;
        columnCount = n;
      }
      if (column > 0) pageRoom += column * Single(n - 1);
      break;
    }
    pageLimit = pageRoom * columns;
    if (columns > 1) {
      columnFirst = columnStep = pageRoom;
      columnCount = columns;
    }
  }
  // A block inside another block's float context sees that block's floats. A
  // context without floats gives nothing to inherit: no map is made for it (a
  // page has a block per paragraph, and few floats).
  if (owner && !owner->IsText()) {
    TStyledHTMLNode* c = owner->Container();
    if (owner->HasFloatMap() ||
        (c && c != owner && c->HasFloatMap() && c->GetFloatMap()->HasBands() && !owner->IsBlockContainer())) {
      TBlockFloats* m = owner->GetFloatMap();
      m->Clear();
      m->InheritFloats();
    }
  }
  const auto floatMap = [owner]() -> TBlockFloats* {
    return owner && owner->HasFloatMap() ? owner->GetFloatMap() : nullptr;
  };
  // The owner's strut: every line of inline content is at least this tall.
  // Read at the first line that may read it: a flow of blocks alone needs none
  // (a block line's metrics are its box's).
  bool strutRead = false;
  Single strutA = 0, strutD = 0;
  const auto readStrut = [&] {
    strutRead = true;
    if (!owner || !owner->Document() || !os) return;
    auto* s = const_cast<TElementStyle*>(os);
    const TTextElement* t = OwnStyleText(owner, s);
    THtTextLook::TLineHeightKind kind = THtTextLook::lhLength;  // unread
    Single factor = 0;
    if (t && t->StyleLineHeight(kind, factor)) pass.KnowGiven(kind, factor);
    if (THtFont* f = t ? t->Font() : s->MeasureFont()) {
      KeptLineMetrics(f, s, false, kind, factor, pass.StrutHeight, pass.StrutAscent);
      pass.Keep(f, s, pass.StrutHeight, pass.StrutAscent);
      pass.Strut = true;
      strutA = pass.StrutAscent;
      strutD = pass.StrutHeight - strutA;
    }
  };
  // The width left to the current line beside the floats of its band.
  Single space = fullSpace, leftW = 0, rightW = 0;
  const auto available = [&](const TLineInfo& L) {
    leftW = rightW = 0;
    Single intrusion = 0;
    if (TBlockFloats* m = floatMap()) {
      const Single w = m->AvailableWidth(FCurrentY, L.Height + Single(L.TopMargin + L.BottomMargin), leftW, rightW);
      intrusion = RoundEven(inner - w);
    }
    space = std::max<Single>(0, fullSpace - intrusion);
  };
  Single lastFloatTop = 0;  // a float never rises above an earlier one
  // The page ends before the current line: the lines before it are the page's,
  // spread over the columns of a full page (else they stay in the one tall
  // column, past the page's bottom).
  const auto spreadFullPage = [&] {
    if (columns < 2 || Line == 0) return;
    --Line;
    BalanceColumns(columns, columnGap, pageRoom, true);
    ++Line;
  };
  THtLineBlock* lineStart = FirstNonPrintedBlock ? FirstNonPrintedBlock : FirstBlock;
  FirstBlocktoPrint = lineStart;
  // The bottom margin of a block line just above, as its positive and negative
  // parts: margins collapsed through an empty block may hold both.
  Single prevPos = 0, prevNeg = 0;
  Integer throughLine = -1;     // the last empty block line margins collapsed through
  Single throughMargin = 0;     // and the margin they made
  bool prevBlockLine = false;
  // The flags the walk below tests, as masks of THtLineBlock::FlagBits.
  constexpr uint32_t kHidden = THtLineBlock::FlagsOf({trfHidden}), kBlock = THtLineBlock::FlagsOf({trfBlock}),
                     kOutofFlow = THtLineBlock::FlagsOf({trfOutofFlow}),
                     kLineBreak = THtLineBlock::FlagsOf({trfLineBreak}),
                     kBreakBefore = THtLineBlock::FlagsOf({trfBreakBefore}),
                     kProhibitLeft = THtLineBlock::FlagsOf({trfProhibitLeftBreak}),
                     kText = THtLineBlock::FlagsOf({trfText}),
                     kEdge = THtLineBlock::FlagsOf({trfInlineStart, trfInlineEnd});
  while (lineStart) {
    PLineInfo line = &FLines[size_t(Line)];
    if (!strutRead &&
        (paging || floatMap() || !InFlowBlock(lineStart) || lineStart->Flags.Contains(trfHidden)))
      readStrut();
    line->Ascent = line->Leading = strutA;
    line->Descent = line->Trailing = strutD;
    line->Height = strutA + strutD;
    available(*line);
    THtLineBlock* last = nullptr;        // last block on the line
    THtLineBlock* breakBlock = nullptr;  // last block after which the line may end
    // Floats read the line's height while it fills: those of the chain, and
    // those of a float context it lies in (paged, the page's bottom as well).
    const bool measures = paging || FHoldsOutOfFlow || floatMap();
    THtLineBlock* prev = nullptr;
    // Wraps(prev) when read with it (-1: not read).
    int8_t prevWrapsRead = -1;
    const auto prevWraps = [&] {
      if (prevWrapsRead < 0) prevWrapsRead = pass.Wraps(prev);
      return prevWrapsRead > 0;
    };
    TElement* lastMeasured = nullptr;
    // Beside no floats (positioned boxes alone on the chain) only a float
    // placed on the line reads its height: the blocks before one are merged
    // when it comes (or floats appear), and not at all on a line without.
    bool deferred = measures && !paging && !floatMap();
    const auto measureUpTo = [&](const THtLineBlock* To) {
      for (THtLineBlock* q = lineStart; q && q != To; q = q->NextBlock)
        if (!q->Flags.Contains(trfHidden) && !q->Flags.Contains(trfOutofFlow) && q->E && q->E != lastMeasured &&
            AddToLine(line, q))
          lastMeasured = q->E;
      deferred = false;
    };
    bool hasContent = false, ended = false, blockLine = false, forced = false;
    // The line's blocks before it are found unmarked processed after the line is placed.
    THtLineBlock* cleared = lineStart;
    for (THtLineBlock* b = lineStart; b && !ended; b = b->NextBlock) {
      TElement* e = b->E;
      // The block's flags as they stand until it is placed or unfolded below.
      const uint32_t f = b->FlagBits();
      if (f & kHidden) {
        last = b;
        continue;
      }
      if ((f & (kBlock | kOutofFlow)) == kBlock) {
        if (paging && ForcedBreak(e, false)) {
          e->Flags.Include(efPBBeforeProcessed);
          ++doc->FPageCounter;
          e->ApplyPageOrientation();
          // Nothing on the page yet: the break is already made.
          if (doc->FPagingFlag) {
            ClearCompleteness(owner);
            WritablePaging().ForcedBreakPage = doc->Page;
            if (b == lineStart) {
              LastBlocktoPrint = b;
              spreadFullPage();
              FLinesOpen = false;
              return result;
            }
            ended = true;
            break;
          }
        }
        if (!hasContent && !last) {
          last = b;
          blockLine = true;
        }
        ended = true;
        break;
      }
      if (f & kOutofFlow) {
        last = b;
        if (e && !b->Flags.Contains(trfProcessed) && !e->IsText() && Floated(e)) {
          if (deferred) measureUpTo(b);
          const bool hadContent = paging && doc->FPagingFlag;
          b->Flags.Include(trfProcessed);
          // Laid out where the line stands, then placed beside the earlier floats;
          // one that does not fit beside the line's content goes below the line.
          Single top = std::max(FCurrentY, lastFloatTop);
          e->WritableBox().OuterRect = {FCurrentX, top, FCurrentX + BoxWidth(e), top + BoxHeight(e)};
          e->CalcRects();
          if (LayoutAtomic(e, inner)) result = true;
          if (BoxWidth(e) > space - FCurrentX && hasContent)
            top = std::max(top, FCurrentY + line->Height + Single(line->TopMargin + line->BottomMargin));
          // In columns, one that would cross a column's bottom starts the next.
          for (Integer k = 1; paging && k < columns && pageRoom > 0; ++k)
            if (const Single bottom = pageRoom * Single(k);
                top < bottom && top + BoxHeight(e) > bottom && top > bottom - pageRoom) {
              top = bottom;
              break;
            }
          b->Left = FCurrentX;
          b->Top = top;
          e->UpdatePosition(this);
          Single rel = 0;
          if (TElementStyle* es = e->GetStyle(); es && es->fPosition == epRelative && es->Declared(cspTop))
            rel = Finite(es->Top().GetPx());
          // A float crossing the page bottom (the last column's, in columns),
          // not taller than half a page, goes to the next page when this one has
          // content.
          if (hadContent && b->Top + BoxHeight(e) > (columns > 1 ? pageLimit : pageRoom) &&
              BoxHeight(e) < doc->PageHeightPixels / 2 && !owner->InFixed()) {
            b->Flags.Exclude(trfProcessed);
            e->BeforeCalcLayout();
            ClearCompleteness(owner);
            if (b == lineStart || !b->PreviousBlock) {
              LastBlocktoPrint = lineStart;
              spreadFullPage();
              FLinesOpen = false;
              return false;
            }
            last = b->PreviousBlock;
            ended = true;
            break;
          }
          lastFloatTop = std::max(lastFloatTop, b->Top - rel);
          available(*line);
          if (FCurrentX - 0.5f > space && breakBlock && Wraps(breakBlock)) {
            last = breakBlock;
            ended = true;
          }
        } else if (!b->Flags.Contains(trfProcessed)) {
          // Positioned boxes remember their static place.
          b->Left = FCurrentX;
          b->Top = FCurrentY;
          b->Flags.Include(trfProcessed);
        }
        continue;
      }
      if (f & kLineBreak) {
        last = b;
        ended = true;
        forced = true;
        hasContent = true;
        break;
      }
      // Before the text of a box laid out without edges the wrap is asked of
      // the block before as well, as at its start edge. (The white-space rule
      // is an owner's style read: read once per block.)
      int8_t wrapsRead = -1;
      const auto wraps = [&wrapsRead, &pass, b]() __attribute__((always_inline)) {
        if (wrapsRead < 0) wrapsRead = pass.Wraps(b);
        return wrapsRead > 0;
      };
      if (prev &&
          (prev->Flags.Contains(trfBreakAfter) || (prev->BlankFolded() && pass.WhiteSpace(prev) == wsNormal) ||
           (f & kBreakBefore)) &&
          !prev->Flags.Contains(trfProhibitRightBreak) && !(f & kProhibitLeft) && wraps() &&
          (prevWraps() || (e && e->IsText() && !StartsEdgelessBox(b))))
        breakBlock = prev;
      if (e && !(f & (kText | kEdge)) && !e->IsText() && Atomic(e)) {
        if (!b->Flags.Contains(trfProcessed)) {
          const Single builtH = b->LogicalHeight(), builtA = b->Ascent();
          e->WritableBox().OuterRect = {FCurrentX, FCurrentY, FCurrentX + BoxWidth(e), FCurrentY + BoxHeight(e)};
          if (LayoutAtomic(e, inner)) result = true;
          b->Flags.Include(trfProcessed);
          // Turned lines take an atomic box's physical width across them.
          b->SetLogicalHeight(vertical ? BoxWidth(e) : BoxHeight(e));
          if (vertical) {
            b->SetAscent(TurnedBoxAscent(owner, e, b->LogicalHeight()));
          } else if (e->IsReplacedElement()) {
            // A replaced box stands on its bottom margin edge, unless box building
            // gave it a baseline of its own (a text field's); that one is kept
            // through later passes, told apart from an edge set here before.
            const bool own = builtA > 0 && builtA != builtH;
            b->SetAscent(own ? builtA : b->LogicalHeight());
          } else {
            // Sits on the baseline of its last line, or with its bottom margin edge.
            const Single bl = BoxBaseline(e);
            b->SetAscent(bl >= 0 ? bl : b->LogicalHeight());
          }
        }
        b->LogicalWidth = vertical ? BoxHeight(e) : BoxWidth(e);
      }
      if (tabs && b->Flags.Contains(trfTab)) TabToStop(b, lastTabEnd);
      // White space that hung at a line end in an earlier pass (a page laid out
      // again, at another width) takes its room again inside a line.
      if (b->LogicalWidth < 0 && b->Flags.Contains(trfBlank)) b->LogicalWidth = -b->LogicalWidth;
      // A word that does not fit gives its folded blank a block again, so that
      // what follows sees the two as they were made.
      Single folded = b->BlankFolded() ? pass.FoldedBlank(b) : 0;
      if (b->BlankFolded() && FCurrentX + (b->LogicalWidth - folded) - 0.5f > space && wraps()) {
        UnfoldLast(b);
        folded = b->BlankFolded() ? pass.FoldedBlank(b) : 0;
      }
      const Single w = b->BlankFolded() ? b->LogicalWidth - folded : b->LogicalWidth;
      // Read only for a block that overflows: word-break is an ancestor walk.
      std::optional<TCSSWordBreak> wbRead;
      while (FCurrentX + w - 0.5f > space && wraps() && !b->Flags.Contains(trfBlank) &&
             !(tabs && b->Flags.Contains(trfTab))) {
        // hyphens:auto comes through the computed word breaking.
        if (!wbRead) {
          const TBaseElementStyle* es = e ? e->BaseStyle() : nullptr;
          wbRead = !es ? wbNormal : es->CalculatedWordBreak == wbHyphens ? wbHyphens : es->WordBreak();
        }
        const TCSSWordBreak wb = *wbRead;
        // A word that may be hyphenated fills the line up to its last break
        // point that fits; one with no such point starts the next line.
        if (wb == wbHyphens && e && e->IsText() && b->Count > 3) {
          THtLineBlock* rest = Hyphenate(static_cast<TTextElement*>(e), b, space);
          if (rest != b) {
            if (b == LastBlock) LastBlock = rest;
            FCurrentX += b->LogicalWidth;
            if (deferred) measureUpTo(b);
            AddToLine(line, b);
            last = b;
            hasContent = true;
            ended = true;
            break;
          }
        }
        if (breakBlock) {
          last = breakBlock;
          ended = true;
          break;
        }
        // Nothing before it to break at: beside floats the line moves down to
        // where it fits instead.
        if (leftW != 0 || rightW != 0) {
          Single l, r;
          const Single t = floatMap()->FindTop(FCurrentX + w, FCurrentY, line->Height, nullptr, l, r, false, false);
          if (t > FCurrentY) {
            FCurrentY = t;
            line->Y = t;
            available(*line);
            continue;
          }
        }
        // A word that may be cut is split.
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
        break;  // otherwise the block overflows the line
      }
      if (ended) break;
      FCurrentX += std::max<Single>(0, w);
      if (!Edge(b)) hasContent = true;
      last = b;
      prev = b;
      prevWrapsRead = wrapsRead;
      // A block that made the line taller may meet a float: it goes to the next line.
      // (The line's placing measures it afresh: only floats read it before.)
      if (deferred && floatMap()) measureUpTo(b);
      if (measures && !deferred && e && e != lastMeasured) {
        const TLineInfo keep = *line;
        if (AddToLine(line, b)) lastMeasured = e;
        if (line->Height != keep.Height && (leftW != 0 || rightW != 0 || floatMap())) {
          available(*line);
          if (FCurrentX - 0.5f > space && breakBlock && wraps()) {
            FCurrentX -= std::max<Single>(0, w);
            *line = keep;
            available(*line);
            last = breakBlock;
            ended = true;
          }
        }
      }
      // The folded blank after the word, as its own block would come.
      if (!ended && b->BlankFolded()) FCurrentX += std::max<Single>(0, folded);
    }
    if (!last) last = LastBlock;
    // A line ending at a folded blank: the blank gets its block back, to hang.
    if (!blockLine && last->BlankFolded()) last = UnfoldLast(last);
    // Closing the line: white space after its end hangs (no room taken), inline
    // end edges come along.
    if (!blockLine) {
      const auto hangs = [&pass](const THtLineBlock* B) {
        if (!B->Flags.Contains(trfBlank) || B->Flags.Contains(trfLineBreak)) return false;
        const TWhiteSpace ws = pass.WhiteSpace(B);
        return ws != wsPre && ws != wsPreWrap;
      };
      for (;;) {
        THtLineBlock* n = last->NextBlock;
        if (last->LogicalWidth > 0 && hangs(last)) last->LogicalWidth = -last->LogicalWidth;
        if (!n) break;
        const bool nHang = hangs(n);
        if (n->Flags.Contains(trfInlineEnd) || n->Flags.Contains(trfHidden) || (nHang && !InFlowBlock(n))) {
          last = n;
          continue;
        }
        break;
      }
    }
    line->FirstBox = lineStart;
    line->IsBlock = blockLine;
    if (blockLine) {
      line->Ascent = line->Descent = line->Leading = line->Trailing = line->Height = 0;
      const Single bPos = prevBlockLine ? prevPos : 0, bNeg = prevBlockLine ? prevNeg : 0;
      const Single before = bPos + bNeg, y0 = FCurrentY - before;
      const bool first = AtFlowTop(FLines, Line);
      TElement* e = lineStart->E;
      // Margins of both signs from above: the border box goes where all of them
      // collapsed with the block's own top margin put it.
      if (e && bPos > 0 && bNeg < 0 && !TurnedBlock(owner, e))
        FCurrentY = y0 + Collapsed({bPos, bNeg, e->Box().MarginTop()}) - e->Box().MarginTop() +
                    Overlap(before, e->Box().MarginTop());
      const bool atBreak = topAtBreak && first, pageEmpty = paging && !doc->FPagingFlag;
      if (PlaceBlockLine(lineStart, before, fullSpace, atBreak)) result = true;
      // A block whose top margin alone reaches past the bottom of a page that has
      // nothing yet: the margin fills this page and the block starts the next,
      // where the margin is truncated (so the page after is never the same).
      if (pageEmpty && e && !atBreak && !mayBreak && columns == 1 && e->Box().MarginTop() > 0 && line->Y < pageLimit &&
          line->Y + e->Box().MarginTop() >= pageLimit) {
        lineStart->Flags.Exclude(trfProcessed);
        ClearCompleteness(owner);
        doc->FPagingFlag = true;
        WritablePaging().ResumePage = doc->Page + 1;
        LastBlocktoPrint = lineStart;
        FLinesOpen = false;
        return result;
      }
      const bool turned = TurnedBlock(owner, e);
      const Single mb = !e ? 0 : turned ? TurnedMargin(owner, e, true) : e->Box().MarginBottom();
      prevPos = std::max<Single>(0, mb);
      prevNeg = std::min<Single>(0, mb);
      // An empty block's margins collapse through it with those on both sides; at
      // the owner's top they leave with the owner's top margin.
      // A cleared block stays below the floats, so nothing collapses through it.
      const bool through = e && !turned && !FBlockCleared && CollapsesThrough(e);
      if (through && first && MarginsCollapseThrough(owner, true)) {
        line->Y = y0;
        line->Height = 0;
        FCurrentY = y0;
        CollapseIntoOwnerTop(owner, FLines, Line + 1, 0);
        prevPos = prevNeg = 0;
        throughLine = Line;
        throughMargin = 0;
      } else if (through) {
        prevPos = std::max({bPos, e->Box().MarginTop(), mb, Single(0)});
        prevNeg = std::min({bNeg, e->Box().MarginTop(), mb, Single(0)});
        const Single c = prevPos + prevNeg;
        // A negative result pulls what follows above the empty block.
        line->Y = std::min(line->Y, y0 + c);
        line->Height = std::max<Single>(0, y0 + c - line->Y);
        FCurrentY = line->Y;
        throughLine = Line;
        throughMargin = c;
      }
      prevBlockLine = true;
    } else {
      if (CalcCurrentLine(lineStart, last, fullSpace, !last->NextBlock || forced, pass, cleared)) result = true;
      prevBlockLine = false;
      prevPos = prevNeg = 0;
    }
    line = &FLines[size_t(Line)];
    // A line that would cross a column's bottom starts the next column (the last
    // column ends at the page limit, below), so no line runs past the page.
    // A block that breaks inside itself has had its own lines moved so: it goes
    // on in the next column.
    TElement* lineBox = blockLine ? lineStart->E : nullptr;
    const auto fragments = [lineBox] {
      return lineBox && lineBox->SelfFlow() && lineBox->SelfFlow()->LineCount() > 1 && lineBox->GetStyle() &&
             lineBox->GetStyle()->PageBreakInside() != pbAvoid;
    };
    while (paging && columnCount > 1 && pageColumn < columnCount - 1 && columnStep > 0 && !fragments()) {
      const Single bottom = columnFirst + columnStep * Single(pageColumn);
      if (line->Y >= bottom) {
        ++pageColumn;
        continue;
      }
      if (line->Y + line->Height > bottom && line->Y > bottom - columnStep) {
        const Single dy = bottom - line->Y;
            MoveLine(Line, 0, dy);
        line->Y += dy;
        FCurrentY += dy;
        ++pageColumn;
      }
      break;
    }
    // The owner's first line here does not fit: when the page ends inside the
    // owner's top border and padding, or they alone push a line that would fit
    // past the bottom, what of them lies below the break and the lines go on
    // at the next page (the parent gives the owner only that much there).
    // Placed anyway on an empty page, the line would lie off the page: lost.
    // A block line goes along only when the block printed nothing here (below
    // the page bottom it printed nothing that shows); each such break leaves
    // less of the edge, so the pages make progress. A block kept whole moves
    // on whole from a page that has content.
    if (paging && (columns > 1 || columnCount == 1) && FInBlockLine && FContentHeight <= Single(StartY) &&
        !(avoidInside && pageHadContent) &&
        line->Y + line->Height > pageLimit && (line->Height > 0 || blockLine)) {
      const Single edge = owner->Box().BorderTop() + owner->Box().PaddingTop;
      const Single left = std::clamp(-pageRoom, Single(0), edge);
      TElement* be = blockLine ? lineStart->E : nullptr;
      const bool nothingPrinted = !be || !be->SelfFlow() || pageRoom <= 0 ||
                                  be->SelfFlow()->FirstBlocktoPrint == be->SelfFlow()->LastBlocktoPrint;
      // A cut due here that is not in effect (the owner not placed as a
      // block, or its edges worked out again) would only be asked for again.
      const TPaging& pg = Paging();
      const bool cutDue = pg.EdgePage >= 0 && doc->Page >= pg.EdgePage;
      const bool cutMade = !cutDue || edge <= (doc->Page == pg.EdgePage ? pg.EdgeLeft : 0) + 0.5f;
      if (edge > 0 && left <= edge - 1 && nothingPrinted && cutMade &&
          (pageRoom <= 0 || line->Y + line->Height <= pageRoom + edge)) {
        for (THtLineBlock* b = lineStart;; b = b->NextBlock) {
          b->Flags.Exclude(trfProcessed);
          if (b == last || !b->NextBlock) break;
        }
        ClearCompleteness(owner);
        doc->FPagingFlag = true;
        TPaging& w = WritablePaging();
        w.EdgePage = doc->Page + 1;
        w.EdgeLeft = left;
        if (left == 0) w.ResumePage = w.EdgePage;
        LastBlocktoPrint = lineStart;
        FLinesOpen = false;
        return result;
      }
    }
    // A line of collapsed white space (no height) has nothing to print: below
    // the page bottom it starts no page (body's trailing white space would add a
    // blank one).
    if (paging && line->Y + line->Height > pageLimit && (line->Height > 0 || blockLine)) {
      // A line below the page bottom goes to the next page, unless the page is
      // still empty: then it is placed anyway so that every page makes progress.
      // A block that breaks inside itself has already stopped at the bottom.
      TElement* e = blockLine ? lineStart->E : nullptr;
      if (!(e && e->SelfFlow()) || avoidInside) {
        // A line placed anyway on an empty page leaves content for the next one
        // only when more follows it; after the owner's last line the owner is
        // done, or every later page would lay that line out again.
        // A block kept whole that began the page cannot move on: its text
        // breaks between lines like any other's (a line placed past the bottom
        // was lost, the next page going on after it).
        const bool breaks = mayBreak || (avoidInside && !pageHadContent && !blockLine && Line > 0);
        if (breaks || last->NextBlock) ClearCompleteness(owner);
        if (breaks) {
          for (THtLineBlock* b = lineStart;; b = b->NextBlock) {
            b->Flags.Exclude(trfProcessed);
            if (b == last || !b->NextBlock) break;
          }
          LastBlocktoPrint = avoidInside && mayBreak ? static_cast<THtLineBlock*>(FirstNonPrintedBlock) : lineStart;
          if (!(avoidInside && mayBreak)) spreadFullPage();
          FLinesOpen = false;
          return result;
        }
      }
    }
    FContentHeight = std::max(FContentHeight, line->Y + line->Height);
    // The line's blocks are done with for this pass: the next pass finds them
    // unmarked without a walk over the whole chain. (Placing a line of inline
    // content has walked them up to its hidden end.)
    for (THtLineBlock* b = cleared;; b = b->NextBlock) {
      b->Flags.Exclude(trfProcessed);
      if (b == last || !b->NextBlock) break;
    }
    LastBlocktoPrint = last->NextBlock;
    if (paging) {
      if (line->Height > 0 && !owner->InFixed()) doc->FPagingFlag = true;
      if (!avoidInside) mayBreak = true;
      TElement* le = last->E;
      if (le && !le->IsText() && ForcedBreak(le, true)) {
        if (owner->Flags.Contains(efCompletelyDrawn)) {
          le->Flags.Include(efPBAfterProcessed);
          ++doc->FPageCounter;
        }
        le->ApplyPageOrientation();
        if (doc->FPagingFlag && last->NextBlock) {
          ClearCompleteness(owner);
          WritablePaging().ForcedBreakPage = doc->Page;
        }
      }
      if (!owner->Flags.Contains(efCompletelyDrawn)) {
        // Something on this line did not fit: the page ends after it, or before a
        // block that printed nothing here.
        if (avoidInside && mayBreak && pageHadContent) {
          LastBlocktoPrint = FirstNonPrintedBlock;
        } else if (blockLine && BlockLevel(le) && le->SelfFlow() &&
                   le->SelfFlow()->FirstBlocktoPrint == le->SelfFlow()->LastBlocktoPrint) {
          LastBlocktoPrint = lineStart;
        }
        break;
      }
    }
    if (!last->NextBlock) break;
    lineStart = last->NextBlock;
    NextLine();
  }
  // Content left for the next page: the columns were filled to their bottoms.
  if (columns > 1)
    BalanceColumns(columns, columnGap, paging ? pageRoom : 0, paging && !owner->Flags.Contains(efCompletelyDrawn));
  if (ContentRect.Left > ContentRect.Right) ContentRect = {};
  // The bottom margin of a last block line collapses through an auto-height owner
  // (empty lines after it, white space or floats, do not count).
  // Not out of paged columns: the last column need not be the tallest.
  Integer lastLine = std::min(Line, LineCount() - 1);
  while (lastLine > 0 && !FLines[size_t(lastLine)].IsBlock && FLines[size_t(lastLine)].Height == 0) --lastLine;
  if (lastLine >= 0 && FLines[size_t(lastLine)].IsBlock && owner && FLines[size_t(lastLine)].FirstBox &&
      !(paging && columns > 1)) {
    // (Not a turned block's: its bottom margin runs along the lines.)
    if (TElement* e = FLines[size_t(lastLine)].FirstBox->E; e && !TurnedBlock(owner, e)) {
      // Through a last empty block goes the margin collapsed through it.
      const Single own = e->Box().MarginBottom();
      if (lastLine == throughLine) e->WritableBox().SetMarginBottom(throughMargin);
      const Integer c = e->CollapseBottomMargin(this);
      e->WritableBox().SetMarginBottom(own);
      // A negative margin that leaves gives back the room it took.
      const TLineInfo& l = FLines[size_t(lastLine)];
      FContentHeight = c > 0 ? FContentHeight - Single(c) : std::max(FContentHeight, l.Y + l.Height - Single(c));
    }
  }
  // A block that starts a float context holds its floats.
  if (TBlockFloats* m = floatMap(); m && owner->IsBlockContainer())
    FContentHeight = std::max({FContentHeight, Finite(m->Left->ClearTop()), Finite(m->Right->ClearTop())});
  FLinesOpen = false;
  FLines.Fit();
  if (vertical && !(owner->Box().SizeFlags & sfHeightKnown)) StretchTurnedBlocks();
  if (vertical) ApplyWritingMode(DeclaredWritingMode(owner));
  return result;
}

void TFlow::TabToStop(THtLineBlock* B, Single& LastTabEnd) {
  const Single indent = Line == 0 ? Single(TextIndent) : 0;
  FDecimalTab = false;
  // Each tab of the block goes to the next stop; two tabs in a row never end at
  // the same stop.
  Single x = FCurrentX;
  for (Integer i = 0; i < std::clamp<Integer>(B->Count, 1, 1000); ++i) {
    if (std::fabs(x - LastTabEnd) < 1e-4f) x += 2;
    x = CustomTabStop(B, LastBlock, x - indent) + indent;
    LastTabEnd = x;
  }
  Single w = std::max<Single>(0, Finite(x - FCurrentX));
  // A decimal stop: the number's separator (its later "." or ",") sits at the stop.
  if (FDecimalTab) {
    FDecimalTab = false;
    THtLineBlock* n = B->NextBlock;
    while (n && (n->Flags.Contains(trfHidden) || n->Flags.Contains(trfOutofFlow) || Edge(n))) n = n->NextBlock;
    if (n && n->E && n->E->IsText() && !n->Flags.Contains(trfSpace)) {
      auto* t = static_cast<TTextElement*>(n->E);
      const String& text = t->Text();
      const size_t from = size_t(std::max<Integer>(n->Start, 1) - 1);
      const size_t to = std::min(text.size(), from + size_t(std::max<Integer>(n->Count, 0)));
      size_t dot = String::npos, comma = String::npos;
      for (size_t i = from; i < to && (dot == String::npos || comma == String::npos); ++i) {
        if (text[i] == u'.' && dot == String::npos) dot = i;
        if (text[i] == u',' && comma == String::npos) comma = i;
      }
      size_t sep = dot == String::npos ? comma : comma == String::npos ? dot : std::max(dot, comma);
      if (sep != String::npos) w = std::max<Single>(0, w - t->TextWidth(text, n->Start, Integer(sep - from + 1)));
    }
  }
  B->LogicalWidth = w;
}

THtLineBlock* TFlow::Hyphenate(TTextElement* T, THtLineBlock* B, Single Space) {
  const String& text = T->Text();
  const size_t from = size_t(std::max<Integer>(B->Start, 1) - 1);
  if (from >= text.size()) return B;
  const String word = text.substr(from, size_t(std::max<Integer>(B->Count, 0)));
  const THtHyphenPositions p = THtLanguage::GetLanguage(T->Lang())->GetHyphenationPositions(word);
  if (!p || p->empty()) return B;
  const Single hyphen = T->Font() ? Finite(T->Font()->SpaceWidth) : 0;
  for (auto it = p->rbegin(); it != p->rend(); ++it) {
    const Integer n = Integer(*it) - 1;  // characters before the break
    if (n <= 0 || n >= B->Count) continue;
    if (FCurrentX + T->TextWidth(text, B->Start, n) > Space - hyphen) continue;
    THtLineBlock* rest = T->SplitBlockAtChar(B, n);
    if (rest == B) return B;
    rest->Flags.Exclude(trfHyphen);
    B->Flags.Include(trfHyphen);
    return rest;
  }
  return B;
}

namespace {

// Lays a turned block out Length long along the line, however short its lines.
bool LayOutFilling(TElement* E, Single Length) {
  const Single edges = E->InnerDeltaY() + E->OuterDeltaY();
  TRectF& r = E->WritableBox().OuterRect;
  r.Bottom = r.Top + std::max(Length, edges);
  E->CalcRects();
  E->WritableBox().ContentHeight = E->Box().InnerHeight;
  E->WritableBox().SizeFlags |= sfHeightKnown;
  const bool result = E->CalcLayout();
  E->WritableBox().OuterRect.Bottom = E->Box().OuterRect.Top + std::max(Length, edges);
  E->CalcRects();
  return result;
}

}  // namespace

void TFlow::StretchTurnedBlocks() {
  Single length = 0;
  for (const TLineInfo& l : FLines)
    length = std::max(length, l.IsBlock && l.FirstBox ? l.FirstBox->LogicalWidth : Single(l.Width));
  for (TLineInfo& l : FLines) {
    THtLineBlock* b = l.FirstBox;
    if (!l.IsBlock || !b || !TurnedBlock(Owner, b->E) || !AutoHeight(b->E) || b->LogicalWidth >= length) continue;
    LayOutFilling(b->E, length);
    b->LogicalWidth = length;
    l.Width = CeilPx(length);
  }
}

bool TFlow::PlaceBlockLine(THtLineBlock* B, Single PrevBottomMargin, Single Space, bool AtBreak) {
  bool result = false;
  const bool first = AtFlowTop(FLines, Line);
  TLineInfo& line = FLines[size_t(Line)];
  TElement* owner = Owner;
  TElement* e = B->E;
  // Percentage margins resolve against this owner's width, final by now; the
  // top border and padding are the block's own (CutTopEdge may cut them below).
  TFlow* ef = e ? e->SelfFlow() : nullptr;
  if (ef) ef->RestoreTopEdge();
  if (e) e->CalcRelativeEdges();
  if (e && AtBreak) e->WritableBox().SetMarginTop(0);
  if (TurnedBlock(owner, e)) {
    // Margins between turned siblings collapse across the lines.
    const Single top = FCurrentY - Overlap(PrevBottomMargin, TurnedMargin(owner, e, false));
    FCurrentY = top;
    line.Y = top;
    const Single w = e->ResolveWidth(Space);
    // An automatic height fills the line (in a box of automatic height the
    // longest line, once known: StretchTurnedBlocks); a given one is the box's.
    const bool fill = AutoHeight(e) && (owner->Box().SizeFlags & sfHeightKnown);
    e->WritableBox().OuterRect = {0, top, w, top + BoxHeight(e)};
    if (fill) {
      if (LayOutFilling(e, Space)) result = true;
    } else {
      if (AutoHeight(e)) e->WritableBox().SizeFlags &= ~Cardinal(sfHeightKnown);
      e->CalcRects();
      if (e->CalcLayout()) result = true;
    }
    const Single across = BoxWidth(e), along = BoxHeight(e);
    line.Height = across;
    B->Left = 0;
    B->Top = top;
    B->LogicalWidth = along;
    B->SetLogicalHeight(across);
    B->Line = Line;
    e->UpdatePosition(this);
    line.Width = CeilPx(along);
    ContentWidth = std::max(ContentWidth, CeilPx(along));
    UpdateContentRect({0, top, along, top + across});
    return result;
  }
  // Margins between siblings collapse into one.
  Single top = FCurrentY;
  const Single mt = e ? e->Box().MarginTop() : 0;
  top -= Overlap(PrevBottomMargin, mt);
  TBlockFloats* map = owner && owner->HasFloatMap() ? owner->GetFloatMap() : nullptr;
  TElementStyle* es = e ? e->GetStyle() : nullptr;
  // The first child's top margin collapses through its parent's top edge...
  bool through = first && mt != 0 && MarginsCollapseThrough(owner, true);
  // ... unless clearance puts its border box below the floats it clears, which
  // then parts its margin from every margin above it.
  bool cleared = false;
  FBlockCleared = false;
  if (map && es && es->Clear) {
    Single below = -std::numeric_limits<Single>::infinity();
    if ((es->Clear & 1) && !map->Left->Bands.empty()) below = map->Left->ClearTop();
    if ((es->Clear & 2) && !map->Right->Bands.empty()) below = std::max(below, map->Right->ClearTop());
    if (below > (through ? top : top + mt)) {
      top = below - mt;
      through = false;
      cleared = FBlockCleared = true;
    }
  }
  if (through) {
    CollapseIntoOwnerTop(owner, FLines, Line, mt);
    top -= mt;
  }
  FCurrentY = top;
  line.Y = top;
  if (!e) return false;
  // The width beside the floats is read at the box's place on this pass, not the
  // last pass's.
  e->WritableBox().OuterRect.Bottom += top - e->WritableBox().OuterRect.Top;
  e->WritableBox().OuterRect.Top = top;
  Single w = e->ResolveWidth(Space);
  // A box with its own float context stands beside the floats, narrowed to the
  // room left when it can be, else below them.
  Single lo = 0, ro = 0;
  if (map && !e->IsText() && e->IsBlockContainer()) {
    const Single bandH = std::max<Single>(1, BoxHeight(e));
    Single l, r;
    map->AvailableWidth(top + mt, bandH, l, r);
    lo = RoundEven(l);
    ro = RoundEven(r);
    for (Integer guard = 0; lo + ro > 0 && lo + ro + w > Space + 0.5f && guard < 64; ++guard) {
      const Single narrow = e->ResolveWidth(Space - lo - ro);
      if (narrow <= Space - lo - ro + 0.5f) {
        w = narrow;
        break;
      }
      const Single t = map->FindTop(w, top + mt, bandH, e, l, r, es && (es->Clear & 1), es && (es->Clear & 2));
      if (t <= top + mt) break;
      top = t - mt;
      map->AvailableWidth(top + mt, bandH, l, r);
      lo = RoundEven(l);
      ro = RoundEven(r);
    }
    FCurrentY = top;
    line.Y = top;
  }
  Single left = lo;
  // Auto margins centre a block narrower than the line.
  if (es) {
    const bool autoL = es->Declared(cspMarginLeft) && es->MarginLeft().GetAuto();
    const bool autoR = es->Declared(cspMarginRight) && es->MarginRight().GetAuto();
    const Single rest = Space - lo - ro - w;
    if (rest > 0 && autoL && autoR)
      left += std::floor(rest / 2);
    else if (rest > 0 && autoL)
      left += rest;
  }
  line.LeftOffset = Integer(lo);
  line.RightOffset = Integer(ro);
  if (ef) ef->CutTopEdge();
  e->WritableBox().OuterRect = {left, top, left + w, top + BoxHeight(e)};
  e->CalcRects();
  B->Left = left;
  B->Top = top;
  if (ef) {
    ef->FTopAtBreak = AtBreak;
    ef->FInBlockLine = true;
  }
  if (e->CalcLayout()) result = true;
  if (ef) ef->FTopAtBreak = ef->FInBlockLine = false;
  // Margins from empty blocks at its top are truncated at the break too.
  if (AtBreak && e->Box().MarginTop() != 0) {
    e->WritableBox().OuterRect.Bottom -= e->Box().MarginTop();
    e->WritableBox().SetMarginTop(0);
    e->CalcRects();
  }
  // A vertical box learns its width from its lines.
  if (e->Flags.Contains(efVertical) && owner && !owner->Flags.Contains(efVertical))
    w = e->Box().OuterRect.Right - e->Box().OuterRect.Left;
  // A top margin that changed by collapsing with the child's own first child
  // collapses with the sibling above, or through this owner, as well.
  if (const Single grown = e->Box().MarginTop(); grown != mt && !cleared) {
    // Mixed-sign margins from its own first children go on as their two parts
    // (when the walk finds the margin the layout made).
    Single ep = 0, en = 0;
    TopMarginParts(e, ep, en);
    if (ep + en != grown) ep = std::max<Single>(0, grown), en = std::min<Single>(0, grown);
    Single up;
    if (first && MarginsCollapseThrough(owner, true)) {
      CollapseIntoOwnerTop(owner, FLines, Line, ep, en);
      up = grown - (through ? mt : 0);
    } else {
      const Single p = PrevBottomMargin;
      up = Overlap(p, grown) - Overlap(p, mt) + Collapsed({p, grown}) -
           Collapsed({std::max<Single>(0, p), std::min<Single>(0, p), ep, en});
    }
    if (up != 0) {
      e->OffsetRects(0, -up);
      top -= up;
      FCurrentY = top;
      line.Y = top;
      B->Top = top;
    }
  }
  line.Height = BoxHeight(e);
  e->UpdatePosition(this);
  B->LogicalWidth = w;
  B->SetLogicalHeight(line.Height);
  B->Line = Line;
  line.Width = CeilPx(w);
  ContentWidth = std::max(ContentWidth, CeilPx(left + w + ro));
  UpdateContentRect({left, top, left + w, top + line.Height});
  return result;
}

// ---- Placing a line ------------------------------------------------------------------------------

bool TFlow::CalcCurrentLine(THtLineBlock* First, THtLineBlock* Last, Single Space, bool IsLastLine, TLinePass& P,
                            THtLineBlock*& Cleared) {
  TLineInfo& line = FLines[size_t(Line)];
  TElementStyle* os = Owner ? Owner->GetStyle() : nullptr;
  while (Last != First && Last->Flags.Contains(trfHidden) && Last->PreviousBlock) Last = Last->PreviousBlock;
  // (Blanks unfolded below come after it, and come unmarked.)
  Cleared = Last;
  line.FirstBox = First;
  line.IsBlock = false;
  line.Y = FCurrentY;
  line.Ascent = line.Descent = line.Leading = line.Trailing = line.Height = 0;
  line.TopMargin = line.BottomMargin = 0;
  // Does the line hold anything in flow? Floats and positioned boxes alone make
  // an empty line, no taller than nothing.
  bool inFlow = false, hasText = false, hasAtomic = false;
  Single width = 0;
  // Justification stretches blanks, and lines with right-to-left text order
  // them by their neighbours: there folded blanks get their blocks back. Right-
  // to-left text is rare, so the walk below finds it and walks again unfolded.
  bool unfold = os && (P.Align == thJustify || P.RTL());
  const auto unfoldBlanks = [&] {
    for (THtLineBlock* b = First;; b = b->NextBlock) {
      if (b->BlankFolded()) {
        THtLineBlock* blank = UnfoldLast(b);
        if (b == Last) Last = blank;
        b = blank;
      }
      if (b == Last || !b->NextBlock) break;
    }
  };
  if (unfold) unfoldBlanks();
  // One walk gathers what the line holds, its vertical metrics (merged as if
  // it holds something in flow, undone when it does not), the tallest
  // line-height on it and its first strong text.
  // Vertical metrics: the owner's strut, then every block (each element's run once).
  // Text on the baseline also gives the line box of the rule: the union of each
  // text's box (its font's ascent and descent with half of its own leading above
  // and below, the leading negative under a line-height below the font's) with
  // the strut.
  bool exact = true;
  Single exactA = 0, exactD = 0;
  TElement* lastMeasured = nullptr;
  // While every block measured is text or an atomic box on the baseline, the
  // line box of the rule gives the metrics and the merged ones are not read:
  // they are merged only once a block makes them count (or the line box does
  // not come about), from the line's first block on, as they would have been.
  THtLineBlock* merged = First;  // where merging starts; nil once it keeps pace with the walk
  const auto mergeTo = [&](THtLineBlock* To) {
    TElement* last = nullptr;
    for (THtLineBlock* b = merged;; b = b->NextBlock) {
      if (!b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow)) {
        TElement* e = b->E;
        const bool text = e && e->IsText();
        if ((e != last || !e || !text) && AddToLine(&line, b)) last = e;
      }
      if (b == To || !b->NextBlock) break;
    }
    merged = nullptr;
  };
  // The line runs right to left in a right-to-left owner, or when its first
  // strong text is right-to-left.
  bool rtl = false, bidi = false, strong = false, rtlText = false;
  // The flags the walks below test, as masks of THtLineBlock::FlagBits.
  constexpr uint32_t kText = THtLineBlock::FlagsOf({trfText}), kHidden = THtLineBlock::FlagsOf({trfHidden}),
                     kOutofFlow = THtLineBlock::FlagsOf({trfOutofFlow}),
                     kEdge = THtLineBlock::FlagsOf({trfInlineStart, trfInlineEnd}),
                     kBlank = THtLineBlock::FlagsOf({trfBlank}), kLineBreak = THtLineBlock::FlagsOf({trfLineBreak}),
                     kFolded = THtLineBlock::FlagsOf({trfSpaceAfter});
  for (;;) {
    inFlow = hasText = hasAtomic = false;
    width = 0;
    line.Ascent = line.Descent = line.Leading = line.Trailing = line.Height = 0;
    exact = true;
    exactA = exactD = 0;
    lastMeasured = nullptr;
    merged = First;
    rtl = bidi = os && P.RTL();
    strong = rtlText = false;
    if (P.Strut) {
      const Single h = P.StrutHeight, a = P.StrutAscent;
      line.Ascent = line.Leading = a;
      line.Descent = line.Trailing = h - a;
      line.Height = h;
      exactA = a;
      exactD = h - a;
    }
    for (THtLineBlock* b = First;; b = b->NextBlock) {
      // The flags tested below as one word (nothing here changes them), read
      // before the processed mark is cleared: a word read over a byte just
      // written waits for the write to land.
      const uint32_t f = b->FlagBits();
      b->Line = Line;
      b->Flags.Exclude(trfProcessed);
      if ((f & (kText | kHidden)) == kText && (b->Bidi == bdLTR || b->Bidi == bdRTL)) {
        if (!strong && b->Bidi == bdRTL) rtl = true;
        strong = true;
        rtlText = rtlText || b->Bidi == bdRTL;
      }
      if (!(f & (kHidden | kOutofFlow))) {
        TElement* e = b->E;
        const bool text = e && ((f & kText) || e->IsText());
        const bool edge = f & kEdge;
        const bool blank = (f & kBlank) && Collapsing(P.WhiteSpace(b));
        const bool atomic = e && !text && !edge && Atomic(e);
        if ((f & kLineBreak) || (edge && b->LogicalWidth != 0) || (!edge && !blank)) inFlow = true;
        if (text && !blank) hasText = true;
        if (atomic) hasAtomic = true;
        if (f & kFolded) {
          // Summed as the word's and the blank's blocks would be.
          const Single blank = P.FoldedBlank(b);
          if (const Single word = b->LogicalWidth - blank; word > 0) width += word;
          if (blank > 0) width += blank;
        } else if (b->LogicalWidth > 0) {
          width += b->LogicalWidth;
        }
        if ((e != lastMeasured || !e || !text) &&
            (merged ? Measured(b, [&P, b] { return P.WhiteSpace(b); }) : AddToLine(&line, b))) {
          lastMeasured = e;
          if (!exact || b->VAlign != vaBaseLine || !e) {
            exact = false;
            if (merged) mergeTo(b);
          } else if (text) {
            Single h, a;
            P.TextMetrics(static_cast<const TTextElement*>(e), h, a);
            exactA = std::max(exactA, a);
            exactD = std::max(exactD, h - a);
          } else {  // an atomic box on the baseline
            exactA = std::max(exactA, Finite(b->Ascent()));
            exactD = std::max(exactD, Finite(b->LogicalHeight() - b->Ascent()));
          }
        }
      }
      if (b == Last || !b->NextBlock) break;
    }
    if (unfold || !rtlText) break;
    unfold = true;
    unfoldBlanks();
  }
  bidi = bidi || rtlText;
  const bool lineBox = exact && inFlow && hasText && exactA + exactD > 0;
  if (!lineBox && merged) mergeTo(Last);
  // Floats and positioned boxes alone make an empty line, no taller than nothing.
  if (!inFlow) line.Ascent = line.Descent = line.Leading = line.Trailing = line.Height = 0;
  if (lineBox) {
    line.Ascent = line.Leading = exactA;
    line.Descent = line.Trailing = exactD;
    line.Height = exactA + exactD;
  } else {
    // The tallest line-height on the line, atomic boxes by their height (read
    // under a given line-height of the owner's; the rule's line box above
    // leaves it unread).
    const Single given = P.Given();
    Single tallest = given;
    if ((hasText || hasAtomic) && given > 0) {
      TElement* lastRead = nullptr;
      for (THtLineBlock* b = First;; b = b->NextBlock) {
        TElement* e = b->E;
        if (e && e != lastRead && !b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow) && !Edge(b)) {
          lastRead = e;
          if (!e->IsText() && Atomic(e)) {
            tallest = std::max(tallest, b->LogicalHeight());
          } else if (e->IsText()) {
            TElementStyle* s = e->GetStyle();
            tallest = std::max(tallest, s ? P.GivenOf(s) : 0);
          }
        }
        if (b == Last || !b->NextBlock) break;
      }
    }
    LineMetrics(line, hasText, hasAtomic, given, tallest);
  }
  line.Width = CeilPx(width);
  // Alignment; justified text ends its last line at the start.
  THAlign align = os ? P.Align : thLeft;
  if (align == thStart || align == thInherit) align = rtl ? thRight : thLeft;
  if (align == thEnd) align = rtl ? thLeft : thRight;
  if (align == thJustify && IsLastLine) align = rtl ? thRight : thLeft;
  line.Align = align;
  // Beside floats the line starts after the left ones and ends before the right.
  Single lo = 0, ro = 0;
  if (Owner && Owner->HasFloatMap()) {
    lo = RoundEven(Owner->GetLeft(FCurrentY, FCurrentY + line.Height - 0.1f));
    ro = RoundEven(Owner->GetRight(FCurrentY, FCurrentY + line.Height));
  }
  const Single indent = Line == 0 ? Single(TextIndent) : 0;
  lo += indent;
  line.RightOffset = Integer(ro);
  Single v = lo;
  if (align == thRight)
    v = std::max(lo, Space - ro - Single(line.Width));
  else if (align == thCenter || align == thXCenter)
    v = lo + std::max<Single>(0, (Space - lo - ro - Single(line.Width)) / 2);
  if (!Owner || !Owner->Document() || !Owner->Document()->Surface ||
      std::fabs(Owner->Document()->Surface->ScaleFactor() - 1) < 1e-5f)
    v = RoundEven(v);
  // Justification stretches every space before the trailing ones by one ratio.
  Single ratio = 1;
  THtLineBlock* lastStretched = nullptr;
  // Tabs that went to their stops keep their widths.
  const bool tabs = align == thJustify && HasTabStops();
  const auto stretches = [tabs](const THtLineBlock* b) {
    return b->Flags.Contains(trfSpace) && !(tabs && b->Flags.Contains(trfTab));
  };
  if (align == thJustify) {
    Single spaces = 0, used = 0;
    for (THtLineBlock* b = First;; b = b->NextBlock) {
      if (!b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow) && !b->Flags.Contains(trfBlock)) {
        if (b->LogicalWidth > 0) used += b->LogicalWidth;
        if (stretches(b) && b->LogicalWidth > 0) spaces += b->LogicalWidth;
      }
      if (b == Last || !b->NextBlock) break;
    }
    lastStretched = Last;
    while (lastStretched != First &&
           (lastStretched->Flags.Contains(trfSpace) || lastStretched->Flags.Contains(trfInlineEnd) ||
            lastStretched->Flags.Contains(trfHidden))) {
      if (lastStretched->LogicalWidth > 0) {
        used -= lastStretched->LogicalWidth;
        if (stretches(lastStretched)) spaces -= lastStretched->LogicalWidth;
      }
      lastStretched = lastStretched->PreviousBlock;
    }
    if (spaces > 0) ratio = std::max<Single>(1, (Space - lo - ro - used + spaces) / spaces);
  }
  // Justified spaces take their share before anything is placed.
  if (ratio > 1)
    for (THtLineBlock* b = First;; b = b->NextBlock) {
      if (!b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow) && stretches(b) && b->LogicalWidth > 0)
        b->LogicalWidth *= ratio;
      if (b == lastStretched || b == Last || !b->NextBlock) break;
    }
  // Placement across the line by vertical-align, along it in visual order.
  const Single A = line.Ascent, D = line.Descent, H = line.Height;
  const Single m = os ? Finite(os->IntFontSize * os->Zoom) / 3.5f : 0;
  Single x = v;
  // The content extent grows by the union of the line's blocks, side by side
  // (each side's rounding is monotonic: the same as growing block by block).
  constexpr Single kInf = std::numeric_limits<Single>::infinity();
  TRectF extent{kInf, kInf, -kInf, -kInf};
  const auto grow = [&extent](const TRectF& R) {
    extent.Left = std::min(extent.Left, R.Left);
    extent.Top = std::min(extent.Top, R.Top);
    extent.Right = std::max(extent.Right, R.Right);
    extent.Bottom = std::max(extent.Bottom, R.Bottom);
  };
  // Inlined: a page places a block per word.
  const auto place = [&](THtLineBlock* b) __attribute__((always_inline)) {
    b->Left = x;
    const Single h = b->LogicalHeight(), a = b->Ascent();
    Single y;
    switch (b->VAlign) {
      case vaTop:
        y = line.Y;
        break;
      case vaBottom:
        y = line.Y + std::max<Single>(0, H - h);
        break;
      case vaMiddle:
        y = line.Y + std::max<Single>(0, A - m - h / 2);
        if (y + h > line.Y + H) y = std::max(line.Y, line.Y + H - h);
        break;
      case vaSub:
        y = line.Y + A - a + h / 4;
        break;
      case vaSuper:
        y = line.Y + A - a - h / 4;
        break;
      case vaTextTop:
        y = line.Y + A - h;
        if (b->E && !b->Flags.Contains(trfText)) y = line.Y + A - std::min(a, A);
        break;
      case vaTextBottom:
        y = line.Y + A + D - h;
        break;
      default:
        y = line.Y + A - a;
        break;
    }
    b->Top = y;
    TElement* e = b->E;
    const uint32_t f = b->FlagBits();
    if (f & kFolded) {
      // The word and its blank as two blocks would be placed (side by side:
      // their union).
      const Single blank = P.FoldedBlank(b), word = b->LogicalWidth - blank;
      const Single start = x;
      if (word > 0) x += word;
      if (blank > 0) x += blank;
      if (word > 0 || blank > 0) grow({start, y, x, y + h});
      return;
    }
    if (b->LogicalWidth > 0) x += b->LogicalWidth;
    const bool box = e && !(f & kText) && !e->IsText();
    if (box && !(f & kEdge) && Atomic(e)) e->UpdatePosition(this);
    if (b->LogicalWidth > 0 || box)
      grow({b->Left, b->Top, b->Left + std::max<Single>(0, b->LogicalWidth), b->Top + h});
  };
  if (!bidi) {
    for (THtLineBlock* b = First;; b = b->NextBlock) {
      if (!(b->FlagBits() & (kHidden | kOutofFlow))) place(b);
      if (b == Last || !b->NextBlock) break;
    }
  } else {
    std::vector<THtLineBlock*> seq;
    std::vector<THtTextRunBidi> cls;
    ResolveBidi(First, Last, &seq, &cls);
    // Hanging white space keeps its place after the line's end.
    size_t n = seq.size();
    while (n > 0 && seq[n - 1]->LogicalWidth <= 0) --n;
    const auto reverseRuns = [&](THtTextRunBidi C) {
      for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && cls[j] == C) ++j;
        if (j > i + 1) {
          std::reverse(seq.begin() + std::ptrdiff_t(i), seq.begin() + std::ptrdiff_t(j));
          std::reverse(cls.begin() + std::ptrdiff_t(i), cls.begin() + std::ptrdiff_t(j));
        }
        i = j == i ? i + 1 : j;
      }
    };
    if (rtl) {
      // A right-to-left line runs from its right end; left-to-right runs inside it
      // keep their own order.
      std::reverse(seq.begin(), seq.begin() + std::ptrdiff_t(n));
      std::reverse(cls.begin(), cls.begin() + std::ptrdiff_t(n));
      reverseRuns(bdLTR);
    } else {
      reverseRuns(bdRTL);
    }
    for (THtLineBlock* b : seq) place(b);
  }
  UpdateContentRect(extent);
  line.LeftOffset = Integer(RoundEven(v));
  ContentWidth = std::max(ContentWidth, CeilPx(std::max(x, Single(line.Width) + lo)));
  return inFlow;
}

void TFlow::ResolveBidi(THtLineBlock* First, THtLineBlock* Last, std::vector<THtLineBlock*>* Blocks,
                        std::vector<THtTextRunBidi>* Classes) {
  const THtTextRunBidi d = Owner && Owner->GetStyle() && Owner->GetStyle()->Direction() == cdRTL ? bdRTL : bdLTR;
  std::vector<THtLineBlock*> seq;
  for (THtLineBlock* b = First;; b = b->NextBlock) {
    if (!b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow)) seq.push_back(b);
    if (b == Last || !b->NextBlock) break;
  }
  // Only text is strong; boxes and inline edges go with their neighbours.
  const auto own = [](const THtLineBlock* b) {
    return b->Flags.Contains(trfText) && !b->Flags.Contains(trfBlank) ? b->Bidi : bdNeutral;
  };
  std::vector<THtTextRunBidi> cls(seq.size());
  THtTextRunBidi p = d;
  for (size_t i = 0; i < seq.size(); ++i) {
    const THtTextRunBidi c = own(seq[i]);
    if (c == bdLTR || c == bdRTL) {
      cls[i] = p = c;
      continue;
    }
    // A neutral or weak block takes the last strong class when the strong text
    // after it has that class too, else the owner's direction.
    THtTextRunBidi next = d;
    for (size_t j = i + 1; j < seq.size(); ++j)
      if (const THtTextRunBidi n = own(seq[j]); n == bdLTR || n == bdRTL) {
        next = n;
        break;
      }
    cls[i] = next == p ? p : d;
    // Blanks and punctuation take it for painting; numbers stay left to right.
    if (seq[i]->Flags.Contains(trfText) && seq[i]->Bidi == bdNeutral) seq[i]->Bidi = cls[i];
  }
  if (Blocks) *Blocks = std::move(seq);
  if (Classes) *Classes = std::move(cls);
}

void TFlow::LineMetrics(TLineInfo& L, bool HasText, bool HasAtomic, Single Given, Single Tallest) {
  if ((HasText || HasAtomic) && Given > 0) {
    if (!HasText) {
      L.Ascent = L.Leading;
      L.Descent = L.Trailing;
    }
    const Single lh = Tallest;
    if (lh >= L.Ascent + L.Descent) {
      L.Ascent = std::max(L.Ascent, L.Leading);
      L.Descent = std::max(L.Descent, L.Trailing);
      const Single g = (lh - (L.Ascent + L.Descent)) / 2;
      if (g > 0) {
        L.Ascent += g;
        L.Descent += g;
      }
      L.Leading = std::max(L.Leading, L.Ascent);
      L.Trailing = std::max(L.Trailing, L.Descent);
      L.Ascent = L.Leading;
      L.Descent = L.Trailing;
      L.Height = L.Leading + L.Trailing;
    } else if (!HasAtomic) {
      // A line-height below the font's own: the line shrinks around the baseline.
      L.Ascent -= std::floor((L.Ascent + L.Descent - lh) / 2);
      L.Descent = lh - L.Ascent;
      L.Height = lh;
    } else {
      L.Ascent = L.Leading;
      L.Descent = L.Trailing;
    }
    return;
  }
  L.Ascent = L.Leading;
  L.Descent = L.Trailing;
  if (L.Ascent == 0) {
    L.Ascent = L.Height * 0.8f;
    L.Descent = L.Height - L.Ascent;
  }
  L.Height = std::max(L.Height, L.Leading + L.Trailing);
  if (L.Height > L.Ascent + L.Descent) {
    const Single g = (L.Height - L.Ascent - L.Descent) / 2;
    L.Ascent += g;
    L.Descent += g;
  }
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

namespace {

// Where each column of a page starts down the one tall column the lines were
// laid out in.
using TColumnStarts = std::vector<Single>;

Integer ColumnAt(Single Y, const TColumnStarts& S) {
  Integer k = 0;
  while (k + 1 < Integer(S.size()) && S[size_t(k + 1)] <= Y + 0.5f) ++k;
  return k;
}

// The box of a block line whose own lines may go on in another column: one
// kept whole only while a column of Room can hold it.
TElement* Fragmentable(const TLineInfo& L, Single Room) {
  TElement* e = L.IsBlock && L.FirstBox ? L.FirstBox->E : nullptr;
  if (!e || !e->SelfFlow() || e->SelfFlow()->LineCount() == 0) return nullptr;
  const TElementStyle* s = e->GetStyle();
  return s && s->PageBreakInside() == pbAvoid && L.Height <= Room ? nullptr : e;
}

// The content top, down the tall column, of the box of a block line (whose flow
// starts Top down it) that crosses into the next column; else negative.
Single FragmentTop(const TLineInfo& L, Single Top, const TColumnStarts& S, Single Room) {
  TElement* e = Fragmentable(L, Room);
  if (!e) return -1;
  const Integer k = ColumnAt(Top + L.Y, S);
  if (k + 1 >= Integer(S.size()) || Top + L.Y + L.Height <= S[size_t(k + 1)] + 0.5f) return -1;
  return Top + e->Box().OuterRect.Top + e->TopDelta();
}

// The lines no column may split, as tops and bottoms down the tall column, in
// order: a block's own lines in place of a block of several.
void ColumnAtoms(TFlow* F, Integer Last, Single Top, Single Room, std::vector<std::pair<Single, Single>>& Out) {
  for (Integer j = 0; j <= Last && j < F->LineCount(); ++j) {
    const TLineInfo& l = F->FLines[size_t(j)];
    if (TElement* e = Fragmentable(l, Room); e && e->SelfFlow()->LineCount() > 1) {
      ColumnAtoms(e->SelfFlow(), e->SelfFlow()->LineCount() - 1, Top + e->Box().OuterRect.Top + e->TopDelta(),
                  Room, Out);
    } else if (l.Height > 0) {
      Out.emplace_back(Top + l.Y, Top + l.Y + l.Height);
    }
  }
}

// Column starts for lines spread evenly: the least column height at which the
// lines, never split, fill no more than Count columns.
TColumnStarts BalancedStarts(const std::vector<std::pair<Single, Single>>& Atoms, Integer Count) {
  const auto starts = [&](Single H) {
    TColumnStarts r{0};
    for (const auto& [top, bottom] : Atoms)
      if (bottom - r.back() > H && top > r.back()) r.push_back(top);
    return r;
  };
  if (Atoms.empty()) return {0};
  Single lo = 0, hi = Atoms.back().second;
  for (const auto& [top, bottom] : Atoms) lo = std::max(lo, bottom - top);
  // Whole pixels: a dozen rounds for a page.
  while (hi - lo > 1) {
    const Single mid = std::floor((lo + hi) / 2);
    (Integer(starts(mid).size()) <= Count ? hi : lo) = mid;
  }
  TColumnStarts r = starts(Integer(starts(lo).size()) <= Count ? lo : hi);
  r.resize(std::min(r.size(), size_t(Count)));
  return r;
}

}  // namespace

void TFlow::SpreadFragment(Single Top, Integer Base, const std::vector<Single>& Starts, Single Step, Single Room) {
  for (Integer j = 0; j < LineCount(); ++j) {
    TLineInfo& l = FLines[size_t(j)];
    const Integer k = ColumnAt(Top + l.Y, Starts);
    const Single inner = FragmentTop(l, Top, Starts, Room);
    if (k != Base) {
      const Single dx = Step * Single(k - Base), dy = Starts[size_t(Base)] - Starts[size_t(k)];
      MoveLine(j, dx, dy);
      l.Y += dy;
      l.LeftOffset += dx;
    }
    if (inner >= 0) l.FirstBox->E->SelfFlow()->SpreadFragment(inner, k, Starts, Step, Room);
  }
}

void TFlow::BalanceColumns(Integer Count, Single Gap, Single Room, bool Full) {
  if (!FirstBlocktoPrint || Count < 2 || !Owner || LineCount() == 0) return;
  Integer last = std::min(Line, LineCount() - 1);
  if (Room > 0) {
    // Paged. A last line whose block printed nothing here starts the next page:
    // it is not this page's to spread.
    if (last > 0 && LastBlocktoPrint && FLines[size_t(last)].FirstBox == LastBlocktoPrint) --last;
    // A full page fills its columns one after the other, Room each (no line
    // crosses a column's bottom: layout moved it below); the last page spreads
    // its lines evenly. Each line goes to the column its place down the tall
    // column falls in, and a block goes on in the next column line by line.
    std::vector<std::pair<Single, Single>> atoms;
    ColumnAtoms(this, last, 0, Room, atoms);
    TColumnStarts starts;
    if (Full)
      for (Integer k = 0; k < Count; ++k) starts.push_back(Room * Single(k));
    else
      starts = BalancedStarts(atoms, Count);
    const Single step = Single(RoundI(Owner->Box().InnerWidth - (Count - 1) * Gap) / Count + RoundI(Gap));
    FContentHeight = 0;
    for (const auto& [top, bottom] : atoms)
      FContentHeight = std::max(FContentHeight, bottom - starts[size_t(ColumnAt(top, starts))]);
    for (Integer i = 0; i <= last; ++i) {
      TLineInfo& l = FLines[size_t(i)];
      const Integer k = ColumnAt(l.Y, starts);
      const Single inner = FragmentTop(l, 0, starts, Room);
      // A float of the line that layout put in a later column goes there.
      std::vector<std::pair<THtLineBlock*, Integer>> floats;
      for (THtLineBlock* b = l.FirstBox; b && b->Line == i; b = b->NextBlock)
        if (b->Flags.Contains(trfOutofFlow) && b->E && !b->E->IsText() && Floated(b->E))
          if (const Integer kf = ColumnAt(b->Top, starts); kf > k) floats.emplace_back(b, kf);
      if (k > 0) {
        MoveLine(i, step * Single(k), -starts[size_t(k)]);
        l.Y -= starts[size_t(k)];
        l.LeftOffset += step * Single(k);
      }
      for (const auto& [b, kf] : floats) {
        const Single dx = step * Single(kf - k), dy = starts[size_t(k)] - starts[size_t(kf)];
        b->Left += dx;
        b->Top += dy;
        b->E->OffsetRects(dx, dy);
      }
      // A broken block ends in the column its last line went to.
      const Single bottom = inner >= 0 ? l.Y + starts[size_t(k)] + l.Height : l.Y + l.Height;
      const Integer kEnd = inner >= 0 ? ColumnAt(bottom - 1, starts) : k;
      FContentHeight = std::max(FContentHeight, bottom - (inner >= 0 ? starts[size_t(kEnd)] : 0));
      if (inner >= 0) l.FirstBox->E->SelfFlow()->SpreadFragment(inner, k, starts, step, Room);
    }
    if (Full) FContentHeight = std::min(FContentHeight, Room);
    ContentRect.Bottom = FContentHeight;
    return;
  }
  // The target height of a column; paged, the gaps between lines are left out.
  double t = std::trunc(FContentHeight / Count);
  const Integer gap = RoundI(Gap);
  const Integer w = RoundI(Owner->Box().InnerWidth - (Count - 1) * Gap) / Count;
  FContentHeight = 0;
  Integer x = 0, column = 0;
  double c = 0;
  const auto nextColumn = [&](Integer Top, Integer Previous) {
    c = Top;
    if (column == 0) t = RoundI(FLines[size_t(Previous)].Y + FLines[size_t(Previous)].Height);
    x += w + gap;
    ++column;
  };
  for (Integer i = 0; i <= last; ++i) {
    TLineInfo& l = FLines[size_t(i)];
    if (i > 0 && l.Y - c >= t && column < Count - 1) nextColumn(RoundI(l.Y), i - 1);
    FContentHeight = std::max(FContentHeight, Single(l.Y + l.Height - c));
    ContentRect.Bottom = FContentHeight;
    if (c > 0) {
      const Integer toNext = i < last ? RoundI(FLines[size_t(i + 1)].Y - l.Y - l.Height) : 0;
      MoveLine(i, Single(x), Single(-c));
      l.Y -= Single(c);
      l.LeftOffset += x;
      c += toNext;
    }
    // break-after: column on a block of the line starts the next column.
    if (column < Count - 1 && i < last) {
      bool breaks = false;
      for (THtLineBlock* b = l.FirstBox; b && b->Line == i && !breaks; b = b->NextBlock)
        if (b->E && !b->E->IsText())
          if (const TElementStyle* s = b->E->GetStyle()) breaks = s->BreakAfter() == cbaColumn;
      if (breaks) nextColumn(RoundI(FLines[size_t(i + 1)].Y), i);
    }
  }
}

void TFlow::MoveLine(Integer Index, Single DX, Single DY) {
  InvalidatePaintBounds(Owner);
  if (Index < 0 || Index >= LineCount()) return;
  for (THtLineBlock* b = FLines[size_t(Index)].FirstBox; b && b->Line == Index; b = b->NextBlock) {
    b->Left += DX;
    b->Top += DY;
    if (b->E && !b->E->IsText() && !Edge(b)) b->E->OffsetRects(DX, DY);
  }
}
