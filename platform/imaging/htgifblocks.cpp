// The GIF block model: part lists, stream routines, sub-block streams, colour tables
// and the header.
#include <algorithm>
#include <cstring>

#include "imaging/htgif.h"

// Reads, writes and edits the outer parts of a GIF: the screen header, the colour tables, and the
// length-prefixed sub-blocks that carry text and pixel data. A part list owns its parts, and each
// part points back to its list, so deleting a part from either side leaves no stale entry. The
// header loads its descriptor first, because the flag byte there tells whether a colour table
// follows and how long it is. Colour tables keep FCount in step with their palette vector and call
// Changed after edits, which lets the owning image or frame drop palettes derived from them.
VM_IMPLEMENT_CLASS(EHtGIFException)
VM_IMPLEMENT_CLASS(THtGIFPart)
VM_IMPLEMENT_CLASS(THtGIFPartList)
VM_IMPLEMENT_CLASS(TGIFStream)
VM_IMPLEMENT_CLASS(TGIFReader)
VM_IMPLEMENT_CLASS(TGIFWriter)
VM_IMPLEMENT_CLASS(TGIFColorTable)
VM_IMPLEMENT_CLASS(TGIFGlobalColorTable)
VM_IMPLEMENT_CLASS(TGIFLocalColorTable)
VM_IMPLEMENT_CLASS(TGIFHeader)
VM_IMPLEMENT_CLASS(TGIFBytesStream)

bool IsGIFData(const Byte* P, size_t N) {
  // At least seven bytes are asked for, one more than the signature, and the length is tested
  // first so that the comparisons stay inside P.
  return N > 6 && std::memcmp(P, "GIF8", 4) == 0 && (P[4] == '7' || P[4] == '9') && P[5] == 'a';
}

// ---- Part list --------------------------------------------------------------------

THtGIFPartList::~THtGIFPartList() { Clear(); }

Integer THtGIFPartList::IndexOf(THtGIFPart* Item) const {
  // The back pointer settles membership before any search, so a part of another list, or of none,
  // costs nothing to reject. A null entry in the list can't be found through here.
  if (!Item || Item->FList != this) return -1;
  for (Integer i = Count() - 1; i >= 0; --i)  // parts mostly leave from the end
    if (FItems.Items(i) == Item) return i;
  return -1;
}

Integer THtGIFPartList::Add(THtGIFPart* Item) {
  // Adding a part twice is harmless: the second call returns its present index. Extensions depend
  // on this, since their constructor adds them and TGIFExtensionList::LoadFromStream then adds
  // them again.
  if (Item && Item->FList == this) return IndexOf(Item);
  if (Item) Item->FList = this;
  return FItems.Add(Item);
}

void THtGIFPartList::Insert(Integer Index, THtGIFPart* Item) {
  FItems.Insert(Index, Item);
  if (Item) Item->FList = this;
}

void THtGIFPartList::SetItems(Integer Index, THtGIFPart* Item) {
  // The old part loses its back pointer, so its destructor won't look for itself here; whoever
  // replaced it has to free it.
  if (THtGIFPart* old = Items(Index); old && old != Item) old->FList = nullptr;  // replaced, not freed
  FItems.SetItems(Index, Item);
  if (Item) Item->FList = this;
}

void THtGIFPartList::Delete(Integer Index) {
  THtGIFPart* p = Items(Index);
  FItems.Delete(Index);  // out first: the part's destructor then finds nothing to unlink
  // With FList null, a destructor that calls Remove gets -1 from IndexOf and leaves the list
  // alone.
  if (p) p->FList = nullptr;
  delete p;
}

// Unlinks without freeing, unlike Delete, so ownership goes back to the caller. Returns the former
// index, or -1 when the part isn't in this list.
Integer THtGIFPartList::Remove(THtGIFPart* Item) {
  const Integer i = IndexOf(Item);
  if (i >= 0) {
    FItems.Delete(i);
    Item->FList = nullptr;
  }
  return i;
}

