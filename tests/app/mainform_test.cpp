// The main window without a display: its layout, the toolbar's script reaching
// the form, and the open, pick, drag, copy, sample-text and save flows on real
// fonts, with the dialogs answered by the test hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "app/glyphpages.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "backends/clipboard.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "panel/docdriver.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "render/svg/svgelements.h"
#include "rtl/fileutils.h"
#include "rtl/sysutils.h"

// The glyph table panel's seams: its pictures go to a probe instead of a window
// (there is none here), the main loop's events are Busy's while it builds in
// slices, and Build runs the build the main loop would run.
struct THtPanelTestAccess {
  static void Window(THtPanel* P, std::function<void(THtDocument*)> Probe) {
    THtPanel::PreviewMinChars = Probe ? 80000 : size_t(1) << 20;
    P->FPreviewProbe = std::move(Probe);
  }
  static void Busy(THtPanel* P, std::function<void()> Busy) {
    THtPanel::SliceMicros = Busy ? 0 : 4000;
    P->FBusyProbe = std::move(Busy);
  }
  static void Build(THtPanel* P) { P->RunSlicedBuild(); }
  static bool Wheel(THtPanel* P, Integer Delta) { return P->DoMouseWheel({}, Delta, {10, 10}); }
};

namespace {

// DejaVu Sans cut down to 17 glyphs by tools/golden/glyphwick_fixture.sh, which
// prints the figures used here (fontTools): "A" 4, "Aacute" 15 made of "A" and
// "acute", "a" 10, 11 kern pairs with "A" on the left.
const char16_t* const kDejaVuSubset = u"tests/fixtures/app/dejavu-subset.ttf";
// Four glyphs with CFF outlines (an accented one built by seac).
const char16_t* const CFFFont = u"tests/fixtures/fonts/seac.otf";

size_t CountOf(const String& S, const String& Part) {
  size_t N = 0;
  for (size_t P = S.find(Part); P != String::npos; P = S.find(Part, P + Part.size())) ++N;
  return N;
}

TElement* FindElement(THtPanel* P, const std::function<bool(TElement*)>& Match) {
  if (!P->Document()) return nullptr;
  for (THtNode* N = P->Document(); N; N = N->NextNode())
    if (N->Is<TElement>() && Match(static_cast<TElement*>(N))) return static_cast<TElement*>(N);
  return nullptr;
}
TElement* ById(THtPanel* P, const String& Id) {
  return FindElement(P, [&](TElement* E) { return E->GetAttribute(u"id") == Id; });
}
// The glyph cells the table shows (its list is emptied once parsed).
size_t TableCells(THtPanel* P) {
  size_t N = 0;
  if (P->Document())
    for (THtNode* Node = P->Document(); Node; Node = Node->NextNode())
      N += Node->Is<TElement>() && static_cast<TElement*>(Node)->GetAttribute(u"class") == u"glyph";
  return N;
}

// A left click on E through the panel's press and release: the document reports
// E and its ancestors while the release is delivered, and the panel walks them.
// The pointer is held off the page so that only E's chain is reported.
void ClickElement(THtPanel* P, TElement* E) {
  P->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(-50, -50));
  for (THtNode* N = E; N; N = N->Parent())
    if (N->Is<TElement>()) P->AddClickedElement(static_cast<TElement*>(N));
  P->Perform(WM_LBUTTONUP, 0, PointToLParam(-50, -50));
}

// E dropped after a drag of (DX, DY) document pixels. The document ends a drag
// inside the panel's release, holding the offset while OnElementDragEnd runs; a
// middle button's release (which raises no OnElementClick) carries that step here.
void DropElement(THtPanel* P, TElement* E, Integer DX, Integer DY) {
  const TElementClickEx Saved = P->OnElementClickEx;
  P->OnElementClickEx = [&](TElement* Target, TMouseButton, TShiftState) {
    THtDocument* D = P->Document();
    D->DragX = DX;
    D->DragY = DY;
    if (D->OnElementDragEnd) D->OnElementDragEnd(D, Target, TPoint{DX, DY});
    D->DragX = D->DragY = 0;
  };
  P->Perform(WM_MBUTTONDOWN, MK_MBUTTON, PointToLParam(-50, -50));
  P->AddClickedElement(E);
  P->Perform(WM_MBUTTONUP, 0, PointToLParam(-50, -50));
  P->OnElementClickEx = Saved;
}

class MainForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeGlyphwick(); }
  static void TearDownTestSuite() { FinalizeGlyphwick(); }
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() /
          ("glyphwick_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
    SetDialogHook([this](TDialogRequest& R) {
      Requests.push_back(R);
      if (R.Kind == dkMessage) {
        Messages.push_back(R.Text);
        return mrOk;
      }
      if (Answers.empty()) return mrCancel;
      R.FileName = Answers.front();
      Answers.erase(Answers.begin());
      return R.FileName.empty() ? mrCancel : mrOk;
    });
    Form = new TMainForm(nullptr);
    Form->InitInheritedComponent();
  }
  void TearDown() override {
    delete Form;
    SetDialogHook(nullptr);
    std::filesystem::remove_all(Dir);
  }
  String Temp(const char* Name) { return UTF8ToString((Dir / Name).string()); }
  void Open(const String& File) {
    Answers.push_back(File);
    Form->OpenFontFile(u"c:\\windows\\fonts\\arial.ttf");
  }
  void Save(const String& File) {
    Answers.push_back(File);
    Form->SaveTTF();
  }
  void ClickGlyph(Integer G) {
    TElement* Cell = ById(Form->GlyphTable, IntToStr(G));
    ASSERT_NE(Cell, nullptr);
    ClickElement(Form->GlyphTable, Cell);
  }
  // The page's text as the form assigned it (the list ends it with a line break).
  String Page(THtPanel* P) {
    String S = P->HTML()->Text();
    if (S.ends_with(u"\r\n")) S.resize(S.size() - 2);
    return S;
  }

  std::filesystem::path Dir;
  TMainForm* Form = nullptr;
  std::vector<String> Answers, Messages;
  std::vector<TDialogRequest> Requests;
};

TEST_F(MainForm, LayoutOfTheWindow) {
  EXPECT_EQ(Form->Caption(), u"Vellumary: Typequarry demo");
  EXPECT_EQ(Form->ClientWidth(), 1146);
  EXPECT_EQ(Form->ClientHeight(), 877);
  EXPECT_EQ(Form->Position(), poScreenCenter);
  // The toolbar keeps its 33 px unless the face that stands in for Tahoma makes
  // the buttons taller: then it grows just enough to show every button and the
  // field whole. The panels below start at its bottom.
  const Integer T = Form->Toolbar->Height();
  EXPECT_GE(T, 33);
  double Lowest = 0;
  for (THtNode* N = Form->Toolbar->Document(); N; N = N->NextNode()) {
    if (!N->Is<TElement>()) continue;
    auto* E = static_cast<TElement*>(N);
    if (E->GetAttribute(u"class") != u"button" && E->Tag() != u"input") continue;
    Lowest = std::max(Lowest, double(E->GetRealTop() + E->BorderRect().Bottom) * Form->Toolbar->Zoom());
  }
  EXPECT_GT(Lowest, 20);
  EXPECT_LE(Lowest, T);
  EXPECT_LE(T, std::max(33.0, Lowest + 1));
  const Integer H = 877 - T;  // Panel1's height
  struct {
    TControl* C;
    TWinControl* Parent;
    TRect Bounds;
  } Table[] = {
      {Form->Toolbar, Form, {0, 0, 1146, T}},
      {Form->FontList, Form, {0, T, 225, 877}},
      {Form->Splitter1, Form, {225, T, 227, 877}},
      {Form->Panel1, Form, {227, T, 1146, 877}},
      {Form->GlyphTable, Form->Panel1, {0, 0, 919, H - 482}},
      {Form->Splitter2, Form->Panel1, {0, H - 482, 919, H - 478}},
      {Form->GlyphView, Form->Panel1, {0, H - 478, 919, H}},
  };
  for (const auto& Row : Table) {
    SCOPED_TRACE(ToUTF8(Row.C->Name()));
    EXPECT_EQ(Row.C->Parent(), Row.Parent);
    EXPECT_EQ(Row.C->BoundsRect(), Row.Bounds);
  }
  for (THtPanel* P : {Form->Toolbar, Form->FontList, Form->GlyphTable, Form->GlyphView}) {
    EXPECT_EQ(P->Font().Name(), u"Tahoma");
    EXPECT_EQ(P->Font().Height(), 14);
    EXPECT_EQ(P->HighlightTextColor(), 0);
    EXPECT_EQ(P->TouchScroll, P != Form->GlyphView);
    EXPECT_EQ(P->VerticalScrollBar(), P == Form->Toolbar ? THtPanel(nullptr).VerticalScrollBar() : hsbAlways);
    ASSERT_NE(P->Document(), nullptr);  // built when loading ended
  }
  EXPECT_EQ(Form->Toolbar->HTML()->Count(), 7);
  EXPECT_EQ(Form->Toolbar->Styles()->Count(), 13);
  EXPECT_EQ(Form->FontList->Styles()->Count(), 14);
  EXPECT_EQ(Form->GlyphTable->Styles()->Count(), 17);
  EXPECT_EQ(Form->GlyphView->Styles()->Count(), 21);
  EXPECT_EQ(Form->OpenDialog1->Filter(), u"TrueType|*.ttf;*.otf|PDF|*.pdf|WOFF|*.woff");
  EXPECT_EQ(Form->SaveDialog1->Filter(), u"TrueType|*.ttf|WOFF|*.woff");
  // Dragging a splitter resizes its neighbours.
  Form->GlyphView->SetHeight(400);
  EXPECT_EQ(Form->GlyphTable->Height(), H - 404);
}

