// The HTML panel without a display: document life, the click list, scrolling,
// zoom, keys, URL and image resolution, and the virtual image sources.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/clipboard.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"
#include "panel/docdriver.h"
#include "panel/floatwindow.h"
#include "panel/imagesources.h"
#include "panel/panel.h"
#include "render/htglobal.h"
#include "render/scriptadapter.h"
#include "core/filetext.h"
#include "rtl/fileutils.h"
#include "rtl/sysutils.h"
#include "render/textelement.h"
#include "rtti/rttitypes.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/menus.h"
#include "vcl/printers.h"

// Reaches the panel's input handlers as the window layer calls them.
struct THtPanelTestAccess {
  static void Key(THtPanel* P, Word K, TShiftState S) { P->KeyDown(K, S); }
  static bool Wheel(THtPanel* P, TShiftState S, Integer D) { return P->DoMouseWheel(S, D, {10, 10}); }
  // The first picture from texts of MinChars characters, handed to Probe instead
  // of a window (nil: a window, as without a display there is none).
  static void Preview(THtPanel* P, size_t MinChars, std::function<void(THtDocument*)> Probe) {
    THtPanel::PreviewMinChars = MinChars;
    P->FPreviewProbe = std::move(Probe);
  }
  // Runs Busy in place of the main loop's events while a sliced build goes on
  // (at every busy call), and runs the build waiting for the main loop.
  static void Busy(THtPanel* P, std::function<void()> Busy) {
    THtPanel::SliceMicros = Busy ? 0 : 4000;
    P->FBusyProbe = std::move(Busy);
  }
  static void Build(THtPanel* P) { P->RunSlicedBuild(); }
};

namespace {

class TPanelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitializeCore();
    InitializeCSS();
    InitializeDraw();
    InitializeBackends();
    InitializeRender();
    InitializePanel();
  }
  void TearDown() override {
    FinalizePanel();
    FinalizeRender();
    FinalizeBackends();
    FinalizeDraw();
    ReleaseRasterCaches();
  }
};

[[maybe_unused]] ::testing::Environment* const PanelEnvironment =
    ::testing::AddGlobalTestEnvironment(new TPanelEnvironment);

std::string U8(const String& S) { return ToUTF8(S); }
std::string TRecordingName(TElement* E) { return E ? U8(E->GetAttribute(u"id")) : "nil"; }

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 400, 300);
    P = new THtPanel(Form.get());
    P->SetBounds(0, 0, 300, 200);
  }
  // A document of a given height: the panel sees its content height.
  void Tall(Integer Height) {
    P->HTML()->SetText(u"<div id=a><p id=b>text</p></div><div id=target>t</div>");
    ASSERT_TRUE(P->Document());
    P->Document()->WritableBox().ContentHeight = Single(Height);
    P->Document()->WritableBox().ContentWidth = 300;
  }
  TElement* E(const char* Id) {
    for (TElement* e = P->Document(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == UTF8ToString(Id)) return e;
    return nullptr;
  }
  void Click(TMouseButton B, std::vector<TElement*> Chain) {
    const UINT down = B == mbLeft ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    const UINT up = B == mbLeft ? WM_LBUTTONUP : WM_RBUTTONUP;
    P->Perform(down, B == mbLeft ? MK_LBUTTON : MK_RBUTTON, PointToLParam(10, 10));
    // What the document reports while it delivers the release's click events.
    for (TElement* e : Chain) P->AddClickedElement(e);
    P->Perform(up, 0, PointToLParam(10, 10));
  }
  std::unique_ptr<TForm> Form;
  THtPanel* P = nullptr;
};

TEST_F(Panel, DocumentExistsOnlyWithAParentAndEveryTextChangeRebuildsIt) {
  auto* loose = new THtPanel(nullptr);
  loose->HTML()->SetText(u"<p>early</p>");
  EXPECT_FALSE(loose->Document());
  loose->SetParent(Form.get());
  ASSERT_TRUE(loose->Document());
  EXPECT_EQ(U8(loose->Document()->GetInnerText()).find("early") != std::string::npos, true);
  delete loose;

  P->SetParent(Form.get());
  P->HTML()->SetText(u"<p>one</p>");
  THtDocument* first = P->Document();
  ASSERT_TRUE(first);
  P->Styles()->SetText(u"p{color:red}");
  EXPECT_NE(P->Document(), nullptr);
  EXPECT_EQ(P->Scale(), 100);
  // The zoom survives rebuilds.
  P->SetScale(150);
  P->HTML()->SetText(u"<p>two</p>");
  EXPECT_EQ(P->Scale(), 150);
  // Emptied once parsed, the markup still shows.
  P->ClearHTMLAfterLoad = true;
  P->HTML()->SetText(u"<p>three</p>");
  EXPECT_EQ(P->HTML()->Count(), 0);
  EXPECT_NE(U8(P->Document()->GetInnerText()).find("three"), std::string::npos);
  P->HTML()->SetText(u"<p>four</p>\n<p>five</p>");
  EXPECT_EQ(P->HTML()->Count(), 0);
  EXPECT_NE(U8(P->Document()->GetInnerText()).find("five"), std::string::npos);
  // Removing the parent keeps the document; the next change builds none.
  P->SetParent(nullptr);
  EXPECT_TRUE(P->Document());
  P->Styles()->SetText(u"p{}");
  EXPECT_FALSE(P->Document());
}

// The list emptied after a load hands its text over: what Text() gives, and a
// page of one line (a large generated page) without a copy of its characters.
TEST(PanelLines, TakenTextIsTheListsTextAndOneLineIsNotCopied) {
  const std::vector<std::vector<String>> lists = {
      {}, {u""}, {u"<p>a</p>"}, {u"<p>a</p>", u"<p>b</p>"}, {u"", u"x"}};
  for (const std::vector<String>& lines : lists) {
    THtPanelLines l;
    for (const String& s : lines) l.Add(s);
    const String want = l.Text();
    EXPECT_EQ(U8(l.TakeText()), U8(want));
  }
  String big(100000, u'x');
  big.reserve(big.size() + 2);
  const Char* chars = big.data();
  THtPanelLines l;
  l.SetText(std::move(big));
  const String taken = l.TakeText();
  EXPECT_EQ(taken.data(), chars);
  EXPECT_EQ(taken.size(), 100002u);
  EXPECT_EQ(U8(taken.substr(99999)), "x\r\n");
}

