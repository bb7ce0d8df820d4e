/*
 * Checks the HTML and SVG pages built from a font's glyphs, and the edits that dragging a point
 * makes to the font. Most tests load a font of their own, build a page from it and compare the
 * text with markup put together from the same font tables, with golden counts or with measured
 * widths. Edits are checked in the glyph data itself, so a change made for one test stays in that
 * test's font. The last test passes an empty font and null through the same functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/glyphpages.h"
#include "core/serialize.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_post.h"
#include "gdi/raster.h"
#include "gdi/rastertext.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace {

const char16_t* const DejaVu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Counts matches that do not overlap, as the search resumes behind each one. Part must not be
// empty, or the search would never advance.
size_t Count(const String& S, const String& Part) {
  size_t N = 0;
  for (size_t P = S.find(Part); P != String::npos; P = S.find(Part, P + Part.size())) ++N;
  return N;
}

// The caller owns the font, so a test may change its names and points without affecting the
// others.
std::unique_ptr<TOTFFont> Load(const String& File) {
  InitializeFonts();
  auto F = std::make_unique<TOTFFont>();
  F->LoadFromFile(File);
  return F;
}

// Names are measured with the installed fonts: their caches go after the last
// test, so the sanitizer builds' leak check sees only leaks of ours.
class GlyphPages : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { ReleaseRasterCaches(); }
};

TEST_F(GlyphPages, TheTableHasACellPerGlyphWithNameCharacterAndOutline) {
  auto F = Load(DejaVu);
  const String T = GlyphTableHTML(F.get());
  const Integer N = F->Glyf->GlyphCount();
  // One cell and one outline per glyph, including glyphs that have no character.
  EXPECT_EQ(Count(T, u"<div class=\"glyph\" id=\""), size_t(N));
  EXPECT_EQ(Count(T, u"<svg "), size_t(N));
  // Glyph 0 has no character; "A" has one.
  EXPECT_EQ(T.rfind(u"<div class=\"glyph\" id=\"0\"><div class=\"glyphname\">.notdef</div><svg  width=\"50\" height=\"50\" ", 0),
            0u);
  const Integer A = F->Cmap->CharToGlyph(u'A');
  const String Cell = u"<div class=\"glyph\" id=\"" + IntToStr(A) + u"\"><div class=\"glyphname\">A</div><div class=\"sym\">&#65;</div><svg ";
  EXPECT_NE(T.find(Cell), String::npos);
  // Both counts are equal only if each symbol is written as a numeric reference, never as a raw
  // character that could be read as markup.
  EXPECT_EQ(Count(T, u"<div class=\"sym\">"), Count(T, u"<div class=\"sym\">&#"));
  // The cells are written in runs joined afterwards: the text is each cell as
  // made alone, in index order.
  String One;
  for (Integer I = 0; I < N; ++I) {
    // The name is fitted first and escaped afterwards; the other way round, the cut could fall
    // inside an entity such as "&lt;".
    One += u"<div class=\"glyph\" id=\"" + IntToStr(I) + u"\"><div class=\"glyphname\">" +
           EncodeHTMLText(FitGlyphName(F->GetGlyphName(I))) + u"</div>";
    // Character 0 means that the glyph has none, and its cell then has no symbol block.
    if (const Word C = F->Cmap->GlyphToChar(Word(I))) One += u"<div class=\"sym\">&#" + IntToStr(C) + u";</div>";
    One += F->Glyf->Glyphs[size_t(I)].AsSVG(*F->Glyf, u" width=\"50\" height=\"50\" ", F->Head->unitsPerEm) + u"</div>";
  }
  // A plain truth test keeps two very long texts out of the failure message.
  EXPECT_TRUE(T == One);
}

TEST_F(GlyphPages, GlyphNamesAreTextNotMarkup) {
  auto F = Load(DejaVu);
  // A post table may name a glyph with anything, a script block included.
  const Integer A = F->Cmap->CharToGlyph(u'A');
  ASSERT_GE(F->Post->glyphNameIndex.at(size_t(A)), 0);
  // In a post table, indexes from 258 on point to the font's own names, after the 258 standard
  // ones. With k names stored, the one appended next has index 258 + k, so this must be computed
  // before the name is added.
  F->Post->glyphNameIndex[size_t(A)] = Word(258 + F->Post->Names.size());
  const std::string Evil = "<script type=\"vantrel\">form.SaveTTF()</script>&";
  F->Post->Names.emplace_back(Evil.begin(), Evil.end());
  const String T = GlyphTableHTML(F.get());
  EXPECT_EQ(T.find(u"<script"), String::npos);
  // Written as text (and cut to its cell).
  EXPECT_NE(T.find(u"<div class=\"glyphname\">&lt;scri"), String::npos);
  EXPECT_EQ(GlyphTableHTML(F.get()).find(u"</script>"), String::npos);
}

TEST_F(GlyphPages, LongGlyphNamesEndInAnEllipsisInsideTheirCell) {
  IPtr<TRasterFont> Face(new TRasterFont(TRasterFontSet::System(), {u"Tahoma", 400, 5, false, GlyphNameSize}));
  // Measures the whole run in the face built above, independently of the per-character sums that
  // FitGlyphName relies on.
  auto Width = [&](const String& S) { return TRasterTextLayout(Face.get(), S.data(), Integer(S.size())).Width(); };
  for (const String& Name : {String(u"A"), String(u"uni0041"), String(u"uni1F600"), String(u"Wwwwwwwwwwwwwwwww"),
                            String(u"uni0041_uni0301.alt.sc.long"), String(u"afii10017.cyrillic.smallcap")}) {
    const String Shown = FitGlyphName(Name);
    // Sums of single characters stand for the run: allow a pixel for kerning.
    EXPECT_LE(Width(Shown), GlyphCellWidth + 1) << ToUTF8(Name);
    // A name that fits comes back unchanged and needs no ellipsis; the remaining checks are for
    // shortened names.
    if (Shown == Name) continue;
    ASSERT_EQ(Shown.back(), u'\u2026') << ToUTF8(Name);
    const String Kept = Shown.substr(0, Shown.size() - 1);
    EXPECT_EQ(Name.rfind(Kept, 0), 0u) << ToUTF8(Name);
    // Not cut shorter than needed: one more character would not fit.
    EXPECT_GT(Width(Name.substr(0, Kept.size() + 1) + u'\u2026'), GlyphCellWidth - 1) << ToUTF8(Name);
  }
  // These two make sure that both outcomes occur, since the loop alone would also pass if no name
  // were ever cut.
  EXPECT_EQ(FitGlyphName(u"uni0041"), u"uni0041");
  EXPECT_NE(FitGlyphName(u"uni0041_uni0301.alt.sc.long"), u"uni0041_uni0301.alt.sc.long");
}

TEST_F(GlyphPages, KerningBoxHasAPictureForEachPairOfTheGlyph) {
  std::ifstream In("tests/app/golden/kerning_A.tsv");
  std::string Line;
  int Fonts = 0;
  while (std::getline(In, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    std::istringstream L(Line);
    std::string Path;
    Integer Glyph = 0;
    size_t Pairs = 0;
    // The path ends at a tab, so it may contain blanks; the glyph index and the expected number of
    // pairs follow.
    std::getline(L, Path, '\t');
    L >> Glyph >> Pairs;
    auto F = Load(UTF8ToString(Path));
    const String K = KerningHTML(F.get(), Glyph);
    // rfind from position 0 can match only at the start, so this tests a prefix without searching
    // the whole text.
    EXPECT_EQ(K.rfind(u"<div class=\"kerning\">", 0), 0u);
    EXPECT_EQ(Count(K, u"<div class=\"kernpair\"><svg width=\""), Pairs) << Path;
    // Glyph 0 never shows a kerning box.
    EXPECT_EQ(KerningHTML(F.get(), 0), u"");
    ++Fonts;
  }
  // Without this count, a missing or empty golden file would let the test pass with no font
  // checked.
  EXPECT_EQ(Fonts, 3);
}

TEST_F(GlyphPages, EditorAndSampleText) {
  auto F = Load(DejaVu);
  const Integer A = F->Cmap->CharToGlyph(u'a');
  const String E = GlyphEditorHTML(F.get(), A, A);
  EXPECT_EQ(E.rfind(u"<svg ", 0), 0u);
  EXPECT_NE(E.find(u"preserveAspectRatio=\"meet\""), String::npos);
  // The editor draws one draggable marker for each stored point.
  EXPECT_EQ(Count(E, u"class=\"point\""), F->Glyf->Glyphs[size_t(A)].Points.size());
  EXPECT_TRUE(E.ends_with(u"<div class=\"button copysvg\" id=\"copysvg\">Copy as SVG</div>"));
  const String S = SampleTextHTML(F.get(), u"Hi");
  EXPECT_EQ(S.rfind(u"<svg><path fill-rule=\"nonzero\" d=\"M", 0), 0u);
  EXPECT_TRUE(S.ends_with(u"\"/></svg>"));
  // The last argument is the units per em, passed as Head->unitsPerEm in the glyph table test and
  // as a literal here.
  EXPECT_EQ(GlyphSVG(F.get(), A), F->Glyf->Glyphs[size_t(A)].AsSVG(*F->Glyf, u" ", 2048));
}

TEST_F(GlyphPages, DraggedPointsMoveByTheDistanceInFontUnits) {
  auto F = Load(DejaVu);
  const Integer A = F->Cmap->CharToGlyph(u'a');
  TOTFGlyph& G = F->Glyf->Glyphs[size_t(A)];
  // Adds up the steps to get an absolute position, so a moved point can be told apart from points
  // that shift along with it.
  auto Point = [&](Integer I) {
    // Points are stored as steps from the one before.
    Integer X = 0, Y = 0;
    for (Integer K = 0; K <= I; ++K) {
      X += G.Points[size_t(K)].X;
      Y += G.Points[size_t(K)].Y;
    }
    return std::make_pair(X, Y);
  };
  const auto P3 = Point(3), P4 = Point(4);
  // 0.5 px per unit: 37 px right and 23 px up are 74 and 46 units; halves go to even.
  ASSERT_TRUE(MoveDraggedPoint(F.get(), A, 3, 37, -23, 0.5));
  EXPECT_EQ(Point(3), std::make_pair(P3.first + 74, P3.second + 46));
  // The next point must stay where it was. As it is stored relative to point 3, its own step has
  // to take the move back.
  EXPECT_EQ(Point(4), P4);
  // At a ratio of 1, 2.5 rounds to 2 and 3.5 to 4. Added to the first move this gives 74 + 2 = 76
  // and 46 - 4 = 42, as down on the screen is negative in the font.
  ASSERT_TRUE(MoveDraggedPoint(F.get(), A, 3, 2.5f, 3.5f, 1));
  EXPECT_EQ(Point(3), std::make_pair(P3.first + 76, P3.second + 42));
  // A ratio that cannot scale, a point or glyph that is not there: nothing moves.
  for (double Ratio : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(MoveDraggedPoint(F.get(), A, 3, 10, 10, Ratio));
  EXPECT_FALSE(MoveDraggedPoint(F.get(), A, 100000, 10, 10, 1));
  EXPECT_FALSE(MoveDraggedPoint(F.get(), 1000000, 3, 10, 10, 1));
  // The rejected calls must leave the position of the last successful move.
  EXPECT_EQ(Point(3), std::make_pair(P3.first + 76, P3.second + 42));
}

TEST_F(GlyphPages, CompositeGlyphsAreEditedThroughTheirFirstComponent) {
  auto F = Load(DejaVu);
  const Integer Aacute = F->Cmap->CharToGlyph(u'\u00e1');
  const Integer First = EditedGlyph(F.get(), Aacute);
  ASSERT_NE(First, Aacute);
  EXPECT_EQ(First, F->Glyf->Glyphs[size_t(Aacute)].FirstComponent());
  // A copy of the component's encoded bytes. The check after the drag shows that the move reaches
  // the data that is stored, not just the decoded points.
  const TBytes Before = F->Glyf->Glyphs[size_t(First)].Data;
  // The call names the composite, yet the component's outline changes, so other glyphs built from
  // that component change with it.
  ASSERT_TRUE(MoveDraggedPoint(F.get(), Aacute, 0, 10, 0, 1));
  EXPECT_NE(F->Glyf->Glyphs[size_t(First)].Data, Before);
  EXPECT_NE(GlyphEditorHTML(F.get(), Aacute, First), u"");
}

// Without tables each page is an empty string and a drag reports false, whatever glyph index is
// passed, so callers need no check of their own first.
TEST_F(GlyphPages, AFontWithoutTablesGivesEmptyPages) {
  TOTFFont Empty;
  EXPECT_FALSE(FontHasGlyphs(&Empty));
  EXPECT_FALSE(FontHasGlyphs(nullptr));
  EXPECT_EQ(GlyphTableHTML(&Empty), u"");
  EXPECT_EQ(GlyphTableHTML(nullptr), u"");
  EXPECT_EQ(KerningHTML(&Empty, 5), u"");
  EXPECT_EQ(SampleTextHTML(&Empty, u"abc"), u"");
  EXPECT_EQ(GlyphEditorHTML(&Empty, 1, 1), u"");
  EXPECT_EQ(GlyphSVG(&Empty, 0), u"");
  EXPECT_FALSE(MoveDraggedPoint(&Empty, 1, 0, 1, 1, 1));
}

}  // namespace
