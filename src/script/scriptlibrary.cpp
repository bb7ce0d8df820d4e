// The library's groups of native routines: each declaration as scripts see it,
// bound to the run-time routine of its name unless the library has a rule of its own.
#include "script/scriptlibrary.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "core/colors.h"
#include "core/datemask.h"
#include "core/digests.h"
#include "core/htmlnode.h"
#include "core/inetclient.h"
#include "core/nodelist.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/markupescape.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
#include "core/xmlobjectwriter.h"
#include "rtl/datetime.h"
#include "rtl/dateutils.h"
#include "rtl/fileutils.h"
#include "rtl/floattext.h"
#include "rtl/mathutils.h"
#include "rtl/unicode.h"
#include "rtti/bitscollection.h"
#include "rtti/inifiles.h"
#include "rtti/iohelpers.h"
#include "rtti/objectcontainers.h"
#include "rtti/rttitypes.h"
#include "zip/zipfile.h"
#include "rtti/valuehelpers.h"
#include "script/scriptconsole.h"
#include "script/scriptenumerators.h"
#include "vcl/classes.h"
#include "script/scriptmagic.h"
#include "script/scriptparser.h"
#include "script/scriptvalues.h"

// Fills a THtScriptGlobal with the functions, constants, classes and type helpers that scripts can
// use, one Register function for each group. Plain functions mostly go through Fn, which ties a
// script declaration to a small routine: it reads its arguments from a TValue vector, calls the
// run time and wraps the answer in a TValue again. Classes are registered with a constructor
// declaration and a creating function, and some also get an enumerator class. Routines that open
// files or change the file system call RequireFileAccess first, which throws unless the parser
// making the call permits it; RegisterIOHelpers hands the same test to the file helper classes.
// The handles opened by scripts are the only changing data kept here, shared by all parsers under
// a lock.
VM_IMPLEMENT_CLASS(ECustomException)

namespace {

using TArgs = std::vector<TValue>;

// Takes a plain function pointer, so only lambdas without captures fit, and drops the object and
// class that RegisterFunc also passes. The routines index A without looking at its size, so the
// number and order of parameters in Declaration must agree with the indices used in the body.
// Change both together.
void Fn(THtScriptGlobal* G, const char16_t* Declaration, TValue (*Routine)(TArgs& A)) {
  G->RegisterFunc(Declaration, [Routine](TObject*, const TClass*, TArgs& A) { return Routine(A); });
}

TValue Float(double v) { return TValue::From(v); }
// Widens to 64 bits whatever the caller's type, so Word and Integer results of the run time reach
// the script as Int64 values.
TValue Int(Int64 v) { return TValue::From(v); }

// Empty and null read as the zero of the kind.
bool IsNothing(const Variant& v) { return v.IsEmpty() || v.IsNull(); }

// A floating value as a whole number; beyond the 64-bit range (or not a number)
// the run time's invalid-operation error.
Int64 WholeNumber(double v) {
  // The test is written as a negation because every comparison with a NaN is false, so a NaN lands
  // here too. The limit lies a little under 2^63 (about 9.223e18), so a value such as 9.21e18 is
  // refused although it would fit. Casting a double outside the range would be undefined
  // behaviour.
  if (!(std::fabs(v) < 9.2e18)) throw EInvalidOp(u"Invalid floating point operation");
  return Int64(v);
}

// The routines that read files, list folders or change the file system run only
// where the host allows a script's external routines: a document's script must
// neither touch the user's files nor read them (the HTTP client could send them out).
void RequireFileAccess(const char16_t* Routine) {
  // Permission belongs to the parser whose script is making the native call, not to the library,
  // so two parsers can differ. With no such parser at all the answer is also no.
  THtScriptParser* p = NativeCallParser();
  if (!p || !p->AllowExternalRoutines) {
    if (p) p->RuntimeErrorFmt(u"%s is not allowed here", {Routine});
    // Thrown even after the parser has been told of the error, so that control never returns to
    // the routine that asked and its file operation is not reached.
    throw EHtScriptException(Format(u"%s is not allowed here", {Routine}));
  }
}

// The file handles that scripts opened and have not closed.
std::mutex gScriptFilesLock;
// One set for the whole process. A handle enters when FileOpen succeeds and leaves in FileClose;
// touch it only while holding the lock above.
std::set<Integer> gScriptFiles;

// Exception classes made with their message.
TValue CreateExceptionWithMessage(TObject*, const TClass* C, TArgs& A) {
  // One creator serves every exception class: the class info passed in decides which object is
  // made, and a null one gives a plain Exception. The message is set after creation because
  // CreateObject takes no arguments.
  TObject* o = C ? C->CreateObject() : new Exception;
  if (auto* e = dynamic_cast<Exception*>(o)) e->SetMessage(A[0].AsString());
  return TValue::From(o);
}

// A date part as the run time's Word: a value beyond its range would wrap into a
// valid one, so it gets the run time's encoding error instead.
Word DatePart(const TValue& V) {
  // Read as 64 bits first, so that the range test sees the whole number. Cut to a Word, month
  // 65538 would become 2 and pass for February. Only the width is tested here: month 13 goes
  // through to EncodeDate.
  const Int64 v = V.AsInt64();
  if (v < 0 || v > 0xFFFF) throw EConvertError(u"Invalid argument to date encode");
  return Word(v);
}

Word TimePart(const TValue& V) {
  // Same rule as DatePart with the message for times: an hour of 65537 would otherwise turn into
  // 1.
  const Int64 v = V.AsInt64();
  if (v < 0 || v > 0xFFFF) throw EConvertError(u"Invalid argument to time encode");
  return Word(v);
}

// A date and time within the calendar (years 1 to 9999); outside it the run time's
// conversion error, rather than a text of zeros that reads as a date.
TDateTime CalendarDate(const TValue& V) {
  // Days are counted from 1899-12-30, so 2958465 is 9999-12-31 and 2958466 the first day past the
  // calendar. The upper limit stops half a millisecond before that day, because a later value
  // would round up into the year 10000. The negated test also turns away a NaN.
  const TDateTime t = V.AsDouble();
  // 0001-01-01 to the last millisecond of 9999-12-31 (values are rounded to milliseconds).
  if (!(t >= -693593.0 && t < 2958466.0 - 0.5 / MSecsPerDay))
    throw EConvertError(u"'%s' is not a valid date and time", {FloatToStr(t)});
  return t;
}

TValue Bytes(const TBytes& B) {
  // The upper bound is the size less one, so no bytes gives the bounds 0 to -1, an empty array.
  // Elements are stored as varByte, which keeps them numbers from 0 to 255.
  Variant r = VarArrayCreate({0, Integer(B.size()) - 1}, varByte);
  for (size_t i = 0; i < B.size(); ++i) r.PutElement({Integer(i)}, Variant::FromInt(B[i], varByte));
  return TValue::FromVariant(r);
}

// An integer value that needs 64 bits: an Int64 (a 64-bit variable, a literal
// beyond the Integer range) or a value outside the Integer range.
bool IsWholeKind(const Variant& V) {
  // Looks at the kind of the variant and not at its value: a floating 5.0, a text '5' or a boolean
  // is not whole here. Abs relies on this to choose between integer and floating arithmetic.
  switch (V.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varUInt64:
      return true;
    default: return false;
  }
}
// The kind decides first: an Int64 holding 1 still counts as 64-bit, which is why IntToHex and
// Step treat it differently from an Integer 1. For other kinds the value decides, so a LongWord of
// 3000000000 needs 64 bits.
bool NeedsInt64(const Variant& V) {
  if (V.VType() == varInt64 || V.VType() == varUInt64) return true;
  const Int64 n = V.AsInt64();
  return n < std::numeric_limits<Integer>::min() || n > std::numeric_limits<Integer>::max();
}

// Pred and Succ: an Integer wraps as the run time's does, an Int64 keeps 64 bits.
TValue Step(const TValue& X, Integer By) {
  const Variant v = X.AsVariant();
  // Added as unsigned numbers, where wrapping is defined; signed overflow would be undefined
  // behaviour. Succ(2147483647) gives -2147483648, and Pred adds 0xFFFFFFFF, which is the same as
  // taking one away.
  if (!NeedsInt64(v)) return TValue::From(Integer(uint32_t(v.AsInteger()) + uint32_t(By)));
  Int64 r;
  // A 64-bit value has no wider type to grow into, so passing either end of its range raises an
  // error instead of wrapping.
  if (__builtin_add_overflow(v.AsInt64(), Int64(By), &r)) throw EIntOverflow(u"Integer overflow");
  return TValue::From(r);
}

TValue Text(const String& S) { return TValue::From(S); }
TValue Bool(bool B) { return TValue::From(B); }

}  // namespace

