// Pictures of the default canvas: loading, animation steps and frame composition
// (against ImageMagick's -coalesce, tests/fixtures/images/wic.golden), drawing,
// tiling, brushes and clips, and box shadows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "backends/canvasdx.h"
#include "backends/imagedx.h"
#include "backends/textobjectdx.h"
#include "dxscene.h"
#include "rtl/streams.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

namespace {

const std::string kDir = "tests/fixtures/images/";

TBytes Bytes(const std::string& Name) {
  std::ifstream f(kDir + Name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::unique_ptr<THtImageDX> Load(const std::string& Name) {
  auto img = std::make_unique<THtImageDX>();
  img->LoadFromBytes(Bytes(Name));
  return img;
}

// The first frame of a fixture as the imaging role decodes it (premultiplied).
std::vector<Byte> FrameRows(const std::string& Name, Integer W, Integer H) {
  IPtr<IWICBitmapDecoder> d;
  TBytesStream st(Bytes(Name));
  EXPECT_EQ(WICFactory()->CreateDecoderFromStream(&st, nullptr, WICDecodeMetadataCacheOnDemand, d), S_OK);
  IPtr<IWICBitmapFrameDecode> f;
  d->GetFrame(0, f);
  std::vector<Byte> rows(size_t(W) * H * 4);
  f->CopyPixels(nullptr, UINT32(W) * 4, UINT32(rows.size()), rows.data());
  return rows;
}

std::map<std::string, std::string> Coalesced() {
  std::map<std::string, std::string> r;
  std::ifstream g(kDir + "wic.golden");
  std::string line;
  while (std::getline(g, line)) {
    std::istringstream in(line);
    std::string kind, name, index, crc;
    in >> kind >> name >> index >> crc;
    if (kind == "coalesce") r[name + " " + index] = crc;
  }
  return r;
}

std::string CanvasCrc(THtImageDX& Img) {
  IWICBitmap* c = Img.CanvasBitmap();
  UINT32 w, h;
  c->GetSize(&w, &h);
  std::vector<Byte> rows(size_t(w) * h * 4);
  c->CopyPixels(nullptr, w * 4, UINT32(rows.size()), rows.data());
  char b[16];
  std::snprintf(b, sizeof b, "%08lx", crc32(0, rows.data(), uInt(rows.size())));
  return b;
}

TEST(ImageDX, LoadsPicturesKeepsSVGAndRefusesQuietly) {
  auto png = Load("rgba8.png");
  EXPECT_TRUE(png->Loaded());
  EXPECT_FALSE(png->Animated);
  EXPECT_EQ(png->Width, 7);
  EXPECT_EQ(png->Height, 5);
  EXPECT_EQ(png->Delay(), 10);
  EXPECT_EQ(png->GetBytes(), Bytes("rgba8.png"));
  for (const char* name : {"cmyk.jpg", "bmp4.bmp", "grey16.png", "interlaced.gif"}) EXPECT_TRUE(Load(name)->Loaded()) << name;

  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
  THtImageDX vec;
  vec.LoadFromBytes(TBytes(svg.begin(), svg.end()));
  EXPECT_FALSE(vec.Loaded());
  EXPECT_EQ(vec.ImageFormat, ifSVG);
  EXPECT_EQ(vec.GetBytes().size(), svg.size());

  THtImageDX junk;
  EXPECT_NO_THROW(junk.LoadFromBytes(TBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}));
  EXPECT_FALSE(junk.Loaded());
  TBytes cut = Bytes("rgb8.png");
  cut.resize(cut.size() / 2);
  EXPECT_NO_THROW(junk.LoadFromBytes(cut));
  EXPECT_FALSE(junk.Loaded());
  // A second load replaces the first picture.
  junk.LoadFromBytes(Bytes("anim_loop2.gif"));
  EXPECT_TRUE(junk.Loaded());
  EXPECT_EQ(junk.FrameCount(), 3);
}

TEST(ImageDX, FramesPlayAsOftenAsTheirLoopSays) {
  auto gif = Load("anim_loop2.gif");
  ASSERT_TRUE(gif->Animated);
  EXPECT_EQ(gif->LoopsLeft(), 2);  // a stored count of 1 plays twice
  EXPECT_EQ(gif->Delay(), 100);
  const std::vector<TDXFrameProp>& f = gif->Frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1].R, (TRect{2, 1, 7, 5}));
  EXPECT_EQ(f[1].Delay, 250);
  EXPECT_EQ(f[1].Disposal, 2);
  EXPECT_FALSE(f[1].Transparent);
  EXPECT_TRUE(f[2].Transparent);
  EXPECT_EQ(gif->GetFrameDelay(2), 400);
  EXPECT_EQ(gif->GetFrameDelay(7), 0);

  // Two plays of three frames, then the last frame stays.
  Integer moves = 0;
  for (int step = 0; step < 100; ++step) moves += gif->AdvanceFrame(100) ? 1 : 0;
  EXPECT_EQ(moves, 5);
  EXPECT_EQ(gif->CurrentFrame(), 3);
  EXPECT_FALSE(gif->AdvanceFrame(100000));

