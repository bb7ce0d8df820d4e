// A presentation's picture: its first slide at the slide's own size (not paged
// as printed HTML), fitted into a maximum size; a slide the deck lacks gives none.
#include <gtest/gtest.h>

#include "images/imageconverter.h"
#include "slidestest.h"
#include "tests/images/pictureengine.h"

TEST(SlidePicture, FirstSlideAtItsOwnSize) {
  StartPictureEngine();
  auto d = SlideTestDocument(SlideTestDeck({SlideTestPlaceholder("type=\"title\"", "One"),
                                            SlideTestPlaceholder("type=\"title\"", "Two")}));
  ASSERT_EQ(d->GetPartCount(), 2);
  IPtr<THtImageConverter> conv{new THtImageConverter};
  const struct {
    Integer MaxW, MaxH, W, H;
  } cases[] = {{0, 0, 960, 720}, {480, 0, 480, 360}, {0, 72, 96, 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MaxW * 10000 + c.MaxH);
    TBytes png;
    ASSERT_TRUE(d->RenderToPNG(png, c.MaxW, c.MaxH));
    THtBitmapData px;
    ASSERT_TRUE(conv->DecodePNG(png, px));
    EXPECT_EQ(px.Width(), c.W);
    EXPECT_EQ(px.Height(), c.H);
  }
  const String html = u"<style>" + d->GetCSS() + u"</style>" + d->GetPart(0)->GetHTML();
  THtBytes png;
  EXPECT_TRUE(conv->HTMLtoPNG(d.get(), html, 1, 0, 0, png));
  EXPECT_FALSE(conv->HTMLtoPNG(d.get(), html, 2, 0, 0, png));
  EXPECT_TRUE(png.empty());
  StopPictureEngine();
}
