// A window in the font explorer's layout for the checks under Xvfb
// (tools/check/vcl_xvfb.sh): it reports what it sees on standard output.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "rtl/timing.h"
#include "rtl/unicode.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "tools/probecli.h"

namespace {
// Flushed after each line because standard output is fully buffered when it goes to a pipe or
// file, so a script waiting for a line would not see it in time.
void Say(const std::string& S) {
  std::printf("%s\n", S.c_str());
  std::fflush(stdout);
}

class TGlyphArea : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Not created here: BuildForm sets it to a dialog the form owns. It must be set before F2 can
  // arrive, since KeyDown uses it untested.
  TOpenDialog* Dialog = nullptr;
  // Moves handled since the last press of M.
  Integer Moves = 0;
  bool Slow = false;

 protected:
  bool DoMouseWheel(TShiftState Shift, Integer Delta, TPoint) override {
    Say("wheel " + std::to_string(Delta));
    return true;
  }
  // Takes the focus first, so that later key presses come to this control. A press with ssDouble
  // in its shift state ends its line with " double".
  void MouseDown(TMouseButton B, TShiftState Shift, Integer X, Integer Y) override {
    SetFocus();
    Say("down " + std::to_string(X) + " " + std::to_string(Y) + (Shift.Contains(ssDouble) ? " double" : ""));
  }
  // In the burst check each move costs a frame's worth of work (16 ms).
  void MouseMove(TShiftState, Integer, Integer) override {
    ++Moves;
    if (Slow) Sleep(16);
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    Say("key " + std::to_string(Key));
    // Each press of M reports the count, clears it and flips Slow. A burst is therefore framed by
    // two presses: the first turns the delay on, and the second prints only the moves handled in
    // between.
    if (Key == 'M') {
      Say("moves " + std::to_string(Moves));
      Moves = 0;
      Slow = !Slow;
    }
    // VK_F1 + 1 is F2. The argument is evaluated before Say runs, so the line appears only after
    // Execute has returned, with the file name if it was accepted.
    if (Key == VK_F1 + 1) Say(Dialog->Execute() ? "open " + StringToUTF8(Dialog->FileName()) : "open cancelled");
  }
};

class TDemoForm : public TForm {
 public:
  using TForm::TForm;

