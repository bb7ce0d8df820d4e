#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "draw/canvas.h"
#include "draw/fontcollection.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "testcanvas.h"

namespace {

TEST(Pen, DashesCloneAndAssign) {
  THtPen pen(0xFF112233, 2);
  pen.SetDashes({4, 2});
  EXPECT_EQ(pen.Dashes, (TSingleArray{2, 1}));
  pen.SetWidth(4);  // later widths do not rescale
  EXPECT_EQ(pen.Dashes, (TSingleArray{2, 1}));
  pen.SetLineJoin(ljRound);
  pen.SetLineCap(lcSquare);
  pen.SetStyle(hpsDot);
  pen.SetDashOffset(3);
  pen.SetMode(ldmXOR);
  std::unique_ptr<THtPen> c(pen.Clone());
  EXPECT_TRUE(c->IsExactly<THtPen>());
  EXPECT_EQ(c->Color(), 0xFF112233u);
  EXPECT_EQ(c->Width(), 4);
  EXPECT_EQ(c->Dashes, (TSingleArray{2, 1}));
  EXPECT_EQ(c->LineJoin(), ljRound);
  EXPECT_EQ(c->LineCap(), lcSquare);
  EXPECT_EQ(c->Style(), hpsDot);
  EXPECT_EQ(c->DashOffset(), 3);
  EXPECT_EQ(c->Mode(), ldmXOR);
  THtPen other(0, 1);
  other.Assign(&pen);
  EXPECT_EQ(other.Dashes, pen.Dashes);
  EXPECT_EQ(other.LineCap(), lcSquare);
  // A pen of no width keeps finite lengths.
  for (Single w : {0.0f, NAN}) {
    THtPen zero(0, w);
    zero.SetDashes({3, 1});
    EXPECT_EQ(zero.Dashes, (TSingleArray{3, 1}));
  }
  pen.SetDashes({});
  EXPECT_TRUE(pen.Dashes.empty());
}

TEST(Brush, GradientStopsAndClones) {
  struct Case {
    TSingleArray pos;
    TCardinalArray colors, wantColors;
    TSingleArray wantPos;
  } cases[] = {
      {{0, 0.5f}, {1, 2}, {1, 2, 2}, {0, 0.5f, 1}},
      {{0, 1}, {1, 2}, {1, 2}, {0, 1}},
      {{0, 0.99995f}, {1, 2}, {1, 2}, {0, 0.99995f}},
      {{}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    THtBrush b(0);
    b.SetGradientColors(c.pos, c.colors);
    EXPECT_EQ(b.GradientColors, c.wantColors);
    EXPECT_EQ(b.GradientPositions, c.wantPos);
  }
  const THtBrushMeta& meta = THtBrush::ClassInfo();
  std::unique_ptr<THtBrush> g(meta.CreateGradient({1, 2, 3, 4}, 5, 6, 45, {0, 0, 9, 9}));
  EXPECT_EQ(g->Kind, hbGradient);
  EXPECT_TRUE(g->GradientColors.empty());  // the base keeps neither colour
  g->SetGradientColors({0, 1}, {7, 8});
  std::unique_ptr<THtBrush> gc(g->Clone());
  EXPECT_EQ(gc->Kind, hbGradient);
  EXPECT_EQ(gc->Angle, 45);
  EXPECT_EQ(gc->GradientRect, (TRectF{1, 2, 3, 4}));
  EXPECT_EQ(gc->FillRect, (TRectF{0, 0, 9, 9}));
  EXPECT_EQ(gc->GradientColors, (TCardinalArray{7, 8}));
  std::unique_ptr<THtBrush> r(meta.CreateRadialGradient(1, 2, 3, 4, 5, 6, 7, THtCustomMatrix::CreateScaled(2, 2)));
  std::unique_ptr<THtBrush> rc(r->Clone());
  EXPECT_EQ(rc->Kind, hbRadial);
  EXPECT_EQ(rc->Radius, 7);
  EXPECT_EQ(rc->FY, 6);
  ASSERT_NE(rc->Matrix, nullptr);
  EXPECT_NE(rc->Matrix, r->Matrix);
  EXPECT_EQ(rc->Matrix->Matrix.m11, 2);
  THtBrush solid(0xFF00FF00);
  std::unique_ptr<THtBrush> sc(solid.Clone());
  EXPECT_EQ(sc->Kind, hbSolid);
  EXPECT_EQ(sc->Color(), 0xFF00FF00u);
}

TEST(Font, CreationAndWidthCache) {
  THtFontCollection owner(&TTestCanvas::ClassInfo(), nullptr, false);
  std::unique_ptr<THtFont> f(THtFont::ClassInfo().Create(&owner, u"Sans-Serif", 16, {hfsBold}));
  EXPECT_EQ(f->Size(), 12);
  EXPECT_EQ(f->Height(), 16);
  EXPECT_EQ(f->RealName, u"Arial");
  EXPECT_EQ(f->Family(), u"Sans-Serif");
  EXPECT_EQ(f->Color(), 0xFF000000u);
  EXPECT_EQ(f->Opacity(), 1);
  EXPECT_EQ(f->Scale(), 1);

  f->AddWidth(u"xxHelloyy", 3, 5, 42);
  Single w = 0;
  EXPECT_TRUE(f->GetWidth(u"Hello", 1, 5, w));
  EXPECT_EQ(w, 42);
  EXPECT_TRUE(f->GetWidth(u"__Hello", 3, 5, w));
  EXPECT_FALSE(f->GetWidth(u"Hello", 1, 4, w));
  f->AddWidth(u"Hello", 7);  // replaces
  EXPECT_TRUE(f->GetWidth(u"aHello", 2, 5, w));
  EXPECT_EQ(w, 7);
  // Ranges outside the text are clipped to it.
  f->AddWidth(u"ab", 10);
  EXPECT_TRUE(f->GetWidth(u"ab", 1, 1000, w));
  EXPECT_TRUE(f->GetWidth(u"ab", -5, 8, w));
  EXPECT_FALSE(f->GetWidth(u"ab", 5, 1, w) && w == 10);
  f->AddWidth(u"ab", INT32_MAX, INT32_MAX, 1);
  f->AddWidth(u"ab", INT32_MIN, INT32_MIN, 1);
}

// Texts of every length class (empty, words, texts past a block and past 2^16
// units), of one byte a unit or two, and prefixes of one another stay apart
// through the table's growth; an equal text replaces the width; Clear forgets all.
TEST(FontWidths, KeepsEveryTextThroughGrowth) {
  THtFontWidths c;
  std::vector<String> texts = {u"", String(9000, u'w'), String(70000, u'l') + u"x", String(70000, u'l'),
                               u"caf\u00e9", u"caf\u0119", u"\u4e2d\u6587", u"\u4e2d", u"a\u4e2d",
                               u".", String(1, u'\0'), u"\x7F", u"\x80", u"\u00e9"};
  for (int i = 0; i < 3000; ++i) texts.push_back(u"word" + IntToStr(i));
  for (size_t i = 0; i < texts.size(); ++i) c.Add(texts[i].data(), texts[i].size(), Single(i));
  c.Add(texts[5].data(), texts[5].size(), -1);
  EXPECT_EQ(c.Count(), texts.size());
  Single w = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(c.Find(texts[i].data(), texts[i].size(), w)) << i;
    EXPECT_EQ(w, i == 5 ? -1 : Single(i)) << i;
  }
  for (const String absent : {u"word3000", u",", u"\x7E", u"\u00e8"}) EXPECT_FALSE(c.Find(absent.data(), absent.size(), w));
  c.Add(texts[9].data(), 1, 7);
  EXPECT_TRUE(c.Find(texts[9].data(), 1, w) && w == 7);
  EXPECT_FALSE(c.Find(texts[1].data(), texts[1].size() - 1, w));
  c.Clear();
  EXPECT_FALSE(c.Find(texts[6].data(), texts[6].size(), w));
  EXPECT_FALSE(c.Find(texts[9].data(), 1, w));
  c.Add(texts[6].data(), texts[6].size(), 2);
  EXPECT_TRUE(c.Find(texts[6].data(), texts[6].size(), w) && w == 2);
}

// The whole-pixel line metrics a font keeps follow every change of its
// metrics, one at a time, non-finite ones counting as 0.
TEST(FontMetrics, WholeLineMetricsFollowTheMetrics) {
  THtFont f(nullptr, u"Serif", 16, THtFontStyles{});
  struct TCase {
    Single Ascent, Descent, LineHeight, WantAscent, WantDescent, WantOwn;
  };
  const Single inf = INFINITY;
  for (const TCase& c : {TCase{12.4f, 3.6f, 18.2f, 12, 4, 18}, TCase{12.4f, 3.2f, 18.2f, 12, 3, 18},
                         TCase{12.6f, 3.2f, 18.2f, 13, 3, 18}, TCase{12.6f, 3.2f, 20.2f, 13, 3, 20},
                         TCase{inf, 3.2f, 20.2f, 0, 3, 3}, TCase{12.6f, 3.2f, 14, 13, 3, 16}}) {
    f.Ascent = c.Ascent, f.Descent = c.Descent, f.LineHeight = c.LineHeight;
    Single a = -1, d = -1, own = -1;
    f.WholeLineMetrics(a, d, own);
    EXPECT_EQ(a, c.WantAscent) << c.Ascent << " " << c.Descent << " " << c.LineHeight;
    EXPECT_EQ(d, c.WantDescent) << c.Ascent << " " << c.Descent << " " << c.LineHeight;
    EXPECT_EQ(own, c.WantOwn) << c.Ascent << " " << c.Descent << " " << c.LineHeight;
  }
}

// Both caches hash and compare texts a few units at a time: texts of every
// short length that differ in one unit only, at each place (the last
// included), or only in a unit's high byte, are told apart.
TEST(FontWidths, TextsDifferingInOneUnitStayApart) {
  std::vector<String> texts;
  for (size_t len = 2; len <= 11; ++len) {
    const String base = String(u"measuring!?").substr(0, len);
    texts.push_back(base);
    for (size_t at = 0; at < len; ++at) {
      String other = base, high = base;
      other[at] = u'#';
      high[at] = Char(high[at] | 0x100);
      texts.push_back(other);
      texts.push_back(high);
    }
  }
  THtFontWidths widths;
  THtFontTexts kept;
  const int a = 0;
  const THtFontTexts::TKey key{&a, 0, 0x3F800000};
  for (size_t i = 0; i < texts.size(); i += 2) {
    widths.Add(texts[i].data(), texts[i].size(), Single(i));
    const THtRunRecord r(1, Integer(texts[i].size()), Single(i), THtTextRunFlags{}, bdLTR);
    kept.Add(texts[i], key, &r, 1);
  }
  Single w = 0;
  Integer n = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const THtRunRecord* r = kept.Find(texts[i], key, n);
    if (i % 2 == 0) {
      ASSERT_TRUE(widths.Find(texts[i].data(), texts[i].size(), w)) << i;
      EXPECT_EQ(w, Single(i)) << i;
      ASSERT_TRUE(r && n == 1) << i;
      EXPECT_EQ(r->LogicalWidth, Single(i)) << i;
    } else {
      EXPECT_FALSE(widths.Find(texts[i].data(), texts[i].size(), w)) << i;
      EXPECT_FALSE(r) << i;
    }
  }
}

