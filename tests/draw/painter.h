// A painter of real pages for the canvas checks: every glyph of a font as a
// filled path in a grid, its name under it, a clip per cell, a transform per row,
// a PNG picture and a link per page, on A4 at 96 DPI.
#pragma once

#include <memory>

#include "draw/canvas.h"

class TGlyphPainter {
 public:
  // Cells of 56 x 70 pixels: 14 across, 15 down.
  static constexpr Integer kCols = 14, kRows = 15, kCellW = 56, kCellH = 70;
  static constexpr Single kPageWMM = 210, kPageHMM = 297;

  explicit TGlyphPainter(const char* FontFile);
  ~TGlyphPainter();
  bool Ok() const { return FFace != nullptr; }
  Integer GlyphCount() const;
  Integer PageCount() const { return (GlyphCount() + kCols * kRows - 1) / (kCols * kRows); }
  // Paints one page as one scene (BeginScene .. EndScene) with the fonts of
  // Fonts (made through the canvas class) and the image Picture.
  void PaintPage(THtCanvas* C, THtFontCollection* Fonts, THtImage* Picture, Integer Page) const;
  // Every page: BeginPaging, a scene per page, EndPaging.
  void PaintDocument(THtCanvas* C, THtFontCollection* Fonts, THtImage* Picture, Integer Pages) const;

 private:
  void* FLib = nullptr;
  void* FFace = nullptr;
};
