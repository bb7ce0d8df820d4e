// Line blocks and flows: the pieces an element occupies in its container's lines,
// and the inline formatting context of a block container. The data model lives
// here; line breaking, block placement and the width bookkeeping are built on it
// by the flow's own code.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "core/lists.h"
#include "css/cssenums.h"
#include "draw/textruns.h"
#include "rtl/objectpool.h"
#include "rtl/types.h"

class TElement;
class TTextElement;
class THtLineBlock;
class THtLineBlocks;
class TBaseElementStyle;
struct TFlowPaintIndex;
struct TFlowHitIndex;

class THtDocument;

// The height and ascent a text gives all its blocks, and an inline box its two
// edges (render/flow.cpp).
Single TextLogicalHeight(const THtLineBlock* B);
Single TextAscent(const THtLineBlock* B);
Single EdgeLogicalHeight(const THtLineBlock* B);
Single EdgeAscent(const THtLineBlock* B);
// The width of a block's folded blank, and of the block without it (exact: a
// blank is folded only where the two add up to LogicalWidth without rounding).
Single FoldedBlankWidth(const THtLineBlock* B);
inline Single FoldedWordWidth(const THtLineBlock* B);

// Drops the paint culling indexes (render/paintcull.cpp) of E's document, of
// every document when E has none: called on any layout, chain edit or restyle
// that changes what the index reads.
void InvalidatePaintBounds(const TElement* E);
// Drops every document's indexes.
void InvalidatePaintBounds();
// Changes whenever D's indexes are dropped (nil: only when every document's are).
uint64_t PaintBoundsStamp(const THtDocument* D);

// Held over a restyle of E: drops the culling indexes when the restyle changed
// what they read of E (box edges, shadow, outline, transform, position, display,
// visibility, filter ...), or threw; a hover colour keeps them.
class TPaintReachGuard {
 public:
  explicit TPaintReachGuard(TElement* E);
  ~TPaintReachGuard() {
    if (FElement) Finish();
  }
  TPaintReachGuard(const TPaintReachGuard&) = delete;
  TPaintReachGuard& operator=(const TPaintReachGuard&) = delete;
  struct TKey {
    Single Values[19];
    const void* Container;
    uint64_t Bits;
    bool operator==(const TKey&) const = default;
  };

 private:
  [[gnu::noinline]] void Start();
  void Finish();
  // Nil when nothing needs checking.
  TElement* FElement;
  int FExceptions = 0;
  TKey FBefore;
};

// A link to a line block (a page holds a million blocks, each with two links
// and a slot in its owner's list). Only pooled blocks are linked.
using TBlockLink = TCompactLink<THtLineBlock, false>;

// A block's link to its owner (a page holds a million blocks).
using TOwnerLink = TCompactLink<TElement>;

// One piece of a line: a text run, an atomic box, an inline box edge, or the
// representative of a block-level or out-of-flow child.
// A page holds a million of them: no virtual table, from the compact pool. A
// text's blocks (40 bytes) share its one height and ascent; the two edges of an
// inline box (THtEdgePair) share theirs; the blocks of other owners
// (THtBoxLineBlock, 48 bytes) keep their own. Only pooled blocks may be linked:
// no block on the stack joins a chain.
class THtLineBlock : public THtRunFields {
 public:
  static void* operator new(size_t Size) { return PoolAllocateCompact(Size); }
  // Frees a box block with its own size.
  static void operator delete(THtLineBlock* P, std::destroying_delete_t) noexcept;
  // Frees the memory of a block whose constructor did not finish.
  static void operator delete(void* P, size_t Size) noexcept;

  // One byte, first: it completes the run fields' last word.
  THtTextRunBidi Bidi : 2 = bdLTR;
  TVAlign VAlign : 3 = vaBaseLine;

 protected:
  friend struct THtEdgePair;
  bool FOwnMetrics : 1 = false;  // a THtBoxLineBlock or an edge of a THtEdgePair
  // In a THtEdgePair: 1 the start edge, 2 the end edge. An edge deleted while
  // the other lives on (out of every chain and list, its room freed with the
  // other's) has no owner.
  uint8_t FEdge : 2 = 0;

 public:
  TBlockLink NextBlock;      // flow order, not owned
  TBlockLink PreviousBlock;  // not owned
  TOwnerLink E;              // the owner
  Single Left = 0, Top = 0;  // physical, from the flow's content origin

  // The block's height along the line's cross axis and its baseline from its top.
  // Setting them on a text's block sets them for all of the text's blocks.
  Single LogicalHeight() const;
  Single Ascent() const;
  void SetLogicalHeight(Single Value);
  void SetAscent(Single Value);

  bool Vertical() const;
  // Read bottom to top: a turned block of a sideways-lr flow.
  bool Upward() const;
  // Physical position and size (the logical axes turn in vertical writing).
  Single X() const { return Vertical() ? Top : Left; }
  Single Y() const { return Vertical() ? Left : Top; }
  Single XSize() const { return Vertical() ? LogicalHeight() : LogicalWidth; }
  Single YSize() const { return Vertical() ? LogicalWidth : LogicalHeight(); }
  // The rectangle in the container's coordinates.
  TRectF R() const;
  // The white-space rule that applies to the block.
  TWhiteSpace WhiteSpace() const;
  bool CanBreakBefore() const;
  // The flags of the block's kind: block-level, out of flow, or none.
  void UpdateFlags();

