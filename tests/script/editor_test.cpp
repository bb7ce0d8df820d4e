// Editor support: completion lists, call hints, the expression and function at a
// position, declaration texts of reflected methods, and every position of the
// golden programs asked without harm.
#include <gtest/gtest.h>

#include <algorithm>

#include "rtti/rttitypes.h"
#include "script/script_init.h"
#include "script/scriptexpression.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

// The method bodies do nothing because only the signatures count: they supply the parameter modes
// and result types that ReflectedMethodTexts expects to read back.
class TEditorFixture : public TObject {
  VM_CLASS(TEditorFixture, TObject)
 public:
  void Add(const String&) {}
  Integer Count(Integer, Integer&) const { return 0; }
};

// Matches a whole entry, case and leading "var " or "class " included, so the spelling of a listed
// name is checked too.
bool Has(const std::vector<String>& L, const String& S) { return std::find(L.begin(), L.end(), S) != L.end(); }

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeScript(); }
};

// The numbers at the right are lines from 0, but the tests address this text by character
// position, through PosOf.
const char16_t* kEdited =
    u"var g: integer;\n"                        // 0
    u"function twice(n: integer): integer;\n"   // 1
    u"var k: string;\n"                         // 2
    u"begin\n"                                  // 3
    u"  result := n * 2;\n"                     // 4
    u"end;\n"                                   // 5
    u"begin\n"                                  // 6
    u"  g := twice(Length(IntToStr(g + 1)));\n"  // 7
    u"end;\n";                                  // 8

// Positions count from 1 and the first occurrence wins: "n * 2" starts at offset 86, so the result
// is 87. A Part that is not in Text gives 0, since npos converts to -1.
Integer PosOf(const char16_t* Text, const char16_t* Part) { return Integer(String(Text).find(Part)) + 1; }

}  // namespace

VM_IMPLEMENT_CLASS(TEditorFixture)
VM_RTTI(TEditorFixture, u"Tests") {
  // The names listed here are the ones shown in the declaration text; C++ signatures carry none.
  R.Method(u"Add", &TEditorFixture::Add, {u"S"});
  R.Method(u"Count", &TEditorFixture::Count, {u"A", u"B"});
  R.Constructor();
}

TEST_F(EditorTest, CompletionListsNamesByFilter) {
  THtScriptParser p(kEdited);
  p.Parse();
  THtScriptUnit* u = p.MainUnit;
  std::vector<String> all, fo, tstr, inFunc;
  // The text has 148 characters, so 1000 lies past its end and outside twice.
  p.GetCompletionAt(u, 1000, all, u"");
  EXPECT_TRUE(Has(all, u"var g: Integer"));
  EXPECT_TRUE(Has(all, u"class TStringList"));
  EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const String& s) { return s.find(u'>') != String::npos; }));
  p.GetCompletionAt(u, 1000, fo, u"FO");
  const String format = p.FindFunctionGlobal(u"format")->Declaration;
  EXPECT_TRUE(Has(fo, format));
  // Beside the variables, only names that begin with "fo" in any case.
  for (const String& s : fo)
    if (s.rfind(u"var ", 0) != 0) EXPECT_EQ(LowerCase(s).find(u" fo"), s.find(u' ')) << U8(s);
  // Keeps the loop above from passing on an almost empty list.
  EXPECT_GE(fo.size(), 3u);
  p.GetCompletionAt(u, 1000, tstr, u"tstr");
  EXPECT_TRUE(Has(tstr, u"class TStringList"));
  EXPECT_TRUE(Has(tstr, u"class TStrings"));
  EXPECT_FALSE(Has(tstr, format));
  // Inside the function: its locals first, then the globals.
  p.GetCompletionAt(u, PosOf(kEdited, u"n * 2"), inFunc, u"zzz");
  // No name checked here begins with "zzz", yet n, k and g are listed: the filter does not hold
  // back variables. The assertion also guards the index on the next line.
  ASSERT_GE(inFunc.size(), 4u);
  EXPECT_EQ(inFunc[0], u"var n: Integer");
  EXPECT_TRUE(Has(inFunc, u"var k: String"));
  EXPECT_TRUE(Has(inFunc, u"var g: Integer"));
}