  auto once = Load("anim_noloop.gif");
  EXPECT_EQ(once->LoopsLeft(), 1);
  moves = 0;
  for (int step = 0; step < 20; ++step) moves += once->AdvanceFrame(50) ? 1 : 0;
  EXPECT_EQ(moves, 1);
  auto forever = Load("anim_forever.gif");
  EXPECT_EQ(forever->LoopsLeft(), 0);
  moves = 0;
  for (int step = 0; step < 40; ++step) moves += forever->AdvanceFrame(50) ? 1 : 0;
  EXPECT_EQ(moves, 40);
}

// Frames accumulate; a full-width frame that restores the background clears
// first. Where that agrees with -coalesce the pixels are equal; in anim_loop2 the
// third frame differs: -coalesce clears the second frame's rectangle before it
// (that frame's disposal), the canvas keeps it.
TEST(ImageDX, ComposedFramesEqualCoalesceWhereTheCompositionAgrees) {
  const std::map<std::string, std::string> want = Coalesced();
  TScene p(20, 20);
  p.Begin();
  for (const char* name : {"anim_forever.gif", "anim_noloop.gif", "anim_loop2.gif"}) {
    auto gif = Load(name);
    for (Integer i = 0; i < gif->FrameCount(); ++i) {
      while (gif->CurrentFrame() != i) gif->AdvanceFrame(1000);
      gif->ComposeFrame(p.Canvas.Context());
      const std::string key = std::string(name) + " " + std::to_string(i);
      ASSERT_TRUE(want.count(key)) << key;
      if (key == "anim_loop2.gif 2")
        EXPECT_NE(CanvasCrc(*gif), want.at(key));
      else
        EXPECT_EQ(CanvasCrc(*gif), want.at(key)) << key;
    }
  }
  p.Canvas.EndScene();
}

TEST(ImageDX, DrawsAtItsSizeAndScaled) {
  auto img = Load("rgb8.png");  // 7 x 5, opaque
  TScene p(40, 30);
  p.Begin();
  p.Canvas.DrawImage(img.get(), TRectF{3, 4, 10, 9}, 1);
  p.Canvas.EndScene();
  const std::vector<Byte> rows = FrameRows("rgb8.png", 7, 5);
  for (Integer y = 0; y < 5; ++y)
    for (Integer x = 0; x < 7; ++x) {
      Cardinal want;
      std::memcpy(&want, &rows[(y * 7 + x) * 4], 4);
      EXPECT_EQ(p.Pixel(3 + x, 4 + y), want) << x << "," << y;
    }
  EXPECT_EQ(p.Pixel(2, 4), 0xFFFFFFFFu);
  EXPECT_EQ(p.Pixel(10, 4), 0xFFFFFFFFu);

  // At twice the size the bitmap is remade; the same box again keeps it; another
  // height at the same width makes it again (it was kept by width alone).
  p.Begin();
  p.Canvas.DrawImage(img.get(), TRectF{0, 0, 14, 10}, 1);
  p.Canvas.EndScene();
  p.Begin();
  p.Canvas.DrawImage(img.get(), TRectF{0, 0, 14, 20}, 1);
  p.Canvas.EndScene();
  EXPECT_NE(p.Pixel(3, 19), 0xFFFFFFFFu);  // stretched down to row 19, not cut at 10
  EXPECT_EQ(p.Pixel(3, 21), 0xFFFFFFFFu);
}

TEST(ImageDX, TilesBrushesAndClips) {
  auto img = Load("rgb8.png");  // 7 x 5
  {
    // Repeated in x only: one tile high.
    TScene p(40, 30);
    p.Begin();
    p.Canvas.TileImage(img.get(), 7, 5, TRectF{0, 0, 40, 30}, TPointF{0, 0}, true, false, 1, 0);
    p.Canvas.EndScene();
    EXPECT_EQ(p.Pixel(7, 0), p.Pixel(0, 0));
    EXPECT_EQ(p.Pixel(35, 4), p.Pixel(0, 4));
    EXPECT_EQ(p.Pixel(10, 5), 0xFFFFFFFFu);
  }
  {
    // Tiles take the size asked for: 14 x 10 repeats every 14 pixels.
    TScene p(40, 30);
    p.Begin();
    p.Canvas.TileImage(img.get(), 14, 10, TRectF{0, 0, 40, 30}, TPointF{0, 0}, true, true, 1, 0);
    p.Canvas.EndScene();
    EXPECT_EQ(p.Pixel(15, 11), p.Pixel(1, 1));
    EXPECT_EQ(p.Pixel(29, 21), p.Pixel(1, 1));
    for (Single bad : {0.3f, NAN, INFINITY})
      EXPECT_NO_THROW(p.Canvas.TileImage(img.get(), bad, 5, TRectF{0, 0, 40, 30}, TPointF{0, 0}, true, true, 1, 0));
  }
  {
    // An image brush repeats the picture scaled to its fill rectangle's width.
    TScene p(40, 30);
    p.Begin();
    THtBrush brush(0);
    brush.Kind = hbImage;
    brush.Image = img.get();
    brush.FillRect = TRectF{0, 0, 7, 5};
    p.Canvas.FillRectangle(&brush, 0, 0, 40, 30);
    p.Canvas.EndScene();
    EXPECT_EQ(p.Pixel(8, 6), p.Pixel(1, 1));
  }
  {
    // Clipped to a picture's alpha: where rgba8 is transparent nothing is drawn.
    auto alpha = Load("rgba8.png");
    TScene p(7, 5);
    p.Begin();
    p.Canvas.SaveState();
    p.Canvas.IntersectClip(static_cast<THtImage*>(alpha.get()));
    THtBrush black(0xFF000000);
    p.Canvas.FillRectangle(&black, 0, 0, 7, 5);
    p.Canvas.RestoreState();
    p.Canvas.EndScene();
    const std::vector<Byte> rows = FrameRows("rgba8.png", 7, 5);
    for (Integer i = 0; i < 35; ++i) {
      const Byte a = rows[i * 4 + 3];
      const Byte got = Byte(p.Pixel(i % 7, i / 7) & 0xFF);  // white less the black let through
      EXPECT_NEAR(255 - got, a, 2) << i;
    }
  }
  // Image lists give their items as pictures; other objects are refused.
  TImageList list;
  EXPECT_TRUE(THtCanvasDX::ClassInfo().ImageListItemtoBytes(&list, 0).empty());
  TBitmap notAList;
  EXPECT_THROW(THtCanvasDX::ClassInfo().ImageListItemtoBytes(&notAList, 0), EInvalidCast);
}

