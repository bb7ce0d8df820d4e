// Bitmaps into GIF frames: colour reduction, frames from bitmaps, the shared colour
// table, the animation optimiser and device-independent bitmaps to GIF files.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "imaging/htgif.h"

namespace {

template <class F>
std::string GifReduceError(F&& Fn) {
  try {
    Fn();
  } catch (const EHtGIFException& e) {
    return e.what();
  }
  return "";
}

TGIFPalette ReducePalette(std::initializer_list<TGIFColor> C) { return std::make_shared<const std::vector<TGIFColor>>(C); }

// A 24-bit bitmap of blue, green, red pixels given as 0xRRGGBB.
std::unique_ptr<TGifBitmap> TrueColour(Integer W, Integer H, const std::vector<Cardinal>& Rgb) {
  auto b = std::make_unique<TGifBitmap>();
  b->SetWidth(W);
  b->SetHeight(H);
  for (Integer i = 0; i < W * H; ++i) {
    Byte* p = b->ScanLine(0) + 3 * i;
    const Cardinal c = Rgb[size_t(i) % Rgb.size()];
    p[0] = Byte(c);
    p[1] = Byte(c >> 8);
    p[2] = Byte(c >> 16);
  }
  return b;
}

size_t SaveGifSize(THtGifImage& G) {
  TBytesStream s;
  G.SaveToStream(&s);
  return size_t(s.Size());
}

TBytes ReduceFramePixels(THtGIFFrame* F) { return TBytes(F->Data(), F->Data() + F->DataSize()); }

void Le16(TBytes& B, Integer V) {
  B.push_back(Byte(V));
  B.push_back(Byte(V >> 8));
}
void Le32(TBytes& B, Int64 V) {
  for (Integer k = 0; k < 4; ++k) B.push_back(Byte(V >> (8 * k)));
}

// A device-independent bitmap: 40-byte header, palette of 4-byte entries, rows.
TBytes MakeDIB(Integer W, Integer H, Integer Bits, const std::vector<Cardinal>& Palette, const TBytes& Rows,
               Cardinal Compression = 0, Cardinal ColorsUsed = 0, const std::vector<Cardinal>& Masks = {}) {
  TBytes b;
  Le32(b, 40);
  Le32(b, W);
  Le32(b, H);
  Le16(b, 1);
  Le16(b, Bits);
  Le32(b, Compression);
  Le32(b, Int64(Rows.size()));
  Le32(b, 0);
  Le32(b, 0);
  Le32(b, ColorsUsed);
  Le32(b, 0);
  for (Cardinal m : Masks) Le32(b, m);
  for (Cardinal c : Palette) Le32(b, c);  // 0x00RRGGBB is blue, green, red, 0 in memory
  b.insert(b.end(), Rows.begin(), Rows.end());
  return b;
}

// ConvertDIB of the bytes, then the GIF loaded back.
std::unique_ptr<THtGifImage> ConvertAndLoad(const TBytes& Dib, bool Flip = false, bool Transparent = false) {
  TBytesStream st(Dib);
  TBytes data;
  THtGifImage::ConvertDIB(&st, data, Flip, Transparent);
  auto g = std::make_unique<THtGifImage>();
  TGIFBytesStream in(data.data(), data.size());
  g->LoadFromStream(&in);
  return g;
}

// The colour of every pixel of frame 0 as 0xRRGGBB.
std::vector<Cardinal> FrameColours(THtGifImage& G) {
  THtGIFFrame* f = G.Frames()->Frames(0);
  const TGIFColorTable* t = f->ActiveColorTable();
  std::vector<Cardinal> out;
  for (Integer i = 0; i < f->DataSize(); ++i) {
    const TGIFColor c = t->Data()[f->Data()[i]];
    out.push_back(Cardinal(c.Red) << 16 | Cardinal(c.Green) << 8 | c.Blue);
  }
  return out;
}

// Every frame of the animation as the image composes it.
std::vector<TBytes> ComposedFrames(THtGifImage& G) {
  std::vector<TBytes> frames;
  for (Integer i = 0; i < G.Frames()->Count(); ++i) {
    G.SetFrameIndex(i);
    frames.push_back(G.Bitmap()->Data());
  }
  return frames;
}

}  // namespace

