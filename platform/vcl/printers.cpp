/*
 * Runs print jobs through GTK and asks for their settings in a dialog. The dialog's Execute hands
 * the chosen printer, settings and page setup to the shared Printer(), and a later BeginDoc copies
 * the settings and setup into a new job with a Cairo context and a canvas. NewPage moves on within
 * that job; EndDoc and Abort both end in CloseJob, which tears it down. A set FJob marks a job as
 * running, and NewPage and EndDoc raise without it.
 */
#include "vcl/printers.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>

#include "gdi/gdiclip.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(EPrinter)
VM_IMPLEMENT_CLASS(TPrinter)
VM_IMPLEMENT_CLASS(TPrintDialog)

struct TPrinterJob {
  // Owned here, like the surface reference and Cr; CloseJob releases all three.
  GtkPrintJob* Job = nullptr;
  cairo_surface_t* Surface = nullptr;
  cairo_t* Cr = nullptr;
  double PageW = 0, PageH = 0;  // points, this job's orientation
  TDeviceCapsInfo Caps;
  // Empty unless the job goes to a file; CloseJob adds it to FFiles once sent.
  String File;
};

namespace {

// The print-to-file printer, or the default one.
GtkPrinter* FindGtkPrinter(bool File) {
  // The caller owns the reference returned. The enumeration waits for its end (the TRUE below), so
  // this may live on the stack. A hit returns true, which stops the search.
  struct TLook {
    bool File;
    GtkPrinter* Found = nullptr;
  } look{File};
  gtk_enumerate_printers(
      [](GtkPrinter* P, gpointer D) -> gboolean {
        auto* l = static_cast<TLook*>(D);
        const bool hit = l->File ? gtk_printer_is_virtual(P) && gtk_printer_accepts_pdf(P) : gtk_printer_is_default(P);
        if (hit && !l->Found) l->Found = GTK_PRINTER(g_object_ref(P));
        return hit;
      },
      &look, nullptr, TRUE);
  return look.Found;
}

GtkPrinter* FilePrinter() {
  // Callers must not release this printer; the reference stays with the static.
  static GtkPrinter* P = FindGtkPrinter(true);  // kept for the process
  return P;
}

// The file of job N (1-based) for a name pattern.
String NumberedFile(const String& Pattern, Integer N) {
  const size_t at = Pattern.find(u"%d");
  if (at != String::npos) return Pattern.substr(0, at) + IntToStr(N) + Pattern.substr(at + 2);
  if (N == 1) return Pattern;
  const size_t slash = Pattern.rfind(u'/');
  size_t dot = Pattern.rfind(u'.');
  // A dot before the last slash belongs to a directory: for job 2, "a.b/out" gives "a.b/out-2" and
  // "a.b/out.pdf" gives "a.b/out-2.pdf".
  if (dot == String::npos || (slash != String::npos && dot < slash)) dot = Pattern.size();
  return Pattern.substr(0, dot) + u"-" + IntToStr(N) + Pattern.substr(dot);
}

// W and H are in points. Surfaces of other types keep their size.
void SizeSurface(cairo_surface_t* S, double W, double H) {
  if (cairo_surface_get_type(S) == CAIRO_SURFACE_TYPE_PDF)
    cairo_pdf_surface_set_size(S, W, H);
  else if (cairo_surface_get_type(S) == CAIRO_SURFACE_TYPE_PS)
    cairo_ps_surface_set_size(S, W, H);
}

}  // namespace

TPrinter* Printer() {
  static TPrinter P;
  return &P;
}

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  // A job still running is dropped unsent before the chosen GTK objects are released.
  CloseJob(false);
  SetChosen(nullptr, nullptr, nullptr);
}

void TPrinter::SetOrientation(TPrinterOrientation V) {
  if (FJob) throw EPrinter(u"Printing in progress");
  FOrientation = V;
}

void TPrinter::SetPaperSize(Single WidthMM, Single HeightMM) {
  FPaperW = WidthMM > 0 ? WidthMM : 0;
  FPaperH = HeightMM > 0 ? HeightMM : 0;
}

void TPrinter::SetFileName(const String& V) {
  FFileName = V;
  FFiles.clear();
}

