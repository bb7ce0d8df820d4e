// Colour reduction of true-colour bitmaps to at most 256 colours: the octree
// quantizer, the cached nearest-colour lookup and the two mapping engines.
#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/htgif.h"

VM_IMPLEMENT_CLASS(TDIB)
VM_IMPLEMENT_CLASS(TDIBReader)
VM_IMPLEMENT_CLASS(TDIBWriter)
VM_IMPLEMENT_CLASS(TFastColorLookup)
VM_IMPLEMENT_CLASS(TDitherEngine)
VM_IMPLEMENT_CLASS(TFloydSteinbergDitherer)
VM_IMPLEMENT_CLASS(TOctreeNode)
VM_IMPLEMENT_CLASS(TColorQuantizer)
VM_IMPLEMENT_CLASS(TDIBQuantizer)

// ---- Row access -------------------------------------------------------------------------

TDIBReader::TDIBReader(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat) : TDIB(ABitmap, APixelFormat) {
  // The conversion happens in the bitmap passed in, so a caller that must keep its pixels hands
  // over a copy, as ConvertToIndexed does. A bitmap already in the wanted format is left alone.
  const THtGIFPixelFormat from = ABitmap->PixelFormat();
  if (from == APixelFormat) return;
  if (APixelFormat != gpf24bit) {
    ABitmap->SetPixelFormat(APixelFormat);
    return;
  }
  // Widening to 24 bits converts the pixels; the old bytes are read from a copy so
  // that bitmaps sharing them keep theirs.
  const TBytes old = ABitmap->Data();
  const Integer w = std::max(ABitmap->Width(), 0), h = std::max(ABitmap->Height(), 0);
  // Palette and pixel size are read while the bitmap still has its old format, because the loop
  // below decodes the old bytes with them.
  const TGIFPalette pal = ABitmap->Palette();
  const Integer ps = ABitmap->PixelSize(), nPal = PaletteCount(pal);
  ABitmap->SetPixelFormat(gpf24bit);
  for (Integer y = 0; y < h; ++y) {
    // The old rows lie back to back without padding, so row y starts at y * w * ps.
    const Byte* s = old.data() + size_t(y) * size_t(w) * size_t(ps);
    Byte* d = ABitmap->ScanLine(y);
    for (Integer x = 0; x < w; ++x, s += ps, d += 3) {
      switch (from) {
        case gpf16bit: {
          const Cardinal v = Cardinal(s[0]) | Cardinal(s[1]) << 8;
          for (Integer k = 0; k < 3; ++k) {
            // Five bits per channel, blue lowest, which is also the byte order of the 24-bit row.
            // Adding f / 4 spreads the range to its full width: 31 gives 248 + 7 = 255 and 0 stays
            // 0.
            const Cardinal f = (v >> (5 * k)) & 0x1F;
            d[k] = Byte(f * 8 + f / 4);
          }
          break;
        }
        case gpf1bit:
        case gpf4bit:
        case gpf8bit: {
          // An index past the palette shows its first colour, as a frame imports it.
          const TGIFColor c = s[0] < nPal ? (*pal)[s[0]] : nPal > 0 ? (*pal)[0] : TGIFColor{0, 0, 0};
          d[0] = c.Blue;
          d[1] = c.Green;
          d[2] = c.Red;
          break;
        }
        default:  // 32 bits and the rest: blue, green, red, then a byte that is dropped
          std::memcpy(d, s, 3);
      }
    }
  }
}

TDIBWriter::TDIBWriter(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat, Integer AWidth, Integer AHeight,
                       const TGIFPalette& APalette)
    : TDIB(ABitmap, APixelFormat), FPalette(APalette), FHeight(AHeight), FWidth(AWidth) {
  // Both checks come before the bitmap is touched, so a refused format or size leaves it as it
  // was.
  if (APixelFormat != gpf8bit && APixelFormat != gpf24bit) RaiseGIFError(sGIFUnsupportedPixelFormat);
  if (AWidth == 0 || AHeight == 0) RaiseGIFError(sGIFInvalidDimensions);
  // The format first, so that a large bitmap is not sized at 24 bits on its way to 8.
  ABitmap->SetPixelFormat(APixelFormat);
  ABitmap->SetHeight(AHeight);
  ABitmap->SetWidth(AWidth);
  ABitmap->SetPalette(APalette);
}

