// The library's native routines of the System, Math and DateUtils groups: each
// declaration as scripts see it, bound to the run-time routine of its name
// unless the library has a rule of its own.
#include "script/scriptlibrary.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "rtl/dateutils.h"
#include "rtl/fileutils.h"
#include "rtl/mathutils.h"
#include "rtl/unicode.h"
#include "script/scriptmagic.h"
#include "script/scriptparser.h"
#include "script/scriptvalues.h"

namespace {

using TArgs = std::vector<TValue>;

void Fn(THtScriptGlobal* G, const char16_t* Declaration, TValue (*Routine)(TArgs& A)) {
  G->RegisterFunc(Declaration, [Routine](TObject*, const TClass*, TArgs& A) { return Routine(A); });
}

TValue Float(double v) { return TValue::From(v); }
TValue Int(Int64 v) { return TValue::From(v); }

// Empty and null read as the zero of the kind.
bool IsNothing(const Variant& v) { return v.IsEmpty() || v.IsNull(); }

// A floating value as a whole number; beyond the 64-bit range (or not a number)
// the run time's invalid-operation error.
Int64 WholeNumber(double v) {
  if (!(std::fabs(v) < 9.2e18)) throw EInvalidOp(u"Invalid floating point operation");
  return Int64(v);
}

// The routines that change the file system run only where the host allows a
// script's external routines: a document's script must not touch the user's files.
void RequireFileAccess(const char16_t* Routine) {
  THtScriptParser* p = NativeCallParser();
  if (!p || !p->AllowExternalRoutines) {
    if (p) p->RuntimeErrorFmt(u"%s is not allowed here", {Routine});
    throw EHtScriptException(Format(u"%s is not allowed here", {Routine}));
  }
}

}  // namespace

