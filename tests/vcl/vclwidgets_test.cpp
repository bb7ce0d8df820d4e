// Number box, date and time picker, find and replace dialogs and the hint
// machinery, headless.
#include <gtest/gtest.h>

#include "rtl/datetime.h"
#include "vcl/comctrls.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/numberbox.h"
#include "vcl/stdctrls.h"
#include "rtl/streams.h"

namespace {

// Execute asks the hook again after each mrOk answer and turns that answer into one event, so
// three presses and a cancel make four requests. A press edits the request in place, and the
// dialog's own texts and options take those edits before the event is raised.
TEST(VclFindDialogs, TheHookPressesTheButtons) {
  // Each answer is a button press; the last, Cancel, closes the dialog.
  std::vector<TDialogRequest> Asked;
  std::vector<std::function<void(TDialogRequest&)>> Presses = {
      [](TDialogRequest& Q) {
        Q.FindText = u"needle";
        Q.FindOptions.Include(frMatchCase);
      },
      [](TDialogRequest& Q) {
        Q.ReplaceText = u"pin";
        Q.FindOptions.Include(frReplace);
      },
      [](TDialogRequest& Q) { Q.FindOptions.Include(frReplaceAll); },
  };
  // The copy goes into Asked before the press edits the request, so Asked[n] holds what the dialog
  // offered, not what was answered. The lambda refers to locals of this test, so the hook has to
  // be removed before they go out of scope.
  SetDialogHook([&](TDialogRequest& Q) -> TModalResult {
    Asked.push_back(Q);
    // Asked already counts the current request: with three presses, the fourth call sees 4 > 3 and
    // cancels.
    if (Asked.size() > Presses.size()) return mrCancel;
    Presses[Asked.size() - 1](Q);
    return mrOk;
  });
  TReplaceDialog D(nullptr);
  D.SetFindText(u"first");
  std::vector<std::string> Events;
  // Flags are written in the order of this list, not the order in which they were set, and the
  // expected strings depend on it. Nothing follows the ">" in the first event because the replace
  // text is still empty then.
  auto Opts = [&](const char* Name) {
    std::string S = Name;
    for (auto [O, N] : {std::pair{frFindNext, "+next"}, {frMatchCase, "+case"}, {frDown, "+down"},
                        {frReplace, "+replace"}, {frReplaceAll, "+all"}})
      if (D.Options().Contains(O)) S += N;
    Events.push_back(S + " " + StringToUTF8(D.FindText()) + ">" + StringToUTF8(D.ReplaceText()));
  };
  D.OnFind = [&](TObject*) { Opts("find"); };
  D.OnReplace = [&](TObject*) { Opts("replace"); };
  D.OnClose = [&](TObject*) { Events.push_back("close"); };
  EXPECT_TRUE(D.Execute());
  // A press without a replace flag is reported as a find with frFindNext. The match-case flag from
  // the first press stays for the later events, while frReplace is gone again by the time
  // frReplaceAll arrives.
  EXPECT_EQ(Events, (std::vector<std::string>{"find+next+case+down needle>", "replace+case+down+replace needle>pin",
                                              "replace+case+down+all needle>pin", "close"}));
  ASSERT_EQ(Asked.size(), 4u);
  EXPECT_EQ(Asked[0].Kind, dkReplace);
  EXPECT_EQ(Asked[0].FindText, u"first");
  // What the dialog shows again: the last texts, without the button flags.
  EXPECT_EQ(Asked[3].FindText, u"needle");
  EXPECT_EQ(Asked[3].ReplaceText, u"pin");
  EXPECT_FALSE(Asked[3].FindOptions.Contains(frReplaceAll));
  EXPECT_TRUE(Asked[3].FindOptions.Contains(frMatchCase));

  // A find dialog: no replace event; without hook and display it cannot show.
  TFindDialog F(nullptr);
  // The hook picks a press by the size of Asked, so clearing it restarts the script at the first
  // press. That press sets neither replace flag and is the one find counted below.
  Asked.clear();
  int Found = 0;
  F.OnFind = [&](TObject*) { ++Found; };
  EXPECT_TRUE(F.Execute());
  EXPECT_EQ(Found, 1);
  EXPECT_EQ(Asked[0].Kind, dkFind);
  SetDialogHook(nullptr);
  // With a display and no hook, Execute could open a real dialog and wait for a user, so the
  // refusal is checked only without one.
  if (!Application()->HasDisplay()) {
    EXPECT_FALSE(F.Execute());
  }
}

// A control that sets its own hint text, as the HTML panel does for the element
// under the pointer.
class THintingPanel : public TPanel {
 public:
  using TPanel::TPanel;
  String Text;
  void WndProc(TMessage& M) override {
    // LParam carries the address of the hint record, which is filled in place for the caller.
    // Result 0 lets the hint show.
    if (M.Msg == CM_HINTSHOW) {
      auto* I = reinterpret_cast<THintInfo*>(M.LParam);
      I->HintStr = Text;
      // Left equals right and top equals bottom, so the area is empty: a pointer at (7, 8) gives
      // {7, 8, 7, 8}.
      I->CursorRect = {I->CursorPos.X, I->CursorPos.Y, I->CursorPos.X, I->CursorPos.Y};
      M.Result = 0;
      return;
    }
    TPanel::WndProc(M);
  }
};

TEST(VclHints, TheHintControlItsTextAndItsArea) {
  TForm Form(nullptr);
  auto* Outer = new TPanel(&Form);
  Outer->SetBounds(10, 10, 300, 200);
  Outer->SetParent(&Form);
  Outer->SetShowHint(true);
  Outer->SetHint(u"Outer hint|Status of the outer panel");
  auto* Inner = new TPanel(&Form);  // inherits ShowHint and, being empty, the text
  Inner->SetBounds(20, 20, 100, 50);
  Inner->SetParent(Outer);
  auto* Quiet = new TPanel(&Form);
  Quiet->SetBounds(150, 20, 100, 50);
  Quiet->SetParent(Outer);
  Quiet->SetShowHint(false);
  Quiet->SetHint(u"never shown");
  auto* Own = new THintingPanel(&Form);
  Own->SetBounds(20, 100, 100, 50);
  Own->SetParent(Outer);
  Own->Text = u"element title";

  TApplication* A = Application();
  THintInfo I;
  // Form coordinates add up the origins of the nested panels: 10 for Outer, 20 for Inner, then the
  // offset inside Inner. The expected CursorPos is that last offset alone.
  ASSERT_TRUE(A->GetHintInfo(&Form, {10 + 20 + 5, 10 + 20 + 6}, I));
  EXPECT_EQ(I.HintControl, Inner);
  EXPECT_EQ(I.HintStr, u"Outer hint");
  EXPECT_EQ(I.CursorPos, (TPoint{5, 6}));
  EXPECT_EQ(I.CursorRect, Inner->ClientRect());
  // A child that does not show hints gives way to its parent.
  ASSERT_TRUE(A->GetHintInfo(&Form, {10 + 150 + 1, 10 + 20 + 1}, I));
  EXPECT_EQ(I.HintControl, Outer);
  // The position is relative to the control that gives the hint, not the one under the pointer:
  // (161, 31) less Outer's origin (10, 10) is (151, 21).
  EXPECT_EQ(I.CursorPos, (TPoint{151, 21}));
  // CM_HINTSHOW sets the text and an empty area, so the next move asks again.
  ASSERT_TRUE(A->GetHintInfo(&Form, {10 + 20 + 7, 10 + 100 + 8}, I));
  EXPECT_EQ(I.HintStr, u"element title");
  EXPECT_TRUE(I.CursorRect.IsEmpty());
  Own->Text.clear();
  // The panel writes its empty text over whatever HintStr held, so there is no falling back to
  // Outer's text and no hint is shown.
  EXPECT_FALSE(A->GetHintInfo(&Form, {10 + 20 + 7, 10 + 100 + 8}, I));
  // The form itself shows no hints; OnShowHint and the global switch can refuse.
  EXPECT_FALSE(A->GetHintInfo(&Form, {400, 5}, I));
  // The handler is given the short part of the hint, which is why it compares with the text before
  // the bar.
  A->OnShowHint = [](String& S, bool& CanShow, THintInfo&) { CanShow = S != u"Outer hint"; };
  EXPECT_FALSE(A->GetHintInfo(&Form, {35, 36}, I));
  A->OnShowHint = nullptr;
  A->SetShowHint(false);
  EXPECT_FALSE(A->GetHintInfo(&Form, {35, 36}, I));
  A->SetShowHint(true);
  A->CancelHint();
  EXPECT_FALSE(A->GetHintInfo(&Form, {35, 36}, I));

  // Entering a control: the application's hint is the long part; OnHint once per change.
  std::vector<String> Status;
  // The handler refers to a local vector while the application object outlives this test, so it is
  // taken off again below.
  A->OnHint = [&](TObject*) { Status.push_back(A->Hint()); };
  Inner->Perform(CM_MOUSEENTER);
  Inner->Perform(CM_MOUSEENTER);
  // ShowHint only governs the pop-up: Quiet refuses one, yet its text still becomes the
  // application's hint. The second entry into Inner adds nothing to Status because the hint did
  // not change.
  Quiet->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(A->GetHintInfo(&Form, {35, 36}, I));  // entering ends a cancel
  EXPECT_EQ(Status, (std::vector<String>{u"Status of the outer panel", u"never shown"}));
  A->OnHint = nullptr;
  A->SetHint(u"");
  EXPECT_EQ(GetShortHint(u"a|b|c"), u"a");
  // Only the first bar divides the text; later bars belong to the long part. A text without a bar
  // serves as both parts.
  EXPECT_EQ(GetLongHint(u"a|b|c"), u"b|c");
  EXPECT_EQ(GetLongHint(u"plain"), u"plain");
}

TEST(VclNumberBox, ValuesFormatsLimitsAndKeys) {
  TNumberBox B(nullptr);
  EXPECT_EQ(B.Text(), u"0");
  std::vector<Double> Values;
  B.OnChangeValue = [&](TObject*) { Values.push_back(B.Value()); };
  // Integer mode rounds the value itself and not just its display, as the 13 in the change log
  // shows.
  B.SetValue(12.7);
  EXPECT_EQ(B.Text(), u"13");
  B.SetMode(nbmFloat);
  // Float mode rounds only the text: the log keeps 3.14159 while the box shows 3.14.
  B.SetValue(3.14159);
  EXPECT_EQ(B.Text(), u"3.14");
  B.SetValue(2.5);
  EXPECT_EQ(B.Text(), u"2.5");
  // Currency mode pads to two decimals. Only the text changes, so no change event follows; going
  // back to integer mode below rounds 2.5 to 3 and does raise one.
  B.SetMode(nbmCurrency);
  EXPECT_EQ(B.Text(), u"2.50");
  B.SetMode(nbmInteger);
  EXPECT_EQ(B.Text(), u"3");  // halves away from zero
  // Limits hold while MinValue < MaxValue; typing may pass them until the field is left.
  B.SetMaxValue(10);
  B.TextEdited(u"25");
  EXPECT_EQ(B.Value(), 25);
  B.Perform(WM_KILLFOCUS);
  EXPECT_EQ(B.Value(), 10);
  EXPECT_EQ(B.Text(), u"10");
  B.TextEdited(u"-");  // no number yet: the value stays
  EXPECT_EQ(B.Value(), 10);
  B.TextEdited(u"4");
  B.Perform(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(B.Text(), u"5");
  // Paging up from 5 stops at the limit of 10.
  B.Perform(WM_KEYDOWN, VK_PRIOR);
  EXPECT_EQ(B.Value(), 10);
  // The log has 10 followed directly by 0, so one page down reaches the lower limit. The second
  // press finds the value already there and raises no event.
  B.Perform(WM_KEYDOWN, VK_NEXT);
  B.Perform(WM_KEYDOWN, VK_NEXT);
  EXPECT_EQ(B.Value(), 0);
  EXPECT_EQ(Values, (std::vector<Double>{13, 3.14159, 2.5, 3, 25, 10, 4, 5, 10, 0}));
  B.SetReadOnly(true);
  // Read-only stops the arrow keys as well as typing; otherwise this press would take 0 to 1.
  B.Perform(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(B.Value(), 0);

  const struct {
    Char C;
    bool Integer, Float;
  } Chars[] = {{u'7', true, true}, {u'-', true, true}, {u'.', false, true}, {u'e', false, false}, {u' ', false, false}};
  // The answer depends on the current mode, and each round leaves the box in float mode, so
  // integer mode is set anew for every character.
  for (auto& C : Chars) {
    B.SetMode(nbmInteger);
    EXPECT_EQ(B.IsValidChar(C.C), C.Integer) << char(C.C);
    B.SetMode(nbmFloat);
    EXPECT_EQ(B.IsValidChar(C.C), C.Float) << char(C.C);
  }
}

TEST(VclDateTimePicker, DatesTimesAndWhatTheUserEnters) {
  TDateTimePicker P(nullptr);
  int Changes = 0;
  P.OnChange = [&](TObject*) { ++Changes; };
  // A TDateTime counts whole days with the time of day as the fraction, so a date and a time can
  // simply be added.
  const TDateTime Day = EncodeDate(2026, 12, 12), At = EncodeTime(13, 45, 30, 0);
  P.SetDateTime(Day + At);
  EXPECT_EQ(P.Text(), DateToStr(Day));
  P.SetDate(EncodeDate(2027, 1, 5));  // the time of day stays
  EXPECT_DOUBLE_EQ(P.DateTime(), EncodeDate(2027, 1, 5) + At);
  EXPECT_EQ(Changes, 0);  // set in code

  // UserEntered stands for typing by the user and so raises OnChange, unlike the setters above. A
  // typed date replaces the day and leaves 13:45:30 in place.
  EXPECT_TRUE(P.UserEntered(DateToStr(EncodeDate(2026, 3, 1))));
  EXPECT_DOUBLE_EQ(P.DateTime(), EncodeDate(2026, 3, 1) + At);
  EXPECT_EQ(Changes, 1);
  // Text that cannot be read is refused, and the box goes back to showing the last good date.
  EXPECT_FALSE(P.UserEntered(u"not a date"));
  EXPECT_EQ(P.Text(), DateToStr(EncodeDate(2026, 3, 1)));
  P.SetMinDate(EncodeDate(2026, 1, 1));
  P.SetMaxDate(EncodeDate(2026, 12, 31));
  EXPECT_FALSE(P.UserPickedDate(EncodeDate(2027, 2, 2)));
  EXPECT_TRUE(P.UserPickedDate(EncodeDate(2026, 2, 2)));
  EXPECT_TRUE(P.UserPickedDate(EncodeDate(2026, 2, 2)));  // the same day again: no change
  // One change came from the typed date and one from picking 2 February. The pick outside the
  // limits and the repeated pick added none, although the repeat returned true.
  EXPECT_EQ(Changes, 2);

  P.SetKind(dtkTime);
  EXPECT_EQ(P.Text(), TimeToStr(At));
  EXPECT_TRUE(P.UserEntered(TimeToStr(EncodeTime(8, 5, 0, 0))));
  EXPECT_DOUBLE_EQ(P.DateTime(), EncodeDate(2026, 2, 2) + EncodeTime(8, 5, 0, 0));
  // 3 February lies within the limits, so the refusal comes from the time kind alone.
  EXPECT_FALSE(P.UserPickedDate(EncodeDate(2026, 2, 3)));  // no calendar for times
  EXPECT_EQ(Changes, 3);
}

TEST(VclComboBox, PicksRaiseOnChangeAndCodeDoesNot) {
  TComboBox B(nullptr);
  int Changes = 0;
  B.OnChange = [&](TObject*) { ++Changes; };
  B.Items()->Add(u"one");
  B.Items()->Add(u"two");
  B.SetItemIndex(1);
  EXPECT_EQ(B.Text(), u"two");
  EXPECT_EQ(Changes, 0);
  // Select acts as a pick by the user. The two changes counted below are the move from item 1 to
  // item 0 and the clearing by index 7.
  B.Select(0);
  B.Select(0);  // the same item again: no change
  B.Select(7);  // outside: cleared
  EXPECT_EQ(B.ItemIndex(), -1);
  EXPECT_EQ(B.Text(), u"");
  EXPECT_EQ(Changes, 2);
  B.SetItemIndex(1);
  B.Items()->Delete(1);
  EXPECT_EQ(B.ItemIndex(), -1) << "an index past the items is dropped";
}

// Rows of their own heights: clicks select (ctrl toggles, shift extends), the
// wheel scrolls, a new window measures again.
class TTallRows : public TListBox {
 public:
  using TListBox::TListBox;
  int Measured = 0;

 protected:
  void MeasureItem(Integer Index, Integer& Height) override {
    ++Measured;
    // Heights repeat as 10, 20, 30, so the rows start at 0, 10, 30, 60, 70 and so on. The pixel
    // positions in the test rest on this.
    Height = 10 + 10 * (Index % 3);
  }
};

TEST(VclListBox, VariableRowsSelectionAndScrolling) {
  TTallRows L(nullptr);
  L.SetStyle(lbOwnerDrawVariable);
  // Without a border the client area is the full 60 pixels high, exactly rows 0 to 2.
  L.SetBorderStyle(bsNone);
  L.SetBounds(0, 0, 100, 60);
  for (int i = 0; i < 10; ++i) L.Items()->Add(IntToStr(i));
  int Clicks = 0;
  L.OnClick = [&](TObject*) { ++Clicks; };
  struct {
    Integer Index, Top, Bottom;
  } Rows[] = {{0, 0, 10}, {1, 10, 30}, {2, 30, 60}, {3, 60, 70}};
  for (const auto& R : Rows) {
    EXPECT_EQ(L.ItemRect(R.Index).Top, R.Top);
    EXPECT_EQ(L.ItemRect(R.Index).Bottom, R.Bottom);
  }
  EXPECT_EQ(L.ItemAtPos({5, 35}), 2);
  // Row 3 spans 60 to 70, so y = 65 falls inside it but past the visible 60 pixels.
  EXPECT_EQ(L.ItemAtPos({5, 65}), -1) << "below the client area";
  const int Once = L.Measured;
  L.ItemRect(3);
  EXPECT_EQ(L.Measured, Once) << "each row measured once";
  // This makes sure there is a window to recreate; the new one drops the stored row heights.
  L.HandleNeeded();
  L.RecreateWnd();
  L.ItemRect(3);
  EXPECT_GT(L.Measured, Once);

  L.Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 15));
  L.Perform(WM_LBUTTONUP, 0, PointToLParam(5, 15));
  EXPECT_EQ(L.ItemIndex(), 1);
  EXPECT_EQ(Clicks, 1) << "one click per press, none for the release";
  L.SetMultiSelect(true);
  // y = 40 is in row 2. Row 1 stays selected from the single-select click, so ctrl adds to it.
  L.Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointToLParam(5, 40));
  EXPECT_TRUE(L.Selected(1));
  EXPECT_TRUE(L.Selected(2));
  L.Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointToLParam(5, 15));
  EXPECT_FALSE(L.Selected(1));
  // The ctrl click just before left the anchor on row 1, even though it deselected that row. Shift
  // selects from there to row 0 and drops row 2, which leaves two rows.
  L.Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, PointToLParam(5, 5));
  EXPECT_EQ(L.SelCount(), 2) << "rows 0 to 1 from the anchor";
  EXPECT_EQ(Clicks, 4);
  L.SetMultiSelect(false);
  EXPECT_EQ(L.SelCount(), 1);

  // One notch down moves the top by three rows, here 10 + 20 + 30 = 60 pixels. ItemRect is
  // measured from the scrolled top, so row 3 moves from 60 to 0.
  EXPECT_EQ(L.Perform(WM_MOUSEWHEEL, MakeWParam(0, Word(SmallInt(-120))), 0), 1);
  EXPECT_EQ(L.TopIndex(), 3);
  EXPECT_EQ(L.ItemRect(3).Top, 0);
  L.Items()->Clear();
  EXPECT_EQ(L.ItemIndex(), -1);
  EXPECT_EQ(L.TopIndex(), 0);
  EXPECT_EQ(L.ItemsBottom(), 0);
}

