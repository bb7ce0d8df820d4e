/*
 * Keeps 2D affine matrices and applies them to points and rectangles. A point is a row vector: x
 * becomes x*m11 + y*m21 + dx, and y becomes x*m12 + y*m22 + dy. Operations that change the matrix
 * also keep Flags, a class of the matrix that the transforms and the text output use to choose a
 * shorter path. Comparisons go through SameSingle, so tiny rounding remains do not change that
 * class.
 */
#include "draw/matrix.h"

#include <cmath>

#include "core/numutils.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtCustomMatrix)

bool SameSingle(Single a, Single b) {
  const double fa = std::fabs(static_cast<double>(a)), fb = std::fabs(static_cast<double>(b));
  return SameValue(a, b, std::max(1e-4, std::min(fa, fb) * 1e-4));
}

namespace {

// Every entry is computed in double and rounded to single once, when stored.
inline Single S(double v) { return static_cast<Single>(v); }

String Num(Single v) { return FloatToStrDot(v, 4); }

}  // namespace

THtMatrixData IdentityMatrix() {
  THtMatrixData m;
  m.Reset();
  return m;
}

void THtMatrixData::Init(Single a11, Single a12, Single a21, Single a22, Single a31, Single a32) {
  m11 = a11;
  m12 = a12;
  m21 = a21;
  m22 = a22;
  dx = a31;
  dy = a32;
  Pad[0] = Pad[1] = Pad[2] = 0;
  UpdateFlags();
}

void THtMatrixData::Reset() {
  m11 = 1;
  m12 = 0;
  m21 = 0;
  m22 = 1;
  dx = 0;
  dy = 0;
  Flags = mfIdentity;
  Pad[0] = Pad[1] = Pad[2] = 0;
}

// The order of the tests matters: any skew counts as rotation, and a negative factor is caught
// before mfScale, whose rectangles need no swapping. A turn by 180 degrees has no skew left within
// the tolerance and so becomes mfNegativeScale. Scale classes may carry an offset too. Code that
// sets the fields directly must call this afterwards.
void THtMatrixData::UpdateFlags() {
  const bool noSkew = SameSingle(m12, 0) && SameSingle(m21, 0);
  if (noSkew && SameSingle(m11, 1) && SameSingle(m22, 1) && SameSingle(dx, 0) && SameSingle(dy, 0))
    Flags = mfIdentity;
  else if (!noSkew)
    Flags = mfRotation;
  else if (m11 < 0 || m22 < 0)
    Flags = mfNegativeScale;
  else if (SameSingle(m11, 1) && SameSingle(m22, 1))
    Flags = mfTranslation;
  else
    Flags = mfScale;
}

// The result applies M first and then the old matrix. With a scale by 2 here and a move by 10 in
// M, dx becomes 20, and x = 1 goes to 22, which is (1 + 10) * 2.
void THtMatrixData::Multiply(const THtMatrixData& M) {
  const double s11 = m11, s12 = m12, s21 = m21, s22 = m22;
  // M may be self: read everything from M before storing.
  const double a11 = M.m11, a12 = M.m12, a21 = M.m21, a22 = M.m22, adx = M.dx, ady = M.dy;
  dx = S(adx * s11 + ady * s21 + dx);
  dy = S(adx * s12 + ady * s22 + dy);
  m11 = S(a11 * s11 + a12 * s21);
  m12 = S(a11 * s12 + a12 * s22);
  m21 = S(a21 * s11 + a22 * s21);
  m22 = S(a21 * s12 + a22 * s22);
  UpdateFlags();
}

void THtMatrixData::Translate(Single ADx, Single ADy) {
  dx = S(static_cast<double>(dx) + ADx);
  dy = S(static_cast<double>(dy) + ADy);
  // Only an identity becomes a translation; one that cancels out keeps its flag.
  if (Flags == mfIdentity && !(SameSingle(ADx, 0) && SameSingle(ADy, 0))) Flags = mfTranslation;
}

// Unlike Multiply, this acts after what the matrix already does, so the offset is scaled as well:
// a move by 10 followed by a scale by 2 gives dx 20, the other order 10.
void THtMatrixData::Scale(Single ScaleX, Single ScaleY) {
  m11 = S(static_cast<double>(m11) * ScaleX);
  m21 = S(static_cast<double>(m21) * ScaleX);
  dx = S(static_cast<double>(dx) * ScaleX);
  m12 = S(static_cast<double>(m12) * ScaleY);
  m22 = S(static_cast<double>(m22) * ScaleY);
  dy = S(static_cast<double>(dy) * ScaleY);
  UpdateFlags();
}

// The angle is in degrees, and 90 takes (1, 0) to (0, 1). Multiplying into R puts the turn after
// the existing transform, so the offset turns too.
void THtMatrixData::Rotate(Single Angle) {
  const double theta = S(Angle * M_PI / 180.0);
  const double c = std::cos(theta), s = std::sin(theta);
  THtMatrixData R;
  R.Init(S(c), S(s), S(-s), S(c), 0, 0);
  R.Multiply(*this);
  *this = R;
}

// Gives the inverse times the determinant, and leaves Flags for the caller to bring up to date.
void THtMatrixData::Adjoint() {
  const double a11 = m11, a12 = m12, a21 = m21, a22 = m22, a31 = dx, a32 = dy;
  m11 = S(a22);
  m12 = S(-a12);
  m21 = S(-a21);
  m22 = S(a11);
  dx = S(a21 * a32 - a31 * a22);
  dy = S(a31 * a12 - a11 * a32);
}