// A font's measured texts: found only under the key they were kept with (class,
// letter spacing, scale), with their own records, through the table's growth;
// texts longer than the limit are not kept; Clear forgets all.
TEST(FontTexts, KeepsRecordsPerTextAndKey) {
  THtFontTexts c;
  const int a = 0, b = 0;
  const THtFontTexts::TKey key{&a, 0, 0x3F800000}, spaced{&a, 0x3F800000, 0x3F800000}, scaled{&a, 0, 0x40000000},
      other{&b, 0, 0x3F800000};
  const auto records = [](Integer N) {
    std::vector<THtRunRecord> r;
    for (Integer i = 0; i < N; ++i) r.emplace_back(i + 1, 1, Single(N * 10 + i), THtTextRunFlags{}, bdLTR);
    return r;
  };
  std::vector<String> texts = {u"", u"(", u"const", u"caf\u00e9", u"\u4e2d\u6587", String(64, u'x')};
  for (int i = 0; i < 2000; ++i) texts.push_back(u"w" + IntToStr(i));
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto r = records(Integer(std::min<size_t>(texts[i].size(), 5)));
    c.Add(texts[i], key, r.data(), Integer(r.size()));
  }
  const auto wide = records(3);
  c.Add(u"const", spaced, wide.data(), 3);
  EXPECT_EQ(c.Count(), texts.size() + 1);
  Integer n = -1;
  for (size_t i = 0; i < texts.size(); ++i) {
    const THtRunRecord* r = c.Find(texts[i], key, n);
    ASSERT_TRUE(r) << i;
    const auto want = records(Integer(std::min<size_t>(texts[i].size(), 5)));
    ASSERT_EQ(n, Integer(want.size())) << i;
    for (Integer k = 0; k < n; ++k) EXPECT_EQ(r[k].LogicalWidth, want[size_t(k)].LogicalWidth) << i;
  }
  const THtRunRecord* r = c.Find(u"const", spaced, n);
  ASSERT_TRUE(r);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(r[2].LogicalWidth, 32);
  for (const THtFontTexts::TKey& k : {scaled, other}) EXPECT_FALSE(c.Find(u"const", k, n));
  EXPECT_FALSE(c.Find(u"cons", key, n));
  const String longer(65, u'x');
  c.Add(longer, key, wide.data(), 3);
  EXPECT_FALSE(c.Find(longer, key, n));
  c.Clear();
  EXPECT_EQ(c.Count(), 0u);
  EXPECT_FALSE(c.Find(u"(", key, n));
}

