// The host variables of the expression checks: one of each kind, by name, as a
// report's get handler supplies them. tools/golden/script_expressions.py gives
// the oracle program the same values.
#pragma once

#include "rtl/sysutils.h"
#include "rtl/variant.h"

inline bool ScriptHostValue(const String& name, Variant& v) {
  const String n = LowerCase(name);
  if (n == u"i") v = Variant(Integer(7));
  else if (n == u"n") v = Variant(Integer(-3));
  else if (n == u"big") v = Variant(Integer(2147483647));
  else if (n == u"d") v = Variant(2.5);
  else if (n == u"sg") v = Variant(0.5f);
  else if (n == u"s") v = Variant(String(u"12"));
  else if (n == u"t") v = Variant(String(u"abc"));
  else if (n == u"b") v = Variant(true);
  else if (n == u"dt") v = Variant::FromDate(45000.5);
  else if (n == u"u") v = Variant(uint32_t(4294967295u));
  else if (n == u"l") v = Variant(Int64(10000000000LL));
  else if (n == u"nul") v = NullVariant();
  else if (n == u"c") v = Variant(Currency::FromRaw(15000));
  else if (n == u"by") v = Variant(uint8_t(200));
  else if (n == u"w") v = Variant(uint16_t(60000));
  else if (n == u"sm") v = Variant(int16_t(-5));
  else if (n == u"si") v = Variant(int8_t(-7));
  else return false;
  return true;
}
