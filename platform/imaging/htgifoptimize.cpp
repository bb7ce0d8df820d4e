// Whole-image operations of the GIF codec: one shared colour table for all frames,
// the animation optimiser and device-independent bitmaps turned into GIF files.
#include <algorithm>
#include <cstring>

#include "imaging/bitfields.h"
#include "imaging/htgif.h"

namespace {

// ---- Shared colour table ------------------------------------------------------------------

struct TOptimizeEntry {
  Integer Count = 0;     // pixels counted; -1 once pruned
  Integer OldIndex = 0;  // index in the source table
  Integer NewIndex = 256;
  Cardinal Value = 0;    // red in the low byte
  TOptimizeEntry* SameAs = nullptr;
};

// The use of one colour table's entries by the frames drawn with it.
class THistogram {
 public:
  explicit THistogram(TGIFColorTable* AColorTable) : FColorTable(AColorTable), FCount(AColorTable->Count()) {
    FEntries.resize(size_t(FCount));
    for (Integer i = 0; i < FCount; ++i) {
      FEntries[size_t(i)].OldIndex = i;
      FEntries[size_t(i)].Value = AColorTable->GetColor(i);
      FList.push_back(&FEntries[size_t(i)]);
    }
  }
  const std::vector<TOptimizeEntry*>& List() const { return FList; }
  bool Counted() const { return !FImages.empty(); }

  // Counts the frame's pixels; true when it shows transparent pixels.
  bool ProcessFrame(THtGIFFrame* Frame) {
    if (Frame->Empty()) return false;
    FImages.push_back(Frame);
    const Integer t = Frame->Transparent() ? Frame->GraphicControlExtension()->TransparentColorIndex() : -1;
    bool used = false;
    Byte* p = Frame->GetScanline(0);  // the rows lie one after another
    for (size_t i = 0, n = size_t(Frame->DataSize()); i < n; ++i) {
      if (p[i] == t) {
        used = true;
        continue;
      }
      if (p[i] >= FCount) p[i] = 0;
      Integer& c = FEntries[p[i]].Count;
      if (c == 0x7FFFFFFF) break;
      ++c;
    }
    if (t >= 0 && !used) {
      Frame->GraphicControlExtension()->SetTransparentColorIndex(0);
      Frame->GraphicControlExtension()->SetTransparent(false);
    }
    return used;
  }

  Integer Prune() {
    std::stable_sort(FList.begin(), FList.end(), [](auto* A, auto* B) { return A->Count > B->Count; });
    auto dead = std::find_if(FList.begin(), FList.end(), [](auto* E) { return E->Count == 0; });
    for (auto it = dead; it != FList.end(); ++it) (*it)->Count = -1;
    FList.erase(dead, FList.end());
    FCount = Integer(FList.size());
    return FCount;
  }

  void MapImages(bool UseTransparency, Byte NewTransparentColorIndex) {
    Byte map[256] = {};
    for (const TOptimizeEntry* e : FList) map[e->OldIndex] = Byte(e->NewIndex);
    for (THtGIFFrame* f : FImages) {
      Integer t = -1;
      if (f->Transparent() && UseTransparency) {
        t = f->GraphicControlExtension()->TransparentColorIndex();
        f->GraphicControlExtension()->SetTransparentColorIndex(NewTransparentColorIndex);
      }
      Byte* p = f->GetScanline(0);
      for (size_t i = 0, n = size_t(f->DataSize()); i < n; ++i) p[i] = p[i] == t ? NewTransparentColorIndex : map[p[i]];
    }
  }

 private:
  TGIFColorTable* FColorTable;
  Integer FCount;
  std::vector<TOptimizeEntry> FEntries;
  std::vector<TOptimizeEntry*> FList;
  std::vector<THtGIFFrame*> FImages;
};

class TColorTableOptimizer {
 public:
  explicit TColorTableOptimizer(THtGifImage* AImage) : FImage(AImage) {}

  void Optimize() {
    CollectHistograms();
    if (FHistogramList.empty()) return;  // no frame draws anything
    for (auto& h : FHistogramList) h->Prune();
    for (auto& h : FHistogramList) FHistogram.insert(FHistogram.end(), h->List().begin(), h->List().end());
    if (!FHistogram.empty()) MergeDuplicateColors();
    BuildSharedPalette();
    InstallSharedPalette();
    for (auto& h : FHistogramList) h->MapImages(FUseTransparency, FNewTransparentColorIndex);
    for (Integer i = 0; i < FImage->Frames()->Count(); ++i) {
      THtGIFFrame* f = FImage->Frames()->Frames(i);
      f->SetHasBitmap(false);
      f->SetPalette(nullptr);
    }
  }

