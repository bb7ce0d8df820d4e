// The type analysis of tolerant parses: result kinds and constants, warnings
// with their types and positions, the kinds and classes recorded for
// completion, the handler, the stack bound, and nothing outside tolerant mode.
#include <gtest/gtest.h>

#include "rtl/stringlist.h"
#include "vcl/classes.h"
#include "script/script_init.h"
#include "script/scriptexpression.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

struct TChecked {
  Integer Kind = -1;
  String Class;
  Variant Const;
  std::string Warnings;  // "type:message;" each
  std::unique_ptr<TScriptExpression> Ex;
};

// The expression compiled in the parser's context, its warnings collected on a
// unit of its own.
TChecked Check(THtScriptParser& P, const String& Text) {
  static Integer n = 0;
  THtScriptUnit* u = P.GetOrCreateUnit(u"check" + IntToStr(++n));
  auto t = std::make_unique<TScriptTokenizer>(Text);
  t->SetParser(&P);
  t->ScriptUnit = u;
  TTokenizerSwap swap(&P, std::move(t));
  P.Tokenizer->NextNonSpace();
  TChecked r;
  r.Ex = std::make_unique<TScriptExpression>();
  r.Ex->ParseFrom(&P);
  THtTypeStackItem res;
  res.VarType = -1;
  r.Ex->Compile(&res);
  r.Kind = res.VarType;
  r.Class = res.ClassType ? res.ClassType->Name() : String();
  r.Const = res.ConstValue;
  if (THtScriptWarnings* w = u->Warnings())
    for (Integer i = 0; i < w->Count(); ++i)
      r.Warnings += std::to_string(Integer(w->GetItem(i)->WarningType)) + ":" + U8(w->GetItem(i)->Message) + ";";
  return r;
}

class TypeCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeScript();
    P = std::make_unique<THtScriptParser>(
        u"var x: integer; s: string; d: double; sl: TStringList; o: TObject; b: boolean;\nbegin\nend;");
    P->TolerantMode = true;
    P->Parse();
  }
  std::unique_ptr<THtScriptParser> P;
};

}  // namespace

TEST_F(TypeCheckTest, ResultKindsAndWarnings) {
  struct {
    const char16_t* text;
    Integer kind;
    const char* cls;
    const char* constant;  // nullptr: not known
    const char* warnings;
  } cases[] = {
      {u"x + 1", 3, "", nullptr, ""},
      {u"'a' + 'b'", 256, "", "ab", ""},
      {u"1 + 2 + 3", 3, "", "6", ""},
      {u"x * 2 - 1", 3, "", nullptr, ""},
      {u"d", 5, "", nullptr, ""},
      {u"s + 1", 258, "", nullptr, "0:Addition is not applicable to string and integer;"},
      {u"sl + 1", 22, "TStringList", nullptr, "0:Addition is not applicable to objects;"},
      {u"x < 2", 3, "", nullptr, ""},
      // An unknown call leaves its arguments' entries.
      {u"nosuch(1) + 1", 3, "", "2", "1:Function nosuch not found;"},
      {u"sl.Count", 3, "", nullptr, ""},
      {u"sl.Strings[0]", 258, "", nullptr, ""},
      {u"sl.Add('a', 'b')", 3, "", nullptr, "1:Parameter count mismatch for function Add "},
      {u"sl.Nothing", 13, "", nullptr, "1:Method Nothing not found in class TStringList;"},
      {u"TStringList.Create", 22, "TStringList", nullptr, ""},
      {u"TStringList.Nothing", 13, "", nullptr, "1:Method Nothing not found in class TStringList;"},
      {u"sl.IndexOf(x)", 3, "", nullptr, "1:Incompatible method IndexOf parameter type, expected String got Integer;"},
      {u"sl.IndexOf(s)", 3, "", nullptr, ""},
      {u"[1, 'a']", 0, "", nullptr, ""},
      {u"b.Whatever", 11, "", nullptr, "1:No ordinal helper for type Boolean;"},
      // Plain values' methods come from their helper types' reflection.
      {u"s.Trim.ToUpper", 258, "", nullptr, ""},
      {u"s.IndexOf('a') + 1", 3, "", nullptr, ""},
      {u"x.ToHexString(4)", 258, "", nullptr, ""},
      {u"s.Length", 3, "", nullptr, ""},
      {u"s.IndexOf(d)", 13, "", nullptr, "1:Method IndexOf not found in class string;"},
      // An index into a text is a character.
      {u"s[1] + 'a'", 258, "", nullptr, ""},
      // Members reflection gives every object, and a cast to a class, are no fault;
      // the cast's result is of the class named.
      {u"o.ClassName + ': '", 13, "", nullptr, ""},
      {u"TStringList(o).Text", 258, "", nullptr, ""},
      {u"TStringList(o)", 22, "TStringList", nullptr, ""},
      {u"TStringList(o).Nothing", 13, "", nullptr, "1:Method Nothing not found in class TStringList;"},
  };
  for (const auto& c : cases) {
    const TChecked r = Check(*P, c.text);
    EXPECT_EQ(r.Kind & 0xFFF, c.kind) << U8(c.text);
    EXPECT_EQ(U8(r.Class), c.cls) << U8(c.text);
    if (c.constant) EXPECT_EQ(U8(VarToStr(r.Const)), c.constant) << U8(c.text);
    else EXPECT_TRUE(r.Const.IsNull()) << U8(c.text);
    EXPECT_EQ(r.Warnings.rfind(c.warnings, 0), 0u) << U8(c.text) << ": " << r.Warnings;
    if (!*c.warnings) EXPECT_EQ(r.Warnings, "") << U8(c.text);
  }
}