void TPrinter::SetChosen(Pointer GtkPrinterP, Pointer GtkSettings, Pointer GtkPageSetup) {
  // The new objects are referenced before the old ones are released, since they may be the same
  // objects and could otherwise be freed in between.
  if (GtkPrinterP) g_object_ref(G_OBJECT(GtkPrinterP));
  if (GtkSettings) g_object_ref(G_OBJECT(GtkSettings));
  if (GtkPageSetup) g_object_ref(G_OBJECT(GtkPageSetup));
  for (Pointer p : {FPrinter, FSettings, FPageSetup})
    if (p) g_object_unref(G_OBJECT(p));
  FPrinter = GtkPrinterP;
  FSettings = GtkSettings;
  FPageSetup = GtkPageSetup;
}

HDC TPrinter::Handle() const { return FJob ? DCFromCairo(FJob->Cr) : nullptr; }
Integer TPrinter::PageWidth() const { return FJob ? FJob->Caps.HorzRes : 0; }
Integer TPrinter::PageHeight() const { return FJob ? FJob->Caps.VertRes : 0; }

void TPrinter::BeginDoc() {
  if (FJob) throw EPrinter(u"Printing in progress");
  const bool toFile = !FFileName.empty();
  GtkPrinter* printer = toFile ? FilePrinter() : static_cast<GtkPrinter*>(FPrinter);
  GtkPrinter* found = nullptr;
  // Kept apart in found because this lookup returns a reference to release below, while the file
  // printer and the chosen one are borrowed.
  if (!printer) printer = found = FindGtkPrinter(false);
  if (!printer) throw EPrinter(u"There is no default printer currently selected");

  // Works on a copy, so the changes below do not reach the settings the dialog chose.
  GtkPrintSettings* settings =
      FSettings ? gtk_print_settings_copy(GTK_PRINT_SETTINGS(FSettings)) : gtk_print_settings_new();
  // Copies and ranges are the caller's: each job is one copy of what it is given.
  gtk_print_settings_set_n_copies(settings, 1);
  gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
  String file;
  if (toFile) {
    // FFiles holds the jobs sent so far, so an aborted or failed job leaves its number to the next
    // one.
    file = NumberedFile(FFileName, Integer(FFiles.size()) + 1);
    gchar* uri = g_filename_to_uri(StringToUTF8(file).c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_free(uri);
  }
  // GTK answers 300 when the settings name no resolution.
  const Integer dpi = std::clamp(gtk_print_settings_get_resolution(settings), 72, 2400);

  GtkPageSetup* setup = FPageSetup ? gtk_page_setup_copy(GTK_PAGE_SETUP(FPageSetup)) : gtk_page_setup_new();
  if (FPaperW > 0 && FPaperH > 0) {
    // The shorter side becomes the width, so 297 x 210 is stored as 210 x 297; turning the page is
    // left to the orientation.
    GtkPaperSize* paper = gtk_paper_size_new_custom("custom", "custom", std::min(FPaperW, FPaperH),
                                                    std::max(FPaperW, FPaperH), GTK_UNIT_MM);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_paper_size_free(paper);
  }
  gtk_page_setup_set_orientation(
      setup, FOrientation == poLandscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  // What the printer cannot print on; a file has no such border.
  double mt = 0, mb = 0, ml = 0, mr = 0;
  if (!gtk_printer_get_hard_margins(printer, &mt, &mb, &ml, &mr)) mt = mb = ml = mr = 0;
  // The hard margins are for the portrait sheet, so they turn with the page. Top 10, bottom 20,
  // left 5, right 6 become top 5, bottom 6, left 20, right 10.
  if (FOrientation == poLandscape) {
    const double t = mt;
    mt = ml, ml = mb, mb = mr, mr = t;
  }

  GtkPrintJob* job = gtk_print_job_new(StringToUTF8(FTitle).c_str(), printer, settings, setup);
  // These already follow the orientation: A4 gives about 595 x 842 points in portrait and 842 x
  // 595 in landscape.
  const double pw = gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS),
               ph = gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS);
  // The job holds its own references to the settings, setup and printer.
  g_object_unref(settings);
  g_object_unref(setup);
  if (found) g_object_unref(found);
  GError* err = nullptr;
  cairo_surface_t* surface = gtk_print_job_get_surface(job, &err);
  if (!surface) {
    // The text is copied before the error that owns it is freed.
    const String msg = UTF8ToString(err ? err->message : "no surface");
    if (err) g_error_free(err);
    g_object_unref(job);
    throw EPrinter(u"The print job could not start: %s", {msg});
  }
  auto* j = new TPrinterJob;
  j->Job = job;
  // The job owns the surface it returns; the extra reference lets CloseJob finish it and release
  // it itself.
  j->Surface = cairo_surface_reference(surface);
  j->PageW = pw;
  j->PageH = ph;
  j->File = file;
  SizeSurface(surface, pw, ph);
  j->Cr = cairo_create(surface);
  // The margins are in points, so the move comes before the scaling. After it, one unit is one
  // device pixel: 0.24 points at 300 dpi.
  cairo_translate(j->Cr, ml, mt);
  cairo_scale(j->Cr, 72.0 / dpi, 72.0 / dpi);
  const double toPx = dpi / 72.0;
  j->Caps.LogPixelsX = j->Caps.LogPixelsY = dpi;
  j->Caps.PhysicalWidth = Integer(std::lround(pw * toPx));
  j->Caps.PhysicalHeight = Integer(std::lround(ph * toPx));
  // With a width of 595 points, margins of 18 on both sides and 300 dpi, 559 points remain: 2329
  // pixels here and 197 mm in HorzSize.
  j->Caps.HorzRes = Integer(std::lround((pw - ml - mr) * toPx));
  j->Caps.VertRes = Integer(std::lround((ph - mt - mb) * toPx));
  j->Caps.HorzSize = Integer(std::lround((pw - ml - mr) * 25.4 / 72));
  j->Caps.VertSize = Integer(std::lround((ph - mt - mb) * 25.4 / 72));
  SetDeviceCaps(DCFromCairo(j->Cr), j->Caps);
  // Set after the last step that raises EPrinter, so a job that could not start leaves the printer
  // idle.
  FJob = j;
  FCanvas = std::make_unique<TCanvas>();
  FCanvas->BeginPaint(j->Cr, TRect{0, 0, j->Caps.HorzRes, j->Caps.VertRes});
}

