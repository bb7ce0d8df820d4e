#include "draw/paths.h"

#include <algorithm>
#include <cmath>

#include "core/faststring.h"
#include "core/stringparser.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtPath)
VM_IMPLEMENT_CLASS(THtCustomPath)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDegToRad = kPi / 180;
constexpr double kRadToDeg = 180 / kPi;

inline Single ToSingle(double v) { return static_cast<Single>(v); }

inline bool SamePoint(const TPointF& a, const TPointF& b) { return SameSingle(a.X, b.X) && SameSingle(a.Y, b.Y); }

// atan2 result brought into [0, 2 pi).
double Wrap(double a) {
  if (a < 0) a += kTwoPi;
  return a >= kTwoPi ? a - kTwoPi : a;
}

// CalcArc that also answers the radius correction factor.
void CalcArcEx(Single X0, Single Y0, Single X, Single Y, Single Rx, Single Ry, Single Phi, bool LargeFlag,
               bool SweepFlag, Single& CX, Single& CY, Single& AStart, Single& ASweep, Single& f) {
  f = 1;
  if ((X0 == X && Y0 == Y) || Rx == 0 || Ry == 0) {
    CX = X0;
    CY = Y0;
    AStart = 0;
    ASweep = 0;
    return;
  }
  Single rx = std::fabs(Rx), ry = std::fabs(Ry);
  const Single phi = ToSingle(Phi * kDegToRad);
  const Single c = std::cos(phi), s = std::sin(phi);
  const Single dx = (X0 - X) / 2, dy = (Y0 - Y) / 2;
  const Single x1 = c * dx + s * dy;
  const Single y1 = -s * dx + c * dy;
  Single rx2 = rx * rx, ry2 = ry * ry;
  const Single L = (rx2 <= 0.0001f || ry2 <= 0.0001f) ? 0 : x1 * x1 / rx2 + y1 * y1 / ry2;
  if (L > 1) {
    f = std::sqrt(L);
    rx *= f;
    ry *= f;
    rx2 = rx * rx;
    ry2 = ry * ry;
  }
  const Single q = (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / (rx2 * y1 * y1 + ry2 * x1 * x1);
  const Single sign = LargeFlag == SweepFlag ? -1 : 1;
  const Single k = q > 0 ? sign * std::sqrt(q) : 0;
  const Single cxp = k * rx * y1 / ry;
  const Single cyp = -k * ry * x1 / rx;
  CX = (X0 + X) / 2 + c * cxp - s * cyp;
  CY = (Y0 + Y) / 2 + s * cxp + c * cyp;
  const Single ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
  const Single vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  const Single lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
  Single t1 = std::acos(std::clamp(ux / lu, -1.0f, 1.0f));
  if (uy < 0) t1 = -t1;
  if (t1 < 0) t1 += ToSingle(kTwoPi);
  Single delta = std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0f, 1.0f));
  if (ux * vy - uy * vx < 0) delta = -delta;
  const Single t2 = t1 + delta;
  AStart = THtPath::XEllipse(t1, rx, ry);
  ASweep = THtPath::XEllipse(t2, rx, ry) - AStart;
  if (!SweepFlag && ASweep > 0)
    ASweep -= ToSingle(kTwoPi);
  else if (SweepFlag && ASweep < 0)
    ASweep += ToSingle(kTwoPi);
  AStart = ToSingle(AStart * kRadToDeg);
  ASweep = ToSingle(ASweep * kRadToDeg);
}

// The parametric start and sweep (radians) of an arc element whose angles are
// polar. Whole turns beyond the first retrace the ellipse and are dropped.
void ArcParametric(const THtPathRec& r, double& t0, double& dt) {
  const double rx = r.Points[1].X / 2.0, ry = r.Points[1].Y / 2.0;
  const double start = r.Points[2].X * kDegToRad, sweep = r.Points[2].Y * kDegToRad;
  t0 = THtPath::XCircle(ToSingle(start), ToSingle(rx), ToSingle(ry));
  if (!std::isfinite(sweep)) {
    dt = 0;
    return;
  }
  const double turns = std::trunc(sweep / kTwoPi);
  double rem = sweep - turns * kTwoPi;
  if (std::fabs(rem) < 1e-6) rem = 0;
  dt = 0;
  if (rem != 0) {
    dt = THtPath::XCircle(ToSingle(start + rem), ToSingle(rx), ToSingle(ry)) - t0;
    if (rem > 0 && dt < 0) dt += kTwoPi;
    if (rem < 0 && dt > 0) dt -= kTwoPi;
  }
  if (turns != 0) dt += turns > 0 ? kTwoPi : -kTwoPi;
}

