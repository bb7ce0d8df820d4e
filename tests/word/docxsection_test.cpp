/*
 * Converts small DOCX packages to HTML and checks what their sections leave in it: doc-section
 * elements, running headers and footers, escaped text, links and field placeholders. The string
 * helpers put XML parts together, a map from part name to content goes through the fixture's Load,
 * and the tests search the text that GetHTML returns. Page measures in the XML are twentieths of a
 * point, 15 to a CSS pixel. One test also looks at the node tree, to see which relationships a
 * header uses and what deleting its reference leaves behind.
 */
#include "core/textutils.h"
#include "docxtest.h"
#include "rtl/sysutils.h"

namespace {

using DOCXSections = DOCXTest;

// Ids and targets go in as they stand, so a caller must pass text already escaped for an
// attribute, as with r&quot;1 further down. Every entry gets the same Type, footers and images
// included.
std::string Rels(const std::vector<std::pair<std::string, std::string>>& IdTargets) {
  std::string s =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, target] : IdTargets)
    s += "<Relationship Id=\"" + id + "\" Type=\"http://x/header\" Target=\"" + target + "\"/>";
  return s + "</Relationships>";
}

std::string HeaderPart(const std::string& Tag, const std::string& Inner) {
  return NS(Tag) + Inner + "</" + Tag + ">";
}

// Text is not escaped, which lets a caller slip elements into the w:t, but a bare < or & would
// break the part.
std::string Para(const std::string& Text) { return "<w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p>"; }

// Counts matches that do not overlap: "aa" is found twice in "aaaa". Part must not be empty, since
// the position would then stop moving and the loop would not end.
size_t Count(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t p = 0; (p = Text.find(Part, p)) != std::string::npos; p += Part.size()) ++n;
  return n;
}

// Two sections: A4 portrait with a default header and footer and a first-page
// header that no w:titlePg switches on; landscape letter with a title page.
std::map<std::string, std::string> TwoSections() {
  // In pixels the page is 793 by 1122 (11906 / 15 and 16838 / 15, fractions dropped), the margins
  // are 96 and the header and footer distances 48.
  const std::string first =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/><w:headerReference w:type=\"first\" "
      "r:id=\"rId2\"/><w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"11906\" "
      "w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
      "w:header=\"720\" w:footer=\"720\"/></w:sectPr>";
  // 15840 by 12240 twips make 1056 by 816 pixels, with margins of 48 and 72. rId4 is named twice,
  // as default and as even header.
  const std::string second =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId4\"/><w:headerReference w:type=\"first\" "
      "r:id=\"rId5\"/><w:headerReference w:type=\"even\" r:id=\"rId4\"/><w:pgSz w:w=\"15840\" w:h=\"12240\"/>"
      "<w:pgMar w:top=\"720\" w:right=\"1080\" w:bottom=\"720\" w:left=\"1080\"/><w:titlePg/></w:sectPr>";
  // A w:sectPr closes the section it describes: the one inside a paragraph's w:pPr ends section 1
  // after "end one", and the one directly in the body covers the rest.
  return {
      {"word/document.xml",
       DOCXTestMain(Para("one") + "<w:p><w:pPr>" + first + "</w:pPr><w:r><w:t>end one</w:t></w:r></w:p>" +
                    Para("two") + second)},
      {"word/_rels/document.xml.rels",
       Rels({{"rId1", "header1.xml"}, {"rId2", "header2.xml"}, {"rId3", "footer1.xml"}, {"rId4", "header3.xml"},
             {"rId5", "header4.xml"}})},
      {"word/header1.xml", HeaderPart("w:hdr", Para("Head one"))},
      {"word/header2.xml", HeaderPart("w:hdr", Para("Title head one"))},
      {"word/footer1.xml", HeaderPart("w:ftr", Para("Foot one <w:fldChar w:fldCharType=\"begin\"/>"))},
      {"word/header3.xml",
       HeaderPart("w:hdr", "<w:p><w:r><w:t>Page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
                           "<w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>")},
      {"word/header4.xml", HeaderPart("w:hdr", Para("Title head two"))},
  };
}

