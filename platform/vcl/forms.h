// Forms, the application object and the screen.
#pragma once

#include <exception>

#include "vcl/controls.h"

enum TPosition : uint8_t { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
// Scoped: the CSS engine's appearance values use the same member names.
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TCustomForm : public TWinControl {
  VM_CLASS(TCustomForm, TWinControl)
 public:
  // A form without a resource (the design's CreateNew). Forms start hidden.
  explicit TCustomForm(TComponent* AOwner = nullptr);
  ~TCustomForm() override;

  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition V) { FPosition = V; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle V);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle V);
  bool AlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(bool V);
  Byte AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(Byte V);
  void SetText(const String& V) override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void SetClientSize(Integer W, Integer H) override;
  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;

  // Shows the form; on a display its window appears (centred when asked).
  void Show();
  void Hide();
  // Asks OnClose; caHide hides, caFree frees the form later. Closing the main
  // form ends the application's loop.
  void Close();
  // Whether the form is the active one (it has the keyboard focus).
  bool Active() const;
  void BringToFront();
  // CM_ACTIVATE and CM_DEACTIVATE (the display's focus moving between windows)
  // make the form the screen's active form or let it go.
  void WndProc(TMessage& Message) override;
  void CreateWidget() override;
  void DestroyWidget() override;

  // Runs the form's builder (its resource): the form and every component made
  // meanwhile are loading; then each gets Loaded, and OnCreate runs.
  void InitInheritedComponent();

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
  TCloseEvent OnClose;

 protected:
  // The form's resource: makes and places its components. Empty by default.
  virtual void BuildForm() {}
  // Raise OnActivate and OnDeactivate.
  virtual void Activate();
  virtual void Deactivate();
  void CreateParams(TCreateParams& Params) override;
  void PlaceOnScreen();

 private:
  friend class TApplication;
  TPosition FPosition = poDefaultPosOnly;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TFormStyle FFormStyle = fsNormal;
  bool FAlphaBlend = false;
  Byte FAlphaBlendValue = 255;
  bool FDestroyCalled = false;
};

class TForm : public TCustomForm {
  VM_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};

struct TMonitor {
  Integer MonitorNum = 0;
  TRect BoundsRect;
  TRect WorkareaRect;
  bool Primary = false;
  Integer PixelsPerInch = 96;
};

// The display's size and monitors. Without a display: one 1024 x 768 monitor at
// 96 pixels per inch.
class TScreen : public TComponent {
  VM_CLASS(TScreen, TComponent)
 public:
  using TComponent::TComponent;
  Integer Width() const;
  Integer Height() const;
  Integer PixelsPerInch() const;
  Integer MonitorCount() const;
  TMonitor Monitors(Integer Index) const;
  // The monitor holding P, else the nearest.
  TMonitor MonitorFromPoint(TPoint P) const;
  TRect DesktopRect() const;
  Integer FormCount() const { return Integer(FForms.size()); }
  TCustomForm* Forms(Integer Index) const { return FForms.at(size_t(Index)); }
  // The form that was activated last and has not been deactivated, nil when none.
  TCustomForm* ActiveForm() const { return FActiveForm; }
  // Runs when ActiveForm changes.
  TNotifyEvent OnActiveFormChange;
  // A cursor shown over every window while not crDefault.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);

 private:
  friend class TCustomForm;
  void SetActiveForm(TCustomForm* F);
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
  TCursor FCursor = crDefault;
};
TScreen* Screen();

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
  VM_CLASS(TApplication, TComponent)
 public:
  using TComponent::TComponent;
  ~TApplication() override;

  // Opens the display when there is one and hooks the main-thread queue into
  // the loop. Idempotent.
  void Initialize();
  // Makes a form of class T owned by the application through its builder; the
  // first form made becomes MainForm.
  template <class T>
  void CreateForm(T*& Reference) {
    T* F = new T(this);
    Reference = F;
    if (!FMainForm) FMainForm = F;
    F->InitInheritedComponent();
  }
  // Shows the main form and runs the loop until Terminate (or the main form
  // closes). The main-thread queue is drained as calls arrive.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles what is waiting (display events, timers, queued calls) and returns.
  void ProcessMessages();
  // Waits for one event and handles it.
  void HandleMessage();
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* F) { FMainForm = F; }
  // Whether a display is open (windows can be shown).
  bool HasDisplay() const;
  String Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  // For an exception that left an event handler: OnException when assigned,
  // else a message dialog (silent for EAbort). Never raises.
  void HandleException(TObject* Sender);
  void ShowException(const Exception& E);
  TExceptionEvent OnException;

  // Hints. ShowHint switches every hint window off; Hint is the long hint of the
  // control under the pointer (OnHint runs when it changes).
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool V) { FShowHint = V; }
  const String& Hint() const { return FHint; }
  void SetHint(const String& V);
  Integer HintPause() const { return FHintPause; }
  void SetHintPause(Integer V) { FHintPause = V; }
  Integer HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(Integer V) { FHintHidePause = V; }
  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor V) { FHintColor = V; }
  TNotifyEvent OnHint;
  std::function<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)> OnShowHint;
  // The hint for the pointer at a client point of a control: the innermost child
  // there whose ShowHint holds, its short hint (the first non-empty Hint up its
  // parents), offered to it in CM_HINTSHOW and to OnShowHint. False when no hint
  // shows. The display's tooltip machinery asks this on every pause.
  bool GetHintInfo(TControl* AControl, TPoint AClientPos, THintInfo& AInfo);
  // The pointer entered a control: Hint becomes its long hint.
  void HintMouseEnter(TControl* AControl);
  // Hides a shown hint; none shows until the pointer enters a control.
  void CancelHint();

 private:
  TCustomForm* FMainForm = nullptr;
  bool FShowHint = true;
  String FHint;
  Integer FHintPause = 500, FHintHidePause = 2500;
  bool FHintCancelled = false;
  TColor FHintColor = clInfoBk;
  bool FTerminated = false;
  bool FInitialized = false;
  String FTitle;
};
TApplication* Application();

// Runs Fn; an exception it raises goes to Application()->HandleException. Every
// callback from the display passes through here, so none crosses into GTK.
template <class Fn>
void GuardedCall(TObject* Sender, Fn&& F) {
  try {
    F();
  } catch (...) {
    Application()->HandleException(Sender);
  }
}
