// The document script adapter on the toolbar of the font explorer: its HTML
// parsed into a document with no window, whose control's owner is a stub form
// with the three methods the toolbar calls.
#include <gtest/gtest.h>

#include "core/elementclasses.h"
#include "css/css_init.h"
#include "rtti/rttitypes.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"
#include "tests/render/fixedcanvas.h"
#include "render/inputelement.h"
#include "vcl/controls.h"
#include "vcl/stdctrls.h"

namespace {

// Records each call as text in the order it arrives, so a test can compare the whole sequence at
// once. The value "boom" is recorded first and then raises, which stands in for a failing host
// handler.
class TToolbarForm : public TComponent {
  VM_CLASS(TToolbarForm, TComponent)
 public:
  std::vector<String> Calls;
  void OpenFontFile(const String& FileName) { Calls.push_back(u"OpenFontFile('" + FileName + u"')"); }
  void SaveTTF() { Calls.push_back(u"SaveTTF()"); }
  void TextChange(const String& Value) {
    Calls.push_back(u"TextChange('" + Value + u"')");
    if (Value == u"boom") throw Exception(u"handler failed");
  }
};

VM_IMPLEMENT_CLASS(TToolbarForm)

}  // namespace

// Scripts find the methods by these registered names. Case does not matter: the toolbar's HTML
// calls form.textChange and reaches TextChange.
VM_RTTI(TToolbarForm, u"Tests") {
  R.Method(u"OpenFontFile", &TToolbarForm::OpenFontFile, {u"FileName"});
  R.Method(u"SaveTTF", &TToolbarForm::SaveTTF);
  R.Method(u"TextChange", &TToolbarForm::TextChange, {u"Value"});
}

namespace {

// The script block is empty but needed: its type is what makes the adapter run the handlers in the
// attributes below.
const char16_t* kToolbar =
    u"<script type=\"vantrel\">\n"
    u"</script>\n"
    u"\n"
    u"<div class=\"button\" onclick=\"form.OpenFontFile('c:\\windows\\fonts\\arial.ttf')\">Open file</div>\n"
    u"<div class=\"button\" onclick=\"form.SaveTTF()\">Save as TTF</div>\n"
    u"\n"
    u"<span style=\"margin-left: 50px\">Sample text: <input type=\"text\" size=\"50\" "
    u"onchange=\"form.textChange(this.Value)\"/></span>\n";

// Builds a document the way a host would: initialise the libraries, give the document its control
// and event, parse, compile, run the load step, then lay out.
class Toolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    InitializeScript();
    InitializeScriptAdapter();
    // The form becomes the control's owner, which is how scripts come to know it as "form"; the
    // owner also frees the control.
    Control = new TWinControl(&Form);
  }
  void Load(const String& Html) {
    Doc = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
    Doc->Control = Control;
    // Exists before any handler runs, as scripts read it under the name "event" and a test may
    // fill in its fields beforehand.
    Doc->Event = std::make_unique<THtMouseEvent>();
    // The engine hands each script block to the adapter while it parses.
    Doc->AddHTML(Html);
    // The script blocks were collected while parsing, so compiling has to wait until AddHTML has
    // returned; OnLoad then runs the main program.
    THtScriptAdapter* sa = Doc->GetScriptAdapter();
    sa->Compile();
    sa->OnLoad(Doc.get());
    // Laying out makes the sample-text field's editor over the window.
    Doc->CalcSize(1000, 40);
  }
  // Walks the whole tree in document order, so the results can be indexed as they appear in the
  // HTML. An attribute that is present but empty counts as missing.
  std::vector<TElement*> WithAttribute(const String& Name) {
    std::vector<TElement*> r;
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->Is<TElement>() && !static_cast<TElement*>(n)->GetAttribute(Name).empty())
        r.push_back(static_cast<TElement*>(n));
    return r;
  }
  // Declared before Doc and so destroyed after it: the document goes while the control it points
  // to, owned by the form, is still alive.
  TToolbarForm Form;
  TWinControl* Control = nullptr;
  std::unique_ptr<THtDocument> Doc;
};

TEST_F(Toolbar, ButtonsAndInputReachTheForm) {
  Load(kToolbar);
  auto buttons = WithAttribute(u"onclick");
  ASSERT_EQ(buttons.size(), 2u);
  // Runs the handler at once, inside the call; a click through DoOnClick waits in a queue instead.
  buttons[0]->RunImmediateEvent(u"click");
  buttons[1]->RunImmediateEvent(u"click");
  auto inputs = WithAttribute(u"onchange");
  ASSERT_EQ(inputs.size(), 1u);
  auto* input = dynamic_cast<TInputElement*>(inputs[0]);
  ASSERT_NE(input, nullptr);
  // The edit control exists because Load laid the document out, and its parent is the document's
  // window.
  auto* edit = dynamic_cast<TEdit*>(input->Editor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Parent(), Control);
  // Each key typed into the editor is one change.
  edit->TextEdited(u"S");
  edit->TextEdited(u"Sa");
  EXPECT_EQ(Form.Calls, (std::vector<String>{u"OpenFontFile('c:\\windows\\fonts\\arial.ttf')", u"SaveTTF()",
                                            u"TextChange('S')", u"TextChange('Sa')"}));
  // The element's value follows the editor with each change, so it holds the last text typed.
  EXPECT_EQ(input->Value(), u"Sa");
  // After a raising handler the next click works.
  EXPECT_THROW(edit->TextEdited(u"boom"), Exception);
  buttons[1]->RunImmediateEvent(u"click");
  EXPECT_EQ(Form.Calls.back(), u"SaveTTF()");
}

