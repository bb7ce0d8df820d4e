/*
 * Implements a bevelled panel, a draggable splitter, a main-loop timer and a picture control. In a
 * splitter drag the press finds the neighbour and records its size and limit, each move works out
 * the new size from those records, and the release lets the neighbour go. The timer is a chain of
 * one-shot GLib sources: a tick runs the handler, then arms the next from a stored due time. The
 * image stores no drawing position but works it out at each paint.
 */
#include "vcl/extctrls.h"

#include <algorithm>

#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TCustomPanel)
VM_IMPLEMENT_CLASS(TPanel)
VM_IMPLEMENT_CLASS(TSplitter)
VM_IMPLEMENT_CLASS(TTimer)

// ---- TCustomPanel -------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
  FControlStyle += csAcceptsControls;
}

void TCustomPanel::SetBevelOuter(TBevelCut V) {
  if (V == FBevelOuter) return;
  FBevelOuter = V;
  // Children are aligned inside the bevel, so going to or from bvNone changes their room.
  Realign();
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& R) {
  // bvSpace insets the children as well, though Paint draws no edge for it: a client area of 185
  // by 41 leaves 183 by 39.
  if (FBevelOuter != bvNone) {
    R.Left += FBevelWidth;
    R.Top += FBevelWidth;
    R.Right -= FBevelWidth;
    R.Bottom -= FBevelWidth;
  }
}

void TCustomPanel::Paint() {
  TCanvas& C = Canvas();
  const TRect R = ClientRect();
  if (FBevelOuter == bvRaised || FBevelOuter == bvLowered) {
    const TColor Light = clBtnHighlight, Dark = clBtnShadow;
    const bool Raised = FBevelOuter == bvRaised;
    C.SetPenWidth(1);
    C.SetPenColor(Raised ? Light : Dark);
    C.MoveTo(R.Left, R.Bottom - 1);
    C.LineTo(R.Left, R.Top);
    C.LineTo(R.Right - 1, R.Top);
    C.SetPenColor(Raised ? Dark : Light);
    C.LineTo(R.Right - 1, R.Bottom - 1);
    C.LineTo(R.Left, R.Bottom - 1);
  }
  if (!Caption().empty()) {
    C.Font().Assign(Font());
    C.SetBrushStyle(bsClear);
    const TSize S = C.TextExtent(Caption());
    C.TextOut((R.Width() - S.cx) / 2, (R.Height() - S.cy) / 2, Caption());
    C.SetBrushStyle(bsSolid);
  }
}

// ---- TSplitter ----------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
  SetColor(clBtnFace);
  FControlStyle -= csClickEvents;
}

// Probes one pixel just beyond the splitter on the side it is aligned to: left-aligned at 100 it
// looks at X 99, right-aligned at 300 and 3 wide at X 303.
TControl* TSplitter::FindControl() const {
  if (!Parent()) return nullptr;
  TPoint P{Left(), Top()};
  switch (Align()) {
    case alLeft: --P.X; break;
    case alRight: P.X += Width(); break;
    case alTop: --P.Y; break;
    case alBottom: P.Y += Height(); break;
    default: return nullptr;
  }
  for (Integer I = 0; I < Parent()->ControlCount(); ++I) {
    TControl* C = Parent()->Controls(I);
    if (C == this || !C->Visible() || !C->Enabled()) continue;
    TRect R = C->BoundsRect();
    // A neighbour of zero width contains no point, so it is widened by one pixel to cover the
    // probe and can be dragged open again.
    if (R.Width() == 0) (Align() == alTop || Align() == alLeft) ? --R.Left : ++R.Right;
    if (R.Height() == 0) (Align() == alTop || Align() == alLeft) ? --R.Top : ++R.Bottom;
    if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom) return C;
  }
  return nullptr;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = FindControl();
  if (!FControl) return;
  // The press in the parent's coordinates: the splitter itself moves as it resizes.
  FDownPos = {Left() + X, Top() + Y};
  const bool Horz = Align() == alLeft || Align() == alRight;
  FOldSize = Horz ? FControl->Width() : FControl->Height();
  // The visible controls aligned along this axis, the splitter included, are taken off below and
  // the neighbour's own size is added back. Client 600, neighbour 150, splitter 3 and MinSize 30
  // give 600 - 30 - 153 + 150 = 567.
  FMaxSize = (Horz ? Parent()->ClientWidth() : Parent()->ClientHeight()) - FMinSize;
  for (Integer I = 0; I < Parent()->ControlCount(); ++I) {
    TControl* C = Parent()->Controls(I);
    if (!C->Visible()) continue;
    if (Horz && (C->Align() == alLeft || C->Align() == alRight)) FMaxSize -= C->Width();
    if (!Horz && (C->Align() == alTop || C->Align() == alBottom)) FMaxSize -= C->Height();
  }
  FMaxSize += FOldSize;
}

void TSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FControl || !Shift.Contains(ssLeft)) return;
  const TPoint P{Left() + X, Top() + Y};
  Integer Delta;
  switch (Align()) {
    case alLeft: Delta = P.X - FDownPos.X; break;
    case alRight: Delta = FDownPos.X - P.X; break;
    case alTop: Delta = P.Y - FDownPos.Y; break;
    default: Delta = FDownPos.Y - P.Y; break;
  }
  // Measured from the press, so a drag past a limit and back stays in step with the mouse. MinSize
  // wins when room is short: 150 dragged by -140 gives 30.
  const Integer NewSize = std::max(FMinSize, std::min(FOldSize + Delta, std::max(FMaxSize, FMinSize)));
  if (Align() == alLeft || Align() == alRight) {
    if (FControl->Width() == NewSize) return;
    // The far edge stays put, so the new Left is worked out while Width is still the old one: 400
    // + 200 - 250 gives 350.
    if (Align() == alRight) FControl->SetLeft(FControl->Left() + FControl->Width() - NewSize);
    FControl->SetWidth(NewSize);
  } else {
    if (FControl->Height() == NewSize) return;
    if (Align() == alBottom) FControl->SetTop(FControl->Top() + FControl->Height() - NewSize);
    FControl->SetHeight(NewSize);
  }
  // Keep the splitter next to the control it resizes.
  if (Parent()) Parent()->Realign();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && FControl) {
    FControl = nullptr;
    if (OnMoved) OnMoved(this);
  }
}

void TSplitter::Paint() {}

// ---- TTimer -------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  // Freed from inside its own handler, the timer tells Tick through a flag on Tick's stack to
  // touch it no more.
  if (FAlive) *FAlive = false;
  if (FSource) g_source_remove(FSource);
}

void TTimer::SetEnabled(bool V) {
  if (V == FEnabled) return;
  FEnabled = V;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal V) {
  if (V == FInterval) return;
  FInterval = V;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent E) {
  FOnTimer = std::move(E);
  UpdateTimer();
}

// The setters meet here: a change starts a full new interval, or leaves the timer stopped.
void TTimer::UpdateTimer() {
  if (FSource) {
    g_source_remove(FSource);
    FSource = 0;
  }
  if (FEnabled && FInterval > 0 && FOnTimer) {
    FDue = g_get_monotonic_time() + Int64(FInterval) * 1000;
    Arm();
  }
}

void TTimer::Arm() {
  // An overdue tick waits 0. Other waits are rounded up to whole milliseconds, 1500 microseconds
  // to 2, so that no tick is scheduled before its due time.
  const Int64 Left = std::max<Int64>(FDue - g_get_monotonic_time(), 0);
  FSource = g_timeout_add(Cardinal((Left + 999) / 1000), reinterpret_cast<GSourceFunc>(&TTimer::Tick), this);
}

int TTimer::Tick(void* Self) {
  auto* T = static_cast<TTimer*>(Self);
  const Cardinal Source = T->FSource;
  // A copy, since the handler may replace OnTimer or free the timer while it runs.
  TNotifyEvent E = T->FOnTimer;
  bool Alive = true;
  T->FAlive = &Alive;
  GuardedCall(T, [&] {
    if (E) E(T);
  });
  if (!Alive) return G_SOURCE_REMOVE;
  T->FAlive = nullptr;
  // A handler that changed the timer has armed it anew (or stopped it).
  if (T->FSource != Source) return G_SOURCE_REMOVE;
  const Int64 Now = g_get_monotonic_time(), Step = Int64(T->FInterval) * 1000;
  T->FDue += Step;
  // With 100 ms due at 1000, a handler done at 1130 sets 1100 and the next tick follows at once;
  // one done at 1350 is too far behind, so the count restarts at 1450.
  if (T->FDue < Now - Step) T->FDue = Now + Step;
  T->Arm();
  return G_SOURCE_REMOVE;
}

// ---- TImage ---------------------------------------------------------------------

VM_IMPLEMENT_CLASS(TImage)

TImage::TImage(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  FPicture.OnChange = [this](TObject*) { PictureChanged(); };
}

void TImage::PictureChanged() {
  if (FAutoSize && !FPicture.Empty()) SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
  Invalidate();
}

void TImage::SetStretch(bool V) {
  FStretch = V;
  Invalidate();
}
void TImage::SetCenter(bool V) {
  FCenter = V;
  Invalidate();
}
void TImage::SetProportional(bool V) {
  FProportional = V;
  Invalidate();
}
void TImage::SetAutoSize(bool V) {
  FAutoSize = V;
  if (V) PictureChanged();
}

TRect TImage::DestRect() const {
  Integer W = FPicture.Width(), H = FPicture.Height();
  const TRect CR = ClientRect();
  const Integer CW = CR.Width(), CH = CR.Height();
  // Proportional alone only shrinks: a picture that fits keeps its size.
  if (FStretch || (FProportional && (W > CW || H > CH))) {
    if (FProportional && W > 0 && H > 0) {
      const double Aspect = double(W) / H;
      // Fits the longer side first, then the other if that overflows: 400 by 200 in 100 by 30
      // gives 100 by 50, then 60 by 30.
      if (W > H) {
        W = CW;
        H = Integer(CW / Aspect);
        if (H > CH) {
          H = CH;
          W = Integer(CH * Aspect);
        }
      } else {
        H = CH;
        W = Integer(CH * Aspect);
        if (W > CW) {
          W = CW;
          H = Integer(CW / Aspect);
        }
      }
    } else {
      W = CW;
      H = CH;
    }
  }
  TRect R{0, 0, W, H};
  if (FCenter) {
    const Integer DX = (CW - W) / 2, DY = (CH - H) / 2;
    R = {DX, DY, DX + W, DY + H};
  }
  return R;
}

void TImage::Paint() {
  if (const TCanvas* B = FPicture.Image()) Canvas().StretchDraw(DestRect(), *B);
}
