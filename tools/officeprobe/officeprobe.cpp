// officeprobe: a document through the converter registry, for checks against other
// tools. The format is KEY when given, else it comes from the file's content, else
// from its extension (see the usage text below for the options).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "backends/canvasdx.h"
#include "convert/documentformat.h"
#include "convert/officedocument.h"
#include "convert/oodocument.h"
#include "core/core_init.h"
#include "draw/draw_init.h"
#include "draw/docconverter.h"
#include "fonts/fonts_init.h"
#include "pdf/readers_init.h"
#include "reports/charts/reportcharts_init.h"
#include "rtl/fileutils.h"
#include "sheets/exceldocument.h"
#include "sheets/excelformats.h"
#include "sheets/sheets_init.h"
#include "slides/pptdocument.h"
#include "slides/slides_init.h"
#include "sheets/xlsxdocument.h"
#include "tools/probecli.h"
#include "word/word_init.h"

namespace {

// Turns one file into HTML, text, CSS, a part count or a load time on stdout, with errors on
// stderr. main first parses all options, then starts the libraries, picks a converter by format
// key, and builds a document that carries the options before it is loaded. The expensive
// subsystems start on demand: two flags record whether the back ends and the chart engine were
// started, and the shutdown at the end of main consults them. Charts reach this code through a
// global renderer hook, which starts out as a function that boots the engine and then hands over
// to the engine's own renderer.
const TProbeCli Cli{"officeprobe",
                    "usage: officeprobe [MODE] [OPTIONS] FILE\n"
                    "A document through the converter registry; the format comes from the file's\n"
                    "content, else from its extension.\n"
                    "Modes (one; --html by default):\n"
                    "  --html          the HTML without its style sheet\n"
                    "  --styled        the style element and the HTML\n"
                    "  --page          a standalone HTML page: doctype, charset, the style sheet\n"
                    "                  in a style element, the HTML as its body\n"
                    "  --text          the plain text (lines end in \"\\n\"; spreadsheet cells\n"
                    "                  separated by tabs)\n"
                    "  --css           the style sheet\n"
                    "  --parts         the number of parts (sheets, slides, pages)\n"
                    "  --part I        the HTML of part I (from 0)\n"
                    "  --time N        loads the file N times; prints the best time in ms\n"
                    "Options:\n"
                    "  --password P    the password of an encrypted Office package or PDF\n"
                    "  --format KEY    the converter's key (DOCX, XLSX, PDF, RTF, ...) instead of\n"
                    "                  the one the file's content or extension gives\n"
                    "  --no-embed      pictures as links of the prefix and an index, not data\n"
                    "  --prefix P      the prefix of --no-embed's links\n"
                    "  --row-limit N   the most spreadsheet rows read\n"
                    "  --part-limit N  the most parts read\n"
                    "  --locale NAME   the locale of spreadsheet cell texts: en-US (default),\n"
                    "                  en-GB, de-DE, fr-FR\n"
                    "  --help          this text\n"
                    "Exit status: 0 done, 1 the document cannot be read, 2 a usage error.\n"};

// Converts to UTF-8 and writes by length, so embedded zero bytes do not cut the output short.
// APlain also passes the text through PlainTextLines.
void PrintText(const String& S, bool APlain = false) {
  const std::string s = APlain ? PlainTextLines(ToUTF8(S)) : ToUTF8(S);
  fwrite(s.data(), 1, s.size(), stdout);
  // Output ends in a newline without doubling an existing one; the empty test comes first because
  // back() needs at least one character. Empty text prints a lone newline.
  if (s.empty() || s.back() != '\n') fputc('\n', stdout);
}

// Charts of the packages are drawn by the report engine, with measured text. Its
// start-up (the script library) costs more than converting a small document, so
// it starts with the first chart, and then draws that chart and the rest.
bool ChartsStarted = false;
bool BackendsStarted = false;

// The drawing back ends (and with them Cairo) start only for output that draws:
// plain text of a document without charts needs none of them.
void StartBackends() {
  // Both main and the first chart call this, so repeated calls must do nothing.
  if (BackendsStarted) return;
  BackendsStarted = true;
  InitializeBackends();
}

// Stands in the renderer hook until the first chart arrives. The flag is set before the start-up,
// so main finalizes the engine even when a later step here throws.
String RenderFirstChart(const String& ASource) {
  ChartsStarted = true;
  StartBackends();
  InitializeReportCharts();
  TOOChartRenderer renderer = GetOOChartRenderer();
  // The hook is read again after the start-up because that is expected to have replaced it. If it
  // still points here, calling it would recurse without end, so the chart comes out empty instead.
  return renderer && renderer != RenderFirstChart ? renderer(ASource) : String();
}

// A whole number option's value, else a usage error.
bool NumberArg(const char* AText, int& AValue) {
  char* end = nullptr;
  const long v = strtol(AText, &end, 10);
  // Rejects empty text, trailing characters and values outside 0 to 2147483647: "12" passes, while
  // "12x" and "-1" fail.
  if (!*AText || *end || v < 0 || v > 2147483647) return false;
  AValue = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  std::string mode = "html", file;
  bool embed = true;
  String prefix, format, locale, password;
  int runs = 0, part = -1;
  // The largest int serves as "no limit" for rows and parts.
  int rowLimit = 2147483647, partLimit = 2147483647;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--html" || a == "--styled" || a == "--text" || a == "--css" || a == "--parts" || a == "--page") {
      // Dropping the two dashes gives the mode name, "--css" becoming "css". The last mode option
      // on the line wins.
      mode = a.substr(2);
    } else if (a == "--no-embed") {
      embed = false;
    } else if (a == "--part" || a == "--row-limit" || a == "--part-limit" || a == "--time") {
      int v = 0;
      // The index moves on to the value only when one exists, since the test of hasValue
      // short-circuits.
      if (!hasValue || !NumberArg(argv[++i], v)) return Cli.UsageError(a + " wants a whole number");
      if (a == "--part")
        mode = "part", part = v;
      else if (a == "--row-limit")
        rowLimit = v;
      else if (a == "--part-limit")
        partLimit = v;
      else
        runs = v;
    } else if (a == "--prefix" || a == "--locale" || a == "--format" || a == "--password") {
      if (!hasValue) return Cli.UsageError(a + " wants a value");
      const String v = UTF8ToString(argv[++i]);
      (a == "--prefix" ? prefix : a == "--locale" ? locale : a == "--format" ? format : password) = v;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is one character long, so it is taken as a file name and not as an option.
      return Cli.UsageError("unknown option " + a);
    } else if (!file.empty()) {
      return Cli.UsageError("one file only");
    } else {
      file = a;
    }
  }
  if (file.empty()) return Cli.UsageError("no file");
  // Returns before any library is started, so no finalizer is owed here.
  if (const int rc = Cli.Unreadable(file)) return rc;
  InitializeCore();
  InitializeDocumentReaders();
  InitializeSheetReaders();
  InitializeSlideReaders();
  InitializeWordReaders();
  InitializeDraw();
  // In text mode the back ends wait until a chart needs them.
  if (mode != "text") StartBackends();
  SetOOChartRenderer(RenderFirstChart);
  int rc = 0;
  // The converter and documents live inside this block, so they are destroyed, also on an
  // exception, before the finalizers below run.
  try {
    const String name = UTF8ToString(file);
    if (format.empty()) format = DocumentFormatOfFile(name);
    IPtr<IHtDocumentConverter> converter = THtDocumentConverter::GetConverter(format);
    if (!converter) throw Exception(u"no converter for the format \"%s\"", {format});
    // The font engine's tables (glyph names, encodings, scripts) serve readers of
    // font programs and drawing; the binary presentation reader's text reads none.
    if (mode != "text" || runs > 0 ||
        !converter->GetDocumentClass()->InheritsFrom(&TPowerPointDocument::ClassInfo()))
      InitializeFonts();
    // Builds a fresh, fully configured but unloaded document; each timed run needs its own. The
    // class is checked before the static_cast, and an object of another class is deleted before
    // throwing.
    auto make = [&] {
      TObject* o = converter->GetDocumentClass()->CreateObject();
      if (!o->Is<THtOfficeDocument>()) {
        delete o;
        throw Exception(u"the converter of \"%s\" makes no document", {format});
      }
      std::unique_ptr<THtOfficeDocument> d(static_cast<THtOfficeDocument*>(o));
      d->EmbedImages = embed;
      d->ImageURLPrefix = prefix;
      d->MaxRows = rowLimit;
      d->MaxParts = partLimit;
      d->Password = password;
      // Stays null for anything but the two spreadsheet classes, so the locale name is neither
      // used nor checked for other documents.
      TFormatSettings* cells = nullptr;
      if (auto* x = dynamic_cast<TXLSXDocument*>(d.get())) cells = &x->CellSettings;
      if (auto* x = dynamic_cast<TExcelDocument*>(d.get())) cells = &x->CellSettings;
      if (cells && !locale.empty() && !ExcelLocaleSettings(locale, *cells))
        throw Exception(u"unknown locale \"%s\"", {locale});
      // Has to be chosen before loading, which is why it sits here and not beside GetText.
      if (mode == "text" && d->SupportsTextOnly()) d->SetTextOnly(true);
      return d;
    };
    if (runs > 0) {
      double best = 1e30;
      for (int i = 0; i < runs; ++i) {
        // The measured span covers creation, loading and building the styled HTML whatever the
        // mode, but not the document's destruction.
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<THtOfficeDocument> d = make();
        d->LoadFromFile(name);
        const String html = d->GetStyledHTML();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
      printf("%.1f\n", best);
    } else {
      std::unique_ptr<THtOfficeDocument> d = make();
      d->LoadFromFile(name);
      if (mode == "parts")
        printf("%d\n", int(d->GetPartCount()));
      else if (mode == "part") {
        // Parts count from 0: with three parts, 2 is the last valid index and 3 throws.
        if (part >= d->GetPartCount()) throw Exception(u"no part %d (the document has %d)", {part, d->GetPartCount()});
        PrintText(d->GetPart(part)->GetHTML());
      } else if (mode == "page")
        PrintText(d->GetStandaloneHTML());
      else if (mode == "styled")
        PrintText(d->GetStyledHTML());
      else
        PrintText(mode == "css" ? d->GetCSS() : mode == "text" ? d->GetText(THtTextCallback()) : d->GetHTML(),
                  mode == "text");
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "officeprobe: %s\n", e.what());
    // Only the status is recorded, so a failed conversion still passes through the shutdown below.
    rc = 1;
  }
  // Charts draw through the back ends, so their engine is shut down first.
  if (ChartsStarted) FinalizeReportCharts();
  // Clears the hook only if it is still this tool's function, as when no chart was met.
  if (GetOOChartRenderer() == RenderFirstChart) SetOOChartRenderer(nullptr);
  if (BackendsStarted) FinalizeBackends();
  // From here the shutdown mirrors the start-up order in reverse.
  FinalizeDraw();
  FinalizeWordReaders();
  FinalizeSlideReaders();
  FinalizeSheetReaders();
  FinalizeDocumentReaders();
  return rc;
}