TPointF ArcCenter(const THtPathRec& r) {
  return {ToSingle(r.Points[0].X + r.Points[1].X / 2.0), ToSingle(r.Points[0].Y + r.Points[1].Y / 2.0)};
}

// The point at a parametric angle (radians) of an arc element's ellipse (the
// polar angle in whole singles, as GetPositionForAngle takes it). The centre
// stays a double up to the end: whether an optimiser kept it so or rounded it to
// a single first used to move an arc's end by a unit in the last place between
// builds, and written path data keeps that unit.
TPointF ArcPoint(const THtPathRec& r, double t) {
  const double a = double(ToSingle(t * kRadToDeg)) * kDegToRad;
  const double cx = double(r.Points[0].X) + r.Points[1].X / 2.0, cy = double(r.Points[0].Y) + r.Points[1].Y / 2.0;
  const Single rx = r.Points[1].X / 2, ry = r.Points[1].Y / 2;
  return {ToSingle(cx + rx * std::cos(a)), ToSingle(cy + ry * std::sin(a))};
}

TPointF ArcEnd(const THtPathRec& r) {
  double t0, dt;
  ArcParametric(r, t0, dt);
  return ArcPoint(r, t0 + dt);
}

// An ellipse element as the arc of its box with start 0 and sweep 360.
THtPathRec EllipseAsArc(const THtPathRec& r) {
  return {prArc, {r.Points[0], r.Points[1], TPointF{0, 360}}};
}

bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsNumOrCmd(Char c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }
Char Lower(Char c) { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c; }
bool IsCubicCmd(Char lc) { return lc == u'c' || lc == u's'; }
bool IsQuadCmd(Char lc) { return lc == u'q' || lc == u't'; }

}  // namespace

// ---- Class-level operations ------------------------------------------------

THtPath* THtPathMeta::Create(bool) const { throw EAbstractError(); }

void THtPath::CalcArc(Single X0, Single Y0, Single X, Single Y, Single Rx, Single Ry, Single Phi, bool LargeFlag,
                      bool SweepFlag, Single& CX, Single& CY, Single& AStart, Single& ASweep) {
  Single f;
  CalcArcEx(X0, Y0, X, Y, Rx, Ry, Phi, LargeFlag, SweepFlag, CX, CY, AStart, ASweep, f);
}

// Both conversions keep the quadrant through the signs of sine and cosine, which
// stays exact where the tangent of the angle is unbounded (a quarter turn).
Single THtPath::XEllipse(Single Angle, Single Rx, Single Ry) {
  const double a = Angle;
  return ToSingle(Wrap(std::atan2(std::sin(a) * Ry, std::cos(a) * Rx)));
}

Single THtPath::XCircle(Single Angle, Single Rx, Single Ry) {
  const double a = Angle;
  return ToSingle(Wrap(std::atan2(std::sin(a) * Rx, std::cos(a) * Ry)));
}

void THtPath::ArctoBezier(double CX, double CY, double RX, double RY, double StartAngle, double SweepAngle,
                          TPointFArray& Pts) {
  if (SweepAngle == 0 || !std::isfinite(SweepAngle) || !std::isfinite(StartAngle)) return;
  // Past one turn the arc retraces the ellipse: keep the end point, drop the turns.
  if (std::fabs(SweepAngle) > 2 * kTwoPi)
    SweepAngle = std::copysign(kTwoPi + std::fmod(std::fabs(SweepAngle), kTwoPi), SweepAngle);
  const int n = static_cast<int>(std::ceil(std::fabs(SweepAngle) / (kPi / 2)));
  const double d = SweepAngle / n;
  const double a = d / 2;
  const double ca = std::cos(a), sa = std::sin(a);
  const double b = 4.0 / 3.0 * (1 - ca);
  const double e = sa - b * ca / (sa + 0.0001);
  auto map = [&](double x, double y, double t) {
    const double ct = std::cos(t), st = std::sin(t);
    return TPointF{ToSingle(CX + RX * (x * ct - y * st)), ToSingle(CY + RY * (x * st + y * ct))};
  };
  Pts.clear();
  Pts.reserve(3 * n + 1);
  Pts.push_back(map(ca, -sa, StartAngle + a));
  for (int i = 0; i < n; ++i) {
    const double t = StartAngle + i * d + a;
    Pts.push_back(map(ca + b, -e, t));
    Pts.push_back(map(ca + b, e, t));
    Pts.push_back(map(ca, sa, t));
  }
}

TPointF THtPath::GetPositionForAngle(Single Angle, const TPointF& Center, Single RadiusX, Single RadiusY) {
  const double a = Angle * kDegToRad;
  return {ToSingle(Center.X + RadiusX * std::cos(a)), ToSingle(Center.Y + RadiusY * std::sin(a))};
}

