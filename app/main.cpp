// Glyphwick: start-up, the main window and its loop, shut-down.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mainform.h"
#include "app/startup.h"

namespace {
const char* const kUsage =
    "usage: glyphwick [--help]\n"
    "Opens Glyphwick's main window on the display that DISPLAY names.\n"
    "  --help   this text\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (!strcmp(argv[1], "--help") && argc == 2) {
      fputs(kUsage, stdout);
      return 0;
    }
    fprintf(stderr, "glyphwick: unknown argument %s\n%s", argv[1], kUsage);
    return 2;
  }
  // Without a display the loop would wait for events that never come.
  Application()->Initialize();
  if (!Application()->HasDisplay()) {
    const char* display = getenv("DISPLAY");
    fprintf(stderr, "glyphwick: cannot open display%s%s\n", display && *display ? " " : "",
            display && *display ? display : "");
    return 1;
  }
  InitializeGlyphwick();
  TMainForm* MainForm = nullptr;
  Application()->CreateForm(MainForm);
  Application()->Run();
  // The window and its pages go before the libraries they use.
  delete MainForm;
  FinalizeGlyphwick();
  return 0;
}
