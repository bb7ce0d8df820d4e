#include "render/flow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "render/document.h"
#include "render/element.h"
#include "render/textelement.h"
#include "rtl/objectpool.h"

VM_IMPLEMENT_CLASS(TFlow)

// Blocks are read turned in the flow of a vertical box; a vertical box's own
// block in an upright flow is not.
bool THtLineBlock::Vertical() const {
  const TStyledHTMLNode* c = E ? E->Container() : nullptr;
  return c && c != E && c->Flags.Contains(efVertical);
}

bool THtLineBlock::Upward() const {
  if (!Vertical()) return false;
  if (E->IsText()) return static_cast<const TTextElement*>(E)->TextStyle().WritingMode == wmSidewaysLR;
  const TElementStyle* s = E->GetStyle();
  return s && s->WritingMode() == wmSidewaysLR;
}

TRectF THtLineBlock::R() const {
  const Single h = LogicalHeight();
  if (Vertical()) return {Top, Left, Top + h, Left + LogicalWidth};
  // A folded blank ends where its own block would: after the word's end.
  if (BlankFolded()) return {Left, Top, Left + FoldedWordWidth(this) + FoldedBlankWidth(this), Top + h};
  return {Left, Top, Left + LogicalWidth, Top + h};
}

Single TextLogicalHeight(const THtLineBlock* B) { return static_cast<const TTextElement*>(B->E)->BlockHeight(); }
Single TextAscent(const THtLineBlock* B) { return static_cast<const TTextElement*>(B->E)->BlockAscent(); }
Single EdgeLogicalHeight(const THtLineBlock* B) { return THtEdgePair::Of(B)->LogicalHeight; }
Single EdgeAscent(const THtLineBlock* B) { return THtEdgePair::Of(B)->Ascent; }

namespace {
// A line box's metrics by all that FontLineMetrics reads: the font's metrics
// and height (no change of a font or a style outdates an entry), whether the
// font's height is the least, and the line-height.
struct TKeptLineMetrics {
  uint32_t Ascent, Descent, LineHeight, FontHeight, Factor;
  uint8_t Kind;
  bool AtLeastFont, Used;
  Single Height, Asc;
};
thread_local std::array<TKeptLineMetrics, 64> tKeptLineMetrics{};
}  // namespace

void KeptLineMetrics(THtFont* Font, TElementStyle* S, bool AtLeastFont, THtTextLook::TLineHeightKind Kind,
                     Single Factor, Single& Height, Single& Ascent) {
  if (!Font || Kind == THtTextLook::lhLength) return FontLineMetrics(Font, S, AtLeastFont, Height, Ascent);
  if (!S || Kind == THtTextLook::lhNormal) Kind = THtTextLook::lhNormal, Factor = 0;
  const uint32_t a = std::bit_cast<uint32_t>(Font->Ascent), d = std::bit_cast<uint32_t>(Font->Descent),
                 l = std::bit_cast<uint32_t>(Font->LineHeight), h = std::bit_cast<uint32_t>(Font->Height()),
                 f = std::bit_cast<uint32_t>(Factor);
  const uint64_t mix = (uint64_t(a) * 0x9E3779B97F4A7C15ull) ^
                       (uint64_t(d ^ (l << 7) ^ (h << 13) ^ f) * 0xC2B2AE3D27D4EB4Full) ^ (uint64_t(Kind) << 1) ^
                       uint64_t(AtLeastFont);
  TKeptLineMetrics& k = tKeptLineMetrics[(mix >> 32) % tKeptLineMetrics.size()];
  if (k.Used && k.Ascent == a && k.Descent == d && k.LineHeight == l && k.FontHeight == h && k.Factor == f &&
      k.Kind == Kind && k.AtLeastFont == AtLeastFont) {
    Height = k.Height;
    Ascent = k.Asc;
    return;
  }
  FontLineMetrics(Font, Kind == THtTextLook::lhNormal ? nullptr : S, AtLeastFont, Height, Ascent);
  k = {a, d, l, h, f, uint8_t(Kind), AtLeastFont, true, Height, Ascent};
}

