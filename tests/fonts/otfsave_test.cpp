// Installed fonts loaded and saved without edits: the saved files carry valid
// checksums, and the summaries the save recomputes equal what the reference
// reader recalculates (tests/fixtures/fonts/summaries.txt, written by
// tools/golden/fontsummaries.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fonts/otffont.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_maxp.h"
#include "fonts/otftables_os2.h"
#include "tests/fonts/fonttestutil.h"

namespace {

class OTFSaveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitFontTests(); }
};

// Each line of the fixture is a font path followed by thirteen numbers, in the order of the
// extraction below.
TEST_F(OTFSaveTest, PlainSaveKeepsSummariesAndChecksums) {
  std::ifstream in("tests/fixtures/fonts/summaries.txt");
  std::string line;
  size_t fonts = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string rel;
    Integer advMax, lsb, rsb, extent, hmetrics, avg, glyphs, points, contours, cPoints, cContours, elements, depth;
    s >> rel >> advMax >> lsb >> rsb >> extent >> hmetrics >> avg >> glyphs >> points >> contours >> cPoints >>
        cContours >> elements >> depth;
    const String path = FontPath(rel.c_str());
    // Missing fonts are passed over and not counted, so the test skips at the end only when no
    // font was checked at all.
    if (path.empty()) continue;
    ++fonts;
    SCOPED_TRACE(rel);
    TOTFFont font;
    font.LoadFromFile(path);
    const TBytes sfnt = SaveSfnt(font);
    EXPECT_EQ(ChecksumFault(sfnt), "");
    // The WOFF is unpacked to an sfnt first, so the same checksum test covers both kinds of save.
    EXPECT_EQ(ChecksumFault(WOFFToSfnt(SaveWOFF(font))), "");

    // The summaries are read from the reloaded bytes rather than from the font in memory, so they
    // prove what was written to the file.
    TOTFFont back;
    back.LoadFromBytes(sfnt);
    const TOTFHHeaderTable& h = *back.Hhea;
    // Comparing whole rows makes a failure print all the values side by side. Both lists must stay
    // in the same order.
    EXPECT_EQ((std::vector<Integer>{h.advanceWidthMax, h.minLeftSideBearing, h.minRightSideBearing, h.xMaxExtent,
                                    h.numberOfHMetrics}),
              (std::vector<Integer>{advMax, lsb, rsb, extent, hmetrics}));
    EXPECT_EQ(back.OS2->xAvgCharWidth, avg);
    const TOTFMaxProfileTable& m = *back.Maxp;
    EXPECT_EQ((std::vector<Integer>{m.numGlyphs, m.maxPoints, m.maxContours, m.maxCompositePoints,
                                    m.maxCompositeContours, m.maxComponentElements, m.maxComponentDepth}),
              (std::vector<Integer>{glyphs, points, contours, cPoints, cContours, elements, depth}));
  }
  // Reached with a count of zero, this reports a skip instead of a pass that compared nothing.
  if (!fonts) GTEST_SKIP() << "none of the fonts is installed";
}

}  // namespace