TEST_F(TypeCheckTest, ItemsRecordKindsAndClasses) {
  std::vector<Integer> seen;
  P->FOnExpressionCompile = [&](THtScriptParser*, TScriptExpression*, Integer Index, THtTypeStackItem* R) {
    seen.push_back(Index);
    if (R->VarType == varInteger) R->ConstValue = Variant(Integer(41));  // the handler may change the entry
  };
  const TChecked r = Check(*P, u"sl.Count + x");
  EXPECT_EQ(r.Ex->Items(0).ContextType, varObject);
  EXPECT_EQ(U8(r.Ex->Items(0).ContextClass->Name()), "TStringList");
  EXPECT_EQ(U8(r.Ex->Items(1).ContextClass->Name()), "TStringList");  // the member item
  EXPECT_EQ(r.Ex->Items(2).ContextType, varInteger);
  EXPECT_EQ(seen, (std::vector<Integer>{0, 1, 2}));
  // Both integer entries were given a value by the handler, so the sum folds.
  EXPECT_EQ(U8(VarToStr(r.Const)), "82");
  P->FOnExpressionCompile = nullptr;
  // Completion after "sl." now lists the string list's members.
  THtScriptParser q(u"var sl: TStringList; n: integer;\nbegin\n  n := sl.Count;\nend;");
  q.TolerantMode = true;
  q.Parse();
  std::vector<String> l;
  q.GetCompletionAt(q.MainUnit, Integer(String(q.Script).find(u"Count")) + 1, l, u"");
  EXPECT_FALSE(l.empty());
  EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const String& s) { return s.find(u"Count") != String::npos; }));
}

TEST_F(TypeCheckTest, BoundsAndStrictMode) {
  String many = u"[";
  for (Integer i = 0; i < 70; ++i) many += (i ? u", " : u"") + IntToStr(i);
  many += u"]";
  try {
    Check(*P, many);
    ADD_FAILURE();
  } catch (const ERangeError& e) {
    EXPECT_EQ(U8(e.Message()), "Expression stack overflow");
  }
  // 64 pending operands are fine.
  String fits = u"[";
  for (Integer i = 0; i < 64; ++i) fits += (i ? u", " : u"") + IntToStr(i);
  EXPECT_EQ(Check(*P, fits + u"]").Warnings, "");
  // A text constant and a number: the warning, and the library's sum.
  const TChecked mixed = Check(*P, u"'a' + 1");
  EXPECT_EQ(mixed.Warnings, "0:Addition is not applicable to string and integer;");
  EXPECT_EQ(U8(VarToStr(mixed.Const)), U8(VarToStr(ScriptPlus(Variant(String(u"a")), Variant(Integer(1))))));
  // Outside tolerant mode nothing is analysed.
  P->TolerantMode = false;
  const TChecked r = Check(*P, u"s + 1 + nosuch(2)");
  EXPECT_EQ(r.Kind, -1);
  EXPECT_EQ(r.Warnings, "");
}

namespace {

// Records what it is asked; accepts the unknown member "Magic" as a double.
class TRecordingMeta : public TScriptMetaClass {
 public:
  explicit TRecordingMeta(std::vector<std::string>* ALog) : Log(ALog) {}
  bool CheckMethod(TScriptExpression*, TScriptFunc* AMethod, const std::vector<THtTypeStackItem>& AParams, Integer,
                   TExItem& Item, THtTypeStackItem& ResType) override {
    Log->push_back((AMethod ? "found " : "missing ") + U8(*Item.MethodName) + "/" + std::to_string(AParams.size()));
    ResType = THtTypeStackItem();
    if (AMethod) return true;
    if (!SameText(*Item.MethodName, u"Magic")) return false;
    ResType.VarType = varDouble;
    return true;
  }
  std::vector<std::string>* Log;
};

std::vector<std::string> gMetaLog;

struct TMetaCase {
  const char16_t* text;
  Integer kind;
  const char* warnings;
  const char* log;  // what the meta objects were asked, "; " between
};

void ExpectMetaCases(THtScriptParser& P, std::initializer_list<TMetaCase> Cases) {
  for (const TMetaCase& c : Cases) {
    gMetaLog.clear();
    const TChecked r = Check(P, c.text);
    EXPECT_EQ(r.Kind, c.kind) << U8(c.text);
    EXPECT_EQ(r.Warnings, c.warnings) << U8(c.text);
    std::string log;
    for (const std::string& l : gMetaLog) log += (log.empty() ? "" : "; ") + l;
    EXPECT_EQ(log, c.log) << U8(c.text);
  }
}

}  // namespace

