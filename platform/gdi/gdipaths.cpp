/*
 * Keeps each context's path, position and world transform, and turns paths into regions. BeginPath
 * opens a bracket, drawing calls add points and types to it, and EndPath makes the result
 * available to GetPath, which leaves it in place, or PathToRegion, which uses it up. Recorded
 * points are integer device coordinates, mapped by the transform in force when they are added,
 * while the current position stays logical. Outside a bracket LineTo and the Bezier calls stroke
 * at once. Failing calls mostly leave a code in a per-thread error value that the font code also
 * sets.
 */
#include "gdi/gdipaths.h"

#include <algorithm>
#include <cmath>

#include "gdi/gdistate.h"
#include "gdi/rastercairo.h"

namespace {

// One value per thread, so threads do not see each other's errors. Success does not clear it; it
// means something only after a call has failed.
thread_local Cardinal GLastError = 0;

// The path state of a context, made on first use; nil (error set) for a nil context.
TDCPathState* PathDCState(HDC DC) {
  TDCPathState* s = DCStateOf(DC);
  if (!s) GLastError = DC ? ERROR_CAN_NOT_COMPLETE : ERROR_INVALID_PARAMETER;
  return s;
}

// Answers false so that a caller can set the error and return in one statement.
bool PathFail(Cardinal Code) {
  GLastError = Code;
  return false;
}

// Integers pass through an identity transform untouched; the overload for doubles has to round
// even then, as arc points are fractional.
inline TPoint PathToDevice(const TDCPathState& S, Integer X, Integer Y) {
  if (S.WorldIdentity) return {X, Y};
  const TRasterPoint p = S.World.Apply(X, Y);
  return {GdiClampRound(p.X), GdiClampRound(p.Y)};
}

TPoint PathToDevice(const TDCPathState& S, double X, double Y) {
  if (S.WorldIdentity) return {GdiClampRound(X), GdiClampRound(Y)};
  const TRasterPoint p = S.World.Apply(X, Y);
  return {GdiClampRound(p.X), GdiClampRound(p.Y)};
}

TPoint PathToLogical(const TDCPathState& S, const TPoint& P) {
  if (S.WorldIdentity) return P;
  TRasterMatrix inv;
  // A transform with no inverse leaves the point as it is.
  if (!S.World.Invert(inv)) return P;
  const TRasterPoint p = inv.Apply(P.X, P.Y);
  return {GdiClampRound(p.X), GdiClampRound(p.Y)};
}

// Points and Types run in parallel; every change to one must be matched in the other.
void RecordPathPoint(TDCPathState& S, const TPoint& Device, Byte Type) {
  S.Points.push_back(Device);
  S.Types.push_back(Type);
}

// A figure continues from the current position; a new one starts there with a move.
void EnsurePathFigure(TDCPathState& S) {
  if (S.FigureOpen) return;
  // A move right before replaces nothing: GDI keeps the latest move only.
  if (!S.Types.empty() && S.Types.back() == PT_MOVETO) {
    S.Points.pop_back();
    S.Types.pop_back();
  }
  // Uses the current position, so callers set Current first. After moves to (1, 1) and (5, 5) only
  // the second is left in the path.
  RecordPathPoint(S, PathToDevice(S, S.Current.X, S.Current.Y), PT_MOVETO);
  S.FigureOpen = true;
}

// The figure of a raster path (built in logical doubles) recorded as integer
// device points: its first point joins the open figure with a line.
void RecordRasterFigure(TDCPathState& S, const TRasterPath& P, bool JoinWithLine) {
  const auto& ops = P.Ops();
  const auto& pts = P.Points();
  // Index of the next unread point: a move or a line takes one, a curve three, a close none.
  size_t k = 0;
  for (TRasterPath::TOp op : ops) {
    switch (op) {
      case TRasterPath::opMove: {
        const TRasterPoint q = pts[k++];
        if (JoinWithLine) {
          EnsurePathFigure(S);
          const TPoint d = PathToDevice(S, q.X, q.Y);
          // A join of no length is left out, as when an arc begins exactly at the current
          // position.
          if (!(S.Points.back() == d)) RecordPathPoint(S, d, PT_LINETO);
        } else {
          // EnsurePathFigure writes its move from Current, so the figure's start is put there
          // first.
          S.Current = {GdiClampRound(q.X), GdiClampRound(q.Y)};
          S.FigureOpen = false;
          EnsurePathFigure(S);
        }
        break;
      }
      case TRasterPath::opLine: {
        const TRasterPoint q = pts[k++];
        const TPoint d = PathToDevice(S, q.X, q.Y);
        // Arcs join their start with a line; one of no length adds nothing.
        if (S.Points.empty() || !(S.Points.back() == d)) RecordPathPoint(S, d, PT_LINETO);
        break;
      }
      case TRasterPath::opCurve:
        for (int i = 0; i < 3; ++i) {
          const TRasterPoint q = pts[k++];
          // Curve points are kept even when they coincide, since readers of the path take Bezier
          // points in threes.
          RecordPathPoint(S, PathToDevice(S, q.X, q.Y), PT_BEZIERTO);
        }
        break;
      case TRasterPath::opClose:
        if (!S.Types.empty()) S.Types.back() |= PT_CLOSEFIGURE;
        S.FigureOpen = false;
        break;
    }
  }
  // Taken from the last recorded device point, so the next segment continues from where the path
  // really ended, not from the unrounded arc.
  if (!pts.empty()) S.Current = PathToLogical(S, S.Points.back());
}

// Points and types of PolyDraw (checked) recorded straight into the bracket, as
// the single calls would record them; ToDevice maps a logical point.
template <class TToDevice>
void RecordPolyDraw(TDCPathState& S, const TPoint* Points, const Byte* Types, Integer Count, TToDevice ToDevice) {
  // One extra place is for the move that may have to open the first figure.
  S.Points.reserve(S.Points.size() + size_t(Count) + 1);
  S.Types.reserve(S.Types.size() + size_t(Count) + 1);
  for (Integer i = 0; i < Count; ++i) {
    // The close flag shares the byte with the point type and is masked off before comparing.
    const Byte t = Types[i] & ~PT_CLOSEFIGURE;
    if (t == PT_MOVETO) {
      S.Current = Points[i];
      S.FigureOpen = false;
      EnsurePathFigure(S);
    } else {
      EnsurePathFigure(S);
      RecordPathPoint(S, ToDevice(Points[i]), t);
      S.Current = Points[i];
    }
    // A close right after a bare move is ignored, because a figure of one point has nothing to
    // close.
    if ((Types[i] & PT_CLOSEFIGURE) && S.FigureOpen && S.Types.back() != PT_MOVETO) {
      S.Types.back() |= PT_CLOSEFIGURE;
      S.FigureOpen = false;
    }
  }
}

bool PathDCUsable(HDC DC, TDCPathState*& S) {
  S = PathDCState(DC);
  return S != nullptr;
}

// Curves of a region are cut into chords no further than this from the curve.
constexpr double kFlatness = 0.1;

// Appends the points after P0, which the caller already has in Out. The points are taken by value
// because P0 is usually Out's own last element, and a reference to it would dangle once the vector
// grows.
void FlattenCubic(std::vector<TRasterPoint>& Out, TRasterPoint P0, TRasterPoint P1, TRasterPoint P2, TRasterPoint P3) {
  const double ddx = std::max(std::abs(P0.X - 2 * P1.X + P2.X), std::abs(P1.X - 2 * P2.X + P3.X));
  const double ddy = std::max(std::abs(P0.Y - 2 * P1.Y + P2.Y), std::abs(P1.Y - 2 * P2.Y + P3.Y));
  const double dd = std::hypot(ddx, ddy);
  // The chord error is at most 0.75 * dd / n², solved here for n. For (0,0), (0,40), (40,40),
  // (40,0), dd is about 56.6, the root about 20.6, and 21 chords are used. A straight, evenly
  // spaced curve has dd 0 and gets one. The cap of 1024 limits the work for huge curves.
  const int n = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / kFlatness))), 1, 1024);
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    Out.push_back({a * P0.X + b * P1.X + c * P2.X + d * P3.X, a * P0.Y + b * P1.Y + c * P2.Y + d * P3.Y});
  }
}

}  // namespace

