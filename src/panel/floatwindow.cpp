/*
 * Shows HTML in a small popup near a given point and takes it away once the pointer has left. Show
 * builds a new form and panel, and FState then runs from hidden through showing, visible and
 * hiding back to hidden. FST delays both appearing and disappearing, FAni fades the popup in, and
 * FMouseMon polls the pointer. F and P can become null at any time the form is destroyed, so the
 * timer handlers test F before using it.
 */
#include "panel/floatwindow.h"

#include <algorithm>
#include <cmath>

#include "panel/docdriver.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(THtFloatForm)
VM_IMPLEMENT_CLASS(THtFloatWindow)

namespace {

constexpr Integer kNear = 30;  // pixels around the hint that still count as on it

}  // namespace

THtFloatForm::THtFloatForm(TComponent* AOwner) : TForm(AOwner) {}

THtFloatForm::~THtFloatForm() {
  if (FOnDestroy) FOnDestroy(this);
}

// The style is replaced, not extended, so no caption or sizing frame remains. The extended flags
// keep the popup from taking activation, allow alpha blending and keep it off the taskbar.
void THtFloatForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
  Params.WindowClass.style |= CS_DROPSHADOW;
}

Integer THtFloatForm::HitTest(TPoint P) const {
  constexpr Integer b = 7;
  const Integer w = Width(), h = Height();
  const bool l = P.X < b, t = P.Y < b, r = P.X >= w - b, bo = P.Y >= h - b;
  // Corners come before edges because a corner point meets both tests: in a form 200 wide and
  // high, (3, 3) gives 1, while (3, 50) gives 5.
  if (t && l) return 1;
  if (t && r) return 2;
  if (bo && l) return 3;
  if (bo && r) return 4;
  if (l) return 5;
  if (t) return 6;
  if (r) return 7;
  if (bo) return 8;
  return 0;
}

THtFloatWindow::THtFloatWindow(TComponent* AOwner) : TComponent(AOwner) {
  // Timers start disabled and belong to this component. Show and Hide use them without a null
  // test, so all three must be created here.
  auto timer = [this](Cardinal Interval, void (THtFloatWindow::*Fn)(TObject*)) {
    auto* t = new TTimer(this);
    t->SetEnabled(false);
    t->SetInterval(Interval);
    t->SetOnTimer([this, Fn](TObject* S) { (this->*Fn)(S); });
    return t;
  };
  FST = timer(300, &THtFloatWindow::STTimer);
  FAni = timer(20, &THtFloatWindow::AniTimer);
  FMouseMon = timer(300, &THtFloatWindow::MouseMonTimer);
}

THtFloatWindow::~THtFloatWindow() {
  // Set before Hide so that it stops the timers but leaves the form alone; deleting the form then
  // runs FOnDestroy, which clears F and P.
  fDestroying = true;
  Hide(true);
  delete F;
  F = nullptr;
}

// Rounds up before scaling: 100.2 at 120 DPI becomes 101, then 126.
Integer THtFloatWindow::Scaled(double Length) const { return MulDiv(Integer(std::ceil(Length)), FDPI, 96); }

void THtFloatWindow::SetAlpha(Byte A) {
  fAlpha = A;
  if (F) F->SetAlphaBlendValue(A);
}

TPoint THtFloatWindow::ClienttoScreen(TPoint Pt) const { return F ? F->ClientToScreen(Pt) : Pt; }

bool THtFloatWindow::PointerNear() const {
  if (!F) return false;
  TPoint c;
  GetCursorPos(c);
  const TPoint o = F->ClientOrigin();
  const TRect r{o.X - kNear, o.Y - kNear, o.X + F->ClientWidth() + kNear, o.Y + F->ClientHeight() + kNear};
  return c.X >= r.Left && c.X < r.Right && c.Y >= r.Top && c.Y < r.Bottom;
}

