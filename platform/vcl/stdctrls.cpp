/*
 * Four of these controls keep their state in fields and mirror it to a GTK widget; the list box
 * paints its own rows. CreateWidget needs a parent with a widget, then builds, connects, attaches
 * and calls SyncWidget, which pushes the fields out. Setters also work earlier, as SyncWidget then
 * returns at once. User input comes back through the signal callbacks into TextEdited, Select or a
 * scroll message. In the edit, combo and memo, FSyncing marks writes made by the control itself,
 * so their signals are not taken for input.
 */
#include "vcl/stdctrls.h"

#include <algorithm>

#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TEdit)
VM_IMPLEMENT_CLASS(EInvalidScrollBar)
VM_IMPLEMENT_CLASS(TScrollBar)
VM_IMPLEMENT_CLASS(TComboBox)
VM_IMPLEMENT_CLASS(TListBox)
VM_IMPLEMENT_CLASS(TMemo)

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

// Stores the text before the sync, so that the entry is filled from the new value. Change then
// runs once, since the entry's own signal is ignored during the sync. Setting the same text again
// does nothing.
void TEdit::SetText(const String& V) {
  if (V == Text()) return;
  TWinControl::SetText(V);
  SyncWidget();
  Change();
}

// Does not call SyncWidget, as the entry already shows V. Text equal to the stored one raises no
// second OnChange.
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
  // SyncWidget returns at once while FWidget->Widget is null, so it must follow the attach; it
  // carries over what was set before the widget existed.
  SyncWidget();
}

void TEdit::SyncWidget() {
  if (!FWidget || !FWidget->Widget) return;
  GtkEntry* E = GTK_ENTRY(FWidget->Widget);
  // The entry signals "changed" from within gtk_entry_set_text, so the flag must be up before the
  // write and down right after it, or later typing would be ignored.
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
  // The sign of the font height is dropped: -13 and 13 both give 13 pixels, passed to Pango as 13
  // * PANGO_SCALE units.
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
// Turns a user's move of the GTK bar into the scroll message that WndProc handles, so that both
// sources share one path. The code goes in the low word and the position in the high word.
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
  // TRUE stops GTK from moving the bar itself; it moves when SetPosition runs SyncWidget, so an
  // OnScroll handler can change or hold the position.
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
  // Width and height trade places: 121 by 17 becomes 17 by 121. The orientation is fixed when
  // CreateWidget makes the bar, hence the rebuild of an existing widget.
  SetBounds(Left(), Top(), Height(), Width());
  if (FWidget) {
    DestroyWidget();
    CreateWidget();
  }
}

// The last position still leaves a full page up to FMax: for 0 to 100 with a page of 10 that is
// 91. The lower bound FMin keeps the range valid for std::clamp when the page is larger than the
// range.
Integer TScrollBar::MaxPosition() const { return FPageSize > 0 ? std::max(FMin, FMax - FPageSize + 1) : FMax; }

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
  // Checked before the fields are written, so a rejected range leaves the bar as it was.
  if (AMax < AMin || AMax < FPageSize) throw EInvalidScrollBar(u"Scrollbar property out of range");
  FMin = AMin;
  FMax = AMax;
  APosition = std::clamp(APosition, FMin, MaxPosition());
  // A change of range can move the position too: without a page, lowering FMax from 100 to 30
  // pulls 50 back to 30, and OnChange fires. The sync runs even without a move, because the range
  // may differ.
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
  // The cast needs TScrollCode to keep the order of the SB_ codes. During the event Position is
  // still the old one; the handler may change Pos, and SetPosition clamps it again.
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
  // With a page, the upper end is one past FMax, so GTK's own limit of upper less page agrees with
  // MaxPosition: 101 - 10 = 91. Without a page the upper end is FMax itself.
  gtk_adjustment_configure(A, FPosition, FMin, double(FMax) + (FPageSize > 0 ? 1 : 0), FSmallChange, FLargeChange, FPageSize);
}

// ---- shared by the list controls ---------------------------------------------------

