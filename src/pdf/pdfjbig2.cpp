/*
 * Turns JBIG2 data into the bytes of a 1-bit bitmap. Segments are read in a first pass, in which
 * page information sizes the page and symbol dictionaries are decoded completely, because text
 * regions look their symbols up while they are being constructed. A second pass decodes the
 * regions and combines them with the page in stream order. The pixels, numbers and symbol IDs of a
 * region come from one arithmetic decoder whose adaptive contexts change with each use, so the
 * order of decoding calls is part of the format. Bitmaps, placements and decoded bits are charged
 * to the page as work, and invalid data ends in an exception.
 */
#include "pdf/pdfjbig2.h"

#include <algorithm>
#include <cstring>

#include "convert/officedocument.h"
#include "core/dictionaries.h"

VM_IMPLEMENT_CLASS(TJBIG2Image)
VM_IMPLEMENT_CLASS(TJBig2Stream)
VM_IMPLEMENT_CLASS(TJBig2State)
VM_IMPLEMENT_CLASS(TJContext)
VM_IMPLEMENT_CLASS(TJBIG2Decoder)
VM_IMPLEMENT_CLASS(TJBIG2Region)
VM_IMPLEMENT_CLASS(TJBIG2Segment)
VM_IMPLEMENT_CLASS(TJBIG2GenericRegion)
VM_IMPLEMENT_CLASS(TJBIG2RefinementRegion)
VM_IMPLEMENT_CLASS(TJBIG2TextRegion)
VM_IMPLEMENT_CLASS(TJBIG2SymbolDictionary)

void JBIG2Fail() { throw EHtOfficeException(u"Invalid JBIG2 image"); }

