// Hyphenation dictionaries of arbitrary bytes, and look-ups of words cut from the
// same bytes, in a language with and one without the Russian syllable rule.
#include <cstddef>
#include <cstdint>

#include "draw/hyphenation.h"
#include "rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TBytes bytes(data, data + size);
  for (const char16_t* code : {u"ru", u"de"}) {
    THtLanguage* lang = THtLanguage::GetLanguage(code);
    TBytesStream st(bytes);
    lang->LoadHyphenationfromStream(&st);
    String text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(Char(data[i] | data[i + 1] << 8));
    for (size_t start = 0; start < text.size(); start += 7) {
      const THtHyphenPositions p = lang->GetHyphenationPositions(text.substr(start, 1 + start % 13));
      for (Cardinal v : *p) (void)v;
    }
  }
  THtLanguage::FreeLanguages();
  return 0;
}
