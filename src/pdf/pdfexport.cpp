#include "pdf/pdfexport.h"

#include "backends/canvasgdi.h"
#include "pdf/pdfcanvas.h"
#include "pdf/pdfdocument.h"

namespace {

struct TPDFExportMeta : THtPagedExporterMeta::Impl<THtPDFExport> {
  using Impl::Impl;
  String FileFormat() const override { return u"PDF"; }
};

}  // namespace

VM_IMPLEMENT_CLASS_WITH(THtPDFExport, TPDFExportMeta)

const char16_t* const PDFStandardFontFamilies =
    u"Arial\r\nCourier New\r\nGeorgia\r\nImpact\r\nLucida Console\r\nRoman\r\nSymbol\r\nSegoe UI\r\nTahoma\r\n"
    u"Times New Roman\r\nTrebuchet\r\nVerdana\r\nWingDings";

THtPDFExport::THtPDFExport() : FDocument(TPDFDocument::CreateNew()) {
  FDocument->StandardFonts = PDFStandardFontFamilies;
}

THtPDFExport::~THtPDFExport() = default;

bool THtPDFExport::RenderPage(THtMetaList* AMeta, Integer APageWidthPixels, Integer APageHeightPixels) {
  const bool result = THtPagedExporter::RenderPage(AMeta, APageWidthPixels, APageHeightPixels);
  FPage = FDocument->AddPage(Single(APageWidthPixels * 25.4 / 96), Single(APageHeightPixels * 25.4 / 96));
  THtPDFCanvas* canvas = FPage->Canvas.get();
  // Pages another canvas measured: text keeps the widths that layout gave it.
  // Only the GDI role lays text out at whole pixels, so that its boxes end
  // where its text does; the others' end on the next whole pixel.
  canvas->FitRunsToBoxes = MeasuringCanvas() != nullptr;
  canvas->BoxRounding = MeasuringCanvas() && MeasuringCanvas()->InheritsFrom(&THtCanvasGDI::ClassInfo()) ? 0 : 1;
  THtCanvasScene scene;
  scene.Init(nullptr, TRect{0, 0, APageWidthPixels, APageHeightPixels});
  canvas->BeginScene(scene);
  if (AMeta) AMeta->Play(canvas, 1);
  canvas->EndScene();
  return result;
}

void THtPDFExport::SavetoStream(TStream* AStream) { FDocument->WritePDF(AStream); }
