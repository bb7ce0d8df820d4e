// Format detection by signature and container contents.
#include "convert/formatqualifier.h"

#include <cstring>

#include "convert/cdfcontainer.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(THtFormatQualifier)

namespace {

bool FQBlank(uint8_t B) { return B == 8 || B == 9 || B == 10 || B == 13 || B == 32; }

// After a byte-order mark: the first byte that is not blank decides.
String FQMarkedText(const uint8_t* Sample, size_t From) {
  for (size_t i = From; i < 512; ++i)
    if (!FQBlank(Sample[i])) return Sample[i] == '<' ? u"HTML" : u"TXT";
  return String();
}

uint8_t FQLower(uint8_t B) { return B >= 'A' && B <= 'Z' ? uint8_t(B + 32) : B; }

String FQDetect(TStream* S, Int64 Pos, const uint8_t* Sample) {
  if (Sample[0] == 0xD0 && Sample[1] == 0xCF && Sample[2] == 0x11) {
    S->SetPosition(Pos);
    TCDFContainer c(S);
    if (c.IndexOf(u"WordDocument") >= 0) return u"DOC";
    if (c.IndexOf(u"Workbook") >= 0 || c.IndexOf(u"Book") >= 0) return u"XLS";
    if (c.IndexOf(u"PowerPoint Document") >= 0) return u"PPT";
    if (c.IndexOf(u"__properties_version1.0") >= 0) return u"MSG";
    return String();
  }
  if (std::memcmp(Sample, "{\\rt", 4) == 0) return u"RTF";
  if (Sample[0] == 0x09 && Sample[1] == 0x08) return u"XLS";
  if (Sample[0] == 'P' && Sample[1] == 'K' && Sample[2] == 3) {
    S->SetPosition(Pos);
    TZipFile z;
    z.Open(S, zmRead);
    for (const auto& [entry, key] : {std::pair{u"xl/workbook.xml", u"XLSX"}, {u"xl/workbook.bin", u"XLSX"},
                                     {u"ppt/presentation.xml", u"PPTX"},
                                     {u"word/document.xml", u"DOCX"}, {u"OEBPS/content.opf", u"EPUB"},
                                     {u"content.xml", u"SXC"}})
      if (z.IndexOf(entry) >= 0) return key;
    // A zip without a known entry goes on to the later tests.
  }
  if (std::memcmp(Sample, "%PDF", 4) == 0) return u"PDF";
  if (Sample[0] == 0xEF && Sample[1] == 0xBB && Sample[2] == 0xBF) return FQMarkedText(Sample, 3);
  if ((Sample[0] == 0xFE && Sample[1] == 0xFF) || (Sample[0] == 0xFF && Sample[1] == 0xFE)) return FQMarkedText(Sample, 2);
  size_t i = 0;
  while (i < 512 && FQBlank(Sample[i])) ++i;
  if (i >= 504) return String();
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
    if (ADocument->Size() - pos < 512) return result;
    uint8_t sample[512] = {};
    ADocument->Read(sample, 512);
    result = FQDetect(ADocument, pos, sample);
  } catch (const Exception&) {
    // A damaged container or archive ends the tests with what was found before.
  }
  try {
    ADocument->SetPosition(pos);
  } catch (const Exception&) {
  }
  return result;
}