// A text made in pieces is the start and the pieces joined, with the line break
// at its end, whether the length expected is short of the whole (the room grows),
// exact or far above it; the pieces' buffer is reused, so the text is copied
// whole only when the room grows.
TEST(PanelLines, PiecesAppendedAsTheyComeWhateverTheLengthExpected) {
  for (const size_t expected : {size_t(0), size_t(1000), size_t(4000), size_t(1) << 20}) {
    String text = u"start\r\n", want = u"start";
    Integer made = 0, between = 0;
    const THtPanel::TTextPieces next = [&](String& Piece, size_t& Expected) {
      if (made == 40) return false;
      Piece.clear();
      Piece.append(size_t(made) * 5 % 97 + 1, Char(u'a' + made % 26));
      ++made;
      Expected = expected;
      return true;
    };
    for (Integer i = 0; i < 40; ++i) want.append(size_t(i) * 5 % 97 + 1, Char(u'a' + i % 26));
    AppendPieces(text, next, expected, u"\r\n", [&] { ++between; });
    EXPECT_EQ(U8(text), U8(want + u"\r\n")) << expected;
    EXPECT_EQ(between, 41) << expected;
  }
}

TEST_F(Panel, ClickListRunsInnermostFirstAndRebuildsOnceAfterTheWalk) {
  P->SetParent(Form.get());
  Tall(100);
  std::vector<std::string> log;
  THtDocument* before = P->Document();
  P->OnElementClick = [&](TObject*, TElement* El) {
    log.push_back("click " + TRecordingName(El));
    // A rebuild asked for inside the handler waits for the walk to end.
    P->HTML()->SetText(u"<p>rebuilt</p>");
    P->HTML()->Add(u"<p>twice</p>");
    EXPECT_EQ(P->Document(), before);
  };
  P->OnElementClickEx = [&](TElement* El, TMouseButton B, TShiftState S) {
    log.push_back("ex " + TRecordingName(El) + (B == mbRight && S.Contains(ssRight) ? " right" : " left"));
  };
  Click(mbLeft, {E("b"), E("a")});
  EXPECT_EQ(log, (std::vector<std::string>{"click b", "ex b left", "click a", "ex a left"}));
  EXPECT_NE(U8(P->Document()->GetInnerText()).find("twice"), std::string::npos);
  EXPECT_TRUE(P->ClickList().empty());

  // A right click raises only OnElementClickEx.
  Tall(100);
  P->OnElementClick = [&](TObject*, TElement* El) { log.push_back("click " + TRecordingName(El)); };
  log.clear();
  Click(mbRight, {E("b")});
  EXPECT_EQ(log, (std::vector<std::string>{"ex b right"}));
}

TEST_F(Panel, AHandlerThatFreesThePanelEndsTheWalk) {
  P->SetParent(Form.get());
  Tall(100);
  Integer calls = 0;
  P->OnElementClick = [&](TObject*, TElement*) {
    ++calls;
    delete P;  // the panel goes with its document and click list
    P = nullptr;
  };
  Click(mbLeft, {E("b"), E("a")});
  EXPECT_EQ(calls, 1);
}

TEST_F(Panel, InPageLinksScrollTheTargetTenPixelsBelowTheTop) {
  P->SetParent(Form.get());
  P->HTML()->SetText(u"<a id=l href='#target'>go</a><div id=target>t</div>");
  P->Document()->WritableBox().ContentHeight = 2000;
  TElement* target = E("target");
  ASSERT_TRUE(target);
  target->WritableBox().OuterRect = {0, 500, 300, 520};
  target->Rects(0);
  TElement* link = E("l");
  Click(mbLeft, {link});
  // The box sits where its real top says; the view starts 10 pixels above it.
  EXPECT_EQ(P->OffsetY, Integer(target->GetRealTop() + target->Rects(0).Top) - 10);
  // With OnUrlClick the handler alone runs.
  P->OffsetY = 0;
  TElement* got = nullptr;
  P->OnUrlClick = [&](TObject*, TElement* El) { got = El; };
  Click(mbLeft, {link});
  EXPECT_EQ(got, link);
  EXPECT_EQ(P->OffsetY, 0);
}

TEST_F(Panel, ScrollingClampsToTheDocumentAndKeysFollowTheTable) {
  P->SetParent(Form.get());
  Tall(1000);
  const Integer h = P->ClientHeight();
  struct Case {
    Word Key;
    TShiftState Shift;
    Integer From, To;
  } cases[] = {
      {VK_DOWN, {}, 0, 16},
      {VK_UP, {}, 16, 0},
      {VK_UP, {}, 0, 0},
      {VK_NEXT, {}, 0, h},
      {VK_PRIOR, {}, h, 0},
      {VK_END, {ssCtrl}, 0, 1000 - h},
      {VK_END, {}, 0, 0},  // without Ctrl nothing
      {VK_HOME, {ssCtrl}, 500, 0},
      {VK_NEXT, {}, 1000 - h, 1000 - h},  // the last screenful stays
  };
  // The key handler itself, with the shift states of the table.
  for (const Case& c : cases) {
    P->OffsetY = c.From;
    THtPanelTestAccess::Key(P, c.Key, c.Shift);
    EXPECT_EQ(P->OffsetY, c.To) << "key " << c.Key << " from " << c.From;
  }
  // A document shorter than the view scrolls back to the top on any scroll.
  P->Document()->WritableBox().ContentHeight = 50;
  P->OffsetY = 40;
  P->ScrollY(5);
  EXPECT_EQ(P->OffsetY, 0);
}

