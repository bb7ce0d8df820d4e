// Glyphwick: start-up, the main window and its loop, shut-down.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mainform.h"
#include "app/startup.h"
#include "rtl/fileutils.h"
#include "tools/probecli.h"

namespace {
const TProbeCli Cli{"glyphwick",
                    "usage: glyphwick [FONTFILE]\n"
                    "Opens Glyphwick's main window on the display that DISPLAY names, with the font file\n"
                    "(TrueType, OpenType, WOFF, or a PDF's embedded fonts) when one is named.\n"
                    "  --help   this text\n"
                    "Exit status: 0 the window was closed, 1 no display or the file cannot be read, 2 a usage\n"
                    "error.\n"};
}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc > 2) return Cli.UsageError("one font file only");
  if (argc == 2 && argv[1][0] == '-') return Cli.UsageError(std::string("unknown option ") + argv[1]);
  const std::string file = argc == 2 ? argv[1] : "";
  if (!file.empty()) {
    if (const int rc = Cli.Unreadable(file)) return rc;
    if (!FileExists(UTF8ToString(file))) return Cli.Failed(("cannot open " + file).c_str());
  }
  // Without a display the loop would wait for events that never come.
  Application()->Initialize();
  if (!Application()->HasDisplay()) return Cli.NoDisplay();
  InitializeGlyphwick();
  TMainForm* MainForm = nullptr;
  Application()->CreateForm(MainForm);
  // A font that fails to load is reported as the dialog's choice is.
  if (!file.empty()) MainForm->LoadFontFile(UTF8ToString(file));
  Application()->Run();
  // The window and its pages go before the libraries they use.
  delete MainForm;
  FinalizeGlyphwick();
  return 0;
}
