// The zip archive reader and writer over zlib's raw deflate.
#include "zip/zipfile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "rtl/unicode.h"
#include "rtti/iohelpers.h"
#include "rtti/rttitypes.h"

VM_IMPLEMENT_CLASS(EZipException)
VM_IMPLEMENT_CLASS(TZipFile)

namespace {

constexpr uint32_t kZipLocalSig = 0x04034b50;
constexpr uint32_t kZipCentralSig = 0x02014b50;
constexpr uint32_t kZipEndSig = 0x06054b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
// These sizes cover the fixed part of each record; names, extra fields and comments follow it and
// have their lengths stored inside it.
constexpr size_t kZipLocalSize = 30;
constexpr size_t kZipCentralSize = 46;
constexpr size_t kZipEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;
// A 32-bit field holding this value says that the real value stands in the 64-bit extra field. The
// writer therefore refuses sizes and offsets that reach it.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr Word kZipFlagEncrypted = 0x0001;
constexpr Word kZipFlagUTF8 = 0x0800;
// Deflate cannot expand data by more than about 1032 to 1; a declared size
// beyond that is a lie.
constexpr uint64_t kZipMaxDeflateRatio = 1032;
constexpr size_t kZipChunk = 256 * 1024;

// The format is little-endian; reading single bytes works at any address and on any host.
uint16_t ZipGet16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ZipGet32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t ZipGet64(const uint8_t* p) { return uint64_t(ZipGet32(p)) | (uint64_t(ZipGet32(p + 4)) << 32); }
void ZipPut16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}
void ZipPut32(std::string& s, uint32_t v) {
  ZipPut16(s, uint16_t(v & 0xFFFF));
  ZipPut16(s, uint16_t(v >> 16));
}

// The fields that local and central headers share, in their common order.
void ZipPutShared(std::string& s, const TZipHeader& h) {
  // The field order is the file format itself. A local header puts these fields right after its
  // signature, a central one after signature and maker version; both callers then append the extra
  // field's length.
  ZipPut16(s, h.RequiredVersion);
  ZipPut16(s, h.Flag);
  ZipPut16(s, h.CompressionMethod);
  ZipPut32(s, h.ModifiedDateTime);
  ZipPut32(s, h.CRC32);
  ZipPut32(s, h.CompressedSize);
  ZipPut32(s, h.UncompressedSize);
  ZipPut16(s, Word(h.FileName.size()));
}

[[noreturn]] void ZipDamaged() { throw EZipException(u"Zip archive is damaged"); }
[[noreturn]] void ZipEntryDamaged(const String& Name) {
  throw EZipException(u"Zip entry \"%s\" is damaged", {Name});
}

bool ZipIsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80; });
}

String ZipDecodeName(const RawByteString& Raw, Word Flag) {
  // Without the UTF-8 flag a name is read as code page 437, the format's traditional encoding.
  // Plain ASCII reads the same either way, so the flag does not matter for it.
  if ((Flag & kZipFlagUTF8) || ZipIsAscii(Raw)) return UTF8ToString(Raw);
  return CodePageToString(Raw, 437);
}

// Only A to Z are folded, so names that differ in the case of other letters stay different. The
// index is filled and searched through this same function, which must hold for lookups to work.
String ZipLowerAscii(String s) {
  for (Char& c : s)
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
  return s;
}

void ZipReadAt(TStream* S, Int64 Pos, void* Buf, size_t Count) {
  S->SetPosition(Pos);
  S->ReadBuffer(Buf, Int64(Count));
}

Cardinal ZipDosTime(time_t t) {
  struct tm tmv;
  localtime_r(&t, &tmv);
  if (tmv.tm_year < 80) return (1 << 21) | (1 << 16);  // 1980-01-01
  // Year, month and day fill the upper 16 bits, the time the lower 16. Seconds are stored halved:
  // 10:30:21 becomes 10 << 11 | 30 << 5 | 10 = 0x53CA and reads back as 10:30:20.
  return Cardinal(((tmv.tm_year - 80) << 25) | ((tmv.tm_mon + 1) << 21) | (tmv.tm_mday << 16) |
                  (tmv.tm_hour << 11) | (tmv.tm_min << 5) | (tmv.tm_sec / 2));
}

std::string ZipNativePath(const String& S) { return StringToUTF8(S); }

Cardinal ZipCRC(uLong CRC, const uint8_t* Data, size_t Size) {
  // zlib counts in 32 bits.
  for (size_t n; Size > 0; Data += n, Size -= n) {
    n = std::min<size_t>(Size, 1u << 30);
    CRC = crc32(CRC, Data, uInt(n));
  }
  return Cardinal(CRC);
}

// Owns the zlib state, so it is released when damage is reported by an exception in the middle of
// an entry.
struct ZipInflater {
  z_stream z{};
  ZipInflater() {
    // Negative window bits select raw deflate: zip entries carry no zlib header or checksum of
    // their own.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw EZipException(u"Zip decompressor failed to start");
  }
  ~ZipInflater() { inflateEnd(&z); }
};

}  // namespace

TZipFile::~TZipFile() {
  try {
    // Closing writes the directory of an archive open for writing. A caller that must know whether
    // this worked has to call Close itself before destruction.
    Close();
  } catch (...) {
    // A failing write at destruction has no one to report to.
  }
}

bool TZipFile::IsValid(const String& ZipFileName) {
  // Stands outside the try block, so a refused file access reaches the caller as an exception
  // instead of the answer false.
  CheckFileAccess(u"TZipFile.IsValid");
  try {
    TFileStream f(ZipFileName, fmOpenRead | fmShareDenyNone);
    return IsValid(&f);
  } catch (const Exception&) {
    return false;
  }
}

