#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "backends/canvasgpmeta.h"
#include "backends/fontgp.h"
#include "backends/imagegp.h"
#include "dxscene.h"
#include "gdiplus/gpmetafile.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vclimages/graphicimages.h"

namespace {

using TGPMetaScene = TSceneOf<THtCanvasGP>;

TBytes MetaFixture(const char* Name) {
  TFileStream f(String(u"tests/fixtures/images/") + UTF8ToString(Name), fmOpenRead);
  TBytes b(size_t(f.Size()));
  f.ReadBuffer(b.data(), Integer(b.size()));
  return b;
}

// One page's drawing: background, a gradient box, a translucent ellipse, an
// outlined rectangle, a picture and the footer line.
void PaintMetaPage(THtCanvas& C, const String& Footer) {
  const THtCanvasMeta* cls = C.CanvasClass();
  std::unique_ptr<THtBrush> white(cls->BrushClass()->Create(0xFFFFFFFF));
  C.FillRectangle(white.get(), 0, 0, 400, 300);
  std::unique_ptr<THtBrush> grad(
      cls->BrushClass()->CreateGradient({20, 20, 220, 80}, 0xFF0000FF, 0xFFFF0000, 90, {20, 20, 220, 80}));
  C.FillRectangle(grad.get(), 20, 20, 200, 60);
  std::unique_ptr<THtPath> ell(cls->PathClass()->Create(false));
  ell->AddArc(240, 20, 80, 60, 0, 360, false);
  std::unique_ptr<THtBrush> half(cls->BrushClass()->Create(0x8000A000));
  C.FillPath(half.get(), ell.get());
  std::unique_ptr<THtPen> pen(cls->PenClass()->Create(0xFF202020, 3));
  C.DrawRectangle(pen.get(), 30, 100, 120, 50);
  std::unique_ptr<THtImage> png(cls->ImageClass()->Create());
  png->LoadFromBytes(MetaFixture("ga8.png"));
  C.DrawImage(png.get(), {200, 100, 264, 164}, 1);
  THtTextStyle st;
  st.Color = 0xFF000000;
  C.DrawString(Footer, {20, 200, 380, 240},
               THtCanvasGP::ClassInfo().SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {}, {}), st, 1, -1);
}

// Pages recorded by the print canvas, painted with PaintMetaPage.
std::unique_ptr<THtCanvasGPMeta> RecordPages(const std::vector<TCSSOrientation>& Pages) {
  auto c = std::make_unique<THtCanvasGPMeta>();
  c->BeginPaging(210, 297, 96);
  for (size_t i = 0; i < Pages.size(); ++i) {
    if (i > 0) c->NewPage(Pages[i]);
    THtCanvasScene s;
    s.Init(nullptr, {0, 0, c->PageWidthPixels(), c->PageHeightPixels()});
    c->BeginScene(s);
    PaintMetaPage(*c, u"Page " + IntToStr(Integer(i + 1)) + u" of $$|$#");
    c->EndScene();
  }
  c->EndPaging();
  return c;
}

bool HasUTF16(const TBytes& B, const String& S) {
  TBytes n;
  for (Char c : S) n.push_back(Byte(c)), n.push_back(Byte(c >> 8));
  return std::search(B.begin(), B.end(), n.begin(), n.end()) != B.end();
}

// The records of metafile bytes (type, offset), checked to chain to the end record.
std::vector<std::pair<Cardinal, size_t>> MetaRecords(const TBytes& B) {
  std::vector<std::pair<Cardinal, size_t>> r;
  size_t pos = 0;
  while (pos + 8 <= B.size()) {
    Cardinal type, size;
    std::memcpy(&type, &B[pos], 4);
    std::memcpy(&size, &B[pos + 4], 4);
    if (size < 8 || pos + size > B.size()) break;
    r.emplace_back(type, pos);
    pos += size;
    if (type == EMR_EOF) break;
  }
  return r;
}

