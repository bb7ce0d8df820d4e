// convprobe: what the package readers make of a file, for checks against other tools.
//
//   convprobe epub-html FILE    the book's HTML (style block and chapters)
//   convprobe epub-text FILE    the book's text in text-only mode
//   convprobe epub-time FILE N  N HTML conversions of the book; prints the best time in ms
//   convprobe format FILE...    each file's detected format key (empty: "-"), one a line
//   convprobe chart-xml FILE    the chart source XML of each xl/charts/chartN.xml of a package
//                               (N = 1, 2, ... while present), one a line
//   convprobe fb2-text FILE     a FictionBook's text in text-only mode
//   convprobe fb2-resource FILE ID   the bytes of the book's binary ID, as hexadecimal
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/epubdocument.h"
#include "convert/fb2document.h"
#include "convert/formatqualifier.h"
#include "zip/zipfile.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "tools/probecli.h"

namespace {

const TProbeCli Cli{"convprobe",
                    "usage: convprobe COMMAND FILE [ARG]\n"
                    "What the package readers make of a file.\n"
                    "  epub-html FILE           the book's HTML (style block and chapters)\n"
                    "  epub-text FILE           the book's text in text-only mode\n"
                    "  epub-time FILE N         N HTML conversions; prints the best time in ms\n"
                    "  format FILE...           each file's format key from its content (\"-\": none)\n"
                    "  chart-xml FILE           the chart source XML of each xl/charts/chartN.xml\n"
                    "  fb2-text FILE            a FictionBook's text in text-only mode\n"
                    "  fb2-resource FILE ID     the bytes of the book's binary ID, as hexadecimal\n"
                    "  --help                   this text\n"
                    "Exit status: 0 done, 1 a file cannot be read, 2 a usage error.\n"};

// A package whose theme is the spreadsheet's.
class TProbePackage : public TOODocument {
  VM_CLASS(TProbePackage, TOODocument)
 public:
  void Parse() override {
    TOODocument::Parse();
    FThemePart = LoadXMLPart(u"xl/theme/theme1.xml");
  }
};
VM_IMPLEMENT_CLASS(TProbePackage)

void PrintText(const String& S) {
  const std::string s = PlainTextLines(ToUTF8(S));
  fwrite(s.data(), 1, s.size(), stdout);
  fputc('\n', stdout);
}

String EPUBOf(const char* APath, bool ATextOnly) {
  TEPUBDocument d;
  if (ATextOnly) d.SetTextOnly(true);
  d.LoadFromFile(UTF8ToString(APath));
  return ATextOnly ? d.GetText(nullptr) : d.GetHTML();
}

}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc < 3) return Cli.UsageError(argc < 2 ? "no command" : "no file");
  if (const int rc = Cli.Unreadable(argv[2])) return rc;
  InitializeCSS();
  InitializeFonts();
  try {
    if (!strcmp(argv[1], "epub-html") || !strcmp(argv[1], "epub-text")) {
      PrintText(EPUBOf(argv[2], !strcmp(argv[1], "epub-text")));
      return 0;
    }
    if (!strcmp(argv[1], "format")) {
      THtFormatQualifier q;
      for (int i = 2; i < argc; ++i) {
        TFileStream f(UTF8ToString(argv[i]), fmOpenRead);
        const String key = q.GetStreamFormat(&f);
        PrintText(key.empty() ? String(u"-") : key);
      }
      return 0;
    }
    if (!strcmp(argv[1], "chart-xml")) {
      TProbePackage d;
      d.LoadFromFile(UTF8ToString(argv[2]));
      for (int n = 1; d.Zip()->IndexOf(u"xl/charts/chart" + IntToStr(n) + u".xml") >= 0; ++n) {
        auto part = d.LoadXMLPart(u"xl/charts/chart" + IntToStr(n) + u".xml");
        PrintText(d.ChartSourceXML(part.get(), 400, 300));
      }
      return 0;
    }
    if (!strcmp(argv[1], "fb2-text")) {
      TFB2Document d;
      d.SetTextOnly(true);
      d.LoadFromFile(UTF8ToString(argv[2]));
      PrintText(d.GetText(nullptr));
      return 0;
    }
    if (!strcmp(argv[1], "fb2-resource") && argc > 3) {
      TFB2Document d;
      d.LoadFromFile(UTF8ToString(argv[2]));
      for (uint8_t b : d.GetResource(UTF8ToString(argv[3]))) printf("%02x", b);
      printf("\n");
      return 0;
    }
    if (!strcmp(argv[1], "epub-time") && argc > 3) {
      double best = 1e30;
      for (int i = 0; i < atoi(argv[3]); ++i) {
        const auto t = std::chrono::steady_clock::now();
        EPUBOf(argv[2], false);
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
      }
      printf("%.1f\n", best);
      return 0;
    }
  } catch (const std::exception& e) {
    return Cli.Failed(e.what());
  }
  return Cli.UsageError(std::string("wrong command or arguments: ") + argv[1]);
}
