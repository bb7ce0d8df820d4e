// Format detection by signature and container contents.
#include "convert/formatqualifier.h"

#include <cstring>

#include <string>

#include "convert/cdfcontainer.h"
#include "convert/documentformat.h"
#include "rtl/fileutils.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(THtFormatQualifier)

namespace {

bool FQBlank(uint8_t B) { return B == 8 || B == 9 || B == 10 || B == 13 || B == 32; }

// After a byte-order mark: the first byte that is not blank decides.
String FQMarkedText(const uint8_t* Sample, size_t N, size_t From) {
  for (size_t i = From; i < N; ++i)
    if (!FQBlank(Sample[i])) return Sample[i] == '<' ? u"HTML" : u"TXT";
  return String();
}

uint8_t FQLower(uint8_t B) { return B >= 'A' && B <= 'Z' ? uint8_t(B + 32) : B; }

// A package's main part by its content type: the one type that ends in ".main"
// or ".main+xml" names the kind of document, whatever the part is called.
String FQContentTypes(const std::string& AXml) {
  static const std::pair<const char*, const char16_t*> kinds[] = {
      {"ms-excel.sheet.binary.", u"XLSB"}, {"wordprocessingml.", u"DOCX"}, {"ms-word.", u"DOCX"},
      {"spreadsheetml.", u"XLSX"},         {"ms-excel.", u"XLSX"},         {"presentationml.", u"PPTX"},
      {"ms-powerpoint.", u"PPTX"}};
  size_t at = 0;
  while ((at = AXml.find("ContentType=\"", at)) != std::string::npos) {
    at += 13;
    const size_t end = AXml.find('"', at);
    if (end == std::string::npos) break;
    const std::string type = AXml.substr(at, end - at);
    if (type.ends_with(".main+xml") || type.ends_with(".main"))
      for (const auto& [part, key] : kinds)
        if (type.find(part) != std::string::npos) return key;
    at = end;
  }
  return String();
}

// A zip package: its content types, a book's media type, then the names of the
// main parts. Empty when none tells.
String FQPackage(TStream* S) {
  TZipFile z;
  z.SetMaxEntrySize(1 << 20);
  z.Open(S, zmRead);
  TBytes b;
  if (z.IndexOf(u"[Content_Types].xml") >= 0) {
    z.Read(u"[Content_Types].xml", b);
    const String key = FQContentTypes(std::string(b.begin(), b.end()));
    if (!key.empty()) return key;
  }
  if (z.IndexOf(u"mimetype") >= 0) {
    z.Read(u"mimetype", b);
    if (std::string(b.begin(), b.end()).starts_with("application/epub+zip")) return u"EPUB";
  }
  for (const auto& [entry, key] : {std::pair{u"xl/workbook.xml", u"XLSX"}, {u"xl/workbook.bin", u"XLSX"},
                                   {u"ppt/presentation.xml", u"PPTX"},
                                   {u"word/document.xml", u"DOCX"}, {u"OEBPS/content.opf", u"EPUB"},
                                   {u"content.xml", u"SXC"}})
    if (z.IndexOf(entry) >= 0) return key;
  return String();
}

// Sample holds N bytes read, zeros after them up to 512.
String FQDetect(TStream* S, Int64 Pos, const uint8_t* Sample, size_t N) {
  auto starts = [&](const char* Sig, size_t Len) { return N >= Len && std::memcmp(Sample, Sig, Len) == 0; };
  if (starts("\xD0\xCF\x11", 3)) {
    S->SetPosition(Pos);
    TCDFContainer c(S);
    if (c.IndexOf(u"WordDocument") >= 0) return u"DOC";
    if (c.IndexOf(u"Workbook") >= 0 || c.IndexOf(u"Book") >= 0) return u"XLS";
    if (c.IndexOf(u"PowerPoint Document") >= 0) return u"PPT";
    if (c.IndexOf(u"__properties_version1.0") >= 0) return u"MSG";
    return String();
  }
  if (starts("{\\rt", 4)) return u"RTF";
  if (starts("\x09\x08", 2)) return u"XLS";
  if (starts("PK\x03", 3)) {
    S->SetPosition(Pos);
    const String key = FQPackage(S);
    if (!key.empty()) return key;
    // A zip without a known part goes on to the later tests.
  }
  if (starts("%PDF", 4)) return u"PDF";
  if (starts("\xEF\xBB\xBF", 3)) return FQMarkedText(Sample, N, 3);
  if (starts("\xFE\xFF", 2) || starts("\xFF\xFE", 2)) return FQMarkedText(Sample, N, 2);
  if (starts("\x89PNG\r\n\x1a\n", 8)) return u"PNG";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return u"GIF";
  if (starts("\xff\xd8\xff", 3)) return u"JPEG";
  size_t i = 0;
  while (i < N && FQBlank(Sample[i])) ++i;
  // The sample's zeros after N make the tests below fail on a short input.
  if (i >= N || i >= 504) return String();
  if (Sample[i] == '<' && FQLower(Sample[i + 1]) == 'h' && FQLower(Sample[i + 2]) == 't' && FQLower(Sample[i + 3]) == 'm')
    return u"HTML";
  if (std::memcmp(Sample + i, "From:", 5) == 0) return u"EML";
  return String();
}

}  // namespace

String THtFormatQualifier::GetStreamFormat(TStream* ADocument) {
  String result;
  Int64 pos = 0;
  try {
    pos = ADocument->Position();
    uint8_t sample[512] = {};
    const Integer n = ADocument->Read(sample, 512);
    if (n > 0) result = FQDetect(ADocument, pos, sample, size_t(n));
  } catch (const Exception&) {
    // A damaged container or archive ends the tests with what was found before.
  }
  try {
    ADocument->SetPosition(pos);
  } catch (const Exception&) {
  }
  return result;
}

String THtFormatQualifier::GetFileFormat(const String& AFileName) {
  try {
    return DocumentFormatOfFile(AFileName);
  } catch (const Exception&) {
    const String ext = ExtractFileExt(AFileName);
    return ext.size() > 1 ? ext.substr(1) : String();
  }
}