TEST(VclMemo, LinesAndTextAreOneText) {
  TMemo M(nullptr);
  int Changes = 0;
  M.OnChange = [&](TObject*) { ++Changes; };
  M.SetText(u"one\ntwo");
  EXPECT_EQ(M.Lines()->Count(), 2);
  EXPECT_EQ(M.Lines()->Strings(1), u"two");
  EXPECT_EQ(Changes, 1);
  // A bare line feed is accepted as a break on input, but changing the lines rebuilds the whole
  // text with CR LF, including the first break.
  M.Lines()->Add(u"three");
  EXPECT_EQ(M.Text(), u"one\r\ntwo\r\nthree");
  EXPECT_EQ(Changes, 2);
  M.TextEdited(u"typed");
  EXPECT_EQ(M.Lines()->Count(), 1);
  EXPECT_EQ(M.Text(), u"typed");
  EXPECT_EQ(Changes, 3);
  M.TextEdited(u"typed");
  EXPECT_EQ(Changes, 3) << "the same text is no change";
}

// A W x H picture: left half red, right half blue, as PNG bytes.
TBytes TwoColourPNG(Integer W, Integer H) {
  TCanvas C(W, H);
  C.SetBrushColor(clRed);
  // Right and bottom edges are exclusive: at a width of 40, red covers columns 0 to 19 and blue 20
  // to 39.
  C.FillRect({0, 0, W / 2, H});
  C.SetBrushColor(clBlue);
  C.FillRect({W / 2, 0, W, H});
  return C.SaveToPNGBytes();
}