void TPrinter::NewPage() {
  if (!FJob) throw EPrinter(u"Printer is not currently printing");
  cairo_show_page(FJob->Cr);
  // Cairo takes a new page size only before anything is drawn on the page, so this directly
  // follows the page change.
  SizeSurface(FJob->Surface, FJob->PageW, FJob->PageH);
}

void TPrinter::CloseJob(bool Send) {
  TPrinterJob* j = FJob;
  if (!j) return;
  // Cleared first, so the printer is ready for another job even when the failure is raised at the
  // end.
  FJob = nullptr;
  // The canvas draws through Cr, so it lets go before Cr is destroyed.
  if (FCanvas) FCanvas->EndPaint();
  FCanvas.reset();
  if (Send) cairo_show_page(j->Cr);
  cairo_destroy(j->Cr);
  // Finishing writes out what Cairo still holds, so it must come before the job is sent.
  cairo_surface_finish(j->Surface);
  cairo_surface_destroy(j->Surface);
  String failure;
  if (Send) {
    // Filled by the callback from GTK's main loop. The loop below runs until Done is set, which
    // keeps this alive long enough; other handlers of the application may run meanwhile.
    struct TSent {
      bool Done = false;
      String Error;
    } sent;
    // (The file printer then adds the file to the recently used list; in a
    // process without an application name GTK warns that it cannot.)
    gtk_print_job_send(
        j->Job,
        [](GtkPrintJob*, gpointer D, const GError* E) {
          auto* s = static_cast<TSent*>(D);
          if (E) s->Error = UTF8ToString(E->message);
          s->Done = true;
        },
        &sent, nullptr);
    while (!sent.Done) g_main_context_iteration(nullptr, TRUE);
    failure = sent.Error;
    if (failure.empty() && !j->File.empty()) FFiles.push_back(j->File);
  }
  g_object_unref(j->Job);
  delete j;
  // Raised last, when the job and its surface are already released.
  if (!failure.empty()) throw EPrinter(u"The print job failed: %s", {failure});
}

void TPrinter::EndDoc() {
  if (!FJob) throw EPrinter(u"Printer is not currently printing");
  CloseJob(true);
}

// Does nothing when no job runs.
void TPrinter::Abort() { CloseJob(false); }

void TPrintDialog::Answer(Integer From, Integer To, bool Range, Integer Copies, bool Collate) {
  // With limits 1 and 10, a range of 12 to 3 is first swapped to 3 to 12 and then held to 3 to 10.
  // Limits whose larger value is 0 or less hold nothing. Without a range the earlier FromPage and
  // ToPage stay.
  const Integer lo = std::min(FMinPage, FMaxPage), hi = std::max(FMinPage, FMaxPage);
  if (Range) {
    if (From > To) std::swap(From, To);
    if (hi > 0) {
      From = std::clamp(From, lo, hi);
      To = std::clamp(To, lo, hi);
    }
    FFromPage = From;
    FToPage = To;
  }
  FPrintRange = Range ? prPageNums : prAllPages;
  SetCopies(Copies);
  FCollate = Collate;
}

