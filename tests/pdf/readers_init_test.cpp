/*
 * Checks that starting the document readers sets up their shared objects and makes converters
 * available by format key, then converts sample files and streams through that registry. Start-ups
 * are counted, so each test that starts the readers also finalizes them, and the counting test
 * relies on finding none started. Converters are identified by the address of their document
 * class's ClassInfo, and conversions by fragments of the text or HTML they give. The last test
 * with files sets a file's name against its content and also covers input that must be refused.
 */
#include "pdf/readers_init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/documentformat.h"
#include "convert/epubdocument.h"
#include "convert/fb2document.h"
#include "convert/pictimage.h"
#include "convert/rtf/rtfdocument.h"
#include "convert/textdocuments.h"
#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfexport.h"
#include "pdf/pdftokenizer.h"

namespace {

TEST(DocumentReaders, CountedStartUpAndShutDown) {
  // The count runs 0, 1, 2, 1, 0 through this test. This unmatched call must not take it below
  // zero, or the start-up that follows would not bring the readers up.
  FinalizeDocumentReaders();  // without a start-up: nothing
  EXPECT_EQ(DocumentReadersLock(), nullptr);
  InitializeDocumentReaders();
  TCriticalSection* lock = DocumentReadersLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(PDFCharClasses[Byte('/')], 5);
  EXPECT_EQ(PDFCharClasses[Byte(' ')], 12);
  ASSERT_NE(AfiiCMap, nullptr);
  // 0x410 is the Unicode code of the Cyrillic capital A.
  EXPECT_EQ(AfiiCMap->Decode(10017), 0x410);
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), &THtPDFExport::ClassInfo());
  InitializeDocumentReaders();  // a second call changes nothing
  EXPECT_EQ(DocumentReadersLock(), lock);
  FinalizeDocumentReaders();
  // The first finalize only undoes the second start-up, so the same lock object must still be
  // there.
  EXPECT_EQ(DocumentReadersLock(), lock);
  FinalizeDocumentReaders();
  EXPECT_EQ(DocumentReadersLock(), nullptr);
  EXPECT_EQ(AfiiCMap, nullptr);
}

TEST(DocumentReaders, PDFConverterRegistered) {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  // The keys here and below vary in case, as in ePub, and must be found all the same. The
  // reference is let go at the end of the body, after FinalizeDocumentReaders, so releasing a
  // converter must not need the readers still started.
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"pdf");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TPDFDocument::ClassInfo());
  IPtr<IHtDocumentConverter> epub = THtDocumentConverter::GetConverter(u"ePub");
  ASSERT_TRUE(epub);
  EXPECT_EQ(epub->GetDocumentClass(), &TEPUBDocument::ClassInfo());
  IPtr<IHtDocumentConverter> fb2 = THtDocumentConverter::GetConverter(u"fb2");
  ASSERT_TRUE(fb2);
  EXPECT_EQ(fb2->GetDocumentClass(), &TFB2Document::ClassInfo());
  // Message files convert by their extension and are detected by their contents.
  EXPECT_NE(THtDocumentConverter::FiletoHTML(u"tests/fixtures/msg/nomask.msg").find(u"No mask subject"), String::npos);
  TFileStream msg(u"tests/fixtures/msg/full.msg", fmOpenRead);
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(&msg), u"MSG");
  TFileStream probe(u"tests/fixtures/pdf/groff.pdf", fmOpenRead);
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(&probe), u"PDF");  // through the registered qualifier
  const String html = THtDocumentConverter::FiletoHTML(u"tests/fixtures/pdf/groff.pdf");
  // A find result of 0 means the HTML begins with this page style, not merely that it contains it.
  EXPECT_EQ(html.find(u"<style>@page {size:A4 portrait; margin:0}"), 0u);
  EXPECT_NE(html.find(u"Plain text with (parentheses)"), String::npos);
  // A new stream starts at its beginning, so the conversion does not depend on where the format
  // probe left the earlier one.
  TFileStream f(u"tests/fixtures/pdf/groff.pdf", fmOpenRead);
  const String text = c->StreamtoText(&f, nullptr, nullptr);
  EXPECT_NE(text.find(u"The last page."), String::npos);
  // The sample's text has no angle bracket of its own to show, so one here would mean markup had
  // leaked into the plain text.
  EXPECT_EQ(text.find(u"<"), String::npos);
  FinalizeDocumentReaders();
}

