/*
 * Turns values into text and text into values, and raises this library's exceptions with messages
 * built the same way. Both Format overloads lead to one directive loop, which takes whole-number
 * text from Digits and floating-point text from FormatFloatArg. The integer readers share one
 * parser: the Try and Def forms report failure through their result, while the plain forms raise
 * EConvertError, whose message again goes through Format. The text helpers count positions from 1
 * and fold ASCII letters only. Random and Randomize share one generator behind a lock.
 */
#include "rtl/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "rtl/floattext.h"

// One line for each exception class that the header declares with VM_CLASS; keep the two lists in
// step.
VM_IMPLEMENT_CLASS(Exception)
VM_IMPLEMENT_CLASS(EAbort)
VM_IMPLEMENT_CLASS(EConvertError)
VM_IMPLEMENT_CLASS(EListError)
VM_IMPLEMENT_CLASS(EStringListError)
VM_IMPLEMENT_CLASS(EStreamError)
VM_IMPLEMENT_CLASS(EFileStreamError)
VM_IMPLEMENT_CLASS(EFOpenError)
VM_IMPLEMENT_CLASS(EFCreateError)
VM_IMPLEMENT_CLASS(EFilerError)
VM_IMPLEMENT_CLASS(EReadError)
VM_IMPLEMENT_CLASS(EWriteError)
VM_IMPLEMENT_CLASS(EResNotFound)
VM_IMPLEMENT_CLASS(EHeapException)
VM_IMPLEMENT_CLASS(EOutOfMemory)
VM_IMPLEMENT_CLASS(EInvalidPointer)
VM_IMPLEMENT_CLASS(EIntError)
VM_IMPLEMENT_CLASS(ERangeError)
VM_IMPLEMENT_CLASS(EIntOverflow)
VM_IMPLEMENT_CLASS(EDivByZero)
VM_IMPLEMENT_CLASS(EMathError)
VM_IMPLEMENT_CLASS(EZeroDivide)
VM_IMPLEMENT_CLASS(EOverflow)
VM_IMPLEMENT_CLASS(EInvalidOp)
VM_IMPLEMENT_CLASS(EArgumentException)
VM_IMPLEMENT_CLASS(EArgumentOutOfRangeException)
VM_IMPLEMENT_CLASS(EInvalidOperation)
VM_IMPLEMENT_CLASS(EInvalidCast)
VM_IMPLEMENT_CLASS(ENotSupportedException)
VM_IMPLEMENT_CLASS(EEncodingError)
VM_IMPLEMENT_CLASS(EThread)
VM_IMPLEMENT_CLASS(EInOutError)
VM_IMPLEMENT_CLASS(EAbstractError)
VM_IMPLEMENT_CLASS(EAssertionFailed)
VM_IMPLEMENT_CLASS(EOSError)

const char* Exception::what() const noexcept {
  // The UTF-8 form is made on the first call and kept in FWhat, so the returned pointer outlives
  // the call. SetMessage clears FWhat, which makes the next call convert again.
  if (FWhat.empty() && !FMessage.empty()) {
    try {
      FWhat = StringToUTF8(FMessage);
    } catch (...) {
      // The conversion can throw, and an exception leaving a noexcept function ends the program,
      // so a fixed text is returned instead.
      return "Exception";
    }
  }
  return FWhat.c_str();
}

String SysErrorMessage(int err) {
  char buf[256];
  // This form of strerror_r returns the text's address, which need not be buf, so only the result
  // is read.
  const char* s = strerror_r(err, buf, sizeof buf);
  return UTF8ToString(s ? s : "");
}

void RaiseLastOSError(int err) {
  EOSError e(Format(u"System Error.  Code: %d.\r\n%s", {err, SysErrorMessage(err)}));
  // The code must be set before the throw, because throw copies or moves e into the exception
  // object.
  e.ErrorCode = static_cast<Cardinal>(err);
  throw e;
}

