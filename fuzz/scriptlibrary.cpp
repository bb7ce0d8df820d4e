// The standard library's routines called with arguments of every kind: each input
// picks routines from the library's own function table and, per argument, a kind
// and a value from fixed tables of ordinary and extreme values (wrong argument
// counts included), and evaluates the calls in a parser whose variables serve the
// routines that change their arguments. Every call returns or raises; nothing
// crashes, hangs or allocates without bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/script_init.h"
#include "script/scriptparser.h"
#include "script/scripttables.h"

namespace {

// Routines left out: Sleep waits as long as it is told.
bool SkippedRoutine(const String& Name) { return Name == u"sleep" || Name == u"_createarray"; }

const std::vector<TScriptFunc*>& LibraryRoutines() {
  static const std::vector<TScriptFunc*> routines = [] {
    std::vector<TScriptFunc*> all, kept;
    GetScriptGlobal()->Procedures()->ListFunctions(all);
    for (TScriptFunc* f : all)
      if (!SkippedRoutine(f->FunName)) kept.push_back(f);
    // A fixed order, so that an input means the same calls from run to run.
    std::sort(kept.begin(), kept.end(), [](TScriptFunc* a, TScriptFunc* b) { return a->FunName < b->FunName; });
    return kept;
  }();
  return routines;
}

const char16_t* const kArguments[] = {
    // Numbers, ordinary and extreme.
    u"0", u"1", u"-1", u"2", u"7", u"13", u"255", u"65535", u"65536", u"1048576", u"2147483647",
    u"-2147483647 - 1", u"4294967295", u"9223372036854775807", u"-9223372036854775807 - 1", u"0.5", u"-2.5",
    u"1e300", u"-1e-300", u"1e20", u"(0/0)", u"(1/0)", u"44196.5732", u"-693594", u"2958466",
    // Texts: empty, formats, numbers and dates as text, paths, wide characters.
    u"''", u"'abc'", u"'a,b;;c'", u"'%s %d %5.2f %x %*d %-*.*f %1:s %u %g %n %m %p %e %%'", u"'%'", u"'%9999999999d'",
    u"'12'", u"' 1.5e3 '", u"'$FF'", u"'99999999999'", u"'TRUE'", u"'29-2-24'", u"'13:05:07'", u"'31.12.2020 23:59:59'",
    u"'yyyy-mm-dd hh:nn:ss.zzz ampm c ddddd tt \"q\"'", u"'#,##0.00;(0.00);zero'", u"'0.00E+00'", u"'dd.mm.yyyy'",
    u"'/tmp/../etc/x.txt'", u"'..'", u"'é€'", u"'aGk='", u"'!!!'", u"'<a href=\"x\">&amp;</a>'", u"'div > p'",
    u"'x := 1 +'", u"'1 + 2'",
    // Other kinds.
    u"true", u"false", u"Null", u"nil", u"MakeArray(1, 'a', 2.5)", u"MakeArray()", u"TObject.Create",
    u"console", u"Exception.Create('e')", u"THtXMLNode.Create('<a b=\"1\"><c/></a>')",
    // Variables of each kind, for the routines that change their arguments.
    u"vs", u"vi", u"vd", u"va", u"vo", u"vn",
};
constexpr size_t kArgumentCount = sizeof(kArguments) / sizeof(kArguments[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8 * 9) return 0;
  InitializeScript();
  const std::vector<TScriptFunc*>& routines = LibraryRoutines();
  THtScriptParser p(u"var vs: string; vi: integer; vd: double; va: variant; vo: TObject; vn: int64; "
                    u"begin vs := 'abc'; vi := 3; vd := 1.5; va := MakeArray(1, 2); vo := TObject.Create; vn := 5; end;");
  try {
    p.Run();
  } catch (const Exception&) {
    __builtin_trap();  // the set-up itself must run
  }
  // Records of nine bytes: the routine (two), the argument count, six arguments.
  constexpr size_t kRecord = 9;
  for (size_t at = 0; at + kRecord <= size && at < 8 * kRecord; at += kRecord) {
    const uint8_t* r = data + at;
    const TScriptFunc* f = routines[(size_t(r[0]) << 8 | r[1]) % routines.size()];
    // Mostly a count the routine takes; with the high bit one more or one fewer too.
    const bool wrong = r[2] & 0x80;
    const Integer most = std::min<Integer>(f->ParamCount < 0 ? 4 : f->ParamCount + (wrong ? 1 : 0), 6);
    const Integer least = std::max<Integer>(f->ParamCount < 0 ? 0 : f->MinParamCount - (wrong ? 1 : 0), 0);
    const Integer count = least + Integer((r[2] & 0x7F) % (most - least + 1));
    String text = f->FunName + u"(";
    for (Integer i = 0; i < count; ++i) {
      if (i) text += u", ";
      text += kArguments[r[3 + i] % kArgumentCount];
    }
    text += u")";
    try {
      p.Evaluate(text);
    } catch (const Exception&) {
    }
  }
  return 0;
}
