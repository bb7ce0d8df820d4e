/*
 * Checks the name tables that the enum macros build: ordinal to name, name to ordinal, and a
 * looser search that joins a prefix to a style keyword. The enums come first because each test
 * reaches its table through EnumNames with the enum as type argument. Lookups report a miss by an
 * empty name, false or -1, not by an exception.
 */
#include <gtest/gtest.h>

#include "rtl/enumnames.h"
#include "rtl/sysutils.h"

VM_ENUM(TDisplayStyleT, uint8_t, dsNone, dsInline, dsInlineBlock, dsInlineFlex, dsTableRowGroup)
VM_ENUM(TFontWeightT, uint8_t, fwNormal, fw100, fw900)

struct THolder {
  VM_NESTED_ENUM(TKind, uint8_t, kAlpha, kBeta)
};

namespace {

TEST(EnumNames, NamesAndOrdinals) {
  static_assert(sizeof(TDisplayStyleT) == 1);
  static_assert(dsInlineFlex == 3);
  EXPECT_EQ(EnumNames<TDisplayStyleT>().Count(), 5);
  EXPECT_EQ(EnumNames<TDisplayStyleT>().TypeName(), u"TDisplayStyleT");
  EXPECT_EQ(EnumName(dsInlineBlock), u"dsInlineBlock");
  // 5 equals Count(), so this is the first ordinal past the end.
  EXPECT_EQ(EnumNames<TDisplayStyleT>().Name(5), u"");
  EXPECT_EQ(EnumNames<TDisplayStyleT>().Name(-1), u"");
  EXPECT_EQ(EnumName(THolder::kBeta), u"kBeta");
  TDisplayStyleT v = dsNone;
  EXPECT_TRUE(EnumFromName(u"DSINLINEFLEX", v));
  EXPECT_EQ(v, dsInlineFlex);
  // Part of a name is no match, and a failed lookup leaves v with the value of the earlier
  // success.
  EXPECT_FALSE(EnumFromName(u"dsInlin", v));
  EXPECT_EQ(v, dsInlineFlex);
}

TEST(EnumNames, KeywordLookup) {
  const TEnumNames& ds = EnumNames<TDisplayStyleT>();
  // Prefix and keyword are matched as one text, so "d" with "s-none" finds dsNone. Letter case and
  // hyphens don't count, but a trailing space does. The whole name must match, so "block" doesn't
  // find dsInlineBlock.
  struct Case {
    const char16_t *prefix, *keyword;
    int ordinal;
  } cases[] = {
      {u"ds", u"inline-block", dsInlineBlock}, {u"ds", u"INLINE-FLEX", dsInlineFlex},
      {u"ds", u"table-row-group", dsTableRowGroup}, {u"ds", u"inlineblock", dsInlineBlock},
      {u"ds", u"-in-line-", dsInline},        {u"", u"dsnone", dsNone},
      {u"DS", u"none", dsNone},              {u"ds", u"block", -1},
      {u"ds", u"", -1},                      {u"d", u"s-none", dsNone},
      {u"ds", u"none ", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ds.KeywordIndex(c.prefix, c.keyword), c.ordinal) << ToUTF8(c.keyword);
  // The prefix makes a numeric keyword possible, as an enum member can't begin with a digit.
  EXPECT_EQ(EnumNames<TFontWeightT>().KeywordIndex(u"fw", u"100"), fw100);
  EXPECT_EQ(EnumNames<TFontWeightT>().KeywordIndex(u"fw", u"bold"), -1);
}

// A table of hundreds of members (as the style keywords have) stays exact.
#define VM_T10(p) p##0, p##1, p##2, p##3, p##4, p##5, p##6, p##7, p##8, p##9
VM_ENUM(TBigT, uint16_t, VM_T10(kwa), VM_T10(kwb), VM_T10(kwc), VM_T10(kwd), VM_T10(kwe),
        VM_T10(kwf), VM_T10(kwg), VM_T10(kwh), VM_T10(kwi), VM_T10(kwj), VM_T10(kwk))

TEST(EnumNames, LargeTable) {
  const TEnumNames& t = EnumNames<TBigT>();
  ASSERT_EQ(t.Count(), 110);
  for (int i = 0; i < t.Count(); ++i) {
    EXPECT_EQ(t.IndexOf(t.Name(i)), i);
    // Cutting two characters turns "kwa0" into "a0", which the upper-case prefix must complete
    // again.
    EXPECT_EQ(t.KeywordIndex(u"KW", t.Name(i).substr(2)), i);
  }
}

}  // namespace