// An end of recording bytes with one text record of our making before the end record.
TBytes WithTextRecord(Cardinal Type, const String& Text) {
  GpMetafileRecorder rec(100, 50);
  TBytes b = rec.Finish();
  b.resize(b.size() - 20);  // the end record
  std::vector<Byte> r(76, 0);
  auto put = [&](size_t At, Cardinal V) { std::memcpy(&r[At], &V, 4); };
  put(0, Type);
  put(36, 10);
  put(40, 30);
  put(44, Cardinal(Text.size()));
  put(48, 76);
  for (Char c : Text) {
    r.push_back(Byte(c));
    if (Type == EMR_EXTTEXTOUTW) r.push_back(Byte(c >> 8));
  }
  while (r.size() % 4) r.push_back(0);
  put(72, Cardinal(r.size()));
  for (size_t i = 0; i < Text.size(); ++i) r.insert(r.end(), {7, 0, 0, 0});
  put(4, Cardinal(r.size()));
  b.insert(b.end(), r.begin(), r.end());
  const Byte eof[20] = {14, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 20, 0, 0, 0};
  b.insert(b.end(), eof, eof + 20);
  const Cardinal total = Cardinal(b.size());
  std::memcpy(&b[48], &total, 4);
  return b;
}

}  // namespace

TEST(CanvasGPMeta, PagesReplayAsTheScreenCanvasDraws) {
  const THtCanvasMeta& cls = THtCanvasGP::ClassInfo();
  EXPECT_EQ(cls.PrintCanvasClass(), &THtCanvasGPMeta::ClassInfo());
  EXPECT_EQ(cls.PageClass(), &THtPageGP::ClassInfo());
  auto c = RecordPages({coDefault, coDefault, coLandscape});
  ASSERT_EQ(c->PageCount(), 3);
  auto* p1 = dynamic_cast<THtPageGP*>(c->GetPage(0));
  ASSERT_TRUE(p1);
  EXPECT_EQ(p1->WidthPx, 794);
  EXPECT_EQ(p1->HeightPx, 1123);
  EXPECT_EQ(dynamic_cast<THtPageGP*>(c->GetPage(2))->WidthPx, 1123);
  EXPECT_EQ(p1->AsMetaFile(), p1->Meta.get());

  // The same drawing straight onto a bitmap, the count already in place.
  TGPMetaScene ref(794, 1123);
  ref.Begin();
  PaintMetaPage(ref.Canvas, u"Page 1 of 3    ");
  ref.Canvas.EndScene();
  std::unique_ptr<THtImage> img(p1->AsImage(0, 0));
  auto* gp = dynamic_cast<THtImageGP*>(img.get());
  ASSERT_TRUE(gp && gp->GPImage());
  TRasterSurface* s = gp->GPImage()->Surface();
  ASSERT_EQ(s->Width(), 794);
  s->Flush();
  Integer differ = 0, inked = 0;
  for (Integer y = 0; y < 300; ++y)
    for (Integer x = 0; x < 400; ++x) {
      const Cardinal a = s->Pixel(x, y), b = ref.Pixel(x, y);
      if (b != 0xFFFFFFFF) ++inked;
      for (int k = 0; k < 32; k += 8)
        if (std::abs(Integer((a >> k) & 0xFF) - Integer((b >> k) & 0xFF)) > 2) {
          ++differ;
          break;
        }
    }
  EXPECT_GT(inked, 10000);
  EXPECT_EQ(differ, 0);
}

TEST(CanvasGPMeta, EndPagingWritesTheCountIntoEveryPage) {
  auto c = RecordPages({coDefault, coDefault, coDefault});
  for (Integer i = 0; i < 3; ++i) {
    const TBytes b = c->GetPage(i)->AsMetaFileBytes();
    EXPECT_TRUE(HasUTF16(b, u"Page " + IntToStr(i + 1) + u" of 3    ")) << i;
    EXPECT_FALSE(HasUTF16(b, u"$$|$#"));
    const auto recs = MetaRecords(b);
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs.front().first, EMR_HEADER);
    EXPECT_EQ(recs.back().first, EMR_EOF);
    Cardinal total;
    std::memcpy(&total, &b[48], 4);
    EXPECT_EQ(total, b.size());
  }
  EXPECT_EQ(PageCountText(3), u"3    ");
  EXPECT_EQ(PageCountText(12345), u"12345");
  EXPECT_EQ(PageCountText(1234567), u"1234567");
}

