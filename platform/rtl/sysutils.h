// Exceptions, Format and integer text: the part of the run-time library that every
// other file of the code base needs.
#pragma once

#include <exception>
#include <initializer_list>

#include "rtl/object.h"
#include "rtl/unicode.h"

// One argument of Format (the design's `array of const` element).
struct TVarRec {
  // vtInteger is a 32-bit value, vtInt64 a 64-bit one (they differ for %u and %x of negatives).
  enum Kind : uint8_t { vtInteger, vtInt64, vtUInt64, vtExtended, vtString, vtChar, vtPointer, vtBoolean };
  Kind VType;
  union {
    Int64 VInt64;
    UInt64 VUInt64;
    Extended VExtended;
    const void* VPointer;
    Char VChar;
    bool VBoolean;
  };
  String VString;

  TVarRec(int v) : VType(vtInteger), VInt64(v) {}
  TVarRec(long v) : VType(vtInt64), VInt64(v) {}
  TVarRec(long long v) : VType(vtInt64), VInt64(v) {}
  TVarRec(unsigned v) : VType(vtInt64), VInt64(v) {}
  TVarRec(unsigned long v) : VType(vtUInt64), VUInt64(v) {}
  TVarRec(unsigned long long v) : VType(vtUInt64), VUInt64(v) {}
  TVarRec(short v) : VType(vtInteger), VInt64(v) {}
  TVarRec(unsigned short v) : VType(vtInteger), VInt64(v) {}
  TVarRec(signed char v) : VType(vtInteger), VInt64(v) {}
  TVarRec(unsigned char v) : VType(vtInteger), VInt64(v) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(float v) : VType(vtExtended), VExtended(v) {}
  TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
  TVarRec(Char v) : VType(vtChar), VChar(v) {}
  TVarRec(const String& v) : VType(vtString), VInt64(0), VString(v) {}
  TVarRec(StringView v) : VType(vtString), VInt64(0), VString(v) {}
  TVarRec(const Char* v) : VType(vtString), VInt64(0), VString(v ? v : u"") {}
  // Byte strings are taken as UTF-8.
  TVarRec(const std::string& v) : VType(vtString), VInt64(0), VString(UTF8ToString(v)) {}
  TVarRec(const char* v) : VType(vtString), VInt64(0), VString(UTF8ToString(v ? v : "")) {}
  TVarRec(const void* v) : VType(vtPointer), VPointer(v) {}
};

using TVarRecs = std::initializer_list<TVarRec>;

// Format with the run-time's semantics: %[index:][-][width][.precision]type with
// types d u e f g n m p s x, "*" for width or precision, %% for a percent sign.
// A bad directive or argument raises EConvertError.
String Format(StringView fmt, TVarRecs args);
String Format(StringView fmt, const std::vector<TVarRec>& args);

// ---- Exceptions ----------------------------------------------------------

class Exception : public TObject, public std::exception {
  VM_CLASS(Exception, TObject)
 public:
  Exception() = default;
  explicit Exception(const String& msg) : FMessage(msg) {}
  explicit Exception(const char* utf8) : FMessage(UTF8ToString(utf8)) {}
  // CreateFmt.
  Exception(StringView fmt, TVarRecs args) : FMessage(Format(fmt, args)) {}

  const String& Message() const { return FMessage; }
  void SetMessage(const String& m) {
    FMessage = m;
    FWhat.clear();
  }
  const char* what() const noexcept override;

 protected:
  String FMessage;

 private:
  mutable std::string FWhat;
};

// Declares an exception class that adds nothing to its base but its name.
#define VM_EXCEPTION(E, Base)   \
  class E : public Base {       \
    VM_CLASS(E, Base)           \
   public:                      \
    using Base::Base;           \
  };

VM_EXCEPTION(EAbort, Exception)
VM_EXCEPTION(EConvertError, Exception)
VM_EXCEPTION(EListError, Exception)
VM_EXCEPTION(EStringListError, Exception)
VM_EXCEPTION(EStreamError, Exception)
VM_EXCEPTION(EFileStreamError, EStreamError)
VM_EXCEPTION(EFOpenError, EFileStreamError)
VM_EXCEPTION(EFCreateError, EFileStreamError)
VM_EXCEPTION(EFilerError, EStreamError)
VM_EXCEPTION(EReadError, EFilerError)
VM_EXCEPTION(EWriteError, EFilerError)
VM_EXCEPTION(EResNotFound, Exception)
VM_EXCEPTION(EHeapException, Exception)
VM_EXCEPTION(EIntError, Exception)
VM_EXCEPTION(ERangeError, EIntError)
VM_EXCEPTION(EIntOverflow, EIntError)
VM_EXCEPTION(EDivByZero, EIntError)
VM_EXCEPTION(EMathError, Exception)
VM_EXCEPTION(EZeroDivide, EMathError)
VM_EXCEPTION(EOverflow, EMathError)
VM_EXCEPTION(EInvalidOp, EMathError)
VM_EXCEPTION(EArgumentException, Exception)
VM_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
VM_EXCEPTION(EInvalidOperation, Exception)
VM_EXCEPTION(EInvalidCast, Exception)
VM_EXCEPTION(ENotSupportedException, Exception)
VM_EXCEPTION(EEncodingError, Exception)
VM_EXCEPTION(EThread, Exception)
VM_EXCEPTION(EInOutError, Exception)

