// The run time's variant: a 16-byte tagged value whose 16-bit kind code says what
// the payload is (the OLE Automation codes 0 to 21, 0x100 for byte text, 0x102 for
// UTF-16 text, 0x2000 for arrays), with the arithmetic, comparison and conversion
// of the run time's variant library.
//
// Numbers are stored inline and never allocate. Text and arrays are shared,
// reference-counted payloads: copying a variant that holds text shares the text;
// an array is copied on its first write through a shared copy, so arrays keep
// value semantics.
//
// Mixed kinds: an operation first settles on a common kind. Null wins over every
// other kind in arithmetic; an empty value counts as 0 (or empty text) beside
// another operand. Text beside a number is read as a double; two texts concatenate
// under "+". Booleans count as -1 and 0. A date stays a date under "+" and "-"
// (but date - date is a double); currency stays currency beside other numbers.
// Integer results take the 32-bit kind when every operand fits 32 bits and the
// result does, else the 64-bit kind; a 64-bit overflow gives a double.
// Failures raise EVariantInvalidOpError, EVariantTypeCastError,
// EVariantOverflowError, EDivByZero (integer) or EZeroDivide (real division).
#pragma once

#include <atomic>
#include <initializer_list>

#include "rtl/sysutils.h"

using TVarType = uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
// Kinds of the script engine's own: an object handle, a range (lower bound in the
// high 32 bits, upper in the low 32) and a record. Their payload is 64 bits that
// convert to integers as they are; other operations on them are invalid.
constexpr TVarType varObject = 0x0016;
constexpr TVarType varRange = 0x0017;
constexpr TVarType varRecord = 0x0024;
constexpr TVarType varString = 0x0100;
constexpr TVarType varAny = 0x0101;
constexpr TVarType varUString = 0x0102;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// Currency: a fixed-point number with four decimals, held as value * 10000.
struct Currency {
  Int64 Raw = 0;
  static constexpr Currency FromRaw(Int64 r) { return Currency{r}; }
  friend bool operator==(const Currency&, const Currency&) = default;
};