 protected:
  void BuildForm() override {
    SetName(u"MainForm");
    SetCaption(u"Vellumary: Typequarry demo");
    SetClientSize(1146, 877);
    SetPosition(poScreenCenter);
    // SetParent comes last, so a panel joins its parent with bounds, alignment and colour already
    // in place.
    auto Panel = [this](const char16_t* N, TWinControl* P, TAlign A, Integer L, Integer T, Integer W, Integer H, TColor C) {
      auto* X = new TPanel(this);
      X->SetName(N);
      X->SetBounds(L, T, W, H);
      X->SetAlign(A);
      X->SetColor(C);
      X->SetParent(P);
      return X;
    };
    auto* Toolbar = Panel(u"Toolbar", this, alTop, 0, 0, 1146, 33, RGB(200, 220, 255));
    auto* FontList = Panel(u"FontList", this, alLeft, 0, 33, 225, 844, RGB(255, 230, 200));
    auto* Splitter1 = new TSplitter(this);
    // Across, 225 + 2 + 919 fills the client width of 1146; down, 33 + 844 fills 877. No alignment
    // is set here, while Splitter2 needs alBottom.
    Splitter1->SetBounds(225, 33, 2, 844);
    Splitter1->SetColor(RGB(64, 64, 64));
    Splitter1->SetParent(this);
    auto* Panel1 = Panel(u"Panel1", this, alClient, 227, 33, 919, 844, clBtnFace);
    Panel1->SetBevelOuter(bvNone);
    auto* Table = new TGlyphArea(this);
    Table->SetName(u"GlyphTable");
    Table->SetBounds(0, 0, 919, 362);
    Table->SetAlign(alClient);
    Table->SetColor(clWhite);
    Table->SetParent(Panel1);
    auto* Splitter2 = new TSplitter(this);
    // Within Panel1 the heights add up the same way: 362 + 4 + 478 = 844.
    Splitter2->SetBounds(0, 362, 919, 4);
    Splitter2->SetAlign(alBottom);
    Splitter2->SetCursor(crVSplit);
    Splitter2->SetColor(RGB(64, 64, 64));
    Splitter2->SetParent(Panel1);
    auto* View = Panel(u"GlyphView", Panel1, alBottom, 0, 366, 919, 478, RGB(245, 245, 245));
    // Captures the pointers by value, because the handlers run long after these locals are gone.
    // With the starting bounds it would print FontList=225, Panel1.Left=227, GlyphView=478 and
    // GlyphTable=362.
    auto Report = [=](TObject*) {
      Say("layout FontList=" + std::to_string(FontList->Width()) + " Panel1.Left=" + std::to_string(Panel1->Left()) +
          " GlyphView=" + std::to_string(View->Height()) + " GlyphTable=" + std::to_string(Table->Height()));
    };
    Splitter1->OnMoved = Report;
    Splitter2->OnMoved = Report;

    auto* Raise = Panel(u"RaiseButton", Toolbar, alNone, 8, 5, 80, 23, clWhite);
    Raise->SetCaption(u"Raise");
    // Nothing here catches the exception, so it passes out of the handler to whatever called
    // OnClick.
    Raise->OnClick = [](TObject*) { throw EConvertError(u"Clicked a raising button"); };
    auto* Edit = new TEdit(this);
    Edit->SetName(u"Sample");
    Edit->SetBounds(300, 4, 300, 25);
    Edit->SetParent(Toolbar);
    Edit->OnChange = [Edit](TObject*) { Say("change " + StringToUTF8(Edit->Text())); };

    auto* Open = new TOpenDialog(this);
    Open->SetFilter(u"TrueType|*.ttf;*.otf|PDF|*.pdf|WOFF|*.woff");
    // With the variable unset getenv returns null, and the dialog keeps its own starting
    // directory.
    if (const char* Dir = std::getenv("VCLDEMO_DIR")) Open->SetInitialDir(UTF8ToString(Dir));
    Table->Dialog = Open;

    auto* Timer = new TTimer(this);
    Timer->SetInterval(20);
    // Shared ownership keeps the time stamps alive in the handler after BuildForm returns.
    auto Ticks = std::make_shared<std::vector<Int64>>();
    Timer->SetOnTimer([Timer, Ticks](TObject*) {
      Int64 Now;
      QueryPerformanceCounter(Now);
      Ticks->push_back(Now);
      // Fifty intervals need 51 stamps, and one more is dropped below, hence 52.
      if (Ticks->size() < 52) return;
      // Stopped before the report, so the line is printed once.
      Timer->SetEnabled(false);
      double Worst = 0;
      // The first tick waits for the window to map; the next fifty are measured.
      Ticks->erase(Ticks->begin());
      // The largest distance from 20 ms in either direction: intervals of 18 and 23 ms give 2 and
      // 3, so 3 is kept. Dividing by 1e6 takes the counter as nanoseconds.
      for (size_t I = 1; I < Ticks->size(); ++I)
        Worst = std::max(Worst, std::fabs(((*Ticks)[I] - (*Ticks)[I - 1]) / 1e6 - 20));
      // The inner stamps cancel out, so first and last are enough: 1,010,000,000 ns between them
      // gives 20.20 ms.
      const double Mean = ((*Ticks)[50] - (*Ticks)[0]) / 1e6 / 50;
      char B[96];
      std::snprintf(B, sizeof B, "timer ticks=50 mean=%.2f worst_off=%.2f", Mean, Worst);
      Say(B);
    });
    OnShow = [](TObject*) { Say("shown"); };
    OnActivate = [](TObject*) { Say("activated"); };
    OnDeactivate = [](TObject*) { Say("deactivated"); };
  }
};
}  // namespace

const TProbeCli Cli{"vcldemo",
                    "usage: vcldemo\n"
                    "A window in the font explorer's layout; reports what it sees on standard output.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 no display or an unreadable file, 2 a usage error.\n"};

int main(int argc, char** argv) {
  // Help and usage errors are answered before the window layer starts, so they need no display.
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc > 1) return Cli.UsageError(std::string("unexpected argument ") + argv[1]);
  Application()->Initialize();
  if (!Application()->HasDisplay()) return Cli.NoDisplay();
  TDemoForm* F = nullptr;
  Application()->CreateForm(F);
  Application()->Run();
  // Reached only when the message loop has returned, which tells an orderly end from a crash.
  Say("ended");
  return 0;
}
