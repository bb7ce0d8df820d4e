/*
 * Implements a dynamically typed value: its storage, conversions, arithmetic, comparison and
 * arrays. Texts, byte strings and arrays live in reference-counted records that variants share,
 * and a record is changed in place only while it has a single holder. Conversions, arithmetic and
 * comparison first reduce the exact kind to a coarse class with ClassOf and branch on that, after
 * shortcuts for common kinds. Mixed operands are brought together through VarAsType and the As
 * methods, which raise the variant exceptions when a value does not fit.
 */
#include "rtl/variant.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

#include "rtl/datetime.h"
#include "rtl/floattext.h"
#include "rtl/objectpool.h"

VM_IMPLEMENT_CLASS(EVariantError)
VM_IMPLEMENT_CLASS(EVariantInvalidOpError)
VM_IMPLEMENT_CLASS(EVariantTypeCastError)
VM_IMPLEMENT_CLASS(EVariantOverflowError)
VM_IMPLEMENT_CLASS(EVariantBadIndexError)
VM_IMPLEMENT_CLASS(EVariantInvalidArgError)

namespace rtl_detail {
// Texts are made and dropped by the million in scripts: pooled.
struct VarTextRec {
  // Starts at 1 for the variant that creates the record, so the code storing a new record must not
  // count it again.
  std::atomic<Integer> Refs{1};
  String Text;
  static void* operator new(size_t Size) { return PoolAllocate(Size); }
  static void operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }
};
struct VarBytesRec {
  std::atomic<Integer> Refs{1};
  AnsiString Text;
};
// Items is one flat run of elements whose length is the product of the element counts in Bounds.
// The first dimension varies fastest; ElementOffset and VarArrayRedim both depend on that order.
struct VarArrayRec {
  std::atomic<Integer> Refs{1};
  TVarType ElemType = varVariant;
  std::vector<TVarArrayBound> Bounds;
  std::vector<Variant> Items;
};
}  // namespace rtl_detail

using rtl_detail::VarArrayRec;
using rtl_detail::VarBytesRec;
using rtl_detail::VarTextRec;

// Private access for the free functions of this file.
struct VarAccess {
  // Changes the kind without touching the payload, so it suits only kinds that store the payload
  // alike, such as varUString and varOleStr.
  static TVarType& Type(Variant& v) { return v.FType; }
  static Int64& I(Variant& v) { return v.FInt64; }
  static VarTextRec* Text(const Variant& v) { return v.FText; }
  static VarBytesRec* Bytes(const Variant& v) { return v.FBytes; }
  static VarArrayRec* Arr(const Variant& v) { return v.FArray; }
  // Takes over the caller's reference to r. The old payload is released first, and Refs is not
  // raised.
  static void SetText(Variant& v, TVarType t, VarTextRec* r) {
    v.Clear();
    v.FType = t;
    v.FText = r;
  }
  static void SetBytes(Variant& v, VarBytesRec* r) {
    v.Clear();
    v.FType = varString;
    v.FBytes = r;
  }
  static void SetArr(Variant& v, TVarType t, VarArrayRec* r) {
    v.Clear();
    v.FType = t;
    v.FArray = r;
  }
  // The array payload, copied first when another variant shares it.
  static VarArrayRec* Unshare(Variant& v) {
    VarArrayRec* r = v.FArray;
    // A count of 1 means this variant is the only holder, so the record may be changed in place.
    if (r->Refs.load(std::memory_order_acquire) != 1) {
      auto* c = new VarArrayRec;
      c->ElemType = r->ElemType;
      c->Bounds = r->Bounds;
      c->Items = r->Items;
      // The other holders may have let go since the test above, so this decrement can be the last
      // and must then free the record.
      if (--r->Refs == 0) delete r;
      v.FArray = r = c;
    }
    return r;
  }
};

namespace {

bool IsTextKind(TVarType t) { return t == varOleStr || t == varUString; }

// cInt holds the kinds whose values all fit a 32-bit Integer. cWide holds those that may not, and
// one such operand makes an integer result 64 bits wide.
enum TCls : uint8_t { cEmpty, cNull, cInt, cWide, cBool, cFloat, cCurr, cDate, cStr, cOther };

TCls ClassOf(TVarType t) {
  switch (t) {
    case varEmpty: return cEmpty;
    case varNull: return cNull;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return cInt;
    case varLongWord: case varInt64: case varUInt64: return cWide;
    case varBoolean: return cBool;
    case varSingle: case varDouble: return cFloat;
    case varCurrency: return cCurr;
    case varDate: return cDate;
    case varOleStr: case varString: case varUString: return cStr;
    default: return cOther;
  }
}

bool IsIntKind(TVarType t) {
  // Relies on the kinds numbered from varShortInt to varUInt64 being integer kinds without
  // exception.
  return t == varSmallint || t == varInteger || (t >= varShortInt && t <= varUInt64);
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError(u"Invalid variant operation"); }

[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError(u"Could not convert variant of type (%s) into type (%s)",
                              {VarTypeAsText(from), VarTypeAsText(to)});
}

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError(u"Overflow while converting variant of type (%s) into type (%s)",
                              {VarTypeAsText(from), VarTypeAsText(to)});
}

[[noreturn]] void IntZeroDivide() { throw EDivByZero(u"Division by zero"); }

constexpr double kTwo63 = 9223372036854775808.0;

// A double rounded half to even into 64 bits; outside that range (and NaN) the
// overflow error of a conversion to `to`.
Int64 RoundToInt64(double d, TVarType from, TVarType to) {
  // Written as a negated test so that NaN, for which both comparisons are false, also ends in the
  // error. 2^63 itself is out, as the largest Int64 is one less.
  if (!(d >= -kTwo63 && d < kTwo63)) OverflowError(from, to);
  const double r = std::nearbyint(d);
  if (!(r >= -kTwo63 && r < kTwo63)) OverflowError(from, to);
  return static_cast<Int64>(r);
}

// Currency value rounded half to even to a whole number.
Int64 CurrencyToInt(Int64 raw) {
  // raw counts ten-thousandths. 25000 (2.5) leaves the even 2 alone, while 35000 (3.5) moves the
  // odd 3 to 4. The sign is taken from raw because q may be 0: -7500 gives q = 0 and must become
  // -1.
  Int64 q = raw / 10000, r = raw % 10000;
  if (r < 0) r = -r;
  const int sign = raw < 0 ? -1 : 1;
  if (r > 5000 || (r == 5000 && (q & 1))) q += sign;
  return q;
}

