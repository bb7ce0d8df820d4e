// Select, text area, list box, fieldset, label, frames, details and inline
// frames over a host control without a display: option lists and values, the
// editors and their events, hostile attributes and removed children, the list
// box's row documents, the legend gap, forwarded clicks, frame sizes, opening
// and closing, nested documents and their limits.
#include <gtest/gtest.h>

#include "backends/canvasdx.h"
#include "css/numconv.h"
#include "draw/draw_init.h"
#include "logcanvas.h"
#include "render/forms/formcontrols.h"
#include "render/hostedcontrol.h"
#include "hostedforms.h"
#include "render_test_util.h"
#include "vcl/stdctrls.h"

namespace {

// Most tests build a page from markup with Page, which lays it out over a host control unless told
// not to, and then act on it in one of two ways: by calling the element, or by driving the hosted
// editor with messages and setters as a user would. Results are read from the element's value, the
// marks on its options and the script runs that Runs has recorded. Painting is checked through a
// canvas that logs its calls, which must be in place before a draw method is called. The inline
// frame tests use a loader of their own that serves pages from a map and counts requests.
class FormControls : public HostedFormTest {
 protected:
  // Casting a null pointer gives null, so a missing id and an element of another kind both come
  // back as null.
  TSelectElement* Sel(const char* Id) { return dynamic_cast<TSelectElement*>(E(Id)); }
  // These are the marks on the option elements in the document, not the rows chosen in the editor;
  // comparing them with Value() shows whether the two have been kept in step.
  static std::vector<String> Selected(TElement* Select) {
    std::vector<String> r;
    for (Integer i = 0; i < Select->GetCount(); ++i)
      if (THtNode* n = Select->GetChild(i); n->HasAttribute(u"selected")) r.push_back(n->GetAttribute(u"value"));
    return r;
  }
  // A logging canvas as the document's surface, its scene begun.
  TLogCanvas* LogSurface() {
    // The document's Surface takes ownership, so the returned pointer is good only until that
    // surface is replaced or its document goes. The scene is begun here because the tests call
    // draw methods directly, outside a whole paint.
    auto* canvas = new TLogCanvas(800, 600);
    Doc->Surface.reset(canvas);
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, 800, 600});
    canvas->BeginScene(scene);
    return canvas;
  }
};

// ---- Select ----------------------------------------------------------------------------------

TEST_F(FormControls, SelectOptionsAndValues) {
  // With no option marked the index is -1 and the value empty. In a multiple list Value joins the
  // marked values with commas, while SelectedIndex and DisplayValue answer for the last one: a and
  // c marked give "a,c", 2 and "C".
  struct {
    const char16_t* Html;
    bool DropDown;
    Integer SelectedIndex;
    const char16_t* Value;
    const char16_t* Display;
  } cases[] = {
      {u"<select id=s><option value=a>A</option><option value=b selected>B</option><option value=c>C</option></select>", true, 1, u"b", u"B"},
      // The last option marked selected wins.
      {u"<select id=s><option value=a selected>A</option><option value=b>B</option><option value=c selected>C</option></select>", true, 2, u"c", u"C"},
      // No value: the drop-down answers its text.
      {u"<select id=s><option>x</option><option selected>y</option></select>", true, 1, u"y", u"y"},
      {u"<select id=s><option value=a>A</option><option value=b>B</option></select>", true, -1, u"", u""},
      {u"<select id=s size=3><option value=a>A</option><option value=b selected>B</option></select>", false, 1, u"b", u"B"},
      {u"<select id=s size=3><option>p</option><option selected>q</option></select>", false, 1, u"q", u"q"},
      {u"<select id=s size=4 multiple><option value=a selected>A</option><option value=b>B</option><option value=c selected>C</option></select>",
       false, 2, u"a,c", u"C"},
      // Markup in an option: raw text in a drop-down.
      {u"<select id=s><option value=m selected><b>bold</b></option></select>", true, 0, u"m", u"<b>bold</b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Html));
    Page(c.Html);
    TSelectElement* s = Sel("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DropDown(), c.DropDown);
    EXPECT_EQ(s->SelectedIndex(), c.SelectedIndex);
    EXPECT_EQ(s->Value(), c.Value);
    EXPECT_EQ(s->DisplayValue(), c.Display);
    ASSERT_NE(s->Control(), nullptr);
    // A select has one kind of editor or the other, so the combo box is there exactly when the
    // element says it is a drop-down.
    EXPECT_EQ(s->ComboBox() != nullptr, c.DropDown);
    EXPECT_EQ(s->Control()->Parent(), Host.get());
  }
  // Without a host there is no editor and no value.
  Page(u"<select id=s><option value=a selected>A</option></select>", String(), false);
  // The value comes from the editor and is empty without one, whereas the text to display is still
  // found from the markup.
  EXPECT_EQ(Sel("s")->Control(), nullptr);
  EXPECT_EQ(Sel("s")->Value(), u"");
  EXPECT_EQ(Sel("s")->DisplayValue(), u"A");
}

// Before each paint every editor goes onto its field's content box.
TEST_F(FormControls, EditorsPlacedOnTheirContentBoxes) {
  // The paragraph's margins and the words between the fields push them away from the origin, so an
  // editor left at 0,0 or placed without its ancestors' offsets would be noticed.
  Page(u"<p style='margin:40px 0 0 30px'>Choose <select id=d><option>One</option></select> and "
       u"<select id=l size=2><option>a</option></select> then <textarea id=t rows=2></textarea></p>");
  // The editors are moved by this step, so no painting is needed to check their places.
  Doc->UpdateOverflowBars();
  for (const char* id : {"d", "l", "t"}) {
    SCOPED_TRACE(id);
    auto* f = dynamic_cast<TBaseInputElement*>(E(id));
    TWinControl* ed = f->Is<TSelectElement>() ? Sel(id)->Control() : dynamic_cast<TTextAreaElement*>(f)->Control();
    ASSERT_NE(ed, nullptr);
    const TRectF c = f->InnerRect();
    // InnerRect is in the element's own coordinates and the editor's position in the host's, so
    // the corner is converted first. The 1 px allowance below is for rounding.
    const TPoint at = f->ClientToDestCanvas({RoundToInt(c.Left), RoundToInt(c.Top)});
    EXPECT_GT(at.X, 30);
    EXPECT_LE(std::abs(ed->Left() - at.X), 1);
    EXPECT_LE(std::abs(ed->Top() - at.Y), 1);
  }
}

// Choosing through the combo box counts as the user's action and runs the change script, while
// SetValue is the program's and must not: the count of runs stays at 1 after it. A value that no
// option has clears the choice, leaving index -1 and an empty text.
TEST_F(FormControls, DropDownPickFiresOneChangeAndMarksTheOption) {
  Page(u"<select id=s onchange=go><option value=a selected>A</option><option value=b>B</option><option value=c>C</option></select>");
  TSelectElement* s = Sel("s");
  s->ComboBox()->Select(2);
  EXPECT_EQ(s->Value(), u"c");
  EXPECT_EQ(Selected(s), std::vector<String>{u"c"});
  EXPECT_EQ(Runs(), std::vector<std::string>{"run s change go"});
  // Setting the value moves the drop-down without an event.
  s->SetValue(u"b");
  EXPECT_EQ(s->ComboBox()->ItemIndex(), 1);
  EXPECT_EQ(s->Value(), u"b");
  EXPECT_EQ(Runs().size(), 1u);
  s->SetValue(u"none");
  EXPECT_EQ(s->SelectedIndex(), -1);
  EXPECT_EQ(s->DisplayValue(), u"");
}

TEST_F(FormControls, MultipleListKeepsEveryChosenOption) {
  Page(u"<select id=s size=8 multiple onchange=go><option value=a>A</option><option value=b>B</option><option value=c>C</option>"
       u"<option value=d>D</option></select>");
  TSelectElement* s = Sel("s");
  TListBox* l = s->ListBox();
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->MultiSelect());
  const TRect r1 = l->ItemRect(1), r3 = l->ItemRect(3);
  // The presses go to the list box as window messages with Ctrl held, which toggles a row without
  // clearing the others. The point is half way down the row, and the release carries no MK_LBUTTON
  // because the button is up by then.
  l->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointToLParam(5, (r1.Top + r1.Bottom) / 2));
  l->Perform(WM_LBUTTONUP, MK_CONTROL, PointToLParam(5, (r1.Top + r1.Bottom) / 2));
  l->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointToLParam(5, (r3.Top + r3.Bottom) / 2));
  l->Perform(WM_LBUTTONUP, MK_CONTROL, PointToLParam(5, (r3.Top + r3.Bottom) / 2));
  EXPECT_EQ(s->Value(), u"b,d");
  EXPECT_EQ(Selected(s), (std::vector<String>{u"b", u"d"}));
  // One run for each click, not one for each message or for each row that changed.
  EXPECT_EQ(Runs(), (std::vector<std::string>{"run s change go", "run s change go"}));
  // A rebuild keeps the user's choice.
  s->SetInnerHTML(s->GetInnerHTML());
  EXPECT_EQ(s->Value(), u"b,d");
  // A plain click chooses one.
  l->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, (r1.Top + r1.Bottom) / 2));
  // Without Ctrl the press replaces the whole choice, and the marks on the options must shrink
  // with it. The press alone is enough; no release is sent.
  EXPECT_EQ(s->Value(), u"b");
  EXPECT_EQ(Selected(s), std::vector<String>{u"b"});
}