void THtGIFPartList::Clear() {
  // Working from the end avoids shifting the parts that remain. The index is held against the
  // current count on every turn, in case a delete has shortened the list further.
  for (Integer i = Count() - 1; i >= 0; --i) Delete(std::min(i, Count() - 1));
}

void THtGIFPartList::SaveToStream(TStream* Stream) {
  for (Integer i = 0; i < Count(); ++i) Items(i)->SaveToStream(Stream);
}

// ---- Stream routines ----------------------------------------------------------------

void RaiseGIFError(StringView Msg) { throw EHtGIFException(String(Msg)); }

void StreamReadExact(TStream* Stream, void* Buffer, Integer Count) {
  // For data the format can't do without: a short read raises instead of leaving the buffer half
  // filled.
  if (Stream->Read(Buffer, Count) != Count) RaiseGIFError(sGIFPrematureEnd);
}

Byte StreamReadByte(TStream* Stream) {
  Byte b = 0;
  // The end of the stream reads as 0, so a caller can't tell it from a real zero byte.
  if (Stream->Read(&b, 1) != 1) b = 0;
  return b;
}

void StreamWriteByte(TStream* Stream, Byte Value) { Stream->Write(&Value, 1); }

void WriteTextBlocks(TStream* Stream, const TStrings* Strings) {
  const String text = Strings->Text();
  std::string bytes(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = char(Byte(text[i]));
  // Each block carries at most 255 characters behind its length byte, and a zero length closes the
  // run. A text of 300 characters becomes blocks of 255 and 45, then the 0; an empty text writes
  // the 0 alone.
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const Byte n = Byte(std::min<size_t>(255, bytes.size() - at));
    StreamWriteByte(Stream, n);
    Stream->Write(bytes.data() + at, n);
  }
  StreamWriteByte(Stream, 0);
}

void ReadTextBlocks(TStream* Stream, TStrings* Strings) {
  Strings->Clear();
  Byte n = 0;
  // A missing length byte counts as the end of the text, here and in the loop, while a block cut
  // short inside its data raises.
  if (Stream->Read(&n, 1) != 1) return;
  String text;
  Byte buf[255];
  while (n != 0) {
    StreamReadExact(Stream, buf, n);
    for (Integer i = 0; i < n; ++i) text += Char(buf[i]);
    if (Stream->Read(&n, 1) != 1) break;
  }
  Strings->SetText(std::move(text));
}

// ---- Sub-block streams ----------------------------------------------------------------

TGIFReader::TGIFReader(TStream* AStream, Integer ABufferSize)
    : TGIFStream(AStream), FBuffer(size_t(std::max(ABufferSize, 256))), FBufferSize(std::max(ABufferSize, 256)) {}

void TGIFReader::RefillBuffer() {
  // Unread bytes move to the front so that new sub-blocks can be appended behind them. FData is
  // the read offset and FBufferCount the number of bytes still unread.
  if (FBufferCount > 0 && FData > 0) std::memmove(FBuffer.data(), FBuffer.data() + FData, size_t(FBufferCount));
  FData = 0;
  const Int64 size = FStream->Size();
  while (!FEOF && FBufferCount < FBufferSize) {
    Byte n = 0;
    if (FStream->Read(&n, 1) != 1 || n == 0) {
      FEOF = true;
      break;
    }
    Integer len = n;
    const Int64 left = size - FStream->Position();
    if (left < len) len = Integer(std::max<Int64>(left, 0));
    // Sub-blocks are taken whole or not at all. The constructor allows no buffer below 256 bytes,
    // so one of 255 always fits an empty buffer and a refill can't stall here.
    if (len > FBufferSize - FBufferCount) {
      FStream->Seek(-1, soCurrent);  // read again by the next refill
      break;
    }
    const Integer got = len > 0 ? FStream->Read(FBuffer.data() + FBufferCount, len) : 0;
    FBufferCount += std::max(got, 0);
    if (len == 0 || got < len) {
      FEOF = true;  // the stream ended inside the sub-block
      break;
    }
  }
}

