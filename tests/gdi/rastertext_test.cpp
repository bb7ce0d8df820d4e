#include <gtest/gtest.h>

#include <algorithm>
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

// tests/fixtures/fonts/wordjoin.ttf: the kern table kerns ", 2", glyphs no lookup
// of the positioning table reaches; text without letters, whose script has no
// 'kern' feature there, gets that kerning, so the join is not apart.
TEST(RasterText, KernTablePairsJoin) {
  const TBytes data = ReadFile("tests/fixtures/fonts/wordjoin.ttf");
  ASSERT_FALSE(data.empty());
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&data});
  const IPtr<TRasterFont> font = Font(u"Word Join Test", 16, 400, false, set.get());
  const auto width = [&](const String& S) { return TRasterTextLayout(font.get(), S.data(), Integer(S.size())).Width(); };
  EXPECT_NE(width(u",2"), width(u",") + width(u"2"));
  EXPECT_EQ(font->TextJoin(u',', u'2'), rtjPair);
  EXPECT_EQ(width(u"2,"), width(u"2") + width(u","));
}

// Words added up from their characters' widths and each pair's kerning, where
// the face moves each glyph only by itself and the next, give to the bit what
// the shaper gives them laid out: every word of GPL-3 and a few others
// (ligatures, marks, other scripts, characters the face lacks, code), in several
// faces, styles and sizes, and in two fixture fonts (tools/gen/join_fonts.py)
// whose lookups reach further than a pair: a class-0 context rule and a kerning
// pair that moves its second glyph (classzero.ttf); a rule of three glyphs
// ("H e r" draws "H w r"), kerning of "1 ." for Latin text only and a kern
// table pair ", 2" that only text without letters gets (wordjoin.ttf).
TEST(RasterText, WordsAddedUpAsShaped) {
  std::vector<String> words;
  {
    std::ifstream in("/usr/share/common-licenses/GPL-3");
    for (std::string w; in >> w;) words.push_back(UTF8ToString(w));
  }
  ASSERT_GT(words.size(), 5000u);
  for (const char16_t* w :
       {u"office", u"affluent", u"fjord", u"ff", u"T.", u"AVAILABLE", u"Type,", u"e\u0301t\u00E9", u"x\u0301y",
        u"\u0391\u03B8\u03AE\u03BD\u03B1", u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u05E9\u05DC\u05D5\u05DD",
        u"\u4E2D\u6587", u"a\u2192b", u"\u2603", u"1\u20442", u"fs.readFile(path,", u"=>", u"{...}", u"--width", u"0x7F;",
        u"[[Get]]", u"`${a}`", u"11", u"Horw", u"Hor", u"ldl", u"Her", u"eHer", u"He", u"er", u"1.", u"l1.", u",2",
        u"l,2", u"1.,2"})
    words.push_back(w);
  const TBytes classZero = ReadFile("tests/fixtures/fonts/classzero.ttf"),
               wordJoin = ReadFile("tests/fixtures/fonts/wordjoin.ttf");
  ASSERT_FALSE(classZero.empty() || wordJoin.empty());
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&classZero, &wordJoin});
  const struct {
    const char16_t* Family;
    Integer Weight;
    bool Italic;
    TRasterFontSet* Set;
    const char16_t* Added;  // words the face adds up (the others may be shaped)
  } faces[] = {{u"Liberation Sans", 400, false, nullptr, u"AVAILABLE Type, library. 11 fs.readFile(path,"},
               {u"Liberation Serif", 400, false, nullptr, u"AVAILABLE Type, 1.,2 office"},
               {u"Liberation Mono", 400, false, nullptr, u"AVAILABLE [[Get]] `${a}`"},
               {u"DejaVu Sans", 400, false, nullptr, u"AVAILABLE Type, 0x7F;"},
               {u"Lato", 400, false, nullptr, u"AVAILABLE Type, jury --width"},
               {u"Liberation Serif", 400, true, nullptr, u"AVAILABLE Type,"},
               {u"Lato", 700, true, nullptr, u"AVAILABLE Type,"},
               {u"DejaVu Serif", 700, false, nullptr, u"AVAILABLE Type,"},
               {u"Join Test", 400, false, set.get(), u"Hew"},
               {u"Word Join Test", 400, false, set.get(), u"He 1. l1. ,2 l,2"}};
  for (const auto& f : faces)
    for (const double size : {9.5, 13.0, 16.0, 21.333333, 37.0}) {
      const IPtr<TRasterFont> font = Font(f.Family, size, f.Weight, f.Italic, f.Set);
      const auto shaped = [&](const String& W) { return TRasterTextLayout(font.get(), W.data(), Integer(W.size())).Advance(); };
      for (const String& w : words) {
        double added = 0;
        if (font->WordAdvance(w.data(), Integer(w.size()), added))
          ASSERT_EQ(added, shaped(w)) << ToUTF8(String(f.Family)) << " " << size << " " << ToUTF8(w);
      }
      const String listed = f.Added;
      for (size_t at = 0, end; at < listed.size(); at = end + 1) {
        end = std::min(listed.find(u' ', at), listed.size());
        const String w = listed.substr(at, end - at);
        double added = 0;
        EXPECT_TRUE(font->WordAdvance(w.data(), Integer(w.size()), added) && added == shaped(w))
            << ToUTF8(String(f.Family)) << " " << size << " " << ToUTF8(w);
      }
    }
  // Where the face changes glyphs (a ligature, a rule of three) the word is
  // shaped as its item, to the same width; text beyond printable ASCII is not
  // measured here.
  const IPtr<TRasterFont> lato = Font(u"Lato", 16), joins = Font(u"Word Join Test", 16, 400, false, set.get());
  double w = 0;
  for (const String& s : {String(u"AVAILABLE\u00A0"), String(u"caf\u00E9"), String(u"a b")})
    EXPECT_FALSE(lato->WordAdvance(s.data(), Integer(s.size()), w)) << ToUTF8(s);
  for (const auto& [font, s] : {std::pair{lato.get(), u"office"}, {lato.get(), u"affluent"}, {joins.get(), u"Her"},
                                {joins.get(), u"eHer"}, {joins.get(), u"Hrr"}}) {
    const String t = s;
    EXPECT_TRUE(font->WordAdvance(t.data(), Integer(t.size()), w) &&
                w == TRasterTextLayout(font, t.data(), Integer(t.size())).Advance())
        << ToUTF8(t);
  }
}

