// Element transforms: the own matrix M built from the transform functions and
// the origin, the accumulated matrix MJoint, and the point mappings that hit
// testing and geometry use.
#include <cmath>

#include "draw/canvas.h"
#include "draw/matrix.h"
#include "render/document.h"
#include "render/element.h"

namespace {

// Determinants below this cannot be inverted without losing the point.
constexpr double kSingular = 1e-4;

double Determinant(const THtMatrixData& M) { return double(M.m11) * M.m22 - double(M.m12) * M.m21; }

// A finite number of pixels, 0 for anything else.
Single TransformFinite(Single V) { return std::isfinite(V) ? V : 0; }

}  // namespace

bool UsableMatrix(const THtMatrixData& M) {
  for (Single v : {M.m11, M.m12, M.m21, M.m22})
    if (!std::isfinite(v) || std::fabs(v) > 1e6f) return false;
  for (Single v : {M.dx, M.dy})
    if (!std::isfinite(v) || std::fabs(v) > 1e9f) return false;
  return true;
}

bool ApplyTransformFunctions(THtMatrixData& m, TTransform& t, Single w, Single h) {
  bool result = true;
  for (auto it = t.Items.rbegin(); it != t.Items.rend(); ++it) {
    std::vector<TMeasure>& v = it->Values;
    if (v.empty()) continue;
    switch (it->Kind) {
      case ttTranslate:
      case ttTranslate3d: {
        v[0].Parent = &w;
        Single ty = 0;
        if (v.size() > 1) {
          v[1].Parent = &h;
          ty = v[1].GetPx();
        }
        m.Translate(TransformFinite(v[0].GetPx()), TransformFinite(ty));
        break;
      }
      case ttTranslateX:
        v[0].Parent = &w;
        m.Translate(TransformFinite(v[0].GetPx()), 0);
        break;
      case ttTranslateY:
        v[0].Parent = &h;
        m.Translate(0, TransformFinite(v[0].GetPx()));
        break;
      case ttRotate: {
        // Whole turns add nothing; folding them keeps huge angles exact enough.
        const Single a = Single(std::fmod(double(TransformFinite(v[0].Value())), 360.0));
        if (SameSingle(a, 0)) break;
        if (v.size() > 2) {
          const Single cx = TransformFinite(v[1].Value()), cy = TransformFinite(v[2].Value());
          m.Translate(-cx, -cy);
          m.Rotate(a);
          m.Translate(cx, cy);
        } else {
          m.Rotate(a);
        }
        break;
      }
      case ttRotateX: {
        const double a = std::fmod(double(TransformFinite(v[0].Value())), 360.0);
        if (!SameSingle(Single(a), 0)) m.Scale(1, Single(std::cos(a * M_PI / 180)));
        break;
      }
      case ttScale: {
        const Single sx = v[0].Value(), sy = v.size() > 1 ? v[1].Value() : sx;
        if (SameSingle(sx, 1) && SameSingle(sy, 1)) break;
        m.Scale(sx, sy);
        if (SameSingle(sx, 0) || SameSingle(sy, 0)) result = false;
        break;
      }
      case ttScaleX:
        if (!SameSingle(v[0].Value(), 1)) m.Scale(v[0].Value(), 1);
        break;
      case ttScaleY:
        if (!SameSingle(v[0].Value(), 1)) m.Scale(1, v[0].Value());
        break;
      case ttMatrix: {
        if (v.size() < 6) break;
        THtMatrixData n;
        n.Init(v[0].Value(), v[1].Value(), v[2].Value(), v[3].Value(), v[4].Value(), v[5].Value());
        n.Multiply(m);  // M, then N
        m = n;
        break;
      }
      default:
        break;  // none, translateZ and skew have no effect
    }
  }
  return result;
}