TEST_F(MainForm, ToolbarButtonsRunTheFormsMethods) {
  auto Button = [&](const String& Label) {
    return FindElement(Form->Toolbar, [&](TElement* E) {
      return E->GetAttribute(u"onclick").find(Label) != String::npos;
    });
  };
  TElement* OpenButton = Button(u"OpenFontFile");
  ASSERT_NE(OpenButton, nullptr);
  Answers.push_back(kDejaVuSubset);
  OpenButton->RunImmediateEvent(u"click");
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Kind, dkOpen);
  EXPECT_EQ(TableCells(Form->GlyphTable), 17u);
  Answers.push_back(Temp("saved.ttf"));
  Button(u"SaveTTF")->RunImmediateEvent(u"click");
  EXPECT_TRUE(std::filesystem::exists(Dir / "saved.ttf"));
}

TEST_F(MainForm, OpeningFontsByExtensionAndFailures) {
  // A WOFF and an upper-case name of the same font.
  {
    TOTFFont F;
    F.LoadFromFile(kDejaVuSubset);
    F.SaveToWOFFFile(Temp("dejavu.woff"));
    std::filesystem::copy_file(ToUTF8(kDejaVuSubset), Dir / "FONT.TTF");
  }
  std::ofstream(Dir / "broken.ttf") << "OTTO but not a font at all";
  std::ofstream(Dir / "broken.pdf") << "%PDF-1.4 nothing";
  struct {
    String File;
    size_t Cells;
    bool Message;
  } Table[] = {
      {Temp("dejavu.woff"), 17, false}, {Temp("FONT.TTF"), 17, false},    {CFFFont, 4, false},
      {Temp("broken.ttf"), 0, true},      {Temp("missing.ttf"), 0, true},     {Temp("missing.pdf"), 0, true},
      {Temp("broken.pdf"), 0, true},      {kDejaVuSubset, 17, false},
  };
  for (const auto& Row : Table) {
    SCOPED_TRACE(ToUTF8(Row.File));
    Messages.clear();
    Open(Row.File);
    EXPECT_EQ(TableCells(Form->GlyphTable), Row.Cells);
    EXPECT_EQ(Messages.size(), Row.Message ? 1u : 0u);
    ASSERT_NE(Form->Font, nullptr);
    EXPECT_TRUE(Form->FreeFont);
    EXPECT_TRUE(Page(Form->GlyphView).empty());
  }
  // A cancelled dialog changes nothing.
  Answers.push_back(u"");
  Form->OpenFontFile(u"");
  EXPECT_EQ(TableCells(Form->GlyphTable), 17u);
  // After a failure the window goes on: the sample text and saving do nothing
  // with the empty font, and the next open works.
  Open(Temp("broken.ttf"));
  Form->TextChange(u"Hi");
  EXPECT_TRUE(Page(Form->GlyphView).empty());
  const size_t Asked = Requests.size();
  Form->SaveTTF();
  EXPECT_EQ(Requests.size(), Asked);
}