TEST(CanvasGPMeta, TextRecordsArePatchedInTheirOwnEncoding) {
  struct TCase {
    Cardinal Type;
    String Text, Count, Want;
  };
  const TCase cases[] = {
      {EMR_EXTTEXTOUTW, u"of $$|$# pages", u"3    ", u"of 3     pages"},
      {EMR_EXTTEXTOUTA, u"of $$|$# pages", u"3    ", u"of 3     pages"},
      {EMR_EXTTEXTOUTW, u"$$|$#", u"12345", u"12345"},
      // Six digits and more are written whole: the record grows.
      {EMR_EXTTEXTOUTW, u"$$|$#/$$|$#", u"1234567", u"1234567/$$|$#"},
      {EMR_EXTTEXTOUTA, u"x$$|$#", u"123456", u"x123456"},
      {EMR_EXTTEXTOUTA, u"no placeholder", u"3    ", u"no placeholder"},
  };
  for (const TCase& t : cases) {
    TBytes b = WithTextRecord(t.Type, t.Text);
    const Integer n = GpPatchMetafileText(b, u"$$|$#", t.Count);
    EXPECT_EQ(n, t.Text == t.Want ? 0 : 1) << ToUTF8(t.Want);
    const auto recs = MetaRecords(b);
    ASSERT_EQ(recs.back().first, EMR_EOF);
    const size_t at = recs[recs.size() - 2].second;
    Cardinal type, count, off, offDx, size;
    std::memcpy(&type, &b[at], 4);
    std::memcpy(&size, &b[at + 4], 4);
    std::memcpy(&count, &b[at + 44], 4);
    std::memcpy(&off, &b[at + 48], 4);
    std::memcpy(&offDx, &b[at + 72], 4);
    ASSERT_EQ(type, t.Type);
    ASSERT_EQ(count, t.Want.size());
    String got;
    for (Cardinal i = 0; i < count; ++i)
      got.push_back(t.Type == EMR_EXTTEXTOUTW ? Char(b[at + off + 2 * i] | (b[at + off + 2 * i + 1] << 8))
                                              : Char(b[at + off + i]));
    EXPECT_EQ(got, t.Want);
    // One advance per character, inside the record.
    EXPECT_LE(offDx + 4 * count, size);
    Cardinal total;
    std::memcpy(&total, &b[48], 4);
    EXPECT_EQ(total, b.size());
  }
}

TEST(CanvasGPMeta, PdfPagesOfTheirOwnSize) {
  auto c = RecordPages({coDefault, coLandscape});
  std::vector<Integer> rendered;
  c->OnRenderPDFPage = [&](TObject* Sender, Integer Page) {
    EXPECT_TRUE(dynamic_cast<TRasterSurface*>(Sender));
    rendered.push_back(Page);
  };
  TBytesStream st;
  c->SavetoPDFStream(&st);
  const TBytes& b = st.Bytes();
  const std::string pdf(b.begin(), b.end());
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
  EXPECT_NE(pdf.find("0 0 595 842"), std::string::npos);
  EXPECT_NE(pdf.find("0 0 842 595"), std::string::npos);
  EXPECT_NE(pdf.find("FontFile"), std::string::npos);
  EXPECT_EQ(rendered, (std::vector<Integer>{0, 1}));
}

