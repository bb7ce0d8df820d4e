// Real pages through the recording and SVG canvases. With VM_PAINTER_OUT set to a
// folder, every page is also written there for tools/check/canvas_pages.sh: the
// SVG page documents and their text rules, the Cairo test canvas's PNG of the
// same painting and the saved recorded drawing of each page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "draw/draw_init.h"
#include "draw/metacanvas.h"
#include "draw/svgcanvas.h"
#include "painter.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "testcanvas.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char16_t* kPicture = u"/usr/share/icons/Adwaita/48x48/legacy/accessories-calculator.png";

TBytes ReadAll(const String& Name) {
  TFileStream f(Name, fmOpenRead);
  TBytes b(size_t(f.Size()));
  f.ReadBuffer(b.data(), Int64(b.size()));
  return b;
}

// Cuts the buffer to the stream's Size, so that any bytes beyond the saved data cannot upset a
// comparison.
TBytes Saved(THtMetaList* L) {
  TBytesStream st;
  L->SavetoStream(&st);
  TBytes b = st.Bytes();
  b.resize(size_t(st.Size()));
  return b;
}

// The largest difference of one channel between two surfaces, and how many pixels differ.
int MaxChannelDiff(const TTestCanvas& A, const TTestCanvas& B, size_t& Differing) {
  // Drawing still pending must reach the pixel memory before it is read directly.
  A.Surface()->Flush();
  B.Surface()->Flush();
  // The size comes from A alone, so both surfaces must have the same height and stride.
  const size_t n = size_t(A.Surface()->Height()) * A.Surface()->Stride();
  int worst = 0;
  Differing = 0;
  // Steps by pixel, four bytes each. A pixel whose channels differ by 3, 0, 10 and 0 counts once
  // in Differing and raises worst to at least 10.
  for (size_t i = 0; i < n; i += 4) {
    int d = 0;
    for (size_t k = 0; k < 4; ++k) d = std::max(d, std::abs(int(A.Surface()->Data()[i + k]) - int(B.Surface()->Data()[i + k])));
    if (d) ++Differing;
    worst = std::max(worst, d);
  }
  return worst;
}

// Compares whole rows by stride, so both surfaces must be the same size here too.
bool SamePixels(const TTestCanvas& A, const TTestCanvas& B) {
  A.Surface()->Flush();
  B.Surface()->Flush();
  return std::memcmp(A.Surface()->Data(), B.Surface()->Data(), size_t(A.Surface()->Height()) * A.Surface()->Stride()) == 0;
}

// GoogleTest builds a new fixture for each test, so the font is opened anew each time. The canvas
// class is set for the length of one test and reset before FinalizeDraw.
class Painter : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeDraw();
    ReferenceCanvasClass = &TTestCanvas::ClassInfo();
    fonts.reset(TTestCanvas::ClassInfo().CreateFontCollection());
    picture.reset(TTestImage::ClassInfo().CreateFromBytes(ReadAll(kPicture)));
  }
  void TearDown() override {
    ReferenceCanvasClass = nullptr;
    FinalizeDraw();
  }
  TGlyphPainter painter{kFont};
  std::unique_ptr<THtFontCollection> fonts;
  std::unique_ptr<THtImage> picture;
};

