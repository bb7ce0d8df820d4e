#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "rtl/threads.h"
#include "rtl/timing.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/menus.h"
#include "vcl/shellicons.h"
#include "vcl/stdctrls.h"

namespace {

// Every test answers dialogs itself; none may reach a real one.
struct DialogLog {
  std::vector<TDialogRequest> Asked;
  TModalResult Answer = mrOk;
  String FileName;
  DialogLog() {
    SetDialogHook([this](TDialogRequest& Q) {
      Asked.push_back(Q);
      if (Q.Kind != dkMessage) Q.FileName = FileName;
      return Answer;
    });
  }
  ~DialogLog() { SetDialogHook(nullptr); }
};

// The program's main window: toolbar, font list, splitter, and a panel holding
// the glyph table, a splitter and the glyph editor.
class TDemoForm : public TForm {
 public:
  using TForm::TForm;
  TPanel *Toolbar = nullptr, *FontList = nullptr, *Panel1 = nullptr, *GlyphTable = nullptr, *GlyphView = nullptr;
  TSplitter *Splitter1 = nullptr, *Splitter2 = nullptr;
  std::vector<String> Loads;

 protected:
  void BuildForm() override {
    SetName(u"MainForm");
    SetClientSize(1146, 877);
    SetPosition(poScreenCenter);
    auto Make = [this](const char16_t* N, TWinControl* P, TAlign A, Integer L, Integer T, Integer W, Integer H) {
      auto* C = new TPanel(this);
      C->SetName(N);
      C->SetBounds(L, T, W, H);
      C->SetAlign(A);
      C->SetParent(P);
      return C;
    };
    Toolbar = Make(u"Toolbar", this, alTop, 0, 0, 1146, 33);
    FontList = Make(u"FontList", this, alLeft, 0, 33, 225, 844);
    Splitter1 = new TSplitter(this);
    Splitter1->SetName(u"Splitter1");
    Splitter1->SetBounds(225, 33, 2, 844);
    Splitter1->SetParent(this);
    Panel1 = Make(u"Panel1", this, alClient, 227, 33, 919, 844);
    Panel1->SetBevelOuter(bvNone);
    GlyphTable = Make(u"GlyphTable", Panel1, alClient, 0, 0, 919, 362);
    Splitter2 = new TSplitter(this);
    Splitter2->SetName(u"Splitter2");
    Splitter2->SetBounds(0, 362, 919, 4);
    Splitter2->SetAlign(alBottom);
    Splitter2->SetCursor(crVSplit);
    Splitter2->SetParent(Panel1);
    GlyphView = Make(u"GlyphView", Panel1, alBottom, 0, 366, 919, 478);
  }

