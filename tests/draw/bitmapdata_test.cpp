#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "draw/bitmapdata.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

THtBitmapData Buffer(Integer w, Integer h, Integer bits, std::initializer_list<Byte> bytes) {
  THtBitmapData b(w, h, bits);
  size_t i = 0;
  for (Byte v : bytes) b.Data()[i++] = v;
  return b;
}

std::vector<Cardinal> Pixels32(const THtBitmapData& b) {
  std::vector<Cardinal> r;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x) r.push_back(b.GetPixel(x, y));
  return r;
}

// A colour space that tags what it converts and counts its calls.
class TTagSpace : public THtColorSpace {
 public:
  int Calls = 0;
  bool IsIdentity() override { return false; }
  Cardinal ConvertColor(Cardinal c) override {
    ++Calls;
    return 0xAB000000u | (c & 0xFFFFFF);
  }
};

TEST(BitmapData, StrideAndCreate) {
  struct Case {
    Integer w, bits, stride;
  } cases[] = {{1, 1, 4}, {5, 24, 16}, {3, 8, 4}, {8, 32, 32}, {33, 1, 8}, {7, 4, 4}, {9, 4, 8}, {0, 8, 0}, {3, 48, 20}};
  for (const Case& c : cases) EXPECT_EQ(THtBitmapData::CalcStride(c.w, c.bits), c.stride) << c.w << "x" << c.bits;
  for (Integer bits : {0, 49, -1}) EXPECT_THROW(THtBitmapData::CalcStride(4, bits), EAssertionFailed) << bits;
  THtBitmapData b(5, 3, 24);
  EXPECT_EQ(b.Stride(), 16);
  EXPECT_EQ(b.Data().size(), 48u);
  EXPECT_EQ(b.PixelBytes(), 3);
  std::unique_ptr<THtBitmapData> v(THtBitmapData::ClassInfo().Create(2, 2, 8));
  EXPECT_EQ(v->Data().size(), 8u);
}

TEST(BitmapData, PixelAccessStaysInside) {
  for (Integer bits : {1, 8, 24, 32}) {
    THtBitmapData b(3, 2, bits);
    const Cardinal v = bits == 1 ? 1 : bits == 8 ? 0x7F : bits == 24 ? 0x123456 : 0x89ABCDEF;
    b.SetPixel(2, 1, v);
    EXPECT_EQ(b.GetPixel(2, 1), v) << bits;
    EXPECT_EQ(b.GetPixel(1, 1), 0u) << bits;
    const TBytes before = b.Data();
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
      b.SetPixel(x, y, 0xFFFFFFFF);
      EXPECT_EQ(b.GetPixel(x, y), 0u) << bits;
    }
    EXPECT_EQ(b.Data(), before) << bits;
    EXPECT_EQ(b.ScanLine(2), nullptr);
    EXPECT_EQ(b.ScanLine(1), b.Data().data() + b.Stride());
  }
  THtBitmapData one(10, 1, 1);
  one.SetPixel(9, 0, 1);
  EXPECT_EQ(one.Data()[1], 0x40);  // the first pixel is the most significant bit
}

TEST(BitmapData, SetDataSharesOrCopiesRows) {
  THtBitmapData b;
  TBytes same(8 * 2, 7);
  const Byte* p = same.data();
  b.SetData(std::move(same), 8, 2, 8);
  EXPECT_EQ(b.Data().data(), p);  // taken over, not copied
  EXPECT_EQ(b.Stride(), 8);

  // Rows of 3 bytes become rows of 4; the padding stays zero.
  b.SetData(TBytes{1, 2, 3, 4, 5, 6}, 3, 2, 8);
  EXPECT_EQ(b.Data(), (TBytes{1, 2, 3, 0, 4, 5, 6, 0}));
  // Rows longer than the stride are cut.
  b.SetData(TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 2, 8);
  EXPECT_EQ(b.Data(), (TBytes{1, 2, 3, 4, 6, 7, 8, 9}));

  EXPECT_THROW(b.SetData(TBytes{1, 2}, 2, 0, 8), EAssertionFailed);
  EXPECT_THROW(b.SetData(TBytes{1, 2}, 2, 4, 8), EAssertionFailed);
  EXPECT_THROW(b.SetData(TBytes{1, 2}, 2, 1, 0), EAssertionFailed);
  EXPECT_EQ(b.Width(), 2);  // a refused call changes nothing

  b.SetWidth(5);
  EXPECT_EQ(b.Stride(), 8);
  EXPECT_EQ(b.Data().size(), 16u);
  b.SetHeight(1);
  EXPECT_EQ(b.Data().size(), 8u);
}

