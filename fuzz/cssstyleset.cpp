// Any text parsed into a style set, written as a style attribute and read back by
// the markup parser: the tag must hold exactly one attribute, style, whose value
// is the set's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/htmlparser.h"
#include "css/css_init.h"
#include "css/stylesets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCSS();
  String text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80 || i + 1 == size)
      text += Char(data[i]);
    else {
      text += Char(((data[i] & 0x7F) << 8) | data[i + 1]);
      ++i;
    }
  }
  TCSSStyleSet set;
  set.Parse(text);
  set.GetPx(u"width");
  const String css = set.AsString();
  const String attr = set.AsStyleAttribute();
  if (css.empty()) {
    if (!attr.empty()) abort();
    return 0;
  }
  THtmlParser p(u"<p" + attr + u">", false);
  if (!p.NextItem() || p.Tag != u"p") abort();
  if (!p.Attributes || p.Attributes->Count != 1) abort();
  if (p.Attributes->GetName(0) != u"style" || p.Attributes->GetValue(0) != css) abort();
  TCSSStyleSet again;
  again.Parse(css);
  again.AsString();
  return 0;
}
