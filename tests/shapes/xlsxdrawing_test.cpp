/*
 * Parses small drawing XML strings and checks the HTML overlay that ReadXLSXDrawing stores in a
 * TXLSXOverlayMap. Anchor, Corner and RectShape assemble the XML, ReadDrawing wraps it in a root
 * element and runs the reader, and the tests look up the result by row and column. The document
 * supplies the theme, relationships and media parts that the drawing refers to. Expected pixel
 * values follow from 9525 drawing units per pixel.
 */
#include <gtest/gtest.h>

#include "core/urlcoding.h"
#include "shapes/xlsxdrawing.h"
#include "shapetest.h"

namespace {

String Anchor(const String& From, const String& To, const String& Content) {
  return u"<xdr:twoCellAnchor><xdr:from>" + From + u"</xdr:from><xdr:to>" + To + u"</xdr:to>" + Content +
         u"</xdr:twoCellAnchor>";
}

// The column comes first here, but TXLSXOverlayMap::At takes the row first: Corner(1, 0, 2, 0) is
// found at At(2, 1).
String Corner(Integer Col, Integer ColOff, Integer Row, Integer RowOff) {
  return u"<xdr:col>" + IntToStr(Col) + u"</xdr:col><xdr:colOff>" + IntToStr(ColOff) + u"</xdr:colOff><xdr:row>" +
         IntToStr(Row) + u"</xdr:row><xdr:rowOff>" + IntToStr(RowOff) + u"</xdr:rowOff>";
}

// The size is fixed at 952500 by 476250 units, which is 100 by 50 px, and the 19050 outline is 2
// px wide. X and Y are the shape's own position, which a cell anchor may override.
String RectShape(const String& Name, Integer X, Integer Y) {
  return u"<xdr:sp><xdr:nvSpPr><xdr:cNvPr name=\"" + Name + u"\"/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"" +
         IntToStr(X) + u"\" y=\"" + IntToStr(Y) + u"\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>"
         u"<a:prstGeom prst=\"rect\"/><a:ln w=\"19050\"/></xdr:spPr></xdr:sp>";
}

// The eight signature bytes of a PNG and then filler, so nothing here can depend on decoding the
// image.
const std::string kPNG = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";
// Targets are relative to the drawing's folder: from xl/drawings, ../media/image1.png leads to
// xl/media/image1.png.
const char* const kDrawingRels =
    "<Relationships><Relationship Id=\"rId1\" Target=\"../media/image1.png\"/>"
    "<Relationship Id=\"rId2\" Target=\"../charts/chart1.xml\"/></Relationships>";

// The name drawing1.xml ties the XML to the relationships part drawing1.xml.rels that some tests
// add. The tree is gone on return, so the map must not point into it.
void ReadDrawing(TOODocument* Doc, TXLSXOverlayMap& Sheet, const String& Anchors) {
  THtXMLNode tree(u"<xdr:wsDr>" + Anchors + u"</xdr:wsDr>");
  ReadXLSXDrawing(Doc, Sheet, &tree, u"drawing1.xml");
}

}  // namespace

TEST(XLSXDrawing, ShapesAnchoredToCells) {
  auto doc = ShapeTestDocument();
  TXLSXOverlayMap sheet;
  ReadDrawing(doc.get(), sheet,
              Anchor(Corner(1, 95250, 2, 190500), Corner(3, 0, 5, 0), RectShape(u"a", 5000000, 5000000)) +
                  Anchor(Corner(1, 0, 2, 0), Corner(1, 0, 2, 0), RectShape(u"b", 0, 0)) +
                  u"<xdr:oneCellAnchor><xdr:from>" + Corner(7, 0, 7, 0) + u"</xdr:from>" + RectShape(u"c", 0, 0) +
                  u"</xdr:oneCellAnchor>");
  // The first two anchors share one cell, and the one-cell anchor at row 7 adds no entry.
  ASSERT_EQ(sheet.Cells.size(), 1u);
  const auto& cell = sheet.At(2, 1);
  // Spans of the last anchor; both shapes in document order, each at its anchor's
  // offsets less half its 2 px outline, whatever its own position.
  EXPECT_EQ(cell.Cols, 1);
  EXPECT_EQ(cell.Rows, 1);
  // 95250 / 9525 = 10 and 190500 / 9525 = 20, each less 1 px for half the outline. The shape's own
  // 5000000 plays no part.
  const String first = u"<div class=\"shape\" style=\"position: absolute; width: 100px; height:50px;left:9px;top:19px;";
  const String second = u"<div class=\"shape\" style=\"position: absolute; width: 100px; height:50px;left:-1px;top:-1px;";
  ASSERT_NE(cell.Overlay.find(first), String::npos) << ToUTF8(cell.Overlay);
  EXPECT_GT(cell.Overlay.find(second), cell.Overlay.find(first));

  TXLSXOverlayMap one;
  ReadDrawing(doc.get(), one, Anchor(Corner(1, 95250, 2, 190500), Corner(3, 0, 5, 0), RectShape(u"a", 0, 0)));
  // Spans include both end cells: columns 1 to 3 make 3, and rows 2 to 5 make 4.
  EXPECT_EQ(one.At(2, 1).Cols, 3);
  EXPECT_EQ(one.At(2, 1).Rows, 4);
}