TEST_F(Panel, CopyKeysPutTheSelectionOnTheClipboard) {
  P->SetParent(Form.get());
  P->SetEnableSelection(true);
  P->HTML()->SetText(u"<body><p id=a>abcdef</p><p id=b>gh&lt;i</p></body>");
  THtClipboard::SetHTML(u"<i>before</i>", u"before", u"");
  // Nothing selected: the clipboard keeps what it had.
  THtPanelTestAccess::Key(P, u'C', {ssCtrl});
  EXPECT_EQ(U8(THtClipboard::GetText()), "before");
  TDocSelection* sel = P->Document()->Selection.get();
  sel->SetStart(static_cast<TElement*>(E("a")->GetChild(0)), 3);
  sel->SetEnd(static_cast<TElement*>(E("b")->GetChild(0)), 4);
  for (Word key : {Word(u'C'), Word(VK_INSERT)}) {
    THtClipboard::SetHTML(u"<i>before</i>", u"before", u"");
    THtPanelTestAccess::Key(P, key, {ssCtrl});
    // The Unicode text of a text with line breaks ends with CR LF on the clipboard.
    EXPECT_EQ(U8(THtClipboard::GetText()), "cdef\r\ngh<\r\n") << key;
    EXPECT_NE(U8(THtClipboard::GetHTML()).find("<!--StartFragment-->\r\n<body><p id=\"a\">cdef</p>"
                                               "<p id=\"b\">gh&lt;</p></body>"),
              std::string::npos)
        << key;
  }
}

// Find through the dialog's options: one-character searches move both ways, a
// whole-word search passes every match inside a word, replace all ends.
TEST_F(Panel, FindAndReplaceThroughTheDialogs) {
  P->SetParent(Form.get());
  P->SetEnableSelection(true);
  P->HTML()->SetText(u"<body><p id=a>a banana and an apple</p><p id=b>Banana</p></body>");
  TDocSelection* sel = P->Document()->Selection.get();
  TElement* a = E("a")->GetChild(0);
  TElement* b = E("b")->GetChild(0);
  const auto at = [&] { return std::make_pair(sel->RealStartElement, sel->RealStartPos); };
  // Every "a" in order, then back up through them one by one.
  const std::vector<std::pair<TElement*, Integer>> hits = {{a, 1}, {a, 4},  {a, 6}, {a, 8}, {a, 10},
                                                           {a, 14}, {a, 17}, {b, 2}, {b, 4}, {b, 6}};
  for (const auto& h : hits) {
    ASSERT_TRUE(P->FindNextMatch(u"a", true, false, false));
    EXPECT_EQ(at(), h);
    EXPECT_EQ(sel->RealEndPos, h.second + 1);
  }
  EXPECT_FALSE(P->FindNextMatch(u"a", true, false, false));
  sel->SetStart(b, 6);
  sel->SetEnd(b, 7);
  for (size_t i = hits.size() - 1; i-- > 0;) {
    ASSERT_TRUE(P->FindNextMatch(u"a", false, false, false));
    EXPECT_EQ(at(), hits[i]);
  }
  // Whole words: "an" inside banana (twice) and in "and" is passed over.
  sel->Clear();
  ASSERT_TRUE(P->FindNextMatch(u"an", true, false, true));
  EXPECT_EQ(at(), std::make_pair(a, Integer(14)));
  sel->SetStart(b, 1);
  sel->SetEnd(b, 2);
  ASSERT_TRUE(P->FindNextMatch(u"an", false, false, true));
  EXPECT_EQ(at(), std::make_pair(a, Integer(14)));
  EXPECT_FALSE(P->FindNextMatch(u"", true, false, false));
  // The dialogs: a find that misses clears the selection; replace all of "a"
  // by "ba" ends, as many replacements as the texts have matches.
  std::vector<TDialogRequest> answers;
  SetDialogHook([&](TDialogRequest& R) {
    if (answers.empty()) return mrCancel;
    const TFindOptions o = answers.front().FindOptions;
    R.FindText = answers.front().FindText;
    R.ReplaceText = answers.front().ReplaceText;
    R.FindOptions = o;
    answers.erase(answers.begin());
    return mrOk;
  });
  TDialogRequest miss;
  miss.FindText = u"zebra";
  miss.FindOptions = {frDown, frFindNext};
  answers = {miss};
  P->FindDialog();
  EXPECT_TRUE(sel->Empty());
  TDialogRequest all;
  all.FindText = u"a";
  all.ReplaceText = u"ba";
  all.FindOptions = {frDown, frReplaceAll};
  answers = {all};
  P->ReplaceDialog();
  SetDialogHook(nullptr);
  EXPECT_EQ(U8(static_cast<TTextElement*>(E("a")->GetChild(0))->Content()), "ba bbanbanba band ban bapple");
  EXPECT_EQ(U8(static_cast<TTextElement*>(E("b")->GetChild(0))->Content()), "Bbanbanba");
}

// A double click selects the word at the press, a third click soon after the
// paragraph.
TEST_F(Panel, DoubleAndTripleClicksSelectWordAndParagraph) {
  P->SetParent(Form.get());
  P->SetEnableSelection(true);
  P->HTML()->SetText(u"<body><p id=a>first words here</p><p id=b>other</p></body>");
  TDocSelection* sel = P->Document()->Selection.get();
  auto* t = static_cast<TTextElement*>(E("a")->GetChild(0));
  // Where the press put the caret (set here: no layout without a window).
  const auto press = [&](UINT Msg) {
    P->Perform(Msg, MK_LBUTTON, PointToLParam(10, 10));
    sel->Clear();
    sel->SetStart(t, 9);
    P->Perform(WM_LBUTTONUP, 0, PointToLParam(10, 10));
  };
  P->DoubleClickTime = 0;
  press(WM_LBUTTONDOWN);
  EXPECT_TRUE(sel->Empty());
  press(WM_LBUTTONDBLCLK);
  EXPECT_EQ(U8(P->Document()->GetSelectedText()), "words");
  press(WM_LBUTTONDOWN);
  EXPECT_EQ(U8(P->Document()->GetSelectedText()), "first words here");
  // Long after the double click: a plain click again.
  P->DoubleClickTime = 1;
  press(WM_LBUTTONDOWN);
  EXPECT_TRUE(sel->Empty());
}

// Records the scripts a document hands to its adapter.
class TRecordingScripts : public THtScriptAdapter {
 public:
  std::vector<std::string> Runs;
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Runs.push_back((Element ? U8(Element->GetAttribute(u"id")) : "nil") + " " + U8(Event) + " " + U8(Script));
  }
};

