/*
 * Runs message, file and find/replace dialogs along two routes: an installed hook answers a
 * request record, or, without one, GTK widgets are built on the display. Message and file dialogs
 * block until answered; in the GTK route the find dialog stays open beside the program and reports
 * each button through a response handler. Both routes of the find dialog end in ButtonPressed,
 * which stores the texts and options before raising the event, so handlers read current values
 * from the dialog. With neither hook nor display, messages go to stderr and the other dialogs
 * return false.
 */
#include "vcl/dialogs.h"

#include <cstdio>

#include "rtl/fileutils.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TOpenDialog)
VM_IMPLEMENT_CLASS(TSaveDialog)
VM_IMPLEMENT_CLASS(TFindDialog)
VM_IMPLEMENT_CLASS(TReplaceDialog)

namespace {
// The one hook shared by all dialogs here. As a function-local static it is built on first use, so
// it can be set even during static initialisation. While it is empty, the GTK route is taken.
TDialogHook& Hook() {
  static TDialogHook H;
  return H;
}

// Folds only A to Z, by adding 32 ('T' 84 becomes 't' 116). Other letters, accented ones included,
// must match exactly.
Char Fold(Char C) { return (C >= u'A' && C <= u'Z') ? Char(C + 32) : C; }

// Iterative "*" matching: linear in practice, no recursion on long names.
bool Match(StringView S, StringView M) {
  // StarM is the mask position of the last "*", StarS the name position from which the text after
  // that star is being tried. On a mismatch the star swallows one more character. "aab" against
  // "*ab": "a" matches, then "a" fails against "b", so StarS moves to 1 and "ab" matches to the
  // end.
  size_t s = 0, m = 0, StarM = StringView::npos, StarS = 0;
  while (s < S.size()) {
    if (m < M.size() && (M[m] == u'?' || Fold(M[m]) == Fold(S[s]))) {
      ++s;
      ++m;
    } else if (m < M.size() && M[m] == u'*') {
      StarM = m++;
      StarS = s;
    } else if (StarM != StringView::npos) {
      m = StarM + 1;
      s = ++StarS;
    } else {
      return false;
    }
  }
  while (m < M.size() && M[m] == u'*') ++m;
  return m == M.size();
}

// Null until the main form has a GTK window; the dialogs are then created without a parent.
GtkWindow* ParentWindow() {
  TCustomForm* F = Application()->MainForm();
  return F && F->Widget() && F->Widget()->Window ? GTK_WINDOW(F->Widget()->Window) : nullptr;
}
}  // namespace

void SetDialogHook(TDialogHook H) { Hook() = std::move(H); }
const TDialogHook& DialogHook() { return Hook(); }

bool MatchesMask(StringView FileName, StringView Mask) {
  // "*.*" matches names without a dot as well, as the platform's dialogs do.
  if (Mask == u"*.*" || Mask == u"*") return true;
  return Match(FileName, Mask);
}

// Semicolon-separated masks, with blanks around each trimmed: "*.bmp; *.ttf" is tried as "*.bmp",
// then "*.ttf". Empty entries are skipped, so an empty list matches nothing.
bool MatchesMaskList(StringView FileName, StringView Masks) {
  size_t Start = 0;
  while (Start <= Masks.size()) {
    size_t End = Masks.find(u';', Start);
    if (End == StringView::npos) End = Masks.size();
    StringView M = Masks.substr(Start, End - Start);
    while (!M.empty() && M.front() == u' ') M.remove_prefix(1);
    while (!M.empty() && M.back() == u' ') M.remove_suffix(1);
    if (!M.empty() && MatchesMask(FileName, M)) return true;
    Start = End + 1;
  }
  return false;
}