TEST_F(EditorTest, ExpressionFunctionAndHintAtAPosition) {
  THtScriptParser p(kEdited);
  p.Parse();
  THtScriptUnit* u = p.MainUnit;
  TScriptExpression* ex = nullptr;
  Integer item = -1;
  TScriptFunc* f = nullptr;
  const Integer inBody = PosOf(kEdited, u"n * 2");
  // Must stop the test on failure, because ex is dereferenced next; item is an index into that
  // expression's items.
  ASSERT_TRUE(p.GetExpressionAt(u, inBody, ex, item));
  EXPECT_EQ(ex->Items(item).ItemType, xtVar);
  ASSERT_TRUE(p.GetFunctionAt(u, inBody, f));
  EXPECT_EQ(f->Name(), u"twice");
  // The main program's body belongs to no function, and f, still set to twice from the call
  // before, has to be cleared.
  EXPECT_FALSE(p.GetFunctionAt(u, PosOf(kEdited, u"g := "), f));
  EXPECT_EQ(f, nullptr);
  // Nothing outside the text, nor in another unit.
  EXPECT_FALSE(p.GetExpressionAt(u, 100000, ex, item));
  EXPECT_EQ(ex, nullptr);
  // The same position has an expression in the main unit, so a position only means something
  // together with its unit.
  EXPECT_FALSE(p.GetExpressionAt(p.GetOrCreateUnit(u"other"), inBody, ex, item));
  // Inside the arguments of a registered call: its declaration.
  const Integer inArgs = PosOf(kEdited, u"g + 1");
  // The position is nested in twice(Length(IntToStr(...))), and the innermost call is the one that
  // gives the hint.
  EXPECT_EQ(p.GetFunctionHintAt(u, inArgs), p.FindFunctionGlobal(u"inttostr")->Declaration);
  EXPECT_EQ(p.GetFunctionHintAt(u, inArgs).rfind(u"function IntToStr(", 0), 0u);
  EXPECT_EQ(p.GetFunctionHintAt(u, 100000), u"");
  const TScriptToken t = p.GetTokenAt(u, inBody);
  EXPECT_TRUE(t.Name.empty());
  EXPECT_EQ(t.StartPos, 0);
}

TEST_F(EditorTest, ReflectedMethodTexts) {
  TRttiInstanceType* t = TRttiContext().GetType(&TEditorFixture::ClassInfo());
  ASSERT_NE(t, nullptr);
  // A const reference reads as const, a plain value has no prefix and a non-const reference reads
  // as var; a void method becomes a procedure.
  EXPECT_EQ(RttiMethodText(t->GetMethod(u"Add")), u"procedure Add(const S: string)");
  EXPECT_EQ(RttiMethodText(t->GetMethod(u"Create")), u"constructor Create");
  EXPECT_EQ(RttiMethodText(t->GetMethod(u"Count")), u"function Count(A: Integer; var B: Integer): Integer");
}

// Every position (0, past the end, inside strings and comments) of the golden
// programs, in tolerant and strict parses.
TEST_F(EditorTest, EveryPositionOfTheGoldenProgramsAnswers) {
  Integer files = 0;
  // The path is relative, so the test depends on the working directory; a missing directory
  // throws.
  for (const auto& e : std::filesystem::directory_iterator("tests/script/golden/programs")) {
    if (e.path().extension() != ".vt") continue;
    // The newline keeps the added comment and the unclosed string clear of a line comment ending
    // the program.
    const String text = ReadText(e.path()) + u"\n{ comment } 'open";
    for (bool tolerant : {true, false}) {
      THtScriptParser p(text);
      p.TolerantMode = tolerant;
      // A failed parse is accepted: the queries below must cope with whatever it left behind.
      try {
        p.Parse();
      } catch (const Exception&) {
      }
      for (Integer pos = 0; pos <= Integer(text.size()) + 2; ++pos) {
        std::vector<String> l;
        // Odd positions filter by "a", even ones take every name.
        p.GetCompletionAt(p.MainUnit, pos, l, pos % 2 ? u"a" : u"");
        p.GetVariableCompletionAt(p.MainUnit, pos, l, u"");
        p.GetFunctionHintAt(p.MainUnit, pos);
        TScriptExpression* ex;
        Integer item;
        // ex and item start uninitialised and may be read only after a true result.
        if (p.GetExpressionAt(p.MainUnit, pos, ex, item)) {
          ASSERT_GE(item, 0);
          ASSERT_LT(item, ex->ItemsCount());
        }
      }
    }
    ++files;
  }
  // Without this, a directory with no matching programs would pass unnoticed.
  EXPECT_GT(files, 10);
}