void THtLineBlock::SetLogicalHeight(Single Value) {
  if (FEdge)
    THtEdgePair::Of(this)->LogicalHeight = Value;
  else if (FOwnMetrics)
    static_cast<THtBoxLineBlock*>(this)->FLogicalHeight = Value;
  else
    static_cast<TTextElement*>(E)->SetBlockHeight(Value);
}

void THtLineBlock::SetAscent(Single Value) {
  if (FEdge)
    THtEdgePair::Of(this)->Ascent = Value;
  else if (FOwnMetrics)
    static_cast<THtBoxLineBlock*>(this)->FAscent = Value;
  else
    static_cast<TTextElement*>(E)->SetBlockAscent(Value);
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
  // A flex item's float does not take it out of the flex line.
  const bool outOfFlow = s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning ||
                         (s->Float() != fNone && !E->IsFlexItem());
  const TDisplayStyle d = s->fDisplay;
  const bool blockLevel = !(d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable);
  if (blockLevel) {
    Flags.Include(trfBlock);
    if (outOfFlow) Flags.Include(trfOutofFlow);
  } else if (outOfFlow) {
    Flags.Include(trfOutofFlow);
  }
}

void THtLineBlock::operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }

void THtLineBlock::operator delete(THtLineBlock* P, std::destroying_delete_t) noexcept {
  if (P->FEdge) {
    // What the destructor does, the block kept for the pair's destructor.
    P->RemoveFromFlow();
    P->E = nullptr;
    THtEdgePair* pair = THtEdgePair::Of(P);
    if (!pair->Start.E && !pair->End.E) delete pair;
    return;
  }
  if (P->FOwnMetrics) {
    static_cast<THtBoxLineBlock*>(P)->~THtBoxLineBlock();
    PoolFreeCompact(P, sizeof(THtBoxLineBlock));
  } else {
    P->~THtLineBlock();
    PoolFreeCompact(P, sizeof(THtLineBlock));
  }
}

static_assert(!VM_OBJECT_POOL || (sizeof(THtLineBlock) == 40 && sizeof(THtBoxLineBlock) == 48),
              "a text's line block keeps to 40 bytes, another's to 48");

void* THtEdgePair::operator new(size_t Size) { return PoolAllocateCompact(Size); }
void THtEdgePair::operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }

// A list's array from the object pools: a page's texts hold a hundred thousand
// of them, a few words each, where the C heap cost their making several times.
THtLineBlocks::TArray* THtLineBlocks::NewArray(Integer Capacity) {
  auto* a = static_cast<TArray*>(PoolAllocate(sizeof(TArray) + sizeof(TBlockLink) * size_t(Capacity)));
  a->Capacity = Capacity;
  return a;
}

void THtLineBlocks::FreeArray(TArray* A) { PoolFree(A, sizeof(TArray) + sizeof(TBlockLink) * size_t(A->Capacity)); }

void THtLineBlocks::Unpair() {
  THtEdgePair* p = Pair();
  TArray* a = NewArray(2);
  a->Count = 2;
  a->Items()[0] = &p->Start;
  a->Items()[1] = &p->End;
  FBits = reinterpret_cast<uintptr_t>(a) | 1;
}