void RegisterBasics(THtScriptGlobal* G) {
  // Array literals in square brackets compile to calls of "_createarray".
  G->RegisterMagicFunc(u"_createarray", MakeArrayFunc, -1, String())->ResultType = varArray;
  // Shared by the TDateTime and double casts, since a date is held as a floating number of days.
  // An empty or null value gives 0 before any conversion is tried.
  const auto toFloat = [](TArgs& A) {
    const Variant v = A[0].AsVariant();
    return Float(IsNothing(v) ? 0 : v.AsDouble());
  };
  Fn(G, u"TDateTime(v: variant): TDateTime", toFloat);
  Fn(G, u"double(v: variant): double", toFloat);
  // Kept in the global object because free is registered on this class just below; it has to exist
  // first.
  G->fTObject = G->RegisterClass(u"Create()", CreateThroughClass, &TObject::ClassInfo());
  // A destructor's call has already taken the object from the script's own ones
  // (and refused objects the script does not own).
  G->fFreeMethod = G->fTObject->RegisterMethod(u"free()", [](TObject* Self, const TClass*, TArgs&) {
    // Does no ownership test of its own and relies on the one made before the call. Deleting a
    // null pointer does nothing in C++.
    delete Self;
    return TValue();
  });
  // The flag is what makes a call of free count as a destructor's call. The body above depends on
  // that treatment, so the two belong together.
  G->fFreeMethod->IsDestructor = true;
  RegisterConsoleClass(G);
  G->RegisterClass(u"Create(Message: string)", CreateExceptionWithMessage, &ECustomException::ClassInfo());
}

void RegisterTypeHelpers(THtScriptGlobal* G) {
  // The four fields are filled before the RegisterHelperClass calls below, which read them. Each
  // helper is then tied to the script's name for the type it extends, so a new helper needs both
  // steps.
  G->StringHelper = TRttiContext().GetType(&TStringHelper::ClassInfo());
  G->SingleHelper = TRttiContext().GetType(&TSingleHelper::ClassInfo());
  G->DoubleHelper = TRttiContext().GetType(&TDoubleHelper::ClassInfo());
  G->IntegerHelper = TRttiContext().GetType(&TIntegerHelper::ClassInfo());
  G->RegisterHelperClass(u"string", G->StringHelper);
  G->RegisterHelperClass(u"single", G->SingleHelper);
  G->RegisterHelperClass(u"double", G->DoubleHelper);
  G->RegisterHelperClass(u"integer", G->IntegerHelper);
}

