// The GIF pixel buffer, frames and the image.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "imaging/htgif.h"

// Holds the decoded picture: an image owns frames, each frame owns its index bytes, extensions and
// local colour table, and bitmaps are built from these on request. Loading clears the image, then
// reads the header, the frames and the trailer. The indices are the master copy, so code that
// changes them or their colours drops the cached bitmaps and palettes. Pixel memory is counted per
// image in FPixelsAllocated, and whatever resizes a frame's data has to keep that sum right. The
// canvas is composed forwards, frame by frame, and starts again when an earlier frame is asked
// for.
VM_IMPLEMENT_CLASS(TGifBitmap)
VM_IMPLEMENT_CLASS(THtGIFFrame)
VM_IMPLEMENT_CLASS(TGIFImageList)
VM_IMPLEMENT_CLASS(THtGifImage)

namespace {

// The 32-bit pixel of every index, opaque: red, green, blue, alpha bytes, or blue
// first with ABlueFirst. Indices past the palette take its last colour.
void GifOpaqueLut(const TGIFPalette& P, bool ABlueFirst, Cardinal* Lut) {
  const Integer n = PaletteCount(P);
  for (Integer i = 0; i < 256; ++i) {
    // Without a palette every index becomes opaque black.
    const TGIFColor c = n > 0 ? (*P)[size_t(std::min(i, n - 1))] : TGIFColor{0, 0, 0};
    const Byte first = ABlueFirst ? c.Blue : c.Red, third = ABlueFirst ? c.Red : c.Blue;
    Lut[i] = Cardinal(first) | Cardinal(c.Green) << 8 | Cardinal(third) << 16 | 0xFF000000u;
  }
}

}  // namespace

// ---- Pixel buffer -------------------------------------------------------------------------

Integer TGifBitmap::PixelSize() const {
  switch (FPixelFormat) {
    case gpf8bit: return 1;
    case gpf16bit: return 2;
    case gpf24bit: return 3;
    // Formats without a case take four bytes per pixel. That includes the 1-bit and 4-bit ones,
    // whose index sits in the first of the four.
    default: return 4;
  }
}

void TGifBitmap::Resize() {
  const size_t n = size_t(std::max(FWidth, 0)) * size_t(std::max(FHeight, 0)) * size_t(PixelSize());
  // Assign lets bitmaps share one buffer, so a shared one is copied before its size changes;
  // otherwise the other bitmap's pixels would change size too.
  if (FData.use_count() > 1) FData = std::make_shared<TBytes>(*FData);  // a size change unshares
  // The bytes aren't rearranged for a new row length, so format and size should be set before
  // pixels are written.
  FData->resize(n, 0);
}

void TGifBitmap::SetWidth(Integer Value) {
  FWidth = Value;
  Resize();
}

void TGifBitmap::SetHeight(Integer Value) {
  FHeight = Value;
  Resize();
}

void TGifBitmap::SetPixelFormat(THtGIFPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  Resize();
}

Cardinal TGifBitmap::GetPixel(Integer Col, Integer Row) {
  const Byte* p = GetScanLine(Row) + size_t(Col) * PixelSize();
  switch (FPixelFormat) {
    case gpf8bit: return p[0];
    case gpf16bit: return Cardinal(p[0]) | Cardinal(p[1]) << 8;
    case gpf24bit: return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16;
    default: return 0;
  }
}

void TGifBitmap::Fill(Cardinal AColor) { FillRect(TRect{0, 0, FWidth, FHeight}, AColor); }

void TGifBitmap::FillRect(const TRect& R, Cardinal AColor) {
  // Index formats are left untouched, since a colour value has no meaning as an index.
  if (FPixelFormat != gpf24bit && FPixelFormat != gpf32bit) return;
  const Integer ps = PixelSize();
  const Byte c[4] = {Byte(AColor), Byte(AColor >> 8), Byte(AColor >> 16), Byte(AColor >> 24)};
  // The rectangle is clipped to the bitmap, and an inverted or outside one fills nothing.
  const Integer x0 = std::max(R.Left, 0), x1 = std::min(R.Right, FWidth);
  const Integer y0 = std::max(R.Top, 0), y1 = std::min(R.Bottom, FHeight);
  if (x0 >= x1) return;
  for (Integer y = y0; y < y1; ++y) {
    Byte* p = GetScanLine(y) + size_t(x0) * ps;
    if (ps == 4) {
      Cardinal v;
      std::memcpy(&v, c, 4);
      for (Integer x = x0; x < x1; ++x, p += 4) std::memcpy(p, &v, 4);
    } else {
      for (Integer x = x0; x < x1; ++x, p += 3) std::memcpy(p, c, 3);
    }
  }
}

Cardinal TGifBitmap::GetTransparentColor() const {
  // A transparent index is looked up in the palette, held to its last entry; without an index or a
  // palette the stored colour is returned.
  if (FTransparent && FTransparentIndex >= 0 && PaletteCount(FPalette) > 0)
    return GIFColorToColor((*FPalette)[size_t(std::min(FTransparentIndex, PaletteCount(FPalette) - 1))]);
  return FTransparentColor;
}

void TGifBitmap::Assign(TPersistent* Source) {
  if (!Source || !Source->Is<TGifBitmap>()) RaiseGIFError(sGIFIncompatibleTypes);
  auto* src = static_cast<TGifBitmap*>(Source);
  if (src == this) return;
  // Pixels and palette are shared with the source, not copied, which makes this cheap even for
  // large pictures. Resize separates the buffers when a size changes.
  FData = src->FData;
  FPalette = src->FPalette;
  FWidth = src->GetWidth();
  FHeight = src->GetHeight();
  FPixelFormat = src->FPixelFormat;
}

