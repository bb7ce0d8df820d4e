// The print dialog on a real display for tools/check/print_xvfb.sh: four
// recorded A4 pages ("Printed page N") printed through the dialog, which starts
// on the print-to-file printer with the file given. Prints "printed" and each
// file written, or "cancelled".
//   printdialog_demo FILE
#include <cstdio>
#include <memory>

#include "backends/canvasdx.h"
#include "backends/metacanvasdx.h"
#include "core/core_init.h"
#include "draw/draw_init.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/printers.h"
#include "tools/probecli.h"

const TProbeCli Cli{"printdialog_demo",
                    "usage: printdialog_demo FILE\n"
                    "Prints four pages through the print dialog, which starts on the print-to-file printer\n"
                    "with FILE.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 no display or an unreadable file, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc != 2) return Cli.UsageError(argc < 2 ? "no file" : "one file only");
  Application()->Initialize();
  if (!Application()->HasDisplay()) return Cli.NoDisplay();
  InitializeCore();
  InitializeDraw();
  InitializeBackends();
  {
    std::unique_ptr<THtMetaCanvas> pages(static_cast<THtMetaCanvas*>(THtMetaCanvasDX::ClassInfo().Create()));
    pages->BeginPaging(210, 297, 96);
    THtTextStyle ts;
    ts.Color = 0xFF000000;
    THtFont* font = pages->CanvasClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 24, THtFontStyles{});
    for (Integer i = 1; i <= 4; ++i) {
      if (i > 1) pages->NewPage(coPortrait);
      const String text = u"Printed page " + IntToStr(i);
      pages->DrawString(text, TRectF{60, 60, 500, 100}, font, ts, 1, Integer(text.size()));
    }
    pages->EndPaging();
    Printer()->SetPaperSize(210, 297);
    Printer()->SetFileName(UTF8ToString(argv[1]));
    TPrintDialog dialog;
    if (pages->Print(&dialog, u"Dialog demo")) {
      std::printf("printed\n");
      for (const String& f : Printer()->Files()) std::printf("%s\n", StringToUTF8(f).c_str());
    } else {
      std::printf("cancelled\n");
    }
  }
  std::fflush(stdout);
  FinalizeBackends();
  FinalizeDraw();
  return 0;
}
