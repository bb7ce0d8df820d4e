// Reads arbitrary text as SVG path data, then measures, transforms and writes the
// path: a reader of untrusted text must end, never read out of bounds, and leave a
// path that every other operation can use.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "backends/pathgdi.h"
#include "draw/paths.h"
#include "rtl/sysutils.h"

// The same data through the GDI-role path: its integer points, region, bounds
// and GDI+ figures must come out of any outline.
static void FuzzPathGDI(const String& Data, const THtMatrixData& M) {
  THtPathGDI g;
  try {
    g.Parse(Data);
  } catch (const Exception&) {
  }
  try {
    g.EndPath();
    TRectF r;
    g.GetBounds(r, &M);
    HRGN rgn = g.GetRegion();
    for (Integer i = 0; i < 16; ++i) PtInRegion(rgn, Integer(r.Left) + i * 7, Integer(r.Top) + i * 5);
    g.Transform(M);
    g.GetBounds(r, nullptr);
    // The GDI+ figures are made from the calls kept while the data was read.
    g.GdiPlusPath().GetBounds();
    PtInRegion(g.GetRegion(), 0, 0);
    std::unique_ptr<THtPath> c(g.Clone());
    c->EndPath();
  } catch (const Exception&) {
    // A failed GDI call raises the OS error; the path stays usable.
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THtCustomPath p;
  try {
    p.Parse(UTF8ToString(data, size));
  } catch (const Exception&) {
    // "Unknown path command": what came before stays in the path.
  }
  TRectF r;
  p.GetBounds(r, nullptr);
  p.AsString();
  p.LastPoint();
  p.IsRect();
  THtMatrixData m;
  m.Init(0.8f, 0.6f, -0.6f, 0.8f, 3, -2);
  p.GetBounds(r, &m);
  p.Translate(1, 1);
  p.Transform(m);
  p.AsString();
  FuzzPathGDI(UTF8ToString(data, size), m);
  return 0;
}