// ---- THtPath -----------------------------------------------------------------

THtPath::~THtPath() { delete FCustomPath; }

void THtPath::AddLine(Single x1, Single y1, Single x2, Single y2) {
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void THtPath::AddRectangle(Single X, Single Y, Single w, Single h) {
  AddLine(X, Y, X + w, Y);
  LineTo(X + w, Y + h);
  LineTo(X, Y + h);
  LineTo(X, Y);
}

void THtPath::AddEllipse(Single X, Single Y, Single w, Single h) { AddArc(X, Y, w, h, 0, 360, 1); }

void THtPath::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  const Single left = X - 0.5f, top = Y - 0.5f, right = X + w + 0.5f, bottom = Y + h + 0.5f;
  const Single dx = std::min(2 * RadiusX, w), dy = std::min(2 * RadiusY, h);
  AddLine(left + RadiusX, top, right - RadiusX, top);
  AddArc(right - dx, top, dx, dy, 270, 90, 1);
  LineTo(right, bottom - RadiusY);
  AddArc(right - dx, bottom - dy, dx, dy, 360, 90, 1);
  LineTo(left + RadiusX, bottom);
  AddArc(left, bottom - dy, dx, dy, 90, 90, 1);
  LineTo(left, top + RadiusY);
  AddArc(left, top, dx, dy, 180, 90, 1);
}

void THtPath::AddQBeziers(const TPointFArray& Points) {
  auto cubic = [](TPointFArray& out, const TPointF& p0, const TPointF& q, const TPointF& p2) {
    out.push_back({ToSingle((p0.X + 2.0 * q.X) / 3), ToSingle((p0.Y + 2.0 * q.Y) / 3)});
    out.push_back({ToSingle((p2.X + 2.0 * q.X) / 3), ToSingle((p2.Y + 2.0 * q.Y) / 3)});
    out.push_back(p2);
  };
  // One list per thread serves the calls (reading a glyph outline makes one per
  // segment); a call made again from inside AddBeziers takes a list of its own.
  thread_local TPointFArray scratch;
  thread_local bool busy = false;
  TPointFArray own;
  TPointFArray& pts = busy ? own : scratch;
  pts.clear();
  struct TBusy {
    bool& Flag;
    bool Was;
    ~TBusy() { Flag = Was; }
  } guard{busy, busy};
  busy = true;
  if (Points.size() >= 3) {
    const size_t count = 1 + (Points.size() - 3) / 2;
    pts.reserve(1 + 3 * count);
    pts.push_back(Points[0]);
    for (size_t i = 0; i < count; ++i) cubic(pts, Points[2 * i], Points[2 * i + 1], Points[2 * i + 2]);
  } else if (Points.size() == 2) {
    // Without a device-independent copy there is no known start point.
    if (!FCustomPath) return;
    const TPointF start = FCustomPath->LastPoint();
    pts.push_back(start);
    cubic(pts, start, Points[0], Points[1]);
  } else {
    return;
  }
  AddBeziers(pts);
}

String THtPath::AsString() const { return FCustomPath ? FCustomPath->AsString() : String(); }

// ---- Reading SVG path data ---------------------------------------------------------