void THtLineBlocks::SetCapacity(Integer NewCapacity) {
  if (NewCapacity < Count() || NewCapacity > (1 << 28))
    throw EListError(SListCapacityError, {static_cast<Int64>(NewCapacity)});
  if (NewCapacity <= 1) {
    // Back to the block held in place.
    if (!IsArray()) return;
    TArray* a = Array();
    FBits = a->Count ? reinterpret_cast<uintptr_t>(static_cast<THtLineBlock*>(a->Items()[0])) : 0;
    FreeArray(a);
    return;
  }
  if (IsPair()) {
    if (NewCapacity == 2) return;
    Unpair();
  }
  if (IsArray() && Array()->Capacity == NewCapacity) return;
  TArray* old = IsArray() ? Array() : nullptr;
  TArray* a = NewArray(NewCapacity);
  if (old) {
    a->Count = old->Count;
    std::memcpy(static_cast<void*>(a->Items()), old->Items(), sizeof(TBlockLink) * size_t(old->Count));
    FreeArray(old);
  } else {
    a->Count = FBits ? 1 : 0;
    if (FBits) a->Items()[0] = reinterpret_cast<THtLineBlock*>(FBits);
  }
  FBits = reinterpret_cast<uintptr_t>(a) | 1;
}

void THtLineBlocks::IndexError(Integer Index) { throw EListError(SListIndexError, {static_cast<Int64>(Index)}); }

// Inlined in CreateBlock, which a page's texts call for each of their words:
// mostly into an array sized for them all.
inline void THtLineBlocks::Append(THtLineBlock* Block) {
  if (IsArray()) [[likely]] {
    TArray* a = Array();
    if (a->Count < a->Capacity) [[likely]] {
      a->Items()[a->Count++] = Block;
      return;
    }
  } else if (!FBits) {
    FBits = reinterpret_cast<uintptr_t>(Block);
    return;
  }
  const Integer n = Count();
  SetCapacity(n < 2 ? 2 : n + ListGrowDelta(n));
  TArray* a = Array();
  a->Items()[a->Count++] = Block;
}

void THtLineBlocks::AppendGrowing(THtLineBlock* Block) { Append(Block); }

THtLineBlock* THtLineBlocks::CreateBlock(TElement* AElement) {
  const bool text = AElement && AElement->IsText();
  THtLineBlock* b = text ? new THtLineBlock : new THtBoxLineBlock;
  b->E = AElement;
  Append(b);
  if (!text) b->UpdateFlags();  // a text's block starts with no flags
  return b;
}

THtLineBlock* THtLineBlocks::CreateEdges(TElement* AElement) {
  if (FBits) throw EListError(SListIndexError, {static_cast<Int64>(Count())});
  auto* p = new THtEdgePair;
  for (THtLineBlock* b : {&p->Start, &p->End}) {
    b->E = AElement;
    b->UpdateFlags();
  }
  FBits = reinterpret_cast<uintptr_t>(p) | 2;
  return &p->Start;
}

void THtLineBlocks::Delete(Integer Index) {
  THtLineBlock* b = GetBlock(Index);
  if (IsArray()) {
    TArray* a = Array();
    --a->Count;
    TBlockLink* items = a->Items();
    std::memmove(items + Index, items + Index + 1, sizeof(TBlockLink) * size_t(a->Count - Index));
  } else if (IsPair()) {
    // The other edge is held in place alone.
    FBits = reinterpret_cast<uintptr_t>(Index == 0 ? &Pair()->End : &Pair()->Start);
  } else {
    FBits = 0;
  }
  delete b;
}

void THtLineBlocks::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  const Integer n = Count();
  if (CurIndex < 0 || CurIndex >= n) throw EListError(SListIndexError, {static_cast<Int64>(CurIndex)});
  if (NewIndex < 0 || NewIndex >= n) throw EListError(SListIndexError, {static_cast<Int64>(NewIndex)});
  if (IsPair()) Unpair();
  TBlockLink* items = Array()->Items();  // two or more: an array
  const TBlockLink item = items[CurIndex];
  if (CurIndex < NewIndex)
    std::memmove(items + CurIndex, items + CurIndex + 1, sizeof(TBlockLink) * size_t(NewIndex - CurIndex));
  else
    std::memmove(items + NewIndex + 1, items + NewIndex, sizeof(TBlockLink) * size_t(CurIndex - NewIndex));
  items[NewIndex] = item;
}