 public:
  void Loaded() override {
    TForm::Loaded();
    Loads.push_back(u"form");
  }
};

TEST(VclComponents, NamesOwnershipAndNotifications) {
  auto* Owner = new TComponent(nullptr);
  auto* A = new TComponent(Owner);
  A->SetName(u"First");
  EXPECT_EQ(Owner->FindComponent(u"FIRST"), A);
  auto* B = new TComponent(Owner);
  EXPECT_THROW(B->SetName(u"first"), EComponentError);  // same owner, case ignored
  for (const char16_t* Bad : {u"1abc", u"a b", u"a-b", u"é"}) EXPECT_THROW(B->SetName(Bad), EComponentError) << StringToUTF8(Bad);
  B->SetName(u"_Second2");
  // A control forgets its popup menu when the menu goes.
  auto* Ctl = new TPanel(Owner);
  auto* Menu = new TPopupMenu(Owner);
  Ctl->SetPopupMenu(Menu);
  delete Menu;
  EXPECT_EQ(Ctl->PopupMenu(), nullptr);
  EXPECT_EQ(Owner->ComponentCount(), 3);
  delete Owner;  // frees A, B and the panel
}

TEST(VclAlign, MainWindowLayoutAndSplitters) {
  TDemoForm* F = nullptr;
  Application()->CreateForm(F);
  EXPECT_EQ(Application()->MainForm(), F);
  EXPECT_EQ(F->Loads, std::vector<String>{u"form"});
  EXPECT_FALSE(F->ComponentState().Contains(csLoading));
  EXPECT_EQ(Application()->FindComponent(u"mainform"), F);  // forms are found by name
  struct Case { TControl* C; TRect R; };
  const Case Expected[] = {
      {F->Toolbar, {0, 0, 1146, 33}},      {F->FontList, {0, 33, 225, 877}},
      {F->Splitter1, {225, 33, 227, 877}}, {F->Panel1, {227, 33, 1146, 877}},
      {F->GlyphTable, {0, 0, 919, 362}},   {F->Splitter2, {0, 362, 919, 366}},
      {F->GlyphView, {0, 366, 919, 844}},
  };
  for (const Case& E : Expected) EXPECT_EQ(E.C->BoundsRect(), E.R) << StringToUTF8(E.C->Name());

  // Dragging the left splitter 40 pixels right widens the font list by 40;
  // dragging far left stops at MinSize.
  F->Splitter1->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(1, 100));
  F->Splitter1->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(41, 100));
  EXPECT_EQ(F->FontList->Width(), 265);
  EXPECT_EQ(F->Splitter1->Left(), 265);
  EXPECT_EQ(F->Panel1->Left(), 267);
  EXPECT_EQ(F->Panel1->Width(), 879);
  // The splitter moved: the same screen spot is now 40 pixels further left in it.
  F->Splitter1->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(-500, 100));
  F->Splitter1->Perform(WM_LBUTTONUP, 0, PointToLParam(-500, 100));
  EXPECT_EQ(F->FontList->Width(), 30);

  // The bottom splitter: dragging it 100 up makes the editor 100 taller.
  F->Splitter2->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(10, 1));
  F->Splitter2->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(10, -99));
  F->Splitter2->Perform(WM_LBUTTONUP, 0, PointToLParam(10, -99));
  EXPECT_EQ(F->GlyphView->Height(), 578);
  EXPECT_EQ(F->GlyphTable->Height(), 844 - 578 - 4);

  // Resizing the form realigns everything.
  F->SetClientSize(800, 600);
  EXPECT_EQ(F->Panel1->BoundsRect(), (TRect{32, 33, 800, 600}));
  EXPECT_EQ(F->GlyphView->Top(), 567 - 578);
  bool Destroyed = false;
  F->OnDestroy = [&](TObject*) { Destroyed = F->FindComponent(u"GlyphView") != nullptr; };
  delete F;
  EXPECT_TRUE(Destroyed);  // raised while the form still has its components
  EXPECT_EQ(Application()->MainForm(), nullptr);
  EXPECT_EQ(Application()->FindComponent(u"MainForm"), nullptr);
}

class TProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> Log;
  TShiftState LastShift;
  TPoint LastPos;

 protected:
  void MouseDown(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
    Log.push_back("down" + std::to_string(B));
    LastShift = S;
    LastPos = {X, Y};
  }
  void MouseMove(TShiftState S, Integer X, Integer Y) override {
    Log.push_back("move");
    LastShift = S;
    LastPos = {X, Y};
  }
  void MouseUp(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
    Log.push_back("up" + std::to_string(B));
    LastShift = S;
  }
  void Click() override { Log.push_back("click"); }
  void DblClick() override { Log.push_back("dblclick"); }
  void Paint() override {
    Canvas().SetBrushColor(clRed);
    Canvas().FillRect({2, 2, 6, 6});
  }
};