TEST(BitmapData, InPlaceOperations) {
  THtBitmapData b = Buffer(2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12});
  b.BGRtoRGB();
  EXPECT_EQ(b.GetPixel(0, 0), 0x010203u);
  EXPECT_EQ(b.GetPixel(1, 1), 0x0A0B0Cu);
  b.FlipVertical();
  EXPECT_EQ(b.GetPixel(0, 0), 0x070809u);
  EXPECT_EQ(b.GetPixel(1, 1), 0x040506u);
  b.InvertComponents();
  EXPECT_EQ(b.GetPixel(0, 0), 0xF8F7F6u);

  THtBitmapData c(3, 2, 32);
  c.Clear(0x80112233);
  EXPECT_EQ(Pixels32(c), std::vector<Cardinal>(6, 0x80112233));
  THtBitmapData m(9, 1, 1);
  m.Clear(5);
  EXPECT_EQ(m.Data(), (TBytes{255, 255, 255, 255}));
  THtBitmapData g(2, 1, 8);
  g.Clear(0x1234);
  EXPECT_EQ(g.GetPixel(1, 0), 0x34u);
}

TEST(BitmapData, Convertto32ByDepth) {
  struct Case {
    const char* what;
    Integer w, bits;
    std::vector<Byte> row;
    std::vector<Cardinal> want;
  } cases[] = {
      {"1 bit", 10, 1, {0x80, 0x40}, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                                      0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
      {"4 bits, low nibble first", 3, 4, {0x21, 0x0F}, {0xFF010101, 0xFF020202, 0xFF0F0F0F}},
      {"8 bits", 2, 8, {0, 200}, {0xFF000000, 0xFFC8C8C8}},
      {"16 bits", 4, 16, {0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF, 0x1F, 0x00},
       {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF0000FF}},
      {"24 bits", 2, 24, {1, 2, 3, 4, 5, 6}, {0xFF030201, 0xFF060504}},
  };
  for (const Case& c : cases) {
    THtBitmapData b(c.w, 2, c.bits);
    std::memcpy(b.ScanLine(1), c.row.data(), c.row.size());
    b.Convertto32(nullptr);
    EXPECT_EQ(b.PixelBits(), 32) << c.what;
    EXPECT_EQ(b.Stride(), c.w * 4) << c.what;
    const std::vector<Cardinal> all = Pixels32(b);
    const std::vector<Cardinal> row1(all.begin() + c.w, all.end());
    EXPECT_EQ(row1, c.want) << c.what;
  }
  // 16-bit green widens 5 bits to 8: 16 gives (16 * 527 + 23) div 64 = 132.
  THtBitmapData g = Buffer(1, 1, 16, {0x00, 0x02});
  g.Convertto32(nullptr);
  EXPECT_EQ(g.GetPixel(0, 0), 0xFF008400u);
  // Unconverted depths stay.
  THtBitmapData two(4, 1, 2);
  two.Convertto32(nullptr);
  EXPECT_EQ(two.PixelBits(), 2);
}

TEST(BitmapData, Convertto32ThroughAColorSpace) {
  TTagSpace cs;
  THtBitmapData b = Buffer(3, 1, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  b.Convertto32(&cs);
  EXPECT_EQ(Pixels32(b), (std::vector<Cardinal>{0xAB030201, 0xAB060504, 0xAB090807}));
  // 32 bits: runs of equal values reuse the last result; the cache starts at 0.
  THtBitmapData r = Buffer(6, 1, 32, {0, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0});
  cs.Calls = 0;
  r.Convertto32(&cs);
  EXPECT_EQ(Pixels32(r), (std::vector<Cardinal>{0xAB000000, 0xAB000005, 0xAB000005, 0xAB000005, 0xAB000006, 0xAB000000}));
  EXPECT_EQ(cs.Calls, 4);  // the cache seed, 5, 6 and 0 again
  // An identity space is no space: 32 bits stay as they are.
  THtColorSpace identity;
  THtBitmapData same = Buffer(1, 1, 32, {1, 2, 3, 4});
  same.Convertto32(&identity);
  EXPECT_EQ(same.GetPixel(0, 0), 0x04030201u);
  EXPECT_EQ(identity.ConvertFloat(1, 0.5, 0, 0.3), 0xFF0080FFu);
}

TEST(BitmapData, CMYKtoRGBA) {
  struct Case {
    Byte c, m, y, k;
    Cardinal want;
  } cases[] = {
      {0, 0, 0, 0, 0xFFFFFFFE},      // paper white
      {0, 0, 0, 255, 0xFF000000},    // full black
      {255, 0, 0, 0, 0xFF00A0E3},    // cyan: red clamped from -45
      {0, 0, 255, 0, 0xFFFFE100},    // yellow: red from 260, blue from -7
      {0, 255, 0, 0, 0xFFE0057C},    // magenta
      {128, 64, 32, 100, 0xFF456172},
  };
  // Each value twice in a row and once more after the others, first pixel included.
  THtBitmapData b(std::size(cases) * 2 + 1, 1, 32);
  Byte* p = b.ScanLine(0);
  for (const Case& c : cases)
    for (int rep = 0; rep < 2; ++rep, p += 4) {
      p[0] = c.c;
      p[1] = c.m;
      p[2] = c.y;
      p[3] = c.k;
    }
  std::memcpy(p, b.ScanLine(0), 4);
  b.CMYKtoRGBA();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(b.GetPixel(Integer(i * 2), 0), cases[i].want) << i;
    EXPECT_EQ(b.GetPixel(Integer(i * 2 + 1), 0), cases[i].want) << i;
  }
  EXPECT_EQ(b.GetPixel(b.Width() - 1, 0), cases[0].want);
}

TEST(BitmapData, Masks) {
  // One bit: set bits are transparent; all set makes the buffer clear.
  THtBitmapData b = Buffer(3, 1, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  THtBitmapData m1 = Buffer(3, 1, 1, {0x40});
  b.ApplyMask(&m1);
  EXPECT_EQ(Pixels32(b), (std::vector<Cardinal>{0xFF030201, 0x00060504, 0xFF090807}));
  EXPECT_FALSE(b.IsClear);
  THtBitmapData all = Buffer(3, 1, 1, {0xE0});
  b.ApplyMask(&all);
  EXPECT_TRUE(b.IsClear);

  // A mask of another size is resized to the buffer first.
  THtBitmapData c(4, 2, 32);
  THtBitmapData m8 = Buffer(2, 1, 8, {10, 20});
  c.ApplyMask(&m8);
  EXPECT_EQ(Pixels32(c), (std::vector<Cardinal>{0x0A000000, 0x0A000000, 0x14000000, 0x14000000, 0x0A000000,
                                                0x0A000000, 0x14000000, 0x14000000}));
  // 2- and 4-bit masks hold raw values, low bits first; 32-bit masks lend their blue.
  THtBitmapData d(3, 1, 32);
  THtBitmapData m2 = Buffer(3, 1, 2, {0x39});  // 1, 2, 3
  d.ApplyMask(&m2);
  EXPECT_EQ(Pixels32(d), (std::vector<Cardinal>{0x01000000, 0x02000000, 0x03000000}));
  EXPECT_EQ(m2.PixelBits(), 8);
  THtBitmapData m4 = Buffer(3, 1, 4, {0xA5, 0x0C});  // 5, 10, 12
  d.ApplyMask(&m4);
  EXPECT_EQ(Pixels32(d), (std::vector<Cardinal>{0x05000000, 0x0A000000, 0x0C000000}));
  THtBitmapData m32 = Buffer(3, 1, 32, {1, 0, 0, 0, 2, 0, 0, 0, 3, 9, 9, 9});
  d.ApplyMask(&m32);
  EXPECT_EQ(Pixels32(d), (std::vector<Cardinal>{0x01000000, 0x02000000, 0x03000000}));
  // A 2-bit mask of another size is scaled after unpacking.
  THtBitmapData e(4, 1, 32);
  THtBitmapData m2s = Buffer(2, 1, 2, {0x0D});  // 1, 3
  e.ApplyMask(&m2s);
  EXPECT_EQ(Pixels32(e), (std::vector<Cardinal>{0x01000000, 0x01000000, 0x03000000, 0x03000000}));

  // Convertto32Mask: a 24-bit buffer takes 1- or 8-bit masks only.
  THtBitmapData f = Buffer(2, 1, 24, {1, 2, 3, 4, 5, 6});
  THtBitmapData fm = Buffer(2, 1, 8, {0x33, 0x44});
  f.Convertto32Mask(&fm);
  EXPECT_EQ(Pixels32(f), (std::vector<Cardinal>{0x33030201, 0x44060504}));
  EXPECT_EQ(f.Stride(), 8);
  THtBitmapData f1 = Buffer(2, 1, 24, {1, 2, 3, 4, 5, 6});
  THtBitmapData fm1 = Buffer(2, 1, 1, {0x80});
  f1.Convertto32Mask(&fm1);
  EXPECT_EQ(Pixels32(f1), (std::vector<Cardinal>{0x00030201, 0xFF060504}));
  THtBitmapData f4 = Buffer(2, 1, 24, {});
  THtBitmapData fm4(2, 1, 4);
  try {
    f4.Convertto32Mask(&fm4);
    ADD_FAILURE() << "a 4-bit mask of a 24-bit buffer must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Mask bits 4");
  }

  // ApplyColorMask: the old pixels become the alpha of a solid colour.
  THtBitmapData g = Buffer(2, 1, 8, {0x10, 0xF0});
  g.ApplyColorMask(0xFF112233);
  EXPECT_EQ(Pixels32(g), (std::vector<Cardinal>{0x10112233, 0xF0112233}));

  // ApplyColorRangeMask clears alpha where every component is inside its range.
  THtBitmapData r = Buffer(3, 1, 24, {10, 20, 30, 10, 20, 31, 200, 200, 200});
  r.ApplyColorRangeMask(30, 30, 0, 255, 5, 15);
  EXPECT_EQ(Pixels32(r), (std::vector<Cardinal>{0x001E140A, 0xFF1F140A, 0xFFC8C8C8}));

  r.ConverttoMask();
  EXPECT_EQ(r.PixelBits(), 8);
  EXPECT_EQ(r.Stride(), 3);
  EXPECT_EQ(r.Data(), (TBytes{0, 255, 255}));
  EXPECT_THROW(r.ConverttoMask(), EAssertionFailed);
}

// Combine against a pixel-by-pixel reference, at offsets in and around the buffer.
TEST(BitmapData, CombineTouchesOnlyTheCoveredPixels) {
  std::mt19937 rng(7);
  auto random1 = [&](Integer w, Integer h) {
    THtBitmapData b(w, h, 1);
    for (Byte& v : b.Data()) v = Byte(rng());
    return b;
  };
  for (THtPixelOperation op : {poOr, poAnd, poXor, poNXor, poCopy})
    for (auto [sw, sh] : {std::pair{3, 1}, {13, 4}, {40, 7}})
      for (Integer x : {-41, -9, -3, 0, 1, 2, 7, 8, 9, 15, 16, 29, 30})
        for (Integer y : {-8, -1, 0, 3, 5}) {
          THtBitmapData dst = random1(30, 5), src = random1(sw, sh);
          THtBitmapData want = dst;
          for (Integer py = 0; py < 5; ++py)
            for (Integer px = 0; px < 30; ++px) {
              const Integer qx = px - x, qy = py - y;
              if (qx < 0 || qy < 0 || qx >= sw || qy >= sh) continue;
              const Cardinal d = dst.GetPixel(px, py), s = src.GetPixel(qx, qy);
              const Cardinal r = op == poOr ? d | s : op == poAnd ? d & s : op == poXor ? d ^ s : op == poNXor ? 1 - (d ^ s) : s;
              want.SetPixel(px, py, r);
            }
          dst.Combine(&src, x, y, op);
          ASSERT_EQ(dst.Data(), want.Data()) << "op " << int(op) << " source " << sw << "x" << sh << " at " << x << "," << y;
        }
  // The case from the design: an all-zero source 3 pixels wide ANDed at 2.
  THtBitmapData row(16, 1, 1);
  row.Clear(1);
  THtBitmapData zero(3, 1, 1);
  row.Combine(&zero, 2, 0, poAnd);
  EXPECT_EQ(row.Data()[0], 0xC7);
  EXPECT_EQ(row.Data()[1], 0xFF);
  THtBitmapData eight(3, 1, 8);
  EXPECT_THROW(row.Combine(&eight, 0, 0, poOr), EAssertionFailed);
}

TEST(BitmapData, ResizeNearestNeighbour) {
  THtBitmapData b = Buffer(4, 1, 8, {10, 20, 30, 40});
  b.Resize(8, 2);
  EXPECT_EQ(b.Stride(), 8);
  EXPECT_EQ(b.Data(), (TBytes{10, 10, 20, 20, 30, 30, 40, 40, 10, 10, 20, 20, 30, 30, 40, 40}));
  b.Resize(3, 1);
  EXPECT_EQ(b.Data(), (TBytes{10, 20, 30, 0}));

  // Four bits: high nibble first in this operation.
  THtBitmapData n = Buffer(3, 1, 4, {0x12, 0x30});
  n.Resize(6, 1);
  EXPECT_EQ(n.Data(), (TBytes{0x11, 0x22, 0x33, 0}));
  THtBitmapData one = Buffer(4, 2, 1, {0xA0, 0, 0, 0, 0x50});
  one.Resize(8, 1);
  EXPECT_EQ(one.Data()[0], 0xCC);
  THtBitmapData w = Buffer(2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8});
  w.Resize(1, 3);
  EXPECT_EQ(Pixels32(w), (std::vector<Cardinal>{0x04030201, 0x04030201, 0x04030201}));

  for (auto [nw, nh] : {std::pair{0, 4}, {4, 0}, {-3, -5}}) {
    THtBitmapData e = Buffer(4, 1, 8, {1, 2, 3, 4});
    e.Resize(nw, nh);
    EXPECT_EQ(e.Data().size(), size_t(e.Stride()) * e.Height());
    EXPECT_GE(e.Width(), 0);
    e.Resize(5, 5);  // growing an empty buffer gives zeros
    EXPECT_EQ(e.Data(), TBytes(40, 0));
  }
  // Shrinking and mixed resizes against nearest neighbour read off a copy; a shrink
  // works inside the buffer's own array, so it must never clobber a pixel it has
  // still to read.
  std::mt19937 rng(7);
  for (Integer bits : {8, 32})
    for (auto [ow, oh, nw, nh] : {std::array{9, 7, 4, 3}, {9, 7, 9, 2}, {9, 7, 1, 7}, {5, 5, 4, 4}, {4, 6, 7, 3},
                                  {16, 12, 3, 2}, {7, 3, 6, 3}}) {
      THtBitmapData src(ow, oh, bits);
      for (Byte& v : src.Data()) v = Byte(rng());
      THtBitmapData r = src;
      r.Resize(nw, nh);
      ASSERT_EQ(r.Stride(), THtBitmapData::CalcStride(nw, bits));
      ASSERT_EQ(r.Data().size(), size_t(r.Stride()) * nh);
      for (Integer y = 0; y < nh; ++y)
        for (Integer x = 0; x < nw; ++x)
          ASSERT_EQ(r.GetPixel(x, y), src.GetPixel(x * ow / nw, y * oh / nh))
              << bits << " bits " << ow << "x" << oh << " to " << nw << "x" << nh << " at " << x << "," << y;
      if (bits == 8) {
        for (Integer y = 0; y < nh; ++y)
          for (Integer x = nw; x < r.Stride(); ++x) ASSERT_EQ(r.Data()[size_t(y) * r.Stride() + x], 0) << "padding";
      }
    }
  THtBitmapData photo(400, 300, 32);
  photo.Resize(40, 30);
  EXPECT_LE(photo.Data().capacity(), 2 * photo.Data().size());  // the big array is given back

  THtBitmapData deep = Buffer(2, 1, 24, {1, 2, 3, 4, 5, 6});
  deep.Resize(4, 4);
  EXPECT_EQ(deep.Width(), 2);  // unsupported depth: nothing
}