// Splits at "|" and pairs the parts as name and masks: "Text|*.txt|All|*.*" gives two entries. A
// last name without masks is dropped, so "Text|*.txt|All" gives one.
std::vector<TFilterEntry> ParseFilter(StringView Filter) {
  std::vector<TFilterEntry> R;
  std::vector<String> Parts;
  size_t Start = 0;
  while (Start <= Filter.size() && !Filter.empty()) {
    size_t End = Filter.find(u'|', Start);
    if (End == StringView::npos) End = Filter.size();
    Parts.emplace_back(Filter.substr(Start, End - Start));
    Start = End + 1;
  }
  for (size_t I = 0; I + 1 < Parts.size(); I += 2) R.push_back({Parts[I], Parts[I + 1]});
  return R;
}

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer) {
  if (Hook()) {
    TDialogRequest Q;
    Q.Kind = dkMessage;
    Q.Text = Msg;
    Q.MsgType = DlgType;
    Q.Buttons = Buttons;
    // The hook's result is returned as it is, without a check that it belongs to one of the
    // offered buttons.
    return Hook()(Q);
  }
  const bool OnlyOk = Buttons == TMsgDlgButtons{mbOK};
  if (!EnsureDisplay()) {
    std::fprintf(stderr, "%s\n", StringToUTF8(Msg).c_str());
    // Nobody can answer here, so a plain notice counts as accepted and a question as cancelled.
    return OnlyOk ? mrOk : mrCancel;
  }
  const GtkMessageType T = DlgType == mtWarning ? GTK_MESSAGE_WARNING
                           : DlgType == mtError ? GTK_MESSAGE_ERROR
                           : DlgType == mtConfirmation ? GTK_MESSAGE_QUESTION
                                                       : GTK_MESSAGE_INFO;
  // The text goes through "%s" so that percent signs in the message are not read as format codes.
  GtkWidget* D = gtk_message_dialog_new(ParentWindow(), GTK_DIALOG_MODAL, T, GTK_BUTTONS_NONE, "%s", StringToUTF8(Msg).c_str());
  struct B {
    TMsgDlgBtn Btn;
    const char* Label;
    TModalResult R;
  };
  // The buttons are added in this table's order, whatever the set holds. Each modal result doubles
  // as the GTK response id, which is why the run's result can be returned directly.
  static const B Table[] = {{mbYes, "_Yes", mrYes},       {mbNo, "_No", mrNo},         {mbOK, "_OK", mrOk},
                            {mbCancel, "_Cancel", mrCancel}, {mbAbort, "_Abort", mrAbort}, {mbRetry, "_Retry", mrRetry},
                            {mbIgnore, "_Ignore", mrIgnore}, {mbAll, "_All", mrAll},      {mbClose, "_Close", mrClose}};
  for (const B& X : Table)
    if (Buttons.Contains(X.Btn)) gtk_dialog_add_button(GTK_DIALOG(D), X.Label, X.R);
  const gint R = gtk_dialog_run(GTK_DIALOG(D));
  gtk_widget_destroy(D);
  if (R > 0) return R;
  return OnlyOk ? mrOk : Buttons.Contains(mbCancel) ? mrCancel : Buttons.Contains(mbNo) ? mrNo : mrCancel;
}

void ShowMessage(const String& Msg) { MessageDlg(Msg, mtCustom, {mbOK}); }

