/*
 * Builds small PPTX packages in memory, loads them and compares the HTML, the contents list and
 * the links between shapes with expected values. SlideTestDeck makes the parts from the slides'
 * shape XML, a map of parts to add or replace, and an optional size element; SlideTestDocument
 * loads them, with an optional limit on slides. A test that replaces a slide's relationship part
 * has to list the layout relation again beside its own. Expected pixel values come from 9525 EMU
 * to the pixel. The tests go from the package as a whole to placeholders, backgrounds, pictures,
 * text and groups.
 */
#include <gtest/gtest.h>

#include "convert/symbolchars.h"
#include "core/urlcoding.h"
#include "slidestest.h"

namespace {

// A master whose background refers to accent1 and whose colour map sends tx1 to accent2, so that a
// colour taken without the map shows up as a wrong value. Its two placeholders carry sample text
// that must not reach a slide.
const std::string kMapMaster =
    "<p:sldMaster" + std::string(kSlideTestNS) +
    "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"accent1\"/></p:bgRef></p:bg><p:spTree>" +
    SlideTestPlaceholder("type=\"title\"", "Master title") + SlideTestPlaceholder("type=\"body\" idx=\"1\"", "Body") +
    "</p:spTree></p:cSld><p:clrMap tx1=\"accent2\" bg1=\"lt1\"/></p:sldMaster>";

}  // namespace

// Sizes are divided by 9525: 9144000 gives 960 and 6858000 gives 720. A presentation without a
// size element gets 1024 by 768.
TEST(PPTXDocument, SlideSizesAndBlocks) {
  const struct {
    std::string Size;
    Integer W, H;
  } cases[] = {
      {"<p:sldSz cx=\"9144000\" cy=\"6858000\"/>", 960, 720},
      {"<p:sldSz cx=\"12192000\" cy=\"6858000\"/>", 1280, 720},
      {"", 1024, 768},
  };
  for (const auto& c : cases) {
    auto d = SlideTestDocument(SlideTestDeck({""}, {}, c.Size));
    EXPECT_EQ(d->SlideWidth, c.W);
    EXPECT_EQ(d->SlideHeight, c.H);
    // The whole opening tag is compared, because the contents list refers to slides by this id.
    const String want = u"<div class=\"slide part\" style=\"position: relative; overflow: hidden; width: " +
                        IntToStr(c.W) + u"px; height: " + IntToStr(c.H) + u"px;\" id=\"slide0\" _toc_id=\"slide0\">\r\n";
    EXPECT_TRUE(d->GetHTML().starts_with(want)) << ToUTF8(d->GetHTML());
  }
  // A size that is not a number ends the conversion.
  EXPECT_THROW(SlideTestDocument(SlideTestDeck({""}, {}, "<p:sldSz cx=\"9x\" cy=\"1\"/>")), EConvertError);
}

