/*
 * Checks how WordprocessingML turns into HTML and CSS, and how runs and paragraphs are read and
 * edited in place. The first test builds a single property node and parses it into a style set;
 * the others pass body, style and numbering markup through BodyHTML, which returns the body's
 * HTML. Where a test also passes a pointer to BodyHTML, it gets the parsed document back, takes
 * ownership of it, and then asks it for the style sheet, numbering or nodes. Expected strings are
 * mostly exact, so attribute order and spacing in the output count too. Lengths in the markup are
 * mostly twips: 20 to a point, 15 to a pixel at 96 dpi.
 */
#include "core/colors.h"
#include "core/textutils.h"
#include "docxtest.h"
#include "../css/styled_fixture.h"

VM_IMPLEMENT_CLASS(TGetterNode)

namespace {

using DOCXHTML = DOCXTest;

// Each case pairs one property container with the exact declarations it must yield. Values that
// cannot be used, such as a size of "x" or a line spacing inside run properties, yield an empty
// string instead of an error.
TEST_F(DOCXHTML, PropertiesBecomeDeclarations) {
  const struct {
    // The tag of the root element matters: the same w:spacing sets the line height under w:pPr but
    // is ignored under w:rPr when it carries only line attributes.
    const char* Container;
    // Tells the parser to treat the container as a paragraph's own. Run properties nested in w:pPr
    // are then left out, as they belong to the paragraph mark; with false the nested w:b comes
    // through as font-weight:bold.
    bool IsPara;
    // Declarations are expected in alphabetical order, whatever the order of the elements in the
    // markup. Four equal borders fold into one border declaration, while top and bottom alone stay
    // separate.
    const char16_t* Css;
  } cases[] = {
      {"<w:rPr><w:b/><w:i w:val=\"0\"/><w:u w:val=\"wave\"/></w:rPr>", false,
       u"font-style:normal;font-weight:bold;text-decoration:underline;text-decoration-style:wavy;"},
      {"<w:rPr><w:b w:val=\"off\"/><w:u w:val=\"none\"/></w:rPr>", false, u"font-weight:normal;text-decoration:none;"},
      // An "off" toggle undoes what an earlier one set.
      {"<w:rPr><w:strike/><w:strike w:val=\"0\"/></w:rPr>", false, u"text-decoration:none;"},
      {"<w:rPr><w:sz w:val=\"21\"/></w:rPr>", false, u"font-size:10.5pt;"},
      {"<w:rPr><w:sz w:val=\"x\"/></w:rPr>", false, u""},
      {"<w:pPr><w:ind w:left=\"-200\" w:hanging=\"360\"/></w:pPr>", true, u"margin-left:-10pt;text-indent:-18pt;"},
      {"<w:pPr><w:ind w:start=\"-200\" w:firstLine=\"240\" w:right=\"20\"/></w:pPr>", true,
       u"margin-left:-10pt;margin-right:1pt;text-indent:12pt;"},
      {"<w:pPr><w:spacing w:line=\"276\" w:lineRule=\"auto\" w:before=\"120\"/></w:pPr>", true,
       u"line-height:1.38;margin-top:6pt;"},
      // Multiples of a single line (1.2 of the font size); exact heights in points.
      {"<w:pPr><w:spacing w:line=\"200\"/></w:pPr>", true, u"line-height:1;"},
      {"<w:pPr><w:spacing w:line=\"480\" w:lineRule=\"auto\"/></w:pPr>", true, u"line-height:2.4;"},
      {"<w:pPr><w:spacing w:line=\"240\" w:lineRule=\"exactly\"/></w:pPr>", true, u"line-height:12pt;"},
      {"<w:pPr><w:spacing w:line=\"360\" w:lineRule=\"exact\"/></w:pPr>", true, u"line-height:18pt;"},
      {"<w:pPr><w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/></w:pPr>", true, u"line-height:15pt;"},
      {"<w:pPr><w:spacing w:line=\"360\" w:lineRule=\"exactly\"/></w:pPr>", true, u"line-height:18pt;"},
      {"<w:rPr><w:spacing w:line=\"360\" w:lineRule=\"exactly\"/></w:rPr>", false, u""},
      {"<w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/><w:left w:val=\"single\" w:sz=\"4\" "
       "w:color=\"FF0000\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/><w:right w:val=\"single\" "
       "w:sz=\"4\" w:color=\"FF0000\"/></w:pBdr></w:pPr>",
       true, u"border:solid #ff0000 .5pt;"},
      {"<w:pPr><w:pBdr><w:top w:val=\"double\" w:color=\"auto\"/><w:bottom w:val=\"double\" w:color=\"auto\"/>"
       "</w:pBdr></w:pPr>",
       true, u"border-bottom:double black .25pt;border-top:double black .25pt;"},
      {"<w:rPr><w:shd w:fill=\"FFFFFF\"/></w:rPr>", false, u""},
      // The highlight lies over the shading.
      {"<w:rPr><w:highlight w:val=\"yellow\"/><w:shd w:fill=\"FFFFFF\"/></w:rPr>", false,
       u"background-color:#ffff00;"},
      {"<w:rPr><w:highlight w:val=\"darkYellow\"/></w:rPr>", false, u"background-color:#808000;"},
      {"<w:rPr><w:highlight w:val=\"yellow\"/></w:rPr>", false, u"background-color:#ffff00;"},
      {"<w:pPr><w:highlight w:val=\"yellow\"/><w:rPr><w:b/></w:rPr></w:pPr>", true, u""},
      {"<w:pPr><w:rPr><w:b/></w:rPr></w:pPr>", false, u"font-weight:bold;"},
      {"<w:rPr><w:rFonts w:ascii=\"A'b&quot;&lt;/style&gt;\"/></w:rPr>", false,
       u"font-family:'A\\27 b\\22 \\3C /style>';"},
      {"<w:rPr><w:color w:val=\"auto\"/><w:vertAlign w:val=\"superscript\"/></w:rPr>", false,
       u"font-size:58%;vertical-align:super;"},
      {"<w:rPr><w:sz w:val=\"24\"/><w:vertAlign w:val=\"subscript\"/><w:spacing w:val=\"40\"/>"
       "<w:position w:val=\"6\"/></w:rPr>",
       false, u"font-size:7pt;letter-spacing:2pt;position:relative;top:-3pt;vertical-align:sub;"},
      {"<w:tcPr><w:tcW w:w=\"2500\" w:type=\"pct\"/><w:vAlign w:val=\"center\"/></w:tcPr>", false,
       u"vertical-align:middle;width:50%;"},
      {"<w:tcPr><w:textDirection w:val=\"btLr\"/><w:noWrap/></w:tcPr>", false, u"writing-mode:sideways-lr;"},
      {"<w:pPr><w:jc w:val=\"both\"/><w:keepLines/></w:pPr>", true, u"page-break-inside:avoid;text-align:justify;"},
  };
  // Worked values: w:sz counts half-points, so 21 gives 10.5pt; a border's w:sz counts eighths, so
  // 4 gives .5pt; a pct width counts fiftieths of a percent, so 2500 gives 50%. An automatic line
  // of 276 is 276/240 = 1.15 lines, times 1.2 = 1.38. A subscript on 12pt text shrinks to 58%,
  // 6.96, written as 7pt, and a raise of 6 half-points becomes top:-3pt.
  for (const auto& c : cases) {
    auto node = THtXMLNode::CreateWithTag<TDOCXNode>(UTF8ToString(c.Container), nullptr);
    // A new set for each case, so that no declaration carries over from the case before.
    TCSSStyleSet set;
    TDOCXNode::ParseStyle(node.get(), set, nullptr, c.IsPara);
    EXPECT_EQ(set.AsString(), c.Css) << c.Container;
  }
}

// Covers the sheet built from named styles, the page rule taken from the section, inheritance
// through w:basedOn including a cycle, and the defaults used without a section.
TEST_F(DOCXHTML, StyleSheetFromStylesAndFirstSection) {
  TDOCXDocument* raw = nullptr;
  // The page is 15840 by 12240 twips, which is 11 by 8.5 inches and so letter landscape; the
  // margins of 1440 and 1800 twips become 72pt and 90pt. Loop and Loop2 are based on each other,
  // so resolving them must end by itself.
  BodyHTML("<w:p/><w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\"/><w:pgMar w:top=\"1440\" w:left=\"1800\"/>"
           "</w:sectPr>",
           "<w:style w:type=\"paragraph\" w:styleId=\"My Style\"><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/>"
           "<w:sz w:val=\"28\"/></w:rPr></w:style>"
           "<w:style w:styleId=\"Loop\"><w:basedOn w:val=\"Loop2\"/><w:rPr><w:i/></w:rPr></w:style>"
           "<w:style w:styleId=\"Loop2\"><w:basedOn w:val=\"Loop\"/><w:rPr><w:b/></w:rPr></w:style>"
           "<w:style w:styleId=\"Heading3\"><w:rPr><w:b/></w:rPr></w:style>"
           "<w:style w:styleId=\"hyperlink\"><w:rPr><w:color w:val=\"0000FF\"/><w:u/><w:b/></w:rPr></w:style>"
           "<w:style w:styleId=\"a{b}&lt;c\"><w:rPr><w:i/></w:rPr></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Grid\"><w:tblPr><w:tblCellMar><w:left w:w=\"108\" "
           "w:type=\"dxa\"/><w:end w:w=\"-5\"/></w:tblCellMar></w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/>"
           "</w:rPr></w:tblStylePr></w:style>",
           "", &raw);
  // The document outlives the BodyHTML call and belongs to the test from here on.
  std::unique_ptr<TDOCXDocument> d(raw);
  // Characters that do not fit a class name become underscores one by one, so "a{b}<c" turns into
  // s_a_b__c. The hyperlink style loses its colour and underline but keeps its bold, a heading
  // gets an inherited size and zero margins unless it sets them, and the negative cell margin of
  // -5 is raised to 0pt.
  const String css = d->GetCSS();
  // Rules are searched for as substrings, so this checks their text but not their order in the
  // sheet.
  for (const char16_t* rule :
       {u" @page{size:letter landscape;margin-left:90pt;margin-top:72pt;}\r\n",
        u".s_My_Style{font-size:14pt;font-weight:bold;text-align:center;}", u".s_Loop{font-style:italic;font-weight:bold;}",
        u".s_Heading3{font-size:inherit;font-weight:bold;margin-bottom:0;margin-top:0;}",
        u".s_hyperlink{font-weight:bold;}", u".s_a_b__c{font-style:italic;}",
        u".s_Grid  tr:first-child > td {font-weight:bold;} \r\n",
        u".docbody td, .docbody th, .part td, .part th {padding-left:5.4pt;padding-right:0pt;}"})
    EXPECT_NE(css.find(rule), String::npos) << ToUTF8(rule) << "\n" << ToUTF8(css);
  // The cycle ends at the first style met again; Loop2 has Loop's declarations, so
  // it shares Loop's class.
  EXPECT_EQ(d->Indexer()->ResolveClass(u"s_Loop2"), u"s_Loop");
  // Page margins are kept in pixels, left at index 0 and top at index 2: 1800 / 15 = 120 and 1440
  // / 15 = 96.
  EXPECT_EQ(d->PageMargins[0], 120);
  EXPECT_EQ(d->PageMargins[2], 96);
  // A chain of styles each based on the one before (each resolved once): the last
  // has the first one's bold, a middle one's italic and its own spacing, written
  // last in the file or first.
  for (const bool reversed : {false, true}) {
    // Holds 300 styles, C0 to C299, each based on the one with the next lower number.
    std::string chain;
    for (int i = 0; i < 300; ++i) {
      // In the reversed pass C299 is written first, so every w:basedOn names a style that comes
      // later in the file.
      const int n = reversed ? 299 - i : i;
      std::string style = "<w:style w:type=\"paragraph\" w:styleId=\"C" + std::to_string(n) + "\">";
      if (n > 0) style += "<w:basedOn w:val=\"C" + std::to_string(n - 1) + "\"/>";
      // The space after is n % 7 points, since 20 twips make a point: 299 % 7 = 5, 149 % 7 = 2 and
      // 0 % 7 = 0, the margins expected below. Each style sets its own, so an inherited margin
      // must lose to it.
      style += "<w:pPr><w:spacing w:after=\"" + std::to_string(20 * (n % 7)) + "\"/></w:pPr>";
      if (n == 0) style += "<w:rPr><w:b/></w:rPr>";
      // Italic enters halfway up the chain, so C299 must have it and C149 must not.
      if (n == 150) style += "<w:rPr><w:i/></w:rPr>";
      chain += style + "</w:style>";
    }
    TDOCXDocument* deep = nullptr;
    // Each pass parses a document of its own, so nothing resolved in one order can help the other.
    BodyHTML("<w:p/>", chain, "", &deep);
    std::unique_ptr<TDOCXDocument> k(deep);
    const String css = k->GetCSS();
    // Styles with the same declarations share one class.
    for (const auto& [style, decls] : {std::pair<const char16_t*, const char16_t*>{u"s_C299", u"{font-style:italic;font-weight:bold;margin-bottom:5pt;}"},
                                       {u"s_C149", u"{font-weight:bold;margin-bottom:2pt;}"},
                                       {u"s_C0", u"{font-weight:bold;margin-bottom:0pt;}"}}) {
      // The class has to be asked for, as the style's own name may not appear in the sheet: C299,
      // for example, has the same declarations as C152, because 152 % 7 is also 5.
      const String rule = u"." + k->Indexer()->ResolveClass(style) + decls;
      EXPECT_NE(css.find(rule), String::npos) << ToUTF8(rule) << " " << reversed;
    }
  }
  // Without a section: A4 and the default margins.
  TDOCXDocument* bare = nullptr;
  // The last argument is filled in even when there are no styles and no numbering.
  BodyHTML("<w:p/>", "", "", &bare);
  std::unique_ptr<TDOCXDocument> b(bare);
  EXPECT_NE(b->GetCSS().find(u"\r\n@page{size:A4 portrait;margin:10mm 3mm;}\r\n"), String::npos);
  // An A4 sheet is 210 mm wide, which is 793.7 pixels at 96 dpi; the fraction is dropped.
  EXPECT_EQ(b->Width, 793);
}

// Numberings 3 and 5 are two instances of definition 1 and so share its levels, while 4 uses the
// bullet definition 2. Number 9 is left undefined on purpose for the tests, and level 25 lies
// beyond what a list holds.
const std::string kDOCXTwoLevels =
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/>"
    "<w:lvlText w:val=\"(%2)\"/></w:lvl><w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"lowerRoman\"/><w:lvlText "
    "w:val=\"%1.%3&lt;\"/></w:lvl><w:lvl w:ilvl=\"25\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\"/>"
    "</w:lvl></w:abstractNum>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/></w:num><w:num w:numId=\"4\"><w:abstractNumId w:val=\"2\"/>"
    "</w:num><w:num w:numId=\"5\"><w:abstractNumId w:val=\"1\"/></w:num>";

// Builds a paragraph that names its numbering directly. Text goes into the markup as it is, so it
// must already be escaped XML. Levels count from 0.
std::string Item(const std::string& Text, int NumId, int Level) {
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(Level) + "\"/><w:numId w:val=\"" +
         std::to_string(NumId) + "\"/></w:numPr></w:pPr><w:r><w:t>" + Text + "</w:t></w:r></w:p>";
}

// A border's div never straddles a list container: the lists end before it opens
// and those opened inside it end with it (the div's end closed the body before).
TEST_F(DOCXHTML, BorderGroupsAndListsNest) {
  // A border size of 4 eighths gives the .5pt lines expected on the surrounding div.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Boxed\"><w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"4\"/></w:pBdr></w:pPr></w:style>";
  // NumId 0 leaves out w:numPr altogether, which makes a boxed paragraph that is no list item.
  const auto boxed = [](const std::string& Text, int NumId) {
    const std::string num = NumId ? "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(NumId) +
                                        "\"/></w:numPr>"
                                  : "";
    return "<w:p><w:pPr><w:pStyle w:val=\"Boxed\"/>" + num + "</w:pPr><w:r><w:t>" + Text + "</w:t></w:r></w:p>";
  };
  // The order covers each transition: a list before a box, a box without a list, a list between
  // two boxes, a list opened inside a box, and a list after it.
  const String html = BodyHTML(Item("a", 3, 0) + boxed("A", 0) + boxed("B", 0) + Item("b", 5, 0) +
                                   boxed("C", 5) + boxed("D", 5) + Item("c", 5, 0),
                               styles, kDOCXTwoLevels);
  // The part of the ol tag after the start number is the same for each list here, so only the
  // numbers differ in the expected text.
  const String ol = u"class=\"lm0\" style=\"list-style-position:inside;marker-offset:1em;list-style-type:decimal;\">";
  const String box = u"<div style=\"border-bottom:solid black .5pt;border-top:solid black .5pt;\">";
  // Numberings 3 and 5 count together, so the reopened lists start at 1, 2, 3 and 5; the box holds
  // items 3 and 4. Neighbouring boxed paragraphs share one div that draws the border, hence
  // border:none on each of them.
  EXPECT_EQ(html, u"<ol start=\"1\" " + ol + u"<li class=\"\">a</li></ol>" + box +
                      u"<div class=\"docpara s_Boxed\" style=\"border:none;\">A</div>"
                      u"<div class=\"docpara s_Boxed\" style=\"border:none;\">B</div></div>"
                      u"<ol start=\"2\" " + ol + u"<li class=\"\">b</li></ol>" + box +
                      u"<ol start=\"3\" " + ol + u"<li class=\"s_Boxed\" style=\"border:none;\">C</li>"
                      u"<li class=\"s_Boxed\" style=\"border:none;\">D</li></ol></div>"
                      u"<ol start=\"5\" " + ol + u"<li class=\"\">c</li></ol>");
}

// Follows one document through nesting, a change of numbering, a plain paragraph in between, an
// undefined numbering and a level that is out of range, then looks at the marker rules and label
// text.
TEST_F(DOCXHTML, ListsOpenCloseAndContinue) {
  TDOCXDocument* raw = nullptr;
  // Item order matters, since counters run on through the document: a and c take 1 and 2 at the
  // top level, so e is labelled 3 and f, from the other instance, starts its list at 4.
  const String html = BodyHTML(Item("a", 3, 0) + Item("b", 3, 1) + Item("c", 3, 0) + Item("d", 4, 0) +
                                   "<w:p><w:r><w:t>plain</w:t></w:r></w:p>" + Item("e", 3, 0) + Item("f", 5, 0) +
                                   Item("g", 9, 0) + Item("h", 3, 25),
                               "", kDOCXTwoLevels, &raw);
  std::unique_ptr<TDOCXDocument> d(raw);
  const String ol0 =
      u"class=\"lm0\" style=\"list-style-position:inside;marker-offset:1em;list-style-type:decimal;\">";
  EXPECT_EQ(html,
            u"<ol start=\"1\" " + ol0 + u"<li class=\"\">a</li>"
            u"<ol start=\"1\" class=\"lm1\" style=\"list-style-position:inside;marker-offset:1em;"
            u"list-style-type:lower-alpha;\"><li class=\"\">b</li></ol>"
            u"<li class=\"\">c</li>"
            // Another numbering closes the open lists; the first becomes text labels.
            u"</ol><ul style=\"list-style-type:disc\"><li class=\"\">d</li>"
            u"</ul><div class=\"docpara \">plain</div>"
            u"<div class=\"docpara \">3. e</div>"
            // Another instance of the same definition continues its count.
            u"<ol start=\"4\" class=\"lm0\" style=\"list-style-position:inside;marker-offset:1em;"
            u"list-style-type:decimal;\"><li class=\"\">f</li>"
            // An undefined numId is a bullet list.
            u"</ol><ul style=\"list-style-type:disc\"><li class=\"\">g</li>"
            // A level the lists do not hold is no list item.
            u"</ul><div class=\"docpara \">h</div>");
  // Marker rules come from the definition's levels, so lm2 has a rule although no item in the body
  // uses that level.
  const String css = d->GetCSS();
  // One rule per distinct marker; a higher level's number in another format has no
  // counter to show, so the marker starts at the level's own number.
  EXPECT_NE(css.find(u".lm0 > li::marker {content:counter(list-item, decimal) \".\" \" \"}"), String::npos);
  EXPECT_NE(css.find(u".lm1 > li::marker {content:\"(\" counter(list-item, lower-alpha) \")\" \" \"}"),
            String::npos);
  // The level text is "%1.%3<", but the marker drops the leading "%1." and begins at the level's
  // own number. The "<" is written as a CSS escape, \3C.
  EXPECT_NE(css.find(u".lm2 > li::marker {content:counter(list-item, lower-roman) \"\\3C \" \" \"}"),
            String::npos);
  // The definition lists level 25 as its fourth one; it must not slip in as a rule for level 3.
  EXPECT_EQ(css.find(u".lm3 "), String::npos);

  // Labels past "z" and roman numerals as the list styles write them.
  TDOCXNumbering* n = d->GetNumbering(u"3");
  // Counters are set directly so that label text can be checked without a document that has that
  // many items.
  n->Counters[0] = 4;
  // Letters run out at 26, so 27 becomes "aa".
  n->Counters[1] = 27;
  EXPECT_EQ(n->MarkerText(1), u"(aa) ");
  // Unlike the CSS marker, the text label does show the higher level: counter 0 gives 4 and
  // counter 2 gives xiv. The label is already HTML, so "<" arrives as an entity, and it ends in a
  // space.
  n->Counters[2] = 14;
  EXPECT_EQ(n->MarkerText(2), u"4.xiv&lt; ");
  EXPECT_EQ(d->GetNumbering(u"4")->MarkerText(0), u"\u2022 ");

  // A paragraph naming only its level takes the list from its style; a definition
  // linked to a numbering style has the levels of that style's numbering.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Listed\"><w:pPr><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr>"
      "</w:style><w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:pPr><w:numPr><w:numId w:val=\"3\"/>"
      "</w:numPr></w:pPr></w:style>";
  // Definition 7 has no levels of its own. Number 8 leads to it, then through the style Outline to
  // number 3 and so to definition 1, whose level 1 uses lower-case letters.
  const std::string linked = kDOCXTwoLevels +
                             "<w:abstractNum w:abstractNumId=\"7\"><w:numStyleLink w:val=\"Outline\"/></w:abstractNum>"
                             "<w:num w:numId=\"8\"><w:abstractNumId w:val=\"7\"/></w:num>";
  // The second paragraph gives only a level of 1, so its numbering 3 has to come from the style
  // Listed.
  const String styled = BodyHTML(
      "<w:p><w:pPr><w:pStyle w:val=\"Listed\"/></w:pPr><w:r><w:t>one</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Listed\"/><w:numPr><w:ilvl w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>one-a</w:t>"
      "</w:r></w:p>" + Item("x", 8, 1),
      styles, linked);
  EXPECT_NE(styled.find(u"list-style-type:lower-alpha;\"><li class=\"s_Listed\">one-a</li>"), String::npos)
      << ToUTF8(styled);
  EXPECT_NE(styled.find(u"list-style-type:lower-alpha;\"><li class=\"\">x</li>"), String::npos) << ToUTF8(styled);
}

// Compares whole bodies: headings, empty paragraphs, run styling, symbols, breaks, fields, content
// controls, tab stops and text on dark shading.
TEST_F(DOCXHTML, ParagraphsRunsAndText) {
  // Quote carries two tab stops, at 720 and 1440 twips, so that the cases can clear one or add to
  // them. It also asks for no space between neighbours of the same style.
  const std::string styles =
      "<w:style w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/></w:style>"
      "<w:style w:styleId=\"Quote\"><w:pPr><w:contextualSpacing/><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/>"
      "<w:tab w:val=\"left\" w:pos=\"1440\"/></w:tabs></w:pPr></w:style>"
      "<w:style w:styleId=\"Strong\"><w:rPr><w:b/></w:rPr></w:style>";
  const struct {
    // In the field case the PAGE result "7" is dropped for an empty pagenum span, and the link
    // still works without a separate mark. Symbol characters in the F000 range lose that offset:
    // F0FC gives 252, while F061 in Symbol is mapped on to alpha, 945. Character 0 becomes the
    // replacement character, 65533.
    const char* Body;
    // The first Quote clears the stop at 720 and keeps 1440 / 15 = 96px. The second keeps both and
    // gains a stop at its indent, 360 / 15 = 24px. Between the two the facing margins are 0. A
    // dark fill such as 102030 brings white text with it.
    const char16_t* HTML;
  } cases[] = {
      {"<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>",
       u"<h2 class=\"s_Heading2\">Title</h2>"},
      {"<w:p/><w:p><w:r/></w:p>", u"<div class=\"docpara \">&nbsp;</div><div class=\"docpara \">&nbsp;</div>"},
      {"<w:p><w:r><w:rPr/><w:t>x&lt;</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r>"
       "<w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>s</w:t></w:r></w:p>",
       u"<div class=\"docpara \">x&lt;<span style=\"font-weight:bold;\">b</span><span class=\"s_Strong\">s</span></div>"},
      {"<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:sz w:val=\"20\"/></w:rPr><w:t>f</w:t></w:r></w:p>",
       u"<div class=\"docpara \"><span class=\" f3\">f</span></div>"},
      {"<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr><w:t>ab</w:t></w:r><w:r><w:sym w:font=\"Wingdings\" "
       "w:char=\"F0FC\"/><w:sym w:font=\"Symbol\" w:char=\"F061\"/><w:sym w:font=\"x'&quot;\" w:char=\"0\"/></w:r></w:p>",
       u"<div class=\"docpara \"><span class=\" f3\">\u03b1\u03b2</span><span style=\"font-family: 'Wingdings'\">&#252;"
       u"</span><span style=\"font-family: Cambria\">&#945;</span><span style=\"font-family: 'x\\27 \\22 '\">&#65533;"
       u"</span></div>"},
      {"<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:cr/><w:tab/></w:r></w:p>",
       u"<div class=\"docpara \">a<div style=\"page-break-before: always;\"></div><br/>&#9;</div>"},
      {"<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r>"
       "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/>"
       "</w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK \"x.htm\" \\o \"T\"</w:instrText>"
       "</w:r><w:r><w:t>link</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       u"<div class=\"docpara \"><span class=\"pagenum\"></span><a href=\"x.htm\" title=\"T\">link</a></div>"},
      {"<w:sdt><w:sdtPr><w:id w:val=\"1&quot;x\"/><w:tag w:val=\"t&lt;\"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>s</w:t>"
       "</w:r></w:p></w:sdtContent></w:sdt>",
       u"<div class=\"sdt\" sd-id=\"1&quot;x\" sd-tag=\"t&lt;\"><div class=\"docpara \">s</div></div>"},
      {"<w:p><w:pPr><w:pStyle w:val=\"Quote\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/></w:tabs></w:pPr>"
       "<w:r><w:t>q1</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"Quote\"/><w:ind w:left=\"360\"/></w:pPr><w:r>"
       "<w:t>q2</w:t></w:r></w:p>",
       u"<div class=\"docpara s_Quote\" style=\"margin-bottom:0;tab-stops:left 96px;\">q1</div>"
       u"<div class=\"docpara s_Quote\" style=\"margin-left:18pt;margin-top:0;tab-stops:left 24px left 48px left 96px;\">q2"
       u"</div>"},
      {"<w:p><w:pPr><w:shd w:fill=\"102030\"/></w:pPr><w:r><w:t>dark</w:t></w:r></w:p>",
       u"<div class=\"docpara \" style=\"background-color:#102030;color:white;\">dark</div>"},
  };
  // All cases share the same styles, and each is parsed as a body of its own.
  for (const auto& c : cases) EXPECT_EQ(BodyHTML(c.Body, styles), c.HTML) << c.Body;
}

}  // namespace

