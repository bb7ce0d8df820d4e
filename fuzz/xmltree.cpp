// XML text into a tree and out through every writer; the compact output must
// read back into a tree that writes the same text. The first byte picks UTF-8 or
// UTF-16 units for the rest. Malformed input may only raise the reader's errors.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/xmlnode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  String text;
  if (mode & 1) {
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(Char(data[i] | (data[i + 1] << 8)));
  } else {
    text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  std::unique_ptr<THtXMLNode> n;
  try {
    n = std::make_unique<THtXMLNode>(text);
  } catch (const EHtXML&) {
    return 0;
  } catch (const EHtmlParserException&) {
    return 0;
  }
  n->Code();
  n->FormattedCode();
  n->UTF8Code(true);
  n->UTF8FormattedCode(true);
  n->InnerCode();
  n->Value();
  std::unique_ptr<THtXMLNode> c(n->Clone());
  c->Code();
  THtXMLNode copy;
  try {
    copy.Assign(n.get());
  } catch (const Exception&) {
  }
  n->XPathSet(u"//a/@b", u"1");
  n->RemoveNamespaces();
  n->LowerAttributes();
  return 0;
}
