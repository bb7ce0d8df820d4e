/*
 * Checks how w:tbl markup becomes an HTML table, and how table nodes are edited and filled from a
 * computed HTML style. Cell, Rows and TableHTML build a body from strings, convert it through the
 * fixture's BodyHTML and cut out the table, which is then compared whole or searched for
 * fragments. The last two tests go another way: they build table, row and cell nodes under a bare
 * w:body and read back the XML of the cell's properties.
 */
#include "core/textutils.h"
#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/selectors.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "docxtest.h"
#include "rtl/sysutils.h"

namespace {

using DOCXTables = DOCXTest;

std::string Cell(const std::string& Props, const std::string& Text = "x") {
  return "<w:tc>" + (Props.empty() ? "" : "<w:tcPr>" + Props + "</w:tcPr>") + "<w:p><w:r><w:t>" + Text +
         "</w:t></w:r></w:p></w:tc>";
}

std::string Rows(const std::string& RowXML, int Count) {
  std::string s;
  for (int i = 0; i < Count; ++i) s += RowXML;
  return s;
}

// The HTML between the first "<table" and the last "</table>".
std::string TableHTML(const std::string& Body, const std::string& Styles = "") {
  // Without a table the whole HTML comes back, so that a failed comparison shows what was written
  // instead. The end is searched from the back, which keeps nested and following tables in the
  // result; 8 is the length of the closing tag.
  const std::string html = StringToUTF8(BodyHTML(Body, Styles));
  const size_t a = html.find("<table"), b = html.rfind("</table>");
  return a == std::string::npos ? html : html.substr(a, b + 8 - a);
}

TEST_F(DOCXTables, TableRowAndCellMarkup) {
  // Two columns, the first 1500 / 15 = 100 pixels wide and the second without a width, which must
  // give a col with no width attribute.
  const std::string grid = "<w:tblGrid><w:gridCol w:w=\"1500\"/><w:gridCol/></w:tblGrid>";
  // Units differ by property: a pct width counts fiftieths of a percent (5000 is 100%), a dxa
  // width becomes points (2880 / 20 = 144), and heights, distances and cell margins become pixels
  // (300 / 15 = 20, 108 / 15 = 7.2). A side of 0 is left out of the padding, and four equal sides
  // shrink to one value. In the float right case the distance and the indent both write
  // margin-left, so the later one, 48px, is what CSS applies.
  const struct {
    const char* What;
    std::string Body;
    std::string Want;
  } cases[] = {
      {"spans, width and columns after the rows",
       "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>" + grid + "<w:tr>" +
           Cell("<w:gridSpan w:val=\"2\"/>", "a") + "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;width:100%;\"><tr><td colspan=\"2\"><p>a</p></td></tr>"
       "<col width=\"100\"/><col/></table>"},
      {"auto width, row height, gridBefore",
       "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>" + grid +
           "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:trHeight w:val=\"300\"/></w:trPr>" + Cell("", "b") +
           "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;\"><tr style=\"height:20px\"><td></td><td><p>b</p></td>"
       "</tr><col width=\"100\"/><col/></table>"},
      {"a huge gridBefore is capped at the grid",
       "<w:tbl>" + grid + "<w:tr><w:trPr><w:gridBefore w:val=\"2000000000\"/></w:trPr>" + Cell("", "c") +
           "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;\"><tr><td></td><td></td><td><p>c</p></td></tr>"
       "<col width=\"100\"/><col/></table>"},
      {"float right with its distance, indent, dxa width",
       "<w:tbl><w:tblPr><w:tblW w:w=\"2880\" w:type=\"dxa\"/><w:tblpPr w:tblpXSpec=\"right\" "
       "w:leftFromText=\"180\" w:rightFromText=\"90\"/><w:tblInd w:w=\"720\" w:type=\"dxa\"/></w:tblPr><w:tr>" +
           Cell("", "d") + "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;width:144pt;float:right;margin-left:12px;"
       "margin-left:48px;\"><tr><td><p>d</p></td></tr></table>"},
      {"float left, cell margins unequal",
       "<w:tbl><w:tblPr><w:tblpPr w:rightFromText=\"90\"/><w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/>"
       "<w:right w:w=\"108\" w:type=\"dxa\"/><w:top w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tr>" +
           Cell("", "e") + "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;float:left;margin-right:6px;\"><tr><td "
       "style=\"padding-left:7.2px;padding-right:7.2px;\"><p>e</p></td></tr></table>"},
      {"four equal margins, own cell properties",
       "<w:tbl><w:tblPr><w:tblCellMar><w:left w:w=\"30\" w:type=\"dxa\"/><w:right w:w=\"30\" w:type=\"dxa\"/>"
       "<w:top w:w=\"30\" w:type=\"dxa\"/><w:bottom w:w=\"30\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tr>" +
           Cell("<w:vAlign w:val=\"center\"/>", "f") + "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;\"><tr><td style=\"padding:2px;vertical-align:middle;\">"
       "<p>f</p></td></tr></table>"},
      {"rows and cells inside other elements, nested tables keep counting",
       "<w:tbl><w:tr>" + std::string("<w:tc><w:tbl><w:tr>") + Cell("", "in") + "</w:tr></w:tbl></w:tc></w:tr></w:tbl>" +
           "<w:tbl><w:tr>" + Cell("", "g") + "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;\"><tr><td><table id=\"_t2\" style=\"border-collapse: "
       "collapse;\"><tr><td><p>in</p></td></tr></table></td></tr></table><table id=\"_t3\" "
       "style=\"border-collapse: collapse;\"><tr><td><p>g</p></td></tr></table>"},
      {"a bookmark before a cell becomes its anchor",
       "<w:tbl><w:tr><w:bookmarkStart w:id=\"0\" w:name=\"b&quot;1\"/>" + Cell("", "h") + "</w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;\"><tr><td><a class=\"bookmark\" id=\"b&quot;1\" "
       "_toc_id=\"b&quot;1\"></a><p>h</p></td></tr></table>"},
  };
  for (const auto& c : cases) {
    // Each call converts a document of its own, so ids start again at _t1. The loop below ends
    // because neither replacement contains the text it replaces.
    std::string html = TableHTML(c.Body);
    // Paragraph markup is not what these cases are about.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{
                                       "<div class=\"docpara \" style=\"margin-bottom:0;margin-top:0;\">", "<p>"},
                                   {"</div>", "</p>"}})
      for (size_t p; (p = html.find(from)) != std::string::npos;) html.replace(p, from.size(), to);
    EXPECT_EQ(html, c.Want) << c.What;
  }
}

