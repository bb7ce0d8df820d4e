#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "gdi/rastercairo.h"
#include "gdi/rastertext.h"
#include "rtl/sysutils.h"

namespace {

IPtr<TRasterFont> Font(const String& Family, double Size = 16, Integer Weight = 400, bool Italic = false,
                       TRasterFontSet* Set = nullptr) {
  TRasterFontRequest r;
  r.Family = Family;
  r.Size = Size;
  r.Weight = Weight;
  r.Italic = Italic;
  return IPtr<TRasterFont>(new TRasterFont(Set ? Set : TRasterFontSet::System(), r));
}

TBytes ReadFile(const char* Name) {
  std::ifstream f(Name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

bool EndsWith(const String& S, const String& E) {
  return S.size() >= E.size() && S.compare(S.size() - E.size(), E.size(), E) == 0;
}

}  // namespace

TEST(RasterText, SystemFamiliesWithMetricAliases) {
  TRasterFontSet* s = TRasterFontSet::System();
  EXPECT_TRUE(s->HasFamily(u"DejaVu Sans"));
  EXPECT_TRUE(s->HasFamily(u"dejavu sans"));
  EXPECT_TRUE(s->HasFamily(u"Arial"));
  EXPECT_TRUE(s->HasFamily(u"Times New Roman"));
  EXPECT_FALSE(s->HasFamily(u"Segoe UI"));
  EXPECT_FALSE(s->HasFamily(u"Helvetica"));
  EXPECT_TRUE(EndsWith(Font(u"Arial")->FaceFile(), u"LiberationSans-Regular.ttf"));
  EXPECT_TRUE(EndsWith(Font(u"Arial", 16, 700, true)->FaceFile(), u"LiberationSans-BoldItalic.ttf"));
  EXPECT_TRUE(EndsWith(Font(u"DejaVu Sans")->FaceFile(), u"DejaVuSans.ttf"));
  const TRasterFaceMetrics m = Font(u"DejaVu Sans")->Metrics();
  EXPECT_EQ(m.UnitsPerEm, 2048);
  EXPECT_GT(m.Ascent, 1500);
  EXPECT_EQ(m.LineGap, 0);
  // Liberation Serif has Windows metrics only: its gap is the hhea spacing
  // (1825 + 443 + 87) beyond winAscent + winDescent (1825 + 443).
  const TRasterFaceMetrics serif = Font(u"Liberation Serif")->Metrics();
  EXPECT_EQ(serif.Ascent + serif.Descent, 2268);
  EXPECT_EQ(serif.LineGap, 87);
}

TEST(RasterText, LayoutWidthsAndRanges) {
  const String text = u"Hello, world";
  TRasterTextLayout l(Font(u"DejaVu Sans").get(), text.data(), Integer(text.size()));
  EXPECT_GT(l.Width(), 80);
  EXPECT_LT(l.Width(), 110);
  const std::vector<TRasterRect> r = l.RangeRects(0, 5);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Left, 0);
  const String pair = u"a\U0001F600b\xD800";
  TRasterTextLayout p(Font(u"DejaVu Sans").get(), pair.data(), Integer(pair.size()));
  EXPECT_EQ(p.Length(), 5);
  EXPECT_EQ(p.RangeRects(2, 1).size(), 1u);
  Integer runs = 0;
  p.Runs([&](TRasterGlyphRun& g) { runs += g.TextLength; });
  EXPECT_EQ(runs, 5);
}

// Layout measures a word with the character after it only where the face says
// the two may join: every pair said to shape apart does so after a word, every
// pair said to join by its own kerning gets after a word exactly what the two
// get alone, and a kerned pair is never said to be apart.
TEST(RasterText, JoinsOfTwoCharactersAsTheFaceSays) {
  const auto width = [](TRasterFont* F, const String& S) {
    return TRasterTextLayout(F, S.data(), Integer(S.size())).Width();
  };
  for (const char16_t* family : {u"Liberation Mono", u"DejaVu Sans Mono", u"DejaVu Sans", u"Lato"}) {
    const IPtr<TRasterFont> font = Font(family, 13.5);
    Integer counts[3] = {0, 0, 0};
    for (Char a = 0x21; a < 0x7F; ++a)
      for (Char b = 0x21; b < 0x7F; ++b) {
        const TRasterTextJoin j = font->TextJoin(a, b);
        ++counts[j];
        if (j == rtjShaped) continue;
        const String word = String(u"of") + a, second(1, b);
        const double kern = j == rtjPair ? width(font.get(), String(1, a) + b) - width(font.get(), String(1, a)) -
                                              width(font.get(), second)
                                        : 0;
        ASSERT_EQ(width(font.get(), word + b), width(font.get(), word) + width(font.get(), second) + kern)
            << ToUTF8(String(family)) << " " << char(a) << char(b) << " " << Integer(j);
        // Measured from the shaped runs alone, as fonts measure words.
        const String text = word + b;
        ASSERT_EQ(TRasterTextLayout(font.get(), text.data(), Integer(text.size())).Advance(), width(font.get(), text));
      }
    const bool kerns = width(font.get(), u"T.") != width(font.get(), u"T") + width(font.get(), u".");
    if (kerns) EXPECT_NE(font->TextJoin(u'T', u'.'), rtjApart) << ToUTF8(String(family));
    // Most joins of these faces need no shaping in context.
    EXPECT_GT(counts[rtjApart] + counts[rtjPair], 94 * 94 / 3) << ToUTF8(String(family));
    EXPECT_EQ(font->TextJoin(u'e', u' '), rtjShaped);
    EXPECT_EQ(font->TextJoin(u'\u00E9', u'.'), rtjShaped);
    EXPECT_EQ(font->TextJoin(u'e', u'\u0301'), rtjShaped);
  }
}

// tests/fixtures/fonts/classzero.ttf (tools/gen/join_fonts.py): a context rule
// turns "Ho" into "He" before any two glyphs its class table leaves out (class 0),
// which the glyphs the rule lists do not show; the kerning pair "l d" moves its
// second glyph too, so after an l the pair "d l" is stepped over. Neither join
// may be taken as apart or as the pair's own kerning.
TEST(RasterText, JoinsReachedByClassZeroOrAMovedSecondGlyph) {
  const TBytes data = ReadFile("tests/fixtures/fonts/classzero.ttf");
  ASSERT_FALSE(data.empty());
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&data});
  const IPtr<TRasterFont> font = Font(u"Join Test", 16, 400, false, set.get());
  ASSERT_TRUE(font->FaceFile().rfind(u"/proc/self/fd/", 0) == 0) << ToUTF8(font->FaceFile());
  const auto width = [&](const String& S) { return TRasterTextLayout(font.get(), S.data(), Integer(S.size())).Width(); };
  EXPECT_NE(width(u"Horw"), width(u"Hor") + width(u"w"));
  EXPECT_EQ(font->TextJoin(u'r', u'w'), rtjShaped);
  EXPECT_NE(width(u"ldl"), width(u"ld") + width(u"dl") - width(u"d"));
  EXPECT_EQ(font->TextJoin(u'd', u'l'), rtjShaped);
}

