// The image sniffers against `file --mime-type` on real files: every file of the
// Adwaita icon theme (PNG, SVG, cursors, caches, theme text), the codec fixtures and
// ImageMagick copies of theme icons in the other formats. The table is made by
// tools/golden/image_sniffing.py.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "draw/image.h"

namespace {

Byte FormatOfMime(const std::string& mime) {
  static const std::map<std::string, Byte> kFormats = {
      {"image/bmp", ifBMP},     {"image/x-ms-bmp", ifBMP},
      {"image/jpeg", ifJPEG},   {"image/png", ifPNG},
      {"image/gif", ifGIF},     {"image/svg+xml", ifSVG},
      {"image/vnd.microsoft.icon", ifICO}, {"image/x-icon", ifICO},
      {"image/tiff", ifTIFF}};
  const auto it = kFormats.find(mime);
  return it == kFormats.end() ? Byte(ifNone) : it->second;
}

bool ReadFile(const std::string& path, TBytes& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

TEST(ImageSniffing, AgreesWithFileOnRealFiles) {
  std::ifstream table("tests/fixtures/draw/sniff.tsv");
  ASSERT_TRUE(table) << "tests/fixtures/draw/sniff.tsv";
  std::string line;
  bool themeSeen = false;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string path = line.substr(0, tab), mime = line.substr(tab + 1);
    TBytes b;
    // Another release of the theme may lack a file; the fixtures are always there.
    if (!ReadFile(path, b)) {
      EXPECT_EQ(path[0], '/') << "missing fixture " << path;
      continue;
    }
    if (path[0] == '/') themeSeen = true;
    const Byte want = FormatOfMime(mime);
    EXPECT_EQ(THtImage::SniffFormat(b.data(), b.size()), want) << path << " " << mime;
    EXPECT_EQ(THtImage::IsPNG(b), want == ifPNG) << path;
    EXPECT_EQ(THtImage::IsJPEG(b), want == ifJPEG) << path;
    EXPECT_EQ(THtImage::IsGIF(b), want == ifGIF) << path;
    EXPECT_EQ(THtImage::IsBMP(b), want == ifBMP) << path;
    EXPECT_EQ(THtImage::IsSVG(b), want == ifSVG) << path;
  }
  if (!themeSeen) GTEST_SKIP() << "adwaita-icon-theme is not installed";
}

}  // namespace
