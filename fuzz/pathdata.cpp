// Reads arbitrary text as SVG path data, then measures, transforms and writes the
// path: a reader of untrusted text must end, never read out of bounds, and leave a
// path that every other operation can use.
#include <cstddef>
#include <cstdint>

#include "draw/paths.h"
#include "rtl/sysutils.h"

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
  return 0;
}