void TGifBitmap::SetBits(const TBytes& AData, Integer ABitsPerPixel, bool Flip) {
  if (ABitsPerPixel == 2) return;
  // 16 and 32 bits are stored as 24, and 1 and 4 bits as one index byte per pixel. For other
  // depths the caller must already have set a matching pixel format, as rows are copied as they
  // stand.
  if (ABitsPerPixel == 16 || ABitsPerPixel == 32) SetPixelFormat(gpf24bit);
  if (ABitsPerPixel == 1 || ABitsPerPixel == 4) SetPixelFormat(gpf8bit);
  const Integer w = std::max(FWidth, 0);
  // Source rows are padded to a multiple of four bytes: ten pixels of 4 bits take 40 bits, rounded
  // up to 64, so the stride is 8.
  const size_t stride = ((size_t(w) * size_t(std::max(ABitsPerPixel, 0)) + 31) & ~size_t(31)) / 8;
  // The last row may come without its padding, so the test below asks for the bytes in use, 5 in
  // that example, and not the full stride.
  size_t need;  // bytes of a source row that are read
  switch (ABitsPerPixel) {
    case 16: need = size_t(w) * 2; break;
    case 32: need = size_t(w) * 4; break;
    case 1: need = (size_t(w) + 7) / 8; break;
    case 4: need = (size_t(w) + 1) / 2; break;
    default: need = size_t(w) * PixelSize();
  }
  for (Integer r = 0; r < FHeight; ++r) {
    const size_t at = size_t(r) * stride;
    if (at + need > AData.size() || need == 0) break;  // rows not covered stay zero
    const Byte* s = AData.data() + at;
    Byte* d = GetScanLine(Flip ? FHeight - 1 - r : r);
    switch (ABitsPerPixel) {
      case 16:
        for (Integer x = 0; x < w; ++x, d += 3) {
          const Cardinal v = Cardinal(s[2 * x]) | Cardinal(s[2 * x + 1]) << 8;
          for (Integer k = 0; k < 3; ++k) {
            const Cardinal f = (v >> (5 * k)) & 0x1F;
            // Spreads five bits over the full byte range: 0 stays 0, 16 becomes 128 + 4 = 132, and
            // 31 becomes 248 + 7 = 255.
            d[k] = Byte(f * 8 + f / 4);
          }
        }
        break;
      case 32:
        for (Integer x = 0; x < w; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
        break;
      case 1:
        // The leftmost pixel is the highest bit of its byte.
        for (Integer x = 0; x < w; ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        // Even pixels are in the high half of the byte and odd ones in the low half.
        for (Integer x = 0; x < w; ++x) d[x] = x & 1 ? s[x >> 1] & 0x0F : s[x >> 1] >> 4;
        break;
      default:
        std::memcpy(d, s, need);
    }
  }
}

// ---- Frames -----------------------------------------------------------------------------

THtGIFFrame::THtGIFFrame(THtGifImage* AImage)
    : THtGIFPart(AImage), FColorTable(new TGIFLocalColorTable(this)), FExtensions(new TGIFExtensionList(this)) {
  FImageDescriptor.Separator = ',';
  // A new frame joins its image at once, so code that creates one and then fails has to delete it,
  // which also takes it out of the list.
  AImage->Frames()->Add(this);
}

THtGIFFrame::~THtGIFFrame() {
  // Does nothing when the list itself is deleting the frame, because the back pointer has been
  // cleared by then.
  if (FImage->Frames()) FImage->Frames()->Remove(this);
  Clear();
}

void THtGIFFrame::Clear() {
  FExtensions->Clear();
  FColorTable->Clear();
  // The pixels are given back and emptied before SetBounds, which subtracts the data size again
  // when the area becomes 0 and by then finds nothing to subtract.
  FImage->FPixelsAllocated -= Int64(FData.size());
  TBytes().swap(FData);
  SetBounds(0, 0, 0, 0);
  FGCE = nullptr;
  FBitmap.reset();
  FLocalPalette = nullptr;
}

Byte THtGIFFrame::FillValue() const { return Transparent() ? FGCE->TransparentColorIndex() : 0; }

void THtGIFFrame::AllocateData() {
  const Int64 n = Int64(Width()) * Height();
  if (n > FImage->FMaxPixels) RaiseGIFError(sGIFInvalidSize);
  // Only the difference is reserved: going from 100 to 250 pixels asks for 150 more, and shrinking
  // gives some back.
  FImage->ReservePixels(n - Int64(FData.size()));
  // All old pixels are overwritten. A transparent frame starts out fully transparent, any other
  // with index 0.
  FData.assign(size_t(n), FillValue());
}

// Allocates pixels on first use, for a frame that has a size but no data yet. A frame with no area
// raises.
void THtGIFFrame::NeedData() {
  if (FData.empty()) AllocateData();
  if (FData.empty()) RaiseGIFError(sGIFImageIsEmpty);
}

void THtGIFFrame::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Everything is checked before a field changes, so a refused call leaves the frame as it was.
  // Right and bottom edges may reach 65535 but not pass it.
  if (ALeft < 0 || ATop < 0 || AWidth < 0 || AHeight < 0 || ALeft + AWidth > 65535 || ATop + AHeight > 65535 ||
      Int64(AWidth) * AHeight > FImage->FMaxPixels)
    RaiseGIFError(sGIFInvalidSize);
  const bool resized = AWidth != Width() || AHeight != Height();
  FImageDescriptor.Left = Word(ALeft);
  FImageDescriptor.Top = Word(ATop);
  FImageDescriptor.Width = Word(AWidth);
  FImageDescriptor.Height = Word(AHeight);
  // A new size discards the pixels, whereas a mere move keeps them. The descriptor is filled in
  // first because AllocateData takes the size from it.
  if (resized) {
    FBitmap.reset();
    if (Int64(AWidth) * AHeight > 0) {
      AllocateData();
    } else {
      FImage->FPixelsAllocated -= Int64(FData.size());
      TBytes().swap(FData);
    }
  }
  // The screen grows to hold the frame and doesn't shrink when the frame gets smaller or moves
  // back.
  if (ALeft + AWidth > FImage->Width()) FImage->SetWidth(ALeft + AWidth);
  if (ATop + AHeight > FImage->Height()) FImage->SetHeight(ATop + AHeight);
}

void THtGIFFrame::SetInterlaced(bool V) {
  FImageDescriptor.PackedFields = V ? FImageDescriptor.PackedFields | 0x40 : FImageDescriptor.PackedFields & ~0x40;
}

// A local table with colours wins over the global one. If both are empty the local one is
// returned, so the result isn't null and new colours go into the frame's own table.
TGIFColorTable* THtGIFFrame::ActiveColorTable() const {
  if (FColorTable->Count() > 0) return FColorTable.get();
  if (FImage->GlobalColorTable()->Count() > 0) return FImage->GlobalColorTable();
  return FColorTable.get();
}

Byte* THtGIFFrame::GetScanline(Integer Y) {
  if (Y < 0 || Y >= Height()) RaiseGIFError(sGIFPixelOutOfRange);
  NeedData();
  return FData.data() + size_t(Y) * size_t(Width());
}

Byte THtGIFFrame::GetPixel(Integer X, Integer Y) {
  if (X < 0 || X >= Width()) RaiseGIFError(sGIFPixelOutOfRange);
  return GetScanline(Y)[X];
}

void THtGIFFrame::SetPixel(Integer X, Integer Y, Byte Value) {
  if (X < 0 || X >= Width()) RaiseGIFError(sGIFPixelOutOfRange);
  Byte* p = GetScanline(Y) + X;
  // Writing the value already there returns early, which keeps the cached bitmap and skips the
  // colour check.
  if (*p == Value) return;
  if (Value >= ActiveColorTable()->Count()) RaiseGIFError(sGIFColorNotInTable);
  FBitmap.reset();
  *p = Value;
}

TGIFPalette THtGIFFrame::Palette() {
  // Searched from the most specific source on: the held bitmap, the cached export, the local
  // table, then the image. The image may ask its first frame in turn; its guard flag stops that
  // circle.
  if (FBitmap && PaletteCount(FBitmap->Palette()) > 0) return FBitmap->Palette();
  if (PaletteCount(FLocalPalette) > 0) return FLocalPalette;
  if (FColorTable->Count() > 0) return FLocalPalette = FColorTable->ExportPalette();
  return FImage->Palette();
}

void THtGIFFrame::SetPalette(const TGIFPalette& Value) {
  if (Value == FLocalPalette) return;
  // A bitmap built with another palette would show stale colours, so it is dropped. Palettes are
  // compared by pointer, not by content.
  if (FBitmap && FBitmap->Palette() != Value) FBitmap.reset();
  FLocalPalette = Value;
}

std::unique_ptr<TGifBitmap> THtGIFFrame::BuildBitmap() {
  auto b = std::make_unique<TGifBitmap>();
  if (Empty()) {
    b->SetWidth(Width());
    b->SetHeight(Height());
    b->SetPalette(Palette());
    return b;
  }
  const TGIFPalette pal = Palette();
  // Format and size come before ScanLine and the copy, as they determine the buffer that receives
  // the pixels.
  b->SetPixelFormat(gpf8bit);
  b->SetWidth(Width());
  b->SetHeight(Height());
  b->SetPalette(pal);
  b->SetTransparent(Transparent());
  if (Transparent()) b->SetTransparentIndex(FGCE->TransparentColorIndex());
  // Indices past the palette are lowered to its last entry: with four colours, a pixel of 9 is
  // stored as 3. Without a palette every pixel becomes 0.
  const Byte last = Byte(std::max(PaletteCount(pal) - 1, 0));
  Byte* d = b->ScanLine(0);
  const Byte* s = FData.data();
  if (last == 255)
    std::memcpy(d, s, FData.size());  // every index is in the palette
  else
    for (size_t i = 0, n = FData.size(); i < n; ++i) d[i] = std::min(s[i], last);
  return b;
}

// Builds the bitmap on first use and returns null for an empty frame. The frame keeps ownership,
// and the pointer is good only until the cache is dropped.
TGifBitmap* THtGIFFrame::Bitmap() {
  if (!FBitmap && !Empty()) FBitmap = BuildBitmap();
  return FBitmap.get();
}

void THtGIFFrame::SetBitmap(TGifBitmap* Value) {
  // Null only drops the cache and leaves the indices alone; a bitmap replaces the whole content of
  // the frame through Assign.
  FBitmap.reset();
  if (Value) Assign(Value);
}

void THtGIFFrame::SetHasBitmap(bool V) {
  if (V)
    Bitmap();
  else
    FBitmap.reset();
}

bool THtGIFFrame::Transparent() const { return FGCE && FGCE->Transparent(); }

void THtGIFFrame::MakeTransparent(Integer ColorIndex) {
  // The result of new isn't stored because the constructor adds the block to the frame's list and
  // sets FGCE itself.
  if (!FGCE) new TGIFGraphicControlExtension(this);
  FGCE->SetTransparent(true);
  FGCE->SetTransparentColorIndex(ColorIndex);
}

// A missing control block and a stored delay of 0 both give 10, so callers don't get a zero time
// from an unset delay.
Integer THtGIFFrame::Delay() const { return FGCE && FGCE->Delay() != 0 ? FGCE->Delay() : 10; }

void THtGIFFrame::SetDelay(Integer V) {
  if (!FGCE) new TGIFGraphicControlExtension(this);
  FGCE->SetDelay(Word(V));
}

THtGIFVersion THtGIFFrame::GetVersion() const {
  // The sort flag of a colour table exists only in the later format; otherwise the extensions
  // decide, and the search stops once one needs it.
  if (FColorTable->Optimized()) return gv89a;
  THtGIFVersion v = gv87a;
  for (Integer i = 0; i < FExtensions->Count() && v < gv89a; ++i) v = std::max(v, FExtensions->Items(i)->Version());
  return v;
}

void THtGIFFrame::AssignTo(TPersistent* Dest) {
  if (Dest && Dest->Is<TGifBitmap>())
    Dest->Assign(Bitmap());
  else
    THtGIFPart::AssignTo(Dest);
}

void THtGIFFrame::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (Source->Is<TGifBitmap>()) {
    AssignBitmap(static_cast<TGifBitmap*>(Source));
    return;
  }
  if (!Source->Is<THtGIFFrame>()) {
    THtGIFPart::Assign(Source);
    return;
  }
  auto* src = static_cast<THtGIFFrame*>(Source);
  Clear();
  if (src->Empty()) return;
  FImageDescriptor = src->FImageDescriptor;
  // Reserved before the pixels are copied, so a frame that would exceed the image's total is
  // refused without allocating.
  FImage->ReservePixels(Int64(src->FData.size()));
  FData = src->FData;
  // Takes the table the source really uses, so a frame that relied on its image's global colours
  // carries them along as a local table.
  FColorTable->Assign(src->ActiveColorTable());
  FExtensions->Assign(src->FExtensions.get());
  if (src->FBitmap) {
    FBitmap = std::make_unique<TGifBitmap>();
    FBitmap->Assign(src->FBitmap.get());
  }
  // The frame keeps to the screen of its new image.
  if (Left() + Width() > FImage->Width()) FImage->SetWidth(Left() + Width());
  if (Top() + Height() > FImage->Height()) FImage->SetHeight(Top() + Height());
}