bool TZipFile::IsValid(TStream* Stream) {
  Int64 pos = 0;
  try {
    pos = Stream->Position();
    TZipFile z;
    // Opening reads and checks the directory only; entry data is neither inflated nor compared
    // with its CRC. The stream's position is put back on success and on failure.
    z.Open(Stream, zmRead);
    z.Close();
    Stream->SetPosition(pos);
    return true;
  } catch (const Exception&) {
    try {
      Stream->SetPosition(pos);
    } catch (const Exception&) {
    }
    return false;
  }
}

void TZipFile::Open(const String& ZipFileName, TZipMode OpenMode) {
  Close();
  std::unique_ptr<TStream> s;
  switch (OpenMode) {
    case zmRead:
      CheckFileAccess(u"TZipFile.Open");
      s = std::make_unique<TFileStream>(ZipFileName, fmOpenRead | fmShareDenyWrite);
      break;
    case zmReadWrite:
      CheckFileAccess(u"TZipFile.Open");
      s = std::make_unique<TFileStream>(ZipFileName, fmOpenReadWrite);
      break;
    case zmWrite:
      CheckFileAccess(u"TZipFile.Open");
      s = std::make_unique<TFileStream>(ZipFileName, fmCreate);
      break;
    default:
      throw EZipException(u"Invalid zip open mode");
  }
  Open(s.get(), OpenMode);
  // Ownership is taken only now because the inner Open calls Close, which resets FOwnedStream. If
  // the inner Open raises, the local pointer closes the file.
  FOwnedStream = std::move(s);
}

void TZipFile::Open(TStream* ZipFileStream, TZipMode OpenMode) {
  Close();
  if (!ZipFileStream || OpenMode == zmClosed) throw EZipException(u"Invalid zip open mode");
  FStream = ZipFileStream;
  try {
    if (OpenMode == zmWrite) {
      // Writing starts from nothing: whatever the stream held is cut off, also in front of its
      // current position.
      FStream->SetSize(0);
      FStream->SetPosition(0);
    } else {
      ReadCentralDirectory();
      // New entries start where the old directory stood and overwrite it. Its contents live on in
      // FFiles, and Close writes them back behind the new entries, so until then the file on disk
      // may lack a directory.
      if (OpenMode == zmReadWrite) FStream->SetPosition(FDirectoryStart);
    }
  } catch (...) {
    FStream = nullptr;
    FFiles.clear();
    FPlaces.clear();
    FNames.clear();
    FNameIndex.clear();
    FComment.clear();
    throw;
  }
  // Set last, so a failed Open leaves the mode closed and neither Close nor the destructor writes
  // to the stream.
  FMode = OpenMode;
}

void TZipFile::Close() {
  if (FMode == zmWrite || FMode == zmReadWrite) {
    FMode = zmClosed;  // a failing write leaves the archive closed
    WriteCentralDirectory();
  }
  FMode = zmClosed;
  FStream = nullptr;
  // Frees only a stream that was opened here by file name; one passed in by the caller stays open
  // and remains the caller's.
  FOwnedStream.reset();
  FFiles.clear();
  FPlaces.clear();
  FNames.clear();
  FNameIndex.clear();
  FComment.clear();
  // The count of inflated bytes starts again with the next archive, while the limits themselves
  // are kept.
  FStartOffset = FDirectoryStart = FOutput = 0;
}

