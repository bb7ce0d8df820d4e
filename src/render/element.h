// TElement: the class of every node of a laid-out document. It adds to the styled
// markup node its document, its own inline formatting context, the line blocks it
// holds in its container's flow, its transform matrices, scroll bars, stacking
// layers and script listeners, and declares the virtual operations through which
// style computation, box building, layout, painting and pointer handling reach
// every element class.
#pragma once

#include <memory>
#include <vector>

#include "css/elementstyle.h"
#include "core/nodelist.h"
#include "css/stylednode.h"
#include "render/flow.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"

class THtDocument;
class THtCustomMatrix;
struct THtMatrixData;
struct THtWord;
class TFastString;
class TStringList;
class THtPath;
class TElement;
class THtControl;
struct THtCanvasScene;
struct TCSSToken;
class THtFont;
class THtBrush;
class TScrollBar;

VM_EXCEPTION(EElementError, Exception)

// The whole number of a list's "start" attribute; 1 when it is not one. Saturates.
Int64 ListStartValue(const TStyledHTMLNode* C);

// The computed style of an element.
class TElementStyle : public TBaseElementStyle {
  VM_CLASS(TElementStyle, TBaseElementStyle)
 public:
  // The font of this style from the document's collection (not owned), or nil
  // without a document, with the style's colours and opacity set for painting.
  THtFont* GetFont(Single COpacity);
  // The same font for measuring: the fonts are shared, so the colours and
  // opacity it holds are whatever the last painter set. Family, when given, is
  // the nearest font-family declaration as the style pass found it.
  THtFont* MeasureFont(const PCSSValue* Family = nullptr);
  // The surface's brush (owned by the surface) for a background colour at an
  // opacity; nil without a document surface.
  THtBrush* CreateBGColorBrush(Cardinal BGColor, Single COpacity);
  // The first family of the list that is installed (generic names decoded), else
  // the last one decoded; the default font without a list.
  String FontFamily() override;
  // Starts transitions of the properties the last restyle changed (transitions.cpp).
  virtual Integer ApplyTransitions();
};

// The native scroll bars of an overflow box: both made hidden over the document's
// host control (none without one), their ranges set by the element's layout, the
// offsets kept here (render/overflowbars.cpp).
class TOverflowData : public TObject {
  VM_CLASS(TOverflowData, TObject)
 public:
  explicit TOverflowData(TElement* AElement);
  ~TOverflowData() override;
  TElement* Element;
  // Owned; nil without a host control, and nilled when the host control frees
  // them first.
  TScrollBar* HBar = nullptr;
  TScrollBar* VBar = nullptr;
  bool VVisible = false, HVisible = false;
  Integer HOffset = 0, VOffset = 0;
  // Clamped to the bar's range; a change moves the bar without its change event
  // and repaints the document.
  void SetHOffset(Integer Value);
  void SetVOffset(Integer Value);
  // The bars' change event: both offsets follow, "scroll" runs at once.
  void Change(TObject* Sender);
  // Places and shows or hides the bars over the element.
  virtual void Updatepos();

 private:
  Integer FBarSize = 0;
  std::unique_ptr<TComponent> FWatch;  // hears when a bar goes
};

// The typed child list of an element.
class TElementList : public THtNodeList {
  VM_CLASS(TElementList, THtNodeList)
 public:
  explicit TElementList(bool AOwnsObjects = true) : THtNodeList(AOwnsObjects) {}
  TElement* GetElement(Integer Index) const;
};

VM_ENUM(THitTestArea, uint8_t, htOutside, htBefore, htInside, htAfter)

// The painting record passed down the tree.
struct THtDrawInfo {
  Integer ZIndex = 0;
  Single CX = 0, CY = 0;
  Single ACX = 0, ACY = 0;
};

// Flags of a text element. tfLeftIsBlock, tfRightIsBlock, tfSpaceElement,
// tfSingleWord and tfNearBlock are declared and never set.
enum THtTextFlag : uint8_t {
  tfFontChanged, tfLeftIsBlock, tfRightIsBlock, tfTextPrepared, tfSpaceElement, tfSingleWord, tfNearBlock,
  tfInSelection, tfRelativeFont
};
using THtTextFlags = TSet<THtTextFlag, 16>;

