// An HTML file as the program opens one: its encoding guessed from the first 4 KB
// (a byte-order mark, UTF-16 markup without one, UTF-8, a meta charset), the text
// read with that guess and parsed into a node tree (an odd size lets a meta charset
// switch the encoding mid-parse), then written back.
#include <cstddef>
#include <cstdint>

#include "core/core_init.h"
#include "core/filetext.h"
#include "core/htmlnode.h"
#include "core/htmlparser.h"
#include "fuzzfile.h"
#include "rtl/codepages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  if (size > 64 * 1024) return 0;
  const String file = FuzzFile(data, size, "htmlfile");
  Cardinal codePage = 0;
  const THtmlEncoding encoding = THtmlParser::GetFileEncoding(file, codePage);
  // A named code page decodes the bytes as they stand; otherwise the file reader's
  // own detection applies.
  const String text = encoding == heDefault && codePage ? CodePageToString(data, size, codePage) : ReadFileText(file);
  THtmlNode root;
  root.Parse(text, size % 2 == 0);
  (void)root.GetOuterHTML();
  (void)root.GetInnerText();
  return 0;
}