TEST(CanvasGPMeta, PrintFormCheckBoxes) {
  THtCanvasGPMeta c;
  c.BeginPaging(50, 20, 96);
  THtCanvasScene s;
  s.Init(nullptr, {0, 0, c.PageWidthPixels(), c.PageHeightPixels()});
  c.BeginScene(s);
  c.DrawCheck({10, 10, 23, 23}, 96, false, false, false, true);
  c.DrawCheck({40, 10, 53, 23}, 96, true, false, false, false);
  // A box shadow is recorded as well (drawn through the graphics object).
  THtShadowProps sh;
  sh.Color = 0xFF000000;
  sh.Opacity = 255;
  sh.HOffset = 4;
  sh.VOffset = 4;
  sh.R = {100, 10, 140, 40};
  c.DrawShadow(nullptr, sh);
  c.EndScene();
  c.EndPaging();
  std::unique_ptr<THtImage> img(c.GetPage(0)->AsImage(0, 0));
  TRasterSurface* px = dynamic_cast<THtImageGP*>(img.get())->GPImage()->Surface();
  px->Flush();
  // Disabled: a grey outline and nothing inside.
  EXPECT_EQ(px->Pixel(11, 15), 0xFFAAAAAAu);
  EXPECT_EQ(px->Pixel(16, 15), 0u);
  // Checked: a black outline and the tick.
  EXPECT_EQ(px->Pixel(41, 15), 0xFF000000u);
  Integer tick = 0;
  for (Integer y = 12; y < 20; ++y)
    for (Integer x = 43; x < 50; ++x) tick += (px->Pixel(x, y) >> 24) > 128;
  EXPECT_GT(tick, 6);
  EXPECT_EQ(px->Pixel(142, 42) >> 24, 0xFFu);
  EXPECT_EQ(px->Pixel(120, 25), 0u);
}

TEST(CanvasGPMeta, HostileMetafilesPlayWhatTheyCan) {
  auto c = RecordPages({coDefault});
  const TBytes good = c->GetPage(0)->AsMetaFileBytes();
  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(100, 100);
  // Cut anywhere, or with bytes changed, the bytes play without harm.
  for (size_t n = 0; n < good.size(); n += 1 + n / 7) {
    TRasterContext ctx(s.get());
    GpPlayMetafile(good.data(), n, ctx, {});
  }
  TBytes bad = good;
  for (size_t i = 120; i < bad.size(); i += 97) {
    bad[i] ^= 0x5A;
    TRasterContext ctx(s.get());
    GpPlayMetafile(bad.data(), bad.size(), ctx, TRasterMatrix::Scaling(0.1, 0.1));
  }
  TMetafile m;
  EXPECT_THROW(m.LoadFromBytes(good.data(), 87), EInvalidGraphic);
  m.LoadFromBytes(good.data(), good.size());
  EXPECT_EQ(m.Width(), 794);
  EXPECT_EQ(m.Height(), 1123);
  // Pages of nothing and pages far too large for pixels.
  THtCanvasGPMeta z;
  z.BeginPaging(0, 0, 96);
  z.EndPaging();
  std::unique_ptr<THtImage> none(z.GetPage(0)->AsImage(0, 0));
  EXPECT_TRUE(none->Loaded());
  TBytesStream st;
  z.SavetoPDFStream(&st);
  EXPECT_GT(st.Size(), 0);
  THtCanvasGPMeta huge;
  huge.BeginPaging(2e6, 2e6, 96);
  huge.EndPaging();
  EXPECT_THROW(delete huge.GetPage(0)->AsImage(0, 0), ERangeError);
}

namespace {

// What another program wrote: the page's records without the private ones.
TBytes PlainRecords(const TBytes& Full) {
  TBytes plain(Full.begin(), Full.begin() + 108);
  for (const auto& [type, at] : MetaRecords(Full)) {
    if (type == EMR_HEADER || type == 70) continue;
    Cardinal size;
    std::memcpy(&size, &Full[at + 4], 4);
    plain.insert(plain.end(), Full.begin() + at, Full.begin() + at + size);
  }
  return plain;
}

}  // namespace