bool TOpenDialog::Execute() {
  TDialogRequest Q;
  Q.Kind = Kind();
  Q.Title = FTitle;
  Q.Filter = FFilter;
  Q.FilterIndex = FFilterIndex;
  Q.FileName = FFileName;
  Q.InitialDir = FInitialDir;
  if (Hook()) {
    // A refusal leaves the dialog's fields untouched. On acceptance the name and filter index are
    // taken from the request the hook was given, with no default extension added.
    if (Hook()(Q) != mrOk) return false;
    FFileName = Q.FileName;
    FFilterIndex = Q.FilterIndex;
    return true;
  }
  if (!EnsureDisplay()) return false;
  const bool Save = Kind() == dkSave;
  GtkWidget* D = gtk_file_chooser_dialog_new(
      FTitle.empty() ? (Save ? "Save As" : "Open") : StringToUTF8(FTitle).c_str(), ParentWindow(),
      Save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
      Save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* FC = GTK_FILE_CHOOSER(D);
  const auto Entries = ParseFilter(FFilter);
  // The filters hold bare pointers to these mask strings and are given no destroy function, so the
  // strings must outlive the dialog and are deleted only after it is destroyed.
  std::vector<String*> Keep;
  for (size_t I = 0; I < Entries.size(); ++I) {
    GtkFileFilter* F = gtk_file_filter_new();
    gtk_file_filter_set_name(F, StringToUTF8(Entries[I].Name).c_str());
    auto* Masks = new String(Entries[I].Masks);
    Keep.push_back(Masks);
    // A matcher of our own: extensions compare ignoring case ("FONT.TTF" is a "*.ttf").
    gtk_file_filter_add_custom(F, GTK_FILE_FILTER_DISPLAY_NAME,
                               [](const GtkFileFilterInfo* Info, gpointer Data) -> gboolean {
                                 if (!Info->display_name) return FALSE;
                                 return MatchesMaskList(UTF8ToString(Info->display_name), *static_cast<String*>(Data));
                               },
                               Masks, nullptr);
    gtk_file_chooser_add_filter(FC, F);
    // FFilterIndex counts from 1, the entries from 0. An index outside the list selects no filter
    // here.
    if (Integer(I) + 1 == FFilterIndex) gtk_file_chooser_set_filter(FC, F);
  }
  if (!FInitialDir.empty()) gtk_file_chooser_set_current_folder(FC, StringToUTF8(FInitialDir).c_str());
  if (!FFileName.empty()) {
    if (Save)
      gtk_file_chooser_set_current_name(FC, StringToUTF8(FFileName).c_str());
    else
      gtk_file_chooser_set_filename(FC, StringToUTF8(FFileName).c_str());
  }
  if (Save) gtk_file_chooser_set_do_overwrite_confirmation(FC, TRUE);
  const bool Ok = gtk_dialog_run(GTK_DIALOG(D)) == GTK_RESPONSE_ACCEPT;
  if (Ok) {
    if (gchar* N = gtk_file_chooser_get_filename(FC)) {
      FFileName = UTF8ToString(N);
      g_free(N);
    }
    if (GtkFileFilter* Cur = gtk_file_chooser_get_filter(FC)) {
      GSList* All = gtk_file_chooser_list_filters(FC);
      const gint Pos = g_slist_index(All, Cur);
      // Only the list itself is the caller's to free; the filters in it belong to the chooser.
      g_slist_free(All);
      if (Pos >= 0) FFilterIndex = Pos + 1;
    }
    // With the default extension "txt", "report" becomes "report.txt", while "report.md" stays as
    // it is.
    if (Save && !FDefaultExt.empty() && ExtractFileExt(FFileName).empty()) {
      FFileName += u".";
      FFileName += FDefaultExt;
    }
  }
  gtk_widget_destroy(D);
  for (String* S : Keep) delete S;
  return Ok;
}

// ---- Find and replace -------------------------------------------------------------

namespace {
// Positive, to stay apart from GTK's negative built-in response ids.
enum : gint { kFindNext = 1, kReplace = 2, kReplaceAll = 3 };

// The widgets of a shown find or replace dialog.
struct TFindWidgets {
  GtkWidget *Find = nullptr, *Replace = nullptr, *MatchCase = nullptr, *WholeWord = nullptr, *Down = nullptr;
};

void OnFindResponse(GtkDialog* D, gint R, gpointer Data) {
  auto* F = static_cast<TFindDialog*>(Data);
  auto* W = static_cast<TFindWidgets*>(g_object_get_data(G_OBJECT(D), "vm-find"));
  // Cancel and closing the window both arrive here, as any response other than the three action
  // buttons.
  if (R != kFindNext && R != kReplace && R != kReplaceAll) {
    GuardedCall(F, [&] { F->CloseDialog(); });
    return;
  }
  TFindOptions O = F->Options();
  // The action flags of the previous press are still in the stored options; left in, an earlier
  // Replace All would turn a Find Next into another replace.
  O.Exclude(frFindNext);
  O.Exclude(frReplace);
  O.Exclude(frReplaceAll);
  auto Flag = [&](GtkWidget* B, TFindOption Opt) {
    // A check box that was not created leaves its option as it was. The same holds for frDown in
    // the replace dialog, which has no direction buttons.
    if (!B) return;
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(B)))
      O.Include(Opt);
    else
      O.Exclude(Opt);
  };
  Flag(W->MatchCase, frMatchCase);
  Flag(W->WholeWord, frWholeWord);
  Flag(W->Down, frDown);
  if (R == kReplace) O.Include(frReplace);
  if (R == kReplaceAll) O.Include(frReplaceAll);
  // Both texts are copied out before the call, because a handler may close the dialog, which frees
  // W and the entries.
  const String FindText = UTF8ToString(gtk_entry_get_text(GTK_ENTRY(W->Find)));
  const String ReplaceText = W->Replace ? UTF8ToString(gtk_entry_get_text(GTK_ENTRY(W->Replace))) : String();
  GuardedCall(F, [&] { F->ButtonPressed(FindText, ReplaceText, O); });
}
}  // namespace