void TZipFile::ReadCentralDirectory() {
  const Int64 size = FStream->Size();
  if (size < Int64(kZipEndSize)) throw EZipException(u"Not a zip archive");
  // The end record lies in the last 22 bytes plus at most a 65,535-byte comment.
  const Int64 tailLen = std::min<Int64>(size, Int64(kZipEndSize) + 0xFFFF);
  std::string tail(size_t(tailLen), '\0');
  ZipReadAt(FStream, size - tailLen, tail.data(), tail.size());
  const uint8_t* t = reinterpret_cast<const uint8_t*>(tail.data());
  Int64 endAt = -1;
  // Searching backwards finds the last end record first. The signature can also occur by chance
  // inside a comment, so a match counts only if the comment length it claims fits into the bytes
  // that follow.
  for (Int64 i = tailLen - Int64(kZipEndSize); i >= 0; --i)
    if (t[i] == 'P' && t[i + 1] == 'K' && ZipGet32(t + i) == kZipEndSig) {
      const uint16_t commentLen = ZipGet16(t + i + 20);
      // Bytes after the comment (padding of a decrypted package) are allowed.
      if (i + Int64(kZipEndSize) + commentLen <= tailLen) {
        endAt = i;
        break;
      }
    }
  if (endAt < 0) throw EZipException(u"Not a zip archive");
  const uint8_t* e = t + endAt;
  const Int64 endPos = size - tailLen + endAt;
  uint32_t disk = ZipGet16(e + 4), cdDisk = ZipGet16(e + 6);
  uint64_t onDisk = ZipGet16(e + 8), total = ZipGet16(e + 10);
  uint64_t cdSize = ZipGet32(e + 12), cdOffset = ZipGet32(e + 16);
  FComment = UTF8ToString(std::string_view(reinterpret_cast<const char*>(e + 22), ZipGet16(e + 20)));
  // The directory ends at the end record, or at the 64-bit end record, which
  // stands right before its locator and then holds the counts, size and offset.
  Int64 directoryEnd = endPos;
  uint8_t loc[kZip64LocatorSize];
  if (endPos >= Int64(kZip64LocatorSize)) {
    ZipReadAt(FStream, endPos - Int64(kZip64LocatorSize), loc, sizeof loc);
    if (ZipGet32(loc) == kZip64LocatorSig) {
      // The locator must name disk 0 and at most one disk in total.
      if (ZipGet32(loc + 4) != 0 || ZipGet32(loc + 16) > 1)
        throw EZipException(u"Multi-volume zip archives are not supported");
      // The 64-bit end record is expected in its basic 56-byte form directly before the locator;
      // the position stored in the locator is not used.
      directoryEnd = endPos - Int64(kZip64LocatorSize) - Int64(kZip64EndSize);
      if (directoryEnd < 0) ZipDamaged();
      uint8_t z[kZip64EndSize];
      ZipReadAt(FStream, directoryEnd, z, sizeof z);
      if (ZipGet32(z) != kZip64EndSig) ZipDamaged();
      disk = ZipGet32(z + 16);
      cdDisk = ZipGet32(z + 20);
      onDisk = ZipGet64(z + 24);
      total = ZipGet64(z + 32);
      cdSize = ZipGet64(z + 40);
      cdOffset = ZipGet64(z + 48);
    }
  }
  if (disk != 0 || cdDisk != 0 || onDisk != total)
    throw EZipException(u"Multi-volume zip archives are not supported");
  // Each entry needs at least 46 bytes of directory and the directory must fit in front of its end
  // record. This bounds the count before the vectors below are sized from it, and keeps
  // FDirectoryStart from going negative.
  if (cdSize > uint64_t(directoryEnd) || total > cdSize / kZipCentralSize) ZipDamaged();
  // The start is counted back from the real end, not taken from the stored offset. A 200-byte
  // directory ending at 1500 starts at 1300; if the archive says 1000, then 300 bytes stand in
  // front of it and FStartOffset is 300.
  FDirectoryStart = directoryEnd - Int64(cdSize);
  if (uint64_t(FDirectoryStart) < cdOffset) ZipDamaged();
  // Bytes in front of the archive shift every offset it stores.
  FStartOffset = FDirectoryStart - Int64(cdOffset);

  std::string cd(size_t(cdSize), '\0');
  ZipReadAt(FStream, FDirectoryStart, cd.data(), cd.size());
  const uint8_t* p = reinterpret_cast<const uint8_t*>(cd.data());
  size_t at = 0;
  FFiles.resize(size_t(total));
  FPlaces.resize(size_t(total));
  FNames.resize(size_t(total));
  FNameIndex.reserve(total);
  for (size_t i = 0; i < total; ++i) {
    // The fixed part must lie inside the directory before its fields are read; the three variable
    // parts get the same test once their lengths are known.
    if (at + kZipCentralSize > cd.size() || ZipGet32(p + at) != kZipCentralSig) ZipDamaged();
    const uint8_t* r = p + at;
    TZipHeader& h = FFiles[i];
    h.MadeByVersion = ZipGet16(r + 4);
    h.RequiredVersion = ZipGet16(r + 6);
    h.Flag = ZipGet16(r + 8);
    h.CompressionMethod = ZipGet16(r + 10);
    h.ModifiedDateTime = ZipGet32(r + 12);
    h.CRC32 = ZipGet32(r + 16);
    h.CompressedSize = ZipGet32(r + 20);
    h.UncompressedSize = ZipGet32(r + 24);
    h.FileNameLength = ZipGet16(r + 28);
    h.ExtraFieldLength = ZipGet16(r + 30);
    h.FileCommentLength = ZipGet16(r + 32);
    h.DiskNumberStart = ZipGet16(r + 34);
    h.InternalAttributes = ZipGet16(r + 36);
    h.ExternalAttributes = ZipGet32(r + 38);
    h.LocalHeaderOffset = ZipGet32(r + 42);
    const size_t varLen = size_t(h.FileNameLength) + h.ExtraFieldLength + h.FileCommentLength;
    if (at + kZipCentralSize + varLen > cd.size()) ZipDamaged();
    const char* v = cd.data() + at + kZipCentralSize;
    h.FileName.assign(v, h.FileNameLength);
    h.ExtraField.assign(v + h.FileNameLength, h.ExtraFieldLength);
    h.FileComment.assign(v + h.FileNameLength + h.ExtraFieldLength, h.FileCommentLength);
    // FFiles keeps the 32-bit fields as stored, for writing them back, while FPlaces holds the
    // real 64-bit values used for reading.
    FPlaces[i] = PlaceOf(h);
    at += kZipCentralSize + varLen;
    FNames[i] = ZipDecodeName(h.FileName, h.Flag);
    // An existing key is not replaced, so of several entries with the same name IndexOf finds the
    // first. The others can still be reached by index.
    FNameIndex.try_emplace(ZipLowerAscii(FNames[i]), Integer(i));
  }
}

TZipFile::TZipPlace TZipFile::PlaceOf(const TZipHeader& H) {
  // Starts with the 32-bit values and replaces those that hold the marker. If only the
  // uncompressed size is marked, the extension supplies one 8-byte value and the other two stay as
  // they are.
  TZipPlace z{H.CompressedSize, H.UncompressedSize, H.LocalHeaderOffset};
  if (H.UncompressedSize != kZip64Marker && H.CompressedSize != kZip64Marker && H.LocalHeaderOffset != kZip64Marker)
    return z;
  // The extension holds only the marked values, in this order.
  const auto* x = reinterpret_cast<const uint8_t*>(H.ExtraField.data());
  for (size_t at = 0; at + 4 <= H.ExtraField.size();) {
    // The extra field is a chain of blocks, each with a 2-byte id, a 2-byte length and its data;
    // blocks with other ids are stepped over.
    const uint16_t id = ZipGet16(x + at), len = ZipGet16(x + at + 2);
    // A block running past the end stops the search. A marked value is then left without its real
    // one, which counts as damage below.
    if (at + 4 + len > H.ExtraField.size()) break;
    if (id == kZip64ExtraId) {
      const uint8_t* v = x + at + 4;
      const uint8_t* end = v + len;
      for (uint64_t* field : {&z.Size, &z.Packed, &z.Local}) {
        if (*field != kZip64Marker) continue;
        // A marked value needs its full eight bytes inside the block.
        if (end - v < 8) ZipDamaged();
        *field = ZipGet64(v);
        v += 8;
      }
      return z;
    }
    at += 4 + size_t(len);
  }
  ZipDamaged();
}

