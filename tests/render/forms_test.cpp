// Form fields and overflow bars over a host control without a display: the input
// element's kinds, checked state and radio groups, its editors by type, the
// events and pseudo-classes they raise, placement before a paint, intrinsic
// sizes, hostile attribute values, documents and elements freed while an editor
// is busy; the overflow box's offsets, its "scroll" event and its bars.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "backends/canvasdx.h"
#include "css/numconv.h"
#include "draw/draw_init.h"
#include "render/hostedcontrol.h"
#include "render/inputelement.h"
#include "hostedforms.h"
#include "render_test_util.h"
#include "rtl/datetime.h"
#include "vcl/comctrls.h"
#include "vcl/numberbox.h"
#include "vcl/stdctrls.h"

// The host of the form tests of this program.
VM_IMPLEMENT_CLASS(TFormHost)

namespace {

// Frees the element whose handler is "remove".
class TRemover : public TRecordingAdapter {
  VM_CLASS(TRemover, TRecordingAdapter)
 public:
  void Run(TElement* Element, const String& Event, const String& Script) override {
    TRecordingAdapter::Run(Element, Event, Script);
    if (Script == u"remove") Element->GetParent()->DeleteChild(Element);
  }
};
VM_IMPLEMENT_CLASS(TRemover)

class Forms : public HostedFormTest {
 protected:
  TInputElement* I(const char* Id) { return dynamic_cast<TInputElement*>(E(Id)); }
};

TEST_F(Forms, KindsFromTypeAndChecked) {
  struct {
    const char16_t* Attrs;
    TInputType Kind;
    const char16_t* Caption;
  } cases[] = {
      {u"type=CheckBox", itCheck, u""},
      {u"type=check", itCheck, u""},
      {u"type=radio", itRadio, u""},
      {u"type=color value=Pick", itButton, u"Pick"},
      {u"type=submit", itButton, u"Submit"},
      {u"type=reset", itButton, u"Reset"},
      {u"type=button", itButton, u""},
      {u"type=email", itText, u""},
      {u"", itText, u""},
      {u"type=text checked", itCheck, u""},
      {u"checked type=text", itCheck, u""},  // whichever attribute comes first
      {u"checked type=radio", itRadio, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Attrs));
    Page(u"<input id=x " + String(c.Attrs) + u">");
    TInputElement* x = I("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->InputType, c.Kind);
    if (c.Kind == itButton) EXPECT_EQ(x->Content(), c.Caption);
    EXPECT_EQ(x->Editor() != nullptr, c.Kind == itText);
  }
  Page(u"<input id=a type=checkbox checked><input id=b type=checkbox>");
  EXPECT_TRUE(I("a")->Checked());
  EXPECT_EQ(I("a")->Value(), u"true");
  EXPECT_EQ(I("b")->Value(), u"false");
}

TEST_F(Forms, CommentsTakeNoSpace) {
  Page(u"<div id=d><!-- a long comment that would be a line --></div>");
  TElement* d = E("d");
  ASSERT_NE(d->GetCount(), 0);
  EXPECT_TRUE(d->GetChild(0)->Is<THtCommentElement>());
  EXPECT_EQ(d->BorderRect().Bottom - d->BorderRect().Top, 0);
}

// A radio group's name may hold any character, quotes included.
TEST_F(Forms, RadioGroupsByNameWhateverItHolds) {
  Page(u"<input type=radio id=a name='it\"s' checked onchange=a>"
       u"<input type=radio id=b name='it\"s' onchange=b>"
       u"<input type=radio id=c name=other checked onchange=c>"
       u"<input type=radio id=n checked onchange=n><input type=radio id=m onchange=m>");
  bool ignore = false;
  I("b")->DoMouseDown(0, 0, true, ignore, {});
  I("b")->DoMouseDown(0, 0, false, ignore, {});
  EXPECT_FALSE(I("a")->Checked());
  EXPECT_TRUE(I("b")->Checked());
  EXPECT_TRUE(I("c")->Checked());
  EXPECT_EQ(I("b")->GetAttribute(u"checked"), u"true");
  // The other's change first, then the clicked one's.
  EXPECT_EQ(Runs(), (std::vector<std::string>{"run a change a", "run b change b"}));
  // Nameless radio buttons are groups of their own.
  I("m")->SetChecked(true);
  EXPECT_TRUE(I("n")->Checked());
}

TEST_F(Forms, ClicksToggleCheckBoxesOnceAndReadonlyOnesNot) {
  Page(u"<input type=checkbox id=a onchange=a><input type=checkbox id=r readonly>"
       u"<input type=checkbox id=d disabled>");
  bool ignore = false;
  for (const char* id : {"a", "r", "d"}) {
    I(id)->DoMouseDown(1, 1, true, ignore, {});
    I(id)->DoMouseDown(1, 1, false, ignore, {});
  }
  EXPECT_TRUE(I("a")->Checked());
  EXPECT_TRUE(I("a")->Style()->CurrentPC.Contains(pcChecked));
  EXPECT_FALSE(I("r")->Checked());
  EXPECT_FALSE(I("d")->Checked());
  EXPECT_EQ(Runs(), std::vector<std::string>{"run a change a"});
  I("a")->DoMouseDown(1, 1, true, ignore, {});
  I("a")->DoMouseDown(1, 1, false, ignore, {});
  EXPECT_FALSE(I("a")->Checked());
  EXPECT_FALSE(I("a")->HasAttribute(u"checked"));
}

TEST_F(Forms, EditorsByType) {
  Page(u"<input id=p type=password placeholder='your name' maxlength=5 value=abc>"
       u"<input id=n type=number valuetype=float decimaldigits=x maxvalue=50 minvalue=-5 value=7>"
       u"<input id=d type=date value=" + DateToStr(EncodeDate(2024, 3, 5)) + u"><input id=t type=time value=13:45:10>"
       u"<input id=bad type=date value='next tuesday'><input id=c border=0 style='text-align:center'>",
       u"input{font-family:'DejaVu Sans'}");
  auto* p = dynamic_cast<TEdit*>(I("p")->Editor());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PasswordChar(), u'*');
  EXPECT_EQ(p->TextHint(), u"your name");
  EXPECT_EQ(p->MaxLength(), 5);
  EXPECT_EQ(p->Text(), u"abc");
  EXPECT_EQ(p->Owner(), Host.get());
  EXPECT_EQ(p->Parent(), Host.get());
  EXPECT_EQ(p->Font().Name(), u"DejaVu Sans");
  EXPECT_EQ(p->Font().Size(), 12);  // 16 px
  auto* n = dynamic_cast<TNumberBox*>(I("n")->Editor());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Mode(), nbmFloat);
  EXPECT_EQ(n->DecimalPlaces(), 2);
  EXPECT_EQ(n->MaxValue(), 50);
  EXPECT_EQ(n->MinValue(), -5);
  EXPECT_EQ(I("n")->Value(), u"7");
  auto* d = dynamic_cast<TDateTimePicker*>(I("d")->Editor());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Kind(), dtkDate);
  EXPECT_EQ(d->Date(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(I("d")->Value(), DateToStr(EncodeDate(2024, 3, 5)));
  EXPECT_EQ(I("d")->GetAttribute(u"value"), DateToStr(EncodeDate(2024, 3, 5)));
  auto* t = dynamic_cast<TDateTimePicker*>(I("t")->Editor());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Kind(), dtkTime);
  EXPECT_EQ(I("t")->Value(), TimeToStr(EncodeTime(13, 45, 10, 0)));
  // An unparsable date is ignored at creation and the parser's error when set.
  EXPECT_EQ(dynamic_cast<TDateTimePicker*>(I("bad")->Editor())->Date(), TDateTimePicker().Date());
  EXPECT_THROW(I("bad")->SetValue(u"never"), EConvertError);
  auto* c = dynamic_cast<TEdit*>(I("c")->Editor());
  EXPECT_EQ(c->BorderStyle(), bsNone);
  EXPECT_EQ(c->Alignment(), taCenter);
}