bool HRGN__::Contains(double X, double Y) const {
  // The box test spares most outside points the walk over the edges, and answers for a region
  // without edges.
  if (Edges.empty() || X < Left || X > Right || Y < Top || Y > Bottom) return false;
  int wind = 0;
  for (const TEdge& e : Edges) {
    // An edge includes its end with the smaller Y and leaves out the other, so a vertex where two
    // edges meet going the same way counts once, not twice.
    const bool up = e.Y0 <= Y && e.Y1 > Y, down = e.Y1 <= Y && e.Y0 > Y;
    if (!up && !down) continue;
    // An edge that gets here has different Y values at its ends, so the division is by a nonzero
    // number.
    const double x = e.X0 + (Y - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0);
    // Only crossings to the right of the point count, with their direction as sign.
    if (x > X) wind += up ? 1 : -1;
  }
  // Inside two nested squares drawn the same way the count is 2: inside for WINDING, outside for
  // ALTERNATE. Every crossing adds or takes 1, so the lowest bit tells odd from even.
  return Winding ? wind != 0 : (wind & 1) != 0;
}

// The one place where these objects are freed; the font overload comes here through a cast to the
// base type.
bool DeleteObject(HGDIOBJ Obj) {
  if (!Obj) return PathFail(ERROR_INVALID_PARAMETER);
  delete Obj;
  return true;
}

