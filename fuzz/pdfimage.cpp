// An image XObject whose dictionary entries (the input up to its first line
// feed) and data (the rest) are fuzzed, drawn plainly and under a clip path
// that is no rectangle, embedded and as a resource prepared on request; object
// 16 is a small soft mask it may name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzstart.h"
#include "images/images_init.h"
#include "fuzzpdf.h"
#include "tests/pdf/pdffilemaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  InitializeImages();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string dict = input.substr(0, cut);
  const std::string body = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  const std::string file = OnePagePDF(
      "q 100 0 0 100 0 0 cm /I15 Do Q q 0 0 m 90 0 l 45 80 l h W n 1 0 0 rg /I15 Do Q", kPaintPage,
      {{14, "<</XObject<</I15 15 0 R>>/ColorSpace<</CS1[/Indexed/DeviceRGB 1<ff000000ff00>]>>>>"},
       {15, "<</Type/XObject/Subtype/Image" + dict + "/Length " + std::to_string(body.size()) + ">>stream\n" + body +
                "\nendstream"},
       {16, "<</Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8/Length 4>>"
            "stream\n\x00\x40\x80\xff\nendstream"}});
  for (int embed = 0; embed < 2; ++embed)
    FuzzRenderPDF(
        file, [embed](TPDFDocument& d) { d.EmbedImages = embed == 1; },
        [](TPDFDocument& d) { (void)d.GetResource(u"15.00ff00"); });
  return 0;
}
