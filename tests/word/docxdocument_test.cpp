#include "word/docxdocument.h"

#include <fstream>
#include <sstream>

#include "core/textutils.h"
#include "core/urlcoding.h"
#include "docxtest.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_maxp.h"
#include "rtl/sysutils.h"

namespace {

using DOCXDocument = DOCXTest;

const String kFixtures = u"tests/fixtures/docx/";

// golden.tsv of tools/golden/docx_fixtures.py: file and key to value.
String DOCXGolden(const std::string& File, const std::string& Key) {
  std::ifstream in("tests/fixtures/docx/golden.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string f, k, v;
    std::getline(row, f, '\t');
    std::getline(row, k, '\t');
    std::getline(row, v);
    if (f != File || k != Key) continue;
    String s = UTF8ToString(v);
    for (size_t at; (at = s.find(u"\\n")) != String::npos;) s.replace(at, 2, u"\n");
    return s;
  }
  ADD_FAILURE() << "no golden " << File << " " << Key;
  return String();
}

std::unique_ptr<TDOCXDocument> LoadFixture(const char16_t* Name, bool TextOnly = false, Integer Parts = 2147483647,
                                           Integer Rows = 2147483647) {
  auto d = std::make_unique<TDOCXDocument>();
  d->SetTextOnly(TextOnly);
  d->MaxParts = Parts;
  d->MaxRows = Rows;
  d->LoadFromFile(kFixtures + Name);
  return d;
}

String BodyText(TDOCXDocument& D) {
  String s;
  for (THtNode* c : D.Body()->Children())
    if (auto* p = dynamic_cast<TDOCXPNode*>(c)) s += (s.empty() ? u"" : u"\n") + p->PlainText();
  return s;
}

TEST_F(DOCXDocument, MetadataEqualsTheOracles) {
  for (const char* file : {"plain.docx", "marks.docx"}) {
    auto d = LoadFixture(UTF8ToString(file).c_str());
    EXPECT_EQ(d->Title, DOCXGolden(file, "title")) << file;
    EXPECT_EQ(d->Author, DOCXGolden(file, "author")) << file;
    EXPECT_EQ(d->Keywords, DOCXGolden(file, "keywords")) << file;
  }
  auto d = LoadFixture(u"marks.docx");
  EXPECT_EQ(d->LastModifiedBy, u"C. Editor");
  // 2021-03-04T05:06:07Z; the modification text is no date and is left unset.
  EXPECT_NEAR(d->Created, 44259 + (5 * 3600 + 6 * 60 + 7) / 86400.0, 1e-6);
  EXPECT_EQ(d->Modified, 0);
  // Without core properties nothing is set.
  auto bare = Load({{"word/document.xml", DOCXTestMain("<w:p/>")}});
  EXPECT_EQ(bare->Title, u"");
  EXPECT_EQ(bare->Created, 0);
}

TEST_F(DOCXDocument, TextOnlyReadingKeepsTextAsWritten) {
  // Body then comments; paragraphs end with CR LF, a table's cells are separated by
  // tabs and its rows end with CR LF (an empty paragraph follows the table); deleted
  // text and field instructions are not text; "<" and "&amp;" come back unchanged.
  auto d = LoadFixture(u"marks.docx", true);
  EXPECT_EQ(d->GetText(THtTextCallback()),
            u"Kept inserted words.\r\nMispelt and Paris a<b &amp; c\r\n1\r\ncell one\tcell two\r\n\r\nA remark.\r\n");
  // The limits hold in text-only reading too.
  auto first = LoadFixture(u"sections.docx", true, 1);
  EXPECT_EQ(Trim(ReplaceAll(first->GetText(THtTextCallback()), u"\r\n", u"\n")),
            DOCXGolden("sections.docx", "first-section"));
  auto rows = Load({{"word/document.xml", DOCXTestMain("<w:p><w:r><w:t>1</w:t></w:r></w:p><w:p><w:r><w:t>2</w:t>"
                                                       "</w:r></w:p><w:p><w:r><w:t>3</w:t></w:r></w:p>")}},
                   [](TDOCXDocument& D) {
                     D.SetTextOnly(true);
                     D.MaxRows = 2;
                   });
  EXPECT_EQ(rows->GetText(THtTextCallback()), u"1\r\n2\r\n");
  // Through the registered converter.
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"docx");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TDOCXDocument::ClassInfo());
  TFileStream f(kFixtures + u"plain.docx", fmOpenRead);
  EXPECT_EQ(c->StreamtoText(&f, nullptr, nullptr).substr(0, 50), u"The analytical engine weaves algebraic patterns.\r\n");
}