// The byte kept with a text's records (a caller's answer about them) belongs to
// that text under that key: it stays through the table's growth, another key's
// entry has its own, and a text kept again after Clear starts with none.
TEST(FontTexts, KeepsANoteWithEachEntry) {
  THtFontTexts c;
  const int a = 0;
  const THtFontTexts::TKey key{&a, 0, 0x3F800000}, spaced{&a, 0x3F800000, 0x3F800000};
  const THtRunRecord r(1, 3, 20, THtTextRunFlags{}, bdLTR);
  Integer n = 0;
  uint8_t* note = nullptr;
  c.Add(u"one", key, &r, 1);
  c.Add(u"one", spaced, &r, 1);
  ASSERT_TRUE(c.Find(u"one", key, n, &note) && note);
  EXPECT_EQ(*note, 0);
  *note = 1;
  for (int i = 0; i < 2000; ++i) c.Add(u"w" + IntToStr(i), key, &r, 1);
  ASSERT_TRUE(c.Find(u"one", key, n, &note));
  EXPECT_EQ(*note, 1);
  ASSERT_TRUE(c.Find(u"one", spaced, n, &note));
  EXPECT_EQ(*note, 0);
  c.Clear();
  c.Add(u"one", key, &r, 1);
  ASSERT_TRUE(c.Find(u"one", key, n, &note));
  EXPECT_EQ(*note, 0);
}