TEST(VclPictures, LoadSaveAndRefuse) {
  TPicture P;
  int Changes = 0;
  P.OnChange = [&](TObject*) { ++Changes; };
  const TBytes Png = TwoColourPNG(40, 20);
  P.LoadFromBytes(Png);
  EXPECT_EQ(P.Width(), 40);
  EXPECT_EQ(P.Height(), 20);
  EXPECT_EQ(P.Image()->Pixels(5, 5), clRed);
  EXPECT_EQ(P.Image()->Pixels(35, 5), clBlue);
  TBytesStream Out;
  P.SaveToStream(&Out);
  EXPECT_EQ(Out.Bytes(), Png);  // saved in its own format, as loaded
  EXPECT_THROW(P.LoadFromBytes(TBytes{1, 2, 3, 4}), EInvalidGraphic);
  // Forty bytes still hold the PNG signature and size header (8 + 25 bytes), so this load has to
  // fail on the missing image data, not on an unknown format.
  EXPECT_THROW(P.LoadFromBytes(TBytes(Png.begin(), Png.begin() + 40)), EInvalidGraphic);  // cut short
  EXPECT_EQ(P.Width(), 40);  // unchanged by a failed load
  EXPECT_EQ(Changes, 1);
  // A real icon file through the system's loaders.
  TPicture Icon;
  Icon.LoadFromFile(u"/usr/share/icons/Adwaita/512x512/places/folder-open.png");
  EXPECT_EQ(Icon.Width(), 512);
}