void RegisterSystem(THtScriptGlobal* G) {
  G->RegisterConst(u"nil", VariantFromObject(nullptr));
  G->RegisterConst(u"Null", NullVariant());
  G->RegisterConst(u"MaxInt", Variant(Integer(2147483647)));
  G->RegisterConst(u"MaxWord", Variant(uint16_t(65535)));
  // Currency is a 64-bit integer counting ten-thousandths, so the largest raw value stands for
  // 922337203685477.5807. Building it from the raw integer avoids a double, which cannot hold that
  // many digits.
  G->RegisterConst(u"MaxCurrency", Variant(Currency::FromRaw(std::numeric_limits<Int64>::max())));
  G->RegisterConst(u"Pi", Variant(3.141592653589793));
  G->RegisterConst(u"sLineBreak", Variant::FromAnsi("\r\n"));

  // A whole number stays whole (an Int64 keeps its 64 bits), anything else is
  // a floating value.
  Fn(G, u"Abs(X: variant): variant", [](TArgs& A) {
    const Variant v = A[0].AsVariant();
    // Text, booleans and floating kinds all take this way and come back as floating values, so a
    // text '-5' gives a floating 5.
    if (!IsWholeKind(v)) return Float(std::fabs(v.AsDouble()));
    const Int64 n = v.AsInt64();
    // The lowest Int64 has no positive counterpart: 9223372036854775808 is one more than the type
    // can hold, so negating it below would overflow.
    if (n == std::numeric_limits<Int64>::min()) throw EIntOverflow(u"Integer overflow");
    return Int(n < 0 ? -n : n);
  });
  Fn(G, u"ArcTan(X: Extended): Extended;", [](TArgs& A) { return Float(std::atan(A[0].AsDouble())); });
  Fn(G, u"Cos(X: Extended): Extended", [](TArgs& A) { return Float(std::cos(A[0].AsDouble())); });
  Fn(G, u"Exp(X: Extended): Extended", [](TArgs& A) { return Float(std::exp(A[0].AsDouble())); });
  Fn(G, u"Frac(X: Extended): Extended", [](TArgs& A) {
    // Truncation goes towards zero, so the fraction keeps the sign of its argument: Frac(-2.75) is
    // -2.75 + 2, which is -0.75.
    const double x = A[0].AsDouble();
    return Float(x - std::trunc(x));
  });
  Fn(G, u"Ln(X: Extended): Extended", [](TArgs& A) { return Float(std::log(A[0].AsDouble())); });
  Fn(G, u"Sqrt(X: Extended): Extended;", [](TArgs& A) { return Float(std::sqrt(A[0].AsDouble())); });
  Fn(G, u"Sin(X: Extended): Extended", [](TArgs& A) { return Float(std::sin(A[0].AsDouble())); });
  Fn(G, u"char(c: integer): char", [](TArgs& A) {
    // A script character is one UTF-16 unit. Without the range test the cast would drop the high
    // bits, and 65601 would quietly become 65, the letter A.
    const Integer c = A[0].AsInteger();
    if (c < 0 || c > 0xFFFF) throw ERangeError(u"Character code %d out of range", {c});
    return TValue::From(String(1, Char(c)));
  });
  // The default count is the largest Integer and so means up to the end of the text. Positions
  // count from 1: Copy('script', 3) gives 'ript'.
  Fn(G, u"Copy(s: string; Index: integer; Count: integer = 2147483647): string",
     [](TArgs& A) { return TValue::From(Copy(A[0].AsString(), A[1].AsInteger(), A[2].AsInteger())); });
  Fn(G, u"Integer(v: variant): Integer", [](TArgs& A) {
    const Variant v = A[0].AsVariant();
    return TValue::From(IsNothing(v) ? 0 : v.AsInteger());
  });
  // Testing the lowest bit works for negative numbers as well, whereas the remainder of -3 divided
  // by 2 is -1 in C++ and would fail a comparison with 1.
  Fn(G, u"Odd(X: integer): boolean", [](TArgs& A) { return TValue::From((A[0].AsInteger() & 1) != 0); });
  Fn(G, u"Ord(c: char): integer", [](TArgs& A) {
    // A character arrives as text, and its first UTF-16 unit is the answer: 'A' gives 65 and an
    // empty text 0. A value of another kind is read as a number and cut to 16 bits, so the result
    // stays within the range of a character code.
    const Variant v = A[0].AsVariant();
    if (v.VType() == varUString || v.VType() == varOleStr)
      return Int(v.RawText().empty() ? 0 : Integer(v.RawText()[0]));
    return Int(v.AsInteger() & 0xFFFF);
  });
  Fn(G, u"Pi(): double", [](TArgs&) { return Float(3.141592653589793); });
  Fn(G, u"Pred(x: variant): integer", [](TArgs& A) { return Step(A[0], -1); });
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
    // The test stands before the call in every gated routine, and the name passed to it appears in
    // the error text. Keep this order in new routines, as the test stops them by throwing.
    RequireFileAccess(u"MkDir");
    MkDir(A[0].AsString());
    return TValue();
  });
  Fn(G, u"RmDir(s: string)", [](TArgs& A) {
    RequireFileAccess(u"RmDir");
    RmDir(A[0].AsString());
    return TValue();
  });
  // nearbyint follows the current rounding mode, by default halves to the even neighbour:
  // Round(2.5) is 2 and Round(3.5) is 4. The range is tested on the rounded value, after which the
  // cast in WholeNumber loses nothing.
  Fn(G, u"Round(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::nearbyint(A[0].AsDouble()))); });
  Fn(G, u"Sqr(X: double): double;", [](TArgs& A) {
    const double x = A[0].AsDouble();
    return Float(x * x);
  });
  Fn(G, u"string(v: variant): string", [](TArgs& A) {
    const Variant v = A[0].AsVariant();
    return TValue::From(IsNothing(v) ? String() : v.AsString());
  });
  Fn(G, u"Succ(x: variant): integer", [](TArgs& A) { return Step(A[0], 1); });
  // The two low bytes change places; the upper half stays.
  Fn(G, u"Swap(x: integer): integer", [](TArgs& A) {
    // Worked on as unsigned so that the right shift brings in no sign bits. For example 0x12345678
    // keeps 0x1234 on top, and its low bytes 0x56 and 0x78 change places to give 0x12347856.
    const uint32_t x = uint32_t(A[0].AsInteger());
    return TValue::From(Integer((x & 0xFFFF0000u) | ((x & 0xFFu) << 8) | ((x >> 8) & 0xFFu)));
  });
  Fn(G, u"Sleep(x: integer)", [](TArgs& A) {
    // In short steps, so that a Halt ends the wait.
    THtScriptParser* p = NativeCallParser();
    // A negative time counts as 0, so the loop is not entered. The steady clock is used because a
    // change of the system time must not lengthen or shorten the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(A[0].AsInteger(), 0));
    // The halt test is made before each step, so a stopped script waits about 10 ms more at most.
    // The last step is only what remains: 25 ms become 10, 10 and about 5. If the end passes
    // between the test and the step, the remainder is negative and sleep_for returns at once. With
    // no calling parser only the clock ends the loop.
    while (!(p && p->Halted()) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          std::chrono::milliseconds(10), end - std::chrono::steady_clock::now()));
    return TValue();
  });
  Fn(G, u"Tangent(X: Extended): Extended", [](TArgs& A) { return Float(std::tan(A[0].AsDouble())); });
  Fn(G, u"Trunc(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::trunc(A[0].AsDouble()))); });
  // Held as a variant, so that the 8-bit text reaches the script as bytes.
  Fn(G, u"UTF8Encode(s: string): ansistring", [](TArgs& A) {
    return TValue::FromVariantAs(TypeOf<Variant>(), Variant::FromAnsi(UTF8Encode(A[0].AsString())));
  });
  // On this system the code page of 8-bit text is UTF-8 itself: the text comes back as it went.
  Fn(G, u"UTF8Decode(s: string): string", [](TArgs& A) { return TValue::From(A[0].AsString()); });
}