// Entries of the greatest size (64 units, 64 records) keep their records
// whole, and past what a font keeps at most the table starts again and still
// keeps the text that went past.
TEST(FontTexts, KeepsWholeEntriesAndStartsAgainPastItsLimit) {
  THtFontTexts c;
  const int a = 0;
  const THtFontTexts::TKey key{&a, 0, 0x3F800000};
  const auto text = [](int I) { return String(58, u'x') + IntToStr(100000 + I); };
  std::vector<THtRunRecord> r;
  for (Integer i = 0; i < 64; ++i) r.emplace_back(i + 1, 1, Single(i), THtTextRunFlags{}, bdLTR);
  size_t last = 0;
  for (int i = 0; c.Count() > last || i == 0; ++i) {
    last = c.Count();
    r[63].LogicalWidth = Single(i);
    c.Add(text(i), key, r.data(), 64);
    Integer n = 0;
    const THtRunRecord* got = c.Find(text(i), key, n);
    ASSERT_TRUE(got && n == 64) << i;
    EXPECT_EQ(got[0].Start, 1) << i;
    EXPECT_EQ(got[62].LogicalWidth, 62) << i;
    EXPECT_EQ(got[63].LogicalWidth, Single(i)) << i;
    if (i > 0 && c.Count() > 1) {
      const THtRunRecord* before = c.Find(text(i - 1), key, n);
      ASSERT_TRUE(before && n == 64) << i;
      EXPECT_EQ(before[63].LogicalWidth, Single(i - 1)) << i;
    }
  }
  EXPECT_EQ(c.Count(), 1u);
  EXPECT_GT(last, 1000u);
}

TEST(Image, FormatFromLeadingBytes) {
  struct Case {
    const char* bytes;
    size_t n;
    Byte want;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0\0\0", 6, ifJPEG},  {"\x89PNG\r\n\x1A\n", 8, ifPNG}, {"GIF89a", 6, ifGIF},
      {"BM6\0\0\0", 6, ifBMP},              {"<svg x", 6, ifSVG},          {"<?xml v", 7, ifSVG},
      {"<SVG>..", 7, ifSVG},                {"<sVgaa", 6, ifSVG},          {"<SVx>..", 7, ifNone},
      {"\0\0\1\0\1\0", 6, ifICO},           {"II*\0\0\0", 6, ifTIFF},      {"MM\0*\0\0", 6, ifTIFF},
      {"\x89PNG", 4, ifNone},               {"hello!", 6, ifNone},         {"\xFF\xD8", 2, ifNone},
  };
  for (const Case& c : cases) {
    const TBytes b(c.bytes, c.bytes + c.n);
    EXPECT_EQ(THtImage::SniffFormat(b.data(), b.size()), c.want) << c.bytes;
    std::unique_ptr<THtImage> img(THtImage::ClassInfo().CreateFromBytes(b));
    EXPECT_EQ(img->ImageFormat, c.want) << c.bytes;
  }
  EXPECT_TRUE(THtImage::IsSVG(TBytes{'<', 's', 'v', 'g', ' ', ' '}));
  EXPECT_FALSE(THtImage::IsPNG(TBytes{'G', 'I', 'F', '8', '9', 'a'}));
  // Unmatched bytes keep the earlier format; text goes in one byte per character.
  THtImage img;
  img.LoadFromString(u"GIF89a");
  EXPECT_EQ(img.ImageFormat, ifGIF);
  img.LoadFromBytes(TBytes(10, 'x'));
  EXPECT_EQ(img.ImageFormat, ifGIF);
  EXPECT_TRUE(img.GetBytes().empty());
}

class TStreamImage : public THtImage {
 public:
  TStream* GetStream() const override { return Stream.get(); }
  std::unique_ptr<TStream> Stream;
};

TEST(Image, BytesOfItsStream) {
  TStreamImage img;
  img.Stream = std::make_unique<TBytesStream>(TBytes{1, 2, 3});
  img.Stream->SetPosition(2);
  EXPECT_EQ(img.GetBytes(), (TBytes{1, 2, 3}));
  auto ms = std::make_unique<TMemoryStream>();
  ms->Write("abcd", 4);
  img.Stream = std::move(ms);
  EXPECT_EQ(img.GetBytes(), (TBytes{'a', 'b', 'c', 'd'}));
}

