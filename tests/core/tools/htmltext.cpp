// Prints the text items of HTML files, joined, as UTF-8: the reference sweep over
// real pages compares this output with an independent HTML parser's text.
// Usage: htmltext [--quiet] FILE...   (--quiet parses without printing)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/htmlparser.h"
#include "rtl/codepages.h"

int main(int argc, char** argv) {
  bool quiet = false;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
      continue;
    }
    std::ifstream f(argv[i], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "%s: cannot open\n", argv[i]);
      ++failures;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    try {
      THtmlParser hp(AnsiToString(bytes), false);
      String text;
      while (hp.NextItem())
        if (hp.TagType == htString) text += hp.Value;
      if (!quiet) {
        const std::string out = ToUTF8(text);
        std::fwrite(out.data(), 1, out.size(), stdout);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