// The stored value of an integer kind: v's low bits as that kind keeps them.
Int64 TruncateTo(Int64 v, TVarType t) {
  // Wraps and does not check the range: 300 as varByte is 44, and 40000 as varSmallint is -25536.
  // Kinds not listed keep all 64 bits.
  switch (t) {
    case varSmallint: return static_cast<int16_t>(static_cast<uint16_t>(v));
    case varInteger: return static_cast<int32_t>(static_cast<uint32_t>(v));
    case varShortInt: return static_cast<int8_t>(static_cast<uint8_t>(v));
    case varByte: return static_cast<uint8_t>(v);
    case varWord: return static_cast<uint16_t>(v);
    case varLongWord: return static_cast<uint32_t>(v);
    default: return v;
  }
}

// Number text without blanks around it.
bool TextToDouble(StringView s, double& d) {
  // A blank or control character at either end means the text is no number, whatever the parser
  // itself would accept.
  if (s.empty() || s.front() <= u' ' || s.back() <= u' ') return false;
  return TryStrToFloat(s, d);
}

bool TextToInt64(StringView s, Int64& i) {
  if (s.empty() || s.front() <= u' ' || s.back() <= u' ') return false;
  return TryStrToInt64(s, i);
}

bool TextToBool(StringView s, bool& b) {
  if (SameText(s, u"true")) {
    b = true;
    return true;
  }
  if (SameText(s, u"false")) {
    b = false;
    return true;
  }
  double d;
  // After the two words a number will do, and anything but zero is true. The check for surrounding
  // blanks in TextToDouble is not made here.
  if (TryStrToFloat(s, d)) {
    b = d != 0;
    return true;
  }
  return false;
}

// Only for text kinds: it reads the record straight away. Byte strings are decoded as UTF-8.
String TextOf(const Variant& v) {
  if (v.VType() == varString) return UTF8ToString(VarAccess::Bytes(v)->Text);
  return VarAccess::Text(v)->Text;
}

// Text read as a double for arithmetic; text that is no number is a cast error.
double TextNumber(const Variant& v) {
  double d;
  if (!TextToDouble(TextOf(v), d)) CastError(v.VType(), varDouble);
  return d;
}

// Ordinal payload as a signed 128-bit value (kind 21 is unsigned).
__int128 OrdValue(const Variant& v) {
  if (v.VType() == varBoolean) return v.RawBoolean() ? -1 : 0;
  if (v.VType() == varUInt64) return static_cast<__int128>(static_cast<UInt64>(v.RawInt64()));
  return v.RawInt64();
}