TEST_F(Panel, PopupMenusTakeTheMarkupItemsOfTheElementUnderThePoint) {
  auto* menu = new TPopupMenu(Form.get());
  auto* own = new TMenuItem(menu);
  own->SetCaption(u"Own");
  menu->Items()->Add(own);
  P->SetPopupMenu(menu);
  TRecordingScripts scripts;
  P->SetScriptAdapter(&scripts);
  P->SetParent(Form.get());
  P->HTML()->SetText(
      u"<div id=a><popup-menu>skipped<item caption='Copy' name='miCopy' onclick='copy()' imageindex='3'></item>"
      u"<item caption='Paste' onclick='paste()'></item></popup-menu><p id=b>inside</p></div><p id=c>outside</p>");
  auto popupAt = [&](const char* Id) {
    const TRectF r = DocElementBox(E(Id));
    menu->Popup(P->ClientToScreen({Integer(r.Left) + 2, Integer(r.Top) + 2}).X,
                P->ClientToScreen({Integer(r.Left) + 2, Integer(r.Top) + 2}).Y);
    std::vector<std::string> items;
    for (Integer i = 0; i < menu->Items()->Count(); ++i) {
      TMenuItem* it = menu->Items()->Items(i);
      items.push_back(U8(it->Caption()) + (it->Tag() == kMarkupMenuTag ? "*" : "") + "|" + U8(it->Name()) + "|" +
                      U8(it->Hint()) + "|" + std::to_string(it->ImageIndex()));
    }
    return items;
  };
  const std::vector<std::string> inside{"Own|||-1", "-*|||-1", "Copy*|miCopy|copy()|3", "Paste*||paste()|-1"};
  // The nearest ancestor with a popup-menu child gives the items; a second popup
  // replaces them instead of adding them again.
  EXPECT_EQ(popupAt("b"), inside);
  EXPECT_EQ(popupAt("b"), inside);
  // Choosing one runs its onclick with this the element the menu was opened on.
  menu->Items()->Items(3)->Click();
  EXPECT_EQ(scripts.Runs, (std::vector<std::string>{"b click paste()"}));
  // Outside the holder only the menu's own items show.
  EXPECT_EQ(popupAt("c"), (std::vector<std::string>{"Own|||-1"}));
  P->SetScriptAdapter(nullptr);
}

TEST_F(Panel, ZoomIsClampedAndFollowsTheDensity) {
  P->SetParent(Form.get());
  Tall(1000);
  P->SetScale(5);
  EXPECT_EQ(P->Scale(), 10);
  P->SetScale(5000);
  EXPECT_EQ(P->Scale(), 1000);
  P->SetScale(100);
  // Ctrl+wheel at 20 percent zooming out stays at 20.
  P->ScaleMin = 1;
  P->SetScale(20);
  using A = THtPanelTestAccess;
  A::Wheel(P, {ssCtrl}, -120);
  EXPECT_EQ(P->Scale(), 20);
  A::Wheel(P, {ssCtrl}, 120);
  EXPECT_EQ(P->Scale(), 21);
  P->ScaleMin = 10;
  // Ctrl+numpad keys: +10, -10 down to 10, Ctrl+0 back to 100.
  P->SetScale(15);
  A::Key(P, VK_SUBTRACT, {ssCtrl});
  EXPECT_EQ(P->Scale(), 10);
  A::Key(P, VK_ADD, {ssCtrl});
  EXPECT_EQ(P->Scale(), 20);
  A::Key(P, u'0', {ssCtrl});
  EXPECT_EQ(P->Scale(), 100);
  // A pinch ending at 98 percent gives exactly 100.
  P->ZoomGesture(100, true, false);
  P->ZoomGesture(98, false, true);
  EXPECT_EQ(P->Scale(), 100);
  EXPECT_FALSE(P->InZoom());
  // At 144 pixels per inch, 100 percent is a scale factor of 1.5.
  P->SetDPI(144);
  EXPECT_FLOAT_EQ(P->Zoom(), 1.5f);
  EXPECT_EQ(P->Scale(), 100);
  // Plain wheel turns scroll by the delta.
  P->SetDPI(96);
  P->Document()->WritableBox().ContentHeight = 1000;
  P->OffsetY = 0;
  A::Wheel(P, {}, -120);
  EXPECT_EQ(P->OffsetY, 120);
}

TEST_F(Panel, UrlsOfAWebDocumentNeverReachLocalFiles) {
  P->SetParent(Form.get());
  P->HTML()->SetText(u"<p>x</p>");
  const String dir = GetTempDirectory() + u"panel_test_" + UTF8ToString(std::to_string(getpid())) + u"/";
  ForceDirectories(dir + u"a/b");
  const String secret = dir + u"secret.txt";
  WriteFileRaw(secret, "local bytes");
  P->WebLoading = false;
  P->CurrentFile = u"https://example.invalid/page.html";
  EXPECT_EQ(P->DoGetURL(nullptr, secret, nullptr), u"");
  EXPECT_TRUE(P->DefaultGetImage(nullptr, secret, nullptr).empty());
  // A local document reads files next to it, and "../" walks up folders.
  P->CurrentFile = dir + u"a/b/doc.html";
  EXPECT_EQ(P->DoGetURL(nullptr, secret, nullptr), u"local bytes");
  EXPECT_EQ(P->DefaultGetImage(nullptr, u"../../secret.txt", nullptr).size(), 11u);
  EXPECT_TRUE(P->DefaultGetImage(nullptr, u"missing.png", nullptr).empty());
  // A number names an image-list item only with an image list.
  TImageList list;
  TCanvas pic(16, 16);
  list.Add(pic);
  P->Images = &list;
  EXPECT_FALSE(P->DefaultGetImage(nullptr, u"0", nullptr).empty());
  EXPECT_TRUE(P->DefaultGetImage(nullptr, u"7", nullptr).empty());
  P->Images = nullptr;
  DeleteFile(secret);
  RemoveDir(dir + u"a/b");
  RemoveDir(dir + u"a");
  RemoveDir(dir);
}

// Records the encoding each parse is handed.
class TEncodingDocument : public THtDocument {
 public:
  using THtDocument::THtDocument;
  static inline std::vector<THtmlEncoding> Seen;
  void Parse(String HTML, THtmlEncoding AEncoding, Integer ACodePage) override {
    Seen.push_back(AEncoding);
    THtDocument::Parse(std::move(HTML), AEncoding, ACodePage);
  }
};

