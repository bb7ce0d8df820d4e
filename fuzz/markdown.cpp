// Markdown text to HTML through the parser and the document. Input: one flag byte
// (bit 0: a highlighter that takes over fenced code, bit 1: also run the inline
// markup over the whole text as one piece), then the text's bytes.
#include <cstddef>
#include <cstdint>

#include "convert/mdparser.h"
#include "convert/textdocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const String text = DecodeTextFileBytes(data + 1, size - 1);
  TMDParser p(text);
  if (flags & 1)
    p.SetOnSyntaxHighlight([](String& Code, const String& Lang) {
      Code = u"<i>" + Lang + u"</i>";
      return Lang.size() % 2 == 0;
    });
  p.Render();
  (void)p.OutStream->AsString();
  if (flags & 2) (void)p.Escape(text);
  TMarkDownDocument d;
  d.LoadFromBytes(TBytes(data + 1, data + size));
  (void)d.GetStyledHTML();
  return 0;
}