bool FitsInt32(Int64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Results of narrow operands grow when needed: 2147483647 + 1 becomes the Int64 2147483648. With
// wide set the result stays Int64 even if it is small.
Variant IntResult(Int64 v, bool wide) {
  if (!wide && FitsInt32(v)) return Variant(static_cast<Integer>(v));
  return Variant(static_cast<long long>(v));
}

// Integer operand of div, mod, logic and shifts.
Int64 IntOperand(const Variant& v) {
  const TVarType t = v.VType();
  switch (ClassOf(t)) {
    case cEmpty: return 0;
    case cInt: case cWide: return v.RawInt64();
    case cBool: return v.RawBoolean() ? -1 : 0;
    // Fractions round half to even, so 2.5 counts as 2 and 3.5 as 4. Text goes to the integer
    // parser below and is not rounded.
    case cFloat: case cDate: return RoundToInt64(v.AsDouble(), t, varInt64);
    case cCurr: return CurrencyToInt(v.RawInt64());
    case cStr: {
      Int64 i;
      if (!TextToInt64(TextOf(v), i)) CastError(t, varInt64);
      return i;
    }
    default: InvalidOp();
  }
}

Currency CurrencyOf(const Variant& v) {
  const TVarType t = v.VType();
  switch (ClassOf(t)) {
    case cEmpty: return {0};
    case cCurr: return {v.RawInt64()};
    case cInt: case cWide: case cBool: {
      // Scaled in 128 bits, so the product cannot overflow before the range check sees it.
      const __int128 r = OrdValue(v) * 10000;
      if (r < INT64_MIN || r > INT64_MAX) OverflowError(t, varCurrency);
      return {static_cast<Int64>(r)};
    }
    default: {
      const double d = v.AsDouble();
      if (std::isnan(d)) OverflowError(t, varCurrency);
      // Keeps four decimals: 1.5 is stored as 15000.
      const double r = std::nearbyint(d * 10000);
      if (!(r >= -kTwo63 && r < kTwo63)) {
        // A number out of range raises the overflow error when it came from text and the cast
        // error when it came from another kind.
        if (ClassOf(t) == cStr) OverflowError(t, varCurrency);
        CastError(t, varCurrency);
      }
      return {static_cast<Int64>(r)};
    }
  }
}

Variant CurrencyResult(__int128 raw) {
  if (raw < INT64_MIN || raw > INT64_MAX) OverflowError(varCurrency, varCurrency);
  return Variant(Currency{static_cast<Int64>(raw)});
}

// raw / div rounded half to even.
__int128 DivRound(__int128 a, __int128 b) {
  // Comparing 2 * r with the divisor avoids a fraction. -15 / 10 gives q = -1 and r = 5, a tie on
  // an odd q, so the result is -2. The sign comes from the operands because q may be 0, as in -7 /
  // 10, which gives -1.
  __int128 q = a / b, r = a % b;
  if (r < 0) r = -r;
  const __int128 babs = b < 0 ? -b : b;
  const bool neg = (a < 0) != (b < 0);
  if (2 * r > babs || (2 * r == babs && (q & 1))) q += neg ? -1 : 1;
  return q;
}

Variant TextOfKind(String s, TVarType t) {
  if (t == varString) return Variant::FromAnsi(StringToUTF8(s));
  Variant r(std::move(s));
  // Both UTF-16 kinds use the same record, so changing the tag is enough.
  if (t == varOleStr) VarAccess::Type(r) = varOleStr;
  return r;
}

// UTF-16 text of a text value without a copy when it is stored as UTF-16.
struct TTextRef {
  String Own;
  const String* P;
  explicit TTextRef(const Variant& v) {
    if (v.VType() == varString) {
      Own = UTF8ToString(VarAccess::Bytes(v)->Text);
      P = &Own;
    } else {
      P = &VarAccess::Text(v)->Text;
    }
  }
  const String& operator*() const { return *P; }
};

// An empty operand beside another one counts as that one's zero.
Variant ZeroFor(const Variant& other, bool text) {
  // Only addition asks for text: Empty + "5" is the text "5", while Empty - "5" is 0 - 5 = -5.
  if (text && ClassOf(other.VType()) == cStr) return TextOfKind(String(), other.VType());
  return Variant(Integer(0));
}

enum TArith : uint8_t { opAdd, opSub, opMul };

// The order of the tests sets the precedence of kinds: unsupported kinds fail first, two empties
// stay empty, and then Null wins. After that come joining two texts, dates, currency, floats and
// finally integers. Moving a block changes the kind of mixed results.
Variant Arith(TArith op, const Variant& a0, const Variant& b0) {
  TCls ca = ClassOf(a0.VType()), cb = ClassOf(b0.VType());
  if (ca == cOther || cb == cOther) InvalidOp();
  if (ca == cEmpty && cb == cEmpty) return Variant();
  if (ca == cNull || cb == cNull) return NullVariant();
  Variant a = ca == cEmpty ? ZeroFor(b0, op == opAdd) : a0;
  Variant b = cb == cEmpty ? ZeroFor(a0, op == opAdd) : b0;
  ca = ClassOf(a.VType());
  cb = ClassOf(b.VType());
  if (ca == cStr && cb == cStr && op == opAdd) {
    const TVarType ta = a.VType(), tb = b.VType();
    // Two byte strings are joined as bytes, without decoding. In a mixed pair varUString wins, and
    // varOleStr with varString gives varOleStr.
    if (ta == varString && tb == varString)
      return Variant::FromAnsi(VarAccess::Bytes(a)->Text + VarAccess::Bytes(b)->Text);
    const TVarType t = (ta == varUString || tb == varUString) ? varUString : varOleStr;
    const TTextRef x(a), y(b);
    String r;
    r.reserve((*x).size() + (*y).size());
    r.append(*x).append(*y);
    return TextOfKind(std::move(r), t);
  }
  // Text is still here when it meets a number or the operation is not an addition. It then counts
  // as a double, so "2" + 3 is the double 5.
  if (ca == cStr) {
    a = Variant(TextNumber(a));
    ca = cFloat;
  }
  if (cb == cStr) {
    b = Variant(TextNumber(b));
    cb = cFloat;
  }
  if (ca == cDate || cb == cDate) {
    if (op == opMul) return Variant(a.AsDouble() * b.AsDouble());
    // AsDate raises an error when the other operand is a number outside the date range. The
    // difference of two dates is a plain number of days; other sums and differences are dates
    // again.
    const double x = a.AsDate(), y = b.AsDate();
    if (op == opAdd) return Variant::FromDate(x + y);
    return ca == cDate && cb == cDate ? Variant(x - y) : Variant::FromDate(x - y);
  }
  if (ca == cCurr || cb == cCurr) {
    if (op == opMul) {
      // Both raw values carry the factor 10000, so one is divided out: 1.5 * 2.5 is 15000 * 25000
      // / 10000 = 37500, which is 3.75. With a float or a whole number only one factor is present
      // and no division is needed.
      if (ca == cCurr && cb == cCurr)
        return CurrencyResult(DivRound(__int128(a.RawInt64()) * b.RawInt64(), 10000));
      const Variant& c = ca == cCurr ? a : b;
      const Variant& o = ca == cCurr ? b : a;
      if (ClassOf(o.VType()) == cFloat) {
        const double r = std::nearbyint(double(c.RawInt64()) * o.AsDouble());
        if (!(r >= -kTwo63 && r < kTwo63)) OverflowError(varDouble, varCurrency);
        return Variant(Currency{static_cast<Int64>(r)});
      }
      return CurrencyResult(__int128(c.RawInt64()) * OrdValue(o));
    }
    const __int128 x = CurrencyOf(a).Raw, y = CurrencyOf(b).Raw;
    return CurrencyResult(op == opAdd ? x + y : x - y);
  }
  if (ca == cFloat || cb == cFloat) {
    const double x = a.AsDouble(), y = b.AsDouble();
    return Variant(op == opAdd ? x + y : op == opSub ? x - y : x * y);
  }
  // Ordinals (booleans as -1 and 0).
  const __int128 x = OrdValue(a), y = OrdValue(b);
  const bool wide = ca == cWide || cb == cWide;
  if (!wide) {
    // Narrow operands lie within 32 bits, so even their product fits Int64, and IntResult picks
    // the kind.
    const Int64 r = static_cast<Int64>(op == opAdd ? x + y : op == opSub ? x - y : x * y);
    return IntResult(r, false);
  }
  // Kind 21 takes part with its 64 bits as they are, as an Int64 would.
  const Int64 xi = a.RawInt64(), yi = b.RawInt64();
  // A boolean takes part as -1 or 0 from OrdValue. The largest UInt64 has the bits of -1, so
  // adding 1 to it gives 0.
  const Int64 xs = a.VType() == varBoolean ? Int64(x) : xi, ys = b.VType() == varBoolean ? Int64(y) : yi;
  Int64 r;
  const bool ovf = op == opAdd ? __builtin_add_overflow(xs, ys, &r)
                   : op == opSub ? __builtin_sub_overflow(xs, ys, &r)
                                 : __builtin_mul_overflow(xs, ys, &r);
  if (!ovf) return Variant(static_cast<long long>(r));
  // On 64-bit overflow the operation is done again in doubles: 9223372036854775807 + 1 gives the
  // double 9223372036854775808, not a wrapped number.
  const double dx = a.AsDouble(), dy = b.AsDouble();
  return Variant(op == opAdd ? dx + dy : op == opSub ? dx - dy : dx * dy);
}

}  // namespace

// ---- Lifetime ---------------------------------------------------------------

void Variant::AddRef() noexcept {
  if (FType == varOleStr || FType == varUString) ++FText->Refs;
  else if (FType == varString) ++FBytes->Refs;
  else if (FType & varArray) ++FArray->Refs;
}

Variant& Variant::operator=(const Variant& o) noexcept {
  if (this != &o) {
    // The copy takes its reference before the old payload goes. This matters when o is an element
    // of the array that this variant holds, which the assignment may free.
    Variant c(o);
    swap(*this, c);
  }
  return *this;
}

void Variant::AppendText(StringView v) {
  // Only an unshared varUString grows in place; otherwise other holders would see the change.
  // Every other case is converted to text, joined and stored as a new varUString, so a number 12
  // with "3" appended becomes the text "123".
  if (FType == varUString && FText->Refs.load(std::memory_order_acquire) == 1) {
    FText->Text.append(v);
    return;
  }
  String joined = AsString();
  joined.append(v);
  *this = Variant(std::move(joined));
}

void Variant::SetText(StringView v) {
  if (FType == varUString && FText->Refs.load(std::memory_order_acquire) == 1) {
    FText->Text.assign(v);
    return;
  }
  *this = Variant(String(v));
}

