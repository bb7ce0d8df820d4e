// The GIF codec's blocks, LZW coder, pixel buffer, frames, extensions and image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

#include "imaging/gifreader.h"
#include "imaging/htgif.h"
#include "imagetest.h"

namespace {

const std::string kGifDir = "tests/fixtures/images/";

TBytes StreamBytes(TBytesStream& S) {
  TBytes b = S.Bytes();
  return b;
}

// Runs F and answers the message of the EHtGIFException it raised, or "".
template <class F>
std::string GifError(F&& Fn) {
  try {
    Fn();
  } catch (const EHtGIFException& e) {
    return e.what();
  }
  return "";
}

// LZW codes packed least significant bit first, with the decoder's widening rule:
// the width grows when the next free code reaches 2^width (never past 12).
struct TCodePacker {
  Integer CodeSize;
  TBytes Bits;
  Cardinal Bucket = 0;
  Integer Count = 0;
  Integer Width, Next;
  bool AfterClear = true;
  explicit TCodePacker(Integer ACodeSize) : CodeSize(ACodeSize), Width(ACodeSize + 1), Next((1 << ACodeSize) + 2) {}
  void Put(Integer Code) {
    Bucket |= Cardinal(Code) << Count;
    Count += Width;
    while (Count >= 8) {
      Bits.push_back(Byte(Bucket));
      Bucket >>= 8;
      Count -= 8;
    }
    if (Code == 1 << CodeSize) {
      Width = CodeSize + 1;
      Next = (1 << CodeSize) + 2;
      AfterClear = true;
    } else if (AfterClear) {
      AfterClear = false;
    } else if (Next < 4096 && ++Next == 1 << Width && Width < 12) {
      ++Width;
    }
  }
  // The code size byte, the sub-blocks and the terminator.
  TBytes Data(bool Terminator = true) {
    TBytes b = Bits;
    if (Count > 0) b.push_back(Byte(Bucket));
    TBytes out = {Byte(CodeSize)};
    for (size_t at = 0; at < b.size(); at += 255) {
      const size_t n = std::min<size_t>(255, b.size() - at);
      out.push_back(Byte(n));
      out.insert(out.end(), b.begin() + at, b.begin() + at + n);
    }
    if (Terminator) out.push_back(0);
    return out;
  }
};

// A GIF89a with a two-colour global table (black, white), an optional block ahead
// of one W x H frame whose image data are given, and the trailer.
TBytes MakeGif(Word W, Word H, const TBytes& ImageData, const TBytes& Before = {}, Byte Flags = 0) {
  TBytes g = {'G', 'I', 'F', '8', '9', 'a', Byte(W), Byte(W >> 8), Byte(H), Byte(H >> 8), 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  g.insert(g.end(), Before.begin(), Before.end());
  const TBytes d = {0x2C, 0, 0, 0, 0, Byte(W), Byte(W >> 8), Byte(H), Byte(H >> 8), Flags};
  g.insert(g.end(), d.begin(), d.end());
  g.insert(g.end(), ImageData.begin(), ImageData.end());
  g.push_back(0x3B);
  return g;
}

void LoadGif(THtGifImage& G, const TBytes& B) {
  TGIFBytesStream s(B.data(), B.size());
  G.LoadFromStream(&s);
}

TBytes SaveGif(THtGifImage& G) {
  TBytesStream s;
  G.SaveToStream(&s);
  return StreamBytes(s);
}

TBytes FramePixels(THtGIFFrame* F) { return TBytes(F->Data(), F->Data() + F->DataSize()); }

}  // namespace

TEST(GifStreams, SubBlocksTextBlocksAndByteReads) {
  const struct {
    TBytes Chain;
    std::string Payload;
  } reads[] = {
      {{0}, ""},
      {{3, 'a', 'b', 'c', 0}, "abc"},
      {{5, 'a', 'b'}, "ab"},  // announces more than the stream holds
      {{1, 'x', 2, 'y', 'z', 0, 9}, "xyz"},
  };
  for (const auto& c : reads) {
    TBytesStream s(c.Chain);
    TGIFReader r(&s, 4096);
    char buf[64];
    const Integer n = r.Read(buf, 64);
    EXPECT_EQ(std::string(buf, size_t(n)), c.Payload);
    EXPECT_TRUE(r.Eof());
    const Int64 at = s.Position();
    r.SkipData();
    EXPECT_EQ(s.Position(), at);  // already at the terminator
  }
  // SkipData ahead of the end steps over the rest through the terminator.
  TBytesStream chain(TBytes{2, 1, 2, 3, 4, 5, 6, 0, 0x3B});
  TGIFReader r(&chain, 4096);
  r.SkipData();
  EXPECT_EQ(chain.Position(), 8);

  for (const Integer n : {0, 255, 256}) {
    TBytesStream out;
    {
      TGIFWriter w(&out);
      for (Integer i = 0; i < n; ++i) w.WriteByte(Byte(i));
    }
    const TBytes b = out.Bytes();
    const size_t want = n == 0 ? 0 : n == 255 ? 256 : 258;
    ASSERT_EQ(b.size(), want) << n;
    if (n > 0) EXPECT_EQ(b[0], 255);
    if (n == 256) EXPECT_EQ(b[256], 1);
  }

  TStringList text;
  TBytesStream in(TBytes{3, 'a', 'b', 'c', 0});
  ReadTextBlocks(&in, &text);
  EXPECT_EQ(text.Text(), u"abc\r\n");
  TBytesStream out;
  WriteTextBlocks(&out, &text);
  EXPECT_EQ(out.Bytes(), (TBytes{5, 'a', 'b', 'c', 13, 10, 0}));

  TBytesStream empty;
  EXPECT_EQ(StreamReadByte(&empty), 0);
  Byte b4[4];
  EXPECT_EQ(GifError([&] { StreamReadExact(&empty, b4, 4); }), "Premature end of data");
}

TEST(GifBlocks, ColourTablesAndHeader) {
  THtGifImage g;
  TGIFColorTable* t = g.GlobalColorTable();
  const struct {
    Integer Colours;
    Integer Bits;
    size_t Written;
  } sizes[] = {{0, 0, 0}, {1, 1, 6}, {2, 1, 6}, {3, 2, 12}, {5, 3, 24}, {129, 8, 768}, {256, 8, 768}};
  for (const auto& c : sizes) {
    t->Clear();
    for (Integer i = 0; i < c.Colours; ++i) t->Add(Cardinal(i));
    EXPECT_EQ(t->BitsPerPixel(), c.Bits) << c.Colours;
    TBytesStream s;
    t->SaveToStream(&s);
    EXPECT_EQ(s.Bytes().size(), c.Written) << c.Colours;
  }
  EXPECT_EQ(GifError([&] { t->Add(0x123456); }), "Too many colors");
  EXPECT_EQ(t->Count(), 256);
  t->Clear();
  EXPECT_EQ(GifError([&] { t->GetColor(0); }), "Color table is empty");
  for (Cardinal c : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0x123456u}) t->Add(c);
  EXPECT_EQ(t->AddUnique(0x00FF00), 1);
  EXPECT_EQ(t->Count(), 4);
  EXPECT_EQ(t->GetColor(300), 0x0000FFu);
  EXPECT_EQ(GifError([&] { t->SetColor(4, 0); }), "Bad color index");
  EXPECT_EQ(GifError([&] { t->Delete(-1); }), "Bad color index");