bool TPrintDialog::Execute() {
  // A hook replaces the whole dialog, so this path needs no display.
  if (const TDialogHook& hook = DialogHook()) {
    TDialogRequest q;
    q.Kind = dkPrint;
    q.Title = FTitle;
    q.MinPage = FMinPage;
    q.MaxPage = FMaxPage;
    q.FromPage = FFromPage;
    q.ToPage = FToPage;
    q.Copies = FCopies;
    q.Collate = FCollate;
    q.PageNums = FPrintRange == prPageNums;
    if (hook(q) != mrOk) return false;
    Answer(q.FromPage, q.ToPage, q.PageNums, q.Copies, q.Collate);
    // An empty answer keeps the printer's file name and its job count.
    if (!q.FileName.empty()) Printer()->SetFileName(q.FileName);
    return true;
  }
  if (!EnsureDisplay()) return false;
  TCustomForm* form = Application()->MainForm();
  GtkWindow* parent = form && form->Widget() && form->Widget()->Window ? GTK_WINDOW(form->Widget()->Window) : nullptr;
  GtkWidget* d = gtk_print_unix_dialog_new(FTitle.empty() ? "Print" : StringToUTF8(FTitle).c_str(), parent);
  GtkPrintUnixDialog* pd = GTK_PRINT_UNIX_DIALOG(d);
  gtk_print_unix_dialog_set_manual_capabilities(
      pd, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                               GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_GENERATE_PDF));
  // Starts from the last answer, with this dialog's range and copies.
  auto* prior = static_cast<GtkPrintSettings*>(Printer()->ChosenSettings());
  GtkPrintSettings* s = prior ? gtk_print_settings_copy(prior) : gtk_print_settings_new();
  gtk_print_settings_set_n_copies(s, FCopies);
  gtk_print_settings_set_collate(s, FCollate);
  if (FPrintRange == prPageNums && FFromPage > 0 && FToPage >= FFromPage) {
    // GTK counts pages from 0: pages 2 to 5 are passed as 1 to 4.
    GtkPageRange r{FFromPage - 1, FToPage - 1};
    gtk_print_settings_set_page_ranges(s, &r, 1);
    gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_RANGES);
  } else {
    gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_ALL);
  }
  // Printing to a file: the file printer and that file are offered first.
  if (!Printer()->FileName().empty())
    if (GtkPrinter* fp = FilePrinter()) {
      gtk_print_settings_set_printer(s, gtk_printer_get_name(fp));
      if (gchar* uri = g_filename_to_uri(StringToUTF8(Printer()->FileName()).c_str(), nullptr, nullptr)) {
        gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
      }
    }
  gtk_print_unix_dialog_set_settings(pd, s);
  g_object_unref(s);
  const bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
  if (ok) {
    GtkPrintSettings* got = gtk_print_unix_dialog_get_settings(pd);
    bool range = gtk_print_settings_get_print_pages(got) == GTK_PRINT_PAGES_RANGES;
    Integer from = FFromPage, to = FToPage;
    if (range) {
      gint n = 0;
      GtkPageRange* r = gtk_print_settings_get_page_ranges(got, &n);
      range = n > 0;
      if (range) {
        // Several ranges become one from the first start to the last end, back to counting from 1:
        // 2-3 and 7-9 give 2 to 9.
        from = r[0].start + 1;
        to = r[n - 1].end + 1;
      }
      g_free(r);
    }
    Answer(from, to, range, gtk_print_settings_get_n_copies(got), gtk_print_settings_get_collate(got));
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(pd);
    String file;
    // Only a virtual printer yields a file name. For others file stays empty, which ends printing
    // to a file.
    if (printer && gtk_printer_is_virtual(printer))
      if (const gchar* uri = gtk_print_settings_get(got, GTK_PRINT_SETTINGS_OUTPUT_URI))
        if (gchar* name = g_filename_from_uri(uri, nullptr, nullptr)) {
          file = UTF8ToString(name);
          g_free(name);
        }
    // Must come before the dialog is destroyed: printer and page setup are borrowed from it, and
    // SetChosen takes the references that keep them.
    Printer()->SetChosen(printer, got, gtk_print_unix_dialog_get_page_setup(pd));
    Printer()->SetFileName(file);
    g_object_unref(got);
  }
  // The events still waiting are handled next, so the dialog can leave the screen before the
  // caller starts printing.
  gtk_widget_destroy(d);
  while (gtk_events_pending()) gtk_main_iteration();
  return ok;
}
