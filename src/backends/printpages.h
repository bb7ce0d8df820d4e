// Sending a paged canvas's pages to the printer, shared by the canvases' Print:
// the print dialog's range and copies, one print job per copy, a new job where
// the page orientation changes, each page played by the caller.
#pragma once

#include <functional>

#include "draw/canvas.h"

class TPrinter;
class THtMetaList;

// Plays one page onto the printer's current page (Printer()->Canvas(), Handle()).
using TPlayPrintedPage = std::function<void(THtPage* Page, TPrinter* APrinter)>;

// PrintDialog is nil or a TPrintDialog (another object raises EInvalidCast); an
// empty Title prints as "Unnamed". False when the dialog was cancelled or no job
// began; an exception while printing ends the job and passes on.
bool PrintCanvasPages(THtCanvas* Canvas, TObject* PrintDialog, const String& Title, const TPlayPrintedPage& Play);

class THtCanvasGDI;

// A GDI canvas as printing plays pages with: print mode (glyphs placed with the
// screen fonts' advances, as the layout measured them), no GDI+, the shared GDI
// fonts.
void SetUpPrintCanvas(THtCanvasGDI& Canvas);

// Plays a recorded drawing with a print-mode GDI canvas (no GDI+, the shared GDI
// fonts) onto the printer's current page: CSS pixels at 96 per inch scaled to
// the printer's pixels, and with FitPrintableWidth shrunk by the ratio of the
// printable width to the paper width.
void PlayOnPrinter(THtMetaList* AMeta, TPrinter* APrinter, bool FitPrintableWidth);