TEST(DocumentReaders, PICTConverterRegistered) {
  InitializeCore();
  InitializeDocumentReaders();
  for (const char16_t* key : {u"PICT", u"pct"}) {
    IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(key);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetDocumentClass(), &TPictImage::ClassInfo());
  }
  const String svg = THtDocumentConverter::FiletoHTML(u"tests/fixtures/pict/draw_lines.pict");
  EXPECT_EQ(svg.find(u"<svg fill=\"none\" stroke=\"none\" viewbox=\"0 0 200 100\">"), 0u);
  // The path is a horizontal line from (20, 50) to (180, 50), inside the 200 by 100 view box
  // checked above.
  EXPECT_NE(svg.find(u"d=\"M20 50L180 50\"/>"), String::npos);
  FinalizeDocumentReaders();
}

TEST(DocumentReaders, RTFConverterRegistered) {
  InitializeCore();
  InitializeDocumentReaders();
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"rtf");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TRTFDocument::ClassInfo());
  // The blank after rtf1 ends the control word and is not text, so x alone must stand between the
  // div's tags.
  const std::string rtf = "{\\rtf1 x}";
  TBytesStream s(TBytes(rtf.begin(), rtf.end()));
  const String html = THtDocumentConverter::StreamtoHTML(&s, u"RTF");
  EXPECT_EQ(html.find(u"<style>@page {margin: 48px"), 0u);
  EXPECT_NE(html.find(u"\">x</div>"), String::npos);
  FinalizeDocumentReaders();
}

TEST(DocumentReaders, TextConvertersRegistered) {
  InitializeCore();
  InitializeDocumentReaders();
  const struct {
    const char16_t* Key;
    const TClass* Class;
  } keys[] = {{u"html", &THTMLContainer::ClassInfo()}, {u"HTM", &THTMLContainer::ClassInfo()},
              {u"txt", &TTextDocument::ClassInfo()},   {u"Csv", &TCSVDocument::ClassInfo()},
              {u"cfg", &TTextDocument::ClassInfo()},   {u"md", &TMarkDownDocument::ClassInfo()}};
  // Several keys may share a class: html and HTM give one container class, txt and cfg one text
  // class. The key is streamed with each check because a bare class mismatch would not tell which
  // row failed.
  for (const auto& k : keys) {
    IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(k.Key);
    ASSERT_TRUE(c) << ToUTF8(k.Key);
    EXPECT_EQ(c->GetDocumentClass(), k.Class) << ToUTF8(k.Key);
  }
  const std::string md = "*a*";
  TBytesStream s(TBytes(md.begin(), md.end()));
  const String html = THtDocumentConverter::StreamtoHTML(&s, u"MD");
  // The fragment starts at the closing style tag, so it also fixes that the body follows the style
  // sheet directly.
  EXPECT_NE(html.find(u"</style><div class=\"part docbody\">\r\n<p><em>a</em>"), String::npos);
  FinalizeDocumentReaders();
}

