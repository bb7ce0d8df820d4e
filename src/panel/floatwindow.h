// The HTML hint window: a small borderless form holding a panel of its own that
// shows a hint document near the pointer, fades in, and hides once the pointer
// has stayed away from it.
#pragma once

#include "panel/panel.h"
#include "vcl/forms.h"

VM_ENUM(THtFloatWindowState, uint8_t, fwsHidden, fwsShowing, fwsVisible, fwsHiding)

// The form of the hint window: never activated by a click; its 7-pixel edges act
// as sizing borders.
class THtFloatForm : public TForm {
  VM_CLASS(THtFloatForm, TForm)
 public:
  explicit THtFloatForm(TComponent* AOwner = nullptr);
  ~THtFloatForm() override;
  TNotifyEvent FOnDestroy;
  // The sizing area at a client point: 0 none, else 1 top-left, 2 top-right,
  // 3 bottom-left, 4 bottom-right, 5 left, 6 top, 7 right, 8 bottom.
  Integer HitTest(TPoint P) const;

 protected:
  void CreateParams(TCreateParams& Params) override;
};

class THtFloatWindow : public TComponent {
  VM_CLASS(THtFloatWindow, TComponent)
 public:
  explicit THtFloatWindow(TComponent* AOwner = nullptr);
  ~THtFloatWindow() override;

  void Show(Integer X, Integer Y, Integer Width, Integer Height, const String& HTML, THtDocument* MainDoc,
            THtFloatWindowAnimation Animation);
  void Hide(bool Force);
  TPoint ClienttoScreen(TPoint P) const;
  // Whether a hint is up (showing, visible or about to hide).
  bool Showing() const { return FState != fwsHidden; }
  THtFloatWindowState State() const { return FState; }
  THtFloatForm* Form() const { return F; }
  THtPanel* Panel() const { return P; }
  Byte Alpha() const { return fAlpha; }

  bool AllowFocus = false;
  bool AutoHide = true;
  bool fAutoSize = false;
  bool WebLoading = true, BackgroundImageLoading = true;
  Integer FDPI = 96;
  TElementNotifyEvent OnUrlClick;

  // The timers' handlers (public for tests that step them).
  void STTimer(TObject* Sender);
  void AniTimer(TObject* Sender);
  void MouseMonTimer(TObject* Sender);
  TTimer* ST() const { return FST; }
  TTimer* Ani() const { return FAni; }
  TTimer* MouseMon() const { return FMouseMon; }
  // The pointer over the hint's panel.
  void PanelMouseEnter();
  void PanelMouseLeave();

 private:
  void Place(bool KeepByPointer);
  void SetAlpha(Byte A);
  Integer Scaled(double Length) const;
  bool PointerNear() const;
  THtFloatForm* F = nullptr;
  THtPanel* P = nullptr;
  THtFloatWindowState FState = fwsHidden;
  TTimer *FST, *FAni, *FMouseMon;
  Byte fAlpha = 0;
  bool fHideOnLeave = false, fWasNear = false, fDestroying = false;
  Integer UserX = 0, UserY = 0, UserWidth = 0, UserHeight = 0;
  THtFloatWindowAnimation FAnimation = fwaNone;
};
