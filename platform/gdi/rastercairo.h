// What the raster core's files share about Cairo (private to platform/gdi).
#pragma once

#include <cairo.h>

#include "gdi/raster.h"

// Width (in user units), cap, join and miter limit of a stroke.
void ApplyStrokeShape(cairo_t* Cr, const TRasterStroke& S, double Width, TRasterCap Cap);
cairo_matrix_t ToCairo(const TRasterMatrix& M);
TRasterMatrix FromCairo(const cairo_matrix_t& M);
// Shows glyphs of F at quarter-pixel places on image targets (whole pixels
// otherwise, as Cairo does); the source is the context's.
void ShowGlyphsPhased(cairo_t* C, cairo_scaled_font_t* F, const cairo_glyph_t* Glyphs, int N);
