#include "fonts/otfglyphencoder.h"

#include <algorithm>
#include <cmath>

#include "fonts/otftables_glyf.h"

namespace {

inline Single S(double v) { return Single(v); }

// A path coordinate as a glyph coordinate: nearest integer, halves to even,
// held to the 16-bit range.
SmallInt GlyphCoord(Single v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(std::clamp<double>(v, -32768.0, 32767.0));
  return SmallInt(r);
}

// Equal flags after the first become runs: the run's flag with the repeat bit
// and the count of further points. The first flag never joins a run; the
// second counts as a run of its own when it equals the first.
TBytes RepeatRuns(const TBytes& F) {
  TBytes out;
  out.reserve(F.size());
  if (F.empty()) return out;
  out.push_back(F[0]);
  size_t i = 1;
  while (i < F.size()) {
    size_t j = i + 1;
    while (j < F.size() && F[j] == F[i]) ++j;
    const size_t len = j - i;
    if (len == 1 && !(i == 1 && F[1] == F[0])) {
      out.push_back(F[i]);
    } else {
      // The repeat count is one byte: longer runs are split.
      for (size_t k = 0; k < len;) {
        const size_t c = std::min<size_t>(len - k, 256);
        out.push_back(uint8_t(F[i] | 8));
        out.push_back(uint8_t(c - 1));
        k += c;
      }
    }
    i = j;
  }
  return out;
}

}  // namespace

TPointF MidPoint(const TPointF& A, const TPointF& B) {
  return {S((double(A.X) + B.X) / 2), S((double(A.Y) + B.Y) / 2)};
}

TCubicHalves SplitCubic(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3) {
  const TPointF m01 = MidPoint(P0, P1), m12 = MidPoint(P1, P2), m23 = MidPoint(P2, P3);
  const TPointF m012 = MidPoint(m01, m12), m123 = MidPoint(m12, m23);
  const TPointF m = MidPoint(m012, m123);
  return {{P0, m01, m012, m}, {m, m123, m23, P3}};
}

TPointF QuadraticControlPoint(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3) {
  const TPointF a = MidPoint(P1, P2), b = MidPoint(P0, P3);
  return {S(a.X + (double(a.X) - b.X) / 2), S(a.Y + (double(a.Y) - b.Y) / 2)};
}

TPointFArray CubicToQuadratics(const TPointFArray& Points) {
  if (Points.size() < 4) return Points;
  const TCubicHalves h = SplitCubic(Points[0], Points[1], Points[2], Points[3]);
  const auto& f = h.First;
  const auto& s = h.Second;
  return {Points[0], QuadraticControlPoint(f[0], f[1], f[2], f[3]), f[3],
          QuadraticControlPoint(s[0], s[1], s[2], s[3]), Points[3]};
}

TOTFPackedPoints PackGlyphPoints(const std::vector<TOTFGlyphPoint>& Points) {
  TOTFPackedPoints r;
  TBytes flags;
  flags.reserve(Points.size());
  for (const TOTFGlyphPoint& p : Points) {
    uint8_t f = p.OnCurve ? 1 : 0;
    auto coord = [&f](Integer v, uint8_t shortBit, uint8_t sameBit, TBytes& out) {
      if (v == 0) {
        f |= sameBit;
      } else if (v > 255 || v < -255) {
        out.push_back(uint8_t(Word(v) >> 8));
        out.push_back(uint8_t(v));
      } else {
        f |= shortBit;
        if (v > 0) f |= sameBit;
        out.push_back(uint8_t(v > 0 ? v : -v));
      }
    };
    coord(p.X, 2, 16, r.XBytes);
    coord(p.Y, 4, 32, r.YBytes);
    flags.push_back(f);
  }
  r.Flags = RepeatRuns(flags);
  return r;
}

namespace {

// EndPoints, the instructions, then the packed points: the glyph data after
// the header.
TBytes GlyphData(const std::vector<Word>& EndPoints, const TBytes& Instructions, const TOTFPackedPoints& P) {
  TOTFWriter W;
  for (Word e : EndPoints) W.U16(e);
  W.U16(Word(Instructions.size()));
  W.Bytes(Instructions);
  W.Bytes(P.Flags);
  W.Bytes(P.XBytes);
  W.Bytes(P.YBytes);
  return std::move(W.Data());
}

}  // namespace