 private:
  void CollectHistograms() {
    FUseTransparency = false;
    TGIFImageList* frames = FImage->Frames();
    if (FImage->GlobalColorTable()->Count() > 0) {
      auto h = std::make_unique<THistogram>(FImage->GlobalColorTable());
      for (Integer i = 0; i < frames->Count(); ++i) {
        THtGIFFrame* f = frames->Frames(i);
        if (!f->Empty() && f->ColorTable()->Count() == 0) FUseTransparency |= h->ProcessFrame(f);
      }
      if (h->Counted()) FHistogramList.push_back(std::move(h));
    }
    for (Integer i = 0; i < frames->Count(); ++i) {
      THtGIFFrame* f = frames->Frames(i);
      if (f->Empty() || f->ColorTable()->Count() == 0) continue;
      FHistogramList.push_back(std::make_unique<THistogram>(f->ColorTable()));
      FUseTransparency |= FHistogramList.back()->ProcessFrame(f);
    }
  }

  // Entries of one colour from several tables become one, its count their sum.
  void MergeDuplicateColors() {
    std::stable_sort(FHistogram.begin(), FHistogram.end(), [](auto* A, auto* B) { return A->Value > B->Value; });
    TOptimizeEntry* rep = FHistogram.front();
    for (size_t i = 1; i < FHistogram.size(); ++i) {
      TOptimizeEntry* e = FHistogram[i];
      if (e->Value == rep->Value) {
        rep->Count += e->Count;
        e->Count = 0;
        e->SameAs = rep;
      } else {
        rep = e;
      }
    }
  }

  void BuildSharedPalette() {
    std::stable_sort(FHistogram.begin(), FHistogram.end(), [](auto* A, auto* B) { return A->Count > B->Count; });
    const size_t limit = FUseTransparency ? 255 : 256;
    size_t kept = 0;
    while (kept < FHistogram.size() && kept < limit && FHistogram[kept]->Count != 0) ++kept;
    std::vector<TGIFColor> table(256, TGIFColor{0, 0, 0});
    for (size_t i = 0; i < kept; ++i) {
      FHistogram[i]->NewIndex = Integer(i);
      table[i] = ColorToGIFColor(FHistogram[i]->Value);
    }
    for (size_t i = kept; i < FHistogram.size(); ++i) {
      TOptimizeEntry* e = FHistogram[i];
      if (e->Count == 0) {
        e->NewIndex = e->SameAs ? e->SameAs->NewIndex : 0;
        continue;
      }
      // A colour that did not fit takes the nearest kept one; the first of equals.
      const TGIFColor c = ColorToGIFColor(e->Value);
      Integer best = 0, bestDist = 195075;
      for (size_t k = 0; k < kept; ++k) {
        const Integer dr = table[k].Red - c.Red, dg = table[k].Green - c.Green, db = table[k].Blue - c.Blue;
        const Integer d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
          bestDist = d;
          best = Integer(k);
        }
      }
      e->NewIndex = best;
    }
    FFinalCount = Integer(kept);
    if (FUseTransparency) {
      FNewTransparentColorIndex = Byte(FFinalCount);
      table[size_t(FFinalCount)] = ColorToGIFColor(0);
      ++FFinalCount;
    }
    // The screen's background colour keeps its colour: viewers fill with it where
    // a frame is restored to the background (the nearest kept colour when the
    // table is full).
    if (FImage->GlobalColorTable()->Count() > 0 && FImage->ShowsBackground()) {
      const TGIFColor bg = ColorToGIFColor(FImage->BackgroundColor());
      Integer bestDist = 0x7FFFFFFF;
      for (Integer k = 0; k < FFinalCount; ++k) {
        const Integer dr = table[k].Red - bg.Red, dg = table[k].Green - bg.Green, db = table[k].Blue - bg.Blue;
        const Integer d = dr * dr + dg * dg + db * db;
        if (d < bestDist) bestDist = d, FBackgroundIndex = k;
      }
      if (bestDist > 0 && FFinalCount < 256) {
        FBackgroundIndex = FFinalCount++;
        table[size_t(FBackgroundIndex)] = bg;
      }
    }
    FColorTable = std::make_shared<const std::vector<TGIFColor>>(std::move(table));
  }

