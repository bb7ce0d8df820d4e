// The control element over a host control without a display: the control found
// on the form by name, made by the application, made from a class named by
// "type" or read from object text; attribute properties (bad ones skipped),
// CSS sizes, placement with its tolerance, hiding, the values written back
// into the markup, and nothing in paged documents.
#include <gtest/gtest.h>

#include "render/controlelement.h"
#include "render/hostedcontrol.h"
#include "render_test_util.h"
#include "vcl/extctrls.h"
#include "vcl/persistent.h"
#include "vcl/stdctrls.h"

namespace {

// A host whose design state a test can set.
class TDesignHost : public TWinControl {
  VM_CLASS(TDesignHost, TWinControl)
 public:
  explicit TDesignHost(TComponent* AOwner) : TWinControl(AOwner) {}
  using TComponent::SetDesigning;
};
VM_IMPLEMENT_CLASS(TDesignHost)

class ControlElement : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // A form holding the host and a panel with an edit named "Found".
    Form = std::make_unique<TWinControl>(nullptr);
    Form->SetBounds(0, 0, 900, 700);
    Host = new TDesignHost(Form.get());
    Host->SetParent(Form.get());
    Host->SetBounds(0, 0, 800, 600);
    auto* panel = new TPanel(Form.get());
    panel->SetParent(Form.get());
    Found = new TEdit(Form.get());
    Found->SetName(u"Found");
    Found->SetParent(panel);
  }
  void TearDown() override {
    Doc.reset();
    Form.reset();
    ReleaseDeferredControls();
    RenderTest::TearDown();
  }
  void Page(const String& Html, bool Paged = false) {
    Doc = std::make_unique<TRecordingDocument>();
    Doc->Control = Host;
    Doc->Paged = Paged;
    Doc->Styles->Parse(u"body{margin:0;font-size:16px}");
    Doc->Parse(Html);
    Doc->CalcSize(800, 600);
  }
  TControlElement* C(const char* Id = "c") { return dynamic_cast<TControlElement*>(E(Id)); }
  std::unique_ptr<TWinControl> Form;
  TDesignHost* Host = nullptr;  // the form owns it
  TEdit* Found = nullptr;       // the form owns it
};

TEST_F(ControlElement, FoundByNameOnTheFormAndMovedIntoTheHost) {
  Page(u"<control id=c name=FOUND></control>");
  ASSERT_TRUE(C());
  EXPECT_EQ(C()->Control, Found);
  EXPECT_EQ(Found->Parent(), Host);
  EXPECT_FALSE(C()->OwnsControl());
  Doc.reset();  // the form's control stays with the form
  EXPECT_EQ(Form->FindComponent(u"Found"), Found);
}

TEST_F(ControlElement, MadeByTheApplicationAndFreedWithTheElement) {
  Doc = std::make_unique<TRecordingDocument>();
  Doc->Control = Host;
  Doc->OnCreateControl = [](THtDocument*, TElement*) -> TControl* { return new TEdit(nullptr); };
  TControl* after = nullptr;
  Doc->AfterControlCreated = [&](THtDocument*, TElement*, TControl* C) { after = C; };
  Doc->Parse(u"<control id=c></control>");
  Doc->CalcSize(800, 600);
  ASSERT_TRUE(C() && C()->Control);
  EXPECT_TRUE(C()->OwnsControl());
  EXPECT_EQ(after, C()->Control);
  const Integer before = Host->ControlCount();
  Doc.reset();
  ReleaseDeferredControls();
  EXPECT_EQ(Host->ControlCount(), before - 1);
}

// A control made from the class "type" names, with attributes that name its
// properties; those that do not convert are skipped and the page lays out.
TEST_F(ControlElement, ClassByTypeAndAttributeProperties) {
  struct Case {
    const char* Attrs;
    Integer Tag;
    TAlign Align;
    const char* Caption;
    bool Visible;
  } const kCases[] = {
      {"tag=7 align=al-client caption=Hello", 7, alClient, "Hello", false},
      {"TAG=-3 Align=alTop", -3, alTop, "", false},
      {"tag=seven align=nosuch", 0, alNone, "", false},  // neither converts: skipped
      {"tag=99999999999 enabled=maybe", 0, alNone, "", false},
  };
  for (const Case& c : kCases) {
    Page(u"<p>before</p><control id=c type=TPanel " + UTF8ToString(c.Attrs) + u"></control><p id=after>after</p>");
    ASSERT_TRUE(C() && C()->Control) << c.Attrs;
    auto* p = dynamic_cast<TPanel*>(C()->Control);
    ASSERT_TRUE(p) << c.Attrs;
    EXPECT_EQ(p->Tag(), c.Tag) << c.Attrs;
    EXPECT_EQ(p->Align(), c.Align) << c.Attrs;
    EXPECT_EQ(p->Caption(), UTF8ToString(c.Caption)) << c.Attrs;
    EXPECT_EQ(p->Parent(), Host) << c.Attrs;
    EXPECT_GT(E("after")->Box().OuterRect.Top, 0) << c.Attrs;  // laid out below
  }
  // CSS sizes size the control.
  Page(u"<control id=c type=TEdit style='width:120px;height:30px'></control>");
  ASSERT_TRUE(C()->Control);
  EXPECT_EQ(C()->Control->Width(), 120);
  EXPECT_EQ(C()->Control->Height(), 30);
}