TEST(VclImage, WhereThePictureIsDrawn) {
  TForm Form(nullptr);
  auto* I = new TImage(&Form);
  I->SetParent(&Form);
  I->SetBounds(0, 0, 100, 100);
  struct {
    Integer W, H;
    bool Stretch, Proportional, Center;
    TRect Want;
  } Cases[] = {
      {40, 20, false, false, false, {0, 0, 40, 20}},   {40, 20, false, false, true, {30, 40, 70, 60}},
      {40, 20, true, false, false, {0, 0, 100, 100}},  {40, 20, true, true, false, {0, 0, 100, 50}},
      {40, 20, false, true, false, {0, 0, 40, 20}},    {200, 100, false, true, false, {0, 0, 100, 50}},
      {200, 100, false, true, true, {0, 25, 100, 75}}, {20, 40, true, true, false, {0, 0, 50, 100}},
      {300, 60, true, true, true, {0, 40, 100, 60}},
  };
  for (auto& C : Cases) {
    I->Picture().LoadFromBytes(TwoColourPNG(C.W, C.H));
    I->SetStretch(C.Stretch);
    I->SetProportional(C.Proportional);
    I->SetCenter(C.Center);
    // Proportional alone shrinks but never enlarges: 40 x 20 stays as it is, while 200 x 100
    // becomes 100 x 50. With Stretch it also enlarges, so 20 x 40 grows by 2.5 to 50 x 100. In the
    // last case 300 x 60 shrinks to 100 x 20, and centring puts its top at (100 - 20) / 2 = 40.
    EXPECT_EQ(I->DestRect(), C.Want) << C.W << "x" << C.H << " " << C.Stretch << C.Proportional << C.Center;
  }
  // Stretched to the client area: the halves fill the control.
  I->SetProportional(false);
  // Stretch is still on from the last case, so only the other two settings are cleared.
  I->SetCenter(false);
  I->Picture().LoadFromBytes(TwoColourPNG(40, 20));
  TCanvas Out(100, 100);
  I->PaintTo(Out);
  EXPECT_EQ(Out.Pixels(20, 80), clRed);
  EXPECT_EQ(Out.Pixels(80, 20), clBlue);
  I->SetAutoSize(true);
  EXPECT_EQ(I->Width(), 40);
  EXPECT_EQ(I->Height(), 20);
}

