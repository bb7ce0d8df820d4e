// Pictures, text boxes and anchored shapes of binary Word documents: files made by
// LibreOffice (tests/fixtures/doc from tools/golden/doc_fixtures.py) and small
// made-up documents for the wrap modes and text boxes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/htmlnode.h"
#include "core/urlcoding.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "pdf/readers_init.h"
#include "word/binary/worddoc.h"
#include "worddoctest.h"
#include "word/word_init.h"

namespace {

TBytes WdrtFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  const std::string b = s.str();
  return TBytes(b.begin(), b.end());
}

std::unique_ptr<TWordDocument> WdrtLoad(const std::string& Name, bool Embed = true) {
  auto d = std::make_unique<TWordDocument>();
  d->EmbedImages = Embed;
  d->ImageURLPrefix = u"res:";
  d->LoadFromFile(UTF8ToString("tests/fixtures/doc/" + Name));
  return d;
}

std::vector<THtmlNode*> WdrtAll(THtmlNode& Root, const char16_t* Tag) {
  std::vector<THtmlNode*> r;
  for (THtNode* n = &Root; n; n = n->NextNode())
    if (n->Tag() == Tag) r.push_back(static_cast<THtmlNode*>(n));
  return r;
}

// The preset library of drawn shapes lives under the document readers' start-up.
class WordDrawingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCSS();
    InitializeFonts();
    InitializeWordReaders();
    InitializeDocumentReaders();
  }
  static void TearDownTestSuite() { FinalizeDocumentReaders(); }
};

}  // namespace

TEST_F(WordDrawingTest, PicturesAndTextBoxesOfARealFile) {
  const TBytes png = WdrtFile("tests/fixtures/doc/src/picture.png");
  ASSERT_FALSE(png.empty());
  // The inline picture of 1 x 0.5 in carries the source's bytes.
  auto d = WdrtLoad("drawings.doc");
  THtmlNode root;
  root.Parse(d->GetHTML());
  std::vector<THtmlNode*> imgs = WdrtAll(root, u"img");
  ASSERT_EQ(imgs.size(), 2u);
  // LibreOffice anchors even its inline pictures: the shape's block has the size.
  EXPECT_EQ(imgs[0]->GetAttribute(u"width"), u"96");
  EXPECT_NE(imgs[0]->Parent()->GetAttribute(u"style").find(u"width: 96px; height: 48px;"), String::npos);
  const String src = imgs[0]->GetAttribute(u"src");
  const String head = u"data:image/PNG;base64,";
  ASSERT_EQ(src.substr(0, head.size()), head);
  EXPECT_EQ(Base64ToBytes(src.substr(head.size())), png);
  // The floating picture of 0.67 in (8 to 964 twips from its paragraph's top) is as
  // high as LibreOffice shows it: 64 px, not the 63 of its rounded edges.
  EXPECT_EQ(imgs[1]->GetAttribute(u"height"), u"64");
  EXPECT_NE(imgs[1]->Parent()->GetAttribute(u"style").find(u"top: 1px; width: 64px; height: 64px;"), String::npos);
  // The floating picture at 0.2 in from the left floats left.
  EXPECT_EQ(imgs[1]->Parent()->Parent()->GetAttribute(u"style"), u"float: left;margin: 10px;position: relative;");
  // The text box's text sits inside its div; the shape's line gives its border.
  THtmlNode* box = nullptr;
  for (THtmlNode* div : WdrtAll(root, u"div"))
    if (div->GetAttribute(u"style").find(u"resize:both") != String::npos) box = div;
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->GetInnerText().find(u"Text inside the box."), String::npos);
  EXPECT_NE(box->GetAttribute(u"style").find(u"border:solid #"), String::npos);
  // Its fill, LibreOffice's default blue.
  EXPECT_NE(box->GetAttribute(u"style").find(u"background-color:#729fcf;"), String::npos);
  EXPECT_NE(box->GetAttribute(u"style").find(u"width:192px"), String::npos);
  // It is anchored to its paragraph: it stays there, not at the page's top.
  EXPECT_EQ(box->GetAttribute(u"style").find(u"position"), String::npos);
  EXPECT_NE(box->Parent()->GetInnerText().find(u"The paragraph that holds the text box."), String::npos);
  EXPECT_EQ(d->GetOfficeText(1 << 16).Text.substr(0, 20), u"Text inside the box.");
  EXPECT_TRUE(d->GetOfficeText(99 << 16).Text.empty());
  EXPECT_TRUE(d->GetOfficeText(0).Text.empty());
  // The picture store, and the rectangle among the drawing's shapes.
  EXPECT_NE(d->GetPicture(0), nullptr);
  EXPECT_EQ(d->GetPicture(-1), nullptr);
  EXPECT_EQ(d->GetPicture(Integer(d->Pictures.size())), nullptr);
  ASSERT_EQ(d->FloatPics.size(), 4u);
  EXPECT_NE(d->Shapes.FindShapeByID(d->FloatPics[3].ShapeId), nullptr);
}

