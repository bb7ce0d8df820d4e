// The benchmark scene of the canvases: 10,000 bordered rounded boxes with
// gradients and 10,000 one-pixel lines on a 1024 x 1024 bitmap.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "draw/canvas.h"
#include "draw/pen.h"
#include "vcl/graphics.h"

namespace boxscene {

// Paints one fixed scene through whichever canvas class is passed in, so that different canvases
// are timed on like work. Run() makes the bitmap, box list and pen once, then draws everything
// inside one BeginScene and EndScene pair per iteration.
constexpr Integer kSceneSide = 1024, kSceneBoxes = 10000, kSceneLines = 10000;

struct TBox {
  Single X, Y, W, H;
};

inline std::vector<TBox> Boxes() {
  std::vector<TBox> out;
  // A hundred boxes to a row at steps of 10, so the 30 x 20 boxes overlap: box 1234 starts at
  // (342, 122).
  for (Integer i = 0; i < kSceneBoxes; ++i)
    out.push_back({Single(i % 100 * 10 + 2), Single(i / 100 * 10 + 2), 30, 20});
  return out;
}

template <class TCanvasKind>
void Run(TCanvasKind& c, benchmark::State& State) {
  TBitmap bmp;
  bmp.SetSize(kSceneSide, kSceneSide);
  const std::vector<TBox> boxes = Boxes();
  THtPen pen(0xFF203040, 1);
  for (auto _ : State) {
    THtCanvasScene s;
    s.Init(&bmp.Canvas(), {0, 0, kSceneSide, kSceneSide});
    c.BeginScene(s);
    for (const TBox& b : boxes) {
      // Made anew for each box inside the timed loop, so brush creation counts.
      std::unique_ptr<THtBrush> g(
          THtBrush::ClassInfo().CreateGradient({b.X, b.Y, b.X + b.W, b.Y + b.H}, 0, 0, 180, {b.X, b.Y, b.X + b.W, b.Y + b.H}));
      g->SetGradientColors({0, 1}, {0xFFE3F9FF, 0xFFA5D0E5});
      const TRectF r{b.X, b.Y, b.X + b.W, b.Y + b.H};
      c.FillRoundRect(g.get(), r, 4, 4);
      c.RoundRect(&pen, r, 4, 4);
    }
    // Even lines are vertical, odd ones horizontal.
    for (Integer i = 0; i < kSceneLines; ++i) {
      const Single p = Single(i % kSceneSide);
      if (i % 2)
        c.DrawLine(&pen, 0, p, kSceneSide, p);
      else
        c.DrawLine(&pen, p, 0, p, kSceneSide);
    }
    c.EndScene();
  }
}
}  // namespace boxscene
