/*
 * Implements the state that pens and brushes share, leaving construction of concrete objects to
 * their class references, whose base versions raise EAbstractError. Copying goes through the
 * run-time class, so a copy has the same class as its source, and a pen's brush is cloned with it
 * rather than shared. Gradient brushes keep their stops as parallel position and colour arrays.
 * Two free functions fill a shadow record and work out where a linear gradient starts and ends.
 */
#include "draw/pen.h"

#include <cmath>

#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtPen)
VM_IMPLEMENT_CLASS(THtBrush)

THtPen* THtPenMeta::Create(Cardinal, Single) const { throw EAbstractError(); }

// Stores dash lengths as multiples of the pen width, so the width must be set first: at width 2,
// lengths 6 and 4 are kept as 3 and 2.
void THtPen::SetDashes(const TSingleArray& ADashes) {
  Dashes.clear();
  // A pen of width 0 (or no number) keeps the lengths as given, so they stay finite.
  const Single w = Width();
  const bool scale = std::isfinite(w) && w != 0;
  for (Single d : ADashes) Dashes.push_back(scale ? d / w : d);
}

THtPen::~THtPen() = default;

// The pen takes ownership of Value and lets go of the brush it held; null leaves it without one.
void THtPen::SetBrush(THtBrush* Value) { FBrush.reset(Value); }

THtPen* THtPen::Clone() const {
  THtPen* p = static_cast<const THtPenMeta*>(ClassType())->Create(Color(), Width());
  p->SetLineJoin(LineJoin());
  p->SetLineCap(LineCap());
  p->SetStyle(Style());
  p->SetDashOffset(DashOffset());
  p->FMode = FMode;
  // Copied directly because these lengths are already divided by the width; SetDashes would divide
  // them again.
  p->Dashes = Dashes;
  if (FBrush) p->SetBrush(FBrush->Clone());
  return p;
}

void THtPen::Assign(const THtPen* ASource) {
  if (!ASource || ASource == this) return;
  SetColor(ASource->Color());
  SetWidth(ASource->Width());
  SetLineJoin(ASource->LineJoin());
  SetLineCap(ASource->LineCap());
  SetStyle(ASource->Style());
  SetDashOffset(ASource->DashOffset());
  FMode = ASource->FMode;
  Dashes = ASource->Dashes;
  SetBrush(ASource->FBrush ? ASource->FBrush->Clone() : nullptr);
}

// ---- THtBrush --------------------------------------------------------------------

THtBrush* THtBrushMeta::Create(Cardinal) const { throw EAbstractError(); }
THtBrush* THtBrushMeta::CreateGradient(const TRectF&, Cardinal, Cardinal, Single, const TRectF&) const {
  throw EAbstractError();
}
THtBrush* THtBrushMeta::CreateRadialGradient(Single, Single, Single, Single, Single, Single, Single,
                                             THtCustomMatrix* AMatrix) const {
  // The matrix belongs to this call even when it fails, so the caller must not free it.
  delete AMatrix;
  throw EAbstractError();
}

THtBrush::THtBrush(THtGradientTag, const TRectF& R, Cardinal, Cardinal, Single AAngle, const TRectF& AFillRect)
    : Kind(hbGradient), Angle(AAngle), GradientRect(R), FillRect(AFillRect) {}

THtBrush::THtBrush(THtRadialTag, Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY,
                   Single ARadius, THtCustomMatrix* AMatrix)
    : Kind(hbRadial),
      OffsetX(AOffsetX),
      OffsetY(AOffsetY),
      CX(ACx),
      CY(ACy),
      FX(AFX),
      FY(AFY),
      Radius(ARadius),
      Matrix(AMatrix) {}

THtBrush::~THtBrush() { delete Matrix; }

void THtBrush::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) {
  GradientPositions = Positions;
  GradientColors = Colors;
  // Positions 0 and 0.5 gain a stop at 1 that repeats the last colour. The negated test also adds
  // it when the last position is NaN.
  if (!Positions.empty() && !(std::fabs(Positions.back() - 1) <= 0.0001f)) {
    GradientPositions.push_back(1);
    GradientColors.push_back(Colors.empty() ? 0 : Colors.back());
  }
}

THtBrush* THtBrush::Clone() const {
  const THtBrushMeta* meta = static_cast<const THtBrushMeta*>(ClassType());
  THtBrush* b;
  switch (Kind) {
    case hbGradient:
      // The zero colours are placeholders, replaced by the stored stops at the end.
      b = meta->CreateGradient(GradientRect, 0, 0, Angle, FillRect);
      break;
    case hbRadial:
      b = meta->CreateRadialGradient(OffsetX, OffsetY, CX, CY, FX, FY, Radius, Matrix ? Matrix->Clone() : nullptr);
      break;
    default:
      b = meta->Create(Color());
      break;
  }
  b->Kind = Kind;
  b->OffsetX = OffsetX;
  b->OffsetY = OffsetY;
  b->CX = CX;
  b->CY = CY;
  b->FX = FX;
  b->FY = FY;
  b->Radius = Radius;
  // A radial copy already received its matrix through CreateRadialGradient.
  if (Kind != hbRadial && Matrix) {
    delete b->Matrix;
    b->Matrix = Matrix->Clone();
  }
  b->Angle = Angle;
  b->Spread = Spread;
  b->GradientRect = GradientRect;
  if (!GradientColors.empty()) b->SetGradientColors(GradientPositions, GradientColors);
  return b;
}

THtShadowProps MakeShadowProps(const TRectF& R, Single MaxBorderRadius, bool OneBorderRadius, Single HOffset,
                               Single VOffset, Single Blur, Cardinal Color, Byte Opacity, bool Inset,
                               bool HasBackground) {
  THtShadowProps p;
  p.R = R;
  p.MaxBorderRadius = MaxBorderRadius;
  p.OneBorderRadius = OneBorderRadius;
  p.HOffset = HOffset;
  p.VOffset = VOffset;
  p.Blur = Blur;
  p.Color = Color;
  p.Opacity = Opacity;
  p.Inset = Inset;
  p.HasBackground = HasBackground;
  return p;
}

// Angle 0 points up and 90 right, with y growing downwards. Half the line is the box's half extent
// projected on that direction: a 200 by 100 box at the origin gives (0, 50) to (200, 50) at 90
// degrees, and (25, 125) to (175, -25) at 45. An angle that is not finite counts as 0.
void GradientLineEnds(const TRectF& R, double AAngle, TPointF& S, TPointF& E) {
  const double w = double(R.Right) - R.Left, h = double(R.Bottom) - R.Top;
  const double th = std::isfinite(AAngle) ? std::fmod(AAngle, 360.0) * 3.14159265358979323846 / 180 : 0;
  const double dx = std::sin(th), dy = -std::cos(th);
  const double half = (std::fabs(w * dx) + std::fabs(h * dy)) / 2;
  const double cx = R.Left + w / 2, cy = R.Top + h / 2;
  S = TPointF{Single(cx - dx * half), Single(cy - dy * half)};
  E = TPointF{Single(cx + dx * half), Single(cy + dy * half)};
}