TEST(GifReduction, LookupLimitsAndWriter) {
  const std::pair<Integer, Integer> limits[] = {{15, 15}, {16, 16}, {17, 16}, {18, 17}, {47, 31},
                                                {48, 32}, {255, 32}, {-20, -18}, {0, 0}};
  for (auto [e, v] : limits) EXPECT_EQ(TDitherEngine::ErrorLimit(e), v) << e;

  // Two equal entries: the first wins; a colour sharing a key with an earlier
  // colour shares its answer.
  TFastColorLookup twin(ReducePalette({{10, 20, 30}, {10, 20, 30}, {200, 200, 200}}));
  TRGBTriple res;
  EXPECT_EQ(twin.Lookup(0x0A141E, res), 0);
  EXPECT_EQ(res.rgbtRed, 10);
  EXPECT_EQ(twin.Colors(), 3);
  TFastColorLookup grey(ReducePalette({{0, 0, 0}, {100, 100, 100}, {104, 104, 104}}));
  EXPECT_EQ(grey.Lookup(0x676767, res), 1);  // 103 has the key of 100: no search
  EXPECT_EQ(grey.Lookup(0x333333, res), 1);  // 51: 100 is nearer than 0
  EXPECT_EQ(grey.Lookup(0x303030, res), 1);  // 48 shares the key of 51
  // Equally near entries: the lower index.
  TFastColorLookup tie(ReducePalette({{0, 0, 0}, {20, 20, 20}}));
  EXPECT_EQ(tie.Lookup(0x0A0A0A, res), 0);

  TGifBitmap b;
  EXPECT_EQ(GifReduceError([&] { TDIBWriter(&b, gpf8bit, 0, 4, nullptr); }), "Invalid image dimensions");
  EXPECT_EQ(GifReduceError([&] { TDIBWriter(&b, gpf16bit, 4, 4, nullptr); }), "Unsupported PixelFormat");
  TDIBWriter w(&b, gpf8bit, 3, 2, ReducePalette({{1, 2, 3}}));
  EXPECT_EQ(b.Data().size(), 6u);
  EXPECT_EQ(PaletteCount(b.Palette()), 1);
}

TEST(GifReduction, QuantizingAndMapping) {
  // One flat colour: the first palette entry is that colour, every pixel index 0.
  for (TDitherMode d : {dmNearest, dmFloydSteinberg}) {
    auto src = TrueColour(7, 5, {0x123456});
    auto r = ConvertToIndexed(src.get(), rmQuantize, d, 8, nullptr);
    ASSERT_EQ(r->PixelFormat(), gpf8bit);
    EXPECT_EQ((*r->Palette())[0], (TGIFColor{0x12, 0x34, 0x56}));
    EXPECT_EQ(PaletteCount(r->Palette()), 256);
    EXPECT_EQ((*r->Palette())[255], (TGIFColor{0, 0, 0}));
    for (Byte p : r->Data()) EXPECT_EQ(p, 0);
  }
  // More distinct colours than leaves: never more than 2^bits colours used.
  std::vector<Cardinal> many;
  for (Cardinal i = 0; i < 4096; ++i) many.push_back((i * 2654435761u) & 0xFCFCFC);
  auto src = TrueColour(64, 64, many);
  const TBytes before = src->Data();
  for (Integer bits : {3, 5, 8}) {
    TGifBitmap copy;
    copy.Assign(src.get());
    TDIBReader reader(&copy, gpf24bit);
    TDIBQuantizer q(1 << bits, 6);
    q.ProcessImage(&reader);
    EXPECT_LE(q.ColorCount(), 1 << bits);
    auto r = ConvertToIndexed(src.get(), rmQuantize, dmFloydSteinberg, bits, nullptr);
    std::set<Byte> used(r->Data().begin(), r->Data().end());
    EXPECT_LE(Integer(used.size()), 1 << bits);
  }
  EXPECT_EQ(src->Data(), before);  // the source is not changed

  // Nearest mapping answers each pixel's nearest entry.
  const TGIFPalette pal = ReducePalette({{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}});
  auto mixed = TrueColour(4, 1, {0xF00000, 0x0000E0, 0x101010, 0xF0F0F0});
  auto n = ConvertToIndexed(mixed.get(), rmPalette, dmNearest, 8, pal);
  EXPECT_EQ(n->Data(), (TBytes{1, 2, 0, 3}));
  // Diffusion of a grey between two palette greys mixes both, averaging the grey.
  auto flat = TrueColour(64, 64, {0x606060});
  auto fs = ConvertToIndexed(flat.get(), rmPalette, dmFloydSteinberg, 8,
                             ReducePalette({{64, 64, 64}, {128, 128, 128}}));
  double sum = 0;
  for (Byte p : fs->Data()) sum += p ? 128 : 64;
  EXPECT_NEAR(sum / double(fs->Data().size()), 96.0, 1.0);
  // Corrections round to nearest both ways: rounding negative ones toward zero
  // brightened flat fields by about a level.
  for (Integer grey : {40, 52, 200}) {
    auto field = TrueColour(48, 48, {Cardinal(grey) * 0x010101});
    const Byte lo = Byte(grey - 40), hi = Byte(grey + 28);
    auto m = ConvertToIndexed(field.get(), rmPalette, dmFloydSteinberg, 8, ReducePalette({{lo, lo, lo}, {hi, hi, hi}}));
    double total = 0;
    for (Byte p : m->Data()) total += p ? hi : lo;
    EXPECT_NEAR(total / double(m->Data().size()), grey, 0.5) << grey;
  }
  // No reduction: the source's pixels at 24 bits.
  auto none = ConvertToIndexed(mixed.get(), rmNone, dmFloydSteinberg, 8, nullptr);
  EXPECT_EQ(none->PixelFormat(), gpf24bit);
  EXPECT_EQ(none->Data(), mixed->Data());
  // A palette reduction without a palette gives an empty bitmap.
  EXPECT_EQ(ConvertToIndexed(mixed.get(), rmPalette, dmNearest, 8, nullptr)->Width(), 0);
}