void RegisterMath(THtScriptGlobal* G) {
  // Rounds up, towards plus infinity: Ceil(-2.5) is -2, where Floor below gives -3. Both then go
  // through WholeNumber, so a result beyond 64 bits raises an error.
  Fn(G, u"Ceil(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::ceil(A[0].AsDouble()))); });
  Fn(G, u"Floor(X: double): integer", [](TArgs& A) { return Int(WholeNumber(std::floor(A[0].AsDouble()))); });
  Fn(G, u"Power(Base, Exponent: Extended): Extended;",
     [](TArgs& A) { return Float(std::pow(A[0].AsDouble(), A[1].AsDouble())); });
  Fn(G, u"Sign(AValue: double): integer;", [](TArgs& A) {
    // Both comparisons fail for a NaN, which therefore gives 0 just as zero does.
    const double x = A[0].AsDouble();
    return TValue::From(Integer(x > 0 ? 1 : x < 0 ? -1 : 0));
  });
  // ADigit is a power of ten: -2, the default, rounds 1234.567 to 1234.57, and 2 rounds it to
  // 1200.
  Fn(G, u"RoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
     [](TArgs& A) { return Float(RoundTo(A[0].AsDouble(), A[1].AsInteger())); });
  Fn(G, u"SimpleRoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
     [](TArgs& A) { return Float(SimpleRoundTo(A[0].AsDouble(), A[1].AsInteger())); });
}

// Dates come in and go out as doubles, the whole part being days and the fraction the time of day.
// The numbers are handed to the run time as they are; the calendar limits of CalendarDate apply
// where DateToStr and FormatDateTime make text.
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
    // The month is tested as a full Integer before it is narrowed to a Word; narrowed first, 65537
    // would turn into 1 and count as January.
    const Integer m = A[1].AsInteger();
    if (m < 1 || m > 12) throw EConvertError(u"Invalid month %d", {m});
    return Int(DaysInAMonth(Word(A[0].AsInteger()), Word(m)));
  });
  Fn(G, u"MonthsBetween(const ANow, AThen: TDateTime): Integer",
     [](TArgs& A) { return TValue::From(MonthsBetween(A[0].AsDouble(), A[1].AsDouble())); });
}

