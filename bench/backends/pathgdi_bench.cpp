// Every DejaVuSans outline at 64 px built, ended and replayed through THtPathGDI
// beside THtPathDX building and ending the same; and the GDI region with 100
// point tests per glyph beside cairo_in_fill on the same paths.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "backends/pathdx.h"
#include "backends/pathgdi.h"
#include "benchglyphs.h"

namespace {

using benchglyphs::BuildGlyphPath;

// Compares path work in two pairs. The first builds new path objects from the shared glyph lists
// in each round, and the THtPathGDI side also replays them into one memory DC. The second counts
// how many probe points fall inside each glyph, through a region on one side and Cairo's own fill
// test on the other. All four count glyphs as items.
void BM_PathGDIBuildReplay(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (auto _ : state) {
    for (const auto& g : benchglyphs::Glyphs()) {
      THtPathGDI p;
      BuildGlyphPath(p, g);
      p.EndPath();
      p.ReplayPath(dc, true);
    }
  }
  DeleteDC(dc);
  state.SetItemsProcessed(state.iterations() * int64_t(benchglyphs::Glyphs().size()));
}
BENCHMARK(BM_PathGDIBuildReplay)->Unit(benchmark::kMillisecond);

void BM_PathDXBuildEnd(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& g : benchglyphs::Glyphs()) {
      THtPathDX p;
      BuildGlyphPath(p, g);
      p.EndPath();
      // Asks for the geometry without drawing it, and keeps the result from being optimised away.
      benchmark::DoNotOptimize(p.Geometry());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(benchglyphs::Glyphs().size()));
}
BENCHMARK(BM_PathDXBuildEnd)->Unit(benchmark::kMillisecond);

// 100 points spread over the 64 x 64 cell.
constexpr int kGlyphProbes = 100;
// The odd multiplier spreads successive probes across the cell and the modulo keeps them in 0 to
// 63: with ProbeY, i = 2 gives (10, 49).
int ProbeX(int i) { return (i * 37) % 64; }
int ProbeY(int i) { return (i * 53 + 7) % 64; }

void BM_PathGDIRegion100(benchmark::State& state) {
  std::vector<std::unique_ptr<THtPathGDI>> paths;
  // Paths are built and ended once, untimed, so the loop measures making regions and testing
  // points.
  for (const auto& g : benchglyphs::Glyphs()) {
    paths.push_back(std::make_unique<THtPathGDI>());
    BuildGlyphPath(*paths.back(), g);
    paths.back()->EndPath();
  }
  for (auto _ : state) {
    int hits = 0;
    for (auto& p : paths) {
      // A fresh region each round, as a path's first hit test makes it.
      if (p->fRegion) {
        DeleteObject(p->fRegion);
        // Cleared along with the deletion, so the stale handle is not taken for a live region.
        p->fRegion = nullptr;
      }
      HRGN r = p->GetRegion();
      for (int i = 0; i < kGlyphProbes; ++i) hits += PtInRegion(r, ProbeX(i), ProbeY(i));
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(paths.size()));
}
BENCHMARK(BM_PathGDIRegion100)->Unit(benchmark::kMillisecond);

void BM_CairoInFill100(benchmark::State& state) {
  // One pixel is enough, because cairo_in_fill tests the path alone and ignores the surface's
  // size.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    int hits = 0;
    for (const auto& g : benchglyphs::Glyphs()) {
      cairo_new_path(cr);
      for (const benchglyphs::TOp& o : g) {
        if (o.Kind == 'M') cairo_move_to(cr, o.P[0], o.P[1]);
        else if (o.Kind == 'L') cairo_line_to(cr, o.P[0], o.P[1]);
        else if (o.Kind == 'C') cairo_curve_to(cr, o.P[0], o.P[1], o.P[2], o.P[3], o.P[4], o.P[5]);
        else cairo_close_path(cr);
      }
      // The half moves the test to the pixel's centre: probe (10, 49) is tested at (10.5, 49.5).
      for (int i = 0; i < kGlyphProbes; ++i) hits += cairo_in_fill(cr, ProbeX(i) + 0.5, ProbeY(i) + 0.5);
    }
    benchmark::DoNotOptimize(hits);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * int64_t(benchglyphs::Glyphs().size()));
}
BENCHMARK(BM_CairoInFill100)->Unit(benchmark::kMillisecond);

}  // namespace