void AssertionFailed(const String& msg, const String& unit, int line) {
  throw EAssertionFailed(Format(u"%s (%s, line %d)", {msg, unit, line}));
}

// ---- Format ------------------------------------------------------------------

namespace {

constexpr int kMaxFormatWidth = 1 << 24;

// Calls Format from inside Format's own error path; the recursion ends because this fixed format
// and its one string argument are valid.
[[noreturn]] void InvalidFormat(StringView fmt) {
  throw EConvertError(Format(u"Format '%s' invalid or incompatible with argument", {String(fmt)}));
}

[[noreturn]] void ArgumentMissing(StringView fmt) {
  throw EConvertError(Format(u"No argument for format '%s'", {String(fmt)}));
}

String Digits(UInt64 v, unsigned base) {
  // 64 characters hold any 64-bit value even in base 2. Digits are written from the end backwards,
  // lowest first, and the do loops make zero come out as "0".
  Char buf[64];
  Char* end = buf + 64;
  Char* p = end;
  // Base 10 with a constant divisor: a multiplication, not a division per digit.
  if (base == 10) {
    do {
      *--p = static_cast<Char>(u'0' + v % 10);
      v /= 10;
    } while (v);
  } else {
    do {
      const unsigned d = static_cast<unsigned>(v % base);
      *--p = static_cast<Char>(d < 10 ? u'0' + d : u'A' + d - 10);
      v /= base;
    } while (v);
  }
  return String(p, end);
}

}  // namespace

static String FormatArgs(StringView fmt, const TVarRec* args, int argc);

// Both overloads pass a pointer and a count, which works because a vector and an initializer_list
// each keep their elements contiguous.
String Format(StringView fmt, const std::vector<TVarRec>& args) {
  return FormatArgs(fmt, args.data(), static_cast<int>(args.size()));
}

String Format(StringView fmt, TVarRecs args) {
  return FormatArgs(fmt, args.begin(), static_cast<int>(args.size()));
}