TEST_F(Panel, LoadFromStringForcesTheEncodingOnce) {
  P->DocumentClass = [](THtCanvasClass C) -> THtDocument* { return new TEncodingDocument(C); };
  P->SetParent(Form.get());
  TEncodingDocument::Seen.clear();
  P->LoadFromString(u"<p>caf\u00e9</p>", heUTF8);
  P->HTML()->SetText(u"<p>again</p>");
  EXPECT_EQ(TEncodingDocument::Seen, (std::vector<THtmlEncoding>{heUTF8, heDefault}));
  EXPECT_THROW(P->LoadfromResource(u"NO_SUCH_RESOURCE"), Exception);
  EXPECT_THROW(P->LoadFromFile(u"/nonexistent/page.html"), Exception);
}

TEST_F(Panel, ManyRebuildsLeaveOneDocument) {
  P->SetParent(Form.get());
  for (Integer i = 0; i < 1000; ++i) P->HTML()->SetText(u"<div><p>row</p><a href='#x'>l</a></div>");
  EXPECT_TRUE(P->Document());
}

TEST(PanelImageSources, DialogIconsByExactNameAndFormsByComponent) {
  TBytes q, Q, logo;
  TWinDialogIcons d;
  EXPECT_TRUE(d.GetImage(u"question", q, 96));
  EXPECT_TRUE(d.GetImage(u"Question", Q, 96));
  EXPECT_TRUE(d.GetImage(u"winlogo", logo, 96));
  EXPECT_EQ(Q, logo);
  THtImageListSource forms;
  TBytes none;
  EXPECT_FALSE(forms.GetImage(u"NoSuchForm/Image1", none, 96));
  auto* f = new TForm(Application());
  f->SetName(u"IconForm");
  auto* list = new TImageList(f);
  list->SetName(u"Icons");
  TCanvas pic(16, 16);
  list->Add(pic);
  TBytes item;
  EXPECT_TRUE(forms.GetImage(u"IconForm/Icons/0", item, 96));
  EXPECT_FALSE(item.empty());
  EXPECT_FALSE(forms.GetImage(u"IconForm/Icons/x", item, 96));
  delete f;
}

TEST(PanelFloatHint, StatesFollowShowHideAndTheTimers) {
  TForm owner;
  auto* p = new THtPanel(&owner);
  p->SetParent(&owner);
  THtFloatWindow* w = p->HtFloatHint;
  ASSERT_TRUE(w);
  w->Show(100, 100, 200, 200, u"<b>hint</b>", nullptr, fwaBlend);
  EXPECT_EQ(w->State(), fwsShowing);
  // A second Show while showing is ignored.
  w->Show(10, 10, 200, 200, u"<b>other</b>", nullptr, fwaNone);
  EXPECT_EQ(w->State(), fwsShowing);
  EXPECT_TRUE(w->ST()->Enabled());
  w->STTimer(nullptr);
  EXPECT_EQ(w->State(), fwsVisible);
  EXPECT_EQ(w->Alpha(), 20);
  for (Integer i = 0; i < 10; ++i) w->AniTimer(nullptr);
  EXPECT_EQ(w->Alpha(), 200);
  EXPECT_FALSE(w->Ani()->Enabled());
  Mouse()->SetCursorPos({1000, 700});
  w->Hide(false);
  EXPECT_EQ(w->State(), fwsHiding);
  // The pointer coming back cancels the hide.
  w->PanelMouseEnter();
  EXPECT_EQ(w->State(), fwsVisible);
  w->Hide(false);
  w->STTimer(nullptr);
  EXPECT_EQ(w->State(), fwsHidden);
  // A hint near the screen's bottom opens above the point.
  w->Show(100, 760, 200, 200, u"<p>low</p>", nullptr, fwaNone);
  ASSERT_TRUE(w->Form());
  EXPECT_LT(w->Form()->Top(), 760);
  // The hint's page fills the form it was placed in.
  ASSERT_TRUE(w->Panel());
  EXPECT_EQ(w->Panel()->Width(), w->Form()->ClientWidth());
  EXPECT_EQ(w->Panel()->Height(), w->Form()->ClientHeight());
  w->Hide(true);
  delete p;
}

// ---- The first picture of a large text -------------------------------------------------------

// What a rebuilt document holds: every element's id, class and box, the text,
// and the content size.
std::string Shot(THtDocument* D) {
  std::string s;
  if (!D) return s;
  for (TElement* e = D; e; e = e->NextElement()) {
    const TRectF r = DocElementBox(e);
    s += U8(e->GetAttribute(u"id")) + "." + U8(e->GetAttribute(u"class")) + " " + std::to_string(r.Left) + "," +
         std::to_string(r.Top) + "," + std::to_string(r.Right) + "," + std::to_string(r.Bottom) + "\n";
  }
  return s + U8(D->GetInnerText()) + "\n" + std::to_string(D->Box().ContentHeight) + "x" +
         std::to_string(D->Box().ContentWidth);
}

// A table of Count cells of 80 x 80 after Head.
String Cells(Integer Count, const String& Head = u"") {
  String s = Head;
  for (Integer i = 0; i < Count; ++i)
    s += u"<div class=\"c\" id=\"c" + IntToStr(i) + u"\"><span>" + IntToStr(i) + u"</span></div>";
  return s;
}

class PanelPreview : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    P->SetParent(Form.get());
    P->Styles()->SetText(u".c {display: inline-block; width: 80px; height: 80px}");
  }
  void TearDown() override {
    THtPanelTestAccess::Preview(P, size_t(1) << 20, nullptr);
    Panel::TearDown();
  }
  // Sets the text with the picture on (any size) and off; the pictures made go
  // to Pictures, and the two documents must be alike.
  void ExpectAlike(const String& Text, std::vector<std::string>* Pictures = nullptr) {
    THtPanelTestAccess::Preview(P, 0, [&](THtDocument* D) {
      EXPECT_NE(D, P->Document());
      // The document being built has not parsed anything yet.
      EXPECT_EQ(P->Document()->GetCount(), 0);
      if (Pictures) Pictures->push_back(Shot(D));
    });
    P->HTML()->SetText(Text);
    const std::string with = Shot(P->Document());
    THtPanelTestAccess::Preview(P, size_t(1) << 20, nullptr);
    P->HTML()->SetText(Text);
    EXPECT_EQ(with, Shot(P->Document()));
  }
};

