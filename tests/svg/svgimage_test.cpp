// SVG image and foreignObject: picture sizes and ratios, references, painting
// beside rsvg-convert (tests/fixtures/svg/image, made by
// tools/golden/svg_image_rsvg.sh), hit tests, bad pictures; foreignObject's
// HTML laid out in the svg's user space as chromium lays it out
// (tests/fixtures/svg/foreign_words.txt, made by tools/golden/svg_foreign_chromium.py).
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/urlcoding.h"
#include "draw/image.h"
#include "imaging/pngcodec.h"
#include "render/textelement.h"
#include "svg_test_util.h"

namespace {

const char* const kFolder = "/usr/share/icons/Adwaita/48x48/places/folder.png";

// A W x H opaque PNG of one colour (ARGB) as a data URL.
String SolidPNGUrl(Integer W, Integer H, Cardinal Color) {
  TImagePixels px;
  px.Allocate(W, H, 32);
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) std::memcpy(px.ScanLine(y) + 4 * x, &Color, 4);
  TBytes out;
  EXPECT_TRUE(WritePNG(px.View(), out));
  return u"data:image/png;base64," + BytesToBase64(out);
}

using SvgImage = SvgTest;

// The box of an Adwaita icon (48 x 48) and of a 40 x 20 picture under width
// only, height only, both and neither.
TEST_F(SvgImage, BoxFromThePictureAndItsRatio) {
  const String wide = SolidPNGUrl(40, 20, 0xFF2080C0);
  struct Case {
    String Href;
    const char* Attrs;
    Single W, H;
  } const kCases[] = {
      {UTF8ToString(kFolder), "", 48, 48},
      {UTF8ToString(kFolder), "width=60", 60, 60},
      {UTF8ToString(kFolder), "height=30", 30, 30},
      {UTF8ToString(kFolder), "width=40 height=20", 40, 20},
      {wide, "", 40, 20},
      {wide, "width=80", 80, 40},
      {wide, "height=10", 20, 10},
      {wide, "width=10 height=30", 10, 30},
  };
  for (const Case& c : kCases) {
    Page(u"<svg width=200 height=200><image id=i x=5 y=7 " + UTF8ToString(c.Attrs) + u" xlink:href=\"" + c.Href +
             u"\"/></svg>",
         200, 200);
    auto* img = As<TSVGImageElement>("i");
    ASSERT_TRUE(img && img->HI) << c.Attrs;
    const TRectF o = img->Box().OuterRect;
    EXPECT_NEAR(o.Left, 5, 0.01) << c.Attrs;
    EXPECT_NEAR(o.Top, 7, 0.01) << c.Attrs;
    EXPECT_NEAR(o.Right - o.Left, c.W, 0.5) << c.Attrs;
    EXPECT_NEAR(o.Bottom - o.Top, c.H, 0.5) << c.Attrs;
  }
}

TEST_F(SvgImage, ReferencesAndTheirPictures) {
  struct Case {
    const char* Attr;
    const char* Value;
    const char* Url;  // what the element keeps
  } const kCases[] = {
      {"xlink:href", "a%20b+c.png", "a b c.png"},
      {"xlink:href", "data:image/png;base64,a%20b+", "data:image/png;base64,a%20b+"},
      {"src", "a%20b.png", "a%20b.png"},
      {"href", "a.png", ""},  // a bare href is not read
  };
  for (const Case& c : kCases) {
    NewDocument();
    Load(u"<svg><image id=i " + UTF8ToString(c.Attr) + u"=\"" + UTF8ToString(c.Value) + u"\"/></svg>");
    EXPECT_EQ(As<TSVGImageElement>("i")->Url, UTF8ToString(c.Url)) << c.Attr << " " << c.Value;
  }
  // A reference that gives no picture is forgotten; clearing the matrices drops
  // the picture, which the next layout fetches again.
  Page(u"<svg width=100 height=100><image id=m xlink:href=/nonexistent/none.png /><image id=i xlink:href=\"" +
           UTF8ToString(kFolder) + u"\"/></svg>",
       100, 100);
  EXPECT_TRUE(As<TSVGImageElement>("m")->Url.empty());
  EXPECT_EQ(As<TSVGImageElement>("m")->HI, nullptr);
  auto* img = As<TSVGImageElement>("i");
  ASSERT_TRUE(img->HI);
  img->ClearMatrices();
  EXPECT_EQ(img->HI, nullptr);
  Doc->NeedRecalc = true;
  Doc->CalcSize(100, 100);
  EXPECT_NE(img->HI, nullptr);
}