TEST(VclInput, MessagesBecomeMouseAndKeyCalls) {
  TForm Form(nullptr);
  auto* P = new TProbe(&Form);
  P->SetBounds(10, 10, 100, 50);
  P->SetParent(&Form);
  P->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, PointToLParam(5, 6));
  EXPECT_TRUE(P->MouseCapture());
  EXPECT_EQ(P->LastShift, (TShiftState{ssLeft, ssShift}));
  // Captured moves left of and above the control keep their sign.
  P->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(-30, -2));
  EXPECT_EQ(P->LastPos, (TPoint{-30, -2}));
  P->Perform(WM_LBUTTONUP, 0, PointToLParam(5, 6));
  EXPECT_FALSE(P->MouseCapture());
  P->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, PointToLParam(5, 6));
  EXPECT_EQ(P->LastShift, (TShiftState{ssLeft, ssDouble}));
  P->Perform(WM_LBUTTONUP, 0, PointToLParam(500, 6));  // released outside: no click
  EXPECT_EQ(P->Log, (std::vector<std::string>{"down0", "move", "click", "up0", "dblclick", "down0", "up0"}));

  // The wheel: 120 per notch; what the control leaves goes to its parent.
  Integer Seen = 0;
  Form.OnMouseWheel = [&](TObject*, TShiftState S, Integer D, TPoint, bool& H) {
    Seen = D;
    H = S.Contains(ssCtrl);
  };
  EXPECT_EQ(P->Perform(WM_MOUSEWHEEL, MakeWParam(MK_CONTROL, Word(SmallInt(-120))), 0), 1);
  EXPECT_EQ(Seen, -120);

  // Keys reach a control's handlers, which may swallow them.
  Word Got = 0;
  P->OnKeyDown = [&](TObject*, Word& K, TShiftState) {
    Got = K;
    K = 0;
  };
  TMessage M{WM_KEYDOWN, VK_NEXT, 0, 0};
  P->WndProc(M);
  EXPECT_EQ(Got, VK_NEXT);
  EXPECT_EQ(M.WParam, 0u);

  // A right release pops the control's menu up at the screen point.
  TPopupMenu Menu(nullptr);
  TComponent* Origin = nullptr;
  Menu.OnPopup = [&](TObject*) { Origin = Menu.PopupComponent(); };
  P->SetPopupMenu(&Menu);
  P->Perform(WM_RBUTTONDOWN, MK_RBUTTON, PointToLParam(3, 4));
  P->Perform(WM_RBUTTONUP, 0, PointToLParam(3, 4));
  EXPECT_EQ(Origin, P);
  EXPECT_EQ(Menu.PopupPoint(), P->ClientToScreen({3, 4}));
}

TEST(VclInput, PressesPairIntoDoubleClicks) {
  TClickPairing P;
  const Cardinal T = GetDoubleClickTime();
  struct Step { TMouseButton B; TPoint Pos; Cardinal Time; bool Double; };
  const Step Steps[] = {
      {mbLeft, {10, 10}, 1000, false},
      {mbLeft, {12, 11}, 1000 + T, true},         // within time and slop
      {mbLeft, {12, 11}, 1000 + T + 10, false},   // a third press starts again
      {mbLeft, {30, 11}, 1000 + T + 20, false},   // too far
      {mbRight, {30, 11}, 1000 + T + 30, false},  // another button
      {mbRight, {30, 11}, 1000 + 3 * T, false},   // too late
      {mbRight, {30, 11}, 1000 + 3 * T + 1, true},
  };
  for (const Step& S : Steps) EXPECT_EQ(P.Press(S.B, S.Pos, S.Time), S.Double) << S.Time;
}

