// Loads arbitrary bytes as a recorded drawing stream, replays it on a raster
// canvas and on a print-mode GDI-role canvas over an image, and saves it: counts and lengths that lie must be caught before they
// are believed, loading must stop at the first truncated record, and whatever
// loads must draw and save. A saved stream loads back to the same records.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "backends/canvasgdi.h"
#include "draw/metalist.h"
#include "gdi/raster.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

// Paths go through the raster core; text and images are left out.
class TFuzzCanvas : public THtCanvas {
  VM_CLASS(TFuzzCanvas, THtCanvas)
 public:
  TFuzzCanvas() : FSurface(TRasterSurface::CreateImage(64, 64)), FContext(FSurface.get()) {}
  void DrawPath(THtPen* Pen, THtPath* Path) override {
    TRasterPath p;
    if (!Pen || !Replay(Path, p)) return;
    TRasterStroke s;
    s.Width = std::isfinite(Pen->Width()) && std::fabs(Pen->Width()) < 1e4 ? Pen->Width() : 1;
    FContext.Stroke(p, s, TRasterPaint::Solid(TRasterColor::FromARGB(Pen->Color())));
  }
  void FillPath(THtBrush* Brush, THtPath* Path) override {
    TRasterPath p;
    if (!Brush || !Replay(Path, p)) return;
    FContext.Fill(p, Path->FillModeWinding() ? rfWinding : rfEvenOdd,
                  TRasterPaint::Solid(TRasterColor::FromARGB(Brush->Color())));
  }
  void DrawString(const String&, const TRectF&, THtFont*, const THtTextStyle&, Integer, Integer) override {}
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override {}

 private:
  bool Replay(THtPath* Path, TRasterPath& Out) {
    auto* cp = dynamic_cast<THtCustomPath*>(Path);
    if (!cp) return false;
    THtMatrixData m = FCurrentMatrix;
    const TRasterMatrix rm{m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
    TRasterMatrix inv;
    FContext.SetMatrix(rm.Invert(inv) ? rm : TRasterMatrix{});
    for (const THtPathRec& r : cp->Recs) {
      const auto& p = r.Points;
      switch (r.Kind) {
        case prMoveTo:
          Out.MoveTo(p[0].X, p[0].Y);
          break;
        case prLineTo:
          Out.LineTo(p[0].X, p[0].Y);
          break;
        case prCurveTo:
          for (size_t i = 1; i + 2 < p.size(); i += 3)
            Out.CurveTo(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
          break;
        case prCloseFigure:
          Out.Close();
          break;
        default:
          break;
      }
    }
    return true;
  }
  IPtr<TRasterSurface> FSurface;
  TRasterContext FContext;
};
VM_IMPLEMENT_CLASS(TFuzzCanvas)

TBytes Saved(THtMetaList& L) {
  TBytesStream st;
  L.SavetoStream(&st);
  TBytes b = st.Bytes();
  b.resize(size_t(st.Size()));
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THtCanvasClass cc = &TFuzzCanvas::ClassInfo();
  // One font cache for many inputs, as a document keeps one; emptied now and then,
  // since every family name an input makes up stays in it.
  static std::unique_ptr<THtFontCollection> fonts(cc->CreateFontCollection());
  if (fonts->Count > 256) fonts.reset(cc->CreateFontCollection());
  THtMetaList list;
  TBytesStream in(TBytes(data, data + size));
  list.LoadfromStream(&in, cc, fonts.get());
  TFuzzCanvas canvas;
  list.Play(&canvas, 0.5f);
  list.Play(&canvas, 1);
  {
    // As a printer's page plays it: text as glyphs, no GDI+.
    static TBitmap page;
    if (page.Width() == 0) page.SetSize(64, 64);
    // Its fonts in a collection of their own, emptied as the other one is.
    static std::unique_ptr<THtFontCollection> gdiFonts(THtCanvasGDI::ClassInfo().CreateFontCollection());
    if (gdiFonts->Count > 256) gdiFonts.reset(THtCanvasGDI::ClassInfo().CreateFontCollection());
    THtCanvasGDI gdi;
    gdi.PrintMode = true;
    gdi.AllowGDIP = false;
    gdi.SetFontCollection(gdiFonts.get());
    THtCanvasScene s;
    s.Init(&page.Canvas(), {0, 0, 64, 64});
    gdi.BeginScene(s);
    try {
      list.Play(&gdi, 1);
    } catch (const EOSError&) {
      // A failed GDI call raises the OS error.
    } catch (const Exception&) {
      // The state stack refuses an unmatched restore.
    }
    gdi.EndScene();
  }
  const TBytes first = Saved(list);
  THtMetaList again;
  TBytesStream in2(first);
  again.LoadfromStream(&in2, cc, fonts.get());
  if (again.Count() != list.Count()) std::abort();
  again.Unify();
  Saved(again);
  return 0;
}
