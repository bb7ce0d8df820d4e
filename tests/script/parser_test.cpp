// The parser object seen from the host: variables and objects, host calls of
// magic functions with their run-time errors and call stacks, the shared
// library, units, and the debugger hook.
#include <gtest/gtest.h>

#include "rtl/objecthandles.h"
#include "script/script_init.h"
#include "script/scriptparser.h"

namespace {

// Returns the message as UTF-8, or an empty string when f throws nothing. The handler names only
// EHtScriptException, so an exception outside that type escapes and fails the calling test.
std::string ParseErrorOf(const std::function<void()>& f, EHtScriptException* out = nullptr) {
  try {
    f();
  } catch (const EHtScriptException& e) {
    if (out) *out = e;
    return ToUTF8(e.Message());
  }
  return "";
}

// The arguments of a call are the last count entries of the stack, ending at top. With top = 5 and
// count = 2, argument 0 is entry 4 and argument 1 is entry 5; i must stay below count.
Variant Arg(TScriptStack& s, Integer top, Integer count, Integer i) { return s[size_t(top - count + 1 + i)]->FValue; }

void Inner(THtScriptParser* p, TScriptStack&, Integer, Integer, Variant&) { p->RuntimeError(u"boom"); }
// Calls back into the parser from inside a host call, which nests a second call. The error raised
// by Inner passes through here uncaught.
void Outer(THtScriptParser* p, TScriptStack&, Integer, Integer, Variant& res) { res = p->RunFunction(u"inner", {}); }
void Sum(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant& res) {
  res = Arg(s, top, n, 0) + Arg(s, top, n, 1);
}
void TakeObject(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant& res) {
  res = Variant(Integer(VariantToObjectOrNil(Arg(s, top, n, 0)) ? 1 : 0));
}
// Writes straight into the stack slots of the first two arguments, so n must be at least 2. With a
// third argument it raises its error after both writes, which lets a test see whether written
// values survive a failing call.
void SetVarParam(THtScriptParser* p, TScriptStack& s, Integer top, Integer n, Variant&) {
  s[size_t(top - n + 1)]->FValue = Variant(Integer(99));
  s[size_t(top - n + 2)]->FValue = VariantFromObject(p);
  if (n > 2) p->RuntimeError(u"late");
}

}  // namespace

TEST(ScriptParser, VariablesAndObjects) {
  THtScriptParser p(u"");
  EXPECT_TRUE(p.GetVar(u"missing").IsNull());
  p.SetVar(u"Count", Variant(Integer(3)));
  // Stored as "Count" and read as "count": variable names ignore case.
  EXPECT_EQ(p.GetVar(u"count").AsInteger(), 3);
  p.SetObj(u"doc", nullptr);
  EXPECT_EQ(p.GetVar(u"doc").VType(), varObject);
  EXPECT_EQ(p.Vars()->GetVariable(u"doc", false)->DataType(), 0);  // nil leaves the type alone
  EXPECT_EQ(p.GetObj(u"doc"), nullptr);
  TObject o;
  p.SetObj(u"doc", &o);
  EXPECT_EQ(p.GetObj(u"doc"), &o);
  EXPECT_EQ(p.Vars()->GetVariable(u"doc", false)->DataType(), varObject);
  p.RegisterObject(u"form", nullptr, &TObject::ClassInfo());
  EXPECT_EQ(p.Vars()->GetVariable(u"form", false)->DataType(), varObject);
  EXPECT_TRUE(THtScriptParser::IsObject(p.GetVar(u"form")));
  // The test goes by the kind of the variant, not by its value: "form" holds nil and still counts
  // as an object, while a plain 0 does not.
  EXPECT_FALSE(THtScriptParser::IsObject(Variant(Integer(0))));
}

TEST(ScriptParser, RequiredDeclarations) {
  THtScriptParser p(u"x");
  p.SetOptions({soRequireVarDeclaration});
  EXPECT_EQ(p.FindVariable(u"x", false), nullptr);
  EXPECT_EQ(ParseErrorOf([&] { p.FindVariable(u"x", true); }), "Variable 'x' not declared at line 1");
  EXPECT_NE(p.FindVariable(u"x", true, true), nullptr);  // forced
  THtScriptParser q(u"y");
  q.SetOptions({soRequireVarDeclaration});
  // Tolerant mode turns the same error into a warning of type swtError on the main unit, and the
  // lookup goes on to create the variable.
  q.TolerantMode = true;
  EXPECT_NE(q.FindVariable(u"y", true), nullptr);  // created after its warning
  ASSERT_NE(q.MainUnit->Warnings(), nullptr);
  EXPECT_EQ(q.MainUnit->Warnings()->GetItem(0)->Message, u"Variable 'y' not declared at line 1");
  EXPECT_EQ(q.MainUnit->Warnings()->GetItem(0)->WarningType, swtError);
}

