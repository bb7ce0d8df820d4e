/*
 * Feeds each added figure to three recordings side by side: a GDI path bracket open on TempDC, a
 * list of kept GDI+ calls, and FCustomPath. A new path starts with its bracket open. EndPath reads
 * the bracket back into Points and PointTypes and deletes the context, and bounds, replay and the
 * region work from those points, ending the path themselves when needed. After that, Clear or
 * BeginPath must open a new bracket before figures can be added. The flag first marks a path
 * without figures yet; it decides whether an arc or curve moves to its start or is joined to it,
 * and whether a lone rectangle can be replayed as one.
 */
#include "backends/pathgdi.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "backends/pathgp.h"

VM_IMPLEMENT_CLASS(THtPathGDI)

bool GdiSameValue(double A, double B) {
  // The tolerance is a ten-thousandth of the smaller magnitude but at least 0.0001: 1000 and
  // 1000.05 are the same (0.1 allowed), 1 and 1.001 are not.
  return std::abs(A - B) <= std::max(std::min(std::abs(A), std::abs(B)) * 0.0001, 0.0001);
}


static Integer GdiRound(double V) { return GdiClampRound(V); }

namespace {
// Storage of freed paths, kept on the thread for the next ones: glyph paths
// are made and freed by the thousand, each growing the same few lists. Fixed
// slots: keeping a list never allocates (it happens in a destructor).
constexpr size_t kSpareLists = 16, kSpareBytes = 16 * 1024;
// A small stack: the first Count slots hold emptied lists that still own their storage.
template <class T>
struct TSpareLists {
  std::array<std::vector<T>, kSpareLists> Lists;
  size_t Count = 0;
};
// A plain bool needs no destructor, so it can still be read after GSpare is gone; a path destroyed
// late in the thread's exit then leaves the store alone.
thread_local bool GSpareGone = false;  // set when the thread's store is destroyed
struct TSpareStore {
  TSpareLists<Single> Calls;
  TSpareLists<TPoint> Points;
  TSpareLists<Byte> Types;
  ~TSpareStore() { GSpareGone = true; }
};
// One store per thread, so no lock is needed; a path freed on another thread leaves its lists
// there.
thread_local TSpareStore GSpare;

template <class T>
void TakeSpare(TSpareLists<T>& From, std::vector<T>& To) {
  // A list that already has storage keeps it, since taking a spare would only throw that storage
  // away.
  if (GSpareGone || !From.Count || To.capacity()) return;
  To = std::move(From.Lists[--From.Count]);
}

template <class T>
void KeepSpare(TSpareLists<T>& Into, std::vector<T>& V) noexcept {
  // Longer lists are freed as usual, so one huge path does not pin its memory. With 4-byte Singles
  // the limit is 4096 values, and a full store holds at most 16 lists of 16 KiB, 256 KiB, for each
  // of the three kinds.
  if (GSpareGone || !V.capacity() || V.capacity() * sizeof(T) > kSpareBytes || Into.Count == kSpareLists) return;
  // Emptied but not shrunk: the next owner gets a list of size 0 with its capacity intact.
  V.clear();
  Into.Lists[Into.Count++] = std::move(V);
}
}  // namespace

static void CheckGdi(bool Ok) {
  if (!Ok) RaiseLastGdiError();
}

THtPathGDI::THtPathGDI(bool AForClip) : THtPath(AForClip) {
  // A clip path asks GDI for a right and bottom edge one unit further out, because GDI leaves
  // those edges out of a rectangle: a right edge of 30 is passed as 31.
  fCD = AForClip ? 1 : 0;
  FCustomPath = new THtCustomPath(AForClip);
  TakeSpare(GSpare.Calls, FGpCalls);
  BeginPath();
}

THtPathGDI::~THtPathGDI() {
  // A path that was never ended still has its bracket open, which is closed before the context
  // goes.
  if (TempDC) {
    ::EndPath(TempDC);
    DeleteDC(TempDC);
  }
  if (fRegion) DeleteObject(fRegion);
  KeepSpare(GSpare.Calls, FGpCalls);
  KeepSpare(GSpare.Points, Points);
  KeepSpare(GSpare.Types, PointTypes);
}