// A maxlength that is no whole number is ignored, and the page is laid out.
TEST_F(Forms, HostileAttributesLayOut) {
  Page(u"<input id=a maxlength=five><input id=b maxlength=99999999999999><input id=c maxlength=-3>"
       u"<input id=d size=99999999999><input id=e size='1;color:red'>"
       u"<input id=f type=number decimaldigits=2000000000 maxvalue=1e400><p id=after>x</p>");
  for (const char* id : {"a", "b", "c"}) EXPECT_EQ(dynamic_cast<TEdit*>(I(id)->Editor())->MaxLength(), 0) << id;
  EXPECT_EQ(dynamic_cast<TNumberBox*>(I("f")->Editor())->DecimalPlaces(), 15);
  EXPECT_GT(E("after")->BorderRect().Bottom, 0);
  EXPECT_TRUE(std::isfinite(I("d")->BorderRect().Right));
  EXPECT_EQ(I("e")->VirtualSelfStyle(), u"") << "a size that is no number adds no style";
}

// Disabled by attribute: the editor is read-only, the field still disabled.
TEST_F(Forms, DisabledFieldsStayDisabled) {
  Page(u"<input id=a disabled><input id=b>");
  auto* a = dynamic_cast<TEdit*>(I("a")->Editor());
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->ReadOnly());
  EXPECT_TRUE(a->Enabled());
  EXPECT_TRUE(I("a")->Disabled());
  EXPECT_FALSE(I("b")->Disabled());
  I("b")->SetDisabled(true);
  EXPECT_FALSE(I("b")->Editor()->Enabled());
  EXPECT_TRUE(I("b")->Disabled());
  I("b")->SetDisabled(false);
  EXPECT_FALSE(I("b")->Disabled());
}