TEST(GifFrames, AssignedBitmaps) {
  // 8 bits with a 16-colour palette: index 20 becomes 0; a transparent source
  // marks its colour.
  THtGifImage g;
  TGifBitmap idx;
  idx.SetPixelFormat(gpf8bit);
  idx.SetWidth(3);
  idx.SetHeight(1);
  std::vector<TGIFColor> sixteen(16);
  for (Integer i = 0; i < 16; ++i) sixteen[size_t(i)] = {Byte(i * 10), 0, 0};
  idx.SetPalette(std::make_shared<const std::vector<TGIFColor>>(sixteen));
  idx.ScanLine(0)[0] = 20;
  idx.ScanLine(0)[1] = 5;
  idx.ScanLine(0)[2] = 15;
  idx.SetTransparent(true);
  idx.SetTransparentIndex(5);
  THtGIFFrame* f = g.Add(&idx);
  EXPECT_EQ(ReduceFramePixels(f), (TBytes{0, 5, 15}));
  EXPECT_EQ(f->ColorTable()->Count(), 16);
  ASSERT_TRUE(f->Transparent());
  EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 5);
  EXPECT_EQ(g.Width(), 3);

  // True colour without reduction: colours numbered as they first appear.
  THtGifImage t;
  t.SetColorReduction(rmNone);
  auto tc = TrueColour(4, 2, {0x00FF00, 0x0000FF, 0x00FF00, 0xFF0000});
  f = t.Add(tc.get());
  EXPECT_EQ(ReduceFramePixels(f), (TBytes{0, 1, 0, 2, 0, 1, 0, 2}));
  EXPECT_EQ(f->ColorTable()->GetColor(0), 0x00FF00u);  // red lowest: green stays in the middle
  EXPECT_EQ(f->ColorTable()->GetColor(1), 0xFF0000u);  // 0x0000FF as 0xRRGGBB is blue
  ASSERT_NE(f->Bitmap(), nullptr);
  EXPECT_EQ(f->Bitmap()->PixelFormat(), gpf8bit);
  // A 257th colour is one too many; 256 fit.
  for (Integer n : {256, 257}) {
    THtGifImage m;
    m.SetColorReduction(rmNone);
    std::vector<Cardinal> cols;
    for (Integer i = 0; i < n; ++i) cols.push_back(Cardinal(i) * 0x010203);
    auto src = TrueColour(n, 1, cols);
    EXPECT_EQ(GifReduceError([&] { m.Add(src.get()); }), n == 256 ? "" : "Too many colors");
    EXPECT_EQ(m.Frames()->Count(), n == 256 ? 1 : 0);
  }
  // 32 bits: blue, green, red and a dropped byte, reduced with the image's settings.
  THtGifImage q;
  TGifBitmap b32;
  b32.SetPixelFormat(gpf32bit);
  b32.SetWidth(2);
  b32.SetHeight(1);
  const Byte px[8] = {0x30, 0x20, 0x10, 0xFF, 0x30, 0x20, 0x10, 0x00};
  std::memcpy(b32.ScanLine(0), px, 8);
  f = q.Add(&b32);
  EXPECT_EQ(ReduceFramePixels(f), (TBytes{0, 0}));
  EXPECT_EQ(f->ColorTable()->GetColor(0), 0x302010u);

  // A bitmap of negative width has no rows: nothing to read.
  TGifBitmap neg;
  neg.SetPixelFormat(gpf8bit);
  neg.SetWidth(-3);
  neg.SetHeight(2);
  EXPECT_TRUE(q.Add(&neg)->Empty());
  // A palette reduction given no palette leaves an empty frame, not rows to read.
  THtGifImage e;
  e.SetColorReduction(rmPalette);
  f = e.Add(tc.get());
  EXPECT_TRUE(f->Empty());
  EXPECT_EQ(f->Bitmap(), nullptr);
}