Cardinal GetLastError() { return GLastError; }
void SetLastError(Cardinal Code) { GLastError = Code; }

void RaiseLastGdiError() {
  const Cardinal code = GLastError;
  const char16_t* text = code == ERROR_INVALID_PARAMETER ? u"The parameter is incorrect."
                         : code == ERROR_CAN_NOT_COMPLETE ? u"Cannot complete this function."
                         : code == ERROR_INVALID_DATA     ? u"The data is invalid."
                                                          : u"Unknown error.";
  EOSError e(Format(u"System Error.  Code: %d.\r\n%s", {Integer(code), String(text)}));
  e.ErrorCode = code;
  throw e;
}

HDC CreateCompatibleDC(HDC) {
  // A pooled context is preferred; cairo objects are made only when none is at hand.
  if (HDC pooled = TakePooledMemoryDC()) return pooled;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  // The cairo context holds its own reference to the surface, so ours can go at once.
  cairo_surface_destroy(s);
  // cairo_create does not answer nil on failure but an object in an error state, which still has
  // to be destroyed.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    GLastError = ERROR_CAN_NOT_COMPLETE;
    return nullptr;
  }
  MarkMemoryDC(DCFromCairo(cr));
  return DCFromCairo(cr);
}

Integer SetGraphicsMode(HDC DC, Integer Mode) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s) || (Mode != GM_COMPATIBLE && Mode != GM_ADVANCED)) return 0;
  const Integer old = s->GraphicsMode;
  // Compatible mode goes with an identity transform, so the switch back is refused until the
  // transform has been reset.
  if (Mode == GM_COMPATIBLE && !s->WorldIdentity) return 0;
  s->GraphicsMode = Mode;
  return old;
}

Integer GetGraphicsMode(HDC DC) {
  TDCPathState* s;
  return PathDCUsable(DC, s) ? s->GraphicsMode : 0;
}

static TRasterMatrix MatrixOfXForm(const XFORM& X) { return {X.eM11, X.eM12, X.eM21, X.eM22, X.eDx, X.eDy}; }

bool SetWorldTransform(HDC DC, const XFORM& X) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  const TRasterMatrix m = MatrixOfXForm(X);
  // The state is changed only after both checks, so a refused transform leaves the old one in
  // force.
  if (s->GraphicsMode != GM_ADVANCED || !WorldTransformUsable(*s, m)) return PathFail(ERROR_INVALID_PARAMETER);
  s->SetWorld(m);
  // The transform lives in two places: the state, which maps path points, and the drawing context.
  // SetWorld and this call belong together. Points already recorded stay where they are.
  ApplyWorldTransform(DC, *s);
  return true;
}