void THtPath::Parse(const String& s, bool AsWritten) {
  struct TKeepPoints {
    THtCustomPath* Path = nullptr;
    ~TKeepPoints() {
      if (Path) Path->FKeepPoints = false;
    }
  } keep;
  if (AsWritten) {
    keep.Path = FCustomPath ? FCustomPath : dynamic_cast<THtCustomPath*>(this);
    if (keep.Path) keep.Path->FKeepPoints = true;
  }
  // One element per command (two for a close) is what path data of one command
  // per segment makes: room for them up front instead of a list grown by copies.
  if (THtCustomPath* c = FCustomPath ? FCustomPath : dynamic_cast<THtCustomPath*>(this)) {
    size_t commands = 0;
    for (Char ch : s)
      if (IsAsciiLetter(ch) && ch != u'e' && ch != u'E') commands += (ch == u'z' || ch == u'Z') ? 2 : 1;
    c->Recs.reserve(c->Recs.size() + commands);
  }
  TStringParser P(s);
  double cx = 0, cy = 0;    // current point
  double sx = 0, sy = 0;    // start of the figure
  double lcx = 0, lcy = 0;  // last control point of the previous curve
  Char cmd = 0, lcmd = 0;
  bool hasContent = false;
  TPointFArray buf;

  auto pt = [](double x, double y) { return TPointF{ToSingle(x), ToSingle(y)}; };
  auto flush = [&] {
    if (IsCubicCmd(lcmd))
      AddBeziers(buf);
    else if (IsQuadCmd(lcmd))
      AddQBeziers(buf);
    else
      return;
    const size_t n = buf.size();
    if (n >= 2) lcx = buf[n - 2].X, lcy = buf[n - 2].Y;
    if (n >= 1) cx = buf[n - 1].X, cy = buf[n - 1].Y;
    buf.clear();
  };
  auto num = [&] { return static_cast<double>(P.ReadNumEx()); };
  // `count` coordinate pairs, the first number already read; relative ones are
  // taken from the current point.
  auto pairs = [&](double* v, int count, double first, bool rel) {
    v[0] = first;
    for (int i = 1; i < 2 * count; ++i) v[i] = num();
    if (rel)
      for (int i = 0; i < 2 * count; i += 2) v[i] += cx, v[i + 1] += cy;
  };
  // Appends the previous segment's last control point reflected about the current point.
  auto reflect = [&] {
    const TPointF c = buf[buf.size() - 2];
    buf.push_back(pt(2 * cx - c.X, 2 * cy - c.Y));
  };

  for (;;) {
    P.SkipBlanks();
    if (P.Empty()) break;
    const Integer stepStart = P.Pos();
    const Char ch = P.Current();
    if (!IsNumOrCmd(ch)) {
      P.Skip(1);
      continue;
    }
    const bool letter = IsAsciiLetter(ch);
    if (letter) {
      flush();
      const Char prev = lcmd;
      cmd = ch;
      lcmd = Lower(ch);
      if (IsCubicCmd(lcmd) || IsQuadCmd(lcmd)) {
        buf.clear();
        buf.push_back(pt(cx, cy));
        if (lcmd == u's' || lcmd == u't') {
          const bool same = lcmd == u's' ? IsCubicCmd(prev) : IsQuadCmd(prev);
          buf.push_back(same ? pt(2 * cx - lcx, 2 * cy - lcy) : pt(cx, cy));
        }
      }
      P.Skip(1);
      P.SkipBlanks();
    } else if (lcmd == u'z') {
      // A number after a closepath has no command to repeat: read and drop it.
      num();
      if (P.Pos() == stepStart) P.Skip(1);
      continue;
    }
    if (lcmd == u'z') {
      if (hasContent) {
        CloseFigure();
        StartFigure();
        cx = sx, cy = sy;
        hasContent = false;
      } else {
        hasContent = true;
      }
      continue;
    }
    const double n = num();
    const bool rel = cmd == lcmd;
    switch (lcmd) {
      case u'm': {
        double v[2];
        pairs(v, 1, n, rel);
        MoveTo(ToSingle(v[0]), ToSingle(v[1]));
        cx = sx = v[0];
        cy = sy = v[1];
        cmd = rel ? u'l' : u'L';
        lcmd = u'l';
        break;
      }
      case u'l': {
        double v[2];
        pairs(v, 1, n, rel);
        LineTo(ToSingle(v[0]), ToSingle(v[1]));
        cx = v[0], cy = v[1];
        break;
      }
      case u'h': {
        const double x = rel ? cx + n : n;
        LineTo(ToSingle(x), ToSingle(cy));
        cx = x;
        break;
      }
      case u'v': {
        const double y = rel ? cy + n : n;
        LineTo(ToSingle(cx), ToSingle(y));
        cy = y;
        break;
      }
      case u'c': {
        double v[6];
        pairs(v, 3, n, rel);
        if (!hasContent) buf[0] = pt(v[0], v[1]);
        for (int i = 0; i < 6; i += 2) buf.push_back(pt(v[i], v[i + 1]));
        if (rel) cx = v[4], cy = v[5];
        break;
      }
      case u's': {
        if ((buf.size() - 1) % 3 == 0) reflect();
        double v[4];
        pairs(v, 2, n, rel);
        buf.push_back(pt(v[0], v[1]));
        buf.push_back(pt(v[2], v[3]));
        if (!hasContent) sx = v[0], sy = v[1];
        cx = v[2], cy = v[3];
        break;
      }
      case u'q': {
        double v[4];
        pairs(v, 2, n, rel);
        buf.push_back(pt(v[0], v[1]));
        buf.push_back(pt(v[2], v[3]));
        if (rel) cx = v[2], cy = v[3];
        break;
      }
      case u't': {
        if ((buf.size() - 1) % 2 == 0) reflect();
        double v[2];
        pairs(v, 1, n, rel);
        buf.push_back(pt(v[0], v[1]));
        if (!hasContent) sx = v[0], sy = v[1];
        cx = v[0], cy = v[1];
        break;
      }
      case u'a': {
        const double rx = n, ry = num(), phi = num();
        const bool large = P.ReadInt1() == 1;
        const bool sweep = P.ReadInt1() == 1;
        double x = num(), y = num();
        if (rel) x += cx, y += cy;
        if (ToSingle(rx) == 0 || ToSingle(ry) == 0) {
          // A zero radius makes the arc a straight line to its end.
          LineTo(ToSingle(x), ToSingle(y));
        } else {
          Single CX, CY, AStart, ASweep, f;
          CalcArcEx(ToSingle(cx), ToSingle(cy), ToSingle(x), ToSingle(y), ToSingle(rx), ToSingle(ry), ToSingle(phi), large, sweep, CX, CY, AStart, ASweep, f);
          if (ASweep != 0 && std::isfinite(CX) && std::isfinite(CY) && std::isfinite(AStart) &&
              std::isfinite(ASweep)) {
            const Single arx = std::fabs(ToSingle(rx)) * f, ary = std::fabs(ToSingle(ry)) * f;
            if (ToSingle(phi) == 0) {
              AddArc(CX - arx, CY - ary, 2 * arx, 2 * ary, AStart, ASweep, 1);
              // Data read back keeps the arc's ends and flags as written: from
              // the centre they come out a few units off in the last digits.
              THtCustomPath* c = FCustomPath ? FCustomPath : dynamic_cast<THtCustomPath*>(this);
              if (AsWritten && c && !c->Recs.empty() && c->Recs.back().Kind == prArc) {
                TPathPoints& q = c->Recs.back().Points;
                q = {q[0], q[1], q[2], pt(cx, cy), pt(x, y), TPointF{large ? 1.0f : 0.0f, sweep ? 1.0f : 0.0f}};
              }
            } else {
              THtPath* tmp = static_cast<THtPathClass>(ClassType())->Create(false);
              try {
                tmp->AddArc(CX - arx, CY - ary, 2 * arx, 2 * ary, AStart, ASweep, 1);
                THtMatrixData m;
                m.Reset();
                m.Translate(-CX, -CY);
                m.Rotate(ToSingle(phi));
                m.Translate(CX, CY);
                tmp->Transform(m);
                AddPath(*tmp);
              } catch (...) {
                delete tmp;
                throw;
              }
              delete tmp;
            }
          }
        }
        if (!hasContent) sx = x, sy = y;
        cx = x, cy = y;
        break;
      }
      default:
        throw Exception(u"Unknown path command " + (cmd ? String(1, cmd) : String()));
    }
    hasContent = true;
    // Hostile data must not stall the reader: every step moves on.
    if (P.Pos() == stepStart) P.Skip(1);
  }
  flush();
}