TEST(GifOptimize, SharedColourTable) {
  // Two frames with local tables holding red at different indices; frame 1 is
  // transparent, its index 3 past its table.
  THtGifImage g;
  auto* a = new THtGIFFrame(&g);
  for (Cardinal c : {0x00FF00u, 0x0000FFu}) a->ColorTable()->Add(c);
  a->SetBounds(0, 0, 4, 1);
  a->SetPixel(0, 0, 1);
  a->SetPixel(1, 0, 1);
  auto* b = new THtGIFFrame(&g);
  for (Cardinal c : {0x0000FFu, 0xFF0000u, 0x000000u}) b->ColorTable()->Add(c);
  b->MakeTransparent(2);
  b->SetBounds(0, 0, 4, 1);  // filled with 2
  b->SetPixel(0, 0, 0);
  b->SetPixel(1, 0, 1);
  b->GetScanline(0)[3] = 7;  // past the table: counted as 0
  g.OptimizeColorTable();
  const TGIFColorTable* gt = g.GlobalColorTable();
  EXPECT_EQ(gt->Count(), 256);
  EXPECT_TRUE(gt->Optimized());
  EXPECT_EQ(gt->GetColor(0), 0x0000FFu);  // red: 2 + 2 pixels, then green: 2
  EXPECT_EQ(a->ColorTable()->Count(), 0);
  EXPECT_EQ(ReduceFramePixels(a), (TBytes{0, 0, 1, 1}));
  // Red, green and blue kept; the transparent entry comes after them, black.
  const Integer tr = b->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(tr, 3);
  EXPECT_EQ(gt->GetColor(3), 0u);
  EXPECT_EQ(ReduceFramePixels(b), (TBytes{0, 2, Byte(tr), 0}));

  // A transparent index that no pixel uses: no transparency, no reserved entry.
  THtGifImage u;
  u.GlobalColorTable()->Add(0xFFFFFF);
  u.GlobalColorTable()->Add(0x000001);
  auto* c = new THtGIFFrame(&u);
  c->MakeTransparent(1);
  c->SetBounds(0, 0, 2, 1);
  c->SetPixel(0, 0, 0);
  c->SetPixel(1, 0, 0);
  u.OptimizeColorTable();
  EXPECT_FALSE(c->Transparent());
  EXPECT_EQ(u.GlobalColorTable()->GetColor(0), 0xFFFFFFu);
  EXPECT_EQ(u.GlobalColorTable()->GetColor(1), 0u);

  // 300 used colours: the 256 most used stay, the rest take the nearest of them.
  THtGifImage m;
  for (Integer k = 0; k < 2; ++k) {
    auto* f = new THtGIFFrame(&m);
    for (Integer i = 0; i < 150; ++i) f->ColorTable()->Add(Cardinal(k * 150 + i) * 0x000101);
    f->SetBounds(0, 0, 150 + 150 * (1 - k), 1);  // frame 0 counts its colours twice
    for (Integer x = 0; x < f->Width(); ++x) f->SetPixel(x, 0, Byte(x % 150));
  }
  m.OptimizeColorTable();
  std::set<Byte> used;
  for (Integer k = 0; k < 2; ++k)
    for (Byte p : ReduceFramePixels(m.Frames()->Frames(k))) used.insert(p);
  EXPECT_EQ(used.size(), 256u);
  for (Byte p : ReduceFramePixels(m.Frames()->Frames(0))) EXPECT_LT(p, 150);  // the most used first
}

