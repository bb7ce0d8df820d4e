// Small files that name one part many times, or hold a part just under the zip
// reader's ratio rule (tools/gen/hostile_amplification.py writes the full-size
// ones): each part is read once and what the conversion writes counts against
// the output budget, so each ends with a "too large" error in bounded time and
// memory; the honest forms convert as before. Times and peak memory are printed.
#include <chrono>
#include <cstdio>

#include "convert/epubdocument.h"
#include "hostiletest.h"
#include "slides/pptxdocument.h"
#include "tests/zip/textpackage.h"
#include "tests/zip/zipbomb.h"

namespace {

std::string Repeated(const std::string& S, size_t Count) {
  std::string r;
  r.reserve(S.size() * Count);
  for (size_t i = 0; i < Count; ++i) r += S;
  return r;
}

// A book whose spine names its one chapter Count times.
TBytes SpineBook(const std::string& Body, size_t Count) {
  return TextPackage(std::vector<std::pair<std::string, std::string>>{
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
      {"OEBPS/content.opf",
       "<package><manifest><item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
       "<spine>" + Repeated("<itemref idref=\"c1\"/>", Count) + "</spine></package>"},
      {"OEBPS/ch1.xhtml", "<html><body>" + Body + "</body></html>"}});
}

// A deck whose presentation lists its one slide Count times.
TBytes RepeatedDeck(const std::string& Text, size_t Count) {
  return TextPackage(std::vector<std::pair<std::string, std::string>>{
      {"ppt/presentation.xml",
       "<p:presentation><p:sldMasterIdLst/><p:sldIdLst>" + Repeated("<p:sldId r:id=\"rId2\"/>", Count) +
           "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels",
       "<Relationships><Relationship Id=\"rId2\" Type=\"slide\" Target=\"slides/slide1.xml\"/></Relationships>"},
      {"ppt/slides/slide1.xml",
       "<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"900000\" cy=\"400000\"/>"
       "</a:xfrm></p:spPr><p:txBody><a:p><a:r><a:t>" + Text +
           "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>"}});
}

struct TOutcome {
  String Result;   // the output, or the error's message
  bool Failed = false;
};

// Converts under Key (text only when Text), printing the time and peak memory.
TOutcome Measured(const char* What, const String& Key, const TBytes& Bytes, bool Text = false) {
  StartConverters();
  ResetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  TOutcome o;
  try {
    IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(Key);
    TBytesStream s(Bytes);
    o.Result = Text ? c->StreamtoText(&s, nullptr, nullptr) : c->StreamtoHTML(&s, nullptr);
  } catch (const Exception& e) {
    o.Result = e.Message();
    o.Failed = true;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-34s %8.3f MB file: %s after %7.1f ms, peak memory %6.1f MB\n", What, double(Bytes.size()) / 1e6,
              o.Failed ? "error" : "done", ms, PeakMemoryMB());
  return o;
}

size_t Occurrences(const String& S, const String& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + Part.size())) ++n;
  return n;
}

const String kTooLarge = u"Document is too large: its output passes 128 MB";

}  // namespace

// One 50 KB chapter named 2,000 times (100 MB of HTML) ends at the budget, in
// HTML and in text; named three times it is written three times, as a book
// reader shows it.
TEST(Amplification, BookSpineNamingOneChapterAgain) {
  const std::string body = Repeated("<p>" + Repeated("word ", 19) + "</p>\n", 490);
  const TBytes hostile = SpineBook(body, 2000);
  for (bool text : {false, true}) {
    const TOutcome o = Measured(text ? "EPUB spine x2000, text" : "EPUB spine x2000, HTML", u"EPUB", hostile, text);
    EXPECT_TRUE(o.Failed);
    EXPECT_EQ(o.Result, kTooLarge);
  }
  const TOutcome honest = Measured("EPUB spine x3, HTML", u"EPUB", SpineBook("<p>Once more</p>", 3));
  ASSERT_FALSE(honest.Failed) << ToUTF8(honest.Result);
  EXPECT_EQ(Occurrences(honest.Result, u"<p>Once more</p>"), 3u);
  const TOutcome text = Measured("EPUB spine x3, text", u"EPUB", SpineBook("<p>Once more</p>", 3), true);
  EXPECT_EQ(Occurrences(text.Result, u"Once more"), 3u);
}

