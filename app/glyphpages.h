// The HTML texts Glyphwick's panels show for a font: the glyph table, the glyph
// editor with its kerning box, the sample text and the glyph copied as SVG.
// Every builder accepts a font without tables (the empty font a failed open or a
// PDF file leaves) and then writes an empty page.
#pragma once

#include "rtl/types.h"

class TOTFFont;
class TOTFGlyph;

// Whether the font has glyph records to show, edit and save.
bool FontHasGlyphs(const TOTFFont* Font);
// The glyph record of an index, nil when there is none.
TOTFGlyph* FontGlyph(TOTFFont* Font, Integer Glyph);
// head's units per em, 1000 when the font has no head table.
Integer FontUnitsPerEm(const TOTFFont* Font);

// The glyph cell's width and its name band's text size, in pixels.
constexpr double GlyphCellWidth = 80;
constexpr double GlyphNameSize = 13;
// A glyph name as its cell shows it: a name wider than the cell is cut to end
// in an ellipsis inside it.
String FitGlyphName(const String& Name);
// One 80 x 80 cell per glyph: its name (as text: a post table may hold markup;
// cut to the cell), the character mapped to it when there is one, and the
// outline at 50 x 50.
String GlyphTableHTML(TOTFFont* Font);
// The same text written a run of cells at a time, so that a large table's start
// is there before its rest is made.
class TGlyphTableWriter {
 public:
  explicit TGlyphTableWriter(TOTFFont* Font);
  // The next run into Piece (replacing what it held); false when all are written.
  bool Next(String& Piece);
  // The whole text's expected length, from the runs written so far.
  size_t ExpectedSize() const;
  // How many runs the whole text has.
  size_t Runs() const;

 private:
  TOTFFont* FFont;
  Integer FCount = 0, FNext = 0;
  size_t FWritten = 0;
};
// The editable outline of a glyph (of its first component when it is composite:
// EditGlyph) with the metrics of Glyph, and the "Copy as SVG" button.
String GlyphEditorHTML(TOTFFont* Font, Integer Glyph, Integer EditGlyph);
// The glyph's kerning pairs, each shaped at 26 pixels; empty unless the font has
// a kern table and Glyph is above 0.
String KerningHTML(TOTFFont* Font, Integer Glyph);
// The text shaped at 40 pixels as one path.
String SampleTextHTML(TOTFFont* Font, const String& Text);
// The glyph's outline as the clipboard receives it.
String GlyphSVG(TOTFFont* Font, Integer Glyph);
// The glyph the editor changes for a selected glyph: its first component when it
// is composite, else itself.
Integer EditedGlyph(TOTFFont* Font, Integer Glyph);

// A point of the editor dropped after a drag of (DragX, DragY) document pixels
// over an svg of VXRatio pixels per font unit: moves the point by the distance in
// font units (x right, y up, each rounded half to even). False, changing nothing,
// when the ratio cannot scale (0, negative or not a number) or the glyph or
// point is not there.
bool MoveDraggedPoint(TOTFFont* Font, Integer Glyph, Integer Point, Single DragX, Single DragY, double VXRatio);
