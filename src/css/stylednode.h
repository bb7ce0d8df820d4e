// TStyledHTMLNode: the markup node that carries style: its computed style, its
// class list with hashes, and the element flags. The render tree's elements
// derive from it.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/htmlnode.h"
#include "css/cssenums.h"
#include "rtl/interned.h"
#include "rtl/objectpool.h"
#include "rtl/rare.h"

class TBaseElementStyle;
class TBlockFloats;
class TStyledHTMLNode;
class TCSSStyleSheet;
class TStrings;
class THtNodeList;
template <class T>
class IPtr;

// Metaclass of the computed style classes (the style a node makes is named by its
// ElementStyleClass).
using TBaseElementStyleClass = const TClass*;

// SizeFlags bits: which sizes are known before layout.
enum : Cardinal {
  sfWidthFixed = 0x1,
  sfWidthKnown = 0x2,
  sfHEdgesFixed = 0x4,
  sfHEdgesKnown = 0x8,
  sfMinWidthFixed = 0x10,
  sfMinWidthKnown = 0x20,
  sfMaxWidthFixed = 0x40,
  sfMaxWidthKnown = 0x80,
  sfHeightFixed = 0x100,
  sfHeightKnown = 0x200,
  sfVEdgesFixed = 0x400,
  sfVEdgesKnown = 0x800,
  sfMinHeightFixed = 0x1000,
  sfMinHeightKnown = 0x2000,
  sfMaxHeightFixed = 0x4000,
  sfMaxHeightKnown = 0x8000,
  sfGrowToContainer = 0x10000,
};

struct TCSSCounter {
  String Name;
  Integer Value = 0;
};

// A class name (lower case) with its RSHash; 0 for an empty name.
struct TCSSClassRec {
  String s;
  Integer hash = 0;
  bool operator==(const TCSSClassRec&) const = default;
};
using TClassesArray = std::vector<TCSSClassRec>;

// Parts of a box that most boxes of a big page lack (on the nodejs reference
// three in four have no margin, twelve in thirteen no border), kept apart: the
// box links them in 32 bits, nil until a field is not zero, and a copy of the
// box copies them. T is a record of floats from the compact pool.
template <class T>
class TBoxPart {
 public:
  TBoxPart() = default;
  TBoxPart(const TBoxPart& Other) { *this = Other; }
  TBoxPart& operator=(const TBoxPart& Other) {
    if (this != &Other) Set(Other.Get());
    return *this;
  }
  ~TBoxPart() { Reset(); }
  // A record of zeros when none is kept.
  T Get() const { return FLink ? *static_cast<const T*>(FLink) : T{}; }
  explicit operator bool() const { return bool(FLink); }
  const T* operator->() const { return FLink; }
  // Keeps Value: a record is made by the first value that is not all zeros
  // (positive ones: a part read back has every bit it was given) and kept, so
  // that a layout that clears and sets the part again makes none anew.
  void Set(const T& Value) {
    if (FLink) {
      *static_cast<T*>(FLink) = Value;
      return;
    }
    static constexpr T kZero{};
    if (std::memcmp(&Value, &kZero, sizeof(T)) != 0) FLink = new T(Value);
  }

 private:
  void Reset() {
    if (!FLink) return;
    delete static_cast<T*>(FLink);
    FLink = nullptr;
  }
  TCompactLink<T, false> FLink;
};

struct TBoxMargins {
  static void* operator new(size_t Size) { return PoolAllocateCompact(Size); }
  static void operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }
  Single Top = 0, Right = 0, Bottom = 0, Left = 0;
};

// The border widths, with the offset of the content that a table cell's
// vertical alignment gives (rarer still).
struct TBoxBorders {
  static void* operator new(size_t Size) { return PoolAllocateCompact(Size); }
  static void operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }
  Single Top = 0, Right = 0, Bottom = 0, Left = 0;
  Single VDelta = 0;
};