TEST_F(Forms, TypingRaisesChangeAndUpdatesValueAndValidity) {
  Page(u"<input id=a required onchange=typed>", u"input:invalid{color:red} input:valid{color:green}");
  TInputElement* a = I("a");
  auto* ed = dynamic_cast<TEdit*>(a->Editor());
  EXPECT_TRUE(a->Style()->CurrentPC.Contains(pcInvalid));
  ed->TextEdited(u"h");
  ed->TextEdited(u"hi");
  EXPECT_EQ(a->Value(), u"hi");
  EXPECT_EQ(a->GetAttribute(u"value"), u"hi");
  EXPECT_EQ(Runs(), (std::vector<std::string>{"run a change typed", "run a change typed"}));
  Restyle();
  EXPECT_TRUE(a->Style()->CurrentPC.Contains(pcValid));
  EXPECT_FALSE(a->Style()->CurrentPC.Contains(pcInvalid));
  EXPECT_EQ(Color(a), 0xFF008000u);
  // Set from outside: the editor shows it.
  a->SetValue(u"set");
  EXPECT_EQ(ed->Text(), u"set");
  a->SetAttr(u"value", u"again");
  EXPECT_EQ(ed->Text(), u"again");
}

TEST_F(Forms, FocusAndBlurWithPseudoClasses) {
  Page(u"<div id=box><input id=a onfocus=f onblur=b></div>");
  TInputElement* a = I("a");
  a->EditorEnter();
  EXPECT_TRUE(a->Style()->CurrentPC.Contains(pcFocus));
  EXPECT_TRUE(E("box")->Style()->CurrentPC.Contains(pcFocusWithin));
  a->EditorExit();
  EXPECT_FALSE(a->Style()->CurrentPC.Contains(pcFocus));
  EXPECT_FALSE(E("box")->Style()->CurrentPC.Contains(pcFocusWithin));
  EXPECT_EQ(Runs(), (std::vector<std::string>{"run a focus f", "run a blur b"}));
}

TEST_F(Forms, IntrinsicSizes) {
  Page(u"<input id=t style='border:0;padding:0'><input id=c type=checkbox style='zoom:2'>"
       u"<input id=b type=button value=Go>");
  Single w = 0, h = 0;
  ASSERT_TRUE(I("t")->GetIntrinsicSize(w, h));
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, I("t")->Editor()->Height());
  ASSERT_TRUE(I("c")->GetIntrinsicSize(w, h));
  EXPECT_EQ(w, 28);
  EXPECT_EQ(h, 28);
  ASSERT_TRUE(I("b")->GetIntrinsicSize(w, h));
  EXPECT_EQ(w, 16 + 16);  // "Go" at 0.5 em a character
  EXPECT_EQ(h, 20);
  // Without a host control a text field is as high as its font plus 4.
  Host.reset();
  Doc = std::make_unique<TRecordingDocument>();
  Doc->Parse(u"<input id=t style='font-size:10px'>");
  Doc->CalcSize(800, 600);
  ASSERT_TRUE(I("t")->GetIntrinsicSize(w, h));
  EXPECT_EQ(h, 14);
  EXPECT_EQ(I("t")->Editor(), nullptr);
  // A width given by size or style leaves the height alone (no ratio).
  Doc = std::make_unique<TRecordingDocument>();
  Doc->Parse(u"<input id=t style='font-size:10px;border:0;padding:0' size=50>"
             u"<input id=u style='font-size:10px;border:0;padding:0;width:300px;max-width:100px'>");
  Doc->CalcSize(800, 600);
  for (const char* id : {"t", "u"}) {
    const TRectF b = I(id)->BorderRect();
    EXPECT_EQ(b.Bottom - b.Top, 14) << id;
  }
  Host = std::make_unique<TFormHost>();
}