namespace {
// The pixel height of a control's font.
Integer ListFontPx(TControl* C) {
  const Integer H = C->Font().Height();
  return H < 0 ? -H : H;
}

void ApplyListFont(TControl* C, GtkWidget* W) {
  PangoFontDescription* F = pango_font_description_new();
  pango_font_description_set_family(F, StringToUTF8(C->Font().Name()).c_str());
  pango_font_description_set_absolute_size(F, std::max(ListFontPx(C), 1) * PANGO_SCALE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_override_font(W, F);
  G_GNUC_END_IGNORE_DEPRECATIONS
  pango_font_description_free(F);
}
}  // namespace

// ---- TComboBox ------------------------------------------------------------------

namespace {
void OnComboChanged(GtkComboBox* B, gpointer Data) {
  auto* C = static_cast<TComboBox*>(Data);
  const Integer I = gtk_combo_box_get_active(B);
  GuardedCall(C, [&] { C->Select(I); });
}
}  // namespace

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 145, ListFontPx(this) + 8);
  SetTabStop(true);
  FItems.OnChange = [this](TObject*) { ItemsChanged(); };
}

void TComboBox::SetItemIndex(Integer V) {
  if (V < 0 || V >= FItems.Count()) V = -1;
  FItemIndex = V;
  TWinControl::SetText(V < 0 ? String() : FItems[V]);
  SyncWidget();
}

// An index equal to FItemIndex is dropped, so picking the same item twice raises OnChange once.
// The index is stored before Change runs, so a handler sees the new item and text.
void TComboBox::Select(Integer Index) {
  if (FSyncing) return;
  if (Index < 0 || Index >= FItems.Count()) Index = -1;
  if (Index == FItemIndex) return;
  SetItemIndex(Index);
  Change();
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TComboBox::ItemsChanged() {
  // The choice is a position: if 5 items with item 4 chosen shrink to 3, it is cleared; otherwise
  // Text is taken afresh from the item now at that position. OnChange is not raised.
  if (FItemIndex >= FItems.Count()) FItemIndex = -1;
  TWinControl::SetText(FItemIndex < 0 ? String() : FItems[FItemIndex]);
  SyncWidget();
}

void TComboBox::SetBevelKind(TBevelKind V) {
  FBevelKind = V;
  SyncWidget();
}

void TComboBox::SetEnabled(bool V) {
  TWinControl::SetEnabled(V);
  if (FWidget) PlaceWidget(this);
}

void TComboBox::FontChanged() {
  TWinControl::FontChanged();
  // The box fits its font, as the platform's own does.
  SetHeight(ListFontPx(this) + 8);
  SyncWidget();
}

void TComboBox::CreateWidget() {
  if (FWidget || !Parent() || !Parent()->Widget()) return;
  HandleNeeded();
  FWidget = new TWidget;
  GtkWidget* B = gtk_combo_box_text_new();
  g_signal_connect(B, "changed", G_CALLBACK(OnComboChanged), this);
  AttachWidget(this, B, false);
  SyncWidget();
}

void TComboBox::SyncWidget() {
  if (!FWidget || !FWidget->Widget) return;
  GtkComboBoxText* B = GTK_COMBO_BOX_TEXT(FWidget->Widget);
  // Emptying the box and setting the active row both signal "changed"; without the flag the first
  // would reach Select with -1 and clear the choice in the middle of the rebuild.
  FSyncing = true;
  gtk_combo_box_text_remove_all(B);
  for (Integer I = 0; I < FItems.Count(); ++I) gtk_combo_box_text_append_text(B, StringToUTF8(FItems[I]).c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(B), FItemIndex);
  FSyncing = false;
  ApplyListFont(this, FWidget->Widget);
}

// ---- TListBox -------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TCustomControl(AOwner) {
  // OnClick tells a change of selection (made on the press), not a release.
  FControlStyle.Exclude(csClickEvents);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  FItems.OnChange = [this](TObject*) { ItemsChanged(); };
}

void TListBox::ItemsChanged() {
  const size_t N = size_t(FItems.Count());
  // Which rows changed is not told: every row is measured again.
  FHeights.assign(N, -1);
  // New rows start unselected and flags past the end are dropped, so FSel and FHeights hold one
  // entry per item; code that indexes FSel by an item index relies on this.
  FSel.resize(N, 0);
  if (FItemIndex >= Integer(N)) FItemIndex = -1;
  if (FAnchor >= Integer(N)) FAnchor = -1;
  if (FTopIndex >= Integer(N)) FTopIndex = std::max(Integer(N) - 1, 0);
  Invalidate();
}

void TListBox::SetStyle(TListBoxStyle V) {
  FStyle = V;
  FHeights.assign(FHeights.size(), -1);
  Invalidate();
}