TEST_F(MainForm, DamagedFontsAreMessagesAndTheWindowGoesOn) {
  std::ifstream In(ToUTF8(kDejaVuSubset), std::ios::binary);
  const std::string Good((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  ASSERT_GT(Good.size(), 1000u);
  // Cut at every 61st byte, and bytes inverted at every 53rd position: over a
  // hundred opens, which leak nothing under the sanitizer.
  std::vector<std::string> Bad;
  for (size_t N = 0; N < Good.size(); N += 61) Bad.push_back(Good.substr(0, N));
  for (size_t P = 12; P < Good.size(); P += 53) {
    std::string B = Good;
    for (size_t I = P; I < std::min(P + 8, B.size()); ++I) B[I] = char(0xFF - B[I]);
    Bad.push_back(B);
  }
  size_t Loaded = 0;
  for (size_t I = 0; I < Bad.size(); ++I) {
    const std::string Name = "bad" + std::to_string(I) + (I % 2 ? ".ttf" : ".woff");
    std::ofstream(Dir / Name, std::ios::binary) << Bad[I];
    Messages.clear();
    Open(Temp(Name.c_str()));
    ASSERT_NE(Form->Font, nullptr);
    if (Messages.empty()) {
      ++Loaded;
      // Whatever loaded can be shown, picked and shaped.
      ClickElement(Form->GlyphTable, ById(Form->GlyphTable, u"1"));
      Form->TextChange(u"Ava");
    } else {
      EXPECT_EQ(TableCells(Form->GlyphTable), 0u);
    }
  }
  EXPECT_GT(Bad.size(), 100u);
  EXPECT_LT(Loaded, Bad.size());
  Open(kDejaVuSubset);
  EXPECT_EQ(TableCells(Form->GlyphTable), 17u);
}

// A large font's table answers while it is laid out: a wheel notch scrolls its
// start and a click picks the glyph of the cell under the pointer, the one the
// whole table has there; the whole table then stands at the scrolled place.
TEST_F(MainForm, ALargeTableAnswersAClickAndAWheelWhileItIsLaidOut) {
  const String Font = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!FileExists(Font)) GTEST_SKIP() << "DejaVu Sans is not installed";
  THtPanel* Table = Form->GlyphTable;
  THtPanelTestAccess::Window(Table, [](THtDocument*) {});
  const TPoint At{15 + 82 * 2, 30};
  Integer Busy = 0, Offset = -1, Picked = -1;
  THtPanelTestAccess::Busy(Table, [&] {
    if (Busy++ != 0) return;
    EXPECT_TRUE(THtPanelTestAccess::Wheel(Table, -120));
    Offset = Table->OffsetY;
    // On screen as the window shows it, then clicked.
    TCanvas Canvas(Table->Width(), Table->Height());
    Table->PaintTo(Canvas);
    Table->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(At.X, At.Y));
    Table->Perform(WM_LBUTTONUP, 0, PointToLParam(At.X, At.Y));
    Picked = Form->SelectedGlyph;
  });
  Open(Font);
  ASSERT_TRUE(Table->Building());
  EXPECT_LT(TableCells(Table), size_t(Form->Font->Glyf->GlyphCount()));
  THtPanelTestAccess::Build(Table);
  THtPanelTestAccess::Busy(Table, nullptr);
  THtPanelTestAccess::Window(Table, nullptr);
  EXPECT_FALSE(Table->Building());
  EXPECT_GT(Busy, 1);
  EXPECT_EQ(TableCells(Table), size_t(Form->Font->Glyf->GlyphCount()));
  EXPECT_GT(Offset, 0);
  EXPECT_EQ(Table->OffsetY, Offset);
  // The cell the whole table puts under the pointer.
  TElement* Cell = FindElement(Table, [&](TElement* E) {
    const TRectF R = DocElementBox(E);
    return E->GetAttribute(u"class") == u"glyph" && R.Left <= At.X && At.X < R.Right && R.Top <= At.Y + Offset &&
           At.Y + Offset < R.Bottom;
  });
  ASSERT_NE(Cell, nullptr);
  EXPECT_GT(Picked, 0);
  EXPECT_EQ(IntToStr(Picked), Cell->GetAttribute(u"id"));
}

TEST_F(MainForm, PickingAGlyphShowsTheEditorAndItsKerningPairs) {
  Open(kDejaVuSubset);
  // The glyph's name inside the cell: the cell comes next in the same click.
  TElement* Name = FindElement(Form->GlyphTable, [](TElement* E) {
    return E->GetAttribute(u"class") == u"glyphname" && E->GetInnerText() == u"A";
  });
  ASSERT_NE(Name, nullptr);
  ClickElement(Form->GlyphTable, Name);
  EXPECT_EQ(Form->SelectedGlyph, 4);
  const String Editor = Page(Form->GlyphView);
  EXPECT_EQ(CountOf(Editor, u"id=\"copysvg\""), 1u);
  EXPECT_EQ(CountOf(Editor, u"<div class=\"kernpair\">"), 11u);
  EXPECT_EQ(Editor.find(GlyphEditorHTML(Form->Font, 4, 4) + u"<div class=\"kerning\">"), 0u);
  ClickGlyph(0);
  EXPECT_EQ(Form->SelectedGlyph, 0);
  EXPECT_EQ(CountOf(Page(Form->GlyphView), u"kerning"), 0u);
  EXPECT_EQ(CountOf(Page(Form->GlyphView), u"id=\"copysvg\""), 1u);
}

