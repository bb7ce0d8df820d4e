/*
 * Checks character classification for bidirectional text: the direction class of a unit, the
 * Arabic mark test and the mirrored partner of a character. The class table is checked unit by
 * unit, the marks by samples, and the mirror lookup by samples plus a sweep of all 16-bit values.
 * The tests share no state and can run in any order.
 */
#include "core/bidi.h"

#include <gtest/gtest.h>

namespace {

TEST(Bidi, ClassesOfUnits) {
  struct Case {
    Char First, Last;
    THtTextRunBidi Class;
  } cases[] = {
      {0x0000, 0x002F, bdNeutral}, {'0', '9', bdWeakLRT},        {':', '@', bdNeutral},
      {'A', 'Z', bdLTR},           {'[', '`', bdNeutral},        {'a', 'z', bdLTR},
      {'{', '~', bdNeutral},       {0x007F, 0x058F, bdLTR},      {0x0590, 0x05FF, bdRTL},
      {0x0600, 0x06FF, bdRTL},     {0x0700, 0x074F, bdLTR},      {0x0750, 0x077F, bdRTL},
      {0x0780, 0x089F, bdLTR},     {0x08A0, 0x08FF, bdRTL},      {0x0900, 0x2000, bdLTR},
      {0x2001, 0xFB1C, bdNeutral}, {0xFB1D, 0xFB4F, bdRTL},      {0xFB50, 0xFDFF, bdRTL},
      {0xFE00, 0xFE6F, bdNeutral}, {0xFE70, 0xFEFF, bdRTL},      {0xFF00, 0xFFFF, bdNeutral},
  };
  // The ranges join without a gap from 0x0000 to 0xFFFF. The counter is wider than Char because a
  // 16-bit one would wrap to 0 after 0xFFFF and never end the last range.
  for (const auto& c : cases)
    for (uint32_t u = c.First; u <= c.Last; ++u)
      ASSERT_EQ(GetCharBidi(Char(u)), c.Class) << std::hex << u;
  EXPECT_EQ(GetCharBidi(0x00E9), bdLTR);
  EXPECT_EQ(GetCharBidi(0x4E2D), bdNeutral);
}

TEST(Bidi, ArabicMarks) {
  // 0x064B and 0x0653 are accepted while their neighbours 0x064A and 0x0654 below are not, which
  // pins both ends of the range.
  for (int c : {0x064B, 0x064E, 0x0653}) EXPECT_TRUE(IsArabicMark(Char(c))) << std::hex << c;
  for (int c : {0x064A, 0x0654, 0x0627, 0x61}) EXPECT_FALSE(IsArabicMark(Char(c))) << std::hex << c;
}

TEST(Bidi, MirroredCharacters) {
  // Pairs both ways, a mirrored character without a pair, and look-alikes that
  // are not mirrored (quotation marks, the slash, Hebrew letters).
  struct Case {
    Char C, Mirror;
    // Kept apart from Mirror because 0x221A is mirrored yet maps to itself.
    bool Mirrored;
  } cases[] = {
      {'(', ')', true},       {')', '(', true},       {'[', ']', true},       {'}', '{', true},
      {'<', '>', true},       {0x00AB, 0x00BB, true}, {0x00BB, 0x00AB, true}, {0x2039, 0x203A, true},
      {0x2264, 0x2265, true}, {0x300A, 0x300B, true}, {0xFF09, 0xFF08, true}, {0xFE5D, 0xFE5E, true},
      {0x221A, 0x221A, true}, {0x2211, 0x2211, true}, {'"', '"', false},      {'/', '/', false},
      {0x201C, 0x201C, false}, {0x05D0, 0x05D0, false}, {'a', 'a', false},    {0xFFFF, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBidiMirrored(c.C), c.Mirrored) << std::hex << int(c.C);
    EXPECT_EQ(BidiMirror(c.C), c.Mirror) << std::hex << int(c.C);
  }
  // Every pair is symmetric.
  for (uint32_t u = 0; u < 0x10000; ++u)
    if (BidiMirror(Char(u)) != Char(u)) ASSERT_EQ(BidiMirror(BidiMirror(Char(u))), Char(u)) << std::hex << u;
}

}  // namespace
