// Draws geometries through the shape evaluator. Input: a flag byte (bit 0: the
// text is a preset definition without prefixes, else an a:custGeom of a
// document; bits 1-3: the dash kind; bit 4: a picture fill; bit 5: a gradient
// fill; bit 6: a zero-height box), then the geometry's XML text.
#include "convert/officedocument.h"
#include "core/htmltokenizer.h"
#include "fuzzshapes.h"
#include "shapes/ooshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ShapeFuzzReady(size)) return 0;
  const uint8_t flags = data[0];
  const String xml = UTF8ToString(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  String fill = u"#808080";
  if (flags & 16) fill = u"data:image/png;base64,AAAA";
  if (flags & 32) fill = u"<linearGradient id=\"g\"><stop offset=\"0%\" stop-color=\"#fff\"/></linearGradient>";
  try {
    TOOShape shape(xml, flags & 1 ? u"" : u"a:");
    THtXMLNode adjust(u"<a:avLst><a:gd name=\"adj\" fmla=\"val 30000\"/><a:gd name=\"adj1\" fmla=\"pin 0 adj 9\"/></a:avLst>");
    shape.AdjustValues = &adjust;
    shape.SetGuide(u"adj2", 12345, String());
    const TRectF box{0, 0, 120, flags & 64 ? 0.0f : 80.0f};
    (void)shape.AsSVG(box, fill, u"#000", u"1px", u"", u"<p>t</p>", Byte((flags >> 1) & 7));
    // A second drawing starts from the first one's guides.
    (void)shape.AsSVG({0, 0, 7, 3}, u"#fff", String(), u"1px", u"", String(), 0);
  } catch (const EHtOfficeException&) {
  } catch (const EConvertError&) {
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {
  }
  return 0;
}
