// The value helpers' methods and their reflection.
#include "rtti/valuehelpers.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "rtl/floattext.h"
#include "rtti/rttitypes.h"

// Gives plain texts, integers and floating-point numbers the methods that scripts call on them, by
// registering routines on helper classes whose Value holds the operand. The VM_RTTI blocks list
// the routines, and the functions above them do the searching, quoting, splitting and bit work.
// HelperMethod registers an instance method and, if its parameters and result are simple enough,
// also stores a direct form that HelperDirectCall later finds by method. Text positions are
// 0-based, and bad ranges raise through OutOfRange. Text methods return new values and leave Value
// alone, while BuildUp, SetBytes and SetWords of the floating-point helpers change it.
VM_IMPLEMENT_CLASS(TValueHelper)
VM_IMPLEMENT_CLASS(TStringHelper)
VM_IMPLEMENT_CLASS(TIntegerHelper)
VM_IMPLEMENT_CLASS(TDoubleHelper)
VM_IMPLEMENT_CLASS(TSingleHelper)

namespace {

using TStrs = std::vector<String>;

// Texts made from a count stay below this many units: a script cannot ask for gigabytes.
constexpr Integer kMaxHelperLength = 1 << 24;

// Reports whichever number was refused, so the Index in the message may also be a count, a width
// or a length.
[[noreturn]] void OutOfRange(Int64 Index) {
  throw EArgumentOutOfRangeException(u"Index %d out of range", {Int64(Index)});
}

// A 0-based start and count within a text of Len units.
void CheckRange(size_t Len, Integer Start, Integer Count) {
  // A start equal to the length is allowed and means the end of the text, where an insertion or an
  // empty range is valid. Since Start is known to fit, Len - Start cannot wrap, and comparing
  // against it avoids an overflowing sum. With Len 5 and Start 3, a Count of 2 passes and 3
  // raises.
  if (Start < 0 || size_t(Start) > Len) OutOfRange(Start);
  if (Count < 0 || size_t(Count) > Len - size_t(Start)) OutOfRange(Count);
}

Integer Found(size_t At) { return At == String::npos ? -1 : Integer(At); }

// Where V first occurs in S from From on; an empty V occurs nowhere (as Pos finds it).
Integer Search(StringView S, const String& V, size_t From) {
  // The position found counts from the start of S, not from From.
  return V.empty() ? -1 : Found(S.find(V, From));
}

// The first of Chars (each text's first unit) in S[Start, Start + Count), or -1.
Integer FirstOfAny(const String& S, const TStrs& Chars, Integer Start, Integer Count) {
  // The check makes sure that Start + Count stays within the text. The text is the outer loop, so
  // the leftmost position wins whatever the order of Chars; empty entries are skipped because they
  // have no first unit.
  CheckRange(S.size(), Start, Count);
  for (Integer i = Start; i < Start + Count; ++i)
    for (const String& c : Chars)
      if (!c.empty() && S[size_t(i)] == c[0]) return i;
  return -1;
}

// The last of Chars at or before Start, looking back over Count units.
Integer LastOfAny(const String& S, const TStrs& Chars, Integer Start, Integer Count) {
  // An empty text has no valid Start, so it answers -1 before the checks could raise. Otherwise
  // the positions searched run from Start down to Start - Count + 1, and Count may be at most
  // Start + 1, which reaches index 0.
  if (S.empty()) return -1;
  if (Start < 0 || size_t(Start) >= S.size()) OutOfRange(Start);
  if (Count < 0 || Count > Start + 1) OutOfRange(Count);
  for (Integer i = Start; i > Start - Count; --i)
    for (const String& c : Chars)
      if (!c.empty() && S[size_t(i)] == c[0]) return i;
  return -1;
}

// Finds the last occurrence that lies wholly inside the Count units ending at Start. For "ababa",
// V "ab", Start 4 and Count 5, the search begins at 4 - 2 + 1 = 3, fails there and matches at 2.
// With Count 2 the lowest start is 3, so the result is -1.
Integer LastOf(const String& S, const String& V, Integer Start, Integer Count) {
  if (S.empty()) return -1;
  if (Start < 0 || size_t(Start) >= S.size()) OutOfRange(Start);
  if (Count < 0 || Count > Start + 1) OutOfRange(Count);
  const Integer lowest = Start - Count + 1;
  // A V longer than the window cannot fit in it.
  if (Integer(V.size()) > Count) return -1;
  for (Integer i = Start - Integer(V.size()) + 1; i >= lowest; --i)
    if (S.compare(size_t(i), V.size(), V) == 0) return i;
  return -1;
}

// The first of Chars outside quoted stretches.
Integer FirstOfAnyUnquoted(const String& S, const TStrs& Chars, Char StartQuote, Char EndQuote, Integer Start,
                           Integer Count) {
  // Quotes are tracked from Start on, so a range that begins inside a quoted stretch is read as if
  // it were outside. A quote that is not closed hides the rest of the range.
  CheckRange(S.size(), Start, Count);
  Integer depth = 0;
  for (Integer i = Start; i < Start + Count; ++i) {
    const Char c = S[size_t(i)];
    if (depth > 0) {
      // The end quote is tested first, so with equal quote characters the second one closes the
      // stretch. With different ones they nest: in "(a,(b),c),d" the depth goes 1, 2, 1, 0 and the
      // first comma outside is at index 9.
      if (c == EndQuote) --depth;
      else if (c == StartQuote && StartQuote != EndQuote) ++depth;
      continue;
    }
    if (c == StartQuote) {
      depth = 1;
      continue;
    }
    for (const String& a : Chars)
      if (!a.empty() && c == a[0]) return i;
  }
  return -1;
}

// A width no greater than the length, negative ones included, returns the text unchanged; the
// subtraction below therefore cannot wrap. "ab" with width 5 padded on the left gets three fill
// units in front.
String Padded(const String& S, Integer Width, Char Pad, bool Left) {
  if (Width > kMaxHelperLength) OutOfRange(Width);
  if (Width <= Integer(S.size())) return S;
  const String fill(size_t(Width) - S.size(), Pad);
  return Left ? fill + S : S + fill;
}

// Text that lacks the quote at either end comes back as it is. Inside, a doubled quote becomes
// one: 'it''s' gives it's.
String DeQuoted(const String& S, Char Quote) {
  if (S.size() < 2 || S.front() != Quote || S.back() != Quote) return S;
  String r;
  for (size_t i = 1; i + 1 < S.size(); ++i) {
    r += S[i];
    // Skips the second quote of a pair. The bound i + 2 < size keeps the closing quote from being
    // taken as that second one.
    if (S[i] == Quote && i + 2 < S.size() && S[i + 1] == Quote) ++i;
  }
  return r;
}

// The reverse of DeQuoted: quotes inside are doubled, so it's becomes 'it''s' and an empty text
// becomes two quotes.
String Quoted(const String& S, Char Quote) {
  String r(1, Quote);
  for (Char c : S) {
    r += c;
    if (c == Quote) r += c;
  }
  return r + Quote;
}

// An empty text gives no parts, but separators at the edges or side by side give empty ones:
// "a,,b" splits into "a", "" and "b", and "a," into "a" and "".
TStrs SplitAt(const String& S, const TStrs& Separators) {
  TStrs parts;
  if (S.empty()) return parts;
  size_t from = 0, i = 0;
  while (i < S.size()) {
    size_t len = 0;
    // The first separator in the list that matches wins, not the longest. With "-" listed before
    // "--", "a--b" yields an empty part in the middle. Empty separators are skipped, as they would
    // match everywhere without moving on.
    for (const String& sep : Separators)
      if (!sep.empty() && S.compare(i, sep.size(), sep) == 0) {
        len = sep.size();
        break;
      }
    if (len) {
      parts.push_back(S.substr(from, i - from));
      i += len;
      from = i;
    } else {
      ++i;
    }
  }
  parts.push_back(S.substr(from));
  return parts;
}

// Reduces a comparison result of any size to -1, 0 or 1, so scripts can compare it with fixed
// values.
Integer Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// The bits of a floating-point value, for the byte and word views and the parts.
template <class F>
struct TFloatBits {
  using U = std::conditional_t<sizeof(F) == 8, uint64_t, uint32_t>;
  // The IEEE 754 layout: one sign bit, then the exponent stored with a bias added, then the
  // fraction. A double has 11 exponent and 52 fraction bits, a single 8 and 23.
  static constexpr int kFractionBits = sizeof(F) == 8 ? 52 : 23;
  static constexpr int kBias = sizeof(F) == 8 ? 1023 : 127;
  static constexpr U kExponentMask = sizeof(F) == 8 ? 0x7FF : 0xFF;
  static U Of(F v) {
    // Copying the bytes is the defined way to see a float's bits; reading it through a pointer to
    // an integer type would break the aliasing rules.
    U u;
    std::memcpy(&u, &v, sizeof u);
    return u;
  }
  static F From(U u) {
    F v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  static U Fraction(F v) { return Of(v) & ((U(1) << kFractionBits) - 1); }
  static int RawExponent(F v) { return int((Of(v) >> kFractionBits) & kExponentMask); }
  // Tests the sign bit itself, so negative zero counts as negative although it compares equal to
  // 0.
  static bool Negative(F v) { return (Of(v) >> (sizeof(F) * 8 - 1)) != 0; }
  // 0 zero, 2 denormal, 4 positive, 6 infinity, 8 not a number; odd values negative.
  static Integer SpecialType(F v) {
    // The order matters. Not a number is taken out first and carries no sign in the result; zero
    // has to come before the denormal test, because both have a raw exponent of 0. Negative zero
    // gives 1 and negative infinity 7.
    if (std::isnan(v)) return 8;
    const Integer neg = Negative(v) ? 1 : 0;
    if (std::isinf(v)) return 6 + neg;
    if (v == 0) return neg;
    if (RawExponent(v) == 0) return 2 + neg;
    return 4 + neg;
  }
  // Removes the bias: 8.0 as a double has the raw exponent 1026, and 1026 - 1023 = 3. Denormal
  // values share the smallest normal exponent, -1022 for a double, and zero is reported as 0.
  static Integer Exponent(F v) {
    const int e = RawExponent(v);
    if (e == 0) return Fraction(v) == 0 ? 0 : 1 - kBias;
    return e - kBias;
  }
  // Normal numbers have a leading 1 that is not stored, so it is added here; zero, denormals,
  // infinities and not-a-number return the bare fraction. For the double 1.5 this is 2^52 + 2^51,
  // which FractionValue divides by 2^52 to get 1.5.
  static UInt64 Mantissa(F v) {
    const int e = RawExponent(v);
    return e == 0 || e == int(kExponentMask) ? UInt64(Fraction(v)) : UInt64(Fraction(v) | (U(1) << kFractionBits));
  }
  // The significand as a number from 1 to 2 (0 to 1 for denormal values).
  static double FractionValue(F v) {
    return double(Mantissa(v)) / double(UInt64(1) << kFractionBits);
  }
  static F BuildUp(bool SignFlag, UInt64 M, Integer E) {
    // The sum is made in 64 bits so that an extreme E cannot overflow before the check. For a
    // double E may run from -1023 to 1024; the two ends are the raw exponents reserved for zero or
    // denormals and for infinity or not-a-number.
    const Int64 raw = Int64(E) + kBias;
    if (raw < 0 || raw > Int64(kExponentMask)) OutOfRange(E);
    // M is cut to the fraction bits, so a leading 1 as returned by Mantissa does no harm. M = 0
    // and E = 3 give the raw exponent 1026 and the value 8.0.
    const U bits = (SignFlag ? U(1) << (sizeof(F) * 8 - 1) : U(0)) | (U(raw) << kFractionBits) |
                   (U(M) & ((U(1) << kFractionBits) - 1));
    return From(bits);
  }
  // Index 0 is the least significant byte whatever the machine's byte order, since the value is
  // shifted and not read from memory. The double 1.0 has the bits 3FF0000000000000, so byte 7 is
  // 63 and byte 6 is 240.
  static Integer Byte(F v, Cardinal Index) {
    if (Index >= sizeof(F)) OutOfRange(Index);
    return Integer((Of(v) >> (8 * Index)) & 0xFF);
  }
  static Integer Word(F v, Cardinal Index) {
    if (Index >= sizeof(F) / 2) OutOfRange(Index);
    return Integer((Of(v) >> (16 * Index)) & 0xFFFF);
  }
  // Clears the addressed byte and puts in the low 8 bits of B, so 256 stores 0. SetWord does the
  // same with 16 bits.
  static F SetByte(F v, Cardinal Index, Integer B) {
    if (Index >= sizeof(F)) OutOfRange(Index);
    const U mask = U(0xFF) << (8 * Index);
    return From((Of(v) & ~mask) | (U(uint8_t(B)) << (8 * Index)));
  }
  static F SetWord(F v, Cardinal Index, Integer W) {
    if (Index >= sizeof(F) / 2) OutOfRange(Index);
    const U mask = U(0xFFFF) << (16 * Index);
    return From((Of(v) & ~mask) | (U(uint16_t(W)) << (16 * Index)));
  }
};

}  // namespace

// Accepts true and false in any letter case and then any number, where nonzero means true: "2" is
// true and "0" is false. Surrounding blanks are ignored, but the error shows the text as it was
// given.
bool TextToBoolean(const String& S) {
  const String t = Trim(S);
  if (SameText(t, u"true")) return true;
  if (SameText(t, u"false")) return false;
  Extended v;
  if (TryStrToFloat(t, v)) return v != 0;
  throw EConvertError(u"'%s' is not a valid boolean value", {S});
}

// Packs a script value for Format. Small integer types share the int form, wider ones go through a
// signed 64-bit number, and every type not listed is passed as its text.
TVarRec VariantToVarRec(const Variant& V) {
  switch (V.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return TVarRec(int(V.AsInteger()));
    case varLongWord: case varInt64: case varUInt64: return TVarRec(static_cast<long long>(V.AsInt64()));
    case varSingle: case varDouble: case varCurrency: return TVarRec(V.AsDouble());
    case varBoolean: return TVarRec(V.AsBoolean());
    default: return TVarRec(V.AsString());
  }
}

namespace {

// Direct forms by method, filled while the helper types are built.
std::unordered_map<const TRttiMethod*, THelperDirectCall>& DirectCalls() {
  // Being local to the function, the map is made at its first use and so exists whichever
  // registration asks for it first. The keys are the addresses of methods owned by their types.
  static std::unordered_map<const TRttiMethod*, THelperDirectCall> calls;
  return calls;
}

// A direct argument is an Integer by value or a String that the routine cannot modify. String& is
// left out because the direct path writes nothing back.
template <class A>
constexpr bool kDirectArg = (std::is_same_v<std::remove_cvref_t<A>, String> &&
                             (!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>)) ||
                            std::is_same_v<A, Integer>;
template <class R>
constexpr bool kDirectResult = std::is_same_v<R, String> || std::is_same_v<R, Integer> || std::is_same_v<R, bool>;

// An argument read in place: a text is referred to, not copied.
template <class A>
struct TDirectArg {
  Integer Value = 0;
  // Takes varInteger alone and does not convert. Any other variant type makes the direct call
  // decline, so that conversions remain the job of the general call.
  bool Read(const Variant& V) {
    if (V.VType() != varInteger) return false;
    Value = V.AsInteger();
    return true;
  }
  Integer Get() const { return Value; }
};
template <>
struct TDirectArg<String> {
  // Points into the caller's variant, so the variant must stay alive and unchanged until the
  // routine returns. Get may be used only after Read has succeeded.
  const String* Value = nullptr;
  bool Read(const Variant& V) {
    if (V.VType() != varUString) return false;
    Value = &V.RawText();
    return true;
  }
  const String& Get() const { return *Value; }
};

// Reads all arguments before calling. The first one of an unexpected type stops the fold and
// returns false, with Fn not run and Res untouched, so the caller can still take the general path.
// Args must hold at least as many entries as Fn has parameters.
template <class H, class R, class... A, size_t... N>
bool CallDirect(R (*Fn)(H*, A...), H* Self, const Variant* const* Args, Variant& Res, std::index_sequence<N...>) {
  std::tuple<TDirectArg<std::remove_cvref_t<A>>...> a;
  if (!(std::get<N>(a).Read(*Args[N]) && ...)) return false;
  Res = Variant(Fn(Self, std::get<N>(a).Get()...));
  return true;
}

// An instance method of a helper, with its direct form when its shape has one.
template <class H, class R, class... A>
TRttiMethod* HelperMethod(TRttiClassBuilder<H>& B, const char16_t* Name, R (*Fn)(H*, A...)) {
  TRttiMethod* m = B.InstanceMethod(Name, Fn);
  // Routines with array or bool parameters, other result types or more than two arguments are
  // registered without a direct form. The direct form casts Self straight to H, so it must be
  // given a helper of the class the method was registered for.
  if constexpr (kDirectResult<R> && (kDirectArg<A> && ...) && sizeof...(A) <= 2)
    DirectCalls()[m] = [Fn](TValueHelper* Self, const Variant* const* Args, Variant& Res) {
      return CallDirect(Fn, static_cast<H*>(Self), Args, Res, std::index_sequence_for<A...>{});
    };
  return m;
}

}  // namespace

// Returns null if the method has no direct form, which includes any method whose helper type has
// not been built yet. The pointer stays good as more methods are added, since unordered_map does
// not move its elements when it grows.
const THelperDirectCall* HelperDirectCall(const TRttiMethod* Method) {
  const auto& calls = DirectCalls();
  const auto it = calls.find(Method);
  return it == calls.end() ? nullptr : &it->second;
}

VM_RTTI(TValueHelper, u"System.SysUtils") {}

// R.Method registers routines called on the type itself, HelperMethod those that work on Value.
// Overloads share a name and differ in their parameters. The plus before each lambda turns it into
// a function pointer, from which the templates deduce the signature.
VM_RTTI(TStringHelper, u"System.SysUtils") {
  using S = TStringHelper;
  R.Method(u"Compare", +[](const String& A, const String& B) { return Sign(CompareStr(A, B)); });
  R.Method(u"CompareOrdinal", +[](const String& A, const String& B) { return Sign(CompareStr(A, B)); });
  R.Method(u"CompareText", +[](const String& A, const String& B) { return Sign(CompareText(A, B)); });
  HelperMethod(R, u"CompareTo", +[](S* I, const String& B) { return Sign(CompareStr(I->Value, B)); });
  HelperMethod(R, u"Contains", +[](S* I, const String& V) { return Search(I->Value, V, 0) >= 0; });
  R.Method(u"Copy", +[](const String& A) { return A; });
  // Count characters from SourceIndex into Destination from DestinationIndex
  // (all 0-based); a range outside either is an error.
  HelperMethod(R, u"CopyTo", +[](S* I, Integer SourceIndex, TStrs& Destination, Integer DestinationIndex, Integer Count) {
    // Both ranges are checked before the first write, so a refused copy leaves Destination as it
    // was. It is a var parameter, which means that the changed array travels back to the caller
    // after the call.
    CheckRange(I->Value.size(), SourceIndex, Count);
    CheckRange(Destination.size(), DestinationIndex, Count);
    for (Integer k = 0; k < Count; ++k)
      Destination[size_t(DestinationIndex + k)] = String(1, I->Value[size_t(SourceIndex + k)]);
  });
  // Only the first unit of C is counted, and an empty C gives 0.
  HelperMethod(R, u"CountChar", +[](S* I, const String& C) {
    Integer n = 0;
    if (!C.empty())
      for (Char c : I->Value) n += c == C[0];
    return n;
  });
  R.Method(u"Create", +[](const String& C, Integer Count) {
    // The limit is applied before any memory is taken. An empty C fills the text with null
    // characters.
    if (Count < 0 || Count > kMaxHelperLength) OutOfRange(Count);
    return String(size_t(Count), C.empty() ? Char(0) : C[0]);
  });
  HelperMethod(R, u"DeQuotedString", +[](S* I) { return DeQuoted(I->Value, u'\''); });
  HelperMethod(R, u"DeQuotedString", +[](S* I, const String& Q) { return DeQuoted(I->Value, Q.empty() ? u'\'' : Q[0]); });
  R.Method(u"EndsText", +[](const String& Sub, const String& T) {
    // The length test must come first, since the unsigned subtraction would wrap for a Sub longer
    // than T.
    return Sub.size() <= T.size() && SameText(T.substr(T.size() - Sub.size()), Sub);
  });
  HelperMethod(R, u"EndsWith", +[](S* I, const String& V) {
    return V.size() <= I->Value.size() && I->Value.compare(I->Value.size() - V.size(), V.size(), V) == 0;
  });
  HelperMethod(R, u"EndsWith", +[](S* I, const String& V, bool IgnoreCase) {
    if (V.size() > I->Value.size()) return false;
    const String tail = I->Value.substr(I->Value.size() - V.size());
    return IgnoreCase ? AnsiLowerCase(tail) == AnsiLowerCase(V) : tail == V;
  });
  HelperMethod(R, u"Equals", +[](S* I, const String& V) { return I->Value == V; });
  R.Method(u"Equals", +[](const String& A, const String& B) { return A == B; });
  R.Method(u"Format", +[](const String& F, const std::vector<Variant>& Args) {
    std::vector<TVarRec> recs;
    for (const Variant& a : Args) recs.push_back(VariantToVarRec(a));
    return Format(F, recs);
  });
  HelperMethod(R, u"GetChars", +[](S* I, Integer Index) {
    if (Index < 0 || size_t(Index) >= I->Value.size()) OutOfRange(Index);
    return String(1, I->Value[size_t(Index)]);
  });
  HelperMethod(R, u"GetHashCode", +[](S* I) {
    // Mixes in one 16-bit unit at a time. The arithmetic is unsigned, so it wraps without
    // undefined behaviour, and the final conversion to Integer can give a negative number. An
    // empty text returns the starting value.
    uint32_t h = 2166136261u;
    for (Char c : I->Value) h = (h ^ c) * 16777619u;
    return Integer(h);
  });
  HelperMethod(R, u"IndexOf", +[](S* I, const String& V) { return Search(I->Value, V, 0); });
  HelperMethod(R, u"IndexOf", +[](S* I, const String& V, Integer Start) {
    CheckRange(I->Value.size(), Start, 0);
    return Search(I->Value, V, size_t(Start));
  });
  HelperMethod(R, u"IndexOf", +[](S* I, const String& V, Integer Start, Integer Count) {
    CheckRange(I->Value.size(), Start, Count);
    // Cutting the view at Start + Count keeps positions relative to the whole text and rejects a
    // match that runs past the range. In "abcabc", looking for "ca" from 0 over 3 units gives -1,
    // although it occurs at 2.
    return Search(StringView(I->Value).substr(0, size_t(Start + Count)), V, size_t(Start));
  });
  HelperMethod(R, u"IndexOfAny", +[](S* I, const TStrs& A) { return FirstOfAny(I->Value, A, 0, Integer(I->Value.size())); });
  HelperMethod(R, u"IndexOfAny", +[](S* I, const TStrs& A, Integer Start) {
    // Checked here because the count on the next line is derived from Start; a start past the end
    // would make it negative and the error would name the wrong number.
    CheckRange(I->Value.size(), Start, 0);
    return FirstOfAny(I->Value, A, Start, Integer(I->Value.size()) - Start);
  });
  HelperMethod(R, u"IndexOfAny", +[](S* I, const TStrs& A, Integer Start, Integer Count) {
    return FirstOfAny(I->Value, A, Start, Count);
  });
  HelperMethod(R, u"IndexOfAnyUnquoted", +[](S* I, const TStrs& A, const String& Q1, const String& Q2) {
    return FirstOfAnyUnquoted(I->Value, A, Q1.empty() ? 0 : Q1[0], Q2.empty() ? 0 : Q2[0], 0, Integer(I->Value.size()));
  });
  HelperMethod(R, u"IndexOfAnyUnquoted", +[](S* I, const TStrs& A, const String& Q1, const String& Q2, Integer Start) {
    CheckRange(I->Value.size(), Start, 0);
    return FirstOfAnyUnquoted(I->Value, A, Q1.empty() ? 0 : Q1[0], Q2.empty() ? 0 : Q2[0], Start,
                              Integer(I->Value.size()) - Start);
  });
  HelperMethod(R, u"Insert", +[](S* I, Integer Start, const String& V) {
    CheckRange(I->Value.size(), Start, 0);
    String r = I->Value;
    return r.insert(size_t(Start), V);
  });
  HelperMethod(R, u"IsDelimiter", +[](S* I, const String& Delims, Integer Index) {
    // An index outside the text answers false and does not raise, unlike GetChars.
    return Index >= 0 && size_t(Index) < I->Value.size() && Delims.find(I->Value[size_t(Index)]) != String::npos;
  });
  HelperMethod(R, u"IsEmpty", +[](S* I) { return I->Value.empty(); });
  R.Method(u"IsNullOrEmpty", +[](const String& V) { return V.empty(); });
  R.Method(u"IsNullOrWhiteSpace", +[](const String& V) { return Trim(V).empty(); });
  R.Method(u"Join", +[](const String& Sep, const TStrs& Values) {
    String r;
    for (size_t i = 0; i < Values.size(); ++i) {
      if (i) r += Sep;
      r += Values[i];
      // Tested after each value, so a long list stops soon after passing the limit and is not
      // joined in full first.
      if (r.size() > size_t(kMaxHelperLength)) OutOfRange(Integer(r.size()));
    }
    return r;
  });
  HelperMethod(R, u"LastDelimiter", +[](S* I, const String& Delims) {
    // The index is unsigned; comparing before the decrement lets the loop visit 0 and then stop
    // without wrapping below it.
    for (size_t i = I->Value.size(); i-- > 0;)
      if (Delims.find(I->Value[i]) != String::npos) return Integer(i);
    return -1;
  });
  HelperMethod(R, u"LastIndexOf", +[](S* I, const String& V) {
    return I->Value.empty() ? -1 : LastOf(I->Value, V, Integer(I->Value.size()) - 1, Integer(I->Value.size()));
  });
  // A count of Start + 1 makes the search reach back to the first unit.
  HelperMethod(R, u"LastIndexOf", +[](S* I, const String& V, Integer Start) { return LastOf(I->Value, V, Start, Start + 1); });
  HelperMethod(R, u"LastIndexOf", +[](S* I, const String& V, Integer Start, Integer Count) {
    return LastOf(I->Value, V, Start, Count);
  });
  HelperMethod(R, u"LastIndexOfAny", +[](S* I, const TStrs& A) {
    return I->Value.empty() ? -1 : LastOfAny(I->Value, A, Integer(I->Value.size()) - 1, Integer(I->Value.size()));
  });
  HelperMethod(R, u"LastIndexOfAny", +[](S* I, const TStrs& A, Integer Start) { return LastOfAny(I->Value, A, Start, Start + 1); });
  HelperMethod(R, u"LastIndexOfAny", +[](S* I, const TStrs& A, Integer Start, Integer Count) {
    return LastOfAny(I->Value, A, Start, Count);
  });
  R.Method(u"LowerCase", +[](const String& V) { return AnsiLowerCase(V); });
  HelperMethod(R, u"PadLeft", +[](S* I, Integer W) { return Padded(I->Value, W, u' ', true); });
  HelperMethod(R, u"PadLeft", +[](S* I, Integer W, const String& C) { return Padded(I->Value, W, C.empty() ? u' ' : C[0], true); });
  HelperMethod(R, u"PadRight", +[](S* I, Integer W) { return Padded(I->Value, W, u' ', false); });
  HelperMethod(R, u"PadRight", +[](S* I, Integer W, const String& C) { return Padded(I->Value, W, C.empty() ? u' ' : C[0], false); });
  R.Method(u"Parse", +[](const Variant& V) { return V.AsString(); });
  HelperMethod(R, u"QuotedString", +[](S* I) { return Quoted(I->Value, u'\''); });
  HelperMethod(R, u"QuotedString", +[](S* I, const String& Q) { return Quoted(I->Value, Q.empty() ? u'\'' : Q[0]); });
  HelperMethod(R, u"Remove", +[](S* I, Integer Start) {
    CheckRange(I->Value.size(), Start, 0);
    return I->Value.substr(0, size_t(Start));
  });
  HelperMethod(R, u"Remove", +[](S* I, Integer Start, Integer Count) {
    CheckRange(I->Value.size(), Start, Count);
    String r = I->Value;
    return r.erase(size_t(Start), size_t(Count));
  });
  HelperMethod(R, u"Replace", +[](S* I, const String& Old, const String& New) {
    // An empty Old would match at every position without advancing, so the text is returned
    // unchanged.
    if (Old.empty()) return I->Value;
    String r;
    size_t from = 0;
    // The search runs over the original text and resumes after each match, so inserted text is not
    // searched again and matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
    for (size_t at; (at = I->Value.find(Old, from)) != String::npos; from = at + Old.size()) {
      r.append(I->Value, from, at - from).append(New);
      if (r.size() > size_t(kMaxHelperLength)) OutOfRange(Integer(r.size()));
    }
    return r.append(I->Value, from);
  });
  HelperMethod(R, u"Split", +[](S* I, const TStrs& Separators) { return SplitAt(I->Value, Separators); });
  R.Method(u"StartsText", +[](const String& Sub, const String& T) {
    return Sub.size() <= T.size() && SameText(T.substr(0, Sub.size()), Sub);
  });
  // compare limits the range to the text's length, so a V longer than the text is simply unequal
  // and needs no length test.
  HelperMethod(R, u"StartsWith", +[](S* I, const String& V) { return I->Value.compare(0, V.size(), V) == 0; });
  HelperMethod(R, u"StartsWith", +[](S* I, const String& V, bool IgnoreCase) {
    if (V.size() > I->Value.size()) return false;
    const String head = I->Value.substr(0, V.size());
    return IgnoreCase ? AnsiLowerCase(head) == AnsiLowerCase(V) : head == V;
  });
  // As Copy from Start + 1: a start past the end or a negative length give ''.
  HelperMethod(R, u"Substring", +[](S* I, Integer Start) {
    return Start >= Integer(I->Value.size()) ? String() : Copy(I->Value, Start + 1, Integer(I->Value.size()));
  });
  HelperMethod(R, u"Substring", +[](S* I, Integer Start, Integer Length) {
    // Copy counts from 1, hence the + 1. The test against the length comes first and also keeps
    // that addition from overflowing for the largest Start.
    return Start >= Integer(I->Value.size()) ? String() : Copy(I->Value, Start + 1, Length);
  });
  HelperMethod(R, u"ToBoolean", +[](S* I) { return TextToBoolean(I->Value); });
  HelperMethod(R, u"ToCharArray", +[](S* I) {
    TStrs r;
    for (Char c : I->Value) r.emplace_back(1, c);
    return r;
  });
  HelperMethod(R, u"ToDouble", +[](S* I) { return double(StrToFloat(I->Value)); });
  HelperMethod(R, u"ToExtended", +[](S* I) { return double(StrToFloat(I->Value)); });
  HelperMethod(R, u"ToInt64", +[](S* I) { return StrToInt64(I->Value); });
  HelperMethod(R, u"ToInteger", +[](S* I) { return StrToInt(I->Value); });
  HelperMethod(R, u"ToLower", +[](S* I) { return AnsiLowerCase(I->Value); });
  HelperMethod(R, u"ToLowerInvariant", +[](S* I) { return AnsiLowerCase(I->Value); });
  HelperMethod(R, u"ToSingle", +[](S* I) { return float(StrToFloat(I->Value)); });
  HelperMethod(R, u"ToUpper", +[](S* I) { return AnsiUpperCase(I->Value); });
  HelperMethod(R, u"ToUpperInvariant", +[](S* I) { return AnsiUpperCase(I->Value); });
  HelperMethod(R, u"Trim", +[](S* I) { return Trim(I->Value); });
  HelperMethod(R, u"TrimEnd", +[](S* I) { return TrimRight(I->Value); });
  HelperMethod(R, u"TrimLeft", +[](S* I) { return TrimLeft(I->Value); });
  HelperMethod(R, u"TrimRight", +[](S* I) { return TrimRight(I->Value); });
  HelperMethod(R, u"TrimStart", +[](S* I) { return TrimLeft(I->Value); });
  R.Method(u"UpperCase", +[](const String& V) { return AnsiUpperCase(V); });
  // With no setter passed, Length can be read but not assigned.
  R.Property<Integer>(u"Length", +[](S* I) { return Integer(I->Value.size()); }, nullptr, mvPublic);
}

VM_RTTI(TIntegerHelper, u"System.SysUtils") {
  using I = TIntegerHelper;
  R.Method(u"Parse", +[](const String& S) { return StrToInt(S); });
  HelperMethod(R, u"Size", +[](I*) { return Integer(4); });
  HelperMethod(R, u"ToBoolean", +[](I* H) { return H->Value != 0; });
  HelperMethod(R, u"ToDouble", +[](I* H) { return double(H->Value); });
  HelperMethod(R, u"ToExtended", +[](I* H) { return double(H->Value); });
  // A 32-bit value shows its own 32 bits (-1 is FFFFFFFF).
  HelperMethod(R, u"ToHexString", +[](I* H) {
    // The comparison asks whether the value survives being cut to 32 bits. 255 does and is shown
    // as 000000FF; 4294967296 does not and is shown with 16 digits as 0000000100000000.
    return H->Value == Integer(H->Value) ? IntToHex(Integer(H->Value), 8) : IntToHex(H->Value, 16);
  });
  HelperMethod(R, u"ToHexString", +[](I* H, Integer Digits) {
    if (Digits > 64) OutOfRange(Digits);
    return H->Value == Integer(H->Value) ? IntToHex(Integer(H->Value), Digits) : IntToHex(H->Value, Digits);
  });
  HelperMethod(R, u"ToSingle", +[](I* H) { return float(H->Value); });
  HelperMethod(R, u"ToString", +[](I* H) { return IntToStr(H->Value); });
  R.Method(u"ToString", +[](Int64 V) { return IntToStr(V); });
  // V is a var parameter, so the parsed number returns to the caller through its argument while
  // the result tells whether parsing worked.
  R.Method(u"TryParse", +[](const String& S, Integer& V) { return TryStrToInt(S, V); });
}

namespace {

// Shared by the double and single helpers; F selects the bit layout used for the parts. These
// methods are registered through the builder directly, so they have no entry in DirectCalls.
template <class H, class F>
void FloatHelperMethods(TRttiClassBuilder<H>& R) {
  using B = TFloatBits<F>;
  // The result is stored in the helper's own Value, so the caller has to take it from there; the
  // method itself returns nothing. SetBytes and SetWords work the same way.
  R.InstanceMethod(u"BuildUp", +[](H* I, bool SignFlag, UInt64 M, Integer E) { I->Value = B::BuildUp(SignFlag, M, E); });
  R.InstanceMethod(u"Exponent", +[](H* I) { return B::Exponent(I->Value); });
  R.InstanceMethod(u"Fraction", +[](H* I) { return B::FractionValue(I->Value); });
  R.InstanceMethod(u"GetBytes", +[](H* I, Cardinal Index) { return B::Byte(I->Value, Index); });
  R.InstanceMethod(u"GetWords", +[](H* I, Cardinal Index) { return B::Word(I->Value, Index); });
  R.InstanceMethod(u"IsInfinity", +[](H* I) { return bool(std::isinf(I->Value)); });
  R.InstanceMethod(u"IsNan", +[](H* I) { return bool(std::isnan(I->Value)); });
  R.InstanceMethod(u"IsNegativeInfinity", +[](H* I) { return std::isinf(I->Value) && I->Value < 0; });
  R.InstanceMethod(u"IsPositiveInfinity", +[](H* I) { return std::isinf(I->Value) && I->Value > 0; });
  R.InstanceMethod(u"Mantissa", +[](H* I) { return B::Mantissa(I->Value); });
  R.Method(u"Parse", +[](const String& S) { return double(StrToFloat(S)); });
  R.InstanceMethod(u"SetBytes", +[](H* I, Cardinal Index, Integer V) { I->Value = B::SetByte(I->Value, Index, V); });
  R.InstanceMethod(u"SetWords", +[](H* I, Cardinal Index, Integer V) { I->Value = B::SetWord(I->Value, Index, V); });
  R.InstanceMethod(u"Size", +[](H*) { return Integer(sizeof(F)); });
  R.InstanceMethod(u"SpecialType", +[](H* I) { return B::SpecialType(I->Value); });
  R.InstanceMethod(u"ToString", +[](H* I) { return FloatToStr(I->Value); });
  R.Method(u"TryParse", +[](const String& S, double& V) {
    Extended e;
    // On failure V is left as it was. The number is parsed as Extended and then narrowed to the
    // double that V holds, for the single helper too.
    if (!TryStrToFloat(S, e)) return false;
    V = e;
    return true;
  });
}

}  // namespace

VM_RTTI(TDoubleHelper, u"System.SysUtils") { FloatHelperMethods<TDoubleHelper, double>(R); }

// With float the valid indexes are 0 to 3 for bytes and 0 to 1 for words, and Size returns 4.
VM_RTTI(TSingleHelper, u"System.SysUtils") { FloatHelperMethods<TSingleHelper, float>(R); }