TEST_F(DOCXSections, SectionsWriteTheirPagesAndRunningParts) {
  auto parts = TwoSections();
  // Plain text replaces the field start that the shared footer carries, so the footer's words can
  // be counted below.
  parts["word/footer1.xml"] = HeaderPart("w:ftr", Para("Foot one"));
  auto d = Load(parts);
  const std::string html = StringToUTF8(d->GetHTML());
  const std::string a4 = StringToUTF8(THtOfficeDocument::GetPageSizeCSS(793, 1122));
  const std::string letter = StringToUTF8(THtOfficeDocument::GetPageSizeCSS(1056, 816));
  // The body starts with section 1; the paragraph ending it writes section 2; the
  // body's own w:sectPr (the last) writes none.
  const std::string s1 = "<doc-section size=\"" + a4 +
                         "\" margins=\"96px 96px 96px 96px\"><header ref=\"rId1\"></header><footer "
                         "ref=\"rId3\"></footer></doc-section>";
  const std::string s2 = "<doc-section size=\"" + letter +
                         "\" margins=\"48px 72px 48px 72px\"><header ref=\"rId4\"></header><header ref=\"rId5\" "
                         "style=\"page:first\"></header><header ref=\"rId4\" style=\"page:even\"></header>"
                         "</doc-section>";
  EXPECT_EQ(Count(html, "<doc-section"), 2u) << html;
  const size_t p1 = html.find(s1), p2 = html.find(s2);
  ASSERT_NE(p1, std::string::npos) << html;
  ASSERT_NE(p2, std::string::npos) << html;
  EXPECT_LT(p1, html.find(">one<"));
  EXPECT_LT(html.find(">one<"), p2);
  EXPECT_LT(p2, html.find(">two<"));
  // Running parts: section 1's before its doc-section (at the start of the body)
  // and again where it ends; the first-page header of section 1 never (no
  // w:titlePg); section 2's headers written while it is current are page:9922.
  const std::string head1 =
      "<div class=\"pageheader\" id=\"rId1\" style=\"page:0;padding-left:96px;padding-right:96px;box-sizing:border-"
      "box;padding-top:48px;\">";
  const std::string foot1 =
      "<div class=\"pagefooter\" id=\"rId3\" style=\"page:0;padding-left:96px;padding-right:96px;box-sizing:border-"
      "box;padding-bottom:48px;\">";
  EXPECT_EQ(Count(html, head1), 2u) << html;
  EXPECT_EQ(Count(html, foot1), 2u) << html;
  EXPECT_EQ(html.find("Title head one"), std::string::npos);
  // The search is case-sensitive, so the lower-case "head" of the two title headers cannot add to
  // this count.
  EXPECT_EQ(Count(html, "Head one"), 2u);
  EXPECT_EQ(Count(html, "Foot one"), 2u);
  EXPECT_NE(html.find("<div class=\"pageheader\" id=\"rId5\" style=\"page:9922;"), std::string::npos) << html;
  EXPECT_NE(html.find("Title head two"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"pagenum\"></span>"), std::string::npos);
  // Two, because the default and the even reference each write their own copy of header3.
  EXPECT_EQ(Count(html, "<div class=\"pageheader\" id=\"rId4\" style=\"page:9922;"), 2u) << html;
}

TEST_F(DOCXSections, TitlePageSwitchAndBareSections) {
  // Presence alone switches the title page on; a w:val of 0 or false turns it off again, and 1
  // leaves it on.
  const struct {
    const char* TitlePg;
    bool First;
  } cases[] = {{"", false}, {"<w:titlePg w:val=\"0\"/>", false}, {"<w:titlePg w:val=\"false\"/>", false},
               {"<w:titlePg/>", true}, {"<w:titlePg w:val=\"1\"/>", true}};
  for (const auto& c : cases) {
    auto d = Load({{"word/document.xml",
                    DOCXTestMain(Para("x") + "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rId1\"/>" +
                                 c.TitlePg + "</w:sectPr>")},
                   {"word/_rels/document.xml.rels", Rels({{"rId1", "header1.xml"}})},
                   {"word/header1.xml", HeaderPart("w:hdr", Para("first"))}});
    const std::string html = StringToUTF8(d->GetHTML());
    // No w:pgSz: no size, margins still written.
    EXPECT_NE(html.find("<doc-section margins=\"0px 0px 0px 0px\">"), std::string::npos) << html;
    EXPECT_EQ(html.find("<header ref=\"rId1\" style=\"page:first\"></header>") != std::string::npos, c.First)
        << c.TitlePg;
    EXPECT_EQ(html.find("style=\"page:1;padding-left:0px;") != std::string::npos, c.First) << c.TitlePg << html;
  }
}

