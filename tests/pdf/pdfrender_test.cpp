// Pages rendered as positioned HTML and as plain text: the interpreter, the text
// operators, the page output and the page frame, on tiny content streams whose
// HTML is known exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/pdfoutput.h"
#include "pdf/pdfprocessor.h"
#include "pdf/readers_init.h"
#include "pdffilemaker.h"
#include "readerstest.h"
#include "pdfbytes.h"

namespace {

// Helpers that take a content stream to its HTML or text. Each call builds a new document, so
// class numbers such as f0 and generated ids start afresh and the expected strings can be exact.
class PDFRender : public TReadersTest {
 protected:
  // Images are off unless asked for, and the switch is set before the bytes are loaded. With it
  // off, painted paths leave nothing in the HTML.
  std::unique_ptr<TPDFDocument> Open(const std::string& text, bool images = false) {
    auto d = std::make_unique<TPDFDocument>();
    d->SetImagesEnabled(images);
    d->LoadFromBytes(B(text));
    return d;
  }
  // The paragraphs of page 0 (the page's frame stripped), CR LF as LF.
  std::string Body(const std::string& content, const std::string& page = "/MediaBox[0 0 612 792]",
                   bool images = false, const std::map<int, std::string>& extra = {}) {
    auto d = Open(OnePagePDF(content, page, extra), images);
    std::string h = ToUTF8(d->Page(0)->GetHTML());
    // The body lies between the end of the frame's opening tag and the last closing div. Searching
    // for the latter from the end keeps inner divs, such as those of free text annotations, and
    // leaves the last paragraph its own line end.
    const size_t a = h.find(">\r\n") + 3, b = h.rfind("\r\n</div>");
    h = h.substr(a, b - a);
    std::string r;
    for (char c : h)
      if (c != '\r') r += c;
    return r;
  }
  // Text-only mode is chosen before loading, as in the other text tests. Line ends come back as a
  // lone CR, which this helper doesn't change, unlike Body.
  std::string Text(const std::string& content) {
    auto d = std::make_unique<TPDFDocument>();
    d->SetTextOnly(true);
    d->LoadFromBytes(B(OnePagePDF(content)));
    return ToUTF8(d->GetText(nullptr));
  }
};

// The edge cases of the text output, each with the paragraphs it writes.
TEST_F(PDFRender, TextOutputCases) {
  // Points become pixels by 4/3: x 72 gives 96. The baseline is (792 - 700) * 4/3 = 122.67 pixels
  // from the top, and taking off the font size of 16 pixels gives 106.7.
  const std::string hello = "<p class=\"f0\" style=\"left:96px;top:106.7px;\">";
  // A TJ number is in thousandths of the font size: -80 at size 12 is 0.96 points or 1.28 pixels
  // and stays a margin, while -250 is 3 points and becomes a space. In the last case "Bold w" is
  // 3001 units wide, or 36.012 points, so the Td goes on exactly where the text ended; with "ords"
  // the next run starts at 175.1 pixels. In the case of the surplus Q, left is 72 and not 96,
  // because the default state lacks the page's scaling.
  const struct {
    const char* Name;
    std::string Content;
    std::string Paragraphs;
  } cases[] = {
      {"one run", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", hello + "Hello</p>\n"},
      {"continued string", "BT /F1 12 Tf 72 700 Td (Hel) Tj (lo) Tj ET", hello + "Hello</p>\n"},
      {"a gap under a word gap is a margin", "BT /F1 12 Tf 72 700 Td [(Hello) -80 (World)] TJ ET",
       hello + "<span style=\"margin-right:1.28px;\">Hello</span>World</p>\n"},
      {"a word gap is a space", "BT /F1 12 Tf 72 700 Td [(Hello) -250 (World)] TJ ET", hello + "Hello World</p>\n"},
      {"gap under a pixel", "BT /F1 12 Tf 72 700 Td [(A) -50 (B)] TJ ET",
       "<p class=\"f0\" style=\"left:96px;margin-right:.8px;top:106.7px;\">AB</p>\n"},
      {"fractions count as 0", "BT /F1 12 Tf 72 700 Td [(A) 0.9 (B) -0.9 (C)] TJ ET", hello + "ABC</p>\n"},
      {"horizontal scale", "BT /F1 12 Tf 150 Tz 72 700 Td (H) Tj ET",
       "<p class=\"f0\" style=\"left:96px;top:106.7px;transform:scale(1.5, 1);\">H</p>\n"},
      {"negative leading moves down too", "BT /F1 12 Tf 72 700 Td -14 TL T* (a) Tj ET",
       "<p class=\"f0\" style=\"left:96px;top:125.4px;\">a</p>\n"},
      {"positive leading", "BT /F1 12 Tf 72 700 Td 14 TL T* (a) Tj ET",
       "<p class=\"f0\" style=\"left:96px;top:125.4px;\">a</p>\n"},
      {"no font draws nothing", "BT 72 700 Td (x) Tj ET", ""},
      {"identity cm keeps the run", "BT /F1 12 Tf 72 700 Td (A) Tj 1 0 0 1 0 0 cm (B) Tj ET",
       hello + "AB</p>\n"},
      {"marked content changes nothing",
       "/Span <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (A) Tj EMC /X BMC (B) Tj EMC /P /MP /Q <<>> DP ET",
       hello + "AB</p>\n"},
      {"unknown and long operators are skipped", "BT /F1 12 Tf 72 700 Td (A) Tj 1 2 foo (B) Tj Langx BX zz EX ET",
       hello + "AB</p>\n"},
      {"three restores of two saves give the default state", "q q Q Q Q BT /F1 12 Tf 72 700 Td (X) Tj ET",
       "<p class=\"f0\" style=\"left:72px;top:712px;\">X</p>\n"},
      {"right-to-left line reversed", "BT /F3 12 Tf 72 700 Td [<0001> <0002>] TJ ET",
       hello + "\xd7\x91\xd7\x90</p>\n"},
      {"form at twice the size", "/Fm Do", "<p class=\"f0\" style=\"left:26.7px;top:997.3px;\">Form</p>\n"},
      {"form skipped under Darken", "/GD gs /Fm Do", ""},
      {"inline image data up to a free EI",
       "BI /W 1 /H 1 /F /Fl /CS /CMYK ID \x01\x45Ix\x02 EI\nBT /F1 12 Tf 72 700 Td (After) Tj ET",
       hello + "After</p>\n"},
      {"a font change flows on in the paragraph", "BT /F1 12 Tf 72 700 Td (Hello ) Tj /F2 12 Tf (World) Tj ET",
       hello + "Hello <span class=\"f1\">World</span></p>\n"},
      {"a font change after a move that continued the text starts where the text ended",
       "BT /F1 12 Tf 72 700 Td (Bold w) Tj 36.012 0 Td (ords) Tj /F2 12 Tf (and) Tj ET",
       hello + "Bold words</p>\n<p class=\"f1\" style=\"left:175.1px;top:106.7px;\">and</p>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The whole body is compared, so an extra paragraph or a changed class fails the case as well
    // as wrong text.
    EXPECT_EQ(Body(c.Content), c.Paragraphs);
  }
}

TEST_F(PDFRender, StyleSheetAndColours) {
  // Returns the style sheet together with the page, since colours and fonts stand in the class
  // rules and not in the paragraphs.
  auto css = [&](const std::string& content) {
    auto d = Open(OnePagePDF(content));
    return ToUTF8(d->GetStyledHTML());
  };
  const std::string h = css("BT /F1 12 Tf 72 700 Td (Hello) Tj ET");
  // Size 12 is written as 16 pixels, and without a colour operator the text is black.
  EXPECT_NE(h.find(".f0{font-family: 'Arial';font-size:16px;color:#000000;}"), std::string::npos) << h;
  // Position 0, not merely somewhere: the page rule has to open the output.
  EXPECT_EQ(h.find("<style>@page {size:letter portrait; margin:0}\r\n"), 0u) << h;
  // Gray 0.5 comes out as 0x80 in each channel. Render mode 3, which neither fills nor strokes, is
  // expressed as a transparent colour, so the text stays in the HTML without being seen.
  const struct {
    const char* Ops;
    const char* Color;
  } colours[] = {{"1 0 0 rg", "#ff0000"},          {"0.5 g", "#808080"},  {"3 Tr", "transparent"},
                 {"0 0 0 1 k", "#000000"},         {"/CS0 cs 0 0 1 sc", "#0000ff"},
                 {"/DeviceGray cs 1 scn", "#ffffff"},
                 // Two inks over CMYK: fewer operands than the alternate reads keep the colour.
                 {"1 0 0 rg /CS2 cs 0.2 0.7 scn", "#ff0000"}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.Ops);
    // The colour operators run inside the text object and before the string is shown, so they
    // decide the class of that one run.
    const std::string s = css(std::string("BT /F1 12 Tf ") + c.Ops + " 72 700 Td (x) Tj ET");
    EXPECT_NE(s.find(std::string("color:") + c.Color + ";"), std::string::npos) << s;
  }
}

TEST_F(PDFRender, RotatedTextIsOneTransform) {
  const std::string b = Body("BT /F1 12 Tf 0 1 -1 0 100 100 Tm (Up) Tj ET");
  // The text matrix turns the run by a quarter and the page scales by 4/3 with y flipped, which
  // gives the four factors. Left and top are 0 because the position is inside the matrix too; the
  // offsets after the factors aren't compared.
  EXPECT_NE(b.find("style=\"left:0px;top:0px;transform:matrix(0,-1.3333,1.3333,0,"), std::string::npos) << b;
}

TEST_F(PDFRender, PageFrames) {
  // 612 x 792 points are 816 x 1056 pixels. The quarter turn exchanges them, so the outer frame is
  // 1056 wide and 816 high and counts as landscape.
  auto d = Open(OnePagePDF("", "/MediaBox[0 0 612 792]/Rotate 90"));
  TPDFPage* p = d->Page(0);
  const String first = p->GetHTML();
  // Cutting at the first CR leaves the frame's opening tag alone, so its attributes are checked in
  // their exact order.
  EXPECT_EQ(ToUTF8(first.substr(0, first.find(u'\r'))),
            "<div class=\"part pdfpage\" orientation=\"landscape\" _toc_id=\"pdfpage0\" index=\"0\" id=\"pdfpage0\" "
            "style=\"width:1056px;height:816px;\">");
  // The turn is done by an inner div with a transform; the outer one only has the turned size. Its
  // offsets are left out of the search.
  EXPECT_NE(first.find(u"<div style=\"width:1056px; height:816px; transform: matrix(0,1,-1,0,"), String::npos);
  // Every rendering of the page gives the same HTML.
  EXPECT_EQ(p->GetHTML(), first);
  // A third rendering, so that state left behind by the second would show as well.
  EXPECT_EQ(p->GetHTML(), first);
  EXPECT_EQ(p->Width, 1056);
  // The 39 characters are the page rule and its CR. It still says portrait: the rule goes by the
  // unturned MediaBox, while the frame's orientation above follows Rotate.
  EXPECT_EQ(ToUTF8(d->GetCSS()).substr(0, 39), "@page {size:letter portrait; margin:0}\r");

  // With an empty page entry there is no MediaBox, and the page falls back to A4, about 794 x 1122
  // pixels at 96 per inch.
  auto a4 = Open(OnePagePDF("", ""));
  const String none = a4->Page(0)->GetHTML();
  EXPECT_NE(none.find(u"orientation=\"portrait\" "), String::npos);
  EXPECT_NE(none.find(u"style=\"width:794px;height:1122px;\">"), String::npos);

  // Here the box itself is wider than high, so the page is landscape without any Rotate.
  auto wide = Open(OnePagePDF("", "/MediaBox[0 0 792 612]"));
  EXPECT_NE(wide->Page(0)->GetHTML().find(u"orientation=\"landscape\""), String::npos);

  // Contents as two streams: each follows a space, so tokens end at the seam.
  const std::string two = OnePagePDF("", "/MediaBox[0 0 612 792]/Contents[14 0 R 15 0 R]",
                                     {{14, "<</Length 29>>stream\nBT /F1 12 Tf 72 700 Td (A) Tj\nendstream"},
                                      {15, "<</Length 8>>stream\n(B)Tj ET\nendstream"}});
  auto d2 = Open(two);
  const TBytes& content = d2->Page(0)->Content();
  // Exact bytes: a space, the 29 bytes of the first stream, another space and the 8 bytes of the
  // second.
  EXPECT_EQ(std::string(content.begin(), content.end()), " BT /F1 12 Tf 72 700 Td (A) Tj (B)Tj ET");
  // The font and the text position set in the first stream still hold in the second, so both
  // letters land in one paragraph.
  EXPECT_NE(d2->Page(0)->GetHTML().find(u">AB</p>"), String::npos);
}

// Class numbers and fonts are gathered while pages render. Rendering again must find the existing
// ones; otherwise each call would enlarge the style sheet and could renumber the classes that the
// HTML already names.
TEST_F(PDFRender, DocumentRendersPagesOnce) {
  auto d = Open(OnePagePDF("BT /F1 12 Tf 72 700 Td (Hello) Tj ET"));
  // The style sheet renders the pages when they have not been: it names their classes.
  EXPECT_NE(d->GetCSS().find(u".f0{"), String::npos);
  const String h = d->GetHTML();
  // Both counts are taken after a full rendering, so any growth below comes from rendering a
  // second time.
  const Integer classes = d->StyleIndexer.Count;
  const Integer fonts = d->FontDictionary.Count;
  EXPECT_EQ(d->GetHTML(), h);
  EXPECT_EQ(d->StyleIndexer.Count, classes);
  EXPECT_EQ(d->FontDictionary.Count, fonts);
  // LastPageMark holds the index of the last page rendered, which is 0 in a document of one page.
  EXPECT_EQ(d->LastPageMark, 0);

  // A page rendered on its own still leaves a style sheet.
  auto single = Open(OnePagePDF("BT /F1 12 Tf 72 700 Td (Hello) Tj ET"));
  // -1 means that no page has been rendered; loading alone doesn't change that.
  EXPECT_EQ(single->LastPageMark, -1);
  // This goes through the part and not through the document's GetHTML, so the class must be
  // registered by the page's own rendering.
  single->GetPart(0)->GetHTML();
  EXPECT_NE(single->GetCSS().find(u".f0{"), String::npos);
}

// The content ends with a number, a string, a name, an array and a dictionary still pending. None
// of them may reach the output.
TEST_F(PDFRender, OperandsWithoutOperatorAreNothing) {
  // An operand stream without an operator is nothing (bad operators:
  // pdfcontentfaults_test.cpp).
  EXPECT_EQ(Body("1 2 3 (x) /N [ ] << >>"), "");
}

// Text mode judges lines and spaces from text positions alone. A line end is written as CR before
// the new line's text, which is why a page whose text starts with a Td begins with one.
TEST_F(PDFRender, PlainText) {
  // A line starts where the baseline moves (also at the first move after BT)
  // or the text goes back along it; a move on along the line is a space.
  EXPECT_EQ(Text("BT /F1 12 Tf 72 700 Td (a) Tj 0 -14 Td (b) Tj ET"), "\ra\rb");
  // Going back 20 points along the same baseline counts as a new line, although y hasn't changed.
  EXPECT_EQ(Text("BT /F1 12 Tf (a) Tj -20 0 Td (b) Tj ET"), "a\rb");
  // At Helvetica's 556 units "a" and "b" are each 6.67 points wide. A move of 10 leaves a gap of
  // 3.33 and gives a space; a move of 7 leaves 0.33 and gives none.
  EXPECT_EQ(Text("BT /F1 12 Tf (a) Tj 10 0 Td (b) Tj 7 0 Td (c) Tj ET"), "a bc");
  // One run per text object, the size set after the move: the line goes on.
  EXPECT_EQ(Text("q BT 72 700 Td /F1 12 Tf (with ) Tj ET Q q BT 96.68 700 Td /F1 12 Tf (bold) Tj ET Q"),
            "\rwith bold");
  // Text mode writes a string even when no font was set, whereas the HTML output drops it.
  EXPECT_EQ(Text("BT (x) Tj ET"), "x");
  // ' writes a line end; " shows on the next line without one.
  EXPECT_EQ(Text("BT /F1 12 Tf 14 TL (a) Tj (b) ' 1 2 (c) \" ET"), "a\rbc");
  // -400 at size 12 is a gap of 4.8 points, enough for a space.
  EXPECT_EQ(Text("BT /F1 12 Tf [(wide) -400 (gap)] TJ ET"), "wide gap");
  EXPECT_EQ(Text("BT /F1 12 Tf (A) Tj 1 2 foo (B) Tj ET"), "AB");
  EXPECT_EQ(Text("BI /W 1 /H 1 ID \x01\x45Ix\x02 EI\nBT /F1 12 Tf (After) Tj ET"), "After");
  // Forms run in text mode too; Type 3 text is written as any other (the page
  // draws its glyphs).
  EXPECT_EQ(Text("/Fm Do BT /T3 12 Tf (a) Tj ET"), "\rForma");
  // q keeps the text state only.
  EXPECT_EQ(Text("BT /F1 12 Tf q (a) Tj Q (b) Tj ET"), "ab");
}

// The callback can end the extraction. What was gathered up to then is still returned, and
// stopping once must not cut short a later call.
TEST_F(PDFRender, TextOnlyDocumentStopsWhenAsked) {
  auto d = std::make_unique<TPDFDocument>();
  d->SetTextOnly(true);
  d->LoadFromFile(u"tests/fixtures/pdf/groff.pdf");
  Integer calls = 0;
  // The counter is raised before the comparison, so the very first call already returns false.
  const String one = d->GetText([&](TObject*, TFastString&) { return ++calls < 1; });
  EXPECT_EQ(calls, 1);
  EXPECT_NE(one.find(u"Plain text"), String::npos);
  EXPECT_EQ(one.find(u"The last page."), String::npos);
  // The same document is read again without a callback and has to reach the last page, so the
  // earlier stop left no lasting mark.
  const String all = d->GetText(nullptr);
  EXPECT_NE(all.find(u"The last page."), String::npos);
}

// The class is f0 although the Type 3 font was selected first, so that font takes no class of its
// own. The two glyphs write no paragraph but still move the position from 96 to 112 pixels.
TEST_F(PDFRender, Type3GlyphsAdvanceTheText) {
  // Two glyphs of 500 units at size 12: 12 points, so the next run starts
  // 16 pixels further on.
  EXPECT_EQ(Body("BT /T3 12 Tf 72 700 Td (aa) Tj /F1 12 Tf (x) Tj ET"),
            "<p class=\"f0\" style=\"left:112px;top:106.7px;\">x</p>\n");
}

// Each input could cost unbounded time, memory or recursion. The checks look for text placed after
// the costly part, so giving up on the whole page would fail as surely as hanging.
TEST_F(PDFRender, HostileContentStaysBounded) {
  const auto start = std::chrono::steady_clock::now();
  // A form drawing itself twice; a chain of 24 forms each drawing the next twice.
  EXPECT_NE(Body("/Fd Do BT /F1 12 Tf 72 700 Td (End) Tj ET").find(">End</p>"), std::string::npos);
  std::map<int, std::string> chain;
  // Forms 20 to 43 each draw the one with the next number twice. Followed to the end, that doubles
  // 24 times, to more than 16 million drawings.
  for (int n = 20; n < 44; ++n)
    chain[n] = "<</Type/XObject/Subtype/Form/Resources<</XObject<</N " + std::to_string(n + 1) +
               " 0 R>>>>/Length 15>>stream\n/N Do q /N Do Q\nendstream";
  // The page has to name its own resources here, because C is the entry to the chain and F1 is
  // needed for the closing text.
  auto d = Open(OnePagePDF("/C Do BT /F1 12 Tf 72 700 Td (End) Tj ET",
                           "/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R>>/XObject<</C 20 0 R>>>>", chain));
  EXPECT_NE(d->GetHTML().find(u">End</p>"), String::npos);
  // A million saves.
  std::string saves;
  for (int i = 0; i < 1000000; ++i) saves += "q ";
  // The text must come out after all million saves, so a limit on the saved states may not stop
  // the interpreter.
  EXPECT_NE(Body(saves + "BT /F1 12 Tf 72 700 Td (Deep) Tj ET").find(">Deep</p>"), std::string::npos);
  // One limit for the self-drawing form, the chain and the saves together; the matrices below
  // aren't timed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Huge scales, singular matrices, a CTM whose m11 + m12 is 0: no NaN or
  // infinity reaches the HTML.
  for (const char* ops : {"99999999999 0 0 99999999999 0 0 cm 99999999999 0 0 99999999999 0 0 cm "
                          "99999999999 0 0 99999999999 0 0 cm",
                          "0 0 0 0 0 0 cm", "1 -1 1 1 0 0 cm", "1 0 0 1 99999999999 -99999999999 cm"}) {
    SCOPED_TRACE(ops);
    // The text state is extreme as well: Tz 0 removes the horizontal scale while size, spacing and
    // TJ offsets are huge, so products such as infinity times zero become possible.
    const std::string b = Body(std::string(ops) +
                               " BT /F1 99999999999 Tf 99999999999 Tc 99999999999 Tw 0 Tz 72 700 Td "
                               "[(A b) -99999999999 (c d) 99999999999 (e)] TJ (f) Tj ET");
    // The spelling of such a value depends on how it is formatted, so upper and lower case are
    // both searched. The letters shown on the page can't form either word.
    EXPECT_EQ(b.find("NAN"), std::string::npos) << b;
    EXPECT_EQ(b.find("INF"), std::string::npos) << b;
    EXPECT_EQ(b.find("nan"), std::string::npos) << b;
    EXPECT_EQ(b.find("inf"), std::string::npos) << b;
  }
}

// ---- Fonts -------------------------------------------------------------------------

class PDFFonts : public PDFRender {
 protected:
  std::unique_ptr<TPDFDocument> Doc = std::make_unique<TPDFDocument>();
  // Loads a font from the text of its dictionary, without a file around it. The number is the key
  // under which the document keeps the font, so a test that loads several fonts needs a different
  // one for each.
  TPDFFont* Load(const std::string& dict, Integer number = 7) {
    // The bytes are stored in the fixture first, so the tokenizer works on a member that lives as
    // long as the test and not on a temporary.
    TPDFTokenizer L(Src = B(dict));
    // As in any use of ReadObject, the first token has to be current before the call.
    L.NextToken();
    TPDFObject* o = TPDFObject::ReadObject(L, Doc.get());
    // The parsed object joins the document's list before the font is made from it, so it is there
    // even when LoadFont throws.
    Doc->Objects.Add(o);
    return Doc->LoadFont(number, o);
  }
  TBytes Src;
};

// The built-in tables begin at code 30, not 32: their first two slots hold ascent and descent. The
// width of code c is therefore at index c - 30.
TEST_F(PDFFonts, StandardWidthTables) {
  TPDFFont* h = Load("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", 1);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->FirstChar, 30);
  EXPECT_EQ(h->LastChar, 255);
  // Codes 30 to 255 are 226 entries.
  EXPECT_EQ(h->Widths.size(), 226u);
  // The space is code 32 (the first code holds the ascent).
  EXPECT_EQ(h->SpaceWidth, 278);
  EXPECT_EQ(h->FontName, u"Arial");
  // A and a are the widths of these two letters. Each pair of names for one face, such as
  // Times-Italic and Times-Oblique, must give the same numbers.
  const struct {
    const char* Name;
    int A, a;
  } rows[] = {{"Helvetica", 667, 556},        {"Helvetica-Bold", 722, 556},   {"Helvetica-Oblique", 667, 556},
              {"Helvetica-BoldOblique", 722, 556}, {"Times", 722, 444},    {"Times-Roman", 722, 444},
              {"Times-Bold", 722, 500},       {"Times-Oblique", 611, 500},    {"Times-Italic", 611, 500},
              {"Times-BoldOblique", 667, 500}, {"Times-BoldItalic", 667, 500}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    const int16_t* t = StandardFontWidths(UTF8ToString(r.Name));
    ASSERT_TRUE(t);
    // The vertical measures and the space depend on the family alone, so the first letter of the
    // name is enough to choose between them.
    const bool helv = r.Name[0] == 'H';
    EXPECT_EQ(t[0], helv ? 905 : 891);
    EXPECT_EQ(t[1], helv ? -212 : -216);
    EXPECT_EQ(t[32 - 30], helv ? 278 : 250);
    EXPECT_EQ(t[65 - 30], r.A);
    EXPECT_EQ(t[97 - 30], r.a);
    // Codes 127 and 160 have a zero in the table, not a missing entry, so the indexes after them
    // stay aligned.
    EXPECT_EQ(t[127 - 30], 0);
    EXPECT_EQ(t[160 - 30], 0);
    EXPECT_EQ(t[128 - 30], helv ? 556 : 500);
  }
  // A name without a table gives a null result. The lookup is case-sensitive, so "helvetica" isn't
  // found either.
  EXPECT_FALSE(StandardFontWidths(u"Courier"));
  EXPECT_FALSE(StandardFontWidths(u"helvetica"));
}

TEST_F(PDFFonts, CIDWidths) {
  // The W array mixes both forms: "1[500 600]" lists widths from CID 1 on, and "10 12 700" gives
  // one width to a range. CID 70000 is out of range, and the range from 65534 to 99999 has to be
  // cut off.
  TPDFFont* f = Load(
      "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2/DW 900"
      "/W[1[500 600]10 12 700 70000[1]65534 99999 5]>>]>>");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->FirstCID, 1);
  // One entry for each CID from 0 to 65535 and no more, whatever the file asks for.
  EXPECT_EQ(f->Widths.size(), 65536u);
  EXPECT_EQ(f->Widths[1], 500);
  EXPECT_EQ(f->Widths[2], 600);
  // CIDs between the two entries take the default width from DW.
  for (int c = 3; c <= 9; ++c) EXPECT_EQ(f->Widths[size_t(c)], 900);
  for (int c = 10; c <= 12; ++c) EXPECT_EQ(f->Widths[size_t(c)], 700);
  // The last valid CID still gets the width of the range that runs past it.
  EXPECT_EQ(f->Widths[65535], 5);
  EXPECT_TRUE(f->IsCID);
  EXPECT_EQ(f->FontKind, 5);
  EXPECT_EQ(f->EncodingKind, 1);
}