// ---- THtCustomPath -------------------------------------------------------------

namespace {

// Records may come from outside (recorded drawings), so every reader checks that
// an element holds the points its kind needs before using them.
size_t NeededPoints(THtPathRecKind k) {
  switch (k) {
    case prMoveTo:
    case prLineTo:
    case prCurveTo:
      return 1;
    case prArc:
      return 3;
    case prEllipse:
    case prQCurveto:
      return 2;
    default:
      return 0;
  }
}

inline bool HasPoints(const THtPathRec& r) { return r.Points.size() >= NeededPoints(r.Kind); }

// An arc read from path data written here also holds its start, its end and its
// large-arc and sweep flags (as 0 or 1) as they were written.
constexpr size_t kWrittenArcPoints = 6;

// Number of whole cubic segments of a curve element.
inline size_t CurveSegments(const THtPathRec& r) { return r.Points.empty() ? 0 : (r.Points.size() - 1) / 3; }

}  // namespace

void TPathPoints::Assign(const TPointF* P, size_t N) {
  if (N > FCapacity) {
    // P may point into this list: copy before letting go of it.
    auto* heap = new TPointF[N];
    std::copy(P, P + N, heap);
    Release();
    FHeap = heap;
    FCapacity = uint32_t(N);
  } else {
    std::copy(P, P + N, data());
  }
  FCount = uint32_t(N);
}

void TPathPoints::Grow(size_t N) {
  if (N <= FCapacity) return;
  auto* heap = new TPointF[N];
  std::copy(begin(), end(), heap);
  const uint32_t count = FCount;
  Release();
  FHeap = heap;
  FCapacity = uint32_t(N);
  FCount = count;
}

THtPathRec& THtCustomPath::Add() { return Recs.emplace_back(); }

THtPath* THtCustomPath::Clone() const {
  THtPath* p = static_cast<THtPathClass>(ClassType())->Create(false);
  p->SetFillModeWinding(FillModeWinding());
  p->AddPath(*this);
  return p;
}

void THtCustomPath::StartFigure() { Recs.push_back({prStartFigure, {}}); }

void THtCustomPath::CloseFigure() { Recs.push_back({prCloseFigure, {}}); }

