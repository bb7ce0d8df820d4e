#include "vcl/dialogs.h"

#include <cstdio>

#include "rtl/fileutils.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TOpenDialog)
VM_IMPLEMENT_CLASS(TSaveDialog)

namespace {
TDialogHook& Hook() {
  static TDialogHook H;
  return H;
}

Char Fold(Char C) { return (C >= u'A' && C <= u'Z') ? Char(C + 32) : C; }

// Iterative "*" matching: linear in practice, no recursion on long names.
bool Match(StringView S, StringView M) {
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

GtkWindow* ParentWindow() {
  TCustomForm* F = Application()->MainForm();
  return F && F->Widget() && F->Widget()->Window ? GTK_WINDOW(F->Widget()->Window) : nullptr;
}
}  // namespace

void SetDialogHook(TDialogHook H) { Hook() = std::move(H); }

bool MatchesMask(StringView FileName, StringView Mask) {
  // "*.*" matches names without a dot as well, as the platform's dialogs do.
  if (Mask == u"*.*" || Mask == u"*") return true;
  return Match(FileName, Mask);
}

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
    return Hook()(Q);
  }
  const bool OnlyOk = Buttons == TMsgDlgButtons{mbOK};
  if (!EnsureDisplay()) {
    std::fprintf(stderr, "%s\n", StringToUTF8(Msg).c_str());
    return OnlyOk ? mrOk : mrCancel;
  }
  const GtkMessageType T = DlgType == mtWarning ? GTK_MESSAGE_WARNING
                           : DlgType == mtError ? GTK_MESSAGE_ERROR
                           : DlgType == mtConfirmation ? GTK_MESSAGE_QUESTION
                                                       : GTK_MESSAGE_INFO;
  GtkWidget* D = gtk_message_dialog_new(ParentWindow(), GTK_DIALOG_MODAL, T, GTK_BUTTONS_NONE, "%s", StringToUTF8(Msg).c_str());
  struct B {
    TMsgDlgBtn Btn;
    const char* Label;
    TModalResult R;
  };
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
      g_slist_free(All);
      if (Pos >= 0) FFilterIndex = Pos + 1;
    }
    if (Save && !FDefaultExt.empty() && ExtractFileExt(FFileName).empty()) {
      FFileName += u".";
      FFileName += FDefaultExt;
    }
  }
  gtk_widget_destroy(D);
  for (String* S : Keep) delete S;
  return Ok;
}