TEST(VclScroll, ScrollInfoAndScrollBarClamping) {
  TForm Form(nullptr);
  const HWND H = Form.Handle();
  struct Case { Integer Min, Max; UINT Page; Integer Pos; UINT WantPage; Integer WantPos; };
  const Case Cases[] = {
      {0, 999, 100, 950, 100, 900},  // position stops a page before the end
      {0, 999, 100, -5, 100, 0},
      {0, 99, 500, 50, 100, 0},      // page no bigger than the range
      {10, 20, 0, 25, 0, 20},
      {0, -1, 10, 3, 0, 0},          // empty range
  };
  for (const Case& C : Cases) {
    TScrollInfo SI;
    SI.fMask = SIF_ALL;
    SI.nMin = C.Min;
    SI.nMax = C.Max;
    SI.nPage = C.Page;
    SI.nPos = C.Pos;
    EXPECT_EQ(SetScrollInfo(H, SB_VERT, SI, true), C.WantPos);
    TScrollInfo Got;
    Got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(H, SB_VERT, Got));
    EXPECT_EQ(Got.nPage, C.WantPage);
    EXPECT_EQ(Got.nPos, C.WantPos);
  }

  TScrollBar Bar(nullptr);
  Bar.SetKind(sbVertical);
  Bar.SetParams(0, 0, 100);
  Bar.SetPageSize(20);
  Bar.SetPosition(95);
  EXPECT_EQ(Bar.Position(), 81);
  EXPECT_THROW(Bar.SetParams(0, 50, 10), EInvalidScrollBar);
  EXPECT_THROW(Bar.SetPageSize(500), EInvalidScrollBar);
  std::vector<Integer> Changes;
  Bar.OnChange = [&](TObject*) { Changes.push_back(Bar.Position()); };
  Bar.SetSmallChange(5);
  Bar.SetLargeChange(20);
  const struct { Word Code; Integer Want; } Steps[] = {{SB_TOP, 0}, {SB_LINEDOWN, 5}, {SB_PAGEDOWN, 25}, {SB_BOTTOM, 81}, {SB_LINEUP, 76}};
  for (const auto& S : Steps) {
    Bar.Perform(WM_VSCROLL, MakeWParam(S.Code, 0), 0);
    EXPECT_EQ(Bar.Position(), S.Want) << S.Code;
  }
  EXPECT_EQ(Changes, (std::vector<Integer>{0, 5, 25, 81, 76}));

  // A window's scroll bars come from its style and take room from the client area.
  class TBarred : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
    bool Bars = false;
    void Flip() { Bars = !Bars; RecreateWnd(); }
   protected:
    void CreateParams(TCreateParams& P) override {
      TCustomControl::CreateParams(P);
      if (Bars) P.Style |= WS_VSCROLL;
    }
  } Ctl(nullptr);
  Ctl.SetBounds(0, 0, 200, 100);
  Ctl.HandleNeeded();
  EXPECT_EQ(Ctl.ClientWidth(), 200);
  Ctl.Flip();
  EXPECT_TRUE(Ctl.HasScrollBar(SB_VERT));
  EXPECT_LT(Ctl.ClientWidth(), 200);
}

TEST(VclApplication, HandlerExceptionsShowAndTheLoopGoesOn) {
  DialogLog Dialogs;
  Application()->Initialize();
  TForm Form(nullptr);
  auto* P = new TProbe(&Form);
  P->SetParent(&Form);
  P->OnMouseWheel = [](TObject*, TShiftState, Integer, TPoint, bool&) { throw EConvertError(u"bad wheel"); };
  // A message posted from another thread reaches the control on the main loop.
  const HWND H = P->Handle();
  std::thread T([H] { PostMessage(H, WM_MOUSEWHEEL, MakeWParam(0, 120), 0); });
  T.join();
  Application()->ProcessMessages();
  ASSERT_EQ(Dialogs.Asked.size(), 1u);
  EXPECT_EQ(Dialogs.Asked[0].Text, u"bad wheel.");  // a full stop added
  EXPECT_EQ(Dialogs.Asked[0].MsgType, mtError);

  // A message for a window freed meanwhile is dropped.
  PostMessage(H, WM_MOUSEWHEEL, MakeWParam(0, 120), 0);
  delete P;
  Application()->ProcessMessages();
  EXPECT_EQ(Dialogs.Asked.size(), 1u);
  EXPECT_FALSE(IsWindow(H));

  // OnException takes the place of the dialog; EAbort is silent.
  String Caught;
  Application()->OnException = [&](TObject*, const Exception& E) { Caught = E.Message(); };
  GuardedCall(&Form, [] { throw EAbort(u"quiet"); });
  GuardedCall(&Form, [] { throw EListError(u"loud"); });
  Application()->OnException = nullptr;
  EXPECT_EQ(Caught, u"loud");
  GuardedCall(&Form, [] { throw EListError(u"Ends in a stop."); });
  GuardedCall(&Form, [] { throw std::runtime_error("not ours"); });
  ASSERT_EQ(Dialogs.Asked.size(), 3u);
  EXPECT_EQ(Dialogs.Asked[1].Text, u"Ends in a stop.");
  EXPECT_EQ(Dialogs.Asked[2].Text, u"not ours.");

  // Calls queued by threads are drained by the loop.
  std::atomic<bool> Ran{false};
  TThread* W = TThread::CreateAnonymousThread([&] { TThread::Queue(nullptr, [&] { Ran = true; }); });
  W->Start();
  for (int I = 0; I < 200 && !Ran; ++I) {
    Application()->ProcessMessages();
    Sleep(5);
  }
  EXPECT_TRUE(Ran);
}

