/*
 * Records drawing calls as an EMF byte stream and plays such streams, its own or from elsewhere,
 * into a raster context. A recorded call is stored twice: a tagged comment holds it in full
 * precision, and plain EMF records after it approximate it for readers that do not know the tag.
 * The writer appends to one growing buffer and patches sizes and counts back in, so opening and
 * closing steps must stay paired and in order. The player draws a tagged comment from its private
 * data and steps over the counted plain records, and it interprets untagged records one by one. A
 * call's string and the pixels of a drawn image exist only in the plain records, which lets the
 * text patcher change a recording without touching the private data.
 */
#include "gdiplus/gpmetafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "gdiplus/gdiplus.h"

namespace {

constexpr Cardinal EmfSignature = 0x464D4520;  // " EMF"
// Play compares this value with the first four data bytes of a comment. If it changes, recordings
// made earlier are drawn from their plain records instead of the private data.
constexpr Cardinal RecordTag = 0x43524D56;     // "VMRC": a call as the raster core draws it
// The high bit marks a stock object rather than a slot. Recorded calls select one of these before
// deleting slot 1, so the slot is not deleted while it is still selected.
constexpr Cardinal StockNullBrush = 0x80000005, StockNullPen = 0x80000008, StockSystemFont = 0x8000000D;
// Limits how deep EMR_SAVEDC records can nest in playback, and so how far a file can grow the
// saved state stack.
constexpr Integer MaxSavedStates = 4096;

// These values are written into files as the op byte and matched in PlayCall, so existing ones
// must keep their numbers.
enum TRecordOp : Byte { ropClear = 1, ropFill, ropStroke, ropImage, ropText };

Integer ClampToInt32(double V) {
  // NaN fails comparison with itself and becomes 0, because clamp would pass it on and lround has
  // no defined result for it. Infinities end at the limits, which lie just inside the 32-bit
  // range. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (!(V == V)) return 0;
  return Integer(std::lround(std::clamp(V, -2147483000.0, 2147483000.0)));
}

Cardinal ColorRef(const TRasterColor& C) {
  // Red lands in the low byte and alpha is dropped, so the plain records are opaque. {1, 0.5, 0}
  // gives 255, 128 and 0, that is 0x0080FF.
  auto b = [](double V) { return Cardinal(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
  return b(C.R) | (b(C.G) << 8) | (b(C.B) << 16);
}

// ---- Gradients as bands of plain fills ----

using TPolygon = std::vector<TRasterPoint>;

// The path's figures as polygons, each Bezier as 16 lines.
std::vector<TPolygon> Flatten(const TRasterPath& P) {
  std::vector<TPolygon> out;
  const auto& pts = P.Points();
  // k is the index of the next unread point: a move or line takes one, a curve three, a close
  // none. Each branch must advance it even when it draws nothing, or later operations would read
  // the wrong points.
  size_t k = 0;
  for (TRasterPath::TOp op : P.Ops()) {
    switch (op) {
      case TRasterPath::opMove:
        out.emplace_back();
        out.back().push_back(pts[k++]);
        break;
      case TRasterPath::opLine:
        if (out.empty()) out.emplace_back();
        out.back().push_back(pts[k++]);
        break;
      case TRasterPath::opCurve: {
        // A curve needs a start point. Without one it is left out, but its three points are still
        // consumed.
        if (out.empty() || out.back().empty()) {
          k += 3;
          break;
        }
        const TRasterPoint a = out.back().back(), b = pts[k], c = pts[k + 1], d = pts[k + 2];
        // Starting at i = 1 avoids repeating the point the curve starts from. At i = 16, u is 0
        // and w3 is 1, so the last point is exactly the curve's end.
        for (int i = 1; i <= 16; ++i) {
          const double t = i / 16.0, u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          out.back().push_back({w0 * a.X + w1 * b.X + w2 * c.X + w3 * d.X, w0 * a.Y + w1 * b.Y + w2 * c.Y + w3 * d.Y});
        }
        k += 3;
        break;
      }
      case TRasterPath::opClose:
        // Nothing to add, since ClipConvex joins the last point of a polygon to its first anyway.
        break;
    }
  }
  return out;
}

// The part of a polygon inside a convex one (Sutherland and Hodgman): clipping
// every figure alone keeps the winding numbers inside the convex area.
TPolygon ClipConvex(TPolygon Poly, const TPolygon& Clip) {
  // Twice the signed area tells which way Clip runs. The sign taken from it makes side()
  // non-negative inside for either direction, so callers may pass clockwise or counterclockwise
  // polygons, including ones mirrored by a matrix.
  double area = 0;
  for (size_t i = 0; i < Clip.size(); ++i) {
    const TRasterPoint& a = Clip[i];
    const TRasterPoint& b = Clip[(i + 1) % Clip.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  const double sign = area < 0 ? -1 : 1;
  // Each pass cuts what is left of Poly by the line through one clip edge. The loop stops early
  // once nothing remains, and the caller then gets an empty polygon.
  for (size_t i = 0; i < Clip.size() && !Poly.empty(); ++i) {
    const TRasterPoint a = Clip[i], b = Clip[(i + 1) % Clip.size()];
    const auto side = [&](const TRasterPoint& p) { return sign * ((b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X)); };
    TPolygon out;
    for (size_t j = 0; j < Poly.size(); ++j) {
      const TRasterPoint p = Poly[j], q = Poly[(j + 1) % Poly.size()];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) out.push_back(p);
      // Exactly one of the two distances is negative here, so sp - sq cannot be zero. With sp = 3
      // and sq = -1, t is 3/4 and the new point lies three quarters of the way from p to q. It is
      // added after p to keep the points in order.
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        out.push_back({p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y)});
      }
    }
    Poly = std::move(out);
  }
  return Poly;
}

// The paint's colour at position T, continued beyond 0 and 1 as it extends;
// false where it paints nothing.
bool ColorAt(const TRasterPaint& P, double T, TRasterColor& C) {
  // Stops must not be empty, which FillBanded checks before it gets here, and the search below
  // expects them in ascending order of position.
  switch (P.Extend) {
    case reNone:
      if (T < 0 || T > 1) return false;
      break;
    case reRepeat:
      // Keeps the fractional part, also for negative positions: 2.25 becomes 0.25 and -0.25
      // becomes 0.75.
      T -= std::floor(T);
      break;
    case reReflect:
      // Measures the distance to the nearest even number, which runs up and down in turn: 1.25
      // becomes |1.25 - 2| = 0.75, and 2.25 becomes 0.25.
      T = std::fabs(T - 2 * std::floor(T / 2 + 0.5));
      break;
    default:
      T = std::clamp(T, 0.0, 1.0);
      break;
  }
  const std::vector<TRasterStop>& s = P.Stops;
  if (T <= s.front().Position) {
    C = s.front().Color;
    return true;
  }
  // The first stop at or beyond T ends the span. Where two stops share a position, the earlier
  // colour applies at that position and the later one just after it, which gives a hard edge.
  // Between stops at 0.2 and 0.6, T = 0.3 gives f = 0.25.
  for (size_t i = 1; i < s.size(); ++i)
    if (T <= s[i].Position) {
      const double d = s[i].Position - s[i - 1].Position, f = d > 0 ? (T - s[i - 1].Position) / d : 1;
      const TRasterColor& a = s[i - 1].Color;
      const TRasterColor& b = s[i].Color;
      C = {a.R + f * (b.R - a.R), a.G + f * (b.G - a.G), a.B + f * (b.B - a.B), a.A + f * (b.A - a.A)};
      return true;
    }
  C = s.back().Color;
  return true;
}

// A linear or radial paint over the path as plain fills of one colour each:
// bands across a linear gradient's line, discs from a radial one's outside in
// (each the circle of its position, between the focus and the ellipse). Fill(polygons, colour) writes one fill;
// false when the paint is of another kind or cannot be placed.
template <class F>
bool FillBanded(const TRasterPath& P, const TRasterPaint& Paint, F&& Fill) {
  // Each return of false comes before the first call of Fill, so the caller can then write a
  // single plain fill without painting twice.
  if ((Paint.Kind != rpLinear && Paint.Kind != rpRadial) || Paint.Stops.empty()) return false;
  TRasterMatrix inv;
  TRasterRect r;
  if (!Paint.Matrix.Invert(inv) || !P.Bounds(r)) return false;
  const std::vector<TPolygon> figures = Flatten(P);
  size_t points = 0;
  // The point total decides both whether there is anything to fill and how many bands the path can
  // afford.
  for (const TPolygon& f : figures) points += f.size();
  if (points == 0) return false;
  // The path's corners in the paint's space.
  const TRasterPoint corners[4] = {inv.Apply(r.Left, r.Top), inv.Apply(r.Right, r.Top), inv.Apply(r.Right, r.Bottom),
                                   inv.Apply(r.Left, r.Bottom)};
  // Turns one area of the paint's space into a fill. The area goes through the paint's matrix into
  // the path's space and every figure is clipped against it. Positions where the paint draws
  // nothing are skipped, as beyond the ends with reNone.
  const auto emit = [&](const TPolygon& Clip, double T) {
    TRasterColor c;
    if (!ColorAt(Paint, T, c)) return;
    TPolygon user;
    for (const TRasterPoint& q : Clip) user.push_back(Paint.Matrix.Apply(q.X, q.Y));
    // The pieces of all figures go into one Fill call, because the fill rule has to see them
    // together: written one by one, an inner figure would be painted over instead of leaving a
    // hole.
    std::vector<TPolygon> parts;
    for (const TPolygon& f : figures) {
      TPolygon in = ClipConvex(f, user);
      // Fewer than three points enclose no area.
      if (in.size() >= 3) parts.push_back(std::move(in));
    }
    if (!parts.empty()) Fill(parts, c);
  };
  // Bands of about two units across what is seen, fewer on paths of many points.
  const double diag = std::hypot(r.Right - r.Left, r.Bottom - r.Top);
  // Each band repeats up to the whole outline, so the band limit falls as the point count rises:
  // 100 points allow 256 bands, 1000 allow 200, and 50000 are held at the minimum of 8.
  const Integer most = Integer(std::clamp(200000.0 / double(points), 8.0, 256.0));
  if (Paint.Kind == rpLinear) {
    // (dx, dy) is the gradient's line and (-dy, dx) the direction across it. Positions along and
    // across are both divided by the squared length, so at() below can turn a pair back into a
    // point. From (0, 0) to (100, 0), the corner (50, 20) has t = 0.5 and n = 0.2.
    const double dx = Paint.End.X - Paint.Start.X, dy = Paint.End.Y - Paint.Start.Y, len2 = dx * dx + dy * dy;
    // A gradient of no length has no direction; the negated comparison also catches NaN.
    if (!(len2 > 0) || !std::isfinite(len2)) return false;
    double t0 = 1e300, t1 = -1e300, n0 = 1e300, n1 = -1e300;
    for (const TRasterPoint& q : corners) {
      const double t = ((q.X - Paint.Start.X) * dx + (q.Y - Paint.Start.Y) * dy) / len2;
      const double n = ((q.X - Paint.Start.X) * -dy + (q.Y - Paint.Start.Y) * dx) / len2;
      t0 = std::min(t0, t), t1 = std::max(t1, t), n0 = std::min(n0, n), n1 = std::max(n1, n);
    }
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return false;
    // The bands cover t0 to t1, the extent of the path itself and not 0 to 1, so the parts beyond
    // the gradient's ends get their colours from ColorAt as well. A diagonal of 100 units asks for
    // 50 bands.
    const Integer bands = Integer(std::clamp(std::ceil(diag / 2), 1.0, double(most)));
    const double step = (t1 - t0) / bands;
    const auto at = [&](double T, double N) {
      return TRasterPoint{Paint.Start.X + T * dx - N * dy, Paint.Start.Y + T * dy + N * dx};
    };
    for (Integer i = 0; i < bands; ++i) {
      // Each band reaches a little into the next, which covers the seam.
      const double a = t0 + i * step, b = i + 1 < bands ? a + step * 1.25 : t1;
      emit({at(a, n0), at(b, n0), at(b, n1), at(a, n1)}, a + step / 2);
    }
    return true;
  }
  if (!(Paint.RadiusX > 0) || !(Paint.RadiusY > 0)) return false;
  // In the unit space of the ellipse: position T is on the circle of radius T
  // whose centre lies T of the way from the focus F to the centre (0, 0).
  TRasterPoint f{(Paint.Origin.X - Paint.Center.X) / Paint.RadiusX, (Paint.Origin.Y - Paint.Center.Y) / Paint.RadiusY};
  // A focus on or near the edge of the ellipse would bring a below to zero, and it divides further
  // down. Below 0.99 it stays under -0.0199. Otherwise the centre serves as the focus, also when
  // the division gave NaN.
  if (!(std::hypot(f.X, f.Y) < 0.99)) f = {0, 0};
  const TRasterPoint d{-f.X, -f.Y};
  const double a = d.X * d.X + d.Y * d.Y - 1;
  // The largest position at a corner of the path's bounds, which the outermost ring has to reach.
  double far = 0;
  for (const TRasterPoint& q : corners) {
    const TRasterPoint v{(q.X - Paint.Center.X) / Paint.RadiusX - f.X, (q.Y - Paint.Center.Y) / Paint.RadiusY - f.Y};
    // Solves |v - T * d| = T for the corner's position, as a*T*T + b*T + c = 0. As a is negative
    // and c is not, the root taken is the non-negative one. With the focus at the centre, d is 0
    // and a is -1, so a corner at (3, 4) gives T = sqrt(25) = 5.
    const double b = -2 * (v.X * d.X + v.Y * d.Y), c = v.X * v.X + v.Y * v.Y;
    far = std::max(far, (-b - std::sqrt(std::max(0.0, b * b - 4 * a * c))) / (2 * a));
  }
  if (!(far > 0) || !std::isfinite(far)) return false;
  const Integer rings = Integer(std::clamp(std::ceil(diag / 2), 1.0, double(most)));
  // A 64-gon with its corners on the circle would cut inside it. Scaling the corners by 1 / cos(pi
  // / 64), about 1.0012, makes its sides touch the circle instead, so no gap shows between rings.
  const double step = far / rings, grow = 1 / std::cos(M_PI / 64);
  // Largest first, since each smaller disc is painted over the middle of the one before. In the
  // other order the outer discs would hide all the rest.
  for (Integer i = rings; i >= 1; --i) {
    // A 64-gon around the ring's outer circle, the colour of its middle.
    const double t = i * step, cx = f.X + t * d.X, cy = f.Y + t * d.Y;
    TPolygon disc;
    for (int j = 0; j < 64; ++j) {
      const double an = 2 * M_PI * j / 64;
      disc.push_back({Paint.Center.X + Paint.RadiusX * (cx + t * grow * std::cos(an)),
                      Paint.Center.Y + Paint.RadiusY * (cy + t * grow * std::sin(an))});
    }
    emit(disc, t - step / 2);
  }
  return true;
}

}  // namespace

// ---- Writing ------------------------------------------------------------------------------

class GpEmfWriter {
 public:
  // Everything written so far. In a recorder it starts with room for the file header, so offsets
  // into it are offsets into the finished file.
  std::vector<Byte> B;
  // Records closed by End. The header's reserved room is not among them, so CompleteMetafile adds
  // one for it.
  Cardinal Count = 0;