// A text box's paragraphs go on inside the paragraph that anchors it, each ending
// its line; a table inside it keeps its cells apart by tabs (a cell's paragraphs by
// spaces) and ends each row's line.
TEST_F(DOCXDocument, TextOnlyTextBoxesStayInTheirParagraph) {
  const std::string box =
      "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
      "<w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r><w:r><w:t>after</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>next</w:t></w:r></w:p>";
  auto d = Load({{"word/document.xml", DOCXTestMain(box)}}, [](TDOCXDocument& D) { D.SetTextOnly(true); });
  EXPECT_EQ(d->GetText(THtTextCallback()), u"beforeboxed\r\na b\tc\r\nafter\r\nnext\r\n");
}

TEST_F(DOCXDocument, RowAndPartLimitsStopTheMainPart) {
  auto all = LoadFixture(u"sections.docx");
  EXPECT_EQ(all->SectionCount, StrToInt(DOCXGolden("sections.docx", "sections")));
  EXPECT_EQ(all->Sections()->GetCount(), all->SectionCount);
  auto first = LoadFixture(u"sections.docx", false, 1);
  EXPECT_EQ(first->SectionCount, 1);
  EXPECT_EQ(BodyText(*first), DOCXGolden("sections.docx", "first-section"));

  const std::string body =
      "<w:p><w:r><w:t>1</w:t></w:r><w:r><w:t>2</w:t></w:r><w:r><w:t>3</w:t></w:r></w:p><w:p/><w:p/><w:p/>";
  // Two rows: the body keeps two children; a paragraph with more children than
  // that does not stop it.
  auto two = Load({{"word/document.xml", DOCXTestMain(body)}}, [](TDOCXDocument& D) { D.MaxRows = 2; });
  EXPECT_EQ(two->Body()->Count(), 2);
  EXPECT_EQ(two->Body()->Nodes(0)->Count(), 3);
  auto none = Load({{"word/document.xml", DOCXTestMain(body)}});
  EXPECT_EQ(none->Body()->Count(), 4);
}