void RegisterSystem(THtScriptGlobal* G) {
  G->RegisterConst(u"nil", VariantFromObject(nullptr));
  G->RegisterConst(u"Null", NullVariant());
  G->RegisterConst(u"MaxInt", Variant(Integer(2147483647)));
  G->RegisterConst(u"MaxWord", Variant(uint16_t(65535)));
  G->RegisterConst(u"MaxCurrency", Variant(Currency::FromRaw(std::numeric_limits<Int64>::max())));
  G->RegisterConst(u"Pi", Variant(3.141592653589793));
  G->RegisterConst(u"sLineBreak", Variant::FromAnsi("\r\n"));

  Fn(G, u"Abs(X: double): double", [](TArgs& A) { return Float(std::fabs(A[0].AsDouble())); });
  Fn(G, u"ArcTan(X: Extended): Extended;", [](TArgs& A) { return Float(std::atan(A[0].AsDouble())); });
  Fn(G, u"Cos(X: Extended): Extended", [](TArgs& A) { return Float(std::cos(A[0].AsDouble())); });
  Fn(G, u"Exp(X: Extended): Extended", [](TArgs& A) { return Float(std::exp(A[0].AsDouble())); });
  Fn(G, u"Frac(X: Extended): Extended", [](TArgs& A) {
    const double x = A[0].AsDouble();
    return Float(x - std::trunc(x));
  });
  Fn(G, u"Ln(X: Extended): Extended", [](TArgs& A) { return Float(std::log(A[0].AsDouble())); });
  Fn(G, u"Sqrt(X: Extended): Extended;", [](TArgs& A) { return Float(std::sqrt(A[0].AsDouble())); });
  Fn(G, u"Sin(X: Extended): Extended", [](TArgs& A) { return Float(std::sin(A[0].AsDouble())); });
  Fn(G, u"char(c: integer): char", [](TArgs& A) {
    const Integer c = A[0].AsInteger();
    if (c < 0 || c > 0xFFFF) throw ERangeError(u"Character code %d out of range", {c});
    return TValue::From(String(1, Char(c)));
  });
  Fn(G, u"Copy(s: string; Index: integer; Count: integer = 2147483647): string",
     [](TArgs& A) { return TValue::From(Copy(A[0].AsString(), A[1].AsInteger(), A[2].AsInteger())); });
  Fn(G, u"Integer(v: variant): Integer", [](TArgs& A) {
    const Variant v = A[0].AsVariant();
    return TValue::From(IsNothing(v) ? 0 : v.AsInteger());
  });
  Fn(G, u"Odd(X: integer): boolean", [](TArgs& A) { return TValue::From((A[0].AsInteger() & 1) != 0); });
  Fn(G, u"Ord(c: char): integer", [](TArgs& A) {
    const Variant v = A[0].AsVariant();
    if (v.VType() == varUString || v.VType() == varOleStr)
      return Int(v.RawText().empty() ? 0 : Integer(v.RawText()[0]));
    return Int(v.AsInteger() & 0xFFFF);
  });
  Fn(G, u"Pi(): double", [](TArgs&) { return Float(3.141592653589793); });
  Fn(G, u"Pred(x: integer): integer", [](TArgs& A) { return TValue::From(Integer(uint32_t(A[0].AsInteger()) - 1)); });
  Fn(G, u"ParamCount()", [](TArgs&) { return TValue::From(ParamCount()); });
  Fn(G, u"ParamStr(Index: integer): string", [](TArgs& A) { return TValue::From(ParamStr(A[0].AsInteger())); });
  Fn(G, u"Pos(const Substr, Str: string): integer;",
     [](TArgs& A) { return TValue::From(Pos(A[0].AsString(), A[1].AsString())); });
  // The search starts at Offset; an Offset before the text or past its end finds nothing.
  Fn(G, u"PosEx(const Substr, Str: string; Offset: integer): integer;",
     [](TArgs& A) { return TValue::From(Pos(A[0].AsString(), A[1].AsString(), A[2].AsInteger())); });
  Fn(G, u"Randomize()", [](TArgs&) {
    Randomize();
    return TValue();
  });
  Fn(G, u"Random(ARange: integer): integer", [](TArgs& A) { return TValue::From(Random(A[0].AsInteger())); });
  Fn(G, u"MkDir(s: string)", [](TArgs& A) {
    RequireFileAccess(u"MkDir");
    MkDir(A[0].AsString());
    return TValue();
  });
  Fn(G, u"RmDir(s: string)", [](TArgs& A) {
    RequireFileAccess(u"RmDir");
    RmDir(A[0].AsString());
    return TValue();
  });
  Fn(G, u"Round(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::nearbyint(A[0].AsDouble()))); });
  Fn(G, u"Sqr(X: double): double;", [](TArgs& A) {
    const double x = A[0].AsDouble();
    return Float(x * x);
  });
  Fn(G, u"string(v: variant): string", [](TArgs& A) {
    const Variant v = A[0].AsVariant();
    return TValue::From(IsNothing(v) ? String() : v.AsString());
  });
  Fn(G, u"Succ(x: integer): integer", [](TArgs& A) { return TValue::From(Integer(uint32_t(A[0].AsInteger()) + 1)); });
  // The two low bytes change places; the upper half stays.
  Fn(G, u"Swap(x: integer): integer", [](TArgs& A) {
    const uint32_t x = uint32_t(A[0].AsInteger());
    return TValue::From(Integer((x & 0xFFFF0000u) | ((x & 0xFFu) << 8) | ((x >> 8) & 0xFFu)));
  });
  Fn(G, u"Sleep(x: integer)", [](TArgs& A) {
    // In short steps, so that a Halt ends the wait.
    THtScriptParser* p = NativeCallParser();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(A[0].AsInteger(), 0));
    while (!(p && p->fHalt) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          std::chrono::milliseconds(10), end - std::chrono::steady_clock::now()));
    return TValue();
  });
  Fn(G, u"Tangent(X: Extended): Extended", [](TArgs& A) { return Float(std::tan(A[0].AsDouble())); });
  Fn(G, u"Trunc(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::trunc(A[0].AsDouble()))); });
  Fn(G, u"UTF8Encode(s: string): ansistring",
     [](TArgs& A) { return TValue::FromVariant(Variant::FromAnsi(UTF8Encode(A[0].AsString()))); });
  // On this system the code page of 8-bit text is UTF-8 itself: the text comes back as it went.
  Fn(G, u"UTF8Decode(s: string): string", [](TArgs& A) { return TValue::From(A[0].AsString()); });
}

