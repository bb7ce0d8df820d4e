/*
 * Checks the byte-level helpers under the font tables: a reader that stays within its data,
 * in-place byte swaps, tag conversion and the binary search fields of table headers. Inputs are
 * small literal arrays, so each expected value can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "fonts/otfbytes.h"

TEST(OTFReader, ReadsBigEndianAndZeroPastTheEnd) {
  const TBytes b = {0x12, 0x34, 0x56, 0x78, 0x9A};
  TOTFReader R(b);
  EXPECT_EQ(R.U16(), 0x1234);
  EXPECT_EQ(R.U32(), 0x56789A00u);  // the last byte lies beyond the data
  EXPECT_EQ(R.U16(), 0);
  EXPECT_EQ(R.Remaining(), 0u);
  R.Seek(3);
  EXPECT_EQ(R.S16(), SmallInt(0x789A));
  R.Seek(1);
  EXPECT_EQ(R.Bytes(100), (TBytes{0x34, 0x56, 0x78, 0x9A}));  // clipped, not padded
  // So near the top of size_t that adding the 8 bytes to read would wrap round to a small number.
  R.Seek(SIZE_MAX - 1);
  EXPECT_EQ(R.U64(), 0u);
  // Filled with ones so that the zeros checked below must come from Read.
  uint8_t buf[4] = {1, 1, 1, 1};
  R.Seek(4);
  R.Read(buf, 4);
  EXPECT_EQ(buf[0], 0x9A);
  EXPECT_EQ(buf[1] | buf[2] | buf[3], 0);
}

TEST(OTFReader, FitAndSubClipCountsToTheData) {
  const TBytes b(100, 0);
  TOTFReader R(b);
  R.Seek(40);
  // 60 bytes remain after position 40, room for five 12-byte records.
  EXPECT_EQ(R.Fit(0xFFFFFFFFu, 12), 5u);
  EXPECT_EQ(R.Fit(3, 12), 3u);
  EXPECT_EQ(R.Sub(90, 50).Size(), 10u);
  EXPECT_EQ(R.Sub(200, 50).Size(), 0u);
  EXPECT_EQ(R.Sub(0, 20).Size(), 20u);
}

TEST(OTFBytes, SwapsAndTags) {
  uint8_t w[4] = {1, 2, 3, 4};
  SwapWords(w, 2);
  EXPECT_EQ((std::vector<int>{w[0], w[1], w[2], w[3]}), (std::vector<int>{2, 1, 4, 3}));
  // Works on the already swapped 2, 1, 4, 3.
  SwapLongs(w, 1);
  EXPECT_EQ((std::vector<int>{w[0], w[1], w[2], w[3]}), (std::vector<int>{3, 4, 1, 2}));
  uint8_t q[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapInt64(q);
  EXPECT_EQ(q[0], 8);
  EXPECT_EQ(q[7], 1);
  EXPECT_EQ(OTFTag("cmap"), 0x636D6170u);
  EXPECT_EQ(OTFTagToStr(OTFTag("OS/2")), u"OS/2");
}

TEST(OTFBytes, SearchFields) {
  struct {
    uint32_t count, unit;
    uint16_t range, selector, shift;
  } cases[] = {
      {5, 16, 64, 2, 16}, {16, 16, 256, 4, 0}, {1, 16, 16, 0, 0}, {0, 16, 0, 0, 0},
      {39, 2, 64, 5, 14}, {2, 2, 4, 1, 0},
  };
  for (const auto& c : cases) {
    const TOTFSearchFields f = OTFSearchFields(c.count, c.unit);
    EXPECT_EQ(f.SearchRange, c.range) << c.count;
    EXPECT_EQ(f.EntrySelector, c.selector) << c.count;
    EXPECT_EQ(f.RangeShift, c.shift) << c.count;
  }
}