  // Starts a record with its type and a zero size, and returns its offset for End to fill the size
  // in. An offset stays valid when the buffer grows, where a pointer would not. One record must be
  // ended before the next begins.
  size_t Begin(Cardinal Type) {
    const size_t at = B.size();
    U32(Type);
    U32(0);
    return at;
  }
  void End(size_t At) {
    while (B.size() % 4) B.push_back(0);
    // The stored size counts the 8-byte head and the padding: a record of 13 bytes is padded to 16
    // and stores 16. Padding is measured from the start of the buffer, so it relies on every
    // record starting at a multiple of four.
    Put32(At + 4, Cardinal(B.size() - At));
    ++Count;
  }
  void U8(Byte V) { B.push_back(V); }
  void U16(Word V) {
    B.push_back(Byte(V));
    B.push_back(Byte(V >> 8));
  }
  void U32(Cardinal V) {
    for (int i = 0; i < 4; ++i) B.push_back(Byte(V >> (8 * i)));
  }
  void I32(Integer V) { U32(Cardinal(V)); }
  // Copies the bit pattern through an integer, so the bytes come out little-endian whatever the
  // order in memory.
  void F32(float V) {
    Cardinal u;
    std::memcpy(&u, &V, 4);
    U32(u);
  }
  void F64(double V) {
    uint64_t u;
    std::memcpy(&u, &V, 8);
    for (int i = 0; i < 8; ++i) B.push_back(Byte(u >> (8 * i)));
  }
  void Raw(const void* P, size_t N) { B.insert(B.end(), static_cast<const Byte*>(P), static_cast<const Byte*>(P) + N); }
  // Overwrites four bytes that already exist; it never grows the buffer.
  void Put32(size_t At, Cardinal V) {
    for (int i = 0; i < 4; ++i) B[At + i] = Byte(V >> (8 * i));
  }

  void Simple(Cardinal Type) { End(Begin(Type)); }
  void Simple(Cardinal Type, Cardinal V) {
    const size_t at = Begin(Type);
    U32(V);
    End(at);
  }
  void Xform(Cardinal Type, const TRasterMatrix& M, Cardinal Mode = 0) {
    const size_t at = Begin(Type);
    // The record holds 32-bit floats, so precision is lost here, and a non-finite element becomes
    // 0. The private form keeps the full doubles.
    for (double v : {M.m11, M.m12, M.m21, M.m22, M.dx, M.dy}) F32(float(std::isfinite(v) ? v : 0));
    if (Type == EMR_MODIFYWORLDTRANSFORM) U32(Mode);
    End(at);
  }
  // Rounds outward so that the whole-number box still covers the area: {1.2, 0.5, 9.1, 4} becomes
  // 1, 0, 10, 4.
  void Bounds(const TRasterRect& R) {
    I32(ClampToInt32(std::floor(R.Left)));
    I32(ClampToInt32(std::floor(R.Top)));
    I32(ClampToInt32(std::ceil(R.Right)));
    I32(ClampToInt32(std::ceil(R.Bottom)));
  }
  // A path as MoveToEx, LineTo, PolyBezierTo and CloseFigure records in a bracket.
  void Path(const TRasterPath& P) {
    Simple(EMR_BEGINPATH);
    // Coordinates are rounded to whole logical units here. Under a world transform that enlarges,
    // the plain outline can therefore be visibly coarser than the one RPath stores.
    const auto& pts = P.Points();
    size_t k = 0;
    for (TRasterPath::TOp op : P.Ops()) {
      switch (op) {
        case TRasterPath::opMove:
        case TRasterPath::opLine: {
          const size_t at = Begin(op == TRasterPath::opMove ? EMR_MOVETOEX : EMR_LINETO);
          I32(ClampToInt32(pts[k].X));
          I32(ClampToInt32(pts[k].Y));
          End(at);
          ++k;
          break;
        }
        case TRasterPath::opCurve: {
          // One record for each curve, with a count of 3: the start is the current point left by
          // the record before. The box covers the three points written and has to precede the
          // count, since readers find the count at byte 24.
          const size_t at = Begin(EMR_POLYBEZIERTO);
          TRasterRect r{pts[k].X, pts[k].Y, pts[k].X, pts[k].Y};
          for (int i = 1; i < 3; ++i) {
            r.Left = std::min(r.Left, pts[k + i].X), r.Right = std::max(r.Right, pts[k + i].X);
            r.Top = std::min(r.Top, pts[k + i].Y), r.Bottom = std::max(r.Bottom, pts[k + i].Y);
          }
          Bounds(r);
          U32(3);
          for (int i = 0; i < 3; ++i) {
            I32(ClampToInt32(pts[k + i].X));
            I32(ClampToInt32(pts[k + i].Y));
          }
          End(at);
          k += 3;
          break;
        }
        case TRasterPath::opClose:
          Simple(EMR_CLOSEFIGURE);
          break;
      }
    }
    Simple(EMR_ENDPATH);
  }

  // The private form of a call.
  void RPath(const TRasterPath& P) {
    // This and the other R methods are read back by the methods of the same names in TEmfIn. No
    // field carries a tag or length of its own, so any change in order or width must be made on
    // both sides, and it makes recordings already stored unreadable.
    U32(Cardinal(P.Ops().size()));
    for (TRasterPath::TOp op : P.Ops()) U8(Byte(op));
    U32(Cardinal(P.Points().size()));
    for (const TRasterPoint& p : P.Points()) {
      F64(p.X);
      F64(p.Y);
    }
  }
  void RMatrix(const TRasterMatrix& M) {
    for (double v : {M.m11, M.m12, M.m21, M.m22, M.dx, M.dy}) F64(v);
  }
  void RColor(const TRasterColor& C) {
    for (double v : {C.R, C.G, C.B, C.A}) F64(v);
  }
  void RPoint(const TRasterPoint& P) {
    F64(P.X);
    F64(P.Y);
  }
  void RRect(const TRasterRect& R) {
    for (double v : {R.Left, R.Top, R.Right, R.Bottom}) F64(v);
  }
  void RSurface(TRasterSurface* S) {
    // No surface is written as size 0 by 0, which the reader takes as absent.
    if (!S || !S->Data()) {
      U32(0);
      U32(0);
      return;
    }
    // Pending drawing has to reach the pixels before the rows are read directly.
    S->Flush();
    U32(Cardinal(S->Width()));
    U32(Cardinal(S->Height()));
    for (Integer y = 0; y < S->Height(); ++y) Raw(S->ScanLine(y), size_t(S->Width()) * 4);
  }
  void RPaint(const TRasterPaint& P) {
    U8(P.Kind);
    RColor(P.Color);
    // A stop takes 40 bytes, a position and four colour components, and the reader checks the
    // count against that size.
    U32(Cardinal(P.Stops.size()));
    for (const TRasterStop& s : P.Stops) {
      F64(s.Position);
      RColor(s.Color);
    }
    RPoint(P.Start);
    RPoint(P.End);
    RPoint(P.Center);
    RPoint(P.Origin);
    F64(P.RadiusX);
    F64(P.RadiusY);
    U8(P.Extend);
    U8(P.Smooth);
    RMatrix(P.Matrix);
    F64(P.Opacity);
    // Pixels are stored for pattern paints alone; other kinds write the empty size, so the field
    // is present in every paint.
    RSurface(P.Kind == rpPattern ? P.Pattern.get() : nullptr);
  }
  void RString(const Char* S, Integer N) {
    U32(Cardinal(N));
    for (Integer i = 0; i < N; ++i) U16(Word(S[i]));
  }
};

// ---- Recorder -----------------------------------------------------------------------------

namespace {
// Guards the map from device contexts to recorders, which is shared by the whole process. The map
// is never freed, so a recorder destroyed while the program exits can still remove itself.
std::mutex GRecordersLock;
std::unordered_map<HDC, GpMetafileRecorder*>& Recorders() {
  static auto* m = new std::unordered_map<HDC, GpMetafileRecorder*>;
  return *m;
}
}  // namespace

// The state behind a recorder. A call runs through it in a fixed order: OpenCall, the call's own
// private data, EndComment, OpenPlain, the plain records, ClosePlain. The offsets and counts
// patched in at the end are wrong if a step is left out or moved.
struct GpMetafileRecorder::TImpl {
  Integer Width, Height, DPI;
  // A 1 by 1 surface that exists so the recorder has a device context, the handle by which OfDC
  // finds it.
  IPtr<TRasterSurface> Dummy;
  // The font sets other than the system's that Text has used, each once. A player given this list
  // can find families that are not installed.
  std::vector<IPtr<TRasterFontSet>> FontSets;
  GpEmfWriter Out;
  // Set by Finish. The drawing calls return at once after it, because the buffer has been handed
  // over.
  bool Finished = false;

