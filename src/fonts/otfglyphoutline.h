// Glyph outlines: the absolute points of a glyph with the components of a
// composite glyph placed, the implied on-curve points of quadratic contours,
// and from them the drawing layer's paths and the SVG pictures of the glyph
// table and the glyph editor (TOTFGlyph::AddToPath, AsSVG and AsEditableSVG
// are written here).
#pragma once

#include <vector>

#include "rtl/types.h"

class TOTFGlyphTable;
struct TOTFGlyph;

struct TOTFOutlinePoint {
  double X = 0, Y = 0;
  bool OnCurve = false;
  bool EndOfContour = false;
};
using TOTFOutline = std::vector<TOTFOutlinePoint>;

// The glyph's points in font units, y upwards, appended to Out; every glyph's
// last point ends a contour. A composite glyph gives the points of each of its
// components, transformed by its 2x2 matrix and moved by its offset or by its
// pair of matching points. Components that are missing, that lead back to a
// glyph being expanded, or beyond a bounded amount of work add nothing.
void OTFGlyphPoints(const TOTFGlyphTable& Table, const TOTFGlyph& Glyph, TOTFOutline& Out);

// The contours with their implied on-curve points made explicit, so that every
// off-curve point lies between two on-curve ones and every contour of two or
// more points starts and ends on the curve. An implied point between two
// off-curve points is their exact midpoint. A contour that starts off the
// curve starts at its last
// point when that one is on the curve, else at the midpoint of its first and
// last points; a contour that ends off the curve gets its start point again.
TOTFOutline OTFCompleteContours(const TOTFOutline& Points);