TEST_F(DOCXTables, VerticalMergesBecomeRowSpans) {
  auto restart = [](const std::string& T) { return Cell("<w:vMerge w:val=\"restart\"/>", T); };
  // The dash stands out if it reaches the output: a continuation must write no cell at all, so
  // none of the expected strings has one.
  const std::string cont = Cell("<w:vMerge/>", "-");
  // The span counts the starting row plus each row whose cell at that column continues the merge.
  // In the wide case b starts in column 1; row 2's cell covers columns 0 and 1, and row 3
  // continues at column 1, which makes 3. For d in column 2, row 3 ends at column 1, so its last
  // cell answers and the span is 2.
  const struct {
    const char* What;
    std::string Rows;
    std::string Want;  // the cells' tags in order
  } cases[] = {
      {"three rows", "<w:tr>" + restart("a") + Cell("", "b") + "</w:tr><w:tr>" + cont + Cell("", "c") +
                         "</w:tr><w:tr>" + cont + Cell("", "d") + "</w:tr><w:tr>" + Cell("", "e") + Cell("", "f") +
                         "</w:tr>",
       "<td rowspan=\"3\">a <td>b <td>c <td>d <td>e <td>f "},
      // Row 2 has no cell at column 0 (gridBefore): passed over, not an end.
      {"rows without a cell there are passed over",
       "<w:tr>" + restart("a") + "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" + Cell("", "b") +
           "</w:tr><w:tr>" + cont + "</w:tr>",
       "<td rowspan=\"2\">a <td> <td>b "},
      // Column 1 lies past the last row's only cell: that cell answers.
      {"past the row's cells the last cell answers",
       "<w:tr>" + Cell("", "a") + restart("b") + "</w:tr><w:tr>" + cont + "</w:tr>",
       "<td>a <td rowspan=\"2\">b "},
      {"a wide continuation covers the column",
       "<w:tr>" + Cell("", "a") + restart("b") + Cell("", "c") + "</w:tr><w:tr>" +
           Cell("<w:gridSpan w:val=\"2\"/><w:vMerge/>", "-") + restart("d") + "</w:tr><w:tr>" + Cell("", "e") +
           cont + "</w:tr>",
       "<td>a <td rowspan=\"3\">b <td>c <td rowspan=\"2\">d <td>e "},
      {"a new start ends the earlier merge",
       "<w:tr>" + restart("a") + "</w:tr><w:tr>" + restart("b") + "</w:tr><w:tr>" + cont + "</w:tr>",
       "<td>a <td rowspan=\"2\">b "},
  };
  for (const auto& c : cases) {
    const std::string html = TableHTML("<w:tbl>" + c.Rows + "</w:tbl>");
    // Each cell's start tag and its text.
    std::string got;
    for (size_t p = 0; (p = html.find("<td", p)) != std::string::npos; ++p) {
      const size_t open = html.find('>', p) + 1;
      got += html.substr(p, open - p);
      const std::string inner = html.substr(open, html.find("</td>", open) - open);
      bool inTag = false;
      for (char ch : inner) {
        if (ch == '<' || ch == '>') inTag = ch == '<';
        else if (!inTag) got += ch;
      }
      got += ' ';
    }
    EXPECT_EQ(got, c.Want) << c.What;
  }
}

