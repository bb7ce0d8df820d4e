#include "testcanvas.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>

#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS_WITH(TTestCanvas, TTestCanvasMeta)

namespace {
// Cairo and fontconfig keep caches for the life of the process; freeing them at
// the end keeps the leak checker of the sanitizer builds quiet.
class TFontCachesRelease : public ::testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};
[[maybe_unused]] ::testing::Environment* const FontCachesRelease =
    ::testing::AddGlobalTestEnvironment(new TFontCachesRelease);
}  // namespace

namespace {

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

void SetColor(cairo_t* cr, Cardinal c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                        (c >> 24) / 255.0);
}

std::string Hex(Cardinal v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e7; }

}  // namespace

TTestCanvas::TTestCanvas(Integer AWidth, Integer AHeight) {
  FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
  FCr = cairo_create(FSurface);
  ClearSurface();
}

TTestCanvas::~TTestCanvas() {
  cairo_destroy(FCr);
  cairo_surface_destroy(FSurface);
}

void TTestCanvas::ClearSurface() {
  cairo_save(FCr);
  cairo_identity_matrix(FCr);
  cairo_set_source_rgb(FCr, 1, 1, 1);
  cairo_set_operator(FCr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(FCr);
  cairo_restore(FCr);
}

Cardinal TTestCanvas::Pixel(Integer X, Integer Y) const {
  cairo_surface_flush(FSurface);
  const unsigned char* d = cairo_image_surface_get_data(FSurface);
  const int stride = cairo_image_surface_get_stride(FSurface);
  Cardinal v;
  std::memcpy(&v, d + size_t(Y) * stride + size_t(X) * 4, 4);
  return v;
}

void TTestCanvas::SetMatrix() const {
  THtMatrixData m = RootMatrix;
  m.Multiply(FCurrentMatrix);
  cairo_matrix_t cm, inv;
  cairo_matrix_init(&cm, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  inv = cm;
  // A singular or broken matrix would put the context in an error state for good.
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_identity(&cm);
  cairo_set_matrix(FCr, &cm);
}

void TTestCanvas::ReplayPath(THtPath* Path) const {
  cairo_new_path(FCr);
  auto* cp = dynamic_cast<THtCustomPath*>(Path);
  if (!cp) return;
  for (const THtPathRec& r : cp->Recs) {
    const auto& p = r.Points;
    bool ok = true;
    for (const TPointF& q : p) ok = ok && Finite(q.X) && Finite(q.Y);
    if (!ok) continue;
    switch (r.Kind) {
      case prMoveTo:
        cairo_move_to(FCr, p[0].X, p[0].Y);
        break;
      case prLineTo:
        cairo_line_to(FCr, p[0].X, p[0].Y);
        break;
      case prCurveTo:
        if (cairo_has_current_point(FCr))
          cairo_line_to(FCr, p[0].X, p[0].Y);
        else
          cairo_move_to(FCr, p[0].X, p[0].Y);
        for (size_t i = 1; i + 2 < p.size(); i += 3)
          cairo_curve_to(FCr, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
        break;
      case prQCurveto: {
        double x0, y0;
        if (!cairo_has_current_point(FCr)) break;
        cairo_get_current_point(FCr, &x0, &y0);
        cairo_curve_to(FCr, x0 + 2.0 / 3 * (p[0].X - x0), y0 + 2.0 / 3 * (p[0].Y - y0),
                       p[1].X + 2.0 / 3 * (p[0].X - p[1].X), p[1].Y + 2.0 / 3 * (p[0].Y - p[1].Y), p[1].X, p[1].Y);
        break;
      }
      case prArc:
      case prEllipse: {
        const double rx = p[1].X / 2, ry = p[1].Y / 2, cx = p[0].X + rx, cy = p[0].Y + ry;
        if (!(rx > 0) || !(ry > 0)) break;
        double a0 = 0, sweep = 360;
        if (r.Kind == prArc) a0 = p[2].X, sweep = p[2].Y;
        const double t0 = THtPath::XCircle(Single(a0 * M_PI / 180), Single(rx), Single(ry));
        double t1;
        if (std::fabs(sweep) >= 360) {
          t1 = t0 + (sweep > 0 ? 2 * M_PI : -2 * M_PI);
        } else {
          t1 = THtPath::XCircle(Single((a0 + sweep) * M_PI / 180), Single(rx), Single(ry));
          if (sweep > 0)
            while (t1 < t0) t1 += 2 * M_PI;
          else
            while (t1 > t0) t1 -= 2 * M_PI;
        }
        if (r.Kind == prEllipse) cairo_new_sub_path(FCr);
        cairo_save(FCr);
        cairo_translate(FCr, cx, cy);
        cairo_scale(FCr, rx, ry);
        if (sweep >= 0)
          cairo_arc(FCr, 0, 0, 1, t0, t1);
        else
          cairo_arc_negative(FCr, 0, 0, 1, t0, t1);
        cairo_restore(FCr);
        if (r.Kind == prEllipse) cairo_close_path(FCr);
        break;
      }
      case prStartFigure:
        cairo_new_sub_path(FCr);
        break;
      case prCloseFigure:
        cairo_close_path(FCr);
        break;
    }
  }
}

void TTestCanvas::DrawPath(THtPen* Pen, THtPath* Path) {
  Log.push_back("DrawPath" + (Pen ? " " + Hex(Pen->Color()) + " w" + Num(Pen->Width()) : std::string()));
  if (Path) Paths.emplace_back(Path->Clone());
  if (!Pen || !Path || Pen->Style() == hpsClear) return;
  SetMatrix();
  ReplayPath(Path);
  SetColor(FCr, Pen->Color());
  cairo_set_line_width(FCr, Finite(Pen->Width()) ? Pen->Width() : 1);
  cairo_set_line_join(FCr, Pen->LineJoin() == ljRound   ? CAIRO_LINE_JOIN_ROUND
                           : Pen->LineJoin() == ljBevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(FCr, Pen->LineCap() == lcRound    ? CAIRO_LINE_CAP_ROUND
                          : Pen->LineCap() == lcSquare ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
  cairo_stroke(FCr);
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
  ReplayPath(Path);
  cairo_set_fill_rule(FCr, Path->FillModeWinding() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (Brush->Kind == hbGradient && !Brush->GradientColors.empty()) {
    // Angle 0 points up, 90 right.
    const TRectF& g = Brush->GradientRect;
    const double a = Brush->Angle * M_PI / 180, cx = (g.Left + g.Right) / 2.0, cy = (g.Top + g.Bottom) / 2.0;
    const double half = (std::fabs(std::sin(a)) * (g.Right - g.Left) + std::fabs(std::cos(a)) * (g.Bottom - g.Top)) / 2;
    cairo_pattern_t* pat = cairo_pattern_create_linear(cx - std::sin(a) * half, cy + std::cos(a) * half,
                                                       cx + std::sin(a) * half, cy - std::cos(a) * half);
    for (size_t i = 0; i < Brush->GradientColors.size() && i < Brush->GradientPositions.size(); ++i) {
      const Cardinal c = Brush->GradientColors[i];
      cairo_pattern_add_color_stop_rgba(pat, Brush->GradientPositions[i], ((c >> 16) & 255) / 255.0,
                                        ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, (c >> 24) / 255.0);
    }
    cairo_set_source(FCr, pat);
    cairo_pattern_destroy(pat);
  } else {
    SetColor(FCr, Brush->Color());
  }
  cairo_fill(FCr);
}

void TTestCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             Integer AFirstChar, Integer ALength) {
  Log.push_back("DrawString " + ToUTF8(s) + " " + Num(R.Left) + "," + Num(R.Top) + " " + Hex(TextStyle.Color));
  if (!Font) return;
  const String part = Copy(s, AFirstChar, ALength);
  SetMatrix();
  cairo_select_font_face(FCr, ToUTF8(Font->RealName).c_str(), CAIRO_FONT_SLANT_NORMAL,
                         Font->Style().Contains(hfsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(FCr, Font->Height());
  cairo_font_extents_t fe;
  cairo_font_extents(FCr, &fe);
  SetColor(FCr, TextStyle.Color);
  cairo_move_to(FCr, R.Left, R.Top + fe.ascent);
  cairo_show_text(FCr, ToUTF8(part).c_str());
}

void TTestCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  Images.push_back(R);
  Log.push_back("DrawImage " + Num(R.Left) + "," + Num(R.Top) + "," + Num(R.Right) + "," + Num(R.Bottom));
  THtCanvas::DrawImage(Image, R, Opacity);
}

void TTestCanvas::ListFamilies(std::vector<String>& Families) {
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  for (int i = 0; fs && i < fs->nfont; ++i) {
    FcChar8* fam = nullptr;
    // Every name a font gives, as fc-list lists them.
    for (int k = 0; FcPatternGetString(fs->fonts[i], FC_FAMILY, k, &fam) == FcResultMatch; ++k)
      Families.push_back(UTF8ToString(reinterpret_cast<const char*>(fam)));
  }
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
}

THtStringList* TTestCanvasMeta::AllFonts() const {
  static THtStringList all;
  return &all;
}

void TTestCanvasMeta::GetFonts(TStrings* List) const {
  std::vector<String> fams;
  TTestCanvas::ListFamilies(fams);
  for (const String& f : fams) List->Add(f);
}

Single TTestCanvasMeta::MeasureString(const String& s, THtFont* Font, const THtTextStyle&, Single, Integer AFirstChar,
                                      Integer ALength) const {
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
