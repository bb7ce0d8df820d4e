// The edit box and the scroll bar control.
#pragma once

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