TEST_F(WordDrawingTest, ShapesOfARealFile) {
  // shapes.doc: a rectangle, an ellipse, a block arrow, a line and a group of a
  // rectangle and an ellipse, as LibreOffice writes them.
  auto d = WdrtLoad("shapes.doc");
  THtmlNode root;
  root.Parse(d->GetHTML());
  auto shapeStyle = [&](const char16_t* Colour) {
    std::vector<String> r;
    for (THtmlNode* div : WdrtAll(root, u"div"))
      if (!div->GetAttribute(u"shape-id").empty() && div->GetAttribute(u"style").find(Colour) != String::npos)
        r.push_back(div->GetAttribute(u"style"));
    return r;
  };
  const std::vector<String> rect = shapeStyle(u"background: #2e7d32;");
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_NE(rect[0].find(u"border-top: solid #000000 1px;"), String::npos);
  EXPECT_NE(rect[0].find(u"width: 144px; height: 71px;"), String::npos);
  const std::vector<String> ellipse = shapeStyle(u"background: #1565c0;");
  ASSERT_EQ(ellipse.size(), 1u);
  EXPECT_NE(ellipse[0].find(u"border-radius: 50%;"), String::npos);
  // The arrow and the line are drawn as SVG; the arrow's float holds it.
  std::vector<THtmlNode*> svgs = WdrtAll(root, u"svg");
  ASSERT_EQ(svgs.size(), 2u);
  EXPECT_EQ(svgs[0]->GetAttribute(u"shape-type"), u"rightArrow");
  EXPECT_EQ(svgs[0]->GetAttribute(u"shape-fill"), u"#f9a825");
  EXPECT_NE(svgs[0]->Parent()->GetAttribute(u"style").find(u"position: relative;"), String::npos);
  EXPECT_EQ(svgs[1]->GetAttribute(u"shape-stroke"), u"#c62828");
  // The group's block holds its two members.
  THtmlNode* group = nullptr;
  for (THtmlNode* div : WdrtAll(root, u"div"))
    if (div->GetAttribute(u"isgroup") == u"true") group = div;
  ASSERT_NE(group, nullptr);
  std::vector<THtmlNode*> members;
  for (THtmlNode* div : WdrtAll(*group, u"div"))
    if (div != group && !div->GetAttribute(u"shape-id").empty()) members.push_back(div);
  ASSERT_EQ(members.size(), 2u);
  for (THtmlNode* m : members) EXPECT_NE(m->GetAttribute(u"style").find(u"background: #8e24aa;"), String::npos);
  EXPECT_NE(members[1]->GetAttribute(u"style").find(u"border-radius: 50%;"), String::npos);
}

