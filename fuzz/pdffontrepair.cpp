// Hostile TrueType programs with a hostile ToUnicode map through the loader,
// the repair that PDF fonts get, and a save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/core_init.h"
#include "draw/basefont.h"
#include "draw/cmap.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "rtl/streams.h"

namespace {

class TFuzzPDFFont : public THtBaseFont {
 public:
  THtCMap Map;
  bool HasMap = false;
  THtCMap* ToUnicode() override { return HasMap ? &Map : nullptr; }
};

}  // namespace

// Input: a count byte n, then n ranges of three big-endian words (start, end,
// base), then a FirstChar byte and a flag byte, then the font bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  size_t p = 0;
  auto word = [&]() -> Word {
    const Word w = p + 1 < size ? Word(data[p] << 8 | data[p + 1]) : 0;
    p += 2;
    return w;
  };
  TFuzzPDFFont pdf;
  const size_t ranges = size ? data[p++] : 0;
  for (size_t i = 0; i < ranges && p < size; ++i) {
    const Word start = word(), end = word(), base = word();
    pdf.Map.AddRec(start, end, base);
  }
  pdf.Map.FillMap();
  pdf.FirstChar = p < size ? data[p++] : 0;
  const Byte flags = p < size ? data[p++] : 0;
  pdf.HasMap = flags & 1;
  THtCMap encoding;
  if (flags & 2) {
    encoding.AddRec(0, 255, 0x20);
    encoding.FillMap();
    pdf.EncodingCMAP = &encoding;
  }
  const TBytes bytes(data + std::min(p, size), data + size);
  try {
    TOTFFont font;
    font.LoadFromBytes(bytes);
    font.RepairPDFFont(pdf);
    TBytesStream S;
    font.SaveToStream(S);
  } catch (const EHtFontException&) {
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", ToUTF8(e.ClassName()).c_str(), e.what());
    std::abort();
  }
  return 0;
}
