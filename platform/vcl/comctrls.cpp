/*
 * An entry field for one value that counts days, with the time as the fraction. Typed text and
 * days picked in the calendar pass through UserEntered and UserPickedDate, which check them, store
 * them through SetDateTime and raise the change when the value differs. SetDateTime formats the
 * value anew and copies the text into the GTK entry, if there is one yet.
 */
#include "vcl/comctrls.h"

#include <cmath>

#include "rtl/datetime.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TDateTimePicker)

namespace {
void OnPickerActivate(GtkEntry* E, gpointer Data) {
  auto* P = static_cast<TDateTimePicker*>(Data);
  const String T = UTF8ToString(gtk_entry_get_text(E));
  GuardedCall(P, [&] { P->UserEntered(T); });
}

void OnDaySelected(GtkCalendar* Cal, gpointer Data) {
  auto* P = static_cast<TDateTimePicker*>(Data);
  guint Y, M, D;
  gtk_calendar_get_date(Cal, &Y, &M, &D);
  TDateTime Day;
  // GTK counts months from 0, so March arrives as 2; OnIconPress subtracts the same 1.
  if (!TryEncodeDate(Word(Y), Word(M + 1), Word(D), Day)) return;
  GuardedCall(P, [&] { P->UserPickedDate(Day); });
  if (GtkWidget* Pop = gtk_widget_get_ancestor(GTK_WIDGET(Cal), GTK_TYPE_POPOVER)) gtk_widget_hide(Pop);
}

// The calendar below the field, set to the shown date.
void OnIconPress(GtkEntry* E, GtkEntryIconPosition, GdkEvent*, gpointer Data) {
  auto* P = static_cast<TDateTimePicker*>(Data);
  GtkWidget* Pop = gtk_popover_new(GTK_WIDGET(E));
  GtkWidget* Cal = gtk_calendar_new();
  Word Y, M, D;
  DecodeDate(P->Date(), Y, M, D);
  gtk_calendar_select_month(GTK_CALENDAR(Cal), guint(M - 1), guint(Y));
  gtk_calendar_select_day(GTK_CALENDAR(Cal), D);
  // Connected after the date is set, and for double clicks: browsing months or clicking a day once
  // leaves the value alone.
  g_signal_connect(Cal, "day-selected-double-click", G_CALLBACK(OnDaySelected), P);
  gtk_container_add(GTK_CONTAINER(Pop), Cal);
  g_signal_connect(Pop, "closed", G_CALLBACK(+[](GtkPopover* W, gpointer) { gtk_widget_destroy(GTK_WIDGET(W)); }),
                   nullptr);
  gtk_widget_show_all(Pop);
}
}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 186, 21);
  SetTabStop(true);
  FDateTime = Now();
  SetText(DisplayText());
}

void TDateTimePicker::SetKind(TDateTimeKind V) {
  FKind = V;
  SetText(DisplayText());
  // The calendar icon is added when the widget is made, so a new kind needs a new widget.
  if (FWidget) {
    DestroyWidget();
    CreateWidget();
  }
}

TDateTime TDateTimePicker::Date() const { return std::floor(FDateTime); }
TDateTime TDateTimePicker::Time() const { return FDateTime - std::floor(FDateTime); }

void TDateTimePicker::SetDateTime(TDateTime V) {
  FDateTime = V;
  SetText(DisplayText());
  SyncWidget();
}

// With 45000.75 stored, a new date of 45010.3 gives 45010.75: its own fraction is dropped.
void TDateTimePicker::SetDate(TDateTime V) { SetDateTime(std::floor(V) + Time()); }
void TDateTimePicker::SetTime(TDateTime V) { SetDateTime(Date() + (V - std::floor(V))); }

String TDateTimePicker::DisplayText() const { return FKind == dtkDate ? DateToStr(FDateTime) : TimeToStr(FDateTime); }

// Compares whole days, so a maximum with a time of day still admits that entire day.
bool TDateTimePicker::InBounds(TDateTime D) const {
  D = std::floor(D);
  return (FMinDate == 0 || D >= std::floor(FMinDate)) && (FMaxDate == 0 || D <= std::floor(FMaxDate));
}

// The bounds apply to the date kind alone. Accepted text is reformatted even when the value stays
// the same.
bool TDateTimePicker::UserEntered(const String& AText) {
  TDateTime V;
  bool Ok = FKind == dtkDate ? TryStrToDate(AText, V) && InBounds(V) : TryStrToTime(AText, V);
  if (Ok) {
    const TDateTime Old = FDateTime;
    if (FKind == dtkDate)
      SetDate(V);
    else
      SetTime(V);
    if (FDateTime != Old) Change();
  } else {
    SyncWidget();
  }
  return Ok;
}

bool TDateTimePicker::UserPickedDate(TDateTime ADate) {
  if (FKind != dtkDate || !InBounds(ADate)) return false;
  const TDateTime Old = FDateTime;
  SetDate(ADate);
  if (FDateTime != Old) Change();
  return true;
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

void TDateTimePicker::DoExit() {
  // Leaving the field takes what was typed.
  if (FWidget && FWidget->Widget) {
    const String T = UTF8ToString(gtk_entry_get_text(GTK_ENTRY(FWidget->Widget)));
    // The shown text may hold less than the value, such as no fractions of a second, so parsing it
    // unchanged could pass for a change.
    if (T != DisplayText()) UserEntered(T);
  }
  // Comes last, so an OnExit handler sees the value just taken.
  TWinControl::DoExit();
}

void TDateTimePicker::CreateWidget() {
  // Waits for the parent's widget; TWinControl::CreateWidget calls the children again once it
  // exists.
  if (FWidget || !Parent() || !Parent()->Widget()) return;
  HandleNeeded();
  FWidget = new TWidget;
  GtkWidget* E = gtk_entry_new();
  // Lowers the entry's natural width, so narrow bounds can hold.
  gtk_entry_set_width_chars(GTK_ENTRY(E), 1);
  if (FKind == dtkDate) {
    gtk_entry_set_icon_from_icon_name(GTK_ENTRY(E), GTK_ENTRY_ICON_SECONDARY, "x-office-calendar");
    g_signal_connect(E, "icon-press", G_CALLBACK(OnIconPress), this);
  }
  g_signal_connect(E, "activate", G_CALLBACK(OnPickerActivate), this);
  AttachWidget(this, E, false);
  SyncWidget();
}

void TDateTimePicker::SyncWidget() {
  if (!FWidget || !FWidget->Widget) return;
  const std::string T = StringToUTF8(DisplayText());
  // Setting equal text would still reset the cursor and selection.
  if (T != gtk_entry_get_text(GTK_ENTRY(FWidget->Widget))) gtk_entry_set_text(GTK_ENTRY(FWidget->Widget), T.c_str());
}
