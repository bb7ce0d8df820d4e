/*
 * Byte streams over file descriptors, memory blocks, byte arrays and encoded strings. A concrete
 * stream's Read and Write may move less than asked and tell so by their count; ReadBuffer and
 * WriteBuffer loop over them and raise when nothing more moves. The memory streams share FMemory,
 * FSize, FPosition and FCapacity; they grow through SetCapacity, which gets the block from
 * Realloc: the C allocator in TMemoryStream, a vector in TBytesStream.
 */
#include "rtl/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rtl/codepages.h"

VM_IMPLEMENT_CLASS(TStream)
VM_IMPLEMENT_CLASS(THandleStream)
VM_IMPLEMENT_CLASS(TFileStream)
VM_IMPLEMENT_CLASS(TCustomMemoryStream)
VM_IMPLEMENT_CLASS(TMemoryStream)
VM_IMPLEMENT_CLASS(TBytesStream)
VM_IMPLEMENT_CLASS(TStringStream)

namespace {

[[noreturn]] void ReadError() { throw EReadError(u"Stream read error"); }
[[noreturn]] void WriteError() { throw EWriteError(u"Stream write error"); }

// Memory stream blocks grow in steps of this size.
constexpr Int64 kMemoryDelta = 0x2000;

}  // namespace

// ---- TStream ---------------------------------------------------------------------

Int64 TStream::Size() {
  // Finds the end by seeking there, so the stream must be able to seek; the third seek puts the
  // position back.
  const Int64 pos = Seek(0, soCurrent);
  const Int64 result = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return result;
}

void TStream::SetSize(Int64 NewSize) {}

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  if (Count < 0) ReadError();
  auto* p = static_cast<uint8_t*>(Buffer);
  // Read may return less than asked, as a pipe does, so the loop goes on until Count is met. The
  // INT_MAX cap keeps each request within Integer.
  while (Count > 0) {
    const Integer n = Read(p, Integer(std::min<Int64>(Count, INT_MAX)));
    if (n <= 0) ReadError();
    p += n;
    Count -= n;
  }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count < 0) WriteError();
  auto* p = static_cast<const uint8_t*>(Buffer);
  while (Count > 0) {
    const Integer n = Write(p, Integer(std::min<Int64>(Count, INT_MAX)));
    if (n <= 0) WriteError();
    p += n;
    Count -= n;
  }
}

void TStream::ReadBuffer(TBytes& Buffer, Int64 Count) {
  if (Count < 0 || Count > Int64(Buffer.size())) ReadError();
  ReadBuffer(Buffer.data(), Count);
}

void TStream::WriteBuffer(const TBytes& Buffer, Int64 Count) {
  if (Count < 0 || Count > Int64(Buffer.size())) WriteError();
  WriteBuffer(Buffer.data(), Count);
}

Integer TStream::Read(TBytes& Buffer, Integer Offset, Integer Count) {
  // The sum is taken in size_t, where two large Integers cannot overflow. With 10 bytes, offset 8
  // and count 3 raise, since 11 exceeds 10.
  if (Offset < 0 || Count < 0 || size_t(Offset) + size_t(Count) > Buffer.size()) ReadError();
  return Count ? Read(Buffer.data() + Offset, Count) : 0;
}

Integer TStream::Write(const TBytes& Buffer, Integer Offset, Integer Count) {
  if (Offset < 0 || Count < 0 || size_t(Offset) + size_t(Count) > Buffer.size()) WriteError();
  return Count ? Write(Buffer.data() + Offset, Count) : 0;
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  // Zero or a negative count means the whole source from its start; a positive one copies from
  // where the source stands.
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const Int64 result = Count;
  constexpr Integer kBufSize = 0x10000;
  std::vector<uint8_t> buf(size_t(std::min<Int64>(Count, kBufSize)));
  while (Count > 0) {
    // 150000 bytes go as 65536, 65536 and 18928. A source that ends early raises in ReadBuffer,
    // after the earlier chunks were written.
    const Integer n = Integer(std::min<Int64>(Count, kBufSize));
    Source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    Count -= n;
  }
  return result;
}

// ---- THandleStream ------------------------------------------------------------------

Integer THandleStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  ssize_t n;
  do n = ::read(FHandle, Buffer, size_t(Count));
  while (n < 0 && errno == EINTR);
  // An error comes back as 0, the same as the end of the file; ReadBuffer turns either into
  // EReadError.
  return n < 0 ? 0 : Integer(n);
}

