/*
 * Walks the two-cell anchors of a drawing tree and writes what they hold as HTML into the overlay
 * of the cell where each anchor starts. ReadXLSXDrawing sets the cell's spans first, then looks
 * for a shape or connector, a group, a chart and a picture. Shapes and groups are drawn through a
 * short-lived TXLSXShape and appended to the overlay. Charts and pictures are found by
 * relationship id in the drawing's own relationships part. The worksheet is reached only through
 * IXLSXDrawingSheet, which TXLSXOverlayMap implements with a map of cells.
 */
#include "shapes/xlsxdrawing.h"

#include "convert/oodocument.h"
#include "convert/officeutils.h"
#include "core/markupescape.h"
#include "core/urlcoding.h"
#include "draw/image.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(TXLSXShape)
VM_IMPLEMENT_CLASS(TXLSXDrawingPackage)

namespace {

// Groups nest in documents without limit; deeper ones are not drawn.
constexpr Integer kMaxDrawingGroupDepth = 64;

// The text of a child as an integer, 0 when missing or malformed.
Integer DrawingNumber(THtXMLNode* Parent, StringView Child) {
  THtXMLNode* n = Parent ? Parent->NodebyName(Child) : nullptr;
  return n ? StrToIntDef(Trim(n->TextContent()), 0) : 0;
}

// The relationships of xl/drawings/drawing1.xml are read from xl/drawings/_rels/drawing1.xml.rels.
// BaseFolder is set here because the targets in that part are relative to the drawing's folder.
// The caller owns the result, and nodes found in it live no longer than it does.
std::unique_ptr<TOORelations> DrawingRelations(TOODocument* Document, const String& PartName) {
  auto rels = std::unique_ptr<TOORelations>(static_cast<TOORelations*>(
      Document->LoadXMLPart(u"xl/drawings/_rels/" + PartName + u".rels", NodeClassOf<TOORelations>()).release()));
  rels->BaseFolder = u"xl/drawings/";
  return rels;
}

// Clearing the callback's flag ends the search at the first hit; null when the path matches
// nothing.
THtXMLNode* FirstDrawingMatch(THtXMLNode* Anchor, const String& Path) {
  THtXMLNode* found = nullptr;
  Anchor->XPath(Path, [&](THtNode* n, bool& more) {
    found = static_cast<THtXMLNode*>(n);
    more = false;
  });
  return found;
}

THtXMLNode* RelationshipById(THtXMLNode* Rels, const String& Id) { return FindRelationById(Rels, Id); }

void GroupShapes(TOODocument* Document, IXLSXDrawingSheet& Sheet, THtXMLNode* Group, Integer ChOffX, Integer ChOffY,
                 Integer Row, Integer Col, Integer RowOff, Integer ColOff, Integer Depth) {
  // The outermost group has depth 0, so groups down to depth 64 are drawn and the recursion stays
  // bounded on hostile nesting.
  if (Depth > kMaxDrawingGroupDepth) return;
  for (THtNode* n : Group->Children()) {
    auto* child = static_cast<THtXMLNode*>(n);
    const String& tag = child->Tag();
    if (tag == u"xdr:sp" || tag == u"xdr:cxnSp") {
      TXLSXShape shape(Document);
      shape.Node = child;
      // Children are placed in the group's own coordinate space, so its origin is taken off and
      // the anchor's offset in the cell added: with ColOff 10 and ChOffX 100 the shape is given
      // -90.
      const String html = shape.AsHTML(true, false, Single(ColOff - ChOffX), Single(RowOff - ChOffY));
      *Sheet.CellAt(Row, Col).Overlay += html;
    } else if (tag == u"xdr:grpSp") {
      // A nested group keeps the outermost group's origin and the same cell; only the depth
      // changes.
      GroupShapes(Document, Sheet, child, ChOffX, ChOffY, Row, Col, RowOff, ColOff, Depth + 1);
    }
  }
}

}  // namespace

void TXLSXDrawingPackage::Parse() {
  TOODocument::Parse();
  FThemePart = LoadXMLPart(u"xl/theme/theme1.xml");
}

// The pointers lead into a map node, which std::map never moves, so they stay valid while further
// cells are added.
TXLSXCellOverlay TXLSXOverlayMap::CellAt(Integer Row, Integer Col) {
  TCell& c = At(Row, Col);
  return {&c.Overlay, &c.Cols, &c.Rows};
}

String TXLSXOverlayMap::ChartToHTML(THtXMLNode* ChartSpace, Integer Width, Integer Height) {
  return u"<chart root=\"" + EncodeHTMLAttr(ChartSpace->Tag()) + u"\" width=\"" + IntToStr(Width) + u"\" height=\"" +
         IntToStr(Height) + u"\"/>";
}

// Node is not set here: the caller assigns it before asking for the HTML.
TXLSXShape::TXLSXShape(TOODocument* Document) { Owner = Document; }

// Style references are resolved through the theme in both modes: a preset
// whose only fill is a style reference keeps its theme colour.
String TXLSXShape::ColorToCSS(THtXMLNode* ANode, const String& PlaceholderColor, bool SVGGradient) {
  return GetDocument()->ResolveColor(ANode, PlaceholderColor, false);
}