void THtFloatWindow::Show(Integer X, Integer Y, Integer Width, Integer Height, const String& HTML,
                          THtDocument* MainDoc, THtFloatWindowAnimation Animation) {
  // A call made while an earlier popup still waits to appear is dropped, including its new text
  // and position.
  if (FState == fwsShowing) return;
  FST->SetEnabled(false);
  if (FState != fwsHidden) Hide(true);
  delete F;
  F = nullptr;
  P = nullptr;
  auto* owner = dynamic_cast<TComponent*>(Owner());
  F = new THtFloatForm(owner ? owner->Owner() : nullptr);
  // The form belongs to another component, which may destroy it first; this keeps F and P from
  // dangling.
  F->FOnDestroy = [this](TObject*) {
    F = nullptr;
    P = nullptr;
  };
  FState = fwsShowing;
  F->SetBorderStyle(bsNone);
  F->SetFormStyle(fsStayOnTop);
  F->SetBounds(F->Left(), F->Top(), 2000, 2000);
  F->SetAlphaBlend(true);
  SetAlpha(20);
  UserX = X, UserY = Y, UserWidth = Width, UserHeight = Height;
  P = new THtPanel(F);
  P->SetAlign(alClient);
  P->AllowFocus = AllowFocus;
  P->SetShowHint(true);
  P->OnMouseEnter = [this](TObject*) { PanelMouseEnter(); };
  P->OnMouseLeave = [this](TObject*) { PanelMouseLeave(); };
  P->OnUrlClick = [this](TObject*, TElement* E) {
    if (OnUrlClick) OnUrlClick(this, E);
  };
  P->SetVerticalScrollBar(hsbAuto);
  P->SetHorizontalScrollBar(hsbAuto);
  if (MainDoc) {
    P->OnGetImage = MainDoc->OnGetImage;
    P->OnGetImageObject = MainDoc->OnGetImageObject;
    P->TagObject = MainDoc->TagObject;
  }
  P->WebLoading = WebLoading;
  P->BackgroundImageLoading = BackgroundImageLoading;
  P->SetParent(F);
  P->HTML()->SetText(HTML);
  P->SetDPI(FDPI);
  P->Styles()->SetText(
      u"body {font-family: 'Segoe UI'; font-size: 10pt; padding: 10px 10px; }  table {border-collapse: collapse}");
  FAnimation = Animation;
  Place(false);
  if (!F) return;
  // A blended popup stays unseen until STTimer shows it and starts the fade.
  if (FAnimation == fwaBlend) {
    FST->SetEnabled(true);
  } else {
    // Slides show at once here (no window animation): the same end state.
    FState = fwsVisible;
    if (FAnimation == fwaSlideUp || FAnimation == fwaSlideDown) SetAlpha(240);
    F->Show();
  }
  // Attached only after the first placement, so later size changes, such as from a late image,
  // place the popup again.
  if (P && P->Document()) P->Document()->OnSizeChanged = [this](TObject*) {
      if (fAutoSize) Place(PointerNear());
    };
  FMouseMon->SetEnabled(true);
}

