// Glyphs placed at quarter pixels: the image back end of Cairo puts every glyph
// at a whole pixel, so a line's glyphs drift by up to half a pixel from where the
// shaper put them and stems come out crisper than in browsers, which place glyphs
// at subpixel positions. Each glyph is rendered once per quarter-pixel phase from
// its (lightly hinted) outline into an alpha mask, kept with its scaled font.
#include <cairo-ft.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>
#include <mutex>
#include <unordered_map>

#include "gdi/rastercairo.h"

namespace {

constexpr int kPhases = 4;
// A font's masks are dropped together once it has this many.
constexpr size_t kMaxMasks = 8192;

// Masks are made a whole number of kSpan bytes wide (the rest blank), so that
// their rows are added into a run's mask kSpan bytes at a time.
constexpr int kSpan = 16;

struct TGlyphMask {
  cairo_surface_t* Mask = nullptr;  // nil: nothing to draw (a blank)
  int Left = 0, Top = 0;            // from the glyph's pixel origin
  // The mask's pixels, read for every glyph placed; Width is the glyph's, Span
  // the mask's (a multiple of kSpan).
  const unsigned char* Data = nullptr;
  int Width = 0, Height = 0, Span = 0, Stride = 0;
};

struct TGlyphMasks {
  std::unordered_map<uint64_t, TGlyphMask> Items;
  // The masks last found, by the low bits of their keys: a run's glyphs are
  // mostly found here, without a lookup in Items.
  static constexpr size_t kRecent = 512;
  std::array<std::pair<uint64_t, const TGlyphMask*>, kRecent> Recent;
  int Colour = -1;  // ColourGlyphs' answer; -1 not known yet
  TGlyphMasks() { Recent.fill({UINT64_MAX, nullptr}); }
  // The mask of Key, made by Make when there is none.
  template <class TMake>
  const TGlyphMask& Find(uint64_t Key, TMake&& Make) {
    auto& recent = Recent[Key % kRecent];
    if (recent.first == Key) return *recent.second;
    auto it = Items.find(Key);
    if (it == Items.end()) it = Items.emplace(Key, Make()).first;
    recent = {Key, &it->second};
    return it->second;
  }
  void Clear() {
    for (auto& [k, m] : Items)
      if (m.Mask) cairo_surface_destroy(m.Mask);
    Items.clear();
    Recent.fill({UINT64_MAX, nullptr});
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
  const int span = (w + kSpan - 1) / kSpan * kSpan;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, span, h);
  cairo_t* c = cairo_create(s);
  cairo_set_scaled_font(c, F);
  g.x = dx - r.Left;
  g.y = -r.Top;
  cairo_glyph_path(c, &g, 1);
  cairo_fill(c);
  cairo_destroy(c);
  cairo_surface_flush(s);
  r.Mask = s;
  r.Data = cairo_image_surface_get_data(s);
  r.Width = w;
  r.Height = h;
  r.Span = span;
  r.Stride = cairo_image_surface_get_stride(s);
  return r;
}


// Masks one glyph's alpha at device pixel (X, Y).
void MaskAt(cairo_t* C, const cairo_matrix_t& M, cairo_surface_t* Mask, double X, double Y) {
  cairo_pattern_t* p = cairo_pattern_create_for_surface(Mask);
  cairo_matrix_t t;
  cairo_matrix_init_translate(&t, -(X - M.x0), -(Y - M.y0));
  cairo_pattern_set_matrix(p, &t);
  cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  cairo_mask(C, p);
  cairo_pattern_destroy(p);
}

// Dst += Src per byte, held at 255, for N bytes (a multiple of kSpan).
void AddSaturated(unsigned char* Dst, const unsigned char* Src, int N) {
#if defined(__SSE2__)
  static_assert(kSpan % 16 == 0);
  for (int x = 0; x < N; x += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + x));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + x), _mm_adds_epu8(d, s));
  }
#else
  for (int x = 0; x < N; ++x) Dst[x] = (unsigned char)std::min(255, Dst[x] + Src[x]);
#endif
}

// The placed glyphs through one mask: their alphas added (as cairo adds a
// run's glyphs) into a scratch the size of their union, then one paint through
// it instead of one per glyph. A lone glyph, or a union too large for the
// scratch, is masked glyph by glyph.
template <class TList>
void DrawPlaced(cairo_t* C, const cairo_matrix_t& M, const TList& Placed, long X0, long Y0, long X1, long Y1) {
  if (Placed.empty()) return;
  const long w = X1 - X0, h = Y1 - Y0;
  if (Placed.size() == 1 || w <= 0 || h <= 0 || w > 8192 || h > 1024) {
    for (const auto& g : Placed) MaskAt(C, M, g.Mask->Mask, double(g.X), double(g.Y));
    return;
  }
  // Room after the union for the blank end of the last mask's span.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, int(w) + kSpan);
  thread_local std::vector<unsigned char> scratch;
  scratch.assign(size_t(stride) * size_t(h), 0);
  for (const auto& g : Placed) {
    const TGlyphMask& m = *g.Mask;
    if (!m.Data) continue;
    for (int y = 0; y < m.Height; ++y)
      AddSaturated(scratch.data() + size_t(g.Y - Y0 + y) * size_t(stride) + size_t(g.X - X0),
                   m.Data + size_t(y) * size_t(m.Stride), m.Span);
  }
  cairo_surface_t* mask =
      cairo_image_surface_create_for_data(scratch.data(), CAIRO_FORMAT_A8, int(w), int(h), stride);
  MaskAt(C, M, mask, double(X0), double(Y0));
  cairo_surface_destroy(mask);
}

}  // namespace