// Group members move by the anchor's offsets less the group's child offset.
TEST(XLSXDrawing, GroupsShiftTheirMembers) {
  auto doc = ShapeTestDocument();
  TXLSXOverlayMap sheet;
  ReadDrawing(doc.get(), sheet,
              Anchor(Corner(0, 0, 0, 0), Corner(4, 0, 4, 0),
                     u"<xdr:grpSp><xdr:grpSpPr><a:xfrm><a:chOff x=\"914400\" y=\"0\"/></a:xfrm></xdr:grpSpPr>" +
                         RectShape(u"a", 914400, 0) + u"<xdr:grpSp>" + RectShape(u"b", 1828800, 95250) +
                         u"</xdr:grpSp><xdr:pic/></xdr:grpSp>"));
  const String& overlay = sheet.At(0, 0).Overlay;
  // Shape a sits exactly at the child offset, 914400 - 914400 = 0, which leaves only the -1 px for
  // the outline.
  EXPECT_NE(overlay.find(u"left:-1px;top:-1px;"), String::npos) << ToUTF8(overlay);
  // The inner group has no offset of its own, so the outer one still applies: (1828800 - 914400) /
  // 9525 = 96, less 1 gives 95. The empty picture beside it is passed over without an error.
  EXPECT_NE(overlay.find(u"left:95px;top:9px;"), String::npos) << ToUTF8(overlay);
  TXLSXOverlayMap bad;
  // A child offset that is present but lacks x is a conversion error and is not taken as 0,
  // whereas a group without any properties, like the inner one above, is accepted.
  EXPECT_THROW(ReadDrawing(doc.get(), bad,
                           Anchor(Corner(0, 0, 0, 0), Corner(0, 0, 0, 0),
                                  u"<xdr:grpSp><xdr:grpSpPr><a:xfrm><a:chOff y=\"0\"/></a:xfrm></xdr:grpSpPr></xdr:grpSp>")),
               EConvertError);
}

TEST(XLSXDrawing, PicturesAndCharts) {
  auto doc = ShapeTestDocument({{u"xl/drawings/_rels/drawing1.xml.rels", kDrawingRels},
                                {u"xl/media/image1.png", kPNG},
                                {u"xl/charts/chart1.xml", "<c:chartSpace/>"}});
  const String picture = u"<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill></xdr:pic>";
  const String chart = u"<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rId2\"/></a:graphicData></a:graphic>"
                       u"</xdr:graphicFrame>";
  TXLSXOverlayMap sheet;
  ReadDrawing(doc.get(), sheet,
              Anchor(Corner(1, 0, 1, 0), Corner(2, 0, 2, 0), RectShape(u"a", 0, 0)) +
                  Anchor(Corner(1, 0, 1, 0), Corner(2, 0, 3, 0), picture) +
                  Anchor(Corner(4, 0, 4, 0), Corner(9, 0, 9, 0), chart) +
                  Anchor(Corner(6, 0, 6, 0), Corner(6, 0, 6, 0),
                         u"<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId9\"/></xdr:blipFill></xdr:pic>"));
  // The picture replaces the shape; its media type comes from its bytes.
  const TBytes bytes(kPNG.begin(), kPNG.end());
  EXPECT_EQ(sheet.At(1, 1).Overlay,
            u"<img style=\"width:100%; max-height:100%\" src=\"data:image/png;base64," + BytesToBase64(bytes) + u"\">");
  // Rows 1 to 3 of the picture's anchor; the earlier shape's anchor would have given 2.
  EXPECT_EQ(sheet.At(1, 1).Rows, 3);
  // The chart becomes a placeholder element that names the root of the chart part, here sized 400
  // by 300 with no size given in the frame.
  EXPECT_EQ(sheet.At(4, 4).Overlay, u"<chart root=\"c:chartSpace\" width=\"400\" height=\"300\"/>");
  // An id without a relationship leaves the overlay, with its spans set.
  EXPECT_EQ(sheet.At(6, 6).Overlay, u"");
  EXPECT_EQ(sheet.At(6, 6).Cols, 1);

  // With embedding off, the source is the prefix followed by the part's path, and the quote in the
  // prefix has to be escaped to stay inside the attribute. Both settings stay on doc, so later
  // reads through it would link as well.
  doc->EmbedImages = false;
  doc->ImageURLPrefix = u"pics?n=\"";
  TXLSXOverlayMap lazy;
  ReadDrawing(doc.get(), lazy, Anchor(Corner(0, 0, 0, 0), Corner(0, 0, 0, 0), picture));
  EXPECT_EQ(lazy.At(0, 0).Overlay,
            u"<img style=\"width:100%; max-height:100%\" loading=\"lazy\" src=\"pics?n=&quot;xl/media/image1.png\">");

  // The relationship exists but its target part does not. That throws, unlike the unknown id rId9
  // above, which just leaves an empty overlay.
  auto missing = ShapeTestDocument({{u"xl/drawings/_rels/drawing1.xml.rels", kDrawingRels}});
  TXLSXOverlayMap none;
  EXPECT_ANY_THROW(ReadDrawing(missing.get(), none, Anchor(Corner(0, 0, 0, 0), Corner(0, 0, 0, 0), picture)));
}