Integer THtLineBlocks::IndexOf(const THtLineBlock* Block) const {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i)
    if (GetBlock(i) == Block) return i;
  return -1;
}

void THtLineBlocks::Clear() {
  if (!FBits) return;
  // Detached first: a block going never finds itself or a freed one here.
  const uintptr_t bits = FBits;
  FBits = 0;
  if (bits & 2) {
    THtEdgePair* p = reinterpret_cast<THtEdgePair*>(bits & ~uintptr_t(2));
    delete &p->Start;
    delete &p->End;  // the pair goes with it
    return;
  }
  if (!(bits & 1)) {
    delete reinterpret_cast<THtLineBlock*>(bits);
    return;
  }
  auto* a = reinterpret_cast<TArray*>(bits & ~uintptr_t(1));
  for (int32_t i = 0; i < a->Count; ++i) delete static_cast<THtLineBlock*>(a->Items()[i]);
  FreeArray(a);
}

void* TFlow::operator new(size_t Size) { return PoolAllocateCompact(Size); }
void TFlow::operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }

static_assert(std::is_trivially_copyable_v<TLineInfo>, "line records move by realloc");

void TLineList::Reallocate(size_t Capacity) {
  if (Capacity > (size_t(1) << 28)) throw EOutOfMemory();
  auto* p = static_cast<TLineInfo*>(PoolAllocate(Capacity * sizeof(TLineInfo)));
  if (FCount > 0) std::memcpy(static_cast<void*>(p), FItems, std::min<size_t>(FCount, Capacity) * sizeof(TLineInfo));
  Release(FItems, FCapacity);
  FItems = p;
  FCapacity = uint32_t(Capacity);
}

TFlow::TFlow(TElement* AContainer) : FLines(1), Owner(AContainer) {}

// A page holds tens of thousands of flows: what few of them use goes to the rare
// block, and the block links take 32 bits where the pool makes them references.
static_assert(sizeof(TFlow) == (VM_OBJECT_POOL ? 136 : 160), "a flow keeps to 136 bytes");

PLineInfo TFlow::GetLine(Integer Index) {
  if (Index < 0 || Index >= LineCount()) throw Exception(u"flow line index out of range");
  return &FLines[size_t(Index)];
}

void TFlow::Reset() {
  InvalidatePaintBounds(Owner);
  FLines.assign(1, TLineInfo{});
  Line = 0;
  FirstBlock = LastBlock = nullptr;
  FHoldsOutOfFlow = false;
  ForgetTabStops();
  FirstBlocktoPrint = LastBlocktoPrint = FirstNonPrintedBlock = nullptr;
  FLineMinWidth = FLineMaxWidth = FFloatsWidth = 0;
  ForgetBreakAnywhereStyle();
  ForgetSkipRun();
  FKeepsWords = 0;
  if (FRare) FRare->Paging = {};
  FCurrentX = FCurrentY = FContentHeight = 0;
  MinWidth = MaxContentWidth = 0;
  ContentWidth = 0;
  ContentRect = {};
}

// The border lies above the padding, so the padding is what is left first.
void TFlow::CutTopEdge() {
  RestoreTopEdge();
  THtDocument* d = Owner ? Owner->Document() : nullptr;
  if (!d || !d->Paged || Paging().EdgePage < 0 || d->Page < Paging().EdgePage) return;
  TPaging& p = WritablePaging();
  p.OwnBorderTop = Owner->Box().BorderTop();
  p.OwnPaddingTop = Owner->Box().PaddingTop;
  const Single left = d->Page == p.EdgePage ? p.EdgeLeft : 0;
  Owner->WritableBox().PaddingTop = std::min(p.OwnPaddingTop, left);
  Owner->WritableBox().SetBorderTop(std::clamp(left - p.OwnPaddingTop, Single(0), p.OwnBorderTop));
}

