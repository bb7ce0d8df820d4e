#include "render/flow.h"

#include <cmath>

#include "render/element.h"
#include "rtl/objectpool.h"

VM_IMPLEMENT_CLASS(THtLineBlock)
VM_IMPLEMENT_CLASS(THtLineBlocks)
VM_IMPLEMENT_CLASS(TFlow)

// Blocks are read turned in the flow of a vertical box; a vertical box's own
// block in an upright flow is not.
bool THtLineBlock::Vertical() const {
  const TStyledHTMLNode* c = E ? E->Container : nullptr;
  return c && c != E && c->Flags.Contains(efVertical);
}

TRectF THtLineBlock::R() const {
  if (Vertical()) return {Top, Left, Top + LogicalHeight, Left + LogicalWidth};
  return {Left, Top, Left + LogicalWidth, Top + LogicalHeight};
}

TWhiteSpace THtLineBlock::WhiteSpace() const {
  if (!E) return wsNormal;
  if (E->Flags.Contains(efLineBreak)) return wsPreLine;
  const TBaseElementStyle* s = E->BaseStyle();
  const TDisplayStyle d = s ? s->fDisplay : dsInline;
  const bool inlineLevel = d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
  // A block-level box never breaks inside its line block.
  if (!Flags.Contains(trfText) && !inlineLevel) return wsNowrap;
  return s ? s->WhiteSpace : wsNormal;
}

bool THtLineBlock::CanBreakBefore() const {
  if (!Flags.Contains(trfBreakBefore)) return false;
  return WhiteSpace() != wsNowrap;
}

void THtLineBlock::UpdateFlags() {
  Flags = {};
  if (!E || E->IsText()) return;
  const TBaseElementStyle* s = E->BaseStyle();
  if (!s) return;
  const bool outOfFlow = s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning ||
                         s->Float() != fNone;
  const TDisplayStyle d = s->fDisplay;
  const bool blockLevel = !(d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable);
  if (blockLevel) {
    Flags.Include(trfBlock);
    if (outOfFlow) Flags.Include(trfOutofFlow);
  } else if (outOfFlow) {
    Flags.Include(trfOutofFlow);
  }
}

void* THtLineBlocks::operator new(size_t Size) { return PoolAllocate(Size); }
void THtLineBlocks::operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

THtLineBlock* THtLineBlocks::CreateBlock(TElement* AElement) {
  auto* b = new THtLineBlock;
  b->E = AElement;
  Add(b);
  b->UpdateFlags();
  return b;
}

void* TFlow::operator new(size_t Size) { return PoolAllocate(Size); }
void TFlow::operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

TFlow::TFlow(TElement* AContainer) : FLines(1), Owner(AContainer) {}

PLineInfo TFlow::GetLine(Integer Index) {
  if (Index < 0 || Index >= LineCount()) throw Exception(u"flow line index out of range");
  return &FLines[size_t(Index)];
}

void TFlow::Reset() {
  InvalidatePaintBounds(Owner);
  FLines.assign(1, TLineInfo{});
  Line = 0;
  FirstBlock = LastBlock = nullptr;
  FTabStopListOf = nullptr;
  FirstBlocktoPrint = LastBlocktoPrint = FirstNonPrintedBlock = nullptr;
  FLineMinWidth = FLineMaxWidth = FFloatsWidth = 0;
  FBreakAnywhereStyle = nullptr;
  FForcedBreakPage = -2;
  FCurrentX = FCurrentY = FContentHeight = 0;
  MinWidth = MaxContentWidth = 0;
  ContentWidth = 0;
  ContentRect = {};
}

void TFlow::UpdateContentRect(const TRectF& R) {
  if (R.Left < ContentRect.Left) ContentRect.Left = std::trunc(R.Left);
  if (R.Top < ContentRect.Top) ContentRect.Top = std::trunc(R.Top);
  if (R.Right > ContentRect.Right) ContentRect.Right = std::ceil(R.Right);
  if (R.Bottom > ContentRect.Bottom) ContentRect.Bottom = R.Bottom;
}
