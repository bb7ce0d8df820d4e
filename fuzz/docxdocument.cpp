// Runs DOCX packages through the reader: the styled HTML, the style sheet, the
// resources and the services the node writers call. Input: one flag byte (bits
// 0-2 as the other office targets; bit 3: part limit 1; bit 4: row limit 3), then
// word/document.xml, word/styles.xml, word/_rels/document.xml.rels and
// word/numbering.xml separated by NUL bytes. Content types, core properties,
// comments, a font table with a damaged embedded font, a header, a footer, a
// chart, a picture and a truncated metafile are fixed.
#include "fuzzdocx.h"
#include "fuzzoffice.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "pdf/readers_init.h"
#include "word/docxdocument.h"
#include "word/word_init.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    InitializeCSS();
    InitializeFonts();
    InitializeWordReaders();
    // The preset shapes of drawings live under the document readers' start-up.
    InitializeDocumentReaders();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const TBytes package = DOCXFuzzPackage(
      data + 1, size - 1,
      {u"word/document.xml", u"word/styles.xml", u"word/_rels/document.xml.rels", u"word/numbering.xml"},
      {{u"[Content_Types].xml", "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
       {u"docProps/core.xml",
        "<cp:coreProperties><dc:title>t</dc:title><dcterms:created>2020-01-02T03:04:05Z</dcterms:created>"
        "</cp:coreProperties>"},
       {u"word/comments.xml", "<w:comments><w:comment w:id=\"0\"><w:p><w:r><w:t>c</w:t></w:r></w:p></w:comment>"
                              "</w:comments>"},
       {u"word/fontTable.xml", "<w:fonts><w:font w:name=\"F\"><w:embedRegular r:id=\"rId1\" "
                               "w:fontKey=\"{00112233-4455-6677-8899-AABBCCDDEEFF}\"/></w:font></w:fonts>"},
       {u"word/_rels/fontTable.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"fonts/f.odttf\"/>"
                                          "</Relationships>"},
       {u"word/fonts/f.odttf", "not a font program, far too short"},
       // Running parts and a chart the fuzzed relationships can name: a header
       // whose own section names it again, a footer without relationships.
       {u"word/header1.xml",
        "<w:hdr><w:tbl><w:tr><w:tc><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE"
        "</w:instrText></w:r></w:p></w:tc></w:tr></w:tbl><w:sectPr><w:headerReference w:type=\"default\" "
        "r:id=\"rId1\"/></w:sectPr></w:hdr>"},
       {u"word/_rels/header1.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"header1.xml\"/>"
                                        "</Relationships>"},
       {u"word/footer1.xml", "<w:ftr><w:p><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></w:p></w:ftr>"},
       {u"word/charts/chart1.xml",
        "<c:chartSpace><c:chart><c:plotArea><c:barChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\">"
        "<c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>"
        "</c:chartSpace>"},
       // Pictures the fuzzed relationships can name: PNG bytes and a metafile
       // that ends inside its header.
       {u"word/media/image1.png", "\x89PNG\r\n\x1a\n not really a picture"},
       {u"word/media/image2.emf", "\x01\0\0\0\x6c\0\0\0\0\0\0\0"}});
  TDOCXDocument doc;
  SetOfficeFuzzFlags(doc, data[0]);
  if (data[0] & 8) doc.MaxParts = 1;
  if (data[0] & 16) doc.MaxRows = 3;
  try {
    doc.LoadFromBytes(package);
  } catch (const EHtXML&) {
    return 0;
  } catch (const EConvertError&) {
    return 0;
  } catch (const EHtOfficeException&) {
    // A metafile that does not read.
    return 0;
  }
  (void)doc.GetStyledHTML();
  (void)doc.GetText(THtTextCallback());
  if (doc.TextOnly) return 0;
  String path;
  for (const char16_t* id : {u"rId1", u"rId2", u"'"}) (void)doc.ReadRelationshipPart(id, path);
  (void)doc.PageWidth();
  (void)doc.PageHeight();
  if (THtXMLNode* body = doc.Body()) {
    Integer n = 0;
    for (THtNode* c : body->Children()) {
      if (auto* p = dynamic_cast<TDOCXNode*>(c)) {
        doc.AddTOCEntry(p);
        (void)doc.FindStyle(p->GetStyleId());
        (void)p->StyleNode();
      }
      if (++n > 50) break;
    }
  }
  doc.AddContentType(u"a.png");
  doc.TouchCatalogItem(u"word/header1.xml");
  return 0;
}
