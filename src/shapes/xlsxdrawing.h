// Spreadsheet drawings: the DrawingML shapes, groups, charts and pictures of a
// worksheet's drawing part, placed into the overlays of the cells where their
// two-cell anchors start.
#pragma once

#include <map>

#include "convert/oodocument.h"
#include "shapes/msoshape.h"

// A shape of a spreadsheet drawing ("xdr:sp" or "xdr:cxnSp"); lives while its
// HTML is written.
class TXLSXShape : public TMSOShape {
  VM_CLASS(TXLSXShape, TMSOShape)
 public:
  explicit TXLSXShape(TOODocument* Document);

  String GetPrefix() override { return u"xdr:"; }
  // Picture fills of spreadsheet shapes are not drawn.
  String PictureToHTML(THtXMLNode* Blip, THtXMLNode* Rels, Integer Width, Integer Height,
                       const String& Style) override {
    return String();
  }
  String ColorToCSS(THtXMLNode* ANode, const String& PlaceholderColor, bool SVGGradient) override;
  TOODocument* GetDocument() override;
};

// The overlay fields of one cell of the sheet being read.
struct TXLSXCellOverlay {
  String* Overlay = nullptr;
  uint16_t* Cols = nullptr;
  uint16_t* Rows = nullptr;
};

// What the worksheet reader gives the drawing reader: its cells (made when
// missing) and its chart renderer.
class IXLSXDrawingSheet {
 public:
  virtual ~IXLSXDrawingSheet() = default;
  virtual TXLSXCellOverlay CellAt(Integer Row, Integer Col) = 0;
  // The HTML of a chart part's tree at Width x Height pixels.
  virtual String ChartToHTML(THtXMLNode* ChartSpace, Integer Width, Integer Height) = 0;
};

// A workbook package read for its drawings alone: the package and its theme.
class TXLSXDrawingPackage : public TOODocument {
  VM_CLASS(TXLSXDrawingPackage, TOODocument)
 public:
  void Parse() override;
};

// Overlays kept by (row, column), with charts written as an empty chart element
// naming the part's root and the size: the sheet of the probe, tests and fuzzing.
class TXLSXOverlayMap : public IXLSXDrawingSheet {
 public:
  struct TCell {
    String Overlay;
    uint16_t Cols = 0, Rows = 0;
  };
  std::map<std::pair<Integer, Integer>, TCell> Cells;
  TCell& At(Integer Row, Integer Col) { return Cells[{Row, Col}]; }
  TXLSXCellOverlay CellAt(Integer Row, Integer Col) override;
  String ChartToHTML(THtXMLNode* ChartSpace, Integer Width, Integer Height) override;
};

// Every two-cell anchor of the drawing Tree into the sheet's overlays. PartName is
// the drawing's file name without folders (drawing1.xml).
void ReadXLSXDrawing(TOODocument* Document, IXLSXDrawingSheet& Sheet, THtXMLNode* Tree, const String& PartName);
// The shapes of a group (nested groups included) into the overlay of (Row, Col).
void GroupShapesToHTML(TOODocument* Document, IXLSXDrawingSheet& Sheet, THtXMLNode* Group, Integer ChOffX,
                       Integer ChOffY, Integer Row, Integer Col, Integer RowOff, Integer ColOff);
