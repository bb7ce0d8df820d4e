// Form-control pictures: the themed look through GTK's theme rendering once a
// display is open, and the classic frame-control drawing otherwise.
#pragma once

#include "gdi/devicecontext.h"

enum TThemedButton : uint8_t {
  tbCheckBoxUncheckedNormal, tbCheckBoxUncheckedHot, tbCheckBoxUncheckedPressed, tbCheckBoxUncheckedDisabled,
  tbCheckBoxCheckedNormal, tbCheckBoxCheckedHot, tbCheckBoxCheckedPressed, tbCheckBoxCheckedDisabled,
  tbRadioButtonUncheckedNormal, tbRadioButtonUncheckedHot, tbRadioButtonUncheckedPressed,
  tbRadioButtonUncheckedDisabled, tbRadioButtonCheckedNormal, tbRadioButtonCheckedHot,
  tbRadioButtonCheckedPressed, tbRadioButtonCheckedDisabled,
  tbPushButtonNormal, tbPushButtonHot, tbPushButtonPressed, tbPushButtonDisabled
};

// The themed element of a control state: Disabled wins over Active, Active over
// HOver. Push buttons have no checked variant.
TThemedButton ThemedButtonFor(bool Radio, bool Checked, bool Active, bool HOver, bool Disabled);
TThemedButton ThemedPushButtonFor(bool Active, bool HOver, bool Disabled);

class TCustomStyleServices {
 public:
  // Themed drawing is offered while GTK has a display.
  bool Enabled() const;
  // Draws the element into R of the device context (DPI is the caller's; GTK
  // scales by R itself).
  void DrawElement(HDC DC, TThemedButton Element, const TRect& R, Integer DPI) const;
};

TCustomStyleServices* StyleServices();

using UINT = Cardinal;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_HOT = 0x1000;
// The classic state of a button part (DFCS_BUTTONCHECK, ...RADIO or ...PUSH):
// checked adds DFCS_CHECKED and DFCS_HOT, active DFCS_PUSHED, hover DFCS_HOT,
// disabled DFCS_INACTIVE.
UINT FrameControlButtonState(UINT Part, bool Checked, bool Active, bool HOver, bool Disabled);

// The classic sunken check box or radio button, or the raised push button, in R,
// with opaque pixels (the surroundings are left as they are). Only DFC_BUTTON is
// known.
bool DrawFrameControl(HDC DC, const TRect& R, UINT Type, UINT State);