// Indexed bitmaps (1, 4 or 8 bits) hold one index byte at the start of every pixel,
// as the pixel buffer lays them out; other formats go through colour reduction.
void THtGIFFrame::AssignBitmap(TGifBitmap* Source) {
  // Rebuilds the frame from a bitmap: old content goes first, then the size is set, indices and
  // colours are filled in, and transparency is marked last, when the table is complete.
  Clear();
  const Int64 w64 = std::abs(Int64(Source->Width())), h64 = std::abs(Int64(Source->Height()));
  // A bitmap of negative size holds no rows to read.
  if (w64 == 0 || h64 == 0 || Int64(Source->Data().size()) < w64 * h64 * Source->PixelSize()) return;
  if (w64 > 65535 || h64 > 65535) RaiseGIFError(sGIFInvalidSize);
  const Integer w = Integer(w64), h = Integer(h64);
  SetBounds(0, 0, w, 0);
  SetBounds(0, 0, w, h);
  const THtGIFPixelFormat from = Source->PixelFormat();
  const bool indexed = from == gpf1bit || from == gpf4bit || from == gpf8bit;
  std::unique_ptr<TGifBitmap> b;
  if (indexed) {
    b = std::make_unique<TGifBitmap>();
    // Shares the source's buffer, so an indexed bitmap needs no copy of its pixels here.
    b->Assign(Source);
  } else {
    b = ConvertToIndexed(Source, FImage->ColorReduction(), FImage->DitherMode(), FImage->ReductionBits(),
                         Source->Palette());
    // No target colours (a palette reduction without a palette): no pixels either.
    if (b->Width() != w || b->Height() != h) {
      Clear();
      return;
    }
  }
  const THtGIFPixelFormat format = b->PixelFormat();
  // The step between pixels: 1 for 8-bit bitmaps, 4 for the 1-bit and 4-bit formats.
  const Integer ps = b->PixelSize();
  const TGIFPalette pal = b->Palette();
  NeedData();
  if (format == gpf1bit || format == gpf4bit || format == gpf8bit) {
    FColorTable->ImportPalette(pal);
    const Integer n = FColorTable->Count();
    for (Integer y = 0; y < h; ++y) {
      const Byte* s = b->ScanLine(y);
      Byte* d = FData.data() + size_t(y) * size_t(w);
      // An index the palette doesn't cover becomes 0, so the frame holds only indices its table
      // can answer.
      for (Integer x = 0; x < w; ++x, s += ps) d[x] = *s < n ? *s : 0;
    }
  } else {
    // True colour: colours numbered as they first appear, rows from the top.
    TDIBReader reader(b.get(), gpf24bit);
    // Remembers the index given to each colour, which saves searching the table for every pixel. A
    // 257th colour makes Add raise.
    std::unordered_map<Cardinal, Byte> seen;
    for (Integer y = 0; y < h; ++y) {
      const Byte* s = b->ScanLine(y);
      Byte* d = FData.data() + size_t(y) * size_t(w);
      for (Integer x = 0; x < w; ++x, s += 3) {
        // The pixel's third byte goes to the low end of the key, the order that the colour table's
        // Add expects.
        const Cardinal key = Cardinal(s[2]) | Cardinal(s[1]) << 8 | Cardinal(s[0]) << 16;
        auto it = seen.find(key);
        if (it == seen.end()) it = seen.emplace(key, Byte(FColorTable->Add(key))).first;
        d[x] = it->second;
      }
    }
  }
  // The drawing bitmap is rebuilt from the indices when asked for.
  FBitmap.reset();
  FLocalPalette = nullptr;
  // A transparent source marks its colour when the new table holds it; a reduced
  // picture is looked up the same way.
  if (Source->Transparent()) {
    // The top byte is masked off before the search, since the table holds only red, green and
    // blue.
    const Integer t = FColorTable->IndexOf(Source->TransparentColor() & 0xFFFFFF);
    if (t >= 0) MakeTransparent(t);
  }
}