// The cast relies on the constructor having stored a TOODocument in Owner.
TOODocument* TXLSXShape::GetDocument() { return static_cast<TOODocument*>(Owner); }

void GroupShapesToHTML(TOODocument* Document, IXLSXDrawingSheet& Sheet, THtXMLNode* Group, Integer ChOffX,
                       Integer ChOffY, Integer Row, Integer Col, Integer RowOff, Integer ColOff) {
  GroupShapes(Document, Sheet, Group, ChOffX, ChOffY, Row, Col, RowOff, ColOff, 0);
}

void ReadXLSXDrawing(TOODocument* Document, IXLSXDrawingSheet& Sheet, THtXMLNode* Tree, const String& PartName) {
  std::vector<THtXMLNode*> anchors;
  // The anchors are gathered before any is handled, so the search is over by the time other parts
  // are loaded.
  Tree->XPath(u"//xdr:twoCellAnchor", [&](THtNode* n, bool&) { anchors.push_back(static_cast<THtXMLNode*>(n)); });
  for (THtXMLNode* anchor : anchors) {
    THtXMLNode* from = anchor->NodebyName(u"xdr:from");
    THtXMLNode* to = anchor->NodebyName(u"xdr:to");
    const Integer col = DrawingNumber(from, u"xdr:col"), row = DrawingNumber(from, u"xdr:row");
    const Integer colOff = EMUToPixels(DrawingNumber(from, u"xdr:colOff"));
    const Integer rowOff = EMUToPixels(DrawingNumber(from, u"xdr:rowOff"));
    const Integer toCol = DrawingNumber(to, u"xdr:col"), toRow = DrawingNumber(to, u"xdr:row");
    // The spans count both end cells: an anchor from column 2 to column 5 gets Cols 4. They are
    // written before the content is known, so also for an anchor that ends up drawing nothing.
    const TXLSXCellOverlay cell = Sheet.CellAt(row, col);
    *cell.Cols = uint16_t(toCol - col + 1);
    *cell.Rows = uint16_t(toRow - row + 1);

    THtXMLNode* shapeNode = anchor->NodebyName(u"xdr:sp");
    if (!shapeNode) shapeNode = anchor->NodebyName(u"xdr:cxnSp");
    if (shapeNode) {
      TXLSXShape shape(Document);
      shape.Node = shapeNode;
      const String html = shape.AsHTML(true, true, Single(colOff), Single(rowOff));
      *Sheet.CellAt(row, col).Overlay += html;
      continue;
    }
    if (THtXMLNode* group = anchor->NodebyName(u"xdr:grpSp")) {
      Integer chOffX = 0, chOffY = 0;
      // Without a child offset the origin stays 0, 0 and the children's coordinates count as they
      // are.
      if (THtXMLNode* chOff = group->NodebyName(u"xdr:grpSpPr/a:xfrm/a:chOff")) {
        chOffX = EMUToPixels(chOff->GetAttrI(u"x"));
        chOffY = EMUToPixels(chOff->GetAttrI(u"y"));
      }
      GroupShapesToHTML(Document, Sheet, group, chOffX, chOffY, row, col, rowOff, colOff);
    }
    THtXMLNode* chart = FirstDrawingMatch(anchor, u"xdr:graphicFrame/a:graphic/a:graphicData/c:chart");
    if (chart) {
      auto rels = DrawingRelations(Document, PartName);
      if (THtXMLNode* rel = RelationshipById(rels.get(), chart->Attr(u"r:id"))) {
        const String& target = rel->Attr(u"Target");
        const size_t slash = target.find(u'/');
        // Everything up to the first slash is replaced by the package folder:
        // "../charts/chart1.xml" becomes "xl/charts/chart1.xml".
        const String part = u"xl/" + (slash == String::npos ? String() : target.substr(slash + 1));
        auto tree = Document->LoadXMLPart(part);
        *Sheet.CellAt(row, col).Overlay = Sheet.ChartToHTML(tree.get(), 400, 300);
      }
      // An anchor with a chart is finished here even when its relationship was not found.
      continue;
    }
    THtXMLNode* blip = FirstDrawingMatch(anchor, u"xdr:pic/xdr:blipFill/a:blip");
    if (!blip) continue;
    auto rels = DrawingRelations(Document, PartName);
    THtXMLNode* rel = RelationshipById(rels.get(), blip->Attr(u"r:embed"));
    if (!rel) continue;
    const String path = rels->RelativetoAbsolute(rel->Attr(u"Target"));
    // Either the picture's bytes go into the page as a data URL, or the page links to the part's
    // path behind ImageURLPrefix and the browser loads it when needed.
    if (Document->EmbedImages) {
      TBytes bytes;
      Document->Zip()->Read(path, bytes);
      // The media type comes from the bytes: documents name pictures freely.
      const String type = ImageFormatMimeType(THtImage::SniffFormat(bytes.data(), bytes.size()));
      *Sheet.CellAt(row, col).Overlay =
          u"<img style=\"width:100%; max-height:100%\" src=\"data:" + type + u";base64," + BytesToBase64(bytes) + u"\">";
    } else {
      *Sheet.CellAt(row, col).Overlay = u"<img style=\"width:100%; max-height:100%\" loading=\"lazy\" src=\"" +
                                        EncodeHTMLAttr(Document->ImageURLPrefix + path) + u"\">";
    }
  }
}
