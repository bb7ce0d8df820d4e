// Paged output of the GDI+-role canvas: every page is recorded into a metafile
// through a metafile canvas; the print canvas class turns the pages into a PDF
// document and draws check boxes and rectangles in a form fit for paper.
#pragma once

#include <memory>

#include "backends/canvasgp.h"
#include "draw/page.h"

class TMetafile;
class TMetafileCanvas;

class THtPageGP : public THtPage {
  VM_CLASS(THtPageGP, THtPage)
 public:
  // A metafile of the page's pixel size, recording from the start.
  THtPageGP(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI);
  ~THtPageGP() override;
  // The page drawn into a new image of its pixel size (the arguments are not
  // used). Raises ERangeError for 2^32 pixels or more.
  THtImage* AsImage(Integer AWidth, Integer DPI) override;
  TBytes AsMetaFileBytes() override;
  // The page's metafile (a TMetafile), still owned by the page.
  TObject* AsMetaFile() override;
  // Completes the metafile; the page records nothing afterwards.
  void CloseRecording();

  std::unique_ptr<TMetafile> Meta;
  std::unique_ptr<TMetafileCanvas> MetaCanvas;
};

// The print canvas class of the GDI+-role canvas.
class THtCanvasGPMeta : public THtCanvasGP {
  VM_CLASS(THtCanvasGPMeta, THtCanvasGP)
 public:
  THtCanvasGPMeta() = default;
  // Appends a page and draws on its metafile canvas from the next scene on.
  void NewPage(TCSSOrientation Orientation) override;
  // The outline on whole pixels, square start cap, no smoothing.
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  using THtCanvasGP::DrawRectangle;
  // A plain outlined box (grey when disabled, dark blue when hovered) and a tick.
  void DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
  // Each page's metafile drawn onto the printer's page (PrintCanvasPages: dialog
  // range, copies, a job per orientation), scaled from the page's pixels to the
  // printer's and shrunk to its printable width.
  bool Print(TObject* PrintDialog, const String& Title) override;
  // All pages as one PDF document, each page of its own size in points; fonts
  // are embedded. Raises ERasterError when the document cannot be made.
  void SavetoPDFStream(TStream* Stream) override;

  // Called after each page is put into the PDF document, with the document
  // (the raster core's PDF surface) and the 0-based page.
  TRenderPDFPageEvent OnRenderPDFPage;
};

struct THtCanvasGPMetaMetaclass : THtCanvasGPMetaclass {
  using THtCanvasGPMetaclass::THtCanvasGPMetaclass;
  THtCanvas* Create() const override;
  TObject* CreateObject() const override;
};

// The text a page count takes the placeholder's place with: the number padded
// with spaces to the placeholder's five characters, or whole when longer.
String PageCountText(Integer Count);