void THtPathGDI::SetFillModeWinding(bool Value) {
  // Set at once and not kept as a call: the mode belongs to the whole path, so its order among the
  // pending figures does not matter.
  GPath.SetFillMode(Value ? ::FillModeWinding : FillModeAlternate);
  FModeWinding = Value;
}

void THtPathGDI::BeginPath() {
  GpReset();
  if (TempDC) throw Exception(u"Duplicate call to BeginPath");
  TempDC = CreateCompatibleDC(nullptr);
  CheckGdi(TempDC != nullptr);
  // A context starts out counterclockwise; this setting gives rectangles and rounded rectangles
  // their direction too, not only arcs.
  SetArcDirection(TempDC, AD_CLOCKWISE);
  CheckGdi(::BeginPath(TempDC));
  Ended = false;
  first = true;
  FCustomPath->BeginPath();
}

void THtPathGDI::EndPath() {
  Ended = true;
  CheckGdi(::EndPath(TempDC));
  // The first call asks only for the number of points; an error gives a negative number, which
  // ends up as an empty path.
  const Integer n = GetPath(TempDC, nullptr, nullptr, 0);
  TakeSpare(GSpare.Points, Points);
  TakeSpare(GSpare.Types, PointTypes);
  Points.assign(std::max(n, 0), TPoint{});
  PointTypes.assign(std::max(n, 0), 0);
  PointCount = n > 0 ? GetPath(TempDC, Points.data(), PointTypes.data(), n) : 0;
  if (PointCount < 0) PointCount = 0;
  DeleteDC(TempDC);
  // A null TempDC marks the bracket as gone, which lets BeginPath run again and makes Clear create
  // a new context.
  TempDC = nullptr;
  FCustomPath->EndPath();
}

void THtPathGDI::EnsureEnded() const {
  // The cast lets const queries end the path. Even GetBounds therefore closes the bracket, and
  // figures can be added again only after Clear or BeginPath.
  if (!Ended) const_cast<THtPathGDI*>(this)->EndPath();
}

void THtPathGDI::Clear() {
  GpReset();
  // An open bracket is dropped and its context used again; after EndPath there is none and a new
  // one is made below.
  if (TempDC) ::EndPath(TempDC);
  if (fRegion) {
    DeleteObject(fRegion);
    fRegion = nullptr;
  }
  if (!TempDC) TempDC = CreateCompatibleDC(nullptr);
  CheckGdi(TempDC && ::BeginPath(TempDC));
  Points.clear();
  PointTypes.clear();
  PointCount = 0;
  NoShortcut();
  Ended = false;
  first = true;
  FCustomPath->Clear();
}

THtPath* THtPathGDI::Clone() const {
  auto* p = new THtPathGDI(FForClip);
  try {
    // The copy's constructor has already opened its bracket, so the figures are drawn without
    // brackets of their own. This path is ended by the call, while the copy stays open for more
    // figures.
    const_cast<THtPathGDI*>(this)->ReplayPath(p->TempDC, false);
    p->FCustomPath->AddPath(*this);
  } catch (...) {
    delete p;
    throw;
  }
  return p;
}

void THtPathGDI::CloseFigure() {
  GpKeep(gcClose, {});
  CheckGdi(::CloseFigure(TempDC));
  FCustomPath->CloseFigure();
}

void THtPathGDI::AddLine(Single x1, Single y1, Single x2, Single y2) {
  GpKeep(gcLine, {x1, y1, x2, y2});
  if (GdiSameValue(x1, x2) || GdiSameValue(y1, y2)) {
    // Level and upright lines are shifted by half a unit before rounding: x = 10.6 gives 10.1 and
    // lands on 10, while a slanted line rounds it to 11.
    MoveToEx(TempDC, GdiRoundAway(x1 - 0.5), GdiRoundAway(y1 - 0.5), nullptr);
    ::LineTo(TempDC, GdiRoundAway(x2 - 0.5), GdiRoundAway(y2 - 0.5));
  } else {
    MoveToEx(TempDC, GdiRoundAway(x1), GdiRoundAway(y1), nullptr);
    CheckGdi(::LineTo(TempDC, GdiRoundAway(x2), GdiRoundAway(y2)));
    // A slanted line sets the flag just as an arc does; a level or upright one leaves it alone.
    fHasCurves = true;
  }
  NoShortcut();
  first = false;
  FCustomPath->AddLine(x1, y1, x2, y2);
}