class EOutOfMemory : public EHeapException {
  VM_CLASS(EOutOfMemory, EHeapException)
 public:
  EOutOfMemory() : EHeapException(u"Out of memory") {}
  using EHeapException::EHeapException;
};

class EInvalidPointer : public EHeapException {
  VM_CLASS(EInvalidPointer, EHeapException)
 public:
  EInvalidPointer() : EHeapException(u"Invalid pointer operation") {}
  using EHeapException::EHeapException;
};

class EAbstractError : public Exception {
  VM_CLASS(EAbstractError, Exception)
 public:
  EAbstractError() : Exception(u"Abstract Error") {}
  using Exception::Exception;
};

class EAssertionFailed : public Exception {
  VM_CLASS(EAssertionFailed, Exception)
 public:
  using Exception::Exception;
};

class EOSError : public Exception {
  VM_CLASS(EOSError, Exception)
 public:
  using Exception::Exception;
  Cardinal ErrorCode = 0;
};

// Raises EOSError for an errno value: "System Error.  Code: %d.\r\n%s".
[[noreturn]] void RaiseLastOSError(int err);
// The system's text for an errno value.
String SysErrorMessage(int err);

[[noreturn]] void AssertionFailed(const String& msg, const String& unit, int line);

// Consistency check of a component: raises EAssertionFailed with
// "<msg> (<unit>, line <n>)" where unit is the component's source path.
inline void Assert(bool cond, const String& unit, const String& msg = u"Assertion failure",
                   int line = __builtin_LINE()) {
  // __builtin_LINE rather than std::source_location: the clang of the fuzz
  // builds cannot compile the latter with this standard library.
  if (!cond) AssertionFailed(msg, unit, line);
}

// ---- Integer text ----------------------------------------------------------

String IntToStr(Int64 v);
String UIntToStr(UInt64 v);
// Upper-case hexadecimal with at least `digits` digits (IntToHex). A negative
// value shows the bits of its own type (IntToHex(-1, 4) of an Integer is FFFFFFFF).
String UIntToHex(UInt64 v, int digits);
template <class T>
  requires std::is_integral_v<T>
String IntToHex(T v, int digits) {
  return UIntToHex(static_cast<UInt64>(static_cast<std::make_unsigned_t<T>>(v)), digits);
}
// Sign, blanks, "$"/"0x"/"x" hexadecimal; raises EConvertError
// "'%s' is not a valid integer value" on bad text or overflow.
Integer StrToInt(StringView s);
Int64 StrToInt64(StringView s);
bool TryStrToInt(StringView s, Integer& v);
bool TryStrToInt64(StringView s, Int64& v);
Integer StrToIntDef(StringView s, Integer def);
Int64 StrToInt64Def(StringView s, Int64 def);
// The value of a hexadecimal digit (either case), -1 for another character.
Integer HexDigitValue(Char C);
// Pairs of hexadecimal digits (either case) of Text into Buffer, at most Count bytes;
// stops at the first pair holding another character. Answers the bytes written.
Integer HexToBin(StringView Text, uint8_t* Buffer, Integer Count);

// ---- Small text helpers -----------------------------------------------------

String UpperCase(StringView s);  // ASCII letters only
String LowerCase(StringView s);  // ASCII letters only
// Every letter of Unicode lower-cased by its one-to-one mapping (İ gives i).
String AnsiLowerCase(StringView s);
// Every letter upper-cased where its upper case is one code point (ß stays).
String AnsiUpperCase(StringView s);
// The "locale" of these three is Unicode's one-to-one case mapping, the same for
// every user: AnsiCompareText orders the AnsiLowerCase forms by code point
// (negative, 0 or positive), so names equal without case compare 0 and accented
// letters sort after the plain ones, with no language's collation.
int AnsiCompareText(StringView a, StringView b);
String Trim(StringView s);       // drops characters <= ' ' at both ends
String TrimLeft(StringView s);
String TrimRight(StringView s);
// Ordinal comparisons; the Text forms fold ASCII letters.
int CompareStr(StringView a, StringView b);
int CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);
// The design's `Copy(s, index, count)` with 1-based index, clipped to the text.
String Copy(StringView s, Integer index, Integer count);
// Removes count characters from the 1-based index; out-of-range positions change nothing.
void Delete(String& s, Integer index, Integer count);
// Puts source before the 1-based index, clipped to the text's ends.
void Insert(StringView source, String& s, Integer index);
// 1-based position of sub in s, 0 when absent.
Integer Pos(StringView sub, StringView s, Integer offset = 1);
String StringOfChar(Char c, Integer count);
// s in single quotes, its quotes doubled.
String QuotedStr(StringView s);
// Process-wide pseudo-random numbers: 0 .. range - 1 (0 for a range below 1).
Integer Random(Integer range);
void Randomize();

// Plain UTF-8 text for logs, tests and exception texts.
inline std::string ToUTF8(StringView s) { return StringToUTF8(s); }
