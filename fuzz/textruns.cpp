// Text runs of arbitrary UTF-16 (lone surrogates, U+0000, trailing CR): the runs
// are contiguous and cover the text exactly once. The same bytes go through the
// image format sniffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "draw/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String s;
  for (size_t i = 0; i + 1 < size; i += 2) s.push_back(Char(data[i] | data[i + 1] << 8));
  THtTextRuns runs;
  THtCanvas::ClassInfo().SplitString(s, &runs, &THtTextRun::ClassInfo());
  Integer next = 1;
  for (Integer i = 0; i < runs.Count(); ++i) {
    const THtTextRun* r = runs.GetRun(i);
    if (r->Start != next || r->Count <= 0) std::abort();
    next += r->Count;
  }
  if (next != Integer(s.size()) + 1) std::abort();
  (void)THtImage::SniffFormat(data, size);
  const TBytes b(data, data + size);
  (void)THtImage::IsSVG(b);
  (void)THtImage::IsJPEG(b);
  return 0;
}