  // ---- Chain and words (render/words.cpp) ------------------------------------------
  // Unlinks itself first unless its owner's container is going as a whole.
  ~THtLineBlock();
  // The chain setters keep both directions; a link to itself is an assertion.
  void SetNextBlock(THtLineBlock* Value);
  void SetPreviousBlock(THtLineBlock* Value);
  // Links the neighbours to each other and this block to nothing.
  void RemoveFromFlow();
  bool IsText() const { return Flags.Contains(trfText); }
  // The flags as THtTextRunFlags::AsBits gives them, in one load of the word
  // they share with the byte after them: a walk over a line's blocks tests
  // several flags of each at once (FlagsOf makes the masks).
  uint32_t FlagBits() const {
    if constexpr (std::endian::native == std::endian::little && sizeof(THtTextRunFlags) == 3) {
      uint32_t w;
      std::memcpy(&w, &Flags, sizeof w);
      return w & 0xFFFFFFu;
    } else {
      return uint32_t(Flags.AsBits());
    }
  }
  static constexpr uint32_t FlagsOf(THtTextRunFlags F) { return uint32_t(F.AsBits()); }
  // A word of a text whose one following blank (white space normal or pre,
  // horizontal, mid-line) has no block of its own: the blank is the block's
  // last character and its width the end of LogicalWidth (a third of a page's
  // blocks would be such blanks). Layout gives it its own block again where a
  // line ends at it, the word does not fit, a block or a break follows, or the
  // line is justified or holds right-to-left text. Under white-space pre the
  // folded blank is kept as it is: no line breaks or collapses at it.
  bool BlankFolded() const { return Flags.Contains(trfSpaceAfter); }
  // A folded blank that collapses and offers a line break (white space normal).
  bool BlankFoldedSoft() const { return BlankFolded() && WhiteSpace() == wsNormal; }
  bool IsLineBreak() const { return Flags.Contains(trfLineBreak); }
  // A text block whose first character is a letter (any Unicode letter class).
  bool IsLetters() const;
  // A text block whose first character is an ASCII digit.
  bool IsNumbers() const;
  Integer LastChar() const { return Start + Count - 1; }
  // What the block adds to a count of shown characters: 1 for a replaced
  // element, nothing when hidden, else its characters.
  Integer VisibleLength() const;
  // The block's characters of the owner's content.
  String Text() const;
  // The block's characters of the owner's display text (after text-transform);
  // empty for a line break.
  String DisplayText() const;
  // The word around a text block that is not space, blank, line break or hidden:
  // back over letters, forward over letters and digits, across inline edges.
  bool GetWord(struct THtWord& W);
  // Makes the word around CharPos the document selection, scanning for
  // separators to the left and right (a direction not asked for leaves that
  // end as it is); continues into neighbouring text blocks of the same line.
  void SelectWordAt(Integer CharPos, bool Left, bool Right);

  // ---- Navigation over every flow in document order (render/blocknav.cpp) ----------
  // A text block, or the block of an owner that sits in lines itself.
  bool IsLineElement() const;
  // Into a nested flow first, then along the chain, then out to the containers'.
  THtLineBlock* Next() const;
  // The deepest last block of the nested flows under this block (itself without any).
  THtLineBlock* Last();
  THtLineBlock* Previous() const;
  // Next and Previous passing over what takes no room on a line.
  THtLineBlock* NextVisible() const;
  THtLineBlock* PreviousVisible() const;
  // The first block of this block's line; of the text since the last line break.
  THtLineBlock* LineStart();
  THtLineBlock* WrappedLineStart();
  // The last block of the line, or the line break ending it.
  THtLineBlock* LineEnd();
  // The owner's block under document x, or the one the walk ends at.
  THtLineBlock* Nearestto(Single X);
  String FullLineText();
  // The owners share a container.
  bool SameBlock(const THtLineBlock* B) const;
  bool SameLine(const THtLineBlock* B) const;
};

// The block of an owner other than a text: its height and ascent its own.
class THtBoxLineBlock : public THtLineBlock {
 public:
  THtBoxLineBlock() { FOwnMetrics = true; }

 private:
  friend class THtLineBlock;
  Single FLogicalHeight = 0;
  Single FAscent = 0;
};

// The start and end edges of an inline box, made and freed as one: most inline
// elements hold just these two blocks, and both always carry the box's border
// height and its ascent above the border, so they keep them once (88 bytes,
// where two box blocks and a list array for them took more). Each edge is deleted
// as any block; the pair's room goes with the second.
struct THtEdgePair {
  Single LogicalHeight = 0, Ascent = 0;
  THtLineBlock Start, End;