// The box of a laid-out node: its margin box OuterRect, the edges inside it and
// the content size. A node reads zeros until something writes its box: many
// inline elements never get one. Something that keeps a pointer into an element's
// box (a percentage base) takes it by AnchoredBox, so that the pointer follows
// later writes; a text node, whose line blocks say where it is, keeps none for it.
struct TNodeBox {
  // Documents hold elements by the hundred thousand: from the object pools.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  Single InnerWidth = 0, InnerHeight = 0;  // the content-box size
  TRectF OuterRect;
  // Margins and border widths (see TBoxPart).
  Single MarginTop() const { return FMargins ? FMargins->Top : 0; }
  Single MarginRight() const { return FMargins ? FMargins->Right : 0; }
  Single MarginBottom() const { return FMargins ? FMargins->Bottom : 0; }
  Single MarginLeft() const { return FMargins ? FMargins->Left : 0; }
  TBoxMargins Margins() const { return FMargins.Get(); }
  void SetMargins(Single Top, Single Right, Single Bottom, Single Left) { FMargins.Set({Top, Right, Bottom, Left}); }
  void SetMarginTop(Single Value) { SetMargins(Value, MarginRight(), MarginBottom(), MarginLeft()); }
  void SetMarginRight(Single Value) { SetMargins(MarginTop(), Value, MarginBottom(), MarginLeft()); }
  void SetMarginBottom(Single Value) { SetMargins(MarginTop(), MarginRight(), Value, MarginLeft()); }
  void SetMarginLeft(Single Value) { SetMargins(MarginTop(), MarginRight(), MarginBottom(), Value); }
  Single BorderTop() const { return FBorders ? FBorders->Top : 0; }
  Single BorderRight() const { return FBorders ? FBorders->Right : 0; }
  Single BorderBottom() const { return FBorders ? FBorders->Bottom : 0; }
  Single BorderLeft() const { return FBorders ? FBorders->Left : 0; }
  TBoxBorders Borders() const { return FBorders.Get(); }
  void SetBorders(Single Top, Single Right, Single Bottom, Single Left) {
    FBorders.Set({Top, Right, Bottom, Left, VDelta()});
  }
  void SetBorderTop(Single Value) { SetBorders(Value, BorderRight(), BorderBottom(), BorderLeft()); }
  // How far a table cell's vertical alignment moves its content down.
  Single VDelta() const { return FBorders ? FBorders->VDelta : 0; }
  void SetVDelta(Single Value) {
    TBoxBorders b = FBorders.Get();
    b.VDelta = Value;
    FBorders.Set(b);
  }
  Single PaddingTop = 0, PaddingBottom = 0;
  // The horizontal paddings as computed; the node's PaddingLeft() and
  // PaddingRight() mirror them in right-to-left text.
  Single StoredPaddingRight = 0, StoredPaddingLeft = 0;
  Single ContentWidth = 0, ContentHeight = 0;
  Cardinal SizeFlags : 24 = 0;
  // What elements alone keep (texts have no box of their own), in the bits
  // the size flags leave: the pseudo-elements (::before, ::after, ::marker)
  // the sheets give the element, and whether a paged paint recorded its first
  // page (kept beside the node: screen pages never write one) or that a paged
  // layout reset it (every element of the page: no entry for those).
  Cardinal PseudoBits : 3 = 0;
  Cardinal KeepsStartPage : 1 = 0;
  Cardinal StartPageReset : 1 = 0;
  // A document's box pass found nothing in the element that the content extent
  // walk reads: texts, hidden elements and plain inline boxes (untransformed,
  // without a flow) holding no more than that. The walk of the same layout
  // passes over them unread, and clears it; the pass leaves it only on the
  // topmost such element of a nest, which is all the walk reaches.
  Cardinal InlineOnly : 1 = 0;
  // The render tree's flow of the element's own content, owned by the node,
  // which frees it before the box (a copy of the box kept to restore it later
  // must not outlive the flow). Flows come from the compact pool.
  TCompactLink<TObject, false> Flow;

 private:
  TBoxPart<TBoxMargins> FMargins;
  TBoxPart<TBoxBorders> FBorders;
};