void Variant::Clear() noexcept {
  const TVarType t = FType;
  FType = varEmpty;
  // A sole owner frees without the locked decrement: nobody else can be
  // counting on the record.
  auto release = [](auto* rec) {
    // The second test is still needed, since other holders may drop their references between the
    // load and the decrement.
    if (rec->Refs.load(std::memory_order_acquire) == 1 || --rec->Refs == 0) delete rec;
  };
  if (t == varOleStr || t == varUString) release(FText);
  else if (t == varString) release(FBytes);
  else if (t & varArray) release(FArray);
  FInt64 = 0;
}

Variant::Variant(const String& v) : FType(varUString), FInt64(0) {
  FText = new VarTextRec;
  FText->Text = v;
}
Variant::Variant(String&& v) : FType(varUString), FInt64(0) {
  FText = new VarTextRec;
  FText->Text = std::move(v);
}
Variant::Variant(StringView v) : Variant(String(v)) {}
Variant::Variant(const Char* v) : Variant(String(v ? v : u"")) {}

Variant Variant::FromAnsi(const AnsiString& v) {
  Variant r;
  auto* rec = new VarBytesRec;
  rec->Text = v;
  VarAccess::SetBytes(r, rec);
  return r;
}

Variant Variant::FromOleStr(const String& v) {
  Variant r(v);
  // The constructor stored a varUString; varOleStr uses the same record, so only the tag changes.
  r.FType = varOleStr;
  return r;
}

Variant Variant::FromDate(TDateTime v) noexcept {
  Variant r(v);
  // Same double payload under another tag. The date range is not checked here; VarAsType checks it
  // when converting other kinds.
  r.FType = varDate;
  return r;
}

Variant Variant::Null() noexcept {
  Variant r;
  r.FType = varNull;
  return r;
}

Variant NullVariant() { return Variant::Null(); }

Variant Variant::FromInt(Int64 v, TVarType kind) {
  // Object, range and record kinds are let in beside the integers and keep all 64 bits. Integer
  // kinds are cut to their width, so the payload is what that kind could store.
  if (!IsIntKind(kind) && kind != varObject && kind != varRange && kind != varRecord)
    CastError(varInt64, kind);
  Variant r;
  r.FType = kind;
  r.FInt64 = TruncateTo(v, kind);
  return r;
}

const String& Variant::RawText() const noexcept {
  static const String empty;
  // For other kinds the reference is to a shared empty string. For text it points into the record
  // and is good only until the variant changes.
  return IsTextKind(FType) ? FText->Text : empty;
}

const AnsiString& Variant::RawBytes() const noexcept {
  static const AnsiString empty;
  return FType == varString ? FBytes->Text : empty;
}

void Variant::SetInteger(Integer v) noexcept {
  // A variant that is already an Integer has no record to release, so Clear can be skipped.
  if (FType != varInteger) {
    Clear();
    FType = varInteger;
  }
  // Sign-extended to the full 64 bits, which the shortcuts in the operators rely on when they read
  // RawInt64.
  FInt64 = v;
}

void Variant::SetInt64(Int64 v) noexcept {
  if (FType != varInt64) {
    Clear();
    FType = varInt64;
  }
  FInt64 = v;
}

void Variant::SetDouble(double v) noexcept {
  if (FType != varDouble) {
    Clear();
    FType = varDouble;
  }
  FDouble = v;
}

// ---- Kind names and tests -----------------------------------------------------

String VarTypeAsText(TVarType t) {
  String base;
  // The flag bits are masked off for the name and return as prefixes, so a by-reference array of
  // Integer reads "Ref to Array of Integer".
  switch (t & varTypeMask) {
    case varEmpty: base = u"Empty"; break;
    case varNull: base = u"Null"; break;
    case varSmallint: base = u"Smallint"; break;
    case varInteger: base = u"Integer"; break;
    case varSingle: base = u"Single"; break;
    case varDouble: base = u"Double"; break;
    case varCurrency: base = u"Currency"; break;
    case varDate: base = u"Date"; break;
    case varOleStr: base = u"OleStr"; break;
    case varDispatch: base = u"Dispatch"; break;
    case varError: base = u"Error"; break;
    case varBoolean: base = u"Boolean"; break;
    case varVariant: base = u"Variant"; break;
    case varUnknown: base = u"Unknown"; break;
    case varShortInt: base = u"ShortInt"; break;
    case varByte: base = u"Byte"; break;
    case varWord: base = u"Word"; break;
    case varLongWord: base = u"LongWord"; break;
    case varInt64: base = u"Int64"; break;
    case varUInt64: base = u"UInt64"; break;
    case varObject: base = u"Object"; break;
    case varRange: base = u"Range"; break;
    case varRecord: base = u"Record"; break;
    case varString: base = u"String"; break;
    case varAny: base = u"Any"; break;
    case varUString: base = u"UnicodeString"; break;
    default: base = u"$" + IntToHex(t & varTypeMask, 4);
  }
  if (t & varArray) base = u"Array of " + base;
  if (t & varByRef) base = u"Ref to " + base;
  return base;
}

bool VarIsStr(const Variant& v) { return ClassOf(v.VType()) == cStr; }
bool VarIsOrdinal(const Variant& v) {
  const TCls c = ClassOf(v.VType());
  return c == cInt || c == cWide || c == cBool;
}
bool VarIsFloat(const Variant& v) {
  const TCls c = ClassOf(v.VType());
  // Currency and dates count as floats here, while VarIsNumeric takes currency but neither dates
  // nor booleans.
  return c == cFloat || c == cCurr || c == cDate;
}
bool VarIsNumeric(const Variant& v) {
  const TCls c = ClassOf(v.VType());
  return c == cInt || c == cWide || c == cFloat || c == cCurr;
}

// ---- Conversions ----------------------------------------------------------------

String VarToStr(const Variant& v) {
  const TVarType t = v.VType();
  switch (ClassOf(t)) {
    case cEmpty: case cNull: return String();
    case cInt: case cWide:
      // A UInt64 from 2^63 up is negative as an Int64, so it needs the unsigned formatter.
      return t == varUInt64 ? UIntToStr(static_cast<UInt64>(v.RawInt64())) : IntToStr(v.RawInt64());
    case cBool: return v.RawBoolean() ? u"True" : u"False";
    case cFloat: return FloatToStr(v.AsDouble());
    // The raw value counts ten-thousandths: 12345 is shown as 1.2345.
    case cCurr: return FloatToStr(double(v.RawInt64()) / 10000);
    case cDate: return DateTimeToStr(v.RawDouble());
    case cStr: return TextOf(v);
    default: CastError(t, varUString);
  }
}