TEST(VclForms, ActivationMovesBetweenFormsAndEndsWithTheForm) {
  std::vector<std::string> Log;
  Screen()->OnActiveFormChange = [&](TObject*) {
    Log.push_back("screen " + (Screen()->ActiveForm() ? StringToUTF8(Screen()->ActiveForm()->Name()) : "-"));
  };
  auto* A = new TForm(nullptr);
  A->SetName(u"A");
  TForm B(nullptr);
  B.SetName(u"B");
  for (TForm* F : {A, &B}) {
    const std::string N = StringToUTF8(F->Name());
    F->OnActivate = [&Log, N](TObject*) { Log.push_back("activate " + N); };
    F->OnDeactivate = [&Log, N](TObject*) { Log.push_back("deactivate " + N); };
  }
  A->Perform(CM_ACTIVATE);
  A->Perform(CM_ACTIVATE);  // already active: nothing
  B.Perform(CM_ACTIVATE);
  EXPECT_TRUE(B.Active());
  EXPECT_FALSE(A->Active());
  A->Perform(CM_DEACTIVATE);  // not active: nothing
  B.Perform(CM_DEACTIVATE);
  EXPECT_EQ(Screen()->ActiveForm(), nullptr);
  A->Perform(CM_ACTIVATE);
  delete A;  // the screen forgets a freed active form
  EXPECT_EQ(Screen()->ActiveForm(), nullptr);
  Screen()->OnActiveFormChange = nullptr;
  const std::vector<std::string> Want = {"screen A", "activate A", "deactivate A", "screen B", "activate B",
                                         "screen -", "deactivate B", "screen A", "activate A", "screen -"};
  EXPECT_EQ(Log, Want);
}

// Width and height from a PNG's header; 0 when the bytes are no PNG.
std::pair<int, int> PNGSize(const TBytes& B) {
  if (B.size() < 24 || B[1] != 'P' || B[2] != 'N' || B[3] != 'G') return {0, 0};
  auto U = [&](size_t O) { return int(B[O] << 24 | B[O + 1] << 16 | B[O + 2] << 8 | B[O + 3]); };
  return {U(16), U(20)};
}

TEST(VclShell, IconsByContentTypeAndStandardIcons) {
  // Files that do not exist: the name alone tells the kind.
  EXPECT_EQ(PNGSize(ShellFileIcon(u"/nowhere/x.pdf", false)), std::make_pair(16, 16));
  EXPECT_EQ(PNGSize(ShellFileIcon(u".pdf", true)), std::make_pair(32, 32));
  EXPECT_EQ(ShellFileIcon(u".pdf", true), ShellFileIcon(u"y.PDF", true));
  EXPECT_NE(ShellFileIcon(u"a.png", true), ShellFileIcon(u"a.pdf", true));
  const TBytes Question = SystemIcon(IDI_QUESTION);
  EXPECT_EQ(PNGSize(Question), std::make_pair(32, 32));
  EXPECT_NE(Question, SystemIcon(IDI_ERROR));
  EXPECT_EQ(SystemIcon(IDI_WARNING), SystemIcon(IDI_EXCLAMATION));
  EXPECT_EQ(PNGSize(SystemIcon(1234)), std::make_pair(32, 32));
}

