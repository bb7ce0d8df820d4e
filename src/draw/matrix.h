// 2D affine matrices: the value record every transform of the system is held in,
// a heap wrapper for code that passes matrices by reference, and a save/restore
// stack of them.
//
// Points are row vectors: (x, y) maps to (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
// "A then B" is the row-vector product A x B.
#pragma once

#include "rtl/object.h"

// Equality of two singles within the drawing layer's tolerance:
// |a - b| <= max(1e-4, 1e-4 * min(|a|, |b|)).
bool SameSingle(Single a, Single b);

enum THtMatrixFlag : uint8_t { mfIdentity, mfTranslation, mfScale, mfNegativeScale, mfRotation };

// 28 bytes whose memory image is also the stored form in recorded drawings: six
// little-endian singles, the flag byte and three zero padding bytes. No
// constructor, as a plain value: the creator calls Init or Reset first.
struct THtMatrixData {
  Single m11, m12, m21, m22, dx, dy;
  THtMatrixFlag Flags;
  uint8_t Pad[3];

  void Init(Single a11, Single a12, Single a21, Single a22, Single a31, Single a32);
  void Reset();
  void UpdateFlags();
  // self := M then self.
  void Multiply(const THtMatrixData& M);
  // self := self then a translation; Flags follows its own rule (see .cpp).
  void Translate(Single ADx, Single ADy);
  // self := self then a scale.
  void Scale(Single ScaleX, Single ScaleY);
  // self := self then a rotation by Angle degrees (clockwise on a y-down surface).
  void Rotate(Single Angle);
  void Adjoint();
  // A singular matrix (|det| < 1e-4) becomes the identity; always true.
  bool Inverse();

  TPointF TransformPoint(const TPointF& P) const;
  // Each coordinate rounded to the nearest integer, ties to even.
  TPoint TransformPoint(const TPoint& P) const;
  // Axis-aligned bounds of the mapped rectangle.
  TRectF TransformRect(const TRectF& R) const;

  Single XScale() const { return m11 + m12; }
  Single YScale() const { return m21 + m22; }
  Single ScaleFactor() const;
  bool HasRotation() const { return Flags == mfRotation; }

  // SVG/CSS transform text: "matrix(...)" or " translate(...)" / " scale(...)".
  String AsString(bool UsePX) const;
  // The same without the translation.
  String AsStringScaleRotate() const;
};
static_assert(sizeof(THtMatrixData) == 28, "the stored form of a matrix is 28 bytes");

// The identity matrix as a value (for initialisers).
THtMatrixData IdentityMatrix();

class THtCustomMatrix : public TObject {
  VM_CLASS(THtCustomMatrix, TObject)
 public:
  THtMatrixData Matrix;

  THtCustomMatrix() { Matrix.Reset(); }
  THtCustomMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
    Matrix.Init(m11, m12, m21, m22, dx, dy);
  }
  static THtCustomMatrix* CreateScaled(Single ScaleX, Single ScaleY);
  static THtCustomMatrix* CreateRotation(Single AAngle);

  void Reset() { Matrix.Reset(); }
  void Translate(Single dx, Single dy) { Matrix.Translate(dx, dy); }
  void Scale(Single ScaleX, Single ScaleY) { Matrix.Scale(ScaleX, ScaleY); }
  void Rotate(Single Angle) { Matrix.Rotate(Angle); }
  bool Inverse() { return Matrix.Inverse(); }
  TPointF TransformPoint(const TPointF& P) const { return Matrix.TransformPoint(P); }
  TRectF TransformRect(const TRectF& R) const { return Matrix.TransformRect(R); }
  bool HasRotation() const { return Matrix.HasRotation(); }
  String AsString(bool UsePX) const { return Matrix.AsString(UsePX); }
  String AsStringScaleRotate() const { return Matrix.AsStringScaleRotate(); }

  Single Determinant() const;
  bool IsIdentity() const { return Matrix.Flags == mfIdentity; }
  // A new object with a copy of the record; the caller owns it.
  THtCustomMatrix* Clone() const;
  // self := M then self.
  void Multiply(const THtCustomMatrix& M) { Matrix.Multiply(M.Matrix); }
  void MultiplyData(const THtMatrixData& Data) { Matrix.Multiply(Data); }
  void Assign(const THtCustomMatrix& M) { Matrix = M.Matrix; }
  void GetMatrixData(THtMatrixData& Data) const { Data = Matrix; }
};
