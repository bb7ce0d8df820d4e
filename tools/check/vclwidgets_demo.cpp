// A window with the number box, the date picker, a hinted panel, an image and the
// find and replace dialogs, for the checks under Xvfb
// (tools/check/vclwidgets_xvfb.sh): it reports what it sees on standard output.
#include <cstdio>

#include "rtl/datetime.h"
#include "rtl/unicode.h"
#include "vcl/comctrls.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/numberbox.h"
#include "vcl/stdctrls.h"
#include "tools/probecli.h"

namespace {
// Flushed at once, so a script reading through a pipe can wait for a line before its next step.
void Say(const std::string& S) {
  std::printf("%s\n", S.c_str());
  std::fflush(stdout);
}

// Names the set options in the fixed order of the list, each with a leading space, so the result
// can be appended directly. A set of frDown and frFindNext gives " next down", and an empty set
// gives nothing.
std::string Opts(TFindOptions O) {
  std::string S;
  // The first entry spells out std::pair because the list's element type is deduced from it; the
  // bare braces after it could not supply one.
  for (auto [F, N] : {std::pair{frFindNext, " next"}, {frDown, " down"}, {frMatchCase, " case"},
                      {frWholeWord, " word"}, {frReplace, " replace"}, {frReplaceAll, " all"}})
    if (O.Contains(F)) S += N;
  return S;
}

// Takes the focus on a click; F3 opens the find dialog, F4 the replace dialog.
class TPad : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Both dialogs are set by BuildForm and owned by the form; KeyDown uses them untested.
  TFindDialog* Find = nullptr;
  TReplaceDialog* Replace = nullptr;

 protected:
  void MouseDown(TMouseButton, TShiftState, Integer, Integer) override { SetFocus(); }
  void KeyDown(Word& Key, TShiftState) override {
    // VK_F1 + 2 is F3 and VK_F1 + 3 is F4. The result of Execute is ignored, as the dialogs report
    // through their own events.
    if (Key == VK_F1 + 2) Find->Execute();
    if (Key == VK_F1 + 3) Replace->Execute();
  }
};

class TWidgetsForm : public TForm {
 public:
  using TForm::TForm;

 protected:
  void BuildForm() override {
    SetName(u"WidgetsForm");
    SetCaption(u"Widgets demo");
    SetClientSize(600, 400);
    SetPosition(poScreenCenter);
    auto* N = new TNumberBox(this);
    N->SetBounds(20, 20, 150, 25);
    N->SetMaxValue(100);
    N->SetParent(this);
    // Text and value have separate events, so an edit can be followed both as typed and as a
    // number.
    N->OnChange = [N](TObject*) { Say("text " + StringToUTF8(N->Text())); };
    N->OnChangeValue = [N](TObject*) { Say("value " + std::to_string(N->ValueInt())); };
    auto* E = new TEdit(this);
    E->SetBounds(20, 60, 150, 25);
    E->SetParent(this);
    auto* D = new TDateTimePicker(this);
    D->SetBounds(20, 100, 186, 25);
    // A fixed date keeps the output independent of the current day. It is set before OnChange is
    // attached, so this handler does not report it.
    D->SetDate(EncodeDate(2026, 1, 15));
    D->SetParent(this);
    D->OnChange = [D](TObject*) { Say("date " + StringToUTF8(DateToStr(D->Date()))); };
    // A day of 24 cannot be taken for a month, so the line shows the order in which the format
    // puts them.
    Say("dateformat " + StringToUTF8(DateToStr(EncodeDate(2026, 12, 24))));
    auto* H = new TPanel(this);
    H->SetBounds(300, 20, 200, 100);
    H->SetCaption(u"Hinted");
    H->SetShowHint(true);
    // The part before the bar is the short hint for the popup, the part after it the long one for
    // the status text.
    H->SetHint(u"Panel hint|Status text");
    H->SetParent(this);
    // Set on the application, not the panel, so it serves hints from the whole program. It only
    // reads the text and position and changes neither.
    Application()->OnShowHint = [](String& S, bool&, THintInfo& I) {
      Say("hint " + StringToUTF8(S) + " at " + std::to_string(I.CursorPos.X) + "," + std::to_string(I.CursorPos.Y));
    };
    Application()->OnHint = [](TObject*) { Say("status " + StringToUTF8(Application()->Hint())); };
    auto* I = new TImage(this);
    I->SetBounds(300, 150, 100, 100);
    TCanvas Pic(40, 20);
    Pic.SetBrushColor(clRed);
    // Right and bottom edges are exclusive, so the two halves meet at 20 without overlapping.
    Pic.FillRect({0, 0, 20, 20});
    Pic.SetBrushColor(clBlue);
    Pic.FillRect({20, 0, 40, 20});
    I->Picture().LoadFromBytes(Pic.SaveToPNGBytes());
    // Stretched from 40 by 20 to the 100 by 100 box, the colour edge moves from 20 to 50, which is
    // x = 350 in the form.
    I->SetStretch(true);
    I->SetParent(this);
    auto* P = new TPad(this);
    P->SetBounds(20, 150, 200, 200);
    P->SetColor(clWhite);
    P->SetParent(this);
    P->Find = new TFindDialog(this);
    // Copies the dialog pointer into the handler, which then needs neither the pad nor this local.
    P->Find->OnFind = [F = P->Find](TObject*) { Say("find " + StringToUTF8(F->FindText()) + Opts(F->Options())); };
    P->Find->OnClose = [](TObject*) { Say("find closed"); };
    P->Replace = new TReplaceDialog(this);
    P->Replace->OnFind = [R = P->Replace](TObject*) { Say("find " + StringToUTF8(R->FindText()) + Opts(R->Options())); };
    // Serves single and full replacement alike; the options tell them apart. Replacing "a" by "b"
    // with frDown and frReplaceAll prints "replace a>b down all".
    P->Replace->OnReplace = [R = P->Replace](TObject*) {
      Say("replace " + StringToUTF8(R->FindText()) + ">" + StringToUTF8(R->ReplaceText()) + Opts(R->Options()));
    };
  }
};
}  // namespace

const TProbeCli Cli{"vclwidgets_demo",
                    "usage: vclwidgets_demo\n"
                    "A window of the window layer's widgets; reports what it sees on standard output.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 no display or an unreadable file, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc > 1) return Cli.UsageError(std::string("unexpected argument ") + argv[1]);
  // Must precede the display test, and the form is created only once a display is known to exist.
  Application()->Initialize();
  if (!Application()->HasDisplay()) return Cli.NoDisplay();
  TWidgetsForm* F;
  Application()->CreateForm(F);
  Application()->Run();
  return 0;
}
