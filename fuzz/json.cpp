// JSON text into a tree, written back as XML. Malformed input may only raise the
// reader's errors or the scanner's number error, and leaves nothing behind.
#include <cstddef>
#include <cstdint>

#include "core/json.h"
#include "core/xmlnode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    auto n = THtXMLNode::CreatefromJSON(text);
    n->UTF8Code(false);
  } catch (const EHtJSONParserException&) {
  } catch (const EConvertError&) {
  }
  THtJSONTokenizer t(text);
  for (int i = 0; i < 64; ++i) {
    try {
      if (!t.NextToken()) break;
    } catch (const Exception&) {
      break;
    }
  }
  return 0;
}