void TFlow::RestoreTopEdge() {
  if (Paging().OwnPaddingTop < 0 || !Owner) return;
  TPaging& p = WritablePaging();
  Owner->WritableBox().SetBorderTop(p.OwnBorderTop);
  Owner->WritableBox().PaddingTop = p.OwnPaddingTop;
  p.OwnBorderTop = p.OwnPaddingTop = -1;
}

const TFlow::TPaging TFlow::NoPaging;

void TFlow::SetCarriedBelow(Single Value) {
  Value = std::max<Single>(0, Value);
  if (Value > 0 || FRare) WritablePaging().CarriedBelow = Value;
}

void TFlow::ForgetPageBreaks() {
  if (!FRare) return;
  TPaging& p = FRare->Paging;
  p.ResumePage = p.EdgePage = -2;
  p.OwnBorderTop = p.OwnPaddingTop = -1;
  p.CarriedBelow = 0;
}

void TFlow::UpdateContentRect(const TRectF& R) {
  if (R.Left < ContentRect.Left) ContentRect.Left = std::trunc(R.Left);
  if (R.Top < ContentRect.Top) ContentRect.Top = std::trunc(R.Top);
  if (R.Right > ContentRect.Right) ContentRect.Right = std::ceil(R.Right);
  if (R.Bottom > ContentRect.Bottom) ContentRect.Bottom = R.Bottom;
}

// ---- Inline boxes without edge blocks -------------------------------------------------------------

bool MayGoWithoutEdges(TElement* E) {
  TElementStyle* s = E->GetStyle();
  if (!s || s->fDisplay != dsInline || E->IsText() || E->IsReplacedElement() || E->Tag().empty()) return false;
  if (E->GetCount() != 1 || E->BeforeBox() || E->AfterBox()) return false;
  THtNode* n = E->ChildNodes(0);
  if (!n || !n->Is<TTextElement>()) return false;
  auto* t = static_cast<TTextElement*>(n);
  if (!t->Tag().empty() || t->Flags.Contains(efLineBreak)) return false;
  // Hit tests that look for a header cell or a group box by its block.
  static const String kGroupBox = u"table-group-box";  // made once: asked of every inline box
  if (E->Tag() == u"th" || E->HasClass(kGroupBox)) return false;
  // Turned or right-to-left lines place edges by rules of their own.
  TStyledHTMLNode* cn = E->Container();
  TElement* c = cn && cn->Is<TElement>() ? static_cast<TElement*>(cn) : nullptr;
  if (!c || c == E || c->Flags.Contains(efVertical) || !c->GetStyle() || c->GetStyle()->Direction() == cdRTL ||
      s->CalculatedDirection == cdRTL || c->GetStyle()->fDisplay == dsFlex || c->GetStyle()->fDisplay == dsInlineFlex)
    return false;
  for (TElementFlag f : {efHasBackground, efHasBorder, efDesignerSelected, efStackingContext})
    if (E->Flags.Contains(f)) return false;
  for (TCSSProperty p : {cspOutline, cspOutlineStyle, cspFilter, cspBoxReflect})
    if (s->Declared(p)) return false;
  if (!s->NoShadow() || s->HasTransform() || s->fPosition != epStatic || s->Float() != fNone ||
      s->Visibility != cvVisible || s->VerticalAlign() != vaBaseLine)
    return false;
  // A given height sets the edges' ascent.
  const TNodeBox& b = E->Box();
  return b.PaddingTop == 0 && b.PaddingBottom == 0 && b.BorderTop() == 0 && b.BorderBottom() == 0 &&
         !((b.SizeFlags & sfHeightFixed) && s->Declared(cspHeight) && !s->Height().GetAuto());
}

