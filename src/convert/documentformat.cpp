/*
 * Decides which registered converter reads a stream or file and words the errors when none fits.
 * The file entry point opens the file and hands over to the stream one, which weighs the sniffed
 * content key against the key made from the extension. A key counts only when the registry has a
 * converter for it, so the converters must be registered before these functions are asked.
 */
#include "convert/documentformat.h"

#include "convert/formatqualifier.h"
#include "rtl/fileutils.h"

namespace {

bool IsPicture(const String& AKey) { return AKey == u"PNG" || AKey == u"JPEG" || AKey == u"GIF"; }

// Kinds the qualifier also gives for text that merely starts like them: the
// extension of a text format has the last word over these.
bool IsTextGuess(const String& AKey) { return AKey == u"TXT" || AKey == u"HTML" || AKey == u"EML"; }

bool HasConverter(const String& AKey) { return !AKey.empty() && THtDocumentConverter::GetConverter(AKey); }

}  // namespace

String SniffDocumentFormat(TStream* AStream) { return THtFormatQualifier().GetStreamFormat(AStream); }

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

String DocumentFormatOfStream(TStream* AStream, const String& AFileName) {
  // Measured from the current position: a stream of 512 bytes standing at 512 counts as empty.
  if (AStream->Size() <= AStream->Position()) throw EHtOfficeException(u"%s is empty", {AFileName});
  const String content = SniffDocumentFormat(AStream);
  const String ext = ExtractFileExt(AFileName);
  // The extension comes with its dot, so "a.csv" gives "CSV" and a lone dot gives no key.
  const String byName = ext.size() > 1 ? UpperCase(ext.substr(1)) : String();
  // Content sniffed as TXT in "list.csv" yields CSV here; the next test would have settled for
  // TXT.
  if (IsTextGuess(content) && HasConverter(byName)) return byName;
  if (HasConverter(content)) return content;
  if (IsPicture(content)) {
    if (HasConverter(byName))
      throw EHtOfficeException(u"%s: not a %s (it is a %s)",
                               {AFileName, DocumentKindName(byName), DocumentKindName(content)});
    throw EHtOfficeException(u"%s: a %s, not a document", {AFileName, DocumentKindName(content)});
  }
  // Reached when the content key is empty or has no converter and is no picture, so the extension
  // alone decides.
  if (HasConverter(byName)) return byName;
  if (!byName.empty()) throw EHtOfficeException(u"%s: no converter for the format \"%s\"", {AFileName, byName});
  throw EHtOfficeException(u"%s: unknown format", {AFileName});
}

String DocumentFormatOfFile(const String& AFileName) {
  // Tested before the open, so that a folder gets its own message instead of a failed open.
  if (DirectoryExists(AFileName)) throw EHtOfficeException(u"%s is a folder", {AFileName});
  TFileStream f(AFileName, fmOpenRead | fmShareDenyNone);
  return DocumentFormatOfStream(&f, AFileName);
}