TEST_F(WordDrawingTest, PictureIdsAndResources) {
  const TBytes png = WdrtFile("tests/fixtures/doc/src/picture.png");
  // inline.doc also keeps an inline picture in the data stream, after its PICF and
  // its picture frame: that one is P0; the anchored pictures are named by their
  // index in the table stream's store.
  auto d = WdrtLoad("inline.doc", false);
  THtmlNode root;
  root.Parse(d->GetHTML());
  std::vector<THtmlNode*> imgs = WdrtAll(root, u"img");
  ASSERT_EQ(imgs.size(), 3u);
  const char16_t* const ids[] = {u"0", u"P0", u"1"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(imgs[i]->GetAttribute(u"src"), String(u"res:") + ids[i]);
    EXPECT_EQ(imgs[i]->GetAttribute(u"loading"), u"lazy");
    EXPECT_EQ(imgs[i]->GetAttribute(u"width"), i < 2 ? u"96" : u"64");
  }
  EXPECT_EQ(imgs[1]->GetAttribute(u"height"), u"48");
  EXPECT_EQ(d->GetResource(u"0"), png);
  EXPECT_EQ(d->GetResource(u"P0"), png);
  EXPECT_EQ(d->GetResource(u"1"), d->GetPicture(1)->Data);
  EXPECT_NE(d->GetResource(u"1"), png);
  for (const char16_t* id : {u"P1", u"P", u"Px", u"P-1", u"P99999999999", u"2", u"-1", u"+1", u"", u"x", u"99999999999"})
    EXPECT_TRUE(d->GetResource(id).empty()) << ToUTF8(id);
  // Word leaves a delay offset in an inline picture's entry although its picture
  // follows the entry: the picture is still the one in the Data stream.
  TBytes bytes = WdrtFile("tests/fixtures/doc/inline.doc");
  const uint8_t entry[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  Integer patched = 0;
  for (size_t i = 0; i + sizeof entry <= bytes.size(); ++i)
    if (std::equal(entry, entry + sizeof entry, bytes.begin() + std::ptrdiff_t(i))) {
      std::fill(bytes.begin() + std::ptrdiff_t(i + 4), bytes.begin() + std::ptrdiff_t(i + 8), 0);
      ++patched;
    }
  ASSERT_GT(patched, 0);
  TWordDocument delayed;
  delayed.LoadFromBytes(bytes);
  EXPECT_EQ(delayed.GetResource(u"P0"), png);
  // With images off nothing is written.
  auto off = std::make_unique<TWordDocument>();
  off->ImagesEnabled = false;
  off->LoadFromFile(u"tests/fixtures/doc/inline.doc");
  EXPECT_EQ(ToUTF8(off->GetHTML()).find("<img"), std::string::npos);
}

namespace {

// The drawn objects of a document's HTML, one "kind<TAB>width<TAB>height" line each in
// document order: a shape's div, an inline picture's box or the blank box of a shape
// that draws nothing; what lies inside one is part of it.
std::string WdrtDrawnObjects(THtmlNode& Root) {
  auto size = [](const String& Style) {
    std::smatch m;
    const std::string s = ToUTF8(Style);
    return std::regex_search(s, m, std::regex("width: (\\d+)px; height: (\\d+)px;")) ? m[1].str() + "\t" + m[2].str()
                                                                                    : std::string("?");
  };
  auto boxOf = [](THtmlNode* E) -> const char* {
    const String style = E->GetAttribute(u"style");
    if (E->Tag() == u"span" && style.find(u"display: inline-block;") != String::npos) return "picture";
    if (E->Tag() != u"div") return nullptr;
    if (!E->GetAttribute(u"shape-id").empty()) return "drawing";
    auto* parent = static_cast<THtmlNode*>(E->Parent());
    const bool blank =
        E->GetCount() == 0 && parent && parent->GetAttribute(u"style") == u"position:relative; display: inline-block;";
    return blank ? "drawing" : nullptr;
  };
  std::string drawn;
  for (THtNode* n = &Root; n; n = n->NextNode()) {
    auto* e = static_cast<THtmlNode*>(n);
    bool inside = false;
    for (THtNode* p = e->Parent(); p && !inside; p = p->Parent()) inside = boxOf(static_cast<THtmlNode*>(p)) != nullptr;
    if (const char* kind = inside ? nullptr : boxOf(e)) drawn += kind + ("\t" + size(e->GetAttribute(u"style"))) + "\n";
  }
  return drawn;
}

}  // namespace

TEST_F(WordDrawingTest, IconsAndRuleOfAManualPage) {
  // A manual page (tools/gen/doc_icons.py) saved by LibreOffice: icons.doc has a
  // logo whose picture was never stored and a horizontal rule, both drawing objects
  // in SHAPE fields, and an inline icon in the middle of a line; linked.doc links
  // its pictures (their file names only). Each object takes the room LibreOffice's
  // own export gives it (NAME.lo.txt); the logo and the linked pictures are blank.
  for (const char* name : {"icons", "linked"}) {
    auto d = WdrtLoad(std::string(name) + ".doc", false);
    THtmlNode root;
    root.Parse(d->GetHTML());
    const TBytes lo = WdrtFile("tests/fixtures/doc/" + std::string(name) + ".lo.txt");
    EXPECT_EQ(WdrtDrawnObjects(root), std::string(lo.begin(), lo.end())) << name;
  }
  auto d = WdrtLoad("icons.doc", false);
  THtmlNode root;
  root.Parse(d->GetHTML());
  // The icon stays in its line: its box is inline, and no block of its shape
  // breaks the paragraph before it.
  std::vector<THtmlNode*> imgs = WdrtAll(root, u"img");
  ASSERT_EQ(imgs.size(), 1u);
  auto* box = static_cast<THtmlNode*>(imgs[0]->Parent());
  EXPECT_EQ(box->Tag(), u"span");
  EXPECT_NE(box->GetAttribute(u"style").find(u"display: inline-block; width: 32px; height: 32px;"), String::npos);
  auto* para = static_cast<THtmlNode*>(box->Parent());
  EXPECT_NE(para->GetInnerText().find(u"Press the"), String::npos);
  for (Integer i = 0; i < para->GetCount(); ++i) EXPECT_NE(para->Node(i)->Tag(), u"div");
  // The picture frame's white fill lies under the picture, not over it.
  EXPECT_EQ(imgs[0]->GetAttribute(u"style"), u"position: relative;");
  EXPECT_NE(box->Node(0)->GetAttribute(u"style").find(u"position: absolute;"), String::npos);
  // A linked picture's file is never read: no img, nor any trace of its name.
  auto linked = WdrtLoad("linked.doc", false);
  const std::string html = ToUTF8(linked->GetHTML());
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("file:"), std::string::npos);
}