// Whether the glyphs may go through the masks, as far as the target and the
// font's matrices tell: an image target, a matrix that only moves, a plain
// font matrix. Scaled is set when the matrix also scales along the axes: the
// glyphs then go through a font of the device size (ScaledFont).
static bool PlainPlacement(cairo_t* C, cairo_scaled_font_t* F, bool& Scaled) {
  if (cairo_surface_get_type(cairo_get_group_target(C)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_matrix_t m;
  cairo_get_matrix(C, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  const bool scaled = m.xx != 1 || m.yy != 1;
  if (scaled && !(m.xx > 0 && m.yy > 0)) return false;
  Scaled = scaled;
  cairo_scaled_font_get_ctm(F, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  cairo_matrix_t fm;
  cairo_scaled_font_get_font_matrix(F, &fm);
  if (fm.xy != 0 || fm.yx != 0 || cairo_scaled_font_status(F) != CAIRO_STATUS_SUCCESS) return false;
  return cairo_scaled_font_get_type(F) == CAIRO_FONT_TYPE_FT;
}

// F at the size the matrix M gives it on the device (M scales along the axes
// only), with F's options; nil when that size is too small or too large for
// masks. Cairo hands back the same font while one of that size lives, so its
// masks are kept as F's are.
static cairo_scaled_font_t* ScaledFont(cairo_scaled_font_t* F, const cairo_matrix_t& M) {
  cairo_matrix_t fm, id;
  cairo_scaled_font_get_font_matrix(F, &fm);
  fm.xx *= M.xx;
  fm.yy *= M.yy;
  fm.x0 = fm.y0 = 0;
  if (!(std::fabs(fm.xx) >= 1 && std::fabs(fm.xx) <= 512 && std::fabs(fm.yy) >= 1 && std::fabs(fm.yy) <= 512))
    return nullptr;
  cairo_matrix_init_identity(&id);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_scaled_font_get_font_options(F, o);
  cairo_scaled_font_t* d = cairo_scaled_font_create(cairo_scaled_font_get_font_face(F), &fm, &id, o);
  cairo_font_options_destroy(o);
  if (cairo_scaled_font_status(d) == CAIRO_STATUS_SUCCESS) return d;
  cairo_scaled_font_destroy(d);
  return nullptr;
}

// Whether the face has colour glyphs (drawn by Cairo): 1 or 0, -1 when the face
// cannot be had. Asked once per font: locking the face may open its file again.
static int ColourGlyphs(cairo_scaled_font_t* F) {
  FT_Face face = cairo_ft_scaled_font_lock_face(F);
  const int colour = !face ? -1 : FT_HAS_COLOR(face) ? 1 : 0;
  cairo_ft_scaled_font_unlock_face(F);
  return colour;
}

void ShowGlyphsPhased(cairo_t* C, cairo_scaled_font_t* F, const cairo_glyph_t* Glyphs, int N) {
  if (N <= 0 || !F) return;
  bool scaled = false;
  const bool plain = PlainPlacement(C, F, scaled);
  if (plain && scaled) {
    // Under a scale (an SVG view box, a zoom) Cairo would put each glyph at a
    // whole device pixel: the glyphs go at their device places through a font
    // of the device size instead, so they keep their quarter pixels.
    cairo_matrix_t m;
    cairo_get_matrix(C, &m);
    if (cairo_scaled_font_t* d = ScaledFont(F, m)) {
      std::vector<cairo_glyph_t> device(Glyphs, Glyphs + N);
      for (cairo_glyph_t& g : device) cairo_matrix_transform_point(&m, &g.x, &g.y);
      cairo_save(C);
      cairo_identity_matrix(C);
      ShowGlyphsPhased(C, d, device.data(), N);
      cairo_restore(C);
      cairo_scaled_font_destroy(d);
      return;
    }
  }
  std::unique_lock<std::mutex> lock(GMasksLock);
  TGlyphMasks* masks = plain && !scaled ? MasksOf(F) : nullptr;
  if (masks && masks->Colour < 0) masks->Colour = ColourGlyphs(F);
  if (!masks || masks->Colour != 0) {
    lock.unlock();
    cairo_set_scaled_font(C, F);
    cairo_show_glyphs(C, Glyphs, N);
    return;
  }
  cairo_matrix_t m;
  cairo_get_matrix(C, &m);
  // Each glyph's mask at its whole device pixel, so it is copied without
  // resampling.
  struct TPlaced {
    const TGlyphMask* Mask;
    long X, Y;
  };
  thread_local std::vector<TPlaced> placed;
  placed.clear();
  long x0 = LONG_MAX, y0 = LONG_MAX, x1 = LONG_MIN, y1 = LONG_MIN;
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
    const TGlyphMask& g = masks->Find(key, [&] {
      if (masks->Items.size() >= kMaxMasks) {
        // The masks placed so far go first: clearing drops them.
        DrawPlaced(C, m, placed, x0, y0, x1, y1);
        placed.clear();
        x0 = y0 = LONG_MAX, x1 = y1 = LONG_MIN;
        masks->Clear();
      }
      return RenderMask(F, Glyphs[i].index, phase);
    });
    if (!g.Mask) continue;
    const long px = long(ix) + g.Left, py = std::lround(y) + g.Top;
    placed.push_back({&g, px, py});
    x0 = std::min(x0, px);
    y0 = std::min(y0, py);
    x1 = std::max(x1, px + g.Width);
    y1 = std::max(y1, py + g.Height);
  }
  DrawPlaced(C, m, placed, x0, y0, x1, y1);
}