TEST_F(PDFFonts, NamesAndStyles) {
  // Bold and italic come from the suffix of the base name or from the descriptor's weight and
  // angle. When BaseFont is missing, the descriptor's name, then Name, then Arial appear as the
  // font's name in these cases. The last case has nine bytes that CSS or HTML could misread, and
  // each becomes one underscore.
  const struct {
    const char* Dict;
    const char* Name;
    bool Bold, Italic;
  } cases[] = {
      {"<</Subtype/Type0/BaseFont/ABCDEF+Calibri-Bold/DescendantFonts[<</Subtype/CIDFontType2>>]>>", "ABCDEF+Calibri",
       true, false},
      {"<</Subtype/TrueType/BaseFont/Arial,BoldItalic>>", "Arial", true, true},
      {"<</Subtype/TrueType/BaseFont/Arial,Bold>>", "Arial", true, false},
      {"<</Subtype/TrueType/BaseFont/ArialMT>>", "Arial", false, false},
      {"<</Subtype/TrueType/BaseFont/TimesNewRomanPS-BoldMT>>", "Times New Roman", true, false},
      {"<</Subtype/Type1/BaseFont/Courier-Oblique>>", "Courier New", false, false},
      {"<</Subtype/Type1/BaseFont/Verdana-Bold>>", "Verdana", true, false},
      {"<</Subtype/Type1/Name/F9>>", "F9", false, false},
      {"<</Subtype/Type1>>", "Arial", false, false},
      {"<</Subtype/Type1/FontDescriptor<</FontName/Desc/FontWeight 700/ItalicAngle 12>>>>", "Desc", true, true},
      // Bytes that would leave the CSS string or the style attribute.
      {"<</Subtype/Type1/BaseFont/A#27#22#3C#3E#3B#7B#7D#5C#01Z>>", "A_________Z", false, false},
  };
  // The number must rise with each case: loading under a used number would return the earlier
  // font.
  Integer n = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dict);
    TPDFFont* f = Load(c.Dict, n++);
    ASSERT_TRUE(f);
    EXPECT_EQ(ToUTF8(f->FontName), c.Name);
    EXPECT_EQ(f->Style.Contains(hfsBold), c.Bold);
    EXPECT_EQ(f->Style.Contains(hfsItalic), c.Italic);
  }
}