void TListBox::SetItemHeight(Integer V) {
  if (V <= 0 || V == FItemHeight) return;
  FItemHeight = V;
  if (FStyle != lbOwnerDrawVariable) FHeights.assign(FHeights.size(), -1);
  Invalidate();
}

void TListBox::SetMultiSelect(bool V) {
  FMultiSelect = V;
  if (!V) {
    std::fill(FSel.begin(), FSel.end(), 0);
    if (FItemIndex >= 0) FSel[size_t(FItemIndex)] = 1;
  }
  Invalidate();
}

void TListBox::SetItemIndex(Integer V) {
  if (V < 0 || V >= FItems.Count()) V = -1;
  if (!FMultiSelect) std::fill(FSel.begin(), FSel.end(), 0);
  FItemIndex = V;
  FAnchor = V;
  if (V >= 0) FSel[size_t(V)] = 1;
  Invalidate();
}

bool TListBox::Selected(Integer Index) const {
  return Index >= 0 && size_t(Index) < FSel.size() && FSel[size_t(Index)] != 0;
}

void TListBox::SetSelected(Integer Index, bool V) {
  if (Index < 0 || size_t(Index) >= FSel.size()) return;
  if (!FMultiSelect) {
    std::fill(FSel.begin(), FSel.end(), 0);
    FItemIndex = V ? Index : -1;
  }
  FSel[size_t(Index)] = V ? 1 : 0;
  Invalidate();
}

Integer TListBox::SelCount() const {
  Integer N = 0;
  for (uint8_t B : FSel) N += B != 0;
  return N;
}

void TListBox::SetTopIndex(Integer V) {
  V = std::clamp(V, 0, std::max(FItems.Count() - 1, 0));
  if (V == FTopIndex) return;
  FTopIndex = V;
  Invalidate();
}

void TListBox::SetBorderStyle(TBorderStyle V) {
  FBorderStyle = V == bsNone ? bsNone : bsSingle;
  Invalidate();
}

void TListBox::CreateWnd() {
  TCustomControl::CreateWnd();
  // A new window measures its rows again.
  FHeights.assign(FHeights.size(), -1);
}

// Measures a row on first use and caches the result in FHeights. MeasureItem may change the items,
// so the index is checked again after the call and H is not used past it, as the vector may have
// moved.
Integer TListBox::RowHeight(Integer Index) {
  if (Index < 0 || size_t(Index) >= FHeights.size()) return FItemHeight;
  Integer& H = FHeights[size_t(Index)];
  if (H < 0) {
    Integer M = FItemHeight;
    // Set first: a measure that asks for row heights finds this one.
    H = M;
    if (FStyle == lbOwnerDrawVariable) MeasureItem(Index, M);
    if (size_t(Index) < FHeights.size()) FHeights[size_t(Index)] = std::clamp(M, 1, 32767);
  }
  return Index < 0 || size_t(Index) >= FHeights.size() ? FItemHeight : FHeights[size_t(Index)];
}

Integer TListBox::ItemWidth() const { return std::max(Width() - (FBorderStyle == bsNone ? 0 : 2), 0); }

// Adds up row heights from the top row, forwards or backwards. With a border, rows of 16 and top
// index 2, row 4 starts at 1 + 32 = 33 and row 0 at 1 - 32 = -31.
TRect TListBox::ItemRect(Integer Index) {
  const Integer B = FBorderStyle == bsNone ? 0 : 1;
  Integer Y = B;
  if (Index >= FTopIndex)
    for (Integer I = FTopIndex; I < Index; ++I) Y += RowHeight(I);
  else
    for (Integer I = Index; I < FTopIndex; ++I) Y -= RowHeight(I);
  return {B, Y, Width() - B, Y + RowHeight(Index)};
}

Integer TListBox::ItemsBottom() {
  if (FItems.Count() == 0) return 0;
  const Integer B = FBorderStyle == bsNone ? 0 : 1;
  Integer Y = B;
  // Only the rows that show count: the rest lie below the client area.
  for (Integer I = FTopIndex; I < FItems.Count() && Y < Height(); ++I) Y += RowHeight(I);
  return Y;
}

// Walks down from the top row until the point lies above a row's bottom edge; X is not looked at.
// With a border, rows of 16 and top index 3, Y = 20 is past 17 but above 33, so row 4 is hit.
Integer TListBox::ItemAtPos(TPoint P) {
  Integer Y = FBorderStyle == bsNone ? 0 : 1;
  if (P.Y < Y) return -1;
  for (Integer I = FTopIndex; I < FItems.Count() && Y < Height(); ++I) {
    Y += RowHeight(I);
    if (P.Y < Y) return I;
  }
  return -1;
}

