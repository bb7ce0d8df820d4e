// The SVG fixtures of tests/fixtures/svg/rsvg painted and compared with what
// rsvg-convert draws for them (PNGs made by tools/golden/svg_rsvg.sh). Where the
// design answers differently from SVG, the PNG is rsvg's picture of the design's
// answer (NAME.expect.svg) and the row says what differs.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "imaging/pngcodec.h"
#include "svg_test_util.h"

namespace {

using SvgRsvg = SvgTest;

struct Fixture {
  const char* Name;
  Integer Allowed;  // pixels that may differ by more than the fuzz
  const char* Design;  // what the design answers in place of SVG's, if anything
};

const Fixture kFixtures[] = {
    {"strokes", 5, nullptr},
    {"dashes", 15, nullptr},
    {"fillrule", 5, nullptr},
    {"gradients", 5, nullptr},
    {"clip", 5, nullptr},
    {"nested", 5, nullptr},
    {"use", 5, nullptr},
    {"transforms", 5, nullptr},
    {"shapes", 20, nullptr},
    {"diff_align", 5, "preserveAspectRatio's align is not read: the drawing is always centred"},
    {"diff_shapeclip", 5, "rect, circle, ellipse and line are not clipped by clip-path"},
    {"diff_clippath", 5, "a clipPath's transform and clipPathUnits are not applied"},
    {"diff_radial", 5,
     "radial percentages are of the box's larger side (no bounding-box stretch), and the back end mirrors "
     "past the radius"},
    {"diff_use", 5, "use width and height (and a symbol's viewBox) and a bare href are not read"},
    {"diff_rx", 5, "rx alone rounds with ry 0 (square corners), ry does not follow rx"},
    {"diff_inherit", 5,
     "stroke-width, joins and caps are not inherited; stroke-width 0 paints one unit"},
};

// Each channel within 10 % of the full range.
bool Near(Cardinal A, Cardinal B) {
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
      s->OuterRect = {0, 0, Single(w), Single(h)};
      s->CalcRects();
    }
}

TEST_F(SvgRsvg, FixturesDrawAsRsvgDraws) {
  const char* dump = std::getenv("VM_SVG_DUMP");  // a folder to write our pictures to
  for (const Fixture& f : kFixtures) {
    const std::string base = std::string("tests/fixtures/svg/rsvg/") + f.Name;
    std::ifstream svg(base + ".svg"), png(base + ".png", std::ios::binary);
    ASSERT_TRUE(svg && png) << base;
    const std::string text((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
    const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    TImagePixels px;
    ASSERT_TRUE(ReadPNG(reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), px, true)) << base;
    auto want = std::make_unique<THtBitmapData>();
    want->SetData(std::move(px.Data), px.Width, px.Height, px.Bits);
    NewDocument();
    Load(UTF8ToString(text));
    PlaceAll(Doc.get());
    TSVGElement* root = nullptr;
    for (THtNode* n = Doc.get(); n && !root; n = n->NextNode())
      if (n->Is<TSVGElement>()) root = static_cast<TSVGElement*>(n);
    ASSERT_TRUE(root) << base;
    PaintSvg(root, want->Width(), want->Height());
    if (dump) Bitmap->Canvas().SaveToPNG(UTF8ToString(std::string(dump) + "/" + f.Name + ".png"));
    Integer differ = 0;
    for (Integer y = 0; y < want->Height(); ++y)
      for (Integer x = 0; x < want->Width(); ++x)
        if (!Near(Pixel(x, y), want->GetPixel(x, y))) ++differ;
    EXPECT_LE(differ, f.Allowed) << f.Name << (f.Design ? std::string(" (design: ") + f.Design + ")" : "");
  }
}

}  // namespace