void RegisterSysUtils(THtScriptGlobal* G) {
  // The return type is spelled out because the body only throws: deduced, it would be void, and
  // the lambda would not fit the pointer type that Fn takes.
  Fn(G, u"Abort()", [](TArgs&) -> TValue { throw EAbort(u"Operation aborted"); });
  Fn(G, u"AnsiLowerCase(s: string): string", [](TArgs& A) { return Text(AnsiLowerCase(A[0].AsString())); });
  Fn(G, u"AnsiSameStr(s1, s2: string): boolean", [](TArgs& A) { return Bool(A[0].AsString() == A[1].AsString()); });
  // Letter case is removed by lowering both sides with the same routine before an exact
  // comparison, unlike AnsiSameStr, which compares the texts as they stand.
  Fn(G, u"AnsiSameText(s1, s2: string): boolean",
     [](TArgs& A) { return Bool(AnsiLowerCase(A[0].AsString()) == AnsiLowerCase(A[1].AsString())); });
  Fn(G, u"AnsiUpperCase(s: string): string", [](TArgs& A) { return Text(AnsiUpperCase(A[0].AsString())); });
  // Declared without the quote character: quoted as QuotedStr does.
  Fn(G, u"AnsiQuotedStr(s: string): string", [](TArgs& A) { return Text(QuotedStr(A[0].AsString())); });
  Fn(G, u"ChangeFileExt(FileName, Extension: string): string",
     [](TArgs& A) { return Text(ChangeFileExt(A[0].AsString(), A[1].AsString())); });
  Fn(G, u"CompareText(s1, s2: string): integer",
     [](TArgs& A) { return TValue::From(Integer(CompareText(A[0].AsString(), A[1].AsString()))); });
  Fn(G, u"CurrentYear: integer", [](TArgs&) { return Int(CurrentYear()); });
  Fn(G, u"DirectoryExists(Path: string): boolean", [](TArgs& A) { return Bool(DirectoryExists(A[0].AsString())); });
  Fn(G, u"Date(): TDateTime", [](TArgs&) { return Float(Date()); });
  Fn(G, u"DateToStr(DateTime: TDateTime): string", [](TArgs& A) { return Text(DateToStr(CalendarDate(A[0]))); });
  Fn(G, u"DayOfWeek(Date: TDateTime): integer", [](TArgs& A) { return Int(DayOfWeek(A[0].AsDouble())); });
  Fn(G, u"DeleteFile(FileName: string): boolean", [](TArgs& A) {
    RequireFileAccess(u"DeleteFile");
    return Bool(DeleteFile(A[0].AsString()));
  });
  Fn(G, u"DiskFree(Drive: Byte): Int64", [](TArgs& A) { return Int(DiskFree(Byte(A[0].AsInteger()))); });
  Fn(G, u"EncodeDate(Year, Month, Day: integer): TDateTime",
     [](TArgs& A) { return Float(EncodeDate(DatePart(A[0]), DatePart(A[1]), DatePart(A[2]))); });
  // The fourth part is milliseconds.
  Fn(G, u"EncodeTime(Hour, Min, Sec, s100: integer): TDateTime", [](TArgs& A) {
    return Float(EncodeTime(TimePart(A[0]), TimePart(A[1]), TimePart(A[2]), TimePart(A[3])));
  });
  Fn(G, u"ExtractFilePath(FileName: string): string", [](TArgs& A) { return Text(ExtractFilePath(A[0].AsString())); });
  Fn(G, u"ExtractFileName(FileName: string): string", [](TArgs& A) { return Text(ExtractFileName(A[0].AsString())); });
  Fn(G, u"ExtractFileExt(FileName: string): string", [](TArgs& A) { return Text(ExtractFileExt(A[0].AsString())); });
  Fn(G, u"FileExists(FileName: string): boolean", [](TArgs& A) { return Bool(FileExists(A[0].AsString())); });
  Fn(G, u"FileOpen(FileName: string; Mode: integer): integer", [](TArgs& A) {
    RequireFileAccess(u"FileOpen");
    const Integer h = FileOpen(A[0].AsString(), A[1].AsInteger());
    // A negative result means that the file could not be opened. It goes back to the script as the
    // sign of failure and is not recorded, so FileClose will ignore it later.
    if (h >= 0) {
      std::lock_guard<std::mutex> lock(gScriptFilesLock);
      gScriptFiles.insert(h);
    }
    return Int(h);
  });
  // Only handles that FileOpen gave scripts: any other number may be one of the
  // process's own files (or its standard output).
  Fn(G, u"FileClose(Handle: integer)", [](TArgs& A) {
    const Integer h = A[0].AsInteger();
    {
      std::lock_guard<std::mutex> lock(gScriptFilesLock);
      // Lookup and removal are one step under the lock, so when two scripts close the same handle
      // only one of them gets past this line. An unknown or already closed handle is ignored
      // without an error.
      if (!gScriptFiles.erase(h)) return TValue();
    }
    // Closed only after the handle has left the set. The system may give the number out again as
    // soon as it is free, and removing it afterwards could erase the entry of a file that another
    // thread has just opened.
    FileClose(h);
    return TValue();
  });
  Fn(G, u"ForceDirectories(Dir: string)", [](TArgs& A) {
    RequireFileAccess(u"ForceDirectories");
    ForceDirectories(A[0].AsString());
    return TValue();
  });
  Fn(G, u"FormatDateTime(Format: string; Value: TDateTime): string",
     [](TArgs& A) { return Text(FormatDateTime(A[0].AsString(), CalendarDate(A[1]))); });
  Fn(G, u"FormatFloat(Format: string; Value: extended): string",
     [](TArgs& A) { return Text(FormatFloat(A[0].AsString(), A[1].AsDouble())); });
  Fn(G, u"FloatToStr(Value: extended): string", [](TArgs& A) { return Text(FloatToStr(A[0].AsDouble())); });
  Fn(G, u"FloatToStrF(Value: Extended; Format: integer; Precision, Digits: Integer): string", [](TArgs& A) {
    const Integer f = A[1].AsInteger();
    // Tested before the cast below, so that FloatToStrF only receives one of the five declared
    // formats. Scripts pass the constants registered next.
    if (f < ffGeneral || f > ffCurrency) throw EConvertError(u"Invalid float format %d", {f});
    return Text(FloatToStrF(A[0].AsDouble(), TFloatFormat(f), A[2].AsInteger(), A[3].AsInteger()));
  });
  static const char16_t* const kFloatFormats[] = {u"ffGeneral", u"ffExponent", u"ffFixed", u"ffNumber",
                                                 u"ffCurrency"};
  // The place in the list is the value scripts get, so ffFixed is 2, and FloatToStrF casts that
  // number back to TFloatFormat. The names must therefore stay in the order of that enumeration.
  for (uint8_t i = 0; i < std::size(kFloatFormats); ++i) G->RegisterConst(kFloatFormats[i], Variant(Integer(i)));
  Fn(G, u"IncMonth(Date: TDateTime; NumberOfMonths: Integer): TDateTime",
     [](TArgs& A) { return Float(IncMonth(A[0].AsDouble(), A[1].AsInteger())); });
  Fn(G, u"IntToStr(n: int64): string", [](TArgs& A) { return Text(IntToStr(A[0].AsInt64())); });
  Fn(G, u"IntToStr64(n: int64): string", [](TArgs& A) { return Text(IntToStr(A[0].AsInt64())); });
  // An Int64 value (a 64-bit variable, a literal beyond the Integer range) shows
  // 64 bits; any other, the bits of an Integer (IntToHex(-1, 4) is FFFFFFFF).
  Fn(G, u"IntToHex(Value: variant; Digits: Integer): string;", [](TArgs& A) {
    // Digits is the least width, filled up with zeros: IntToHex(255, 4) gives 00FF. The upper
    // limit keeps a script from asking for a text of enormous size through this number alone.
    const Integer digits = A[1].AsInteger();
    if (digits > MaxScriptLength) throw ERangeError(u"IntToHex: %d digits out of range", {digits});
    const Variant v = A[0].AsVariant();
    return Text(NeedsInt64(v) ? IntToHex(v.AsInt64(), digits) : IntToHex(v.AsInteger(), digits));
  });
  Fn(G, u"LowerCase(s: string): string", [](TArgs& A) { return Text(LowerCase(A[0].AsString())); });
  Fn(G, u"Now(): TDateTime", [](TArgs&) { return Float(Now()); });
  Fn(G, u"QuotedStr(s: string): string", [](TArgs& A) { return Text(QuotedStr(A[0].AsString())); });
  Fn(G, u"RenameFile(OldName, NewName: string): Boolean", [](TArgs& A) {
    RequireFileAccess(u"RenameFile");
    return Bool(RenameFile(A[0].AsString(), A[1].AsString()));
  });
  // Every occurrence, letter case significant.
  const auto replace = [](TArgs& A) { return Text(ReplaceAll(A[0].AsString(), A[1].AsString(), A[2].AsString())); };
  // The two names share one routine, and StringReplace takes no flags here: replacing 'a' by 'b'
  // in 'aAa' gives 'bAb' under either name.
  Fn(G, u"ReplaceStr(S, OldPattern, NewPattern: string): string", replace);
  Fn(G, u"StringReplace(S, OldPattern, NewPattern: string): string", replace);
  Fn(G, u"StrToInt(s: string): integer", [](TArgs& A) { return Int(StrToInt(A[0].AsString())); });
  Fn(G, u"StrToIntDef(S: string; Default: Integer): Integer",
     [](TArgs& A) { return Int(StrToIntDef(A[0].AsString(), A[1].AsInteger())); });
  Fn(G, u"StrToFloat(S: string): Extended;", [](TArgs& A) { return Float(StrToFloat(A[0].AsString())); });
  Fn(G, u"StrToFloatDef(S: string; Default: Extended): Extended;",
     [](TArgs& A) { return Float(StrToFloatDef(A[0].AsString(), A[1].AsDouble())); });
  Fn(G, u"StrToBool(s: string): boolean", [](TArgs& A) { return Bool(TextToBoolean(A[0].AsString())); });
  Fn(G, u"StrToTime(s: string): TDateTime", [](TArgs& A) { return Float(StrToTime(A[0].AsString())); });
  Fn(G, u"StrToDate(s: string): TDateTime", [](TArgs& A) { return Float(StrToDate(A[0].AsString())); });
  Fn(G, u"StrToDateTime(s: string): TDateTime", [](TArgs& A) { return Float(StrToDateTime(A[0].AsString())); });
  Fn(G, u"Trim(s: string): string", [](TArgs& A) { return Text(Trim(A[0].AsString())); });
  Fn(G, u"TrimLeft(s: string): string", [](TArgs& A) { return Text(TrimLeft(A[0].AsString())); });
  Fn(G, u"TrimRight(s: string): string", [](TArgs& A) { return Text(TrimRight(A[0].AsString())); });
  Fn(G, u"TimetoStr(t: TDateTime): string", [](TArgs& A) { return Text(TimeToStr(A[0].AsDouble())); });
  Fn(G, u"SetCurrentDir(Dir: string): Boolean", [](TArgs& A) {
    // The current folder belongs to the whole process, so a change made by one script would shift
    // relative paths for the host and every other script. Hence the same permission as for
    // changing files.
    RequireFileAccess(u"SetCurrentDir");
    return Bool(SetCurrentDir(A[0].AsString()));
  });
  Fn(G, u"SameStr(s1, s2: string): boolean", [](TArgs& A) { return Bool(A[0].AsString() == A[1].AsString()); });
  Fn(G, u"SameText(s1, s2: string): boolean", [](TArgs& A) { return Bool(SameText(A[0].AsString(), A[1].AsString())); });
  Fn(G, u"UpperCase(s: string): string", [](TArgs& A) { return Text(UpperCase(A[0].AsString())); });
  // Registered ahead of the list below, because the classes there descend from Exception and need
  // its script class to be present.
  G->RegisterClass(u"Create(Message: string)", CreateExceptionWithMessage, &Exception::ClassInfo());
  // The run time's exception classes, so that scripts raise the errors their
  // handlers name; each after its base, whose script class it inherits.
  for (const TClass* c : {
           &EAbort::ClassInfo(), &EConvertError::ClassInfo(), &EListError::ClassInfo(),
           &EStringListError::ClassInfo(), &EStreamError::ClassInfo(), &EFileStreamError::ClassInfo(),
           &EFOpenError::ClassInfo(), &EFCreateError::ClassInfo(), &EFilerError::ClassInfo(),
           &EReadError::ClassInfo(), &EWriteError::ClassInfo(), &EIntError::ClassInfo(), &ERangeError::ClassInfo(),
           &EIntOverflow::ClassInfo(), &EDivByZero::ClassInfo(), &EMathError::ClassInfo(),
           &EZeroDivide::ClassInfo(), &EOverflow::ClassInfo(), &EInvalidOp::ClassInfo(),
           &EArgumentException::ClassInfo(), &EArgumentOutOfRangeException::ClassInfo(),
           &EInvalidOperation::ClassInfo(), &EInvalidCast::ClassInfo(), &ENotSupportedException::ClassInfo(),
           &EEncodingError::ClassInfo(), &EInOutError::ClassInfo(), &EVariantError::ClassInfo(),
           &EVariantInvalidOpError::ClassInfo(), &EVariantTypeCastError::ClassInfo(),
           &EVariantOverflowError::ClassInfo(), &EVariantBadIndexError::ClassInfo(),
           &EVariantInvalidArgError::ClassInfo()})
    G->RegisterClass(u"Create(Message: string)", CreateExceptionWithMessage, c);
  // Split at every delimiter character; empty parts stay, an empty text gives none.
  Fn(G, u"SplitString(const S, Delimiters: string): array of string", [](TArgs& A) {
    const String s = A[0].AsString(), d = A[1].AsString();
    std::vector<String> parts;
    if (!s.empty()) {
      size_t from = 0;
      // Runs one place past the last character so that the end of the text closes the final part;
      // the end is tested first, so no character is looked up there. With ',' the text 'a,,b' is
      // cut at 1, 2 and 4 into 'a', '' and 'b', while 'a,' gives 'a' and ''. If Delimiters is
      // empty nothing matches, and the whole text is one part.
      for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || d.find(s[i]) != String::npos) {
          parts.push_back(s.substr(from, i - from));
          from = i + 1;
        }
    }
    // With no parts the bounds are 0 to -1, an empty array, so a script can loop over the result
    // without a special case.
    Variant r = VarArrayCreate({0, Integer(parts.size()) - 1}, varVariant);
    for (size_t i = 0; i < parts.size(); ++i) r.PutElement({Integer(i)}, Variant(parts[i]));
    return TValue::FromVariant(r);
  });
}