// ---- Device-independent bitmaps -------------------------------------------------

struct TDIB {
  Integer Width = 0, Height = 0, Bits = 8;
  Cardinal HeaderSize = 40, Compression = 0, ImageSize = 0, ColorsUsed = 0;
  std::vector<Cardinal> Palette;  // 0x00RRGGBB
  TBytes Pixels;

  TBytes Bytes() const {
    TBytes b;
    auto put = [&](Cardinal v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(Byte(v >> (8 * i)));
    };
    put(HeaderSize, 4);
    put(Cardinal(Width), 4);
    put(Cardinal(Height), 4);
    put(1, 2);
    put(Cardinal(Bits), 2);
    put(Compression, 4);
    put(ImageSize, 4);
    put(0, 4);
    put(0, 4);
    put(ColorsUsed, 4);
    put(0, 4);
    while (b.size() < std::min<Cardinal>(HeaderSize, 124)) b.push_back(0);
    for (Cardinal c : Palette) put(c, 4);
    b.insert(b.end(), Pixels.begin(), Pixels.end());
    return b;
  }
};

THtBitmapData LoadDIB(const TBytes& bytes, Integer bits = 24, bool flip = true, const TBytes& data = {}) {
  TBytesStream st(bytes);
  THtBitmapData b;
  b.LoadfromDIB(&st, data, bits, flip);
  return b;
}

