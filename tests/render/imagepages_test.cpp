// Pages of pictures (PNG, JPEG, GIF, SVG and data URLs at their own and other
// sizes), background pictures and box shadows painted as docprobe png paints
// them, beside chromium's colours every few pixels
// (tests/fixtures/images/pages/pages.golden, from tools/golden/image_pages.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cairo_page.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "vcl/graphics.h"

namespace {

struct TGoldenPage {
  Integer Width = 0, Height = 0, Step = 8;
  std::vector<Cardinal> Colors;  // RGB, rows top to bottom
};

std::map<std::string, TGoldenPage> ReadGolden() {
  std::map<std::string, TGoldenPage> pages;
  std::ifstream f("tests/fixtures/images/pages/pages.golden");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name, psnr, ae, samples;
    TGoldenPage p;
    if (!(in >> name >> p.Width >> p.Height >> psnr >> ae >> samples)) continue;
    std::istringstream ss(samples);
    for (std::string c; std::getline(ss, c, ',');) p.Colors.push_back(Cardinal(std::stoul(c, nullptr, 16)));
    pages[name] = p;
  }
  return pages;
}

class ImagePages : public CairoPageTest {
 protected:
  // The page laid out at the golden size and painted into a bitmap.
  std::unique_ptr<TBitmap> Paint(const std::string& Name, const TGoldenPage& G) {
    const std::string page = "tests/fixtures/images/pages/" + Name + ".html";
    THtDocument* d = NewDocument();
    d->ClientWidth = G.Width;
    d->ClientHeight = G.Height;
    d->DeviceWidth = G.Width;
    d->CurrentFile = IncludeTrailingPathDelimiter(GetCurrentDir()) + UTF8ToString(page);
    d->Parse(AnsiToString(ReadFileBytes(page)));
    d->CalcSize(G.Width, G.Height);
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(G.Width, G.Height);
    const TRect all{0, 0, G.Width, G.Height};
    d->Draw(&bmp->Canvas(), all, all, 0, 0, 0);
    return bmp;
  }
};

// The share of chromium's sample points that ours matches within 10 % per
// channel. Pictures and backgrounds agree but for resampling at edges; shadows
// differ by design: a blur is a Gaussian whose deviation is the whole blur
// length (chromium's is half of it), and only the first shadow, without its
// spread, is drawn.
TEST_F(ImagePages, PicturesBackgroundsAndShadowsBesideChromium) {
  const auto golden = ReadGolden();
  ASSERT_EQ(golden.size(), 3u) << "run from the source root";
  const struct {
    const char* Name;
    double MinShare;
  } cases[] = {{"pictures", 0.995}, {"backgrounds", 0.995}, {"shadows", 0.93}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TGoldenPage& g = golden.at(c.Name);
    const auto bmp = Paint(c.Name, g);
    size_t i = 0, hit = 0;
    std::string misses;
    for (Integer y = g.Step / 2; y < g.Height; y += g.Step)
      for (Integer x = g.Step / 2; x < g.Width; x += g.Step, ++i) {
        ASSERT_LT(i, g.Colors.size());
        const Byte* p = bmp->ScanLine(y) + 4 * x;
        const Cardinal ref = g.Colors[i];
        const bool same = std::abs(Integer(p[2]) - Integer(ref >> 16 & 255)) <= 26 &&
                          std::abs(Integer(p[1]) - Integer(ref >> 8 & 255)) <= 26 &&
                          std::abs(Integer(p[0]) - Integer(ref & 255)) <= 26;
        hit += same;
        if (!same && misses.size() < 200) misses += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    EXPECT_EQ(i, g.Colors.size());
    EXPECT_GE(double(hit) / double(i), c.MinShare) << hit << " of " << i << "; first misses:" << misses;
  }
}

}  // namespace