// Paints each page twice, once directly and once by playing its recording, and expects equal
// pixels. The recording is then saved, loaded and saved again; the bytes must match exactly, but
// the loaded drawing's pixels only within limits, since saving rounds the path data.
TEST_F(Painter, RecordedPagesReplayToTheSamePixels) {
  ASSERT_TRUE(painter.Ok());
  const char* out = std::getenv("VM_PAINTER_OUT");
  // A plain run checks two pages, enough to cover a page change; with the output folder set it
  // covers the whole font.
  const Integer pages = out ? painter.PageCount() : 2;
  THtMetaCanvas rec;
  painter.PaintDocument(&rec, fonts.get(), picture.get(), pages);
  Integer identical = 0;
  ASSERT_EQ(rec.PageCount(), pages);
  for (Integer p = 0; p < pages; ++p) {
    TTestCanvas direct(794, 1123);
    // No paging calls are needed here, as PaintPage draws a complete scene by itself.
    painter.PaintPage(&direct, fonts.get(), picture.get(), p);
    THtMetaList* meta = static_cast<THtPageMeta*>(rec.GetPage(p))->Meta;
    TTestCanvas replay(794, 1123);
    meta->Play(&replay, 1);
    EXPECT_TRUE(SamePixels(direct, replay)) << "page " << p;

    // Save, load, save: the same bytes, links included.
    const TBytes first = Saved(meta);
    THtMetaList loaded;
    TBytesStream in(first);
    loaded.LoadfromStream(&in, &TTestCanvas::ClassInfo(), fonts.get());
    // Stops the test on a lost or extra record, before the comparisons that would only show its
    // consequences.
    ASSERT_EQ(loaded.Count(), meta->Count());
    const bool same = Saved(&loaded) == first;
    identical += same ? 1 : 0;
    EXPECT_TRUE(same) << "page " << p;
    TTestCanvas again(794, 1123);
    loaded.Play(&again, 1);
    // Path data keeps 2 to 4 decimals: edges move by far less than a pixel.
    size_t differing = 0;
    const int worst = MaxChannelDiff(direct, again, differing);
    // Integer arithmetic: 794 x 1123 is 891662 pixels, and 3 percent of that allows 26749 to
    // differ.
    EXPECT_LE(differing, 794u * 1123 * 3 / 100) << "page " << p << " loaded";
    EXPECT_LE(worst, 48) << "page " << p << " loaded";
    if (out) std::printf("page %d: loaded replay differs in %zu pixels, by up to %d\n", int(p + 1), differing, worst);
    if (out) {
      const std::string base = std::string(out) + "/page-" + std::to_string(p + 1);
      direct.Surface()->SaveToPNG(UTF8ToString(base + ".png"));
      std::ofstream(base + ".meta", std::ios::binary).write(reinterpret_cast<const char*>(first.data()),
                                                           std::streamsize(first.size()));
      // The record kinds, for the independent reader to agree with.
      std::ofstream kinds(base + ".kinds");
      // The map keeps the names sorted, so the lines of the .kinds file come in a stable order.
      std::map<std::string, int> count;
      for (Integer i = 0; i < meta->Count(); ++i) ++count[meta->GetRec(i)->ClassType()->Name()];
      for (const auto& [k, n] : count) kinds << k << " " << n << "\n";
    }
  }
  if (out) std::printf("save, load, save identical on %d of %d pages\n", int(identical), int(pages));
}

// Checks the SVG text by searching it, without an XML parser: the closing tag, balanced groups,
// running clip ids and the embedded picture.
TEST_F(Painter, SVGPagesAreWholeDocuments) {
  ASSERT_TRUE(painter.Ok());
  const char* out = std::getenv("VM_PAINTER_OUT");
  const Integer pages = out ? painter.PageCount() : 2;
  THtSVGCanvas svg;
  painter.PaintDocument(&svg, fonts.get(), picture.get(), pages);
  ASSERT_EQ(svg.PageCount(), pages);
  // Declared outside the page loop, since it carries the next expected clip id across pages.
  Integer clips = 0;
  for (Integer p = 0; p < pages; ++p) {
    const String& doc = static_cast<THtPageSVG*>(svg.GetPage(p))->SVG;
    ASSERT_FALSE(doc.empty());
    // The closing tag has six characters, so this position means that nothing follows it, not even
    // a line break.
    EXPECT_EQ(doc.rfind(u"</svg>"), doc.size() - 6);
    size_t open = 0, close = 0;
    // The space after the g keeps longer element names out of the count. A bare group tag without
    // attributes would be missed too, and would show up as an imbalance.
    for (size_t at = doc.find(u"<g "); at != String::npos; at = doc.find(u"<g ", at + 1)) ++open;
    for (size_t at = doc.find(u"</g>"); at != String::npos; at = doc.find(u"</g>", at + 1)) ++close;
    EXPECT_EQ(open, close) << "page " << p;
    // Clip ids go on from page to page.
    EXPECT_NE(doc.find(u"<clipPath id=\"" + IntToStr(clips) + u"\">"), String::npos) << "page " << p;
    // Counts definitions only, because a closing tag has a slash after the bracket. If page 0
    // defines three clips, ids 0 to 2, page 1 must contain id 3.
    for (size_t at = doc.find(u"<clipPath"); at != String::npos; at = doc.find(u"<clipPath", at + 1)) ++clips;
    // The picture has to be inside the page as data, so that the SVG needs no image file beside
    // it.
    EXPECT_NE(doc.find(u"data:image/png;base64,"), String::npos);
    if (out) {
      const std::string base = std::string(out) + "/page-" + std::to_string(p + 1);
      std::ofstream(base + ".svg") << ToUTF8(doc);
    }
  }
  // Written once after the loop, as the style text belongs to the canvas and not to a single page.
  if (out) std::ofstream(std::string(out) + "/style.css") << ToUTF8(svg.Style());
}

}  // namespace