// The kerning box is placed absolutely beside the editor and reaches far below
// the flow: every pair in it lies within the height the view scrolls over.
TEST_F(MainForm, EveryKerningPairCanBeScrolledTo) {
  // The fixture's 11 pairs of "A", and the whole font's (a cell for "A" only in
  // the table, so that the thousands of glyphs are not laid out).
  const String Full = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  for (const String& File : {String(kDejaVuSubset), Full}) {
    if (!FileExists(File)) continue;
    SCOPED_TRACE(ToUTF8(File));
    auto* Font = new TOTFFont();
    Font->LoadFromFile(File);
    delete std::exchange(Form->Font, Font);
    Form->FreeFont = true;
    const Integer G = Font->Cmap->CharToGlyph(Cardinal('A'));
    Form->GlyphTable->HTML()->SetText(u"<div id=\"" + IntToStr(G) + u"\">A</div>");
    ClickGlyph(G);
    std::vector<TElement*> Pairs;
    for (THtNode* N = Form->GlyphView->Document(); N; N = N->NextNode())
      if (N->Is<TElement>() && static_cast<TElement*>(N)->GetAttribute(u"class") == u"kernpair")
        Pairs.push_back(static_cast<TElement*>(N));
    ASSERT_FALSE(Pairs.empty());
    TElement* Last = Pairs.back();
    const double Bottom = (Last->GetRealTop() + Last->BorderRect().Bottom) * Form->GlyphView->Zoom();
    EXPECT_GT(Bottom, Form->GlyphView->Height());
    EXPECT_LE(Bottom, Form->GlyphView->GetDocumentHeight() + 1);
  }
}

TEST_F(MainForm, DroppedPointMovesInFontUnitsAndTheEditorIsRebuiltAfterTheEvent) {
  Open(kDejaVuSubset);
  struct {
    Integer Selected, Edited, Point;
  } Table[] = {{10, 10, 5}, {15, 4, 0}};  // "a"; "Aacute" edits its first component "A"
  for (const auto& Row : Table) {
    SCOPED_TRACE(Row.Selected);
    ClickGlyph(Row.Selected);
    const TOTFGlyphPoint Before = Form->Font->Glyf->Glyphs[size_t(Row.Edited)].Points.at(size_t(Row.Point));
    TElement* Marker = FindElement(Form->GlyphView, [&](TElement* E) {
      return E->GetAttribute(u"class") == u"point" && E->GetAttribute(u"index") == IntToStr(Row.Point);
    });
    ASSERT_NE(Marker, nullptr);
    auto* SVG = dynamic_cast<TSVGElement*>(Marker->UpTo(u"svg"));
    ASSERT_NE(SVG, nullptr);
    SVG->VXRatio = 2.5;
    DropElement(Form->GlyphView, Marker, 37, -23);
    // 37 / 2.5 = 14.8 right; 23 / 2.5 = 9.2 up.
    const TOTFGlyphPoint After = Form->Font->Glyf->Glyphs[size_t(Row.Edited)].Points.at(size_t(Row.Point));
    EXPECT_EQ(After.X - Before.X, 15);
    EXPECT_EQ(After.Y - Before.Y, 9);
    EXPECT_EQ(Page(Form->GlyphView), GlyphEditorHTML(Form->Font, Row.Selected, Row.Edited));
    EXPECT_EQ(CountOf(Page(Form->GlyphView), u"kerning"), 0u);
  }
  // A marker without a numeric index, or outside any svg, moves nothing.
  ClickGlyph(10);
  const auto Points = Form->Font->Glyf->Glyphs[10].Points;
  TElement* Copy = ById(Form->GlyphView, u"copysvg");
  DropElement(Form->GlyphView, Copy, 10, 10);
  EXPECT_EQ(Form->Font->Glyf->Glyphs[10].Points.size(), Points.size());
  EXPECT_EQ(Form->Font->Glyf->Glyphs[10].Points[0].X, Points[0].X);
}

TEST_F(MainForm, CopyAsSVGSampleTextAndSave) {
  Open(kDejaVuSubset);
  ClickGlyph(10);
  ClickElement(Form->GlyphView, ById(Form->GlyphView, u"copysvg"));
  const String SVG = GlyphSVG(Form->Font, 10);
  ASSERT_FALSE(SVG.empty());
  EXPECT_NE(THtClipboard::GetHTML().find(SVG), String::npos);
  EXPECT_EQ(THtClipboard::GetText(), SVG);

  // Move a point, then save in both formats: each reads back with the move.
  TElement* Marker = FindElement(Form->GlyphView, [](TElement* E) { return E->GetAttribute(u"index") == u"3"; });
  ASSERT_NE(Marker, nullptr);
  DropElement(Form->GlyphView, Marker, 20, 0);
  const TOTFGlyphPoint Moved = Form->Font->Glyf->Glyphs[10].Points[3];
  for (const char* Name : {"edited.woff", "edited.ttf"}) {
    SCOPED_TRACE(Name);
    Save(Temp(Name));
    TOTFFont F;
    if (String(Temp(Name)).ends_with(u".woff"))
      F.LoadFromWOFFFile(Temp(Name));
    else
      F.LoadFromFile(Temp(Name));
    ASSERT_EQ(F.Glyf->GlyphCount(), 17);
    F.Glyf->Glyphs[10].Decode();
    EXPECT_EQ(F.Glyf->Glyphs[10].Points.at(3).X, Moved.X);
    EXPECT_EQ(F.Glyf->Glyphs[10].Points.at(3).Y, Moved.Y);
  }
  // A failing save is a message.
  Messages.clear();
  Save(Temp("no/such/dir/x.ttf"));
  EXPECT_EQ(Messages.size(), 1u);

  Form->TextChange(u"Hi");
  EXPECT_EQ(Page(Form->GlyphView), SampleTextHTML(Form->Font, u"Hi"));
  EXPECT_EQ(Page(Form->GlyphView).rfind(u"<svg><path fill-rule=\"nonzero\" d=\"M", 0), 0u);
}