  THtEdgePair() {
    Start.FOwnMetrics = End.FOwnMetrics = true;
    Start.FEdge = 1;
    End.FEdge = 2;
  }
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
  // The pair an edge block belongs to.
  static THtEdgePair* Of(const THtLineBlock* B) {
    const size_t at = B->FEdge == 1 ? sizeof(Single) * 2 : sizeof(Single) * 2 + sizeof(THtLineBlock);
    return reinterpret_cast<THtEdgePair*>(reinterpret_cast<char*>(const_cast<THtLineBlock*>(B)) - at);
  }
};
static_assert(alignof(THtLineBlock) <= 2 * sizeof(Single) && sizeof(THtLineBlock) % (2 * sizeof(Single)) == 0 &&
                  sizeof(THtEdgePair) == 2 * sizeof(Single) + 2 * sizeof(THtLineBlock),
              "an edge pair's blocks follow its metrics with no gap, each on an 8-byte boundary");

inline Single THtLineBlock::LogicalHeight() const {
  if (!FOwnMetrics) return TextLogicalHeight(this);
  return FEdge ? EdgeLogicalHeight(this) : static_cast<const THtBoxLineBlock*>(this)->FLogicalHeight;
}
inline Single THtLineBlock::Ascent() const {
  if (!FOwnMetrics) return TextAscent(this);
  return FEdge ? EdgeAscent(this) : static_cast<const THtBoxLineBlock*>(this)->FAscent;
}

inline Single FoldedWordWidth(const THtLineBlock* B) { return B->LogicalWidth - FoldedBlankWidth(B); }

// ---- Inline boxes without edge blocks (render/flow.cpp) ----------------------------
// An inline box whose edges take no room and draw nothing, holding one text that
// starts its line's word with it, lays out without edge blocks (a big page has
// tens of thousands): on its lines such edges change nothing that its text's
// blocks do not. Its readers take stand-ins where the edges would lie.

// The style part of that, read at box building: nothing at the edges (no border,
// padding, background, outline or shadow), nothing moving or turning the box,
// one plain text inside.
bool MayGoWithoutEdges(TElement* E);
// The first block of a text's blocks goes left to right on any line: strong
// itself, or neutral or a number with the text's next strong block left to
// right (a start edge before it always takes its side, and in a left-to-right
// flow that side is right to left only between right-to-left text).
bool ReadsLeftToRight(const THtLineBlocks& Text);
// E was laid out without edges.
bool LaidOutWithoutEdges(TElement* E);
// The box laid out without edges whose text B is the first block of (where its
// start edge would stand); nil for any other block.
TElement* StartsEdgelessBox(const THtLineBlock* B);
// The box laid out without edges whose text owns B; nil for any other block.
TElement* EdgelessBoxOf(const THtLineBlock* B);

// The edges of an inline box, or stand-ins for those of one laid out without them
// (unlinked, placed where layout would have put them): its pieces in line order
// run from Start along After to End.
struct TInlineEdges {
  THtLineBlock* Start = nullptr;
  THtLineBlock* End = nullptr;
  // Of E, nil when it has neither.
  explicit TInlineEdges(TElement* E);
  TInlineEdges(const TInlineEdges&) = delete;
  TInlineEdges& operator=(const TInlineEdges&) = delete;
  bool StandIns() const { return Start == &FStart; }
  THtLineBlock* After(THtLineBlock* B) const {
    if (!StandIns()) return B->NextBlock;
    return B == &FStart ? FFirst : B == FLast ? &FEnd : B == &FEnd ? nullptr : static_cast<THtLineBlock*>(B->NextBlock);
  }

 private:
  mutable THtBoxLineBlock FStart, FEnd;
  THtLineBlock* FFirst = nullptr;  // the text's first and last blocks
  THtLineBlock* FLast = nullptr;
};

// A word that may span several blocks: StartBlock to EndBlock along NextBlock.
struct THtWord {
  THtLineBlock* StartBlock = nullptr;
  THtLineBlock* EndBlock = nullptr;
  String Text() const;
  // Document-wide character positions of the first and the last character.
  Integer AbsoluteStart() const;
  Integer AbsoluteEnd() const;
  // The owner of one of its blocks is in the document selection.
  bool InSelection() const;
  // A piece of a word: a text block that is not space, blank, line break or
  // hidden (with LettersOnly, one starting with a letter).
  static bool Piece(const THtLineBlock* B, bool LettersOnly);
  // The word starting at B: on along NextBlock over pieces and inline edges, but
  // never ending on an edge.
  void ExtendFrom(THtLineBlock* B, bool LettersOnly);
  // Makes the word the document selection.
  void Select() const;
};

// The blocks of one element in line order (owning). A word in the element: no
// blocks, the one block itself (most elements hold one or none, and a page has
// hundreds of thousands of them), a tagged pointer to an inline box's edge pair,
// or a tagged pointer to an array of more.
class THtLineBlocks {
 public:
  THtLineBlocks() = default;
  ~THtLineBlocks() { Clear(); }
  THtLineBlocks(const THtLineBlocks&) = delete;
  THtLineBlocks& operator=(const THtLineBlocks&) = delete;

