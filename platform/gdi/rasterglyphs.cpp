// Glyphs placed at quarter pixels: the image back end of Cairo puts every glyph
// at a whole pixel, so a line's glyphs drift by up to half a pixel from where the
// shaper put them and stems come out crisper than in browsers, which place glyphs
// at subpixel positions. Each glyph is rendered once per quarter-pixel phase from
// its (lightly hinted) outline into an alpha mask, kept with its scaled font.
#include <cairo-ft.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "gdi/rastercairo.h"

namespace {

constexpr int kPhases = 4;
// A font's masks are dropped together once it has this many.
constexpr size_t kMaxMasks = 8192;

struct TGlyphMask {
  cairo_surface_t* Mask = nullptr;  // nil: nothing to draw (a blank)
  int Left = 0, Top = 0;            // from the glyph's pixel origin
};

struct TGlyphMasks {
  std::unordered_map<uint64_t, TGlyphMask> Items;
  void Clear() {
    for (auto& [k, m] : Items)
      if (m.Mask) cairo_surface_destroy(m.Mask);
    Items.clear();
  }
  ~TGlyphMasks() { Clear(); }
};

const cairo_user_data_key_t kMasksKey{};
std::mutex GMasksLock;

void FreeMasks(void* P) { delete static_cast<TGlyphMasks*>(P); }

TGlyphMasks* MasksOf(cairo_scaled_font_t* F) {
  auto* m = static_cast<TGlyphMasks*>(cairo_scaled_font_get_user_data(F, &kMasksKey));
  if (m) return m;
  m = new TGlyphMasks;
  if (cairo_scaled_font_set_user_data(F, &kMasksKey, m, FreeMasks) != CAIRO_STATUS_SUCCESS) {
    delete m;
    return nullptr;
  }
  return m;
}

TGlyphMask RenderMask(cairo_scaled_font_t* F, unsigned long Glyph, int Phase) {
  TGlyphMask r;
  cairo_glyph_t g{Glyph, 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(F, &g, 1, &e);
  if (!(e.width > 0 && e.height > 0) || !std::isfinite(e.x_bearing) || !std::isfinite(e.y_bearing) ||
      e.width > 4096 || e.height > 4096)
    return r;
  const double dx = double(Phase) / kPhases;
  r.Left = int(std::floor(dx + e.x_bearing)) - 1;
  r.Top = int(std::floor(e.y_bearing)) - 1;
  const int w = int(std::ceil(dx + e.x_bearing + e.width)) + 1 - r.Left;
  const int h = int(std::ceil(e.y_bearing + e.height)) + 1 - r.Top;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* c = cairo_create(s);
  cairo_set_scaled_font(c, F);
  g.x = dx - r.Left;
  g.y = -r.Top;
  cairo_glyph_path(c, &g, 1);
  cairo_fill(c);
  cairo_destroy(c);
  cairo_surface_flush(s);
  r.Mask = s;
  return r;
}

}  // namespace

// Whether the glyphs may go through the masks: an image target, a matrix that
// only moves, a plain font matrix, and no colour glyphs.
static bool PhasedGlyphs(cairo_t* C, cairo_scaled_font_t* F) {
  if (cairo_surface_get_type(cairo_get_group_target(C)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_matrix_t m;
  cairo_get_matrix(C, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  cairo_scaled_font_get_ctm(F, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  cairo_matrix_t fm;
  cairo_scaled_font_get_font_matrix(F, &fm);
  if (fm.xy != 0 || fm.yx != 0 || cairo_scaled_font_status(F) != CAIRO_STATUS_SUCCESS) return false;
  if (cairo_scaled_font_get_type(F) != CAIRO_FONT_TYPE_FT) return false;
  FT_Face face = cairo_ft_scaled_font_lock_face(F);
  const bool colour = !face || FT_HAS_COLOR(face);
  cairo_ft_scaled_font_unlock_face(F);
  return !colour;
}

void ShowGlyphsPhased(cairo_t* C, cairo_scaled_font_t* F, const cairo_glyph_t* Glyphs, int N) {
  if (N <= 0 || !F) return;
  if (!PhasedGlyphs(C, F)) {
    cairo_set_scaled_font(C, F);
    cairo_show_glyphs(C, Glyphs, N);
    return;
  }
  cairo_matrix_t m;
  cairo_get_matrix(C, &m);
  std::lock_guard<std::mutex> lock(GMasksLock);
  TGlyphMasks* masks = MasksOf(F);
  if (!masks) return;
  for (int i = 0; i < N; ++i) {
    const double x = Glyphs[i].x + m.x0, y = Glyphs[i].y + m.y0;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7) continue;
    double ix = std::floor(x);
    int phase = int(std::lround((x - ix) * kPhases));
    if (phase == kPhases) {
      phase = 0;
      ix += 1;
    }
    const uint64_t key = uint64_t(Glyphs[i].index) * kPhases + uint64_t(phase);
    auto it = masks->Items.find(key);
    if (it == masks->Items.end()) {
      if (masks->Items.size() >= kMaxMasks) masks->Clear();
      it = masks->Items.emplace(key, RenderMask(F, Glyphs[i].index, phase)).first;
    }
    const TGlyphMask& g = it->second;
    if (!g.Mask) continue;
    // Whole device pixels, so the mask is copied without resampling.
    const double px = ix + g.Left - m.x0, py = std::lround(y) + g.Top - m.y0;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(g.Mask);
    cairo_matrix_t t;
    cairo_matrix_init_translate(&t, -px, -py);
    cairo_pattern_set_matrix(p, &t);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_mask(C, p);
    cairo_pattern_destroy(p);
  }
}