TEST_F(PanelPreview, ALargeTextShowsAPrefixFirstAndEndsAsWithoutIt) {
  std::vector<std::string> pictures;
  const String text = Cells(3000);
  ExpectAlike(text, &pictures);
  ASSERT_EQ(pictures.size(), 1u);
  // A prefix that fills the 300 x 200 view (3 cells a row, 3 rows at least),
  // not the whole table.
  const std::string whole = Shot(P->Document());
  EXPECT_EQ(pictures[0].find("c2999."), std::string::npos);
  EXPECT_NE(whole.find("c2999."), std::string::npos);
  // The cells in view stand where the whole table puts them.
  for (int i = 0; i < 9; ++i) {
    const std::string id = "\nc" + std::to_string(i) + ".";
    const size_t at = pictures[0].find(id);
    ASSERT_NE(at, std::string::npos) << id;
    const std::string line = pictures[0].substr(at, pictures[0].find('\n', at + 1) - at);
    EXPECT_NE(whole.find(line), std::string::npos) << line;
  }
}

// A text still being made is pictured from its start; the whole text that
// follows paints no second picture, and ends as without one.
TEST_F(PanelPreview, APictureOfTheStartOfATextStillBeingMade) {
  const String text = Cells(3000), start = text.substr(0, text.size() / 4);
  const std::string whole = Shot((P->HTML()->SetText(text), P->Document()));
  P->HTML()->Clear();
  struct Case {
    const char* what;
    size_t size;  // the whole text's expected length
    size_t pictures;
  } cases[] = {{"a long text", text.size(), 1}, {"a short text", 1000, 0}};
  for (const Case& c : cases) {
    std::vector<std::string> pictures;
    THtPanelTestAccess::Preview(P, 80000, [&](THtDocument* D) { pictures.push_back(Shot(D)); });
    P->PaintFirstPicture(start, c.size);
    EXPECT_EQ(pictures.size(), c.pictures) << c.what;
    P->HTML()->SetText(text);
    EXPECT_EQ(pictures.size(), c.pictures ? c.pictures : 1) << c.what;
    EXPECT_EQ(Shot(P->Document()), whole) << c.what;
    // The cells in view stand where the whole table puts them.
    for (int i = 0; i < 9; ++i) {
      const std::string id = "\nc" + std::to_string(i) + ".";
      const size_t at = pictures[0].find(id);
      ASSERT_NE(at, std::string::npos) << c.what << id;
      EXPECT_NE(whole.find(pictures[0].substr(at, pictures[0].find('\n', at + 1) - at)), std::string::npos);
    }
    // The next text has its own picture again.
    P->HTML()->SetText(text + u" ");
    EXPECT_EQ(pictures.size(), 2u) << c.what;
    P->HTML()->Clear();
  }
}

TEST_F(PanelPreview, ACutInsideATagACommentOrAnEntityIsHarmless) {
  // Each runs past the first prefix (32 Ki characters), so the cut falls inside
  // it: after " <i" in a comment, inside an attribute value (inside a tag),
  // within "&#20013;" (no tag to cut before) and across thousands of lines.
  String comment = u"<!--", attr = u"<div title=\"", entity = u"<p>", lines = u"<pre>";
  for (Integer i = 0; i < 10000; ++i) comment += u" <i>";
  comment += u"-->";
  for (Integer i = 0; i < 12000; ++i) attr += u"<b>";
  attr += u"\">x</div>";
  for (Integer i = 0; i < 6000; ++i) entity += u"&#20013;";
  entity += u"</p>";
  for (Integer i = 0; i < 5000; ++i) lines += u"line " + IntToStr(i) + (i % 2 ? u"\n" : u"\r");
  lines += u"</pre>";
  const String heads[] = {comment, attr, entity, lines};
  for (const String& head : heads) {
    std::vector<std::string> pictures;
    ExpectAlike(Cells(800, head), &pictures);
    EXPECT_EQ(pictures.size(), 1u) << U8(head.substr(0, 20));
  }
}