bool GetWorldTransform(HDC DC, XFORM& X) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  const TRasterMatrix& m = s->World;
  // The matrix is kept in doubles, so values computed by ModifyWorldTransform may lose digits
  // here.
  X = {Single(m.m11), Single(m.m12), Single(m.m21), Single(m.m22), Single(m.dx), Single(m.dy)};
  return true;
}

bool ModifyWorldTransform(HDC DC, const XFORM* X, Cardinal Mode) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (s->GraphicsMode != GM_ADVANCED) return PathFail(ERROR_INVALID_PARAMETER);
  // Handled before X is looked at, so X may be nil in this mode.
  if (Mode == MWT_IDENTITY) {
    s->SetWorld({});
    ApplyWorldTransform(DC, *s);
    return true;
  }
  if (!X || (Mode != MWT_LEFTMULTIPLY && Mode != MWT_RIGHTMULTIPLY)) return PathFail(ERROR_INVALID_PARAMETER);
  const TRasterMatrix m = MatrixOfXForm(*X);
  // The order matters, as in GDI: a left multiply applies the new matrix before the present one, a
  // right multiply after it. With a world scale of 2, moving by 5 shifts the result by 10 in the
  // first case and by 5 in the second.
  const TRasterMatrix r =
      Mode == MWT_LEFTMULTIPLY ? TRasterMatrix::Multiply(m, s->World) : TRasterMatrix::Multiply(s->World, m);
  // The product is tested, not the factor, since it is the product that becomes the world
  // transform.
  if (!WorldTransformUsable(*s, r)) return PathFail(ERROR_INVALID_PARAMETER);
  s->SetWorld(r);
  ApplyWorldTransform(DC, *s);
  return true;
}

Integer SetArcDirection(HDC DC, Integer Direction) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s) || (Direction != AD_CLOCKWISE && Direction != AD_COUNTERCLOCKWISE)) return 0;
  const Integer old = s->ArcDirection;
  // Only box arcs read this; AngleArc takes its direction from the sign of the sweep.
  s->ArcDirection = Direction;
  return old;
}

Integer GetArcDirection(HDC DC) {
  TDCPathState* s;
  return PathDCUsable(DC, s) ? s->ArcDirection : 0;
}

Integer SetPolyFillMode(HDC DC, Integer Mode) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s) || (Mode != ALTERNATE && Mode != WINDING)) return 0;
  const Integer old = s->FillMode;
  // Read when the path is turned into a region, so it may still be changed after recording.
  s->FillMode = Mode;
  return old;
}

Integer GetPolyFillMode(HDC DC) {
  TDCPathState* s;
  return PathDCUsable(DC, s) ? s->FillMode : 0;
}

// Throws away any earlier path, even one whose bracket was never ended. The current position is
// kept, and the first figure starts there unless a move comes first.
bool BeginPath(HDC DC) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  s->Points.clear();
  s->Types.clear();
  s->InBracket = true;
  s->HasPath = false;
  s->FigureOpen = false;
  return true;
}

bool EndPath(HDC DC) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (!s->InBracket) return PathFail(ERROR_CAN_NOT_COMPLETE);
  // A trailing lone move adds nothing.
  if (!s->Types.empty() && s->Types.back() == PT_MOVETO) {
    s->Points.pop_back();
    s->Types.pop_back();
  }
  s->InBracket = false;
  // An empty bracket also counts as a path: GetPath then answers 0 points, not an error.
  s->HasPath = true;
  return true;
}

bool AbortPath(HDC DC) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  // Works without an open bracket too, and drops a finished path as well.
  s->InBracket = s->HasPath = false;
  s->Points.clear();
  s->Types.clear();
  return true;
}

bool CloseFigure(HDC DC) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (!s->InBracket) return PathFail(ERROR_CAN_NOT_COMPLETE);
  // The flag goes on the last recorded point. With no open figure the call succeeds and changes
  // nothing, and whatever is drawn next begins a new figure.
  if (s->FigureOpen && !s->Types.empty() && s->Types.back() != PT_MOVETO) {
    s->Types.back() |= PT_CLOSEFIGURE;
    s->FigureOpen = false;
  }
  return true;
}

