/*
 * Pins down the 2x3 affine matrix record, its heap object and the matrix stack with entries worked
 * out by hand. Tables of cases build a matrix, apply one operation and compare both the six
 * entries and Flags, since the kind stored in Flags is kept beside the entries and can differ from
 * what they suggest. Points are row vectors, so a point is multiplied from the left and dx, dy
 * form the third row. Multiply applies its argument before the matrix it is called on, while
 * Translate, Scale and Rotate act after what is already there. The later tests repeat that order
 * on the object and on the stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

#include "draw/matrix.h"
#include "draw/matrixstack.h"
#include "rtl/sysutils.h"

namespace {

// Goes through Init instead of setting the fields, because Init also derives Flags from the six
// values and the Flags checks below rely on that.
THtMatrixData M(Single a, Single b, Single c, Single d, Single e, Single f) {
  THtMatrixData m;
  m.Init(a, b, c, d, e, f);
  return m;
}

// Compares in the order m11, m12, m21, m22, dx, dy with a tolerance for Single rounding. Flags is
// not looked at, so callers test it themselves. More than six wanted values would read past the
// end of got.
void ExpectEntries(const THtMatrixData& m, std::initializer_list<Single> want, const char* what) {
  const Single got[6] = {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
  size_t i = 0;
  for (Single w : want) {
    EXPECT_NEAR(got[i], w, 1e-5) << what << " entry " << i;
    ++i;
  }
}

TEST(Matrix, StoredFormIsTwentyEightBytes) {
  // Six four-byte Singles take bytes 0 to 23, which puts dy at 20 and Flags at 24; the last four
  // bytes hold Flags and the Pad bytes.
  EXPECT_EQ(sizeof(THtMatrixData), 28u);
  EXPECT_EQ(offsetof(THtMatrixData, dy), 20u);
  EXPECT_EQ(offsetof(THtMatrixData, Flags), 24u);
  // Init clears the padding so the memory image is stable.
  THtMatrixData m;
  // Fills the record with a non-zero pattern first; on memory that happened to be zero the Pad
  // check would pass even if Init left the padding alone.
  std::memset(&m, 0xAB, sizeof m);
  m.Init(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(m.Pad[0] | m.Pad[1] | m.Pad[2], 0);
}

// The rows fix an order of precedence: an off-diagonal entry makes a rotation, then a negative
// diagonal, then a scale, then an offset. So {2, 0, 0, 2, 5, 5} is mfScale although it also moves,
// and an off-diagonal of 0.00005 is small enough to be ignored.
TEST(Matrix, FlagsFollowTheEntries) {
  struct Case {
    Single e[6];
    THtMatrixFlag flag;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, mfIdentity},
      {{1, 0, 0, 1, 0.00005f, 0}, mfIdentity},  // within tolerance
      {{1.00005f, 0, 0, 1, 0, 0}, mfIdentity},
      {{2, 0, 0, 2, 5, 5}, mfScale},
      {{1, 0, 0, 3, 0, 0}, mfScale},
      {{1, 0, 0, 1, 5, 0}, mfTranslation},
      {{-1, 0, 0, 1, 0, 0}, mfNegativeScale},
      {{1, 0, 0, -0.00001f, 0, 0}, mfNegativeScale},  // the sign test has no tolerance
      {{0, 1, -1, 0, 0, 0}, mfRotation},
      {{1, 0, 0.5f, 1, 0, 0}, mfRotation},  // a skew
      {{1, 0.00005f, 0, 1, 3, 0}, mfTranslation},
  };
  for (const Case& c : cases) {
    const THtMatrixData m = M(c.e[0], c.e[1], c.e[2], c.e[3], c.e[4], c.e[5]);
    EXPECT_EQ(m.Flags, c.flag) << c.e[0] << " " << c.e[1] << " " << c.e[2] << " " << c.e[3] << " " << c.e[4];
  }
}

// Worked by hand: translate(10,0).Multiply(scale 2) keeps dx at 10 because the scale comes first,
// while scale 2.Multiply(translate 10) gives 2 * 10 = 20. Multiplying {1, 2, 3, 4, 5, 6} by itself
// gives m11 = 1*1 + 2*3 = 7 and dx = 5*1 + 6*3 + 5 = 28, which fails if entries are overwritten
// while still being read.
TEST(Matrix, OperationsComposeAsRowVectors) {
  struct Case {
    const char* what;
    THtMatrixData start;
    std::function<void(THtMatrixData&)> op;
    // The backing array of an initializer_list lives as long as cases because the rows are braced
    // in place; a Case copied out of the table would not prolong it.
    std::initializer_list<Single> want;
    THtMatrixFlag flag;
  } cases[] = {
      {"identity Translate(0,0)", IdentityMatrix(), [](THtMatrixData& m) { m.Translate(0, 0); }, {1, 0, 0, 1, 0, 0}, mfIdentity},
      {"identity Translate(3,4)", IdentityMatrix(), [](THtMatrixData& m) { m.Translate(3, 4); }, {1, 0, 0, 1, 3, 4}, mfTranslation},
      // The flag keeps its kind when a translation cancels out.
      {"translate back to zero", M(1, 0, 0, 1, 3, 4), [](THtMatrixData& m) { m.Translate(-3, -4); }, {1, 0, 0, 1, 0, 0}, mfTranslation},
      {"scale keeps a scale", M(2, 0, 0, 2, 0, 0), [](THtMatrixData& m) { m.Translate(1, 1); }, {2, 0, 0, 2, 1, 1}, mfScale},
      {"Scale scales the offsets", M(1, 0, 0, 1, 10, 10), [](THtMatrixData& m) { m.Scale(2, 3); }, {2, 0, 0, 3, 20, 30}, mfScale},
      {"Scale(-1,1) mirrors", IdentityMatrix(), [](THtMatrixData& m) { m.Scale(-1, 1); }, {-1, 0, 0, 1, 0, 0}, mfNegativeScale},
      {"translate.Multiply(scale): scale then translate", M(1, 0, 0, 1, 10, 0),
       [](THtMatrixData& m) { m.Multiply(M(2, 0, 0, 2, 0, 0)); }, {2, 0, 0, 2, 10, 0}, mfScale},
      {"scale.Multiply(translate): translate then scale", M(2, 0, 0, 2, 0, 0),
       [](THtMatrixData& m) { m.Multiply(M(1, 0, 0, 1, 10, 0)); }, {2, 0, 0, 2, 20, 0}, mfScale},
      {"Multiply by itself", M(1, 2, 3, 4, 5, 6), [](THtMatrixData& m) { m.Multiply(m); }, {7, 10, 15, 22, 28, 40}, mfRotation},
      {"Rotate(90)", IdentityMatrix(), [](THtMatrixData& m) { m.Rotate(90); }, {0, 1, -1, 0, 0, 0}, mfRotation},
      {"Rotate applies after the translation", M(1, 0, 0, 1, 10, 0), [](THtMatrixData& m) { m.Rotate(90); },
       {0, 1, -1, 0, 0, 10}, mfRotation},
      {"Rotate(360) is the identity again", IdentityMatrix(), [](THtMatrixData& m) { m.Rotate(360); }, {1, 0, 0, 1, 0, 0}, mfIdentity},
      {"Inverse of a scale with offsets", M(2, 0, 0, 4, 10, 20), [](THtMatrixData& m) { EXPECT_TRUE(m.Inverse()); },
       {0.5f, 0, 0, 0.25f, -5, -5}, mfScale},
      {"Inverse of a rotation", M(0, 1, -1, 0, 0, 10), [](THtMatrixData& m) { m.Inverse(); }, {0, -1, 1, 0, -10, 0}, mfRotation},
      {"singular Inverse is the identity", M(1, 2, 2, 4, 0, 0), [](THtMatrixData& m) { EXPECT_TRUE(m.Inverse()); },
       {1, 0, 0, 1, 0, 0}, mfIdentity},
      {"nearly singular Inverse is the identity", M(0.005f, 0, 0, 0.005f, 3, 3), [](THtMatrixData& m) { m.Inverse(); },
       {1, 0, 0, 1, 0, 0}, mfIdentity},
      {"Adjoint leaves Flags", M(2, 0, 0, 4, 10, 20), [](THtMatrixData& m) { m.Adjoint(); }, {4, 0, 0, 2, -40, -40}, mfScale},
  };
  // For the inverse of {2, 0, 0, 4, 10, 20} the determinant is 8 and the adjoint {4, 0, 0, 2, -40,
  // -40}; dividing gives {0.5, 0, 0, 0.25, -5, -5}. With 0.005 on the diagonal the determinant is
  // 0.000025, which counts as singular, so the result is the identity and the offsets 3, 3 are
  // dropped too.
  for (Case& c : cases) {
    THtMatrixData m = c.start;
    c.op(m);
    ExpectEntries(m, c.want, c.what);
    EXPECT_EQ(m.Flags, c.flag) << c.what;
  }
}

TEST(Matrix, InverseUndoesTheMatrix) {
  // The determinants are 8, 1, 2.875 and -2, far enough from zero that Inverse does not fall back
  // to the identity.
  const THtMatrixData ms[] = {M(2, 0, 0, 4, 10, 20), M(0.8f, 0.6f, -0.6f, 0.8f, 7, -3), M(1, 0.5f, 0.25f, 3, -2, 9),
                              M(-1, 0, 0, 2, 100, 50)};
  for (const THtMatrixData& m : ms) {
    THtMatrixData inv = m;
    inv.Inverse();
    THtMatrixData round = m;
    round.Multiply(inv);  // inverse first, then m
    ExpectEntries(round, {1, 0, 0, 1, 0, 0}, "m after its inverse");
    // Rounding may leave the product slightly off, so this also needs the tolerance in the Flags
    // decision.
    EXPECT_EQ(round.Flags, mfIdentity);
    // With the first matrix (3.5, -7) goes to (17, -8), and the inverse takes it back: 17 * 0.5 -
    // 5 = 3.5 and -8 * 0.25 - 5 = -7.
    const TPointF p = inv.TransformPoint(m.TransformPoint(TPointF{3.5f, -7}));
    EXPECT_NEAR(p.X, 3.5f, 1e-4);
    EXPECT_NEAR(p.Y, -7, 1e-4);
  }
}

TEST(Matrix, MapsPointsAndRectangles) {
  THtMatrixData rot = IdentityMatrix();
  rot.Rotate(90);
  const TPointF p = rot.TransformPoint(TPointF{1, 0});
  EXPECT_NEAR(p.X, 0, 1e-6);
  EXPECT_NEAR(p.Y, 1, 1e-6);

  struct Case {
    const char* what;
    THtMatrixData m;
    TRectF in, out;
  } cases[] = {
      {"identity", IdentityMatrix(), {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"translation", M(1, 0, 0, 1, 5, -5), {0, 0, 10, 10}, {5, -5, 15, 5}},
      {"scale", M(2, 0, 0, 3, 1, 1), {0, 0, 10, 10}, {1, 1, 21, 31}},
      {"90 degrees", rot, {0, 0, 10, 10}, {-10, 0, 0, 10}},
      {"mirror keeps Left < Right", M(-1, 0, 0, 1, 0, 0), {0, 0, 10, 10}, {-10, 0, 0, 10}},
      {"45 degrees widens to the corners", M(0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0, 0), {0, 0, 10, 10},
       {-7.0710678f, 0, 7.0710678f, 14.142136f}},
  };
  for (const Case& c : cases) {
    // The result is the upright box around the mapped corners. At 90 degrees (10, 10) lands on
    // (-10, 10), so the box is (-10, 0, 0, 10); at 45 degrees the same corner lands on (0, 14.14),
    // which sets Bottom.
    const TRectF r = c.m.TransformRect(c.in);
    EXPECT_NEAR(r.Left, c.out.Left, 1e-4) << c.what;
    EXPECT_NEAR(r.Top, c.out.Top, 1e-4) << c.what;
    EXPECT_NEAR(r.Right, c.out.Right, 1e-4) << c.what;
    EXPECT_NEAR(r.Bottom, c.out.Bottom, 1e-4) << c.what;
  }

  // Integer points round halves to even.
  const THtMatrixData half = M(1, 0, 0, 1, 0.5f, 1.5f);
  // The sums are 0.5 and 1.5, giving 0 and 2; the next line has 1.5 and 2.5, giving 2 and 2.
  // Rounding halves upwards would give 1 and 3 instead of 0 and 2.
  EXPECT_EQ(half.TransformPoint(TPoint{0, 0}), (TPoint{0, 2}));
  EXPECT_EQ(half.TransformPoint(TPoint{1, 1}), (TPoint{2, 2}));
  EXPECT_EQ(M(2, 0, 0, 2, 0, 0).TransformPoint(TPoint{-3, 4}), (TPoint{-6, 8}));
}

// From the entries 3, 4, 1, 2: XScale is 3 + 4, YScale is 1 + 2, ScaleFactor is the length of the
// first row, sqrt(9 + 16) = 5, and the determinant is 3*2 - 4*1 = 2.
TEST(Matrix, Measures) {
  const THtMatrixData m = M(3, 4, 1, 2, 0, 0);
  EXPECT_FLOAT_EQ(m.XScale(), 7);
  EXPECT_FLOAT_EQ(m.YScale(), 3);
  EXPECT_FLOAT_EQ(m.ScaleFactor(), 5);
  EXPECT_TRUE(m.HasRotation());
  THtCustomMatrix cm(3, 4, 1, 2, 0, 0);
  EXPECT_FLOAT_EQ(cm.Determinant(), 2);
  EXPECT_FALSE(cm.IsIdentity());
}

// A rotation or skew is written as matrix(...) without a leading blank or px; other kinds give
// translate and scale parts, each with a leading blank, and leave out a part that changes nothing.
// The scale-rotate text drops the offsets, so 7 and 8 become 0 and 0.
TEST(Matrix, TransformText) {
  THtMatrixData rot = IdentityMatrix();
  rot.Rotate(90);
  struct Case {
    THtMatrixData m;
    bool px;
    const char16_t* text;
    const char16_t* scaleRotate;
  } cases[] = {
      {IdentityMatrix(), true, u"", u""},
      {M(1, 0, 0, 1, 3, 4), true, u" translate(3px,4px)", u""},
      {M(1, 0, 0, 1, 3, 4), false, u" translate(3,4)", u""},
      {M(0.5f, 0, 0, 0.5f, 0, 0), false, u" scale(.5,.5)", u" scale(.5,.5)"},
      {M(-1, 0, 0, 0.25f, 10.125f, -0.25f), true, u" translate(10.125px,-.25px) scale(-1,.25)", u" scale(-1,.25)"},
      {rot, true, u"matrix(0,1,-1,0,0,0)", u"matrix(0,1,-1,0,0,0)"},
      {M(1, 0.5f, 0, 1, 7, 8), true, u"matrix(1,.5,0,1,7,8)", u"matrix(1,.5,0,1,0,0)"},
      // Four decimals; an integer within half a unit of the last decimal has no point.
      {M(1, 0, 0, 1, 0.00015f, 2.00004f), false, u" translate(.0002,2)", u""},
      {M(1.23456f, 0, 0, 1, 0, 0), false, u" scale(1.2346,1)", u" scale(1.2346,1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUTF8(c.m.AsString(c.px)), ToUTF8(c.text));
    EXPECT_EQ(ToUTF8(c.m.AsStringScaleRotate()), ToUTF8(c.scaleRotate));
  }
}

TEST(MatrixObject, ConstructorsCloneAndAssign) {
  std::unique_ptr<THtCustomMatrix> r(THtCustomMatrix::CreateRotation(90));
  ExpectEntries(r->Matrix, {0, 1, -1, 0, 0, 0}, "CreateRotation");
  std::unique_ptr<THtCustomMatrix> s(THtCustomMatrix::CreateScaled(2, 3));
  EXPECT_EQ(s->Matrix.Flags, mfScale);
  // Multiply: M first, then self.
  THtCustomMatrix t(1, 0, 0, 1, 10, 0);
  // The offset stays 10 because the scale acts first; scaling afterwards would make it 20.
  t.Multiply(*s);
  ExpectEntries(t.Matrix, {2, 0, 0, 3, 10, 0}, "translate after scale");
  std::unique_ptr<THtCustomMatrix> c(t.Clone());
  // Clearing the source after cloning shows that the clone shares no entries with it.
  t.Reset();
  ExpectEntries(c->Matrix, {2, 0, 0, 3, 10, 0}, "clone is a copy");
  EXPECT_TRUE(t.IsIdentity());
  t.Assign(*c);
  THtMatrixData out;
  t.GetMatrixData(out);
  // Compares raw memory, so the padding bytes must agree as well as the entries and Flags.
  EXPECT_EQ(std::memcmp(&out, &c->Matrix, sizeof out), 0);
}

TEST(MatrixStack, SaveAndRestore) {
  THtCustomMatrixStack stack(true);
  EXPECT_TRUE(stack.CurrentMatrix()->IsIdentity());
  stack.CurrentMatrix()->Translate(5, 5);
  stack.SaveState();
  // Count is the number of saved states; the current matrix is not included.
  EXPECT_EQ(stack.Count(), 1);
  std::unique_ptr<THtCustomMatrix> scale(THtCustomMatrix::CreateScaled(2, 2));
  stack.Multiply(*scale);
  // The argument of the stack's Multiply also acts first, hence offsets of 5 and not 10.
  ExpectEntries(stack.CurrentMatrix()->Matrix, {2, 0, 0, 2, 5, 5}, "scaled");
  stack.RestoreState();
  EXPECT_EQ(stack.Count(), 0);
  ExpectEntries(stack.CurrentMatrix()->Matrix, {1, 0, 0, 1, 5, 5}, "restored");
  EXPECT_EQ(stack.CurrentMatrix()->Matrix.Flags, mfTranslation);
  // Unbalanced restore: the list's index error, and the current matrix stays usable.
  EXPECT_THROW(stack.RestoreState(), EListError);
  stack.CurrentMatrix()->Scale(3, 3);
  // The failed restore left {1, 0, 0, 1, 5, 5} in place, and Scale acts after it: 5 * 3 = 15.
  ExpectEntries(stack.CurrentMatrix()->Matrix, {3, 0, 0, 3, 15, 15}, "after a failed restore");
}

}  // namespace
