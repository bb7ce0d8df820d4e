// The XLSX style sheet: rules of cell formats from small styles parts, as a
// table of (styles part, cellXfs index, rule text).
#include "sheets/excelcolors.h"
#include "sheetstest.h"

namespace {

// Adds nothing to SheetsTest; it gives these tests a suite name of their own.
class XLSXStylesTest : public SheetsTest {};

// Each case is one load of a styles part and one look at a rule made from it. Some cases repeat a
// part with another Index, to show that neighbouring formats do not leak into each other.
struct TStyleCase {
  const char* Name;
  std::string Styles;  // inside styleSheet
  // Zero-based place of the xf in cellXfs, which is also the number in the class name.
  Integer Index;
  const char* Rule;  // the declarations of ".sheettable .x{Index}"
};

// Cuts the declarations of one format out of the document's CSS. The brace belongs to the search
// text, so index 1 cannot match ".x10{". The end is "}" with a line break, because a quoted font
// name may itself hold a "}". A missing rule gives "(none)", which differs from a rule that is
// there but empty.
std::string StyleRule(TXLSXDocument& D, Integer Index) {
  const std::string css = ToUTF8(D.GetCSS());
  const std::string head = ".sheettable .x" + std::to_string(Index) + "{";
  const size_t at = css.find(head);
  if (at == std::string::npos) return "(none)";
  const size_t end = css.find("}\r\n", at);
  return css.substr(at + head.size(), end - at - head.size());
}

// One empty parent format for the cases that do not test inheritance; those that do write their
// own cellStyleXfs and point at entry 1 with xfId. Being a std::string, it also lets the literals
// beside it be joined with +.
const std::string kStyleBase = "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>";

// Rules are compared whole, so an extra or reordered declaration fails as well. The expected
// declarations stand in alphabetical order of their names, and white-space is in every rule, even
// that of an empty xf.
TEST_F(XLSXStylesTest, CellFormatRules) {
  // Indexed colours count from zero: with a workbook palette of two entries, index 1 gives
  // #0a0b0c. With a palette of one entry, index 10 lies past its end and falls back to the default
  // palette's #ff0000. An indent of 2 becomes 20px of padding. In the two inheritance cases both
  // formats name the empty fill 1: the first uses it and so loses the parent's #123456, while
  // applyFill="0" makes the second keep it.
  const TStyleCase cases[] = {
      // The cell's kind aligns it (the sheet's xr class), not its number format.
      {"number formats set no alignment",
       "<numFmts><numFmt numFmtId=\"170\" formatCode=\"yyyy-mm-dd\"/></numFmts>" + kStyleBase +
           "<cellXfs><xf numFmtId=\"4\" applyNumberFormat=\"1\"/><xf numFmtId=\"170\"/></cellXfs>",
       1, "white-space:pre;"},
      {"alignment switched off", kStyleBase + "<cellXfs><xf applyAlignment=\"0\"><alignment horizontal=\"center\"/></xf></cellXfs>", 0,
       "white-space:pre;"},
      {"no alignment element", kStyleBase + "<cellXfs><xf/></cellXfs>", 0, "white-space:pre;"},
      {"alignment", kStyleBase + "<cellXfs><xf><alignment vertical=\"center\" wrapText=\"1\" indent=\"2\" horizontal=\"left\"/></xf></cellXfs>", 0,
       "padding-left:20px;text-align:left;vertical-align:middle;white-space:pre-wrap;"},
      {"font", "<fonts><font><b/><i val=\"0\"/><sz val=\"11\"/><color rgb=\"FF1F497D\"/><name val=\"Calibri\"/></font></fonts>" +
                   kStyleBase + "<cellXfs><xf fontId=\"0\" applyFont=\"1\"/></cellXfs>",
       0, "color:#1f497d;font-family:'Calibri';font-size:11pt;font-weight:bold;white-space:pre;"},
      {"theme colour with a tint", "<fonts><font><color theme=\"1\" tint=\"0.5\"/></font></fonts>" + kStyleBase +
                                       "<cellXfs><xf fontId=\"0\"/></cellXfs>",
       0, "color:#878787;white-space:pre;"},
      {"strike and underline both", "<fonts><font><strike/><u/></font><font><u/><strike val=\"0\"/></font></fonts>" +
                                    kStyleBase + "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs>",
       0, "text-decoration:underline line-through;white-space:pre;"},
      {"strike switched off last", "<fonts><font><strike/><u/></font><font><u/><strike val=\"0\"/></font></fonts>" +
                                       kStyleBase + "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs>",
       1, "text-decoration:underline;white-space:pre;"},
      {"border sides without the diagonal",
       "<borders><border><left style=\"thin\"><color indexed=\"64\"/></left><top style=\"hair\"><color rgb=\"FF00FF00\"/></top>"
       "<diagonal style=\"thin\"/></border></borders>" + kStyleBase + "<cellXfs><xf borderId=\"0\" applyBorder=\"1\"/></cellXfs>",
       0, "border-left:1px solid #000000;border-top:1px solid #00ff00;white-space:pre;"},
      {"fill colours", "<fills><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>" +
                           kStyleBase + "<cellXfs><xf fillId=\"0\" applyFill=\"1\"/></cellXfs>",
       0, "background-color:#ffff00;white-space:pre;"},
      {"indexed colour from the workbook palette",
       "<colors><indexedColors><rgbColor rgb=\"FF010203\"/><rgbColor rgb=\"FF0A0B0C\"/></indexedColors></colors>"
       "<fills><fill><patternFill><fgColor indexed=\"1\"/></patternFill></fill><fill><patternFill><fgColor indexed=\"10\"/></patternFill></fill></fills>" +
           kStyleBase + "<cellXfs><xf fillId=\"0\"/><xf fillId=\"1\"/></cellXfs>",
       0, "background-color:#0a0b0c;white-space:pre;"},
      {"indexed colour from the default palette",
       "<colors><indexedColors><rgbColor rgb=\"FF010203\"/></indexedColors></colors>"
       "<fills><fill><patternFill><fgColor indexed=\"1\"/></patternFill></fill><fill><patternFill><fgColor indexed=\"10\"/></patternFill></fill></fills>" +
           kStyleBase + "<cellXfs><xf fillId=\"0\"/><xf fillId=\"1\"/></cellXfs>",
       1, "background-color:#ff0000;white-space:pre;"},
      {"a fill without colours clears the parent's",
       "<fills><fill><patternFill><fgColor rgb=\"FF123456\"/></patternFill></fill><fill><patternFill/></fill></fills>"
       "<cellStyleXfs><xf/><xf fillId=\"0\"/></cellStyleXfs><cellXfs><xf xfId=\"1\" fillId=\"1\"/><xf xfId=\"1\" fillId=\"1\" applyFill=\"0\"/></cellXfs>",
       0, "white-space:pre;"},
      {"the parent style's fill stays without the cell's",
       "<fills><fill><patternFill><fgColor rgb=\"FF123456\"/></patternFill></fill><fill><patternFill/></fill></fills>"
       "<cellStyleXfs><xf/><xf fillId=\"0\"/></cellStyleXfs><cellXfs><xf xfId=\"1\" fillId=\"1\"/><xf xfId=\"1\" fillId=\"1\" applyFill=\"0\"/></cellXfs>",
       1, "background-color:#123456;white-space:pre;"},
      {"file text cannot end the rule or the style element",
       "<fonts><font><name val=\"x'}&lt;/style&gt;&lt;script&gt;\"/><sz val=\"9;color:red\"/></font></fonts>"
       "<borders><border><left style=\"thin;x:y\"/></border></borders>" + kStyleBase +
           "<cellXfs><xf fontId=\"0\" borderId=\"0\"><alignment horizontal=\"left}x{\"/></xf></cellXfs>",
       0, "font-family:'x\\'}\\3c /style\\3e \\3c script\\3e ';white-space:pre;"},
  };
  // The sheet has no cells, so the rules must come from the formats alone.
  for (const TStyleCase& c : cases) {
    auto doc = Load(SheetTestParts("<sheetData/>", {{"xl/styles.xml", "<styleSheet>" + c.Styles + "</styleSheet>"}}));
    EXPECT_EQ(StyleRule(*doc, c.Index), c.Rule) << c.Name;
  }
}

// Equal formats are not merged: the class number is the position in cellXfs, so three identical xf
// entries need three rules in that order.
TEST_F(XLSXStylesTest, OneRuleperCellFormatAfterTheFixedText) {
  auto doc = Load(SheetTestParts("<sheetData/>", {{"xl/styles.xml", "<styleSheet>" + kStyleBase +
                                                                         "<cellXfs><xf/><xf/><xf/></cellXfs></styleSheet>"}}));
  const std::string css = ToUTF8(doc->GetCSS());
  const std::string rules =
      ".sheettable .x0{white-space:pre;}\r\n.sheettable .x1{white-space:pre;}\r\n.sheettable .x2{white-space:pre;}\r\n";
  // Stops the test before the subtraction below, which would wrap around if the CSS were shorter
  // than the rules.
  ASSERT_GE(css.size(), rules.size());
  EXPECT_EQ(css.substr(css.size() - rules.size()), rules);
  // rfind from position 0 can match only at the very start, which makes this a test of the prefix.
  EXPECT_EQ(css.rfind(".sheettable{font-size:11pt;} .sheet {", 0), 0u);
  // A style index beyond the list fails the conversion.
  EXPECT_THROW(Load(SheetTestParts("<sheetData/>", {{"xl/styles.xml", "<styleSheet>" + kStyleBase +
                                                                          "<cellXfs><xf xfId=\"7\"/></cellXfs></styleSheet>"}})),
               EHtXML);
}

// openpyxl's styles of tests/fixtures/sheets/styles.xlsx (styles.json): style
// index, bold, italic, font colour, solid fill, left border, horizontal alignment.
struct TOpenpyxlStyle {
  // Row is the zero-based index into FRows, and Style is the format index that the row's first
  // cell must carry.
  Integer Row, Style;
  bool Bold, Italic;
  const char* Color;  // ARGB or empty
  const char* Fill;
  const char* Left;
  const char* Horizontal;
};

// Each property is checked both ways: it must be in the rule when the table names it and missing
// when it does not. The fixture path is relative, so the working directory must be the one that
// holds tests.
TEST_F(XLSXStylesTest, RulesAgreeWithOpenpyxl) {
  const TOpenpyxlStyle styles[] = {
      {0, 1, true, false, "", "", "", ""},
      {1, 2, false, true, "FF00AA00", "", "", ""},
      {2, 3, true, true, "", "", "", ""},
      {3, 4, false, false, "", "FFFFFF00", "", ""},
      {4, 5, false, false, "", "", "thin", ""},
      {5, 6, false, false, "", "", "medium", ""},
      {6, 7, false, false, "", "", "", "center"},
      {7, 8, false, false, "", "", "", "right"},
      {8, 9, false, false, "FF0000FF", "FFDDEEFF", "", ""},
  };
  auto doc = LoadFile("tests/fixtures/sheets/styles.xlsx");
  for (const TOpenpyxlStyle& st : styles) {
    SCOPED_TRACE(st.Row);
    const TExcelCell& cell = doc->GetSheet(0)->FRows[size_t(st.Row)].FCells[0];
    // Ends the test on a wrong index, since the rule read next would belong to another format than
    // the row describes.
    ASSERT_EQ(cell.FXF, st.Style);
    const std::string rule = StyleRule(*doc, st.Style);
    // Declarations are matched whole: ";" before each name.
    auto has = [&](const std::string& d) { return (";" + rule).find(";" + d) != std::string::npos; };
    EXPECT_EQ(has("font-weight:bold;"), st.Bold) << rule;
    EXPECT_EQ(has("font-style:italic;"), st.Italic) << rule;
    // The rules write hex digits in lower case, the table in upper case. The cast keeps a negative
    // char from reaching tolower, where it would be undefined.
    auto lower = [](std::string t) {
      for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    // Drops the two alpha digits: "FF00AA00" becomes "00aa00".
    const std::string color = *st.Color ? lower(std::string(st.Color).substr(2)) : "";
    // A font without a listed colour may have no declaration or an explicit black. The leading ";"
    // in the match matters here, as "color:" would otherwise be found inside "background-color:".
    EXPECT_TRUE(color.empty() ? !has("color:") || has("color:#000000;") : has("color:#" + color + ";")) << rule;
    const std::string fill = *st.Fill ? lower(std::string(st.Fill).substr(2)) : "";
    EXPECT_EQ(has("background-color:#"), !fill.empty()) << rule;
    if (!fill.empty()) {
      EXPECT_TRUE(has("background-color:#" + fill + ";")) << rule;
    }
    EXPECT_EQ(has("border-left:"), *st.Left != 0) << rule;
    // Thin lines are one pixel, medium two.
    if (*st.Left) {
      // The std::string makes this a comparison of the characters, not of two pointers. The line's
      // colour is left open.
      EXPECT_TRUE(has(std::string("border-left:") + (st.Left == std::string("thin") ? "1" : "2") + "px solid"))
          << rule;
    }
    EXPECT_EQ(has("text-align:"), *st.Horizontal != 0) << rule;
    if (*st.Horizontal) {
      EXPECT_TRUE(has(std::string("text-align:") + st.Horizontal + ";")) << rule;
    }
  }
}

TEST_F(XLSXStylesTest, PaletteAndTint) {
  struct TPalette {
    Integer Index;
    const char16_t* Text;
  } palette[] = {{0, u"#000000"}, {2, u"#ff0000"}, {8, u"#000000"}, {13, u"#ffff00"}, {63, u"#333333"}, {64, u""}, {-1, u""}};
  for (const TPalette& p : palette) EXPECT_EQ(DefaultPaletteColorText(p.Index), p.Text) << p.Index;
  // Lightening works on 255 where the lightness scale ends at 240.
  EXPECT_EQ(ExcelTint(u"#000000", 0.5), u"#878787");
  // Darkening scales the lightness down: half of red's leaves a red of about 127.5, which is
  // written as 0x80.
  EXPECT_EQ(ExcelTint(u"#ff0000", -0.5), u"#800000");
  // The alpha digits go and the case of the rest stays. A character that is not a hex digit, such
  // as the quote in the next check, empties the whole result.
  EXPECT_EQ(ExcelRGBText(u"FF12ab34"), u"#12ab34");
  EXPECT_EQ(ExcelRGBText(u"FF12\"b34"), u"");
}

}  // namespace