TEST(VclTimer, TicksOnTheLoopAndStops) {
  TTimer T(nullptr);
  T.SetInterval(10);
  EXPECT_FALSE(T.Running());  // no handler, no ticks
  std::vector<Int64> At;
  Int64 Armed;
  QueryPerformanceCounter(Armed);
  T.SetOnTimer([&](TObject*) {
    Int64 Now;
    QueryPerformanceCounter(Now);
    At.push_back(Now);
    if (At.size() == 3) T.SetEnabled(false);
  });
  const UInt64 Start = GetTickCount64();
  while (T.Running() && GetTickCount64() - Start < 5000) Application()->HandleMessage();
  ASSERT_EQ(At.size(), 3u);
  EXPECT_FALSE(T.Running());
  // No tick comes before its due time, counted from arming; a late tick may be
  // followed closely by the next (the timer keeps to its schedule), so the spacing
  // of two ticks proves nothing on a loaded machine. A millisecond of slack for the
  // loop's cached clock.
  EXPECT_GE((At[2] - Armed) / 1000000, 29) << (At[2] - Armed);
}

TEST(VclTimer, AHandlerMayFreeItsTimer) {
  auto* T = new TTimer(nullptr);
  T->SetInterval(1);
  bool Fired = false;
  T->SetOnTimer([&](TObject*) {
    Fired = true;
    delete T;
  });
  for (int I = 0; I < 1000 && !Fired; ++I) Application()->HandleMessage();
  EXPECT_TRUE(Fired);
  Application()->ProcessMessages();
}