void TZipFile::CheckIndex(Integer Index) const {
  // Must run before an index is cast to size_t, where a negative one would turn into a huge
  // number.
  if (Index < 0 || Index >= FileCount()) throw EZipException(u"Zip entry index %d out of range", {Index});
}

void TZipFile::RequireReading() const {
  if (FMode != zmRead && FMode != zmReadWrite) throw EZipException(u"Zip archive is not open for reading");
}

void TZipFile::RequireWriting() const {
  if (FMode != zmWrite && FMode != zmReadWrite) throw EZipException(u"Zip archive is not open for writing");
}

Integer TZipFile::IndexOf(const String& FileName) const {
  // Backslashes are not converted here, while added names are stored with slashes; search for the
  // slash form.
  auto it = FNameIndex.find(ZipLowerAscii(FileName));
  return it == FNameIndex.end() ? -1 : it->second;
}

TZipNameArray TZipFile::FileNames() const { return FNames; }

String TZipFile::FileName(Integer Index) const {
  CheckIndex(Index);
  return FNames[size_t(Index)];
}

String TZipFile::FileComment(Integer Index) const {
  CheckIndex(Index);
  const TZipHeader& h = FFiles[size_t(Index)];
  return ZipDecodeName(h.FileComment, h.Flag);
}

Int64 TZipFile::CompressedSize(Integer Index) const {
  CheckIndex(Index);
  // Taken from the resolved place, because the header field may hold only the 64-bit marker.
  return Int64(FPlaces[size_t(Index)].Packed);
}

Int64 TZipFile::UncompressedSize(Integer Index) const {
  CheckIndex(Index);
  return Int64(FPlaces[size_t(Index)].Size);
}

const TZipHeader& TZipFile::FileInfo(Integer Index) const {
  CheckIndex(Index);
  return FFiles[size_t(Index)];
}

void TZipFile::Read(const String& FileName, TBytes& Bytes) {
  const Integer i = IndexOf(FileName);
  if (i < 0) throw EZipException(u"File \"%s\" not found in the zip archive", {FileName});
  Read(i, Bytes);
}

void TZipFile::Read(const String& FileName, TStream* Dest) {
  const Integer i = IndexOf(FileName);
  if (i < 0) throw EZipException(u"File \"%s\" not found in the zip archive", {FileName});
  Read(i, Dest);
}

void TZipFile::Read(Integer Index, TStream* Dest) {
  TBytes b;
  // The entry is inflated and checked completely in memory first, so a damaged one writes nothing
  // to Dest.
  Read(Index, b);
  Dest->WriteBuffer(b);
}

Int64 TZipFile::EntryData(Integer Index, bool Streamed) {
  // Both ways of reading pass through here. It settles mode, index, encryption, method, position
  // and limits in that order, and returns where the packed bytes start in the stream, counting any
  // bytes in front of the archive.
  RequireReading();
  CheckIndex(Index);
  const TZipHeader& h = FFiles[size_t(Index)];
  const TZipPlace& z = FPlaces[size_t(Index)];
  const String& name = FNames[size_t(Index)];
  if (h.Flag & kZipFlagEncrypted) throw EZipException(u"Zip entry \"%s\" is encrypted", {name});
  if (h.CompressionMethod != zcStored && h.CompressionMethod != zcDeflate)
    throw EZipException(u"Zip entry \"%s\" uses the unsupported compression method %d",
                        {name, Integer(h.CompressionMethod)});
  // The local header: only its name and extra lengths matter; sizes and CRC come
  // from the central directory (they may sit in a data descriptor instead).
  const uint64_t room = uint64_t(FDirectoryStart - FStartOffset);
  // The first test keeps the subtraction in the second from wrapping. Together they require the
  // whole 30-byte local header to lie before the directory.
  if (z.Local > room || room - z.Local < kZipLocalSize) ZipEntryDamaged(name);
  const Int64 local = FStartOffset + Int64(z.Local);
  uint8_t lh[kZipLocalSize];
  ZipReadAt(FStream, local, lh, sizeof lh);
  if (ZipGet32(lh) != kZipLocalSig) ZipEntryDamaged(name);
  // The local extra field may differ in length from the central one, so the lengths are read here.
  // A header at 1000 with an 8-byte name and 4 extra bytes puts the data at 1042.
  const Int64 dataAt = local + Int64(kZipLocalSize) + ZipGet16(lh + 26) + ZipGet16(lh + 28);
  if (dataAt > FDirectoryStart || z.Packed > uint64_t(FDirectoryStart - dataAt)) ZipEntryDamaged(name);
  // A stored entry must have equal sizes. For deflate, dividing avoids an overflowing product, and
  // the added 1 leaves room for tiny entries: 10 packed bytes may declare up to 12383 bytes, and
  // 12384 is refused.
  if (h.CompressionMethod == zcStored ? z.Packed != z.Size : z.Size / kZipMaxDeflateRatio > z.Packed + 1u)
    ZipEntryDamaged(name);
  CheckLimits(Index, Streamed);
  return dataAt;
}

void TZipFile::CheckLimits(Integer Index, bool Streamed) const {
  const TZipPlace& z = FPlaces[size_t(Index)];
  const String& name = FNames[size_t(Index)];
  // A negative FMaxStreamedEntrySize means that streamed entries follow the ordinary limit.
  const Int64 most = Streamed && FMaxStreamedEntrySize >= 0 ? FMaxStreamedEntrySize : FMaxEntrySize;
  // Declared sizes stand for what inflating gives: more output than declared is
  // damage, found as it comes.
  const uint64_t ratio = uint64_t(std::max<Int64>(FMaxRatio, 0));
  // Packed < ceil(Size / ratio) is Size > ratio * Packed without the overflow.
  if (z.Size > uint64_t(std::max<Int64>(most, 0)) ||
      (ratio > 0 && z.Size > uint64_t(std::max<Int64>(FRatioFrom, 0)) &&
       z.Packed < z.Size / ratio + (z.Size % ratio != 0)))
    throw EZipException(u"Zip entry \"%s\" is too large: %d bytes inflated from %d",
                        {name, Int64(z.Size), Int64(z.Packed)});
  // FOutput adds up what this archive has given since it was opened, so many entries of moderate
  // size also meet a limit. Once the allowance is used up, only empty entries pass.
  if (z.Size > uint64_t(std::max<Int64>(FMaxOutput - FOutput, 0)))
    throw EZipException(u"Zip entry \"%s\" is too large: the archive inflates to more than %d bytes",
                        {name, FMaxOutput});
}