  void InstallSharedPalette() {
    for (Integer i = 0; i < FImage->Frames()->Count(); ++i) FImage->Frames()->Frames(i)->ColorTable()->Clear();
    FImage->GlobalColorTable()->ImportPalette(FColorTable);
    FImage->GlobalColorTable()->SetOptimized(true);
    if (FBackgroundIndex >= 0) FImage->Header()->SetBackgroundColorIndex(Byte(FBackgroundIndex));
  }

  THtGifImage* FImage;
  std::vector<std::unique_ptr<THistogram>> FHistogramList;
  std::vector<TOptimizeEntry*> FHistogram;
  TGIFPalette FColorTable;
  Integer FFinalCount = 0;
  bool FUseTransparency = false;
  Byte FNewTransparentColorIndex = 0;
  Integer FBackgroundIndex = -1;  // in the shared table; -1 when the image had no global table
};

// ---- Animation optimiser ------------------------------------------------------------------

bool GifDisposesFrame(const THtGIFFrame* F) {
  const TGIFGraphicControlExtension* g = F->GraphicControlExtension();
  return g && (g->Disposal() == fdmBackground || g->Disposal() == fdmPreviousFrame);
}

// Blocks that change nothing a viewer shows.
bool GifDroppableExtension(const TGIFExtension* E, bool KeepLoop) {
  if (E->Is<TGIFCommentExtension>() || E->Is<TGIFTextExtension>() || E->Is<TGIFUnknownAppExtension>()) return true;
  if (E->Is<TGIFAppExtNSLoop>()) return !KeepLoop;
  return E->ClassType() == &TGIFApplicationExtension::ClassInfo();
}

void GifDeleteIfBare(TGIFImageList* Frames, Integer Index) {
  THtGIFFrame* f = Frames->Frames(Index);
  if (f->Empty() && f->Extensions()->Count() == 0) Frames->Delete(Index);
}

// ---- Device-independent bitmaps -------------------------------------------------------------

Cardinal GifLE32(const Byte* P) { return Cardinal(P[0]) | Cardinal(P[1]) << 8 | Cardinal(P[2]) << 16 | Cardinal(P[3]) << 24; }
Word GifLE16(const Byte* P) { return Word(P[0] | P[1] << 8); }

Int64 GifStreamLeft(TStream* ST) { return std::max<Int64>(ST->Size() - ST->Position(), 0); }

TBytes GifReadBytes(TStream* ST, Int64 N) {
  if (N < 0 || N > GifStreamLeft(ST)) RaiseGIFError(sGIFPrematureEnd);
  TBytes b(static_cast<size_t>(N));
  if (N > 0) StreamReadExact(ST, b.data(), Integer(N));
  return b;
}


// Rows of 16- or 32-bit pixels through their colour masks into blue, green, red.
void GifUnpackBitFields(TGifBitmap& B, const TBytes& Bits, Integer BitCount, const Cardinal Masks[3], bool Flip) {
  const TBitFieldChannel red(Masks[0]), green(Masks[1]), blue(Masks[2]);
  const Integer w = B.Width(), h = B.Height(), bpp = BitCount / 8;
  const size_t stride = ((size_t(w) * size_t(BitCount) + 31) & ~size_t(31)) / 8;
  for (Integer r = 0; r < h; ++r) {
    const Byte* s = Bits.data() + size_t(r) * stride;
    Byte* d = B.ScanLine(Flip ? h - 1 - r : r);
    for (Integer x = 0; x < w; ++x, s += bpp, d += 3) {
      const Cardinal v = bpp == 2 ? GifLE16(s) : GifLE32(s);
      d[0] = Byte(blue.Get(v, 0));
      d[1] = Byte(green.Get(v, 0));
      d[2] = Byte(red.Get(v, 0));
    }
  }
}

}  // namespace

bool THtGifImage::ShowsBackground() const {
  const TRect screen{0, 0, Width(), Height()};
  for (Integer i = 0; i < FFrames->Count(); ++i) {
    const THtGIFFrame* f = FFrames->Frames(i);
    if (GifDisposesFrame(f)) return true;
    if (i == 0 && !f->Empty() && f->BoundsRect() != screen) return true;
  }
  return false;
}

void THtGifImage::OptimizeColorTable() {
  TColorTableOptimizer o(this);
  o.Optimize();
}

