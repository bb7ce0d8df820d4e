#include "convert/rtf/rtfdocument.h"
#include "convert/wordmodel/wordnumbering.h"

#include <gtest/gtest.h>

#include "convert/rtf/rtftables.h"
#include "convert/symbolchars.h"
#include "draw/docconverter.h"
#include "rtl/streams.h"

namespace {

struct TRTFDocRun {
  TRTFDocument Doc;
  explicit TRTFDocRun(const std::string& AInput, bool ATextOnly = false, bool AEmbed = true) {
    Doc.TextOnly = ATextOnly;
    Doc.EmbedImages = AEmbed;
    Doc.LoadFromBytes(TBytes(AInput.begin(), AInput.end()));
  }
  std::string HTML() { return ToUTF8(Doc.GetHTML()); }
  std::string CSS() { return ToUTF8(Doc.GetCSS()); }
};

const std::string kTable = "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" >";
// Every paragraph carries the document's character defaults (12pt without a size
// of its own).
const std::string kCellPStyle = "font-size:12pt;";
std::string RTFCellP(const std::string& AText) {
  return "<p class=\"MsoNormal\" style=\"" + kCellPStyle + "\"><span >" + AText + "</span></p>";
}
std::string RTFP(const std::string& AText, const std::string& AStyle = "font-size:12pt;") {
  return "<p class=\"MsoNormal\" style=\"" + AStyle + "\"><span >" + AText + "</span></p>";
}

TEST(RTFDocument, TableHTML) {
  const std::string two = "<td width=\"100\">" + RTFCellP("A") + "</td><td width=\"100\">" + RTFCellP("B") + "</td>";
  struct Case {
    std::string input, html;
  } cases[] = {
      {"\\trowd\\cellx1500\\cellx3000\\intbl A\\cell B\\cell\\row", kTable + "<tr>" + two + "</tr></table>"},
      {"\\trowd\\clftsWidth2\\clwWidth2500\\cellx1500\\clftsWidth3\\clwWidth1440\\cellx3000\\intbl A\\cell B\\cell\\row",
       kTable + "<tr><td width=\"50\">" + RTFCellP("A") + "</td><td width=\"96\">" + RTFCellP("B") + "</td></tr></table>"},
      // Edges a pixel off share their columns; a cell over both spans them.
      {"\\trowd\\cellx1500\\cellx3000\\intbl A\\cell B\\cell\\row\\trowd\\cellx1515\\cellx3015\\intbl C\\cell D\\cell\\row"
       "\\trowd\\cellx3000\\intbl E\\cell\\row",
       kTable + "<tr>" + two + "</tr><tr><td width=\"101\">" + RTFCellP("C") + "</td><td width=\"100\">" + RTFCellP("D") +
           "</td></tr><tr><td colspan=\"2\" width=\"200\">" + RTFCellP("E") + "</td></tr></table>"},
      // A merged cell writes nothing; the next cell still gets its paragraph.
      {"\\trowd\\cellx1500\\cellx3000\\intbl A\\cell B\\cell\\row\\trowd\\clvmrg\\cellx1500\\cellx3000\\intbl \\cell D\\cell\\row",
       kTable + "<tr><td rowspan=\"2\" width=\"100\">" + RTFCellP("A") + "</td><td width=\"100\">" + RTFCellP("B") +
           "</td></tr><tr><td width=\"100\">" + RTFCellP("D") + "</td></tr></table>"},
      {"\\trowd\\trqc\\cellx1500\\intbl A\\cell\\row",
       "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\"  align=\"center\"><tr><td width=\"100\">" +
           RTFCellP("A") + "</td></tr></table>"},
      {"\\trowd\\trqr\\cellx1500\\intbl A\\cell\\row",
       "<div align=\"right\">" + kTable + "<tr><td width=\"100\">" + RTFCellP("A") + "</td></tr></table></div>"},
      // Each cell has its own borders: the next cell's words begin with none; the
      // first cell takes nothing from the paragraph before the table.
      {"{\\colortbl;\\red255\\green0\\blue0;}\\pard\\sb240\\cbpat1\\brdrt\\brdrs x\\par"
       "\\trowd\\clbrdrb\\brdrs\\brdrw15\\cellx1500\\clbrdrl\\brdrs\\brdrcf1\\cellx3000"
       "\\intbl A\\cell B\\cell\\row",
       "<p class=\"MsoNormal\" style=\"font-size:12pt;background-color:#ff0000;border-top:solid black .25pt;"
       "margin-top:12pt;\"><span >x</span></p>" +
           kTable + "<tr><td style=\"border-bottom:solid black .75pt;\" width=\"100\">" + RTFCellP("A") +
           "</td><td style=\"border-left:solid #ff0000 .25pt;\" width=\"100\">" + RTFCellP("B") + "</td></tr></table>"},
      // A cell's paragraphs have no spacing above or below.
      {"\\trowd\\cellx1500\\intbl\\sb240\\sa120\\qc A\\cell\\row",
       kTable + "<tr><td width=\"100\"><p class=\"MsoNormal\" style=\"font-size:12pt;margin-bottom:0;margin-top:0;"
                "text-align:center;\"><span >A</span></p></td></tr></table>"},
      // A last cell without a right edge is dropped; cells without edges get no width.
      {"\\trowd\\cellx0\\intbl A\\cell\\row", kTable + "<tr><td>" + RTFCellP("A") + "</td></tr></table>"},
      // Cells without the in-table mark are written in the table, once each.
      {"\\trowd\\cellx1500\\cellx3000 A\\cell B\\cell\\row\\pard x",
       kTable + "<tr>" + two + "</tr></table>" + RTFP("x")},
      // Paragraphs beyond the defined cells get cells of their own; a paragraph begun
      // before the row holder is not lost.
      {"\\trowd\\cellx1500\\intbl A\\cell B\\cell\\row",
       kTable + "<tr><td width=\"100\">" + RTFCellP("A") + "</td><td>" + RTFCellP("B") + "</td></tr></table>"},
      {"{\\b a}\\intbl A\\cell\\row",
       kTable + "<tr><td><p class=\"MsoNormal\" style=\"" + kCellPStyle +
           "\"><span  style=\"font-weight:bold;\">a</span><span >A</span></p>"
                "</td></tr></table>"},
      {"{\\header \\trowd\\cellx1500\\intbl H\\cell\\row}body",
       "<div class=\"pageheader\" style=\"position:running(heading);left: 0%; width: 100%;\">" + kTable +
           "<tr><td width=\"100\">" + RTFCellP("H") + "</td></tr></table></div>" + RTFP("body")},
      {"{\\shp{\\*\\shpinst \\trowd\\cellx1500\\intbl S\\cell\\row}}x",
       "<p class=\"MsoNormal\" style=\"font-size:12pt;\"><div class=\"textbox\" style=\"position:absolute; \">" + kTable +
           "<tr><td width=\"100\">" + RTFCellP("S") + "</td></tr></table></div></p>" + RTFP("x")},
      // A last row ends the table; the rows after it make a second one.
      {"\\trowd\\cellx1500\\intbl A\\cell\\lastrow\\row\\trowd\\cellx1500\\intbl B\\cell\\row",
       kTable + "<tr><td width=\"100\">" + RTFCellP("A") + "</td></tr></table>" + kTable + "<tr><td width=\"100\">" +
           RTFCellP("B") + "</td></tr></table>"},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFDocRun("{\\rtf1 " + k.input + "}").HTML(), k.html) << k.input;
}

TEST(RTFDocument, ParagraphsListsAndBorders) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc4}{\\listlevel\\levelnfc23}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  struct Case {
    std::string input, html;
  } cases[] = {
      {"\\pard\\qc Plain {\\b Bold} text\\par",
       "<p class=\"MsoNormal\" style=\"font-size:12pt;text-align:center;\"><span >Plain </span>"
       "<span  style=\"font-weight:bold;\">Bold</span><span > text</span></p>"},
      // An item keeps its indents as a paragraph does (the list adds no padding).
      {"\\pnlvlblt\\li720\\fi-360 item\\par",
       "<li class=\"MsoNormal\" style=\"font-size:12pt;list-style-type:disc;margin-left:36pt;text-indent:-18pt;\">"
       "<span >item</span></li>"},
      // Numbered lists are ol elements, bullets ul.
      {lists + "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1\\li720 b\\par\\pard\\ls1 c\\par\\pard plain\\par",
       "<ol class=\"MsoNormal\" style=\"list-style-type:lower-alpha;padding-left:0;list-style-position:inside;\">"
       "<li class=\"MsoNormal\" "
       "style=\"font-size:12pt;\"><span >a</span><ul class=\"MsoNormal\" style=\"list-style-type:disc;padding-left:0;\">"
       "<li class=\"MsoNormal\" style=\"font-size:12pt;margin-left:36pt;\"><span >b</span></li></ul></li>"
       "<li class=\"MsoNormal\" style=\"font-size:12pt;\"><span >c</span></li></ol>" +
           RTFP("plain")},
      {lists + "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par",
       "<ol class=\"MsoNormal\" style=\"list-style-type:lower-alpha;padding-left:0;list-style-position:inside;\">"
       "<li class=\"MsoNormal\" "
       "style=\"font-size:12pt;\"><span >a</span><ul class=\"MsoNormal\" style=\"list-style-type:disc;padding-left:0;list-style-position:inside;\">"
       "<li class=\"MsoNormal\" style=\"font-size:12pt;\"><span >b</span></li></ul></li></ol>"},
      // A paragraph outside the list ends it; the list goes on numbering after it.
      {lists + "\\pard\\ls1 a\\par\\pard x\\par\\pard\\ls1 b\\par",
       "<ol class=\"MsoNormal\" style=\"list-style-type:lower-alpha;padding-left:0;list-style-position:inside;\">"
       "<li class=\"MsoNormal\" style=\"font-size:12pt;\"><span >a</span></li></ol>" + RTFP("x") +
           "<ol start=\"2\" class=\"MsoNormal\" style=\"list-style-type:lower-alpha;padding-left:0;"
           "list-style-position:inside;\"><li class=\"MsoNormal\" style=\"font-size:12pt;\"><span >b</span></li></ol>"},
      // A \pard begins a border block that holds the paragraphs up to the next \pard;
      // one still open after the last paragraph is closed. A block of one paragraph
      // is that paragraph's border.
      {"\\pard\\brdrb\\brdrs\\brdrw30 boxed\\par more\\par\\pard\\brdrt\\brdrs\\brdrw15 two\\par\\pard three\\par",
       "<div style=\"border-bottom:solid black 1.5pt;\">" + RTFP("boxed") + RTFP("more") + "</div>" +
           RTFP("two", "font-size:12pt;border-top:solid black .75pt;") + RTFP("three")},
      {"\\pard\\brdrb\\brdrs\\brdrw30 boxed\\par\\pard\\brdrb\\brdrs\\brdrw30 a\\par b",
       RTFP("boxed", "font-size:12pt;border-bottom:solid black 1.5pt;") +
           "<div style=\"border-bottom:solid black 1.5pt;\">" + RTFP("a") + RTFP("b") + "</div>"},
      {"{\\header H\\par}{\\footer F\\par}body",
       "<div class=\"pagefooter\" style=\"position:running(footer);left: 0%; width: 100%;\">" + RTFP("F") +
           "</div><div class=\"pageheader\" style=\"position:running(heading);left: 0%; width: 100%;\">" + RTFP("H") +
           "</div>" + RTFP("body")},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFDocRun("{\\rtf1 " + k.input + "}").HTML(), k.html) << k.input;

  const std::string fixed =
      ".pagenum:before {content:counter(page)} .pagecount:before {content:counter(pagecount)}"
      ".textbox {padding: 5px 9px 5px 9px;box-sizing:border-box;}"
      "p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\t"
      "margin-bottom: 1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap; "
      "tab-interval:48px}";
  auto page = [](const char* AMargins, const char* ASides) {
    return std::string("@page {margin: ") + AMargins + ";}.pageheader, .pagefooter {" + ASides + ";box-sizing:border-box}";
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
      "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  struct Case {
    std::string input, html;
  } cases[] = {
      {sheet + "\\pard\\s1 One\\par\\pard\\s2 Two\\par",
       "<h1 class=\"MsoNormal\" style=\"font-size:12pt;margin-top:12pt;\"><span >One</span></h1>"
       "<h2 class=\"MsoNormal\" style=\"font-size:12pt;\"><span >Two</span></h2>"},
      // Levels past 6, other names, character styles and \\pard give paragraphs.
      {sheet + "\\pard\\s7 a\\par\\pard\\s8 b\\par\\pard\\cs9 c\\par\\pard\\s1\\pard d\\par",
       RTFP("a") + RTFP("b") + RTFP("c") + RTFP("d")},
      // A heading of a numbered list stands in its item.
      {sheet + lists + "\\pard\\s1\\ls1 One\\par",
       "<ol class=\"MsoNormal\" style=\"list-style-type:decimal;padding-left:0;list-style-position:inside;\">"
       "<li class=\"MsoNormal\" style=\"\"><h1 class=\"MsoNormal\" style=\"font-size:12pt;margin-top:12pt;\">"
       "<span >One</span></h1></li></ol>"},
      // The default font, and the document's character defaults over it.
      {"\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Cambria;}}x", RTFP("x", "font-family:'Cambria';font-size:12pt;")},
      {"\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Cambria;}}{\\*\\defchp \\f0\\fs22\\b}x",
       RTFP("x", "font-family:'Arial';font-size:11pt;font-weight:bold;")},
      {"\\deff0{\\fonttbl{\\f0 Symbol;}}{\\*\\defchp\\fs20}x", RTFP("x", "font-size:10pt;")},
      // Only character words count there: a paragraph end makes no paragraph.
      {"{\\*\\defchp \\fs22\\par\\qc{\\b}}x", RTFP("x", "font-size:11pt;")},
      // Runs of their own keep theirs.
      {"\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Cambria;}}x{\\f0\\fs28 y}",
       "<p class=\"MsoNormal\" style=\"font-family:'Cambria';font-size:12pt;\"><span >x</span>"
       "<span  style=\"font-family:'Arial';font-size:14pt;\">y</span></p>"},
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

  // A second load appends; the margins start again at 48.
  TRTFDocRun twice("{\\rtf1\\margl150 a}");
  twice.Doc.LoadFromBytes(TBytes{'x'});
  EXPECT_EQ(twice.HTML(), RTFP("a") + RTFP("x"));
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
  EXPECT_NE(TRTFDocRun(input).HTML().find("<span >s</span>"), std::string::npos);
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