enum TVariantRelationship : uint8_t { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

VM_EXCEPTION(EVariantError, Exception)
VM_EXCEPTION(EVariantInvalidOpError, EVariantError)
VM_EXCEPTION(EVariantTypeCastError, EVariantError)
VM_EXCEPTION(EVariantOverflowError, EVariantError)
VM_EXCEPTION(EVariantBadIndexError, EVariantError)
VM_EXCEPTION(EVariantInvalidArgError, EVariantError)

namespace rtl_detail {
struct VarTextRec;
struct VarBytesRec;
struct VarArrayRec;
}  // namespace rtl_detail

struct TVarArrayBound {
  Integer ElementCount = 0;
  Integer LowBound = 0;
};

class Variant {
 public:
  Variant() noexcept : FType(varEmpty), FInt64(0) {}
  // Numbers carry no payload to count, so copies and destruction of them stay
  // inline.
  Variant(const Variant& o) noexcept : FType(o.FType), FInt64(o.FInt64) {
    if (Shared(FType)) AddRef();
  }
  Variant(Variant&& o) noexcept : FType(o.FType), FInt64(o.FInt64) { o.FType = varEmpty; }
  ~Variant() {
    if (Shared(FType)) Clear();
  }
  Variant& operator=(const Variant& o) noexcept;
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      if (Shared(FType)) Clear();
      FType = o.FType;
      FInt64 = o.FInt64;
      o.FType = varEmpty;
    }
    return *this;
  }

  // Each C++ type gives the kind of the run time's typed variable of that type.
  Variant(bool v) noexcept : FType(varBoolean), FInt64(0) { FBool = v; }
  Variant(int8_t v) noexcept : FType(varShortInt), FInt64(v) {}
  Variant(uint8_t v) noexcept : FType(varByte), FInt64(v) {}
  Variant(int16_t v) noexcept : FType(varSmallint), FInt64(v) {}
  Variant(uint16_t v) noexcept : FType(varWord), FInt64(v) {}
  Variant(int32_t v) noexcept : FType(varInteger), FInt64(v) {}
  Variant(uint32_t v) noexcept : FType(varLongWord), FInt64(v) {}
  Variant(long v) noexcept : FType(varInt64), FInt64(v) {}
  Variant(long long v) noexcept : FType(varInt64), FInt64(v) {}
  Variant(unsigned long v) noexcept : FType(varUInt64), FInt64(Int64(v)) {}
  Variant(unsigned long long v) noexcept : FType(varUInt64), FInt64(Int64(v)) {}
  Variant(float v) noexcept : FType(varSingle), FInt64(0) { FSingle = v; }
  Variant(double v) noexcept : FType(varDouble), FInt64(0) { FDouble = v; }
  Variant(Currency v) noexcept : FType(varCurrency), FInt64(v.Raw) {}
  Variant(const String& v);
  Variant(String&& v);
  Variant(StringView v);
  Variant(const Char* v);
  Variant(const char*) = delete;  // byte text must say its kind: FromAnsi
  // Byte text (kind 0x100); its bytes are taken as UTF-8 where text is needed.
  static Variant FromAnsi(const AnsiString& v);
  static Variant FromOleStr(const String& v);
  static Variant FromDate(TDateTime v) noexcept;
  static Variant Null() noexcept;
  // A value of an integer kind (2, 3, 16 to 21) or of the engine's 64-bit kinds
  // (22, 23, 36) holding v's low bits as that kind stores them.
  static Variant FromInt(Int64 v, TVarType kind);

  TVarType VType() const noexcept { return FType; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }
  // The value became empty (Unassigned).
  void Clear() noexcept;

  // Payload readers of a value known to be of the kind; no conversion.
  Int64 RawInt64() const noexcept { return FInt64; }
  double RawDouble() const noexcept { return FDouble; }
  float RawSingle() const noexcept { return FSingle; }
  bool RawBoolean() const noexcept { return FBool; }
  // Text of kinds 8 and 0x102 (empty for others); no conversion.
  const String& RawText() const noexcept;
  // The bytes of a byte text (empty for other kinds).
  const AnsiString& RawBytes() const noexcept;

  // Conversions (the run time's implicit casts of a variant).
  Integer AsInteger() const;
  Int64 AsInt64() const;
  UInt64 AsUInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDate() const;
  bool AsBoolean() const;
  String AsString() const;  // VarToStr: empty and null give empty text

  // Writes a 32-bit integer, double or int64 in place when the value already is
  // of that kind, so reused slots never touch a payload.
  // Appends to UTF-16 text (kind 0x102) in place when the text is not shared;
  // a shared text is copied once. Other kinds become the joined text.
  void AppendText(StringView v);
  // Makes the value UTF-16 text (kind 0x102), reusing an unshared text's storage.
  void SetText(StringView v);
  void SetInteger(Integer v) noexcept;
  void SetInt64(Int64 v) noexcept;
  void SetDouble(double v) noexcept;

  // Array access (the indices count one per dimension).
  Variant GetElement(std::initializer_list<Integer> indices) const;
  void PutElement(std::initializer_list<Integer> indices, const Variant& v);
  Variant GetElement(const Integer* indices, Integer count) const;
  void PutElement(const Integer* indices, Integer count, const Variant& v);

  friend void swap(Variant& a, Variant& b) noexcept {
    std::swap(a.FType, b.FType);
    std::swap(a.FInt64, b.FInt64);
  }

 private:
  friend struct VarAccess;
  // Kinds whose payload is a counted, shared record (texts and arrays).
  static constexpr bool Shared(TVarType t) noexcept { return t == varOleStr || t >= varString; }
  void AddRef() noexcept;
  TVarType FType;
  uint16_t FPad[3] = {0, 0, 0};
  union {
    Int64 FInt64;
    double FDouble;
    float FSingle;
    bool FBool;
    rtl_detail::VarTextRec* FText;
    rtl_detail::VarBytesRec* FBytes;
    rtl_detail::VarArrayRec* FArray;
  };
};

static_assert(sizeof(Variant) == 16, "a variant is 16 bytes");

// Unassigned and Null values.
inline const Variant Unassigned;
Variant NullVariant();

inline TVarType VarType(const Variant& v) { return v.VType(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
bool VarIsStr(const Variant& v);
bool VarIsOrdinal(const Variant& v);
bool VarIsFloat(const Variant& v);
bool VarIsNumeric(const Variant& v);
// Kind name for messages ("Integer", "UnicodeString", "Array of Integer"...).
String VarTypeAsText(TVarType t);

// Conversion to another kind (0 to 21, 0x100, 0x102, 12 to keep the value).
Variant VarAsType(const Variant& v, TVarType t);
String VarToStr(const Variant& v);
String VarToStrDef(const Variant& v, const String& def);

// Arithmetic and logic.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
Variant VarIntDiv(const Variant& a, const Variant& b);
Variant VarMod(const Variant& a, const Variant& b);
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarNeg(const Variant& a);

// Comparisons. Empty equals only empty and null only null; both sort below
// every other value (empty below null). Text compares by code unit; text beside
// a number is read as a number.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool VarSameValue(const Variant& a, const Variant& b);
bool operator==(const Variant& a, const Variant& b);
inline bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Variant arrays. Bounds are [low, high] pairs, one pair per dimension.
Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType elemType);
Variant VarArrayCreate(const Integer* bounds, Integer boundCount, TVarType elemType);
Variant VarArrayOf(std::initializer_list<Variant> values);
// Changes the high bound of the last dimension; kept elements stay.
void VarArrayRedim(Variant& a, Integer highBound);
Integer VarArrayDimCount(const Variant& a);
Integer VarArrayLowBound(const Variant& a, Integer dim);
Integer VarArrayHighBound(const Variant& a, Integer dim);