// Whether the path ends with a drawing element whose end is p. After a figure
// mark the pen is no longer at the last point drawn (a closed figure returns to
// its start), so a move or line there is never redundant.
bool THtCustomPath::EndsAt(const TPointF& p) const {
  if (FKeepPoints) return false;
  if (Recs.empty()) return SamePoint(p, TPointF{});
  const THtPathRecKind k = Recs.back().Kind;
  return k != prStartFigure && k != prCloseFigure && SamePoint(LastPoint(), p);
}

void THtCustomPath::MoveTo(Single CX, Single CY) {
  const TPointF p{CX, CY};
  if (!Recs.empty() && EndsAt(p)) return;
  Recs.push_back({prMoveTo, {p}});
}

void THtCustomPath::LineTo(Single X, Single Y) {
  const TPointF p{X, Y};
  if (EndsAt(p)) return;
  const bool afterClose = !Recs.empty() && Recs.back().Kind == prCloseFigure;
  Recs.push_back({afterClose ? prMoveTo : prLineTo, {p}});
}

void THtCustomPath::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single) {
  Recs.push_back({prArc, {{X, Y}, {w, h}, {StartAngle, SweepAngle}}});
}

void THtCustomPath::AddEllipse(Single X, Single Y, Single w, Single h) {
  Recs.push_back({prEllipse, {{X, Y}, {w, h}}});
}

void THtCustomPath::AddRectangle(Single X, Single Y, Single w, Single h) {
  Recs.push_back({prMoveTo, {{X, Y}}});
  Recs.push_back({prLineTo, {{X + w, Y}}});
  Recs.push_back({prLineTo, {{X + w, Y + h}}});
  Recs.push_back({prLineTo, {{X, Y + h}}});
  Recs.push_back({prCloseFigure, {}});
}

void THtCustomPath::AddBeziers(const TPointFArray& Points) { Recs.push_back({prCurveTo, Points}); }

void THtCustomPath::AddQBeziers(const TPointFArray& Points) {
  if (Points.size() == 2)
    Recs.push_back({prQCurveto, Points});
  else
    THtPath::AddQBeziers(Points);
}

void THtCustomPath::AddPath(const THtPath& APath) {
  const THtCustomPath* src = APath.Is<THtCustomPath>() ? static_cast<const THtCustomPath*>(&APath) : APath.CustomPath();
  Assert(src != nullptr, u"Source\\htcanvas", u"AddPath needs a device-independent path");
  // By index: the source may be this path itself.
  const size_t n = src->Recs.size();
  Recs.reserve(Recs.size() + n);
  for (size_t i = 0; i < n; ++i) Recs.push_back(src->Recs[i]);
}

TPointF THtCustomPath::LastPoint() const {
  for (auto it = Recs.rbegin(); it != Recs.rend(); ++it) {
    const THtPathRec& r = *it;
    if (r.Kind == prStartFigure || r.Kind == prCloseFigure) continue;
    if (!HasPoints(r)) return {};
    switch (r.Kind) {
      case prMoveTo:
      case prLineTo:
      case prCurveTo:
      case prQCurveto:
        return r.Points.back();
      case prArc:
        return ArcEnd(r);
      default:
        return {};
    }
  }
  return {};
}

void THtCustomPath::GetBounds(TRectF& R, const THtMatrixData* M) const {
  if (Recs.empty()) {
    R = {};
    return;
  }
  constexpr double kFar = 2147483648.0, kNear = 2147483646.0;
  double l = kFar, t = kFar, r = -kFar, b = -kFar;
  auto widen = [&](double x, double y) {
    l = std::min(l, x);
    t = std::min(t, y);
    r = std::max(r, x);
    b = std::max(b, y);
  };
  for (const THtPathRec& e : Recs) {
    if (!HasPoints(e)) continue;
    switch (e.Kind) {
      case prMoveTo:
      case prLineTo:
        widen(e.Points[0].X, e.Points[0].Y);
        break;
      case prCurveTo:
        // Every point on the curve's run (start and segment ends); control points
        // are left out.
        for (size_t i = 0; i < e.Points.size(); i += 3) widen(e.Points[i].X, e.Points[i].Y);
        break;
      case prQCurveto:
        widen(e.Points.back().X, e.Points.back().Y);
        break;
      case prArc:
      case prEllipse:
        widen(e.Points[0].X, e.Points[0].Y);
        widen(static_cast<double>(e.Points[0].X) + e.Points[1].X, static_cast<double>(e.Points[0].Y) + e.Points[1].Y);
        break;
      default:
        break;
    }
  }
  if (l >= kNear) l = 0;
  if (t >= kNear) t = 0;
  if (r <= -kNear) r = 0;
  if (b <= -kNear) b = 0;
  R = {ToSingle(l), ToSingle(t), ToSingle(r), ToSingle(b)};
  if (M) R = M->TransformRect(R);
}

