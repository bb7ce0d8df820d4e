// Script values: objects travel as handles, numbers never become objects unless
// they are live handles, and the declared type names give their kind codes.
#include <gtest/gtest.h>

#include "rtl/objecthandles.h"
#include "script/scriptvalues.h"

namespace {

// Checks how Variants carry objects for scripts. A Variant holds a handle instead of an address,
// and three readers turn it back: VariantToObject, the nil-tolerant VariantToObjectOrNil and the
// yes/no VariantHasObject. They differ in which values they refuse and with what text, so this
// helper runs a call and returns the script exception's message, or "" when nothing was thrown.
// One expected string thus covers both success and failure. The last test pins the type names'
// kind codes and a few message texts.
std::string ValueErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EHtScriptException& e) {
    return ToUTF8(e.Message());
  }
  return "";
}

}  // namespace

TEST(ScriptValues, ObjectValuesHoldHandles) {
  auto* o = new TObject;
  const Variant v = VariantFromObject(o);
  EXPECT_EQ(v.VType(), varObject);
  EXPECT_EQ(VariantFromObject(o).RawInt64(), v.RawInt64());  // equal references stay equal
  EXPECT_EQ(VariantToObject(v), o);
  EXPECT_EQ(VariantToObjectOrNil(v), o);
  EXPECT_TRUE(VariantHasObject(v));
  // A handle handed out as an integer comes back as the object.
  EXPECT_EQ(VariantToObject(Variant(static_cast<long long>(v.RawInt64()))), o);
  // The integer kind doesn't matter: the same handle bits are accepted as signed and as unsigned.
  EXPECT_EQ(VariantToObject(Variant::FromInt(v.RawInt64(), varUInt64)), o);
  // The address is turned into a number while the object lives; after the delete it serves only as
  // a number that is no handle.
  const Variant address(static_cast<long long>(reinterpret_cast<intptr_t>(o)));
  delete o;
  // A value that outlives its object reads as nil.
  EXPECT_EQ(ValueErrorOf([&] { VariantToObject(v); }), "Object is nul");
  EXPECT_EQ(VariantToObjectOrNil(v), nullptr);
  EXPECT_FALSE(VariantHasObject(v));
  // A stale handle is still known as a handle and reads as nil, whereas a raw address was never
  // one, hence the different text.
  EXPECT_EQ(ValueErrorOf([&] { VariantToObject(address); }), "Object instance expected");
}

TEST(ScriptValues, ReadersOfEveryKind) {
  const struct {
    Variant v;
    const char* toObject;  // error of VariantToObject ("" for nil accepted by OrNil)
    const char* orNil;
    const char* has;
  } cases[] = {
      {Variant(), "Object instance expected", "", ""},
      {NullVariant(), "Object instance expected", "", "Variant is not of object type"},
      {VariantFromObject(nullptr), "Object is nul", "", ""},
      {Variant(Integer(0)), "Object is nul", "", "Variant is not of object type"},
      {Variant(Integer(12345)), "Object instance expected", "Object instance expected",
       "Variant is not of object type"},
      {Variant(static_cast<long long>(1) << 62), "Object instance expected", "Object instance expected",
       "Variant is not of object type"},
      {Variant(String(u"x")), "Object instance expected", "Object instance expected",
       "Variant is not of object type"},
      {Variant(2.5), "Object instance expected", "Object instance expected", "Variant is not of object type"},
  };
  // The kind is streamed into each check because the rows have no names; a failure then shows
  // which value was read.
  for (const auto& c : cases) {
    EXPECT_EQ(ValueErrorOf([&] { VariantToObject(c.v); }), c.toObject) << c.v.VType();
    // The inner check matters only for rows expecting "": there the call must also return nil.
    // When the reader throws, the inner check is never reached.
    EXPECT_EQ(ValueErrorOf([&] { EXPECT_EQ(VariantToObjectOrNil(c.v), nullptr); }), c.orNil) << c.v.VType();
    EXPECT_EQ(ValueErrorOf([&] { EXPECT_FALSE(VariantHasObject(c.v)); }), c.has) << c.v.VType();
  }
}

TEST(ScriptValues, TypeCodesAndMessages) {
  const struct {
    const char16_t* name;
    Integer code;
  } cases[] = {
      {u"smallint", 2}, {u"word", 2}, {u"integer", 3}, {u"longint", 3}, {u"set", 3}, {u"single", 4},
      {u"double", 5}, {u"currency", 6}, {u"tdatetime", 7}, {u"pchar", 8}, {u"widestring", 8},
      {u"extended", 10}, {u"boolean", 11}, {u"variant", 12}, {u"", 13}, {u"byte", 17}, {u"char", 18},
      {u"cardinal", 19}, {u"int64", 20}, {u"pointer", 20}, {u"ansistring", 0x100},
      {u"rawbytestring", 0x100}, {u"string", 0x102}, {u"hstring", 0x102}, {u"array", 0x2000},
      {u"tbytes", 0x2011}, {u"tstringlist", 22}, {u"Integer", 22},
  };
  // Names are matched as lower-case words: "integer" gives 3, but "Integer" falls through to 22,
  // the code "tstringlist" gets too. An array code joins 0x2000 with its element's code, so tbytes
  // is 0x2000 + 0x11, where 0x11 is the 17 of byte.
  for (const auto& c : cases) EXPECT_EQ(TypeCodeOfName(c.name), c.code) << ToUTF8(c.name);
  EXPECT_EQ(ScriptMessage(smObjectInstanceExpected), u"Object instance expected");
  EXPECT_EQ(ScriptMessage(smSetOfValueExpected), u"\"Set of\" value expected");
  // The text comes back with its %s unfilled; formatting is left to the caller.
  EXPECT_EQ(ScriptMessage(smOperationExpected), u"Operation expected but %s found");
  EXPECT_EQ(ScriptMessage(smFalse), u"false");
}
