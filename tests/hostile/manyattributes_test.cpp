// One element with 100,000 attributes, named so that each sorts before all
// earlier ones and with its first name repeated at the end, through each reader
// of its format (tools/gen/many_attributes.py writes the same files, 200,000 by
// default). A list that took its attributes one at a time moved its sorted
// entries for each (the XLSX case took half a minute); now every one converts in
// about linear time, the repeated name keeping its first value. The time of each
// is printed.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/saxparser.h"
#include "hostiletest.h"
#include "rtl/streams.h"
#include "tests/zip/textpackage.h"

namespace {

constexpr int kManyAttributes = 100000;

std::string ManyAttributes(int Count) {
  std::string s = "id=\"first\"";
  char name[32];
  for (int i = Count; i > 0; --i) {
    std::snprintf(name, sizeof name, " a%07d=\"%d\"", i, i);
    s += name;
  }
  return s + " id=\"second\"";
}

TBytes Bytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

}  // namespace

TEST(ManyAttributes, EachReaderTakesThemInLinearTime) {
  const std::string attrs = ManyAttributes(kManyAttributes);
  const std::pair<const char16_t*, std::string> xlsx[] = {
      {u"xl/workbook.xml",
       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
      {u"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {u"xl/worksheets/sheet1.xml",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>"},
      {u"xl/sharedStrings.xml", "<sst><si><t " + attrs + ">many</t></si></sst>"}};
  const std::pair<const char16_t*, std::string> epub[] = {
      {u"mimetype", "application/epub+zip"},
      {u"META-INF/container.xml",
       "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
      {u"OEBPS/content.opf", "<package><manifest><item id=\"c1\" href=\"ch1.xhtml\" "
                             "media-type=\"application/xhtml+xml\" " + attrs +
                                 "/></manifest><spine><itemref idref=\"c1\"/></spine></package>"},
      {u"OEBPS/ch1.xhtml", "<html><body><p>many</p></body></html>"}};
  const struct {
    const char* What;
    const char16_t* Key;
    TBytes File;
  } cases[] = {
      {"XLSX shared string", u"XLSX", TextPackage(xlsx)},
      {"FictionBook", u"FB2",
       Bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook "
             "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section><p " + attrs +
             ">many</p></section></body></FictionBook>")},
      {"HTML", u"HTML", Bytes("<!DOCTYPE html><html><body><p " + attrs + ">many</p></body></html>")},
      {"EPUB package", u"EPUB", TextPackage(epub)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto start = std::chrono::steady_clock::now();
    const String html = ConvertBytes(c.Key, c.File);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(html.find(u"many"), String::npos);
    std::printf("%-20s %8zu bytes: converted in %7.1f ms\n", c.What, c.File.size(), ms);
  }
}

// The pull parser's list of such a tag: every name once, in order, the first
// value of a repeated name standing; the same below the few dozen that go in
// one at a time.
TEST(ManyAttributes, PullParserKeepsTheFirstValueOfAName) {
  for (const int count : {3, 5000}) {
    SCOPED_TRACE(count);
    TBytesStream s(Bytes("<t " + ManyAttributes(count) + " A0000001=\"upper\"/>"));
    THtSAXXMLParser p(&s, heUTF8);
    ASSERT_TRUE(p.Next());
    const THtAttributes& a = *p.Attributes();
    ASSERT_EQ(a.Count, count + 1);
    EXPECT_EQ(a.GetAttribute(u"id"), u"first");
    EXPECT_EQ(a.GetAttribute(u"a0000001"), u"1");
    for (Integer i = 1; i < a.Count; ++i) EXPECT_LT(a.CompareNames(a.GetName(i - 1), a.GetName(i)), 0) << i;
  }
}
