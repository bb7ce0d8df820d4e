#include "convert/documentformat.h"

#include <cstring>
#include <string>

#include "convert/formatqualifier.h"
#include "rtl/fileutils.h"
#include "zip/zipfile.h"

namespace {

// A package's main part by its content type: the one type that ends in ".main"
// or ".main+xml" names the kind of document, whatever the part is called.
String PackageByContentTypes(const std::string& AXml) {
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

String PackageFormat(TStream* S) {
  TZipFile z;
  z.SetMaxEntrySize(1 << 20);
  z.Open(S, zmRead);
  TBytes b;
  if (z.IndexOf(u"[Content_Types].xml") >= 0) {
    z.Read(u"[Content_Types].xml", b);
    const String key = PackageByContentTypes(std::string(b.begin(), b.end()));
    if (!key.empty()) return key;
  }
  if (z.IndexOf(u"mimetype") >= 0) {
    z.Read(u"mimetype", b);
    if (std::string(b.begin(), b.end()).starts_with("application/epub+zip")) return u"EPUB";
  }
  return String();
}

String SignatureFormat(const uint8_t* H, size_t N) {
  auto starts = [&](const char* Sig, size_t Len) { return N >= Len && std::memcmp(H, Sig, Len) == 0; };
  if (starts("%PDF", 4)) return u"PDF";
  if (starts("{\\rt", 4)) return u"RTF";
  if (starts("\x89PNG\r\n\x1a\n", 8)) return u"PNG";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return u"GIF";
  if (starts("\xff\xd8\xff", 3)) return u"JPEG";
  return String();
}

bool IsPicture(const String& AKey) { return AKey == u"PNG" || AKey == u"JPEG" || AKey == u"GIF"; }

// Kinds the qualifier also gives for text that merely starts like them: the
// extension of a text format has the last word over these.
bool IsTextGuess(const String& AKey) { return AKey == u"TXT" || AKey == u"HTML" || AKey == u"EML"; }

bool HasConverter(const String& AKey) { return !AKey.empty() && THtDocumentConverter::GetConverter(AKey); }

}  // namespace

String SniffDocumentFormat(TStream* AStream) {
  String key;
  Int64 pos = 0;
  try {
    pos = AStream->Position();
    uint8_t head[16] = {};
    const size_t n = size_t(AStream->Read(head, sizeof head));
    AStream->SetPosition(pos);
    if (n >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4) key = PackageFormat(AStream);
    AStream->SetPosition(pos);
    if (key.empty()) key = THtFormatQualifier().GetStreamFormat(AStream);
    if (key.empty()) key = SignatureFormat(head, n);
  } catch (const Exception&) {
    // A damaged archive tells nothing; the other tests and the extension decide.
  }
  try {
    AStream->SetPosition(pos);
  } catch (const Exception&) {
  }
  return key;
}

String DocumentKindName(const String& AKey) {
  static const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"DOC", u"Word document"},   {u"DOCX", u"Word document"},    {u"XLS", u"spreadsheet"},
      {u"XLSX", u"spreadsheet"},    {u"XLSB", u"spreadsheet"},      {u"SXC", u"spreadsheet"},
      {u"PPT", u"presentation"},    {u"PPTX", u"presentation"},     {u"PDF", u"PDF document"},
      {u"RTF", u"RTF document"},    {u"EPUB", u"EPUB book"},        {u"FB2", u"FictionBook"},
      {u"MSG", u"mail message"},    {u"EML", u"mail message"},      {u"HTML", u"HTML page"},
      {u"HTM", u"HTML page"},       {u"TXT", u"text file"},         {u"CSV", u"CSV table"},
      {u"MD", u"Markdown text"},    {u"PICT", u"PICT picture"},     {u"PCT", u"PICT picture"},
      {u"PNG", u"PNG picture"},     {u"JPEG", u"JPEG picture"},     {u"GIF", u"GIF picture"}};
  for (const auto& [key, name] : names)
    if (SameText(AKey, key)) return name;
  return AKey;
}

String DocumentFormatOfFile(const String& AFileName) {
  if (DirectoryExists(AFileName)) throw EHtOfficeException(u"%s is a folder", {AFileName});
  String content;
  {
    TFileStream f(AFileName, fmOpenRead | fmShareDenyNone);
    content = SniffDocumentFormat(&f);
  }
  const String ext = ExtractFileExt(AFileName);
  const String byName = ext.size() > 1 ? UpperCase(ext.substr(1)) : String();
  if (IsTextGuess(content) && HasConverter(byName)) return byName;
  if (HasConverter(content)) return content;
  if (IsPicture(content)) {
    if (HasConverter(byName))
      throw EHtOfficeException(u"%s: not a %s (it is a %s)",
                               {AFileName, DocumentKindName(byName), DocumentKindName(content)});
    throw EHtOfficeException(u"%s: a %s, not a document", {AFileName, DocumentKindName(content)});
  }
  if (HasConverter(byName)) return byName;
  if (!byName.empty()) throw EHtOfficeException(u"%s: no converter for the format \"%s\"", {AFileName, byName});
  throw EHtOfficeException(u"%s: unknown format", {AFileName});
}
