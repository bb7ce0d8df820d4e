#include "convert/rtf/rtfdocument.h"
#include "convert/wordmodel/wordnumbering.h"

#include <gtest/gtest.h>

#include "convert/rtf/rtftables.h"
#include "convert/symbolchars.h"
#include "draw/docconverter.h"
#include "rtfbodyhtml.h"
#include "rtl/streams.h"

namespace {

struct TRTFDocRun {
  TRTFDocument Doc;
  explicit TRTFDocRun(const std::string& AInput, bool ATextOnly = false, bool AEmbed = true) {
    Doc.TextOnly = ATextOnly;
    Doc.EmbedImages = AEmbed;
    Doc.LoadFromBytes(TBytes(AInput.begin(), AInput.end()));
  }
  std::string HTML() { return RTFBodyBlocks(ToUTF8(Doc.GetHTML())); }
  std::string CSS() { return ToUTF8(Doc.GetCSS()); }
};

std::string RTFTable(Integer ANumber = 1, const std::string& AStyle = "") {
  return "<table id=\"_t" + std::to_string(ANumber) + "\" style=\"border-collapse:collapse;" + AStyle + "\">";
}
// Every paragraph carries the document's character defaults (12pt without a size
// of its own); a cell's paragraph has no spacing above or below.
std::string RTFP(const std::string& AText, const std::string& AStyle = "font-size:12pt;") {
  return "<div class=\"docpara \" style=\"" + AStyle + "\">" + AText + "</div>";
}
std::string RTFCellP(const std::string& AText) { return RTFP(AText, "font-size:12pt;margin-bottom:0;margin-top:0;"); }
// A cell of its declarations (its borders, shading and width, top aligned) holding
// one paragraph.
std::string RTFTd(const std::string& AText, const std::string& AWidth = "width:75pt;", const std::string& AOwn = "",
                  const std::string& ASpans = "") {
  return "<td" + ASpans + " style=\"" + AOwn + "vertical-align:top;" + AWidth + "\">" + RTFCellP(AText) + "</td>";
}
std::string RTFCols(std::initializer_list<int> AWidths) {
  std::string s;
  for (int w : AWidths) s += "<col width=\"" + std::to_string(w) + "\"/>";
  return s + "</table>";
}

TEST(RTFDocument, TableHTML) {
  const std::string two = RTFTd("A") + RTFTd("B");
  struct Case {
    std::string input, html;
  } cases[] = {
      {"\\trowd\\cellx1500\\cellx3000\\intbl A\\cell B\\cell\\row", RTFTable() + "<tr>" + two + "</tr>" + RTFCols({100, 100})},
      // A percent width leaves the columns without widths.
      {"\\trowd\\clftsWidth2\\clwWidth2500\\cellx1500\\clftsWidth3\\clwWidth1440\\cellx3000\\intbl A\\cell B\\cell\\row",
       RTFTable() + "<tr>" + RTFTd("A") + RTFTd("B", "width:72pt;") + "</tr><col/><col/></table>"},
      // Edges a pixel off share their columns; a cell over both spans them.
      {"\\trowd\\cellx1500\\cellx3000\\intbl A\\cell B\\cell\\row\\trowd\\cellx1515\\cellx3015\\intbl C\\cell D\\cell\\row"
       "\\trowd\\cellx3000\\intbl E\\cell\\row",
       RTFTable() + "<tr>" + two + "</tr><tr>" + RTFTd("C", "width:75.75pt;") + RTFTd("D") + "</tr><tr>" +
           RTFTd("E", "width:150pt;", "", " colspan=\"2\"") + "</tr>" + RTFCols({100, 100})},
      // A merged cell writes nothing; the next cell still gets its paragraph.
      {"\\trowd\\cellx1500\\cellx3000\\intbl A\\cell B\\cell\\row\\trowd\\clvmrg\\cellx1500\\cellx3000\\intbl \\cell D\\cell\\row",
       RTFTable() + "<tr>" + RTFTd("A", "width:75pt;", "", " rowspan=\"2\"") + RTFTd("B") + "</tr><tr>" + RTFTd("D") +
           "</tr>" + RTFCols({100, 100})},
      {"\\trowd\\trqc\\cellx1500\\intbl A\\cell\\row",
       RTFTable(1, "margin-left:auto;margin-right:auto;") + "<tr>" + RTFTd("A") + "</tr>" + RTFCols({100})},
      {"\\trowd\\trqr\\cellx1500\\intbl A\\cell\\row",
       RTFTable(1, "margin-left:auto;") + "<tr>" + RTFTd("A") + "</tr>" + RTFCols({100})},
      // Each cell has its own borders: the next cell's words begin with none; the
      // first cell takes nothing from the paragraph before the table.
      {"{\\colortbl;\\red255\\green0\\blue0;}\\pard\\sb240\\cbpat1\\brdrt\\brdrs x\\par"
       "\\trowd\\clbrdrb\\brdrs\\brdrw15\\cellx1500\\clbrdrl\\brdrs\\brdrcf1\\cellx3000"
       "\\intbl A\\cell B\\cell\\row",
       RTFP("x", "background-color:#ff0000;border-top:solid black .25pt;font-size:12pt;margin-top:12pt;") + RTFTable() +
           "<tr>" + RTFTd("A", "width:75pt;", "border-bottom:solid black .75pt;") +
           RTFTd("B", "width:75pt;", "border-left:solid #ff0000 .25pt;") + "</tr>" + RTFCols({100, 100})},
      // A cell's paragraphs have no spacing above or below.
      {"\\trowd\\cellx1500\\intbl\\sb240\\sa120\\qc A\\cell\\row",
       RTFTable() + "<tr><td style=\"vertical-align:top;width:75pt;\">" +
           RTFP("A", "font-size:12pt;margin-bottom:0;margin-top:0;text-align:center;") + "</td></tr>" + RTFCols({100})},
      // A last cell without a right edge is dropped; cells without edges get no width.
      {"\\trowd\\cellx0\\intbl A\\cell\\row", RTFTable() + "<tr>" + RTFTd("A", "") + "</tr></table>"},
      // Cells without the in-table mark are written in the table, once each.
      {"\\trowd\\cellx1500\\cellx3000 A\\cell B\\cell\\row\\pard x",
       RTFTable() + "<tr>" + two + "</tr>" + RTFCols({100, 100}) + RTFP("x")},
      // Paragraphs beyond the defined cells get cells of their own; a paragraph begun
      // before the row holder is not lost.
      {"\\trowd\\cellx1500\\intbl A\\cell B\\cell\\row",
       RTFTable() + "<tr>" + RTFTd("A") + RTFTd("B", "") + "</tr>" + RTFCols({100})},
      {"{\\b a}\\intbl A\\cell\\row",
       RTFTable() + "<tr>" + RTFTd("<span style=\"font-weight:bold;\">a</span>A", "") + "</tr></table>"},
      // A running header holds its table; the section names it.
      {"{\\header \\trowd\\cellx1500\\intbl H\\cell\\row}body",
       "<div class=\"pageheader\" id=\"rtfheader\" style=\"\">" + RTFTable() + "<tr>" + RTFTd("H") + "</tr>" +
           RTFCols({100}) + "</div><doc-section size=\"A4 portrait\" margins=\"48px 48px 48px 48px\">"
           "<header ref=\"rtfheader\"></header></doc-section>" + RTFP("body")},
      {"{\\shp{\\*\\shpinst \\trowd\\cellx1500\\intbl S\\cell\\row}}x",
       "<div class=\"textbox\" style=\"position:absolute; \">" + RTFTable() + "<tr>" + RTFTd("S") + "</tr>" +
           RTFCols({100}) + "</div>" + RTFP("x")},
      // A last row ends the table; the rows after it make a second one.
      {"\\trowd\\cellx1500\\intbl A\\cell\\lastrow\\row\\trowd\\cellx1500\\intbl B\\cell\\row",
       RTFTable() + "<tr>" + RTFTd("A") + "</tr>" + RTFCols({100}) + RTFTable(2) + "<tr>" + RTFTd("B") + "</tr>" +
           RTFCols({100})},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFDocRun("{\\rtf1 " + k.input + "}").HTML(), k.html) << k.input;
}

TEST(RTFDocument, ParagraphsListsAndBorders) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc4\\levelstartat1}{\\listlevel\\levelnfc23}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  auto li = [](const std::string& AText, const std::string& AStyle = "font-size:12pt;") {
    return "<li class=\"\" style=\"" + AStyle + "\">" + AText + "</li>";
  };
  const std::string alpha =
      "class=\"lm0\" style=\"list-style-position:inside;marker-offset:1em;list-style-type:lower-alpha;\">";
  const std::string ul = "<ul style=\"list-style-type:disc\">";
  struct Case {
    std::string input, html;
  } cases[] = {
      {"\\pard\\qc Plain {\\b Bold} text\\par",
       RTFP("Plain <span style=\"font-weight:bold;\">Bold</span> text", "font-size:12pt;text-align:center;")},
      // A bullet the paragraph declares is an item of a list of bullets; it keeps
      // its indents as a paragraph does (the list adds no padding).
      {"\\pnlvlblt\\li720\\fi-360 item\\par", ul + li("item", "font-size:12pt;margin-left:36pt;text-indent:-18pt;") + "</ul>"},
      // Numbered lists are ol elements, bullets ul; a deeper level's list stands in
      // the list around it, whose items go on after it.
      {lists + "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1\\li720 b\\par\\pard\\ls1 c\\par\\pard plain\\par",
       "<ol start=\"1\" " + alpha + li("a") + ul + li("b", "font-size:12pt;margin-left:36pt;") + "</ul>" + li("c") +
           "</ol>" + RTFP("plain")},
      {lists + "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par", "<ol start=\"1\" " + alpha + li("a") + ul + li("b") + "</ul></ol>"},
      // A paragraph outside the list ends it; its later items show their labels,
      // numbering on.
      {lists + "\\pard\\ls1 a\\par\\pard x\\par\\pard\\ls1 b\\par",
       "<ol start=\"1\" " + alpha + li("a") + "</ol>" + RTFP("x") + RTFP("b. b")},
      // A \pard begins a border block that holds the paragraphs up to the next \pard;
      // one still open after the last paragraph is closed. A block of one paragraph
      // is that paragraph's border.
      {"\\pard\\brdrb\\brdrs\\brdrw30 boxed\\par more\\par\\pard\\brdrt\\brdrs\\brdrw15 two\\par\\pard three\\par",
       "<div style=\"border-bottom:solid black 1.5pt;\">" + RTFP("boxed") + RTFP("more") + "</div>" +
           RTFP("two", "border-top:solid black .75pt;font-size:12pt;") + RTFP("three")},
      {"\\pard\\brdrb\\brdrs\\brdrw30 boxed\\par\\pard\\brdrb\\brdrs\\brdrw30 a\\par b",
       RTFP("boxed", "border-bottom:solid black 1.5pt;font-size:12pt;") +
           "<div style=\"border-bottom:solid black 1.5pt;\">" + RTFP("a") + RTFP("b") + "</div>"},
      // The running header and footer stand before the section that names them.
      {"{\\header H\\par}{\\footer F\\par}body",
       "<div class=\"pageheader\" id=\"rtfheader\" style=\"\">" + RTFP("H") +
           "</div><div class=\"pagefooter\" id=\"rtffooter\" style=\"\">" + RTFP("F") +
           "</div><doc-section size=\"A4 portrait\" margins=\"48px 48px 48px 48px\"><header ref=\"rtfheader\"></header>"
           "<footer ref=\"rtffooter\"></footer></doc-section>" + RTFP("body")},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFDocRun("{\\rtf1 " + k.input + "}").HTML(), k.html) << k.input;
  // The section's page size and margins.
  const std::string section = ToUTF8(TRTFDocRun("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margt720 x}").Doc.GetHTML());
  EXPECT_NE(section.find("<doc-section size=\"letter portrait\" margins=\"48px 48px 48px 96px\"></doc-section>"),
            std::string::npos)
      << section;

  const std::string fixed =
      ".pagenum:before {content:counter(page)} .pagecount:before {content:counter(pagecount)}"
      ".textbox {padding: 5px 9px 5px 9px;box-sizing:border-box;}"
      ".docpara, li {white-space:pre-wrap;tab-interval:48px}ol,ul{padding:0px;margin:0px}td,th{vertical-align:top}";
  auto page = [](const char* AMargins, const char* ASides) {
    return std::string("@page {margin: ") + AMargins +
           ";}.pageheader {position:running(heading);left: 0%; width: 100%;}"
           ".pagefooter {position:running(footer);left: 0%; width: 100%;}.pageheader, .pagefooter {" +
           ASides + ";box-sizing:border-box}";
  };
  struct CSSCase {
    std::string input, css;
  } css[] = {
      {"", page("48px 48px 48px 48px", "padding-left:48px;padding-right:48px") + fixed},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margl1440\\margr1440 x}",
       page("48px 96px 48px 96px", "padding-left:96px;padding-right:96px") + ".docbody {font-family: 'Arial'}" + fixed},
      {"{\\rtf1\\deff1{\\fonttbl{\\f1 Arial;}}\\margt150\\margb300 x}",
       page("10px 48px 20px 48px", "padding-left:48px;padding-right:48px") + fixed},
      {"{\\rtf1\\deff0{\\fonttbl{\\f0 E'v\"i<l>;}}x}",
       page("48px 48px 48px 48px", "padding-left:48px;padding-right:48px") + ".docbody {font-family: 'E_v_i_l_'}" + fixed},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}x}",
       page("48px 48px 48px 48px", "padding-left:48px;padding-right:48px") +
           ".docbody {font-family: 'Arial';background: #ff0000}" + fixed},
  };
  for (const CSSCase& k : css) EXPECT_EQ(TRTFDocRun(k.input).CSS(), k.css) << k.input;
  EXPECT_EQ(TRTFDocRun("").HTML(), "");
}

