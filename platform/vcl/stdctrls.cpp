#include "vcl/stdctrls.h"

#include <algorithm>

#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TEdit)
VM_IMPLEMENT_CLASS(EInvalidScrollBar)
VM_IMPLEMENT_CLASS(TScrollBar)

// ---- TEdit --------------------------------------------------------------------

namespace {
void OnEntryChanged(GtkEditable* E, gpointer Data) {
  auto* Edit = static_cast<TEdit*>(Data);
  const String V = UTF8ToString(gtk_entry_get_text(GTK_ENTRY(E)));
  GuardedCall(Edit, [&] { Edit->TextEdited(V); });
}
}  // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

void TEdit::SetText(const String& V) {
  if (V == Text()) return;
  TWinControl::SetText(V);
  SyncWidget();
  Change();
}

void TEdit::TextEdited(const String& V) {
  if (FSyncing || V == Text()) return;
  TWinControl::SetText(V);
  Change();
}

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

void TEdit::SetMaxLength(Integer V) {
  FMaxLength = std::max(V, 0);
  SyncWidget();
}
void TEdit::SetPasswordChar(Char V) {
  FPasswordChar = V;
  SyncWidget();
}
void TEdit::SetReadOnly(bool V) {
  FReadOnly = V;
  SyncWidget();
}
void TEdit::SetTextHint(const String& V) {
  FTextHint = V;
  SyncWidget();
}
void TEdit::SetAlignment(TAlignment V) {
  FAlignment = V;
  SyncWidget();
}
void TEdit::SetBorderStyle(TBorderStyle V) {
  FBorderStyle = V == bsNone ? bsNone : bsSingle;
  SyncWidget();
}
void TEdit::SetEnabled(bool V) {
  TWinControl::SetEnabled(V);
  if (FWidget) PlaceWidget(this);
}

void TEdit::FontChanged() {
  TWinControl::FontChanged();
  SyncWidget();
}

void TEdit::CreateWidget() {
  if (FWidget || !Parent() || !Parent()->Widget()) return;
  HandleNeeded();
  FWidget = new TWidget;
  GtkWidget* E = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(E), 1);
  // The theme's minimum height would let the entry outgrow its bounds.
  static GtkCssProvider* Fit = [] {
    GtkCssProvider* P = gtk_css_provider_new();
    gtk_css_provider_load_from_data(P, "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }", -1, nullptr);
    return P;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(E), GTK_STYLE_PROVIDER(Fit),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_signal_connect(E, "changed", G_CALLBACK(OnEntryChanged), this);
  AttachWidget(this, E, false);
  SyncWidget();
}

void TEdit::SyncWidget() {
  if (!FWidget || !FWidget->Widget) return;
  GtkEntry* E = GTK_ENTRY(FWidget->Widget);
  FSyncing = true;
  const std::string T = StringToUTF8(Text());
  if (T != gtk_entry_get_text(E)) gtk_entry_set_text(E, T.c_str());
  FSyncing = false;
  // GTK's limit would also cut text set in code; the field's own text is kept.
  if (FMaxLength == 0 || Integer(Text().size()) <= FMaxLength) gtk_entry_set_max_length(E, FMaxLength);
  gtk_entry_set_visibility(E, FPasswordChar == 0);
  if (FPasswordChar) gtk_entry_set_invisible_char(E, FPasswordChar == u'*' ? 0x25CF : FPasswordChar);
  gtk_editable_set_editable(GTK_EDITABLE(E), !FReadOnly);
  gtk_entry_set_placeholder_text(E, StringToUTF8(FTextHint).c_str());
  gtk_entry_set_alignment(E, FAlignment == taLeftJustify ? 0.0f : FAlignment == taCenter ? 0.5f : 1.0f);
  gtk_entry_set_has_frame(E, FBorderStyle != bsNone);
  const Integer Px = Font().Height() < 0 ? -Font().Height() : Font().Height();
  PangoFontDescription* F = pango_font_description_new();
  pango_font_description_set_family(F, StringToUTF8(Font().Name()).c_str());
  pango_font_description_set_absolute_size(F, Px * PANGO_SCALE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_override_font(FWidget->Widget, F);
  G_GNUC_END_IGNORE_DEPRECATIONS
  pango_font_description_free(F);
}

// ---- TScrollBar ------------------------------------------------------------------

namespace {
gboolean OnOwnBarChange(GtkRange*, GtkScrollType T, gdouble Value, gpointer Data) {
  auto* B = static_cast<TScrollBar*>(Data);
  Word Code;
  switch (T) {
    case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_UP: case GTK_SCROLL_STEP_LEFT: Code = SB_LINEUP; break;
    case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_DOWN: case GTK_SCROLL_STEP_RIGHT: Code = SB_LINEDOWN; break;
    case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_UP: case GTK_SCROLL_PAGE_LEFT: Code = SB_PAGEUP; break;
    case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_DOWN: case GTK_SCROLL_PAGE_RIGHT: Code = SB_PAGEDOWN; break;
    case GTK_SCROLL_START: Code = SB_TOP; break;
    case GTK_SCROLL_END: Code = SB_BOTTOM; break;
    default: Code = SB_THUMBTRACK; break;
  }
  const Integer Pos = Integer(Value + 0.5);
  GuardedCall(B, [&] {
    B->Perform(B->Kind() == sbVertical ? WM_VSCROLL : WM_HSCROLL, MakeWParam(Code, Word(SmallInt(Pos))), 0);
  });
  return TRUE;
}
}  // namespace

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, ScrollBarSize());
  SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind V) {
  if (V == FKind) return;
  FKind = V;
  SetBounds(Left(), Top(), Height(), Width());
  if (FWidget) {
    DestroyWidget();
    CreateWidget();
  }
}