TEST_F(PDFFonts, HostileNameStaysInsideItsAttribute) {
  // The #xx escapes of the name spell a quote, a brace and a closing style tag followed by a
  // script element, which would end the style sheet if written as they are.
  auto d = Open(OnePagePDF("BT /E 12 Tf 72 700 Td (x) Tj ET", "/MediaBox[0 0 612 792]/Resources<</Font<</E 16 0 R>>>>",
                           {{16, "<</Type/Font/Subtype/Type1/BaseFont/x#27#3B#7D#3C#2Fstyle#3E#3Cscript#3Ealert#281#29"
                                 "#3C#2Fscript#3E>>"}}));
  const std::string h = ToUTF8(d->GetStyledHTML());
  EXPECT_EQ(h.find("<script"), std::string::npos) << h;
  EXPECT_EQ(h.find("</style><script"), std::string::npos) << h;
  // The slash and the parentheses stay, since they can't end the quoted name; the quote, the
  // semicolon, the brace and the angle brackets are each replaced. Finding the full name shows
  // that the text is kept, just disarmed.
  EXPECT_NE(h.find("font-family: 'x____/style__script_alert(1)_/script_'"), std::string::npos) << h;
}

TEST_F(PDFFonts, MapsAndDecoding) {
  // A ToUnicode range 3..5 -> U+0020: the space is index 3 - FirstChar.
  Doc->Objects.Add(nullptr);
  const std::string cmap =
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <03> <05> <0020> endbfrange";
  // Doc has no object 30, so the reference leads nowhere. The font must still load, only without
  // its map.
  TPDFFont* f = Load("<</Subtype/TrueType/BaseFont/M/FirstChar 2/Widths[100 200 300 400]/ToUnicode 30 0 R>>");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->UnicodetoGID(0x20), 0);  // the stream is missing: no map
  TPDFFont* g = nullptr;
  {
    // A real file is needed here so that the reference to the ToUnicode stream can be resolved.
    TFileMaker m;
    m.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
    m.Obj(2, "<</Type/Pages/Kids[]/Count 0>>");
    m.Obj(3, "<</Length " + std::to_string(cmap.size()) + ">>stream\n" + cmap + "\nendstream");
    m.Obj(4, "<</Subtype/TrueType/BaseFont/M/FirstChar 2/Widths[100 200 300 400]/ToUnicode 3 0 R>>");
    m.Table("<</Size 5/Root 1 0 R>>");
    auto d = Open(m.Text);
    // LoadFont wants the font's dictionary, which is the Value inside the indirect object. The
    // font comes from d, so its checks stay in the block where d lives.
    g = d->LoadFont(4, d->GetObject(4, 0) ? static_cast<TPDFIndirectObject*>(d->GetObject(4, 0))->Value : nullptr);
    ASSERT_TRUE(g);
    // U+0020 belongs to code 3, and 3 - FirstChar 2 gives index 1. In the same way U+0022 is code
    // 5 and index 3.
    EXPECT_EQ(g->UnicodetoGID(0x20), 1);
    EXPECT_EQ(g->UnicodetoGID(0x22), 3);
    // The width at index 1, found through the map; taking code 32 directly would lie outside the
    // four widths.
    EXPECT_EQ(g->SpaceWidth, 200);
    // The way back: index 2 is code 4, the second of the range, hence U+0021.
    EXPECT_EQ(g->GIDtoUnicode(2), 0x21);
  }
  // ZapfDingbats decodes through the Dingbats map.
  TPDFFont* z = Load("<</Subtype/Type1/BaseFont/ZapfDingbats>>", 40);
  ASSERT_TRUE(z && z->DecodeMap);
  EXPECT_EQ(Doc->DecodeStringText(B("\x21"), z), u"\u2701");
  // An Encoding dictionary with only a base: its text is the encoding name, no
  // map is made and the strings decode to nothing.
  TPDFFont* e = Load("<</Subtype/Type1/BaseFont/Q/Encoding<</BaseEncoding/WinAnsiEncoding>>>>", 41);
  ASSERT_TRUE(e);
  // These three checks belong together: the dictionary isn't taken for a known encoding, and no
  // map is left behind in either place.
  EXPECT_EQ(e->EncodingKind, 0);
  EXPECT_FALSE(e->EncodingCMAP);
  EXPECT_FALSE(e->DecodeMap);
  // Differences decode through their map.
  TPDFFont* diff = Load("<</Subtype/Type1/BaseFont/Q/Encoding<</Differences[65/B/C]>>>>", 42);
  ASSERT_TRUE(diff && diff->DecodeMap);
  // Differences start at code 65, so A reads as B and B as C.
  EXPECT_EQ(Doc->DecodeStringText(B("AB"), diff), u"BC");
}

