// The form controls beside the input element: the select element (a drop-down
// or a list whose rows are HTML fragments), the text area, fieldsets with their
// legend gap, labels that pass clicks on, frames and framesets, the details
// element and the inline frame.
#pragma once

#include <memory>
#include <vector>

#include "css/measure.h"
#include "render/imageelement.h"
#include "render/inputelement.h"
#include "vcl/stdctrls.h"

class TStringList;
class TComboBox;
class TMemo;

// The list of a list-mode select: every row is an HTML fragment, measured and
// painted by a short-lived document of its own.
class TInternalListBox : public TListBox {
  VM_CLASS(TInternalListBox, TListBox)
 public:
  explicit TInternalListBox(TComponent* AOwner = nullptr);
  // The scale of the document surface that made the list.
  Single SurfaceScale = 1.0f;

 protected:
  void MeasureItem(Integer Index, Integer& Height) override;
  void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override;
  void PaintWindow(TCanvas& Canvas) override;
  // Fills only below the last row: the rows cover the rest.
  void WMEraseBkgnd(TMessage& Message) override;

 private:
  void FillBelowItems(TCanvas& C);
};

class TSelectElement : public TBaseInputElement {
  VM_CLASS(TSelectElement, TBaseInputElement, THtNodeMeta)
 public:
  TSelectElement();
  ~TSelectElement() override;

  // The editor in use: the combo box of a drop-down or the list box of a list.
  TWinControl* Control() const;
  TComboBox* ComboBox() const { return FComboBox; }
  TInternalListBox* ListBox() const { return FListBox; }
  bool DropDown() const { return FDropDown; }
  Integer SelectedIndex() const { return FSelectedIndex; }
  Integer WidestItem() const { return FWidestItem; }
  // Option values and display texts in option order.
  TStringList* Values() const { return FValues.get(); }
  TStringList* Items() const { return FItems.get(); }
  // The option element of entry Index, nil when it is gone or was never one.
  TElement* OptionOf(Integer Index) const;

  void AddString(const String& AName, const String& AKey);
  void ScrolltoBottom();
  void MeasureItems();
  void FillItems();
  void FitWidth();
  void EditorChange();

  String GetValue() override;
  void SetValue(const String& Value) override;
  String GetDisplayValue() override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  void Focus() override;

  void AfterParse() override;
  void SetInnerHTML(const String& s) override;
  void DeleteChild(THtNode* E) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void CalcBoxes(TFlow* AFlow) override;
  bool CalcLayout() override;
  bool GetIntrinsicSize(Single& Width, Single& Height) override;
  bool HasIntrinsicRatio() override { return false; }
  void UpdateOverflowBars() override;
  void HideBoxes() override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  Integer AbsolutePositionDelta() override { return 1; }
  Integer LastChar() override { return 1; }

 private:
  void CreateEditor();
  void RebuildOptions();
  TComboBox* FComboBox = nullptr;
  TInternalListBox* FListBox = nullptr;
  std::unique_ptr<THostedControlWatch> FWatch;
  bool FDropDown = true;
  std::unique_ptr<TStringList> FValues, FItems;
  // The option of each entry by handle: an option freed elsewhere reads as nil.
  std::vector<Int64> FOptions;
  Integer FSelectedIndex = -1;
  Integer FWidestItem = 0;
  Integer FInEvent = 0;
};

class TTextAreaElement : public TBaseInputElement {
  VM_CLASS(TTextAreaElement, TBaseInputElement, THtNodeMeta)
 public:
  TTextAreaElement() = default;
  ~TTextAreaElement() override;
  TMemo* Control() const { return FMemo; }
  Integer Cols() const { return FCols; }
  Integer Rows() const { return FRows; }

  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  void Focus() override;

  void CalcBoxes(TFlow* AFlow) override;
  bool CalcLayout() override;
  bool GetIntrinsicSize(Single& Width, Single& Height) override;
  bool HasIntrinsicRatio() override { return false; }
  // Without a memo the text is laid out in the box: what does not fit is cut
  // off, as a memo scrolls it, rather than drawn over what follows.
  bool CutsOffContent() override { return !FMemo; }
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void UpdateOverflowBars() override;
  void HideBoxes() override;

 private:
  void CreateEditor();
  // The text of the element's own text children (the memo's first text).
  String OwnText();
  // The document has a control that can hold the memo.
  bool HasHost();
  void SyncFont();
  TMemo* FMemo = nullptr;
  std::unique_ptr<THostedControlWatch> FWatch;
  Integer FCols = 0, FRows = 0;
  Integer FInEvent = 0;
};