void TZipFile::Read(Integer Index, TBytes& Bytes) {
  const Int64 dataAt = EntryData(Index);
  const TZipHeader& h = FFiles[size_t(Index)];
  const TZipPlace& place = FPlaces[size_t(Index)];
  const String& name = FNames[size_t(Index)];
  // The buffer is sized from the declared size, which is why EntryData has to check the limits
  // first.
  Bytes.resize(size_t(place.Size));
  FStream->SetPosition(dataAt);
  if (h.CompressionMethod == zcStored) {
    FStream->ReadBuffer(Bytes.data(), Int64(Bytes.size()));
  } else {
    ZipInflater inf;
    z_stream& z = inf.z;
    TBytes chunk(size_t(std::min<uint64_t>(kZipChunk, std::max<uint64_t>(place.Packed, 1))));
    uint64_t left = place.Packed;
    size_t given = 0;  // bytes of Bytes handed to zlib as room
    // One spare byte of room: output past the declared size shows as a lie.
    uint8_t spare = 0;
    bool spareGiven = false;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0) {
        // The packed bytes ran out before the deflate stream reached its end.
        if (left == 0) ZipEntryDamaged(name);
        const size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
        FStream->ReadBuffer(chunk.data(), Int64(n));
        left -= n;
        z.next_in = chunk.data();
        z.avail_in = uInt(n);
      }
      if (z.avail_out == 0) {
        if (given < Bytes.size()) {
          // zlib counts room in 32 bits.
          const size_t n = std::min<size_t>(Bytes.size() - given, 1u << 30);
          z.next_out = Bytes.data() + given;
          z.avail_out = uInt(n);
          given += n;
        } else {
          // The spare byte is also needed by correct entries: zlib may have filled Bytes exactly
          // and still have to read the end mark, and an empty entry has no room of its own. A
          // second request for room means there is too much output.
          if (spareGiven) ZipEntryDamaged(name);
          spareGiven = true;
          z.next_out = &spare;
          z.avail_out = 1;
        }
      }
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) ZipEntryDamaged(name);
      // Z_BUF_ERROR only says that no progress was possible. That is normal when input or room has
      // run out, since the loop supplies more, but with both at hand the data is broken.
      if (rc == Z_BUF_ERROR && z.avail_in != 0 && z.avail_out != 0) ZipEntryDamaged(name);
    }
    // Catches output that is too short as well as a spare byte that was really used.
    if (z.total_out != place.Size) ZipEntryDamaged(name);
  }
  // Bytes is already filled when this raises, so a caller that catches the exception must not use
  // its contents.
  if (ZipCRC(0, Bytes.data(), Bytes.size()) != h.CRC32) ZipEntryDamaged(name);
  // Counted only after the checks, so an entry that fails uses up none of the allowance.
  FOutput += Int64(Bytes.size());
}

namespace {

// An entry inflated as it is read, a block at a time, so that a large entry is
// never held whole. The archive is read at the entry's own place on every call,
// so other entries may be read in between.
class TZipEntryStream : public TStream {
 public:
  // Sizes, CRC and name are copied, but the archive stream is only pointed to. It must outlive
  // this object, and closing a TZipFile that opened its own file frees that stream.
  TZipEntryStream(TStream* Archive, Int64 DataAt, const TZipHeader& Header, uint64_t Packed, uint64_t Size,
                  const String& Name)
      : FArchive(Archive), FAt(DataAt), FLeft(Packed), FSize(Size), FCRC(Header.CRC32),
        FStored(Header.CompressionMethod == zcStored), FName(Name) {
    if (!FStored) FChunk.resize(std::min<size_t>(kZipChunk, std::max<size_t>(FLeft, 1)));
  }

  Integer Read(void* Buffer, Integer Count) override {
    if (FDone || Count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(Buffer);
    size_t got = 0;
    if (FStored) {
      got = std::min<size_t>(size_t(Count), FLeft);
      ZipReadAt(FArchive, FAt, out, got);
      FAt += Int64(got);
      FLeft -= got;
      // An empty stored entry ends at its first read, with no bytes, and still goes through the
      // final checks.
      FEnded = FLeft == 0;
    } else {
      // The zlib state and the unread rest of FChunk survive between calls, so each call goes on
      // where the last one filled its buffer.
      z_stream& z = FInflater.z;
      z.next_out = out;
      z.avail_out = uInt(Count);
      // Ends when the caller's buffer is full or the entry is finished, so a result shorter than
      // Count means the end was reached.
      while (z.avail_out > 0 && !FEnded) {
        if (z.avail_in == 0) {
          if (FLeft == 0) ZipEntryDamaged(FName);
          const size_t n = std::min(FLeft, FChunk.size());
          ZipReadAt(FArchive, FAt, FChunk.data(), n);
          FAt += Int64(n);
          FLeft -= n;
          z.next_in = FChunk.data();
          z.avail_in = uInt(n);
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) ZipEntryDamaged(FName);
        // There is room for output here by the loop's condition, so a stall with input still
        // waiting is damage.
        if (rc == Z_BUF_ERROR && z.avail_in != 0) ZipEntryDamaged(FName);
        // Output past the declared size shows as a lie.
        if (z.total_out > FSize) ZipEntryDamaged(FName);
        FEnded = rc == Z_STREAM_END;
      }
      got = size_t(Count) - z.avail_out;
    }
    FRunningCRC = crc32(FRunningCRC, out, uInt(got));
    FPosition += Int64(got);
    if (FEnded) {
      // The CRC can be judged only at the end, when earlier blocks have already been handed out.
      // For a deflated entry the end may show only in a further call, so a caller should read
      // until it gets 0 before relying on the data.
      if (FPosition != Int64(FSize) || Cardinal(FRunningCRC) != FCRC) ZipEntryDamaged(FName);
      FDone = true;
    }
    return Integer(got);
  }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    // Only questions about position and size are answered, and a seek to the current place. Asking
    // for the end returns the size without moving, so code that measures a stream by seeking to
    // its end and back works here.
    if (Offset == 0 && Origin == soCurrent) return FPosition;
    if (Offset == 0 && Origin == soEnd) return Int64(FSize);
    if (Origin == soBeginning && Offset == FPosition) return FPosition;
    throw EZipException(u"Zip entry \"%s\" is read forward only", {FName});
  }
  Int64 Size() override { return Int64(FSize); }