void TListBox::MeasureItem(Integer /*Index*/, Integer& Height) { Height = FItemHeight; }

void TListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas& C = Canvas();
  C.Font().Assign(Font());
  C.SetBrushStyle(bsSolid);
  if (State.Contains(odSelected)) {
    C.SetBrushColor(clHighlight);
    C.Font().SetColor(clHighlightText);
  } else {
    C.SetBrushColor(Color());
  }
  C.FillRect(Rect);
  C.SetBrushStyle(bsClear);
  C.TextOut(Rect.Left + 2, Rect.Top, FItems[Index]);
}

void TListBox::WMEraseBkgnd(TMessage& Message) {
  auto* C = reinterpret_cast<TCanvas*>(Message.WParam);
  if (C) {
    C->SetBrushStyle(bsSolid);
    C->SetBrushColor(Color());
    C->FillRect(ClientRect());
  }
  Message.Result = 1;
}

void TListBox::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    WMEraseBkgnd(Message);
    return;
  }
  TCustomControl::WndProc(Message);
}

void TListBox::Paint() {
  TCanvas& C = Canvas();
  for (Integer I = FTopIndex; I < FItems.Count(); ++I) {
    const TRect R = ItemRect(I);
    if (R.Top >= Height()) break;
    TOwnerDrawState S;
    if (Selected(I)) S.Include(odSelected);
    if (I == FItemIndex && Focused()) S.Include(odFocused);
    DrawItem(I, R, S);
  }
  // The frame comes last so that a row cut off at the bottom cannot paint over it. It sets its own
  // pen and brush because DrawItem leaves the canvas changed.
  if (FBorderStyle != bsNone) {
    C.SetPenColor(clGray);
    C.SetPenWidth(1);
    C.SetBrushStyle(bsClear);
    C.FrameRect(ClientRect());
  }
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (CanFocus() && !Focused()) SetFocus();
  const Integer I = ItemAtPos({X, Y});
  if (I < 0) return;
  if (FMultiSelect && Shift.Contains(ssShift) && FAnchor >= 0) {
    // The anchor stays put, so repeated shift clicks extend from the same row: with anchor 2, a
    // click on 5 selects 2 to 5, and then one on 1 selects 1 and 2.
    std::fill(FSel.begin(), FSel.end(), 0);
    for (Integer K = std::min(FAnchor, I); K <= std::max(FAnchor, I); ++K) FSel[size_t(K)] = 1;
    FItemIndex = I;
  } else if (FMultiSelect && Shift.Contains(ssCtrl)) {
    FSel[size_t(I)] ^= 1;
    FItemIndex = FAnchor = I;
  } else {
    std::fill(FSel.begin(), FSel.end(), 0);
    FSel[size_t(I)] = 1;
    FItemIndex = FAnchor = I;
  }
  Invalidate();
  Click();
}

void TListBox::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const Integer N = FItems.Count();
  if (N == 0) return;
  Integer I = FItemIndex;
  // Without a focused row both arrows start at row 0: up gives max(-2, 0) and down gives min(0, N
  // - 1).
  if (Key == VK_UP) I = std::max(I - 1, 0);
  else if (Key == VK_DOWN) I = std::min(I + 1, N - 1);
  else if (Key == VK_HOME) I = 0;
  else if (Key == VK_END) I = N - 1;
  else return;
  Key = 0;
  SetItemIndex(I);
  // Scrolls just far enough to show the row. Moving down stops at the latest when the row is the
  // top one, so a row taller than the list cannot loop for ever.
  if (I < FTopIndex) SetTopIndex(I);
  while (FTopIndex < I && ItemRect(I).Bottom > Height()) SetTopIndex(FTopIndex + 1);
  Click();
}

bool TListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  SetTopIndex(FTopIndex + (WheelDelta > 0 ? -3 : 3));
  return true;
}

// ---- TMemo ----------------------------------------------------------------------

