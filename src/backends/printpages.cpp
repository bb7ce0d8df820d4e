/*
 * Runs print jobs over a canvas's pages and replays recorded drawings onto the printer.
 * PrintCanvasPages owns the job: it begins, splits and ends it, and calls Play once the printer
 * stands on the sheet for that page. PlayOnPrinter fits inside such a callback, since it needs a
 * job already printing and draws on the current page with a canvas prepared by SetUpPrintCanvas.
 */
#include "backends/printpages.h"

#include "backends/canvasgdi.h"
#include "backends/metacanvasgdi.h"
#include "backends/pdfexportcairo.h"
#include "gdi/gdiclip.h"
#include "vcl/printers.h"

bool PrintCanvasPages(THtCanvas* Canvas, TObject* PrintDialog, const String& Title, const TPlayPrintedPage& Play) {
  const Integer count = Canvas->PageCount();
  Integer first = 1, last = count, copies = 1;
  if (PrintDialog) {
    auto* dialog = dynamic_cast<TPrintDialog*>(PrintDialog);
    if (!dialog) throw EInvalidCast(u"Invalid class typecast");
    dialog->SetMinPage(1);
    dialog->SetMaxPage(count);
    dialog->SetFromPage(1);
    dialog->SetToPage(count);
    if (!dialog->Execute()) return false;
    if (dialog->PrintRange() == prPageNums) {
      first = dialog->FromPage();
      last = dialog->ToPage();
    }
    copies = dialog->Copies();
  }
  TPrinter* printer = Printer();
  bool result = false;
  for (Integer copy = 0; copy < copies; ++copy) {
    // A first guess from the canvas size; the loop below switches when a page's own orientation
    // differs.
    printer->SetOrientation(Canvas->PageHeightPixels() < Canvas->PageWidthPixels() ? poLandscape : poPortrait);
    printer->SetTitle(Title.empty() ? String(u"Unnamed") : Title);
    printer->BeginDoc();
    if (!printer->Printing()) break;
    bool started = false;
    try {
      // Dialog pages count from 1 and include the last one, indices from 0: pages 2 to 4 of a
      // 3-page canvas play indices 1 and 2.
      for (Integer i = std::max(0, first - 1); i <= last - 1 && i < count; ++i) {
        THtPage* page = Canvas->GetPage(i);
        const TPrinterOrientation want = page->Orientation == coLandscape ? poLandscape : poPortrait;
        if (printer->Orientation() != want) {
          // A job with no page yet is dropped, not sent as a blank sheet.
          if (started)
            printer->EndDoc();
          else
            printer->Abort();
          printer->SetOrientation(want);
          printer->BeginDoc();
          started = false;
        }
        // BeginDoc already opens the job's first page, so a NewPage before it would print a blank
        // sheet.
        if (started) printer->NewPage();
        started = true;
        Play(page, printer);
      }
    } catch (...) {
      // The job in progress is sent as far as it got; the first error is reported.
      try {
        if (printer->Printing()) printer->EndDoc();
      } catch (...) {
      }
      throw;
    }
    result = true;
    // A range that selects no page leaves the job empty, so it is aborted, yet the result stays
    // true.
    if (started)
      printer->EndDoc();
    else
      printer->Abort();
  }
  return result;
}

void SetUpPrintCanvas(THtCanvasGDI& Canvas) {
  Canvas.AllowGDIP = false;
  Canvas.PrintMode = true;
  Canvas.SetFontCollection(Canvas.CanvasClass()->SharedFontCollection());
}

void PlayOnPrinter(THtMetaList* AMeta, TPrinter* APrinter, bool FitPrintableWidth) {
  if (!AMeta || !APrinter->Printing()) return;
  TCanvas* target = APrinter->Canvas();
  const HDC dc = APrinter->Handle();
  THtCanvasGDI canvas;
  SetUpPrintCanvas(canvas);
  const Integer dpi = GetDeviceCaps(dc, LOGPIXELSX);
  PlayOnCanvas(AMeta, canvas, target, target->ClipRect(),
               FitPrintableWidth ? PrinterPageScale(dpi, GetDeviceCaps(dc, HORZSIZE), GetDeviceCaps(dc, PHYSICALWIDTH))
                                 : PrinterPageScale(dpi, 0, 0));
}