// Joins the sub-blocks into one run of bytes, refilling when the buffer is empty. A result below
// Count means that the data has ended.
Integer TGIFReader::Read(void* Buffer, Integer Count) {
  Byte* out = static_cast<Byte*>(Buffer);
  Integer done = 0;
  while (done < Count) {
    if (FBufferCount == 0) {
      if (FEOF) break;
      RefillBuffer();
      if (FBufferCount == 0) break;
    }
    const Integer n = std::min(Count - done, FBufferCount);
    std::memcpy(out + done, FBuffer.data() + FData, size_t(n));
    FData += n;
    FBufferCount -= n;
    done += n;
  }
  return done;
}

void TGIFReader::SkipData() {
  // Refills stop on a length byte, so once the buffered bytes are dropped the walk can go on from
  // the stream's position. It ends just behind the terminator; if FEOF was already set there is
  // nothing left to walk.
  FBufferCount = 0;
  FData = 0;
  if (!FEOF) {
    const Int64 size = FStream->Size();
    for (;;) {
      Byte n = 0;
      if (FStream->Read(&n, 1) != 1 || n == 0) break;
      // The jump is held to the stream's size, so a length that points past the end leads to a
      // failed read and ends the loop.
      const Int64 to = std::min(FStream->Position() + n, size);
      FStream->Seek(to, soBeginning);
    }
  }
  FEOF = true;
}

// Sends the last partial block. The zero that closes the run isn't written here or in FlushBlock,
// so it's up to the user of the writer.
TGIFWriter::~TGIFWriter() { FlushBlock(); }

Integer TGIFWriter::Write(const void* Buffer, Integer Count) {
  const Byte* p = static_cast<const Byte*>(Buffer);
  for (Integer left = Count; left > 0;) {
    // The buffer is one finished sub-block: a length byte in slot 0 and up to 255 data bytes
    // behind it, hence the limit of 256.
    const Integer n = std::min(left, 256 - FBufferCount);
    std::memcpy(FBuffer + FBufferCount, p, size_t(n));
    FBufferCount += n;
    p += n;
    left -= n;
    if (FBufferCount == 256) FlushBlock();
  }
  return Count;
}

void TGIFWriter::FlushBlock() {
  // A count of 1 means that only the length slot is taken. Writing it would put out a zero length,
  // which readers take for the end of the data.
  if (FBufferCount <= 1) return;
  FBuffer[0] = Byte(FBufferCount - 1);
  FStream->Write(FBuffer, FBufferCount);
  FBufferCount = 1;
}

// ---- Colour tables ----------------------------------------------------------------------

namespace {

// Palette storage grows in steps: 16 entries, then what is needed plus 31, at most 256.
void GrowGifPalette(std::vector<TGIFColor>& P, size_t Needed) {
  // Needing 17 entries reserves 48, and needing 230 reserves 256 instead of 261.
  if (P.capacity() >= Needed) return;
  P.reserve(Needed <= 16 ? 16 : std::min<size_t>(Needed + 31, 256));
}

}  // namespace

void TGIFColorTable::Clear() {
  // Changed isn't called, so callers drop their cached palettes themselves, as the Clear methods
  // of the frame and the image do.
  FPalette.clear();
  FCount = 0;
  FOptimized = false;
}

void TGIFColorTable::LoadFromStream(TStream* Stream, Integer ACount) {
  Clear();
  // Read into a local vector first: if the stream ends early, the exception leaves this table
  // empty and consistent. Each entry takes three bytes.
  std::vector<TGIFColor> p(size_t(std::clamp(ACount, 0, 256)));
  if (!p.empty()) StreamReadExact(Stream, p.data(), Integer(p.size() * 3));
  FPalette = std::move(p);
  FCount = Integer(FPalette.size());
}