void RegisterLibraryUtils(THtScriptGlobal* G) {
  // Each test is registered under two names, with and without the Ansi prefix, and both behave the
  // same.
  const auto starts = [](TArgs& A) { return Bool(StrStartsWith(A[0].AsString(), A[1].AsString())); };
  const auto ends = [](TArgs& A) { return Bool(StrEndsWith(A[0].AsString(), A[1].AsString())); };
  Fn(G, u"AnsiStartsWith(s, start: string): boolean", starts);
  Fn(G, u"StartsWith(s, start: string): boolean", starts);
  Fn(G, u"AnsiEndsWith(s, start: string): boolean", ends);
  Fn(G, u"EndsWith(s, start: string): boolean", ends);
  Fn(G, u"FindChar(c: char; s: string; Start: integer = 1): integer", [](TArgs& A) {
    // The declared character arrives as text, of which only the first unit is searched for. An
    // empty one gives 0 without a search, as there would be no first unit to read.
    const String c = A[0].AsString();
    return Int(c.empty() ? 0 : CharPosFrom(c[0], A[1].AsString(), A[2].AsInteger()));
  });
  Fn(G, u"BlankString(s: hstring): boolean", [](TArgs& A) { return Bool(IsBlank(A[0].AsString())); });
  Fn(G, u"HtEncodeUrl(s: hstring): hstring", [](TArgs& A) { return Text(URLEncode(A[0].AsString())); });
  // The escapers take the added length as a buffer size only, so any hint a
  // script gives is safe.
  Fn(G, u"HTMLEncode(s: hstring; NewLength : integer = -1): string",
     [](TArgs& A) { return Text(EncodeHTMLText(A[0].AsString(), A[1].AsInteger())); });
  Fn(G, u"HTMLEncodeAttr(s: hstring; NewLength : integer = -1): string",
     [](TArgs& A) { return Text(EncodeHTMLAttr(A[0].AsString(), A[1].AsInteger())); });
  // Read as Int64 because a cardinal above 2147483647, such as 4278190080, does not fit an
  // Integer; the cast then brings it back to 32 bits.
  Fn(G, u"HTMLColortoHex(Color: cardinal): string", [](TArgs& A) { return Text(ColorToHex(Cardinal(A[0].AsInt64()))); });
  Fn(G, u"HTMLColortoStr(Color: cardinal): string", [](TArgs& A) { return Text(ColorToHTML(Cardinal(A[0].AsInt64()))); });
  Fn(G, u"CalcStrCrc32(s: string): cardinal", [](TArgs& A) {
    const String s = A[0].AsString();
    return Int(StrCRC32(s.c_str()));
  });
  Fn(G, u"iStrToFloat(s: string): double", [](TArgs& A) { return Float(ParseFloat(A[0].AsString())); });
  Fn(G, u"StrToDateFmt(s: string; format : string ='dd.mm.yyyy hh:nn:ss'): TDateTime",
     [](TArgs& A) { return Float(StrToDateTimeMask(A[0].AsString(), A[1].AsString())); });
  Fn(G, u"MonthNameEn(Month: integer): string;", [](TArgs& A) {
    static const char16_t* const kNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                             u"July",    u"August",   u"September", u"October", u"November", u"December"};
    // A number outside 1 to 12 gives an empty text and no error; the test also guards the array
    // index, which is one less than the month.
    const Integer m = A[0].AsInteger();
    return Text(m >= 1 && m <= 12 ? String(kNames[m - 1]) : String());
  });
  // 1 is Monday.
  Fn(G, u"DayNameEn(Month: integer): string;", [](TArgs& A) {
    static const char16_t* const kNames[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
    // The parameter is called Month in the declaration but holds a day of the week: 1 gives Mon, 7
    // gives Sun, and anything else an empty text.
    const Integer d = A[0].AsInteger();
    return Text(d >= 1 && d <= 7 ? String(kNames[d - 1]) : String());
  });
  Fn(G, u"StringtoBytes(const s: string): TBytes", [](TArgs& A) { return Bytes(StrToBytes(A[0].AsString())); });
  Fn(G, u"Base64DecodetoBytes(const s: string): TBytes", [](TArgs& A) { return Bytes(Base64ToBytes(A[0].AsString())); });
  // A node the call makes belongs to the script.
  G->RegisterFunc(
      u"ObjecttoXML(O: TObject; ClassProp: boolean = false; Node: THtXMLNode = nil; UpperCaseName: boolean = true): "
      u"THtXMLNode",
      [](TObject*, const TClass*, TArgs& A) {
        auto* node = dynamic_cast<THtXMLNode*>(A[2].AsObject());
        // The cast gives null both for nil and for an object of another class. Only the second is
        // an error, so the original argument is looked at again; nil is the default and is passed
        // on as no node.
        if (A[2].AsObject() && !node) throw EInvalidCast(u"Invalid class typecast");
        return TValue::From(ObjecttoXML(A[0].AsObject(), A[1].AsBoolean(), node, A[3].AsBoolean()));
      },
      true, nullptr, nullptr, false, true);
  // RegisterClass returns the new script class, so its enumerator class can be attached in the
  // same statement. Nodes and node lists each have their own enumerator.
  G->RegisterClass(u"Create()", CreateThroughClass, &THtNode::ClassInfo())->EnumeratorClass =
      &TNodesEnumerator::ClassInfo();
  G->RegisterClass(u"Create()", CreateThroughClass, &THtNodeList::ClassInfo())->EnumeratorClass =
      &TNodeListEnumerator::ClassInfo();
  G->RegisterClass(u"Create()", CreateThroughClass, &THtInetClient::ClassInfo());
  // CreateThroughClass serves the constructors without parameters; a constructor with a parameter
  // needs a creator of its own. The cast to TObject* makes the value hold a base class pointer,
  // the same form for every class.
  G->RegisterClass(u"Create(XML: hstring)", [](TObject*, const TClass*, TArgs& A) {
    return TValue::From(static_cast<TObject*>(new THtXMLNode(A[0].AsString())));
  }, &THtXMLNode::ClassInfo());
  G->RegisterClass(u"Create()", CreateThroughClass, &THtmlNode::ClassInfo());
  G->RegisterClass(u"Create(Script: hstring)", [](TObject*, const TClass*, TArgs& A) {
    return TValue::From(static_cast<TObject*>(new THtScriptParser(A[0].AsString())));
  }, &THtScriptParser::ClassInfo());
}