Integer GetPath(HDC DC, TPoint* Points, Byte* Types, Integer Count) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return -1;
  if (!s->HasPath) {
    GLastError = ERROR_CAN_NOT_COMPLETE;
    return -1;
  }
  const Integer n = Integer(s->Points.size());
  // A Count of 0 asks for the number of points only, so a caller can size its arrays and call
  // again.
  if (Count == 0) return n;
  if (Count < n || !Points || !Types) {
    GLastError = ERROR_INVALID_PARAMETER;
    return -1;
  }
  std::copy(s->Types.begin(), s->Types.end(), Types);
  TRasterMatrix inv;
  // Points go back through the transform in force now, which need not be the one they were
  // recorded under. Without an inverse they are given in device coordinates.
  if (s->WorldIdentity || !s->World.Invert(inv)) {
    std::copy(s->Points.begin(), s->Points.end(), Points);
  } else {
    for (Integer i = 0; i < n; ++i) {
      const TRasterPoint p = inv.Apply(s->Points[i].X, s->Points[i].Y);
      Points[i] = {GdiClampRound(p.X), GdiClampRound(p.Y)};
    }
  }
  return n;
}

HRGN PathToRegion(HDC DC) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return nullptr;
  if (!s->HasPath) {
    GLastError = ERROR_CAN_NOT_COMPLETE;
    return nullptr;
  }
  auto* r = new HRGN__;
  r->Winding = s->FillMode == WINDING;
  std::vector<TRasterPoint> poly;
  // Ends the polygon gathered so far. The index wraps round, so a figure that was not closed gets
  // its closing edge here.
  auto closePoly = [&] {
    if (poly.size() >= 3) r->Polys.push_back(poly);
    if (poly.size() >= 2) {
      for (size_t i = 0; i < poly.size(); ++i) {
        const TRasterPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        // Level edges are left out: the test ray is level too and never crosses them, and Contains
        // would divide by their height of zero.
        if (a.Y != b.Y) r->Edges.push_back({a.X, a.Y, b.X, b.Y});
      }
    }
    poly.clear();
  };
  const auto& pts = s->Points;
  const auto& types = s->Types;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Byte t = types[i] & ~PT_CLOSEFIGURE;
    const TRasterPoint p{double(pts[i].X), double(pts[i].Y)};
    if (t == PT_MOVETO) {
      closePoly();
      poly.push_back(p);
    } else if (t == PT_BEZIERTO && i + 2 < pts.size() && !poly.empty()) {
      FlattenCubic(poly, poly.back(), p, {double(pts[i + 1].X), double(pts[i + 1].Y)},
                   {double(pts[i + 2].X), double(pts[i + 2].Y)});
      // Moves on to the curve's end point, whose type carries the close flag tested below.
      i += 2;
    } else {
      poly.push_back(p);
    }
    if (types[i] & PT_CLOSEFIGURE) closePoly();
  }
  closePoly();
  if (!r->Edges.empty()) {
    // The limits start reversed and far apart, so the first edge sets all four.
    r->Left = r->Top = 1e300;
    r->Right = r->Bottom = -1e300;
    for (const auto& e : r->Edges) {
      r->Left = std::min({r->Left, e.X0, e.X1});
      r->Right = std::max({r->Right, e.X0, e.X1});
      r->Top = std::min({r->Top, e.Y0, e.Y1});
      r->Bottom = std::max({r->Bottom, e.Y0, e.Y1});
    }
  }
  // The path is used up: another call fails until a new bracket has been ended.
  s->HasPath = false;
  s->Points.clear();
  s->Types.clear();
  return r;
}

// The pixel's centre is tested, while region corners from a path are whole numbers. A square from
// 0 to 10 thus holds pixels 0 to 9: 9.5 lies inside and 10.5 outside.
bool PtInRegion(HRGN Rgn, Integer X, Integer Y) { return Rgn && Rgn->Contains(X + 0.5, Y + 0.5); }

bool MoveToEx(HDC DC, Integer X, Integer Y, TPoint* Old) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (Old) *Old = s->Current;
  s->Current = {X, Y};
  if (s->InBracket) {
    // Ends the open figure without closing it, so that EnsurePathFigure records a new start.
    s->FigureOpen = false;
    EnsurePathFigure(*s);
  }
  return true;
}

