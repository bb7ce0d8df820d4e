// The script tokenizer over arbitrary UTF-16 text: strict (the first error ends
// the run) or with an accepting error handler (every error is taken and the
// text is read to its end).
#include <cstddef>
#include <cstdint>

#include "script/script_init.h"
#include "script/scripttokenizer.h"
#include "script/scriptunit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  InitializeScript();
  const bool tolerant = data[0] & 1;
  String text;
  for (size_t i = 1; i + 1 < size; i += 2) text += Char(data[i] | (data[i + 1] << 8));
  THtScriptUnit unit(u"Fuzz", text);
  TScriptTokenizer t(text);
  t.ScriptUnit = &unit;
  if (tolerant) t.SetOnError([](TScriptTokenizer*, const String&) { return true; });
  try {
    Integer last = 0;
    while (t.NextToken()) {
      // Tokens move forward and stay inside the text.
      if (t.Token.StartPos <= last || t.Token.EndPos < t.Token.StartPos ||
          t.Token.EndPos > Integer(text.size()))
        __builtin_trap();
      last = t.Token.EndPos;
    }
    if (tolerant && !t.Empty) __builtin_trap();
  } catch (const EHtScriptException&) {
    if (tolerant) __builtin_trap();
  }
  return 0;
}
