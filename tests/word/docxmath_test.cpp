/*
 * Feeds small hand-written document parts through the DOCX loader and checks the HTML that comes
 * out for equations, comment ranges and charts. Equations go through BodyHTML and are compared
 * with exact MathML, while the other two tests build a package of named parts with Load and then
 * call GetHTML on the document. The chart test installs a renderer with SetOOChartRenderer, which
 * is separate from any one document, and reads back what that renderer received from
 * DOCXRenderedSource. That shared state makes its order matter: set the renderer, clear the
 * source, load, convert, and finally set the renderer back to null.
 */
#include "core/textutils.h"
#include "docxtest.h"

namespace {

using DOCXMath = DOCXTest;

// Goes on the m:oMathPara element, which binds the m: prefix for everything nested in it.
const std::string kMathNS = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// Text is pasted in as it stands, so a caller must pass it already escaped, as the radical case
// does for its less-than sign and ampersand. Props, when given, land ahead of m:t inside the run.
std::string MathRun(const std::string& Text, const std::string& Props = "") {
  return "<m:r>" + Props + "<m:t>" + Text + "</m:t></m:r>";
}

// The match is exact, so nested mrow levels and even the two blanks after mi in the Cambria case
// are part of what is checked. Order can differ between the formats: m:rad holds the degree before
// the base, while mroot takes the base first, so degree 3 and base y come out as y, then 3.
TEST_F(DOCXMath, OfficeMathBecomesMathML) {
  const struct {
    const char* What;
    // An owning string, because the rows are joined from temporaries; a plain pointer into one
    // would dangle once the row was built.
    std::string Math;
    const char* Want;
  } cases[] = {
      {"x squared: the superscript without a row",
       "<m:sSup><m:sSupPr><m:ctrlPr/></m:sSupPr><m:e>" + MathRun("x") + "</m:e><m:sup>" + MathRun("2") +
           "</m:sup></m:sSup>",
       "<math><msup><mrow><mi>x</mi></mrow><mi>2</mi></msup></math>"},
      {"fraction and subscript",
       "<m:f><m:num>" + MathRun("a") + "</m:num><m:den><m:sSub><m:e>" + MathRun("b") + "</m:e><m:sub>" +
           MathRun("i") + "</m:sub></m:sSub></m:den></m:f>",
       "<math><mfrac><mrow><mi>a</mi></mrow><mrow><msub><mrow><mi>b</mi></mrow><mrow><mi>i</mi></mrow></msub>"
       "</mrow></mfrac></math>"},
      {"a radical without a degree is a square root; text escaped",
       "<m:rad><m:deg/><m:e>" + MathRun("a&lt;b&amp;c") + "</m:e></m:rad>",
       "<math><msqrt><mrow><mrow><mi>a&lt;b&amp;c</mi></mrow></mrow></msqrt></math>"},
      {"a radical with its degree",
       "<m:rad><m:deg>" + MathRun("3") + "</m:deg><m:e>" + MathRun("y") + "</m:e></m:rad>",
       "<math><mroot><mrow><mrow><mi>y</mi></mrow></mrow><mrow><mrow><mi>3</mi></mrow></mrow></mroot></math>"},
      {"an n-ary sum keeps its sign and limits",
       "<m:nary><m:naryPr><m:chr m:val=\"\xe2\x88\x91\"/></m:naryPr><m:sub>" + MathRun("i") + "</m:sub><m:sup>" +
           MathRun("n") + "</m:sup><m:e>" + MathRun("i") + "</m:e></m:nary>",
       "<math><mrow><munderover><mo>&Sum;</mo><mrow><mrow><mi>i</mi></mrow></mrow><mrow><mi>n</mi></mrow>"
       "</munderover><mrow><mrow><mi>i</mi></mrow></mrow></mrow></math>"},
      {"delimiters around their parts",
       "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr><m:e>" + MathRun("a") + "</m:e><m:e>" +
           MathRun("b") + "</m:e></m:d>",
       "<math><mrow><mo>[</mo><mrow><mrow><mi>a</mi></mrow></mrow><mo>|</mo><mrow><mrow><mi>b</mi></mrow></mrow>"
       "<mo>]</mo></mrow></math>"},
      {"a matrix is a table",
       "<m:m><m:mr><m:e>" + MathRun("1") + "</m:e><m:e>" + MathRun("2") + "</m:e></m:mr></m:m>",
       "<math><mtable><mtr><mtd><mrow><mrow><mi>1</mi></mrow></mrow></mtd><mtd><mrow><mrow><mi>2</mi></mrow></mrow>"
       "</mtd></mtr></mtable></math>"},
      {"the math font shown as Cambria",
       MathRun("y", "<w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/></w:rPr>"),
       "<math><mi  style=\"font-family:Cambria;\">y</mi></math>"},
      {"properties without declarations", MathRun("z", "<w:rPr/>"), "<math><mi >z</mi></math>"},
  };
  for (const auto& c : cases) {
    const std::string html = StringToUTF8(
        BodyHTML("<w:p><m:oMathPara " + kMathNS + "><m:oMath>" + c.Math + "</m:oMath></m:oMathPara></w:p>"));
    const size_t a = html.find("<math>"), b = html.find("</math>");
    // Has to stop the test, since substr throws when its start is npos.
    ASSERT_NE(a, std::string::npos) << html;
    // The closing math tag is 7 characters long, so the slice includes it: with a = 10 and b = 30
    // it takes 27 characters.
    EXPECT_EQ(html.substr(a, b + 7 - a), c.Want) << c.What;
  }
}

// Ranges overlap here instead of nesting. Comment 1 covers "inside", the start of 2 replaces it
// for "both", and the end of 1 leaves "after" plain although 2 was not closed.
TEST_F(DOCXMath, CommentRangesGiveTheirRunsTheCommentText) {
  // The quotes in the first comment must be escaped again on output, or they would end the title
  // attribute early.
  const std::string comments =
      NS("w:comments") +
      "<w:comment w:id=\"1\"><w:p><w:r><w:t>First &quot;note&quot;</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"2\"><w:p><w:r><w:t>Second</w:t></w:r></w:p></w:comment></w:comments>";
  auto run = [](const std::string& T) { return "<w:r><w:t>" + T + "</w:t></w:r>"; };
  auto d = Load({{"word/document.xml",
                  DOCXTestMain("<w:p>" + run("before") + "<w:commentRangeStart w:id=\"1\"/>" + run("inside") +
                               "<w:commentRangeStart w:id=\"2\"/>" + run("both") + "<w:commentRangeEnd w:id=\"1\"/>" +
                               run("after") + "<w:commentRangeStart w:id=\"9\"/>" + run("unknown") +
                               "<w:commentRangeEnd w:id=\"9\"/></w:p>")},
                 {"word/comments.xml", comments}});
  const std::string html = StringToUTF8(d->GetHTML());
  // The last start wins, the first end clears; an unknown id gives no text.
  EXPECT_NE(html.find(">before<abbr title=\"First &quot;note&quot;\">inside</abbr><abbr title=\"Second\">both</abbr>"
                      "afterunknown<"),
            std::string::npos)
      << html;
}

// What the installed renderer got, for the checks below.
String DOCXRenderedSource;
// Returns a fixed mark that the test can find in the page, whatever chart source came in.
String DOCXEchoRenderer(const String& Source) {
  DOCXRenderedSource = Source;
  return u"<svg class=\"drawn\"></svg>";
}
// Stands for a renderer that breaks during conversion; GetHTML is expected to catch this and still
// return the whole document.
String DOCXFailingRenderer(const String&) { throw Exception(u"cannot draw"); }

TEST_F(DOCXMath, ChartsAreDrawnAtAFixedSizeAndFailuresKeepTheDocument) {
  const std::string pie =
      "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
      "<c:chart><c:plotArea><c:pieChart><c:ser><c:tx><c:v>Sales</c:v></c:tx><c:val><c:numRef><c:numCache>"
      "<c:pt idx=\"0\"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:pieChart></c:plotArea>"
      "</c:chart></c:chartSpace>";
  // A point without its value: the chart part cannot be read.
  const std::string broken = "<c:chartSpace><c:chart><c:plotArea><c:pieChart><c:ser><c:val><c:numRef><c:numCache>"
                             "<c:pt idx=\"0\"/></c:numCache></c:numRef></c:val></c:ser></c:pieChart></c:plotArea>"
                             "</c:chart></c:chartSpace>";
  // The extent of 100 by 100 has no effect on the expected size, which is 640 by 480 throughout.
  // The second paragraph points to rId99, for which the package has no relationship.
  const std::string drawing =
      "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/><a:graphic>"
      "<a:graphicData><c:chart r:id=\"rId7\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
      "<w:r><w:t>after</w:t></w:r></w:p><w:p><w:r><w:drawing><c:chart r:id=\"rId99\"/></w:drawing></w:r></w:p>";
  // What the page holds in place of a chart that could not be drawn: an empty box of the same
  // fixed size.
  const std::string block = "<div style=\"width:640px;height:480px\"></div>";
  const struct {
    const char* What;
    TOOChartRenderer Renderer;
    // A reference, not a copy, because the check further down compares addresses to tell whether a
    // row uses pie.
    const std::string& Part;
    std::string Want;
  } cases[] = {
      {"drawn by the renderer", DOCXEchoRenderer, pie, "<svg class=\"drawn\"></svg>"},
      {"no renderer installed", nullptr, pie, block},
      {"the renderer fails", DOCXFailingRenderer, pie, block},
      {"an unreadable chart part", DOCXEchoRenderer, broken, block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    SetOOChartRenderer(c.Renderer);
    // Without this, a source left by an earlier row could pass for this row's own.
    DOCXRenderedSource.clear();
    // The target of rId7 is relative to the word folder, so charts/chart1.xml leads to the part
    // word/charts/chart1.xml.
    auto d = Load({{"word/document.xml", DOCXTestMain(drawing)},
                   {"word/_rels/document.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId7\" Type=\"http://x/chart\" Target=\"charts/chart1.xml\"/></Relationships>"},
                   {"word/charts/chart1.xml", c.Part}});
    const std::string html = StringToUTF8(d->GetHTML());
    const size_t at = html.find(c.Want);
    ASSERT_NE(at, std::string::npos) << html;
    EXPECT_LT(html.find("before"), at);
    EXPECT_LT(at, html.find("after"));
    // Searching from one past the first hit would reveal a second chart or box, which is what
    // rId99 would leave behind.
    EXPECT_EQ(html.find(c.Want, at + 1), std::string::npos) << "a chart without a relationship writes nothing";
    // Limited to the row where a readable chart reaches the echo renderer. A find result of 0
    // means the source starts with the chart tag and its size.
    if (c.Renderer == DOCXEchoRenderer && &c.Part == &pie)
      EXPECT_EQ(DOCXRenderedSource.find(u"<chart width=\"640\" height=\"480\""), 0u) << StringToUTF8(DOCXRenderedSource);
    // The part is catalogued without a tree that went away.
    ASSERT_NE(d->CatalogItem(u"word/charts/chart1.xml"), nullptr);
    // Code that looks up a catalogued part must therefore be ready for a null Node.
    EXPECT_EQ(d->CatalogItem(u"word/charts/chart1.xml")->Node, nullptr);
  }
  // The renderer outlives the documents of this test, so later tests would otherwise still draw
  // with it.
  SetOOChartRenderer(nullptr);
}

}  // namespace
