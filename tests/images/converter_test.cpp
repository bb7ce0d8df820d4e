#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "imaging/gifreader.h"
#include "draw/draw_init.h"
#include "images/imageconverter.h"
#include "images/images_init.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "imagetest.h"
#include "rtl/sysutils.h"

namespace {

const std::string kImageDir = "tests/fixtures/images/";

IPtr<THtImageConverter> NewConverter() { return IPtr<THtImageConverter>(new THtImageConverter); }

std::unique_ptr<THtBitmapData> Decode(const TBytes& AData) {
  THtBitmapData* res = nullptr;
  NewConverter()->DecodePNG(AData, res);
  return std::unique_ptr<THtBitmapData>(res);
}

std::unique_ptr<THtBitmapData> Noise(Integer AWidth, Integer AHeight, Integer ABits, unsigned ASeed) {
  auto b = std::make_unique<THtBitmapData>(AWidth, AHeight, ABits);
  std::mt19937 r(ASeed);
  for (Byte& v : b->Data()) v = Byte(r());
  // Bits past the last pixel of a row are not part of the picture.
  if (const Integer used = AWidth * ABits % 8)
    for (Integer y = 0; y < AHeight; ++y) b->ScanLine(y)[AWidth * ABits / 8] &= Byte(0xFF00 >> used);
  return b;
}

bool SameRows(const THtBitmapData& A, const THtBitmapData& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelBits() != B.PixelBits()) return false;
  return RowsCrc(A) == RowsCrc(B);
}

// Start-up registers one converter with the drawing layer, reached through its
// interface; the layer's shut-down releases it.
TEST(ImageConverter, RegisteredAtStartUp) {
  InitializeDraw();
  InitializeImages();
  const IPtr<IHtImageConverter> c = THtDocumentConverter::ImageConverter();
  ASSERT_TRUE(c);
  InitializeImages();
  EXPECT_EQ(THtDocumentConverter::ImageConverter(), c);
  THtBitmapData grey(3, 2, 8);
  grey.Data()[1] = 200;
  THtBytes png;
  ASSERT_TRUE(c->EncodePNG(grey, png));
  THtBitmapData back;
  ASSERT_TRUE(c->DecodePNG(png, back));
  EXPECT_EQ(back.Width(), 3);
  EXPECT_EQ(back.PixelBits(), 32);
  EXPECT_EQ(back.GetPixel(1, 0), 0xFFC8C8C8u);
  EXPECT_FALSE(c->DecodePNG(THtBytes{1, 2, 3}, back));
  EXPECT_EQ(back.Width(), 3);  // left as it was
  FinalizeImages();
  FinalizeDraw();
  EXPECT_FALSE(THtDocumentConverter::ImageConverter());
}

TEST(ImageConverter, EncodePNGRoundTrips) {
  auto conv = NewConverter();
  for (Integer bits : {1, 4, 24, 32, 48}) {
    SCOPED_TRACE(bits);
    for (Integer width : {1, 3, 9}) {
      auto src = Noise(width, 4, bits, unsigned(bits * 10 + width));
      TBytes png;
      ASSERT_TRUE(conv->EncodePNG(src.get(), png));
      auto back = Decode(png);
      ASSERT_TRUE(back);
      EXPECT_TRUE(SameRows(*src, *back)) << width;
    }
  }
}