TEST(BitmapData, DIBWithColourTables) {
  TDIB d;
  d.Width = 3;
  d.Height = 2;
  d.Bits = 4;
  for (Cardinal i = 0; i < 16; ++i) d.Palette.push_back(i * 0x111111);
  d.Pixels = {0x12, 0x30, 0, 0, 0xEF, 0xD0, 0, 0};  // bottom row first, high nibble first
  THtBitmapData b = LoadDIB(d.Bytes());
  ASSERT_EQ(b.PixelBits(), 24);
  EXPECT_EQ(b.Stride(), 12);
  // The palette entries are written red, green, blue; flipped, row 0 is the top.
  EXPECT_EQ(Pixels32(b), (std::vector<Cardinal>{0xEEEEEE, 0xFFFFFF, 0xDDDDDD, 0x111111, 0x222222, 0x333333}));

  // Colours used: a short table; indexes beyond it take entry 0. Result depth 8
  // holds the red of each entry; unflipped keeps the file's order.
  TDIB s;
  s.Width = 4;
  s.Height = 1;
  s.Bits = 8;
  s.ColorsUsed = 2;
  s.Palette = {0x102030, 0x405060};
  s.Pixels = {1, 0, 2, 255};
  THtBitmapData e = LoadDIB(s.Bytes(), 8, false);
  ASSERT_EQ(e.PixelBits(), 8);
  EXPECT_EQ(e.Data(), (TBytes{0x40, 0x10, 0x10, 0x10}));

  TDIB one;
  one.Width = 10;
  one.Height = 1;
  one.Bits = 1;
  one.Palette = {0x000000, 0xFF0000};
  one.Pixels = {0x80, 0x40, 0, 0};
  THtBitmapData o = LoadDIB(one.Bytes());
  EXPECT_EQ(o.GetPixel(0, 0), 0x0000FFu);  // red, green, blue bytes
  EXPECT_EQ(o.GetPixel(1, 0), 0u);
  EXPECT_EQ(o.GetPixel(9, 0), 0x0000FFu);
}