  Integer Count() const { return IsArray() ? Array()->Count : IsPair() ? 2 : (FBits ? 1 : 0); }
  // Room without growing: at least the one block held in place.
  Integer Capacity() const { return IsArray() ? Array()->Capacity : IsPair() ? 2 : 1; }
  // EListError below the count.
  void SetCapacity(Integer NewCapacity);
  // EListError when out of range. (Inline: asked for each word a text lays out.)
  THtLineBlock* GetBlock(Integer Index) const {
    if (Index < 0 || Index >= Count()) [[unlikely]]
      IndexError(Index);
    return Block(Index);
  }
  // GetBlock for an Index known to be in range: a walk over a text's blocks
  // reads every one.
  THtLineBlock* Block(Integer Index) const {
    if (IsArray()) return Array()->Items()[Index];
    if (IsPair()) return Index == 0 ? &Pair()->Start : &Pair()->End;
    return reinterpret_cast<THtLineBlock*>(FBits);
  }
  // A new block of E, appended, its flags set by its kind.
  THtLineBlock* CreateBlock(TElement* AElement);
  // A text's new block, appended, with no flags: inline (render/textelement.h),
  // as a page's texts make one per word.
  inline THtLineBlock* CreateBlock(TTextElement* AText);
  // The two edge blocks of an inline box E (one THtEdgePair) into an empty list;
  // returns the start edge.
  THtLineBlock* CreateEdges(TElement* AElement);
  // Frees the block at Index; the later ones move up.
  void Delete(Integer Index);
  void Move(Integer CurIndex, Integer NewIndex);
  Integer IndexOf(const THtLineBlock* Block) const;
  // Frees every block; while they go the list is already empty.
  void Clear();
  // The first block on Line, or nil.
  THtLineBlock* GetLineBlock(Integer ALine) const;

 private:
  struct TArray {
    int32_t Count;
    int32_t Capacity;
    TBlockLink* Items() { return reinterpret_cast<TBlockLink*>(this + 1); }
  };
  bool IsArray() const { return (FBits & 1) != 0; }
  TArray* Array() const { return reinterpret_cast<TArray*>(FBits & ~uintptr_t(1)); }
  // Both edges of a pair are in the list, in their order.
  bool IsPair() const { return (FBits & 2) != 0; }
  THtEdgePair* Pair() const { return reinterpret_cast<THtEdgePair*>(FBits & ~uintptr_t(2)); }
  // A pair's edges into an array of two.
  void Unpair();
  static TArray* NewArray(Integer Capacity);
  static void FreeArray(TArray* A);
  void Append(THtLineBlock* Block);
  // Append out of line, for a list whose array is full or that has none.
  void AppendGrowing(THtLineBlock* Block);
  [[noreturn, gnu::cold]] static void IndexError(Integer Index);

  uintptr_t FBits = 0;
};

struct TLineInfo {
  Single Y = 0;
  Single Height = 0;
  Integer Width = 0;
  Integer LeftOffset = 0;
  Integer RightOffset = 0;
  Integer TopMargin = 0;
  Integer BottomMargin = 0;
  Single Ascent = 0;
  Single Descent = 0;
  Single Leading = 0;
  Single Trailing = 0;
  // The two one-byte fields share the last float's word, and the first block
  // is linked as blocks link each other: a page holds a line record per line
  // of every flow (52 bytes, not 64).
  THAlign Align = thInherit;
  bool IsBlock = false;
  TBlockLink FirstBox;
};
static_assert(sizeof(TLineInfo) == (VM_OBJECT_POOL ? 52 : 56), "a line record keeps to 52 bytes");
using PLineInfo = TLineInfo*;

// A flow's line records: a growable array of 16 bytes in the flow, where a
// vector took 24. It grows by doubling and Fit gives back the room a pass did
// not use, so a page's long flows keep no half-empty arrays after layout. The
// room comes from the object pools (a page's tens of thousands of flows mostly
// hold a line or two: the C heap cost their making several times more).
class TLineList {
 public:
  TLineList() = default;
  explicit TLineList(size_t Count) { resize(Count); }
  ~TLineList() { Release(FItems, FCapacity); }
  TLineList(const TLineList&) = delete;
  TLineList& operator=(const TLineList&) = delete;

  size_t size() const { return FCount; }
  size_t capacity() const { return FCapacity; }
  bool empty() const { return FCount == 0; }
  TLineInfo& operator[](size_t I) { return FItems[I]; }
  const TLineInfo& operator[](size_t I) const { return FItems[I]; }
  TLineInfo* begin() { return FItems; }
  TLineInfo* end() { return FItems + FCount; }
  const TLineInfo* begin() const { return FItems; }
  const TLineInfo* end() const { return FItems + FCount; }
  TLineInfo& emplace_back() {
    if (FCount == FCapacity) Reallocate(FCapacity ? 2 * size_t(FCapacity) : 1);
    return FItems[FCount++] = TLineInfo{};
  }
  void pop_back() { --FCount; }
  // Count records, each a copy of Value (the room kept).
  void assign(size_t Count, const TLineInfo& Value) {
    if (Count > FCapacity) Reallocate(Count);
    std::fill(FItems, FItems + Count, Value);
    FCount = uint32_t(Count);
  }
  void resize(size_t Count) {
    if (Count > FCapacity) Reallocate(Count);
    if (Count > FCount) std::fill(FItems + FCount, FItems + Count, TLineInfo{});
    FCount = uint32_t(Count);
  }
  // Gives back the room above the count.
  void Fit() {
    if (FCapacity > FCount && FCount > 0) Reallocate(FCount);
  }

