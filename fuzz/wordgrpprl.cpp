// Word property lists from arbitrary bytes, and the CSS of every kind made of them.
// Input: one flag byte (bit 0: an istd in front), then the grpprl.
#include <cstddef>
#include <cstdint>

#include "word/binary/worddoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static TWordDocument* doc = [] {
    auto* d = new TWordDocument();
    d->Fonts.resize(3);
    d->Fonts[1].Name = u"Quote's \"font\"";
    d->StyleSheet.Styles.resize(4);
    return d;
  }();
  TWordPropertyList list;
  list.Parse(data + 1, size - 1, 0, Integer(size - 1), data[0] & 1);
  // Character styles that name themselves and each other.
  doc->StyleSheet.Styles[2].Props = list;
  doc->StyleSheet.Styles[3].Props = list;
  TCSSStyleSet set;
  doc->CharacterPropsToCSS(list, set);
  doc->ParagraphPropsToCSS(list, data[0] & 2);
  doc->FramePropsToCSS(list);
  list.RowCSS();
  list.TableDepth();
  return 0;
}