TEST_F(DOCXSections, DocumentTextIsEscapedAndLinksPointAtBookmarks) {
  // The parser turns &quot; and &lt; into plain characters, so the writer has to escape them
  // again. This is tried on a bookmark name, an anchor, a relationship id, a header type and a
  // form field's default text.
  auto d = Load({{"word/document.xml",
                  DOCXTestMain("<w:p><w:bookmarkStart w:id=\"1\" w:name=\"a&quot;b\"/><w:hyperlink "
                               "w:anchor=\"a&quot;b\"><w:r><w:t>go</w:t></w:r></w:hyperlink><w:hyperlink "
                               "r:id=\"rId9\"><w:r><w:t>out</w:t></w:r></w:hyperlink></w:p>"
                               "<w:p><w:r><w:object><w:t>inside object</w:t></w:object></w:r></w:p>"
                               "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:textInput><w:default "
                               "w:val=\"a&lt;b\"/></w:textInput></w:ffData></w:fldChar></w:r></w:p>"
                               "<w:sectPr><w:headerReference w:type=\"x&quot;y\" r:id=\"r&quot;1\"/></w:sectPr>")},
                 {"word/_rels/document.xml.rels", Rels({{"r&quot;1", "header1.xml"}})},
                 {"word/header1.xml", HeaderPart("w:hdr", Para("h"))}});
  const std::string html = StringToUTF8(d->GetHTML());
  // The link's target is the bookmark's own id.
  for (const char* want : {"<a href=\"#a&quot;b\">", "<a class=\"bookmark\" id=\"a&quot;b\"", ">go</", "<header ref=\"r&quot;1\" style=\"page:x&quot;y\">",
                           "<div class=\"pageheader\" id=\"r&quot;1\"", "a&lt;b"})
    EXPECT_NE(html.find(want), std::string::npos) << want << " in " << html;
  // The bookmark also makes an a element, but its first attribute is class, so it does not count
  // here.
  EXPECT_EQ(Count(html, "<a href"), 1u) << "a link by r:id alone is not made: " << html;
  EXPECT_EQ(html.find("inside object"), std::string::npos) << "an embedded object writes nothing yet";
}