 private:
  void Reallocate(size_t Capacity);
  static void Release(TLineInfo* Items, size_t Capacity) {
    if (Items) PoolFree(Items, Capacity * sizeof(TLineInfo));
  }
  TLineInfo* FItems = nullptr;
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;
};

struct TCSSValue;

// The inline formatting context of a block container.
class TFlow : public TObject {
  VM_CLASS(TFlow, TObject)
 public:
  explicit TFlow(TElement* AContainer);
  // From the compact pool: every block container of a page has one, which its
  // box links in 32 bits.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  TLineList FLines;  // never empty
  Single FLineMinWidth = 0;
  Single FLineMaxWidth = 0;
  Single FFloatsWidth = 0;
  Single FCurrentX = 0;
  Single FCurrentY = 0;
  Single FContentHeight = 0;
  // The tab-stops list decoded once per pass (render/tabstops.cpp), so that a
  // tab finds its stop by a search however long the list: per stop its pixels,
  // the farthest stop up to it, the keyword before it and whether "decimal"
  // came before it. Made by the first tab against declared stops: most flows
  // never meet one, and a page has tens of thousands of flows.
  struct TTabStopEntry {
    Single Stop, Reach;
    String Keyword;
    bool Decimal;
  };
  struct TTabStopTable {
    std::vector<TTabStopEntry> List;
    const TCSSValue* Of = nullptr;  // the declaration decoded; nil: none yet
    String LastKeyword;
    bool AnyDecimal = false;
  };
  // Paged: the page on which a forced break ended this flow's part.
  // A break this flow made before its first line on a page (a top margin or the
  // owner's top border and padding filled the page): the page it goes on at
  // the break (margins there truncated). A break inside the owner's top border
  // and padding leaves EdgeLeft of them for EdgePage and none for the pages
  // after; the parent placing the owner as a block, or the row placing it as a
  // cell (FInBlockLine), cuts them (CutTopEdge), keeping the owner's own to put
  // back (RestoreTopEdge) before it places it again.
  // A table cell's content reaching below the page bottom: how far, for the
  // next page of a split row to show what of it is left there.
  struct TPaging {
    Integer ForcedBreakPage = -2;
    Integer ResumePage = -2, EdgePage = -2;
    Single EdgeLeft = 0, OwnBorderTop = -1, OwnPaddingTop = -1;
    Single CarriedBelow = 0;
  };
  // A 32-bit link, as blocks name their owners (flows by the ten thousand).
  TOwnerLink Owner;
  Single MaxContentWidth = 0;
  Single MinWidth = 0;
  Integer TextIndent = 0;
  Integer ContentWidth = 0;
  Integer StartY = 0;
  Integer Line = 0;  // here, where it fills StartY's word
  // The chain's ends and the printing marks link as a block's neighbours do (a
  // page has tens of thousands of flows: 20 bytes each, where pointers took 40).
  TBlockLink FirstBlock;
  TBlockLink LastBlock;
  TBlockLink FirstBlocktoPrint;
  TBlockLink LastBlocktoPrint;
  TBlockLink FirstNonPrintedBlock;
  // One byte of flags, filling the last link's word. FBreakAnywhere: AddBlock's
  // last word-break answer.
  bool FBreakAnywhere : 1 = false;
  bool FDecimalTab : 1 = false;
  // A line pass is under way: blocks it marked processed are cleared as their
  // lines close, so only a pass that did not finish leaves marks behind.
  bool FLinesOpen : 1 = false;
  // Paged: the owner's top edge sits at an unforced page break (set by the
  // parent's pass while it lays the owner out).
  bool FTopAtBreak : 1 = false;
  bool FInBlockLine : 1 = false;
  // The block line just placed went below floats it clears: its margins do not
  // collapse through it.
  bool FBlockCleared : 1 = false;
  // An out-of-flow block was appended since the last Reset: only then does
  // placing them walk the chain.
  bool FHoldsOutOfFlow : 1 = false;
  // KeepsWordsTogether's answer since the last Reset (0 unread, 1 no, 2 yes):
  // the owner's white space does not change while its blocks are added.
  mutable uint8_t FKeepsWords : 2 = 0;
  TRectF ContentRect;
  // Where painting put the flow's content origin on the surface (written before
  // the flow is painted; text elements painting their own runs read it).
  Single PaintX = 0, PaintY = 0;
  // What few flows hold, in a block made by the first write (a page has tens of
  // thousands of flows): the decoded tab stops, the page breaks of a paged
  // flow, and for large flows where each block can paint (render/paintcull.cpp)
  // and be hit (render/hitcull.cpp).
  struct TRare {
    std::unique_ptr<TTabStopTable> TabStops;
    std::shared_ptr<TFlowPaintIndex> PaintIndex;
    std::shared_ptr<TFlowHitIndex> HitIndex;
    TPaging Paging;
    // While a long run of inline edges and out-of-flow blocks is being added:
    // the last of them and the block before the run, so that the run (thousands
    // of nested inline elements) is not walked back once per block.
    THtLineBlock* SkipRunEnd = nullptr;
    THtLineBlock* SkipRunBefore = nullptr;
  };
  std::unique_ptr<TRare> FRare;
  void ForgetSkipRun() {
    if (FRare) FRare->SkipRunEnd = FRare->SkipRunBefore = nullptr;
  }
  TRare& Rare() {
    if (!FRare) FRare = std::make_unique<TRare>();
    return *FRare;
  }
  TFlowPaintIndex* PaintIndex() const { return FRare ? FRare->PaintIndex.get() : nullptr; }
  TFlowHitIndex* HitIndex() const { return FRare ? FRare->HitIndex.get() : nullptr; }
  // Drops the decoded tab stops' owner, so that the next tab decodes afresh.
  void ForgetTabStops() {
    if (FRare && FRare->TabStops) FRare->TabStops->Of = nullptr;
  }
  const TPaging& Paging() const { return FRare ? FRare->Paging : NoPaging; }
  TPaging& WritablePaging() { return Rare().Paging; }
  // A table cell's content below the page bottom (none when not positive).
  void SetCarriedBelow(Single Value);
  // Paged, before the first page: breaks an earlier pass took are taken again.
  void ForgetPageBreaks();