// Both title and ctrTitle supply the text of a contents entry; a slide with neither still gets its
// numbered entry, here "3. ". The ampersand is plain in the contents list and escaped again in the
// HTML.
TEST(PPTXDocument, PartsContentsAndLimit) {
  const std::vector<std::string> slides = {SlideTestPlaceholder("type=\"title\"", "Intro"),
                                           SlideTestPlaceholder("type=\"ctrTitle\"", "Results &amp; more"),
                                           SlideTestPlaceholder("type=\"body\" idx=\"1\"", "no title")};
  auto all = SlideTestDocument(SlideTestDeck(slides));
  ASSERT_EQ(all->GetPartCount(), 3);
  const std::vector<std::pair<String, String>> toc = {
      {u"1. Intro", u"slide0"}, {u"2. Results & more", u"slide1"}, {u"3. ", u"slide2"}};
  // Ends the test on a wrong count, before the loop indexes both lists.
  ASSERT_EQ(all->TOC.size(), toc.size());
  for (size_t i = 0; i < toc.size(); ++i) {
    EXPECT_EQ(all->TOC[i].Text, toc[i].first);
    EXPECT_EQ(all->TOC[i].Id, toc[i].second);
    EXPECT_EQ(all->TOC[i].Level, 1);
  }
  // Three slides share the one layout, loaded once.
  EXPECT_EQ(all->Layouts.size(), 1u);
  // The parent chain runs from slide to layout to master. The pointers are compared, so a second
  // copy of the layout would fail.
  EXPECT_EQ(all->GetSlide(0)->Parent, all->Layouts[0].get());
  EXPECT_EQ(all->Layouts[0]->Parent, all->Masters[0].get());
  // The HTML is written once and holds each slide's text in order.
  const String html = all->GetHTML();
  EXPECT_EQ(all->GetHTML(), html);
  const size_t a = html.find(u"Intro"), b = html.find(u"Results &amp; more"), c = html.find(u"no title");
  // npos is the largest value, so the order together with the check on c proves that all three
  // texts were found.
  EXPECT_TRUE(a < b && b < c && c != String::npos) << ToUTF8(html);
  EXPECT_EQ(CountOf(html, u"class=\"slide part\""), 3u);
  EXPECT_TRUE(all->GetCSS().starts_with(u".slide {background:white;"));

  // The limit takes the third slide out of both the part count and the contents list, unlike the
  // PPT reader, which keeps empty blocks for slides past its limit.
  auto two = SlideTestDocument(SlideTestDeck(slides), 2);
  EXPECT_EQ(two->GetPartCount(), 2);
  EXPECT_EQ(two->TOC.size(), 2u);

  // Without a slide list: no parts, no contents, empty HTML.
  TSlideTestParts none = SlideTestDeck({});
  // Replaces the whole presentation part by an empty root, so neither slides nor masters are
  // listed.
  none["ppt/presentation.xml"] = std::string("<p:presentation") + kSlideTestNS + "/>";
  auto empty = SlideTestDocument(none);
  EXPECT_EQ(empty->GetPartCount(), 0);
  EXPECT_TRUE(empty->TOC.empty());
  EXPECT_EQ(empty->GetHTML(), u"");
}

// The converter is looked up by its format name; comparing the addresses of the class information
// shows that the name leads to this very class.
TEST(PPTXDocument, RegisteredAsPPTX) {
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"PPTX");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TPPTXDocument::ClassInfo());
}