// Before each paint the editor goes onto the content box, unless it is there
// within a pixel; a field of size 50 keeps the height of its editor.
TEST_F(Forms, PlacementOverTheContentBox) {
  Page(u"<p style='margin:0;padding:30px 0 0 40px'>Sample: <input id=a size=50 style='border:1px solid;padding:2px'></p>");
  TInputElement* a = I("a");
  TWinControl* ed = a->Editor();
  a->UpdateOverflowBars();
  const TRectF c = a->InnerRect();
  const Integer left = RoundToInt(a->GetRealLeft() + c.Left), top = RoundToInt(a->GetRealTop() + c.Top);
  EXPECT_EQ(ed->Left(), left);
  EXPECT_EQ(ed->Top(), top);
  EXPECT_EQ(ed->Width(), RoundToInt(a->Box().InnerWidth));
  EXPECT_TRUE(ed->Visible());
  EXPECT_NEAR(a->Box().InnerWidth, 50 * 16 - 6, 1);
  EXPECT_NEAR(a->BorderRect().Bottom - a->BorderRect().Top, ed->Height() + 6, 1);
  ed->SetBounds(left + 1, top - 1, ed->Width() + 1, ed->Height());
  a->UpdateOverflowBars();
  EXPECT_EQ(ed->Left(), left + 1) << "within a pixel: not moved";
  ed->SetBounds(left + 2, top, ed->Width(), ed->Height());
  a->UpdateOverflowBars();
  EXPECT_EQ(ed->Left(), left);
  // Not displayed: hidden.
  a->SetAttr(u"style", u"display:none");
  Doc->CalcSize(800, 600);
  EXPECT_FALSE(ed->Visible());
}

TEST_F(Forms, NoEditorsWhilePagedOrDesigning) {
  Host->SetDesigning(true);
  Page(u"<input id=a>");
  EXPECT_EQ(I("a")->Editor(), nullptr);
  Host->SetDesigning(false);
  Doc = std::make_unique<TRecordingDocument>();
  Doc->Control = Host.get();
  Doc->Paged = true;
  Doc->Parse(u"<input id=a value=printed>");
  Doc->CalcSize(800, 600);
  EXPECT_EQ(I("a")->Editor(), nullptr);
  // Printed fields keep a frame.
  Restyle();
  EXPECT_TRUE(I("a")->Style()->BorderPresent());
}

TEST_F(Forms, AfterControlCreatedSeesEachEditor) {
  std::vector<TControl*> made;
  Doc = std::make_unique<TRecordingDocument>();
  Doc->Control = Host.get();
  Doc->AfterControlCreated = [&](THtDocument*, TElement* E, TControl* C) {
    EXPECT_EQ(static_cast<TInputElement*>(E)->Editor(), C);
    made.push_back(C);
  };
  Doc->Parse(u"<input><input type=checkbox><input type=number>");
  Doc->CalcSize(800, 600);
  Doc->CalcSize(600, 600);
  EXPECT_EQ(made.size(), 2u);
}