 private:
  TStream* FArchive;
  // The stream position of the next packed byte, and below it the count of packed bytes not yet
  // fetched; they move together.
  Int64 FAt;
  size_t FLeft;
  size_t FSize;
  Cardinal FCRC;
  bool FStored;
  String FName;
  ZipInflater FInflater;
  TBytes FChunk;
  uLong FRunningCRC = crc32(0, Z_NULL, 0);
  Int64 FPosition = 0;
  bool FEnded = false;
  // Set only after the final checks pass. A read after a failed size or CRC check therefore fails
  // again instead of looking like a normal end.
  bool FDone = false;
};

}  // namespace

std::unique_ptr<TStream> TZipFile::OpenEntry(Integer Index) {
  const Int64 dataAt = EntryData(Index, true);
  const TZipPlace& z = FPlaces[size_t(Index)];
  // The full declared size is charged on opening, because the stream does not report back what was
  // read. Opening the same entry twice charges it twice.
  FOutput += Int64(z.Size);
  return std::make_unique<TZipEntryStream>(FStream, dataAt, FFiles[size_t(Index)], z.Packed, z.Size,
                                           FNames[size_t(Index)]);
}

std::unique_ptr<TStream> TZipFile::OpenEntry(const String& FileName) {
  const Integer i = IndexOf(FileName);
  if (i < 0) throw EZipException(u"File \"%s\" not found in the zip archive", {FileName});
  return OpenEntry(i);
}

void TZipFile::AddEntry(const uint8_t* Data, size_t Size, const String& ArchiveFileName,
                        TZipCompression Compression, Cardinal DosTime, Cardinal Mode) {
  RequireWriting();
  if (Compression != zcStored && Compression != zcDeflate)
    throw EZipException(u"Unsupported compression method %d", {Integer(Compression)});
  // The entry count is a 16-bit field in the end record, so 65,535 entries are the most that can
  // be written.
  if (FFiles.size() >= 0xFFFF) throw EZipException(u"Too many entries for a zip archive");
  // The largest 32-bit value is the 64-bit marker, so a size must stay below it. This also lets
  // zlib take the whole input in one call.
  if (Size >= 0xFFFFFFFFu) throw EZipException(u"\"%s\" is too large for a zip archive", {ArchiveFileName});
  String name = ArchiveFileName;
  std::replace(name.begin(), name.end(), u'\\', u'/');
  if (name.empty()) throw EZipException(u"A zip entry needs a name");
  TZipHeader h;
  h.FileName = StringToUTF8(name);
  if (h.FileName.size() > 0xFFFF) throw EZipException(u"Zip entry name too long");
  h.FileNameLength = Word(h.FileName.size());
  // Readers assume another code page without this flag; ASCII names do not need it.
  if (!ZipIsAscii(h.FileName)) h.Flag |= kZipFlagUTF8;
  h.CompressionMethod = Compression;
  // The format's version numbers times ten: deflate needs 2.0, while a stored entry needs just
  // 1.0.
  h.RequiredVersion = Compression == zcDeflate ? 20 : 10;
  h.MadeByVersion = (3 << 8) | 20;  // Unix, so the mode bits below are read
  // The upper 16 bits hold the Unix file type and permissions, where SafeTarget also looks for
  // links.
  h.ExternalAttributes = Mode << 16;
  if (name.back() == u'/') h.ExternalAttributes |= 0x10;  // folder flag of the other systems
  h.ModifiedDateTime = DosTime;
  // crc32 takes at most 4 GB - 1 at a time, which the size check above keeps.
  h.CRC32 = Cardinal(crc32(0, Size ? Data : Z_NULL, uInt(Size)));
  h.UncompressedSize = Cardinal(Size);

  TBytes packed;
  const uint8_t* body = Data;
  size_t bodyLen = Size;
  if (Compression == zcDeflate) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EZipException(u"Zip compressor failed to start");
    // deflateBound gives the worst case, so one call with Z_FINISH can take all the input and must
    // answer Z_STREAM_END.
    packed.resize(deflateBound(&z, uLong(Size)));
    z.next_in = const_cast<Bytef*>(Size ? Data : packed.data());
    z.avail_in = uInt(Size);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    const int rc = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    // The compressor is released before its result is tested, since the exception would skip it.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw EZipException(u"Zip compressor failed");
    body = packed.data();
    bodyLen = packed.size();
  }
  if (bodyLen >= 0xFFFFFFFFu) throw EZipException(u"\"%s\" is too large for a zip archive", {ArchiveFileName});
  h.CompressedSize = Cardinal(bodyLen);
  // Stored offsets count from the archive's start, not the stream's, just as EntryData adds
  // FStartOffset when reading.
  const Int64 offset = FStream->Position() - FStartOffset;
  if (offset < 0 || offset + Int64(kZipLocalSize) + h.FileNameLength + Int64(bodyLen) >= 0xFFFFFFFFLL)
    throw EZipException(u"Zip archive too large");
  h.LocalHeaderOffset = Cardinal(offset);

  std::string lh;
  ZipPut32(lh, kZipLocalSig);
  // Compression is already done, so the header carries the final sizes and CRC and needs neither a
  // data descriptor nor a later correction.
  ZipPutShared(lh, h);
  ZipPut16(lh, 0);
  lh += h.FileName;
  FStream->WriteBuffer(lh.data(), Int64(lh.size()));
  FStream->WriteBuffer(body, Int64(bodyLen));
  // The directory now belongs behind this entry. EntryData uses this as the upper bound for data,
  // and WriteCentralDirectory as its place to write.
  FDirectoryStart = FStream->Position();

  // The lists change only after both writes have succeeded. The index must be taken before FFiles
  // grows, and a duplicate name keeps pointing to its first entry.
  FNameIndex.try_emplace(ZipLowerAscii(name), Integer(FFiles.size()));
  FNames.push_back(name);
  FPlaces.push_back(PlaceOf(h));
  FFiles.push_back(std::move(h));
}

