#include "convert/outlookmessage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "convert/epubdocument.h"
#include "convert/formatqualifier.h"
#include "convert/pictimage.h"
#include "convert/rtf/rtfdocument.h"
#include "convert/rtf/rtfprocessor.h"
#include "convert/textdocuments.h"
#include "core/urlcoding.h"
#include "recordingimageconverter.h"

namespace {

TBytes MsgFile(const std::string& Name) {
  std::ifstream f("tests/fixtures/msg/" + Name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string s = ss.str();
  return TBytes(s.begin(), s.end());
}

std::string MsgU8(const String& s) { return StringToUTF8(s); }

// The converters an attachment may need, and the qualifier that names them.
class OutlookMessage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    THtDocumentConverter::RegisterConverter(u"RTF", u"*.rtf", u"Rich Text Format",
                                            IPtr<IHtDocumentConverter>(new TRTFConverterInt()));
    THtDocumentConverter::RegisterConverter(u"EPUB", u"*.epub", u"EPub", IPtr<IHtDocumentConverter>(new TEPUBConverterInt()));
    THtDocumentConverter::RegisterConverter(u"TXT", u"*.txt", u"Text", IPtr<IHtDocumentConverter>(new TTextConverterInt()));
    THtDocumentConverter::RegisterConverter(u"MSG", u"*.msg", u"Message",
                                            IPtr<IHtDocumentConverter>(new TOutlookOfficeMessageConverterInt()));
    THtDocumentConverter::RegisterFormatQualifier(IPtr<IHtDocumentFormatQualifier>(new THtFormatQualifier()));
  }
  static void TearDownTestSuite() {
    FreeDocumentConverters();
    TRTFProcessor::FreeCommandTable();
  }
};

// A 16-byte header with the given type, then the body.
TBytes MsgRTFStream(uint32_t Type, std::initializer_list<uint8_t> Body) {
  TBytes b(16, 0);
  std::memcpy(b.data() + 8, &Type, 4);
  b.insert(b.end(), Body.begin(), Body.end());
  return b;
}

}  // namespace

TEST_F(OutlookMessage, HeadersAndBodyMatchTheWriter) {
  std::ifstream list("tests/fixtures/msg/expected.tsv");
  ASSERT_TRUE(list.good());
  for (std::string line; std::getline(list, line);) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
    ASSERT_EQ(f.size(), 5u) << line;
    SCOPED_TRACE(f[0]);
    const TBytes file = MsgFile(f[0] + ".msg");
    TOutlookMessage m;
    m.LoadFromBytes(file);
    // Without the store's Unicode mask the strings are still UTF-16 by their type.
    EXPECT_EQ(MsgU8(m.FSubject), f[1]);
    EXPECT_EQ(MsgU8(m.FSenderName), f[2]);
    EXPECT_EQ(MsgU8(m.FSenderAddress), f[3]);
    // The SMTP address wins whichever stream comes first.
    std::string recips;
    for (const TMessageRecipient& r : m.FRecipients) recips += MsgU8(r.Name + u" <" + r.Address + u"> ");
    EXPECT_EQ(recips, f[4] + " ");
    // The body (references across the dictionary's end) is the RTF the writer compressed.
    TBytesStream s(file);
    TCDFContainer c(&s);
    EXPECT_EQ(TOutlookMessage::DecompressRTF(c.GetStream(u"__substg1.0_10090102")->Bytes()), MsgFile(f[0] + ".rtf"));
  }
}