// What few nodes hold, in a block of its own made by the first write: a style
// attribute's own sheet, counters, scripted style text, ::before and ::after
// boxes, the floats placed in a block. A derived node class that has rare fields
// of its own keeps them in a derived block (NewExtras), so a node carries one
// pointer for all of them.
struct TStyledNodeExtras {
  std::shared_ptr<TCSSStyleSheet> SelfStyleSheet;
  std::vector<TCSSCounter> Counters;
  String VirtualSelfStyle;
  TStyledHTMLNode* Before = nullptr;  // owned by the render tree
  TStyledHTMLNode* After = nullptr;
  std::unique_ptr<TBlockFloats> FloatMap;
  // The box written to a node that held text alone (an element keeps its box
  // in its element word).
  std::unique_ptr<TNodeBox> TextBox;
  TStyledNodeExtras();
  virtual ~TStyledNodeExtras();
};

class TStyledHTMLNode : public THtmlNode {
  VM_CLASS(TStyledHTMLNode, THtmlNode)
 public:
  TStyledHTMLNode();
  ~TStyledHTMLNode() override;

 protected:
  // AMakeBox false: a node that may hold text alone (a text): a box written to
  // it goes to the extras block.
  explicit TStyledHTMLNode(bool AMakeBox);

 public:
  TStyledHTMLNode* Parent() const { return static_cast<TStyledHTMLNode*>(FParent); }
  // A text node (the one kind that borrows its parent's style): asked per block
  // and per line, so read from the flag rather than by a virtual call.
  bool IsText() const { return BorrowsStyle; }
  // The computed style (owned unless shared); nil until made. A node that
  // borrows its parent's reads it there.
  TBaseElementStyle* BaseStyle() const {
    const TStyledHTMLNode* n = this;
    // (A loop, not a call on the parent, so that it inlines.)
    while (n->BorrowsStyle) {
      if (!n->Flags.Contains(efStyleShared) || !n->FParent) return nullptr;
      n = static_cast<const TStyledHTMLNode*>(n->FParent);
    }
    return static_cast<TBaseElementStyle*>(n->FStyleWord);
  }
  void SetBaseStyle(TBaseElementStyle* Value);

  // A style somewhere below is stale: set on the ancestors of every node whose
  // efStyleCalculated is cleared, so that a style pass descends only there. It
  // counts (up to 255, which means "any number") the children that reported
  // themselves stale or marked since the pass last looked: never fewer than
  // there are, so the pass can stop once it met that many in a long list.
  uint8_t StaleBelow = 0;
  // This node is in its parent's StaleBelow count (until its style is computed
  // or it changes parents).
  // (These and the flags first, where they fill the markup node's last word.)
  bool StaleReported : 1 = false;
  // The node uses its parent's style (a text): it keeps no pointer to it, and
  // the word the style would take is its class's (StyleWord).
  bool BorrowsStyle : 1 = false;

 protected:
  // The node has an extras block (kept apart: see ExtrasBlock).
  bool FHasExtras : 1 = false;

 public:
  // The direction and word break its last style pass found for the node's own
  // style (1 + the keyword; 0 where none was kept): Direction() and WordBreak()
  // take them, and a walk up the ancestors ends at a node that kept one. Its
  // descendants restyle when it does, and so does a node that moves.
  uint8_t KeptDirection : 2 = 0;
  uint8_t KeptWordBreak : 3 = 0;
  TElementFlags Flags;
  const TClassesArray& ClassHashes() const;
  // The shared list itself (equal lists are one record), nil without classes;
  // Keep holds it alive.
  const TClassesArray* SharedClassHashes() const;
  TSharedConst<TClassesArray> KeepClassHashes() const;
  // The containing element for sizes and positions; the root is its own. A
  // text's is derived from its ancestors' styles (TextContainer) once it is
  // placed, nil before.
  TStyledHTMLNode* Container() const { return BorrowsStyle ? TextContainer() : FContainer; }
  // A text keeps only whether it has one (Value not nil).
  void SetContainer(TStyledHTMLNode* Value) {
    if (BorrowsStyle)
      FText.Placed = Value != nullptr;
    else
      FContainer = Value;
  }
  // The nearest ancestor of a text that is not a plain inline box, up to the
  // topmost styled one; the text itself without a styled parent. Nil while the
  // text is not placed.
  TStyledHTMLNode* TextContainer() const;
  const std::vector<TCSSCounter>& Counters() const { return FHasExtras ? ExtrasBlock()->Counters : NoCounters(); }