bool LineTo(HDC DC, Integer X, Integer Y) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (s->InBracket) {
    EnsurePathFigure(*s);
    RecordPathPoint(*s, PathToDevice(*s, X, Y), PT_LINETO);
  } else {
    const TPoint a = PathToDevice(*s, s->Current.X, s->Current.Y), b = PathToDevice(*s, X, Y);
    // A geometric pen covers the pixels of both ends: the outline is stretched
    // past the end centres by a hair, as the aliased fill leaves out pixels whose
    // centres lie on its far edges.
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, len = std::hypot(dx, dy);
    // The stretch is 1/64 pixel along the line. From (0, 0) to (10, 0) the outline runs from x
    // 0.484375 to 10.515625. A line of no length has no direction and is not stretched.
    const double ex = len > 0 ? dx / len / 64 : 0, ey = len > 0 ? dy / len / 64 : 0;
    TRasterPath p;
    p.MoveTo(a.X + 0.5 - ex, a.Y + 0.5 - ey);
    p.LineTo(b.X + 0.5 + ex, b.Y + 0.5 + ey);
    StrokeDeviceFigure(DC, *s, p);
  }
  // Set last, because both branches still start from the old position.
  s->Current = {X, Y};
  return true;
}

bool PolyBezierTo(HDC DC, const TPoint* Points, Integer Count) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  // Each curve takes two control points and an end point; its start is the current position or the
  // end of the curve before.
  if (Count < 0 || Count % 3 != 0 || (Count && !Points)) return PathFail(ERROR_INVALID_PARAMETER);
  if (Count == 0) return true;
  if (s->InBracket) {
    EnsurePathFigure(*s);
    // Without a transform the points can be copied in one go instead of being mapped one by one.
    if (s->WorldIdentity) {
      s->Points.insert(s->Points.end(), Points, Points + Count);
      s->Types.insert(s->Types.end(), size_t(Count), PT_BEZIERTO);
    } else {
      for (Integer i = 0; i < Count; ++i) RecordPathPoint(*s, PathToDevice(*s, Points[i].X, Points[i].Y), PT_BEZIERTO);
    }
  } else {
    const TPoint a = PathToDevice(*s, s->Current.X, s->Current.Y);
    TRasterPath p;
    p.MoveTo(a.X + 0.5, a.Y + 0.5);
    for (Integer i = 0; i + 2 < Count; i += 3) {
      const TPoint c1 = PathToDevice(*s, Points[i].X, Points[i].Y), c2 = PathToDevice(*s, Points[i + 1].X, Points[i + 1].Y),
                   e = PathToDevice(*s, Points[i + 2].X, Points[i + 2].Y);
      p.CurveTo(c1.X + 0.5, c1.Y + 0.5, c2.X + 0.5, c2.Y + 0.5, e.X + 0.5, e.Y + 0.5);
    }
    StrokeDeviceFigure(DC, *s, p);
  }
  s->Current = Points[Count - 1];
  return true;
}

