// Whole-image operations of the GIF codec: one shared colour table for all frames,
// the animation optimiser and device-independent bitmaps turned into GIF files.
#include <algorithm>
#include <cstring>
#include <unordered_map>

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

// Whether a transparent frame restored to the background may lose its transparent
// border: the frame before it was restored to the background over all of the
// frame's rectangle, so the border shows background, and clearing it again after
// the frame changes nothing. Both frames and the next one are transparent, so
// that every viewer clears to transparent; the frame keeps a visible pixel.
bool GifClearUnderBorder(TGIFImageList* Frames, Integer Index) {
  if (Index == 0) return false;
  const THtGIFFrame* f = Frames->Frames(Index);
  const THtGIFFrame* prev = Frames->Frames(Index - 1);
  if (!prev->Transparent() || prev->GraphicControlExtension()->Disposal() != fdmBackground) return false;
  if (Index + 1 < Frames->Count() && !Frames->Frames(Index + 1)->Transparent()) return false;
  const TRect r = f->BoundsRect(), p = prev->BoundsRect();
  if (r.Left < p.Left || r.Top < p.Top || r.Right > p.Right || r.Bottom > p.Bottom) return false;
  const Byte t = f->GraphicControlExtension()->TransparentColorIndex();
  const Byte* d = f->Data();
  return std::any_of(d, d + f->DataSize(), [t](Byte V) { return V != t; });
}

void GifDeleteIfBare(TGIFImageList* Frames, Integer Index) {
  THtGIFFrame* f = Frames->Frames(Index);
  if (f->Empty() && f->Extensions()->Count() == 0) Frames->Delete(Index);
}

// ---- Lossless table sharing ----------------------------------------------------------------

Integer GifBitsFor(Integer N) {
  Integer b = 1;
  while ((1 << b) < N) ++b;
  return b;
}

// The colours one frame draws with, read through the table it uses now.
struct TFrameColours {
  THtGIFFrame* Frame = nullptr;
  std::vector<Cardinal> Colours;  // distinct, most used first
  Byte Position[256] = {};        // old index -> place in Colours
  Integer Skip = -1;              // the transparent index, -1 for an opaque frame
  // Whether the frame must keep a table of its own (0) or the global one (1), or
  // may take either (-1), and the background colour its table gives then.
  Integer Keep = -1;
  Cardinal Back = 0;
  bool Shared = false;            // draws with the new global table
  std::vector<Integer> At;        // where its colours lie in the new global table
  Integer SharedSkip = 0;         // its transparent index there
  Int64 Encoded[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // image data bytes by code size
};

// Reads a frame's colours; false when a pixel lies past its table.
bool GifReadFrameColours(THtGIFFrame* F, TFrameColours& C) {
  const TGIFColorTable* t = F->ActiveColorTable();
  if (t->Count() == 0) return false;
  C.Frame = F;
  C.Skip = F->Transparent() ? F->GraphicControlExtension()->TransparentColorIndex() : -1;
  Int64 use[256] = {};
  const Byte* p = F->Data();
  for (Integer i = 0, n = F->DataSize(); i < n; ++i) ++use[p[i]];
  std::vector<Integer> order;
  for (Integer i = 0; i < 256; ++i) {
    if (use[i] == 0 || i == C.Skip) continue;
    if (i >= t->Count()) return false;
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](Integer A, Integer B) { return use[A] > use[B]; });
  for (Integer i : order) {
    const Cardinal c = t->GetColor(i);
    const auto at = std::find(C.Colours.begin(), C.Colours.end(), c);
    C.Position[i] = Byte(at - C.Colours.begin());
    if (at == C.Colours.end()) C.Colours.push_back(c);
  }
  return true;
}

