// The persistent-class registry and components read from object text: values of
// every property kind, nested objects as children, skipped properties and
// values, and bad text refused with a clear error.
#include <gtest/gtest.h>

#include "rtti/rtti.h"
#include "rtti/rttitypes.h"
#include "vcl/extctrls.h"
#include "vcl/persistent.h"
#include "vcl/stdctrls.h"

// Feeds object text to ReadComponentFromText and checks the component that comes back. A probe
// component supplies one published property per value kind; its VM_RTTI table ties the names used
// in the texts to getters and setters, and the fixture registers its class so that the text can
// name it. Tests then look at values, ownership and parentage, at the exceptions for bad input,
// and at one-line descriptions compared with a table of expected results.
VM_ENUM(TProbeColour, uint8_t, pcRed, pcGreen, pcBlue)
using TProbeColours = TSet<TProbeColour, 8>;

// A component with a published property of each kind object text sets.
class TObjTextProbe : public TComponent {
  VM_CLASS(TObjTextProbe, TComponent)
 public:
  explicit TObjTextProbe(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  Integer Count() const { return FCount; }
  void SetCount(Integer V) { FCount = V; }
  Int64 Big() const { return FBig; }
  void SetBig(Int64 V) { FBig = V; }
  TProbeColour Colour() const { return FColour; }
  void SetColour(TProbeColour V) { FColour = V; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool V) { FFlag = V; }
  double Ratio() const { return FRatio; }
  void SetRatio(double V) { FRatio = V; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  TProbeColours Colours() const { return FColours; }
  void SetColours(TProbeColours V) { FColours = V; }

 private:
  // These starting values show through wherever a text leaves a property out: the expected strings
  // with Count=0, Colour=pcRed and Flag=False rely on them, so a changed default changes those
  // results too.
  Integer FCount = 0;
  Int64 FBig = 0;
  TProbeColour FColour = pcRed;
  bool FFlag = false;
  double FRatio = 0;
  String FTitle;
  TProbeColours FColours;
};

VM_IMPLEMENT_CLASS(TObjTextProbe)

VM_RTTI(TObjTextProbe, u"Probe") {
  // The quoted names are what object text must use; the getter and setter types decide which
  // values fit, so Count refuses 99999999999 while Big takes 9000000000.
  R.Property(u"Count", &TObjTextProbe::Count, &TObjTextProbe::SetCount);
  R.Property(u"Big", &TObjTextProbe::Big, &TObjTextProbe::SetBig);
  R.Property(u"Colour", &TObjTextProbe::Colour, &TObjTextProbe::SetColour);
  R.Property(u"Flag", &TObjTextProbe::Flag, &TObjTextProbe::SetFlag);
  R.Property(u"Ratio", &TObjTextProbe::Ratio, &TObjTextProbe::SetRatio);
  R.Property(u"Title", &TObjTextProbe::Title, &TObjTextProbe::SetTitle);
  R.Property(u"Colours", &TObjTextProbe::Colours, &TObjTextProbe::SetColours);
}

namespace {

class ObjectText : public ::testing::Test {
 protected:
  // Runs before each test, so within one process the same classes are registered repeatedly, and
  // both calls have to tolerate that.
  void SetUp() override {
    RegisterControlClasses();
    RegisterClass(&TObjTextProbe::ClassInfo());
  }
};

TEST_F(ObjectText, TheRegistryFindsClassesByName) {
  EXPECT_EQ(GetClass(u"TPanel"), &TPanel::ClassInfo());
  // Lower case on purpose: the lookup ignores case.
  EXPECT_EQ(GetClass(u"tedit"), &TEdit::ClassInfo());
  EXPECT_EQ(GetClass(u"TObjTextProbe"), &TObjTextProbe::ClassInfo());
  // An unknown name gives null here, whereas the reader turns an unknown class into
  // EClassNotFound.
  EXPECT_EQ(GetClass(u"TNoSuchThing"), nullptr);
}

TEST_F(ObjectText, EveryPropertyKindIsRead) {
  TComponent owner(nullptr);
  // The result is declared after owner and so is destroyed first, while its owner still exists.
  // The text mixes CRLF and LF line ends. Unknown, Items, Data and List are not properties of the
  // probe, and each has a different value syntax; the reader must find where each value stops, or
  // it would take the "end" of an item for the end of the object.
  std::unique_ptr<TComponent> c(ReadComponentFromText(
      u"object Probe1: TObjTextProbe\r\n"
      u"  Count = -42\n  Big = 9000000000\n  Colour = pcBlue\n  Flag = True\n  Ratio = 2.5e-1\n"
      u"  Title = 'It''s'#13#10'two '#$263A + ' parts'\n  Colours = [pcRed, pcBlue]\n"
      u"  Unknown = 'skipped'\n  Items = <\n    item\n      Value = 1\n    end>\n  Data = {0A0B}\n"
      u"  List = (1 2 'three')\nend",
      nullptr, &owner));
  auto* p = dynamic_cast<TObjTextProbe*>(c.get());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Owner(), &owner);
  EXPECT_EQ(p->Name(), u"Probe1");
  EXPECT_EQ(p->Count(), -42);
  EXPECT_EQ(p->Big(), 9000000000LL);
  EXPECT_EQ(p->Colour(), pcBlue);
  EXPECT_TRUE(p->Flag());
  EXPECT_DOUBLE_EQ(p->Ratio(), 0.25);
  // The pieces join into one string: the doubled quote becomes a single one, #13#10 becomes CR LF,
  // #$263A becomes one character, and the plus sign adds ' parts'.
  EXPECT_EQ(p->Title(), u"It's\r\ntwo \u263A parts");
  EXPECT_EQ(p->Colours(), (TProbeColours{pcRed, pcBlue}));
}

TEST_F(ObjectText, NestedObjectsBecomeChildControls) {
  std::unique_ptr<TComponent> c(ReadComponentFromText(
      u"object Outer: TPanel\n  Width = 200\n  Height = 90\n  Align = alClient\n"
      u"  object Inner: TPanel\n    Left = 5\n    object Field: TEdit\n      Text = 'typed'\n      Font.Size = 14\n    end\n  end\nend",
      nullptr, nullptr));
  auto* outer = dynamic_cast<TPanel*>(c.get());
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->Width(), 200);
  EXPECT_EQ(outer->Align(), alClient);
  // Field is written inside Inner, yet both are found through outer: the root owns the whole tree,
  // while Parent follows the nesting.
  auto* inner = dynamic_cast<TPanel*>(outer->FindComponent(u"Inner"));
  auto* field = dynamic_cast<TEdit*>(outer->FindComponent(u"Field"));
  ASSERT_TRUE(inner && field);
  EXPECT_EQ(inner->Parent(), outer);
  EXPECT_EQ(field->Parent(), inner);
  EXPECT_EQ(inner->Left(), 5);
  EXPECT_EQ(field->Text(), u"typed");
  // The dotted name Font.Size reaches a property of the object held by another property.
  EXPECT_EQ(field->Font().Size(), 14);
}

TEST_F(ObjectText, ReadingIntoAGivenComponent) {
  TPanel panel(nullptr);
  // Given a component, the reader fills it and returns that same pointer. It lives on the stack
  // here, so the result must not go into a unique_ptr.
  EXPECT_EQ(ReadComponentFromText(u"object P: TPanel Caption = 'Hi' end", &panel, nullptr), &panel);
  EXPECT_EQ(panel.Caption(), u"Hi");
  TEdit edit(nullptr);
  // The class named in the text has to suit the given component; a TPanel text cannot be read into
  // a TEdit.
  EXPECT_THROW(ReadComponentFromText(u"object P: TPanel end", &edit, nullptr), EReadError);
}

TEST_F(ObjectText, BadTextIsRefusedWithAClearError) {
  std::string deep;
  // Opens 100 objects, each inside the one before, with no object names and no closing "end".
  for (int i = 0; i < 100; ++i) deep += "object TPanel ";
  const struct {
    String Text;
    // Chooses the expected exception: true for EClassNotFound, false for EReadError.
    bool ClassError;
  } kCases[] = {
      {u"", false},
      {u"object", false},
      {u"object P: TObjTextProbe Count = ", false},
      {u"object P: TObjTextProbe Count = 1", false},                       // no end
      {u"object P: TObjTextProbe Title = 'open\n end", false},             // unterminated string
      {u"object P: TObjTextProbe Count = 99999999999 end", false},          // too large for an Integer
      {u"object P: TObjTextProbe Big = 99999999999999999999999 end", false},  // too large for any number
      {u"object P: TObjTextProbe Count = 'text' end", false},
      {u"object P: TObjTextProbe Colour = pcPurple end", false},
      {u"object P: TObjTextProbe Colours = [pcRed, nope] end", false},
      {u"object P: TObjTextProbe Title = #99999 end", false},
      {u"object P: TObjTextProbe Data = {0G} end", false},
      {u"object P: TObjTextProbe end trailing", false},
      {u"object P: TObjTextProbe Ratio = 1e999 end", false},
      {UTF8ToString(deep), false},
      {u"object P: TNoSuchClass end", true},
      {u"object P: TPanel object Q: TNoSuchClass end end", true},
  };
  for (const auto& c : kCases) {
    if (c.ClassError)
      EXPECT_THROW(ReadComponentFromText(c.Text, nullptr, nullptr), EClassNotFound) << ToUTF8(c.Text);
    else
      EXPECT_THROW(ReadComponentFromText(c.Text, nullptr, nullptr), EReadError) << ToUTF8(c.Text);
  }
  // The components made before the error go again: the owner keeps none.
  TComponent owner(nullptr);
  // The failure comes late: P and Q are already made when Width, a number, is given a string.
  // Passing an owner lets the count below reveal anything left behind.
  EXPECT_THROW(ReadComponentFromText(u"object P: TPanel object Q: TPanel end Width = 'x' end", nullptr, &owner),
               EReadError);
  EXPECT_EQ(owner.ComponentCount(), 0);
}

// What fpc's reader makes of the same object texts (tools/golden/objecttext_fpc.py),
// printed alike: every value, the string as UTF-16 code units, the float's bits.
std::string DescribeProbe(const TComponent* C) {
  // Indexed by the enum value, so the order must match TProbeColour.
  static const char* const kColours[] = {"pcRed", "pcGreen", "pcBlue"};
  const auto* p = dynamic_cast<const TObjTextProbe*>(C);
  if (!p) return "not a probe";
  std::string title, colours;
  for (char16_t ch : p->Title()) {
    // Holds a separating space, four hex digits and the terminator, six bytes at most, since a
    // UTF-16 unit never exceeds FFFF. "It" prints as "0049 0074".
    char code[8];
    snprintf(code, sizeof code, "%s%04X", title.empty() ? "" : " ", unsigned(ch));
    title += code;
  }
  // Walks the colours in a fixed order, so the output does not depend on how the text listed them.
  for (TProbeColour c : {pcRed, pcGreen, pcBlue})
    if (p->Colours().Contains(c)) colours += (colours.empty() ? "" : ",") + std::string(kColours[c]);
  double ratio = p->Ratio();
  uint64_t bits;
  // Copying the bytes gives the exact bit pattern without an invalid pointer cast; 0.25 prints as
  // 3FD0000000000000, with no rounding to hide a difference.
  memcpy(&bits, &ratio, sizeof bits);
  char hex[20];
  snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(bits));
  return ToUTF8(p->Name()) + " Count=" + std::to_string(p->Count()) + " Big=" + std::to_string(p->Big()) +
         " Colour=" + kColours[p->Colour()] + " Flag=" + (p->Flag() ? "True" : "False") + " Ratio=" + hex +
         " Title=" + title + " Colours=[" + colours + "]";
}

