#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rtl/rare.h"

namespace {

// Values survive copies, moves and reassignment; an empty value holds no block,
// whichever way it became empty, and reads as empty.
TEST(Rare, HoldsItsValueThroughCopiesAndEmptiesAgain) {
  TRareString a;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.Get(), u"");
  a = u"liga";
  TRareString b = a;  // a copy of its own
  a = String(u"smcp, kern");
  EXPECT_EQ(b, u"liga");
  EXPECT_EQ(a, u"smcp, kern");
  EXPECT_EQ(a.size(), 10u);
  TRareString c(std::move(a));
  EXPECT_EQ(c, u"smcp, kern");
  b = c;
  EXPECT_EQ(b, c);
  c = String();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(b, u"smcp, kern");
  b = TRareString();
  EXPECT_TRUE(b.empty());
  const String& s = b;
  EXPECT_TRUE(s.empty());

  TRare<std::vector<Integer>> v;
  EXPECT_EQ(v.begin(), v.end());
  v.Edit().push_back(3);
  v.Edit().push_back(5);
  const TRare<std::vector<Integer>> w = v;
  v.Edit().clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(w, (std::vector<Integer>{3, 5}));
  EXPECT_EQ(w[1], 5);
}

}  // namespace
