// Decoders against the golden tables of tools/golden/image_codecs.py: pixels as
// ImageMagick, djpeg and PIL decode them, frame properties as gifsicle and identify
// report them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "imaging/gifreader.h"
#include "rtl/fileutils.h"
#include "images/imageconverter.h"
#include "imagetest.h"

namespace {

const std::string kDir = "tests/fixtures/images/";

struct Converter {
  IPtr<THtImageConverter> C{new THtImageConverter};
  THtImageConverter* operator->() const { return C.get(); }
};

// Checks a "decode <file> <bits> <w> <h> <crc>" or "decode <file> fail" line.
void CheckDecode(const std::string& APath, std::istringstream& ALine) {
  std::string bits;
  ALine >> bits;
  const TBytes data = ReadFileBytes(APath);
  ASSERT_FALSE(data.empty()) << APath;
  Converter c;
  THtBitmapData* raw = reinterpret_cast<THtBitmapData*>(1);
  const bool ok = c->DecodePNG(data, raw);
  std::unique_ptr<THtBitmapData> res(raw);
  if (bits == "fail") {
    EXPECT_FALSE(ok) << APath;
    EXPECT_EQ(raw, nullptr) << APath;
    return;
  }
  ASSERT_TRUE(ok) << APath;
  Integer w, h;
  std::string crc;
  ALine >> w >> h >> crc;
  EXPECT_EQ(res->PixelBits(), std::stoi(bits)) << APath;
  EXPECT_EQ(res->Width(), w) << APath;
  EXPECT_EQ(res->Height(), h) << APath;
  EXPECT_EQ(RowsCrc(*res), crc) << APath;
}

TEST(ImageCodecs, FixturesMatchOtherDecoders) {
  std::ifstream golden(kDir + "codecs.golden");
  ASSERT_TRUE(golden.good());
  std::string text;
  THtGifReader gif;
  std::string gifName;
  while (std::getline(golden, text)) {
    std::istringstream line(text);
    std::string kind, name;
    line >> kind >> name;
    SCOPED_TRACE(text);
    if (kind == "decode") {
      CheckDecode(kDir + name, line);
    } else if (kind == "jpeg") {
      // Packed rows of 1, 3 or 4 bytes per pixel whatever the width.
      Integer bpp, w, h;
      std::string crc;
      line >> bpp >> w >> h >> crc;
      TBytes data = ReadFileBytes(kDir + name);
      Integer format = -1;
      Converter c;
      ASSERT_TRUE(c->DecodeJPEG(data, format));
      EXPECT_EQ(format, bpp);
      EXPECT_EQ(data.size(), size_t(w) * h * bpp);
      if (crc != "-") {
        EXPECT_EQ(Crc(data.data(), data.size()), crc);
      }
    } else if (kind == "gif") {
      Integer sw, sh, loops;
      size_t frames;
      line >> sw >> sh >> loops >> frames;
      const TBytes data = ReadFileBytes(kDir + name);
      ASSERT_TRUE(gif.Load(data.data(), data.size()));
      gifName = name;
      EXPECT_EQ(gif.Width(), sw);
      EXPECT_EQ(gif.Height(), sh);
      EXPECT_EQ(gif.LoopCount(), loops);
      EXPECT_EQ(gif.Frames().size(), frames);
      // The converter gives the first frame on the logical screen.
      Converter c;
      THtBitmapData* raw = nullptr;
      ASSERT_TRUE(c->DecodeGIF(data, raw));
      std::unique_ptr<THtBitmapData> first(raw);
      EXPECT_EQ(first->PixelBits(), 32);
      EXPECT_EQ(first->Width(), sw);
    } else if (kind == "frame") {
      ASSERT_EQ(name, gifName);
      size_t i;
      Integer x, y, w, h, delay, disposal, transparent;
      std::string crc;
      line >> i >> x >> y >> w >> h >> delay >> disposal >> transparent >> crc;
      ASSERT_LT(i, gif.Frames().size());
      const THtGifFrame& f = gif.Frames()[i];
      EXPECT_EQ(f.R, (TRect{x, y, x + w, y + h}));
      EXPECT_EQ(f.Delay, delay);
      EXPECT_EQ(f.Disposal, disposal);
      EXPECT_EQ(f.TransparentIndex, transparent);
      EXPECT_EQ(Crc(f.Pixels.data(), f.Pixels.size()), crc);
    } else {
      FAIL() << "unknown line";
    }
  }
}

// Every PNG of the icon themes, decoded as ImageMagick decodes it. Pictures from
// packages other than the icon theme are checked when installed.
TEST(ImageCodecs, ThemeIconsMatchImageMagick) {
  std::ifstream golden(kDir + "icons.golden");
  ASSERT_TRUE(golden.good());
  if (!FileExists(u"/usr/share/icons/Adwaita/index.theme")) GTEST_SKIP() << "adwaita-icon-theme is not installed";
  std::string text;
  while (std::getline(golden, text)) {
    std::istringstream line(text);
    std::string kind, path;
    line >> kind >> path;
    const bool adwaita = path.rfind("/usr/share/icons/Adwaita/", 0) == 0;
    if (!adwaita && !std::ifstream(path).good()) continue;
    SCOPED_TRACE(text);
    CheckDecode(path, line);
  }
}

}  // namespace