  // Header: the signature in either case, after 4 leading bytes, or refused.
  const TBytes body = {1, 0, 1, 0, 0, 0, 0};
  const struct {
    TBytes Head;
    std::string Error;
  } heads[] = {
      {{'G', 'I', 'F', '8', '9', 'a'}, ""},
      {{'g', 'i', 'f', '8', '7', 'a'}, ""},
      {{1, 2, 3, 4, 'G', 'I', 'F', '8', '9', 'a'}, ""},
      {{'G', 'I', 'X', '8', '9', 'a', 0, 0, 0, 0}, "Bad GIF signature"},
      {{'G', 'I', 'X', '8', '9', 'a', 0, 0, 0}, "Premature end of data"},
  };
  for (const auto& c : heads) {
    TBytes b = c.Head;
    if (c.Error.empty()) b.insert(b.end(), body.begin(), body.end());
    THtGifImage h;
    TBytesStream s(b);
    EXPECT_EQ(GifError([&] { h.Header()->LoadFromStream(&s); }), c.Error);
  }
  // An empty global table is written as packed fields 0x77 and no entries.
  THtGifImage h;
  h.Header()->Prepare();
  EXPECT_EQ(h.Header()->PackedFields(), 0x77);
  EXPECT_EQ(h.Header()->Version(), gv87a);
  h.Header()->SetAspectRatio(49);
  EXPECT_EQ(h.Header()->Version(), gv89a);
  EXPECT_EQ(GifError([&] { SaveGif(h); }), "Cannot save empty GIF");
}

TEST(GifBlocks, OrderingByUse) {
  // Two frames on a 4-colour global table: colour 0 unused, colour 3 most used.
  THtGifImage g;
  for (Cardinal c : {0x000000u, 0x0000FFu, 0x00FF00u, 0xFF0000u}) g.GlobalColorTable()->Add(c);
  auto* f = new THtGIFFrame(&g);
  f->SetBounds(0, 0, 3, 1);
  f->SetPixel(0, 0, 3);
  f->SetPixel(1, 0, 3);
  f->SetPixel(2, 0, 1);
  auto* f2 = new THtGIFFrame(&g);
  f2->SetBounds(0, 0, 1, 1);
  f2->SetPixel(0, 0, 2);
  EXPECT_TRUE(g.GlobalColorTable()->Optimize());
  EXPECT_EQ(g.GlobalColorTable()->Count(), 3);  // the unused colour dropped
  EXPECT_EQ(g.GlobalColorTable()->GetColor(0), 0xFF0000u);
  EXPECT_EQ(FramePixels(f), (TBytes{0, 0, 1}));
  EXPECT_TRUE(g.GlobalColorTable()->Optimized());
  EXPECT_EQ(g.Version(), gv87a);  // the header's version does not count
  THtGifImage none;
  none.GlobalColorTable()->Add(1);
  none.GlobalColorTable()->Add(2);
  EXPECT_FALSE(none.GlobalColorTable()->Optimize());
  EXPECT_FALSE(none.GlobalColorTable()->Optimized());
}

