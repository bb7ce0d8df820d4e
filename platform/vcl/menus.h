// Popup menus and their items.
#pragma once

#include "vcl/classes.h"
#include "vcl/graphics.h"

class TPopupMenu;

VM_EXCEPTION(EMenuError, Exception)

class TMenuItem : public TComponent {
  VM_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner = nullptr);
  ~TMenuItem() override;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  // A caption of "-" makes a separator.
  bool IsLine() const { return FCaption == u"-"; }
  const String& Hint() const { return FHint; }
  void SetHint(const String& V) { FHint = V; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V) { FImageIndex = V; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V) { FEnabled = V; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool V) { FVisible = V; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool V) { FChecked = V; }

  Integer Count() const { return Integer(FItems.size()); }
  TMenuItem* Items(Integer Index) const;
  TMenuItem* Parent() const { return FParent; }
  void Add(TMenuItem* Item);
  void Insert(Integer Index, TMenuItem* Item);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* Item);
  // Takes the item at Index out (not freed) .
  void Delete(Integer Index);
  void Clear();
  Integer IndexOf(TMenuItem* Item) const;
  // Raises OnClick (an exception goes to the application when chosen on screen).
  virtual void Click();
  TNotifyEvent OnClick;

 private:
  String FCaption, FHint;
  Integer FImageIndex = -1;
  bool FEnabled = true, FVisible = true, FChecked = false;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
};

class TPopupMenu : public TComponent {
  VM_CLASS(TPopupMenu, TComponent)
 public:
  explicit TPopupMenu(TComponent* AOwner = nullptr);
  ~TPopupMenu() override;
  TMenuItem* Items() const { return FItems; }
  // The screen point the menu last popped up at.
  TPoint PopupPoint() const { return FPopupPoint; }
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* C) { FPopupComponent = C; }
  // Raises OnPopup, then shows the visible items at the screen point (on a
  // display) until one is chosen or the menu is dismissed.
  virtual void Popup(Integer X, Integer Y);
  TNotifyEvent OnPopup;

 private:
  TMenuItem* FItems;
  TPoint FPopupPoint;
  TComponent* FPopupComponent = nullptr;
};