void THtPathGDI::MoveTo(Single CX, Single CY) {
  GpKeep(gcMove, {CX, CY});
  // The flag first stays as it is, so an arc or Bezier run that opens the path after this still
  // moves to its own start. Once the path has a figure, such a curve is joined to this point by a
  // line.
  MoveToEx(TempDC, GdiRoundAway(CX), GdiRoundAway(CY), nullptr);
  FCustomPath->MoveTo(CX, CY);
}

void THtPathGDI::LineTo(Single X, Single Y) {
  GpKeep(gcLineTo, {X, Y});
  CheckGdi(::LineTo(TempDC, GdiRoundAway(X), GdiRoundAway(Y)));
  NoShortcut();
  first = false;
  FCustomPath->LineTo(X, Y);
}

void THtPathGDI::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) {
  GpKeep(gcArc, {X, Y, w, h, StartAngle, SweepAngle});
  // The centre is moved half a unit towards the origin and rounded to a whole point: X = 10 with w
  // = 21 gives 20.
  const TPointF c{Single(GdiRound(X + w / 2.0 - 0.5)), Single(GdiRound(Y + h / 2.0 - 0.5))};
  if (GdiSameValue(w, h)) {
    // The 0.1 takes halves down. A width of 23 gives 11.4 and radius 11, where rounding 11.5 to
    // even would give 12.
    const double r = w / 2.0 - 0.1;
    if (first) {
      const TPointF s = GetPositionForAngle(StartAngle, c, Single(GdiRound(r)), Single(GdiRound(h / 2.0 - 0.1)));
      // AngleArc draws a line from the current position to the start of the arc, so an opening arc
      // moves there first. Later arcs want that line as the join.
      MoveToEx(TempDC, GdiRound(s.X), GdiRound(s.Y), nullptr);
    }
    // A negative radius would turn into a huge one in the cast to Cardinal.
    const Integer ri = std::max(GdiRound(r), 0);
    // Angles that are not numbers draw as 0.
    const Single a0 = std::isfinite(StartAngle) ? StartAngle : 0, sw = std::isfinite(SweepAngle) ? SweepAngle : 0;
    // AngleArc counts angles counterclockwise while this class counts them clockwise, hence both
    // signs are turned.
    CheckGdi(AngleArc(TempDC, Integer(c.X), Integer(c.Y), Cardinal(ri), -a0, -sw));
  } else {
    // ArcTo uses the two points only as directions from the centre, so they may lie on a circle of
    // the larger radius instead of on the ellipse.
    const Single rr = Single(GdiRound(std::max(w, h) / 2.0));
    const TPointF p1 = GetPositionForAngle(StartAngle, c, rr, rr);
    const TPointF p2 = GetPositionForAngle(StartAngle + SweepAngle, c, rr, rr);
    // ArcTo has no sweep argument; the context's direction decides which way round it goes from
    // the first ray to the second.
    SetArcDirection(TempDC, SweepAngle < 0 ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
    // The 0.01 sends exact halves down: 11.5 becomes 11.49 and then 11, not the even 12.
    const Integer l = GdiRound(X - 0.01), t = GdiRound(Y - 0.01), r = GdiRound(X + w - 0.01),
                  b = GdiRound(Y + h - 0.01);
    const Integer x1 = GdiRound(p1.X), y1 = GdiRound(p1.Y);
    if (first) {
      // An arc opening the figure starts at its own start, not at a line from
      // wherever the context's position was.
      const double cx = (double(l) + r) / 2, cy = (double(t) + b) / 2;
      const double rx = std::abs(double(r) - l) / 2, ry = std::abs(double(b) - t) / 2;
      // Finds the ellipse's parameter for the point lying on the ray to p1. With rx = 20, ry = 10
      // and a ray at 45 degrees, a is about 63.4 degrees, and the point is (8.94, 8.94) from the
      // centre, again on that ray.
      const double a = std::atan2((y1 - cy) * rx, (x1 - cx) * ry);
      MoveToEx(TempDC, GdiRound(cx + rx * std::cos(a)), GdiRound(cy + ry * std::sin(a)), nullptr);
    }
    CheckGdi(ArcTo(TempDC, l, t, r, b, x1, y1, GdiRound(p2.X), GdiRound(p2.Y)));
  }
  NoShortcut();
  fHasCurves = true;
  first = false;
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
}

void THtPathGDI::AddRectangle(Single X, Single Y, Single w, Single h) {
  GpKeep(gcRectangle, {X, Y, w, h});
  // The far edges are rounded as sums, not as position plus rounded size, so neighbours meet: X =
  // 0.4 with w = 10.4 ends at 11, where a rectangle starting at 10.8 begins.
  const Integer l = GdiRound(X), t = GdiRound(Y), r = GdiRound(double(X) + w), b = GdiRound(double(Y) + h);
  CheckGdi(::Rectangle(TempDC, l, t, r + fCD, b + fCD));
  // Only a rectangle that is the path's first figure can stand for the whole path; each later
  // figure clears the flag and leaves the replay to the points.
  if (first) {
    fIsRect = true;
    fIsRoundRect = false;
    fRect = {l, t, r, b};
  } else {
    NoShortcut();
  }
  first = false;
  FCustomPath->AddRectangle(X, Y, w, h);
}

void THtPathGDI::GpRoundRect(GpPath& G, Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  // Radii are cut to half a side and doubled into the width and height of the corner ellipses: a
  // radius of 60 on a side of 100 gives 100.
  const double rx2 = std::min(double(RadiusX), w / 2.0) * 2, ry2 = std::min(double(RadiusY), h / 2.0) * 2;
  // When both corner ellipses fill the box no straight edge is left, and one ellipse replaces the
  // four arcs.
  if (GdiSameValue(rx2, w) && GdiSameValue(ry2, h)) {
    G.AddEllipse(X, Y, w, h);
  } else {
    // The 1 added here and the 1.5 taken off below leave the outline half a unit up and left: X =
    // 10 with w = 100 runs from 9.5 to 109.5. The figure goes clockwise from the top edge.
    const double right = double(X) + w + 1, bottom = double(Y) + h + 1;
    const Single frx2 = Single(rx2), fry2 = Single(ry2);
    GpPointF last;
    G.AddLine(X + RadiusX - 0.5f, Y - 0.5f, Single(right - RadiusX - 1.5), Y - 0.5f);
    G.AddArc(Single(right - rx2 - 1.5), Y - 0.5f, frx2, fry2, 270, 90);
    // Each side starts at the end point GDI+ computed for the arc before it, so that rounding
    // leaves no small step between them.
    G.GetLastPoint(last);
    G.AddLine(last.X, last.Y, Single(right - 1.5), Single(bottom - RadiusY - 1.5));
    G.AddArc(Single(right - rx2 - 1.5), Single(bottom - ry2 - 1.5), frx2, fry2, 360, 90);
    G.GetLastPoint(last);
    G.AddLine(last.X, last.Y, X + RadiusX - 0.5f, Single(bottom - 1.5));
    G.AddArc(X - 0.5f, Single(bottom - ry2 - 1.5), frx2, fry2, 90, 90);
    G.GetLastPoint(last);
    G.AddLine(last.X, last.Y, X - 0.5f, Single(bottom - RadiusY - 1.5));
    G.AddArc(X - 0.5f, Y - 0.5f, frx2, fry2, 180, 90);
  }
  G.CloseFigure();
}

void THtPathGDI::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  GpKeep(gcRoundRect, {X, Y, w, h, RadiusX, RadiusY});
  const TRect box{GdiRound(X - 0.01), GdiRound(Y - 0.01), GdiRound(double(X) + w - 0.01),
                  GdiRound(double(Y) + h - 0.01)};
  // RoundRect takes the full width and height of the corner ellipse, so the radii are doubled
  // before rounding: 4.3 becomes 9, not 8.
  const Integer crx = GdiRound(2.0 * RadiusX), cry = GdiRound(2.0 * RadiusY);
  CheckGdi(::RoundRect(TempDC, box.Left, box.Top, box.Right + fCD, box.Bottom + fCD, crx, cry));
  if (first) {
    fIsRoundRect = true;
    fIsRect = false;
    fRect = box;
    // Despite the names these fields hold the doubled values, ready for RoundRect in ReplayPath.
    fRadiusX = crx;
    fRadiusY = cry;
  } else {
    NoShortcut();
  }
  fHasCurves = true;
  first = false;
  FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
}

