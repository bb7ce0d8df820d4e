/*
 * Renders recorded pages into metafiles, prints them, and registers fonts with GDI. A page is
 * first drawn by a GDI canvas on a 32-bit bitmap, which is then recorded as one picture in the
 * metafile; the two metafile getters share that result. Printing goes from the recording straight
 * to the printer and does not touch the metafile.
 */
#include "backends/metacanvasgdi.h"

#include <cmath>

#include "backends/canvasgdi.h"
#include "backends/pdfexportcairo.h"
#include "backends/printpages.h"
#include "draw/bitmaphelpers.h"
#include "gdi/gdifonts.h"
#include "gdiplus/gdiplus.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"
#include "vclimages/graphicimages.h"

VM_IMPLEMENT_CLASS(THtPageGDI)
VM_IMPLEMENT_CLASS_WITH(THtMetaCanvasGDI, THtMetaCanvasGDIMeta)
VM_IMPLEMENT_CLASS(THtGDIFontCollection)

THtCanvas* THtMetaCanvasGDIMeta::Create() const { return new THtMetaCanvasGDI(); }
THtCanvasClass THtMetaCanvasGDIMeta::RefCanvas() const { return &THtCanvasGDI::ClassInfo(); }

// ---- Pages --------------------------------------------------------------------------------

THtPageGDI::~THtPageGDI() = default;

void THtPageGDI::RenderMetaFile() {
  if (MetaFile) return;
  // A width of 210 mm at 96 DPI is 793.7, so 794 pixels.
  const double w = std::round(double(WidthMM) * DPI / 25.4), h = std::round(double(HeightMM) * DPI / 25.4);
  // The negated test also refuses NaN, and it runs before the casts to Integer below.
  if (!(w >= -2147483648.0 && w <= 2147483647.0 && h >= -2147483648.0 && h <= 2147483647.0))
    throw ERangeError(u"Range check error");
  auto mf = std::make_unique<TMetafile>();
  mf->SetSize(Integer(std::max(0.0, w)), Integer(std::max(0.0, h)), DPI > 0 ? DPI : 96);
  {
    TMetafileCanvas mc(*mf);
    if (Meta && WidthPx > 0 && HeightPx > 0) {
      if (double(WidthPx) * HeightPx >= 4294967296.0 || !TRasterSurface::SizeFits(WidthPx, HeightPx))
        throw ERangeError(u"Page of %d x %d pixels is out of range", {WidthPx, HeightPx});
      // GDI draws on pixels, which a metafile canvas of the raster core does not
      // record: the page is drawn at its pixel size and recorded as one picture.
      std::unique_ptr<TBitmap> b(CreateBitmap32(WidthPx, HeightPx, 0));
      THtCanvasGDI canvas;
      PlayOnCanvas(Meta, canvas, &b->Canvas(), TRect{0, 0, WidthPx, HeightPx}, 1);
      // The stride is the distance between the first two rows in memory, so it is negative when
      // rows are stored bottom-up. A page one pixel high has no second row to measure, hence 4
      // bytes per pixel.
      const Integer stride = HeightPx > 1 ? Integer(b->ScanLine(1) - b->ScanLine(0)) : 4 * WidthPx;
      const std::unique_ptr<GpImage> img =
          GpImage::FromMemory(WidthPx, HeightPx, stride, PixelFormat32bppPARGB, b->ScanLine(0));
      const std::unique_ptr<GpGraphics> g = GpGraphics::FromHDC(mc.Handle());
      // The page's pixels are stretched to the metafile's size, which comes from millimetres and
      // DPI and can differ from WidthPx x HeightPx.
      if (img && g) g->DrawImage(*img, 0, 0, Single(mf->Width()), Single(mf->Height()));
    }
  }
  // The recording canvas's scope has ended by now. A throw earlier leaves MetaFile null, so the
  // next request renders again.
  MetaFile = std::move(mf);
}

TObject* THtPageGDI::AsMetaFile() {
  RenderMetaFile();
  return MetaFile.get();
}

TBytes THtPageGDI::AsMetaFileBytes() {
  RenderMetaFile();
  TBytesStream st;
  MetaFile->SaveToStream(st);
  TBytes b = st.Bytes();
  // The stream's buffer can be longer than what was written; Size is the true length.
  b.resize(size_t(st.Size()));
  return b;
}

// ---- Printing -------------------------------------------------------------------------------

Single PrinterPageScale(Integer LogPixelsX, Integer HorzSizeMM, Integer PhysicalWidth) {
  const double dpi = LogPixelsX > 0 ? LogPixelsX : 96;
  double s = dpi / 96;
  // At 600 dpi the base scale is 6.25. Paper 4960 pixels wide is about 210 mm, so a printable
  // width of 200 mm brings it down to about 5.95.
  if (HorzSizeMM > 0 && PhysicalWidth > 0) s *= HorzSizeMM / (PhysicalWidth / dpi * 25.4);
  return Single(s);
}

bool THtMetaCanvasGDI::Print(TObject* PrintDialog, const String& Title) {
  return PrintCanvasPages(this, PrintDialog, Title, [](THtPage* Page, TPrinter* APrinter) {
    if (auto* meta = dynamic_cast<THtPageMeta*>(Page)) PlayOnPrinter(meta->Meta, APrinter, true);
  });
}

// ---- Fonts ----------------------------------------------------------------------------------

void THtGDIFontCollection::AddFontFile(const String&, const String& AFileName) {
  if (!FileExists(AFileName)) return;
  // FR_PRIVATE keeps the font to this process, and it goes when the process ends.
  AddFontResourceExW(AFileName.c_str(), FR_PRIVATE, nullptr);
}

void THtGDIFontCollection::AddFontStream(const String&, TStream* AStream) {
  if (!AStream) return;
  const Int64 size = AStream->Size();
  // The size is checked before it is narrowed to Cardinal for the GDI call.
  if (size < 0 || size > 2147483647) throw ERangeError(u"Range check error");
  TBytes buf(static_cast<size_t>(size));
  AStream->SetPosition(0);
  if (size) AStream->ReadBuffer(buf.data(), size);
  Cardinal count = 0;
  if (!AddFontMemResourceEx(buf.data(), Cardinal(size), nullptr, &count)) RaiseLastGdiError();
}
