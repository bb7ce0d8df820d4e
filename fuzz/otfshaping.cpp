// Hostile fonts through shaping: load, Layout, Shape (every pass, with init and
// a stylistic set on, italic, both directions) and AsSVG of a fixed text that
// mixes Latin ligatures, combining marks, Arabic and Hebrew.
#include <cstddef>
#include <cstdint>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otflayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  static const String kText = u"office AV q\u0301x\u0323 \u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u05E9\u05DC\u05D5\u05DD ffi";
  // Damaged fonts raise the engine's exceptions (and a substitution record naming
  // a missing lookup raises the list's index error); anything else is a fault.
  try {
    TOTFFont font;
    font.LoadFromBytes(TBytes(data, data + size));
    for (int pass = 0; pass < 2; ++pass) {
      THtLayout run;
      font.Layout(kText, 26, run);
      if (pass) {
        run.Features.Include(ftInit);
        run.StylisticSets = 0xFFFFF;
        run.Options.Include(loItalic);
        run.SetRightToLeft(!run.IsRightToLeft());
        run.LetterSpacing = 1;
      }
      try {
        font.Shape(run);
      } catch (const Exception&) {
      }
      run.Width();
      run.AsSVG(u"", u"");
    }
  } catch (const Exception&) {
  }
  return 0;
}
