// TrueType simple glyphs from device-independent paths: cubic segments become
// pairs of quadratic ones, and glyph points are packed into point flags (with
// repeat runs) and short or long coordinates. TOTFGlyph::LoadFromPath and
// TOTFGlyph::EncodePoints are written here.
#pragma once

#include <array>
#include <vector>

#include "draw/paths.h"

struct TOTFGlyphPoint;

// ((A.x + B.x) / 2, (A.y + B.y) / 2), computed in double precision.
TPointF MidPoint(const TPointF& A, const TPointF& B);

struct TCubicHalves {
  std::array<TPointF, 4> First, Second;
};
// De Casteljau subdivision of the cubic P0..P3 at t = 0.5.
TCubicHalves SplitCubic(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3);
// The control point of the quadratic that stands for the cubic P0..P3:
// (3 (P1 + P2) - (P0 + P3)) / 4.
TPointF QuadraticControlPoint(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3);
// The cubic made of the first four points as two quadratic segments: start,
// control, joining point, control, end. Three points or fewer come back unchanged.
TPointFArray CubicToQuadratics(const TPointFArray& Points);

// The stored form of glyph points (offsets from their predecessors): one flag
// per point, equal flags after the first gathered into repeat runs of at most
// 256, and the x and y coordinate bytes.
struct TOTFPackedPoints {
  TBytes Flags, XBytes, YBytes;
};
TOTFPackedPoints PackGlyphPoints(const std::vector<TOTFGlyphPoint>& Points);
