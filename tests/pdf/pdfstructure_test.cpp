#include <gtest/gtest.h>

#include <map>

#include "core/core_init.h"
#include "core/htzip.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdffilemaker.h"
#include "pdfbytes.h"

namespace {

std::string Catalog3Pages() {
  return "<</Type/Catalog/Pages 2 0 R>>";
}

class PDFStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCore();
    InitializeFonts();
    InitPDFCharClasses();
  }
  std::unique_ptr<TPDFDocument> Open(const std::string& text) {
    std::unique_ptr<TPDFDocument> d(new TPDFDocument());
    d->LoadFromBytes(B(text));
    return d;
  }
  static String Message(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return String(e.ClassName()) + u": " + e.Message();
    }
    return u"none";
  }
};

TEST_F(PDFStructure, PageTreeOrdersAndDropsPages) {
  TFileMaker m;
  m.Obj(1, Catalog3Pages());
  m.Obj(6, "<</Type/Page/Parent 3 0 R>>");  // P3 comes first in the file
  m.Obj(4, "<</Type/Page/Parent 3 0 R>>");
  m.Obj(2, "<</Type/Pages/Kids[3 0 R 6 0 R]>>");
  m.Obj(3, "<</Type/Pages/Kids[4 0 R 5 0 R 2 0 R]>>");  // a cycle back to the root
  m.Obj(5, "<</Type/Page/Parent 3 0 R>>");
  m.Obj(7, "<</Type/Page>>");  // reached by no Kids
  m.Table("<</Size 8/Root 1 0 R/ID[<0102030405060708090A0B0C0D0E0F10><1112131415161718191A1B1C1D1E1F20>]>>");
  auto d = Open(m.Text);
  ASSERT_EQ(d->GetPartCount(), 3);
  EXPECT_EQ(d->Page(0)->PageDict->ObjNum, 4);
  EXPECT_EQ(d->Page(1)->PageDict->ObjNum, 5);
  EXPECT_EQ(d->Page(2)->PageDict->ObjNum, 6);
  EXPECT_EQ(d->Page(2)->Number, 2);
  EXPECT_EQ(d->FileID.size(), 32u);
  EXPECT_EQ(d->Page(0)->GetDocument(), d.get());
  EXPECT_EQ(d->LastPageMark, -1);
}

TEST_F(PDFStructure, RevisionsStreamsAndLoops) {
  TFileMaker m;
  m.Obj(1, Catalog3Pages());
  m.Obj(2, "<</Type/Pages/Kids[3 0 R]>>");
  m.Obj(3, "<</Type/Page/Parent 2 0 R>>");
  m.Obj(5, "(old)");
  size_t first = m.Table("<</Size 6/Root 1 0 R>>");
  // The update: object 5 anew; its trailer's Prev names the first table.
  m.Offsets.clear();
  m.Obj(5, "(new)");
  m.Table("<</Size 6/Root 1 0 R/Prev " + std::to_string(first) + ">>");
  auto d = Open(m.Text);
  EXPECT_EQ(static_cast<TPDFIndirectObject*>(d->GetObject(5, 0))->Value->AsString(), u"new");
  EXPECT_EQ(d->GetPartCount(), 1);

  // A chain that returns to itself stops; the objects it listed are read.
  TFileMaker loop;
  loop.Obj(1, Catalog3Pages());
  loop.Obj(2, "<</Type/Pages/Kids[3 0 R]>>");
  loop.Obj(3, "<</Type/Page/Parent 2 0 R>>");
  size_t at = loop.Text.size() + 0;
  loop.Table("<</Size 4/Root 1 0 R/Prev " + std::to_string(at) + ">>");
  EXPECT_EQ(Open(loop.Text)->GetPartCount(), 1);

  // startxref beyond the end: the last xref keyword is used.
  std::string far = loop.Text;
  far.replace(far.rfind("startxref\n") + 10, std::to_string(at).size(), "99999999");
  EXPECT_EQ(Open(far)->GetPartCount(), 1);
}