TEST_F(Toolbar, ScriptsReadElementsAndTheDocument) {
  Load(u"<script type=\"vantrel\"></script>"
       u"<div id=\"box\" title=\"t1\"><b>bold</b> text</div>"
       u"<p onclick=\"x := document.GetElementbyId('box'); f := form;"
       u"f.TextChange(x.Tag + ' ' + x.Id + ' ' + x.GetAttribute('title') + ' ' + x.Child(0).InnerText);"
       u"f.TextChange(x.Count); f.TextChange(x.Child(0).Tag + x.Child(0).Parent.Id + this.Tag);"
       u"x.SetAttribute('title', 't2'); f.TextChange(x.GetAttribute('title')); f.TextChange(event.ClientX);"
       u"f.TextChange(x.HasAttribute('id') and (x.Child(5) = nil) and (this.Document = document) and "
       u"(document.Event = event) and (document.GetElementbyId('none') = nil))\">p</p>");
  // Set before the click, since the handler reads event.ClientX while it runs.
  Doc->Event->ClientX = 17;
  auto ps = WithAttribute(u"onclick");
  ASSERT_EQ(ps.size(), 1u);
  ps[0]->RunImmediateEvent(u"click");
  // The div has two children, the b element and the text after it. "bboxp" joins the child's tag
  // b, its parent's id box and the clicked element's tag p. The last call passes one Boolean, True
  // if every comparison in it holds, including nil for a child index past the end and for an
  // unknown id.
  EXPECT_EQ(Form.Calls, (std::vector<String>{u"TextChange('div box t1 bold')", u"TextChange('2')",
                                            u"TextChange('bboxp')", u"TextChange('t2')",
                                            u"TextChange('17')", u"TextChange('True')"}));
}

TEST_F(Toolbar, WithoutAScriptBlockNothingRuns) {
  String html = kToolbar;
  // Exchanges the 7 letters of the script type for another language, leaving the rest of the HTML
  // and its handlers as they were.
  html.replace(html.find(u"vantrel"), 7, u"text/javascript");
  Load(html);
  for (TElement* b : WithAttribute(u"onclick")) b->RunImmediateEvent(u"click");
  EXPECT_TRUE(Form.Calls.empty());
  auto* sa = static_cast<THtDefScriptAdapter*>(Doc->GetScriptAdapter());
  EXPECT_FALSE(sa->HasScript());
}

TEST_F(Toolbar, MainProgramGlobalsAndRegisteredObjects) {
  Load(u"<script type=\"TEXT/VANTREL\">var clicks: integer; begin clicks := 10; end;</script>"
       u"<div onclick=\"clicks := clicks + 1; form.TextChange(IntToStr(clicks) + this.ClassName)\"></div>");
  auto* sa = static_cast<THtDefScriptAdapter*>(Doc->GetScriptAdapter());
  ASSERT_NE(sa->Parser(), nullptr);
  // The type is recognised in capitals and with a "text/" prefix, and Load has already run the
  // main program, which set the variable to 10.
  EXPECT_EQ(sa->Parser()->GetVar(u"clicks").AsInteger(), 10);
  EXPECT_EQ(sa->Parser()->GetObj(u"form"), &Form);
  EXPECT_EQ(sa->Parser()->GetObj(u"window"), Control);
  EXPECT_EQ(sa->Parser()->GetObj(u"document"), Doc.get());
  TToolbarForm other;
  sa->RegisterObject(u"form", &other);  // a registered name overrides a built-in one
  EXPECT_EQ(sa->Parser()->GetObj(u"form"), &other);
  // A second compile frees the first parser and makes a new one.
  sa->Compile();
  // The parser is asked for again because the earlier one is gone. The variable is 0, not 10, as
  // compiling does not run the main program and OnLoad has not been called a second time.
  EXPECT_EQ(sa->Parser()->GetVar(u"clicks").AsInteger(), 0);
}

TEST_F(Toolbar, HandlersReadTheShiftStateOfTheQueuedEvent) {
  // Bits in the items' order: shift 1, alt 2, ctrl 4, left 8, double 64.
  Load(u"<script type=\"vantrel\"></script>"
       u"<p onclick=\"form.TextChange(event.Shift)\" "
       u"ondblclick=\"form.TextChange((event.Shift and 64 <> 0) and (event.Button = 1))\">p</p>");
  auto ps = WithAttribute(u"onclick");
  ASSERT_EQ(ps.size(), 1u);
  // The clicks are queued with the shift state of their moment and the handlers run later, in
  // ProcessElementEvents, so each event must keep its own state.
  Doc->DoOnClick(ps[0], {});
  Doc->DoOnClick(ps[0], {ssShift, ssCtrl, ssLeft});
  Doc->DoOnClick(ps[0], {ssAlt, ssLeft, ssDouble});
  Doc->ProcessElementEvents();
  // The sums are 0, then 1 + 4 + 8 = 13, then 2 + 8 + 64 = 74. The third click has ssDouble, so it
  // runs the click handler and after it the double-click handler.
  EXPECT_EQ(Form.Calls, (std::vector<String>{u"TextChange('0')", u"TextChange('13')", u"TextChange('74')",
                                            u"TextChange('True')"}));
  // The property is a set; its element type is the enumeration that supplies the names of the
  // items.
  const TRttiProperty* shift = TRttiContext().GetType(&THtMouseEvent::ClassInfo())->GetProperty(u"Shift");
  ASSERT_NE(shift, nullptr);
  EXPECT_EQ(GetEnumName(shift->PropertyType->ElementType(), ssCtrl), u"ssCtrl");
}

}  // namespace