namespace {
void OnMemoBufferChanged(GtkTextBuffer* B, gpointer Data) {
  auto* M = static_cast<TMemo*>(Data);
  GtkTextIter S, E;
  gtk_text_buffer_get_bounds(B, &S, &E);
  gchar* T = gtk_text_buffer_get_text(B, &S, &E, FALSE);
  const String V = UTF8ToString(T);
  g_free(T);
  GuardedCall(M, [&] { M->TextEdited(V); });
}

// The view is the direct child because a text view can scroll by itself, so gtk_container_add puts
// no viewport in between.
GtkTextView* MemoView(TWidget* W) { return GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(W->Widget))); }
}  // namespace

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  FLines.OnChange = [this](TObject*) { LinesChanged(); };
}

void TMemo::SetText(const String& V) {
  if (V == Text()) return;
  // This raises LinesChanged, which stores the text without a last break, updates the view and
  // calls Change. The text is therefore set again below, and Change is not called here, or
  // OnChange would fire twice.
  FLines.SetText(StringView(V));
  // The lines drop a last line break; the text keeps what was set.
  TWinControl::SetText(V);
  SyncWidget();
}

void TMemo::LinesChanged() {
  // The text of the lines, without the break after the last one.
  String T = FLines.Text();
  const String& LB = FLines.LineBreak();
  // Lines a and b come as a, break, b, break; the last break is cut, so the text reads a, break,
  // b.
  if (T.size() >= LB.size() && T.compare(T.size() - LB.size(), LB.size(), LB) == 0) T.resize(T.size() - LB.size());
  // While TextEdited runs, Text already holds the typed text and the view shows it, so neither is
  // written back. Change still runs and is what reports the typing.
  if (!FSyncing) {
    TWinControl::SetText(T);
    SyncWidget();
  }
  Change();
}

void TMemo::TextEdited(const String& V) {
  if (FSyncing || V == Text()) return;
  // Without the flag, LinesChanged would cut a line break just typed at the end and write the
  // shorter text back into the view.
  FSyncing = true;
  TWinControl::SetText(V);
  FLines.SetText(StringView(V));
  FSyncing = false;
}

void TMemo::Change() {
  if (OnChange) OnChange(this);
}

void TMemo::SetScrollBars(TScrollStyle V) {
  FScrollBars = V;
  SyncWidget();
}

void TMemo::SetBorderStyle(TBorderStyle V) {
  FBorderStyle = V == bsNone ? bsNone : bsSingle;
  SyncWidget();
}

void TMemo::SetReadOnly(bool V) {
  FReadOnly = V;
  SyncWidget();
}

void TMemo::SetEnabled(bool V) {
  TWinControl::SetEnabled(V);
  if (FWidget) PlaceWidget(this);
}

void TMemo::FontChanged() {
  TWinControl::FontChanged();
  SyncWidget();
}

void TMemo::CreateWidget() {
  if (FWidget || !Parent() || !Parent()->Widget()) return;
  HandleNeeded();
  FWidget = new TWidget;
  GtkWidget* S = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* V = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(V), GTK_WRAP_WORD_CHAR);
  gtk_container_add(GTK_CONTAINER(S), V);
  gtk_widget_show(V);
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(V)), "changed", G_CALLBACK(OnMemoBufferChanged), this);
  AttachWidget(this, S, false);
  SyncWidget();
}

void TMemo::SyncWidget() {
  if (!FWidget || !FWidget->Widget) return;
  GtkTextView* V = MemoView(FWidget);
  GtkTextBuffer* B = gtk_text_view_get_buffer(V);
  GtkTextIter S, E;
  gtk_text_buffer_get_bounds(B, &S, &E);
  gchar* Have = gtk_text_buffer_get_text(B, &S, &E, FALSE);
  const std::string T = StringToUTF8(Text());
  // Replacing the text would move the cursor, so equal text is left alone; a sync after a font or
  // border change thus keeps the user's place.
  const bool Differs = T != Have;
  g_free(Have);
  if (Differs) {
    FSyncing = true;
    gtk_text_buffer_set_text(B, T.c_str(), -1);
    FSyncing = false;
  }
  gtk_text_view_set_editable(V, !FReadOnly);
  GtkScrolledWindow* SW = GTK_SCROLLED_WINDOW(FWidget->Widget);
  const bool H = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
  const bool Vt = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
  // Horizontally the bar is shown always or not at all. Vertically, without a requested bar, one
  // appears when the text is too long, so the lines below can still be reached.
  gtk_scrolled_window_set_policy(SW, H ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER, Vt ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(SW, FBorderStyle == bsNone ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
  ApplyListFont(this, GTK_WIDGET(V));
}
