// The PDF exporter the program starts with: each recorded page replayed by the
// default canvas (pages measured by the GDI-role fonts: a GDI canvas as printing
// uses it, which keeps those advances) onto a page of the raster core's PDF
// surface, of the page's own size. Text stays text; Cairo embeds the fonts. A PDF writer registered later
// under "PDF" replaces it.
#pragma once

#include "draw/metacanvas.h"
#include "gdi/raster.h"

class THtCairoPDFExporter : public THtPagedExporter {
  VM_CLASS(THtCairoPDFExporter, THtPagedExporter, THtPagedExporterMeta)
 public:
  THtCairoPDFExporter() = default;
  ~THtCairoPDFExporter() override;

  void BeginDocument() override;
  // Writes out the pages; raises ERasterError when Cairo failed.
  void EndDocument() override;
  // A page of its size in millimetres, else of W x 72 / PageDPI points (a side
  // outside 1 .. 14400 points is held to that range).
  bool RenderPage(THtMetaList* AMeta, Integer APageWidthPixels, Integer APageHeightPixels) override;
  // The bytes of the finished document (ends it first when still open).
  void SavetoStream(TStream* AStream) override;

  const TBytes& Bytes() const { return FBytes; }

 private:
  TBytes FBytes;
  IPtr<TRasterSurface> FSurface;
};

class TCanvas;

// Replays a recorded drawing with the default canvas onto the clip rectangle R
// of a bound VCL canvas (a printer's page), its units scaled by AScale.
void PlayOnCanvas(THtMetaList* AMeta, TCanvas* Target, const TRect& R, Single AScale);
// The same with the given canvas; its scene is ended also on failure.
void PlayOnCanvas(THtMetaList* AMeta, THtCanvas& Canvas, TCanvas* Target, const TRect& R, Single AScale);
// The same onto a surface (a PDF page, a recording), with ACanvas when given.
void PlayOnSurface(THtMetaList* AMeta, TRasterSurface* ASurface, Single AScale, THtCanvas* ACanvas = nullptr);

// Registers THtCairoPDFExporter under "PDF" unless an exporter is registered there.
void RegisterCairoPDFExporter();
