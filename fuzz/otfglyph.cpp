// Hostile glyph records through decoding, the outline (components included),
// both SVG pictures, point moves and the encoder, whose bytes must decode to
// the points it was given.
//
// Input: up to four glyphs, each a big-endian int16 contour count, a uint16
// length and that many bytes of glyph data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/core_init.h"
#include "draw/paths.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_hmtx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  TOTFReader R(data, size);
  TOTFFont font;
  auto* hhea = new TOTFHHeaderTable(&font);
  hhea->ascender = 900;
  hhea->descender = -100;
  font.Hhea = hhea;
  auto* hmtx = new TOTFHMetricsTable(&font);
  hmtx->Metrics = {{500, 20}};
  font.Hmtx = hmtx;
  auto* glyf = new TOTFGlyphTable(&font);
  font.Glyf = glyf;
  while (R.Remaining() >= 4 && glyf->Glyphs.size() < 4) {
    TOTFGlyph g;
    g.NumberOfContours = R.S16();
    g.Data = R.Bytes(R.U16());
    g.Empty = false;
    // A simple glyph whose data end within its end points is a damaged font.
    try {
      g.Decode();
    } catch (const EHtFontException&) {
      continue;
    }
    glyf->Glyphs.push_back(std::move(g));
  }
  for (size_t i = 0; i < glyf->Glyphs.size(); ++i) {
    TOTFGlyph& g = glyf->Glyphs[i];
    THtCustomPath path;
    g.AddToPath(*glyf, 1, 2, path, 0.5f);
    path.AsString();
    g.AsSVG(*glyf, u" ", 1000);
    g.AsEditableSVG(*glyf, Integer(i), u" ", 1000);
    g.FirstComponent();
    if (g.Points.empty()) continue;
    g.MovePoint(Integer(g.Points.size() / 2), 7, -3);
    TOTFGlyph back;
    back.NumberOfContours = g.NumberOfContours;
    back.Data = g.Data;
    back.Decode();
    if (back.Points.size() != g.Points.size()) std::abort();
    for (size_t k = 0; k < g.Points.size(); ++k)
      if (back.Points[k].X != g.Points[k].X || back.Points[k].Y != g.Points[k].Y ||
          back.Points[k].OnCurve != g.Points[k].OnCurve)
        std::abort();
    // The outline encodes back into a glyph of its own.
    THtCustomPath outline;
    g.AddToPath(*glyf, 0, 0, outline, 1);
    TOTFGlyph encoded;
    try {
      encoded.LoadFromPath(outline);
    } catch (const EHtFontException&) {
      // more points than a glyph holds
    }
  }
  // A subset keeps the glyphs the first one needs, through its components.
  if (!glyf->Glyphs.empty()) {
    glyf->Glyphs[0].Used = true;
    glyf->ClearUnused();
  }
  return 0;
}