// Pair kerning learnt once per face in font units and scaled per size by the
// first pair of the same value: at sizes whose rounding differs, pairs of one
// value, of none, of first characters more than one lookup covers (Lato's
// quotes; "H e" of two values against "d e" of their sum, valuejoin.ttf) and
// after a single adjustment add up as shaped, the sizes asked in either order.
// Words with a ligature are shaped around it only ("e l l" of valuejoin.ttf,
// whose glyph kerns with the d after it as an l would not).
TEST(RasterText, PairKerningSharedAcrossSizesAsShaped) {
  const TBytes valueJoin = ReadFile("tests/fixtures/fonts/valuejoin.ttf");
  ASSERT_FALSE(valueJoin.empty());
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&valueJoin});
  const struct {
    const char16_t* Family;
    Integer Weight;
    TRasterFontSet* Set;
    const char16_t* Chars;  // the pairs measured, each before the last
  } faces[] = {{u"Lato", 400, nullptr, u"AVTWYLPafkortvwye.,:'\"-(1a"},
               {u"Lato", 700, nullptr, u"AVTWYLPafkortvwye.,:'\"-(1a"},
               {u"DejaVu Sans", 400, nullptr, u"AVTWYLPafkortvwye.,:'\"-(1a"},
               {u"Liberation Serif", 400, nullptr, u"AVTWYLPafkortvwye.,:'\"-(1a"},
               {u"Value Join Test", 400, set.get(), u"delwrHod"}};
  for (const auto& f : faces)
    for (const std::vector<double>& sizes :
         {std::vector<double>{5.5, 7.3, 11.05, 13, 19.5, 32.5, 71.7}, std::vector<double>{71.7, 13, 7.3, 5.5}})
      for (const double size : sizes) {
        const IPtr<TRasterFont> font = Font(f.Family, size, f.Weight, false, f.Set);
        const String chars = f.Chars;
        Integer added = 0;
        for (const Char a : chars)
          for (const Char b : chars) {
            const String w{a, b, chars.back()};
            double width = 0;
            if (!font->WordAdvance(w.data(), Integer(w.size()), width)) continue;
            ++added;
            ASSERT_EQ(width, TRasterTextLayout(font.get(), w.data(), Integer(w.size())).Advance())
                << ToUTF8(String(f.Family)) << " " << f.Weight << " " << size << " " << ToUTF8(w);
          }
        EXPECT_GT(added, Integer(chars.size() * chars.size() / 2)) << ToUTF8(String(f.Family));
        if (f.Set)
          for (const String w : {u"Helld", u"Hello", u"Hellod", u"dellHelld", u"ellell", u"rellow", u"ell", u"elld"}) {
            double width = 0;
            EXPECT_TRUE(font->WordAdvance(w.data(), Integer(w.size()), width) &&
                        width == TRasterTextLayout(font.get(), w.data(), Integer(w.size())).Advance())
                << size << " " << ToUTF8(w);
          }
      }
}

// Pairs no kerning reaches are added up unshaped: in a class-based subtable,
// second glyphs no class table lists (class 0) still kern where their values
// say so, after a first glyph listed or only covered (classjoin.ttf: H and r
// kern every glyph but o).
TEST(RasterText, ClassKerningOfUnlistedGlyphsAddsUpAsShaped) {
  const TBytes classJoin = ReadFile("tests/fixtures/fonts/classjoin.ttf");
  ASSERT_FALSE(classJoin.empty());
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&classJoin});
  const String chars = u"Helowrd";
  for (const double size : {9.5, 13.0, 21.333333}) {
    const IPtr<TRasterFont> font = Font(u"Class Join Test", size, 400, false, set.get());
    const auto shaped = [&](const String& W) { return TRasterTextLayout(font.get(), W.data(), Integer(W.size())).Advance(); };
    ASSERT_LT(shaped(u"He"), shaped(u"H") + shaped(u"e"));
    ASSERT_LT(shaped(u"rd"), shaped(u"r") + shaped(u"d"));
    for (const Char a : chars)
      for (const Char b : chars)
        for (const String& w : {String{a, b}, String{b, a, b}, String{a, u'o', b}}) {
          double width = 0;
          ASSERT_TRUE(font->WordAdvance(w.data(), Integer(w.size()), width)) << size << " " << ToUTF8(w);
          ASSERT_EQ(width, shaped(w)) << size << " " << ToUTF8(w);
        }
  }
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