// Destroys an open window without raising OnClose.
TFindDialog::~TFindDialog() {
  if (FWindow) gtk_widget_destroy(static_cast<GtkWidget*>(FWindow));
}

bool TFindDialog::Execute() {
  const bool Replacing = Kind() == dkReplace;
  if (Hook()) {
    if (OnShow) OnShow(this);
    // Each accepted request stands for one button press, and any other result closes the dialog.
    // The hook picks the button by including frReplace or frReplaceAll; with neither it is Find
    // Next. The next request starts from the texts and options of the last press.
    for (;;) {
      TDialogRequest Q;
      Q.Kind = Kind();
      Q.Title = FTitle;
      Q.FindText = FFindText;
      Q.ReplaceText = FReplaceText;
      Q.FindOptions = FOptions;
      Q.FindOptions.Exclude(frFindNext);
      Q.FindOptions.Exclude(frReplace);
      Q.FindOptions.Exclude(frReplaceAll);
      if (Hook()(Q) != mrOk) break;
      ButtonPressed(Q.FindText, Q.ReplaceText, Q.FindOptions);
    }
    if (OnClose) OnClose(this);
    return true;
  }
  if (!EnsureDisplay()) return false;
  // A second Execute only raises the open window; its entries are kept and OnShow is not raised
  // again.
  if (FWindow) {
    gtk_window_present(GTK_WINDOW(FWindow));
    return true;
  }
  const std::string Title = FTitle.empty() ? (Replacing ? "Replace" : "Find") : StringToUTF8(FTitle);
  GtkWidget* D = gtk_dialog_new_with_buttons(Title.c_str(), ParentWindow(), GTK_DIALOG_DESTROY_WITH_PARENT,
                                             "_Find Next", kFindNext, nullptr);
  if (Replacing) {
    gtk_dialog_add_button(GTK_DIALOG(D), "_Replace", kReplace);
    gtk_dialog_add_button(GTK_DIALOG(D), "Replace _All", kReplaceAll);
  }
  // No mnemonic: Alt+C belongs to "Match case".
  gtk_dialog_add_button(GTK_DIALOG(D), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_set_default_response(GTK_DIALOG(D), kFindNext);
  auto* W = new TFindWidgets;
  // The dialog owns W from here on and deletes it when it is itself destroyed.
  g_object_set_data_full(G_OBJECT(D), "vm-find", W, [](gpointer P) { delete static_cast<TFindWidgets*>(P); });
  GtkWidget* G = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(G), 6);
  gtk_grid_set_column_spacing(GTK_GRID(G), 8);
  gtk_container_set_border_width(GTK_CONTAINER(G), 8);
  auto Entry = [&](const char* Label, const String& Text, Integer Row) {
    GtkWidget* L = gtk_label_new_with_mnemonic(Label);
    gtk_widget_set_halign(L, GTK_ALIGN_START);
    GtkWidget* E = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(E), StringToUTF8(Text).c_str());
    // Enter in an entry presses the default button, Find Next.
    gtk_entry_set_activates_default(GTK_ENTRY(E), TRUE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(L), E);
    gtk_grid_attach(GTK_GRID(G), L, 0, Row, 1, 1);
    gtk_grid_attach(GTK_GRID(G), E, 1, Row, 2, 1);
    return E;
  };
  Integer Row = 0;
  W->Find = Entry("Fi_nd what:", FFindText, Row++);
  if (Replacing) W->Replace = Entry("Re_place with:", FReplaceText, Row++);
  auto Check = [&](const char* Label, TFindOption Opt, TFindOption Hide, TFindOption Disable, Integer Col) {
    // A hidden option gives null, which the response handler skips; a disabled one is shown greyed
    // but still read.
    if (FOptions.Contains(Hide)) return static_cast<GtkWidget*>(nullptr);
    GtkWidget* B = gtk_check_button_new_with_mnemonic(Label);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(B), FOptions.Contains(Opt));
    gtk_widget_set_sensitive(B, !FOptions.Contains(Disable));
    gtk_grid_attach(GTK_GRID(G), B, Col, Row, 1, 1);
    return B;
  };
  // Row is captured by reference and now stands below the entries: 1 for find, 2 for replace. The
  // direction buttons take the row after it.
  W->WholeWord = Check("Match _whole word only", frWholeWord, frHideWholeWord, frDisableWholeWord, 0);
  W->MatchCase = Check("Match _case", frMatchCase, frHideMatchCase, frDisableMatchCase, 1);
  // The replace dialog searches down only, as the platform's does.
  if (!Replacing && !FOptions.Contains(frHideUpDown)) {
    GtkWidget* Up = gtk_radio_button_new_with_mnemonic(nullptr, "_Up");
    // Sharing Up's group makes the two exclusive, so reading Down alone gives the direction.
    W->Down = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(Up), "_Down");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FOptions.Contains(frDown) ? W->Down : Up), TRUE);
    gtk_widget_set_sensitive(Up, !FOptions.Contains(frDisableUpDown));
    gtk_widget_set_sensitive(W->Down, !FOptions.Contains(frDisableUpDown));
    gtk_grid_attach(GTK_GRID(G), Up, 0, Row + 1, 1, 1);
    gtk_grid_attach(GTK_GRID(G), W->Down, 1, Row + 1, 1, 1);
  }
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(D))), G);
  g_signal_connect(D, "response", G_CALLBACK(OnFindResponse), this);
  FWindow = D;
  gtk_widget_show_all(D);
  if (OnShow) OnShow(this);
  return true;
}

void TFindDialog::CloseDialog() {
  if (!FWindow) return;
  gtk_widget_destroy(static_cast<GtkWidget*>(FWindow));
  // Cleared before OnClose, so that the handler may call Execute again and get a new window, and a
  // repeated CloseDialog does nothing.
  FWindow = nullptr;
  if (OnClose) OnClose(this);
}

void TFindDialog::ButtonPressed(const String& AFindText, const String& AReplaceText, TFindOptions AOptions) {
  FFindText = AFindText;
  FReplaceText = AReplaceText;
  FOptions = AOptions;
  // Either replace flag leads to Replace, and the handler tells one from all by the stored
  // options. Otherwise frFindNext is set before Find is called.
  if (FOptions.Contains(frReplace) || FOptions.Contains(frReplaceAll)) {
    Replace();
  } else {
    FOptions.Include(frFindNext);
    Find();
  }
}

void TFindDialog::Find() {
  if (OnFind) OnFind(this);
}

void TReplaceDialog::Replace() {
  if (OnReplace) OnReplace(this);
}