// One layout given text after text (as a font measures its words) measures each
// as a layout made for it, a feature setting staying with it.
TEST(RasterText, LayoutGivenAnotherTextMeasuresAsANewOne) {
  const IPtr<TRasterFont> font = Font(u"Lato", 15);
  TRasterTextLayout kept(font.get(), nullptr, 0);
  const std::vector<TRasterFeature> noKern{{{'k', 'e', 'r', 'n'}, 0}};
  for (const bool features : {false, true})
    for (const String& s : {String(u"AV.To"), String(u"office"), String(u"a\U0001F600b"), String(u"T"), String(),
                            String(u"\u05E9\u05DC\u05D5\u05DD abc"), String(u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629."),
                            String(u"x\u0301y\u200D\u00ADz"), String(u"\u4E2D\u6587 \u2603\uFFFD\t."), String(u"a\u2028b")}) {
      kept.SetText(s.data(), Integer(s.size()));
      TRasterTextLayout fresh(font.get(), s.data(), Integer(s.size()));
      if (features) {
        kept.SetFeatures(noKern);
        fresh.SetFeatures(noKern);
      }
      EXPECT_EQ(kept.Width(), fresh.Width()) << ToUTF8(s) << features;
      EXPECT_EQ(kept.Advance(), fresh.Width()) << ToUTF8(s) << features;
      EXPECT_EQ(kept.Length(), fresh.Length());
    }
  kept.SetText(u"AV", 2);
  TRasterTextLayout kerned(font.get(), u"AV", 2);
  EXPECT_LT(kerned.Width(), kept.Width());  // kerning still off
}

TEST(RasterText, PrivateFontsComeFirst) {
  const TBytes dejavu = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const TBytes junk(100, 7);
  std::vector<std::vector<String>> fams;
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&junk, &dejavu}, &fams);
  EXPECT_TRUE(fams[0].empty());
  ASSERT_FALSE(fams[1].empty());
  EXPECT_EQ(fams[1][0], u"DejaVu Sans");
  std::vector<String> own;
  set->Families(own);
  EXPECT_EQ(own, std::vector<String>{u"DejaVu Sans"});
  EXPECT_TRUE(Font(u"DejaVu Sans", 16, 400, false, set.get())->FaceFile().rfind(u"/proc/self/fd/", 0) == 0);
  EXPECT_FALSE(Font(u"Noto Sans", 16, 400, false, set.get())->FaceFile().rfind(u"/proc/self/fd/", 0) == 0);
}

// A run's glyphs masked through one added mask give the pixels of the same
// glyphs masked one call each (glyphs apart, so no two masks overlap), at
// quarter-pixel places and a device offset.
TEST(RasterText, GlyphRunThroughOneMaskAsGlyphByGlyph) {
  cairo_font_face_t* face = cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t fm, ctm;
  cairo_matrix_init_scale(&fm, 16, 16);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fm, &ctm, opts);
  ASSERT_EQ(cairo_scaled_font_get_type(font), CAIRO_FONT_TYPE_FT);  // the masks' path
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  ASSERT_EQ(cairo_scaled_font_text_to_glyphs(font, 3.3, 20.6, "Hamburgefonts", -1, &glyphs, &n, nullptr, nullptr,
                                             nullptr),
            CAIRO_STATUS_SUCCESS);
  for (int i = 0; i < n; ++i) glyphs[i].x += 6.25 * i;  // apart
  const auto paint = [&](bool OneCall) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 40);
    cairo_surface_set_device_offset(s, 0.0, 2.0);
    cairo_t* c = cairo_create(s);
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_paint(c);
    cairo_set_source_rgb(c, 0, 0, 0.5);
    if (OneCall)
      ShowGlyphsPhased(c, font, glyphs, n);
    else
      for (int i = 0; i < n; ++i) ShowGlyphsPhased(c, font, glyphs + i, 1);
    cairo_destroy(c);
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> px(d, d + size_t(cairo_image_surface_get_stride(s)) * 40);
    cairo_surface_destroy(s);
    return px;
  };
  const auto one = paint(true), each = paint(false);
  size_t ink = 0;
  for (size_t i = 0; i < one.size(); i += 4) ink += one[i + 1] < 128;
  EXPECT_GT(ink, 200u);
  EXPECT_TRUE(one == each);
  cairo_glyph_free(glyphs);
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(opts);
  cairo_font_face_destroy(face);
}