TEST_F(WordDrawingTest, AShapeInFrontOfTheTextKeepsItsLine) {
  // anchors.doc: a square in front of the text, anchored to a character in the
  // middle of a line. The line is not broken at the anchor: no block comes between
  // the text before and after it, and the square is drawn where its anchor is.
  auto d = WdrtLoad("anchors.doc");
  THtmlNode root;
  root.Parse(d->GetHTML());
  THtmlNode* para = nullptr;
  for (THtmlNode* div : WdrtAll(root, u"div"))
    if (div->GetInnerText().find(u"The text before") != String::npos) para = div;
  ASSERT_NE(para, nullptr) << ToUTF8(root.GetInnerText());
  EXPECT_NE(para->GetInnerText().find(u"and the text after it"), String::npos);
  THtmlNode* holder = nullptr;
  for (Integer i = 0; i < para->GetCount(); ++i)
    if (para->Node(i)->Tag() == u"div") holder = para->Node(i);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetAttribute(u"style"), u"position:relative; display: inline-block; vertical-align: top;");
  ASSERT_EQ(holder->GetCount(), 1);
  EXPECT_NE(holder->Node(0)->GetAttribute(u"style").find(u"background: #1565c0;"), String::npos);
  EXPECT_NE(holder->Node(0)->GetAttribute(u"style").find(u"position: absolute;"), String::npos);
}