Integer THandleStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  ssize_t n;
  do n = ::write(FHandle, Buffer, size_t(Count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : Integer(n);
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  return ::lseek(FHandle, off_t(Offset), whence);
}

void THandleStream::SetSize(Int64 NewSize) {
  Seek(NewSize, soBeginning);
  if (::ftruncate(FHandle, off_t(NewSize)) != 0) RaiseLastOSError(errno);
}

// ---- TFileStream --------------------------------------------------------------------

TFileStream::TFileStream(const String& AFileName, Word Mode) : TFileStream(AFileName, Mode, 0) {}

TFileStream::TFileStream(const String& AFileName, Word Mode, Cardinal Rights)
    : THandleStream(-1), FFileName(AFileName) {
  const std::string path = StringToUTF8(AFileName);
  const bool create = (Mode & fmCreate) == fmCreate;
  int err = 0;
  if (create) {
    int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
    if (Mode & fmExclusive) flags |= O_EXCL;
    do FHandle = ::open(path.c_str(), flags, Rights ? mode_t(Rights) : mode_t(0666));
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) err = errno;
  } else {
    int flags;
    // The low two bits pick the access; a value that matches none of the three fails as EINVAL
    // without calling open.
    switch (Mode & 3) {
      case fmOpenRead: flags = O_RDONLY; break;
      case fmOpenWrite: flags = O_WRONLY; break;
      case fmOpenReadWrite: flags = O_RDWR; break;
      default: flags = -1; break;
    }
    if (flags < 0) {
      err = EINVAL;
    } else {
      do FHandle = ::open(path.c_str(), flags | O_CLOEXEC);
      while (FHandle < 0 && errno == EINTR);
      if (FHandle < 0) err = errno;
    }
  }
  // Linux opens a directory for reading; the run-time's callers expect a file.
  struct stat st;
  if (FHandle >= 0 && ::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    // Closed here because a constructor that throws gets no destructor call; -1 leads to the raise
    // below.
    FHandle = -1;
    err = EISDIR;
  }
  if (FHandle < 0) {
    if (create) throw EFCreateError(u"Cannot create file \"%s\". %s", {AFileName, SysErrorMessage(err)});
    throw EFOpenError(u"Cannot open file \"%s\". %s", {AFileName, SysErrorMessage(err)});
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// ---- TCustomMemoryStream ---------------------------------------------------------------

void TCustomMemoryStream::SetPointer(Pointer Ptr, Int64 ASize) {
  // Only records the block: the old one is not freed and the position stays, so the caller settles
  // ownership.
  FMemory = static_cast<uint8_t*>(Ptr);
  FSize = ASize;
}

Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  // Seek does not clamp, so the position may lie before the start or past the end; both read as
  // nothing.
  if (FPosition < 0 || Count <= 0) return 0;
  const Int64 avail = FSize - FPosition;
  if (avail <= 0) return 0;
  const Integer n = Integer(std::min<Int64>(avail, Count));
  std::memcpy(Buffer, FMemory + FPosition, size_t(n));
  FPosition += n;
  return n;
}

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = FSize + Offset; break;
  }
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (FSize != 0) Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const String& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

// ---- TMemoryStream ----------------------------------------------------------------------

TMemoryStream::~TMemoryStream() {
  std::free(FMemory);
}

