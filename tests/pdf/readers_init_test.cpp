#include "pdf/readers_init.h"

#include <gtest/gtest.h>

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
  FinalizeDocumentReaders();  // without a start-up: nothing
  EXPECT_EQ(DocumentReadersLock(), nullptr);
  InitializeDocumentReaders();
  TCriticalSection* lock = DocumentReadersLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(PDFCharClasses[Byte('/')], 5);
  EXPECT_EQ(PDFCharClasses[Byte(' ')], 12);
  ASSERT_NE(AfiiCMap, nullptr);
  EXPECT_EQ(AfiiCMap->Decode(10017), 0x410);
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), &THtPDFExport::ClassInfo());
  InitializeDocumentReaders();  // a second call changes nothing
  EXPECT_EQ(DocumentReadersLock(), lock);
  FinalizeDocumentReaders();
  EXPECT_EQ(DocumentReadersLock(), lock);
  FinalizeDocumentReaders();
  EXPECT_EQ(DocumentReadersLock(), nullptr);
  EXPECT_EQ(AfiiCMap, nullptr);
}

TEST(DocumentReaders, PDFConverterRegistered) {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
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
  EXPECT_EQ(html.find(u"<style>@page {size:A4 portrait; margin:0}"), 0u);
  EXPECT_NE(html.find(u"Plain text with (parentheses)"), String::npos);
  TFileStream f(u"tests/fixtures/pdf/groff.pdf", fmOpenRead);
  const String text = c->StreamtoText(&f, nullptr, nullptr);
  EXPECT_NE(text.find(u"The last page."), String::npos);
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
  EXPECT_NE(svg.find(u"d=\"M20 50L180 50\"/>"), String::npos);
  FinalizeDocumentReaders();
}

TEST(DocumentReaders, RTFConverterRegistered) {
  InitializeCore();
  InitializeDocumentReaders();
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"rtf");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TRTFDocument::ClassInfo());
  const std::string rtf = "{\\rtf1 x}";
  TBytesStream s(TBytes(rtf.begin(), rtf.end()));
  const String html = THtDocumentConverter::StreamtoHTML(&s, u"RTF");
  EXPECT_EQ(html.find(u"<style>@page {margin: 48px"), 0u);
  EXPECT_NE(html.find(u"<span >x</span>"), String::npos);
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
  for (const auto& k : keys) {
    IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(k.Key);
    ASSERT_TRUE(c) << ToUTF8(k.Key);
    EXPECT_EQ(c->GetDocumentClass(), k.Class) << ToUTF8(k.Key);
  }
  const std::string md = "*a*";
  TBytesStream s(TBytes(md.begin(), md.end()));
  const String html = THtDocumentConverter::StreamtoHTML(&s, u"MD");
  EXPECT_NE(html.find(u"</style><div class=\"part docbody\">\r\n<p><em>a</em>"), String::npos);
  FinalizeDocumentReaders();
}

}  // namespace
