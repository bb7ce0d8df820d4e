// A PDF document's picture: its first page drawn at the page's own size (not
// paged as printed HTML), fitted into a maximum size.
#include <gtest/gtest.h>

#include "images/imageconverter.h"
#include "images/images_init.h"
#include "pdf/pdfdocument.h"
#include "pdffilemaker.h"
#include "pdfbytes.h"
#include "readerstest.h"
#include "tests/images/pictureengine.h"

namespace {

class PDFPicture : public TReadersTest {
 protected:
  static void SetUpTestSuite() {
    StartPictureEngine();
    InitializeImages();
  }
  static void TearDownTestSuite() { StopPictureEngine(); }
  IPtr<THtImageConverter> Conv{new THtImageConverter};
};

// The left half of a Letter page (612 x 792 pt, 816 x 1056 px) red.
const char* const kHalfRed = "1 0 0 rg 0 0 306 792 re f";

TEST_F(PDFPicture, FirstPageAtItsOwnSize) {
  TPDFDocument d;
  d.LoadFromBytes(B(OnePagePDF(kHalfRed)));
  ASSERT_EQ(d.GetPartCount(), 1);
  struct TCase {
    Integer MaxW, MaxH, W, H;
  } const cases[] = {{0, 0, 816, 1056}, {408, 0, 408, 528}, {0, 100, 77, 100}, {2000, 2000, 816, 1056}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MaxW * 10000 + c.MaxH);
    TBytes png;
    ASSERT_TRUE(d.RenderToPNG(png, c.MaxW, c.MaxH));
    THtBitmapData px;
    ASSERT_TRUE(Conv->DecodePNG(png, px));
    EXPECT_EQ(px.Width(), c.W);
    EXPECT_EQ(px.Height(), c.H);
    // Scaled with the page: red up to the middle, white after it.
    EXPECT_EQ(px.GetPixel(c.W / 4, c.H / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px.GetPixel(c.W * 3 / 4, c.H / 2) & 0xFFFFFF, 0xFFFFFFu);
  }
  // A page the document does not have gives no picture.
  const String html = u"<style>" + d.GetCSS() + u"</style>" + d.GetPart(0)->GetHTML();
  THtBytes png{1};
  EXPECT_FALSE(Conv->HTMLtoPNG(&d, html, 1, 0, 0, png));
  EXPECT_TRUE(png.empty());
  EXPECT_TRUE(Conv->HTMLtoPNG(&d, html, 0, 0, 0, png));
}

}  // namespace
