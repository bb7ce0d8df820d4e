// An XML file decoded as the reader opens one (a byte-order mark, the encoding the
// caller names, a first byte 0 for UTF-16, else the ANSI code page; the size picks
// the named encoding) and read into a tree, which is written back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/core_init.h"
#include "core/htmlparser.h"
#include "core/xmlnode.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  if (size > 64 * 1024) return 0;
  static const THtmlEncoding kEncodings[] = {heDefault, heUTF8, heUTF16, heANSI};
  const String file = FuzzFile(data, size, "xmlfile");
  std::unique_ptr<THtXMLNode> n;
  try {
    n = THtXMLNode::CreateFromFile(file, kEncodings[size % 4]);
  } catch (const EHtXML&) {
    return 0;  // "Incorrect XML file", nesting too deep
  } catch (const EHtmlParserException&) {
    return 0;
  }
  n->Code();
  n->FormattedCode();
  return 0;
}