void THtGIFFrame::LoadFromStream(TStream* Stream) {
  Clear();
  FExtensions->LoadFromStream(Stream);
  Byte next = 0;
  if (Stream->Read(&next, 1) != 1) return;
  Stream->Seek(-1, soCurrent);
  // The trailer or a zero byte means that no image follows. The frame then holds just its
  // extensions, and the list decides whether to keep it.
  if (next == 0x3B || next == 0) return;
  StreamReadExact(Stream, &FImageDescriptor, 10);
  if (FImageDescriptor.Separator != ',') RaiseGIFError(sGIFInvalidData);
  // A descriptor without width or height takes the size of the whole screen.
  if (FImageDescriptor.Width == 0 || FImageDescriptor.Height == 0) {
    FImageDescriptor.Width = Word(FImage->Width());
    FImageDescriptor.Height = Word(FImage->Height());
  }
  // Refused before its table and pixels are read: a frame must end within 65535.
  if (Left() + Width() > 65535 || Top() + Height() > 65535) RaiseGIFError(sGIFInvalidSize);
  if (FImageDescriptor.PackedFields & 0x80) FColorTable->LoadFromStream(Stream, 2 << (FImageDescriptor.PackedFields & 7));
  ReadImageData(Stream);
  // The size hasn't changed, so the decoded pixels stay; the call checks the limits and widens the
  // screen to hold the frame.
  if (!Empty()) SetBounds(Left(), Top(), Width(), Height());
}