// What the DOCX reader writes for the same document: heading styles as heading
// elements, and the document's font and size on every paragraph, so that text
// without its own takes them.
TEST(RTFDocument, HeadingsAndDocumentDefaults) {
  const std::string sheet =
      "{\\stylesheet{\\s0 Normal;}{\\s1\\sb240 heading 1;}{\\s2 Heading 2;}{\\s7 Heading 7;}"
      "{\\s8 Heading 1 Char;}{\\*\\cs9 heading 3;}}";
  const std::string lists =
      "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0\\levelstartat1}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  struct Case {
    std::string input, html;
  } cases[] = {
      {sheet + "\\pard\\s1 One\\par\\pard\\s2 Two\\par",
       "<h1 class=\"\" style=\"font-size:12pt;margin-top:12pt;\">One</h1><h2 class=\"\" style=\"font-size:12pt;\">Two</h2>"},
      // Levels past 6, other names, character styles and \\pard give paragraphs.
      {sheet + "\\pard\\s7 a\\par\\pard\\s8 b\\par\\pard\\cs9 c\\par\\pard\\s1\\pard d\\par",
       RTFP("a") + RTFP("b") + RTFP("c") + RTFP("d")},
      // A heading of a numbered list stands in the list as its item.
      {sheet + lists + "\\pard\\s1\\ls1 One\\par",
       "<ol start=\"1\" class=\"lm0\" style=\"list-style-position:inside;marker-offset:1em;list-style-type:decimal;\">"
       "<h1 class=\"\" style=\"font-size:12pt;margin-top:12pt;\">One</h1></ol>"},
      // The default font, and the document's character defaults over it.
      {"\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Cambria;}}x", RTFP("x", "font-family:'Cambria';font-size:12pt;")},
      {"\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Cambria;}}{\\*\\defchp \\f0\\fs22\\b}x",
       RTFP("x", "font-family:'Arial';font-size:11pt;font-weight:bold;")},
      {"\\deff0{\\fonttbl{\\f0 Symbol;}}{\\*\\defchp\\fs20}x", RTFP("x", "font-size:10pt;")},
      // Only character words count there: a paragraph end makes no paragraph.
      {"{\\*\\defchp \\fs22\\par\\qc{\\b}}x", RTFP("x", "font-size:11pt;")},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFDocRun("{\\rtf1 " + k.input + "}").HTML(), k.html) << k.input;
  // Runs of their own keep theirs, as a class of the style sheet.
  TRTFDocRun own("{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Cambria;}}x{\\f0\\fs28 y}}");
  EXPECT_EQ(own.HTML(), RTFP("x<span class=\" f0\">y</span>", "font-family:'Cambria';font-size:12pt;"));
  EXPECT_NE(own.CSS().find(".f0{font-family: 'Arial';font-size:14pt;}"), std::string::npos) << own.CSS();
}

