/*
 * Draws check boxes, radio buttons and push buttons in two looks, both through the cairo context
 * behind a device context. Control flags are first mapped either to a TThemedButton, which
 * DrawElement paints with GTK's theme, or to a DFCS_ bit mask, which DrawFrameControl paints from
 * plain boxes and discs. The caller chooses: DrawElement draws nothing without a display and does
 * not fall back to the classic look. The mapping functions and DrawElement do arithmetic on the
 * order of the TThemedButton values, so the two sides must change together.
 */
#include "vcl/themes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "gdi/rastercairo.h"
#include "vcl/gtkhost.h"

namespace {

TRasterColor Rgb(Cardinal V) { return TRasterColor::FromARGB(0xFF000000 | V); }

// Right and bottom are exclusive. An empty or inverted box is dropped, so the bevel code can inset
// edges of a tiny rectangle without checking each one.
void FillBox(TRasterContext& C, double L, double T, double R, double B, Cardinal V) {
  if (R > L && B > T) C.FillRect({L, T, R, B}, TRasterPaint::Solid(Rgb(V)));
}

// The classic tick on a 9 x 9 grid, one string a row.
constexpr const char* kTick[9] = {".........", ".......x.", "......xx.", ".x...xxx.", ".xx.xxx..",
                                  ".xxxxx...", "..xxx....", "...x.....", "........."};

void ClassicCheck(TRasterContext& C, const TRect& R, UINT State) {
  const double l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  const bool sunkenFace = (State & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
  // Two bevelled edges: shadow and dark shadow at the top left, highlight and face
  // at the bottom right.
  FillBox(C, l, t, r - 1, t + 1, 0x808080);
  FillBox(C, l, t, l + 1, b - 1, 0x808080);
  FillBox(C, l, b - 1, r, b, 0xFFFFFF);
  FillBox(C, r - 1, t, r, b, 0xFFFFFF);
  FillBox(C, l + 1, t + 1, r - 2, t + 2, 0x404040);
  FillBox(C, l + 1, t + 1, l + 2, b - 2, 0x404040);
  FillBox(C, l + 1, b - 2, r - 1, b - 1, 0xD4D0C8);
  FillBox(C, r - 2, t + 1, r - 1, b - 1, 0xD4D0C8);
  FillBox(C, l + 2, t + 2, r - 2, b - 2, sunkenFace ? 0xD4D0C8 : 0xFFFFFF);
  if (!(State & DFCS_CHECKED)) return;
  // The bevels take two pixels on each side and the tick grid shares the rest: a 13-pixel box
  // gives cells of one pixel, a 22-pixel box cells of two.
  const double cw = (r - l - 4) / 9, ch = (b - t - 4) / 9;
  const Cardinal ink = State & DFCS_INACTIVE ? 0x808080 : 0x000000;
  // Neighbouring cells floor the same shared edge, so they meet without gaps. In a 16-pixel box at
  // 0 the cell width is 12/9, and the first cells start at 2, 3, 4 and 6.
  for (Integer y = 0; y < 9; ++y)
    for (Integer x = 0; x < 9; ++x)
      if (kTick[y][x] == 'x')
        FillBox(C, std::floor(l + 2 + x * cw), std::floor(t + 2 + y * ch), std::floor(l + 2 + (x + 1) * cw),
                std::floor(t + 2 + (y + 1) * ch), ink);
}

void Disc(TRasterContext& C, double CX, double CY, double Rad, double From, double Sweep, Cardinal V) {
  // The inner rings are one and two pixels smaller, so a small box can bring the radius to zero or
  // below.
  if (!(Rad > 0)) return;
  TRasterPath p;
  p.MoveTo(CX, CY);
  p.Arc(CX, CY, Rad, Rad, From, Sweep);
  p.Close();
  C.Fill(p, rfWinding, TRasterPaint::Solid(Rgb(V)));
}

void ClassicRadio(TRasterContext& C, const TRect& R, UINT State) {
  constexpr double kPi = 3.14159265358979323846;
  const double d = std::min(R.Width(), R.Height());
  const double cx = R.Left + d / 2, cy = R.Top + d / 2, rad = d / 2;
  // Upper-left half in shadow, lower-right half in highlight, ring by ring.
  Disc(C, cx, cy, rad, 0.75 * kPi, kPi, 0x808080);
  Disc(C, cx, cy, rad, -0.25 * kPi, kPi, 0xFFFFFF);
  // Each smaller disc covers the middle of the one before, leaving a one-pixel ring of it visible;
  // the order must stay from the outside in.
  Disc(C, cx, cy, rad - 1, 0.75 * kPi, kPi, 0x404040);
  Disc(C, cx, cy, rad - 1, -0.25 * kPi, kPi, 0xD4D0C8);
  Disc(C, cx, cy, rad - 2, 0, 2 * kPi, State & (DFCS_PUSHED | DFCS_INACTIVE) ? 0xD4D0C8 : 0xFFFFFF);
  if (State & DFCS_CHECKED) Disc(C, cx, cy, std::max(1.0, d / 6), 0, 2 * kPi, State & DFCS_INACTIVE ? 0x808080 : 0);
}

// The classic raised button face; pushed, it is sunk by one pixel.
void ClassicPush(TRasterContext& C, const TRect& R, UINT State) {
  const double l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  FillBox(C, l, t, r, b, 0xD4D0C8);
  if (State & DFCS_PUSHED) {
    FillBox(C, l, t, r, t + 1, 0x404040);
    FillBox(C, l, t, l + 1, b, 0x404040);
    FillBox(C, l + 1, t + 1, r - 1, t + 2, 0x808080);
    FillBox(C, l + 1, t + 1, l + 2, b - 1, 0x808080);
    FillBox(C, l, b - 1, r, b, 0xFFFFFF);
    FillBox(C, r - 1, t, r, b, 0xFFFFFF);
    return;
  }
  FillBox(C, l, t, r - 1, t + 1, 0xFFFFFF);
  FillBox(C, l, t, l + 1, b - 1, 0xFFFFFF);
  FillBox(C, l, b - 1, r, b, 0x404040);
  FillBox(C, r - 1, t, r, b, 0x404040);
  FillBox(C, l + 1, b - 2, r - 1, b - 1, 0x808080);
  FillBox(C, r - 2, t + 1, r - 1, b - 1, 0x808080);
}

}  // namespace

// The value is base + 4 if checked + state index. A checked, hovered radio button gives 8 + 4 + 1
// = 13, tbRadioButtonCheckedHot.
TThemedButton ThemedButtonFor(bool Radio, bool Checked, bool Active, bool HOver, bool Disabled) {
  const Integer st = Disabled ? 3 : Active ? 2 : HOver ? 1 : 0;
  return TThemedButton((Radio ? tbRadioButtonUncheckedNormal : tbCheckBoxUncheckedNormal) + (Checked ? 4 : 0) + st);
}

TThemedButton ThemedPushButtonFor(bool Active, bool HOver, bool Disabled) {
  return TThemedButton(tbPushButtonNormal + (Disabled ? 3 : Active ? 2 : HOver ? 1 : 0));
}

UINT FrameControlButtonState(UINT Part, bool Checked, bool Active, bool HOver, bool Disabled) {
  UINT state = Part;
  if (Checked) state |= DFCS_CHECKED | DFCS_HOT;
  if (Active) state |= DFCS_PUSHED;
  if (HOver) state |= DFCS_HOT;
  if (Disabled) state |= DFCS_INACTIVE;
  return state;
}

bool TCustomStyleServices::Enabled() const { return DisplayOpen(); }

void TCustomStyleServices::DrawElement(HDC DC, TThemedButton Element, const TRect& R, Integer) const {
  if (!DC || !Enabled() || R.Width() <= 0 || R.Height() <= 0) return;
  const bool push = Element >= tbPushButtonNormal;
  const bool radio = !push && Element >= tbRadioButtonUncheckedNormal;
  // Undoes that sum: element 13 leaves k = 5, which is checked because it is at least 4, and 5 % 4
  // = 1 means hot.
  const Integer k = push ? Element - tbPushButtonNormal
                         : (radio ? Element - tbRadioButtonUncheckedNormal : Element) % 8;
  const bool checked = !push && k >= 4;
  const Integer st = k % 4;  // normal, hot, pressed, disabled
  GtkWidgetPath* path = gtk_widget_path_new();
  if (push) {
    gtk_widget_path_append_type(path, GTK_TYPE_BUTTON);
    gtk_widget_path_iter_set_object_name(path, -1, "button");
  } else {
    // Themes style the indicator as a child node of the button, so the path needs two levels;
    // index -1 names the level just appended.
    gtk_widget_path_append_type(path, radio ? GTK_TYPE_RADIO_BUTTON : GTK_TYPE_CHECK_BUTTON);
    gtk_widget_path_iter_set_object_name(path, -1, radio ? "radiobutton" : "checkbutton");
    gtk_widget_path_append_type(path, radio ? GTK_TYPE_RADIO_BUTTON : GTK_TYPE_CHECK_BUTTON);
    gtk_widget_path_iter_set_object_name(path, -1, radio ? "radio" : "check");
  }
  GtkStyleContext* ctx = gtk_style_context_new();
  gtk_style_context_set_path(ctx, path);
  gtk_widget_path_unref(path);
  int flags = checked ? GTK_STATE_FLAG_CHECKED : 0;
  if (st == 1) flags |= GTK_STATE_FLAG_PRELIGHT;
  if (st == 2) flags |= GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT;
  if (st == 3) flags |= GTK_STATE_FLAG_INSENSITIVE;
  gtk_style_context_set_state(ctx, GtkStateFlags(flags));
  cairo_t* cr = static_cast<cairo_t*>(CairoFromDC(DC));
  cairo_save(cr);
  const double x = R.Left, y = R.Top, w = R.Width(), h = R.Height();
  gtk_render_background(ctx, cr, x, y, w, h);
  gtk_render_frame(ctx, cr, x, y, w, h);
  if (radio)
    gtk_render_option(ctx, cr, x, y, w, h);
  else if (!push)
    gtk_render_check(ctx, cr, x, y, w, h);
  cairo_restore(cr);
  g_object_unref(ctx);
}

TCustomStyleServices* StyleServices() {
  static TCustomStyleServices services;
  return &services;
}

bool DrawFrameControl(HDC DC, const TRect& R, UINT Type, UINT State) {
  if (!DC || Type != DFC_BUTTON) return false;
  if (R.Width() <= 0 || R.Height() <= 0) return true;
  std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
  // Without antialiasing no edge pixel is blended with what lies around the control.
  c->SetAntialias(false);
  // DFCS_BUTTONCHECK is zero and cannot be tested as a bit, so the check box is what remains after
  // the other two.
  if (State & DFCS_BUTTONPUSH)
    ClassicPush(*c, R, State);
  else if (State & DFCS_BUTTONRADIO)
    ClassicRadio(*c, R, State);
  else
    ClassicCheck(*c, R, State);
  return true;
}
