// The bitmap helpers of the back ends on random rectangles, radii, colours and
// offsets over a small 32-bit bitmap: nothing may be written outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "draw/bitmaphelpers.h"
#include "vcl/graphics.h"

namespace {

// Turns fuzz input into a random bitmap followed by a run of drawing helper calls on it. The
// reader hands out numbers, colours and rectangles from the front of the input and yields zeros
// once it runs dry. The first bytes fix the bitmap's size and colour and a 64-entry pixel row, and
// the rest selects helpers and their arguments until at most two bytes remain.
struct TReader {
  const uint8_t* P;
  size_t N;
  // Reads a signed little-endian 16-bit number. The remainder keeps its sign, so Int(300) lies in
  // -299..299: bytes 90 01 are 400 and give 100. A Range of 0 returns the number unreduced.
  int32_t Int(int32_t Range) {
    if (N < 2) return 0;
    const int16_t v = int16_t(P[0] | P[1] << 8);
    P += 2, N -= 2;
    return Range ? v % Range : v;
  }
  uint32_t Color() {
    uint32_t c = 0;
    for (int i = 0; i < 4 && N; ++i, ++P, --N) c = c << 8 | *P;
    return c;
  }
  TRect Rect() {
    const int32_t l = Int(300), t = Int(300);
    // Width and height may be negative, so the helpers also get inverted rectangles, and ones
    // wholly outside the bitmap.
    return {l, t, l + Int(400), t + Int(400)};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReader r{data, size};
  // The mask makes even negative numbers 0..127, so each side is 1 to 128 pixels.
  const int32_t w = 1 + (r.Int(0) & 127), h = 1 + (r.Int(0) & 127);
  std::unique_ptr<TBitmap> b(CreateBitmap32(w, h, r.Color()));
  Cardinal row[64];
  for (Cardinal& c : row) c = r.Color();
  // The selector alone takes two bytes, so the loop must end.
  while (r.N > 2) {
    switch (r.Int(0) & 7) {
      case 0: FillBitmapRect(b.get(), r.Rect(), r.Color()); break;
      case 1: {
        const int32_t t = r.Int(200), bt = r.Int(200), l = r.Int(200), rt = r.Int(200), o = r.Int(64);
        // The offset into the row is made non-negative: -63 becomes 63, still inside the 64
        // entries.
        FillBitmapRectFromRow(b.get(), t, bt, row, 64, l, rt, o < 0 ? -o : o);
        break;
      }
      case 2: {
        const int32_t l = r.Int(200), rt = r.Int(200), t = r.Int(200), bt = r.Int(200), o = r.Int(64);
        FillBitmapRectFromColumn(b.get(), l, rt, t, bt, o < 0 ? -o : o, row, 64);
        break;
      }
      case 3: {
        const TRect q = r.Rect();
        MirrorBitmapRows(b.get(), q, r.Int(300));
        break;
      }
      case 4: {
        const TRect q = r.Rect();
        MirrorBitmapColumns(b.get(), q, r.Int(300));
        break;
      }
      case 5: {
        const TRect q = r.Rect();
        const float radius = float(r.Int(0)) / 64;
        const uint32_t c = r.Color();
        BlurBitmap(b.get(), q, radius, c, r.Int(40), r.Int(2) != 0);
        break;
      }
      case 6: SetBitmapAlphaExceptColor(b.get(), uint8_t(r.Int(256)), r.Color()); break;
      default: SetBitmapAlpha(b.get(), uint8_t(r.Int(256))); break;
    }
  }
  return 0;
}