TEST_F(PanelPreview, NoPictureWhenItCouldShowSomethingElse) {
  const String big = Cells(2000);  // some 94,000 characters
  struct Case {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"a small text", [&] { P->HTML()->SetText(Cells(10)); }},
      {"a script", [&] {
         P->Script()->SetText(u"x = 1");
         P->HTML()->SetText(big);
       }},
      {"a script tag in the prefix", [&] { P->HTML()->SetText(u"<SCRIPT>var a;</SCRIPT>" + big); }},
      {"auto height", [&] {
         P->SetAutoHeight(true);
         P->HTML()->SetText(big);
       }},
      {"position kept", [&] {
         P->PreservePositionOnHTMLChange = true;
         P->HTML()->SetText(big);
       }},
      {"a rebuild after a click", [&] {
         P->HTML()->SetText(u"<div id=a><p id=b>text</p></div>");
         P->OnElementClick = [&](TObject*, TElement*) { P->HTML()->SetText(big); };
         Click(mbLeft, {E("b")});
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    Integer pictures = 0;
    THtPanelTestAccess::Preview(P, 80000, [&](THtDocument*) { ++pictures; });
    c.set();
    EXPECT_EQ(pictures, 0) << c.what;
    EXPECT_NE(Shot(P->Document()).find("c"), std::string::npos) << c.what;
    TearDown();
  }
}

// Built in slices, a large text shows its start at once as a live document: a
// wheel notch, a click on a cell and Ctrl+End while the whole document is built
// are answered, the click on the cell the whole table has there; the whole
// document then takes the start's place at the same scroll position (Ctrl+End:
// at its end) and is the one a direct build makes. A new text or the panel freed
// during the build stops it.
TEST_F(PanelPreview, ASlicedBuildAnswersInputWhileTheWholeIsLaidOut) {
  const String text = Cells(3000);
  P->HTML()->SetText(text);
  const std::string direct = Shot(P->Document());
  const Integer directHeight = P->GetDocumentHeight();
  // The cell a direct build puts at a document point.
  auto cellAt = [&](Single X, Single Y) {
    const std::string id = "\n" + std::string(1, 'c');
    for (size_t at = direct.find(id); at != std::string::npos; at = direct.find(id, at + 1)) {
      std::string name;
      float l = 0, t = 0, r = 0, b = 0;
      const std::string line = direct.substr(at + 1, direct.find('\n', at + 1) - at - 1);
      char buf[32] = {};
      if (std::sscanf(line.c_str(), "%31[^.].c %f,%f,%f,%f", buf, &l, &t, &r, &b) == 5 && X >= l && X < r && Y >= t &&
          Y < b)
        return std::string(buf);
    }
    return std::string();
  };
  // The same text made in pieces of 100 cells.
  auto pieces = [&] {
    auto next = std::make_shared<Integer>(0);
    return [next](String& Piece, size_t& Expected) {
      if (*next >= 3000) return false;
      Piece.clear();
      for (Integer i = *next; i < *next + 100; ++i)
        Piece += u"<div class=\"c\" id=\"c" + IntToStr(i) + u"\"><span>" + IntToStr(i) + u"</span></div>";
      *next += 100;
      Expected = Piece.size() * 30;
      return true;
    };
  };
  struct Case {
    const char* what;
    bool end;     // Ctrl+End during the build
    bool pieces;  // the text made in pieces (the input comes while they are made)
  } cases[] = {{"wheel and click", false, false}, {"Ctrl+End", true, false}, {"text in pieces", false, true}};
  for (const Case& c : cases) {
    SetUp();
    P->BuildInSlices = true;
    std::string start;
    THtPanelTestAccess::Preview(P, 80000, [&](THtDocument* D) { start = Shot(D); });
    std::vector<std::string> clicked;
    P->OnElementClick = [&](TObject*, TElement* E) { clicked.push_back(U8(E->GetAttribute(u"id"))); };
    if (c.pieces) {
      P->ClearHTMLAfterLoad = true;
      P->SetTextInPieces(pieces());
    } else {
      P->HTML()->SetText(text);
    }
    // The start is shown and answers; the whole is not built yet.
    ASSERT_TRUE(P->Building()) << c.what;
    EXPECT_EQ(Shot(P->Document()), start);
    EXPECT_EQ(start.find("c2999."), std::string::npos) << c.what;
    Integer busy = 0, offset = -1;
    std::string want;
    THtPanelTestAccess::Busy(P, [&] {
      if (busy++ != 0) return;
      EXPECT_TRUE(THtPanelTestAccess::Wheel(P, {}, -120)) << c.what;
      offset = P->OffsetY;
      EXPECT_GT(offset, 0) << c.what;
      want = cellAt(15, Single(offset + 15));
      // On screen as the window shows it, then clicked.
      TCanvas canvas(P->Width(), P->Height());
      P->PaintTo(canvas);
      P->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(15, 15));
      P->Perform(WM_LBUTTONUP, 0, PointToLParam(15, 15));
      if (c.end) THtPanelTestAccess::Key(P, VK_END, {ssCtrl});
    });
    THtPanelTestAccess::Build(P);
    EXPECT_GT(busy, 1) << c.what;
    EXPECT_FALSE(P->Building()) << c.what;
    ASSERT_FALSE(want.empty()) << c.what;
    EXPECT_NE(std::find(clicked.begin(), clicked.end(), want), clicked.end()) << c.what << " " << want;
    EXPECT_EQ(Shot(P->Document()), direct) << c.what;
    EXPECT_EQ(P->OffsetY, c.end ? directHeight - P->ClientHeight() : offset) << c.what;
    THtPanelTestAccess::Busy(P, nullptr);
    TearDown();
  }
  // Made in pieces without a sliced build, the text is the same.
  SetUp();
  P->SetTextInPieces(pieces());
  EXPECT_EQ(Shot(P->Document()), direct);
  TearDown();
  // A new text during the build stops it; so does the panel freed.
  SetUp();
  P->BuildInSlices = true;
  THtPanelTestAccess::Preview(P, 80000, [&](THtDocument*) {});
  P->HTML()->SetText(text);
  THtPanelTestAccess::Busy(P, [&] { P->HTML()->SetText(Cells(3)); });
  THtPanelTestAccess::Build(P);
  EXPECT_FALSE(P->Building());
  EXPECT_NE(Shot(P->Document()).find("c2."), std::string::npos);
  EXPECT_EQ(Shot(P->Document()).find("c3."), std::string::npos);
  P->HTML()->SetText(text);
  THtPanelTestAccess::Busy(P, [&] { Form.reset(); });
  THtPanelTestAccess::Build(P);
  EXPECT_FALSE(Form);
  P = nullptr;
  SetUp();
}

TEST_F(PanelPreview, NothingOfTheUsersRunsForThePicture) {
  Integer urls = 0, images = 0;
  P->OnGetURL = [&](THtDocument*, const String&, TElement*) {
    ++urls;
    return String(u".c {border: 1px solid}");
  };
  P->OnGetImage = [&](THtDocument*, const String&, TElement*, TBytes&) {
    ++images;
    return false;
  };
  const String text = Cells(3000, u"<link rel=\"stylesheet\" href=\"a.css\"><img src=\"b.png\">");
  std::vector<std::string> pictures;
  THtPanelTestAccess::Preview(P, 0, [&](THtDocument* D) {
    pictures.push_back(Shot(D));
    EXPECT_EQ(D->Control, nullptr);
  });
  P->HTML()->SetText(text);
  const Integer withUrls = urls, withImages = images;
  THtPanelTestAccess::Preview(P, size_t(1) << 20, nullptr);
  urls = images = 0;
  P->HTML()->SetText(text);
  EXPECT_EQ(pictures.size(), 1u);
  EXPECT_EQ(withUrls, urls);
  EXPECT_EQ(withImages, images);
}

}  // namespace

