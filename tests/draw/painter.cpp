/*
 * Draws pages of a font's glyphs on a canvas, with FreeType supplying each outline in font units.
 * PaintDocument opens the paging and calls PaintPage for each page; PaintPage brackets its own
 * scene, so it can also run alone. For each glyph, FreeType calls four callbacks that turn the
 * outline into a canvas path through one shared TOutlineSink. PaintPage reads the face without
 * testing it, so callers check Ok() first.
 */
#include "painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "rtl/sysutils.h"

namespace {

// Last holds the previous point because FreeType passes only control and end points, while the
// curve calls here also need the start. With Scale 0.04, X 8 and Y 46, font point (500, 100) lands
// at (28, 42).
struct TOutlineSink {
  THtPath* Path;
  double Scale, X, Y;  // font units to cell pixels, y up to y down
  FT_Vector Last{};
  TPointF P(const FT_Vector* v) const {
    return TPointF{Single(X + v->x * Scale), Single(Y - v->y * Scale)};
  }
};

int MoveTo(const FT_Vector* to, void* u) {
  auto* s = static_cast<TOutlineSink*>(u);
  // FreeType does not announce the end of a contour, so each new one closes the one before;
  // PaintPage closes the last.
  s->Path->CloseFigure();
  const TPointF p = s->P(to);
  s->Path->MoveTo(p.X, p.Y);
  s->Last = *to;
  return 0;
}
int LineTo(const FT_Vector* to, void* u) {
  auto* s = static_cast<TOutlineSink*>(u);
  const TPointF p = s->P(to);
  s->Path->LineTo(p.X, p.Y);
  s->Last = *to;
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* s = static_cast<TOutlineSink*>(u);
  // From the start point, as the font engine hands glyph outlines over.
  s->Path->AddQBeziers({s->P(&s->Last), s->P(c), s->P(to)});
  s->Last = *to;
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* s = static_cast<TOutlineSink*>(u);
  s->Path->AddBeziers({s->P(&s->Last), s->P(c1), s->P(c2), s->P(to)});
  s->Last = *to;
  return 0;
}

}  // namespace

TGlyphPainter::TGlyphPainter(const char* FontFile) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return;
  // Stored before the face is opened, so the destructor releases the library even when the font
  // fails to load.
  FLib = lib;
  FT_Face face;
  if (FT_New_Face(lib, FontFile, 0, &face)) return;
  FFace = face;
}

TGlyphPainter::~TGlyphPainter() {
  // The face goes first: FT_Done_FreeType also destroys the library's faces.
  if (FFace) FT_Done_Face(static_cast<FT_Face>(FFace));
  if (FLib) FT_Done_FreeType(static_cast<FT_Library>(FLib));
}

Integer TGlyphPainter::GlyphCount() const { return FFace ? Integer(static_cast<FT_Face>(FFace)->num_glyphs) : 0; }

void TGlyphPainter::PaintPage(THtCanvas* C, THtFontCollection* Fonts, THtImage* Picture, Integer Page) const {
  auto face = static_cast<FT_Face>(FFace);
  THtCanvasScene scene;
  scene.Init(nullptr, TRect{0, 0, 794, 1123});
  C->BeginScene(scene);
  C->FillRectangle(C->GetBrush(0xFFFFFFFF), 0, 0, 794, 1123);
  THtFont* label = Fonts->GetFont(u"DejaVu Sans", 8, {});
  THtFont* title = Fonts->GetFont(u"DejaVu Sans", 14, {hfsBold});
  THtTextStyle ts;
  ts.Color = 0xFF303030;
  const String head = u"Glyphs of DejaVu Sans, page " + IntToStr(Page + 1);
  C->DrawString(head, TRectF{20, 8, 600, 30}, title, ts, 1, Integer(head.size()));
  if (Picture) C->DrawImage(Picture, TRectF{730, 4, 778, 52}, 1);
  C->DrawLink(TRectF{20, 8, 400, 30}, u"#page" + IntToStr(Page + 1), false);
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  const double scale = 40.0 / face->units_per_EM;
  const Integer first = Page * kCols * kRows;
  for (Integer row = 0; row < kRows; ++row) {
    // Ends a partly filled last page; the inner loop does the same within a row.
    if (first + row * kCols >= face->num_glyphs) break;
    C->SaveState();
    C->TranslateTransform(4, Single(56 + row * kCellH));
    for (Integer col = 0; col < kCols; ++col) {
      const Integer g = first + row * kCols + col;
      if (g >= face->num_glyphs) break;
      const Single x = Single(col * kCellW);
      C->SaveState();
      C->IntersectClip(TRectF{x, 0, x + kCellW - 2, kCellH - 2});
      // The half-pixel offset puts the 1-pixel line on whole pixels: 0.5 to 53.5 covers 0 to 54,
      // just the clip's width.
      C->DrawRectangle(C->GetPen(0xFFB0B0C0, 1), x + 0.5f, 0.5f, kCellW - 3, kCellH - 3);
      // Unscaled loading needs no font size set. A glyph that fails or has no outline still gets
      // its frame and label.
      if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE) == 0 &&
          face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        std::unique_ptr<THtPath> path(C->CanvasClass()->PathClass()->Create(false));
        TOutlineSink sink{path.get(), scale, x + 8, 46};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
        path->CloseFigure();
        // Nonzero winding keeps overlapping contours filled, while holes that run the opposite way
        // stay open.
        path->SetFillModeWinding(true);
        C->FillPath(C->GetBrush(0xFF1A3A8A), path.get());
      }
      char name[64] = "";
      FT_Get_Glyph_Name(face, FT_UInt(g), name, sizeof name);
      const String n = UTF8ToString(name);
      C->DrawString(n, TRectF{x + 2, 52, x + kCellW - 2, 66}, label, ts, 1, Integer(n.size()));
      C->RestoreState();
    }
    C->RestoreState();
  }
  C->EndScene();
}

void TGlyphPainter::PaintDocument(THtCanvas* C, THtFontCollection* Fonts, THtImage* Picture, Integer Pages) const {
  C->BeginPaging(kPageWMM, kPageHMM, 96);
  for (Integer p = 0; p < Pages; ++p) {
    if (p) C->NewPage(coDefault);
    PaintPage(C, Fonts, Picture, p);
  }
  C->EndPaging();
}
