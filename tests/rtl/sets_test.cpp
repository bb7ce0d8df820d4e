#include <gtest/gtest.h>

#include <vector>

#include "rtl/types.h"

namespace {

enum TMember : uint16_t { mFirst = 0, m7 = 7, m8 = 8, m15 = 15, m16 = 16, m23 = 23, m24 = 24, m31 = 31, m32 = 32, m63 = 63, m64 = 64, m191 = 191 };

// The members of S, in the order its iteration gives them.
template <class S>
std::vector<int> Members(const S& s) {
  std::vector<int> r;
  for (TMember m : s) r.push_back(int(m));
  return r;
}

// Sets of every storage width keep their members apart, up to the last one, and
// ignore members beyond it.
template <size_t N>
void CheckSet(std::vector<TMember> Inside, std::vector<TMember> Beyond) {
  SCOPED_TRACE(N);
  using S = TSet<TMember, N>;
  S s;
  for (TMember m : Inside) s.Include(m);
  for (TMember m : Beyond) s.Include(m);
  std::vector<int> want(Inside.begin(), Inside.end());
  EXPECT_EQ(Members(s), want);
  for (TMember m : Inside) EXPECT_TRUE(s.Contains(m)) << int(m);
  for (TMember m : Beyond) EXPECT_FALSE(s.Contains(m)) << int(m);

  // The last member leaves alone; the others stay.
  S t = s;
  t.Exclude(Inside.back());
  EXPECT_FALSE(t.Contains(Inside.back()));
  EXPECT_TRUE(t.Contains(Inside.front()));
  EXPECT_EQ(t + S{Inside.back()}, s);
  EXPECT_EQ(s - S{Inside.back()}, t);
  EXPECT_EQ(s * S{Inside.back()}, S{Inside.back()});
  EXPECT_TRUE(t <= s);
  EXPECT_FALSE(s <= t);
  EXPECT_TRUE((s - s).Empty());
  EXPECT_FALSE(S{Inside.back()}.Empty());
}

TEST(Sets, MembersOfEveryWidthUpToTheLast) {
  CheckSet<8>({mFirst, m7}, {m8, m16});
  CheckSet<16>({mFirst, m7, m8, m15}, {m16, m32});
  CheckSet<24>({mFirst, m8, m16, m23}, {m24, m31});
  CheckSet<32>({mFirst, m8, m16, m31}, {m32, m64});
  CheckSet<64>({mFirst, m31, m32, m63}, {m64, m191});
  CheckSet<192>({mFirst, m63, m64, m191}, {});
}

TEST(Sets, TakeNoMoreRoomThanTheirMembersNeed) {
  EXPECT_EQ(sizeof(TSet<TMember, 8>), 1u);
  EXPECT_EQ(sizeof(TSet<TMember, 16>), 2u);
  EXPECT_EQ(sizeof(TSet<TMember, 24>), 3u);
  EXPECT_EQ(alignof(TSet<TMember, 24>), 1u);
  EXPECT_EQ(sizeof(TSet<TMember, 32>), 4u);
  EXPECT_EQ(sizeof(TSet<TMember, 64>), 8u);
  EXPECT_EQ(sizeof(TSet<TMember, 192>), 24u);
}

TEST(Sets, BitsRoundTripWithinTheSet) {
  using S8 = TSet<TMember, 8>;
  using S24 = TSet<TMember, 24>;
  using S32 = TSet<TMember, 32>;
  EXPECT_EQ(S8::FromBits(0x81).AsBits(), 0x81u);
  EXPECT_EQ(Members(S8::FromBits(0x81)), (std::vector<int>{0, 7}));
  // Bits beyond the members are not kept, so equal sets compare equal.
  EXPECT_EQ(S8::FromBits(0x181), S8::FromBits(0x81));
  // A three-byte set reads and writes its bits across its bytes.
  EXPECT_EQ(S24::FromBits(0x800101u).AsBits(), 0x800101u);
  EXPECT_EQ(Members(S24::FromBits(0x800101u)), (std::vector<int>{0, 8, 23}));
  EXPECT_EQ(S24::FromBits(0x1800101u), S24::FromBits(0x800101u));
  EXPECT_EQ(S32::FromBits(0x80000001u).AsBits(), 0x80000001u);
  EXPECT_EQ((S32{m31} + S32{mFirst}).AsBits(), 0x80000001u);
}

}  // namespace