TEST(GifOptimize, StepsOnAnimations) {
  // Three frames, each with a comment; frame 0 carries the loop block, frame 1
  // another; frame 2 is opaque, delay 0, no disposal.
  const auto build = [](THtGifImage& G, Integer Frames) {
    G.GlobalColorTable()->Add(0);
    G.GlobalColorTable()->Add(0xFFFFFF);
    for (Integer i = 0; i < Frames; ++i) {
      auto* f = new THtGIFFrame(&G);
      f->SetBounds(0, 0, 2, 2);
      f->SetPixel(i % 2, 0, 1);
      auto* c = new TGIFCommentExtension(f);
      c->Text()->Add(u"hello");
      if (i < 2) new TGIFAppExtNSLoop(f);
      auto* gce = new TGIFGraphicControlExtension(f);
      gce->SetDelay(i == 2 ? 0 : 5);
      gce->SetDisposal(fdmNoDisposal);
    }
  };
  THtGifImage g;
  build(g, 3);
  const Integer before = Integer(SaveGifSize(g));
  g.Optimize({});
  EXPECT_EQ(Integer(SaveGifSize(g)), before);
  g.Optimize({ooCleanup});
  ASSERT_EQ(g.Frames()->Count(), 3);
  EXPECT_EQ(g.Frames()->Frames(0)->Extensions()->Count(), 2);  // loop and control
  EXPECT_TRUE(g.Frames()->Frames(0)->Extensions()->Extensions(0)->Is<TGIFAppExtNSLoop>());
  EXPECT_EQ(g.Frames()->Frames(1)->Extensions()->Count(), 1);
  EXPECT_EQ(g.Frames()->Frames(2)->Extensions()->Count(), 0);
  // One frame: the loop and an opaque control block go whatever the delay.
  THtGifImage one;
  build(one, 1);
  one.Optimize({ooCleanup});
  EXPECT_EQ(one.Frames()->Frames(0)->Extensions()->Count(), 0);

  // Crop: a transparent middle frame with delay 20 after a transparent frame with
  // delay 10 goes, the earlier frame then lasting 30.
  THtGifImage c;
  c.GlobalColorTable()->Add(0);
  c.GlobalColorTable()->Add(0xFFFFFF);
  for (Integer i = 0; i < 3; ++i) {
    auto* f = new THtGIFFrame(&c);
    f->MakeTransparent(0);
    f->SetBounds(0, 0, 4, 4);
    f->SetDelay(i == 1 ? 20 : 10);
    if (i != 1) f->SetPixel(2, 1, 1);
  }
  c.Optimize({ooCrop});
  ASSERT_EQ(c.Frames()->Count(), 2);
  EXPECT_EQ(c.Frames()->Frames(0)->Delay(), 30);
  EXPECT_EQ(c.Frames()->Frames(1)->BoundsRect(), (TRect{2, 1, 3, 2}));

  // Crop of frames restored to the background: a frame inside the rectangle the
  // one before cleared loses its border; the first frame, and a frame outside
  // that rectangle, keep theirs.
  THtGifImage b;
  b.GlobalColorTable()->Add(0);
  b.GlobalColorTable()->Add(0xFFFFFF);
  for (const TRect& r : {TRect{0, 0, 4, 4}, TRect{0, 0, 4, 4}, TRect{1, 0, 5, 4}}) {
    auto* f = new THtGIFFrame(&b);
    f->MakeTransparent(0);
    f->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    f->SetPixel(2, 1, 1);
    f->GraphicControlExtension()->SetDisposal(fdmBackground);
  }
  b.Optimize({ooCrop});
  ASSERT_EQ(b.Frames()->Count(), 3);
  EXPECT_EQ(b.Frames()->Frames(0)->BoundsRect(), (TRect{0, 0, 4, 4}));
  EXPECT_EQ(b.Frames()->Frames(1)->BoundsRect(), (TRect{2, 1, 3, 2}));
  EXPECT_EQ(b.Frames()->Frames(2)->BoundsRect(), (TRect{1, 0, 5, 4}));

  // Merge: an identical successor becomes transparent; the composed frames stay.
  THtGifImage m;
  m.GlobalColorTable()->Add(0);
  m.GlobalColorTable()->Add(0xFFFFFF);
  for (Integer i = 0; i < 2; ++i) {
    auto* f = new THtGIFFrame(&m);
    f->SetBounds(0, 0, 3, 3);
    f->SetPixel(1, 1, 1);
    f->SetPixel(i, 2, 1);
  }
  m.SetFrameIndex(1);
  const TBytes composed = m.Bitmap()->Data();
  m.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
  ASSERT_EQ(m.Frames()->Count(), 2);
  EXPECT_TRUE(m.Frames()->Frames(1)->Transparent());
  EXPECT_LT(m.Frames()->Frames(1)->DataSize(), 9);
  m.SetFrameIndex(1);
  EXPECT_EQ(m.Bitmap()->Data(), composed);
}