TEST_F(OutlookMessage, HTMLWithAttachmentsPicturesAndFailures) {
  TOutlookMessage m;
  m.LoadFromBytes(MsgFile("full.msg"));
  ASSERT_EQ(m.FAttachments.size(), 5u);
  EXPECT_EQ(MsgU8(m.FAttachments[0].ContentId), "img1@x");
  EXPECT_EQ(m.FRendered, (std::vector<size_t>{0, 4}));
  EXPECT_EQ(m.FAttachments[1].RenderingPosition, -1);
  const std::string html = MsgU8(m.GetHTML());
  EXPECT_EQ(html.rfind("<div class=\"msg_head\"><div class=\"msg_from\">Ann Example &lt;ann@example.org&gt;</div>"
                       "<div class=\"msg_to\">Bob One &lt;bob@example.org&gt; ",
                       0),
            0u)
      << html.substr(0, 300);
  // The two placeholders take the rendered attachments in order.
  const std::string pic = "data:image/bitmap;base64," + MsgU8(BytesToBase64(m.FAttachments[0].Data));
  const std::string blob = "data:image/bitmap;base64," + MsgU8(BytesToBase64(m.FAttachments[4].Data));
  ASSERT_NE(html.find(pic), std::string::npos);
  EXPECT_LT(html.find(pic), html.find(blob));
  EXPECT_NE(html.find("Body start."), std::string::npos);
  // Attachments: the RTF note converted; the embedded message converted by its own
  // reader; the broken package keeps its heading only; PNG and binary bytes add nothing.
  EXPECT_NE(html.find("<div class=\"msg_attachment_head\">note.rtf</div>"), std::string::npos);
  EXPECT_NE(html.find("Attached words"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"msg_attachment_head\">inner.msg</div>"), std::string::npos);
  EXPECT_NE(html.find("Inner note"), std::string::npos);
  EXPECT_NE(html.find("Inner body"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"msg_attachment_head\">broken.epub</div>"), std::string::npos);
  TBytesStream broken(m.FAttachments[3].Data);
  EXPECT_ANY_THROW(THtDocumentConverter::GetConverter(u"EPUB")->StreamtoHTML(&broken, nullptr));
  EXPECT_EQ(html.find("pic.png</div>"), std::string::npos);
  EXPECT_EQ(html.find("blob.bin</div>"), std::string::npos);
  EXPECT_EQ(MsgU8(m.GetHTML()), html);  // built anew, same each time
}

// A received message's HTML body (encapsulated in its RTF body, and stored as
// HTML beside it) keeps its text, styles and plain links; nothing that runs,
// embeds, submits or redirects comes out, whether the RTF comes in a message or
// as a file of its own.
TEST_F(OutlookMessage, HTMLBodyLosesActiveContent) {
  TOutlookMessage m;
  m.LoadFromBytes(MsgFile("hostile.msg"));
  TRTFDocument rtf;
  rtf.LoadFromBytes(MsgFile("hostile.rtf"));
  for (std::string html : {MsgU8(m.GetHTML()), MsgU8(rtf.GetHTML())}) {
    SCOPED_TRACE(html);
    for (const char* kept : {"Hello body", "kept text", "color:red", "link one", "link two", "link three",
                             "safe link", "href=\"https://example.org/\""})
      EXPECT_NE(html.find(kept), std::string::npos) << kept;
    for (char& c : html) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* gone : {"<script", "alert(", "msgbox(", "<iframe", "onerror", "onclick", "javascript:",
                             "vbscript:", "data:text", "<form", "<object", "<embed", "<meta", "rtf only"})
      EXPECT_EQ(html.find(gone), std::string::npos) << gone;
  }
}

// Attachments are found by their content, then by their names' extensions: a
// 33-byte RTF note, a book whose package file lies at EPUB/content.opf and a
// text file convert; a picture adds nothing.
TEST_F(OutlookMessage, AttachmentsOfEveryConvertibleKind) {
  TOutlookMessage m;
  m.LoadFromBytes(MsgFile("attachments.msg"));
  ASSERT_EQ(m.FAttachments.size(), 4u);
  EXPECT_EQ(m.FAttachments[1].Data.size(), 33u);
  const std::string html = MsgU8(m.GetHTML());
  const struct {
    const char* Name;
    const char* Text;
  } shown[] = {{"book.epub", "The first chapter of the attached book."},
               {"note.rtf", "Short attached notes."},
               {"notes.txt", "Plain words of a text file."}};
  size_t last = 0;
  for (const auto& a : shown) {
    const size_t head = html.find("<div class=\"msg_attachment_head\">" + std::string(a.Name) + "</div>");
    ASSERT_NE(head, std::string::npos) << a.Name << "\n" << html;
    EXPECT_GT(head, last) << a.Name;
    EXPECT_NE(html.find(a.Text, head), std::string::npos) << a.Name;
    last = head;
  }
  EXPECT_EQ(html.find("pic.png"), std::string::npos);
}

