// What the default canvas's text parts share: the text factory it uses, the
// default typography, the installed-font collection, the typography of a font,
// the decoration stroke styles and the glyph-run renderer that adds letter
// spacing.
#pragma once

#include "d2d/dwrite.h"
#include "draw/font.h"
#include "draw/textruns.h"

class THtCanvasDX;

// The shared text factory (made with the device holder on first use).
IDWriteFactory* DWriteFactory();
// lnum 0, pnum 0, onum 0, tnum 0, kern 1, liga 1, clig 1, calt 1, ccmp 1.
IDWriteTypography* DefaultTypography();
void BuildDefaultTypography();
// The installed fonts, fetched once.
IDWriteFontCollection* SystemFontCollection();

// The font's own features (tag=value texts; "auto" and tags not four characters
// long are passed by, a value that is no number counts as 1), then the defaults
// it does not name; the shared default typography when it names none.
IPtr<IDWriteTypography> TypographyFor(THtFont* Font);
// Square dash caps, offset 0.5: dots for dotted, dashes for dashed, dash-dot-dot
// for wavy, solid otherwise.
IPtr<ID2D1StrokeStyle> DecorationStrokeStyle(TCSSTextDecorationStyle Style);

// Draws a text object's runs with every advance grown by the letter spacing and
// each run moved by its text position times the spacing; the drawing context is
// the canvas.
class TDXCustomTextRenderer : public IDWriteTextRenderer {
 public:
  HRESULT IsPixelSnappingDisabled(Pointer Context, BOOL* Disabled) override;
  HRESULT GetCurrentTransform(Pointer Context, D2D1_MATRIX_3X2_F* Transform) override;
  HRESULT GetPixelsPerDip(Pointer Context, FLOAT* PixelsPerDip) override;
  HRESULT DrawGlyphRun(Pointer Context, FLOAT BaselineOriginX, FLOAT BaselineOriginY, DWRITE_MEASURING_MODE Mode,
                       const DWRITE_GLYPH_RUN* GlyphRun, const DWRITE_GLYPH_RUN_DESCRIPTION* Description,
                       TInterfacedObject* Effect) override;
  // Decorations are the canvas's own.
  HRESULT DrawUnderline(Pointer, FLOAT, FLOAT, const DWRITE_UNDERLINE*, TInterfacedObject*) override { return S_OK; }
  HRESULT DrawStrikethrough(Pointer Context, FLOAT BaselineOriginX, FLOAT BaselineOriginY,
                            const DWRITE_STRIKETHROUGH* Strikethrough, TInterfacedObject* Effect) override;
  HRESULT DrawInlineObject(Pointer, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL, TInterfacedObject*) override {
    return S_OK;
  }

  const THtTextStyle* TextStyle = nullptr;
};

// The text parts' start-up (the default typography) and shut-down.
void InitializeTextDX();
void FinalizeTextDX();