// A handler that removes its own field, the document freed while an editor has
// the focus, the host control freed before the document: nothing reaches a
// freed element or editor.
TEST_F(Forms, FreedWhileBusy) {
  GetHtGlobal()->SetScriptAdapterClass(&TRemover::ClassInfo());
  Page(u"<input id=a onchange=remove><input id=b type=radio name=g checked onchange=remove>"
       u"<input id=c type=radio name=g onchange=keep>");
  auto* ed = dynamic_cast<TEdit*>(I("a")->Editor());
  ed->TextEdited(u"x");  // the element goes inside its editor's change event
  EXPECT_EQ(E("a"), nullptr);
  EXPECT_FALSE(ed->Visible());
  ed->TextEdited(u"xy");  // the orphan editor reaches nothing
  I("c")->SetChecked(true);  // b goes while the group is walked
  EXPECT_EQ(E("b"), nullptr);
  EXPECT_TRUE(I("c")->Checked());
  Doc->Repaint();
  ReleaseDeferredControls();
  EXPECT_EQ(Host->ControlCount(), 0);
  // The document goes while its editor has the focus.
  Page(u"<input id=d>");
  Doc->UpdateOverflowBars();
  I("d")->Focus();
  EXPECT_TRUE(I("d")->Focused());
  I("d")->EditorEnter();
  Doc.reset();
  EXPECT_EQ(Host->ControlCount(), 0);
  // The host goes first.
  Page(u"<input id=e><div id=s style='overflow:scroll;height:20px'>a<br>b<br>c</div>");
  Host.reset();
  EXPECT_EQ(I("e")->Editor(), nullptr);
  Doc.reset();
  Host = std::make_unique<TFormHost>();
  GetHtGlobal()->SetScriptAdapterClass(&TRecordingAdapter::ClassInfo());
}

// Thousands of fields: laid out at once, a click in a big radio group stays
// linear.
TEST_F(Forms, ThousandsOfInputs) {
  String html;
  for (Integer i = 0; i < 3000; ++i) html += u"<input type=radio name=g id=r" + IntToStr(i) + u">";
  for (Integer i = 0; i < 1000; ++i) html += u"<input value=" + IntToStr(i) + u">";
  const auto t0 = std::chrono::steady_clock::now();
  Page(html);
  for (Integer i = 0; i < 200; ++i) I(("r" + std::to_string(i * 7)).c_str())->SetChecked(true);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Integer checked = 0;
  Walk(Doc.get(), [&](TElement* e) {
    if (auto* i = dynamic_cast<TInputElement*>(e); i && i->Checked()) ++checked;
  });
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(Host->ControlCount(), 1000);
  EXPECT_LT(secs, 20.0);
}

// ---- Overflow bars -----------------------------------------------------------------------------

class OverflowBars : public Forms {};

TEST_F(OverflowBars, OffsetsClampAndRepaintOnlyOnChange) {
  Page(u"<div id=s style='overflow:auto;height:50px'>x</div>");
  TElement* s = E("s");
  s->MakeOverflowData();
  TOverflowData* o = s->OverflowData();
  ASSERT_NE(o->VBar, nullptr);
  o->VBar->SetMax(200);
  o->VBar->SetPageSize(50);
  Integer repaints = 0;
  Doc->OnRepaint = [&](TObject*) { ++repaints; };
  o->SetVOffset(500);
  EXPECT_EQ(o->VOffset, 150);
  EXPECT_EQ(o->VBar->Position(), 150);
  EXPECT_EQ(repaints, 1);
  o->SetVOffset(150);
  EXPECT_EQ(repaints, 1) << "the current value does nothing";
  o->SetVOffset(-9);
  EXPECT_EQ(o->VOffset, 0);
  s->SetScrollTop(40);
  EXPECT_EQ(s->ScrollTop(), 40);
  EXPECT_TRUE(Runs().empty()) << "set in code: no scroll event";
}

TEST_F(OverflowBars, DraggingTheBarRunsScrollPerChange) {
  Page(u"<div id=s style='overflow:scroll;height:50px' onscroll=moved>x</div>");
  TElement* s = E("s");
  s->MakeOverflowData();
  TOverflowData* o = s->OverflowData();
  o->VBar->SetMax(100);
  o->VBar->SetPageSize(50);
  for (Integer p : {10, 20, 20, 30}) o->VBar->SetPosition(p);
  EXPECT_EQ(o->VOffset, 30);
  EXPECT_EQ(Runs(), (std::vector<std::string>(3, "run s scroll moved")));
  EXPECT_TRUE(Doc->NeedRepaint);
}