// Options without a value attribute: their text is their value, and the rows
// chosen are the options marked, whatever their values.
TEST_F(FormControls, OptionsWithoutValuesKeepTheChoice) {
  Page(u"<select id=s size=8 multiple><option>A</option><option> B  b </option><option>C</option><option>D</option>"
       u"</select><select id=d><option>x</option><option>y</option><option>z</option></select>"
       u"<select id=t size=3><option value=same>P</option><option value=same>Q</option></select>");
  // Positions are collected instead of values, because the options here have no value attribute or
  // share one, and values could not tell the rows apart.
  const auto marked = [&](const char* Id) {
    std::vector<Integer> r;
    for (Integer i = 0; i < E(Id)->GetCount(); ++i)
      if (E(Id)->GetChild(i)->HasAttribute(u"selected")) r.push_back(i);
    return r;
  };
  TSelectElement* s = Sel("s");
  TListBox* l = s->ListBox();
  ASSERT_NE(l, nullptr);
  const auto click = [&](Integer Row) {
    const TRect r = l->ItemRect(Row);
    l->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointToLParam(5, (r.Top + r.Bottom) / 2));
    l->Perform(WM_LBUTTONUP, MK_CONTROL, PointToLParam(5, (r.Top + r.Bottom) / 2));
  };
  click(0);
  click(1);
  // The blanks in " B  b " are collapsed and trimmed before the text serves as a value, so it
  // reads "B b".
  EXPECT_EQ(s->Value(), u"A,B b");
  EXPECT_EQ(marked("s"), (std::vector<Integer>{0, 1}));
  // Row 1 chosen off and row 2 on: rows apart keep only their own marks.
  click(1);
  click(2);
  EXPECT_EQ(s->Value(), u"A,C");
  EXPECT_EQ(marked("s"), (std::vector<Integer>{0, 2}));
  // A drop-down keeps its choice through a rebuild.
  TSelectElement* d = Sel("d");
  ASSERT_NE(d->ComboBox(), nullptr);
  // Setting the index in code raises no change event, as in the VCL, so EditorChange is called to
  // pass the choice on to the options. The rebuild after it reads those marks to find row 2 again.
  d->ComboBox()->SetItemIndex(2);
  d->EditorChange();
  EXPECT_EQ(marked("d"), std::vector<Integer>{2});
  d->SetInnerHTML(d->GetInnerHTML());
  EXPECT_EQ(d->SelectedIndex(), 2);
  EXPECT_EQ(d->Value(), u"z");
  d->SetValue(u"y");
  EXPECT_EQ(d->SelectedIndex(), 1);
  // Two options of one value: only the chosen row is marked.
  TSelectElement* t = Sel("t");
  // Both options have the value "same". Marking by value would hit the first one or both; the
  // expected mark on row 1 alone means the row number decides.
  t->ListBox()->SetItemIndex(1);
  t->EditorChange();
  EXPECT_EQ(marked("t"), std::vector<Integer>{1});
}

// Here SetValue behaves differently from the drop-down's: it changes the text that DisplayValue
// answers but does not move the list's row, and Value keeps reading the row. After SetValue(b) the
// three answers are "B", row 0 and "a".
TEST_F(FormControls, SingleListValueLeavesTheRowAlone) {
  Page(u"<select id=s size=2><option value=a selected>A</option><option value=b>B</option></select>");
  TSelectElement* s = Sel("s");
  s->SetValue(u"b");
  EXPECT_EQ(s->DisplayValue(), u"B");
  EXPECT_EQ(s->ListBox()->ItemIndex(), 0);
  EXPECT_EQ(s->Value(), u"a");
}

