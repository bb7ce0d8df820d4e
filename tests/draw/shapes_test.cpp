// The default shape operations drawn on the Cairo test canvas, pixel for pixel
// against pictures of the promised geometry:
//  - lines, rectangles, ellipses, arcs, FillRoundRect, DrawCheck and DrawWavyLine
//    against rsvg-convert's rendering of SVG shapes written from the operations'
//    rules (tools/golden/canvas_shapes.py);
//  - RoundRect, DrawButton and DrawRadio against pictures of their own, pinned
//    after a look (their overlapping strokes have no plain SVG counterpart).
// With VM_SHAPES_OUT set to a folder, each scene is also written there as a PNG;
// copying one over its pinned picture re-pins it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "testcanvas.h"

namespace {

constexpr Integer kWidth = 100, kHeight = 60;

struct TScene {
  const char* Name;
  std::function<void(TTestCanvas&)> Draw;
  // Pixels allowed to differ by more than 10 %: anti-aliased edges that two
  // rasterisers place differently.
  int Allowed;
};

void Line(TTestCanvas& c, Cardinal Color, Single Width, Single x1, Single y1, Single x2, Single y2) {
  THtPen pen(Color, Width);
  c.DrawLine(&pen, x1, y1, x2, y2);
}

void Arc(TTestCanvas& c, Cardinal Color, Single Width, Single X, Single Y, Single w, Single h, Single Start, Single Sweep) {
  THtPen pen(Color, Width);
  c.DrawArc(&pen, X, Y, w, h, Start, Sweep);
}

const TScene kScenes[] = {
    {"lines",
     [](TTestCanvas& c) {
       Line(c, 0xFF000000, 1, 10, 10.5f, 90, 10.5f);
       Line(c, 0xFFCC0000, 3, 10, 20, 90, 50);
       Line(c, 0xFF0000CC, 2, 50, 5, 52, 55);
     },
     0},
    {"rectangles",
     [](TTestCanvas& c) {
       THtPen pen(0xFF0000CC, 2);
       c.DrawRectangle(&pen, 10, 10, 50, 30);
       THtBrush brush(0xFF00AA00);
       c.FillRectangle(&brush, 65.5f, 15.25f, 25, 35);
     },
     0},
    {"ellipses",
     [](TTestCanvas& c) {
       THtPen pen(0xFF000000, 2);
       c.DrawEllipse(&pen, 8, 6, 50, 40);
       THtBrush brush(0xFFCC0000);
       c.FillEllipse(&brush, 62, 10, 30, 44);
     },
     4},
    {"arcs",
     [](TTestCanvas& c) {
       Arc(c, 0xFF000000, 2, 5, 5, 50, 50, 30, 200);
       Arc(c, 0xFF0000CC, 3, 50, 10, 45, 30, -45, 120);
       Arc(c, 0xFFCC0000, 1, 20, 20, 70, 35, 200, -100);
     },
     4},
    {"roundfill",
     [](TTestCanvas& c) {
       THtBrush blue(0xFF3366CC), brown(0xFFCC6633);
       c.FillRoundRect(&blue, TRectF{10, 8, 60, 52}, 10, 6);
       c.FillRoundRect(&brown, TRectF{70, 10, 90, 50}, 4, 12);
     },
     4},
    {"checks",
     [](TTestCanvas& c) {
       c.DrawCheck(TRectF{10, 10, 26, 26}, 96, false, false, false, false);
       c.DrawCheck(TRectF{40, 10, 56, 26}, 96, true, false, true, false);
       c.DrawCheck(TRectF{70, 10, 86, 26}, 96, true, true, false, true);
       c.DrawCheck(TRectF{10.5f, 35.5f, 26.5f, 51.5f}, 96, true, false, false, false);
     },
     0},
    {"wavy",
     [](TTestCanvas& c) {
       THtPen black(0xFF000000, 1), red(0xFFCC0000, 2);
       c.DrawWavyLine(10, 20, 90, 20, &black);
       c.DrawWavyLine(10.5f, 40, 77, 40, &red);
     },
     0},
    // Pinned.
    {"roundrect",
     [](TTestCanvas& c) {
       THtPen thin(0xFF000000, 1), wide(0x80CC0000, 4);
       c.RoundRect(&thin, TRectF{6, 6, 46, 54}, 8, 8);
       c.RoundRect(&wide, TRectF{54, 8, 94, 30}, 6, 4);
       c.RoundRect(&thin, TRectF{54, 36, 94, 54}, 30, 5);  // radius over the box: an ellipse
     },
     0},
    {"buttons",
     [](TTestCanvas& c) {
       c.DrawButton(TRectF{5, 5, 95, 20}, 96, false, false, false, false);
       c.DrawButton(TRectF{5, 23, 95, 38}, 96, false, false, true, false);
       c.DrawButton(TRectF{5, 41, 95, 56}, 96, false, true, false, false);
     },
     0},
    {"radios",
     [](TTestCanvas& c) {
       c.DrawRadio(TRectF{8, 8, 24, 24}, 96, false, false, false, false);
       c.DrawRadio(TRectF{32, 8, 48, 24}, 96, true, false, false, false);
       c.DrawRadio(TRectF{56, 8, 72, 24}, 96, true, false, true, false);
       c.DrawRadio(TRectF{80, 8, 96, 24}, 96, true, false, false, true);
       c.DrawRadio(TRectF{8, 32, 40, 56}, 96, true, false, false, false);
     },
     0},
};

TBytes ReadFile(const std::string& Name) {
  TFileStream f(UTF8ToString(Name), fmOpenRead);
  TBytes b(size_t(f.Size()));
  f.ReadBuffer(b.data(), Int64(b.size()));
  return b;
}

TEST(Shapes, DrawAsTheirGeometry) {
  const char* out = std::getenv("VM_SHAPES_OUT");
  for (const TScene& s : kScenes) {
    TTestCanvas c(kWidth, kHeight);
    s.Draw(c);
    c.Surface()->Flush();
    if (out) c.Surface()->SaveToPNG(UTF8ToString(std::string(out) + "/" + s.Name + ".png"));
    TTestImage want;
    want.LoadFromBytes(ReadFile(std::string("tests/fixtures/draw/shapes/") + s.Name + ".png"));
    ASSERT_TRUE(want.Loaded()) << s.Name;
    ASSERT_EQ(want.Width, kWidth) << s.Name;
    ASSERT_EQ(want.Height, kHeight) << s.Name;
    int differing = 0, drawn = 0;
    for (Integer y = 0; y < kHeight; ++y)
      for (Integer x = 0; x < kWidth; ++x) {
        const Cardinal a = c.Pixel(x, y), b = want.Surface()->Pixel(x, y);
        int d = 0;
        for (int k = 0; k < 32; k += 8) d = std::max(d, std::abs(int(a >> k & 255) - int(b >> k & 255)));
        differing += d > 25;
        drawn += (a & 0xFFFFFF) != 0xFFFFFF;
      }
    EXPECT_LE(differing, s.Allowed) << s.Name;
    EXPECT_GT(drawn, 50) << s.Name;  // the scene drew something
  }
}

}  // namespace