TEST_F(DOCXDocument, DamagedPackagesRaiseClearErrors) {
  auto load = [](const TBytes& B) {
    TDOCXDocument d;
    d.LoadFromBytes(B);
  };
  EXPECT_THROW(load(TBytes{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'}), EHtOfficeException);
  try {
    load(DOCXTestPackage({{"word/document.xml", DOCXTestMain("<w:p></w:r></w:p>")}}));
    ADD_FAILURE() << "no error";
  } catch (const EHtXML& e) {
    EXPECT_NE(e.Message().find(u"Tag order error"), String::npos) << ToUTF8(e.Message());
  }
  EXPECT_THROW(load(DOCXTestPackage({{"word/document.xml", DOCXTestMain("</w:p>")}})), EHtXML);
  EXPECT_THROW(load(DOCXTestPackage({{"word/document.xml", DOCXTestMain("<w:p>< /w:p>")}})), EHtXML);
  EXPECT_THROW(load(DOCXTestPackage({{"word/document.xml", DOCXTestMain("<w:p/>")}, {"word/styles.xml", "<a><"}})),
               EHtXML);
  std::string deep;
  for (int i = 0; i < 3000; ++i) deep += "<w:ins>";
  EXPECT_THROW(load(DOCXTestPackage({{"word/document.xml", DOCXTestMain(deep)}})), EHtXML);
  // A field left open by the error does not outlive its tree.
  EXPECT_THROW(load(DOCXTestPackage({{"word/document.xml",
                                      DOCXTestMain("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>")}})),
               EHtXML);
}

TEST_F(DOCXDocument, FieldsAndSectionsAreCountedWhileReading) {
  auto d = Load({{"word/document.xml",
                  DOCXTestMain("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK"
                               "</w:instrText></w:r><w:r><w:instrText xml:space=\"preserve\"> \"x.htm\" </w:instrText>"
                               "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:instrText>lost"
                               "</w:instrText></w:r><w:pPr><w:sectPr/></w:pPr></w:p><w:sectPr/>")}});
  auto* begin = d->Body()->NodebyName(u"w:p/w:r/w:fldChar");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->Content(), u" HYPERLINK \"x.htm\" ");
  EXPECT_EQ(d->SectionCount, 2);
  EXPECT_EQ(d->Sections()->GetCount(), 2);
}

TEST_F(DOCXDocument, EmbeddedFontsAreDeobfuscated) {
  auto d = LoadFixture(u"font.docx");
  const String css = d->GetCSS();
  // One rule: the damaged key, the missing part and the font without embedding
  // are skipped. The family name cannot end its string or the style block.
  const String head = u"@font-face {font-family: 'Deja Q\\27 \\22 \\3C /style>\\5C '; src:url('data:font/woff;base64,";
  const size_t at = css.find(head);
  ASSERT_NE(at, String::npos) << ToUTF8(css.substr(0, 120));
  EXPECT_EQ(css.find(u"@font-face", at + 1), String::npos);
  const size_t end = css.find(u"')", at + head.size());
  ASSERT_NE(end, String::npos);
  TBytesStream woff(Base64ToBytes(css.substr(at + head.size(), end - at - head.size())));
  TOTFFont f;
  f.LoadFromWOFFStream(woff);
  ASSERT_TRUE(f.Maxp && f.Cmap);
  EXPECT_EQ(Integer(f.Maxp->numGlyphs), StrToInt(DOCXGolden("font.docx", "glyphs")));
  String mapped;
  for (Cardinal c = 1; c < 0x3000; ++c)
    if (f.Cmap->CharToGlyph(c) != 0) mapped += (mapped.empty() ? u"" : u" ") + IntToHex(Integer(c), 4);
  EXPECT_EQ(mapped, DOCXGolden("font.docx", "cmap"));
  // Font CSS off: no rule.
  auto off = std::make_unique<TDOCXDocument>();
  off->FontCSS = false;
  off->LoadFromFile(kFixtures + u"font.docx");
  EXPECT_EQ(off->GetCSS().find(u"@font-face"), String::npos);
}

// The text between the first Open and the Close after it, from At on.
String DOCXBetween(const String& S, const String& Open, const String& Close, size_t& At) {
  const size_t a = S.find(Open, At);
  if (a == String::npos) return At = String::npos, String();
  const size_t b = S.find(Close, a + Open.size());
  At = b;
  return b == String::npos ? String() : S.substr(a + Open.size(), b - a - Open.size());
}

TEST_F(DOCXDocument, StyledHTMLAgreesWithTheOracle) {
  auto d = LoadFixture(u"styled.docx");
  const String html = d->GetHTML(), css = d->GetCSS();
  for (int n = 1; n <= 3; ++n) {
    size_t at = 0;
    const String h = u"h" + IntToStr(n);
    EXPECT_EQ(DOCXBetween(html, u"<" + h + u" class=\"s_Heading" + IntToStr(n) + u"\">", u"</" + h + u">", at),
              DOCXGolden("styled.docx", ToUTF8(h)));
  }
  // bold=True size=14.0 align=CENTER, Letter landscape with 1 in margins.
  EXPECT_EQ(DOCXGolden("styled.docx", "my-style"), u"bold=True size=14.0 align=CENTER (1)");
  EXPECT_NE(css.find(u".s_MyStyle{font-size:14pt;font-weight:bold;text-align:center;}"), String::npos);
  EXPECT_EQ(DOCXGolden("styled.docx", "page"), u"LANDSCAPE (1) 72 72 72 72");
  EXPECT_NE(css.find(u"@page{size:letter landscape;margin-left:72pt;margin-right:72pt;margin-top:72pt;"
                     u"margin-bottom:72pt;}"),
            String::npos);
  // Each list item sits in as many lists as its level says (items written as
  // text after an interruption have no list).
  String levels;
  Integer depth = 0;
  for (size_t at = 0; at < html.size();) {
    const size_t next = html.find(u'<', at);
    if (next == String::npos) break;
    if (html.compare(next, 3, u"<ol") == 0 || html.compare(next, 3, u"<ul") == 0) ++depth;
    if (html.compare(next, 4, u"</ol") == 0 || html.compare(next, 4, u"</ul") == 0) --depth;
    if (html.compare(next, 3, u"<li") == 0) {
      size_t end = next;
      const String text = DOCXBetween(html, u">", u"</li>", end);
      levels += (levels.empty() ? u"" : u" ") + text + u":" + IntToStr(depth - 1);
    }
    at = next + 1;
  }
  String golden;
  for (const char16_t* item : {u"one:0", u"two:0", u"dot:0"}) golden += String(golden.empty() ? u"" : u" ") + item;
  EXPECT_TRUE(DOCXGolden("styled.docx", "list-levels").starts_with(golden));
  EXPECT_EQ(levels, golden);
  EXPECT_NE(html.find(u"3. three"), String::npos);  // the interrupted list goes on counting
  // Symbol-font text as Greek letters, Wingdings F0FC as 252; tab stops at the
  // positions python3-docx reads (pixels).
  EXPECT_NE(html.find(u"\u03b1\u03b2\u03b3</span><span style=\"font-family: 'Wingdings'\">&#252;</span>"), String::npos);
  EXPECT_EQ(DOCXGolden("styled.docx", "tabs"), u"96.0 240.0");
  EXPECT_NE(html.find(u"tab-stops:left 96px left 240px;"), String::npos);
}

TEST_F(DOCXDocument, CatalogueAndContentTypes) {
  auto d = Load({{"word/document.xml", DOCXTestMain("<w:p/>")},
                 {"[Content_Types].xml", "<Types><Default Extension=\"png\" ContentType=\"image/png\"/></Types>"},
                 {"word/header1.xml", "<w:hdr " + std::string(kDOCXTestNS) + "><w:p/></w:hdr>"},
                 {"word/Media/Pic.PNG", "png bytes"}});
  THtFileCatalogItem* main = d->CatalogItem(u"word/document.xml");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Node, d->MainPart());
  EXPECT_FALSE(main->NewPart || main->Changed);
  // Missing parts are catalogued too, with their empty trees.
  ASSERT_NE(d->CatalogItem(u"word/numbering.xml"), nullptr);
  EXPECT_EQ(d->CatalogItem(u"word/numbering.xml")->Node, d->NumberingPart());
  // A tree the caller owns is catalogued without it: freeing it leaves nothing
  // dangling.
  d->LoadXMLPart(u"word/header1.xml").reset();
  ASSERT_NE(d->CatalogItem(u"word/header1.xml"), nullptr);
  EXPECT_EQ(d->CatalogItem(u"word/header1.xml")->Node, nullptr);
  // Touching a part loads and keeps it.
  THtFileCatalogItem* touched = d->TouchCatalogItem(u"word/footer9.xml");
  EXPECT_TRUE(touched->Changed);
  ASSERT_NE(touched->Node, nullptr);
  EXPECT_EQ(touched->Node->Tag(), u"dummy");
  EXPECT_EQ(d->TouchCatalogItem(u"word/document.xml"), main);
  EXPECT_TRUE(main->Changed);
  // Adding under a known name replaces the item.
  d->AddCatalogItem(u"word/media/image1.png", nullptr, true);
  THtFileCatalogItem* again = d->AddCatalogItem(u"word/media/image1.png", nullptr, true);
  EXPECT_EQ(again, d->CatalogItem(u"word/media/image1.png"));
  EXPECT_TRUE(again->NewPart);

  d->AddContentType(u"word/media/a.jpg");
  d->AddContentType(u"word/media/b.jpg");
  d->AddContentType(u"word/media/c.png");
  d->AddContentType(u"word/media/d.GIF");  // extensions compare case-sensitively
  d->AddContentType(u"word/embeddings/o.bin");
  const String types = d->ContentTypesPart()->Code();
  EXPECT_EQ(types,
            u"<Types><Default ContentType=\"image/png\" Extension=\"png\"/>"
            u"<Default ContentType=\"image/jpeg\" Extension=\"jpg\"/>"
            u"<Default ContentType=\"application/vnd.openxmlformats-officedocument.oleObject\" Extension=\"bin\"/>"
            u"</Types>");
  // Resources by entry name in any ASCII case.
  const TBytes pic = d->GetResource(u"WORD/media/pic.png");
  EXPECT_EQ(std::string(pic.begin(), pic.end()), "png bytes");
  EXPECT_TRUE(d->GetResource(u"word/media/none.png").empty());
  EXPECT_EQ(d->GetPartCount(), 0);
  EXPECT_EQ(d->GetPart(0), d.get());
}

TEST_F(DOCXDocument, ServicesOfTheNodes) {
  const std::string rels =
      "<Relationships>"
      "<Relationship Id=\"rUp\" Target=\"../media/image1.png\"/>"
      "<Relationship Id=\"rRoot\" Target=\"/media/image1.png\"/>"
      "<Relationship Id=\"rIn\" Target=\"media/image2.png\"/>"
      "<Relationship Id=\"rEmf\" Target=\"media/pic.EMF\"/>"
      "<Relationship Id=\"a'b\" Target=\"quoted.png\"/>"
      "<Relationship Id=\"x\" Target=\"other.png\"/></Relationships>";
  const std::string body =
      "<w:p><w:pPr><w:pStyle w:val=\"TOC2\"/></w:pPr><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>1.2</w:t></w:r>"
      "<w:r><w:t>Scope</w:t></w:r><w:r><w:rPr><w:webHidden/></w:rPr><w:t>7</w:t></w:r></w:hyperlink></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:t>Plain </w:t></w:r><w:r><w:t>entry</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>Outside</w:t></w:r></w:p>"
      "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  auto d = Load({{"word/document.xml", DOCXTestMain(body)},
                 {"word/_rels/document.xml.rels", rels},
                 {"word/media/image2.png", "PNG"},
                 {"word/media/pic.emf", "EMF"},
                 {"word/styles.xml", "<w:styles " + std::string(kDOCXTestNS) +
                                         "><w:docDefaults/><w:style w:styleId=\"A\"/><w:style w:styleId=\"B\"/>"
                                         "<w:style w:styleId=\"A\"/></w:styles>"}},
                [](TDOCXDocument& D) { D.EmbedImages = false; });

  const struct {
    const char16_t* Id;
    const char16_t* Path;
  } targets[] = {{u"rUp", u"media/image1.png"},  {u"rRoot", u"media/image1.png"}, {u"rIn", u"word/media/image2.png"},
                 {u"a'b", u"word/quoted.png"},   {u"']|//*[@Id='x", u""},       {u"none", u""}};
  for (const auto& t : targets) EXPECT_EQ(d->RelationshipTarget(t.Id), t.Path) << ToUTF8(t.Id);
  // Pictures off: a PNG gives its path only, a metafile its bytes too.
  String path;
  EXPECT_TRUE(d->ReadRelationshipPart(u"rIn", path).empty());
  EXPECT_EQ(path, u"word/media/image2.png");
  EXPECT_EQ(d->ReadRelationshipPart(u"rEmf", path), (TBytes{'E', 'M', 'F'}));
  EXPECT_EQ(path, u"word/media/pic.EMF");
  d->EmbedImages = true;
  EXPECT_EQ(d->ReadRelationshipPart(u"rIn", path), (TBytes{'P', 'N', 'G'}));

  // The first style of an id; found again through the hash; a miss stays a miss.
  THtXMLNode* b = d->FindStyle(u"B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(d->FindStyle(u"B"), b);
  EXPECT_EQ(d->FindStyle(u"A"), d->StylesPart()->Nodes(1));
  EXPECT_EQ(d->FindStyle(u"b"), nullptr);
  EXPECT_EQ(d->FindStyle(u""), nullptr);

  // The body's TOC paragraphs made their entries while written.
  ASSERT_EQ(d->TOC.size(), 2u);
  // Only the link's own runs, the hidden page number left out.
  EXPECT_EQ(d->TOC[0].Text, u"1.2 Scope");
  EXPECT_EQ(d->TOC[0].Level, 2);
  EXPECT_EQ(d->TOC[0].Id, u"_Toc1");
  EXPECT_EQ(d->TOC[1].Text, u"Plain entry");
  EXPECT_EQ(d->TOC[1].Level, 1);
  EXPECT_EQ(d->TOC[1].Id, u"");

  EXPECT_EQ(d->PageWidth(), 816);
  EXPECT_EQ(d->PageHeight(), 1056);
  THtXMLNode section(u"w:sectPr", u"", nullptr);
  d->CurrentSection = &section;
  EXPECT_EQ(d->PageWidth(), 0);
  d->CurrentSection = nullptr;
  EXPECT_EQ(d->NextTableNumber(), 1);
  EXPECT_EQ(d->NextTableNumber(), 2);
  d->AddCSS(u".a{}");
  EXPECT_NE(d->GetCSS().find(u".a{}\r\n"), String::npos);

  const struct {
    const char16_t* Value;
    Integer Divisor;
    bool Negatives;
    const char16_t* Text;
  } measures[] = {{u"-30", 20, false, u"0"},  {u"-30", 20, true, u"-1.5"}, {u"x1", 20, true, u"0"},
                  {u"100", 8, false, u"12.5"}, {u"720", 20, false, u"36"},  {u"720", -20, true, u"-36"},
                  {u"33", 50, false, u".7"}};
  for (const auto& m : measures)
    EXPECT_EQ(TDOCXDocument::DOCXMeasureText(m.Value, m.Divisor, m.Negatives), m.Text) << ToUTF8(m.Value);
  THtXMLNode color(u"w:color", u"", nullptr);
  color.SetAttr(u"w:val", u"auto");
  EXPECT_EQ(TDOCXDocument::DOCXColorToCSS(&color), u"black");
  color.SetAttr(u"w:val", u"FF8000");
  EXPECT_EQ(TDOCXDocument::DOCXColorToCSS(&color), u"#ff8000");
  EXPECT_EQ(TDOCXDocument::SpacesToUnderscores(u"My  Style"), u"My__Style");
}

}  // namespace