String VarToStrDef(const Variant& v, const String& def) { return v.IsNull() ? def : VarToStr(v); }

String Variant::AsString() const { return VarToStr(*this); }

Variant VarAsType(const Variant& v, TVarType t) {
  const TVarType from = v.VType();
  if (t == from || t == varVariant) return v;
  // Any value may be turned into Null, so this comes before the test that refuses to turn Null
  // into something else.
  if (t == varNull) return NullVariant();
  const TCls c = ClassOf(from);
  if (c == cNull || (t & varArray) || (from & varArray)) CastError(from, t);
  if (t == varEmpty) return Variant();
  if (c == cOther) {
    // These kinds give up their payload to integer kinds only, cut to the width of the target.
    if ((from == varObject || from == varRange || from == varRecord) && IsIntKind(t))
      return Variant::FromInt(v.RawInt64(), t);
    CastError(from, t);
  }
  if (IsIntKind(t)) {
    // The value is first brought to 64 bits and then wrapped to the kind by FromInt. The double
    // 300.4 as varByte rounds to 300 and is stored as 44; the overflow error comes only when 64
    // bits do not suffice.
    Int64 i;
    switch (c) {
      case cEmpty: i = 0; break;
      case cInt: case cWide: i = v.RawInt64(); break;
      case cBool: i = v.RawBoolean() ? -1 : 0; break;
      case cCurr: i = CurrencyToInt(v.RawInt64()); break;
      case cFloat: case cDate: i = RoundToInt64(v.AsDouble(), from, t); break;
      default:
        if (!TextToInt64(TextOf(v), i)) CastError(from, t);
    }
    return Variant::FromInt(i, t);
  }
  switch (t) {
    case varSingle: {
      const double d = v.AsDouble();
      // Infinities and NaN pass into a Single; only a finite value too large for it is an
      // overflow.
      if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) OverflowError(from, t);
      return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(v.AsDouble());
    case varCurrency: return Variant(CurrencyOf(v));
    case varDate: {
      const double d = v.AsDouble();
      // NaN would also fail the range test below, but raises the overflow error and not the cast
      // error.
      if (std::isnan(d)) OverflowError(from, t);
      // Days of years 1 to 9999.
      if (!(d > -693594.0 && d < 2958466.0)) CastError(from, t);
      return Variant::FromDate(d);
    }
    case varBoolean: return Variant(v.AsBoolean());
    case varOleStr: case varString: case varUString: return TextOfKind(VarToStr(v), t);
    default: CastError(from, t);
  }
}

Integer Variant::AsInteger() const {
  if (FType == varInteger) return static_cast<Integer>(FInt64);
  // Larger integers wrap without an error: the Int64 5000000000 gives 705032704.
  return static_cast<Integer>(VarAsType(*this, varInteger).RawInt64());
}

Int64 Variant::AsInt64() const {
  if (FType == varInt64 || FType == varInteger) return FInt64;
  return VarAsType(*this, varInt64).RawInt64();
}

UInt64 Variant::AsUInt64() const { return static_cast<UInt64>(VarAsType(*this, varUInt64).RawInt64()); }

double Variant::AsDouble() const {
  switch (ClassOf(FType)) {
    case cEmpty: return 0;
    // Through OrdValue, so True gives -1 and a UInt64 is read as unsigned.
    case cInt: case cWide: case cBool: return double(OrdValue(*this));
    case cFloat: return FType == varSingle ? double(FSingle) : FDouble;
    case cDate: return FDouble;
    case cCurr: return double(FInt64) / 10000;
    case cStr: {
      double d;
      if (!TextToDouble(TextOf(*this), d)) CastError(FType, varDouble);
      return d;
    }
    default: CastError(FType, varDouble);
  }
}

Currency Variant::AsCurrency() const {
  // CurrencyOf would fail on these kinds too, but its error would name Double as the target.
  if (FType == varNull || ClassOf(FType) == cOther) CastError(FType, varCurrency);
  return CurrencyOf(*this);
}

TDateTime Variant::AsDate() const { return VarAsType(*this, varDate).RawDouble(); }

bool Variant::AsBoolean() const {
  switch (ClassOf(FType)) {
    case cEmpty: return false;
    case cBool: return FBool;
    case cInt: case cWide: case cCurr: return FInt64 != 0;
    case cFloat: case cDate: {
      const double d = AsDouble();
      // NaN is neither zero nor a usable truth value, so it raises an error.
      if (std::isnan(d)) OverflowError(FType, varBoolean);
      return d != 0;
    }
    case cStr: {
      bool b;
      if (!TextToBool(TextOf(*this), b)) CastError(FType, varBoolean);
      return b;
    }
    default: CastError(FType, varBoolean);
  }
}

// ---- Arithmetic -----------------------------------------------------------------

// Same-kind 32-bit integers and doubles skip the kind rules.
Variant operator+(const Variant& a, const Variant& b) {
  // Sums, differences and products of two 32-bit values fit in 64 bits, so no overflow check is
  // needed before IntResult picks the kind.
  if (a.VType() == b.VType()) {
    if (a.VType() == varInteger) return IntResult(a.RawInt64() + b.RawInt64(), false);
    if (a.VType() == varDouble) return Variant(a.RawDouble() + b.RawDouble());
  }
  return Arith(opAdd, a, b);
}
Variant operator-(const Variant& a, const Variant& b) {
  if (a.VType() == b.VType()) {
    if (a.VType() == varInteger) return IntResult(a.RawInt64() - b.RawInt64(), false);
    if (a.VType() == varDouble) return Variant(a.RawDouble() - b.RawDouble());
  }
  return Arith(opSub, a, b);
}
Variant operator*(const Variant& a, const Variant& b) {
  if (a.VType() == b.VType()) {
    if (a.VType() == varInteger) return IntResult(a.RawInt64() * b.RawInt64(), false);
    if (a.VType() == varDouble) return Variant(a.RawDouble() * b.RawDouble());
  }
  return Arith(opMul, a, b);
}
Variant operator-(const Variant& a) { return VarNeg(a); }

