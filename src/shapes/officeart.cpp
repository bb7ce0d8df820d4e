/*
 * Decodes little-endian drawing records from a stream into headers, shape properties and pictures.
 * A caller reads a header first, then hands it to the reader for that record. The record's end is
 * worked out from the stream position at that moment, so the stream must not move in between.
 * Pictures are routed by record type to a metafile, bitmap or DIB reader, which fills the caller's
 * TOfficeArtPicture. No state is kept between calls beyond the stream position and the caller's
 * objects.
 */
#include "shapes/officeart.h"

#include <algorithm>
#include <cstring>

#include "core/htzip.h"
#include "draw/bitmapdata.h"
#include "draw/docconverter.h"

namespace {

Word OArtLE16(const Byte* p) { return Word(p[0] | (p[1] << 8)); }
// Each byte is made unsigned before it is shifted; as a signed int, a top byte of 0x80 or more
// would overflow.
Cardinal OArtLE32(const Byte* p) { return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24; }

// Reads up to ACount bytes, never past ALimit; returns the bytes got.
TBytes OArtReadBounded(TStream* AStream, Int64 ACount, Int64 ALimit) {
  // A position already past the limit gives a negative rest, which is clamped to 0 and yields an
  // empty result. Callers have to check the size they got, not the count they asked for.
  const Int64 left = std::max<Int64>(0, ALimit - AStream->Position());
  const Int64 n = std::max<Int64>(0, std::min(ACount, left));
  TBytes res(static_cast<size_t>(n));
  if (n > 0) res.resize(size_t(std::max<Integer>(0, AStream->Read(res.data(), Integer(n)))));
  return res;
}

// The end of the record data, bounded by the stream.
Int64 OArtDataEnd(TStream* AStream, const TOfficeArtRecordHeader& AHeader) {
  // Takes the current position as the end of the header, so it must be called before any of the
  // record's body is read.
  return OfficeArtRecordEnd(AHeader, AStream->Position(), AStream->Size());
}

// Which instances carry a second 16-byte identifier.
bool OArtHasSecondUid(Word ARecType, Word AInstance) {
  switch (ARecType) {
    case 0xF01A: return AInstance == 0x3D5;
    case 0xF01B: return AInstance == 0x217;
    case 0xF01C: return AInstance == 0x543;
    case 0xF01D:
    case 0xF02A: return AInstance == 0x46B || AInstance == 0x6E3;
    case 0xF01E: return AInstance == 0x6E1;
    case 0xF01F: return AInstance == 0x7A9;
    default: return false;
  }
}

// A metafile record: identifiers, the 34-byte metafile header, the stored bytes,
// inflated when compressed.
void OArtReadMetafile(TStream* AStream, TOfficeArtPicture& APicture, const TOfficeArtRecordHeader& AHeader,
                      Int64 AEnd, const char16_t* AFormat, bool AKeepSize) {
  // A second identifier moves everything behind it by 16 bytes; a wrong skip would read the
  // metafile header from the wrong place.
  AStream->Seek(OArtHasSecondUid(AHeader.RecType, AHeader.Instance()) ? 32 : 16, soCurrent);
  const TBytes h = OArtReadBounded(AStream, 34, AEnd);
  // A cut-off header leaves the picture as it was.
  if (h.size() < 34) return;
  const Cardinal uncompressed = OArtLE32(h.data());
  const Cardinal stored = OArtLE32(h.data() + 28);
  const Byte compression = h[32];
  TBytes data = OArtReadBounded(AStream, stored, AEnd);
  // Zero marks compressed data; with any other value the stored bytes are kept as they are.
  if (compression == 0) {
    // The header's size bounds the output; a header claiming nothing gets the
    // absolute cap only.
    const size_t limit = uncompressed ? std::min<size_t>(uncompressed, kOfficeArtMaxInflated) : kOfficeArtMaxInflated;
    TBytes inflated;
    THtZIP::ZDecompress(data, inflated, limit);
    data = std::move(inflated);
  }
  if (AKeepSize) {
    APicture.Width = Integer(OArtLE32(h.data() + 20));
    APicture.Height = Integer(OArtLE32(h.data() + 24));
  }
  APicture.Data = std::move(data);
  APicture.Format = AFormat;
}

void OArtReadBitmap(TStream* AStream, TOfficeArtPicture& APicture, const TOfficeArtRecordHeader& AHeader, Int64 AEnd,
                    const char16_t* AFormat) {
  // One byte more than the identifiers alone, which take 16 or 32.
  AStream->Seek(OArtHasSecondUid(AHeader.RecType, AHeader.Instance()) ? 33 : 17, soCurrent);
  // If the skip has already passed the record's end, the count is negative and the data comes out
  // empty.
  APicture.Data = OArtReadBounded(AStream, AEnd - AStream->Position(), AEnd);
  APicture.Format = AFormat;
}

void OArtReadDIB(TStream* AStream, TOfficeArtPicture& APicture, const TOfficeArtRecordHeader& AHeader, Int64 AEnd) {
  AStream->Seek(OArtHasSecondUid(AHeader.RecType, AHeader.Instance()) ? 33 : 17, soCurrent);
  // The bitmap is read from its own copy so no read can pass the record.
  TBytesStream dib(OArtReadBounded(AStream, AEnd - AStream->Position(), AEnd));
  const TBytes& bytes = dib.Bytes();
  // 40 bytes is the size of a BITMAPINFOHEADER, which holds the width at 4, the height at 8 and
  // the compression at 16.
  if (bytes.size() < 40) return;
  APicture.Width = Integer(OArtLE32(bytes.data() + 4));
  APicture.Height = Integer(OArtLE32(bytes.data() + 8));
  const Cardinal compression = OArtLE32(bytes.data() + 16);
  // Compression 4 is BI_JPEG and 5 is BI_PNG: what follows the header is already a complete image,
  // so it is copied without conversion.
  if (compression == 4 || compression == 5) {
    APicture.Data.assign(bytes.begin() + 40, bytes.end());
    APicture.Format = compression == 4 ? u"JPEG" : u"PNG";
    return;
  }
  // Without a converter the size is set, but the data and format stay as they were.
  auto converter = THtDocumentConverter::ImageConverter();
  if (!converter) return;
  THtBitmapData bitmap;
  bitmap.LoadfromDIB(&dib, TBytes(), 24, true);
  TBytes png;
  if (bitmap.Width() > 0 && converter->EncodePNG(bitmap, png)) {
    APicture.Data = std::move(png);
    APicture.Format = u"PNG";
  }
}

}  // namespace