// "size" is read leniently: its leading number, else one row; the page lays out.
TEST_F(FormControls, ListHeightFromAnySize) {
  // Blanks around the number and letters after it are passed over, so " 2 " is 2 and "3x" is 3.
  // Zero, negative, empty and wordy sizes all give one row, and a number too large is held at
  // 999999.
  struct {
    const char16_t* Size;
    Integer Rows;
  } cases[] = {{u"3", 3}, {u" 2 ", 2}, {u"3x", 3}, {u"abc", 1}, {u"-2", 1}, {u"", 1}, {u"0", 1},
               {u"99999999999999", 999999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Size));
    ASSERT_NO_THROW(Page(u"<select id=s size='" + String(c.Size) + u"'><option>a</option><option>b</option></select>"));
    ASSERT_NE(Sel("s")->ListBox(), nullptr);
    // Three rows give 48 px. The largest case would be 999999 * 16 = 15999984 px and is cut to
    // 32767, the highest the control is expected to become.
    EXPECT_EQ(Sel("s")->ListBox()->Height(), std::min<int64_t>(16LL * c.Rows, 32767)) << "16 px rows";
  }
}

TEST_F(FormControls, OptionListsFollowRemovedAndAddedOptions) {
  Page(u"<select id=s size=3 multiple><option id=o1 value=a selected>A</option><option id=o2 value=b selected>B</option></select>");
  TSelectElement* s = Sel("s");
  // OptionOf leads from a row back to its element, so it has to be renewed together with the
  // values and the list's items whenever an option goes or comes. The checks after each change
  // look at these lists side by side.
  ASSERT_EQ(s->OptionOf(1), E("o2"));
  s->DeleteChild(E("o2"));
  EXPECT_EQ(s->Values()->Count(), 1);
  EXPECT_EQ(s->OptionOf(1), nullptr);
  EXPECT_EQ(s->ListBox()->Items()->Count(), 1);
  EXPECT_EQ(s->Value(), u"a");
  s->SetInnerHTML(u"<option value=x>X</option>");
  EXPECT_EQ(s->OptionOf(0)->GetAttribute(u"value"), u"x");
  EXPECT_EQ(s->ListBox()->Items()->Strings(0), u"X");
  // The text comes first and the value second; with an empty value the text stands in for it, as
  // the "Same" row shows. Each call also adds a real option element, so OptionOf finds it.
  s->AddString(u"Yes", u"y");
  s->AddString(u"Same", u"");
  EXPECT_EQ(s->Values()->Strings(1), u"y");
  EXPECT_EQ(s->Values()->Strings(2), u"Same");
  EXPECT_EQ(s->ListBox()->Items()->Count(), 3);
  ASSERT_NE(s->OptionOf(1), nullptr);
  EXPECT_EQ(s->OptionOf(1)->Tag(), u"option");
  // Scrolling to the bottom also chooses the last row, here index 2 of three.
  s->ScrolltoBottom();
  EXPECT_EQ(s->ListBox()->ItemIndex(), 2);
}

// Freeing the select inside its own change handler leaves the list box to be
// freed later; the document freed afterwards reaches nothing freed.
class TSelectRemover : public TRecordingAdapter {
  VM_CLASS(TSelectRemover, TRecordingAdapter)
 public:
  // The run is recorded first, because Element no longer exists once its parent has deleted it.
  // After that call nothing here may touch it.
  void Run(TElement* Element, const String& Event, const String& Script) override {
    TRecordingAdapter::Run(Element, Event, Script);
    if (Script == u"remove") Element->GetParent()->DeleteChild(Element);
  }
};
VM_IMPLEMENT_CLASS(TSelectRemover)

TEST_F(FormControls, SelectFreedInItsChangeHandler) {
  // The adapter class is set before the page is built, so that the change handlers of this page
  // reach the remover.
  GetHtGlobal()->SetScriptAdapterClass(&TSelectRemover::ClassInfo());
  Page(u"<div><select id=s size=3 onchange=remove><option>a</option><option>b</option></select>"
       u"<textarea id=t onchange=remove>x</textarea></div>");
  // The list box is fetched beforehand: it is used again only through this pointer, and the select
  // that would answer for it disappears during the press.
  TListBox* l = Sel("s")->ListBox();
  // The change script runs inside this message, so the select is deleted while the list box is
  // still handling the press. The control therefore has to outlive its element until the call has
  // returned.
  l->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
  EXPECT_EQ(E("s"), nullptr);
  auto* t = dynamic_cast<TTextAreaElement*>(E("t"));
  ASSERT_NE(t, nullptr);
  // Changing the memo's text runs the same script, after which t points at a deleted element. The
  // check looks the id up again instead of using t.
  t->Control()->SetText(u"typed");
  EXPECT_EQ(E("t"), nullptr);
  // By now both handlers have returned, so the controls put aside can be freed. The layout that
  // follows shows that the document still works without them.
  ReleaseDeferredControls();
  Doc->CalcSize(800, 600);
}

TEST_F(FormControls, ThousandsOfOptionsWithAnyMarkup) {
  // One option in three holds a table after its bold text and the rest plain italics, so thousands
  // of rows carry markup of different kinds.
  String options;
  for (int i = 0; i < 3000; ++i)
    options += u"<option value=" + IntToStr(i) + u">" +
               (i % 3 == 0 ? u"<b>x</b><table><tr><td>c</td></tr></table>" : u"<i>y</i>") + u"</option>";
  // The last one left open swallows what follows.
  const String html = u"<select id=s size=10>" + options + u"<option><table><tr><td><i>open</select>" +
                      u"<select id=d>" + options + u"</select>";
  Page(html);
  TSelectElement* s = Sel("s");
  ASSERT_NE(s, nullptr);
  // 3000 closed options and the open one at the end, whose unfinished table must not keep it from
  // being counted.
  EXPECT_EQ(s->Items()->Count(), 3001);
  TCanvas c(200, 200);
  // Scrolled near the end, painting has to deal with the last rows, among them the one left open.
  // Nothing is compared; the paint only has to finish.
  s->ListBox()->SetTopIndex(2990);
  s->ListBox()->PaintTo(c);
}

// ---- The list box's rows -------------------------------------------------------------------