TEST_F(TypeCheckTest, MetaObjectsAcceptAndCheckMembers) {
  TStringList list;
  TObject plain;
  gMetaLog.clear();
  P->RegisterObject(u"m", &list, &TStringList::ClassInfo(), std::make_shared<TRecordingMeta>(&gMetaLog));
  // Typed as TObject, the string list's own members come from its reflection.
  P->RegisterObject(u"r", &list, &TObject::ClassInfo());
  P->RegisterObject(u"q", &plain, &TObject::ClassInfo());
  ExpectMetaCases(*P, {
      {u"m.Magic + 1", 5, "", "missing Magic/0"},
      {u"m.Other", 13, "1:Method Other not found in class TStringList;", "missing Other/0"},
      {u"m.IndexOf('a')", 3, "", "found IndexOf/1"},
      {u"m.Count", 3, "", ""},  // a property: the meta object is not asked
      {u"r.Count + 1", 3, "", ""},
      {u"r.Strings[0]", 258, "", ""},
      {u"r.Nothing", 13, "1:Method Nothing not found in class TObject;", ""},
      {u"q.Count", 13, "1:Method Count not found in class TObject;", ""},
  });
}

TEST_F(TypeCheckTest, MetaClassesMakeMetaObjectsForTypedValues) {
  // The library's string-list classes are shared: the meta classes go again at the end.
  TScriptClass* strings = P->FindClassbyNativeClass(&TStrings::ClassInfo());
  TScriptClass* list = P->FindClassbyNativeClass(&TStringList::ClassInfo());
  TScriptClass* component = P->FindClassbyNativeClass(&TComponent::ClassInfo());
  ASSERT_TRUE(strings && list && component && list->Parent == strings);
  struct TRestore {
    std::vector<TScriptClass*> C;
    ~TRestore() {
      for (TScriptClass* c : C) c->FMetaClass = nullptr;
    }
  } restore{{strings, component}};
  strings->FMetaClass = [](TScriptClass*) -> IScriptMetaClass { return std::make_shared<TRecordingMeta>(&gMetaLog); };
  component->FMetaClass = strings->FMetaClass;
  EXPECT_EQ(list->GetMetaClass(), strings->FMetaClass);  // the parent's, one level up
  EXPECT_EQ(list->Parent->Parent->GetMetaClass(), nullptr);
  ExpectMetaCases(*P, {
      // A declared variable's value and a constructed one get a meta object.
      {u"sl.Magic", 5, "", "missing Magic/0"},
      {u"TStringList.Create.Magic", 5, "", "found Create/0; missing Magic/0"},
      {u"sl.Add('a')", 3, "", "found Add/1"},
      // A method's result of such a class gets one too.
      {u"TComponent.Create(nil).FindComponent('a').Magic", 5, "", "found Create/1; found FindComponent/1; missing Magic/0"},
      {u"sl.Nothing(1)", 13, "1:Method Nothing not found in class TStringList;", "missing Nothing/1"},
      // Values of other classes have none.
      {u"o.Magic", 13, "1:Method Magic not found in class TObject;", ""},
  });
}

// A handler's variable is of its own clause's class (clauses may share the
// variable); an exception class the script cannot name is still an exception.
TEST_F(TypeCheckTest, HandlerVariablesHaveTheirClausesClass) {
  THtScriptParser q(
      u"var s: string;\nbegin\n  try\n    s := '';\n  except\n    on E: EConvertError do s := 'x' + E.Message;\n"
      u"    on E: EListError do s := E.Message + E.ClassName;\n    on F: ESomethingElse do s := 'z' + F.Message;\n"
      u"    on Exception do s := '';\n  end;\nend;");
  q.TolerantMode = true;
  q.Parse();
  std::string warnings;
  if (THtScriptWarnings* w = q.MainUnit->Warnings())
    for (Integer i = 0; i < w->Count(); ++i) warnings += U8(w->GetItem(i)->Message) + ";";
  EXPECT_EQ(warnings, "");
  // A member of an object whose class is unknown is of no known kind, not the object.
  THtScriptParser r(u"var o: TNoSuchClass; s: string;\nbegin\n  s := 'x' + o.Text;\nend;");
  r.TolerantMode = true;
  r.Parse();
  warnings.clear();
  if (THtScriptWarnings* w = r.MainUnit->Warnings())
    for (Integer i = 0; i < w->Count(); ++i) warnings += U8(w->GetItem(i)->Message) + ";";
  EXPECT_EQ(warnings.find("Addition is not applicable to objects"), std::string::npos) << warnings;
}