TEST_F(OutlookMessage, DecompressRTFCases) {
  const uint32_t mela = 0x414C454D, lzfu = 0x75465A4C;
  struct Case {
    const char* name;
    TBytes in;
    std::string out;
  } cases[] = {
      {"stored", MsgRTFStream(mela, {'a', 0, 'b'}), std::string("a\0b", 3)},
      {"short header", TBytes(10, 1), ""},
      // Literals, then a reference to the preset's start "{\rtf1" (offset 0, length 6).
      {"literal and reference", MsgRTFStream(lzfu, {0x04, 'x', 'y', 0x00, 0x04}), "xy{\\rtf1"},
      // A reference whose offset is the write position ends its control byte: the
      // byte after it is the next control byte, not a literal.
      {"end marker", MsgRTFStream(lzfu, {0x02, 'a', 0x0D, 0x00, 0x00, 'q', 'r'}), "aqr"},
      // A copy that overlaps what it writes repeats the byte.
      {"overlapping copy", MsgRTFStream(lzfu, {0x02, 'k', 0x0C, 0xF3}), "kkkkkk"},
      {"cut reference", MsgRTFStream(lzfu, {0x01, 0x00}), ""},
      {"wrong crc ignored", [] {
         TBytes b = MsgRTFStream(lzfu, {0x00, 'o', 'k'});
         b[12] = 0xEE;
         return b;
       }(), "ok"},
  };
  for (const Case& c : cases) {
    const TBytes got = TOutlookMessage::DecompressRTF(c.in);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.out) << c.name;
  }
  // Output stays within 16 times the input however many long references there are.
  TBytes bomb = MsgRTFStream(lzfu, {});
  for (int i = 0; i < 1000; ++i) bomb.insert(bomb.end(), {0xFF, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F,
                                                          0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F});
  EXPECT_LE(TOutlookMessage::DecompressRTF(bomb).size(), bomb.size() * 16);
}

TEST_F(OutlookMessage, NestingAndDamagedFiles) {
  // Each level embeds the next; the levels past the eighth are not converted.
  TOutlookMessage m;
  m.LoadFromBytes(MsgFile("deep.msg"));
  const std::string html = MsgU8(m.GetHTML());
  EXPECT_NE(html.find("Level 7"), std::string::npos);
  EXPECT_EQ(html.find("Level 8"), std::string::npos);
  // Cut files load or raise the reader's error; none crashes.
  const TBytes full = MsgFile("full.msg");
  for (size_t n = 0; n < full.size(); n += 509) {
    TOutlookMessage cut;
    try {
      cut.LoadFromBytes(TBytes(full.begin(), full.begin() + n));
      cut.GetHTML();
    } catch (const EHtOfficeException&) {
    }
  }
  TOutlookMessage text;
  EXPECT_THROW(text.LoadFromBytes(TBytes(600, 'x')), EHtOfficeException);
}

TEST_F(OutlookMessage, OLEPreviewByClipboardFormat) {
  auto* rec = new TRecordingImageConverter();
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(rec));
  TRTFDocument doc;
  struct Case {
    const char* file;
    std::string want;
  } cases[] = {
      {"ole-emf.cfb", "<svg bytes=40 w=30 h=20 style=\"s\"/>"},
      {"ole-wmf-long.cfb", "<svg bytes=40 w=30 h=20 style=\"s\"/>"},
      {"ole-bitmap.cfb", ""},
      {"ole-none.cfb", ""},
  };
  for (const Case& c : cases) {
    TBytesStream s(MsgFile(c.file));
    EXPECT_EQ(MsgU8(doc.GetOLEPreview(&s, 0, 30, 20, u"s")), c.want) << c.file;
  }
  // PICT data goes to the PICT converter as it is.
  TBytesStream s(MsgFile("ole-pict.cfb"));
  const TBytes pict = MsgFile("ole-pict.bin");
  const String svg = doc.GetOLEPreview(&s, 0, 30, 20, u"s");
  EXPECT_NE(MsgU8(svg).find("<svg"), std::string::npos);
  EXPECT_EQ(svg, TPictImage::PICTtoSVG(pict, TRectF{0, 0, 30, 20}, u"s", false));
  THtDocumentConverter::RegisterImageConverter(before);
}