TEST(Page, SizesAndOrientation) {
  struct Case {
    Single w, h;
    Integer dpi, wpx, hpx;
    TCSSOrientation o;
  } cases[] = {{210, 297, 96, 794, 1123, coPortrait},
               {297, 210, 96, 1123, 794, coLandscape},
               {210, 210, 96, 794, 794, coPortrait},
               {25.4f * 2.5f, 25.4f * 3.5f, 1, 2, 4, coPortrait}};  // halves to even
  for (const Case& c : cases) {
    std::unique_ptr<THtPage> p(THtPage::ClassInfo().Create(c.w, c.h, 3, c.dpi));
    EXPECT_EQ(p->WidthPx, c.wpx);
    EXPECT_EQ(p->HeightPx, c.hpx);
    EXPECT_EQ(p->Orientation, c.o);
    EXPECT_EQ(p->Number, 3);
  }
  THtPage p(10, 10, 1, 96);
  EXPECT_EQ(p.AsImage(10, 96), nullptr);
  try {
    p.AsMetaFileBytes();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Metafile is not implemented for class THtPage");
  }
  EXPECT_THROW(p.AsMetaFile(), Exception);
  THtBitmap bmp(1, 1, false);
  EXPECT_THROW(bmp.Width(), EAbstractError);
  EXPECT_THROW(bmp.FillRect({}, 0), EAbstractError);
  std::unique_ptr<THtBitmap> made(THtBitmap::ClassInfo().Create(1, 1, true));
  EXPECT_THROW(made->Width(), EAbstractError);
}

TEST(Records, ShadowPropsAndBounds) {
  EXPECT_EQ(RectFFromBounds(1, 2, 3, 4), (TRectF{1, 2, 4, 6}));
  const THtShadowProps p = MakeShadowProps({1, 2, 3, 4}, 5, true, 6, 7, 8, 0xFF00FF00, 9, true, false);
  EXPECT_EQ(p.R, (TRectF{1, 2, 3, 4}));
  EXPECT_EQ(p.MaxBorderRadius, 5);
  EXPECT_TRUE(p.OneBorderRadius);
  EXPECT_EQ(p.Blur, 8);
  EXPECT_EQ(p.Color, 0xFF00FF00u);
  EXPECT_EQ(p.Opacity, 9);
  EXPECT_TRUE(p.Inset);
  EXPECT_FALSE(p.HasBackground);
}

// ---- Caches -------------------------------------------------------------------------

TEST(FontCollection, KeysAndSharing) {
  THtFontCollection fc(&TTestCanvas::ClassInfo(), nullptr, false);
  THtFont* a = fc.GetFont(u"Arial", 16, {});
  EXPECT_EQ(fc.GetFont(u"Arial", 16, {}), a);
  EXPECT_EQ(fc.GetFont(u"ARIAL", 16, {}), a);
  EXPECT_EQ(fc.GetFont(u"Arial", 16.001f, {}), a);
  EXPECT_EQ(a->FontKey(), String(u"arial|16|") + Char(0));
  EXPECT_NE(fc.GetFont(u"Arial", 16.5f, {}), fc.GetFont(u"Arial", 16.25f, {}));
  EXPECT_NE(fc.GetFont(u"Arial", 16, {}, {u"smcp"}), a);
  EXPECT_EQ(fc.GetFont(u"Arial", 16, {}, {u"smcp"}), fc.GetFont(u"arial", 16, {}, {u"smcp"}));
  THtFont* bold = fc.GetFont(u"Arial", 16, {hfsBold});
  EXPECT_EQ(bold->FontKey(), String(u"arial|16|") + Char(1));
  THtFont* boldU = fc.GetFont(u"Arial", 16, {hfsBold, hfsUnderline});
  EXPECT_EQ(boldU, bold);
  EXPECT_TRUE(bold->Style().Contains(hfsUnderline));
  EXPECT_EQ(fc.GetFont(u"Arial", 16, {hfsBold}), bold);
  EXPECT_FALSE(bold->Style().Contains(hfsUnderline));
  // A long family is cut for the font but not for the key.
  const String longName(40, u'F');
  THtFont* l = fc.GetFont(longName, 10, {});
  EXPECT_EQ(l->Family(), String(31, u'F'));
  EXPECT_EQ(l->FontKey().substr(0, 40), String(40, u'f'));
  EXPECT_EQ(l->Owner(), &fc);
  fc.AddFontFile(u"x", u"/nonexistent/font.ttf");
  // Non-finite heights make keys like any other.
  EXPECT_NE(fc.GetFont(u"Arial", NAN, {}), nullptr);
  EXPECT_NE(fc.GetFont(u"Arial", INFINITY, {}), nullptr);
  // Asked again after many other families (more than the table of recent
  // requests holds), and after a font was taken out: the collection's own font.
  for (int i = 0; i < 40; ++i) fc.GetFont(u"F" + IntToStr(i), 10, {});
  EXPECT_EQ(fc.GetFont(u"arial", 16, {hfsBold}), bold);
  delete fc.Extract(bold->FontKey());
  THtFont* again = fc.GetFont(u"Arial", 16, {hfsBold});
  TObject* held = nullptr;
  ASSERT_TRUE(fc.TryGetValue(String(u"arial|16|") + Char(1), held));
  EXPECT_EQ(held, again);
}