  // Sets the counter Name (case-sensitive), or appends it and adds efHasCounters.
  void SetCounter(const String& Name, Integer Value);
  // Adds 1 to the nearest counter Name: on this element, else on the preceding
  // siblings, else up the ancestors (and their preceding siblings).
  void IncrementCounter(const String& Name);
  // How many increments any node asked for so far (all threads): a style pass
  // that saw it move had counters in play.
  static uint64_t CounterIncrements();

  // The element's own style sheet (style attribute and presentational text), or
  // nil. Shared between elements of equal style attributes when its RefCounter
  // is above 0; shared ownership keeps it alive for every holder.
  const std::shared_ptr<TCSSStyleSheet>& SelfStyleSheet() const { return FHasExtras ? ExtrasBlock()->SelfStyleSheet : NoSheet(); }
  void SetSelfStyleSheet(std::shared_ptr<TCSSStyleSheet> Value);

 protected:
  // What a text keeps in the word of an element's container: fields its class
  // types (six bytes, aligned for 16-bit members) and whether it is placed in a
  // container.
  struct TTextWord {
    alignas(2) uint8_t Own[6];
    bool Placed;
  };
  // Texts are the most numerous nodes of a big page: one derives its
  // container (BorrowsStyle tells a text).
  union {
    TStyledHTMLNode* FContainer = nullptr;
    TTextWord FText;
  };

 public:
  Int64 Index = 0;  // document-order key (value times 10000)
  // The box to read (zeros for a node without one) and the box to change (made
  // when absent).
  const TNodeBox& Box() const {
    if (const Pointer b = ElementWord()) return *static_cast<const TNodeBox*>(b);
    if (FHasExtras)
      if (const TStyledNodeExtras* x = ExtrasBlock(); x->TextBox) return *x->TextBox;
    return NoBox();
  }
  TNodeBox& WritableBox() {
    // The common case inline: layout writes boxes all the time.
    if (const Pointer b = ElementWord(); b && b != &FZeroBox) return *static_cast<TNodeBox*>(b);
    return MakeWritableBox();
  }
  // The box to point into: an element makes its own (a text reads zeros).
  const TNodeBox& AnchoredBox();
  // Starts reading the own style and box of a node that a walk comes to next
  // (nothing for a text, which has neither).
  void PrefetchStyleAndBox() const {
    if (BorrowsStyle) return;
    __builtin_prefetch(FStyleWord);
    if (const Pointer b = ElementWord()) __builtin_prefetch(b);
  }
  // The first page a paged paint drew the element on (-1 once a paged layout
  // reset it, 0 before any). A node without a box (a text, which is painted
  // with its container) keeps none: writing it there changes nothing.
  Integer StartPage() const {
    const TNodeBox& b = Box();
    return b.KeepsStartPage ? KeptStartPage() : b.StartPageReset ? -1 : 0;
  }
  void SetStartPage(Integer Value);
  // The pseudo-elements among the members of Value count (the others are not
  // kept).
  TCSSPseudo PseudoElements() const;
  // Makes no box to store none.
  void SetPseudoElements(TCSSPseudo Value);
  // ::before and ::after nodes, owned by the render tree.
  TStyledHTMLNode* Before() const { return FHasExtras ? ExtrasBlock()->Before : nullptr; }
  TStyledHTMLNode* After() const { return FHasExtras ? ExtrasBlock()->After : nullptr; }
  void SetBefore(TStyledHTMLNode* Value);
  void SetAfter(TStyledHTMLNode* Value);
  const String& VirtualSelfStyle() const { return FHasExtras ? ExtrasBlock()->VirtualSelfStyle : NoContent(); }
  // Horizontal paddings as sides: mirrored in right-to-left text.
  Single PaddingLeft() const;
  Single PaddingRight() const;
  void SetPaddingLeft(Single V) { WritableBox().StoredPaddingLeft = V; }
  void SetPaddingRight(Single V) { WritableBox().StoredPaddingRight = V; }