TEST(ScriptParser, HostCallsOfMagicFunctions) {
  THtScriptParser p(u"");
  TScriptFunc* sum = p.RegisterMagicFunc(u"Sum", Sum, 2, u"function Sum(a, b)");
  EXPECT_EQ(p.FindFunction(u"SUM"), sum);
  EXPECT_EQ(p.RunFunction(u"sum", {Variant(Integer(2)), Variant(Integer(3))}).AsInteger(), 5);
  EXPECT_EQ(ParseErrorOf([&] { p.RunFunction(u"nope", {}); }), "Function nope not found at line -1 \r\n");
  // RunFunctionIfExists insists on a parsed script even for a registered function, whereas
  // RunFunction ran "sum" above without one.
  EXPECT_EQ(ParseErrorOf([&] { p.RunFunctionIfExists(u"sum", {}); }), "Script is not parsed at line -1 \r\n");
  EXPECT_TRUE(p.UnregisterFunc(u"sum"));
  EXPECT_FALSE(p.UnregisterFunc(u"sum"));
  p.Halt();
  EXPECT_TRUE(p.fHalt);
}

TEST(ScriptParser, ErrorOfANestedCallListsBothCalls) {
  THtScriptParser p(u"");
  p.RegisterMagicFunc(u"Inner", Inner, 0, u"procedure Inner");
  p.RegisterMagicFunc(u"Outer", Outer, 0, u"procedure Outer");
  EHtScriptException e;
  // The message is the error text with its line, then one row for each open call, outermost first.
  // Both calls come from the host with no script line running, which shows as -1.
  EXPECT_EQ(ParseErrorOf([&] { p.RunFunction(u"outer", {}); }, &e), "boom at line -1 \r\nOuter [-1]\r\nInner [-1]\r\n");
  EXPECT_EQ(e.ExceptionStack, u"Outer [-1]\r\nInner [-1]\r\n");
  EXPECT_EQ(e.Sender, &p);
  EXPECT_EQ(p.ExceptionStack, e.ExceptionStack);
  EXPECT_TRUE(p.DebugStack.empty());  // balanced after the error
  EXPECT_TRUE(p.DebugLineStack.empty());
  // The parser stays usable and the next call clears the error fields.
  p.RegisterMagicFunc(u"Sum", Sum, 2, u"");
  EXPECT_EQ(p.RunFunction(u"sum", {Variant(Integer(1)), Variant(Integer(1))}).AsInteger(), 2);
  EXPECT_TRUE(p.ExceptionStack.empty());
}

TEST(ScriptParser, ClassTypedParametersTakeObjectsOnly) {
  THtScriptParser p(u"");
  TScriptFunc* f = p.RegisterMagicFunc(u"Take", TakeObject, 1, u"");
  f->Params[0].ParamType = varObject;
  TObject o;
  // An object may arrive as an object variant or as the number that ObjectToHandle gave for it.
  // Empty, null and 0 all pass as nil.
  const Int64 h = ObjectToHandle(&o);
  EXPECT_EQ(p.RunFunction(f, {VariantFromObject(&o)}).AsInteger(), 1);
  EXPECT_EQ(p.RunFunction(f, {Variant(static_cast<long long>(h))}).AsInteger(), 1);
  EXPECT_EQ(p.RunFunction(f, {Variant()}).AsInteger(), 0);
  EXPECT_EQ(p.RunFunction(f, {NullVariant()}).AsInteger(), 0);
  EXPECT_EQ(p.RunFunction(f, {Variant(Integer(0))}).AsInteger(), 0);
  // The last value is the plain address of o. It is refused although the handle of the same object
  // is accepted, so an integer has to be a known handle and not merely a pointer in disguise.
  for (const Variant& bad : {Variant(String(u"abc")), Variant(2.5), Variant(Integer(42)),
                             Variant(static_cast<long long>(reinterpret_cast<intptr_t>(&o)))})
    EXPECT_EQ(ParseErrorOf([&] { p.RunFunction(f, {bad}); }), "Object instance expected") << bad.VType();
}

TEST(ScriptParser, VarParametersComeBackAlsoOnError) {
  THtScriptParser p(u"");
  // A count of -1 leaves the number of arguments open, so the same function can take two values
  // here and three further down.
  TScriptFunc* f = p.RegisterMagicFunc(u"SetVar", SetVarParam, -1, u"");
  f->Params[0].VarFlag = true;
  f->Params[1].VarFlag = true;
  std::vector<Variant> args = {Variant(Integer(1)), Variant()};
  p.RunVarFunction(u"setvar", args);
  EXPECT_EQ(args[0].AsInteger(), 99);
  EXPECT_EQ(args[1].VType(), varUInt64);  // an object comes back as its handle
  EXPECT_EQ(VariantToObject(args[1]), &p);
  // The third argument makes SetVarParam raise after its writes; the 99 must still reach the
  // caller's vector.
  std::vector<Variant> three = {Variant(Integer(1)), Variant(), Variant()};
  EXPECT_NE(ParseErrorOf([&] { p.RunVarFunction(f, three); }), "");
  EXPECT_EQ(three[0].AsInteger(), 99);
}