// Copies plain text and expands each directive in a single pass. The cursor next names the
// argument to be taken; "*", an explicit index and the directive itself all move it.
static String FormatArgs(StringView fmt, const TVarRec* args, int argc) {
  String out;
  out.reserve(fmt.size() + 16);
  int next = 0;
  size_t i = 0;
  const size_t n = fmt.size();
  while (i < n) {
    const Char c = fmt[i];
    if (c != u'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    ++i;
    // A percent sign that ends the text is an error, not literal text.
    if (i >= n) InvalidFormat(fmt);
    if (fmt[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    // %[index:][-][width][.precision]type
    auto readNum = [&](int& v) -> bool {
      // Reads digits, or takes the number from the arguments for "*", and tells whether a number
      // was there. The starred argument comes before the value: "%*d" with 5 and 42 gives "   42".
      if (i < n && fmt[i] == u'*') {
        ++i;
        if (next >= argc) ArgumentMissing(fmt);
        const TVarRec& a = args[next++];
        if (a.VType != TVarRec::vtInteger && a.VType != TVarRec::vtInt64) InvalidFormat(fmt);
        // Widths and precisions pad the text: beyond this bound they would ask for
        // gigabytes, so they are refused as a bad format.
        if (a.VInt64 > kMaxFormatWidth || a.VInt64 < -kMaxFormatWidth) InvalidFormat(fmt);
        v = static_cast<int>(a.VInt64);
        return true;
      }
      bool any = false;
      v = 0;
      while (i < n && fmt[i] >= u'0' && fmt[i] <= u'9') {
        v = v * 10 + (fmt[i] - u'0');
        // Checked after every digit, so v stays small enough that the next multiplication by 10
        // cannot overflow an int.
        if (v > kMaxFormatWidth) InvalidFormat(fmt);
        ++i;
        any = true;
      }
      return any;
    };
    // A leading number may be an index or a width; only the colon after it decides. Without a
    // colon it is kept as the width.
    int num = 0;
    bool have = readNum(num);
    if (i < n && fmt[i] == u':') {
      // An index from "*" can be negative: it would read before the arguments.
      if (have && num < 0) InvalidFormat(fmt);
      // The index moves the cursor for good: after "%0:s" a plain "%s" takes argument 1. A colon
      // without a number goes back to argument 0.
      next = have ? num : 0;
      ++i;
      have = false;
    }
    bool left = false;
    if (i < n && fmt[i] == u'-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (!have) have = readNum(num);
    if (have) width = num;
    int prec = -1;
    if (i < n && fmt[i] == u'.') {
      ++i;
      int p = 0;
      // A dot without digits means precision 0, so "%.s" gives empty text.
      readNum(p);
      prec = p;
    }
    if (i >= n) InvalidFormat(fmt);
    Char type = fmt[i++];
    // Directive letters work in either case; "%X" and "%x" both print upper-case digits.
    if (type >= u'A' && type <= u'Z') type = static_cast<Char>(type + 32);
    // Also catches an explicit index past the end of the list.
    if (next >= argc) ArgumentMissing(fmt);
    const TVarRec& a = args[next++];
    String s;
    const bool isInt = a.VType == TVarRec::vtInteger || a.VType == TVarRec::vtInt64 ||
                       a.VType == TVarRec::vtUInt64;
    // Each type accepts only its own argument kinds, with no conversion: an integer given to "%f"
    // is refused, and a vtBoolean argument fits no directive.
    switch (type) {
      case u'd':
      case u'u':
      case u'x': {
        if (!isInt) InvalidFormat(fmt);
        bool neg = false;
        UInt64 mag;
        if (a.VType == TVarRec::vtUInt64) {
          mag = a.VUInt64;
        } else if (type == u'd') {
          neg = a.VInt64 < 0;
          // Negating in unsigned arithmetic also handles the lowest Int64, whose magnitude does
          // not fit in Int64.
          mag = neg ? 0 - static_cast<UInt64>(a.VInt64) : static_cast<UInt64>(a.VInt64);
        } else if (a.VType == TVarRec::vtInteger) {
          // Cut to 32 bits first, so "%u" of the Integer -1 gives 4294967295, while an Int64 -1
          // gives 18446744073709551615.
          mag = static_cast<uint32_t>(static_cast<int32_t>(a.VInt64));
        } else {
          mag = static_cast<UInt64>(a.VInt64);
        }
        s = Digits(mag, type == u'x' ? 16 : 10);
        // Zeros go in before the sign, so the precision counts digits only: "%.3d" of -5 gives
        // "-005".
        if (prec > 0 && static_cast<int>(s.size()) < prec) s.insert(0, prec - s.size(), u'0');
        if (neg) s.insert(s.begin(), u'-');
        break;
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n':
      case u'm': {
        double v;
        if (a.VType == TVarRec::vtExtended)
          v = a.VExtended;
        else
          InvalidFormat(fmt);
        s = FormatFloatArg(type, v, prec);
        break;
      }
      case u's':
        if (a.VType == TVarRec::vtString)
          s = a.VString;
        else if (a.VType == TVarRec::vtChar)
          s = String(1, a.VChar);
        else
          InvalidFormat(fmt);
        // For text the precision is a maximum length; a negative one, possible through "*", cuts
        // nothing.
        if (prec >= 0 && static_cast<int>(s.size()) > prec) s.resize(prec);
        break;
      case u'p':
        if (a.VType != TVarRec::vtPointer) InvalidFormat(fmt);
        s = IntToHex(reinterpret_cast<uintptr_t>(a.VPointer), 16);
        break;
      default:
        InvalidFormat(fmt);
    }
    // Width is a minimum: longer text is never cut, and a negative width from "*" adds no padding.
    if (width > static_cast<int>(s.size())) {
      const size_t pad = width - s.size();
      if (left)
        s.append(pad, u' ');
      else
        s.insert(0, pad, u' ');
    }
    out += s;
  }
  return out;
}

// ---- Integer text ----------------------------------------------------------------

String IntToStr(Int64 v) {
  // Negated as unsigned so that the lowest Int64 also works.
  if (v < 0) return u"-" + Digits(0 - static_cast<UInt64>(v), 10);
  return Digits(static_cast<UInt64>(v), 10);
}

String UIntToStr(UInt64 v) { return Digits(v, 10); }

String UIntToHex(UInt64 v, int digits) {
  String s = Digits(v, 16);
  // Pads only; a value needing more digits keeps them all.
  if (digits > static_cast<int>(s.size())) s.insert(0, digits - s.size(), u'0');
  return s;
}

namespace {

// The run-time's integer reader: leading blanks, a sign, then decimal digits, or
// "$", "0x", "x" with hexadecimal, "&" with octal, "%" with binary digits. Those
// may fill all bits (a value written as unsigned reads back as the negative it
// encodes). A value out of range is an error, never wrapped.
bool ParseInt(StringView s, Int64& out, int bits) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == u' ') ++i;
  bool neg = false;
  // One sign at most, and before the prefix: "-$10" reads as -16, "$-10" fails.
  if (i < n && (s[i] == u'-' || s[i] == u'+')) {
    neg = s[i] == u'-';
    ++i;
  }
  unsigned base = 10;
  if (i < n && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i < n && s[i] == u'&') {
    base = 8;
    ++i;
  } else if (i < n && s[i] == u'%') {
    base = 2;
    ++i;
  } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // True for octal and binary as well as hexadecimal.
  const bool hex = base != 10;
  // Refuses empty text and a sign or prefix with no digits after it.
  if (i >= n) return false;
  UInt64 v = 0;
  const UInt64 umax = bits == 32 ? 0xFFFFFFFFull : ~0ull;
  for (; i < n; ++i) {
    const Char c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Refuses letters in decimal text and digits too large for the base, such as 8 in octal.
    // Trailing blanks have already failed above.
    if (d >= base) return false;
    // Tests before multiplying, so v never wraps. For 32 bits in base 10, 429496729 may be
    // followed by 5 (4294967295) but not by 6.
    if (v > (umax - d) / base) return false;
    v = v * base + d;
  }
  // With 32 bits "$FFFFFFFF" reads as -1; with 64 bits it reads as 4294967295.
  if (hex) {
    // Hexadecimal text may use the sign bit.
    Int64 r = bits == 32 ? static_cast<Int64>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                         : static_cast<Int64>(v);
    out = neg ? -r : r;
    return true;
  }
  // The negative side reaches one further: "-2147483648" is a valid 32-bit value, "2147483648" is
  // not.
  const UInt64 lim = bits == 32 ? (neg ? 0x80000000ull : 0x7FFFFFFFull)
                                : (neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
  if (v > lim) return false;
  out = neg ? static_cast<Int64>(0 - v) : static_cast<Int64>(v);
  return true;
}

[[noreturn]] void InvalidInteger(StringView s) {
  throw EConvertError(Format(u"'%s' is not a valid integer value", {String(s)}));
}

}  // namespace

// On failure v keeps its old value, since ParseInt writes its result only when it succeeds.
bool TryStrToInt(StringView s, Integer& v) {
  Int64 r;
  if (!ParseInt(s, r, 32)) return false;
  v = static_cast<Integer>(r);
  return true;
}

bool TryStrToInt64(StringView s, Int64& v) { return ParseInt(s, v, 64); }

Integer HexDigitValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

Integer HexToBin(StringView Text, uint8_t* Buffer, Integer Count) {
  Integer n = 0;
  // Needs both characters of a pair, so an odd last digit is ignored: "4A4" writes the single byte
  // 4A.
  for (; n < Count && size_t(n) * 2 + 1 < Text.size(); ++n) {
    const Integer hi = HexDigitValue(Text[2 * n]), lo = HexDigitValue(Text[2 * n + 1]);
    if (hi < 0 || lo < 0) break;
    Buffer[n] = uint8_t(hi * 16 + lo);
  }
  return n;
}

Integer StrToInt(StringView s) {
  Integer v;
  if (!TryStrToInt(s, v)) InvalidInteger(s);
  return v;
}

Int64 StrToInt64(StringView s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) InvalidInteger(s);
  return v;
}

Integer StrToIntDef(StringView s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}

Int64 StrToInt64Def(StringView s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

// ---- Small text helpers ----------------------------------------------------------

String UpperCase(StringView s) {
  String r(s);
  for (Char& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  return r;
}

String LowerCase(StringView s) {
  String r(s);
  for (Char& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  return r;
}

String Trim(StringView s) {
  // The second loop stops at b, so text made only of blanks gives an empty result.
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return String(s.substr(b, e - b));
}

String TrimLeft(StringView s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return String(s.substr(b));
}

String TrimRight(StringView s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return String(s.substr(0, e));
}

// Answers the difference of the first unequal units, not just -1 or 1; when one text begins the
// other, the shorter sorts first.
int CompareStr(StringView a, StringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareText(StringView a, StringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    Char x = a[i], y = b[i];
    // Folding to upper case affects order too: "_" sorts after the letters here, but before them
    // in AnsiCompareText, which folds to lower case.
    if (x >= u'a' && x <= u'z') x = static_cast<Char>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<Char>(y - 32);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(StringView a, StringView b) { return a.size() == b.size() && CompareText(a, b) == 0; }

String Copy(StringView s, Integer index, Integer count) {
  // A start below 1 moves to 1 without shortening count: Copy of "hello" from -1 for 3 gives
  // "hel". Delete changes nothing for such an index.
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<Integer>(s.size())) return String();
  const size_t start = static_cast<size_t>(index - 1);
  return String(s.substr(start, std::min<size_t>(static_cast<size_t>(count), s.size() - start)));
}

void Delete(String& s, Integer index, Integer count) {
  if (index < 1 || count <= 0 || index > static_cast<Integer>(s.size())) return;
  const size_t start = static_cast<size_t>(index - 1);
  s.erase(start, std::min<size_t>(static_cast<size_t>(count), s.size() - start));
}

void Insert(StringView source, String& s, Integer index) {
  // The upper bound of size + 1 allows appending, and keeps the clamp range valid for an empty s.
  const size_t at = static_cast<size_t>(std::clamp<Integer>(index, 1, static_cast<Integer>(s.size()) + 1) - 1);
  s.insert(at, source);
}

Integer Pos(StringView sub, StringView s, Integer offset) {
  if (sub.empty() || offset < 1 || offset > static_cast<Integer>(s.size())) return 0;
  // The result counts from the start of s, not from offset: "l" in "hello" from 4 gives 4.
  const size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == StringView::npos ? 0 : static_cast<Integer>(p + 1);
}

namespace {
// Guards gRandom, whose state changes with each draw and each reseeding.
std::mutex gRandomLock;
// A fixed start, as the run time's: a program that never calls Randomize repeats its numbers.
std::mt19937 gRandom(0);
}  // namespace

Integer Random(Integer range) {
  // The distribution needs its lower bound not to exceed its upper one, so range must be at least
  // 1.
  if (range < 1) return 0;
  std::lock_guard<std::mutex> lock(gRandomLock);
  return std::uniform_int_distribution<Integer>(0, range - 1)(gRandom);
}

void Randomize() {
  std::lock_guard<std::mutex> lock(gRandomLock);
  gRandom.seed(std::random_device{}());
}

String QuotedStr(StringView s) {
  String r(1, u'\'');
  for (Char c : s) {
    r += c;
    if (c == u'\'') r += c;
  }
  r += u'\'';
  return r;
}

// A negative count would turn into a huge unsigned length, so it gives empty text instead.
String StringOfChar(Char c, Integer count) { return count > 0 ? String(count, c) : String(); }
