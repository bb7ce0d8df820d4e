/*
 * Records each page into a metafile of its own and later replays it as an image, a PDF page or a
 * printer page. NewPage aims the canvas at the newest page's recording canvas, which takes the
 * drawing until EndPaging closes the recordings. Only then is the number of pages known, so
 * EndPaging also writes it over the placeholder text in the recorded bytes. The graphics object
 * records into the current page, so it has to be released before that page is closed or left.
 */
#include "backends/canvasgpmeta.h"

#include <cmath>

#include "backends/imagegp.h"
#include "backends/metacanvasgdi.h"
#include "backends/printpages.h"
#include "backends/pathgp.h"
#include "draw/metacanvas.h"
#include "gdi/gdiclip.h"
#include "gdiplus/gpmetafile.h"
#include "rtl/streams.h"
#include "vcl/printers.h"
#include "vclimages/graphicimages.h"

VM_IMPLEMENT_CLASS(THtPageGP)
VM_IMPLEMENT_CLASS_WITH(THtCanvasGPMeta, THtCanvasGPMetaMetaclass)

THtCanvas* THtCanvasGPMetaMetaclass::Create() const { return new THtCanvasGPMeta(); }
TObject* THtCanvasGPMetaMetaclass::CreateObject() const { return new THtCanvasGPMeta(); }

THtPageClass THtCanvasGPMetaclass::PageClass() const { return &THtPageGP::ClassInfo(); }
const THtCanvasMeta* THtCanvasGPMetaclass::PrintCanvasClass() const { return &THtCanvasGPMeta::ClassInfo(); }

// ---- Pages --------------------------------------------------------------------------------

THtPageGP::THtPageGP(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI)
    : THtPage(AWidthMM, AHeightMM, ANumber, ADPI), Meta(std::make_unique<TMetafile>()) {
  Meta->SetSize(WidthPx, HeightPx, DPI);
  // The recording canvas works on *Meta, so the metafile gets its size first and has to outlive
  // the canvas.
  MetaCanvas = std::make_unique<TMetafileCanvas>(*Meta);
}

THtPageGP::~THtPageGP() {
  MetaCanvas.reset();
  Meta.reset();
}

// Destroying the canvas ends the recording. The null pointer left behind marks the page as closed,
// which EndPaging tests, and makes a second call do nothing.
void THtPageGP::CloseRecording() { MetaCanvas.reset(); }

THtImage* THtPageGP::AsImage(Integer, Integer) {
  // Widened before multiplying, as the product can exceed 32 bits: 65536 x 65536 raises the error,
  // 65535 x 65536 passes.
  if (Int64(WidthPx) * HeightPx >= (Int64(1) << 32)) throw ERangeError(u"Range check error");
  auto* img = new THtImageGP();
  try {
    img->LoadFromMetafile(Meta.get());
  } catch (...) {
    // Nothing else holds the new image until it is returned, so a failed load frees it before the
    // exception goes on.
    delete img;
    throw;
  }
  return img;
}

TBytes THtPageGP::AsMetaFileBytes() {
  TBytesStream st;
  Meta->SaveToStream(st);
  return st.Bytes();
}

TObject* THtPageGP::AsMetaFile() { return Meta.get(); }

String PageCountText(Integer Count) {
  String s = IntToStr(Count);
  while (s.size() < HtPageCountPlaceholder.size()) s.push_back(u' ');
  return s;
}

void THtCanvasGP::EndPaging() {
  THtCanvas::EndPaging();
  // The graphics object records into the last page: let it go before the pages close.
  FOwnG.reset();
  // An external graphics object is not owned here and stays set; otherwise G would point at the
  // object just destroyed.
  if (!FExternalG) G = nullptr;
  // On the print canvas this points at the last page's recording canvas, which CloseRecording
  // destroys below.
  Canvas = nullptr;
  const String count = PageCountText(PageCount());
  const String find(HtPageCountPlaceholder);
  for (Integer i = 0; i < PageCount(); ++i) {
    auto* page = dynamic_cast<THtPageGP*>(GetPage(i));
    // A page closed earlier has no recording canvas and is passed over, so its text is not patched
    // twice.
    if (!page || !page->MetaCanvas) continue;
    page->CloseRecording();
    // The bytes are taken after the recording has ended, patched outside the metafile and then
    // handed back.
    TBytes b = page->Meta->TakeBytes();
    GpPatchMetafileText(b, find, count);
    page->Meta->SetBytes(std::move(b));
  }
}

// ---- The print canvas ---------------------------------------------------------------------

void THtCanvasGPMeta::NewPage(TCSSOrientation Orientation) {
  // The base class appends the page first, so the last index below is the new page.
  THtCanvasGP::NewPage(Orientation);
  FOwnG.reset();
  if (!FExternalG) G = nullptr;
  auto* page = dynamic_cast<THtPageGP*>(GetPage(PageCount() - 1));
  Canvas = page ? page->MetaCanvas.get() : nullptr;
}