TEST(BitmapData, DIBWithoutColourTable) {
  TDIB d;
  d.Width = 1;
  d.Height = 2;
  d.Bits = 24;
  d.Pixels = {1, 2, 3, 0, 4, 5, 6, 0};  // pixel bytes end exactly at the end
  THtBitmapData b = LoadDIB(d.Bytes(), 24, true);
  EXPECT_EQ(Pixels32(b), (std::vector<Cardinal>{0x060504, 0x030201}));
  // A top-down picture (negative height) is already upright.
  d.Height = -2;
  EXPECT_EQ(Pixels32(LoadDIB(d.Bytes(), 24, true)), (std::vector<Cardinal>{0x030201, 0x060504}));
  EXPECT_EQ(Pixels32(LoadDIB(d.Bytes(), 24, false)), (std::vector<Cardinal>{0x060504, 0x030201}));

  // 32 bits: alpha forced opaque.
  TDIB w;
  w.Width = 2;
  w.Height = 1;
  w.Bits = 32;
  w.Pixels = {1, 2, 3, 4, 5, 6, 7, 0};
  EXPECT_EQ(Pixels32(LoadDIB(w.Bytes())), (std::vector<Cardinal>{0xFF030201, 0xFF070605}));

  // Without an image size the caller's bytes serve as pixels.
  TDIB a = d;
  a.Height = 2;
  a.Pixels.clear();
  EXPECT_EQ(Pixels32(LoadDIB(a.Bytes(), 24, false, TBytes{9, 8, 7, 0, 6, 5, 4, 0})),
            (std::vector<Cardinal>{0x070809, 0x040506}));
}