// What few elements hold, in the styled node's extras block (made by the first
// write): scroll state, event listeners, the layers of a stacking context,
// transforms.
struct TElementExtras : TStyledNodeExtras {
  // Made by TElement::MakeOverflowData only, which marks the element.
  std::unique_ptr<TOverflowData> OverflowData;
  std::unique_ptr<TStringList> Listeners;
  std::vector<Integer> ZIndexList;
  std::unique_ptr<THtCustomMatrix> M;
  std::unique_ptr<THtCustomMatrix> MJoint;
  TElementExtras();
  ~TElementExtras() override;
  // Frees the element's own fields (the styled node's stay).
  void FreeElementFields();
};

class TElement : public TStyledHTMLNode {
  VM_CLASS(TElement, TStyledHTMLNode, THtNodeMeta)
 public:
  TElement();
  ~TElement() override;
  // Documents hold elements by the hundred thousand: they come from the object
  // pools (rtl/objectpool.h).
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

 protected:
  // AMakeStyle false: an element that uses another's style (text) makes none,
  // and no box until one is written.
  explicit TElement(bool AMakeStyle);

 public:

  // ---- Fields of the element core (in the designed order) -----------------------
  // The document the element belongs to. A text reads its parent element's
  // (the two never differ) and, without one, the one kept in its extras.
  THtDocument* Document() const {
    if (!BorrowsStyle) return FDocument;
    // A text without extras under an element has that element's document: read
    // here, as layout asks for every text many times.
    if (!FHasExtras && FParent)
      if (const auto* p = static_cast<const TElement*>(static_cast<THtNode*>(FParent)); !p->BorrowsStyle)
        return p->FDocument;
    return TextDocument();
  }
  void SetDocument(THtDocument* Value);
  // The flow of the element's own content, nil until made; kept in the box
  // (texts have none) and owned by the element.
  TFlow* SelfFlow() const { return static_cast<TFlow*>(Box().Flow); }
  // Frees the flow.
  void ResetSelfFlow();

 private:
  // A text's document from its parent element or its extras.
  THtDocument* TextDocument() const;

 protected:
  // An element keeps its document; a text, which derives it, keeps its runs
  // in the same word (texts are the most numerous nodes of a big page).
  union {
    THtDocument* FDocument = nullptr;
    THtRunRecords FRuns;
  };

 private:
  THtLineBlocks FLineBlocks;
  // The extras block as it is (nil until made): an element makes its extras
  // of this kind only.
  TElementExtras* FoundExtras() const { return static_cast<TElementExtras*>(ExtrasBlock()); }

 public:
  // Scroll state of an overflow box (nil when none).
  TOverflowData* OverflowData() const {
    return Flags.Contains(efHasOverflowData) && FHasExtras ? FoundExtras()->OverflowData.get() : nullptr;
  }
  // A fresh scroll state (replacing any).
  TOverflowData& MakeOverflowData();
  // Event name, handler object (not owned); nil when none.
  TStringList* Listeners() const { return FHasExtras ? FoundExtras()->Listeners.get() : nullptr; }
  // Ascending layers of a stacking context ({0} when it has no other); empty
  // elsewhere.
  const std::vector<Integer>& ZIndexList() const;
  // The own transform and the one joined with the ancestors' (nil without).
  THtCustomMatrix* M() const { return FHasExtras ? FoundExtras()->M.get() : nullptr; }
  THtCustomMatrix* MJoint() const { return FHasExtras ? FoundExtras()->MJoint.get() : nullptr; }
  // The extras block, made when absent.
  TElementExtras& ElementExtras() { return static_cast<TElementExtras&>(Extras()); }

  // The blocks the element holds in its container's flow (owning); an empty list
  // while it has none.
  const THtLineBlocks& LineBlocks() const { return FLineBlocks; }
  // The list to change.
  THtLineBlocks& WritableLineBlocks() { return FLineBlocks; }
  // Frees the blocks.
  void ClearLineBlocks() { FLineBlocks.Clear(); }
  // Takes its line blocks out of the chains they are in (its container's flow
  // or another), keeping that flow's ends and line starts right.
  void UnlinkLineBlocks();

  // The ::before and ::after boxes (owned; parent is this element, not in the list).
  TElement* BeforeBox() const { return static_cast<TElement*>(Before()); }
  TElement* AfterBox() const { return static_cast<TElement*>(After()); }