TEST_F(OverflowBars, WhichBarsShowAndWhere) {
  Page(u"<div id=a style='overflow:auto;height:50px;width:200px;margin:10px'>x</div>"
       u"<div id=s style='overflow:scroll;height:50px;width:200px;border:2px solid'>x</div>");
  for (const char* id : {"a", "s"}) {
    TElement* e = E(id);
    e->MakeOverflowData();
    e->OverflowData()->VBar->SetMax(40);
    e->OverflowData()->VBar->SetPageSize(40);
    e->OverflowData()->HBar->SetMax(180);
    e->OverflowData()->HBar->SetPageSize(180);
  }
  Doc->UpdateOverflowBars();
  TOverflowData* a = E("a")->OverflowData();
  TOverflowData* s = E("s")->OverflowData();
  EXPECT_FALSE(a->VBar->Visible()) << "auto content that fits shows no bar";
  EXPECT_FALSE(a->HBar->Visible());
  EXPECT_TRUE(s->VBar->Visible()) << "scroll shows its bars even when the content fits";
  EXPECT_TRUE(s->HBar->Visible());
  TElement* se = E("s");
  const TRectF b = se->BorderRect();
  EXPECT_EQ(s->VBar->Left(), RoundToInt(se->GetRealLeft() + b.Right) - s->VBar->Width());
  EXPECT_EQ(s->VBar->Top(), RoundToInt(se->GetRealTop() + b.Top));
  EXPECT_EQ(s->HBar->Width(), 204 - s->VBar->Width());
  // The content grows: "auto" shows its bar.
  a->VBar->SetMax(400);
  Doc->UpdateOverflowBars();
  EXPECT_TRUE(a->VBar->Visible());
  // Paged: no bar.
  Doc->Paged = true;
  Doc->UpdateOverflowBars();
  for (TOverflowData* o : {a, s}) EXPECT_FALSE(o->VBar->Visible() || o->HBar->Visible());
}

// A paint places the bars and editors its tree walk reaches: nested ones, not
// those under a box that is not displayed, nor those of another document.
TEST_F(OverflowBars, PlacedWhereTheDocumentsWalkReachesThem) {
  const String box = u"style='overflow:scroll;height:50px;width:200px'>x</div>";
  auto other = std::make_unique<TRecordingDocument>();
  other->Control = Host.get();
  other->Parse(u"<div id=x " + box);
  other->CalcSize(800, 600);
  Page(u"<div style='padding:20px'><p>a</p><div><div id=s " + box + u"<input id=t></div></div>"
       u"<div style='display:none'><div id=h " + box + u"</div>");
  TElement* h = E("h");
  h->MakeOverflowData();
  TElement* x = nullptr;
  Walk(other.get(), [&](TElement* e) {
    if (e->GetAttribute(u"id") == u"x") x = e;
  });
  ASSERT_TRUE(x && x->OverflowData() && E("s")->OverflowData());
  std::vector<TControl*> controls{I("t")->Editor()};
  for (TElement* e : {E("s"), h, x}) {
    controls.push_back(e->OverflowData()->VBar);
    controls.push_back(e->OverflowData()->HBar);
  }
  for (TControl* c : controls) {
    ASSERT_NE(c, nullptr);
    c->SetBounds(1, 1, c->Width(), c->Height());
  }
  Doc->UpdateOverflowBars();
  const auto at = [](TControl* c) { return std::pair{c->Left(), c->Top()}; };
  TElement* s = E("s");
  TInputElement* t = I("t");
  EXPECT_EQ(at(s->OverflowData()->VBar),
            std::pair(RoundToInt(s->GetRealLeft() + s->BorderRect().Right) - s->OverflowData()->VBar->Width(),
                      RoundToInt(s->GetRealTop() + s->BorderRect().Top)));
  EXPECT_EQ(at(t->Editor()), std::pair(RoundToInt(t->GetRealLeft() + t->InnerRect().Left),
                                       RoundToInt(t->GetRealTop() + t->InnerRect().Top)));
  for (TControl* c : {h->OverflowData()->VBar, h->OverflowData()->HBar, x->OverflowData()->VBar, x->OverflowData()->HBar})
    EXPECT_EQ(at(c), std::pair(1, 1));
  // Its own paint places the other document's bars.
  other->UpdateOverflowBars();
  EXPECT_NE(at(x->OverflowData()->VBar), std::pair(1, 1));
  EXPECT_EQ(at(h->OverflowData()->VBar), std::pair(1, 1));
}

// ---- Painting --------------------------------------------------------------------------------

