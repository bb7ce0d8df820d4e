// The document written back as HTML, saved to files and streams in each
// encoding, saved with its resources, its pictures embedded, and loaded from
// files and streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "core/urlcoding.h"
#include "draw/image.h"
#include "render/imageelement.h"
#include "render_test_util.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"

namespace {

// Reads in binary so that marks, CR and LF reach the comparisons byte for byte. A file that cannot
// be opened gives an empty string rather than an error, so a save that wrote nothing shows up as a
// failed comparison in the test.
std::string ReadAll(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The stream is a temporary, destroyed at the end of the statement; that flushes and closes the
// file before a caller such as LoadFile opens it again.
void WriteAll(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

// A folder of its own per test, gone afterwards.
class DocSave : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The process id and the test's name together keep test programs running at the same time out
    // of each other's folders.
    Dir = std::filesystem::temp_directory_path() /
          ("vm_docsave_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left a folder of the same name behind. It is emptied first,
    // because the tests check which files exist, not just what they contain.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    RenderTest::TearDown();
    std::filesystem::remove_all(Dir);
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  // The same path as Path() gives, as the String the document's methods take; Path() itself serves
  // the standard library calls.
  String UPath(const std::string& Name) const { return UTF8ToString(Path(Name)); }
  // A fresh document loaded from bytes through a file.
  std::unique_ptr<TRecordingDocument> LoadFile(const std::string& Bytes) {
    // Each call overwrites the same in.html, so a test may load many inputs in a loop, but the
    // file of an earlier call is gone. The fixture's own Doc is not touched.
    WriteAll(Path("in.html"), Bytes);
    auto d = std::make_unique<TRecordingDocument>();
    d->LoadfromFile(UPath("in.html"));
    return d;
  }
  // The stream is a local that dies on return, so the returned document must have taken in all of
  // its input during LoadfromStream.
  std::unique_ptr<TRecordingDocument> LoadStream(const std::string& Bytes, THtmlEncoding E, Integer CP = 0) {
    TBytesStream s(TBytes(Bytes.begin(), Bytes.end()));
    auto d = std::make_unique<TRecordingDocument>();
    d->LoadfromStream(&s, E, CP);
    return d;
  }
  std::filesystem::path Dir;
};

// The characters are chosen to separate the encodings: U+00E9 is in Windows-1252 but not in 1251,
// the Cyrillic letters are the other way round, and U+1F600 is in neither and takes a surrogate
// pair in UTF-16. The meta element has a content type without a charset, so any charset found in
// saved markup was put there by the writer.
const char* kMetaPage =
    "<!DOCTYPE html><html lang=ru><head><meta http-equiv=\"Content-Type\" content=\"text/html\"><title>t</title>"
    "</head><body><p title=\"\xC3\xA9\xF0\x9F\x98\x80\">\xD0\x9F\xD1\x80\xD0\xB8 caf\xC3\xA9 \xE2\x82\xAC</p></body></html>";

// ---- Markup -----------------------------------------------------------------------------------

TEST_F(DocSave, CharsetFollowsEncodingAndDeclarationsComeFirst) {
  Load(UTF8ToString(kMetaPage));
  // With heDefault the charset part stays empty and just the semicolon is added. With heANSI the
  // code page names the charset, and code page 0 comes out as windows-1252.
  struct {
    THtmlEncoding E;
    Integer CP;
    const char16_t* Content;
  } cases[] = {{heDefault, 0, u"content=\"text/html;\""},
               {heUTF8, 0, u"content=\"text/html; charset=utf-8\""},
               {heUTF16, 0, u"content=\"text/html; charset=utf-16\""},
               {heANSI, 1251, u"content=\"text/html; charset=windows-1251\""},
               {heANSI, 0, u"content=\"text/html; charset=windows-1252\""}};
  for (const auto& c : cases) {
    Doc->Encoding = c.E;
    Doc->Codepage = c.CP;
    const String h = Doc->GetOuterHTML();
    // The source has no break after the doctype and no quotes around ru; both are added on output,
    // so the markup is generated from the tree and not copied from the input.
    EXPECT_TRUE(StringView(h).starts_with(u"<!DOCTYPE html>\r\n<html lang=\"ru\"><head>")) << ToUTF8(h);
    EXPECT_NE(h.find(c.Content), String::npos) << ToUTF8(h);
    EXPECT_TRUE(StringView(h).ends_with(u"</html>")) << ToUTF8(h);
    const String f = Doc->FormattedHTML(2);
    EXPECT_NE(f.find(c.Content), String::npos) << ToUTF8(f);
    EXPECT_TRUE(StringView(f).ends_with(u"\r\n</html>")) << ToUTF8(f);
  }
}

TEST_F(DocSave, WrapRuleForMarkupAndFiles) {
  // A document of its own tag "body" holding two paragraphs: the body element,
  // wrapped once more in html in a file.
  Doc->SetTag(u"body");
  Doc->AddHTML(u"<p>a</p><p>b</p>");
  Doc->Encoding = heDefault;
  EXPECT_EQ(Doc->GetOuterHTML(), u"<body><p>a</p><p>b</p></body>");
  Doc->SaveToFileUTF8(UPath("b.html"));
  // Two things are added compared with GetOuterHTML above: the three-byte UTF-8 mark and the html
  // element around the body.
  EXPECT_EQ(ReadAll(Path("b.html")), "\xEF\xBB\xBF<html><body><p>a</p><p>b</p></body></html>");
  // The stream writer wraps alike; the ANSI-encoded stream never does.
  TBytesStream s;
  // The encoding is passed as an argument while the document's own stays heDefault. The ANSI
  // stream gets the html wrapper but no mark in front.
  Doc->SavetoStream(&s, heANSI);
  EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().begin() + s.Size()),
            "<html><body><p>a</p><p>b</p></body></html>");
  TBytesStream a;
  Doc->SaveToStreamANSIEncoded(&a);
  EXPECT_EQ(std::string(a.Bytes().begin(), a.Bytes().begin() + a.Size()), "<body><p>a</p><p>b</p></body>");
  // A parsed page has the tag html: never wrapped twice.
  Load(u"<p>x</p>");
  Doc->SaveToFileUTF8(UPath("p.html"));
  const std::string p = ReadAll(Path("p.html"));
  // Position 3 is directly after the UTF-8 mark. The second search starts at 4, past the first
  // hit, so it would find a second html element.
  EXPECT_EQ(p.find("<html"), 3u) << p;
  EXPECT_EQ(p.find("<html", 4), std::string::npos) << p;
}

// ---- Writers ----------------------------------------------------------------------------------

TEST_F(DocSave, WritersMarkAndEncode) {
  Load(UTF8ToString(kMetaPage));
  Doc->SaveToFileUTF8(UPath("u8.html"));
  Doc->SavetoFileUnicode(UPath("u16.html"));
  Doc->SaveToFileANSIEncoded(UPath("ascii.html"));
  Doc->SaveToFileANSI(UPath("1251.html"), 1251);
  const std::string u8 = ReadAll(Path("u8.html")), u16 = ReadAll(Path("u16.html"));
  const std::string ascii = ReadAll(Path("ascii.html")), cp = ReadAll(Path("1251.html"));
  ASSERT_EQ(u8.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(u8.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(u8.find("\xD0\x9F\xD1\x80\xD0\xB8 caf\xC3\xA9"), std::string::npos);
  // FF FE once, then the same text as the UTF-8 file.
  ASSERT_EQ(u16.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(u16.substr(2, 2), "\xFF\xFE");
  // The two mark bytes are skipped and the rest is decoded, so that both files can be compared as
  // text; the UTF-8 file likewise loses its three mark bytes.
  String t16 = UTF16LEToString(reinterpret_cast<const uint8_t*>(u16.data()) + 2, u16.size() - 2);
  String t8 = UTF8ToString(u8.substr(3));
  // The declared charset is the one place where the two files should differ, so it is changed in
  // one of them before they are compared.
  t8.replace(t8.find(u"utf-8"), 5, u"utf-16");
  EXPECT_EQ(t16, t8);
  // References for everything above 127, one per surrogate pair.
  for (unsigned char c : ascii) ASSERT_LT(c, 128u);
  // U+1F600 is 128512 in decimal, so the pair must be joined before it is written; two references
  // would mean its halves were written separately. The euro sign comes out under its name instead
  // of a number.
  EXPECT_NE(ascii.find("title=\"&#233;&#128512;\">&#1055;&#1088;&#1080; caf&#233; &euro;"), std::string::npos) << ascii;
  EXPECT_NE(ascii.find("charset=windows-1252"), std::string::npos);
  // Single bytes of the code page; what it lacks becomes "?".
  EXPECT_NE(cp.find("charset=windows-1251"), std::string::npos);
  // The title's two question marks stand for two characters, U+00E9 and U+1F600: the surrogate
  // pair gives one mark, not two. The euro sign is already a named reference in the markup, so it
  // does not depend on the code page.
  EXPECT_NE(cp.find("title=\"??\">\xCF\xF0\xE8 caf? &euro;"), std::string::npos) << cp;
  // Every writer leaves the document's encoding as it was.
  EXPECT_EQ(Doc->Encoding, heDefault);
  EXPECT_EQ(Doc->Codepage, 0);
  // A stream in ANSI: no mark, bytes in the code page the markup declares.
  Doc->Codepage = 1251;
  // Set to differ from the heANSI passed below: the argument must decide how the stream is
  // written, with the code page taken from the document, and heUTF8 must be back afterwards.
  Doc->Encoding = heUTF8;
  TBytesStream s;
  Doc->SavetoStream(&s, heANSI);
  const std::string sb(s.Bytes().begin(), s.Bytes().begin() + s.Size());
  // The doctype is 15 characters long, so finding it in the first 15 bytes proves that no mark
  // comes before it.
  EXPECT_EQ(sb.substr(0, 15), "<!DOCTYPE html>");
  EXPECT_NE(sb.find("charset=windows-1251\"/><title>t</title></head><body><p title=\"??\">\xCF\xF0\xE8"), std::string::npos) << sb;
  EXPECT_EQ(Doc->Encoding, heUTF8);
  EXPECT_EQ(Doc->Codepage, 1251);
  // And back: the page reads as it was written.
  s.SetPosition(0);
  THtDocument back(&TFixedCanvas::ClassInfo());
  back.LoadfromStream(&s, heANSI, 1251);
  EXPECT_EQ(back.BodyElement->InnerText().substr(0, 3), u"\u041F\u0440\u0438");
}

// A page that declares its charset in a meta element, saved in another one: the
// declaration names what was written, so that the page reads back as it was
// (html5lib and chromium read a file by that declaration too).
TEST_F(DocSave, SavedCharsetIsTheDeclaredOne) {
  // Two spellings of the declaration: quoted lower case, and unquoted upper case between other
  // attributes, which have to survive the change of charset.
  const char* pages[] = {
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head>"
      "<body><p id=p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9</p></body></html>",
      "<!DOCTYPE html><html><head><meta id=m charset=UTF-8 data-x=1><title>t</title></head>"
      "<body><p id=p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9</p></body></html>",
  };
  for (const char* page : pages) {
    auto d = LoadFile(page);
    // Taken before the first save, so that the text the UTF-8 copy is compared with cannot have
    // been changed by the saves.
    const String text = d->BodyElement->InnerText();
    d->SaveToFileANSI(UPath("1251.html"), 1251);
    d->SaveToFileANSI(UPath("1252.html"), 1252);
    // Saved last on purpose: after two saves in other charsets from the same document, the
    // declaration has to name utf-8 again.
    d->SaveToFileUTF8(UPath("u8.html"));
    for (const char* f : {"1251.html", "1252.html", "u8.html"}) {
      const std::string bytes = ReadAll(Path(f));
      // Both sides are booleans: the UTF-8 file must contain the name and the other two must not.
      // The search is case-sensitive and includes the closing quote, so on the second page it
      // finds the rewritten value and not the original UTF-8.
      EXPECT_EQ(bytes.find("utf-8\"") == std::string::npos, std::string(f) != "u8.html") << f << ": " << bytes;
      THtDocument back(&TFixedCanvas::ClassInfo());
      back.LoadfromFile(UPath(f));
      // What each code page cannot hold is lost as question marks: 1251 keeps the Cyrillic word
      // and loses the accented letter, 1252 keeps that letter and turns the six Cyrillic ones into
      // six marks. Since no encoding is given on loading, a wrong declaration would garble the
      // letters that were kept.
      const String want = std::string(f) == "1251.html"   ? UTF8ToString("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf?")
                          : std::string(f) == "1252.html" ? UTF8ToString("?????? caf\xC3\xA9")
                                                          : text;
      EXPECT_EQ(ToUTF8(back.BodyElement->InnerText()), ToUTF8(want)) << f;
    }
    EXPECT_NE(ReadAll(Path("1251.html")).find("charset=\"windows-1251\""), std::string::npos);
  }
  // Both pages are saved under the same name, so after the loop the file holds the second page,
  // the one with data-x.
  EXPECT_NE(ReadAll(Path("1251.html")).find("data-x=\"1\""), std::string::npos) << "other attributes stay";
}

TEST_F(DocSave, WritersRestoreEncodingOnError) {
  Load(u"<p>x</p>");
  // A starting state unlike the ANSI and UTF-8 settings the writers below need, so one that fails
  // without putting it back is caught by the two checks at the end.
  Doc->Encoding = heUTF16;
  Doc->Codepage = 0;
  const String missing = UPath("no/such/folder/x.html");
  EXPECT_ANY_THROW(Doc->SaveToFileANSI(missing, 1251));
  // The folder exists here, so this failure comes from the code page and not from opening the
  // file, a different point at which the encoding must be restored.
  EXPECT_ANY_THROW(Doc->SaveToFileANSI(UPath("x.html"), 4242));  // no such code page
  EXPECT_ANY_THROW(Doc->SaveToFileANSIEncoded(missing));
  EXPECT_ANY_THROW(Doc->SaveToFileUTF8(missing));
  EXPECT_ANY_THROW(Doc->SavetoFileUnicode(missing));
  EXPECT_ANY_THROW(Doc->SavetoFile(missing, heANSI));
  EXPECT_EQ(Doc->Encoding, heUTF16);
  EXPECT_EQ(Doc->Codepage, 0);
}

// ---- Loading ----------------------------------------------------------------------------------

TEST_F(DocSave, LoadFromFileByMark) {
  // Holds a lone LF and a lone CR inside pre, where breaks are kept; loading turns both into CR
  // LF, as the expected text shows.
  const std::string page = "<html><body><pre>caf\xC3\xA9\nline\rend</pre></body></html>\n";
  const String text = u"caf\u00E9\r\nline\r\nend";
  // Builds a UTF-16 file in either byte order, with the matching mark in front of the encoded
  // text.
  auto u16 = [](const std::string& S, bool BE) {
    const String t = UTF8ToString(S);
    return std::string(BE ? "\xFE\xFF" : "\xFF\xFE") + StringToCodePage(t, BE ? CP_UTF16BE : CP_UTF16LE);
  };
  // Without a mark, bytes that are valid UTF-8 are reported as heUTF8. Big-endian text is read
  // correctly but reported as heDefault, and so are the ANSI bytes, whose single-byte accented
  // letter is not valid UTF-8.
  struct {
    std::string Bytes;
    THtmlEncoding E;
  } cases[] = {{page, heUTF8},
               {"\xEF\xBB\xBF" + page, heUTF8},
               {u16(page, false), heUTF16},
               {u16(page, true), heDefault},
               {StringToAnsi(UTF8ToString(page)), heDefault}};
  for (const auto& c : cases) {
    auto d = LoadFile(c.Bytes);
    EXPECT_EQ(d->Encoding, c.E);
    EXPECT_EQ(d->CurrentFile, UPath("in.html"));
    ASSERT_TRUE(d->FindNode(u"pre"));
    EXPECT_EQ(d->FindNode(u"pre")->InnerText(), text);
  }
  // Saved and loaded again: the same body (the line break every load ends the
  // text with adds a blank line after it each time).
  auto d = LoadFile("<html><body><p>x\xC3\xA9</p></body></html>");
  d->SaveToFileUTF8(UPath("again.html"));
  THtDocument again(&TFixedCanvas::ClassInfo());
  again.LoadfromFile(UPath("again.html"));
  EXPECT_EQ(again.Encoding, heUTF8);
  EXPECT_EQ(again.BodyElement->GetOuterHTML(), d->BodyElement->GetOuterHTML());
}

TEST_F(DocSave, LoadFromStreamDefaultByArgumentMarkOverrides) {
  const std::string cyr = "<p>\xCF\xF0\xE8</p>";  // Windows-1251
  // The fifth case reads UTF-8 bytes as UTF-16 because the argument says so and no mark objects:
  // 3C 70 3E C3 A9 3C 2F 70 pair up, low byte first, as 703C, C33E, 3CA9 and 702F. In the last two
  // cases a mark contradicts the argument and wins.
  struct {
    std::string Bytes;
    THtmlEncoding E;
    Integer CP;
    const char16_t* Text;
  } cases[] = {{cyr, heANSI, 1251, u"\u041F\u0440\u0438"},
               {cyr, heANSI, 0, u"\u00CF\u00F0\u00E8"},
               {cyr, heDefault, 0, u"\u00CF\u00F0\u00E8"},  // not UTF-8
               {"<p>\xC3\xA9</p>", heDefault, 0, u"\u00E9"},
               {"<p>\xC3\xA9</p>", heUTF16, 0, u"\u703C\uC33E\u3CA9\u702F"},
               {StringToCodePage(u"<p>\u00E9</p>", CP_UTF16LE), heUTF16, 0, u"\u00E9"},
               {"\xEF\xBB\xBF<p>\xC3\xA9</p>", heUTF16, 0, u"\u00E9"},
               {"\xFE\xFF" + StringToCodePage(u"<p>\u00E9</p>", CP_UTF16BE), heANSI, 0, u"\u00E9"}};
  for (const auto& c : cases) {
    auto d = LoadStream(c.Bytes, c.E, c.CP);
    EXPECT_NE(d->GetInnerText().find(c.Text), String::npos) << ToUTF8(d->GetOuterHTML());
  }
  // A UTF-8 stream with a mark keeps its text whatever charset a meta names.
  auto d = LoadStream("\xEF\xBB\xBF<meta charset=windows-1251><p>caf\xC3\xA9</p>", heDefault);
  EXPECT_NE(d->GetInnerText().find(u"caf\u00E9"), String::npos);
}

TEST_F(DocSave, LoadingOddBytesGivesText) {
  const std::string cases[] = {"",
                               "\xEF\xBB\xBF",
                               "\xFF\xFE",
                               "\xFE\xFF",
                               "\xFF\xFE<\x00p\x00>",           // odd length
                               "\xFF\xFE\x00\xD8<\x00\x00\xDC",  // lone surrogates
                               "<p>\xE2\x82</p>",               // truncated UTF-8
                               "<p>\xF0\x9F\x98",
                               std::string("\0\0<p>\0", 6)};
  // What is required is that loading and writing do not throw, whatever text results. The input
  // goes through the file loader once, then through the stream loader with all four encodings, and
  // is written back in the encoding it was read with.
  for (const std::string& b : cases) {
    EXPECT_NO_THROW(LoadFile(b)->GetOuterHTML());
    for (THtmlEncoding e : {heDefault, heUTF8, heUTF16, heANSI}) {
      auto d = LoadStream(b, e);
      TBytesStream out;
      EXPECT_NO_THROW(d->SavetoStream(&out, e));
    }
  }
}

// ---- The page with its resources --------------------------------------------------------------

TEST_F(DocSave, SafeFileNames) {
  // Seven characters are replaced, each by one underscore, while the dot stays so that the
  // extension survives.
  EXPECT_EQ(THtDocument::MakeSafeFileName(u"a*b/c\\d?e#f%g$h.css"), u"a_b_c_d_e_f_g_h.css");
  // The length is passed explicitly so that the zero character is part of the name; it is replaced
  // like the others.
  EXPECT_EQ(THtDocument::MakeSafeFileName(String(u"a\0b", 3)), u"a_b");
}

TEST_F(DocSave, LocalFileWritesResourcesUnderUniqueNames) {
  Load(u"<head><link rel=stylesheet href='/css/site.css?v=1'><link rel=stylesheet href='/css/site.css?v=2'>"
       u"<link rel=stylesheet href='a/b.css'><link rel=stylesheet href='a_b.css'>"
       u"<link rel=stylesheet href='/'><link rel=stylesheet href='..'><link rel=alternate href='alt.css'>"
       u"<link rel=stylesheet href='gone.css'><link rel=stylesheet href='a/b.css'></head>"
       u"<body><img src='p.png'><img src='data:image/png;base64,AA=='><img src='q.png'><img src='bad.png'></body>");
  // Most answers contain their own address, so files with different content can be told apart;
  // a/b.css has a fixed answer, which its second link repeats. The accented letter shows in the
  // files whether the text was encoded as UTF-8.
  Doc->OnGetUrl = [](THtDocument*, const String& Url, TElement*) -> String {
    if (Url == u"gone.css") throw Exception(u"unreachable");
    if (Url == u"a/b.css") return u"a{}";
    return u"/* " + Url + u" \u00E9 */";
  };
  std::vector<String> asked;
  Doc->OnGetImage = [&](THtDocument*, const String& Url, TElement*, TBytes& Data) {
    // Recorded before the result is decided, so a refused picture is in the list too. The data:
    // picture is missing from it because its bytes are already in the page.
    asked.push_back(Url);
    if (Url == u"bad.png") return false;
    // The picture's content is simply its address, which lets the file be checked by its name.
    Data = TBytes(Url.begin(), Url.end());
    return true;
  };
  Doc->SavetoLocalFile(UPath("page.html"), heUTF8);
  const std::string folder = Path("page.html.files") + "/";
  // Read after the save: the references are rewritten in the document itself, not just in the
  // written page.
  auto links = Doc->XPath(u"//link");
  auto href = [&](Integer i) { return ToUTF8(links->GetNode(i)->GetAttribute(u"href")); };
  EXPECT_EQ(href(0), "page.html.files/css_site.css_v");
  // Both addresses reduce to css_site.css_v, and the later one gets a number before its extension.
  // The numbers expected here equal the link's position counted from 0: 1 for this one, 3 for
  // a_b_3.css, and 4 and 5 where the address leaves no usable name.
  EXPECT_EQ(href(1), "page.html.files/css_site_1.css_v");
  EXPECT_EQ(href(2), "page.html.files/a_b.css");
  EXPECT_EQ(href(3), "page.html.files/a_b_3.css");
  EXPECT_EQ(href(4), "page.html.files/4");
  EXPECT_EQ(href(5), "page.html.files/5");
  // An alternate link is not a stylesheet and keeps its address. The next one keeps its own
  // because its handler threw, which must not stop the save.
  EXPECT_EQ(href(6), "alt.css");
  EXPECT_EQ(href(7), "gone.css");
  EXPECT_EQ(href(8), "page.html.files/a_b.css") << "same content, same file";
  EXPECT_EQ(ReadAll(folder + "css_site.css_v"), "\xEF\xBB\xBF/* /css/site.css?v=1 \xC3\xA9 */");
  EXPECT_EQ(ReadAll(folder + "css_site_1.css_v"), "\xEF\xBB\xBF/* /css/site.css?v=2 \xC3\xA9 */");
  EXPECT_EQ(ReadAll(folder + "a_b.css"), "\xEF\xBB\xBF" "a{}");
  EXPECT_EQ(ReadAll(folder + "a_b_3.css"), "\xEF\xBB\xBF/* a_b.css \xC3\xA9 */");
  EXPECT_EQ(ReadAll(folder + "5"), "\xEF\xBB\xBF/* .. \xC3\xA9 */");
  EXPECT_EQ(asked, (std::vector<String>{u"p.png", u"q.png", u"bad.png"}));
  auto imgs = Doc->XPath(u"//img");
  EXPECT_EQ(imgs->GetNode(0)->GetAttribute(u"src"), u"page.html.files/p.png");
  // Index 3, since the data: picture counts as index 1. A refused picture keeps its address
  // instead of pointing at a file that was not written.
  EXPECT_EQ(imgs->GetNode(3)->GetAttribute(u"src"), u"bad.png");
  EXPECT_EQ(ReadAll(folder + "q.png"), "q.png");
  // Nothing outside the folder but the page.
  Integer outside = 0;
  // Looks at the top level only. A resource whose address, such as "..", led out of the folder
  // into this one would raise the count.
  for (const auto& e : std::filesystem::directory_iterator(Dir)) outside += e.path().filename() != "page.html.files";
  EXPECT_EQ(outside, 1) << "page.html alone";
  const std::string page = ReadAll(Path("page.html"));
  EXPECT_NE(page.find("href=\"page.html.files/css_site.css_v\""), std::string::npos) << page;
}

TEST_F(DocSave, LocalFileLeavesImagesWithoutHandler) {
  Load(u"<img src='p.png'>");
  // Only the handler for text resources is set; with none for pictures, the address stays and no
  // folder is made for files that do not exist.
  Doc->OnGetUrl = [](THtDocument*, const String&, TElement*) { return String(); };
  Doc->SavetoLocalFile(UPath("x.html"), heANSI);
  EXPECT_EQ(Doc->XPath(u"//img")->GetNode(0)->GetAttribute(u"src"), u"p.png");
  EXPECT_FALSE(std::filesystem::exists(Path("x.html.files")));
  EXPECT_TRUE(std::filesystem::exists(Path("x.html")));
}

// A loaded picture that holds its bytes.
class TBytesImage : public THtImage {
 public:
  TBytesImage(Byte Format, const TBytes& Bytes) : FStream(Bytes) {
    ImageFormat = Format;
    SetLoaded(true);
  }
  // The stream belongs to the image, so a caller must not free it, and repeated calls hand out the
  // same object with its current position. The cast is needed because the method is const but
  // returns a stream that can be moved.
  TStream* GetStream() const override { return const_cast<TBytesStream*>(&FStream); }

 private:
  TBytesStream FStream;
};

TEST_F(DocSave, EmbedAllImagesOnceWithTheirMediaTypes) {
  Load(u"<img id=a src=a><img id=b src=b><img id=c src=c><img id=d src=d><img id=e src=e><img id=f src=f>");
  const TBytes bytes{1, 2, 3};
  // The last one has a format but no bytes, so it separates an empty picture from image e, which
  // gets no picture at all.
  TBytesImage svg(ifSVG, bytes), bmp(ifBMP, bytes), ico(ifICO, bytes), jpeg(ifJPEG, bytes), none(ifPNG, {});
  auto img = [&](const char* Id) { return static_cast<TImageElement*>(E(Id)); };
  img("a")->HI = &svg;
  img("b")->HI = &bmp;
  img("c")->HI = &ico;
  img("d")->HI = &jpeg;
  img("f")->HI = &none;
  Doc->EmbedAllImages();
  EXPECT_EQ(img("a")->GetAttribute(u"src"), u"data:image/svg+xml;base64,AQID");
  EXPECT_EQ(img("b")->InlinePrefix, u"data:image/bmp;base64,");
  EXPECT_EQ(img("c")->InlinePrefix, u"data:image/x-icon;base64,");
  EXPECT_EQ(img("d")->InlinePrefix, u"data:image/jpeg;base64,");
  EXPECT_EQ(img("e")->GetAttribute(u"src"), u"e") << "no picture: untouched";
  EXPECT_TRUE(img("f")->InlinePrefix.empty()) << "no bytes: untouched";
  EXPECT_EQ(img("f")->GetAttribute(u"src"), u"f");
  const String once = Doc->GetOuterHTML();
  // A second call must find the pictures already embedded and change nothing, neither encoding
  // them again nor adding a second prefix.
  Doc->EmbedAllImages();
  EXPECT_EQ(Doc->GetOuterHTML(), once);
  // The pictures are locals of this test while the document belongs to the fixture and outlives
  // them, so the pointers are cleared before they would dangle. Image e is left out because it was
  // given none.
  for (const char* id : {"a", "b", "c", "d", "f"}) img(id)->HI = nullptr;
}

}  // namespace
