#include "convert/epubdocument.h"

#include <gtest/gtest.h>

#include "core/faststring.h"
#include "core/urlcoding.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "rtl/streams.h"
#include "zip/zipfile.h"

namespace {

TBytes EPUBBytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

TBytes EPUBFontBytes() {
  TMemoryStream m;
  m.LoadFromFile(u"tests/fixtures/app/dejavu-subset.ttf");
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return TBytes(p, p + m.Size());
}

const TBytes kEPUBPicture = {0x89, 'P', 'N', 'G', 1, 2, 3};

// A small book: container, package document with two creators, a style sheet
// with a font, two chapters (one with pictures written with "./", "../", an
// external address and a missing name), a picture item in the spine.
TBytes EPUBBook(const std::string& Opf = std::string(), bool Container = true, bool BadFont = false) {
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  z.Add(EPUBBytes("application/epub+zip"), u"mimetype", zcStored);
  if (Container)
    z.Add(EPUBBytes("<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                    "media-type=\"application/oebps-package+xml\"/></rootfiles></container>"),
          u"META-INF/container.xml");
  const std::string opf = Opf.empty()
      ? "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\">"
        "<opf:metadata xmlns:opf=\"o\"><dc:title>First</dc:title><dc:creator>Ann Author</dc:creator>"
        "<dc:title>The Book</dc:title><dc:creator>Bob</dc:creator></opf:metadata>"
        "<manifest><item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>"
        "<item id=\"c1\" href=\"Text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"Text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"pic\" href=\"Images/a.png\" media-type=\"image/png\"/></manifest>"
        "<spine><itemref idref=\"c1\"/><itemref idref=\"pic\"/><itemref idref=\"nothere\"/>"
        "<itemref idref=\"c2\"/></spine></package>"
      : Opf;
  z.Add(EPUBBytes(opf), u"OEBPS/content.opf");
  z.Add(EPUBBytes(std::string("@font-face {font-family: 'Dv'; src: url(../Fonts/dv.ttf)}\n") +
                  "@font-face {font-family: 'Gone'; src: url(../Fonts/none.ttf)}\np {color: red}"),
        u"OEBPS/Styles/book.css");
  z.Add(BadFont ? EPUBBytes("not a font at all") : EPUBFontBytes(), u"OEBPS/Fonts/dv.ttf");
  z.Add(kEPUBPicture, u"OEBPS/Images/a.png");
  z.Add(EPUBBytes("<html><head><title>One</title></head><body><h1>Chapter one</h1>"
                  "<p>First <img src=\"../Images/a.png\"/> and <img src=\"./missing.png\"/></p>"
                  "<p><img src=\"http://example.invalid/x.png\"/></p></body></html>"),
        u"OEBPS/Text/ch1.xhtml");
  z.Add(EPUBBytes("<html><body><p>Second chapter</p><svg><image xlink:href=\"../Images/a.png\"/></svg>"
                  "</body></html>"),
        u"OEBPS/Text/ch2.xhtml");
  z.Close();
  return s.Bytes();
}

std::string EPUBU8(const String& s) { return StringToUTF8(s); }

// Style sheets and fonts need their tables, as after the program's start-up.
class EPUBDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    InitializeFonts();
  }
};

}  // namespace

