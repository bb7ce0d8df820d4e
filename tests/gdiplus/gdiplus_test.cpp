/*
 * Exercises the Gp classes for paths, matrices, graphics states, pens, brushes, images and text by
 * calling them directly and checking status codes, geometry and painted pixels. Painting tests
 * draw through a GpGraphics onto a 40 x 40 image and read the result back from that image's
 * surface, so no display is involved. Image tests decode fixture files or bytes in memory. The
 * raster caches are shared by the whole run and are released once, after the last test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gdiplus/gdiplus.h"
#include "rtl/streams.h"

namespace {

// googletest runs TearDown of a global environment after the tests have finished, so the caches
// stay filled from one test to the next.
class TGdiplusCaches : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseRasterCaches(); }
};
// Initialising this variable registers the environment before main runs; the pointer itself is not
// read again. googletest owns the object and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const GdiplusCaches = ::testing::AddGlobalTestEnvironment(new TGdiplusCaches);

// A white image and a graphics over it.
struct TGpTarget {
  // Image must be declared before G: members are built in this order and destroyed in reverse, so
  // G is made from a live image and goes before it.
  std::unique_ptr<GpImage> Image = GpImage::Create(40, 40);
  std::unique_ptr<GpGraphics> G = GpGraphics::FromImage(Image.get());
  TGpTarget() { G->Clear(0xFFFFFFFF); }
  Cardinal Pixel(Integer X, Integer Y) const { return Image->Surface()->Pixel(X, Y); }
};

// The path is relative, so the tests must run from the directory that holds tests/.
TBytes FileBytes(const char* Name) {
  TFileStream f(String(u"tests/fixtures/images/") + UTF8ToString(Name), fmOpenRead);
  TBytes b(size_t(f.Size()));
  f.ReadBuffer(b.data(), Integer(b.size()));
  return b;
}

}  // namespace

TEST(GdiplusPath, FiguresConnectAndCloseAsGdiplusDoes) {
  GpPath p;
  p.AddLine(0, 0, 10, 0);
  p.AddLine(20, 0, 20, 10);  // joined to (10, 0) by a line
  EXPECT_EQ(p.Raster().FigureCount(), 1);
  // Two added lines and the joining one from (10, 0) to (20, 0) make three segments in one figure.
  EXPECT_EQ(p.Raster().SegmentCount(), 3);
  p.AddRectangle({30, 30, 5, 5});  // a closed figure of its own
  p.AddLine(0, 20, 5, 20);         // after it a new figure
  EXPECT_EQ(p.Raster().FigureCount(), 3);
  GpPointF last;
  ASSERT_EQ(p.GetLastPoint(last), GpOk);
  EXPECT_EQ(last.X, 5);
  EXPECT_EQ(last.Y, 20);
  // A quarter arc of a 20 x 10 box from 0 degrees ends at the bottom of the box.
  GpPath a;
  // The box has its centre at (10, 5) and radii 10 and 5. The arc starts at (20, 5) and, with y
  // growing downwards, ends at (10, 10), which gives the bounds checked below.
  a.AddArc(0, 0, 20, 10, 0, 90);
  const GpRectF b = a.GetBounds();
  EXPECT_NEAR(b.X, 10, 1e-3);
  EXPECT_NEAR(b.Y, 5, 1e-3);
  EXPECT_NEAR(b.X + b.Width, 20, 1e-3);
  EXPECT_NEAR(b.Y + b.Height, 10, 1e-3);
  // Hostile numbers add nothing.
  GpPath bad;
  bad.AddLine(NAN, 0, 1, 1);
  bad.AddArc(0, 0, INFINITY, 10, 0, 90);
  bad.AddEllipse(0, 0, NAN, 1);
  EXPECT_TRUE(bad.Raster().Empty());
  // A path added to itself repeats its figures (read before any is added).
  GpPath twice;
  twice.AddLine(0, 0, 10, 0);
  for (int i = 0; i < 8; ++i) twice.AddLine(10, Single(i), 20, Single(i + 1));
  twice.AddRectangle({30, 30, 5, 5});
  // Copied by value: the comparison needs the points as they were before AddPath doubles them.
  const std::vector<TRasterPoint> once = twice.Raster().Points();
  twice.AddPath(twice, false);
  ASSERT_EQ(twice.Raster().Points().size(), 2 * once.size());
  for (size_t i = 0; i < once.size(); ++i) {
    EXPECT_EQ(twice.Raster().Points()[once.size() + i].X, once[i].X);
    EXPECT_EQ(twice.Raster().Points()[once.size() + i].Y, once[i].Y);
  }
}

TEST(GdiplusMatrix, PrependAppliesTheNewMatrixFirst) {
  GpMatrix m(2, 0, 0, 2, 0, 0);
  m.Multiply(GpMatrix(1, 0, 0, 1, 5, 0), MatrixOrderPrepend);
  EXPECT_EQ(m.TransformPoint({1, 1}).X, 12);  // (1 + 5) x 2
  GpMatrix n(2, 0, 0, 2, 0, 0);
  n.Multiply(GpMatrix(1, 0, 0, 1, 5, 0), MatrixOrderAppend);
  EXPECT_EQ(n.TransformPoint({1, 1}).X, 7);  // 1 x 2 + 5
}

TEST(GdiplusGraphics, StatesBringBackClipsAndTransforms) {
  TGpTarget t;
  GpSolidBrush red(0xFFFF0000);
  const GpGraphicsState s = t.G->Save();
  t.G->TranslateTransform(10, 0);
  t.G->SetClip(GpRectF{0, 0, 10, 10});  // device 10..20
  // In device terms this covers 0..40 both ways, the whole image, so only the clip can keep pixels
  // white.
  t.G->FillRectangle(red, -10, 0, 40, 40);
  EXPECT_EQ(t.Pixel(15, 5), 0xFFFF0000u);
  EXPECT_EQ(t.Pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(t.Pixel(15, 15), 0xFFFFFFFFu);
  EXPECT_EQ(t.G->Restore(s), GpOk);
  // The first Restore used the state up, so the same value is refused the second time.
  EXPECT_EQ(t.G->Restore(s), GpWrongState);
  // Shows that both were restored: the old clip would hide this square, and the old transform
  // would move it to x 10..15.
  t.G->FillRectangle(red, 0, 30, 5, 5);
  EXPECT_EQ(t.Pixel(2, 32), 0xFFFF0000u);
  // Regions: a point is inside only when every part holds it.
  GpPath circle;
  circle.AddEllipse(0, 0, 20, 20);
  GpRegion r(circle);
  r.Intersect(GpRectF{0, 0, 10, 20});
  EXPECT_TRUE(r.IsVisible(5, 10));
  EXPECT_FALSE(r.IsVisible(15, 10));
  // (1, 1) lies in the rectangle but about 12.7 from the circle's centre, beyond its radius of 10.
  EXPECT_FALSE(r.IsVisible(1, 1));
}

TEST(GdiplusPen, DashStylesCapsAndTheCustomStyle) {
  const struct {
    GpDashStyle Style;
    std::vector<double> Dashes;
  } cases[] = {{DashStyleSolid, {}}, {DashStyleDash, {3, 1}}, {DashStyleDot, {1, 1}},
               {DashStyleDashDot, {3, 1, 1, 1}}, {DashStyleDashDotDot, {3, 1, 1, 1, 1, 1}}};
  for (const auto& c : cases) {
    GpPen p(0xFF000000, 2);
    p.SetDashStyle(c.Style);
    TRasterStroke s;
    ASSERT_TRUE(p.Stroke(s));
    // The pen is 2 wide, yet the lengths stay 3 and 1: Stroke gives them unscaled by the width.
    EXPECT_EQ(s.Dashes, c.Dashes) << int(c.Style);
  }
  GpPen p(0xFF000000, 2);
  p.SetLineCap(LineCapSquareAnchor, LineCapRound, DashCapFlat);
  TRasterStroke s;
  ASSERT_TRUE(p.Stroke(s));
  EXPECT_EQ(s.StartCap, rcFlat);
  EXPECT_EQ(s.EndCap, rcRound);
  p.SetDashStyle(DashStyleCustom);
  // No dash pattern was set, so the custom style has nothing to draw with and Stroke returns
  // false.
  EXPECT_FALSE(p.Stroke(s));
  GpPen nan(0xFF000000, NAN);
  EXPECT_FALSE(nan.Stroke(s));
  // Inset: a 4-pixel rectangle outline stays inside its box.
  TGpTarget t;
  GpPen inset(0xFF0000FF, 4);
  inset.SetAlignment(PenAlignmentInset);
  // Inset puts the left edge on columns 10..13. Centred on x = 10 it would cover 8..11, turning
  // pixel 9 blue and leaving 13 white.
  t.G->DrawRectangle(inset, 10, 10, 20, 20);
  EXPECT_EQ(t.Pixel(9, 20), 0xFFFFFFFFu);
  EXPECT_EQ(t.Pixel(10, 20), 0xFF0000FFu);
  EXPECT_EQ(t.Pixel(13, 20), 0xFF0000FFu);
  EXPECT_EQ(t.Pixel(14, 20), 0xFFFFFFFFu);
}

TEST(GdiplusBrush, GradientsPaintTheirEndsAndCentres) {
  TGpTarget t;
  // 0 degrees: from the left side to the right side.
  GpLinearGradientBrush lin({0, 0, 40, 10}, 0xFFFF0000, 0xFF0000FF, 0, false);
  t.G->FillRectangle(lin, 0, 0, 40, 10);
  EXPECT_GT(t.Pixel(0, 5) & 0xFF0000, 0xE00000u);
  EXPECT_GT(t.Pixel(39, 5) & 0xFF, 0xE0u);
  const Cardinal stops[] = {0xFF00FF00, 0xFF00FF00};
  const Single pos[] = {0, 1};
  ASSERT_EQ(lin.SetInterpolationColors(stops, pos, 2), GpOk);
  // The refused call must leave the earlier stops in place: the fill after it still comes out
  // green.
  EXPECT_EQ(lin.SetInterpolationColors(stops, pos, 1), GpInvalidParameter);
  t.G->FillRectangle(lin, 0, 0, 40, 10);
  EXPECT_EQ(t.Pixel(20, 5), 0xFF00FF00u);
  // Over an ellipse: the first stop at the centre, the last at the outline.
  GpPath e;
  e.AddEllipse(0, 10, 30, 30);
  GpPathGradientBrush radial(e);
  ASSERT_EQ(radial.Status(), GpOk);
  const Cardinal rc[] = {0xFFFFFFFF, 0xFF000000};
  radial.SetInterpolationColors(rc, pos, 2);
  t.G->FillPath(radial, e);
  EXPECT_GT(t.Pixel(15, 25) & 0xFF, 0xF0u);
  // About 13.5 of the 15 pixels from centre to outline, so roughly a tenth of the white is left,
  // near 25 of 255.
  EXPECT_LT(t.Pixel(15, 11) & 0xFF, 0x30u);
  GpPath empty;
  EXPECT_EQ(GpPathGradientBrush(empty).Status(), GpInvalidParameter);
}

TEST(GdiplusImage, DecodesStepsFramesAndAppliesColourMatrices) {
  const TBytes png = FileBytes("ga8.png");
  auto img = GpImage::FromBytes(png.data(), png.size());
  ASSERT_EQ(img->Status(), GpOk);
  EXPECT_GT(img->Width(), 0);
  std::vector<Cardinal> d;
  EXPECT_EQ(img->GetFrameDelays(d), GpPropertyNotFound);
  const Byte junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto bad = GpImage::FromBytes(junk, sizeof junk);
  // Undecodable bytes still give an object, not null; the failure shows in its status and its zero
  // width.
  EXPECT_EQ(bad->Status(), GpUnknownImageFormat);
  EXPECT_EQ(bad->Width(), 0);
  const TBytes gif = FileBytes("anim_timing.gif");
  auto anim = GpImage::FromBytes(gif.data(), gif.size());
  ASSERT_EQ(anim->FrameCount(), 3);
  ASSERT_EQ(anim->GetFrameDelays(d), GpOk);
  EXPECT_EQ(d, (std::vector<Cardinal>{10, 20, 5}));
  EXPECT_EQ(anim->SelectActiveFrame(2), GpOk);
  EXPECT_EQ(anim->SelectActiveFrame(3), GpInvalidParameter);
  // Frames count from 0, so 3 is out of range, and the failed call keeps frame 2 active.
  EXPECT_EQ(anim->ActiveFrame(), 2);
  // A memory bitmap of 24-bit rows is opaque; the matrix halves its alpha.
  const Byte rows[8] = {10, 20, 30, 40, 50, 60, 0, 0};
  // Two pixels take 6 bytes and the stride is 8, so the last two bytes of the row are padding.
  auto mem = GpImage::FromMemory(2, 1, 8, PixelFormat24bppRGB, rows);
  ASSERT_EQ(mem->Status(), GpOk);
  EXPECT_EQ(mem->Surface()->Pixel(1, 0), 0xFF3C3228u);  // blue 40, green 50, red 60
  GpImageAttributes a;
  GpColorMatrix m{};
  // Steps of 6 walk the diagonal of the 5 x 5 matrix (0, 6, 12, 18, 24), giving the identity.
  // Entry 18 scales alpha: 255 x 0.5 = 127.5, rounded to 128.
  for (int i = 0; i < 5; ++i) m[size_t(i * 6)] = 1;
  m[18] = 0.5f;
  a.SetColorMatrix(m);
  EXPECT_EQ(a.Apply(mem->Surface())->Pixel(0, 0) >> 24, 128u);
  // A stride of 3 cannot hold the 6 bytes that two pixels need.
  EXPECT_EQ(GpImage::FromMemory(2, 1, 3, PixelFormat24bppRGB, rows)->Status(), GpInvalidParameter);
}

TEST(GdiplusText, FamiliesFontsAndMeasuredRanges) {
  EXPECT_EQ(GpFontFamily(u"No Such Family 123").Status(), GpFontFamilyNotFound);
  EXPECT_EQ(GpFontFamily(u"   ").Status(), GpFontFamilyNotFound);
  GpFontFamily dv(u"DejaVu Sans");
  ASSERT_EQ(dv.Status(), GpOk);
  EXPECT_EQ(dv.EmHeight(0), 2048);
  EXPECT_EQ(GpFont(dv, NAN, 0).Status(), GpInvalidParameter);
  GpFont f(dv, 16, 0);
  ASSERT_EQ(f.Status(), GpOk);
  EXPECT_NEAR(f.Height(), 16.0 * dv.LineSpacing(0) / 2048, 1e-3);
  GpFontFamily serif(u"Liberation Serif");
  EXPECT_GT(serif.LineSpacing(0), serif.CellAscent(0) + serif.CellDescent(0));
  TGpTarget t;
  GpStringFormat sf;
  sf.Flags |= StringFormatFlagsMeasureTrailingSpaces;
  const String s = u"ab c ";
  // Each pair is a start and a length: the whole string, "ab", and an empty range at 2. The
  // regions come back in this order.
  sf.Ranges = {{0, 5}, {0, 2}, {2, 0}};
  std::vector<GpRegion> r;
  ASSERT_EQ(t.G->MeasureCharacterRanges(s.data(), 5, f, {0, 0, 1000, 100}, sf, r), GpOk);
  ASSERT_EQ(r.size(), 3u);
  const Single whole = r[0].GetBounds().Width, ab = r[1].GetBounds().Width;
  EXPECT_GT(whole, ab);
  EXPECT_EQ(r[2].GetBounds().Width, 0);
  sf.Ranges = {{3, 5}};
  // Start 3 with length 5 would end at 8, past the 5 characters.
  EXPECT_EQ(t.G->MeasureCharacterRanges(s.data(), 5, f, {0, 0, 1000, 100}, sf, r), GpInvalidParameter);
  // Private collections: the added font's family only.
  GpFontCollection c;
  EXPECT_EQ(c.AddFontFile(u"/nonexistent.ttf"), GpFileNotFound);
  EXPECT_EQ(c.AddMemoryFont(nullptr, 0), GpInvalidParameter);
  const Byte hostile[] = {0, 1, 0, 0, 0, 9, 0, 0};
  // GpOk does not mean that a font was found: these bytes are accepted but add no family.
  EXPECT_EQ(c.AddMemoryFont(hostile, sizeof hostile), GpOk);
  EXPECT_TRUE(c.Families().empty());
  // The same name was found without a collection above; given one, the lookup does not fall back
  // to the installed fonts.
  EXPECT_EQ(GpFontFamily(u"DejaVu Sans", &c).Status(), GpFontFamilyNotFound);
}
