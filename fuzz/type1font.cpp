// Hostile Type 1 programs through the PostScript interpreter, the import into a
// program and the conversion to a TrueType font, which is then saved.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/core_init.h"
#include "fonts/cfffont.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "rtl/streams.h"

// Seeds: the .t1 fonts of fonts-urw-base35, whole or cut.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  const TBytes bytes(data, data + size);
  // A hostile program ends with the font error (or the dictionary assertion of
  // a def without a dictionary); anything else, a crash or a hang is a fault.
  try {
    TCFFFont program;
    program.LoadType1(bytes);
    TOTFFont font;
    font.LoadFromCFF(program);
    TBytesStream S;
    font.SaveToStream(S);
  } catch (const EHtFontException&) {
  } catch (const EAssertionFailed&) {
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", ToUTF8(e.ClassName()).c_str(), e.what());
    std::abort();
  }
  return 0;
}