TEST_F(EPUBDocument, JoinsChaptersWithStylesFontsAndPictures) {
  TEPUBDocument d;
  d.LoadFromBytes(EPUBBook());
  EXPECT_EQ(d.PackageFolder(), u"OEBPS/");
  EXPECT_EQ(d.Title, u"The Book");
  EXPECT_EQ(d.Author, u"Ann Author Bob ");
  const std::string html = EPUBU8(d.GetHTML());
  EXPECT_EQ(html.rfind("<style> .docbody {margin: 10px 20px}", 0), 0u) << html.substr(0, 200);
  EXPECT_NE(html.find("data:font/woff;base64,"), std::string::npos);
  EXPECT_NE(html.find("format"), std::string::npos);
  EXPECT_NE(html.find("../Fonts/none.ttf"), std::string::npos);  // a missing font keeps its rule
  EXPECT_NE(html.find("</style><div class=\"part docbody\">"), std::string::npos);
  const std::string picture = "data:image/bitmap;base64," + EPUBU8(BytesToBase64(kEPUBPicture));
  // "../" resolved against Text/; the missing and the external source stay as written.
  EXPECT_NE(html.find("src=\"" + picture), std::string::npos);
  EXPECT_NE(html.find("xlink:href=\"" + picture), std::string::npos);
  EXPECT_NE(html.find("./missing.png"), std::string::npos);
  EXPECT_NE(html.find("http://example.invalid/x.png"), std::string::npos);
  EXPECT_LT(html.find("Chapter one"), html.find("Second chapter"));
  EXPECT_EQ(html.find("<title>"), std::string::npos);  // bodies only
  EXPECT_EQ(html.substr(html.size() - 6), "</div>");

  // The embedded font is a WOFF file of the fixture font.
  const size_t at = html.find("data:font/woff;base64,") + 22;
  const String b64 = UTF8ToString(html.substr(at, html.find_first_of(")' \"", at) - at));
  const TBytes woff = Base64ToBytes(b64);
  ASSERT_GT(woff.size(), 4u);
  EXPECT_EQ(std::string(woff.begin(), woff.begin() + 4), "wOFF");
}

TEST_F(EPUBDocument, LazyPicturesTextOnlyAndOddBooks) {
  TEPUBDocument lazy;
  lazy.EmbedImages = false;
  lazy.ImageURLPrefix = u"res/";
  lazy.LoadFromBytes(EPUBBook());
  const std::string html = EPUBU8(lazy.GetHTML());
  EXPECT_NE(html.find("src=\"res/Images/a.png\""), std::string::npos) << html;
  EXPECT_NE(html.find("loading=\"lazy\""), std::string::npos);
  EXPECT_EQ(lazy.GetResource(u"images/A.png"), kEPUBPicture);
  EXPECT_TRUE(lazy.GetResource(u"Images/none.png").empty());

  TEPUBDocument whole;
  whole.ImagesEnabled = false;
  whole.LoadFromBytes(EPUBBook());
  EXPECT_NE(EPUBU8(whole.GetHTML()).find("<head><title>One</title></head>"), std::string::npos);

  TEPUBDocument text;
  text.SetTextOnly(true);
  text.LoadFromBytes(EPUBBook());
  const std::string t = EPUBU8(text.GetText(nullptr));
  EXPECT_EQ(t.find("<style>"), std::string::npos);
  EXPECT_NE(t.find("Chapter one"), std::string::npos);
  EXPECT_NE(t.find("Second chapter"), std::string::npos);

  // A font that does not convert leaves its rule as written.
  TEPUBDocument bad;
  bad.LoadFromBytes(EPUBBook(std::string(), true, true));
  EXPECT_NE(EPUBU8(bad.GetHTML()).find("../Fonts/dv.ttf"), std::string::npos);

  // No container: the default name is found in any case; no spine: empty.
  TEPUBDocument fallback;
  fallback.LoadFromBytes(EPUBBook(std::string(), false));
  EXPECT_NE(EPUBU8(fallback.GetHTML()).find("Second chapter"), std::string::npos);
  TEPUBDocument empty;
  empty.LoadFromBytes(EPUBBook("<package><manifest/></package>"));
  EXPECT_EQ(empty.GetHTML(), u"");
  TEPUBDocument unprefixed;
  unprefixed.LoadFromBytes(EPUBBook("<package><metadata><dc:title>T</dc:title></metadata><manifest/><spine/></package>"));
  EXPECT_EQ(unprefixed.Title, u"");

  // A text-only book whose chapters wrote nothing: GetText walks them again and
  // a callback that says stop gives an empty text.
  TEPUBDocument stop;
  stop.SetTextOnly(true);
  stop.LoadFromBytes(EPUBBook("<package><manifest><item id=\"c\" href=\"Text/gone.xhtml\" media-type=\"text/html\"/>"
                              "</manifest><spine><itemref idref=\"c\"/></spine></package>"));
  int calls = 0;
  EXPECT_EQ(stop.GetText([&](TObject*, TFastString&) { return ++calls > 1; }), u"");
  EXPECT_EQ(calls, 1);
}