// ---- Nearest colour -----------------------------------------------------------------------

Integer CopyPaletteEntries(const TGIFPalette& Palette, Integer Start, Integer Count, TGIFColor* Dest) {
  // The count is cut to what the palette holds past Start: 256 entries asked for from entry 10 of
  // a 16-colour palette copy 6. A Start past the end copies nothing and returns 0.
  const Integer n = std::max(0, std::min(Count, PaletteCount(Palette) - Start));
  if (n > 0) std::memcpy(Dest, Palette->data() + Start, size_t(n) * sizeof(TGIFColor));
  return n;
}

// The table has one slot for each 16-bit key, and -1 marks a key that has not been answered yet.
TFastColorLookup::TFastColorLookup(const TGIFPalette& Palette) : FPaletteEntries(256), FInverseLookup(65536, -1) {
  FColors = CopyPaletteEntries(Palette, 0, 256, FPaletteEntries.data());
  // The first entry of each key answers it without a search.
  for (Integer i = 0; i < FColors; ++i) {
    const TGIFColor& c = FPaletteEntries[size_t(i)];
    // The key keeps 5 bits of red, 6 of green and 5 of blue, with red lowest. Pure red gives 31,
    // pure green 63 << 5 = 2016 and pure blue 31 << 11 = 63488.
    const Cardinal key = Cardinal(c.Red >> 3) | Cardinal(c.Green >> 2) << 5 | Cardinal(c.Blue >> 3) << 11;
    // Palette colours that share a key leave the slot to the lowest index.
    if (FInverseLookup[key] < 0) FInverseLookup[key] = int16_t(i);
  }
}

