// The function, constant and class tables.
#include <gtest/gtest.h>

#include "script/scripttables.h"

namespace {

// Exercises the tables a script's names are looked up in: functions with overloads, constants, and
// classes found by name or by native class. Names match in any case throughout, and the tests fix
// what happens when a name is added twice: functions pile up as overloads, constants must agree in
// value, and a class replaces the earlier one. KindsCompatible, which decides whether an
// argument's kind fits a parameter, is checked on its own. This helper builds a function whose
// parameters all have one kind, variant unless told otherwise.
TScriptFunc* Func(const String& name, Integer minParams, Integer params, TVarType type = varVariant) {
  auto* f = new TScriptFunc(true);
  f->SetName(name);
  f->MinParamCount = minParams;
  f->ParamCount = params;
  for (Integer i = 0; i < params; ++i) f->Params[i].ParamType = type;
  return f;
}

// The two native classes are siblings directly under TObject, so each fits a TObject parameter but
// neither fits the other.
class TNativeA : public TObject {
  VM_CLASS(TNativeA, TObject)
};
class TNativeB : public TObject {
  VM_CLASS(TNativeB, TObject)
};
VM_IMPLEMENT_CLASS(TNativeA)
VM_IMPLEMENT_CLASS(TNativeB)

}  // namespace

TEST(ScriptTables, FunctionsBucketsAndOverloads) {
  THtProcList t;
  TScriptFunc* f1 = Func(u"Calc", 1, 1, varInteger);
  TScriptFunc* f2 = Func(u"CALC", 1, 3);
  t.Add(f1);
  t.Add(f2);
  t.Add(f1);  // the same object stays once
  // Both overloads match by name, and the one added first is returned.
  EXPECT_EQ(t.Find(u"calc"), f1);
  EXPECT_EQ(t.Find(u"cAlC"), f1);
  std::vector<TScriptFunc*> all;
  t.ListFunctions(all);
  EXPECT_EQ(all.size(), 2u);
  const Integer two[] = {varInteger, varInteger};
  // The third argument is the index of the last argument, not the count: 1 for two arguments, 0
  // for one, 3 for four.
  EXPECT_EQ(t.FindOverload(u"calc", two, 1, false), f2);  // the one-argument overload is skipped
  const Integer text[] = {varUString};
  EXPECT_EQ(t.FindOverload(u"calc", text, 0, false), f2);  // first match by kinds
  const Integer unknown[] = {0};
  EXPECT_EQ(t.FindOverload(u"calc", unknown, 0, false), f1);  // kind 0 fits any
  const Integer four[] = {0, 0, 0, 0};
  // Four arguments exceed the three that f2 takes at most, so no overload is left.
  EXPECT_EQ(t.FindOverload(u"calc", four, 3, false), nullptr);
  // Bound to an instance: not callable without one.
  TObject bound;
  f1->ObjectPtr = &bound;
  f2->ObjectPtr = &bound;
  EXPECT_EQ(t.Find(u"calc", true), nullptr);
  f2->IsConstructor = true;
  // A constructor needs no instance, so f2 is found although it is bound; f1, first in order, is
  // still passed over.
  EXPECT_EQ(t.Find(u"calc", true), f2);
  EXPECT_EQ(t.Find(u"nothing"), nullptr);
  // One call removes both overloads, which is why the second removal reports false.
  EXPECT_TRUE(t.RemoveName(u"CALC"));
  EXPECT_EQ(t.Find(u"calc"), nullptr);
  EXPECT_FALSE(t.RemoveName(u"calc"));
}

TEST(ScriptTables, KindsCompatibleTable) {
  // The relation isn't symmetric or reflexive: 5 takes 6 but not 3, and 0 with 0 or 1 with 1 is
  // refused. Arrays fit each other even when the element kinds differ, as 0x2003 and 0x2102 do,
  // but a plain 3 is no array.
  const struct {
    Integer expected, given;
    bool ok;
  } cases[] = {
      {3, 20, true}, {3, 12, true}, {3, 13, true}, {3, 5, false}, {5, 6, true}, {5, 3, false},
      {7, 7, true}, {7, 5, false}, {258, 256, true}, {258, 72, true}, {258, 3, false}, {11, 11, true},
      {11, 3, false}, {12, 23, true}, {22, 0, true}, {22, 3, true}, {22, 258, false}, {36, 22, true},
      {0x2003, 0x2102, true}, {0x2003, 3, false}, {0, 0, false}, {1, 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(KindsCompatible(c.expected, c.given), c.ok) << c.expected << " " << c.given;
  TScriptClass a(u"TNativeA", &TNativeA::ClassInfo()), b(u"TNativeB", &TNativeB::ClassInfo()),
      o(u"TObject", &TObject::ClassInfo());
  // When both kinds are 22 the classes decide: the given class must descend from the expected one.
  EXPECT_TRUE(KindsCompatible(22, 22, &o, &a));
  EXPECT_FALSE(KindsCompatible(22, 22, &a, &b));
}

TEST(ScriptTables, Constants) {
  THtConstList c;
  c.AddConst(u"Pi", Variant(3.14159));
  // Registering the same value again is accepted; only a differing value raises the error.
  c.AddConst(u"PI", Variant(3.14159));
  try {
    c.AddConst(u"Pi", Variant(3.0));
    ADD_FAILURE();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Constant Pi already registered");
  }
  c.AddConst(u"Name", Variant(String(u"x")));
  EXPECT_THROW(c.AddConst(u"name", Variant(Integer(1))), EHtScriptException);  // no number in "x"
  Variant v;
  EXPECT_TRUE(c.FindConst(u"pI", v));
  // The refused 3.0 has left the first value in place.
  EXPECT_EQ(v.AsDouble(), 3.14159);
  EXPECT_FALSE(c.FindConst(u"e", v));
}

TEST(ScriptTables, ClassesByNameAndNativeClass) {
  THtClassList t;
  auto* a1 = new TScriptClass(u"TNativeA", &TNativeA::ClassInfo());
  t.Add(u"TNativeA", a1);
  EXPECT_EQ(t.FindByName(u"tnativea"), a1);
  EXPECT_EQ(t.FindByNativeClass(&TNativeA::ClassInfo()), a1);
  auto* a2 = new TScriptClass(u"AlsoA", &TNativeA::ClassInfo());
  t.Add(u"AlsoA", a2);  // a second script class for the same native class wins
  EXPECT_EQ(t.FindByNativeClass(&TNativeA::ClassInfo()), a2);
  // Replacing a class under its name frees it; its native class no longer
  // leads to it.
  auto* b = new TScriptClass(u"TNativeB", &TNativeB::ClassInfo());
  t.Add(u"AlsoA", b);
  EXPECT_EQ(t.FindByName(u"alsoa"), b);
  // The lookup doesn't fall back to a1, although a1 is still listed under its own name. The
  // pointer a2 is dangling from here on.
  EXPECT_EQ(t.FindByNativeClass(&TNativeA::ClassInfo()), nullptr);
  EXPECT_EQ(t.FindByNativeClass(&TNativeB::ClassInfo()), b);
  EXPECT_EQ(t.FindByNativeClass(&TObject::ClassInfo()), nullptr);  // ancestors are not searched
  std::vector<TScriptClass*> all;
  t.ListClasses(all);
  EXPECT_EQ(all.size(), 2u);
}