TEST_F(PDFStructure, CrossReferenceAndObjectStreams) {
  // Objects 2 and 3 live in object stream 4 (the second entry of its two is null);
  // the cross-reference stream 5 lists objects 1 and 4 with W [1 2 1].
  std::string head = "2 0 3 27 ";
  std::string objs = "<</Type/Pages/Kids[6 0 R]>>null";
  std::string osData = head + objs;
  std::string text = "%PDF-1.5\n";
  size_t o1 = text.size();
  text += "1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n";
  size_t o6 = text.size();
  text += "6 0 obj <</Type/Page/Parent 2 0 R>> endobj\n";
  size_t o4 = text.size();
  text += "4 0 obj <</Type/ObjStm/N 2/First " + std::to_string(head.size()) + "/Length " +
          std::to_string(osData.size()) + ">>stream\n" + osData + "\nendstream endobj\n";
  auto entry = [](int type, size_t f2, int f3) {
    return std::string{char(type), char(f2 >> 8), char(f2 & 255), char(f3)};
  };
  std::string xs = entry(0, 0, 0) + entry(1, o1, 0) + entry(2, 4, 0) + entry(1, o4, 0) + entry(1, o6, 0);
  size_t o5 = text.size();
  xs += entry(1, o5, 0);
  TBytes z;
  THtZIP::ZCompress(B(xs), z);
  text += "5 0 obj <</Type/XRef/W[1 2 1]/Root 1 0 R/Filter/FlateDecode/Length " + std::to_string(z.size()) +
          ">>stream\n" + std::string(z.begin(), z.end()) + "\nendstream endobj\nstartxref\n" + std::to_string(o5) +
          "\n%%EOF\n";
  auto d = Open(text);
  ASSERT_EQ(d->GetPartCount(), 1);
  EXPECT_EQ(d->Page(0)->PageDict->ObjNum, 6);
  ASSERT_NE(d->GetObject(2, 0), nullptr);
  EXPECT_TRUE(static_cast<TPDFIndirectObject*>(d->GetObject(2, 0))->InObjectStream);
  EXPECT_FALSE(static_cast<TPDFIndirectObject*>(d->GetObject(6, 0))->InObjectStream);
  EXPECT_EQ(d->GetObject(3, 0), nullptr);
  EXPECT_EQ(d->PagesDict->ObjNum, 2);
}

TEST_F(PDFStructure, OutlinesAndDestinations) {
  TFileMaker m;
  m.Obj(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R/Names<</Dests 20 0 R>>>>");
  m.Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]>>");
  m.Obj(3, "<</Type/Page>>");
  m.Obj(4, "<</Type/Page>>");
  m.Obj(5, "<</Type/Page>>");
  m.Obj(10, "<</First 11 0 R>>");
  m.Obj(11, "<</Title(One)/Dest[5 0 R/XYZ 0 0 0]/First 13 0 R/Next 12 0 R>>");
  m.Obj(13, "<</Title<FEFF004B0069006400FF>/A<</S/GoTo/D(sec)>>/Next 13 0 R>>");  // Next loops to itself
  m.Obj(12, "<</Title(Two)/Dest/NamedObject/Next 14 0 R>>");
  m.Obj(14, "<</Title(Three)/Dest(missing)>>");
  m.Obj(20, "<</Kids[21 0 R]>>");
  m.Obj(21, "<</Names[(other)[3 0 R/Fit](sec)[4 0 R/Fit](odd)]>>");
  m.Obj(30, "<</Title(Doc\\000Title)>>");
  m.Table("<</Size 31/Root 1 0 R/Info 30 0 R>>");
  auto d = Open(m.Text);
  EXPECT_EQ(d->Title, u"Doc Title");
  ASSERT_EQ(d->TOC.size(), 4u);
  EXPECT_EQ(d->TOC[0].Text, u"One");
  EXPECT_EQ(d->TOC[0].Level, 1);
  EXPECT_EQ(d->TOC[0].Id, u"pdfpage2");
  EXPECT_EQ(d->TOC[1].Text, u"Kid\u00FF");
  EXPECT_EQ(d->TOC[1].Level, 2);
  EXPECT_EQ(d->TOC[1].Id, u"pdfpage1");
  EXPECT_EQ(d->TOC[2].Id, u"pdfpage-1");
  EXPECT_EQ(d->TOC[3].Level, 1);
  EXPECT_EQ(d->TOC[3].Id, u"");
}

