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
class TFastString;
class TStringList;
class TElement;
class THtControl;
struct TCSSToken;

VM_EXCEPTION(EElementError, Exception)

// The computed style of an element.
class TElementStyle : public TBaseElementStyle {
  VM_CLASS(TElementStyle, TBaseElementStyle)
};

// The native scroll bars of an overflow box (placed by the scrolling code).
class TOverflowData : public TObject {
  VM_CLASS(TOverflowData, TObject)
 public:
  explicit TOverflowData(TElement* AElement) : Element(AElement) {}
  TElement* Element;
  TObject* HBar = nullptr;
  TObject* VBar = nullptr;
  bool VVisible = false, HVisible = false;
  Integer HOffset = 0, VOffset = 0;
  // Places or hides the bars; without hosted bars there is nothing to move.
  virtual void Updatepos() { VVisible = HVisible = false; }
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

// Text flags of text elements (the first 16 of the set live on the text element).
enum THtTextFlag : uint8_t {
  tfInSelection, tfHighlighted, tfSpellChecked, tfMeasured, tfPrepared, tfVisible, tfFirstLetter, tfHyphenated,
  tfInLink, tfCapitalized, tfUpperCase, tfLowerCase, tfPreserved, tfBidi, tfVertical, tfDirty, tfRecursive
};
using THtTextFlags = TSet<THtTextFlag, 16>;

class TElement : public TStyledHTMLNode {
  VM_CLASS(TElement, TStyledHTMLNode, THtNodeMeta)
 public:
  TElement();
  ~TElement() override;

  // ---- Fields of the element core (in the designed order) -----------------------
  std::unique_ptr<TOverflowData> FOverflowData;
  std::unique_ptr<TStringList> FListeners;  // event name, handler object (not owned)
  TCSSPseudo FPseudoElements;
  std::vector<Integer> FZIndexList;  // ascending layers of a stacking context
  THtDocument* Document = nullptr;
  std::unique_ptr<TFlow> SelfFlow;
  std::unique_ptr<THtLineBlocks> LineBlocks;
  std::unique_ptr<THtCustomMatrix> M;
  std::unique_ptr<THtCustomMatrix> MJoint;

  // The ::before and ::after boxes (owned; parent is this element, not in the list).
  TElement* BeforeBox() const { return static_cast<TElement*>(Before); }
  TElement* AfterBox() const { return static_cast<TElement*>(After); }

  // ---- Properties ----------------------------------------------------------------
  TElement* GetParent() const { return static_cast<TElement*>(FParent); }
  TElement* Parent() const { return GetParent(); }
  void SetParentElement(TElement* Value) { SetParent(Value); }
  TElementStyle* GetStyle() const { return static_cast<TElementStyle*>(FStyle.get()); }
  TElementStyle* Style() const { return GetStyle(); }
  // Replaces the reference only: the element then uses Value without owning it.
  void SetStyle(TElementStyle* Value);
  bool StyleShared() const { return FStyleShared; }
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

  // ---- Events ----------------------------------------------------------------------
  void AddEventListener(const String& Event, TObject* AHandler);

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