TEST(GifLzw, DecodingCodeStreams) {
  const auto Ones = [](size_t N, size_t Size) {
    TBytes b(Size, 0);
    std::fill_n(b.begin(), N, 1);
    return b;
  };
  // Codes for a frame of W x H on a 2-colour table (code size 2: clear 4, end 5).
  const auto pack = [](std::initializer_list<Integer> Codes, bool Terminator = true) {
    TCodePacker p(2);
    for (Integer c : Codes) p.Put(c);
    return p.Data(Terminator);
  };
  const struct {
    const char* Name;
    Word W, H;
    TBytes Data;
    TBytes Pixels;
    std::string Error;
  } cases[] = {
      {"end code first", 3, 1, pack({4, 5}), {0, 0, 0}, ""},
      {"two clears act as one", 3, 1, pack({4, 4, 1, 0, 1, 5}), {1, 0, 1}, ""},
      {"the code being defined", 3, 1, pack({4, 1, 6, 5}), {1, 1, 1}, ""},
      {"no end code, last code kept", 2, 1, pack({4, 1, 1}), {1, 1}, ""},
      {"cut chain keeps the fill", 4, 1, pack({4, 1, 1}, false), {1, 1, 0, 0}, ""},
      {"code size above 12", 2, 1, {13, 1, 0, 0}, {}, ""},
      // Code size 12: 13-bit codes. After the clear 4096, 7293 (past the table) is a
      // pixel of its low byte; 7000 then reaches back to it and ends the data.
      {"code past the table", 3, 1, {12, 5, 0x00, 0xB0, 0x8F, 0x63, 0x6D, 0}, {0x7D, 0, 0}, ""},
      // 7 lies past the next free entry (6): what came before stays, the rest keeps the fill.
      {"code past the next entry", 5, 1, pack({4, 1, 7, 1}), {1, 0, 0, 0, 0}, ""},
      // Strings of 1 to 5 pixels, then the end: the 25 pixels after them keep the fill.
      {"end after strings", 40, 1, pack({4, 1, 6, 7, 8, 9, 5}), Ones(15, 40), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THtGifImage g;
    EXPECT_EQ(GifError([&] { LoadGif(g, MakeGif(c.W, c.H, c.Data)); }), c.Error);
    // A frame whose image data fail is dropped.
    ASSERT_EQ(g.Frames()->Count(), c.Pixels.empty() || !c.Error.empty() ? 0 : 1);
    if (g.Frames()->Count() > 0) EXPECT_EQ(FramePixels(g.Frames()->Frames(0)), c.Pixels);
  }

  // A table filled to 4096 entries stays at 12 bits until the next clear code.
  TCodePacker p(2);
  p.Put(4);
  const Integer n = 6000;
  for (Integer i = 0; i < n; ++i) p.Put(i & 1);
  p.Put(4);
  p.Put(1);
  p.Put(5);
  THtGifImage g;
  LoadGif(g, MakeGif(Word(n + 1), 1, p.Data()));
  const TBytes px = FramePixels(g.Frames()->Frames(0));
  for (Integer i = 0; i < n; ++i) ASSERT_EQ(px[size_t(i)], i & 1) << i;
  EXPECT_EQ(px[size_t(n)], 1);

  // Interlaced rows arrive as 0, 4, 2, 1, 3 for a height of 5.
  TCodePacker q(2);
  q.Put(4);
  for (Integer r = 0; r < 5; ++r) q.Put(r & 3), q.Put(4);
  q.Put(5);
  THtGifImage il;
  il.GlobalColorTable()->Clear();
  LoadGif(il, MakeGif(1, 5, q.Data(), {}, 0x40));
  EXPECT_EQ(FramePixels(il.Frames()->Frames(0)), (TBytes{0, 3, 2, 0, 1}));
}

TEST(GifLzw, EncoderRoundTripsAndLimits) {
  std::mt19937 rnd(7);
  const struct {
    Integer W, H, Bits;
    bool Runs = false;
  } sizes[] = {{1, 1, 1}, {3, 2, 2}, {2000, 3, 8}, {640, 48, 4}, {300, 300, 8, true}, {7, 9, 1}, {1200, 40, 3}};
  for (const auto& s : sizes) {
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H) + " bits " + std::to_string(s.Bits));
      THtGifImage g;
      for (Integer i = 0; i < (1 << s.Bits); ++i) g.GlobalColorTable()->Add(Cardinal(i * 0x010101));
      auto* f = new THtGIFFrame(&g);
      f->SetBounds(0, 0, s.W, s.H);
      f->SetInterlaced(interlaced);
      TBytes want(size_t(s.W * s.H));
      for (size_t i = 0; i < want.size(); ++i)
        want[i] = Byte(s.Runs ? (i / 37) % (1 << s.Bits) : rnd() % (1 << s.Bits));
      for (Integer y = 0; y < s.H; ++y)
        std::copy_n(want.begin() + y * s.W, s.W, f->GetScanline(y));
      const TBytes file = SaveGif(g);
      if (const char* dump = std::getenv("VM_GIF_DUMP")) {  // for tools/check/gif_resave.sh
        const std::string name = std::string(dump) + "/lzw_" + std::to_string(s.W) + "x" + std::to_string(s.H) + "_" +
                                 std::to_string(s.Bits) + (interlaced ? "i" : "");
        std::ofstream(name + ".gif", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        std::ofstream(name + ".idx", std::ios::binary)
            .write(reinterpret_cast<const char*>(want.data()), std::streamsize(want.size()));
      }
      THtGifImage back;
      LoadGif(back, file);
      ASSERT_EQ(back.Frames()->Count(), 1);
      EXPECT_EQ(FramePixels(back.Frames()->Frames(0)), want);
      EXPECT_EQ(back.Frames()->Frames(0)->Interlaced(), interlaced);
      // giflib reads the rows in the same places.
      THtGifReader ref;
      ASSERT_TRUE(ref.Load(file.data(), file.size()));
      const TBytes& rgba = ref.Frames()[0].Pixels;
      for (size_t i = 0; i < want.size(); i += 97) EXPECT_EQ(rgba[4 * i], want[i]) << i;  // grey i
    }
  }
  // One or two colours are written with code size 2; nothing to write gives the end code alone.
  TBytesStream s;
  TLZWEncoder e;
  e.Compress(&s, 1, 0, 0, nullptr, 2);
  EXPECT_EQ(s.Bytes(), (TBytes{2, 1, 5, 0}));
  TBytesStream s2;
  const Byte bad[2] = {0, 2};
  TLZWEncoder e2;
  EXPECT_EQ(GifError([&] { e2.Compress(&s2, 1, 2, 1, bad, 2); }), "Color not in color table");

  // A frame writes the code size of the largest index it draws, not of its table:
  // the global table of 200 colours gives 8 bits, indices up to 5 need 3; a
  // local table of 16 colours gives 4, indices up to 2 need 2.
  for (const bool local : {false, true}) {
    THtGifImage w;
    for (Integer i = 0; i < 200; ++i) w.GlobalColorTable()->Add(Cardinal(i) * 0x010101);
    auto* f = new THtGIFFrame(&w);
    if (local)
      for (Integer i = 0; i < 16; ++i) f->ColorTable()->Add(Cardinal(i) * 0x100F01);
    f->SetBounds(0, 0, 4, 2);
    for (Integer i = 0; i < 8; ++i) f->SetPixel(i % 4, i / 4, Byte(local ? i % 3 : i % 6));
    const TBytes want = FramePixels(f);
    TBytesStream fs;
    f->SaveToStream(&fs);
    ASSERT_EQ(fs.Bytes()[0], 0x2C);
    EXPECT_EQ(fs.Bytes()[10 + (local ? 48 : 0)], local ? 2 : 3) << local;
    TBytesStream all;
    w.SaveToStream(&all);
    THtGifImage back;
    LoadGif(back, all.Bytes());
    EXPECT_EQ(FramePixels(back.Frames()->Frames(0)), want) << local;
  }
}