void THtPathGDI::AddBeziers(const TPointFArray& Pts) {
  if (Pts.empty()) return;
  // Written straight into the list as kind, point count and coordinates, 10 values for a run of 4
  // points. The pointer holds only until the list next grows.
  Single* a = GpRoom(2 + 2 * Pts.size());
  *a++ = std::bit_cast<Single>(uint32_t(gcBeziers));
  *a++ = std::bit_cast<Single>(uint32_t(Pts.size()));
  for (const TPointF& q : Pts) {
    *a++ = q.X;
    *a++ = q.Y;
  }
  // Pts[0] is the start of the run: moved to when it opens the path, otherwise joined by a line
  // from the current position.
  const Integer x0 = GdiRound(Pts[0].X), y0 = GdiRound(Pts[0].Y);
  if (first)
    MoveToEx(TempDC, x0, y0, nullptr);
  else
    ::LineTo(TempDC, x0, y0);
  // One segment has three points after its start and fits on the stack; only longer runs allocate.
  TPoint fewRest[3];
  std::vector<TPoint> manyRest;
  TPoint* rest = fewRest;
  if (Pts.size() > 4) {
    manyRest.resize(Pts.size() - 1);
    rest = manyRest.data();
  }
  for (size_t i = 1; i < Pts.size(); ++i) rest[i - 1] = {GdiRound(Pts[i].X), GdiRound(Pts[i].Y)};
  // The start is the current position and each segment takes three more points, so a run needs one
  // point more than a multiple of three: 7 points make two segments.
  CheckGdi(PolyBezierTo(TempDC, rest, Integer(Pts.size() - 1)));
  NoShortcut();
  fHasCurves = true;
  first = false;
  FCustomPath->AddBeziers(Pts);
}