bool ReadOfficeArtHeader(TStream* AStream, TOfficeArtRecordHeader& AHeader) {
  Byte h[8];
  if (AStream->Read(h, 8) != 8) return false;
  AHeader.VerInstance = OArtLE16(h);
  AHeader.RecType = OArtLE16(h + 2);
  AHeader.RecLen = OArtLE32(h + 4);
  return true;
}

Int64 OfficeArtRecordEnd(const TOfficeArtRecordHeader& AHeader, Int64 AHeaderEnd, Int64 ALimit) {
  // The sum is done in 64 bits so that a huge RecLen cannot wrap. With a header ending at 108 and
  // a RecLen of 50, a limit of 120 gives 120; a limit of 100 gives 108, since the end never falls
  // before the header's own end.
  return std::min(AHeaderEnd + Int64(AHeader.RecLen), std::max(ALimit, AHeaderEnd));
}

// The fields are picked from a byte buffer by offset, so neither struct padding nor the host's
// byte order matters. A short read leaves AEntry unchanged.
bool ReadOfficeArtBlipStoreEntryFixed(TStream* AStream, TOfficeArtBlipStoreEntry& AEntry) {
  Byte b[36];
  if (AStream->Read(b, 36) != 36) return false;
  AEntry.BlipTypeWin32 = b[0];
  AEntry.BlipTypeMacOS = b[1];
  std::memcpy(AEntry.Uid, b + 2, 16);
  AEntry.Tag = OArtLE16(b + 18);
  AEntry.Size = OArtLE32(b + 20);
  AEntry.RefCount = OArtLE32(b + 24);
  AEntry.DelayOffset = OArtLE32(b + 28);
  AEntry.Usage = b[32];
  AEntry.NameLength = b[33];
  AEntry.Unused2 = b[34];
  AEntry.Unused3 = b[35];
  return true;
}