THtShadowProps Shadow(TRectF R, Single Blur, bool OneRadius = true, bool Inset = false, bool Background = true) {
  return MakeShadowProps(R, 0, OneRadius, 4, 4, Blur, 0xFF000000, 255, Inset, Background);
}

TEST(ImageDX, BoxShadows) {
  // 100 x 100 (10,000 pixels) takes the nine pieces, 99 x 100 the one bitmap. The
  // box covers the middle; what shows is the shadow moved by (4, 4) beyond the box.
  std::vector<int> right[2], below[2];
  const Single widths[2] = {100, 99};
  for (int k = 0; k < 2; ++k) {
    TScene p(160, 160);
    p.Begin();
    p.Canvas.DrawShadow(nullptr, Shadow({20, 20, 20 + widths[k], 120}, 3));
    p.Canvas.EndScene();
    const Integer edge = 20 + Integer(widths[k]);
    for (Integer d = 0; d < 14; ++d) {
      right[k].push_back(int(p.Pixel(edge + d, 70) & 0xFF));
      below[k].push_back(int(p.Pixel(70, 120 + d) & 0xFF));
    }
    EXPECT_LT(right[k][0], 60) << k;
    EXPECT_EQ(right[k][13], 255) << k;
    // The same fall-off to the right and below (mirrored pieces line up).
    for (Integer d = 0; d < 14; ++d) EXPECT_NEAR(right[k][d], below[k][d], 2) << k << " " << d;
  }
  // Both ways of drawing give the same shadow, within what the one-bitmap way's
  // fast blur leaves out (a few per cent of full black near the shape's edge).
  for (Integer d = 0; d < 14; ++d) EXPECT_NEAR(right[0][d], right[1][d], 8) << d;
  {
    // Inset shadows, boxes of several radii and boxes outside the scene draw nothing.
    TScene p(60, 60);
    p.Begin();
    p.Canvas.DrawShadow(nullptr, Shadow({10, 10, 50, 50}, 3, true, true));
    p.Canvas.DrawShadow(nullptr, Shadow({10, 10, 50, 50}, 3, false));
    p.Canvas.DrawShadow(nullptr, Shadow({500, 500, 600, 600}, 3));
    p.Canvas.DrawShadow(nullptr, Shadow({10, 10, 50, 50}, 1e6f));  // a blur the kernel cannot take is cut
    p.Canvas.DrawShadow(nullptr, Shadow({NAN, 10, 50, 50}, 3));
    // Finite numbers whose sums overflow, or out of the integers' range.
    p.Canvas.DrawShadow(nullptr, MakeShadowProps({-3e38f, 10, 3e38f, 50}, 0, true, 3e38f, -3e38f, 3, 0xFF000000, 255,
                                                 false, true));
    p.Canvas.DrawShadow(nullptr, MakeShadowProps({5e9f, 5e9f, 6e9f, 6e9f}, 0, false, 0, 0, 3, 0xFF000000, 255, false,
                                                 true));
    p.Canvas.EndScene();
  }
  {
    // Without a background the shadow stays outside its box.
    TScene p(160, 160);
    p.Begin();
    p.Canvas.DrawShadow(nullptr, Shadow({20, 20, 120, 120}, 3, true, false, false));
    p.Canvas.EndScene();
    EXPECT_EQ(p.Pixel(70, 70), 0xFFFFFFFFu);
    EXPECT_LT(p.Pixel(121, 70) & 0xFF, 70u);
  }
}

}  // namespace
