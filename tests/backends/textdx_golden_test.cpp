// The default canvas's fonts and text against outside tools, through tables
// their kept scripts wrote (tools/golden/fontdx_metrics.py, text_widths.py,
// fontdx_faces.py).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/canvasgp.h"
#include "backends/fontdx.h"
#include "backends/textobjectdx.h"
#include "rtl/sysutils.h"

namespace {

std::vector<std::vector<std::string>> Rows(const char* Name) {
  std::ifstream in(std::string("tests/fixtures/backends/") + Name);
  EXPECT_TRUE(in) << Name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream s(line);
    std::string c;
    while (std::getline(s, c, '\t')) cells.push_back(c);
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

THtFontDX* Font(const std::string& Family, double Height, THtFontStyles Style = {},
                const std::string& Feature = "") {
  std::vector<String> features;
  if (!Feature.empty()) features.push_back(UTF8ToString(Feature));
  THtFont* f = THtCanvasDX::ClassInfo().SharedFontCollection()->GetFont(UTF8ToString(Family), Single(Height), Style,
                                                                        features);
  f->FontFeatureSettings = features;
  return static_cast<THtFontDX*>(f);
}

String Unescape(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i)
    if (S[i] == '\\' && i + 1 < S.size() && S[i + 1] == 't')
      out += '\t', ++i;
    else
      out += S[i];
  return UTF8ToString(out);
}

String BaseName(const String& Path) { return Path.substr(Path.rfind(u'/') + 1); }

}  // namespace

// fontTools' tables by the matching formulas (the issue allows half a pixel; the
// formulas are the same, so they agree to rounding).
TEST(TextDXGolden, MetricsAgreeWithFontTools) {
  for (const auto& r : Rows("fontdx_metrics.tsv")) {
    ASSERT_EQ(r.size(), 8u);
    THtFontDX* f = Font(r[0], std::stod(r[1]));
    const std::string what = r[0] + " " + r[1];
    EXPECT_EQ(BaseName(f->Font->RasterFont()->FaceFile()), UTF8ToString(r[2])) << what;
    EXPECT_NEAR(f->Ascent, std::stod(r[3]), 1e-3) << what;
    EXPECT_NEAR(f->Descent, std::stod(r[4]), 1e-3) << what;
    EXPECT_NEAR(f->Underline, std::stod(r[5]), 1e-3) << what;
    EXPECT_EQ(f->UnderlineHeight, std::stoi(r[6])) << what;
    EXPECT_NEAR(f->Strike, std::stod(r[7]), 1e-3) << what;
  }
}

// The GDI+-role canvas measures the same lines (default features) to the same sums.
TEST(TextGPGolden, WidthsAgreeWithHarfBuzz) {
  THtFont* f = THtCanvasGP::ClassInfo().SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {}, {});
  for (const auto& r : Rows("text_widths.tsv")) {
    ASSERT_EQ(r.size(), 4u);
    if (r[0] != "width" || !r[1].empty()) continue;
    EXPECT_NEAR(THtCanvasGP::ClassInfo().MeasureString(Unescape(r[2]), f, THtTextStyle(), 1, 1, -1), std::stod(r[3]),
                0.01)
        << r[2];
  }
}

// MeasureString against the sums of hb-shape's advances, and the left ends of
// clusters in text objects against their running sums.
TEST(TextDXGolden, WidthsAndRangesAgreeWithHarfBuzz) {
  Integer widths = 0, lefts = 0;
  for (const auto& r : Rows("text_widths.tsv")) {
    ASSERT_EQ(r.size(), 4u);
    THtFontDX* f = Font("DejaVu Sans", 16, {}, r[1]);
    const String text = Unescape(r[2]);
    if (r[0] == "width") {
      EXPECT_NEAR(THtCanvasDX::ClassInfo().MeasureString(text, f, THtTextStyle(), 1, 1, -1), std::stod(r[3]), 0.01)
          << r[1] << " " << r[2];
      ++widths;
      continue;
    }
    THtCanvasDX c;
    std::unique_ptr<THtTextObject> o(c.CreateTextObject(text, f, THtTextStyle(), {0, 0, 1000, 30}, 1, -1));
    auto* dx = static_cast<THtTextObjectDX*>(o.get());
    ASSERT_TRUE(dx->Layout);
    std::istringstream pairs(r[3]);
    std::string p;
    while (pairs >> p) {
      const size_t colon = p.find(':');
      const UINT32 i = UINT32(std::stoul(p.substr(0, colon)));
      DWRITE_HIT_TEST_METRICS m[4];
      UINT32 n = 0;
      dx->Layout->HitTestTextRange(i, 1, 0, 0, m, 4, &n);
      ASSERT_GE(n, 1u) << r[2] << " " << i;
      EXPECT_NEAR(m[0].left, std::stod(p.substr(colon + 1)), 0.01) << r[1] << " " << r[2] << " " << i;
      ++lefts;
    }
  }
  EXPECT_EQ(widths, 21);
  EXPECT_GT(lefts, 200);
}

// The face drawn is the file fc-match gives for what the matching rules make
// of the request.
TEST(TextDXGolden, FacesAreFontconfigsMatches) {
  for (const auto& r : Rows("fontdx_faces.tsv")) {
    ASSERT_EQ(r.size(), 4u);
    THtFontStyles st;
    for (char c : r[1]) st.Include(c == 'b' ? hfsBold : c == 'i' ? hfsItalic : c == 'l' ? hfsLight : hfsUltraLight);
    THtFontDX* f = Font(r[0], 16, st);
    EXPECT_EQ(BaseName(f->Font->RasterFont()->FaceFile()), UTF8ToString(r[2])) << r[0] << " " << r[1] << " " << r[3];
  }
}