void THtPathGDI::AddPath(const THtPath& APath) {
  const auto* other = dynamic_cast<const THtPathGDI*>(&APath);
  if (other) {
    const GpPath& theirs = other->GdiPlusPath();
    // The other path goes directly into GPath, so this path's kept calls must be made first or the
    // figures would change order.
    GpFlush();
    GPath.AddPath(theirs, true);
    CheckGdi(PolyDraw(TempDC, other->Points.data(), other->PointTypes.data(), other->PointCount));
    fHasCurves = fHasCurves || other->fHasCurves;
    // As the first content, the other path also hands over its rectangle or rounded rectangle
    // shortcut; added to existing figures, it ends any shortcut.
    if (first) {
      fIsRect = other->fIsRect;
      fIsRoundRect = other->fIsRoundRect;
      fRect = other->fRect;
      fRadiusX = other->fRadiusX;
      fRadiusY = other->fRadiusY;
    } else {
      NoShortcut();
    }
  } else {
    if (const THtCustomPath* cp = APath.CustomPath() ? APath.CustomPath() : dynamic_cast<const THtCustomPath*>(&APath)) {
      GpFlush();
      GPath.AddPath(GPPathOfRecords(*cp), true);
      // Another kind of path has no GDI points: its figures are recorded anew.
      THtPathGDI g(FForClip);
      ReplayRecords(*cp, g);
      // The points can be read only once the bracket of the temporary path has ended.
      g.EndPath();
      CheckGdi(PolyDraw(TempDC, g.Points.data(), g.PointTypes.data(), g.PointCount));
      fHasCurves = fHasCurves || g.fHasCurves;
    }
    NoShortcut();
  }
  first = false;
  FCustomPath->AddPath(APath);
}