int ImagesFreed = 0;
class TCountedImage : public THtImage {
 public:
  ~TCountedImage() override { ++ImagesFreed; }
};

TEST(ImageCache, FindsWithoutCaseAndFreesItsOwn) {
  ImagesFreed = 0;
  auto* own = new TCountedImage;
  TCountedImage elsewhere;
  elsewhere.OwnedElsewhere = true;
  {
    THtImages cache;
    cache.AddObject(u"http://x/A.png", own);
    cache.AddObject(u"http://x/b.png", &elsewhere);
    cache.AddObject(u"http://x/a.PNG", nullptr);  // already there: ignored
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.FindImage(u"HTTP://X/a.png"), own);
    EXPECT_EQ(cache.FindImage(u"http://x/B.png"), &elsewhere);
    EXPECT_EQ(cache.FindImage(u"http://x/c.png"), nullptr);
  }
  EXPECT_EQ(ImagesFreed, 1);
}

// ---- Text runs ------------------------------------------------------------------------

struct TRunWant {
  String text;
  THtTextRunFlags flags;
  THtTextRunBidi bidi;
};

std::vector<TRunWant> Split(StringView s) {
  THtTextRuns runs;
  THtCanvas::ClassInfo().SplitString(s, &runs, &THtTextRun::ClassInfo());
  std::vector<TRunWant> r;
  for (Integer i = 0; i < runs.Count(); ++i) {
    THtTextRun* run = runs.GetRun(i);
    r.push_back({String(s.substr(run->Start - 1, run->Count)), run->Flags, run->Bidi});
  }
  return r;
}

TEST(SplitString, CasesOfTheTable) {
  const THtTextRunFlags brk{trfSpace, trfBlank, trfBreakBefore, trfBreakAfter};
  const THtTextRunFlags none;
  struct Case {
    const char16_t* text;
    std::vector<TRunWant> want;
  } cases[] = {
      {u"Hello, world",
       {{u"Hello", none, bdLTR}, {u",", {trfBreakAfter}, bdNeutral}, {u" ", brk, bdNeutral}, {u"world", none, bdLTR}}},
      {u"1,000.50 kr", {{u"1,000.50", none, bdWeakLRT}, {u" ", brk, bdNeutral}, {u"kr", none, bdLTR}}},
      {u"  \t\t\t\r\n", {{u"  ", brk, bdNeutral}, {u"\t\t\t", brk + THtTextRunFlags{trfTab}, bdNeutral},
                         {u"\r\n", brk + THtTextRunFlags{trfLineBreak}, bdNeutral}}},
      {u"\n\r\n", {{u"\n\r", brk + THtTextRunFlags{trfLineBreak}, bdNeutral},
                   {u"\n", brk + THtTextRunFlags{trfLineBreak}, bdNeutral}}},
      {u"a/b", {{u"a", none, bdLTR}, {u"/", {trfBreakBefore}, bdNeutral}, {u"b", none, bdLTR}}},
      {u"x--y", {{u"x", none, bdLTR}, {u"-", {trfBreakAfter}, bdNeutral}, {u"-", {trfBreakAfter}, bdNeutral},
                 {u"y", none, bdLTR}}},
      {u"don't", {{u"don't", none, bdLTR}}},
      {u"e-mail", {{u"e", none, bdLTR}, {u"-", {trfBreakAfter}, bdNeutral}, {u"mail", none, bdLTR}}},
      {u"go\U0001F600x!", {{u"go\U0001F600x", none, bdLTR}, {u"!", {trfBreakAfter}, bdNeutral}}},
      {u"\u4E00\u4E8C\u4E09", {{u"\u4E00", {trfBreakBefore, trfBreakAfter}, bdLTR},
                               {u"\u4E8C", {trfBreakBefore, trfBreakAfter}, bdLTR},
                               {u"\u4E09", {trfBreakBefore, trfBreakAfter}, bdLTR}}},
      {u"\u4E00\u3002", {{u"\u4E00", {trfBreakBefore}, bdLTR}, {u"\u3002", {trfBreakAfter}, bdLTR}}},
      {u"\u3008\u4E00", {{u"\u3008", {trfBreakBefore, trfBreakAfter}, bdLTR}, {u"\u4E00", {trfBreakBefore, trfBreakAfter}, bdLTR}}},
      {u"Mr,\u00A0Smith", {{u"Mr", none, bdLTR}, {u",", {trfBreakAfter}, bdNeutral}, {u"\u00A0", {trfSpace}, bdNeutral},
                           {u"Smith", none, bdLTR}}},
      {u"12\u00A0kg", {{u"12\u00A0kg", none, bdWeakLRT}}},
      {u"a1,2", {{u"a1", none, bdLTR}, {u",", none, bdWeakLRT}, {u"2", none, bdWeakLRT}}},
      {u"...;x", {{u"...;", none, bdNeutral}, {u"x", none, bdLTR}}},
      {u"[a]", {{u"[", none, bdNeutral}, {u"a", none, bdLTR}, {u"]", none, bdNeutral}}},
      {u"#[x]_~", {{u"#[", none, bdNeutral}, {u"x", none, bdLTR}, {u"]_~", none, bdNeutral}}},
      {u"\u05D0\u05D1 a", {{u"\u05D0\u05D1", none, bdRTL}, {u" ", brk, bdNeutral}, {u"a", none, bdLTR}}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<TRunWant> got = Split(c.text);
    ASSERT_EQ(got.size(), c.want.size()) << ToUTF8(c.text);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text) << ToUTF8(c.text) << " run " << i;
      EXPECT_EQ(got[i].flags, c.want[i].flags) << ToUTF8(c.text) << " run " << i;
      EXPECT_EQ(got[i].bidi, c.want[i].bidi) << ToUTF8(c.text) << " run " << i;
    }
  }
}

