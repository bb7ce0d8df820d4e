#include "convert/formatqualifier.h"

#include <gtest/gtest.h>

#include "zip/zipfile.h"

namespace {

TBytes FQPadded(std::string_view Text, size_t Size = 600, char Fill = ' ') {
  TBytes b(Text.begin(), Text.end());
  b.resize(std::max(Size, b.size()), uint8_t(Fill));
  return b;
}

TBytes FQFile(const std::string& Path) {
  TMemoryStream m;
  m.LoadFromFile(UTF8ToString(Path));
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return TBytes(p, p + m.Size());
}

TBytes FQZip(const String& Entry) {
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  z.Add(TBytes(700, 'x'), Entry, zcStored);
  z.Close();
  return s.Bytes();
}

// A package whose parts are named unlike any known kind: only its content types
// or its media type tell.
TBytes FQPackage(const std::string& ContentTypes, const std::string& MimeType) {
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  if (!MimeType.empty()) z.Add(TBytes(MimeType.begin(), MimeType.end()), u"mimetype", zcStored);
  if (!ContentTypes.empty()) z.Add(TBytes(ContentTypes.begin(), ContentTypes.end()), u"[Content_Types].xml", zcStored);
  z.Add(TBytes(10, 'x'), u"body/main.xml", zcStored);
  z.Close();
  return s.Bytes();
}

TBytes FQShort(std::string_view Text) { return TBytes(Text.begin(), Text.end()); }

TBytes FQUTF16(std::u16string_view Text, bool BigEndian) {
  TBytes b = BigEndian ? TBytes{0xFE, 0xFF} : TBytes{0xFF, 0xFE};
  for (Char c : Text) {
    b.push_back(uint8_t(BigEndian ? c >> 8 : c & 0xFF));
    b.push_back(uint8_t(BigEndian ? c & 0xFF : c >> 8));
  }
  b.resize(600, 0);
  return b;
}

}  // namespace

TEST(FormatQualifier, KeysBySignatureAndContents) {
  const std::vector<std::pair<TBytes, const char16_t*>> cases = {
      {FQFile("tests/fixtures/cdf/page.doc"), u"DOC"},
      {FQFile("tests/fixtures/cdf/writer-512.cfb"), u"XLS"},        // "Workbook"
      {FQFile("tests/fixtures/agile/sha1-128.cfb"), u""},           // a compound file of no known kind
      {FQPadded("{\\rtf1 text}"), u"RTF"},
      {FQPadded("\x09\x08\x10\x00"), u"XLS"},
      {FQZip(u"word/document.xml"), u"DOCX"},
      {FQZip(u"XL/Workbook.xml"), u"XLSX"},
      {FQZip(u"xl/workbook.bin"), u"XLSX"},                          // the binary workbook, same reader
      {FQZip(u"OEBPS/content.opf"), u"EPUB"},
      {FQZip(u"content.xml"), u"SXC"},
      {FQZip(u"other.txt"), u""},                                    // tested further, starts with PK
      {FQPadded("%PDF-1.7"), u"PDF"},
      {FQPadded("\xEF\xBB\xBF  \r\n<html>"), u"HTML"},
      {FQPadded("\xEF\xBB\xBF  text"), u"TXT"},
      {FQPadded("\xEF\xBB\xBF"), u""},                              // only blanks after the mark
      {FQUTF16(u"<html>", false), u"HTML"},
      {FQUTF16(u"<html>", true), u"TXT"},                            // the byte after the mark is 0
      {FQPadded("  <HTML><body>"), u"HTML"},
      {FQPadded("<!DOCTYPE html><html>"), u""},
      {FQPadded("From: someone@example.invalid"), u"EML"},
      {FQPadded("from: someone"), u""},
      {FQPadded(std::string(505, ' ') + "<html>"), u""},
      {FQPadded("", 511), u""},                                       // blanks only
      // Short inputs are read as far as they go.
      {FQShort("{\\rtf1\\ansi Short and to the point.}"), u"RTF"},  // 36 bytes
      {FQShort("%PDF-1.4\n"), u"PDF"},
      {FQShort("<html><p>x"), u"HTML"},
      {FQShort("From: a@b"), u"EML"},
      {FQShort("\xEF\xBB\xBF"), u""},                                  // a mark and nothing after it
      {FQShort("\xEF\xBB\xBF" "ab"), u"TXT"},
      {FQShort("\xD0\xCF\x11\xE0"), u""},
      {FQShort("PK\x03\x04"), u""},
      {FQShort(""), u""},
      // Pictures, which no document converter reads.
      {FQShort("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), u"PNG"},
      {FQShort("GIF89a\x01\0\x01\0"), u"GIF"},
      {FQShort("\xff\xd8\xff\xe0\0\x10JFIF"), u"JPEG"},
      // Packages by their content types and a book by its media type, whatever the
      // parts are called.
      {FQPackage("<Types><Override PartName=\"/body/main.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>", ""), u"DOCX"},
      {FQPackage("<Types><Override ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/></Types>",
                 ""), u"XLSB"},
      {FQPackage("<Types><Override ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/></Types>", ""), u"PPTX"},
      {FQPackage("", "application/epub+zip"), u"EPUB"},
      {FQPackage("<Types/>", "application/zip"), u""},
      {FQFile("tests/fixtures/tools/sample.epub"), u"EPUB"},            // its package is EPUB/, not OEBPS/
      {FQPadded("\xD0\xCF\x11 damaged"), u""},
      {FQPadded("PK\x03\x04 damaged"), u""},
  };
  THtFormatQualifier q;
  for (const auto& [bytes, key] : cases) {
    TBytesStream s(bytes);
    EXPECT_EQ(q.GetStreamFormat(&s), key) << StringToUTF8(key) << " " << bytes.size();
    EXPECT_EQ(s.Position(), 0);
  }
  // Detection reads from the position and returns there.
  TBytes shifted = {'a', 'b', 'c'};
  const TBytes pdf = FQPadded("%PDF-1.4");
  shifted.insert(shifted.end(), pdf.begin(), pdf.end());
  TBytesStream s(shifted);
  s.SetPosition(3);
  EXPECT_EQ(q.GetStreamFormat(&s), u"PDF");
  EXPECT_EQ(s.Position(), 3);
}