TEST(GifOptimize, KeepsWhatEachFrameShows) {
  // Three colours (the screen's background, black, is drawn by no frame), a
  // 4 x 4 screen; each case is a list of frames: bounds, disposal, transparent
  // border or opaque.
  struct TFrameSpec {
    TRect Bounds;
    TFrameDisposalMethod Disposal;
    bool Border;  // a transparent one-pixel border around opaque pixels
  };
  const struct {
    const char* Name;
    std::vector<TFrameSpec> Frames;
  } cases[] = {
      // Restoring to the background clears the frame's whole rectangle.
      {"background under a border", {{{0, 0, 4, 4}, fdmNoDisposal, false}, {{0, 0, 4, 4}, fdmBackground, true},
                                     {{0, 0, 1, 1}, fdmNoDisposal, false}}},
      // Cleared away over a frame cleared away: the border may go, but not before
      // an opaque frame.
      {"background after background", {{{0, 0, 4, 4}, fdmBackground, true}, {{0, 0, 4, 4}, fdmBackground, true},
                                       {{0, 0, 4, 4}, fdmBackground, true}, {{0, 0, 4, 4}, fdmBackground, true},
                                       {{1, 1, 2, 2}, fdmNoDisposal, false}}},
      // A frame cleared away after a smaller opaque frame inside it.
      {"previous around a smaller frame", {{{0, 0, 4, 4}, fdmPreviousFrame, false}, {{1, 1, 3, 3}, fdmNoDisposal, false},
                                          {{0, 0, 1, 1}, fdmNoDisposal, false}}},
      {"background around a smaller frame", {{{0, 0, 4, 4}, fdmNoDisposal, false}, {{0, 0, 4, 4}, fdmBackground, false},
                                             {{1, 1, 3, 3}, fdmNoDisposal, false}, {{3, 3, 4, 4}, fdmNoDisposal, false}}},
      // Covered wholly, but by a frame that is restored to what it covered.
      {"covered by a restored frame", {{{0, 0, 4, 4}, fdmNoDisposal, false}, {{1, 1, 3, 3}, fdmBackground, false},
                                       {{0, 0, 4, 4}, fdmPreviousFrame, false}, {{0, 0, 1, 1}, fdmNoDisposal, false}}},
  };
  for (const auto& c : cases) {
    THtGifImage g;
    for (Cardinal colour : {0x000000u, 0x3366CCu, 0xFFCC00u}) g.GlobalColorTable()->Add(colour);
    for (size_t i = 0; i < c.Frames.size(); ++i) {
      const TFrameSpec& s = c.Frames[i];
      auto* f = new THtGIFFrame(&g);
      if (s.Border) f->MakeTransparent(0);
      f->SetBounds(s.Bounds.Left, s.Bounds.Top, s.Bounds.Right - s.Bounds.Left, s.Bounds.Bottom - s.Bounds.Top);
      for (Integer y = 0; y < f->Height(); ++y)
        for (Integer x = 0; x < f->Width(); ++x) {
          const bool edge = x == 0 || y == 0 || x == f->Width() - 1 || y == f->Height() - 1;
          f->SetPixel(x, y, s.Border && edge ? 0 : Byte(1 + (i + x) % 2));
        }
      f->SetDelay(10);
      f->GraphicControlExtension()->SetDisposal(s.Disposal);
    }
    g.Header()->SetWidth(4);
    g.Header()->SetHeight(4);
    const std::vector<TBytes> before = ComposedFrames(g);
    const Cardinal background = g.BackgroundColor();
    g.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
    EXPECT_EQ(ComposedFrames(g), before) << c.Name;
    EXPECT_EQ(g.BackgroundColor(), background) << c.Name;
  }
}