TEST_F(FormControls, ListRowsAreDocumentsOfTheirOwn) {
  InitializeDraw();
  InitializeBackends();
  // The rows cover plain text, text that must wrap, several blocks, an unclosed table and an empty
  // string, which still has to get a height.
  const std::vector<String> rows = {u"plain", u"<b>bold</b> and <i>more text that wraps over the narrow list</i>",
                                    u"<p>one</p><p>two</p>", u"<table><tr><td>a<td>b</table>", u""};
  TInternalListBox l(nullptr);
  l.SetBounds(0, 0, 120, 200);
  l.Font().SetName(u"DejaVu Sans");
  // A negative height asks for the character size without the leading, so -14 corresponds to the
  // 14 px default font of the documents compared below.
  l.Font().SetHeight(-14);
  for (const String& r : rows) l.Items()->Add(r);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(ToUTF8(rows[i]));
    THtDocument d(HtDefaultCanvasClass);
    d.DefaultFontName = u"DejaVu Sans";
    d.DefaultFontSize = 14;
    d.Parse(rows[i]);
    // The comparison document gets the same font and a width of 120 - 2 - 16 = 102 px. The row is
    // expected to be 6 px higher than this document, so wrapping at another width would show up as
    // a different height.
    d.CalcSize(TRect{0, 0, 120 - 2 - 16, 1});
    EXPECT_EQ(l.RowHeight(Integer(i)), d.DocumentHeight + 6);
  }
  EXPECT_GT(l.RowHeight(2), l.RowHeight(0));
  // Painted: the selected row in the highlight colour, the rest of the list in the
  // list's colour below the last row.
  l.SetItemIndex(0);
  TCanvas c(120, 200);
  l.PaintTo(c);
  // The last row ends above the list's lower edge, so the paint just done had an empty part to
  // fill as well.
  EXPECT_LT(l.ItemsBottom(), 200);
}

// ---- Text area --------------------------------------------------------------------------------

TEST_F(FormControls, TextAreaSizesFromColsAndRows) {
  // The expected sizes come to 8 px a column and 16 px a row: 20 columns are 160 px and 3 rows 48.
  // Each attribute falls back by itself, the width to 185 and the height to 89, when it is
  // missing, negative, no whole number or far too large.
  struct {
    const char16_t* Attrs;
    Integer Width, Height;
  } cases[] = {
      {u"rows=3 cols=20", 160, 48},
      {u"rows=3", 185, 48},
      {u"cols=x rows=2.5", 185, 89},  // not whole numbers: the memo's own size
      {u"cols=-4 rows=99999999", 185, 89},
      {u"", 185, 89},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Attrs));
    Page(u"<textarea id=t " + String(c.Attrs) + u">line one\nline two</textarea>");
    auto* t = dynamic_cast<TTextAreaElement*>(E("t"));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->Control(), nullptr);
    EXPECT_EQ(t->Control()->Width(), c.Width);
    EXPECT_EQ(t->Control()->Height(), c.Height);
    EXPECT_EQ(t->Control()->Parent(), Host.get());
    Single w = 0, h = 0;
    t->GetIntrinsicSize(w, h);
    // The element asks layout for 2 px more than its memo is high.
    EXPECT_EQ(h, c.Height + 2);
  }
}

TEST_F(FormControls, TextAreaValueChangeAndPagedMemo) {
  Page(u"<textarea id=t onchange=go style='overflow-y:hidden'>first\nsecond</textarea>");
  auto* t = dynamic_cast<TTextAreaElement*>(E("t"));
  // The hosted memo answers in lines and ends each one, the last included, with a carriage return
  // and line feed. That is why the value has a line end that the markup lacks.
  EXPECT_EQ(t->Value(), u"first\r\nsecond\r\n");
  EXPECT_EQ(t->Control()->ScrollBars(), TScrollStyle::ssNone);
  // Filling the memo from the markup is no edit, so no change script may have run by this point.
  EXPECT_TRUE(Runs().empty());
  // TextEdited stands for typing by the user and runs the change script once, however many lines
  // are entered.
  t->Control()->TextEdited(u"typed\nlines");
  EXPECT_EQ(t->Value(), u"typed\r\nlines\r\n");
  EXPECT_EQ(Runs(), std::vector<std::string>{"run t change go"});
  t->SetValue(u"set");
  EXPECT_EQ(t->Value(), u"set\r\n");
  t->SetDisabled(true);
  EXPECT_TRUE(t->Disabled());
  // A printed page hosts the memo too.
  Doc = std::make_unique<TRecordingDocument>();
  // The document is put together by hand because Paged has to be set before parsing. On a paged
  // document the memo is still created, while the select gets no editor and is left to draw its
  // text.
  Doc->Control = Host.get();
  Doc->Paged = true;
  Doc->Parse(u"<textarea id=t>x</textarea><select id=s><option selected>shown</option></select>");
  Doc->CalcSize(800, 600);
  EXPECT_NE(dynamic_cast<TTextAreaElement*>(E("t"))->Control(), nullptr);
  EXPECT_EQ(Sel("s")->Control(), nullptr);
}