class TFieldSetElement : public TElement {
  VM_CLASS(TFieldSetElement, TElement, THtNodeMeta)
 public:
  TFieldSetElement() = default;
  // The first "legend" child found at the first box calculation; nil while none
  // or once that child is gone.
  TElement* Legend() const;
  // The gap in the top border, from the border box's left edge: under the
  // legend, 3 px wider on each side for one aligned right.
  void LegendGap(Single& X1, Single& X2);
  void CalcBoxes(TFlow* AFlow) override;
  // The legend is laid out first: the top border grows to its height (the
  // content starts below it) and the legend sits on the border box's top at the
  // inline start after the padding, unless its insets place it.
  bool CalcLayout() override;
  Single BorderTopDrop() override { return FLegendRoom / 2; }
  // At least as wide as the legend, which the flow leaves out.
  Single MinContentWidth() override;
  Single MaxContentWidth() override;
  // The legend is painted where the flow places it, with the other children, and
  // only there: painting it once more before them would paint a legend nested
  // in a legend's fieldset twice per level.
  void DrawBorder(const THtDrawInfo& DI) override;
  // Its legend, laid out once here: laid out again by the out-of-flow pass, a
  // legend holding a fieldset would be laid out twice per level.
  bool LaysOutChild(TElement* C) override { return FLegendLaidOut && C && C == PlacedLegend(); }

 private:
  // The legend when it is laid out here (shown and absolutely positioned).
  TElement* PlacedLegend() const;
  void PlaceLegend(TElement* L);
  Int64 FLegend = 0;
  // What the legend adds to the top padding, and the padding it made.
  Single FLegendRoom = 0, FPaddedTop = -1;
  // This layout laid the legend out (not so on a page that continues the fieldset).
  bool FLegendLaidOut = false;
};

class THtLabelElement : public TElement {
  VM_CLASS(THtLabelElement, TElement, THtNodeMeta)
 public:
  THtLabelElement() = default;
  // The element named by "for", or without it the first "input" inside.
  TElement* Target();
  void DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift) override;
  // Hover goes to the target with the label's own: the walk answers False for a
  // label, so the label's hover follows the walk's target (entered and left
  // after the walk, when leaving what the pointer left is done).
  void MouseEnter(Integer X, Integer Y, TShiftState Shift) override;
  void MouseLeave(Integer X, Integer Y, TShiftState Shift) override;
  void StyleChanged(bool ForceRecalc) override;

 private:
  // Gives the target hover, or takes back only the hover given here.
  void ForwardHover(bool Over);
  bool FHoverForwarded = false;
};

class TFrameElement : public TElement {
  VM_CLASS(TFrameElement, TElement, THtNodeMeta)
 public:
  TFrameElement() = default;
  void ParseAttribute(const String& Name, const String& Value) override;
  bool MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
};

class TFrameSetElement : public TFrameElement {
  VM_CLASS(TFrameSetElement, TFrameElement, THtNodeMeta)
 public:
  TFrameSetElement() = default;
  std::vector<TMeasure> Rows;
  std::vector<Integer> Sizes;
  bool IsRows = false;

  void ParseSizes(const String& Text, bool AIsRows);
  Integer FrameIndex(TElement* Frame);
  Integer FrameSize(TElement* Frame);
  Integer FrameLeft(TElement* E);
  void UpdateSize(TElement* E, Integer W, Integer H);
  void ParseAttribute(const String& Name, const String& Value) override;
};

// Shows only its summaries while closed; a release on it opens or closes it.
class TDetailsElement : public TElement {
  VM_CLASS(TDetailsElement, TElement, THtNodeMeta)
 public:
  TDetailsElement() = default;
  bool Open() const;
  void CalcChildBoxes(TFlow* AFlow) override;
  void DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift) override;
};

// A display of another page: a nested document built from the text "src"
// yields, painted into the content box.
class TIFrameElement : public TImageElement {
  VM_CLASS(TIFrameElement, TImageElement, THtNodeMeta)
 public:
  TIFrameElement() = default;
  ~TIFrameElement() override;
  THtDocument* FrameDocument() const { return FFrameDocument.get(); }
  // Frames nested deeper than this show their placeholder.
  static constexpr Integer MaxNesting = 8;

  void LoadImage() override;
  void ApplySizeLimits() override;
  bool GetIntrinsicSize(Single& Width, Single& Height) override;
  void DrawImage(TRectF R, const THtDrawInfo& DI) override;
  bool Loaded() override;

 private:
  std::unique_ptr<THtDocument> FFrameDocument;
  String FLoadedUrl;  // the Url the nested document was loaded from
  bool FLoadTried = false;
};