namespace {

// The pages of a printed PDF file (each page object names its box).
Integer PanelPrintedPages(const String& File) {
  std::ifstream in(U8(File), std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Integer n = 0;
  for (size_t at = pdf.find("/MediaBox"); at != std::string::npos; at = pdf.find("/MediaBox", at + 1)) ++n;
  return n;
}

}  // namespace

// Printing goes through a copy of the document paged for print: the dialog's
// range 2-3 and two copies give two jobs of two pages; a portrait then a
// landscape page give two jobs and no blank page. The shown document stays.
TEST_F(Panel, PrintPagesACopyThroughTheDialog) {
  const String dir = GetTempDirectory() + u"panel_print_" + IntToStr(Integer(getpid())) + u"/";
  ForceDirectories(dir);
  Printer()->SetPaperSize(210, 297);
  SetDialogHook([&](TDialogRequest& Q) {
    EXPECT_EQ(Q.Kind, dkPrint);
    Q.FromPage = 2;
    Q.ToPage = 3;
    Q.PageNums = Q.MaxPage >= 3;
    Q.Copies = Q.MaxPage >= 3 ? 2 : 1;
    Q.FileName = dir + u"job%d.pdf";
    return mrOk;
  });
  P->SetParent(Form.get());
  const String brk = u"<p style='page-break-before:always'>";
  P->HTML()->SetText(u"<p>One</p>" + brk + u"Two</p>" + brk + u"Three</p>" + brk + u"Four</p>");
  THtDocument* shown = P->Document();
  TPrintDialog dialog;
  P->Print(&dialog);
  EXPECT_EQ(P->Document(), shown);
  EXPECT_FALSE(shown->Paged);
  ASSERT_EQ(Printer()->Files().size(), 2u);
  for (const String& f : Printer()->Files()) EXPECT_EQ(PanelPrintedPages(f), 2);

  P->HTML()->SetText(u"<doc-section size='A4'></doc-section><p>Portrait</p><doc-section size='A4 landscape'></doc-section>" +
                     brk + u"Landscape</p>");
  P->Print(&dialog);
  ASSERT_EQ(Printer()->Files().size(), 2u);
  EXPECT_EQ(PanelPrintedPages(Printer()->Files()[0]), 1);
  EXPECT_EQ(PanelPrintedPages(Printer()->Files()[1]), 1);
  SetDialogHook(nullptr);
  Printer()->SetFileName(u"");
  Printer()->SetPaperSize(0, 0);
}


namespace {

// Gives a page's scripts a way to rebuild the panel they run in.
class TPanelRebuilder : public TComponent {
  VM_CLASS(TPanelRebuilder, TComponent)
 public:
  THtPanel* Target = nullptr;
  void Rebuild() { Target->HTML()->SetText(u"<p id=rebuilt>rebuilt</p>"); }
};

VM_IMPLEMENT_CLASS(TPanelRebuilder)

}  // namespace

VM_RTTI(TPanelRebuilder, u"Tests") { R.Method(u"Rebuild", &TPanelRebuilder::Rebuild); }

namespace {

// The panel with the script engine's own adapter, as an application runs it;
// errors that reach the application's handler are collected.
class PanelScripts : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    InitializeScript();
    Saved = GetHtGlobal()->GetScriptAdapterClass();
    InitializeScriptAdapter();
    Application()->OnException = [this](TObject*, const Exception& X) { Errors.push_back(U8(X.Message())); };
    Menu = new TPopupMenu(Form.get());
    P->SetPopupMenu(Menu);
    P->SetParent(Form.get());
  }
  void TearDown() override {
    Application()->OnException = nullptr;
    GetHtGlobal()->SetScriptAdapterClass(Saved);
  }
  // Opens the menu on the element and chooses its last item.
  void ChooseLastItemOn(const char* Id) {
    const TRectF r = DocElementBox(E(Id));
    const TPoint at = P->ClientToScreen({Integer(r.Left) + 2, Integer(r.Top) + 2});
    Menu->Popup(at.X, at.Y);
    ASSERT_GT(Menu->Items()->Count(), 0);
    Menu->Items()->Items(Menu->Items()->Count() - 1)->Click();
  }
  CHtScriptAdapter Saved = nullptr;
  TPopupMenu* Menu = nullptr;
  std::vector<std::string> Errors;
};

TEST_F(PanelScripts, AMarkupMenuItemRestylesTheElementAtOnce) {
  P->HTML()->SetText(
      u"<div id=outer><p id=inner>Nested <b>element</b></p><popup-menu><item caption='Mark green' "
      u"onclick=\"this.SetAttribute('style', 'background:#00c000;height:80px')\"></item></popup-menu></div>"
      u"<p id=after>after</p><script type='vantrel'></script>");
  const Single before = DocElementBox(E("after")).Top;
  ChooseLastItemOn("inner");
  EXPECT_TRUE(Errors.empty());
  // Restyled and laid out without waiting for a paint.
  EXPECT_FALSE(P->Document()->Changed);
  EXPECT_EQ(E("inner")->BackgroundColor(), 0xFF00C000u);
  EXPECT_GT(DocElementBox(E("after")).Top, before + 40);
}

TEST_F(PanelScripts, AMenuScriptThatRebuildsThePanelRunsToItsEnd) {
  P->HTML()->SetText(u"<p id=inner>text<popup-menu><item caption='Rebuild' "
                     u"onclick=\"host.Rebuild; this.SetAttribute('title', 'still here')\"></item></popup-menu></p>"
                     u"<script type='vantrel'></script>");
  TPanelRebuilder host;
  host.Target = P;
  static_cast<THtDefScriptAdapter*>(P->Document()->GetScriptAdapter())->RegisterObject(u"host", &host);
  // The old page and its parser live until the script has returned.
  ChooseLastItemOn("inner");
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(E("inner"), nullptr);
  EXPECT_NE(E("rebuilt"), nullptr);
}

TEST_F(PanelScripts, APageWhoseScriptFailsIsShownAndTheErrorReported) {
  struct Case {
    const char16_t* Script;
    const char* Error;
  };
  const Case cases[] = {
      {u"\nvar x = 1;\n", "Unexpected token = at line 2"},  // compiling, while parsing
      // Running the main program, after the first layout.
      {u"begin form.NoSuchMethod; end;", "Method NoSuchMethod not found in class TForm at line 1 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Script));
    Errors.clear();
    EXPECT_NO_THROW(P->HTML()->SetText(
        u"<p id=inner>text<popup-menu><item caption='Mark' onclick=\"this.SetAttribute('title', 'marked')\">"
        u"</item></popup-menu></p><p id=after>after</p><script type='vantrel'>" + String(c.Script) + u"</script>"));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], c.Error);
    // Laid out and wired as any page: the menu's script still runs.
    ASSERT_TRUE(P->Document());
    EXPECT_GT(DocElementBox(E("after")).Top, 0);
    ChooseLastItemOn("inner");
    EXPECT_EQ(U8(E("inner")->GetAttribute(u"title")), "marked");
    EXPECT_EQ(Errors.size(), 1u);
  }
}

}  // namespace