namespace {

// Reads effective values first, then writes through the setters and checks the resulting markup,
// so the getters see the run as it was parsed.
TEST_F(DOCXHTML, RunAndParagraphEditing) {
  TDOCXDocument* raw = nullptr;
  BodyHTML("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs><w:rPr><w:sz w:val=\"30\"/></w:rPr>"
           "</w:pPr><w:r><w:rPr><w:rStyle w:val=\"Em\"/><w:highlight w:val=\"yellow\"/></w:rPr><w:t>a</w:t></w:r></w:p>"
           "<w:p><w:pPr><w:ind w:left=\"1440\" w:right=\"x\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"100\"/><w:tab "
           "w:val=\"left\" w:pos=\"-5\"/><w:tab w:val=\"right\" w:pos=\"2880\"/><w:tab w:val=\"left\" w:pos=\"4320\"/>"
           "</w:tabs></w:pPr></w:p>",
           "<w:style w:styleId=\"Em\"><w:rPr><w:i/><w:color w:val=\"auto\"/><w:rFonts w:ascii=\"Serif\"/></w:rPr></w:style>",
           "", &raw);
  std::unique_ptr<TDOCXDocument> d(raw);
  auto* p = static_cast<TDOCXPNode*>(d->Body()->Nodes(0));
  // Child 0 of the paragraph is its w:pPr, so the run is child 1. The casts are unchecked and rely
  // on this markup; changing it means changing the indexes.
  auto* run = static_cast<TDOCXRNode*>(p->Nodes(1));
  // The font, the colour and the italic come from the style Em; only the highlight stands on the
  // run itself. An automatic colour reads as opaque black.
  EXPECT_EQ(run->GetFontFamily(), u"'Serif'");
  EXPECT_EQ(run->GetTextColor(), 0xFF000000u);
  EXPECT_EQ(run->GetBackgroundColor(), ParseColor(u"yellow"));
  EXPECT_EQ(run->GetFontSize(), 15);  // the paragraph mark's
  EXPECT_EQ(run->GetFontStyles(), THtFontStyles{hfsItalic});
  // The new set replaces the old one. Since Em makes the run italic, leaving italic out is not
  // enough and it is written as off, w:val="0".
  run->SetFontStyles(THtFontStyles{hfsBold, hfsUnderline});
  // The fill goes into w:shd and the highlight is removed, as it would otherwise cover the new
  // shading.
  run->SetBackgroundColor(0xFF102030);
  // Stored in half-points, so 10.5 is written as 21.
  run->SetFontSize(10.5f);
  run->SetTextColor(0xFFAABBCC);
  run->SetVerticalAlign(vaSuper);
  run->SetVerticalAlign(vaBaseLine);
  // New elements follow the order of the calls above. The superscript is still there after the
  // call with vaBaseLine.
  EXPECT_EQ(run->NodebyName(u"w:rPr")->Code(),
            u"<w:rPr><w:rStyle w:val=\"Em\"/><w:b w:val=\"1\"/><w:i w:val=\"0\"/><w:u w:val=\"single\"/>"
            u"<w:shd w:fill=\"102030\"/><w:sz w:val=\"21\"/><w:color w:val=\"aabbcc\"/>"
            u"<w:vertAlign w:val=\"superscript\"/></w:rPr>");
  EXPECT_EQ(run->Para(), p);
  TDOCXRNode* added = p->AddSpan();
  // A new run comes with an empty w:rPr.
  EXPECT_EQ(added->Code(), u"<w:r><w:rPr/></w:r>");
  added->SetStyleId(u"Em");
  EXPECT_EQ(added->GetStyleId(), u"Em");
  EXPECT_EQ(p->AddLineBreak(true)->Code(), u"<w:br w:type=\"column\"/>");
  // One left stop at 720 twips, no indent: 48, then 48-pixel steps.
  EXPECT_EQ(p->TabOffset(0), 48);
  // Past the last stop the offset grows in default steps: 48 + 2 * 48 = 144.
  EXPECT_EQ(p->TabOffset(2), 144);
  // Cleared and negative stops do not count; a right stop keeps the offset; the
  // left indent is taken off; a bad indent is an error.
  auto* q = static_cast<TDOCXPNode*>(d->Body()->Nodes(1));
  // The left indent is valid here; the unreadable right indent alone makes the call throw.
  EXPECT_THROW(q->TabOffset(1), EConvertError);
  q->NodebyName(u"w:pPr/w:ind")->SetAttr(u"w:right", u"0");
  // The right stop at 2880 takes index 0, so index 1 is the left stop at 4320 twips, 288 pixels.
  // The indent of 1440 twips, 96 pixels, is then subtracted.
  EXPECT_EQ(q->TabOffset(1), 288 - 96);
  EXPECT_EQ(q->GetMargins().Left, 96);
  TDOCXRNode lone;
  // A run that stands in no paragraph has none to return, and asking for it throws instead of
  // giving null.
  EXPECT_THROW(lone.Para(), EHtOfficeException);
}

// A span's computed look goes onto a run; the base line leaves the run's own
// vertical alignment alone.
class DOCXSpanStyle : public StyledFixture {};

TEST_F(DOCXSpanStyle, ASpansLookGoesOntoARun) {
  // This fixture does not derive from DOCXTest, so the test sets up the Word readers itself before
  // it parses a body.
  InitializeWordReaders();
  // The first span sets every property that is checked; the second sets only a size and a
  // transparent colour, to show what is left alone.
  Style(u"<span id=a></span><span id=b></span>",
        u"#a{font-family:Serif;font-size:16px;color:#102030;background-color:#aabbcc;font-weight:bold;"
        u"font-style:italic;vertical-align:sub} #b{font-size:20px;color:transparent}");
  TDOCXDocument* raw = nullptr;
  // Both runs start out green and superscript, so a value that was overwritten can be told from
  // one that was kept.
  BodyHTML("<w:p><w:r><w:rPr><w:color w:val=\"00ff00\"/><w:vertAlign w:val=\"superscript\"/></w:rPr>"
           "<w:t>x</w:t></w:r><w:r><w:rPr><w:color w:val=\"00ff00\"/><w:vertAlign w:val=\"superscript\"/>"
           "</w:rPr><w:t>y</w:t></w:r></w:p>",
           "", "", &raw);
  std::unique_ptr<TDOCXDocument> d(raw);
  auto* p = static_cast<TDOCXPNode*>(d->Body()->Nodes(0));
  auto* first = static_cast<TDOCXRNode*>(p->Nodes(0));
  auto* second = static_cast<TDOCXRNode*>(p->Nodes(1));
  first->ApplyHTMLSpanStyle(&S("a"));
  EXPECT_EQ(first->GetFontFamily(), u"'Serif'");
  EXPECT_EQ(first->GetFontSize(), 12);  // 16 px in points
  EXPECT_EQ(first->GetTextColor(), 0xFF102030u);
  EXPECT_EQ(first->GetBackgroundColor(), 0xFFAABBCCu);
  EXPECT_EQ(first->GetFontStyles(), (THtFontStyles{hfsBold, hfsItalic}));
  // The span's sub replaces the superscript the run had.
  EXPECT_NE(first->NodebyName(u"w:rPr")->Code().find(u"subscript"), String::npos);
  second->ApplyHTMLSpanStyle(&S("b"));
  // 20 pixels are 20 * 72 / 96 = 15 points.
  EXPECT_EQ(second->GetFontSize(), 15);
  // Transparent text and no background are no colour: the run keeps its own
  // and gets no white shading.
  EXPECT_EQ(second->GetTextColor(), 0xFF00FF00u);
  // The path finds no w:shd, so no shading element was created, not even an empty one.
  EXPECT_EQ(second->NodebyName(u"w:rPr/w:shd"), nullptr);
  EXPECT_NE(second->NodebyName(u"w:rPr")->Code().find(u"superscript"), String::npos);
}

}  // namespace