void THtGIFFrame::SaveToStream(TStream* Stream) {
  FExtensions->SaveToStream(Stream);
  if (Empty()) return;
  // Only interlacing (0x40) and bit 0x10 survive from the old flags; the rest follows from the
  // present table. Five unsorted local colours give 0x80 | 2 = 0x82.
  Byte f = FImageDescriptor.PackedFields & (0x40 | 0x10);
  if (FColorTable->Count() > 0) {
    f |= 0x80;
    if (FColorTable->Optimized()) f |= 0x20;
    f |= Byte((FColorTable->BitsPerPixel() - 1) & 7);
  }
  FImageDescriptor.PackedFields = f;
  Stream->Write(&FImageDescriptor, 10);
  FColorTable->SaveToStream(Stream);
  WriteImageData(Stream);
}

void TGIFImageList::LoadFromStream(TStream* Stream) {
  for (;;) {
    Byte b = 0;
    // Zero bytes between blocks are skipped, which tolerates padding or a surplus terminator.
    do {
      if (Stream->Read(&b, 1) != 1) return;
    } while (b == 0);
    if (b == 0x3B) {
      // The trailer is put back because THtGifImage::LoadFromStream reads it.
      Stream->Seek(-1, soCurrent);
      return;
    }
    // Any other byte ends the list without an error, so the frames read so far are kept.
    if (b != 0x21 && b != 0x2C) return;
    Stream->Seek(-1, soCurrent);
    auto* f = new THtGIFFrame(FImage);
    try {
      f->LoadFromStream(Stream);
    } catch (...) {
      delete f;
      throw;
    }
    // The constructor has already added the frame, so deleting it also unlinks it. Extensions at
    // the end of the file without an image keep their frame.
    if (f->Empty() && f->Extensions()->Count() == 0) delete f;
  }
}

// ---- Image ------------------------------------------------------------------------------

THtGifImage::THtGifImage() : FFrames(new TGIFImageList(this)), FHeader(new TGIFHeader(this)) { Clear(); }

THtGifImage::~THtGifImage() {
  // The frames must go while the header still exists: clearing a frame calls SetBounds, which asks
  // the image for its size.
  Clear();
  FFrames.reset();
}

void THtGifImage::Clear() {
  FreeCanvas();
  FFrames->Clear();
  FHeader->ColorTable()->Clear();
  FHeader->SetWidth(0);
  FHeader->SetHeight(0);
  FHeader->Prepare();
  FGlobalPalette = nullptr;
  FFrameIndex = -1;
  // The frames gave back their pixels as they were deleted; the sum is set to 0 so that a new load
  // starts with the full allowance.
  FPixelsAllocated = 0;
}

void THtGifImage::ReservePixels(Int64 N) {
  // Limits the sum over all frames, on top of the limit for a single one. Negative amounts give
  // pixels back and aren't refused.
  if (N > 0 && FPixelsAllocated + N > FMaxTotalPixels) RaiseGIFError(sGIFInvalidSize);
  FPixelsAllocated += N;
}

void THtGifImage::LoadFromStream(TStream* Stream) {
  Clear();
  FHeader->LoadFromStream(Stream);
  FFrames->LoadFromStream(Stream);
  // StreamReadByte accepts the end of the stream, so a file without a trailer still loads.
  StreamReadByte(Stream);  // the trailer
}

void THtGifImage::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void THtGifImage::SaveToStream(TStream* Stream) {
  FHeader->SaveToStream(Stream);
  FFrames->SaveToStream(Stream);
  StreamWriteByte(Stream, 0x3B);
}

void THtGifImage::SaveToFile(const String& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

// Appends a copy of a frame, a bitmap or every frame of an image, and returns the last one added,
// or null for an image without frames. If a copy fails, the frames appended before it stay.
THtGIFFrame* THtGifImage::Add(TPersistent* Source) {
  if (!Source) RaiseGIFError(sGIFUnsupportedClass);
  THtGIFFrame* last = nullptr;
  const auto addOne = [&](TPersistent* S) {
    auto* f = new THtGIFFrame(this);
    try {
      f->Assign(S);
    } catch (...) {
      delete f;
      throw;
    }
    last = f;
  };
  if (Source->Is<THtGifImage>()) {
    auto* src = static_cast<THtGifImage*>(Source);
    // The count is taken once before the loop, so adding an image to itself ends after the
    // original frames.
    for (Integer i = 0, n = src->FFrames->Count(); i < n; ++i) addOne(src->FFrames->Frames(i));
  } else if (Source->Is<THtGIFFrame>() || Source->Is<TGifBitmap>()) {
    addOne(Source);
  } else {
    RaiseGIFError(sGIFUnsupportedClass);
  }
  FreeCanvas();
  return last;
}

void THtGifImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (Source->Is<THtGifImage>()) {
    auto* src = static_cast<THtGifImage*>(Source);
    Clear();
    FHeader->Assign(src->FHeader.get());
    FDrawBackgroundColor = src->FDrawBackgroundColor;
    FColorReduction = src->FColorReduction;
    FDitherMode = src->FDitherMode;
    Add(src);
    return;
  }
  Clear();
  auto* f = new THtGIFFrame(this);
  try {
    f->Assign(Source);
  } catch (const EConvertError&) {
    // The bitmap and frame routes don't know this class. The trial frame is removed and the base
    // class handles the source.
    delete f;
    TPersistent::Assign(Source);
  } catch (...) {
    delete f;
    throw;
  }
}

