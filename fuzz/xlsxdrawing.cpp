// Reads spreadsheet drawing parts into a sheet's cell overlays. Input: a flag byte
// (bit 0: pictures as links, not embedded), then the drawing part's XML. The
// package holds the drawing's relationships (rId1 a picture, rId2 a chart, rId3 a
// missing part), the picture, the chart and a theme.
#include "fuzzstart.h"
#include "convert/oodocument.h"
#include "core/htmltokenizer.h"
#include "shapes/xlsxdrawing.h"
#include "tests/zip/textpackage.h"

namespace {

TBytes FuzzDrawingPackage() {
  const std::pair<const char16_t*, std::string> parts[] = {
      {u"xl/drawings/_rels/drawing1.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Target=\"../media/image1.png\"/><Relationship Id=\"rId2\" "
       "Target=\"../charts/chart1.xml\"/><Relationship Id=\"rId3\" Target=\"../media/none.png\"/></Relationships>"},
      {u"xl/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not really"},
      {u"xl/charts/chart1.xml", "<c:chartSpace/>"},
      {u"xl/theme/theme1.xml",
       "<a:theme><a:themeElements><a:clrScheme><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme>"
       "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:gradFill/>"
       "</a:fillStyleLst><a:lnStyleLst><a:ln w=\"9525\"/></a:lnStyleLst></a:fmtScheme></a:themeElements></a:theme>"}};
  return TextPackage(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TBytes package = [] {
    StartDocumentReaders();
    return FuzzDrawingPackage();
  }();
  if (size == 0) return 0;
  TXLSXDrawingPackage doc;
  doc.LoadFromBytes(package);
  doc.EmbedImages = (data[0] & 1) == 0;
  TXLSXOverlayMap sheet;
  try {
    THtXMLNode tree(UTF8ToString(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
    ReadXLSXDrawing(&doc, sheet, &tree, u"drawing1.xml");
  } catch (const EHtOfficeException&) {
  } catch (const EConvertError&) {
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {
  } catch (const EZipException&) {
  }
  return 0;
}