void RegisterClasses(THtScriptGlobal* G) {
  G->RegisterClass(u"Create()", CreateThroughClass, &TBits::ClassInfo())->EnumeratorClass = &TBitsEnumerator::ClassInfo();
  // The item class is a class name (a script class), or nil for TCollectionItem.
  G->RegisterClass(u"Create(ItemClass: TObject)", [](TObject*, const TClass*, TArgs& A) {
    // Three cases: nil passes a null class, a script class passes the native class it stands for,
    // and any other object is refused. The cast alone cannot tell the first case from the last, so
    // o is tested as well.
    TObject* o = A[0].AsObject();
    auto* cls = dynamic_cast<TScriptClass*>(o);
    if (o && !cls) throw EInvalidCast(u"Invalid class typecast");
    return TValue::From(static_cast<TObject*>(new TCollection(cls ? cls->ClassPtr : nullptr)));
  }, &TCollection::ClassInfo())->EnumeratorClass = &TCollectionEnumerator::ClassInfo();
  RegisterEnumerableClasses(G);
  G->RegisterClass(u"Create(AOwner: TObject)", [](TObject*, const TClass*, TArgs& A) {
    TObject* o = A[0].AsObject();
    auto* owner = dynamic_cast<TComponent*>(o);
    // Nil is a valid owner and gives a component without one; an object that is not a component is
    // refused, not silently treated as nil.
    if (o && !owner) throw EInvalidCast(u"Invalid class typecast");
    return TValue::From(static_cast<TObject*>(new TComponent(owner)));
  }, &TComponent::ClassInfo());
  static const char16_t* const kShiftStates[] = {u"ssShift",  u"ssAlt",    u"ssCtrl",  u"ssLeft", u"ssRight",
                                                 u"ssMiddle", u"ssDouble", u"ssTouch", u"ssPen",  u"ssCommand"};
  // Each constant is its place in the list, held as a Byte: ssShift is 0 and ssCommand 9.
  // Inserting a name in the middle would renumber all those after it.
  for (uint8_t i = 0; i < std::size(kShiftStates); ++i) G->RegisterConst(kShiftStates[i], Variant(i));
  // The file is read at creation, so making one needs the host's switch for files.
  G->RegisterClass(u"Create(const FileName: string)", [](TObject*, const TClass*, TArgs& A) {
    // Comes before the object is made, so a refused call never gets as far as reading the file.
    RequireFileAccess(u"TIniFile.Create");
    return TValue::From(static_cast<TObject*>(new TIniFile(A[0].AsString())));
  }, &TIniFile::ClassInfo());
}