void THtPathGDI::ReplayRecords(const THtCustomPath& Source, THtPathGDI& Target) {
  // The current point, needed because a quadratic record holds only its control point and end.
  // Records with too few points are skipped.
  TPointF last{0, 0};
  for (const THtPathRec& r : Source.Recs) {
    const TPathPoints& p = r.Points;
    switch (r.Kind) {
      case prMoveTo:
        if (p.empty()) break;
        Target.MoveTo(p[0].X, p[0].Y);
        last = p[0];
        break;
      case prLineTo:
        if (p.empty()) break;
        Target.LineTo(p[0].X, p[0].Y);
        last = p[0];
        break;
      case prCurveTo: {
        if (p.empty()) break;
        TPointFArray pts;
        for (const TPointF& q : p) pts.push_back(q);
        Target.AddBeziers(pts);
        last = p.back();
        break;
      }
      case prQCurveto:
        if (p.size() < 2) break;
        Target.AddQBeziers({last, p[0], p[1]});
        last = p[1];
        break;
      case prArc:
        if (p.size() < 3) break;
        // An arc record holds the corner, then the size, then the start and sweep angles as one
        // point.
        Target.AddArc(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, 1);
        break;
      case prStartFigure:
        Target.StartFigure();
        break;
      case prCloseFigure:
        Target.CloseFigure();
        break;
      case prEllipse:
        if (p.size() < 2) break;
        Target.AddEllipse(p[0].X, p[0].Y, p[1].X, p[1].Y);
        break;
    }
  }
}

void THtPathGDI::GetBounds(TRectF& R, const THtMatrixData* M) const {
  EnsureEnded();
  R = {0, 0, 0, 0};
  if (PointCount <= 0) return;
  // From the first point (a path at negative coordinates keeps negative
  // bounds), through M when given.
  double l = 0, t = 0, r = 0, b = 0;
  for (Integer i = 0; i < PointCount; ++i) {
    TPointF p{Single(Points[i].X), Single(Points[i].Y)};
    // Each point is mapped by itself, so a rotated path gets the box of its turned points. Bezier
    // control points count too, and the box may be larger than the visible curve.
    if (M) p = M->TransformPoint(p);
    if (i == 0) {
      l = r = p.X;
      t = b = p.Y;
    } else {
      l = std::min(l, double(p.X));
      r = std::max(r, double(p.X));
      t = std::min(t, double(p.Y));
      b = std::max(b, double(p.Y));
    }
  }
  R = {Single(l), Single(t), Single(r), Single(b)};
}

void THtPathGDI::Transform(const THtMatrixData& M) {
  GpKeep(gcTransform, {});
  // Matrices wait in a list of their own; GpFlush takes one per gcTransform, so both lists must be
  // filled in the same order.
  FGpMatrices.push_back(GPMatrix(M));
  auto moved = [&](const TPoint& p) {
    const TPointF q = M.TransformPoint(TPointF{Single(p.X), Single(p.Y)});
    // Rounded after each transform, so repeated ones lose precision: 5 halved is 2.5, stored as 2,
    // and doubling gives 4. The GDI+ copy is not rounded here.
    return TPoint{GdiRound(q.X), GdiRound(q.Y)};
  };
  if (Ended) {
    for (Integer i = 0; i < PointCount; ++i) Points[i] = moved(Points[i]);
    // The region was made from the old points; GetRegion makes a new one when asked.
    if (fRegion) {
      DeleteObject(fRegion);
      fRegion = nullptr;
    }
  } else if (TempDC) {
    // The open bracket is read back, moved and recorded again, so the figures
    // already added follow the GDI+ and device-independent copies.
    CheckGdi(::EndPath(TempDC));
    const Integer n = GetPath(TempDC, nullptr, nullptr, 0);
    std::vector<TPoint> pts(std::max(n, 0));
    std::vector<Byte> types(std::max(n, 0));
    if (n > 0) GetPath(TempDC, pts.data(), types.data(), n);
    for (TPoint& p : pts) p = moved(p);
    CheckGdi(::BeginPath(TempDC));
    if (n > 0) CheckGdi(PolyDraw(TempDC, pts.data(), types.data(), n));
  }
  // A moved rectangle may no longer be one: the points replay it.
  NoShortcut();
  FCustomPath->Transform(M);
}