TEST_F(FormControls, WithoutAHostTextAreasAndSelectsDrawTheirText) {
  // Printing or exporting without a host control: the text area is as big as
  // its memo would be and keeps its text inside, the select shows its choice.
  Page(u"<textarea id=t cols=10 rows=2>a long text that needs far more than two lines of ten</textarea>"
       u"<select id=s><option>one</option><option selected>shown</option></select><p id=p>after</p>",
       String(), false);
  auto* t = dynamic_cast<TTextAreaElement*>(E("t"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Control(), nullptr);
  // Without a memo the value is the text as written, with no line end added.
  EXPECT_EQ(t->Value(), u"a long text that needs far more than two lines of ten");
  const TRectF tb = t->BorderRect(), sb = E("s")->BorderRect();
  EXPECT_GT(tb.Width(), 0);
  EXPECT_GT(sb.Width(), 0);
  EXPECT_GT(sb.Height(), 0);
  // The paragraph starts no higher than the text area's lower border, so the long text neither
  // stretches over it nor pushes into it. CutsOffContent then confirms that the rest is clipped.
  EXPECT_LE(t->GetRealTop() + tb.Bottom, E("p")->GetRealTop() + E("p")->BorderRect().Top);
  EXPECT_TRUE(t->CutsOffContent());
  TLogCanvas* canvas = LogSurface();
  // Only the inner part of the select is drawn, so the single string logged must be the chosen
  // option's; the text of the first option would make it two.
  Sel("s")->DrawInnerElements(nullptr, THtDrawInfo{});
  ASSERT_EQ(canvas->Only("DrawString").size(), 1u);
  EXPECT_NE(canvas->Only("DrawString")[0].find("\"shown\""), std::string::npos);
}

TEST_F(FormControls, InlineBlocksHoldingABoxAreAsWideAsIt) {
  // The check box and radio button count in their container's min and max
  // widths, so an inline-block around one does not wrap it below its edge.
  for (const char16_t* type : {u"checkbox", u"radio"}) {
    SCOPED_TRACE(ToUTF8(type));
    Page(u"<div style='width:300px'><span id=s style='display:inline-block'><input id=c type=" + String(type) +
             u"></span>label</div>",
         String(), false);
    const TRectF s = E("s")->BorderRect(), c = E("c")->BorderRect();
    // An inline-block is sized from its content's widths. If the box were left out, the span would
    // be narrower than the control and the control would move to a line below, which the
    // comparison of the tops rules out.
    EXPECT_GE(s.Width(), c.Width());
    EXPECT_NEAR(E("s")->GetRealTop() + s.Top, E("c")->GetRealTop() + c.Top, 0.5);
  }
}

// ---- Fieldset ---------------------------------------------------------------------------------

TEST_F(FormControls, LegendGapLeftAndRight) {
  Page(u"<fieldset id=l style='width:300px;border:2px solid;padding:10px'><legend id=lg>Left one</legend>x</fieldset>"
       u"<fieldset id=r style='width:300px;border:2px solid;padding:10px'><legend id=rg align=right>Right</legend>y"
       u"</fieldset><fieldset id=n style='border:1px solid'>z</fieldset>",
       u"legend{position:absolute;left:20px;top:0;padding:0 2px}legend[align=right]{left:auto;right:20px}");
  // Both fieldsets have a 300 px content width with 10 px padding and a 2 px border, and the style
  // sheet places the legends 20 px from either side, so the expected gaps can be worked out from
  // these numbers.
  auto* l = dynamic_cast<TFieldSetElement*>(E("l"));
  auto* r = dynamic_cast<TFieldSetElement*>(E("r"));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Legend(), E("lg"));
  Single x1, x2;
  // From the border box's edge: the legend's left offset is from the padding box.
  l->LegendGap(x1, x2);
  EXPECT_EQ(x1, 2 + 20);
  EXPECT_FLOAT_EQ(x2 - x1, E("lg")->CalcWidth());
  // The gap lies under the legend, 3 px wider on each side: the legend ends 20 px
  // before the padding box's right edge.
  r->LegendGap(x1, x2);
  // The padding box ends at 2 + 10 + 300 + 10 = 322; the legend ends 20 px before that at 302, and
  // the gap 3 px after it at 305. It starts 3 px early as well, which makes it 6 px wider than the
  // legend.
  EXPECT_FLOAT_EQ(x2, 2 + 10 + 300 + 10 - 20 + 3);
  EXPECT_FLOAT_EQ(x2 - x1, E("rg")->CalcWidth() + 6);
  EXPECT_EQ(dynamic_cast<TFieldSetElement*>(E("n"))->Legend(), nullptr);
  // The border is painted inside the clip that leaves the gap out.
  TLogCanvas* canvas = LogSurface();
  l->DrawBorder(THtDrawInfo{});
  EXPECT_EQ(canvas->Only("IntersectClip").size(), 1u);
  // A depth of 0 means that the states saved for the clip have all been restored, so the gap does
  // not cut into what is painted next.
  EXPECT_EQ(canvas->Depth(), 0);
  // A legend taken away is forgotten.
  l->DeleteChild(E("lg"));
  // The fieldset keeps a pointer to its legend, so deleting the child has to clear it. The border
  // is then drawn without a clip, and the last layout must not reach for the deleted element.
  EXPECT_EQ(l->Legend(), nullptr);
  canvas->Calls.clear();
  l->DrawBorder(THtDrawInfo{});
  EXPECT_TRUE(canvas->Only("IntersectClip").empty());
  Doc->CalcSize(800, 600);
}

// ---- Label ------------------------------------------------------------------------------------

TEST_F(FormControls, LabelsForwardPressAndReleaseOnce) {
  Page(u"<label id=l1 for=c1>named</label><input type=checkbox id=c1 onchange=c1>"
       u"<label id=l2>inside <input type=checkbox id=c2 onchange=c2></label>"
       u"<label id=l3>nothing</label><label id=l4 for=l4>itself</label>");
  // For each label the first call is the press and the second the release. A label without a "for"
  // attribute acts on the control inside it, as l2 does with c2. One change per box means that the
  // pair of calls is forwarded as a single click; forwarding it twice would tick the box and clear
  // it again.
  for (const char* id : {"l1", "l2", "l3", "l4"}) {
    bool ignore = false;
    E(id)->DoMouseDown(1, 1, true, ignore, {});
    E(id)->DoMouseDown(1, 1, false, ignore, {});
  }
  EXPECT_TRUE(dynamic_cast<TInputElement*>(E("c1"))->Checked());
  EXPECT_TRUE(dynamic_cast<TInputElement*>(E("c2"))->Checked());
  EXPECT_EQ(Runs(), (std::vector<std::string>{"run c1 change c1", "run c2 change c2"}));
  EXPECT_EQ(dynamic_cast<THtLabelElement*>(E("l3"))->Target(), nullptr);
  // A label that names itself gets no target, as otherwise it would pass the click on to itself
  // without end.
  EXPECT_EQ(dynamic_cast<THtLabelElement*>(E("l4"))->Target(), nullptr);
}

// A legend is painted once, in the flow with the rest of its fieldset: legends
// holding fieldsets again and again paint in linear time, not twice per level.
TEST_F(FormControls, NestedLegendsPaintOnce) {
  for (const char16_t* css : {u"", u"legend{position:absolute;left:20px;top:0}"}) {
    SCOPED_TRACE(ToUTF8(css));
    // How many times painting visits each legend and each div, at 1 and 10 levels.
    const auto visits = [&](Integer Levels) {
      String html = u"x";
      for (Integer i = 0; i < Levels; ++i) html = u"<fieldset><legend>" + html + u"</legend><div>y</div></fieldset>";
      Page(html, css);
      std::pair<Integer, Integer> n{0, 0};
      // Comparing the tags gives 0 or 1, so each visit of a legend or div adds to its own counter.
      // The divs serve as the measure, being ordinary children of the same fieldsets.
      Doc->BeforeElementDraw = [&](TObject*, TElement* X) {
        n.first += X->Tag() == u"legend";
        n.second += X->Tag() == u"div";
      };
      TObject target;
      Doc->DoubleBuffered = false;
      Doc->Draw(&target, TRect{0, 0, 800, 600});
      // The hook refers to the local counter n, so it is taken off before the function returns and
      // n goes away.
      Doc->BeforeElementDraw = nullptr;
      return n;
    };
    const auto one = visits(1), ten = visits(10);
    // The ten-level counts are compared with the one-level count and not with a fixed number. A
    // legend painted twice by its fieldset would double the visits with each level, up to 1024 at
    // the innermost, instead of multiplying the total by ten.
    EXPECT_EQ(one.first, one.second);
    EXPECT_EQ(ten.first, 10 * one.first);
    EXPECT_EQ(ten.second, 10 * one.second);
  }
}