THtGIFVersion THtGifImage::Version() const {
  THtGIFVersion v = gvUnknown;
  for (Integer i = 0; i < FFrames->Count() && v < gv89a; ++i) v = std::max(v, FFrames->Frames(i)->Version());
  return v;
}

Integer THtGifImage::ColorResolution() const {
  Integer r = FHeader->BitsPerPixel() - 1;
  for (Integer i = 0; i < FFrames->Count(); ++i) r = std::max(r, FFrames->Frames(i)->ColorResolution());
  return r;
}

Integer THtGifImage::BitsPerPixel() const {
  Integer r = FHeader->BitsPerPixel();
  for (Integer i = 0; i < FFrames->Count(); ++i) r = std::max(r, FFrames->Frames(i)->BitsPerPixel());
  return r;
}

void THtGifImage::SetBackgroundColorIndex(Byte V) {
  if (V == BackgroundColorIndex()) return;
  FHeader->SetBackgroundColorIndex(V);
  Pack();
}

void THtGifImage::SetBackgroundColor(Cardinal V) {
  // The present colour is asked for only when the table holds colours, as looking one up in an
  // empty table raises.
  if (FHeader->ColorTable()->Count() > 0 && V == BackgroundColor()) return;
  FHeader->SetBackgroundColor(V);
  Pack();
}

void THtGifImage::SetAspectRatio(Byte V) {
  if (V == AspectRatio()) return;
  FHeader->SetAspectRatio(V);
  Pack();
}

void THtGifImage::SetReductionBits(Integer V) {
  if (V < 3 || V > 8) RaiseGIFError(sGIFInvalidBitsPerPixel);
  FReductionBits = V;
}

bool THtGifImage::IsTransparent() const {
  for (Integer i = 0; i < FFrames->Count(); ++i)
    if (FFrames->Frames(i)->Transparent()) return true;
  return false;
}

void THtGifImage::SetWidth(Integer V) {
  if (V < 0 || V > 65535) V = 0;
  // The screen is never narrower than its frames: asking for 100 with a frame that ends at 120
  // gives 120. A value out of range counts as 0, which gives the tightest fit.
  for (Integer i = 0; i < FFrames->Count(); ++i) V = std::max(V, FFrames->Frames(i)->BoundsRect().Right);
  if (V == FHeader->Width()) return;
  FHeader->SetWidth(Word(V));
  // The canvas was made for the old width and has to be composed anew.
  FreeCanvas();
}

void THtGifImage::SetHeight(Integer V) {
  if (V < 0 || V > 65535) V = 0;
  for (Integer i = 0; i < FFrames->Count(); ++i) V = std::max(V, FFrames->Frames(i)->BoundsRect().Bottom);
  if (V == FHeader->Height()) return;
  FHeader->SetHeight(Word(V));
  FreeCanvas();
}

Integer THtGifImage::LoopCount() const {
  for (Integer i = 0; i < FFrames->Count(); ++i) {
    const TGIFExtensionList* e = FFrames->Frames(i)->Extensions();
    for (Integer k = 0; k < e->Count(); ++k)
      if (e->Items(k)->Is<TGIFAppExtNSLoop>()) {
        const Integer loops = static_cast<TGIFAppExtNSLoop*>(e->Items(k))->Loops();
        // The stored number counts repeats, so 2 means three showings. A stored 0 means endless
        // and is passed on as 0, while an image without the block plays once.
        return loops == 0 ? 0 : loops + 1;
      }
  }
  return 1;
}

Cardinal THtGifImage::EffectiveBackgroundColor() const {
  if (FDrawBackgroundColor != kGifNoColor) return FDrawBackgroundColor;
  if (GlobalColorTable()->Count() == 0) return 0xFFFFFFFF;
  return BackgroundColor();
}

TGIFPalette THtGifImage::Palette() {
  // The first frame asks the image when it has no colours of its own. If no table has any, the two
  // would call each other for ever, so the second entry raises.
  if (IsInsideGetPalette) RaiseGIFError(sGIFNoColorTable);
  IsInsideGetPalette = true;
  struct Reset {
    bool& Flag;
    // Clears the flag on every way out, including an exception from the frame.
    ~Reset() { Flag = false; }
  } reset{IsInsideGetPalette};
  if (FBitmap && PaletteCount(FBitmap->Palette()) > 0) return FBitmap->Palette();
  if (PaletteCount(FGlobalPalette) > 0) return FGlobalPalette;
  if (GlobalColorTable()->Count() > 0) return FGlobalPalette = GlobalColorTable()->ExportPalette();
  if (FFrames->Count() > 0) return FFrames->Frames(0)->Palette();
  return nullptr;
}

// Drops all derived bitmaps and palettes. A sole frame's local table moves to an empty global one;
// its indices stay right because the colours keep their order and ActiveColorTable then finds them
// there.
void THtGifImage::Pack() {
  FreeCanvas();
  FGlobalPalette = nullptr;
  for (Integer i = 0; i < FFrames->Count(); ++i) {
    FFrames->Frames(i)->SetBitmap(nullptr);
    FFrames->Frames(i)->SetPalette(nullptr);
  }
  if (GlobalColorTable()->Count() == 0 && FFrames->Count() == 1) {
    GlobalColorTable()->Assign(FFrames->Frames(0)->ColorTable());
    FFrames->Frames(0)->ColorTable()->Clear();
  }
}

TGifBitmap* THtGifImage::Bitmap() {
  if (Empty()) return nullptr;
  if (!FBitmap) SetFrameIndex(0);
  return FBitmap.get();
}