  // ---- Properties ----------------------------------------------------------------
  TElement* GetParent() const { return static_cast<TElement*>(FParent); }
  TElement* Parent() const { return GetParent(); }
  void SetParentElement(TElement* Value) { SetParent(Value); }
  TElementStyle* GetStyle() const { return static_cast<TElementStyle*>(BaseStyle()); }
  TElementStyle* Style() const { return GetStyle(); }
  // Replaces the reference only: the element then uses Value without owning it.
  void SetStyle(TElementStyle* Value);
  // The style belongs to another element (the parent, for a text).
  bool StyleShared() const { return Flags.Contains(efStyleShared); }
  TElementList* GetElements();
  TElementList* Elements() { return GetElements(); }
  bool GetStyleCalculated() const { return Flags.Contains(efStyleCalculated); }
  void SetStyleCalculated(bool Value);
  bool StyleCalculated() const { return GetStyleCalculated(); }
  Integer ScrollLeft() { return GetScrollLeft(); }
  Integer ScrollTop() { return GetScrollTop(); }

  // ---- Tree mutation ---------------------------------------------------------------
  TElement* Add(TElement* E);
  // E becomes the first child (InsertAfter without a reference).
  TElement* AppendChild(TElement* E);
  TElement* InsertAfter(TElement* EAfter, TElement* E);
  TElement* InsertBefore(TElement* EBefore, TElement* E);
  THtmlNode* InsertHTML(const String& HTML);
  TElement* GetChild(Integer Index) const { return static_cast<TElement*>(GetNode(Index)); }
  TElement* NextNonEmptySibling();
  TElement* PreviousNonEmptySibling();
  Integer AbsoluteLinePosition();
  Integer AbsoluteTagIndex();
  void UpdateIndexes();
  // The node after this one in document order, and the one before it.
  TElement* NextElement() const { return static_cast<TElement*>(NextNode()); }
  TElement* PreviousElement() const;
  TElement* Previous() const { return static_cast<TElement*>(PreviousSibling()); }
  TElement* Next() const { return static_cast<TElement*>(NextSibling()); }
  // The first element after this one whose Visible answers True.
  TElement* NextVisibleElement();
  // The element takes part in line layout as a unit (text, or a visible inline
  // replaced box in normal flow).
  bool IsLineElement();
  // The nearest element forward or backward that is laid out in lines: text that
  // is not empty, or an empty inline-block or inline-flex box (forward also an
  // inline table).
  TElement* NextLineElement();
  TElement* PreviousLineElement();
  // Applies attributes written as HTML attribute text.
  void ParseAttributesString(const String& s);

  // ---- Events ----------------------------------------------------------------------
  void AddEventListener(const String& Event, TObject* AHandler);

