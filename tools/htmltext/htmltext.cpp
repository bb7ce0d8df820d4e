// Prints the text items of HTML files, joined, as UTF-8: the reference sweep over
// real pages compares this output with an independent HTML parser's text.
// Usage: htmltext [--quiet] FILE...   (--quiet parses without printing)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/htmlparser.h"
#include "rtl/codepages.h"
#include "tools/probecli.h"

namespace {
// Each file argument is read whole as bytes and parsed, and its htString values are gathered into
// one string for stdout; a file that fails is counted and the loop goes on to the next.
const TProbeCli Cli{"htmltext",
                    "usage: htmltext [--quiet] FILE...\n"
                    "Prints the text items of HTML files, joined, as UTF-8.\n"
                    "  --quiet  parses without printing\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 a file cannot be read (the others are still printed), 2 a usage\n"
                    "error.\n"};
}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  bool quiet = false;
  int failures = 0, files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0) {
      // Holds only for the files after it: "a.html --quiet b.html" still prints a.html.
      quiet = true;
      continue;
    }
    // A lone "-" passes as a file name. An unknown option ends the run here, after earlier files
    // were handled.
    if (argv[i][0] == '-' && argv[i][1]) return Cli.UsageError(std::string("unknown option ") + argv[i]);
    ++files;
    if (Cli.Unreadable(argv[i])) {
      ++failures;
      continue;
    }
    std::ifstream f(argv[i], std::ios::binary);
    if (!f) {
      Cli.Failed((std::string(argv[i]) + ": cannot open").c_str());
      ++failures;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    try {
      THtmlParser hp(AnsiToString(bytes), false);
      String text;
      while (hp.NextItem())
        if (hp.TagType == htString) text += hp.Value;
      // Reached only once the whole file has parsed, so one whose parsing throws prints nothing.
      if (!quiet) {
        const std::string out = ToUTF8(text);
        std::fwrite(out.data(), 1, out.size(), stdout);
      }
    } catch (const std::exception& e) {
      Cli.Failed((std::string(argv[i]) + ": " + e.what()).c_str());
      ++failures;
    }
  }
  // Files that failed are counted too, so this means none was named, as with --quiet alone.
  if (!files) return Cli.UsageError("no file");
  return failures ? 1 : 0;
}