TEST_F(DOCXSections, HeaderRelationshipsStandInAndComeBack) {
  auto parts = TwoSections();
  // header1 has its own relationships, header3 has none; header4 names itself
  // through a section of its own, and footer1 fails while it is written.
  parts["word/_rels/header1.xml.rels"] = Rels({{"rId1", "media/own.png"}});
  // header4 has no relationships part, so its rId5 is looked up in the main document's, where it
  // is header4 itself.
  parts["word/header4.xml"] = HeaderPart(
      "w:hdr", Para("Title head two") + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId5\"/></w:sectPr>");
  parts["word/footer1.xml"] = HeaderPart("w:ftr", "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"x\"/></w:tcPr>"
                                                  "</w:tc></w:tr></w:tbl>");
  // Built by hand instead of through Load, so that the document outlives the exception and its
  // state can be looked at.
  auto d = std::make_unique<TDOCXDocument>();
  TOORelations* main = nullptr;
  EXPECT_THROW(d->LoadFromBytes(DOCXTestPackage(parts)), EConvertError);
  main = d->MainRels();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(d->RelationshipTarget(u"rId3"), u"word/footer1.xml") << "main relationships restored after a failure";
  EXPECT_TRUE(d->PartsBeingWritten.empty());

  parts["word/footer1.xml"] = HeaderPart("w:ftr", Para("Foot one"));
  d = Load(parts);
  // The assignment above destroyed the first document, so the old pointer is no longer valid and
  // must be fetched again.
  main = d->MainRels();
  const std::string html = StringToUTF8(d->GetHTML());
  EXPECT_EQ(d->MainRels(), main);
  EXPECT_EQ(Count(html, "Title head two"), 1u) << "a header naming itself is written once: " << html;
  // Looking into the header trees: their relationships as the nodes hold them.
  TDOCXHeaderFooterNode* own = nullptr;
  TDOCXHeaderFooterNode* none = nullptr;
  // Returning true keeps the walk going. rId4 occurs twice, and either reference would do for
  // none, as both name header3.
  ForEachDOCXDescendant(d->MainPart(), u"w:headerReference", [&](THtNode* n) {
    auto* h = static_cast<TDOCXHeaderFooterNode*>(n);
    if (h->Attr(u"r:id") == u"rId1") own = h;
    if (h->Attr(u"r:id") == u"rId4") none = h;
    return true;
  });
  ASSERT_TRUE(own && none);
  EXPECT_TRUE(own->IsHeader());
  EXPECT_EQ(own->PageType(), hfpDefault);
  EXPECT_EQ(own->FileName(), u"word/header1.xml");
  EXPECT_EQ(own->RelsFileName(), u"word/_rels/header1.xml.rels");
  ASSERT_NE(own->Relations(), nullptr);
  // The id rId1 means two things: header1.xml in the main relationships and the picture in
  // header1's own. The target is resolved against the word folder.
  EXPECT_EQ(own->Relations()->GetFileName(u"rId1"), u"word/media/own.png");
  // Asking for the relations of a header without them makes an empty, catalogued
  // part.
  EXPECT_EQ(none->Relations()->GetCount(), 0);
  ASSERT_NE(d->CatalogItem(u"word/_rels/header3.xml.rels"), nullptr);
  EXPECT_TRUE(d->CatalogItem(u"word/_rels/header3.xml.rels")->Changed);

  // Deleting a reference marks its parts changed and drops its relationship.
  own->Delete();
  ASSERT_NE(d->CatalogItem(u"word/header1.xml"), nullptr);
  EXPECT_TRUE(d->CatalogItem(u"word/header1.xml")->Changed);
  EXPECT_TRUE(d->CatalogItem(u"word/_rels/header1.xml.rels")->Changed);
  EXPECT_EQ(d->RelationshipTarget(u"rId1"), u"");
}

TEST_F(DOCXSections, FieldPlaceholdersAndTheDate) {
  // The field has no separator and no stored result, so whatever text appears comes from
  // evaluating the instruction.
  auto field = [](const std::string& Instr) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>" + Instr +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  // PAGE and PAGEREF give the same placeholder. The expected date is formatted by DateToStr rather
  // than by the pattern in the instruction, and AUTHOR leaves the paragraph empty.
  const struct {
    const char* Instr;
    String Want;
  } cases[] = {
      {" PAGE ", u"<span class=\"pagenum\"></span>"},
      {"PAGEREF _Toc1 \\h", u"<span class=\"pagenum\"></span>"},
      {"NUMPAGES", u"<span class=\"pagecount\"></span>"},
      {"DATE \\@ \"d.M.yyyy\"", DateToStr(EncodeDate(2024, 3, 5))},
      {"AUTHOR", u""},
  };
  for (const auto& c : cases) {
    // Today is set in the callback handed to Load, so the clock is fixed before the body is
    // converted.
    auto d = Load({{"word/document.xml", DOCXTestMain("<w:p>" + field(c.Instr) + "</w:p>")}},
                  [](TDOCXDocument& D) { D.Today = [] { return EncodeDate(2024, 3, 5); }; });
    EXPECT_NE(d->GetHTML().find(u"<div class=\"docpara \">" + c.Want + u"</div>"), String::npos)
        << c.Instr << ": " << StringToUTF8(d->GetHTML());
  }
}

}  // namespace
