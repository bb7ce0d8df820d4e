// Variables: stores convert by the declared kind, lookups ignore case, the
// host's handlers are reached through the parser's fields, and a record wrapper
// belongs to its variable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/objecthandles.h"
#include "script/scriptparser.h"
#include "script/scriptvariables.h"

TEST(ScriptVariables, StoresConvertByDeclaredKind) {
  // Integers too wide for the declared kind keep their low bits: 300 - 256 = 44 in a byte, 200 -
  // 256 = -56 in a signed byte, 70000 - 65536 = 4464 in a 16-bit integer, and -1 becomes 65535 or
  // 4294967295 when unsigned. Date 2 is 1 January 1900, as day 0 is 30 December 1899. Kinds 0 and
  // 12 leave the value's own kind alone.
  const struct {
    Integer kind;
    Variant value;
    TVarType storedKind;
    const char16_t* text;
  } cases[] = {
      {3, Variant(String(u"12")), varInteger, u"12"},
      {17, Variant(Integer(300)), varByte, u"44"},
      {16, Variant(Integer(200)), varShortInt, u"-56"},
      {18, Variant(Integer(-1)), varWord, u"65535"},
      {2, Variant(70000.0), varSmallint, u"4464"},
      {258, NullVariant(), varUString, u""},
      {8, Variant(), varUString, u""},
      {256, NullVariant(), varUString, u""},
      {256, Variant(Integer(5)), varString, u"5"},
      {4, Variant(Integer(3)), varSingle, u"3"},
      {7, Variant(Integer(2)), varDate, u"1-1-00"},
      {11, Variant(String(u"true")), varBoolean, u"True"},
      {0, Variant(String(u"x")), varUString, u"x"},
      {12, Variant(2.5), varDouble, u"2.5"},
      {19, Variant(Integer(-1)), varLongWord, u"4294967295"},
      {6, Variant(2.5), varCurrency, u"2.5"},
  };
  for (const auto& c : cases) {
    TExVariable v(u"v");
    v.fDataType = c.kind;
    v.SetValue(c.value);
    EXPECT_EQ(v.FValue.VType(), c.storedKind) << c.kind;
    EXPECT_EQ(VarToStr(v.FValue), c.text) << c.kind;
  }
}

// Crosses 17 values with 20 declared kinds. A store may succeed with whatever value it likes, so
// success is not examined; an exception of another type would leave the loop and fail the test.
TEST(ScriptVariables, EveryKindIntoEveryDeclaredKindGivesAValueOrTheVariantError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Variant values[] = {Variant(), NullVariant(), Variant(Integer(300)), Variant(Integer(-1)),
                            Variant(2.5), Variant(1e300), Variant(nan), Variant(String(u"12")),
                            Variant(String(u"x")), Variant(true), Variant(Currency{25000}),
                            Variant::FromDate(1.5), Variant(static_cast<long long>(INT64_MIN)),
                            Variant::FromInt(-1, varUInt64), VariantFromObject(nullptr),
                            VarArrayOf({Variant(Integer(1))}), Variant::FromAnsi("7")};
  const Integer kinds[] = {0, 2, 3, 4, 5, 6, 7, 8, 11, 12, 16, 17, 18, 19, 20, 21, 22, 256, 258, 0x2003};
  for (Integer k : kinds)
    for (const Variant& x : values) {
      TExVariable v(u"v");
      v.fDataType = k;
      // Written straight into the field, past the conversion, so that "old" is there for each
      // declared kind and a half-finished store would show.
      v.FValue = Variant(String(u"old"));
      try {
        v.SetValue(x);
      } catch (const EVariantError&) {
        EXPECT_EQ(v.FValue.AsString(), u"old") << k << " " << x.VType();  // a failed store keeps the value
      }
    }
}

TEST(ScriptVariables, TableLookupAndIndexErrors) {
  TExVariables t;
  TExVariable* a = t.AddVariable(u"alpha");
  EXPECT_EQ(t.GetVariable(u"ALPHA", false), a);
  EXPECT_EQ(t.GetVariable(u"beta", false), nullptr);
  EXPECT_EQ(t.Count(), 1);
  t.AddLocalVariable(u"Alpha", 3);  // a second of the same name: lookups find the first
  EXPECT_EQ(t.GetVariable(u"alpha", false), a);
  // A new local of a text kind already holds a string, while an Integer local stays empty until
  // its first store.
  EXPECT_EQ(t.AddLocalVariable(u"s", 258)->FValue.VType(), varUString);
  EXPECT_TRUE(t.AddLocalVariable(u"i", 3)->FValue.IsEmpty());
  // Four variables are in the table by now (alpha, Alpha, s, i), so 4 is the first index past the
  // end.
  for (Integer i : {-1, 4, 1 << 30}) {
    try {
      t.GetVar(i);
      ADD_FAILURE() << i;
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), u"Variable index out of bound");
    }
  }
  // Bit 0x2000 marks an array and the rest is the element kind. An unknown kind has an empty name,
  // which leaves "array of " with nothing after it.
  EXPECT_EQ(ScriptTypeName(0x2003), u"array of Integer");
  EXPECT_EQ(ScriptTypeName(16), u"ShotInt");
  EXPECT_EQ(ScriptTypeName(99), u"");
  EXPECT_EQ(ScriptTypeName(0x2000 | 99), u"array of ");
  TExVariable d(u"d");
  d.fDataType = 0x2003;
  EXPECT_EQ(d.DataTypeAsString(), u"array of Integer");
}