TEST(CanvasGPMeta, PlainRecordsAloneDrawThePage) {
  auto c = RecordPages({coDefault});
  const TBytes plain = PlainRecords(c->GetPage(0)->AsMetaFileBytes());
  TMetafile m;
  m.LoadFromBytes(plain.data(), plain.size());
  TRasterSurface* s = m.Surface();
  ASSERT_TRUE(s);
  s->Flush();
  // The gradient box in bands of its colours (blue to red, left to right: 40 %
  // of the way at x 100), the outline, the picture and the text's ink.
  const Cardinal mid = s->Pixel(100, 50);
  EXPECT_NEAR(Integer((mid >> 16) & 255), 102, 4);
  EXPECT_EQ((mid >> 8) & 255, 0u);
  EXPECT_NEAR(Integer(mid & 255), 153, 4);
  EXPECT_GT(s->Pixel(24, 50) & 255, 240u);
  EXPECT_GT((s->Pixel(216, 50) >> 16) & 255, 240u);
  EXPECT_EQ((s->Pixel(31, 120) >> 24), 0xFFu);
  Integer ink = 0;
  for (Integer y = 200; y < 225; ++y)
    for (Integer x = 20; x < 200; ++x) ink += (s->Pixel(x, y) & 0xFF) < 128;
  EXPECT_GT(ink, 100);
  EXPECT_NE(s->Pixel(232, 132), 0xFFFFFFFFu);
  EXPECT_EQ(s->Pixel(232, 132) >> 24, 0xFFu);
}

namespace {

// One A4 page recorded by the print canvas with Paint in its scene.
std::unique_ptr<THtCanvasGPMeta> OnePage(const std::function<void(THtCanvas&)>& Paint) {
  auto c = std::make_unique<THtCanvasGPMeta>();
  c->BeginPaging(210, 297, 96);
  THtCanvasScene s;
  s.Init(nullptr, {0, 0, c->PageWidthPixels(), c->PageHeightPixels()});
  c->BeginScene(s);
  Paint(*c);
  c->EndScene();
  c->EndPaging();
  return c;
}

// The same as its image.
std::unique_ptr<THtImage> OnePageImage(const std::function<void(THtCanvas&)>& Paint) {
  return std::unique_ptr<THtImage>(OnePage(Paint)->GetPage(0)->AsImage(0, 0));
}

// The pixels of a page image (nil when it has none).
TRasterSurface* ImageSurface(THtImage* Image) {
  auto* gp = dynamic_cast<THtImageGP*>(Image);
  if (!gp || !gp->GPImage() || !gp->GPImage()->Surface()) return nullptr;
  gp->GPImage()->Surface()->Flush();
  return gp->GPImage()->Surface();
}

}  // namespace

// A dashed line keeps its dashes in the plain records (a user-style pen), for
// the programs that read only those, and through this player of them.
TEST(CanvasGPMeta, PlainRecordsKeepDashes) {
  const TBytes plain = PlainRecords(OnePage([](THtCanvas& C) {
                                      THtPen pen(0xFF000000, 4);
                                      pen.SetStyle(hpsDash);
                                      C.DrawLine(&pen, 20, 100, 400, 100);
                                    })->GetPage(0)->AsMetaFileBytes());
  Integer userStyles = 0;
  for (const auto& [type, at] : MetaRecords(plain)) {
    Cardinal style = 0;
    if (type == EMR_EXTCREATEPEN) std::memcpy(&style, &plain[at + 28], 4);
    userStyles += (style & 0xF) == 7;
  }
  EXPECT_EQ(userStyles, 1);
  TMetafile m;
  m.LoadFromBytes(plain.data(), plain.size());
  TRasterSurface* s = m.Surface();
  ASSERT_TRUE(s);
  s->Flush();
  // Along the line: inked dashes and blank gaps between them.
  Integer inked = 0, gaps = 0;
  bool was = false;
  for (Integer x = 30; x < 390; ++x) {
    const bool ink = (s->Pixel(x, 100) >> 24) > 128;  // a page of no background: ink is opaque
    inked += ink;
    gaps += was && !ink;
    was = ink;
  }
  EXPECT_GT(gaps, 5);
  EXPECT_GT(inked, 100);
}