  // ---- Pointer interaction (render/pointer.cpp) -------------------------------------
  // The drag candidate since a press at the page point (X, Y).
  void BeginDrag(Integer X, Integer Y);
  // Follows the pointer once it moved more than 10 pixels from the press.
  void DragTo(Integer X, Integer Y, TShiftState Shift);
  // Drops a dragged item of a "sortable" list beside the item nearest to the
  // page point (X, Y), in its list or in the sortable list there, and starts the
  // items' slides to their new places (render/sortable.cpp).
  void MoveInSortableList(Integer X, Integer Y);
  void ResizeTo(Integer X, Integer Y);
  void EndSizing();
  void MouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos);

  // ---- Hit testing by line blocks (render/linehit.cpp) -----------------------------
  // The line block under (X, Y) of the container's coordinates, of an element of
  // tag ATag ("*": any tagged element; empty: anything) and style class
  // AStyleClass (empty: any); Res (nil at first) keeps the best so far.
  void GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                      const THtDrawInfo& DI, bool Outside);
  // Appends the elements of layer ZIndex under (X, Y) to List, topmost first
  // (children before their parent). Each element is listed once at most.
  void CollectElementsAt(Single X, Single Y, Integer ZIndex, bool Outside, IHtNodeList* List,
                         const THtDrawInfo& DI);

  // ---- Other members ---------------------------------------------------------------
  void SetTextFlag(THtTextFlag TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                   TStyledHTMLNode* StopElement);
  void SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive);
  bool IsFixed();
  void EnsureSelfFlow();
  void DeleteAllAnimations();
  TElement* CommonParentWith(TElement* AElement);
  // The text flags of a text element (the text element class keeps them).
  virtual THtTextFlags* TextFlagsPtr() { return nullptr; }
  // Only the table cell class keeps display table-cell (the table code overrides).
  virtual bool IsTableCellClass() { return false; }
  // The selected part of a text element's text as HTML (the text element narrows
  // it to its selected range; here the whole text).
  virtual String SelectedHTMLText();

  // ---- Transforms (render/transform.cpp) -----------------------------------------
  // (Re)builds M for the box placed at (CX, CY); false when a scale is zero.
  bool CalcTransformMatrix(Single CX, Single CY);
  // Builds M and MJoint and applies M to the surface inside a saved state.
  bool BeginTransform(Single CX, Single CY);
  void EndTransform();
  void InheritJointMatrix();
  void InverseTransformPoint(TPointF& P);
  // P through the MJoint of the nearest ancestor that has one.
  TPointF ApplyParentTransform(const TPointF& P);
  // M collapses the element to a line or a point: nothing of it can be hit.
  bool TransformCollapsed() const;

  // ---- Positions, scrolling, views (render/geometry.cpp) ---------------------------
  TPoint ClienttoDocument(const TPoint& p);
  TPoint ClientToDestCanvas(const TPoint& p);
  TPoint AbsolutePosition();
  Integer ControlLeft();
  Integer ControlTop();
  // Scrolls this overflow box vertically so that E shows.
  void ScrollIntoView(TElement* E);
  // Whether R, mapped by the surface's current matrix, meets the surface clip.
  // How far the outline (with its offset) reaches past the border box; 0 without.
  Single OutlineReach();
  bool RectInView(const TRectF& R);
  bool RectInView(const TRect& R);
  bool InView();
  // Where a document point lies against the content box.
  THitTestArea HitTestEx(Integer X, Integer Y);
  // The border box in surface coordinates after transforms.
  virtual TRectF GetBoundingClientRect();
  // The flow of the container that holds the element's line blocks (nil when none).
  TFlow* ContainerFlow() const;
  // The scene of the document's painting (nil without a document or surface).
  const THtCanvasScene* DocumentScene() const;

  // ---- Painting (render/paint.cpp, background.cpp, border.cpp, shadow.cpp) --------
  // The designer frame of a selected element, with its resize handles.
  void DrawDesignerSelection(const THtDrawInfo& DI);
  // One resize or selection handle centred on (X, Y): Shape 1 round, else square.
  void DrawHandle(Single X, Single Y, Single Size, Cardinal Color, Integer Shape);
  // The element's rectangle during a user resize.
  TRectF SizingRect();
  void DrawCellGridFrame(const THtDrawInfo& DI);
  // The bullet or counter of a list item beside its first line (listmarker.cpp).
  void DrawListMarker(const THtDrawInfo& DI);
  // The rules between the columns of a multi-column element.
  void DrawColumnRules(const THtDrawInfo& DI);
  // The gap between columns in pixels (1em when auto).
  Single ColumnGapPx();
  // Reflections are not painted.
  void DrawBoxReflect(const THtDrawInfo& /*DI*/) {}
  // Named link targets and link regions of paged output.
  void DrawLinkTargets();
  void DrawLinkRegions();
  void DrawBoxShadow(const THtDrawInfo& DI, TElementShadow& Shadow);
  // The CSS blur() filter over what the element painted.
  void ApplyFilter();
  bool MatchesPage(Integer FirstPage);
  bool StartsOnCurrentPage();
  void ApplyPageOrientation();
  // Paths of R with the element's corner radii (the caller frees them): circular
  // corners, and the elliptical ones of content clips.
  THtPath* RoundedRectPath(const TRectF& R, bool ForClip);
  THtPath* RoundedClipPath(const TRectF& R);
  // The background image inside R; Outgoing paints the image a transition leaves.
  void DrawBackgroundImage(const TRectF& R, TElementStyle* AStyle, bool Outgoing, Single AOpacity);

  // ---- Virtual operations of the element (in slot order) ---------------------------
  virtual void UpdateWidths() {}
  // Hover transitions (render/pointer.cpp); the base ignores the point.
  virtual void MouseEnter(Integer X, Integer Y, TShiftState Shift);
  virtual void MouseLeave(Integer X, Integer Y, TShiftState Shift);
  virtual Integer GetScrollLeft() { return OverflowData() ? OverflowData()->HOffset : 0; }
  virtual Integer GetScrollTop() { return OverflowData() ? OverflowData()->VOffset : 0; }
  virtual void SetScrollLeft(Integer Value) {
    if (TOverflowData* d = OverflowData()) d->SetHOffset(Value);
  }
  virtual void SetScrollTop(Integer Value) {
    if (TOverflowData* d = OverflowData()) d->SetVOffset(Value);
  }
  virtual void CalcChildBoxes(TFlow* AFlow);
  // The transform origin in surface coordinates for the box placed at (CX, CY).
  virtual void GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T);
  // P through the inverse of the own transform M (unchanged without one).
  virtual void UntransformPoint(TPointF& P);
  virtual void UpdateDrawInfo(THtDrawInfo& DI);
  // Moves a point (X, Y) to the origin of the element's content; AX, AY are the
  // origin of absolutely positioned content, which the element leaves where it is.
  virtual void ContentToContainer(Single& X, Single& Y, Single& AX, Single& AY);
  // The element has no intrinsic size: Width and Height stay as they are.
  virtual bool GetIntrinsicSize(Single& /*Width*/, Single& /*Height*/) { return false; }
  // Whether a given width or height carries the intrinsic ratio to the other side
  // (a form field's height is its own whatever its width).
  virtual bool HasIntrinsicRatio() { return true; }
  virtual void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawInline(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawTable(TFlow* Flow, const THtDrawInfo& DI) { DrawBlock(Flow, DI); }
  virtual void FillBackground(const THtDrawInfo& DI);
  // Before each paint: places the own bars, then those of displayed children.
  virtual void UpdateOverflowBars();
  // The own flow's min-content and max-content widths once the children are built,
  // with the element's own width limits.
  virtual void UpdateMinMaxWidths();
  virtual void DrawInlineRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI);
  // Change notification passed up the tree.
  virtual void ChildChanged(TElement* Element, Integer Kind, Integer Argument);
  virtual void ClearMatrices();
  // Hit test with the element's origin (AX, AY) given.
  virtual bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside);
  virtual void HideBoxes();
  virtual void AdjustStyle();
  // Whether the box placed at (X, Y), widened by its box shadow, meets the clip.
  virtual bool BoxInView(Single X, Single Y);
  virtual void RecalcStyle();
  virtual void ParseStyles(const String& /*Styles*/) {}
  virtual void RunEvent(const String& Event, TShiftState Shift);
  virtual void RunImmediateEvent(const String& Event);
  virtual Integer AbsolutePositionDelta() { return 0; }
  virtual void DrawBlock(TFlow* Flow, const THtDrawInfo& DI);
  virtual void CalcBoxes(TFlow* AFlow);
  virtual void CalcTableColumns() {}
  // After SetStyle changed whether the style is another's.
  virtual void StyleSharingChanged() {}
  virtual void BeforeCalcLayout();
  // BeforeCalcLayout's work on this element alone, but for dropping the paint
  // indexes; false when it is not shown (nothing below it is laid out).
  bool ReadyForLayout();
  // CalcBoxes of a whole document that also readies, box by box while each is
  // at hand, what BeforeCalcLayout would after it: the boxes it leaves to
  // BeforeCalcLayout go to Rest.
  void CalcBoxesReadying(TFlow* AFlow, std::vector<TElement*>& Rest);
  virtual bool CalcLayout();
  virtual bool CalcStyle(TCSSStyleSheet* Styles);
  virtual void DrawBorder(const THtDrawInfo& DI);
  // How far below the border box's top the top border line is painted (a
  // fieldset's runs through the middle of its legend).
  virtual Single BorderTopDrop() { return 0; }
  virtual void DrawOutline(const THtDrawInfo& DI);
  // Paints the element; Flow is the flow of the container being painted.
  virtual void Draw(TFlow* Flow, const THtDrawInfo& DI);
  // The lens above a dragged touch handle: the line of the selection end this
  // element holds, enlarged 1.5 times (textpaint.cpp).
  void DrawMagnifier(const TRectF& R, TFlow* Flow, const THtDrawInfo& DI);
  virtual Integer LastChar() { return 0; }
  // Whether the document point hits the element or a descendant.
  virtual bool HitTest(Single X, Single Y, bool SelfOnly, bool Outside);
  virtual Single CalcElementHeight() { return Box().ContentHeight; }
  virtual void UpdateVAlign();
  // Press (Down) or release at a document point (render/pointer.cpp); Ignore
  // passes from an element to those above it.
  virtual void DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift);
  // The hover walk from this element down, (X, Y) in its container's coordinates;
  // the element found is left in the document's Event.Target. Always false.
  virtual bool MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI);
  virtual void EndDrag(Integer X, Integer Y);
  virtual void BeginSizing(bool Horizontal, bool Vertical, Single X, Single Y);
  virtual void ApplyUserSize();
  // The block of the own flow nearest to a document point: on the line at the
  // point's height the block nearest across, below the last line the last
  // visible block at or left of the point; descends into blocks with own flows
  // (nearestblock.cpp).
  virtual THtLineBlock* GetNearestLineBlockAt(Single X, Single Y);
  // The document point of a character position; for an element its start or end.
  virtual TPointF CharPoint(Integer CharIndex, bool AfterPrevious);
  virtual THtLineBlock* FirstRun() {
    return LineBlocks().Count() > 0 ? LineBlocks().GetBlock(0) : nullptr;
  }
  // Of the last text element among the descendants; the own FirstRun without one.
  virtual THtLineBlock* LastRun();
  virtual THtLineBlock* LastVisibleRun();
  virtual void Focus() {}
  // Words of the own flow (render/spelling.cpp): runs of plain text blocks that
  // inline edges do not split; false without an own flow or a further word.
  virtual bool GetFirstWord(THtWord& W);
  bool GetNextSiblingWord(THtWord& W, bool LettersOnly);
  // Offers the own flow's words to the document's spell-check handler and marks
  // the blocks of rejected ones.
  void CheckSpelling();

  // ---- Overrides of the bases -------------------------------------------------------
  THtNodeList* GetNodes() override;
  std::unique_ptr<TStyledNodeExtras> NewExtras() const override;
  THtNodeList* NewChildList() const override;
  const TClass* ChildListClass() const override;
  void SetParent(THtNode* Value) override;
  void RunScriptFunction(TObject* Func) override;
  Integer RunCompareFunction(TObject* Func, THtNode* Other) override;
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  THtNode* CreateChild(THtNodeClass NodeClass) override;
  // Frees the child E; the siblings that + and ~ chains reached from it restyle.
  void DeleteChild(THtNode* E) override;
  THtNode* AddChild(THtNodeClass NodeClass) override;
  void AfterParse() override;
  // Takes the parsed attributes and applies them: style, script and linked sheets
  // go to the document, then each attribute in order.
  void ParseAttributes(THtmlParser* HP) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  // The styled node's reset, then the body's text style.
  void ResetStyle() override;
  Single MinContentWidth() override;
  Single MaxContentWidth() override;
  void SetInnerHTML(const String& s) override;
  void SetOuterHTML(const String& s) override;
  void SetSelfStyle(const String& Value) override;
  void SetInnerText(const String& Value) override;
  bool IgnoreTagCase() override;
  void FastInnerHTML(TFastString& FS) override;
  THtmlNode* AddHTML(const String& HTML) override;
  const TRectF* GetViewport() override;
  const Single* GetPageWidth() override;
  const Single* GetPageHeight() override;
  Integer GetUserWidth() override;
  Integer GetUserHeight() override;
  void SetUserWidth(Integer Value) override;
  void SetUserHeight(Integer Value) override;
  TBaseElementStyleClass ElementStyleClass() override;
  Single GetRealLeft() override;
  Single GetRealTop() override;
  Single GetSurfaceLeft() override;
  Single GetSurfaceTop() override;
 private:
  Single ContainerOriginX();
  Single ContainerOriginY();
 public:
  void CalcFontSize() override;
  String EvaluateContent(const String& Value) override;
  String GetDefaultFontName() override;
  THAlign GetDefaultTextAlign() override;
  Cardinal GetDefaultTextColor() override;
  void CalcPseudoClasses() override;
  Single SurfaceScale() override;
  Integer VScrollBarWidth() override;
  Integer HScrollBarHeight() override;
  Integer StartLine() override;
  Integer EndLine() override;
  TRectF Rects(Integer Line) override;
  void StyleChanged(bool ForceRecalc) override;
  // The element and its subtree, and the following siblings the document's
  // sheets can reach from it for PClass (render/pseudorestyle.cpp).
  void PseudoClassChanged(TCSSPseudoClass PClass) override;
  // How many following element siblings those sheets restyle through + and ~
  // when PClass of an element changes (255: all).
  Integer PseudoSiblingReach(TCSSPseudoClass PClass) const;
  // Some rule of those sheets tests PClass in a compound that can match this
  // element by its tag, id and classes.
  bool PseudoClassMayMatter(TCSSPseudoClass PClass) const;
  // How many following element siblings the sheets' + and ~ chains can restyle
  // after any change of an element (255: all).
  Integer SiblingReach() const;

  // ---- Box building and block layout (render/boxlayout.cpp) -------------------------
  // The element's own flow rebuilt from its children (made when it has any).
  void CalcBlockBoxes();
  // A plain inline box: its start edge, its children's blocks, its end edge.
  void CalcInlineBoxes(TFlow* AFlow);
  // The block body of the layout: the own flow's lines, the content height, the
  // used height; the positioned children placed inside it.
  bool LayoutBlock(bool ASkipLines, bool AResized);
  // Moves the box to its first line block and applies relative offsets.
  void UpdatePosition(TFlow* Flow);
  // Places the absolutely positioned boxes whose container is this element.
  void PlaceOutOfFlowElements();
  // An absolutely positioned child that this element lays out itself before its
  // lines (a fieldset's legend): PlaceOutOfFlowElements only places it.
  virtual bool LaysOutChild(TElement* /*C*/) { return false; }
  // The used width of the margin box in a container Available pixels wide.
  Single ResolveWidth(Single Available);
  // Sets the bottom of the outer rectangle from the content height and the style.
  void ResolveHeight(Single AContentHeight);
  // Sets InnerWidth in a container Available pixels wide, Dx the margin box less
  // the content box; true when the width came from the style, the insets or the
  // user rather than from the content or the room.
  bool ResolveContentWidth(Single Available, Single Dx);
  // The content size of a replaced element of intrinsic size IW x IH: the sizes
  // the style or the user gives, the other one by the ratio, within the limits.
  void ReplacedSize(Single IW, Single IH, Single& W, Single& H);
  // The content width of a replaced element without a set width, from its
  // intrinsic size; false for other elements.
  bool IntrinsicWidth(Single& W);
  // The box clips its content whatever its overflow says (a control drawn
  // without its host control).
  virtual bool CutsOffContent() { return false; }
  // The element is laid out by its container's flex layout.
  bool IsFlexItem();
  // The element floats left or right: its float applies (a flex item's does not).
  bool Floats();
  // Sizes the overflow scroll bars from the content and box sizes; makes the
  // overflow data first when the document has a host control.
  void CalcScrollBars();
  // The content width, the bars, and the lines again when the vertical bar came
  // or went.
  void UpdateScrollBars(bool ASkipLines);
  // The part of the bottom margin that collapses into the container's.
  Integer CollapseBottomMargin(TFlow* Flow);

  // The content property of X's style evaluated for this element (the owner of
  // the ::before, ::after or ::marker box X), stored as X's content text.
  void EvaluateContentOf(TElement* X);
  // Restyles the children that are stale or have StaleBelow, and theirs; the
  // rest of a current subtree is left alone.
  bool CalcStaleChildren(TCSSStyleSheet* Styles);

 protected:
  // Frees the ::before and ::after boxes and the children (deep trees without
  // recursion).
  void FreeChildren();

 private:
  friend class THtDocument;
  // One pass over the own flow for the z-index layer Z.
  void DrawLayer(const THtDrawInfo& DI, Integer Z);
  // The blocks of flow F (content origin CY on the surface) that can paint into
  // the clip: index ranges into the blocks answered, in chain order; nil when
  // the whole chain is to be walked. render/paintcull.cpp.
  const std::vector<THtLineBlock*>* PaintedBlocks(TFlow* F, Single CY,
                                                  std::vector<std::pair<size_t, size_t>>& Ranges);
  // Hit test of a plain inline element's own line rectangles at a point of its box.
  bool HitTestInlineBox(Single DX, Single DY);
  // Whether a point of the container's content (relative to the element's origin)
  // lies in the element's margin box or its own flow's content (it needs SelfFlow()).
  bool Reaches(const TPointF& P) const;
  // Takes E out of its parent's list and shares this element's style with a
  // text element or one without a style.
  void DetachForInsert(TElement* E);
  // The key halfway between two keys, halves to even.
  static Int64 KeyBetween(Int64 A, Int64 B);
  void BuildOwnStyleSheet();
  void UpdateStructuralPseudoClasses();
  void ComputePseudoBox(TElement*& P, TCSSWeightList* L, TCSSStyleSheet* Styles);
  bool SelectionKeepsTag();
  // Frees M and MJoint (the extras block stays).
  void ResetMatrices();
};

