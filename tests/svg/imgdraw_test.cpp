// img elements drawn through the default canvas: a decoded data-URL picture lands
// in its content box, an SVG picture draws as its recording, and the data URL is
// written back whole when the element is serialised.
#include "core/urlcoding.h"
#include "draw/image.h"
#include "imaging/pngcodec.h"
#include "render/imageelement.h"
#include "svg_test_util.h"

namespace {

// A W x H opaque PNG of one colour (ARGB).
TBytes SolidPNG(Integer W, Integer H, Cardinal Color) {
  TImagePixels px;
  px.Allocate(W, H, 32);
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) std::memcpy(px.ScanLine(y) + 4 * x, &Color, 4);
  TBytes out;
  EXPECT_TRUE(WritePNG(px.View(), out));
  return out;
}

class ImgDraw : public SvgTest {
 protected:
  // Lays the img out by hand at (X, Y) at its own size and paints it.
  TImageElement* PaintImg(const String& Html, const String& Css, Single X, Single Y) {
    Load(Html, Css);
    auto* img = As<TImageElement>("i");
    if (!img) return nullptr;
    Single w, h;
    img->GetIntrinsicSize(w, h);
    img->ApplySizeLimits();
    img->WritableBox().OuterRect = {X, Y, X + img->WritableBox().ContentWidth, Y + img->WritableBox().ContentHeight};
    img->CalcRects();
    img->GetStyle()->CalculatedOpacity = 1;
    BeginScene(60, 40);
    img->DrawInline(nullptr, THtDrawInfo{});
    Canvas->EndScene();
    return img;
  }
};

TEST_F(ImgDraw, DataUrlPictureFillsItsBoxAndIsWrittenBack) {
  const String b64 = BytesToBase64(SolidPNG(4, 2, 0xFFFF0000));
  TImageElement* img =
      PaintImg(u"<img id=i src=\"data:image/png;base64," + b64 + u"\">", u"#i{width:20px}", 10, 5);
  ASSERT_TRUE(img && img->Loaded());
  EXPECT_EQ(img->HI->Width, 4);
  EXPECT_EQ(img->Box().ContentHeight, 10);
  EXPECT_EQ(Pixel(11, 6) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(28, 14) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(31, 6) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(11, 16) & 0xFFFFFF, 0xFFFFFFu);
  // Held once: the attribute is empty, the picture keeps the bytes.
  EXPECT_EQ(img->GetAttribute(u"src"), u"");
  const String html = img->GetOuterHTML();
  // BytesToBase64 breaks lines, which the attribute writer escapes.
  EXPECT_NE(html.find(u"src=\"data:image/png;base64," + b64.substr(0, 60)), String::npos) << ToUTF8(html);
  EXPECT_NE(html.find(b64.substr(b64.size() - 20) + u"\""), String::npos) << ToUTF8(html);
  EXPECT_EQ(img->GetAttribute(u"src"), u"");
}

TEST_F(ImgDraw, SvgPictureDrawsAsItsRecording) {
  TImageElement* img = PaintImg(
      u"<img id=i src=\"data:image/svg+xml,<svg width='20' height='10'><rect width='10' height='10' "
      u"fill='blue'/></svg>\">",
      u"", 0, 0);
  ASSERT_TRUE(img && img->Loaded());
  EXPECT_TRUE(img->HI->Vector);
  EXPECT_EQ(img->Box().ContentWidth, 20);
  EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(Pixel(15, 5) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