bool THtMatrixData::Inverse() {
  const Single det = S(static_cast<double>(m11) * m22 - static_cast<double>(m12) * m21);
  // A determinant this near 0 gives the identity instead of an inverse, and the result is true
  // then as well.
  if (std::fabs(det) < 1e-4) {
    Reset();
  } else {
    Adjoint();
    THtMatrixData T;
    T.Reset();
    T.m11 = T.m22 = S(1.0 / det);
    // The adjoint acts first, then the division by the determinant. For a scale by 2 with dx 10,
    // the determinant is 4 and the adjoint has 2 and -20, so the inverse has 0.5 and -5.
    T.Multiply(*this);
    *this = T;
  }
  UpdateFlags();
  return true;
}

TPointF THtMatrixData::TransformPoint(const TPointF& P) const {
  if (Flags == mfIdentity) return P;
  const double x = P.X, y = P.Y;
  return {S(x * m11 + y * m21 + dx), S(x * m12 + y * m22 + dy)};
}

TPoint THtMatrixData::TransformPoint(const TPoint& P) const {
  if (Flags == mfIdentity) return P;
  const double x = P.X, y = P.Y;
  return {static_cast<Integer>(Round(x * m11 + y * m21 + dx)),
          static_cast<Integer>(Round(x * m12 + y * m22 + dy))};
}

TRectF THtMatrixData::TransformRect(const TRectF& R) const {
  switch (Flags) {
    case mfIdentity:
      return R;
    case mfTranslation:
      return {S(static_cast<double>(R.Left) + dx), S(static_cast<double>(R.Top) + dy),
              S(static_cast<double>(R.Right) + dx), S(static_cast<double>(R.Bottom) + dy)};
    // Both factors are positive here, within the tolerance, so left and right, top and bottom keep
    // their order.
    case mfScale:
      return {S(static_cast<double>(R.Left) * m11 + dx), S(static_cast<double>(R.Top) * m22 + dy),
              S(static_cast<double>(R.Right) * m11 + dx), S(static_cast<double>(R.Bottom) * m22 + dy)};
    default:
      break;
  }
  const TPointF a = TransformPoint(TPointF{R.Left, R.Top});
  const TPointF b = TransformPoint(TPointF{R.Right, R.Bottom});
  TRectF r{a.X, a.Y, b.X, b.Y};
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  // Without skew two opposite corners settle the box. With skew the other two can lie outside it:
  // a 10 by 10 square at the origin, turned by 45 degrees, has its first two corners at x = 0 and
  // the others at about -7.07 and 7.07.
  if (SameSingle(m12, 0) && SameSingle(m21, 0)) return r;
  for (const TPointF& c : {TPointF{R.Left, R.Bottom}, TPointF{R.Right, R.Top}}) {
    const TPointF p = TransformPoint(c);
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

// The length that a horizontal unit vector gets, so a rotation does not change it and a mirror's
// sign is lost; the vertical factor plays no part.
Single THtMatrixData::ScaleFactor() const {
  return S(std::sqrt(static_cast<double>(m11) * m11 + static_cast<double>(m12) * m12));
}

String THtMatrixData::AsString(bool UsePX) const {
  if (Flags == mfRotation)
    return u"matrix(" + Num(m11) + u"," + Num(m12) + u"," + Num(m21) + u"," + Num(m22) + u"," +
           Num(dx) + u"," + Num(dy) + u")";
  String s;
  // In CSS the function on the right acts first, so translate before scale leaves the offset
  // unscaled, as the matrix holds it. The identity gives an empty text.
  if (!(SameSingle(dx, 0) && SameSingle(dy, 0))) {
    const StringView unit = UsePX ? u"px" : u"";
    s += u" translate(" + Num(dx) + String(unit) + u"," + Num(dy) + String(unit) + u")";
  }
  if (!(SameSingle(m11, 1) && SameSingle(m22, 1))) s += u" scale(" + Num(m11) + u"," + Num(m22) + u")";
  return s;
}

String THtMatrixData::AsStringScaleRotate() const {
  if (Flags == mfRotation)
    return u"matrix(" + Num(m11) + u"," + Num(m12) + u"," + Num(m21) + u"," + Num(m22) + u",0,0)";
  if (!(SameSingle(m11, 1) && SameSingle(m22, 1))) return u" scale(" + Num(m11) + u"," + Num(m22) + u")";
  return String();
}

THtCustomMatrix* THtCustomMatrix::CreateScaled(Single ScaleX, Single ScaleY) {
  return new THtCustomMatrix(ScaleX, 0, 0, ScaleY, 0, 0);
}

THtCustomMatrix* THtCustomMatrix::CreateRotation(Single AAngle) {
  auto* m = new THtCustomMatrix();
  m->Matrix.Rotate(AAngle);
  return m;
}

Single THtCustomMatrix::Determinant() const {
  return S(static_cast<double>(Matrix.m11) * Matrix.m22 - static_cast<double>(Matrix.m12) * Matrix.m21);
}

THtCustomMatrix* THtCustomMatrix::Clone() const {
  auto* m = new THtCustomMatrix();
  // The copy takes Flags along with the entries, so they need no new calculation.
  m->Matrix = Matrix;
  return m;
}