void THtCanvasGPMeta::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!G || !Pen) return;
  std::unique_ptr<THtPenGP> tmp;
  THtPenGP* p = PenGP(Pen, tmp);
  const Single width = p->Width(), c = width / 2;
  p->SetAlignInset(false);
  p->Pen.SetStartCap(LineCapSquare);
  p->Pen.SetWidth(SnapWidth(width));
  G->SetSmoothingMode(SmoothingModeNone);
  // Both edges are snapped separately and the size is their difference, so the far side lands on
  // the pixel grid as well as the near one.
  const Single x1 = SnapHalf(X + c, true), y1 = SnapHalf(Y + c, true);
  const Single x2 = SnapHalf(X + w - c, true), y2 = SnapHalf(Y + h - c, true);
  G->DrawRectangle(p->Pen, x1, y1, x2 - x1, y2 - y1);
  p->Pen.SetStartCap(LineCapFlat);
  G->SetSmoothingMode(SmoothingModeAntiAlias);
  // The cap and width were changed on the pen object itself; they are put back so that its next
  // use starts from the unsnapped width.
  p->Pen.SetWidth(width);
}

void THtCanvasGPMeta::DrawCheck(const TRectF& R, Integer, bool Checked, bool, bool HOver, bool Disabled) {
  std::unique_ptr<THtPen> pen(CanvasClass()->PenClass()->Create(0xFF000000, 1));
  if (Disabled)
    pen->SetColor(0xFFAAAAAA);
  else if (HOver)
    pen->SetColor(0xFF000050);
  DrawRectangle(pen.get(), R.Left + 1, R.Top, R.Right - R.Left - 2, R.Bottom - R.Top - 2);
  if (!Checked) return;
  pen->SetWidth(2);
  // The tick has fixed offsets and does not grow with the box. For R from (0, 0) to (13, 13) it
  // runs (3, 5), (5, 8), (10, 2).
  DrawLine(pen.get(), R.Left + 3, R.Bottom - 8, R.Left + 5, R.Bottom - 5);
  DrawLine(pen.get(), R.Left + 5, R.Bottom - 5, R.Left + 10, R.Top + 2);
}

void THtCanvasGPMeta::SavetoPDFStream(TStream* Stream) {
  // The document is collected here and written in one piece after the surface has finished, so an
  // exception on the way leaves Stream without a partial document.
  TBytes out;
  {
    const Integer dpi = DPI() > 0 ? DPI() : 96;
    // Pixels to points: 816 pixels at 96 DPI give 612. This is only the starting size, as each
    // page sets its own below.
    const double w0 = std::clamp(std::round(PageWidthPixels() * 72.0 / dpi), 1.0, 14400.0);
    const double h0 = std::clamp(std::round(PageHeightPixels() * 72.0 / dpi), 1.0, 14400.0);
    IPtr<TRasterSurface> pdf =
        TRasterSurface::CreatePdf([&out](const Byte* D, size_t N) { out.insert(out.end(), D, D + N); }, w0, h0);
    for (Integer i = 0; i < PageCount(); ++i) {
      auto* page = dynamic_cast<THtPageGP*>(GetPage(i));
      if (!page) continue;
      const double w = std::round(page->WidthMM * 72.0 / 25.4), h = std::round(page->HeightMM * 72.0 / 25.4);
      // A page whose size is not finite still goes out, as an empty page of at least one point
      // each way, so the pages after it keep their places.
      pdf->SetPageSize(std::isfinite(w) ? w : 1, std::isfinite(h) ? h : 1);
      if (page->Meta && page->WidthPx > 0 && page->HeightPx > 0 && std::isfinite(w) && std::isfinite(h)) {
        TRasterContext c(pdf.get());
        // Page pixels at the page's DPI: the points' rounding cuts the page, not the drawing.
        const double k = 72.0 / (page->DPI > 0 ? page->DPI : 96);
        // At 96 DPI k is 0.75, so a page 816 pixels wide covers 612 points.
        page->Meta->Play(c, TRasterMatrix::Scaling(k, k));
      }
      // Runs before NextPage, while page i is still the current one and can take additions.
      if (OnRenderPDFPage) OnRenderPDFPage(pdf.get(), i);
      pdf->NextPage();
    }
    pdf->Finish();
  }
  if (!out.empty()) Stream->WriteBuffer(out.data(), Int64(out.size()));
}

bool THtCanvasGPMeta::Print(TObject* PrintDialog, const String& Title) {
  const double dx = FCurrentMatrix.dx, dy = FCurrentMatrix.dy;
  return PrintCanvasPages(this, PrintDialog, Title, [dx, dy](THtPage* Page, TPrinter* APrinter) {
    auto* page = dynamic_cast<THtPageGP*>(Page);
    if (!page || !page->Meta || !APrinter->Printing()) return;
    const HDC dc = APrinter->Handle();
    const Integer lx = GetDeviceCaps(dc, LOGPIXELSX), ly = GetDeviceCaps(dc, LOGPIXELSY);
    // The printable width over the paper width.
    const double f = PrinterPageScale(lx, GetDeviceCaps(dc, HORZSIZE), GetDeviceCaps(dc, PHYSICALWIDTH)) * 96.0 /
                     (lx > 0 ? lx : 96);
    const double dpi = page->DPI > 0 ? page->DPI : 96;
    std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(dc)));
    // The scale is printer dots per page pixel: with f = 1, a 600 DPI printer and a 96 DPI page it
    // is 6.25. Each axis uses its own printer resolution.
    page->Meta->Play(*c, TRasterMatrix{f * (lx > 0 ? lx : 96) / dpi, 0, 0, f * (ly > 0 ? ly : 96) / dpi,
                                       dx * dpi / 96, dy * dpi / 96});
  });
}