bool PolyDraw(HDC DC, const TPoint* Points, const Byte* Types, Integer Count) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (Count < 0 || (Count && (!Points || !Types))) return PathFail(ERROR_INVALID_PARAMETER);
  // Check the whole run first: a Bezier needs three points in a row. A run as
  // GetPath gives it (a move opening each figure, no lone or closed moves, a
  // move after each close) is recorded as it stands.
  bool asRecorded = Count > 0 && Types[0] == PT_MOVETO;
  for (Integer i = 0; i < Count; ++i) {
    // Plain lines and open Bezier segments, most of any run, need no more.
    if (Types[i] == PT_LINETO) continue;
    // Three open Bezier points in a row pass at once; the loop's own step then leads past the
    // third.
    if (Types[i] == PT_BEZIERTO && i + 2 < Count && Types[i + 1] == PT_BEZIERTO && Types[i + 2] == PT_BEZIERTO) {
      i += 2;
      continue;
    }
    const Byte t = Types[i] & ~PT_CLOSEFIGURE;
    if (t == PT_BEZIERTO) {
      if (i + 2 >= Count || (Types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
          (Types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
        return PathFail(ERROR_INVALID_PARAMETER);
      // A close flag on a control point is accepted, but such a run has to take the slower way,
      // which ends the figure there.
      asRecorded = asRecorded && !(Types[i] & PT_CLOSEFIGURE) && !(Types[i + 1] & PT_CLOSEFIGURE);
      // Leaves i at the end point, so the close test at the foot of the loop looks at the right
      // type.
      i += 2;
    } else if (t == PT_MOVETO) {
      asRecorded = asRecorded && Types[i] == PT_MOVETO && i + 1 < Count && Types[i + 1] != PT_MOVETO;
    } else if (t != PT_LINETO) {
      return PathFail(ERROR_INVALID_PARAMETER);
    }
    if (Types[i] & PT_CLOSEFIGURE) asRecorded = asRecorded && (i + 1 == Count || Types[i + 1] == PT_MOVETO);
  }
  // A lone move at the end of the path also rules out the direct copy, because the run's opening
  // move has to replace it.
  if (s->InBracket && asRecorded && s->WorldIdentity && (s->Types.empty() || s->Types.back() != PT_MOVETO)) {
    s->Points.insert(s->Points.end(), Points, Points + Count);
    s->Types.insert(s->Types.end(), Types, Types + Count);
    s->Current = Points[Count - 1];
    // The next call continues the figure unless the run ended by closing it.
    s->FigureOpen = !(Types[Count - 1] & PT_CLOSEFIGURE);
    return true;
  }
  if (s->InBracket) {
    // The transform is tested once, not at every point.
    if (s->WorldIdentity)
      RecordPolyDraw(*s, Points, Types, Count, [](const TPoint& P) { return P; });
    else
      RecordPolyDraw(*s, Points, Types, Count, [s](const TPoint& P) { return PathToDevice(*s, P.X, P.Y); });
    return true;
  }
  // Outside a bracket the run is replayed through the single calls, which keep the current
  // position up to date.
  for (Integer i = 0; i < Count; ++i) {
    const Byte t = Types[i] & ~PT_CLOSEFIGURE;
    if (t == PT_MOVETO) {
      MoveToEx(DC, Points[i].X, Points[i].Y, nullptr);
    } else if (t == PT_LINETO) {
      LineTo(DC, Points[i].X, Points[i].Y);
    } else {
      PolyBezierTo(DC, Points + i, 3);
      i += 2;
    }
    if (Types[i] & PT_CLOSEFIGURE) {
      if (s->InBracket) CloseFigure(DC);
    }
  }
  return true;
}

bool AngleArc(HDC DC, Integer X, Integer Y, Cardinal Radius, Single StartAngle, Single SweepAngle) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (!std::isfinite(StartAngle) || !std::isfinite(SweepAngle) || Radius > Cardinal(0x7FFFFFFF))
    return PathFail(ERROR_INVALID_PARAMETER);
  // Angles are given counterclockwise but y grows downwards, so both change sign. A start of 90
  // degrees becomes -90 and lies at (X, Y - r), straight above the centre.
  const double r = Radius, a0 = -double(StartAngle) * M_PI / 180, sw = -double(SweepAngle) * M_PI / 180;
  TRasterPath p;
  p.MoveTo(X + r * std::cos(a0), Y + r * std::sin(a0));
  // The sweep is held to two full turns either way, which bounds the number of curves made.
  p.Arc(X, Y, r, r, a0, std::clamp(sw, -4 * M_PI, 4 * M_PI));
  if (s->InBracket) {
    RecordRasterFigure(*s, p, true);
  } else {
    const TRasterPoint e = p.CurrentPoint();
    s->Current = {GdiClampRound(e.X), GdiClampRound(e.Y)};
  }
  return true;
}

// Parametric angle of the ellipse point on the ray from the centre towards (X, Y).
static double RayAngle(double CX, double CY, double RX, double RY, double X, double Y) {
  // Both sides are scaled by the opposite radius, which amounts to dividing each by its own
  // without the risk of a zero divisor. For radii 20 and 10, the ray to the box corner (20, 10)
  // gives atan2(200, 200), 45 degrees, though its true slope is about 27.
  return std::atan2((Y - CY) * RX, (X - CX) * RY);
}

// The arc of the box's ellipse between the two rays in the context's direction,
// as a raster figure beginning with a move to its start.
static TRasterPath BoxArc(const TDCPathState& S, Integer Left, Integer Top, Integer Right, Integer Bottom,
                          Integer XR1, Integer YR1, Integer XR2, Integer YR2) {
  // Computed in doubles, so the sum of two large coordinates cannot overflow.
  const double cx = (double(Left) + Right) / 2, cy = (double(Top) + Bottom) / 2;
  const double rx = std::abs(double(Right) - Left) / 2, ry = std::abs(double(Bottom) - Top) / 2;
  const double t1 = RayAngle(cx, cy, rx, ry, XR1, YR1), t2 = RayAngle(cx, cy, rx, ry, XR2, YR2);
  double sweep;
  if (S.ArcDirection == AD_CLOCKWISE) {
    // Adding two turns makes the value positive before fmod, which keeps its operand's sign. With
    // t1 = 0 and t2 = -90 degrees the clockwise sweep is 270; the other branch gives -90.
    sweep = std::fmod(t2 - t1 + 4 * M_PI, 2 * M_PI);
    // Rays in the same direction mean the whole ellipse, not an empty arc.
    if (sweep <= 1e-12) sweep = 2 * M_PI;
  } else {
    sweep = -std::fmod(t1 - t2 + 4 * M_PI, 2 * M_PI);
    if (sweep >= -1e-12) sweep = -2 * M_PI;
  }
  TRasterPath p;
  p.MoveTo(cx + rx * std::cos(t1), cy + ry * std::sin(t1));
  p.Arc(cx, cy, rx, ry, t1, sweep);
  return p;
}

bool ArcTo(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom, Integer XR1, Integer YR1, Integer XR2,
           Integer YR2) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  const TRasterPath p = BoxArc(*s, Left, Top, Right, Bottom, XR1, YR1, XR2, YR2);
  if (s->InBracket) {
    // The arc's opening move is recorded as a line from the current position.
    RecordRasterFigure(*s, p, true);
  } else {
    const TRasterPoint e = p.CurrentPoint();
    s->Current = {GdiClampRound(e.X), GdiClampRound(e.Y)};
  }
  return true;
}