// The smallest n from 1 up for which 2^n entries hold the table: 1 or 2 colours give 1, 5 give 3,
// and 256 give 8. An empty table gives 0.
Integer TGIFColorTable::BitsPerPixel() const {
  if (FCount == 0) return 0;
  Integer n = 1;
  while ((1 << n) < FCount) ++n;
  return n;
}

void TGIFColorTable::SaveToStream(TStream* Stream) const {
  if (FCount == 0) return;
  Stream->Write(FPalette.data(), FCount * 3);
  // The file format only knows table sizes that are powers of two. Five colours are written as
  // eight entries, the last three being zero bytes.
  const Integer pad = (1 << BitsPerPixel()) - FCount;
  if (pad > 0) {
    const std::vector<Byte> zero(size_t(pad) * 3, 0);
    Stream->Write(zero.data(), Integer(zero.size()));
  }
}

Integer TGIFColorTable::IndexOf(Cardinal Color) const {
  const TGIFColor c = ColorToGIFColor(Color);
  for (Integer i = 0; i < FCount; ++i)
    if (FPalette[size_t(i)] == c) return i;
  return -1;
}

Integer TGIFColorTable::Add(Cardinal Color) {
  if (FCount >= 256) RaiseGIFError(sGIFTooManyColors);
  GrowGifPalette(FPalette, size_t(FCount) + 1);
  // Cuts the vector to FCount before appending, so that the new colour lands exactly at the index
  // returned.
  FPalette.resize(size_t(FCount));
  FPalette.push_back(ColorToGIFColor(Color));
  FOptimized = false;
  const Integer i = FCount++;
  Changed();
  return i;
}

Integer TGIFColorTable::AddUnique(Cardinal Color) {
  const Integer i = IndexOf(Color);
  return i >= 0 ? i : Add(Color);
}

void TGIFColorTable::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) RaiseGIFError(sGIFBadColorIndex);
  FPalette.erase(FPalette.begin() + Index);
  --FCount;
  FOptimized = false;
  Changed();
}

Cardinal TGIFColorTable::GetColor(Integer Index) const {
  if (FCount == 0) RaiseGIFError(sGIFEmptyColorMap);
  // Reading is lenient and falls back to entry 0 for a bad index, whereas SetColor and Delete
  // raise. Only an empty table is an error here.
  if (Index < 0 || Index >= FCount) Index = 0;
  return GIFColorToColor(FPalette[size_t(Index)]);
}

void TGIFColorTable::SetColor(Integer Index, Cardinal Value) {
  if (Index < 0 || Index >= FCount) RaiseGIFError(sGIFBadColorIndex);
  FPalette[size_t(Index)] = ColorToGIFColor(Value);
  Changed();
}

void TGIFColorTable::ImportPalette(const TGIFPalette& Palette) {
  Clear();
  if (Palette) FPalette.assign(Palette->begin(), Palette->begin() + std::min<size_t>(Palette->size(), 256));
  FCount = Integer(FPalette.size());
  Changed();
}

TGIFPalette TGIFColorTable::ExportPalette() const {
  return std::make_shared<const std::vector<TGIFColor>>(FPalette.begin(), FPalette.begin() + FCount);
}

void TGIFColorTable::Assign(TPersistent* Source) {
  if (Source && Source->Is<TGIFColorTable>()) {
    const auto* src = static_cast<TGIFColorTable*>(Source);
    if (src == this) return;
    FPalette.assign(src->FPalette.begin(), src->FPalette.begin() + src->FCount);
    FCount = src->FCount;
    FOptimized = src->FOptimized;
    Changed();
  } else {
    TPersistent::Assign(Source);
  }
}