// Works in two passes because the complex data lies behind the whole table, in the order of the
// entries. An entry takes 6 bytes, a 2-byte id and a 4-byte value, and the header's instance gives
// their number.
void ReadOfficeArtProperties(TOfficeArtProperties& AProperties, TStream* AStream,
                             const TOfficeArtRecordHeader& AHeader) {
  const Int64 start = AStream->Position();
  const Int64 end = OArtDataEnd(AStream, AHeader);
  // Only as many entries as the record can hold.
  const size_t n = std::min<size_t>(AHeader.Instance(), size_t((end - start) / 6));
  const TBytes table = OArtReadBounded(AStream, Int64(n) * 6, end);
  const size_t old = AProperties.size();
  AProperties.resize(old + n);
  for (size_t i = 0; i < n; ++i) {
    AProperties[old + i].Id = OArtLE16(table.data() + i * 6);
    AProperties[old + i].Value = Integer(OArtLE32(table.data() + i * 6 + 2));
  }
  for (size_t i = 0; i < n; ++i) {
    TOfficeArtProperty& p = AProperties[old + i];
    // The top bit marks a complex property, whose value is the byte length of its data. It is read
    // as unsigned so that a large length does not turn negative.
    if (p.Id & 0x8000) {
      const Word id = p.Id & 0x3FFF;
      Int64 size = Int64(Cardinal(p.Value));
      if (id == OfficeArtProp::Vertices || id == OfficeArtProp::SegmentInfo) {
        // The array header (count, allocated, element size) is part of the data.
        const Int64 at = AStream->Position();
        const TBytes ah = OArtReadBounded(AStream, 6, end);
        // Steps back after the peek so that the array header becomes part of Data.
        AStream->SetPosition(at);
        if (ah.size() == 6) {
          const Word count = OArtLE16(ah.data()), elem = OArtLE16(ah.data() + 4);
          // An element size of 0xFFF0 stands for 4 bytes: 5 such elements take 5 * 4 + 6 = 26
          // bytes. The property's own value is not used for these two arrays.
          size = Int64(count) * (elem == 0xFFF0 ? 4 : elem) + 6;
        } else {
          size = Int64(ah.size());
        }
      }
      p.Data = OArtReadBounded(AStream, size, end);
    }
    // The flag bits go only after the complex test above; lookups compare the bare id.
    p.Id &= 0x3FFF;
  }
  AStream->SetPosition(end);
}

// The result points into the vector, so appending another table may invalidate it.
const TOfficeArtProperty* FindOfficeArtProperty(const TOfficeArtProperties& AProperties, Word AId) {
  for (auto it = AProperties.rbegin(); it != AProperties.rend(); ++it)
    if (it->Id == AId) return &*it;
  return nullptr;
}

bool OfficeArtFlagOn(const TOfficeArtProperties& AProperties, const TOfficeArtFlag& AFlag) {
  const TOfficeArtProperty* p = FindOfficeArtProperty(AProperties, AFlag.Id);
  if (!p) return true;
  const Cardinal v = Cardinal(p->Value);
  // For Filled (value bit 4, use bit 20), 0x00100000 is off and 0x00100010 is on; 0 is on as well,
  // because the use bit is clear.
  return !((v >> AFlag.UseBit) & 1) || ((v >> AFlag.ValueBit) & 1);
}

bool OfficeArtFlagSet(const TOfficeArtProperties& AProperties, const TOfficeArtFlag& AFlag) {
  const TOfficeArtProperty* p = FindOfficeArtProperty(AProperties, AFlag.Id);
  if (!p) return false;
  const Cardinal v = Cardinal(p->Value);
  return ((v >> AFlag.UseBit) & 1) && ((v >> AFlag.ValueBit) & 1);
}

// 98304 gives 1.5 and -32768 gives -0.5.
double FixedToFloat(Integer AValue) { return double(AValue) / 65536.0; }

void ReadBlipStoreEntry(const TOfficeArtBlipStoreEntry& AEntry, TStream* AStream, TOfficeArtPicture& APicture) {
  // The name lies between entry and picture only when the picture is inline; at a delay offset the
  // stream already stands at the picture's record.
  if (AEntry.NameLength != 0 && AEntry.DelayOffset == 0xFFFFFFFFu) AStream->Seek(AEntry.NameLength, soCurrent);
  TOfficeArtRecordHeader h;
  if (!ReadOfficeArtHeader(AStream, h)) return;
  ReadOfficeArtBlip(AStream, APicture, h);
}

void ReadOfficeArtBlip(TStream* AStream, TOfficeArtPicture& APicture, const TOfficeArtRecordHeader& AHeader) {
  const Int64 end = OArtDataEnd(AStream, AHeader);
  switch (AHeader.RecType) {
    case 0xF01A: OArtReadMetafile(AStream, APicture, AHeader, end, u"EMF", true); break;
    case 0xF01B: OArtReadMetafile(AStream, APicture, AHeader, end, u"WMF", true); break;
    // PICT carries the same metafile header; its size stays as it was.
    case 0xF01C: OArtReadMetafile(AStream, APicture, AHeader, end, u"PICT", false); break;
    case 0xF01D:
    case 0xF02A: OArtReadBitmap(AStream, APicture, AHeader, end, u"JPEG"); break;
    case 0xF01E: OArtReadBitmap(AStream, APicture, AHeader, end, u"PNG"); break;
    case 0xF01F: OArtReadDIB(AStream, APicture, AHeader, end); break;
    // Another record type leaves the picture unchanged and the stream just behind the header.
    default: return;
  }
  // The readers may stop early, on a short header for instance, so the position is set here for
  // all of them.
  AStream->SetPosition(end);
}