bool TElement::CalcTransformMatrix(Single CX, Single CY) {
  TElementStyle* st = GetStyle();
  if (!st || !st->HasTransform()) {
    ResetMatrices();
    return true;
  }
  std::unique_ptr<THtCustomMatrix>& own = ElementExtras().M;
  if (own)
    own->Reset();
  else
    own = std::make_unique<THtCustomMatrix>();
  THtMatrixData& m = own->Matrix;
  TTransform t;
  st->GetTransform(t, true);
  Single ox = 0, oy = 0;
  GetTransformOrigin(ox, oy, CX, CY, t);
  if (t.Items.empty()) return true;
  // Percentage bases of translations: the border box.
  Single w = Box().OuterRect.Right - Box().OuterRect.Left - Box().MarginLeft() - Box().MarginRight();
  Single h = Box().OuterRect.Bottom - Box().OuterRect.Top - Box().MarginTop() - Box().MarginBottom();
  const bool shifted = !SameSingle(ox, 0) || !SameSingle(oy, 0);
  if (shifted) m.Translate(-ox, -oy);
  bool result = ApplyTransformFunctions(m, t, w, h);
  if (shifted) m.Translate(ox, oy);
  // Functions that cancel out (translate(0), rotate(360deg)) give the identity.
  m.UpdateFlags();
  if (!UsableMatrix(m)) {
    // Nothing of the element can be drawn or hit through such a matrix: it
    // becomes the collapsed (singular) transform, like scale(0).
    m.Init(0, 0, 0, 0, 0, 0);
    result = false;
  }
  return result;
}

namespace {

// One coordinate of the origin on the border box's span [Lo, Hi]: a keyword, or
// a length whose percentages are of the span.
Single OriginOn(TMeasure& O, Single Lo, Single Hi, TMeasureFlag LoKey, TMeasureFlag HiKey) {
  if (O.Flags.Contains(LoKey)) return Lo;
  if (O.Flags.Contains(HiKey)) return Hi;
  Single span = Hi - Lo;
  if (O.Flags.Contains(mfCenter)) return Lo + span / 2;
  O.Parent = &span;
  const Single v = TransformFinite(O.GetPx());
  O.Parent = nullptr;
  return Lo + v;
}

}  // namespace

void TElement::GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T) {
  const TRectF r = BorderRect();
  OX = OriginOn(T.OriginX, r.Left, r.Right, mfLeft, mfRight) + CX;
  OY = OriginOn(T.OriginY, r.Top, r.Bottom, mfTop, mfBottom) + CY;
}

bool TElement::BeginTransform(Single CX, Single CY) {
  bool ok = CalcTransformMatrix(CX, CY);
  if (THtCustomMatrix* own = M(); own && !own->IsIdentity()) {
    // A matrix without an inverse (scaleX(0), matrix(0,0,0,1,0,0)) flattens the
    // subtree to nothing; a surface given one would lose every later drawing.
    if (!(std::fabs(Determinant(own->Matrix)) > 1e-12)) ok = false;
    InheritJointMatrix();
    MJoint()->Multiply(*own);
    if (ok && Document() && Document()->Surface) {
      Document()->Surface->SaveState();
      Document()->Surface->MatrixTransform(own, true);
    }
  } else if (FHasExtras) {
    FoundExtras()->MJoint.reset();
  }
  return ok;
}

void TElement::EndTransform() {
  if (M() && !M()->IsIdentity() && Document() && Document()->Surface) Document()->Surface->RestoreState();
}

void TElement::InheritJointMatrix() {
  std::unique_ptr<THtCustomMatrix>& joint = ElementExtras().MJoint;
  for (TElement* p = GetParent(); p; p = p->GetParent())
    if (p->MJoint()) {
      if (joint)
        joint->Assign(*p->MJoint());
      else
        joint.reset(p->MJoint()->Clone());
      return;
    }
  if (joint)
    joint->Reset();
  else
    joint = std::make_unique<THtCustomMatrix>();
}

void TElement::UntransformPoint(TPointF& P) { InverseTransformPoint(P); }

void TElement::InverseTransformPoint(TPointF& P) {
  const THtCustomMatrix* own = M();
  if (!own || own->IsIdentity()) return;
  // The inverse of a copy: a query never changes M, and a singular M (which has
  // no inverse) leaves the point where it is.
  THtMatrixData inv = own->Matrix;
  if (std::fabs(Determinant(inv)) < kSingular) return;
  inv.Inverse();
  const TPointF q = inv.TransformPoint(P);
  if (std::isfinite(q.X) && std::isfinite(q.Y)) P = q;
}

TPointF TElement::ApplyParentTransform(const TPointF& P) {
  for (TElement* p = GetParent(); p; p = p->GetParent())
    if (const THtCustomMatrix* j = p->MJoint()) return j->TransformPoint(P);
  return P;
}

// Whether M collapses the element to a line or a point (scale(0), scaleX(0), a
// matrix the surfaces cannot carry): nothing of it can be hit.
bool TElement::TransformCollapsed() const {
  const THtCustomMatrix* own = M();
  return own && !own->IsIdentity() && std::fabs(Determinant(own->Matrix)) < kSingular;
}