Variant operator/(const Variant& a, const Variant& b) {
  const TCls ca = ClassOf(a.VType()), cb = ClassOf(b.VType());
  if (ca == cOther || cb == cOther) InvalidOp();
  if (ca == cNull || cb == cNull) {
    // Null gives Null unless the other operand is Empty. That pair goes on and ends in a cast
    // error when Null is read as a double.
    if (ca != cEmpty && cb != cEmpty) return NullVariant();
  }
  const double y = cb == cStr ? TextNumber(b) : b.AsDouble();
  if (y == 0) {
    const double x = ca == cStr ? TextNumber(a) : a.AsDouble();
    // 0 / 0 and NaN / 0 are invalid operations, but with an empty operand the error is the zero
    // division, as it is for 1 / 0.
    if ((x == 0 || std::isnan(x)) && ca != cEmpty && cb != cEmpty)
      throw EInvalidOp(u"Invalid floating point operation");
    throw EZeroDivide(u"Floating point division by zero");
  }
  if (ca == cCurr && cb != cDate) {
    // Called only for its overflow error: a whole divisor must itself fit the currency range.
    if (cb == cInt || cb == cWide) CurrencyOf(b);  // range check
    // Between two currencies the factor 10000 cancels and is put back: 3.00 / 1.50 is 30000 /
    // 15000 * 10000 = 20000, which is 2. With another divisor it stays in the dividend: 3.00 / 2
    // gives 15000, which is 1.5.
    const double r = std::nearbyint(cb == cCurr ? double(a.RawInt64()) / double(b.RawInt64()) * 10000
                                                : double(a.RawInt64()) / y);
    if (!(r >= -kTwo63 && r < kTwo63)) OverflowError(varDouble, varCurrency);
    return Variant(Currency{static_cast<Int64>(r)});
  }
  if (cb == cCurr && (ca == cInt || ca == cWide)) CurrencyOf(a);  // range check
  const double x = ca == cStr ? TextNumber(a) : a.AsDouble();
  return Variant(x / y);
}

namespace {

// The order matters: IntOp takes everything from ioAnd on as logic or a shift.
enum TIntOp : uint8_t { ioDiv, ioMod, ioAnd, ioOr, ioXor, ioShl, ioShr };

Variant IntOp(TIntOp op, const Variant& a, const Variant& b) {
  const TCls ca = ClassOf(a.VType()), cb = ClassOf(b.VType());
  if (ca == cOther || cb == cOther) InvalidOp();
  // Logic and shifts keep an empty operand empty.
  if (op >= ioAnd && (ca == cEmpty || cb == cEmpty)) return Variant();
  if (ca == cNull || cb == cNull) {
    // Three-valued logic: false and null is the false operand, a true one or
    // null is the true operand.
    const Variant& o = ca == cNull ? b : a;
    if (o.VType() != varNull && (op == ioAnd || op == ioOr)) {
      const bool t = ClassOf(o.VType()) == cBool || ClassOf(o.VType()) == cStr ? o.AsBoolean() : o.AsDouble() != 0;
      // The operand itself is returned and keeps its kind: Null and 0 gives 0, Null or 5 gives 5,
      // and Null and 5 gives Null.
      if (op == ioAnd ? !t : t) return o;
    }
    return NullVariant();
  }
  if (op == ioAnd || op == ioOr || op == ioXor) {
    // Text is read as a boolean only beside a boolean; two texts are taken as integers. A boolean
    // beside a number works bit by bit as -1 or 0, so True and 6 is 6.
    const bool boolA = ca == cBool || (ca == cStr && cb == cBool);
    const bool boolB = cb == cBool || (cb == cStr && ca == cBool);
    if (boolA && boolB) {
      const bool x = a.AsBoolean(), y = b.AsBoolean();
      return Variant(op == ioAnd ? (x && y) : op == ioOr ? (x || y) : (x != y));
    }
  }
  const Int64 x = IntOperand(a), y = IntOperand(b);
  const bool wide = ca == cWide || cb == cWide;
  switch (op) {
    case ioDiv: case ioMod: {
      if (y == 0) IntZeroDivide();
      if (!wide) {
        // 32-bit operands divide as 32-bit numbers: Low(Integer) div -1 wraps.
        const Int64 xs = static_cast<int32_t>(static_cast<uint32_t>(x));
        const Int64 ys = static_cast<int32_t>(static_cast<uint32_t>(y));
        // Cutting to 32 bits can turn a nonzero divisor into zero: the text "4294967296" passes
        // the first test and becomes 0 here.
        if (ys == 0) IntZeroDivide();
        const Int64 r = op == ioDiv ? xs / ys : xs % ys;
        return Variant(static_cast<Integer>(static_cast<int32_t>(static_cast<uint32_t>(r))));
      }
      // This quotient does not fit Int64 and the C++ division would be undefined, so the wrapped
      // quotient and the remainder 0 are given directly.
      if (x == INT64_MIN && y == -1) return Variant(static_cast<long long>(op == ioDiv ? INT64_MIN : 0));
      return Variant(static_cast<long long>(op == ioDiv ? x / y : x % y));
    }
    case ioAnd: return IntResult(x & y, wide);
    case ioOr: return IntResult(x | y, wide);
    case ioXor: return IntResult(x ^ y, wide);
    case ioShl: case ioShr:
      // The count is masked as the machine does.
      if (wide) {
        const UInt64 u = static_cast<UInt64>(x);
        const unsigned n = static_cast<unsigned>(y) & 63;
        return Variant(static_cast<long long>(op == ioShl ? u << n : u >> n));
      } else {
        // Unsigned, so a right shift brings in zeros: -8 shr 1 is 2147483644. Only the low five
        // bits of the count matter, so a shift by 33 moves by 1.
        const uint32_t u = static_cast<uint32_t>(x);
        const unsigned n = static_cast<unsigned>(y) & 31;
        return Variant(static_cast<Integer>(op == ioShl ? u << n : u >> n));
      }
  }
  InvalidOp();
}

}  // namespace

Variant VarIntDiv(const Variant& a, const Variant& b) { return IntOp(ioDiv, a, b); }
Variant VarMod(const Variant& a, const Variant& b) { return IntOp(ioMod, a, b); }
Variant VarAnd(const Variant& a, const Variant& b) { return IntOp(ioAnd, a, b); }
Variant VarOr(const Variant& a, const Variant& b) { return IntOp(ioOr, a, b); }
Variant VarXor(const Variant& a, const Variant& b) { return IntOp(ioXor, a, b); }
Variant VarShl(const Variant& a, const Variant& b) { return IntOp(ioShl, a, b); }
Variant VarShr(const Variant& a, const Variant& b) { return IntOp(ioShr, a, b); }