void TOTFGlyph::LoadFromPath(const THtCustomPath& Path) {
  Points.clear();
  EndPoints.clear();
  Instructions.clear();
  InstructionLength = 0;
  auto add = [this](const TPointF& p, bool onCurve) {
    TOTFGlyphPoint g;
    g.X = GlyphCoord(p.X);
    g.Y = GlyphCoord(p.Y);
    g.OnCurve = onCurve ? 1 : 0;
    Points.push_back(g);
  };
  for (const THtPathRec& r : Path.Recs) {
    switch (r.Kind) {
      case prMoveTo:
        if (r.Points.empty()) break;
        add(r.Points[0], true);
        if (Points.size() > 1) Points[Points.size() - 2].EndOfContour = 1;
        break;
      case prLineTo:
        if (!r.Points.empty()) add(r.Points[0], true);
        break;
      case prCurveTo:
        // Every segment starts at the point last stored.
        for (size_t s = 0; s + 3 < r.Points.size(); s += 3) {
          const TPointF start = Points.empty() ? TPointF{} : TPointF{Single(Points.back().X), Single(Points.back().Y)};
          const TPointFArray q = CubicToQuadratics({start, r.Points[s + 1], r.Points[s + 2], r.Points[s + 3]});
          add(q[1], false);
          add(q[2], true);
          add(q[3], false);
          add(q[4], true);
        }
        break;
      case prCloseFigure:
        if (!Points.empty()) Points.back().EndOfContour = 1;
        break;
      default:
        break;
    }
  }
  if (Points.size() > 65536) throw EHtFontException(u"Glyph outline has too many points");

  // Bounds over the absolute points, then every point but the first becomes
  // its offset from the one before.
  XMin = YMin = XMax = YMax = 0;
  if (!Points.empty()) {
    XMin = XMax = Points[0].X;
    YMin = YMax = Points[0].Y;
  }
  for (size_t i = Points.size(); i-- > 1;) {
    TOTFGlyphPoint& p = Points[i];
    XMin = std::min(XMin, p.X);
    YMin = std::min(YMin, p.Y);
    XMax = std::max(XMax, p.X);
    YMax = std::max(YMax, p.Y);
    p.X = SmallInt(p.X - Points[i - 1].X);
    p.Y = SmallInt(p.Y - Points[i - 1].Y);
  }
  if (Points.empty()) Points.push_back({0, 0, 1, 1});

  for (size_t i = 0; i < Points.size(); ++i)
    if (Points[i].EndOfContour) EndPoints.push_back(Word(i));
  const Word last = Word(Points.size() - 1);
  if (EndPoints.empty() || EndPoints.back() != last) EndPoints.push_back(last);
  if (EndPoints.size() > 32767) throw EHtFontException(u"Glyph outline has too many contours");
  NumberOfContours = SmallInt(EndPoints.size());

  const TOTFPackedPoints packed = PackGlyphPoints(Points);
  Flags = packed.Flags;
  Data = GlyphData(EndPoints, Instructions, packed);
  Empty = false;
  MarkContourEnds();
}

void TOTFGlyph::EncodePoints() {
  if (NumberOfContours <= 0 || Points.empty()) return;
  // Contour ends beyond the points (a glyph cut short) are dropped, and the
  // last point always ends a contour.
  const size_t n = Points.size();
  EndPoints.erase(std::remove_if(EndPoints.begin(), EndPoints.end(), [n](Word e) { return e >= n; }),
                  EndPoints.end());
  if (EndPoints.empty() || EndPoints.back() != n - 1) EndPoints.push_back(Word(n - 1));
  while (EndPoints.size() > 32767) EndPoints.erase(EndPoints.end() - 2);
  NumberOfContours = SmallInt(EndPoints.size());
  for (TOTFGlyphPoint& p : Points) p.EndOfContour = 0;
  MarkContourEnds();

  // The bounds over the absolute points, accumulated in 16 bits as decoded.
  SmallInt x = 0, y = 0;
  for (size_t i = 0; i < n; ++i) {
    x = SmallInt(x + Points[i].X);
    y = SmallInt(y + Points[i].Y);
    if (i == 0) {
      XMin = XMax = x;
      YMin = YMax = y;
    } else {
      XMin = std::min(XMin, x);
      YMin = std::min(YMin, y);
      XMax = std::max(XMax, x);
      YMax = std::max(YMax, y);
    }
  }

  const TOTFPackedPoints packed = PackGlyphPoints(Points);
  Flags = packed.Flags;
  InstructionLength = Word(Instructions.size());
  Data = GlyphData(EndPoints, Instructions, packed);
}