  // The comment that carries the call; its count of plain records is filled in by Close.
  size_t OpenCall(Byte Op, const GpRecordState& S, size_t& CountAt) {
    // Fixed places in the comment: data length at byte 8, tag at 12, count of plain records at 16,
    // op at 20. CountAt is the offset of the count in the whole buffer, because it is filled in
    // after this record is closed.
    const size_t at = Out.Begin(EMR_COMMENT);
    Out.U32(0);  // cbData, set by CloseCall
    Out.U32(RecordTag);
    CountAt = Out.B.size();
    Out.U32(0);
    Out.U8(Op);
    // The clip is a list of paths that are intersected, each with its fill rule. They are in
    // device pixels, unlike the call's own geometry, which the world matrix written after them
    // applies to.
    Out.U32(Cardinal(S.Clip.size()));
    for (const auto& c : S.Clip) {
      Out.U8(c.second);
      Out.RPath(*c.first);
    }
    Out.RMatrix(S.World);
    Out.U8(S.Antialias);
    Out.U8(S.Operator);
    return at;
  }
  void EndComment(size_t At) {
    // Taken before End adds padding, so the length covers the real data only. The 12 bytes left
    // out are type, size and the length itself: a comment that ends at byte 57 has 45 bytes of
    // data and is padded to 60.
    const size_t data = Out.B.size() - At - 12;
    Out.End(At);
    Out.Put32(At + 8, Cardinal(data));
    // Remembered after the comment has been counted, so the difference ClosePlain takes covers
    // just the plain records.
    FirstRecord = Out.Count;
  }
  // The plain records' shared frame: saved state, clip in device pixels, world transform.
  void OpenPlain(const GpRecordState& S) {
    Out.Simple(EMR_SAVEDC);
    bool first = true;
    for (const auto& c : S.Clip) {
      // The default transform is set once, before the first clip path, because clip paths are
      // already in device pixels. The call's own transform must follow the clips, or it would move
      // them too.
      if (first) Out.Xform(EMR_SETWORLDTRANSFORM, {});
      Out.Path(*c.first);
      Out.Simple(EMR_SELECTCLIPPATH, first ? 5 : 1);  // RGN_COPY, then RGN_AND
      first = false;
    }
    Out.Xform(EMR_SETWORLDTRANSFORM, S.World);
  }
  void ClosePlain(size_t CountAt) {
    // Undoes the EMR_SAVEDC of OpenPlain, so clip, transform and selections do not leak into the
    // next call. Both of these records are part of the count, and PlayCall has to step over
    // exactly that many.
    const size_t at = Out.Begin(EMR_RESTOREDC);
    Out.I32(-1);
    Out.End(at);
    Out.Put32(CountAt, Out.Count - FirstRecord);
  }
  Cardinal FirstRecord = 0;

