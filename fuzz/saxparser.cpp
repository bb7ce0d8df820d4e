// The streaming reader over arbitrary bytes: Next to the end, then ExtractText over
// the same bytes, each through a stream that hands out a few bytes per read (the
// first input byte picks how many and the encoding) so that items cross fills.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/faststring.h"
#include "core/saxparser.h"
#include "core/xmlnode.h"
#include "rtl/streams.h"

namespace {

class TTrickle : public TBytesStream {
 public:
  TTrickle(const uint8_t* p, size_t n, Integer AStep) : TBytesStream(TBytes(p, p + n)), Step(AStep) {}
  using TBytesStream::Read;
  Integer Read(void* Buffer, Integer Count) override { return TBytesStream::Read(Buffer, std::min(Count, Step)); }
  Integer Step;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  const Integer step = (mode & 15) == 0 ? 1 << 20 : mode & 15;
  const THtmlEncoding enc = (mode & 16) ? heDefault : heUTF8;
  try {
    TTrickle s(data, size, step);
    THtSAXXMLParser p(&s, enc);
    while (p.Next()) {
      p.Tag();
      p.GetAttr(u"a");
    }
  } catch (const EHtXML&) {
  }
  try {
    TTrickle s(data, size, step);
    THtSAXXMLParser p(&s, enc);
    TFastString fs;
    int n = 0;
    p.ExtractText(fs, [&](TObject*, TFastString&) { return ++n < 1000; });
  } catch (const EHtXML&) {
  }
  return 0;
}