TEST(BitmapData, DamagedDIBsLeaveTheBufferEmpty) {
  TDIB good;
  good.Width = 2;
  good.Height = 2;
  good.Bits = 8;
  good.Palette.assign(256, 0x123456);
  good.Pixels.assign(8, 0);
  ASSERT_EQ(LoadDIB(good.Bytes()).Width(), 2);
  struct Case {
    const char* what;
    std::function<void(TDIB&)> damage;
  } cases[] = {
      {"core header", [](TDIB& d) { d.HeaderSize = 12; }},
      {"header past the end", [](TDIB& d) { d.HeaderSize = 100000; }},
      {"zero width", [](TDIB& d) { d.Width = 0; }},
      {"zero height", [](TDIB& d) { d.Height = 0; }},
      {"huge width", [](TDIB& d) { d.Width = 1 << 30; }},
      {"most negative height", [](TDIB& d) { d.Height = INT32_MIN; }},
      {"bit count 2", [](TDIB& d) { d.Bits = 2; }},
      {"bit count 7", [](TDIB& d) { d.Bits = 7; }},
      {"too many colours", [](TDIB& d) { d.ColorsUsed = 257; }},
      {"run-length", [](TDIB& d) { d.Compression = 1; }},
      {"bit fields at 8 bits", [](TDIB& d) { d.Compression = 3; }},
      {"short pixels", [](TDIB& d) { d.Pixels.resize(7); }},
      {"short pixels, large image size", [](TDIB& d) {
         d.ImageSize = 0x7FFFFFFF;
         d.Pixels.resize(7);
       }},
      {"short colour table", [](TDIB& d) {
         d.Palette.resize(10);
         d.Pixels.clear();
       }},
  };
  for (const Case& c : cases) {
    TDIB d = good;
    c.damage(d);
    THtBitmapData b = LoadDIB(d.Bytes());
    EXPECT_EQ(b.Width(), 0) << c.what;
    EXPECT_TRUE(b.Data().empty()) << c.what;
  }
  // Every truncation of a good file is refused without reading past it.
  const TBytes full = good.Bytes();
  for (size_t n = 0; n < full.size(); n += 7) {
    THtBitmapData b = LoadDIB(TBytes(full.begin(), full.begin() + n));
    EXPECT_TRUE(b.Data().empty()) << n;
  }
}