TEST(ImageConverter, EncodePNGWidensGreyAnd555) {
  auto conv = NewConverter();
  // 8 bits are grey levels, which decode (through their grey palette) to 32 bits.
  auto grey = Noise(5, 3, 8, 1);
  TBytes png;
  ASSERT_TRUE(conv->EncodePNG(grey.get(), png));
  EXPECT_EQ(png[25], 0);  // colour type: grey
  auto back = Decode(png);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->PixelBits(), 32);
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 5; ++x) EXPECT_EQ(back->GetPixel(x, y), 0xFF000000u + grey->ScanLine(y)[x] * 0x010101u);
  // x1r5g5b5 becomes 8-bit RGB, each channel widened by repeating its top bits.
  THtBitmapData c555(2, 1, 16);
  c555.Data()[0] = 0xE0, c555.Data()[1] = 0x7F;  // red 31, green 31, blue 0
  c555.Data()[2] = 0x21, c555.Data()[3] = 0x04;  // red 1, green 1, blue 1
  ASSERT_TRUE(conv->EncodePNG(&c555, png));
  back = Decode(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->PixelBits(), 24);
  EXPECT_EQ(back->GetPixel(0, 0), 0xFFFF00u);
  EXPECT_EQ(back->GetPixel(1, 0), 0x080808u);
}

TEST(ImageConverter, EncodersRefuseDepthsOutsideTheTable) {
  auto conv = NewConverter();
  for (Integer bits : {2, 12, 64 - 16 - 1}) {
    THtBitmapData b(4, 4, bits);
    TBytes res{1, 2, 3};
    EXPECT_FALSE(conv->EncodePNG(&b, res)) << bits;
    EXPECT_TRUE(res.empty());
    res = {1, 2, 3};
    EXPECT_FALSE(conv->EncodeJPEG(&b, res)) << bits;
    EXPECT_TRUE(res.empty());
  }
}

// The luminance and chrominance tables at quality 75 are the standard ones halved.
TEST(ImageConverter, EncodeJPEGUsesQuality75) {
  auto conv = NewConverter();
  for (Integer bits : {1, 4, 8, 16, 24, 32, 48}) {
    SCOPED_TRACE(bits);
    auto src = Noise(17, 9, bits, 7);
    TBytes jpg;
    ASSERT_TRUE(conv->EncodeJPEG(src.get(), jpg));
    size_t dqt = 0;
    for (size_t i = 2; i + 5 < jpg.size(); ++i)
      if (jpg[i] == 0xFF && jpg[i + 1] == 0xDB) {
        dqt = i;
        break;
      }
    ASSERT_NE(dqt, 0u);
    EXPECT_EQ(jpg[dqt + 5], 8);  // (16 * 50 + 50) / 100
    Integer format = 0;
    ASSERT_TRUE(conv->DecodeJPEG(jpg, format));
    EXPECT_EQ(format, bits == 8 ? 1 : 3);
    EXPECT_EQ(jpg.size(), size_t(17 * 9 * format));
  }
}

TEST(ImageConverter, DecodeJPEGFailureLeavesArguments) {
  auto conv = NewConverter();
  for (TBytes data : {TBytes{}, TBytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, ReadFileBytes(kImageDir + "rgb8.png")}) {
    const TBytes before = data;
    Integer format = 77;
    EXPECT_FALSE(conv->DecodeJPEG(data, format));
    EXPECT_EQ(data, before);
    EXPECT_EQ(format, 77);
  }
}

std::unique_ptr<THtBitmapData> Transparent(const std::string& AFile, Cardinal AColor, String& AExt, TBytes& AData) {
  AData = ReadFileBytes(kImageDir + AFile);
  AExt = u"X";
  NewConverter()->MakeTransparent(nullptr, AData, AExt, AColor);
  return Decode(AData);
}