Variant VarNot(const Variant& a) {
  const TVarType t = a.VType();
  switch (ClassOf(t)) {
    case cEmpty: return Variant(int8_t(-1));
    case cNull: return NullVariant();
    case cBool: return Variant(!a.RawBoolean());
    // FromInt cuts the complement to the same kind: for the Byte 1 it is -2, stored as 254.
    case cInt: case cWide: return Variant::FromInt(~a.RawInt64(), t);
    case cFloat: case cDate: case cCurr: return IntResult(~IntOperand(a), false);
    case cStr: {
      const String s = TextOf(a);
      Int64 i;
      // The integer reading comes first, so the text "0" gives -1 and not True. Only text that is
      // no integer is tried as a boolean.
      if (TextToInt64(s, i)) return IntResult(~i, false);
      bool b;
      if (TextToBool(s, b)) return Variant(!b);
      InvalidOp();
    }
    default: InvalidOp();
  }
}

Variant VarNeg(const Variant& a) {
  const TVarType t = a.VType();
  switch (t) {
    case varEmpty: return Variant(int16_t(0));
    case varNull: return NullVariant();
    case varSmallint: case varInteger: case varShortInt: case varInt64:
      // Signed kinds keep their kind; the lowest value wraps onto itself.
      return Variant::FromInt(static_cast<Int64>(0ULL - static_cast<UInt64>(a.RawInt64())), t);
    // An unsigned kind moves to a wider signed one that can hold the negative: Byte 200 gives -200
    // in 16 bits, and Word 40000 gives -40000 in 32.
    case varByte: return Variant(static_cast<int16_t>(-a.RawInt64()));
    case varWord: return Variant(static_cast<Integer>(-a.RawInt64()));
    case varLongWord: return IntResult(-a.RawInt64(), false);
    case varUInt64: {
      const UInt64 u = static_cast<UInt64>(a.RawInt64());
      // 2^63 is the largest value whose negative fits Int64; it gives the lowest Int64.
      if (u > (UInt64(1) << 63)) OverflowError(t, varInt64);
      return Variant(static_cast<long long>(0ULL - u));
    }
    // True counts as -1, so its negative is 1.
    case varBoolean: return Variant(static_cast<int16_t>(a.RawBoolean() ? 1 : 0));
    case varSingle: case varDouble: return Variant(-a.AsDouble());
    // Negated as unsigned because negating the lowest Int64 is undefined in C++; that value stays
    // as it is.
    case varCurrency: return Variant(Currency{static_cast<Int64>(0ULL - static_cast<UInt64>(a.RawInt64()))});
    case varDate: return Variant::FromDate(-a.RawDouble());
    case varOleStr: case varString: case varUString: return Variant(-TextNumber(a));
    default: InvalidOp();
  }
}

// ---- Comparison -----------------------------------------------------------------

namespace {

template <class T>
TVariantRelationship Rel(const T& x, const T& y) {
  return x < y ? vrLessThan : y < x ? vrGreaterThan : vrEqual;
}

TVariantRelationship RelD(double x, double y) {
  // vrNotEqual satisfies none of ==, <, >, <= and >=, so all five are false when NaN is involved.
  if (std::isnan(x) || std::isnan(y)) return vrNotEqual;
  return Rel(x, y);
}

}  // namespace

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (a.VType() == b.VType()) {
    if (a.VType() == varInteger) return Rel(a.RawInt64(), b.RawInt64());
    if (a.VType() == varDouble) return RelD(a.RawDouble(), b.RawDouble());
  }
  const TCls ca = ClassOf(a.VType()), cb = ClassOf(b.VType());
  // Empty sorts before everything else and Null after Empty but before the rest. Both tests come
  // before the one for unsupported kinds, so an array can be compared with Empty or Null.
  if (ca == cEmpty || cb == cEmpty) return ca == cb ? vrEqual : ca == cEmpty ? vrLessThan : vrGreaterThan;
  if (ca == cNull || cb == cNull) return ca == cb ? vrEqual : ca == cNull ? vrLessThan : vrGreaterThan;
  if (ca == cOther || cb == cOther) {
    // Two values of the same such kind can only be equal or not, judged by payload; they have no
    // order. Arrays raise the error even beside one another.
    if (a.VType() == b.VType() && !a.IsArray()) return a.RawInt64() == b.RawInt64() ? vrEqual : vrNotEqual;
    InvalidOp();
  }
  if (ca == cStr && cb == cStr) {
    // Byte strings compare byte by byte without decoding; other text pairs compare by UTF-16 unit,
    // so case counts.
    if (a.VType() == varString && b.VType() == varString)
      return Rel(VarAccess::Bytes(a)->Text, VarAccess::Bytes(b)->Text);
    return Rel(*TTextRef(a), *TTextRef(b));
  }
  if (ca == cBool && cb == cBool) return Rel(int(a.RawBoolean()), int(b.RawBoolean()));  // False first
  // A boolean meets text as its name.
  if ((ca == cBool && cb == cStr) || (ca == cStr && cb == cBool)) return Rel(VarToStr(a), VarToStr(b));
  // Beside a number the text is read as one: "10" is greater than 9, and text that is no number
  // raises the cast error.
  if (ca == cStr || cb == cStr) {
    const double x = ca == cStr ? TextNumber(a) : a.AsDouble();
    const double y = cb == cStr ? TextNumber(b) : b.AsDouble();
    return RelD(x, y);
  }
  // Ordinals (a boolean beside a number counts as -1 or 0; kind 21 as its bits).
  const bool ordA = ca == cInt || ca == cWide || ca == cBool, ordB = cb == cInt || cb == cWide || cb == cBool;
  if (ordA && ordB) {
    const Int64 x = ca == cBool ? -Int64(a.RawBoolean()) : a.RawInt64();
    const Int64 y = cb == cBool ? -Int64(b.RawBoolean()) : b.RawInt64();
    return Rel(x, y);
  }
  if (ca == cDate || cb == cDate) return RelD(a.AsDate(), b.AsDate());
  // Compared in ten-thousandths, so a float is rounded to four decimals first: 1.00004 equals the
  // currency 1.
  if (ca == cCurr || cb == cCurr) return Rel(a.AsCurrency().Raw, b.AsCurrency().Raw);
  return RelD(a.AsDouble(), b.AsDouble());
}

bool VarSameValue(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }
bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }
bool operator<(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrLessThan; }
bool operator>(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrGreaterThan; }
bool operator<=(const Variant& a, const Variant& b) {
  const TVariantRelationship r = VarCompareValue(a, b);
  return r == vrLessThan || r == vrEqual;
}
bool operator>=(const Variant& a, const Variant& b) {
  const TVariantRelationship r = VarCompareValue(a, b);
  return r == vrGreaterThan || r == vrEqual;
}

// ---- Arrays -----------------------------------------------------------------------