Pointer TMemoryStream::Realloc(Int64& NewCapacity) {
  // Rounds up to whole 8 KB steps, a power of two as the mask needs: 10000 becomes 16384. A
  // request equal to FSize stays exact, so a block can be trimmed to its content. The rounded
  // value goes back through the reference for SetCapacity to store.
  if (NewCapacity > 0 && NewCapacity != FSize)
    NewCapacity = (NewCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  if (NewCapacity == FCapacity) return FMemory;
  if (NewCapacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  // On failure realloc leaves the old block valid, and raising before SetPointer leaves the stream
  // as it was.
  void* p = std::realloc(FMemory, size_t(NewCapacity));
  if (!p) throw EStreamError(u"Out of memory while expanding memory stream");
  return p;
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  if (NewCapacity < FSize) NewCapacity = FSize;
  SetPointer(Realloc(NewCapacity), FSize);
  FCapacity = NewCapacity;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) NewSize = 0;
  const Int64 oldSize = FSize;
  // Runs while FSize is still the old size, which Realloc and SetPointer both use. Shrinking
  // leaves the capacity as it is.
  if (NewSize > FCapacity) SetCapacity(NewSize);
  if (NewSize > oldSize) std::memset(FMemory + oldSize, 0, size_t(NewSize - oldSize));
  FSize = NewSize;
  if (FPosition > NewSize) FPosition = NewSize;
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  const Int64 pos = FPosition + Count;
  // A write that ends within the content needs no growth. With a full capacity of 16384, one more
  // byte asks for 24576.
  if (pos > FSize) {
    // Grow by half again, so a stream written piece by piece is not copied over and over.
    if (pos > FCapacity) SetCapacity(std::max(pos, FCapacity + FCapacity / 2));
    // Bytes between the old end and a position set beyond it read as zero.
    if (FPosition > FSize) std::memset(FMemory + FSize, 0, size_t(FPosition - FSize));
    FSize = pos;
  }
  std::memcpy(FMemory + FPosition, Buffer, size_t(Count));
  FPosition = pos;
  return Count;
}

void TMemoryStream::Clear() {
  // Zeroed first, since SetCapacity would otherwise hold the block at the old size instead of
  // freeing it.
  FSize = 0;
  FPosition = 0;
  SetCapacity(0);
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const Int64 count = Stream->Size();
  SetSize(count);
  if (count != 0) Stream->ReadBuffer(FMemory, count);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

// ---- TBytesStream ----------------------------------------------------------------------

TBytesStream::TBytesStream(const TBytes& ABytes) : FBytes(ABytes) {
  // The stream works directly in the vector's storage; a capacity equal to the size sends the
  // first write past the end to Realloc.
  SetPointer(FBytes.data(), Int64(FBytes.size()));
  FCapacity = FSize;
}

TBytesStream::TBytesStream(TBytes&& ABytes) : FBytes(std::move(ABytes)) {
  SetPointer(FBytes.data(), Int64(FBytes.size()));
  FCapacity = FSize;
}

TBytesStream::~TBytesStream() {
  // The block belongs to FBytes, not to the memory stream's allocator.
  FMemory = nullptr;
  FCapacity = 0;
}

Pointer TBytesStream::Realloc(Int64& NewCapacity) {
  if (NewCapacity > 0 && NewCapacity != FSize)
    NewCapacity = (NewCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  // The vector's size stands for the capacity, so it may exceed FSize. resize can move the
  // storage, hence data() is read afterwards.
  if (NewCapacity != Int64(FBytes.size())) FBytes.resize(size_t(NewCapacity));
  return FBytes.data();
}

const TBytes& TBytesStream::Trimmed() {
  // Trimming keeps the vector's storage, so later writes grow it in place.
  FBytes.resize(size_t(FSize));
  // Must follow the vector's size, or a later write would run into the trimmed room without asking
  // Realloc. The reference returned is to the live vector, which later writes change.
  FCapacity = FSize;
  FMemory = FBytes.data();
  return FBytes;
}

// ---- TStringStream ----------------------------------------------------------------------

TStringStream::TStringStream() : FEncoding(TEncoding::Default()) {}

TStringStream::TStringStream(StringView AString) : TStringStream(AString, TEncoding::Default()) {}

TStringStream::TStringStream(StringView AString, TEncoding* AEncoding)
    : TBytesStream(AEncoding->GetBytes(AString)), FEncoding(AEncoding) {}

TStringStream::TStringStream(StringView AString, Cardinal ACodePage)
    : TStringStream(AString, TEncoding::GetEncoding(ACodePage)) {}

TStringStream::TStringStream(const TBytes& ABytes) : TBytesStream(ABytes), FEncoding(TEncoding::Default()) {}

String TStringStream::DataString() { return FEncoding->GetString(FMemory, size_t(FSize)); }

String TStringStream::ReadString(Integer Count) {
  if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return String();
  // Count is in encoded bytes, not characters: with size 10 and position 7, a count of 5 decodes
  // the last 3 bytes.
  const Int64 n = std::min<Int64>(Count, FSize - FPosition);
  const String r = FEncoding->GetString(FMemory + FPosition, size_t(n));
  FPosition += n;
  return r;
}

// Writes at the current position, over what is there, so appending needs the position at the end
// first.
void TStringStream::WriteString(StringView AString) { WriteBuffer(FEncoding->GetBytes(AString)); }