TEST(ImageConverter, MakeTransparent) {
  String ext;
  TBytes data;
  // Colour 0 changes nothing.
  for (const char* f : {"colour3.jpg", "rgb8.png"}) {
    auto b = Transparent(f, 0, ext, data);
    EXPECT_EQ(data, ReadFileBytes(kImageDir + f));
    EXPECT_EQ(ext, u"X");
  }
  // A JPEG becomes an RGB PNG keyed on the colour; a solid white one turns clear.
  THtBitmapData white(6, 2, 32);
  white.Clear(0xFFFFFFFF);
  TBytes jpg;
  ASSERT_TRUE(NewConverter()->EncodeJPEG(&white, jpg));
  ext = u"jpg";
  NewConverter()->MakeTransparent(nullptr, jpg, ext, 0xAAFFFFFF);  // the top byte does not count
  EXPECT_EQ(ext, u"PNG");
  ASSERT_TRUE(IsPNGData(jpg.data(), jpg.size()));
  auto b = Decode(jpg);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->PixelBits(), 32);
  EXPECT_EQ(b->GetPixel(5, 1), 0x00FFFFFFu);

  // RGB: the key replaces the file's own (1, 2, 3); colour values have red low.
  b = Transparent("rgb8trns.png", 0x0064C8 | 4 << 16, ext, data);
  ASSERT_TRUE(b);
  EXPECT_EQ(ext, u"X");
  EXPECT_EQ(b->GetPixel(0, 0), 0xFF010203u);  // was the old key
  EXPECT_EQ(b->GetPixel(4, 0), 0x00C86404u);  // red 200, green 100, blue 4 (x = 4)
  EXPECT_EQ(b->GetPixel(5, 0), 0xFFC86405u);

  // Palette: every entry of that colour gets alpha 0, the others keep theirs.
  auto plain = Decode(ReadFileBytes(kImageDir + "pal8.png"));
  ASSERT_TRUE(plain);
  const Cardinal c = plain->GetPixel(2, 1) & 0xFFFFFF;
  b = Transparent("pal8.png", (c & 0xFF) << 16 | (c & 0xFF00) | c >> 16, ext, data);
  ASSERT_TRUE(b);
  for (Integer y = 0; y < b->Height(); ++y)
    for (Integer x = 0; x < b->Width(); ++x) {
      const Cardinal p = plain->GetPixel(x, y);
      EXPECT_EQ(b->GetPixel(x, y), (p & 0xFFFFFF) == c ? c : p);
    }

  // Grey: a grey colour keys its level at the picture's depth.
  auto grey = Decode(ReadFileBytes(kImageDir + "grey8.png"));
  b = Transparent("grey8.png", (grey->GetPixel(1, 1) & 0xFF) * 0x010101u, ext, data);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetPixel(1, 1), grey->GetPixel(1, 1) & 0xFFFFFF);

  // An alpha channel already decides: the picture is kept.
  b = Transparent("rgba8.png", 0x123456, ext, data);
  EXPECT_EQ(data, ReadFileBytes(kImageDir + "rgba8.png"));
}

// Minimal GIF: 1x1 screen, 2-colour table, the given blocks before each of AFrames
// one-pixel frames, then the trailer.
TBytes Gif(const std::vector<TBytes>& ABlocks, int AFrames = 1) {
  TBytes g = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (int i = 0; i < AFrames; ++i) {
    if (size_t(i) < ABlocks.size()) g.insert(g.end(), ABlocks[i].begin(), ABlocks[i].end());
    const TBytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
    g.insert(g.end(), image.begin(), image.end());
  }
  g.push_back(0x3B);
  return g;
}

TBytes Loop(const char* AIdent, int ACount) {
  TBytes b = {0x21, 0xFF, 11};
  for (int i = 0; i < 11; ++i) b.push_back(Byte(AIdent[i]));
  const TBytes sub = {3, 1, Byte(ACount), Byte(ACount >> 8), 0};
  b.insert(b.end(), sub.begin(), sub.end());
  return b;
}