String THtPathGDI::AsString() const { return FCustomPath->AsString(); }

void THtPathGDI::ReplayPath(HDC DC, bool WithBrackets) {
  EnsureEnded();
  // Returns before any bracket is opened, so an empty path leaves DC as it was.
  if (Points.empty() || PointCount <= 0) return;
  if (WithBrackets) CheckGdi(::BeginPath(DC));
  if (fIsRect)
    CheckGdi(::Rectangle(DC, fRect.Left, fRect.Top, fRect.Right, fRect.Bottom));
  else if (fIsRoundRect)
    CheckGdi(::RoundRect(DC, fRect.Left, fRect.Top, fRect.Right, fRect.Bottom, fRadiusX, fRadiusY));
  else
    CheckGdi(PolyDraw(DC, Points.data(), PointTypes.data(), PointCount));
  if (WithBrackets) CheckGdi(::EndPath(DC));
}

HRGN THtPathGDI::GetRegion() {
  EnsureEnded();
  // The handle stays the path's own: Clear, the destructor and a transform of the ended path
  // delete it, so callers must not keep or free it.
  if (fRegion) return fRegion;
  HDC dc = CreateCompatibleDC(nullptr);
  CheckGdi(dc != nullptr);
  try {
    // PathToRegion needs a finished path in the context, hence the bracket.
    ReplayPath(dc, true);
    if (PointCount > 0) fRegion = PathToRegion(dc);
  } catch (...) {
    DeleteDC(dc);
    throw;
  }
  DeleteDC(dc);
  if (!fRegion) fRegion = new HRGN__;
  return fRegion;
}

void THtPathGDI::GpReset() {
  GPath = GpPath();
  // The list keeps its size, and only the used count goes back to 0, so the next figures reuse its
  // storage.
  FGpUsed = 0;
  FGpMatrices.clear();
}

void THtPathGDI::GpFlush() const {
  if (!FGpUsed) return;
  const Single* a = FGpCalls.data();
  const Single* const end = a + FGpUsed;
  size_t m = 0;
  std::vector<GpPointF> pts;
  while (a < end) {
    // The kind was stored as raw bits. Each case must step over exactly the values its recording
    // method stored, or the next kind is read from the wrong place.
    const auto call = TGpCall(std::bit_cast<uint32_t>(*a++));
    switch (call) {
      case gcMove:
        // A line of no length puts the target into the path, where a following gcLineTo finds it
        // as the last point.
        GPath.AddLine(a[0], a[1], a[0], a[1]);
        a += 2;
        break;
      case gcLine:
        GPath.AddLine(a[0], a[1], a[2], a[3]);
        a += 4;
        break;
      case gcLineTo: {
        GpPointF last{a[0], a[1]};
        GPath.GetLastPoint(last);
        GPath.AddLine(last.X, last.Y, a[0], a[1]);
        a += 2;
        break;
      }
      case gcArc:
        GPath.AddArc(a[0], a[1], a[2], a[3], a[4], a[5]);
        a += 6;
        break;
      case gcRectangle:
        GPath.AddRectangle({a[0], a[1], a[2], a[3]});
        a += 4;
        break;
      case gcRoundRect:
        GpRoundRect(GPath, a[0], a[1], a[2], a[3], a[4], a[5]);
        a += 6;
        break;
      case gcBeziers: {
        // The number of points comes first, as bits; two values per point follow.
        const uint32_t n = std::bit_cast<uint32_t>(*a++);
        pts.resize(n);
        for (uint32_t i = 0; i < n; ++i) pts[i] = {a[2 * i], a[2 * i + 1]};
        GPath.AddBeziers(pts.data(), Integer(n));
        a += 2 * size_t(n);
        break;
      }
      case gcClose:
        GPath.CloseFigure();
        break;
      case gcTransform:
        GPath.Transform(FGpMatrices[m++]);
        break;
    }
  }
  FGpUsed = 0;
  FGpMatrices.clear();
}

const GpPath& THtPathGDI::GdiPlusPath() const {
  // The reference is to the path's own member; figures added later show up in it only after
  // another call.
  GpFlush();
  return GPath;
}