// Notes after the body with their marks, comments as tips over their range (or a
// mark where they stand), bookmarks, links with their fragment and tip, page
// numbers as live counters in place of the writer's results.
TEST(RTFDocument, NotesCommentsAndFields) {
  struct Case {
    std::string input, html;
  } cases[] = {
      {"a{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} note}b\\par{\\*\\bkmkstart part}c{\\*\\bkmkend part}\\par",
       RTFP("a<sup class=\"noteref\"><a href=\"#fn1\">1</a></sup>b") +
           RTFP("<a class=\"bookmark\" id=\"part\" _toc_id=\"part\"></a>c") +
           "<div class=\"docnotes\"><hr/><div class=\"docnote\" id=\"fn1\">" + RTFP("<sup>1</sup>  note") + "</div></div>"},
      {"The {\\*\\atrfstart 0}word{\\*\\atrfend 0}{\\*\\atnid}{\\*\\atnauthor Ann}\\chatn"
       "{\\*\\annotation{\\*\\atnref 0}\\pard about it} and {\\*\\atnauthor Bo}{\\*\\annotation\\pard loose} end\\par",
       RTFP("The <abbr title=\"Ann: about it\">word</abbr> and <abbr class=\"comment\" title=\"Bo: loose\">"
            "<sup>&#8224;</sup></abbr> end")},
      {"{\\field{\\*\\fldinst HYPERLINK \"http://a.example/x.html\" \\\\l \"part\" \\\\o \"tip\"}{\\fldrslt link}} p "
       "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}\\par",
       RTFP("<a href=\"http://a.example/x.html#part\" title=\"tip\">link</a> p <span class=\"pagenum\"></span> of "
            "<span class=\"pagecount\"></span>")},
      // A link whose target could run script keeps its text only.
      {"{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt x}}\\par", RTFP("x")},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFDocRun("{\\rtf1 " + k.input + "}").HTML(), k.html) << k.input;
}