  // ---- Virtual operations of the element (in slot order) ---------------------------
  virtual void UpdateWidths() {}
  virtual void MouseEnter(TObject* /*AControl*/, const TPoint& /*P*/) {}
  virtual void MouseLeave() {}
  virtual Integer GetScrollLeft() { return FOverflowData ? FOverflowData->HOffset : 0; }
  virtual Integer GetScrollTop() { return FOverflowData ? FOverflowData->VOffset : 0; }
  virtual void SetScrollLeft(Integer Value) {
    if (FOverflowData) FOverflowData->HOffset = Value;
  }
  virtual void SetScrollTop(Integer Value) {
    if (FOverflowData) FOverflowData->VOffset = Value;
  }
  virtual void CalcChildBoxes(TFlow* /*AFlow*/) {}
  virtual TPointF GetTransformOrigin() { return {}; }
  virtual TPointF UntransformPoint(const TPointF& P) { return P; }
  virtual void UpdateDrawInfo(THtDrawInfo& /*DI*/) {}
  virtual void ContentToContainer(TPointF& /*P*/) {}
  // The element has no intrinsic size: Width and Height stay as they are.
  virtual bool GetIntrinsicSize(Single& /*Width*/, Single& /*Height*/) { return false; }
  virtual void DrawInnerElements(const THtDrawInfo& /*DI*/) {}
  virtual void DrawInline(const THtDrawInfo& /*DI*/) {}
  virtual void DrawTable(const THtDrawInfo& /*DI*/) {}
  virtual void FillBackground(const THtDrawInfo& /*DI*/) {}
  virtual void UpdateOverflowBars() {}
  virtual void UpdateMinMaxWidths() {}
  virtual void DrawInlineRun(const THtDrawInfo& /*DI*/, THtLineBlock* /*Block*/) {}
  // Change notification passed up the tree.
  virtual void ChildChanged(TElement* Element, Integer Kind, Integer Argument);
  virtual void ClearMatrices();
  virtual bool HitTestLineBlocks(Single /*X*/, Single /*Y*/) { return false; }
  virtual void HideBoxes();
  virtual void AdjustStyle();
  virtual bool BoxInView() { return true; }
  virtual void RecalcStyle();
  virtual void ParseStyles(const String& /*Styles*/) {}
  virtual void RunEvent(const String& Event, TShiftState Shift);
  virtual void RunImmediateEvent(const String& Event);
  virtual Integer AbsolutePositionDelta() { return 0; }
  virtual void DrawBlock(const THtDrawInfo& /*DI*/) {}
  virtual void CalcBoxes(TFlow* /*AFlow*/) {}
  virtual void CalcTableColumns() {}
  virtual void BeforeCalcLayout() {}
  virtual bool CalcLayout() { return false; }
  virtual bool CalcStyle(TCSSStyleSheet* Styles);
  virtual void DrawBorder(const THtDrawInfo& /*DI*/) {}
  virtual void DrawOutline(const THtDrawInfo& /*DI*/) {}
  virtual void Draw(const THtDrawInfo& /*DI*/) {}
  virtual Integer LastChar() { return 0; }
  virtual bool HitTest(Single /*X*/, Single /*Y*/) { return false; }
  virtual Single CalcElementHeight() { return ContentHeight; }
  virtual void UpdateVAlign() {}
  virtual void DoMouseDown(Integer /*X*/, Integer /*Y*/, bool /*Down*/, TShiftState /*Shift*/) {}
  virtual void MouseMove(Integer /*X*/, Integer /*Y*/, TShiftState /*Shift*/, bool /*Outside*/,
                         THtDrawInfo& /*DI*/) {}
  virtual void EndDrag(Integer /*X*/, Integer /*Y*/) {}
  virtual void BeginSizing(bool /*Horizontal*/, bool /*Vertical*/) {}
  virtual void ApplyUserSize();
  virtual THtLineBlock* GetNearestLineBlockAt(Single /*X*/, Single /*Y*/) { return nullptr; }
  virtual TPointF CharPoint(Integer /*Pos*/) { return {}; }
  virtual THtLineBlock* FirstRun() { return LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : nullptr; }
  virtual THtLineBlock* LastRun() { return FirstRun(); }
  virtual THtLineBlock* LastVisibleRun() { return FirstRun(); }
  virtual void Focus() {}
  virtual Integer GetFirstWord(TObject* /*Word*/) { return 0; }

  // ---- Overrides of the bases -------------------------------------------------------
  THtNodeList* GetNodes() override;
  void SetParent(THtNode* Value) override;
  void RunScriptFunction(TObject* Func) override;
  Integer RunCompareFunction(TObject* Func, THtNode* Other) override;
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  THtNode* CreateChild(THtNodeClass NodeClass) override;
  THtNode* AddChild(THtNodeClass NodeClass) override;
  void AfterParse() override;
  // Takes the parsed attributes and applies each (classes, presentational CSS).
  void ParseAttributes(THtmlParser* HP) override;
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
  Single GetRealLeft() override { return OuterRect.Left; }
  Single GetRealTop() override { return OuterRect.Top; }
  Single GetSurfaceLeft() override { return OuterRect.Left; }
  Single GetSurfaceTop() override { return OuterRect.Top; }
  void CalcFontSize() override;
  String EvaluateContent(const String& Value) override;
  String GetDefaultFontName() override;
  THAlign GetDefaultTextAlign() override;
  void CalcPseudoClasses() override;
  Single SurfaceScale() override;
  void StyleChanged(bool ForceRecalc) override;

  // The content property of X's style evaluated for this element (the owner of
  // the ::before, ::after or ::marker box X), stored as X's content text.
  void EvaluateContentOf(TElement* X);

 protected:
  bool FStyleShared = false;

 private:
  friend class THtDocument;
  // Takes E out of its parent's list and shares this element's style with a
  // text element or one without a style.
  void DetachForInsert(TElement* E);
  // The key halfway between two keys, halves to even.
  static Int64 KeyBetween(Int64 A, Int64 B);
  void BuildOwnStyleSheet();
  void UpdateStructuralPseudoClasses();
  void ComputePseudoBox(TElement*& P, TCSSWeightList* L, TCSSStyleSheet* Styles);
  bool SelectionKeepsTag();
};

// Cursor of a computed cursor keyword, resize handle under a point, and the
// cursor of a resize handle.
TCursor CSSCursorToCursor(TCSSCursor Cursor);
Integer SizingHandleAt(const TRectF& R, Integer X, Integer Y);
TCursor SizingHandleCursor(Integer Handle);
// Whole-pixel width of one border line.
Integer RoundBorderWidth(Single AWidth);