  // ---- Virtual operations with their base behaviour -------------------------
  virtual const Single* GetPageWidth();   // abstract
  virtual const Single* GetPageHeight();  // abstract
  virtual Integer GetUserWidth() { return 0; }
  virtual Integer GetUserHeight() { return 0; }
  virtual void SetUserWidth(Integer) {}
  virtual void SetUserHeight(Integer) {}
  // Makes the style of the class ElementStyleClass names.
  virtual void CreateStyle();
  virtual TBaseElementStyleClass ElementStyleClass();  // abstract
  virtual Single GetRealLeft();                          // abstract
  virtual Single GetRealTop();                           // abstract
  virtual Single GetSurfaceLeft();                       // abstract
  virtual Single GetSurfaceTop();                        // abstract
  // The containing element: the first ancestor that is not an inline,
  // non-floated element; the tree root when none.
  virtual void FindContainer();
  virtual void CalcFontSize() {}
  virtual void ResetStyle();
  virtual String EvaluateContent(const String& Value) { return Value; }
  virtual void ClearSelfStyle();
  // Family, alignment and colours used when no declaration gives one.
  virtual String GetDefaultFontName() { return u"Arial"; }
  virtual THAlign GetDefaultTextAlign() { return thStart; }
  virtual Cardinal GetDefaultBorderColor() { return 0xFF808080; }
  virtual Cardinal GetDefaultTextColor() { return 0xFF000000; }
  virtual void CalcPseudoClasses() {}
  virtual Integer VScrollBarWidth() { return 0; }
  virtual Integer HScrollBarHeight() { return 0; }
  virtual Single MinContentWidth() { return 0; }
  virtual Single MaxContentWidth() { return 0; }
  // Turns one presentational attribute into presentational style text.
  virtual void ParseAttribute(const String& Param, const String& Value);
  virtual Integer StartLine() { return 0; }
  virtual Integer EndLine() { return 0; }
  virtual bool Visible() { return Flags.Contains(efVisible); }
  virtual bool IsReplacedElement() { return false; }
  virtual Integer StyleHeight();
  virtual TObject* InternalObject() { return nullptr; }