// A legend is laid out once per layout of its fieldset: legends holding
// fieldsets 30 levels deep lay out (twice per level would be 2^30 layouts of the
// innermost one), each legend on its fieldset's top border and each fieldset
// inside the legend that holds it. The time is bench/render/legends_bench.cpp's.
TEST_F(FormControls, NestedLegendsLayOutOnce) {
  // The page is built from the inside out, so f0 is the innermost fieldset and f29 the outermost,
  // and f(i-1) lies inside legend l(i).
  String html = u"<span id=x>x</span>";
  for (Integer i = 0; i < 30; ++i)
    html = u"<fieldset id=f" + IntToStr(i) + u"><legend id=l" + IntToStr(i) + u">" + html +
           u"</legend><div>y</div></fieldset>";
  Page(html, u"");
  // Border boxes are relative to their element, so the element's real position is added to make
  // boxes of different levels comparable. An unknown id is reported and gives an empty rectangle.
  const auto box = [&](const String& Id) {
    TElement* e = nullptr;
    for (THtNode* n = Doc.get(); n && !e; n = n->NextNode())
      if (auto* x = dynamic_cast<TElement*>(n); x && x->GetAttribute(u"id") == Id) e = x;
    EXPECT_TRUE(e) << ToUTF8(Id);
    if (!e) return TRectF{};
    const TRectF b = e->BorderRect();
    return TRectF{e->GetRealLeft() + b.Left, e->GetRealTop() + b.Top, e->GetRealLeft() + b.Right,
                  e->GetRealTop() + b.Bottom};
  };
  for (Integer i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const TRectF f = box(u"f" + IntToStr(i)), l = box(u"l" + IntToStr(i));
    EXPECT_NEAR(l.Top, f.Top, 1) << "the legend on the top border";
    EXPECT_GT(f.Bottom, l.Bottom) << "the fieldset below its legend";
    if (i > 0) {
      // The fieldset one level down must begin no further left than the legend holding it and end
      // no lower, with half a pixel allowed. The innermost level has nothing below it to compare.
      const TRectF inner = box(u"f" + IntToStr(i - 1));
      EXPECT_GE(inner.Left, l.Left);
      EXPECT_LE(inner.Bottom, l.Bottom + 0.5f);
    }
  }
}

// The walk's own answer is always False: hover reaches the target when the
// walk's target lies within the label, and leaves it with the pointer.
TEST_F(FormControls, LabelsForwardHoverToTheirTarget) {
  Page(u"<label id=l1 for=c1>named <b id=b1>bold</b></label><input type=checkbox id=c1>"
       u"<label id=l2>inside <input type=checkbox id=c2></label><div id=away></div>",
       u"label,#away{display:block;width:300px;height:40px} #c1:hover,#c2:hover{margin-left:1px}");
  TObject target;
  Doc->DoubleBuffered = false;
  Doc->Draw(&target, TRect{0, 0, 800, 600});
  // The order of the steps matters, since each one also checks that the previous target has lost
  // its hover. The bold text tests a point on a label's descendant, and c1 a control hovered
  // directly without help from its label.
  const struct {
    const char* Over;  // nil: below everything
    bool C1, C2;
  } kSteps[] = {{"l1", true, false}, {"l2", false, true}, {"away", false, false}, {"b1", true, false},
                {"c1", true, false}, {"l1", true, false}, {nullptr, false, false}};
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.Over ? s.Over : "below");
    // For the last step a point at y 590 is used, under the three 40 px blocks at the top of the
    // page, so the pointer is over none of them.
    const TRectF b = s.Over ? E(s.Over)->BorderRect() : TRectF{0, 590, 1, 591};
    Doc->OnMouseMove(RoundToInt(b.Left + 2), RoundToInt(b.Top + 3), {});
    EXPECT_EQ(E("c1")->Style()->CurrentPC.Contains(pcHover), s.C1);
    EXPECT_EQ(E("c2")->Style()->CurrentPC.Contains(pcHover), s.C2);
  }
}

// ---- Frames -----------------------------------------------------------------------------------

TEST_F(FormControls, FrameSetSizes) {
  // The div between the frames is no frame and is skipped when they are counted: it gets index -1,
  // and c is still number 2.
  Page(u"<frameset id=fs cols='100, 20%, *' style='width:500px'><frame id=a src=a.html><frame id=b>"
       u"<div id=x></div><frame id=c></frameset>");
  auto* fs = dynamic_cast<TFrameSetElement*>(E("fs"));
  ASSERT_NE(fs, nullptr);
  EXPECT_FALSE(fs->IsRows);
  // The entries go into Rows for columns as well; IsRows is what tells the direction.
  ASSERT_EQ(fs->Rows.size(), 3u);
  EXPECT_EQ(fs->Rows[0].Value(), 100);
  EXPECT_EQ(fs->Rows[1].MUnit(), muPercent);
  // The percentage holds a pointer to the frame set's inner width and is worked out when asked, so
  // it follows a later change of that width.
  EXPECT_EQ(fs->Rows[1].Parent, &fs->Box().InnerWidth);
  EXPECT_FLOAT_EQ(fs->Rows[1].GetPx(), 100) << "20 % of 500 px";
  EXPECT_EQ(E("a")->Content(), u"a.html");
  // Nothing fills the sizes from the parsed ones.
  EXPECT_EQ(fs->FrameSize(E("b")), 0);
  // The pixel sizes are filled in by hand, since parsing leaves them empty. A frame's left edge is
  // the sum of the sizes before it, so c starts at 100 + 200 = 300.
  fs->Sizes = {100, 200, 300};
  struct {
    const char* Id;
    Integer Index, Size, Left;
  } cases[] = {{"a", 0, 100, 0}, {"b", 1, 200, 100}, {"c", 2, 300, 300}, {"x", -1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    EXPECT_EQ(fs->FrameIndex(E(c.Id)), c.Index);
    EXPECT_EQ(fs->FrameSize(E(c.Id)), c.Size);
    EXPECT_EQ(fs->FrameLeft(E(c.Id)), c.Left);
  }
  fs->UpdateSize(E("a"), 150, 0);
  // What one frame gains its follower loses: a grows by 50, b drops from 200 to 150, and the total
  // stays at 600.
  EXPECT_EQ(fs->Sizes, (std::vector<Integer>{150, 150, 300}));
  fs->UpdateSize(E("c"), 10, 0);  // the last frame has no follower
  fs->UpdateSize(E("b"), 0, 40);  // a zero size changes nothing
  EXPECT_EQ(fs->Sizes, (std::vector<Integer>{150, 150, 300}));
  fs->ParseSizes(u",,  ,", true);
  // Empty entries between commas count for nothing, so a list made only of them leaves no sizes,
  // though the direction is still taken over.
  EXPECT_TRUE(fs->Rows.empty());
  EXPECT_TRUE(fs->IsRows);
}

// ---- Details ----------------------------------------------------------------------------------

TEST_F(FormControls, DetailsOpenAndCloseOnRelease) {
  Page(u"<details id=d><summary id=s>More</summary><p id=p1>one</p>loose text<p id=p2 style='display:none'>two</p>"
       u"</details><p id=after>after</p>");
  auto* d = dynamic_cast<TDetailsElement*>(E("d"));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->Open());
  EXPECT_EQ(E("p1")->Style()->fDisplay, dsNone);
  // The position of the paragraph after the element is kept from the closed state. It has to move
  // down on opening and come back to exactly this value on closing.
  const Single closed = E("after")->BorderRect().Top;
  bool ignore = false;
  E("s")->DoMouseDown(1, 1, true, ignore, {});
  d->DoMouseDown(1, 1, true, ignore, {});
  EXPECT_FALSE(d->Open()) << "a press does not toggle";
  d->DoMouseDown(1, 1, false, ignore, {});
  EXPECT_TRUE(d->Open());
  // Toggling only notes that a layout is due; the styles and positions below are read after
  // CalcSize has run.
  EXPECT_TRUE(Doc->NeedRecalc);
  Doc->CalcSize(800, 600);
  EXPECT_NE(E("p1")->Style()->fDisplay, dsNone);
  // Opening shows what the closed element had hidden, but a child hidden by its own style stays
  // hidden.
  EXPECT_EQ(E("p2")->Style()->fDisplay, dsNone);
  EXPECT_GT(E("after")->BorderRect().Top, closed);
  d->DoMouseDown(1, 1, false, ignore, {});
  Doc->CalcSize(800, 600);
  EXPECT_FALSE(d->Open());
  EXPECT_EQ(E("after")->BorderRect().Top, closed);
}