TEST(ScriptParser, SharedLibrary) {
  // Drops any library an earlier test built, so that the next GetScriptGlobal builds a new one and
  // runs the group added below.
  FreeScriptGlobal();
  // Static because the registration lambda captures nothing and could not reach a local variable.
  static THtScriptGlobal* seen = nullptr;
  THtScriptGlobal::AddRegistrationGroup([](THtScriptGlobal* g) {
    // Asking for the library during its own registration must return the one being built; starting
    // another would run the registration again without end.
    seen = GetScriptGlobal();  // registration code already receives the library
    EXPECT_EQ(seen, g);
    g->SetVar(u"libvar", Variant(Integer(7)));
    g->RegisterMagicFunc(u"LibFunc", Sum, 2, u"");
    g->Classes()->Add(u"TLibOnly", new TScriptClass(u"TLibOnly", &THtScriptUnit::ClassInfo()));
  });
  THtScriptGlobal* g = GetScriptGlobal();
  EXPECT_EQ(GetScriptGlobal(), g);
  EXPECT_EQ(seen, g);
  // "scripter" stands for the parser itself, so each parser has its own and the shared library has
  // none.
  EXPECT_EQ(g->Vars()->GetVariable(u"scripter", false), nullptr);
  THtScriptParser p(u"");
  EXPECT_EQ(p.ScriptGlobal(), g);
  EXPECT_EQ(p.GetObj(u"scripter"), &p);
  EXPECT_EQ(p.GetVar(u"libvar").AsInteger(), 7);
  EXPECT_EQ(p.FindFunction(u"libfunc"), nullptr);  // the host runs own functions only
  EXPECT_NE(p.FindFunctionGlobal(u"libfunc"), nullptr);
  EXPECT_NE(p.FindClassByName(u"tlibonly"), nullptr);
  EXPECT_EQ(p.FindClassbyNativeClass(&THtScriptUnit::ClassInfo()), p.FindClassByName(u"TLibOnly"));
  EXPECT_EQ(ParseErrorOf([&] { p.RunFunction(u"libfunc", {}); }), "Function libfunc not found at line -1 \r\n");
  FinalizeScript();
}

TEST(ScriptParser, UnitsAndProgramName) {
  THtScriptParser p(u"x := 1;");
  // Until a name is set the main unit answers to "program"; SetProgramName replaces that name
  // rather than adding a second one.
  EXPECT_EQ(p.UnitbyName(u"PROGRAM"), p.MainUnit);
  p.SetProgramName(u"demo");
  EXPECT_EQ(p.UnitbyName(u"program"), nullptr);
  EXPECT_EQ(p.UnitbyName(u"Demo"), p.MainUnit);
  THtScriptUnit* u = p.GetOrCreateUnit(u"Tools");
  EXPECT_EQ(p.GetOrCreateUnit(u"tools"), u);
  EXPECT_EQ(p.UnitCount(), 2);
  // Either order of the two units is accepted. The valid indexes are 0 and 1, so 2 must throw.
  EXPECT_TRUE(p.Units(0) == u || p.Units(1) == u);
  EXPECT_THROW(p.Units(2), ERangeError);
  u->MarkCodeLine(3);
  EXPECT_TRUE(u->HasCodeAt(3));
  EXPECT_FALSE(u->HasCodeAt(2));
  // A line far beyond the last marked one answers false instead of failing.
  EXPECT_FALSE(u->HasCodeAt(500));
}

TEST(ScriptParser, HookSeesEachHostCall) {
  struct THook : THtScriptDebugger {
    std::vector<String> calls;
    void OnRunFunction(THtScriptParser*, TScriptFunc* f, const Variant& params) override {
      // The arguments arrive as one array variant. Two arguments give a high bound of 1 and so the
      // text "/2"; a value that is no array counts as none.
      calls.push_back(f->FunName + u"/" + IntToStr(params.IsArray() ? VarArrayHighBound(params, 1) + 1 : 0));
    }
    // An error makes the parser wait in this hook, so without Continue the failing call below
    // would not return.
    void ProcessMessages(THtScriptParser* Sender) override { Sender->Continue(); }
  };
  auto* hook = new THook;
  SetScriptDebugger(hook);
  {
    THtScriptParser p(u"");
    p.RegisterMagicFunc(u"Sum", Sum, 2, u"");
    p.RegisterMagicFunc(u"Inner", Inner, 0, u"");
    p.RegisterMagicFunc(u"Outer", Outer, 0, u"");
    p.RunFunction(u"sum", {Variant(Integer(1)), Variant(Integer(2))});
    ParseErrorOf([&] { p.RunFunction(u"outer", {}); });
    // Calls are reported as they start, so "outer" precedes the "inner" it makes, and a call that
    // later fails is listed too. The names appear in lower case although they were registered with
    // capitals.
    EXPECT_EQ(hook->calls, (std::vector<String>{u"sum/2", u"outer/0", u"inner/0"}));
  }
  SetScriptDebugger(nullptr);
}