// The master's relation is looked up before the slides'. With no relations at all the message
// therefore names rIdM, and only when that one resolves does loading get as far as rIdS1.
TEST(PPTXDocument, MissingRelationsRaise) {
  const struct {
    const char* Rels;
    const char16_t* Message;
  } cases[] = {
      {"<Relationships/>", u"Relation for master slide rIdM not found"},
      {"<Relationships><Relationship Id=\"rIdM\" Type=\"m\" Target=\"slideMasters/slideMaster1.xml\"/>"
       "</Relationships>",
       u"Relation for slide rIdS1 not found"},
  };
  for (const auto& c : cases) {
    try {
      SlideTestDocument(SlideTestDeck({""}, {{"ppt/_rels/presentation.xml.rels", c.Rels}}));
      // Without this, a load that raises nothing would pass unnoticed.
      ADD_FAILURE() << "no exception for " << c.Rels;
    } catch (const EHtOfficeException& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

// The title is linked step by step, from slide to layout to master. The placeholder with idx 1
// skips the layout, which has no match for it, and the picture placeholder finds none anywhere and
// keeps a null link.
TEST(PPTXSlide, PlaceholderLinks) {
  auto d = SlideTestDocument(SlideTestDeck({SlideTestPlaceholder("type=\"title\"", "T") +
                                            SlideTestPlaceholder("type=\"ctrTitle\"", "C") +
                                            SlideTestPlaceholder("idx=\"1\"", "B") +
                                            SlideTestPlaceholder("type=\"pic\" idx=\"9\"", "none")}));
  // These pointers are borrowed from the document, so d has to outlive them.
  TPPTXSlide* slide = d->GetSlide(0);
  TPPTXSlide* layout = d->Layouts[0].get();
  TPPTXSlide* master = d->Masters[0].get();
  ASSERT_EQ(slide->ShapeCount(), 4);
  EXPECT_EQ(layout->GetShape(0)->Placeholder, master->GetShape(0));
  EXPECT_EQ(slide->GetShape(0)->Placeholder, layout->GetShape(0));
  // No ctrTitle above: the layout's title.
  EXPECT_EQ(slide->GetShape(1)->Placeholder, layout->GetShape(0));
  // By idx alone: the master's body, whose type it takes.
  EXPECT_EQ(slide->GetShape(2)->Placeholder, master->GetShape(1));
  EXPECT_EQ(slide->GetShape(2)->PlaceholderType, u"body");
  EXPECT_EQ(slide->GetShape(3)->Placeholder, nullptr);
  // The root is found from a slide as well as from a layout, but the master itself has none and
  // returns null.
  EXPECT_EQ(slide->RootMaster(), master);
  EXPECT_EQ(layout->RootMaster(), master);
  EXPECT_EQ(master->RootMaster(), nullptr);
  // An inherited lookup finds the master's body properties through two links.
  THtXMLNode* rels = nullptr;
  // Besides the node, the lookup hands back the relations of the slide that holds it. They are
  // needed because a relation id such as an r:embed value has a meaning only within its own part.
  EXPECT_EQ(slide->GetShape(0)->FindShapeNode(u"p:txBody/a:p/a:r/a:t", rels)->TextContent(), u"T");
  EXPECT_EQ(rels, slide->Rels.get());
  // The placeholder above has a node on the same path too; the shape's own comes first.
  EXPECT_EQ(slide->GetShape(2)->FindShapeNode(u"p:nvSpPr/p:cNvPr", rels), slide->GetShape(2)->FindOwnNode(u"p:nvSpPr/p:cNvPr"));
}

// Backgrounds are full-size blocks laid over each other: master, then layout, then slide. With
// showMasterSp="0" on the slide, the master's background and picture go while the layout's
// background stays.
TEST(PPTXSlide, BackgroundsAndMasterShapes) {
  // A picture of 10 by 10 pixels that is not a placeholder. Its rIdP is resolved through the
  // master's relationship part, not the slide's.
  const std::string logo =
      "<p:pic><p:nvPicPr><p:cNvPr id=\"9\" name=\"logo\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
      "<a:blip r:embed=\"rIdP\"/></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"95250\" "
      "cy=\"95250\"/></a:xfrm><a:prstGeom prst=\"rect\"/></p:spPr></p:pic>";
  const std::string layoutBg = "<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></p:bgPr></p:bg>";
  // The lumMod value counts in thousandths of a percent, so 75000 is 75%.
  const std::string slideBg =
      "<p:bg><p:bgPr><a:solidFill><a:schemeClr val=\"tx1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>"
      "</p:bgPr></p:bg>";
  std::string master = kMapMaster;
  // A replacement of length 0 is an insertion: the picture goes in just before the shape tree
  // closes. The work is done on a copy because other cases need the constant unchanged.
  master.replace(master.find("</p:spTree>"), 0, logo);
  // The image data is only a PNG signature and some filler. That is enough for the data link to be
  // written as image/png.
  const TSlideTestParts extra = {
      {"ppt/slideMasters/slideMaster1.xml", master},
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels", SlideTestRels(SlideTestRel("rIdP", "image", "../media/l.png"))},
      {"ppt/slideLayouts/slideLayout1.xml", SlideTestPart("sldLayout", "", layoutBg)},
      {"ppt/media/l.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest"},
  };
  // Case matters in these searches: a colour used as it is written keeps its capitals, while one
  // that was computed comes out in lower case.
  const String masterBg =
      u"<div style=\"position: absolute; width: 100%; height: 100%; background: #4472C4\"></div>";
  const String layoutBlock =
      u"<div style=\"position: absolute; width: 100%; height: 100%; background: #00FF00\"></div>";
  // tx1 goes through the master's colour map to accent2, at three quarters of its HSV value.
  const String slideBlock =
      u"<div style=\"position: absolute; width: 100%; height: 100%; background: #b25e25\"></div>";
  for (const bool hide : {false, true}) {
    TSlideTestParts parts = SlideTestDeck({""}, extra);
    // The slide part is replaced after the deck is made, as the background and the root's
    // attribute have to go in with it.
    parts["ppt/slides/slide1.xml"] = SlideTestPart("sld", "", slideBg, hide ? " showMasterSp=\"0\"" : "");
    auto d = SlideTestDocument(parts);
    const String html = d->GetHTML();
    const size_t m = html.find(masterBg), l = html.find(layoutBlock), s = html.find(slideBlock);
    EXPECT_NE(l, String::npos) << ToUTF8(html);
    EXPECT_NE(s, String::npos) << ToUTF8(html);
    EXPECT_LT(l, s);
    // Compares two conditions, so the block must be missing when hidden and present when not.
    EXPECT_EQ(m == String::npos, hide) << ToUTF8(html);
    // The master's picture shows, its placeholders do not.
    EXPECT_EQ(html.find(u"data:image/png;base64,") == String::npos, hide) << ToUTF8(html);
    EXPECT_EQ(html.find(u"Master title"), String::npos);
    // Only where the master's block was found does its position say anything about the order.
    if (!hide) EXPECT_LT(m, l);
  }

  // Drawings of the master and the layout that are not placeholders show with
  // their text, whether or not they are marked user-drawn: a band in a pattern
  // fill (its foreground), a box whose theme fill reference 0 means no fill, and
  // a layout's group.
  const auto box = [](const std::string& Fill, const std::string& Text) {
    // Makes a box of 100 by 10 pixels. Its style names fill 0, so any paint can come only from the
    // fill passed in.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
           "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"95250\"/></a:xfrm><a:prstGeom prst=\"rect\"/>" +
           Fill + "</p:spPr><p:style><a:fillRef idx=\"0\"/></p:style><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + Text +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
  };
  std::string decorated = kMapMaster;
  decorated.replace(decorated.find("</p:spTree>"), 0,
                    box("<a:pattFill prst=\"lgGrid\"><a:fgClr><a:srgbClr val=\"3465A4\"/></a:fgClr><a:bgClr>"
                        "<a:srgbClr val=\"009EDA\"/></a:bgClr></a:pattFill>", "Brand") + box("", "Plain"));
  // The layout's group has empty properties, hence no transform, and its member must be written
  // all the same.
  auto d = SlideTestDocument(SlideTestDeck(
      {""}, {{"ppt/slideMasters/slideMaster1.xml", decorated},
             {"ppt/slideLayouts/slideLayout1.xml",
              SlideTestPart("sldLayout", "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"8\" name=\"g\"/><p:cNvGrpSpPr/>"
                                         "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + box("", "Grouped") + "</p:grpSp>")}}));
  const String html = d->GetHTML();
  for (const char16_t* text : {u"Brand", u"Plain", u"Grouped"}) EXPECT_NE(html.find(text), String::npos) << ToUTF8(text);
  EXPECT_NE(html.find(u"background: #3465A4"), String::npos) << ToUTF8(html);
  // A reference to fill 0 must leave the box unpainted; a white background here would cover what
  // lies beneath it.
  EXPECT_EQ(html.find(u"background: #ffffff"), String::npos) << ToUTF8(html);
  EXPECT_EQ(html.find(u"Master title"), String::npos);
}

// The media type follows the bytes, not the name: JPEG data stored as .png is written as
// image/jpeg. The quote in the name tests the escaping, being plain as the resource key and &quot;
// in the attribute. An alpha amount of 50000 is 50%, hence the opacity of .5.
TEST(PPTXSlide, PicturesAndResources) {
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif";
  const std::string pic =
      "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
      "<a:blip r:embed=\"rIdJ\"><a:alphaModFix amt=\"50000\"/></a:blip></p:blipFill><p:spPr><a:xfrm>"
      "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"952500\"/></a:xfrm><a:prstGeom prst=\"rect\"/></p:spPr>"
      "</p:pic>";
  TSlideTestParts parts = SlideTestDeck({pic}, {{"ppt/media/a\"b.png", jpeg}});
  parts["ppt/slides/_rels/slide1.xml.rels"] =
      SlideTestRels(SlideTestRel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                    "<Relationship Id=\"rIdJ\" Type=\"image\" Target=\"../media/a&quot;b.png\"/>");
  auto d = SlideTestDocument(parts);
  const String html = d->GetHTML();
  EXPECT_NE(html.find(u"opacity:.5;\" src=\"data:image/jpeg;base64,/9j/4GpmaWY=\"/>"), String::npos) << ToUTF8(html);
  // Resources are asked for by file name without the folder, and an unknown name gives empty
  // bytes.
  const TBytes res = d->GetResource(u"a\"b.png");
  EXPECT_EQ(std::string(res.begin(), res.end()), jpeg);
  EXPECT_TRUE(d->GetResource(u"none.png").empty());

  // Built by hand so that the image options are set before the document is loaded. The picture is
  // then a link made of the prefix and the file name.
  auto lazy = std::make_unique<TPPTXDocument>();
  lazy->EmbedImages = false;
  lazy->ImageURLPrefix = u"res:";
  lazy->LoadFromBytes(SlideTestPackage(parts));
  EXPECT_NE(lazy->GetHTML().find(u"loading=\"lazy\" src=\"res:a&quot;b.png\"/>"), String::npos)
      << ToUTF8(lazy->GetHTML());
}

// A picture that fills a custom outline fills it as a pattern stretched over the
// shape's box, not as a picture placed after the outline.
TEST(PPTXSlide, PictureFillsACustomOutline) {
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif";
  // The box is 952500 by 476250 EMU, or 100 by 50 pixels, while the path has a space of its own of
  // 10 by 10. The image must take the box's size and ignore its own proportions.
  const std::string sp =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
      "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm><a:custGeom><a:pathLst>"
      "<a:path w=\"10\" h=\"10\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"10\" y=\"10\"/>"
      "</a:lnTo><a:close/></a:path></a:pathLst></a:custGeom><a:blipFill><a:blip r:embed=\"rIdJ\"/><a:stretch/>"
      "</a:blipFill></p:spPr></p:sp>";
  TSlideTestParts parts = SlideTestDeck({sp}, {{"ppt/media/a.jpg", jpeg}});
  parts["ppt/slides/_rels/slide1.xml.rels"] =
      SlideTestRels(SlideTestRel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                    SlideTestRel("rIdJ", "image", "../media/a.jpg"));
  const String html = SlideTestDocument(parts)->GetHTML();
  EXPECT_NE(html.find(u"<image xlink:href=\"data:image/jpeg;base64,/9j/4GpmaWY=\" width=\"100\" height=\"50\" "
                      u"preserveAspectRatio=\"none\"/>"),
            String::npos)
      << ToUTF8(html);
  // Only the start of the pattern's id is matched, which leaves its ending free.
  EXPECT_NE(html.find(u"<path fill=\"url(#img"), String::npos) << ToUTF8(html);
  EXPECT_EQ(html.find(u"<img"), String::npos) << ToUTF8(html);
}

// A colour change to transparent: the keyed colour becomes the PNG's
// transparent colour (a tRNS chunk); without the change the picture is as stored.
TEST(PPTXSlide, ColourChangeToTransparent) {
  // The length is given because the data holds zero bytes, and a string made from the bare literal
  // would end at the first one.
  const std::string png(
      "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00"
      "\x00\x00\x90\x77\x53\xDE\x00\x00\x00\x0C\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\xC0\x00\x00\x03\x01\x01\x00\xC9"
      "\xFE\x92\xEF\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
      69);
  for (const bool change : {true, false}) {
    SCOPED_TRACE(change);
    // The change goes from red to the same red with an alpha of 0, so transparency is all that
    // differs.
    const std::string pic =
        "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
        "<a:blip r:embed=\"rIdP\">" +
        std::string(change ? "<a:clrChange><a:clrFrom><a:srgbClr val=\"FF0000\"/></a:clrFrom><a:clrTo>"
                             "<a:srgbClr val=\"FF0000\"><a:alpha val=\"0\"/></a:srgbClr></a:clrTo></a:clrChange>"
                           : "") +
        "</a:blip></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"952500\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"/></p:spPr></p:pic>";
    TSlideTestParts parts = SlideTestDeck({pic}, {{"ppt/media/image1.png", png}});
    parts["ppt/slides/_rels/slide1.xml.rels"] =
        SlideTestRels(SlideTestRel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                      SlideTestRel("rIdP", "image", "../media/image1.png"));
    const String html = SlideTestDocument(parts)->GetHTML();
    const size_t at = html.find(u"src=\"data:image/png;base64,");
    ASSERT_NE(at, String::npos) << ToUTF8(html);
    // 27 is the length of the search text, so this is the first character of the Base64 data,
    // which runs to the closing quote.
    const size_t from = at + 27;
    const TBytes data = Base64ToBytes(html.substr(from, html.find(u'"', from) - from));
    const std::string bytes(data.begin(), data.end());
    if (change) {
      // Adding 4 steps over the chunk's name to its data: three samples of two bytes, high byte
      // first.
      const size_t trns = bytes.find("tRNS");
      ASSERT_NE(trns, std::string::npos);
      EXPECT_EQ(bytes.substr(trns + 4, 6), std::string("\x00\xFF\x00\x00\x00\x00", 6));  // red, as 16-bit samples
    } else {
      // Unchanged means byte for byte, which also shows that the picture was not encoded anew.
      EXPECT_EQ(bytes, png);
    }
  }
}

// The master's three text styles have sizes of their own, 44, 28 and 18 points, written in
// hundredths. The size in the HTML therefore tells which style a run took.
TEST(PPTXText, InheritedStylesAndBullets) {
  const std::string master =
      "<p:sldMaster" + std::string(kSlideTestNS) + "><p:cSld><p:spTree>" +
      SlideTestPlaceholder("type=\"title\"", "M") + SlideTestPlaceholder("type=\"body\" idx=\"1\"", "B") +
      "</p:spTree></p:cSld><p:clrMap tx1=\"dk1\"/><p:txStyles>"
      "<p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\"><a:solidFill><a:srgbClr val=\"112233\"/>"
      "</a:solidFill></a:defRPr></a:lvl1pPr></p:titleStyle>"
      "<p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"2800\"/></a:lvl1pPr></p:bodyStyle>"
      "<p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>";
  // The first paragraph asks for a level the master does not define and still gets the body's 28
  // points. The second is numbered "2." because the count goes by its position, although the first
  // has a symbol bullet. The third holds no run, only an end-of-paragraph mark.
  const std::string body = "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"b\"/><p:cNvSpPr/><p:nvPr><p:ph idx=\"1\"/>"
                           "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>"
                           "<a:p><a:pPr lvl=\"2\"><a:buFont typeface=\"Wingdings\" charset=\"2\"/><a:buChar char=\"&#xF0A7;\"/>"
                           "</a:pPr><a:r><a:t>one</a:t></a:r></a:p>"
                           "<a:p><a:pPr><a:buFont typeface=\"Q'&quot;x\"/><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>"
                           "<a:r><a:t>two</a:t></a:r></a:p>"
                           "<a:p><a:pPr><a:buChar char=\"&lt;\"/></a:pPr><a:endParaRPr/></a:p></p:txBody></p:sp>";
  // A title whose style names accent1 for its font: the colour must replace the master's #112233
  // while the 44 points remain.
  const std::string fontRef =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>"
      "<p:spPr/><p:style><a:fontRef idx=\"minor\"><a:schemeClr val=\"accent1\"/></a:fontRef></p:style>"
      "<p:txBody><a:bodyPr/><a:p><a:r><a:t>Styled</a:t></a:r></a:p></p:txBody></p:sp>";
  // Not a placeholder, so neither the title style nor the body style applies to it.
  const std::string box = "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"x\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
                          "<p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>Box</a:t></a:r></a:p></p:txBody></p:sp>";
  auto d = SlideTestDocument(SlideTestDeck({SlideTestPlaceholder("type=\"title\"", "Plain"), body, fontRef, box},
                                           {{"ppt/slideMasters/slideMaster1.xml", master}}));
  const String html = d->GetHTML();
  // The bullet goes through the Wingdings table.
  const String bulletRef = u"&#9642;";  // the small black square, not the Symbol font's club
  const String wants[] = {
      // The master's title style: size, colour and paragraph alignment.
      u"<div style=\"font-size:44pt;text-align:center;\"><span style=\"color:#112233;font-size:44pt;\">Plain</span> </div>",
      // A Wingdings bullet of the symbol charset is a character reference in Arial; level 2 styled like level 1.
      u"<span style=\"font-family:Arial;font-size:28pt;\">" + bulletRef + u"</span><span style=\"font-size:28pt;\">one</span> ",
      // Numbers by position; the typeface is a CSS string, escaped in the attribute.
      u"<span style=\"font-family:'Q\\'&quot;x';font-size:28pt;\">2.</span>",
      // The bullet text is escaped; the end-of-paragraph run is a blank.
      u"&lt;</span><span style=\"font-size:28pt;\"> </span> </div>",
      // The font reference's colour beats the master's title colour.
      u"<span style=\"color:#4472C4;font-size:44pt;\">Styled</span>",
      // A text box takes the other style.
      u"<span style=\"font-size:18pt;\">Box</span>",
  };
  for (const String& want : wants) EXPECT_NE(html.find(want), String::npos) << ToUTF8(want) << "\n" << ToUTF8(html);
}

TEST(PPTXSlide, GroupsPlaceMembersThroughTheirChildSpace) {
  // Outer group: box 100x100 px at (10, 10) over a 200x200 px child space;
  // the inner group fills the outer's child space (1:1), a rectangle at
  // child (100, 0) 100x100 px ends at (50, 0) 50x50 px inside the outer box.
  auto emu = [](int px) { return std::to_string(px * 9525); };
  // The first four numbers are the group's box in its parent's space, the last four the child
  // space that is mapped onto that box.
  auto xfrm = [&](const char* Tag, int x, int y, int w, int h, int cx, int cy, int cw, int ch) {
    return std::string("<") + Tag + "><a:off x=\"" + emu(x) + "\" y=\"" + emu(y) + "\"/><a:ext cx=\"" + emu(w) +
           "\" cy=\"" + emu(h) + "\"/><a:chOff x=\"" + emu(cx) + "\" y=\"" + emu(cy) + "\"/><a:chExt cx=\"" +
           emu(cw) + "\" cy=\"" + emu(ch) + "\"/></" + Tag + ">";
  };
  const std::string rect = "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"r\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
                           "<a:xfrm><a:off x=\"" + emu(100) + "\" y=\"0\"/><a:ext cx=\"" + emu(100) + "\" cy=\"" +
                           emu(100) + "\"/></a:xfrm><a:prstGeom prst=\"rect\"/><a:ln><a:noFill/></a:ln></p:spPr></p:sp>";
  // This group's own scale is 1, but the outer scale of 0.5 carries through, so its 200 pixels are
  // written as 100.
  const std::string inner = "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"6\" name=\"i\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                            "<p:grpSpPr>" + xfrm("a:xfrm", 0, 0, 200, 200, 0, 0, 200, 200) + "</p:grpSpPr>" + rect +
                            "</p:grpSp>";
  // The rectangle is placed in the outer group directly as well as through the inner one. Both
  // ways must end at the same numbers, hence the count of 2 below.
  std::string outer = "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"o\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                      "<p:grpSpPr>" + xfrm("a:xfrm", 10, 10, 100, 100, 0, 0, 200, 200) + "</p:grpSpPr>" + inner + rect +
                      "</p:grpSp>";
  auto d = SlideTestDocument(SlideTestDeck({outer}));
  const String html = d->GetHTML();
  EXPECT_NE(html.find(u"<div class=\"groupshape\" style=\"position: absolute; left: 10px; top:10px;width:100px;height:100px;\">"
                      u"<div class=\"groupshape\" style=\"position: absolute; left: 0px; top:0px;width:100px;height:100px;\">"
                      u"<div class=\"shape\" style=\"position: absolute; width: 50px; height:50px;left:50px;top:0px;"),
            String::npos)
      << ToUTF8(html);
  // The rectangle is written once inside each group.
  EXPECT_EQ(CountOf(html, u"width: 50px; height:50px;left:50px;top:0px;"), 2u) << ToUTF8(html);

  // Groups nested far beyond any real deck are cut off, in time linear in the depth.
  std::string deep = rect;
  // Wraps the rectangle from the inside out; each turn adds one more group around everything made
  // before.
  for (int i = 0; i < 400; ++i)
    deep = "<p:grpSp><p:grpSpPr>" + xfrm("a:xfrm", 0, 0, 100, 100, 0, 0, 200, 200) + "</p:grpSpPr>" + deep + "</p:grpSp>";
  auto nested = SlideTestDocument(SlideTestDeck({deep}));
  // Of the 400 groups only the outer 65 are written.
  EXPECT_EQ(CountOf(nested->GetHTML(), u"class=\"groupshape\""), 65u);
}

// A bullet takes its size share and stands in the paragraph's hanging indent,
// the text starting at the margin; a symbol the tables do not know is a plain
// bullet. Slide-number fields show the number of the slide being written, in
// the master's shapes too.
TEST(PPTXText, BulletSizesIndentsAndSlideNumbers) {
  // The margin of 216000 EMU is 22.7 pixels, rounded to 23, and the negative indent pulls the
  // bullet back by as much. The bullet takes 45% of the run's 20 points, which is 9 points or 12
  // pixels. In the second paragraph the size is fixed at 12 points and there is no indent, so the
  // bullet gets no box of its own width.
  const std::string box =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"x\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr/>"
      "<p:txBody><a:bodyPr/><a:p><a:pPr marL=\"216000\" indent=\"-216000\"><a:buSzPct val=\"45000\"/>"
      "<a:buFont typeface=\"starbats\" charset=\"2\"/><a:buChar char=\"&#xE095;\"/></a:pPr><a:r><a:rPr sz=\"2000\"/>"
      "<a:t>item</a:t></a:r></a:p><a:p><a:pPr marL=\"95250\"><a:buSzPts val=\"1200\"/><a:buChar char=\"-\"/>"
      "</a:pPr><a:r><a:t>flat</a:t></a:r></a:p></p:txBody></p:sp>";
  // The text stored in the field is a sample that must be replaced, so it may not appear in the
  // HTML.
  const std::string number =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"6\" name=\"n\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr/>"
      "<p:txBody><a:bodyPr/><a:p><a:fld id=\"{1}\" type=\"slidenum\"><a:t>&lt;number&gt;</a:t></a:fld></a:p>"
      "</p:txBody></p:sp>";
  // The second slide is empty, and the first has no number field of its own. The numbers 1 and 2
  // can therefore come only from the master's one box, written again for each slide.
  auto d = SlideTestDocument(SlideTestDeck(
      {box, ""}, {{"ppt/slideMasters/slideMaster1.xml", SlideTestPart("sldMaster", number)}}));
  const String html = d->GetHTML();
  const String wants[] = {
      u"<div style=\"margin-left:23px;text-indent:-23px;\"><span style=\"display:inline-block;font-family:Arial;"
      u"font-size:12px;text-indent:0;width:23px;\">&#8226;</span>",
      u"<div style=\"margin-left:10px;\"><span style=\"font-size:12pt;\">-</span>",
  };
  for (const String& want : wants) EXPECT_NE(html.find(want), String::npos) << ToUTF8(want) << "\n" << ToUTF8(html);
  EXPECT_EQ(html.find(u"&lt;number&gt;"), String::npos) << ToUTF8(html);
  for (const char16_t* n : {u">1</span>", u">2</span>"}) EXPECT_NE(html.find(n), String::npos) << ToUTF8(n);
}
