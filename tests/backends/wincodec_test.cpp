// The imaging role beside Direct2D: first frames of every codec fixture against
// ImageMagick (tests/fixtures/images/wic.golden, tools/golden/wic_frames.py), GIF
// frame metadata against gifsicle's figures (codecs.golden), refused bytes,
// conversion, scaling, and bitmaps and render targets shared with Direct2D.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "d2d/wincodec.h"
#include "rtl/streams.h"

namespace {

// Decodes small picture fixtures and checks the resulting pixels, sizes, metadata and error codes,
// then follows those pixels into Direct2D. Most tests take the same path: file bytes go through
// Open to a decoder, GetFrame gives a frame, and Pixels copies it out as packed four-byte pixels,
// compared by checksum or byte for byte. Other sources are bitmaps filled by hand, whose right
// answers can be worked out on paper. The last two tests draw decoded frames into a bitmap-backed
// render target and check which objects share one surface. Paths are relative, so the tests must
// run from the directory that holds tests/.
const std::string kCodecDir = "tests/fixtures/images/";

TBytes CodecBytes(const std::string& Name) {
  std::ifstream f(kCodecDir + Name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The stream is a local that ends with this call, while callers fetch frames and metadata
// afterwards. The tests therefore rely on the decoder not going back to the stream once it is
// open.
HRESULT Open(const TBytes& B, IPtr<IWICBitmapDecoder>& D) {
  TBytesStream st(B);
  return WICFactory()->CreateDecoderFromStream(&st, nullptr, WICDecodeMetadataCacheOnDemand, D);
}

// W and H are results, overwritten on each call with the size of the source. Rows are packed with
// a stride of W * 4, so pixel (x, y) starts at byte (y * W + x) * 4, which the index arithmetic in
// the tests below depends on.
std::vector<Byte> Pixels(IWICBitmapSource* S, UINT32& W, UINT32& H) {
  EXPECT_EQ(S->GetSize(&W, &H), S_OK);
  std::vector<Byte> rows(size_t(W) * H * 4);
  EXPECT_EQ(S->CopyPixels(nullptr, W * 4, UINT32(rows.size()), rows.data()), S_OK);
  return rows;
}

// Eight lower-case hex digits, padded with zeros, because the result is compared as text with the
// word in the golden table. A checksum of 0x1A2B gives "00001a2b".
std::string Crc(const std::vector<Byte>& V) {
  char b[16];
  std::snprintf(b, sizeof b, "%08lx", crc32(0, V.data(), uInt(V.size())));
  return b;
}

TEST(WIC, FirstFramesEqualImageMagick) {
  std::ifstream golden(kCodecDir + "wic.golden");
  ASSERT_TRUE(golden);
  std::string line;
  int checked = 0;
  while (std::getline(golden, line)) {
    // Lines starting with "coalesce " are another kind of entry without the name, width, height,
    // checksum layout read below, so they are passed over like comments and blank lines.
    if (line.empty() || line[0] == '#' || line.rfind("coalesce ", 0) == 0) continue;
    std::istringstream in(line);
    std::string name, crc;
    UINT32 w, h;
    in >> name >> w >> h >> crc;
    IPtr<IWICBitmapDecoder> d;
    ASSERT_EQ(Open(CodecBytes(name), d), S_OK) << name;
    IPtr<IWICBitmapFrameDecode> f;
    ASSERT_EQ(d->GetFrame(0, f), S_OK) << name;
    UINT32 fw, fh;
    const std::vector<Byte> rows = Pixels(f.get(), fw, fh);
    EXPECT_EQ(fw, w) << name;
    EXPECT_EQ(fh, h) << name;
    EXPECT_EQ(Crc(rows), crc) << name;
    ++checked;
  }
  // The loop passes trivially when no line reaches it, so this floor makes an emptied or mostly
  // skipped table fail.
  EXPECT_GE(checked, 40);
}

TEST(WIC, GifFramesAndMetadata) {
  IPtr<IWICBitmapDecoder> d;
  ASSERT_EQ(Open(CodecBytes("anim_loop2.gif"), d), S_OK);
  TWICContainerFormat format;
  d->GetContainerFormat(&format);
  EXPECT_EQ(format, GUID_ContainerFormatGif);
  UINT32 count = 0;
  d->GetFrameCount(&count);
  ASSERT_EQ(count, 3u);
  // left top width height delay disposal transparency, as gifsicle -I reads them.
  const Word want[3][7] = {{0, 0, 12, 8, 10, 1, 0}, {2, 1, 5, 4, 25, 2, 0}, {6, 5, 6, 3, 40, 3, 1}};
  // The order follows the columns of the table above, since one index k picks both the query and
  // its expected value.
  const char16_t* names[7] = {u"/imgdesc/Left", u"/imgdesc/Top", u"/imgdesc/Width", u"/imgdesc/Height",
                              u"/grctlext/Delay", u"/grctlext/Disposal", u"/grctlext/TransparencyFlag"};
  for (UINT32 i = 0; i < count; ++i) {
    IPtr<IWICBitmapFrameDecode> f;
    ASSERT_EQ(d->GetFrame(i, f), S_OK);
    IPtr<IWICMetadataQueryReader> m;
    ASSERT_EQ(f->GetMetadataQueryReader(m), S_OK);
    for (int k = 0; k < 7; ++k) {
      // No expected value is 0xFFFF, so a query that reports success without writing its result
      // still fails the comparison.
      Word v = 0xFFFF;
      EXPECT_EQ(m->GetMetadataByName(names[k], &v), S_OK);
      EXPECT_EQ(v, want[i][k]) << i << " " << k;
    }
    UINT32 w, h;
    f->GetSize(&w, &h);
    // The second frame is 5 pixels wide although the first is 12: a frame has the size of its own
    // image block and is not composed onto the whole picture.
    EXPECT_EQ(w, want[i][2]);
  }
  IPtr<IWICBitmapFrameDecode> none;
  // Frames count from 0, so 3 is the first index past the three frames.
  EXPECT_EQ(d->GetFrame(3, none), WINCODEC_ERR_VALUEOUTOFRANGE);
  // A still picture has one frame and no GIF entries.
  ASSERT_EQ(Open(CodecBytes("rgb8.png"), d), S_OK);
  d->GetFrameCount(&count);
  EXPECT_EQ(count, 1u);
  IPtr<IWICBitmapFrameDecode> f;
  d->GetFrame(0, f);
  IPtr<IWICMetadataQueryReader> m;
  f->GetMetadataQueryReader(m);
  Word v;
  EXPECT_EQ(m->GetMetadataByName(u"/grctlext/Delay", &v), WINCODEC_ERR_PROPERTYNOTFOUND);
}

TEST(WIC, RefusedBytesAndBadCopies) {
  IPtr<IWICBitmapDecoder> d;
  const TBytes png = CodecBytes("rgb8.png");
  // Nothing at all, plain text, a PNG cut off one byte into the checksum of its header chunk, and
  // a GIF that ends after its width and height. All four must be refused when opened, not later
  // when a frame is asked for.
  for (const TBytes& b : {TBytes{}, TBytes{'h', 'e', 'l', 'l', 'o'}, TBytes(png.begin(), png.begin() + 30),
                          TBytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}})
    EXPECT_EQ(Open(b, d), WINCODEC_ERR_COMPONENTNOTFOUND);
  EXPECT_EQ(d.get(), nullptr);
  ASSERT_EQ(Open(CodecBytes("rgba8.png"), d), S_OK);
  IPtr<IWICBitmapFrameDecode> f;
  d->GetFrame(0, f);
  std::vector<Byte> buf(7 * 5 * 4);
  // The picture is 7 x 5. The first rectangle starts inside it but ends at column 5 + 3 = 8, one
  // past the right edge; the second starts left of it.
  const WICRect outside{5, 0, 3, 1}, negative{-1, 0, 1, 1};
  EXPECT_EQ(f->CopyPixels(&outside, 28, UINT32(buf.size()), buf.data()), E_INVALIDARG);
  EXPECT_EQ(f->CopyPixels(&negative, 28, UINT32(buf.size()), buf.data()), E_INVALIDARG);
  // A full copy needs 5 rows of 28 bytes, 140 in all. This call offers 139, and the next one a
  // stride of 27, a byte less than a row.
  EXPECT_EQ(f->CopyPixels(nullptr, 28, UINT32(buf.size()) - 1, buf.data()), E_INVALIDARG);
  EXPECT_EQ(f->CopyPixels(nullptr, 27, UINT32(buf.size()), buf.data()), E_INVALIDARG);
  const WICRect part{2, 1, 3, 2};
  // The smallest sizes that fit: 3 pixels make a stride of 12, and two such rows make 24 bytes.
  EXPECT_EQ(f->CopyPixels(&part, 12, 24, buf.data()), S_OK);
}

// A 2 x 2 picture of four colours, one half transparent.
IPtr<IWICBitmap> Quad() {
  IPtr<IWICBitmap> b;
  WICFactory()->CreateBitmap(2, 2, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, b);
  TRasterSurface* s = b->Surface();
  s->Flush();
  // Copied as little-endian words, these land in memory as blue, green, red, alpha. The last one
  // is already premultiplied, so its colour bytes may not exceed its alpha of 0x80.
  const Cardinal px[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80404040};
  for (int i = 0; i < 4; ++i) std::memcpy(s->ScanLine(i / 2) + (i % 2) * 4, &px[i], 4);
  s->MarkDirty();
  return b;
}

TEST(WIC, ConvertAndScale) {
  IPtr<IWICBitmap> quad = Quad();
  IPtr<IWICFormatConverter> straight;
  WICFactory()->CreateFormatConverter(straight);
  ASSERT_EQ(straight->Initialize(quad.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                 WICBitmapPaletteTypeCustom),
            S_OK);
  UINT32 w, h;
  std::vector<Byte> s = Pixels(straight.get(), w, h);
  // Byte 12 is the blue of the fourth pixel, the half transparent one: 64 * 255 / 128 = 127.5,
  // which rounds up to 128. Byte 15 is its alpha, which the conversion leaves alone.
  EXPECT_EQ(s[12], 0x80);  // 0x40 premultiplied by 0x80 is 0x80 straight
  EXPECT_EQ(s[15], 0x80);

  // Nearest doubling repeats each pixel; every filter keeps a flat picture flat.
  IPtr<IWICBitmapScaler> sc;
  WICFactory()->CreateBitmapScaler(sc);
  ASSERT_EQ(sc->Initialize(quad.get(), 4, 4, WICBitmapInterpolationModeNearestNeighbor), S_OK);
  std::vector<Byte> n = Pixels(sc.get(), w, h);
  ASSERT_EQ(w, 4u);
  // Each output pixel must equal the top left one of its 2 x 2 block: (3, 1) is compared with (2,
  // 0).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(std::memcmp(&n[(y * 4 + x) * 4], &n[((y / 2 * 2) * 4 + x / 2 * 2) * 4], 4), 0);
  IPtr<IWICBitmap> flat;
  WICFactory()->CreateBitmap(9, 7, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, flat);
  flat->Surface()->Flush();
  for (Integer y = 0; y < 7; ++y)
    for (Integer x = 0; x < 9; ++x) std::memcpy(flat->Surface()->ScanLine(y) + x * 4, "\x30\x60\x90\xC0", 4);
  flat->Surface()->MarkDirty();
  // The sizes shrink in both directions, enlarge in both, and squeeze the height alone to one row.
  // Filter weights that do not add up to one, for instance where the filter reaches past an edge,
  // would shift the flat colour. The comparison is exact, so even an error of one step fails.
  for (auto mode : {WICBitmapInterpolationModeLinear, WICBitmapInterpolationModeCubic})
    for (auto [tw, th] : {std::pair<UINT32, UINT32>{3, 2}, {20, 15}, {9, 1}}) {
      ASSERT_EQ(sc->Initialize(flat.get(), tw, th, mode), S_OK);
      const std::vector<Byte> r = Pixels(sc.get(), w, h);
      for (size_t i = 0; i < r.size(); i += 4) ASSERT_EQ(std::memcmp(&r[i], "\x30\x60\x90\xC0", 4), 0) << mode;
    }
  // Shrinking a fine checkerboard averages it rather than picking one colour.
  IPtr<IWICBitmap> checker;
  WICFactory()->CreateBitmap(16, 16, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, checker);
  checker->Surface()->Flush();
  for (Integer y = 0; y < 16; ++y)
    for (Integer x = 0; x < 16; ++x)
      std::memcpy(checker->Surface()->ScanLine(y) + x * 4, (x + y) % 2 ? "\0\0\0\xFF" : "\xFF\xFF\xFF\xFF", 4);
  checker->Surface()->MarkDirty();
  ASSERT_EQ(sc->Initialize(checker.get(), 2, 2, WICBitmapInterpolationModeCubic), S_OK);
  const std::vector<Byte> avg = Pixels(sc.get(), w, h);
  for (size_t i = 0; i < avg.size(); i += 4) {
    // Each output pixel stands for 8 x 8 cells, 32 white and 32 black, so the mean is 127.5. The
    // tolerance leaves room for a cubic filter weighting cells unevenly; alpha is 255 in every
    // cell and must come out exact.
    EXPECT_NEAR(avg[i], 128, 12);
    EXPECT_EQ(avg[i + 3], 255);
  }
  EXPECT_EQ(sc->Initialize(quad.get(), 0, 4, WICBitmapInterpolationModeCubic), E_INVALIDARG);
}

TEST(WIC, BitmapsMeetDirect2D) {
  IPtr<IWICBitmapDecoder> d;
  ASSERT_EQ(Open(CodecBytes("rgba8.png"), d), S_OK);
  IPtr<IWICBitmapFrameDecode> f;
  d->GetFrame(0, f);
  // A cached bitmap of a frame shares the decoded pixels; the Direct2D bitmap
  // made from it holds the same premultiplied rows.
  IPtr<IWICBitmap> cached;
  ASSERT_EQ(WICFactory()->CreateBitmapFromSource(f.get(), WICBitmapCacheOnLoad, cached), S_OK);
  UINT32 w, h;
  const std::vector<Byte> want = Pixels(f.get(), w, h);
  EXPECT_EQ(Pixels(cached.get(), w, h), want);

  IPtr<IWICBitmap> canvas;
  ASSERT_EQ(WICFactory()->CreateBitmap(10, 6, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, canvas), S_OK);
  IPtr<ID2D1RenderTarget> target;
  ASSERT_EQ(CreateWicBitmapRenderTarget(nullptr, canvas.get(), D2D1_RENDER_TARGET_PROPERTIES(), target), S_OK);
  IPtr<ID2D1Bitmap> bmp;
  ASSERT_EQ(CreateBitmapFromWicBitmap(target.get(), cached.get(), bmp), S_OK);
  EXPECT_EQ(bmp->GetPixelSize().width, 7u);
  target->BeginDraw();
  const D2D1_COLOR_F clear{0, 0, 0, 0};
  target->Clear(&clear);
  // 9 - 2 = 7 by 6 - 1 = 5 is exactly the picture's size, so nothing is scaled, and over a
  // transparent canvas the premultiplied bytes should arrive unchanged.
  const D2D1_RECT_F at{2, 1, 9, 6};
  target->DrawBitmap(bmp.get(), &at, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  EXPECT_EQ(target->EndDraw(), S_OK);
  const std::vector<Byte> drawn = Pixels(canvas.get(), w, h);
  ASSERT_EQ(w, 10u);
  // Picture row y lands on canvas row y + 1 from column 2 on. Row 0 therefore starts at pixel 12
  // of the canvas, byte 48.
  for (Integer y = 0; y < 5; ++y)
    EXPECT_EQ(std::memcmp(&drawn[((y + 1) * 10 + 2) * 4], &want[y * 7 * 4], 7 * 4), 0) << y;
  EXPECT_EQ(drawn[0], 0);  // outside the picture: cleared
}

// One decoded copy per picture: a Direct2D bitmap of a decoded frame (straight
// from the frame, through a cached bitmap, through a premultiplied converter)
// shares the frame's pixels; writing into any of them leaves the frame as decoded,
// and whatever is freed first, the rest still draw the picture.
TEST(WIC, DecodedFramesAreSharedNotCopied) {
  IPtr<IWICBitmapDecoder> d;
  ASSERT_EQ(Open(CodecBytes("rgba8.png"), d), S_OK);
  IPtr<IWICBitmapFrameDecode> f;
  d->GetFrame(0, f);
  UINT32 w, h;
  const std::vector<Byte> want = Pixels(f.get(), w, h);
  IPtr<IWICBitmap> canvas;
  ASSERT_EQ(WICFactory()->CreateBitmap(w, h, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, canvas), S_OK);
  IPtr<ID2D1RenderTarget> target;
  ASSERT_EQ(CreateWicBitmapRenderTarget(nullptr, canvas.get(), D2D1_RENDER_TARGET_PROPERTIES(), target), S_OK);
  IPtr<IWICBitmap> cached;
  ASSERT_EQ(WICFactory()->CreateBitmapFromSource(f.get(), WICBitmapCacheOnLoad, cached), S_OK);
  auto converter = [](IWICBitmapSource* S, TWICPixelFormat F) {
    IPtr<IWICFormatConverter> c;
    WICFactory()->CreateFormatConverter(c);
    EXPECT_EQ(c->Initialize(S, F, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom), S_OK);
    return c;
  };
  auto bitmap = [&](IWICBitmapSource* S) {
    IPtr<ID2D1Bitmap> b;
    EXPECT_EQ(CreateBitmapFromWicBitmap(target.get(), S, b), S_OK);
    return b;
  };
  TRasterSurface* frame = cached->Surface();
  // The converters are temporaries, released as soon as their bitmap is made, so the bitmaps have
  // to keep alive whatever pixels they use.
  IPtr<ID2D1Bitmap> fromFrame = bitmap(f.get()), fromCached = bitmap(cached.get()),
                    converted = bitmap(converter(cached.get(), GUID_WICPixelFormat32bppPBGRA).get()),
                    straight = bitmap(converter(f.get(), GUID_WICPixelFormat32bppBGRA).get()),
                    written = bitmap(f.get());
  for (ID2D1Bitmap* b : {fromFrame.get(), fromCached.get(), converted.get(), written.get()})
    EXPECT_EQ(b->Surface(), frame);
  EXPECT_NE(straight->Surface(), frame);  // premultiplied on the way: a copy

  // Writers take a copy of their own first.
  const std::vector<Byte> zeros(size_t(w) * 4, 0);
  const TRect row{0, 0, Integer(w), 1};
  // Only row 0 is written. The bitmap must take over the whole picture before the write, as the
  // end of the test looks for the decoded row 1 below the zeroed row 0.
  ASSERT_EQ(written->CopyFromMemory(&row, zeros.data(), w * 4), S_OK);
  EXPECT_NE(written->Surface(), frame);
  IPtr<ID2D1RenderTarget> over;
  ASSERT_EQ(CreateWicBitmapRenderTarget(nullptr, cached.get(), D2D1_RENDER_TARGET_PROPERTIES(), over), S_OK);
  over->BeginDraw();
  const D2D1_COLOR_F clear{0, 0, 0, 0};
  over->Clear(&clear);
  EXPECT_EQ(over->EndDraw(), S_OK);
  // The cached bitmap shared the frame's pixels until the target on it was cleared. It must now be
  // blank itself while the frame still reads as decoded.
  EXPECT_EQ(Pixels(cached.get(), w, h), std::vector<Byte>(want.size(), 0));
  EXPECT_EQ(Pixels(f.get(), w, h), want);

  // The decoder, its frame and the bitmaps made on the way freed before drawing.
  over = nullptr, cached = nullptr, f = nullptr, d = nullptr;
  // The bitmap written to is left out, as its first row no longer matches. The one made through
  // the straight converter must match too, so dividing by alpha and multiplying again has to give
  // back the same bytes for this picture.
  for (ID2D1Bitmap* b : {fromFrame.get(), converted.get(), straight.get()}) {
    target->BeginDraw();
    // Without clearing, the picture from the round before would remain and could hide a bitmap
    // that draws nothing.
    target->Clear(&clear);
    const D2D1_RECT_F all{0, 0, FLOAT(w), FLOAT(h)};
    target->DrawBitmap(b, &all, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    EXPECT_EQ(target->EndDraw(), S_OK);
    EXPECT_EQ(Pixels(canvas.get(), w, h), want);
  }
  written->Surface()->Flush();
  EXPECT_EQ(std::memcmp(written->Surface()->ScanLine(0), zeros.data(), zeros.size()), 0);
  EXPECT_EQ(std::memcmp(written->Surface()->ScanLine(1), &want[size_t(w) * 4], size_t(w) * 4), 0);
}

}  // namespace