// Sorts the colours by falling use, renumbers the pixels to match and cuts off unused entries.
// With uses {2, 0, 5} the new order is 2, 0, 1, so the map sends 2 to 0, 0 to 1 and 1 to 2, and
// two colours remain.
bool TGIFColorTable::OptimizeByUsage() {
  if (FCount <= 1) return false;
  FOptimized = true;
  std::vector<Integer> usage(size_t(FCount), 0);
  CountUsage(usage);
  std::vector<std::pair<Integer, Integer>> order;  // count, former index
  for (Integer i = 0; i < FCount; ++i) order.push_back({usage[size_t(i)], i});
  // The sort is stable, so equally used colours keep their order and a second run doesn't shuffle
  // them.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  bool same = true;
  for (Integer k = 0; k < FCount; ++k) same = same && order[size_t(k)].second == k;
  if (same) return true;
  // Entries past the table stay 0, so a pixel with an index out of range ends up on the most used
  // colour.
  Byte map[256] = {};
  std::vector<TGIFColor> moved(static_cast<size_t>(FCount));
  for (Integer k = 0; k < FCount; ++k) {
    map[order[size_t(k)].second] = Byte(k);
    moved[size_t(k)] = FPalette[size_t(order[size_t(k)].second)];
  }
  // Must run before FCount shrinks: the setters for the transparent and background indices check
  // the new values against the table's count, which still has to be the old one.
  RemapPixels(map);
  FPalette = std::move(moved);
  Integer used = 0;
  while (used < FCount && order[size_t(used)].first > 0) ++used;
  FCount = used;
  FPalette.resize(size_t(used));
  Changed();
  return true;
}

namespace {

void CountFrameUsage(const THtGIFFrame* F, std::vector<Integer>& Usage) {
  const Byte* p = F->Data();
  for (Integer i = 0, n = F->DataSize(); i < n; ++i)
    if (p[i] < Usage.size()) ++Usage[p[i]];
}

void RemapFramePixels(THtGIFFrame* F, const Byte* Map) {
  Byte* p = const_cast<Byte*>(F->Data());
  for (Integer i = 0, n = F->DataSize(); i < n; ++i) p[i] = Map[p[i]];
  // The cached bitmap still holds the old numbering, so it goes along with the change of indices.
  F->SetBitmap(nullptr);
  if (F->Transparent())
    F->GraphicControlExtension()->SetTransparentColorIndex(Map[F->GraphicControlExtension()->TransparentColorIndex()]);
}

}  // namespace

// Where a viewer can show the screen's background colour, that colour is kept and
// follows its entry when the table is reordered.
void TGIFGlobalColorTable::CountUsage(std::vector<Integer>& Usage) {
  const TGIFImageList* frames = FHeader->Image()->Frames();
  for (Integer i = 0; i < frames->Count(); ++i)
    if (frames->Frames(i)->ActiveColorTable() == this) CountFrameUsage(frames->Frames(i), Usage);
  if (FHeader->BackgroundColorIndex() < Usage.size() && FHeader->Image()->ShowsBackground())
    ++Usage[FHeader->BackgroundColorIndex()];
}

void TGIFGlobalColorTable::RemapPixels(const Byte* Map) {
  const TGIFImageList* frames = FHeader->Image()->Frames();
  for (Integer i = 0; i < frames->Count(); ++i)
    if (frames->Frames(i)->ActiveColorTable() == this) RemapFramePixels(frames->Frames(i), Map);
  // The background index is a reference into this table like any pixel, so it moves through the
  // same map.
  FHeader->SetBackgroundColorIndex(Map[FHeader->BackgroundColorIndex()]);
}

bool TGIFGlobalColorTable::Optimize() { return FHeader->Image()->Frames()->Count() > 0 && OptimizeByUsage(); }

void TGIFGlobalColorTable::Changed() { FHeader->Image()->SetPalette(nullptr); }

void TGIFLocalColorTable::CountUsage(std::vector<Integer>& Usage) { CountFrameUsage(FFrame, Usage); }

void TGIFLocalColorTable::RemapPixels(const Byte* Map) { RemapFramePixels(FFrame, Map); }

bool TGIFLocalColorTable::Optimize() { return OptimizeByUsage(); }

void TGIFLocalColorTable::Changed() { FFrame->SetPalette(nullptr); }

// ---- Header ----------------------------------------------------------------------------

