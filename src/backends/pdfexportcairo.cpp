#include "backends/pdfexportcairo.h"

#include <algorithm>
#include <cmath>

#include "backends/canvasdx.h"
#include "backends/canvasgdi.h"
#include "backends/printpages.h"
#include "gdi/devicecontext.h"
#include "rtl/streams.h"
#include "vcl/graphics.h"

namespace {

struct TCairoPDFExporterMeta : THtPagedExporterMeta::Impl<THtCairoPDFExporter> {
  using Impl::Impl;
  String FileFormat() const override { return u"PDF"; }
};

}  // namespace

VM_IMPLEMENT_CLASS_WITH(THtCairoPDFExporter, TCairoPDFExporterMeta)

void PlayOnCanvas(THtMetaList* AMeta, TCanvas* Target, const TRect& R, Single AScale) {
  THtCanvasDX canvas;
  PlayOnCanvas(AMeta, canvas, Target, R, AScale);
}

void PlayOnCanvas(THtMetaList* AMeta, THtCanvas& canvas, TCanvas* Target, const TRect& R, Single AScale) {
  THtCanvasScene scene;
  scene.Init(Target, R);
  scene.Scale = AScale;
  canvas.BeginScene(scene);
  try {
    AMeta->Play(&canvas, 1);
  } catch (...) {
    try {
      canvas.EndScene();
    } catch (...) {
      // The replay's error is the one reported.
    }
    throw;
  }
  canvas.EndScene();
}

void PlayOnSurface(THtMetaList* AMeta, TRasterSurface* ASurface, Single AScale, THtCanvas* ACanvas) {
  HDC dc = CreateSurfaceDC(ASurface);
  struct TFree {
    HDC DC;
    TCanvas Target;
    ~TFree() {
      Target.EndPaint();
      DeleteDC(DC);
    }
  } free{dc, {}};
  const TRect r{0, 0, ASurface->Width(), ASurface->Height()};
  free.Target.BeginPaint(CairoFromDC(dc), r);
  if (ACanvas)
    PlayOnCanvas(AMeta, *ACanvas, &free.Target, r, AScale);
  else
    PlayOnCanvas(AMeta, &free.Target, r, AScale);
}

THtCairoPDFExporter::~THtCairoPDFExporter() = default;

void THtCairoPDFExporter::BeginDocument() {
  FBytes.clear();
  fPage = -1;
  // The first page sets its own size before anything is drawn on it.
  FSurface = TRasterSurface::CreatePdf(
      [this](const Byte* D, size_t N) { FBytes.insert(FBytes.end(), D, D + N); }, 595.0, 842.0);
}

void THtCairoPDFExporter::EndDocument() {
  if (!FSurface) return;
  IPtr<TRasterSurface> s = FSurface;
  FSurface = nullptr;
  s->Finish();
}

bool THtCairoPDFExporter::RenderPage(THtMetaList* AMeta, Integer APageWidthPixels, Integer APageHeightPixels) {
  THtPagedExporter::RenderPage(AMeta, APageWidthPixels, APageHeightPixels);
  if (!FSurface) return false;
  // The physical size when the page has one, so that an A4 page is exactly A4.
  double k = 72.0 / PageDPI(), w = APageWidthPixels * k, h = APageHeightPixels * k;
  if (PageWidthMM() > 0 && PageHeightMM() > 0 && APageWidthPixels > 0) {
    w = PageWidthMM() * 72.0 / 25.4;
    h = PageHeightMM() * 72.0 / 25.4;
    k = w / APageWidthPixels;
  }
  FSurface->SetPageSize(w, h);
  if (AMeta && MeasuringCanvas() && MeasuringCanvas()->InheritsFrom(&THtCanvasGDI::ClassInfo())) {
    // The default canvas would place the glyphs by its own advances, and words
    // laid out with the GDI fonts' whole-pixel ones would run together or split.
    THtCanvasGDI canvas;
    SetUpPrintCanvas(canvas);
    PlayOnSurface(AMeta, FSurface.get(), Single(k), &canvas);
  } else if (AMeta) {
    PlayOnSurface(AMeta, FSurface.get(), Single(k));
  }
  FSurface->NextPage();
  return true;
}

void THtCairoPDFExporter::SavetoStream(TStream* AStream) {
  EndDocument();
  if (!FBytes.empty()) AStream->WriteBuffer(FBytes.data(), Int64(FBytes.size()));
}

void RegisterCairoPDFExporter() {
  if (!THtPagedExporter::FindExporter(u"PDF"))
    THtPagedExporter::RegisterExporter(u"PDF", &THtCairoPDFExporter::ClassInfo());
}