TEST(GifOptimize, OneTableWhereColoursFit) {
  // Frames of 16 x 16 with tables of their own; each draws the colours it is
  // given in turn, with the transparent index 0 at every fifth pixel when it is
  // transparent. Optimize moves the colours of the frames that fit into one
  // global table and keeps a table of its own for the others; no colour changes.
  struct TFrameSpec {
    std::vector<Cardinal> Colours;
    bool Transparent;
    bool WantOwnTable;
  };
  const auto range = [](Cardinal From, Integer N) {
    std::vector<Cardinal> v;
    for (Integer i = 0; i < N; ++i) v.push_back(From + Cardinal(i) * 0x000103);
    return v;
  };
  const struct {
    const char* Name;
    std::vector<TFrameSpec> Frames;
  } cases[] = {
      {"overlapping tables", {{{0xFF0000, 0x00FF00, 0x0000FF, 0x202020}, false, false},
                              {{0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF}, true, false},
                              {{0xFF0000, 0x00FFFF, 0x808080, 0xFFFFFF}, true, false}}},
      // 400 colours in all: the frame that does not fit keeps its table.
      {"more than fit", {{range(0x100000, 200), false, false}, {range(0x800000, 200), true, true},
                         {range(0x100000, 8), true, false}}},
      // The frames of few colours come first: their codes stay narrow.
      {"few colours beside many", {{range(0x100000, 253), true, false}, {range(0x900000, 3), false, false}}},
  };
  for (const auto& c : cases) {
    THtGifImage g;
    for (const TFrameSpec& s : c.Frames) {
      auto* f = new THtGIFFrame(&g);
      if (s.Transparent) f->ColorTable()->Add(0x123456);
      for (Cardinal k : s.Colours) f->ColorTable()->Add(k);
      f->SetBounds(0, 0, 16, 16);
      const Integer first = s.Transparent ? 1 : 0, n = Integer(s.Colours.size());
      for (Integer i = 0; i < 256; ++i)
        f->SetPixel(i % 16, i / 16, Byte(s.Transparent && i % 5 == 4 ? 0 : first + i % n));
      if (s.Transparent) f->MakeTransparent(0);
      f->SetDelay(10);
    }
    const std::vector<TBytes> before = ComposedFrames(g);
    const size_t size = SaveGifSize(g);
    g.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
    ASSERT_EQ(g.Frames()->Count(), Integer(c.Frames.size())) << c.Name;
    for (size_t i = 0; i < c.Frames.size(); ++i)
      EXPECT_EQ(g.Frames()->Frames(Integer(i))->ColorTable()->Count() > 0, c.Frames[i].WantOwnTable) << c.Name << i;
    EXPECT_EQ(ComposedFrames(g), before) << c.Name;
    EXPECT_LT(SaveGifSize(g), size) << c.Name;
    // And as written.
    TBytesStream out;
    g.SaveToStream(&out);
    THtGifImage back;
    TGIFBytesStream in(out.Bytes().data(), size_t(out.Size()));
    back.LoadFromStream(&in);
    EXPECT_EQ(ComposedFrames(back), before) << c.Name;
  }

  // Where the screen's background shows (the first frame is restored to what was
  // there before it), viewers look the background index up in the first frame's
  // own table: it keeps a table of its own, giving the colour it gave.
  THtGifImage b;
  for (Cardinal k : {0x000000u, 0xFF0000u}) b.GlobalColorTable()->Add(k);
  b.Header()->SetBackgroundColorIndex(1);
  for (Integer i = 0; i < 2; ++i) {
    auto* f = new THtGIFFrame(&b);
    for (Cardinal k : {0x00FF00u, 0x0000FFu, 0xFFFFFFu}) f->ColorTable()->Add(k);  // red in the low byte
    f->SetBounds(i, i, 4 - 2 * i, 4 - 2 * i);
    for (Integer p = 0; p < f->Width() * f->Height(); ++p) f->SetPixel(p % f->Width(), p / f->Width(), Byte(p % 3));
    f->SetDelay(10);
    f->GraphicControlExtension()->SetDisposal(i == 0 ? fdmPreviousFrame : fdmNoDisposal);
  }
  b.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
  const THtGIFFrame* first = b.Frames()->Frames(0);
  ASSERT_GT(first->ColorTable()->Count(), 0);
  EXPECT_EQ(first->ColorTable()->GetColor(b.Header()->BackgroundColorIndex()), 0x0000FFu);  // its entry 1
  EXPECT_EQ(b.BackgroundColor(), 0xFF0000u);
}

