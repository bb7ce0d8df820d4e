// Untrusted bytes as pages recorded on the GDI+-role print canvas: a page size,
// then per page calls with arbitrary numbers (fills, outlines, paths, text with
// the page-count placeholder, pictures, check boxes, clips, transforms) and a
// new page of some orientation; then EndPaging, each page's metafile bytes
// played back, small pages' images, and the PDF document. With
// VM_GPMETA_PDF_DIR set the PDF is written there, for checking with qpdf.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzzreader.h"
#include "fuzzrender.h"
#include "backends/canvasgpmeta.h"
#include "backends/imagegp.h"
#include "draw/matrix.h"
#include "gdiplus/gpmetafile.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {


// Records random pages on a paged canvas and then pushes the result through each output path. A
// page side is an even number up to 508, or an arbitrary number when its byte is 255. GPMetaCalls
// fills one page from the shared reader and stops where the page's share of the input ends, so the
// next page carries on from there. Pages are read back after EndPaging, and the canvas must stay
// alive until the PDF is saved.
Single GPMetaMM(TFuzzReader& r) {
  const uint8_t b = r.B();
  return b == 255 ? r.F() : Single(b) * 2;
}

void GPMetaCalls(THtCanvasGPMeta& c, TFuzzReader& r) {
  const THtCanvasMeta* cls = c.CanvasClass();
  THtFont* font = THtCanvasGP::ClassInfo().SharedFontCollection()->GetFont(u"DejaVu Sans", 12, {}, {});
  for (int ops = 0; r.N && ops < 24; ++ops) {
    const uint8_t op = r.B();
    // One selector in eleven ends the page early; otherwise it ends after 24 calls or when the
    // input runs out.
    if (op % 11 == 10) return;  // next page
    switch (op % 11) {
      case 0: {
        // Alpha is fixed at opaque and green at zero; the two bytes supply red and blue.
        std::unique_ptr<THtBrush> b(cls->BrushClass()->Create(0xFF000000u | r.B() << 16 | r.B()));
        c.FillRectangle(b.get(), r.F(), r.F(), r.F(), r.F());
        break;
      }
      case 1: {
        std::unique_ptr<THtBrush> b(cls->BrushClass()->CreateGradient({r.F(), r.F(), r.F(), r.F()}, 0xFF0000FF,
                                                                      0x80FF0000, r.F(), {0, 0, 100, 100}));
        c.FillRectangle(b.get(), r.F(), r.F(), r.F(), r.F());
        break;
      }
      case 2: {
        std::unique_ptr<THtPen> p(cls->PenClass()->Create(0xC0000000, r.F()));
        p->SetStyle(THtPenStyle(r.B() % 6));
        c.DrawRectangle(p.get(), r.F(), r.F(), r.F(), r.F());
        break;
      }
      case 3: {
        std::unique_ptr<THtPath> p(cls->PathClass()->Create(r.B() & 1));
        for (uint8_t i = r.B() % 6; i > 0; --i) {
          if (r.B() & 1)
            p->AddArc(r.F(), r.F(), r.F(), r.F(), r.F(), r.F(), r.B() & 1);
          else
            p->LineTo(r.F(), r.F());
        }
        std::unique_ptr<THtBrush> b(cls->BrushClass()->Create(0x8040A040));
        // The same random path serves as a clip or a fill. No SaveState comes before the clip, so
        // it goes on limiting later calls in the scene unless a restore undoes it.
        if (r.B() & 1)
          c.IntersectClip(p.get());
        else
          c.FillPath(b.get(), p.get());
        break;
      }
      case 4: {
        THtTextStyle st;
        st.Color = 0xFF000000;
        st.RTL = r.B() & 1;
        const float x = r.F(), y = r.F();
        String s = u"Page ";
        // Adds up to three characters from U+0000 to U+03FF, which takes in control characters,
        // accents and Greek.
        for (uint8_t i = r.B() % 4; i > 0; --i) s += Char(r.B() | (r.B() & 3) << 8);
        s += u" of $$|$#";
        c.DrawString(s, {x, y, x + 300, y + 30}, font, st, 1, -1);
        break;
      }
      case 5: {
        const bool checked = r.B() & 1;
        c.DrawCheck({r.F(), r.F(), r.F(), r.F()}, 96, checked, false, r.B() & 1, r.B() & 1);
        break;
      }
      case 6: {
        THtCustomMatrix m(r.F(), r.F(), r.F(), r.F(), r.F(), r.F());
        c.MatrixTransform(&m, true);
        break;
      }
      case 7:
        // Saves and restores are chosen independently, so a page may end with saved states still
        // open.
        c.SaveState();
        c.IntersectClip(TRectF{r.F(), r.F(), r.F(), r.F()});
        break;
      case 8:
        // A restore may arrive with nothing saved. Catching the exception here lets the page go
        // on; there is no such guard around the other calls.
        try {
          c.RestoreState();
        } catch (const Exception&) {
        }
        break;
      default: {
        std::unique_ptr<THtPen> p(cls->PenClass()->Create(0xFF0000FF, 2));
        c.DrawLine(p.get(), r.F(), r.F(), r.F(), r.F());
        break;
      }
    }
  }
}

}  // namespace

// Runs once, before the first input, so start-up is not repeated per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRendering();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzReader r{data, size};
  THtCanvasGPMeta c;
  const Single w = GPMetaMM(r), h = GPMetaMM(r);
  // Gives 24 to 192 in steps of 24: byte 13 yields 24 + 5 * 24 = 144.
  const Integer dpi = 24 + r.B() % 8 * 24;
  c.BeginPaging(w, h, dpi);
  for (int page = 0; page < 40; ++page) {
    // BeginPaging already supplies the first page, so NewPage is called from the second on.
    if (page > 0) c.NewPage(TCSSOrientation(r.B() % 3));
    THtCanvasScene s;
    // The size is asked for after NewPage because the orientation can change it.
    s.Init(nullptr, {0, 0, c.PageWidthPixels(), c.PageHeightPixels()});
    c.BeginScene(s);
    GPMetaCalls(c, r);
    c.EndScene();
    // Tested after drawing, so even an empty input records one page.
    if (!r.N) break;
  }
  c.EndPaging();
  IPtr<TRasterSurface> small = TRasterSurface::CreateImage(64, 64);
  for (Integer i = 0; i < c.PageCount(); ++i) {
    THtPage* p = c.GetPage(i);
    const TBytes b = p->AsMetaFileBytes();
    TRasterContext ctx(small.get());
    // A tenth of the size lets a page of 640 pixels a side fit the 64 x 64 surface, which is
    // shared by the pages and not cleared between them.
    GpPlayMetafile(b.data(), b.size(), ctx, TRasterMatrix::Scaling(0.1, 0.1));
    // The product is taken in 64 bits so that huge pages cannot overflow it and slip under the
    // limit, which equals 500 x 500 pixels. The returned image belongs to the caller and is
    // deleted at once.
    if (Int64(p->WidthPx) * p->HeightPx <= 250000) delete p->AsImage(0, 0);
  }
  TBytesStream st;
  try {
    c.SavetoPDFStream(&st);
  } catch (const ERasterError&) {
  }
  if (const char* dir = std::getenv("VM_GPMETA_PDF_DIR")) {
    // The counter gives each input its own file within a process. The file is written even after a
    // caught error, with whatever the stream holds by then.
    static int made = 0;
    const std::string name = std::string(dir) + "/gpmeta-" + std::to_string(++made) + ".pdf";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
      std::fwrite(st.Bytes().data(), 1, st.Bytes().size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