// A style sheet the manifest lists 2,000 times is read once and ends at the
// budget too.
TEST(Amplification, BookListingOneStyleSheetAgain) {
  std::string manifest;
  for (int i = 0; i < 2000; ++i)
    manifest += "<item id=\"s" + std::to_string(i) + "\" href=\"s.css\" media-type=\"text/css\"/>";
  const TBytes book = TextPackage(std::vector<std::pair<std::string, std::string>>{
      {"mimetype", "application/epub+zip"},
      {"OEBPS/content.opf", "<package><manifest>" + manifest + "</manifest><spine/></package>"},
      {"OEBPS/s.css", Repeated("p.x { color: red }\n", 2500)}});
  const TOutcome o = Measured("EPUB style sheet x2000, HTML", u"EPUB", book);
  EXPECT_TRUE(o.Failed);
  EXPECT_EQ(o.Result, kTooLarge);
}

// A picture shown many times is embedded each time: its copies count too.
TEST(Amplification, BookPictureShownAgain) {
  TEPUBDocument book;
  std::vector<std::pair<std::string, std::string>> parts = {
      {"mimetype", "application/epub+zip"},
      {"OEBPS/content.opf",
       "<package><manifest><item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
       "<spine><itemref idref=\"c1\"/></spine></package>"},
      {"OEBPS/ch1.xhtml", "<html><body>" + Repeated("<img src=\"p.png\"/>", 300) + "</body></html>"},
      {"OEBPS/p.png", std::string(1 << 20, 'p')}};
  StartConverters();
  EXPECT_THROW(
      {
        try {
          book.LoadFromBytes(TextPackage(parts));
        } catch (const EHtOfficeException& e) {
          EXPECT_EQ(e.Message(), kTooLarge);
          throw;
        }
      },
      EHtOfficeException);
  parts[2].second = "<html><body>" + Repeated("<img src=\"p.png\"/>", 3) + "</body></html>";
  TEPUBDocument shown;
  shown.LoadFromBytes(TextPackage(parts));
  EXPECT_EQ(Occurrences(shown.GetHTML(), u"data:image/bitmap;base64,"), 3u);
}

// One slide listed 5,000 times ends at the budget without reading the slide
// again; listed three times it shows three times, each block named by its
// position.
TEST(Amplification, DeckListingOneSlideAgain) {
  const TOutcome o = Measured("PPTX slide x5000, HTML", u"PPTX", RepeatedDeck(std::string(30000, 'w'), 5000));
  EXPECT_TRUE(o.Failed);
  EXPECT_EQ(o.Result, kTooLarge);

  StartConverters();
  TPPTXDocument deck;
  deck.LoadFromBytes(RepeatedDeck("Shown again", 3));
  ASSERT_EQ(deck.GetPartCount(), 3);
  const String html = deck.GetHTML();
  EXPECT_EQ(Occurrences(html, u"Shown again"), 3u);
  for (int i = 0; i < 3; ++i) {
    const String id = u" id=\"slide" + IntToStr(i) + u"\"";
    EXPECT_EQ(Occurrences(html, id), 1u) << i;
    // A part asked for alone writes the same block as in the whole.
    const String part = deck.GetPart(i)->GetHTML();
    EXPECT_NE(html.find(part), String::npos) << i;
    EXPECT_NE(part.find(id), String::npos) << i;
  }
  EXPECT_EQ(deck.TOC.size(), 3u);
}

// A 250 MB document.xml at about 980:1 passes the ratio rule: the part is
// bounded by what the converter may write, and refused before it is inflated.
TEST(Amplification, PartJustUnderTheRatioRule) {
  const TBytes docx = BombArchive(
      {{"[Content_Types].xml", "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
       {"_rels/.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>"},
       {"word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
        "<w:t>",
        240, "</w:t></w:r></w:p></w:body></w:document>", 16}});
  for (bool text : {false, true}) {
    const TOutcome o = Measured(text ? "DOCX 250 MB at 980:1, text" : "DOCX 250 MB at 980:1, HTML", u"DOCX", docx, text);
    EXPECT_TRUE(o.Failed);
    EXPECT_EQ(o.Result.find(u"Zip entry \"word/document.xml\" is too large: 251658"), 0u) << ToUTF8(o.Result);
  }
}