// Whether a child's top (or bottom) margin collapses through Owner's edge: an
// in-flow block box of normal flow that is not the root, without border or
// padding on that side.
bool MarginsCollapseThrough(TElement* Owner, bool Top);

// Box-sizing: the part of a given size that the content box does not hold.
Single SizingDelta(TElementStyle* S, Single Paddings, Single Borders);

// Whether a node is a text (every text is an element). Walks over a page's
// children ask it of every node: the flag answers without the class test's
// virtual call and metaclass read.
inline bool IsTextNode(THtNode* N) {
  const TStyledHTMLNode* s = AsStyledNode(N);
  return s && s->IsText();
}

// Calls Fn on each child of N in order, reading ahead what the walks over a
// page's boxes read of each child first (nodes, styles and boxes lie apart in
// memory, so each waited on a miss): the node two steps ahead, and the style and
// box of the element one step ahead. The child list must not change meanwhile.
// A node's fields that walks read first span its first two cache lines.
inline void PrefetchNode(const THtNode* N) {
  __builtin_prefetch(N);
  __builtin_prefetch(reinterpret_cast<const char*>(N) + 64);
}

template <class F>
void ForChildrenAhead(const THtNode& N, F&& Fn) {
  const auto styleAndBox = [](THtNode* C) {
    if (const TStyledHTMLNode* s = AsStyledNode(C)) s->PrefetchStyleAndBox();
  };
  const THtChildRange children = N.Children();
  const auto e = children.end();
  auto i = children.begin();
  if (i != e) PrefetchNode(*i);
  while (i != e) {
    THtNode* c = *i;
    if (++i != e) {
      auto j = i;
      if (++j != e) PrefetchNode(*j);
      styleAndBox(*i);
    }
    Fn(c);
  }
}

