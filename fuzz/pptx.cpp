// Reads a presentation whose slide, layout, master and theme parts come from the
// input. Input: a flag byte (bit 0: pictures as links, bit 1: pictures off), then
// the four parts' XML separated by 0x01 bytes, in the order slide, layout, master,
// theme. The package supplies the presentation, the relationships and a picture.
#include "core/core_init.h"
#include "core/htmltokenizer.h"
#include "pdf/readers_init.h"
#include "slides/pptxdocument.h"
#include "tests/zip/textpackage.h"

namespace {

TBytes FuzzPresentationPackage(const std::string* Parts) {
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
       "<Relationship Id=\"rId3\" Type=\"image\" Target=\"../media/none.emf\"/></Relationships>"},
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
  static const bool started = [] {
    InitializeCore();
    InitializeDocumentReaders();
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  std::string parts[4];
  size_t part = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 1 && part < 3) ++part;
    else parts[part] += char(data[i]);
  }
  TPPTXDocument doc;
  doc.EmbedImages = (data[0] & 1) == 0;
  doc.ImagesEnabled = (data[0] & 2) == 0;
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