void THtGifImage::Optimize(TGIFOptimizeOptions Options, TColorReduction, TDitherMode, Integer) {
  if (Empty()) return;
  TGIFImageList* frames = FFrames.get();
  if (Options.Contains(ooColorTable)) {
    if (GlobalColorTable()->Count() > 0) GlobalColorTable()->Optimize();
    for (Integer i = 0; i < frames->Count(); ++i)
      if (frames->Frames(i)->ColorTable()->Count() > 0) frames->Frames(i)->ColorTable()->Optimize();
  }
  if (Options.Contains(ooCleanup)) {
    for (Integer i = 0; i < frames->Count(); ++i) {
      THtGIFFrame* f = frames->Frames(i);
      if (!f->Transparent()) continue;
      const Byte t = f->GraphicControlExtension()->TransparentColorIndex();
      if (f->DataSize() == 0 || !std::memchr(f->Data(), t, size_t(f->DataSize())))
        f->GraphicControlExtension()->SetTransparent(false);
    }
    // A frame wholly covered by an opaque successor need not be cleared away,
    // unless the successor is itself restored to what was shown before it.
    for (Integer i = 0; i + 1 < frames->Count(); ++i) {
      THtGIFFrame* f = frames->Frames(i);
      THtGIFFrame* n = frames->Frames(i + 1);
      if (!GifDisposesFrame(f) || n->Transparent()) continue;
      if (n->GraphicControlExtension() && n->GraphicControlExtension()->Disposal() == fdmPreviousFrame) continue;
      const TRect a = f->BoundsRect(), b = n->BoundsRect();
      const TRect x{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                    std::min(a.Bottom, b.Bottom)};
      if (x.Left < x.Right && x.Top < x.Bottom && x == a) f->GraphicControlExtension()->SetDisposal(fdmUnspecified);
    }
  }
  if (Options.Contains(ooMerge)) {
    for (Integer b = frames->Count() - 1; b >= 1; --b) {
      Integer j = b - 1;
      while (j > 0 && frames->Frames(j)->GraphicControlExtension() &&
             frames->Frames(j)->GraphicControlExtension()->Disposal() == fdmPreviousFrame)
        --j;
      frames->Frames(b)->Merge(frames->Frames(j));
    }
  }
  if (Options.Contains(ooCleanup)) {
    for (Integer i = frames->Count() - 1; i >= 0; --i) {
      TGIFExtensionList* ext = frames->Frames(i)->Extensions();
      const bool keepLoop = i == 0 && frames->Count() > 1;
      for (Integer k = ext->Count() - 1; k >= 0; --k)
        if (GifDroppableExtension(ext->Extensions(k), keepLoop)) ext->Delete(k);
      GifDeleteIfBare(frames, i);
    }
  }
  if (Options.Contains(ooCrop)) {
    for (Integer i = frames->Count() - 1; i >= 0; --i) {
      THtGIFFrame* f = frames->Frames(i);
      if (f->Empty() || !f->Transparent()) continue;
      // Restoring to the background clears the frame's whole rectangle, also
      // under its transparent border: the rectangle is what the frame shows.
      if (f->GraphicControlExtension()->Disposal() == fdmBackground) continue;
      const Word d = f->GraphicControlExtension()->Delay();
      const Byte t = f->GraphicControlExtension()->TransparentColorIndex();
      f->Crop();
      // Nothing visible left: a frame cleared away, or the single transparent
      // pixel that holds a delay when the frame before can take that delay.
      const bool before = i > 0 && frames->Frames(i - 1)->Transparent();
      const bool clear = f->Empty() || (before && f->DataSize() == 1 && f->Data()[0] == t);
      if (!clear) continue;
      frames->Delete(i);
      // The time the frame was shown goes to the frame before it.
      if (before) {
        TGIFGraphicControlExtension* g = frames->Frames(i - 1)->GraphicControlExtension();
        g->SetDelay(Word(g->Delay() + d));
      }
    }
  }
  if (Options.Contains(ooCleanup)) {
    for (Integer i = frames->Count() - 1; i >= 0; --i) {
      THtGIFFrame* f = frames->Frames(i);
      TGIFGraphicControlExtension* g = f->GraphicControlExtension();
      if (g) {
        const bool single = frames->Count() == 1;
        if ((g->Delay() == 0 || single) && !g->Transparent() && !g->UserInput() &&
            (g->Disposal() == fdmUnspecified || g->Disposal() == fdmNoDisposal || single))
          f->Extensions()->Delete(f->Extensions()->IndexOf(g));
      }
      GifDeleteIfBare(frames, i);
    }
  }
  FreeCanvas();
}