TGIFHeader::TGIFHeader(THtGifImage* AImage) : THtGIFPart(AImage), FColorTable(new TGIFGlobalColorTable(this)) {
  Clear();
}

TGIFHeader::~TGIFHeader() = default;

void TGIFHeader::Clear() {
  FColorTable->Clear();
  FScreenDescriptor = TGIFScreenDescriptor{};
}

void TGIFHeader::Assign(TPersistent* Source) {
  if (Source && Source->Is<TGIFHeader>()) {
    const auto* src = static_cast<TGIFHeader*>(Source);
    if (src == this) return;
    // The table is copied before the descriptor. The descriptor goes over whole, including its
    // flag byte, which Prepare works out again on saving.
    FColorTable->Assign(src->FColorTable.get());
    FScreenDescriptor = src->FScreenDescriptor;
  } else if (Source && Source->Is<TGIFColorTable>()) {
    Clear();
    FColorTable->Assign(Source);
  } else {
    THtGIFPart::Assign(Source);
  }
}

void TGIFHeader::SetBackgroundColorIndex(Byte V) {
  // An index past the table becomes 0. With an empty table any value is kept, since there is
  // nothing to check it against.
  if (FColorTable->Count() > 0 && V >= FColorTable->Count()) V = 0;
  FScreenDescriptor.BackgroundColorIndex = V;
}

void TGIFHeader::Prepare() {
  const Integer n = FColorTable->BitsPerPixel();
  Byte f = 0;
  if (FColorTable->Count() > 0) {
    f |= 0x80;
    if (FColorTable->Optimized()) f |= 0x08;
  }
  // Bits 4 to 6 and bits 0 to 2 both hold the bit depth less one. Five unsorted colours need 3
  // bits, so the byte becomes 0x80 | 0x20 | 0x02 = 0xA2.
  f |= Byte(((n - 1) << 4) & 0x70) | Byte((n - 1) & 0x07);
  FScreenDescriptor.PackedFields = f;
}

THtGIFVersion TGIFHeader::GetVersion() const {
  return FColorTable->Optimized() || AspectRatio() != 0 ? gv89a : gv87a;
}

void TGIFHeader::SaveToStream(TStream* Stream) {
  const THtGIFVersion v = Image()->Version();
  // An image without frames has no version, so saving it fails before any byte is written.
  if (v == gvUnknown) RaiseGIFError(sGIFEmptyImage);
  Stream->Write(v == gv87a ? "GIF87a" : "GIF89a", 6);
  // Sets the flag byte from the present table, so it has to come before the descriptor is written
  // and before bit 0x80 is tested.
  Prepare();
  Stream->Write(&FScreenDescriptor, 7);
  if (FScreenDescriptor.PackedFields & 0x80) FColorTable->SaveToStream(Stream);
}

void TGIFHeader::LoadFromStream(TStream* Stream) {
  const auto signatureOk = [](const Byte* s) {
    // Clearing bit 0x20 folds lower case to upper case. The three version characters aren't
    // checked.
    return (s[0] & 0xDF) == 'G' && (s[1] & 0xDF) == 'I' && (s[2] & 0xDF) == 'F';
  };
  const Int64 at = Stream->Position();
  Byte sig[6];
  StreamReadExact(Stream, sig, 6);
  if (!signatureOk(sig)) {
    // A second try four bytes further on accepts a stream with a four-byte prefix before the
    // signature.
    Stream->Seek(at + 4, soBeginning);
    StreamReadExact(Stream, sig, 6);
    if (!signatureOk(sig)) RaiseGIFError(sGIFBadSignature);
  }
  StreamReadExact(Stream, &FScreenDescriptor, 7);
  // The low three bits give the table size as 2 << bits, from 2 entries for 0 to 256 for 7.
  if (FScreenDescriptor.PackedFields & 0x80)
    FColorTable->LoadFromStream(Stream, 2 << (FScreenDescriptor.PackedFields & 7));
  else
    FColorTable->Clear();
}
