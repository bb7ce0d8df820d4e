// A package document with a theme, and spreadsheet shapes made from XML text,
// for the shape model's tests.
#pragma once

#include <memory>

#include "convert/oodocument.h"
#include "shapes/xlsxdrawing.h"
#include "tests/zip/textpackage.h"

inline const char* const kShapeTestTheme =
    "<a:theme><a:themeElements><a:clrScheme name=\"t\">"
    "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
    "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
    "</a:clrScheme>"
    "<a:fontScheme><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill/></a:fillStyleLst>"
    "<a:lnStyleLst><a:ln w=\"19050\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln><a:ln/>"
    "</a:lnStyleLst><a:bgFillStyleLst/></a:fmtScheme></a:themeElements></a:theme>";

// A zip package of the given parts, with the test theme.
inline TBytes ShapeTestPackage(std::vector<std::pair<String, std::string>> Parts) {
  Parts.emplace_back(u"xl/theme/theme1.xml", kShapeTestTheme);
  return TextPackage(Parts);
}

// A document holding the test theme and the given parts.
inline std::unique_ptr<TXLSXDrawingPackage> ShapeTestDocument(std::vector<std::pair<String, std::string>> Parts = {}) {
  auto d = std::make_unique<TXLSXDrawingPackage>();
  d->LoadFromBytes(ShapeTestPackage(std::move(Parts)));
  return d;
}

// A spreadsheet shape over a parsed element; owns the element.
struct TShapeFromXML {
  std::unique_ptr<THtXMLNode> Tree;
  TXLSXShape Shape;
  TShapeFromXML(TOODocument* Document, const String& XML) : Tree(std::make_unique<THtXMLNode>(XML)), Shape(Document) {
    Shape.Node = Tree.get();
  }
};