bool ReadsLeftToRight(const THtLineBlocks& Text) {
  const Integer n = Text.Count();
  if (n == 0) return false;
  const THtTextRunBidi first = Text.GetBlock(0)->Bidi;
  if (first == bdLTR) return true;
  if (first != bdNeutral && first != bdWeakLRT) return false;
  // The next block a line resolves sides by: text, not white space.
  for (Integer i = 1; i < n; ++i) {
    const THtLineBlock* b = Text.GetBlock(i);
    if (b->Flags.Contains(trfBlank) || b->Flags.Contains(trfHidden)) continue;
    if (b->Bidi == bdLTR) return true;
    if (b->Bidi == bdRTL) return false;
  }
  return false;
}

bool LaidOutWithoutEdges(TElement* E) {
  if (E->LineBlocks().Count() != 0 || E->GetCount() != 1 || E->IsText()) return false;
  const TElementStyle* s = E->GetStyle();
  if (!s || s->fDisplay != dsInline || E->IsReplacedElement()) return false;
  auto* t = dynamic_cast<TElement*>(E->ChildNodes(0));
  if (!t || !t->IsText() || t->LineBlocks().Count() == 0) return false;
  // Its text's blocks lie in a flow's chain.
  const THtLineBlock* b = t->LineBlocks().GetBlock(0);
  if (b->PreviousBlock || b->NextBlock) return true;
  const TFlow* f = E->ContainerFlow();
  return f && f->FirstBlock == b;
}

TElement* EdgelessBoxOf(const THtLineBlock* B) {
  if (!B->Flags.Contains(trfText) || !B->E || !B->E->IsText()) return nullptr;
  TElement* p = B->E->GetParent();
  return p && p->LineBlocks().Count() == 0 && LaidOutWithoutEdges(p) ? p : nullptr;
}

TElement* StartsEdgelessBox(const THtLineBlock* B) {
  TElement* p = EdgelessBoxOf(B);
  return p && B->E->LineBlocks().GetBlock(0) == B ? p : nullptr;
}

TInlineEdges::TInlineEdges(TElement* E) {
  const THtLineBlocks& own = E->LineBlocks();
  if (own.Count() >= 2) {
    Start = own.GetBlock(0);
    End = own.GetBlock(own.Count() - 1);
    return;
  }
  if (!LaidOutWithoutEdges(E)) return;
  auto* t = static_cast<TTextElement*>(E->ChildNodes(0));
  const THtLineBlocks& blocks = t->LineBlocks();
  FFirst = blocks.GetBlock(0);
  // The last still in the chain (white space taken out before a block is not),
  // and the last placed: the end edge follows it.
  Integer last = blocks.Count() - 1;
  while (last > 0 && !blocks.GetBlock(last)->PreviousBlock && !blocks.GetBlock(last)->NextBlock) --last;
  FLast = blocks.GetBlock(last);
  THtLineBlock* shown = FLast;
  for (Integer i = last; i > 0 && shown->Flags.Contains(trfHidden); --i) shown = blocks.GetBlock(i - 1);
  // The edges' height and ascent, as box building gives them.
  THtFont* font = t->Font();
  if (!font && E->GetStyle()) font = E->GetStyle()->MeasureFont();
  Single h = 0, a = 0;
  if (font) FontLineMetrics(font, nullptr, true, h, a);
  // On the baseline as the text's blocks: the edge's top lies the difference of
  // the ascents from theirs.
  const auto place = [&](THtBoxLineBlock& Edge, THtTextRunFlag Kind, const THtLineBlock* By, Single Left) {
    Edge.E = E;
    Edge.Flags = {Kind};
    Edge.Line = By->Line;
    Edge.Left = Left;
    Edge.Top = By->Top + (By->Ascent() - a);
    Edge.SetLogicalHeight(h);
    Edge.SetAscent(a);
  };
  place(FStart, trfInlineStart, FFirst, FFirst->Left);
  place(FEnd, trfInlineEnd, shown, shown->LogicalWidth > 0 ? shown->Left + shown->LogicalWidth : shown->Left);
  Start = &FStart;
  End = &FEnd;
}