TEST(RTFDocument, TextResourcesAndConverter) {
  TRTFDocRun text("{\\rtf1 {\\b a}\\par b\\par}", true);
  EXPECT_EQ(text.HTML(), "a\r\nb\r\n");
  EXPECT_EQ(ToUTF8(text.Doc.GetText(THtTextCallback())), "a\r\nb\r\n");
  EXPECT_EQ(ToUTF8(TRTFDocRun("{\\rtf1 a\\par b}").Doc.GetText(THtTextCallback())), "a\r\nb");

  TRTFDocRun links("{\\rtf1 {\\pict\\pngblip 0102}{\\pict\\jpegblip 03}}", false, false);
  EXPECT_EQ(links.Doc.GetResource(u"0"), (TBytes{1, 2}));
  EXPECT_EQ(links.Doc.GetResource(u"1"), (TBytes{3}));
  // Callers that hold any office document reach the pictures too.
  THtOfficeDocument& office = links.Doc;
  EXPECT_EQ(office.GetResource(u"1"), (TBytes{3}));
  // A second load's pictures follow the first's.
  links.Doc.LoadFromBytes(TBytes{'{', '\\', 'p', 'i', 'c', 't', ' ', '0', '4', '}'});
  EXPECT_NE(links.HTML().find("<img src=\"2\"/>"), std::string::npos) << links.HTML();
  EXPECT_EQ(links.Doc.GetResource(u"2"), (TBytes{4}));
  for (const char16_t* id : {u"3", u"-1", u"abc", u"", u"0x1", u"99999999999"}) EXPECT_TRUE(links.Doc.GetResource(id).empty());

  // A second load appends a body of its own; the margins start again at 48.
  TRTFDocRun twice("{\\rtf1\\margl150 a}");
  twice.Doc.LoadFromBytes(TBytes{'x'});
  EXPECT_EQ(twice.HTML(), RTFP("a") + "</div><div class=\"docbody part\">\r\n<doc-section size=\"A4 portrait\" "
                                     "margins=\"48px 48px 48px 48px\"></doc-section>" + RTFP("x"));
  EXPECT_EQ(twice.Doc.Margins[3], 48);

  IPtr<IHtDocumentConverter> c(new TRTFConverterInt());
  EXPECT_EQ(c->GetDocumentClass(), &TRTFDocument::ClassInfo());
  const std::string rtf = "{\\rtf1 x\\par y}";
  TBytesStream s(TBytes(rtf.begin(), rtf.end()));
  EXPECT_EQ(ToUTF8(c->StreamtoText(&s, nullptr, nullptr)), "x\r\ny\r\n");

  struct Case {
    Integer code;
    const char* css;
  } formats[] = {{0, "decimal"},       {5, "decimal"},       {18, "decimal"},     {57, "decimal"},
                 {1, "upper-roman"},   {2, "lower-roman"},   {3, "upper-alpha"},  {61, "upper-alpha"},
                 {4, "lower-alpha"},   {60, "lower-alpha"},  {23, "disc"},        {-1, "none"},
                 {255, "none"},        {22, "decimal-leading-zero"},              {8, "decimal"}};
  for (const Case& k : formats) EXPECT_EQ(ToUTF8(WordNumberFormatToCSS(k.code)), k.css) << k.code;
}