// Scans the palette for the smallest squared distance and stores the answer under Key. The stored
// index then stands for every colour with that key, so the first colour searched decides for its
// near neighbours.
Integer TFastColorLookup::Search(Cardinal RGB, Cardinal Key) {
  const Integer r = Integer((RGB >> 16) & 0xFF), g = Integer((RGB >> 8) & 0xFF), b = Integer(RGB & 0xFF);
  // The start value is 3 * 256 * 256, above the largest possible distance of 3 * 255 * 255 =
  // 195075, so the first entry is always taken. The strict comparison below lets the lower index
  // win a tie.
  Integer best = 0, bestDist = 196608;
  for (Integer i = 0; i < FColors; ++i) {
    const TGIFColor& c = FPaletteEntries[size_t(i)];
    const Integer dr = c.Red - r, dg = c.Green - g, db = c.Blue - b;
    const Integer d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  FInverseLookup[Key] = int16_t(best);
  return best;
}

// ---- Mapping engines -----------------------------------------------------------------------

namespace {

// Damps the error that is added to a pixel. Up to 15 it passes unchanged, from 16 to 47 it grows
// at half rate, and from 48 on it stays at 32: an error of 30 becomes 16 + 14 / 2 = 23. The table
// is symmetric about index 255, which stands for error 0.
constexpr std::array<int16_t, 511> kGifErrorLimit = [] {
  std::array<int16_t, 511> t{};
  for (Integer e = 0; e <= 255; ++e) {
    const Integer v = e < 16 ? e : e < 48 ? 16 + (e - 16) / 2 : 32;
    t[size_t(255 + e)] = int16_t(v);
    t[size_t(255 - e)] = int16_t(-v);
  }
  return t;
}();

}  // namespace

Integer TDitherEngine::ErrorLimit(Integer E) { return kGifErrorLimit[size_t(std::clamp(E, -255, 255) + 255)]; }

TDitherEngine::TDitherEngine(Integer AWidth, TFastColorLookup* Lookup) : FLookup(Lookup), FWidth(AWidth) {}

// Must run before the first row, since the column and direction set here decide where Dither
// starts.
void TDitherEngine::Reset() {
  FDirection = 1;
  FColumn = 0;
}

Integer TDitherEngine::Dither(Cardinal RGB, TRGBTriple& Res) {
  // The engine owns the column: each call moves it one pixel in the current direction, and the
  // caller reads it back to find the next pixel.
  FColumn += FDirection;
  return FLookup->Lookup(RGB, Res);
}

void TDitherEngine::NextLine() {
  // Rows run alternately left to right and right to left. In a row 10 wide the column ends at 10,
  // and the next row then starts at 9 and ends at -1.
  FDirection = -FDirection;
  FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(Integer AWidth, TFastColorLookup* Lookup)
    : TDitherEngine(AWidth, Lookup) {
  // One spare entry on each side takes the shares that fall outside the picture, so Dither needs
  // no test at the row ends.
  for (auto& e : FErrors) e.assign(size_t(std::max(AWidth, 0)) + 2, 0);
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  for (auto& e : FErrors) std::fill(e.begin(), e.end(), 0);
  for (Integer k = 0; k < 3; ++k) FCurrent[k] = FBelow[k] = FBelowPrev[k] = 0;
}

// Spreads the error of each pixel as 7/16 to the next pixel, and 3/16, 5/16 and 1/16 to the row
// below, behind, under and ahead of it. Errors are held in sixteenths and divided when they are
// used. One row buffer per channel serves both rows, because an entry is overwritten for the next
// row after this row has read it.
Integer TFloydSteinbergDitherer::Dither(Cardinal RGB, TRGBTriple& Res) {
  const size_t at = size_t(FColumn + 1);  // entry 0 and Width + 1 are the spares
  const size_t behind = size_t(FColumn + 1 - FDirection);
  const Integer channel[3] = {Integer((RGB >> 16) & 0xFF), Integer((RGB >> 8) & 0xFF), Integer(RGB & 0xFF)};
  Integer value[3];
  for (Integer k = 0; k < 3; ++k) {
    // Rounded to nearest both ways: truncating negative sums toward zero would
    // drop darkening errors and brighten flat fields by about a level.
    const Integer e = (FCurrent[k] + FErrors[k][at] + 8) >> 4;
    value[k] = std::clamp(channel[k] + kGifErrorLimit[size_t(std::clamp(e, -255, 255) + 255)], 0, 255);
  }
  const Integer index =
      FLookup->Lookup(Cardinal(value[0]) << 16 | Cardinal(value[1]) << 8 | Cardinal(value[2]), Res);
  const Integer chosen[3] = {Res.rgbtRed, Res.rgbtGreen, Res.rgbtBlue};
  for (Integer k = 0; k < 3; ++k) {
    // The error is measured from the limited and clamped value, so whatever the limits cut off is
    // not passed on.
    const Integer err = value[k] - chosen[k];
    // The column behind in the row below now has all three of its shares.
    FErrors[k][behind] = FBelowPrev[k] + 3 * err;
    // These two carries hold the unfinished entries below. FBelowPrev gathers the share of 1 from
    // the pixel before and the 5 from this one, while FBelow keeps this pixel's share of 1 for the
    // column ahead. FBelow must be read here before it is replaced.
    FBelowPrev[k] = FBelow[k] + 5 * err;
    FBelow[k] = err;
    FCurrent[k] = 7 * err;
  }
  FColumn += FDirection;
  return index;
}

void TFloydSteinbergDitherer::NextLine() {
  // Dither stores a column's entry one pixel late, so the last column of the row is still in
  // FBelowPrev and is written here. This needs the old direction, and so comes before the base
  // method flips it.
  const Integer last = FColumn - FDirection;
  if (last >= 0 && last < FWidth)
    for (Integer k = 0; k < 3; ++k) FErrors[k][size_t(last + 1)] = FBelowPrev[k];
  for (Integer k = 0; k < 3; ++k) FCurrent[k] = FBelow[k] = FBelowPrev[k] = 0;
  TDitherEngine::NextLine();
}

// ---- Octree quantizer ------------------------------------------------------------------------

TOctreeNode::TOctreeNode(Integer Level, Integer ColorBits, Integer& LeafCount, TOctreeNode** ReducibleNodes) {
  // A node at full depth is a leaf and counts at once. Any other node joins the front of its
  // level's list, from which MergeDeepestNode picks nodes to fold. The list does not own them;
  // their parents do.
  IsLeaf = Level == ColorBits;
  if (IsLeaf) {
    ++LeafCount;
  } else {
    Next = ReducibleNodes[Level];
    ReducibleNodes[Level] = this;
  }
}

TOctreeNode::~TOctreeNode() {
  for (TOctreeNode* c : Child) delete c;
}

TColorQuantizer::TColorQuantizer(Integer MaxColors, Integer ColorBits)
    : FMaxColors(std::max(MaxColors, 1)), FColorBits(std::clamp(ColorBits, 1, 8)) {}

TColorQuantizer::~TColorQuantizer() { delete FTree; }

// Walks one level per colour bit, creating missing nodes, and adds the colour to the leaf it
// reaches. A folded node is a leaf too, so later colours under it stop there.
void TColorQuantizer::AddColor(Byte R, Byte G, Byte B) {
  if (!FTree) FTree = new TOctreeNode(0, FColorBits, FLeafCount, FReducibleNodes);
  TOctreeNode* node = FTree;
  for (Integer level = 0; !node->IsLeaf; ++level) {
    const Integer shift = 7 - level;
    // The child index takes one bit of each channel, highest first, as red 4, green 2, blue 1. The
    // colour (255, 128, 0) goes to child 6 at the root and to child 4 below it.
    const Integer i = ((R >> shift) & 1) << 2 | ((G >> shift) & 1) << 1 | ((B >> shift) & 1);
    if (!node->Child[i]) node->Child[i] = new TOctreeNode(level + 1, FColorBits, FLeafCount, FReducibleNodes);
    node = node->Child[i];
  }
  ++node->PixelCount;
  node->RedSum += R;
  node->GreenSum += G;
  node->BlueSum += B;
  while (FLeafCount > FMaxColors) MergeDeepestNode();
}

void TColorQuantizer::MergeDeepestNode() {
  // The deepest level with an inner node is folded first. Nothing below it is an inner node, so
  // all its children are leaves, and deleting them leaves no dangling entry in the lists.
  Integer level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[level]) --level;
  TOctreeNode* node = FReducibleNodes[level];
  if (!node) {  // nothing left to fold
    FLeafCount = std::min(FLeafCount, FMaxColors);
    return;
  }
  FReducibleNodes[level] = node->Next;
  Integer children = 0;
  for (TOctreeNode*& c : node->Child) {
    if (!c) continue;
    node->PixelCount += c->PixelCount;
    node->RedSum += c->RedSum;
    node->GreenSum += c->GreenSum;
    node->BlueSum += c->BlueSum;
    delete c;
    c = nullptr;
    ++children;
  }
  node->IsLeaf = true;
  // The children go and the node itself becomes a leaf: five children lower the count by 4. A
  // single child lowers it by 0, which is why AddColor repeats the merge until the limit holds.
  FLeafCount -= children - 1;
}

void TColorQuantizer::GetColorTable(std::vector<TGIFColor>& Colors) const {
  // Depth first, children in index order; an explicit stack keeps deep trees cheap.
  std::vector<const TOctreeNode*> stack;
  if (FTree) stack.push_back(FTree);
  while (!stack.empty()) {
    const TOctreeNode* n = stack.back();
    stack.pop_back();
    if (n->IsLeaf) {
      if (n->PixelCount > 0)
        Colors.push_back({Byte(n->RedSum / n->PixelCount), Byte(n->GreenSum / n->PixelCount),
                          Byte(n->BlueSum / n->PixelCount)});
      else
        Colors.push_back({0, 0, 0});
      continue;
    }
    // Pushed from 7 down to 0, so that child 0 is popped first.
    for (Integer i = 7; i >= 0; --i)
      if (n->Child[i]) stack.push_back(n->Child[i]);
  }
}

bool TDIBQuantizer::ProcessImage(TDIBReader* DIB) {
  TGifBitmap* b = DIB->Bitmap();
  const Integer w = b->Width(), h = b->Height();
  for (Integer y = 0; y < h; ++y) {
    const Byte* p = DIB->ScanLine(y);
    // Rows are blue, green, red, so the bytes are passed in reverse; the reader must have been
    // opened at 24 bits.
    for (Integer x = 0; x < w; ++x, p += 3) AddColor(p[2], p[1], p[0]);
  }
  return true;
}

TGIFPalette QuantizeToPalette(TDIBReader* Reader, Integer MaxColors, Integer ColorBits) {
  TDIBQuantizer q(MaxColors, ColorBits);
  q.ProcessImage(Reader);
  std::vector<TGIFColor> colors;
  q.GetColorTable(colors);
  // Unused places are filled with black, so the palette has exactly MaxColors entries when
  // MaxColors is positive.
  colors.resize(size_t(std::max(MaxColors, 0)), TGIFColor{0, 0, 0});
  return std::make_shared<const std::vector<TGIFColor>>(std::move(colors));
}

// ---- Conversion ----------------------------------------------------------------------------

std::unique_ptr<TGifBitmap> ConvertToIndexed(TGifBitmap* Source, TColorReduction Reduction, TDitherMode Dither,
                                             Integer ReductionBits, const TGIFPalette& Palette) {
  auto result = std::make_unique<TGifBitmap>();
  // The source is read through a bitmap of its own: widening to 24 bits makes new
  // bytes and leaves the caller's as they were.
  TGifBitmap work;
  work.Assign(Source);
  work.SetPalette(Source->Palette());
  TDIBReader reader(&work, gpf24bit);
  if (Reduction == rmNone) {
    result->Assign(&work);
    result->SetPixelFormat(gpf24bit);
    return result;
  }
  const TGIFPalette target =
      Reduction == rmQuantize ? QuantizeToPalette(&reader, 1 << std::clamp(ReductionBits, 1, 8), 6) : Palette;
  TFastColorLookup lookup(target);
  const Integer w = std::max(work.Width(), 0), h = std::max(work.Height(), 0);
  // Without colours or pixels the result stays an empty bitmap, and no writer is created, since it
  // would raise an error for a zero size.
  if (lookup.Colors() == 0 || w == 0 || h == 0) return result;
  std::unique_ptr<TDitherEngine> engine(Dither == dmFloydSteinberg ? new TFloydSteinbergDitherer(w, &lookup)
                                                                   : new TDitherEngine(w, &lookup));
  TDIBWriter writer(result.get(), gpf8bit, w, h, target);
  engine->Reset();
  TRGBTriple res;
  for (Integer y = 0; y < h; ++y) {
    const Byte* s = reader.ScanLine(y);
    Byte* d = writer.ScanLine(y);
    // The engine chooses the order of the pixels. The loop ends when its column leaves the row on
    // either side, and NextLine brings it back in.
    for (Integer x = engine->Column(); x >= 0 && x < w; x = engine->Column()) {
      const Byte* p = s + size_t(x) * 3;
      // Packs red into the high byte and blue into the low one, the layout Search and the ditherer
      // take apart.
      d[x] = Byte(engine->Dither(Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16, res));
    }
    engine->NextLine();
  }
  return result;
}