  // ---- Overrides of the markup node ------------------------------------------
  bool SetAttribute(const String& Name, const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  void CSS(const String& Value) override { AddVirtualCSS(Value); }
  void AddClass(const String& CSSClass) override;
  void RemoveClass(const String& CSSClass) override;
  void WriteInnerText(TInnerTextWriter& W) override;
  THtmlNode* InternalParse(THtmlParser* HP) override;
  THtNodeList* GetJQueryList(const String& Query, bool FirstOnly) override;

  // ---- Own styles ---------------------------------------------------------------
  // Adds declarations to the own sheet with weight AWeight (0: FF000000).
  void AddCSS(const String& css, bool UpdateStyleAttr = false, Integer AWeight = 0);
  void AddVirtualCSS(const String& css);
  void AddVirtualCSS2(const String& CSSName, const String& CSSValue);
  void ClearCSS(const String& PropName, bool UpdateStyleAttr = false);
  void ClearCSSRecursive(const String& PropName, bool UpdateStyleAttr = false);
  // Replaces a shared own sheet by a private one before a change.
  void UniqueSelfStyle();

  // ---- Counters, queries, lookups ---------------------------------------------
  static String FormatCounter(TListStyleType ListStyle, Integer N);
  // Matching descendants in document order (a reference-counted list).
  IPtr<THtNodeList> JQuery(const String& Query, bool FirstOnly = false);
  // Calls Proc for each matching descendant until it clears its flag.
  void JQuery(const String& Query, const std::function<void(THtNode*, bool&)>& Proc);
  Cardinal BackgroundColor();
  String Lang() const;
  THtNode* FirstNonEmptyChild();
  THtNode* LastNonEmptyChild();
  bool IsLineBreak() const { return Flags.Contains(efLineBreak); }
  bool SameLine(TStyledHTMLNode* E);
  Integer ColumnCount();
  void SetFlag(TElementFlag Flag, bool Value, bool RecursiveUp, bool RecursiveDown, TStyledHTMLNode* StopElement);
  void GrowtoContainer();
  void DebugPrint(const String& Offset, TStrings& L);

  // Presentational attribute helpers.
  static THAlign AlignLetterToHAlign(const String& Value);
  static Integer FontSizeAttrToPx(const String& Value);

  // Rebuilds the class list from the class attribute: lower-cased (A..Z only),
  // one entry for the whole text, or with efMultiClass one per blank-separated
  // word (duplicates kept).
  void UpdateClassHashes();
  // The same from Text, the class attribute's value as the caller holds it.
  void UpdateClassHashes(StringView Text);
  // Sets the class attribute; efMultiClass follows whether it holds a blank.
  void SetStyleClass(const String& Value) override;
  // Exact comparison with the stored (lower-case) names.
  bool HasClass(const String& CSSClass) override;

  // ---- Box geometry (margin box OuterRect less margins, borders, paddings) ------
  TRectF BorderRect() const;
  TRectF PaddingRect() const;
  TRectF InnerRect();  // the content box
  Single CalcWidth() const { return Box().OuterRect.Right - Box().OuterRect.Left; }
  Single CalcHeight() const { return Box().OuterRect.Bottom - Box().OuterRect.Top; }
  void OffsetRects(Single dx, Single dy);
  Single InnerDeltaX();
  Single InnerDeltaY();
  Single OuterDeltaX();
  Single OuterDeltaY();
  Single LeftDelta() const;
  Single TopDelta() const {
    const TNodeBox& b = Box();
    return b.PaddingTop + b.MarginTop() + b.BorderTop();
  }
  Single RightDelta();
  Single BottomDelta();
  // X - Value in right-to-left text, else X + Value.
  void RTLInc(Integer& X, Integer Value) const;
  Integer GetPageX();
  Integer GetPageY();
  Integer PageX() { return GetPageX(); }
  Integer PageY() { return GetPageY(); }
  // The rectangle of one line of the element; the base ignores Line.
  virtual TRectF Rects(Integer Line);

  // ---- Flow and containment ---------------------------------------------------------
  bool OutofFlow() const;
  bool InFlow() const;
  bool IsBlock();
  bool IsBlockOrInlineBlock();
  // The element starts a float context of its own.
  bool IsBlockContainer();
  // The element contains its absolutely positioned descendants.
  bool IsAbsoluteContainer();
  // What an absolutely positioned box's insets and percentages refer to: its
  // container, but the root (the viewport) when no ancestor contains it.
  TStyledHTMLNode* InsetContainer();
  bool InFixed() const;
  bool InAbsolute() const;
  TStyledHTMLNode* NearestBlockParent() const;
  TStyledHTMLNode* NearestPositionedParent() const;
  TStyledHTMLNode* BlockContainer();
  // Side 0 top, 1 right, 2 bottom, 3 left.
  bool CanCollapseMargin(Integer Side);
  bool HasMargin(Integer Side);

  // ---- Size limits in pixels (2^30 when unlimited) and classification ------------
  Integer MinWidth();
  Integer MaxWidth();
  Integer MinHeight();
  Integer MaxHeight();
  // The width depends on the content or on a container not resolved yet.
  virtual bool RelativeWidth();
  bool RelativeHeight();
  // Rows, row groups and cells have no margins: the table places them edge to edge.
  static bool TakesMargins(TDisplayStyle D) { return D != dsTableRow && D != dsTableRowGroup && D != dsTableCell; }
  // Fixed margins, paddings and borders to pixels (after the cascade).
  void CalcEdges();
  // Percentage paddings and borders, once the container's size is known.
  void CalcRelativeEdges();
  // The content-box size from OuterRect.
  virtual void CalcRects();
  // Which sizes are known before layout (SizeFlags).
  void CalcSizeFlags(bool Reset);

  // ---- Float map ------------------------------------------------------------------
  // Made on first use; the queries below never make it.
  TBlockFloats* GetFloatMap();
  TBlockFloats* FloatMap() { return GetFloatMap(); }
  bool HasFloatMap() const { return FHasExtras && ExtrasBlock()->FloatMap; }
  Single GetLeft(Single Y1, Single Y2) const;
  Single GetRight(Single Y1, Single Y2) const;
  Single GetLeftClearTop(TStyledHTMLNode* LastElement) const;
  Single GetRightClearTop(TStyledHTMLNode* LastElement) const;

  // The document's viewport (base of vw and vh); nil here.
  virtual const TRectF* GetViewport() { return nullptr; }
  // Scale of the drawing surface; divides vw and vh.
  virtual Single SurfaceScale() { return 1.0f; }
  // The nearest ancestor tagged "html", else the topmost ancestor; a node without
  // parent answers itself.
  virtual TStyledHTMLNode* RootElement();
  // The style is stale.
  virtual void StyleChanged(bool ForceRecalc);
  // Clears efStyleCalculated and marks the ancestors StaleBelow.
  void MarkStyleStale();
  // Marks the ancestors StaleBelow: the node reports itself to its parent, which
  // reports itself in turn, up to the first node that already had.
  void MarkStaleAbove();
  // PClass was set or cleared: marks stale what selectors can restyle for it.
  // Here, not knowing the sheets, the node and its parent (so all siblings).
  virtual void PseudoClassChanged(TCSSPseudoClass PClass);

 protected:
  // The extras block as it is, nil until made. Few nodes have one, so the
  // blocks are kept in a table apart, looked up by the node (FHasExtras), where
  // a pointer in every node took a page's nodes two megabytes.
  TStyledNodeExtras* ExtrasBlock() const { return FHasExtras ? LookUpExtras() : nullptr; }
  // The own style (owned unless efStyleShared says it is another's), or under
  // BorrowsStyle a word of the node's class.
  Pointer FStyleWord = nullptr;

  // Frees the class list (kept with the attributes).
  void DropClassHashes();
  // The extras block, made when absent (by NewExtras).
  TStyledNodeExtras& Extras();
  // An empty extras block of the kind this node keeps.
  virtual std::unique_ptr<TStyledNodeExtras> NewExtras() const;

 private:
  // A fresh own sheet of the style attribute and the presentational text.
  std::shared_ptr<TCSSStyleSheet> BuildSelfStyle();
  static const std::vector<TCSSCounter>& NoCounters();
  static const TNodeBox& NoBox();
  // What an element's box word holds until its box is written.
  static const TNodeBox FZeroBox;
  // WritableBox where the word holds no box of the node's own.
  TNodeBox& MakeWritableBox();
  // The box, nil when none was made.
  TNodeBox* FoundBox() {
    if (const Pointer b = ElementWord()) return b == &FZeroBox ? nullptr : static_cast<TNodeBox*>(b);
    return FHasExtras ? ExtrasBlock()->TextBox.get() : nullptr;
  }
  static const std::shared_ptr<TCSSStyleSheet>& NoSheet();
  Integer KeptStartPage() const;
  TStyledNodeExtras* LookUpExtras() const;
  // Takes the block out of the table and frees it.
  void FreeExtras();
};

// The node as a styled node, nil when it is of another family.
inline TStyledHTMLNode* AsStyledNode(THtNode* n) {
  return n && n->InMarkedFamily() ? static_cast<TStyledHTMLNode*>(n) : nullptr;
}