TEST_F(DOCXTables, StylesBandsAndSharedCellClass) {
  // Two levels of style: the indent comes only from Base, the borders and bands from Grid Table,
  // so finding both in the output shows that the basedOn chain is followed.
  const std::string styles =
      "<w:style w:type=\"table\" w:styleId=\"Base\"><w:tblPr><w:tblInd w:w=\"150\" w:type=\"dxa\"/></w:tblPr>"
      "</w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Grid Table\"><w:basedOn w:val=\"Base\"/><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:tblPr><w:tblBorders>"
      "<w:top w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/></w:tblBorders></w:tblPr>"
      "<w:tblStylePr w:type=\"band1Horz\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"band2Vert\"><w:rPr><w:i/></w:rPr></w:tblStylePr></w:style>";
  auto table = [](int RowCount, const std::string& Look) {
    return "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid Table\"/>" + Look + "</w:tblPr>" +
           Rows("<w:tr>" + Cell("") + Cell("") + "</w:tr>", RowCount) + "</w:tbl>";
  };
  // Small table: borders inline, indent from the based-on style, bands by row
  // and column parity.
  std::string html = TableHTML(table(3, ""), styles);
  // 150 / 15 gives the 10px indent. The space in the style id becomes an underscore, since a space
  // would split the class attribute into two names.
  EXPECT_NE(html.find("<table id=\"_t1\" class=\"s_Grid_Table\" style=\"border-collapse: collapse;margin-left:10px;\">"),
            std::string::npos)
      << html;
  // The border size is in eighths of a point, so 4 is .5pt. Column 0 already takes the italic of
  // band2Vert, while the bold of band1Horz waits for row 1, counting from 0.
  EXPECT_NE(html.find("<tr><td style=\"border-top:solid #ff0000 .5pt;font-style:italic;\">"), std::string::npos)
      << html;
  EXPECT_NE(html.find("</tr><tr><td style=\"border-top:solid #ff0000 .5pt;font-style:italic;font-weight:bold;\">"),
            std::string::npos)
      << "row 1 is band1Horz: " << html;
  EXPECT_EQ(html.find("class=\"f"), std::string::npos) << html;
  // Banding switched off by the table's look.
  html = TableHTML(table(2, "<w:tblLook w:noHBand=\"1\" w:noVBand=\"1\"/>"), styles);
  EXPECT_EQ(html.find("font-"), std::string::npos) << html;
  // 25 rows: one shared class that every cell names, no inline borders.
  TDOCXDocument* raw = nullptr;
  // The document is handed out through raw, since its indexer is needed after the conversion; the
  // unique_ptr takes over deleting it.
  const String big = BodyHTML(table(25, "<w:tblLook w:noHBand=\"1\" w:noVBand=\"1\"/>"), styles, "", &raw);
  std::unique_ptr<TDOCXDocument> d(raw);
  const std::string b = StringToUTF8(big);
  // Adding the declarations that the small table wrote inline has to return the class the
  // conversion already registered, which spares the test from spelling out its name.
  const String cls = d->Indexer()->AddStyle(u"border-top:solid #ff0000 .5pt;", String());
  const std::string td = "<td class=\"" + StringToUTF8(cls) + "\">";
  size_t n = 0;
  for (size_t p = 0; (p = b.find(td, p)) != std::string::npos; ++p) ++n;
  EXPECT_EQ(n, 50u) << b.substr(0, 600);
  EXPECT_EQ(b.find("border-top"), std::string::npos);
}

