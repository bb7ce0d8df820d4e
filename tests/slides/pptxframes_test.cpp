/*
 * Checks how graphic frames on a slide (tables, charts, diagrams and unknown data) become HTML.
 * Small string builders put the XML of a frame together, FrameSlideHTML loads it in a one-slide
 * deck made in memory, and the tests search the resulting HTML for exact fragments. Each call
 * loads a new document; the chart renderer is set outside the document, so the second test
 * installs it for its loop and then removes it.
 */
#include <gtest/gtest.h>

#include "slidestest.h"

namespace {

// At 9525 EMU per pixel (914400 per inch, 96 pixels per inch) the box is 952500 / 9525 = 100 px
// from the left, 50 px from the top, 400 px wide and 200 px high. The expected styles below repeat
// these numbers, so change them together.
const std::string kFrameXfrm =
    "<p:xfrm><a:off x=\"952500\" y=\"476250\"/><a:ext cx=\"3810000\" cy=\"1905000\"/></p:xfrm>";

// The graphicData element gets no uri attribute, so the element passed as Data is what tells a
// table from a chart or a diagram.
std::string FrameOf(const std::string& Data) {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"f\"/><p:cNvGraphicFramePr/><p:nvPr/>"
         "</p:nvGraphicFramePr>" + kFrameXfrm + "<a:graphic><a:graphicData>" + Data +
         "</a:graphicData></a:graphic></p:graphicFrame>";
}

// Attrs is glued to the tag name, so a non-empty value must start with a space. Props is the
// cell's tcPr element, which DrawingML places after the text body.
std::string FrameCell(const std::string& Attrs, const std::string& Paragraphs, const std::string& Props = "") {
  return "<a:tc" + Attrs + "><a:txBody><a:bodyPr/>" + Paragraphs + "</a:txBody>" + Props + "</a:tc>";
}

std::string FramePara(const std::string& Text) { return "<a:p><a:r><a:t>" + Text + "</a:t></a:r></a:p>"; }

// Errors from loading or from GetHTML pass through to the caller; the EXPECT_THROW on a malformed
// span relies on that.
String FrameSlideHTML(const std::string& Tree, const TSlideTestParts& Extra = {}) {
  auto d = SlideTestDocument(SlideTestDeck({Tree}, Extra));
  return d->GetHTML();
}

TEST(PPTXFrames, TablesWithStylesSpansAndEveryParagraph) {
  // Each section sets its own mark, so the HTML shows which sections were applied: a left border
  // for the whole table, one fill for band 1, another for the first column, bold accent2 text for
  // the first row.
  const std::string styles =
      "<a:tblStyleLst><a:tblStyle styleId=\"{S}\">"
      "<a:wholeTbl><a:tcStyle><a:tcBdr><a:left><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"112233\"/>"
      "</a:solidFill></a:ln></a:left></a:tcBdr></a:tcStyle></a:wholeTbl>"
      "<a:band1H><a:tcStyle><a:fill><a:solidFill><a:srgbClr val=\"AABBCC\"/></a:solidFill></a:fill></a:tcStyle></a:band1H>"
      "<a:firstRow><a:tcTxStyle b=\"on\"><a:schemeClr val=\"accent2\"/></a:tcTxStyle></a:firstRow>"
      "<a:firstCol><a:tcStyle><a:fill><a:solidFill><a:srgbClr val=\"DDEEFF\"/></a:solidFill></a:fill></a:tcStyle></a:firstCol>"
      "</a:tblStyle></a:tblStyleLst>";
  // A grid of two by two: columns of 1905000 / 9525 = 200 px and rows of 381000 / 9525 = 40 px.
  // The first cell spans both rows, so the vMerge cell below it is covered.
  const std::string table =
      "<a:tbl><a:tblPr firstRow=\"1\" bandRow=\"1\" firstCol=\"1\"><a:tableStyleId>{S}</a:tableStyleId></a:tblPr>"
      "<a:tblGrid><a:gridCol w=\"1905000\"/><a:gridCol w=\"1905000\"/></a:tblGrid>"
      "<a:tr h=\"381000\">" + FrameCell(" rowSpan=\"2\"", FramePara("Head")) + FrameCell("", FramePara("H2"), "<a:tcPr anchor=\"b\"/>") + "</a:tr>"
      "<a:tr h=\"381000\">" + FrameCell(" vMerge=\"1\"", FramePara("covered")) +
      FrameCell("", FramePara("one") + FramePara("two") + FramePara("three"),
                "<a:tcPr anchor=\"ctr\"><a:lnR w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:lnR></a:tcPr>") +
      "</a:tr></a:tbl>";
  // The styles part is added by its path alone; the deck's relationships do not mention it.
  const String html = FrameSlideHTML(FrameOf(table), {{"ppt/tableStyles.xml", styles}});
  const size_t at = html.find(u"<table style=\"position: absolute; table-layout: fixed; border-collapse: collapse; "
                              u"left: 100px; top: 50px; width: 400px; height:200px;\">"
                              u"<col width=\"200\"/><col width=\"200\"/><tr height=\"40\"><td rowspan=\"2\" ");
  // Fatal, because substr throws when it is given npos as its start.
  ASSERT_NE(at, String::npos) << ToUTF8(html);
  const String table_html = html.substr(at, html.find(u"</table>", at) - at);
  EXPECT_EQ(CountOf(table_html, u"<tr"), 2u);
  EXPECT_EQ(CountOf(table_html, u"<td"), 3u);  // the covered cell writes nothing
  EXPECT_EQ(table_html.find(u"covered"), String::npos);
  // Every paragraph of a cell, in order.
  const size_t one = table_html.find(u">one<"), two = table_html.find(u">two<"), three = table_html.find(u">three<");
  // Checking the last position is enough: npos is the largest size_t, so a missing "one" or "two"
  // fails one of the strict comparisons that follow.
  ASSERT_NE(three, String::npos) << ToUTF8(table_html);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  // Row 0 takes the first row's bold accent text; row 1 (first data row) band 1,
  // not the first column; the cell's own right border joins the style's left one.
  const String head = table_html.substr(0, table_html.find(u"Head"));
  // 12700 EMU / 9525 = 1.33 px.
  EXPECT_NE(head.find(u"border-left:solid #112233 1.33px"), String::npos) << ToUTF8(head);
  EXPECT_NE(table_html.find(u"font-weight:bold"), String::npos) << ToUTF8(table_html);
  // The style names only accent2; the value comes from the accent2 entry of kSlideTestTheme.
  EXPECT_NE(table_html.find(u"#ED7D31"), String::npos) << ToUTF8(table_html);
  const String banded = table_html.substr(table_html.find(u"<tr", 1));
  EXPECT_NE(banded.find(u"background:#AABBCC"), String::npos) << ToUTF8(banded);
  EXPECT_EQ(banded.find(u"DDEEFF"), String::npos);
  // 25400 EMU / 9525 = 2.67 px, from the cell's own lnR.
  EXPECT_NE(banded.find(u"border-right:solid #FF0000 2.67px"), String::npos) << ToUTF8(banded);
  // Cell anchors: the top unless the cell says otherwise.
  EXPECT_NE(head.find(u"vertical-align:top"), String::npos) << ToUTF8(head);
  // The text between the two cell contents holds the opening tag of the second cell, so its anchor
  // is checked apart from the first cell's.
  const String second = table_html.substr(table_html.find(u"Head"), table_html.find(u"H2") - table_html.find(u"Head"));
  EXPECT_NE(second.find(u"vertical-align:bottom"), String::npos) << ToUTF8(second);
  EXPECT_NE(banded.find(u"vertical-align:middle"), String::npos) << ToUTF8(banded);

  // Spans are numbers: a malformed one is a conversion error, never markup.
  const std::string bad = "<a:tbl><a:tr h=\"1\">" + FrameCell(" gridSpan='2\" onclick=\"x'", FramePara("x")) +
                          "</a:tr></a:tbl>";
  // The attribute is in single quotes so that its value can contain double quotes and still be
  // well-formed XML.
  EXPECT_THROW(FrameSlideHTML(FrameOf(bad)), EConvertError);
}

// Writes the length of the source it is given. The expected fragment stops before that number, so
// editing the chart text does not break the test.
String FrameEchoRenderer(const String& Source) { return u"<svg data-chart=\"" + IntToStr(Integer(Source.size())) + u"\"/>"; }

TEST(PPTXFrames, ChartsDiagramsObjectsAndOtherData) {
  const std::string chartPart =
      "<c:chartSpace><c:chart><c:plotArea><c:pieChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\">"
      "<c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:pieChart></c:plotArea></c:chart></c:chartSpace>";
  // The point has no value element, unlike the one in chartPart.
  const std::string brokenChart =
      "<c:chartSpace><c:chart><c:plotArea><c:pieChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\"/>"
      "</c:numCache></c:numRef></c:val></c:ser></c:pieChart></c:plotArea></c:chart></c:chartSpace>";
  // Two diagram frames, each with its own data part naming its own drawing.
  auto dataPart = [](const std::string& RelId) {
    // RelId is looked up among the slide's relationships: a frame's r:dm of rIdD2 leads to
    // data2.xml, whose relId rIdW2 leads to drawing2.xml.
    return "<dgm:dataModel><dgm:extLst><a:ext uri=\"x\"><dsp:dataModelExt relId=\"" + RelId +
           "\"/></a:ext></dgm:extLst></dgm:dataModel>";
  };
  auto drawingPart = [](const std::string& Text) {
    return "<dsp:drawing><dsp:spTree><dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" "
           "cy=\"952500\"/></a:xfrm><a:prstGeom prst=\"rect\"/></dsp:spPr><dsp:txBody><a:bodyPr/><a:p><a:r><a:t>" +
           Text + "</a:t></a:r></a:p></dsp:txBody></dsp:sp></dsp:spTree></dsp:drawing>";
  };
  // This replaces the slide's default relationships part as a whole, so the layout entry has to be
  // repeated here. rIdNone is left out on purpose of the last case.
  const std::string rels = SlideTestRels(
      SlideTestRel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
      SlideTestRel("rIdC", "chart", "../charts/chart1.xml") + SlideTestRel("rIdB", "chart", "../charts/chart2.xml") +
      SlideTestRel("rIdD1", "diagramData", "../diagrams/data1.xml") +
      SlideTestRel("rIdD2", "diagramData", "../diagrams/data2.xml") +
      SlideTestRel("rIdW1", "diagramDrawing", "../diagrams/drawing1.xml") +
      SlideTestRel("rIdW2", "diagramDrawing", "../diagrams/drawing2.xml"));
  const TSlideTestParts parts = {{"ppt/slides/_rels/slide1.xml.rels", rels},
                                 {"ppt/charts/chart1.xml", chartPart},
                                 {"ppt/charts/chart2.xml", brokenChart},
                                 {"ppt/diagrams/data1.xml", dataPart("rIdW1")},
                                 {"ppt/diagrams/data2.xml", dataPart("rIdW2")},
                                 {"ppt/diagrams/drawing1.xml", drawingPart("First diagram")},
                                 {"ppt/diagrams/drawing2.xml", drawingPart("Second diagram")}};
  // Want lists fragments that must all occur, in no particular order; What names the case in a
  // failure message.
  const struct {
    const char* What;
    std::string Data;
    std::vector<std::u16string> Want;
  } cases[] = {
      {"a chart through the renderer",
       "<c:chart r:id=\"rIdC\"/>",
       {u"<div class=\"chart\" style=\"position: absolute; left: 100px; top: 50px; width: 400px; height: 200px;\">"
        u"<svg data-chart="}},
      {"an unreadable chart keeps its empty box",
       "<c:chart r:id=\"rIdB\"/>",
       {u"height: 200px;\"></div>"}},
      {"each diagram frame shows its own drawing",
       "<dgm:relIds r:dm=\"rIdD2\"/>",
       {u"<div style=\"position: absolute; left: 100px; top: 50px; width: 400px; height: 200px;\">"
        u"<div style=\"position: relative; width: 100%; height: 100%;\">",
        u"Second diagram"}},
      {"a diagram whose data part is missing falls back to the first drawing",
       "<dgm:relIds r:dm=\"rIdNone\"/>",
       {u"First diagram"}},
  };
  // The loop uses only EXPECT checks, which do not return on failure, so a failed case still
  // reaches the reset after it.
  SetOOChartRenderer(FrameEchoRenderer);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const String html = FrameSlideHTML(FrameOf(c.Data), parts);
    for (const auto& w : c.Want) EXPECT_NE(html.find(String(w)), String::npos) << ToUTF8(html);
    // The diagram's block holds neither a second slide nor the master's shapes.
    EXPECT_EQ(CountOf(html, u"class=\"slide part\""), 1u);
  }
  // Keeps the test renderer from staying installed for tests that run later in the same program.
  SetOOChartRenderer(nullptr);

  // Other graphic data writes nothing: the slide is as without the frame.
  auto plain = SlideTestDocument(SlideTestDeck({""}));
  // Whole documents are compared, so even an empty box would fail here, unlike the unreadable
  // chart above, which keeps its box.
  EXPECT_EQ(FrameSlideHTML(FrameOf("<x:unknown/>")), plain->GetHTML());
  EXPECT_EQ(FrameSlideHTML(FrameOf("<c:chart r:id=\"rIdMissing\"/>")), plain->GetHTML());
  EXPECT_EQ(FrameSlideHTML(FrameOf("<p:oleObj r:id=\"rIdMissing\"/>")), plain->GetHTML());
}

}  // namespace
