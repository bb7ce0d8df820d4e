/*
 * Checks text from font lookup to finished pixels: feature settings, face matching, metrics,
 * measuring, drawing of strings and text objects, and fonts loaded from a document's bytes. Fonts
 * come from the shared collection or from one made by the test, and are then measured through the
 * canvas class or drawn in a TTextScene. That helper opens its scene in the constructor, while the
 * test itself has to call EndScene. Expected widths, file names and metrics rest on the installed
 * DejaVu and Liberation fonts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "backends/canvasdx.h"
#include "backends/fontcollectiondx.h"
#include "backends/fontdx.h"
#include "backends/textdx.h"
#include "backends/textobjectdx.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

const THtCanvasMeta& DX() { return THtCanvasDX::ClassInfo(); }

// Without a collection the shared one is used. The cast is unchecked, so Col has to come from this
// canvas class, whose fonts are THtFontDX. No test frees the result.
THtFontDX* GetFont(const String& Family, Single Height = 16, THtFontStyles Style = {},
                   THtFontCollection* Col = nullptr) {
  return static_cast<THtFontDX*>((Col ? Col : DX().SharedFontCollection())->GetFont(Family, Height, Style));
}

// First counts from 1, and a Length of -1 runs to the end of the text.
Single Measure(const String& s, THtFont* Font, Integer First = 1, Integer Length = -1, Single Spacing = 0) {
  THtTextStyle st;
  st.LetterSpacing = Spacing;
  return DX().MeasureString(s, Font, st, 1, First, Length);
}

String Tag(UINT32 T) {
  String s;
  // The first letter of a tag sits in the lowest byte, so the bytes are taken from low to high.
  // The shift binds tighter than the mask.
  for (Integer i = 0; i < 4; ++i) s += Char(T >> (8 * i) & 255);
  return s;
}

// Gives each feature as tag=value in the typography's own order, so a comparison checks the order
// as well as the values.
std::vector<String> Features(IDWriteTypography* T) {
  std::vector<String> out;
  for (UINT32 i = 0; i < T->GetFontFeatureCount(); ++i) {
    DWRITE_FONT_FEATURE f;
    T->GetFontFeature(i, &f);
    out.push_back(Tag(f.nameTag) + u"=" + IntToStr(Integer(f.parameter)));
  }
  return out;
}

bool EndsWith(const String& S, const String& E) {
  // The sizes are compared first because they are unsigned: with a longer E the subtraction would
  // wrap round to a huge position.
  return S.size() >= E.size() && S.compare(S.size() - E.size(), E.size(), E) == 0;
}

TBytes ReadFile(const char* Name) {
  // A file that cannot be opened gives empty bytes and no error, so a test that depends on a font
  // file should assert that it got some.
  std::ifstream f(Name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

// A white bitmap drawn on by a canvas scene.
struct TTextScene {
  // The bitmap is declared before the canvas, so it is destroyed after it and outlives the canvas
  // that draws on it.
  TBitmap Bitmap;
  THtCanvasDX Canvas;
  TTextScene(Integer W, Integer H) {
    Bitmap.SetSize(W, H);
    // The white ground has to be laid before the scene begins, because Ink counts every pixel that
    // is not opaque white.
    Bitmap.Canvas().SetBrushColor(clWhite);
    Bitmap.Canvas().FillRect({0, 0, W, H});
    THtCanvasScene s;
    s.Init(&Bitmap.Canvas(), {0, 0, W, H});
    Canvas.BeginScene(s);
  }
  // The box of the pixels that are not white (Right, Bottom exclusive); empty when none.
  TRect Ink() {
    // Starts with an inverted box, so the first pixel found sets all four sides. If none is found,
    // Left stays at the width and Right at 0, and the test at the end returns an empty box.
    TRect r{Bitmap.Width(), Bitmap.Height(), 0, 0};
    for (Integer y = 0; y < Bitmap.Height(); ++y)
      for (Integer x = 0; x < Bitmap.Width(); ++x) {
        Cardinal v;
        // Copies the whole pixel with its alpha, so a pixel whose alpha alone has changed also
        // counts as ink.
        std::memcpy(&v, Bitmap.ScanLine(y) + x * 4, 4);
        if (v != 0xFFFFFFFF) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
      }
    return r.Left < r.Right ? r : TRect{};
  }
  // Each pixel's ink (255 - blue), row by row.
  std::vector<double> Levels() {
    // Blue is the first byte of a pixel. It can stand for the whole pixel as long as the text is
    // black on white, as it is where this is used.
    std::vector<double> ink(size_t(Bitmap.Width() * Bitmap.Height()));
    for (Integer y = 0; y < Bitmap.Height(); ++y)
      for (Integer x = 0; x < Bitmap.Width(); ++x)
        ink[size_t(y * Bitmap.Width() + x)] = 255 - (Bitmap.ScanLine(y)[x * 4] & 255);
    return ink;
  }
};

// The x of the centre of ink levels W pixels wide.
double InkCentre(const std::vector<double>& Ink, size_t W) {
  // A mean of the columns weighted by ink, where i % W is the column. This shows shifts of a
  // fraction of a pixel that a bounding box would miss. With no ink at all it divides zero by
  // zero, so the picture must contain something.
  double sum = 0, mx = 0;
  for (size_t i = 0; i < Ink.size(); ++i) {
    sum += Ink[i];
    mx += Ink[i] * double(i % W);
  }
  return mx / sum;
}

}  // namespace

TEST(TextDX, TypographyOfFeatureSettings) {
  THtFontDX* plain = GetFont(u"DejaVu Sans");
  // A font without settings gets the shared default object itself, not an equal copy.
  EXPECT_EQ(TypographyFor(plain).get(), DefaultTypography());
  EXPECT_EQ(Features(DefaultTypography()), (std::vector<String>{u"lnum=0", u"pnum=0", u"onum=0", u"tnum=0",
                                                                 u"kern=1", u"liga=1", u"clig=1", u"calt=1", u"ccmp=1"}));
  THtFont* f = DX().SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {}, {u"liga=0", u"smcp"});
  // Of these, auto, kern2=1, = and ab=1 are dropped. A bare smcp counts as 1, and so does tnum
  // with a value that is no number. The valid settings come first in the result, followed by the
  // defaults for tags not yet named, so liga and tnum are not repeated.
  f->FontFeatureSettings = {u"liga=0", u"smcp", u"auto", u"kern2=1", u"tnum=x", u"=", u"ab=1"};
  EXPECT_EQ(Features(TypographyFor(f).get()),
            (std::vector<String>{u"liga=0", u"smcp=1", u"tnum=1", u"lnum=0", u"pnum=0", u"onum=0", u"kern=1",
                                 u"clig=1", u"calt=1", u"ccmp=1"}));
}

TEST(TextDX, FaceMatchingRules) {
  // A family name may end in the name of a face. "Arial Narrow" is split into the family Arial and
  // stretch 1, and "Arial Black" keeps its weight of 900 even when the light style is asked for.
  // RealName then stays as requested, while an alias such as Helvetica is replaced by the family
  // it stands for. Stretch 5 is the normal width, and with both light styles the lighter one, 200,
  // wins.
  const struct {
    const char16_t* Family;
    THtFontStyles Style;
    const char16_t* Matched;  // the format's family
    Integer Weight, Stretch;
    const char16_t* RealName;
  } cases[] = {
      {u"Arial Narrow", {hfsBold}, u"Arial", 700, 1, u"Arial Narrow"},
      {u"Segoe UI Light", {}, u"Segoe UI", 300, 5, u"Segoe UI Light"},
      {u"Arial Black", {hfsLight}, u"Arial", 900, 5, u"Arial Black"},
      {u"arial bold", {}, u"arial", 700, 5, u"arial bold"},
      {u"DejaVu Sans", {hfsLight, hfsUltraLight}, u"DejaVu Sans", 200, 5, u"DejaVu Sans"},
      {u"Helvetica", {}, u"Arial", 400, 5, u"Arial"},
      {u"hELVETICA", {hfsItalic}, u"Arial", 400, 5, u"Arial"},
      {u"Arial", {}, u"Arial", 400, 5, u"Arial"},
      {u"serif", {}, u"Times New Roman", 400, 5, u"Times New Roman"},
  };
  for (const auto& c : cases) {
    // The lookup ignores case but the caller's spelling is kept: "arial bold" matches the family
    // as "arial", while the alias hELVETICA becomes "Arial".
    THtFontDX* f = GetFont(c.Family, 16, c.Style);
    EXPECT_EQ(f->Font->GetFontFamilyName(), c.Matched) << ToUTF8(c.Family);
    EXPECT_EQ(f->Font->GetFontWeight(), c.Weight) << ToUTF8(c.Family);
    EXPECT_EQ(f->Font->GetFontStretch(), c.Stretch) << ToUTF8(c.Family);
    EXPECT_EQ(f->RealName, c.RealName) << ToUTF8(c.Family);
  }
  EXPECT_TRUE(GetFont(u"Times New Roman")->IsTimes);
  EXPECT_TRUE(GetFont(u"times")->IsTimes);
  EXPECT_FALSE(GetFont(u"Arial")->IsTimes);
  // Metric-compatible faces draw the aliases; an italic request takes the italic face.
  auto file = [](THtFontDX* F) { return F->Font->RasterFont()->FaceFile(); };
  // The format still carries the name Arial, as the cases above show; only the file that is
  // rasterised differs.
  EXPECT_TRUE(EndsWith(file(GetFont(u"Arial")), u"LiberationSans-Regular.ttf"));
  EXPECT_TRUE(EndsWith(file(GetFont(u"Courier New", 16, {hfsItalic})), u"LiberationMono-Italic.ttf"));
  EXPECT_TRUE(EndsWith(file(GetFont(u"Helvetica", 16, {hfsBold})), u"LiberationSans-Bold.ttf"));
}

TEST(TextDX, MetricsOfZeroAndTinyHeights) {
  // A height of zero gives zero metrics, but the underline keeps a thickness of at least 1.
  THtFontDX* z = GetFont(u"DejaVu Sans", 0);
  EXPECT_EQ(z->Size(), 0);
  EXPECT_EQ(z->Height(), 0);
  EXPECT_EQ(z->Ascent, 0);
  EXPECT_EQ(z->Descent, 0);
  EXPECT_EQ(z->SpaceWidth, 0);
  EXPECT_EQ(z->UnderlineHeight, 1);
  // Negative, not-a-number, infinite and huge heights must still give a font object with a format,
  // so that later measuring and drawing have something to work with.
  for (Single h : {0.01f, -5.0f, NAN, INFINITY, 1e30f}) {
    THtFontDX* f = GetFont(u"DejaVu Sans", h);
    EXPECT_GE(f->UnderlineHeight, 1);
    EXPECT_TRUE(f->Font);
  }
  THtFontDX* f = GetFont(u"DejaVu Sans", 16);
  EXPECT_GT(f->Ascent, 14);
  EXPECT_NEAR(f->SpaceWidth, Measure(u" ", f), 1e-4);
  EXPECT_NEAR(f->MinCharWidth(), Measure(u"i", f), 1e-4);
  EXPECT_EQ(f->LineHeight, f->Ascent + f->Descent);
  // post's -40 and 90 at 2048 per em: the centre lies just above the baseline.
  EXPECT_NEAR(f->Underline, (40 - 45) / 2048.0 * 16, 1e-5);
  // 530 design units at 2048 per em and a height of 16 come to about 4.14.
  EXPECT_NEAR(f->Strike, 530 / 2048.0 * 16, 1e-5);
}

TEST(TextDX, MeasureStringCachesClampsAndSpaces) {
  THtFontDX* f = GetFont(u"DejaVu Sans", 16);
  const String s = u"Hello, world";
  const Single w = Measure(s, f);
  EXPECT_NEAR(w, 94.78125f, 1e-3);  // hb-shape's advances: 12132 units at 2048 per em
  Single cached;
  // Measuring leaves the width in the font's own cache, stored by text and range, and the second
  // measurement has to agree exactly with the first.
  EXPECT_TRUE(f->GetWidth(s, 1, Integer(s.size()), cached));
  EXPECT_EQ(Measure(s, f), w);
  // Two characters with a spacing of 2 add 4.
  EXPECT_NEAR(Measure(s, f, 1, 2, 2), Measure(s, f, 1, 2) + 4, 1e-4);
  // A carriage return measures as a space.
  EXPECT_EQ(Measure(u"a\rb", f), Measure(u"a b", f));
  // Ranges beyond the text are cut to it.
  EXPECT_EQ(Measure(s, f, 8, 100), Measure(u"world", f));
  // The range covers positions 0, 1 and 2. Position 0 lies before the text, so two characters
  // remain and not three.
  EXPECT_EQ(Measure(s, f, 0, 3), Measure(u"He", f));
  // The text has 12 characters, so a range that starts at 13 is empty. A Length of 0 is empty too,
  // unlike -1, which runs to the end.
  EXPECT_EQ(Measure(s, f, 13, 2), 0);
  EXPECT_EQ(Measure(s, f, 3, 0), 0);
  EXPECT_EQ(Measure(s, f, 8, -1), Measure(u"world", f));
  EXPECT_EQ(Measure(s, nullptr), 0);
  // An italic Times face measures the left quote for a straight one.
  THtFontDX* ti = GetFont(u"Times New Roman", 16, {hfsItalic});
  // The replacement belongs to the italic face alone; in the upright face the two quotes keep
  // different widths.
  EXPECT_EQ(Measure(u"\"", ti), Measure(u"\u201C", ti));
  EXPECT_NE(Measure(u"\"", GetFont(u"Times New Roman")), Measure(u"\u201C", GetFont(u"Times New Roman")));
}

TEST(TextDX, HostileTextMeasuresAndDrawsWithoutHarm) {
  THtFontDX* f = GetFont(u"DejaVu Sans", 16);
  // The cases are surrogates without a partner, control characters, a very long word, and a
  // direction override followed by combining marks and a joiner. The second string is given its
  // length of 6, as it contains a zero character that would otherwise end it.
  const String cases[] = {String(u"\xD800x\xDC00y\xDBFF"), String(u"a\0b\1\x1F\x7F", 6), String(100000, u'w'),
                          String(u"\u202E\u0301\u0301\u200D")};
  TTextScene s(200, 40);
  for (const String& t : cases) {
    EXPECT_GE(Measure(t, f), 0);
    s.Canvas.DrawString(t, {0, 0, 200, 40}, f, THtTextStyle::Default(), 1, -1);
    // Positions and lengths far outside the text, negative ones among them, must be cut to it here
    // and in the text object's ranges below.
    s.Canvas.DrawString(t, {0, 0, 200, 40}, f, THtTextStyle::Default(), 5, 1000000);
    std::unique_ptr<THtTextObject> o(s.Canvas.CreateTextObject(t, f, THtTextStyle::Default(), {0, 0, 200, 40}, -3, 9));
    o->SetColor(0xFFFF0000, -5, 1 << 30);
    o->SetStyle({hfsBold, hfsUnderline}, 1 << 30, 5, 0xFF0000FF, tsWavy);
    s.Canvas.DrawTextObject(o.get(), {0, 0, 200, 40}, f);
  }
  // Malformed feature strings.
  THtFont* g = DX().SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {}, {u"x"});
  // The list is replaced with 5000 copies of a value too large for 32 bits, then an entry without
  // a tag and a tag with a letter outside ASCII. Measuring must still give a positive width.
  g->FontFeatureSettings.assign(5000, u"liga=99999999999999");
  g->FontFeatureSettings.push_back(u"=");
  g->FontFeatureSettings.push_back(u"k\u00E9rn=1");
  EXPECT_GT(Measure(u"fi", g), 0);
  s.Canvas.EndScene();
}

TEST(TextDX, DrawStringPlacesTheFirstBaselineAtTheAscent) {
  THtFontDX* f = GetFont(u"DejaVu Sans", 20);
  TTextScene s(120, 60);
  THtTextStyle st;
  st.Color = 0xFF000000;
  s.Canvas.DrawString(u"HHH", {10, 10, 110, 50}, f, st, 1, 3);
  const TRect ink = s.Ink();
  // A capital H stands on the baseline: its ink ends there.
  EXPECT_NEAR(ink.Bottom, 10 + f->Ascent, 1.0);
  EXPECT_NEAR(ink.Left, 10 + 0.2 * 20 * 0.0, 3.0);
  s.Canvas.EndScene();
  // Blank text draws only the underline; nothing at all for a zero length.
  TTextScene u(120, 60);
  THtFont* uf = DX().SharedFontCollection()->GetFont(u"DejaVu Sans", 20, {hfsUnderline});
  uf->SetTextDecorationColor(0xFF000000);
  // The underline runs across the whole rectangle, from 10 to 110, and not just under the three
  // spaces.
  u.Canvas.DrawString(u"   ", {10, 10, 110, 50}, uf, st, 1, 3);
  u.Canvas.DrawString(u"HHH", {10, 10, 110, 50}, uf, st, 1, 0);
  const TRect line = u.Ink();
  EXPECT_EQ(line.Left, 10);
  EXPECT_EQ(line.Right, 110);
  // Three rows at the most: had the zero-length HHH drawn its letters, the box would be much
  // taller.
  EXPECT_LE(line.Bottom - line.Top, 3);
  u.Canvas.EndScene();
}

// Letter spacing widens a drawn string as it widens its measure: each
// character's advance grows by the spacing.
TEST(TextDX, DrawStringSpacesLettersAsMeasured) {
  THtFontDX* f = GetFont(u"DejaVu Sans", 20);
  // Each spacing gets a fresh scene, so the inks can be compared without traces of the one before.
  auto ink = [&](Single Spacing) {
    TTextScene s(200, 40);
    THtTextStyle st;
    st.Color = 0xFF000000;
    st.LetterSpacing = Spacing;
    s.Canvas.DrawString(u"HHHH", {10, 5, 190, 35}, f, st, 1, 4);
    s.Canvas.EndScene();
    return s.Ink();
  };
  const TRect plain = ink(0);
  for (Single spacing : {4.0f, 7.5f}) {
    const TRect spaced = ink(spacing);
    EXPECT_EQ(spaced.Left, plain.Left) << spacing;
    // Four letters have three gaps between them, and the spacing after the last one leaves no ink.
    // At 7.5 the right end therefore moves by 22.5, give or take a pixel for rounding.
    EXPECT_NEAR(spaced.Right - plain.Right, 3 * spacing, 1.0) << spacing;
  }
}

TEST(TextDX, TextObjectsUnderlinesAndLetterSpacing) {
  THtFontDX* f = GetFont(u"DejaVu Sans", 16);
  TTextScene s(300, 40);
  THtTextStyle st;
  st.Color = 0xFF000000;
  std::unique_ptr<THtTextObject> o(s.Canvas.CreateTextObject(u"abcdef", f, st, {0, 0, 300, 40}, 1, 6));
  auto* dx = static_cast<THtTextObjectDX*>(o.get());
  ASSERT_TRUE(dx->Layout);
  EXPECT_EQ(dx->TextLength, 6u);
  // The ranges 1 to 2 and 3 to 4 touch and have the same colour and style, so they merge into one
  // underline of length 4. The third has another colour and stays apart, which leaves two entries.
  dx->SetStyle({hfsUnderline}, 1, 2, 0xFFFF0000, tsSolid);
  dx->SetStyle({hfsUnderline}, 3, 2, 0xFFFF0000, tsSolid);
  dx->SetStyle({hfsUnderline}, 5, 1, 0xFF00FF00, tsSolid);
  ASSERT_EQ(dx->Underlines.size(), 2u);
  EXPECT_EQ(dx->Underlines[0].ulength, 4);
  // Hit tests: the range's left end is the sum of the advances before it.
  DWRITE_HIT_TEST_METRICS m[2];
  UINT32 n = 0;
  // Positions in the layout count from 0, unlike those of SetStyle, so 2 with a length of 2 is
  // "cd". The origin of 10 is added to the left end.
  dx->Layout->HitTestTextRange(2, 2, 10, 0, m, 2, &n);
  ASSERT_EQ(n, 1u);
  EXPECT_NEAR(m[0].left, 10 + Measure(u"ab", f), 1e-3);
  EXPECT_NEAR(m[0].width, Measure(u"cd", f), 1e-3);
  // Centring is not handed on to the layout, which stays at leading, while justified text does
  // change the layout's alignment.
  dx->SetAlignment(thCenter);
  EXPECT_EQ(dx->Layout->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_LEADING);
  dx->SetAlignment(thJustify);
  EXPECT_EQ(dx->Layout->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_JUSTIFIED);
  s.Canvas.EndScene();
  // Letter spacing widens the drawing by the spacing after every character.
  auto inkWidth = [&](Single Spacing) {
    TTextScene t(300, 40);
    THtTextStyle ts = st;
    ts.LetterSpacing = Spacing;
    std::unique_ptr<THtTextObject> p(t.Canvas.CreateTextObject(u"HHHH", f, ts, {0, 0, 300, 40}, 1, 4));
    t.Canvas.DrawTextObject(p.get(), {0, 0, 300, 40}, f);
    t.Canvas.EndScene();
    return t.Ink().Width();
  };
  // Three gaps of 5 between four letters make 15; the spacing after the last letter leaves no ink.
  EXPECT_NEAR(inkWidth(5) - inkWidth(0), 15, 1);
}

TEST(TextDX, GetFontsAndHasFont) {
  TStringList names;
  DX().GetFonts(&names);
  EXPECT_GE(names.IndexOf(u"DejaVu Sans"), 0);
  EXPECT_GE(names.IndexOf(u"Arial"), 0);
  EXPECT_TRUE(DX().HasFont(u"dejavu sans"));
  EXPECT_TRUE(DX().HasFont(u"Times New Roman"));
  // HasFont says no here although GetFont in FaceMatchingRules still returns a usable font for
  // "Segoe UI Light": getting a font does not prove that its family is present.
  EXPECT_FALSE(DX().HasFont(u"Segoe UI"));
  EXPECT_GT(DX().AllFonts()->Count, 0);
}

TEST(FontCollectionDX, DocumentFontsInBatches) {
  const TBytes a = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  const TBytes b = ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  TDXCustomFonts fonts;
  IPtr<IDWriteFontCollection> ca, cb, cc;
  // Asking before any font was added finds nothing and must not create an empty collection.
  EXPECT_FALSE(fonts.HasFont(u"x", ca));
  EXPECT_EQ(fonts.CollectionList.Count(), 0);
  TBytesStream sa(a), sb(b), sc(b);
  fonts.AddFontStream(u"DejaVu Serif", &sa);
  fonts.AddFontStream(u"Liberation Mono", &sb);
  // The first question after fonts were added builds one collection from all those waiting, so
  // both families come from the same object. A font added later goes into a second collection, and
  // the first stays valid for those who hold it.
  EXPECT_TRUE(fonts.HasFont(u"dejavu serif", ca));
  EXPECT_TRUE(fonts.HasFont(u"Liberation Mono", cb));
  EXPECT_EQ(ca.get(), cb.get());
  fonts.AddFontStream(u"Other", &sc);
  EXPECT_TRUE(fonts.HasFont(u"Other", cc));
  EXPECT_NE(cc.get(), ca.get());
  EXPECT_EQ(fonts.CollectionList.Count(), 2);
  // Identical bytes are held once.
  auto* f1 = static_cast<TDXCustomFont*>(fonts.FontList.Items(1));
  auto* f2 = static_cast<TDXCustomFont*>(fonts.FontList.Items(2));
  // Compares the pointers and not the contents: the second and third streams carry the same file
  // and have to share one buffer.
  EXPECT_EQ(f1->FontData.get(), f2->FontData.get());
}

TEST(FontCollectionDX, StreamsAreReadFromTheirPositionAndDamagedFontsRefused) {
  const TBytes font = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  // The font lies behind ten zero bytes and the stream stands at 10. What is stored must equal the
  // font alone, so reading starts at the stream's position and not at its beginning.
  TBytes padded(10 + font.size(), 0);
  std::copy(font.begin(), font.end(), padded.begin() + 10);
  TBytesStream st(padded);
  st.SetPosition(10);
  TDXCustomFonts fonts;
  fonts.AddFontStream(u"DejaVu Serif", &st);
  EXPECT_EQ(*static_cast<TDXCustomFont*>(fonts.FontList.Items(0))->FontData, font);
  // A truncated font and plain filler are added before the first question, so all three wait
  // together. The damaged ones must be refused without losing the good one.
  TBytes cut(font.begin(), font.begin() + 2000);
  TBytes junk(font.size(), 0x5A);
  TBytesStream s1(cut), s2(junk);
  fonts.AddFontStream(u"Cut", &s1);
  fonts.AddFontStream(u"Junk", &s2);
  IPtr<IDWriteFontCollection> c;
  EXPECT_TRUE(fonts.HasFont(u"DejaVu Serif", c));
  EXPECT_FALSE(fonts.HasFont(u"Cut", c));
  EXPECT_FALSE(fonts.HasFont(u"Junk", c));
}

TEST(FontCollectionDX, DocumentFontsAreFoundOnlyUnderTheirFamily) {
  const TBytes mono = ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  std::unique_ptr<THtFontCollection> col(DX().CreateFontCollection());
  TBytesStream s1(mono), s2(mono);
  col->AddFontStream(u"Liberation Mono", &s1);
  // The same bytes are registered under a name that is not the font's own family. The collection
  // does not rename the face, so a request for Fancy falls back to some other font.
  col->AddFontStream(u"Fancy", &s2);
  auto file = [&](const String& Family) { return GetFont(Family, 16, {}, col.get())->Font->RasterFont()->FaceFile(); };
  // rfind with position 0 looks only at the start, so it tests for a prefix. A font held in memory
  // is opened through a /proc/self/fd/ path, which tells it from an installed file.
  EXPECT_EQ(file(u"Liberation Mono").rfind(u"/proc/self/fd/", 0), 0u);
  EXPECT_NE(file(u"Fancy").rfind(u"/proc/self/fd/", 0), 0u);
  // The document's face draws the same as the installed one.
  THtTextStyle st;
  st.Color = 0xFF000000;
  auto draw = [&](THtFont* F) {
    TTextScene s(200, 30);
    s.Canvas.DrawString(u"Same pixels 123", {0, 0, 200, 30}, F, st, 1, -1);
    s.Canvas.EndScene();
    std::vector<Byte> px;
    // 800 bytes are the 200 pixels of a row at four bytes each.
    for (Integer y = 0; y < 30; ++y) px.insert(px.end(), s.Bitmap.ScanLine(y), s.Bitmap.ScanLine(y) + 800);
    return px;
  };
  EXPECT_EQ(draw(GetFont(u"Liberation Mono", 16, {}, col.get())), draw(GetFont(u"Liberation Mono")));
}

// Glyphs land at quarter pixels as the shaper places them, whether drawn as a
// string or as a text object, at scale 1 or under a scale (a view box, a zoom):
// a whole pixel further is the same picture moved, half a pixel further its ink
// moves by half a pixel.
TEST(TextDX, GlyphsLandWhereTheShaperPutsThem) {
  THtTextStyle st;
  st.Color = 0xFF000000;
  // Left and Baseline in device pixels; Scale device pixels to a user unit, the
  // font 16 device pixels high.
  auto draw = [&](Single Left, bool AsObject, Single Scale = 1, Single Baseline = 4 + 16 * 0.93f) {
    // The font's height is divided by the scale, so at 0.25 it is 64 user units and again 16
    // device pixels. Pictures at different scales can then be compared.
    THtFontDX* f = GetFont(u"DejaVu Sans", 16 / Scale);
    TTextScene s(80, 30);
    if (Scale != 1) s.Canvas.ScaleTransform(Scale, Scale);
    // DrawString puts the first baseline at the top plus the ascent, so taking the ascent off sets
    // the baseline exactly where it is wanted.
    const Single top = Baseline / Scale - f->Ascent;
    const TRectF r{Left / Scale, top, (Left + 70) / Scale, top + 22 / Scale};
    if (AsObject) {
      std::unique_ptr<THtTextObject> o(s.Canvas.CreateTextObject(u"Hill", f, st, r, 1, 4));
      s.Canvas.DrawTextObject(o.get(), r, f);
    } else {
      s.Canvas.DrawString(u"Hill", r, f, st, 1, 4);
    }
    s.Canvas.EndScene();
    return s.Levels();
  };
  const auto a = draw(10, false), b = draw(11, false), half = draw(10.5f, false);
  // Column x of the moved picture must equal column x - 1 of the first one, exactly and not just
  // nearly, so x starts at 1. The half-pixel picture differs from both, since its glyphs are
  // rasterised at another offset.
  for (Integer y = 0; y < 30; ++y)
    for (Integer x = 1; x < 80; ++x) ASSERT_EQ(b[size_t(y * 80 + x)], a[size_t(y * 80 + x - 1)]) << x << "," << y;
  EXPECT_NE(half, a);
  EXPECT_NE(half, b);
  EXPECT_NEAR(InkCentre(half, 80) - InkCentre(a, 80), 0.5, 0.1);
  // Text objects must give the same pixels as DrawString, at a whole and at a half position.
  EXPECT_EQ(draw(10, true), a);
  EXPECT_EQ(draw(10.5f, true), half);
  // Under a scale Cairo alone puts each glyph at a whole pixel.
  EXPECT_NEAR(InkCentre(draw(10.5f, false, 0.25f), 80) - InkCentre(draw(10, false, 0.25f), 80), 0.5, 0.1);
  // A quarter step under the scale: a left end of 10.25 device pixels is 41 user units, and both
  // ways of drawing must agree there too.
  EXPECT_EQ(draw(10.25f, true, 0.25f), draw(10.25f, false, 0.25f));
  // There a capital H stands on the pixel edge nearest to the baseline, as at
  // scale 1 (on a pixel centre it stood a pixel low).
  const auto bottom = [](const std::vector<double>& Ink) {
    // Finds the last row with ink; 80 is the width of the picture. One is added so that the result
    // is the edge below that row.
    Integer last = -1;
    for (size_t i = 0; i < Ink.size(); ++i)
      if (Ink[i] > 0) last = Integer(i / 80);
    return last + 1;
  };
  // Both baselines are nearest to the edge at 20, one from above and one from below, so the last
  // inked row is 19. "Hill" has no letter reaching below the baseline, so its lowest ink shows
  // where the baseline was put.
  for (Single baseline : {19.8f, 20.2f}) {
    EXPECT_EQ(bottom(draw(10, false, 1, baseline)), 20) << baseline;
    EXPECT_EQ(bottom(draw(10, false, 0.25f, baseline)), 20) << baseline;
  }
}
