/*
 * Exercises the SQL adapter without a database: a small adapter subclass takes its rows from an
 * in-memory dataset that each test builds, and the resulting XML packet is compared with the
 * expected text, counts or attributes. The same path is run synchronously through GetXML and
 * Select, and in the background through GetXMLAsync, whose callbacks the tests wait for by pumping
 * CheckSynchronize. Further tests free adapters during a load and check that no callback arrives
 * afterwards. The class registry and the extraction of parameter names from SQL are tested on
 * their own.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/xmlnode.h"
#include "reports/htsqladapter.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"

namespace {

using TDatasetMaker = std::function<TMemDataSet*()>;

// An adapter over a dataset that the test builds.
class TMemAdapter : public THtSQLAdapter {
  VM_CLASS(TMemAdapter, THtSQLAdapter)
 public:
  // The load has to be cancelled here, not left to a base destructor: by then Maker and this
  // class's CreateDataset override are gone, while a background load may still need them.
  ~TMemAdapter() override { CancelLoad(); }
  TDatasetMaker Maker;
  String LastSQL;
  // Takes over D and deletes it, then returns a fresh opened dataset for every call. Without a
  // Maker it returns null, which is how the tests reach the "no dataset" case.
  TDataSet* CreateDataset(const String& SQL, const std::vector<Variant>&, TDataSet* D) override {
    delete D;
    LastSQL = SQL;
    TMemDataSet* r = Maker ? Maker() : nullptr;
    if (r) r->Open();
    return r;
  }
};
VM_IMPLEMENT_CLASS(TMemAdapter)

TMemDataSet* IntRows(Integer fields, Integer rows) {
  // Each cell holds row * 100 + field, so row 2, field 1 is 201. The caller gets an unopened
  // dataset; CreateDataset opens it.
  auto* d = new TMemDataSet;
  for (Integer f = 0; f < fields; ++f) d->AddField(u"f" + IntToStr(f), TFieldType::ftInteger);
  for (Integer r = 0; r < rows; ++r) {
    std::vector<Variant> v;
    for (Integer f = 0; f < fields; ++f) v.emplace_back(r * 100 + f);
    d->AppendRecord(v);
  }
  return d;
}

// Owns the tree that GetXML returns. The query text is arbitrary, since Maker ignores it.
std::unique_ptr<THtXMLNode> Packet(TMemAdapter& a) { return std::unique_ptr<THtXMLNode>(a.GetXML(u"q", {})); }

TEST(AdapterTest, WritesFieldsAndValueTextsByType) {
  TMemAdapter a;
  a.Maker = [] {
    auto* d = new TMemDataSet;
    d->AddField(u"Id", TFieldType::ftInteger);
    d->AddField(u"price", TFieldType::ftCurrency, u"Price");
    d->AddField(u"day", TFieldType::ftDate);
    d->AddField(u"stamp", TFieldType::ftDateTime);
    d->AddField(u"ok", TFieldType::ftBoolean);
    d->AddField(u"name", TFieldType::ftString);
    d->AddField(u"data", TFieldType::ftBlob);
    d->AddField(u"straße", TFieldType::ftWideString);
    AnsiString bytes(3, 'x');
    d->AppendRecord({7, 12.5, EncodeDate(2024, 5, 17), EncodeDate(2024, 5, 17) + EncodeTime(13, 4, 5, 0), true,
                     Variant(u"a<b"), Variant::FromAnsi(bytes), Variant(u"s")});
    // The zero date and the NULLs must leave no attribute, and a stamp with no day part is written
    // as the time alone, "06:30:00".
    d->AppendRecord({8, NullVariant(), 0.0, EncodeTime(6, 30, 0, 0), false, NullVariant(), NullVariant()});
    // A record shorter than the field list: the fields from "ok" on have no value and are left
    // out, as is the zero stamp.
    d->AppendRecord({9, 1.0, NullVariant(), 0.0});
    return d;
  };
  auto p = Packet(a);
  ASSERT_TRUE(p);
  // Names are upper-cased while captions keep their case, falling back to the field name when none
  // was given; ß stays as it is. Row attributes are expected in name order, not field order, with
  // ROW counted from 0.
  EXPECT_EQ(p->Code(),
            u"<DATAPACKET><METADATA><FIELDS>"
            u"<FIELD caption=\"Id\" name=\"ID\" type=\"integer\"/><FIELD caption=\"Price\" name=\"PRICE\" type=\"float\"/>"
            u"<FIELD caption=\"day\" name=\"DAY\" type=\"date\"/><FIELD caption=\"stamp\" name=\"STAMP\" type=\"datetime\"/>"
            u"<FIELD caption=\"ok\" name=\"OK\" type=\"boolean\"/><FIELD caption=\"name\" name=\"NAME\" type=\"string\"/>"
            u"<FIELD caption=\"data\" name=\"DATA\" type=\"blob\"/>"
            u"<FIELD caption=\"straße\" name=\"STRAßE\" type=\"string\"/>"
            u"</FIELDS></METADATA><ROWDATA>"
            u"<R DATA=\"" + String(u"eHh4") + u"\" DAY=\"2024-05-17\" ID=\"7\" NAME=\"a&lt;b\" OK=\"True\" PRICE=\"12.5\" "
            u"ROW=\"0\" STAMP=\"2024-05-17 13:04:05\" STRAßE=\"s\"/>"
            u"<R ID=\"8\" OK=\"False\" ROW=\"1\" STAMP=\"06:30:00\"/><R ID=\"9\" PRICE=\"1\" ROW=\"2\"/>"
            u"</ROWDATA></DATAPACKET>")
      << StringToUTF8(p->Code());
}

TEST(AdapterTest, BlobsEmptyValuesLimitsAndEmptyDatasets) {
  TMemAdapter a;
  a.Maker = [] {
    auto* d = new TMemDataSet;
    d->AddField(u"b", TFieldType::ftBlob);
    d->AddField(u"s", TFieldType::ftString);
    d->AppendRecord({Variant::FromAnsi(AnsiString(100, 'x')), NullVariant()});
    return d;
  };
  auto p = Packet(a);
  String b64 = p->NodebyName(u"ROWDATA")->GetNode(0)->GetAttribute(u"B");
  // Base64 turns 100 bytes into 34 groups of 4, or 136 characters: a full line of 76, a CR LF, and
  // the remaining 60.
  EXPECT_EQ(b64.size(), 76u + 2 + 60);
  EXPECT_EQ(b64.substr(76, 2), u"\r\n");
  EXPECT_FALSE(p->NodebyName(u"ROWDATA")->GetNode(0)->HasAttribute(u"S"));
  // With no encoder the blob's text is empty, yet AddEmptyValues keeps its attribute, as it does
  // for the NULL string.
  a.BlobEncoder = nullptr;
  a.AddEmptyValues = true;
  p = Packet(a);
  THtNode* r = p->NodebyName(u"ROWDATA")->GetNode(0);
  EXPECT_TRUE(r->HasAttribute(u"S"));
  EXPECT_TRUE(r->HasAttribute(u"B"));
  EXPECT_EQ(r->GetAttribute(u"B"), u"");

  a.Maker = [] { return IntRows(3, 0); };
  EXPECT_EQ(Packet(a)->Code(),
            u"<DATAPACKET><METADATA><FIELDS><FIELD caption=\"f0\" name=\"F0\" type=\"integer\"/>"
            u"<FIELD caption=\"f1\" name=\"F1\" type=\"integer\"/><FIELD caption=\"f2\" name=\"F2\" type=\"integer\"/>"
            u"</FIELDS></METADATA><ROWDATA/></DATAPACKET>");
  // 256 fields is the largest count accepted; ROW makes it 257 attributes. One field more throws.
  a.Maker = [] { return IntRows(256, 1); };
  EXPECT_EQ(Packet(a)->NodebyName(u"ROWDATA")->GetNode(0)->Attributes()->Count, 257);
  a.Maker = [] { return IntRows(257, 1); };
  EXPECT_THROW(Packet(a), ETooManyFields);
  a.Maker = [] { return IntRows(1, 10); };
  a.RowLimit = 3;
  p = Packet(a);
  THtNode* rows = p->NodebyName(u"ROWDATA");
  ASSERT_EQ(rows->Count(), 3);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(rows->GetNode(i)->GetAttribute(u"ROW"), IntToStr(i));
  a.Maker = nullptr;
  EXPECT_EQ(a.GetXML(u"q", {}), nullptr);
  EXPECT_EQ(a.Select(u"q", {}), u"");
  // Select gives only the first field of the first row, here 0 * 100 + 0, although the dataset has
  // four cells.
  a.Maker = [] { return IntRows(2, 2); };
  EXPECT_EQ(a.Select(u"q", {}), u"0");
}

TEST(AdapterTest, RegistryFindsNamesWithoutCase) {
  RegisterAdapterClass(u"MemTest", &TMemAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass(u"MEMTEST"), &TMemAdapter::ClassInfo());
  // Registering the same name in another case replaces the earlier class instead of adding a
  // second entry.
  RegisterAdapterClass(u"memtest", &THtSQLAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass(u"MemTest"), &THtSQLAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass(u"nothing"), nullptr);
  std::unique_ptr<THtSQLAdapter> made(CreateAdapter(&TMemAdapter::ClassInfo()));
  EXPECT_TRUE(made && made->Is<TMemAdapter>());
}

// Names come back in lower case, in order of appearance and with repeats kept. The colon of ":="
// and one followed by a blank, comma or line break start no name, while "::x" yields ":x"; a name
// ends at a character such as "." or ")".
TEST(AdapterTest, ExtractsQueryParameters) {
  struct {
    const char16_t* SQL;
    const char16_t* Names;
  } cases[] = {
      {u"select * from t where id=:ID and (x>:x2 or y<:Id)", u"id,x2,id"},
      {u"a:=b, ::x, : , :\r\nz", u":x"},
      {u"where a in (:One,:two)+:Three.x", u"one,two,three"},
      {u"", u""},
  };
  for (auto& c : cases) {
    TStringList l;
    ExtractSQLParams(c.SQL, &l);
    l.SetDelimiter(u',');
    String joined;
    for (Integer i = 0; i < l.Count(); ++i) joined += (i ? u"," : u"") + l.Strings(i);
    EXPECT_EQ(joined, String(c.Names)) << StringToUTF8(c.SQL);
  }
}

TEST(AdapterTest, BackgroundLoadReportsProgressAndReady) {
  TMemAdapter a;
  a.Maker = [] { return IntRows(1, 5); };
  std::vector<std::pair<Integer, Integer>> progress;
  std::unique_ptr<THtXMLNode> result;
  bool ready = false;
  a.GetXMLAsync(
      u"q", {},
      [&](THtSQLAdapter*, THtXMLNode* x, TObject*, const String& err) {
        // The callback receives ownership of the tree, so it is kept in a smart pointer.
        result.reset(x);
        ready = true;
        EXPECT_EQ(err, u"");
      },
      [&](THtSQLAdapter*, THtXMLNode*, Integer s, Integer e, TObject*) { progress.emplace_back(s, e); }, nullptr);
  while (!ready) CheckSynchronize(10);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->NodebyName(u"ROWDATA")->Count(), 5);
  // Five rows give four reports, not one per row.
  std::vector<std::pair<Integer, Integer>> expected{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_EQ(progress, expected);
  EXPECT_FALSE(a.Loading());
  // A later synchronous packet reports on this thread.
  progress.clear();
  // The progress callback given to the background load stays in force for this plain call, so the
  // cleared list fills with four entries again.
  result.reset(a.GetXML(u"q", {}));
  EXPECT_EQ(progress.size(), 4u);

  // Too many fields in a background load reach the ready callback as a null tree and an error
  // text, not as an exception on this thread.
  a.Maker = [] { return IntRows(300, 1); };
  String error;
  ready = false;
  a.GetXMLAsync(
      u"q", {},
      [&](THtSQLAdapter*, THtXMLNode* x, TObject*, const String& err) {
        EXPECT_EQ(x, nullptr);
        error = err;
        ready = true;
      },
      nullptr, nullptr);
  while (!ready) CheckSynchronize(10);
  EXPECT_EQ(error, u"Too many fields in dataset");
}

TEST(AdapterTest, ManyLoadsAtOnceSomeAdaptersFreedMidway) {
  constexpr int kAdapters = 24;
  std::vector<std::unique_ptr<TMemAdapter>> adapters;
  std::vector<int> ready(kAdapters, 0), progress(kAdapters, 0);
  std::vector<Integer> rows(kAdapters, -1);
  for (int i = 0; i < kAdapters; ++i) {
    adapters.push_back(std::make_unique<TMemAdapter>());
    // i is captured by value because Maker may run after the loop has moved on. The row counts
    // differ, from 200 to 1350, so a result delivered to the wrong adapter would show.
    adapters[i]->Maker = [i] { return IntRows(3, 200 + 50 * i); };
    adapters[i]->ProgressDelta = 64;
    adapters[i]->GetXMLAsync(
        u"q", {},
        [&, i](THtSQLAdapter*, THtXMLNode* x, TObject*, const String&) {
          ++ready[i];
          rows[i] = x ? x->NodebyName(u"ROWDATA")->Count() : -1;
          delete x;
        },
        [&, i](THtSQLAdapter*, THtXMLNode*, Integer, Integer, TObject*) { ++progress[i]; }, nullptr);
  }
  // Progress reported before a free is fine; nothing may arrive after it.
  std::vector<int> progressAtFree(kAdapters, 0), readyAtFree(kAdapters, 0);
  for (int i = 0; i < kAdapters; i += 3) {
    adapters[i].reset();
    // Counted after reset() returns, so whatever was delivered up to that point belongs to the
    // time before the free.
    progressAtFree[i] = progress[i];
    readyAtFree[i] = ready[i];
  }
  for (int i = 1; i < kAdapters; ++i)
    while (adapters[i] && adapters[i]->Loading()) CheckSynchronize(5);
  // Waits for the ready callbacks themselves, not just for Loading() to turn false. The extra
  // pumping also gives any stray call for a freed adapter a chance to show up in the counts.
  bool pending = true;
  while (pending) {
    CheckSynchronize(5);
    pending = false;
    for (int i = 0; i < kAdapters; ++i) pending |= adapters[i] && ready[i] == 0;
  }
  for (int i = 0; i < kAdapters; ++i) {
    if (i % 3 == 0) {
      EXPECT_EQ(ready[i], readyAtFree[i]) << i;
      EXPECT_EQ(progress[i], progressAtFree[i]) << i;
    } else {
      // Exactly one ready call for each surviving adapter, with its own row count: adapter 4 must
      // report 400.
      EXPECT_EQ(ready[i], 1) << i;
      EXPECT_EQ(rows[i], 200 + 50 * i) << i;
    }
  }
}

TEST(AdapterTest, AdapterFreedDuringALoadGetsNoCallback) {
  // Repeated because the point the load has reached at the delete varies with thread timing.
  for (int round = 0; round < 20; ++round) {
    bool called = false;
    auto* a = new TMemAdapter;
    a->Maker = [] { return IntRows(4, 2000); };
    a->GetXMLAsync(
        u"q", {}, [&](THtSQLAdapter*, THtXMLNode* x, TObject*, const String&) {
          called = true;
          delete x;
        },
        [&](THtSQLAdapter*, THtXMLNode*, Integer, Integer, TObject*) { called = true; }, nullptr);
    // Nothing is pumped between the start and the delete, so the CheckSynchronize that follows
    // would run any call left in the queue. Such a call would set the flag, which lives only for
    // this round.
    delete a;
    CheckSynchronize(0);
    EXPECT_FALSE(called);
  }
}

}  // namespace