TEST_F(PDFFonts, OneFontPerNumber) {
  TPDFFont* a = Load("<</Subtype/Type1/BaseFont/Helvetica>>", 5);
  TPDFFont* b = Load("<</Subtype/Type1/BaseFont/Times-Roman>>", 5);
  // The same pointer comes back, so the Times dictionary was ignored: the number decides and not
  // the content.
  EXPECT_EQ(a, b);
  EXPECT_EQ(Doc->GetFont(5), a);
  // A font whose loading raised is freed and not tried again.
  EXPECT_THROW(Load("[1 2 3]", 6), EInvalidCast);
  // The dictionary is a good one this time. The null result comes from the number alone, which is
  // remembered as failed.
  EXPECT_EQ(Load("<</Subtype/Type1/BaseFont/Helvetica>>", 6), nullptr);
  EXPECT_EQ(Doc->GetFont(6), nullptr);
  EXPECT_THROW(Load("<</Subtype/Type0/DescendantFonts 5>>", 8), EHtOfficeException);
}

TEST_F(PDFFonts, MeasuresAndCIDSets) {
  TPDFFont f;
  // The table covers codes 32 to 34. Code 33 has width 0, and codes 35 and 31 lie outside, so all
  // three use MissingWidth.
  f.FirstChar = 32;
  f.Widths = {250, 0, 500};
  f.MissingWidth = 700;
  TPDFString s;
  s.Codes = {32, 33, 34, 35, 31};
  // The sum is 2850 units, which at size 10 makes 28.5.
  EXPECT_DOUBLE_EQ(f.Width(s, 10), (250 + 700 + 500 + 700 + 700) * 10 / 1000.0);
  // CIDs 0, 3, 9 present.
  f.CIDSet = {0x90, 0x40};
  EXPECT_TRUE(f.HasCID(0));
  EXPECT_FALSE(f.HasCID(1));
  EXPECT_TRUE(f.HasCID(3));
  // A CID past the end of the set counts as present, so a short set doesn't hide glyphs.
  EXPECT_TRUE(f.HasCID(100));
  // A GID is the rank among the CIDs present: ranks 0, 1 and 2 are 0, 3 and 9. Rank 3 is beyond
  // the set's 16 bits and goes on with 16.
  EXPECT_EQ(f.GIDtoCID(0), 0);
  EXPECT_EQ(f.GIDtoCID(1), 3);
  EXPECT_EQ(f.GIDtoCID(2), 9);
  EXPECT_EQ(f.GIDtoCID(3), 16);
  TPDFFont g;
  g.CIDSet = {0x50};  // CIDs 1 and 3, not 0
  // Glyph 0 is CID 0 even when the set leaves it out, and the CIDs present follow from rank 1 on.
  EXPECT_EQ(g.GIDtoCID(0), 0);
  EXPECT_EQ(g.GIDtoCID(1), 1);
  EXPECT_EQ(g.GIDtoCID(2), 3);
}