void RegisterMath(THtScriptGlobal* G) {
  Fn(G, u"Ceil(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::ceil(A[0].AsDouble()))); });
  Fn(G, u"Floor(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::floor(A[0].AsDouble()))); });
  Fn(G, u"Power(Base, Exponent: Extended): Extended;",
     [](TArgs& A) { return Float(std::pow(A[0].AsDouble(), A[1].AsDouble())); });
  Fn(G, u"Sign(AValue: double): integer;", [](TArgs& A) {
    const double x = A[0].AsDouble();
    return TValue::From(Integer(x > 0 ? 1 : x < 0 ? -1 : 0));
  });
  Fn(G, u"RoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
     [](TArgs& A) { return Float(RoundTo(A[0].AsDouble(), A[1].AsInteger())); });
  Fn(G, u"SimpleRoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
     [](TArgs& A) { return Float(SimpleRoundTo(A[0].AsDouble(), A[1].AsInteger())); });
}

void RegisterDateUtils(THtScriptGlobal* G) {
  Fn(G, u"YearOf(AValue: TDateTime): Word", [](TArgs& A) { return Int(YearOf(A[0].AsDouble())); });
  Fn(G, u"MonthOf(AValue: TDateTime): Word", [](TArgs& A) { return Int(MonthOf(A[0].AsDouble())); });
  Fn(G, u"WeekOf(AValue: TDateTime): Word", [](TArgs& A) { return Int(WeekOf(A[0].AsDouble())); });
  Fn(G, u"DayOf(AValue: TDateTime): Word", [](TArgs& A) { return Int(DayOf(A[0].AsDouble())); });
  Fn(G, u"HourOf(AValue: TDateTime): Word", [](TArgs& A) { return Int(HourOf(A[0].AsDouble())); });
  Fn(G, u"MinuteOf(AValue: TDateTime): Word", [](TArgs& A) { return Int(MinuteOf(A[0].AsDouble())); });
  Fn(G, u"SecondOf(AValue: TDateTime): Word", [](TArgs& A) { return Int(SecondOf(A[0].AsDouble())); });
  Fn(G, u"MillisecondOf(AValue: TDateTime): Word;", [](TArgs& A) { return Int(MillisecondOf(A[0].AsDouble())); });
  Fn(G, u"StartOfTheYear(const AValue: TDateTime): TDateTime",
     [](TArgs& A) { return Float(StartOfTheYear(A[0].AsDouble())); });
  Fn(G, u"EndOfTheYear(const AValue: TDateTime): TDateTime",
     [](TArgs& A) { return Float(EndOfTheYear(A[0].AsDouble())); });
  Fn(G, u"StartOfTheMonth(const AValue: TDateTime): TDateTime",
     [](TArgs& A) { return Float(StartOfTheMonth(A[0].AsDouble())); });
  Fn(G, u"EndOfTheMonth(const AValue: TDateTime): TDateTime",
     [](TArgs& A) { return Float(EndOfTheMonth(A[0].AsDouble())); });
  Fn(G, u"StartOfTheWeek(const AValue: TDateTime): TDateTime",
     [](TArgs& A) { return Float(StartOfTheWeek(A[0].AsDouble())); });
  Fn(G, u"EndOfTheWeek(const AValue: TDateTime): TDateTime",
     [](TArgs& A) { return Float(EndOfTheWeek(A[0].AsDouble())); });
  Fn(G, u"DaysInYear(AValue: TDateTime): Word", [](TArgs& A) { return Int(DaysInYear(A[0].AsDouble())); });
  Fn(G, u"DaysInAYear(AYear: Word): Word", [](TArgs& A) { return Int(DaysInAYear(Word(A[0].AsInteger()))); });
  Fn(G, u"DaysInMonth(AValue: TDateTime): Word", [](TArgs& A) { return Int(DaysInMonth(A[0].AsDouble())); });
  Fn(G, u"DaysInAMonth(AYear, AMonth: Word): Word", [](TArgs& A) {
    const Integer m = A[1].AsInteger();
    if (m < 1 || m > 12) throw EConvertError(u"Invalid month %d", {m});
    return Int(DaysInAMonth(Word(A[0].AsInteger()), Word(m)));
  });
  Fn(G, u"MonthsBetween(const ANow, AThen: TDateTime): Integer",
     [](TArgs& A) { return TValue::From(MonthsBetween(A[0].AsDouble(), A[1].AsDouble())); });
}