TEST(GifBitmap, BuffersAndDeviceIndependentRows) {
  TGifBitmap b;
  EXPECT_EQ(b.PixelFormat(), gpf24bit);
  b.SetWidth(3);
  b.SetHeight(2);
  EXPECT_EQ(b.Data().size(), 18u);
  b.SetPixelFormat(gpf8bit);
  EXPECT_EQ(b.Data().size(), 6u);

  const struct {
    Integer Bits, W, H;
    bool Flip;
    TBytes Src;
    TBytes Want;
    THtGIFPixelFormat Format;
  } bits[] = {
      {1, 8, 1, false, {0x80, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, gpf8bit},
      {4, 2, 1, false, {0x12, 0, 0, 0}, {1, 2}, gpf8bit},
      {16, 2, 1, false, {0xFF, 0x7F, 0x01, 0x00}, {0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00}, gpf24bit},
      {32, 1, 1, false, {1, 2, 3, 4}, {1, 2, 3}, gpf24bit},
      {24, 3, 2, true, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 4, 4, 4, 5, 5, 5, 6, 6, 6, 9, 9, 9},
       {4, 4, 4, 5, 5, 5, 6, 6, 6, 1, 1, 1, 2, 2, 2, 3, 3, 3}, gpf24bit},
      {24, 3, 2, false, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, gpf24bit},
      {2, 4, 1, false, {0xFF, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, gpf24bit},
  };
  for (const auto& c : bits) {
    SCOPED_TRACE(c.Bits);
    TGifBitmap d;
    d.SetWidth(c.W);
    d.SetHeight(c.H);
    d.SetBits(c.Src, c.Bits, c.Flip);
    EXPECT_EQ(d.PixelFormat(), c.Format);
    EXPECT_EQ(d.Data(), c.Want);
  }

  TGifBitmap t;
  t.SetPixelFormat(gpf32bit);
  t.SetWidth(1);
  t.SetHeight(1);
  EXPECT_EQ(t.GetPixel(0, 0), 0u);
  t.SetTransparent(true);
  t.SetTransparentColor(0x445566);
  t.SetTransparentIndex(2);
  EXPECT_EQ(t.TransparentColor(), 0x445566u);
  t.SetPalette(std::make_shared<const std::vector<TGIFColor>>(std::vector<TGIFColor>{{0, 0, 0}, {1, 1, 1}, {255, 0, 0}}));
  EXPECT_EQ(t.TransparentColor(), 0x0000FFu);

  // Assign shares the pixels; another kind of source is refused.
  TGifBitmap a;
  a.Assign(&t);
  a.ScanLine(0)[1] = 77;
  EXPECT_EQ(t.ScanLine(0)[1], 77);
  THtGifImage img;
  EXPECT_EQ(GifError([&] { a.Assign(&img); }), "Incompatible types");
}

TEST(GifFrames, GeometryPixelsAndTiming) {
  THtGifImage g;
  for (Cardinal c : {0x000000u, 0xFFFFFFu, 0x0000FFu}) g.GlobalColorTable()->Add(c);
  g.SetWidth(120);
  auto* f = new THtGIFFrame(&g);
  EXPECT_EQ(GifError([&] { f->SetBounds(60000, 0, 6000, 1); }), "Invalid image size");
  f->SetBounds(100, 0, 50, 2);
  EXPECT_EQ(g.Width(), 150);
  EXPECT_EQ(g.Height(), 2);
  g.SetWidth(70000);
  EXPECT_EQ(g.Width(), 150);
  EXPECT_EQ(GifError([&] { f->GetPixel(50, 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(GifError([&] { f->SetPixel(0, 2, 1); }), "Invalid pixel coordinates");
  EXPECT_EQ(GifError([&] { f->SetPixel(0, 0, 3); }), "Color not in color table");
  f->SetPixel(0, 0, 0);  // unchanged: no check
  EXPECT_EQ(f->Delay(), 10);
  f->SetDelay(0);
  EXPECT_EQ(f->Delay(), 10);
  f->SetDelay(7);
  EXPECT_EQ(f->Delay(), 7);
  EXPECT_EQ(f->Version(), gv89a);

  // Transparent index rules against a 3-colour table.
  const struct {
    Integer Index;
    Integer Stored;
    Integer Count;
  } indices[] = {{1, 1, 3}, {3, 3, 4}, {7, 0, 4}};
  for (const auto& c : indices) {
    f->MakeTransparent(c.Index);
    EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), c.Stored);
    EXPECT_EQ(g.GlobalColorTable()->Count(), c.Count);
  }
  EXPECT_TRUE(g.IsTransparent());
  // The bitmap cache follows the pixels.
  TGifBitmap* b = f->Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), gpf8bit);
  EXPECT_TRUE(b->Transparent());
  f->SetPixel(1, 1, 2);
  EXPECT_FALSE(f->HasBitmap());

  // A copied frame that drew with the global table gets it as its own.
  THtGifImage h;
  h.Add(f);
  THtGIFFrame* c = h.Frames()->Frames(0);
  EXPECT_EQ(c->ColorTable()->Count(), 4);
  EXPECT_EQ(FramePixels(c), FramePixels(f));
  EXPECT_EQ(c->Delay(), 7);
  EXPECT_EQ(h.Width(), 150);
  // Freeing an extension unlinks it and the frame's reference to it.
  delete c->GraphicControlExtension();
  EXPECT_EQ(c->GraphicControlExtension(), nullptr);
  EXPECT_EQ(c->Extensions()->Count(), 0);
  EXPECT_EQ(h.Frames()->Add(c), 0);
  EXPECT_EQ(h.Frames()->Count(), 1);
  h.Frames()->Delete(0);
  EXPECT_TRUE(h.Empty());
}

TEST(GifExtensions, ApplicationBlocksAndRegistry) {
  auto app = [](Byte Size, const char* Ident, const TBytes& Data) {
    TBytes b = {0x21, 0xFF, Size};
    for (Integer i = 0; i < Size; ++i) b.push_back(Byte(Ident[i]));
    b.insert(b.end(), Data.begin(), Data.end());
    return b;
  };
  const TBytes pixel = {2, 2, 0x44, 0x01, 0};
  const struct {
    const char* Name;
    TBytes Block;
    const char* Class;
    std::string Error;
    Integer Loops;
  } cases[] = {
      {"looping", app(11, "NETSCAPE2.0", {3, 1, 3, 0, 0}), "TGIFAppExtNSLoop", "", 4},
      {"other identifier", app(11, "ANIMEXTS1.0", {3, 9, 0, 0, 0}), "TGIFAppExtNSLoop", "", 0},
      {"unknown", app(11, "XMP DataXMP", {2, 'a', 'b', 0}), "TGIFUnknownAppExtension", "", 1},
      {"size 10", app(10, "NETSCAPE2.", {3, 1, 3, 0, 0}), "TGIFUnknownAppExtension", "", 1},
      {"loop sub-block too short", app(11, "NETSCAPE2.0", {2, 1, 3, 0}), "", "Invalid GIF data", 1},
      {"size above 11", app(12, "NETSCAPE2.0x", {3, 1, 3, 0, 0}), "", "Unsupported Application Extension block size", 1},
      {"size below 10", app(4, "NETS", {0}), "", "Unsupported Application Extension block size", 1},
      {"unknown label", {0x21, 0x77, 0}, "", "Unknown extension type", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THtGifImage g;
    EXPECT_EQ(GifError([&] { LoadGif(g, MakeGif(1, 1, pixel, c.Block)); }), c.Error);
    if (!c.Error.empty()) {
      EXPECT_EQ(g.Frames()->Count(), 0);
      continue;
    }
    ASSERT_EQ(g.Frames()->Count(), 1);
    TGIFExtension* e = g.Frames()->Frames(0)->Extensions()->Extensions(0);
    EXPECT_EQ(StringToUTF8(e->ClassName()), c.Class);
    EXPECT_EQ(g.LoopCount(), c.Loops);
    // Written back as read, identifier included.
    const TBytes again = SaveGif(g);
    THtGifImage h;
    LoadGif(h, again);
    EXPECT_EQ(SaveGif(h), again);
    if (std::string(c.Name) == "other identifier")
      EXPECT_NE(std::string(again.begin(), again.end()).find("ANIMEXTS1.0"), std::string::npos);
  }
  // The looping block's bytes, and identifiers padded with spaces.
  THtGifImage g;
  auto* f = new THtGIFFrame(&g);
  auto* loop = new TGIFAppExtNSLoop(f);
  TBytesStream s;
  loop->SaveToStream(&s);
  const TBytes want = app(11, "NETSCAPE2.0", {3, 1, 0, 0, 0});
  EXPECT_EQ(s.Bytes(), want);
  loop->SetIdentifier(u"AB");
  EXPECT_EQ(loop->Identifier(), u"AB      ");

  // A class registered later for a label reads its blocks.
  struct TMyComment : TGIFCommentExtension {
    using TGIFCommentExtension::TGIFCommentExtension;
  };
  static const TGIFExtensionMeta::Impl<TMyComment> meta("TMyComment", &TGIFCommentExtension::ClassInfo());
  TGIFExtension::RegisterExtension(0xFE, &meta);
  THtGifImage c;
  LoadGif(c, MakeGif(1, 1, pixel, {0x21, 0xFE, 2, 'h', 'i', 0}));
  TGIFExtension* e = c.Frames()->Frames(0)->Extensions()->Extensions(0);
  EXPECT_TRUE(dynamic_cast<TMyComment*>(e));
  EXPECT_EQ(static_cast<TGIFCommentExtension*>(e)->Text()->Text(), u"hi\r\n");
  TGIFExtension::RegisterExtension(0xFE, &TGIFCommentExtension::ClassInfo());
}

TEST(GifImage, LoadingLoopingAndComposition) {
  const TBytes pixel = {2, 2, 0x44, 0x01, 0};
  // Trailing zero bytes, a missing trailer, a comment with no image after.
  TBytes zeros = MakeGif(1, 1, pixel);
  zeros.insert(zeros.end() - 1, {0, 0});
  TBytes cut = MakeGif(1, 1, pixel);
  cut.pop_back();
  TBytes comment = MakeGif(1, 1, pixel);
  comment.insert(comment.end() - 1, {0x21, 0xFE, 1, 'x', 0});
  const struct {
    TBytes File;
    Integer Frames;
    Integer LastExtensions;
  } loads[] = {{zeros, 1, 0}, {cut, 1, 0}, {comment, 2, 1}};
  for (const auto& c : loads) {
    THtGifImage g;
    LoadGif(g, c.File);
    ASSERT_EQ(g.Frames()->Count(), c.Frames);
    EXPECT_EQ(g.Frames()->Frames(c.Frames - 1)->Extensions()->Count(), c.LastExtensions);
  }

  // Three frames: 2x1 red opaque with background disposal, then 1x1 blue at 1,0
  // opaque, then 1x1 transparent at 0,0.
  THtGifImage g;
  g.GlobalColorTable()->Add(0x0000FF);
  g.GlobalColorTable()->Add(0xFF0000);
  auto* f0 = new THtGIFFrame(&g);
  f0->SetBounds(0, 0, 2, 1);
  f0->SetDelay(5);
  f0->GraphicControlExtension()->SetDisposal(fdmBackground);
  auto* f1 = new THtGIFFrame(&g);
  f1->SetBounds(1, 0, 1, 1);
  f1->SetPixel(0, 0, 1);
  auto* f2 = new THtGIFFrame(&g);
  f2->SetBounds(0, 0, 1, 1);
  f2->MakeTransparent(0);
  const auto canvas = [&] {
    std::vector<Cardinal> px;
    for (Integer x = 0; x < 2; ++x) {
      Cardinal v;
      std::memcpy(&v, g.Bitmap()->ScanLine(0) + 4 * x, 4);
      px.push_back(v);
    }
    return px;
  };
  g.SetFrameIndex(5);
  EXPECT_EQ(g.FrameIndex(), 2);
  // Frame 0 was cleared to the background (the colour at index 0, alpha byte 0).
  EXPECT_EQ(canvas(), (std::vector<Cardinal>{0x000000FFu, 0xFFFF0000u}));
  g.SetFrameIndex(0);
  EXPECT_EQ(canvas(), (std::vector<Cardinal>{0xFF0000FFu, 0xFF0000FFu}));
  g.SetDrawBackgroundColor(0x00123456);
  g.SetFrameIndex(1);
  EXPECT_EQ(canvas(), (std::vector<Cardinal>{0x00123456u, 0xFFFF0000u}));

  // Disposal to the previous picture clears the frame's rectangle to transparent black.
  f0->GraphicControlExtension()->SetDisposal(fdmPreviousFrame);
  g.SetFrameIndex(0);
  g.SetFrameIndex(1);
  EXPECT_EQ(canvas(), (std::vector<Cardinal>{0u, 0xFFFF0000u}));

  // Setting the background index to its value keeps the canvas; another drops it.
  g.SetBackgroundColorIndex(0);
  EXPECT_EQ(g.FrameIndex(), 1);
  TGifBitmap* before = g.Bitmap();
  g.SetBackgroundColorIndex(1);
  EXPECT_EQ(g.BackgroundColorIndex(), 1);
  EXPECT_NE(g.Bitmap(), nullptr);
  (void)before;

  // Saved and loaded back: the same blocks.
  const TBytes file = SaveGif(g);
  THtGifImage back;
  LoadGif(back, file);
  EXPECT_EQ(SaveGif(back), file);
  EXPECT_EQ(back.Frames()->Count(), 3);

  // A single frame is its own 8-bit canvas; Pack moves its table to the header.
  THtGifImage one;
  auto* o = new THtGIFFrame(&one);
  o->ColorTable()->Add(0x00FF00);
  o->ColorTable()->Add(0x0000FF);
  o->SetBounds(0, 0, 2, 2);
  EXPECT_EQ(one.Bitmap()->PixelFormat(), gpf8bit);
  one.Pack();
  EXPECT_EQ(one.GlobalColorTable()->Count(), 2);
  EXPECT_EQ(o->ColorTable()->Count(), 0);
  const TBytes packed = SaveGif(one);
  EXPECT_EQ(packed[10] & 0x80, 0x80);  // a global table, and no local one
  EXPECT_EQ(packed[13 + 6 + 9] & 0x80, 0);

  // No colour table anywhere: asking for the palette raises instead of recursing.
  THtGifImage bare;
  auto* n = new THtGIFFrame(&bare);
  n->SetBounds(0, 0, 1, 1);
  EXPECT_EQ(GifError([&] { bare.Palette(); }), "No global or local color table defined");
}

TEST(GifImage, SizeCapsComeBeforeAllocation) {
  const TBytes pixel = {2, 2, 0x44, 0x01, 0};
  THtGifImage g;
  g.SetMaxPixels(1000);
  EXPECT_EQ(GifError([&] { LoadGif(g, MakeGif(100, 11, pixel)); }), "Invalid image size");
  EXPECT_EQ(g.Frames()->Count(), 0);
  LoadGif(g, MakeGif(100, 10, pixel));
  EXPECT_EQ(g.Frames()->Count(), 1);
  // The canvas is bounded as well: a wide screen with small frames.
  TBytes wide = MakeGif(1, 1, pixel);
  wide.insert(wide.end() - 1, wide.begin() + 19, wide.end() - 1);  // a second frame
  wide[6] = 0xFF, wide[7] = 0x0F;
  LoadGif(g, wide);
  EXPECT_EQ(g.Frames()->Count(), 2);
  EXPECT_EQ(GifError([&] { g.SetFrameIndex(1); }), "Invalid image size");
  // All frames together.
  THtGifImage t;
  t.SetMaxTotalPixels(1500);
  TBytes many = MakeGif(30, 30, pixel);
  many.insert(many.end() - 1, many.begin() + 19, many.end() - 1);
  EXPECT_EQ(GifError([&] { LoadGif(t, many); }), "Invalid image size");
  EXPECT_EQ(t.Frames()->Count(), 1);
}

// Real files cut at every length and damaged at random never crash, and a longer
// cut never loses a frame that a shorter one read.
TEST(GifImage, CutAndDamagedFiles) {
  for (const char* name : {"anim_loop2.gif", "interlaced.gif", "anim_timing.gif"}) {
    SCOPED_TRACE(name);
    const TBytes full = ReadFileBytes(kGifDir + name);
    ASSERT_FALSE(full.empty());
    THtGifImage whole;
    LoadGif(whole, full);
    Integer last = 0;
    for (size_t n = 0; n <= full.size(); ++n) {
      THtGifImage g;
      TGIFBytesStream s(full.data(), n);
      try {
        g.LoadFromStream(&s);
      } catch (const EHtGIFException&) {
      }
      // Only the frame at the cut may be dropped or partly decoded.
      EXPECT_GE(g.Frames()->Count() + 1, last) << n;
      for (Integer i = 0; i + 1 < g.Frames()->Count(); ++i)
        EXPECT_EQ(FramePixels(g.Frames()->Frames(i)), FramePixels(whole.Frames()->Frames(i))) << n;
      last = g.Frames()->Count();
      if (!g.Empty()) {
        try {
          g.SetFrameIndex(g.Frames()->Count() - 1);
        } catch (const EHtGIFException&) {
        }
      }
    }
    std::mt19937 r(3);
    for (Integer k = 0; k < 300; ++k) {
      TBytes d = full;
      for (Integer j = 0; j < 4; ++j) d[r() % d.size()] ^= Byte(1 << (r() % 8));
      THtGifImage g;
      g.SetMaxPixels(1 << 20);  // damaged sizes may ask for the largest screens
      try {
        LoadGif(g, d);
        if (!g.Empty()) g.SetFrameIndex(1000);
        SaveGif(g);
      } catch (const EHtGIFException&) {
      }
    }
  }
}

TEST(GifFrames, CropAndMerge) {
  // A 10 x 10 transparent frame with one opaque pixel at 3, 7 keeps just that pixel.
  THtGifImage g;
  for (Cardinal c : {0x000000u, 0xFFFFFFu, 0x0000FFu}) g.GlobalColorTable()->Add(c);
  auto* f = new THtGIFFrame(&g);
  f->SetBounds(5, 6, 10, 10);
  f->MakeTransparent(0);
  f->SetPixel(3, 7, 2);
  f->Crop();
  EXPECT_EQ(f->BoundsRect(), (TRect{8, 13, 9, 14}));
  EXPECT_EQ(FramePixels(f), (TBytes{2}));
  // Transparent all over: one frame shrinks to a pixel at 0, 0; among several,
  // a frame without delay goes.
  const struct {
    Integer Frames;
    Integer Delay;
    bool Kept;
  } clear[] = {{1, 0, true}, {3, 0, false}, {3, 5, true}};
  for (const auto& c : clear) {
    THtGifImage h;
    h.GlobalColorTable()->Add(0);
    h.GlobalColorTable()->Add(0xFFFFFF);
    THtGIFFrame* last = nullptr;
    for (Integer i = 0; i < c.Frames; ++i) {
      last = new THtGIFFrame(&h);
      last->MakeTransparent(1);
      last->SetBounds(2, 2, 4, 3);  // filled with the transparent index
      last->GraphicControlExtension()->SetDelay(Word(c.Delay));
    }
    last->Crop();
    if (c.Kept) {
      EXPECT_EQ(last->BoundsRect(), (TRect{0, 0, 1, 1}));
      EXPECT_EQ(FramePixels(last), (TBytes{1}));
    } else {
      EXPECT_TRUE(last->Empty());
      EXPECT_EQ(last->Extensions()->Count(), 0);
    }
  }

  // A frame that repeats its predecessor becomes transparent where they agree.
  THtGifImage m;
  for (Cardinal c : {0x000000u, 0xFFFFFFu, 0x0000FFu}) m.GlobalColorTable()->Add(c);
  auto* a = new THtGIFFrame(&m);
  a->SetBounds(0, 0, 3, 1);
  a->SetPixel(1, 0, 1);
  auto* b = new THtGIFFrame(&m);
  b->SetBounds(1, 0, 3, 1);  // overlaps a at x 1 and 2
  b->SetPixel(0, 0, 1);
  b->SetPixel(1, 0, 2);
  b->Merge(a);
  ASSERT_TRUE(b->Transparent());
  const Byte t = b->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(t, 3);  // a black entry added to the global table
  EXPECT_EQ(m.GlobalColorTable()->Count(), 4);
  EXPECT_EQ(FramePixels(b), (TBytes{t, 2, 0}));  // x 3 lies beyond a
  // After a frame disposed to the background nothing merges.
  THtGifImage n;
  n.GlobalColorTable()->Add(0);
  n.GlobalColorTable()->Add(0xFFFFFF);
  auto* c = new THtGIFFrame(&n);
  c->SetBounds(0, 0, 2, 1);
  c->SetDelay(3);
  c->GraphicControlExtension()->SetDisposal(fdmBackground);
  auto* d = new THtGIFFrame(&n);
  d->SetBounds(0, 0, 2, 1);
  d->Merge(c);
  EXPECT_FALSE(d->Transparent());
  EXPECT_EQ(FramePixels(d), (TBytes{0, 0}));
}
