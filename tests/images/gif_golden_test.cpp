// The GIF codec against tools/golden/gif_codec.py: frames, delays, disposals and
// loop counts as gifsicle reads them, frame pixels as ImageMagick decodes them,
// frame 0's indices as PIL reads them, and composed frames as ImageMagick's
// coalesce draws them. Files of the table that are not installed are skipped.
// With VM_GIF_DUMP set to a folder, every file is also saved there as the codec
// writes it back (tools/check/gif_resave.sh compares those with other readers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "imaging/htgif.h"
#include "imagetest.h"

namespace {

std::string RgbaCrc(const Byte* P, size_t N) {
  TBytes b(P, P + N);
  for (size_t i = 0; i + 3 < b.size(); i += 4)
    if (b[i + 3] == 0) b[i] = b[i + 1] = b[i + 2] = 0;
  return Crc(b.data(), b.size());
}

// A frame through its palette as red, green, blue, alpha rows.
std::string FrameCrc(THtGIFFrame* F) {
  TBytes px(size_t(F->Width()) * F->Height() * 4, 0);
  DrawGifFrameBGRA(F, px.data(), F->Width(), F->Height(), size_t(F->Width()) * 4, 0, 0);
  for (size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  return RgbaCrc(px.data(), px.size());
}

}  // namespace

TEST(GifGolden, FilesReadAsOtherToolsReadThem) {
  std::ifstream golden("tests/fixtures/images/gif/gif_codec.golden");
  ASSERT_TRUE(golden.good());
  const char* dump = std::getenv("VM_GIF_DUMP");
  std::unique_ptr<THtGifImage> gif;
  std::string text, path;
  Integer checked = 0, missing = 0;
  while (std::getline(golden, text)) {
    std::istringstream line(text);
    std::string kind;
    line >> kind;
    if (kind == "file") {
      Integer w, h, frames, loop;
      line >> path >> w >> h >> frames >> loop;
      gif.reset();
      const TBytes data = ReadFileBytes(path);
      if (data.empty()) {
        ASSERT_EQ(path[0], '/') << "fixture missing: " << path;
        ++missing;
        continue;
      }
      SCOPED_TRACE(path);
      gif = std::make_unique<THtGifImage>();
      TGIFBytesStream s(data.data(), data.size());
      gif->LoadFromStream(&s);
      ++checked;
      EXPECT_EQ(gif->Width(), w);
      EXPECT_EQ(gif->Height(), h);
      EXPECT_EQ(gif->Frames()->Count(), frames);
      EXPECT_EQ(gif->LoopCount(), loop);
      if (dump) {
        TBytesStream out;
        gif->SaveToStream(&out);
        std::string flat = path;
        std::replace(flat.begin(), flat.end(), '/', '_');
        const std::string name = std::string(dump) + "/" + flat;
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.Bytes().data()), std::streamsize(out.Bytes().size()));
      }
      continue;
    }
    if (!gif) continue;
    SCOPED_TRACE(path + ": " + text);
    if (kind == "frame") {
      Integer i, left, top, w, h, delay, disposal, transparent, interlaced;
      std::string crc;
      line >> i >> left >> top >> w >> h >> delay >> disposal >> transparent >> interlaced >> crc;
      ASSERT_LT(i, gif->Frames()->Count());
      THtGIFFrame* f = gif->Frames()->Frames(i);
      EXPECT_EQ(f->BoundsRect(), (TRect{left, top, left + w, top + h}));
      const TGIFGraphicControlExtension* g = f->GraphicControlExtension();
      EXPECT_EQ(g ? g->Delay() : 0, delay);
      EXPECT_EQ(g ? Integer(g->Disposal()) : 0, disposal);
      EXPECT_EQ(f->Transparent() ? Integer(g->TransparentColorIndex()) : -1, transparent);
      EXPECT_EQ(f->Interlaced() ? 1 : 0, interlaced);
      EXPECT_EQ(FrameCrc(f), crc);
    } else if (kind == "indices0") {
      std::string crc;
      line >> crc;
      THtGIFFrame* f = gif->Frames()->Frames(0);
      EXPECT_EQ(Crc(f->Data(), size_t(f->DataSize())), crc);
    } else if (kind == "coalesce") {
      Integer i;
      std::string crc;
      line >> i >> crc;
      if (crc == "skip") continue;
      gif->SetFrameIndex(i);
      TGifBitmap* b = gif->Bitmap();
      ASSERT_EQ(b->PixelFormat(), gpf32bit);
      EXPECT_EQ(RgbaCrc(b->Data().data(), b->Data().size()), crc);
    }
  }
  EXPECT_GT(checked, 0);
  if (missing > 0) std::cout << missing << " installed GIFs of the table are not on this machine\n";
}