namespace {

// Probability estimation: Qe, next index after an MPS, after an LPS, and
// whether an LPS swaps the MPS.
struct TJBIG2QeRow {
  // On the same scale as the interval FA, which is kept at 0x8000 or more between decisions. The
  // largest Qe, 0x5601, is more than half of 0x8000, so the less probable symbol can end up with
  // the larger part; Decode handles that by exchanging the two.
  uint16_t Qe;
  // A context byte stores row << 1 | MPS, so row numbers must fit in seven bits; the last row, 46,
  // gives at most 93.
  Byte NMPS, NLPS, Switch;
};

// A zeroed context starts in row 0 with 0 as its more probable symbol. Row 45 is the floor that a
// long run of MPS stays in, and row 46 leads only to itself, so its probability never adapts.
constexpr TJBIG2QeRow kJBIG2Qe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// AOp is not checked here and must be 0 to 4. Compose returns early on larger values, and a text
// region's operator has only two bits.
THtPixelOperation JBIG2Operation(Integer AOp) {
  static constexpr THtPixelOperation ops[] = {poOr, poAnd, poXor, poNXor, poCopy};
  return ops[AOp];
}

bool JBIG2FitsInteger(Int64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Decoded bits are charged to the page's work in batches.
constexpr Integer kJBIG2WorkBatch = 1 << 10;
// Bits decoded after the data has run out.
constexpr Int64 kJBIG2MaxDecodedPastEnd = Int64(1) << 22;
// A placed bitmap costs about as much as this many decoded bits besides its bytes.
constexpr Integer kJBIG2PlacementCost = 64;

}  // namespace

// ---------------------------------------------------------------- streams

Cardinal TJBig2Stream::ReadNumber(Integer ABytes) {
  // Big-endian, at most four bytes. Bytes that are missing at the end count as zero: 01 02 read as
  // a four-byte number gives 0x01020000. Short is then set and not cleared by later reads, so a
  // caller can read several fields and test it once.
  Byte b[4] = {};
  if (Read(b, ABytes) < ABytes) Short = true;
  Cardinal v = 0;
  for (Integer i = 0; i < ABytes; ++i) v = v << 8 | b[i];
  return v;
}

// A negative count does not move the position, and a count beyond the end stops at the end.
void TJBig2Stream::Skip(Int64 ACount) { SetPosition(std::min(Size(), Position() + std::max<Int64>(ACount, 0))); }

// ---------------------------------------------------------------- arithmetic decoder

TJBig2State::TJBig2State(TJBig2Stream* AStream, TJBIG2Image* APage) : FPage(APage) {
  // The bytes are used in place from the stream's current position, and that position is not
  // advanced. Header fields must therefore be read before the state is made, and the stream must
  // outlive it.
  FData = static_cast<const Byte*>(AStream->Memory()) + AStream->Position();
  FSize = size_t(AStream->Left());
  // The code register holds the data inverted, so an FF byte adds nothing. The first byte, the
  // second through ByteIn and the shift by 7 must come in this order, as ByteIn sets the FCT that
  // is then reduced by the seven shifts already made.
  FC = Cardinal(At(0) ^ 0xFF) << 16;
  ByteIn();
  FC <<= 7;
  FCT -= 7;
  FA = 0x8000;
}

void TJBig2State::ByteIn() {
  // Past the data the decoder reads FF bytes (1 bits); a stream that keeps it
  // going on them for long is not a picture.
  if (FPos + 1 >= FSize && ++FPastEnd > JBIG2MaxFeedPastEnd) JBIG2Fail();
  // After an FF byte the next one carries only seven new bits, its top bit being room for a carry.
  // Above 0x8F it is a marker instead: FPos stays where it is, and from then on only zeros are
  // shifted into the inverted register.
  if (At(FPos) == 0xFF) {
    const Byte b1 = At(FPos + 1);
    if (b1 > 0x8F) {
      // A marker: the data has ended.
      if (FPos + 1 < FSize && ++FPastEnd > JBIG2MaxFeedPastEnd) JBIG2Fail();
      FCT = 8;
    } else {
      ++FPos;
      // Shifted by 9 instead of 8, as only seven bits are new. For 0x7F the sum is 0xFE00 - 0xFE00
      // = 0; for 0x80 to 0x8F it wraps below zero, which takes the carry out of FC.
      FC += 0xFE00 - (Cardinal(b1) << 9);
      FCT = 7;
    }
  } else {
    // FPos stops at FSize, where the bytes read as FF, so later calls take the marker branch.
    if (FPos < FSize) ++FPos;
    FC += 0xFF00 - (Cardinal(At(FPos)) << 8);
    FCT = 8;
  }
}

void TJBig2State::Refill() {
  // Charging in batches keeps the bookkeeping of a single decoded bit down to one decrement and
  // test.
  FPage->Charge(kJBIG2WorkBatch);
  FBudget = kJBIG2WorkBatch;
  // Once the data has run out, what is left to decode was coded in the last few
  // bytes: even at the most skewed probabilities those carry well under a
  // million bits.
  if (FPastEnd > 0 && (FDecodedPastEnd += kJBIG2WorkBatch) > kJBIG2MaxDecodedPastEnd) JBIG2Fail();
}

// Registers are worked on in locals and the context byte is written last: a
// byte store may alias anything, and would make every register a memory load.
[[gnu::always_inline]] inline Integer TJBig2State::Decode(Byte* AContexts, Integer AIndex) {
  // Decodes one binary decision under the given context and adapts the context. The two stores to
  // FBudget and the members in Refill happen before the registers are loaded into locals.
  if (--FBudget < 0) Refill();
  Byte& slot = AContexts[AIndex];
  const Byte cx = slot;
  const TJBIG2QeRow& q = kJBIG2Qe[cx >> 1];
  const Integer mps = cx & 1;
  const Cardinal qe = q.Qe;
  // The interval is split in two: the lower part of size FA - qe belongs to the MPS, the upper
  // part of size qe to the LPS, unless they are exchanged below.
  Cardinal a = FA - qe, c = FC;
  Integer d;
  Byte next;
  if ((c >> 16) < a) {
    // The common case: the interval is still at least 0x8000, so neither the registers are shifted
    // nor the context changed, and only FA needs storing.
    if (a & 0x8000) {
      FA = a;
      return mps;
    }
    // The exchange: the larger part must mean the more probable symbol. With FA = 0x8000 and qe =
    // 0x5601 the lower part is 0x29FF, smaller than qe, so landing in it decodes the LPS.
    if (a < qe) {
      d = 1 - mps;
      next = Byte(q.NLPS << 1 | (q.Switch ? 1 - mps : mps));
    } else {
      d = mps;
      next = Byte(q.NMPS << 1 | mps);
    }
  } else {
    // The code value is made relative to the upper part. The test must still see the lower part's
    // size, so a becomes qe only after it.
    c -= a << 16;
    if (a < qe) {
      d = mps;
      next = Byte(q.NMPS << 1 | mps);
    } else {
      d = 1 - mps;
      next = Byte(q.NLPS << 1 | (q.Switch ? 1 - mps : mps));
    }
    a = qe;
  }
  Integer ct = FCT;
  // Here a is always below 0x8000, so at least one shift is due. It doubles until bit 15 is set
  // again; a qe of 0x0001 takes 15 shifts.
  do {
    if (ct == 0) {
      // ByteIn works on the members, so the local code register is stored before the call and
      // loaded again after it, together with the new bit count.
      FC = c;
      ByteIn();
      c = FC;
      ct = FCT;
    }
    a <<= 1;
    c <<= 1;
    --ct;
  } while (!(a & 0x8000));
  FA = a;
  FC = c;
  FCT = ct;
  slot = next;
  return d;
}

TJBIG2Decoder::TJBIG2Decoder(TJBig2Stream* AStream, Int64 ASymbolCount, TJBIG2Image* APage) {
  // Checked before the ID length is worked out. That length is the smallest whose power of two
  // covers the count: five symbols need 3 bits.
  if (ASymbolCount > JBIG2MaxSymbols) JBIG2Fail();
  while ((Int64(1) << SymCodeLen) < ASymbolCount) ++SymCodeLen;
  State = std::make_unique<TJBig2State>(AStream, APage);
  GB = std::make_unique<TJContext>(State.get(), 16);
  GR = std::make_unique<TJContext>(State.get(), 16);
  IAID = std::make_unique<TJContext>(State.get(), SymCodeLen);
  // DecodeInteger keeps its context index in nine bits, so 512 contexts for each kind of number
  // are enough.
  for (auto& ia : IA) ia.assign(512, 0);
}

// Reads a sign, a prefix of up to five bits that selects a range, then the value bits of that
// range. Each kind of number adapts its own contexts.
Integer TJBIG2Decoder::DecodeInteger(TJBIG2IntKind AKind) {
  Byte* cx = IA[AKind].data();
  TJBig2State* st = State.get();
  Integer prev = 1;
  auto bit = [&]() {
    const Integer b = st->Decode(cx, prev);
    // The index is a leading 1 followed by the bits read so far. From 256 on, only the last eight
    // bits are kept under that leading 1: 256 followed by a 1 bit gives 513, masked to 1, then
    // 257.
    prev = prev < 256 ? (prev << 1 | b) : (((prev << 1 | b) & 511) | 256);
    return b;
  };
  const Integer s = bit();
  Integer bits, offset;
  // Each range starts where the previous one ends: 0 + 4 = 4, 4 + 16 = 20, 20 + 64 = 84, 84 + 256
  // = 340, 340 + 4096 = 4436. The bits 0, 10, 0101 decode to 4 + 5 = 9.
  if (!bit()) {
    bits = 2, offset = 0;
  } else if (!bit()) {
    bits = 4, offset = 4;
  } else if (!bit()) {
    bits = 6, offset = 20;
  } else if (!bit()) {
    bits = 8, offset = 84;
  } else if (!bit()) {
    bits = 12, offset = 340;
  } else {
    bits = 32, offset = 4436;
  }
  Int64 v = 0;
  for (Integer i = 0; i < bits; ++i) v = v << 1 | bit();
  v += offset;
  if (s) v = -v;
  // Minus zero is the out-of-band signal that ends a strip or a height class. The returned value
  // is then 0, and OOB is valid only until the next number or ID is decoded.
  OOB = s && v == 0;
  // The last range has 32 value bits plus an offset, so it can exceed an Integer; such values are
  // refused instead of being cut.
  if (!JBIG2FitsInteger(v)) JBIG2Fail();
  return Integer(v);
}

// Walks a binary tree whose node number is the context index, then removes the leading 1: with 3
// bits, 1 0 1 leads to node 13, and 13 - 8 = 5. The result can be beyond the last symbol when the
// count is no power of two, so callers check it.
Integer TJBIG2Decoder::DecodeID() {
  Integer prev = 1;
  Byte* cx = IAID->Contexts.data();
  for (Integer i = 0; i < SymCodeLen; ++i) prev = prev << 1 | State->Decode(cx, prev);
  OOB = false;
  return prev - (1 << SymCodeLen);
}

// ---------------------------------------------------------------- page

TJBIG2Image::TJBIG2Image(Integer AWidth, Integer AHeight, Integer ABits) : THtBitmapData(AWidth, AHeight, 1) {}

TJBIG2Image::~TJBIG2Image() = default;

// The sides are limited first, so the product is formed only from bounded numbers. Widths count as
// padded to 32 bits: 33 pixels cost as much as 64.
void TJBIG2Image::CheckSize(Int64 AWidth, Int64 AHeight) {
  if (AWidth <= 0 || AHeight <= 0 || AWidth > JBIG2MaxPixels || AHeight > JBIG2MaxPixels ||
      (AWidth + 31) / 32 * 32 * AHeight > JBIG2MaxPixels)
    JBIG2Fail();
}

std::unique_ptr<TJBIG2Image> TJBIG2Image::NewBitmap(Int64 AWidth, Int64 AHeight) {
  CheckSize(AWidth, AHeight);
  // The size is checked before and the work charged before the memory is taken. The extra unit per
  // row makes narrow, tall bitmaps count: 8 by 8 pixels cost 8 + 8 = 16.
  Charge(AWidth * AHeight / 8 + AHeight);
  return std::make_unique<TJBIG2Image>(Integer(AWidth), Integer(AHeight));
}

// Does nothing for pages of a fixed height and never shrinks, so callers can pass whatever bottom
// edge they have.
void TJBIG2Image::GrowTo(Int64 AHeight) {
  if (!GrowsDown || AHeight <= FHeight) return;
  if (AHeight > JBIG2MaxPixels || Int64(FStride) * 8 * AHeight > JBIG2MaxPixels) JBIG2Fail();
  Charge((AHeight - FHeight) * FStride);
  SetHeight(Integer(AHeight));
}

// Called twice on one page when there are globals. Segments and FOwned persist between the calls,
// so segments of the data can refer to dictionaries in the globals, while the local list makes
// sure that regions are drawn once only.
void TJBIG2Image::ReadSegments(const TBytes& ABytes) {
  if (ABytes.empty()) return;
  if (!Segments) Segments = std::make_unique<THtIdObjectDictionary>(31, false);
  TJBig2Stream st(ABytes);
  std::vector<TJBIG2Segment*> list;
  while (st.Left() > 0) {
    auto seg = std::make_unique<TJBIG2Segment>(&st, this);
    // A header cut off by the end of the data stops the reading without an error; the segments
    // before it are still drawn.
    if (!seg->Complete) break;
    TJBIG2Segment* s = seg.get();
    FOwned.push_back(std::move(seg));
    list.push_back(s);
    // The number is cast to Integer here just as in CollectSymbols, so numbers above the signed
    // range still match.
    Segments->Add(Integer(s->Number), s);
    if (s->Type() == 51) break;
  }
  // Stream order matters, because the operators combine a region with what is already on the page.
  for (TJBIG2Segment* s : list)
    if (s->Region) s->Region->Decode();
}

// The globals must be read first. JBIG2 codes black as 1, while the result has black as 0, so
// every byte is inverted: 0xA0 becomes 0x5F. Padding bits at the row ends are inverted too.
TBytes JBIG2Decode(const TBytes& AData, const TBytes* AGlobals) {
  TJBIG2Image page(0, 0);
  if (AGlobals) page.ReadSegments(*AGlobals);
  page.ReadSegments(AData);
  TBytes out = page.Data();
  for (Byte& b : out) b = Byte(~b);
  return out;
}

// ---------------------------------------------------------------- segments

TJBIG2Segment::TJBIG2Segment(TJBig2Stream* AStream, TJBIG2Image* APage) {
  Number = AStream->ReadNumber(4);
  Flags = Byte(AStream->ReadNumber(1));
  Int64 count = AStream->ReadNumber(1);
  // Top bits 111 mark the long form: the byte is read again as part of a four-byte number with the
  // count in its low 29 bits, followed by one flag bit for each reference and one for the segment
  // itself. Ten references have 11 flags, so (10 + 8) / 8 = 2 bytes are skipped.
  if (count >= 224) {
    AStream->Seek(-1, soCurrent);
    count = AStream->ReadNumber(4) & 0x1FFFFFFF;
    AStream->Skip((count + 8) / 8);
  } else {
    count >>= 5;
  }
  // A reference takes at least one byte, so a larger count cannot be true; testing this first
  // bounds the allocation below.
  if (count > AStream->Left()) JBIG2Fail();
  // A segment refers only to lower numbers, so its own number decides how wide the references are:
  // up to 256 one byte, from 257 two.
  const Integer size = Number <= 256 ? 1 : Number <= 65536 ? 2 : 4;
  ReferredTo.resize(size_t(count));
  for (Cardinal& r : ReferredTo) r = AStream->ReadNumber(size);
  // The page association is read only to get past it; all segments go to the one page.
  AStream->ReadNumber(Flags & 0x40 ? 4 : 1);
  const Int64 length = AStream->ReadNumber(4);
  // One test covers all the fields above, and nothing is built from an incomplete header.
  if (AStream->Short) {
    Complete = false;
    return;
  }
  switch (Type()) {
    case 0:
      Region = std::make_unique<TJBIG2SymbolDictionary>(AStream, length, Flags, ReferredTo, APage);
      break;
    case 4:
    case 6:
    case 7:
      Region = std::make_unique<TJBIG2TextRegion>(AStream, length, Flags, ReferredTo, APage);
      break;
    case 38:
    case 39:
      Region = std::make_unique<TJBIG2GenericRegion>(AStream, length, Flags, ReferredTo, APage);
      break;
    case 48: {
      // Serves to cut the segment's bytes out of the stream, which also moves the stream past
      // fields that are not used here.
      TJBIG2Region info(AStream, length, Flags, ReferredTo, APage);
      const Int64 w = info.Data->ReadNumber(4), h = info.Data->ReadNumber(4);
      if (h == 0xFFFFFFFF) {
        // Striped, of a height the end-of-stripe segments give.
        if (w <= 0 || w > JBIG2MaxPixels) JBIG2Fail();
        // The page starts without rows; end-of-stripe segments and regions reaching further down
        // add them through GrowTo.
        APage->SetHeight(0);
        APage->SetWidth(Integer(w));
        APage->GrowsDown = true;
      } else {
        TJBIG2Image::CheckSize(w, h);
        APage->Charge(w * h / 8);
        APage->GrowsDown = false;
        APage->SetHeight(0);
        APage->SetWidth(Integer(w));
        APage->SetHeight(Integer(h));
      }
      break;
    }
    case 50: {
      TJBIG2Region stripe(AStream, length, Flags, ReferredTo, APage);
      // The field is the index of the stripe's last row, so 99 means a page of 100 rows.
      const Int64 end = stripe.Data->ReadNumber(4);
      if (!stripe.Data->Short) APage->GrowTo(end + 1);
      break;
    }
    default:
      // Refinement regions and everything else: skipped by their length.
      AStream->Skip(length);
      break;
  }
}

TJBIG2Segment::~TJBIG2Segment() = default;

// ---------------------------------------------------------------- regions

TJBIG2Region::TJBIG2Region(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags,
                           const std::vector<Cardinal>& AReferredTo, TJBIG2Image* APage)
    : Flags(AFlags), Page(APage), Target(APage), ReferredTo(AReferredTo) {
  ReadData(AData, ADataLength);
}

// For regions nested in another one's decoding: they have no data of their own and borrow the
// running decoder, so its position and contexts carry on through them.
TJBIG2Region::TJBIG2Region(Byte AFlags, TJBIG2Decoder* ADecoder, TJBIG2Image* APage, TJBIG2Image* ATarget)
    : Flags(AFlags), Decoder(ADecoder), Page(APage), Target(ATarget) {}

TJBIG2Region::~TJBIG2Region() {
  // Only a decoder from MakeDecoder is owned; a borrowed one is still in use by the enclosing
  // dictionary or region.
  if (OwnsDecoder) delete Decoder;
}

// The region gets its own copy of the bytes, so its decoder cannot run on into the next segment. A
// length beyond the stream is cut to what is left.
void TJBIG2Region::ReadData(TJBig2Stream* AStream, Int64 ADataLength) {
  const Int64 n = ADataLength > 0xFFFFF ? AStream->Left() : std::min(ADataLength, AStream->Left());
  TBytes bytes(size_t(std::max<Int64>(n, 0)));
  if (!bytes.empty()) AStream->Read(bytes.data(), Integer(bytes.size()));
  Data = std::make_unique<TJBig2Stream>(std::move(bytes));
}

TJBIG2RegionInfo TJBIG2Region::ReadRegionInfo(TJBig2Stream* AStream) {
  TJBIG2RegionInfo r;
  r.Width = AStream->ReadNumber(4);
  r.Height = AStream->ReadNumber(4);
  // The position is signed, so 0xFFFFFFFF is -1, a region that begins left of the page. Width and
  // height stay unsigned and are checked by NewBitmap.
  r.X = Integer(AStream->ReadNumber(4));
  r.Y = Integer(AStream->ReadNumber(4));
  r.CombOp = AStream->ReadNumber(1) & 7;
  return r;
}

// Call it after the last header field has been read from Data, as the coded bits are taken to
// start at the current position.
void TJBIG2Region::MakeDecoder(Int64 ASymbolCount) {
  Decoder = new TJBIG2Decoder(Data.get(), ASymbolCount, Page);
  OwnsDecoder = true;
}

// Symbol IDs are positions in this list, so the exports must be appended in the order of the
// references. The bitmaps remain owned by the dictionaries that decoded them. References to
// unknown segments or to other kinds are passed over.
void TJBIG2Region::CollectSymbols(std::vector<TJBIG2Image*>& AList) {
  if (!Page->Segments) return;
  for (Cardinal n : ReferredTo) {
    TObject* o = nullptr;
    if (!Page->Segments->TryGetValue(Integer(n), o)) continue;
    auto* seg = static_cast<TJBIG2Segment*>(o);
    if (!seg->Region || !seg->Region->Is<TJBIG2SymbolDictionary>()) continue;
    const auto& ex = static_cast<TJBIG2SymbolDictionary*>(seg->Region.get())->Exported;
    if (Int64(AList.size()) + Int64(ex.size()) > JBIG2MaxSymbols) JBIG2Fail();
    AList.insert(AList.end(), ex.begin(), ex.end());
  }
}

void TJBIG2Region::Compose(TJBIG2Image* ABitmap, const TJBIG2RegionInfo& AInfo) {
  if (AInfo.CombOp > 4) return;
  // Only the page can grow; a symbol under construction has a fixed size. The sum is made in 64
  // bits because Y can be close to the Integer limit.
  if (Target == Page) Page->GrowTo(Int64(AInfo.Y) + ABitmap->Height());
  Page->Charge(kJBIG2PlacementCost + Int64(ABitmap->Height()) * (ABitmap->Stride() + 1));
  Target->Combine(ABitmap, AInfo.X, AInfo.Y, JBIG2Operation(AInfo.CombOp));
}

// ---------------------------------------------------------------- generic regions

namespace {

// A template as runs of neighbours: NCur pixels left of the current one, a run
// on the row above ending Right1 pixels right of it (N1 long, its rightmost
// pixel at bit Bit1), the same two rows up; the adaptive pixels' bits.
struct TJBIG2TemplateShape {
  // The context for the bit that tells whether rows start or stop repeating the row above.
  Integer SLTP;
  Integer NCur;
  Integer Right1, N1, Bit1;
  Integer Right2, N2, Bit2;
  Integer ATCount;
  Integer ATBit[4];
};

// Template 0 reads as follows: four pixels to the left in bits 0-3, the row above from -2 to +2 in
// bits 5-9, the row before that from -1 to +1 in bits 12-14, and adaptive pixels in bits 4, 10, 11
// and 15, 16 bits in all. Template 3 has no second row, so its N2 is 0 and the mask made from it
// is empty.
constexpr TJBIG2TemplateShape kJBIG2Templates[4] = {
    {0x9B25, 4, 2, 5, 5, 1, 3, 12, 4, {4, 10, 11, 15}},
    {0x0795, 3, 2, 5, 4, 2, 4, 9, 1, {3}},
    {0x00E5, 2, 1, 4, 3, 1, 3, 7, 1, {2}},
    {0x0195, 4, 1, 5, 5, 0, 0, 0, 1, {4}},
};

// Pairs of x and y offsets. At these places the adaptive pixels lengthen template 0's runs to
// seven and five neighbouring pixels, which DecodeBitmap uses for its faster loop.
constexpr Integer kJBIG2NominalAT[8] = {3, -1, -3, -1, 2, -2, -2, -2};

inline Integer JBIG2RowBit(const Byte* ARow, Integer X, Integer AWidth) {
  return ARow && X >= 0 && X < AWidth ? (ARow[X >> 3] >> (7 - (X & 7))) & 1 : 0;
}

}  // namespace

// Reads the header only; the pixels wait for Decode in the second pass.
TJBIG2GenericRegion::TJBIG2GenericRegion(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags,
                                         const std::vector<Cardinal>& AReferredTo, TJBIG2Image* APage)
    : TJBIG2Region(AData, ADataLength, AFlags, AReferredTo, APage) {
  Info = ReadRegionInfo(Data.get());
  RegionFlags = Byte(Data->ReadNumber(1));
  Template = (RegionFlags >> 1) & 3;
  // Adaptive offsets are present only with arithmetic coding: four pairs for template 0, one pair
  // for the others.
  if (!(RegionFlags & 1))
    for (Integer i = 0; i < (Template == 0 ? 8 : 2); ++i) AT[i] = Data->ReadSigned8();
  MakeDecoder(0);
}

// For the symbols of a dictionary. There is no target, as DecodeBitmap is handed each new symbol
// in turn.
TJBIG2GenericRegion::TJBIG2GenericRegion(TJBIG2Decoder* ADecoder, TJBIG2Image* APage, Integer ATemplate,
                                         const Integer* AAT)
    : TJBIG2Region(38, ADecoder, APage, nullptr), Template(ATemplate) {
  std::copy(AAT, AAT + (ATemplate == 0 ? 8 : 2), AT);
}

void TJBIG2GenericRegion::Decode() {
  auto bitmap = Page->NewBitmap(Info.Width, Info.Height);
  DecodeBitmap(bitmap.get());
  Compose(bitmap.get(), Info);
}

// Tells whether rows are preceded by a repeat bit. Without repeat bits, template 0 is accepted
// only with its usual adaptive pixels.
bool TJBIG2GenericRegion::SelectProcedure() const {
  Check(!(RegionFlags & 1));  // MMR
  const bool tpgdon = RegionFlags & 8;
  if (!tpgdon) {
    Check(Template != 1);
    if (Template == 0) Check(std::equal(AT, AT + 8, kJBIG2NominalAT));
  }
  return tpgdon;
}

// Decodes pixels left to right and top to bottom, each under a context made of neighbours already
// known. ATarget must start out white, because a first row marked as a repeat is left as it is.
void TJBIG2GenericRegion::DecodeBitmap(TJBIG2Image* ATarget) {
  const bool tpgdon = SelectProcedure();
  // Local copies: the row stores below could alias a table read through a reference.
  const TJBIG2TemplateShape t = kJBIG2Templates[Template];
  const Integer w = ATarget->Width(), h = ATarget->Height(), stride = ATarget->Stride();
  Byte* gb = Decoder->GB->Contexts.data();
  TJBig2State* st = Decoder->State.get();
  const Cardinal m0 = (1u << t.NCur) - 1, m1 = (1u << t.N1) - 1, m2 = (1u << t.N2) - 1;
  // Rows are read from copies with 128 white pixels on either side, so that no
  // neighbour needs a bounds check: the current row, the two above, and one
  // for each adaptive pixel on another row.
  constexpr Integer margin = 16;
  const size_t line = size_t(stride) + 2 * margin;
  std::vector<Byte> lines(line * (3 + t.ATCount), 0);
  Byte* cur = lines.data() + margin;
  Byte* up1 = cur + line;
  Byte* up2 = up1 + line;
  const Byte* atLine[4];
  Integer atX[4];
  // Negative positions work as well: x = -1 shifts to byte -1 and picks its lowest bit, which lies
  // in the white margin. Adaptive x offsets are signed bytes, so 128 pixels of margin cover them.
  auto bitAt = [](const Byte* l, Integer x) -> Cardinal { return (l[x >> 3] >> (7 - (x & 7))) & 1; };
  auto fill = [&](Byte* dst, Integer y) {
    if (y >= 0 && y < h)
      std::memcpy(dst, ATarget->Row(y), size_t(stride));
    else
      std::memset(dst, 0, size_t(stride));
  };
  const bool nominal0 = Template == 0 && std::equal(AT, AT + 8, kJBIG2NominalAT);
  Integer ltp = 0;
  for (Integer y = 0; y < h; ++y) {
    Byte* row = ATarget->Row(y);
    fill(up1, y - 1);
    fill(up2, y - 2);
    if (tpgdon) {
      // The bit toggles the state instead of setting it, so a run of repeated rows costs a changed
      // bit only at its start and end.
      ltp ^= st->Decode(gb, t.SLTP);
      if (ltp) {
        if (y > 0) std::memcpy(row, row - stride, size_t(stride));
        continue;
      }
    }
    // Pixels are only ever set in this row, and an adaptive pixel may look at places not yet
    // decoded, so the bits of the previous row must be gone.
    std::memset(cur, 0, size_t(stride));
    for (Integer k = 0; k < t.ATCount; ++k) {
      const Integer dx = AT[2 * k], dy = AT[2 * k + 1];
      atX[k] = dx;
      if (dy == 0) {
        // Points at the row under construction, so pixels decoded a moment ago are seen.
        atLine[k] = cur;
      } else if (dy == -1) {
        atLine[k] = up1;
      } else if (dy == -2) {
        atLine[k] = up2;
      } else {
        Byte* own = lines.data() + margin + line * size_t(3 + k);
        fill(own, y + dy);
        atLine[k] = own;
      }
    }
    if (nominal0) {
      // Template 0 with its usual adaptive pixels, which lie on the two rows
      // above: seven pixels of the row above and five of the one before as
      // windows, rightmost in bit 0.
      Cardinal w1 = 0, w2 = 0, r0 = 0;
      // The windows are filled for the place before the first pixel; the first pass of the loop
      // shifts in x + 3 and x + 2, which makes them -3 to +3 and -2 to +2 around x = 0.
      for (Integer dx = -3; dx <= 2; ++dx) w1 = w1 << 1 | bitAt(up1, dx);
      for (Integer dx = -2; dx <= 1; ++dx) w2 = w2 << 1 | bitAt(up2, dx);
      for (Integer x = 0; x < w; ++x) {
        w1 = (w1 << 1 | bitAt(up1, x + 3)) & 0x7F;
        w2 = (w2 << 1 | bitAt(up2, x + 2)) & 0x1F;
        // Rearranges the windows into the bit order of kJBIG2Templates[0], whose adaptive pixels
        // are the ends of both windows. A pixel set only at +3 in the row above gives w1 = 1 and
        // so context 0x10. The result must equal that of the general loop below.
        const Cardinal cx = (r0 & 0xF) | (w1 & 1) << 4 | (w1 >> 1 & 0x1F) << 5 | (w1 >> 6) << 10 | (w2 & 1) << 11 |
                            (w2 >> 1 & 7) << 12 | (w2 >> 4) << 15;
        const Integer bit = st->Decode(gb, Integer(cx));
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        if (bit) cur[x >> 3] |= Byte(0x80 >> (x & 7));
        r0 = r0 << 1 | Cardinal(bit);
      }
      std::memcpy(row, cur, size_t(stride));
      continue;
    }
    // The runs above for x = -1, shifted as x moves right.
    Cardinal r1 = 0, r2 = 0, r0 = 0;
    for (Integer dx = t.Right1 - t.N1 + 1; dx <= t.Right1; ++dx) r1 = r1 << 1 | bitAt(up1, dx - 1);
    for (Integer dx = t.Right2 - t.N2 + 1; dx <= t.Right2; ++dx) r2 = r2 << 1 | bitAt(up2, dx - 1);
    for (Integer x = 0; x < w; ++x) {
      r1 = (r1 << 1 | bitAt(up1, x + t.Right1)) & m1;
      r2 = (r2 << 1 | bitAt(up2, x + t.Right2)) & m2;
      Cardinal cx = (r0 & m0) | r1 << t.Bit1 | r2 << t.Bit2;
      // Adaptive pixels can lie anywhere, so they are fetched one by one instead of being shifted
      // along in a window.
      for (Integer k = 0; k < t.ATCount; ++k) cx |= bitAt(atLine[k], x + atX[k]) << t.ATBit[k];
      const Integer bit = st->Decode(gb, Integer(cx));
      if (bit) cur[x >> 3] |= Byte(0x80 >> (x & 7));
      r0 = r0 << 1 | Cardinal(bit);
    }
    std::memcpy(row, cur, size_t(stride));
  }
}

// ---------------------------------------------------------------- refinement

TJBIG2RefinementRegion::TJBIG2RefinementRegion(TJBIG2Image* AReference, TJBIG2Image* ATarget,
                                               TJBIG2Decoder* ADecoder, TJBIG2Image* APage, Int64 ADX, Int64 ADY,
                                               Integer ARefTemplate, const Integer* ARefAT)
    : TJBIG2Region(42, ADecoder, APage, ATarget), DX(ADX), DY(ADY), RefTemplate(ARefTemplate), Reference(AReference) {
  if (ARefAT) std::copy(ARefAT, ARefAT + 4, RefAT);
}

// Each pixel's context joins pixels already decoded in the target with a neighbourhood in the
// reference. The target must be blank at the start, as bits are only set. Target pixel x
// corresponds to reference pixel x - DX: with DX = 2, pixel 5 looks around pixel 3.
void TJBIG2RefinementRegion::Decode() {
  TJBIG2Image* t = Target;
  TJBIG2Image* r = Reference;
  Byte* gr = Decoder->GR->Contexts.data();
  TJBig2State* st = Decoder->State.get();
  const Integer w = t->Width(), h = t->Height();
  // Reference places beyond 32 bits are off the reference: any such pixel reads 0.
  auto R = [&](Int64 x, Int64 y) {
    return JBIG2FitsInteger(x) && JBIG2FitsInteger(y) ? r->GetBit(Integer(x), Integer(y)) : 0;
  };
  for (Integer y = 0; y < h; ++y) {
    Byte* row = t->Row(y);
    const Int64 ry = Int64(y) - DY;
    for (Integer x = 0; x < w; ++x) {
      const Int64 rx = Int64(x) - DX;
      Integer cx;
      // Both templates use bits 0-3 for the target and the rest for the reference: 13 bits in all
      // here, 10 in the other one. Only this template has adaptive pixels, one in each bitmap.
      if (RefTemplate == 0) {
        cx = t->GetBit(x - 1, y) | t->GetBit(x + 1, y - 1) << 1 | t->GetBit(x, y - 1) << 2 |
             t->GetBit(x + RefAT[0], y + RefAT[1]) << 3 | R(rx + 1, ry + 1) << 4 | R(rx, ry + 1) << 5 |
             R(rx - 1, ry + 1) << 6 | R(rx + 1, ry) << 7 | R(rx, ry) << 8 | R(rx - 1, ry) << 9 |
             R(rx + 1, ry - 1) << 10 | R(rx, ry - 1) << 11 | R(rx + RefAT[2], ry + RefAT[3]) << 12;
      } else {
        cx = t->GetBit(x - 1, y) | t->GetBit(x + 1, y - 1) << 1 | t->GetBit(x, y - 1) << 2 |
             t->GetBit(x - 1, y - 1) << 3 | R(rx + 1, ry + 1) << 4 | R(rx, ry + 1) << 5 | R(rx + 1, ry) << 6 |
             R(rx, ry) << 7 | R(rx - 1, ry) << 8 | R(rx, ry - 1) << 9;
      }
      if (st->Decode(gr, cx)) row[x >> 3] |= Byte(0x80 >> (x & 7));
    }
  }
}

// ---------------------------------------------------------------- text regions

TJBIG2TextRegion::TJBIG2TextRegion(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags,
                                   const std::vector<Cardinal>& AReferredTo, TJBIG2Image* APage)
    : TJBIG2Region(AData, ADataLength, AFlags, AReferredTo, APage) {
  TJBig2Stream* d = Data.get();
  Info = ReadRegionInfo(d);
  const Integer f = Integer(d->ReadNumber(2));
  Check(!(f & 1));  // Huffman
  Refine = f & 2;
  // Two bits give strips of 1, 2, 4 or 8 rows.
  Strips = 1 << ((f >> 2) & 3);
  // As Decode uses it: 0 is bottom left, 1 top left, 2 bottom right and 3 top right.
  RefCorner = (f >> 4) & 3;
  Transposed = f & 0x40;
  CombOp = (f >> 7) & 3;
  DefPixel = (f >> 9) & 1;
  DsOffset = (f >> 10) & 0x1F;
  // A five-bit signed number: 31 means -1 and 16 means -16.
  if (DsOffset > 15) DsOffset -= 32;
  RefTemplate = (f >> 15) & 1;
  if (Refine && RefTemplate == 0)
    for (Integer& a : RefAT) a = d->ReadSigned8();
  Instances = d->ReadNumber(4);
  // The symbols must be collected before the decoder is made, because their number sets the length
  // of an ID.
  CollectSymbols(Symbols);
  MakeDecoder(Int64(Symbols.size()));
}

// Builds one symbol of a dictionary out of several refined ones. The target is that symbol, so the
// closing Compose draws there and leaves the page alone.
TJBIG2TextRegion::TJBIG2TextRegion(TJBIG2Decoder* ADecoder, TJBIG2Image* APage, Int64 AInstances,
                                   Integer ARefTemplate, const Integer* ARefAT,
                                   const std::vector<TJBIG2Image*>& ASymbols, TJBIG2Image* ATarget)
    : TJBIG2Region(6, ADecoder, APage, ATarget),
      Refine(true),
      RefCorner(1),
      Symbols(ASymbols),
      RefTemplate(ARefTemplate),
      Instances(AInstances) {
  if (ARefAT) std::copy(ARefAT, ARefAT + 4, RefAT);
  Info.Width = ATarget->Width();
  Info.Height = ATarget->Height();
}

std::unique_ptr<TJBIG2Image> TJBIG2TextRegion::RefineSymbol(TJBIG2Image* ASymbol) {
  TJBIG2Decoder* dec = Decoder;
  // The four numbers must be read in this order. Width and height are differences from the old
  // symbol, and a result of zero or less is refused by NewBitmap.
  const Int64 rdw = dec->DecodeInteger(iaRDW), rdh = dec->DecodeInteger(iaRDH);
  const Int64 rdx = dec->DecodeInteger(iaRDX), rdy = dec->DecodeInteger(iaRDY);
  auto b = Page->NewBitmap(ASymbol->Width() + rdw, ASymbol->Height() + rdh);
  // Halves rounded down, also below zero.
  const Int64 dx = (rdw >> 1) + rdx, dy = (rdh >> 1) + rdy;
  // The change in size is split around the old symbol: 3 columns more and an rdx of 1 give dx = 1
  // + 1 = 2. For -3 the shift gives -2, where a division would give -1. The dictionary's own
  // symbol stays unchanged.
  TJBIG2RefinementRegion(ASymbol, b.get(), dec, Page, dx, dy, RefTemplate, RefAT).Decode();
  return b;
}

void TJBIG2TextRegion::Decode() {
  if (Symbols.empty()) return;
  auto r = Page->NewBitmap(Info.Width, Info.Height);
  if (DefPixel) std::fill(r->Data().begin(), r->Data().end(), Byte(0xFF));
  TJBIG2Decoder* dec = Decoder;
  const THtPixelOperation op = JBIG2Operation(CombOp);
  // Coordinates stay far inside 64 bits: every step adds at most 2^34 and the
  // work limit bounds the steps.
  Int64 stript = -Int64(dec->DecodeInteger(iaDT)) * Strips;
  // The first position of a strip is coded relative to that of the strip before, so firsts lives
  // across strips while curs runs within one.
  Int64 firsts = 0, ninstances = 0;
  while (ninstances < Instances) {
    stript += Int64(dec->DecodeInteger(iaDT)) * Strips;
    firsts += dec->DecodeInteger(iaFS);
    if (dec->OOB) continue;  // an empty strip
    Int64 curs = firsts;
    for (;;) {
      // The offset inside the strip is coded only when strips are higher than one row; reading it
      // otherwise would put the decoder out of step.
      const Int64 curt = Strips == 1 ? 0 : dec->DecodeInteger(iaIT);
      const Int64 t = stript + curt;
      const Integer id = dec->DecodeID();
      // IDs have a whole number of bits, so with five symbols 5, 6 and 7 can still be decoded.
      Check(id >= 0 && size_t(id) < Symbols.size());
      TJBIG2Image* ib = Symbols[size_t(id)];
      std::unique_ptr<TJBIG2Image> refined;
      if (Refine && dec->DecodeInteger(iaRI) >= 1) {
        // The refined bitmap lives until the end of this pass, long enough to be drawn.
        refined = RefineSymbol(ib);
        ib = refined.get();
      }
      const Int64 wi = ib->Width(), hi = ib->Height();
      // With a corner on the far side, the cursor moves to the symbol's last pixel before placing:
      // from 10, a width of 5 leads to 14, and x is then taken back to 10. With a near corner it
      // moves after placing, so it ends at 14 either way.
      if (!Transposed && (RefCorner == 2 || RefCorner == 3)) curs += wi - 1;
      if (Transposed && (RefCorner == 0 || RefCorner == 2)) curs += hi - 1;
      const Int64 s = curs;
      Int64 x = Transposed ? t : s, y = Transposed ? s : t;
      if (RefCorner == 0 || RefCorner == 2) y -= hi - 1;
      if (RefCorner == 2 || RefCorner == 3) x -= wi - 1;
      // A symbol placed beyond 32 bits cannot touch the bitmap, so it is not drawn, yet the cursor
      // still has to advance for the next one.
      if (JBIG2FitsInteger(x) && JBIG2FitsInteger(y)) {
        Page->Charge(kJBIG2PlacementCost + hi * (ib->Stride() + 1));
        r->Combine(ib, Integer(x), Integer(y), op);
      }
      if (!Transposed && (RefCorner == 0 || RefCorner == 1)) curs += wi - 1;
      if (Transposed && (RefCorner == 1 || RefCorner == 3)) curs += hi - 1;
      // After the last instance the loop still goes on to read the out-of-band number that closes
      // the strip. In a nested region the dictionary goes on with the same decoder, which must be
      // past that number.
      if (++ninstances > Instances) break;
      const Int64 ds = dec->DecodeInteger(iaDS);
      if (dec->OOB) break;
      curs += ds + DsOffset;
    }
  }
  // Type 4 is an intermediate region, which is not put on the page.
  if ((Flags & 0x3F) != 4) Compose(r.get(), Info);
}

// ---------------------------------------------------------------- symbol dictionaries

TJBIG2SymbolDictionary::TJBIG2SymbolDictionary(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags,
                                               const std::vector<Cardinal>& AReferredTo, TJBIG2Image* APage)
    : TJBIG2Region(AData, ADataLength, AFlags, AReferredTo, APage) {
  TJBig2Stream* d = Data.get();
  const Integer f = Integer(d->ReadNumber(2));
  Check(!(f & 0x1BD));  // Huffman coding and tables, retained contexts
  const bool refagg = f & 2;
  const Integer tmpl = (f >> 10) & 3, rtmpl = (f >> 12) & 1;
  Integer at[8] = {}, rat[4] = {};
  for (Integer i = 0; i < (tmpl == 0 ? 8 : 2); ++i) at[i] = d->ReadSigned8();
  if (refagg && rtmpl == 0)
    for (Integer& a : rat) a = d->ReadSigned8();
  const Int64 numEx = d->ReadNumber(4), numNew = d->ReadNumber(4);
  Check(numNew <= JBIG2MaxSymbols);
  // Imported symbols come first and new ones follow, so IDs and the export runs at the end count
  // through both.
  CollectSymbols(AllSymbols);
  // The ID length is set by the final count, including symbols that are not decoded yet.
  const Int64 total = Int64(AllSymbols.size()) + numNew;
  // The decoder lives for this decoding only; the regions below share it.
  TJBIG2Decoder dec(d, total, Page);
  // One region serves all symbols, and the contexts adapted on one symbol carry over to the next.
  TJBIG2GenericRegion generic(&dec, Page, tmpl, at);
  Int64 hcheight = 0;
  while (Int64(AllSymbols.size()) < total) {
    // Symbols come in classes of equal height, coded as the difference from the class before.
    // Within a class the widths are differences too, starting from 0: 10, 2, -1 give widths of 10,
    // 12 and 11, and an out-of-band number ends the class.
    hcheight += dec.DecodeInteger(iaDH);
    Check(hcheight >= 0 && hcheight <= JBIG2MaxPixels);
    Int64 symwidth = 0;
    for (Int64 dw = dec.DecodeInteger(iaDW); !dec.OOB; dw = dec.DecodeInteger(iaDW)) {
      symwidth += dw;
      Check(symwidth > 0 && Int64(AllSymbols.size()) < total);
      auto b = Page->NewBitmap(symwidth, hcheight);
      if (!refagg) {
        generic.DecodeBitmap(b.get());
      } else {
        const Integer n = dec.DecodeInteger(iaAI);
        Check(!dec.OOB && n >= 1);
        // A single instance has a short form: an ID and an offset, with no strips and no change of
        // size to read.
        if (n == 1) {
          const Integer id = dec.DecodeID();
          const Integer rdx = dec.DecodeInteger(iaRDX), rdy = dec.DecodeInteger(iaRDY);
          // Only symbols decoded so far are in the list, so a symbol cannot refer to itself or to
          // later ones.
          Check(size_t(id) < AllSymbols.size());
          TJBIG2RefinementRegion(AllSymbols[size_t(id)], b.get(), &dec, Page, rdx, rdy, rtmpl, rat).Decode();
        } else {
          TJBIG2TextRegion(&dec, Page, n, rtmpl, rat, AllSymbols, b.get()).Decode();
        }
      }
      // The plain pointer is taken before the ownership moves into FDecoded. Imported entries of
      // the list belong to other dictionaries, which the page keeps alive.
      AllSymbols.push_back(b.get());
      FDecoded.push_back(std::move(b));
    }
  }
  // Export runs, alternately not exported and exported.
  Int64 i = 0, zeros = 0;
  // The first run counts symbols that are not exported. With 2 imported and 3 new symbols, the
  // runs 2 and 3 export just the new ones.
  bool exflag = false;
  while (i < total) {
    const Int64 run = dec.DecodeInteger(iaEX);
    // A run of zero only switches the flag and makes no progress, so more than four in a row are
    // refused and the loop is sure to end.
    zeros = run == 0 ? zeros + 1 : 0;
    Check(!dec.OOB && run >= 0 && run <= total - i && zeros <= 4);
    if (exflag) {
      Check(run <= numEx - Int64(Exported.size()));
      Exported.insert(Exported.end(), AllSymbols.begin() + i, AllSymbols.begin() + i + run);
    }
    i += run;
    exflag = !exflag;
  }
}
