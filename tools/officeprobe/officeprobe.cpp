// officeprobe: a document through the converter registry, for checks against other
// tools.
//
//   officeprobe [--html | --styled | --text | --css | --parts | --part I] [--no-embed] [--prefix P]
//               [--row-limit N] [--part-limit N] [--time N] [--format KEY]
//               [--locale NAME] FILE
//
// The format is KEY when given, else it comes from the file's content, else from
// its extension. --html (the default) prints the HTML without its style sheet,
// --styled the style element and the HTML as the registry's converter gives them,
// --text the text the converters give for plain-text use, --css the style sheet, --parts the number of parts,
// --part I the HTML of part I (from 0). --no-embed writes pictures as links of
// prefix + index. --row-limit and --part-limit set the document's row and part
// limits. --time N loads the file N times and prints the best time in
// milliseconds, with the styled HTML made each time. --locale sets the locale of
// spreadsheet cell texts (en-US, en-GB, de-DE, fr-FR; en-US by default).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "backends/canvasdx.h"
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
#include "word/word_init.h"

namespace {

void PrintText(const String& S) {
  const std::string s = ToUTF8(S);
  fwrite(s.data(), 1, s.size(), stdout);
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
  if (BackendsStarted) return;
  BackendsStarted = true;
  InitializeBackends();
}

String RenderFirstChart(const String& ASource) {
  ChartsStarted = true;
  StartBackends();
  InitializeReportCharts();
  TOOChartRenderer renderer = GetOOChartRenderer();
  return renderer && renderer != RenderFirstChart ? renderer(ASource) : String();
}

int Usage() {
  fprintf(stderr,
          "usage: officeprobe [--html | --styled | --text | --css | --parts | --part I] [--no-embed] [--prefix P]\n"
          "                   [--row-limit N] [--part-limit N] [--time N] [--format KEY]\n"
          "                   [--locale NAME] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "html", file;
  bool embed = true;
  String prefix, format, locale;
  int runs = 0, part = -1;
  Integer rowLimit = 2147483647, partLimit = 2147483647;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!strcmp(a, "--html") || !strcmp(a, "--styled") || !strcmp(a, "--text") || !strcmp(a, "--css") ||
        !strcmp(a, "--parts"))
      mode = a + 2;
    else if (!strcmp(a, "--part") && i + 1 < argc)
      mode = "part", part = atoi(argv[++i]);
    else if (!strcmp(a, "--row-limit") && i + 1 < argc)
      rowLimit = atoi(argv[++i]);
    else if (!strcmp(a, "--part-limit") && i + 1 < argc)
      partLimit = atoi(argv[++i]);
    else if (!strcmp(a, "--no-embed"))
      embed = false;
    else if (!strcmp(a, "--prefix") && i + 1 < argc)
      prefix = UTF8ToString(argv[++i]);
    else if (!strcmp(a, "--time") && i + 1 < argc)
      runs = atoi(argv[++i]);
    else if (!strcmp(a, "--locale") && i + 1 < argc)
      locale = UTF8ToString(argv[++i]);
    else if (!strcmp(a, "--format") && i + 1 < argc)
      format = UTF8ToString(argv[++i]);
    else if (a[0] == '-' || !file.empty())
      return Usage();
    else
      file = a;
  }
  if (file.empty()) return Usage();
  InitializeCore();
  InitializeDocumentReaders();
  InitializeSheetReaders();
  InitializeSlideReaders();
  InitializeWordReaders();
  InitializeDraw();
  if (mode != "text") StartBackends();
  SetOOChartRenderer(RenderFirstChart);
  int rc = 0;
  try {
    const String name = UTF8ToString(file);
    if (format.empty()) format = THtDocumentConverter::GetFileFormat(name);
    const String ext = UpperCase(ExtractFileExt(name));
    if (format.empty() && !ext.empty()) format = ext.substr(1);
    IPtr<IHtDocumentConverter> converter = THtDocumentConverter::GetConverter(format);
    if (!converter) throw Exception(u"no converter for the format \"%s\"", {format});
    // The font engine's tables (glyph names, encodings, scripts) serve readers of
    // font programs and drawing; the binary presentation reader's text reads none.
    if (mode != "text" || runs > 0 ||
        !converter->GetDocumentClass()->InheritsFrom(&TPowerPointDocument::ClassInfo()))
      InitializeFonts();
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
      TFormatSettings* cells = nullptr;
      if (auto* x = dynamic_cast<TXLSXDocument*>(d.get())) cells = &x->CellSettings;
      if (auto* x = dynamic_cast<TExcelDocument*>(d.get())) cells = &x->CellSettings;
      if (cells && !locale.empty() && !ExcelLocaleSettings(locale, *cells))
        throw Exception(u"unknown locale \"%s\"", {locale});
      if (mode == "text" && d->SupportsTextOnly()) d->SetTextOnly(true);
      return d;
    };
    if (runs > 0) {
      double best = 1e30;
      for (int i = 0; i < runs; ++i) {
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
      else if (mode == "part")
        PrintText(d->GetPart(part)->GetHTML());
      else if (mode == "styled")
        PrintText(d->GetStyledHTML());
      else
        PrintText(mode == "css" ? d->GetCSS() : mode == "text" ? d->GetText(THtTextCallback()) : d->GetHTML());
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "officeprobe: %s\n", e.what());
    rc = 1;
  }
  if (ChartsStarted) FinalizeReportCharts();
  if (GetOOChartRenderer() == RenderFirstChart) SetOOChartRenderer(nullptr);
  if (BackendsStarted) FinalizeBackends();
  FinalizeDraw();
  FinalizeWordReaders();
  FinalizeSlideReaders();
  FinalizeSheetReaders();
  FinalizeDocumentReaders();
  return rc;
}