bool Rectangle(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (!s->InBracket) return true;
  TRasterPath p;
  p.AddRect({double(Left), double(Top), double(Right), double(Bottom)});
  // Recording moves the current position, which this call must leave alone.
  const TPoint keep = s->Current;
  RecordRasterFigure(*s, p, false);
  s->Current = keep;
  return true;
}

bool RoundRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom, Integer W, Integer H) {
  TDCPathState* s;
  if (!PathDCUsable(DC, s)) return false;
  if (!s->InBracket) return true;
  const double l = std::min(Left, Right), r = std::max(Left, Right), t = std::min(Top, Bottom),
               b = std::max(Top, Bottom);
  // W and H are whole diameters, and a corner takes at most half a side. A 100 by 20 box with W
  // and H of 40 gets radii 20 and 10.
  const double rx = std::min(std::abs(double(W)) / 2, (r - l) / 2), ry = std::min(std::abs(double(H)) / 2, (b - t) / 2);
  TRasterPath p;
  // With either radius zero there is no curve to draw, and a plain rectangle is recorded.
  if (rx <= 0 || ry <= 0) {
    p.AddRect({l, t, r, b});
  } else {
    // Runs clockwise on the screen from the right end of the top edge, with a quarter arc at each
    // corner. The top edge itself is drawn by the final Close.
    p.MoveTo(r - rx, t);
    p.Arc(r - rx, t + ry, rx, ry, -M_PI / 2, M_PI / 2);
    p.LineTo(r, b - ry);
    p.Arc(r - rx, b - ry, rx, ry, 0, M_PI / 2);
    p.LineTo(l + rx, b);
    p.Arc(l + rx, b - ry, rx, ry, M_PI / 2, M_PI / 2);
    p.LineTo(l, t + ry);
    p.Arc(l + rx, t + ry, rx, ry, M_PI, M_PI / 2);
    p.Close();
  }
  const TPoint keep = s->Current;
  RecordRasterFigure(*s, p, false);
  s->Current = keep;
  return true;
}
