// Damaged content and hard fonts: operators with missing or wrongly typed
// operands, programs whose own encoding decodes the text, word gaps written as
// displacements, output that must not change between runs, Type 1 fonts that
// encode every code, and content that inflates far beyond its file. The files
// under tests/fixtures/pdf/mend come from tools/gen/pdf_mend_fixtures.py.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hmtx.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/pdfobjects.h"
#include "pdffilemaker.h"
#include "readerstest.h"
#include "pdfbytes.h"

namespace {

const char* const kFixtures = "tests/fixtures/pdf/mend/";

class PDFContentFaults : public TReadersTest {
 protected:
  static std::unique_ptr<TPDFDocument> Open(const std::string& text, bool textOnly = false) {
    auto d = std::make_unique<TPDFDocument>();
    d->SetImagesEnabled(false);
    d->SetTextOnly(textOnly);
    d->LoadFromBytes(B(text));
    return d;
  }
  static std::unique_ptr<TPDFDocument> OpenFixture(const std::string& name, bool textOnly = false) {
    auto d = std::make_unique<TPDFDocument>();
    d->SetImagesEnabled(false);
    d->SetTextOnly(textOnly);
    d->LoadFromFile(UTF8ToString(std::string(kFixtures) + name + ".pdf"));
    return d;
  }
  // The paragraphs of the page, its frame stripped, CR LF as LF.
  static std::string Body(const std::string& content) {
    std::string h = ToUTF8(Open(OnePagePDF(content))->Page(0)->GetHTML());
    const size_t a = h.find(">\r\n") + 3, b = h.rfind("\r\n</div>");
    std::string r;
    for (char c : h.substr(a, b - a))
      if (c != '\r') r += c;
    return r;
  }
  static std::string Text(const std::string& content) { return ToUTF8(Open(OnePagePDF(content), true)->GetText(nullptr)); }
  // The text content of HTML: tags dropped, the five entities read back.
  static std::string InnerText(const std::string& html) {
    std::string r;
    bool tag = false;
    for (char c : html) {
      if (c == '<') tag = true;
      if (!tag) r += c;
      if (c == '>') tag = false;
    }
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"},
                                   {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
      for (size_t p; (p = r.find(from)) != std::string::npos;) r.replace(p, from.size(), to);
    return r;
  }
  static bool HasControl(const std::string& s) {
    for (unsigned char c : s)
      if (c < 0x20 && c != '\r' && c != '\n') return true;
    return false;
  }
};

// A bad operator is skipped; the text around it comes out as if it were not
// there, in the page HTML and in the plain text.
TEST_F(PDFContentFaults, BadOperatorCostsOnlyItself) {
  const std::string hello = "<p class=\"f0\" style=\"left:96px;top:106.7px;\">A</p>\n";
  for (const char* bad : {"1 rg", "0.5 1 k", "/F2 Tf", "12 Tf", "/F2 /F2 Tf", "72 Td", "(abc) Td", "1 TD",
                          "1 2 3 cm", "1 2 3 4 5 Tm", "1 l", "1 2 3 4 5 c", "1 2 3 re", "[1 (x)] 0 d", "0 d",
                          "[2 3] d", "[2 3 d", "] 0 d", "(x) w", "Tc", "/N Tz", "1 \"", "1 2 \"", "'", "Tj",
                          "(A) 1 TJ", "2 Tr 3 /x Tr 0 Tr", "1 0 0 RG 1 sc /N SC", "1 d0", "1 2 3 d1", "Do",
                          "(x) gs", "CS", "12 cs", "(x) Tf", "1 2 3 4 5 6 7 8 v"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Body(std::string("BT /F1 12 Tf 72 700 Td ") + bad + " (A) Tj ET"), hello);
    EXPECT_EQ(Text(std::string("BT /F1 12 Tf 72 700 Td ") + bad + " (A) Tj ET"), "\rA");
  }
  // Surplus operands before an operator are left over, the last ones read.
  EXPECT_EQ(Body("BT /F1 12 Tf 9 9 72 700 Td (A) Tj ET"), hello);
  EXPECT_EQ(Body("1 2 [(ign) (ored)] 0 d BT (x) 0 0 /F1 12 Tf 72 700 Td (A) Tj ET"), hello);
}

// Content that cannot go on (a resource entry of the wrong kind) costs the rest
// of its page: what came before stays, the page says why, the document renders.
TEST_F(PDFContentFaults, PageKeepsWhatCameBeforeAnError) {
  auto d = Open(OnePagePDF("BT /F1 12 Tf 72 700 Td (Kept) Tj ET /X gs BT /F1 12 Tf (Lost) Tj ET",
                           "/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R>>/ExtGState 5>>"));
  const std::string h = ToUTF8(d->GetStyledHTML());
  EXPECT_NE(h.find(">Kept</p>"), std::string::npos) << h;
  EXPECT_EQ(h.find("Lost"), std::string::npos) << h;
  EXPECT_EQ(ToUTF8(d->Page(0)->Error), "Invalid class typecast");
}

// The file of damaged operators: both pages render, the embedded font is
// listed, and the HTML holds every text the damage leaves.
TEST_F(PDFContentFaults, DamagedFileKeepsItsTextAndFonts) {
  auto d = OpenFixture("bad-operators");
  const std::string h = InnerText(ToUTF8(d->GetStyledHTML()));
  for (const char* word : {"Before", "After", "Embedded", "Second page"}) EXPECT_NE(h.find(word), std::string::npos) << word;
  EXPECT_EQ(ToUTF8(d->Page(0)->Error), "");
  std::vector<std::string> programs;
  Integer pos = 0;
  while (TObject* o = d->FontDictionary.NextObject(pos))
    if (auto* f = dynamic_cast<TPDFFont*>(o); f && f->EmbeddedFont) programs.push_back(ToUTF8(f->BaseFontName));
  EXPECT_EQ(programs, std::vector<std::string>{"MendLetters"});
  auto t = OpenFixture("bad-operators", true);
  const std::string text = ToUTF8(t->GetText(nullptr));
  for (const char* word : {"Before", "After", "Embedded", "Second page"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}

// An embedded Type 1 program without Encoding and ToUnicode entries decodes
// through its own encoding: the period at 58, the bullet at 15, names in the
// uni and u forms; a name nothing knows leaves a code that shows as U+FFFD, never
// as a control character. The same for a symbolic TrueType program.
TEST_F(PDFContentFaults, ProgramEncodingDecodesTheText) {
  const std::string text = ToUTF8(OpenFixture("builtin-encoding", true)->GetText(nullptr));
  EXPECT_EQ(text, "\rAB.a\r\xe2\x80\xa2 B\r\xe2\x88\x83\xf0\x9d\x90\x80\xef\xbf\xbd");
  const std::string html = ToUTF8(OpenFixture("builtin-encoding")->GetStyledHTML());
  EXPECT_FALSE(HasControl(html));
  for (const char* line : {">AB.a<", ">\xe2\x80\xa2 B<", ">&exist;&#x01D400;\xef\xbf\xbd<"})
    EXPECT_NE(html.find(line), std::string::npos) << line << " in " << html;
  // A symbolic TrueType program: its (3,0) cmap at F000 + code and its post
  // names; a name nothing knows (glyph5) keeps the Windows-1252 character.
  EXPECT_EQ(ToUTF8(OpenFixture("symbolic-truetype", true)->GetText(nullptr)), "\r\xe2\x80\xa2\xe2\x88\x83" "A.E");
  EXPECT_NE(ToUTF8(OpenFixture("symbolic-truetype")->GetStyledHTML()).find(">\xe2\x80\xa2&exist;A.E<"), std::string::npos);
  // Codes a font decodes to control characters reach no output.
  for (const char* content : {"BT /F1 12 Tf 72 700 Td (a\x01\x1f b) Tj ET", "BT /F1 12 Tf 72 700 Td <610f> Tj ET"}) {
    EXPECT_FALSE(HasControl(Body(content))) << content;
    EXPECT_FALSE(HasControl(Text(content))) << content;
  }
}

// A displacement of a third of the font's space (Helvetica: 278 / 3, so at
// least a tenth of an em) is a word gap: a space in the text and a real space
// in the HTML.
TEST_F(PDFContentFaults, WordGapsBecomeSpaces) {
  const struct {
    const char* Content;
    const char* Text;
  } cases[] = {
      {"[(Abstract)-333(Syntax)-334(Notation)] TJ", "Abstract Syntax Notation"},
      {"[(Tenth)-100(em)] TJ", "Tenth em"},
      {"[(Ke)-50(rning)-99(tight)] TJ", "Kerningtight"},
      {"[(Space )-400(once)] TJ", "Space once"},
      {"[(a)-300( b)] TJ", "a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Content);
    const std::string content = std::string("BT /F1 12 Tf 72 700 Td ") + c.Content + " ET";
    EXPECT_EQ(InnerText(Body(content)), std::string(c.Text) + "\n");
    EXPECT_EQ(Text(content), std::string("\r") + c.Text);
  }
  // The gap's rest stays a margin: 333 thousandths at 16 px less Helvetica's
  // space of 278 leaves 0.88 px.
  EXPECT_EQ(Body("BT /F1 12 Tf 72 700 Td [(A)-333(B)] TJ ET"),
            "<p class=\"f0\" style=\"left:96px;top:106.7px;\"><span style=\"margin-right:.88px;\">A </span>B</p>\n");
  // The plain text follows the text position as the HTML does, word spacing
  // (Tw) included: a move to where the text ended adds nothing, one that leaves
  // a word gap (as a displacement would) is a space. (Helvetica at 12: "a b"
  // with 2 Tw, a displacement of 250 and "e" end 28.352 on; "A" is 8.004 wide,
  // a tenth of an em is 1.2.)
  const struct {
    const char* Content;
    const char* Text;
  } moves[] = {
      {"2 Tw [(a b) -250 (e)] TJ 28.352 0 Td (xpression) Tj", "a b expression"},
      {"(A) Tj 8.604 0 Td (B) Tj", "AB"},
      {"(A) Tj 10.404 0 Td (B) Tj", "A B"},
      {"(A) Tj 11.604 0 Td (B) Tj", "A B"},
  };
  for (const auto& c : moves)
    EXPECT_EQ(Text(std::string("BT /F1 12 Tf 72 700 Td ") + c.Content + " ET"), std::string("\r") + c.Text) << c.Content;
  auto d = OpenFixture("word-gaps", true);
  const std::string text = ToUTF8(d->GetText(nullptr));
  for (const char* line : {"Abstract Syntax Notation", "Kerning kept", "Moved along", "Helvetica gaptight"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  const std::string html = InnerText(ToUTF8(OpenFixture("word-gaps")->GetStyledHTML()));
  for (const char* line : {"Abstract Syntax Notation", "Kerning kept", "Helvetica gaptight"})
    EXPECT_NE(html.find(line), std::string::npos) << line << " in " << html;
}

// A ToUnicode destination keeps all its units (ffi, a name of four letters, a
// range counting up in its last unit), and the codes a partial map leaves out
// decode by the font: an embedded Type 1 program's glyph names, a TrueType
// program's character map for the CIDs of a CIDFontType2 font. pdftotext gives
// the first two lines alike and "ff" alone for the third.
TEST_F(PDFContentFaults, ToUnicodeOfAnyLengthAndPartialMaps) {
  EXPECT_EQ(ToUTF8(OpenFixture("tounicode", true)->GetText(nullptr)), "\rdifficulties\rABCD Y phpi Hello\rAffC");
  const std::string html = ToUTF8(OpenFixture("tounicode")->GetStyledHTML());
  for (const char* line : {">difficulties<", ">ABCD Y phpi Hello<", ">AffC<"})
    EXPECT_NE(html.find(line), std::string::npos) << line << " in " << html;
}

// Plain text places word gaps wherever the text position after a run says
// so: character spacing that stands letters a word apart (dvips through
// Distiller), a space that spacing closes up to a kern (groff through ps2pdf,
// "PA TTERNS"), the spacing of the last glyph before a move, and a Type 3
// font's widths in its own glyph space.
TEST_F(PDFContentFaults, PlainWordGapsFromEveryRun) {
  const struct {
    const char* Content;
    const char* Text;
  } cases[] = {
      {"/F1 12 Tf 12 Tc [(5U)1000(s)1000(i)1000(n)1000(g)750(t)1000(h)1000(e)] TJ", "5 Using the"},
      {"/F1 10 Tf -0.9 Tc -1.07 Tw (PA T) Tj 0 Tc 16.5102 0 Td (TERNS) Tj", "PATTERNS"},
      {"/F1 10 Tf (PA T) Tj", "PA T"},
      {"/F1 10 Tf -1.11 Tc (Ve) Tj 0 Tc 9.4 0 Td (llumary) Tj", "Vellumary"},
      {"/F1 12 Tf 3 Tc (As) Tj 0 Tc 16.332 0 Td (mall) Tj", "A small"},
      // Each run placed by Tm (ConTeXt): a fifth of an em between them.
      {"/F1 12 Tf 1 0 0 1 72 700 Tm (with) Tj 1 0 0 1 95.836 700 Tm (the) Tj", "with the"},
      {"/F1 12 Tf 1 0 0 1 72 700 Tm (wi) Tj 1 0 0 1 83.56 700 Tm (th) Tj", "with"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(std::string("BT 72 700 Td ") + c.Content + " ET"), std::string("\r") + c.Text) << c.Content;
}

// Differences over no base encoding are differences from the font's own
// encoding: Standard for a font the file does not embed (the quote at 39 is
// a right quote), the program's own for an embedded one. A Type 3 bitmap font
// of TeX names its glyphs by a letter and the code ("a101"); a number other
// than the code names nothing.
TEST_F(PDFContentFaults, DifferencesOverTheFontsOwnEncoding) {
  const std::map<int, std::string> extra = {
      {14, "<</Font<</R 15 0 R/S 16 0 R/K 17 0 R>>>>"},
      {15, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding<</Type/Encoding/Differences[1/fi]>>>>"},
      {16, "<</Type/Font/Subtype/Type1/BaseFont/Symbol/Encoding<</Differences[1/fi]>>>>"},
      {17, "<</Type/Font/Subtype/Type3/FontMatrix[0.01 0 0 0.01 0 0]/FontBBox[0 0 100 100]/CharProcs<<>>"
           "/Encoding<</Differences[97/a97/a98 100/a101 101/a101]>>/FirstChar 97/LastChar 101/Widths[50 50 50 50 50]>>"},
  };
  auto text = [&](const std::string& content) {
    return ToUTF8(Open(OnePagePDF("BT 72 700 Td " + content + " ET", "/MediaBox[0 0 612 792]/Resources 14 0 R", extra), true)
                      ->GetText(nullptr));
  };
  EXPECT_EQ(text("/R 12 Tf (\001nd it's) Tj"), "\r\xef\xac\x81nd it\xe2\x80\x99s");
  EXPECT_EQ(text("/S 12 Tf (\001a) Tj"), "\r\xef\xac\x81 ");
  EXPECT_EQ(text("/K 12 Tf (abe) Tj"), "\rabe");
  EXPECT_EQ(text("/K 12 Tf (d) Tj"), "\r ");
  // Its widths are in its glyph space (FontMatrix 0.01: 50 is half an em).
  EXPECT_EQ(text("/K 12 Tf (a) Tj 6 0 Td (b) Tj"), "\rab");
  EXPECT_EQ(text("/K 12 Tf (a) Tj 8.4 0 Td (b) Tj"), "\ra b");
  EXPECT_EQ(ToUTF8(OpenFixture("differences", true)->GetText(nullptr)), "\rAC b");
  EXPECT_NE(InnerText(ToUTF8(OpenFixture("differences")->GetStyledHTML())).find("AC b"), std::string::npos);
}

// A ToUnicode map that sends a ligature's code to "fi" gives the ligature's
// glyph to no character of the page font's character map: f stays the glyph
// of the code that is f alone (LibreOffice's PDFs drew "Defiinitions").
TEST_F(PDFContentFaults, LigatureCodesMapNoLetter) {
  auto d = OpenFixture("ligature-map");
  const std::string html = ToUTF8(d->GetStyledHTML());
  EXPECT_NE(html.find(">finfin<"), std::string::npos) << html;
  Integer pos = 0;
  TPDFFont* font = nullptr;
  while (TObject* o = d->FontDictionary.NextObject(pos))
    if (auto* f = dynamic_cast<TPDFFont*>(o); f && f->EmbeddedFont) font = f;
  ASSERT_TRUE(font && font->EmbeddedFont->Cmap);
  // Glyphs: 1 f_i, 2 f, 3 i, 4 n.
  EXPECT_EQ(font->EmbeddedFont->Cmap->CharToGlyph(u'f'), 2);
  EXPECT_EQ(font->EmbeddedFont->Cmap->CharToGlyph(u'i'), 3);
  EXPECT_EQ(font->EmbeddedFont->Cmap->CharToGlyph(u'n'), 4);
}

// Shadings whose function is sampled, alone or stitched, are painted with
// their colours along the gradient (LibreOffice's gradient backgrounds came
// out blank): 8-bit red, green, blue; 16-bit white to black to blue over a
// Domain of [0 2]. pdftoppm paints them alike.
TEST_F(PDFContentFaults, SampledShadingsArePainted) {
  auto d = std::make_unique<TPDFDocument>();
  d->SetImagesEnabled(true);
  d->LoadFromFile(UTF8ToString(std::string(kFixtures) + "sampled-shading.pdf"));
  ASSERT_EQ(d->GetPartCount(), 2);
  const struct {
    Integer Page;
    const char* Gradient;
    const char* Stops[5];
  } cases[] = {
      {0, "x1=\"100\" y1=\"0\" x2=\"500\" y2=\"0\">",
       {"<stop offset=\"0%\" stop-color=\"#ff0000\"/>", "<stop offset=\"25%\" stop-color=\"#808000\"/>",
        "<stop offset=\"50%\" stop-color=\"#00ff00\"/>", "<stop offset=\"75%\" stop-color=\"#008080\"/>",
        "<stop offset=\"100%\" stop-color=\"#0000ff\"/>"}},
      {1, "cx=\"300\" cy=\"400\" r=\"200\">",
       {"<stop offset=\"0%\" stop-color=\"#ffffff\"/>", "<stop offset=\"25%\" stop-color=\"#808080\"/>",
        "<stop offset=\"50%\" stop-color=\"#000000\"/>", "<stop offset=\"75%\" stop-color=\"#000080\"/>",
        "<stop offset=\"100%\" stop-color=\"#0000ff\"/>"}},
  };
  for (const auto& c : cases) {
    const std::string h = ToUTF8(d->Page(c.Page)->GetHTML());
    const size_t at = h.find(c.Gradient);
    ASSERT_NE(at, std::string::npos) << h;
    size_t from = at;
    for (const char* stop : c.Stops) {
      from = h.find(stop, from);
      EXPECT_NE(from, std::string::npos) << stop << " in " << h.substr(at, 2000);
      if (from == std::string::npos) break;
    }
    EXPECT_NE(h.find("fill=\"url(#grad"), std::string::npos);
  }
}

// A Type 3 glyph of a bitmap font drawn as an inline image hundreds of times
// a page (xkeyval's documentation) is decoded and encoded once per colour;
// every use is still drawn.
TEST_F(PDFContentFaults, RepeatedInlinePicturesAreMadeOnce) {
  const std::string glyph = "500 0 d0 q 10 0 0 10 0 0 cm BI /W 1 /H 1 /IM true ID \x80 EI Q";
  const std::map<int, std::string> extra = {
      {14, "<</Font<</G 15 0 R>>>>"},
      {15, "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1000 1000]"
           "/CharProcs<</a 16 0 R>>/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[500]>>"},
      {16, "<</Length " + std::to_string(glyph.size()) + ">>stream\n" + glyph + "\nendstream"},
  };
  const std::string content = "BT /G 12 Tf 72 700 Td (" + std::string(300, 'a') + ") Tj 1 0 0 rg (" +
                              std::string(20, 'a') + ") Tj ET";
  auto d = std::make_unique<TPDFDocument>();
  d->SetImagesEnabled(true);
  d->LoadFromBytes(B(OnePagePDF(content, "/MediaBox[0 0 612 792]/Resources 14 0 R", extra)));
  const std::string h = ToUTF8(d->Page(0)->GetHTML());
  size_t pictures = 0;
  for (size_t p = h.find("<img"); p != std::string::npos; p = h.find("<img", p + 1)) ++pictures;
  EXPECT_EQ(pictures, 320u);
  EXPECT_EQ(d->InlinePictures.size(), 2u);
}

// One page per painting rule (tools/check/pdf_vector_check.py puts such pages
// beside pdftoppm): the markup each rule writes.
TEST_F(PDFContentFaults, PaintingRules) {
  auto d = std::make_unique<TPDFDocument>();
  d->SetImagesEnabled(true);
  d->LoadFromFile(UTF8ToString(std::string(kFixtures) + "painting.pdf"));
  ASSERT_EQ(d->GetPartCount(), 6);
  // Identifiers count on through the document: written here as N.
  std::vector<std::string> pages;
  for (Integer i = 0; i < 6; ++i) {
    std::string h = ToUTF8(d->Page(i)->GetHTML()), r;
    for (size_t k = 0; k < h.size(); ++k) {
      r += h[k];
      for (const char* prefix : {"pat", "grad", "cp", "sm"})
        if (r.size() >= strlen(prefix) && r.compare(r.size() - strlen(prefix), strlen(prefix), prefix) == 0 &&
            k + 1 < h.size() && isdigit(Byte(h[k + 1]))) {
          r += 'N';
          while (k + 1 < h.size() && isdigit(Byte(h[k + 1]))) ++k;
        }
    }
    pages.push_back(r);
  }
  auto page = [&](Integer i) { return pages[size_t(i)]; };
  auto count = [](const std::string& h, const std::string& part) {
    size_t n = 0;
    for (size_t p = h.find(part); p != std::string::npos; p = h.find(part, p + 1)) ++n;
    return n;
  };
  const struct {
    Integer Page;
    const char* Part;
    size_t Times;
  } cases[] = {
      // Tiling patterns: the hatch cell (blue lines) tiled at its steps in
      // pattern space; bars filled with it, B strokes its bar, a line stroked
      // with it; an uncoloured cell in the colour it is used with.
      {0, "<pattern id=\"patN\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" "
          "patternTransform=\"matrix(1.3333 0 0 -1.3333 0 1056)\">", 1},
      {0, "fill=\"url(#patN)\"", 3},
      {0, "stroke=\"url(#patN)\" stroke-width=\"40\"", 1},
      {0, "stroke=\"#000000\" stroke-width=\"5.33\"", 1},
      {0, "fill=\"#009900\" d=\"M2 2L6 2L6 6L2 6Z\"", 1},
      // Shading patterns: axial along its coordinates, radial with its circles,
      // each under the pattern's matrix.
      {1, "<linearGradient id=\"gradN\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(1.3333 0 0 "
          "-1.3333 66.665001 1056)\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"200\">", 1},
      {1, "gradientTransform=\"matrix(2.6666 0 0 -1.3333 0 1056)\" fx=\"150\" fy=\"300\" fr=\"0\" cx=\"150\" "
          "cy=\"300\" r=\"60\">", 1},
      // Two rectangle clips intersect; the even-odd star keeps its rule.
      {2, "<rect x=\"266\" y=\"256\" width=\"201\" height=\"267\"/>", 1},
      {2, "<clipPath id=\"cpN\"><path clip-rule=\"evenodd\" d=\"M399.99 989.34L533.32 589.35L199.99 856.01L599.98 "
          "856.01L266.66 589.35Z\"/></clipPath>", 1},
      {2, "<g clip-path=\"url(#cpN)\">", 1},
      // A zero-length segment is kept under round caps only.
      {3, "stroke-linecap=\"round\" d=\"M133.33 256.02L133.33 256.02\"", 1},
      {3, "stroke-linecap=\"square\" d=\"M266.66 256.02\"", 1},
      // Strokes under x 4, y 1 are written in user space under the matrix.
      {4, "transform=\"matrix(5.3332 0 0 -1.3333 0 1056)\" stroke=\"#000000\" stroke-width=\"4\" "
          "d=\"M20 100L20 700M30 400L120 400\"", 1},
      {4, "vector-effect=\"non-scaling-stroke\"", 1},
      // A transparency group composited at its opacity, then under its mask.
      {5, "<div style=\"position:absolute;left:0;top:0;width:100%;height:100%;opacity:.5;\">", 1},
      {5, "<mask id=\"smN\" maskUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"816\" height=\"1056\">", 1},
      {5, "mask:url(#smN);", 2},
      {5, "</div>", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(count(page(c.Page), c.Part), c.Times) << c.Page << ": " << c.Part;
  // Inside the group the objects paint at full opacity.
  EXPECT_EQ(page(5).find("fill-opacity"), std::string::npos);
}

// A Type0 font whose DescendantFonts is null, missing, empty, no array or
// holds no dictionary is a font that cannot be used: loading it fails with a
// clear error, the text keeps Helvetica, and every other line comes out.
TEST_F(PDFContentFaults, CompositeFontWithoutDescendantIsSkipped) {
  for (bool textOnly : {true, false}) {
    SCOPED_TRACE(textOnly);
    auto d = OpenFixture("descendant-fonts", textOnly);
    const std::string text = textOnly ? ToUTF8(d->GetText(nullptr)) : InnerText(ToUTF8(d->GetStyledHTML()));
    for (const char* word : {"Before", "Line2", "Line3", "Line4", "Line5", "Line6", "After"})
      EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    EXPECT_EQ(ToUTF8(d->Page(0)->Error), "");
    Integer fonts = 0, pos = 0;
    while (d->FontDictionary.NextObject(pos)) ++fonts;
    EXPECT_EQ(fonts, 1);  // Helvetica alone
  }
  auto d = OpenFixture("descendant-fonts");
  for (Integer n = 2; n <= 6; ++n) {
    TPDFObject* o = d->GetObject(n, 0);
    ASSERT_TRUE(o && o->IsExactly<TPDFIndirectObject>());
    try {
      d->LoadFont(n, static_cast<TPDFIndirectObject*>(o)->Value);
      ADD_FAILURE() << "font " << n << " loaded";
    } catch (const EHtOfficeException& e) {
      EXPECT_EQ(ToUTF8(e.Message()), "PDF composite font without a descendant font");
    }
  }
}

// head.created and modified of a big-endian sfnt, read straight from its bytes.
std::pair<Int64, Int64> HeadDates(const TBytes& sfnt) {
  auto u16 = [&](size_t at) { return size_t(sfnt[at]) << 8 | sfnt[at + 1]; };
  auto u64 = [&](size_t at) {
    Int64 v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | sfnt[at + i];
    return v;
  };
  for (size_t i = 0, n = u16(4); i < n; ++i) {
    const size_t rec = 12 + 16 * i;
    if (memcmp(&sfnt[rec], "head", 4) == 0) {
      const size_t off = u16(rec + 8) << 16 | u16(rec + 10);
      return {u64(off + 20), u64(off + 28)};
    }
  }
  return {-1, -1};
}

// The page HTML embeds fonts with the dates of their source program (a fixed
// one for converted programs): the same file gives the same bytes.
TEST_F(PDFContentFaults, EmbeddedFontsKeepTheirDates) {
  auto d = OpenFixture("builtin-encoding");
  const String first = d->GetStyledHTML();
  ASSERT_EQ(d->EmbeddedFonts.Count(), 1);
  auto* converted = static_cast<TOTFFont*>(d->EmbeddedFonts.Items(0));
  EXPECT_EQ(converted->Head->created, 0);
  EXPECT_EQ(converted->Head->modified, 0);
  EXPECT_EQ(OpenFixture("builtin-encoding")->GetStyledHTML(), first);

  // A TrueType program keeps the dates it was made with.
  auto t = std::make_unique<TPDFDocument>();
  t->SetImagesEnabled(false);
  t->LoadFromFile(u"tests/fixtures/pdf/pango-dejavu.pdf");
  (void)t->GetStyledHTML();
  Integer checked = 0;
  Integer pos = 0;
  while (TObject* o = t->FontDictionary.NextObject(pos)) {
    auto* f = dynamic_cast<TPDFFont*>(o);
    if (!f || !f->EmbeddedFont || !f->Descriptor) continue;
    TPDFObject* file = f->Descriptor->GetObject(u"FontFile2");
    if (!file || !file->Is<TPDFStreamObject>()) continue;
    const auto [created, modified] = HeadDates(static_cast<TPDFStreamObject*>(file)->GetData());
    EXPECT_EQ(f->EmbeddedFont->Head->created, created);
    EXPECT_EQ(f->EmbeddedFont->Head->modified, modified);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// A Type 1 font whose encoding names a glyph at all 256 codes keeps .notdef
// as glyph 0, and every glyph takes the width of the code that names it.
TEST_F(PDFContentFaults, FullyEncodedType1KeepsNotdef) {
  auto d = OpenFixture("full-encoding");
  (void)d->GetStyledHTML();
  ASSERT_EQ(d->EmbeddedFonts.Count(), 1);
  auto* f = static_cast<TOTFFont*>(d->EmbeddedFonts.Items(0));
  ASSERT_EQ(f->Glyf->Glyphs.size(), 257u);
  const struct {
    Integer Glyph;
    const char* Name;
    Integer Advance;
  } glyphs[] = {{0, ".notdef", 500}, {1, "grave", 400}, {2, "g001", 401}, {66, "g065", 465}, {256, "g255", 655}};
  for (const auto& g : glyphs) {
    SCOPED_TRACE(g.Name);
    EXPECT_EQ(ToUTF8(f->GetGlyphName(g.Glyph)), g.Name);
    EXPECT_EQ(f->Hmtx->Metrics[size_t(g.Glyph)].advanceWidth, g.Advance);
  }
  EXPECT_EQ(ToUTF8(OpenFixture("full-encoding", true)->GetText(nullptr)), "\r`\xef\xbf\xbd" "AB");
}

// A page whose content inflates to 48 MB from a 147 KB file: the content is
// read in pieces (the same text at every piece boundary), the output stops at
// its bound with an error for the page, and a stream past the document's bound
// on decoded bytes is read up to it.
TEST_F(PDFContentFaults, ContentBombStaysBounded) {
  const std::string unit = "BT /F1 12 Tf 72 700 Td (spam spam spam) Tj ET 0 0 m 10 10 l S\n";
  const std::string line = "\rspam spam spam";
  // How many times the text is the line over and over, ended by the line end
  // of the move before the string that was not shown; -1 when it is not.
  auto repeats = [&](std::string text) -> Int64 {
    if (text.empty() || text.back() != '\r') return -1;
    text.pop_back();
    for (size_t i = 0; i < text.size(); i += line.size())
      if (text.compare(i, line.size(), line) != 0) {
        ADD_FAILURE() << "at " << i << " of " << text.size() << ": "
                      << testing::PrintToString(text.substr(i >= 20 ? i - 20 : 0, 60));
        return -1;
      }
    return Int64(text.size() / line.size());
  };
  const std::string limit = "PDF page output passes its limit of 100000 text runs and paths or 8388608 characters";
  {
    auto d = OpenFixture("bomb", true);
    const std::string text = ToUTF8(d->GetText(nullptr));
    // The characters up to the bound, each shown string counted with its
    // line end.
    EXPECT_EQ(repeats(text), Int64((size_t(8) << 20) / line.size()));
    EXPECT_EQ(ToUTF8(d->Page(0)->Error), limit);
  }
  {
    auto d = OpenFixture("bomb");
    const std::string html = ToUTF8(d->GetStyledHTML());
    EXPECT_NE(html.find(">spam spam spam</p>"), std::string::npos);
    EXPECT_LT(html.size(), size_t(16) << 20);
    EXPECT_EQ(ToUTF8(d->Page(0)->Error), limit);
  }
  {
    auto d = std::make_unique<TPDFDocument>();
    d->SetTextOnly(true);
    d->MaxStreamBytes = 1 << 20;
    d->LoadFromFile(UTF8ToString(std::string(kFixtures) + "bomb.pdf"));
    EXPECT_EQ(repeats(ToUTF8(d->GetText(nullptr))), Int64((1 << 20) / unit.size()));
    EXPECT_EQ(ToUTF8(d->Page(0)->Error), "PDF content stream is larger than 1048576 bytes; the rest of the page is not read");
  }
  // An array of streams reads as their bytes, each after a space.
  std::map<int, std::string> parts = {{20, "<</Length 23>>stream\nBT /F1 12 Tf 72 700 Td\nendstream"},
                                      {21, "<</Length 17>>stream\n(Split) Tj (A) Tj\nendstream"},
                                      {22, "<</Length 2>>stream\nET\nendstream"}};
  auto a = Open(OnePagePDF("", "/MediaBox[0 0 612 792]/Contents[20 0 R 21 0 R 22 0 R]", parts), true);
  EXPECT_EQ(ToUTF8(a->GetText(nullptr)), "\rSplitA");
  // A path that is never painted stops at its bound.
  std::string lines;
  for (int i = 0; i < 500001; ++i) lines += "0 0 m 1 1 l ";
  auto p = std::make_unique<TPDFDocument>();
  p->LoadFromBytes(B(OnePagePDF(lines + "BT /F1 12 Tf (Never) Tj ET")));
  EXPECT_EQ(ToUTF8(p->Page(0)->GetHTML()).find("Never"), std::string::npos);
  EXPECT_EQ(ToUTF8(p->Page(0)->Error), "PDF path passes its limit of 1000000 elements");
}

}  // namespace