  Integer LineCount() const { return Integer(FLines.size()); }
  // Raises "flow line index out of range" for a bad index.
  PLineInfo GetLine(Integer Index);
  PLineInfo GetCurrentLine() { return GetLine(Line); }
  PLineInfo CurrentLine() { return GetCurrentLine(); }
  bool IsLineStart() const { return FirstBlock == nullptr; }
  // Empties the flow for new box building: no blocks, one empty line, widths and
  // content rectangle cleared (the text indent comes with box building).
  void Reset();
  // Drops the style AddBlock last read word-break from (one per thread: any
  // flow's Reset drops it, so no answer outlives a pass).
  static void ForgetBreakAnywhereStyle();
  // The owner keeps its lines' words together (white-space nowrap or pre).
  bool KeepsWordsTogether() const;
  // Paged, after a break inside the owner's top border and padding: on the page
  // after, only what lay below the break is left of them, none on the pages
  // after that (the owner's own put back first). RestoreTopEdge puts them back.
  void CutTopEdge();
  void RestoreTopEdge();
  // Widens ContentRect by R: left and top truncated, right rounded up.
  void UpdateContentRect(const TRectF& R);
  // Takes B out of the chain, moving the flow's ends and line starts that were on
  // it to its neighbours (render/words.cpp).
  void Unlink(THtLineBlock* B);
  // Puts B at the chain's end, taking it out of any chain it was in before
  // (below).
  void AppendBlock(THtLineBlock* B);
  // Puts B after At (nil: first), taking it out of any chain it was in before;
  // no width bookkeeping (render/flowlayout.cpp).
  void InsertAfter(THtLineBlock* B, THtLineBlock* At);

