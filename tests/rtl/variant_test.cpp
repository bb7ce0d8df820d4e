// The variant core beyond the oracle's table: payload sharing, arrays, and the
// values at the edges that must raise rather than misbehave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/variant.h"

TEST(Variant, CopiesShareTextAndNumbersStayInline) {
  static_assert(sizeof(Variant) == 16);
  const Variant a(String(u"a text long enough to leave the small-string buffer"));
  const Variant b = a;
  EXPECT_EQ(a.RawText().data(), b.RawText().data());
  Variant c;
  c = b;
  EXPECT_EQ(c.RawText().data(), a.RawText().data());
  Variant n(Integer(5));
  n.SetInteger(7);
  EXPECT_EQ(n.VType(), varInteger);
  EXPECT_EQ(n.AsInteger(), 7);
  n.SetDouble(0.5);
  EXPECT_EQ(n.VType(), varDouble);
  Variant moved = std::move(c);
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(moved.AsString(), a.AsString());

  // Text set in place changes only an unshared text; a shared one is left to
  // its other owners, and other kinds become text.
  Variant t(String(u"first"));
  const Variant shared = t;
  t.SetText(u"second");
  EXPECT_EQ(shared.AsString(), u"first");
  EXPECT_EQ(t.AsString(), u"second");
  // The view points into the payload being replaced, so SetText has to take the new text before it
  // lets go of the old: characters 1 to 3 of "second" are "eco".
  t.SetText(StringView(t.RawText()).substr(1, 3));  // from its own text
  EXPECT_EQ(t.AsString(), u"eco");
  n.SetText(u"");
  EXPECT_EQ(n.VType(), varUString);
  EXPECT_EQ(n.AsString(), u"");
  Variant o = Variant::FromOleStr(u"ole");
  o.SetText(u"x");
  EXPECT_EQ(o.VType(), varUString);
}

TEST(Variant, ArraysHaveBoundsElementsAndValueSemantics) {
  // Bounds come in pairs, low then high, so {2, 4} is one dimension of three elements, at 2, 3 and
  // 4. Dimensions are numbered from 1.
  Variant a = VarArrayCreate({2, 4}, varInteger);
  EXPECT_EQ(a.VType(), varArray | varInteger);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 2);
  EXPECT_EQ(VarArrayHighBound(a, 1), 4);
  EXPECT_EQ(a.GetElement({3}).VType(), varInteger);  // elements start as zero of their kind
  a.PutElement({3}, Variant(String(u"12")));          // stores convert to the element kind
  EXPECT_EQ(a.GetElement({3}).VType(), varInteger);
  EXPECT_EQ(a.GetElement({3}).AsInteger(), 12);

  Variant b = a;  // a copy is a separate array once either is written
  b.PutElement({3}, Variant(Integer(99)));
  EXPECT_EQ(a.GetElement({3}).AsInteger(), 12);
  EXPECT_EQ(b.GetElement({3}).AsInteger(), 99);

  // Redim takes a new high bound, not a length; the low bound stays 2, kept elements keep their
  // values and new ones are zero.
  VarArrayRedim(a, 10);
  EXPECT_EQ(VarArrayHighBound(a, 1), 10);
  EXPECT_EQ(a.GetElement({3}).AsInteger(), 12);
  EXPECT_EQ(a.GetElement({10}).AsInteger(), 0);
  // Leaves the single index 2, so the loop below tries both neighbours, 1 and 3, and the extremes
  // of Integer, where subtracting the low bound could overflow.
  VarArrayRedim(a, 2);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);

  for (Integer i : {1, 3, -2147483647 - 1, 2147483647})
    EXPECT_THROW(a.GetElement({i}), EVariantBadIndexError) << i;
  EXPECT_THROW(a.GetElement({2, 2}), EVariantBadIndexError);
  EXPECT_THROW(VarArrayHighBound(Variant(Integer(1)), 1), EVariantInvalidArgError);
  EXPECT_THROW(VarArrayCreate({5, 3}, varInteger), EVariantInvalidArgError);
  EXPECT_THROW(a + Variant(Integer(1)), EVariantInvalidOpError);

  // The pairs give 0..1 by 1..3, six elements; after the redim to 5 there are ten, and {1, 3} must
  // still find its value.
  Variant m = VarArrayCreate({0, 1, 1, 3}, varVariant);  // two dimensions
  m.PutElement({1, 3}, Variant(String(u"x")));
  VarArrayRedim(m, 5);  // growing the last dimension keeps every element
  EXPECT_EQ(m.GetElement({1, 3}).AsString(), u"x");
  EXPECT_TRUE(m.GetElement({0, 5}).IsEmpty());

  const Variant of = VarArrayOf({Variant(Integer(1)), Variant(String(u"two"))});
  EXPECT_EQ(VarArrayHighBound(of, 1), 1);
  EXPECT_EQ(of.GetElement({1}).AsString(), u"two");
}

