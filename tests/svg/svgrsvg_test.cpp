// The SVG fixtures of tests/fixtures/svg/rsvg painted and compared with what
// rsvg-convert draws for them (PNGs made by tools/golden/svg_rsvg.sh). Where the
// design answers differently from SVG, the PNG is rsvg's picture of the design's
// answer (NAME.expect.svg) and the row says what differs.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/pngcodec.h"
#include "svg_test_util.h"

namespace {

struct Fixture {
  const char* Name;
  Integer Allowed;  // pixels that may differ by more than the fuzz
  const char* Design;  // what the design answers in place of SVG's, if anything
};

const Fixture kFixtures[] = {
    {"strokes", 5, nullptr},
    {"dashes", 5, nullptr},
    {"fillrule", 5, nullptr},
    {"gradients", 5, nullptr},
    {"clip", 5, nullptr},
    {"nested", 5, nullptr},
    {"use", 5, nullptr},
    {"useprops", 5, nullptr},
    {"transforms", 5, nullptr},
    {"shapes", 5, nullptr},
    {"flips", 5, nullptr},
    {"paintservers", 5, nullptr},
    {"thinstrokes", 5, nullptr},
    {"fallbacks", 5, nullptr},
    {"unrendered", 5, nullptr},
    {"diff_align", 5, "preserveAspectRatio's align is not read: the drawing is always centred"},
    {"diff_shapeclip", 5, "rect, circle, ellipse and line are not clipped by clip-path"},
    {"diff_clippath", 5, "a clipPath's transform and clipPathUnits are not applied"},
    {"diff_radial", 5, nullptr},
    {"diff_use", 5, "use width and height (and a symbol's viewBox) and a bare href are not read"},
    {"diff_rx", 5, nullptr},
    {"diff_inherit", 5, "stroke-width 0 paints one unit"},
};

// Each channel within 10 % of the full range.
bool NearPerChannel(Cardinal A, Cardinal B) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = int(A >> shift & 0xFF), b = int(B >> shift & 0xFF);
    if (std::abs(a - b) > 25) return false;
  }
  return true;
}

// Every svg of the page sized by its intrinsic size, as layout will.
void PlaceAll(THtDocument* Doc) {
  for (THtNode* n = Doc; n; n = n->NextNode())
    if (auto* s = dynamic_cast<TSVGElement*>(n)) {
      Integer w, h;
      bool keep;
      s->CalcIntrinsicSize(w, h, keep);
      s->WritableBox().OuterRect = {0, 0, Single(w), Single(h)};
      s->CalcRects();
    }
}

std::string ReadFile(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class SvgRsvg : public SvgTest {
 protected:
  // Paints BASE.svg and counts the pixels that are not Near rsvg's BASE.png;
  // -1 when a file is missing or holds no svg.
  Integer Differing(const std::string& Base, bool (*Near)(Cardinal, Cardinal)) {
    const std::string text = ReadFile(Base + ".svg"), bytes = ReadFile(Base + ".png");
    TImagePixels px;
    if (text.empty() || !ReadPNG(reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), px, true)) return -1;
    auto want = std::make_unique<THtBitmapData>();
    want->SetData(std::move(px.Data), px.Width, px.Height, px.Bits);
    NewDocument();
    Load(UTF8ToString(text));
    PlaceAll(Doc.get());
    TSVGElement* root = nullptr;
    for (THtNode* n = Doc.get(); n && !root; n = n->NextNode())
      if (n->Is<TSVGElement>()) root = static_cast<TSVGElement*>(n);
    if (!root) return -1;
    PaintSvg(root, want->Width(), want->Height());
    if (const char* dump = std::getenv("VM_SVG_DUMP"))  // a folder to write our pictures to
      Bitmap->Canvas().SaveToPNG(UTF8ToString(std::string(dump) + "/" + std::filesystem::path(Base).filename().string() + ".png"));
    Integer differ = 0;
    for (Integer y = 0; y < want->Height(); ++y)
      for (Integer x = 0; x < want->Width(); ++x)
        if (!Near(Pixel(x, y), want->GetPixel(x, y))) ++differ;
    return differ;
  }
};

TEST_F(SvgRsvg, FixturesDrawAsRsvgDraws) {
  for (const Fixture& f : kFixtures) {
    const Integer differ = Differing(std::string("tests/fixtures/svg/rsvg/") + f.Name, NearPerChannel);
    ASSERT_GE(differ, 0) << f.Name;
    EXPECT_LE(differ, f.Allowed) << f.Name << (f.Design ? std::string(" (design: ") + f.Design + ")" : "");
  }
}

// Glyph cells of the DejaVuSans table as the program writes them (lower-case
// viewbox, no namespace): the lowest-scoring cells of the whole table and a few
// plain letters, picked by tools/golden/svg_glyphtable_rsvg.py.
TEST_F(SvgRsvg, GlyphCellsDrawAsRsvgDraws) {
  std::vector<std::string> bases;
  for (const auto& e : std::filesystem::directory_iterator("tests/fixtures/svg/glyphs"))
    if (e.path().extension() == ".svg") bases.push_back((e.path().parent_path() / e.path().stem()).string());
  ASSERT_FALSE(bases.empty());
  for (const std::string& base : bases) {
    const Integer differ = Differing(base, NearDistance);
    ASSERT_GE(differ, 0) << base;
    EXPECT_LE(differ, 5) << base;
  }
}

}  // namespace
