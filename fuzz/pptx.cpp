// Reads a presentation whose slide, layout, master and theme parts come from the
// input. Input: a flag byte (bit 0: pictures as links, bit 1: pictures off), then
// the four parts' XML separated by 0x01 bytes, in the order slide, layout, master,
// theme. The package supplies the presentation, the relationships, a picture, the
// table styles, and a chart, a diagram and an embedded object for graphic frames.
#include "fuzzstart.h"
#include "core/htmltokenizer.h"
#include "slides/pptxdocument.h"
#include "tests/zip/textpackage.h"

namespace {

// The entry point cuts the input into four XML strings, FuzzPresentationPackage sets them among
// constant parts, and the presentation reader turns the resulting package into HTML. As the
// relationships are constant, input XML can refer to the picture, chart, diagram and embedded
// object by a known id. Parts must point to at least four strings, since elements 0 to 3 are read
// without a check. They go in unescaped and unvalidated, so malformed XML meets the reader as it
// came.
TBytes FuzzPresentationPackage(const std::string* Parts) {
  // Ids and paths must stay in step across these entries. In the slide's relationships rId3 names
  // none.emf, which has no entry, and the picture and embedded object are just an eight-byte
  // signature followed by plain text. Both slide ids use rId2, so slide1.xml is listed twice. The
  // diagram takes two steps: data1.xml gives rId6, which the slide's relationships map to
  // drawing1.xml.
  const std::pair<const char16_t*, std::string> fixed[] = {
      {u"ppt/presentation.xml",
       "<p:presentation><p:sldMasterIdLst><p:sldMasterId r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>"
       "<p:sldId r:id=\"rId2\"/><p:sldId r:id=\"rId2\"/></p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/>"
       "<p:defaultTextStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr></p:defaultTextStyle></p:presentation>"},
      {u"ppt/_rels/presentation.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"slide\" Target=\"slides/slide1.xml\"/></Relationships>"},
      {u"ppt/slides/_rels/slide1.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"image\" Target=\"../media/image1.png\"/>"
       "<Relationship Id=\"rId3\" Type=\"image\" Target=\"../media/none.emf\"/>"
       "<Relationship Id=\"rId4\" Type=\"chart\" Target=\"../charts/chart1.xml\"/>"
       "<Relationship Id=\"rId5\" Type=\"diagramData\" Target=\"../diagrams/data1.xml\"/>"
       "<Relationship Id=\"rId6\" Type=\"diagramDrawing\" Target=\"../diagrams/drawing1.xml\"/>"
       "<Relationship Id=\"rId7\" Type=\"oleObject\" Target=\"../embeddings/oleObject1.bin\"/></Relationships>"},
      {u"ppt/tableStyles.xml",
       "<a:tblStyleLst><a:tblStyle styleId=\"{S}\"><a:wholeTbl><a:tcStyle><a:tcBdr><a:left><a:ln w=\"12700\">"
       "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></a:ln></a:left></a:tcBdr></a:tcStyle></a:wholeTbl>"
       "<a:firstRow><a:tcTxStyle b=\"on\"><a:schemeClr val=\"lt1\"/></a:tcTxStyle></a:firstRow><a:band1H>"
       "<a:tcStyle><a:fill><a:solidFill><a:srgbClr val=\"DDEEFF\"/></a:solidFill></a:fill></a:tcStyle></a:band1H>"
       "</a:tblStyle></a:tblStyleLst>"},
      {u"ppt/charts/chart1.xml",
       "<c:chartSpace><c:chart><c:plotArea><c:barChart><c:grouping val=\"clustered\"/><c:ser><c:tx><c:strRef>"
       "<c:strCache><c:pt idx=\"0\"><c:v>A</c:v></c:pt></c:strCache></c:strRef></c:tx><c:val><c:numRef><c:numCache>"
       "<c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea>"
       "</c:chart></c:chartSpace>"},
      {u"ppt/diagrams/data1.xml",
       "<dgm:dataModel><dgm:extLst><a:ext><dsp:dataModelExt relId=\"rId6\"/></a:ext></dgm:extLst></dgm:dataModel>"},
      {u"ppt/diagrams/drawing1.xml",
       "<dsp:drawing><dsp:spTree><dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"95250\" "
       "cy=\"95250\"/></a:xfrm></dsp:spPr><dsp:txBody><a:p><a:r><a:t>d</a:t></a:r></a:p></dsp:txBody></dsp:sp>"
       "</dsp:spTree></dsp:drawing>"},
      {u"ppt/embeddings/oleObject1.bin", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "short"},
      {u"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"slideMaster\" Target=\"../slideMasters/slideMaster1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"image\" Target=\"../media/image1.png\"/></Relationships>"},
      {u"ppt/slideMasters/_rels/slideMaster1.xml.rels",
       "<Relationships><Relationship Id=\"rId2\" Type=\"image\" Target=\"../media/image1.png\"/></Relationships>"},
      {u"ppt/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not really"},
      {u"ppt/slides/slide1.xml", Parts[0]},
      {u"ppt/slideLayouts/slideLayout1.xml", Parts[1]},
      {u"ppt/slideMasters/slideMaster1.xml", Parts[2]},
      {u"ppt/theme/theme1.xml", Parts[3]},
  };
  return TextPackage(fixed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initializer of a static runs on the first call only, so the readers start once per
  // process, not once per input.
  static const bool started = [] {
    StartDocumentReaders();
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  std::string parts[4];
  size_t part = 0;
  for (size_t i = 1; i < size; ++i) {
    // Only the first three 0x01 bytes separate; later ones stay in the theme. After the flag byte,
    // a 01 b 01 01 c 01 d gives "a", "b", an empty master and a theme of c, 0x01, d. With fewer
    // separators the remaining parts are empty.
    if (data[i] == 1 && part < 3) ++part;
    else parts[part] += char(data[i]);
  }
  TPPTXDocument doc;
  // Both bits switch something off, so a zero flag byte embeds pictures, and 2 disables images
  // while EmbedImages stays true.
  doc.EmbedImages = (data[0] & 1) == 0;
  doc.ImagesEnabled = (data[0] & 2) == 0;
  // Just the exception types caught below count as a normal refusal; another type leaves the
  // function and ends the run as a crash.
  try {
    doc.LoadFromBytes(FuzzPresentationPackage(parts));
    doc.GetHTML();
    for (const THtTOCRec& r : doc.TOC) (void)r.Text.size();
  } catch (const EHtOfficeException&) {
  } catch (const EConvertError&) {
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {
  } catch (const EZipException&) {
  }
  return 0;
}