  // ---- Box building and line breaking (render/flowlayout.cpp) --------------------
  // Appends a block to the chain, keeping the min-content and max-content widths;
  // false when the block was collapsed away (then marked hidden, not linked).
  bool AddBlock(THtLineBlock* ABlock);
  // What AddBlock reads of a text and of the flow, read once for all the
  // text's blocks (most of a page's blocks are words of texts).
  struct TTextBlocks {
    const TBaseElementStyle* Style = nullptr;  // the text's
    Single FoldedBlank = 0;                    // the width of a folded blank
    bool Wraps = false;                        // Style breaks lines at words
    bool Soft = false;                         // the blocks' white space is normal
    bool OwnerNowrap = false;
    int8_t BreakAnywhere = -1;  // Style's word-break answer, -1 unread
    TTextBlocks() = default;
    // SpaceWidth: Text's SpaceRunWidth, which its caller has read.
    TTextBlocks(const TFlow& Flow, const TTextElement* Text, Single SpaceWidth);
  };
  // AddBlock for a block of the text Text was read from. (Inline for a block
  // after one that is not skipped, of a flow with no rare parts, that neither
  // collapses nor closes a line, the text's word-break read: most of a page's
  // blocks are such words.)
  bool AddTextBlock(THtLineBlock* ABlock, TTextBlocks& Text);
  // Closes the width bookkeeping after the last block.
  void UpdateMinMax();
  // Gives B's folded blank its block back (the flow's last block moving on to
  // it when B was); answers it.
  THtLineBlock* UnfoldLast(THtLineBlock* B);
  // Advances to a new line record below the current one.
  void NextLine();
  // Cuts the chain into lines for the owner's content width and places them;
  // true when another pass is asked for.
  bool CalcLines();
  // Lays the children of a flex container out as flex items (render/flexlayout.cpp);
  // always true.
  bool CalcFlexLines();
  // Merges a block's vertical metrics into a line by its vertical-align; false
  // when the block adds nothing (inline edges, collapsible blanks).
  bool AddToLine(PLineInfo L, THtLineBlock* B);
  // Lays out the block-level child of B as the current line (margins, clear, a
  // float context of its own beside the floats).
  // AtBreak: the block starts the page after an unforced break, its top margin
  // (and those collapsing through its top) truncated.
  bool PlaceBlockLine(THtLineBlock* B, Single PrevBottomMargin, Single Space, bool AtBreak = false);
  // The turned blocks of automatic height in a vertical box of automatic height
  // take the length of its longest line.
  void StretchTurnedBlocks();
  // Resolves the bidirectional classes of the line's neutral blocks (blanks and
  // punctuation take their surroundings'); gives the in-flow blocks and the class
  // each is ordered by (numbers and boxes included).
  void ResolveBidi(THtLineBlock* First, THtLineBlock* Last, std::vector<THtLineBlock*>* Blocks = nullptr,
                   std::vector<THtTextRunBidi>* Classes = nullptr);
  // ---- Tab stops (render/tabstops.cpp) ------------------------------------------
  // Whether tabs go to stops: the owner has tab-stops or declares tab-interval.
  bool HasTabStops();
  // Where the content after the tab block LB starts, given the pen X before it
  // (stops from tab-stops, else every tab-interval); LastBox bounds the content
  // a right or centre stop measures.
  Single CustomTabStop(THtLineBlock* LB, THtLineBlock* LastBox, Single X);
  // Turns the lines of a vertical owner, laid out as horizontal lines along its
  // height: the blocks keep line coordinates (THtLineBlock::R reads them turned),
  // right-to-left modes mirror the lines' order, atomic boxes move to where their
  // block is read, and the owner's inline and block sizes are exchanged.
  void ApplyWritingMode(TCSSWritingMode Mode);
  // Widens the tab block B on the current line so that what follows starts at its
  // stop (render/flowlayout.cpp).
  void TabToStop(THtLineBlock* B, Single& LastTabEnd);
  // Splits the text block B at its last hyphenation point that fits the line
  // with a hyphen after it; the rest, or B when none fits.
  THtLineBlock* Hyphenate(TTextElement* T, THtLineBlock* B, Single Space);
  // The owner's child nearest to x on a line (nil when none lies within reach).
  TElement* GetLineElement(Integer ALine, Single x);
  // Moves every block of a line, and the boxes among them, by an offset.
  void MoveLine(Integer Index, Single DX, Single DY);
  // Spreads the lines of this pass over Count columns Gap pixels apart. Paged,
  // each column holds Room pixels; Full: the page is full, so the columns fill
  // one after the other instead of being balanced.
  void BalanceColumns(Integer Count, Single Gap, Single Room = 0, bool Full = false);
  // The lines of a block broken at a column's bottom on a page, whose content top
  // lies Top down the tall column the lines were laid out in and whose box went
  // to column Base: each line moved to the column its place falls in (Starts:
  // where each column begins down the tall column; Step: from one column to the
  // next; Room: a column's height on a page).
  void SpreadFragment(Single Top, Integer Base, const std::vector<Single>& Starts, Single Step, Single Room);

 private:
  static const TPaging NoPaging;
  // What the lines of one pass read of the owner's style and of its texts'
  // styles (render/flowlayout.cpp).
  struct TLinePass;
  // Places the blocks from First to Last (inclusive) as the current line:
  // vertical metrics, alignment in Space pixels, positions, content extent.
  // Its walk leaves the blocks from First to Cleared unmarked processed (the
  // hidden blocks that end the line are not walked).
  bool CalcCurrentLine(THtLineBlock* First, THtLineBlock* Last, Single Space, bool IsLastLine, TLinePass& P,
                       THtLineBlock*& Cleared);
  // The line's final ascent, descent and height from the merged metrics, the
  // owner's given line-height and the tallest line-height on the line.
  void LineMetrics(TLineInfo& L, bool HasText, bool HasAtomic, Single Given, Single Tallest);
  // AddBlock with P, the last block before ABlock that is not skipped (the
  // steps may move it).
  bool AddBlockAfter(THtLineBlock* ABlock, THtLineBlock*& P);
  // The widths an in-flow block of inline content adds after P: MinPart and
  // MaxPart without a folded blank of FoldedBlank pixels; PrevSoft and Soft:
  // P's and ABlock's BlankFoldedSoft.
  void AddInlineWidths(THtLineBlock* ABlock, const THtLineBlock* P, Single MinPart, Single MaxPart,
                       Single FoldedBlank, bool Nowrap, bool PrevSoft, bool Soft);
  // AddTextBlock the whole way (render/flowlayout.cpp).
  bool AddTextBlockFully(THtLineBlock* ABlock, TTextBlocks& Text);
  // AddTextBlock's last steps, once ABlock is known to go after P as a word or
  // a blank that collapses nothing: links it and adds its widths. Text's
  // word-break is read where its blocks wrap.
  void AddTextWidths(THtLineBlock* ABlock, const THtLineBlock* P, const TTextBlocks& Text);
};