TEST_F(PDFStructure, DamageIsReported) {
  TFileMaker m;
  m.Obj(1, Catalog3Pages());
  m.Obj(2, "<</Type/Pages/Kids[3 0 R]>>");
  m.Obj(3, "<</Type/Page/Parent 2 0 R>>");
  m.Table("<</Size 4/Root 1 0 R>>");
  std::string good = m.Text;
  EXPECT_EQ(Message([&] { Open(good); }), u"none");
  EXPECT_EQ(Message([&] { Open(good.substr(0, good.find("xref"))); }),
            u"EHtOfficeException: Incorrect PDF: no cross-reference data and no document catalog found");
  // A table that is not where startxref says is rebuilt from the objects and
  // the trailer the file holds.
  std::string bad = good;
  bad.replace(bad.find("xref\n"), 4, "xrex");
  EXPECT_EQ(Message([&] { Open(bad); }), u"none");
  EXPECT_EQ(Open(bad)->GetPartCount(), 1);
  // startxref naming an object, not a table (a TeX Live article): the same.
  std::string elsewhere = good;
  const size_t at = elsewhere.rfind("startxref\n") + 10;
  elsewhere.replace(at, elsewhere.find('\n', at) - at, std::to_string(good.find("3 0 obj")));
  EXPECT_EQ(Open(elsewhere)->GetPartCount(), 1);
  EXPECT_NE(Message([&] { Open("%PDF-1.4\ntrailer\n<</Size 1>>\n%%EOF\n"); }).find(u"Incorrect PDF"), String::npos);
  EXPECT_EQ(Message([&] { Open("%PDF-1.4\ntrailer\n[1 2]\n%%EOF\n"); }), u"EInvalidCast: Invalid class typecast");
  // An empty file is an empty document.
  EXPECT_EQ(Open("")->GetPartCount(), 0);
  // An encryption dictionary the handler cannot read fails the load.
  TFileMaker e = m;
  e.Obj(9, "<</Filter/Standard/V 1/R 2>>");
  e.Table("<</Size 10/Root 1 0 R/Encrypt 9 0 R>>");
  EXPECT_EQ(Message([&] { Open(e.Text); }), u"EHtOfficeFileEncrypted: Unsupported PDF encryption");
}

// Numbers past what an object number or an offset can be are damage, not
// arithmetic to overflow: a table subsection numbered from 2^63 - 1 or below 0
// registers nothing (the real subsection after it still reads), and an object
// stream entry at an offset near 2^63 is passed over.
TEST_F(PDFStructure, HugeNumbersAreDamage) {
  TFileMaker m;
  m.Obj(1, Catalog3Pages());
  m.Obj(2, "<</Type/Pages/Kids[3 0 R]>>");
  m.Obj(3, "<</Type/Page/Parent 2 0 R>>");
  const std::string osHead = "7 9223372036854775807 8 0 ", osData = osHead + "<</Kept true>>";
  m.Obj(4, "<</Type/ObjStm/N 2/First " + std::to_string(osHead.size()) + "/Length " + std::to_string(osData.size()) + ">>stream\n" + osData +
               "\nendstream");
  m.Table("<</Size 5/Root 1 0 R>>");
  std::string text = m.Text;
  const size_t at = text.find("\nxref\n") + 6;
  char entry[32];
  snprintf(entry, sizeof entry, "%010zu 00000 n \n", m.Offsets[3]);
  text.insert(at, "9223372036854775807 2\n" + std::string(entry) + entry + "-5 1\n" + entry);
  auto d = Open(text);
  ASSERT_EQ(d->GetPartCount(), 1);
  EXPECT_EQ(d->Page(0)->PageDict->ObjNum, 3);
  EXPECT_EQ(d->GetObject(7, 0), nullptr);
  TPDFObject* kept = d->GetObject(8, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(static_cast<TPDFIndirectObject*>(kept)->InObjectStream);
  // The kept fixture, the structure fuzz target's seed, reads as its undamaged twin.
  auto f = std::make_unique<TPDFDocument>();
  f->LoadFromFile(u"tests/fixtures/pdf/mend/xref-overflow.pdf");
  auto g = std::make_unique<TPDFDocument>();
  g->LoadFromFile(u"tests/fixtures/pdf/mend/word-gaps.pdf");
  EXPECT_EQ(f->GetText(nullptr), g->GetText(nullptr));
}

TEST_F(PDFStructure, OneOffsetIsOneObject) {
  // Many entries naming one big object, and a Length that names its own stream.
  TFileMaker m;
  m.Obj(1, Catalog3Pages());
  m.Obj(2, "<</Type/Pages/Kids[3 0 R]>>");
  m.Obj(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>");
  m.Obj(4, "<</Length 4 0 R>>stream\n" + std::string(100000, 'x') + "\nendstream");
  std::map<int, size_t> entries = m.Offsets;
  for (int n = 10; n < 1000; ++n) entries[n] = m.Offsets[4];
  m.Table("<</Size 1000/Root 1 0 R>>", entries);
  auto d = Open(m.Text);
  Integer streams = 0;
  for (Pointer p : d->Objects) {
    auto* o = static_cast<TPDFObject*>(p);
    if (o->IsExactly<TPDFIndirectObject>() && static_cast<TPDFIndirectObject*>(o)->Value &&
        static_cast<TPDFIndirectObject*>(o)->Value->IsExactly<TPDFStreamObject>())
      ++streams;
  }
  EXPECT_EQ(streams, 1);
  auto* s = static_cast<TPDFStreamObject*>(static_cast<TPDFIndirectObject*>(d->GetObject(4, 0))->Value);
  EXPECT_EQ(s->Data.size(), 100001u);  // no usable Length: up to endstream
}

}  // namespace
