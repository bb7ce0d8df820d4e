// Debugger visualizers: the registry and the HTML fragments for objects with
// fields of each kind, ancestors without fields, string lists, colours and
// booleans. The expected fragments are in golden/visualizers.txt (checked to
// parse by tools/check/script_visualizers_html5lib.py).
#include <gtest/gtest.h>

#include <map>

#include "core/colors.h"
#include "rtl/objecthandles.h"
#include "rtl/stringlist.h"
#include "rtti/rttitypes.h"
#include "script/script_init.h"
#include "script/scriptvalues.h"
#include "script/scriptvisualizers.h"
#include "scripttest.h"

VM_ENUM(TVisKind, uint8_t, vkPlain, vkFancy)

namespace {

using namespace scripttest;

// Root of a four-class chain in which classes with fields alternate with classes that have none,
// so that the visualizer's walk through the ancestors has something to skip.
class TVisRoot : public TObject {
  VM_CLASS(TVisRoot, TObject)
 public:
  Integer FId = 7;
};
class TVisEmpty : public TVisRoot {
  VM_CLASS(TVisEmpty, TVisRoot)
};
// Carries one field for each way a value can be rendered: text with HTML special characters, long
// text, both booleans, a plain and a system colour, an enumeration, a null object, a string list
// and a float.
class TVisMiddle : public TVisEmpty {
  VM_CLASS(TVisMiddle, TVisEmpty)
 public:
  Integer FCount = -3;
  String FName = u"a<b> & \"c\"";
  String FLong = String(150, u'x');
  bool FFlag = true;
  bool FOff = false;
  // Red is the low byte, so this is red 0x99, green 0x66 and blue 0x33, which HTML would write as
  // #996633.
  Integer FColor = 0x00336699;  // blue-green-red
  // The high bit marks a system colour and the low byte is its index, 5, the one index TestTheme
  // answers with a colour of its own.
  Integer FSystem = Integer(0x80000005);
  TVisKind FKind = vkFancy;
  TObject* FNothing = nullptr;
  TStringList* FList = nullptr;
  double FRatio = 2.5;
};
class TVisLeaf : public TVisMiddle {
  VM_CLASS(TVisLeaf, TVisMiddle)
};

// In C++ a colour field is a plain Integer, for which no visualizer is registered. Giving the
// field this type instead lets the lookup by the name TColor succeed. The object is static because
// the registered fields keep needing it after the call.
const TRttiType* ColorType() {
  static TRttiType t(u"TColor", tkInteger);
  return &t;
}

// Fixed colours keep the expected fragments independent of the desktop theme of the machine that
// runs the test.
Cardinal TestTheme(Integer SysColor) { return SysColor == 5 ? 0xFF123456u : 0xFF000000u; }

// name, then a tab, then the fragment; {handle} and {list} stand for handles.
std::map<std::string, std::string> Golden() {
  // The path is relative to the working directory. A file that can't be opened gives an empty map,
  // which the test checks before it looks anything up; lines without a tab are skipped.
  std::ifstream f("tests/script/golden/visualizers.txt");
  std::map<std::string, std::string> r;
  std::string line;
  while (std::getline(f, line))
    if (size_t tab = line.find('\t'); tab != std::string::npos) r[line.substr(0, tab)] = line.substr(tab + 1);
  return r;
}

// Replaces until a key no longer occurs, so a value must not contain its own key or the loop would
// not end. Handles are plain numbers and meet that.
std::string Fill(std::string S, const std::map<std::string, std::string>& Values) {
  for (const auto& [k, v] : Values)
    for (size_t at; (at = S.find(k)) != std::string::npos;) S.replace(at, k.size(), v);
  return S;
}

class VisualizerTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeScript(); }
};

}  // namespace

VM_IMPLEMENT_CLASS(TVisRoot)
VM_IMPLEMENT_CLASS(TVisEmpty)
VM_IMPLEMENT_CLASS(TVisMiddle)
VM_IMPLEMENT_CLASS(TVisLeaf)
VM_RTTI(TVisRoot, u"Tests") { R.Field(u"FId", &TVisRoot::FId); }
// An empty body still registers the class, but with no fields of its own.
VM_RTTI(TVisEmpty, u"Tests") {}
VM_RTTI(TVisMiddle, u"Tests") {
  R.Field(u"FCount", &TVisMiddle::FCount);
  R.Field(u"FName", &TVisMiddle::FName);
  R.Field(u"FLong", &TVisMiddle::FLong);
  R.Field(u"FFlag", &TVisMiddle::FFlag);
  R.Field(u"FOff", &TVisMiddle::FOff);
  // The type is passed explicitly here; FCount above, also an Integer, is registered without it
  // and so is no colour.
  R.Field(u"FColor", &TVisMiddle::FColor, mvPublic, ColorType());
  R.Field(u"FSystem", &TVisMiddle::FSystem, mvPublic, ColorType());
  R.Field(u"FKind", &TVisMiddle::FKind);
  R.Field(u"FNothing", &TVisMiddle::FNothing);
  R.Field(u"FList", &TVisMiddle::FList);
  R.Field(u"FRatio", &TVisMiddle::FRatio);
}
VM_RTTI(TVisLeaf, u"Tests") {}