TEST(VclImageList, StripsScalingAndBytes) {
  TImageList L(nullptr);
  TCanvas Strip(48, 16);
  for (Integer K = 0; K < 3; ++K) {
    Strip.SetBrushColor(K == 0 ? clRed : K == 1 ? clLime : clBlue);
    Strip.FillRect({K * 16, 0, K * 16 + 16, 16});
  }
  // A wide image is cut into pieces of the list's width: 48 / 16 gives three. Add returns the
  // index of the first piece.
  EXPECT_EQ(L.Add(Strip), 0);
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.Images(1).Pixels(0, 0), clLime);
  EXPECT_EQ(L.Images(2).Pixels(15, 15), clBlue);
  TPicture Small;
  Small.LoadFromBytes(TwoColourPNG(10, 10));
  EXPECT_EQ(L.Add(Small), 3);  // scaled to 16 x 16
  EXPECT_EQ(L.Images(3).Width(), 16);
  EXPECT_EQ(L.Images(3).Pixels(2, 8), clRed);
  EXPECT_EQ(L.Images(3).Pixels(13, 8), clBlue);
  // An item handed on as image bytes reads back as the same image.
  TPicture Back;
  Back.LoadFromBytes(L.GetImageBytes(1));
  EXPECT_EQ(Back.Width(), 16);
  EXPECT_EQ(Back.Image()->Pixels(8, 8), clLime);
  TCanvas Target(40, 20);
  L.Draw(Target, 20, 2, 2);
  L.Draw(Target, 0, 0, 99);  // nothing
  // Image 2 was drawn at (20, 2) and covers columns 20 to 35 and rows 2 to 17, so this point is
  // inside it.
  EXPECT_EQ(Target.Pixels(25, 10), clBlue);
  L.Delete(0);
  EXPECT_EQ(L.Images(0).Pixels(0, 0), clLime);
  // Deleting image 0 moved the others down and left three, so index 3 is now past the end. Images
  // and Delete throw on a bad index, whereas Draw ignores it.
  EXPECT_THROW(L.Images(3), EListError);
  EXPECT_THROW(L.Delete(-1), EListError);
  // A new image size empties the list.
  L.SetSize(32, 32);
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Add(TPicture()), -1);
}

}  // namespace