// A text keeps its runs as records: every flag (the last one too) and every
// bidi class survive the packing; a new split keeps the measured scale.
TEST(SplitString, RunRecordsKeepWhatTheRunsSay) {
  THtTextRuns runs;
  THtCanvas::ClassInfo().SplitString(u"Hello, 12 \u05D0\u05D1\t\t\r\nx", &runs, nullptr);
  runs.GetRun(0)->Flags = THtTextRunFlags{trfTab, trfHidden, trfSpace};
  THtRunRecords kept;
  EXPECT_FALSE(kept.Made());
  kept.SetFontScale(2);
  kept.Assign(runs);
  ASSERT_TRUE(kept.Made());
  ASSERT_EQ(kept.Count(), runs.Count());
  std::set<THtTextRunBidi> classes;
  for (Integer i = 0; i < runs.Count(); ++i) {
    const THtTextRun* r = runs.GetRun(i);
    EXPECT_EQ(kept[i].Start, r->Start) << i;
    EXPECT_EQ(kept[i].Count, r->Count) << i;
    EXPECT_EQ(kept[i].Flags(), r->Flags) << i;
    EXPECT_EQ(kept[i].Bidi(), r->Bidi) << i;
    classes.insert(kept[i].Bidi());
  }
  EXPECT_EQ(classes.size(), 4u);
  EXPECT_EQ(kept.FontScale(), 2);
  runs.Clear();
  kept.Assign(runs);
  EXPECT_TRUE(kept.Made());
  EXPECT_EQ(kept.Count(), 0);
  EXPECT_EQ(kept.FontScale(), 2);
  kept.Reset();
  EXPECT_FALSE(kept.Made());
  EXPECT_EQ(kept.FontScale(), 0);
}

// Texts laid out one after another hand the block of their records on through
// the thread's spare, which serves a text only with room for its records (a
// block comes back with the room it was lent with, not its count): lists made,
// grown, shrunk, freed and kept side by side each hold their own records.
TEST(SplitString, RunRecordsPassedOnKeepTheirOwn) {
  const auto fill = [](Integer N, Integer Tag) {
    std::vector<THtRunRecord> v;
    for (Integer i = 0; i < N; ++i) v.emplace_back(Tag * 1000 + i, i + 1, Single(Tag), THtTextRunFlags{}, bdLTR);
    return v;
  };
  const auto holds = [](const THtRunRecords& R, Integer N, Integer Tag) {
    if (!R.Made() || R.Count() != N) return false;
    for (Integer i = 0; i < N; ++i)
      if (R[i].Start != Tag * 1000 + i || R[i].Count != i + 1 || R[i].LogicalWidth != Single(Tag)) return false;
    return true;
  };
  const Integer sizes[] = {10, 6, 10, 3, 9, 12, 2, 20, 5, 64, 1, 30, 7, 7, 40, 0, 16, 18, 9, 17, 4, 12};
  std::vector<std::pair<std::unique_ptr<THtRunRecords>, Integer>> kept;
  Integer tag = 1;
  for (Integer n : sizes) {
    // Freed right after, as a text whose blocks stand for its runs.
    THtRunRecords passing;
    std::vector<THtRunRecord> v = fill(n, ++tag);
    passing.Assign(v.data(), n);
    ASSERT_TRUE(holds(passing, n, tag)) << n;
    passing.KeepInBlocks(1, true);
    // Every third text keeps its records (grown, then shrunk).
    if (tag % 3 != 0) continue;
    auto staying = std::make_unique<THtRunRecords>();
    v = fill(n + 5, ++tag);
    staying->Assign(v.data(), n + 5);
    v = fill(n, tag);
    staying->Assign(v.data(), n);
    kept.emplace_back(std::move(staying), tag);
  }
  for (const auto& [records, t] : kept) EXPECT_TRUE(holds(*records, records->Count(), t));
  EXPECT_GT(kept.size(), 4u);
  // The kept ones go, each followed by a text of as many records as it first had.
  for (auto& [records, t] : kept) {
    const Integer n = records->Count() + 5;
    records->Reset();
    THtRunRecords next;
    const std::vector<THtRunRecord> v = fill(n, t);
    next.Assign(v.data(), n);
    EXPECT_TRUE(holds(next, n, t));
  }
}

