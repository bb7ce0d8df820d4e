// Panels, splitters and timers.
#pragma once

#include "vcl/controls.h"
#include "vcl/picture.h"

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
  VM_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* AOwner = nullptr);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut V);
  Integer BevelWidth() const { return FBevelWidth; }
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void Paint() override;

 private:
  TBevelCut FBevelOuter = bvRaised;
  Integer FBevelWidth = 1;
};

class TPanel : public TCustomPanel {
  VM_CLASS(TPanel, TCustomPanel)
 public:
  using TCustomPanel::TCustomPanel;
};

// Resizes the control it touches (the one before it in its alignment) as it is
// dragged, between MinSize and what leaves MinSize for the client control.
// A windowed control here (the platform's splitter draws on its parent).
class TSplitter : public TCustomControl {
  VM_CLASS(TSplitter, TCustomControl)
 public:
  explicit TSplitter(TComponent* AOwner = nullptr);
  Integer MinSize() const { return FMinSize; }
  void SetMinSize(Integer V) { FMinSize = V > 0 ? V : 1; }
  // The control the splitter resizes, nil when none touches it.
  TControl* FindControl() const;
  TNotifyEvent OnMoved;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Paint() override;

 private:
  Integer FMinSize = 30;
  TControl* FControl = nullptr;
  TPoint FDownPos;
  Integer FOldSize = 0, FMaxSize = 0;
};

// Calls OnTimer every Interval milliseconds on the main loop while Enabled and
// OnTimer is assigned. Ticks are due at whole intervals from the start, so a
// late tick does not delay the ones after it; a timer more than an interval
// behind skips the missed ticks. An exception from OnTimer goes to the application.
class TTimer : public TComponent {
  VM_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  Cardinal Interval() const { return FInterval; }
  void SetInterval(Cardinal V);
  void SetOnTimer(TNotifyEvent E);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  // Whether a tick is scheduled.
  bool Running() const { return FSource != 0; }

 private:
  void UpdateTimer();
  void Arm();
  static int Tick(void* Self);
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  Cardinal FSource = 0;
  Int64 FDue = 0;  // microseconds of the loop's clock
  bool* FAlive = nullptr;  // set while OnTimer runs: the handler may free the timer
};

// A picture shown in a control. Here a custom control (the window layer paints
// custom controls only); it draws the picture at DestRect.
class TImage : public TCustomControl {
  VM_CLASS(TImage, TCustomControl)
 public:
  explicit TImage(TComponent* AOwner = nullptr);
  TPicture& Picture() { return FPicture; }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool V);
  bool Center() const { return FCenter; }
  void SetCenter(bool V);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool V);
  // The control takes the picture's size when it changes.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  // Where the picture is drawn: its own size at the top left; the client area
  // when stretched; scaled down to fit keeping its shape when proportional (also
  // stretched up when both); centred when Center.
  TRect DestRect() const;

 protected:
  void Paint() override;

 private:
  void PictureChanged();
  TPicture FPicture;
  bool FStretch = false, FCenter = false, FProportional = false, FAutoSize = false;
};