TEST_F(SvgImage, BadPicturesPaintNothingAndStayFinite) {
  const String tiny = SolidPNGUrl(1, 1, 0xFF000000);
  const String kCases[] = {
      u"<image id=i width=1e30 height=nan xlink:href=\"" + tiny + u"\"/>",
      u"<image id=i width=0 height=0 xlink:href=\"" + tiny + u"\"/>",
      u"<image id=i xlink:href=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB\"/>",
      u"<image id=i xlink:href=\"data:image/png;base64,\"/>",
      u"<image id=i x=-1e38 y=1e38 width=-5 xlink:href=\"" + tiny + u"\"/>",
  };
  for (const String& c : kCases) {
    Page(u"<svg width=50 height=50>" + c + u"</svg>", 50, 50);
    const TRectF o = As<TSVGImageElement>("i")->Box().OuterRect;
    EXPECT_TRUE(std::isfinite(o.Left) && std::isfinite(o.Top) && std::isfinite(o.Right) && std::isfinite(o.Bottom))
        << ToUTF8(c);
  }
}

TEST_F(SvgImage, HitInsideItsBoxThroughItsTransform) {
  Page(u"<svg width=200 height=200><image id=i x=10 y=10 width=40 height=20 transform='translate(100 0)' "
       u"xlink:href=\"" +
           SolidPNGUrl(4, 2, 0xFF00FF00) + u"\"/></svg>",
       200, 200);
  auto* img = As<TSVGImageElement>("i");
  EXPECT_TRUE(img->HitTestLineBlocks(120, 20, 0, 0, false, false));
  EXPECT_FALSE(img->HitTestLineBlocks(20, 20, 0, 0, false, false));
  EXPECT_FALSE(img->HitTestLineBlocks(120, 20, 0, 0, false, true));
}

TEST_F(SvgImage, FixturesDrawAsRsvgDraws) {
  const struct {
    const char* Name;
    const char* Design;  // what the design answers in place of SVG's, if anything
  } kFixtures[] = {
      {"icons", nullptr},
      {"diff_ratio", "a picture given one side only takes the other from its ratio (rsvg: its own size, centred)"},
  };
  for (const auto& fx : kFixtures) {
    const std::string base = std::string("tests/fixtures/svg/image/") + fx.Name;
    std::ifstream f(base + ".svg"), p(base + ".png", std::ios::binary);
    ASSERT_TRUE(f && p) << base;
    const std::string text((std::istreambuf_iterator<char>(f)), {}), bytes((std::istreambuf_iterator<char>(p)), {});
    TImagePixels px;
    ASSERT_TRUE(ReadPNG(reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), px, true)) << base;
    auto want = std::make_unique<THtBitmapData>();
    want->SetData(std::move(px.Data), px.Width, px.Height, px.Bits);
    Page(UTF8ToString(text), want->Width(), want->Height());
    if (const char* dump = std::getenv("VM_SVG_DUMP"))
      Bitmap->Canvas().SaveToPNG(UTF8ToString(std::string(dump) + "/" + fx.Name + ".png"));
    Integer differ = 0;
    for (Integer y = 0; y < want->Height(); ++y)
      for (Integer x = 0; x < want->Width(); ++x)
        if (!NearDistance(Pixel(x, y), want->GetPixel(x, y))) ++differ;
    // Scaled pictures are filtered a little differently at their edges.
    EXPECT_LE(differ, want->Width() * want->Height() * 3 / 100) << fx.Name << (fx.Design ? std::string(" (design: ") + fx.Design + ")" : "");
  }
}