// Text in a document's own font (a family nobody installed) replays in that
// font, not in the installed face standing in for the name.
TEST(CanvasGPMeta, DocumentFontsReplayInTheirOwnFace) {
  std::unique_ptr<THtFontCollection> fonts(THtCanvasGP::ClassInfo().CreateFontCollection());
  TFileStream seac(u"tests/fixtures/fonts/seac.otf", fmOpenRead);
  fonts->AddFontStream(u"Seac Test", &seac);
  THtFont* font = fonts->GetFont(u"Seac Test", 60, {}, {});
  ASSERT_TRUE(font);
  THtTextStyle st;
  st.Color = 0xFF000000;
  const auto inkOf = [](auto Pixel) {
    TRect r{1000, 1000, -1, -1};
    for (Integer y = 0; y < 200; ++y)
      for (Integer x = 0; x < 400; ++x)
        if (Pixel(x, y) != 0xFFFFFFFFu)
          r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
    return r;
  };
  TGPMetaScene ref(400, 200);
  ref.Begin();
  ref.Canvas.DrawString(u"AAA", {20, 20, 380, 180}, font, st, 1, -1);
  ref.Canvas.EndScene();
  std::unique_ptr<THtImage> img = OnePageImage([&](THtCanvas& C) {
    std::unique_ptr<THtBrush> white(C.CanvasClass()->BrushClass()->Create(0xFFFFFFFF));
    C.FillRectangle(white.get(), 0, 0, 400, 200);
    C.DrawString(u"AAA", {20, 20, 380, 180}, font, st, 1, -1);
  });
  TRasterSurface* page = ImageSurface(img.get());
  ASSERT_TRUE(page);
  const TRect want = inkOf([&](Integer X, Integer Y) { return ref.Pixel(X, Y); });
  ASSERT_LE(want.Left, want.Right);
  EXPECT_EQ(inkOf([&](Integer X, Integer Y) { return page->Pixel(X, Y); }), want);
}

// Backdrop blur on a recorded page blurs what the page holds so far (a page has
// no pixels to read): the page image shows it as the screen canvas does.
TEST(CanvasGPMeta, BlurRectOnARecordedPage) {
  const auto paint = [](THtCanvas& C) {
    std::unique_ptr<THtBrush> white(C.CanvasClass()->BrushClass()->Create(0xFFFFFFFF));
    std::unique_ptr<THtBrush> black(C.CanvasClass()->BrushClass()->Create(0xFF000000));
    C.FillRectangle(white.get(), 0, 0, 100, 100);
    C.FillRectangle(black.get(), 0, 0, 50, 100);
    std::unique_ptr<THtPath> border(C.CanvasClass()->PathClass()->Create(false));
    border->AddRectangle(40, 40, 20, 20);
    C.BlurRect({30, 30, 70, 70}, border.get(), 4);
  };
  TGPMetaScene ref(100, 100);
  ref.Begin();
  paint(ref.Canvas);
  ref.Canvas.EndScene();
  std::unique_ptr<THtImage> img = OnePageImage(paint);
  TRasterSurface* page = ImageSurface(img.get());
  ASSERT_TRUE(page);
  // The soft edge inside the border, the sharp one outside it.
  const Integer soft = Integer((page->Pixel(49, 50) >> 16) & 0xFF);
  EXPECT_GT(soft, 20);
  EXPECT_NEAR(soft, Integer((ref.Pixel(49, 50) >> 16) & 0xFF), 4);
  EXPECT_NEAR(Integer((page->Pixel(52, 50) >> 16) & 0xFF), Integer((ref.Pixel(52, 50) >> 16) & 0xFF), 4);
  EXPECT_EQ(page->Pixel(49, 35), 0xFF000000u);
  EXPECT_EQ(page->Pixel(50, 35), 0xFFFFFFFFu);
}