Integer TScrollBar::MaxPosition() const { return FPageSize > 0 ? std::max(FMin, FMax - FPageSize + 1) : FMax; }

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
  if (AMax < AMin || AMax < FPageSize) throw EInvalidScrollBar(u"Scrollbar property out of range");
  FMin = AMin;
  FMax = AMax;
  APosition = std::clamp(APosition, FMin, MaxPosition());
  const bool Moved = APosition != FPosition;
  FPosition = APosition;
  SyncWidget();
  if (Moved) Change();
}

void TScrollBar::SetPageSize(Integer V) {
  if (V == FPageSize) return;
  if (V < 0 || V > FMax - FMin + 1) throw EInvalidScrollBar(u"Scrollbar property out of range");
  FPageSize = V;
  SetParams(FPosition, FMin, FMax);
  SyncWidget();
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, Integer& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::WndProc(TMessage& M) {
  const bool Mine = (M.Msg == WM_VSCROLL && FKind == sbVertical) || (M.Msg == WM_HSCROLL && FKind == sbHorizontal);
  if (!Mine) {
    TWinControl::WndProc(M);
    return;
  }
  const Word Code = LoWord(M.WParam);
  Integer Pos = FPosition;
  switch (Code) {
    case SB_LINEUP: Pos -= FSmallChange; break;
    case SB_LINEDOWN: Pos += FSmallChange; break;
    case SB_PAGEUP: Pos -= FLargeChange; break;
    case SB_PAGEDOWN: Pos += FLargeChange; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: Pos = SmallInt(HiWord(M.WParam)); break;
    case SB_TOP: Pos = FMin; break;
    case SB_BOTTOM: Pos = FMax; break;
    case SB_ENDSCROLL: break;
    default: return;
  }
  Pos = std::clamp(Pos, FMin, MaxPosition());
  Scroll(TScrollCode(Code), Pos);
  SetPosition(Pos);
}

void TScrollBar::CreateWidget() {
  if (FWidget || !Parent() || !Parent()->Widget()) return;
  HandleNeeded();
  FWidget = new TWidget;
  GtkWidget* B = gtk_scrollbar_new(FKind == sbVertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
  g_signal_connect(B, "change-value", G_CALLBACK(OnOwnBarChange), this);
  AttachWidget(this, B, false);
  SyncWidget();
}

void TScrollBar::SyncWidget() {
  if (!FWidget || !FWidget->Widget) return;
  GtkAdjustment* A = gtk_range_get_adjustment(GTK_RANGE(FWidget->Widget));
  gtk_adjustment_configure(A, FPosition, FMin, double(FMax) + (FPageSize > 0 ? 1 : 0), FSmallChange, FLargeChange, FPageSize);
}
