// The process's printer and the print dialog, over GTK 3's print API.
//
// A print job is a GtkPrintJob on the printer chosen in the print dialog (else
// the default printer); its Cairo context, scaled to device pixels at the job's
// resolution with the origin at the printable area's corner, is the printer
// canvas's device context. A file name sends every job to GTK's print-to-file
// printer as a PDF file instead, so printing can be checked without a printer.
#pragma once

#include <memory>

#include "vcl/dialogs.h"
#include "vcl/graphics.h"

VM_EXCEPTION(EPrinter, Exception)

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };
enum TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };

struct TPrinterJob;

class TPrinter : public TObject {
  VM_CLASS(TPrinter, TObject)
 public:
  TPrinter();
  ~TPrinter() override;

  // Fixed while a job runs (raises EPrinter "Printing in progress").
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation V);
  const String& Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }

  // Starts a job with one empty page; raises EPrinter when a job runs, when there
  // is no printer to print on, or when GTK cannot start the job.
  void BeginDoc();
  // Ends the page and starts the next one (raises when not printing).
  void NewPage();
  // Ends the last page and sends the job; waits until it is sent. A job that GTK
  // fails to send raises after the printer is ready again.
  void EndDoc();
  // Drops the running job unsent.
  void Abort();
  bool Printing() const { return FJob != nullptr; }

  // The canvas of the current page (bound only while printing) and its device
  // context, which answers GetDeviceCaps with the job's resolution and sizes.
  TCanvas* Canvas() { return FCanvas.get(); }
  HDC Handle() const;
  // The printable area in device pixels.
  Integer PageWidth() const;
  Integer PageHeight() const;

  // The paper in millimetres, portrait; 0 takes the paper of the chosen printer's
  // page setup (GTK's default paper when none).
  void SetPaperSize(Single WidthMM, Single HeightMM);
  // A file name sends the jobs to the print-to-file printer: job n goes to the
  // name with "%d" replaced by n, or, without "%d", job 1 to the name itself and
  // job n to the name with "-n" before its extension. Setting it restarts the
  // count; empty goes back to the chosen printer.
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& V);
  // The files written since the file name was set, in order.
  const std::vector<String>& Files() const { return FFiles; }

  // The printer, settings and page setup the print dialog chose (GTK objects,
  // referenced here; nil forgets them).
  void SetChosen(Pointer GtkPrinter, Pointer GtkSettings, Pointer GtkPageSetup);
  Pointer ChosenSettings() const { return FSettings; }

 private:
  void CloseJob(bool Send);
  TPrinterOrientation FOrientation = poPortrait;
  String FTitle, FFileName;
  std::vector<String> FFiles;
  Single FPaperW = 0, FPaperH = 0;
  Pointer FPrinter = nullptr, FSettings = nullptr, FPageSetup = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  TPrinterJob* FJob = nullptr;
};

// The process's single printer.
TPrinter* Printer();

// The print dialog: pages MinPage .. MaxPage may be chosen; the answer is the
// range (PrintRange prPageNums with FromPage .. ToPage, else all pages), the
// number of copies and collation. The printer chosen becomes Printer()'s, one
// copy per job: callers repeat the jobs for copies. Tests answer it through the
// dialog hook (a dkPrint request; a FileName answered prints to that file).
class TPrintDialog : public TComponent {
  VM_CLASS(TPrintDialog, TComponent)
 public:
  using TComponent::TComponent;
  Integer MinPage() const { return FMinPage; }
  void SetMinPage(Integer V) { FMinPage = V; }
  Integer MaxPage() const { return FMaxPage; }
  void SetMaxPage(Integer V) { FMaxPage = V; }
  Integer FromPage() const { return FFromPage; }
  void SetFromPage(Integer V) { FFromPage = V; }
  Integer ToPage() const { return FToPage; }
  void SetToPage(Integer V) { FToPage = V; }
  Integer Copies() const { return FCopies; }
  void SetCopies(Integer V) { FCopies = V > 0 ? V : 1; }
  bool Collate() const { return FCollate; }
  void SetCollate(bool V) { FCollate = V; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange V) { FPrintRange = V; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  // True when the user chose to print. Without a hook and without a display
  // nothing can be chosen: false. A range is held to MinPage .. MaxPage.
  virtual bool Execute();

 private:
  void Answer(Integer From, Integer To, bool Range, Integer Copies, bool Collate);
  Integer FMinPage = 0, FMaxPage = 0, FFromPage = 0, FToPage = 0, FCopies = 1;
  bool FCollate = false;
  TPrintRange FPrintRange = prAllPages;
  String FTitle;
};