// ---- The output builder ---------------------------------------------------------------

TEST_F(PDFRender, PathGroupsAndUnderlines) {
  auto d = Open(OnePagePDF(""), true);
  // The builder is driven by hand here, without a content stream. The caller passes the tag up to
  // the opening quote of d, and the builder adds the path data and closes the tag.
  TPDFoutput out(d.get(), d->Page(0));
  THtCustomPath rect;
  rect.AddRectangle(10, 20, 100, 50);
  out.AddPath(u" <path fill=\"#000000\" d=\"", rect, nullptr, String());
  // A new clip rectangle ends the current svg and begins another with its own clipPath; an empty
  // one returns to drawing without a clip.
  out.SetClipRect(TRect{0, 0, 200, 100});
  THtCustomPath line;
  line.MoveTo(0, 0);
  line.LineTo(10, 10);
  out.AddPath(u" <path d=\"", line, nullptr, String());
  out.SetClipRect(TRect{});
  out.AddPath(u" <path d=\"", line, nullptr, String());
  out.Finish(d->Page(0));
  const std::string h = ToUTF8(out.HTML.AsString());
  // The clip's id takes its number from the document's counter. It is read after Finish, when the
  // last number handed out is the one in the HTML.
  const Integer n = d->NextObjNum - 1;
  EXPECT_EQ(h, "<svg width=\"100%\" height=\"100%\"> <path fill=\"#000000\" d=\"M10 20L110 20L110 70L10 70Z\"/></svg>"
               "<svg width=\"100%\" height=\"100%\"><defs><clipPath id=\"cl" +
                   std::to_string(n) +
                   "\"><rect x=\"0\" y=\"0\" width=\"200\" height=\"100\"/></clipPath></defs><g clip-path=\"url(#cl" +
                   std::to_string(n) +
                   ")\"> <path d=\"M0 0L10 10\"/></g></svg><svg width=\"100%\" height=\"100%\"> <path d=\"M0 0L10 "
                   "10\"/></svg>");

  // A thin rectangle under a paragraph becomes its underline.
  TPDFoutput u(d.get(), d->Page(0));
  TPDFPara* p = u.NewPara(100, 100, 116, u"'Arial'", u"16px", u"#000000", TRect{});
  TPDFSpan& s = p->AddSpan(u"Linked");
  // The underline is recognised by measurement, so the span's width and the baseline have to be
  // filled in by hand.
  s.Width = s.InkWidth = 100;
  s.FontPx = 16;
  s.Ascent = 14;
  p->Baseline = 114;
  p->Link = u"https://example.org/?a=\"b\"&c";
  THtCustomPath under, wide;
  // This one spans exactly the text, from 100 to 200, is one pixel high and lies one pixel below
  // the baseline at 114. The other is thicker and far below, and so must remain a drawing.
  under.AddRectangle(100, 115, 100, 1);
  wide.AddRectangle(100, 300, 100, 5);
  u.AddPath(u" <path fill=\"#000000\" d=\"", under, nullptr, String());
  u.AddPath(u" <path fill=\"#ff0000\" d=\"", wide, nullptr, String());
  u.Finish(d->Page(0));
  const std::string uh = ToUTF8(u.HTML.AsString());
  EXPECT_NE(uh.find("text-decoration:underline;"), std::string::npos) << uh;
  // The rectangle has to vanish from the drawing as well, or the line would be drawn twice.
  EXPECT_EQ(uh.find("#000000\" d="), std::string::npos) << uh;
  EXPECT_NE(uh.find("#ff0000\" d="), std::string::npos) << uh;
  // The address goes into a quoted attribute, so its quotes and ampersand are escaped.
  EXPECT_NE(uh.find("<a href=\"https://example.org/?a=&quot;b&quot;&amp;c\">Linked</a>"), std::string::npos) << uh;

  // Pictures off: no paths at all.
  auto off = Open(OnePagePDF(""));
  TPDFoutput o(off.get(), off->Page(0));
  o.AddPath(u" <path d=\"", rect, nullptr, String());
  o.Finish(off->Page(0));
  EXPECT_EQ(o.HTML.TotalLength(), 0);
}