void THtGifImage::SetFrameIndex(Integer V) {
  const Integer last = FFrames->Count() - 1;
  V = std::min(std::max(V, 0), last);
  // Frames are drawn over one another, so going back isn't possible in place. From frame 5 to 3
  // the canvas is wiped and frames 0 to 3 are drawn again.
  if (V < FFrameIndex) FFrameIndex = -1;
  if (last == 0) {
    // A single frame is its own canvas: its 8-bit bitmap, shared.
    if (!FBitmap) FBitmap = std::make_unique<TGifBitmap>();
    FBitmap->Assign(FFrames->Frames(0)->Bitmap());
    return;
  }
  const Integer w = Width(), h = Height();
  if (!FBitmap) {
    if (Int64(w) * h > FMaxPixels) RaiseGIFError(sGIFInvalidSize);
    FBitmap = std::make_unique<TGifBitmap>();
    FBitmap->SetPixelFormat(gpf32bit);
    FBitmap->SetWidth(w);
    FBitmap->SetHeight(h);
    FFrameIndex = -1;
  }
  // A canvas left in another shape, such as the shared 8-bit one of a single frame, is converted
  // and composed from the start.
  if (FBitmap->PixelFormat() != gpf32bit || FBitmap->Width() != w || FBitmap->Height() != h) {
    FBitmap->SetPixelFormat(gpf32bit);
    FBitmap->SetWidth(w);
    FBitmap->SetHeight(h);
    FFrameIndex = -1;
  }
  if (FFrameIndex < 0) FBitmap->FillRect(TRect{0, 0, w, h}, 0);
  while (FFrameIndex < V) {
    ++FFrameIndex;
    THtGIFFrame* f = FFrames->Frames(FFrameIndex);
    TGifBitmap* fb = f->Bitmap();
    if (!fb) continue;
    // The previous frame's disposal is carried out only now, just before the next frame is drawn,
    // so a canvas that stops at that frame still shows it.
    if (FFrameIndex > 0) {
      const THtGIFFrame* prev = FFrames->Frames(FFrameIndex - 1);
      const TFrameDisposalMethod d =
          prev->GraphicControlExtension() ? prev->GraphicControlExtension()->Disposal() : fdmUnspecified;
      if (d == fdmBackground)
        FBitmap->FillRect(prev->BoundsRect(), f->Transparent() ? 0 : EffectiveBackgroundColor());
      else if (d == fdmPreviousFrame)
        FBitmap->FillRect(prev->BoundsRect(), 0);
    }
    Cardinal lut[256];
    GifOpaqueLut(fb->Palette(), false, lut);
    // The value -1 can't equal a byte, so without transparency every pixel is drawn.
    const Integer skip = fb->Transparent() ? fb->TransparentIndex() : -1;
    const TRect r = f->BoundsRect();
    const Integer x0 = std::max(r.Left, 0), x1 = std::min(r.Right, w);
    const Integer y1 = std::min(r.Bottom, h);
    for (Integer y = std::max(r.Top, 0); y < y1; ++y) {
      const Byte* s = fb->ScanLine(y - r.Top) + (x0 - r.Left);
      Byte* d = FBitmap->ScanLine(y) + size_t(x0) * 4;
      for (Integer x = x0; x < x1; ++x, ++s, d += 4)
        if (*s != skip) std::memcpy(d, &lut[*s], 4);
    }
  }
}

// Writes one frame straight into a 32-bit buffer with blue first, without touching the canvas.
// Transparent pixels overwrite the target with 0; they don't let its old content show.
void DrawGifFrameBGRA(THtGIFFrame* Frame, Byte* Dest, Integer DestWidth, Integer DestHeight, size_t Stride,
                      Integer X, Integer Y) {
  if (Frame->Empty()) return;
  // The frame's own pixels unless a bitmap is held: the palette lookup clamps an
  // index past the palette as the bitmap would, and no copy is made for it.
  const Byte* rows;
  Integer w = Frame->Width(), h = Frame->Height();
  TGIFPalette palette;
  Integer skip = -1;
  if (Frame->HasBitmap()) {
    TGifBitmap* b = Frame->Bitmap();
    w = b->Width();
    h = b->Height();
    rows = b->ScanLine(0);
    palette = b->Palette();
    if (b->Transparent()) skip = b->TransparentIndex();
  } else {
    rows = Frame->Data();
    palette = Frame->Palette();
    if (Frame->Transparent()) skip = Frame->GraphicControlExtension()->TransparentColorIndex();
  }
  Cardinal lut[256];
  GifOpaqueLut(palette, true, lut);
  // Done in the lookup table, so the inner loop needs no test for transparency.
  if (skip >= 0 && skip < 256) lut[skip] = 0;
  const Integer x0 = std::max(X, 0), x1 = std::min(X + w, DestWidth);
  const Integer y1 = std::min(Y + h, DestHeight);
  for (Integer y = std::max(Y, 0); y < y1; ++y) {
    // Clipping on the left or top also moves the source: with X = -3 the first pixel copied is
    // column 3 of the row.
    const Byte* s = rows + size_t(y - Y) * size_t(w) + (x0 - X);
    Byte* d = Dest + size_t(y) * Stride + size_t(x0) * 4;
    for (Integer x = x0; x < x1; ++x, d += 4) std::memcpy(d, &lut[*s++], 4);
  }
}

// ---- Cropping and merging ------------------------------------------------------------------

