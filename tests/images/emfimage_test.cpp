/*
 * Feeds hand-built EMF, WMF and EMF+ records to the metafile-to-SVG conversion and checks the
 * text, pictures and errors that come back. Builder output goes through Svg, and Body or WmfBody
 * cut away the root element so that a case compares just what its records drew. Table-driven tests
 * either match the whole body, spaces included, or look for one part of it through ExpectInBodies.
 * Tests that depend on how bitmaps are encoded swap the image service registered in
 * THtDocumentConverter and put the former one back, because the registration is shared and would
 * change what other tests get.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "convert/officedocument.h"
#include "convert/rtf/rtfdocument.h"
#include "core/urlcoding.h"
#include "draw/docconverter.h"
#include "emfbuilder.h"
#include "images/emfimage.h"
#include "images/imageconverter.h"
#include "rtl/sysutils.h"

using namespace emftest;

namespace {

// An empty ATarget leaves the size to the metafile itself. The result is turned from UTF-16 into
// UTF-8, so expected texts with non-ASCII characters are written as UTF-8 bytes.
std::string Svg(const TBytes& AData, TRect ATarget = {}, const String& AStyle = u"", bool ATextOnly = false) {
  return StringToUTF8(THtEMFImage::EMFtoSVG(AData, ATarget, AStyle, ATextOnly));
}

// What the records drew: the document between the root's start tag and its end.
std::string Body(const TBytes& AData) {
  // The first closing bracket is taken as the end of the root's start tag, which holds as long as
  // no attribute of the root, such as the style passed in, contains that character.
  const std::string s = Svg(AData);
  const size_t open = s.find('>');
  const size_t close = s.rfind("</svg>");
  // Empty or broken output is returned behind a marker instead of being cut, so a failing
  // comparison shows what the conversion really gave.
  if (open == std::string::npos || close == std::string::npos) return "(no document) " + s;
  return s.substr(open + 1, close - open - 1);
}

// Stock objects have bit 31 set and the GDI stock index below it: 0x80000007 is index 7, the black
// pen. They can be selected without a create record. Int64 keeps the values positive, and L writes
// their low 32 bits.
constexpr Int64 kStockWhiteBrush = 0x80000000, kStockNullBrush = 0x80000005, kStockBlackPen = 0x80000007,
                kStockNullPen = 0x80000008;
// Ends in one space. Polygon-like shapes are written with a further space before their fill
// attribute and plain paths without one, which is why some expected texts below start with a blank
// after this prefix and others do not.
constexpr char kCrisp[] = "<path style=\"shape-rendering: crispEdges\" ";

// Records and a part of the body they must write.
struct BodyCase {
  const char* Name;
  // Adds the case's records to a builder that already holds the header; the end record follows
  // when Bytes is called.
  std::function<void(TEmfBuilder&)> Records;
  // Searched for anywhere in the body, so it should be specific enough not to match the output of
  // a set-up record.
  std::string Expected;
};

// The array is taken by reference so that its length is deduced. Each case runs on a builder of
// its own, hence no brush, pen or transform carries over from one case to the next.
template <size_t N>
void ExpectInBodies(const BodyCase (&ACases)[N]) {
  for (const BodyCase& c : ACases) {
    TEmfBuilder b;
    c.Records(b);
    const std::string body = Body(b.Bytes());
    // A non-fatal check: the remaining cases still run, and the name and the whole body are
    // printed for the one that failed.
    EXPECT_NE(body.find(c.Expected), std::string::npos) << c.Name << "\n" << body;
  }
}

// Creates a brush of style 0 (solid) and selects it at once, returning the builder for chaining.
// AColorRef has red in its low byte, so 0x0000FF is written as #ff0000 and 0xFF0000 as #0000ff.
// AHandle must lie within the handle count given to the builder, 8 by default.
TEmfBuilder& SolidBrush(TEmfBuilder& B, Int64 AHandle, Int64 AColorRef) {
  return B.Rec(EMR_CREATEBRUSHINDIRECT, L({AHandle, 0, AColorRef, 0})).Rec(EMR_SELECTOBJECT, L({AHandle}));
}

// Compares complete bodies, so doubled spaces and attribute order are part of what is fixed here.
// A change in the writer's spacing fails these cases even when the drawing is the same.
TEST(EMFtoSVG, RecordsWriteTheirExactText) {
  struct Case {
    const char* Name;
    TBytes Data;
    std::string Body;
  };
  // Even-odd is the fill rule when no record sets one. The closing edge from (10,10) back to (0,0)
  // is slanted, yet the polygon is still expected with crisp edges.
  const std::string redPolygon = std::string(kCrisp) +
                                 " fill=\"#ff0000\"  fill-rule=\"evenodd\"  stroke=\"none\"  d=\"M0 0L10 0L10 10z\"/>";
  TEmfBuilder poly;
  SolidBrush(poly, 1, 0x0000FF).Rec(EMR_POLYGON16, NoBounds() + L({3}) + S({0, 0, 10, 0, 10, 10}));
  // Selecting a pen ends the open path, which is written with the state in force before the
  // selection. That is why the expected stroke is none although the last record selects the black
  // pen.
  TEmfBuilder moveLine;
  moveLine.Rec(EMR_MOVETOEX, L({10, 10}))
      .Rec(EMR_LINETO, L({100, 10}))
      .Rec(EMR_LINETO, L({100, 100}))
      .Rec(EMR_SELECTOBJECT, L({kStockBlackPen}));
  // Extents 100 and 200 scale by 2 without any map mode record: the box (10,10)-(60,40) becomes x
  // 20, y 20, width 100, height 60. The corner sizes 20 and 10 are expected as they stand in the
  // record, not doubled.
  TEmfBuilder round;
  round.Rec(EMR_SETWINDOWEXTEX, L({100, 100}))
      .Rec(EMR_SETVIEWPORTEXTEX, L({200, 200}))
      .Rec(EMR_SELECTOBJECT, L({kStockBlackPen}))
      .Rec(EMR_SELECTOBJECT, L({kStockWhiteBrush}))
      .Rec(EMR_ROUNDRECT, L({10, 10, 60, 40, 20, 10}));
  // The width of 41 is odd on purpose: the centre is (10 + 51) / 2 = 30.50 and the radius 20.50,
  // so a writer that rounded to whole pixels would be caught.
  TEmfBuilder ellipse;
  ellipse.Rec(EMR_SELECTOBJECT, L({kStockBlackPen})).Rec(EMR_ELLIPSE, L({10, 20, 51, 40}));
  // The window origin is taken off before scaling: x is (600 - 100) * 500 / 1000 = 250, and y is
  // (300 - 100) * -500 / 1000 = -100. The negative viewport extent turns the y axis over.
  TEmfBuilder mapping;
  mapping.Rec(EMR_SETWINDOWORGEX, L({100, 100}))
      .Rec(EMR_SETWINDOWEXTEX, L({1000, 1000}))
      .Rec(EMR_SETVIEWPORTORGEX, L({0, 0}))
      .Rec(EMR_SETVIEWPORTEXTEX, L({500, -500}))
      .Rec(EMR_MOVETOEX, L({600, 300}));
  // Of the five points the first is the start and the next three make one curve. The fifth,
  // (99,99), cannot fill a group of three and must not appear.
  TEmfBuilder bezier;
  bezier.Rec(EMR_SELECTOBJECT, L({kStockBlackPen}))
      .Rec(EMR_POLYBEZIER, NoBounds() + L({5, 0, 0, 10, 0, 20, 10, 30, 30, 99, 99}));
  // Polyline-to records have no start point of their own: the two points are joined to the current
  // position (5,5), which the move record has to set first.
  TEmfBuilder lineTo;
  lineTo.Rec(EMR_MOVETOEX, L({5, 5})).Rec(EMR_POLYLINETO16, NoBounds() + L({2}) + S({5, 20, 30, 40}));
  // Inside the bracket the second polyline adds another move to the same path data instead of an
  // element of its own. Nothing is written until the stroke record, which then gives a single
  // path.
  TEmfBuilder bracket;
  bracket.Rec(EMR_SELECTOBJECT, L({kStockBlackPen}))
      .Rec(EMR_BEGINPATH)
      .Rec(EMR_POLYLINE, NoBounds() + L({2, 0, 0, 10, 0}))
      .Rec(EMR_POLYLINE, NoBounds() + L({2, 0, 5, 10, 5}))
      .Rec(EMR_ENDPATH)
      .Rec(EMR_STROKEPATH);
  // The payload is the polygon count 2, the total of 5 points, the counts 3 and 2, then the
  // points. Fill mode 2 is winding, hence nonzero. No end-path or fill record follows, so the text
  // can only come from the poly-polygon record itself.
  TEmfBuilder polyPoly;
  SolidBrush(polyPoly, 1, 0x00FF00)
      .Rec(EMR_SETPOLYFILLMODE, L({2}))
      .Rec(EMR_BEGINPATH)
      .Rec(EMR_POLYPOLYGON16, NoBounds() + L({2, 5, 3, 2}) + S({0, 0, 4, 0, 4, 4, 8, 8, 9, 8}));
  // Direction 2 is clockwise. From (20,10) at the right of the box round to (10,0) at its top is
  // 270 degrees, so the large-arc flag is 1. The apex (15,5) is the mean of those two points.
  TEmfBuilder pie;
  pie.Rec(EMR_SETARCDIRECTION, L({2})).Rec(EMR_PIE, L({0, 0, 20, 20, 20, 10, 10, 0}));
  // Start and end are the same point, which means a full turn. An SVG arc whose ends coincide
  // draws nothing, so two half arcs are expected. The viewport of -1 moves the centre to (10,-10)
  // and turns the default counter-clockwise direction into clockwise on the page.
  TEmfBuilder chord;
  chord.Rec(EMR_SETWINDOWEXTEX, L({1, 1}))
      .Rec(EMR_SETVIEWPORTEXTEX, L({1, -1}))
      .Rec(EMR_CHORD, L({0, 0, 20, 20, 20, 10, 20, 10}));
  // The point (1,1) shows the order of multiplication. Mode 2 applies the shift of 5 first: (1 +
  // 5) * 2 + 10 = 22 and 1 * 3 + 20 = 23. Mode 3 applies it last: 22 + 5 = 27. Mode 1 resets to
  // identity and ignores the matrix sent with it, here all zeros.
  TEmfBuilder world;
  world.Rec(EMR_SETWORLDTRANSFORM, F({2, 0, 0, 3, 10, 20}))
      .Rec(EMR_MODIFYWORLDTRANSFORM, F({1, 0, 0, 1, 5, 0}) + L({2}))
      .Rec(EMR_MOVETOEX, L({1, 1}))
      .Rec(EMR_MODIFYWORLDTRANSFORM, F({1, 0, 0, 1, 5, 0}) + L({3}))
      .Rec(EMR_MOVETOEX, L({1, 1}))
      .Rec(EMR_MODIFYWORLDTRANSFORM, F({0, 0, 0, 0, 0, 0}) + L({1}))
      .Rec(EMR_MOVETOEX, L({1, 1}));
  const Case cases[] = {
      {"polygon", poly.Bytes(), redPolygon},
      {"move, lines, select", moveLine.Bytes(),
       std::string(kCrisp) + "fill=\"none\"  stroke=\"none\"  d=\"M10 10L100 10L100 100\"/>"},
      {"round rectangle: corner as read", round.Bytes(),
       "<rect rx=\"20\" ry=\"10\"  x=\"20\" y=\"20\" width=\"100\" height=\"60\" stroke=\"#000000\" "
       "stroke-width=\"1\" fill=\"#ffffff\"/>"},
      {"ellipse", ellipse.Bytes(),
       "<ellipse cx=\"30.50\" cy=\"30.00\" rx=\"20.50\" ry=\"10.00\"  stroke=\"#000000\" stroke-width=\"1\" "
       "fill=\"none\"/>"},
      {"page mapping", mapping.Bytes(),
       std::string(kCrisp) + "fill=\"none\"  stroke=\"none\"  d=\"M250 -100\"/>"},
      {"Beziers from p1, a short group dropped", bezier.Bytes(),
       "<path fill=\"none\"  stroke=\"#000000\"  stroke-width=\"1\" d=\"M0 0C10 0 ,20 10 ,30 30 \"/>"},
      {"polyline continues the path", lineTo.Bytes(),
       "<path fill=\"none\"  stroke=\"none\"  d=\"M5 5L5 20L30 40\"/>"},
      {"path bracket holds both polylines", bracket.Bytes(),
       std::string(kCrisp) + "fill=\"none\"  stroke=\"#000000\"  stroke-width=\"1\" d=\"M0 0L10 0M0 5L10 5\"/>"},
      {"poly-polygon in a bracket writes at once", polyPoly.Bytes(),
       std::string(kCrisp) +
           " fill=\"#00ff00\"  fill-rule=\"nonzero\"  stroke=\"none\"  d=\"M0 0L4 0L4 4zM8 8L9 8z\"/>"},
      {"pie apex at the chord's middle", pie.Bytes(),
       std::string(kCrisp) + " fill=\"none\"  fill-rule=\"evenodd\"  stroke=\"none\"  d=\"M15 5L20 10A10 10 0 1 1 10 0 L15 5z\"/>"},
      {"closed chord under a flipped axis: a whole ellipse, clockwise on the page", chord.Bytes(),
       std::string(kCrisp) +
           " fill=\"none\"  fill-rule=\"evenodd\"  stroke=\"none\"  d=\"M20 -10A10 10 0 0 1 0 -10 A10 10 0 0 1 20 -10 z\"/>"},
      {"world transforms: set, left and right multiply, identity", world.Bytes(),
       std::string(kCrisp) + "fill=\"none\"  stroke=\"none\"  d=\"M22 23\"/>" + kCrisp +
           "fill=\"none\"  stroke=\"none\"  d=\"M27 23\"/>" + kCrisp + "fill=\"none\"  stroke=\"none\"  d=\"M1 1\"/>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.Data), c.Body) << c.Name;
}

// Compares the whole document, since these files draw nothing and the root element is what is
// tested.
TEST(EMFtoSVG, RootElementFollowsFrameTargetAndStyle) {
  // The box is in units of which AInch make an inch: 2880 / 1440 is 2 inches, or 192 pixels at 96
  // per inch, and 1440 / 1440 gives 96.
  const TBytes placeable = TWmfBuilder(true, {0, 0, 2880, 1440}, 1440).Bytes();
  // With 0 units per inch the division above has no meaning, so 1440 is assumed and the result
  // equals that of the placeable file before it.
  const TBytes noInch = TWmfBuilder(true, {0, 0, 2880, 1440}, 0).Bytes();
  const TBytes emf = TEmfBuilder({0, 0, 100, 50}).Bytes();
  const std::string root = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  struct Case {
    const char* Name;
    TBytes Data;
    TRect Target;
    String Style;
    std::string Svg;
  };
  // A target rectangle changes width and height but not the view box, so the drawing is scaled by
  // the viewer. A style that mentions a width drops both size attributes, while the style "a"
  // keeps them. EMF bounds count as pixels, and only when they are empty does the window extent
  // take their place.
  const Case cases[] = {
      {"placeable frame", placeable, {}, u"", root + " width=\"192\" height=\"96\" viewbox=\"0 0 192 96\" style=\"\"></svg>"},
      {"target size", placeable, {0, 0, 300, 150}, u"", root + " width=\"300\" height=\"150\" viewbox=\"0 0 192 96\" style=\"\"></svg>"},
      {"inch 0 read as twips", noInch, {}, u"", root + " width=\"192\" height=\"96\" viewbox=\"0 0 192 96\" style=\"\"></svg>"},
      {"style with a width", emf, {}, u"width:100%", root + " viewbox=\"0 0 100 50\" style=\"width:100%\"></svg>"},
      {"EMF bounds", emf, {}, u"a", root + " width=\"100\" height=\"50\" viewbox=\"0 0 100 50\" style=\"a\"></svg>"},
      {"window extent when no bounds", TEmfBuilder({0, 0, 0, 0}).Rec(EMR_SETWINDOWEXTEX, L({40, 30})).Bytes(), {}, u"",
       root + " width=\"40\" height=\"30\" viewbox=\"0 0 40 30\" style=\"\"></svg>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Svg(c.Data, c.Target, c.Style), c.Svg) << c.Name;
}

// Each case sets up pens, brushes or transforms and looks for the attribute that results. Only
// that part is matched, so the rest of the element may change without breaking the case.
TEST(EMFtoSVG, DrawingStateRules) {
  // Captured by reference in the cases, so it has to outlive the call that runs them at the end of
  // the test.
  const TBytes triangle = NoBounds() + L({3}) + S({0, 0, 10, 0, 0, 10});
  const BodyCase cases[] = {
      {"hatched brush, transparent background",
       [&](TEmfBuilder& b) {
         // Style 2 is a hatched brush. The lines are not drawn; the hatch colour is written at
         // half opacity instead, as the alpha 80 after ff0000.
         b.Rec(EMR_CREATEBRUSHINDIRECT, L({1, 2, 0x0000FF, 3})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_POLYGON16, triangle);
       },
       "fill=\"#ff000080\""},
      {"hatched brush, opaque white background",
       [&](TEmfBuilder& b) {
         // Background mode 2 is opaque, so hatch and background colour are mixed in equal parts:
         // red stays ff, and green and blue go half way from 00 to ff, which gives 80.
         b.Rec(EMR_SETBKMODE, L({2})).Rec(EMR_SETBKCOLOR, L({0xFFFFFF}));
         b.Rec(EMR_CREATEBRUSHINDIRECT, L({1, 2, 0x0000FF, 3})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_POLYGON16, triangle);
       },
       "fill=\"#ff8080\""},
      {"hatched null brush", [&](TEmfBuilder& b) {
         b.Rec(EMR_CREATEBRUSHINDIRECT, L({1, 2, 0, 3})).Rec(EMR_SELECTOBJECT, L({1})).Rec(EMR_POLYGON16, triangle);
       },
       "fill=\"#00000080\""},
      {"pen scaled by the transform when selected",
       [&](TEmfBuilder& b) {
         // The scale of 2 along x turns the width 2 into 4 at the moment the pen is selected. The
         // transform is set back to identity before drawing, to show that the width is not worked
         // out again then.
         b.Rec(EMR_SETWORLDTRANSFORM, F({2, 0, 0, 1, 0, 0}));
         b.Rec(EMR_CREATEPEN, L({1, 0, 2, 0, 0})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_SETWORLDTRANSFORM, F({1, 0, 0, 1, 0, 0}));
         b.Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 0, 5, 0}));
       },
       "stroke-width=\"4\""},
      {"geometric pen width in millimetre tenths",
       [&](TEmfBuilder& b) {
         // Map mode 2 counts in tenths of a millimetre: 100 units are 10 mm, which is 37.8 pixels
         // at 96 per inch. The bit 0x10000 marks the pen as geometric, so its width is in logical
         // units.
         b.Rec(EMR_SETMAPMODE, L({2}));
         b.Rec(EMR_EXTCREATEPEN, L({1, 0, 0, 0, 0, 0x10000, 100, 0, 0xFF0000, 0})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 0, 5, 0}));
       },
       "stroke=\"#0000ff\"  stroke-width=\"37.8\""},
      {"cosmetic solid pen is one pixel",
       [&](TEmfBuilder& b) {
         // Without the geometric bit the width field, here 7, is ignored.
         b.Rec(EMR_EXTCREATEPEN, L({1, 0, 0, 0, 0, 0, 7, 0, 0xFF, 0})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 0, 5, 0}));
       },
       "stroke=\"#ff0000\"  stroke-width=\"1\""},
      {"user-style pen: its lengths are the dashes",
       [&](TEmfBuilder& b) {
         // Style 0x10007 is a geometric pen with a user style. After the brush fields come the
         // number of lengths, 2, and the lengths 20 and 10, which go into the dash list in that
         // order.
         b.Rec(EMR_EXTCREATEPEN, L({1, 60, 0, 60, 0, 0x10007, 3, 0, 0xFF, 0, 2, 20, 10}));
         b.Rec(EMR_SELECTOBJECT, L({1})).Rec(EMR_POLYBEZIER16, NoBounds() + L({4}) + S({0, 0, 5, 9, 9, 0, 12, 6}));
       },
       "stroke=\"#ff0000\"  stroke-width=\"3\" stroke-dasharray=\"20,10\" d=\"M0 0C5 9 ,9 0 ,12 6 \""},
      {"user-style dashes scaled by the transform when selected, on shapes too",
       [&](TEmfBuilder& b) {
         // The lengths 4 and 3 are doubled with the transform, like the width. An ellipse is used
         // because shapes write their stroke attributes apart from paths.
         b.Rec(EMR_SETWORLDTRANSFORM, F({2, 0, 0, 2, 0, 0}));
         b.Rec(EMR_EXTCREATEPEN, L({1, 60, 0, 60, 0, 0x10007, 1, 0, 0xFF, 0, 2, 4, 3})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_ELLIPSE, L({0, 0, 10, 10}));
       },
       "stroke-dasharray=\"8,6\""},
      {"user-style count held to the record; lengths all 0 are a solid line",
       [&](TEmfBuilder& b) {
         // The count claims over four thousand million lengths while the record holds two, so only
         // 5 and 5 may be read.
         b.Rec(EMR_EXTCREATEPEN, L({1, 60, 0, 60, 0, 0x10007, 1, 0, 0xFF, 0, 0xFFFFFFFF, 5, 5}));
         // A dash list of zeros would be no pattern at all, so no dash attribute is expected. The
         // expected text runs across the end of the first path into the second to prove that it is
         // missing there.
         b.Rec(EMR_EXTCREATEPEN, L({2, 60, 0, 60, 0, 0x10007, 1, 0, 0xFF, 0, 2, 0, 0}));
         b.Rec(EMR_SELECTOBJECT, L({1})).Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 0, 5, 0}));
         b.Rec(EMR_SELECTOBJECT, L({2})).Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 9, 5, 9}));
       },
       "stroke-dasharray=\"5,5\" d=\"M0 0L5 0\"/><path style=\"shape-rendering: crispEdges\" fill=\"none\"  "
       "stroke=\"#ff0000\"  stroke-width=\"1\" d=\"M0 9L5 9\""},
      {"negative width is a null pen",
       [&](TEmfBuilder& b) {
         b.Rec(EMR_CREATEPEN, L({1, 0, -1, 0, 0xFF})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 0, 5, 0}));
       },
       "stroke=\"none\""},
      {"zero-width pen strokes 1",
       [&](TEmfBuilder& b) {
         // Both the scale along x and the width are 0, so scaling alone would leave a line of no
         // width. The stroke is held at 1 instead. Pen style 2, dotted, gives the dash list 1.
         b.Rec(EMR_SETWORLDTRANSFORM, F({0, 0, 0, 1, 0, 0}));
         b.Rec(EMR_CREATEPEN, L({2, 2, 0, 0, 0xFF})).Rec(EMR_SELECTOBJECT, L({2}));
         b.Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 0, 5, 0}));
       },
       "stroke=\"#ff0000\"  stroke-width=\"1\" stroke-dasharray=\"1\""},
      {"stock pen keeps the dashes",
       [&](TEmfBuilder& b) {
         // Pen style 3 brings the dash list 8,1,1,1. The stock pen selected after it replaces the
         // colour and the width, and the list stays as it was.
         b.Rec(EMR_CREATEPEN, L({1, 3, 1, 0, 0xFF})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_SELECTOBJECT, L({kStockBlackPen})).Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({0, 0, 5, 0}));
       },
       "stroke=\"#000000\"  stroke-width=\"1\" stroke-dasharray=\"8,1,1,1\""},
      {"one slanted segment drops crisp edges",
       [&](TEmfBuilder& b) { b.Rec(EMR_POLYLINE16, NoBounds() + L({3}) + S({0, 0, 5, 0, 9, 9})); },
       "<path fill=\"none\"  stroke=\"none\"  d=\"M0 0L5 0L9 9\"/>"},
      {"restore brings back the brush and transform",
       [&](TEmfBuilder& b) {
         // The state is saved after the brush is selected, so the saved copy holds the red brush
         // and the identity transform.
         SolidBrush(b, 1, 0x0000FF).Rec(EMR_SAVEDC);
         // Both changes must be undone by the restore: with the scale of 3 left on, the box would
         // start at 3, and with the null brush it would have no fill.
         b.Rec(EMR_SETWORLDTRANSFORM, F({3, 0, 0, 3, 0, 0})).Rec(EMR_SELECTOBJECT, L({kStockNullBrush}));
         // A restore of -1 goes back to the state saved last.
         b.Rec(EMR_RESTOREDC, L({-1})).Rec(EMR_RECTANGLE, L({1, 1, 5, 5}));
       },
       "<rect  x=\"1\" y=\"1\" width=\"4\" height=\"4\" stroke=\"#00000000\" stroke-width=\"0\" fill=\"#ff0000\"/>"},
      {"comment GDIC changes nothing",
       [&](TEmfBuilder& b) { b.Rec(EMR_COMMENT, L({8, 0x43494447, 0})).Rec(EMR_MOVETOEX, L({1, 2})); },
       "d=\"M1 2\""},
  };
  ExpectInBodies(cases);
}

// Looks at the converter object itself rather than at its text: the state left after a run, the
// colour mixing and the rounding of points.
TEST(EMFtoSVG, StateOperations) {
  // Text alignment 24 is baseline; its horizontal bits are 0, which means left.
  const TBytes bytes = TEmfBuilder().Rec(EMR_SETTEXTALIGN, L({24})).Bytes();
  THtEMFImage img(bytes.data(), bytes.size());
  // The state is filled while the records are played, so the conversion has to run before the
  // state is read.
  img.ConvertToSVG({}, u"");
  EXPECT_EQ(img.State().TextVAlign, etvBaseline);
  EXPECT_EQ(img.State().TextHAlign, ethLeft);
  // The mix keeps full alpha and red; green and blue are half of 255, that is 127.5, and are
  // expected as 0x80.
  EXPECT_EQ(THtEMFImage::BlendColors(0xFFFFFFFF, 0xFFFF0000, 0.5f), 0xFFFF8080u);
  // A window extent of 0 takes the page mapping out of the calculation, so the points below pass
  // through the world transform alone.
  img.State().WindowExt = {0, 0};
  img.State().WorldTransform.Init(0.5f, 0, 0, 0.5f, 0, 0);
  // Halves go to the even neighbour.
  EXPECT_EQ(img.TransformPoint(5, 3), (TPoint{2, 2}));
  // 3.5 goes to 4 and -2.5 to -2. Rounding halves away from zero would give -3 for the second.
  EXPECT_EQ(img.TransformPoint(7, -5), (TPoint{4, -2}));
}

// There are two kinds of failure: a header that does not fit the data gives an empty string, while
// a record too short to step over throws, because the loop could not move on from it.
TEST(EMFtoSVG, DamagedFilesGiveTheirErrors) {
  TBytes claimsMore = TEmfBuilder().Rec(EMR_MOVETOEX, L({1, 1})).Bytes();
  // The header now claims one byte more than there is.
  PutU32(claimsMore, EMR_HEADER_BYTES, Cardinal(claimsMore.size() + 1));
  EXPECT_EQ(Svg(claimsMore), "");

  // A record is at least 8 bytes long, its type and its size. The size 4 here is below that.
  const TBytes zeroRecord = TEmfBuilder().Bytes() + L({EMR_MOVETOEX, 4});
  TBytes fixedUp = zeroRecord;
  // Without this the header's byte count would end before the appended record and it would not be
  // reached.
  PutU32(fixedUp, EMR_HEADER_BYTES, Cardinal(fixedUp.size()));
  // The end record is no stop: the loop runs to the header's byte count.
  try {
    Svg(fixedUp);
    FAIL() << "no exception";
  } catch (const EHtOfficeException& e) {
    // The text is compared as well, because the EMF and EMF+ loops throw the same exception class
    // and differ only in the message.
    EXPECT_EQ(StringToUTF8(e.Message()), "Incorrect EMF: zero length record");
  }
  // WMF sizes count 16-bit words, and a record needs at least 3: two for the size and one for the
  // function. The second move record claims 2. No end record is written, so the loop is sure to
  // arrive at it.
  TBytes wmf = TWmfBuilder().Rec(0x0214, S({5, 5})).Bytes(false) + L({2}) + S({0x0214});
  // In a WMF without a placeable header the file size in words is at byte 6. It is set again to
  // take in the bytes appended after Bytes had filled it.
  PutU32(wmf, 6, Cardinal(wmf.size() / 2));
  EXPECT_THROW(Svg(wmf), EHtOfficeException);
  // META_EOF ends the records even when bytes follow.
  TBytes eof = TWmfBuilder().Bytes() + L({2}) + S({0x0214});
  // Counts the trailing record as part of the file, so that the end record, and not the file size,
  // is what stops the loop before it.
  PutU32(eof, 6, Cardinal(eof.size() / 2));
  EXPECT_NE(Svg(eof).find("</svg>"), std::string::npos);

  // The 12 bytes of comment data are the EMF+ identifier, a word pair with type 0x4001 and flags
  // 0, and the record size 4. That size is less than the 12 bytes that the head of an EMF+ record
  // takes.
  TBytes plus = TEmfBuilder().Rec(EMR_COMMENT, L({12, EMR_COMMENT_EMFPLUS, 0x4001, 4})).Bytes();
  try {
    Svg(plus);
    FAIL() << "no exception";
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "Incorrect EMFPlus: zero length record");
  }
}

// Records whose numbers would read outside their tables or overflow.
TEST(EMFtoSVG, HostileValuesStayInRange) {
  const BodyCase cases[] = {
      {"restore with nothing saved",
       [](TEmfBuilder& b) { SolidBrush(b, 1, 0xFF).Rec(EMR_RESTOREDC, L({-1})).Rec(EMR_RECTANGLE, L({0, 0, 2, 2})); },
       "fill=\"#ff0000\"/>"},
      {"object number 0 and beyond the handle count",
       [](TEmfBuilder& b) {
         // Slot 0 belongs to the metafile itself, and the builder's header announces 8 handles.
         // None of the three brushes may be stored, so the rectangle keeps the fill it has without
         // a brush.
         b.Rec(EMR_CREATEBRUSHINDIRECT, L({0, 0, 0xFF, 0})).Rec(EMR_SELECTOBJECT, L({0}));
         b.Rec(EMR_CREATEBRUSHINDIRECT, L({0x7FFFFFFF, 0, 0xFF, 0})).Rec(EMR_SELECTOBJECT, L({0x7FFFFFFF}));
         b.Rec(EMR_CREATEBRUSHINDIRECT, L({9, 0, 0xFF, 0})).Rec(EMR_SELECTOBJECT, L({9}));
         b.Rec(EMR_RECTANGLE, L({0, 0, 2, 2}));
       },
       "fill=\"none\"/>"},
      {"page mapping beyond 32 bits is clamped",
       [](TEmfBuilder& b) {
         // The ratio of 0x7FFFFFFF times an equally large coordinate is about 4.6e18, far outside
         // 32 bits. Both results are held at a magnitude of 2147483648 with their signs kept.
         b.Rec(EMR_SETWINDOWEXTEX, L({1, 1})).Rec(EMR_SETVIEWPORTEXTEX, L({0x7FFFFFFF, -0x7FFFFFFF}));
         b.Rec(EMR_MOVETOEX, L({0x7FFFFFFF, 0x7FFFFFFF}));
       },
       "d=\"M2147483648 -2147483648\""},
      {"non-finite transform",
       [](TEmfBuilder& b) {
         // One transform covers several ways to fail: the x shift is infinite, the y scale is not
         // a number, and the x scale of 1e38 overflows a float once multiplied by the pen width of
         // 5. Expected are x at its limit, y as 0 and the width at its cap of 10000000.
         b.Rec(EMR_SETWORLDTRANSFORM, F({1e38f, 0, 0, NAN, INFINITY, 0}));
         b.Rec(EMR_CREATEPEN, L({1, 0, 5, 0, 0})).Rec(EMR_SELECTOBJECT, L({1}));
         b.Rec(EMR_POLYLINE16, NoBounds() + L({2}) + S({3, 3, 5, 5}));
       },
       "stroke-width=\"10000000\" d=\"M2147483648 0L2147483648 0\""},
      {"counts held to the record",
       [](TEmfBuilder& b) {
         // The count says a million points and the record holds two, which are both drawn.
         b.Rec(EMR_POLYLINE, NoBounds() + L({1000000, 1, 1, 2, 1}));
         // The number of polylines, 0x40000000, would overflow 32 bits when multiplied by the 4
         // bytes of each count. This record and the next must only be survived; the text looked
         // for comes from the first one.
         b.Rec(EMR_POLYPOLYLINE16, NoBounds() + L({0x40000000, 9, 3}) + S({7, 7, 8, 7}));
         b.Rec(EMR_POLYBEZIER16, NoBounds() + L({0xFFFFFFFF}) + S({0, 0, 1, 1}));
       },
       "d=\"M1 1L2 1\"/>"},
      {"flipped axes give a box with positive sizes",
       [](TEmfBuilder& b) {
         // Both axes are mirrored, so (1,2)-(5,8) becomes (-1,-2)-(-5,-8). The corners are put in
         // order before writing, which gives x -5, y -8, width 4 and height 6. The ellipse uses
         // the same box.
         b.Rec(EMR_SETWINDOWEXTEX, L({10, 10})).Rec(EMR_SETVIEWPORTEXTEX, L({-10, -10}));
         b.Rec(EMR_RECTANGLE, L({1, 2, 5, 8})).Rec(EMR_ELLIPSE, L({1, 2, 5, 8}));
       },
       "<rect  x=\"-5\" y=\"-8\" width=\"4\" height=\"6\" stroke=\"#00000000\" stroke-width=\"0\" fill=\"none\"/>"
       "<ellipse cx=\"-3.00\" cy=\"-5.00\" rx=\"2.00\" ry=\"3.00\"  "},
      {"an arc opens a path with a move",
       [](TEmfBuilder& b) { b.Rec(EMR_ARC, L({0, 0, 20, 20, 20, 10, 10, 0})); },
       "d=\"M20 10A10 10 "},
  };
  ExpectInBodies(cases);
}

// Adds no terminating zero and no padding. Callers add a zero byte where an odd number of
// characters must fill whole 16-bit words.
TBytes Raw(const std::string& AText) { return TBytes(AText.begin(), AText.end()); }
// A LOGFONT of the WMF: 16-bit metrics, flag bytes, the face in 32 bytes.
TBytes WmfFont(Int64 AHeight, Int64 AOrientation, Byte ACharset, const std::string& AFace) {
  TBytes face = Raw(AFace);
  // Pads a short name with zeros and cuts a long one, so that the record has the same length for
  // every face.
  face.resize(32);
  // The metrics are height, width, escapement, orientation and weight. The angle goes into the
  // orientation, in tenths of a degree, and the escapement stays 0. The charset is the fourth of
  // the eight flag bytes.
  return S({AHeight, 0, 0, AOrientation, 400}) + TBytes{0, 0, 0, ACharset, 0, 0, 0, 0} + face;
}
// A LOGFONTW of the EMF after the object number.
TBytes EmfFont(Int64 AHandle, Int64 AHeight, Int64 AOrientation, const std::u16string& AFace) {
  // Same order of fields as in WmfFont but with 32-bit metrics. The charset stays 0, since EMF
  // text is stored as UTF-16 and needs no code page.
  TBytes b = L({AHandle, AHeight, 0, 0, AOrientation, 400}) + TBytes{0, 0, 0, 0, 0, 0, 0, 0};
  // Always writes 32 characters, with zeros after the end of the name. The size check keeps the
  // index inside AFace.
  for (size_t i = 0; i < 32; ++i) b = b + S({i < AFace.size() ? Int64(AFace[i]) : 0});
  return b;
}
// EMR_EXTTEXTOUTW of a text at a point.
TBytes EmfTextW(Int64 AX, Int64 AY, const std::u16string& AText) {
  // The string starts at 76, counted from the start of the record: 8 for the head that Rec adds,
  // 16 bounds, 4 mode, 8 scales and 40 for the ten fields here. The last field, the offset of the
  // spacing array, is 0, so the text is written in one piece.
  TBytes b = NoBounds() + L({1}) + F({1, 1}) + L({AX, AY, Int64(AText.size()), 76, 0, 0, 0, 0, 0, 0});
  for (Char c : AText) b = b + S({Int64(c)});
  return b;
}

// A 2 x 1 bottom-up 24-bit bitmap: its header and its row (red, then green).
TBytes DIBHeader(Cardinal ACompression = 0) { return L({40, 2, 1}) + S({1, 24}) + L({ACompression, 8, 0, 0, 0, 0}); }
// Pixels are stored blue, green, red. Two of them take 6 bytes, and 2 more pad the row to a
// multiple of four. AFirst is the blue byte of the first pixel.
TBytes DIBRow(Byte AFirst = 0) { return TBytes{AFirst, 0, 255, 0, 255, 0, 0, 0}; }

// EMR_STRETCHDIBITS of the bitmap at (x, y) drawn w x h with a raster operation.
TBytes StretchDIBits(Int64 AX, Int64 AY, Int64 AW, Int64 AH, Cardinal ARop, Cardinal ACompression = 0,
                     Byte AFirst = 0) {
  // 8 header + 16 bounds + 56 of fields: the bitmap header at 80, the bits at 120.
  return NoBounds() + L({AX, AY, 0, 0, 2, 1, 80, 40, 120, 8, 0, ARop, AW, AH}) + DIBHeader(ACompression) +
         DIBRow(AFirst);
}

// An EMF+ record, and a comment holding EMF+ records.
TBytes PlusRec(Int64 AType, Int64 AFlags, const TBytes& AData) {
  // The first size is that of the whole record, including 12 bytes for type, flags and the two
  // sizes; the second covers the data alone. Data is not padded here, so callers pass whole 32-bit
  // units.
  return S({AType, AFlags}) + L({Int64(12 + AData.size()), Int64(AData.size())}) + AData;
}
// The length counts the identifier, 4 bytes, and the records, but not the length field itself.
TBytes PlusComment(const TBytes& ARecords) { return L({Int64(4 + ARecords.size()), EMR_COMMENT_EMFPLUS}) + ARecords; }

// Every cut of a file that uses each record family, and random byte damage:
// a document, the empty string or the converter's exception, never more.
TEST(EMFtoSVG, CutAndDamagedFiles) {
  // The records are chosen for coverage, not for a sensible picture: each family has its own
  // reading code and so its own places where a cut or a wrong number can hurt.
  TEmfBuilder b;
  SolidBrush(b, 1, 0x336699)
      .Rec(EMR_CREATEPEN, L({2, 1, 3, 0, 0xFF}))
      .Rec(EMR_SELECTOBJECT, L({2}))
      .Rec(EMR_SAVEDC)
      .Rec(EMR_SETWORLDTRANSFORM, F({1, 0.5f, 0, 1, 3, 4}))
      .Rec(EMR_POLYGON, NoBounds() + L({3, 0, 0, 10, 0, 10, 10}))
      .Rec(EMR_POLYPOLYGON16, NoBounds() + L({2, 6, 3, 3}) + S({0, 0, 4, 0, 4, 4, 8, 8, 9, 9, 8, 9}))
      .Rec(EMR_BEGINPATH)
      .Rec(EMR_MOVETOEX, L({1, 1}))
      .Rec(EMR_POLYBEZIERTO16, NoBounds() + L({3}) + S({1, 5, 5, 5, 5, 1}))
      .Rec(EMR_ARCTO, L({0, 0, 10, 10, 10, 5, 5, 0}))
      .Rec(EMR_ENDPATH)
      .Rec(EMR_STROKEANDFILLPATH, NoBounds())
      .Rec(EMR_RESTOREDC, L({-1}))
      .Rec(EMR_ROUNDRECT, L({0, 0, 30, 20, 4, 4}))
      .Rec(EMR_CHORD, L({0, 0, 20, 20, 20, 10, 10, 0}))
      .Rec(EMR_EXTCREATEFONTINDIRECTW, L({3, 12, 0, 0, 900, 700}) + L({0x01010101, 0}) + S({'A', 'b', 0}))
      .Rec(EMR_COMMENT, L({20, EMR_COMMENT_EMFPLUS, 0x4001, 12, 0, 0x4002}));
  // The small text has option 0x200, one byte per character. As 0x100 is not set, a rectangle of
  // four values comes before the characters, unlike in the small text case of EMFTextAndGradients.
  b.Rec(EMR_SELECTOBJECT, L({3}))
      .Rec(EMR_EXTTEXTOUTW, EmfTextW(4, 5, u"Text"))
      .Rec(EMR_SMALLTEXTOUT, L({10, 20, 3, 0x200, 1}) + F({1, 1}) + L({0, 0, 1, 1}) + Raw("abc") + TBytes{0})
      .Rec(EMR_GRADIENTFILL, NoBounds() + L({2, 1, 1}) + L({0, 0}) + S({0xFF00, 0, 0, 0}) + L({10, 10}) +
                                 S({0, 0, 0xFFFF, 0}) + L({0, 1}));
  // The first two raster operations are the paint and the and halves of a masked picture, so the
  // code that joins them is damaged as well. In the block transfer after them the fixed fields
  // take 100 bytes, hence the bitmap header at 100 and its bits at 140.
  b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00EE0086))
      .Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x008800C6))
      .Rec(EMR_BITBLT, NoBounds() + L({3, 4, 5, 6, 0x00CC0020, 0, 0}) + F({1, 0, 0, 1, 0, 0}) +
                           L({0, 0, 100, 40, 140, 8}) + DIBHeader() + DIBRow());
  // A complete metafile to be embedded in an EMF+ picture object, so that damage also reaches the
  // nested conversion.
  TEmfBuilder inner({0, 0, 100, 50});
  SolidBrush(inner, 1, 0xFF).Rec(EMR_RECTANGLE, L({0, 0, 10, 10}));
  const TBytes innerBytes = inner.Bytes();
  // In an object record the high byte of the flags is the kind and the low byte the slot: 0x0100
  // is a brush in slot 0, 0x0302 a path in slot 2, 0x0503 and 0x0504 pictures in slots 3 and 4.
  // Later records refer to these slots, so 0x8002 fills the path in slot 2 with a colour given in
  // place. Changing a slot here means changing its user too.
  TBytes plus = PlusRec(0x4008, 0x0100, L({0xDBC01002, 1, 12, 0xFFFFFFFF, 0xFF000000})) +
                PlusRec(0x402A, 0, F({1, 0.5f, 0, 1, 10, 0})) + PlusRec(0x402C, 0x2000, F({2, 0, 0, 2, 0, 0})) +
                PlusRec(0x400A, 0, L({0, 1}) + F({0, 0, 1, 1})) +
                PlusRec(0x400C, 0xC000, L({0xFF0000FF, 3}) + S({0, 0, 5, 0, 5, 5})) +
                PlusRec(0x4008, 0x0302, L({0xDBC01002, 3, 0x20000}) + L({1, 1, 4, 0, 0, 4}) + TBytes{0, 1, 0x81, 0}) +
                PlusRec(0x4014, 0x8002, L({0xFF00FF00})) +
                PlusRec(0x4008, 0x0503, L({0xDBC01002, 2, 3, Int64(innerBytes.size())}) + innerBytes) +
                PlusRec(0x401B, 0x0003, L({0, 2}) + F({0, 0, 100, 50}) + L({3}) + F({0, 0, 200, 0, 0, 100})) +
                PlusRec(0x4008, 0x0504, L({0xDBC01002, 1, 0, 0, 0, 0, 0}) + TBytes{0x89, 'P', 'N', 'G'}) +
                PlusRec(0x401A, 0x4004, L({0, 2}) + F({0, 0, 1, 1}) + S({1, 2, 3, 4})) +
                PlusRec(0x401C, 0x8000, L({0xFF000000, 0, 2}) + F({3, 4, 50, 20}) + S({'H', 'i'}));
  b.Rec(EMR_COMMENT, PlusComment(plus));
  const TBytes emf = b.Bytes();
  // The registered converter is shared by all tests and has to be put back when this one is done.
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new THtImageConverter));
  const std::string whole = Svg(emf);
  // Proves that the undamaged file gets through to the round rectangle, nested metafile, EMF+
  // text, picture and path code. If a family stopped being drawn, the cuts below would pass
  // without testing it. The text is at 16 because both transforms apply: 3 * 2 + 10.
  for (const char* part : {"<rect rx", "<g xmlns=\"\"", "<text x=\"16\"", "<image x=\"1\"", "fill=\"#00ff00\" d=\"M"})
    ASSERT_NE(whole.find(part), std::string::npos) << part << "\n" << whole;
  // Objects take the lowest free slot in order of creation: the font is 0 and the brush 1, which
  // the two select records rely on. The text record with option 4 carries a rectangle before its
  // characters, then a padding byte and one distance per character.
  const TBytes wmf = TWmfBuilder(true, {0, 0, 100, 100}, 96)
                         .Rec(0x02FB, WmfFont(-12, 450, 204, "Arial"))
                         .Rec(0x012D, S({0}))
                         .Rec(0x02FC, S({0}) + L({0x0000FF}) + S({0}))
                         .Rec(0x012D, S({1}))
                         .Rec(0x020C, S({100, 100}))
                         .Rec(0x0214, S({3, 2}))
                         .Rec(0x0213, S({30, 20}))
                         .Rec(0x0538, S({2, 3, 3, 0, 0, 9, 0, 9, 9, 1, 1, 5, 1, 5, 5}))
                         .Rec(0x0A32, S({5, 5, 3, 4, 0, 0, 1, 1}) + Raw("abc") + TBytes{0} + S({4, 4, 4}))
                         .Rec(0x0521, S({2}) + TBytes{0xC0, 0xC1} + S({7, 7}))
                         .Rec(0x01F0, S({1}))
                         .Rec(0x0418, S({40, 40, 10, 10}))
                         .Rec(0x0940, L({0x00CC0020}) + S({0, 0, 1, 2, 20, 10}) + DIBHeader() + DIBRow())
                         .Bytes();
  ASSERT_NE(Svg(wmf).find("<ellipse"), std::string::npos);
  // Both ends of any text returned are checked, so a document broken off half way counts as a
  // failure. Only the converter's own exception is caught; another one leaves the lambda and fails
  // the test.
  const auto convert = [](const TBytes& d) {
    try {
      const std::string s = Svg(d);
      if (!s.empty()) {
        EXPECT_EQ(s.rfind("<svg", 0), 0u);
        EXPECT_EQ(s.substr(s.size() - 6), "</svg>");
      }
    } catch (const EHtOfficeException&) {
    }
  };
  // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::mt19937 rnd(96);
  for (const TBytes& good : {emf, wmf}) {
    // The range takes in both ends: no bytes at all and the whole file.
    for (size_t n = 0; n <= good.size(); ++n) convert(TBytes(good.begin(), good.begin() + Int64(n)));
    // Each round starts from a fresh copy and overwrites one to eight bytes at random places, so
    // damage does not pile up from round to round.
    for (Integer round = 0; round < 3000; ++round) {
      TBytes d = good;
      const Integer hits = 1 + Integer(rnd() % 8);
      for (Integer i = 0; i < hits; ++i) d[rnd() % d.size()] = Byte(rnd());
      convert(d);
    }
  }
  THtDocumentConverter::RegisterImageConverter(before);
}

// In text-only mode the rectangle, the line and the polygon leave no trace, but records that
// change state are still played. The current position survives as a path holding just the move to
// (3,4).
TEST(EMFtoSVG, TextOnlyKeepsMovesAndObjects) {
  TEmfBuilder b;
  SolidBrush(b, 1, 0xFF)
      .Rec(EMR_RECTANGLE, L({0, 0, 5, 5}))
      .Rec(EMR_MOVETOEX, L({3, 4}))
      .Rec(EMR_LINETO, L({9, 4}))
      .Rec(EMR_POLYGON16, NoBounds() + L({3}) + S({0, 0, 10, 0, 10, 10}));
  EXPECT_EQ(Svg(b.Bytes(), {}, u"", true),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewbox=\"0 0 100 100\" "
            "style=\"\">" + std::string(kCrisp) + "fill=\"none\"  stroke=\"none\"  d=\"M3 4\"/></svg>");
}

TEST(EMFtoSVG, ImageServiceForwards) {
  IPtr<THtImageConverter> conv(new THtImageConverter);
  // Not const, because it is handed over as a modifiable buffer; the copy below is there to show
  // that its contents come back unchanged.
  TBytes pict = TEmfBuilder().Rec(EMR_MOVETOEX, L({1, 2})).Bytes();
  const TBytes before = pict;
  const String svg = conv->EMFtoSVG(nullptr, pict, 40, 20, u"top: 0", false);
  // Only the start tag is compared: the size given replaces the 100 x 100 of the bounds, while the
  // view box keeps it.
  EXPECT_EQ(svg.substr(0, svg.find(u'>') + 1),
            u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewbox=\"0 0 100 100\" "
            u"style=\"top: 0\">");
  EXPECT_EQ(pict, before);
}

// A reader's metafile picture through the registered image service.
TEST(EMFtoSVG, RTFPictureOfAMetafile) {
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new THtImageConverter));
  TEmfBuilder b;
  SolidBrush(b, 1, 0xFF0000).Rec(EMR_RECTANGLE, L({0, 0, 50, 20}));
  std::string hex;
  // Writes two digits per byte, the high half first, as RTF expects picture data.
  for (Byte c : b.Bytes()) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // Width and height are read as twips, 15 to a pixel at 96 per inch: 3000 gives 200 and 1500
  // gives 100. The view box stays at the metafile's own 100 x 100.
  const std::string rtf = "{\\rtf1{\\pict\\emfblip\\picw3000\\pich1500 " + hex + "}}";
  TRTFDocument doc;
  doc.LoadFromBytes(TBytes(rtf.begin(), rtf.end()));
  const std::string html = StringToUTF8(doc.GetHTML());
  // Put back as soon as the HTML has been made, as the checks that follow need no converter.
  THtDocumentConverter::RegisterImageConverter(before);
  EXPECT_NE(html.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" viewbox=\"0 0 100 100\" "
                      "style=\"\"><rect  x=\"0\" y=\"0\" width=\"50\" height=\"20\" stroke=\"#00000000\" "
                      "stroke-width=\"0\" fill=\"#0000ff\"/></svg>"),
            std::string::npos)
      << html;
}

}  // namespace

namespace {

// Does the same job as Body with fewer checks: it relies on the text ending in the root's end tag.
std::string WmfBody(const TBytes& AData) {
  const std::string s = Svg(AData);
  const size_t open = s.find('>');
  // The 7 is the bracket at open plus the six characters of the end tag. Text without any bracket,
  // such as an empty result, is returned whole.
  return open == std::string::npos ? s : s.substr(open + 1, s.size() - open - 7);
}

// WMF records store their parameters in reverse, so y stands before x and a rectangle is bottom,
// right, top, left. The words 20, 10 after the text therefore place it at x 10, y 20.
TEST(EMFtoSVG, WMFRecordsWriteTheirExactText) {
  struct Case {
    const char* Name;
    TBytes Data;
    std::string Body;
  };
  // Has a blank after the font size, which the text written character by character lacks; those
  // two expected styles are therefore spelled out in their case.
  const std::string arial12 = "style=\"font-size: 12px; font-family: 'Arial';fill:#000000\">";
  // Distances of 5 and 6 put the second character at 10 + 5 = 15. The move to (2,3) is added to
  // the text point (5,5), giving (7,8), and an orientation of 900 tenths, 90 degrees
  // counter-clockwise, becomes a rotation by 270. In the deletion case the blue brush takes over
  // slot 0, the green one stays in 1 and so the pen lands in 2, the slot selected next.
  const Case cases[] = {
      {"text out, top alignment",
       TWmfBuilder().Rec(0x02FB, WmfFont(-12, 0, 0, "Arial")).Rec(0x012D, S({0}))
           .Rec(0x0521, S({2}) + Raw("Hi") + S({20, 10})).Bytes(),
       "<text x=\"10\" y=\"20\"  dy=\"10\" " + arial12 + "Hi</text>"},
      {"spacing array: one element per character",
       TWmfBuilder().Rec(0x02FB, WmfFont(-12, 0, 0, "Arial")).Rec(0x012D, S({0}))
           .Rec(0x0A32, S({20, 10, 2, 0}) + Raw("AB") + S({5, 6})).Bytes(),
       "<text x=\"10\" y=\"20\"  dy=\"10\" style=\"font-size: 12px;font-family: 'Arial';fill:#000000\">A</text>"
       "<text x=\"15\" y=\"20\"  dy=\"10\" style=\"font-size: 12px;font-family: 'Arial';fill:#000000\">B</text>"},
      {"Symbol charset and face",
       TWmfBuilder().Rec(0x02FB, WmfFont(12, 0, 2, "Symbol")).Rec(0x012D, S({0}))
           .Rec(0x0521, S({1}) + TBytes{0x61, 0} + S({0, 0})).Bytes(),
       "<text x=\"0\" y=\"0\"  dy=\"10\" style=\"font-size: 12px; font-family: 'Times New Roman';fill:#000000\">"
       "\xCE\xB1</text>"},
      {"Cyrillic charset, moved text, rotation, bottom alignment",
       TWmfBuilder().Rec(0x02FB, WmfFont(12, 900, 204, "Arial")).Rec(0x012D, S({0})).Rec(0x012E, S({8}))
           .Rec(0x0214, S({3, 2})).Rec(0x0A32, S({5, 5, 1, 0}) + TBytes{0xC0, 0}).Bytes(),
       "<text x=\"7\" y=\"8\" transform=\"rotate(270, 7, 8)\" dy=\"-0\" style=\"font-size: 12px; font-family: "
       "'Arial';fill:#000000\">\xD0\x90</text>"},
      {"face names stay inside their attribute",
       TWmfBuilder().Rec(0x02FB, WmfFont(12, 0, 0, "A'\"<b")).Rec(0x012D, S({0}))
           .Rec(0x0521, S({1}) + TBytes{'x', 0} + S({0, 0})).Bytes(),
       "<text x=\"0\" y=\"0\"  dy=\"10\" style=\"font-size: 12px; font-family: 'A\\27 &quot;&lt;b';fill:#000000\">"
       "x</text>"},
      {"deleted object's entry is taken again; zero-width pen strokes 1",
       TWmfBuilder().Rec(0x02FC, S({0}) + L({0x0000FF}) + S({0})).Rec(0x02FC, S({0}) + L({0x00FF00}) + S({0}))
           .Rec(0x01F0, S({0})).Rec(0x02FC, S({0}) + L({0xFF0000}) + S({0})).Rec(0x012D, S({0}))
           .Rec(0x02FA, S({0, 0, 0}) + L({0})).Rec(0x012D, S({2}))
           .Rec(0x0324, S({3, 0, 0, 4, 0, 4, 4})).Bytes(),
       std::string(kCrisp) + " fill=\"#0000ff\"  fill-rule=\"evenodd\"  stroke=\"#000000\"  stroke-width=\"1\" "
                             "d=\"M0 0L4 0L4 4z\"/>"},
      {"line from the origin opens with a move; rectangle written as is",
       TWmfBuilder().Rec(0x0213, S({0, 9})).Rec(0x041B, S({8, 6, 2, 1})).Bytes(),
       std::string(kCrisp) + "fill=\"none\"  stroke=\"none\"  d=\"M0 0L9 0\"/>"
                             "<rect x=\"1\" y=\"2\" width=\"5\" height=\"6\" stroke=\"#00000000\" stroke-width=\"0\" "
                             "fill=\"none\"/>"},
  };
  for (const Case& c : cases) EXPECT_EQ(WmfBody(c.Data), c.Body) << c.Name;
  // The window extent sets the view box (y before x in the record).
  EXPECT_EQ(Svg(TWmfBuilder().Rec(0x020C, S({500, 1000})).Bytes()),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"500\" viewbox=\"0 0 1000 500\" "
            "style=\"\"></svg>");
}

// Unlike WMF text, these records keep x before y, and the vertical shift is written with a
// fraction: 12.8 is 0.8 of the 16 pixel font height.
TEST(EMFtoSVG, EMFTextAndGradients) {
  struct Case {
    const char* Name;
    std::function<void(TEmfBuilder&)> Records;
    std::string Body;
  };
  // The height is negative, which in GDI asks for the character height itself, so -16 is expected
  // as 16 pixels.
  const auto arial = [](TEmfBuilder& b, Int64 AOrientation = 0) {
    b.Rec(EMR_EXTCREATEFONTINDIRECTW, EmfFont(1, -16, AOrientation, u"Arial")).Rec(EMR_SELECTOBJECT, L({1}));
  };
  const std::string style = "style=\"fill:#000000;font-size: 16px;font-family:'Arial'\">";
  const Case cases[] = {
      {"top alignment", [&](TEmfBuilder& b) { arial(b); b.Rec(EMR_EXTTEXTOUTW, EmfTextW(10, 20, u"AB")); },
       "<text x=\"10\" y=\"20\"  dy=\"12.8\" " + style + "AB</text>"},
      {"bottom alignment",
       [&](TEmfBuilder& b) {
         arial(b);
         // Alignment 8 is bottom. The text moves up by 3.2, which is 0.2 of the font height.
         b.Rec(EMR_SETTEXTALIGN, L({8})).Rec(EMR_EXTTEXTOUTW, EmfTextW(10, 20, u"AB"));
       },
       "<text x=\"10\" y=\"20\"  dy=\"-3.2\" " + style + "AB</text>"},
      {"small text out, bottom, centred, escaped",
       [&](TEmfBuilder& b) {
         arial(b);
         // 8 is bottom and 6 is centre. Options 0x300 mean one byte per character and no
         // rectangle, so the characters follow the scales at once. The less-than sign in the text
         // checks the escaping.
         b.Rec(EMR_SETTEXTALIGN, L({8 | 6}))
             .Rec(EMR_SMALLTEXTOUT, L({10, 20, 3, 0x300, 1}) + F({1, 1}) + Raw("a<b") + TBytes{0});
       },
       "<text x=\"10\" y=\"20\" text-anchor=\"middle\" dy=\"-3\" " + style + "a&lt;b</text>"},
      {"orientation 900", [&](TEmfBuilder& b) { arial(b, 900); b.Rec(EMR_EXTTEXTOUTW, EmfTextW(10, 20, u"A")); },
       "<text x=\"10\" y=\"20\" transform=\"rotate(270, 10, 20)\"  dy=\"12.8\" " + style + "A</text>"},
      // XML readers know no HTML names: characters stay characters, a no-break
      // space a numeric reference.
      {"characters with HTML names written for XML",
       [&](TEmfBuilder& b) { arial(b); b.Rec(EMR_EXTTEXTOUTW, EmfTextW(1, 2, u"a\u2192b\u21D2\u2122&\u00A0")); },
       "<text x=\"1\" y=\"2\"  dy=\"12.8\" " + style + "a\u2192b\u21D2\u2122&amp;&#160;</text>"},
      {"string count held to the record",
       [&](TEmfBuilder& b) {
         arial(b);
         TBytes r = EmfTextW(1, 2, u"xyz");
         // Byte 36 of the payload is the character count: 16 bounds, 4 mode, 8 scales and 8 for
         // the point come before it. The string itself still has three characters.
         PutU32(r, 36, 1000);
         b.Rec(EMR_EXTTEXTOUTW, r);
       },
       "<text x=\"1\" y=\"2\"  dy=\"12.8\" " + style + "xyz</text>"},
      {"two gradients, a bad index skipped",
       [](TEmfBuilder& b) {
         // Two vertices and three index pairs: (0,1), (1,7) and (1,0). Vertex 7 does not exist, so
         // that pair is left out without using up a number, and the next gradient is grad2. Its
         // colours are swapped because it starts at vertex 1. Mode 0 runs from left to right.
         b.Rec(EMR_GRADIENTFILL, NoBounds() + L({2, 3, 0}) + L({0, 0}) + S({0xFF00, 0, 0, 0xFF00}) + L({40, 10}) +
                                     S({0, 0, 0xFFFF, 0xFF00}) + L({0, 1, 1, 7, 1, 0}));
       },
       "<defs><linearGradient id=\"grad1\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" "
       "stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></linearGradient><linearGradient "
       "id=\"grad2\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" stop-color=\"#0000ff\"/><stop "
       "offset=\"100%\" stop-color=\"#ff0000\"/></linearGradient></defs>"
       "<rect x=\"0\" y=\"0\" width=\"40\" height=\"10\" fill=\"url(#grad1)\" stroke=\"none\"/>"
       "<rect x=\"0\" y=\"0\" width=\"40\" height=\"10\" fill=\"url(#grad2)\" stroke=\"none\"/>"},
  };
  for (const Case& c : cases) {
    TEmfBuilder b;
    c.Records(b);
    EXPECT_EQ(Body(b.Bytes()), c.Body) << c.Name;
  }
  TEmfBuilder g;
  // Mode 1 runs from top to bottom, seen as y2 = 1 with x2 = 0. The search text begins with the
  // end of the root tag to make sure that the definitions come first in the document.
  g.Rec(EMR_GRADIENTFILL,
        NoBounds() + L({2, 1, 1}) + L({0, 0}) + S({0xFF00, 0, 0, 0}) + L({10, 10}) + S({0, 0, 0xFFFF, 0}) + L({0, 1}));
  EXPECT_NE(Svg(g.Bytes()).find("style=\"\"><defs><linearGradient id=\"grad1\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"> "
                                "<stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" "
                                "stop-color=\"#0000ff\"/></linearGradient></defs><rect"),
            std::string::npos);
}

// The pictures of the image elements, decoded.
std::vector<std::unique_ptr<THtBitmapData>> Pictures(const std::string& ASvg) {
  std::vector<std::unique_ptr<THtBitmapData>> res;
  // A converter of its own, independent of the registered one, so that pictures can also be
  // decoded while no service is registered.
  IPtr<THtImageConverter> conv(new THtImageConverter);
  for (size_t at = ASvg.find("base64,"); at != std::string::npos; at = ASvg.find("base64,", at + 1)) {
    const size_t end = ASvg.find('"', at);
    // The 7 skips the search word itself; the data ends at the quote that closes the attribute.
    std::string b64 = ASvg.substr(at + 7, end - at - 7);
    // Line breaks within the data may be written as character references, decimal or hexadecimal.
    // They are no base64 digits and are removed before decoding.
    for (const char* ref : {"&#13;", "&#10;", "&#xD;", "&#xA;"})
      for (size_t k; (k = b64.find(ref)) != std::string::npos;) b64.erase(k, std::strlen(ref));
    THtBitmapData* b = nullptr;
    conv->DecodePNG(Base64ToBytes(UTF8ToString(b64)), b);
    // Takes ownership of the decoded bitmap. Data that cannot be decoded may leave a null entry,
    // which still counts as a picture, so callers test the pointer before using it. GIF data goes
    // through the same call.
    res.emplace_back(b);
  }
  return res;
}

TEST(EMFtoSVG, Pictures) {
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new THtImageConverter));
  // Stops before the encoded bytes: position and size are compared as text, and the pixels are
  // checked after decoding.
  const std::string image = "<image x=\"10\" y=\"20\" width=\"40\" height=\"20\" xlink:href=\"data:image/PNG;base64,";
  struct Case {
    const char* Name;
    std::function<void(TEmfBuilder&)> Records;
    Integer Images;      // image elements
    std::string Start;   // the body starts so
  };
  const Case cases[] = {
      {"pattern block without a bitmap: the brush at the untransformed box",
       [](TEmfBuilder& b) {
         // The scale of 2 has no effect on the expected rectangle: x 3, y 4, width 5 and height 6
         // are the numbers of the record.
         SolidBrush(b, 1, 0xFF0000).Rec(EMR_SETWINDOWEXTEX, L({1, 1})).Rec(EMR_SETVIEWPORTEXTEX, L({2, 2}));
         b.Rec(EMR_BITBLT, NoBounds() + L({3, 4, 5, 6, 0x00F00021, 0, 0}) + F({1, 0, 0, 1, 0, 0}) +
                               L({0, 0, 0, 0, 0, 0}));
       },
       0, "<rect x=\"3\" y=\"4\" width=\"5\" height=\"6\"  fill=\"#0000ff\"/>"},
      {"JPEG bitmap without position",
       [](TEmfBuilder& b) { b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00CC0020, 4)); }, 1,
       "<image xlink:href=\"data:image/JPEG;base64,AAD/AP8AAAA=\"/>"},
      {"plain picture",
       [](TEmfBuilder& b) { b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00CC0020)); }, 1, image},
      {"SRCPAINT and SRCAND make one picture with alpha",
       [](TEmfBuilder& b) {
         // A paint picture is not written at once but held, since an and picture on the same box
         // may follow and act as its partner.
         b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00EE0086));
         b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x008800C6));
       },
       1, image},
      {"SRCPAINT then SRCCOPY: two pictures",
       [](TEmfBuilder& b) {
         // A plain copy is no partner, so the held picture has to be written first and the copy
         // after it.
         b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00EE0086));
         b.Rec(EMR_STRETCHDIBITS, StretchDIBits(50, 20, 40, 20, 0x00CC0020));
       },
       2, image},
      {"SRCPAINT replaced, and one held at the end, are drawn",
       [](TEmfBuilder& b) {
         // The second paint picture pushes out the first, and the end of the file pushes out the
         // second. Without either step a picture would be lost.
         b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00EE0086));
         b.Rec(EMR_STRETCHDIBITS, StretchDIBits(60, 20, 40, 20, 0x00EE0086));
       },
       2, image},
      {"bottom-up picture drawn upside down gets a positive height",
       [](TEmfBuilder& b) { b.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 40, 40, -20, 0x00CC0020)); }, 1, image},
  };
  for (const Case& c : cases) {
    TEmfBuilder b;
    c.Records(b);
    const std::string body = Body(b.Bytes());
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(body.rfind(c.Start, 0), 0u) << c.Name << "\n" << body;
    const auto pics = Pictures(body);
    EXPECT_EQ(Integer(pics.size()), c.Images) << c.Name;
    // Picks the cases with PNG data. The JPEG case carries bitmap bytes that are passed on as they
    // are and form no real JPEG, so its pixels are not looked at.
    if (c.Start == image)
      for (const auto& p : pics) {
        ASSERT_TRUE(p) << c.Name;
        EXPECT_EQ(p->Width(), 2);
        EXPECT_EQ(p->Height(), 1);
      }
  }
  // The mask's black pixels are the opaque ones.
  TEmfBuilder masked;
  masked.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00EE0086, 0, 0));
  masked.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x008800C6));
  const auto pics = Pictures(Body(masked.Bytes()));
  ASSERT_EQ(pics.size(), 1u);
  ASSERT_TRUE(pics[0]);
  // 32 bits per pixel show that the joined picture has an alpha channel.
  EXPECT_EQ(pics[0]->PixelBits(), 32);
  // Its colours are the picture's own, as drawn without a mask.
  TEmfBuilder plain;
  plain.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00CC0020));
  const auto plainPics = Pictures(Body(plain.Bytes()));
  ASSERT_EQ(plainPics.size(), 1u);
  ASSERT_TRUE(plainPics[0]);
  // The pixel size is taken from the bitmap, so that the picture with alpha can be compared with
  // the plain one; the alpha byte is left out. There is no row parameter because these pictures
  // are one row high.
  const auto rgb = [](const THtBitmapData& B, Integer X) {
    const Byte* p = B.Data().data() + X * (B.PixelBits() / 8);
    return (Cardinal(p[2]) << 16) | (Cardinal(p[1]) << 8) | p[0];
  };
  EXPECT_EQ(rgb(*pics[0], 0), rgb(*plainPics[0], 0));
  EXPECT_EQ(rgb(*pics[0], 1), rgb(*plainPics[0], 1));
  // A WMF bitmap block.
  const TBytes wmf = TWmfBuilder().Rec(0x0940, L({0x00CC0020}) + S({0, 0, 1, 2, 20, 10}) + DIBHeader() + DIBRow()).Bytes();
  EXPECT_NE(Svg(wmf).find("<image x=\"10\" y=\"20\" width=\"2\" height=\"1\" xlink:href=\"data:image/PNG;base64,"),
            std::string::npos);
  // A document with pictures declares the prefix of their references.
  EXPECT_EQ(Svg(wmf).rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=", 0),
            0u);
  THtDocumentConverter::RegisterImageConverter(before);
}

TEST(EMFtoSVG, EMFPlusRecords) {
  // The rectangle has no size, so the x and y written show directly where the transforms took the
  // point (1,1).
  const TBytes unitRect = PlusRec(0x400A, 0x8000, L({0xFF00FF00, 1}) + F({1, 1, 0, 0}));
  const TBytes translate = PlusRec(0x402A, 0, F({1, 0, 0, 1, 10, 0}));
  // Brush kind 1 is a hatch, followed by its style and the two colours. White and black mixed in
  // equal parts give the expected #808080.
  const TBytes hatch = L({0xDBC01002, 1, 12, 0xFFFFFFFF, 0xFF000000});
  // An EMF of its own, for the picture object: one red rectangle in 100 x 50.
  TEmfBuilder inner({0, 0, 100, 50});
  SolidBrush(inner, 1, 0xFF).Rec(EMR_RECTANGLE, L({0, 0, 10, 10}));
  const TBytes innerBytes = inner.Bytes();
  // Picture kind 2 is a metafile, followed by its type and its length in bytes.
  const TBytes picture = L({0xDBC01002, 2, 3, Int64(innerBytes.size())}) + innerBytes;
  // The size 12 has unit 3, points, and 12 points are 16 pixels at 96 per inch. The last number,
  // 5, is the length of the face name appended below, whose apostrophe tests the escaping.
  TBytes font = L({0xDBC01002}) + F({12}) + L({3, 0, 0, 5});
  for (char c : std::string("Ar'al")) font = font + S({c});
  struct Case {
    const char* Name;
    TBytes Records;
    std::string Body;
  };
  // Shift by 10 and scale by 2 tell the orders apart: scaling afterwards gives (1 + 10) * 2 = 22,
  // scaling first gives 1 * 2 + 10 = 12. In the continued object flag 0x8000 marks each part, and
  // each repeats the total of 20 bytes, which the parts of 8 and 12 make up. The metafile picture
  // goes from 100 x 50 to 200 x 100, hence the group's scale of 2.
  const Case cases[] = {
      {"filled rectangle of a colour",
       PlusComment(PlusRec(0x400A, 0x8000, L({0xFF00FF00, 1}) + F({10, 20, 30, 40}))),
       "<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\"  fill=\"#00ff00\"/>"},
      {"hatch brush blend", PlusComment(PlusRec(0x4008, 0x0100, hatch) + PlusRec(0x400A, 0, L({0, 1}) + F({0, 0, 1, 1}))),
       "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"  fill=\"#808080\"/>"},
      {"continued object joined",
       PlusComment(PlusRec(0x4008, 0x8100, L({20}) + TBytes(hatch.begin(), hatch.begin() + 8)) +
                   PlusRec(0x4008, 0x8100, L({20}) + TBytes(hatch.begin() + 8, hatch.end())) +
                   PlusRec(0x400A, 0, L({0, 1}) + F({0, 0, 1, 1}))),
       "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"  fill=\"#808080\"/>"},
      {"brush id past the table", PlusComment(PlusRec(0x400A, 0, L({5, 1}) + F({0, 0, 1, 1}))),
       "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"  fill=\"#00000000\"/>"},
      {"scale after the present transform",
       PlusComment(translate + PlusRec(0x402E, 0, F({2, 2})) + unitRect),
       "<rect x=\"22\" y=\"2\" width=\"0\" height=\"0\"  fill=\"#00ff00\"/>"},
      {"scale before the present transform",
       PlusComment(translate + PlusRec(0x402E, 0x2000, F({2, 2})) + unitRect),
       "<rect x=\"12\" y=\"2\" width=\"0\" height=\"0\"  fill=\"#00ff00\"/>"},
      {"outlined rectangle, polygon and ellipse",
       PlusComment(PlusRec(0x400B, 0x4000, L({1}) + S({1, 2, 3, 4})) +
                   PlusRec(0x400C, 0xC000, L({0xFF0000FF, 3}) + S({0, 0, 5, 0, 5, 5})) +
                   PlusRec(0x400E, 0x8000, L({0xFFFF0000}) + F({0, 0, 10, 20}))),
       "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"  stroke=\"#000000\" fill=\"none\"/>"
       "<path style=\"shape-rendering: crispEdges\" fill=\"#0000ff\" d=\"M0 0L5 0L5 5z\"/>"
       "<ellipse cx=\"5\" cy=\"10\" rx=\"5\" ry=\"10\" fill=\"#ff0000\"/>"},
      {"string in points, face escaped",
       PlusComment(PlusRec(0x4008, 0x0600, font) + PlusRec(0x401C, 0x8000, L({0xFF000000, 0, 2}) + F({3, 4, 50, 20}) +
                                                                             S({'H', 'i'}))),
       "<text x=\"3\" y=\"4\"  style=\"fill:#000000;font-size: 16px;font-family:'Ar\\27 al'\">Hi</text>"},
      {"metafile picture as a scaled group",
       PlusComment(PlusRec(0x4008, 0x0501, picture) +
                   PlusRec(0x401B, 0x0001, L({0, 2}) + F({0, 0, 100, 50}) + L({3}) + F({0, 0, 200, 0, 0, 100}))),
       "<g xmlns=\"\" width=\"100\" height=\"50\" viewbox=\"0 0 100 50\" style=\"\" transform=\"translate(0, 0) "
       "scale(2, 2)\"><rect  x=\"0\" y=\"0\" width=\"10\" height=\"10\" stroke=\"#00000000\" stroke-width=\"0\" "
       "fill=\"#ff0000\"/></g>"},
      // Non-finite floats are not converted to integers as they stand (undefined).
      {"image at NaN and infinite places",
       PlusComment(PlusRec(0x4008, 0x0501, L({0xDBC01002, 1, 0, 0, 0, 0, 0}) + TBytes{0x89, 'P', 'N', 'G'}) +
                   PlusRec(0x401A, 0x0001,
                           L({0, 2}) + F({0, 0, 1, 1}) +
                               F({std::nanf(""), INFINITY, 5, -INFINITY}))),
       "<image x=\"0\" y=\"2147483647\" width=\"5\" height=\"-2147483648\" "
       "xlink:href=\"data:image/PNG;base64,iVBORw==\"/>"},
  };
  for (const Case& c : cases) {
    TEmfBuilder b;
    b.Rec(EMR_COMMENT, c.Records);
    EXPECT_EQ(Body(b.Bytes()), c.Body) << c.Name;
  }
  // A dual file draws twice: its EMF+ records, then the EMF records after them.
  TEmfBuilder dual;
  // Both records describe the same box: EMF+ gives width 3 and height 4, EMF gives the right and
  // bottom edges 4 and 6. The two writers space and order their attributes differently, which
  // tells their output apart.
  dual.Rec(EMR_COMMENT, PlusComment(PlusRec(0x400A, 0x8000, L({0xFF00FF00, 1}) + F({1, 2, 3, 4}))))
      .Rec(EMR_RECTANGLE, L({1, 2, 4, 6}));
  EXPECT_EQ(Body(dual.Bytes()),
            "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"  fill=\"#00ff00\"/><rect  x=\"1\" y=\"2\" width=\"3\" "
            "height=\"4\" stroke=\"#00000000\" stroke-width=\"0\" fill=\"none\"/>");
}

}  // namespace

// Without an image service the bitmaps become GIF data showing what the PNG data
// shows, the right way up in both row orders.
TEST(EMFtoSVG, PicturesWithoutImageService) {
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  // A 2 x 2 picture: bottom-up rows (positive height) or top-down.
  const auto twoByTwo = [](Int64 AHeight, Cardinal ARop) {
    const TBytes header = L({40, 2, AHeight}) + S({1, 24}) + L({0, 16, 0, 0, 0, 0});
    // Each row is two pixels of 3 bytes and 2 bytes of padding. The rows have different colours,
    // so a picture turned upside down cannot pass for the right one.
    const TBytes rows = {10, 20, 30, 40, 50, 60, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0};
    return NoBounds() + L({10, 20, 0, 0, 2, 2, 80, 40, 120, 16, 0, ARop, 40, 20}) + header + rows;
  };
  const auto rgbAt = [](const THtBitmapData& B, Integer X, Integer Y) {
    // Uses stride and pixel size of the bitmap at hand, because the PNG and the GIF may be decoded
    // to different layouts.
    const Byte* p = B.Data().data() + Y * B.Stride() + X * (B.PixelBits() / 8);
    return (Cardinal(p[2]) << 16) | (Cardinal(p[1]) << 8) | p[0];
  };
  // The same bytes are read once as bottom-up and once as top-down. In each case the PNG serves as
  // the measure for the GIF.
  for (Int64 height : {2, -2}) {
    std::vector<std::unique_ptr<THtBitmapData>> png, gif;
    std::string gifBody;
    for (bool service : {true, false}) {
      // An empty pointer takes the service away, which makes the converter fall back to GIF data.
      THtDocumentConverter::RegisterImageConverter(service ? IPtr<IHtImageConverter>(new THtImageConverter)
                                                           : IPtr<IHtImageConverter>());
      TEmfBuilder b;
      b.Rec(EMR_STRETCHDIBITS, twoByTwo(height, 0x00CC0020));
      const std::string body = Body(b.Bytes());
      (service ? png : gif) = Pictures(body);
      if (!service) gifBody = body;
    }
    EXPECT_EQ(gifBody.rfind("<image x=\"10\" y=\"20\" width=\"40\" height=\"20\" xlink:href=\"data:image/GIF;base64,", 0),
              0u)
        << gifBody;
    ASSERT_EQ(png.size(), 1u);
    ASSERT_EQ(gif.size(), 1u);
    ASSERT_TRUE(png[0] && gif[0]);
    ASSERT_EQ(gif[0]->Width(), 2);
    ASSERT_EQ(gif[0]->Height(), 2);
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 2; ++x) EXPECT_EQ(rgbAt(*gif[0], x, y), rgbAt(*png[0], x, y)) << height << " " << x << y;
  }
  // The masked pair and a WMF bitmap block give one GIF picture each.
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>());
  // The paint and the and halves of one masked picture; together they must again give a single
  // element.
  TEmfBuilder pair;
  pair.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x00EE0086));
  pair.Rec(EMR_STRETCHDIBITS, StretchDIBits(10, 20, 40, 20, 0x008800C6));
  const TBytes wmf = TWmfBuilder().Rec(0x0940, L({0x00CC0020}) + S({0, 0, 1, 2, 20, 10}) + DIBHeader() + DIBRow()).Bytes();
  for (const std::string& body : {Body(pair.Bytes()), Svg(wmf)}) {
    EXPECT_NE(body.find("data:image/GIF;base64,"), std::string::npos) << body;
    // Decoding still works here because Pictures brings its own converter.
    const auto pics = Pictures(body);
    ASSERT_EQ(pics.size(), 1u);
    ASSERT_TRUE(pics[0]);
    EXPECT_EQ(pics[0]->Width(), 2);
    EXPECT_EQ(pics[0]->Height(), 1);
  }
  THtDocumentConverter::RegisterImageConverter(before);
}