// Counts handler calls to show when a variable reaches the host: once for a read, once for a store
// that converted, and not at all for a temporary.
TEST(ScriptVariables, HandlersAreTheParsersAndTemporariesNeverCallThem) {
  THtScriptParser p(u"");
  TExVariable* v = p.Vars()->GetVariable(u"x", true);
  v->fDataType = 3;
  int gets = 0, sets = 0;
  // Assigned after the variable was made: the variable reaches the parser's field.
  p.fOnGetVar = [&](TExVariable* var) {
    // The handler delivers its value by writing FValue; GetValue then returns what it finds there,
    // hence 41 below.
    ++gets;
    var->FValue = Variant(Integer(41));
  };
  p.fOnSetVar = [&](TExVariable*) { ++sets; };
  EXPECT_EQ(v->GetValue().AsInteger(), 41);
  v->SetValue(Variant(Integer(7)));
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(sets, 1);
  // Declared kind 3 is Integer and "x" is no number, so the conversion raises before the set
  // handler's turn comes.
  EXPECT_THROW(v->SetValue(Variant(String(u"x"))), EVariantTypeCastError);
  EXPECT_EQ(sets, 1);  // a failing conversion calls nothing
  TExVariable temp(u"t");
  temp.fIsTemp = true;
  // The variable holds the address of the parser's handler field, not a copy of the handler. Both
  // are connected here, so it is fIsTemp alone that keeps them from being called.
  temp.fOnGetVar = &p.fOnGetVar;
  temp.fOnSetVar = &p.fOnSetVar;
  temp.SetValue(Variant(Integer(1)));
  temp.GetValue();
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(sets, 1);
}

// A record wrapper is freed by the variable when another value replaces it or on ReleaseRecord,
// whereas a plain object must be deleted by whoever made it.
TEST(ScriptVariables, RecordWrapperBelongsToTheVariable) {
  TExVariable v(u"rec");
  auto* w = new THtRecordWrapper;
  v.SetAsObject(w);
  EXPECT_TRUE(v.IsRecord);
  EXPECT_EQ(v.GetAsObject(), w);
  // The raw handle is saved first, because the store below overwrites it; a handle that then
  // resolves to null proves the wrapper is gone without touching freed memory.
  const Int64 h = v.FValue.RawInt64();
  v.SetValue(Variant(Integer(3)));  // the wrapper is freed with the next value
  EXPECT_EQ(HandleToObject(h), nullptr);
  EXPECT_FALSE(v.IsRecord);
  EXPECT_EQ(v.FValue.AsInteger(), 3);
  v.SetAsObject(new THtRecordWrapper);
  v.ReleaseRecord();  // nothing of the freed wrapper stays readable
  EXPECT_TRUE(v.FValue.IsEmpty());
  auto* plain = new TObject;
  v.SetAsObject(plain);  // any other object stays the caller's
  EXPECT_FALSE(v.IsRecord);
  // Replacing the value must leave the plain object alive, or the delete that follows would free
  // it a second time.
  v.SetValue(Variant());
  delete plain;
}

TEST(ScriptVariables, AsObjectErrors) {
  TExVariable v(u"obj");
  // Gives the message of the script exception, or an empty string when the object is returned
  // normally.
  auto errorOf = [&] {
    try {
      v.GetAsObject();
    } catch (const EHtScriptException& e) {
      return ToUTF8(e.Message());
    }
    return std::string();
  };
  EXPECT_EQ(errorOf(), "Object obj is null");
  v.SetValue(VariantFromObject(nullptr));
  EXPECT_EQ(errorOf(), "Object obj is null");
  v.SetValue(Variant(String(u"x")));
  EXPECT_EQ(errorOf(), "Object instance expected");
  auto* o = new TObject;
  v.SetAsObject(o);
  EXPECT_EQ(v.GetAsObject(), o);
  // The variable still holds the handle of the deleted object. It no longer resolves, so the error
  // is the same as for an empty variable or a null object.
  delete o;
  EXPECT_EQ(errorOf(), "Object obj is null");
}