namespace {

[[noreturn]] void BadIndex() { throw EVariantBadIndexError(u"Variant or safe array index out of bounds"); }

VarArrayRec* ArrayOf(const Variant& v) {
  if (!v.IsArray()) throw EVariantInvalidArgError(u"Variant is not an array");
  return VarAccess::Arr(v);
}

// Converting Empty yields the kind's own zero: 0, False or empty text.
Variant ElementZero(TVarType t) { return t == varVariant ? Variant() : VarAsType(Variant(), t); }

bool ValidElemType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varOleStr: case varBoolean: case varVariant: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64: case varString: case varUString:
      return true;
    default: return false;
  }
}

}  // namespace

Variant VarArrayCreate(const Integer* bounds, Integer boundCount, TVarType elemType) {
  // bounds holds pairs of low and high, so an odd count is refused.
  if (boundCount <= 0 || (boundCount & 1) || !ValidElemType(elemType))
    throw EVariantInvalidArgError(u"Invalid argument");
  auto* r = new VarArrayRec;
  // Frees the record when one of the checks below raises; release hands it to the variant at the
  // end.
  std::unique_ptr<VarArrayRec> guard(r);
  r->ElemType = elemType;
  size_t total = 1;
  for (Integer i = 0; i < boundCount; i += 2) {
    // Worked out in 64 bits, since high minus low may exceed 32. The bounds 0 and 9 give 10
    // elements, and a high bound one below the low gives an empty dimension.
    const Int64 n = Int64(bounds[i + 1]) - bounds[i] + 1;
    if (n < 0 || n > INT32_MAX) throw EVariantInvalidArgError(u"Invalid argument");
    r->Bounds.push_back({static_cast<Integer>(n), bounds[i]});
    // Dividing the limit of 2^31 elements by n tests the product without computing one that might
    // overflow.
    if (n != 0 && total > (size_t(1) << 31) / size_t(n)) throw EOutOfMemory();
    total *= size_t(n);
  }
  r->Items.assign(total, ElementZero(elemType));
  Variant v;
  VarAccess::SetArr(v, varArray | elemType, guard.release());
  return v;
}

Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType elemType) {
  return VarArrayCreate(bounds.begin(), Integer(bounds.size()), elemType);
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  // An empty list gives the bounds 0 and -1, which is a valid array without elements.
  Variant v = VarArrayCreate({0, Integer(values.size()) - 1}, varVariant);
  VarArrayRec* r = VarAccess::Arr(v);
  size_t i = 0;
  for (const Variant& x : values) r->Items[i++] = x;
  return v;
}

void VarArrayRedim(Variant& a, Integer highBound) {
  ArrayOf(a);
  // Other variants sharing the array keep their old size.
  VarArrayRec* r = VarAccess::Unshare(a);
  TVarArrayBound& last = r->Bounds.back();
  const Int64 n = Int64(highBound) - last.LowBound + 1;
  if (n < 0 || n > INT32_MAX) throw EVariantInvalidArgError(u"Invalid argument");
  size_t inner = 1;
  for (size_t d = 0; d + 1 < r->Bounds.size(); ++d) inner *= size_t(r->Bounds[d].ElementCount);
  // The last dimension varies slowest here, so growing it keeps every element.
  const size_t total = inner * size_t(n);
  if (total > (size_t(1) << 31)) throw EOutOfMemory();
  // A 2 by 3 array whose last dimension grows to 4 goes from 6 to 8 items; the first six stay in
  // place and the new ones get the kind's zero. Shrinking cuts off the highest indices of the last
  // dimension.
  r->Items.resize(total, ElementZero(r->ElemType));
  last.ElementCount = static_cast<Integer>(n);
}

Integer VarArrayDimCount(const Variant& a) {
  return a.IsArray() ? Integer(VarAccess::Arr(a)->Bounds.size()) : 0;
}

Integer VarArrayLowBound(const Variant& a, Integer dim) {
  const VarArrayRec* r = ArrayOf(a);
  // Dimensions are counted from 1.
  if (dim < 1 || dim > Integer(r->Bounds.size())) throw EVariantInvalidArgError(u"Invalid argument");
  return r->Bounds[dim - 1].LowBound;
}

Integer VarArrayHighBound(const Variant& a, Integer dim) {
  const VarArrayRec* r = ArrayOf(a);
  if (dim < 1 || dim > Integer(r->Bounds.size())) throw EVariantInvalidArgError(u"Invalid argument");
  const TVarArrayBound& b = r->Bounds[dim - 1];
  // An empty dimension reports a high bound one below its low bound. The sum is made in 64 bits
  // because it may pass the Integer range before 1 is taken off.
  return static_cast<Integer>(Int64(b.LowBound) + b.ElementCount - 1);
}

namespace {
// Element offset with the last dimension varying slowest (see VarArrayRedim).
size_t ElementOffset(const VarArrayRec* r, const Integer* idx, Integer count) {
  if (count != Integer(r->Bounds.size())) BadIndex();
  size_t off = 0;
  // In a 2 by 3 array with low bounds 0, the indices 1 and 2 give first 2 and then 2 * 2 + 1 = 5,
  // the last of the six items.
  for (Integer d = count - 1; d >= 0; --d) {
    const TVarArrayBound& b = r->Bounds[d];
    const Int64 i = Int64(idx[d]) - b.LowBound;
    if (i < 0 || i >= b.ElementCount) BadIndex();
    off = off * size_t(b.ElementCount) + size_t(i);
  }
  return off;
}
}  // namespace

Variant Variant::GetElement(const Integer* indices, Integer count) const {
  const VarArrayRec* r = ArrayOf(*this);
  return r->Items[ElementOffset(r, indices, count)];
}

void Variant::PutElement(const Integer* indices, Integer count, const Variant& v) {
  const VarArrayRec* r0 = ArrayOf(*this);
  const size_t off = ElementOffset(r0, indices, count);
  // Indices and value are checked before the array is unshared, so a failing call changes nothing.
  // conv also holds its own reference, in case v is an element of this array.
  Variant conv = r0->ElemType == varVariant ? v : VarAsType(v, r0->ElemType);
  // r0 may be gone after this call, so only r is used from here on. The offset still holds because
  // the copy has the same shape.
  VarArrayRec* r = VarAccess::Unshare(*this);
  r->Items[off] = std::move(conv);
}

Variant Variant::GetElement(std::initializer_list<Integer> indices) const {
  return GetElement(indices.begin(), Integer(indices.size()));
}

void Variant::PutElement(std::initializer_list<Integer> indices, const Variant& v) {
  PutElement(indices.begin(), Integer(indices.size()), v);
}