void THtFloatWindow::Place(bool KeepByPointer) {
  if (!F || !P || !P->Document()) return;
  THtDocument* d = P->Document();
  // Layout may call this handler, which itself calls Place, so it is taken off for the duration
  // and put back at the end.
  TNotifyEvent saved = std::move(d->OnSizeChanged);
  d->OnSizeChanged = nullptr;
  DocLayout(d, TRect{0, 0, UserWidth, 1});
  const TMonitor m = Screen()->MonitorFromPoint({UserX, UserY});
  const double deltas = d->Box().MarginLeft() + d->Box().MarginRight() + d->Box().BorderLeft() +
                        d->Box().BorderRight() + d->PaddingLeft() + d->PaddingRight();
  const double c = std::nearbyint(DocContentWidth(d) + deltas);
  const double dh = d->DocumentHeight;
  Integer w = fAutoSize ? Scaled(c) + 2 : Scaled(std::min<double>(c, UserWidth)) + 2;
  Integer h = fAutoSize ? Scaled(dh) + 2 : UserHeight > 0 ? UserHeight + 2 : Scaled(dh) + 2;
  Integer x = UserX, y = UserY;
  const Integer monH = m.BoundsRect.Height();
  // Only a popup starting in the lower half and crossing the bottom moves up. On a monitor from 0
  // to 1000 at 96 DPI, y 800 with h 300 becomes 800 - 326 = 474.
  if (y > m.BoundsRect.Top + monH / 2 && y + h >= m.BoundsRect.Top + monH) {
    y -= std::min(monH / 2, h + Scaled(26));
    if (FAnimation == fwaSlideDown) FAnimation = fwaSlideUp;
  }
  // Height is capped at half the monitor less a margin; when content is taller, the extra width
  // leaves room for a scroll bar.
  const Integer H = Integer(std::nearbyint(std::min<double>(monH / 2.0 - Scaled(26), Scaled(dh) + 2)));
  if (H < Scaled(dh)) w += 20;
  // Shifts a resized popup so that it stays under the pointer: with x 100 and the pointer at 105,
  // x becomes 95.
  if (KeepByPointer) {
    TPoint cp;
    GetCursorPos(cp);
    if (cp.X < x + 10) x = cp.X - 10;
    if (x + w - 1 < cp.X) x = cp.X - w;
    if (cp.Y < y + 10) y = cp.Y - 10;
    if (y + H - 10 < cp.Y) y = cp.Y - H + 10;
  }
  if (x + w > m.BoundsRect.Right) x = m.BoundsRect.Right - w;
  F->SetBounds(x, y, F->Width(), F->Height());
  F->SetClientSize(w, H);
  h = H;
  if (P && P->Document()) P->Document()->OnSizeChanged = saved ? std::move(saved) : [this](TObject*) {
      if (fAutoSize) Place(PointerNear());
    };
}

void THtFloatWindow::Hide(bool Force) {
  if (Force) {
    FMouseMon->SetEnabled(false);
    FST->SetEnabled(false);
    FAni->SetEnabled(false);
    if (F && !fDestroying) F->Hide();
    P = F ? P : nullptr;
    FState = fwsHidden;
    return;
  }
  // With the pointer near, hiding is left to PanelMouseLeave, and only if AutoHide is on.
  if (PointerNear() || !AutoHide) {
    fHideOnLeave = AutoHide;
    return;
  }
  if (FState == fwsShowing || FState == fwsVisible) {
    FState = fwsHiding;
    // The delay lets PanelMouseEnter call off the hiding.
    FST->SetEnabled(true);
  }
}

void THtFloatWindow::STTimer(TObject*) {
  FST->SetEnabled(false);
  if (FState == fwsShowing && F) {
    FState = fwsVisible;
    SetAlpha(20);
    F->Show();
    FAni->SetEnabled(true);
  } else if (FState == fwsHiding) {
    Hide(true);
  }
}

void THtFloatWindow::AniTimer(TObject*) {
  const Integer a = fAlpha + 20;
  // From 20 the fade takes nine steps to 200; the next tick ends it.
  if (a <= 200) {
    SetAlpha(Byte(a));
    return;
  }
  FAni->SetEnabled(false);
  TPoint c;
  GetCursorPos(c);
  if (F) {
    const TPoint o = F->ClientOrigin();
    const bool inside = c.X >= o.X && c.X < o.X + F->ClientWidth() && c.Y >= o.Y && c.Y < o.Y + F->ClientHeight();
    if (inside) SetAlpha(240);
  }
}

void THtFloatWindow::MouseMonTimer(TObject*) {
  if (!F) {
    FMouseMon->SetEnabled(false);
    return;
  }
  const bool nearNow = PointerNear();
  // Hiding needs two polls in a row with the pointer away and no pending FST, so a brief exit does
  // not close the popup.
  if (!nearNow && !fWasNear && !FST->Enabled()) Hide(false);
  fWasNear = nearNow;
}

void THtFloatWindow::PanelMouseEnter() {
  // During the fade AniTimer sets the full value itself, so entering must not jump ahead of it.
  if (!FAni->Enabled() && fAlpha != 240) SetAlpha(240);
  if (FState == fwsHiding) {
    FST->SetEnabled(false);
    FState = fwsVisible;
  }
}

void THtFloatWindow::PanelMouseLeave() {
  if (!fHideOnLeave) return;
  if (FState == fwsShowing || (FState == fwsVisible && !PointerNear())) {
    FState = fwsHiding;
    FST->SetEnabled(true);
  }
}
