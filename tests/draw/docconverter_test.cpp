// The converter registry of the drawing layer: registration, lookups by format
// key, conversions by extension and content, and the layer's shut-down.
#include "draw/docconverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "draw/draw_init.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"

namespace {

class TKeyConverter : public TInterfacedObject, public IHtDocumentConverter {
 public:
  explicit TKeyConverter(const String& AKey, const TClass* AClass = nullptr) : Key(AKey), Class(AClass) {}
  String Key;
  const TClass* Class;
  String FiletoHTML(const String& AFileName, const THtPasswordEvent&) override { return Key + u":" + AFileName; }
  String StreamtoHTML(TStream*, const THtPasswordEvent&) override { return Key + u":stream"; }
  String StreamtoText(TStream*, const THtPasswordEvent&, const THtTextCallback&) override { return Key + u":text"; }
  const TClass* GetDocumentClass() override { return Class; }
};

// Recognises "%PDF" at the start, raises on "!!"; a file's key is its
// content's, else its extension.
class TQualifier : public TInterfacedObject, public IHtDocumentFormatQualifier {
 public:
  String GetStreamFormat(TStream* S) override {
    char b[4] = {};
    S->SetPosition(0);
    S->Read(b, 4);
    if (std::string(b, 2) == "!!") throw Exception(u"unreadable");
    return std::string(b, 4) == "%PDF" ? String(u"PDF") : String();
  }
  String GetFileFormat(const String& AFileName) override {
    try {
      TFileStream f(AFileName, fmOpenRead | fmShareDenyNone);
      if (String key = GetStreamFormat(&f); !key.empty()) return key;
    } catch (const Exception&) {
    }
    return ExtractFileExt(AFileName).substr(1);
  }
};

std::string TempFile(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(DocumentConverter, Registry) {
  InitializeDraw();
  // Nothing registered: empty answers, no exceptions; a file's key is its
  // extension.
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(u"a.pdf"), u"");
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(u"/nowhere/a.pdf"), u"pdf");
  TBytesStream empty;
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(&empty, u""), u"");
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(&empty), u"");
  EXPECT_FALSE(THtDocumentConverter::ImageConverter());
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 0);
  EXPECT_THROW(THtDocumentConverter::Converters(0), EListError);

  THtDocumentConverter::RegisterConverter(u"PDF", u"*.pdf", u"PDF", new TKeyConverter(u"one"));
  THtDocumentConverter::RegisterConverter(u"PDF", u"*.other", u"Other", new TKeyConverter(u"two"));
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 1);
  EXPECT_EQ(THtDocumentConverter::Converters(0)->FileExt, u"*.pdf");
  EXPECT_EQ(THtDocumentConverter::Converters(0)->Name, u"PDF");
  THtDocumentConverter::RegisterConverter(u"pdf", u"*.pdf", u"lower", new TKeyConverter(u"three"));
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 2);
  EXPECT_EQ(static_cast<TKeyConverter*>(THtDocumentConverter::GetConverter(u"Pdf").get())->Key, u"two");

  THtDocumentConverter::RegisterConverter(u"HTML", u"*.html", u"HTML", new TKeyConverter(u"html"));
  THtDocumentConverter::RegisterConverter(u"TXT", u"*.txt", u"Text", new TKeyConverter(u"txt"));
  THtDocumentConverter::RegisterConverter(u"docx", u"*.docx", u"Word", new TKeyConverter(u"docx", &TObject::ClassInfo()));
  THtDocumentConverter::RegisterFormatQualifier(new TQualifier());
  // Both conversions of a file take the qualifier's key for it: by content
  // whatever the name, by the extension as written when the content tells nothing.
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(u"/nowhere/notes.TXT"), u"txt:/nowhere/notes.TXT");
  for (const char* name : {"report.docx", "report.txt", "report.htm"}) {
    const String pdf = UTF8ToString(TempFile(name, "%PDF-1.7"));
    EXPECT_EQ(THtDocumentConverter::FiletoHTML(pdf), u"two:" + pdf);
    EXPECT_EQ(THtDocumentConverter::FiletoText(pdf, nullptr), u"two:text");
    std::remove(ToUTF8(pdf).c_str());
  }
  const String plain = UTF8ToString(TempFile("report2.docx", "hello"));
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(plain), u"docx:" + plain);
  EXPECT_EQ(THtDocumentConverter::FiletoText(plain, nullptr), u"docx:text");
  const String unknown = UTF8ToString(TempFile("report3.xyz", "hello"));
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(unknown), u"");
  EXPECT_EQ(THtDocumentConverter::FiletoText(unknown, nullptr), u"");
  // A file that cannot be opened goes to the converter of its extension, whose
  // failure to open it propagates.
  EXPECT_THROW(THtDocumentConverter::FiletoText(u"/nowhere/missing.txt", nullptr), EFOpenError);
  TBytesStream s(TBytes{'%', 'P', 'D', 'F'});
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(&s, u""), u"two:stream");
  EXPECT_EQ(THtDocumentConverter::StreamtoText(&s, nullptr), u"two:text");

  THtDocumentConverter::UnRegisterConverter(&TKeyConverter::ClassInfo());  // serves nothing
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 5);
  THtDocumentConverter::UnRegisterConverter(&TObject::ClassInfo());
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 4);
  EXPECT_FALSE(THtDocumentConverter::GetConverter(u"DOCX"));

  // The shut-down empties the registry; lookups answer as before the first one.
  FinalizeDraw();
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 0);
  EXPECT_FALSE(THtDocumentConverter::GetConverter(u"PDF"));
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(&s), u"");
  std::remove(ToUTF8(plain).c_str());
  std::remove(ToUTF8(unknown).c_str());
}

}  // namespace
