// Paged output: the pages of a paging pass (size, orientation, first and last
// text on each) and the PDF made of them.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "docprobe.h"
#include "draw/metacanvas.h"
#include "images/images_init.h"
#include "pdf/pdfexport.h"
#include "render/tables/tableelement.h"
#include "rtl/streams.h"

namespace {

// Pages the document on the default canvas's print class (A4 unless the sheet
// or --page-width/--page-height in millimetres say otherwise).
void PageDocument(THtDocument& D, const TProbeOptions& O) {
  D.SetCanvasClass(HtDefaultCanvasClass->PrintCanvasClass());
  D.GeneratePagesForPrint(Single(std::stod(O.Get("page-width", "0"))), Single(std::stod(O.Get("page-height", "0"))),
                          O.Get("fit", "0") == "1", 0);
}

std::string PageTexts(THtPage* P, bool Last) {
  auto* pm = dynamic_cast<THtPageMeta*>(P);
  if (!pm || !pm->Meta) return {};
  const Integer n = pm->Meta->Count();
  for (Integer k = 0; k < n; ++k)
    if (auto* t = dynamic_cast<THtMetaTextRec*>(pm->Meta->GetRec(Last ? n - 1 - k : k)))
      if (!Trim(t->Text).empty()) return ToUTF8(Trim(t->Text));
  return {};
}

// Per page, the rows each table placed there: read when the table is painted,
// after the page's layout and before the table moves on to the next page.
using TPageTables = std::map<Integer, std::string>;

void WatchTables(THtDocument& D, TPageTables& Pages) {
  std::vector<std::pair<Integer, TTableElement*>> seen;
  D.BeforeElementDraw = [&D, &Pages, seen](TObject*, TElement* E) mutable {
    auto* t = dynamic_cast<TTableElement*>(E);
    if (!t || std::find(seen.begin(), seen.end(), std::make_pair(D.Page, t)) != seen.end()) return;
    seen.emplace_back(D.Page, t);
    const bool head = t->HeaderOnPage(), body = t->BodyOnPage();
    std::string& o = Pages[D.Page];
    if (!o.empty()) o += ", ";
    o += "{\"id\": ";
    JsonString(o, t->GetAttribute(u"id"));
    o += ", \"header\": [";
    if (head) o += std::to_string(t->FFirstHeaderRow) + ", " + std::to_string(std::min(t->FLastHeaderRow, t->HeaderCount() - 1));
    o += "], \"body\": [";
    if (body) o += std::to_string(t->FFirstRow) + ", " + std::to_string(std::min(t->FLastRow, t->BodyCount() - 1));
    o += "], \"split\": ";
    o += body && !t->FLastRowComplete ? "true" : "false";
    o += "}";
  };
}

int RunPages(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  TPageTables tables;
  WatchTables(D, tables);
  PageDocument(D, O);
  D.BeforeElementDraw = nullptr;
  THtCanvas* s = D.Surface.get();
  Out += "\"count\": " + std::to_string(s->PageCount()) + ", \"pages\": [";
  for (Integer i = 0; i < s->PageCount(); ++i) {
    THtPage* p = s->GetPage(i);
    if (i) Out += ", ";
    Out += "{\"widthMM\": " + JsonNumber(p->WidthMM) + ", \"heightMM\": " + JsonNumber(p->HeightMM) +
           ", \"orientation\": ";
    JsonString(Out, std::string(p->WidthMM > p->HeightMM ? "landscape" : "portrait"));
    Out += ", \"first\": ";
    JsonString(Out, PageTexts(p, false));
    Out += ", \"last\": ";
    JsonString(Out, PageTexts(p, true));
    Out += ", \"tables\": [" + tables[i] + "]}";
  }
  Out += "]";
  return 0;
}

int RunPdf(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  const std::string file = O.Get("out");
  if (file.empty()) {
    fputs("pdf: --out FILE is needed\n", stderr);
    return 2;
  }
  PageDocument(D, O);
  // The PDF engine's writer in place of the Cairo exporter for this call.
  const bool engine = O.Get("writer") == "engine";
  THtPagedExporterClass before = THtPagedExporter::FindExporter(u"PDF");
  if (engine) {
    // Pictures other than JPEG go through the image service.
    InitializeImages();
    THtPagedExporter::RegisterExporter(u"PDF", &THtPDFExport::ClassInfo());
  }
  try {
    D.Surface->SavetoPDF(UTF8ToString(file));
  } catch (...) {
    if (engine) THtPagedExporter::RegisterExporter(u"PDF", before);
    throw;
  }
  if (engine) THtPagedExporter::RegisterExporter(u"PDF", before);
  Out += "\"pages\": " + std::to_string(D.Surface->PageCount()) + ", \"file\": ";
  JsonString(Out, file);
  return 0;
}

// The print preview markup of the pages.
int RunPreview(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  PageDocument(D, O);
  const String html = D.GeneratePrintPreviewTemplate(&D, std::stoi(O.Get("zoom", "100")), std::stoi(O.Get("h", "1")),
                                                     std::stoi(O.Get("v", "1")), O.Get("columns", "0") == "1");
  Out += "\"pages\": " + std::to_string(D.Surface->PageCount()) + ", \"html\": ";
  JsonString(Out, ToUTF8(html));
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("pages", "[--page-width MM --page-height MM --fit 1]: per printed page its size, orientation and first and last text, and the header and body rows (first, last) each table placed there, and whether its last row is split", RunPages);
VM_PROBE_COMMAND("pdf", "--out FILE [--page-width MM --page-height MM --writer engine]: the printed pages as a PDF file (through the PDF engine's writer with --writer engine)", RunPdf);
VM_PROBE_COMMAND("preview", "[--zoom PERCENT --h N --v N --columns 1]: the print preview markup of the printed pages", RunPreview);