// A file's content decides its converter whatever it is called, for every
// caller: the registry's conversions and the finder the programs ask.
TEST(DocumentReaders, FilesConvertByContentWhateverTheirName) {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  const std::filesystem::path dir = testing::TempDir();
  auto copy = [&](const char* From, const char* To) {
    const std::filesystem::path p = dir / To;
    // Without overwrite_existing, copy_file fails when an earlier run has left the file in the
    // temporary folder.
    std::filesystem::copy_file(From, p, std::filesystem::copy_options::overwrite_existing);
    return UTF8ToString(p.string());
  };
  auto write = [&](const char* To, const std::string& Text) {
    const std::filesystem::path p = dir / To;
    // Binary mode keeps line ends in the signatures unchanged. The temporary stream closes at the
    // end of this statement, so the file is complete before its path is used.
    std::ofstream(p, std::ios::binary) << Text;
    return UTF8ToString(p.string());
  };
  const struct {
    String File;
    const char16_t* Key;
    const char16_t* Word;  // in the text and in the HTML
  } cases[] = {
      {copy("tests/fixtures/pdf/groff.pdf", "named.txt"), u"PDF", u"The last page."},
      {copy("tests/fixtures/tools/sample.epub", "named.html"), u"EPUB", u"Second paragraph."},
      {copy("tests/fixtures/tools/sample.epub", "named"), u"EPUB", u"Second paragraph."},
      {write("short.dat", "{\\rtf1\\ansi Short and to the point.}"), u"RTF", u"Short and to the point."},
      {copy("tests/fixtures/msg/nomask.msg", "mail.doc"), u"MSG", u"No mask subject"},
      // Text that merely starts like HTML keeps the reader its name asks for.
      {write("page.md", "<html> *starred* words"), u"MD", u"starred"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.File));
    EXPECT_EQ(DocumentFormatOfFile(c.File), c.Key);
    // This comparison ignores case, while the one above needs the exact upper-case key.
    EXPECT_TRUE(SameText(THtDocumentConverter::GetFileFormat(c.File), c.Key));
    const String text = THtDocumentConverter::FiletoText(c.File, nullptr);
    EXPECT_NE(text.find(c.Word), String::npos) << ToUTF8(text.substr(0, 80));
    const String html = THtDocumentConverter::FiletoHTML(c.File);
    EXPECT_NE(html.find(c.Word), String::npos) << ToUTF8(html.substr(0, 80));
  }
  // A short file is found by its content in a stream too, as a message
  // attachment is.
  const std::string rtf = "{\\rtf1\\ansi Short and to the point.}";
  TBytesStream s(TBytes(rtf.begin(), rtf.end()));
  // The conversion on the next line follows without a rewind, so the probe must not leave the
  // stream where the text would be missed.
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(&s), u"RTF");
  EXPECT_NE(THtDocumentConverter::StreamtoText(&s, nullptr).find(u"Short and to the point."), String::npos);
  s.SetPosition(0);
  EXPECT_EQ(DocumentFormatOfStream(&s, u"attachment.bin"), u"RTF");
  // The probe has to put the position back, so that a caller can go on to read the stream from
  // where it was.
  EXPECT_EQ(s.Position(), 0);
  // What no converter reads, and nothing to read.
  const struct {
    // The contents pass through a std::string made from a literal, which ends at the first zero
    // byte. The PNG file therefore holds just its eight signature bytes and the GIF file seven,
    // and the format must be recognised from those.
    String File;
    const char* Message;
  } faults[] = {
      {write("empty.pdf", ""), "empty.pdf is empty"},
      {UTF8ToString(dir.string()), "is a folder"},
      {write("picture.pdf", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), "picture.pdf: not a PDF document (it is a PNG picture)"},
      {write("picture", "GIF89a\x01\0\x01\0"), "picture: a GIF picture, not a document"},
      {write("data.xyz", "plain words"), "data.xyz: no converter for the format \"XYZ\""},
  };
  for (const auto& f : faults) {
    try {
      DocumentFormatOfFile(f.File);
      // Reached only when the call returns without throwing. It records the failure and lets the
      // remaining rows run.
      ADD_FAILURE() << f.Message;
    } catch (const EHtOfficeException& e) {
      // Only a part of the message is compared, since the text around it may vary, for instance
      // with the temporary folder's path.
      EXPECT_NE(std::string(e.what()).find(f.Message), std::string::npos) << e.what();
    }
  }
  FinalizeDocumentReaders();
}

}  // namespace
