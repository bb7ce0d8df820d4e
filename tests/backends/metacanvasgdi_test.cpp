#include "backends/metacanvasgdi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "backends/canvasgdi.h"
#include "backends/fontgdi.h"
#include "dxscene.h"
#include "gdi/gdifonts.h"
#include "rtl/streams.h"
#include "rtl/unicode.h"
#include "vclimages/graphicimages.h"

namespace {

using TGDIScene = TSceneOf<THtCanvasGDI>;

THtFontGDI* GdiFont(const String& Family, Single Size) {
  return dynamic_cast<THtFontGDI*>(THtCanvasGDI::ClassInfo().SharedFontCollection()->GetFont(Family, Size, {}, {}));
}

// One run drawn at (10, 10) on screen or in print mode.
std::unique_ptr<TGDIScene> DrawnRun(const String& Text, bool Print, Integer W = 400) {
  auto g = std::make_unique<TGDIScene>(W, 50);
  g->Canvas.PrintMode = Print;
  g->Begin();
  THtTextStyle st;
  st.Color = 0xFF000000;
  g->Canvas.DrawString(Text, {10, 10, Single(W - 10), 40}, GdiFont(u"DejaVu Sans", 16), st, 1, -1);
  g->Canvas.EndScene();
  return g;
}

TRect RunInk(const String& Text, bool Print, Integer W = 400) { return GdiInk(DrawnRun(Text, Print, W)->Bitmap); }

}  // namespace

// Glyph placement on the font's own context: the advances sum to the measured
// extent, and a character the face lacks gets glyph 0 in its place.
TEST(MetaCanvasGDI, CharacterPlacementMatchesTheExtent) {
  THtFontGDI* f = GdiFont(u"DejaVu Sans", 16);
  ASSERT_TRUE(f);
  f->SelectInto();
  String texts[] = {u"Hxgly 123", u"AVATAR fi", u"ab\u4E2Dcd", String(u"?x"), String(u"a\0b", 3)};
  texts[3][0] = Char(0xD800);  // unpaired
  for (const String& t : texts) {
    SCOPED_TRACE(StringToUTF8(t));
    std::vector<Integer> dx(t.size());
    std::vector<Char> glyphs(t.size());
    GCP_RESULTSW r;
    r.lpDx = dx.data();
    r.lpGlyphs = glyphs.data();
    r.nGlyphs = Cardinal(t.size());
    const Cardinal ext = GetCharacterPlacementW(f->FFontDC, t.data(), Integer(t.size()), 0, r,
                                                GCP_USEKERNING | GCP_LIGATE | GCP_JUSTIFY);
    ASSERT_NE(ext, 0u);
    Integer sum = 0;
    for (Cardinal i = 0; i < r.nGlyphs; ++i) sum += dx[i];
    EXPECT_EQ(Integer(ext & 0xFFFF), sum);
    TSize size;
    ASSERT_TRUE(GetTextExtentPoint32W(f->FFontDC, t.data(), Integer(t.size()), size));
    if (t[0] == u'H') {
      EXPECT_EQ(sum, size.cx);
    }
    if (t[2] == u'\u4E2D') {
      ASSERT_EQ(r.nGlyphs, 5u);
      EXPECT_EQ(glyphs[2], 0);
      EXPECT_NE(glyphs[3], 0);
    }
    // Without glyphs the advances are per character, as the text is drawn with
    // them: the same extent, a ligature's width on its first letter.
    std::vector<Integer> cdx(t.size(), -1);
    GCP_RESULTSW c;
    c.lpDx = cdx.data();
    c.nGlyphs = Cardinal(t.size());
    EXPECT_EQ(GetCharacterPlacementW(f->FFontDC, t.data(), Integer(t.size()), 0, c, GCP_USEKERNING | GCP_LIGATE), ext);
    EXPECT_EQ(c.nGlyphs, Cardinal(t.size()));
    Integer chars = 0;
    for (Integer a : cdx) chars += a;
    EXPECT_EQ(chars, sum);
    if (t[0] == u'A') {
      EXPECT_GT(cdx[7], 0);
      EXPECT_EQ(cdx[8], 0);  // "fi" is one glyph in this face
    }
  }
}