  void FillPlain(const TRasterPath& P, TRasterFillRule Rule, Cardinal Color) {
    // Creates, selects, uses, deselects and deletes the brush within one fill. Slot 1 is then free
    // for the next object, which is why the file never needs more than the two handles its header
    // declares.
    size_t at = Out.Begin(EMR_CREATEBRUSHINDIRECT);
    Out.U32(1);
    Out.U32(0);  // BS_SOLID
    Out.U32(Color);
    Out.U32(0);
    Out.End(at);
    Out.Simple(EMR_SELECTOBJECT, 1);
    Out.Simple(EMR_SETPOLYFILLMODE, Rule == rfEvenOdd ? 1 : 2);
    Out.Path(P);
    TRasterRect r;
    P.Bounds(r);
    at = Out.Begin(EMR_FILLPATH);
    Out.Bounds(r);
    Out.End(at);
    Out.Simple(EMR_SELECTOBJECT, StockNullBrush);
    Out.Simple(EMR_DELETEOBJECT, 1);
  }
};

GpMetafileRecorder::GpMetafileRecorder(Integer Width, Integer Height, Integer DPI) : F(new TImpl) {
  F->Width = std::max<Integer>(0, Width);
  F->Height = std::max<Integer>(0, Height);
  // A resolution of zero or less falls back to 96, so later divisions by DPI have a positive
  // divisor.
  F->DPI = DPI > 0 ? DPI : 96;
  F->Out.B.resize(EMR_HEADER_SIZE);  // the header, written by Finish
  F->Dummy = TRasterSurface::CreateImage(1, 1);
  FDC = CreateSurfaceDC(F->Dummy.get());
  std::lock_guard<std::mutex> lock(GRecordersLock);
  // Must come last, so that a lookup through OfDC never meets a recorder without its buffer and
  // device context.
  Recorders()[FDC] = this;
}

GpMetafileRecorder::~GpMetafileRecorder() {
  {
    std::lock_guard<std::mutex> lock(GRecordersLock);
    // Removed from the map before the context is deleted. Otherwise a new context given the same
    // handle could be mistaken for this recorder's.
    Recorders().erase(FDC);
  }
  DeleteDC(FDC);
}

GpMetafileRecorder* GpMetafileRecorder::OfDC(HDC DC) {
  // The lock covers the lookup and not the use of the result, so the caller must know that the
  // recorder still exists. A context without a recorder gives null.
  std::lock_guard<std::mutex> lock(GRecordersLock);
  auto it = Recorders().find(DC);
  return it == Recorders().end() ? nullptr : it->second;
}

void GpMetafileRecorder::Clear(const GpRecordState& S, const TRasterColor& C) {
  if (F->Finished) return;
  size_t countAt;
  const size_t at = F->OpenCall(ropClear, S, countAt);
  F->Out.RColor(C);
  F->EndComment(at);
  F->OpenPlain(S);
  TRasterPath p;
  p.AddRect({0, 0, double(F->Width), double(F->Height)});
  // Replaces the call's world transform, because the rectangle is the whole page in device pixels.
  // The clip set by OpenPlain still applies, and ClosePlain restores the transform.
  F->Out.Xform(EMR_SETWORLDTRANSFORM, {});
  F->FillPlain(p, rfWinding, ColorRef(C));
  F->ClosePlain(countAt);
}

void GpMetafileRecorder::Fill(const GpRecordState& S, const TRasterPath& P, TRasterFillRule Rule,
                              const TRasterPaint& Paint) {
  if (F->Finished) return;
  size_t countAt;
  const size_t at = F->OpenCall(ropFill, S, countAt);
  // Outline, rule, paint: PlayCall reads them in this order for ropFill.
  F->Out.RPath(P);
  F->Out.U8(Rule);
  F->Out.RPaint(Paint);
  F->EndComment(at);
  F->OpenPlain(S);
  // Other readers of the plain records see a gradient as bands of its colours.
  const bool banded = FillBanded(P, Paint, [&](const std::vector<TPolygon>& Parts, const TRasterColor& C) {
    // Each band becomes a path with one closed figure for each clipped piece, filled by the
    // original rule so that holes stay open.
    TRasterPath band;
    for (const TPolygon& f : Parts) {
      band.MoveTo(f[0].X, f[0].Y);
      for (size_t i = 1; i < f.size(); ++i) band.LineTo(f[i].X, f[i].Y);
      band.Close();
    }
    F->FillPlain(band, Rule, ColorRef(C));
  });
  if (!banded) {
    // A paint that could not be banded becomes one flat colour: the paint's own if it is solid or
    // has no stops, else the first stop's.
    const TRasterColor& c = Paint.Kind == rpSolid || Paint.Stops.empty() ? Paint.Color : Paint.Stops.front().Color;
    F->FillPlain(P, Rule, ColorRef(c));
  }
  F->ClosePlain(countAt);
}

void GpMetafileRecorder::Stroke(const GpRecordState& S, const TRasterPath& P, const TRasterStroke& St,
                                const TRasterPaint& Paint) {
  if (F->Finished) return;
  size_t countAt;
  const size_t at = F->OpenCall(ropStroke, S, countAt);
  GpEmfWriter& o = F->Out;
  o.RPath(P);
  o.F64(St.Width);
  o.U8(St.StartCap);
  o.U8(St.EndCap);
  o.U8(St.DashCap);
  o.U8(St.Join);
  o.F64(St.MiterLimit);
  o.U32(Cardinal(St.Dashes.size()));
  for (double d : St.Dashes) o.F64(d);
  o.F64(St.DashOffset);
  o.RPaint(Paint);
  F->EndComment(at);
  F->OpenPlain(S);
  // A geometric pen of the stroke's width, cap and join; dashes as a user
  // style, in logical units (whole ones, as the record holds them).
  const Cardinal caps[] = {0x200, 0x100, 0x000}, joins[] = {0x2000, 0x1000, 0x0000};
  std::vector<Cardinal> dashes;
  // Dashes are kept in multiples of the stroke width and the record wants lengths: a dash of 3 at
  // width 2 is written as 6, and PlainRecord divides by the width again.
  for (double d : St.Dashes) dashes.push_back(Cardinal(std::max(0, ClampToInt32(d * St.Width))));
  // Dashes that all round to 0 would give a pattern without length, so the line is written as
  // solid. An empty list passes this test too and stays empty.
  if (std::all_of(dashes.begin(), dashes.end(), [](Cardinal d) { return d == 0; })) dashes.clear();
  // 52 is the record's size up to the dash entries, and the entries take four bytes each.
  const Cardinal end = Cardinal(52 + 4 * dashes.size());
  const size_t pen = o.Begin(EMR_EXTCREATEPEN);
  o.U32(1);
  o.U32(end);  // no brush bitmap: offsets point past the record's fixed part
  o.U32(0);
  o.U32(end);
  o.U32(0);
  // One cap serves the ends and every dash: a dashed line's is its dashes'.
  const TRasterCap cap = dashes.empty() ? St.StartCap : St.DashCap;
  o.U32(0x10000 | caps[cap % 3] | joins[St.Join % 3] | (dashes.empty() ? 0 : 7));  // PS_GEOMETRIC
  o.U32(Cardinal(std::max(1, ClampToInt32(St.Width))));
  o.U32(0);  // BS_SOLID
  // Strokes are not banded: a gradient stroke gets the colour of its first stop in the plain
  // records.
  o.U32(ColorRef(Paint.Kind == rpSolid || Paint.Stops.empty() ? Paint.Color : Paint.Stops.front().Color));
  o.U32(0);
  o.U32(Cardinal(dashes.size()));
  for (Cardinal d : dashes) o.U32(d);
  o.End(pen);
  o.Simple(EMR_SELECTOBJECT, 1);
  o.Path(P);
  TRasterRect r;
  P.Bounds(r);
  const size_t sp = o.Begin(EMR_STROKEPATH);
  o.Bounds(r);
  o.End(sp);
  o.Simple(EMR_SELECTOBJECT, StockNullPen);
  o.Simple(EMR_DELETEOBJECT, 1);
  F->ClosePlain(countAt);
}

void GpMetafileRecorder::Image(const GpRecordState& S, TRasterSurface* Source, const TRasterRect& Src,
                               const TRasterRect& Dst, bool Smooth) {
  if (F->Finished || !Source || !Source->Data() || Source->Width() <= 0 || Source->Height() <= 0) return;
  size_t countAt;
  const size_t at = F->OpenCall(ropImage, S, countAt);
  GpEmfWriter& o = F->Out;
  // Source and target are kept as doubles here. The picture record below holds the same rectangles
  // rounded, and PlayCall takes just the pixels from it.
  o.RRect(Src);
  o.RRect(Dst);
  o.U8(Smooth);
  F->EndComment(at);
  F->OpenPlain(S);
  // The pixels go only into the picture record: premultiplied 32-bit rows from the bottom.
  const Integer w = Source->Width(), h = Source->Height();
  const size_t r = o.Begin(EMR_STRETCHDIBITS);
  o.Bounds(Dst);
  o.I32(ClampToInt32(Dst.Left));
  o.I32(ClampToInt32(Dst.Top));
  o.I32(ClampToInt32(Src.Left));
  // The bitmap's y counts from its bottom row. With a height of 100 and a source from 10 to 30,
  // this writes 70, and playing turns it back: 100 - 70 - 20 = 10.
  o.I32(ClampToInt32(double(h) - Src.Bottom));
  o.I32(ClampToInt32(Src.Right - Src.Left));
  o.I32(ClampToInt32(Src.Bottom - Src.Top));
  // The bitmap header starts right after the 80 bytes of fixed fields and is 40 bytes long, which
  // puts the pixels at 120. These numbers must follow any change to the fields around them.
  o.U32(80);
  o.U32(40);
  o.U32(120);
  o.U32(Cardinal(size_t(w) * h * 4));
  o.U32(0);           // DIB_RGB_COLORS
  o.U32(0x00CC0020);  // SRCCOPY
  o.I32(ClampToInt32(Dst.Right - Dst.Left));
  o.I32(ClampToInt32(Dst.Bottom - Dst.Top));
  o.U32(40);
  o.I32(w);
  // A positive height means rows stored bottom first, which the loop over y below matches by
  // running from h - 1 down to 0.
  o.I32(h);
  o.U16(1);
  o.U16(32);
  o.U32(0);
  o.U32(Cardinal(size_t(w) * h * 4));
  o.U32(3780);
  o.U32(3780);
  o.U32(0);
  o.U32(0);
  Source->Flush();
  for (Integer y = h; y-- > 0;) o.Raw(Source->ScanLine(y), size_t(w) * 4);
  o.End(r);
  F->ClosePlain(countAt);
}

void GpMetafileRecorder::Text(const GpRecordState& S, const GpRecordText& T, const TRasterPaint& Paint) {
  if (F->Finished || !T.Text || T.Length <= 0) return;
  TRasterFontSet* set = T.Set ? T.Set : TRasterFontSet::System();
  // Remembers a font set the first time it is used; the system's set is available to any player
  // and needs no entry.
  if (set != TRasterFontSet::System() &&
      std::none_of(F->FontSets.begin(), F->FontSets.end(), [set](const auto& K) { return K.get() == set; }))
    F->FontSets.emplace_back(set);
  size_t countAt;
  const size_t at = F->OpenCall(ropText, S, countAt);
  GpEmfWriter& o = F->Out;
  // The private data holds family, style, box and paint but not the string, which PlayCall takes
  // from the text record below. That is what makes a replaced text show in playback.
  o.RString(T.Font.Family.data(), Integer(T.Font.Family.size()));
  o.I32(T.Font.Weight);
  o.I32(T.Font.Stretch);
  o.U8(T.Font.Italic);
  o.F64(T.Font.Size);
  o.F64(T.EmSize);
  // The rectangle carries position and size here, not four edges, and PlayCall unpacks it the same
  // way.
  o.RRect({T.X, T.Y, T.Width, T.Height});
  o.U8(T.RTL);
  o.U8(T.Ellipsis);
  o.U8(T.NoClip);
  o.RPaint(Paint);
  F->EndComment(at);
  F->OpenPlain(S);
  // The font, as a LOGFONTW of the em height.
  size_t r = o.Begin(EMR_EXTCREATEFONTINDIRECTW);
  o.U32(1);
  // A negative height stands for the em size, a positive one for the cell height. At least 1 is
  // written, because 0 would ask for a default size.
  o.I32(-std::max(1, ClampToInt32(T.EmSize)));
  o.I32(0);
  o.I32(0);
  o.I32(0);
  o.I32(std::clamp<Integer>(T.Font.Weight, 0, 1000));
  o.U8(T.Font.Italic);
  o.U8(0);
  o.U8(0);
  o.U8(1);  // DEFAULT_CHARSET
  o.U8(0);
  o.U8(0);
  o.U8(4);  // ANTIALIASED_QUALITY
  o.U8(0);
  // The name field has 32 units and must end in a zero, so at most 31 characters of the family are
  // kept.
  for (size_t i = 0; i < 32; ++i) o.U16(i < 31 && i < T.Font.Family.size() ? Word(T.Font.Family[i]) : 0);
  o.End(r);
  o.Simple(EMR_SELECTOBJECT, 1);
  o.Simple(EMR_SETTEXTCOLOR, ColorRef(Paint.Color));
  o.Simple(EMR_SETBKMODE, 1);      // TRANSPARENT
  o.Simple(EMR_SETTEXTALIGN, 24);  // TA_BASELINE
  IPtr<TRasterFont> font(new TRasterFont(set, T.Font));
  const TRasterFaceMetrics m = font->Metrics();
  // The box gives the top of the line but the record places the baseline, one ascent lower: with Y
  // = 10, an em of 20 and an ascent of 800 in 1000 units, it lies at 26.
  const double baseline = T.Y + double(m.Ascent) * T.EmSize / (m.UnitsPerEm ? m.UnitsPerEm : 1000);
  // A sixth of an em, by which left-to-right text is moved in from the left edge of the box; at an
  // em of 24 this is 4 units.
  const double pad = T.EmSize / 6;
  TRasterTextLayout l(font.get(), T.Text, T.Length);
  const double width = l.Width();
  r = o.Begin(EMR_EXTTEXTOUTW);
  o.Bounds({T.X, T.Y, T.X + width + pad, T.Y + T.Height});
  o.U32(1);  // GM_COMPATIBLE
  o.F32(1);
  o.F32(1);
  o.I32(ClampToInt32(T.RTL ? T.X : T.X + pad));
  o.I32(ClampToInt32(baseline));
  o.U32(Cardinal(T.Length));
  const Cardinal offString = 76;
  // The advances start at the next multiple of four after the string: 3 characters take 6 bytes,
  // rounded up to 8, so they begin at 84. The padding loop below must reach the same offset.
  const Cardinal offDx = offString + Cardinal((T.Length * 2 + 3) / 4 * 4);
  o.U32(offString);
  o.U32(0);
  o.Bounds({0, 0, 0, 0});
  o.U32(offDx);
  for (Integer i = 0; i < T.Length; ++i) o.U16(Word(T.Text[i]));
  while ((o.B.size() - r) % 4) o.U8(0);
  // Advances spread evenly: readers that place each character keep the run's width.
  const double each = width / T.Length;
  double done = 0;
  for (Integer i = 0; i < T.Length; ++i) {
    // Rounds the running total and not the single advance, so errors do not add up. A width of 10
    // over 4 characters gives 3, 2, 3, 2, which sums to 10, where rounding 2.5 each time would
    // give 12.
    const Integer a = ClampToInt32(each * (i + 1)) - ClampToInt32(done);
    done += a;
    o.I32(a);
  }
  o.End(r);
  o.Simple(EMR_SELECTOBJECT, StockSystemFont);
  o.Simple(EMR_DELETEOBJECT, 1);
  F->ClosePlain(countAt);
}

const std::vector<IPtr<TRasterFontSet>>& GpMetafileRecorder::FontSets() const { return F->FontSets; }

// O's records closed by the end record and headed by the file header.
static TBytes CompleteMetafile(GpEmfWriter& o, Integer Width, Integer Height, Integer DPI) {
  // The header is built in a writer of its own, because its byte and record counts are known only
  // after the end record is in place. The function uses o up: it appends to it and leaves its
  // buffer empty.
  GpEmfWriter h;
  const size_t at = h.Begin(EMR_HEADER);
  // The size on paper in millimetres: 960 pixels at 96 DPI are 254 mm. The fields below want it in
  // hundredths, in whole millimetres and in thousandths.
  const double mmW = Width * 25.4 / DPI, mmH = Height * 25.4 / DPI;
  // The bounds are inclusive, so the last pixel is at Width - 1.
  h.Bounds({0, 0, double(std::max(0, Width - 1)), double(std::max(0, Height - 1))});
  h.I32(0);
  h.I32(0);
  h.I32(ClampToInt32(mmW * 100));
  h.I32(ClampToInt32(mmH * 100));
  h.U32(EmfSignature);
  h.U32(0x10000);
  h.U32(0);  // bytes, below
  h.U32(0);  // records, below
  h.U16(2);  // handles: the one object slot and the reserved 0
  h.U16(0);
  h.U32(0);  // no description
  h.U32(0);
  h.U32(0);  // no palette
  // The reference device is described as just as large as the picture, so that pixels over
  // millimetres gives the recorder's DPI when GpReadMetafileHeader computes it.
  h.I32(Width);
  h.I32(Height);
  h.I32(std::max(1, ClampToInt32(mmW)));
  h.I32(std::max(1, ClampToInt32(mmH)));
  h.U32(0);  // no pixel format
  h.U32(0);
  h.U32(0);  // no OpenGL
  // The size in micrometres, which lets a reader recover the resolution more exactly than the
  // whole millimetres above.
  h.I32(ClampToInt32(mmW * 1000));
  h.I32(ClampToInt32(mmH * 1000));
  h.End(at);
  const size_t eof = o.Begin(EMR_EOF);
  o.U32(0);
  o.U32(16);
  o.U32(20);
  o.End(eof);
  // Must come before the two counts are written, since it copies the zeros that still stand in
  // their places.
  std::memcpy(o.B.data(), h.B.data(), EMR_HEADER_SIZE);
  // o.Count already includes the end record, and the one added is the header, which was built in
  // the other writer.
  const Cardinal total = Cardinal(o.B.size()), records = o.Count + 1;
  for (int i = 0; i < 4; ++i) {
    o.B[48 + i] = Byte(total >> (8 * i));
    o.B[52 + i] = Byte(records >> (8 * i));
  }
  TBytes result(std::move(o.B));
  o.B.clear();
  return result;
}

TBytes GpMetafileRecorder::Finish() {
  if (F->Finished || F->Out.B.size() < size_t(EMR_HEADER_SIZE)) return {};
  // Set before the buffer is handed over; a second Finish or a later Snapshot returns empty bytes.
  F->Finished = true;
  return CompleteMetafile(F->Out, F->Width, F->Height, F->DPI);
}

TBytes GpMetafileRecorder::Snapshot() const {
  if (F->Finished || F->Out.B.size() < size_t(EMR_HEADER_SIZE)) return {};
  // Works on a copy, because completing appends the end record and empties the writer. Recording
  // can go on afterwards as if nothing had happened.
  GpEmfWriter copy = F->Out;
  return CompleteMetafile(copy, F->Width, F->Height, F->DPI);
}

// ---- Reading ------------------------------------------------------------------------------

namespace {

// Little-endian reads inside one record; a read past its end sets Bad and gives 0.
class TEmfIn {
 public:
  TEmfIn(const Byte* P, size_t N) : FP(P), FN(N) {}
  // Once set it stays set, and every later read gives 0. Callers can therefore read a run of
  // fields and test once at the end, but they must test before using a value as a count or size.
  bool Bad = false;
  // Callers move this directly to jump to a field, possibly past the end; Left then gives 0 and
  // the next read fails.
  size_t Pos = 0;
  size_t Left() const { return Pos <= FN ? FN - Pos : 0; }
  bool Need(size_t K) {
    if (Bad || K > Left()) {
      Bad = true;
      return false;
    }
    return true;
  }
  Byte U8() { return Need(1) ? FP[Pos++] : 0; }
  Word U16() {
    if (!Need(2)) return 0;
    const Word v = Word(FP[Pos] | (FP[Pos + 1] << 8));
    Pos += 2;
    return v;
  }
  Cardinal U32() {
    if (!Need(4)) return 0;
    Cardinal v = 0;
    for (int i = 0; i < 4; ++i) v |= Cardinal(FP[Pos + i]) << (8 * i);
    Pos += 4;
    return v;
  }
  Integer I32() { return Integer(U32()); }
  float F32() {
    const Cardinal u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  double F64() {
    if (!Need(8)) return 0;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(FP[Pos + i]) << (8 * i);
    Pos += 8;
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  // Bytes at an offset the record itself names, or null if they do not lie inside it. The
  // subtraction is done only after Off is known to fit, so large values cannot wrap around. It
  // does not set Bad.
  const Byte* At(size_t Off, size_t K) const { return Off <= FN && K <= FN - Off ? FP + Off : nullptr; }

  // The private forms.
  bool RPath(TRasterPath& P) {
    const Cardinal nops = U32();
    // The op bytes are checked as a block and read in place, while the points behind them are
    // consumed as the ops ask for them.
    if (!Need(nops)) return false;
    const Byte* ops = FP + Pos;
    Pos += nops;
    const Cardinal npts = U32();
    // A point is 16 bytes. Dividing what is left, rather than multiplying the count, keeps a huge
    // count from overflowing.
    if (Bad || npts > Left() / 16) return Bad = true, false;
    size_t k = 0;
    for (Cardinal i = 0; i < nops; ++i) {
      const Byte op = ops[i];
      const size_t need = op == TRasterPath::opCurve ? 3 : op == TRasterPath::opClose ? 0 : 1;
      // An unknown op or one that needs more points than the path has makes the record bad. P may
      // already hold the operations before it, so callers must drop it on false.
      if (op > TRasterPath::opClose || k + need > npts) return Bad = true, false;
      double v[6];
      for (size_t j = 0; j < need * 2; ++j) v[j] = F64();
      if (op == TRasterPath::opMove)
        P.MoveTo(v[0], v[1]);
      else if (op == TRasterPath::opLine)
        P.LineTo(v[0], v[1]);
      else if (op == TRasterPath::opCurve)
        P.CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
      else
        P.Close();
      k += need;
    }
    // Points left over mean that ops and points do not belong together.
    if (k != npts) Bad = true;
    return !Bad;
  }
  TRasterMatrix RMatrix() {
    TRasterMatrix m;
    // The comma operator evaluates from left to right, so the reads follow the order written. As
    // arguments of one function call their order would not be fixed.
    m.m11 = F64(), m.m12 = F64(), m.m21 = F64(), m.m22 = F64(), m.dx = F64(), m.dy = F64();
    return m;
  }
  TRasterColor RColor() {
    TRasterColor c;
    c.R = F64(), c.G = F64(), c.B = F64(), c.A = F64();
    return c;
  }
  TRasterPoint RPoint() {
    TRasterPoint p;
    p.X = F64(), p.Y = F64();
    return p;
  }
  TRasterRect RRect() {
    TRasterRect r;
    r.Left = F64(), r.Top = F64(), r.Right = F64(), r.Bottom = F64();
    return r;
  }
  bool RPaint(TRasterPaint& P) {
    const Byte kind = U8();
    if (kind > rpPattern) return Bad = true, false;
    P.Kind = TRasterPaintKind(kind);
    P.Color = RColor();
    const Cardinal n = U32();
    // Checked before the list is resized, so a false count cannot cause a huge allocation; 40
    // bytes is the size of one stop.
    if (Bad || n > Left() / 40) return Bad = true, false;
    P.Stops.resize(n);
    for (TRasterStop& s : P.Stops) {
      s.Position = F64();
      s.Color = RColor();
    }
    P.Start = RPoint(), P.End = RPoint(), P.Center = RPoint(), P.Origin = RPoint();
    P.RadiusX = F64(), P.RadiusY = F64();
    const Byte ext = U8();
    P.Extend = TRasterExtend(std::min<Byte>(ext, reReflect));
    P.Smooth = U8() != 0;
    P.Matrix = RMatrix();
    P.Opacity = F64();
    const Integer w = Integer(U32()), h = Integer(U32());
    if (Bad) return false;
    if (w != 0 || h != 0) {
      // The size is checked first, so that the product below is computed from accepted dimensions,
      // and then the bytes must really be there before a surface is created.
      if (!TRasterSurface::SizeFits(w, h) || size_t(w) * h * 4 > Left()) return Bad = true, false;
      IPtr<TRasterSurface> s = TRasterSurface::CreateImage(w, h);
      s->Flush();
      for (Integer y = 0; y < h; ++y) {
        Byte* row = s->ScanLine(y);
        std::memcpy(row, FP + Pos, size_t(w) * 4);
        // Keep the pixels premultiplied whatever the bytes say.
        for (Integer x = 0; x < w; ++x) {
          // Premultiplied means that no component exceeds alpha, the fourth byte. A pixel of 200,
          // 50, 10 with alpha 100 becomes 100, 50, 10.
          Byte* p = row + 4 * x;
          p[0] = std::min(p[0], p[3]), p[1] = std::min(p[1], p[3]), p[2] = std::min(p[2], p[3]);
        }
        Pos += size_t(w) * 4;
      }
      s->MarkDirty();
      P.Pattern = s;
    }
    // A pattern paint without pixels has nothing to draw with, so the record counts as bad.
    if (P.Kind == rpPattern && !P.Pattern) return Bad = true, false;
    return true;
  }

 private:
  const Byte* FP;
  size_t FN;
};

// One record where it lies in the caller's bytes, without a copy: P is its first byte and Size
// includes the 8-byte head. It is valid only while those bytes are unchanged.
struct TRecordView {
  Cardinal Type, Size;
  const Byte* P;
};

// The records after the header, each checked to lie inside the bytes.
bool NextRecord(const Byte* P, size_t N, size_t& Pos, TRecordView& R) {
  if (Pos > N || N - Pos < 8) return false;
  TEmfIn in(P + Pos, 8);
  R.Type = in.U32();
  R.Size = in.U32();
  // The minimum of 8 also guarantees progress: a size of 0 would keep the callers' loops at the
  // same place for ever. Pos is left alone on failure and otherwise ends just after the record.
  if (R.Size < 8 || R.Size % 4 || R.Size > N - Pos) return false;
  R.P = P + Pos;
  Pos += R.Size;
  return true;
}

// The bitmap of a STRETCHDIBITS record (24 or 32 bits, no compression) as
// premultiplied pixels; opaque unless the record comes from our own recording.
IPtr<TRasterSurface> DIBOfRecord(const TRecordView& R, bool KeepAlpha) {
  TEmfIn in(R.P, R.Size);
  // Skips the position fields to the two offset and size pairs, of the bitmap header and of the
  // pixels. Offsets count from the start of the record.
  in.Pos = 48;
  const Cardinal offBmi = in.U32(), cbBmi = in.U32(), offBits = in.U32(), cbBits = in.U32();
  if (in.Bad || cbBmi < 40) return nullptr;
  const Byte* bmi = in.At(offBmi, 40);
  if (!bmi) return nullptr;
  TEmfIn h(bmi, 40);
  h.U32();
  const Integer w = h.I32(), hh = h.I32();
  h.U16();
  const Word bits = h.U16();
  const Cardinal comp = h.U32();
  // INT32_MIN is refused because its negation on the next line does not fit in 32 bits.
  if (comp != 0 || (bits != 24 && bits != 32) || hh == 0 || hh == INT32_MIN) return nullptr;
  const Integer height = hh < 0 ? -hh : hh;
  if (!TRasterSurface::SizeFits(w, height)) return nullptr;
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const size_t stride = (size_t(w) * bits / 8 + 3) / 4 * 4;
  if (size_t(cbBits) < stride * height) return nullptr;
  const Byte* data = in.At(offBits, stride * height);
  if (!data) return nullptr;
  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(w, height);
  s->Flush();
  for (Integer y = 0; y < height; ++y) {
    // A positive height stores the bottom row first, so rows are taken in reverse; a negative one
    // stores them from the top.
    const Byte* src = data + stride * size_t(hh > 0 ? height - 1 - y : y);
    Byte* dst = s->ScanLine(y);
    for (Integer x = 0; x < w; ++x) {
      const Byte* p = src + size_t(x) * bits / 8;
      const Byte a = bits == 32 && KeepAlpha ? p[3] : 255;
      // Capping at alpha keeps the surface premultiplied even if the record's bytes are not; at
      // alpha 255 it changes nothing.
      dst[4 * x] = std::min(p[0], a), dst[4 * x + 1] = std::min(p[1], a), dst[4 * x + 2] = std::min(p[2], a);
      dst[4 * x + 3] = a;
    }
  }
  s->MarkDirty();
  return s;
}

// The string of a text record in its own encoding: UTF-16 for EXTTEXTOUTW, one
// byte a character (Latin-1) for EXTTEXTOUTA.
bool TextOfRecord(const TRecordView& R, String& S, Integer& RefX, Integer& RefY) {
  TEmfIn in(R.P, R.Size);
  // The reference point is at byte 36, followed by the character count and the string's offset.
  in.Pos = 36;
  RefX = in.I32();
  RefY = in.I32();
  const Cardinal n = in.U32(), off = in.U32();
  if (in.Bad) return false;
  const bool wide = R.Type == EMR_EXTTEXTOUTW;
  const size_t unit = wide ? 2 : 1;
  // Rejects counts that could not fit the record at all, before the string is resized to them.
  if (n > R.Size / unit) return false;
  const Byte* p = in.At(off, size_t(n) * unit);
  if (!p) return false;
  S.resize(n);
  for (Cardinal i = 0; i < n; ++i) S[i] = wide ? Char(p[2 * i] | (p[2 * i + 1] << 8)) : Char(p[i]);
  return true;
}

double FiniteOr0(double V) { return std::isfinite(V) ? V : 0; }

// ---- Playing ------------------------------------------------------------------------------

struct TPlayObject {
  // A slot that is empty or deleted has okNone. Selecting it changes nothing, and drawing with a
  // selected slot that was deleted since draws nothing.
  enum TKind : uint8_t { okNone, okBrush, okPen, okFont } Kind = okNone;
  bool Null = false;
  TRasterColor Color;
  double Width = 1;
  TRasterCap Cap = rcRound;
  TRasterJoin Join = rjRound;
  std::vector<double> Dashes;  // a user style's, in widths
  TRasterFontRequest Font;
  double Em = 16;
};

// What EMR_SAVEDC keeps and EMR_RESTOREDC brings back. Objects, the current point and the path are
// held outside it, so a restore does not undo changes to them.
struct TPlayState {
  TRasterMatrix World;
  Integer Brush = -1, Pen = -1, Font = -1;  // object slots, -1 for the stock defaults
  bool NullBrush = false, NullPen = false;
  TRasterFillRule Rule = rfEvenOdd;
  TRasterColor TextColor{0, 0, 0, 1};
  Cardinal TextAlign = 0;
};

class TEmfPlayer {
 public:
  TEmfPlayer(TRasterContext& C, const TRasterMatrix& M, const std::vector<IPtr<TRasterFontSet>>* Sets)
      : FSets(Sets), FC(C), FM(M) {}
  bool Play(const Byte* P, size_t N);

 private:
  // The set that has the family (a document's own fonts first), else the installed fonts.
  TRasterFontSet* SetFor(const String& Family) const {
    if (FSets)
      for (const auto& s : *FSets)
        if (s && s->HasFamily(Family)) return s.get();
    return TRasterFontSet::System();
  }
  const std::vector<IPtr<TRasterFontSet>>* FSets;
  TRasterContext& FC;
  // Places the whole picture in the target. It is applied after the file's own transforms and does
  // not change during playback.
  TRasterMatrix FM;
  TPlayState FS;
  // Grows and shrinks in step with the saves made in FC, so that the clip, which lives in FC,
  // returns together with the state kept here.
  std::vector<TPlayState> FSaved;
  std::vector<TPlayObject> FObjects;
  // FBuilding collects between EMR_BEGINPATH and EMR_ENDPATH. The finished path then waits in
  // FPath until a fill, stroke or clip record uses it up.
  TRasterPath FPath, FBuilding;
  bool FInPath = false;
  TRasterPoint FCurrent;
  size_t FBaseDepth = 0;

  TRasterPath& Target() { return FInPath ? FBuilding : FPath; }
  TPlayObject* Object(Integer Slot) {
    return Slot >= 0 && size_t(Slot) < FObjects.size() ? &FObjects[Slot] : nullptr;
  }
  // The file's transform first, then the placement. Records change FS.World without telling FC, so
  // this must run before anything is drawn or clipped.
  void UseWorld() { FC.SetMatrix(TRasterMatrix::Multiply(FS.World, FM)); }
  void FillPlain(const TRasterPath& P);
  void StrokePlain(const TRasterPath& P);
  // Outside a path bracket a figure is drawn at once.
  void Figure(TRasterPath& P, bool Fill, bool Stroke) {
    if (FInPath) {
      FBuilding.Append(P);
      return;
    }
    if (Fill) FillPlain(P);
    if (Stroke) StrokePlain(P);
  }
  void Points(TEmfIn& In, Cardinal N, bool Small, std::vector<TRasterPoint>& Out) {
    Out.clear();
    // A point takes 4 bytes as 16-bit numbers and 8 as 32-bit ones. The count is checked before
    // memory is reserved for it.
    if (N > In.Left() / (Small ? 4 : 8)) {
      In.Bad = true;
      return;
    }
    Out.reserve(N);
    for (Cardinal i = 0; i < N; ++i) {
      const double x = Small ? double(int16_t(In.U16())) : double(In.I32());
      const double y = Small ? double(int16_t(In.U16())) : double(In.I32());
      Out.push_back({x, y});
    }
  }
  bool PlainRecord(const TRecordView& R);
  void PlayCall(TEmfIn& In, const Byte* P, size_t N, size_t& Pos, Cardinal Count);
  void SaveDC();
  void RestoreDC(Integer Relative);
};

void TEmfPlayer::FillPlain(const TRasterPath& P) {
  const TPlayObject* b = Object(FS.Brush);
  // No slot selected means the default white brush. A null brush, or a slot that no longer holds a
  // brush, leaves the area unpainted.
  if (FS.NullBrush || (b && (b->Null || b->Kind != TPlayObject::okBrush))) return;
  UseWorld();
  FC.Fill(P, FS.Rule, TRasterPaint::Solid(b ? b->Color : TRasterColor{1, 1, 1, 1}));
}

void TEmfPlayer::StrokePlain(const TRasterPath& P) {
  const TPlayObject* pen = Object(FS.Pen);
  if (FS.NullPen || (pen && (pen->Null || pen->Kind != TPlayObject::okPen))) return;
  UseWorld();
  TRasterStroke s;
  // Widths are in logical units, with 1 as the least and a million as the most; without a selected
  // pen the line is black and 1 wide.
  s.Width = pen ? std::max(1.0, std::min(pen->Width, 1e6)) : 1;
  if (pen) s.StartCap = s.EndCap = s.DashCap = pen->Cap, s.Join = pen->Join, s.Dashes = pen->Dashes;
  FC.Stroke(P, s, TRasterPaint::Solid(pen ? pen->Color : TRasterColor{0, 0, 0, 1}));
}

void TEmfPlayer::SaveDC() {
  if (FSaved.size() >= size_t(MaxSavedStates)) return;
  FSaved.push_back(FS);
  FC.Save();
}

void TEmfPlayer::RestoreDC(Integer Relative) {
  // Negative: that many levels back; positive: that level (1 the first save).
  size_t keep;
  // keep is the number of saved states that remain. With three saved, -1 leaves 2 and undoes the
  // last save, while 1 leaves 0 and goes back to the first. Zero or a level that does not exist is
  // ignored.
  if (Relative < 0) {
    // Widened before negating, since the smallest 32-bit number has no positive counterpart.
    if (size_t(-Int64(Relative)) > FSaved.size()) return;
    keep = FSaved.size() - size_t(-Int64(Relative));
  } else {
    if (Relative == 0 || size_t(Relative) > FSaved.size()) return;
    keep = size_t(Relative) - 1;
  }
  // Pops one at a time to keep FC level with the list; the last state popped is the one that stays
  // in force.
  while (FSaved.size() > keep) {
    FS = FSaved.back();
    FSaved.pop_back();
    FC.Restore();
  }
}

TRasterColor FromColorRef(Cardinal C) {
  return {(C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, ((C >> 16) & 0xFF) / 255.0, 1};
}

bool TEmfPlayer::PlainRecord(const TRecordView& R) {
  TEmfIn in(R.P, R.Size);
  // Operands start after the type and size. The result is false if a read ran past the record, and
  // Play then stops; unknown types are passed over.
  in.Pos = 8;
  std::vector<TRasterPoint> pts;
  switch (R.Type) {
    case EMR_SAVEDC:
      SaveDC();
      break;
    case EMR_RESTOREDC:
      RestoreDC(in.I32());
      break;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      TRasterMatrix m;
      m.m11 = in.F32(), m.m12 = in.F32(), m.m21 = in.F32(), m.m22 = in.F32(), m.dx = in.F32(), m.dy = in.F32();
      if (in.Bad || !m.Finite()) break;
      if (R.Type == EMR_SETWORLDTRANSFORM) {
        FS.World = m;
      } else {
        // Mode 1 resets the transform, 2 applies the record's matrix before the current one, 3
        // after it, and 4 replaces it.
        const Cardinal mode = in.U32();
        if (mode == 1)
          FS.World = {};
        else if (mode == 2)
          FS.World = TRasterMatrix::Multiply(m, FS.World);
        else if (mode == 3)
          FS.World = TRasterMatrix::Multiply(FS.World, m);
        else if (mode == 4)
          FS.World = m;
      }
      break;
    }
    case EMR_SETPOLYFILLMODE:
      FS.Rule = in.U32() == 2 ? rfWinding : rfEvenOdd;
      break;
    case EMR_SETTEXTCOLOR:
      FS.TextColor = FromColorRef(in.U32());
      break;
    case EMR_SETTEXTALIGN:
      FS.TextAlign = in.U32();
      break;
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_EXTCREATEFONTINDIRECTW: {
      const Cardinal slot = in.U32();
      // Slot 0 is reserved for the metafile itself. The upper limit bounds how far one record can
      // make the table grow.
      if (slot == 0 || slot > 65535) break;
      if (FObjects.size() <= slot) FObjects.resize(slot + 1);
      TPlayObject o;
      if (R.Type == EMR_CREATEBRUSHINDIRECT) {
        o.Kind = TPlayObject::okBrush;
        const Cardinal style = in.U32();
        o.Color = FromColorRef(in.U32());
        o.Null = style == 1;  // BS_NULL
      } else if (R.Type == EMR_EXTCREATEPEN) {
        // Skips the slot and the four bitmap fields to the pen style.
        in.Pos = 28;
        o.Kind = TPlayObject::okPen;
        const Cardinal style = in.U32();
        o.Width = in.U32();
        o.Null = in.U32() == 1 || (style & 0xF) == 5;  // BS_NULL or PS_NULL
        o.Color = FromColorRef(in.U32());
        // Cap and join bits apply to geometric pens; others keep the round defaults.
        if (style & 0x10000) {
          const Cardinal cap = style & 0xF00, join = style & 0xF000;
          o.Cap = cap == 0x200 ? rcFlat : cap == 0x100 ? rcSquare : rcRound;
          o.Join = join == 0x2000 ? rjMiter : join == 0x1000 ? rjBevel : rjRound;
        }
        in.U32();  // hatch
        const Cardinal entries = in.U32();
        if ((style & 0xF) == 7) {  // PS_USERSTYLE: lengths in logical units, as many as the record holds
          double sum = 0;
          for (Cardinal i = 0; i < std::min<Cardinal>(entries, 64) && in.Left() >= 4; ++i)
            sum += o.Dashes.emplace_back(double(in.U32()) / std::max(1.0, o.Width));
          // A pattern whose entries are all zero has no length to repeat, so the line becomes
          // solid.
          if (!(sum > 0)) o.Dashes.clear();
        }
      } else if (R.Type == EMR_CREATEPEN) {
        o.Kind = TPlayObject::okPen;
        const Cardinal style = in.U32();
        o.Width = std::abs(double(in.I32()));
        in.I32();
        o.Color = FromColorRef(in.U32());
        o.Null = (style & 0xF) == 5;  // PS_NULL
      } else {
        o.Kind = TPlayObject::okFont;
        const Integer height = in.I32();
        in.I32();
        in.I32();
        in.I32();
        o.Font.Weight = std::clamp<Integer>(in.I32(), 100, 900);
        o.Font.Italic = in.U8() != 0;
        // Seven single-byte fields lie between the italic flag and the face name and are not used
        // here.
        for (int i = 0; i < 7; ++i) in.U8();
        String face;
        for (int i = 0; i < 32; ++i) {
          const Char c = Char(in.U16());
          if (!c) break;
          face.push_back(c);
        }
        o.Font.Family = face;
        // Both signs of the height are taken as an em size, and 0 gives the default of 16.
        o.Em = height ? std::min(16384.0, std::abs(double(height))) : 16;
        o.Font.Size = o.Em;
      }
      // Stored only when the record was complete, so a short one leaves the slot's old object in
      // place.
      if (!in.Bad) FObjects[slot] = o;
      break;
    }
    case EMR_SELECTOBJECT: {
      const Cardinal h = in.U32();
      if (h & 0x80000000) {
        // The index range tells which selection is reset: 0 to 5 brushes, 6 to 8 pens, 10 to 17
        // fonts. 5 and 8 are the null brush and null pen.
        const Cardinal stock = h & 0x7FFFFFFF;
        if (stock <= 5) FS.Brush = -1, FS.NullBrush = stock == 5;
        if (stock >= 6 && stock <= 8) FS.Pen = -1, FS.NullPen = stock == 8;
        if (stock >= 10 && stock <= 17) FS.Font = -1;
      } else if (const TPlayObject* o = Object(Integer(h))) {
        if (o->Kind == TPlayObject::okBrush) FS.Brush = Integer(h), FS.NullBrush = false;
        if (o->Kind == TPlayObject::okPen) FS.Pen = Integer(h), FS.NullPen = false;
        if (o->Kind == TPlayObject::okFont) FS.Font = Integer(h);
      }
      break;
    }
    case EMR_DELETEOBJECT: {
      const Integer h = in.I32();
      if (TPlayObject* o = Object(h)) *o = TPlayObject();
      break;
    }
    case EMR_BEGINPATH:
      FInPath = true;
      FBuilding.Clear();
      break;
    case EMR_ENDPATH:
      FInPath = false;
      FPath = FBuilding;
      FBuilding.Clear();
      break;
    case EMR_CLOSEFIGURE:
      Target().Close();
      break;
    case EMR_MOVETOEX:
    case EMR_LINETO: {
      const double x = in.I32(), y = in.I32();
      if (in.Bad) break;
      if (R.Type == EMR_MOVETOEX) {
        // Outside a path bracket a move draws nothing and just sets the point from which the next
        // line starts.
        if (FInPath) FBuilding.MoveTo(x, y);
      } else if (FInPath) {
        // A path may begin with a line; its figure then starts at the current point reached before
        // the bracket.
        if (!FBuilding.HasCurrentPoint()) FBuilding.MoveTo(FCurrent.X, FCurrent.Y);
        FBuilding.LineTo(x, y);
      } else {
        TRasterPath p;
        p.MoveTo(FCurrent.X, FCurrent.Y);
        p.LineTo(x, y);
        StrokePlain(p);
      }
      FCurrent = {x, y};
      break;
    }
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: {
      in.Pos = 24;
      const bool small = R.Type >= EMR_POLYBEZIER16;
      // The 16-bit types follow each other in the same order as the 32-bit ones, so a shift maps
      // one to the other: EMR_POLYLINETO16 is 89 - 85 + 2 = 6, EMR_POLYLINETO.
      const Cardinal kind = small ? R.Type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : R.Type;
      Points(in, in.U32(), small, pts);
      if (in.Bad || pts.empty()) break;
      TRasterPath p;
      const bool to = kind == EMR_POLYBEZIERTO || kind == EMR_POLYLINETO;
      size_t i = 0;
      if (to) {
        if (FInPath && FBuilding.HasCurrentPoint())
          p.MoveTo(FBuilding.CurrentPoint().X, FBuilding.CurrentPoint().Y);
        else
          p.MoveTo(FCurrent.X, FCurrent.Y);
      } else {
        p.MoveTo(pts[0].X, pts[0].Y);
        i = 1;
      }
      if (kind == EMR_POLYBEZIER || kind == EMR_POLYBEZIERTO) {
        // Takes whole groups of three points; one or two left at the end are ignored.
        for (; i + 2 < pts.size(); i += 3)
          p.CurveTo(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
      } else {
        for (; i < pts.size(); ++i) p.LineTo(pts[i].X, pts[i].Y);
      }
      if (kind == EMR_POLYGON) p.Close();
      FCurrent = pts.back();
      if (to && FInPath && FBuilding.HasCurrentPoint()) {
        // Continue the open figure rather than start another.
        const auto& ops = p.Ops();
        const auto& pp = p.Points();
        // Both indexes start at 1 to pass over the MoveTo that p begins with. Appending p whole
        // would start a new figure, and a later close or fill would treat the pieces as separate.
        size_t k = 1;
        for (size_t j = 1; j < ops.size(); ++j) {
          if (ops[j] == TRasterPath::opCurve) {
            FBuilding.CurveTo(pp[k].X, pp[k].Y, pp[k + 1].X, pp[k + 1].Y, pp[k + 2].X, pp[k + 2].Y);
            k += 3;
          } else if (ops[j] == TRasterPath::opLine) {
            FBuilding.LineTo(pp[k].X, pp[k].Y);
            ++k;
          }
        }
      } else {
        Figure(p, kind == EMR_POLYGON, true);
      }
      break;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      const double l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32();
      if (in.Bad) break;
      TRasterPath p;
      if (R.Type == EMR_RECTANGLE) {
        p.AddRect({l, t, r, b});
      } else {
        p.Arc((l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2, 0, 2 * M_PI);
        p.Close();
      }
      Figure(p, true, true);
      break;
    }
    case EMR_FILLPATH:
      FillPlain(FPath);
      FPath.Clear();
      break;
    case EMR_STROKEPATH:
      StrokePlain(FPath);
      FPath.Clear();
      break;
    case EMR_STROKEANDFILLPATH:
      // The fill comes first so that the outline stays on top, and the path is cleared only after
      // both have used it.
      FillPlain(FPath);
      StrokePlain(FPath);
      FPath.Clear();
      break;
    case EMR_SELECTCLIPPATH:
      UseWorld();
      FC.ClipPath(FPath, FS.Rule);
      FPath.Clear();
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
      String s;
      Integer x, y;
      if (!TextOfRecord(R, s, x, y) || s.empty()) break;
      const TPlayObject* f = Object(FS.Font);
      TRasterFontRequest req;
      double em = 16;
      if (f && f->Kind == TPlayObject::okFont) req = f->Font, em = f->Em;
      // The reference point is turned into the top left corner that Draw takes, so the font's
      // ascent and the text's size are needed before the position is known.
      req.Size = em;
      IPtr<TRasterFont> font(new TRasterFont(SetFor(req.Family), req));
      TRasterTextLayout l(font.get(), s.data(), Integer(s.size()));
      const TRasterFaceMetrics m = font->Metrics();
      const double ascent = double(m.Ascent) * em / (m.UnitsPerEm ? m.UnitsPerEm : 1000);
      double top = y;
      // Baseline is 24 and includes the bit of bottom, 8, just as centre, 6, includes the bit of
      // right, 2. The combined values must be tested first and as a whole.
      if ((FS.TextAlign & 24) == 24) top -= ascent;  // TA_BASELINE
      else if (FS.TextAlign & 8) top -= l.Height();  // TA_BOTTOM
      double left = x;
      if ((FS.TextAlign & 6) == 6) left -= l.Width() / 2;  // TA_CENTER
      else if (FS.TextAlign & 2) left -= l.Width();        // TA_RIGHT
      UseWorld();
      l.Draw(FC, left, top, TRasterPaint::Solid(FS.TextColor));
      break;
    }
    case EMR_STRETCHDIBITS: {
      // The target's size stands apart from its position, at byte 72, hence the second jump.
      in.Pos = 24;
      const double xd = in.I32(), yd = in.I32(), xs = in.I32(), ys = in.I32(), ws = in.I32(), hs = in.I32();
      in.Pos = 72;
      const double wd = in.I32(), hd = in.I32();
      if (in.Bad) break;
      IPtr<TRasterSurface> s = DIBOfRecord(R, false);
      if (!s) break;
      UseWorld();
      // The source's y counts from the bottom row.
      const double top = s->Height() - ys - hs;
      FC.DrawSurface(s.get(), {xs, top, xs + ws, top + hs}, {xd, yd, xd + wd, yd + hd}, 1, false);
      break;
    }
    default:
      break;
  }
  return !in.Bad;
}

// One recorded call: the comment's data from In, then Count plain records after Pos.
void TEmfPlayer::PlayCall(TEmfIn& In, const Byte* P, size_t N, size_t& Pos, Cardinal Count) {
  const Byte op = In.U8();
  const Cardinal nclip = In.U32();
  // The smallest clip entry is 9 bytes: the rule and two zero counts.
  if (In.Bad || nclip > In.Left() / 9) return;
  std::vector<std::pair<TRasterPath, TRasterFillRule>> clip(nclip);
  for (auto& c : clip) {
    c.second = In.U8() ? rfWinding : rfEvenOdd;
    // The returns up to here leave Pos right after the comment, so Play goes on with the call's
    // plain records and draws those instead.
    if (!In.RPath(c.first)) return;
  }
  const TRasterMatrix world = In.RMatrix();
  const bool aa = In.U8() != 0;
  const TRasterOperator oper = In.U8() ? roSource : roOver;
  if (In.Bad) return;
  // The plain records that go with the call: passed over, text and pixels taken from them.
  std::vector<TRecordView> plain;
  // From here on the plain records are consumed whatever happens, so the call is not drawn twice.
  for (Cardinal i = 0; i < Count; ++i) {
    TRecordView r;
    if (!NextRecord(P, N, Pos, r)) break;
    if (r.Type == EMR_EXTTEXTOUTW || r.Type == EMR_EXTTEXTOUTA || r.Type == EMR_STRETCHDIBITS) plain.push_back(r);
  }
  FC.Save();
  // Clip paths are in the recording's device pixels and need the placement alone; the world matrix
  // is added for the call's own geometry.
  FC.SetMatrix(FM);
  for (const auto& c : clip) {
    // An empty clip path lets nothing through, which an empty rectangle expresses.
    if (c.first.Empty())
      FC.ClipRect({0, 0, 0, 0});
    else
      FC.ClipPath(c.first, c.second);
  }
  FC.SetMatrix(TRasterMatrix::Multiply(world, FM));
  FC.SetAntialias(aa);
  FC.SetOperator(oper);
  // The cases leave by break and never by return, so that the Restore after the switch always
  // matches the Save above.
  switch (op) {
    case ropClear: {
      const TRasterColor c = In.RColor();
      if (!In.Bad) FC.Clear(c);
      break;
    }
    case ropFill: {
      TRasterPath p;
      if (!In.RPath(p)) break;
      const TRasterFillRule rule = In.U8() ? rfWinding : rfEvenOdd;
      TRasterPaint paint;
      if (In.RPaint(paint)) FC.Fill(p, rule, paint);
      break;
    }
    case ropStroke: {
      TRasterPath p;
      if (!In.RPath(p)) break;
      TRasterStroke s;
      s.Width = In.F64();
      // Values from the file are limited to the enum's last member before the cast; the miter
      // limit below is raised to at least 1, also when it is not finite.
      s.StartCap = TRasterCap(std::min<Byte>(In.U8(), rcRound));
      s.EndCap = TRasterCap(std::min<Byte>(In.U8(), rcRound));
      s.DashCap = TRasterCap(std::min<Byte>(In.U8(), rcRound));
      s.Join = TRasterJoin(std::min<Byte>(In.U8(), rjRound));
      s.MiterLimit = std::max(1.0, FiniteOr0(In.F64()));
      const Cardinal nd = In.U32();
      if (In.Bad || nd > In.Left() / 8) break;
      s.Dashes.resize(nd);
      for (double& d : s.Dashes) d = In.F64();
      s.DashOffset = In.F64();
      TRasterPaint paint;
      if (In.RPaint(paint)) FC.Stroke(p, s, paint);
      break;
    }
    case ropImage: {
      const TRasterRect src = In.RRect(), dst = In.RRect();
      const bool smooth = In.U8() != 0;
      if (In.Bad) break;
      for (const TRecordView& r : plain)
        if (r.Type == EMR_STRETCHDIBITS) {
          // Alpha is kept because Image writes premultiplied pixels with their real alpha. The
          // first picture record is the call's own, and the loop ends there.
          if (IPtr<TRasterSurface> s = DIBOfRecord(r, true)) FC.DrawSurface(s.get(), src, dst, 1, true, smooth);
          break;
        }
      break;
    }
    case ropText: {
      const Cardinal nf = In.U32();
      if (In.Bad || nf > In.Left() / 2) break;
      GpRecordText t;
      t.Font.Family.resize(nf);
      for (Char& c : t.Font.Family) c = Char(In.U16());
      t.Font.Weight = std::clamp<Integer>(In.I32(), 100, 900);
      t.Font.Stretch = std::clamp<Integer>(In.I32(), 1, 9);
      t.Font.Italic = In.U8() != 0;
      t.Font.Size = FiniteOr0(In.F64());
      t.EmSize = FiniteOr0(In.F64());
      const TRasterRect box = In.RRect();
      t.X = box.Left, t.Y = box.Top, t.Width = box.Right, t.Height = box.Bottom;
      t.RTL = In.U8() != 0;
      t.Ellipsis = In.U8() != 0;
      t.NoClip = In.U8() != 0;
      TRasterPaint paint;
      // The negated comparisons refuse sizes that are zero or negative, so no font is created for
      // them.
      if (!In.RPaint(paint) || !(t.Font.Size > 0) || !(t.EmSize > 0)) break;
      for (const TRecordView& r : plain)
        if (r.Type == EMR_EXTTEXTOUTW || r.Type == EMR_EXTTEXTOUTA) {
          String s;
          Integer x, y;
          // The string comes from the text record, the layout from the private data, so a text
          // that was replaced by a longer one is laid out afresh in the same box.
          if (TextOfRecord(r, s, x, y) && !s.empty()) {
            IPtr<TRasterFont> font(new TRasterFont(SetFor(t.Font.Family), t.Font));
            GpDrawTextLine(FC, font.get(), s.data(), Integer(s.size()), t.EmSize, t.X, t.Y, t.Width, t.Height,
                           t.RTL, t.Ellipsis, t.NoClip, paint);
          }
          break;
        }
      break;
    }
    default:
      break;
  }
  FC.Restore();
}

bool TEmfPlayer::Play(const Byte* P, size_t N) {
  GpMetafileHeader h;
  if (!GpReadMetafileHeader(P, N, h)) return false;
  TEmfIn head(P, N);
  head.Pos = 4;
  // The header's own size, so longer headers with a description or extensions are skipped whole.
  size_t pos = head.U32();
  // The matrix and save depth are remembered so that the context is handed back as it was, even if
  // the file saves more often than it restores.
  const TRasterMatrix saved = FC.Matrix();
  const Integer depth = FC.Depth();
  TRecordView r;
  while (NextRecord(P, N, pos, r)) {
    if (r.Type == EMR_EOF) break;
    // 20 bytes reach just past the count: head, data length, tag and count. Shorter or untagged
    // comments fall through to PlainRecord, which ignores them.
    if (r.Type == EMR_COMMENT && r.Size >= 20) {
      TEmfIn in(r.P, r.Size);
      in.Pos = 12;
      if (in.U32() == RecordTag) {
        const Cardinal count = in.U32();
        PlayCall(in, P, N, pos, count);
        continue;
      }
    }
    // A damaged record ends playback, but what was drawn before it stays and the result is still
    // true; false means that the header could not be read.
    if (!PlainRecord(r)) break;
  }
  while (FC.Depth() > depth) FC.Restore();
  FC.SetMatrix(saved);
  return true;
}

}  // namespace

bool GpReadMetafileHeader(const Byte* P, size_t N, GpMetafileHeader& H) {
  if (!P || N < 88) return false;
  TEmfIn in(P, N);
  const Cardinal type = in.U32(), size = in.U32();
  // 88 bytes is the smallest header; the later fields are read only if the header says that it has
  // them.
  if (type != EMR_HEADER || size < 88 || size > N || size % 4) return false;
  in.Pos = 24;
  const Integer fl = in.I32(), ft = in.I32(), fr = in.I32(), fb = in.I32();
  if (in.U32() != EmfSignature) return false;
  in.Pos = 52;
  H.Records = in.U32();
  in.Pos = 72;
  const Integer devW = in.I32(), devH = in.I32(), mmW = in.I32(), mmH = in.I32();
  double umW = double(mmW) * 1000;
  // Whole millimetres are coarse: 100 pixels at 96 DPI are 26.458 mm, and the stored 26 would give
  // 98 DPI. With 26458 micrometres the result is 96.
  if (size >= 108) {
    in.Pos = 100;
    const Integer u = in.I32();
    if (u > 0) umW = u;
  }
  if (in.Bad) return false;
  double dpi = devW > 0 && umW > 0 ? devW * 25400.0 / umW : 96;
  // Written as a negation so that NaN also falls back to 96.
  if (!(dpi >= 1 && dpi <= 10000)) dpi = 96;
  H.DPI = Integer(std::lround(dpi));
  auto px = [&](Integer A, Integer B) {
    // The frame is in hundredths of a millimetre, 2540 to the inch: 25400 at 96 DPI is 960 pixels.
    // Edges in reverse order give 0.
    const double v = (double(B) - A) / 2540.0 * dpi;
    return Integer(std::llround(std::clamp(v, 0.0, 2147483647.0)));
  };
  H.Width = px(fl, fr);
  H.Height = px(ft, fb);
  (void)devH;
  (void)mmH;
  return true;
}

bool GpPlayMetafile(const Byte* P, size_t N, TRasterContext& C, const TRasterMatrix& M,
                    const std::vector<IPtr<TRasterFontSet>>* FontSets) {
  if (!M.Finite()) return false;
  TEmfPlayer player(C, M, FontSets);
  return player.Play(P, N);
}

// Replaces the first occurrence of Find in each text record and returns the number of records
// changed. With 0 the bytes are untouched. A placeholder split over two records is not found.
Integer GpPatchMetafileText(TBytes& Bytes, const String& Find, const String& Replace) {
  GpMetafileHeader h;
  if (Find.empty() || !GpReadMetafileHeader(Bytes.data(), Bytes.size(), h)) return 0;
  const Byte* p = Bytes.data();
  const size_t n = Bytes.size();
  TEmfIn head(p, n);
  head.Pos = 4;
  size_t pos = head.U32();
  // Most records hold no placeholder: find the first that does before copying.
  {
    size_t scan = pos;
    bool any = false;
    TRecordView r;
    while (!any && NextRecord(p, n, scan, r)) {
      String t;
      Integer x, y;
      any = (r.Type == EMR_EXTTEXTOUTW || r.Type == EMR_EXTTEXTOUTA) && TextOfRecord(r, t, x, y) &&
            t.find(Find) != String::npos;
    }
    if (!any) return 0;
  }
  std::vector<Byte> out;
  out.reserve(n + n / 16);
  out.assign(p, p + pos);
  Integer patched = 0;
  TRecordView r;
  // The end of the last whole record, from which any bytes that follow are copied unchanged at the
  // end.
  size_t done = pos;
  while (NextRecord(p, n, pos, r)) {
    done = pos;
    String s;
    Integer x, y;
    size_t at = String::npos;
    if ((r.Type == EMR_EXTTEXTOUTW || r.Type == EMR_EXTTEXTOUTA) && TextOfRecord(r, s, x, y))
      at = s.find(Find);
    bool narrow = r.Type == EMR_EXTTEXTOUTA;
    if (narrow && at != String::npos)
      for (Char c : Replace)
        if (c > 0xFF) at = String::npos;  // not writable in one byte a character
    if (at == String::npos) {
      out.insert(out.end(), r.P, r.P + r.Size);
      continue;
    }
    // The record rebuilt: string with the replacement, then the advances, one
    // more for each character the text grew by (the placeholder's last one).
    TEmfIn in(r.P, r.Size);
    in.Pos = 44;
    const Cardinal nChars = in.U32(), offString = in.U32();
    in.Pos = 72;
    const Cardinal offDx = in.U32();
    String t = s.substr(0, at) + Replace + s.substr(at + Find.size());
    std::vector<Integer> dx;
    // Advances are used only if they lie after the fixed fields and are all inside the record;
    // otherwise the new record declares none.
    const bool hasDx = offDx >= 76 && in.At(offDx, size_t(nChars) * 4);
    if (hasDx) {
      TEmfIn d(r.P, r.Size);
      d.Pos = offDx;
      for (Cardinal i = 0; i < nChars; ++i) dx.push_back(d.I32());
      std::vector<Integer> nd(dx.begin(), dx.begin() + at);
      // With advances 7, 8, 6 for a placeholder of three characters, a replacement of five gets 7,
      // 8, 6, 6, 6 and one of a single character gets 7. The advances after the placeholder follow
      // unchanged.
      const Integer each = Find.size() ? dx[at + Find.size() - 1] : 0;
      for (size_t i = 0; i < Replace.size(); ++i) nd.push_back(i < Find.size() ? dx[at + i] : each);
      nd.insert(nd.end(), dx.begin() + at + Find.size(), dx.end());
      dx.swap(nd);
    }
    // Keep the fixed part as it is when the string follows it; a string placed
    // elsewhere is moved to the end of the fixed part.
    const size_t fixed = std::min<size_t>(std::min<size_t>(offString, r.Size), 76);
    std::vector<Byte> rec(r.P, r.P + fixed);
    while (rec.size() < 76) rec.push_back(0);
    const size_t newOff = rec.size();
    for (Char c : t) {
      rec.push_back(Byte(c));
      if (!narrow) rec.push_back(Byte(c >> 8));
    }
    while (rec.size() % 4) rec.push_back(0);
    const size_t newDx = rec.size();
    for (Integer v : dx)
      for (int i = 0; i < 4; ++i) rec.push_back(Byte(Cardinal(v) >> (8 * i)));
    auto put = [&](size_t At, Cardinal V) {
      for (int i = 0; i < 4; ++i) rec[At + i] = Byte(V >> (8 * i));
    };
    // Size, character count and both offsets are known only now that the record is complete.
    put(4, Cardinal(rec.size()));
    put(44, Cardinal(t.size()));
    put(48, Cardinal(newOff));
    put(72, hasDx ? Cardinal(newDx) : 0);
    out.insert(out.end(), rec.begin(), rec.end());
    ++patched;
  }
  if (!patched) return 0;
  out.insert(out.end(), p + done, p + n);
  // The header's byte count.
  const Cardinal total = Cardinal(out.size());
  // Only the byte count changes: each rebuilt record replaces one other, so the record count at
  // byte 52 still holds.
  for (int i = 0; i < 4; ++i) out[48 + i] = Byte(total >> (8 * i));
  // Done last, because p and the record views point into Bytes until here.
  Bytes.assign(out.begin(), out.end());
  return patched;
}