TEST_F(VisualizerTest, FragmentsMatchTheGoldenTexts) {
  SetThemeColorProc(TestTheme);
  const auto golden = Golden();
  ASSERT_FALSE(golden.empty());
  TVisLeaf leaf;
  TStringList list;
  // Thirty items, each with a '<', exercise both a long list and the escaping of its items; the
  // list of three below covers the short form and an empty item.
  for (Integer i = 0; i < 30; ++i) list.Add(u"s<" + IntToStr(i));
  leaf.FList = &list;
  TStringList three;
  for (const char16_t* s : {u"a", u"b&", u""}) three.Add(s);
  // Handles change from run to run, so the golden texts hold placeholders that are filled in just
  // before comparing.
  const std::map<std::string, std::string> handles{{"{leaf}", std::to_string(ObjectToHandle(&leaf))},
                                                   {"{list}", std::to_string(ObjectToHandle(&list))}};
  // Sets FValue directly, so no declared kind converts the value and no handler is called.
  auto variable = [](const char16_t* name, const Variant& v) {
    auto e = std::make_unique<TExVariable>(name);
    e->FValue = v;
    return e;
  };
  auto x = variable(u"x", VariantFromObject(&leaf));
  THtScriptDebuggerVisualizer* z = THtScriptDebugger::GetVariableVisualizer(x.get());
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(z->IsExactly<THtScriptDebuggerObjectVisualizer>());
  // Level 0 skips the two classes without fields of their own.
  EXPECT_EQ(U8(z->GetVariableValue(x.get(), 0)), Fill(golden.at("leaf"), handles));
  // The level counts ancestors from the object's own class: TVisLeaf is 0, TVisMiddle 1, TVisEmpty
  // 2 and TVisRoot 3. Level 4 would be TObject, where the text is empty.
  EXPECT_EQ(U8(z->GetVariableValue(x.get(), 3)), Fill(golden.at("root"), handles));
  EXPECT_EQ(U8(z->GetVariableValue(x.get(), 4)), "");
  auto sl = variable(u"sl", VariantFromObject(&list));
  auto sl3 = variable(u"sl3", VariantFromObject(&three));
  auto none = variable(u"none", Variant());
  THtScriptDebuggerVisualizer* lz = THtScriptDebugger::GetVariableVisualizer(sl.get());
  ASSERT_NE(lz, nullptr);
  EXPECT_EQ(U8(lz->GetVariableValue(sl.get(), 0)), golden.at("list30"));
  EXPECT_EQ(U8(lz->GetVariableValue(sl3.get(), 0)), golden.at("list3"));
  EXPECT_EQ(U8(lz->GetVariableValue(none.get(), 0)), "nil");
  // An empty variable shows as nil, but a value that is no object raises, as the next check with
  // an Integer shows.
  EXPECT_EQ(U8(z->GetVariableValue(none.get(), 0)), "nil");
  auto num = variable(u"n", Variant(Integer(5)));
  EXPECT_THROW(z->GetVariableValue(num.get(), 0), EHtScriptException);
  // Plain values find nothing as registered; the base texts cut and escape.
  EXPECT_EQ(THtScriptDebugger::GetVariableVisualizer(num.get()), nullptr);
  EXPECT_EQ(THtScriptDebugger::GetVariableVisualizer(none.get()), nullptr);
  THtScriptDebuggerVisualizer base;
  auto text = variable(u"t<", Variant(String(250, u'&')));
  // The text is cut to 200 characters before it is escaped: 250 ampersands give 200 whole
  // entities, 1000 characters of HTML, and no entity is cut in half.
  EXPECT_EQ(U8(base.GetVariableValue(text.get(), 0)), "<b>t&lt;</b>: " + [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "&amp;";
    return s;
  }());
  EXPECT_EQ(U8(base.GetVariableValue(none.get(), 0)), "<b>none</b>: ");
  // The hook is set for the whole process, so it is taken out again for the tests that follow.
  SetThemeColorProc(nullptr);
}

TEST_F(VisualizerTest, RegistryReplacesAndFrees) {
  // Counts its living instances through a pointer, which lets the test see when the registry frees
  // one.
  struct TCounted : THtScriptDebuggerVisualizer {
    Integer* Alive;
    explicit TCounted(Integer* a) : Alive(a) { ++*Alive; }
    ~TCounted() override { --*Alive; }
  };
  Integer alive = 0;
  THtScriptDebuggerVisualizer* standard = THtScriptDebugger::GetTypeVisualizer(u"TObject");
  ASSERT_NE(standard, nullptr);
  for (const char16_t* name : {u"TColor", u"BOOLEAN", u"tstringlist"})
    EXPECT_NE(THtScriptDebugger::GetTypeVisualizer(name), nullptr) << U8(name);
  EXPECT_EQ(THtScriptDebugger::GetTypeVisualizer(u"integer"), nullptr);
  THtScriptDebugger::RegisterVisualizer(u"TObject", new TCounted(&alive));
  // Names ignore case, so this replaces the entry made one line above and frees it, leaving one
  // instance alive.
  THtScriptDebugger::RegisterVisualizer(u"tobject", new TCounted(&alive));
  EXPECT_EQ(alive, 1);
  TVisRoot root;
  TExVariable v(u"r");
  v.FValue = VariantFromObject(&root);
  // TVisRoot has no visualizer of its own; the search goes up to its ancestor TObject.
  EXPECT_EQ(THtScriptDebugger::GetVariableVisualizer(&v), THtScriptDebugger::GetTypeVisualizer(u"TOBJECT"));
  // Puts a standard visualizer back for other tests. It also frees the last TCounted while the
  // local counter, which its destructor writes to, still exists.
  THtScriptDebugger::RegisterVisualizer(u"TObject", new THtScriptDebuggerObjectVisualizer);
  EXPECT_EQ(alive, 0);
}