TEST(GifConvertDIB, BitmapsToGif) {
  // 8 bits, 16 colours used: 16 palette entries, then the rows (4-byte aligned).
  std::vector<Cardinal> pal16;
  for (Cardinal i = 0; i < 16; ++i) pal16.push_back(i * 0x101010);
  auto g = ConvertAndLoad(MakeDIB(2, 2, 8, pal16, {3, 15, 0, 0, 1, 2, 0, 0}, 0, 16));
  EXPECT_EQ(FrameColours(*g), (std::vector<Cardinal>{0x303030, 0xF0F0F0, 0x101010, 0x202020}));
  // 1 bit, colours used 0: two entries.
  g = ConvertAndLoad(MakeDIB(3, 1, 1, {0x0000FF, 0xFFFF00}, {0xA0, 0, 0, 0}));
  EXPECT_EQ(FrameColours(*g), (std::vector<Cardinal>{0xFFFF00, 0x0000FF, 0xFFFF00}));
  // 24 bits, 3 x 2, bottom-up and flipped: the last stored row comes first.
  const TBytes rows24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};
  g = ConvertAndLoad(MakeDIB(3, 2, 24, {}, rows24), true);
  EXPECT_EQ(FrameColours(*g), (std::vector<Cardinal>{0x1E140A, 0x3C3228, 0x5A5046, 0x030201, 0x060504, 0x090807}));
  // Transparent: the index of pixel 0, 0.
  g = ConvertAndLoad(MakeDIB(3, 1, 1, {0x0000FF, 0xFFFF00}, {0x20, 0, 0, 0}), false, true);
  ASSERT_TRUE(g->Frames()->Frames(0)->Transparent());
  EXPECT_EQ(g->Frames()->Frames(0)->GraphicControlExtension()->TransparentColorIndex(),
            g->Frames()->Frames(0)->Data()[0]);
  // RGB565 through its masks keeps its colours.
  const TBytes rows565 = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0};
  g = ConvertAndLoad(MakeDIB(3, 1, 16, {}, rows565, 3, 0, {0xF800, 0x07E0, 0x001F}));
  EXPECT_EQ(FrameColours(*g), (std::vector<Cardinal>{0xFF0000, 0x00FF00, 0x0000FF}));
  // 32 bits with masks in another order.
  g = ConvertAndLoad(MakeDIB(1, 1, 32, {}, {0x11, 0x22, 0x33, 0x44}, 3, 0, {0xFF, 0xFF00, 0xFF0000}));
  EXPECT_EQ(FrameColours(*g), (std::vector<Cardinal>{0x112233}));
  // The core header: 16-bit sizes and 3-byte palette entries.
  TBytes core;
  Le32(core, 12);
  Le16(core, 2);
  Le16(core, 1);
  Le16(core, 1);
  Le16(core, 4);
  for (Byte v : {0, 0, 0, 0xFF, 0, 0}) core.push_back(v);  // black, blue
  core.insert(core.end(), {0x10, 0x00, 0x00, 0x00});
  for (Integer i = 2; i < 16; ++i) core.insert(core.begin() + 12 + 3 * i, {0, 0, 0});
  g = ConvertAndLoad(core);
  EXPECT_EQ(FrameColours(*g), (std::vector<Cardinal>{0x0000FF, 0x000000}));

  // Small, flat and many-coloured 24-bit pictures convert at their size.
  const struct {
    Integer W, H, Colours;
  } shapes[] = {{1, 1, 1}, {1, 40, 40}, {40, 1, 1}, {16, 16, 1}, {257, 1, 257}};
  for (const auto& c : shapes) {
    const size_t stride = (size_t(c.W) * 3 + 3) & ~size_t(3);
    TBytes rows(stride * size_t(c.H));
    for (Integer i = 0; i < c.W * c.H; ++i) {
      const Cardinal v = Cardinal(i % c.Colours) * 0x010301;
      Byte* p = rows.data() + size_t(i / c.W) * stride + size_t(i % c.W) * 3;
      p[0] = Byte(v);
      p[1] = Byte(v >> 8);
      p[2] = Byte(v >> 16);
    }
    g = ConvertAndLoad(MakeDIB(c.W, c.H, 24, {}, rows));
    ASSERT_EQ(g->Frames()->Count(), 1);
    EXPECT_EQ(g->Frames()->Frames(0)->BoundsRect(), (TRect{0, 0, c.W, c.H}));
    if (c.Colours == 1) EXPECT_EQ(FrameColours(*g), std::vector<Cardinal>(size_t(c.W * c.H), 0)) << c.W;
  }

  // Bad bitmaps: a clear error, never a read past the data.
  const TBytes good = MakeDIB(2, 2, 8, pal16, {3, 15, 0, 0, 1, 2, 0, 0}, 0, 16);
  const struct {
    TBytes Dib;
    const char* Error;
  } bad[] = {
      {TBytes(good.begin(), good.end() - 1), "Premature end of data"},
      {TBytes(good.begin(), good.begin() + 60), "Premature end of data"},
      {TBytes(good.begin(), good.begin() + 30), "Premature end of data"},
      {MakeDIB(2, 2, 8, pal16, {0, 2, 1, 0}, 1, 16), "Unsupported PixelFormat"},  // run lengths
      {MakeDIB(0, 2, 24, {}, {}), "Invalid image dimensions"},
      {MakeDIB(2, 0, 24, {}, {}), "Invalid image dimensions"},
      {MakeDIB(60000, 60000, 24, {}, {1}), "Invalid image size"},
      {MakeDIB(2, 2, 7, {}, TBytes(16)), "Unsupported PixelFormat"},
      {MakeDIB(1, 1, 24, {}, {1, 2, 3, 0}, 0, 0x40000000), "Premature end of data"},
  };
  for (const auto& c : bad) {
    TBytesStream st(c.Dib);
    TBytes data;
    EXPECT_EQ(GifReduceError([&] { THtGifImage::ConvertDIB(&st, data, false, false); }), c.Error);
  }
}