TEST(VclDialogs, FiltersMatchIgnoringCase) {
  const struct { const char16_t* Name; const char16_t* Masks; bool Want; } Cases[] = {
      {u"FONT.TTF", u"*.ttf;*.otf", true}, {u"a.OtF", u"*.ttf;*.otf", true}, {u"a.ttfx", u"*.ttf", false},
      {u"noext", u"*.*", true},            {u"x.pdf", u" *.woff ; *.pdf", true}, {u"ab.c", u"a?.c", true},
      {u"abc.c", u"a?.c", false},          {u"a.ttf", u"", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(MatchesMaskList(C.Name, C.Masks), C.Want) << StringToUTF8(C.Name);
  const auto F = ParseFilter(u"TrueType|*.ttf;*.otf|PDF|*.pdf|WOFF|*.woff");
  ASSERT_EQ(F.size(), 3u);
  EXPECT_EQ(F[1].Name, u"PDF");
  EXPECT_EQ(F[2].Masks, u"*.woff");

  DialogLog Dialogs;
  TOpenDialog D(nullptr);
  D.SetFilter(u"TrueType|*.ttf;*.otf|PDF|*.pdf");
  Dialogs.FileName = u"/tmp/x.pdf";
  EXPECT_TRUE(D.Execute());
  EXPECT_EQ(D.FileName(), u"/tmp/x.pdf");
  EXPECT_EQ(Dialogs.Asked.back().Kind, dkOpen);
  EXPECT_EQ(Dialogs.Asked.back().Filter, u"TrueType|*.ttf;*.otf|PDF|*.pdf");
  Dialogs.Answer = mrCancel;
  Dialogs.FileName = u"/tmp/other";
  TSaveDialog S(nullptr);
  EXPECT_FALSE(S.Execute());
  EXPECT_EQ(S.FileName(), u"");
  EXPECT_EQ(Dialogs.Asked.back().Kind, dkSave);
  EXPECT_EQ(MessageDlg(u"Sure?", mtConfirmation, {mbYes, mbNo}), mrCancel);
}

TEST(VclPaint, ControlsPaintOnACanvas) {
  TForm Form(nullptr);
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  Panel->SetBounds(0, 0, 20, 10);
  Panel->SetColor(clBlue);
  TCanvas Image(20, 10);
  Panel->PaintTo(Image);
  EXPECT_EQ(Image.Pixels(10, 5), clBlue);  // filled with the panel's colour
  EXPECT_EQ(Image.Pixels(0, 5), ColorToRGB(clBtnHighlight));  // raised bevel
  auto* P = new TProbe(&Form);
  P->SetParent(&Form);
  P->SetBounds(0, 0, 8, 8);
  P->SetColor(clWhite);
  TCanvas Small(8, 8);
  P->PaintTo(Small);
  EXPECT_EQ(Small.Pixels(3, 3), clRed);
  EXPECT_EQ(Small.Pixels(7, 7), clWhite);
  EXPECT_EQ(Small.Pixels(8, 0), clNone);
  Image.Draw(10, 2, Small);  // an image drawn onto another lands at its offset
  EXPECT_EQ(Image.Pixels(13, 5), clRed);
  EXPECT_EQ(Image.Pixels(9, 5), clBlue);
}

TEST(VclMenus, ItemsNamesAndSeparators) {
  TPopupMenu Menu(nullptr);
  auto* A = new TMenuItem(&Menu);
  A->SetCaption(u"-");
  EXPECT_TRUE(A->IsLine());
  Menu.Items()->Add(A);
  auto* B = new TMenuItem(&Menu);
  EXPECT_THROW(B->SetName(u"not valid"), EComponentError);
  B->SetName(u"copy");
  B->SetTag(9928837);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Menu.Items()->Insert(0, B);
  EXPECT_EQ(Menu.Items()->Items(0), B);
  EXPECT_THROW(Menu.Items()->Add(B), EMenuError);
  B->Click();
  B->SetEnabled(false);
  B->Click();
  EXPECT_EQ(Clicks, 1);
  delete B;  // leaves the menu
  EXPECT_EQ(Menu.Items()->Count(), 1);
}

TEST(VclEdit, TextChangesRaiseOnChange) {
  TEdit E(nullptr);
  std::vector<String> Seen;
  E.OnChange = [&](TObject*) { Seen.push_back(E.Text()); };
  E.SetMaxLength(5);
  E.SetText(u"longer than five");  // text set in code is kept whole
  E.TextEdited(u"typed");
  E.TextEdited(u"typed");  // no change, no event
  EXPECT_EQ(Seen, (std::vector<String>{u"longer than five", u"typed"}));
}

}  // namespace

TEST(VclPaint, ALockedCanvasKeepsItsContext) {
  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(8, 8);
  HDC dc = CreateSurfaceDC(s.get());
  TCanvas c;
  c.BeginPaint(CairoFromDC(dc), {0, 0, 8, 8});
  c.Lock();
  c.Lock();
  EXPECT_EQ(c.LockCount(), 2);
  // Another thread cannot take it meanwhile.
  std::atomic<bool> got{true};
  std::thread other([&] { got = c.TryLock(); });
  other.join();
  EXPECT_FALSE(got);
  // The paint ends while the canvas is held: the context stays until the last Unlock.
  c.EndPaint();
  c.Unlock();
  EXPECT_EQ(c.Handle(), dc);
  DeleteDC(dc);
  c.FillRect({0, 0, 8, 8});  // still drawable: the canvas holds its own reference
  c.Unlock();
  EXPECT_EQ(c.Handle(), nullptr);
  EXPECT_EQ(c.LockCount(), 0);
  c.Unlock();  // unmatched: nothing
  EXPECT_EQ(c.LockCount(), 0);
}