TEST_F(ControlElement, ObjectTextMakesTheControlAndIsNeverShown) {
  Page(u"<control id=c>object P: TPanel\n Caption = 'From text'\n Width = 77\nend</control>");
  auto* p = C() ? dynamic_cast<TPanel*>(C()->Control) : nullptr;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Caption(), u"From text");
  EXPECT_EQ(p->Width(), 77);
  EXPECT_TRUE(C()->OwnsControl());
  EXPECT_FALSE(C()->SelfFlow() && C()->SelfFlow()->FirstBlock);  // the text is not laid out
  // "internal" gives it to the host.
  Page(u"<control id=c type=internal>object P: TPanel end</control>");
  ASSERT_TRUE(C()->Control);
  EXPECT_EQ(C()->Control->Owner(), Host);
  // Read into the control made from the class.
  Page(u"<control id=c type=TEdit>object E: TEdit Text = 'read' end</control>");
  ASSERT_TRUE(C()->Control);
  EXPECT_EQ(C()->Control->Text(), u"read");
  // Bad object text makes no control; the page lays out.
  for (const char16_t* bad : {u"object P: TNoSuchClass end", u"object P: TPanel Width = 'x' end", u"object P: TPanel"}) {
    Page(u"<control id=c>" + String(bad) + u"</control><p id=after>after</p>");
    EXPECT_EQ(C()->Control, nullptr) << ToUTF8(bad);
    EXPECT_GE(E("after")->Box().OuterRect.Top, 0);
  }
}

TEST_F(ControlElement, PlacedBeforeEachPaintWithinAPixel) {
  Page(u"<div style='height:50px'></div><control id=c type=TEdit style='width:100px;height:20px'></control>");
  TControlElement* c = C();
  ASSERT_TRUE(c && c->Control);
  EXPECT_FALSE(c->Control->Visible());
  Doc->UpdateOverflowBars();  // the document's pass before each paint reaches it
  const TRect placed = c->Control->BoundsRect();
  EXPECT_TRUE(c->Control->Visible());
  EXPECT_EQ(placed.Top, c->ControlTop());
  EXPECT_EQ(placed.Width(), 100);
  c->Control->SetBounds(placed.Left + 1, placed.Top - 1, placed.Width() + 1, placed.Height());
  c->UpdateOverflowBars();
  EXPECT_EQ(c->Control->Left(), placed.Left + 1);  // a pixel off stays
  c->Control->SetBounds(placed.Left + 5, placed.Top, placed.Width(), placed.Height());
  c->UpdateOverflowBars();
  EXPECT_EQ(c->Control->Left(), placed.Left);
  c->HideBoxes();
  EXPECT_FALSE(c->Control->Visible());
}

TEST_F(ControlElement, MarkupCarriesTheCurrentValues) {
  Page(u"<control id=c type=TEdit text=start tag=1 align=alnone></control>");
  ASSERT_TRUE(C()->Control);
  C()->Control->SetText(u"typed");
  C()->Control->SetTag(42);
  C()->Control->SetAlign(alBottom);
  const String html = C()->GetOuterHTML();
  EXPECT_NE(html.find(u"text=\"typed\""), String::npos) << ToUTF8(html);
  EXPECT_NE(html.find(u"tag=\"42\""), String::npos) << ToUTF8(html);
  EXPECT_NE(html.find(u"align=\"alBottom\""), String::npos) << ToUTF8(html);
}

TEST_F(ControlElement, NothingInPagedOrDesigningDocuments) {
  Page(u"<control id=c type=TEdit name=Found></control>", true);
  EXPECT_EQ(C()->Control, nullptr);
  Single w = 0, h = 0;
  EXPECT_FALSE(C()->GetIntrinsicSize(w, h));
  Host->SetDesigning(true);
  Page(u"<control id=c type=TEdit name=Found></control>");
  EXPECT_EQ(C()->Control, nullptr);
  EXPECT_EQ(Found->Parent(), Form->Components(1));  // still on its panel
}

}  // namespace
