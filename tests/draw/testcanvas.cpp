/*
 * Turns the canvas operations into real drawing on an in-memory Cairo surface and records the
 * drawing calls, so tests can check pixels as well as calls. Drawing and clipping install the
 * combined matrix on the raster context first; paths are then replayed record by record into a
 * raster path. FSaved ties the context's saved states to SaveState and RestoreState, and
 * BeginScene unwinds those left over. Images are drawn from a surface decoded when they were
 * loaded, while text goes straight to Cairo. The free functions at the end answer font queries
 * without a canvas.
 */
#include "testcanvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>

#include "gdi/fontinfo.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS_WITH(TTestCanvas, TTestCanvasMeta)
VM_IMPLEMENT_CLASS(TTestImage)
VM_IMPLEMENT_CLASS(TTestFont)

namespace {
// Cairo and fontconfig keep caches for the life of the process; freeing them at
// the end keeps the leak checker of the sanitizer builds quiet.
class TFontCachesRelease : public ::testing::Environment {
 public:
  // googletest runs this after the last test has finished, so no test can fill the caches again
  // afterwards.
  void TearDown() override { ReleaseRasterCaches(); }
};
// Registration happens during static initialisation, before the tests run, and googletest owns the
// object from then on, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const FontCachesRelease =
    ::testing::AddGlobalTestEnvironment(new TFontCachesRelease);
}  // namespace

namespace {

// %g keeps six significant digits and drops trailing zeros: 10.0 is logged as 10 and 1234567 as
// 1.23457e+06. Expected log lines have to use that form.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string Hex(Cardinal v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

// Rejects NaN and infinities, and also magnitudes of 1e7 or more, so callers drop such coordinates
// before they reach the raster code.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e7; }

}  // namespace

// The surface and FLoaded are reset after the base call, so a failed decode cannot leave the
// picture of an earlier load behind. Only a PNG that decodes completely sets them again; other
// formats keep just their stream.
void TTestImage::LoadFromBytes(const TBytes& Bytes, bool AFlag) {
  THtImage::LoadFromBytes(Bytes, AFlag);
  FStream = std::make_unique<TBytesStream>(Bytes);
  FSurface = nullptr;
  FLoaded = false;
  if (ImageFormat != ifPNG) return;
  struct Src {
    const TBytes* B;
    size_t At;
  } src{&Bytes, 0};
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(
      [](void* c, unsigned char* d, unsigned int n) {
        // Cairo needs exactly n bytes per call, so a request past the end is an error, not a short
        // read. Truncated data therefore ends in a failed surface status below.
        auto* s = static_cast<Src*>(c);
        if (s->At + n > s->B->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(d, s->B->data() + s->At, n);
        s->At += n;
        return CAIRO_STATUS_SUCCESS;
      },
      &src);
  // Cairo reports failure through the status of a surface object, not through a null pointer, and
  // that object still has to be destroyed.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return;
  }
  Width = cairo_image_surface_get_width(png);
  Height = cairo_image_surface_get_height(png);
  FSurface = TRasterSurface::Wrap(png);
  FLoaded = true;
}

TTestFont::TTestFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  // Cairo measures fonts only through a context, so a 1x1 scratch surface supplies one; nothing is
  // drawn on it.
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surf);
  cairo_select_font_face(cr, ToUTF8(RealName).c_str(), CAIRO_FONT_SLANT_NORMAL,
                         AStyle.Contains(hfsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // A height that is NaN, infinite, zero, negative or at least 10000 is measured at size 1, which
  // keeps the Cairo context out of an error state.
  cairo_set_font_size(cr, std::isfinite(AHeight) && AHeight > 0 && AHeight < 1e4 ? AHeight : 1);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  Ascent = Single(fe.ascent);
  Descent = Single(fe.descent);
  LineHeight = Single(fe.height);
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
}

// The context is built on the surface's raw pointer, so FSurface must stay declared before
// FContext: it is then created first and destroyed last.
TTestCanvas::TTestCanvas(Integer AWidth, Integer AHeight)
    : FSurface(TRasterSurface::CreateImage(AWidth, AHeight)), FContext(std::make_unique<TRasterContext>(FSurface.get())) {
  ClearSurface();
}

TTestCanvas::~TTestCanvas() = default;

void TTestCanvas::ClearSurface() { FContext->Clear({1, 1, 1, 1}); }

Cardinal TTestCanvas::Pixel(Integer X, Integer Y) const { return FSurface->Pixel(X, Y); }

void TTestCanvas::SaveState() {
  THtCanvas::SaveState();
  FContext->Save();
  ++FSaved;
}

// A restore without a matching SaveState still reaches the base class but leaves the raster
// context alone, so its state stack is never popped too far.
void TTestCanvas::RestoreState() {
  THtCanvas::RestoreState();
  if (FSaved == 0) return;
  FContext->Restore();
  --FSaved;
}

// States left open by an earlier scene are popped here, so clips made inside them do not carry
// over.
void TTestCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  for (; FSaved > 0; --FSaved) FContext->Restore();
}

