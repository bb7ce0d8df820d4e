// Variant operations over random kinds and values: every operation gives a
// value or a run-time error, never undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rtl/variant.h"

namespace {

// Input is consumed as one byte stream: nine bytes make a variant (a kind byte, then eight value
// bytes) and one byte picks an operation. The driver folds up to 16 operations into one
// accumulator, so each step works on whatever kind and value the step before left behind.
const TVarType kKinds[] = {varEmpty, varNull, varSmallint, varInteger, varSingle, varDouble, varCurrency,
                           varDate, varOleStr, varBoolean, varShortInt, varByte, varWord, varLongWord,
                           varInt64, varUInt64, varObject, varRange, varString, varUString};
constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

struct TReader {
  const uint8_t* p;
  size_t n;
  // Past the end this yields 0 rather than failing, so a truncated operand is still completed,
  // with zero bits.
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint64_t Bits() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | Byte();
    return v;
  }
};

Variant Make(TReader& r) {
  const TVarType k = kKinds[r.Byte() % kKindCount];
  const uint64_t b = r.Bits();
  double d;
  // The same 64 bits serve as integer and as floating-point value, so NaNs, infinities and
  // denormals can occur.
  std::memcpy(&d, &b, 8);
  switch (k) {
    case varEmpty: return Variant();
    case varNull: return NullVariant();
    case varSingle: return Variant(static_cast<float>(d));
    case varDouble: return Variant(d);
    case varDate: return Variant::FromDate(d);
    case varCurrency: return Variant(Currency{static_cast<Int64>(b)});
    case varBoolean: return Variant(bool(b & 1));
    case varOleStr: case varString: case varUString: {
      // Short texts, often numbers, from the value's bytes.
      static const char16_t* const texts[] = {u"12", u"-7", u"2.5", u"abc", u"", u"true", u"1e308", u"$ff",
                                              u" 4 ", u"9223372036854775808", u"-2147483648", u"nan"};
      // The modulus must equal the number of texts above.
      const String s = texts[b % 12];
      if (k == varString) return Variant::FromAnsi(StringToUTF8(s));
      if (k == varOleStr) return Variant::FromOleStr(s);
      return Variant(s);
    }
    default: return Variant::FromInt(static_cast<Int64>(b), k);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReader r{data, size};
  Variant acc = Make(r);
  for (int step = 0; step < 16 && r.n; ++step) {
    const uint8_t op = r.Byte();
    // Made outside the try, so an exception while building an operand ends the run, and b stays in
    // scope for the handler.
    const Variant b = Make(r);
    try {
      switch (op % 24) {
        case 0: acc = acc + b; break;
        case 1: acc = acc - b; break;
        case 2: acc = acc * b; break;
        case 3: acc = acc / b; break;
        case 4: acc = VarIntDiv(acc, b); break;
        case 5: acc = VarMod(acc, b); break;
        case 6: acc = VarAnd(acc, b); break;
        case 7: acc = VarOr(acc, b); break;
        case 8: acc = VarXor(acc, b); break;
        case 9: acc = VarShl(acc, b); break;
        case 10: acc = VarShr(acc, b); break;
        case 11: acc = VarNot(acc); break;
        case 12: acc = -acc; break;
        case 13: acc = Variant(VarCompareValue(acc, b) == vrLessThan); break;
        case 14: acc = Variant(acc == b); break;
        // The type code of b is only an index here; the target need not be b's own kind.
        case 15: acc = VarAsType(acc, kKinds[b.VType() % kKindCount]); break;
        case 16: acc = Variant(VarToStr(acc)); break;
        case 17: acc = Variant(static_cast<long long>(acc.AsInt64())); break;
        case 18: acc = Variant(acc.AsDouble()); break;
        case 19: acc = Variant(acc.AsBoolean()); break;
        case 20: {
          // With op 92 the bounds are 0..2, acc goes to index 1 and the resize leaves 0..1; with
          // op 20 the index 6 lies outside 0..0.
          Variant a = VarArrayCreate({0, Integer(op % 5)}, varVariant);
          a.PutElement({Integer(op % 7)}, acc);
          VarArrayRedim(a, Integer(op % 9) - 1);
          acc = a.GetElement({0});
          break;
        }
        case 21: acc = Variant(acc.AsInteger()); break;
        case 22: acc = VarAsType(b, varCurrency) + acc; break;
        default: acc = b; break;
      }
    } catch (const Exception&) {
      // Continuing from b keeps a failing accumulator from blocking the remaining steps.
      acc = b;
    }
  }
  return 0;
}