// ---- Inline frames ----------------------------------------------------------------------------

class InlineFrames : public FormControls {
 protected:
  // Pages by name; every fetch counted.
  std::map<String, String> Pages;
  // Requests are counted under the address the loader was asked for, whether or not Pages has such
  // a page.
  std::map<String, int> Fetches;
  // The file name and the loader are set before parsing, because frame addresses are resolved
  // against the one and the layout below may already call the other. A page that is not in the map
  // comes back as an empty string.
  void Frame(const String& Html) {
    Doc = std::make_unique<TRecordingDocument>();
    Doc->CurrentFile = u"/site/top.html";
    Doc->OnGetUrl = [this](THtDocument*, const String& Url, TElement*) {
      ++Fetches[Url];
      auto it = Pages.find(Url);
      return it == Pages.end() ? String() : it->second;
    };
    Doc->Parse(Html);
    Doc->CalcSize(800, 600);
  }
  // How many documents nest below F, each frame loaded in turn.
  static int Depth(TIFrameElement* F) {
    // The count is cut off a little above 100, so that frames nesting without limit would fail the
    // test instead of hanging it. At each level only the first inline frame found is followed.
    int d = 0;
    while (F && d <= 100) {
      F->LoadImage();
      if (!F->FrameDocument()) break;
      ++d;
      TIFrameElement* next = nullptr;
      for (THtNode* n = F->FrameDocument()->NextNode(); n && !next; n = n->NextNode())
        if (n->Is<TIFrameElement>()) next = static_cast<TIFrameElement*>(n);
      F = next;
    }
    return d;
  }
};

// A second request would mean that layout or LoadImage throws the nested document away. The same
// pointer after two layouts and another load, with one fetch counted, shows that it is kept until
// SetUrl changes the address.
TEST_F(InlineFrames, LoadedOncePerAddress) {
  Pages[u"inner.html"] = u"<p>inside</p>";
  Frame(u"<iframe id=f src=inner.html style='width:300px;height:150px'></iframe>");
  auto* f = dynamic_cast<TIFrameElement*>(E("f"));
  ASSERT_NE(f, nullptr);
  f->LoadImage();
  ASSERT_NE(f->FrameDocument(), nullptr);
  THtDocument* first = f->FrameDocument();
  // The loader is asked for the address as written, while the nested document knows its full path,
  // resolved against the page that holds the frame.
  EXPECT_EQ(first->CurrentFile, u"/site/inner.html");
  Doc->CalcSize(800, 600);
  Doc->CalcSize(640, 480);
  f->LoadImage();
  EXPECT_EQ(f->FrameDocument(), first);
  EXPECT_EQ(Fetches[u"inner.html"], 1);
  Pages[u"other.html"] = u"<p>other</p>";
  f->SetUrl(u"other.html");
  f->LoadImage();
  EXPECT_NE(f->FrameDocument(), nullptr);
  EXPECT_EQ(Fetches[u"other.html"], 1);
  f->ApplySizeLimits();
  EXPECT_EQ(f->Box().ContentWidth, 300);
  EXPECT_EQ(f->Box().ContentHeight, 150);
  // A loaded frame holds no picture: its size steps and a user resize read none.
  Frame(u"<iframe id=g src=inner.html></iframe><iframe id=h src=inner.html style='width:40px'></iframe>");
  auto* g = dynamic_cast<TIFrameElement*>(E("g"));
  ASSERT_NE(g->FrameDocument(), nullptr);
  Single w = 0, h = 0;
  // With no size declared the frame reports an intrinsic size of its own, 16 px wide; with a width
  // given, as for h, it answers False.
  EXPECT_TRUE(g->GetIntrinsicSize(w, h));
  EXPECT_EQ(w, 16);
  EXPECT_FALSE(dynamic_cast<TIFrameElement*>(E("h"))->GetIntrinsicSize(w, h));
  // Making the frame the element being resized sends the drawing through the resize branch while
  // it holds a document and no picture. The mark is cleared again afterwards.
  Doc->SizingElement = g;
  LogSurface();
  g->DrawImage(TRectF{0, 0, 16, 16}, THtDrawInfo{});
  Doc->SizingElement = nullptr;
}