// A lenient number still writes its property: a pct width of x gives width:0% and a row height of
// y gives height:0px, rather than nothing.
TEST_F(DOCXTables, BadNumbersEndTheConversionOrCountAsZero) {
  // A gridSpan or column width without a number ends the conversion.
  for (const std::string& body : {"<w:tbl><w:tr>" + Cell("<w:gridSpan w:val=\"two\"/>") + "</w:tr></w:tbl>",
                                 "<w:tbl><w:tblGrid><w:gridCol w:w=\"1.5\"/></w:tblGrid><w:tr>" + Cell("") +
                                     "</w:tr></w:tbl>"})
    EXPECT_THROW(BodyHTML(body), EConvertError) << body;
  // Other numbers count as 0.
  const std::string html = TableHTML(
      "<w:tbl><w:tblPr><w:tblW w:w=\"x\" w:type=\"pct\"/></w:tblPr><w:tr><w:trPr><w:gridBefore w:val=\"x\"/>"
      "<w:trHeight w:val=\"y\"/></w:trPr>" +
      Cell("") + "</w:tr></w:tbl>");
  EXPECT_NE(html.find("<table id=\"_t1\" style=\"border-collapse: collapse;width:0%;\"><tr style=\"height:0px\"><td>"),
            std::string::npos)
      << html;
}

TEST_F(DOCXTables, LongMergedTablesStayLinear) {
  // Every row starts a merge that no later row continues or ends (each later row
  // lies past it by its gridBefore): searching down from each start would visit
  // 50 million rows.
  std::string rows;
  // 10000 starts with on average 5000 rows below each give the 50 million steps. Row i begins at
  // column i, so it has no cell in the column of an earlier start.
  const int n = 10000;
  for (int i = 0; i < n; ++i)
    rows += "<w:tr><w:trPr><w:gridBefore w:val=\"" + std::to_string(i) + "\"/></w:trPr>" +
            Cell("<w:vMerge w:val=\"restart\"/>", "r") + "</w:tr>";
  // The only cell of this row sits in column 0. It continues the first start directly and the
  // others because the last cell answers for columns beyond the row. Rows passed over add nothing,
  // so each span is 2.
  rows += "<w:tr>" + Cell("<w:vMerge/>") + "</w:tr>";
  const std::string html = TableHTML("<w:tbl>" + rows + "</w:tbl>");
  // Every start is passed over by the rows after it and continued by the last.
  size_t spans = 0;
  for (size_t p = 0; (p = html.find("rowspan=\"2\"", p)) != std::string::npos; ++p) ++spans;
  EXPECT_EQ(spans, size_t(n));
}

TEST_F(DOCXTables, EditingWritesProperties) {
  auto root = THtXMLNode::CreateWithTag<TDOCXNode>(u"w:body", nullptr);
  auto* table = static_cast<TDOCXTableNode*>(DOCXNewChild(root.get(), u"w:tbl", -1));
  // Setting the style first creates the table's properties as child 0, which is why the grid is
  // expected at index 1 below.
  table->SetStyleId(u"Plain");
  table->AddColumn(100);
  // A width of 0 means no width: the column gets no w:w, while the 100 pixels above become 1500.
  table->AddColumn(0);
  TDOCXTableRowNode* row = table->AddRow();
  TDOCXTableCellNode* cell = row->AddCell();
  TDOCXTableCellNode* second = row->AddCell();
  cell->SetShading(0xFF0000);
  // The order is left, top, right, bottom in pixels; 7.2 * 15 = 108 and 1 * 15 = 15. Here a 0 is
  // written out as well, not skipped.
  cell->SetMargins({7.2f, 0, 7.2f, 1});
  cell->SetVerticalAlign(vaMiddle);
  // vaSuper has no counterpart among the cell alignments, so this call must leave the center set
  // just before in place.
  cell->SetVerticalAlign(vaSuper);
  EXPECT_EQ(table->GetStyleId(), u"Plain");
  EXPECT_EQ(table->GridColumnCount(), 2);
  EXPECT_EQ(table->GridColumn(0)->Attr(u"w:w"), u"1500");
  EXPECT_FALSE(table->GridColumn(1)->HasAttribute(u"w:w"));
  // An index past the last column gives null, whereas CellAt past the last cell gives that last
  // cell.
  EXPECT_EQ(table->GridColumn(2), nullptr);
  EXPECT_EQ(table->GetNode(1)->Tag(), u"w:tblGrid");
  EXPECT_EQ(second->Column(), 1);
  EXPECT_EQ(row->CellAt(1), second);
  EXPECT_EQ(row->CellAt(5), second);
  EXPECT_EQ(row->Row(), 0);
  const String xml = cell->Props()->XML();
  for (const char16_t* part : {u"w:fill=\"", u"<w:start w:type=\"dxa\" w:w=\"108\"", u"<w:end w:type=\"dxa\" w:w=\"108\"",
                               u"<w:top w:type=\"dxa\" w:w=\"0\"", u"<w:bottom w:type=\"dxa\" w:w=\"15\"", u"<w:vAlign w:val=\"center\""})
    EXPECT_NE(xml.find(part), String::npos) << StringToUTF8(part) << " in " << StringToUTF8(xml);
  const struct {
    TLineStyle Style;
    const char16_t* Border;
  } borders[] = {{lsNone, u"none"},     {lsHidden, u"none"},          {lsDotted, u"dotted"},
                 {lsDashed, u"dashed"}, {lsDouble, u"double"},        {lsGroove, u"threeDEmboss"},
                 {lsRidge, u"threeDEngrave"}, {lsInset, u"inset"},    {lsOutset, u"outset"},
                 {lsSolid, u"single"}};
  for (const auto& b : borders) EXPECT_EQ(LineStyleToDOCXBorder(b.Style), b.Border);
}