void THtCustomPath::Transform(const THtMatrixData& M) {
  for (THtPathRec& e : Recs) {
    if (!HasPoints(e)) continue;
    switch (e.Kind) {
      case prMoveTo:
      case prLineTo:
      case prCurveTo:
      case prQCurveto:
        for (TPointF& p : e.Points) p = M.TransformPoint(p);
        break;
      case prArc:
      case prEllipse: {
        const THtPathRec arc = e.Kind == prArc ? e : EllipseAsArc(e);
        double t0, dt;
        ArcParametric(arc, t0, dt);
        const TPointF c = ArcCenter(arc);
        TPointFArray pts;
        ArctoBezier(c.X, c.Y, arc.Points[1].X / 2.0, arc.Points[1].Y / 2.0, t0, dt, pts);
        if (pts.empty()) {
          // No sweep: what stays of the arc is the line to its start point.
          e = {prLineTo, {M.TransformPoint(ArcPoint(arc, t0))}};
          break;
        }
        for (TPointF& p : pts) p = M.TransformPoint(p);
        e = {prCurveTo, std::move(pts)};
        break;
      }
      default:
        break;
    }
  }
}

void THtCustomPath::Translate(Single dx, Single dy) {
  for (THtPathRec& e : Recs) {
    if (!HasPoints(e)) continue;
    switch (e.Kind) {
      case prMoveTo:
      case prLineTo:
      case prCurveTo:
      case prQCurveto:
        for (TPointF& p : e.Points) p = {p.X + dx, p.Y + dy};
        break;
      case prArc:
      case prEllipse:
        e.Points[0] = {e.Points[0].X + dx, e.Points[0].Y + dy};
        if (e.Kind == prArc && e.Points.size() >= kWrittenArcPoints) {
          TPathPoints& q = e.Points;
          q = {q[0], q[1], q[2], {q[3].X + dx, q[3].Y + dy}, {q[4].X + dx, q[4].Y + dy}, q[5]};
        }
        break;
      default:
        break;
    }
  }
}

// A move and three or four lines around a box: horizontal and vertical edges
// taking turns and, with four lines, ending where the move began.
bool THtCustomPath::IsRect() const {
  if (Recs.size() < 4 || Recs[0].Kind != prMoveTo || !HasPoints(Recs[0])) return false;
  TPointF corners[5];
  size_t lines = 0;
  bool closed = false;
  corners[0] = Recs[0].Points[0];
  for (size_t i = 1; i < Recs.size(); ++i) {
    const THtPathRec& e = Recs[i];
    if (e.Kind == prStartFigure || e.Kind == prCloseFigure) {
      closed = true;
      continue;
    }
    if (e.Kind != prLineTo || closed || !HasPoints(e) || lines == 4) return false;
    corners[++lines] = e.Points[0];
  }
  if (lines == 4 && !SamePoint(corners[4], corners[0])) return false;
  if (lines < 3) return false;
  auto horizontal = [](const TPointF& a, const TPointF& b) { return SameSingle(a.Y, b.Y) && !SameSingle(a.X, b.X); };
  auto vertical = [](const TPointF& a, const TPointF& b) { return SameSingle(a.X, b.X) && !SameSingle(a.Y, b.Y); };
  const bool firstHorizontal = horizontal(corners[0], corners[1]);
  for (int i = 0; i < 4; ++i) {
    const TPointF& a = corners[i];
    const TPointF& b = corners[(i + 1) % 4];
    if (!((i % 2 == 0) == firstHorizontal ? horizontal(a, b) : vertical(a, b))) return false;
  }
  return true;
}

bool THtCustomPath::HasCurves() const {
  return std::any_of(Recs.begin(), Recs.end(), [](const THtPathRec& e) {
    return e.Kind == prCurveTo || e.Kind == prArc || e.Kind == prEllipse || e.Kind == prQCurveto;
  });
}

// ---- Writing SVG path data ---------------------------------------------------------

namespace {

class TPathWriter {
 public:
  TPathWriter() : FS(4096) {}