[[gnu::always_inline]] inline void TFlow::AddInlineWidths(THtLineBlock* ABlock, const THtLineBlock* p, Single minPart,
                                                          Single maxPart, Single foldedBlank, bool nowrap,
                                                          bool PrevSoft, bool Soft) {
  const THtTextRunFlags& f = ABlock->Flags;
  if (f.Contains(trfTab) && HasTabStops())
    FLineMaxWidth = std::max(FLineMaxWidth + maxPart, CustomTabStop(ABlock, ABlock, FLineMaxWidth));
  else
    FLineMaxWidth += maxPart;
  if (nowrap) {
    FLineMinWidth += minPart;
  } else {
    const bool opportunity =
        (f.Contains(trfBreakBefore) && (!p || !p->Flags.Contains(trfProhibitRightBreak))) ||
        (!f.Contains(trfProhibitLeftBreak) && p && (p->Flags.Contains(trfBreakAfter) || PrevSoft));
    if (opportunity) {
      MinWidth = std::max(MinWidth, FLineMinWidth);
      FLineMinWidth = minPart;
    } else {
      FLineMinWidth += minPart;
    }
  }
  // A folded blank counts as its own block would after the word: a break
  // opportunity before it, but for a kept one.
  if (ABlock->BlankFolded()) {
    const Single blank = std::fabs(foldedBlank);
    FLineMaxWidth += blank;
    if (!Soft) {
      FLineMinWidth += blank;
    } else if (nowrap) {
      FLineMinWidth += FBreakAnywhere ? 0 : blank;
    } else {
      MinWidth = std::max(MinWidth, FLineMinWidth);
      FLineMinWidth = FBreakAnywhere ? 0 : blank;
    }
  }
}

// Box building appends every block of a page through here: inline, and forced
// so (left a call, it cost a word's append a fifth more).
[[gnu::always_inline]] inline void TFlow::AppendBlock(THtLineBlock* B) {
  if (B == LastBlock) return;
  // Out of the chain of an earlier pass (of this flow or another) first: no
  // block there is left pointing at B.
  if (B->PreviousBlock || B->NextBlock || B == FirstBlock) Unlink(B);
  if (THtLineBlock* l = LastBlock) {
    if (l->NextBlock && l->NextBlock->PreviousBlock == l) l->NextBlock->PreviousBlock = nullptr;
    l->NextBlock = B;
  } else {
    FirstBlock = B;
  }
  B->PreviousBlock = LastBlock;
  LastBlock = B;
  if (B->Flags.Contains(trfOutofFlow)) FHoldsOutOfFlow = true;
}

[[gnu::always_inline]] inline void TFlow::AddTextWidths(THtLineBlock* ABlock, const THtLineBlock* p,
                                                        const TTextBlocks& Text) {
  AppendBlock(ABlock);
  const bool folded = ABlock->BlankFolded();
  const Single foldedBlank = folded ? Text.FoldedBlank : 0;
  const Single maxPart = std::fabs(folded ? ABlock->LogicalWidth - foldedBlank : ABlock->LogicalWidth);
  Single minPart = maxPart;
  if (Text.Wraps && (minPart != 0 || folded)) {
    FBreakAnywhere = Text.BreakAnywhere > 0;
    if (FBreakAnywhere) minPart = 0;
  }
  // A block of the same text has the text's white space.
  const bool prevSoft = p && p->BlankFolded() && (p->E == ABlock->E ? Text.Soft : p->BlankFoldedSoft());
  AddInlineWidths(ABlock, p, minPart, maxPart, foldedBlank, Text.OwnerNowrap, prevSoft, folded && Text.Soft);
}

[[gnu::always_inline]] inline bool TFlow::AddTextBlock(THtLineBlock* ABlock, TTextBlocks& Text) {
  const THtTextRunFlags& f = ABlock->Flags;
  const THtLineBlock* p = LastBlock;
  if (!p || FRare || p->Flags.Contains(trfOutofFlow) || p->Flags.Contains(trfInlineStart) ||
      p->Flags.Contains(trfInlineEnd) || f.Contains(trfLineBreak) || f.Contains(trfBlock) ||
      f.Contains(trfOutofFlow) || f.Contains(trfTab) || f.Contains(trfCollapsible) ||
      (Text.Wraps && Text.BreakAnywhere < 0))
    return AddTextBlockFully(ABlock, Text);
  AddTextWidths(ABlock, p, Text);
  return true;
}

// Places a laid-out float in its container's float map: the first place at or
// below its top where it fits beside the earlier floats (render/floatlayout.cpp).
void PlaceFloat(TElement* E, TFlow* Flow);