void TZipFile::Add(const TBytes& Data, const String& ArchiveFileName, TZipCompression Compression) {
  // Bytes have no file to take attributes from, so the entry gets the current time and the mode of
  // a regular file, rw-r--r--.
  AddEntry(Data.data(), Data.size(), ArchiveFileName, Compression, ZipDosTime(time(nullptr)), 0100644);
}

void TZipFile::Add(TStream* Data, const String& ArchiveFileName, TZipCompression Compression) {
  // Checked here as well, so a closed archive is reported before the source stream is consumed.
  RequireWriting();
  TBytes b;
  // Takes the stream from its current position to its end; it is not rewound.
  const Int64 n = Data->Size() - Data->Position();
  if (n >= 0xFFFFFFFFLL) throw EZipException(u"\"%s\" is too large for a zip archive", {ArchiveFileName});
  b.resize(size_t(std::max<Int64>(n, 0)));
  Data->ReadBuffer(b, Int64(b.size()));
  Add(b, ArchiveFileName, Compression);
}

void TZipFile::Add(const String& FileName, const String& ArchiveFileName, TZipCompression Compression) {
  RequireWriting();
  CheckFileAccess(u"TZipFile.Add");
  struct stat st {};
  // stat follows links, so a link to a regular file is added with that file's contents; folders
  // and devices are refused.
  if (stat(ZipNativePath(FileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EZipException(u"Cannot add \"%s\" to the zip archive", {FileName});
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  TBytes b;
  const Int64 n = f.Size();
  if (n >= 0xFFFFFFFFLL) throw EZipException(u"\"%s\" is too large for a zip archive", {FileName});
  b.resize(size_t(n));
  f.ReadBuffer(b, n);
  String name = ArchiveFileName.empty() ? ExtractFileName(FileName) : ArchiveFileName;
  // Only the nine permission bits are kept; set-user-id and similar bits are dropped.
  AddEntry(b.data(), b.size(), name, Compression, ZipDosTime(st.st_mtime), 0100000 | (st.st_mode & 0777));
}

void TZipFile::WriteCentralDirectory() {
  // Kept before writing, as the stream may stand elsewhere after reads.
  const Int64 cdStart = FDirectoryStart;
  std::string cd;
  for (const TZipHeader& h : FFiles) {
    ZipPut32(cd, kZipCentralSig);
    ZipPut16(cd, h.MadeByVersion);
    ZipPutShared(cd, h);
    ZipPut16(cd, Word(h.ExtraField.size()));
    ZipPut16(cd, Word(h.FileComment.size()));
    ZipPut16(cd, 0);
    ZipPut16(cd, h.InternalAttributes);
    ZipPut32(cd, h.ExternalAttributes);
    ZipPut32(cd, h.LocalHeaderOffset);
    cd += h.FileName;
    // Extra fields and comments of entries that were read are written back unchanged, so a 32-bit
    // marker keeps the 64-bit value that belongs to it.
    cd += h.ExtraField;
    cd += h.FileComment;
  }
  const Int64 cdOffset = cdStart - FStartOffset;
  if (cdOffset + Int64(cd.size()) >= 0xFFFFFFFFLL) throw EZipException(u"Zip archive too large");
  const size_t cdLen = cd.size();
  std::string comment = StringToUTF8(FComment);
  // The comment's length is stored in 16 bits, so a longer one is cut.
  if (comment.size() > 0xFFFF) comment.resize(0xFFFF);
  ZipPut32(cd, kZipEndSig);
  ZipPut16(cd, 0);
  ZipPut16(cd, 0);
  ZipPut16(cd, Word(FFiles.size()));
  ZipPut16(cd, Word(FFiles.size()));
  ZipPut32(cd, Cardinal(cdLen));
  ZipPut32(cd, Cardinal(cdOffset));
  ZipPut16(cd, Word(comment.size()));
  cd += comment;
  FStream->SetPosition(cdStart);
  FStream->WriteBuffer(cd.data(), Int64(cd.size()));
  // Appending may leave the old directory's tail behind.
  if (FStream->Size() > FStream->Position()) FStream->SetSize(FStream->Position());
}

String TZipFile::SafeTarget(Integer Index, const String& Path, bool CreateSubdirs) const {
  CheckIndex(Index);
  const TZipHeader& h = FFiles[size_t(Index)];
  String name = FNames[size_t(Index)];
  // Done first, so that the tests below see one separator and a name such as "..\x" is split as
  // well.
  std::replace(name.begin(), name.end(), u'\\', u'/');
  // Only when the maker is Unix (3) do the upper attribute bits hold a file mode; 0120000 is the
  // type of a symbolic link.
  const bool isLink = (h.MadeByVersion >> 8) == 3 && ((h.ExternalAttributes >> 16) & 0170000) == 0120000;
  bool unsafe = name.empty() || name[0] == u'/' || (name.size() > 1 && name[1] == u':') || isLink ||
                name.find(u'\0') != String::npos;
  for (size_t start = 0; !unsafe && start <= name.size();) {
    size_t end = name.find(u'/', start);
    if (end == String::npos) end = name.size();
    // Whole path parts are compared, so "a/../b" is refused while "a..b" is an ordinary name.
    if (name.compare(start, end - start, u"..") == 0) unsafe = true;
    start = end + 1;
  }
  if (unsafe) throw EZipException(u"Zip entry \"%s\" would be written outside its folder", {FNames[size_t(Index)]});
  if (!CreateSubdirs) {
    // Starting at the last but one character skips a folder's closing slash: "a/b/" becomes "b/"
    // and "a/b.txt" becomes "b.txt". The slash is kept because Extract recognises folders by it.
    const size_t slash = name.rfind(u'/', name.size() > 1 ? name.size() - 2 : 0);
    if (slash != String::npos) name.erase(0, slash + 1);
  }
  return Path.empty() ? name : IncludeTrailingPathDelimiter(Path) + name;
}

void TZipFile::Extract(const String& FileName, const String& Path, bool CreateSubdirs) {
  const Integer i = IndexOf(FileName);
  if (i < 0) throw EZipException(u"File \"%s\" not found in the zip archive", {FileName});
  Extract(i, Path, CreateSubdirs);
}

void TZipFile::Extract(Integer Index, const String& Path, bool CreateSubdirs) {
  RequireReading();
  const String target = SafeTarget(Index, Path, CreateSubdirs);
  CheckFileAccess(u"TZipFile.Extract");
  if (target.back() == u'/') {
    if (CreateSubdirs) ForceDirectories(target);
    return;
  }
  TBytes b;
  // The entry is read and checked before anything is created, so a damaged one leaves an existing
  // target file untouched.
  Read(Index, b);
  const String folder = ExtractFilePath(target);
  if (!folder.empty()) ForceDirectories(folder);
  // An existing link at the target is replaced, not followed.
  struct stat st {};
  const std::string native = ZipNativePath(target);
  if (lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(native.c_str());
  TFileStream f(target, fmCreate);
  f.WriteBuffer(b);
}

void TZipFile::ExtractAll(const String& Path) {
  RequireReading();
  for (Integer i = 0; i < FileCount(); ++i) {
    try {
      // Run here only to test the name. Extract stands outside the try block, so damage, limits
      // and disk errors stop the whole extraction, and files already written stay.
      SafeTarget(i, Path, true);
    } catch (const EZipException&) {
      continue;  // unsafe names and links are left out
    }
    Extract(i, Path, true);
  }
}

// Scripts reach the archive through these members; the shorter overloads stand
// for the default arguments.
VM_RTTI(TZipFile, u"System.Zip") {
  // The signature in angle brackets picks one of several overloads.
  R.Method<void(const String&, TZipMode)>(u"Open", &TZipFile::Open, {u"ZipFileName", u"OpenMode"});
  R.Method(u"Close", &TZipFile::Close);
  // A pointer to a member carries no default arguments, so a small function makes the call and
  // lets C++ fill them in.
  R.InstanceMethod(u"Add", +[](TZipFile* Z, const String& FileName) { Z->Add(FileName); }, {u"FileName"});
  R.InstanceMethod(
      u"Add", +[](TZipFile* Z, const String& FileName, const String& ArchiveFileName) { Z->Add(FileName, ArchiveFileName); },
      {u"FileName", u"ArchiveFileName"});
  R.Method<void(const String&, const String&, TZipCompression)>(u"Add", &TZipFile::Add,
                                                                {u"FileName", u"ArchiveFileName", u"Compression"});
  R.InstanceMethod(
      u"Add", +[](TZipFile* Z, const TBytes& Data, const String& ArchiveFileName) { Z->Add(Data, ArchiveFileName); },
      {u"Data", u"ArchiveFileName"});
  R.Method<void(const TBytes&, const String&, TZipCompression)>(u"Add", &TZipFile::Add,
                                                                {u"Data", u"ArchiveFileName", u"Compression"});
  R.InstanceMethod(u"Extract", +[](TZipFile* Z, const String& FileName) { Z->Extract(FileName); }, {u"FileName"});
  R.InstanceMethod(
      u"Extract", +[](TZipFile* Z, const String& FileName, const String& Path) { Z->Extract(FileName, Path); },
      {u"FileName", u"Path"});
  R.Method<void(const String&, const String&, bool)>(u"Extract", &TZipFile::Extract,
                                                     {u"FileName", u"Path", u"CreateSubdirs"});
  R.InstanceMethod(u"ExtractAll", +[](TZipFile* Z) { Z->ExtractAll(); });
  R.Method(u"ExtractAll", &TZipFile::ExtractAll, {u"Path"});
  // Of the Read overloads, scripts get just the one that finds an entry by name and fills a byte
  // array.
  R.Method<void(const String&, TBytes&)>(u"Read", &TZipFile::Read, {u"FileName", u"Bytes"});
  R.Method(u"IndexOf", &TZipFile::IndexOf, {u"FileName"});
  // The cast selects the overload taking a file name; the one taking a stream is not registered.
  R.Method(u"IsValid", static_cast<bool (*)(const String&)>(&TZipFile::IsValid), {u"ZipFileName"});
  R.Property(u"FileCount", &TZipFile::FileCount);
  R.Property(u"FileNames", &TZipFile::FileNames);
  R.Property(u"Comment", &TZipFile::Comment, &TZipFile::SetComment);
  R.Property(u"Mode", &TZipFile::Mode);
  R.IndexedProperty(u"FileName", &TZipFile::FileName, nullptr, {u"Index"});
}