// Print mode sends the text with the screen's advances: the run lands where the
// screen draws it, a missing character no longer ends it, and a run with a
// zero advance (a combining mark) is still drawn.
TEST(MetaCanvasGDI, PrintModeTextKeepsTheWholeRun) {
  struct Case {
    const char16_t* Text;
    bool SameFaces;  // the screen draws no other font's glyph in the run
  };
  const Case cases[] = {{u"Hxgly 123 &", true}, {u"ab\u4E2Dcd", false}, {u"e\u0301 x", true},
                        {u"\u05E9\u05DC\u05D5\u05DD", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    const TRect screen = RunInk(c.Text, false), print = RunInk(c.Text, true);
    ASSERT_LE(print.Left, print.Right);
    EXPECT_NEAR(print.Left, screen.Left, 1);
    if (!c.SameFaces) continue;
    EXPECT_NEAR(print.Top, screen.Top, 1);
    EXPECT_NEAR(print.Bottom, screen.Bottom, 1);
    EXPECT_NEAR(print.Right, screen.Right, 1);
  }
  // A Hebrew run comes out right to left, as on screen: the pixels agree.
  {
    auto a = DrawnRun(u"\u05E9\u05DC\u05D5\u05DD", false), b = DrawnRun(u"\u05E9\u05DC\u05D5\u05DD", true);
    Integer ink = 0, differ = 0;
    for (Integer y = 0; y < 50; ++y)
      for (Integer x = 0; x < 400; ++x) {
        ink += a->Pixel(x, y) != 0xFFFFFFFF;
        differ += (a->Pixel(x, y) == 0xFFFFFFFF) != (b->Pixel(x, y) == 0xFFFFFFFF);
      }
    EXPECT_LT(differ * 5, ink);
  }
  // The text after the missing character is printed: its ink reaches past the
  // ink of the run that stops there.
  EXPECT_GT(RunInk(u"ab\u4E2Dcd", true).Right, RunInk(u"ab\u4E2D", true).Right + 10);
  // Hostile runs draw without failing.
  String big(1 << 20, u'x');
  big[7] = 0;
  big[9] = Char(0xDC00);  // unpaired
  for (const bool print : {true, false}) {
    // On screen the run is laid out whole: a smaller one says as much there.
    EXPECT_NO_THROW(RunInk(print ? big : big.substr(0, 1 << 16), print, 200));
    EXPECT_NO_THROW(RunInk(String(u"\x01\x02\t", 3), print));
  }
}

// A page renders its metafile once, at the page's pixel size.
TEST(MetaCanvasGDI, PagesRenderTheirMetafileOnce) {
  std::unique_ptr<THtCanvas> c(THtMetaCanvasGDI::ClassInfo().Create());
  EXPECT_EQ(c->CanvasClass()->PageClass(), &THtPageGDI::ClassInfo());
  EXPECT_EQ(static_cast<const THtReferringCanvasMeta*>(c->CanvasClass())->RefCanvas(), &THtCanvasGDI::ClassInfo());
  EXPECT_EQ(THtCanvasGDI::ClassInfo().PrintCanvasClass(), &THtMetaCanvasGDI::ClassInfo());
  c->BeginPaging(210, 297, 96);
  THtBrush red(0xFFFF0000);
  c->FillRectangle(&red, 100, 200, 50, 40);
  c->EndPaging();
  auto* page = dynamic_cast<THtPageGDI*>(c->GetPage(0));
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->Rendered());
  const TBytes a = page->AsMetaFileBytes();
  TObject* mf = page->AsMetaFile();
  EXPECT_EQ(page->AsMetaFileBytes(), a);
  EXPECT_EQ(page->AsMetaFile(), mf);
  auto* m = dynamic_cast<TMetafile*>(mf);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Width(), 794);
  EXPECT_EQ(m->Height(), 1123);
  // The picture holds the page: the red box where it was drawn.
  TMetafile back;
  back.LoadFromBytes(a.data(), a.size());
  TBitmap shown;
  shown.SetSize(794, 1123);
  back.Draw(shown.Canvas(), {0, 0, 794, 1123});
  EXPECT_EQ(shown.Canvas().Pixels(120, 220), TColor(0x0000FF));
  EXPECT_NE(shown.Canvas().Pixels(90, 220), TColor(0x0000FF));

  struct Bad {
    Single W, H;
    bool Raises;
  };
  for (const Bad& b : {Bad{0, 0, false}, Bad{100000, 100000, true}, Bad{1e12f, 10, true}}) {
    SCOPED_TRACE(b.W);
    THtPageGDI p(b.W, b.H, 1, 96);
    if (b.Raises)
      EXPECT_THROW(p.AsMetaFileBytes(), ERangeError);
    else
      EXPECT_FALSE(p.AsMetaFileBytes().empty());
  }
}

TEST(MetaCanvasGDI, PrinterScale) {
  EXPECT_NEAR(PrinterPageScale(600, 203, 5100), 600.0 / 96 * 203 / 215.9, 1e-4);
  EXPECT_FLOAT_EQ(PrinterPageScale(96, 0, 0), 1);
  EXPECT_FLOAT_EQ(PrinterPageScale(0, 0, 0), 1);
}