// ---- Painting with pictures on ------------------------------------------------------

TEST_F(PDFRender, PathPaintingCases) {
  const std::string page = kPaintPage;
  // x is scaled by 4/3 and y is measured from the top, so the point (100, 100) is at 133.33 and
  // 692 * 4/3 = 922.67. The default line width of 1 becomes 1.33. A clip grows outward to whole
  // pixels, so a box of 13.33 gives a rect of 14 that starts at 1042. Strokes with equal
  // attributes share one path element.
  const struct {
    const char* Name;
    std::string Content;
    std::string Paragraphs;
  } cases[] = {
      {"filled rectangle", "0 0 100 50 re f", "<svg width=\"100%\" height=\"100%\"> <path  fill=\"#000000\" d=\"M0 1056L133.33 1056L133.33 989.34L0 989.34Z\"/></svg>"},
      {"red stroke, crisp", "1 0 0 RG 100 100 m 200 100 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#ff0000\" stroke-width=\"1.33\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      {"same stroke merges", "1 0 0 RG 100 100 m 200 100 l S 100 110 m 200 110 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#ff0000\" stroke-width=\"1.33\" d=\"M133.33 922.67L266.66 922.67M133.33 909.34L266.66 909.34\"/></svg>"},
      {"half a point", "0.5 w 100 100 m 200 100 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#000000\" stroke-width=\".67\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      {"width 0 is one pixel", "0 w 100 100 m 200 100 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#000000\" stroke-width=\"1\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      // Widths scale like the coordinates: 3 points are 4 pixels.
      {"three points", "3 w 100 100 m 200 100 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#000000\" stroke-width=\"4\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      {"thin under a scale", "10 0 0 10 0 0 cm 0.3 w 10 10 m 20 10 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#000000\" stroke-width=\"4\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      // Dash lengths scale like the width: 3 and 2 points are 4 and 2.67 pixels.
      {"dashes 3 2", "[3 2] 0 d 100 100 m 200 100 l S", "<svg width=\"100%\" height=\"100%\"> <path stroke=\"#000000\" stroke-width=\"1.33\" stroke-dasharray=\"4,3\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      {"dash 3", "[3] 0 d 100 100 m 200 100 l S", "<svg width=\"100%\" height=\"100%\"> <path stroke=\"#000000\" stroke-width=\"1.33\" stroke-dasharray=\"4\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      {"dashes under a scale", "10 0 0 10 0 0 cm 0.3 w [0.6 0.3] 0 d 10 10 m 20 10 l S", "<svg width=\"100%\" height=\"100%\"> <path stroke=\"#000000\" stroke-width=\"4\" stroke-dasharray=\"8,4\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      {"no dashes", "[] 0 d 100 100 m 200 100 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#000000\" stroke-width=\"1.33\" d=\"M133.33 922.67L266.66 922.67\"/></svg>"},
      {"B* even-odd", "1 0 0 rg 0 0 10 10 re B*", "<svg width=\"100%\" height=\"100%\"> <path  class=\"ce\"  fill=\"#ff0000\" fill-rule=\"evenodd\"  stroke=\"#000000\" stroke-width=\"1.33\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></svg>"},
      {"b* even-odd", "1 0 0 rg 0 0 10 10 re b*", "<svg width=\"100%\" height=\"100%\"> <path  class=\"ce\"  fill=\"#ff0000\" fill-rule=\"evenodd\" stroke=\"#000000\" stroke-width=\"1.33\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></svg>"},
      {"B", "0 0 10 10 re B", "<svg width=\"100%\" height=\"100%\"> <path  class=\"ce\"  fill=\"#000000\"  stroke=\"#000000\" stroke-width=\"1.33\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></svg>"},
      {"b", "0 0 10 10 re b", "<svg width=\"100%\" height=\"100%\"> <path  class=\"ce\"  fill=\"#000000\" stroke=\"#000000\" stroke-width=\"1.33\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></svg>"},
      {"curve s", "0 0 m 10 10 20 10 30 0 c s", "<svg width=\"100%\" height=\"100%\"> <path stroke=\"#000000\" stroke-width=\"1.33\" d=\"M0 1056C13.333 1042.667,26.666 1042.667,39.999 1056 Z\"/></svg>"},
      {"outside the clip", "0 0 10 10 re W n 100 100 10 10 re f 0 0 5 5 re f", "<svg width=\"100%\" height=\"100%\"><defs><clipPath id=\"cl0\"><rect x=\"0\" y=\"1042\" width=\"14\" height=\"14\"/></clipPath></defs><g clip-path=\"url(#cl0)\"> <path  fill=\"#000000\" d=\"M0 1056L6.67 1056L6.67 1049.33L0 1049.33Z\"/></g></svg>"},
      {"white multiply", "/M gs 1 1 1 rg 0 0 10 10 re f", ""},
      // Opacity of fills and strokes; values outside 0-1 are clamped, others opaque.
      {"translucent", "/A gs 0 0 10 10 re B 0 0 m 5 0 l S", "<svg width=\"100%\" height=\"100%\"> <path  class=\"ce\"  fill=\"#000000\" fill-opacity=\".5\"  stroke=\"#000000\" stroke-width=\"1.33\" stroke-opacity=\".25\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/><path class=\"ce\" stroke=\"#000000\" stroke-width=\"1.33\" stroke-opacity=\".25\" d=\"M0 1056L6.67 1056\"/></svg>"},
      {"opacity saved and restored", "q /A gs Q /O gs 0 0 10 10 re B", "<svg width=\"100%\" height=\"100%\"> <path  class=\"ce\"  fill=\"#000000\"  stroke=\"#000000\" stroke-width=\"1.33\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></svg>"},
      {"soft mask", "/SM gs 0 0 10 10 re f /SN gs 0 0 20 20 re f", "<svg width=\"100%\" height=\"100%\"> <path  fill=\"#000000\" d=\"M0 1056L26.67 1056L26.67 1029.33L0 1029.33Z\"/></svg>"},
      {"sh no clip", "/Sh1 sh", "<svg width=\"100%\" height=\"100%\"> <defs><linearGradient id=\"grad0\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(1.3333 0 0 -1.3333 0 1056)\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></linearGradient></defs><path  fill=\"url(#grad0)\" d=\"\"/></svg>"},
      {"sh clip", "0 0 10 10 re W n /Sh2 sh", "<svg width=\"100%\" height=\"100%\"><defs><clipPath id=\"cl0\"><rect x=\"0\" y=\"1042\" width=\"14\" height=\"14\"/></clipPath></defs><g clip-path=\"url(#cl0)\"> <defs><linearGradient id=\"grad0\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(1.3333 0 0 -1.3333 0 1056)\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></linearGradient></defs><path  fill=\"url(#grad0)\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></g></svg>"},
      {"plain type 2", "/Sh3 sh", "<svg width=\"100%\" height=\"100%\"> <defs><linearGradient id=\"grad0\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(1.3333 0 0 -1.3333 0 1056)\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></linearGradient></defs><path  fill=\"url(#grad0)\" d=\"\"/></svg>"},
      // The gradient follows the shading's own Coords in the space sh paints in
      // (here mirrored after the clip), and a radial one its two circles.
      {"sh under a later matrix", "0 0 10 10 re W n -1 0 0 1 10 0 cm /Sh3 sh", "<svg width=\"100%\" height=\"100%\"><defs><clipPath id=\"cl0\"><rect x=\"0\" y=\"1042\" width=\"14\" height=\"14\"/></clipPath></defs><g clip-path=\"url(#cl0)\"> <defs><linearGradient id=\"grad0\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(-1.3333 0 0 -1.3333 13.333 1056)\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></linearGradient></defs><path  fill=\"url(#grad0)\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></g></svg>"},
      {"radial sh", "0 0 10 10 re W n /Sh6 sh", "<svg width=\"100%\" height=\"100%\"><defs><clipPath id=\"cl0\"><rect x=\"0\" y=\"1042\" width=\"14\" height=\"14\"/></clipPath></defs><g clip-path=\"url(#cl0)\"> <defs><radialGradient id=\"grad0\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(1.3333 0 0 -1.3333 0 1056)\" fx=\"4\" fy=\"5\" fr=\"0\" cx=\"5\" cy=\"5\" r=\"10\"> <stop offset=\"0%\" stop-color=\"#ffffff\"/><stop offset=\"100%\" stop-color=\"#000000\"/></radialGradient></defs><path  fill=\"url(#grad0)\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></g></svg>"},
      {"odd Functions", "/Sh4 sh", "<svg width=\"100%\" height=\"100%\"> <defs><linearGradient id=\"grad0\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\"> <stop offset=\"0%\" stop-color=\"#00000000\"/><stop offset=\"100%\" stop-color=\"#00000000\"/></linearGradient></defs><path  fill=\"url(#grad0)\" d=\"\"/></svg>"},
      {"function stream draws nothing", "/Sh5 sh", ""},
      // A shading pattern keeps its shading's geometry in pattern space.
      {"shading pattern", "/Pattern cs /P1 scn 0 0 10 10 re f", "<svg width=\"100%\" height=\"100%\"> <defs><linearGradient id=\"grad0\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(1.3333 0 0 -1.3333 0 1056)\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></linearGradient></defs><path  fill=\"url(#grad0)\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></svg>"},
      // A tiling pattern is an SVG pattern of its cell, tiled over the area.
      {"tiling pattern", "/Pattern cs /T1 scn 0 0 10 10 re f", "<svg width=\"0\" height=\"0\" style=\"position:absolute\"><defs><pattern id=\"pat0\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" patternTransform=\"matrix(1.3333 0 0 -1.3333 0 1056)\"> <path  fill=\"#0000ff\" d=\"M0 0L5 0L5 5L0 5Z\"/></pattern></defs></svg>\n<svg width=\"100%\" height=\"100%\"> <path fill=\"url(#pat0)\" d=\"M0 1056L13.33 1056L13.33 1042.67L0 1042.67Z\"/></svg>"},
      {"rotated 135 strokes", "-0.7071 0.7071 -0.7071 -0.7071 300 300 cm 0 0 m 10 0 l S 0 5 m 10 5 l S", "<svg width=\"100%\" height=\"100%\"><path class=\"ce\" stroke=\"#000000\" stroke-width=\"1.33\" d=\"M399.99 656.01L390.56 646.58M395.28 660.72L385.85 651.3\"/></svg>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // PaintResources supplies the objects that the page's resource names refer to, and images are
    // on, since paths are written only then.
    EXPECT_EQ(Body(c.Content, page, true, PaintResources()), c.Paragraphs);
  }

  // Pictures off: nothing painted, the text as before.
  const std::string text = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  // Both sides are rendered, so the test says just that the painting operators leave no trace,
  // whatever the text looks like.
  EXPECT_EQ(Body("0 0 100 50 re f /Sh1 sh 1 0 0 RG 0 0 m 9 9 l S " + text, page, false, PaintResources()),
            Body(text, page, false, PaintResources()));

  // Coordinates and matrices far beyond any page stay finite numbers.
  const std::string big = "3" + std::string(38, '0');
  const std::string huge = Body("1000000000000 0 0 1000000000000 0 0 cm " + big + " " + big + " m -" + big +
                                    " 5 l S 0 0 m 1 1 l " + big + " w S 0 0 " + big + " " + big + " re f",
                                page, true, PaintResources());
  // A path has to be there, or the search below would pass on an empty page.
  EXPECT_NE(huge.find("<path"), std::string::npos);
  for (const char* bad : {"INF", "NAN", "inf", "nan"}) EXPECT_EQ(huge.find(bad), std::string::npos) << huge;
}

// ---- Annotations -------------------------------------------------------------------

// Each case: the page's Annots array (objects 14-19 may hold its entries) over
// one line of text at (72, 700); the expected raw entries or link.
TEST_F(PDFRender, AnnotationCases) {
  const std::string text = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  // The text covers 72 to 99.34 points at Helvetica's widths. A link from 70 to 110 covers it
  // whole, but one from 90 shares 9.34 points with it, less than half of its 27.34, and so makes
  // no link.
  const std::string hello = "<p class=\"f0\" style=\"left:96px;top:106.7px;\">";
  // Shared by the button cases, which all use the same Rect: 100 points from the left are 133.33
  // pixels, and the width of 100 points is written as whole pixels.
  const std::string box = "style=\"margin:0;position:absolute;left:133.33px;top:389.35px;width:133px;";
  const struct {
    const char* Name;
    std::string Annots;
    std::string Paragraphs;
  } cases[] = {
      {"link to a page", "[<</Subtype/Link/Rect[70 695 110 715]/Dest[3 0 R/XYZ 0 0 0]>>]",
       hello + "<a href=\"#pdfpage0\">Hello</a></p>\n"},
      {"URI in UTF-16", "[<</Subtype/Link/Rect[70 695 110 715]/A<</S/URI/URI<FEFF0068007400740070003A002F002F0061>>>>>]",
       hello + "<a href=\"http://a\">Hello</a></p>\n"},
      {"URI in an indirect action", "[<</Subtype/Link/Rect[70 695 110 715]/A 14 0 R>>]",
       hello + "<a href=\"https://example.org/?q=1&amp;r=2\">Hello</a></p>\n"},
      {"GoTo action", "[<</Subtype/Link/Rect[70 695 110 715]/A<</S/GoTo/D[3 0 R/Fit]>>>>]",
       hello + "<a href=\"#pdfpage0\">Hello</a></p>\n"},
      {"named destinations stay unresolved", "[<</Subtype/Link/Rect[70 695 110 715]/Dest(chapter1)>>]",
       hello + "Hello</p>\n"},
      {"under half the narrower width links nothing",
       "[<</Subtype/Link/Rect[90 695 300 715]/A<</URI(http://b)>>>>]", hello + "Hello</p>\n"},
      {"free text, disarmed",
       "[<</Subtype/FreeText/Rect[100 500 200 550]/RC(<body class=\"x\" style=\"color:red\"><p onclick=\"evil\\(\\)\" "
       "title=\"t\">Hi</p><script>alert\\(1\\)</script><iframe src=\"x\"></iframe></body>)>>]",
       hello + "Hello</p>\n<div class=\"x ann xfreetext\" style=\"position:absolute;left:133px;top:303px;color:red\">"
               "<p title=\"t\">Hi</p></div>\n"},
      {"text field value", "[<</Subtype/Widget/FT/Tx/Rect[100 200 200 220]/T(name)/V(A\"B <c>)>>]",
       hello + "Hello</p>\n<p class=\"pdfformfield\" name=\"name\" style=\"margin:0;position:absolute;left:133.33px;"
           "top:762.67px;width:133px;\">A\"B &lt;c&gt;</p>\n"},
      {"text field without value", "[<</Subtype/Widget/FT/Tx/Rect[100 200 200 220]/T(name)>>]", hello + "Hello</p>\n"},
      {"push button and check box",
       "[<</Subtype/Widget/FT/Btn/Rect[100 450 200 500]/T(ok)/MK<</CA(OK)>>>><</Subtype/Widget/FT/Btn/Rect[100 450 "
       "200 500]/T(cb)>>]",
       hello + "Hello</p>\n<button class=\"pdfformfield\" name=\"ok\" " + box + "\">OK</button>\n" +
           "<button class=\"pdfformfield\" name=\"cb\" " + box + "\"></button>\n"},
      {"DA styles", "[<</Subtype/Widget/FT/Btn/Rect[100 450 200 500]/DA(/F1 12 Tf 1 0 0 rg)>>"
                    "<</Subtype/Widget/FT/Btn/Rect[100 450 200 500]/DA(/F1 0 Tf 0 g)>>"
                    "<</Subtype/Widget/FT/Btn/Rect[100 450 200 500]/DA(/F1 12 Tf 1 0 0 rg q q Q \\( [ << /)>>]",
       hello + "Hello</p>\n<button class=\"pdfformfield\" name=\"\" " + box +
           "font-size:16px;color:#ff0000;\"></button>\n<button class=\"pdfformfield\" name=\"\" " + box +
           "color:#000000;\"></button>\n<button class=\"pdfformfield\" name=\"\" " + box +
           "font-size:16px;color:#ff0000;\"></button>\n"},
      {"choice fields write nothing", "[<</Subtype/Widget/FT/Ch/Rect[100 450 200 500]/V(x)/T(c)>>]",
       hello + "Hello</p>\n"},
      {"damage is skipped",
       "[1 /Name null <<>> <</Subtype/Link/Rect[1 2]>> <</Subtype/Link/Rect 5/Dest 7>> <</Subtype/FreeText/RC 3>> "
       "<</Subtype/FreeText/Rect[0 0 1 1]/RC(<<<</b></i>&&;<p)>> <</Subtype/Widget/FT/Tx/Rect[(a)(b)(c)(d)]/V 4>>]",
       hello + "Hello</p>\n<p class=\"pdfformfield\" name=\"\" style=\"margin:0;position:absolute;left:0px;"
               "top:1056px;width:0px;\">4</p>\n"},
      {"annots that are no array", "5", hello + "Hello</p>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Passing page entries replaces Body's default, so the MediaBox is repeated here. Object 14 is
    // in every file, though a single case refers to it.
    EXPECT_EQ(Body(text, "/MediaBox[0 0 612 792]/Annots " + c.Annots, false,
                   {{14, "<</S/URI/URI(https://example.org/?q=1&r=2)>>"}}),
              c.Paragraphs);
  }

  // Editable fields: an input with the value escaped for its attribute; a
  // host's form-field callback writes its own HTML.
  auto d = Open(OnePagePDF(text, "/MediaBox[0 0 612 792]/Annots[<</Subtype/Widget/FT/Tx/Rect[100 200 200 220]"
                                 "/T(n)/V(A\"B)>>]"));
  // Set after loading and read when the page is rendered, so a host can switch it on an open
  // document.
  d->EditableFields = true;
  EXPECT_NE(ToUTF8(d->Page(0)->GetHTML()).find("<input type=\"text\" class=\"pdfformfield\" name=\"n\" "
                                               "style=\"margin:0;position:absolute;left:133.33px;top:762.67px;"
                                               "width:133px;\" value=\"A&quot;B\"/>"),
            std::string::npos);
  // The callback gets the field's rectangle already in page pixels, 133 for 100 points, and
  // returns true to have its own HTML used. EditableFields is still on, so the callback comes
  // before the built-in input.
  d->OnFormField = [](TPDFDocument*, TPDFDictionary* A, const TRectF& R, const THtMatrixData&, String& H) {
    H = u"<x-field left=\"" + IntToStr(Integer(R.Left)) + u"\">" + A->GetString(u"T") + u"</x-field>";
    return true;
  };
  EXPECT_NE(ToUTF8(d->Page(0)->GetHTML()).find("<x-field left=\"133\">n</x-field>"), std::string::npos);
}

}  // namespace