// A text box that ends inside a field instruction frees the paragraph the field
// was entered from; the field must not write into it afterwards (found by fuzzing).
TEST(RTFDocument, TextBoxEndingInsideAFieldInstruction) {
  const std::string input = "{s{\\shpinst{\\b\\fldinst\\fonttbl}a}";
  EXPECT_NE(TRTFDocRun(input).HTML().find(">s</div>"), std::string::npos) << TRTFDocRun(input).HTML();
  EXPECT_EQ(TRTFDocRun(input, true).HTML(), "s\r\n");
}

TEST(RTFDocument, TableLayoutStaysLinear) {
  // Every row merged into the first, and distinct edges in every row: both would
  // be quadratic with a scan per cell.
  TOfficeTable t;
  const Integer rows = 20000;
  for (Integer r = 0; r < rows; ++r) {
    TOfficeTableRow& row = t.AddRow();
    row.Cells.resize(2);
    row.Cells[0].RightEdge = 100 + r * 3;
    row.Cells[0].VerticalMerge = r > 0;
    row.Cells[1].RightEdge = 100000 + r * 3;
  }
  t.Layout();
  EXPECT_EQ(Integer(t.Edges.size()), 2 * rows + 1);
  // Each row's first cell spans one more column than the last one's, and still
  // starts at column 0, so the merges reach the first row.
  EXPECT_EQ(t.Rows[rows - 1].Cells[0].ColSpan, rows);
  EXPECT_EQ(t.Rows[0].Cells[0].RowSpan, rows);
  EXPECT_EQ(t.Rows[0].Cells[1].RowSpan, 1);
  TOfficeTable m;
  for (Integer r = 0; r < rows; ++r) {
    TOfficeTableRow& row = m.AddRow();
    row.Cells.resize(1);
    row.Cells[0].RightEdge = 100;
    row.Cells[0].VerticalMerge = r > 0;
  }
  m.Layout();
  EXPECT_EQ(m.Rows[0].Cells[0].RowSpan, rows);
  EXPECT_EQ(m.Rows[rows - 2].Cells[0].RowSpan, 2);
  EXPECT_EQ(m.SpanColumns(0, 100), 1);
  EXPECT_EQ(m.SpanColumns(0, 50), 1);
  EXPECT_EQ(m.CellAtColumn(0, rows - 1), &m.Rows[rows - 1].Cells[0]);
  EXPECT_EQ(m.CellAtColumn(1, 0), nullptr);
  EXPECT_EQ(m.CellAtColumn(0, rows), nullptr);
}

}  // namespace
