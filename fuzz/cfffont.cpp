// Hostile CFF programs through the program reader, the charstring interpreter
// and the conversion to a TrueType font, which is then saved.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/core_init.h"
#include "fonts/cfffont.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "rtl/streams.h"

// Seeds: the "CFF " tables of the .otf fonts under /usr/share/fonts (written by
// tools/gen/cff_seeds.py).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  const TBytes bytes(data, data + size);
  // A damaged program loads what it holds, and its conversion raises the font
  // error or nothing; any other exception, a crash or a hang is a fault.
  try {
    TCFFFont program;
    program.LoadCFF(bytes);
    for (Integer g = 0; g < 4; ++g) program.GetLocalSubrs(g), program.GlyphName(g);
    TOTFFont font;
    font.LoadFromCFF(program);
    TBytesStream S;
    font.SaveToStream(S);
  } catch (const EHtFontException&) {
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", ToUTF8(e.ClassName()).c_str(), e.what());
    std::abort();
  }
  return 0;
}