TEST(GifReader, LoopCountRule) {
  const TBytes buffering = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 5, 2, 0, 1, 0, 0, 0};
  const TBytes other = {0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 1, 7, 0};
  auto cat = [](TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    std::vector<TBytes> Blocks;
    int Frames;
    Integer Loops;
  } cases[] = {
      {{}, 2, 1},
      {{Loop("NETSCAPE2.0", 0)}, 2, 0},
      {{Loop("NETSCAPE2.0", 3)}, 2, 4},
      {{Loop("ANIMEXTS1.0", 1)}, 1, 2},
      {{cat(other, Loop("NETSCAPE2.0", 2))}, 1, 3},
      {{TBytes(), Loop("NETSCAPE2.0", 5)}, 2, 6},                  // on a later frame
      {{cat(Loop("NETSCAPE2.0", 1), Loop("NETSCAPE2.0", 9))}, 1, 2},  // the first decides
      {{Loop("NETSCAPE2.0", 65535)}, 1, 65536},
      {{buffering}, 1, 0},  // a looping block without a count repeats for ever
  };
  for (const Case& c : cases) {
    const TBytes data = Gif(c.Blocks, c.Frames);
    THtGifReader r;
    ASSERT_TRUE(r.Load(data.data(), data.size()));
    EXPECT_EQ(r.LoopCount(), c.Loops);
    EXPECT_EQ(r.Frames().size(), size_t(c.Frames));
  }
  // A looping block after the last frame belongs to no frame.
  TBytes trailing = Gif({}, 1);
  const TBytes loop = Loop("NETSCAPE2.0", 4);
  trailing.insert(trailing.end() - 1, loop.begin(), loop.end());
  THtGifReader r;
  ASSERT_TRUE(r.Load(trailing.data(), trailing.size()));
  EXPECT_EQ(r.LoopCount(), 1);
}

// A few bytes may declare a screen or a frame of millions of pixels: past
// kMaxGifPixels the file is refused at once, saying why; a screen just within
// the limit still takes a small frame.
TEST(GifReader, OversizedScreensAndFramesAreRefused) {
  auto patch = [](TBytes b, size_t at, Word w, Word h) {
    b[at] = Byte(w), b[at + 1] = Byte(w >> 8), b[at + 2] = Byte(h), b[at + 3] = Byte(h >> 8);
    return b;
  };
  const struct {
    Word W, H;
    bool Frame;  // the sizes are the frame's (on a screen as large)
    bool Ok;
    const char* Error;
  } cases[] = {
      {648, 65535, false, false, "GIF logical screen of 648 x 65535 pixels is larger than the limit of 16777216 pixels"},
      {4096, 4096, false, true, ""},
      {4097, 4096, false, false, "GIF logical screen of 4097 x 4096 pixels is larger than the limit of 16777216 pixels"},
      {648, 65535, true, false, "GIF logical screen of 648 x 65535 pixels is larger than the limit of 16777216 pixels"},
  };
  for (const auto& c : cases) {
    TBytes g = patch(Gif({}), 6, c.W, c.H);
    if (c.Frame) g = patch(g, 6 + 7 + 6 + 5, c.W, c.H);
    THtGifReader r;
    EXPECT_EQ(r.Load(g.data(), g.size()), c.Ok) << c.W << " x " << c.H;
    EXPECT_EQ(r.Error(), c.Error);
  }
  // A frame beyond the limit on a screen without an area.
  THtGifReader r;
  TBytes g = patch(patch(Gif({}), 6, 0, 0), 6 + 7 + 6 + 5, 5000, 5000);
  EXPECT_FALSE(r.Load(g.data(), g.size()));
  EXPECT_EQ(r.Error(), "GIF frame of 5000 x 5000 pixels is larger than the limit of 16777216 pixels");
}

TEST(GifReader, CutFileKeepsWholeFrames) {
  const TBytes full = ReadFileBytes(kImageDir + "anim_loop2.gif");
  THtGifReader all;
  ASSERT_TRUE(all.Load(full.data(), full.size()));
  size_t lastCount = 0;
  for (size_t n = 0; n <= full.size(); ++n) {
    THtGifReader r;
    const bool ok = r.Load(full.data(), n);
    EXPECT_EQ(ok, !r.Frames().empty());
    EXPECT_GE(r.Frames().size(), lastCount) << n;  // more bytes never lose a frame
    lastCount = r.Frames().size();
    for (size_t i = 0; i < r.Frames().size(); ++i) EXPECT_EQ(r.Frames()[i].Pixels, all.Frames()[i].Pixels);
  }
  EXPECT_EQ(lastCount, all.Frames().size());
}