// A rectangle with an unusable edge leaves the clip as it was. The matrix is set first because the
// rectangle is in the canvas's current coordinates.
void TTestCanvas::IntersectClip(const TRectF& R) {
  if (!Finite(R.Left) || !Finite(R.Top) || !Finite(R.Right) || !Finite(R.Bottom)) return;
  SetMatrix();
  FContext->ClipRect(TRasterRect{R.Left, R.Top, R.Right, R.Bottom});
}

void TTestCanvas::IntersectClip(THtPath* ClipPath) {
  if (!ClipPath) return;
  SetMatrix();
  TRasterPath p;
  ReplayPath(ClipPath, p);
  FContext->ClipPath(p, ClipPath->FillModeWinding() ? rfWinding : rfEvenOdd);
}

// Works on a copy of RootMatrix, and is called before each operation because FCurrentMatrix may
// have changed since the last one. The inverse serves only as a test: a scale of 0 in X, for
// instance, has none.
void TTestCanvas::SetMatrix() const {
  THtMatrixData m = RootMatrix;
  m.Multiply(FCurrentMatrix);
  const TRasterMatrix rm{m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
  TRasterMatrix inv;
  // A singular or broken matrix draws as the identity.
  FContext->SetMatrix(rm.Invert(inv) ? rm : TRasterMatrix{});
}

// A path that is not a THtCustomPath adds nothing to Out. A record with one unusable point is
// skipped whole, and the records after it are still replayed.
void TTestCanvas::ReplayPath(THtPath* Path, TRasterPath& Out) {
  auto* cp = dynamic_cast<THtCustomPath*>(Path);
  if (!cp) return;
  for (const THtPathRec& r : cp->Recs) {
    const auto& p = r.Points;
    bool ok = true;
    for (const TPointF& q : p) ok = ok && Finite(q.X) && Finite(q.Y);
    if (!ok) continue;
    switch (r.Kind) {
      case prMoveTo:
        Out.MoveTo(p[0].X, p[0].Y);
        break;
      case prLineTo:
        Out.LineTo(p[0].X, p[0].Y);
        break;
      case prCurveTo:
        // The first point is joined by a line, then each three points make one curve. Seven points
        // give two curves; with six, the incomplete last group is dropped.
        Out.LineTo(p[0].X, p[0].Y);
        for (size_t i = 1; i + 2 < p.size(); i += 3)
          Out.CurveTo(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
        break;
      case prQCurveto: {
        if (!Out.HasCurrentPoint()) break;
        const TRasterPoint c = Out.CurrentPoint();
        // Raises the quadratic curve to a cubic by moving two thirds of the way from each end to
        // the control point. From 0,0 with control 30,0 to 30,30, the cubic controls are 20,0 and
        // 30,10.
        Out.CurveTo(c.X + 2.0 / 3 * (p[0].X - c.X), c.Y + 2.0 / 3 * (p[0].Y - c.Y),
                    p[1].X + 2.0 / 3 * (p[0].X - p[1].X), p[1].Y + 2.0 / 3 * (p[0].Y - p[1].Y), p[1].X, p[1].Y);
        break;
      }
      case prArc:
      case prEllipse: {
        // The first point is the box's corner and the second its size: 10,20 with 100,40 gives
        // radii 50 and 20 around the centre 60,40. For an arc the third point holds start angle
        // and sweep in degrees.
        const double rx = p[1].X / 2, ry = p[1].Y / 2, cx = p[0].X + rx, cy = p[0].Y + ry;
        if (!(rx > 0) || !(ry > 0)) break;
        double a0 = 0, sweep = 360;
        if (r.Kind == prArc) a0 = p[2].X, sweep = p[2].Y;
        const double t0 = THtPath::XCircle(Single(a0 * M_PI / 180), Single(rx), Single(ry));
        double t1;
        // A sweep of 360 degrees or more is cut to exactly one turn, keeping its direction.
        if (std::fabs(sweep) >= 360) {
          t1 = t0 + (sweep > 0 ? 2 * M_PI : -2 * M_PI);
        } else {
          // The converted end angle may land on the wrong side of the start, so whole turns are
          // added or taken off until it follows the sweep. With t0 at 6.1 and t1 at 0.17, a
          // positive sweep ends at about 6.45.
          t1 = THtPath::XCircle(Single((a0 + sweep) * M_PI / 180), Single(rx), Single(ry));
          if (sweep > 0)
            while (t1 < t0) t1 += 2 * M_PI;
          else
            while (t1 > t0) t1 -= 2 * M_PI;
        }
        // An ellipse is a closed figure of its own, whereas an arc continues the current figure.
        if (r.Kind == prEllipse) Out.NewFigure();
        Out.Arc(cx, cy, rx, ry, t0, t1 - t0);
        if (r.Kind == prEllipse) Out.Close();
        break;
      }
      case prStartFigure:
        Out.NewFigure();
        break;
      case prCloseFigure:
        Out.Close();
        break;
    }
  }
}

// The log line and the path copy are made before the checks, so a call that draws nothing is
// recorded too. Gradient colours show up in the log only; the stroke uses the pen's plain colour.
void TTestCanvas::DrawPath(THtPen* Pen, THtPath* Path) {
  std::string what = "DrawPath" + (Pen ? " " + Hex(Pen->Color()) + " w" + Num(Pen->Width()) : std::string());
  if (Pen && Pen->Brush())
    for (Cardinal c : Pen->Brush()->GradientColors) what += " " + Hex(c);
  Log.push_back(what);
  // A clone keeps the recorded path independent of what the caller does to its own path later.
  if (Path) Paths.emplace_back(Path->Clone());
  if (!Pen || !Path || Pen->Style() == hpsClear) return;
  SetMatrix();
  TRasterPath p;
  ReplayPath(Path, p);
  TRasterStroke s;
  s.Width = Finite(Pen->Width()) ? Pen->Width() : 1;
  s.Join = Pen->LineJoin() == ljRound ? rjRound : Pen->LineJoin() == ljBevel ? rjBevel : rjMiter;
  s.StartCap = s.EndCap = Pen->LineCap() == lcRound ? rcRound : Pen->LineCap() == lcSquare ? rcSquare : rcFlat;
  FContext->Stroke(p, s, TRasterPaint::Solid(TRasterColor::FromARGB(Pen->Color())));
}

void TTestCanvas::FillPath(THtBrush* Brush, THtPath* Path) {
  std::string what = "FillPath";
  if (Brush) {
    what += " " + Hex(Brush->Color());
    for (Cardinal c : Brush->GradientColors) what += " " + Hex(c);
  }
  Log.push_back(what);
  if (Path) Paths.emplace_back(Path->Clone());
  if (!Brush || !Path) return;
  SetMatrix();
  TRasterPath p;
  ReplayPath(Path, p);
  TRasterPaint paint = TRasterPaint::Solid(TRasterColor::FromARGB(Brush->Color()));
  if (Brush->Kind == hbGradient && !Brush->GradientColors.empty()) {
    // Angle 0 points up, 90 right.
    const TRectF& g = Brush->GradientRect;
    const double a = Brush->Angle * M_PI / 180, cx = (g.Left + g.Right) / 2.0, cy = (g.Top + g.Bottom) / 2.0;
    // Half the box's extent along the gradient direction, so the end colours fall on its edges or
    // corners. A 100 by 50 box gives 50 at angle 90 and 25 at angle 0.
    const double half = (std::fabs(std::sin(a)) * (g.Right - g.Left) + std::fabs(std::cos(a)) * (g.Bottom - g.Top)) / 2;
    paint.Kind = rpLinear;
    paint.Start = {cx - std::sin(a) * half, cy + std::cos(a) * half};
    paint.End = {cx + std::sin(a) * half, cy - std::cos(a) * half};
    // Colours and positions are taken in pairs; the surplus of the longer list is ignored.
    for (size_t i = 0; i < Brush->GradientColors.size() && i < Brush->GradientPositions.size(); ++i)
      paint.Stops.push_back({Brush->GradientPositions[i], TRasterColor::FromARGB(Brush->GradientColors[i])});
  }
  FContext->Fill(p, Path->FillModeWinding() ? rfWinding : rfEvenOdd, paint);
}

// The log holds the whole string, while only the part chosen by AFirstChar and ALength is drawn.
void TTestCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             Integer AFirstChar, Integer ALength) {
  Log.push_back("DrawString " + ToUTF8(s) + " " + Num(R.Left) + "," + Num(R.Top) + " " + Hex(TextStyle.Color));
  if (!Font) return;
  const String part = Copy(s, AFirstChar, ALength);
  // Text has no place in the raster core yet: it is drawn on the context's Cairo directly.
  SetMatrix();
  cairo_t* FCr = static_cast<cairo_t*>(FContext->Cairo());
  const TRasterMatrix dm = FContext->DeviceMatrix();
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, dm.m11, dm.m12, dm.m21, dm.m22, dm.dx, dm.dy);
  cairo_set_matrix(FCr, &cm);
  cairo_select_font_face(FCr, ToUTF8(Font->RealName).c_str(), CAIRO_FONT_SLANT_NORMAL,
                         Font->Style().Contains(hfsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(FCr, Font->Height());
  cairo_font_extents_t fe;
  cairo_font_extents(FCr, &fe);
  const TRasterColor c = TRasterColor::FromARGB(TextStyle.Color);
  cairo_set_source_rgba(FCr, c.R, c.G, c.B, c.A);
  // Cairo places text by its baseline, so the ascent is added to the top: top 10 and ascent 12 put
  // the baseline at 22. Cairo's own ascent stands in when the font has none.
  cairo_move_to(FCr, R.Left, R.Top + (Font->Ascent > 0 ? Font->Ascent : fe.ascent));
  cairo_show_text(FCr, ToUTF8(part).c_str());
  cairo_identity_matrix(FCr);
}

// The call is recorded before the image is looked at. An image without a decoded surface is left
// to the base class.
void TTestCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  Images.push_back(R);
  Log.push_back("DrawImage " + Num(R.Left) + "," + Num(R.Top) + "," + Num(R.Right) + "," + Num(R.Bottom));
  auto* ti = dynamic_cast<TTestImage*>(Image);
  if (!ti || !ti->Surface()) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  SetMatrix();
  FContext->DrawSurface(ti->Surface(), TRasterRect{0, 0, double(ti->Width), double(ti->Height)},
                        TRasterRect{R.Left, R.Top, R.Right, R.Bottom}, std::isfinite(Opacity) ? Opacity : 1, true);
}

void TTestCanvas::ListFamilies(std::vector<String>& Families) {
  for (const TInstalledFamily& f : InstalledFontFamilies()) Families.push_back(f.Name);
}

// One list serves all callers for the life of the process, so nobody may delete it.
THtStringList* TestCanvasAllFonts() {
  static THtStringList all;
  return &all;
}

void TestCanvasGetFonts(TStrings* List) {
  std::vector<String> fams;
  TTestCanvas::ListFamilies(fams);
  for (const String& f : fams) List->Add(f);
}

// Returns the advance, not the inked width, so trailing spaces count. A null font measures 0.
Single TestCanvasMeasureString(const String& s, THtFont* Font, Integer AFirstChar, Integer ALength) {
  if (!Font) return 0;
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surf);
  cairo_select_font_face(cr, ToUTF8(Font->RealName).c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, Font->Height());
  cairo_text_extents_t te;
  cairo_text_extents(cr, ToUTF8(Copy(s, AFirstChar, ALength)).c_str(), &te);
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
  return Single(te.x_advance);
}