void THtGIFFrame::Crop() {
  // Only borders in the transparent index can be cut, so an opaque frame stays as it is.
  if (Empty() || !Transparent()) return;
  const Byte t = FGCE->TransparentColorIndex();
  const Integer w = Width(), h = Height();
  const Byte* p = FData.data();
  const auto columnClear = [&](Integer X, Integer Y0, Integer Y1) {
    for (Integer y = Y0; y < Y1; ++y)
      if (p[size_t(y) * w + X] != t) return false;
    return true;
  };
  const auto rowClear = [&](Integer Y, Integer X0, Integer X1) {
    for (Integer x = X0; x < X1; ++x)
      if (p[size_t(Y) * w + x] != t) return false;
    return true;
  };
  // Bounds are half open. Columns are trimmed first, and rows are then tested over the remaining
  // columns only. A 10-pixel row with content in columns 3 to 6 ends with x0 = 3 and x1 = 7, a
  // width of 4.
  Integer x0 = 0, x1 = w, y0 = 0, y1 = h;
  while (x0 < w && columnClear(x0, 0, h)) ++x0;
  while (x1 > x0 && columnClear(x1 - 1, 0, h)) --x1;
  if (x0 < x1) {
    while (y0 < h && rowClear(y0, x0, x1)) ++y0;
    while (y1 > y0 && rowClear(y1 - 1, x0, x1)) --y1;
  }
  if (x0 >= x1 || y0 >= y1) {
    // Transparent all over: a single transparent pixel keeps the frame's place in
    // time; without a delay the frame goes.
    const Integer frames = FImage->Frames()->Count();
    if (frames == 1 || (frames > 1 && FGCE->Delay() > 0)) {
      // All pixels but one are given back, which matches the single pixel assigned next.
      FImage->FPixelsAllocated -= Int64(FData.size()) - 1;
      FData.assign(1, t);
      FImageDescriptor.Left = FImageDescriptor.Top = 0;
      FImageDescriptor.Width = FImageDescriptor.Height = 1;
      FBitmap.reset();
    } else {
      Clear();
    }
    return;
  }
  if (x0 == 0 && y0 == 0 && x1 == w && y1 == h) return;
  const Integer nw = x1 - x0, nh = y1 - y0;
  TBytes kept(size_t(nw) * size_t(nh));
  // Copied into a new buffer because p still points into FData, which has to live until the move
  // below.
  for (Integer y = 0; y < nh; ++y) std::memcpy(kept.data() + size_t(y) * nw, p + size_t(y + y0) * w + x0, size_t(nw));
  FImage->FPixelsAllocated -= Int64(FData.size()) - Int64(kept.size());
  FData = std::move(kept);
  // The offset grows by what was cut off, so the remaining pixels stay at the same place on the
  // screen.
  FImageDescriptor.Left = Word(Left() + x0);
  FImageDescriptor.Top = Word(Top() + y0);
  FImageDescriptor.Width = Word(nw);
  FImageDescriptor.Height = Word(nh);
  FBitmap.reset();
}

// Makes pixels transparent where the previous frame already shows the same colour at the same
// screen position, which gives longer equal runs to compress. Frames that don't overlap stay
// unchanged.
void THtGIFFrame::Merge(THtGIFFrame* Previous) {
  if (Empty() || !Previous || Previous->Empty()) return;
  // With these disposal methods the previous picture is gone before this frame is drawn, so
  // nothing would show through.
  if (const TGIFGraphicControlExtension* g = Previous->GraphicControlExtension())
    if (g->Disposal() == fdmBackground || g->Disposal() == fdmPreviousFrame) return;
  const TRect r = BoundsRect(), q = Previous->BoundsRect();
  const Integer ix0 = std::max(r.Left, q.Left), ix1 = std::min(r.Right, q.Right);
  const Integer iy0 = std::max(r.Top, q.Top), iy1 = std::min(r.Bottom, q.Bottom);
  if (ix0 >= ix1 || iy0 >= iy1) return;
  Integer t = -1;
  if (Transparent()) {
    t = FGCE->TransparentColorIndex();
  } else {
    const TGIFColorTable* room = FColorTable->Count() > 0 ? static_cast<TGIFColorTable*>(FColorTable.get()) : FImage->GlobalColorTable();
    // Without a transparent index one may have to be added, so the table needs a free entry. An
    // empty table offers no colours to compare.
    if (room->Count() < 1 || room->Count() >= 256) return;
  }
  // Recorded now because t may be set during the loop, and only an index chosen here has to be
  // entered in the control block afterwards.
  const bool chosenHere = t < 0;
  const TGIFColorTable* mine = ActiveColorTable();
  const TGIFColorTable* theirs = Previous->ActiveColorTable();
  const bool samePalette = mine == theirs;
  const Integer prevSkip = Previous->Transparent() ? Previous->GraphicControlExtension()->TransparentColorIndex() : -1;
  const Integer w = Width(), pw = Previous->Width();
  const auto sameColour = [&](Byte A, Byte B) {
    // Two different tables are compared by colour, not by index. An index outside its table
    // matches nothing there.
    if (samePalette && A == B) return true;
    if (A >= mine->Count() || B >= theirs->Count()) return false;
    return mine->Data()[A] == theirs->Data()[B];
  };
  const auto chooseT = [&] {
    if (FColorTable->Count() > 0) return FColorTable->Add(0);
    const TGIFImageList* frames = FImage->Frames();
    for (Integer i = 0; i < frames->Count(); ++i) {
      const THtGIFFrame* o = frames->Frames(i);
      if (o != this && o->Transparent() && o->ColorTable()->Count() == 0)
        return Integer(o->GraphicControlExtension()->TransparentColorIndex());
    }
    return FImage->GlobalColorTable()->Add(0);
  };
  for (Integer y = iy0; y < iy1; ++y) {
    Byte* row = FData.data() + size_t(y - r.Top) * w;
    const Byte* prow = Previous->FData.data() + size_t(y - q.Top) * pw;
    for (Integer x = ix0; x < ix1; ++x) {
      Byte& px = row[x - r.Left];
      const Byte pp = prow[x - q.Left];
      // Skips pixels that are transparent already and those where the previous frame was itself
      // transparent, because what lies below isn't known from that frame alone.
      if ((t >= 0 && px == t) || pp == prevSkip) continue;
      if (!sameColour(px, pp)) continue;
      // The index is chosen at the first match, so a frame with nothing in common leaves the
      // colour tables as they were.
      if (t < 0) t = chooseT();
      px = Byte(t);
    }
  }
  if (chosenHere && t >= 0) {
    if (!FGCE) new TGIFGraphicControlExtension(this);
    FGCE->SetTransparent(true);
    FGCE->SetTransparentColorIndex(t);
  }
  // The indices may have changed, so the bitmap is rebuilt from them on the next request.
  FBitmap.reset();
}