TEST(Variant, EdgesRaiseTheVariantErrors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Int64 ends near 9.22e18, so 1e19 does not fit even the widest signed integer; NaN and the
  // infinities have no integer at all.
  for (double d : {nan, inf, -inf, 1e19, -1e300})
    EXPECT_THROW(VarAsType(Variant(d), varInteger), EVariantOverflowError) << d;
  EXPECT_THROW(Variant(nan).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(VarAsType(Variant(1e40), varSingle), EVariantOverflowError);
  EXPECT_THROW(VarIntDiv(Variant(Integer(1)), Variant(Integer(0))), EDivByZero);
  EXPECT_THROW(VarMod(Variant(Int64(1)), Variant(Int64(0))), EDivByZero);
  EXPECT_THROW(Variant(1.0) / Variant(0.0), EZeroDivide);
  EXPECT_THROW(Variant(String(u"abc")) + Variant(Integer(1)), EVariantTypeCastError);
  EXPECT_THROW(NullVariant().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::FromInt(5, varObject) + Variant(Integer(1)), EVariantInvalidOpError);
  EXPECT_EQ(VarAsType(Variant::FromInt(42, varObject), varInt64).AsInt64(), 42);

  // The quotient 2147483648 does not fit in 32 bits and a hardware division may trap on it, so
  // this pair cannot simply be divided: the quotient wraps to the lowest value and the remainder
  // is 0.
  const Variant minInt(Integer(-2147483647 - 1)), minus1(Integer(-1));
  EXPECT_EQ(VarIntDiv(minInt, minus1).AsInteger(), -2147483647 - 1);
  EXPECT_EQ(VarMod(minInt, minus1).AsInteger(), 0);
  const Variant minI64(static_cast<long long>(INT64_MIN)), m1(static_cast<long long>(-1));
  EXPECT_EQ(VarIntDiv(minI64, m1).AsInt64(), INT64_MIN);
  EXPECT_EQ(VarMod(minI64, m1).AsInt64(), 0);
  EXPECT_EQ((-minI64).AsInt64(), INT64_MIN);
  // Shift counts are masked as the machine does, whatever their sign or size.
  for (Int64 n : {Int64(-1), Int64(32), Int64(33), Int64(1) << 40, INT64_MIN}) {
    // The kind of the count matters too: an Int64 count makes the result Int64 although the
    // shifted value is an Integer.
    EXPECT_EQ(VarShl(Variant(Integer(1)), Variant(static_cast<long long>(n))).VType(), varInt64) << n;
    // Cut to Integer first, then masked to five bits: 33 shifts by 1 and gives 2, while 1 << 40
    // becomes 0 and gives 1.
    EXPECT_EQ(VarShl(Variant(Integer(1)), Variant(Integer(Integer(n)))).AsInteger(),
              Integer(uint32_t(1) << (uint32_t(n) & 31)))
        << n;
  }
  // 32-bit sums that overflow widen; 64-bit ones give a double.
  EXPECT_EQ((Variant(Integer(2147483647)) + Variant(Integer(1))).VType(), varInt64);
  EXPECT_EQ((Variant(static_cast<long long>(INT64_MAX)) + Variant(static_cast<long long>(1))).VType(), varDouble);
  // Currency holds its amount in ten-thousandths: 2 times 1.5 is 3, raw 30000.
  EXPECT_EQ((Variant(Integer(2)) * Variant(Currency{15000})).AsCurrency().Raw, 30000);
}

TEST(Variant, TextAndCompareRules) {
  EXPECT_EQ(VarToStr(Variant(2.5)), u"2.5");
  EXPECT_EQ(VarToStr(Variant(true)), u"True");
  EXPECT_EQ(VarToStr(NullVariant()), u"");
  EXPECT_EQ((Variant(String(u"a")) + Variant(String(u"b"))).AsString(), u"ab");
  // One numeric operand turns + from joining into adding: "12" and 3 give 15, not "123".
  EXPECT_EQ((Variant(String(u"12")) + Variant(Integer(3))).AsDouble(), 15.0);
  EXPECT_TRUE(Variant(String(u"B")) < Variant(String(u"a")));  // by code unit
  EXPECT_FALSE(Variant(String(u"a")) == Variant(String(u"A")));
  EXPECT_TRUE(Variant() == Variant());
  // Empty and Null do not equal 0 here, though an empty operand counts as 0 in arithmetic.
  EXPECT_FALSE(Variant() == Variant(Integer(0)));
  EXPECT_FALSE(NullVariant() == Variant(Integer(0)));
  EXPECT_TRUE(NullVariant() == NullVariant());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(Variant(nan) == Variant(nan));
  EXPECT_TRUE(Variant(nan) != Variant(nan));
  EXPECT_EQ(VarCompareValue(Variant(Integer(1)), Variant(2.5)), vrLessThan);
  // A date moved by a number stays a date; the difference of two dates is a count of days, here 6.
  EXPECT_EQ((Variant::FromDate(10.0) + Variant(Integer(1))).VType(), varDate);
  EXPECT_EQ((Variant::FromDate(10.0) - Variant::FromDate(4.0)).VType(), varDouble);
}