// Bytes of the frame's image data written with the given code size (the index
// values do not change the coding, only their width).
Int64 GifEncodedSize(const TFrameColours& C, Integer Bits) {
  const Byte* p = C.Frame->Data();
  TBytes dense(size_t(C.Frame->DataSize()));
  for (size_t i = 0; i < dense.size(); ++i) dense[i] = p[i] == C.Skip ? 0 : Byte(C.Position[p[i]] + (C.Skip >= 0));
  TBytesStream s;
  TLZWEncoder e;
  e.Interlaced = C.Frame->Interlaced();
  e.Compress(&s, Bits, C.Frame->Width(), C.Frame->Height(), dense.data(), 1 << Bits);
  return s.Size();
}

// After the other steps, frames whose colours fit one table share it as the global
// table; the others get a local table of just their colours. No colour is mapped
// to a near one. The layout is chosen by the bytes it writes: for each size of
// global table, the largest frames that fit it; each frame then takes the global
// table or one of its own, whichever writes fewer bytes (a large table widens the
// codes of a frame of few colours). Where the screen's background can show,
// viewers look its index up in the table of the frame at hand (or in none when
// that is a local one): the first frame when it is opaque or restored, and the
// opaque frames restored to the background, keep their kind of table with the
// colour they gave at the index, which becomes 0.
class TTableSharer {
 public:
  TTableSharer(THtGifImage* AImage, std::vector<std::pair<const THtGIFFrame*, Cardinal>> ABackgrounds)
      : FImage(AImage), FBackgrounds(std::move(ABackgrounds)) {}

  // The colour each frame's own table gives at the background index, noted before
  // the tables are reordered by use.
  static std::vector<std::pair<const THtGIFFrame*, Cardinal>> NoteBackgrounds(THtGifImage* Image) {
    std::vector<std::pair<const THtGIFFrame*, Cardinal>> r;
    const Integer back = Image->Header()->BackgroundColorIndex();
    for (Integer i = 0; i < Image->Frames()->Count(); ++i) {
      const THtGIFFrame* f = Image->Frames()->Frames(i);
      if (back < f->ColorTable()->Count()) r.emplace_back(f, f->ColorTable()->GetColor(back));
    }
    return r;
  }