// The content origin (document coordinates, before any vertical alignment) of
// the container whose children a walk is visiting; the children's positions
// start from it instead of climbing the container chain each. A scope sets it
// and puts the previous one back.
struct TContentOrigin {
  const TStyledHTMLNode* Container = nullptr;
  Single X = 0, Y = 0;
  // The one of the calling thread.
  static TContentOrigin& Current();
  struct TScope;
};
struct TContentOrigin::TScope {
  TContentOrigin Saved;
  TScope(const TStyledHTMLNode* C, Single AX, Single AY) : Saved(Current()) { Current() = {C, AX, AY}; }
  ~TScope() { Current() = Saved; }
  TScope(const TScope&) = delete;
  TScope& operator=(const TScope&) = delete;
};

// Cursor of a computed cursor keyword, resize handle under a point, and the
// cursor of a resize handle.
TCursor CSSCursorToCursor(TCSSCursor Cursor);
Integer SizingHandleAt(const TRectF& R, Integer X, Integer Y);
TCursor SizingHandleCursor(Integer Handle);
// Whole-pixel width of one border line.
Integer RoundBorderWidth(Single AWidth);

// A transform the surfaces can carry: finite, scales below a million, offsets
// below a billion pixels. matrix(1e30, ...) or an overflowing product is not.
bool UsableMatrix(const THtMatrixData& M);
// Applies T's functions to M, the last first (each after those before it), with
// W and H as percentage bases of translations; false when a scale is zero.
bool ApplyTransformFunctions(THtMatrixData& M, TTransform& T, Single W, Single H);
