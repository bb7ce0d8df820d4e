// The edit box, the scroll bar, the combo box, the list box and the memo.
#pragma once

#include <vector>

#include "rtl/stringlist.h"
#include "vcl/controls.h"

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// A one-line text field (a GTK entry once shown). OnChange fires for every
// change of Text, typed or set.
class TEdit : public TWinControl {
  VM_CLASS(TEdit, TWinControl)
 public:
  explicit TEdit(TComponent* AOwner = nullptr);
  void SetText(const String& V) override;
  // Characters the user may type; 0 for no limit. Text set in code is not cut.
  Integer MaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer V);
  Char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(Char V);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  const String& TextHint() const { return FTextHint; }
  void SetTextHint(const String& V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  // bsNone draws the entry without its frame; anything else as bsSingle.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  void SetEnabled(bool V) override;
  void CreateWidget() override;
  // The user typed: Text follows the entry (called by the widget).
  void TextEdited(const String& V);
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void FontChanged() override;

 private:
  void SyncWidget();
  Integer FMaxLength = 0;
  Char FPasswordChar = 0;
  bool FReadOnly = false;
  String FTextHint;
  TAlignment FAlignment = taLeftJustify;
  TBorderStyle FBorderStyle = bsSingle;
  bool FSyncing = false;
};

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
enum TScrollCode : uint8_t { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos)>;

VM_EXCEPTION(EInvalidScrollBar, EInvalidOperation)

// A scroll bar control. Position stays within [Min, Max - PageSize + 1] (Max
// when PageSize is 0); a range whose Max is below Min or PageSize raises.
class TScrollBar : public TWinControl {
  VM_CLASS(TScrollBar, TWinControl)
 public:
  explicit TScrollBar(TComponent* AOwner = nullptr);
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind V);
  Integer Min() const { return FMin; }
  Integer Max() const { return FMax; }
  Integer Position() const { return FPosition; }
  Integer PageSize() const { return FPageSize; }
  Integer SmallChange() const { return FSmallChange; }
  Integer LargeChange() const { return FLargeChange; }
  void SetMin(Integer V) { SetParams(FPosition, V, FMax); }
  void SetMax(Integer V) { SetParams(FPosition, FMin, V); }
  void SetPosition(Integer V) { SetParams(V, FMin, FMax); }
  void SetParams(Integer APosition, Integer AMin, Integer AMax);
  void SetPageSize(Integer V);
  void SetSmallChange(Integer V) { FSmallChange = V; }
  void SetLargeChange(Integer V) { FLargeChange = V; }
  void CreateWidget() override;
  void WndProc(TMessage& Message) override;
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  // Moves by a scroll code (the bar's own messages come here), raises OnScroll,
  // then sets the position.
  virtual void Scroll(TScrollCode ScrollCode, Integer& ScrollPos);
  virtual void Change();

 private:
  Integer MaxPosition() const;
  void SyncWidget();
  TScrollBarKind FKind = sbHorizontal;
  Integer FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
  Integer FSmallChange = 1, FLargeChange = 1;
};

enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TBevelKind : uint8_t { bkNone, bkTile, bkSoft, bkFlat };

// A drop-down list of texts (a GTK combo box once shown). ItemIndex set in code
// raises no OnChange; a pick of the user (Select) does. Text follows the picked
// item.
class TComboBox : public TWinControl {
  VM_CLASS(TComboBox, TWinControl)
 public:
  explicit TComboBox(TComponent* AOwner = nullptr);
  TStrings* Items() { return &FItems; }
  Integer ItemIndex() const { return FItemIndex; }
  // -1 or an index outside the items clears the choice.
  void SetItemIndex(Integer V);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle V) { FStyle = V; }
  Integer DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer V) { FDropDownCount = V > 0 ? V : 1; }
  TBevelKind BevelKind() const { return FBevelKind; }
  void SetBevelKind(TBevelKind V);
  void SetEnabled(bool V) override;
  void CreateWidget() override;
  // The user picked an item (called by the widget).
  void Select(Integer Index);
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void FontChanged() override;

 private:
  void ItemsChanged();
  void SyncWidget();
  TStringList FItems;
  Integer FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  Integer FDropDownCount = 8;
  TBevelKind FBevelKind = bkNone;
  bool FSyncing = false;
};

enum TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TOwnerDrawStateItem : uint8_t { odSelected, odGrayed, odDisabled, odChecked, odFocused };
using TOwnerDrawState = TSet<TOwnerDrawStateItem, 8>;

// A list of texts drawn by the control itself (its rows paint through the
// canvas), with single or multiple selection. An owner-drawn list measures its
// rows through MeasureItem (each once, again after RecreateWnd) and paints them
// through DrawItem. The user's clicks select (ctrl toggles and shift extends in
// a multiple list) and raise OnClick; the wheel and the arrow keys scroll and
// move.
class TListBox : public TCustomControl {
  VM_CLASS(TListBox, TCustomControl)
 public:
  explicit TListBox(TComponent* AOwner = nullptr);
  TStrings* Items() { return &FItems; }
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle V);
  Integer ItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer V);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool V);
  // The focused item (the selected one in a single list), -1 for none.
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer V);
  bool Selected(Integer Index) const;
  void SetSelected(Integer Index, bool V);
  Integer SelCount() const;
  Integer TopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer V);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  // The width of every row.
  Integer ItemWidth() const;
  // The row's rectangle in client pixels (rows above TopIndex lie above 0).
  TRect ItemRect(Integer Index);
  // The row at a client point; -1 past the last row.
  Integer ItemAtPos(TPoint P);
  // The height of a row (measured on first use in an owner-drawn list).
  Integer RowHeight(Integer Index);
  // The bottom of the last row in client pixels (0 without items).
  Integer ItemsBottom();

 protected:
  virtual void MeasureItem(Integer Index, Integer& Height);
  virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State);
  // The erase-background message: fills the client area with Color.
  virtual void WMEraseBkgnd(TMessage& Message);
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void CreateWnd() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

 private:
  void ItemsChanged();
  TStringList FItems;
  std::vector<Integer> FHeights;  // -1: not measured yet
  std::vector<uint8_t> FSel;
  TListBoxStyle FStyle = lbStandard;
  Integer FItemHeight = 16;
  bool FMultiSelect = false;
  Integer FItemIndex = -1, FTopIndex = 0, FAnchor = -1;
  TBorderStyle FBorderStyle = bsSingle;
};

// Scoped: the shift state already has a member named ssHorizontal.
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// A text of several lines (a GTK text view in a scrolled window once shown).
// Lines and Text are two views of one text; OnChange fires for every change,
// typed or set.
class TMemo : public TWinControl {
  VM_CLASS(TMemo, TWinControl)
 public:
  explicit TMemo(TComponent* AOwner = nullptr);
  TStrings* Lines() { return &FLines; }
  void SetText(const String& V) override;
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle V);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  void SetEnabled(bool V) override;
  void CreateWidget() override;
  // The user typed: the lines follow the view (called by the widget).
  void TextEdited(const String& V);
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void FontChanged() override;

 private:
  void LinesChanged();
  void SyncWidget();
  TStringList FLines;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  TBorderStyle FBorderStyle = bsSingle;
  bool FReadOnly = false;
  bool FSyncing = false;
};