  void Move(const TPointF& p, int decimals) {
    FS.AddChar(u'M');
    Pair(p, decimals);
    FCur = FFigure = p;
    FHasCur = true;
    FNewFigure = false;
  }
  void Line(const TPointF& p) {
    FS.AddChar(u'L');
    Pair(p, 2);
    FCur = p;
    FHasCur = true;
    FNewFigure = false;
  }
  // The elements of the path connect within a figure, while SVG path data
  // draws a curve or an arc from the current point: join up where they differ.
  void StartAt(const TPointF& p) {
    if (!FHasCur || FNewFigure)
      Move(p, 4);
    else if (!SamePoint(FCur, p))
      Line(p);
  }
  void Curve(const THtPathRec& e) {
    const size_t n = CurveSegments(e);
    if (n == 0) return;
    StartAt(e.Points[0]);
    FS.AddChar(u'C');
    for (size_t i = 0; i < n; ++i) {
      const TPointF* s = &e.Points[1 + 3 * i];
      Pair(s[0], 4);
      FS.AddChar(u',');
      Pair(s[1], 4);
      FS.AddChar(u',');
      Pair(s[2], 4);
      FS.AddChar(u' ');
    }
    FCur = e.Points[3 * n];
  }
  void QCurve(const THtPathRec& e) {
    FS.AddChar(u'Q');
    for (size_t i = 0; i < 2; ++i) {
      FS.AddDecimal(e.Points[i].X, 4).AddChar(u' ');
      FS.AddDecimal(e.Points[i].Y, 4).AddChar(u' ');
    }
    FCur = e.Points[1];
    FHasCur = true;
    FNewFigure = false;
  }
  void Arc(const THtPathRec& e) {
    const Single rx = e.Points[1].X / 2, ry = e.Points[1].Y / 2;
    if (e.Points.size() >= kWrittenArcPoints) {
      StartAt(e.Points[3]);
      ArcTo(rx, ry, e.Points[5].X != 0, e.Points[5].Y != 0, e.Points[4]);
      return;
    }
    double t0, dt;
    ArcParametric(e, t0, dt);
    StartAt(ArcPoint(e, t0));
    if (dt == 0) return;
    const Single sweep = e.Points[2].Y;
    const bool positive = sweep >= 0;
    // An arc that ends where it starts says nothing in SVG path data: a whole
    // turn goes out as two halves.
    if (std::fabs(dt) >= kTwoPi - 1e-6) {
      const double half = positive ? kPi : -kPi;
      ArcTo(rx, ry, false, positive, ArcPoint(e, t0 + half));
      ArcTo(rx, ry, false, positive, ArcPoint(e, t0 + 2 * half));
      dt -= 2 * half;
      if (std::fabs(dt) < 1e-6) return;
    }
    // Polar and parametric sweeps pass half a turn together; a half turn within
    // the float tolerance is not a large arc.
    const Single rest = std::fabs(std::fmod(sweep, 360.0f));
    ArcTo(rx, ry, rest > 180 && !SameSingle(rest, 180), positive, ArcPoint(e, t0 + dt));
  }
  void Ellipse(const THtPathRec& e) {
    const THtPathRec arc = EllipseAsArc(e);
    FNewFigure = true;
    Arc(arc);
    Close();
  }
  void Close() {
    // A close before anything is drawn says nothing (and reads back as nothing).
    if (!FHasCur) return;
    FS.AddChar(u'Z');
    FCur = FFigure;
    FNewFigure = true;
  }
  void StartFigure() { FNewFigure = true; }
  String Text() const { return FS.AsString(); }

 private:
  void Pair(const TPointF& p, int decimals) {
    FS.AddDecimal(p.X, decimals).AddChar(u' ').AddDecimal(p.Y, decimals);
  }
  void ArcTo(Single rx, Single ry, bool large, bool sweep, const TPointF& end) {
    FS.AddChar(u'A');
    FS.AddDecimal(rx, 4).AddChar(u' ').AddDecimal(ry, 4).AddChar(u' ');
    FS.Add(u"0 ").AddChar(large ? u'1' : u'0').AddChar(u' ').AddChar(sweep ? u'1' : u'0').AddChar(u' ');
    FS.AddDecimal(end.X, 4).AddChar(u' ').AddDecimal(end.Y, 4).AddChar(u' ');
    FCur = end;
  }

  TFastString FS;
  TPointF FCur, FFigure;
  bool FHasCur = false;
  bool FNewFigure = false;
};

}  // namespace

String THtCustomPath::AsString() const {
  if (Recs.empty()) return String();
  TPathWriter w;
  for (const THtPathRec& e : Recs) {
    if (!HasPoints(e)) continue;
    switch (e.Kind) {
      case prMoveTo:
        w.Move(e.Points[0], 2);
        break;
      case prLineTo:
        w.Line(e.Points[0]);
        break;
      case prCurveTo:
        w.Curve(e);
        break;
      case prArc:
        w.Arc(e);
        break;
      case prStartFigure:
        w.StartFigure();
        break;
      case prCloseFigure:
        w.Close();
        break;
      case prEllipse:
        w.Ellipse(e);
        break;
      case prQCurveto:
        w.QCurve(e);
        break;
    }
  }
  return w.Text();
}
