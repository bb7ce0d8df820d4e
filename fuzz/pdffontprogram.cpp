// A one-page PDF whose font has a fuzzed dictionary and program, through the
// styled HTML (the font explorer's road) and a save of the program.
//
// Input: a selector byte (low three bits: the program's key and subtype, the
// next bit a composite font), a length byte n, n bytes of extra font
// dictionary entries, then the program's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzstart.h"
#include "fonts/otffont.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "rtl/streams.h"
#include "tests/pdf/pdffilemaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  if (size < 2) return 0;
  static const struct {
    const char* Key;
    const char* Subtype;
    const char* Kind;
  } kPrograms[] = {{"FontFile2", "", "TrueType"},         {"FontFile3", "/Subtype/OpenType", "TrueType"},
                   {"FontFile3", "/Subtype/Type1C", "Type1"}, {"FontFile3", "/Subtype/CIDFontType0C", "Type1"},
                   {"FontFile", "", "Type1"},             {"FontFile2", "", "TrueType"},
                   {"FontFile3", "/Subtype/Type1C", "Type1"}, {"FontFile", "", "Type1"}};
  const auto& p = kPrograms[data[0] & 7];
  const bool composite = data[0] & 8;
  const size_t n = std::min<size_t>(data[1], size - 2);
  const std::string extra(reinterpret_cast<const char*>(data) + 2, n);
  const std::string program(reinterpret_cast<const char*>(data) + 2 + n, size - 2 - n);
  const std::string descriptor = std::string("<</Type/FontDescriptor/FontName/ABCDEF+Fuzz/Ascent 700/Descent -200/") +
                                 p.Key + " 18 0 R>>";
  const std::string font =
      composite ? "<</Type/Font/Subtype/Type0/BaseFont/ABCDEF+Fuzz/Encoding/Identity-H" + extra +
                      "/DescendantFonts[<</Subtype/" + (p.Key[8] == '2' ? "CIDFontType2" : "CIDFontType0") +
                      "/W[1 [500 600] 3 200 700]/FontDescriptor 17 0 R>>]>>"
                : std::string("<</Type/Font/Subtype/") + p.Kind + "/BaseFont/ABCDEF+Fuzz/FirstChar 32/LastChar 40" +
                      "/Widths[250 300 400 500 600 700 800 900 100]" + extra + "/FontDescriptor 17 0 R>>";
  const std::string pdf = OnePagePDF(
      "BT /G 12 Tf 72 700 Td (Hi !\"#$) Tj <0001000200030004> Tj ET", "/MediaBox[0 0 612 792]/Resources<</Font<</G 16 0 R>>>>",
      {{16, font},
       {17, descriptor},
       {18, std::string("<<") + p.Subtype + "/Length " + std::to_string(program.size()) + ">>stream\n" + program +
                "\nendstream"}});
  TPDFDocument doc;
  doc.SetImagesEnabled(false);
  doc.MaxStreamBytes = 1 << 20;
  doc.MaxDocumentBytes = 8 << 20;
  try {
    doc.LoadFromBytes(TBytes(pdf.begin(), pdf.end()));
    (void)doc.GetStyledHTML();
  } catch (const Exception&) {
  }
  // What the font list would show and save.
  for (Integer i = 0; i < doc.EmbeddedFonts.Count(); ++i) {
    auto* f = static_cast<TOTFFont*>(doc.EmbeddedFonts.Items(i));
    try {
      TBytesStream s;
      f->SaveToStream(s);
    } catch (const Exception&) {
    }
  }
  return 0;
}
