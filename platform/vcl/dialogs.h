// File dialogs, message dialogs and the hook that answers them in tests.
#pragma once

#include "vcl/classes.h"

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = TSet<TMsgDlgBtn, 16>;
using TModalResult = Integer;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7, mrClose = 8, mrHelp = 9, mrAll = 12, mrNoToAll = 13,
                              mrYesToAll = 14;

enum TDialogKind : uint8_t { dkMessage, dkOpen, dkSave, dkFind, dkReplace, dkPrint };

enum TFindOption : uint8_t {
  frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase,
  frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp
};
using TFindOptions = TSet<TFindOption, 16>;

// What a dialog asks; the hook may fill FileName and FilterIndex of a file
// dialog's answer.
struct TDialogRequest {
  TDialogKind Kind = dkMessage;
  String Title;
  String Text;  // message dialogs
  TMsgDlgType MsgType = mtInformation;
  TMsgDlgButtons Buttons;
  String Filter;  // file dialogs
  Integer FilterIndex = 1;
  String FileName;
  String InitialDir;
  // Find and replace dialogs: the texts and options shown; the hook answers a
  // button press by filling them (frFindNext for "Find Next", frReplace or
  // frReplaceAll for the replace buttons).
  String FindText;
  String ReplaceText;
  TFindOptions FindOptions;
  // Print dialogs: the pages that may be chosen and the answer (PageNums: a
  // range FromPage .. ToPage chosen, else all pages). A FileName answered prints
  // to that file.
  Integer MinPage = 0, MaxPage = 0, FromPage = 0, ToPage = 0, Copies = 1;
  bool Collate = false, PageNums = false;
};
// Answers a dialog without showing it: mrOk accepts a file dialog with the
// request's FileName and FilterIndex as answered, anything else cancels. A find
// or replace dialog asks the hook again after each button it answers with mrOk,
// until the hook closes it with anything else.
using TDialogHook = std::function<TModalResult(TDialogRequest& Request)>;
// One hook for the whole process (tests); an empty function removes it.
void SetDialogHook(TDialogHook Hook);
// The hook set (empty when none), for the dialogs of other units.
const TDialogHook& DialogHook();

// Shows a message box and returns the button chosen. Without a hook and
// without a display the text goes to standard error and the answer is mrCancel
// (mrOk when OK is the only button).
TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx = 0);
void ShowMessage(const String& Msg);

// Whether FileName matches a mask such as "*.ttf" ("*" and "?"; letters compare
// ignoring case).
bool MatchesMask(StringView FileName, StringView Mask);
// Whether FileName matches one of the ";"-separated masks of a filter entry.
bool MatchesMaskList(StringView FileName, StringView Masks);

struct TFilterEntry {
  String Name;
  String Masks;
};
// A filter string "Name|masks|Name|masks" as its entries (a trailing name
// without masks is dropped).
std::vector<TFilterEntry> ParseFilter(StringView Filter);

class TOpenDialog : public TComponent {
  VM_CLASS(TOpenDialog, TComponent)
 public:
  using TComponent::TComponent;
  const String& Filter() const { return FFilter; }
  void SetFilter(const String& V) { FFilter = V; }
  // 1-based, as the filter string counts.
  Integer FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(Integer V) { FFilterIndex = V; }
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& V) { FFileName = V; }
  const String& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& V) { FInitialDir = V; }
  const String& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& V) { FDefaultExt = V; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  // Runs the dialog; true when the user chose a file (FileName holds it).
  // Without a hook and without a display nothing can be chosen: false.
  virtual bool Execute();

 protected:
  virtual TDialogKind Kind() const { return dkOpen; }

 private:
  String FFilter, FFileName, FInitialDir, FDefaultExt, FTitle;
  Integer FFilterIndex = 1;
};

class TSaveDialog : public TOpenDialog {
  VM_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  TDialogKind Kind() const override { return dkSave; }
};

// The modeless find dialog: each "Find Next" raises OnFind with FindText and
// Options (frFindNext set, frDown for the direction, frMatchCase, frWholeWord).
class TFindDialog : public TComponent {
  VM_CLASS(TFindDialog, TComponent)
 public:
  using TComponent::TComponent;
  ~TFindDialog() override;
  const String& FindText() const { return FFindText; }
  void SetFindText(const String& V) { FFindText = V; }
  TFindOptions Options() const { return FOptions; }
  void SetOptions(TFindOptions V) { FOptions = V; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  // Shows the dialog and returns at once; false when it cannot be shown (no hook
  // and no display). With the hook, its answers run before Execute returns.
  virtual bool Execute();
  void CloseDialog();
  bool Showing() const { return FWindow != nullptr; }
  TNotifyEvent OnFind;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

  // A button of the dialog: the texts and options as the user left them. Runs
  // the matching event (called by the window and the hook).
  void ButtonPressed(const String& AFindText, const String& AReplaceText, TFindOptions AOptions);

 protected:
  virtual TDialogKind Kind() const { return dkFind; }
  virtual void Find();
  virtual void Replace() {}
  String FReplaceText;

 private:
  String FFindText, FTitle;
  TFindOptions FOptions{frDown};
  Pointer FWindow = nullptr;  // the GtkWidget of the shown dialog
};

// The replace dialog: "Replace" and "Replace All" raise OnReplace with
// ReplaceText and frReplace or frReplaceAll in Options; "Find Next" raises OnFind.
class TReplaceDialog : public TFindDialog {
  VM_CLASS(TReplaceDialog, TFindDialog)
 public:
  using TFindDialog::TFindDialog;
  const String& ReplaceText() const { return FReplaceText; }
  void SetReplaceText(const String& V) { FReplaceText = V; }
  TNotifyEvent OnReplace;

 protected:
  TDialogKind Kind() const override { return dkReplace; }
  void Replace() override;
};