// Words of a paragraph inside a foreignObject of an svg with a viewBox, at their
// page positions (the viewBox maps one unit to one pixel), against chromium's.
TEST_F(SvgImage, ForeignObjectParagraphLinesAsChromium) {
  std::ifstream page("tests/fixtures/svg/foreign.html"), golden("tests/fixtures/svg/foreign_words.txt");
  ASSERT_TRUE(page && golden);
  Page(UTF8ToString(std::string((std::istreambuf_iterator<char>(page)), {})), 400, 300);
  TElement* fo = E("fo");
  TElement* para = E("p");
  ASSERT_TRUE(fo && para && fo->Is<TSVGForeignObject>());
  std::vector<THtLineBlock*> ours;
  for (THtNode* c : para->Children())
    if (auto* t = dynamic_cast<TTextElement*>(c))
      for (Integer i = 0; i < t->LineBlocks().Count(); ++i)
        if (THtLineBlock* b = t->LineBlocks().GetBlock(i); b->Flags.Contains(trfText) && !b->Flags.Contains(trfSpace))
          ours.push_back(b);
  std::string line;
  size_t k = 0;
  while (std::getline(golden, line)) {
    std::istringstream in(line);
    std::string word;
    double x, y;
    ASSERT_TRUE(in >> word >> x >> y) << line;
    ASSERT_LT(k, ours.size()) << word;
    THtLineBlock* b = ours[k++];
    // A blank folded into the word's block is no part of it.
    EXPECT_EQ(ToUTF8(b->Text().substr(0, size_t(b->Count - (b->BlankFolded() ? 1 : 0)))), word);
    // The paragraph's content box in the page: the svg's origin, the
    // foreignObject's x and y, the paragraph's place in it.
    const TRectF svg = E("s")->InnerRect(), box = para->InnerRect();
    EXPECT_NEAR(svg.Left + fo->Box().OuterRect.Left + box.Left + b->Left, x, 2) << word;
    EXPECT_NEAR(svg.Top + fo->Box().OuterRect.Top + box.Top + b->Top, y, 2) << word;
  }
  EXPECT_EQ(k, ours.size());
}


// A foreignObject outside any svg has the document as its container, but its box
// sits in the flow of the block around it (here another foreignObject): after
// layouts at two widths every chain link is answered by the neighbour, and the
// document frees its boxes in any order (a use after free under the sanitizers
// before).
TEST_F(SvgImage, ForeignObjectsOutsideAnSvgKeepTheirChainLinked) {
  for (const char16_t* html :
       {u"<foreignObject><i><foreignObject>a</foreignObject>b</i></foreignObject>",
        u"<b>x<foreignObject id=f><i>y<foreignObject>a<foreignObject>c</foreignObject></foreignObject>b</i>z"
        u"</foreignObject>w</b>"}) {
    SCOPED_TRACE(ToUTF8(html));
    NewDocument();
    Load(html);
    for (Integer w : {200, 20}) {
      Doc->CalcSize(w, 100);
      Integer blocks = 0;
      for (THtNode* n = Doc.get(); n; n = n->NextNode()) {
        auto* e = dynamic_cast<TElement*>(n);
        for (Integer i = 0; e && i < e->LineBlocks().Count(); ++i, ++blocks) {
          THtLineBlock* b = e->LineBlocks().GetBlock(i);
          if (b->NextBlock) EXPECT_EQ(b->NextBlock->PreviousBlock, b);
          if (b->PreviousBlock) EXPECT_EQ(b->PreviousBlock->NextBlock, b);
        }
      }
      EXPECT_GT(blocks, 4);
    }
    Doc.reset();
  }
}

}  // namespace