// The check mark, the radio dot and the button are the canvas's.
TEST_F(Forms, PaintsCheckBoxesRadiosAndButtons) {
  InitializeDraw();
  InitializeBackends();
  auto paint = [&](const String& Html) {
    Doc = std::make_unique<TRecordingDocument>(&THtCanvasDX::ClassInfo());
    Doc->Styles->Parse(u"body{margin:0}");
    Doc->Parse(Html);
    Doc->CalcSize(120, 40);
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(120, 40);
    Doc->Draw(&b.Canvas(), TRect{0, 0, 120, 40});
    Integer dark = 0;
    for (Integer y = 0; y < 40; ++y)
      for (Integer x = 0; x < 120; ++x) {
        const Byte* p = b.ScanLine(y) + 4 * x;
        dark += p[0] + p[1] + p[2] < 600;
      }
    return dark;
  };
  const Integer off = paint(u"<input type=checkbox>"), on = paint(u"<input type=checkbox checked>");
  EXPECT_GT(off, 0) << "the box";
  EXPECT_GT(on, off) << "and the mark";
  EXPECT_GT(paint(u"<input type=radio checked>"), paint(u"<input type=radio>"));
  EXPECT_EQ(paint(u"<input type=checkbox style='opacity:0'>"), 0);
  // The back end's fonts go before the program's font caches do.
  Doc.reset();
  FinalizeBackends();
}

}  // namespace

namespace {

// Through the document's press and release at the box's centre.
TEST_F(Forms, DocumentClicksReachTheBox) {
  Page(u"<p>x <input type=checkbox id=c onchange=c> y</p>");
  TInputElement* c = I("c");
  const TRectF b = c->BorderRect();
  const Integer x = RoundToInt(c->GetRealLeft() + (b.Left + b.Right) / 2);
  const Integer y = RoundToInt(c->GetRealTop() + (b.Top + b.Bottom) / 2);
  ForEachElement(Doc.get(), [](TElement* e) { e->Flags.Include(efDrawn); });  // as a paint marks them
  Doc->OnMouseDown(x, y, true, {ssLeft});
  Doc->OnMouseDown(x, y, false, {});
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(Runs(), std::vector<std::string>{"run c change c"});
}

// Fields first in a paragraph with edges above them, or later in their line:
// the pointer finds the field at its centre and just inside its border box, and
// a click at the centre toggles the check box.
TEST_F(Forms, FieldsInsideBoxEdgesAreHit) {
  const char16_t* styles[] = {
      u"",
      u"p{margin:20px 0}",
      u"p{margin:7px 3px;border:4px solid;padding:9px 5px}",
      u"div{margin-top:30px;border-top:6px solid;padding:11px} p{margin:13px 0 0;padding-top:2px}",
      u"input{margin:6px 4px;border:3px solid;padding:5px}",
  };
  for (const char16_t* css : styles) {
    SCOPED_TRACE(ToUTF8(css));
    TRecordingAdapter::Log.clear();
    Page(u"<div><p>x <input id=t> y</p><p><input type=checkbox id=c onchange=c> y</p></div>", css);
    ForEachElement(Doc.get(), [](TElement* e) { e->Flags.Include(efDrawn); });  // as a paint marks them
    for (const char* id : {"t", "c"}) {
      TInputElement* f = I(id);
      const TRectF b = f->BorderRect();
      const Single l = f->GetRealLeft(), t = f->GetRealTop();
      const TPointF points[] = {{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2}, {b.Left + 1, b.Top + 1},
                                {b.Right - 1, b.Top + 1}, {b.Left + 1, b.Bottom - 1}, {b.Right - 1, b.Bottom - 1}};
      for (const TPointF& p : points) {
        const Integer x = RoundToInt(l + p.X), y = RoundToInt(t + p.Y);
        Doc->OnMouseMove(x, y, {});
        EXPECT_EQ(TRecordingDocument::Name(Doc->Event->Target), id) << x << "," << y;
      }
    }
    TInputElement* c = I("c");
    const TRectF b = c->BorderRect();
    const Integer x = RoundToInt(c->GetRealLeft() + (b.Left + b.Right) / 2);
    const Integer y = RoundToInt(c->GetRealTop() + (b.Top + b.Bottom) / 2);
    Doc->OnMouseDown(x, y, true, {ssLeft});
    Doc->OnMouseDown(x, y, false, {});
    EXPECT_TRUE(c->Checked());
    EXPECT_EQ(Runs(), std::vector<std::string>{"run c change c"});
  }
}

}  // namespace