// Fonts added to the process: a missing or unreadable file is passed over in
// silence, bytes that are no font raise the OS error, and a family from a stream
// becomes usable by name. Run apart: the fonts stay for the rest of the process.
TEST(MetaCanvasGDI, FontCollectionAddsProcessFonts) {
  // A fresh process: forking this one, which runs the text layer's threads, is not
  // safe. It ends at once (no exit handlers): the font libraries' caches stay.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        THtFontCollection* fc = THtCanvasGDI::ClassInfo().SharedFontCollection();
        if (!dynamic_cast<THtGDIFontCollection*>(fc)) std::_Exit(1);
        fc->AddFontFile(u"x", u"/nonexistent/font.ttf");
        fc->AddFontFile(u"x", u"tests/fixtures/images/grey8.png");
        TBytesStream png;
        TFileStream rose(u"tests/fixtures/images/grey8.png", fmOpenRead);
        png.CopyFrom(&rose, 0);
        bool raised = false;
        try {
          fc->AddFontStream(u"x", &png);
        } catch (const EOSError&) {
          raised = true;
        }
        if (!raised) std::_Exit(2);
        TBytesStream cut;
        cut.WriteBuffer("\0\1\0\0\0\4", 6);
        try {
          fc->AddFontStream(u"x", &cut);
          std::_Exit(3);
        } catch (const EOSError&) {
        }
        if (GdiFont(u"Seac Test", 20)->RealName == u"Seac Test") std::_Exit(4);
        TFileStream seac(u"tests/fixtures/fonts/seac.otf", fmOpenRead);
        seac.SetPosition(100);  // read whole from the start all the same
        fc->AddFontStream(u"any name", &seac);
        if (GdiFont(u"Seac Test", 21)->RealName != u"Seac Test") std::_Exit(5);
        // The same bytes again are the same fonts; removed, the family is gone.
        TBytes bytes(size_t(seac.Size()));
        seac.SetPosition(0);
        seac.ReadBuffer(bytes.data(), Int64(bytes.size()));
        Cardinal n = 0;
        Pointer h = AddFontMemResourceEx(bytes.data(), Cardinal(bytes.size()), nullptr, &n);
        if (!h || n != 1 || AddFontMemResourceEx(bytes.data(), Cardinal(bytes.size()), nullptr, &n) != h) std::_Exit(6);
        if (!RemoveFontMemResourceEx(h) || RemoveFontMemResourceEx(h)) std::_Exit(7);
        std::_Exit(GdiFont(u"Seac Test", 22)->RealName == u"Seac Test" ? 8 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Extents and glyph placement against hb-shape's advances rounded per glyph
// (tests/fixtures/backends/gdi_glyph_advances.txt, made by
// tools/golden/gdi_glyph_advances.py): words of two faces at three sizes.
TEST(MetaCanvasGDI, ExtentsAreHbShapeAdvancesRoundedPerGlyph) {
  std::ifstream in("tests/fixtures/backends/gdi_glyph_advances.txt");
  ASSERT_TRUE(in);
  std::string line;
  Integer rows = 0, off = 0;
  std::string worst;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string family, word;
    Integer size = 0, sum = 0, glyphs = 0;
    std::getline(ls, family, '\t');
    ls >> size >> sum >> glyphs;
    ls.ignore(1);
    std::getline(ls, word);
    THtFontGDI* f = GdiFont(UTF8ToString(family), Single(size));
    ASSERT_TRUE(f);
    f->SelectInto();
    const String w = UTF8ToString(word);
    TSize ext;
    ASSERT_TRUE(GetTextExtentPoint32W(f->FFontDC, w.data(), Integer(w.size()), ext));
    std::vector<Integer> dx(w.size());
    std::vector<Char> g(w.size());
    GCP_RESULTSW r;
    r.lpDx = dx.data();
    r.lpGlyphs = g.data();
    r.nGlyphs = Cardinal(w.size());
    GetCharacterPlacementW(f->FFontDC, w.data(), Integer(w.size()), 0, r, GCP_USEKERNING | GCP_LIGATE);
    Integer placed = 0;
    for (Cardinal i = 0; i < r.nGlyphs; ++i) placed += dx[i];
    ++rows;
    if (ext.cx != sum || placed != sum || Integer(r.nGlyphs) != glyphs) {
      ++off;
      worst = line + " -> extent " + std::to_string(ext.cx) + ", placed " + std::to_string(placed) + " in " +
              std::to_string(r.nGlyphs);
    }
  }
  EXPECT_GT(rows, 0);
  EXPECT_EQ(off, 0) << worst;
}