// Every fixture cut at every length, and with bytes flipped, never crashes and gives
// either nothing or a whole buffer of its declared size.
TEST(ImageConverter, TruncatedAndDamagedPictures) {
  auto conv = NewConverter();
  for (const char* f : {"rgb8interlaced.png", "pal4.png", "rgb16.png", "progressive.jpg", "colour4.jpg", "grey.jpg",
                        "anim_loop2.gif", "interlaced.gif", "bmp8.bmp", "bmp32alpha.bmp", "bmp16_565.bmp"}) {
    SCOPED_TRACE(f);
    const TBytes full = ReadFileBytes(kImageDir + f);
    std::mt19937 r(5);
    for (size_t n = 0; n < full.size() + 200; ++n) {
      TBytes data(full.begin(), full.begin() + std::min(n, full.size()));
      if (n >= full.size()) data[r() % data.size()] ^= Byte(1 << (r() % 8));  // damaged, not cut
      THtBitmapData* res = nullptr;
      if (conv->DecodePNG(data, res)) {
        std::unique_ptr<THtBitmapData> b(res);
        EXPECT_EQ(b->Data().size(), size_t(b->Stride()) * b->Height());
      } else {
        EXPECT_EQ(res, nullptr);
      }
      Integer format = 0;
      if (conv->DecodeJPEG(data, format)) {
        EXPECT_TRUE(format == 1 || format == 3 || format == 4);
      }
    }
  }
}

// Headers that claim more pixels than any picture may have are refused before a
// buffer is made for them.
TEST(ImageConverter, LyingSizesAreRefused) {
  auto patch = [](TBytes b, size_t at, std::initializer_list<Byte> v) {
    std::copy(v.begin(), v.end(), b.begin() + at);
    return b;
  };
  TBytes png = ReadFileBytes(kImageDir + "rgb8.png");
  png = patch(png, 16, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF});
  TBytes bmp = patch(ReadFileBytes(kImageDir + "bmp24.bmp"), 18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0});
  TBytes gif = patch(Gif({}), 6 + 7 + 6 + 5, {0xFF, 0xFF, 0xFF, 0xFF});  // the frame's width and height
  TBytes screen = patch(Gif({}), 6, {0x00, 0xF0, 0x61, 0x0C});  // a 61440 x 3169 logical screen
  TBytes jpg = ReadFileBytes(kImageDir + "colour5.jpg");
  for (size_t i = 2; i + 8 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) jpg = patch(jpg, i + 5, {0xFF, 0xF0, 0xFF, 0xF0});
  auto conv = NewConverter();
  for (const TBytes& data : {png, bmp, gif, screen, jpg}) {
    THtBitmapData* res = nullptr;
    EXPECT_FALSE(conv->DecodePNG(data, res));
    EXPECT_EQ(res, nullptr);
  }
  // The BMP's row data must be in the file as well.
  TBytes shortBmp = ReadFileBytes(kImageDir + "bmp24.bmp");
  shortBmp.pop_back();
  EXPECT_FALSE(Decode(shortBmp));
}

TEST(ImageConverter, RenderingsWaitForTheirSubsystems) {
  auto conv = NewConverter();
  TBytes res{1};
  EXPECT_FALSE(conv->HTMLtoPNG(nullptr, u"<p>x", -1, 0, 0, res));
  EXPECT_TRUE(res.empty());
  EXPECT_EQ(conv->HTMLtoSVG(u"<p>x", u"", 0, 0, false), u"");
  TBytes pict{1, 2};
  EXPECT_EQ(conv->WMZtoSVG(nullptr, pict, 10, 10, u""), u"");
  EXPECT_FALSE(conv->DecodeJPEG2000(pict));
  EXPECT_EQ(pict, (TBytes{1, 2}));
}

}  // namespace