  void Run() {
    TGIFImageList* frames = FImage->Frames();
    const TGIFColorTable* global = FImage->GlobalColorTable();
    const Integer back = FImage->Header()->BackgroundColorIndex();
    FBackground = global->Count() > 0 && FImage->ShowsBackground();
    if (FBackground) {
      if (back >= global->Count()) return;  // viewers disagree on what shows
      FBackgroundColour = global->GetColor(back);
    }
    for (Integer i = 0; i < frames->Count(); ++i) {
      THtGIFFrame* f = frames->Frames(i);
      if (f->Empty()) continue;
      FAll.emplace_back();
      TFrameColours& c = FAll.back();
      if (!GifReadFrameColours(f, c)) return;
      const TFrameDisposalMethod d = f->GraphicControlExtension() ? f->GraphicControlExtension()->Disposal() : fdmUnspecified;
      const bool first = FAll.size() == 1;
      if (!FBackground || !(c.Skip < 0 ? first || d == fdmBackground : first && GifDisposesFrame(f))) continue;
      c.Keep = f->ColorTable()->Count() == 0;
      c.Back = FBackgroundColour;
      if (c.Keep == 0) {
        const auto it = std::find_if(FBackgrounds.begin(), FBackgrounds.end(), [&](auto& B) { return B.first == f; });
        if (it == FBackgrounds.end()) return;  // past its table: viewers disagree
        c.Back = it->second;
      }
    }
    // The frames in the order they are offered to the table.
    std::vector<TFrameColours*> order;
    for (TFrameColours& c : FAll)
      if (c.Keep != 0) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](auto* A, auto* B) {
      return A->Keep > B->Keep || (A->Keep == B->Keep && A->Colours.size() > B->Colours.size());
    });
    std::vector<TFrameColours*> best;
    Int64 bestCost = -1;
    for (Integer bits = 0; bits <= 8; ++bits) {
      std::vector<TFrameColours*> chosen;
      if (!Select(order, bits == 0 ? 0 : 1 << bits, chosen)) continue;
      const Int64 cost = Evaluate(chosen);
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        best = std::move(chosen);
      }
    }
    if (bestCost < 0) return;
    Evaluate(best);
    // Again from the colours of the frames that took the table, when no dearer.
    std::vector<TFrameColours*> shared;
    for (TFrameColours* c : order)
      if (c->Shared) shared.push_back(c);
    if (Evaluate(shared) > bestCost) Evaluate(best);
    for (const TFrameColours& c : FAll)
      if (c.Keep == 1 && !c.Shared) return;
    Install();
  }

 private:
  bool Has(Cardinal C) const { return FIndex.count(C) != 0; }
  void Add(Cardinal C) {
    if (FIndex.emplace(C, Integer(FTable.size())).second) FTable.push_back(C);
  }
  void Start() {
    FTable.clear();
    FIndex.clear();
    if (FBackground) Add(FBackgroundColour);
  }

  // Whole frames in order while their colours fit Room entries; false when a frame
  // that must keep the global table does not fit.
  bool Select(const std::vector<TFrameColours*>& Order, size_t Room, std::vector<TFrameColours*>& Chosen) {
    Start();
    for (TFrameColours* c : Order) {
      const size_t missing = size_t(std::count_if(c->Colours.begin(), c->Colours.end(), [&](Cardinal k) { return !Has(k); }));
      if (FTable.size() + missing + (c->Skip >= 0) > Room) {
        if (c->Keep == 1) return false;
        continue;
      }
      for (Cardinal k : c->Colours) Add(k);
      Chosen.push_back(c);
    }
    return true;
  }

  // The table of the chosen frames, those of few colours first so that they index
  // only its start and keep narrow codes; each frame then takes it or a table of
  // its own. Answers the bytes written, less those that do not depend on the choice.
  Int64 Evaluate(std::vector<TFrameColours*> Chosen) {
    Start();
    std::stable_sort(Chosen.begin(), Chosen.end(), [](auto* A, auto* B) { return A->Colours.size() < B->Colours.size(); });
    for (TFrameColours* c : Chosen)
      for (Cardinal k : c->Colours) Add(k);
    FSlot = false;
    Int64 cost = 0;
    bool any = FBackground;
    for (TFrameColours& c : FAll) {
      const Integer localCount = LocalCount(c);
      const Int64 localBytes = Int64(3) << GifBitsFor(localCount);
      c.Shared = c.Keep != 0 && Place(c);
      if (c.Shared && c.Keep != 1) {
        Integer top = c.Skip >= 0 ? c.SharedSkip : 0;
        for (Integer k : c.At) top = std::max(top, k);
        const Integer sharedBits = std::max(2, GifBitsFor(top + 1));
        const Integer localBits = std::max(2, GifBitsFor(localCount));
        const Int64 wider = sharedBits <= localBits ? 0 : EncodedSize(c, sharedBits) - EncodedSize(c, localBits);
        c.Shared = wider <= localBytes;
        if (c.Shared) cost += wider;
      }
      if (!c.Shared) cost += localBytes;
      any |= c.Shared;
    }
    if (any) cost += Int64(3) << GifBitsFor(Integer(FTable.size()) + FSlot);
    return cost;
  }

  // Places a frame in the table; false when a colour is missing, or when a
  // transparent frame draws every entry and the table has no room for one more.
  bool Place(TFrameColours& C) {
    C.At.clear();
    std::vector<bool> drawn(FTable.size() + 1, false);
    for (Cardinal c : C.Colours) {
      const auto it = FIndex.find(c);
      if (it == FIndex.end()) return false;
      C.At.push_back(it->second);
      drawn[size_t(it->second)] = true;
    }
    if (C.Skip < 0) return true;
    C.SharedSkip = Integer(std::find(drawn.begin(), drawn.end(), false) - drawn.begin());
    if (C.SharedSkip < Integer(FTable.size())) return true;
    if (FTable.size() >= 256) return false;
    FSlot = true;  // one entry after the table serves every such frame
    return true;
  }

  static Int64 EncodedSize(TFrameColours& C, Integer Bits) {
    Int64& s = C.Encoded[size_t(Bits)];
    if (s < 0) s = GifEncodedSize(C, Bits);
    return s;
  }

  // Entries of the frame's own table: entry 0 for the transparent pixels or the
  // background colour, then its colours.
  static bool BackFirst(const TFrameColours& C) { return C.Keep == 0 && C.Skip < 0; }
  static Integer LocalCount(const TFrameColours& C) {
    const bool first = C.Skip >= 0 || C.Keep == 0;
    const bool merged = BackFirst(C) && std::find(C.Colours.begin(), C.Colours.end(), C.Back) != C.Colours.end();
    return Integer(C.Colours.size()) + first - merged;
  }

  void Install() {
    bool any = FBackground;
    for (const TFrameColours& c : FAll) any |= c.Shared;
    // The global table first: a frame's transparent index is checked against the
    // table it draws with.
    TGIFColorTable* global = FImage->GlobalColorTable();
    FImage->Header()->SetBackgroundColorIndex(0);
    if (any) {
      std::vector<TGIFColor> table;
      for (Cardinal c : FTable) table.push_back(ColorToGIFColor(c));
      if (FSlot) table.push_back(ColorToGIFColor(FBackgroundColour));
      global->ImportPalette(std::make_shared<const std::vector<TGIFColor>>(std::move(table)));
      global->SetOptimized(true);
    } else {
      global->Clear();
    }
    for (TFrameColours& c : FAll) {
      THtGIFFrame* f = c.Frame;
      Byte map[256] = {};
      Integer skip = 0;
      if (c.Shared) {
        for (Integer i = 0; i < 256; ++i) map[i] = Byte(c.Position[i] < c.At.size() ? c.At[c.Position[i]] : 0);
        skip = c.SharedSkip;
        f->ColorTable()->Clear();
      } else {
        std::vector<TGIFColor> local;
        if (c.Skip >= 0 || c.Keep == 0) local.push_back(ColorToGIFColor(c.Back));
        std::vector<Byte> place;
        for (Cardinal k : c.Colours) {
          if (BackFirst(c) && k == c.Back) {
            place.push_back(0);
            continue;
          }
          place.push_back(Byte(local.size()));
          local.push_back(ColorToGIFColor(k));
        }
        for (Integer i = 0; i < 256; ++i) map[i] = c.Position[i] < place.size() ? place[c.Position[i]] : 0;
        f->ColorTable()->ImportPalette(std::make_shared<const std::vector<TGIFColor>>(std::move(local)));
      }
      Byte* p = f->GetScanline(0);  // the rows lie one after another
      for (Integer i = 0, n = f->DataSize(); i < n; ++i) p[i] = p[i] == c.Skip ? Byte(skip) : map[p[i]];
      if (c.Skip >= 0) f->GraphicControlExtension()->SetTransparentColorIndex(skip);
      f->SetHasBitmap(false);
      f->SetPalette(nullptr);
    }
  }

  THtGifImage* FImage;
  std::vector<std::pair<const THtGIFFrame*, Cardinal>> FBackgrounds;
  std::vector<TFrameColours> FAll;
  std::vector<Cardinal> FTable;
  std::unordered_map<Cardinal, Integer> FIndex;  // colour -> entry of FTable
  bool FSlot = false;  // an entry after the table for transparent frames that draw every colour
  bool FBackground = false;
  Cardinal FBackgroundColour = 0;
};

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
  const auto backgrounds = TTableSharer::NoteBackgrounds(this);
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
      // under its transparent border: the rectangle is what the frame shows,
      // unless the border lies on background that stays (GifClearUnderBorder).
      if (f->GraphicControlExtension()->Disposal() == fdmBackground) {
        if (GifClearUnderBorder(frames, i)) f->Crop();
        continue;
      }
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
  if (Options.Contains(ooColorTable)) TTableSharer(this, backgrounds).Run();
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