// The golden tables of the PDF engine's fixtures: "font <object> <has program>
// <glyphs>" as pdffonts and fontTools see them.
std::map<Integer, Integer> GoldenPrograms(const std::string& Name) {
  std::map<Integer, Integer> R;
  std::ifstream In("tests/pdf/golden/fonts/" + Name + ".txt");
  std::string Word;
  Integer Object = 0, Embedded = 0, Glyphs = 0;
  while (In >> Word)
    if (Word == "font" && In >> Object >> Embedded >> Glyphs && Embedded) R[Object] = Glyphs;
    else In.ignore(1 << 20, '\n');
  return R;
}

TEST_F(MainForm, FontsOfPDFFilesAreListedAndShown) {
  for (const char* Name : {"libreoffice-fonts", "groff-urw", "pango-freeserif"}) {
    SCOPED_TRACE(Name);
    const auto Golden = GoldenPrograms(Name);
    ASSERT_FALSE(Golden.empty());
    Open(UTF8ToString(std::string("tests/fixtures/pdf/fonts/") + Name + ".pdf"));
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(TableCells(Form->GlyphTable), 0u);
    std::map<Integer, Integer> Listed;
    for (THtNode* N = Form->FontList->Document(); N; N = N->NextNode()) {
      auto* E = dynamic_cast<TElement*>(N);
      if (!E || E->GetAttribute(u"class") != u"font") continue;
      const String Id = E->GetAttribute(u"id");
      EXPECT_TRUE(E->GetInnerText().ends_with(Id));  // names end with the object number
      ClickElement(Form->FontList, E);
      Listed[StrToInt(Id)] = Integer(TableCells(Form->GlyphTable));
      EXPECT_FALSE(Form->FreeFont);
    }
    EXPECT_EQ(Listed, Golden);
  }
}

TEST_F(MainForm, OneFontOfTheListIsSelectedAndTheDocumentOwnsIt) {
  Open(u"tests/fixtures/pdf/pango-dejavu.pdf");
  ASSERT_NE(Form->PDF, nullptr);
  // Two fonts with programs and one without, as the loader leaves them.
  TPDFDocument* Doc = Form->PDF;
  for (Integer Key : {90007, 90009, 90012}) {
    auto* F = new TPDFFont();
    F->ObjectNumber = Key;
    if (Key != 90009) {
      auto* P = new TOTFFont();
      P->LoadFromFile(kDejaVuSubset);
      P->FontName = u"Deja<Vu>" + IntToStr(Key);
      Doc->EmbeddedFonts.Add(P);
      F->EmbeddedFont = P;
    }
    Doc->FontDictionary.Add(Key, F);
  }
  const String List = PDFFontListHTML(*Doc);
  EXPECT_NE(List.find(u"<div class=\"font\" id=\"90012\">Deja&lt;Vu&gt;90012</div>"), String::npos);
  EXPECT_NE(List.find(u"<div class=\"font\" id=\"90007\">Deja&lt;Vu&gt;90007</div>"), String::npos);
  EXPECT_EQ(List.find(u"id=\"90009\""), String::npos);
  Form->FontList->HTML()->SetText(List);

  for (int Click : {90012, 90012, 90007}) {
    TElement* Block = ById(Form->FontList, IntToStr(Click));
    ASSERT_NE(Block, nullptr);
    ClickElement(Form->FontList, Block);
    EXPECT_EQ(Form->FontList->Document()->JQuery(u".selected")->Count(), 1);
    EXPECT_TRUE(Block->HasClass(u"selected"));
    EXPECT_FALSE(Form->FreeFont);
    EXPECT_EQ(Form->Font->FontName, u"Deja<Vu>" + IntToStr(Click));
    EXPECT_EQ(TableCells(Form->GlyphTable), 17u);
  }
  // Reading another PDF file straight from a script lets go of the shown font first.
  Form->LoadPDFFonts(u"tests/fixtures/pdf/fonts/libreoffice-fonts.pdf");
  EXPECT_EQ(Form->Font, nullptr);
  EXPECT_EQ(TableCells(Form->GlyphTable), 0u);
  Form->TextChange(u"x");
  Form->UpdateFontTable();
  ClickElement(Form->FontList, ById(Form->FontList, u"12"));
  EXPECT_EQ(TableCells(Form->GlyphTable), 21u);
  // Opening another file lets go of the document's font before the document goes.
  Open(u"tests/fixtures/pdf/groff.pdf");
  EXPECT_TRUE(Form->FreeFont);
  Open(kDejaVuSubset);
  Form->TextChange(u"x");
  EXPECT_FALSE(Page(Form->GlyphView).empty());
}