void RegisterContainers(THtScriptGlobal* G) {
  // All three containers use the same enumerator class, so a change to it affects loops over
  // lists, stacks and queues alike.
  for (const TClass* c : {&TObjectList::ClassInfo(), &TObjectStack::ClassInfo(), &TObjectQueue::ClassInfo()})
    G->RegisterClass(u"Create()", CreateThroughClass, c)->EnumeratorClass = &TObjectContainerEnumerator::ClassInfo();
  G->RegisterClass(u"Create()", CreateThroughClass, &TZipFile::ClassInfo());
  // The script names are taken from the enumeration through EnumName and the values from its
  // members, so names and numbers cannot drift apart as they could in a list typed by hand.
  for (const TZipMode m : {zmRead, zmReadWrite, zmWrite})
    G->RegisterConst(EnumName(m), Variant(uint8_t(m)));
}

void RegisterIOHelpers(THtScriptGlobal* G) {
  // A script's call that would read or change files needs the host's switch;
  // native callers outside scripts are not held back.
  SetFileAccessGate([](const char16_t* Routine) {
    // The parser is tested here because RequireFileAccess by itself refuses a call that comes from
    // no script. Without this condition, the host's own use of the file classes would fail as
    // well.
    if (NativeCallParser()) RequireFileAccess(Routine);
  });
  // Registered with an empty constructor declaration and no creating function, as these classes
  // are used through their class methods and not through instances.
  for (const TClass* c : {&TDirectory::ClassInfo(), &TPath::ClassInfo(), &TFile::ClassInfo()})
    G->RegisterClass(String(), nullptr, c);
}
