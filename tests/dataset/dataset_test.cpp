/*
 * Walks a two-record in-memory dataset past its end and through a reopen, checking field texts,
 * nulls and cursor state.
 */
#include <gtest/gtest.h>

#include "dataset/dataset.h"
#include "rtl/datetime.h"

namespace {

TEST(DatasetTest, WalksRecordsAndConvertsFieldTexts) {
  TMemDataSet d;
  d.AddField(u"n", TFieldType::ftInteger);
  d.AddField(u"f", TFieldType::ftFloat, u"Amount");
  d.AddField(u"b", TFieldType::ftBoolean);
  d.AddField(u"d", TFieldType::ftDate);
  d.AddField(u"s", TFieldType::ftString);
  d.AppendRecord({42, 2.5, true, EncodeDate(2020, 2, 29), Variant(u"x")});
  // With no values given, all five fields of this record read as null with empty text.
  d.AppendRecord({});
  EXPECT_TRUE(d.Fields(0)->IsNull());  // closed: no current record
  d.Open();
  EXPECT_TRUE(d.Bof());
  EXPECT_EQ(d.Fields(0)->AsString(), u"42");
  EXPECT_EQ(d.Fields(1)->AsString(), u"2.5");
  EXPECT_EQ(d.Fields(1)->DisplayName(), u"Amount");
  EXPECT_EQ(d.Fields(0)->DisplayName(), u"n");
  EXPECT_EQ(d.Fields(2)->AsString(), u"True");
  EXPECT_EQ(d.Fields(3)->AsString(), DateToStr(EncodeDate(2020, 2, 29)));
  // The field was added as lower-case s, so the lookup ignores case.
  EXPECT_EQ(d.FindField(u"S"), d.Fields(4));
  d.Next();
  // Numbering starts at 0, so 1 is the last record; Eof waits for one more Next.
  EXPECT_EQ(d.RecNo(), 1);
  EXPECT_FALSE(d.Eof());
  for (Integer i = 0; i < d.FieldCount(); ++i) {
    EXPECT_TRUE(d.Fields(i)->IsNull());
    EXPECT_EQ(d.Fields(i)->AsString(), u"");
  }
  d.Next();
  EXPECT_TRUE(d.Eof());
  d.Next();
  EXPECT_TRUE(d.Eof());
  EXPECT_THROW(d.AddField(u"late", TFieldType::ftString), EDatabaseError);
  d.Close();
  // Reopening keeps the records and rewinds to the first, which clears Eof.
  d.Open();
  EXPECT_EQ(d.RecNo(), 0);
  EXPECT_FALSE(d.Eof());
}

}  // namespace
