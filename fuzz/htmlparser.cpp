// Drives the markup pull parser, or the tokenizer alone, over arbitrary input: the
// first byte picks HTML or XML rules, case, meta handling, tokenizer-only mode and
// whether the rest is ANSI bytes (so byte order marks and meta charsets switch
// the encoding) or UTF-16 units (so lone surrogates and units above 255 occur).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/htmlparser.h"
#include "rtl/codepages.h"

namespace {

void Check(bool cond) {
  if (!cond) std::abort();
}

void Tokenize(const String& text, bool xml, bool caseSensitive) {
  THtObjectDictionary tags(16, true, THtStringRec::KeyOffset());
  THTMLTokenizer t(text, caseSensitive);
  t.XMLMode = xml;
  t.TagList = &tags;
  for (size_t i = 0;; ++i) {
    const bool more = t.NextToken(i % 3 != 0);
    if (t.Finished) break;
    Check(t.Token.StartPos <= t.Token.EndPos && size_t(t.Token.EndPos) <= text.size());
    if (more) Check(t.Token.EndPos > t.Token.StartPos);
  }
}

void Parse(const String& text, bool xml, bool caseSensitive, bool ignoreMeta) {
  THtmlParser hp(text, xml);
  hp.SetCaseSensitive(caseSensitive);
  hp.IgnoreMetaEncoding = ignoreMeta;
  for (size_t i = 0; hp.NextItem(); ++i) {
    if (hp.Attributes)
      for (Integer a = 0; a < hp.Attributes->Count; ++a)
        Check(hp.Attributes->Indexof(hp.Attributes->GetName(a)) >= 0);
    if (i % 5 == 1) hp.RepeatCurrent = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  String text;
  if (flags & 16) {
    for (size_t i = 1; i + 1 < size; i += 2) text += Char(data[i] | (data[i + 1] << 8));
  } else {
    text = AnsiToString(data + 1, size - 1);
  }
  const bool xml = flags & 1, caseSensitive = flags & 2;
  try {
    if (flags & 8)
      Tokenize(text, xml, caseSensitive);
    else
      Parse(text, xml, caseSensitive, flags & 4);
  } catch (const EHtmlParserException&) {
    Check(xml);
  }
  return 0;
}