TEST_F(WordDrawingTest, WrapModes) {
  const struct {
    Byte Kind, Side;
    Integer LeftTwips;
    bool InlineAllowed;
    const char* Holder;  // style of the div around the shape; "" for none
    bool Blank;          // the shape, which draws nothing, keeps its room in the text
  } cases[] = {
      {2, 0, 1500, true, "float: left;margin: 10px;position: relative;", true},    // 100 px
      {2, 0, 4500, true, "float: right;margin: 10px;position: relative;", true},   // 300 px
      {0, 3, 1500, true, "float: left;margin: 10px;clear: both;position: relative;", true},
      {2, 1, 1500, true, "float: left;margin: 10px;clear: left;position: relative;", true},
      {2, 2, 4500, true, "float: right;margin: 10px;clear: right;position: relative;", true},
      {1, 0, 1500, true, "position:relative; display: inline-block;", true},
      {3, 0, 1500, false, "position:relative; display: inline-block;", true},
      // In front of the text: a holder of no size that keeps the anchor's line whole.
      {3, 0, 1500, true, "position:relative; display: inline-block; vertical-align: top;", false},
  };
  for (const auto& c : cases) {
    TWordTestDoc d;
    d.Load({u"x\r"});
    auto* shape = new TOfficeArtShape(&d, true);
    shape->ShapeId = 7;
    d.Shapes.Add(shape);
    d.FloatPics.push_back({5, 7, c.Kind, c.Side, c.LeftTwips, 0, c.LeftTwips + 1440, 720});
    d.WriteFloatingShape(5, 5, c.InlineAllowed);
    ASSERT_EQ(d.Root.GetCount(), 1) << c.Holder;
    THtmlNode* holder = d.Root.Node(0);
    EXPECT_EQ(ToUTF8(holder->GetAttribute(u"style")), c.Holder);
    ASSERT_EQ(holder->GetCount(), c.Blank ? 1 : 0) << c.Holder;
    if (c.Blank) EXPECT_EQ(holder->Node(0)->GetAttribute(u"style"), u"width: 96px; height: 48px;");
  }
  // No anchor in the range, or no shape of its id: nothing.
  TWordTestDoc d;
  d.Load({u"x\r"});
  d.FloatPics.push_back({5, 7, 2, 0, 0, 0, 1440, 720});
  d.WriteFloatingShape(0, 4, true);
  d.WriteFloatingShape(5, 5, true);
  EXPECT_EQ(d.Root.GetCount(), 0);
  EXPECT_EQ(d.FindFloatPic(4, 6), 0);
  EXPECT_EQ(d.FindFloatPic(6, 9), -1);
}

TEST_F(WordDrawingTest, TextBoxesInsideTheirOwnStoriesEnd) {
  // Paragraphs "a<8>bc" (positions 1-5, its drawn object at 1) and "d<8>ef" (6-10,
  // at 6). A box anchored inside its own story is written once; two boxes anchored
  // in each other's stories are written twice each (once from the body, once
  // inside the other), never again inside themselves.
  const struct {
    std::vector<TWordTextBox> Boxes;
    size_t Divs;
  } cases[] = {
      {{{1, 10, 1, 0, String(), 0, 0, 1440, 720}}, 1},
      {{{1, 5, 6, 0, String(), 0, 0, 1440, 720}, {6, 10, 1, 0, String(), 0, 0, 1440, 720}}, 4},
  };
  for (const auto& c : cases) {
    TWordTestDoc d;
    d.Load({u"a\x08" u"bc\r", u"d\x08" u"ef\r"});
    d.TextBoxes = c.Boxes;
    THtmlNode root;
    root.Parse(d.Render());
    size_t boxes = 0;
    for (THtmlNode* div : WdrtAll(root, u"div")) boxes += div->GetAttribute(u"style").find(u"resize:both") != String::npos;
    EXPECT_EQ(boxes, c.Divs);
    EXPECT_EQ(d.FindTextBox(1), c.Boxes.size() == 1 ? 0 : 1);
    EXPECT_EQ(d.FindTextBox(2), -1);
  }
}

TEST_F(WordDrawingTest, TextBoxesLandWhereTheirShapeIsMeasuredFrom) {
  // A box of 1 x 0.5 in at 1 in from the page's top (the top margin is 96 px),
  // anchored in "a<8>bc"; its story is the second paragraph. Only a box measured
  // from the page (or its margins) leaves its paragraph.
  const struct {
    std::vector<TOfficeArtProperty> Props;  // posv, posrelv
    const char* Want;                       // in the box's style, or "" for not absolute
  } cases[] = {
      {{}, ""},
      {{{913, 0, {}}, {914, 2, {}}}, ""},  // the text: LibreOffice's boxes anchored to a paragraph
      {{{913, 0, {}}, {914, 3, {}}}, ""},  // the line
      {{{913, 0, {}}, {914, 1, {}}}, "position:absolute;resize:both;top:0px;"},
      {{{913, 1, {}}, {914, 1, {}}}, "position:absolute;resize:both;top:0px;"},
  };
  for (const auto& c : cases) {
    TWordTestDoc d;
    d.Load({u"a\x08" u"bc\r", u"box text\r"});
    d.MarginTop = 96;
    d.TextBoxes = {{6, 14, 1, 7, String(), 0, 1440, 1440, 2160}};
    auto* shape = new TOfficeArtShape(&d, true);
    shape->ShapeId = 7;
    shape->Properties = c.Props;
    d.Shapes.Add(shape);
    THtmlNode root;
    root.Parse(d.Render());
    THtmlNode* box = nullptr;
    for (THtmlNode* div : WdrtAll(root, u"div"))
      if (div->GetAttribute(u"style").find(u"resize:both") != String::npos) box = div;
    ASSERT_NE(box, nullptr);
    const std::string style = ToUTF8(box->GetAttribute(u"style"));
    if (*c.Want) {
      EXPECT_NE(style.find(c.Want), std::string::npos) << style;
    } else {
      EXPECT_EQ(style.find("position"), std::string::npos) << style;
      EXPECT_NE(style.find("display:inline-block"), std::string::npos) << style;
    }
    EXPECT_NE(ToUTF8(box->GetInnerText()).find("box text"), std::string::npos);
  }
}