// BMP files that ImageMagick wrote from an Adwaita icon (tools/golden/dib_icons.sh),
// against ImageMagick's own reading of them as RGB bytes.
TEST(BitmapData, DIBsAgreeWithImageMagick) {
  const std::filesystem::path dir = "tests/fixtures/draw/dib";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".bmp") continue;
    ++files;
    auto read = [](const std::filesystem::path& p) {
      std::ifstream f(p, std::ios::binary);
      return TBytes(std::istreambuf_iterator<char>(f), {});
    };
    const TBytes bmp = read(entry.path());
    TBytes rgb = read(std::filesystem::path(entry.path()).replace_extension(".rgb"));
    ASSERT_GT(bmp.size(), 14u);
    THtBitmapData b = LoadDIB(TBytes(bmp.begin() + 14, bmp.end()), 24, true);
    const bool palette = bmp[14 + 14] <= 8;
    b.Convertto32(nullptr);
    ASSERT_EQ(size_t(b.Width()) * b.Height() * 3, rgb.size()) << entry.path();
    size_t bad = 0;
    for (Integer y = 0; y < b.Height(); ++y)
      for (Integer x = 0; x < b.Width(); ++x) {
        const Cardinal p = b.GetPixel(x, y);
        const Byte* want = rgb.data() + (size_t(y) * b.Width() + x) * 3;
        // Colour-table pictures hold red, green, blue in memory order; the others
        // hold the colour value.
        const Cardinal r = palette ? p & 0xFF : p >> 16 & 0xFF, bl = palette ? p >> 16 & 0xFF : p & 0xFF;
        if (r != want[0] || (p >> 8 & 0xFF) != want[1] || bl != want[2]) ++bad;
      }
    EXPECT_EQ(bad, 0u) << entry.path();
  }
  EXPECT_GT(files, 0);
}

}  // namespace