// An HTML cell's computed style written into a DOCX cell's properties; the cell
// is styled the way the render tree styles it (reset, then its rules).
TEST_F(DOCXTables, HTMLCellStyleBecomesCellProperties) {
  InitializeCSS();
  // Border widths become eighths of a point, 6 to a pixel, so 3px is 18 and 1px is 6; padding
  // becomes twips, so 8px is 120. The four paddings are top, right, bottom, left. In left-to-right
  // text w:start takes the left padding (120) and w:end the right (90); with direction:rtl the two
  // change places. Absent lists elements that must not appear when the rules set no border or
  // background.
  const struct {
    const char* What;
    const char16_t* Css;
    std::vector<const char16_t*> Want;
    std::vector<const char16_t*> Absent;
  } cases[] = {
      {"borders, shading, alignment and margins",
       u"td{border:3px dashed #FF0000;border-bottom:1px double #0000FF;background-color:#00FF00;"
       u"vertical-align:bottom;padding:2px 6px 4px 8px}",
       {u"<w:top w:color=\"ff0000\" w:sz=\"18\" w:val=\"dashed\"/>",
        u"<w:bottom w:color=\"0000ff\" w:sz=\"6\" w:val=\"double\"/>", u"w:fill=\"00ff00\"",
        u"<w:vAlign w:val=\"bottom\"", u"<w:start w:type=\"dxa\" w:w=\"120\"", u"<w:end w:type=\"dxa\" w:w=\"90\"",
        u"<w:top w:type=\"dxa\" w:w=\"30\"", u"<w:bottom w:type=\"dxa\" w:w=\"60\""},
       {}},
      {"right to left: the start side takes the right padding", u"td{direction:rtl;padding:0 6px 0 8px}",
       {u"<w:start w:type=\"dxa\" w:w=\"90\"", u"<w:end w:type=\"dxa\" w:w=\"120\""},
       {u"w:tcBorders", u"w:shd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TStyledHTMLNode html;
    html.Parse(u"<table><tr><td>x</td></tr></table>");
    TCSSStyleSheet sheet;
    sheet.Parse(c.Css);
    TStyledHTMLNode* td = nullptr;
    // A std::function because the lambda calls itself by name. A parent is styled before its
    // children, so values a child inherits are ready when its turn comes.
    std::function<void(THtNode*)> style = [&](THtNode* n) {
      for (THtNode* ch : n->Children()) {
        if (TStyledHTMLNode* e = AsStyledNode(ch); e && !e->Tag().empty()) {
          e->UpdateClassHashes();
          e->FindContainer();
          if (!e->BaseStyle()) e->SetBaseStyle(new TBaseElementStyle);
          // Reset comes before SetProps, as it would otherwise wipe the values the rules have just
          // set.
          e->BaseStyle()->Reset();
          TCSSWeightList wl;
          sheet.GetElementSelectors(e, wl, *sheet.Main);
          e->BaseStyle()->SetProps(wl);
          if (SameText(e->Tag(), u"td")) td = e;
        }
        style(ch);
      }
    };
    style(&html);
    ASSERT_NE(td, nullptr);
    auto root = THtXMLNode::CreateWithTag<TDOCXNode>(u"w:body", nullptr);
    auto* table = static_cast<TDOCXTableNode*>(DOCXNewChild(root.get(), u"w:tbl", -1));
    TDOCXTableCellNode* cell = table->AddRow()->AddCell();
    cell->ApplyHTMLCellStyle(td->BaseStyle());
    const String xml = cell->Props()->XML();
    for (const char16_t* part : c.Want) EXPECT_NE(xml.find(part), String::npos) << StringToUTF8(part) << " in " << StringToUTF8(xml);
    for (const char16_t* part : c.Absent) EXPECT_EQ(xml.find(part), String::npos) << StringToUTF8(part) << " in " << StringToUTF8(xml);
  }
}

}  // namespace