TEST_F(ObjectText, ReadsAsAnIndependentReaderDoes) {
  const struct {
    const char16_t* Text;
    const char* Expected;
  } kGolden[] = {
#include "objecttext_fpc.inc"
  };
  // Where the two differ by design, what this reader gives instead.
  const struct {
    const char16_t* Text;
    const char* Ours;
  } kDifferences[] = {
      // Ours reads characters; fpc reads the text's bytes as single-byte characters.
      {u"object P: TObjTextProbe\n  Title = 'caf\u00E9'\nend\n",
       "P Count=0 Big=0 Colour=pcRed Flag=False Ratio=0000000000000000 Title=0063 0061 0066 00E9 Colours=[]"},
      // Unknown properties are skipped, so that markup from a newer control still loads.
      {u"object P: TObjTextProbe\n  Count = 4\n  Unknown = 'x'\nend\n",
       "P Count=4 Big=0 Colour=pcRed Flag=False Ratio=0000000000000000 Title= Colours=[]"},
      // Character codes in hexadecimal are read; fpc 3.2 takes decimal ones only.
      {u"object P: TObjTextProbe\n  Title = #$263A\nend\n",
       "P Count=0 Big=0 Colour=pcRed Flag=False Ratio=0000000000000000 Title=263A Colours=[]"},
  };
  for (const auto& g : kGolden) {
    std::string expected = g.Expected;
    // The views compare characters, not pointers. An entry replaces the expected result only where
    // its text equals the golden text exactly, line ends included.
    for (const auto& d : kDifferences)
      if (StringView(d.Text) == StringView(g.Text)) expected = d.Ours;
    std::string got;
    try {
      std::unique_ptr<TComponent> c(ReadComponentFromText(g.Text, nullptr, nullptr));
      got = DescribeProbe(c.get());
      // Components owned by the root follow in a flat list, separated by " / "; one that is not a
      // probe shows as "not a probe".
      for (Integer i = 0; i < c->ComponentCount(); ++i) got += " / " + DescribeProbe(c->Components(i));
    } catch (const Exception&) {
      // Any library exception counts as the same "error", so the comparison covers whether a text
      // is refused, not the message.
      got = "error";
    }
    EXPECT_EQ(got, expected) << ToUTF8(String(g.Text));
  }
}

}  // namespace