// Points of DejaVu Sans glyphs dragged with the pointer in the editor page, as a
// user does: pressed on the marker, moved and released through the panel. The
// marker follows the pointer exactly and nothing else moves; the drop moves the
// point by the offset in font units, the rebuilt marker lies under the drop
// point, and the saved font has those points moved and no other change as
// fontTools reads it (tests/app/golden/point_drags.tsv, made by
// tools/golden/point_drags.py from the font this test saves).
TEST_F(MainForm, PointsOfRealGlyphsDraggedWithThePointer) {
  const String Full = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!FileExists(Full)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const char* Keep = std::getenv("GLYPHWICK_DRAGS_OUT");  // the golden script's directory
  if (Keep && !*Keep) Keep = nullptr;
  struct {
    char Letter;
    Integer Point, DX, DY;
  } Drags[] = {{'a', 11, 11, 0}, {'g', 0, 37, -23}, {'Q', 13, -120, 64}};
  Form->Font = new TOTFFont();
  Form->FreeFont = true;
  Form->Font->LoadFromFile(Full);
  const TSize Size{Form->GlyphView->Width(), Form->GlyphView->Height()};
  ASSERT_EQ(Size.cx, 919);
  ASSERT_EQ(Size.cy, 478);
  struct TBox {
    Integer L = 100000, T = 100000, R = -1, B = -1;
    double CX() const { return (L + R) / 2.0; }
    double CY() const { return (T + B) / 2.0; }
  };
  auto Red = [](TColor C) { return (C & 0xFF) > 200 && ((C >> 8) & 0xFF) < 100 && ((C >> 16) & 0xFF) < 100; };
  auto RedBox = [&](const TCanvas& C) {
    TBox Box;
    for (Integer Y = 0; Y < Size.cy; ++Y)
      for (Integer X = 0; X < Size.cx; ++X)
        if (Red(C.Pixels(X, Y))) Box = {std::min(Box.L, X), std::min(Box.T, Y), std::max(Box.R, X + 1), std::max(Box.B, Y + 1)};
    return Box;
  };
  auto Paint = [&](const char* Name, const char* Step) {
    auto C = std::make_unique<TCanvas>(Size.cx, Size.cy);
    Form->GlyphView->PaintTo(*C);
    if (Keep) C->SaveToPNG(UTF8ToString(std::string(Keep) + "/" + Name + "-" + Step + ".png"));
    return C;
  };
  auto Message = [&](UINT Msg, WPARAM Keys, double X, double Y) {
    Form->GlyphView->Perform(Msg, Keys, PointToLParam(Integer(std::lround(X)), Integer(std::lround(Y))));
  };
  for (const auto& Drag : Drags) {
    const std::string Name(1, Drag.Letter);
    SCOPED_TRACE(Name);
    const Integer G = Form->Font->Cmap->CharToGlyph(Cardinal(Drag.Letter));
    // The marker of the dragged point only is red.
    Form->GlyphView->Styles()->Add(u".point[index=\"" + IntToStr(Drag.Point) + u"\"] {fill: red!important}");
    Form->GlyphTable->HTML()->SetText(u"<div id=\"" + IntToStr(G) + u"\">" + String(1, Char(Drag.Letter)) + u"</div>");
    ClickGlyph(G);
    ASSERT_EQ(Form->SelectedGlyph, G);
    const TOTFGlyph& Glyph = Form->Font->Glyf->Glyphs[size_t(G)];
    const std::vector<TOTFGlyphPoint> Before = Glyph.Points;
    const auto Before0 = Paint(Name.c_str(), "0");
    const TBox Marker = RedBox(*Before0);
    ASSERT_GT(Marker.R, Marker.L);
    auto* SVG = dynamic_cast<TSVGElement*>(FindElement(Form->GlyphView, [](TElement* E) { return E->Tag() == u"svg"; }));
    ASSERT_NE(SVG, nullptr);
    const double Ratio = SVG->VXRatio;

    const double X0 = Marker.CX(), Y0 = Marker.CY();
    Message(WM_LBUTTONDOWN, MK_LBUTTON, X0, Y0);
    THtDocument* Doc = Form->GlyphView->Document();
    ASSERT_NE(Doc->DragElement, nullptr);
    EXPECT_EQ(Doc->DragElement->GetAttribute(u"index"), IntToStr(Drag.Point));
    Message(WM_MOUSEMOVE, MK_LBUTTON, X0 + Drag.DX, Y0 + Drag.DY);
    const auto Mid = Paint(Name.c_str(), "1");
    const TBox Moved = RedBox(*Mid);
    EXPECT_EQ(Moved.L - Marker.L, Drag.DX);
    EXPECT_EQ(Moved.T - Marker.T, Drag.DY);
    EXPECT_EQ(Moved.R - Moved.L, Marker.R - Marker.L);
    // Nothing but the marker changed: the outline and the other markers stay.
    for (Integer Y = 0; Y < Size.cy; ++Y)
      for (Integer X = 0; X < Size.cx; ++X) {
        const auto Near = [&](const TBox& B) { return X >= B.L - 2 && X < B.R + 2 && Y >= B.T - 2 && Y < B.B + 2; };
        if (!Near(Marker) && !Near(Moved)) ASSERT_EQ(Mid->Pixels(X, Y), Before0->Pixels(X, Y)) << X << "," << Y;
      }
    Message(WM_LBUTTONUP, 0, X0 + Drag.DX, Y0 + Drag.DY);

    // Screen y grows downwards, font y upwards.
    const Integer UX = Integer(std::nearbyint(Drag.DX / Ratio)), UY = -Integer(std::nearbyint(Drag.DY / Ratio));
    ASSERT_EQ(Glyph.Points.size(), Before.size());
    for (size_t I = 0; I < Before.size(); ++I) {
      // Points keep deltas from their predecessor: the next point takes the move back.
      const Integer WantX = Before[I].X + (I == size_t(Drag.Point) ? UX : I == size_t(Drag.Point) + 1 ? -UX : 0);
      const Integer WantY = Before[I].Y + (I == size_t(Drag.Point) ? UY : I == size_t(Drag.Point) + 1 ? -UY : 0);
      EXPECT_EQ(Glyph.Points[I].X, WantX) << I;
      EXPECT_EQ(Glyph.Points[I].Y, WantY) << I;
    }
    // The rebuilt editor puts the marker under the drop point (half a unit away
    // at most, by the rounding above; the measured box's edges are anti-aliased).
    const TBox After = RedBox(*Paint(Name.c_str(), "2"));
    EXPECT_NEAR(After.CX(), X0 + Drag.DX, 1.5);
    EXPECT_NEAR(After.CY(), Y0 + Drag.DY, 1.5);
    Message(WM_MOUSEMOVE, 0, X0 + Drag.DX, Y0 + Drag.DY);
    TElement* Hit = Form->GlyphView->Document()->Event->Target;
    ASSERT_NE(Hit, nullptr);
    EXPECT_EQ(Hit->GetAttribute(u"index"), IntToStr(Drag.Point));
    Form->GlyphView->Styles()->Delete(Form->GlyphView->Styles()->Count() - 1);
  }

  const String Saved = Keep ? UTF8ToString(std::string(Keep) + "/dragged.ttf") : Temp("dragged.ttf");
  Save(Saved);
  if (Keep) return;  // the script reads the saved font itself
  // The golden table: letter, point, its coordinates in the saved font.
  std::map<char, std::pair<Integer, Integer>> Golden;
  std::ifstream In("tests/app/golden/point_drags.tsv");
  for (std::string Line; std::getline(In, Line);) {
    std::istringstream L(Line);
    char Letter = 0;
    Integer Point = 0, X = 0, Y = 0;
    if (!Line.empty() && Line[0] != '#' && L >> Letter >> Point >> X >> Y) Golden[Letter] = {X, Y};
  }
  ASSERT_EQ(Golden.size(), 3u);
  TOTFFont F;
  F.LoadFromFile(Saved);
  for (const auto& Drag : Drags) {
    SCOPED_TRACE(std::string(1, Drag.Letter));
    TOTFGlyph& Glyph = F.Glyf->Glyphs[size_t(F.Cmap->CharToGlyph(Cardinal(Drag.Letter)))];
    Glyph.Decode();
    // Absolute coordinates from the stored deltas.
    Integer X = 0, Y = 0;
    for (Integer I = 0; I <= Drag.Point; ++I) X += Glyph.Points.at(size_t(I)).X, Y += Glyph.Points.at(size_t(I)).Y;
    EXPECT_EQ(std::make_pair(X, Y), Golden[Drag.Letter]);
  }
}

}  // namespace