TEST(SplitString, RunsCoverHostileTextOnce) {
  // Long ones too: their list is sized from a guess, then trimmed (one long word).
  String words, word(20000, u'w');
  for (int i = 0; i < 3000; ++i) words += u"ab, cd ";
  const String texts[] = {String(u"\0\0a\0", 4), u"\xDC00\xD800\xD800x\xDC00", u"abc\r", u"1\0" u"2",
                          u"\t \u00A0\r\r\n\n", u"Hello, 12 \u05D0\u05D1 (x) 1,5 \u4E00\u3002 a/b",
                          words, word};
  for (const String& s : texts) {
    THtTextRuns runs;
    THtCanvas::ClassInfo().SplitString(s, &runs, nullptr);
    Integer next = 1;
    for (Integer i = 0; i < runs.Count(); ++i) {
      EXPECT_EQ(runs.GetRun(i)->Start, next);
      EXPECT_GT(runs.GetRun(i)->Count, 0);
      next += runs.GetRun(i)->Count;
    }
    EXPECT_EQ(next, Integer(s.size()) + 1);
    EXPECT_LE(runs.Capacity(), 2 * runs.Count() + 1024);
    // The records a text keeps are cut the same way.
    std::vector<THtRunRecord> records;
    THtCanvas::ClassInfo().SplitRecords(s, records);
    ASSERT_EQ(Integer(records.size()), runs.Count());
    for (Integer i = 0; i < runs.Count(); ++i) {
      const THtTextRun* r = runs.GetRun(i);
      EXPECT_TRUE(records[i].Start == r->Start && records[i].Count == r->Count && records[i].Flags() == r->Flags &&
                  records[i].Bidi() == r->Bidi && records[i].LogicalWidth == 0)
          << i;
    }
  }
}

// Layout reads a run's line-break flags back from the text (SplitBreakFlags, which
// skips the characters that never start a breaking run): every character, alone
// and between others, gets the flags the split gave its run.
TEST(SplitString, BreakFlagsReadBackAsSplit) {
  const THtTextRunFlags breaks{trfBreakBefore, trfBreakAfter};
  for (uint32_t c = 1; c < 0x10000; ++c) {
    const Char ch = Char(c);
    for (const String& s : {String(1, ch), u"x" + String(1, ch) + u"x", u"1" + String(1, ch) + u"1",
                            u" " + String(2, ch) + u"(", String(1, ch) + u"\u3002"}) {
      std::vector<THtRunRecord> records;
      SplitTextRecords(s, records);
      for (const THtRunRecord& r : records)
        ASSERT_EQ(SplitBreakFlags(s, r.Start, r.Count), r.Flags() * breaks) << c << " at " << r.Start;
    }
  }
}

// Runs made on one thread and freed on another, and runs a finished thread left
// free, are used again without mixing up live runs.
TEST(SplitString, RunsMadeAndFreedOnOtherThreads) {
  const String text = u"one two, three 4,5 six-seven";
  auto split = [&](THtTextRuns& runs) { THtCanvas::ClassInfo().SplitString(text, &runs, nullptr); };
  auto made = std::make_unique<THtTextRuns>();
  std::thread([&] {
    split(*made);
    THtTextRuns scratch;  // freed as the thread ends: its runs stay free for others
    for (int i = 0; i < 500; ++i) split(scratch);
  }).join();
  THtTextRuns here;
  for (int i = 0; i < 500; ++i) split(here);
  const Integer n = made->Count();
  ASSERT_GT(n, 0);
  for (Integer i = 0; i < n; ++i) EXPECT_EQ(made->GetRun(i)->Start, here.GetRun(i)->Start);
  made.reset();  // freed on this thread
  std::set<const void*> live;
  for (Integer i = 0; i < here.Count(); ++i) EXPECT_TRUE(live.insert(here.GetRun(i)).second);
  EXPECT_EQ(here.Count(), 500 * n);
}

TEST(DecodeFontFamily, GenericNames) {
  struct Case {
    const char16_t *in, *out;
  } cases[] = {{u"monospace", u"Courier New"}, {u"MonoSpace", u"Courier New"}, {u"serif", u"Times New Roman"},
               {u"Times", u"Times New Roman"},  {u"SANS-SERIF", u"Arial"},        {u"system-ui", u"Segoe UI"},
               {u"cursive", u"Lucida Calligraphy"}, {u"fantasy", u"Harrington"},  {u"Verdana", u"Verdana"},
               {u"", u""}};
  for (const Case& c : cases) {
    String f = c.in;
    THtCanvas::ClassInfo().DecodeFontFamily(f);
    EXPECT_EQ(f, c.out);
  }
  THtTextStyle st;
  st.Color = 5;
  st.RTL = true;
  st.Reset();
  EXPECT_EQ(st.Color, 0u);
  EXPECT_FALSE(st.RTL);
  EXPECT_EQ(THtTextStyle::Default().WritingMode, wmHorizontalTB);
}

}  // namespace