TEST_F(WordDrawingTest, DrawingGroupsAndGroups) {
  auto header = [](TBytes& B, Word Ver, Word Type, Cardinal Len) {
    const Byte h[8] = {Byte(Ver), Byte(Ver >> 8), Byte(Type), Byte(Type >> 8), Byte(Len), Byte(Len >> 8), Byte(Len >> 16),
                       Byte(Len >> 24)};
    B.insert(B.end(), h, h + 8);
  };
  auto shape = [&](TBytes& B, Cardinal Id) {
    header(B, 0xF, 0xF004, 16);
    header(B, 0x2, 0xF00A, 8);
    for (Cardinal v : {Id, Cardinal(0)})
      for (int i = 0; i < 4; ++i) B.push_back(Byte(v >> (8 * i)));
  };
  // A drawing group longer than the table stream is refused.
  {
    TWordTestDoc d;
    TBytes t(4);
    header(t, 0xF, 0xF000, 1000);
    d.SetDrawingGroup(t, 4, 8);
    try {
      d.ReadDrawings();
      ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find(u"Source\\office\\source\\htoffice"), String::npos);
    }
  }
  // Shape 1, then a group (shape 2) holding shape 3 and a nested group (shape 4)
  // holding shape 5; shape 6 follows the outer group.
  TBytes t(4), dg;
  header(t, 0xF, 0xF000, 0);
  TBytes inner, outer;
  header(inner, 0xF, 0xF003, 48);
  shape(inner, 4);
  shape(inner, 5);
  header(outer, 0xF, 0xF003, Cardinal(48 + inner.size()));
  shape(outer, 2);
  shape(outer, 3);
  outer.insert(outer.end(), inner.begin(), inner.end());
  TBytes body;
  shape(body, 1);
  body.insert(body.end(), outer.begin(), outer.end());
  shape(body, 6);
  t.push_back(0);
  header(t, 0xF, 0xF002, Cardinal(16 + body.size()));
  header(t, 0x0, 0xF008, 8);
  t.insert(t.end(), 8, 0);
  t.insert(t.end(), body.begin(), body.end());
  TWordTestDoc d;
  d.SetDrawingGroup(t, 4, Cardinal(t.size() - 4));
  d.ReadDrawings();
  ASSERT_EQ(d.Shapes.Count(), 3);
  EXPECT_EQ(d.Shapes.Shapes(0)->ShapeId, 1);
  EXPECT_EQ(d.Shapes.Shapes(1)->ShapeId, 2);
  EXPECT_EQ(d.Shapes.Shapes(2)->ShapeId, 6);
  TOfficeArtShape* five = d.Shapes.FindShapeByID(5);
  ASSERT_NE(five, nullptr);
  ASSERT_NE(five->Parent, nullptr);
  EXPECT_EQ(five->Parent->ShapeId, 4);
  EXPECT_EQ(five->Parent->Parent, d.Shapes.Shapes(1));
  EXPECT_EQ(d.Shapes.ShapeByID(5), nullptr);
  EXPECT_EQ(d.Shapes.FindShapeByID(3)->Parent, d.Shapes.Shapes(1));
}
