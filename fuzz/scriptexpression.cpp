// Expressions as a report would give them: arbitrary text parsed with a private
// parser and evaluated over a fixed set of host variables supplied by the get
// handler. Every text either evaluates or raises an exception; nothing reaches
// below the evaluation's own stack entries.
#include <cstddef>
#include <cstdint>

#include "script/script_init.h"
#include "script/scriptexpression.h"

namespace {

void HostValue(TExVariable* v) {
  if (v->Name.size() != 1) return;
  switch (v->Name[0] | 0x20) {
    case 'i': v->FValue = Variant(Integer(2147483647)); break;
    case 'n': v->FValue = Variant(Integer(-2147483647 - 1)); break;
    case 'd': v->FValue = Variant(1e308); break;
    case 's': v->FValue = Variant(String(u"12,5")); break;
    case 't': v->FValue = Variant(String(u"x")); break;
    case 'b': v->FValue = Variant(true); break;
    case 'u': v->FValue = Variant(uint32_t(4294967295u)); break;
    case 'l': v->FValue = Variant(Int64(-9223372036854775807LL - 1)); break;
    case 'z': v->FValue = NullVariant(); break;
    case 'a': v->FValue = VarArrayOf({Variant(Integer(1)), Variant(String(u"a"))}); break;
    case 'p': v->FValue = VariantFromObject(v); break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  InitializeScript();
  String text;
  for (size_t i = 0; i < size; ++i) {
    // Mostly ASCII, so the fuzzer finds operators and names; high bytes widen.
    const uint8_t c = data[i];
    text += c < 0x80 ? Char(c) : Char(0x80 + (c & 0x7F) * 0x101);
  }
  try {
    TScriptExpression e;
    e.Parse(text);
    e.SetOnGetVar(HostValue);
    for (int round = 0; round < 2; ++round) {
      try {
        e.Calc();
      } catch (const Exception&) {
      }
      if (e.RunStackCount != 0) __builtin_trap();
    }
  } catch (const Exception&) {
  }
  return 0;
}