// A frame is refused when its address is already among the pages around it: top.html stops at
// once, and a.html loads b.html but not a.html again, a depth of 2. deep.html never repeats, since
// its relative address gains a directory at each level, so only MaxNesting ends it.
TEST_F(InlineFrames, PagesFramingThemselvesStop) {
  Pages[u"top.html"] = u"<iframe src=top.html style='width:10px;height:10px'></iframe>";
  Pages[u"a.html"] = u"<iframe src=b.html style='width:10px;height:10px'></iframe>";
  Pages[u"b.html"] = u"<iframe src=a.html style='width:10px;height:10px'></iframe>";
  Pages[u"deep.html"] = u"<iframe src=deeper/deep.html style='width:10px;height:10px'></iframe>";
  Pages[u"deeper/deep.html"] = Pages[u"deep.html"];
  struct {
    const char16_t* Src;
    int MaxDepth;
  } cases[] = {{u"top.html", 0}, {u"a.html", 2}, {u"deep.html", TIFrameElement::MaxNesting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Src));
    Fetches.clear();
    Frame(u"<iframe id=f src='" + String(c.Src) + u"' style='width:100px;height:100px'></iframe>");
    auto* f = dynamic_cast<TIFrameElement*>(E("f"));
    f->LoadImage();
    EXPECT_LE(Depth(f), c.MaxDepth);
    int total = 0;
    for (auto& [k, v] : Fetches) total += v;
    // The total limits the work as well as the depth: one request for each level allowed and one
    // more, so no level may be fetched again and again.
    EXPECT_LE(total, TIFrameElement::MaxNesting + 1);
  }
}

TEST_F(InlineFrames, PlaceholderAndNestedPaint) {
  InitializeDraw();
  // No page exists for f at any time, so it has nothing to show but the placeholder with its size.
  // The page for g is added further down, which works because a frame with both sizes given is not
  // fetched during layout.
  Frame(u"<iframe id=f src=gone.html style='width:300px;height:150px'></iframe>"
        u"<iframe id=g src=inner.html style='width:200px;height:100px;border:1px solid'></iframe>");
  auto* f = dynamic_cast<TIFrameElement*>(E("f"));
  TLogCanvas* canvas = LogSurface();
  f->DrawImage(TRectF{0, 0, 300, 150}, THtDrawInfo{});
  const auto text = canvas->Only("DrawString");
  ASSERT_EQ(text.size(), 1u) << ::testing::PrintToString(canvas->Calls);
  EXPECT_NE(text[0].find("IFRAME 300x150"), std::string::npos) << text[0];
  EXPECT_EQ(canvas->Only("DrawRectangle").size(), 1u);
  // Paged: no placeholder.
  canvas->Calls.clear();
  Doc->Paged = true;
  // The same call that has just drawn the placeholder now logs no text, as a printed page leaves
  // the space blank.
  f->DrawImage(TRectF{0, 0, 300, 150}, THtDrawInfo{});
  EXPECT_TRUE(canvas->Only("DrawString").empty());
  Doc->Paged = false;
  // Editor mode: the placeholder even with a nested document.
  Pages[u"inner.html"] = u"<p>inside</p>";
  auto* g = dynamic_cast<TIFrameElement*>(E("g"));
  g->LoadImage();
  ASSERT_NE(g->FrameDocument(), nullptr);
  // The nested document has been loaded and checked before the mode is switched, so the
  // placeholder drawn next is due to the editor mode and not to a missing page.
  Doc->EditorMode = true;
  canvas->Calls.clear();
  g->DrawImage(TRectF{0, 0, 200, 100}, THtDrawInfo{});
  ASSERT_EQ(canvas->Only("DrawString").size(), 1u);
  EXPECT_NE(canvas->Only("DrawString")[0].find("IFRAME 200x100"), std::string::npos);
}

TEST_F(InlineFrames, ASizedFrameLoadsWhenPainted) {
  InitializeDraw();
  Pages[u"inner.html"] = u"<p>inside</p>";
  Frame(u"<iframe id=f src=inner.html style='width:200px;height:100px'></iframe>");
  auto* f = dynamic_cast<TIFrameElement*>(E("f"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FrameDocument(), nullptr);  // both sizes given: layout fetched nothing
  TLogCanvas* canvas = LogSurface();
  // Painting is what loads the page here. The second paint must use the document that the first
  // one fetched, so the count stays at 1, and neither may log the placeholder's text.
  f->DrawImage(TRectF{0, 0, 200, 100}, THtDrawInfo{});
  f->DrawImage(TRectF{0, 0, 200, 100}, THtDrawInfo{});
  ASSERT_NE(f->FrameDocument(), nullptr);
  EXPECT_EQ(Fetches[u"inner.html"], 1);
  for (const std::string& t : canvas->Only("DrawString")) EXPECT_EQ(t.find("IFRAME"), std::string::npos) << t;
}

// ---- Form values ------------------------------------------------------------------------------

TEST_F(FormControls, FormValuesOfEveryField) {
  // The expected lines follow the order of the fields. A multiple select gives one line with its
  // values joined by commas, a text area keeps the memo's line ends, a ticked box without a value
  // sends "on", and the box left unticked sends nothing.
  Page(u"<form><select name=one><option value=a>A</option><option value=b selected>B</option></select>"
       u"<select name=many size=3 multiple><option value=x selected>X</option><option value=y>Y</option><option value=z selected>Z</option></select>"
       u"<textarea name=note>hello\nworld</textarea><input type=checkbox name=yes checked>"
       u"<input type=checkbox name=no><input name=t value=v></form>");
  TStringList* l = Doc->FormValues();
  std::vector<String> lines;
  for (Integer i = 0; i < l->Count(); ++i) lines.push_back(l->Strings(i));
  EXPECT_EQ(lines, (std::vector<String>{u"one=b", u"many=x,z", u"note=hello\r\nworld\r\n", u"yes=on", u"t=v"}));
}

// Options without a value submit their texts; the choice made in the editors
// is what the form sends.
TEST_F(FormControls, FormValuesOfOptionsWithoutValues) {
  Page(u"<form><select id=one name=one><option>A</option><option>B</option><option>C</option></select>"
       u"<select id=many name=many size=4 multiple><option>W</option><option>X</option><option>Y</option><option>Z</option>"
       u"</select></form>");
  TSelectElement* one = Sel("one");
  TSelectElement* many = Sel("many");
  ASSERT_TRUE(one && many && one->ComboBox() && many->ListBox());
  // Choices made by code raise no event, so EditorChange is called once for each select after its
  // rows are set; for the multiple one a single call takes over both rows. Rows 0 and 2 then come
  // out as "W,Y", the texts standing in for the missing values.
  one->ComboBox()->SetItemIndex(2);
  one->EditorChange();
  for (Integer row : {0, 2}) many->ListBox()->SetSelected(row, true);
  many->EditorChange();
  TStringList* l = Doc->FormValues();
  std::vector<String> lines;
  for (Integer i = 0; i < l->Count(); ++i) lines.push_back(l->Strings(i));
  EXPECT_EQ(lines, (std::vector<String>{u"one=C", u"many=W,Y"}));
}

}  // namespace