void THtGifImage::ConvertDIB(TStream* ST, TBytes& Data, bool Flip, bool Transparent) {
  Byte head[40] = {};
  StreamReadExact(ST, head, 4);
  const Cardinal headerSize = GifLE32(head);
  Int64 width, height;
  Integer bitCount;
  Cardinal compression = 0, colorsUsed = 0;
  Integer entrySize = 4;
  Cardinal masks[3] = {};
  if (headerSize == 12) {
    // The core header: 16-bit sizes, no compression, 3-byte palette entries.
    StreamReadExact(ST, head + 4, 8);
    width = GifLE16(head + 4);
    height = GifLE16(head + 6);
    bitCount = GifLE16(head + 10);
    entrySize = 3;
  } else {
    if (headerSize < 40) RaiseGIFError(sGIFUnsupportedPixelFormat);
    StreamReadExact(ST, head + 4, 36);
    width = int32_t(GifLE32(head + 4));
    height = int32_t(GifLE32(head + 8));
    bitCount = GifLE16(head + 14);
    compression = GifLE32(head + 16);
    colorsUsed = GifLE32(head + 32);
    // Later header versions carry the colour masks at offset 40; the plain one has
    // them after the header.
    const TBytes rest = GifReadBytes(ST, Int64(headerSize) - 40);
    if (compression == 3) {
      const TBytes m = headerSize >= 52 ? TBytes(rest.begin(), rest.begin() + 12) : GifReadBytes(ST, 12);
      for (Integer k = 0; k < 3; ++k) masks[k] = GifLE32(m.data() + 4 * k);
    }
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    RaiseGIFError(sGIFUnsupportedPixelFormat);
  // Run-length and embedded JPEG or PNG data are not pixel rows.
  if (compression != 0 && !(compression == 3 && (bitCount == 16 || bitCount == 32)))
    RaiseGIFError(sGIFUnsupportedPixelFormat);
  const Int64 absHeight = height < 0 ? -height : height;
  if (width <= 0 || absHeight == 0) RaiseGIFError(sGIFInvalidDimensions);
  if (width > 65535 || absHeight > 65535 || width * absHeight > kGifMaxPixels) RaiseGIFError(sGIFInvalidSize);

  // The palette: for up to 8 bits the one the pixels index, for more bits an
  // optional list that is skipped.
  const Int64 entries = bitCount <= 8 ? (colorsUsed ? Int64(colorsUsed) : Int64(1) << bitCount) : Int64(colorsUsed);
  const TBytes pal = GifReadBytes(ST, entries * entrySize);
  TGIFPalette palette;
  if (bitCount <= 8) {
    std::vector<TGIFColor> colors;
    for (Int64 i = 0; i < std::min<Int64>(entries, 256); ++i) {
      const Byte* e = pal.data() + i * entrySize;
      colors.push_back({e[2], e[1], e[0]});
    }
    palette = std::make_shared<const std::vector<TGIFColor>>(std::move(colors));
  }

  const Int64 stride = ((width * bitCount + 31) & ~Int64(31)) / 8;
  const Int64 need = stride * absHeight;
  const Cardinal imageSize = headerSize == 12 ? 0 : GifLE32(head + 20);
  if (imageSize != 0 || Data.empty()) Data = GifReadBytes(ST, need);
  if (Int64(Data.size()) < need) RaiseGIFError(sGIFPrematureEnd);

  TGifBitmap bmp;
  bmp.SetPixelFormat(bitCount <= 8 ? gpf8bit : gpf24bit);
  bmp.SetWidth(Integer(width));
  bmp.SetHeight(Integer(absHeight));
  if (palette) bmp.SetPalette(palette);
  if (compression == 3)
    GifUnpackBitFields(bmp, Data, bitCount, masks, Flip);
  else
    bmp.SetBits(Data, bitCount, Flip);
  bmp.SetTransparent(Transparent);

  THtGifImage gif;
  gif.Add(&bmp);
  if (Transparent) {
    THtGIFFrame* f = gif.Frames()->Frames(0);
    f->MakeTransparent(Integer(f->Bitmap()->GetPixel(0, 0)));
  }
  TBytesStream out;
  gif.SaveToStream(&out);
  Data = out.Bytes();
  Data.resize(size_t(out.Size()));
}
